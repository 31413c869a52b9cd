/*
 * Gives callers one abstract interface for dragging out network pieces, solving their path and
 * heights, turning cells into occupants and demolishing them again. It has no data members, so the
 * path, the overrides and the failure reason live in the implementing class. Callers reach a tool
 * through the network manager's GetPlacementTool, which either lends the tool it keeps or makes a
 * new one with a reference count of 0. Failures are numbers that the tool can turn into text.
 */
#pragma once

#include "networks/placement/VYRNetworkPlacementRecords.h"
#include "util/cIKWUnknown.h"

#include <vector>

// Where the signatures below name these types they use pointers or references, so declarations are
// enough; code that looks inside one needs its full header.
class cIKWString;
class cIVYRNetworkOccupant;
class cIVYRNetworkView;
class cIVYROccupant;
class cIVYRRoadConstructionJob;
struct NetworkTuning;

constexpr Uint32 kVYRNetworkPlacementToolIID = 0x0a74ca15;

// Failure reasons are the instances of texts in this group.
constexpr Uint32 kVYRNetworkFailureTextGroup = 0x2a592fd1;
// The number is itself the text's instance id, so changing a value selects another text: a blocked
// cell pairs group 0x2a592fd1 with instance 0xf0000002.
constexpr Uint32 kVYRNetworkFailStartInWater = 0xf0000001;
constexpr Uint32 kVYRNetworkFailBlocked = 0xf0000002;
constexpr Uint32 kVYRNetworkFailWaterBridge = 0xf0000003;
constexpr Uint32 kVYRNetworkFailTunnel = 0xf0000004;
constexpr Uint32 kVYRNetworkFailRuleLayout = 0xf0000005;
constexpr Uint32 kVYRNetworkFailVertexHeights = 0xf0000006;
constexpr Uint32 kVYRNetworkFailPieces = 0xf0000007;
constexpr Uint32 kVYRNetworkFailCornerHeights = 0xf0000008;
// Said by the bridge chooser when none of the bridges offered fits the crossing.
constexpr Uint32 kVYRNetworkFailNoBridge = 0xf0000009;

// The tool that turns a dragged line of cells into network pieces, one per network type.
class cIVYRNetworkPlacementTool : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void Reset() = 0;
    virtual bool CreateNetworkView(cIVYRNetworkView** out) = 0;
    // The type is signed here, while the other calls take it unsigned. A value of -1 converts to
    // 0xffffffff, which is above the last network type, 12.
    virtual bool PlaceBetween(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 flagsMask,
                              cIVYRNetworkPlacementTool* secondTool, bool fresh, Sint32 type) = 0;
    virtual bool PlaceSinglePiece(Sint32 x, Sint32 z, Uint32 pieceId, Uint32 usable,
                                  Uint32 type) = 0;
    virtual Uint32 GetPieceEdgeAt(Uint32 x, Uint32 z, Uint32 type) = 0;
    virtual void RemoveInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, bool commit) = 0;
    virtual void SetDirty() = 0;
    virtual void Refresh() = 0;
    virtual void ClearFailureReason() = 0;
    virtual bool HasFailureReason() const = 0;
    virtual void GetFailureReasonText(cIKWString& out) = 0;
    virtual void RemovePreviewOccupants() = 0;
    virtual void ClearHighlights() = 0;
    // The end cell is snapped in place; both cells may move sideways for a wide type.
    virtual bool BuildPath(VYRNetworkCell& start, VYRNetworkCell& end, bool allowDiagonal,
                           Uint32 type) = 0;
    // Returns nothing, unlike BuildPath and SolveOwnPath, so a caller has to ask for the outcome
    // separately.
    virtual void SolveAndBuild(bool commit, bool allowDiagonal, bool allowExtension,
                               Uint32 type) = 0;
    virtual Uint32 EstimateCost() = 0;
    virtual bool SetShowFeedback(bool show) = 0;
    virtual void SetDragPoints(const std::vector<VYRNetworkCell>& points) = 0;
    // The caller owns the resulting copy of the cells; passing an empty vector ensures that
    // nothing older is mixed into it.
    virtual void GetPathCells(std::vector<VYRNetworkCell>& out) const = 0;
    virtual void SetSolvedCount(Uint32 count) = 0;
    virtual Uint32 GetSolvedCount() const = 0;
    virtual Uint32 GetStraightCount() const = 0;
    virtual Uint32 GetSegmentCount() const = 0;
    virtual bool IsPlainSegment(Uint32 index) const = 0;
    virtual bool GetLastSolvedCell(VYRNetworkCell& out) const = 0;
    virtual bool GetResultIds(std::vector<Uint32>& out) const = 0;
    virtual Sint32 GetPieceOverride() const = 0;
    virtual void SetPieceOverride(Sint32 index) = 0;
    virtual Float32 GetHeightOverride() const = 0;
    virtual void SetHeightOverride(Float32 height) = 0;
    virtual bool VisitBridgeEntry(cIKWString& name, Uint32 entryIndex) const = 0;
    // Signed, while VisitBridgeEntry and GetBridgeEntryPair take an unsigned index: test for a
    // negative value before passing it on, since -1 would arrive as 4294967295.
    virtual Sint32 GetLastBridgeCandidateEntry() const = 0;
    virtual bool GetLastBridgeCandidateDeck(Float32& out) const = 0;
    virtual bool GetLastBridgeCandidateBaseHeight(Float32& out) const = 0;
    virtual Uint8 GetLastBridgeCandidateFlag() const = 0;
    virtual bool GetBridgeEntryPair(Uint32 entryIndex, Uint32& first, Uint32& second) const = 0;
    virtual bool GetFirstEdgeConnection(VYREdgeConnectionInfo& out) const = 0;
    virtual Uint32 GetRuleWord2() const = 0;
    virtual Uint32 GetRuleWord5() const = 0;
    virtual Uint32 GetRuleWord6() const = 0;
    virtual void GetExtents(Uint32& a, Uint32& b) const = 0;
    virtual bool IsSurfaceTool() const = 0;
    virtual Uint32 GetRuleWord4() const = 0;
    virtual void GetTuning(NetworkTuning& out) const = 0;
    virtual void RunIntersectionQueries() = 0;
    // Takes the pieces out of the city and mends what they leave; the list is not changed.
    virtual bool DemolishPieces(const std::vector<cIVYRNetworkOccupant*>& pieces) = 0;
    // Takes the reason from the caller, for example kVYRNetworkFailTunnel, where
    // GetFailureReasonText has no such argument and depends on the tool's own state.
    virtual void GetFailureReasonString(Uint32 reason, cIKWString& out) = 0;
    virtual bool SolveOwnPath(bool allowDiagonal, bool allowExtension) = 0;
    // The record is not const, so its fields may differ after the call; DrawCellFeedback and
    // AddCellVertices promise to leave theirs alone.
    virtual cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) = 0;
    virtual void RealizeCells(const std::vector<VYRPlacedCell>& cells,
                              std::vector<cIVYROccupant*>* occupants, bool all) = 0;
    // Solving and committing are separate calls, so the result of this one can be checked before
    // CommitVertexHeights is called.
    virtual bool SolveCornerHeights(Uint32 type) = 0;
    virtual void CommitVertexHeights(std::vector<Uint32>& changed) = 0;
    virtual void DrawCellFeedback(const VYRNetworkCellRecord& record, Uint32 colour) = 0;
    virtual Uint32 UpdateHighlights(Uint32 count) = 0;
    virtual void DemolishLayoutOccupants() = 0;
    // This and the next three queries take neither a cell nor a type, so they answer for the tool
    // as a whole; HasNetworkAt and IsCellBlocked answer for one place.
    virtual bool UsesBridges() const = 0;
    virtual bool UsesTunnels() const = 0;
    virtual bool ChecksWater() const = 0;
    virtual bool ExtendsDiagonalEnds() const = 0;
    // The cell is unsigned here but signed in PlaceBetween and RemoveInRect. A coordinate of -1
    // arrives as 4294967295, which only a test against the upper bound can catch.
    virtual bool HasNetworkAt(Uint32 x, Uint32 z) = 0;
    virtual Uint32 CheckStartCell(Uint32 count) = 0;
    virtual bool IsCellBlocked(Uint32 x, Uint32 z, Uint32 type) = 0;
    virtual Uint32 CheckBlockedCells(Uint32 count, Uint32 type, bool quiet) = 0;
    virtual Uint32 CheckWaterCells(Uint32 count) = 0;
    virtual void BeforeCommitCells() = 0;
    virtual void PlanPathCells(Uint32 type) = 0;
    virtual bool CreateCellOccupants(VYRNetworkCellRecord& record,
                                     std::vector<cIVYROccupant*>* occupants) = 0;
    // The height of a vertex: the vertex solve's where it holds one, else the tool's own.
    virtual Float32 GetVertexHeight(Uint32 vertex) const = 0;
    virtual Float32 AdjustHeight(Float32 height) const = 0;
    virtual void AfterRealizeCells() = 0;
    virtual void AddCellVertices(const VYRNetworkCellRecord& record) = 0;
    virtual bool FitRunsToSpanPlanes() = 0;
    virtual void AddLayerCellConstraints(Uint32 cellKey) = 0;
    virtual void ReadTuning(Uint32 tuningInstance) = 0;
    // An edge word packs one byte a side, side s at bit 8 * s. For example 0x00020002 has code 2
    // on sides 0 and 2, the -x and +x neighbours, and VYRConnectionMask turns it into 5.
    virtual void ApplyEdgeFlags(cIVYRNetworkOccupant* occupant, Uint32 edgeWord) = 0;
    // A zoning change over the cells, bracketed by the two updates; no tool acts on it yet.
    virtual void BeginUpdate() = 0;
    // An override must repeat these five parameter types exactly; with another list it would hide
    // this method and leave the derived class abstract.
    virtual void OnZoningChange(Sint32, Sint32, Sint32, Sint32, Uint32) = 0;
    virtual void EndUpdate() = 0;
};
