#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

// The fire kind's manager answers this interface.
constexpr Uint32 kVYRFireDisasterManagerIID = 0x49b43f57;

// The kinds of disaster the city's own subsystems start.
constexpr Uint32 kVYRDisasterKindFire = 0x621cda33;
constexpr Uint32 kVYRDisasterKindRiot = 0xca380b06;
constexpr Uint32 kVYRDisasterKindBudgetCheat = 0x42963812;
constexpr Uint32 kVYRDisasterKindPipeBurst = 0x4a1332e8;

// The manager of one kind of disaster.
class cIVYRDisasterManager : public cIKWUnknown
{
public:
    // True when the disaster started at the city cell.
    virtual bool StartDisasterAt(Sint32 cellX, Sint32 cellZ) = 0;
};

class cIVYROccupant;

// The fire kind's manager, as crimes set buildings on fire.
class cIVYRFireDisasterManager : public cIKWUnknown
{
public:
    virtual bool StartFireAtBuilding(cIVYROccupant* building) = 0;
    // Passes the value on to the running fire.
    virtual void ForwardToInstance(Uint32 value) = 0;
};

// The city's disasters, by kind.
class cIVYRDisasterLayer : public cIVYRCitySubsystem
{
public:
    // With a reference; null for a kind it does not know.
    virtual cIVYRDisasterManager* GetDisasterManager(Uint32 kind) = 0;
};
