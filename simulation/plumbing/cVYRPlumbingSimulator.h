#pragma once

#include "city/cVYRLinearCurve.h"
#include "networks/VYRCellArea.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <vector>

class cIKWMessage;
class cIKWReadStream;
class cIKWWriteStream;
class cIVYRBudgetSimulator;
class cIVYRCity;
class cIVYRLot;
class cIVYRNeighborsSimulator;
class cIVYRNetworkOccupant;
class cIVYROccupantManager;
class cIVYRPollutionSimulator;
class cIVYRRegionalCity;
class cVYRDepartmentBudget;
struct sVYRBudgetItem;

// Decides which cells of the city have water. It keeps the pipes (as connection bits per cell),
// the water sources and the cells of the buildings that use water; a cycle of ten states, one
// per day or idle event, rates the sources, floods each pipe network from a source or a bought
// supply, serves the sales first and then the consumers ring by ring outward from the pipes until
// the water runs out, and publishes the coverage grid, the buildings' status and the totals.
// Monthly the pipes wear with the department's funding and some burst; the sources wear at the
// end of the next cycle.
class cVYRPlumbingSimulator final
    : public cVYRSimulatorFrame<cIVYRPlumbingSimulator, kVYRPlumbingSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr Uint32 kDepartmentID = 0xaa4014b4;
    static constexpr Uint32 kDepartmentGroup = 0x4a357eaf;
    // The kind of a water building's budget item.
    static constexpr Uint32 kSourcePurpose = 0xca58c9d5;
    static constexpr Uint32 kWorkGridID = 0x49d5bb8c;
    static constexpr Uint32 kWaterGridID = 0x49d5bba1;
    static constexpr Uint32 kStateCount = 10;
    static constexpr Uint32 kStateIdle = 9;
    // The cycle's own milliseconds on a new day.
    static constexpr Sint32 kDayBudget = 5;

    // Building properties.
    static constexpr Uint32 kConsumptionProperty = 0xc8ed2d84;
    static constexpr Uint32 kCapacityProperty = 0x88ed3303;
    static constexpr Uint32 kSourceKindProperty = 0x48f23a7e;
    static constexpr Uint32 kOutputCurveProperty = 0x8a1e07ee;
    static constexpr Uint32 kWearProperty = 0xc910b4cf;
    static constexpr Uint32 kDeliveredProperty = 0x08d9763d;
    static constexpr Uint32 kUsageCostProperty = 0xea1e3c53;
    static constexpr Uint32 kBaseUpkeepProperty = 0x2a58d350;
    static constexpr Uint32 kUpkeepCurveProperty = 0x0911e2e7;
    static constexpr Uint32 kWearRateProperty = 0xea1cf220;
    static constexpr Uint32 kWornWearProperty = 0xea1cf221;
    static constexpr Uint32 kEndWearProperty = 0xea1cf222;
    static constexpr Uint32 kPreviewProperty = 0x029244db;

    // The flag byte of a cell: the sides a pipe connects on, a pipe, a source's lot, a
    // consumer's reference cell.
    static constexpr Uint8 kFlagWest = 0x01;
    static constexpr Uint8 kFlagNorth = 0x02;
    static constexpr Uint8 kFlagEast = 0x04;
    static constexpr Uint8 kFlagSouth = 0x08;
    static constexpr Uint8 kFlagPipe = 0x10;
    static constexpr Uint8 kFlagPipeBits = 0x1f;
    static constexpr Uint8 kFlagSourceLot = 0x20;
    static constexpr Uint8 kFlagConsumer = 0x40;
    // The grid values.
    static constexpr Uint8 kGridWatered = 0x01;
    static constexpr Uint8 kGridWaterBuilding = 0x02;
    static constexpr Uint8 kGridSource = 0x04;
    static constexpr Uint8 kGridPipe = 0x08;
    // A pipe's status flags.
    static constexpr Uint32 kPipeDistressed = 0x10000;
    static constexpr Uint32 kPipeBurst = 0x20000;

    cVYRPlumbingSimulator();
    ~cVYRPlumbingSimulator() override;

    static cIKWUnknown* Create();

    Uint8 GetWaterValue(Sint32 x, Sint32 z) const override;
    void GetWaterGrid(cIVYRZurGridUint8*& out) const override { out = mpWaterGrid.get(); }
    cIVYRZurGridUint8* GetWaterMap() const override { return mpWaterGrid.get(); }
    bool IsBuildingCellWatered(Sint32 x, Sint32 z) const override;
    bool IsOccupantWatered(cIVYROccupant* occupant) const override;
    Uint32 GetSourceOutput(cIVYROccupant* occupant) const override;
    bool HasWater(Sint32 x, Sint32 z) const override;
    Uint32 GetWaterSourceCount() const override { return static_cast<Uint32>(mSources.size()); }
    Uint32 GetPollutedSourceCount() const override { return mPollutedSources; }
    Sint32 GetWaterProduction() const override { return static_cast<Sint32>(mProduction); }
    Sint32 GetWaterConsumption() const override { return static_cast<Sint32>(mConsumed); }
    Sint32 GetWaterImported() const override { return static_cast<Sint32>(mImported); }
    Sint32 GetWaterExported() const override { return static_cast<Sint32>(mExported); }
    Uint32 GetPipeCount() const override { return mPipeCount; }
    Uint32 GetDistressedPipeCount() const override { return mDistressedPipes; }
    Uint32 GetBurstPipeCount() const override { return mBurstPipes; }
    Uint32 GetWateredBuildingCount() const override { return mWateredBuildings; }
    Uint32 GetUnwateredBuildingCount() const override;
    Sint32 GetWaterDemand() const override { return static_cast<Sint32>(mDemand); }
    bool GetSourceInfo(cIVYROccupant* occupant, Uint32* output, Uint32* rated, Float32* factor,
                       bool* shutDown, Uint32* delivered) const override;
    bool GetSourceAgeEfficiency(cIVYROccupant* occupant, Float32& factor) const override;
    bool GetBuildingUpkeep(cIVYROccupant* occupant, Sint64& amount) const override;
    void GetWorstSources(cIVYROccupant** lowestFunded, Float32& lowestFunding,
                         cIVYROccupant** mostWorn, Sint32& wearPercent) const override;
    void GetWaterSources(cVYROccupantRefList& list) const override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 4 only; sizes and counts that do not fit the city or the record fail the load.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPlumbingSimulatorCID; }

    // One state of the cycle with the budget in milliseconds; false only when a walk over the
    // city ran out of it. Nothing before the connections are ready.
    bool RunCycleStep(Sint32 budgetMs);
    // The sum of the water consumption of the buildings over the cell.
    Sint64 DemandAt(Sint32 x, Sint32 z) const;
    // The ring of the nearest water cell within the radius, -1 when there is none; 0 for a kind
    // that needs no water.
    Sint32 FindWaterNear(Sint32 x, Sint32 z, Uint32 kind, Uint32 radius) const;

    // What the tests and the figures read of the state.
    Uint32 GetState() const { return mState; }
    bool IsRestartRequested() const { return mbRestartRequested; }
    bool IsMonthPending() const { return mbMonthPending; }
    Uint8 GetCellFlags(Sint32 x, Sint32 z) const;
    cIVYRZurGridUint8* GetWorkGrid() const { return mpWorkGrid.get(); }
    Float32 GetDistressFraction() const { return mDistressFraction; }
    Sint32 GetCycleCount() const { return mCycleCount; }
    Uint32 GetSourcePollution() const { return mSourcePollution; }
    Sint64 GetUsageCostSum() const { return mUsageCostSum; }
    Sint64 GetDemandSum() const { return mDemand; }
    Uint32 GetConsumerBuildingCount() const { return mConsumerBuildings; }
    Uint32 GetPipesChecked() const { return mPipesChecked; }
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }
    const VYRCellArea& GetCellCursor() const { return mCellCursor; }
    void SeedRandom(Uint32 seed) { mRandom.Seed(seed); }
    // The monthly pipe wear with the funding fraction.
    void UpdatePipeWear(Float32 funding);
    // The two walks over the city keep their check rates for the whole program.
    static cVYRZurTimeSliceTuning& GetBuildingWalkTuning();
    static cVYRZurTimeSliceTuning& GetChangeWalkTuning();

private:
    struct sSource
    {
        Sint32 x = 0;
        Sint32 z = 0;
        Sint32 x1 = 0;
        Sint32 z1 = 0;
        Sint32 x2 = 0;
        Sint32 z2 = 0;
        bool used = false;
        bool reported = false;
        Uint32 ratedCapacity = 0;
        Uint32 output = 0;
        Float32 outputFactor = 0.0f;
        bool pollutionShutdown = false;
        cKWRefPtr<cIVYROccupant> occupant;
    };
    // Cells of a flood, x in the low half; pushed at the back, taken from the front.
    struct sCellQueue
    {
        std::vector<Uint32> cells;
        size_t head = 0;
        bool IsEmpty() const { return head == cells.size(); }
        size_t Size() const { return cells.size() - head; }
        void Clear()
        {
            cells.clear();
            head = 0;
        }
        void Push(Sint32 x, Sint32 z)
        {
            cells.push_back(static_cast<Uint32>(x) | static_cast<Uint32>(z) << 16);
        }
        void Pop(Sint32& x, Sint32& z)
        {
            const Uint32 cell = cells[head++];
            x = static_cast<Sint32>(cell & 0xffff);
            z = static_cast<Sint32>(cell >> 16);
        }
    };
    using cRect = Sint32[4];

    // Lifecycle, record and messages (cVYRPlumbingSimulator.cpp).
    void _OnInit() override;
    void _OnShutdown() override;
    void _TakeSubsystems();
    void _ReadTuning();
    void _MakeDepartment();
    void _MakeGrids();
    void _OnOccupantMessage(cIKWMessage& message, bool inserted);
    void _OnPipeBurst(Uint32 x, Uint32 z);
    void _OnNewMonth();
    bool _ReadBody(cIKWReadStream& stream);
    bool _ReadSource(cIKWReadStream& stream, sSource& source) const;
    void _WriteSource(cIKWWriteStream& stream, const sSource* source) const;
    bool _ReadCellFlags(cIKWReadStream& stream);
    bool _ReadPipes(cIKWReadStream& stream);
    // Whether the loaded flags and grids fit the city and its pipes and sources.
    bool _LoadedRecordFits() const;
    // The flags made again from the pipes, the sources and the buildings, the grids emptied.
    void _RebuildFromNetworks();
    // The consumer buildings and the watered ones, counted from the loaded flags and coverage.
    void _CountLoadedBuildings();
    // The rectangle clipped to the city; false when none of it is inside.
    bool _ClipToCity(cRect& rect) const;
    bool _IsInCity(Sint32 x, Sint32 z) const;
    size_t _Index(Sint32 x, Sint32 z) const
    {
        return static_cast<size_t>(z) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
    }
    // The occupant's position as a city cell.
    void _ReferenceCell(cIVYROccupant* occupant, Sint32& x, Sint32& z) const;
    Float32 _FundingFraction() const;
    const sSource* _FindSource(cIVYROccupant* occupant) const;
    Uint8 _GridValue(const cIVYRZurGridUint8* grid, Sint32 x, Sint32 z) const;

    // The cycle's start and the networks (cVYRPlumbingSimulatorNetworks.cpp).
    void _StartCycle();
    void _ResetWorkGrid();
    void _ChooseNetwork();
    void _ServeNetwork();
    void _StartFlood(Sint32 x, Sint32 z, Sint64 supply);
    void _Discover();
    void _ServeRings();
    bool _IsNeighborReachable(cIVYRRegionalCity* neighbor, bool markConnection) const;
    void _ConnectionCell(cIVYRNeighborConnection* connection, Sint32& x, Sint32& z) const;
    void _GetDeals(Uint32 type, cVYRNeighborDealList& out) const;
    void _GetPipeConnections(cVYRNeighborConnectionList& out) const;
    void _OnPipeChanged(cIVYRNetworkOccupant* pipe, bool inserted);
    // The flag bits of a pipe's cell: the pipe and the sides it connects on.
    static Uint8 _PipeBits(cIVYRNetworkOccupant* pipe);
    bool _IsVisited(Sint32 x, Sint32 z) const;
    void _Visit(Sint32 x, Sint32 z);

    // Sources and buildings (cVYRPlumbingSimulatorSources.cpp).
    void _OnBuildingChanged(cIVYROccupant* building, bool inserted);
    // A building that consumes water marks its reference cell and adds to the demand.
    void _MarkConsumer(cIVYROccupant* building, bool inserted);
    void _RegisterBuildingBudget(cIVYROccupant* building, bool inserted);
    void _InsertSource(cIVYROccupant* building, Sint32 x, Sint32 z, Uint32 capacity);
    void _RemoveSource(cIVYROccupant* building);
    void _MarkSourceLot(const sSource& source, bool on);
    void _EvaluateSources();
    void _UpdateSourceUpkeep();
    bool _FindSourceItem(cIVYROccupant* building, sVYRBudgetItem& out) const;
    Uint32 _WaterPollutionAt(Sint32 x, Sint32 z) const;

    // Results (cVYRPlumbingSimulatorResults.cpp).
    void _SetPipeStates();
    bool _MarkBuildings(Sint32 budgetMs);
    bool _FindChangedArea(Sint32 budgetMs);
    void _PublishResults();
    void _MarkBuildingCells(cIVYRZurGridUint8* grid, cIVYROccupant* building, Uint8 value);
    void _RecordHistory(Uint32 series, Sint64 value) const;

    // Wear (cVYRPlumbingSimulatorWear.cpp).
    void _AgeSource(const sSource& source);

    bool mbGridsMade = false;
    // The loaded flag record was made for a city of another size.
    bool mbLoadedFlagsMisfit = false;
    bool mbConnectionsReady = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRPollutionSimulator> mpPollutionSimulator;
    cKWRefPtr<cIVYRNeighborsSimulator> mpNeighborsSimulator;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudgetSimulator;
    cPXRandom mRandom;
    cKWRefPtr<cIVYRZurGridUint8> mpWorkGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpWaterGrid;
    sCellQueue mDiscoveryQueue;
    sCellQueue mServiceQueue;
    std::vector<Uint8> mCellFlags;
    Sint32 mWidth = 0;
    Sint32 mHeight = 0;
    // One bit a cell of the side x side square, bit index z x side + x.
    std::vector<Uint32> mVisited;
    Uint32 mSide = 0;
    Sint32 mCycleCount = 0;
    Uint32 mSourcePollution = 0;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    Uint32 mServiceRings = 7;
    Uint32 mNearWaterRadius0 = 2;
    Uint32 mNearWaterRadius1 = 1;
    Uint32 mFarWaterPercent = 20;
    Uint32 mPollutionLimit = 100;
    std::vector<sSource> mSources;
    Uint32 mState = kStateIdle;
    bool mbRestartRequested = false;
    bool mbMonthPending = false;
    Sint64 mNetworkSupply = 0;
    Sint64 mNetworkConsumed = 0;
    Sint64 mImportAmount = 0;
    Sint64 mRingRemaining = 0;
    Uint32 mRingIndex = 0;
    Float32 mDemandFactor = 1.0f;
    Sint64 mProductionSum = 0;
    Sint64 mConsumedSum = 0;
    Sint64 mImportedSum = 0;
    Sint64 mExportedSum = 0;
    Sint64 mProduction = 0;
    Sint64 mConsumed = 0;
    Sint64 mImported = 0;
    Sint64 mExported = 0;
    Sint64 mDemand = 0;
    Uint32 mPipesChecked = 0;
    Uint32 mZeroCount = 0;
    // The record of the source whose network is served, -1 for none.
    Sint32 mCurrentSource = -1;
    VYRCellArea mCellCursor;
    Sint64 mUsageCostSum = 0;
    cVYRPiecewiseLinearCurve mAgingByFunding;
    cVYRPiecewiseLinearCurve mAgingByUsage;
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> mPipes;
    Uint32 mPipeCount = 0;
    Uint32 mDistressedPipes = 0;
    Uint32 mBurstPipes = 0;
    Float32 mDistressFraction = 0.0f;
    Float32 mBurstFactor = 0.3f;
    Uint32 mConsumerBuildings = 0;
    Uint32 mWateredBuildings = 0;
    Uint32 mConsumerCount = 0;
    Uint32 mWateredCount = 0;
    Uint32 mPollutedSources = 0;
    Float32 mFundingLimit = 1.2f;
    cVYRPiecewiseLinearCurve mOutputByFunding;
    cVYRPiecewiseLinearCurve mDistressByFunding;
    Float32 mPipeUpkeep = 0.0f;
};
