#include "tests/ui/ClipboardStandIn.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/KeyInputs.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/util/FakeClock.h"

#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Every byte 8 pixels wide; lines break after the last space that fits, at line feeds, or at
// the width. Each fit and each drawn run is noted.
class cEditFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return lineHeight; }
    // Width depends on the byte count alone, so a two-byte character measures 16 pixels. The text
    // itself is not read.
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 8 * length; }
    // Returns how many bytes go on the line. At width 40 there is room for 5, so "aaa bbb ccc" is
    // first cut to "aaa b", then taken back to the space, giving 4. The fourth parameter is
    // ignored and nothing is written through it.
    Uint32 FitLine(const void* text, Uint32 length, Uint32 width, Uint32*, Uint32 mode) override
    {
        fitModes.push_back(mode);
        const char* chars = static_cast<const char*>(text);
        // There is room for at least one byte, even at width 0, so a caller that advances by the
        // result moves forward on any text that is not empty.
        const Uint32 room = std::min(length, std::max<Uint32>(width / 8, 1));
        // Line feeds are looked for first and counted into the line they end, so the next line
        // starts just after the feed: "ab\ncd" gives 3, then 2.
        for (Uint32 i = 0; i < room; ++i)
            if (chars[i] == '\n')
                return i + 1;
        if (room == length)
            return length;
        // The last space in the room stays on this line. A word longer than the room has no space
        // to go back to and is cut at the room.
        for (Uint32 i = room; i > 0; --i)
            if (chars[i - 1] == ' ')
                return i;
        return room;
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    // Paints nothing; it records the call and reports success. Pixel checks therefore see fills,
    // highlight, caret and background without glyphs over them.
    bool DrawText(cIKWBitmap*, Sint32 x, Sint32 y, const void* text, Uint32 length, Uint32 color,
                  Uint32, const KWRect* clip, KWPoint*) override
    {
        // The text is copied, so the record stays readable whatever the caller does with its
        // buffer. A null clip is stored as a default rectangle.
        draws.push_back({x, y, std::string(static_cast<const char*>(text), length), color,
                         clip ? *clip : KWRect{}});
        return true;
    }

    struct sDraw
    {
        Sint32 x, y;
        std::string text;
        Uint32 color;
        KWRect clip;
    };
    // Can be changed between edits; the caret test sets it before Make so that the new edit is
    // laid out with it.
    Sint32 lineHeight = 16;
    std::vector<Uint32> fitModes;
    std::vector<sDraw> draws;
};

// The notify target: keeps every message it is sent.
class cEditTarget final : public KWWin
{
public:
    explicit cEditTarget(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}
    // Accepts whatever arrives without handing it to the base window, so seen lists the messages
    // in order of arrival.
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        seen.push_back(msg);
        return true;
    }
    Uint32 CountOf(Uint32 type) const
    {
        return static_cast<Uint32>(std::count_if(
            seen.begin(), seen.end(), [type](const KWWinMsg& m) { return m.type == type; }));
    }
    std::vector<KWWinMsg> seen;
};

// Events 0 to 3 get the sounds 100 to 103, which lets Sounds turn a played id back into its event
// digit.
constexpr Uint32 kEditSoundBase = 100;
constexpr Uint32 kShift = kKWWinModShift;
constexpr Uint32 kCtrl = kKWWinModControl;
constexpr Uint32 kAlt = kKWWinModAlt;

// A text edit under the draw world's root with the fixed-advance font as the builder's default,
// a sound system, a clipboard and a notify target.
class TextEdit : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        // The font has to be in the builder before Make: an edit built without one has no line
        // table.
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(sounds.get());
        frameWork.AddSystemService(clipboard.get());
        target = new cEditTarget(&manager);
    }
    // Undoes SetUp in reverse. The edit goes first, while its target, the services and the window
    // manager still exist, and the base is torn down last.
    void TearDown() override
    {
        edit.Reset();
        target.Reset();
        frameWork.RemoveSystemService(clipboard.get());
        frameWork.RemoveSystemService(sounds.get());
        cControlDrawWorld::TearDown();
    }
    // The default area leaves 90 pixels for text and shows four 16-pixel lines; many expected
    // numbers below rest on that.
    void Make(Uint32 flags, const char* text, KWRect area = {0, 0, 100, 64})
    {
        // This replaces only the fixture's pointer. An earlier edit would stay under the root, so
        // a second Make needs a Drop before it.
        edit = new KWWinTextEdit(&manager, manager.GetKeyboardState(), flags);
        edit->SetArea(area.left, area.top, area.right, area.bottom);
        root->AddChild(edit.get());
        edit->Init();
        edit->SetNotifyTarget(target.get());
        for (Uint32 event = 0; event < 4; ++event)
            edit->SetSound(event, kEditSoundBase + event);
        // The text goes in after the target and sounds are set. The false argument keeps it from
        // sending a change notification, so the counts in the tests start at zero.
        edit->SetText(text, 0, false);
    }
    // Takes the edit out of the tree, for a test that makes another.
    void Drop()
    {
        // Removal comes before Reset because it needs the pointer. The font, target, sounds and
        // clipboard outlive the edit, along with what they have recorded.
        root->RemoveChild(edit.get());
        edit.Reset();
    }
    // Hands the message straight to the edit, past the window manager, so no focus is needed for
    // it to arrive. The result is the edit's own answer.
    bool Send(const sKeyInput& input)
    {
        return edit->DoWinMsg({input.type, input.word, input.flags, 0});
    }
    std::string Text() { return edit->GetTextData(); }
    // The caret is a byte index, not a character count.
    Uint32 Caret()
    {
        Uint32 index = 0;
        edit->GetInsertIndex(index);
        return index;
    }
    // The events played, in order, as digits.
    std::string Sounds()
    {
        std::string events;
        // Only notes that begin with the 9-character prefix count, and the sound id starts right
        // after it: "create 5 101" adds "1".
        for (const std::string& note : sounds->notes)
            if (note.rfind("create 5 ", 0) == 0)
                events += std::to_string(std::stoul(note.substr(9)) - kEditSoundBase);
        return events;
    }

    // From now on the builder makes real scroll bars as the game's does, with barImage when set,
    // and notes the id, direction, range and value each was asked with.
    void MakeScrollbars()
    {
        // The callback reads barImage when a bar is made, not when it is installed, so a test can
        // change or reset the image between two edits without calling MakeScrollbars again.
        builder->makeScrollbar = [this](Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                        Sint32 value) -> cIKWWinScrollbar*
        {
            barsMade.push_back({Sint32(id), Sint32(direction), minimum, maximum, value});
            auto* bar = new KWWinScrollbar(&manager, manager.GetKeyboardState());
            cIKWWinScrollbar* part = bar->GetScrollbarInterface();
            // This reference goes out with the returned pointer; nothing in the callback itself
            // keeps the bar alive.
            part->AddRef();
            cIKWWinSlider* slider = part->GetSlider();
            slider->SetDirection(Sint32(direction));
            if (barImage)
                slider->SetImage(barImage.get(), nullptr);
            // The range goes in before the value, so that the value is set against its final
            // limits.
            slider->SetMinValue(minimum);
            slider->SetMaxValue(maximum);
            // The id is what lets GetChildByID find the bar's window under the edit.
            bar->SetID(id);
            part->SetValue(value);
            return part;
        };
    }
    static tValueRect Area(cIKWWinScrollbar* bar)
    {
        KWRect area;
        bar->GetWindow()->GetArea(area);
        return ValueRect(area);
    }
    // Gives minimum, maximum, line count and page count, in that order. For 8 lines with 4 visible
    // the expected result is {0, 4, 4, 3}: 8 - 4 = 4 lines to scroll, and a page count that equals
    // 8 / 4 + 1.
    static std::array<Sint32, 4> RangeAndCounts(cIKWWinScrollbar* bar)
    {
        Sint32 minimum = 0, maximum = 0;
        Uint32 lines = 0, pages = 0;
        bar->GetRange(minimum, maximum);
        bar->GetLinePageCount(lines, pages);
        return {minimum, maximum, Sint32(lines), Sint32(pages)};
    }

    cKWRefPtr<cEditFont> font{new cEditFont};
    // While this is null, new bars get no image.
    cKWRefPtr<cKWBitmap> barImage;
    // Grows by one entry for each bar made, across edits, until a test clears it.
    std::vector<std::array<Sint32, 5>> barsMade;
    cKWRefPtr<cSoundSystemStandIn> sounds{new cSoundSystemStandIn};
    cKWRefPtr<cClipboardStandIn> clipboard{new cClipboardStandIn};
    cKWRefPtr<cEditTarget> target;
    cKWRefPtr<KWWinTextEdit> edit;
};

// The change flag is added so that the target can count edits.
constexpr Uint32 kEditFlags = kKWWinTextEditDefaultFlags | kKWWinTextEditNotifyOnChange;

// Model

TEST_F(TextEdit, FlagsAreNormalised)
{
    cKWRefPtr<cIKWWin> made;
    // Attach takes the pointer over without counting it, so the reference that the smart pointer
    // later releases is added by hand.
    made.Attach(static_cast<cIKWWin*>(KWWinTextEdit::Create()));
    made->AddRef();
    cKWRefPtr<cIKWWinTextEdit> registered;
    ASSERT_TRUE(made->QueryInterface(kKWWinTextEditIID, registered.AsPPVoid()));
    EXPECT_EQ(registered->GetFlags(), 0x11ffu);
    const struct
    {
        // Each row replaces the flags of the row before. 0x2000 brings 0x200 with it, 0x200
        // removes 0x2, and 0x2 removes 0x4, while 0x4 without 0x2 is kept.
        Uint32 set, stored;
    } cases[] = {{0x2000, 0x2200}, {0x202, 0x200}, {0x6, 0x2}, {0x5, 0x5}};
    for (const auto& c : cases)
    {
        registered->SetFlags(c.set);
        EXPECT_EQ(registered->GetFlags(), c.stored) << std::hex << c.set;
    }
}

TEST_F(TextEdit, IndicesMapToLinesAndColumns)
{
    Make(kEditFlags, "ab\ncd");
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<Uint32>{0, 3}));
    const struct
    {
        Uint32 index, line, column;
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, 0}, {5, 1, 2}};
    for (const auto& c : cases)
    {
        // No row expects 9, so an output that is left unwritten shows up as a failure.
        Uint32 line = 9, column = 9;
        edit->IndexToLineCol(line, column, c.index);
        EXPECT_EQ(line, c.line) << c.index;
        EXPECT_EQ(column, c.column) << c.index;
    }
    EXPECT_EQ(edit->GetLineLength(0), 3u);
    EXPECT_EQ(edit->GetLineLength(1), 2u);
    Uint32 index = 0;
    EXPECT_FALSE(edit->LineColToIndex(1, 9, index)) << "clamped";
    EXPECT_EQ(index, 5u);
    EXPECT_TRUE(edit->LineColToIndex(1, 1, index));
    EXPECT_EQ(index, 4u);

    edit->SetText("ab\n", 0, false);
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<Uint32>{0, 3})) << "an empty last line";
    Uint32 line = 0, column = 9;
    edit->IndexToLineCol(line, column, 3);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(column, 0u);

    edit->SetText("", 0, false);
    EXPECT_FALSE(edit->LineColToIndex(0, 0, index));
    EXPECT_EQ(edit->GetLineLength(0), 0u);
}

TEST_F(TextEdit, CaretPeriodIsKeptInRange)
{
    Make(kEditFlags, "");
    // Pairs of the period asked for and the one kept: 100 is raised to 250, 20000 is lowered to
    // 10000, and 600 passes unchanged.
    const Uint32 cases[][2] = {{100, 250}, {20000, 10000}, {600, 600}};
    for (const auto& c : cases)
    {
        edit->SetCaretPeriod(c[0]);
        Uint32 period = 0;
        edit->GetCaretPeriod(period);
        EXPECT_EQ(period, c[1]);
    }
}

TEST_F(TextEdit, WordsAndSearches)
{
    Make(kEditFlags, "one two");
    // Each step starts where the last one left the caret. Forward goes to the start of the next
    // word, or to the text end at 7 when there is none; backward goes to the start of a word.
    const Uint32 walk[][2] = {
        {1, 4}, {1, 7}, {static_cast<Uint32>(-1), 4}, {static_cast<Uint32>(-1), 0}};
    for (const auto& step : walk)
    {
        edit->MoveInsertPosByWords(static_cast<Sint32>(step[0]));
        EXPECT_EQ(Caret(), step[1]);
    }
    edit->SetText("abcb", 0, false);
    // Offsets are bytes in "abcb", and 0xffffffff means not found. A backward search tries its own
    // start, so "b" from 3 is found at 3. "cb" lies at 2, before the start of 3, so the forward
    // search misses it. An empty pattern is not found either, even with a start beyond the text.
    const struct
    {
        const char* pattern;
        Uint32 start;
        bool forward;
        Uint32 found;
    } finds[] = {{"b", 0, true, 1},
                 {"b", 3, false, 3},
                 {"x", 0, true, 0xffffffff},
                 {"cb", 3, true, 0xffffffff},
                 {"", 9, false, 0xffffffff}};
    for (const auto& f : finds)
        EXPECT_EQ(edit->Find(f.pattern, Uint32(std::strlen(f.pattern)), f.start, f.forward),
                  f.found)
            << f.pattern << " " << f.start;
}

TEST_F(TextEdit, ColoursByIndexRefuseIndicesAboveEight)
{
    Make(kEditFlags, "");
    const Uint32 native = edit->MapColor(0x12, 0x34, 0x56);
    edit->SetHighlightColorNative(native);
    EXPECT_EQ(edit->GetHighlightColorNative(), native);
    Uint32 argb = 0;
    ASSERT_TRUE(edit->ResetColor(4));
    EXPECT_TRUE(edit->GetColor(4, argb));
    EXPECT_EQ(argb, 0xffffffffu);
    ASSERT_TRUE(edit->ResetColor(6));
    edit->GetColor(6, argb);
    EXPECT_EQ(argb, 0x40000000u);
    EXPECT_FALSE(edit->SetColor(9, 1));
    EXPECT_FALSE(edit->GetColor(9, argb));
    EXPECT_FALSE(edit->ResetColor(9));
    // The native setter is called for its lack of effect; the refusal is checked on the getter
    // that follows.
    edit->SetColorNative(9, 1);
    EXPECT_FALSE(edit->GetColorNative(9, argb));
    // Event 3 is the last one that takes a sound, which is why Make sets exactly four.
    EXPECT_FALSE(edit->SetSound(4, 1));
    EXPECT_TRUE(edit->SetSound(3, 1));
}

TEST_F(TextEdit, AnUnknownFontIdKeepsTheStyle)
{
    Make(kEditFlags, "");
    EXPECT_EQ(edit->GetFontStyle(), font.get());
    // SetFont reports success and the id reads back as 0x777, but the style in use does not
    // change. The id alone is therefore no proof of which font draws the text.
    EXPECT_TRUE(edit->SetFont(0x777));
    EXPECT_EQ(edit->GetFontStyle(), font.get());
    Uint32 id = 0;
    EXPECT_TRUE(edit->GetFont(id));
    EXPECT_EQ(id, 0x777u);
}

// Layout

TEST_F(TextEdit, TextAreaAndLinesFollowTheFont)
{
    Make(kEditFlags | kKWWinTextEditWrapped, "aaa bbb ccc", {0, 0, 50, 64});
    // 50 pixels less 10 of margins leave 40, room for 5 bytes a line, so each word and its space
    // fill a line of their own.
    EXPECT_EQ(edit->GetTextAreaWidth(), 40);
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<Uint32>{0, 4, 8}));
    ASSERT_FALSE(font->fitModes.empty());
    EXPECT_EQ(font->fitModes.back(), 2u);
    // The area is 64 pixels high, so 64 / 16 = 4 lines, although the text has only three.
    EXPECT_EQ(edit->GetVisibleLineCount(), 4u);

    edit->SetArea(0, 0, 100, 64);
    EXPECT_EQ(edit->GetTextAreaWidth(), 90);
    // Too narrow for any text: no wrapping and no division.
    edit->SetArea(0, 0, 10, 64);
    EXPECT_EQ(edit->GetTextAreaWidth(), 0);
    EXPECT_EQ(edit->GetLineStarts(), (std::vector<Uint32>{0}));

    Drop();
    // The font has to be gone before Make, since the edit asks the builder for its default style.
    builder->fonts.erase(kKWFontStyleDefault);
    Make(kEditFlags, "ab\ncd");
    // The line height still answers 16 with no font to ask, so code that divides by it does not
    // meet a zero.
    EXPECT_EQ(edit->GetLineHeight(), 16u);
    EXPECT_EQ(edit->GetLineCount(), 0u) << "no font, no line table";
}

TEST_F(TextEdit, ScrollingByLinesAndPages)
{
    std::string thirty;
    for (int i = 0; i < 29; ++i)
        thirty += "x\n";
    thirty += "x";
    Make(kEditFlags, thirty.c_str(), {0, 0, 100, 160});
    ASSERT_EQ(edit->GetLineCount(), 30u);
    ASSERT_EQ(edit->GetVisibleLineCount(), 10u);
    for (int i = 0; i < 15; ++i)
        edit->ScrollLineDown();
    ASSERT_EQ(edit->GetFirstVisibleLine(), 15u);
    // Without a bar a page moves by the 10 visible lines, from 15 to 25, past the last full page
    // at 20. Another page would start at 35, beyond the text, and is refused. With a bar the view
    // stops at 20 instead, as TheBarsNotificationMovesTheView checks.
    EXPECT_TRUE(edit->ScrollPageDown());
    EXPECT_EQ(edit->GetFirstVisibleLine(), 25u);
    EXPECT_FALSE(edit->ScrollPageDown());
    EXPECT_TRUE(edit->ScrollPageUp());
    EXPECT_EQ(edit->GetFirstVisibleLine(), 15u);
    EXPECT_TRUE(edit->ScrollToBottom());
    EXPECT_EQ(edit->GetFirstVisibleLine(), 20u);
    EXPECT_TRUE(edit->ScrollToTop());
    EXPECT_FALSE(edit->ScrollLineUp());

    const struct
    {
        Sint32 delta;
        Uint32 first;
    } wheel[] = {{120, 4}, {250, 3}, {-99, 5}};
    for (const auto& w : wheel)
    {
        edit->ScrollToTop();
        for (int i = 0; i < 5; ++i)
            edit->ScrollLineDown();
        edit->OnMouseWheel(0, 0, 0, w.delta);
        EXPECT_EQ(edit->GetFirstVisibleLine(), w.first) << w.delta;
    }
}

TEST_F(TextEdit, PointsFindTheNearerSideOfACharacter)
{
    Make(kEditFlags, "abcd");
    // Gutter 5, 8 pixels a byte: 'b' spans 13..21 in window coordinates.
    const struct
    {
        Sint32 x;
        // column is the gap nearest to x, toColumn the character under x. 'b' has its middle at
        // 17, so 16 gives 1 for both, while 18 gives gap 2 but still character 1. Points left or
        // right of the text go to its ends, 0 and 4.
        Uint32 column, toColumn;
    } cases[] = {{16, 1, 1}, {18, 2, 1}, {0, 0, 0}, {-4, 0, 0}, {99, 4, 4}};
    for (const auto& c : cases)
    {
        Uint32 line = 9, column = 9;
        edit->PointToLineCol(line, column, c.x, 3);
        EXPECT_EQ(column, c.column) << c.x;
        edit->XToColumn(0, column, c.x);
        EXPECT_EQ(column, c.toColumn) << c.x;
    }
    Sint32 x = 0, y = 0;
    edit->LineColToPoint(0, 2, x, y);
    // The gutter plus two bytes: 5 + 2 * 8 = 21.
    EXPECT_EQ(x, 21);
    EXPECT_EQ(y, 0);
}

// Scroll bars

using tBarCall = std::array<Sint32, 5>;
using tBarRange = std::array<Sint32, 4>;

TEST_F(TextEdit, AVerticalBarNarrowsTheTextAndItsClip)
{
    barImage = ValueCellStrip(12, 1, 16, 16);
    MakeScrollbars();
    // Eight lines, four visible.
    Make(kEditFlags, "a\nb\nc\nd\ne\nf\ng\nh");
    cIKWWinScrollbar* bar = edit->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    // The vertical bar is asked for with id 0, direction 2 and a starting range of 0 to 100, which
    // the edit then replaces with its own.
    EXPECT_EQ(barsMade, (std::vector<tBarCall>{{0, 2, 0, 100, 0}}));
    EXPECT_EQ(edit->GetChildByID(0), bar->GetWindow());
    // 100 pixels less 10 of margins and 16 for the bar.
    EXPECT_EQ(edit->GetTextAreaWidth(), 74);
    // One pixel right of 100 - 16, as wide as the image cell.
    EXPECT_EQ(Area(bar), (tValueRect{85, 0, 101, 64}));
    EXPECT_EQ(RangeAndCounts(bar), (tBarRange{0, 4, 4, 3}));
    edit->SetArea(0, 0, 100, 64);
    EXPECT_EQ(Area(bar), (tValueRect{85, 0, 101, 64})) << "the same at the next placement";
    // A nine-cell background of 4-pixel cells ends left of the bar.
    const cKWRefPtr<cKWBitmap> frame = ValueCellStrip(3, 3, 4, 4);
    edit->SetBackgroundImage(frame.get(), true);
    Frame();
    ASSERT_FALSE(font->draws.empty());
    // The clip starts at the gutter and ends with the narrowed text: 5 + 74 = 79.
    EXPECT_EQ(ValueRect(font->draws[0].clip), (tValueRect{5, 0, 79, 64}));
    // Cells are numbered row by row, so the middle row of the three-by-three frame holds 3, 4 and
    // 5. Cell 5 here shows that the frame's right edge lies beside the bar and not under it.
    EXPECT_EQ(Pixel(82, 30), ValueCellColor(5)) << "the right edge";
    EXPECT_EQ(Pixel(78, 30), ValueCellColor(4)) << "the centre";

    // The image reaches the bar at once; an empty rectangle stands for the whole image, whose
    // vertical cells follow the six horizontal ones.
    const cKWRefPtr<cKWBitmap> wider = ValueCellStrip(12, 1, 20, 20);
    const struct
    {
        KWRect rect;
        // Twelve cells share the rectangle's width. The whole image is 240 wide, so cells are 20
        // wide and the seventh starts at 120; a rectangle 120 wide gives cells of 10 and a start
        // at 60.
        tValueRect cell;
    } images[] = {{{}, {120, 0, 140, 20}}, {{0, 0, 120, 20}, {60, 0, 70, 20}}};
    for (const auto& c : images)
    {
        EXPECT_TRUE(edit->SetVScrollImage(wider.get(), c.rect));
        KWRect cell;
        cIKWBitmap* image = nullptr;
        Uint32 reserved = 1;
        ASSERT_TRUE(bar->GetImage(cell, image, reserved));
        EXPECT_EQ(image, wider.get());
        EXPECT_EQ(ValueRect(cell), c.cell);
    }

    // Without an image a bar takes the area it is given: placed again and again, it keeps
    // its width all the same.
    Drop();
    // The callback installed above stays in place, and the next bar it makes finds no image.
    barImage.Reset();
    Make(kEditFlags, "a\nb\nc\nd\ne\nf\ng\nh");
    bar = edit->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    // Without an image cell to fix the width, the bar's own width is taken as the reference for
    // the checks below.
    const Sint32 width = bar->GetWindow()->GetWidth();
    ASSERT_GT(width, 0);
    for (int i = 0; i < 3; ++i)
        edit->SetArea(0, 0, 100, 64);
    EXPECT_EQ(bar->GetWindow()->GetWidth(), width);
    EXPECT_EQ(edit->GetTextAreaWidth(), 90 - width);
}

TEST_F(TextEdit, BarsComeAndGoAsLinesCrossTheVisibleCount)
{
    barImage = ValueCellStrip(12, 1, 16, 16);
    MakeScrollbars();
    // With wrapping off only line feeds make lines, and with no horizontal bar the view keeps its
    // four lines.
    Make(kEditFlags & ~kKWWinTextEditWrapped & ~kKWWinTextEditHScrollbar, "a\nb\nc\nd");
    const struct
    {
        const char* name;
        // The steps run in order on one edit, each on the text the last one left. The first text
        // is 7 bytes long, so "\ne" goes in at 7 and "\nf\ng" at 9. Deleting 6 bytes from 7 then
        // brings back the first text.
        std::function<void()> step;
        Uint32 lines;
        bool bar;
        Sint32 most;
    } steps[] = {
        {"four lines fit in four", [] {}, 4, false, 0},
        {"a fifth line", [&] { edit->InsertText("\ne", 2, 7); }, 5, true, 1},
        {"two more", [&] { edit->InsertText("\nf\ng", 4, 9); }, 7, true, 3},
        {"deleted back to four", [&] { edit->DeleteRange(7, 6, nullptr); }, 4, false, 0},
        {"a typed line feed",
         [&]
         {
             edit->SetInsertIndex(7);
             // A typed carriage return goes in as a line feed, and the empty line after it counts
             // as the fifth.
             Send(Char('\r'));
         },
         5, true, 1},
        {"a backspace", [&] { Send(Key(0x08)); }, 4, false, 0},
        {"a new text", [&] { edit->SetText("1\n2\n3\n4\n5\n6", 0, false); }, 6, true, 2},
        {"an empty text", [&] { edit->SetText("", 0, false); }, 0, false, 0},
    };
    // Holds a reference to the bar window of the step before, so that it can still be examined
    // after the edit has let it go.
    cKWRefPtr<cIKWWin> shown;
    for (const auto& s : steps)
    {
        s.step();
        EXPECT_EQ(edit->GetLineCount(), s.lines) << s.name;
        cIKWWinScrollbar* bar = edit->GetVScrollbar();
        ASSERT_EQ(bar != nullptr, s.bar) << s.name;
        EXPECT_EQ(edit->GetChildByID(0), bar ? bar->GetWindow() : nullptr) << s.name;
        EXPECT_EQ(edit->GetTextAreaWidth(), s.bar ? 74 : 90) << s.name;
        if (bar)
            EXPECT_EQ(RangeAndCounts(bar)[1], s.most) << s.name;
        else if (shown)
        {
            EXPECT_EQ(shown->GetParent(), nullptr) << s.name << ": destroyed";
            EXPECT_FALSE(shown->GetFlag(kKWWinFlagInitialized)) << s.name;
        }
        shown = bar ? bar->GetWindow() : nullptr;
    }
    // One bar each for the fifth line, the typed line feed and the new text. Going from five lines
    // to seven keeps the bar that is there.
    EXPECT_EQ(barsMade.size(), 3u);

    // A horizontal bar while a line is wider than the text area; it takes a line of the view.
    Drop();
    barsMade.clear();
    Make(kEditFlags & ~kKWWinTextEditWrapped & ~kKWWinTextEditVScrollbar, "short");
    EXPECT_EQ(edit->GetHScrollbar(), nullptr);
    EXPECT_EQ(edit->GetVisibleLineCount(), 4u);
    edit->SetText("abcdefghijkl\nx", 0, false);
    cIKWWinScrollbar* bar = edit->GetHScrollbar();
    ASSERT_NE(bar, nullptr);
    // The horizontal bar has id 1 and direction 1, against 0 and 2 for the vertical one.
    EXPECT_EQ(barsMade, (std::vector<tBarCall>{{1, 1, 0, 100, 0}}));
    EXPECT_EQ(Area(bar), (tValueRect{0, 48, 100, 64}));
    // The bar takes 16 of the 64 pixels, which leaves 48 / 16 = 3 lines.
    EXPECT_EQ(edit->GetVisibleLineCount(), 3u);
    // The widest line, its line feed included, is 104 pixels: 14 beyond the text area.
    EXPECT_EQ(RangeAndCounts(bar), (tBarRange{0, 14, 14, 2}));
    edit->DeleteRange(0, 4, nullptr);
    EXPECT_EQ(edit->GetHScrollbar(), nullptr);
    EXPECT_EQ(edit->GetVisibleLineCount(), 4u);
}

TEST_F(TextEdit, TheBarsNotificationMovesTheView)
{
    barImage = ValueCellStrip(12, 1, 16, 16);
    MakeScrollbars();
    std::string thirty;
    // Each line holds its own number, so the first text drawn tells which line is on top.
    for (int i = 0; i < 30; ++i)
        thirty += std::to_string(i) + (i < 29 ? "\n" : "");
    Make(kEditFlags, thirty.c_str(), {0, 0, 100, 160});
    ASSERT_EQ(edit->GetVisibleLineCount(), 10u);
    cIKWWinScrollbar* bar = edit->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(RangeAndCounts(bar), (tBarRange{0, 20, 20, 4}));

    // The bar tells its parent, and its value becomes the first visible line.
    EXPECT_TRUE(bar->SetValue(7));
    EXPECT_EQ(edit->GetFirstVisibleLine(), 7u);
    font->draws.clear();
    Frame();
    ASSERT_FALSE(font->draws.empty());
    // The run is drawn without its line feed, although the feed counts in the line's length.
    EXPECT_EQ(font->draws[0].text, "7");
    EXPECT_EQ(font->draws[0].y, 0);

    // The edit's own scrolling moves the bar.
    EXPECT_TRUE(edit->ScrollLineDown());
    EXPECT_EQ(bar->GetValue(), 8);
    edit->OnMouseWheel(0, 0, 0, 120);
    EXPECT_EQ(bar->GetValue(), 7);
    // So does the caret scrolled into view.
    Send(Key(0x23, kCtrl));
    EXPECT_EQ(edit->GetFirstVisibleLine(), 20u);
    EXPECT_EQ(bar->GetValue(), 20);
    // A page past the last full one comes back from the bar as its end.
    EXPECT_TRUE(edit->ScrollToTop());
    EXPECT_EQ(bar->GetValue(), 0);
    // From 15 a page would reach 25. The bar holds its value to its maximum of 20, and that value
    // comes back as the first visible line.
    bar->SetValue(15);
    EXPECT_TRUE(edit->ScrollPageDown());
    EXPECT_EQ(edit->GetFirstVisibleLine(), 20u);
    EXPECT_EQ(bar->GetValue(), 20);

    // The horizontal bar's value is the horizontal scroll in pixels.
    Drop();
    Make(kEditFlags & ~kKWWinTextEditWrapped & ~kKWWinTextEditVScrollbar, "abcdefghijklmnop");
    cIKWWinScrollbar* across = edit->GetHScrollbar();
    ASSERT_NE(across, nullptr);
    EXPECT_TRUE(across->SetValue(8));
    EXPECT_EQ(edit->GetHScrollPixels(), 8);
    Sint32 x = 0, y = 0;
    edit->LineColToPoint(0, 1, x, y);
    // Scrolled by 8 pixels, column 1 stands where column 0 was: 5 + 8 - 8 = 5.
    EXPECT_EQ(x, 5);
    EXPECT_TRUE(edit->ScrollRight());
    // One step to the right is 16 pixels, and 24 is still inside the 128 - 90 = 38 that can be
    // scrolled.
    EXPECT_EQ(across->GetValue(), 24);
    // A notification for a bar the edit does not have is taken and changes nothing.
    EXPECT_TRUE(edit->DoWinMsg({kKWWinMsgNotify, kKWSliderChanged, 0, 0}));
    EXPECT_EQ(edit->GetFirstVisibleLine(), 0u);
    EXPECT_EQ(edit->GetHScrollPixels(), 24);
}

// Editing

TEST_F(TextEdit, InsertionsPassTheFiltersAndTheLimit)
{
    Make(kEditFlags | kKWWinTextEditSingleLine, "");
    // The result counts the bytes that went in, not those passed: the feed is dropped, so 2 of 3.
    EXPECT_EQ(edit->InsertText("a\nb", 3, 0), 2u);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Sounds(), "0") << "a dropped line feed";

    const struct
    {
        const char* inserted;
        Uint32 returned;
        // The limit leaves room for 2 bytes after "abc". "defg" is cut to 2. In the second row the
        // limit falls inside a two-byte character, which goes in whole, so the length becomes 6.
        // Inserting nothing is silent.
        Uint32 length;
    } cases[] = {{"defg", 2, 5}, {"d\xc3\xa9", 3, 6}, {"", 0, 3}};
    for (const auto& c : cases)
    {
        sounds->notes.clear();
        edit->SetText("abc", 0, false);
        // The limit is set after the text and stays in force, so the check after the loop still
        // meets it.
        edit->SetMaxText(5);
        EXPECT_EQ(edit->InsertText(c.inserted, Uint32(std::strlen(c.inserted)), 3), c.returned)
            << c.inserted;
        EXPECT_EQ(edit->GetTextLength(), c.length) << c.inserted;
        EXPECT_EQ(Sounds(), c.returned == 3 || c.returned == 2 ? "1" : "") << c.inserted;
    }
    edit->SetText("abcde", 0, false);
    EXPECT_EQ(edit->InsertText("f", 1, 5), 0u) << "already at the limit";
    EXPECT_EQ(Text(), "abcde");
}

TEST_F(TextEdit, DeletionsKeepTheSelectionInsideTheText)
{
    Make(kEditFlags, "abcdef");
    edit->SetSelection(2, 6);
    // Only 5 bytes follow index 1, so the count of 9 is cut to 5. Both ends of the selection lay
    // beyond the new text end and are brought back to 1.
    EXPECT_EQ(edit->DeleteRange(1, 9, nullptr), 5u);
    Uint32 anchor = 9, end = 9;
    edit->GetSelection(anchor, end);
    EXPECT_EQ(anchor, 1u);
    EXPECT_EQ(end, 1u);
    EXPECT_TRUE(edit->DeleteChar(0, true, nullptr));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(edit->DeleteChar(0, true, nullptr)) << "nothing to delete";
    EXPECT_EQ(edit->DeleteRange(0, 1, nullptr), 0u);
    edit->GetSelection(anchor, end);
    EXPECT_EQ(end, 0u);
}

TEST_F(TextEdit, TypingOverASelectionIsOneUndoRecord)
{
    Make(kEditFlags, "hello world");
    edit->SetSelection(6, 11);
    Send(Char('x'));
    EXPECT_EQ(Text(), "hello x");
    // The key removes five bytes and adds one, yet a single Undo has to bring both back, together
    // with the selection and caret from before the key.
    ASSERT_EQ(edit->GetUndoCount(), 1u);
    ASSERT_TRUE(edit->Undo());
    EXPECT_EQ(Text(), "hello world");
    Uint32 anchor = 0, end = 0;
    edit->GetSelection(anchor, end);
    EXPECT_EQ(anchor, 6u);
    EXPECT_EQ(end, 11u);
    EXPECT_EQ(Caret(), 11u);
    ASSERT_TRUE(edit->Redo());
    EXPECT_EQ(Text(), "hello x");
    EXPECT_EQ(Caret(), 7u);
    EXPECT_EQ(target->CountOf(kKWMsgTextEditChanged), 1u) << "undo and redo send nothing";

    edit->SetText("again", 0, false);
    EXPECT_FALSE(edit->Undo()) << "a new text empties the lists";
    EXPECT_FALSE(edit->Redo());

    // With undo switched off, typing still changes the text but leaves no record behind.
    edit->RemoveFlags(kKWWinTextEditAllowUndo);
    Send(Char('y'));
    EXPECT_EQ(edit->GetUndoCount(), 0u);
    EXPECT_FALSE(edit->Undo());
}

TEST_F(TextEdit, TheUndoListKeepsToItsBound)
{
    const struct
    {
        Uint32 maxUndo;
        bool deleting;
        // The number of records after each key; every key adds its own record. With a bound of 8
        // the ninth key leaves 7, so trimming goes below the bound and not just back to it. With 2
        // asked for, the list still grows to 4 and stays there.
        std::vector<Uint32> counts;
    } cases[] = {
        {8, false, {1, 2, 3, 4, 5, 6, 7, 8, 7}},
        {2, false, {1, 2, 3, 4, 4, 4}},
        // Deletions trim as insertions do.
        {8, true, {1, 2, 3, 4, 5, 6, 7, 8, 7, 8, 7}},
    };
    for (const auto& c : cases)
    {
        Make(kEditFlags, "abcdefghijklmnop");
        edit->SetMaxUndo(c.maxUndo);
        // The caret starts at the end, where 16 bytes are enough for the 11 backspaces of the
        // longest row.
        edit->SetInsertIndex(16);
        std::vector<Uint32> counts;
        for (size_t i = 0; i < c.counts.size(); ++i)
        {
            Send(c.deleting ? Key(0x08) : Char('z'));
            counts.push_back(edit->GetUndoCount());
        }
        EXPECT_EQ(counts, c.counts) << c.maxUndo << " " << c.deleting;
        Drop();
    }
}

TEST_F(TextEdit, Clipboard)
{
    Make(kEditFlags, "abcd");
    edit->SetSelection(1, 3);
    // Copying keeps the selection, so the paste that follows replaces "bc".
    Send(Key('C', kCtrl));
    EXPECT_EQ(clipboard->text, "bc");
    clipboard->text = "xy";
    Send(Key('V', kCtrl));
    EXPECT_EQ(Text(), "axyd");
    Send(Key('V', kCtrl | kShift));
    EXPECT_EQ(Text(), "axyd") << "Ctrl alone";
    // A complete "b" followed by two bytes of a three-byte character. Only the "b" goes in, and
    // event 0 reports the loss.
    clipboard->text = "b\xe2\x82";
    sounds->notes.clear();
    Send(Key('V', kCtrl));
    EXPECT_EQ(Text(), "axybd") << "a broken tail is dropped";
    EXPECT_EQ(Sounds(), "0");
    EXPECT_EQ(Caret(), 4u);
    // Gives the clipboard a known text again, so that the password check can tell a refused copy
    // from one that wrote something.
    clipboard->text = "xy";

    edit->SetText("secret", 0, false);
    edit->AddFlags(kKWWinTextEditPasswordMode);
    edit->SetSelection(0, 6);
    Send(Key('C', kCtrl));
    EXPECT_EQ(clipboard->text, "xy") << "never copied from a password";

    Drop();
    Make(kEditFlags & ~kKWWinTextEditEditable, "abc");
    edit->SetInsertIndex(1);
    Send(Key('V', kCtrl));
    EXPECT_EQ(Text(), "axybc") << "pasted into a read-only edit";
}

// Input

TEST_F(TextEdit, KeyAndCharacterSequences)
{
    const struct
    {
        const char* name;
        Uint32 flags;
        const char* text;
        Uint32 caret;
        // The order matters where a character spans several inputs. After 0xe2 and 0x82 the 'x' is
        // taken as the third byte, so it is lost with them. After 0xff the 'c' starts afresh and
        // is typed.
        std::vector<sKeyInput> inputs;
        const char* result;
        Uint32 caretAfter, anchor, end;
        // Counts notifications, not differences in the text: Backspace at the start of "ab"
        // changes nothing and still expects one.
        Uint32 changes;
        // Digits of the events played. In these rows 0 stands for bytes the filters dropped, 1 for
        // an edit with nothing to insert or delete, 2 for a caret that cannot move and 3 for an
        // undo with no record.
        const char* played;
    } cases[] = {
        {"return adds a line feed", kEditFlags, "ab", 2, {Char('\r')}, "ab\n", 3, 3, 3, 1, ""},
        {"tab ignored", kEditFlags, "ab", 1, {Char('\t')}, "ab", 1, 1, 1, 0, ""},
        {"shift+right selects",
         kEditFlags,
         "abcdef",
         0,
         {Key(0x27, kShift), Key(0x27, kShift), Key(0x27, kShift)},
         "abcdef",
         3,
         0,
         3,
         0,
         ""},
        {"alt+right stops at the line end",
         kEditFlags,
         "ab cd\nef",
         1,
         {Key(0x27, kAlt), Key(0x27, kAlt)},
         "ab cd\nef",
         5,
         5,
         5,
         0,
         ""},
        {"end stops before the line feed",
         kEditFlags,
         "ab\ncd",
         0,
         {Key(0x23)},
         "ab\ncd",
         2,
         2,
         2,
         0,
         ""},
        {"ctrl+end goes to the text end",
         kEditFlags,
         "ab\ncd",
         0,
         {Key(0x23, kCtrl)},
         "ab\ncd",
         5,
         5,
         5,
         0,
         ""},
        {"ctrl+end at the end of the last line",
         kEditFlags,
         "ab\ncd",
         5,
         {Key(0x23, kCtrl)},
         "ab\ncd",
         5,
         5,
         5,
         0,
         ""},
        {"down keeps the first x",
         kEditFlags,
         "abcdef\nab\nabcdef",
         5,
         {Key(0x28), Key(0x28)},
         "abcdef\nab\nabcdef",
         14,
         14,
         14,
         0,
         ""},
        {"backspace takes a whole character",
         kEditFlags,
         "a\xc3\xa9",
         3,
         {Key(0x08)},
         "a",
         1,
         1,
         1,
         1,
         ""},
        {"backspace at the start", kEditFlags, "ab", 0, {Key(0x08)}, "ab", 0, 0, 0, 1, "1"},
        {"delete at the end", kEditFlags, "ab", 2, {Key(0x2e)}, "ab", 2, 2, 2, 1, "1"},
        {"left at the start", kEditFlags, "ab", 0, {Key(0x25)}, "ab", 0, 0, 0, 0, "2"},
        {"up on the first line", kEditFlags, "ab", 1, {Key(0x26)}, "ab", 1, 1, 1, 0, "2"},
        {"empty undo", kEditFlags, "ab", 1, {Key('Z', kCtrl)}, "ab", 1, 1, 1, 0, "3"},
        {"cut with nothing selected",
         kEditFlags,
         "abc",
         1,
         {Key('X', kCtrl)},
         "ac",
         1,
         1,
         1,
         1,
         ""},
        {"overwrite", kEditFlags, "abc", 0, {Key(0x2d), Char('x')}, "xbc", 1, 1, 1, 1, ""},
        {"read-only takes no typing",
         kEditFlags & ~kKWWinTextEditEditable,
         "ab",
         0,
         {Char('x'), Key(0x2e), Key(0x27)},
         "ab",
         0,
         0,
         0,
         0,
         ""},
        {"single-line return collapses",
         kEditFlags | kKWWinTextEditSingleLine,
         "abc",
         3,
         {Key(0x25, kShift), Char('\r')},
         "abc",
         2,
         2,
         2,
         0,
         ""},
        // Broken UTF-8 is dropped whole by the filters: event 0, and event 1 for nothing typed.
        {"truncated character typed",
         kEditFlags,
         "ab",
         2,
         {Char(0xe2), Char(0x82), Char('x')},
         "ab",
         2,
         2,
         2,
         1,
         "01"},
        {"bad lead byte typed",
         kEditFlags,
         "ab",
         2,
         {Char(0xff), Char('c')},
         "abc",
         3,
         3,
         3,
         2,
         "01"},
    };
    for (const auto& c : cases)
    {
        Make(c.flags, c.text);
        edit->SetInsertIndex(c.caret);
        // Collapsing the selection at the caret makes the plain movements start without one, and
        // gives Shift its anchor.
        edit->SetSelection(c.caret, c.caret);
        // The records are emptied after the preparation, so that only the row's own inputs are
        // counted.
        sounds->notes.clear();
        target->seen.clear();
        for (const sKeyInput& input : c.inputs)
            Send(input);
        Uint32 anchor = 0, end = 0;
        edit->GetSelection(anchor, end);
        EXPECT_EQ(Text(), c.result) << c.name;
        EXPECT_EQ(Caret(), c.caretAfter) << c.name;
        EXPECT_EQ(anchor, c.anchor) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(target->CountOf(kKWMsgTextEditChanged), c.changes) << c.name;
        EXPECT_EQ(Sounds(), c.played) << c.name;
        Drop();
    }
}

TEST_F(TextEdit, MultiByteCharactersAreTypedOnTheirLastByte)
{
    Make(kEditFlags, "");
    // True here means the byte was kept and more are awaited. The text does not change until the
    // third byte completes the character, and that call returns false.
    EXPECT_TRUE(edit->OnChar(0xe2));
    EXPECT_TRUE(edit->OnChar(0x82));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(edit->OnChar(0xac));
    EXPECT_EQ(Text(), "\xe2\x82\xac");
    EXPECT_EQ(Caret(), 3u);
}

TEST_F(TextEdit, EveryKeyIsConsumed)
{
    for (const Uint32 flags : {kEditFlags, kEditFlags & ~kKWWinTextEditEditable})
    {
        Make(flags, "ab");
        // Consumed means that DoWinMsg returns true. The read-only edit has to do the same,
        // including for keys that would edit.
        for (const Uint32 key : {0x70u, 0x41u, 0x25u, 0x21u, 0x2du})
            EXPECT_TRUE(Send(Key(key))) << std::hex << key << " " << flags;
        Drop();
    }
}

TEST_F(TextEdit, ReturnAndFocusNotify)
{
    Make(kEditFlags | kKWWinTextEditNotifyOnReturn | kKWWinTextEditNotifyOnLostFocus |
             kKWWinTextEditNotifyOnFocus,
         "ab");
    Send(Key(0x0d));
    ASSERT_EQ(target->CountOf(kKWMsgTextEditKey), 1u);
    // Refers into the target's vector, where the next message may move the elements, so it is read
    // before anything else is sent.
    const KWWinMsg& key = target->seen.back();
    // The first word carries the edit's cIKWWinTextEdit pointer. The cast matters because that
    // interface need not have the same address as the object.
    EXPECT_EQ(key.word1,
              reinterpret_cast<std::uintptr_t>(static_cast<cIKWWinTextEdit*>(edit.get())));
    EXPECT_EQ(key.word2, 0x0du);
    edit->OnFocusGained(nullptr);
    edit->OnFocusLost(nullptr);
    EXPECT_EQ(target->CountOf(kKWMsgTextEditFocusGained), 1u);
    EXPECT_EQ(target->CountOf(kKWMsgTextEditFocusLost), 1u);
    edit->SetText("new", 0, true);
    // Only the SetText with a true last argument counts here; the Return key and the focus calls
    // have sent no change.
    EXPECT_EQ(target->CountOf(kKWMsgTextEditChanged), 1u);
}

TEST_F(TextEdit, DoubleClickSelectsAWordWithoutTripleClicks)
{
    // Time stands still unless the test advances it, so the 100 milliseconds between the clicks
    // are exact.
    cFakeClock clock;
    Make(kEditFlags, "one two three");
    // 'w' of "two" spans 45..53.
    edit->OnMouseDownL(47, 3, 0);
    edit->OnMouseUpL(47, 3, 0);
    clock.AdvanceMilliseconds(100);
    // The second press falls on index 5 and selects the word around it, 4 to 7, without the space
    // that follows.
    edit->OnMouseDownL(47, 3, 0);
    Uint32 anchor = 0, end = 0;
    edit->GetSelection(anchor, end);
    EXPECT_EQ(anchor, 4u);
    EXPECT_EQ(end, 7u);
    edit->OnMouseUpL(47, 3, 0);
    clock.AdvanceMilliseconds(100);
    edit->OnMouseDownL(47, 3, 0);
    edit->GetSelection(anchor, end);
    // At x 47 the left side of 'w' is nearer, 45 against 53, so the caret goes to 5.
    EXPECT_EQ(anchor, 5u) << "a third click only places the caret";
    EXPECT_EQ(end, 5u);
}

TEST_F(TextEdit, HeldOutsideTheViewScrollsAndSelects)
{
    std::string lines;
    for (int i = 0; i < 29; ++i)
        lines += "x\n";
    Make(kEditFlags, lines.c_str(), {0, 0, 100, 160});
    for (int i = 0; i < 5; ++i)
        edit->ScrollLineDown();
    edit->OnMouseDownL(20, 20, 0);
    ASSERT_EQ(manager.capture, edit.get());
    const Uint32 caret = Caret();
    manager.posted.clear();
    // The timer callback only posts a message; scrolling happens when the edit receives it. The
    // test delivers it by hand, as often as it needs.
    KWWinTextEdit::OnAutoScrollTimer(edit.get());
    ASSERT_EQ(manager.posted.size(), 1u);
    EXPECT_EQ(manager.posted[0].second.type, kKWMsgTextEditAutoScroll);
    manager.cursorInWindow[0] = 20;
    // Ten pixels above the window, so each delivery scrolls up by one line.
    manager.cursorInWindow[1] = -10;
    for (Uint32 expected : {4u, 3u})
    {
        edit->DoWinMsg(manager.posted[0].second);
        EXPECT_EQ(edit->GetFirstVisibleLine(), expected);
    }
    Uint32 anchor = 0, end = 0;
    edit->GetSelection(anchor, end);
    EXPECT_EQ(anchor, caret);
    EXPECT_EQ(end, 7u) << "the selection follows to line 3";
    edit->OnMouseUpL(20, -10, 0);
    // The release gave up the capture, so a message still on its way when the button goes up no
    // longer scrolls.
    edit->DoWinMsg(manager.posted[0].second);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 3u) << "nothing without the capture";
}

TEST_F(TextEdit, TheCaretBlinksThroughPostedMessages)
{
    Make(kEditFlags, "ab");
    KWWinTextEdit::OnCaretTimer(edit.get());
    ASSERT_FALSE(manager.posted.empty());
    // A copy, not a reference, since the list of posted messages may grow while the message is
    // delivered again and again.
    const KWWinMsg blink = manager.posted.back().second;
    EXPECT_EQ(blink.type, kKWMsgTextEditCaretBlink);
    edit->DoWinMsg(blink);
    // Without the focus the message leaves the caret off; with it, each delivery switches the
    // phase.
    EXPECT_FALSE(edit->IsCaretPhaseOn()) << "only with the focus";
    manager.focus = edit.get();
    edit->DoWinMsg(blink);
    EXPECT_TRUE(edit->IsCaretPhaseOn());
    edit->DoWinMsg(blink);
    EXPECT_FALSE(edit->IsCaretPhaseOn());
}

// Drawing

TEST_F(TextEdit, CaretWidthFollowsTheLineHeight)
{
    for (const Sint32 height : {16, 24})
    {
        // Set before Make, so that the edit takes its line height from the changed font.
        font->lineHeight = height;
        Make(kEditFlags, "ab", {10, 10, 110, 58});
        edit->SetColor(kKWWinTextEditColorCaret, 0xffff0000);
        edit->SetInsertIndex(1);
        manager.focus = edit.get();
        // Left moves the caret from index 1 to 0, where it is drawn at 10 + 5 = 15. At its old
        // place, x 23, no caret colour may remain.
        Send(Key(0x25));
        // Wipes the pixels of the previous height, which would otherwise stay on the screen.
        system->screen->Clear(0, nullptr);
        Frame();
        // The caret's column stands before the second character, one line high inside the
        // window's top and bottom rows.
        for (Uint32 y = 8; y < 40; ++y)
        {
            // The window starts at row 10 and the caret one row lower. Height 16 gives rows 11 to
            // 25, height 24 rows 11 to 33.
            const bool inside = y >= 11 && y < Uint32(10 + height);
            EXPECT_EQ(Pixel(15, y) == 0xff0000u, inside) << height << " " << y;
        }
        EXPECT_NE(Pixel(23, 14), 0xff0000u);
        Drop();
    }
}

TEST_F(TextEdit, SelectionIsHighlightedOnlyWithTheFocus)
{
    Make(kEditFlags, "abcd", {10, 10, 110, 58});
    edit->SetColor(kKWWinTextEditColorHighlight, 0xff0000ff);
    edit->SetSelection(1, 3);
    manager.focus = edit.get();
    Frame();
    // 'b' and 'c' span 23..39 on the screen.
    EXPECT_EQ(Pixel(30, 15), 0x0000ffu);
    EXPECT_EQ(Pixel(20, 15), 0xffffffu) << "the fill colour";
    EXPECT_EQ(Pixel(41, 15), 0xffffffu);
    ASSERT_GE(font->draws.size(), 2u);
    // The whole line is drawn first and the selected part again over the highlight, so these are
    // the last two runs.
    EXPECT_EQ(font->draws[font->draws.size() - 2].text, "abcd");
    EXPECT_EQ(font->draws.back().text, "bc");
    EXPECT_EQ(font->draws.back().x, 23);

    manager.focus = nullptr;
    font->draws.clear();
    // The focus is changed directly on the manager, so the edit has to be told to draw itself
    // again.
    edit->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(30, 15), 0xffffffu);
    ASSERT_EQ(font->draws.size(), 1u);
    EXPECT_EQ(font->draws[0].text, "abcd");
}

TEST_F(TextEdit, PasswordsShowOneMaskByteACharacter)
{
    // Six bytes, three characters.
    Make(kEditFlags, "", {0, 0, 40, 20});
    // The flag goes on before the text, and brings single-line mode with it.
    edit->AddFlags(kKWWinTextEditPasswordMode);
    ASSERT_TRUE(edit->HasFlags(kKWWinTextEditSingleLine));
    // The literal is split because "\xaca" would be read as one longer hexadecimal escape. The
    // bytes are a two-byte character, a three-byte one and "a".
    edit->SetText("\xc3\xa9\xe2\x82\xac"
                  "a",
                  0, false);
    ASSERT_EQ(edit->GetTextLength(), 6u) << Text();
    Frame();
    ASSERT_FALSE(font->draws.empty());
    EXPECT_EQ(font->draws.back().text, "***");
    Uint32 line = 0, column = 0;
    // 20 less the gutter is 15, nearest to the end of the second mask byte at 16. Two characters
    // are 2 + 3 = 5 bytes.
    edit->PointToLineCol(line, column, 20, 3);
    EXPECT_EQ(column, 5u) << "two characters of the mask are five bytes of the text";
    edit->PointToLineCol(line, column, 99, 3);
    EXPECT_EQ(column, 6u);
    Sint32 x = 0, y = 0;
    edit->LineColToPoint(0, 6, x, y);
    // Three mask bytes stand before the end, whatever the six bytes behind them: 5 + 3 * 8 = 29.
    EXPECT_EQ(x, 29);
    // Longer than the 30-pixel text area: scrolled by characters, never past the mask.
    edit->SetInsertIndex(6);
    for (int i = 0; i < 4; ++i)
        Send(Char('q'));
    font->draws.clear();
    edit->Invalidate();
    Frame();
    ASSERT_FALSE(font->draws.empty());
    // Four more characters make seven in ten bytes. A run of more than 7 would mean that bytes had
    // been counted instead of characters.
    EXPECT_LE(font->draws.back().text.size(), 7u);
    EXPECT_EQ(font->draws.back().text.find_first_not_of('*'), std::string::npos);
}

} // namespace
