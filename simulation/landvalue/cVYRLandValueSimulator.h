#pragma once

#include "city/cVYRLinearCurve.h"
#include "networks/VYRCellArea.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/frame/cVYRZurTimeSlice.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <optional>
#include <vector>

class cIKWPropertyHolder;
class cITRNTerrain;
class cIVYRCity;
class cIVYRGrowthDeveloper;
class cIVYRZoneManager;

// Keeps the land value of every block of the city as a byte. It is not updated as the city
// changes: a pass of ten stages rebuilds it from scratch, spread over days and idle slices, when
// the simulator starts and at a month start after anything it depends on changed. The value
// grows from dry land, nearness to water, the height against the city's typical land height
// and the weighted grids of a tuned set of growth developers.
class cVYRLandValueSimulator final
    : public cVYRSimulatorFrame<cIVYRLandValueSimulator, kVYRLandValueSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kTerrainValueGridID = 0x89d5bb39;
    static constexpr Uint32 kLandValueGridID = 0x89d5bb51;
    static constexpr Uint32 kWorkGridID = 0x89d5bb60;
    static constexpr Uint32 kSlopeGridID = 0x49d5bb6f;
    static constexpr Sint32 kSlopeCellSize = 8;
    static constexpr Uint32 kAverageSeries = 0x6a663ac8;
    static constexpr Sint32 kStageIdle = 9;
    // A day's slice; an idle slice brings its own.
    static constexpr Uint32 kDaySliceMilliseconds = 5;

    // The weight of one growth developer's grid, holding the developer.
    struct sSource
    {
        cKWRefPtr<cIVYRGrowthDeveloper> developer;
        Float32 weight = 0.0f;
    };
    // Ordered by the developer object.
    using cSourceMap = std::map<const cIVYRGrowthDeveloper*, sSource>;

    cVYRLandValueSimulator();
    ~cVYRLandValueSimulator() override;

    static cIKWUnknown* Create();
    // The check rate of the sliced stages 1, 3, 4, 5 and 8, one each, shared by every city.
    static cVYRZurTimeSliceTuning& GetStageTuning(Sint32 stage);

    Sint32 GetLandValueLevel(Sint32 x, Sint32 z) const override;
    Uint8 GetLandValue(Sint32 x, Sint32 z) const override;
    cIVYRZurGridUint8* GetTerrainValueGrid() const override { return mpTerrainValueGrid; }
    cIVYRZurGridUint8* GetLandValueGrid() const override { return mpLandValueGrid; }
    cIVYRZurGridFloat32* GetSlopeGrid() const override { return mpSlopeGrid; }
    Uint8 GetAverageLandValue() const override { return mAverageLandValue; }
    Float32 GetTypicalLandHeight() const override { return mTypicalHeight; }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 1 and 2; any other leaves the object as it was. Version 1 holds neither whether a
    // pass ran nor what the last one weighed: its city starts a pass as it opens.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLandValueSimulatorCID; }

    // Runs the current stage of the pass within the budget; a call never runs two stages.
    void Step(Uint32 budgetMilliseconds);

    Sint32 GetStage() const { return mStage; }
    bool IsDirty() const { return mbDirty; }
    cIVYRZurGridUint8* GetWorkGrid() const { return mpWorkGrid; }
    const cSourceMap& GetSources() const { return mSources; }
    bool CountsAllLand() const { return mbAllLandCells; }
    Uint8 GetCellSize() const { return mCellSize; }
    Uint8 GetLandBase() const { return mLandBase; }
    Float32 GetAverageHeight() const { return mAverageHeight; }
    Float32 GetMinHeight() const { return mMinHeight; }
    Float32 GetMaxHeight() const { return mMaxHeight; }
    Float32 GetReferenceHeight() const { return mReferenceHeight; }
    Sint32 GetPeakValue() const { return mPeakValue; }
    const std::vector<Sint32>& GetHeightHistogram() const { return mHeightHistogram; }
    // The cell of the byte grids the next sliced step of the cell walk takes, or false when the
    // walk is done.
    bool PeekCell(Sint32& x, Sint32& z) const;

private:
    using cOptionalCurve = std::optional<cVYRPiecewiseLinearCurve>;

    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuning();
    void _ResetSavedCellsOutOfRange();
    bool _SourcesChanged() const;
    // A digest of a source grid's cells and shape; 0 for none.
    static Uint64 _Digest(const cIVYRZurGridSint16* grid);
    void _ReadSources(const cIKWPropertyHolder* tuning);
    void _RewindCells();
    void _RewindSlopes();

    // The stages of the pass.
    void _MarkLand(Uint32 budget);
    void _AddWaterAndStartStatistics();
    void _GatherHeights(Uint32 budget);
    void _FinishHeights();
    void _MeasureSlopes(Uint32 budget);
    void _AddHeightValues(Uint32 budget);
    void _CopyTerrainValues();
    void _ApplyNextSource();
    void _Average(Uint32 budget);

    // Cells of the byte grids.
    bool _IsLandCell(Sint32 x, Sint32 z) const;
    bool _IsZonedBlock(Sint32 x, Sint32 z) const;
    Float32 _CellHeight(Sint32 x, Sint32 z) const;
    bool _IsCountedCell(Sint32 x, Sint32 z) const;
    Sint32 _HeightValue(Float32 height) const;

    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRZoneManager> mpZoneManager;
    cKWRefPtr<cIVYRZurGridUint8> mpTerrainValueGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpLandValueGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpWorkGrid;
    cKWRefPtr<cIVYRZurGridFloat32> mpSlopeGrid;
    bool mbDirty = false;
    // The grids came from a save and have not been checked yet.
    bool mbGridsRead = false;
    Sint32 mStage = 0;
    VYRCellArea mCellCursor;
    VYRCellArea mSlopeCursor;
    Sint32 mPassSum = 0;
    Sint32 mPassCount = 0;
    bool mbAllLandCells = false;
    std::vector<Sint32> mHeightHistogram;
    Sint32 mHistogramShift = 5;
    Float32 mReferenceHeight = 0.0f;
    Float32 mBelowSpan = 1.0f;
    Float32 mAboveSpan = 1.0f;
    Sint32 mPeakValue = 100;
    Uint8 mAverageLandValue = 0;
    Float32 mAverageHeight = 0.0f;
    Uint8 mCellSize = 2;
    Uint8 mLandBase = 20;
    // Read with the land base and used by nothing.
    Uint8 mSpareTuningByte = 120;
    Uint8 mLowLevelLimit = 50;
    Uint8 mHighLevelLimit = 75;
    Uint8 mWaterBonus = 100;
    Uint8 mWaterRadius = 5;
    cOptionalCurve mHeightCurve;
    cOptionalCurve mSourceCurve;
    cSourceMap mSources;
    // Each source grid's digest as the last pass weighed it.
    std::map<const cIVYRGrowthDeveloper*, Uint64> mWeighedDigests;
    // What a save of version 2 holds of the pass: the digests by developer id, and that no pass
    // was running, so that the loaded city waits for a month start as the saved one did.
    std::map<Uint32, Uint64> mSavedDigests;
    bool mbSavedIdle = false;
    // Read and not started yet: a write gives what was read.
    bool mbSavedPending = false;
    cSourceMap::const_iterator mEntryCursor;
    Float32 mMinHeight = 0.0f;
    Float32 mMaxHeight = 0.0f;
    Float32 mTypicalHeight = 0.0f;
};
