#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndOutputControlIID = 0xab79e31c;

// Two controls passed to every output that answers them.
class cISndOutputControl : public cIKWUnknown
{
public:
    virtual bool Control(Uint32 a, float b, Uint32 c, Uint32 d, Uint32 e) = 0;
    virtual bool ControlAll(Uint32 a, Uint32 b, Uint32 c, Uint32 d) = 0;
};
