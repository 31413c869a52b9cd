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

cVYRUndergroundNetworkTool::cVYRUndergroundNetworkTool(Uint32 networkType)
    : cVYRNetworkPlacementTool(networkType)
{
}

cVYRUndergroundNetworkTool::~cVYRUndergroundNetworkTool()
{
    mPreviewPieces.clear();
    mTouchedPieces.clear();
}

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
    const Float32 size = city ? static_cast<Float32>(static_cast<Uint32>(city->GetCellSizeX()))
                              : cVYRUndergroundOccupant::kCellSize;
    for (Uint32 k = 0; k < 4; ++k)
    {
        corners[k][0] = (record.x + kVYRNetworkCornerDX[k]) * size;
        corners[k][1] = record.cornerHeight[k];
        corners[k][2] = (record.z + kVYRNetworkCornerDZ[k]) * size;
    }
}

void cVYRUndergroundNetworkTool::GroundOf(Uint32 x, Uint32 z, Float32 (&heights)[4]) const
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    for (Uint32 k = 0; k < 4; ++k)
        heights[k] = terrain ? terrain->GetVertexAltitude(x + kVYRNetworkCornerDX[k],
                                                          z + kVYRNetworkCornerDZ[k])
                             : 0.0f;
}

cKWRefPtr<cVYRUndergroundOccupant> cVYRUndergroundNetworkTool::_PieceAt(Uint32 x, Uint32 z) const
{
    cKWRefPtr<cIVYROccupant> found;
    cKWRefPtr<cVYRUndergroundOccupant> piece;
    if (FindUndergroundOccupantAtCell(static_cast<Sint32>(x), static_cast<Sint32>(z),
                                      found.AsOutParam(), GetPieceClassID()))
        KWQuery(found.get(), kVYRUndergroundOccupantIID, piece.AsOutParam());
    return piece;
}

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
    // Waits for networks/placement/: the base tool's clean-up of its shown overlay and vectors.
    cVYRNetworkPlacementTool::Shutdown();
    return true;
}

void cVYRUndergroundNetworkTool::RemovePreviewOccupants()
{
    cIVYROccupantManager* occupants = _Occupants();
    for (const cKWRefPtr<cVYRUndergroundOccupant>& piece : mPreviewPieces)
    {
        cIVYROccupant* occupant = piece->AsOccupant();
        occupant->SetHighlight(0, false);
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
    // Waits for networks/placement/: the height solver's height of the point, when it has one.
    return cVYRNetworkPlacementTool::GetVertexHeight(vertex) - mDepth;
}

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
    if (mbDirectBuild)
        out->ClearFlags(kVYRNetworkFlagPreview);
    else
        out->SetFlags(kVYRNetworkFlagPreview);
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
    VYRNetworkCellRecord planned = record;
    Float32 ground[4];
    GroundOf(record.x, record.z, ground);
    for (Uint32 k = 0; k < 4; ++k)
        planned.cornerHeight[k] = ground[k] - mDepth;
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

cIVYROccupant* cVYRUndergroundNetworkTool::CreatePieceOccupant(Uint32, VYRNetworkCellRecord& record)
{
    cKWRefPtr<cVYRUndergroundOccupant> piece = CreatePiece(record);
    return piece ? piece->AsOccupant() : nullptr;
}

void cVYRUndergroundNetworkTool::RealizeCells(const std::vector<VYRPlacedCell>& cells,
                                              std::vector<cIVYROccupant*>*, bool all)
{
    CommitDrag(cells, all);
}

void cVYRUndergroundNetworkTool::CommitDrag(const std::vector<VYRPlacedCell>& path, bool force)
{
    // Waits for networks/placement/: the base tool's commit of the path runs first.
    if (!mbDirectBuild && !force)
        return;
    const Uint32 type = GetNetworkType();
    for (const VYRPlacedCell& entry : path)
    {
        VYRNetworkCellRecord* record = mCellRecords.Find(entry.cellKey);
        cKWRefPtr<cVYRUndergroundOccupant> piece;
        bool existing = false;
        if (!record || !_GetOrCreatePiece(*record, entry, piece, existing))
            continue;
        piece->SetCornerHeights(record->cornerHeight);
        piece->RebuildGeometry(existing);
        piece->SetEdgeWord(static_cast<Uint8>(type), record->edges[type]);
        piece->ClearFlags(kVYRNetworkFlagTranslucent | kVYRNetworkFlagPreview);
        piece->SetFlags(kVYRUndergroundFlagBuilt);
        if (!existing)
            if (cIVYROccupantManager* occupants = _Occupants())
                record->inserted = occupants->InsertOccupant(piece->AsOccupant(), 0) ? 1 : 0;
        // A built piece is no longer a preview: ending the drag must not take it away.
        std::erase_if(mPreviewPieces, [&piece](const cKWRefPtr<cVYRUndergroundOccupant>& preview)
                      { return preview.get() == piece.get(); });
    }
}

void cVYRUndergroundNetworkTool::RefitToTerrain(std::vector<cKWRefPtr<cIVYROccupant>>& pieces)
{
    // Waits for networks/placement/: a height solve of the changed cells (parameters 2, 2, 1,
    // mode 2) that moves the pieces it can to the new ground; until then every changed piece
    // takes the path of a failed solve.
    const Float32 cover = mDepthOffset + mSurfaceOffset;
    std::vector<cKWRefPtr<cIVYROccupant>> doomed;
    std::erase_if(pieces,
                  [&](const cKWRefPtr<cIVYROccupant>& occupant)
                  {
                      cKWRefPtr<cVYRUndergroundOccupant> piece;
                      if (!KWQuery(occupant.get(), kVYRUndergroundOccupantIID, piece.AsOutParam()))
                          return false;
                      Float32 stored[4], ground[4], corners[4];
                      piece->GetGroundHeights(stored);
                      GroundOf(static_cast<Uint32>(piece->GetCellX()),
                               static_cast<Uint32>(piece->GetCellZ()), ground);
                      if (std::equal(std::begin(stored), std::end(stored), std::begin(ground)))
                          return false;
                      piece->GetCornerHeights(corners);
                      for (Uint32 k = 0; k < 4; ++k)
                          if (ground[k] < corners[k] + cover)
                          {
                              doomed.push_back(occupant);
                              return false;
                          }
                      piece->SetGroundHeights(ground);
                      return true;
                  });
    // Waits for networks/: the network manager refreshes the kept pieces.
    if (cIVYROccupantManager* occupants = _Occupants())
        for (const cKWRefPtr<cIVYROccupant>& occupant : doomed)
            occupants->RemoveOccupant(occupant.get(), true, 0);
}

void cVYRUndergroundNetworkTool::UpdatePieceFlags(cIVYROccupant* occupant)
{
    cKWRefPtr<cVYRUndergroundOccupant> piece;
    if (!occupant || !KWQuery(occupant, kVYRUndergroundOccupantIID, piece.AsOutParam()))
        return;
    piece->ClearFlags(kVYRUndergroundFlagEnd0 | kVYRUndergroundFlagEnd1Clear |
                      kVYRUndergroundFlagEnd2Clear);
    Uint8 ends[3] = {};
    piece->GetEndFlags(&ends[0], &ends[1], &ends[2]);
    if (ends[0])
        piece->SetFlags(kVYRUndergroundFlagEnd0);
    if (!ends[1])
        piece->SetFlags(kVYRUndergroundFlagEnd1Clear);
    if (!ends[2])
        piece->SetFlags(kVYRUndergroundFlagEnd2Clear);
}
