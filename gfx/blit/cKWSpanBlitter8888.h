#pragma once

#include "gfx/blit/cKWColorSpanBlitter.h"

// Blends a source pixel's colour onto an 8888 target pixel by an alpha from 0 (target kept) to
// 256 (source taken): each channel becomes d + (((s - d) x a + 128) >> 8), red and blue in one
// multiply. The result's alpha byte is 255; the source's plays no part.
inline Uint32 KWBlend8888(Uint32 target, Uint32 source, Uint32 alpha)
{
    return 0xff000000 | KWBlendFields<8, 0xff00ff, 0x800080, 0xff00, 0x8000>(target, source, alpha);
}

// 32-bit targets of codes 8 and 9, both written alike: the top byte is always written, with the
// source's alpha in copies and modulations and 255 from every blend and gradient fill.
struct sKWSpanLayout8888
{
    static constexpr Uint32 kCode = kKWPixelFormat_A8R8G8B8;
    static constexpr Uint32 kAlphaBits = 8;

    static Uint32 Blend(Uint32 target, Uint32 source, Uint32 alpha)
    {
        return KWBlend8888(target, source, alpha);
    }
    // 0x7f gives 127, 0x80 gives 129 and 0xff gives 256, so that full alpha takes the colour.
    static Uint32 BlendAlpha(Uint32 argb)
    {
        const Uint32 a = argb >> 24;
        return a + (a >> 7);
    }

    using Gradient = KWSpanGradient<0, 1, 1, 1>;
    // The alpha byte of a fill is red's top byte, 255 while red stays in range.
    static constexpr Uint32 kGradientFillBits = 0xff000000;
    // The integer parts of the channels.
    static Uint32 GradientFill(const Gradient& g)
    {
        return (g.red & 0xffff0000) | (((g.green >> 16) & 0xff) << 8) | ((g.blue >> 16) & 0xff);
    }
    static Uint32 GradientColor(const Gradient& g) { return GradientFill(g); }
    static Uint32 GradientAlpha(const Gradient& g) { return g.alpha >> 16; }
};

extern template class cKWColorSpanBlitter<sKWSpanLayout8888>;

class cKWSpanBlitter8888 final : public cKWColorSpanBlitter<sKWSpanLayout8888>
{
};
