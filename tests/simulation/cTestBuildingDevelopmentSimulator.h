#pragma once

// A building development simulator whose lot listener does nothing, for stand-ins that give
// only the operations their tests need.

#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "tests/simulation/BuildingDevelopmentSimulatorDefaults.h"

class cTestBuildingDevelopmentSimulator : public cBuildingDevelopmentSimulatorDefaults
{
public:
    void OnLotCreated(cIVYRLot*) override {}
    cIVYROccupant* GetLotBuildingOccupant(cIVYRLot*) override { return nullptr; }
    void OnPendingLotRemoved(cIVYRLot*) override {}
    bool BuildOnLot(cIVYRLot*, Uint32) override { return false; }
    void ListPloppableBuildings(std::vector<Uint32>& out) const override { out.clear(); }
    cIVYRZurGridSint16* GetDevelopedAmountGrid(Uint32) const override { return nullptr; }
    // No growth is locked anywhere.
    bool FindGrowthLock(const cIVYRGrowthDeveloper*, Sint32, Sint32, Uint8, Uint32&) const override
    {
        return false;
    }
    Uint32 GetGrowthLockDays() const override { return 0; }
};
