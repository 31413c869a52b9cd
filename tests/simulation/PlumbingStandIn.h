/*
 * Feeds code that asks about water through the plumbing interface from three public members
 * instead of a simulated network. A test writes the members directly and the next call reads them,
 * with no step to run or refresh in between. The other overrides have constant answers that do not
 * follow the members: watering cells leaves the watered building count at 0.
 */
#pragma once

// A plumbing simulator with the figures a test sets, watered at the cells of its set; it
// answers nothing else, and a test overrides what more it asks.

#include "simulation/cIVYRPlumbingSimulator.h"
#include "tests/city/ZoneFixture.h"

#include <set>
#include <utility>

class cPlumbingStandIn : public cStandIn<cIVYRPlumbingSimulator>
{
public:
    Uint8 GetWaterValue(Sint32, Sint32) const override { return 0; }
    // Clears the caller's pointer, so the caller has to cope with having no grid; cells in the set
    // show up through HasWater alone.
    void GetWaterGrid(cIVYRZurGridUint8*& out) const override { out = nullptr; }
    cIVYRZurGridUint8* GetWaterMap() const override { return nullptr; }
    bool IsBuildingCellWatered(Sint32, Sint32) const override { return false; }
    bool IsOccupantWatered(cIVYROccupant*) const override { return false; }
    Uint32 GetSourceOutput(cIVYROccupant*) const override { return 0; }
    // Matches the exact pair, x first: with {3, 5} in the set, (3, 5) has water and (5, 3) has
    // none.
    bool HasWater(Sint32 x, Sint32 z) const override { return watered.count({x, z}) > 0; }
    Uint32 GetWaterSourceCount() const override { return 0; }
    Uint32 GetPollutedSourceCount() const override { return 0; }
    Sint32 GetWaterProduction() const override { return production; }
    Sint32 GetWaterConsumption() const override { return 0; }
    Sint32 GetWaterImported() const override { return 0; }
    Sint32 GetWaterExported() const override { return 0; }
    Uint32 GetPipeCount() const override { return 0; }
    Uint32 GetDistressedPipeCount() const override { return 0; }
    Uint32 GetBurstPipeCount() const override { return 0; }
    Uint32 GetWateredBuildingCount() const override { return 0; }
    Uint32 GetUnwateredBuildingCount() const override { return 0; }
    Sint32 GetWaterDemand() const override { return demand; }
    bool GetSourceInfo(cIVYROccupant*, Uint32*, Uint32*, Float32*, bool*, Uint32*) const override
    {
        return false;
    }
    // Returns false without writing the reference, so the caller's earlier value stays in it.
    bool GetSourceAgeEfficiency(cIVYROccupant*, Float32&) const override { return false; }
    bool GetBuildingUpkeep(cIVYROccupant*, Sint64&) const override { return false; }
    void GetWorstSources(cIVYROccupant**, Float32&, cIVYROccupant**, Sint32&) const override {}
    void GetWaterSources(cVYROccupantRefList&) const override {}

    Sint32 production = 0;
    Sint32 demand = 0;
    std::set<std::pair<Sint32, Sint32>> watered;
};
