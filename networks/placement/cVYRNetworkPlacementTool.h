#pragma once

#include "framework/cIKWMessageTarget.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/placement/VYRCellKeySet.h"
#include "networks/placement/VYRNetworkCellRecord.h"
#include "networks/placement/VYRNetworkPlacementRecords.h"
#include "networks/placement/cVYRNetworkHeightSolver.h"
#include "networks/rules/NetworkTypeRules.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class cIKWExemplar;
class cPXRectBitGrid;
struct IntersectionRule;
class cVYRNetworkCellOverlay;
class cVYRRoadConstructionJob;
class cITRNTerrain;
class cIVYROccupantFilter;
class cVYRNetworkOccupant;
class cIVYROccupantManager;
class cIVYRConfirmDialog;

// The placement of one network type: the drag, its path and runs, the planned cell records and
// the reason of the last failure. Later stages of the solve answer with what they were given, so
// that the counts pass through unchanged.
class cVYRNetworkPlacementTool : public cIVYRNetworkPlacementTool, public cIKWMessageTarget
{
public:
    // Every surface transport network: not Pipe, PowerLine or Subway.
    static constexpr Uint32 kSurfaceNetworkMask = 0x1f4f;
    static constexpr const char* kMissingFailureText = "## Missing failure reason string ##";

    explicit cVYRNetworkPlacementTool(Uint32 networkType);
    ~cVYRNetworkPlacementTool() override;
    cVYRNetworkPlacementTool(const cVYRNetworkPlacementTool&) = delete;
    cVYRNetworkPlacementTool& operator=(const cVYRNetworkPlacementTool&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    // No tool acts on a zoning change yet.
    void BeginUpdate() override {}
    void OnZoningChange(Sint32, Sint32, Sint32, Sint32, Uint32) override {}
    void EndUpdate() override {}
    bool Shutdown() override;
    void Reset() override;
    bool CreateNetworkView(cIVYRNetworkView** out) override;
    bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 flagsMask,
                      cIVYRNetworkPlacementTool* secondTool, bool fresh, Sint32 type) override;
    bool PlaceSinglePiece(Sint32 x, Sint32 z, Uint32 pieceId, Uint32 usable, Uint32 type) override;
    Uint32 GetPieceEdgeAt(Uint32 x, Uint32 z, Uint32 type) override;
    void RemoveInRect(Sint32, Sint32, Sint32, Sint32, bool) override {}
    void SetDirty() override { mbDirty = true; }
    void Refresh() override {}
    void ClearFailureReason() override { mFailureReason = 0; }
    bool HasFailureReason() const override { return mFailureReason != 0; }
    void GetFailureReasonText(cIKWString& out) override;
    void RemovePreviewOccupants() override;
    void ClearHighlights() override;
    bool BuildPath(VYRNetworkCell& start, VYRNetworkCell& end, bool allowDiagonal,
                   Uint32 type) override;
    void SolveAndBuild(bool commit, bool allowDiagonal, bool allowExtension, Uint32 type) override;
    Uint32 EstimateCost() override;
    bool SetShowFeedback(bool show) override { return mbShowFeedback = show; }
    void SetDragPoints(const std::vector<VYRNetworkCell>& points) override { mDragPoints = points; }
    void GetPathCells(std::vector<VYRNetworkCell>& out) const override { out = mPathCells; }
    void SetSolvedCount(Uint32 count) override;
    Uint32 GetSolvedCount() const override { return mSolvedCount; }
    Uint32 GetStraightCount() const override { return mStraightCount; }
    Uint32 GetSegmentCount() const override { return mSegmentCount; }
    bool IsPlainSegment(Uint32 index) const override;
    bool GetLastSolvedCell(VYRNetworkCell& out) const override;
    bool GetResultIds(std::vector<Uint32>& out) const override;
    Sint32 GetPieceOverride() const override { return mPieceOverride; }
    void SetPieceOverride(Sint32 index) override { mPieceOverride = index; }
    Float32 GetHeightOverride() const override { return mHeightOverride; }
    void SetHeightOverride(Float32 height) override { mHeightOverride = height; }
    bool VisitBridgeEntry(cIKWString& name, Uint32 entryIndex) const override;
    Sint32 GetLastBridgeCandidateEntry() const override;
    bool GetLastBridgeCandidateDeck(Float32& out) const override;
    bool GetLastBridgeCandidateBaseHeight(Float32& out) const override;
    Uint8 GetLastBridgeCandidateFlag() const override;
    bool GetBridgeEntryPair(Uint32 entryIndex, Uint32& first, Uint32& second) const override;
    bool GetFirstEdgeConnection(VYREdgeConnectionInfo& out) const override;
    Uint32 GetRuleWord2() const override;
    Uint32 GetRuleWord5() const override;
    Uint32 GetRuleWord6() const override;
    void GetExtents(Uint32& a, Uint32& b) const override;
    bool IsSurfaceTool() const override { return true; }
    Uint32 GetRuleWord4() const override;
    void GetTuning(NetworkTuning& out) const override;
    void RunIntersectionQueries() override;
    bool DemolishPieces(const std::vector<cIVYRNetworkOccupant*>& pieces) override;
    void GetFailureReasonString(Uint32 reason, cIKWString& out) override;
    bool SolveOwnPath(bool, bool) override { return false; }
    cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override;
    void RealizeCells(const std::vector<VYRPlacedCell>& cells,
                      std::vector<cIVYROccupant*>* occupants, bool all) override;
    bool SolveCornerHeights(Uint32 type) override;
    void CommitVertexHeights(std::vector<Uint32>& changed) override;
    void DrawCellFeedback(const VYRNetworkCellRecord& record, Uint32 colour) override;
    Uint32 UpdateHighlights(Uint32 count) override;
    void DemolishLayoutOccupants() override;
    bool UsesBridges() const override { return true; }
    bool UsesTunnels() const override { return true; }
    bool ChecksWater() const override { return true; }
    bool ExtendsDiagonalEnds() const override { return false; }
    bool HasNetworkAt(Uint32 x, Uint32 z) override;
    Uint32 CheckStartCell(Uint32 count) override;
    bool IsCellBlocked(Uint32 x, Uint32 z, Uint32 type) override;
    Uint32 CheckBlockedCells(Uint32 count, Uint32 type, bool quiet) override;
    Uint32 CheckWaterCells(Uint32 count) override;
    void BeforeCommitCells() override {}
    void PlanPathCells(Uint32 type) override;
    bool CreateCellOccupants(VYRNetworkCellRecord& record,
                             std::vector<cIVYROccupant*>* occupants) override;
    Float32 GetVertexHeight(Uint32 vertex) const override;
    Float32 AdjustHeight(Float32 height) const override { return height; }
    void AfterRealizeCells() override {}
    void AddCellVertices(const VYRNetworkCellRecord& record) override;
    bool FitRunsToSpanPlanes() override;
    void AddLayerCellConstraints(Uint32) override {}
    void ReadTuning(Uint32) override {}
    void ApplyEdgeFlags(cIVYRNetworkOccupant* occupant, Uint32 edgeWord) override;

    // Stores the zoom of a zoom change; true for every message.
    bool DoMessage(cIKWMessage* message) override;

    // The solve of the path BuildPath left: false only when a stage failed while rules are off.
    bool SolvePath(bool commit, cIVYRRoadConstructionJob* job, bool allowDiagonal,
                   bool allowExtension, Uint32 type);

    // The stored record, else one made from the network occupant on the cell; null without one.
    VYRNetworkCellRecord* GetCellRecord(Uint32 key)
    {
        if (VYRNetworkCellRecord* record = mCellRecords.Find(key))
            return record;
        return mbNoteEmptyCells && _IsCellKnownEmpty(key & 0xffff, key >> 16)
                   ? nullptr
                   : _ReadCellRecord(key);
    }
    // The stored record, else a fresh planned record of the type.
    VYRNetworkCellRecord& GetOrMakeCellRecord(Uint32 x, Uint32 z, Uint32 type);
    void SetPathEdges(Uint32 type);
    void SetWideSeams(Uint32 type);
    void ApplyExtraCells();
    bool IsCellTouched(Uint32 x, Uint32 z) const;

    Uint32 GetNetworkType() const { return mNetworkType; }
    Uint32 GetNetworkMask() const { return mNetworkMask; }
    Uint32 GetOtherNetworkMask() const { return mOtherNetworkMask; }
    Uint32 GetFailureReason() const { return mFailureReason; }
    bool IsInitialized() const { return mbInitialized; }
    bool IsDirty() const { return mbDirty; }
    bool GetMajorAxis() const { return mbMajorAxis; }
    Uint32 GetDirectionCode() const { return mDirectionCode; }
    Uint32 GetDiagonalCode() const { return mDiagonalCode; }
    Uint32 GetViewZoom() const { return mViewZoom; }
    Float32 GetCellSize() const { return mCellSize; }
    const std::vector<VYRSegmentRecord>& GetSegments() const { return mSegments; }
    const std::vector<VYRNetworkCell>& GetDragPoints() const { return mDragPoints; }
    cVYRNetworkCellRecordStore& GetCellRecords() { return mCellRecords; }
    std::vector<VYRExtraCell>& GetExtraCells() { return mExtraCells; }

    // Intersection rules, crossings, one-way directions, heights and demolition.
    cITRNTerrain* GetTerrain() const { return mpTerrain; }
    cIVYROccupantManager* GetOccupantManager() const { return mpOccupantManager; }
    cIVYROccupantFilter* GetOccupantFilter() const { return mpOccupantFilter; }
    void ResolveCrossings(const tVYRCellKeySet& keys, std::vector<Uint32>& solved, Uint32 dragged);
    // False when an override would remove a piece without force, or the budget ran out.
    bool ApplyRuleOverrides(std::vector<VYRPlacedCell>& placed, bool force);
    // True when no entry was withdrawn.
    bool ApplyTileVerifiers(std::vector<VYRPlacedCell>& placed);
    void SetRuleLayoutCells(const VYRRuleLayout& layout, Uint8 value);
    void SetSolvedRuleLayouts(Uint8 value);
    // toSolveStored: every cell to solve has a stored record, as CollectCellsToSolve answers.
    void PropagateOneWay(Uint32 type, bool toSolveStored = false);
    const std::vector<VYRRuleLayout>& GetRuleLayouts() const { return mDraftRuns; }
    const std::vector<VYRPendingQuery>& GetPendingQueries() const { return mPendingQueries; }
    tVYRCellKeySet& GetCellsToSolve() { return mCellsToSolve; }
    // Narrows r by o; false, with r left inverted, when they are apart by more than 0.01.
    static bool IntersectHeightRange(VYRHeightRange& r, const VYRHeightRange& o);
    void AddRuleLayoutCells();
    void CollectTouchedCells(Sint32 margin);
    // The plane A x + B y + C z + D = 0 through the first cells of runs first and last.
    void ComputeRunPlane(Float32 (&plane)[4], Uint32 first, Uint32 last, Float32 startHeight,
                         Float32 endHeight);
    void GetAnchorHeight(Uint32 vertex, Float32& height, bool& anchored);
    // False when the shapes were left out and the layer step then made points, which leaves
    // the run to be made again in full.
    bool AddCellConstraints(const tVYRCellKeySet& keys, bool mayLeaveShapes);
    void AddCellShapeConstraints(Uint32 key);
    // False when the side is not connected; ids of -1 name no vertex.
    bool GetSideVertexPairs(const VYRNetworkCellRecord& record, Uint32 type, Uint32 side,
                            Sint64 (&a)[2], Sint64 (&b)[2], Sint64 (&c)[2], bool& diagonal);
    void AddRuleShapeConstraints(cVYRNetworkHeightSolver& solver);
    const tVYRCellKeySet& GetCellsTouched() const { return mCellsTouched.Keys(); }
    const std::vector<Uint32>& GetPinnedVertices() const { return mPinnedVertices.Keys(); }
    cVYRNetworkHeightSolver& GetVertexHeights() { return mVertexHeights; }
    cVYRNetworkHeightSolver& GetCornerHeights() { return mVertexHeights2; }
    std::vector<VYRPlacedCell>& GetPlacedCells() { return mPlacedCells; }
    std::vector<VYRFixedSpan>& GetFixedSpans() { return mFixedSpans; }
    static constexpr const char* kMissingQueryText = "## Intersection query string missing ##";
    // The dialog that intersection queries ask through; without one no query is asked.
    void SetConfirmDialog(cIVYRConfirmDialog* dialog);
    // Lays the rule's layout at the cell, for real with commit; false with a failure reason.
    bool PlaceIntersectionAt(Uint32 x, Uint32 z, Uint32 ruleId, bool commit);
    // The pre-built models of the solved rule layouts, or of one rule at a cell.
    void ApplyRuleModels(std::vector<cIVYROccupant*>& created);
    void BuildRuleModels(Uint32 x, Uint32 z, Uint32 ruleId, std::vector<cIVYROccupant*>& created,
                         bool commit, bool usable);
    // Path checks, tunnels, bridges, the city's edge and the rebuilt neighbours.
    bool IsRunBridgeable(Sint32 run, Uint32 type);
    bool IsAreaFreeOfNetworks(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    Float32 MinCornerHeight(Sint32 x, Sint32 z) const;
    bool ExtendRunToLength(Uint32 minLength, Sint32& firstRun, Sint32& lastRun, Uint32 type);
    // The entry index, or -1.
    Sint32 ChooseBridgeEntry(Sint32& firstRun, Sint32& lastRun, bool water, Float32 height,
                             Uint32 type);
    bool MeasureWaterCrossing(Sint32& firstRun, Sint32& lastRun, Float32& depth,
                              Float32& deckHeight, Uint32 type);
    bool FindWaterBridge(Sint32 run, Sint32& firstRun, Sint32& lastRun, Sint32& entryIndex,
                         Float32& deckHeight, Uint32 type);
    void ComputeDeckHeight(VYRBridgeCandidate& candidate);
    bool AddValleyBridge(Sint32 firstRun, Sint32 lastRun, Float32 deckHeight, Uint32 type);
    void LayBridgeFromLayout(VYRBridgeCandidate& candidate, const BridgeLayout& layout);
    void LayOutBridge(VYRBridgeCandidate& candidate);
    void BuildBridgeOccupants(std::vector<cIVYROccupant*>* occupants);
    void BuildBridgePieceOccupant(VYRBridgePiece& piece, VYRNetworkCellRecord& record,
                                  const BridgeEntry& entry, std::vector<cIVYROccupant*>* occupants);
    void AddCablePanels(cIVYRNetworkOccupant& occupant, const VYRBridgePiece& piece,
                        const VYRNetworkCellRecord& record, const BridgeEntry& entry);
    void PinBridgeCornerHeights(std::vector<VYRFixedSpan>& out);
    void VertexToWorldXZ(Uint32 vertex, Float32& x, Float32& z) const;
    void CollectTunnelSpans(std::vector<VYRFixedSpan>& out);
    void BuildTunnels(Uint32 type);
    // Held by the occupant manager, without a reference of its own; null without tunnel pieces.
    cIVYROccupant* CreateTunnelPortal(Uint32 rotation, Uint32 position,
                                      VYRNetworkCellRecord& record);
    bool FindNetworkOccupantAt(Sint32 x, Sint32 z, cIVYROccupantFilter* filter,
                               cKWRefPtr<cIVYRNetworkOccupant>& out);
    void QueueChangedExistingCells(const tVYRCellKeySet& keys);
    void QueueCellsAroundVertices(const std::vector<Uint32>& vertices);
    void AddExtraCell(Uint32 x, Uint32 z, Uint32 edgeWord, Uint32 type, Uint8 oneWayBits,
                      Uint8 oneWayMask);
    std::vector<VYRBridgeCandidate>& GetBridgeCandidates() { return mBridgeCandidates; }
    std::vector<VYRTunnelRecord>& GetTunnels() { return mTunnels; }
    const std::vector<VYREdgeConnection>& GetEdgeConnections() const { return mEdgeConnections; }
    const std::vector<VYREdgeConnection>& GetPendingEdges() const { return mPendingEdges; }
    const std::vector<VYRPlacedCell>& GetPlacedCells() const { return mPlacedCells; }
    std::vector<VYRSegmentRecord>& GetSegmentRecords() { return mSegments; }
    void SetCommitMode(bool commit) { mbCommitMode = commit; }

protected:
    // PlanPathCells then SetPathEdges; where PlanPathCells is this class's own, one walk plans
    // the cells and sets the straight runs' edges.
    void PlanPathCellsAndEdges(Uint32 type);
    // Whether the shape limits of the cells would keep every point where it is: the run is
    // fixed at one height, each limit allows a rise of 0 or more, and what they read of the
    // neighbours is stored already, so leaving them out changes neither the solve nor a record.
    bool CellShapesKeepLevelRun(const tVYRCellKeySet& keys) const;
    // Whether a run of corners that are all fixed may be solved as it stands, without making
    // the solver's points: true while AddCellVertices and AddLayerCellConstraints are this
    // class's own, which add no more than the fixed corners a record holds.
    virtual bool MaySolveFixedRunsDirectly() const { return true; }
    // The vertex solve of touched cells whose corners are all fixed at one height, and the
    // corner solve of touched cells whose corners are all fixed at the ground, on begun and
    // empty solvers; false, with the solver still empty, for cells that are not such a run.
    bool SolveLevelVertexRun();
    bool SolveFixedCornerRun();
    // Stages of the solve that take a run count and answer how many runs they keep.
    virtual Uint32 FindTunnels(Uint32 count);
    virtual Uint32 FindWaterBridges(Uint32 count, Uint32 type);
    virtual void FindValleyBridges(Uint32 count, Uint32 type);
    virtual Uint32 FindRuleLayouts(Uint32 count, Uint32 type);
    virtual Uint32 SolvePieces(Uint32 type, Uint32 flags);
    virtual bool SolveVertexHeights(Uint32 margin);
    // True when the connections at the city's edge changed the placement.
    virtual bool AddEdgeConnections(bool allowDiagonal, Uint32 type);
    virtual void CommitEdgeConnections();

    // Cells across and along the diagonal that one run of the type spans.
    Uint32 GetCrossWidth() const;
    Uint32 GetDiagonalWidth() const;
    bool IsInCity(Sint32 x, Sint32 z) const
    {
        return static_cast<Uint32>(x) < mCellsX && static_cast<Uint32>(z) < mCellsZ;
    }

    Uint32 mRefCount = 0;
    std::vector<VYRPendingQuery> mPendingQueries;
    bool mbInitialized = false;
    cVYRNetworkCellRecordStore mCellRecords;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIKWUnknown> mpCityMember;
    bool mbCommitMode = false;
    bool mbAllowRules = true;
    bool mbDirty = false;
    std::vector<VYRSegmentRecord> mSegments;
    std::vector<VYRNetworkCell> mPathCells;
    bool mbMajorAxis = false;
    Uint32 mSegmentCount = 0;
    Uint32 mStraightCount = 0;
    Uint32 mSolvedCount = 0;
    Uint32 mDirectionCode = 0;
    Uint32 mDiagonalCode = 0;
    tVYRCellKeySet mCellsToSolve;
    std::vector<VYRPlacedCell> mPlacedCells;
    cVYRMarkedKeySet mCellsTouched;
    cVYRMarkedKeyList mPinnedVertices;
    std::vector<VYRRuleLayout> mDraftRuns;
    // The rules FindRuleLayouts last collected, for a cell of these types and edge words from
    // that build of the index, kept for the next call: a drag asks for layouts at every move.
    struct sRuleCandidates
    {
        Uint64 build = 0;
        Uint32 typeMask = 0;
        Uint32 edges[kVYRNetworkTypeCount] = {};
        std::vector<Uint32> rules;
    };
    sRuleCandidates mRuleCandidates;
    std::vector<VYRBridgeCandidate> mBridgeCandidates;
    std::vector<VYRTunnelRecord> mTunnels;
    std::vector<VYRExtraCell> mExtraCells;
    Uint32 mViewZoom = 0;
    std::vector<VYREdgeConnection> mPendingEdges;
    std::vector<VYREdgeConnection> mEdgeConnections;
    std::vector<VYRNetworkCell> mDragPoints;
    Uint32 mOtherNetworkMask = 0;
    cKWRefPtr<cVYRNetworkCellOverlay> mpFeedbackDrawable;
    std::vector<Uint32> mResultIds;
    Sint32 mPieceOverride = -1;
    Float32 mHeightOverride = -1.0f;
    Uint32 mMode = 1;
    Uint32 mFailureReason = 0;
    std::map<Uint32, cKWRefPtr<cIVYROccupant>> mHighlighted;
    Uint64 mLayoutDemolitionCost = 0;
    // UpdateHighlights' cells along the path, kept for the next solve.
    std::vector<VYRNetworkCell> mHighlightCells;
    // The upper bound of solved vertex heights; none without a terrain.
    Float32 _SolverHeightCeiling() const;
    // Appends the path's cells of the first mSolvedCount runs but tunnels, in order: the cells
    // UpdateHighlights takes along the path while no record is stored.
    void _AppendRunCellsOffTunnels(std::vector<VYRNetworkCell>& cells) const;
    // The path cells _ForEachRunCell visits, but those of the runs skip(run) leaves out, as
    // visit(first, end) for each stretch of cell indices first to end - 1 in turn: runs that
    // follow on from each other make one stretch.
    template <typename tSkip, typename tVisit>
    void _ForEachRunStretch(Uint32 count, tSkip&& skip, tVisit&& visit) const
    {
        const size_t runs = std::min<size_t>(count, mSegments.size());
        const size_t cells = mPathCells.size();
        const VYRSegmentRecord* const segments = mSegments.data();
        size_t begin = 0, end = 0;
        for (size_t r = 0; r < runs; ++r)
        {
            const VYRSegmentRecord& run = segments[r];
            const size_t first = run.firstCell;
            const size_t last = std::min<size_t>(static_cast<size_t>(run.lastCell) + 1, cells);
            if (first >= last || skip(run))
                continue;
            if (first != end)
            {
                if (begin < end)
                    visit(begin, end);
                begin = first;
            }
            end = last;
        }
        if (begin < end)
            visit(begin, end);
    }
    std::map<Uint32, cKWRefPtr<cIVYROccupant>> mPreviewOccupants;
    // A preview bridge piece with all that made it: the piece, its cell's corners and the ground
    // under its foundation.
    struct sKeptBridgePiece
    {
        VYRBridgePiece piece;
        bool hasRecord = false;
        Uint32 typeMask = 0;
        Float32 cornerHeight[4] = {};
        Uint32 vertexIndex[4] = {};
        Float32 ground[5] = {};
        cKWRefPtr<cIVYROccupant> occupant;
    };
    // The last preview's bridges, kept while the drag moves: a bridge whose span and pieces stay
    // shows the same occupants again instead of making them anew.
    struct sKeptBridge
    {
        Uint32 networkType = 0;
        Uint32 entryIndex = 0;
        // What the pieces read of the entry and the tool.
        std::vector<Float32> footprint;
        std::vector<Float32> pylonFootprint;
        Float32 entryValues[4] = {};
        Uint32 panelTextures[2] = {};
        const cITRNTerrain* terrain = nullptr;
        Float32 cellSize = 0.0f;
        Uint32 verticesX = 0;
        Uint32 owner = 0;
        Uint32 mode = 0;
        std::vector<sKeptBridgePiece> pieces;
    };
    std::vector<sKeptBridge> mKeptBridges;
    // The kept occupants in address order, which a removal of the preview leaves alive.
    std::vector<cIVYROccupant*> mKeptBridgeOccupants;
    bool mbShowFeedback = true;
    Float32 mCellSize = 16.0f;
    Float32 mMaxRisePerCell = 0.0f;
    Uint32 mCellsX = 0;
    Uint32 mCellsZ = 0;
    Uint32 mVerticesX = 0;
    Uint32 mVerticesZ = 0;
    Sint32 mVertexStepOffsets[16] = {};
    std::vector<Uint32> mWaterBridges;
    std::vector<Uint32> mLandBridges;
    bool mbHasBridges = false;
    NetworkTuning mRules;
    const NetworkTypeRules* mpTypeRules = nullptr;
    Uint32 mNetworkType = 0;
    Uint32 mNetworkMask = 0;
    cKWRefPtr<cIVYROccupantFilter> mpOccupantFilter;

    // Solving the runs into pieces, the occupants of planned cells, realising the plan.
    using tCellKeySet = tVYRCellKeySet;
    static constexpr size_t kCellKeyBuckets = 100;
    // How far around a cell to solve its pieces' rules read.
    static constexpr Uint32 kPieceRuleRadius = 2;
    // The first runs whose cells inside the city this solve's look found without occupants and
    // noted empty, none of them a tunnel run; 0 while none are.
    size_t mPathRunsNotedEmpty = 0;
    // True when every cell to solve has a stored record.
    bool CollectCellsToSolve();
    // False for a neighbour outside the city.
    bool NeighbourKey(Uint32 key, Uint32 side, Uint32& out) const
    {
        const Sint32 x = static_cast<Sint32>(key & 0xffff) + kVYRNetworkSideDX[side & 3];
        const Sint32 z = static_cast<Sint32>(key >> 16) + kVYRNetworkSideDZ[side & 3];
        if (!IsInCity(x, z))
            return false;
        out = VYRPackCellKey(static_cast<Uint32>(x), static_cast<Uint32>(z));
        return true;
    }
    // Grows the cells to solve from the keys, using them up as it goes; mToSolveBits must hold
    // those in the city.
    void ExpandAlongConnections(std::vector<Uint32>& keys, Uint32 passes);
    // One cell's step of that growth, from its stored record: the neighbours it adds go to next.
    void _ExpandFromCell(Uint32 key, const VYRNetworkCellRecord& record, std::vector<Uint32>& next);
    // Adds a connected neighbour in the city that is not yet to solve, if its record lets it.
    [[gnu::noinline]] void _JoinAlongConnection(Uint32 neighbour, std::vector<Uint32>& next);
    // CollectCellsToSolve's seeds with the stored records it found for them (null for none), so
    // that the first step of the growth need not look them up again.
    struct sSeedCell
    {
        Uint32 key;
        const VYRNetworkCellRecord* record;
    };
    std::vector<sSeedCell> mSeedCells;
    // Whether no seed's first step of the growth can add a cell: the seeds lie in the city in a
    // straight line, each a side's step from the one before, and connect only towards the seeds
    // beside them.
    bool _SeedsGrowNothing(const std::vector<sSeedCell>& seeds) const;
    // The keys of the growth's current and next steps, kept for the next solve.
    std::vector<Uint32> mGrowKeys;
    std::vector<Uint32> mGrownKeys;
    // The cells to solve in the city, by their index there, while they grow along connections.
    cVYRIndexBits mToSolveBits;
    size_t _CityIndex(Uint32 key) const
    {
        return static_cast<size_t>(key >> 16) * mCellsX + (key & 0xffff);
    }
    void ExpandToNeighbourhood(const tCellKeySet& source, tCellKeySet& out, Uint32 radius);
    // The bounds of the squares of the radius around the source's cells; true when they lie in
    // the city and one look noted them all empty of network pieces.
    bool _IsNeighbourhoodEmpty(const tCellKeySet& source, Uint32 radius, Uint32 (&bounds)[4]);
    // _IsNeighbourhoodEmpty for count cells whose coordinates run from low to high.
    bool _IsBoxNeighbourhoodEmpty(const Uint32 (&low)[2], const Uint32 (&high)[2], size_t count,
                                  Uint32 radius, Uint32 (&bounds)[4]);
    void _ExpandCellByCell(const tCellKeySet& source, tCellKeySet& out, Uint32 radius,
                           const Uint32 (&bounds)[4]);
    // ExpandToNeighbourhood over bounds whose cells are all noted empty of network pieces: only
    // stored records can join, so the rows are walked a word of them at a time.
    void _ExpandOverEmptyArea(const tCellKeySet& source, tCellKeySet& out, Uint32 radius,
                              const Uint32 (&bounds)[4]);
    // The cells _ExpandOverEmptyArea adds, in the order they join.
    void _JoinOverEmptyArea(const tCellKeySet& source, Uint32 radius, const Uint32 (&bounds)[4],
                            std::vector<Uint32>& joined);
    // _JoinOverEmptyArea where the sources and the records of the area lie on the one row.
    void _JoinAlongRow(const tCellKeySet& source, Uint32 radius, const Uint32 (&bounds)[4],
                       Uint32 row, std::vector<Uint32>& joined);
    // The cells that joined; the touched cells' rectangle and the first cells to solve borrow
    // it too.
    std::vector<Uint32> mJoinedKeys;
    // SolvePieces' work set; true when it holds just the cells to solve, over empty land with a
    // cell to spare inside the city's far sides, and mWorkCells then holds them in its order.
    // Pending tells that the set is left empty, its keys waiting in mRowPlaces to be filed.
    bool _ExpandCellsToSolve(tCellKeySet& work, bool& pending);
    // A cell of the work set with its stored record, or null where it has none.
    struct sWorkCell
    {
        // Left unset when made by a resize that fills it.
        sWorkCell() {}
        sWorkCell(Uint32 cellKey, VYRNetworkCellRecord* cellRecord)
            : key(cellKey), record(cellRecord)
        {
        }
        Uint32 key;
        VYRNetworkCellRecord* record;
    };
    // The cells to solve as their set walks them, then the work set's cells in its order.
    std::vector<sWorkCell> mSourceCells;
    std::vector<sWorkCell> mWorkCells;
    // The cells to solve, all on one row from left to right with their records alone stored,
    // joining a work set over empty land: their keys in the order they join, then their places
    // in mSourceCells in that order, in mRowPlaces. Walk tells whether the cells to solve are
    // walked left to right (1), right to left without a gap between them (-1) or otherwise (0).
    void _JoinRowOfSources(Uint32 left, Uint32 right, Uint32 radius, int walk);
    // A bit per cell of that row not joined yet, from radius cells left of the first; in
    // mRowPlaces after the places joined, the place in mSourceCells of the cell at each.
    std::vector<Uint64> mRowLeft;
    std::vector<Uint32> mRowPlaces;
    // The places in the join of the keys in the work set's order.
    std::vector<Uint32> mRowWalk;
    // FitCells' stripping of such a work set; true when no fit can act on it either. Tells
    // too whether none of its records carries two network types or more.
    bool _StripWorkWithoutFits(bool& crossingFree);
    // MatchRuleSet over such a work set, true when it placed every cell; false, with no entry
    // added, when a cell would stay unsolved.
    bool _PlaceAllInOrder(const cVYRTransmogrifyRuleSet& set, Uint32 type);
    // The work set's cells not placed yet, by their index in the city.
    cVYRIndexBits mSolveLeft;
    // A bit per cell of the area walked for its stored records, rows of whole words; the
    // touched cells' rectangle borrows it too.
    std::vector<Uint64> mAreaRecordBits;
    std::vector<Uint64> mAreaAddedBits;
    // Per row of the area, its stored records not yet joined.
    std::vector<Uint32> mAreaRowsLeft;
    void ClampedCellRect(Uint32 x, Uint32 z, Uint32 radius, Uint32 (&rect)[4]) const
    {
        rect[0] = x > radius ? x - radius : 0;
        rect[1] = z > radius ? z - radius : 0;
        rect[2] = mCellsX ? std::min(x + radius, mCellsX - 1) : 0;
        rect[3] = mCellsZ ? std::min(z + radius, mCellsZ - 1) : 0;
    }
    void FitCells(tCellKeySet& work, tCellKeySet& rejected, bool strip);
    bool FitRoadCell(VYRNetworkCellRecord& record, Uint32 type, tCellKeySet& work, bool inWork);
    bool FitRailCell(VYRNetworkCellRecord& record, Uint32 type, tCellKeySet& work, bool inWork);
    void FindDiagonalChains(const VYRNetworkCellRecord& record, bool (&flags)[4], Uint32 type);
    // Whether the type's tile rules may place a piece on the record's cell.
    bool IsRuleLookupAllowed(const VYRNetworkCellRecord& record, Uint32 type) const;
    void MatchRuleSet(tCellKeySet& work, tCellKeySet& pending, tCellKeySet& unsolved,
                      const cVYRTransmogrifyRuleSet& set, Uint32 type);
    // The cell a piece of the rule for the key's cell goes to; false outside the city.
    bool _PieceTarget(const TransmogrifyPiece& piece, Uint32 key, Uint32& target) const;
    // Files the piece for the target cell, whose record is given, in the placed cells.
    void _AddPlacedCell(const TransmogrifyPiece& piece, Uint32 target, VYRNetworkCellRecord* record)
    {
        if (record)
            record->placedIndex = static_cast<Sint32>(mPlacedCells.size());
        mPlacedCells.push_back({piece.pieceId, piece.orientation, target});
    }
    // SolvePieces' last steps, once the rule sets are matched: the result.
    Uint32 _CountSolvedRuns(Uint32 force);
    bool FindCellPiece(Uint32 x, Uint32 z, Uint32 type, Uint32& pieceId, Uint8& rotation,
                       bool& mirrored);
    // CreateCellOccupants with the piece given.
    bool BuildCellOccupants(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                            std::vector<cIVYROccupant*>* occupants);
    // What BuildCellOccupants reads of the piece rules for a piece on cells of some types; a run
    // of cells of one piece and the same types looks once.
    struct sPieceLookup
    {
        bool looked = false;
        Uint32 pieceId = 0;
        Uint32 typeMask = 0;
        // The network types of the mask.
        Uint32 types = 0;
        const PieceEntry* entry = nullptr;
        // Whether one of the types has a piece group, so that the piece may have an exemplar.
        bool grouped = false;
    };
    void _LookUpPiece(sPieceLookup& lookup, Uint32 pieceId, Uint32 typeMask)
    {
        if (!lookup.looked || lookup.pieceId != pieceId || lookup.typeMask != typeMask)
            _ReadPieceLookup(lookup, pieceId, typeMask);
    }
    void _ReadPieceLookup(sPieceLookup& lookup, Uint32 pieceId, Uint32 typeMask);
    bool _BuildCellOccupants(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                             const sPieceLookup& lookup, std::vector<cIVYROccupant*>* occupants);
    void CreatePreBuiltPieceOccupant(VYRNetworkCellRecord& record,
                                     std::vector<cIVYROccupant*>* occupants, bool usable,
                                     Uint32 pieceId, Uint8 orientation, Uint32 anchorX,
                                     Uint32 anchorZ, Uint32 customPathId);
    void ClearConflictingOccupants(Uint32 x, Uint32 z, cIVYROccupantFilter* filter)
    {
        if (filter && mpOccupantManager && !_IsUnfiledCellOfEmptyArea(x, z))
            _ClearCellOccupants(x, z, *filter);
    }
    // Group 0 is the tool type's piece group.
    cKWRefPtr<cIKWExemplar> GetPieceExemplar(Uint32 pieceId, Uint32 group);
    void ApplyPieceExemplar(cIVYRNetworkOccupant* occupant, Uint32 pieceId,
                            const Float32 (&offset)[3], Uint8 rotation, Uint32 group);
    const PieceEntry* FindPieceEntry(Uint32 pieceId) const;
    // 0 on the ground, 1 raised below the column height, 2 above it.
    Uint32 ElevationClass(const VYRNetworkCellRecord& record) const;
    bool NeighbourHasOtherTypeX(Uint32 x, Uint32 z, Uint32 mask);
    bool NeighbourHasOtherTypeZ(Uint32 x, Uint32 z, Uint32 mask);
    // Merges the pending edge connections into their records and empties the list.
    void ApplyPendingEdges();
    const IntersectionRule* FindIntersectionRule(Uint32 ruleId) const;
    // The record's corner heights from the planned vertex heights.
    void ReadPlannedCornerHeights(VYRNetworkCellRecord& record) const;
    void RefreshCellHeights(const tCellKeySet& keys);
    // The runs from solvedCount on are drawn as runs that cannot be built.
    void ShowUnbuildableRuns();
    // A new job that the commit of the type hands its pieces to; null for types without crews.
    cKWRefPtr<cVYRRoadConstructionJob> StartConstructionJob(Uint32 type);
    std::unique_ptr<cPXRectBitGrid> mpOccupantsOnLayout;
    // The last layout grid, kept for the next check over the same rectangle.
    std::unique_ptr<cPXRectBitGrid> mpSpareLayoutGrid;
    void _ReleaseLayoutGrid();
    // CheckLotsAlongPath over the cells into mpOccupantsOnLayout, which it may make from the
    // spare grid.
    bool _CheckLotsAlongPath(const std::vector<VYRNetworkCell>& cells, Sint64& cost,
                             cVYROccupantSet& occupants);
    // The network query's filter, made once: records are looked for around every planned cell.
    cKWRefPtr<cIVYROccupantFilter> mpPlacementFilter;

    // Crossings, rule layouts, one-way directions, heights, demolition and intersections.
    cVYRNetworkHeightSolver mVertexHeights;
    cVYRNetworkHeightSolver mVertexHeights2;
    std::vector<VYRFixedSpan> mFixedSpans;
    cIVYRConfirmDialog* mpConfirmDialog = nullptr;

private:
    // One attempt of the solve; false when the solve phase failed.
    bool _SolveAttempt(Uint32 type);
    void _SnapEnd(VYRNetworkCell& start, VYRNetworkCell& end, bool allowDiagonal);
    // True when it traced the path as the straight line of one-cell runs from start to end.
    bool _TracePath(const VYRNetworkCell& start, const VYRNetworkCell& end);
    // The span of one run across the path's axis, as _TracePath steps.
    struct sTraceRun
    {
        Sint32 min = 100000;
        Sint32 max = -100000;
        void Add(Sint32 v)
        {
            min = std::min(min, v);
            max = std::max(max, v);
        }
    };
    // Calls visit(run index, run, cell index) for each path cell of the first count runs, in
    // order, for a visit that leaves the path as it is.
    template <typename tVisit>
    void _ForEachRunCell(Uint32 count, tVisit&& visit) const
    {
        _ForEachRunCell(0, count, visit);
    }
    // The same from run first on.
    template <typename tVisit>
    void _ForEachRunCell(Uint32 first, Uint32 count, tVisit&& visit) const
    {
        const size_t runs = std::min<size_t>(count, mSegments.size());
        const size_t cells = mPathCells.size();
        for (size_t r = first; r < runs; ++r)
        {
            const VYRSegmentRecord& run = mSegments[r];
            for (Uint32 i = run.firstCell; i <= run.lastCell && i < cells; ++i)
                visit(static_cast<Uint32>(r), run, i);
        }
    }
    // _TracePath's runs, kept for the next drag.
    std::vector<sTraceRun> mTraceRuns;
    // A run of one cell for each of count steps from start, the first on start.
    void _AppendLine(VYRNetworkCell start, VYRNetworkCell step, Uint32 count);
    void _AlignWidePath(VYRNetworkCell& start, VYRNetworkCell& end, Uint32 type);
    void _ExtendDiagonalEnd(bool atStart);
    void _ClearPath();
    // The network occupant on the cell that the tool's filter accepts, with a reference.
    cKWRefPtr<cIVYRNetworkOccupant> _FindNetworkAt(Sint32 x, Sint32 z);
    // GetCellRecord for a cell without a stored record.
    VYRNetworkCellRecord* _ReadCellRecord(Uint32 key);
    // GetOrMakeCellRecord for a cell without a stored record, its height ranges the tolerance
    // around its corners.
    VYRNetworkCellRecord& _MakeCellRecord(Uint32 x, Uint32 z, Uint32 type, Float32 tolerance);
    // What _MakeCellRecord writes into a new record besides its place, read from the tool once
    // for a walk over many cells.
    struct sRecordMaking
    {
        Uint32 typeMask;
        Float32 tolerance;
        Uint32 verticesX;
        cITRNTerrain* terrain;
    };
    sRecordMaking _RecordMaking(Uint32 type, Float32 tolerance) const
    {
        return {1u << type, tolerance, mVerticesX, mpTerrain.get()};
    }
    // _MakeCellRecord's work on the record filed for the cell.
    static void _FillMadeRecord(VYRNetworkCellRecord& record, Uint32 x, Uint32 z,
                                sRecordMaking making);
    // PlanPathCells' work on the cell i of run r, whose record it answers; fresh tells whether
    // it made the record.
    VYRNetworkCellRecord& _PlanPathCell(Uint32 r, const VYRSegmentRecord& run, Uint32 i,
                                        Uint32 type, bool& fresh);
    // A planned record's corners are never planned below the water surface.
    void _KeepAboveWater(VYRNetworkCellRecord& record);
    // SetPathEdges' work one cell at a time.
    class cPathEdges;
    // PlanPathCells' work with edges on the leading straight runs of one cell each whose cells
    // all get made records, filed at once; answers how many runs it planned.
    Uint32 _PlanFreshRuns(cPathEdges& edges, Uint32 type);
    // _PlanFreshRuns' keys and records, kept for the next drag.
    std::vector<Uint32> mFreshKeys;
    std::vector<VYRNetworkCellRecord*> mFreshRecords;
    // PlanPathCellsAndEdges' request, which this class's PlanPathCells takes.
    bool mbEdgesWithPlan = false;
    void _FillVertexIndexes(VYRNetworkCellRecord& record) const
    {
        _FillVertexIndexes(record, mVerticesX);
    }
    static void _FillVertexIndexes(VYRNetworkCellRecord& record, Uint32 verticesX)
    {
        const Uint32 x = record.x, z = record.z;
        record.vertexIndex[0] = z * verticesX + x;
        record.vertexIndex[1] = (z + 1) * verticesX + x;
        record.vertexIndex[2] = (z + 1) * verticesX + x + 1;
        record.vertexIndex[3] = z * verticesX + x + 1;
    }

    // Path checks, tunnels, bridges and the city's edge.
    bool _IsPlainRun(Sint64 run) const
    {
        return run >= 0 && static_cast<size_t>(run) < mSegments.size() &&
               mSegments[static_cast<size_t>(run)].kind == kSegmentPlain;
    }
    bool _RunHasWater(Sint32 run) const;
    bool _IsWaterCell(Sint32 x, Sint32 z) const;
    bool _IsWaterWithoutJoinable(Sint32 x, Sint32 z);
    Float32 _CellSurfaceHeight(Sint32 x, Sint32 z) const;
    // The mean of the two corners on the code's side of the run's first and last cells.
    Float32 _RunSideHeight(Sint32 run, Uint32 code) const;
    bool _IsRunAreaFree(Sint32 run);
    // True when one look finds no occupant in the area of the first count runs' cells (tunnel
    // runs left out), which is then noted empty; false without a look where the area is larger
    // than the cells. While cells are noted, the look first takes in the cells a piece's rule
    // reads around them, noted empty with the area where none holds an occupant.
    bool _IsPathAreaEmpty(Uint32 count);
    // Its runs become bridge runs and it gets its pieces.
    void _AddBridgeCandidate(VYRBridgeCandidate candidate, bool computeDeck);
    void _LayOutCandidate(VYRBridgeCandidate& candidate);
    const BridgeEntry* _BridgeEntry(const VYRBridgeCandidate& candidate) const;
    bool _PlaceLeg(VYRNetworkCell start, VYRNetworkCell end, VYRNetworkCell step, Uint32 mask,
                   cIVYROccupantFilter* filter, bool fresh, Uint32 type,
                   std::vector<std::pair<VYRNetworkCell, VYRNetworkCell>>& crossings);
    bool _SolveBetween(VYRNetworkCell start, VYRNetworkCell end, bool fresh, Uint32 type);
    void _QueueExistingCell(VYRNetworkCellRecord& record, Uint32 key);

    // Solving the runs into pieces, the occupants of planned cells, realising the plan.
    bool _NeighbourHasOtherType(Uint32 x, Uint32 z, Uint32 mask, bool alongX);
    // The zoom model's offset and angle on a pre-built cell; false when it gets none.
    bool _ChooseZoomModelPlacement(const VYRNetworkCellRecord& record,
                                   cIVYRNetworkOccupant& occupant, Uint32 type, Uint8 orientation,
                                   Float32 (&offset)[3], Float32& angle);
    // The corners of the cell's piece at the record's heights.
    void _GetPieceCorners(const VYRNetworkCellRecord& record, Float32 (&corners)[4][3]) const;
    bool _BuildPlainPiece(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                          const sPieceLookup& lookup, std::vector<cIVYROccupant*>* occupants);
    // CreatePieceOccupant's plain piece, of this class itself.
    cVYRNetworkOccupant* _MakePlainPiece(VYRNetworkCellRecord& record,
                                         const Float32 (&corners)[4][3]);
    // BuildCellOccupants' steps after the piece is made: for a plain piece of this class's
    // making that is not raised, and for any other piece (false when it is no network piece).
    void _FilePlainPiece(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                         cVYRNetworkOccupant& piece, cIVYROccupant* occupant);
    bool _FileMadePiece(VYRNetworkCellRecord& record, const VYRPlacedCell& placed,
                        cIKWExemplar* exemplar, const PieceEntry* entry, Uint32 elevation,
                        cIVYROccupant* created);
    void _InsertPlanned(VYRNetworkCellRecord& record, cIVYROccupant* occupant);
    // Realising a commit over an area that one look found without occupants: a cell's first
    // clearing then finds nothing, as long as every piece filed lies within its own cell and
    // nothing else was met. The area is only looked at when it is no larger than the cells.
    void _BeginFilingOnEmptyArea(const std::vector<VYRPlacedCell>& cells);
    // True, and the cell noted filed, for a cell of the area not filed before.
    [[gnu::always_inline]] bool _IsUnfiledCellOfEmptyArea(Uint32 x, Uint32 z)
    {
        if (!mbFilingOnEmpty || x < mFilingRect[0] || x > mFilingRect[2] || z < mFilingRect[1] ||
            z > mFilingRect[3])
            return false;
        return mFiledCells.AddIfClear(static_cast<size_t>(z) * mCellsX + x);
    }
    // ClearConflictingOccupants' look at the cell and its clearing, once the cell needs them.
    void _ClearCellOccupants(Uint32 x, Uint32 z, cIVYROccupantFilter& filter);
    // Only while the pieces are filed over an empty area.
    void _NoteFiledPiece(const VYRNetworkCellRecord& record, cIVYROccupant* occupant);
    void _NoteFiledBox(const VYRNetworkCellRecord& record, const Float32 (&low)[3],
                       const Float32 (&high)[3]);
    // The plain piece this class's CreatePieceOccupant made last (borrowed); while a cell's
    // pieces are built, only the piece handed back as exactly that class.
    cVYRNetworkOccupant* mpMadePlainPiece = nullptr;
    bool mbFilingOnEmpty = false;
    // While filing over an empty area: the occupant manager is of exactly the city's class, so
    // its cell edges are known without asking it for each piece.
    bool mbManagerCellEdgesKnown = false;
    Uint32 mFilingRect[4] = {};
    cVYRIndexBits mFiledCells;
    void _UpdateJoinedPiece(VYRNetworkCellRecord& record, const VYRPlacedCell& placed);
    void _DrawLayoutCells(const VYRRuleLayout& layout, bool previewOnly);
    // The result of a solve: the plan realised, then built or kept as the preview.
    // The commit of a solved plan: the old layout goes, heights are written, cells re-queued.
    void _CommitSolvedHeights();
    void _RealizeSolvedPath(bool commit, cIVYRRoadConstructionJob* job);
    // Takes the preview off the city; the kept bridge pieces stay alive for the next move when
    // keepBridges, else they are shut down and forgotten.
    void _RemovePreviewOccupants(bool keepBridges);
    void _DropKeptBridges();
    void _ShutDownKeptBridges(const std::vector<sKeptBridge>& bridges);
    void _KeepBridgeHead(const VYRBridgeCandidate& candidate, const BridgeEntry& entry,
                         sKeptBridge& out) const;
    void _KeepBridgePiece(const VYRBridgePiece& piece, const VYRNetworkCellRecord* record,
                          cIVYROccupant* occupant, sKeptBridgePiece& out) const;
    void _ReadKeptGround(const VYRBridgePiece& piece, const Uint32 (&vertices)[4],
                         cIVYROccupant* occupant, Float32 (&out)[5]) const;
    bool _KeptBridgeStays(const sKeptBridge& kept, const VYRBridgeCandidate& candidate,
                          const BridgeEntry& entry);
    void _ShowKeptBridge(const sKeptBridge& kept, std::vector<cIVYROccupant*>* occupants);
    bool _IsKeptBridgeOccupant(cIVYROccupant* occupant) const;

    // Crossings, rule layouts, one-way directions, heights, demolition and intersections.
    void _WithdrawPlacedCell(std::vector<VYRPlacedCell>& placed, size_t index);
    // Opens every occupant a rebuild made and drops the list's references.
    void _FinishCreatedOccupants(std::vector<cIVYROccupant*>& created);

    // Cells found without a network while one solve runs (nothing files or removes occupants
    // then), so that the records looked for around every planned cell ask the city once.
    bool _SolveAttemptOnce(Uint32 type);
    bool _IsCellKnownEmpty(Uint32 x, Uint32 z) const
    {
        return x < mCellsX && z < mCellsZ && mEmptyCells.Has(static_cast<size_t>(z) * mCellsX + x);
    }
    void _NoteEmptyCell(Uint32 x, Uint32 z);
    // Touches the cells of the rectangle (x0, z0, x1, z1) that have records, as CollectTouchedCells
    // would one by one, when all its cells inside the city are known empty; false, touching
    // none, when they are not.
    bool _TouchKnownEmptyRect(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1);
    // The touched cells' records by key as _TouchKnownEmptyRect found them, and whether one in
    // its rectangle lies in a tunnel. A solve of the vertex heights holds them while it runs:
    // nothing it calls erases a record or touches another cell.
    std::vector<std::pair<Uint32, VYRNetworkCellRecord*>> mRectRecords;
    bool mbRectHasTunnel = false;
    bool mbTouchedByRect = false;
    bool mbRectRecordsHeld = false;
    bool _AreRectRecordsHeld() const
    {
        return mbRectRecordsHeld && mRectRecords.size() == mCellsTouched.Keys().size();
    }
    // The held records are the touched cells' records after the solve too: the rectangle
    // touched the cells, and the store has dropped no record since.
    Uint32 mRectRecordsRenewals = 0;
    bool _AreRectRecordsCurrent() const
    {
        return mbTouchedByRect && mRectRecordsRenewals == mCellRecords.Renewals() &&
               mRectRecords.size() == mCellsTouched.Keys().size();
    }
    // A walk over the touched cells' records: the held ones in their order, or the one
    // GetCellRecord gives for each touched key in turn.
    struct sTouchedWalk
    {
        bool held;
        std::vector<std::pair<Uint32, VYRNetworkCellRecord*>>::const_iterator heldAt;
        tVYRCellKeySet::const_iterator keyAt;
    };
    sTouchedWalk _BeginTouchedWalk(bool held) const
    {
        return {held, mRectRecords.cbegin(), mCellsTouched.Keys().begin()};
    }
    // The next record (null for a key without one); false once all came.
    bool _NextTouchedRecord(sTouchedWalk& walk, const VYRNetworkCellRecord*& record);
    // The solved heights of the record's corners, or the tool's own answer for a vertex the
    // solve does not hold.
    void _ReadSolvedCornerHeights(const VYRNetworkCellRecord& record, Float32 (&heights)[4]);
    void _ReadCornerHeightsOneByOne(const VYRNetworkCellRecord& record, Float32 (&heights)[4]);
    // Whether the cells of the first runs, all plain, lie each once on the cells of a rectangle
    // inside the held one, which holds no record in a tunnel: their records are then the held
    // records inside it. The rectangle comes out as (x0, z0, x1, z1).
    bool _RunsFillHeldRect(Uint32 runs, Uint32 (&rect)[4]);
    // The last rectangle _TouchKnownEmptyRect found all noted empty, which its cells stay until
    // the notes are forgotten (nothing takes one back); none while x1 < x0.
    struct sKnownEmptyRect
    {
        Uint32 x0 = 1, z0 = 0, x1 = 0, z1 = 0;
    } mKnownEmptyRect;
    bool _IsInKnownEmptyRect(Uint32 x, Uint32 z) const
    {
        const sKnownEmptyRect& r = mKnownEmptyRect;
        return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1;
    }
    // Whether one look over the rectangle (x0, z0, x1, z1) finds no occupant the filter passes
    // (null: any); false without a look for a rectangle of more than `looks` cells, the looks
    // it saves.
    bool _IsAreaEmpty(const Uint32 (&rect)[4], size_t looks, cIVYROccupantFilter* filter);
    // Notes every cell of the rectangle empty when one look finds no network piece on any, and
    // answers whether it did.
    bool _NoteEmptyArea(const Uint32 (&rect)[4], size_t looks);
    // Whether every cell of the rectangle is noted empty already, so that _NoteEmptyArea's
    // look could find nothing; false too where that look would not be asked.
    bool _IsAreaKnownEmpty(const Uint32 (&rect)[4], size_t looks) const;
    // Notes the rectangle's cells inside the city empty: no occupant at all was found there.
    void _NoteEmptyCells(const Uint32 (&rect)[4]);
    void _ForgetEmptyCells();
    cVYRIndexBits mEmptyCells;
    // The pinned vertices the corner solve has fixed so far.
    cVYRIndexBits mPinsAtGround;
    // A run of fixed corners solved as it stands, each vertex once, and a bit by vertex whose
    // marks lie in the words of the lowest to the highest vertex marked.
    std::vector<std::pair<Uint32, Float32>> mFixedRun;
    Uint32 mFixedRunLowest = 0xffffffffu, mFixedRunHighest = 0;
    std::vector<Uint64> mFixedRunBits;
    // The shape limits of one record keep a level run (see CellShapesKeepLevelRun); the types
    // whose limits were checked gather in checkedTypes.
    bool _CellShapesKeepLevel(const VYRNetworkCellRecord& record, Uint32& checkedTypes) const;
    // Room for most vertices of a new run, with the marks of the city's vertices cleared.
    void _BeginFixedRun(size_t most);
    bool mbNoteEmptyCells = false;
    // Rule layouts: the keys of the footprint cells inside the city, appended.
    void _RuleLayoutKeys(const VYRRuleLayout& layout, const IntersectionRule& rule,
                         std::vector<Uint32>& keys) const;
    // SetRuleLayoutCells with the layout's rule already found.
    void _SetRuleLayoutCells(const VYRRuleLayout& layout, const IntersectionRule& rule,
                             Uint8 value);
};
