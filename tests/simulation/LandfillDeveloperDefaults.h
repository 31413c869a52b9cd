/*
 * Answers with zeros, null and a funding ratio of 1, and routes the capacity and size queries
 * through the virtual GetFill and GetLandfillCellCount, so a subclass that overrides either of
 * those two changes the matching query as well.
 */
#pragma once

#include "simulation/cIVYRLandfillDeveloper.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cLandfillDeveloperDefaults : public cIVYRLandfillDeveloper
{
public:
    void GetFill(Uint32& filled, Uint32& capacity) override
    {
        filled = 0;
        capacity = 0;
    }
    void GetFundingRatio(Float32& out) override { out = 1.0f; }
    Uint32 GetDeveloperTypeID() override { return 0; }
    Sint64 GetMonthlyCost() override { return 0; }
    Sint64 GetFunding() override { return 0; }
    Uint32 GetLandfillCellCount() override { return 0; }
    cVYRLandfillZone* GetZoneAt(Sint32, Sint32) override { return nullptr; }
    void GetLandfillCapacity(Uint32& used, Uint32& total) override { GetFill(used, total); }
    Sint32 GetLandfillSize() override { return static_cast<Sint32>(GetLandfillCellCount()); }
};
