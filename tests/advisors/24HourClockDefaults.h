#pragma once

#include "advisors/cIVYR24HourClock.h"

// The interface's answers for stand-ins that serve only some of its operations.
class c24HourClockDefaults : public cIVYR24HourClock
{
public:
    Uint32 GetMode() const override { return kVYRClockModeCycle; }
    void SetDisplayMode(Sint32) override {}
    bool IsLightingPeriod() const override { return false; }
    bool IsNightNow() const override { return false; }
    bool SetPausedB(bool) override { return true; }
    bool IsPausedB() const override { return false; }
};
