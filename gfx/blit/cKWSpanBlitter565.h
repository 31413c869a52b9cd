#pragma once

#include "gfx/blit/cKWColorSpanBlitter.h"

// Blends a 565 source pixel onto a target pixel by a five-bit alpha, 0 (target kept) to 32
// (source replaces it): each channel in its own width becomes (d x 32 + (s - d) x a + 16) >> 5,
// red and blue in one multiply.
inline Uint32 KWBlend565(Uint32 target, Uint32 source, Uint32 alpha)
{
    return KWBlendFields<5, 0xf81f, 0x8010, 0x7e0, 0x200>(target, source, alpha);
}

// 16-bit targets of code 5, which have no alpha: source alpha is dropped, except as the blend
// alpha of a modulated blend.
struct sKWSpanLayout565
{
    static constexpr Uint32 kCode = kKWPixelFormat_R5G6B5;
    static constexpr Uint32 kAlphaBits = 5;

    static Uint32 Blend(Uint32 target, Uint32 source, Uint32 alpha)
    {
        return KWBlend565(target, source, alpha);
    }
    static Uint32 BlendAlpha(Uint32 argb) { return KWFiveBitBlendAlpha(argb); }

    using Gradient = KWSpanGradient<3, 8, 256, 132>;
    static constexpr Uint32 kGradientFillBits = 0;
    // The top five bits of red and blue and the top six of green.
    static Uint32 GradientColor(const Gradient& g)
    {
        return ((g.red & 0xf8000000) >> 16) | ((g.green & 0x7e00000) >> 16) |
               ((g.blue & 0x1f0000) >> 16);
    }
    static Uint32 GradientFill(const Gradient& g) { return GradientColor(g); }
    // 255.5 gives 32, 128.5 gives 16.
    static Uint32 GradientAlpha(const Gradient& g) { return g.alpha >> 26; }
};

extern template class cKWColorSpanBlitter<sKWSpanLayout565>;

class cKWSpanBlitter565 final : public cKWColorSpanBlitter<sKWSpanLayout565>
{
};
