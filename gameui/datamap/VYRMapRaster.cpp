/*
 * Turns grids of map cells into pixels of 32-bit images, and draws rings, icons and blended
 * rectangles over them. The public U8 and S8 functions are thin doors to shared templates, which
 * map a cell value to one of 256 palette entries. A whole-image drawing call locks the image,
 * takes its layout from VYRMapPixelsOf, writes only if the base is set, and unlocks. The
 * pixel-level helpers do no locking, so they must run while the caller holds the lock. The grid
 * helpers for resampling, collecting and averaging touch no image at all.
 */
#include "gameui/datamap/VYRMapRaster.h"

#include "gfx/2d/cIKWBitmap.h"

#include <algorithm>
#include <cmath>

namespace
{

// Signed values are shifted by 128 so that the palette index runs from 0 to 255: -128 gives 0, 0
// gives 128 and 127 gives 255. Unsigned values are the index already. A palette therefore needs
// 256 entries in either case.
template <typename T>
Sint32 MapRasterIndexOf(T value)
{
    if constexpr (std::is_signed_v<T>)
        return (Sint32(value) + 128) & 0xff;
    else
        return Sint32(value);
}

// Walks destination cells and blends the four source cells round each one's centre. Grid sizes
// come from the first rows; when either grid is empty the destination stays as it was.
template <typename T>
void MapRasterResample(std::vector<std::vector<T>>& dst, const std::vector<std::vector<T>>& src)
{
    const Sint64 srcRows = Sint64(src.size());
    const Sint64 dstRows = Sint64(dst.size());
    if (srcRows == 0 || dstRows == 0)
        return;
    const Sint64 srcCols = Sint64(src.front().size());
    const Sint64 dstCols = Sint64(dst.front().size());
    if (srcCols == 0 || dstCols == 0)
        return;
    const Sint64 stepX = srcRows * 65536 / dstRows;
    const Sint64 stepZ = srcCols * 65536 / dstCols;
    auto cellOf = [&](const std::vector<T>& row, Sint64 pos) -> Sint64
    {
        // A row shorter than the first reads its own last cell.
        const Sint64 cols = Sint64(row.size());
        if (cols == 0)
            return 0;
        const Sint64 i = std::clamp<Sint64>(pos, 0, cols - 1);
        return Sint64(row[size_t(i)]);
    };
    auto lerp = [](Sint64 a, Sint64 b, Sint64 f) { return a + (((b - a) * f + 32768) >> 16); };
    // Starting half a step in, less half a source cell, lines up cell centres instead of corners.
    // Two rows spread over four give a step of 32768 and positions -16384, 16384, 49152 and 81920:
    // row 0, then a quarter and three quarters of the way to row 1, then row 1.
    Sint64 px = stepX / 2 - 32768;
    for (Sint64 x = 0; x < dstRows; ++x, px += stepX)
    {
        const Sint64 x0 = px >> 16;
        const Sint64 fx = px < 0 ? 0 : (x0 + 1 >= srcRows ? 0 : px & 0xffff);
        const std::vector<T>& ra = src[size_t(std::clamp<Sint64>(x0, 0, srcRows - 1))];
        const std::vector<T>& rb = src[size_t(std::clamp<Sint64>(x0 + 1, 0, srcRows - 1))];
        std::vector<T>& out = dst[size_t(x)];
        Sint64 pz = stepZ / 2 - 32768;
        for (Sint64 z = 0; z < Sint64(out.size()); ++z, pz += stepZ)
        {
            const Sint64 z0 = pz >> 16;
            const Sint64 fz = pz < 0 ? 0 : (z0 + 1 >= srcCols ? 0 : pz & 0xffff);
            const Sint64 a = lerp(cellOf(ra, z0), cellOf(ra, z0 + 1), fz);
            const Sint64 b = lerp(cellOf(rb, z0), cellOf(rb, z0 + 1), fz);
            out[size_t(z)] = T(lerp(a, b, fx));
        }
    }
}

// Paints cells as blocks, cutting those that cross the right or bottom edge and skipping those
// beyond it. The lock is tried last in the condition, so no early return leaves the image locked.
template <typename T>
void MapRasterDrawGrid(const std::vector<std::vector<T>>& grid, cIKWBitmap* image,
                       const Uint32* palette)
{
    if (!image || !palette || grid.empty() || !image->Lock(kKWBitmapLockRenderTarget))
        return;
    const sVYRMapPixels pixels = VYRMapPixelsOf(image);
    if (pixels.base)
    {
        Sint32 bx = 1, by = 1;
        VYRMapBlockSize(Sint32(grid.size()), Sint32(grid.front().size()), pixels.width,
                        pixels.height, bx, by);
        for (size_t x = 0; x < grid.size(); ++x)
        {
            // Worked out in 64 bits, since the index times a block side of up to 2^30 can pass the
            // 32-bit range.
            const Sint64 left = Sint64(x) * bx;
            if (left >= pixels.width)
                break;
            const Sint32 right = Sint32(std::min<Sint64>(left + bx, pixels.width));
            for (size_t z = 0; z < grid[x].size(); ++z)
            {
                const Sint64 top = Sint64(z) * by;
                if (top >= pixels.height)
                    break;
                const Sint32 bottom = Sint32(std::min<Sint64>(top + by, pixels.height));
                const Uint32 colour = palette[MapRasterIndexOf(grid[x][z])];
                for (Sint32 y = Sint32(top); y < bottom; ++y)
                    std::fill(&pixels.At(Sint32(left), y),
                              &pixels.At(Sint32(left), y) + (right - Sint32(left)), colour);
            }
        }
    }
    // Reached also when the pixels were not usable, so that the successful lock is paired.
    image->Unlock(kKWBitmapLockRenderTarget);
}

// Appends without clearing, and pushes to both lists together, so entries pair up only if the
// lists come in equally long. The minimum is compared with the shifted index: for signed grids a
// minimum of 128 keeps values from 0 up. The palette is read without a null check.
template <typename T>
void MapRasterCollect(const std::vector<std::vector<T>>& grid, const Uint32* palette,
                      Uint32 minimum, std::vector<sVYRMapCell>& cells, std::vector<Uint32>& colours)
{
    for (size_t x = 0; x < grid.size(); ++x)
        for (size_t z = 0; z < grid[x].size(); ++z)
        {
            const Sint32 index = MapRasterIndexOf(grid[x][z]);
            const Uint32 colour = palette[index];
            if (Uint32(index) >= minimum && colour > 0x00ffffff)
            {
                cells.push_back({Sint32(x), Sint32(z)});
                colours.push_back(colour);
            }
        }
}

} // namespace

// The result borrows the image's memory and owns nothing, so use it only while the lock lasts. A
// null base is the sign of failure that callers test before writing.
sVYRMapPixels VYRMapPixelsOf(cIKWBitmap* image)
{
    sVYRMapPixels pixels;
    if (!image || image->GetBytesPerPixel() != 4 || !image->GetBits())
        return pixels;
    pixels.base = static_cast<Uint32*>(image->GetBits());
    pixels.pitch = image->GetPitch();
    pixels.width = Sint32(image->GetWidth());
    pixels.height = Sint32(image->GetHeight());
    return pixels;
}

// The strict comparisons keep touching rectangles apart: one ending at 10 and one starting at 10
// do not meet. On a miss the output is zeroed, not left with its old value.
bool VYRIntersectPixelRects(KWRect& out, const KWRect& a, const KWRect& b)
{
    if (b.left < a.right && a.left < b.right && b.top < a.bottom && a.top < b.bottom)
    {
        out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
        return true;
    }
    out = {};
    return false;
}

// Ignores the top byte of the colour; opacity comes from alpha alone, capped at 255. The weights
// add up to 256, so a channel cannot overflow: 200 over 100 at alpha 128 gives (12800 + 128 +
// 25600) >> 8 = 150.
void VYRBlendPixel(const sVYRMapPixels& pixels, Sint32 x, Sint32 y, Uint32 colour, Uint32 alpha)
{
    if (!pixels.base || alpha == 0 || x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return;
    alpha = std::min<Uint32>(alpha, 255);
    Uint32& pixel = pixels.At(x, y);
    const Uint32 k = 256 - alpha;
    Uint32 out = 0;
    for (Uint32 shift = 0; shift < 24; shift += 8)
    {
        const Uint32 old = (pixel >> shift) & 0xff;
        const Uint32 c = (colour >> shift) & 0xff;
        out |= (((old * k + 128 + c * alpha) >> 8) & 0xff) << shift;
    }
    const Uint32 oldA = pixel >> 24;
    // Coverage builds up by shrinking what is still transparent: an old alpha of 0 blended at 128
    // becomes 127, and an opaque pixel stays at 255.
    out |= (255 - (((255 - oldA) * k + 128) >> 8)) << 24;
    pixel = out;
}

// Does not lock, unlike the ring and icon calls. A colour whose top byte is 0 changes nothing.
void VYRFillRectBlend(const sVYRMapPixels& pixels, const KWRect& rect, Uint32 colour)
{
    KWRect clipped;
    if (!VYRIntersectPixelRects(clipped, rect, {0, 0, pixels.width, pixels.height}))
        return;
    for (Sint32 y = clipped.top; y < clipped.bottom; ++y)
        for (Sint32 x = clipped.left; x < clipped.right; ++x)
            VYRBlendPixel(pixels, x, y, colour, colour >> 24);
}

// Scans the rows and columns within about r + 1 of the centre, and shades pixels by their distance
// from the circle line.
void VYRDrawRing(cIKWBitmap* image, Float32 cx, Float32 cy, Float32 r, Uint32 colour)
{
    if (!image || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
        return;
    if (!image->Lock(kKWBitmapLockRenderTarget))
        return;
    const sVYRMapPixels pixels = VYRMapPixelsOf(image);
    if (pixels.base)
    {
        const Float64 ccx = Float64(cx) + 0.5, ccy = Float64(cy) + 0.5;
        const Float64 y0 = std::max<Float64>(std::floor(Float64(cy) - r - 0.5), 0.0);
        const Float64 y1 = std::min<Float64>(std::ceil(Float64(cy) + r + 0.5), pixels.height - 1);
        for (Sint32 y = Sint32(y0); y <= Sint32(y1); ++y)
        {
            const Float64 dy = y - ccy;
            const Float64 span = (Float64(r) + 1) * (Float64(r) + 1) - dy * dy;
            // A row beyond the outer circle has a negative span, whose square root would not be a
            // number.
            if (span < 0)
                continue;
            const Float64 hw = std::sqrt(span);
            const Float64 x0 = std::max<Float64>(std::floor(ccx - hw), 0.0);
            const Float64 x1 = std::min<Float64>(std::ceil(ccx + hw), pixels.width - 1);
            for (Sint32 x = Sint32(x0); x <= Sint32(x1); ++x)
            {
                const Float64 dx = x - ccx;
                const Float64 d = std::fabs(std::sqrt(dx * dx + dy * dy) - r);
                // Opacity falls by 128 for each pixel of distance: 255 on the line, 127 at
                // distance 1. The limit of 2 keeps the unsigned subtraction from wrapping below 0.
                if (d < 2.0)
                    VYRBlendPixel(pixels, x, y, colour, 255 - Uint32(std::floor(128 * d)));
            }
        }
    }
    image->Unlock(kKWBitmapLockRenderTarget);
}

// An image cannot be its own icon, as it would be locked twice and read while being overwritten.
// If the icon's lock fails, the image's lock is given back before leaving.
void VYRBlitIcon(cIKWBitmap* image, cIKWBitmap* icon, Sint32 x, Sint32 y, Sint32 orientation)
{
    if (!image || !icon || image == icon || !image->Lock(kKWBitmapLockRenderTarget))
        return;
    if (!icon->Lock(kKWBitmapLockRenderTarget))
    {
        image->Unlock(kKWBitmapLockRenderTarget);
        return;
    }
    const sVYRMapPixels pixels = VYRMapPixelsOf(image);
    const Sint64 w = icon->GetWidth(), h = icon->GetHeight();
    const Uint32 turns = Uint32(orientation) & 3;
    const Sint64 turnedWidth = turns & 1 ? h : w, turnedHeight = turns & 1 ? w : h;
    const Sint64 left = Sint64(x) - turnedWidth / 2, top = Sint64(y) - turnedHeight / 2;
    // The loops start at the first icon pixel inside the image and stop at its far edges, so
    // writes need no further check. Testing the base here lets an unusable image fall through to
    // both unlocks.
    for (Sint64 dy = std::max<Sint64>(0, -top);
         pixels.base && dy < turnedHeight && top + dy < pixels.height; ++dy)
        for (Sint64 dx = std::max<Sint64>(0, -left); dx < turnedWidth && left + dx < pixels.width;
             ++dx)
        {
            // The icon's pixel that the turn brings to (dx, dy).
            const Sint64 sx = turns == 0   ? dx
                              : turns == 1 ? dy
                              : turns == 2 ? w - 1 - dx
                                           : w - 1 - dy;
            // For one turn, a 4 by 2 icon becomes 2 wide and 4 high; its pixel (0, 0) is read at
            // dx = 1, dy = 0, so the top left corner moves to the top right.
            const Sint64 sy = turns == 0   ? dy
                              : turns == 1 ? h - 1 - dx
                              : turns == 2 ? h - 1 - dy
                                           : dx;
            Uint8 r = 0, g = 0, b = 0, a = 0;
            icon->SplitColorA(icon->GetPixel(Uint32(sx), Uint32(sy)), r, g, b, a);
            Uint32& d = pixels.At(Sint32(left + dx), Sint32(top + dy));
            const auto channel = [&](Uint32 shift, Uint32 s)
            { return (((d >> shift) & 0xff) * (256 - a) + s * a + 128) >> 8 & 0xff; };
            const Uint32 da = d >> 24;
            // The cap is needed: 255 over 255 gives 255 - 254 + 255 = 256, which would shift out
            // of the top byte and leave alpha 0.
            const Uint32 alpha = std::min<Uint32>(255, da - ((da * a + 128) >> 8) + a);
            d = alpha << 24 | channel(16, r) << 16 | channel(8, g) << 8 | channel(0, b);
        }
    icon->Unlock(kKWBitmapLockRenderTarget);
    image->Unlock(kKWBitmapLockRenderTarget);
}

void VYRResampleGridU8(tVYRMapGridU8& destination, const tVYRMapGridU8& source)
{
    MapRasterResample(destination, source);
}

void VYRResampleGridS8(tVYRMapGridS8& destination, const tVYRMapGridS8& source)
{
    MapRasterResample(destination, source);
}

// Doubles a side while the halved image size still exceeds the cell count: 64 cells over 256
// pixels give 4. Over 100 pixels they give 2, which makes 128, and the drawing cuts off the
// excess. A count of 0 or less leaves the side at 1.
void VYRMapBlockSize(Sint32 rows, Sint32 cols, Sint32 width, Sint32 height, Sint32& bx, Sint32& by)
{
    bx = by = 1;
    // At most 2^30: a grid of one row over a huge image stops short of an overflow.
    for (Sint64 w = width; rows > 0 && w > rows && bx < (1 << 30); w /= 2)
        bx *= 2;
    for (Sint64 h = height; cols > 0 && h > cols && by < (1 << 30); h /= 2)
        by *= 2;
}

void VYRDrawGridU8(const tVYRMapGridU8& grid, cIKWBitmap* image, const Uint32* palette)
{
    MapRasterDrawGrid(grid, image, palette);
}

void VYRDrawGridS8(const tVYRMapGridS8& grid, cIKWBitmap* image, const Uint32* palette)
{
    MapRasterDrawGrid(grid, image, palette);
}

void VYRCollectOverlayCellsU8(const tVYRMapGridU8& grid, const Uint32* palette, Uint32 minimum,
                              std::vector<sVYRMapCell>& cells, std::vector<Uint32>& colours)
{
    MapRasterCollect(grid, palette, minimum, cells, colours);
}

void VYRCollectOverlayCellsS8(const tVYRMapGridS8& grid, const Uint32* palette, Uint32 minimum,
                              std::vector<sVYRMapCell>& cells, std::vector<Uint32>& colours)
{
    MapRasterCollect(grid, palette, minimum, cells, colours);
}

// Adding half the count away from zero rounds halves outward: 7 over 2 gives 4, and -7 over 2
// gives -4. A count of 0 or less gives 0.
Sint32 VYRFootprintAverage(Sint64 sum, Sint64 count)
{
    if (count <= 0)
        return 0;
    if (sum >= 0)
    {
        const Sint64 avg = (sum + count / 2) / count;
        return avg == 0 ? 1 : Sint32(avg);
    }
    const Sint64 avg = (sum - count / 2) / count;
    return avg == 0 ? -1 : Sint32(avg);
}

// The output must not be the source grid, since it is cleared before the copy. Cells the source
// lacks stay 0. Footprints are applied in list order on the output itself, so one that overlaps an
// earlier one averages the values already laid there.
void VYRAverageFootprintsU8(tVYRMapGridU8& output, const tVYRMapGridU8& grid,
                            const std::vector<KWRect>& footprints, Sint32 rows, Sint32 cols,
                            Sint32 offset)
{
    output.assign(size_t(std::max(rows, 0)), std::vector<Uint8>(size_t(std::max(cols, 0)), 0));
    for (size_t x = 0; x < output.size() && x < grid.size(); ++x)
        for (size_t z = 0; z < output[x].size() && z < grid[x].size(); ++z)
            output[x][z] = grid[x][z];
    for (const KWRect& f : footprints)
    {
        // Only the part of a footprint inside the grid counts.
        const Sint32 x0 = std::max(f.left, 0), z0 = std::max(f.top, 0);
        const Sint32 x1 = std::min(f.right, rows - 1), z1 = std::min(f.bottom, cols - 1);
        if (x1 < x0 || z1 < z0)
            continue;
        Sint64 sum = 0;
        for (Sint32 x = x0; x <= x1; ++x)
            for (Sint32 z = z0; z <= z1; ++z)
                sum += output[size_t(x)][size_t(z)];
        // Divides by the clipped cell count, with both bounds included: columns -1 to 1 count as
        // two.
        const Sint32 avg = VYRFootprintAverage(sum, Sint64(x1 - x0 + 1) * (z1 - z0 + 1));
        // The sum is stored modulo 256: offset 128 plus average 200 is kept as 72.
        for (Sint32 x = x0; x <= x1; ++x)
            for (Sint32 z = z0; z <= z1; ++z)
                output[size_t(x)][size_t(z)] = Uint8(offset + avg);
    }
}

// Alpha itself is kept. A channel of 200 at alpha 128 becomes 25728 / 256 = 100, and 255 at full
// alpha becomes 254, so opaque colours can darken by one step.
Uint32 VYRPremultiplyColour(Uint32 colour)
{
    const Uint32 a = colour >> 24;
    Uint32 out = colour & 0xff000000;
    for (Uint32 shift = 0; shift < 24; shift += 8)
        out |= ((((colour >> shift) & 0xff) * a + 128) / 256) << shift;
    return out;
}
