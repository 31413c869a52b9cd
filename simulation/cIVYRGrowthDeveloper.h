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
    virtual Uint32 GetZoneGroup() const = 0;
    // The demand id served.
    virtual Uint32 GetDeveloperId() const = 0;
    virtual Uint32 GetPurpose() const = 0;
    virtual Uint32 GetWealth() const = 0;
    virtual sVYRSiteDescription* GetSiteDescription(sVYRSiteDescription* out) const = 0;
    // False while the candidate lists are being rebuilt.
    virtual bool CanOfferSites() const = 0;
    virtual std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() = 0;
    virtual std::vector<sVYRGrowthCandidate>* GetDeclineCandidates() = 0;
    // Signed percentages, 100 fully desirable.
    virtual cIVYRZurGridSint16* GetDesirabilityGrid() const = 0;
    virtual cIVYRZurGridUint16* GetExistingCapacityGrid() const = 0;
    virtual cIVYRZurGridSint16* GetPopulationGrid() const = 0;
    virtual cIVYRZurGridUint16* GetMaximumCapacityGrid() const = 0;
    virtual Sint32 GetExistingCapacityTotal() const = 0;
    virtual cIVYRDemand* GetDemandRecord() const = 0;
    virtual Uint8 GetTuningByte1() const = 0;
    virtual Uint8 GetTuningByte2() const = 0;
    virtual Uint8 GetTuningByte3() const = 0;
    virtual Uint8 GetTuningByte4() const = 0;
    virtual Sint32 GetGrowthThreshold() const = 0;
    // A missing key is added with 0.
    virtual Float32 GetLevelFactor(Sint32) = 0;
    virtual Uint32 GetLockDownDays() const = 0;
    virtual std::map<Uint32, Float32>* GetFractionTable() = 0;
    // Starts the planning cycle when it is idle.
    virtual void StartCycle() = 0;
    virtual bool IsCycleIdle() const = 0;
    virtual Sint16 GetDesirabilityAt(Sint32, Sint32) = 0;
    // Outside the tuning lists: -4 and 20.
    virtual void GetIndexedPair(Sint32, Uint32*, Uint32*) const = 0;
    // The grid the land value weighs this developer's tracts by.
    virtual cIVYRZurGridSint16* GetSourceGrid() const = 0;
    // Null while the lot size table is not in use.
    virtual const std::vector<sVYRLotSizeEntry>* GetLotSizeTable() const = 0;
};
