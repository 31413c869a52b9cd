#pragma once

#include "city/cIVYRCitySubsystem.h"

constexpr Uint32 kVYRTutorialSystemIID = 0xaa3836f6;

// The city's tutorial system, as the simulators that hold back while a tutorial runs ask it.
class cIVYRTutorialSystem : public cIVYRCitySubsystem
{
public:
    virtual bool IsTutorialRunning() const = 0;
};
