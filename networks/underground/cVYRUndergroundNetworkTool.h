#pragma once

#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPropertyHolder;
class cVYRUndergroundOccupant;

// The tuning exemplars of the buried tools.
constexpr Uint32 kVYRUndergroundTuningType = 0x6534284a;
constexpr Uint32 kVYRUndergroundTuningGroup = 0x084344e0;
constexpr Uint32 kVYRPipeTuningInstance = 0x095117db;
constexpr Uint32 kVYRSubwayTuningInstance = 0x0a367ca7;
constexpr Uint32 kVYRPropTunnelDepth = 0xa96e5641;
constexpr Uint32 kVYRPropTunnelDepthOffset = 0x496e564c;
constexpr Uint32 kVYRPropTunnelSurfaceOffset = 0x096e5653;
constexpr Uint32 kVYRPropTunnelUseGround = 0x496e5a36;
// Set on a piece that is built, not only previewed.
constexpr Uint32 kVYRUndergroundFlagBuilt = 0x10000000;

// The placement tool of a network below the ground: its pieces lie a tuned depth under the
// terrain, cells holding a piece or a connection of the network count as the network's, preview
// pieces show translucent and built ones opaque, and after the terrain changes it refits the
// buried pieces, destroying those left without enough cover. The concrete tools make the pieces.
class cVYRUndergroundNetworkTool : public cVYRNetworkPlacementTool
{
public:
    explicit cVYRUndergroundNetworkTool(Uint32 networkType);
    ~cVYRUndergroundNetworkTool() override;

    // A drag begins: the tuning is read again every time.
    bool Init() override;
    // The drag ends and every preview piece leaves the city.
    bool Shutdown() override;
    void RemovePreviewOccupants() override;
    // The preview of a path cell: the piece already there is touched, else a new one shows.
    bool CreateCellOccupants(VYRNetworkCellRecord& record,
                             std::vector<cIVYROccupant*>* occupants) override;
    // The base tool's feedback of a planned cell is this tool's preview piece.
    void DrawCellFeedback(const VYRNetworkCellRecord& record, Uint32 colour) override;
    // A new piece with a reference for the caller.
    cIVYROccupant* CreatePieceOccupant(Uint32 classId, VYRNetworkCellRecord& record) override;
    void RealizeCells(const std::vector<VYRPlacedCell>& cells,
                      std::vector<cIVYROccupant*>* occupants, bool all) override;
    bool HasNetworkAt(Uint32 x, Uint32 z) override;
    // The solved height of the point, else the ground's altitude there less the depth.
    Float32 GetVertexHeight(Uint32 vertex) const override;
    Float32 AdjustHeight(Float32 height) const override { return height - mDepth; }
    bool IsSurfaceTool() const override { return false; }
    void ReadTuning(Uint32 instance) override;
    // Buried pieces leave the ground, water, bridges, tunnels, lots and highlights alone.
    bool SolveCornerHeights(Uint32) override { return true; }
    void CommitVertexHeights(std::vector<Uint32>& changed) override { changed.clear(); }
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
    void DemolishLayoutOccupants() override {}
    bool UsesBridges() const override { return false; }
    bool UsesTunnels() const override { return false; }
    bool ChecksWater() const override { return false; }
    bool ExtendsDiagonalEnds() const override { return true; }
    Uint32 CheckBlockedCells(Uint32 count, Uint32, bool) override { return count; }
    Uint32 CheckWaterCells(Uint32 count) override { return count; }
    bool FitRunsToSpanPlanes() override { return true; }
    void BeforeCommitCells() override { RefitTouchedPieces(); }
    void PlanPathCells(Uint32) override { SetPathHeights(); }
    void AfterRealizeCells() override { ExtendPath(); }
    void AddCellVertices(const VYRNetworkCellRecord& record) override
    {
        ConstrainCellHeights(record);
    }
    void AddLayerCellConstraints(Uint32 cellKey) override { JoinCellCorners(cellKey); }
    // The corners are this tool's own and joined by the layer.
    bool MaySolveFixedRunsDirectly() const override { return false; }

    // Existing pieces on touched cells of the drag take their solved corner heights.
    void RefitTouchedPieces();
    // Plans every cell of the drag's segments a depth below the ground.
    void SetPathHeights();
    // Adds the pieces joined to the piece path, walking on along their connections.
    void ExtendPath();
    // The record's corners in the height solver: below the ground, within its bounds.
    void ConstrainCellHeights(const VYRNetworkCellRecord& record);
    // Levels the corners of a cell whose piece must lie flat.
    void JoinCellCorners(Uint32 cellKey);

    virtual Uint32 GetPieceClassID() const = 0;
    // A new piece of the concrete class for the record's cell, or null.
    virtual cKWRefPtr<cVYRUndergroundOccupant> CreatePiece(VYRNetworkCellRecord& record) = 0;

    // Takes depth, the two offsets and the use-ground flag from the tuning's properties; those
    // absent keep their values.
    void ApplyTuning(const cIKWPropertyHolder* properties);
    // Builds the path's pieces: always when forced, else only while the tool commits.
    void CommitDrag(const std::vector<VYRPlacedCell>& path, bool force);
    // Solves the pieces whose cell's ground changed onto the new ground; when that fails, those
    // with cover enough stay where they are and the others leave the city. The pieces not kept
    // stay in the list.
    void RefitToTerrain(std::vector<cKWRefPtr<cIVYROccupant>>& pieces);
    // The end flags of a buried piece on its network flags.
    void UpdatePieceFlags(cIVYROccupant* occupant);

    bool IsDragActive() const { return mbDragActive; }
    Float32 GetDepth() const { return mDepth; }
    Float32 GetDepthOffset() const { return mDepthOffset; }
    Float32 GetSurfaceOffset() const { return mSurfaceOffset; }
    bool GetUseGround() const { return mbUseGround; }
    const std::vector<cKWRefPtr<cVYRUndergroundOccupant>>& GetPreviewPieces() const
    {
        return mPreviewPieces;
    }
    const std::vector<cKWRefPtr<cVYRUndergroundOccupant>>& GetTouchedPieces() const
    {
        return mTouchedPieces;
    }

protected:
    Uint32 _TuningInstance() const;
    // The record's cell corners in the world, at the record's corner heights.
    void CornersOf(const VYRNetworkCellRecord& record, Float32 (&corners)[4][3]) const;
    // The terrain's altitudes at the cell's four corners.
    void GroundOf(Uint32 x, Uint32 z, Float32 (&heights)[4]) const;

private:
    // The piece already on the record's cell, else a new one shaped for the entry.
    bool _GetOrCreatePiece(VYRNetworkCellRecord& record, const VYRPlacedCell& entry,
                           cKWRefPtr<cVYRUndergroundOccupant>& out, bool& existing);
    cKWRefPtr<cVYRUndergroundOccupant> _PieceAt(Uint32 x, Uint32 z) const;
    cIVYROccupantManager* _Occupants() const;

    bool _IsThroughPiece(const VYRNetworkCellRecord& record) const;
    // The height the depth below the ground at the point.
    Float32 _GroundHeight(Uint32 vertex) const;

    bool mbDragActive = false;
    std::vector<cKWRefPtr<cVYRUndergroundOccupant>> mPreviewPieces;
    std::vector<cKWRefPtr<cVYRUndergroundOccupant>> mTouchedPieces;
    Float32 mDepth = 15.0f;
    Float32 mDepthOffset = 3.0f;
    Float32 mSurfaceOffset = 10.0f;
    bool mbUseGround = true;
};
