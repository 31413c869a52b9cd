/*
 * Places, previews and refits network pieces that lie a tuned depth below the terrain. During a
 * drag, cell records carry the planned corner heights, mPlacedCells carries the shapes, and the
 * shared solver mVertexHeights settles the height of each vertex within the bounds that
 * ConstrainCellHeights and JoinCellCorners give it. CommitDrag lets the base tool plan and show
 * previews, then turns the path into built pieces when committing or forced. Preview pieces stay
 * in mPreviewPieces until they are built or RemovePreviewOccupants takes them away. RefitToTerrain
 * reuses the same records and solver outside a drag, so it clears that state before and after.
 */
#include "networks/underground/cVYRUndergroundNetworkTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/cVYRUndergroundConnectionOccupant.h"
#include "networks/underground/cVYRUndergroundOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{

// Refitted pieces may sink this far; they may not rise above their depth below the ground.
constexpr Float32 kUndergroundRefitLowest = -500.0f;
constexpr Uint32 kUndergroundRefitMargin = 2;
constexpr Float32 kUndergroundRefitTolerance = 0.001f;
// JoinCellCorners adds this to the vertex indices of joinable records, so that vertex 42 is joined
// as solver point 100042.
constexpr Uint32 kUndergroundLayerOffset = 100000;
// Straight runs: a walk along the network stops between two of them once it is deep enough.
constexpr Uint32 kUndergroundThroughCodes[] = {0x20002, 0x2000200, 0x301,
                                               0x30100, 0x3010000, 0x1000003};
// Pieces whose corners may lie at different heights.
constexpr Uint32 kUndergroundUnlevelledCodes[] = {0,     0x200,  0x300,  0x800,
                                                  0xa00, 0x1400, 0x4b00, 0x14e00};

} // namespace

cVYRUndergroundNetworkTool::cVYRUndergroundNetworkTool(Uint32 networkType)
    : cVYRNetworkPlacementTool(networkType)
{
}

// This only drops the references. Taking preview pieces out of the city is the work of
// RemovePreviewOccupants, which Shutdown calls while a drag is active.
cVYRUndergroundNetworkTool::~cVYRUndergroundNetworkTool()
{
    mPreviewPieces.clear();
    mTouchedPieces.clear();
}

// The subway has a tuning of its own; every other network type given to the tool reads the pipe's.
Uint32 cVYRUndergroundNetworkTool::_TuningInstance() const
{
    return GetNetworkType() == kVYRNetworkSubway ? kVYRSubwayTuningInstance
                                                 : kVYRPipeTuningInstance;
}

cIVYROccupantManager* cVYRUndergroundNetworkTool::_Occupants() const
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

void cVYRUndergroundNetworkTool::CornersOf(const VYRNetworkCellRecord& record,
                                           Float32 (&corners)[4][3]) const
{
    const cIVYRCity* city = VYRGetCity();
    // The cell size passes through an integer, which drops any fraction, and the size along x
    // serves both axes. With a size of 16, a corner one step beyond cell 3 lies at (3 + 1) * 16 =
    // 64.
    const Float32 size = city ? static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeX()))
                              : cVYRUndergroundOccupant::kCellSize;
    for (Uint32 k = 0; k < 4; ++k)
    {
        corners[k][0] = (record.x + kVYRNetworkCornerDX[k]) * size;
        corners[k][1] = record.cornerHeight[k];
        corners[k][2] = (record.z + kVYRNetworkCornerDZ[k]) * size;
    }
}

// Without a terrain all four heights are zero.
void cVYRUndergroundNetworkTool::GroundOf(Uint32 x, Uint32 z, Float32 (&heights)[4]) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    for (Uint32 k = 0; k < 4; ++k)
        heights[k] = terrain ? terrain->GetVertexAltitude(x + kVYRNetworkCornerDX[k],
                                                          z + kVYRNetworkCornerDZ[k])
                             : 0.0f;
}

// Null when the cell holds no piece of this tool's class, or when what was found does not answer
// as a buried piece. The returned pointer holds its own reference.
cKWRefPtr<cVYRUndergroundOccupant> cVYRUndergroundNetworkTool::_PieceAt(Uint32 x, Uint32 z) const
{
    cKWRefPtr<cIVYROccupant> found;
    cKWRefPtr<cVYRUndergroundOccupant> piece;
    if (FindUndergroundOccupantAtCell(static_cast<Sint32>(x), static_cast<Sint32>(z),
                                      found.AsOutParam(), GetPieceClassID()))
        KWQuery(found.get(), kVYRUndergroundOccupantIID, piece.AsOutParam());
    return piece;
}

// A second call during a drag does nothing, so the base tool is not initialised twice and the
// tuning stays the same until Shutdown.
bool cVYRUndergroundNetworkTool::Init()
{
    if (!mbDragActive)
    {
        mbDragActive = true;
        cVYRNetworkPlacementTool::Init();
        ReadTuning(_TuningInstance());
    }
    return true;
}

bool cVYRUndergroundNetworkTool::Shutdown()
{
    if (!mbDragActive)
        return true;
    mbDragActive = false;
    RemovePreviewOccupants();
    cVYRNetworkPlacementTool::Shutdown();
    return true;
}

// Preview pieces are this tool's own and are removed and shut down. Touched pieces were in the
// city before the drag and only lose their highlight. Pieces that CommitDrag built have already
// left mPreviewPieces, so they survive this call.
void cVYRUndergroundNetworkTool::RemovePreviewOccupants()
{
    cIVYROccupantManager* occupants = _Occupants();
    for (const cKWRefPtr<cVYRUndergroundOccupant>& piece : mPreviewPieces)
    {
        cIVYROccupant* occupant = piece->AsOccupant();
        occupant->SetHighlight(0, false);
        // A piece enters mPreviewPieces even if the manager refused to insert it, so the flag is
        // tested before asking for its removal.
        if (occupants && occupant->TestFlags(kVYROccupantFlagFiled))
            occupants->RemoveOccupant(occupant, false, 0);
        piece->Shutdown();
    }
    mPreviewPieces.clear();
    for (const cKWRefPtr<cVYRUndergroundOccupant>& piece : mTouchedPieces)
        piece->AsOccupant()->SetHighlight(0, false);
    mTouchedPieces.clear();
    cVYRNetworkPlacementTool::RemovePreviewOccupants();
    if (occupants)
        for (auto& [key, occupant] : mPreviewOccupants)
            occupants->RemoveOccupant(occupant.get(), true, 0);
    mPreviewOccupants.clear();
}

// If the exemplar cannot be loaded, the depth and offsets keep the values they had: the defaults,
// or those of an earlier read.
void cVYRUndergroundNetworkTool::ReadTuning(Uint32 instance)
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cKWRefPtr<cIKWExemplar> exemplar;
    if (resources &&
        resources->GetResource(
            cKWPersistResourceKey(kVYRUndergroundTuningType, kVYRUndergroundTuningGroup, instance),
            kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
        ApplyTuning(exemplar->GetPropertySet());
}

void cVYRUndergroundNetworkTool::ApplyTuning(const cIKWPropertyHolder* properties)
{
    if (!properties)
        return;
    GetPropertyFloat32(properties, kVYRPropTunnelDepth, mDepth);
    GetPropertyFloat32(properties, kVYRPropTunnelDepthOffset, mDepthOffset);
    GetPropertyFloat32(properties, kVYRPropTunnelSurfaceOffset, mSurfaceOffset);
    GetPropertyBool(properties, kVYRPropTunnelUseGround, mbUseGround);
}

bool cVYRUndergroundNetworkTool::HasNetworkAt(Uint32 x, Uint32 z)
{
    cKWRefPtr<cVYRUndergroundConnectionOccupant> connection;
    return _PieceAt(x, z) ||
           FindUndergroundConnectionAtCell(static_cast<Sint32>(x), static_cast<Sint32>(z),
                                           connection.AsOutParam(), GetPieceClassID());
}

Float32 cVYRUndergroundNetworkTool::GetVertexHeight(Uint32 vertex) const
{
    Float32 height = 0.0f;
    if (mVertexHeights.GetHeight(vertex, height))
        return height;
    return _GroundHeight(vertex);
}

// With the default depth of 15, ground at 100 gives 85. Without a terrain the altitude counts as
// 0, which gives -15.
Float32 cVYRUndergroundNetworkTool::_GroundHeight(Uint32 vertex) const
{
    return AdjustHeight(mpTerrain ? mpTerrain->GetVertexAltitudeByIndex(vertex) : 0.0f);
}

// Returns false only when no piece could be made. A new piece is shaped and given its ground
// heights here but is not yet in the city; inserting it is left to the caller, who learns from
// existing whether that is needed.
bool cVYRUndergroundNetworkTool::_GetOrCreatePiece(VYRNetworkCellRecord& record,
                                                   const VYRPlacedCell& entry,
                                                   cKWRefPtr<cVYRUndergroundOccupant>& out,
                                                   bool& existing)
{
    existing = true;
    out = _PieceAt(record.x, record.z);
    if (!out)
    {
        out = CreatePiece(record);
        if (!out)
            return false;
        existing = false;
    }
    // The preview flag follows the commit mode for found and new pieces alike. On a forced build
    // outside commit mode it is set here, and CommitDrag clears it again.
    if (mbCommitMode)
        out->ClearFlags(kVYRNetworkFlagPreview);
    else
        out->SetFlags(kVYRNetworkFlagPreview);
    // A piece already in the city keeps its shape and ground heights here; CommitDrag decides
    // whether its shape must change.
    if (existing)
        return true;
    out->SetPieceShape(entry.pieceId, entry.orientation);
    Float32 ground[4];
    GroundOf(record.x, record.z, ground);
    out->SetGroundHeights(ground);
    out->BuildWalls(false);
    out->BuildCap(false);
    return true;
}

// A cell that already holds a piece gets no preview: its piece is highlighted and remembered in
// mTouchedPieces, so that the highlight can be taken off later. Records that are not planned are
// refused.
bool cVYRUndergroundNetworkTool::CreateCellOccupants(VYRNetworkCellRecord& record,
                                                     std::vector<cIVYROccupant*>*)
{
    if (!record.planned)
        return false;
    if (cKWRefPtr<cVYRUndergroundOccupant> there = _PieceAt(record.x, record.z))
    {
        mTouchedPieces.push_back(there);
        there->AsOccupant()->SetHighlight(1, false);
        return true;
    }
    // The preview lies at the plain depth below each corner, for example 100 - 15 = 85, and not at
    // the solved heights. Working on a copy keeps these values out of the stored record, whose
    // heights the commit uses.
    VYRNetworkCellRecord planned = record;
    Float32 ground[4];
    GroundOf(record.x, record.z, ground);
    for (Uint32 k = 0; k < 4; ++k)
        planned.cornerHeight[k] = ground[k] - mDepth;
    // Without a valid index into mPlacedCells, the cell's edge word stands in as the piece id,
    // with orientation 0.
    VYRPlacedCell entry = {record.edges[GetNetworkType()], 0, VYRPackCellKey(record.x, record.z)};
    if (record.placedIndex >= 0 && static_cast<size_t>(record.placedIndex) < mPlacedCells.size())
        entry = mPlacedCells[record.placedIndex];
    cKWRefPtr<cVYRUndergroundOccupant> piece;
    bool existing = false;
    if (!_GetOrCreatePiece(planned, entry, piece, existing))
        return false;
    cIVYROccupant* occupant = piece->AsOccupant();
    occupant->ClearFlags(Uint8(kVYROccupantFlagFiled));
    piece->NotifyPreview(true);
    // A preview shows through the ground.
    piece->SetFlags(kVYRNetworkFlagTranslucent);
    if (!existing)
        if (cIVYROccupantManager* occupants = _Occupants())
            record.inserted = occupants->InsertOccupant(occupant, 0) ? 1 : 0;
    mPreviewPieces.push_back(piece);
    occupant->SetHighlight(1, false);
    return true;
}

void cVYRUndergroundNetworkTool::DrawCellFeedback(const VYRNetworkCellRecord& record, Uint32)
{
    // The argument is const, while CreateCellOccupants notes the insertion in the record, so the
    // stored record is looked up by its key. A cell without a stored record shows nothing.
    if (VYRNetworkCellRecord* stored = mCellRecords.Find(VYRPackCellKey(record.x, record.z)))
        CreateCellOccupants(*stored, nullptr);
}

cIVYROccupant* cVYRUndergroundNetworkTool::CreatePieceOccupant(Uint32, VYRNetworkCellRecord& record)
{
    cKWRefPtr<cVYRUndergroundOccupant> piece = CreatePiece(record);
    if (!piece)
        return nullptr;
    cIVYROccupant* occupant = piece->AsOccupant();
    // The local pointer releases its reference on return; this extra one keeps the piece alive and
    // belongs to the caller, who must release it.
    occupant->AddRef();
    return occupant;
}

void cVYRUndergroundNetworkTool::RealizeCells(const std::vector<VYRPlacedCell>& cells,
                                              std::vector<cIVYROccupant*>*, bool all)
{
    CommitDrag(cells, all);
}

// RealizeCells is overridden to lead here, so the base version has to be called by its qualified
// name; a plain call would recurse without end.
void cVYRUndergroundNetworkTool::CommitDrag(const std::vector<VYRPlacedCell>& path, bool force)
{
    // The base tool plans the corner heights and draws its feedback, which is the preview; its
    // own building would put surface pieces in place of the buried ones.
    cVYRNetworkPlacementTool::RealizeCells(path, nullptr, true);
    // A drag that is only being shown stops here, once the base tool has planned it and drawn the
    // previews.
    if (!mbCommitMode && !force)
        return;
    const Uint32 type = GetNetworkType();
    for (const VYRPlacedCell& entry : path)
    {
        VYRNetworkCellRecord* record = mCellRecords.Find(entry.cellKey);
        cKWRefPtr<cVYRUndergroundOccupant> piece;
        bool existing = false;
        // A preview that CreateCellOccupants put in the city can be found again as an existing
        // piece. It is then turned into the built piece, and no second one is made for the cell.
        // Cells without a record or a piece are skipped, and the rest of the path is still built.
        if (!record || !_GetOrCreatePiece(*record, entry, piece, existing))
            continue;
        // A piece the drag joined takes the shape its cell's joins now have: an end that the
        // pipe goes on from becomes a bend or a straight.
        if (existing && entry.pieceId != 0 &&
            (piece->GetTextureId() != entry.pieceId ||
             piece->GetOrientation() != entry.orientation))
            piece->SetPieceShape(entry.pieceId, entry.orientation);
        piece->SetCornerHeights(record->cornerHeight);
        piece->RebuildGeometry(existing);
        // The comparison must come before SetEdgeWord, which overwrites the old joins; after it,
        // no change would show and the piece would not be filed again.
        const bool joinsChanged =
            piece->GetEdgeWord(static_cast<Uint8>(type)) != record->edges[type];
        piece->SetEdgeWord(static_cast<Uint8>(type), record->edges[type]);
        piece->ClearFlags(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview);
        piece->SetFlags(kVYRUndergroundFlagBuilt);
        cIVYROccupant* occupant = piece->AsOccupant();
        // A new piece is inserted only now, with its shape, heights, joins and flags complete,
        // because the city reads the joins at that moment.
        if (cIVYROccupantManager* occupants = _Occupants(); !existing && occupants)
            record->inserted = occupants->InsertOccupant(occupant, 0) ? 1 : 0;
        else if (occupants && joinsChanged && occupant->TestFlags(kVYROccupantFlagFiled))
        {
            // The city reads a piece's joins as it is filed: a piece the drag joined is taken out
            // and filed again, so that its networks go on through its new sides.
            occupants->RemoveOccupant(occupant, false, 0);
            occupants->InsertOccupant(occupant, 0);
        }
        // A built piece is no longer a preview: ending the drag must not take it away.
        std::erase_if(mPreviewPieces, [&piece](const cKWRefPtr<cVYRUndergroundOccupant>& preview)
                      { return preview.get() == piece.get(); });
    }
}

void cVYRUndergroundNetworkTool::RefitToTerrain(std::vector<cKWRefPtr<cIVYROccupant>>& pieces)
{
    const Uint32 type = GetNetworkType();
    // Whatever an earlier drag left in the plan would otherwise be solved together with the pieces
    // to refit.
    mCellRecords.Clear();
    mPlacedCells.clear();
    mPathCells.clear();
    mSegments.clear();
    mSegmentCount = mStraightCount = mSolvedCount = 0;
    mDraftRuns.clear();
    mBridgeCandidates.clear();
    mTunnels.clear();
    for (const cKWRefPtr<cIVYROccupant>& occupant : pieces)
    {
        cKWRefPtr<cVYRUndergroundOccupant> piece;
        if (!KWQuery(occupant.get(), kVYRUndergroundOccupantIID, piece.AsOutParam()))
            continue;
        const Uint32 x = static_cast<Uint32>(piece->GetCellX());
        const Uint32 z = static_cast<Uint32>(piece->GetCellZ());
        Float32 stored[4], ground[4];
        piece->GetGroundHeights(stored);
        GroundOf(x, z, ground);
        // The comparison is exact: a piece is left out only if none of its four ground heights
        // differs from the terrain's. Such a piece gets no record and stays in the caller's list.
        if (std::equal(std::begin(stored), std::end(stored), std::begin(ground)))
            continue;
        VYRNetworkCellRecord& record = GetOrMakeCellRecord(x, z, type);
        piece->GetCornerHeights(record.cornerHeight);
        record.typeMask = 1u << type;
        record.edges[type] = piece->GetEdgeWord(static_cast<Uint8>(type));
        record.UpdateCombinedEdges();
        for (Uint32 k = 0; k < 4; ++k)
        {
            // The upper bound and both limits sit at the depth below the new ground. If the ground
            // falls from 100 to 90 at depth 15, the corner may lie anywhere from -500 up to 75.
            const Float32 t = AdjustHeight(ground[k]);
            record.heightRange[k] = {kUndergroundRefitLowest, t};
            record.heightLimit[k] = {t, t};
        }
        // The index is taken before the push, when the size is the position that the new entry
        // will get.
        record.placedIndex = static_cast<Sint32>(mPlacedCells.size());
        mPlacedCells.push_back(
            {piece->GetTextureId(), piece->GetOrientation(), VYRPackCellKey(x, z)});
    }
    // Removal is put off until the loops are done, and the list holds references to the pieces
    // until then. The lambda takes a kept piece off the caller's list by comparing pointers.
    std::vector<cKWRefPtr<cIVYROccupant>> doomed;
    auto keep = [&pieces](cVYRUndergroundOccupant* piece)
    {
        std::erase_if(pieces, [piece](const cKWRefPtr<cIVYROccupant>& held)
                      { return held.get() == piece->AsOccupant(); });
    };
    // If no piece's ground changed, mPlacedCells is empty and the other branch has nothing to loop
    // over.
    if (!mPlacedCells.empty() && SolveVertexHeights(kUndergroundRefitMargin))
    {
        for (const auto& [key, record] : mCellRecords.GetRecords())
            if (cKWRefPtr<cVYRUndergroundOccupant> piece = _PieceAt(record.x, record.z))
            {
                // A record the solve did not reach keeps its piece as it is.
                Float32 corners[4], ground[4];
                // All four vertices need a solved height. Nothing is written to the piece until
                // that is known, so it never gets a mix of solved and unset corners.
                bool solved = true;
                for (Uint32 k = 0; k < 4; ++k)
                    solved = solved && mVertexHeights.GetHeight(record.vertexIndex[k], corners[k]);
                if (!solved)
                    continue;
                GroundOf(record.x, record.z, ground);
                piece->SetCornerHeights(corners);
                piece->SetGroundHeights(ground);
                keep(piece.get());
            }
    }
    else
    {
        // Without a solve the pieces stay where they are, as far as the new ground covers them.
        const Float32 cover = mDepthOffset + mSurfaceOffset;
        // With the default offsets the cover is 3 + 10 = 13, so a corner at 85 needs ground at 98
        // or higher. One corner short of that is enough to doom the piece.
        for (const VYRPlacedCell& entry : mPlacedCells)
        {
            // The cell key holds x in its low 16 bits and z above them: 0x00050003 is the cell x =
            // 3, z = 5.
            cKWRefPtr<cVYRUndergroundOccupant> piece =
                _PieceAt(entry.cellKey & 0xffff, entry.cellKey >> 16);
            if (!piece)
                continue;
            Float32 corners[4], ground[4];
            piece->GetCornerHeights(corners);
            GroundOf(entry.cellKey & 0xffff, entry.cellKey >> 16, ground);
            bool covered = true;
            for (Uint32 k = 0; k < 4; ++k)
                covered = covered && ground[k] >= corners[k] + cover;
            if (!covered)
            {
                doomed.emplace_back(piece->AsOccupant());
                continue;
            }
            piece->SetGroundHeights(ground);
            keep(piece.get());
        }
    }
    // The kept pieces stand as refitted: the manager's only operation on a list of pieces
    // demolishes them, so they are not handed to it.
    if (cIVYROccupantManager* occupants = _Occupants())
        for (const cKWRefPtr<cIVYROccupant>& occupant : doomed)
            occupants->RemoveOccupant(occupant.get(), true, 0);
    mCellRecords.Clear();
    mPlacedCells.clear();
}

// Runs before the cells are committed, over a copy of the records. A piece is rebuilt only if the
// solve moved one of its corners, which leaves unaffected neighbours as they are.
void cVYRUndergroundNetworkTool::RefitTouchedPieces()
{
    std::vector<VYRNetworkCellRecord> records;
    mCellRecords.CopyRecordsTo(records);
    for (const VYRNetworkCellRecord& record : records)
    {
        // Skips records marked as inserted that the path did not plan, and cells the drag did not
        // touch.
        if ((record.inserted && !record.planned) ||
            !mCellsTouched.Contains(VYRPackCellKey(record.x, record.z)))
            continue;
        cKWRefPtr<cVYRUndergroundOccupant> piece = _PieceAt(record.x, record.z);
        if (!piece || piece->HasAnyFlag(kVYRNetworkFlagKeepTriangles))
            continue;
        Float32 old[4], solved[4];
        piece->GetCornerHeights(old);
        bool moved = false;
        for (Uint32 k = 0; k < 4; ++k)
        {
            // A vertex the solver has no height for falls back to the depth below the ground.
            solved[k] = GetVertexHeight(record.vertexIndex[k]);
            moved = moved || std::fabs(solved[k] - old[k]) > kUndergroundRefitTolerance;
        }
        if (!moved)
            continue;
        piece->SetCornerHeights(solved);
        piece->RebuildGeometry(true);
    }
}

// Gives each path cell its starting height and the bounds that ConstrainCellHeights later hands to
// the solver. A cell shared by two segments is new only on the first visit; the second treats it
// like a cell that had a record and leaves it with the later segment's run index.
void cVYRUndergroundNetworkTool::SetPathHeights()
{
    const Uint32 type = GetNetworkType();
    for (Uint32 r = 0; r < mSegments.size(); ++r)
    {
        const VYRSegmentRecord& segment = mSegments[r];
        for (Uint32 i = segment.firstCell; i <= segment.lastCell && i < mPathCells.size(); ++i)
        {
            const Uint32 x = static_cast<Uint32>(mPathCells[i].x);
            const Uint32 z = static_cast<Uint32>(mPathCells[i].z);
            // A cell with a piece already plans from that piece, its joins kept.
            VYRNetworkCellRecord* record = GetCellRecord(VYRPackCellKey(x, z));
            const bool fresh = record == nullptr;
            if (fresh)
            {
                record = &GetOrMakeCellRecord(x, z, type);
                record->inTunnel = segment.kind == kSegmentTunnel;
            }
            record->runIndex = static_cast<Sint32>(r);
            record->typeMask |= 1u << type;
            record->planned = 1;
            // Cells of any segment that is not plain become fixed: ConstrainCellHeights pins their
            // corners and JoinCellCorners passes them over.
            if (segment.kind != kSegmentPlain)
                record->prebuilt = 1;
            for (Uint32 k = 0; k < 4; ++k)
            {
                // With ground at 100 and depth 15, t is 85. A new cell starts at 85 and may only
                // go down from there.
                const Float32 t = _GroundHeight(record->vertexIndex[k]);
                if (fresh)
                {
                    record->cornerHeight[k] = t;
                    record->heightRange[k] = {t - mRules.tuningFloat5, t};
                    record->heightLimit[k] = {t, t};
                    continue;
                }
                record->heightRange[k] = {t - mRules.tuningFloat3, t};
                // An existing corner keeps its height as the limit unless that is too shallow: at
                // t = 85, a corner at 80 gives 80, while one at 90 gives 85.
                const Float32 band = std::min(record->cornerHeight[k], t);
                record->heightLimit[k] = {band, band};
            }
        }
    }
}

bool cVYRUndergroundNetworkTool::_IsThroughPiece(const VYRNetworkCellRecord& record) const
{
    const Uint32 code = record.edges[GetNetworkType()];
    return std::find(std::begin(kUndergroundThroughCodes), std::end(kUndergroundThroughCodes),
                     code) != std::end(kUndergroundThroughCodes);
}

// Walks depth first from each path cell along existing connected pieces and appends them to
// mPlacedCells. The path cells go into inPath first, so no piece is added twice and loops in the
// network end. Only the original path cells serve as starts.
void cVYRUndergroundNetworkTool::ExtendPath()
{
    std::unordered_set<Uint32> inPath;
    for (const VYRPlacedCell& entry : mPlacedCells)
        inPath.insert(entry.cellKey);
    struct Step
    {
        Uint32 key;
        Uint32 depth;
        Uint32 side;
    };
    // An explicit stack keeps the walk's order without recursing along long networks.
    std::vector<Step> stack;
    const size_t starts = mPlacedCells.size();
    for (size_t i = 0; i < starts; ++i)
    {
        if (!mCellRecords.Find(mPlacedCells[i].cellKey))
            continue;
        stack.push_back({mPlacedCells[i].cellKey, 0, 0});
        while (!stack.empty())
        {
            Step& step = stack.back();
            const VYRNetworkCellRecord* record = mCellRecords.Find(step.key);
            if (!record || step.side >= 4)
            {
                stack.pop_back();
                continue;
            }
            // The side advances before any of the tests below, so each way out of this pass moves
            // on to the next side and the walk must end.
            const Uint32 side = step.side++;
            Uint32 key = 0;
            if (!SideHasConnection(record->edges[GetNetworkType()], side) ||
                !NeighbourKey(step.key, side, key) || inPath.count(key))
                continue;
            VYRNetworkCellRecord* neighbour = mCellRecords.Find(key);
            if (!neighbour || !neighbour->occupant)
                continue;
            neighbour->placedIndex = static_cast<Sint32>(mPlacedCells.size());
            mPlacedCells.push_back(
                {neighbour->occupant->GetTextureId(), neighbour->occupant->GetOrientation(), key});
            inPath.insert(key);
            const Uint32 depth = step.depth;
            // The neighbour has already been added, but the walk does not go on from it. Along a
            // straight run from a path cell, the cells at depths 1 to 4 are walked and the fifth
            // is added as the last one.
            if (depth > 3 && _IsThroughPiece(*record) && _IsThroughPiece(*neighbour))
                continue;
            // Growing the stack may move its elements, so step must not be used after this push.
            stack.push_back({key, depth + 1, 0});
        }
    }
}

void cVYRUndergroundNetworkTool::ConstrainCellHeights(const VYRNetworkCellRecord& record)
{
    if (record.joinable)
    {
        // AddCellVertices is overridden to call this method, so the base version must be named
        // explicitly to avoid endless recursion.
        cVYRNetworkPlacementTool::AddCellVertices(record);
        return;
    }
    cVYRNetworkHeightSolver& solver = mVertexHeights;
    for (Uint32 k = 0; k < 4; ++k)
    {
        const Uint32 id = record.vertexIndex[k];
        const Float32 h = record.cornerHeight[k];
        if (record.prebuilt)
        {
            solver.AddFixedPoint(id, h);
            continue;
        }
        solver.EnsurePoint(id, h);
        // Pinned vertices are fixed at the record's height whatever the ground would allow, so the
        // range and band below do not apply to them.
        if (mPinnedVertices.Contains(id))
        {
            solver.AddFixedPoint(id, h);
            continue;
        }
        // Never above the depth below the ground.
        const Float32 t = _GroundHeight(id);
        // Both ends are capped at t. For a range of 80 to 90, t = 85 gives 80 to 85, and t = 70
        // gives 70 to 70.
        const Float32 low = std::min(t, record.heightRange[k].min);
        const Float32 high = std::min(t, record.heightRange[k].max);
        solver.SetRange(id, low, high);
        // A limit above t cannot be kept and falls back to the low end of the range: with t = 85
        // and low = 80, a limit of 82 stays and one of 90 becomes 80.
        solver.SetBand(id, t >= record.heightLimit[k].min ? record.heightLimit[k].min : low,
                       t >= record.heightLimit[k].max ? record.heightLimit[k].max : low);
        // Only records taken from an existing piece give the solver their present height as a
        // hint.
        if (record.fromOccupant)
            solver.SetHint(id, h);
    }
}

void cVYRUndergroundNetworkTool::JoinCellCorners(Uint32 cellKey)
{
    const VYRNetworkCellRecord* record = mCellRecords.Find(cellKey);
    if (!record || record->prebuilt)
        return;
    // The code stays 0 when neither a placed entry nor an occupant names a piece. As 0 is among
    // the unlevelled codes, such a cell is not levelled.
    Uint32 code = 0;
    if (record->placedIndex >= 0 && static_cast<size_t>(record->placedIndex) < mPlacedCells.size())
        code = mPlacedCells[record->placedIndex].pieceId;
    else if (record->occupant)
        code = record->occupant->GetTextureId();
    if (std::find(std::begin(kUndergroundUnlevelledCodes), std::end(kUndergroundUnlevelledCodes),
                  code) != std::end(kUndergroundUnlevelledCodes))
        return;
    const Sint64 offset = record->joinable ? kUndergroundLayerOffset : 0;
    // Three joins in a chain, 0 to 1, 1 to 2 and 2 to 3, tie all four corners together.
    for (Uint32 k = 0; k < 3; ++k)
    {
        // The sum is made in 64 bits, so adding the offset cannot wrap around before the sign is
        // tested.
        const Sint64 a = record->vertexIndex[k] + offset;
        const Sint64 b = record->vertexIndex[k + 1] + offset;
        if (a != b && a >= 0 && b >= 0)
            mVertexHeights.Join(static_cast<Uint32>(a), static_cast<Uint32>(b));
    }
}

void cVYRUndergroundNetworkTool::UpdatePieceFlags(cIVYROccupant* occupant)
{
    cKWRefPtr<cVYRUndergroundOccupant> piece;
    if (!occupant || !KWQuery(occupant, kVYRUndergroundOccupantIID, piece.AsOutParam()))
        return;
    // Clearing all three first removes flags left from an earlier state, since the code below only
    // sets them.
    piece->ClearFlags(kVYRUndergroundFlagEnd0 | kVYRUndergroundFlagEnd1Clear |
                      kVYRUndergroundFlagEnd2Clear);
    Uint8 ends[3] = {};
    piece->GetEndFlags(&ends[0], &ends[1], &ends[2]);
    // The first flag is set when its end is reported, the other two when theirs is not. Ends of 1,
    // 0, 1 set End0 and End1Clear and leave End2Clear off.
    if (ends[0])
        piece->SetFlags(kVYRUndergroundFlagEnd0);
    if (!ends[1])
        piece->SetFlags(kVYRUndergroundFlagEnd1Clear);
    if (!ends[2])
        piece->SetFlags(kVYRUndergroundFlagEnd2Clear);
}
