#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

// The fire kind's manager answers this interface.
constexpr Uint32 kVYRFireDisasterManagerIID = 0x49b43f57;

// The kinds of disaster the city's own subsystems start.
constexpr Uint32 kVYRDisasterKindFire = 0x621cda33;
constexpr Uint32 kVYRDisasterKindRiot = 0xca380b06;
constexpr Uint32 kVYRDisasterKindBudgetCheat = 0x42963812;
constexpr Uint32 kVYRDisasterKindPipeBurst = 0x4a1332e8;
constexpr Uint32 kVYRDisasterKindToxic = 0xebfb0404;

// The manager of one kind of disaster.
class cIVYRDisasterManager : public cIKWUnknown
{
public:
    // True when the disaster started at the city cell.
    virtual bool StartDisasterAt(Sint32 cellX, Sint32 cellZ) = 0;
    // The toxic kind's spill at the cell.
    virtual bool SpillAt(Sint32, Sint32) = 0;
};

class cIVYROccupant;

// The fire kind's manager, as crimes set buildings on fire and dry places catch fire.
class cIVYRFireDisasterManager : public cIKWUnknown
{
public:
    virtual bool StartFireAtBuilding(cIVYROccupant* building) = 0;
    // (cell x, cell z, random fire, 0, 0); true when a fire started there.
    virtual bool StartFireInCell(Sint32 cellX, Sint32 cellZ, Uint32 randomFire, Uint32, Uint32) = 0;
    // Passes the value on to the running fire.
    virtual void ForwardToInstance(Uint32 value) = 0;
    // Starts or feeds a fire at the cell.
    virtual bool IgniteAt(Sint32, Sint32, Uint32, Uint32) = 0;
    virtual bool ExtinguishAt(Sint32, Sint32, Uint32) = 0;
    // Kept unless the running fire already has a cause.
    virtual void SetFireCause(Uint32) = 0;
    // The fires burning in the city now.
    virtual Uint32 GetBurningFireCount() = 0;
};

// The toxic kind's manager answers this interface.
constexpr Uint32 kVYRToxicDisasterManagerIID = 0x4c1e8345;

// The toxic kind's manager, as fire trucks count the spills left to clean up.
class cIVYRToxicDisasterManager : public cIKWUnknown
{
public:
    virtual Uint32 GetSpillCount() = 0;
    // The spills in the cell rectangle x1, z1 to x2, z2, inclusive.
    virtual Uint32 GetSpillCountInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) = 0;
};

// Object 2 the disaster, data words 2 and 3 its cell.
constexpr Uint32 kMessageTypeDisasterPeriodStarted = 0xca1b1e64;

constexpr Uint32 kVYRDisasterIID = 0x22223ba4;
constexpr Uint32 kVYRFireDisasterIID = 0x49b43f58;

// A running disaster, the object of the period's start.
class cIVYRDisaster : public cIKWUnknown
{
public:
    virtual Uint32 GetKind() = 0;
};

// A fire also tells what set it: 1 to 5, 2 arson, 4 effects, 5 flammability.
class cIVYRFireDisaster : public cIKWUnknown
{
public:
    virtual Uint32 GetCause() = 0;
};

// What a disaster period did.
struct sVYRDisasterPeriodStatistics
{
    Uint32 damagedBuildingCount = 0;
    Sint64 damageCost = 0;
    Float32 fireDispatchEffectiveness = 0.0f;
    Float32 policeDispatchEffectiveness = 0.0f;
};

// The state of a disaster that is under way.
constexpr Uint32 kVYRDisasterStateRunning = 1;

// A disaster kind whose strength varies over the city's cells.
constexpr Uint32 kVYRDisasterKindCellIntensity = 0xc4c90997;
constexpr Uint32 kVYRDisasterCellIntensityIID = 0xa9b5ab9e;

// The strength of a disaster at a city cell, as vehicles caught in it take damage.
class cIVYRDisasterCellIntensity : public cIKWUnknown
{
public:
    // 0 where the disaster does not reach.
    virtual Float32 GetIntensityAt(Sint32 cellX, Sint32 cellZ) = 0;
};

// The city's disasters, by kind.
class cIVYRDisasterLayer : public cIVYRCitySubsystem
{
public:
    // With a reference; null for a kind it does not know.
    virtual cIVYRDisasterManager* GetDisasterManager(Uint32 kind) = 0;
    // The current period's statistics; null without them.
    virtual const sVYRDisasterPeriodStatistics* GetPeriodStatistics() = 0;
    virtual bool IsDisasterInProgress() const = 0;
    // The running disaster instances whose state is the one given.
    virtual Uint32 CountDisastersInState(Uint32 state) const = 0;
    // The disasters under way, in the order they started.
    virtual Uint32 GetDisasterCount() const = 0;
    // Without a new reference, with the cell it started at; null past the count.
    virtual cIVYRDisaster* GetDisaster(Uint32 index, Sint32& cellX, Sint32& cellZ) const = 0;
    // Disables nest: no disaster starts until every disable was followed by an enable.
    virtual void SetEnabled(bool on) = 0;
};

// The fire kind's manager of the layer, or null without a layer or a fire kind.
inline cKWRefPtr<cIVYRFireDisasterManager> VYRGetFireDisasterManager(cIVYRDisasterLayer* layer)
{
    cKWRefPtr<cIVYRFireDisasterManager> fire;
    cKWRefPtr<cIVYRDisasterManager> manager;
    if (layer)
        manager.Attach(layer->GetDisasterManager(kVYRDisasterKindFire));
    if (manager)
        manager->QueryInterface(kVYRFireDisasterManagerIID, fire.AsPPVoid());
    return fire;
}
