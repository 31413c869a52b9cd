/*
 * Keeps a grid of painted picture tiles and copies them onto the frame, asking the painter only
 * for those flagged dirty. Init makes the images, SetScroll splits the picture position into an
 * origin tile and a pixel offset and rearranges the grid to match, and the draw hooks paint what
 * is dirty before copying. A dirty flag stays set until a draw reaches its tile. While the grid is
 * empty, before Init or after a failed one, scrolling and flagging do nothing.
 */
#include "region/screen/cVYRRegionTileCache.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "region/screen/cVYRRegionBitmapImage.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPixelArea.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Division rounding toward minus infinity.
Sint64 TileCacheFloorDiv(Sint64 value, Sint64 divisor)
{
    // The language's division cuts toward zero, which would put pixel -1 into tile 0; here -1 /
    // 256 gives -1.
    const Sint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

Sint64 TileCacheWrap(Sint64 value, Sint64 count)
{
    // The remainder takes the sign of the value, so -1 in a row of 5 has to be lifted to 4.
    const Sint64 wrapped = value % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}
} // namespace

bool cVYRRegionTileCache::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRegionTileCacheIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

bool cVYRRegionTileCache::Init(Sint32 windowWidth, Sint32 windowHeight, Sint32 tileWidth,
                               Sint32 tileHeight, cIVYRRegionTilePainter* painter,
                               Uint32 displayBits, const VYRImageMaker& makeImage)
{
    // A refused call also empties the old grid, so after a failure nothing of an earlier size is
    // drawn.
    if (tileWidth <= 0 || tileHeight <= 0 || windowWidth <= 0 || windowHeight <= 0 || !makeImage)
    {
        Clear();
        return false;
    }
    mTileWidth = tileWidth;
    mTileHeight = tileHeight;
    mWindowWidth = windowWidth;
    mWindowHeight = windowHeight;
    // The extra column covers a window that starts inside a tile. With tiles of 256 and a window
    // 1024 wide this gives 1023 / 256 + 2 = 5, or 1280 pixels, enough for the largest offset of
    // 255.
    mColumns = (windowWidth - 1) / tileWidth + 2;
    mRows = (windowHeight - 1) / tileHeight + 2;
    mPainter = painter;
    const cKWPixelFormat format(displayBits > 16 ? kKWPixelFormat_A8R8G8B8
                                                 : kKWPixelFormat_X1R5G5B5);
    mTiles.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows), sTile());
    for (sTile& tile : mTiles)
    {
        tile.image = makeImage();
        if (!tile.image ||
            !tile.image->Create(static_cast<Uint32>(tileWidth), static_cast<Uint32>(tileHeight),
                                format))
        {
            // One failed image gives up the whole grid, because the draw hooks use each tile's
            // image without a null check.
            Clear();
            return false;
        }
    }
    // The scroll position starts again at 0, so a caller that was scrolled has to call SetScroll
    // after this.
    mOriginTileX = mOriginTileY = 0;
    mOffsetX = mOffsetY = 0;
    FlagAllDirty();
    return true;
}

void cVYRRegionTileCache::Clear()
{
    for (sTile& tile : mTiles)
        if (tile.image)
            tile.image->Free();
    mTiles.clear();
    mColumns = mRows = 0;
    // The cache lives inside the painter it references, so letting go here ends a reference from
    // the painter to itself.
    mPainter = nullptr;
}

void cVYRRegionTileCache::SetScroll(Sint32 x, Sint32 y)
{
    if (mTiles.empty())
        return;
    const Sint64 tx = TileCacheFloorDiv(x, mTileWidth);
    const Sint64 ty = TileCacheFloorDiv(y, mTileHeight);
    const Sint64 dx = tx - mOriginTileX;
    const Sint64 dy = ty - mOriginTileY;
    if (dx != 0 || dy != 0)
    {
        // A move smaller than the grid in both directions leaves some tiles in view, and their
        // pixels are kept.
        if (std::abs(dx) < mColumns && std::abs(dy) < mRows)
        {
            std::vector<sTile> moved(mTiles.size());
            for (Sint64 j = 0; j < mRows; ++j)
                for (Sint64 i = 0; i < mColumns; ++i)
                {
                    // Place (i, j) takes the tile that was at (i + dx, j + dy). Wrapping gives the
                    // tiles that left on one side to the side just uncovered, so each image is
                    // used exactly once. With 5 columns and dx 1, column 3 takes old column 4, and
                    // column 4 takes old column 0.
                    const Sint64 from =
                        TileCacheWrap(j + dy, mRows) * mColumns + TileCacheWrap(i + dx, mColumns);
                    sTile& tile = moved[static_cast<size_t>(j * mColumns + i)];
                    tile = mTiles[static_cast<size_t>(from)];
                    // A tile that wrapped round holds pixels of another place. The others bring
                    // their own flag along, so a repaint still pending is not lost.
                    if (i + dx < 0 || i + dx >= mColumns || j + dy < 0 || j + dy >= mRows)
                        tile.dirty = 1;
                }
            mTiles.swap(moved);
        }
        else
            FlagAllDirty();
    }
    mOriginTileX = static_cast<Sint32>(tx);
    mOriginTileY = static_cast<Sint32>(ty);
    // The offset lies between 0 and the tile size less 1, also for negative positions: x -10 with
    // tiles of 256 gives tile -1 and offset 246.
    mOffsetX = static_cast<Sint32>(x - tx * mTileWidth);
    mOffsetY = static_cast<Sint32>(y - ty * mTileHeight);
}

void cVYRRegionTileCache::FlagRectDirty(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    if (mTiles.empty())
        return;
    const Sint64 originX = static_cast<Sint64>(mOriginTileX) * mTileWidth;
    const Sint64 originY = static_cast<Sint64>(mOriginTileY) * mTileHeight;
    // Clamping limits the loops to the grid. A rectangle wholly to the left ends in a last column
    // below 0, and the loop does not run.
    const Sint64 firstColumn = std::max<Sint64>(TileCacheFloorDiv(left - originX, mTileWidth), 0);
    // The right edge is exclusive, so with the origin at 0 and tiles of 256 an edge at 512 ends in
    // column 1, not 2.
    const Sint64 lastColumn =
        std::min<Sint64>(TileCacheFloorDiv(Sint64{right} - 1 - originX, mTileWidth), mColumns - 1);
    const Sint64 firstRow = std::max<Sint64>(TileCacheFloorDiv(top - originY, mTileHeight), 0);
    const Sint64 lastRow =
        std::min<Sint64>(TileCacheFloorDiv(Sint64{bottom} - 1 - originY, mTileHeight), mRows - 1);
    for (Sint64 j = firstRow; j <= lastRow; ++j)
        for (Sint64 i = firstColumn; i <= lastColumn; ++i)
            mTiles[static_cast<size_t>(j * mColumns + i)].dirty = 1;
}

void cVYRRegionTileCache::FlagAllDirty()
{
    for (sTile& tile : mTiles)
        tile.dirty = 1;
}

bool cVYRRegionTileCache::DrawHook(cIKWPixelSurface& target)
{
    cKWPixelArea to;
    // Without the lock no tile is painted and the dirty flags stay for the next frame.
    if (!target.Lock(kKWPixelLockCopy, to))
        return true;
    for (Sint32 j = 0; j < mRows; ++j)
        for (Sint32 i = 0; i < mColumns; ++i)
        {
            sTile& tile = mTiles[static_cast<size_t>(j * mColumns + i)];
            // The painter gets the picture position of the tile's corner, not its window place, so
            // the pixels stay valid while the tile scrolls.
            if (tile.dirty)
            {
                if (mPainter)
                    mPainter->PaintTile(*tile.image,
                                        static_cast<Sint32>((Sint64{mOriginTileX} + i) * mTileWidth),
                                        static_cast<Sint32>((Sint64{mOriginTileY} + j) * mTileHeight));
                tile.dirty = 0;
            }
            cKWPixelArea from;
            if (!tile.image->Lock(kKWPixelLockRead, from))
                continue;
            // The first column starts at minus the offset and the last may pass the far edge, so
            // rows and pixels are tested against the target one by one.
            const Sint64 left = Sint64{i} * mTileWidth - mOffsetX;
            const Sint64 top = Sint64{j} * mTileHeight - mOffsetY;
            for (Uint32 y = 0; y < from.height; ++y)
            {
                const Sint64 ty = top + y;
                if (ty < 0 || ty >= to.height)
                    continue;
                for (Uint32 x = 0; x < from.width; ++x)
                {
                    const Sint64 tx = left + x;
                    if (tx >= 0 && tx < to.width)
                        to.SetPixel(static_cast<Uint32>(tx), static_cast<Uint32>(ty),
                                    from.GetPixel(x, y));
                }
            }
            tile.image->Unlock(kKWPixelLockRead);
        }
    target.Unlock(kKWPixelLockCopy);
    return true;
}

bool cVYRRegionTileCache::DrawHook(cIKWBitmap& target)
{
    if (!target.Lock(kKWPixelLockCopy))
        return true;
    for (Sint32 j = 0; j < mRows; ++j)
        for (Sint32 i = 0; i < mColumns; ++i)
        {
            sTile& tile = mTiles[static_cast<size_t>(j * mColumns + i)];
            if (tile.dirty)
            {
                if (mPainter)
                    mPainter->PaintTile(
                        *tile.image, static_cast<Sint32>((Sint64{mOriginTileX} + i) * mTileWidth),
                        static_cast<Sint32>((Sint64{mOriginTileY} + j) * mTileHeight));
                tile.dirty = 0;
            }
            cIKWBitmap* bitmap = VYRRegionImageBitmap(tile.image.get());
            if (!bitmap)
                continue;
            const KWRect from{0, 0, mTileWidth, mTileHeight};
            // With offset 246 and tiles of 256, column 0 starts at -246 and column 1 at 10. Source
            // and target rectangles have equal sizes, so nothing is scaled.
            const Sint32 left = i * mTileWidth - mOffsetX;
            const Sint32 top = j * mTileHeight - mOffsetY;
            const KWRect to{left, top, left + mTileWidth, top + mTileHeight};
            target.Blit(bitmap, &from, &to, nullptr);
        }
    target.Unlock(kKWPixelLockCopy);
    return true;
}

bool cVYRRegionTileCache::Draw(cVYRDrawContext& context)
{
    // A target set by SetFrameTarget comes first; otherwise the graphics system is asked anew each
    // frame and no pointer of its is kept.
    cIKWBitmap* target = mpFrameTarget;
    if (!target)
        if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
            target = system->GetDrawBitmap();
    cVYRViewTransform* view = context.GetViewTransform();
    cIVYR3DRender* render = view ? view->renderer : nullptr;
    if (render)
        render->UseScreenMatrix();
    if (target)
        DrawHook(*target);
    // Switched back even when there was no target, so that what draws next finds the 3D matrices
    // again.
    if (render)
        render->UseViewProjection();
    context.ResetAllTextureUnits();
    return true;
}

bool cVYRRegionTileCache::IsDirty(Sint32 column, Sint32 row) const
{
    // An empty grid has no columns or rows, so this test also covers it.
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return false;
    return mTiles[static_cast<size_t>(row * mColumns + column)].dirty != 0;
}

cIKWPixelSurface* cVYRRegionTileCache::GetTileImage(Sint32 column, Sint32 row) const
{
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows)
        return nullptr;
    // The cache keeps ownership. A scroll can move the image to another place, and Clear or a new
    // Init drops it.
    return mTiles[static_cast<size_t>(row * mColumns + column)].image.get();
}
