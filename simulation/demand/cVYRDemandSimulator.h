#pragma once

#include "city/cIVYRZurGrid.h"
#include "city/cVYRLinearCurve.h"
#include "framework/cIKWMessageServer.h"
#include "region/cIVYRRegionalCity.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>
#include <vector>

class cIKWPropertyHolder;
class cIVYRBuildingDevelopmentSimulator;
class cIVYRCity;
class cIVYRLot;
class cIVYRNeighborsSimulator;
class cIVYRResidentialSimulator;
class cIVYRZoneDeveloper;

constexpr Uint16 kVYRDemandSimulatorVersion = 3;
constexpr Uint32 kVYRDemandModelID = 0x279681d7;

// The relation kinds of a demand definition, by the property they come from.
constexpr Uint32 kVYRDemandRelationSupplyToNeed = 0x47bb3f30;
constexpr Uint32 kVYRDemandRelationSupplyToSupply = 0x47bb3f31;
constexpr Uint32 kVYRDemandRelationNeedToNeed = 0x47bb3f32;
constexpr Uint32 kVYRDemandRelationSaturation = 0x47bb3f41;
constexpr Uint32 kVYRDemandRelationSum = 0x47bb3f50;

// One relation of a demand definition: from the defining demand to another one.
struct sVYRDemandRelation
{
    Uint32 demandId = 0;
    Uint32 otherId = 0;
    Uint32 relation = 0;
    Float32 weight = 0.0f;
};

// What an occupied building of a type adds to one demand.
struct sVYRBuildingContribution
{
    Uint32 demandId = 0;
    Float32 supply = 0.0f;
    Float32 need = 0.0f;
};
using cVYRBuildingContributionTable = std::map<Uint32, std::vector<sVYRBuildingContribution>>;

// The city subsystem that owns the demand figures: it makes them from the demand definitions,
// passes changes along their relations, adds what occupied buildings declare and what the
// neighbour cities hold, and records the growth demands day by day.
class cVYRDemandSimulator final
    : public cVYRSimulatorFrame<cIVYRDemandSimulator, kVYRDemandSimulatorIID>
{
public:
    cVYRDemandSimulator();
    ~cVYRDemandSimulator() override;

    static cIKWUnknown* Create();

    Uint32 GetDemandModelID() const override { return kVYRDemandModelID; }
    cIVYRDemand* GetDemand(Uint32 base, Uint32 offset) override;
    void UpdateBuildingContribution(Uint32 buildingTypeId, const Float32* oldScale,
                                    const Float32* newScale) override;
    void GetWealthSplit(Float32 (&out)[4], Uint32 demandId, Uint32 offset) override;
    Sint32 GetWorkforceFor(Uint32 demandId) override;
    void GetDemandValues(std::map<Uint32, Sint32>& out) override;
    bool AddDemand(cIVYRDemand* demand) override;
    // The size curve at the residents' and jobs' supply; 1 without the curve.
    Float32 GetSizeFactor() override;
    Float32 GetNeutralTaxRate() override;
    // The workforce the type's jobs ask for, as the census records it; a supply gone negative
    // counts nobody rather than wrapping round.
    Uint32 GetPopulationCount(Uint32 populationId) override;

    bool DoMessage(cIKWMessage* message) override;

    // Version 3; versions 0 and 1 carry four words more before the bonuses, and versions before
    // 3 hold no census in progress: their city starts a census as it opens.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDemandSimulatorCID; }

    const std::multimap<Uint32, sVYRDemandRelation>& GetRelations() const { return mRelations; }
    // The program-wide contributions of the building types, by building type id.
    static const cVYRBuildingContributionTable& GetBuildingContributions();
    // Passes pending amounts along the relations until a sweep changes nothing, committing every
    // demand in each sweep; true when it settled within the bound on sweeps.
    bool PropagateDemands();
    // The most sweeps one pass makes before it gives up on relations that never settle.
    static constexpr Uint32 kMaxSweeps = 64;

    // 0 start a census, 1 scanning, 2 record it, 3 wait for the next month.
    Uint32 GetCensusStage() const { return mCensusStage; }
    // The program-wide check rate of the census walk.
    static cVYRZurTimeSliceTuning& GetCensusTuning();

    // The tuning of the growth factors, the connection scores and the exchange.
    struct sModifierTuning
    {
        std::unique_ptr<cVYRPiecewiseLinearCurve> sizeCurve;
        std::unique_ptr<cVYRPiecewiseLinearCurve> taxCurve;
        Uint32 taxHistoryWindow = 90;
        Float32 connectionWeights[13] = {};
        Float32 airportCommercialWeight = 1.0f;
        Float32 seaportIndustrialWeight = 2.0f;
        Float32 connectionTrafficWeight = 20.0f;
        Float32 airportIndustrialWeight = 0.1f;
        Float32 seaportCommercialWeight = 20.0f;
    };
    const sModifierTuning& GetModifierTuning() const { return mModifierTuning; }
    const Uint32* GetWorkforceLevelWeights() const { return mWorkforceLevelWeights; }
    Float32 GetCommercialConnectionScore() const { return mCommercialConnectionScore; }
    Float32 GetIndustrialConnectionScore() const { return mIndustrialConnectionScore; }
    void SetRegionalBonuses(Float32 office, Float32 industry)
    {
        mOfficeBonus = office;
        mIndustryBonus = industry;
    }
    // Census stage 0: the twelve growth demands' local and regional factors.
    void _RefreshGrowthFactors();
    // Each new month, in this order.
    void _UpdateConnectionScores();
    void _ExchangeUnmetDemand();

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _LoadDemandDefinitions();
    void _LoadDemandDefinition(Uint32 defaultId, const cIKWPropertyHolder* definition);
    bool _CreateDemand(Uint32 demandId, Uint32 iid, cIKWUnknown** out);
    cIVYRDemand* _Find(Uint32 id) const;
    // Resolves the demands and their relations for the sweeps, after either changed.
    void _BuildSweepTable();
    // One sweep over the demands through their interface.
    bool _Sweep();
    // The same sweep when every demand of the table is our own: it adds to what a target has
    // pending directly, and takes the relations that pass amounts on apart from the others.
    bool _SweepOwnDemands();
    void _ReadTuningValues();
    void _ReadModifierTuning();
    void _SpreadWorkforce(cIVYRRegionalCity* neighbor, Uint32 type, Float32 amount);
    void _SpreadJobs(cIVYRRegionalCity* neighbor, Uint32 type, Float32 amount);
    void _BuildBuildingContributions(Uint32 buildingTypeId, const cKWPersistResourceKey& key);
    void _ApplyBuildingContribution(Uint32 buildingTypeId, bool add, Float32 scale);
    void _AddBuildingCapacity(Uint32 buildingTypeId, Uint32 wealth, bool add);
    void _OnStateChanged(cIKWMessage* message);
    void _SumRegionalDemands(bool reset);
    void _LimitDailySeries();
    void _DailyRecord();
    void _ReleaseDemands();
    void _CensusStep(Uint32 milliseconds);
    // Counts up to the given number of cells from the walk's position on; answers how many.
    Uint32 _CountCensusRun(Uint32 cells);
    // What lots of a building type at a wealth count as, asked of the building development
    // simulator and of the type's first lot once a slice: nothing else runs while a slice goes
    // on, so their answers hold.
    struct sCensusType
    {
        // The slice it was asked in; none (0) before its first.
        Uint32 slice = 0;
        Uint32 buildingTypeId = 0;
        Uint32 wealth = 0;
        Uint32 developmentType = 0;
        // The residents' or jobs' total; none (kCensusKeyCount) for lots that count nothing.
        Uint32 total = 0;
        bool residential = false;
        const cIVYRZurGridSint16::cRow* percentages = nullptr;
        Sint32 shift = 0;
        Uint16 capacity = 0;
    };
    // A lot a run found, at its anchor cell.
    struct sCensusLot
    {
        cIVYRLot* lot;
        Sint32 x;
        Sint32 z;
    };
    // A lot to count at its anchor cell, with what its type counts as and its percentage there.
    struct sCensusCount
    {
        const Sint16* percent;
        Sint32 x;
        Sint32 z;
        Uint32 total;
        Uint16 capacity;
        bool residential;
    };
    const sCensusType& _CensusType(Uint32 buildingTypeId, Uint32 wealth, const cIVYRLot& lot)
    {
        sCensusType& type = mCensusTypes[(buildingTypeId * 31 + wealth) % std::size(mCensusTypes)];
        if (type.slice != mCensusSlice || type.buildingTypeId != buildingTypeId ||
            type.wealth != wealth)
            _ResolveCensusType(type, buildingTypeId, wealth, lot);
        return type;
    }
    void _ResolveCensusType(sCensusType& type, Uint32 buildingTypeId, Uint32 wealth,
                            const cIVYRLot& lot);
    void _CountLot(const sCensusCount& counted, cIVYRResidentialSimulator* residential);
    void _ApplyCensus();
    void _RecordCensus();
    static void _ResetCensusTotals(std::map<Uint32, Float32>& totals);

    // The census walk over the city's cells, bounds inclusive, one cell a step.
    struct sCensusScan
    {
        Uint32 state = 2; // 0 before the first cell, 1 walking, 2 done
        Sint32 x = 0;
        Sint32 z = 0;
        Sint32 x0 = 0;
        Sint32 z0 = 0;
        Sint32 x1 = -1;
        Sint32 z1 = -1;
    };

    bool mbLoaded = false;
    // The census stage and walk came from a save; only a record of version 3 holds them.
    bool mbCensusRead = false;
    Uint32 mCensusStage = 3;
    sCensusScan mCensusScan;
    // In the order of the census keys.
    static constexpr size_t kCensusKeyCount = 24;
    Float32 mCensusTotals[kCensusKeyCount] = {};
    std::map<Uint32, Float32> mPreviousCensusTotals;
    // The lots of a run's cells, in walk order, and what they count; only good during the run:
    // lots change between slices. Sized for the longest run so far.
    std::vector<sCensusLot> mCensusLots;
    std::vector<sCensusCount> mCensusCounts;
    sCensusType mCensusTypes[64];
    // Counts the slices, so that a new slice leaves the types of the ones before unread.
    Uint32 mCensusSlice = 0;
    // The weights of the twelve workforce levels in key order, for the weighted level.
    Uint32 mWorkforceLevelWeights[12] = {100, 100, 100, 100, 100, 100,
                                         100, 100, 100, 100, 100, 100};
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRBuildingDevelopmentSimulator> mpBuildingDevelopment;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotLookup;
    cKWRefPtr<cIVYRNeighborsSimulator> mpNeighbors;
    cKWRefPtr<cIVYRResidentialSimulator> mpResidential;
    std::map<Uint32, cKWRefPtr<cIVYRDemand>> mDemands;
    std::multimap<Uint32, sVYRDemandRelation> mRelations;
    cVYRRegionalCityList mPreviousNeighbors;
    cVYRRegionalCityList mNeighbors;
    Float32 mOfficeBonus = 0.0f;
    Float32 mIndustryBonus = 0.0f;
    Float32 mCommercialConnectionScore = 0.0f;
    Float32 mIndustrialConnectionScore = 0.0f;
    sModifierTuning mModifierTuning;
    // The demands in id order with their relations' targets, as the sweeps walk them; every
    // change to the demands or the relations marks it stale.
    struct sSweepDemand
    {
        cIVYRDemand* demand;
        // All its relations in their order, then for our own demands those that pass amounts
        // on and the others.
        Uint32 relationBegin;
        Uint32 relationEnd;
        Uint32 passBegin;
        Uint32 passEnd;
        Uint32 otherBegin;
        Uint32 otherEnd;
        bool sum;
    };
    struct sSweepRelation
    {
        cIVYRDemand* target;
        Uint32 relation;
        Float32 weight;
    };
    // A relation that passes a share of what the demand has pending, supply or need, on to what
    // its target has pending: no other relation reads or changes pending amounts, so these keep
    // their order among themselves only. One back to the demand itself changes what the next
    // ones pass on.
    struct sSweepPass
    {
        const Float32* source;
        Float32* pending;
        Float32 weight;
    };
    std::vector<sSweepDemand> mSweepDemands;
    std::vector<sSweepRelation> mSweepRelations;
    std::vector<sSweepPass> mSweepPasses;
    std::vector<sSweepRelation> mSweepOthers;
    bool mbSweepTableStale = true;
    // Every demand of the table is our own, so a sweep calls it directly.
    bool mbSweepOwnDemands = false;
    // A pass that hit the bound logs its demands once.
    bool mbReportedUnsettled = false;
};
