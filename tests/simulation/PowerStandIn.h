/*
 * Answers the power simulator's queries with false, zero or null and writes to none of the output
 * arguments. The class keeps no state, so its answers never depend on the order of calls. A test
 * derives from it, overrides the query that its subject makes and hands the object over as the
 * power simulator.
 */
#pragma once

// A power simulator that answers nothing; a test overrides what it asks.

#include "simulation/cIVYRPowerSimulator.h"
#include "tests/city/ZoneFixture.h"

class cPowerStandIn : public cStandIn<cIVYRPowerSimulator>
{
public:
    // The const and the non-const form are separate virtual functions. Overriding one leaves the
    // other answering false, so a test must override the form its subject calls.
    bool IsPoweredAt(Sint32, Sint32) override { return false; }
    bool IsPoweredAt(Sint32, Sint32) const override { return false; }
    // The output references stay unwritten, so a caller that has not initialised its variables
    // reads indeterminate values. Override this where the result is used.
    void WorldToCell(Float32, Float32, Sint32&, Sint32&) const override {}
    void CellToWorld(Sint32, Sint32, Float32&, Float32&) const override {}
    void CellToGridCell(Sint32, Sint32, Sint32&, Sint32&) const override {}
    void GridCellToCell(Sint32, Sint32, Sint32&, Sint32&) const override {}
    Sint32 GetRecentOutput() const override { return 0; }
    Sint32 GetRecentOutputOfType(Uint32) const override { return 0; }
    Sint32 GetTotalDemand() const override { return 0; }
    Sint32 GetCapacity() const override { return 0; }
    Sint32 GetImported() const override { return 0; }
    Sint32 GetExported() const override { return 0; }
    Sint32 GetNetworkDemand() const override { return 0; }
    Sint32 GetDemandAt(Sint32, Sint32) const override { return 0; }
    Sint32 GetDraw() const override { return 0; }
    void GetDemandArray(const cVYRPowerDemandRows*&) const override {}
    void GetPowerGridOut(cIVYRZurGridUint8*&) const override {}
    Sint32 GetUnpoweredConsumerCount() const override { return 0; }
    Sint32 GetPoweredConsumerCellCount() const override { return 0; }
    Sint32 GetPlantCountOfType(Uint32) const override { return 0; }
    Sint32 GetPlantCount() const override { return 0; }
    void GetPowerPlants(cVYROccupantRefList&) const override {}
    Uint32 GetPoleCount() const override { return 0; }
    Sint32 GetOverloadedPlantCount() const override { return 0; }
    Sint32 GetAgingPlantCount() const override { return 0; }
    Sint32 GetOldPlantCount() const override { return 0; }
    void GetWorstPlants(cIVYROccupant**, Float32&, cIVYROccupant**, Sint32&) override {}
    bool IsOccupantPowered(cIVYROccupant*) const override { return false; }
    // The false result goes with an untouched output argument, so the number may be read only
    // after a true result.
    bool GetConsumption(cIVYROccupant*, Uint32&) const override { return false; }
    bool GetCapacityAndOutput(cIVYROccupant*, Sint32&, Sint32&) const override { return false; }
    bool GetRatedCapacity(cIVYROccupant*, Uint32&) const override { return false; }
    cIVYRZurGridUint8* GetPowerGrid() override { return nullptr; }
    const cIVYRZurGridUint8* GetPowerGrid() const override { return nullptr; }
    bool IsConductorAt(Sint32, Sint32) const override { return false; }
    bool IsOnStrike() const override { return false; }
    void GetStrikeChance(Float32&) const override {}
    bool ReservedQueryA() const override { return false; }
    bool ReservedQueryB() const override { return false; }
    Sint32 GetReferenceDay() const override { return 0; }
    Sint32 GetDaysSinceReference() const override { return 0; }
    // Returns null and leaves the Float32 alone. Code that reads through the result needs an
    // override that returns a real address.
    Float32* GetPlantEfficiency(Float32&, cIVYROccupant*) const override { return nullptr; }
    Float32* GetPlantAgeFactor(Float32&, cIVYROccupant*) const override { return nullptr; }
    const sVYRPowerReportThresholds* GetReportThresholds() const override { return nullptr; }
    const Float32* GetDepartmentFunding() const override { return nullptr; }
    bool GetPlantUpkeep(cIVYROccupant*, Sint64&) const override { return false; }
    bool GetPlantFunding(cIVYROccupant*, Float32&) const override { return false; }
    bool SetPlantFunding(cIVYROccupant*, const Float32*) override { return false; }
};
