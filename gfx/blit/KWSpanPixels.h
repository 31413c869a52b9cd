#pragma once

#include "gfx/2d/KWPixelFormats.h"
#include "resdb/cKWPixelFormat.h"

#include <cstring>

// Pixel arithmetic shared by the span blitters and the bitmap copies: decoding a pixel of any
// source layout to 8-bit channels, packing channels into a layout, and modulation. Inline
// templates, so each operation's inner loop has the conversion without a format test.

struct KWChannels
{
    Uint32 a = 0;
    Uint32 r = 0;
    Uint32 g = 0;
    Uint32 b = 0;
};

// Layouts without alpha decode as opaque; a 4-bit alpha widens like the colour channels; an
// 8-bit alpha pixel is white with its byte as alpha.
template <Uint32 kCode>
inline KWChannels KWDecodePixel(Uint32 p)
{
    static_assert(kCode == kKWPixelFormat_A8 ||
                  (kCode >= kKWPixelFormat_X1R5G5B5 && kCode <= kKWPixelFormat_A8R8G8B8));
    if constexpr (kCode == kKWPixelFormat_A4R4G4B4)
        return {KWExpand4((p >> 12) & 15), KWExpand4((p >> 8) & 15), KWExpand4((p >> 4) & 15),
                KWExpand4(p & 15)};
    else if constexpr (kCode == kKWPixelFormat_X1R5G5B5 || kCode == kKWPixelFormat_A1R5G5B5)
        return {kCode == kKWPixelFormat_X1R5G5B5 || (p & 0x8000) ? 255u : 0u,
                KWExpand5((p >> 10) & 31), KWExpand5((p >> 5) & 31), KWExpand5(p & 31)};
    else if constexpr (kCode == kKWPixelFormat_R5G6B5)
        return {255, KWExpand5((p >> 11) & 31), KWExpand6((p >> 5) & 63), KWExpand5(p & 31)};
    else if constexpr (kCode == kKWPixelFormat_A8)
        return {p & 255, 255, 255, 255};
    else
        return {kCode == kKWPixelFormat_X8R8G8B8 ? 255 : p >> 24, (p >> 16) & 255, (p >> 8) & 255,
                p & 255};
}

// Each channel keeps its top bits. Codes 4 and 8 are always opaque; 6 takes the alpha's top
// bit, 7 its top four bits, 9 all of it; an 8-bit alpha pixel is the alpha alone.
template <Uint32 kCode>
inline Uint32 KWPackPixel(const KWChannels& c)
{
    static_assert(kCode == kKWPixelFormat_A8 ||
                  (kCode >= kKWPixelFormat_X1R5G5B5 && kCode <= kKWPixelFormat_A8R8G8B8));
    if constexpr (kCode == kKWPixelFormat_A8)
        return c.a;
    else if constexpr (kCode == kKWPixelFormat_X1R5G5B5 || kCode == kKWPixelFormat_A1R5G5B5)
        return (kCode == kKWPixelFormat_X1R5G5B5 ? 0x8000 : (c.a >> 7) << 15) | ((c.r >> 3) << 10) |
               ((c.g >> 3) << 5) | (c.b >> 3);
    else if constexpr (kCode == kKWPixelFormat_R5G6B5)
        return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
    else if constexpr (kCode == kKWPixelFormat_A4R4G4B4)
        return ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4);
    else
        return (kCode == kKWPixelFormat_X8R8G8B8 ? 0xff000000 : c.a << 24) | (c.r << 16) |
               (c.g << 8) | c.b;
}

// A pixel of one layout in another.
template <Uint32 kTo, Uint32 kFrom>
inline Uint32 KWConvertPixel(Uint32 p)
{
    return KWPackPixel<kTo>(KWDecodePixel<kFrom>(p));
}

// Each channel times the ARGB colour's, rounded as (c x k + 128) >> 8, so white by white gives
// 254.
inline KWChannels KWModulate(const KWChannels& c, Uint32 color)
{
    const auto times = [](Uint32 channel, Uint32 k) { return (channel * (k & 255) + 128) >> 8; };
    return {times(c.a, color >> 24), times(c.r, color >> 16), times(c.g, color >> 8),
            times(c.b, color)};
}

// Blends the colour fields of two pixels by an alpha a from 0 (target kept) to 1 << kShift
// (source taken): each field becomes (d << kShift + (s - d) x a + half) >> kShift. The fields of
// one mask share a multiply: d x (2^kShift - a) + s x a + half never leaves its field, so the
// unsigned wrap-around sum is exact field by field.
template <Uint32 kShift, Uint32 kMaskA, Uint32 kRoundA, Uint32 kMaskB, Uint32 kRoundB>
inline Uint32 KWBlendFields(Uint32 target, Uint32 source, Uint32 alpha)
{
    const auto blend = [target, source, alpha](Uint32 mask, Uint32 rounding)
    {
        const Uint32 d = target & mask, s = source & mask;
        return (((d << kShift) - d * alpha + s * alpha + rounding) >> kShift) & mask;
    };
    return blend(kMaskA, kRoundA) | blend(kMaskB, kRoundB);
}

// An ARGB colour's alpha byte as a five-bit blend alpha from 0 to 32: 0x08 gives 1, 0x7f and
// 0x80 give 16, 0xfe and 0xff give 32.
constexpr Uint32 KWFiveBitBlendAlpha(Uint32 argb)
{
    return ((argb >> 24) * 0x818180) >> 26;
}

// One pixel of 1, 2 or 4 bytes at p.
template <Uint32 kBytes>
inline Uint32 KWLoadPixel(const Uint8* p)
{
    if constexpr (kBytes == 1)
        return *p;
    else if constexpr (kBytes == 2)
    {
        Uint16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else
    {
        static_assert(kBytes == 4);
        Uint32 v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <Uint32 kBytes>
inline void KWStorePixel(Uint8* p, Uint32 value)
{
    if constexpr (kBytes == 1)
        *p = static_cast<Uint8>(value);
    else if constexpr (kBytes == 2)
    {
        const auto v = static_cast<Uint16>(value);
        std::memcpy(p, &v, 2);
    }
    else
    {
        static_assert(kBytes == 4);
        std::memcpy(p, &value, 4);
    }
}

// Bytes of a pixel of a code that the copies and span operations read and write.
template <Uint32 kCode>
constexpr Uint32 KWPixelBytes()
{
    return kCode == kKWPixelFormat_A8 ? 1 : kCode >= kKWPixelFormat_X8R8G8B8 ? 4 : 2;
}
