#pragma once

#include "city/cVYRLinearCurve.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/cKWRefPtr.h"
#include "util/cPXRandom.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

class cIVYRCity;
class cIVYRLot;
class cIVYRLotListIterator;
class cIVYROccupant;

// Once a month, in seventeen steps spread over days and idle slices, turns the residents' wealth,
// the taxes, the services' funded effects and the city's nuisances into the aura map and the
// city-wide aura; finds the clusters of low aura where a riot may start; lets the short-lived
// effects decay.
class cVYRAuraSimulator final : public cVYRSimulatorFrame<cIVYRAuraSimulator, kVYRAuraSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 9;
    static constexpr Uint16 kOldestVersion = 8;
    static constexpr Uint32 kStages = 17;
    static constexpr Uint32 kTransientKinds = 4;
    static constexpr Uint32 kParksDepartmentID = 0x8a4260a6;
    static constexpr Uint32 kCityAuraSeries = 0x0a5cbf37;
    static constexpr Sint8 kNoValue = -128;

    // A grid cell with a count: a riot candidate or cluster, or the highest and lowest aura.
    struct sCluster
    {
        Sint32 x = 0;
        Sint32 z = 0;
        Sint32 count = 0;
    };
    // One row of the resident table: the residents of a development type and their tax group.
    struct sResidentRow
    {
        Uint32 developmentType;
        Sint32 base;
        Uint32 taxGroup;
        Sint32 current;
    };

    cVYRAuraSimulator();
    ~cVYRAuraSimulator() override;

    static cIKWUnknown* Create();

    Sint8 GetAuraAtCell(Sint32 x, Sint32 z) override;
    void AddTransientEffectOfKind(Float32 x, Float32 z, Uint32 kind) override;
    void AddTransientEffect(Float32 x, Float32 z, Float32 radius, Float32 strength) override;
    Sint8 GetCityAura() override { return static_cast<Sint8>(mCityAura); }
    Sint8 GetHighestAura(Sint32* x, Sint32* z) override;
    Sint8 GetLowestAura(Sint32* x, Sint32* z) override;
    void EndStrike(Uint32 kind) override;
    cIVYRZurGridSint8* GetAuraGrid() override { return mpAuraMap; }
    cIVYRZurGridSint8* GetTransientGrid() override { return mpTransient; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return mpParkEffect; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return mpDepartmentTotal; }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 8 and 9; counts beyond the record are refused.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRAuraSimulatorCID; }

    // One step of the cycle with a slice of the milliseconds.
    void RunStage(Sint32 milliseconds);

    Uint32 GetStage() const { return mStage; }
    Uint32 GetCycleStartDay() const { return mCycleStartDay; }
    cIVYRZurGridSint8* GetSmoothedGrid() const { return mpSmoothed; }
    cIVYRZurGridSint8* GetLotAuraGrid() const { return mpLotAura; }
    cIVYRZurGridSint8* GetLocalEffectGrid() const { return mpLocalEffect; }
    cIVYRZurGridSint16* GetBuildingEffectGrid() const { return mpBuildingEffect; }
    // Null when the department has no grid.
    cIVYRZurGridSint16* GetDepartmentGrid(Uint32 departmentId) const;
    const std::map<Uint32, cKWRefPtr<cIVYRZurGridSint16>>& GetDepartmentGrids() const
    {
        return mDepartmentGrids;
    }
    const std::vector<sCluster>& GetRiotCandidates() const { return mCandidates; }
    const std::vector<sCluster>& GetRiotClusters() const { return mClusters; }
    const std::array<sResidentRow, 3>& GetResidentTable() const { return mResidents; }
    Sint32 GetOrdinanceAura() const { return mOrdinanceAura; }
    bool NeedsRebuild() const { return mbRebuild; }
    cPXRandom& GetRandom() { return mRandom; }
    // The next smoothed value of a cell toward a target, as stage 14 moves it.
    static Sint8 SmoothToward(Sint8 cell, Sint32 target, Float32 keepFactor);

private:
    using cOptionalCurve = std::optional<cVYRPiecewiseLinearCurve>;

    void _OnInit() override;
    void _OnShutdown() override;
    void _LoadTuning();
    void _ApplyOccupant(cIVYROccupant* occupant, Sint32 sign);
    void _CentreCell(const Float32 (&position)[3], Sint32& x, Sint32& z) const;
    void _ScaleByFunding(cIVYRZurGridSint16& destination, const cIVYRZurGridSint16& source,
                         Uint32 departmentId, bool add) const;
    void _ScaleDepartments();
    bool _StartLots();
    bool _RunLots(Sint32 milliseconds);
    void _UpdateTaxEffects();
    Sint8 _LotAura(cIVYRLot* lot) const;
    void _AddTerms(Uint32 stage);
    void _Smooth();
    void _Publish();
    void _FindRiots();
    void _Decay();
    void _RebuildDepartmentGrids();
    void _RefreshOrdinanceAura();
    void _ReleaseLotIterator();

    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRZurGridSint8> mpAuraMap;
    cKWRefPtr<cIVYRZurGridSint8> mpSmoothed;
    cKWRefPtr<cIVYRZurGridSint8> mpTransient;
    cKWRefPtr<cIVYRZurGridSint8> mpLotAura;
    cKWRefPtr<cIVYRZurGridSint8> mpLocalEffect;
    cKWRefPtr<cIVYRZurGridSint16> mpBuildingEffect;
    cKWRefPtr<cIVYRZurGridSint16> mpParkEffect;
    cKWRefPtr<cIVYRZurGridSint16> mpDepartmentTotal;
    cKWRefPtr<cIVYRZurGridSint16> mpDepartmentWork;
    std::map<Uint32, cKWRefPtr<cIVYRZurGridSint16>> mDepartmentGrids;

    Sint32 mCellsPerGridCell = 4;
    Uint32 mStage = 0;
    Uint32 mCycleStartDay = 0;
    cIVYRLotListIterator* mpLotIterator = nullptr;
    // The lot the iterator gave last, not yet valued.
    cKWRefPtr<cIVYRLot> mpNextLot;
    Uint32 mDepartmentCursor = 0xFFFFFFFF;
    Sint32 mReserved = 0;
    Sint32 mCityAura = 0;
    Sint32 mOrdinanceAura = 0;
    std::array<Float32, kVYRTaxGroupCount> mBaselineTaxRates;
    std::vector<sCluster> mCandidates;
    std::vector<sCluster> mClusters;
    sCluster mHighest{0, 0, kNoValue};
    sCluster mLowest{0, 0, 127};
    bool mbRebuild = false;
    cPXRandom mRandom;
    std::array<sResidentRow, 3> mResidents;
    cVYRZurTimeSliceTuning mLotTuning;

    // Tuning; an absent curve skips its term.
    cOptionalCurve mParkCurve;
    std::array<cOptionalCurve, 4> mPollutionCurves;
    std::array<cOptionalCurve, 2> mResidentialCurves;
    cOptionalCurve mCrimeCurve;
    std::array<cOptionalCurve, 2> mTrafficCurves;
    cOptionalCurve mTaxCurve;
    cOptionalCurve mLandValueCurve;
    cOptionalCurve mRiotChanceCurve;
    Float32 mKeepFactor = 0.6f;
    Float32 mDecayFactor = 0.4f;
    std::array<Float32, kTransientKinds> mKindStrengths{};
    std::array<Float32, kTransientKinds> mKindRadii{};
    Uint32 mRiotThreshold = 196;
    Uint32 mClusterDistance = 8;
    Uint32 mMinimumClusterSize = 16;
};
