#pragma once

#include "gfx/blit/KWSpanOperations.h"

// The span blitter of a colour target of 16 or 32 bits: the five operations and the table of
// 168 span operations, built from what every colour target shares. The layout supplies the
// arithmetic of its pixels:
//   static constexpr Uint32 kCode;        the pixel-format code written
//   static constexpr Uint32 kAlphaBits;   blend alphas run from 0 to 1 << kAlphaBits
//   static Uint32 Blend(Uint32 target, Uint32 source, Uint32 alpha);
//   static Uint32 BlendAlpha(Uint32 argb); BlendSpans' alpha from an ARGB colour's alpha byte
//   using Gradient = KWSpanGradient<...>;  the accumulators, pre-scaled for the layout
//   static constexpr Uint32 kGradientFillBits;    or-ed into red at each span of a gradient fill
//   static Uint32 GradientFill(const Gradient&);  the pixel of a gradient fill
//   static Uint32 GradientColor(const Gradient&), GradientAlpha(const Gradient&);  of a blend
template <class tLayout>
class cKWColorSpanBlitter : public cKWSpanBlitter
{
public:
    static constexpr Uint32 kCode = tLayout::kCode;
    static constexpr Uint32 kBytes = KWPixelBytes<kCode>();
    using Gradient = typename tLayout::Gradient;

    // One pixel of a table entry: copy, blend by the colour's alpha, modulate, or blend the
    // modulated pixel by its own alpha.
    template <Uint32 kSourceCode, Uint32 kOperation>
    [[gnu::always_inline]] static void Put(Uint8* pixel, Uint32 raw, Uint32 color)
    {
        constexpr Uint32 kNarrow = 8 - tLayout::kAlphaBits;
        if constexpr (kOperation == 0)
            KWStorePixel<kBytes>(pixel, KWConvertPixel<kCode, kSourceCode>(raw));
        else if constexpr (kOperation == kKWSpanMode_Blend)
            KWStorePixel<kBytes>(pixel, tLayout::Blend(KWLoadPixel<kBytes>(pixel),
                                                       KWConvertPixel<kCode, kSourceCode>(raw),
                                                       (color >> 24) >> kNarrow));
        else
        {
            const KWChannels modulated = KWModulate(KWDecodePixel<kSourceCode>(raw), color);
            const Uint32 packed = KWPackPixel<kCode>(modulated);
            if constexpr (kOperation == kKWSpanMode_Modulate)
                KWStorePixel<kBytes>(pixel, packed);
            else
                KWStorePixel<kBytes>(pixel, tLayout::Blend(KWLoadPixel<kBytes>(pixel), packed,
                                                           modulated.a >> kNarrow));
        }
    }

    void FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   Uint32 nativeColor) override
    {
        KWForEachSpanVectorised<kBytes>(spans, count, *target, sFill{nativeColor});
    }

    void FillSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                           const KWGradient* gradient) override
    {
        KWForEachGradientSpan<kBytes, Gradient>(
            spans, count, *target, *gradient, tLayout::kGradientFillBits,
            [](Uint8* out, const Gradient& g)
            { KWStorePixel<kBytes>(out, tLayout::GradientFill(g)); });
    }

    void BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                    Uint32 nativeColor, Uint32 argbColor) override
    {
        KWForEachSpanVectorised<kBytes>(spans, count, *target,
                                        sBlend{nativeColor, tLayout::BlendAlpha(argbColor)});
    }

    void BlendSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                            const KWGradient* gradient) override
    {
        KWForEachGradientSpan<kBytes, Gradient>(
            spans, count, *target, *gradient, 0,
            [](Uint8* out, const Gradient& g)
            {
                KWStorePixel<kBytes>(out, tLayout::Blend(KWLoadPixel<kBytes>(out),
                                                         tLayout::GradientColor(g),
                                                         tLayout::GradientAlpha(g)));
            });
    }

    void BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                   Uint32 mode) override
    {
        static constexpr KWSpanOperationTable kOperations =
            KWMakeSpanOperationTable<cKWColorSpanBlitter>();
        KWRunSpanOperation(kOperations, spans, count, *target, *source, *params, mode);
    }

private:
    struct sFill
    {
        Uint32 color;

        [[gnu::always_inline]] void operator()(Uint8* out, Uint32, Uint32, Uint32 length) const
        {
            for (Uint32 n = 0; n < length; ++n, out += kBytes)
                KWStorePixel<kBytes>(out, color);
        }
    };

    struct sBlend
    {
        Uint32 color;
        Uint32 alpha;

        [[gnu::always_inline]] void operator()(Uint8* out, Uint32, Uint32, Uint32 length) const
        {
            for (Uint32 n = 0; n < length; ++n, out += kBytes)
                KWStorePixel<kBytes>(out, tLayout::Blend(KWLoadPixel<kBytes>(out), color, alpha));
        }
    };
};
