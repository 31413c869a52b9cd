#pragma once

#include "gfx/blit/cKWSpanBlitter.h"

// Blends a 1555 or 555 source pixel onto a target pixel by a five-bit alpha, 0 (target kept) to
// 32 (source replaces it): each channel becomes (d x 32 + (s - d) x a + 16) >> 5. Red and blue
// share one multiply, as no field carries into the next. The result is opaque.
inline Uint32 KWBlend555(Uint32 target, Uint32 source, Uint32 alpha)
{
    const auto blend = [alpha](Uint32 d, Uint32 s, Uint32 mask, Sint32 rounding)
    {
        d &= mask;
        s &= mask;
        const Sint32 value =
            static_cast<Sint32>(d << 5) +
            (static_cast<Sint32>(s) - static_cast<Sint32>(d)) * static_cast<Sint32>(alpha) +
            rounding;
        return (static_cast<Uint32>(value) >> 5) & mask;
    };
    return 0x8000 | blend(target, source, 0x7c1f, 0x4010) | blend(target, source, 0x3e0, 0x200);
}

// The span blitter of 16-bit targets of codes 4 and 6, both written as 1555: every pixel it
// makes is opaque except where a copy carries the source's own alpha.
class cKWSpanBlitter1555 final : public cKWSpanBlitter
{
public:
    void FillSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   Uint32 nativeColor) override;
    void FillSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                           const KWGradient* gradient) override;
    // The alpha byte scales to 0 to 32 (0x80 gives 16, 0xfe and 0xff give 32).
    void BlendSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                    Uint32 nativeColor, Uint32 argbColor) override;
    void BlendSpansGradient(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                            const KWGradient* gradient) override;
    void BlitSpans(const KWSpan* spans, Uint32 count, const KWSurfaceDesc* target,
                   const KWSurfaceDesc* source, const KWSpanBlitParams* params,
                   Uint32 mode) override;
};
