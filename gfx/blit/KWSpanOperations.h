#pragma once

// The span operations of the span blitters, built for one target layout from the steps they all
// share: addressing the source (direct, scaled, tiled), the key test and the decoding. A target
// supplies
//   static constexpr Uint32 kBytes;                      the bytes of a target pixel
//   template <Uint32 kSourceCode, Uint32 kOperation>
//   static void Put(Uint8* pixel, Uint32 raw, Uint32 color);
// where kOperation is the mode's low two bits: 0 copy, 1 blend, 2 modulate, 3 both.

#include "gfx/blit/KWSpanPixels.h"
#include "gfx/blit/cKWSpanBlitter.h"

#include <array>
#include <cstddef>
#include <utility>

using KWSpanOperationTable = std::array<KWSpanOperation, kKWSpanOperationCount>;

namespace KWSpanOperations
{

inline Uint8* RowOf(void* pixels, Uint32 y, Sint32 pitch)
{
    return static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
}

template <class tTarget, Uint32 kSource, bool kKeyed, Uint32 kMode>
void Run(const KWSpan* spans, Uint32 count, KWSurfaceDesc target, KWSurfaceDesc source,
         KWSpanBlitParams params)
{
    constexpr Uint32 kCode = kKWSpanSourceFormat[kSource];
    constexpr Uint32 kSourceBytes = KWPixelBytes<kCode>();
    constexpr Uint32 kKeyMask = kKWSpanSourceKeyMask[kSource];
    constexpr Uint32 kOperation = kMode & (kKWSpanMode_Blend | kKWSpanMode_Modulate);
    constexpr bool kScaled = (kMode & kKWSpanMode_Scaled) != 0;
    constexpr bool kTiled = (kMode & kKWSpanMode_Tiled) != 0;
    static_assert(!(kScaled && kTiled));
    for (const KWSpan* span = spans; span != spans + count; ++span)
    {
        if (span->end <= span->start)
            continue;
        const Uint32 y = span->start >> 16, x = span->start & 0xffff;
        const Uint32 length = span->end - span->start;
        Uint8* out = RowOf(target.pixels, y, target.pitch) + x * tTarget::kBytes;
        // Direct: the pixel under the target pixel. Scaled: 16.16 steps from the start. Tiled:
        // the tile's column and row, the column wrapping at the tile's width.
        const Uint8* row;
        Uint32 u;
        if constexpr (kScaled)
        {
            row = RowOf(source.pixels, (params.stepV * y + params.startV) >> 16, source.pitch);
            u = params.stepU * x + params.startU;
        }
        else if constexpr (kTiled)
        {
            row = RowOf(source.pixels, (y + params.startV) % source.height, source.pitch);
            u = (x + params.startU) % source.width;
        }
        else
        {
            row = RowOf(source.pixels, y, source.pitch);
            u = x;
        }
        for (Uint32 n = 0; n < length; ++n, out += tTarget::kBytes)
        {
            const Uint32 column = kScaled ? u >> 16 : u;
            const Uint32 raw = KWLoadPixel<kSourceBytes>(row + column * kSourceBytes);
            if constexpr (kScaled)
                u += params.stepU;
            else if constexpr (kTiled)
                u = u + 1 == source.width ? 0 : u + 1;
            else
                ++u;
            if (kKeyed && (raw & kKeyMask) == params.key)
                continue;
            tTarget::template Put<kCode, kOperation>(out, raw, params.color);
        }
    }
}

template <class tTarget, std::size_t kIndex>
constexpr KWSpanOperation Entry()
{
    constexpr Uint32 kGroup = kIndex / kKWSpanModeCount;
    constexpr Uint32 kSource = kGroup / 2;
    // 8-bit alpha sources have no key: their keyed group repeats the plain one.
    constexpr bool kKeyed = (kGroup & 1) != 0 && kSource != kKWSpanSourceA8;
    return Run<tTarget, kSource, kKeyed, kIndex % kKWSpanModeCount>;
}

template <class tTarget, std::size_t... kIndices>
constexpr KWSpanOperationTable MakeTable(std::index_sequence<kIndices...>)
{
    return {Entry<tTarget, kIndices>()...};
}

} // namespace KWSpanOperations

// The 168 operations for a target: 14 groups of 2 x source index + key flag, 12 modes each.
template <class tTarget>
constexpr KWSpanOperationTable KWMakeSpanOperationTable()
{
    return KWSpanOperations::MakeTable<tTarget>(std::make_index_sequence<kKWSpanOperationCount>());
}

// Runs the operation the parameters and mode select; an index or mode out of range draws
// nothing.
inline void KWRunSpanOperation(const KWSpanOperationTable& table, const KWSpan* spans, Uint32 count,
                               const KWSurfaceDesc& target, const KWSurfaceDesc& source,
                               const KWSpanBlitParams& params, Uint32 mode)
{
    if (params.sourceIndex >= kKWSpanSourceCount || params.keyFlag > 1 || mode >= kKWSpanModeCount)
        return;
    const Uint32 group = 2 * params.sourceIndex + params.keyFlag;
    table[group * kKWSpanModeCount + mode](spans, count, target, source, params);
}
