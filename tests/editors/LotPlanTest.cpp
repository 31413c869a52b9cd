/*
 * Checks the drawing of the lot plan and the reading of family names by calling plain functions
 * and comparing what they leave behind. The plan tests build a lot in memory, draw it into a
 * 16-bit bitmap and read single pixels back, so expected colours are made through the bitmap's own
 * MakeColor. Small helpers supply the bitmap, the lot and its objects. The family name tests parse
 * ini text and look into three global tables, which must be cleared first because names from an
 * earlier test would stay in them.
 */
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRFamilyNames.h"
#include "editors/lots/VYRLotPlan.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/effects/KW2DDrawing.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

cKWRefPtr<cIKWBitmap> _PlanImage(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> image(static_cast<cIKWBitmap*>(cKWBitmap::Create()));
    EXPECT_TRUE(image->Create(width, height, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    return image;
}

cKWRefPtr<cVYRLotConfiguration> _Lot(Uint8 sizeX, Uint8 sizeZ)
{
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    lot->SetSize(sizeX, sizeZ);
    return lot;
}

cVYRLotObject _Object(Uint8 kind, Float32 minX, Float32 minZ, Float32 maxX, Float32 maxZ)
{
    // The centre is worked out from the bounds, since the plan marks it separately. Bounds 16 to
    // 64 and 4 to 28 give a centre of (40, 16), which is pixel (20, 8) at 2 units a pixel.
    cVYRLotObject object;
    object.type = kind;
    object.minX = minX;
    object.minZ = minZ;
    object.maxX = maxX;
    object.maxZ = maxZ;
    object.x = (minX + maxX) / 2;
    object.z = (minZ + maxZ) / 2;
    return object;
}

// The background pixel blended half-way to the colour, as the drawing service blends.
Uint32 _Blended(cIKWBitmap* like, Uint8 red, Uint8 green, Uint8 blue)
{
    // A one-pixel image of the same format goes through the real blend, so rounding to 5 or 6 bits
    // a channel comes out as it does on the plan and the expected value needs no arithmetic here.
    cKWRefPtr<cIKWBitmap> one = _PlanImage(1, 1);
    one->Clear(like->MakeColor(192, 192, 192), nullptr);
    const KWRect all{0, 0, 1, 1};
    KWFillRectBlended(one->MakeColor(red, green, blue), 0.5f, one, &all);
    return one->GetPixel(0, 0);
}

std::string _Text(const cPXString& text)
{
    return text.ToChar();
}

} // namespace

TEST(LotPlan, ConversionsTruncateAndHoldBadValuesInRange)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // Fractions are cut towards zero: -7.9 / 2 is -3.95 and gives -3, where rounding down would
    // give -4. 16 / 0 is infinite and is held to the largest whole number, while a NaN on either
    // side gives 0.
    const struct
    {
        Float32 world, scale;
        Sint32 pixels;
    } cases[] = {
        {7.9f, 2.0f, 3},
        {-7.9f, 2.0f, -3},
        {48.0f, 2.0f, 24},
        {nan, 2.0f, 0},
        {16.0f, nan, 0},
        {1.0e30f, 1.0f, std::numeric_limits<Sint32>::max()},
        {-1.0e30f, 1.0f, std::numeric_limits<Sint32>::min()},
        {16.0f, 0.0f, std::numeric_limits<Sint32>::max()},
        {inf, 2.0f, std::numeric_limits<Sint32>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRLotPlanPixel(c.world, c.scale), c.pixels) << c.world << " / " << c.scale;
}

TEST(LotPlan, KindsHaveTheirColoursAndElevationsTheirLabels)
{
    const struct
    {
        Uint8 kind, red, green, blue;
    } colours[] = {{0, 0, 0, 128}, {1, 128, 0, 128},   {2, 0, 128, 128},   {3, 0, 72, 72},
                   {4, 0, 128, 0}, {5, 128, 128, 128}, {7, 128, 128, 128}, {200, 128, 128, 128}};
    for (const auto& c : colours)
    {
        // No expected colour has a 1 in it, so a call that leaves an output unset is caught.
        Uint8 r = 1, g = 1, b = 1;
        VYRLotObjectColour(c.kind, r, g, b);
        EXPECT_EQ((std::array<Uint8, 3>{r, g, b}), (std::array<Uint8, 3>{c.red, c.green, c.blue}))
            << int(c.kind);
    }
    // One decimal is kept and a positive height carries its plus sign. -12.25 is exact in binary,
    // so the tie goes to the even digit and prints -12.2, not -12.3.
    const struct
    {
        Float32 y;
        const char* label;
    } labels[] = {{-0.5f, "-0.5"}, {1.5f, "+1.5"}, {0.0f, ""}, {-12.25f, "-12.2"}};
    for (const auto& c : labels)
    {
        cPXString text("old");
        VYRLotElevationLabel(c.y, text);
        EXPECT_EQ(_Text(text), c.label) << c.y;
    }
}

TEST(LotPlan, AnObjectBeyondTheLotIsFilledInsideItButOutlinedWhole)
{
    // 3 by 2 cells of 16 units are 24 by 16 pixels at this scale, so in the larger image column 28
    // lies outside the lot yet inside the object, and column 31 is the last one of its outline.
    cKWRefPtr<cVYRLotConfiguration> lot = _Lot(3, 2);
    // From cell 1 to beyond the lot's right side, at 2 units a pixel: pixels 8 to 32.
    lot->GetObjects().push_back(_Object(kVYRLotObjectBuilding, 16, 4, 64, 28));
    cKWRefPtr<cIKWBitmap> image = _PlanImage(48, 32);
    VYRDrawLotPlan(image, lot, 2.0f, nullptr, nullptr);
    const Uint32 building = image->MakeColor(0, 0, 128);
    const Uint32 background = image->MakeColor(192, 192, 192);
    EXPECT_EQ(image->GetPixel(14, 6), _Blended(image, 0, 0, 128));
    // Outside the lot no fill, but the outline's far side.
    EXPECT_EQ(image->GetPixel(28, 8), background);
    EXPECT_EQ(image->GetPixel(31, 8), building);
    EXPECT_EQ(image->GetPixel(8, 8), building);
    // The centre mark at (20, 8) and the facing mark just inside the top edge.
    EXPECT_EQ(image->GetPixel(20, 8), building);
    EXPECT_EQ(image->GetPixel(20, 3), building);
}

TEST(LotPlan, DrawingThePlanTellsTheViewsThatShowItsImage)
{
    cKWRefPtr<cVYRLotConfiguration> lot = _Lot(1, 1);
    cKWRefPtr<cIKWBitmap> image = _PlanImage(24, 24);
    const Uint32 before = image->GetChangeCount();
    VYRDrawLotPlan(image, lot, 1.0f, nullptr, nullptr);
    EXPECT_GT(image->GetChangeCount(), before);
    EXPECT_FALSE(image->IsLocked());
}

TEST(LotPlan, TheCurrentObjectIsOutlinedWhiteAndTheFirstObjectEndsOnTop)
{
    cKWRefPtr<cVYRLotConfiguration> lot = _Lot(4, 4);
    // The two overlap: column 31 is the prop's right edge but also lies inside the flora's area,
    // where a flora filled later would tint it. Column 39 belongs to the flora alone.
    lot->GetObjects().push_back(_Object(kVYRLotObjectProp, 0, 0, 32, 32));
    lot->GetObjects().push_back(_Object(kVYRLotObjectFlora, 0, 0, 40, 40));
    cKWRefPtr<cIKWBitmap> image = _PlanImage(80, 80);
    VYRDrawLotPlan(image, lot, 1.0f, &lot->GetObjects()[0], nullptr);
    EXPECT_EQ(image->GetPixel(31, 20), image->MakeColor(255, 255, 255));
    EXPECT_EQ(image->GetPixel(39, 20), image->MakeColor(0, 128, 0));
}

TEST(LotPlan, AFoundationColoursTheSlabEdgeAndFencesAreRed)
{
    cKWRefPtr<cVYRLotConfiguration> lot = _Lot(2, 2);
    // The foundation's own bounds are a fraction of a unit; what shows is an edge around the lot,
    // at 34 just past its 32 pixels. The extra entry appears as a red line along row 16, one cell
    // down.
    lot->GetObjects().push_back(_Object(kVYRLotObjectFoundation, 0.4f, 0.4f, 0.6f, 0.6f));
    lot->GetExtraEntries().push_back({0, 1, 2, 1});
    cKWRefPtr<cIKWBitmap> image = _PlanImage(48, 48);
    VYRDrawLotPlan(image, lot, 1.0f, nullptr, nullptr);
    EXPECT_EQ(image->GetPixel(34, 6), image->MakeColor(0, 72, 72));
    EXPECT_EQ(image->GetPixel(6, 34), image->MakeColor(0, 72, 72));
    EXPECT_EQ(image->GetPixel(10, 16), image->MakeColor(220, 0, 0));
    EXPECT_EQ(image->GetPixel(3, 3), image->MakeColor(192, 192, 192));
}

TEST(LotPlan, ExemplarValuesBeyondAnyPixelAreDrawnWithoutHarm)
{
    cKWRefPtr<cVYRLotConfiguration> lot = _Lot(2, 2);
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Both centre coordinates come out as NaN too, because NaN spreads through the sums in
    // _Object. The test passes if drawing returns at each scale, zero and NaN included; no pixel
    // is compared.
    lot->GetObjects().push_back(_Object(kVYRLotObjectProp, nan, -3.0e38f, 3.0e38f, nan));
    lot->GetObjects().back().y = nan;
    lot->GetObjects().back().topFlag = 1;
    lot->GetObjects().back().value = 9;
    cKWRefPtr<cIKWBitmap> image = _PlanImage(40, 40);
    for (Float32 scale : {1.0f, 0.0f, nan, 1.0e-30f})
        VYRDrawLotPlan(image, lot, scale, nullptr, nullptr);
    SUCCEED();
}

TEST(FamilyNames, EntriesOfTheThreeSectionsAreReadAsTheFileHasThem)
{
    PropFamilyNames.clear();
    BuildingFamilyNames.clear();
    FloraFamilyNames.clear();
    cPXIniFile file;
    // Keys such as ff and 12ab are read as hexadecimal without a 0x, and a word such as Zone gives
    // id 0. 0x10 and 16 are one id, so the later line wins. The value is split off at the first
    // equals sign, and the section Other adds nothing.
    ASSERT_TRUE(file.SetText(cPXString("[buildingfamilies]\r\n"
                                       "0x1000 = Small Shops\r\n"
                                       "; a comment = not a name\n"
                                       "0x10 = First\n"
                                       "16 = Second\n"
                                       "ff = Hex\n"
                                       "12ab=Letters\n"
                                       "Zone = Word\n"
                                       "0x20 = A = B\n"
                                       "0x30 =\n"
                                       "just text\n"
                                       "[Other]\n"
                                       "0x40 = Elsewhere\n"
                                       "[PropFamilies]\n"
                                       "4096 = \tStreet Lamps\t\n"
                                       "[FloraFamilies]\n"
                                       "0x5 = Oaks\n")));
    ReadFamilyNames(file);
    const struct
    {
        tVYRFamilyNameTable* table;
        Uint32 id;
        const char* name;
    } cases[] = {
        {&BuildingFamilyNames, 0x1000, "Small Shops"},
        {&BuildingFamilyNames, 16, "Second"},
        {&BuildingFamilyNames, 255, "Hex"},
        {&BuildingFamilyNames, 0x12ab, "Letters"},
        {&BuildingFamilyNames, 0, "Word"},
        {&BuildingFamilyNames, 0x20, "A = B"},
        {&BuildingFamilyNames, 0x30, nullptr},
        {&BuildingFamilyNames, 0x40, nullptr},
        {&PropFamilyNames, 4096, "Street Lamps"},
        {&FloraFamilyNames, 5, "Oaks"},
        {&PropFamilyNames, 0x1000, "Street Lamps"},
    };
    for (const auto& c : cases)
    {
        const auto found = c.table->find(c.id);
        if (!c.name)
            EXPECT_EQ(found, c.table->end()) << std::hex << c.id;
        else if (found == c.table->end())
            ADD_FAILURE() << "no name for " << std::hex << c.id;
        else
            EXPECT_EQ(_Text(found->second), c.name) << std::hex << c.id;
    }
    // Six distinct ids remain: 0x1000, 16, 255, 0x12ab, 0 and 0x20. The number 4096 equals 0x1000,
    // yet each table keeps its own name for it.
    EXPECT_EQ(BuildingFamilyNames.size(), 6u);
    EXPECT_EQ(PropFamilyNames.size(), 1u);
}

TEST(FamilyNames, AnEmptyFileLeavesTheTablesEmpty)
{
    PropFamilyNames.clear();
    BuildingFamilyNames.clear();
    FloraFamilyNames.clear();
    cPXIniFile file;
    ASSERT_TRUE(file.SetText(cPXString("")));
    ReadFamilyNames(file);
    EXPECT_TRUE(PropFamilyNames.empty());
    EXPECT_TRUE(BuildingFamilyNames.empty());
    EXPECT_TRUE(FloraFamilyNames.empty());
}
