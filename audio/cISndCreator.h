#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndCreatorIID = 0x3af9866f;

// Makes playable sounds for sound ids; the data-source manager asks the newest first.
class cISndCreator : public cIKWUnknown
{
public:
    virtual bool CreateSound(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) = 0;
};
