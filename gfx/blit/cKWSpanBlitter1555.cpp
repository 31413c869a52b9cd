#include "gfx/blit/cKWSpanBlitter1555.h"

#include "gfx/blit/KWSpanOperations.h"
#include "util/PXMemFill.h"

namespace
{

struct s1555Target
{
    static constexpr Uint32 kBytes = 2;

    template <Uint32 kSourceCode, Uint32 kOperation>
    static void Put(Uint8* pixel, Uint32 raw, Uint32 color)
    {
        if constexpr (kOperation == 0)
            KWStorePixel<2>(pixel, KWConvertPixel<kKWPixelFormat_A1R5G5B5, kSourceCode>(raw));
        else if constexpr (kOperation == kKWSpanMode_Blend)
            // The top five bits of the alpha byte, so even 0xff leaves 1/32 of the target.
            KWStorePixel<2>(pixel,
                            KWBlend555(KWLoadPixel<2>(pixel),
                                       KWConvertPixel<kKWPixelFormat_A1R5G5B5, kSourceCode>(raw),
                                       color >> 27));
        else
        {
            const KWChannels modulated = KWModulate(KWDecodePixel<kSourceCode>(raw), color);
            const Uint32 packed = KWPackPixel<kKWPixelFormat_A1R5G5B5>(modulated);
            if constexpr (kOperation == kKWSpanMode_Modulate)
                KWStorePixel<2>(pixel, packed);
            else
                KWStorePixel<2>(pixel, KWBlend555(KWLoadPixel<2>(pixel), packed, modulated.a >> 3));
        }
    }
};

constexpr KWSpanOperationTable k1555Operations = KWMakeSpanOperationTable<s1555Target>();

// The channels of a gradient in pre-shifted 32-bit accumulators, so that a pixel takes three
// masks and an add per channel; the blue step loses its low three bits.
struct s1555Gradient
{
    Uint32 blue, green, red, alpha;
    Uint32 stepBlue, stepGreen, stepRed, stepAlpha;

    s1555Gradient(const KWGradient& g, Uint32 x, Uint32 y)
    {
        // Wrap-around arithmetic, as the accumulators overflow by design.
        const auto value = [&](Uint32 c)
        {
            return static_cast<Uint32>(g.base[c]) + static_cast<Uint32>(g.dx[c]) * x +
                   static_cast<Uint32>(g.dy[c]) * y;
        };
        blue = value(kKWGradientBlue) >> 3;
        green = value(kKWGradientGreen) * 4;
        red = value(kKWGradientRed) * 128;
        alpha = value(kKWGradientAlpha) * 132;
        stepBlue = static_cast<Uint32>(g.dx[kKWGradientBlue] >> 3);
        stepGreen = static_cast<Uint32>(g.dx[kKWGradientGreen]) * 4;
        stepRed = static_cast<Uint32>(g.dx[kKWGradientRed]) * 128;
        stepAlpha = static_cast<Uint32>(g.dx[kKWGradientAlpha]) * 132;
    }

    Uint32 Color() const
    {
        return ((red & 0x7c000000) >> 16) | ((green >> 16) & 0x3e0) | ((blue >> 16) & 0x1f);
    }
    // 255 gives 32, 128 gives 16.
    Uint32 Alpha() const { return alpha >> 26; }
    void Step()
    {
        blue += stepBlue;
        green += stepGreen;
        red += stepRed;
        alpha += stepAlpha;
    }
};

template <typename tPut>
void _For1555Spans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc& target, tPut put)
{
    for (const KWSpan* span = spans; span != spans + count; ++span)
    {
        if (span->end <= span->start)
            continue;
        const Uint32 y = span->start >> 16, x = span->start & 0xffff;
        put(KWSpanOperations::RowOf(target.pixels, y, target.pitch) + x * 2, x, y,
            span->end - span->start);
    }
}

// Steps a gradient along each span; shade gives the pixel from the old one and the gradient.
template <typename tShade>
void _For1555GradientSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc& target,
                           const KWGradient& gradient, tShade shade)
{
    _For1555Spans(spans, count, target,
                  [&gradient, shade](Uint8* out, Uint32 x, Uint32 y, Uint32 length)
                  {
                      s1555Gradient g(gradient, x, y);
                      for (Uint32 n = 0; n < length; ++n, out += 2, g.Step())
                          KWStorePixel<2>(out, shade(KWLoadPixel<2>(out), g));
                  });
}

} // namespace

void cKWSpanBlitter1555::FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                   Uint32 nativeColor)
{
    _For1555Spans(
        spans, count, *target,
        [nativeColor](Uint8* out, Uint32, Uint32, Uint32 length)
        { PXFill16(reinterpret_cast<Uint16*>(out), static_cast<Uint16>(nativeColor), length); });
}

void cKWSpanBlitter1555::FillSpansGradient(const KWSpan* spans, Uint32 count,
                                           const KWSurfaceDesc* target, const KWGradient* gradient)
{
    _For1555GradientSpans(spans, count, *target, *gradient,
                          [](Uint32, const s1555Gradient& g) { return 0x8000 | g.Color(); });
}

void cKWSpanBlitter1555::BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                    Uint32 nativeColor, Uint32 argbColor)
{
    const Uint32 alpha = ((argbColor >> 24) * 0x818180) >> 26;
    _For1555Spans(spans, count, *target,
                  [nativeColor, alpha](Uint8* out, Uint32, Uint32, Uint32 length)
                  {
                      for (Uint32 n = 0; n < length; ++n, out += 2)
                          KWStorePixel<2>(out, KWBlend555(KWLoadPixel<2>(out), nativeColor, alpha));
                  });
}

void cKWSpanBlitter1555::BlendSpansGradient(const KWSpan* spans, Uint32 count,
                                            const KWSurfaceDesc* target, const KWGradient* gradient)
{
    _For1555GradientSpans(spans, count, *target, *gradient,
                          [](Uint32 old, const s1555Gradient& g)
                          { return KWBlend555(old, g.Color(), g.Alpha()); });
}

void cKWSpanBlitter1555::BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                                   const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                                   Uint32 mode)
{
    KWRunSpanOperation(k1555Operations, spans, count, *target, *source, *params, mode);
}
