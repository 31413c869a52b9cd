/*
 * Declares the fire service as one object with two sides. The fire interface answers questions
 * about stations, funding and strikes, while the overrides of the protection base class let the
 * daily, monthly and cycle steps ask for fire-specific values. The same object is also the
 * dispatch source for fire trucks. Tuning members feed both the strike rules and the station
 * effectiveness, so a new reading of them changes both. Init and Shutdown bracket its working
 * life, and the reference count ends it.
 */
#pragma once

#include "city/cVYRLinearCurve.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/protection/cVYRProtectionSimulator.h"

// A forward declaration is enough here, as the header only stores and returns the pointer; the
// destructor is defined in the .cpp, where the full type is known.
class cVYRFirePlaneDispatchSource;

// The fire department's protection service: the coverage of its stations and working trucks,
// weakened by funding, a failing lot and strikes; the monthly strike check with its pickets; the
// statistics of each coverage cycle; and the fire plane source it owns.
class cVYRFireProtectionSimulator final : public cIVYRFireProtectionSimulator,
                                          public cVYRProtectionSimulator
{
public:
    // Written at the head of the saved data; Read refuses anything higher.
    static constexpr Uint16 kVersion = 3;
    // Tells the budget items of this service apart: the lookups and SetStationFunding pass it
    // along with the station's properties.
    static constexpr Uint32 kPurpose = 0xea567bc3;
    static constexpr Uint32 kDepartmentID = 0x28f55a9f;

    cVYRFireProtectionSimulator();
    ~cVYRFireProtectionSimulator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both counting methods work on mRefs, which Shutdown also raises for a while so that the
    // object outlives the references it drops.
    Uint32 AddRef() override { return ++mRefs.count; }
    Uint32 Release() override { return mRefs.ReleaseOf(this); }
    bool Init() override;
    bool Shutdown() override;

    // Null while there is no coverage grid, and no reference is added for the caller.
    cIVYRZurGridUint8* GetCoverageGrid() override { return mpCoverageGrid.get(); }
    cVYRDepartmentBudget* GetDepartmentBudget() override { return GetDepartment(); }
    bool IsFireStation(cIVYROccupant* occupant) override;
    bool GetStationBudget(cIVYROccupant* station, Uint32* cost, Uint32* lineItem) override;
    bool SetStationFunding(cIVYROccupant* station, const Float32* funding) override;
    void GetStationEffectiveness(Float32* effectiveness, cIVYROccupant* station) override;
    bool IsStriking() override { return mbOnStrike; }
    void GetStrikeChance(Float32* chance) override;
    bool StrikeBegin(cIVYROccupant* station) override;
    bool StrikeEnd() override;
    Uint32 GetStrikeStartDay() override { return mStrikeStartDay; }
    Sint32 GetStrikeDays() override;
    Sint32 GetStrikingStations(cVYROccupantRefList& out) override;
    bool IsStationStriking(cIVYROccupant* station) override;
    Float32 GetAverageCoverage() override { return mAverageCoverage; }
    // Points at the member itself, so the value read through it changes as coverage is
    // recalculated.
    const Float32* GetCoveredFraction() override { return &mCoveredFraction; }
    bool GetCoverageDistance(cIVYROccupant* station, const Float32* fraction, Float32* distance,
                             Float32* radius) override;
    Sint32 GetStationCount() override { return static_cast<Sint32>(mStations.size()); }
    Float32 GetTruckRadius(cIVYROccupant* station) override;
    void GetFireStations(cVYROccupantRefList& out) override;
    bool GetStationFunding(cIVYROccupant* station, Float32* cost, Float32* funding) override;

    bool HandlesType(Uint32 type) override { return type == kVYRDispatchTypeFireTruck; }
    bool GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                         Uint32* count) override;
    bool GetDispatchParameters(cIVYROccupant* station, Uint32* group, Uint32 (&extra)[3],
                               Uint32* flags, Float32 (&target)[3]) override;

    void OnNewDay(Uint32 dayNumber) override;
    void OnNewMonth() override;
    void SetAvailableUnits(cIVYROccupant* station, Uint32 mask) override;
    bool GetStationCost(cIVYROccupant* station, Uint32* cost) override;
    bool GetDispatchCoverage(cIVYROccupant* station, VYRCoverageInfo& info) override;
    Uint32 GetDispatchSourceType() override { return kVYRDispatchTypeFireTruck; }
    bool GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info) override;
    void SetFirstUnitID(cIVYROccupant* station, Uint32 id) override;
    // Does nothing: the daily step does not call it.
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override {}
    void CoverageCycleComplete() override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRFireProtectionSimulatorCID; }

    // Null before Init unless Read restored a source, and null again after Shutdown.
    cVYRFirePlaneDispatchSource* GetFirePlaneSource() const { return mpFirePlaneSource.get(); }
    bool IsLoaded() const { return mbLoaded; }
    // Tuning, as read.
    Float32 GetStrikeFactor() const { return mStrikeFactor; }
    Sint32 GetStrikeLength() const { return mStrikeLength; }
    // The monthly check of one station; true when its strike began or ended.
    bool CheckStationStrike(cIVYROccupant* station);

private:
    void _ReadTuningValues();
    bool _FindBudgetItem(cIVYROccupant* station, struct sVYRBudgetItem& out) const;
    sVYRStrikeRules _StrikeRules() const;

    // Guards both ways: Init does nothing when it is set, and Shutdown nothing when it is clear.
    bool mbInitialised = false;
    sVYRShutdownRefCount mRefs;
    bool mbLoaded = false;
    cKWRefPtr<cIVYRCitySubsystem> mpFlammability;
    cKWRefPtr<cVYRFirePlaneDispatchSource> mpFirePlaneSource;
    // Maps funding in percent to effectiveness in percent, so callers multiply by 100 before and
    // by 0.01 after.
    cVYRPiecewiseLinearCurve mFundingCurve;
    // A fraction where 1.2 means 120 percent; Init passes its address when it makes the
    // department.
    Float32 mMaximumFundingFraction = 1.2f;
    Float32 mStrikeFactor = 0.5f;
    Float32 mStrikeEndFunding = 0.9f;
    cVYRPiecewiseLinearCurve mStrikeChanceCurve;
    // Multiplies the effectiveness of a station whose lot fails its check, and combines with
    // mStrikeFactor when both apply.
    Float32 mLotFactor = 0.8f;
    Sint32 mStrikeLength = 60;
};
