/*
 * Supplies defaults for the police interface, so that a test of another part of the city can
 * derive from it and override just the few answers it needs. Pointers come back null, counts zero
 * and flags false, and neither output arguments nor lists are written to.
 */
#pragma once

// A police simulator that answers every question with nothing; stand-ins override what their
// test asks.

#include "simulation/cIVYRPoliceSimulator.h"
#include "tests/city/ZoneFixture.h"

class cPoliceStandIn : public cStandIn<cIVYRPoliceSimulator>
{
public:
    cIVYRZurGridUint8* GetCoverageGrid() override { return nullptr; }
    cVYRDepartmentBudget* GetDepartment() override { return nullptr; }
    bool GetStationBudget(cIVYROccupant*, Uint32*, Float32*) override { return false; }
    bool SetStationFunding(cIVYROccupant*, Float32) override { return false; }
    cVYRDepartmentBudget* GetJailDepartment() override { return nullptr; }
    bool IsOnStrike() override { return false; }
    // Hands back the caller's own pointer without writing to it, so the caller reads whatever
    // value it put there. It has to be set before the call.
    Float32* GetStrikeChance(Float32* out) override { return out; }
    bool StrikeBegin(cIVYROccupant*) override { return false; }
    bool StrikeEnd() override { return false; }
    Uint32 GetStrikeStartDay() override { return 0; }
    // The value for no strike, in keeping with IsOnStrike. A 0 here would read as a strike that
    // began today.
    Uint32 GetStrikeDays() override { return 0xffffffffu; }
    Uint32 GetStrikingStations(cVYROccupantRefList&) override { return 0; }
    bool IsStationOnStrike(cIVYROccupant*) override { return false; }
    Float32 GetAverageCoverage() override { return 0.0f; }
    // The result is a reference, so it must refer to something that outlives the call; the member
    // below serves for that.
    const Float32& GetCoveredFraction() override { return covered; }
    bool GetRadiusForValue(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    Uint32 GetPoliceStations(cVYROccupantRefList&) override { return 0; }
    bool IsStation(cIVYROccupant*) override { return false; }
    Float32 GetDispatchRadius(cIVYROccupant*) override { return 0.0f; }
    Uint32 GetStationCount() override { return 0; }
    // As with the strike chance, the output keeps the value the caller gave it.
    Float32* GetStationStrength(Float32* out, cIVYROccupant*) override { return out; }
    Uint32 GetTotalUnits() override { return 0; }
    Uint32 TakeCriminalsAtLarge() override { return 0; }
    Uint32 GetJailCapacity(cIVYROccupant*) override { return 0; }
    Sint32 GetTotalJailCapacity() override { return 0; }
    Sint32 GetPrisonersInJails() override { return 0; }
    Sint32 GetPrisoners() override { return 0; }
    Uint32 GetJails(cVYROccupantRefList&) override { return 0; }
    bool IsJail(cIVYROccupant*) override { return false; }
    Sint32 GetLastArrests() override { return 0; }
    Uint32 GetJailCount() override { return 0; }
    Float32* GetJailFullness(Float32* out) override { return out; }
    Sint32 GetJailUpkeep(cIVYROccupant*) override { return 0; }
    void EndPeriod() override {}
    bool IsJailbreakActive(cIVYROccupant*) override { return false; }
    bool JailbreakBegin(cIVYROccupant*) override { return false; }
    bool JailbreakEnd(cIVYROccupant*) override { return false; }
    bool GetJailbreakJails(cVYROccupantRefList&) override { return false; }
    Uint32 GetStationArrests(cIVYROccupant*) override { return 0; }
    Uint32 GetStationCrimes(cIVYROccupant*) override { return 0; }
    bool GetStationFunding(cIVYROccupant*, Float32*, Float32*) override { return false; }
    Sint32 GetCriminalCount() override { return 0; }

    // Public, so that a test can set the covered share directly without overriding the getter.
    Float32 covered = 0.0f;
};
