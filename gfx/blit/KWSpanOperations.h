#pragma once

// The span operations of the span blitters, built for one target layout from the steps they all
// share: addressing the source (direct, scaled, tiled), the key test and the decoding. A target
// supplies
//   static constexpr Uint32 kCode;                       the pixel-format code it writes
//   static constexpr Uint32 kBytes;                      the bytes of a target pixel
//   template <Uint32 kSourceCode, Uint32 kOperation>
//   static void Put(Uint8* pixel, Uint32 raw, Uint32 color);
// where kOperation is the mode's low two bits: 0 copy, 1 blend, 2 modulate, 3 both. A copy of
// a source in the layout the target writes must move the pixels unchanged.

#include "gfx/blit/KWSpanPixels.h"
#include "gfx/blit/cKWSpanBlitter.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

using KWSpanOperationTable = std::array<KWSpanOperation, kKWSpanOperationCount>;

// Row y of locked pixels.
inline Uint8* KWSpanRow(void* pixels, Uint32 y, Sint32 pitch)
{
    return static_cast<Uint8*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch;
}

// Calls run(first pixel, x, y, length) for every span that covers a pixel.
template <Uint32 kBytes, typename tRun>
[[gnu::always_inline]] inline void KWForEachSpan(const KWSpan* spans, Uint32 count,
                                                 const KWSurfaceDesc& target, tRun run)
{
    for (const KWSpan* span = spans; span != spans + count; ++span)
    {
        if (span->end <= span->start)
            continue;
        const Uint32 y = span->start >> 16, x = span->start & 0xffff;
        run(KWSpanRow(target.pixels, y, target.pitch) + x * kBytes, x, y, span->end - span->start);
    }
}

// Whether the processor has AVX2, asked once.
inline bool KWSpanHasAVX2()
{
    static const bool kHas = __builtin_cpu_supports("avx2");
    return kHas;
}

template <Uint32 kBytes, typename tRun>
[[gnu::target("avx2")]] void KWForEachSpanAVX2(const KWSpan* spans, Uint32 count,
                                               const KWSurfaceDesc& target, tRun run)
{
    KWForEachSpan<kBytes>(spans, count, target, run);
}

// As KWForEachSpan, compiled for AVX2's wider vectors where the processor has them; run's call
// operator must be always inline to be compiled so. The arithmetic is the same either way, and so
// are the pixels.
template <Uint32 kBytes, typename tRun>
void KWForEachSpanVectorised(const KWSpan* spans, Uint32 count, const KWSurfaceDesc& target,
                             tRun run)
{
    if (KWSpanHasAVX2())
        KWForEachSpanAVX2<kBytes>(spans, count, target, run);
    else
        KWForEachSpan<kBytes>(spans, count, target, run);
}

// A gradient's channels in 32-bit wrap-around accumulators, set at a span's first pixel and
// stepped along it, each pre-scaled for the target's layout: blue shifted right by kBlueShift
// (its step too, which loses the step's low bits), the others multiplied.
template <Uint32 kBlueShift, Uint32 kGreenTimes, Uint32 kRedTimes, Uint32 kAlphaTimes>
struct KWSpanGradient
{
    Uint32 blue, green, red, alpha;
    Uint32 stepBlue, stepGreen, stepRed, stepAlpha;

    // redBits are or-ed into the red accumulator, for layouts that read alpha bits from it.
    KWSpanGradient(const KWGradient& g, Uint32 x, Uint32 y, Uint32 redBits)
    {
        const auto value = [&](Uint32 c)
        {
            return static_cast<Uint32>(g.base[c]) + static_cast<Uint32>(g.dx[c]) * x +
                   static_cast<Uint32>(g.dy[c]) * y;
        };
        blue = value(kKWGradientBlue) >> kBlueShift;
        green = value(kKWGradientGreen) * kGreenTimes;
        red = (value(kKWGradientRed) * kRedTimes) | redBits;
        alpha = value(kKWGradientAlpha) * kAlphaTimes;
        stepBlue = static_cast<Uint32>(g.dx[kKWGradientBlue] >> kBlueShift);
        stepGreen = static_cast<Uint32>(g.dx[kKWGradientGreen]) * kGreenTimes;
        stepRed = static_cast<Uint32>(g.dx[kKWGradientRed]) * kRedTimes;
        stepAlpha = static_cast<Uint32>(g.dx[kKWGradientAlpha]) * kAlphaTimes;
    }

    void Step()
    {
        blue += stepBlue;
        green += stepGreen;
        red += stepRed;
        alpha += stepAlpha;
    }
};

// Steps a gradient along each span; shade(pixel, gradient) writes the pixel.
template <Uint32 kBytes, class tGradient, typename tShade>
void KWForEachGradientSpan(const KWSpan* spans, Uint32 count, const KWSurfaceDesc& target,
                           const KWGradient& gradient, Uint32 redBits, tShade shade)
{
    KWForEachSpan<kBytes>(spans, count, target,
                          [&gradient, redBits, shade](Uint8* out, Uint32 x, Uint32 y, Uint32 length)
                          {
                              tGradient g(gradient, x, y, redBits);
                              for (Uint32 n = 0; n < length; ++n, out += kBytes, g.Step())
                                  shade(out, g);
                          });
}

namespace KWSpanOperations
{

// One source pixel onto one target pixel, unless the key skips it.
template <class tTarget, Uint32 kSource, bool kKeyed, Uint32 kOperation>
[[gnu::always_inline]] inline void Shade(Uint8* out, Uint32 raw, Uint32 key, Uint32 color)
{
    if (kKeyed && (raw & kKWSpanSourceKeyMask[kSource]) == key)
        return;
    tTarget::template Put<kKWSpanSourceFormat[kSource], kOperation>(out, raw, color);
}

// A span of direct addressing: the source pixel under the target pixel, walked by pointer so
// that the loop vectorises. It holds copies of what it reads, which no pixel store can alias.
template <class tTarget, Uint32 kSource, bool kKeyed, Uint32 kOperation>
struct sDirectSpan
{
    static constexpr Uint32 kCode = kKWSpanSourceFormat[kSource];
    static constexpr Uint32 kSourceBytes = KWPixelBytes<kCode>();

    KWSurfaceDesc source;
    Uint32 key;
    Uint32 color;

    [[gnu::always_inline]] void operator()(Uint8* out, Uint32 x, Uint32 y, Uint32 length) const
    {
        const Uint8* in = KWSpanRow(source.pixels, y, source.pitch) + x * kSourceBytes;
        if constexpr (!kKeyed && kOperation == 0 && kCode == tTarget::kCode)
            std::memcpy(out, in, length * kSourceBytes);
        else
            for (Uint32 n = 0; n < length; ++n, out += tTarget::kBytes, in += kSourceBytes)
                Shade<tTarget, kSource, kKeyed, kOperation>(out, KWLoadPixel<kSourceBytes>(in), key,
                                                            color);
    }
};

template <class tTarget, Uint32 kSource, bool kKeyed, Uint32 kMode>
void Run(const KWSpan* spans, Uint32 count, KWSurfaceDesc target, KWSurfaceDesc source,
         KWSpanBlitParams params)
{
    constexpr Uint32 kSourceBytes = KWPixelBytes<kKWSpanSourceFormat[kSource]>();
    constexpr Uint32 kOperation = kMode & (kKWSpanMode_Blend | kKWSpanMode_Modulate);
    constexpr bool kScaled = (kMode & kKWSpanMode_Scaled) != 0;
    constexpr bool kTiled = (kMode & kKWSpanMode_Tiled) != 0;
    static_assert(!(kScaled && kTiled));
    if constexpr (!kScaled && !kTiled)
        KWForEachSpanVectorised<tTarget::kBytes>(
            spans, count, target,
            sDirectSpan<tTarget, kSource, kKeyed, kOperation>{source, params.key, params.color});
    else
        KWForEachSpan<tTarget::kBytes>(
            spans, count, target,
            [&source, &params](Uint8* out, Uint32 x, Uint32 y, Uint32 length)
            {
                // Scaled: 16.16 steps from the start. Tiled: the tile's column and row, the
                // column wrapping at the tile's width.
                const Uint8* row;
                Uint32 u;
                if constexpr (kScaled)
                {
                    row = KWSpanRow(source.pixels, (params.stepV * y + params.startV) >> 16,
                                    source.pitch);
                    u = params.stepU * x + params.startU;
                }
                else
                {
                    row =
                        KWSpanRow(source.pixels, (y + params.startV) % source.height, source.pitch);
                    u = (x + params.startU) % source.width;
                }
                for (Uint32 n = 0; n < length; ++n, out += tTarget::kBytes)
                {
                    const Uint32 column = kScaled ? u >> 16 : u;
                    Shade<tTarget, kSource, kKeyed, kOperation>(
                        out, KWLoadPixel<kSourceBytes>(row + column * kSourceBytes), params.key,
                        params.color);
                    if constexpr (kScaled)
                        u += params.stepU;
                    else
                        u = u + 1 == source.width ? 0 : u + 1;
                }
            });
}

template <class tTarget, std::size_t kIndex>
constexpr KWSpanOperation Entry()
{
    constexpr Uint32 kGroup = kIndex / kKWSpanModeCount;
    // An 8-bit alpha source's key mask is 0, so its keyed group, which the renderer never
    // selects, draws every pixel for a key word other than 0 and none for 0.
    return Run<tTarget, kGroup / 2, (kGroup & 1) != 0, kIndex % kKWSpanModeCount>;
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
