#pragma once

#include "gfx/blit/cKWColorSpanBlitter.h"

// Blends a 1555 or 555 source pixel onto a target pixel by a five-bit alpha, 0 (target kept) to
// 32 (source replaces it): each channel becomes (d x 32 + (s - d) x a + 16) >> 5, red and blue in
// one multiply. The result is opaque.
inline Uint32 KWBlend555(Uint32 target, Uint32 source, Uint32 alpha)
{
    return 0x8000 | KWBlendFields<5, 0x7c1f, 0x4010, 0x3e0, 0x200>(target, source, alpha);
}

// 16-bit targets of codes 4 and 6, both written as 1555: every pixel made is opaque except where
// a copy carries the source's own alpha.
struct sKWSpanLayout1555
{
    static constexpr Uint32 kCode = kKWPixelFormat_A1R5G5B5;
    static constexpr Uint32 kAlphaBits = 5;

    static Uint32 Blend(Uint32 target, Uint32 source, Uint32 alpha)
    {
        return KWBlend555(target, source, alpha);
    }
    static Uint32 BlendAlpha(Uint32 argb) { return KWFiveBitBlendAlpha(argb); }

    using Gradient = KWSpanGradient<3, 4, 128, 132>;
    static constexpr Uint32 kGradientFillBits = 0;
    // The top five bits of each channel.
    static Uint32 GradientColor(const Gradient& g)
    {
        return ((g.red & 0x7c000000) >> 16) | ((g.green >> 16) & 0x3e0) | ((g.blue >> 16) & 0x1f);
    }
    static Uint32 GradientFill(const Gradient& g) { return 0x8000 | GradientColor(g); }
    // 255 gives 32, 128 gives 16.
    static Uint32 GradientAlpha(const Gradient& g) { return g.alpha >> 26; }
};

extern template class cKWColorSpanBlitter<sKWSpanLayout1555>;

class cKWSpanBlitter1555 final : public cKWColorSpanBlitter<sKWSpanLayout1555>
{
};
