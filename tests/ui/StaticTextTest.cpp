#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"

#include "gfx/2d/cIKW2DDrawContext.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/KWWinText.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

constexpr Uint32 kTextInk = 0x00102030;
constexpr Uint32 kTextPaper = 0x00f0e0d0;

// Every character 7 wide, lines 14 high; a line breaks where the next character would pass the
// width, and at line feeds. Drawing notes where and how it was asked to draw.
class cGridFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 14; }
    Uint32 GetColor() override { return kTextInk; }
    Uint32 GetBackColor() override { return kTextPaper; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 7 * length; }
    void GetTextExtent(const void*, Uint32 length, KWRect& out) override
    {
        out = {0, 0, Sint32(7 * length), 14};
    }
    Uint32 CountLines(const void* text, Uint32 length, Uint32 width) override
    {
        const char* chars = static_cast<const char*>(text);
        const Uint32 perLine = std::max<Uint32>(width / 7, 1);
        Uint32 lines = 0;
        Uint32 run = 0;
        for (Uint32 i = 0; i <= length; ++i)
            if (i == length || chars[i] == '\n')
            {
                lines += std::max<Uint32>((run + perLine - 1) / perLine, 1);
                run = 0;
            }
            else
                ++run;
        return length ? lines : 0;
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    // Cut to whole characters with the suffix after them, as the game's fonts cut.
    Uint32 EllipsizeText(cIKWString& text, const cIKWString& suffix, const KWRect& area,
                         bool) override
    {
        const Uint32 length = text.Strlen();
        const Sint64 room = Sint64(area.right) - area.left - 7 * Sint64(suffix.Strlen());
        if (7 * Sint64(length) <= Sint64(area.right) - area.left)
            return length;
        std::string cut = room > 0 ? std::string(text.ToChar(), size_t(room / 7)) : "";
        if (room > 0)
            cut += suffix.ToChar();
        text.FromChar(cut.c_str(), Uint32(cut.size()));
        return length;
    }
    bool DrawTextInRect(cIKWBitmap* surface, const KWRect* area, const void* chars, Uint32 length,
                        Uint32 align, Uint32 color, Uint32 backColor, const KWRect*,
                        KWPoint*) override
    {
        drawnText.assign(static_cast<const char*>(chars), length);
        drawnOn = surface;
        box = *area;
        drawnAlign = align;
        drawnColor = color;
        drawnBack = backColor;
        return true;
    }

    cIKWBitmap* drawnOn = nullptr;
    std::string drawnText;
    KWRect box{};
    Uint32 drawnAlign = 99;
    Uint32 drawnColor = 0;
    Uint32 drawnBack = 0;
};

// A text control under the draw world's root, with the grid font as the builder's default.
class StaticText : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
        text = new KWWinText(&manager, manager.GetKeyboardState());
        part = text->GetTextInterface();
    }
    void TearDown() override
    {
        text.Reset();
        cControlDrawWorld::TearDown();
    }
    void Place(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom, const char* caption)
    {
        text->SetArea(left, top, right, bottom);
        text->SetCaption(cPXString(caption));
        root->AddChild(text.get());
    }

    cKWRefPtr<cGridFont> font{new cGridFont};
    cKWRefPtr<KWWinText> text;
    cIKWWinText* part = nullptr;
};

TEST_F(StaticText, NineAlignmentsPlaceTheTextInsideTheGutters)
{
    struct Case
    {
        Uint32 alignment;
        KWRect expected;
        Uint32 horizontal;
    };
    // 100 x 40 with gutters 2: the top row uses the whole inside, the others one line.
    const Case cases[] = {
        {0, {2, 2, 98, 38}, 0}, {1, {2, 13, 98, 27}, 0}, {2, {2, 24, 98, 38}, 0},
        {3, {2, 2, 98, 38}, 1}, {4, {2, 13, 98, 27}, 1}, {5, {2, 24, 98, 38}, 1},
        {6, {2, 2, 98, 38}, 2}, {7, {2, 13, 98, 27}, 2}, {8, {2, 24, 98, 38}, 2},
    };
    Place(0, 0, 100, 40, "ab");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        ASSERT_TRUE(part->SetAlignment(c.alignment));
        // The rect follows size changes, not the alignment itself.
        text->SetArea(0, 0, 100, 41);
        text->SetArea(0, 0, 100, 40);
        const KWRect& got = text->GetTextRect();
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
        Frame();
        EXPECT_EQ(font->drawnAlign, c.horizontal);
    }
    EXPECT_FALSE(part->SetAlignment(9));
    Uint32 alignment = 0;
    part->GetAlignment(alignment);
    EXPECT_EQ(alignment, 8u) << "9 is refused";
}

// A text placed while empty, as a layout leaves a status line, gets the whole inside of its
// gutters once it is given a caption.
TEST_F(StaticText, ATextPlacedEmptyTakesItsBoxWithItsFirstCaption)
{
    Place(0, 0, 100, 40, "");
    text->SetCaption(cPXString("New City"));
    const KWRect& got = text->GetTextRect();
    EXPECT_EQ(got.left, 2);
    EXPECT_EQ(got.top, 2);
    EXPECT_EQ(got.right, 98);
    EXPECT_EQ(got.bottom, 38);
}

TEST_F(StaticText, ColoursComeFromTheFontUntilSet)
{
    Uint32 color = 0;
    EXPECT_FALSE(part->GetColor(0, color)) << "never set";
    EXPECT_FALSE(part->SetColor(2, 0xff000000));
    part->SetFontStyle(font.get());
    ASSERT_TRUE(part->GetColor(0, color));
    EXPECT_EQ(color, 0xff000000 | kTextInk);
    ASSERT_TRUE(part->GetColor(1, color));
    EXPECT_EQ(color, 0xff000000 | kTextPaper);
    EXPECT_TRUE(part->GetFlag(kKWWinTextFlagFontColors));
    ASSERT_TRUE(part->SetColor(0, 0xff123456));
    EXPECT_FALSE(part->GetFlag(kKWWinTextFlagFontColors));
    EXPECT_TRUE(part->ResetColor(0));
    EXPECT_TRUE(part->GetFlag(kKWWinTextFlagFontColors)) << "back to the font's";
    EXPECT_FALSE(part->ResetColor(2));
}

TEST_F(StaticText, DrawsBackgroundTextAndFrame)
{
    Place(10, 10, 60, 40, "abc");
    text->SetFillColorWord(0xff00ff00);
    part->SetAlignment(4);
    part->SetOutline(true, 0xffff0000);
    text->SetArea(10, 10, 60, 41);
    text->SetArea(10, 10, 60, 40);
    Frame();
    EXPECT_EQ(Pixel(10, 10), 0xff0000u) << "frame";
    EXPECT_EQ(Pixel(59, 39), 0xff0000u);
    EXPECT_EQ(Pixel(11, 11), 0x00ff00u) << "opaque background";
    EXPECT_EQ(Pixel(35, 25), 0x00ff00u);
    // The text box on the screen: the text rect (2, 8)-(48, 22) moved to the window.
    EXPECT_EQ(font->drawnOn, system->screen.get());
    EXPECT_EQ(font->box.left, 12);
    EXPECT_EQ(font->box.top, 18);
    EXPECT_EQ(font->box.right, 58);
    EXPECT_EQ(font->box.bottom, 32);
    EXPECT_EQ(font->drawnColor, 0x8000000u) << "the font draws with its own colours";
    EXPECT_EQ(Pixel(9, 9), 0u) << "nothing outside";

    part->SetOpaque(false);
    part->SetOutline(false, 0);
    system->screen->Clear(0, nullptr);
    text->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(11, 11), 0u) << "not opaque";
    EXPECT_EQ(Pixel(10, 10), 0u) << "no frame";
}

TEST_F(StaticText, AGutterWiderThanTheWindowDrawsNoText)
{
    Place(0, 0, 10, 10, "abc");
    part->SetGutters(100, 100);
    text->SetArea(0, 0, 10, 11);
    Frame();
    EXPECT_EQ(font->drawnAlign, 99u) << "no room, no text";
}

TEST_F(StaticText, AutoFitMeasuresByLineHeights)
{
    struct Case
    {
        const char* caption;
        bool wrapped;
        bool keepWidth;
        bool split;
        Sint32 width;
        Sint32 height;
    };
    // Lines are 14 high, so 60 line heights are 840 wide (120 characters).
    const std::string long130(130, 'x');
    const Case cases[] = {
        {"abcd", true, false, false, 28 + 4, 14 + 4},
        {"abcd", false, false, false, 28 + 4, 14 + 4},
        {long130.c_str(), true, false, false, 840 + 4, 28 + 4},
        {"ab\nabcdef\nabc", true, false, true, 42 + 4, 42 + 4},
        {"abcdefghij", true, true, false, 36 + 4, 28 + 4},
    };
    Place(0, 0, 40, 20, "");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        text->SetSize(40, 20);
        text->SetCaption(cPXString(c.caption));
        part->SetFlag(kKWWinTextFlagWrapped, c.wrapped);
        ASSERT_TRUE(part->AutoFit(c.keepWidth, c.split));
        EXPECT_EQ(text->GetWidth(), c.width);
        EXPECT_EQ(text->GetHeight(), c.height);
    }
}

// A wrapped text centred or at the bottom gets the lines its words take at the window's own
// width: measured at the free wrap width, a message box's question lost its last line.
TEST_F(StaticText, AWrappedTextsRectHoldsTheLinesItTakesAtItsWidth)
{
    // 96 inside the gutters of 2 holds 13 characters a line: 30 characters take three lines.
    const std::string thirty(30, 'x');
    Place(0, 0, 100, 80, thirty.c_str());
    part->SetFlag(kKWWinTextFlagWrapped, true);
    for (const Uint32 alignment : {4u, 5u})
    {
        SCOPED_TRACE(alignment);
        ASSERT_TRUE(part->SetAlignment(alignment));
        text->SetArea(0, 0, 100, 81);
        text->SetArea(0, 0, 100, 80);
        const KWRect& got = text->GetTextRect();
        EXPECT_EQ(got.bottom - got.top, 3 * 14);
    }
}

// A caption not marked wrapped in a box of one line stays on it: one too long is cut and ends in
// the truncation suffix, within the box, however long it is; an empty one draws nothing. A box
// of two lines, or a wrapped caption, keeps the whole text for the font to break.
TEST_F(StaticText, ACaptionTooLongForItsOneLineIsCutWithTheSuffix)
{
    const std::string huge(10000, 'w');
    const struct
    {
        const char* name;
        std::string caption;
        Sint32 height;
        bool wrapped;
        std::string drawn;
    } cases[] = {
        {"one that fits", "Saved", 20, false, "Saved"},
        {"one too long", "The city of Greater Pixelburg", 20, false, "The city o..."},
        {"ten thousand characters", huge, 20, false, std::string(10, 'w') + "..."},
        {"nothing", "", 20, false, ""},
        {"a box of two lines", "The city of Greater Pixelburg", 40, false,
         "The city of Greater Pixelburg"},
        {"wrapped", "The city of Greater Pixelburg", 20, true, "The city of Greater Pixelburg"},
    };
    Place(0, 0, 100, 20, "");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        text->SetSize(100, c.height);
        part->SetFlag(kKWWinTextFlagWrapped, c.wrapped);
        text->SetCaption(cPXString(c.caption.c_str()));
        font->drawnText = "(none)";
        text->Invalidate();
        Frame();
        EXPECT_EQ(font->drawnText, c.drawn.empty() ? "(none)" : c.drawn);
        if (!c.wrapped && c.height == 20 && !c.drawn.empty())
            EXPECT_LE(7 * Sint32(font->drawnText.size()), font->box.right - font->box.left)
                << "within its box";
    }
}

TEST_F(StaticText, NeverTakesTheFocusAndPassesTheMouseOnlyWithNotify)
{
    Place(10, 20, 60, 40, "a");
    manager.SetFocus(text.get());
    EXPECT_NE(manager.GetFocus(), text.get());
    const KWWinMsg click{kKWWinMsgLButtonDown, 5, 6, 0};
    EXPECT_FALSE(text->DoWinMsg(click));
    log.clear();
    part->SetFlag(kKWWinTextFlagNotify, true);
    EXPECT_TRUE(text->DoWinMsg(click));
    EXPECT_EQ(log, std::vector<std::string>({"root:ldown 15 26"})) << "in the parent's coordinates";

    cKWRefPtr<cNotingWin> target(new cNotingWin(&manager, &log, "target"));
    text->SetNotifyTarget(target.get());
    log.clear();
    text->DoWinMsg({kKWWinMsgKeyDown, 0x41, 2, 0});
    EXPECT_EQ(log, std::vector<std::string>({"target:keydown 65"}));
}

TEST_F(StaticText, InitTakesTheBuildersFontAndAClassIdMakesIt)
{
    Place(0, 0, 100, 40, "ab");
    EXPECT_EQ(text->MeasureText(false, false).right, 14) << "the builder's font";
    Uint32 id = 0;
    EXPECT_FALSE(part->GetFont(id));

    cKWRefPtr<cIKWWin> made(static_cast<cIKWWin*>(KWWinText::Create()));
    cKWRefPtr<cIKWWinText> asText;
    ASSERT_TRUE(made->QueryInterface(kKWWinTextIID, asText.AsPPVoid()));
    EXPECT_EQ(asText->GetWindow(), made.get());
    void* other = nullptr;
    EXPECT_FALSE(made->QueryInterface(0x12345678, &other));
}

} // namespace
