#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"
#include "util/cPXString.h"

constexpr Uint32 kVYRCivicBuildingSimulatorCID = 0x0a413481;
constexpr Uint32 kVYRCivicBuildingSimulatorIID = 0x8a41322f;

// What the city keeps of one building type: flags and a text other parts of the program set,
// and the number of its buildings standing in the city.
struct cVYRCivicBuildingRecord
{
    Uint8 status = 0;
    Uint16 count = 0;
    cPXString text;
};

// The book of special civic buildings: uniqueness tags, building type records, landmarks and
// zoos.
class cIVYRCivicBuildingSimulator : public cIVYRCitySubsystem
{
public:
    virtual bool HasUniqueTag(Uint32 tag) = 0;
    // The stored record itself, so that changes through it change the store; null when none.
    virtual cVYRCivicBuildingRecord* GetBuildingRecord(Uint32 buildingId) = 0;
    // Creates the record when absent, then copies the fields into it.
    virtual void SetBuildingRecord(Uint32 buildingId, const cVYRCivicBuildingRecord& record) = 0;
    virtual Uint32 GetLandmarkCount() = 0;

    // The names the advisors know the records of reward buildings by, keyed by advice GUID; bit
    // 0x2 of the status is "unlocked".
    const cVYRCivicBuildingRecord* FindRewardState(Uint32 guid) { return GetBuildingRecord(guid); }
    void SetRewardState(Uint32 guid, const cVYRCivicBuildingRecord& record)
    {
        SetBuildingRecord(guid, record);
    }
};
