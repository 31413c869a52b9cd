#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "util/cPXString.h"

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

class cIKWPropertyHolder;
class cIVYRLotConfigurationManager;
class cPXRandom;

// The message telling that the building types were read: data word 2 the number of buildings.
constexpr Uint32 kVYRMessageBuildingTypesUpdated = 0xa783ebc8;

// The cells already offered to the tract developer, by developer id.
using cVYRTriedSites = std::map<Uint32, std::set<std::pair<Sint32, Sint32>>>;

// The building types of the loaded content, one catalogue for the program: filled from the
// exemplars the first time a building development simulator starts, emptied when the
// application cleans up, and filled again by the next start after that.
class cVYRBuildingCatalogue
{
public:
    static cVYRBuildingCatalogue& Get();
    // The building development simulator's generator, seeded from the clock at start.
    static cPXRandom& GetRandom();

    // Reads every exemplar once: a second call before Clear does nothing.
    void Load();
    // Empties every table but the tried sites.
    void Clear();
    bool IsLoaded() const { return mbLoaded; }

    // Enters a building from its exemplar, in place of an earlier entry of the id (its names,
    // its record and its family memberships).
    void RegisterBuilding(Uint32 id, const cKWPersistResourceKey& key,
                          const cIKWPropertyHolder* exemplar);
    // The best density each zone type reaches for each purpose and wealth, over the lot
    // configurations of the manager.
    void ComputeMaxDensities(cIVYRLotConfigurationManager& configurations);

    const std::map<Uint32, cKWPersistResourceKey>& GetBuildingKeys() const { return mBuildingKeys; }
    const std::map<Uint32, std::vector<Uint32>>& GetFamilies() const { return mFamilies; }
    const std::map<Uint32, cKWPersistResourceKey>& GetFoundationKeys() const { return mType17Keys; }
    const std::map<Uint32, cKWPersistResourceKey>& GetType21Keys() const { return mType21Keys; }
    // An unknown id gets an empty entry.
    const cPXString& GetDisplayName(Uint32 id) { return mDisplayNames[id]; }
    const cPXString& GetExemplarName(Uint32 id) { return mExemplarNames[id]; }
    sVYRBuildingRecord& GetRecord(Uint32 id) { return mTypeInfo[id]; }
    const sVYRBuildingRecord* FindRecord(Uint32 id) const;
    // A reward building's record, by its id or by its reward's advice GUID (which the data set
    // gives the building's own id): its price, its monthly cost and the GUID. False for any
    // other building.
    bool FindReward(Uint32 id, Uint32 (&record)[3]) const;
    bool FindRewardByGUID(Uint32 guid, Uint32 (&record)[3]) const;
    // The stored value truncated toward zero; 0 for a combination no lot configuration allows.
    Float32 GetMaxDensity(Sint32 zoneType, Uint8 purposeWealthCode) const;
    void SetMaxDensity(Sint32 zoneType, Uint8 purposeWealthCode, Float32 density);
    cVYRTriedSites& GetTriedSites() { return mPairSets; }

    // The ids a building or family id stands for, appended: a family's members, a building
    // itself, nothing for anything else. Answers the family's size, 0 for a building.
    Uint32 AppendMembers(std::vector<Uint32>& out, Uint32 id) const;

private:
    cVYRBuildingCatalogue() = default;
    void _ReadExemplars();

    std::map<Uint32, cKWPersistResourceKey> mBuildingKeys;
    std::map<Uint32, cPXString> mDisplayNames;
    std::map<Uint32, cPXString> mExemplarNames;
    std::map<Uint32, sVYRBuildingRecord> mTypeInfo;
    std::map<Uint32, std::vector<Uint32>> mFamilies;
    std::map<std::pair<Sint32, Uint8>, Float32> mBestOccupancy;
    std::map<Uint32, cKWPersistResourceKey> mType17Keys;
    std::map<Uint32, cKWPersistResourceKey> mType21Keys;
    std::map<Uint32, std::array<Uint32, 3>> mRewards;
    cVYRTriedSites mPairSets;
    bool mbLoaded = false;
};
