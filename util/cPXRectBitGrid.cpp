/*
 * Keeps one bit per cell of an inclusive rectangle and lets that rectangle grow without losing
 * bits. Calls in cell coordinates subtract the rectangle's left and top to reach the grid, so
 * rectangle and grid must change together; SetRect and Grow leave that to _Resize.
 */
#include "util/cPXRectBitGrid.h"

#include <utility>

namespace
{

// Both ends count, so 3 to 5 gives 3. The 64-bit subtraction holds spans that would overflow
// Sint32.
Uint32 _Extent(Sint32 low, Sint32 high)
{
    return static_cast<Uint32>(static_cast<Sint64>(high) - low + 1);
}

} // namespace

cPXRectBitGrid::cPXRectBitGrid(const KWRect& cells, bool fill)
    : mRect(cells), mGrid(_Extent(cells.left, cells.right), _Extent(cells.top, cells.bottom), fill)
{
}

cPXRectBitGrid::cPXRectBitGrid(Uint32 width, Uint32 height, bool fill)
    : mRect{0, 0, static_cast<Sint32>(width) - 1, static_cast<Sint32>(height) - 1},
      mGrid(width, height, fill)
{
}

bool cPXRectBitGrid::IsSet(Sint32 x, Sint32 z) const
{
    // Unsigned offsets turn cells before the corner into large numbers outside the grid.
    return mGrid.IsSet(static_cast<Uint32>(x) - static_cast<Uint32>(mRect.left),
                       static_cast<Uint32>(z) - static_cast<Uint32>(mRect.top));
}

void cPXRectBitGrid::Set(Sint32 x, Sint32 z, bool value)
{
    mGrid.Set(static_cast<Uint32>(x) - static_cast<Uint32>(mRect.left),
              static_cast<Uint32>(z) - static_cast<Uint32>(mRect.top), value);
}

// The new rectangle must contain the old one. Each set bit moves by the difference of the corners:
// when left goes from 2 to 0, offset 0 becomes 2.
void cPXRectBitGrid::_Resize(const KWRect& rect)
{
    cPXBitGrid grid(_Extent(rect.left, rect.right), _Extent(rect.top, rect.bottom), false);
    for (Uint32 dx = 0; dx < mGrid.GetRows(); ++dx)
        for (Uint32 dz = 0; dz < mGrid.GetColumns(); ++dz)
            if (mGrid.IsSet(dx, dz))
                grid.Set(dx + static_cast<Uint32>(mRect.left - rect.left),
                         dz + static_cast<Uint32>(mRect.top - rect.top), true);
    // Changed only after the loop, which needs the old corner.
    mRect = rect;
    mGrid = std::move(grid);
}

void cPXRectBitGrid::SetRect(const KWRect& cells, bool value)
{
    KWRect bounds;
    KWUnionRects(bounds, mRect, cells);
    if (!KWRectEquals(bounds, mRect))
        _Resize(bounds);
    for (Sint32 x = cells.left; x <= cells.right; ++x)
        for (Sint32 z = cells.top; z <= cells.bottom; ++z)
            Set(x, z, value);
}

void cPXRectBitGrid::Grow()
{
    // Reading from a copy stops newly set cells from spreading in the same pass: a lone cell
    // becomes a plus of five.
    const cPXRectBitGrid before = *this;
    _Resize(KWRect{mRect.left - 1, mRect.top - 1, mRect.right + 1, mRect.bottom + 1});
    const KWRect& old = before.mRect;
    for (Sint32 x = old.left; x <= old.right; ++x)
        for (Sint32 z = old.top; z <= old.bottom; ++z)
            if (before.IsSet(x, z))
            {
                Set(x - 1, z, true);
                Set(x + 1, z, true);
                Set(x, z - 1, true);
                Set(x, z + 1, true);
            }
}
