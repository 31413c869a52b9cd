#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/ValueControlSupport.h"

#include "ui/controls/KWWinCombo.h"
#include "ui/controls/KWWinListBox.h"
#include "ui/fonts/cKWFont.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kListDrawFill = 0x204060;
constexpr Uint32 kListDrawNormal = 0xf0f0f0;
constexpr Uint32 kListDrawDisabled = 0x0000c0;
constexpr Uint32 kListDrawHilited = 0x00ff00;
constexpr Uint32 kListDrawBar = 0x800000;
constexpr Uint32 kListDrawDark = 0x101010;
constexpr Uint32 kListDrawLight = 0xe0e0e0;
// Where the first line's text starts on the screen: the list's corner plus the gutters.
constexpr Sint32 kListDrawTextX = 10 + 3;
constexpr Sint32 kListDrawTextY = 5 + 1;

// A list box at (10, 5) to (110, 55) on the 120 x 60 screen, drawn with DejaVu Sans 12.
class ListBoxDraw : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
    }
    void TearDown() override
    {
        Drop();
        font->Release();
        cControlDrawWorld::TearDown();
    }
    void Drop()
    {
        if (list)
            root->RemoveChild(list.get());
        list.Reset();
        system->screen->Clear(0, nullptr);
    }
    KWWinListBox* Make(const std::vector<std::string>& lines, bool withFont = true)
    {
        Drop();
        list = new KWWinListBox(&manager, manager.GetKeyboardState(), false);
        list->SetArea(10, 5, 110, 55);
        list->SetFillColor(0x20, 0x40, 0x60);
        list->SetTextColor(0, kListDrawNormal);
        list->SetTextColor(1, kListDrawDisabled);
        list->SetTextColor(2, kListDrawHilited);
        list->SetHighlightColor(kListDrawBar);
        list->SetOutlineColors(kListDrawDark, kListDrawLight);
        if (withFont)
            list->SetFont(font);
        root->AddChild(list.get());
        for (const std::string& line : lines)
            list->InsertLine(cPXString(line.c_str()), -2, 0);
        return list.get();
    }
    std::vector<Uint32> Screen()
    {
        root->Invalidate();
        list->Invalidate();
        Frame();
        std::vector<Uint32> pixels;
        for (Uint32 y = 0; y < 60; ++y)
            for (Uint32 x = 0; x < 120; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // An empty list with the text drawn by the font itself where the list's first line goes,
    // cut to the text area.
    std::vector<Uint32> Reference(const std::string& text, Uint32 color, bool enabled = true)
    {
        Make({});
        list->SetFlag(kKWWinFlagEnabled, enabled);
        Screen();
        if (!text.empty())
        {
            const Uint32 fit = font->FitChars(text.data(), Uint32(text.size()), 100 - 6, nullptr);
            font->BeginDraw(system->screen.get());
            font->DrawText(system->screen.get(), kListDrawTextX, kListDrawTextY, text.data(), fit,
                           color, 0x8000000, nullptr, nullptr);
            font->EndDraw(system->screen.get());
        }
        std::vector<Uint32> pixels;
        for (Uint32 y = 0; y < 60; ++y)
            for (Uint32 x = 0; x < 120; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    std::vector<Uint32> Drawn(const std::string& line, bool enabled = true)
    {
        Make({line});
        list->SetFlag(kKWWinFlagEnabled, enabled);
        return Screen();
    }
    // Text in the hilited green, blended: strong green with little red.
    static bool HasGreenInk(const std::vector<Uint32>& pixels)
    {
        return std::any_of(pixels.begin(), pixels.end(), [](Uint32 p)
                           { return (p >> 8 & 0xff) >= 0xa0 && (p >> 16) < 0x70; });
    }

    cKWFont* font = new cKWFont;
    cKWRefPtr<KWWinListBox> list;
};

TEST_F(ListBoxDraw, ColourPrefixesChooseTheTextAndItsColour)
{
    const std::string wide(40, 'W');
    struct
    {
        const char* name;
        std::string line;
        bool enabled;
        std::string shown;
        Uint32 color;
    } cases[] = {
        {"a colour prefix", "#ff0000Warning", true, "Warning", 0xff0000},
        {"a colour prefix while disabled", "#ff0000Warning", false, "Warning", kListDrawDisabled},
        {"upper-case digits", "#00FF00go", true, "go", 0x00ff00},
        {"a doubled sign", "##5", true, "#5", kListDrawNormal},
        {"a prefix too short", "#ab", true, "", 0},
        {"a prefix that is not hexadecimal", "#zz0000Bad", true, "Bad", kListDrawNormal},
        {"plain text", "Plain", true, "Plain", kListDrawNormal},
        {"plain text while disabled", "Plain", false, "Plain", kListDrawDisabled},
        {"a line wider than the list is cut", wide, true, wide, kListDrawNormal},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Uint32> drawn = Drawn(c.line, c.enabled);
        EXPECT_EQ(drawn, Reference(c.shown, c.color, c.enabled));
        if (!c.shown.empty())
        {
            EXPECT_NE(drawn, Reference("", 0, c.enabled)) << "some text was drawn";
        }
    }
}

TEST_F(ListBoxDraw, ACutLineStaysInsideTheTextAreaAndOnItsLine)
{
    Make({std::string(40, 'W'), ""});
    Screen();
    const Sint32 lineHeight = list->GetLineHeight();
    for (Sint32 y = 6; y < 54; ++y)
        for (Sint32 x = 107; x < 109; ++x)
            EXPECT_EQ(Pixel(Uint32(x), Uint32(y)), kListDrawFill) << x << "," << y;
    for (Sint32 x = 11; x < 109; ++x)
        EXPECT_EQ(Pixel(Uint32(x), Uint32(kListDrawTextY + lineHeight + lineHeight / 2)),
                  kListDrawFill)
            << "nothing wraps onto the second line at " << x;
}

TEST_F(ListBoxDraw, TheSelectionBarNeedsFullOpacity)
{
    Make({"Alpha", "Beta"});
    const Sint32 lineHeight = list->GetLineHeight();
    const Uint32 barY = Uint32(kListDrawTextY + lineHeight + 1);
    list->SetSelection(1, false);
    const std::vector<Uint32> opaque = Screen();
    EXPECT_EQ(Pixel(11, barY), kListDrawBar);
    EXPECT_TRUE(HasGreenInk(opaque)) << "the selected line in the hilited colour";
    list->SetHighlightAlpha(0.5f);
    const std::vector<Uint32> faint = Screen();
    EXPECT_EQ(Pixel(11, barY), kListDrawFill) << "no bar below full opacity";
    EXPECT_TRUE(HasGreenInk(faint));
    list->SetHighlightAlpha(7.0f);
    Screen();
    EXPECT_EQ(Pixel(11, barY), kListDrawBar) << "clamped to 1";
    list->SetHighlightEnabled(false);
    const std::vector<Uint32> plain = Screen();
    EXPECT_EQ(Pixel(11, barY), kListDrawFill);
    EXPECT_FALSE(HasGreenInk(plain));
}

TEST_F(ListBoxDraw, FramesFollowTheStyleAndNeedAFont)
{
    Make({"Alpha"});
    list->SetSelection(0, false);
    Screen();
    EXPECT_EQ(Pixel(10, 5), kListDrawDark) << "sunken: dark top and left";
    EXPECT_EQ(Pixel(10, 30), kListDrawDark);
    EXPECT_EQ(Pixel(109, 54), kListDrawLight) << "light bottom and right";
    EXPECT_EQ(Pixel(109, 30), kListDrawLight);
    list->SetOutline(true);
    Screen();
    EXPECT_EQ(Pixel(10, 5), kListDrawDark);
    EXPECT_EQ(Pixel(109, 54), kListDrawDark) << "outline: one colour";
    list->SetSunken(false);
    Screen();
    EXPECT_EQ(Pixel(10, 5), kListDrawFill) << "no frame at all";
    // Without a font: background and bar, no text and no frame.
    Make({"Alpha"}, false);
    list->SetMinLineHeight(14);
    list->SetSelection(0, false);
    const std::vector<Uint32> bare = Screen();
    EXPECT_EQ(Pixel(10, 5), kListDrawFill);
    EXPECT_EQ(Pixel(11, kListDrawTextY + 2), kListDrawBar);
    EXPECT_FALSE(HasGreenInk(bare));
}

} // namespace

namespace
{

// A combo box at (10, 10) to (110, 30) drawing only its arrow button: its edit box is the text
// edit's to draw.
TEST_F(ListBoxDraw, TheComboArrowShowsTheFrameOfItsStateOrABevel)
{
    cKWRefPtr<KWWinCombo> combo(new KWWinCombo(&manager, manager.GetKeyboardState(), true));
    combo->SetFont(font);
    combo->SetArea(10, 10, 110, 30);
    const cKWRefPtr<cKWBitmap> strip = ValueCellStrip(4, 1, 10, 6);
    combo->SetArrowImage(strip.get(), nullptr);
    ASSERT_TRUE(root->AddChild(combo.get()));
    const auto frame = [&]
    {
        root->Invalidate();
        combo->Invalidate();
        Frame();
    };
    frame();
    // The button sits at the right end, centred: (100, 17) to (110, 23).
    EXPECT_EQ(Pixel(101, 18), ValueCellColor(1)) << "the enabled frame";
    EXPECT_EQ(Pixel(99, 18), 0u) << "nothing left of the button";
    combo->SetFlag(kKWWinFlagEnabled, false);
    frame();
    EXPECT_EQ(Pixel(101, 18), ValueCellColor(0)) << "the disabled frame";
    combo->SetFlag(kKWWinFlagEnabled, true);
    combo->SetArrowImage(nullptr, nullptr);
    combo->SetArrowColor(0x808080);
    system->screen->Clear(0, nullptr);
    frame();
    // Without an image: a raised bevel box over the full height, laid out again although the
    // size stayed.
    EXPECT_EQ(Pixel(100, 10), 0xb8b8b8u) << "light top-left";
    EXPECT_EQ(Pixel(109, 29), 0x484848u) << "dark bottom-right";
    EXPECT_EQ(Pixel(104, 20), 0x808080u);
    root->RemoveChild(combo.get());
}

} // namespace
