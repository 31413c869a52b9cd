#pragma once

#include "city/cIVYROccupant.h"
#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "networks/VYRCellArea.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/frame/cVYRSimulatorRegistrations.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class cIKWMessage;
class cIKWPropertyHolder;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRDemand;
class cIVYRLandValueSimulator;
class cIVYRLot;
class cIVYROccupantManager;
class cIVYRTrafficSimulator;
class cIVYRZoneManager;
class cPXRandom;

constexpr Uint16 kVYRGrowthDeveloperVersion = 2;

// The effects a desirability cycle adds up, each weighted by a curve of the tuning; the four
// pollution kinds follow each other.
enum eVYRDesirabilityEffect : Uint32
{
    kVYREffectLandValue,
    kVYREffectSlope,
    kVYREffectResidentialLowProximity,
    kVYREffectResidentialMediumProximity,
    kVYREffectResidentialHighProximity,
    kVYREffectOfficeMediumProximity,
    kVYREffectOfficeHighProximity,
    kVYREffectPark,
    kVYREffectAirPollution,
    kVYREffectWaterPollution,
    kVYREffectGarbagePollution,
    kVYREffectRadiationPollution,
    kVYREffectSchool,
    kVYREffectHospital,
    kVYREffectCrime,
    kVYREffectTripLength,
    kVYREffectTraffic,
    kVYREffectLandmark,
    kVYREffectTransient,
    kVYRDesirabilityEffectCount,
};

// One developer per demand: it divides the city into tracts of 2^s by 2^s cells, keeps per
// tract how many cells are zoned for it, the capacity those zones allow and the capacity its
// buildings already give, and (through its desirability cycle) where it wants to grow or decline.
// The tuning is the developer exemplar given to Init.
class cVYRGrowthDeveloper final : public cIVYRGrowthDeveloper,
                                  public cIKWMessageTarget,
                                  public cIKWSerializableObject
{
public:
    cVYRGrowthDeveloper();
    ~cVYRGrowthDeveloper() override;
    cVYRGrowthDeveloper(const cVYRGrowthDeveloper&) = delete;
    cVYRGrowthDeveloper& operator=(const cVYRGrowthDeveloper&) = delete;

    static cIKWUnknown* Create();
    // The developers' generator, seeded from the clock at start.
    static cPXRandom& GetRandom();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init(cIKWPropertyHolder* tuning) override;
    bool Shutdown() override;
    Uint32 GetZoneGroup() const override { return mZoneGroup; }
    Uint32 GetDeveloperId() const override { return mDeveloperId; }
    Uint32 GetPurpose() const override { return mPurpose; }
    Uint32 GetWealth() const override { return mWealth; }
    sVYRSiteDescription* GetSiteDescription(sVYRSiteDescription* out) const override;
    bool CanOfferSites() const override { return mCycleStage < kCandidateStage; }
    std::vector<sVYRGrowthCandidate>* GetGrowthCandidates() override { return &mGrowthCandidates; }
    std::vector<sVYRGrowthCandidate>* GetDeclineCandidates() override
    {
        return &mDeclineCandidates;
    }
    cIVYRZurGridSint16* GetDesirabilityGrid() const override { return mpDesirability; }
    // The land value weighs the desirability of the last finished cycle, not the one at work.
    cIVYRZurGridSint16* GetSourceGrid() const override { return mpDesirability; }
    // A growth developer has no lot size table of its own: the table stays unused.
    const std::vector<sVYRLotSizeEntry>* GetLotSizeTable() const override { return nullptr; }
    cIVYRZurGridUint16* GetExistingCapacityGrid() const override { return mpExistingCapacity; }
    cIVYRZurGridSint16* GetPopulationGrid() const override { return mpPopulation; }
    cIVYRZurGridUint16* GetMaximumCapacityGrid() const override { return mpMaximumCapacity; }
    Sint32 GetExistingCapacityTotal() const override { return mExistingCapacityTotal; }
    cIVYRDemand* GetDemandRecord() const override { return mpDemandRecord; }
    Uint8 GetTuningByte1() const override { return mTuningBytes[0]; }
    Uint8 GetTuningByte2() const override { return mTuningBytes[1]; }
    Uint8 GetTuningByte3() const override { return mTuningBytes[2]; }
    Uint8 GetTuningByte4() const override { return mTuningBytes[3]; }
    Sint32 GetGrowthThreshold() const override { return mGrowthThreshold; }
    Float32 GetLevelFactor(Sint32 key) override { return mLevelFactors[key]; }
    Uint32 GetLockDownDays() const override { return mLockDownDays; }
    std::map<Uint32, Float32>* GetFractionTable() override { return &mFractionTable; }
    void StartCycle() override;
    bool IsCycleIdle() const override { return mCycleStage == 0; }
    void GetIndexedPair(Sint32 index, Uint32* first, Uint32* second) const override;
    // The desirability at a city cell from the sources alone, without trips and radiant
    // buildings.
    Sint16 GetDesirabilityAt(Sint32 x, Sint32 z) override;

    bool DoMessage(cIKWMessage* message) override;

    // Version 1: the two totals and the five kept tract grids.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRGrowthDeveloperCID; }

    // A tract side in city cells, a power of two; anything else keeps the side it has.
    void SetTractSize(Uint8 size);
    Uint8 GetTractSize() const { return mTractSize; }
    // Counts again, for every tract the cell rectangle touches, the cells zoned for the
    // developer and the capacity their zones allow.
    void RecountZoning(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    // Adds the capacity of the lot's building to the tracts under it, or takes it away.
    void CountLotCapacity(cIVYRLot& lot, Uint32 buildingId, bool active);

    bool IsInitialised() const { return mbInitialised; }
    Uint32 GetRefCount() const { return mRefCount; }
    cIKWPropertyHolder* GetTuning() const { return mpTuning; }
    // Null while the effect is off.
    const cVYRPiecewiseLinearCurve* GetEffectCurve(eVYRDesirabilityEffect effect) const
    {
        return mEffectCurves[effect].get();
    }
    const std::vector<cVYRPiecewiseLinearCurve>& GetStageCurves() const { return mStageCurves; }
    // The low and high threshold of a rating term of the query's lot ratings; a term the
    // developer holds none for (a negative one too) gives -4 and 20.
    void GetRatingThresholds(Sint32 term, Sint32& low, Sint32& high) const;
    cIVYRZurGridUint8* GetZonedCellsGrid() const { return mpZonedCells; }
    cIVYRZurGridSint16* GetWorkingDesirabilityGrid() const { return mpWorkingDesirability; }
    Sint32 GetBaseDesirability() const { return mBaseDesirability; }
    Sint32 GetDeclineThreshold() const { return mDeclineThreshold; }
    bool GetReportUnmetCapacity() const { return mbReportUnmetCapacity; }
    bool GetUseSecondaryLandValue() const { return mbUseSecondaryLandValue; }
    Sint32 GetReportedUnmetCapacity() const { return mReportedUnmetCapacity; }
    const VYRCellArea* GetTractScan() const { return mpTractScan.get(); }
    // The desirability cycle's stage (0 idle to 20) and the day it began.
    Uint32 GetCycleStage() const { return mCycleStage; }
    void SetCycleState(Uint32 stage, Uint32 startDay);
    // Runs one stage of the desirability cycle; only the population targets heed the budget.
    void Step(Sint32 budget);
    // The stage that adds the effect.
    static Uint32 GetEffectStage(eVYRDesirabilityEffect effect);
    // The rate the growth stages are drawn at: the zone group's supply and the city tuning.
    Float32 GetGrowthRate() const;
    // Gives each growth candidate, in list order, the highest stage the stage curves allow at
    // the rate.
    void AssignGrowthStages(Float32 rate);

private:
    // From this stage on the cycle rebuilds the candidate lists.
    static constexpr Uint32 kCandidateStage = 17;

    void _ReadTuning();
    void _ReadEffectCurves();
    void _DropGridsNotCoveringTheCity();
    void _ResetSavedCellsOutOfRange();
    void _RestoreSavedCandidates();
    void _MakeGrids();
    void _ReleaseGrids();
    void _ResetTractScan();
    bool _OnNewDay();
    void _OnStateChanged(cIKWMessage& message);

    // Called with every present effect's source grid (null when its simulator has none) and
    // curve, in effect order.
    struct sSourceVisitor
    {
        std::function<void(eVYRDesirabilityEffect, const cIVYRZurGridUint8*,
                           const cVYRPiecewiseLinearCurve&)>
            uint8;
        std::function<void(eVYRDesirabilityEffect, const cIVYRZurGridSint8*,
                           const cVYRPiecewiseLinearCurve&)>
            sint8;
        std::function<void(eVYRDesirabilityEffect, const cIVYRZurGridSint16*,
                           const cVYRPiecewiseLinearCurve&)>
            sint16;
        std::function<void(eVYRDesirabilityEffect, const cIVYRZurGridFloat32*,
                           const cVYRPiecewiseLinearCurve&)>
            float32;
    };
    void _ForEachSource(const sSourceVisitor& visit) const;
    void _CombineStage(Uint32 stage);
    void _CombineTripLength(const cIVYRZurGridUint8* trips, const cVYRPiecewiseLinearCurve& curve);
    void _SpreadRadiantBuildings();
    void _StartCandidates();
    void _SetPopulationTargets(Sint32 budget);
    void _ReportUnmetCapacity();
    void _BuildCandidateLists();

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    bool mbGoing = false;
    // The tract grids came from a save and have not been checked against the tuning yet.
    bool mbGridsRead = false;
    // The candidate lists came from a save of a developer between cycles: the working grid is
    // its desirability again once the grids stand.
    bool mbCandidatesRead = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildings;
    cKWRefPtr<cIVYRLandValueSimulator> mpLandValue;
    cKWRefPtr<cIVYROccupantManager> mpOccupants;
    cKWRefPtr<cIVYRTrafficSimulator> mpTraffic;
    cKWRefPtr<cIVYRZoneManager> mpZones;
    cKWRefPtr<cIKWPropertyHolder> mpTuning;
    cKWRefPtr<cIVYRDemand> mpDemandRecord;
    Uint32 mPurpose = 0;
    Uint32 mWealth = 0;
    Uint32 mReservedValue = 0;
    Uint8 mTractSize = 64;
    Uint8 mLandValueMin = 0;
    Uint8 mLandValueMax = 0;
    bool mbUseSecondaryLandValue = false;
    std::array<std::unique_ptr<cVYRPiecewiseLinearCurve>, kVYRDesirabilityEffectCount>
        mEffectCurves;
    Sint32 mBaseDesirability = 80;
    Sint32 mGrowthThreshold = 80;
    Sint32 mDeclineThreshold = 80;
    bool mbReportUnmetCapacity = true;
    std::vector<cVYRPiecewiseLinearCurve> mStageCurves;
    // No tuning fills these yet, so every term takes the defaults.
    std::vector<Sint32> mRatingLowThresholds;
    std::vector<Sint32> mRatingHighThresholds;
    std::array<Uint8, 4> mTuningBytes = {0, 3, 3, 6};
    std::map<Sint32, Float32> mLevelFactors;
    Uint32 mLockDownDays = 1;
    std::map<Uint32, Float32> mFractionTable;
    Uint32 mDeveloperId = 0;
    Uint32 mZoneGroup = 0;
    Uint32 mCycleStage = 0;
    Uint32 mCycleStartDay = 0;
    std::unique_ptr<VYRCellArea> mpTractScan;
    std::vector<cKWRefPtr<cIVYROccupant>> mRadiantOccupants;
    size_t mRadiantCursor = 0;
    std::vector<sVYRGrowthCandidate> mGrowthCandidates;
    std::vector<sVYRGrowthCandidate> mDeclineCandidates;
    Sint32 mReportedUnmetCapacity = 0;
    Sint32 mExistingCapacityTotal = 0;
    cKWRefPtr<cIVYRZurGridUint8> mpZonedCells;
    cKWRefPtr<cIVYRZurGridSint16> mpWorkingDesirability;
    cKWRefPtr<cIVYRZurGridSint16> mpDesirability;
    cKWRefPtr<cIVYRZurGridSint16> mpPopulation;
    cKWRefPtr<cIVYRZurGridUint16> mpExistingCapacity;
    cKWRefPtr<cIVYRZurGridUint16> mpMaximumCapacity;
    std::vector<Uint32> mIndexedFirst;
    std::vector<Uint32> mIndexedSecond;
    cVYRSimulatorRegistrations mRegistrations;
};
