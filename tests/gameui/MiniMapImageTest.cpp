#include "gameui/minimap/VYRColourRamp.h"
#include "gameui/minimap/VYRMiniMapImage.h"
#include "gfx/2d/cKWBitmap.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace
{

// A memory surface of the 2D module, size x size, 32 bits.
cKWRefPtr<cIKWBitmap> Surface(Uint32 size)
{
    cKWRefPtr<cIKWBitmap> surface;
    surface.Attach(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    surface->AddRef();
    EXPECT_TRUE(surface->Create(size, size, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    surface->Clear(0, nullptr);
    return surface;
}

Uint32 At(cIKWBitmap* surface, Uint32 x, Uint32 y)
{
    const auto* row = static_cast<const Uint8*>(surface->GetBits()) + surface->GetPitch() * y;
    return reinterpret_cast<const Uint32*>(row)[x];
}

} // namespace

TEST(MiniMapImage, ColourRampInterpolatesBetweenStopsAndHoldsItsEnds)
{
    struct sCase
    {
        std::vector<Uint32> stops;
        Uint32 entry;
        Uint32 colour;
    } cases[] = {
        {{0, 0x000000ff, 256, 0x0000ff00}, 128, 0x00008080},
        {{0, 0x000000ff, 256, 0x0000ff00}, 0, 0x000000ff},
        // Before the first stop its colour, from the last stop on the last colour.
        {{10, 0x00112233, 20, 0x00445566}, 9, 0x00112233},
        {{10, 0x00112233, 20, 0x00445566}, 20, 0x00445566},
        {{10, 0x00112233, 20, 0x00445566}, 255, 0x00445566},
        // Alpha is a channel like the others.
        {{0, 0x00000000, 2, 0xff000000}, 1, 0x80000000},
        // Two stops at one position: the later one starts the next span.
        {{0, 0x00000000, 8, 0x00000010, 8, 0x00000080, 16, 0x00000090}, 12, 0x00000088},
    };
    for (const sCase& c : cases)
    {
        std::array<Uint32, 256> ramp{};
        VYRBuildColourRamp(ramp.data(), 256, c.stops.data(), Uint32(c.stops.size()));
        EXPECT_EQ(ramp[c.entry], c.colour) << "entry " << c.entry;
    }
}

TEST(MiniMapImage, ColourRampWithoutACompletePairKeepsTheTable)
{
    for (const std::vector<Uint32>& stops : {std::vector<Uint32>{}, std::vector<Uint32>{7}})
    {
        std::array<Uint32, 4> ramp{1, 2, 3, 4};
        VYRBuildColourRamp(ramp.data(), 4, stops.empty() ? nullptr : stops.data(),
                           Uint32(stops.size()));
        EXPECT_EQ(ramp, (std::array<Uint32, 4>{1, 2, 3, 4}));
    }
    std::array<Uint32, 4> ramp{1, 2, 3, 4};
    const Uint32 stops[] = {0, 9};
    VYRBuildColourRamp(ramp.data(), 0, stops, 2);
    EXPECT_EQ(ramp[0], 1u) << "a count of 0 writes nothing";
}

// A 16 x 16 tile scaled to the image: averages are rounded means with alpha 0, copies keep
// every byte.
TEST(MiniMapImage, TileScalersAverageOrRepeatTheBlock)
{
    std::array<Uint32, 256> tile{};
    for (Uint32 i = 0; i < 256; ++i)
        tile[i] = 0xffffffff;
    // The first 2 x 2 block: red 0, 1, 1, 1 gives (3 + 2) >> 2 = 1.
    tile[0] = 0xff00ffff;
    tile[1] = tile[16] = tile[17] = 0xff01ffff;
    std::array<Uint32, 64 * 64> out{};
    VYRScaleTile2to1(out.data(), 8 * 4, tile.data(), 64, 8, 8);
    EXPECT_EQ(out[0], 0x0001ffffu);
    EXPECT_EQ(out[7 * 8 + 7], 0x00ffffffu) << "white stays 255 in every channel";
    VYRScaleTile4to1(out.data(), 4 * 4, tile.data(), 64, 4, 4);
    EXPECT_EQ(out[3 * 4 + 3], 0x00ffffffu);
    // 0 + 1 + 1 + 1 and twelve 255: (3 + 3060 + 8) >> 4 = 191.
    EXPECT_EQ(out[0] >> 16, 191u);

    std::array<Uint32, 256> marks{};
    for (Uint32 i = 0; i < 256; ++i)
        marks[i] = i | 0x12000000;
    VYRScaleTile1to2(out.data(), 32 * 4, marks.data(), 64, 32, 32);
    EXPECT_EQ(out[0], marks[0]);
    EXPECT_EQ(out[1 * 32 + 1], marks[0]);
    EXPECT_EQ(out[2 * 32 + 3], marks[16 + 1]);
    EXPECT_EQ(out[31 * 32 + 31], marks[255]);
    VYRScaleTile1to4(out.data(), 64 * 4, marks.data(), 64, 64, 64);
    EXPECT_EQ(out[3 * 64 + 3], marks[0]);
    EXPECT_EQ(out[4 * 64 + 8], marks[16 + 2]);
    VYRScaleTile1to1(out.data(), 16 * 4, marks.data(), 64, 16, 16);
    EXPECT_EQ(out[5 * 16 + 6], marks[5 * 16 + 6]);
}

// The square turned into the surface: output (column c, row y) reads the source at its
// correspondence for each quarter turn, always opaque.
TEST(MiniMapImage, CopyRotatedTurnsTheSquare)
{
    constexpr Uint32 n = 4;
    std::array<Uint32, n * n> source{};
    for (Uint32 i = 0; i < n * n; ++i)
        source[i] = i;
    const auto sourceAt = [&](Uint32 column, Uint32 row) { return source[row * n + column]; };
    for (Uint32 r = 0; r < 4; ++r)
    {
        const cKWRefPtr<cIKWBitmap> surface = Surface(n);
        VYRCopyRotated(surface.get(), source.data(), n, n, r);
        for (Uint32 y = 0; y < n; ++y)
            for (Uint32 c = 0; c < n; ++c)
            {
                Uint32 expected = 0;
                switch (r)
                {
                    case 0:
                        expected = sourceAt(c, y);
                        break;
                    case 1:
                        expected = sourceAt(n - 1 - y, c);
                        break;
                    case 2:
                        expected = sourceAt(n - 1 - c, n - 1 - y);
                        break;
                    default:
                        expected = sourceAt(y, n - 1 - c);
                        break;
                }
                EXPECT_EQ(At(surface.get(), c, y), expected | 0xff000000u)
                    << "rotation " << r << " at " << c << "," << y;
            }
    }
    // Rotation 2: the buffer's top-left pixel lands at the bottom-right.
    const cKWRefPtr<cIKWBitmap> surface = Surface(n);
    VYRCopyRotated(surface.get(), source.data(), n, n, 2);
    EXPECT_EQ(At(surface.get(), n - 1, n - 1), 0xff000000u | source[0]);
}

TEST(MiniMapImage, OverlayBlendsPremultipliedAndSaturates)
{
    struct sCase
    {
        Uint32 map;
        Uint32 overlay;
        Uint32 out;
    } cases[] = {
        {0x00405060, 0x00000000, 0xff405060}, // alpha 0, colour 0: the map
        {0x00405060, 0xff102030, 0xff102030}, // opaque: the overlay
        {0x00ffffff, 0x80ff0000, 0xffff8080}, // sums above 255 saturate
        {0x00808080, 0x80400000, 0xff804040}, // half: 0x40 + (0x80 * 128 + 128) >> 8
    };
    for (const sCase& c : cases)
    {
        const cKWRefPtr<cIKWBitmap> surface = Surface(2);
        const cKWRefPtr<cIKWBitmap> overlay = Surface(2);
        overlay->SetPixel(1, 0, c.overlay);
        const std::array<Uint32, 4> map{0, c.map, 0, 0};
        VYRBlendOverlayRotated(surface.get(), map.data(), 2, 2, overlay.get(), 0);
        EXPECT_EQ(At(surface.get(), 1, 0), c.out) << std::hex << c.map << " under " << c.overlay;
    }
    // An overlay smaller than the square is not read past its end: the surface stays.
    const cKWRefPtr<cIKWBitmap> surface = Surface(4);
    const cKWRefPtr<cIKWBitmap> small = Surface(2);
    const std::array<Uint32, 16> map{};
    VYRBlendOverlayRotated(surface.get(), map.data(), 4, 4, small.get(), 0);
    EXPECT_EQ(At(surface.get(), 3, 3), 0u);
}

TEST(MiniMapImage, DitheredSixteenBitKeepsWhiteAndBlackAtEveryPosition)
{
    std::array<Uint32, 16> white{};
    white.fill(0x00ffffff);
    std::array<Uint32, 16> black{};
    std::array<Uint16, 16> out{};
    VYRConvertARGB4444Dithered(out.data(), 8, white.data(), 16, 4, 4);
    for (Uint16 pixel : out)
        EXPECT_EQ(pixel, 0xffff);
    VYRConvertARGB4444Dithered(out.data(), 8, black.data(), 16, 4, 4);
    for (Uint16 pixel : out)
        EXPECT_EQ(pixel, 0xf000);
    // A middle grey falls on two levels across the matrix.
    std::array<Uint32, 16> grey{};
    grey.fill(0x00909090);
    VYRConvertARGB4444Dithered(out.data(), 8, grey.data(), 16, 4, 4);
    std::set<Uint16> levels(out.begin(), out.end());
    EXPECT_EQ(levels.size(), 2u);
}
