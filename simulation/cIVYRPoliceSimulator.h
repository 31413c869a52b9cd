#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"

class cIVYROccupant;
class cVYRDepartmentBudget;

constexpr Uint32 kVYRPoliceSimulatorCID = 0x6990c04f;
constexpr Uint32 kVYRPoliceSimulatorIID = 0x67659895;

// The police service: its stations' coverage, its strikes, and the arrests and prisoners of its
// jails.
class cIVYRPoliceSimulator : public cIVYRCitySubsystem
{
public:
    // Posted by the police; the fire service posts messages of the same names under its own ids.
    static constexpr Uint32 kMessageTypePoliceBuildingChange = 0xa949569a;
    static constexpr Uint32 kMessageTypeZurCycleComplete = 0xa8daf510;
    static constexpr Uint32 kMessageTypeStrikeBegin = 0xa8daf511;
    static constexpr Uint32 kMessageTypeStrikeEnd = 0xa8daf512;
    static constexpr Uint32 kMessageTypeJailbreakBegin = 0x2a614891;
    static constexpr Uint32 kMessageTypeJailbreakEnd = 0x2a614892;

    // No reference added.
    virtual cIVYRZurGridUint8* GetCoverageGrid() = 0;
    virtual cVYRDepartmentBudget* GetDepartment() = 0;
    // Null outputs are skipped; false without a budget record.
    virtual bool GetStationBudget(cIVYROccupant* station, Uint32* cost, Float32* localFunding) = 0;
    virtual bool SetStationFunding(cIVYROccupant* station, Float32 value) = 0;
    virtual cVYRDepartmentBudget* GetJailDepartment() = 0;
    virtual bool IsOnStrike() = 0;
    // The chance that a station strikes this month; 1 while the service is on strike.
    virtual Float32* GetStrikeChance(Float32* out) = 0;
    // The cause is the station that began it.
    virtual bool StrikeBegin(cIVYROccupant* cause) = 0;
    // Ends a strike in progress and posts its end; nothing without one.
    virtual bool StrikeEnd() = 0;
    virtual Uint32 GetStrikeStartDay() = 0;
    // 0xFFFFFFFF while there is no strike.
    virtual Uint32 GetStrikeDays() = 0;
    // Appends with new references; nothing while the service is not on strike.
    virtual Uint32 GetStrikingStations(cVYROccupantRefList& out) = 0;
    virtual bool IsStationOnStrike(cIVYROccupant* station) = 0;
    virtual Float32 GetAverageCoverage() = 0;
    virtual const Float32& GetCoveredFraction() = 0;
    // How far from the station its coverage stays above the share of its full centre value.
    virtual bool GetRadiusForValue(cIVYROccupant* station, const Float32* share, Float32* radius,
                                   Float32* maxRadius) = 0;
    // Empties the list first.
    virtual Uint32 GetPoliceStations(cVYROccupantRefList& out) = 0;
    virtual bool IsStation(cIVYROccupant* building) = 0;
    virtual Float32 GetDispatchRadius(cIVYROccupant* station) = 0;
    virtual Uint32 GetStationCount() = 0;
    virtual Float32* GetStationStrength(Float32* out, cIVYROccupant* station) = 0;
    virtual Uint32 GetTotalUnits() = 0;
    // The criminals set free since the last call, with the prisoners the jails cannot hold; the
    // count starts again at 0.
    virtual Uint32 TakeCriminalsAtLarge() = 0;
    virtual Uint32 GetJailCapacity(cIVYROccupant* jail) = 0;
    virtual Sint32 GetTotalJailCapacity() = 0;
    // The prisoners its jails hold.
    virtual Sint32 GetPrisonersInJails() = 0;
    virtual Sint32 GetPrisoners() = 0;
    // Empties the list first.
    virtual Uint32 GetJails(cVYROccupantRefList& out) = 0;
    virtual bool IsJail(cIVYROccupant* building) = 0;
    virtual Sint32 GetLastArrests() = 0;
    virtual Uint32 GetJailCount() = 0;
    virtual Float32* GetJailFullness(Float32* out) = 0;
    virtual Sint32 GetJailUpkeep(cIVYROccupant* jail) = 0;
    // Adds the period's arrests to the prisoners and starts a new period.
    virtual void EndPeriod() = 0;
    virtual bool IsJailbreakActive(cIVYROccupant* jail) = 0;
    virtual bool JailbreakBegin(cIVYROccupant* jail) = 0;
    virtual bool JailbreakEnd(cIVYROccupant* jail) = 0;
    // False and the list untouched when no jailbreak runs.
    virtual bool GetJailbreakJails(cVYROccupantRefList& out) = 0;
    virtual Uint32 GetStationArrests(cIVYROccupant* station) = 0;
    virtual Uint32 GetStationCrimes(cIVYROccupant* station) = 0;
    // The station's two budget values, its item's cost and its own funding fraction (0 and 1.0
    // without an item); false for an occupant that is no station. Null outputs are skipped.
    virtual bool GetStationFunding(cIVYROccupant* station, Float32* cost, Float32* funding) = 0;
    // The criminals who escaped arrest since they were last taken; nothing is taken.
    virtual Sint32 GetCriminalCount() = 0;
};
