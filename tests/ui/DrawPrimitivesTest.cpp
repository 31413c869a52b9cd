/*
 * Checks drawing helpers for frames, bevels, scaled and tiled copies, flood fills and ellipses by
 * comparing whole bitmaps with pictures made of characters. One helper turns a bitmap into such a
 * picture through a legend of letters and colours, another builds a source bitmap from one, so
 * stray pixels show up as well as missing ones. Helpers that draw through a context need a flush
 * before the pixels are read; those that take a bitmap are read straight after the call. Flood
 * fill tests go to the pixel bytes instead, because they cover depths from 8 to 32 bits.
 */
#include "tests/gfx/DrawTestSupport.h"

#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKWBitmap.h"
#include "ui/services/KWDrawPrimitives.h"
#include "util/KWRect.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kPrimRed = 0xffff0000;
constexpr Uint32 kPrimGreen = 0xff00ff00;
constexpr Uint32 kPrimBlue = 0xff0000ff;
constexpr Uint32 kPrimWhite = 0xffffffff;

using PrimLegend = std::vector<std::pair<char, Uint32>>;

// Rows of the bitmap, one character per pixel from the legend; '.' for 0 and '?' for a value
// the legend does not name.
std::vector<std::string> PrimPicture(const cIKWBitmap& bitmap, const PrimLegend& legend)
{
    std::vector<std::string> rows;
    for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
    {
        std::string row;
        for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
        {
            const Uint32 pixel = bitmap.GetPixel(x, y);
            // The legend is searched afterwards, so an entry for the value 0 would replace the
            // '.', and of two entries with the same value the later one wins.
            char c = pixel == 0 ? '.' : '?';
            for (const auto& [name, value] : legend)
                if (pixel == value)
                    c = name;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// A bitmap filled from a picture: each character's legend colour, '.' for 0.
cKWRefPtr<cIKWBitmap> PrimFromPicture(const std::vector<std::string>& rows,
                                      const PrimLegend& legend,
                                      Uint32 code = kKWPixelFormat_A8R8G8B8)
{
    cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
    // The first row sets the width, so there must be at least one row and none may be longer than
    // the first. A failed Create is reported here but does not stop the calling test.
    EXPECT_TRUE(bitmap->Create(Uint32(rows[0].size()), Uint32(rows.size()), cKWPixelFormat(code)));
    bitmap->Clear(0, nullptr);
    for (Uint32 y = 0; y < rows.size(); ++y)
        for (Uint32 x = 0; x < rows[y].size(); ++x)
            for (const auto& [name, value] : legend)
                if (rows[y][x] == name)
                    bitmap->SetPixel(x, y, value);
    return bitmap;
}

const PrimLegend kPrimColors = {
    {'R', kPrimRed}, {'G', kPrimGreen}, {'B', kPrimBlue}, {'W', kPrimWhite}};

class DrawPrimitivesTest : public cDrawTest
{
};

// The delta is added to each channel and the sum is held within 0 to 255, with an opaque alpha.
// For 56: 250 + 56 = 306 becomes 0xff, 10 + 56 = 66 is 0x42 and 128 + 56 = 184 is 0xb8. For -56
// the middle channel would be -46 and becomes 0.
TEST(AdjustColorTest, ShadesEachChannelWithinTheByte)
{
    struct Case
    {
        Uint8 r, g, b;
        Sint32 delta;
        Uint32 expected;
    } cases[] = {
        {250, 10, 128, 56, 0xffff42b8},
        {250, 10, 128, -56, 0xffc20048},
        {250, 10, 128, 0, 0xfffa0a80},
        {0, 0, 0, std::numeric_limits<Sint32>::max(), 0xffffffff},
        {255, 255, 255, std::numeric_limits<Sint32>::min(), 0xff000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdjustColor(c.r, c.g, c.b, c.delta), c.expected) << c.delta;
}

// Right and bottom belong to the frame here: {1, 1, 5, 4} covers columns 1 to 5 and rows 1 to 4.
// Thickness grows inwards, so the second frame keeps its outer edge and leaves a hole of 3 by 2
// pixels.
TEST_F(DrawPrimitivesTest, ThickFrameCoversTheInclusiveBorder)
{
    struct Case
    {
        KWRect rect;
        Uint32 thickness;
        std::vector<std::string> expected;
    } cases[] = {
        {{1, 1, 5, 4}, 1, {".......", ".RRRRR.", ".R...R.", ".R...R.", ".RRRRR.", "......."}},
        {{0, 0, 6, 5}, 2, {"RRRRRRR", "RRRRRRR", "RR...RR", "RR...RR", "RRRRRRR", "RRRRRRR"}},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Bitmap(7, 6, kKWPixelFormat_A8R8G8B8);
        auto context = Context(bitmap.get());
        // A different current colour, to show that the frame is painted in the colour passed to
        // it; blue appears in none of the expected pictures.
        context->SetColor(kPrimBlue);
        DrawThickFrame(context.get(), &c.rect, kPrimRed, c.thickness);
        context->Flush();
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.thickness;
    }
}

TEST_F(DrawPrimitivesTest, ThickFrameOfTheElevenPixelSquareTouchesOnlyItsBorder)
{
    auto bitmap = Bitmap(24, 24, kKWPixelFormat_A8R8G8B8);
    auto context = Context(bitmap.get());
    const KWRect rect{10, 10, 20, 20};
    DrawThickFrame(context.get(), &rect, kPrimRed, 1);
    context->Flush();
    for (Uint32 y = 0; y < 24; ++y)
        for (Uint32 x = 0; x < 24; ++x)
        {
            // Both ends count, so 10 to 20 makes eleven pixels a side. Everything else, inside and
            // outside the border, has to stay 0.
            const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
            const bool border = inside && (x == 10 || x == 20 || y == 10 || y == 20);
            EXPECT_EQ(bitmap->GetPixel(x, y), border ? kPrimRed : 0u) << x << "," << y;
        }
}

// Here right and bottom lie outside the area, unlike in the thick frame: {1, 1, 6, 5} covers
// columns 1 to 5 and rows 1 to 4. The light colour takes the top right and bottom left corners as
// well as the top left, and the dark one is left with the bottom right.
TEST_F(DrawPrimitivesTest, BevelGivesTheLightEdgesThreeCorners)
{
    auto bitmap = Bitmap(6, 5, kKWPixelFormat_A8R8G8B8);
    auto context = Context(bitmap.get());
    const KWRect rect{1, 1, 6, 5};
    DrawBevel(context.get(), &rect, kPrimWhite, kPrimBlue);
    context->Flush();
    EXPECT_EQ(PrimPicture(*bitmap, kPrimColors),
              (std::vector<std::string>{"......", ".WWWWW", ".W...B", ".W...B", ".WBBBB"}));
}

TEST_F(DrawPrimitivesTest, ThreeDBoxIsLightOrDarkAtTheTopLeft)
{
    // The face is 100 in each channel, 0x64. The edges lie 56 above and below it: 156 is 0x9c and
    // 44 is 0x2c.
    const Uint32 face = 0xff646464, light = 0xff9c9c9c, dark = 0xff2c2c2c;
    const PrimLegend shades = {{'F', face}, {'L', light}, {'D', dark}};
    struct Case
    {
        bool raised;
        bool byColor;
        std::vector<std::string> expected;
    } cases[] = {
        {true, false, {"LLLL", "LFFD", "LDDD"}},
        {false, false, {"DDDD", "DFFL", "DLLL"}},
        {false, true, {"DDDD", "DFFL", "DLLL"}},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Bitmap(4, 3, kKWPixelFormat_A8R8G8B8);
        auto context = Context(bitmap.get());
        const KWRect rect{0, 0, 4, 3};
        // The colour form is given no alpha, yet the box must come out with the same opaque shades
        // as the form with separate channels.
        if (c.byColor)
            Draw3DBoxColor(context.get(), &rect, 0x646464, c.raised);
        else
            Draw3DBox(context.get(), &rect, 100, 100, 100, c.raised);
        context->Flush();
        EXPECT_EQ(PrimPicture(*bitmap, shades), c.expected) << c.raised << c.byColor;
    }
}

// The scale comes from the full rectangles, and clipping only limits which pixels are written: at
// column 1 of the clipped case the source is still R, as without the clip. The shrunk case puts
// all four source pixels on one and gets W, the pixel at the middle of the source area.
TEST_F(DrawPrimitivesTest, BlitScalesByNearestNeighbour)
{
    const auto source = PrimFromPicture({"RG", "BW"}, kPrimColors);
    struct Case
    {
        const char* name;
        KWRect sourceRect, destRect;
        bool clipped;
        KWRect clip;
        std::vector<std::string> expected;
    } cases[] = {
        {"doubled", {0, 0, 2, 2}, {0, 0, 4, 4}, false, {}, {"RRGG", "RRGG", "BBWW", "BBWW"}},
        {"clipped",
         {0, 0, 2, 2},
         {0, 0, 4, 4},
         true,
         {1, 1, 3, 4},
         {"....", ".RG.", ".BW.", ".BW."}},
        {"half outside the destination",
         {0, 0, 2, 2},
         {-2, -2, 2, 2},
         false,
         {},
         {"WW..", "WW..", "....", "...."}},
        {"shrunk", {0, 0, 2, 2}, {1, 1, 2, 2}, false, {}, {"....", ".W..", "....", "...."}},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Bitmap(4, 4, kKWPixelFormat_A8R8G8B8);
        EXPECT_TRUE(KWBlitBitmap(bitmap.get(), source.get(), &c.sourceRect, &c.destRect,
                                 c.clipped ? &c.clip : nullptr))
            << c.name;
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.name;
    }
}

TEST_F(DrawPrimitivesTest, ImagesWithADrawContextDrawThroughIt)
{
    UseDisplay(kKWPixelFormat_A8R8G8B8);
    const auto source = PrimFromPicture({"RG", "BW"}, kPrimColors);
    cKWRefPtr<cIKWBitmap> target;
    // This bitmap brings its own draw context, unlike the plain ones in the other blit tests, and
    // the result has to be the same.
    ASSERT_TRUE(service->CreateContextBitmap(target.AsOutParam(), 4, 4, kKWPixelFormat_A8R8G8B8));
    target->Clear(0, nullptr);
    const KWRect all{0, 0, 2, 2}, dest{0, 0, 4, 4}, clip{0, 0, 4, 2};
    EXPECT_TRUE(KWBlitBitmap(target.get(), source.get(), &all, &dest, &clip));
    // The tile is the source's lower row, "BW". Moved by one pixel it starts with W, and the band
    // keeps it to the lower half, which the clipped blit above left empty.
    const KWRect tile{0, 1, 2, 2}, band{0, 2, 4, 4};
    EXPECT_TRUE(KWDrawTiled(target.get(), source.get(), &tile, &band, 1, 0, nullptr));
    EXPECT_EQ(PrimPicture(*target, kPrimColors),
              (std::vector<std::string>{"RRGG", "RRGG", "WBWB", "WBWB"}));
}

TEST_F(DrawPrimitivesTest, BlitRefusesEmptyAreasAndSourceAreasOutsideTheSource)
{
    const auto source = PrimFromPicture({"RG", "BW"}, kPrimColors);
    const KWRect inside{0, 0, 2, 2};
    // In turn: left of the source, past its right edge, past its bottom edge, no width, and top
    // and bottom reversed. A source area is refused as a whole and not cut to fit.
    const KWRect bad[] = {{-1, 0, 2, 2}, {0, 0, 3, 2}, {0, 1, 2, 3}, {1, 0, 1, 2}, {0, 2, 2, 1}};
    for (const KWRect& rect : bad)
    {
        auto bitmap = Bitmap(4, 4, kKWPixelFormat_A8R8G8B8);
        const KWRect dest{0, 0, 4, 4};
        EXPECT_FALSE(KWBlitBitmap(bitmap.get(), source.get(), &rect, &dest, nullptr));
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), std::vector<std::string>(4, "...."))
            << "nothing drawn";
        const KWRect empty{2, 2, 2, 4};
        EXPECT_FALSE(KWBlitBitmap(bitmap.get(), source.get(), &inside, &empty, nullptr));
    }
}

TEST_F(DrawPrimitivesTest, BlitStepsThroughASourceWiderThanSixteenBits)
{
    // Wider than 65535, so a position kept in 32 bits with 16 bits of fraction could not hold it.
    constexpr Uint32 width = 70000;
    cKWRefPtr<cIKWBitmap> source = Bitmap(width, 1, kKWPixelFormat_A8R8G8B8);
    // Each source pixel stores its own column number in the low 24 bits, so a copied pixel tells
    // which column was sampled.
    for (Uint32 x = 0; x < width; ++x)
        source->SetPixel(x, 0, 0xff000000 | x);
    auto bitmap = Bitmap(7, 1, kKWPixelFormat_A8R8G8B8);
    const KWRect from{0, 0, Sint32(width), 1}, to{0, 0, 7, 1};
    EXPECT_TRUE(KWBlitBitmap(bitmap.get(), source.get(), &from, &to, nullptr));
    // Each destination pixel samples the middle of its 10,000 source pixels.
    for (Uint32 x = 0; x < 7; ++x)
        EXPECT_EQ(bitmap->GetPixel(x, 0), 0xff000000 | (5000 + 10000 * x)) << x;
}

TEST_F(DrawPrimitivesTest, TilesStayAlignedToTheOffsetCorner)
{
    const auto source = PrimFromPicture({"WWWW", "WRGW", "WBWW"}, kPrimColors);
    // Only the inner 2 by 2 block "RG" over "BW" is the tile; a read that strays into the white
    // surround breaks the pattern.
    const KWRect tile{1, 1, 3, 3};
    // The pattern starts at the corner of the destination, even if that corner is outside the
    // bitmap or clipped away, and the offset moves it modulo the tile size. With a tile of 2 by 2,
    // an offset of 3 acts like 1 and one of -2 like 0. With the left edge at -1, R falls on column
    // -1 and column 0 shows G.
    struct Case
    {
        const char* name;
        KWRect dest;
        Sint32 offsetX, offsetY;
        bool clipped;
        KWRect clip;
        std::vector<std::string> expected;
    } cases[] = {
        {"no offset", {0, 0, 5, 3}, 0, 0, false, {}, {"RGRGR", "BWBWB", "RGRGR"}},
        {"offset by one", {0, 0, 5, 3}, 1, 1, false, {}, {"WBWBW", "GRGRG", "WBWBW"}},
        {"offset by a whole tile and more",
         {0, 0, 5, 3},
         3,
         -2,
         false,
         {},
         {"GRGRG", "WBWBW", "GRGRG"}},
        {"left edge outside", {-1, 0, 4, 2}, 0, 0, false, {}, {"GRGR.", "WBWB.", "....."}},
        {"clipped", {0, 0, 5, 3}, 0, 0, true, {1, 1, 4, 3}, {".....", ".WBW.", ".GRG."}},
        {"moved", {1, 1, 4, 3}, 0, 0, false, {}, {".....", ".RGR.", ".BWB."}},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Bitmap(5, 3, kKWPixelFormat_A8R8G8B8);
        EXPECT_TRUE(KWDrawTiled(bitmap.get(), source.get(), &tile, &c.dest, c.offsetX, c.offsetY,
                                c.clipped ? &c.clip : nullptr))
            << c.name;
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.name;
    }
}

TEST_F(DrawPrimitivesTest, OnePixelTileFillsOrRespectsTheColourKey)
{
    const auto source = PrimFromPicture({"RG"}, kPrimColors);
    // Green is the source's transparent colour, so the second case succeeds but draws nothing,
    // whereas a tile outside the source reports false with the same blank picture.
    source->SetColorKey(kPrimGreen);
    const KWRect dest{1, 0, 4, 2};
    // Cuts the destination, columns 1 to 3, down to columns 1 and 2.
    const KWRect clip{0, 0, 3, 2};
    struct Case
    {
        KWRect tile;
        bool result;
        std::vector<std::string> expected;
    } cases[] = {
        {{0, 0, 1, 1}, true, {".RR.", ".RR."}},
        {{1, 0, 2, 1}, true, {"....", "...."}},
        {{2, 0, 3, 1}, false, {"....", "...."}},
        {{0, -1, 1, 0}, false, {"....", "...."}},
    };
    for (const Case& c : cases)
    {
        auto bitmap = Bitmap(4, 2, kKWPixelFormat_A8R8G8B8);
        EXPECT_EQ(KWDrawTiled(bitmap.get(), source.get(), &c.tile, &dest, 0, 0, &clip), c.result);
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.tile.left;
    }
}

TEST_F(DrawPrimitivesTest, EmptyTileIsRefused)
{
    const auto source = PrimFromPicture({"RG"}, kPrimColors);
    auto bitmap = Bitmap(4, 2, kKWPixelFormat_A8R8G8B8);
    // A tile without width gives no period to repeat by.
    const KWRect tile{0, 0, 0, 1}, dest{0, 0, 4, 2};
    EXPECT_FALSE(KWDrawTiled(bitmap.get(), source.get(), &tile, &dest, 0, 0, nullptr));
}

// Nine cells of one pixel each: corners red, edges green, centre blue.
const std::vector<std::string> kNineCells = {"RGR", "GBG", "RGR"};

struct NineCase
{
    KWRect dest;
    bool fillCentre;
    std::vector<std::string> expected;
};

// Corners keep their size while edges and centre stretch to fill the rest. The last destination is
// 2 by 2, just enough for the four corners, so no edge or centre pixel appears even with the
// centre switched on.
const NineCase kNineCases[] = {
    {{0, 0, 5, 4}, true, {"RGGGR", "GBBBG", "GBBBG", "RGGGR"}},
    {{0, 0, 5, 4}, false, {"RGGGR", "G...G", "G...G", "RGGGR"}},
    {{1, 1, 3, 3}, true, {".....", ".RR..", ".RR..", "....."}},
};

TEST_F(DrawPrimitivesTest, NineCellFrameOnAnImage)
{
    const auto source = PrimFromPicture(kNineCells, kPrimColors);
    // Names only the top left cell; the other eight are taken from the cells to its right and
    // below, at the same size.
    const KWRect cell{0, 0, 1, 1};
    for (const NineCase& c : kNineCases)
    {
        auto bitmap = Bitmap(5, 4, kKWPixelFormat_A8R8G8B8);
        EXPECT_TRUE(DrawNineCellFrame(bitmap.get(), source.get(), &cell, &c.dest, c.fillCentre));
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.fillCentre;
    }
}

TEST_F(DrawPrimitivesTest, NineCellFrameOnAContextMatchesTheImageForm)
{
    const auto source = PrimFromPicture(kNineCells, kPrimColors);
    const KWRect cell{0, 0, 1, 1};
    for (const NineCase& c : kNineCases)
    {
        auto bitmap = Bitmap(5, 4, kKWPixelFormat_A8R8G8B8);
        auto context = Context(bitmap.get());
        // The context form may change clip or colour on the way, so the depth of the state stack
        // is compared afterwards to show that every saved state was restored.
        const Sint32 depth = context->GetStateDepth();
        DrawNineCellFrameOnContext(context.get(), source.get(), &cell, &c.dest, c.fillCentre);
        context->Flush();
        EXPECT_EQ(context->GetStateDepth(), depth) << "state restored";
        EXPECT_EQ(PrimPicture(*bitmap, kPrimColors), c.expected) << c.fillCentre;
    }
}

// A bitmap that, once it has its pixels, claims another depth, its width divided by the ratio
// of the depths: an 8-bit one three times as wide serves as a 24-bit one.
class cPrimBitmapAs final : public cKWBitmap
{
public:
    Uint32 GetWidth() const override { return cKWBitmap::GetWidth() / widthDivisor; }
    // Zero means that no other depth is claimed. Both fields have to keep their defaults until
    // Create has run, since they change what the bitmap reports about itself.
    Uint32 GetBitsPerPixel() const override { return bits ? bits : cKWBitmap::GetBitsPerPixel(); }

    Uint32 bits = 0;
    Uint32 widthDivisor = 1;
};

// A bitmap of the picture's shape in the depth, '#' pixels 0x123456 and the others 0, with
// pixel reads and writes of that depth.
struct PrimFillImage
{
    PrimFillImage(Uint32 bits, const std::vector<std::string>& rows)
    {
        const auto width = Uint32(rows[0].size()), height = Uint32(rows.size());
        if (bits == 24)
        {
            cKWRefPtr<cPrimBitmapAs> wide(new cPrimBitmapAs);
            // Three bytes of an 8-bit row stand for one 24-bit pixel, so a picture 8 wide needs 24
            // columns here. Width and depth are overridden only after the memory exists.
            EXPECT_TRUE(wide->Create(width * 3, height, cKWPixelFormat(kKWPixelFormat_A8)));
            wide->bits = 24;
            wide->widthDivisor = 3;
            // The member takes its own reference, so the bitmap outlives the local pointer.
            image = wide.get();
        }
        else
        {
            const Uint32 code = bits == 8    ? kKWPixelFormat_A8
                                : bits == 16 ? kKWPixelFormat_R5G6B5
                                             : kKWPixelFormat_A8R8G8B8;
            image = new cKWBitmap;
            EXPECT_TRUE(image->Create(width, height, cKWPixelFormat(code)));
        }
        // Has to be set before the loop, as Set and At use it to find the bytes of a pixel.
        bytes = bits / 8;
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                Set(x, y, rows[y][x] == '#' ? 0x123456 : 0);
    }
    Uint8* At(Uint32 x, Uint32 y) const
    {
        // Rows are stepped by the pitch and not by width times bytes, because a row may be padded.
        return static_cast<Uint8*>(image->GetBits()) + y * image->GetPitch() + x * bytes;
    }
    Uint32 Get(Uint32 x, Uint32 y) const
    {
        Uint32 value = 0;
        // The lowest byte comes first in memory. Set writes in the same order and drops what does
        // not fit: the wall 0x123456 is stored as 0x56 in 8 bits and as 0x3456 in 16.
        for (Uint32 i = 0; i < bytes; ++i)
            value |= Uint32(At(x, y)[i]) << (8 * i);
        return value;
    }
    void Set(Uint32 x, Uint32 y, Uint32 value) const
    {
        for (Uint32 i = 0; i < bytes; ++i)
            At(x, y)[i] = Uint8(value >> (8 * i));
    }
    // '#' for the wall value, 'o' for the fill value, '.' for 0.
    std::vector<std::string> Rows(Uint32 fill) const
    {
        // Four bytes need their own case, since shifting a 32-bit value by 32 is undefined. For
        // two bytes the mask is (1 << 16) - 1 = 0xffff.
        const Uint32 mask = bytes == 4 ? 0xffffffffu : (1u << (8 * bytes)) - 1;
        std::vector<std::string> rows;
        for (Uint32 y = 0; y < image->GetHeight(); ++y)
        {
            std::string row;
            for (Uint32 x = 0; x < image->GetWidth(); ++x)
            {
                const Uint32 v = Get(x, y);
                row += v == 0 ? '.' : v == (0x123456 & mask) ? '#' : v == (fill & mask) ? 'o' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    cKWRefPtr<cIKWBitmap> image;
    Uint32 bytes = 0;
};

TEST(FloodFillTest, FillsTheFourConnectedRegionInEveryDepth)
{
    // The region bends back on itself, so the fill must turn at both ends of a run; the
    // diagonal gap at the lower right keeps the corner pixel out.
    const std::vector<std::string> walls = {
        "..#.....", "..#.###.", "....#...", "###.#.##", "....#.#.", ".####.#.",
    };
    const std::vector<std::string> filled = {
        "oo#ooooo", "oo#o###o", "oooo#ooo", "###o#o##", "oooo#o#.", "o####o#.",
    };
    // The fill value stays apart from the wall at each depth: 0x77 against 0x56 in 8 bits and
    // 0xaa77 against 0x3456 in 16, so one pair of pictures serves all four.
    for (const Uint32 bits : {8u, 16u, 24u, 32u})
    {
        PrimFillImage fill(bits, walls);
        EXPECT_TRUE(KWDrawOnSurface(fill.image.get(), 5, 2, 0xff00aa77));
        EXPECT_EQ(fill.Rows(0xff00aa77), filled) << bits;
    }
}

TEST(FloodFillTest, LeavesTheImageAloneForSeedsOutsideAndForTheSameValue)
{
    const std::vector<std::string> walls = {"..#", ".#.", "#.."};
    struct Case
    {
        Sint32 x, y;
        // The first four seeds lie just outside the 3 by 3 image. The last two ask for the value
        // that the seed pixel already has: 0 on open ground and the wall value on a wall. All of
        // them count as success with nothing to do.
        Uint32 value;
    } cases[] = {{-1, 0, 7}, {0, -1, 7}, {3, 0, 7}, {0, 3, 7}, {0, 0, 0}, {2, 0, 0x123456}};
    for (const Case& c : cases)
    {
        PrimFillImage fill(32, walls);
        EXPECT_TRUE(KWDrawOnSurface(fill.image.get(), c.x, c.y, c.value));
        EXPECT_EQ(fill.Rows(c.value), walls) << c.x << "," << c.y;
    }
}

TEST(FloodFillTest, ThirtyTwoBitPixelsMatchOnTheirLowTwentyFourBits)
{
    PrimFillImage fill(32, {"...", "...", "..#"});
    // These two pixels differ from the open ground only in the top byte, so the fill must pass
    // through them. The picture afterwards compares all 32 bits, which shows that their old top
    // bytes were overwritten.
    fill.Set(1, 1, 0x7f000000);
    fill.Set(2, 0, 0xff000000);
    EXPECT_TRUE(KWDrawOnSurface(fill.image.get(), 0, 0, 0x00445566));
    EXPECT_EQ(fill.Rows(0x00445566), (std::vector<std::string>{"ooo", "ooo", "oo#"}));
    // A new value that differs only in its top byte counts as the same value.
    EXPECT_TRUE(KWDrawOnSurface(fill.image.get(), 0, 0, 0xff445566));
    // The top byte is still 0, so the second call wrote nothing.
    EXPECT_EQ(fill.Get(0, 0), 0x00445566u);
}

TEST(FloodFillTest, RefusesDepthsItCannotRead)
{
    cKWRefPtr<cPrimBitmapAs> image(new cPrimBitmapAs);
    ASSERT_TRUE(image->Create(4, 4, cKWPixelFormat(kKWPixelFormat_A8)));
    image->Clear(0, nullptr);
    // Claimed only after the bitmap was created and cleared as a real 8-bit one, so its memory is
    // valid and the refusal rests on the reported depth alone.
    image->bits = 4;
    EXPECT_FALSE(KWDrawOnSurface(image.get(), 0, 0, 1));
    EXPECT_EQ(image->GetPixel(0, 0), 0u);
    EXPECT_FALSE(KWDrawOnSurface(nullptr, 0, 0, 1));
}

constexpr Uint16 kRingColor = 0xf81f;

cKWRefPtr<cIKWBitmap> PrimImage16(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> image(new cKWBitmap);
    EXPECT_TRUE(image->Create(width, height, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    image->Clear(0, nullptr);
    return image;
}

TEST(EllipseTest, OutlineOfDiameterTen)
{
    // Both corners belong to the shape, so a diameter of 10 spans 11 pixels.
    auto image = PrimImage16(11, 11);
    EXPECT_TRUE(KWDrawEllipse(image.get(), 0, 0, 10, 10, kRingColor, 1));
    EXPECT_EQ(PrimPicture(*image, {{'#', kRingColor}}), (std::vector<std::string>{
                                                            "...#####...",
                                                            "..#.....#..",
                                                            ".#.......#.",
                                                            "#.........#",
                                                            "#.........#",
                                                            "#.........#",
                                                            "#.........#",
                                                            "#.........#",
                                                            ".#.......#.",
                                                            "..#.....#..",
                                                            "...#####...",
                                                        }));
}

TEST(EllipseTest, ThicknessFromTheRadiusFillsTheDisc)
{
    // The radius is 10 / 2 = 5. A thickness equal to it or beyond it gives the same disc, which
    // unlike the thin outline ends in a single pixel on each side.
    for (const Uint32 thickness : {5u, 9u})
    {
        auto image = PrimImage16(11, 11);
        EXPECT_TRUE(KWDrawEllipse(image.get(), 0, 0, 10, 10, kRingColor, thickness));
        EXPECT_EQ(PrimPicture(*image, {{'#', kRingColor}}), (std::vector<std::string>{
                                                                ".....#.....",
                                                                "..#######..",
                                                                ".#########.",
                                                                ".#########.",
                                                                ".#########.",
                                                                "###########",
                                                                ".#########.",
                                                                ".#########.",
                                                                ".#########.",
                                                                "..#######..",
                                                                ".....#.....",
                                                            }))
            << thickness;
    }
}

TEST(EllipseTest, RingExtremesAreSinglePixelsOverNinePixelChords)
{
    auto image = PrimImage16(21, 21);
    EXPECT_TRUE(KWDrawEllipse(image.get(), 0, 0, 20, 20, kRingColor, 3));
    const auto rows = PrimPicture(*image, {{'#', kRingColor}});
    // Columns read as rows, so the left and right sides check the same way.
    std::vector<std::string> columns(21, std::string(21, '.'));
    for (Uint32 y = 0; y < 21; ++y)
        for (Uint32 x = 0; x < 21; ++x)
            columns[x][y] = rows[y][x];
    const std::string single = "..........#..........";
    const std::string chord = "......#########......";
    // The cast gives both pointers the same const type; without it the braced list has no common
    // element type and the loop would not compile.
    for (const std::vector<std::string>* lines :
         {&rows, static_cast<const std::vector<std::string>*>(&columns)})
    {
        EXPECT_EQ((*lines)[0], single);
        EXPECT_EQ((*lines)[1], chord);
        EXPECT_EQ((*lines)[19], chord);
        EXPECT_EQ((*lines)[20], single);
    }
    EXPECT_EQ(rows[10][10], '.') << "a ring, not a disc";
    // In the middle row columns 0 to 3 are set and column 4 is clear, so a thickness of 3 reaches
    // three pixels inwards from the single extreme pixel.
    EXPECT_EQ(rows[10][3], '#');
    EXPECT_EQ(rows[10][2], '#');
    EXPECT_EQ(rows[10][4], '.');
}

TEST(EllipseTest, RingCutAtTheImageEdgesMatchesTheUncutRing)
{
    // The same ring on a large image and on windows of it; runs that leave the window, or
    // cross it, end at its edges.
    auto whole = PrimImage16(41, 41);
    EXPECT_TRUE(KWDrawEllipse(whole.get(), 5, 5, 35, 35, kRingColor, 6));
    struct Window
    {
        Sint32 left, top;
        // The windows cut off the right side, then the left, then leave a narrow strip of columns
        // 17 to 22 across the centre and one of rows 17 to 21, where the ring enters from both
        // sides.
        Uint32 width, height;
    } windows[] = {{0, 0, 30, 41}, {25, 0, 16, 41}, {17, 0, 6, 41}, {0, 17, 41, 5}};
    for (const Window& w : windows)
    {
        auto part = PrimImage16(w.width, w.height);
        // The corners are moved by the window's origin. The last coordinate is 0 here but 35 for
        // the whole ring, and the pictures still agree, so the size follows from the two x values
        // alone.
        EXPECT_TRUE(
            KWDrawEllipse(part.get(), 5 - w.left, 5 - w.top, 35 - w.left, 0, kRingColor, 6));
        for (Uint32 y = 0; y < w.height; ++y)
            for (Uint32 x = 0; x < w.width; ++x)
                ASSERT_EQ(part->GetPixel(x, y), whole->GetPixel(x + w.left, y + w.top))
                    << w.left << "," << w.top << " at " << x << "," << y;
    }
}

TEST(EllipseTest, RefusesWhatItCannotDraw)
{
    auto image = PrimImage16(8, 8);
    cKWRefPtr<cIKWBitmap> wide(new cKWBitmap);
    ASSERT_TRUE(wide->Create(8, 8, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    struct Case
    {
        const char* name;
        cIKWBitmap* target;
        Sint32 x1, y1, x2;
        Uint32 thickness;
    } cases[] = {
        {"thickness 0", image.get(), 0, 0, 6, 0},
        {"corners reversed", image.get(), 6, 0, 0, 1},
        {"beyond 4096", image.get(), 4090, 0, 4100, 2},
        {"below -4096", image.get(), 0, -4097, 6, 2},
        {"not 16-bit", wide.get(), 0, 0, 6, 1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(KWDrawEllipse(c.target, c.x1, c.y1, c.x2, 0, kRingColor, c.thickness))
            << c.name;
    // With an empty legend anything that was drawn would show as '?', so this proves that none of
    // the refused calls touched the image.
    EXPECT_EQ(PrimPicture(*image, {}), std::vector<std::string>(8, "........"));
}

TEST(EllipseTest, HugeDiscIsCutToTheImage)
{
    auto image = PrimImage16(4, 3);
    // The two x values are 2^32 - 1 apart, which does not fit in a signed 32-bit number, and the
    // thickness exceeds the radius of about 2^31, so the disc is filled. Its centre lies near x =
    // 0 and y = 147 million, which puts the whole 4 by 3 image inside it.
    EXPECT_TRUE(KWDrawEllipse(image.get(), std::numeric_limits<Sint32>::min(), -2000000000,
                              std::numeric_limits<Sint32>::max(), 0, kRingColor, 0xffffffffu));
    EXPECT_EQ(PrimPicture(*image, {{'#', kRingColor}}), std::vector<std::string>(3, "####"));
}

} // namespace
