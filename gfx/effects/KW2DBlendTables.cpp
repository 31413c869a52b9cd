/*
 * Precomputes channel arithmetic for 16-bit pixels and offers blends built on it.
 * KW2DBuildBlendTables has to run before KW2DLerp555, KW2DLerp565, KW2DLerp4444 or KW2DScale565,
 * which read the shared tables and would otherwise find zeros. KW2DLerp8888 computes directly and
 * needs no table.
 */
#include "gfx/effects/KW2DBlendTables.h"

#include "resdb/cKWPixelFormat.h"

#include <algorithm>

Uint8 KW2DBlendTable[32][32][32];
Uint8 KW2DStrengthTable[32][32];
Uint8 KW2DGainTable[32][32];
Uint16 KW2DHalfTable[65536];
Uint16 KW2DDoubleTable[65536];

namespace
{

// Set by the first build call whatever its outcome, so a failed first call is not tried again.
bool sBlendTablesBuilt = false;

// Indexed by light-map level: a quarter at 0, unchanged at 15 and 16, fourfold at 31.
constexpr float kBlendLevelGains[32] = {
    0.25f, 0.282f, 0.313f, 0.344f, 0.375f, 0.406f, 0.438f, 0.469f, 0.5f,  0.563f, 0.625f,
    0.688f, 0.75f, 0.875f, 0.9375f, 1.0f,  1.0f,   1.125f, 1.25f,  1.375f, 1.5f,  1.625f,
    1.75f, 1.87f,  2.0f,   2.25f,   2.5f,  2.75f,  3.0f,   3.33f,  3.67f,  4.0f};

// Weights and levels past the tables' ends are taken as their largest value.
Uint32 _BlendIndex(Uint32 value)
{
    return std::min<Uint32>(value, 31);
}

// Red, green and blue of two 16-bit pixels through the blend table; blue sits at bit 0.
Uint32 _BlendChannels(Uint32 a, Uint32 b, Uint32 w, Uint32 redShift, Uint32 greenShift,
                      Uint32 mask)
{
    w = _BlendIndex(w);
    const Uint32 red = KW2DBlendTable[(a >> redShift) & mask][(b >> redShift) & mask][w];
    const Uint32 green = KW2DBlendTable[(a >> greenShift) & mask][(b >> greenShift) & mask][w];
    const Uint32 blue = KW2DBlendTable[a & mask][b & mask][w];
    return red << redShift | green << greenShift | blue;
}

// Saturates instead of spilling into the neighbouring channel: 20 of 31 doubles to 40 and becomes
// 31.
Uint32 _BlendDouble(Uint32 channel, Uint32 largest)
{
    return std::min(channel * 2, largest);
}

void _BuildLayoutTables555()
{
    for (Uint32 x = 0; x < 0x8000; ++x)
    {
        // The mask clears bits 14, 9 and 4, the top of each channel, where the shift drops the
        // lowest bit of the channel above. Without it a green of 1 would turn into a blue of 16.
        KW2DHalfTable[x] = static_cast<Uint16>((x >> 1) & 0x3def);
        KW2DDoubleTable[x] = static_cast<Uint16>(_BlendDouble((x >> 10) & 31, 31) << 10 |
                                                 _BlendDouble((x >> 5) & 31, 31) << 5 |
                                                 _BlendDouble(x & 31, 31));
    }
}

void _BuildLayoutTables565()
{
    for (Uint32 x = 0; x < 0x10000; ++x)
    {
        // As for 555, but the channel tops are bits 15, 10 and 4 because green has six bits.
        KW2DHalfTable[x] = static_cast<Uint16>((x >> 1) & 0x7bef);
        KW2DDoubleTable[x] = static_cast<Uint16>(_BlendDouble((x >> 11) & 31, 31) << 11 |
                                                 _BlendDouble((x >> 5) & 63, 63) << 5 |
                                                 _BlendDouble(x & 31, 31));
    }
}

} // namespace

bool KW2DBuildBlendTables(const cKWPixelFormat* format)
{
    if (sBlendTablesBuilt)
        return true;
    sBlendTablesBuilt = true;
    // The strength and blend tables do not depend on the pixel format, so they are filled even
    // when the call goes on to answer false. Level 31 at strength 31 gives 15 + 16 = 31, level 0
    // gives 0, and strength 0 gives 15 for every level.
    for (int level = 0; level < 32; ++level)
        for (int s = 0; s < 32; ++s)
            KW2DStrengthTable[level][s] =
                static_cast<Uint8>(std::min(31, 15 + (s * (level - 15)) / 31));
    // The sum equals (32 - w) * b + w * a, so it is never negative. Weight 31 stops just short of
    // a: 31 over 0 gives 961 >> 5 = 30.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            for (int w = 0; w < 32; ++w)
                KW2DBlendTable[a][b][w] = static_cast<Uint8>((32 * b + w * (a - b)) >> 5);
    // A null format counts as code 0, which matches no layout and ends in false.
    const Uint32 code = format ? format->code : 0;
    if (code == kKWPixelFormat_X1R5G5B5 || code == kKWPixelFormat_A1R5G5B5 ||
        code == kKWPixelFormat_A4R4G4B4)
        _BuildLayoutTables555();
    else if (code == kKWPixelFormat_R5G6B5)
        _BuildLayoutTables565();
    else
        return false;
    // The product is cut to a whole number before the cap: 20 at level 18 gives 25, while 20 at
    // level 31 gives 80 and is held at 31.
    for (int c = 0; c < 32; ++c)
        for (int level = 0; level < 32; ++level)
            KW2DGainTable[c][level] =
                static_cast<Uint8>(std::min(31, static_cast<int>(c * kBlendLevelGains[level])));
    return true;
}

Uint16 KW2DLerp555(Uint32 a, Uint32 b, Uint32 w)
{
    return static_cast<Uint16>(_BlendChannels(a, b, w, 10, 5, 31));
}

// Green is read from bit 6, its top five bits, to fit the 32-entry table; bit 5 of the result is
// always 0, even at weight 0.
Uint16 KW2DLerp565(Uint32 a, Uint32 b, Uint32 w)
{
    return static_cast<Uint16>(_BlendChannels(a, b, w, 11, 6, 31));
}

// Four-bit channels use only the table's first 16 entries per operand, and a blend never exceeds
// the larger operand, so no result spills out of its four bits.
Uint16 KW2DLerp4444(Uint32 a, Uint32 b, Uint32 w)
{
    return static_cast<Uint16>(0xf000u | _BlendChannels(a, b, w, 8, 4, 15));
}

Uint32 KW2DLerp8888(Uint32 a, Uint32 b, Uint32 w)
{
    w = std::min<Uint32>(w, 255);
    Uint32 result = 0;
    for (Uint32 shift = 0; shift < 32; shift += 8)
    {
        const Sint32 ca = static_cast<Sint32>((a >> shift) & 0xff);
        const Sint32 cb = static_cast<Sint32>((b >> shift) & 0xff);
        // An arithmetic shift: a negative difference rounds down too.
        const Sint32 c = cb + (((ca - cb) * static_cast<Sint32>(w) + 128) >> 8);
        result |= (static_cast<Uint32>(c) & 0xff) << shift;
    }
    return result;
}

Uint16 KW2DScale565(Uint32 p, Uint32 level)
{
    level = _BlendIndex(level);
    const Uint32 r = KW2DGainTable[(p >> 11) & 31][level];
    const Uint32 g = KW2DGainTable[(p >> 6) & 31][level];
    const Uint32 b = KW2DGainTable[p & 31][level];
    return static_cast<Uint16>(r << 11 | g << 6 | b);
}
