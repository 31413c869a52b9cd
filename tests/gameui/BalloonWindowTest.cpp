// The speech balloon through its extension interface, drawn by the window tree into a 120 x 60
// screen with a skin whose 4 x 4 cells each have their own colour, and measured by a font whose
// characters are 10 x 10 pixels.

#include "gameui/common/cVYRWinCommonWindow.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/util/RectCompare.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kBalloonTestFont = 0x5a11f001;

class cBoxFont final : public cCountedFontStandIn
{
public:
    bool ComputeTextBox(const void*, Uint32 length, KWRect& box, Sint32, Sint32 maxWidth,
                        Sint32 maxHeight) override
    {
        ++measured;
        limits.push_back(maxHeight);
        box = {0, 0, std::min<Sint32>(10 * static_cast<Sint32>(length), maxWidth), 10};
        return true;
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawTextInRect(cIKWBitmap*, const KWRect* area, const void* text, Uint32 length, Uint32,
                        Uint32, Uint32, const KWRect*, KWPoint*) override
    {
        drawn.push_back(std::string(static_cast<const char*>(text), length));
        at.push_back(*area);
        return true;
    }

    int measured = 0;
    std::vector<Sint32> limits;
    std::vector<std::string> drawn;
    std::vector<KWRect> at;
};

std::pair<Sint32, Sint32> XY(const KWPoint& p)
{
    return {p.x, p.y};
}

// The blender rounds each channel a little.
bool NearColour(Uint32 a, Uint32 b)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d < -3 || d > 3)
            return false;
    }
    return true;
}

// The colour of skin cell (column, row).
Uint32 CellColour(Sint32 column, Sint32 row)
{
    return (Uint32(column * 40 + 10) << 16) | (Uint32(row * 40 + 10) << 8) | 0x80;
}

class Balloon : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[kBalloonTestFont] = font.get();
        builder->fonts[kVYRWinCommonWindowDefaultFont] = font.get();
        cControlDrawWorld::SetUp();
        window = new cVYRWinCommonWindow(&manager, manager.GetKeyboardState());
        ASSERT_TRUE(window->QueryInterface(kVYRWinCommonWindowIID, balloon.AsPPVoid()));
    }
    void TearDown() override
    {
        if (window->GetParent())
            root->RemoveChild(window.get());
        balloon.Reset();
        window.Reset();
        cControlDrawWorld::TearDown();
    }
    cKWRefPtr<cIKWBitmap> Image(Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWBitmap> image;
        service->CreateContextBitmap(image.AsOutParam(), width, height, kKWPixelFormat_X8R8G8B8);
        return image;
    }
    cKWRefPtr<cIKWBitmap> Skin(Sint32 cell)
    {
        cKWRefPtr<cIKWBitmap> skin = Image(5 * cell, 5 * cell);
        for (Sint32 r = 0; r < 5; ++r)
            for (Sint32 c = 0; c < 5; ++c)
            {
                const KWRect area{c * cell, r * cell, (c + 1) * cell, (r + 1) * cell};
                skin->Clear(CellColour(c, r), &area);
            }
        return skin;
    }
    void Open()
    {
        root->AddChild(window.get());
        window->Init();
        window->Show();
    }

    cKWRefPtr<cBoxFont> font{new cBoxFont};
    cKWRefPtr<cVYRWinCommonWindow> window;
    cKWRefPtr<IVYRWinCommonWindow> balloon;
};

} // namespace

// The interface answers for the window part and the window answers for the interface; Init
// names the window, takes the default font and keeps the body 16 pixels inside the main window.
TEST_F(Balloon, InitGivesIdFontsAndBoundsInsideTheMainWindow)
{
    EXPECT_EQ(balloon->GetWindow(), static_cast<KWWin*>(window.get()));
    cKWRefPtr<cIKWWin> part;
    ASSERT_TRUE(balloon->QueryInterface(kKWWinIID, part.AsPPVoid()));
    EXPECT_EQ(part.get(), static_cast<cIKWWin*>(window.get()));
    EXPECT_TRUE(window->GetFlag(kKWWinFlagIgnoreMouse));
    Open();
    EXPECT_EQ(window->GetID(), kVYRWinCommonWindowID);
    EXPECT_EQ(balloon->GetBounds(), (KWRect{16, 16, 104, 44}));
    // Both default fonts measure: the largest height is the bounds' less two side margins.
    balloon->SetTitle(cPXString("ab"));
    balloon->SetText(cPXString("c"));
    EXPECT_EQ(font->limits, (std::vector<Sint32>{12, 12, 12}));
}

// Only a change remeasures, except a font, which always does; an anchor moves the body without
// measuring; the meter's fraction alone repaints.
TEST_F(Balloon, SettersMeasureOnlyWhatChanged)
{
    Open();
    struct sStep
    {
        const char* name;
        std::function<void()> set;
        int measures;
    };
    const sStep steps[] = {
        {"a new title", [&] { balloon->SetTitle(cPXString("abc")); }, 1},
        {"the same title", [&] { balloon->SetTitle(cPXString("abc")); }, 0},
        {"the title in other case", [&] { balloon->SetTitle(cPXString("ABC")); }, 1},
        {"the same font", [&] { balloon->SetTitleFont(kBalloonTestFont); }, 1},
        {"an anchor", [&] { balloon->SetAnchor({30, 30}); }, 0},
        {"the same gap", [&] { balloon->SetAnchorGap({-28, -28, 28, 28}); }, 0},
        {"a meter fraction", [&] { balloon->SetMeter(nullptr, 0, 0.5f); }, 0},
        {"a meter count", [&] { balloon->SetMeter(nullptr, 3, 0.5f); }, 1},
    };
    for (const sStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        font->measured = 0;
        step.set();
        EXPECT_EQ(font->measured, step.measures);
    }
    EXPECT_EQ(window->GetMeterFraction(), 0.5f);
}

// Without texts the content is 0 x 2 and the body only margins and icon; a title, a text and a
// meter stack with their gaps.
TEST_F(Balloon, MeasuresTheContentIntoTheBody)
{
    Open();
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(16, 6));
    cKWRefPtr<cIKWBitmap> icon = Image(12, 20);
    balloon->SetIcon(icon.get());
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(16 + 16, 20 + 6));
    balloon->SetIcon(nullptr);

    balloon->SetTitle(cPXString("abc"));
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(34 + 16, 10 + 6));
    balloon->SetText(cPXString("abcdef"));
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(60 + 16, 24 + 6));
    // Five meter icons of 14 x (2 x 3) are wider than the texts.
    cKWRefPtr<cIKWBitmap> meter = Image(14, 6);
    balloon->SetMeter(meter.get(), 5, 1.0f);
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(70 + 16, 24 + 3 + 8 + 6));
    // New margins alone lay the body out again.
    balloon->SetSkin(nullptr, 2, 1);
    EXPECT_EQ(XY(window->GetBodySize()), std::make_pair(70 + 4, 24 + 3 + 8 + 2));
    balloon->SetSkin(nullptr, -1, -5);
    EXPECT_EQ(window->GetMarginX(), 8);
    EXPECT_EQ(window->GetMarginY(), 3);
}

// Cells are a fifth of the skin, cut down; every picture keys out magenta.
TEST_F(Balloon, SkinCellsAreAFifthOfTheImage)
{
    EXPECT_EQ(XY(window->GetCellSize()), std::make_pair(16, 16)) << "no skin";
    for (const auto& [width, height, cell] :
         {std::tuple{80u, 80u, KWPoint{16, 16}}, {81u, 80u, KWPoint{16, 16}}, {24u, 84u, KWPoint{4, 16}}})
    {
        cKWRefPtr<cIKWBitmap> skin = Image(width, height);
        balloon->SetSkin(skin.get(), -1, -1);
        EXPECT_EQ(XY(window->GetCellSize()), XY(cell)) << width << " x " << height;
        Uint32 key = 0;
        EXPECT_TRUE(skin->GetColorKey(key));
        EXPECT_EQ(key & 0xffffff, 0xff00ffu);
    }
}

// The side, the body and the tail for anchors across the bounds, with 4 x 6 cells.
TEST_F(Balloon, PlacesBodyAndTailOnTheSideWithRoom)
{
    using W = cVYRWinCommonWindow;
    const KWRect bounds{0, 0, 200, 100};
    const KWRect gap{-4, -4, 4, 4};
    struct sCase
    {
        const char* name;
        KWPoint anchor;
        KWPoint body;
        Uint8 tail;
        KWRect bodyRect, window, tailRect;
    };
    const sCase cases[] = {
        {"room above", {100, 50}, {50, 16}, W::kTailBodyAbove, {75, 30, 125, 46}, {75, 30, 125, 55},
         {98, 43, 102, 55}},
        {"near the left bound, the tail kept off the corner", {2, 5}, {50, 16},
         W::kTailBodyRight, {6, 0, 56, 16}, {0, 0, 56, 16}, {0, 4, 8, 10}},
        {"near the right bound", {198, 50}, {50, 16}, W::kTailBodyLeft, {144, 42, 194, 58},
         {144, 42, 200, 58}, {192, 48, 200, 54}},
        {"no room above", {100, 10}, {50, 16}, W::kTailBodyBelow, {75, 14, 125, 30},
         {75, 5, 125, 30}, {98, 5, 102, 17}},
        {"pinned to the left bound", {5, 50}, {50, 16}, W::kTailBodyAbove, {0, 30, 50, 46},
         {0, 30, 50, 55}, {4, 43, 8, 55}},
        {"a small body grows to three cells", {100, 50}, {2, 2}, W::kTailBodyAbove,
         {94, 40, 106, 46}, {94, 40, 106, 55}, {98, 43, 102, 55}},
        {"too tall for above and below", {50, 50}, {40, 90}, W::kTailBodyLeft, {6, 5, 46, 95},
         {6, 5, 52, 95}, {44, 48, 52, 54}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const W::sPlacement p = W::Place(c.anchor, bounds, gap, c.body, 4, 6);
        EXPECT_EQ(p.tail, c.tail);
        EXPECT_EQ(p.body, c.bodyRect);
        EXPECT_EQ(p.window, c.window);
        EXPECT_EQ(p.tailRect, c.tailRect);
    }
}

// The skin's corners, edges, band fill and the downward tail land where the layout puts them,
// and nothing outside the window is touched.
TEST_F(Balloon, PaintsTheFrameFromTheSkinCells)
{
    cKWRefPtr<cIKWBitmap> skin = Skin(4);
    balloon->SetSkin(skin.get(), -1, -1);
    balloon->SetBounds({0, 0, 120, 60});
    balloon->SetAnchorGap({-4, -4, 4, 4});
    balloon->SetAnchor({60, 40});
    balloon->SetTitle(cPXString("abc"));
    Open();
    Frame();
    // Body 50 x 16 above the anchor: (35, 20) to (85, 36); the tail (58, 34) to (62, 42).
    EXPECT_EQ(window->GetPlacement().body, (KWRect{35, 20, 85, 36}));
    struct sPixel
    {
        const char* name;
        Uint32 x, y, colour;
    };
    const sPixel pixels[] = {
        {"top-left corner", 36, 21, CellColour(0, 0)},
        {"top-right corner", 83, 21, CellColour(3, 0)},
        {"bottom-left corner", 36, 34, CellColour(0, 3)},
        {"bottom-right corner", 83, 35, CellColour(3, 3)},
        {"top edge", 40, 21, CellColour(1, 0)},
        {"bottom edge", 70, 34, CellColour(1, 3)},
        {"title band's left edge", 36, 28, CellColour(0, 1)},
        {"title band's right edge", 83, 28, CellColour(3, 1)},
        {"behind the title", 50, 28, CellColour(1, 1)},
        {"tail, upper cell", 60, 36, CellColour(4, 2)},
        {"tail, lower cell", 60, 40, CellColour(4, 3)},
        {"beside the tail", 56, 40, 0},
        {"outside", 30, 28, 0},
    };
    for (const sPixel& p : pixels)
        EXPECT_PRED2(NearColour, Pixel(p.x, p.y), p.colour) << p.name;
    // The title in black at the content's top left, inside the margins: (43, 22) on the screen,
    // drawn into the balloon's own buffer, whose corner lies at (35, 20).
    ASSERT_EQ(font->drawn, std::vector<std::string>{"abc"});
    EXPECT_EQ(font->at[0], (KWRect{43 - 35, 22 - 20, 73 - 35, 32 - 20}));
}

// The meter shows its empty row over the whole width and the full row over the filled part.
TEST_F(Balloon, MeterFillsItsShareOfIcons)
{
    cKWRefPtr<cIKWBitmap> meter = Image(4, 4);
    const KWRect full{0, 0, 4, 2};
    const KWRect empty{0, 2, 4, 4};
    meter->Clear(0x00c000, &full);
    meter->Clear(0x404040, &empty);
    balloon->SetBounds({0, 0, 120, 60});
    balloon->SetAnchorGap({-4, -4, 4, 4});
    balloon->SetAnchor({60, 40});
    balloon->SetMeter(meter.get(), 5, 0.5f);
    Open();
    Frame();
    // Without a skin the body, a plain pale box, grows to three 16-pixel cells by one and a
    // half: (36, 12) to (84, 36); the meter row 20 pixels wide at (44, 24), its top pushed down
    // by the side margin.
    EXPECT_EQ(window->GetPlacement().body, (KWRect{36, 12, 84, 36}));
    for (const auto& [x, colour] : {std::pair{44u, 0x00c000u}, {53u, 0x00c000u}, {54u, 0x404040u},
                                    {63u, 0x404040u}, {64u, 0xfff8dcu}})
        EXPECT_PRED2(NearColour, Pixel(x, 24), colour) << x;
    balloon->SetMeter(meter.get(), 5, 7.0f);
    Frame();
    EXPECT_PRED2(NearColour, Pixel(63, 24), 0x00c000u) << "a fraction above one fills the row";
}
