#include "networks/placement/cVYRNetworkPlacementTool.h"

#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWMessage.h"
#include "terrain/cITRNTerrain.h"
#include "util/cIKWString.h"

cVYRNetworkPlacementTool::cVYRNetworkPlacementTool(Uint32 networkType)
    : mOtherNetworkMask(kSurfaceNetworkMask & ~(1u << networkType)), mNetworkType(networkType)
{
    mCellsToSolve.reserve(100);
    mCellsTouched.reserve(100);
    mPinnedVertices.reserve(100);
}

cVYRNetworkPlacementTool::~cVYRNetworkPlacementTool()
{
    cVYRNetworkPlacementTool::Shutdown();
}

bool cVYRNetworkPlacementTool::QueryInterface(Uint32 iid, void** out)
{
    if (iid == 1 || iid == kVYRNetworkPlacementToolIID)
        *out = static_cast<cIVYRNetworkPlacementTool*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNetworkPlacementTool::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRNetworkPlacementTool::Release()
{
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRNetworkPlacementTool::Init()
{
    mbInitialized = true;
    return true;
}

bool cVYRNetworkPlacementTool::Shutdown()
{
    mbInitialized = false;
    return true;
}

void cVYRNetworkPlacementTool::Reset()
{
    mCellRecords.Clear();
    ClearHighlights();
    RemovePreviewOccupants();
    mDragPoints.clear();
    mPathCells.clear();
    mPieceOverride = -1;
    mHeightOverride = -1.0f;
    mResultIds.clear();
    ClearFailureReason();
    mExtraCells.clear();
}

bool cVYRNetworkPlacementTool::CreateNetworkView(cIVYRNetworkView**)
{
    return false;
}

bool cVYRNetworkPlacementTool::PlaceBetween(Sint32, Sint32, Sint32, Sint32, Uint32,
                                            cIVYRNetworkPlacementTool*, bool, Sint32)
{
    return false;
}

bool cVYRNetworkPlacementTool::PlaceSinglePiece(Sint32, Sint32, Uint32, Uint32, Uint32)
{
    return false;
}

Uint32 cVYRNetworkPlacementTool::GetPieceEdgeAt(Uint32, Uint32, Uint32)
{
    return 0;
}

void cVYRNetworkPlacementTool::GetFailureReasonText(cIKWString& out)
{
    GetFailureReasonString(mFailureReason, out);
}

void cVYRNetworkPlacementTool::RemovePreviewOccupants()
{
    mPreviewOccupants.clear();
}

void cVYRNetworkPlacementTool::ClearHighlights()
{
    mHighlighted.clear();
}

bool cVYRNetworkPlacementTool::BuildPath(VYRNetworkCell&, VYRNetworkCell&, bool, Uint32)
{
    return false;
}

void cVYRNetworkPlacementTool::SolveAndBuild(bool, bool, bool, Uint32) {}

Uint32 cVYRNetworkPlacementTool::EstimateCost()
{
    return 0;
}

void cVYRNetworkPlacementTool::SetSolvedCount(Uint32 count)
{
    mSolvedCount = count;
}

bool cVYRNetworkPlacementTool::IsPlainSegment(Uint32 index) const
{
    return index < mSegments.size() && mSegments[index].kind == kSegmentPlain;
}

bool cVYRNetworkPlacementTool::GetLastSolvedCell(VYRNetworkCell& out) const
{
    if (mSolvedCount == 0 || mSolvedCount > mSegments.size())
        return false;
    const Uint32 last = mSegments[mSolvedCount - 1].lastCell;
    if (last >= mPathCells.size())
        return false;
    out = mPathCells[last];
    return true;
}

bool cVYRNetworkPlacementTool::GetResultIds(std::vector<Uint32>& out) const
{
    out = mResultIds;
    return !out.empty();
}

bool cVYRNetworkPlacementTool::VisitBridgeEntry(cIKWString&, Uint32) const
{
    return false;
}

Sint32 cVYRNetworkPlacementTool::GetLastBridgeCandidateEntry() const
{
    return mBridgeCandidates.empty() ? -1
                                     : static_cast<Sint32>(mBridgeCandidates.back().entryIndex);
}

bool cVYRNetworkPlacementTool::GetLastBridgeCandidateDeck(Float32& out) const
{
    if (mBridgeCandidates.empty())
        return false;
    out = mBridgeCandidates.back().deckHeight;
    return true;
}

bool cVYRNetworkPlacementTool::GetLastBridgeCandidateBaseHeight(Float32& out) const
{
    if (mBridgeCandidates.empty())
        return false;
    out = mBridgeCandidates.back().baseHeight;
    return true;
}

Uint8 cVYRNetworkPlacementTool::GetLastBridgeCandidateFlag() const
{
    return mBridgeCandidates.empty() ? 0 : mBridgeCandidates.back().valley;
}

bool cVYRNetworkPlacementTool::GetBridgeEntryPair(Uint32, Uint32&, Uint32&) const
{
    return false;
}

bool cVYRNetworkPlacementTool::GetFirstEdgeConnection(VYREdgeConnectionInfo& out) const
{
    if (mEdgeConnections.empty())
        return false;
    const VYREdgeConnection& first = mEdgeConnections.front();
    out = {first.x, first.z, first.kind, first.flag};
    return true;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord2() const
{
    return 0;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord5() const
{
    return 0;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord6() const
{
    return 0;
}

void cVYRNetworkPlacementTool::GetExtents(Uint32& a, Uint32& b) const
{
    a = 1;
    b = 1;
}

Uint32 cVYRNetworkPlacementTool::GetRuleWord4() const
{
    return 0;
}

void cVYRNetworkPlacementTool::GetTuning(VYRNetworkTuning&) const {}

void cVYRNetworkPlacementTool::RunIntersectionQueries() {}

bool cVYRNetworkPlacementTool::DemolishPieces(const std::vector<cIVYRNetworkOccupant*>&)
{
    mbDirty = true;
    return true;
}

void cVYRNetworkPlacementTool::GetFailureReasonString(Uint32, cIKWString& out)
{
    out.FromChar("", 0);
}

cIVYROccupant* cVYRNetworkPlacementTool::CreatePieceOccupant(Uint32, VYRNetworkCellRecord&)
{
    return nullptr;
}

void cVYRNetworkPlacementTool::RealizeCells(const std::vector<VYRPlacedCell>&,
                                            std::vector<cIVYROccupant*>*, bool)
{
}

bool cVYRNetworkPlacementTool::SolveCornerHeights(Uint32)
{
    return true;
}

void cVYRNetworkPlacementTool::CommitVertexHeights(std::vector<Uint32>&) {}

void cVYRNetworkPlacementTool::DrawCellFeedback(const VYRNetworkCellRecord&, Uint32) {}

Uint32 cVYRNetworkPlacementTool::UpdateHighlights(Uint32 count)
{
    return count;
}

void cVYRNetworkPlacementTool::DemolishLayoutOccupants()
{
    ClearHighlights();
}

bool cVYRNetworkPlacementTool::HasNetworkAt(Uint32, Uint32)
{
    return false;
}

Uint32 cVYRNetworkPlacementTool::CheckStartCell(Uint32 count)
{
    return count;
}

bool cVYRNetworkPlacementTool::IsCellBlocked(Uint32, Uint32, Uint32)
{
    return false;
}

Uint32 cVYRNetworkPlacementTool::CheckBlockedCells(Uint32 count, Uint32, bool)
{
    return count;
}

Uint32 cVYRNetworkPlacementTool::CheckWaterCells(Uint32 count)
{
    return count;
}

void cVYRNetworkPlacementTool::PlanPathCells(Uint32) {}

bool cVYRNetworkPlacementTool::CreateCellOccupants(VYRNetworkCellRecord&,
                                                   std::vector<cIVYROccupant*>*)
{
    return false;
}

Float32 cVYRNetworkPlacementTool::GetVertexHeight(Uint32 vertex) const
{
    return mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(vertex) : 0.0f;
}

void cVYRNetworkPlacementTool::AddCellVertices(const VYRNetworkCellRecord&) {}

bool cVYRNetworkPlacementTool::FitRunsToSpanPlanes()
{
    return true;
}

void cVYRNetworkPlacementTool::ApplyEdgeFlags(cIVYRNetworkOccupant*, Uint32) {}

bool cVYRNetworkPlacementTool::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessageViewZRChange3)
        if (const auto* zoom = static_cast<const Uint32*>(message->GetDataPointer(2)))
            mViewZoom = *zoom;
    return true;
}

bool cVYRNetworkPlacementTool::SolvePath(bool, cIVYRRoadConstructionJob*, bool, bool, Uint32)
{
    return true;
}

VYRNetworkCellRecord* cVYRNetworkPlacementTool::GetCellRecord(Uint32 key)
{
    return mCellRecords.Find(key);
}

VYRNetworkCellRecord& cVYRNetworkPlacementTool::GetOrMakeCellRecord(Uint32 x, Uint32 z, Uint32)
{
    return mCellRecords.FindOrInsert(VYRPackCellKey(x, z));
}

void cVYRNetworkPlacementTool::SetPathEdges(Uint32) {}

void cVYRNetworkPlacementTool::SetWideSeams(Uint32) {}

void cVYRNetworkPlacementTool::ApplyExtraCells() {}

bool cVYRNetworkPlacementTool::IsCellTouched(Uint32 x, Uint32 z) const
{
    return mCellsTouched.count(VYRPackCellKey(x, z)) > 0;
}
