#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"

constexpr Uint32 kVYRPoliceSimulatorIID = 0x67659895;

// The police simulator, as the crime simulator asks it.
class cIVYRPoliceSimulator : public cIVYRCitySubsystem
{
public:
    // No reference added.
    virtual cIVYRZurGridUint8* GetCoverageGrid() = 0;
    // The prisoners its jails hold.
    virtual Sint32 GetPrisonersInJails() = 0;
    // The prisoners set free since the last call; the count starts again at 0.
    virtual Uint32 TakeCriminalsAtLarge() = 0;
    // Adds the period's arrests to the prisoners and starts a new period.
    virtual void EndPeriod() = 0;
    // Ends a strike in progress and posts its end; nothing without one.
    virtual bool StrikeEnd() { return false; }
};
