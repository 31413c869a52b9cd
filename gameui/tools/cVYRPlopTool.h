#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIVYRLotConfiguration;

constexpr Uint32 kVYRPlopToolID = 0x88f154fb;

// Places a lot whole: a lot configuration set down where the player points, turned by the
// player or towards the best road, tested for room and cost. This part of the tool holds the
// geometry of a candidate: its cells, its snapped centre, the choice of its rotation and the
// lots that sit on a straight network piece.
class cVYRPlopTool : public cVYRViewInputControl
{
public:
    // The lots that sit on a straight piece of their network.
    static constexpr Uint32 kRoadPieceLot = 0xebf9a440;
    static constexpr Uint32 kHighwayPieceLot = 0x8bf9b356;
    static constexpr Uint32 kAvenuePieceLot = 0xabf9a45c;
    static constexpr Uint32 kGroundHighwayPieceLot = 0x2bf9b222;
    // Road, street, avenue and one-way road: the networks a lot fronts on.
    static constexpr Uint32 kFrontageNetworks = 0x449;
    // Road, highway, avenue and ground highway: the networks that carry piece lots.
    static constexpr Uint32 kPieceNetworks = 0x1045;
    static constexpr Uint32 kSurfaceNetworks = 0x1f4f;
    // The demolition's test of a lot's cells: whole-area and lot-driven options.
    static constexpr Uint32 kClearMode = 0x2800;
    static constexpr Uint32 kClearModeLayer242 = 0x800;

    // Mode 0 places lots, 1 buildings; the lot configuration and building are ids, 0 for none.
    cVYRPlopTool(Uint32 mode, Uint32 lotConfigurationId, Uint32 buildingId, bool includeHidden);

    Uint32 GetLotConfigurationId() const { return mLotConfigurationId; }
    Uint32 GetSelectedRotation() const { return mSelectedRotation; }
    void SetSelectedRotation(Uint32 rotation) { mSelectedRotation = rotation & 3u; }
    // 0, or the view layer 10 or 242 that the tool's building switches on.
    Uint32 GetDisplayLayer() const { return mDisplayLayer; }
    void SetDisplayLayer(Uint32 layer) { mDisplayLayer = layer; }

    // The cells the current lot covers at the rotation around the world point (x, z), and the
    // point snapped to the lot's centre; whether they lie in the map.
    bool ComputeLotCellRect(Uint32 rotation, Float32 x, Float32 z, Float32& snappedX,
                            Float32& snappedZ, Sint32 (&rect)[4]) const;
    // The rotation to place with: the selected one, unless another fronts a road where it does
    // not or scores more than 4 better. Writes the snapped point; whether any rotation fits.
    bool ChooseOrientation(cIVYRLotConfiguration* configuration, Float32 (&position)[3],
                           Uint32& rotation, Sint32 (&rect)[4]);
    // The roads along the front edge: 4 an avenue, 2 a road, 1 a street or one-way road.
    Sint32 ScoreRoadFrontage(const Sint32 (&rect)[4], Uint32 rotation) const;
    // Whether the demolition could clear the cells; the price when asked.
    bool CanClearLotArea(const Sint32 (&rect)[4], Sint64* cost) const;
    // A piece lot on the straight piece under the position: its id, rotation and cells.
    bool SnapToNetworkPiece(Uint32& lotId, Uint32& rotation, Float32 (&position)[3],
                            Sint32 (&rect)[4]) const;
    // No piece of another network within maxSteps connected steps of the rect's pieces.
    bool IsNetworkPieceIsolated(const Sint32 (&rect)[4], Uint32 maxSteps, Uint32 type) const;

protected:
    ~cVYRPlopTool() override;

private:
    cIVYRLotConfiguration* _LotConfiguration() const;

    Uint32 mMode;
    Uint32 mLotConfigurationId;
    Uint32 mBuildingId;
    bool mbIncludeHidden;
    Uint32 mSelectedRotation = 0;
    Uint32 mDisplayLayer = 0;
};
