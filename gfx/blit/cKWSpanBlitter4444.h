#pragma once

#include "gfx/blit/cKWColorSpanBlitter.h"

// Blends a 4444 source pixel's colour onto a target pixel by a four-bit alpha, 0 (target colour
// kept) to 16 (source colour replaces it): each channel becomes (d x 16 + (s - d) x a + 8) >> 4,
// red and blue in one multiply. The result's alpha is 0xf whatever both alphas are.
inline Uint32 KWBlend4444(Uint32 target, Uint32 source, Uint32 alpha)
{
    return 0xf000 | KWBlendFields<4, 0xf0f, 0x808, 0xf0, 0x80>(target, source, alpha);
}

// 16-bit targets of code 7: copies and modulations keep the source's alpha narrowed to four bits,
// every blend stores 0xf.
struct sKWSpanLayout4444
{
    static constexpr Uint32 kCode = kKWPixelFormat_A4R4G4B4;
    static constexpr Uint32 kAlphaBits = 4;

    static Uint32 Blend(Uint32 target, Uint32 source, Uint32 alpha)
    {
        return KWBlend4444(target, source, alpha);
    }
    // The alpha byte's top five bits halved, halves rounded up: 0xf8 and above give 16.
    static Uint32 BlendAlpha(Uint32 argb) { return ((argb >> 27) + 1) >> 1; }

    using Gradient = KWSpanGradient<4, 1, 16, 136>;
    // The alpha nibble of a fill is red's top four bits, all ones while red stays in range.
    static constexpr Uint32 kGradientFillBits = 0xf0000000;
    static Uint32 GradientFill(const Gradient& g)
    {
        return ((g.red & 0xff000000) | (g.green & 0xf00000) | (g.blue & 0xf0000)) >> 16;
    }
    // The top four bits of each channel.
    static Uint32 GradientColor(const Gradient& g)
    {
        return (((g.red >> 24) & 0xf) << 8) | (((g.green >> 20) & 0xf) << 4) |
               ((g.blue >> 16) & 0xf);
    }
    // 255.5 gives 16, 128.5 gives 8.
    static Uint32 GradientAlpha(const Gradient& g) { return g.alpha >> 27; }
};

extern template class cKWColorSpanBlitter<sKWSpanLayout4444>;

class cKWSpanBlitter4444 final : public cKWColorSpanBlitter<sKWSpanLayout4444>
{
};
