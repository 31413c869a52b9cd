#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIVYREffect;
class cIVYROccupant;
class cIVYRPropOccupant;

constexpr Uint32 kVYRBuildingFootprintTestToolID = 0x8bfc65a7;

// A developer's look at where piece buildings fit: the cell under the pointer is marked as
// fitting or not, and a straight network piece shows the building its lot would carry,
// turned along the piece. Clicks do nothing.
class cVYRBuildingFootprintTestTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x88e70b76;

    struct sPieceFit
    {
        // 0: no fit; 1: a narrow piece; 2: a wide piece, the position moved to its middle.
        Uint32 fit = 0;
        // 1 or 2, the building's turn.
        Uint32 direction = 0;
        Uint32 lotConfigurationId = 0;
        Float32 position[2] = {0.0f, 0.0f};
    };

    cVYRBuildingFootprintTestTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    // How a building fits the network piece on the cell.
    static sPieceFit TestNetworkPiece(Sint32 cellX, Sint32 cellZ);
    // The lot configuration of a network type's piece buildings; 0 for none.
    static Uint32 LotConfigurationForType(Uint32 networkType);

    cIVYREffect* GetCellEffect() const { return mpCellEffect.get(); }
    cIVYRPropOccupant* GetPreview() const { return mpPreview.get(); }
    Uint32 GetLastFit() const { return mLastFit; }

protected:
    ~cVYRBuildingFootprintTestTool() override;

private:
    void _ReleaseCellEffect();
    void _RemovePreview();

    cKWRefPtr<cIVYRPropOccupant> mpPreview;
    cKWRefPtr<cIVYREffect> mpCellEffect;
    Uint32 mLastFit = 0;
    Uint32 mLastLotConfigurationId = 0;
};
