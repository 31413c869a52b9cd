#pragma once

#include "gameui/cVYRViewInputControl.h"

class cITRNCellOverlay;
class cITRNTerrain;

constexpr Uint32 kVYRTerrainLevelToolID = 0x88cea620;

// Flattens a dragged rectangle of cells: while the button is held the rectangle is marked on
// the ground, and the release brings every terrain vertex of it to the height of the start
// cell's low corner.
class cVYRTerrainLevelTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0x071e5703;
    static constexpr Uint32 kHighlightKind = 2;

    cVYRTerrainLevelTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32, Uint32) override { return false; }
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    bool IsDragging() const { return mbDragging; }
    // The cells x1, z1, x2, z2 of the last shown rectangle.
    const Sint32 (&GetRect() const)[4] { return mRect; }

protected:
    ~cVYRTerrainLevelTool() override;

private:
    bool _PickCell(Sint32 x, Sint32 y, Sint32& cellX, Sint32& cellZ) const;
    void _ShowRectangle();
    void _LevelRectangle();
    // The overlay as the press found it.
    void _RestoreOverlay();

    bool mbSavedOverlayFlag = true;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cITRNCellOverlay> mpOverlay;
    bool mbDragging = false;
    Sint32 mStart[2] = {0, 0};
    Sint32 mCurrent[2] = {0, 0};
    Sint32 mRect[4] = {0, 0, 0, 0};
    // Positive and finite: the picks divide by it.
    Float32 mCellSize = 16.0f;
};
