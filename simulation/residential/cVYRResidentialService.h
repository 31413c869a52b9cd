#pragma once

#include "city/cIVYRZurGrid.h"
#include "city/cVYRLinearCurve.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <initializer_list>
#include <span>
#include <vector>

class cIKWPropertyHolder;
class cIKWReadStream;
class cIKWWriteStream;
class cIVYRBudgetSimulator;
class cVYRDepartmentBudget;
class cVYRResidentialSimulator;
struct sVYRBudgetItem;

// What tells education and health apart: the properties, groups, ids and tuning of each.
struct sVYRResidentialServiceKind
{
    bool school;
    const char* name;
    Uint32 lineA;
    Uint32 lineB;
    Uint32 fallbackGroups[2];
    Uint32 strikeGroup;
    std::span<const Uint32> types;
    Uint32 capacity;
    Uint32 currentCapacity;
    Uint32 load;
    Uint32 level;
    Uint32 strikeCheck;
    Uint32 radius;
    Uint32 boostFactor;
    Uint32 ageCurve;
    Uint32 wealthCurve;
    Uint32 distanceCurve;
    // The ordinance record's coverage factor, distance curve, factors C and B, age curve and
    // decay factor.
    Uint32 ordinance[6];
    std::span<const Uint32> coverageGridIds;
    Uint32 serviceGridId;
    Uint32 departments[2];
    Uint32 departmentNames[2];
    const char* strikeController;
    Uint32 strikeMessage;
    struct sTuning
    {
        Uint32 demandWeight;
        Uint32 fundingCurve;
        Uint32 secondFundingCurve;
        // Budget factor, then budget value.
        Uint32 budget;
        Uint32 strikeEffectiveness;
        Uint32 maxStrikeDays;
        Uint32 strikeEndLevel;
        Uint32 strikeCurve;
        Uint32 staffUnit;
        Uint32 divisors;
    } tuning;
};

extern const sVYRResidentialServiceKind kVYRResidentialEducation;
extern const sVYRResidentialServiceKind kVYRResidentialHealth;

// The curve of the points, or of the stored property when the set has it.
void VYRResidentialLoadCurve(cVYRPiecewiseLinearCurve& curve,
                             std::initializer_list<cVYRPiecewiseLinearCurve::cPoint> points,
                             const cIKWPropertyHolder* properties, Uint32 property);

// An enacted ordinance's modifiers of a service.
struct sVYRResidentialOrdinanceRecord
{
    Float32 coverageFactor = 1.0f;
    cVYRPiecewiseLinearCurve distanceCurve;
    Float32 factorC = 1.0f;
    Float32 factorB = 1.0f;
    cVYRPiecewiseLinearCurve ageCurve;
    Float32 decayFactor = 1.0f;
};

// One service of the residential simulator, education or health: its buildings by type with
// their budget items, coverage and boost of the residents' quotient, its strikes and the record
// it keeps in the simulator's save. Every building of its lists is held by one reference.
class cVYRResidentialService
{
public:
    static constexpr Uint32 kLineItemFlag = 2;
    static constexpr Uint32 kStrikeDayProperty = 0xeaa69f83;
    static constexpr Uint32 kAutoFundingProperty = 0x6c05fc4d;

    cVYRResidentialService(cVYRResidentialSimulator& owner, const sVYRResidentialServiceKind& kind);
    ~cVYRResidentialService();
    cVYRResidentialService(const cVYRResidentialService&) = delete;
    cVYRResidentialService& operator=(const cVYRResidentialService&) = delete;

    const sVYRResidentialServiceKind& GetKind() const { return mKind; }

    // Set-up and shut-down, called by the simulator's Init and Shutdown.
    void ReadTuning(const cIKWPropertyHolder* tuning);
    void RebuildOrdinanceRecords();
    // The coverage and service grids that a load did not bring.
    void EnsureGrids(Sint32 residentCellSize, Sint32 quotientCellSize);
    void OpenBudgetItems(cIVYRBudgetSimulator* budget);
    void Shutdown();

    // A building inserted or removed; false when its budget line is missing, which ends the
    // handling of the building.
    bool OnBuilding(cIVYROccupant* building, bool inserted);
    // Pending buildings into the list of their first type; those in no type are let go.
    void MovePendingBuildings();
    void ClearBoostCounter() { mBoostCounter = 0.0f; }
    void CoverageStep();
    void BoostStep();
    void ScanStrikes();

    // Queries.
    bool IsStriking() const { return mStriking != 0; }
    bool ForceEndStrike();
    void GetStrikeChance(Float32* out) const;
    void GetCapacityRatio(Float32* out);
    Uint32 SumBuildings(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& groups);
    bool GetBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out);
    void GetStaffing(cIVYROccupant* building, Uint32* served, Uint32* staff);
    bool GetCoverage(cIVYROccupant* building, const Float32* level, Float32* reach,
                     Float32* radius);
    Sint32 GetBuildingCount() const;
    void GetBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups) const;
    void GetBuildingFunding(cIVYROccupant* building, Float32* lineA, Float32* lineB) const;
    void ApplyAutoFunding(cIVYROccupant* building, const Float32* fundingA,
                          const Float32* fundingB);
    bool FindFundingForLoad(cIVYROccupant* building, Float32* out);
    bool HasCapacityProperty(cIVYROccupant* building) const;
    Float32 GetDecayProduct() const;

    bool GetAutoFunding() const { return mAutoFunding != 0; }
    void SetAutoFunding(bool on) { mAutoFunding = on ? 1 : 0; }
    Sint32 GetResidentsNear() const { return mResidentsNear; }
    Float32 GetBoostCounter() const { return mBoostCounter; }
    cIVYRZurGridUint8* GetCoverageGrid(Uint32 type) const
    {
        return type < mCoverageGrids.size() ? mCoverageGrids[type].get() : nullptr;
    }
    cIVYRZurGridFloat32* GetServiceGrid() const { return mpServiceGrid; }
    const std::vector<cVYROccupantRefList>& GetTypeLists() const { return mTypeLists; }
    const cVYROccupantRefList& GetPending() const { return mPending; }
    const std::vector<sVYRResidentialOrdinanceRecord>& GetOrdinanceRecords() const
    {
        return mOrdinanceRecords;
    }
    Uint32 GetDivisor(Uint32 type) const;
    cVYRDepartmentBudget* GetDepartment(Uint32 item) const;
    Uint32 GetStrikeStartDay() const { return static_cast<Uint32>(mStrikeStartDay); }
    // The service record's tuned values.
    Float32 GetDemandWeight() const { return mDemandWeight; }
    Float32 GetBudgetValue() const { return mBudgetValue; }
    Float32 GetBudgetFactor() const { return mBudgetFactor; }
    Float32 GetStrikeEffectiveness() const { return mStrikeEffectiveness; }
    Sint32 GetMaxStrikeDays() const { return mMaxStrikeDays; }
    Float32 GetStrikeEndLevel() const { return mStrikeEndLevel; }
    Uint32 GetStaffUnitSize() const { return mStaffUnitSize; }
    const cVYRPiecewiseLinearCurve& GetFundingCurve() const { return mFundingCurve; }
    const cVYRPiecewiseLinearCurve& GetStrikeCurve() const { return mStrikeCurve; }

    // The save record's parts, each in its place of the simulator's record.
    void WriteRecord(cIKWWriteStream& stream) const;
    bool ReadRecord(cIKWReadStream& stream, Uint16 version);
    void WriteCoverageGrids(cIKWWriteStream& stream) const;
    bool ReadCoverageGrids(cIKWReadStream& stream);
    void WriteTypeLists(cIKWWriteStream& stream) const;
    bool ReadTypeLists(cIKWReadStream& stream);
    cVYROccupantRefList& Pending() { return mPending; }
    cKWRefPtr<cIVYRZurGridFloat32>& ServiceGrid() { return mpServiceGrid; }

private:
    struct sEfficiency
    {
        Float32 first = 1.0f;
        Float32 second = 1.0f;
    };

    bool _FindItem(cIVYROccupant* building, Uint32 purpose, sVYRBudgetItem& out) const;
    bool _BookBuilding(cIVYROccupant* building, bool inserted, sVYRBudgetItem& item);
    void _FileBuilding(cIVYROccupant* building, bool inserted);
    // Logs a building that covers no cell for want of its capacity or a coverage radius.
    void _WarnOfCoverage(cIVYROccupant* building, bool hasCapacity) const;
    bool _IsServiceBuilding(cIVYROccupant* building) const;
    sEfficiency _Efficiency(cIVYROccupant* building, bool ignoreStrike) const;
    // Funding curve of the first line's funding alone.
    Float32 _FundingEffect(cIVYROccupant* building) const;
    Float32 _FactorBProduct() const;
    void _BuildingCentre(cIVYROccupant* building, Float32& x, Float32& z) const;
    void _LoadBuildingCurve(const cIKWPropertyHolder* properties, Uint32 id,
                            cVYRPiecewiseLinearCurve& curve) const;
    void _ApplyBuildingBoost(cIVYROccupant* building, Uint32 type);
    bool _UpdateBuildingStrike(cIVYROccupant* building);
    bool _BeginStrike(cIVYROccupant* building);
    bool _EndStrike(Uint32 days);
    bool _InGroups(cIVYROccupant* building, const std::vector<Uint32>& groups) const;
    Uint32 _StaffUnit() const { return mStaffUnitSize ? mStaffUnitSize : 1; }

    cVYRResidentialSimulator& mOwner;
    const sVYRResidentialServiceKind& mKind;
    // The service record.
    Float32 mDemandWeight = 0.6f;
    Float32 mBudgetValue = 1.2f;
    Float32 mStrikeEffectiveness = 0.2f;
    Sint32 mMaxStrikeDays = 10;
    Float32 mStrikeEndLevel = 0.9f;
    cVYRPiecewiseLinearCurve mFundingCurve;
    cVYRPiecewiseLinearCurve mStrikeCurve;
    cVYRPiecewiseLinearCurve mSecondFundingCurve;
    Uint8 mStriking = 0;
    Sint32 mStrikeStartDay = 0;
    std::array<cKWRefPtr<cVYRDepartmentBudget>, 2> mDepartments;
    Float32 mBudgetFactor = 0.25f;
    Float32 mLevel = 100.0f;
    Uint32 mStrikeMessage;
    // The buildings and what they cover.
    std::vector<sVYRResidentialOrdinanceRecord> mOrdinanceRecords;
    cVYROccupantRefList mPending;
    std::vector<cVYROccupantRefList> mTypeLists;
    std::vector<cKWRefPtr<cIVYRZurGridUint8>> mCoverageGrids;
    cKWRefPtr<cIVYRZurGridFloat32> mpServiceGrid;
    Uint32 mStaffUnitSize = 30;
    std::vector<Uint32> mDivisors;
    Float32 mBoostCounter = 0.0f;
    Sint32 mResidentsNear = 0;
    Uint8 mAutoFunding = 0;
};
