#pragma once

#include "city/cVYRLinearCurve.h"
#include "city/cVYRRandomCellIterator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRWealthRequester.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cIKWMessage;
class cIVYRBudgetSimulator;
class cIVYRCity;
class cIVYREffect;
class cIVYREffectsManager;
class cIVYRLandfillDeveloper;
class cIVYRNeighborsSimulator;
class cIVYROrdinanceSimulator;
class cIVYRPowerSimulator;
class cIVYRResidentialSimulator;
class cIVYRTrafficSimulator;
class cIVYRZoneManager;
class cPXMersenneTwister;
class cVYRDepartmentBudget;

// Keeps the four kinds of pollution over the city and runs its waste economy. Buildings add
// their emissions to the emission grids as they come and go; a daily scan visits a fifteenth of
// the cell-size-2 cells in a shuffled order, moves the air and water pollution towards what
// emissions, zoning and traffic make of it, treats water with the treatment plants, and collects
// each city cell's new garbage, which is recycled, exported, burned, landfilled or left lying.
// A monthly pass closes the garbage books, bills the budget and wears the facilities; effects
// show the pollution block by block, and the prop developer asks it how much garbage lies on a
// lot.
class cVYRPollutionSimulator final
    : public cVYRSimulatorFrame<cIVYRPollutionSimulator, kVYRPollutionSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 4;
    static constexpr Uint32 kDepartmentID = 0x6a42a8f5;
    static constexpr Uint32 kDepartmentGroup = 0x4a357eaf;
    // The purpose of a facility's budget item, and the line that collects those items.
    static constexpr Uint32 kBudgetPurpose = 0xca58edc7;
    static constexpr Uint32 kFacilityLine = 10;
    static constexpr Uint32 kGarbageCostLine = 20;
    static constexpr Uint32 kSpareLine = 30;
    static constexpr Uint32 kEmissionGridIDs[kVYRPollutionKindCount] = {0x89d5bbf0, 0x89d5bbf1,
                                                                        0x89d5bbf2, 0x89d5bbf3};
    static constexpr Uint32 kPollutionGridIDs[kVYRPollutionKindCount] = {0x49d5bc40, 0x49d5bc41,
                                                                         0x49d5bc42, 0x49d5bc43};
    static constexpr Uint32 kEffectID = 0xa78747a;
    static constexpr Uint32 kConditionID = 0xe9a4300b;
    static constexpr Sint32 kBlockSize = 8;
    static constexpr Uint32 kMonthDays = 30;
    static constexpr Uint16 kLandfillMark = 0x8000;
    // The largest air, water and garbage value of a cell.
    static constexpr Sint32 kMaxCellValue = 32767;

    // Source and facility properties.
    static constexpr Uint32 kPreviewProperty = 0x029244db;
    static constexpr Uint32 kCentreEmissionProperty = 0x27812851;
    static constexpr Uint32 kEdgeEmissionProperty = 0xaa5832f3;
    static constexpr Uint32 kEmissionRadiusProperty = 0x68ee9764;
    static constexpr Uint32 kWaterTreatmentCapacity = 0xc8ebd131;
    static constexpr Uint32 kIncineratorCapacity = 0xa8ebcf0c;
    static constexpr Uint32 kWasteToEnergyCapacity = 0x48ebd0b1;
    static constexpr Uint32 kRecyclingReduction = 0x88ed1059;
    static constexpr Uint32 kRecyclingCapacity = 0x68ed1736;
    static constexpr Uint32 kPowerOutput = 0x27812852;
    static constexpr Uint32 kMaximumPowerOutput = 0x08fd1613;
    static constexpr Uint32 kAgeCurveProperty = 0x8a1e07ee;
    static constexpr Uint32 kWearProperty = 0xc910b4cf;
    static constexpr Uint32 kWearRateProperty = 0xea1cf220;
    static constexpr Uint32 kFirstWearThreshold = 0xea1cf221;
    static constexpr Uint32 kSecondWearThreshold = 0xea1cf222;
    static constexpr Uint32 kMonthlyCostProperty = 0x2a58d350;
    static constexpr Uint32 kCostCurveProperty = 0x0911e2e7;
    static constexpr Uint32 kFacilityValueProperty = 0x48ee7a44;
    // Use this month (Sint32) and last month (Uint32) of each kind of facility.
    static constexpr Uint32 kWaterTreatedNow = 0x28ecf510;
    static constexpr Uint32 kWaterTreatedLast = 0x08fcdb69;
    static constexpr Uint32 kIncineratedNow = 0xe8ecf641;
    static constexpr Uint32 kIncineratedLast = 0xa8fcdba8;
    static constexpr Uint32 kBurnedForEnergyNow = 0x88ecf76c;
    static constexpr Uint32 kBurnedForEnergyLast = 0x28fcdbb0;

    // The six curves all simulators share: the prop level, the water, air, radiation and
    // garbage effect levels and the landfill intake limit.
    enum eSharedCurve : Uint32
    {
        kPropLevelCurve,
        kWaterEffectCurve,
        kAirEffectCurve,
        kRadiationEffectCurve,
        kGarbageEffectCurve,
        kLandfillCurve,
        kSharedCurveCount
    };

    // The class-wide tuning values.
    struct sTuning
    {
        Float32 trafficAirFactor = 8.0f;
        Uint32 airStep = 50;
        Uint32 waterStep = 50;
        Uint32 airThreshold = 16000;
        Uint32 waterThreshold = 16000;
        Uint32 garbageThreshold = 16000;
        Uint32 overflowAllowance = 5000;
        Uint32 landfillExcessAllowance = 655340;
        Uint32 maxGarbageValue = 32767;
        Float32 garbageDisplayScale = 0.125f;
        Uint32 valueA = 27000;
        Uint32 valueB = 32000;
        Uint32 valueC = 27000;
        Uint32 valueD = 32000;
    };

    // The block centre cell and average of a worst block.
    struct sHighest
    {
        Uint16 x = 0;
        Uint16 z = 0;
        Uint32 value = 0;
    };

    cVYRPollutionSimulator();
    ~cVYRPollutionSimulator() override;

    static cIKWUnknown* Create();

    // Also the prop condition source, the third sub-object.
    bool QueryInterface(Uint32 iid, void** out) override;

    cIVYRZurGridSint16* GetPollutionGrid(Uint32 kind) override;
    Sint16 GetEmissionValue(Uint32 kind, Sint32 x, Sint32 z) override;
    void GetAirPollution(Sint32 x, Sint32 z, Sint32& out) const override;
    void GetWaterPollution(Sint32 x, Sint32 z, Sint32& out) const override;
    void GetGarbage(Sint32 x, Sint32 z, Sint32& out) const override;
    Uint32 GetAirAverage() const override { return mAirAverage; }
    Uint32 GetWaterAverage() const override { return mWaterAverage; }
    Uint16 GetGarbageAverage() const override { return mGarbageAverage; }
    bool IsAirPolluted(Sint32 x, Sint32 z) const override;
    bool IsWaterPolluted(Sint32 x, Sint32 z) const override;
    bool IsGarbageOverThreshold(Sint32 x, Sint32 z) const override;
    bool IsRadioactive(Sint32 x, Sint32 z) const override;
    void GetHighestAir(Uint16& x, Uint16& z, Uint32& value) const override;
    void GetHighestWater(Uint16& x, Uint16& z, Uint32& value) const override;
    void GetHighestGarbage(Uint16& x, Uint16& z, Uint32& value) const override;
    Sint32 GetLandfillContent() override;
    Uint32 GetMaxGarbageValue() const override { return Tuning().maxGarbageValue; }
    Sint32 GetLandfillCapacity() const override { return mLandfillCapacity; }
    bool HasUncollectedGarbage() const override { return mHasUncollectedGarbage != 0; }
    Uint32 GetUncollectedGarbage() const override { return mUncollectedGarbage; }
    void SetRadiationEmission(Sint32 x, Sint32 z, Uint8 value) override;
    void SetAirPollution(Sint32 x, Sint32 z, Sint16 value) override;
    void SetWaterPollution(Sint32 x, Sint32 z, Sint16 value) override;
    void SetGarbage(Sint32 x, Sint32 z, Uint16 value) override;
    void AddToLandfill(Sint32 delta) override;
    void SetLandfillCapacity(Sint32 capacity) override { mLandfillCapacity = capacity; }
    Uint32 GetIncineratorCapacity() const override { return mIncineratorCapacity; }
    Uint32 GetWasteToEnergyCapacity() const override { return mWasteToEnergyCapacity; }
    Float32* GetRecyclingEffect() override { return &mRecyclingEffect; }
    Uint64 GetOverflowLastMonth() const override { return mOverflowLastMonth; }
    Sint64 GetLastMonthProduced() const override { return mLastMonth.produced; }
    Sint64 GetLastMonthImported() const override { return mLastMonth.imported; }
    Sint64 GetLastMonthExported() const override { return mLastMonth.exported; }
    Sint64 GetLastMonthRecycled() const override;
    Sint64 GetLastMonthIncinerated() const override { return mLastMonth.incinerated; }
    Sint64 GetLastMonthToEnergy() const override { return mLastMonth.toEnergy; }
    Sint64 GetLastMonthLandfilled() const override { return mLastMonth.landfilled; }
    Uint32 GetIncineratorCount() const override;
    Uint32 GetWasteToEnergyCount() const override;
    Uint32 GetRecyclingCenterCount() const override;
    Uint32 GetWaterTreatmentCount() const override;
    void GetDisposalFacilities(cVYROccupantRefList& out) const override;
    Sint32 GetFacilityValue(cIVYROccupant* occupant) const override;
    Float32 GetGarbageDisplayScale() const override { return Tuning().garbageDisplayScale; }
    bool IsLandfillCellFilled(Sint32 x, Sint32 z) const override;
    void MarkLandfillCell(Sint32 x, Sint32 z, bool mark) override;
    void AddToLandfilled(Sint32 delta) override;
    bool GetFacilityUint32(Uint32 property, cIVYROccupant* occupant, Uint32& out) const override;
    bool GetEffectiveCapacity(Uint32 property, cIVYROccupant* occupant, Uint32& out) const override;
    void GetRecyclingReductionValue(cIVYROccupant* occupant, Float32& out) const override;
    bool GetRecyclingReduction(cIVYROccupant* occupant, Float32& out) const override;
    bool GetAgeFactor(cIVYROccupant* occupant, Float32& out) const override;
    bool GetCapacityFactor(cIVYROccupant* occupant, Float32& out) const override;
    void GetIncineratorUsed(cIVYROccupant* occupant, Uint32& out) const override;
    void GetWasteToEnergyUsed(cIVYROccupant* occupant, Uint32& out) const override;
    void GetIncineratorCapacityOf(cIVYROccupant* occupant, Uint32& out) const override;
    void GetWasteToEnergyCapacityOf(cIVYROccupant* occupant, Uint32& out) const override;
    void GetWaterTreatmentRawCapacity(cIVYROccupant* occupant, Uint32& out) const override;
    void GetWaterTreatmentCapacityOf(cIVYROccupant* occupant, Uint32& out) const override;
    void GetWaterTreated(cIVYROccupant* occupant, Uint32& out) const override;
    bool GetAgedMonthlyCost(cIVYROccupant* occupant, Sint64& out) const override;
    void AddRadiation(const Float32 (&position)[3], Float32 centreValue, Float32 radius) override;
    Uint32 GetTuningValueA() const override { return Tuning().valueA; }
    Uint32 GetTuningValueB() const override { return Tuning().valueB; }
    Uint32 GetTuningValueC() const override { return Tuning().valueC; }
    Uint32 GetTuningValueD() const override { return Tuning().valueD; }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 0 to 4; counts beyond what the record holds fail the load.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPollutionSimulatorCID; }

    // The prop developer's question: the garbage level over the city cells x0..x1 by z0..z1,
    // both ends inclusive, through the prop level curve.
    Sint32 GetLevel(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) const;
    // The effects and the worst blocks, made anew from the grids.
    void RebuildEffects();

    // The class-wide values and curves, shared by every simulator of the program run.
    static const sTuning& Tuning();
    static const cVYRPiecewiseLinearCurve& SharedCurve(eSharedCurve which);
    // The generator of the water effects' offsets, shared likewise.
    static cPXMersenneTwister& EffectRandom();

    // What the tests and the figures read of the state.
    cIVYRZurGridSint16* GetEmissionGrid(Uint32 kind) const;
    // The pollution grid of the kind, the radiation one too.
    cIVYRZurGridSint16* GetStoredPollutionGrid(Uint32 kind) const;
    Float32 GetCapacityMultiplier() const { return mCapacityMultiplier; }
    Float32 GetGarbageCostPerUnit() const { return mGarbageCostPerUnit; }
    Uint32 GetCellsPerDay() const { return mCellsPerDay; }
    Uint32 GetCycleZonedCells() const { return mCycleZonedCells; }
    Uint32 GetFilledLandfillCells() const { return mFilledLandfillCells; }
    Sint32 GetExportAllowance() const { return mExportAllowance; }
    Uint32 GetOverflowThisMonth() const { return mOverflowThisMonth; }
    Sint64 GetLastMonthCost() const { return mLastMonthCost; }
    bool IsShowingEffects() const { return mbShowEffects; }
    bool IsDirty(Uint32 kind) const;
    void GetScanCell(Uint32& x, Uint32& z) const;
    const cVYRRandomCellIterator& GetCellIterator() const { return mCellIterator; }
    const cVYRPiecewiseLinearCurve& GetAgingByFunding() const { return mAgingByFunding; }
    const cVYRPiecewiseLinearCurve& GetAgingByUtilisation() const { return mAgingByUtilisation; }
    // The effect in the block's slot of the kind, null when none runs.
    cIVYREffect* GetBlockEffect(Uint32 kind, Uint32 slot) const;
    Uint32 GetBlockCount() const;
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }
    // The month's garbage totals so far.
    struct sGarbageTotals
    {
        Sint64 produced = 0;
        Sint64 imported = 0;
        Sint64 exported = 0;
        Float64 recycled = 0.0;
        Sint64 incinerated = 0;
        Sint64 toEnergy = 0;
        Sint64 landfilled = 0;
    };
    const sGarbageTotals& GetThisMonth() const { return mThisMonth; }
    // The water of the last cycles, as the treatment is paced.
    Sint64 GetCycleWaterUntreated() const { return mCycleWaterUntreated; }
    Sint64 GetCycleWaterTreated() const { return mCycleWaterTreated; }
    Sint32 GetLastCycleWaterTreated() const { return mLastCycleWaterTreated; }
    Sint32 GetLastCycleWaterUntreated() const { return mLastCycleWaterUntreated; }

private:
    // The prop developer's view of the simulator.
    class cConditionSource final : public cIVYRWealthRequester
    {
    public:
        explicit cConditionSource(cVYRPollutionSimulator& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        Uint32 GetRequestWeight(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
        {
            const Sint32 level = mOwner.GetLevel(x0, z0, x1, z1);
            return level > 0 ? static_cast<Uint32>(level) : 0;
        }
        Uint32 GetRequesterID() override { return kConditionID; }
        bool ChoosesProps() override { return false; }
        Uint32 ChooseProp(const std::vector<Uint32>&, Sint32, Sint32) override { return 0; }

    private:
        cVYRPollutionSimulator& mOwner;
    };

    // The facilities of one kind as the daily scan books their use.
    struct sFacilityDay
    {
        cVYROccupantRefList* list;
        Uint32 capacityProperty;
        Uint32 usedProperty;
        Uint64 remaining;
        Uint64 starting;
    };

    // Lifecycle, record and messages (cVYRPollutionSimulator.cpp).
    void _OnInit() override;
    void _OnShutdown() override;
    void _TakeSubsystems();
    void _MakeGrids();
    void _ResetScanState();
    void _FitLoadedState();
    void _MakeDepartment();
    void _ReleaseEffects();
    bool _ReadBody(cIKWReadStream& stream, Uint16 version);
    void _OnOccupantMessage(cIKWMessage& message, bool inserted);
    void _OnViewLevelChange(const cIKWMessage& message);
    // The grid cell of the world point on the grid; false for a point that is not a number.
    static bool _GridCellOf(const cIVYRZurGridSint16& grid, Float32 x, Float32 z, Sint32& gridX,
                            Sint32& gridZ);
    bool _IsCityCell(Sint32 x, Sint32 z) const;
    // The city cell under the world position; false outside the city.
    bool _CityCellOf(const Float32 (&position)[3], Sint32& x, Sint32& z) const;
    Sint16 _ValueAt(Uint32 kind, bool emission, Sint32 x, Sint32 z) const;
    void _SetValueAt(const cKWRefPtr<cIVYRZurGridSint16>& grid, Sint32 x, Sint32 z, Sint16 value);

    // Tuning (cVYRPollutionTuning.cpp).
    static void _PrepareStatics();
    void _LoadTuning();

    // Sources and facilities (cVYRPollutionSimulatorSources.cpp).
    void _UpdateSource(cIVYROccupant* occupant, bool inserted);
    void _AddEmissions(cIVYROccupant* occupant, Sint32 sign);
    void _UpdateFacilities(cIVYROccupant* occupant, bool inserted);
    void _UpdateFacilityBudget(cIVYROccupant* occupant, bool inserted);
    bool _IsPowered(cIVYROccupant* occupant) const;

    // The daily scan and disposal (cVYRPollutionSimulatorScan.cpp).
    void _RunDailyScan();
    void _StartFacilityDay(sFacilityDay& day);
    void _TakeGarbageDeals(Float64& imported);
    void _ReadOrdinanceEffects();
    void _ScanCell(Sint32 x, Sint32 z);
    void _CollectGarbage(Sint32 x, Sint32 z, Sint32 garbage, Sint32 count);
    void _StepAirAndWater(Sint32 x, Sint32 z, Sint32 air, Sint32 water);
    Sint32 _TreatWater(Sint32 water);
    bool _NextScanCell();
    Float64 _Dispose(Float64 amount);
    Float64 _DisposeToLandfill(Float64 amount);
    void _DisposeLandfillExcess();
    void _DistributeUsage(const sFacilityDay& day);
    void _UpdateFacilityCosts(const cVYROccupantRefList& list);
    void _EndCycle();
    void _RecomputeRecyclingEffect();
    Uint8 _TrafficAt(Sint32 x, Sint32 z) const;

    // The monthly accounts (cVYRPollutionSimulatorAccounts.cpp).
    void _RunMonthlyPass();
    void _RecomputeCapacityMultiplier();
    void _WearFacilities(const cVYROccupantRefList& list, Uint32 useProperty,
                         Uint32 capacityProperty, Float32 funding);
    void _RollUsageOver(const cVYROccupantRefList& list, Uint32 nowProperty, Uint32 lastProperty);
    void _SetWasteToEnergyPower();
    Float32 _FundingFraction() const;

    // Block effects and radiation (cVYRPollutionSimulatorEffects.cpp).
    void _SizeBlocks();
    void _UpdateBlockEffect(Uint32 kind, Uint32 slot, Sint32 bx, Sint32 bz, Float32 level);
    void _PlaceBlockEffect(cIVYREffect& effect, Uint32 kind, Sint32 bx, Sint32 bz) const;

    cConditionSource mConditionSource{*this};
    bool mbLoaded = false;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROrdinanceSimulator> mpOrdinanceSimulator;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRTrafficSimulator> mpTrafficSimulator;
    cKWRefPtr<cIVYRResidentialSimulator> mpResidentialSimulator;
    cKWRefPtr<cIVYRNeighborsSimulator> mpNeighborsSimulator;
    cKWRefPtr<cIVYRPowerSimulator> mpPowerSimulator;
    cKWRefPtr<cIVYREffectsManager> mpEffectsManager;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudgetSimulator;
    // Held without a reference.
    cIVYRLandfillDeveloper* mpLandfillDeveloper = nullptr;
    cKWRefPtr<cIVYRZurGridSint16> mpEmissionGrids[kVYRPollutionKindCount];
    cKWRefPtr<cIVYRZurGridSint16> mpPollutionGrids[kVYRPollutionKindCount];
    Uint32 mScanCellX = 0;
    Uint32 mScanCellZ = 0;
    cVYROccupantRefList mWaterTreatmentPlants;
    cVYROccupantRefList mIncinerators;
    cVYROccupantRefList mWasteToEnergyPlants;
    cVYROccupantRefList mRecyclingCenters;
    cVYRRandomCellIterator mBlockIterator;
    // One slot per 8 x 8 block for each kind (0 air, 1 water, 2 garbage, 3 radiation).
    std::vector<cKWRefPtr<cIVYREffect>> mEffects[kVYRPollutionKindCount];
    Sint32 mBlocksX = 0;
    Sint32 mBlocksZ = 0;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    cVYRPiecewiseLinearCurve mAgingByFunding;
    cVYRPiecewiseLinearCurve mAgingByUtilisation;
    Uint32 mRecyclingCenterCount = 0;
    Uint32 mAirAverage = 0;
    Uint32 mWaterAverage = 0;
    // The cycle's sums are kept wide; the record holds them saturated to 32 bits.
    Sint64 mCycleAirSum = 0;
    Sint64 mCycleWaterSum = 0;
    Sint64 mCycleWaterUntreated = 0;
    Sint64 mCycleWaterTreated = 0;
    Sint32 mLastCycleWaterUntreated = 0;
    Sint32 mLastCycleWaterTreated = 0;
    Uint32 mCycleZonedCells = 0;
    Sint64 mCycleRadiationSum = 0;
    Uint16 mGarbageAverage = 0;
    Uint32 mIncineratorCapacity = 0;
    Uint32 mWasteToEnergyCapacity = 0;
    Float32 mRecyclingEffect = 0.0f;
    Uint8 mHasUncollectedGarbage = 0;
    Uint32 mUncollectedGarbage = 0;
    sGarbageTotals mThisMonth;
    sGarbageTotals mLastMonth;
    Sint32 mExportAllowance = 0;
    Uint32 mOverflowThisMonth = 0;
    Uint32 mOverflowLastMonth = 0;
    Uint32 mFilledLandfillCells = 0;
    Sint64 mReserved64 = 0;
    Sint64 mLastMonthCost = 0;
    Float32 mGarbageCostPerUnit = 0.0f;
    Uint32 mCellsPerDay = 0;
    cVYRRandomCellIterator mCellIterator;
    // Radiation, air, water, garbage.
    bool mbDirty[kVYRPollutionKindCount] = {};
    bool mbShowEffects = true;
    sHighest mHighestAir;
    sHighest mHighestWater;
    sHighest mHighestGarbage;
    Float32 mCapacityMultiplier = 0.0f;
    Sint32 mLandfillContent = 0;
    Sint32 mLandfillCapacity = 0;
    Float32 mFundingLimit = 1.2f;

    // The day's state of the scan.
    sFacilityDay mWaterDay{};
    sFacilityDay mBurnDay{};
    sFacilityDay mEnergyDay{};
    Float32 mAirMultiplier = 1.0f;
    Float32 mWaterMultiplier = 1.0f;
    Float32 mGarbageMultiplier = 1.0f;
    Float32 mTrafficMultiplier = 1.0f;
    std::array<std::array<Float32, 16>, 3> mZoneFactors{};
};
