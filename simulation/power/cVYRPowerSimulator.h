#pragma once

#include "city/cVYRLinearCurve.h"
#include "city/cVYRRandomCellIterator.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWMessage;
class cIKWPropertyHolder;
class cIVYRBudgetSimulator;
class cIVYRCity;
class cIVYRDemolition;
class cIVYRLot;
class cIVYRNeighborsSimulator;
class cIVYROccupantManager;
class cIVYRPowerPoleOccupant;
class cIVYRRegionalCity;
class cIVYRZoneManager;
class cVYRDepartmentBudget;
struct sVYRBudgetItem;

// Decides which cells of the city have power. It keeps the cells that conduct (buildings, zoned
// land, poles, lines and network pieces that carry a power line), the plants, the poles and the
// demand of every consumer; a cycle of five phases, one per day or idle event, floods the
// networks from the plants and the bought supply, serves the sales, powers each network's 8 x 8
// blocks in a random order while their whole demand fits, sets the plants' output and cost and
// publishes the cells whose power changed. Monthly the plants wear and the poles break or mend
// with the department's funding.
class cVYRPowerSimulator final
    : public cVYRSimulatorFrame<cIVYRPowerSimulator, kVYRPowerSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 6;
    static constexpr Uint32 kDepartmentID = 0x8910bc8a;
    static constexpr Uint32 kDepartmentGroup = 0x4a357eaf;
    // The purpose of a plant's budget item.
    static constexpr Uint32 kPowerPurpose = 0xca58e540;
    static constexpr Uint32 kGridID = 0x49d5bc86;
    static constexpr Uint32 kPhaseIdle = 4;
    static constexpr Uint32 kMonthSlots = 12;
    static constexpr Uint32 kBlockSize = 8;

    // Building properties.
    static constexpr Uint32 kCapacityProperty = 0x27812852;
    static constexpr Uint32 kPlantTypeProperty = 0x27812853;
    static constexpr Uint32 kConsumptionProperty = 0x27812854;
    static constexpr Uint32 kOutputProperty = 0x08d9763d;
    static constexpr Uint32 kCostPerUnitProperty = 0xc910b4ce;
    static constexpr Uint32 kWearProperty = 0xc910b4cf;
    static constexpr Uint32 kBaseUpkeepProperty = 0x2a58d350;
    static constexpr Uint32 kUpkeepCurveProperty = 0x0911e2e7;
    static constexpr Uint32 kCapacityCurveProperty = 0x8a1e07ee;
    static constexpr Uint32 kWearRateProperty = 0xea1cf220;
    static constexpr Uint32 kOldWearProperty = 0xea1cf221;
    static constexpr Uint32 kEndWearProperty = 0xea1cf222;
    static constexpr Uint32 kDemolitionFlagsProperty = 0x6a43150f;
    static constexpr Uint32 kRadiationAmountProperty = 0xaa5c04c5;
    static constexpr Uint32 kRadiationRadiusProperty = 0xaa5c04c8;
    static constexpr Uint32 kPoleUpkeepProperty = 0x09132de8;
    // An occupant the player only previews carries it: it is passed by.
    static constexpr Uint32 kPreviewProperty = 0x029244db;

    // A cell rectangle x1, z1, x2, z2, both corners inclusive.
    using cRect = Sint32[4];

    cVYRPowerSimulator();
    ~cVYRPowerSimulator() override;

    static cIKWUnknown* Create();

    void WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const override;
    void CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const override;
    void CellToGridCell(Sint32 x, Sint32 z, Sint32& gridX, Sint32& gridZ) const override;
    void GridCellToCell(Sint32 x, Sint32 z, Sint32& cellX, Sint32& cellZ) const override;
    Sint32 GetRecentOutput() const override;
    Sint32 GetRecentOutputOfType(Uint32 type) const override;
    Sint32 GetTotalDemand() const override { return mTotalDemand; }
    Sint32 GetCapacity() const override { return mCapacity; }
    Sint32 GetImported() const override { return mImported; }
    Sint32 GetExported() const override { return mExported; }
    Sint32 GetNetworkDemand() const override { return mNetworkDemand; }
    Sint32 GetDemandAt(Sint32 x, Sint32 z) const override;
    Sint32 GetDraw() const override { return mDraw; }
    void GetDemandArray(const cVYRPowerDemandRows*& out) const override { out = &mDemand; }
    bool IsPoweredAt(Sint32 x, Sint32 z) override;
    void GetPowerGridOut(cIVYRZurGridUint8*& out) const override { out = mpPowerGrid.get(); }
    Sint32 GetUnpoweredConsumerCount() const override { return mUnpoweredConsumers; }
    Sint32 GetPoweredConsumerCellCount() const override { return mPoweredConsumerCells; }
    Sint32 GetPlantCountOfType(Uint32 type) const override;
    Sint32 GetPlantCount() const override { return mPlantCount; }
    void GetPowerPlants(cVYROccupantRefList& list) const override;
    Uint32 GetPoleCount() const override { return mPoleCount; }
    Sint32 GetOverloadedPlantCount() const override { return mOverloadedPlants; }
    Sint32 GetAgingPlantCount() const override { return mAgingPlants; }
    Sint32 GetOldPlantCount() const override { return mOldPlants; }
    void GetWorstPlants(cIVYROccupant** leastFunded, Float32& funding, cIVYROccupant** oldest,
                        Sint32& agePercent) override;
    bool IsOccupantPowered(cIVYROccupant* occupant) const override;
    bool GetConsumption(cIVYROccupant* occupant, Uint32& out) const override;
    bool GetCapacityAndOutput(cIVYROccupant* occupant, Sint32& capacity,
                              Sint32& output) const override;
    bool GetRatedCapacity(cIVYROccupant* occupant, Uint32& out) const override;
    cIVYRZurGridUint8* GetPowerGrid() override { return mpPowerGrid.get(); }
    const cIVYRZurGridUint8* GetPowerGrid() const override { return mpPowerGrid.get(); }
    bool IsPoweredAt(Sint32 x, Sint32 z) const override;
    bool IsConductorAt(Sint32 x, Sint32 z) const override;
    bool IsOnStrike() const override { return false; }
    void GetStrikeChance(Float32& out) const override { out = 0.0f; }
    bool ReservedQueryA() const override { return false; }
    bool ReservedQueryB() const override { return false; }
    Sint32 GetReferenceDay() const override { return mReferenceDay; }
    Sint32 GetDaysSinceReference() const override;
    Float32* GetPlantEfficiency(Float32& out, cIVYROccupant* plant) const override;
    Float32* GetPlantAgeFactor(Float32& out, cIVYROccupant* plant) const override;
    const sVYRPowerReportThresholds* GetReportThresholds() const override
    {
        return &mReportThresholds;
    }
    const Float32* GetDepartmentFunding() const override;
    bool GetPlantUpkeep(cIVYROccupant* plant, Sint64& out) const override;
    bool GetPlantFunding(cIVYROccupant* plant, Float32& out) const override;
    bool SetPlantFunding(cIVYROccupant* plant, const Float32* funding) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions up to 6; sizes and counts that do not fit the city or the record fail the load.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPowerSimulatorCID; }

    // One phase of the cycle; nothing before the connections are ready.
    void RunCycleStep();

    // What the tests and the figures read of the state.
    Uint32 GetPhase() const { return mPhase; }
    Sint32 GetMonthSlot() const { return mMonthSlot; }
    bool IsRestartRequested() const { return mbRestartRequested; }
    Float32 GetSpareRatio() const { return mSpareRatio; }
    Sint32 GetConsumerCount() const { return mConsumerCount; }
    Sint64 GetPoleUpkeepSum() const { return mPoleUpkeepSum; }
    Uint32 GetBrokenPoleCount() const { return mBrokenPoles; }
    Float32 GetDemandMultiplier() const { return mDemandMultiplier; }
    Sint32 GetOutputHistory(Uint32 slot, Uint32 type) const { return mOutputHistory[slot][type]; }
    // The region to be rebuilt at the next step; false when there is none.
    bool GetDirtyRect(cRect& out) const;
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }

private:
    struct sPlant
    {
        // 0 not reached this cycle, 1 on the network being computed, 2 output set.
        Uint32 state = 0;
        cKWRefPtr<cIVYROccupant> occupant;
    };
    using cBits = std::vector<Uint32>;
    // The history series of the output of plant types 1 to 9.
    static const Uint32 kPlantSeries[kVYRPowerPlantTypeCount - 1];

    // Lifecycle, record and messages (cVYRPowerSimulator.cpp).
    void _OnInit() override;
    void _OnShutdown() override;
    void _TakeSubsystems();
    void _TakeCitySize();
    void _ReadTuning();
    Float32 _OrdinanceDemandMultiplier() const;
    void _MakeDepartment();
    void _MakeGrids();
    void _AllocateBits();
    // A loaded record of another size than the city is made new, to be rebuilt.
    void _FitGridsToCity();
    void _OnTerrainMessage(const cIKWMessage& message);
    bool _ReadBody(cIKWReadStream& stream, Uint16 version);
    bool _ReadDemand(cIKWReadStream& stream);
    bool _ReadBits(cIKWReadStream& stream);
    // The side of the city the record must match; 0 when no city is known.
    Sint32 _CitySide() const;
    void _AdvanceMonthSlot();
    void _UpdateSpareRatio(bool monthly);

    // The cycle (cVYRPowerSimulatorCycle.cpp).
    void _ResetCycle();
    void _RunPlants();
    void _RunPurchases();
    void _PublishPowerChanges();
    void _PublishFigures();
    void _RecordHistory(Uint32 series, Sint32 value) const;
    void _ClampedConnectionCell(cIVYRNeighborConnection* connection, Sint32& x, Sint32& z) const;
    void _GetPowerDeals(Uint32 type, cVYRNeighborDealList& out) const;
    void _GetPowerConnections(cVYRNeighborConnectionList& out) const;

    // Networks and supply (cVYRPowerSimulatorNetworks.cpp).
    void _ComputeNetwork(Sint32 cellX, Sint32 cellZ);
    bool _DealReachesNetwork(cIVYRRegionalCity* partner, bool claim, bool markPowered);
    void _SetPlantOutputs(Sint32 draw, Sint32 denominator);
    Sint32 _UsableCapacity(cIVYROccupant* plant) const;

    // Conductors and occupants (cVYRPowerSimulatorConductors.cpp).
    void _OnOccupantInserted(cIVYROccupant* occupant);
    void _OnOccupantRemoved(cIVYROccupant* occupant);
    void _InsertBuilding(cIVYROccupant* building);
    void _RemoveBuilding(cIVYROccupant* building);
    void _AddDirtyRect(const cRect& rect);
    void _RebuildConductors(const cRect& rect);
    void _SetConductorRect(cIVYROccupant* occupant);
    void _AddConductorToDirtyRect(cIVYROccupant* occupant);
    // A network piece carrying the power line; skipPreview also refuses a previewed piece.
    // A pole (given back in pole), line or power-carrying piece that the networks count.
    bool _IsCountedConductor(cIVYROccupant* occupant,
                             cKWRefPtr<cIVYRPowerPoleOccupant>& pole) const;
    bool _CarriesPowerLine(cIVYROccupant* occupant, bool skipPreview) const;
    bool _IsConsumer(cIVYROccupant* building, Uint32& consumption) const;
    bool _IsPlant(cIVYROccupant* building) const;
    bool _IsZoned(Sint32 x, Sint32 z) const;
    void _OnZoningChange(const cRect& rect, Uint32 value);
    void _OnTerrainChanged(const cRect& cells);
    void _OnLotStateChanged(cIVYRLot* lot);
    void _CheckPolesAfterCityInit();
    // The occupant's conductor rectangle clipped to the city; false when none of it is inside.
    bool _ConductorRect(cIVYROccupant* occupant, cRect& out) const;
    bool _ExpandedRect(const cRect& cells, Sint64 margin, cRect& out) const;
    bool _CentreCell(cIVYROccupant* building, Sint32& x, Sint32& z) const;
    // A consumer's demand added at its centre cell, and counted; whether the centre lies in the
    // city.
    bool _AddConsumer(cIVYROccupant* building, Sint32& x, Sint32& z);
    // The consumers' demand, their count and their sum taken from the city's buildings.
    void _TakeDemandFromBuildings();
    void _SetBits(cBits& bits, const cRect& rect) const;
    Uint8 _GridValueAt(Sint32 x, Sint32 z) const;

    // Upkeep, ageing and pole decay (cVYRPowerSimulatorUpkeep.cpp).
    void _RegisterPlantBudget(cIVYROccupant* plant);
    void _UnregisterPlantBudget(cIVYROccupant* building);
    Sint64 _UpdatePlantUpkeep(cIVYROccupant* plant);
    void _AgePlant(cIVYROccupant* plant);
    void _UpdatePoles(Float32 funding);
    void _OnNewMonth();
    void _OnOrdinanceUpdated();
    bool _FindPowerItem(cIVYROccupant* plant, sVYRBudgetItem& out) const;
    cVYRDepartmentBudget* _ItemDepartment(const sVYRBudgetItem& item) const;
    cIVYRLot* _LotAtPosition(cIVYROccupant* plant) const;
    Float32 _FundingFraction() const;

    bool _IsInCity(Sint32 x, Sint32 z) const;
    bool _TestBit(const cBits& bits, Sint32 x, Sint32 z) const;

    bool mbGridsMade = false;
    // The loaded maps were made for a city of another size.
    bool mbLoadedMapsMisfit = false;
    bool mbConnectionsReady = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudgetSimulator;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRNeighborsSimulator> mpNeighborsSimulator;
    cKWRefPtr<cIVYRDemolition> mpDemolition;
    Sint32 mMonthSlot = 0;
    Sint32 mCapacitySum = 0;
    Sint32 mDrawSum = 0;
    Sint32 mImportedSum = 0;
    Sint32 mExportedSum = 0;
    Sint32 mNetworkDemandSum = 0;
    Sint32 mCapacity = 0;
    Sint32 mDraw = 0;
    Sint32 mImported = 0;
    Sint32 mExported = 0;
    Sint32 mNetworkDemand = 0;
    Float32 mSpareRatio = 0.0f;
    Sint32 mConsumerCount = 0;
    Sint32 mPoweredConsumerCells = 0;
    Sint32 mUnpoweredConsumers = 0;
    Sint32 mTotalDemand = 0;
    Sint64 mPoleUpkeepSum = 0;
    cKWRefPtr<cIVYRZurGridUint8> mpPowerGrid;
    cVYRPowerDemandRows mDemand;
    Sint32 mOutputHistory[kMonthSlots][kVYRPowerPlantTypeCount] = {};
    Sint32 mOutputTotals[kVYRPowerPlantTypeCount] = {};
    std::vector<sPlant> mPlants;
    std::vector<cKWRefPtr<cIVYRPowerPoleOccupant>> mPoles;
    Float32 mDemandMultiplier = 1.0f;
    Uint32 mConductorMargin = 0;
    Uint32 mPoleCount = 0;
    Uint32 mBrokenPoles = 0;
    Float32 mPoleDecay = 0.0f;
    // The bit maps: one bit a cell, cell (x, z) bit x mod 32 of word (z x width + x) / 32.
    Uint32 mWordCount = 0;
    cBits mNetworkBits;
    cBits mConductorBits;
    cBits mNextPoweredBits;
    cBits mPoweredBits;
    Uint8 mReservedFlag = 0;
    bool mbPowerChanged = false;
    Sint32 mPlantCount = 0;
    Sint32 mPlantsOfType[kVYRPowerPlantTypeCount] = {};
    Sint32 mOverloadedPlants = 0;
    Sint32 mAgingPlants = 0;
    Sint32 mOldPlants = 0;
    Sint32 mReferenceDay = 0;
    bool mbRestartRequested = false;
    bool mbPlantReviewDue = false;
    bool mbDirtyRectValid = false;
    cRect mDirtyRect = {};
    Uint32 mPhase = 0;
    Float32 mFundingLimit = 1.2f;
    sVYRPowerReportThresholds mReportThresholds;
    cVYRPiecewiseLinearCurve mEfficiencyByFunding;
    cVYRPiecewiseLinearCurve mAgingByFunding;
    cVYRPiecewiseLinearCurve mAgingByLoad;
    cVYRPiecewiseLinearCurve mPoleDecayByFunding;
    // The order of a network's blocks, drawn anew for each network.
    cVYRRandomCellIterator mBlockOrder;
    // The city's cells along x and z, taken at Init; the bit maps are width x width.
    Sint32 mWidth = 0;
    Sint32 mHeight = 0;
};
