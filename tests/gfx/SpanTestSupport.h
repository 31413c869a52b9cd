/*
 * Runs a span blitter through the combinations of source layout, keying, mode and three colours,
 * and compares each result with a slow per-pixel model. For each combination it builds a small
 * patterned source and target, copies the target, walks the spans over the copy using the caller's
 * reference arithmetic, then lets the blitter draw the same spans on the real target. The two
 * buffers must match byte for byte. Addressing and keying are modelled here, so the caller's
 * reference supplies only the pixel arithmetic. The surface template stands apart from that walk
 * and gives tests typed access to pixels.
 */
#pragma once

#include "gfx/blit/KWSpanRecords.h"
#include "gfx/blit/cKWSpanBlitter.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// A surface over a vector of pixels of one size.
template <typename tPixel>
struct sSurface
{
    sSurface(Uint32 width, Uint32 height, Uint32 code, tPixel fill = 0)
        : pixels(width * height, fill)
    {
        // The descriptor borrows the vector's storage, so resizing the vector, or copying the
        // struct, leaves a descriptor that still points at the earlier buffer. The row pitch is in
        // bytes, the width in pixels.
        desc = {pixels.data(), static_cast<Sint32>(width * sizeof(tPixel)), width, height, code,
                sizeof(tPixel)};
    }
    tPixel& At(Uint32 x, Uint32 y) { return pixels[y * desc.width + x]; }

    std::vector<tPixel> pixels;
    KWSurfaceDesc desc;
};

inline Uint32 KWTestPixelBytes(Uint32 code)
{
    return code == 2 ? 1 : code >= 8 ? 4 : 2;
}

// Source pixels of every layout, varied enough to take every branch.
inline Uint32 KWTestSourcePixel(Uint32 sourceIndex, Uint32 x, Uint32 y)
{
    // Unsigned arithmetic wraps, and the multiply carries its mixing upwards, so the narrower
    // layouts take their value from the top bits.
    const Uint32 seed = (x * 0x9e37 + y * 0x7f4a + 0x1234) * 0x2545f491u;
    if (sourceIndex == kKWSpanSourceA8)
        return (seed >> 24) & 255;
    if (sourceIndex >= kKWSpanSource8888)
        return seed;
    return seed >> 16;
}

// What one target pixel becomes: (source index, mode & 3, raw source pixel, target pixel,
// colour).
using tKWSpanReference = std::function<Uint32(Uint32, Uint32, Uint32, Uint32, Uint32)>;

// Every entry of a blitter's table against a plain walk: addressing, key, then the reference's
// arithmetic, over a target of the given code.
inline void KWExpectEveryOperationMatches(cKWSpanBlitter& blitter, Uint32 targetCode,
                                          const tKWSpanReference& reference)
{
    // The tile is smaller than the target in both directions, so a tiled walk has to wrap.
    constexpr Uint32 kWidth = 6, kHeight = 3, kTileWidth = 4, kTileHeight = 2;
    const Uint32 colors[] = {0xffffffff, 0x80c04020, 0x10ff8001};
    const Uint32 targetBytes = KWTestPixelBytes(targetCode);
    for (Uint32 sourceIndex = 0; sourceIndex < kKWSpanSourceCount; ++sourceIndex)
        for (Uint32 keyed = 0; keyed < 2; ++keyed)
            for (Uint32 mode = 0; mode < kKWSpanModeCount; ++mode)
                for (Uint32 color : colors)
                {
                    const Uint32 code = kKWSpanSourceFormat[sourceIndex];
                    const Uint32 bytes = KWTestPixelBytes(code);
                    const bool tiled = (mode & kKWSpanMode_Tiled) != 0;
                    const bool scaled = (mode & kKWSpanMode_Scaled) != 0;
                    const Uint32 sw = tiled ? kTileWidth : kWidth,
                                 sh = tiled ? kTileHeight : kHeight;
                    std::vector<Uint8> sourceBytes(sw * sh * bytes);
                    KWSurfaceDesc source{
                        sourceBytes.data(), static_cast<Sint32>(sw * bytes), sw, sh, code, bytes};
                    // Narrow pixels land in the low bytes of a zeroed word, which relies on a
                    // little-endian host, as do the other copies here.
                    const auto sourceAt = [&](Uint32 x, Uint32 y)
                    {
                        Uint32 v = 0;
                        std::memcpy(&v, &sourceBytes[(y * sw + x) * bytes], bytes);
                        return v;
                    };
                    for (Uint32 y = 0; y < sh; ++y)
                        for (Uint32 x = 0; x < sw; ++x)
                        {
                            const Uint32 v = KWTestSourcePixel(sourceIndex, x, y);
                            std::memcpy(&sourceBytes[(y * sw + x) * bytes], &v, bytes);
                        }
                    KWSpanBlitParams params;
                    params.sourceIndex = sourceIndex;
                    params.color = color;
                    params.keyFlag = static_cast<Uint8>(keyed);
                    // Taking the key from a real source pixel makes a match certain in the
                    // unscaled walks, which all visit (1, 1).
                    params.key = sourceAt(1, 1) & kKWSpanSourceKeyMask[sourceIndex];
                    // Scaled starts are 16.16 fractions, here 1/8 and 1/4 of a pixel, while tiled
                    // starts are whole pixels. Scaling takes precedence when both bits are set.
                    params.startU = scaled ? 0x2000 : tiled ? 3 : 0;
                    params.startV = scaled ? 0x4000 : tiled ? 1 : 0;
                    params.stepU = 0xa000;
                    params.stepV = 0x8000;

                    std::vector<Uint8> targetPixels(kWidth * kHeight * targetBytes);
                    // The multiplier is odd and the buffer at most 72 bytes, so no byte value
                    // repeats and a misplaced write shows up.
                    for (Uint32 i = 0; i < targetPixels.size(); ++i)
                        targetPixels[i] = static_cast<Uint8>(i * 0x57 + 0x0a);
                    KWSurfaceDesc target{targetPixels.data(),
                                         static_cast<Sint32>(kWidth * targetBytes),
                                         kWidth,
                                         kHeight,
                                         targetCode,
                                         targetBytes};
                    // The copy must precede the blit. Pixels outside the spans stay in it
                    // unchanged, so stray writes fail the comparison too.
                    std::vector<Uint8> expected = targetPixels;
                    // Each end packs the row above bit 16 and the column below it, with the end
                    // column excluded: the second span covers columns 1 to 4 of row 1.
                    const KWSpan spans[] = {
                        {0, 6}, {(1 << 16) | 1, (1 << 16) | 5}, {(2 << 16) | 3, (2 << 16) | 6}};
                    for (const KWSpan& span : spans)
                    {
                        const Uint32 y = span.start >> 16;
                        for (Uint32 x = span.start & 0xffff; x < (span.end & 0xffff); ++x)
                        {
                            Uint32 sx = x, sy = y;
                            if (scaled)
                            {
                                // Positions count from the target's origin, not the span's start.
                                // Column 5 gives (0xa000 * 5 + 0x2000) >> 16 = 3 and row 2 gives
                                // 1, so even a 4 by 2 tile needs no wrapping.
                                sx = (params.stepU * x + params.startU) >> 16;
                                sy = (params.stepV * y + params.startV) >> 16;
                            }
                            else if (tiled)
                            {
                                sx = (x + params.startU) % sw;
                                sy = (y + params.startV) % sh;
                            }
                            const Uint32 raw = sourceAt(sx, sy);
                            // An 8-bit alpha source's mask is 0: key 0 skips every pixel.
                            if (keyed && (raw & kKWSpanSourceKeyMask[sourceIndex]) == params.key)
                                continue;
                            Uint8* at = &expected[(y * kWidth + x) * targetBytes];
                            Uint32 pixel = 0;
                            std::memcpy(&pixel, at, targetBytes);
                            pixel = reference(sourceIndex, mode & 3, raw, pixel, color);
                            // Only the target's own bytes are stored, so higher bits returned by
                            // the reference are dropped.
                            std::memcpy(at, &pixel, targetBytes);
                        }
                    }
                    blitter.BlitSpans(spans, 3, &target, &source, &params, mode);
                    ASSERT_EQ(targetPixels, expected)
                        << "target " << targetCode << " source " << sourceIndex << " keyed "
                        << keyed << " mode " << mode << " colour " << std::hex << color;
                }
}
