#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kKWLogBackEndIID = 0x09b69c47;

// Where a log's text goes: a file, standard error. A back end may serve several logs at once and
// from several threads.
class cIKWLogBackEnd : public cIKWUnknown
{
public:
    // The text as it stands; callers end their lines themselves.
    virtual bool WriteText(const char* text, Uint32 length) = 0;
    virtual bool Flush() = 0;
};
