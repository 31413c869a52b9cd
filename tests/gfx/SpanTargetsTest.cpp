/*
 * Checks span blitters for 565, 4444, 8888 and A8 targets against pixel values worked out apart
 * from the blitters. The reference takes a source pixel through _Decode, _Modulate, _Pack and
 * _Blend, one channel at a time, and _ColorReference picks the steps that an operation needs. The
 * tests use it for sweeps over a blitter's operations, while tables of literal values pin
 * rounding, keying and opacity on single pixels and short gradients. The last test instead
 * compares two builds of the same copy with each other. Pixels are read and written through the
 * low bytes of a Uint32, which relies on a little-endian processor.
 */
#include "gfx/blit/cKWSpanBlitter4444.h"
#include "gfx/blit/cKWSpanBlitter565.h"
#include "gfx/blit/cKWSpanBlitter8888.h"
#include "gfx/blit/cKWSpanBlitterA8.h"
#include "tests/gfx/SpanTestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

// The channels of a colour target's layout: widths and positions of alpha, red, green and blue,
// and the precision of its blend alpha.
struct sLayout
{
    // The arrays below are indexed 0 to 3 for alpha, red, green and blue, the order in which
    // _Decode and _Modulate return their channels, so one index serves all of them.
    Uint32 code;
    Uint32 bits[4];
    Uint32 shift[4];
    // Blend alphas run from 0 to 1 << blendBits inclusive, so full coverage is 32, 16 or 256 and
    // not one less.
    Uint32 blendBits;
};

// An alpha width of 0 means the layout has no alpha: _Pack skips the channel and _Blend adds no
// opaque bits. The blend precision is 5 bits for all channels, the 6-bit green included.
constexpr sLayout kLayout565{kKWPixelFormat_R5G6B5, {0, 5, 6, 5}, {0, 11, 5, 0}, 5};
constexpr sLayout kLayout4444{kKWPixelFormat_A4R4G4B4, {4, 4, 4, 4}, {12, 8, 4, 0}, 4};
constexpr sLayout kLayout8888{kKWPixelFormat_A8R8G8B8, {8, 8, 8, 8}, {24, 16, 8, 0}, 8};

// For green of 0x1234 in 565 the shift by 5 leaves 0x91 and the mask 0x3f leaves 17. A width of 0
// gives a mask of 0 and so the value 0.
Uint32 _Field(const sLayout& l, Uint32 pixel, Uint32 channel)
{
    return (pixel >> l.shift[channel]) & ((1u << l.bits[channel]) - 1);
}

// 8-bit channels a, r, g, b of a source pixel, written out from the layouts.
std::array<Uint32, 4> _Decode(Uint32 sourceIndex, Uint32 p)
{
    // Repeats the top bits at the bottom so that 31 becomes 255 and not 248; 16 becomes 128 | 4 =
    // 132.
    const auto five = [](Uint32 c) { return (c << 3) | (c >> 2); };
    switch (sourceIndex)
    {
        case kKWSpanSource4444:
            // Multiplying by 17 repeats the nibble: 0xa becomes 0xaa, and 15 becomes 255.
            return {(p >> 12 & 15) * 17, (p >> 8 & 15) * 17, (p >> 4 & 15) * 17, (p & 15) * 17};
        case kKWSpanSource1555:
        case kKWSpanSourceX555:
            // The two 555 sources differ in alpha alone. With an alpha bit the pixel is either
            // fully opaque or fully clear; without one, bit 15 is ignored and the pixel is opaque.
            return {sourceIndex == kKWSpanSourceX555 || (p & 0x8000) ? 255u : 0u,
                    five(p >> 10 & 31), five(p >> 5 & 31), five(p & 31)};
        case kKWSpanSource565:
            return {255, five(p >> 11 & 31), ((p >> 5 & 63) << 2) | ((p >> 5 & 63) >> 4),
                    five(p & 31)};
        case kKWSpanSource8888:
        case kKWSpanSourceX888:
            return {sourceIndex == kKWSpanSourceX888 ? 255 : p >> 24, p >> 16 & 255, p >> 8 & 255,
                    p & 255};
        default:
            // An A8 pixel is white with the byte as its alpha, so modulating it yields the
            // modulating colour, scaled by that coverage in the alpha channel.
            return {p & 255, 255, 255, 255};
    }
}

// Multiplies channel by channel with an ARGB colour, rounding to nearest but dividing by 256 and
// not 255. White is therefore no exact identity on 8 bits: 255 * 255 + 128 = 65153, which shifts
// down to 254, and 248 becomes 247.
std::array<Uint32, 4> _Modulate(const std::array<Uint32, 4>& c, Uint32 color)
{
    const Uint32 k[4] = {color >> 24, color >> 16 & 255, color >> 8 & 255, color & 255};
    std::array<Uint32, 4> out{};
    for (Uint32 i = 0; i < 4; ++i)
        out[i] = (c[i] * k[i] + 128) >> 8;
    return out;
}

// Narrows by dropping low bits, without rounding. 0x12345678 in 565 gives red 0x34 >> 3 = 6, green
// 0x56 >> 2 = 21 and blue 0x78 >> 3 = 15, together 0x32af.
Uint32 _Pack(const sLayout& l, const std::array<Uint32, 4>& c)
{
    Uint32 p = 0;
    for (Uint32 i = 0; i < 4; ++i)
        if (l.bits[i] != 0)
            p |= (c[i] >> (8 - l.bits[i])) << l.shift[i];
    return p;
}

// Channel by channel in each channel's width; the result is opaque.
Uint32 _Blend(const sLayout& l, Uint32 d, Uint32 s, Uint32 a)
{
    // The arithmetic is signed because s can be darker than d, which makes the difference
    // negative. The whole sum stays at or above zero as long as a is at most 1 << k, so the final
    // shift never sees a negative value.
    const Sint32 k = static_cast<Sint32>(l.blendBits);
    Uint32 p = l.bits[0] != 0 ? ((1u << l.bits[0]) - 1) << l.shift[0] : 0;
    for (Uint32 i = 1; i < 4; ++i)
    {
        const Sint32 dc = static_cast<Sint32>(_Field(l, d, i)),
                     sc = static_cast<Sint32>(_Field(l, s, i));
        // Adding half before the shift rounds to nearest. Green 63 over 0 at 16 of 32 is (63 * 16
        // + 16) >> 5 = 32. At a equal to 1 << k the target cancels out and the result is exactly
        // sc.
        const Sint32 v = ((dc << k) + (sc - dc) * static_cast<Sint32>(a) + (1 << (k - 1))) >> k;
        p |= static_cast<Uint32>(v) << l.shift[i];
    }
    return p;
}

// Builds the expected-pixel function for one layout. Bit 0 of the operation selects blending and
// bit 1 modulation. The layout is captured by value, so the returned function does not depend on
// the lifetime of the argument.
tKWSpanReference _ColorReference(const sLayout& l)
{
    return [l](Uint32 sourceIndex, Uint32 operation, Uint32 raw, Uint32 target, Uint32 color)
    {
        const Uint32 narrow = 8 - l.blendBits;
        // The alpha is cut down to the blend precision, so a copy never reaches full coverage:
        // 0xff >> 3 is 31 of 32 in 565. White over black then gives 30, 61 and 30, the 0xf7be
        // found in the tables.
        const std::array<Uint32, 4> decoded = _Decode(sourceIndex, raw);
        if (operation == 0)
            return _Pack(l, decoded);
        // A plain blend takes its strength from the colour alone; the decoded source alpha plays
        // no part.
        if (operation == 1)
            return _Blend(l, target, _Pack(l, decoded), (color >> 24) >> narrow);
        // With both bits set the strength is the modulated alpha, source alpha times colour alpha,
        // and the modulated colour is packed before it is blended. Packing first matters, since
        // the bits lost there cannot affect the blend.
        const std::array<Uint32, 4> m = _Modulate(decoded, color);
        return operation == 2 ? _Pack(l, m) : _Blend(l, target, _Pack(l, m), m[0] >> narrow);
    };
}

// Expected byte of an A8 target. Any blending operation gives 255 whatever the source and colour
// hold; otherwise the source's alpha is stored, scaled by the colour's alpha when modulated. The
// target pixel is left unnamed because no branch reads it.
Uint32 _A8Reference(Uint32 sourceIndex, Uint32 operation, Uint32 raw, Uint32, Uint32 color)
{
    if (operation & 1)
        return 255;
    const Uint32 alpha = _Decode(sourceIndex, raw)[0];
    return operation == 0 ? alpha : (alpha * (color >> 24) + 128) >> 8;
}

// BlendSpans and FillSpans as operations of a case; copies give their mode.
constexpr Uint32 kBlendSpans = 0x100;
// Both codes lie above the copy modes, so one field of a case can hold either kind and _Draw can
// tell them apart by equality.
constexpr Uint32 kFillSpans = 0x101;

// Filled by position in the tables, so the order of the fields matters. The key pair comes last
// with defaults, which lets cases without a key leave it out.
struct sCase
{
    const char* what;
    Uint32 target;    // pixel-format code
    Uint32 operation; // a copy mode, kBlendSpans or kFillSpans
    Uint32 source;    // source index of a copy
    Uint32 pixel;     // the source pixel, or the native colour of a fill or blend
    Uint32 color;     // colour 0, the blend's ARGB colour
    Uint32 below;     // the target pixel before
    Uint32 expected;
    bool keyed = false;
    Uint32 key = 0;
};

// The default branch serves both 32-bit codes, A8R8G8B8 and X8R8G8B8, with the same blitter class;
// any unexpected code ends up there too.
std::unique_ptr<cKWSpanBlitter> _BlitterFor(Uint32 code)
{
    switch (code)
    {
        case kKWPixelFormat_R5G6B5:
            return std::make_unique<cKWSpanBlitter565>();
        case kKWPixelFormat_A4R4G4B4:
            return std::make_unique<cKWSpanBlitter4444>();
        case kKWPixelFormat_A8:
            return std::make_unique<cKWSpanBlitterA8>();
        default:
            return std::make_unique<cKWSpanBlitter8888>();
    }
}

// The case drawn on a one-pixel target.
Uint32 _Draw(const sCase& c)
{
    const Uint32 targetBytes = KWTestPixelBytes(c.target);
    // The target is a full 32-bit word even for 1- and 2-byte formats. The bytes above the pixel
    // act as guards that reveal a write that is too wide.
    Uint32 targetPixel = c.below;
    KWSurfaceDesc target{&targetPixel, 4, 1, 1, c.target, targetBytes};
    Uint32 sourcePixel = c.pixel;
    const Uint32 sourceCode = kKWSpanSourceFormat[c.source];
    KWSurfaceDesc source{&sourcePixel, 4, 1, 1, sourceCode, KWTestPixelBytes(sourceCode)};
    const std::unique_ptr<cKWSpanBlitter> blitter = _BlitterFor(c.target);
    // A span holds a start and an exclusive end, each with the row in the upper 16 bits and the
    // column in the lower 16. {0, 1} is therefore the first pixel of row 0.
    const KWSpan span{0, 1};
    if (c.operation == kBlendSpans)
        blitter->BlendSpans(&span, 1, &target, c.pixel, c.color);
    else if (c.operation == kFillSpans)
        blitter->FillSpans(&span, 1, &target, c.pixel);
    else
    {
        KWSpanBlitParams params;
        params.sourceIndex = c.source;
        params.color = c.color;
        params.keyFlag = c.keyed;
        params.key = c.key;
        blitter->BlitSpans(&span, 1, &target, &source, &params, c.operation);
    }
    // Bytes past the target pixel's stay as they were.
    const Uint32 mask = targetBytes == 4 ? 0xffffffff : (1u << (8 * targetBytes)) - 1;
    // This has to be an EXPECT: a fatal ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(targetPixel & ~mask, c.below & ~mask) << c.what;
    return targetPixel & mask;
}

// The message operands are evaluated only when the comparison fails, so the second _Draw runs just
// then. It starts again from the case's own values and gives the same pixel.
void _ExpectCases(const std::vector<sCase>& cases)
{
    for (const sCase& c : cases)
        EXPECT_EQ(_Draw(c), c.expected) << c.what << " on code " << c.target << std::hex
                                        << ": got 0x" << _Draw(c) << ", want 0x" << c.expected;
}

constexpr Uint32 k565 = kKWPixelFormat_R5G6B5;
constexpr Uint32 k4444 = kKWPixelFormat_A4R4G4B4;
constexpr Uint32 kX888 = kKWPixelFormat_X8R8G8B8;
constexpr Uint32 k8888 = kKWPixelFormat_A8R8G8B8;
constexpr Uint32 kA8 = kKWPixelFormat_A8;
constexpr Uint32 kBlend = kKWSpanMode_Blend;
constexpr Uint32 kModulate = kKWSpanMode_Modulate;

// A gradient of one channel along a span, the other channels at rest; the pixels it gives.
struct sGradientCase
{
    const char* what;
    Uint32 target;
    bool blend;
    Uint32 channel;
    // base and dx are 16.16 fixed point on the 0 to 255 scale: 0xff8000 is 255.5 and 0x10000 is a
    // step of one.
    Sint32 base;
    Sint32 dx;
    Uint32 below;
    // Value of the three other channels. Blend cases set it to 0xff8000 for white while alpha is
    // under test; fills leave it 0, and their colour pixels are opaque all the same.
    Sint32 rest;
    // Its size also sets the length of the target and of the span.
    std::vector<Uint32> expected;
};

constexpr bool kFillGradient = false;
constexpr bool kBlendGradient = true;
constexpr Uint32 kBlue = kKWGradientBlue;
constexpr Uint32 kGreen = kKWGradientGreen;
constexpr Uint32 kRed = kKWGradientRed;
constexpr Uint32 kAlpha = kKWGradientAlpha;

void _ExpectGradients(const std::vector<sGradientCase>& cases)
{
    for (const sGradientCase& c : cases)
    {
        KWGradient g;
        // All channels get the resting value first, then the one under test is overwritten; the
        // other way round the tested base would be lost.
        for (Uint32 channel = 0; channel < 4; ++channel)
            g.base[channel] = c.rest;
        g.base[c.channel] = c.base;
        g.dx[c.channel] = c.dx;
        const Uint32 length = static_cast<Uint32>(c.expected.size());
        const Uint32 bytes = KWTestPixelBytes(c.target);
        std::vector<Uint8> pixels(length * bytes);
        for (Uint32 x = 0; x < length; ++x)
            std::memcpy(&pixels[x * bytes], &c.below, bytes);
        KWSurfaceDesc target{
            pixels.data(), static_cast<Sint32>(length * bytes), length, 1, c.target, bytes};
        const std::unique_ptr<cKWSpanBlitter> blitter = _BlitterFor(c.target);
        const KWSpan span{0, length};
        if (c.blend)
            blitter->BlendSpansGradient(&span, 1, &target, &g);
        else
            blitter->FillSpansGradient(&span, 1, &target, &g);
        // The words start at zero and only the pixel's own bytes are copied in, so the upper bytes
        // of narrow formats compare equal to the expected values.
        std::vector<Uint32> got(length);
        for (Uint32 x = 0; x < length; ++x)
            std::memcpy(&got[x], &pixels[x * bytes], bytes);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace

TEST(SpanBlends, FusedChannelsMatchTheChannelByChannelFormula)
{
    // maxAlpha is tested inclusively, as full coverage is a value of its own. Pixels such as
    // 0xf81f and 0x07e0 set neighbouring channels to opposite extremes, so a carry or borrow
    // between fused channels changes the result.
    struct sBlend
    {
        const sLayout& layout;
        Uint32 (*blend)(Uint32, Uint32, Uint32);
        Uint32 maxAlpha;
        std::vector<Uint32> pixels;
    };
    const sBlend blends[] = {
        {kLayout565,
         KWBlend565,
         32,
         {0x0000, 0xffff, 0x1234, 0xf81f, 0x07e0, 0x5555, 0xaaaa, 0x8410}},
        {kLayout4444, KWBlend4444, 16, {0x0000, 0xffff, 0x1234, 0x0f0f, 0xf0f0, 0x5a5a, 0x0fff}},
        {kLayout8888,
         KWBlend8888,
         256,
         {0x00000000, 0xffffffff, 0x12345678, 0x00ff00ff, 0xff00ff00, 0x80808080, 0x7f01fe02}},
    };
    for (const sBlend& b : blends)
        for (Uint32 d : b.pixels)
            for (Uint32 s : b.pixels)
                for (Uint32 a = 0; a <= b.maxAlpha; ++a)
                    ASSERT_EQ(b.blend(d, s, a), _Blend(b.layout, d, s, a))
                        << b.layout.code << std::hex << " " << d << " " << s << std::dec << " "
                        << a;
}

TEST(SpanBlitter565, CasesOfTheTarget)
{
    // BlendSpans and a blended copy treat 0xff differently: the first stores the native colour
    // exactly, the second stops at 31/32. The keyed 1555 cases also show that the alpha bit does
    // not count: key 0x001f skips both 0x801f and 0x001f.
    _ExpectCases({
        {"BlendSpans with 0xff takes the native colour", k565, kBlendSpans, 0, 0x1234, 0xff000000,
         0xffff, 0x1234},
        {"BlendSpans with 0x07 keeps the target", k565, kBlendSpans, 0, 0xffff, 0x07ffffff, 0x1234,
         0x1234},
        {"BlendSpans with 0x80 halves", k565, kBlendSpans, 0, 0xffff, 0x80000000, 0x0000,
         (16 << 11) | (32 << 5) | 16},
        {"white blended over black at 0xff", k565, kBlend, kKWSpanSourceX555, 0x7fff, 0xff000000,
         0x0000, 0xf7be},
        {"blend alpha 0 keeps the target", k565, kBlend, kKWSpanSourceX555, 0x7fff, 0x07000000,
         0x1234, 0x1234},
        {"555 white", k565, 0, kKWSpanSourceX555, 0x7fff, 0, 0, 0xffff},
        {"555 green 16 widens to 33", k565, 0, kKWSpanSourceX555, 0x0200, 0, 0, 0x0420},
        {"1555 drops its alpha", k565, 0, kKWSpanSource1555, 0x7c00, 0, 0, 0xf800},
        {"4444 drops its alpha", k565, 0, kKWSpanSource4444, 0xf00f, 0, 0, 0x001f},
        {"8888", k565, 0, kKWSpanSource8888, 0x12345678, 0, 0, 0x32af},
        {"565 moves unchanged", k565, 0, kKWSpanSource565, 0x1234, 0, 0, 0x1234},
        {"565 modulated by white", k565, kModulate, kKWSpanSource565, 0x1234, 0xffffffff, 0,
         0x1234},
        {"555 modulated by white", k565, kModulate, kKWSpanSourceX555, 0x7fff, 0xffffffff, 0,
         0xffff},
        {"8888 copied keeps 248", k565, 0, kKWSpanSource8888, 0xfff8f8f8, 0, 0, 0xffdf},
        {"8888 modulated: 248 becomes 247", k565, kModulate, kKWSpanSource8888, 0xfff8f8f8,
         0xffffffff, 0, 0xf7be},
        {"A8 copies white", k565, 0, kKWSpanSourceA8, 0x00, 0, 0x1234, 0xffff},
        {"A8 copies white whatever the byte", k565, 0, kKWSpanSourceA8, 0x80, 0, 0x1234, 0xffff},
        {"A8 modulated is colour 0", k565, kModulate, kKWSpanSourceA8, 0x00, 0xff808080, 0,
         (16 << 11) | (32 << 5) | 16},
        {"A8 as coverage of a modulated blend", k565, kBlend | kModulate, kKWSpanSourceA8, 0x80,
         0xffffffff, 0, (16 << 11) | (32 << 5) | 16},
        {"1555 key skips alpha set", k565, 0, kKWSpanSource1555, 0x801f, 0, 0x1234, 0x1234, true,
         0x001f},
        {"1555 key skips alpha clear", k565, 0, kKWSpanSource1555, 0x001f, 0, 0x1234, 0x1234, true,
         0x001f},
        {"1555 key draws another colour", k565, 0, kKWSpanSource1555, 0x801e, 0, 0x1234, 0x001e,
         true, 0x001f},
        {"565 key compares 16 bits", k565, 0, kKWSpanSource565, 0xf800, 0, 0x1234, 0x1234, true,
         0xf800},
        {"FillSpans stores the native colour", k565, kFillSpans, 0, 0xabcd, 0, 0, 0xabcd},
    });
}

TEST(SpanBlitter565, Gradients)
{
    // The low three bits of a step do not count in this target. From 0x7fff9 a step of 7 would
    // reach 0x80000, where blue becomes 1, yet blue stays 0; from 0x7fff8 a step of 8 does get
    // there. A gradient alpha of 255.5 gives full coverage, unlike the 0xff of a blended copy.
    _ExpectGradients({
        {"blue 255.5", k565, kFillGradient, kBlue, 0xff8000, 0, 0, 0, {0x001f, 0x001f}},
        {"blue steps of 7 are lost", k565, kFillGradient, kBlue, 0x7fff9, 7, 0, 0, {0, 0, 0, 0}},
        {"blue steps of 8", k565, kFillGradient, kBlue, 0x7fff8, 8, 0, 0, {0, 1, 1}},
        {"green 255", k565, kFillGradient, kGreen, 0xff0000, 0, 0, 0, {0x07e0}},
        {"red 128", k565, kFillGradient, kRed, 0x800000, 0, 0, 0, {0x8000}},
        {"alpha 255.5", k565, kBlendGradient, kAlpha, 0xff8000, 0, 0, 0xff8000, {0xffff}},
        {"alpha 128.5", k565, kBlendGradient, kAlpha, 0x808000, 0, 0, 0xff8000, {0x8410}},
    });
}

TEST(SpanBlitter4444, CasesOfTheTarget)
{
    // BlendSpans rounds its alpha to the nearest sixteenth here: 0x07 gives 0, 0x08 gives 1, 0xf7
    // gives 15 and 0xf8 gives 16. A copy truncates instead, so 0x0f still counts as 0. Even at
    // strength 0 the target is rewritten as opaque, 0x0567 becoming 0xf567, so such a blend cannot
    // be skipped. A keyed pixel, by contrast, keeps its old alpha.
    _ExpectCases({
        {"BlendSpans with 0xf8 takes the native colour", k4444, kBlendSpans, 0, 0x0123, 0xf8000000,
         0x0fff, 0xf123},
        {"BlendSpans with 0xf7 leaves 1/16", k4444, kBlendSpans, 0, 0x0fff, 0xf7000000, 0x0000,
         0xfeee},
        {"BlendSpans with 0x07 keeps the colour, opaque", k4444, kBlendSpans, 0, 0x0fff, 0x07000000,
         0x0567, 0xf567},
        {"BlendSpans with 0x08 moves by 1/16", k4444, kBlendSpans, 0, 0x0fff, 0x08000000, 0x0000,
         0xf111},
        {"white blended over 0 at 0xff", k4444, kBlend, kKWSpanSource4444, 0xffff, 0xff000000,
         0x0000, 0xfeee},
        {"blend alpha 0 keeps the colour, opaque", k4444, kBlend, kKWSpanSource4444, 0xffff,
         0x0f000000, 0x0567, 0xf567},
        {"1555 alpha set", k4444, 0, kKWSpanSource1555, 0x8000, 0, 0, 0xf000},
        {"1555 alpha clear", k4444, 0, kKWSpanSource1555, 0x7fff, 0, 0, 0x0fff},
        {"555 is opaque", k4444, 0, kKWSpanSourceX555, 0x7fff, 0, 0, 0xffff},
        {"565", k4444, 0, kKWSpanSource565, 0x8410, 0, 0, 0xf888},
        {"8888", k4444, 0, kKWSpanSource8888, 0x12345678, 0, 0, 0x1357},
        {"x888 is opaque", k4444, 0, kKWSpanSourceX888, 0x12345678, 0, 0, 0xf357},
        {"A8", k4444, 0, kKWSpanSourceA8, 0x80, 0, 0, 0x8fff},
        {"4444 moves unchanged", k4444, 0, kKWSpanSource4444, 0x1234, 0, 0, 0x1234},
        {"4444 modulated by white", k4444, kModulate, kKWSpanSource4444, 0x9abc, 0xffffffff, 0,
         0x9abc},
        {"8888 0xf0 modulated becomes 0xef", k4444, kModulate, kKWSpanSource8888, 0xf0f0f0f0,
         0xffffffff, 0, 0xeeee},
        {"A8 modulated", k4444, kModulate, kKWSpanSourceA8, 0x80, 0xffff0000, 0, 0x8f00},
        {"A8 as coverage of a modulated blend", k4444, kBlend | kModulate, kKWSpanSourceA8, 0xff,
         0xffffffff, 0x0000, 0xfeee},
        {"4444 key ignores alpha", k4444, 0, kKWSpanSource4444, 0x1abc, 0, 0x0123, 0x0123, true,
         0xabc},
        {"4444 key ignores alpha, opaque", k4444, 0, kKWSpanSource4444, 0xfabc, 0, 0x0123, 0x0123,
         true, 0xabc},
        {"4444 key draws another colour", k4444, 0, kKWSpanSource4444, 0xfabd, 0, 0x0123, 0xfabd,
         true, 0xabc},
    });
}

TEST(SpanBlitter4444, Gradients)
{
    // Four low bits are lost here, one more than in 565: a step of 15 from 0xffff1 leaves blue at
    // 0, while 16 from 0xffff0 reaches 0x100000 and gives 1.
    _ExpectGradients({
        {"blue 255.5", k4444, kFillGradient, kBlue, 0xff8000, 0, 0, 0, {0xf00f, 0xf00f}},
        {"blue steps of 15 lost", k4444, kFillGradient, kBlue, 0xffff1, 15, 0, 0, {0xf000, 0xf000}},
        {"blue steps of 16", k4444, kFillGradient, kBlue, 0xffff0, 16, 0, 0, {0xf000, 0xf001}},
        {"green 255", k4444, kFillGradient, kGreen, 0xff0000, 0, 0, 0, {0xf0f0}},
        {"red 128", k4444, kFillGradient, kRed, 0x800000, 0, 0, 0, {0xf800}},
        {"alpha 255.5", k4444, kBlendGradient, kAlpha, 0xff8000, 0, 0, 0xff8000, {0xffff}},
        {"alpha 128.5", k4444, kBlendGradient, kAlpha, 0x808000, 0, 0, 0xff8000, {0xf888}},
    });
}

TEST(SpanBlitter8888, CasesOfTheTarget)
{
    // A blend's alpha goes up to 256, so 0xff in a copy leaves 255 * 255 + 128 >> 8 = 254 per
    // channel, while BlendSpans with 0xff reproduces the native colour. Blended results have 0xff
    // on top even when the source's or the target's alpha was lower.
    std::vector<sCase> cases = {
        {"4444", k8888, 0, kKWSpanSource4444, 0xf00f, 0, 0, 0xff0000ff},
        {"4444 widens every nibble", k8888, 0, kKWSpanSource4444, 0x1234, 0, 0, 0x11223344},
        {"1555 alpha clear", k8888, 0, kKWSpanSource1555, 0x7fff, 0, 0, 0x00ffffff},
        {"1555 alpha set", k8888, 0, kKWSpanSource1555, 0xffff, 0, 0, 0xffffffff},
        {"555 is opaque", k8888, 0, kKWSpanSourceX555, 0x7fff, 0, 0, 0xffffffff},
        {"565", k8888, 0, kKWSpanSource565, 0x0842, 0, 0, 0xff080810},
        {"565 red", k8888, 0, kKWSpanSource565, 0xf800, 0, 0, 0xffff0000},
        {"x888 is opaque", k8888, 0, kKWSpanSourceX888, 0x12345678, 0, 0, 0xff345678},
        {"8888 moves unchanged", k8888, 0, kKWSpanSource8888, 0x12345678, 0, 0, 0x12345678},
        {"A8 is white with its alpha", k8888, 0, kKWSpanSourceA8, 0x40, 0, 0, 0x40ffffff},
        {"white blended over black at 0xff", k8888, kBlend, kKWSpanSource8888, 0xffffffff,
         0xff000000, 0, 0xfffefefe},
        {"white blended over black at 0x80", k8888, kBlend, kKWSpanSource8888, 0xffffffff,
         0x80000000, 0, 0xff808080},
        {"a blend ignores the source's alpha", k8888, kBlend, kKWSpanSource8888, 0x00ffffff,
         0x80000000, 0, 0xff808080},
        {"white modulated by white", k8888, kModulate, kKWSpanSource8888, 0xffffffff, 0xffffffff, 0,
         0xfefefefe},
        {"A8 modulated is colour 0 with the byte's alpha", k8888, kModulate, kKWSpanSourceA8, 0x80,
         0xff804020, 0, 0x80804020},
        {"A8 as coverage of a modulated blend", k8888, kBlend | kModulate, kKWSpanSourceA8, 0x80,
         0xff804020, 0, 0xff402010},
        {"BlendSpans with 0xff takes the native colour", k8888, kBlendSpans, 0, 0x00123456,
         0xff000000, 0xffffffff, 0xff123456},
        {"BlendSpans with 0 keeps the colour, opaque", k8888, kBlendSpans, 0, 0xffffffff, 0,
         0x12345678, 0xff345678},
        {"BlendSpans with 0x7f", k8888, kBlendSpans, 0, 0xffffffff, 0x7f000000, 0, 0xff7f7f7f},
        {"BlendSpans with 0x80", k8888, kBlendSpans, 0, 0xffffffff, 0x80000000, 0, 0xff808080},
        {"x888 key skips its colour", k8888, 0, kKWSpanSourceX888, 0x12345678, 0, 0x01020304,
         0x01020304, true, 0x345678},
        {"x888 key skips its colour, any top byte", k8888, 0, kKWSpanSourceX888, 0xff345678, 0,
         0x01020304, 0x01020304, true, 0x345678},
        {"x888 key draws another colour", k8888, 0, kKWSpanSourceX888, 0x00345679, 0, 0x01020304,
         0xff345679, true, 0x345678},
        {"8888 key skips in a blend", k8888, kBlend, kKWSpanSource8888, 0x00345678, 0xff000000,
         0x01020304, 0x01020304, true, 0x345678},
        {"FillSpans stores the native colour", k8888, kFillSpans, 0, 0x12345678, 0, 0, 0x12345678},
    };
    // An x888 target gets the same pixels, its top byte included.
    const std::size_t count = cases.size();
    // The count is taken beforehand because the loop appends to the vector it reads. Indexing
    // stays valid when push_back reallocates, where iterators would not, and the fixed bound keeps
    // the added cases from being doubled again.
    for (std::size_t i = 0; i < count; ++i)
    {
        sCase x888 = cases[i];
        x888.target = kX888;
        cases.push_back(x888);
    }
    _ExpectCases(cases);
}

TEST(SpanBlitter8888, Gradients)
{
    // Alpha is not set here, yet the pixels come out with 0xff on top, since a colour fill is
    // opaque. Fractions are cut off: blue 64.5 is stored as 0x40.
    KWGradient g;
    g.base[kKWGradientBlue] = 0x408000;
    g.base[kKWGradientGreen] = 0x808000;
    g.base[kKWGradientRed] = 0xff8000;
    sSurface<Uint32> target(3, 1, kKWPixelFormat_X8R8G8B8);
    const KWSpan span{0, 3};
    cKWSpanBlitter8888 blitter;
    blitter.FillSpansGradient(&span, 1, &target.desc, &g);
    EXPECT_EQ(target.pixels, std::vector<Uint32>(3, 0xffff8040));

    // Channels are not clamped. Red 255.5 stepped by one carries out of its byte into alpha, and
    // 0xffff0000 + 0x00010000 wraps to 0. Unlike in the 16-bit targets, a gradient alpha of 255.5
    // stops at 255 of 256 and leaves white over black at 254.
    constexpr Uint32 kOpaque = 0xff000000, kRedBits = 0xffff0000;
    _ExpectGradients({
        {"blue steps", k8888, kFillGradient, kBlue, 0x8000, 0x10000, 0, 0, {kOpaque, kOpaque | 1}},
        {"red into alpha", k8888, kFillGradient, kRed, 0xff8000, 0x10000, 0, 0, {kRedBits, 0}},
        {"alpha 255", k8888, kBlendGradient, kAlpha, 0xff8000, 0, 0, 0xff8000, {0xfffefefe}},
        {"alpha 128", k8888, kBlendGradient, kAlpha, 0x808000, 0, 0, 0xff8000, {0xff808080}},
    });
}

TEST(SpanBlitterA8, CasesOfTheTarget)
{
    // The old value 0x55 differs from every expected byte of these cases, so a pixel left undrawn
    // fails. Native colours are cut to their low byte, 0x1234 storing 0x34, and BlendSpans stores
    // it even with an alpha of 0.
    std::vector<sCase> cases = {
        {"4444", kA8, 0, kKWSpanSource4444, 0xa123, 0, 0x55, 0xaa},
        {"1555 alpha set", kA8, 0, kKWSpanSource1555, 0x8000, 0, 0x55, 0xff},
        {"1555 alpha clear", kA8, 0, kKWSpanSource1555, 0x7fff, 0, 0x55, 0x00},
        {"555", kA8, 0, kKWSpanSourceX555, 0x0000, 0, 0x55, 0xff},
        {"565", kA8, 0, kKWSpanSource565, 0x0000, 0, 0x55, 0xff},
        {"x888", kA8, 0, kKWSpanSourceX888, 0x00000000, 0, 0x55, 0xff},
        {"8888", kA8, 0, kKWSpanSource8888, 0x12345678, 0, 0x55, 0x12},
        {"A8 moves unchanged", kA8, 0, kKWSpanSourceA8, 0x9c, 0, 0x55, 0x9c},
        {"A8 modulated at 0x80", kA8, kModulate, kKWSpanSourceA8, 0x80, 0x80000000, 0x55, 0x40},
        {"A8 modulated at 0xff", kA8, kModulate, kKWSpanSourceA8, 0xff, 0xff000000, 0x55, 0xfe},
        {"a blended copy is full coverage", kA8, kBlend, kKWSpanSource1555, 0x7fff, 0, 0x55, 0xff},
        {"a modulated blend is full coverage", kA8, kBlend | kModulate, kKWSpanSourceA8, 0x00, 0,
         0x55, 0xff},
        {"BlendSpans stores the native colour", kA8, kBlendSpans, 0, 0x1234, 0x00ffffff, 0x55,
         0x34},
        {"FillSpans stores the native colour", kA8, kFillSpans, 0, 0x1234, 0, 0x55, 0x34},
    };
    // A keyed pixel is left in every mode, the blends included.
    for (Uint32 mode = 0; mode < kKWSpanModeCount; ++mode)
        cases.push_back({"8888 key", kA8, mode, kKWSpanSource8888, 0x12345678, 0xffffffff, 0x55,
                         0x55, true, 0x345678});
    _ExpectCases(cases);
}

TEST(SpanBlitterA8, FillsWriteTheirBytesOnly)
{
    // The surface starts one byte into the row, so span 1 to 8 covers row[2] to row[8], seven
    // bytes at an odd column count. The 0xee bytes around them catch a fill that widens its writes
    // past either end.
    std::vector<Uint8> row(12, 0xee);
    KWSurfaceDesc target{row.data() + 1, 12, 8, 1, kKWPixelFormat_A8, 1};
    const KWSpan span{1, 8};
    cKWSpanBlitterA8 blitter;
    blitter.FillSpans(&span, 1, &target, 0x1234);
    EXPECT_EQ(row, (std::vector<Uint8>{0xee, 0xee, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0x34, 0xee,
                                       0xee, 0xee}));

    // A8 takes the gradient's alpha alone, and blending writes it just as a fill does: from 0.5 in
    // steps of 2 the bytes are 0, 2 and 4, with nothing of the old 0x55 left.
    _ExpectGradients({
        {"alpha 128.5", kA8, kFillGradient, kAlpha, 0x808000, 0, 0x55, 0, {0x80, 0x80}},
        {"alpha ramps", kA8, kBlendGradient, kAlpha, 0x8000, 0x20000, 0x55, 0, {0, 2, 4}},
    });
}

TEST(SpanBlitter565, EveryOperationMatchesAPlainWalk)
{
    cKWSpanBlitter565 blitter;
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_R5G6B5, _ColorReference(kLayout565));
}

TEST(SpanBlitter4444, EveryOperationMatchesAPlainWalk)
{
    cKWSpanBlitter4444 blitter;
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_A4R4G4B4, _ColorReference(kLayout4444));
}

TEST(SpanBlitter8888, EveryOperationMatchesAPlainWalk)
{
    cKWSpanBlitter8888 blitter;
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_A8R8G8B8, _ColorReference(kLayout8888));
    // Uses the A8R8G8B8 reference, so the unused top byte of an x888 target must match as well.
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_X8R8G8B8, _ColorReference(kLayout8888));
}

// The reference ignores the target pixel, so no operation may depend on what the target held.
TEST(SpanBlitterA8, EveryOperationMatchesAPlainWalk)
{
    cKWSpanBlitterA8 blitter;
    KWExpectEveryOperationMatches(blitter, kKWPixelFormat_A8, _A8Reference);
}

namespace
{

// One direct copy run through both builds of the span walk.
template <class tTarget, Uint32 kSource, bool kKeyed, Uint32 kOperation>
void _ExpectTwinsAgree()
{
    // A row of 45 pixels is no whole number of 32-byte vectors at 1, 2 or 4 bytes a pixel, so the
    // wide build also has to handle a remainder.
    constexpr Uint32 kWidth = 45, kHeight = 3;
    const Uint32 bytes = KWTestPixelBytes(kKWSpanSourceFormat[kSource]);
    std::vector<Uint8> sourcePixels(kWidth * kHeight * bytes);
    for (Uint32 i = 0; i < kWidth * kHeight; ++i)
    {
        const Uint32 v = KWTestSourcePixel(kSource, i % kWidth, i / kWidth);
        std::memcpy(&sourcePixels[i * bytes], &v, bytes);
    }
    const KWSurfaceDesc source{sourcePixels.data(),
                               static_cast<Sint32>(kWidth * bytes),
                               kWidth,
                               kHeight,
                               kKWSpanSourceFormat[kSource],
                               bytes};
    std::vector<Uint8> plain(kWidth * kHeight * tTarget::kBytes);
    // A varied background makes blends depend on their position and shows writes outside the
    // spans. The second buffer must be copied from it before either walk runs, so that both start
    // from the same bytes.
    for (Uint32 i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<Uint8>(i * 0x3d + 7);
    std::vector<Uint8> wide = plain;
    // One whole row, one stretch from column 3 to 39, and a single pixel, which is too short for a
    // vector.
    const KWSpan spans[] = {
        {0, kWidth}, {(1 << 16) | 3, (1 << 16) | 40}, {(2 << 16) | 9, (2 << 16) | 10}};
    // The key comes from source pixel (5, 0), which lies in the first span, so a keyed run meets
    // at least one pixel of its key. Colour alpha 0x80 keeps blends away from both extremes.
    const KWSpanOperations::sDirectSpan<tTarget, kSource, kKeyed, kOperation> run{
        source, KWTestSourcePixel(kSource, 5, 0) & kKWSpanSourceKeyMask[kSource], 0x80c04020};
    const auto describe = [&](std::vector<Uint8>& pixels)
    {
        return KWSurfaceDesc{pixels.data(),  static_cast<Sint32>(kWidth * tTarget::kBytes),
                             kWidth,         kHeight,
                             tTarget::kCode, tTarget::kBytes};
    };
    KWForEachSpan<tTarget::kBytes>(spans, 3, describe(plain), run);
    KWForEachSpanAVX2<tTarget::kBytes>(spans, 3, describe(wide), run);
    // Compares the whole buffers and not just the spans, so a stray write by one build also fails.
    EXPECT_EQ(plain, wide) << "target " << tTarget::kCode << " source " << kSource << " keyed "
                           << kKeyed << " operation " << kOperation;
}

// Every source, key and operation of direct addressing.
template <class tTarget, std::size_t... kIndices>
void _ExpectEveryTwinAgrees(std::index_sequence<kIndices...>)
{
    (_ExpectTwinsAgree<tTarget, kIndices / 8, (kIndices / 4) % 2 != 0, kIndices % 4>(), ...);
}

} // namespace

// Direct copies run compiled for AVX2 where the processor has it.
TEST(SpanVectorised, BothBuildsOfDirectCopiesWriteTheSamePixels)
{
    // Running AVX2 instructions on a processor without them would end the program with an illegal
    // instruction, so the check must come before any of the runs.
    if (!KWSpanHasAVX2())
        GTEST_SKIP() << "the processor has no AVX2";
    // Each index encodes one combination: index / 8 is the source, bit 2 the key and the low two
    // bits the operation. Index 13 is source 1, keyed, operation 1. The length must stay 8 times
    // the number of sources for the expansion to cover them all.
    const auto all = std::make_index_sequence<8 * kKWSpanSourceCount>();
    _ExpectEveryTwinAgrees<cKWColorSpanBlitter<sKWSpanLayout565>>(all);
    _ExpectEveryTwinAgrees<cKWColorSpanBlitter<sKWSpanLayout4444>>(all);
    _ExpectEveryTwinAgrees<cKWColorSpanBlitter<sKWSpanLayout8888>>(all);
}
