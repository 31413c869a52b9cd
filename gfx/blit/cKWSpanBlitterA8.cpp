/*
 * Writes spans of coverage bytes. Fills walk the span list and store one value or a stepped
 * gradient alpha, and both blend methods forward to the matching fill. Source copies go through a
 * constant table of operations built from sA8Target, from which the source index, key flag and
 * mode pick one.
 */
#include "gfx/blit/cKWSpanBlitterA8.h"

#include "gfx/blit/KWSpanOperations.h"
#include "util/PXMemFill.h"

namespace
{

// The target policy the operation table is built from: Put turns one raw source pixel into one
// stored byte.
struct sA8Target
{
    static constexpr Uint32 kCode = kKWPixelFormat_A8;
    static constexpr Uint32 kBytes = 1;

    // Copies store the source's alpha, modulations that alpha times the colour's, and every
    // blend full coverage.
    template <Uint32 kSourceCode, Uint32 kOperation>
    [[gnu::always_inline]] static void Put(Uint8* pixel, Uint32 raw, Uint32 color)
    {
        // Blend is tested first, so blend combined with modulate also stores 255 and ignores the
        // source pixel.
        if constexpr ((kOperation & kKWSpanMode_Blend) != 0)
            *pixel = 255;
        else if constexpr (kOperation == 0)
            *pixel = static_cast<Uint8>(KWConvertPixel<kCode, kSourceCode>(raw));
        else
            *pixel = static_cast<Uint8>(
                KWPackPixel<kCode>(KWModulate(KWDecodePixel<kSourceCode>(raw), color)));
    }
};

constexpr KWSpanOperationTable kA8Operations = KWMakeSpanOperationTable<sA8Target>();

using tA8Gradient = KWSpanGradient<0, 1, 1, 1>;

} // namespace

void cKWSpanBlitterA8::FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                 Uint32 nativeColor)
{
    // With one byte a pixel, the span's length in pixels is also the byte count.
    KWForEachSpan<1>(spans, count, *target,
                     [nativeColor](Uint8* out, Uint32, Uint32, Uint32 length)
                     { PXMemSet(out, static_cast<Uint8>(nativeColor), length); });
}

void cKWSpanBlitterA8::FillSpansGradient(const KWSpan* spans, Uint32 count,
                                         const KWSurfaceDesc* target, const KWGradient* gradient)
{
    // Alpha is 16.16, so 0x808000 (128.5) stores 128.
    KWForEachGradientSpan<1, tA8Gradient>(spans, count, *target, *gradient, 0,
                                          [](Uint8* out, const tA8Gradient& g)
                                          { *out = static_cast<Uint8>(g.alpha >> 16); });
}

void cKWSpanBlitterA8::BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                  Uint32 nativeColor, Uint32)
{
    // The colour's alpha has no effect here: even an alpha of 0 overwrites the coverage.
    FillSpans(spans, count, target, nativeColor);
}

void cKWSpanBlitterA8::BlendSpansGradient(const KWSpan* spans, Uint32 count,
                                          const KWSurfaceDesc* target, const KWGradient* gradient)
{
    FillSpansGradient(spans, count, target, gradient);
}

void cKWSpanBlitterA8::BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                 const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                                 Uint32 mode)
{
    KWRunSpanOperation(kA8Operations, spans, count, *target, *source, *params, mode);
}
