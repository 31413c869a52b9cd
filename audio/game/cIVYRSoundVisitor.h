#pragma once

#include "util/cIKWUnknown.h"

constexpr Uint32 kVYRSoundVisitorIID = 0xea4fc425;

// Walks the sounds the sound manager plays (kSndEventEnumSounds, object 1), one record at a
// time in the order they started.
class cIVYRSoundVisitor : public cIKWUnknown
{
public:
    // False ends the walk.
    virtual bool Visit(Uint32 soundId, Uint32 handle) = 0;
};
