#pragma once

#include "city/cIVYRZurGrid.h"
#include "util/cIKWUnknown.h"

#include <map>
#include <vector>

class cIKWPropertyHolder;
class cIVYRDemand;

constexpr Uint32 kVYRGrowthDeveloperCID = 0x0990c138;
constexpr Uint32 kVYRGrowthDeveloperIID = 0xe7cdd662;

// A tract where the developer wants to grow or decline, with the highest growth stage allowed.
struct sVYRGrowthCandidate
{
    Sint32 x = 0;
    Sint32 z = 0;
    Sint32 stage = 1;
};

// What the tract developer reads of a developer while it builds.
// One entry of a growth developer's lot size table: the size limit that holds while the
// desirability grid at (x, y) stays above the desirability looked at.
struct sVYRLotSizeEntry
{
    Uint32 x = 0;
    Uint32 y = 0;
    Uint32 size = 0;
};

struct sVYRSiteDescription
{
    Sint32 zoneCategory = 0;
    Sint32 reserved = 0;
    Sint32 wealth = 0;
    Sint32 purpose = 0;
    Uint8 landValueMin = 0;
    Uint8 landValueMax = 0;
};

// One developer per demand: how attractive each tract of the city is for its purpose and
// wealth, and where it wants to grow or decline. Grids carry no added reference; a developer
// answers empty for what it does not keep.
class cIVYRGrowthDeveloper : public cIKWUnknown
{
public:
    virtual bool Init(cIKWPropertyHolder* tuning) = 0;
    virtual bool Shutdown() = 0;
    // 1 residential, 2 commercial, 3 industrial; 0 unset.
    virtual Uint32 GetZoneGroup() const { return 0; }
    // The demand id served.
    virtual Uint32 GetDeveloperId() const { return 0; }
    virtual Uint32 GetPurpose() const { return 0; }
    virtual Uint32 GetWealth() const { return 0; }
    virtual sVYRSiteDescription* GetSiteDescription(sVYRSiteDescription* out) const { return out; }
    // False while the candidate lists are being rebuilt.
    virtual bool CanOfferSites() const { return false; }
    virtual std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() { return nullptr; }
    virtual std::vector<sVYRGrowthCandidate>* GetDeclineCandidates() { return nullptr; }
    // Signed percentages, 100 fully desirable.
    virtual cIVYRZurGridSint16* GetDesirabilityGrid() const { return nullptr; }
    virtual cIVYRZurGridUint16* GetExistingCapacityGrid() const { return nullptr; }
    virtual cIVYRZurGridSint16* GetPopulationGrid() const { return nullptr; }
    virtual cIVYRZurGridUint16* GetMaximumCapacityGrid() const { return nullptr; }
    virtual Sint32 GetExistingCapacityTotal() const { return 0; }
    virtual cIVYRDemand* GetDemandRecord() const { return nullptr; }
    virtual Uint8 GetTuningByte1() const { return 0; }
    virtual Uint8 GetTuningByte2() const { return 0; }
    virtual Uint8 GetTuningByte3() const { return 0; }
    virtual Uint8 GetTuningByte4() const { return 0; }
    virtual Sint32 GetGrowthThreshold() const { return 0; }
    // A missing key is added with 0.
    virtual Float32 GetLevelFactor(Sint32) { return 0.0f; }
    virtual Uint32 GetLockDownDays() const { return 0; }
    virtual std::map<Uint32, Float32>* GetFractionTable() { return nullptr; }
    // Starts the planning cycle when it is idle.
    virtual void StartCycle() {}
    virtual bool IsCycleIdle() const { return false; }
    virtual Sint16 GetDesirabilityAt(Sint32, Sint32) { return 0; }
    // Outside the tuning lists: -4 and 20.
    virtual void GetIndexedPair(Sint32, Uint32*, Uint32*) const {}
    // The grid the land value weighs this developer's tracts by.
    virtual cIVYRZurGridSint16* GetSourceGrid() const = 0;
    // Null while the lot size table is not in use.
    virtual const std::vector<sVYRLotSizeEntry>* GetLotSizeTable() const = 0;
};
