#pragma once

#include "city/cIVYROccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <unordered_map>
#include <unordered_set>

class cIKWPropertyHolder;
class cIVYRBudgetSimulator;
class cIVYRBuildingOccupant;
class cIVYRLot;
class cVYRDepartmentBudget;

// Follows the buildings that enter and leave the city: their uniqueness tags, the counts of the
// building types that have a record, the landmarks booked on their departments and the zoos;
// once a month underfunded landmarks look distressed and a zoo may lose its apes.
class cVYRCivicBuildingSimulator final
    : public cVYRSimulatorFrame<cIVYRCivicBuildingSimulator, kVYRCivicBuildingSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 6;
    static constexpr Uint32 kCivicDepartmentID = 0x8a416368;
    static constexpr Uint32 kLandmarkPurpose = 0xaa59670c;
    static constexpr Uint32 kIncomePurpose = 0x4a5a495e;
    static constexpr Uint32 kZooGroup = 0x1917;

    cVYRCivicBuildingSimulator();
    ~cVYRCivicBuildingSimulator() override;

    static cIKWUnknown* Create();

    bool HasUniqueTag(Uint32 tag) override { return mUniqueTags.count(tag) != 0; }
    cVYRCivicBuildingRecord* GetBuildingRecord(Uint32 buildingId) override;
    void SetBuildingRecord(Uint32 buildingId, const cVYRCivicBuildingRecord& record) override;
    Uint32 GetLandmarkCount() override { return static_cast<Uint32>(mLandmarks.size()); }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 6 only; tag and record counts beyond the record are refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCivicBuildingSimulatorCID; }

    cVYRDepartmentBudget* GetCivicDepartment() const { return mpCivicDepartment; }
    const cVYROccupantRefList& GetZoos() const { return mZoos; }
    const cVYROccupantRefList& GetLandmarks() const { return mLandmarks; }
    // The seed of each month's escape draw; from the clock unless a test fixes it.
    void SetEscapeSeed(Uint32 seed) { mEscapeSeed = seed; }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _OpenDepartment(Uint32 departmentId, Uint32 groupId, Uint32 nameInstance);
    void _CountBuilding(cIVYROccupant* occupant, bool inserted);
    void _AddBuilding(cIVYRLot* lot);
    void _RemoveBuilding(cIVYRBuildingOccupant* building);
    void _OnZurNewMonth();
    cIVYRBudgetSimulator* _Budget() const;

    cKWRefPtr<cVYRDepartmentBudget> mpCivicDepartment;
    std::unordered_set<Uint32> mUniqueTags;
    std::unordered_map<Uint32, cVYRCivicBuildingRecord> mRecords;
    cVYROccupantRefList mZoos;
    cVYROccupantRefList mLandmarks;
    Uint32 mEscapeSeed = cPXRandom::kSeedFromClock;
};
