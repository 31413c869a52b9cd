/*
 * Answers grid queries from two fields that the benchmark fills in, and gives fixed answers to the
 * other calls it overrides.
 */
#pragma once

#include "city/cIVYRZurGrid.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "tests/simulation/GrowthDeveloperDefaults.h"
#include "util/cKWRefPtr.h"

// A growth developer that lives on the stack of the benchmark and answers the grids it is given.
class cBenchGrowthDeveloper final : public cGrowthDeveloperDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count never changes, so dropping a reference cannot destroy an object that lives on the
    // stack.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(cIKWPropertyHolder*) override { return true; }
    bool Shutdown() override { return true; }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return desirability; }
    cIVYRZurGridUint16* GetExistingCapacityGrid() const override { return existing; }
    // Shares the desirability grid, so both queries give the same object.
    cIVYRZurGridSint16* GetSourceGrid() const override { return desirability; }
    const std::vector<sVYRLotSizeEntry>* GetLotSizeTable() const override { return nullptr; }

    cKWRefPtr<cIVYRZurGridSint16> desirability;
    cKWRefPtr<cIVYRZurGridUint16> existing;
};
