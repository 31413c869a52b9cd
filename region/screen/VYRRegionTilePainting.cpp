/*
 * Turns a city's picture into blended pixels on a view tile. VYRPrepareWorkImage fills the work
 * image, VYRBuildDrawRuns then softens it in place and records its runs, and VYRDrawWorkImage
 * draws from both, so the calls must come in that order and the runs fit only the pixels they were
 * built from. VYRDrawHighlight works straight on the target and needs no work image. Two list
 * layouts are in use: border and highlight lists carry a value per pixel, draw runs do not. When a
 * lock fails, the function gives up and releases any lock it already holds.
 */
#include "region/screen/VYRRegionTilePainting.h"

#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPixelArea.h"

#include <algorithm>
#include <functional>

namespace
{
Uint32 PaintByte(Uint32 pixel, Uint32 shift)
{
    return (pixel >> shift) & 0xFF;
}

// (x * y + 0x80) >> 8, the rounding of every product here.
Sint32 PaintScale(Sint32 x, Sint32 y)
{
    // The result can fall just short of full strength: 255 x 255 gives 65153 >> 8 = 254. A
    // negative x, as PaintTint passes when darkening, rounds by the same shift.
    return (x * y + 0x80) >> 8;
}

// Moves each colour byte of the pixel toward the colour's by weight / 256; the top byte is kept.
Uint32 PaintTint(Uint32 pixel, Uint32 colour, Sint32 weight)
{
    Uint32 result = pixel & 0xFF000000;
    for (Uint32 shift = 0; shift < 24; shift += 8)
    {
        const Sint32 c = static_cast<Sint32>(PaintByte(pixel, shift));
        const Sint32 toward = static_cast<Sint32>(PaintByte(colour, shift));
        const Sint32 tinted = std::clamp(c + PaintScale(toward - c, weight), 0, 255);
        result |= static_cast<Uint32>(tinted) << shift;
    }
    return result;
}

// a + b x (255 - alpha) / 256 for every byte, clamped.
Uint32 PaintOver(Uint32 a, Uint32 b, Uint32 alpha, Uint32 bytes)
{
    // Bytes beyond the count stay zero, so with bytes = 3 the caller can OR in a top byte of its
    // own. The first operand is added at full strength, not scaled by alpha.
    Uint32 result = 0;
    for (Uint32 shift = 0; shift < bytes * 8; shift += 8)
    {
        const Sint32 sum = static_cast<Sint32>(PaintByte(a, shift)) +
                           PaintScale(static_cast<Sint32>(PaintByte(b, shift)),
                                      255 - static_cast<Sint32>(alpha));
        result |= static_cast<Uint32>(std::min(sum, 255)) << shift;
    }
    return result;
}

// Calls visit(x, y, value) for every pixel of a run list with values, within the area's bounds
// once moved by (dx, dy); a list that ends early stops there.
void PaintForEachRunValue(const std::vector<Uint32>& runs, const cKWPixelArea& area, Sint64 dx,
                          Sint64 dy, const std::function<void(Uint32, Uint32, Uint32)>& visit)
{
    size_t k = 0;
    while (k + 1 < runs.size())
    {
        // Each run is a start word and an end word, row in the high half and column in the low,
        // then one word per pixel. A run on row 5 over columns 3 and 4 reads 0x00050003,
        // 0x00050005, value, value.
        const Uint32 row = runs[k] >> 16;
        const Uint32 first = runs[k] & 0xFFFF;
        const Uint32 end = runs[k + 1] & 0xFFFF;
        k += 2;
        const Uint32 count = end > first ? end - first : 0;
        if (runs.size() - k < count)
            return;
        for (Uint32 i = 0; i < count; ++i)
        {
            // Signed 64-bit sums let a picture hang over the left or top edge: the position goes
            // negative and is skipped instead of wrapping round to a large column.
            const Sint64 x = Sint64{first} + i + dx;
            const Sint64 y = Sint64{row} + dy;
            if (x >= 0 && y >= 0 && x < area.width && y < area.height)
                visit(static_cast<Uint32>(x), static_cast<Uint32>(y), runs[k + i] & 0xFF);
        }
        k += count;
    }
}

Uint32 PaintClassOf(Uint32 pixel)
{
    // 0 is transparent and gets no run, 1 translucent, 2 opaque.
    const Uint32 alpha = pixel >> 24;
    return alpha == 0 ? 0 : (alpha == 255 ? 2 : 1);
}
} // namespace

void VYRPrepareWorkImage(cIKWPixelSurface& work, cIKWPixelSurface& source,
                         const std::vector<Uint32>* borderRuns, Uint32 colour)
{
    cKWPixelArea to;
    cKWPixelArea from;
    if (!work.Lock(kKWPixelLockWrite, to))
        return;
    if (!source.Lock(kKWPixelLockRead, from))
    {
        work.Unlock(kKWPixelLockWrite);
        return;
    }
    const Uint32 width = std::min(to.width, from.width);
    const Uint32 height = std::min(to.height, from.height);
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            to.SetPixel(x, y, from.GetPixel(x, y));
    source.Unlock(kKWPixelLockRead);
    if (borderRuns)
        PaintForEachRunValue(*borderRuns, to, 0, 0, [&](Uint32 x, Uint32 y, Uint32 value) {
            // Halving caps the border's weight at 127, about half the colour; a value of 1 becomes
            // 0 and changes nothing. The tint leaves alpha alone, so it does not alter how
            // VYRBuildDrawRuns classes the pixel.
            const Sint32 weight = static_cast<Sint32>(value >> 1);
            if (weight != 0)
                to.SetPixel(x, y, PaintTint(to.GetPixel(x, y), colour, weight));
        });
    work.Unlock(kKWPixelLockWrite);
}

// Softening rewrites the image, so a second call on the same work image would soften it again. If
// the lock fails the list is left empty and nothing is drawn from it.
void VYRBuildDrawRuns(cIKWPixelSurface& work, std::vector<Uint32>& runs)
{
    runs.clear();
    cKWPixelArea area;
    if (!work.Lock(kKWPixelLockFill, area))
        return;
    for (Uint32 y = 0; y < area.height && y <= 0xFFFF; ++y)
    {
        Uint32 runClass = 0;
        Uint32 runStart = 0;
        // Goes one step past the last column, where the class is 0, so that a run touching the
        // right edge is closed too.
        for (Uint32 x = 0; x <= area.width; ++x)
        {
            Uint32 pixelClass = 0;
            if (x < area.width)
            {
                Uint32 p = area.GetPixel(x, y);
                // The pixels below and to the right are not yet touched by this pass.
                if (p < 0xFF000000)
                {
                    const Uint32 below = y + 1 < area.height ? area.GetPixel(x, y + 1) : 0;
                    const Uint32 right = x + 1 < area.width ? area.GetPixel(x + 1, y) : 0;
                    const Uint32 q = PaintOver(below, right, below >> 24, 4);
                    p = PaintOver(p, q, p >> 24, 4);
                    area.SetPixel(x, y, p);
                }
                // Classed after softening, which can change the class. With nothing below, a row
                // of alphas 0, 128, 255, 255 becomes 128, 254, 255, 255 and yields a translucent
                // run 0 to 2 and an opaque run 2 to 4, ends exclusive.
                pixelClass = PaintClassOf(p);
            }
            if (pixelClass != runClass)
            {
                if (runClass != 0)
                {
                    runs.push_back((y << 16) + runStart);
                    runs.push_back((y << 16) + x);
                }
                runClass = pixelClass;
                runStart = x;
            }
        }
    }
    work.Unlock(kKWPixelLockFill);
}

Uint32 VYRReadTilePixel(const cKWPixelArea& area, Uint32 x, Uint32 y)
{
    const Uint32 value = area.GetPixel(x, y);
    if (area.format.GetBytesPerPixel() == 4)
        return value;
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    area.UnmapRGB(value, red, green, blue);
    return 0xFF000000u | Uint32{red} << 16 | Uint32{green} << 8 | blue;
}

void VYRWriteTilePixel(cKWPixelArea& area, Uint32 x, Uint32 y, Uint32 pixel)
{
    // A target that is not 32-bit loses the top byte here; VYRReadTilePixel gives it back as 0xFF.
    if (area.format.GetBytesPerPixel() == 4)
        area.SetPixel(x, y, pixel);
    else
        area.SetPixel(x, y, area.MapRGB(static_cast<Uint8>(pixel >> 16), static_cast<Uint8>(pixel >> 8),
                                        static_cast<Uint8>(pixel)));
}

void VYRDrawWorkImage(cIKWPixelSurface& target, Sint32 x, Sint32 y, cIKWPixelSurface& work,
                      const std::vector<Uint32>& runs)
{
    cKWPixelArea to;
    cKWPixelArea from;
    if (!target.Lock(kKWPixelLockWrite, to))
        return;
    if (!work.Lock(kKWPixelLockRead, from))
    {
        target.Unlock(kKWPixelLockWrite);
        return;
    }
    // Steps by two words, so the list must be one without values.
    for (size_t k = 0; k + 1 < runs.size(); k += 2)
    {
        const Uint32 row = runs[k] >> 16;
        const Uint32 first = runs[k] & 0xFFFF;
        const Uint32 end = std::min<Uint32>(runs[k + 1] & 0xFFFF, from.width);
        const Sint64 ty = Sint64{y} + row;
        if (row >= from.height || first >= end || ty < 0 || ty >= to.height)
            continue;
        // One look at the first pixel settles the whole run, because VYRBuildDrawRuns never mixes
        // classes within a run.
        const bool opaque = from.GetPixel(first, row) >= 0xFF000000;
        for (Uint32 sx = first; sx < end; ++sx)
        {
            const Sint64 tx = Sint64{x} + sx;
            if (tx < 0 || tx >= to.width)
                continue;
            const Uint32 p = from.GetPixel(sx, row);
            const Uint32 alpha = p >> 24;
            if (opaque)
                VYRWriteTilePixel(to, static_cast<Uint32>(tx), static_cast<Uint32>(ty), p);
            else if (alpha > 0)
            {
                const Uint32 t = VYRReadTilePixel(to, static_cast<Uint32>(tx), static_cast<Uint32>(ty));
                // The target keeps its own top byte. For example 0x80400000 over 0xFF0000FF gives
                // 0xFF40007F: the blue below is scaled by 127 / 256 and the red is added whole.
                VYRWriteTilePixel(to, static_cast<Uint32>(tx), static_cast<Uint32>(ty),
                                  (t & 0xFF000000) | PaintOver(p, t, alpha, 3));
            }
        }
    }
    work.Unlock(kKWPixelLockRead);
    target.Unlock(kKWPixelLockWrite);
}

void VYRDrawHighlight(cIKWPixelSurface& target, Sint32 x, Sint32 y,
                      const std::vector<Uint32>& runs, Uint32 colour)
{
    cKWPixelArea to;
    if (!target.Lock(kKWPixelLockWrite, to))
        return;
    // The values are used in full here, twice the strength the border tint gets. Zero values are
    // skipped, leaving those target pixels unwritten.
    PaintForEachRunValue(runs, to, x, y, [&](Uint32 px, Uint32 py, Uint32 value) {
        if (value != 0)
            VYRWriteTilePixel(to, px, py,
                              PaintTint(VYRReadTilePixel(to, px, py), colour, static_cast<Sint32>(value)));
    });
    target.Unlock(kKWPixelLockWrite);
}
