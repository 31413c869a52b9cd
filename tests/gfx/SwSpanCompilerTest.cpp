/*
 * Compiles span routines for chosen key pairs, runs them over small colour and depth buffers, and
 * checks the pixels, the depths and the stepped edges. The earlier tests compare with results
 * worked out by hand, one rule at a time. The last one draws random scenes twice, once with the
 * compiled routine and once with the harness's plain reference, and wants identical bits. The
 * harnesses share the one block from KWSoftGetSpanSetup, which keeps its values between draws, so
 * steps, alpha reference, constant colour and texture must be set before a draw that depends on
 * them.
 */
#include "SwSpanTestSupport.h"

#include "gfx/soft/KWSoftSpanRoutine.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kSwTex = kKWSoftKey1Texturing;
constexpr Uint32 kSwPrim = kKWSoftKey1PrimaryColour;
constexpr Uint32 kSwCW = kKWSoftKey1ColourWrite;
constexpr Uint32 kSwDW = kKWSoftKey1DepthWrite;
constexpr Uint32 kSwGouraud = kKWSoftKey1Gouraud;
constexpr Uint32 kSwClamp = kKWSoftKey1ClampCoords;

Uint32 SwTexFunction(Uint32 function)
{
    return function << kKWSoftKey1TexFunctionShift;
}

// A flat edge pair over one line from left to right pixels, colour 0xAARRGGBB, z integer.
struct SwEdges
{
    SwEdges(double leftX, double rightX, Uint32 argb = 0xFF808080, Sint32 z = 0)
    {
        // Zeroed edges have no steps, so both run straight down. The right edge gets only its x;
        // colour and depth are set on the left one.
        left = {};
        right = {};
        left.x = SoftSpanX(leftX);
        right.x = SoftSpanX(rightX);
        // Channel 0 is blue and 3 is alpha, each with 19 fraction bits: 0x80 becomes 128 << 19, or
        // 0x4000000.
        for (int k = 0; k < 4; ++k)
            left.colour[k] = static_cast<Sint32>((argb >> (8 * k)) & 255) << 19;
        left.z = z << 16;
    }
    KWSoftEdge left;
    KWSoftEdge right;
};

// Clears the colour steps and texture prestep slopes as well as the depth ones, so that values
// left by an earlier draw can't tilt a flat span. Alpha reference, constant colour and texture are
// left as they are.
void SwFlatDepth()
{
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    setup.depthStep = 0;
    setup.depthPrestepSlope = 0;
    for (Sint32& step : setup.colourSteps)
        step = 0;
    setup.texturePrestepSlopes[0] = setup.texturePrestepSlopes[1] = 0;
}

TEST(SoftSpanCompiler, NeverFunctionsReturnTheRowUntouched)
{
    SoftSpanHarness harness;
    // The first key has a depth function of 0 and the second an alpha function of 0, which never
    // pass. No attribute is then needed despite the write bits, and Draw reports 0 rows although
    // three lines are asked for.
    for (Uint32 key1 : {SoftSpanKey1(1, 0, 0, 7, kSwCW | kSwDW), SoftSpanKey1(1, 0, 7, 0, kSwCW)})
    {
        std::vector<Uint8> buffer(kKWSoftSpanScratchSize);
        Uint32 length = 0;
        EXPECT_EQ(KWSoftCompileSpanRoutine(buffer.data(), key1, 0, &length), 0u);
        EXPECT_EQ(buffer[length - 1], 0xC3);
        SwEdges edges(0.0, 8.0);
        const KWSoftEdge before = edges.left;
        harness.colour.assign(harness.colour.size(), 0x11223344);
        EXPECT_EQ(harness.Draw(key1, 0, edges.left, edges.right, 3), 0);
        EXPECT_EQ(edges.left.x, before.x);
        EXPECT_TRUE(std::all_of(harness.colour.begin(), harness.colour.end(),
                                [](Uint32 pixel) { return pixel == 0x11223344; }));
    }
}

// Primary colour counts as used only if it can reach the buffer: not without colour write, not
// under blend pair 0, 1, which keeps the destination, and not when texture function 0 puts the
// texel in its place. Depth is needed for a write or a compare. Texture is reported whenever
// texturing is on, even with no colour write. The comparison is exact, so a flag too many fails
// too.
TEST(SoftSpanCompiler, AttributeFlagsFollowTheState)
{
    struct Case
    {
        Uint32 key1;
        Uint32 flags;
    } cases[] = {
        {SoftSpanKey1(1, 0, 7, 7, kSwCW | kSwPrim), kKWSoftSpanUsesColour},
        {SoftSpanKey1(1, 0, 7, 7, kSwPrim), 0},
        {SoftSpanKey1(0, 1, 7, 7, kSwCW | kSwPrim), 0},
        {SoftSpanKey1(1, 0, 7, 7, kSwCW | kSwPrim | kSwTex), kKWSoftSpanUsesTexture},
        {SoftSpanKey1(1, 0, 7, 7, kSwCW | kSwPrim | kSwTex | SwTexFunction(1)),
         kKWSoftSpanUsesColour | kKWSoftSpanUsesTexture},
        {SoftSpanKey1(1, 0, 7, 7, kSwDW), kKWSoftSpanUsesDepth},
        {SoftSpanKey1(1, 0, 7, 2, 0), kKWSoftSpanUsesDepth},
        {SoftSpanKey1(1, 0, 7, 7, kSwTex | kSwClamp),
         kKWSoftSpanUsesTexture | kKWSoftSpanClampCoords},
    };
    std::vector<Uint8> buffer(kKWSoftSpanScratchSize);
    for (const Case& c : cases)
    {
        Uint32 length = 0;
        EXPECT_EQ(KWSoftCompileSpanRoutine(buffer.data(), c.key1, 0, &length), c.flags) << c.key1;
    }
}

// The first column is the left edge rounded up, and the right edge rounded up is the first column
// not drawn. From 2.25 to 5.5 that gives 3 and 6, so columns 3, 4 and 5; 2.3 and 2.9 both round to
// 3 and give nothing. Triangles that share an edge thus neither overlap nor leave a gap.
TEST(SoftSpanCompiler, SpanCoversCeilLeftUpToCeilRight)
{
    struct Case
    {
        double left, right;
        Sint32 first, end;
    } cases[] = {
        {2.0, 6.0, 2, 6},  // on a centre: no prestep
        {3.5, 6.0, 4, 6},  // half way: the next column
        {2.25, 5.5, 3, 6}, // right edge half way: its column is drawn
        {2.3, 2.9, 0, 0},  // both in one pixel interval: empty
        {5.0, 5.0, 0, 0},  // equal edges
    };
    SoftSpanHarness harness;
    const Uint32 key1 = SoftSpanKey1(1, 0, 7, 7, kSwCW | kSwPrim);
    for (const Case& c : cases)
    {
        harness.colour.assign(harness.colour.size(), 0);
        SwFlatDepth();
        SwEdges edges(c.left, c.right, 0xFF102030);
        edges.left.xStep = SoftSpanX(0.5);
        edges.right.xStep = SoftSpanX(-0.25);
        // An empty span still counts as a line and still steps its edges, or the following lines
        // would start from the wrong x.
        EXPECT_EQ(harness.Draw(key1, 0, edges.left, edges.right, 1), 1);
        for (Sint32 x = 0; x < SoftSpanHarness::kWidth; ++x)
        {
            const bool inside = x >= c.first && x < c.end;
            EXPECT_EQ(harness.Pixel(x, 0), inside ? 0xFF102030u : 0u) << c.left << " " << x;
        }
        EXPECT_EQ(edges.left.x, SoftSpanX(c.left + 0.5));
        EXPECT_EQ(edges.right.x, SoftSpanX(c.right - 0.25));
    }
}

TEST(SoftSpanCompiler, DepthFunctionsCompareTheIntegerPart)
{
    // Function 4 passes 301 over a stored 300 but has writes off, so the pixel changes and the
    // depth stays 300. Function 6 rejects equal values and must leave both buffers alone.
    struct Case
    {
        Uint32 func;
        bool write;
        Uint16 stored;
        Sint32 z;
        bool drawn;
    } cases[] = {
        {7, true, 100, 200, true},  // always: stored depth not read
        {2, true, 300, 300, false}, // less: equal fails
        {3, true, 300, 300, true},  // less or equal: equal passes
        {2, true, 300, 299, true},  {4, false, 300, 301, true}, {6, true, 300, 300, false},
    };
    SoftSpanHarness harness;
    for (const Case& c : cases)
    {
        SwFlatDepth();
        harness.colour.assign(harness.colour.size(), 0);
        harness.depth.assign(harness.depth.size(), c.stored);
        SwEdges edges(0.0, 4.0, 0xFF445566, c.z);
        const Uint32 key1 = SoftSpanKey1(1, 0, 7, c.func, kSwCW | kSwPrim | (c.write ? kSwDW : 0));
        harness.Draw(key1, 0, edges.left, edges.right, 1);
        for (Sint32 x = 0; x < 4; ++x)
        {
            EXPECT_EQ(harness.Pixel(x, 0), c.drawn ? 0xFF445566u : 0u) << c.func;
            EXPECT_EQ(harness.Depth(x, 0), c.drawn && c.write ? c.z : c.stored) << c.func;
        }
    }
}

TEST(SoftSpanCompiler, AlphaFailureKeepsColourAndDepthAndTestsTheNextPixel)
{
    SoftSpanHarness harness;
    // Has to come before the alpha step is set, since it clears the colour steps.
    SwFlatDepth();
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    setup.alphaReference = 128;
    setup.colourSteps[3] = 50 << 19;
    harness.colour.assign(harness.colour.size(), 0x01020304);
    harness.depth.assign(harness.depth.size(), 2000);
    harness.Depth(1, 0) = 500;
    SwEdges edges(0.0, 3.0, 0x64FFFFFF, 1000); // alpha 100, 150, 200 along the span
    const Uint32 key1 = SoftSpanKey1(1, 0, 4, 2, kSwCW | kSwPrim | kSwDW | kSwGouraud);
    harness.Draw(key1, 0, edges.left, edges.right, 1);
    EXPECT_EQ(harness.Pixel(0, 0), 0x01020304u); // alpha 100 fails "greater than 128"
    EXPECT_EQ(harness.Depth(0, 0), 2000);
    EXPECT_EQ(harness.Pixel(1, 0), 0x01020304u); // passes alpha, fails depth
    EXPECT_EQ(harness.Depth(1, 0), 500);
    EXPECT_EQ(harness.Pixel(2, 0), 0xC8FFFFFFu);
    EXPECT_EQ(harness.Depth(2, 0), 1000);
}

// Pair 4, 5 weighs by source alpha but leaves the destination alpha alone, so 0x40 survives even
// under an opaque fragment. Pair 1, 1 adds alpha as well: 0xFF + 0x10 and 0x90 + 0xA0 both stop at
// 0xFF. The depth starts at 7 and has to become 9 even where the colour doesn't change.
TEST(SoftSpanCompiler, BlendFactorCases)
{
    struct Case
    {
        const char* name;
        Uint32 src, dst;
        Uint32 fragment, destination, expected;
    } cases[] = {
        {"zero-one writes no colour", 0, 1, 0xFF123456, 0x80ABCDEF, 0x80ABCDEF},
        {"source alpha at 255 keeps destination alpha", 4, 5, 0xFF123456, 0x40ABCDEF, 0x40123456},
        {"source alpha at 0 keeps the destination colour", 4, 5, 0x00123456, 0x40ABCDEF,
         0x40ABCDEF},
        {"one-one adds, saturating", 1, 1, 0xFF908070, 0x10A0B0C0, 0xFFFFFFFF},
    };
    SoftSpanHarness harness;
    for (const Case& c : cases)
    {
        SwFlatDepth();
        harness.colour.assign(harness.colour.size(), c.destination);
        harness.depth.assign(harness.depth.size(), 7);
        SwEdges edges(0.0, 2.0, c.fragment, 9);
        const Uint32 key1 = SoftSpanKey1(c.src, c.dst, 7, 7, kSwCW | kSwPrim | kSwDW);
        harness.Draw(key1, 0, edges.left, edges.right, 1);
        EXPECT_EQ(harness.Pixel(0, 0), c.expected) << c.name;
        EXPECT_EQ(harness.Depth(0, 0), 9) << c.name; // depth written in every case
    }
}

// One pixel at column 0 with the texture coordinates given in texels.
Uint32 SwTexturedPixel(SoftSpanHarness& harness, Uint32 key1, Uint32 key2, double u, double v,
                       Uint32 primary = 0xFFFFFFFF)
{
    SwFlatDepth();
    harness.colour.assign(harness.colour.size(), 0);
    SwEdges edges(0.0, 1.0, primary);
    // One texel is 1 << 20 when clamping and 1 << 24 when wrapping, so 2.5 clamped becomes
    // 2621440. The wrapped form spans only 256 texels in 32 bits.
    const double scale = (key1 & kSwClamp) ? 1048576.0 : 16777216.0;
    edges.left.u = static_cast<Sint32>(static_cast<Sint64>(u * scale));
    edges.left.v = static_cast<Sint32>(static_cast<Sint64>(v * scale));
    // The replacing blend pair and the two tests that always pass are ORed in here, so key1 must
    // leave those fields at zero or the values would mix.
    harness.Draw(key1 | kSwCW | kSwTex | SoftSpanKey1(1, 0, 7, 7, 0), key2, edges.left, edges.right,
                 1);
    return harness.Pixel(0, 0);
}

// Each texel holds its own column and row, so the pixel tells which one was read. Wrapping rounds
// down before it masks: -0.5 lands in column -1, which is column 3 of four. Clamping stops at the
// ends, so 9.0 also gives column 3.
TEST(SoftSpanCompiler, TextureAddressingWrapsOrClamps)
{
    struct Case
    {
        bool clamp;
        double u;
        Uint32 column;
    } cases[] = {
        {false, 3.999, 3}, {false, 4.0, 0}, {false, -0.5, 3}, {false, 1.25, 1},
        {true, -2.0, 0},   {true, 9.0, 3},  {true, 2.5, 2},
    };
    SoftSpanHarness harness;
    for (Uint32 c = 0; c < 4; ++c)
        for (Uint32 r = 0; r < 5; ++r)
            harness.Texel(c, r) = 0xFF000000 | r << 8 | c;
    harness.SetTexture(4, 4);
    for (const Case& c : cases)
        EXPECT_EQ(SwTexturedPixel(harness, c.clamp ? kSwClamp : 0, 0, c.u, 1.0),
                  0xFF000100u | c.column)
            << c.clamp << " " << c.u;
}

TEST(SoftSpanCompiler, BilinearFiltering)
{
    SoftSpanHarness harness;
    for (Uint32 c = 0; c < 4; ++c)
        for (Uint32 r = 0; r < 5; ++r)
            harness.Texel(c, r) = 0xFF000000 | (r * 40) << 8 | (c * 60 + 10);
    harness.SetTexture(4, 4);
    const Uint32 bilinear = kKWSoftKey2Bilinear;
    // At fraction 0 exactly the texel itself, in both modes.
    EXPECT_EQ(SwTexturedPixel(harness, 0, bilinear, 2.0, 1.0), harness.Texel(2, 1));
    EXPECT_EQ(SwTexturedPixel(harness, kSwClamp, bilinear, 3.0, 1.0), harness.Texel(3, 1));
    // Half way past the last column: its right neighbour is column 0 of the same row.
    const Sint32 a = 190, b = 10, f = 0x4000;
    // The fraction has 15 bits, so a half is 0x4000, and the factor 2 makes up for the shift by
    // 16: 2 * -180 * 16384 >> 16 is -90, and 190 - 90 gives 100. Row 2.0 has no vertical fraction,
    // so green stays at 80.
    const Sint32 expected = a + ((2 * (b - a) * f) >> 16);
    EXPECT_EQ(SwTexturedPixel(harness, 0, bilinear, 3.5, 2.0),
              0xFF000000u | (80u << 8) | static_cast<Uint32>(expected));
}

// Argument values select the source: 0 the texel, 1 the primary colour, 2 the constant. The third
// colour argument and all the alpha arguments go into key2, the rest into key1.
TEST(SoftSpanCompiler, TextureFunctionCases)
{
    auto combine = [](Uint32 colourOp, Uint32 alphaOp, Uint32 c0, Uint32 c1, Uint32 c2, Uint32 a0,
                      Uint32 a1, Uint32 a2)
    {
        return std::pair<Uint32, Uint32>{
            kSwPrim | SwTexFunction(4) | colourOp << kKWSoftKey1CombColourOpShift |
                alphaOp << kKWSoftKey1CombAlphaOpShift | c0 << kKWSoftKey1CombColourArg0Shift |
                c1 << kKWSoftKey1CombColourArg1Shift,
            c2 | a0 << kKWSoftKey2CombAlphaArg0Shift | a1 << kKWSoftKey2CombAlphaArg1Shift |
                a2 << kKWSoftKey2CombAlphaArg2Shift};
    };
    // The expected values pin the rounding. Modulate shifts the product right by eight, so 255 *
    // 255 = 65025 gives 254 and white by white is 0xFE. Without primary colour the texel passes
    // unchanged, with no such loss. Decal takes alpha from the primary colour, 0x80, whatever the
    // texel's alpha. Add signed takes off 128, so 128 + 128 stays 128, and plain add stops 0x80 +
    // 0x90 at 0xFF.
    struct Case
    {
        const char* name;
        std::pair<Uint32, Uint32> key;
        Uint32 texel, primary, constant, expected;
    } cases[] = {
        {"modulate 255 by 255",
         {SwTexFunction(1) | kSwPrim, 0},
         0xFFFFFFFF,
         0xFFFFFFFF,
         0,
         0xFEFEFEFE},
        {"modulate without primary colour",
         {SwTexFunction(1), 0},
         0x80402010,
         0x11111111,
         0,
         0x80402010},
        {"decal, opaque texel",
         {SwTexFunction(2) | kSwPrim, 0},
         0xFF102030,
         0x80C0D0E0,
         0,
         0x80102030},
        {"decal, clear texel",
         {SwTexFunction(2) | kSwPrim, 0},
         0x00102030,
         0x80C0D0E0,
         0,
         0x80C0D0E0},
        {"interpolate alpha of different sources", combine(0, 4, 0, 0, 0, 0, 1, 2), 0x20304050,
         0x90000000, 0x37000000, 0x90304050},
        {"interpolate of one source", combine(4, 4, 1, 1, 0, 1, 1, 0), 0x20304050, 0x9A6B5C4D,
         0x37000000, 0x9A6B5C4D},
        {"add signed 128 and 128", combine(3, 3, 0, 1, 0, 0, 1, 0), 0x80808080, 0x80808080, 0,
         0x80808080},
        {"add saturates", combine(2, 0, 1, 0, 0, 0, 0, 0), 0x80808080, 0x90909090, 0, 0x80FFFFFF},
        {"modulate by the constant", combine(1, 1, 2, 0, 0, 0, 2, 0), 0xFFFFFFFF, 0, 0xFFFFFFFF,
         0xFEFEFEFE},
    };
    SoftSpanHarness harness;
    harness.SetTexture(4, 4);
    for (const Case& c : cases)
    {
        harness.Texel(1, 1) = c.texel;
        SoftSpanSetConstantColour(KWSoftGetSpanSetup(), c.constant);
        EXPECT_EQ(SwTexturedPixel(harness, c.key.first, c.key.second, 1.0, 1.0, c.primary),
                  c.expected)
            << c.name;
    }
}

// A small deterministic generator for the key table and the scenes.
struct SwRandom
{
    Uint32 state;
    Uint32 Next()
    {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so higher bits are folded onto
        // them before callers take remainders and masks.
        return state >> 8 ^ state << 13;
    }
    Sint32 Range(Sint32 low, Sint32 high)
    {
        // Both ends are included: Range(0, 255) takes the remainder by 256. The width plus one has
        // to fit in Sint32.
        return low + static_cast<Sint32>(Next() % Uint32(high - low + 1));
    }
};

// Builds 440 key pairs: 36 blend pairs, 49 pairs of alpha and depth functions, 80 texture set-ups,
// 75 combiner settings and 200 random ones. The fixed seed gives the same table in each run, so a
// key from a failure label can be found again.
std::vector<std::pair<Uint32, Uint32>> SwKeyTable()
{
    std::vector<std::pair<Uint32, Uint32>> keys;
    const Uint32 textured = kSwCW | kSwPrim | kSwTex | kSwGouraud | kSwDW | SwTexFunction(1);
    for (Uint32 src : {0, 1, 4, 5, 6, 7})
        for (Uint32 dst : {0, 1, 2, 3, 4, 5})
            keys.push_back({SoftSpanKey1(src, dst, 4, 3, textured), 0});
    for (Uint32 alpha = 1; alpha <= 7; ++alpha)
        for (Uint32 depth = 1; depth <= 7; ++depth)
            keys.push_back({SoftSpanKey1(4, 5, alpha, depth,
                                         kSwCW | kSwPrim | kSwGouraud | (depth & 1 ? kSwDW : 0)),
                            0});
    for (Uint32 function = 0; function <= 4; ++function)
        for (Uint32 variant = 0; variant < 16; ++variant)
            keys.push_back(
                {SoftSpanKey1(1, 0, 7, 3,
                              kSwCW | kSwTex | kSwDW | SwTexFunction(function) |
                                  (variant & 1 ? kSwClamp : 0) | (variant & 2 ? kSwPrim : 0) |
                                  (variant & 4 ? kSwGouraud : 0) |
                                  (function == 4 ? 2u << kKWSoftKey1CombColourOpShift : 0)),
                 variant & 8 ? kKWSoftKey2Bilinear : 0u});
    SwRandom random{12345};
    for (Uint32 colourOp = 0; colourOp <= 4; ++colourOp)
        for (Uint32 alphaOp = 0; alphaOp <= 4; ++alphaOp)
            for (int variant = 0; variant < 3; ++variant)
            {
                // One random word is cut into fields: bits 0 to 3 give the first two colour
                // arguments in key1, bits 4 to 11 the remaining arguments in key2, the bits from
                // 12 up the alpha scale, and bit 20 the filter. The colour scale follows the
                // variant, so 0, 1 and 2 all occur.
                const Uint32 bits = random.Next();
                keys.push_back(
                    {SoftSpanKey1(4, 5, 7, 7,
                                  kSwCW | kSwTex | kSwPrim | kSwGouraud | SwTexFunction(4) |
                                      colourOp << kKWSoftKey1CombColourOpShift |
                                      alphaOp << kKWSoftKey1CombAlphaOpShift |
                                      (bits & 0xF) << kKWSoftKey1CombColourArg0Shift),
                     ((bits >> 4) & 0xFF) | (variant % 3) << kKWSoftKey2CombColourScaleShift |
                         ((bits >> 12) % 3) << kKWSoftKey2CombAlphaScaleShift |
                         (bits & 0x100000 ? kKWSoftKey2Bilinear : 0u)});
            }
    for (int i = 0; i < 200; ++i)
    {
        Uint32 key1 = random.Next() ^ random.Next() << 7;
        // The three-bit fields at bits 6 and 9 hold the test functions. Zero there never passes
        // and would compare two untouched buffers, so it is replaced by a function that can draw.
        if (((key1 >> 6) & 7) == 0)
            key1 |= 7u << 6;
        if (((key1 >> 9) & 7) == 0)
            key1 |= 5u << 9;
        keys.push_back({key1, random.Next() & 0x1FFF});
    }
    return keys;
}

// Random buffers, texture, set-up and edges for a triangle half of a few lines.
void SwRandomScene(SoftSpanHarness& harness, SwRandom& random, bool clamp, KWSoftEdge& left,
                   KWSoftEdge& right, Sint32& du, Sint32& dv)
{
    static const Uint32 kSizes[][2] = {{4, 4}, {8, 2}, {16, 8}, {2, 16}, {1, 1}};
    const auto& size = kSizes[random.Next() % 5];
    harness.SetTexture(size[0], size[1]);
    for (Uint32& texel : harness.texture)
        texel = random.Next();
    for (Uint32& pixel : harness.colour)
        pixel = random.Next();
    for (Uint16& value : harness.depth)
        value = static_cast<Uint16>(random.Next());
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    setup.alphaReference = random.Range(0, 255);
    SoftSpanSetConstantColour(setup, random.Next());
    const Sint32 dz = random.Range(-0x40000, 0x40000);
    // The routine's depth step has its halves swapped, the integer part low and the fraction high:
    // 0x00012345 becomes 0x23450001.
    setup.depthStep = (Uint32(dz) << 16) | (Uint32(dz) >> 16);
    setup.depthPrestepSlope = dz / 256;
    for (Sint32& step : setup.colourSteps)
        step = random.Range(-(3 << 19), 3 << 19);
    const Sint32 unit = clamp ? (1 << 20) : (1 << 24);
    du = random.Range(-unit / 2, unit / 2);
    dv = random.Range(-unit / 2, unit / 2);
    // Keeps the slope as a signed 16-bit value in the low half: du = -(1 << 23) gives -64, stored
    // as 0xFFC0.
    setup.texturePrestepSlopes[0] = (Uint32(du >> 17)) & 0xFFFF;
    setup.texturePrestepSlopes[1] = (Uint32(dv >> 17)) & 0xFFFF;
    left = {};
    right = {};
    left.x = random.Range(SoftSpanX(0.0), SoftSpanX(6.0));
    left.xStep = random.Range(SoftSpanX(-0.5), SoftSpanX(1.5));
    // The right edge may start up to one pixel left of the left edge, so empty spans occur among
    // the drawn ones.
    right.x = left.x + random.Range(SoftSpanX(-1.0), SoftSpanX(24.0));
    right.xStep = random.Range(SoftSpanX(-1.0), SoftSpanX(0.5));
    left.u = random.Range(-4 * unit, 4 * unit);
    left.v = random.Range(-4 * unit, 4 * unit);
    left.uStep = random.Range(-unit, unit);
    left.vStep = random.Range(-unit, unit);
    for (int k = 0; k < 4; ++k)
    {
        left.colour[k] = random.Range(60 << 19, 195 << 19);
        left.colourStep[k] = random.Range(-(4 << 19), 4 << 19);
    }
    left.z = random.Range(0x100000, 0x7FFF0000);
    left.zStep = random.Range(-0x100000, 0x100000);
}

// Feeding the same seed to SwRandomScene twice gives both harnesses equal buffers, textures and
// edges, and the second call writes the same values into the shared set-up block again. A
// difference after the draws therefore comes from the drawing alone.
TEST(SoftSpanCompiler, CompiledRoutinesMatchThePlainRulesBitForBit)
{
    SoftSpanHarness compiled;
    SoftSpanHarness reference;
    SwRandom random{777};
    for (const auto& [key1, key2plain] : SwKeyTable())
        for (Uint32 sse : {0u, kKWSoftKey2SSE})
        {
            // The table's own SSE bit is cleared first, so that each pair is compiled once with it
            // and once without.
            const Uint32 key2 = (key2plain & ~kKWSoftKey2SSE) | sse;
            const Uint32 seed = random.Next();
            KWSoftEdge left, right, refLeft, refRight;
            Sint32 du = 0, dv = 0;
            SwRandom sceneRandom{seed};
            SwRandomScene(compiled, sceneRandom, key1 & kSwClamp, left, right, du, dv);
            sceneRandom = SwRandom{seed};
            SwRandomScene(reference, sceneRandom, key1 & kSwClamp, refLeft, refRight, du, dv);
            const Sint32 lines = 1 + static_cast<Sint32>(seed % 6);
            // Both scenes share the one set-up block: each draw points it at its texture.
            compiled.SetTexture(KWSoftGetSpanSetup().textureIndexMask % 256 + 1,
                                KWSoftGetSpanSetup().textureIndexMask / 256 + 1);
            const Sint32 endRows = compiled.Draw(key1, key2, left, right, lines, du, dv);
            reference.SetTexture(KWSoftGetSpanSetup().textureIndexMask % 256 + 1,
                                 KWSoftGetSpanSetup().textureIndexMask / 256 + 1);
            const Sint32 refRows =
                reference.DrawReference(key1, key2, refLeft, refRight, lines, du, dv);
            const std::string label = std::to_string(key1) + "/" + std::to_string(key2);
            ASSERT_EQ(endRows, refRows) << label;
            ASSERT_EQ(compiled.colour, reference.colour) << label;
            ASSERT_EQ(compiled.depth, reference.depth) << label;
            // The edges carry over to the next part of a triangle, so a wrong step matters even
            // when these pixels are right. The comparison takes in the whole struct, so padding
            // bytes would count too.
            ASSERT_EQ(0, std::memcmp(&left, &refLeft, sizeof left)) << label;
            ASSERT_EQ(0, std::memcmp(&right, &refRight, sizeof right)) << label;
        }
}

} // namespace
