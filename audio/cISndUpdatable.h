#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kSndUpdatableIID = 0x5b34f0af;

// A client of the sound event service's update clock.
class cISndUpdatable : public cIKWUnknown
{
public:
    virtual bool Update(Uint32 elapsedMs) = 0;
};
