#pragma once

#include "util/KWRect.h"
#include "util/cPXBitGrid.h"

// A set of cells: an inclusive cell rectangle x1, z1, x2, z2 (left, top, right, bottom of the
// rectangle) with one bit per cell. Cell (x, z) is bit (x - x1, z - z1) of the grid; cells outside
// the rectangle never belong to the set.
class cPXRectBitGrid
{
public:
    cPXRectBitGrid(const KWRect& cells, bool fill);
    // A grid of width by height cells whose rectangle starts at (0, 0).
    cPXRectBitGrid(Uint32 width, Uint32 height, bool fill);

    const KWRect& GetRect() const { return mRect; }
    Uint32 GetWidth() const { return mGrid.GetRows(); }
    Uint32 GetDepth() const { return mGrid.GetColumns(); }

    // By cell coordinates.
    bool IsSet(Sint32 x, Sint32 z) const;
    void Set(Sint32 x, Sint32 z, bool value);
    // By offsets from the rectangle's corner (x - x1, z - z1).
    bool IsSetAtOffset(Uint32 dx, Uint32 dz) const { return mGrid.IsSet(dx, dz); }
    void SetAtOffset(Uint32 dx, Uint32 dz, bool value) { mGrid.Set(dx, dz, value); }
    // Every cell of the rectangle.
    void Fill(bool value) { mGrid.Fill(value); }

    // Widens the rectangle to take in cells (keeping every bit) and gives every cell of cells the
    // value.
    void SetRect(const KWRect& cells, bool value);
    // Adds one cell on every side, and each set cell also sets its four neighbours.
    void Grow();

    const cPXBitGrid& GetGrid() const { return mGrid; }

private:
    void _Resize(const KWRect& rect);

    KWRect mRect;
    cPXBitGrid mGrid;
};
