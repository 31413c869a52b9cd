/*
 * Declares a simulator that keeps residents in three wealth groups, with one grid per wealth for
 * home distance, resident count, EQ and HQ, and one age grid shared by them all. The inline school
 * and health queries go straight to mEducation or mHealth, two members of the same service class,
 * while the quotient queries share private helpers that take an education flag. StepResidentPass
 * moves the monthly pass on, and what a pass has gathered so far stays in members between calls,
 * apart from the finished figures. The services reach back for grids, budget and random numbers
 * through the public accessors.
 */
#pragma once

#include "city/cVYRLinearCurve.h"
#include "networks/VYRCellArea.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/residential/cVYRResidentialService.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <array>

class cIKWExemplar;
class cIKWMessageServer;
class cIVYRBudgetSimulator;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRDemand;
class cIVYRGrowthDeveloper;
class cIVYROccupantManager;

// What every cell of the monthly residents pass reads, filled from the tuning at the pass's
// start.
struct sVYRResidentsPassRecord
{
    // These initialisers run once, when the simulator that holds the record is built, not at the
    // start of each pass. A value that the filling step leaves alone therefore carries over from
    // the pass before.
    Float32 educationDecay = 1.0f;
    Float32 healthDecay = 1.0f;
    // The arrays of three are indexed by wealth. By default a newcomer of wealth 0 is 25 with an
    // EQ of 4, and one of wealth 2 is 35 with an EQ of 8.
    Sint16 newcomerAge[3] = {25, 30, 35};
    Uint8 generationAge = 40;
    Float32 eqKept = 0.7f;
    Float32 hqKept = 0.7f;
    Float32 newcomerEQ[3] = {4.0f, 6.0f, 8.0f};
    Float32 newcomerHQ[3] = {};
    Float32 buzzardsLimit = 0.0f;
    Float32 buzzardsHeight = 0.0f;
    Float32 buzzardsSpread = 0.0f;
    Float32 buzzardsChance = 0.0f;
    cVYRPiecewiseLinearCurve pollutionCurves[3];
};

// The city's residents by wealth: from the counts the developers place it keeps their age,
// education and health quotients, life expectancy and city statistics in a monthly pass of
// sixteen stages, one a day, with the distance of every cell to each wealth's homes, and its two
// services, schools and health buildings.
class cVYRResidentialSimulator final
    : public cVYRSimulatorFrame<cIVYRResidentialSimulator, kVYRResidentialSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 7;
    static constexpr Uint32 kStageDone = 10;
    static constexpr Uint32 kStageCount = 16;
    // Sizes the per-wealth arrays below. The inline accessors index those arrays without a bounds
    // check, so a wealth passed to them must be 0, 1 or 2.
    static constexpr Uint32 kWealths = 3;
    // Sizes both mAgeCounts and mAgeEQSums and is part of their accessors' return types, so one
    // bucket index from 0 to 19 is valid for either array.
    static constexpr Uint32 kAgeBuckets = 20;
    static constexpr Uint32 kAgeCategories = 9;
    // The same ceiling that GetMaxEQ and GetMaxHQ return as the integer 200. The three are written
    // out separately, so a new ceiling has to be set in each of them.
    static constexpr Float32 kMaxQuotient = 200.0f;

    // The constructor and destructor are defined out of line because the members hold ref pointers
    // to classes that are only forward-declared here; the source file can include the full types.
    cVYRResidentialSimulator();
    ~cVYRResidentialSimulator() override;

    static cIKWUnknown* Create();

    // False without the residential demand, the message server or the driver; what was taken
    // stays held and the next call tries again.
    bool Init() override;

    cIVYRZurGridUint8* GetDistanceGrid(Uint32 wealth) const override;
    bool IsSchoolStrike() const override { return mEducation.IsStriking(); }
    bool IsHealthStrike() const override { return mHealth.IsStriking(); }
    bool EndSchoolStrike() override { return mEducation.ForceEndStrike(); }
    bool EndHealthStrike() override { return mHealth.ForceEndStrike(); }
    void GetSchoolStrikeChance(Float32* out) override { mEducation.GetStrikeChance(out); }
    void GetHealthStrikeChance(Float32* out) override { mHealth.GetStrikeChance(out); }
    void GetSchoolCapacityRatio(Float32* out) override { mEducation.GetCapacityRatio(out); }
    void GetHealthCapacityRatio(Float32* out) override { mHealth.GetCapacityRatio(out); }
    Uint32 SumSchoolBuildings(sVYRServiceBuildingInfo* out,
                              const std::vector<Uint32>& groups) override
    {
        return mEducation.SumBuildings(out, groups);
    }
    Uint32 SumHealthBuildings(sVYRServiceBuildingInfo* out,
                              const std::vector<Uint32>& groups) override
    {
        return mHealth.SumBuildings(out, groups);
    }
    // Both population getters answer mPopulation. The count of a pass still under way is kept
    // apart in mPopulationInProgress, so a half-done sum does not show up through this interface.
    Sint32 GetPopulation() const override { return mPopulation; }
    Sint32 GetTotalPopulation() const override { return mPopulation; }
    // The ceilings of the education and health figures.
    Uint32 GetMaxEQ() const override { return 200; }
    Uint32 GetMaxHQ() const override { return 200; }
    void ApplyAutoFunding(cIVYROccupant* building, const Float32* fundingA, const Float32* fundingB,
                          bool school) override;
    void GetBuildingFunding(cIVYROccupant* building, Float32* lineA, Float32* lineB,
                            bool school) override;
    void CreateAverageEQGrid(cIVYRZurGridFloat32** out, Float32* minimum,
                             Float32* maximum) override;
    void CreateAverageHQGrid(cIVYRZurGridFloat32** out, Float32* minimum,
                             Float32* maximum) override;
    void GetEQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                    cIVYRZurGridFloat32** g3) override;
    void GetHQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                    cIVYRZurGridFloat32** g3) override;
    void GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                          cIVYRZurGridUint16** g3) override;
    bool GetSchoolBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out) override
    {
        return mEducation.GetBuildingInfo(building, out);
    }
    bool GetHealthBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out) override
    {
        return mHealth.GetBuildingInfo(building, out);
    }
    void GetBuildingStaffing(cIVYROccupant* building, Uint32* served, Uint32* staff) override;
    Uint8 GetLifeExpectancy(Sint32 x, Sint32 z) override;
    void GetLifeFactor(Float32* out, Sint32 x, Sint32 z) override;
    void GetCityLifeFactor(Float32* out) override;
    Float32 GetCityAverageEQ() const override;
    Float32 GetCityAverageHQ() const override;
    Uint8 GetCityLifeExpectancy() override;
    Float32 GetAverageEQAt(Sint32 x, Sint32 z) const override;
    // The level is the cell's average education: its 0 to 200 spans the census's four
    // education levels.
    Float32 GetLevelAt(Sint32 x, Sint32 z) override { return GetAverageEQAt(x, z); }
    Float32 GetAverageHQAt(Sint32 x, Sint32 z) const override;
    Float32 GetEQAt(Sint32 x, Sint32 z, Uint32 wealth) const override;
    Float32 GetHQAt(Sint32 x, Sint32 z, Uint32 wealth) const override;
    cIVYRZurGridFloat32* GetSchoolServiceGrid() const override
    {
        return mEducation.GetServiceGrid();
    }
    cIVYRZurGridFloat32* GetHealthServiceGrid() const override { return mHealth.GetServiceGrid(); }
    cIVYRZurGridUint8* GetAgeGrid() const override { return mpAgeGrid; }
    Uint8 GetNewcomerAge(Uint32 wealth) override;
    bool FindEQExtremes(Sint32* minX, Sint32* minZ, Sint32* maxX, Sint32* maxZ, Float32* minimum,
                        Float32* maximum) override;
    bool FindHQExtremes(Sint32* minX, Sint32* minZ, Sint32* maxX, Sint32* maxZ, Float32* minimum,
                        Float32* maximum) override;
    bool GetBuildingCoverage(cIVYROccupant* building, const Float32* level, Float32* reach,
                             Float32* radius) override;
    Sint32 GetSchoolBuildingCount() const override { return mEducation.GetBuildingCount(); }
    void GetSchoolBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups) override
    {
        mEducation.GetBuildings(out, groups);
    }
    Sint32 GetHealthBuildingCount() const override { return mHealth.GetBuildingCount(); }
    void GetHealthBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups) override
    {
        mHealth.GetBuildings(out, groups);
    }
    bool GetSchoolAutoFunding() const override { return mEducation.GetAutoFunding(); }
    void SetSchoolAutoFunding(bool on) override { mEducation.SetAutoFunding(on); }
    bool GetHealthAutoFunding() const override { return mHealth.GetAutoFunding(); }
    void SetHealthAutoFunding(bool on) override { mHealth.SetAutoFunding(on); }
    bool GetBuildingAutoFunding(cIVYROccupant* building) override;
    void SetBuildingAutoFunding(cIVYROccupant* building, bool on) override;
    bool FindFundingForLoad(cIVYROccupant* building, Float32* out) override;
    void GetOtherBuildings(cVYROccupantRefList* out) override;
    // No curve of this simulator shapes it: every resident travels.
    Float32* GetWorkforceShare(Float32& out, Sint32 x, Sint32 z) override;
    // The pointer leads into this object and not to a value of its own, so a later call that works
    // out a new ratio also changes what an earlier pointer shows. Copy the number if it has to
    // last.
    const Float32* GetResidentialRatio() const override;
    cIVYRZurGridFloat32* GetFloatGridByID(Uint32 id) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 0 to 7.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRResidentialSimulatorCID; }

    // One day of the monthly pass within the budget; false when a sliced stage ran out of time.
    bool StepResidentPass(Sint32 milliseconds);

    // What the services read of the simulator.
    cIVYRZurGridUint16* GetResidentGrid(Uint32 wealth) const { return mpResidentGrids[wealth]; }
    // True picks EQ and false HQ; the two arrays use the same wealth order. The result is a bare
    // pointer to a grid that the simulator's own ref pointer holds, so it should not be kept past
    // that grid's release.
    cIVYRZurGridFloat32* GetQuotientGrid(bool education, Uint32 wealth) const
    {
        return education ? mpEQGrids[wealth].get() : mpHQGrids[wealth].get();
    }
    Float32 GetCoverageRadiusFactor() const { return mCoverageRadiusFactor; }
    cIVYRBudgetSimulator* GetBudget() const { return mpBudget; }
    // Handed out by reference so that a draw made by a service advances the simulator's own
    // sequence. Adding, dropping or reordering draws on either side changes the numbers that
    // follow on both.
    cPXRandom& GetRandom() { return mRandom; }
    Uint32 GetToday() const;
    // Can only raise the flag. The public interface has no call that lowers it, so a service can
    // ask for work but cannot cancel it.
    void SetPending() { mbPending = true; }
    void PostMessage(Uint32 type, cIVYROccupant* building, Uint32 word2, Uint32 word3,
                     bool withWord3) const;
    cVYRResidentialService& GetEducation() { return mEducation; }
    cVYRResidentialService& GetHealth() { return mHealth; }

    // What tests read.
    Uint32 GetStage() const { return mStage; }
    void SetStage(Uint32 stage) { mStage = stage; }
    bool IsPending() const { return mbPending; }
    Sint32 GetPopulationInProgress() const { return mPopulationInProgress; }
    Sint64 GetLifeExpectancySum() const { return mLifeExpectancySum; }
    Sint32 GetResidentCellSize() const { return mResidentCellSize; }
    Sint32 GetQuotientCellSize() const { return mQuotientCellSize; }
    Sint32 GetDistanceCellSize() const { return mDistanceCellSize; }
    // Returns a reference to the array itself, which keeps the length of 20 in the type and copies
    // nothing. A caller that holds on to it sees the counts change as a later pass writes them.
    const Uint32 (&GetAgeCounts() const)[kAgeBuckets] { return mAgeCounts; }
    const Uint32 (&GetAgeEQSums() const)[kAgeBuckets] { return mAgeEQSums; }
    const VYRCellArea& GetCellIterator() const { return mCellIterator; }
    cIVYRZurGridUint8* GetScratchGrid() const { return mpScratchGrid; }
    const sVYRResidentsPassRecord& GetPassRecord() const { return mPassRecord; }
    bool IsPassRecordReady() const { return mbPassRecordReady; }
    const cVYROccupantRefList& GetPendingOthers() const { return mPendingOthers; }
    const cVYROccupantRefList& GetOthers() const { return mOthers; }
    // The index k must be 0 to 8; nothing checks it, and reading past the end of a std::array is
    // undefined.
    const cVYRPiecewiseLinearCurve& GetAgeCategoryCurve(Uint32 k) const
    {
        return mAgeCategoryCurves[k];
    }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuningValues();
    void _CreateGrids();
    void _OpenBudgetItems();

    void _OnBuilding(cIVYROccupant* building, bool inserted);
    void _FileOther(cIVYROccupant* building, bool inserted);

    void _SetUpScratchGrid(Uint32 wealth);
    bool _RelaxScratchGrid(Uint32 wealth, Uint32 next, Sint32 milliseconds);
    bool _ResidentsStage(Sint32 milliseconds);
    void _FillPassRecord();
    void _UpdateCell(Sint32 x, Sint32 z, Uint32 month);
    Uint32 _PollutionLoad(Uint32 kind, Sint32 x, Sint32 z) const;
    bool _StartBuzzards(Sint32 x, Sint32 z);
    void _PostAgeStatistics();
    void _PostCityFigures();
    void _PostHistory(Uint32 series, Sint32 value) const;

    // Quotient queries over the EQ (education) or HQ grids.
    Float32 _AverageAt(bool education, Sint32 x, Sint32 z) const;
    Float32 _CityAverage(bool education) const;
    // The populated flag tells a cell without residents from one whose average really is 0, two
    // cases that the returned number alone could not separate.
    Float32 _CellAverage(bool education, Sint32 x, Sint32 z, bool& populated) const;
    void _CreateAverageGrid(bool education, cIVYRZurGridFloat32** out, Float32* minimum,
                            Float32* maximum) const;
    bool _FindExtremes(bool education, Sint32* minX, Sint32* minZ, Sint32* maxX, Sint32* maxZ,
                       Float32* minimum, Float32* maximum) const;
    // As with populated above, found reports separately whether there was a curve to read, since 0
    // may be a proper curve value.
    Float32 _LifeCurve(Uint32 property, Float32 at, bool& found) const;
    Uint8 _LifeExpectancyFor(Float32 hq) const;
    cVYRResidentialService* _ServiceOf(cIVYROccupant* building);

    bool mbSized = false;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpDevelopment;
    cKWRefPtr<cIVYRDemand> mpDemand;
    std::array<cKWRefPtr<cIVYRGrowthDeveloper>, kWealths> mpTrackers;
    // Distance, resident and quotient grids each have a cell size of their own, so a cell number
    // from one grid can't be used in another as it stands. With the defaults of 1 and 4, distance
    // cell 13 lies in resident cell 13 / 4 = 3.
    Sint32 mDistanceCellSize = 1;
    std::array<cKWRefPtr<cIVYRZurGridUint8>, kWealths> mpDistanceGrids;
    Sint32 mResidentCellSize = 4;
    std::array<cKWRefPtr<cIVYRZurGridUint16>, kWealths> mpResidentGrids;
    cKWRefPtr<cIVYRZurGridUint8> mpAgeGrid;
    Sint32 mQuotientCellSize = 4;
    std::array<cKWRefPtr<cIVYRZurGridFloat32>, kWealths> mpEQGrids;
    std::array<cKWRefPtr<cIVYRZurGridFloat32>, kWealths> mpHQGrids;
    Uint32 mStage = 0;
    Float32 mReserved[2] = {};
    // Starts true, so a new simulator has work waiting before a service has called SetPending.
    bool mbPending = true;
    Sint32 mPopulation = 0;
    // What GetResidentialRatio answered last, which it points at.
    mutable Float32 mResidentialRatio = 0.5f;
    Sint32 mPopulationInProgress = 0;
    // Members are built in the order they are declared, so the random generator and the budget
    // pointer exist before the two services below and outlive them on destruction.
    cPXRandom mRandom;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    cVYRResidentialService mHealth;
    cVYRResidentialService mEducation;
    cVYROccupantRefList mPendingOthers;
    cVYROccupantRefList mOthers;
    // Read together with mAgeEQSums under the same bucket index: the sum over the count gives a
    // bucket's average, and a bucket with a count of 0 has none.
    Uint32 mAgeCounts[kAgeBuckets] = {};
    Uint32 mAgeEQSums[kAgeBuckets] = {};
    std::array<cVYRPiecewiseLinearCurve, kAgeCategories> mAgeCategoryCurves;
    Float32 mCoverageRadiusFactor = 1.1f;
    VYRCellArea mCellIterator;
    // Wider than the population counters because a sum over residents grows faster than their
    // number: at 80 for each of 27 million residents it would be 2,160,000,000, above the signed
    // 32-bit limit of 2,147,483,647.
    Sint64 mLifeExpectancySum = 0;
    sVYRResidentsPassRecord mPassRecord;
    bool mbPassRecordReady = false;
    // One scratch grid serves all three wealths, so work on it for one wealth has to be finished
    // before the next is set up.
    cKWRefPtr<cIVYRZurGridUint8> mpScratchGrid;
};
