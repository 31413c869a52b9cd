#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"

#include "app/VYRGameHelpers.h"
#include "app/cVYRPopupListWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The manager's modal loop draws one frame a turn until a result for the run is posted.
class ModalHelpers : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        // The result is looked for before the frame is drawn, so frames ends as the number of
        // frames drawn before the result was there: 0 if it was posted before the loop began. The
        // limit of 50 turns a run that does not end into a failed test instead of a hang.
        manager->modalLoop = [this](cIKWWin* key)
        {
            for (frames = 0; frames < 50; ++frames)
            {
                const Sint32 result = PostedModalResult(kNone);
                if (result != kNone)
                    return result;
                if (onFrame)
                    onFrame(key);
                // A wait counted in frames gets on only through this call, as the loop does
                // nothing else with the window.
                key->Redraw();
            }
            return kNone;
        };
    }

    // Has to differ from every result the helpers post here, which are -1, 0 and row numbers.
    static constexpr Sint32 kNone = -1000;
    int frames = 0;
    std::function<void(cIKWWin*)> onFrame;
};

std::vector<cPXString> _Entries(std::initializer_list<const char*> texts)
{
    std::vector<cPXString> entries;
    for (const char* text : texts)
        entries.emplace_back(text);
    return entries;
}

} // namespace

TEST_F(ModalHelpers, AModalWaitLastsItsFramesOrEndsAtOnce)
{
    const struct
    {
        // A count of 3 draws three frames and its result is found at the fourth look. A count of 1
        // or 0 draws none, and neither does one millisecond.
        Uint32 count;
        bool milliseconds;
        int frames;
    } cases[] = {
        {1, true, 0}, {3, false, 3}, {1, false, 0}, {0, false, 0}, {0, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + (c.milliseconds ? " ms" : " frames"));
        // A result left from the previous case would end the next loop before its first frame.
        manager->inputs.clear();
        VYRModalWait(c.count, c.milliseconds);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(PostedModalResult(kNone), 0);
    }
}

// A wait says whether it ran whole: once the game quits, during the wait or before it, a loop of
// waits ends on its answer.
TEST_F(ModalHelpers, AModalWaitSaysWhenTheGameQuits)
{
    EXPECT_TRUE(VYRModalWait(3, false));
    manager->inputs.clear();
    onFrame = [this](cIKWWin*)
    {
        // Frame 1 is the second one. The wait still draws its third frame, and only its answer
        // tells of the quit.
        if (frames == 1)
            frameWork.Quit(0);
    };
    EXPECT_FALSE(VYRModalWait(3, false)) << "the quit came during the wait";
    EXPECT_EQ(frames, 3) << "the stand-in's loop ends when the wait does";
    manager->inputs.clear();
    // The hook has to go, or it would call Quit again; this part is about a quit that came
    // earlier.
    onFrame = nullptr;
    EXPECT_FALSE(VYRModalWait(3, false)) << "the game quits already";
    EXPECT_TRUE(VYRGameIsQuitting());
}

TEST_F(ModalHelpers, AListChoiceAnswersTheClickedRowOrMinusOne)
{
    const std::vector<cPXString> entries = _Entries({"alpha", "beta"});
    const struct
    {
        const char* name;
        // A row is 3 + 3 = 6 pixels high and the first begins below the 4-pixel frame: row 0
        // covers y 4 to 9 and row 1 covers 10 to 15, so y 12 hits "beta". 0x1b is the Escape key.
        std::function<void(cVYRPopupListWin*)> input;
        Sint32 result;
        const char* text;
    } cases[] = {
        // No font: rows of the two 3-pixel margins, inside 4 pixels of frame.
        {"a click on the second row", [](cVYRPopupListWin* l) { l->OnMouseDownL(10, 12, 0); }, 1,
         "beta"},
        {"a click outside", [](cVYRPopupListWin* l) { l->OnMouseDownL(-5, 3, 0); }, -1, ""},
        {"Escape", [](cVYRPopupListWin* l) { l->OnKeyDown(0x1b, 0); }, -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->inputs.clear();
        Sint32 width = 0;
        Sint32 columnWidth = 0;
        bool captured = false;
        onFrame = [&](cIKWWin* key)
        {
            auto* list = dynamic_cast<cVYRPopupListWin*>(key);
            // In a lambda ASSERT leaves only the lambda; the loop then goes on to its limit.
            ASSERT_NE(list, nullptr);
            width = key->GetWidth();
            columnWidth = list->GetColsWidth(0, 1);
            captured = manager->GetCapture() == key;
            c.input(list);
        };
        // The old text shows that a run without a choice empties the string instead of leaving it
        // alone.
        cPXString out("stale");
        EXPECT_EQ(VYRDoModalListChoice(nullptr, 20, 30, entries, out), c.result);
        EXPECT_STREQ(out.ToChar(), c.text);
        EXPECT_EQ(columnWidth, 100) << "one column, at least 100 wide";
        // The column's 100 plus 4 pixels of frame on either side.
        EXPECT_EQ(width, 108);
        EXPECT_TRUE(captured) << "presses outside reach the list";
    }
}

// A row "---" is a separator: it keeps its text, and a click on it still answers its row,
// separators counted.
TEST_F(ModalHelpers, ASeparatorRowCountsAsARow)
{
    const std::vector<cPXString> entries = _Entries({"alpha", "---", "beta"});
    cPXString shown;
    onFrame = [&](cIKWWin* key)
    {
        auto* list = static_cast<cVYRPopupListWin*>(key);
        list->GetCellText(0, 1, shown);
        KWRect cell;
        ASSERT_TRUE(list->GetCellRect(0, 1, cell));
        // The click goes to the middle of the cell the list itself reports, so the test does not
        // depend on the row height.
        list->OnMouseDownL(10, (cell.top + cell.bottom) / 2, 0);
    };
    cPXString out;
    // Were separators left out of the count, row 1 would be "beta".
    EXPECT_EQ(VYRDoModalListChoice(nullptr, 20, 30, entries, out), 1);
    EXPECT_STREQ(out.ToChar(), "---");
    EXPECT_STREQ(shown.ToChar(), "---");
}

namespace
{

// The list drawn as a frame draws it, a separator as a line across its row's middle.
// Writes down each text it is asked to draw, with its colour.
class cListFont final : public cCountedFontStandIn
{
public:
    // Fixed metrics make the layout independent of real fonts: each character is 6 pixels wide, so
    // "alpha" measures 30 by 12.
    Sint32 GetLineHeight() override { return 12; }
    void GetTextExtent(const void*, Uint32 length, KWRect& out) override
    {
        out = {0, 0, Sint32(6 * length), 12};
    }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawText(cIKWBitmap*, Sint32, Sint32, const void* text, Uint32 length, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        // The text comes with a length, which is used here instead of looking for a terminating
        // null.
        drawn.emplace_back(std::string(static_cast<const char*>(text), length), color);
        return true;
    }
    bool DrawTextInRect(cIKWBitmap* surface, const KWRect* area, const void* text, Uint32 length,
                        Uint32, Uint32 color, Uint32 back, const KWRect* clip,
                        KWPoint* end) override
    {
        // Both ways of drawing end in DrawText, so the record is complete whichever one the list
        // uses.
        return DrawText(surface, area->left, area->top, text, length, color, back, clip, end);
    }
    std::vector<std::pair<std::string, Uint32>> drawn;
};

class PopupListDrawing : public cControlDrawWorld
{
protected:
    cKWRefPtr<cListFont> font{new cListFont};
};

} // namespace

// A separator is a line across its row's middle and its "---" is not seen; a row of text
// shows its ink.
TEST_F(PopupListDrawing, ASeparatorIsALineAcrossItsRow)
{
    cKWRefPtr<cVYRPopupListWin> list(new cVYRPopupListWin());
    // The list's corner at (10, 5) is the offset that count adds below to turn cell coordinates
    // into surface ones.
    list->GetWin()->SetArea(10, 5, 110, 55);
    list->SetColRowCount(1, 3);
    list->SetHeaderSizes(0, 0);
    list->SetDefaultRowHeight(16);
    list->SetColWidth(0, 1, 100);
    list->SetFont(font.get());
    // Colour 0 is the ink of the rows and colour 1 the paper, as the drawn texts show at the end.
    list->SetColor(0x101010, 0);
    list->SetColor(0xd6dbff, 1);
    list->SetSeparatorColor(0xff5e6bac);
    list->SetEntry(0, cPXString("alpha"));
    list->SetEntry(1, cPXString("---"));
    list->SetEntry(2, cPXString("beta"));
    // The draw world's manager, as the game's one knows every window it makes.
    list->GetWin()->SetWinMgr(&manager);
    manager.RegisterWindow(list->GetWin());
    ASSERT_TRUE(root->AddChild(list->GetWin()));
    Frame();
    // Counts pixels of one colour in a row's cell: with middleOnly on the middle line alone,
    // without it on all the other lines. For a cell from 16 to 32 the middle line is y = 5 + 16 +
    // 8 = 29.
    const auto count = [&](Sint32 row, Uint32 colour, bool middleOnly)
    {
        KWRect cell;
        EXPECT_TRUE(list->GetCellRect(0, row, cell));
        const Sint32 middle = 5 + cell.top + (cell.bottom - cell.top) / 2;
        int found = 0;
        for (Sint32 y = 5 + cell.top; y < 5 + cell.bottom; ++y)
            for (Sint32 x = 10 + cell.left; x < 10 + cell.right; ++x)
                if ((y == middle) == middleOnly && Pixel(Uint32(x), Uint32(y)) == colour)
                    ++found;
        return found;
    };
    // The colour was set with 0xff in its top byte; the pixels are compared without it. More than
    // 80 of the 100 columns are asked for, which leaves room for a line that stops short of the
    // edges.
    EXPECT_GT(count(1, 0x5e6bac, true), 80) << "the line across the separator's row";
    EXPECT_EQ(count(1, 0x5e6bac, false), 0) << "only across its middle";
    using tDrawn = std::vector<std::pair<std::string, Uint32>>;
    tDrawn texts = font->drawn;
    // Sorted and without repeats, so neither the order of drawing nor a text drawn twice matters.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_EQ(texts, (tDrawn{{"---", 0xd6dbff}, {"alpha", 0x101010}, {"beta", 0x101010}}))
        << "the separator's text in the paper's colour, the rows' in their ink";
    list->ReleaseMouseCapture();
    root->RemoveChild(list->GetWin());
}

TEST_F(ModalHelpers, AnEmptyListIsEightPixelsHighAndStaysOnTheScreen)
{
    Sint32 height = 0;
    KWRect area;
    onFrame = [&](cIKWWin* key)
    {
        height = key->GetHeight();
        key->GetScreenArea(area);
        static_cast<cVYRPopupListWin*>(key)->OnKeyDown(0x1b, 0);
    };
    cPXString out("stale");
    // At y 599 a list 8 pixels high would end at 607, so it is moved up to end at 600, the bottom
    // of the screen; in the same way its right edge is brought back to 800.
    EXPECT_EQ(VYRDoModalListChoice(nullptr, 790, 599, {}, out), -1);
    // No rows, just the frame: 4 pixels above and 4 below.
    EXPECT_EQ(height, 8);
    EXPECT_EQ(area.right, 800);
    EXPECT_EQ(area.bottom, 600);
    EXPECT_STREQ(out.ToChar(), "");
}
