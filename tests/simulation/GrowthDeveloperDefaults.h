#pragma once

#include "simulation/cIVYRGrowthDeveloper.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cGrowthDeveloperDefaults : public cIVYRGrowthDeveloper
{
public:
    Uint32 GetZoneGroup() const override { return 0; }
    Uint32 GetDeveloperId() const override { return 0; }
    Uint32 GetPurpose() const override { return 0; }
    Uint32 GetWealth() const override { return 0; }
    // Hands back the caller's own pointer with the description unwritten.
    sVYRSiteDescription* GetSiteDescription(sVYRSiteDescription* out) const override { return out; }
    bool CanOfferSites() const override { return false; }
    std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() override { return nullptr; }
    std::vector<sVYRGrowthCandidate>* GetDeclineCandidates() override { return nullptr; }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return nullptr; }
    cIVYRZurGridUint16* GetExistingCapacityGrid() const override { return nullptr; }
    cIVYRZurGridSint16* GetPopulationGrid() const override { return nullptr; }
    cIVYRZurGridUint16* GetMaximumCapacityGrid() const override { return nullptr; }
    Sint32 GetExistingCapacityTotal() const override { return 0; }
    cIVYRDemand* GetDemandRecord() const override { return nullptr; }
    Uint8 GetTuningByte1() const override { return 0; }
    Uint8 GetTuningByte2() const override { return 0; }
    Uint8 GetTuningByte3() const override { return 0; }
    Uint8 GetTuningByte4() const override { return 0; }
    Sint32 GetGrowthThreshold() const override { return 0; }
    Float32 GetLevelFactor(Sint32) override { return 0.0f; }
    Uint32 GetLockDownDays() const override { return 0; }
    std::map<Uint32, Float32>* GetFractionTable() override { return nullptr; }
    void StartCycle() override {}
    // Not idle even though StartCycle does nothing, so a loop that waits for idleness would not
    // end on this answer.
    bool IsCycleIdle() const override { return false; }
    Sint16 GetDesirabilityAt(Sint32, Sint32) override { return 0; }
    void GetIndexedPair(Sint32, Uint32*, Uint32*) const override {}
};
