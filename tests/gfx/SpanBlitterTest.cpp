/*
 * Checks the pixel arithmetic and the span walking of the blitter for 1555 targets against
 * hand-worked values and a slow reference model. The reference functions convert, blend and
 * modulate one channel at a time, and _ReferenceShade joins them into the result expected for a
 * whole pixel. The first tests pin the shared decode, modulate and blend helpers, since the
 * blitter's results are judged by the same formulas. The fixture's tests then draw spans onto
 * small surfaces, covering copies, fills, gradients, scaling, tiling, colour keys and empty spans.
 * The last one hands the reference to a common helper that goes through the whole table of
 * operations.
 */
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/blit/KWSpanPixels.h"
#include "gfx/blit/cKWSpanBlitter1555.h"
#include "tests/gfx/SpanTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Packs a row and a column into each end, with y in the upper 16 bits and x in the lower 16. The
// right end is exclusive: _Span(2, 0, 1) is {0x20000, 0x20001} and covers the single pixel at x =
// 0 of row 2.
KWSpan _Span(Uint32 y, Uint32 x0, Uint32 x1)
{
    return {(y << 16) | x0, (y << 16) | x1};
}

// The channels of a 1555 pixel.
Uint32 _Red(Uint32 p)
{
    return (p >> 10) & 31;
}
// The mask of 31 cuts off the red and alpha bits left above green after the shift.
Uint32 _Green(Uint32 p)
{
    return (p >> 5) & 31;
}
Uint32 _Blue(Uint32 p)
{
    return p & 31;
}

// Channel by channel, as the blend is written down.
Uint32 _ReferenceBlend(Uint32 d, Uint32 s, Uint32 a)
{
    // Weights run from 0 to 32, so 32 returns the source channel exactly and 0 the target's. The
    // added 16 rounds to nearest. Source white over black at 31 gives (0 + 31 * 31 + 16) >> 5 =
    // 977 >> 5 = 30.
    const auto channel = [a](Uint32 dc, Uint32 sc)
    {
        // The difference is taken in signed numbers because the source channel can be darker than
        // the target's. The whole sum stays positive for weights up to 32, so the shift never sees
        // a negative value.
        return static_cast<Uint32>(
            (static_cast<Sint32>(dc) * 32 +
             (static_cast<Sint32>(sc) - static_cast<Sint32>(dc)) * static_cast<Sint32>(a) + 16) >>
            5);
    };
    // The alpha bit is set whatever d and s held: a blended pixel is always opaque in the target.
    return 0x8000 | (channel(_Red(d), _Red(s)) << 10) | (channel(_Green(d), _Green(s)) << 5) |
           channel(_Blue(d), _Blue(s));
}

// A source pixel in the 1555 target's layout, by the target's table.
Uint32 _ReferenceConvert(Uint32 source, Uint32 raw)
{
    // Repeats the top bit at the bottom so that the full range is kept: 15 becomes 31, 8 becomes
    // 17 and 0 stays 0. A plain shift would turn white into 30.
    const auto widen4 = [](Uint32 c) { return (c << 1) | (c >> 3); };
    switch (source)
    {
        // One alpha bit is left of four, the highest, so alpha 8 to 15 is opaque and 0 to 7
        // transparent.
        case kKWSpanSource4444:
            return (raw & 0x8000) | (widen4((raw >> 8) & 15) << 10) |
                   (widen4((raw >> 4) & 15) << 5) | widen4(raw & 15);
        case kKWSpanSource1555:
            return raw;
        case kKWSpanSourceX555:
            return 0x8000 | (raw & 0x7fff);
        // Green has six bits here and loses its lowest, so 63 becomes 31 and the values 62 and 63
        // fall together.
        case kKWSpanSource565:
            return 0x8000 | (((raw >> 11) & 31) << 10) | ((((raw >> 5) & 63) >> 1) << 5) |
                   (raw & 31);
        // The condition groups as (X888 or top alpha bit set) ? 0x8000 : 0. Without an alpha
        // channel the pixel is opaque whatever its top byte holds; with one, alpha 0x80 and above
        // is opaque. Colours are cut to their top five bits, not rounded.
        case kKWSpanSource8888:
        case kKWSpanSourceX888:
            return (source == kKWSpanSourceX888 || (raw & 0x80000000) ? 0x8000 : 0) |
                   ((((raw >> 16) & 255) >> 3) << 10) | ((((raw >> 8) & 255) >> 3) << 5) |
                   ((raw & 255) >> 3);
        // An alpha-only source is white, with bit 7 of its alpha moved up to bit 15: 0x80 gives
        // 0xffff and 0x7f gives 0x7fff.
        default:
            return 0x7fff | ((raw & 0x80) << 8);
    }
}

// The 8-bit channels of a source pixel, through the colour packing where it agrees.
KWChannels _ReferenceDecode(Uint32 source, Uint32 raw)
{
    // Handled before the colour packing because the raw value is all alpha, and the colour is
    // taken as white.
    if (source == kKWSpanSourceA8)
        return {raw & 255, 255, 255, 255};
    Uint8 r = 0, g = 0, b = 0, a = 0;
    KWSplitColorA(kKWSpanSourceFormat[source], raw, r, g, b, a);
    // Multiplying by 17 repeats the four bits in both halves of the byte, so 9 becomes 153, which
    // is 0x99.
    if (source == kKWSpanSource4444)
        a = static_cast<Uint8>(((raw >> 12) & 15) * 17);
    // These layouts carry no alpha, so whatever the split returned is replaced by full opacity.
    if (source == kKWSpanSourceX555 || source == kKWSpanSource565 || source == kKWSpanSourceX888)
        a = 255;
    return {a, r, g, b};
}

// Divides by 256 instead of 255, with rounding. Full times full is therefore (65025 + 128) >> 8 =
// 254, while 255 times 128 gives exactly 128.
Uint32 _ReferenceModulate(Uint32 c, Uint32 k)
{
    return (c * k + 128) >> 8;
}

// What one target pixel becomes under a mode's low bits.
Uint32 _ReferenceShade(Uint32 source, Uint32 operation, Uint32 raw, Uint32 target, Uint32 color)
{
    // The two low mode bits choose the arithmetic: 0 copies, 1 blends, 2 modulates and 3 does
    // both. A plain copy ignores target and color.
    if (operation == 0)
        return _ReferenceConvert(source, raw);
    // The weight is the top five bits of the colour's alpha, so it ends at 31 and even 0xff leaves
    // a trace of the target.
    if (operation == 1)
        return _ReferenceBlend(target, _ReferenceConvert(source, raw), color >> 27);
    // Modulation works on 8-bit channels and packs afterwards. Narrowing to five bits first would
    // lose precision before the multiplication.
    const KWChannels d = _ReferenceDecode(source, raw);
    const Uint32 a = _ReferenceModulate(d.a, color >> 24);
    const Uint32 packed = ((a >> 7) << 15) |
                          ((_ReferenceModulate(d.r, (color >> 16) & 255) >> 3) << 10) |
                          ((_ReferenceModulate(d.g, (color >> 8) & 255) >> 3) << 5) |
                          (_ReferenceModulate(d.b, color & 255) >> 3);
    // With both bits set the weight comes from the modulated alpha, not from the colour's alpha
    // alone. That alpha is at most 254, so the weight is at most 31.
    return operation == 2 ? packed : _ReferenceBlend(target, packed, a >> 3);
}

} // namespace

// Pins the widening to 8 bits, including the smallest nonzero step. A five-bit 1 becomes 8 and a
// six-bit 1 becomes 4, which is why 0x0820 in 565 decodes to red 8 and green 4.
TEST(SpanPixels, DecodeEverySourceLayout)
{
    struct sCase
    {
        Uint32 code, raw;
        KWChannels out;
    };
    // The 1555 and X555 rows share the raw value 0x0001 and differ only in alpha, 0 against 255.
    // The two 32-bit layouts are compared in the same way.
    const sCase cases[] = {
        {kKWPixelFormat_A4R4G4B4, 0x9abc, {0x99, 0xaa, 0xbb, 0xcc}},
        {kKWPixelFormat_A1R5G5B5, 0x0001, {0, 0, 0, 8}},
        {kKWPixelFormat_A1R5G5B5, 0xfc00, {255, 255, 0, 0}},
        {kKWPixelFormat_X1R5G5B5, 0x0001, {255, 0, 0, 8}},
        {kKWPixelFormat_R5G6B5, 0x07e0, {255, 0, 255, 0}},
        {kKWPixelFormat_R5G6B5, 0x0820, {255, 8, 4, 0}},
        {kKWPixelFormat_A8R8G8B8, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {kKWPixelFormat_X8R8G8B8, 0x12345678, {255, 0x34, 0x56, 0x78}},
        {kKWPixelFormat_A8, 0x80, {0x80, 255, 255, 255}},
    };
    for (const sCase& c : cases)
    {
        KWChannels out{};
        // The format is a template argument and has to be a compile-time constant, so each code in
        // the table needs its own branch. A format added to the table without a case would be
        // decoded as A8.
        switch (c.code)
        {
            case kKWPixelFormat_A4R4G4B4:
                out = KWDecodePixel<kKWPixelFormat_A4R4G4B4>(c.raw);
                break;
            case kKWPixelFormat_A1R5G5B5:
                out = KWDecodePixel<kKWPixelFormat_A1R5G5B5>(c.raw);
                break;
            case kKWPixelFormat_X1R5G5B5:
                out = KWDecodePixel<kKWPixelFormat_X1R5G5B5>(c.raw);
                break;
            case kKWPixelFormat_R5G6B5:
                out = KWDecodePixel<kKWPixelFormat_R5G6B5>(c.raw);
                break;
            case kKWPixelFormat_A8R8G8B8:
                out = KWDecodePixel<kKWPixelFormat_A8R8G8B8>(c.raw);
                break;
            case kKWPixelFormat_X8R8G8B8:
                out = KWDecodePixel<kKWPixelFormat_X8R8G8B8>(c.raw);
                break;
            default:
                out = KWDecodePixel<kKWPixelFormat_A8>(c.raw);
                break;
        }
        EXPECT_EQ(out.a, c.out.a) << c.code << " " << std::hex << c.raw;
        EXPECT_EQ(out.r, c.out.r) << c.code << " " << std::hex << c.raw;
        EXPECT_EQ(out.g, c.out.g) << c.code << " " << std::hex << c.raw;
        EXPECT_EQ(out.b, c.out.b) << c.code << " " << std::hex << c.raw;
    }
}

TEST(SpanPixels, ModulationRoundsAndNeverReachesFullIntensity)
{
    // White times 0x80 is (255 * 128 + 128) >> 8 = 128. The alpha of 255 times 255 is 254, which
    // keeps a modulated pixel just short of full.
    const KWChannels m = KWModulate(KWDecodePixel<kKWPixelFormat_X1R5G5B5>(0x7fff), 0xff808080);
    EXPECT_EQ(m.r, 128u);
    EXPECT_EQ(m.g, 128u);
    EXPECT_EQ(m.b, 128u);
    EXPECT_EQ(m.a, 254u);
    // A zero on either side gives 0: red is cleared by the colour and green was 0 in the pixel.
    const KWChannels zero = KWModulate({255, 255, 0, 255}, 0xff00ffff);
    EXPECT_EQ(zero.r, 0u);
    EXPECT_EQ(zero.g, 0u);
    EXPECT_EQ(zero.b, 254u);
}

TEST(Blend555, MatchesTheChannelByChannelFormula)
{
    // The values include black, white, single channels and alternating bits, so that a carry or
    // borrow leaking from one channel into its neighbour would show. With every pair and all 33
    // weights this makes 2112 comparisons.
    const Uint32 pixels[] = {0x0000, 0x7fff, 0x1234, 0x4321, 0x7c1f, 0x03e0, 0x5555, 0x2aaa};
    for (Uint32 d : pixels)
        for (Uint32 s : pixels)
            for (Uint32 a = 0; a <= 32; ++a)
                ASSERT_EQ(KWBlend555(d, s, a), _ReferenceBlend(d, s, a))
                    << std::hex << d << " " << s << " " << std::dec << a;
    // The inputs have bit 15 clear and the results have it set, hence 0x9234 from 0x1234 and
    // 0xc321 from 0x4321.
    EXPECT_EQ(KWBlend555(0x1234, 0x7fff, 0), 0x9234u) << "alpha 0 keeps the target";
    EXPECT_EQ(KWBlend555(0x1234, 0x4321, 32), 0xc321u) << "alpha 32 takes the source";
}

// tPixel must have the width of the chosen source layout: Uint8 for A8, Uint16 for the 16-bit
// layouts and Uint32 for the 32-bit ones. CopyOne builds new surfaces on each call, so results do
// not build on each other.
class SpanBlitter1555 : public ::testing::Test
{
protected:
    // Copies one source pixel onto a one-pixel target in the given mode.
    template <typename tPixel>
    Uint32 CopyOne(Uint32 sourceIndex, tPixel raw, Uint32 mode, Uint32 color, Uint16 below = 0)
    {
        sSurface<tPixel> source(1, 1, kKWSpanSourceFormat[sourceIndex], raw);
        sSurface<Uint16> target(1, 1, kKWPixelFormat_A1R5G5B5, below);
        // Fields not set here keep the defaults of the parameter block, so no colour key is asked
        // for.
        KWSpanBlitParams params;
        params.sourceIndex = sourceIndex;
        params.color = color;
        const KWSpan span = _Span(0, 0, 1);
        blitter.BlitSpans(&span, 1, &target.desc, &source.desc, &params, mode);
        return target.At(0, 0);
    }

    cKWSpanBlitter1555 blitter;
};

TEST_F(SpanBlitter1555, CopiesConvertEverySourceLayout)
{
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSourceX555, 0x1234, 0, 0), 0x9234u);
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSource1555, 0x1234, 0, 0), 0x1234u) << "moved unchanged";
    // Alpha 0x80 and 0x7f lie on both sides of the threshold for the single alpha bit, so the same
    // red comes out as 0xfc00 and then 0x7c00.
    EXPECT_EQ(CopyOne<Uint32>(kKWSpanSource8888, 0x80ff0000, 0, 0), 0xfc00u);
    EXPECT_EQ(CopyOne<Uint32>(kKWSpanSource8888, 0x7fff0000, 0, 0), 0x7c00u);
    EXPECT_EQ(CopyOne<Uint32>(kKWSpanSourceX888, 0x00ff0000, 0, 0), 0xfc00u);
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSource4444, 0xf00f, 0, 0), 0x801fu);
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSource565, 0x07e0, 0, 0), 0x83e0u);
    EXPECT_EQ(CopyOne<Uint8>(kKWSpanSourceA8, 0x80, 0, 0), 0xffffu);
    EXPECT_EQ(CopyOne<Uint8>(kKWSpanSourceA8, 0x7f, 0, 0), 0x7fffu);
}

TEST_F(SpanBlitter1555, BlendsAndModulations)
{
    // A blended copy takes the top five bits of the alpha byte, so 0xff leaves 1/32 of black.
    const Uint32 blended =
        CopyOne<Uint16>(kKWSpanSourceX555, 0x7fff, kKWSpanMode_Blend, 0xff000000);
    EXPECT_EQ(_Red(blended), 30u);
    EXPECT_EQ(_Green(blended), 30u);
    EXPECT_EQ(_Blue(blended), 30u);
    // The modulated channels reach 254, and 254 >> 3 is still 31, so the loss in modulation does
    // not show in five bits.
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSourceX555, 0x7fff, kKWSpanMode_Modulate, 0xffffffff),
              0xffffu);
    // Each channel becomes 128 >> 3 = 16, which packs to 0x4210. Alpha 254 sets bit 15, giving
    // 0xc210.
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSourceX555, 0x7fff, kKWSpanMode_Modulate, 0xff808080),
              0xc210u);
    EXPECT_EQ(CopyOne<Uint16>(kKWSpanSource1555, 0x7fff, kKWSpanMode_Modulate, 0xffffffff), 0x7fffu)
        << "a transparent source stays transparent";
    // Modulated and blended by its own alpha: half of 128-grey over black.
    const Uint32 both = CopyOne<Uint32>(kKWSpanSource8888, 0x80ffffff,
                                        kKWSpanMode_Blend | kKWSpanMode_Modulate, 0xff808080);
    // The modulated alpha is 128, so the weight is 16. Each channel is then (16 * 16 + 16) >> 5 =
    // 8 over black.
    EXPECT_EQ(both, _ReferenceBlend(0, 0x8000 | (16 << 10) | (16 << 5) | 16, 128 >> 3));
}

TEST_F(SpanBlitter1555, BlendSpansScalesTheAlphaByte)
{
    sSurface<Uint16> target(4, 1, kKWPixelFormat_X1R5G5B5, 0x0000);
    const KWSpan span = _Span(0, 0, 4);
    // Here the solid colour is passed already in the target's layout, and only the alpha byte of
    // the last argument matters. Unlike the blended copy, 0xff scales to a full 32, so black turns
    // entirely white.
    blitter.BlendSpans(&span, 1, &target.desc, 0x7fff, 0xffffffff);
    EXPECT_EQ(target.At(3, 0), 0xffffu);

    const Uint32 pairs[][2] = {{0x0000, 0x7fff}, {0x1234, 0x4321}, {0x7fff, 0x0001}};
    for (const auto& [d, s] : pairs)
    {
        sSurface<Uint16> half(1, 1, kKWPixelFormat_X1R5G5B5, static_cast<Uint16>(d));
        const KWSpan one = _Span(0, 0, 1);
        // Alpha 0x80 is a weight of 16, and the blend formula then reduces to the rounded mean (d
        // + s + 1) / 2.
        blitter.BlendSpans(&one, 1, &half.desc, s, 0x80000000);
        const Uint32 p = half.At(0, 0);
        EXPECT_EQ(_Red(p), (_Red(d) + _Red(s) + 1) / 2) << std::hex << d << " " << s;
        EXPECT_EQ(_Green(p), (_Green(d) + _Green(s) + 1) / 2) << std::hex << d << " " << s;
        EXPECT_EQ(_Blue(p), (_Blue(d) + _Blue(s) + 1) / 2) << std::hex << d << " " << s;
    }
    // Alpha 0xfe already has to count as 32. Cutting it to five bits would give 31 and leave the
    // red of 0x1234 at 30 instead of 31. Alpha 0 keeps the colour but still sets the opaque bit.
    for (const auto& [alpha, kept] :
         {std::pair<Uint32, Uint32>{0x00, 0x1234 | 0x8000}, {0xfe, 0x8000 | 0x7fff}})
    {
        sSurface<Uint16> one(1, 1, kKWPixelFormat_X1R5G5B5, 0x1234);
        const KWSpan s1 = _Span(0, 0, 1);
        blitter.BlendSpans(&s1, 1, &one.desc, 0x7fff, alpha << 24);
        EXPECT_EQ(one.At(0, 0), kept) << alpha;
    }
}

TEST_F(SpanBlitter1555, FillsCoverTheirSpansOnly)
{
    sSurface<Uint16> target(7, 3, kKWPixelFormat_A1R5G5B5, 0x1111);
    // Rows are out of order on purpose. The third span has equal ends, and the last one ends
    // before it starts; both must be skipped without upsetting the others.
    const KWSpan spans[] = {_Span(0, 1, 6), _Span(2, 0, 1), _Span(1, 3, 3), {(1 << 16) | 5, 4}};
    blitter.FillSpans(spans, 4, &target.desc, 0xabcd);
    const std::vector<Uint16> expected = {0x1111, 0xabcd, 0xabcd, 0xabcd, 0xabcd, 0xabcd, 0x1111,
                                          0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111,
                                          0xabcd, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111};
    EXPECT_EQ(target.pixels, expected);
    blitter.FillSpans(spans, 0, &target.desc, 0);
    EXPECT_EQ(target.pixels, expected) << "a count of 0 draws nothing";
}

TEST_F(SpanBlitter1555, GradientsTakeTheTopBitsOfEachChannel)
{
    KWGradient red;
    // Gradient channels are 16.16 numbers on the 0 to 255 scale. 255 gives 255 >> 3 = 31 and 128
    // gives 16, so the pixels are 0xfc00 and 0xc000 with the opaque bit.
    red.base[kKWGradientRed] = 255 << 16;
    sSurface<Uint16> target(3, 1, kKWPixelFormat_A1R5G5B5);
    const KWSpan span = _Span(0, 0, 3);
    blitter.FillSpansGradient(&span, 1, &target.desc, &red);
    EXPECT_EQ(target.pixels, (std::vector<Uint16>{0xfc00, 0xfc00, 0xfc00}));
    red.base[kKWGradientRed] = 128 << 16;
    blitter.FillSpansGradient(&span, 1, &target.desc, &red);
    EXPECT_EQ(target.At(1, 0), 0xc000u);

    // Blue and green ramp along x and down y; each span starts from its own first pixel.
    KWGradient ramp;
    ramp.base[kKWGradientBlue] = 0;
    // A step of 8 is one five-bit level per pixel, and 16 is two levels per row. At (2, 2) blue is
    // 16 >> 3 = 2 and green is 32 >> 3 = 4, although that span starts at x = 2.
    ramp.dx[kKWGradientBlue] = 8 << 16;
    ramp.dy[kKWGradientGreen] = 16 << 16;
    sSurface<Uint16> grid(4, 3, kKWPixelFormat_A1R5G5B5);
    const KWSpan rows[] = {_Span(0, 0, 4), _Span(2, 2, 4)};
    blitter.FillSpansGradient(rows, 2, &grid.desc, &ramp);
    EXPECT_EQ(grid.At(0, 0), 0x8000u);
    EXPECT_EQ(grid.At(3, 0), 0x8003u);
    EXPECT_EQ(grid.At(2, 2), 0x8000u | (4 << 5) | 2);
    EXPECT_EQ(grid.At(3, 2), 0x8000u | (4 << 5) | 3);
    // Row 1 has no span and must keep its initial 0, without even the opaque bit.
    EXPECT_EQ(grid.At(0, 1), 0u);
}

TEST_F(SpanBlitter1555, GradientBlendsByTheGradientsAlpha)
{
    KWGradient white;
    // Covers all four channels, alpha included, because this operation takes its weight from the
    // gradient.
    for (Uint32 c = 0; c < 4; ++c)
        white.base[c] = 255 << 16;
    sSurface<Uint16> target(2, 1, kKWPixelFormat_X1R5G5B5, 0x0000);
    const KWSpan span = _Span(0, 0, 2);
    blitter.BlendSpansGradient(&span, 1, &target.desc, &white);
    EXPECT_EQ(target.At(0, 0), 0xffffu) << "255 gives alpha 32";
    white.base[kKWGradientAlpha] = 128 << 16;
    sSurface<Uint16> half(1, 1, kKWPixelFormat_X1R5G5B5, 0x0000);
    const KWSpan one = _Span(0, 0, 1);
    blitter.BlendSpansGradient(&one, 1, &half.desc, &white);
    // Alpha 128 becomes a weight of 16, so white over black gives (31 * 16 + 16) >> 5 = 16 per
    // channel.
    EXPECT_EQ(half.At(0, 0), _ReferenceBlend(0, 0x7fff, 16));
}

TEST_F(SpanBlitter1555, ScaledAndTiledWalks)
{
    sSurface<Uint16> source(4, 2, kKWPixelFormat_X1R5G5B5);
    for (Uint32 y = 0; y < 2; ++y)
        for (Uint32 x = 0; x < 4; ++x)
            source.At(x, y) = static_cast<Uint16>(y * 16 + x);
    KWSpanBlitParams params;
    params.sourceIndex = kKWSpanSourceX555;
    // Scaled walks use 16.16 source positions. Starting at 0.25 with steps of 0.5, the five pixels
    // sample 0.25, 0.75, 1.25, 1.75 and 2.25, which are columns 0, 0, 1, 1 and 2 of row 1.
    params.stepU = 0x8000;
    params.startU = 0x4000;
    params.stepV = 0x10000;
    params.startV = 0x10000;
    sSurface<Uint16> target(5, 1, kKWPixelFormat_A1R5G5B5);
    const KWSpan span = _Span(0, 0, 5);
    blitter.BlitSpans(&span, 1, &target.desc, &source.desc, &params, kKWSpanMode_Scaled);
    EXPECT_EQ(target.pixels, (std::vector<Uint16>{0x8010, 0x8010, 0x8011, 0x8011, 0x8012}));

    KWSpanBlitParams tiled;
    tiled.sourceIndex = kKWSpanSourceX555;
    // Tiled walks take whole pixels here, not 16.16. Starting at column 3 of a source 4 wide, the
    // next pixel wraps to column 0.
    tiled.startU = 3;
    tiled.startV = 1;
    blitter.BlitSpans(&span, 1, &target.desc, &source.desc, &tiled, kKWSpanMode_Tiled);
    EXPECT_EQ(target.pixels, (std::vector<Uint16>{0x8013, 0x8010, 0x8011, 0x8012, 0x8013}));
}

TEST_F(SpanBlitter1555, KeysCompareUnderTheSourceMask)
{
    struct sCase
    {
        Uint32 sourceIndex, key;
        std::vector<Uint16> pixels;
        std::vector<Uint16> expected;
    };
    // The 4444 and 1555 keys ignore alpha, so 0x1abc and 0xfabc both match 0xabc, and 0x801f and
    // 0x001f both match 0x001f. In 565 the whole value counts. Matching pixels leave the target's
    // 0x1111, and the rest are converted: 0xfabd becomes 0xd6fb.
    const sCase cases[] = {
        {kKWSpanSource4444, 0xabc, {0x1abc, 0xfabc, 0xfabd}, {0x1111, 0x1111, 0xd6fb}},
        {kKWSpanSource565, 0xf800, {0xf800, 0xf801, 0x7800}, {0x1111, 0xfc01, 0xbc00}},
        {kKWSpanSource1555, 0x001f, {0x801f, 0x001f, 0x801e}, {0x1111, 0x1111, 0x801e}},
    };
    for (const sCase& c : cases)
    {
        sSurface<Uint16> source(3, 1, kKWSpanSourceFormat[c.sourceIndex]);
        source.pixels = c.pixels;
        // Assigning the vector may move its storage, so the descriptor has to be pointed at the
        // pixels again before the blit.
        source.desc.pixels = source.pixels.data();
        sSurface<Uint16> target(3, 1, kKWPixelFormat_A1R5G5B5, 0x1111);
        KWSpanBlitParams params;
        params.sourceIndex = c.sourceIndex;
        params.key = c.key;
        // Keying is switched on through the parameters, not through a mode bit, which is why the
        // mode stays 0.
        params.keyFlag = 1;
        const KWSpan span = _Span(0, 0, 3);
        blitter.BlitSpans(&span, 1, &target.desc, &source.desc, &params, 0);
        EXPECT_EQ(target.pixels, c.expected) << c.sourceIndex;
    }
}

TEST_F(SpanBlitter1555, EmptySpansDrawNothing)
{
    sSurface<Uint16> source(4, 1, kKWPixelFormat_X1R5G5B5, 0x7fff);
    sSurface<Uint16> target(4, 1, kKWPixelFormat_A1R5G5B5, 0x1234);
    KWSpanBlitParams params;
    params.sourceIndex = kKWSpanSourceX555;
    // One span has equal ends and the other ends two pixels before it starts. An inclusive end or
    // an unsigned length would draw pixels here.
    const KWSpan spans[] = {_Span(0, 2, 2), {3, 1}};
    for (Uint32 mode = 0; mode < kKWSpanModeCount; ++mode)
    {
        blitter.BlitSpans(spans, 2, &target.desc, &source.desc, &params, mode);
        blitter.BlitSpans(spans, 0, &target.desc, &source.desc, &params, mode);
    }
    blitter.BlendSpans(spans, 2, &target.desc, 0, 0xff000000);
    EXPECT_EQ(target.pixels, std::vector<Uint16>(4, 0x1234));
}

// Every entry of the table against a plain walk: addressing, key, then the mode's arithmetic.
TEST_F(SpanBlitter1555, EveryOperationMatchesAPlainWalk)
{
    // The helper takes the expected arithmetic as a function, so tests for other target formats
    // can use it with a shade function of their own.
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_A1R5G5B5, _ReferenceShade);
}
