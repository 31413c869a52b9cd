/*
 * Exercises a number spinner by keys, mouse, elapsed time and direct calls, and checks its value,
 * caption, arrow sizes, notifications and pixels. Each step passes through the range, which starts
 * as 0..0, so tests set a range before they expect movement. Held arrows repeat from OnDraw, so
 * the timing test advances a clock and draws by turns. Layout depends on the image and digit
 * count, which are therefore set before the area.
 */
#include "tests/ui/ValueControlSupport.h"
#include "tests/util/FakeClock.h"

#include "framework/cPXLanguageManager.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinSpinner.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

// Key codes handed to OnKeyDown: up and down step the value, Home goes to the minimum and End to
// the maximum.
constexpr Uint32 kSpinKeyEnd = 0x23;
constexpr Uint32 kSpinKeyHome = 0x24;
constexpr Uint32 kSpinKeyUp = 0x26;
constexpr Uint32 kSpinKeyDown = 0x28;

class SpinnerControl : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        // The world is set up before the controls built on its manager and torn down after they
        // are released. The part pointer is not counted and is usable only while the spinner
        // member holds the control.
        cControlDrawWorld::SetUp();
        target = new cValueNoteWin(&manager);
        spinner = new KWWinSpinner(&manager, manager.GetKeyboardState());
        spinner->SetID(9);
        spinner->SetNotifyTarget(target.get());
        part = spinner->GetSpinnerInterface();
    }
    void TearDown() override
    {
        spinner.Reset();
        target.Reset();
        cControlDrawWorld::TearDown();
    }
    static tValueNote Changed(Sint32 value)
    {
        // Unlike the slider's note, this one carries the value. The cast lets a negative value
        // travel in an unsigned word, wrapped modulo 2 to the 32.
        return {kKWWinSpinnerValueNotification, 9, Uint32(value), 0};
    }
    std::string Caption() { return spinner->GetCaption().ToChar(); }

    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinSpinner> spinner;
    cIKWWinSpinner* part = nullptr;
};

TEST_F(SpinnerControl, StepsAndKeysStayInTheRangeAndReportEachChange)
{
    // The default range 0..0 holds every step at 0.
    spinner->OnKeyDown(kSpinKeyUp, 0);
    EXPECT_EQ(part->GetValue(), 0);
    EXPECT_TRUE(target->notes.empty());

    part->SetRange(0, 10);
    part->SetStepSize(3);
    part->SetValue(9);
    target->notes.clear();
    struct Case
    {
        Uint32 key;
        Sint32 value;
    };
    // With step 3, 9 goes to 12 and is held at 10. The second up changes nothing and sends no
    // note, yet the key still counts as handled, so five keys give four notes.
    const Case cases[] = {{kSpinKeyUp, 10}, {kSpinKeyUp, 10}, {kSpinKeyDown, 7},
                          {kSpinKeyHome, 0}, {kSpinKeyEnd, 10}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(spinner->OnKeyDown(c.key, 0));
        EXPECT_EQ(part->GetValue(), c.value) << c.key;
    }
    EXPECT_EQ(target->notes,
              (std::vector<tValueNote>{Changed(10), Changed(7), Changed(0), Changed(10)}));

    // Another key goes to the notify target, which answers.
    target->notes.clear();
    target->answer = false;
    EXPECT_FALSE(spinner->OnKeyDown(0x41, 0x3));
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{{kKWWinMsgKeyDown, 0x41, 0x3, 0}}));

    // The range is kept upside down; the maximum then wins.
    part->SetRange(10, 0);
    // Raising 5 to the minimum 10 and then lowering it to the maximum 0 gives 0; the opposite
    // order would end at 10.
    EXPECT_TRUE(part->SetValue(5));
    EXPECT_EQ(part->GetValue(), 0);
}

TEST_F(SpinnerControl, StepsSaturateAtTheEndsOfThirtyTwoBits)
{
    constexpr Sint32 lowest = std::numeric_limits<Sint32>::min();
    constexpr Sint32 highest = std::numeric_limits<Sint32>::max();
    part->SetRange(lowest, highest);
    part->SetStepSize(3);
    // One below the top, a step of 3 would overflow a Sint32. The sum has to stop at the highest
    // value instead of wrapping to a negative one.
    part->SetValue(highest - 1);
    spinner->OnKeyDown(kSpinKeyUp, 0);
    EXPECT_EQ(part->GetValue(), highest);
    spinner->OnKeyDown(kSpinKeyUp, 0);
    EXPECT_EQ(part->GetValue(), highest);
    part->SetValue(lowest + 1);
    spinner->OnKeyDown(kSpinKeyDown, 0);
    EXPECT_EQ(part->GetValue(), lowest);
    part->SetValue(5);
    // A negative step makes the down key count upwards. 5 minus the lowest value is 2147483653,
    // past the top, and the lowest value cannot even be negated in 32 bits.
    part->SetStepSize(lowest);
    spinner->OnKeyDown(kSpinKeyDown, 0);
    EXPECT_EQ(part->GetValue(), highest);
}

TEST_F(SpinnerControl, AHeldArrowRepeatsFasterAndFaster)
{
    cFakeClock clock;
    // With no digits the arrows take the full width, each 20 high: y 5 is on the up arrow and y 30
    // on the down arrow.
    spinner->SetArea(0, 0, 20, 40);
    part->SetRange(0, 100);
    // Over the up arrow, then pressed: one step at once.
    spinner->OnMouseMove(5, 5, 0);
    // The capture is taken on hovering, before any button is pressed, and is given back once the
    // pointer leaves the arrows.
    EXPECT_TRUE(spinner->HasMouseCapture());
    spinner->OnMouseDownL(5, 5, 0);
    EXPECT_EQ(part->GetValue(), 1);
    Sint32 expected = 1;
    // The delay shrinks by 50 per repeat and stays at 50. A draw exactly at the delay does nothing
    // and one a millisecond later steps, so each wait counts from the previous step; the value
    // ends at 11.
    for (Uint32 wait : {400u, 350u, 300u, 250u, 200u, 150u, 100u, 50u, 50u, 50u})
    {
        clock.AdvanceMilliseconds(wait);
        spinner->OnDraw();
        EXPECT_EQ(part->GetValue(), expected) << "not yet after " << wait;
        clock.AdvanceMilliseconds(1);
        spinner->OnDraw();
        EXPECT_EQ(part->GetValue(), ++expected) << "after " << wait;
    }
    // Onto the down arrow while held: no repeat, and the delay starts over.
    spinner->OnMouseMove(5, 30, 0);
    EXPECT_EQ(spinner->GetRepeatDelay(), 400u);
    clock.AdvanceMilliseconds(1000);
    spinner->OnDraw();
    EXPECT_EQ(part->GetValue(), expected);
    spinner->OnMouseUpL(5, 30, 0);
    // Off the arrows the capture goes.
    spinner->OnMouseMove(50, 50, 0);
    EXPECT_FALSE(spinner->HasMouseCapture());
}

TEST_F(SpinnerControl, TheCaptionIsPlainGroupedOrCurrency)
{
    // The default range 0..0 would hold 12345 at 0.
    part->SetRange(-100000, 100000);
    part->SetValue(12345);
    EXPECT_EQ(Caption(), "12345");
    // Without a language manager the plain form stays.
    part->SetStyleFlag(kKWWinSpinnerStyleComma, true);
    EXPECT_EQ(Caption(), "12345");

    const cKWRefPtr<cPXLanguageManager> languages(new cPXLanguageManager());
    ASSERT_TRUE(frameWork.AddSystemService(languages.get()));
    cIKWLanguage* locale = languages->GetCurrentCountry(0);
    ASSERT_NE(locale, nullptr);
    cPXString grouped, money;
    // The expected texts come from the same locale the spinner uses, so no separators are written
    // into the test. They must differ, or the checks below could not tell the two styles apart.
    locale->FormatGroupedNumber(-23456, grouped);
    locale->FormatCurrency(-23456, money, 0);
    ASSERT_NE(grouped.str(), money.str());

    part->SetValue(-23456);
    EXPECT_EQ(Caption(), grouped.str());
    // The caption is rewritten at once, without a new SetValue. Comma and currency exclude each
    // other, so setting either clears the other.
    part->SetStyleFlag(kKWWinSpinnerStyleCurrency, true);
    EXPECT_FALSE(part->GetStyleFlag(kKWWinSpinnerStyleComma));
    EXPECT_EQ(Caption(), money.str());
    part->SetStyleFlag(kKWWinSpinnerStyleComma, true);
    EXPECT_FALSE(part->GetStyleFlag(kKWWinSpinnerStyleCurrency));
    EXPECT_EQ(Caption(), grouped.str());
    // Without autonumber the caption is left alone.
    part->SetStyleFlag(kKWWinSpinnerStyleAutoNumber, false);
    part->SetValue(7);
    EXPECT_EQ(Caption(), grouped.str());
    // Taken out of the framework before the local reference goes at the end of this body.
    frameWork.RemoveSystemService(languages.get());
}

TEST_F(SpinnerControl, ArrowsAreSizedFromTheWindowOrTheImage)
{
    const cKWRefPtr<cKWBitmap> cells = ValueCellStrip(4, 2, 12, 9);
    struct Case
    {
        Sint32 digits;
        bool image;
        KWRect area;
        tValueRect result;
        Sint32 arrowW, arrowH;
    };
    // With digits the arrows sit beside the number and at least 8 is left next to them: an arrow
    // of 8 widens the window to 16, and an image cell of 12 widens it to 20. Without digits the
    // window is only arrows, so two cells of 12 x 9 make it 12 x 18.
    const Case cases[] = {
        {1, false, {0, 0, 100, 20}, {0, 0, 100, 20}, 10, 10},
        {0, false, {0, 0, 40, 4}, {0, 0, 40, 8}, 40, 4},
        // Half the height, kept within 8..16.
        {2, false, {0, 0, 100, 60}, {0, 0, 100, 60}, 16, 30},
        {1, false, {0, 0, 5, 6}, {0, 0, 16, 6}, 8, 3},
        {0, true, {0, 0, 4, 4}, {0, 0, 12, 18}, 12, 9},
        {1, true, {10, 10, 14, 30}, {10, 10, 30, 30}, 12, 9},
    };
    for (const Case& c : cases)
    {
        // Image and digits go in before SetArea, whose result is what the row checks.
        part->SetImage(c.image ? cells.get() : nullptr, nullptr);
        EXPECT_TRUE(part->SetDigits(c.digits));
        spinner->SetArea(c.area.left, c.area.top, c.area.right, c.area.bottom);
        KWRect area;
        spinner->GetArea(area);
        EXPECT_EQ(ValueRect(area), c.result) << c.digits << " " << c.image;
        EXPECT_EQ(spinner->GetArrowWidth(), c.arrowW) << c.digits << " " << c.image;
        EXPECT_EQ(spinner->GetArrowHeight(), c.arrowH) << c.digits << " " << c.image;
    }
}

TEST_F(SpinnerControl, RefusesIndexesAndPlacementsOutsideTheirRanges)
{
    EXPECT_FALSE(part->SetDigits(3));
    EXPECT_FALSE(part->SetDigits(-1));
    EXPECT_FALSE(part->SetAlign(3));
    const Uint32 word = 0xff123456;
    EXPECT_FALSE(part->SetFontColorRaw(3, word));
    EXPECT_FALSE(part->SetFontColor(3, word));
    EXPECT_FALSE(part->ResetFontColor(3));
    Uint32 out = 0;
    EXPECT_FALSE(part->GetFontColorRaw(3, out));
    // Outline colours have one index more than font colours: 3 is refused above but accepted for
    // an outline below.
    EXPECT_FALSE(part->SetOutlineColorRaw(4, &word));
    EXPECT_FALSE(part->GetOutlineColorRaw(4, out));

    // Inside the ranges the words are kept, and reset to unset.
    EXPECT_FALSE(part->GetFontColorRaw(1, out));
    EXPECT_TRUE(part->SetFontColorRaw(1, word));
    EXPECT_TRUE(part->GetFontColorRaw(1, out));
    EXPECT_EQ(out, word);
    EXPECT_TRUE(part->ResetFontColor(1));
    EXPECT_FALSE(part->GetFontColorRaw(1, out));
    EXPECT_TRUE(part->SetOutlineColorRaw(3, &word));
    EXPECT_TRUE(part->GetOutlineColorRaw(3, out));
    EXPECT_EQ(out, word);
    // Starts at 9 to show that GetDigits writes it; the 0 read back means the refused calls left
    // the default in place.
    Sint32 digits = 9;
    part->GetDigits(digits);
    EXPECT_EQ(digits, 0);
}

TEST_F(SpinnerControl, DrawsBevelledArrowsOrTheCellOfEachState)
{
    builder->colors[kKWColorUIFace] = 0x808080;
    // Moved to (10, 10), the up box covers 10 to 30 both ways and the down box lies below it to
    // 50. Pixel (20, 20) is the middle of the first, (20, 40) of the second, while mouse positions
    // stay relative to the window.
    spinner->SetArea(0, 0, 20, 40);
    spinner->MoveTo(10, 10);
    part->SetRange(0, 5);
    root->AddChild(spinner.get());
    ASSERT_TRUE(spinner->Init());
    EXPECT_EQ(Caption(), "0");
    Frame();
    // Raised: light top-left edge, face inside, dark bottom-right edge.
    const Uint32 upInside = Pixel(20, 20);
    EXPECT_EQ(upInside, 0x808080u);
    EXPECT_NE(Pixel(10, 10), upInside);
    EXPECT_NE(Pixel(29, 29), upInside);
    EXPECT_NE(Pixel(10, 10), Pixel(29, 29));
    // Held, the up box is sunken: its edges swap.
    spinner->OnMouseMove(5, 5, 0);
    spinner->OnMouseDownL(5, 5, 0);
    Frame();
    EXPECT_EQ(Pixel(20, 20), upInside);
    const Uint32 sunkenTopLeft = Pixel(10, 10);
    spinner->OnMouseUpL(5, 5, 0);
    Frame();
    EXPECT_NE(Pixel(10, 10), sunkenTopLeft);

    // Columns: 0 disabled, 1 normal, 2 pressed, 3 hover; row 0 up, row 1 down.
    const cKWRefPtr<cKWBitmap> cells = ValueCellStrip(4, 2, 20, 20);
    part->SetImage(cells.get(), nullptr);
    struct Case
    {
        const char* state;
        void (*set)(KWWinSpinner*);
        Uint32 upCell, downCell;
    };
    // The rows build on each other and must keep this order. The pointer still rests on the up
    // arrow from the steps above, so the first row does nothing and finds hover. Cells count along
    // the rows, four to a row, so the normal down arrow is 4 + 1 = 5.
    const Case cases[] = {
        {"hover up", [](KWWinSpinner*) {}, 3, 5},
        {"pressed up", [](KWWinSpinner* s) { s->OnMouseDownL(5, 5, 0); }, 2, 5},
        {"normal", [](KWWinSpinner* s) { s->OnMouseMove(50, 50, 0); }, 1, 5},
        {"disabled", [](KWWinSpinner* s) { s->SetFlag(kKWWinFlagEnabled, false); }, 0, 4},
    };
    for (const Case& c : cases)
    {
        c.set(spinner.get());
        Frame();
        EXPECT_EQ(Pixel(20, 20), ValueCellColor(c.upCell)) << c.state;
        EXPECT_EQ(Pixel(20, 40), ValueCellColor(c.downCell)) << c.state;
    }
    root->RemoveChild(spinner.get());
}

TEST_F(SpinnerControl, InitTakesTheBuildersImageAndFontForTheDigits)
{
    const cKWRefPtr<cKWBitmap> cells = ValueCellStrip(4, 2, 8, 8);
    // The builder has to offer the image before Init, which is where the spinner fetches it; the
    // arrow width of 8 below is that of its cell.
    builder->builderImages[kKWImageSpinner] = cells.get();
    EXPECT_TRUE(part->SetDigits(1));
    spinner->SetArea(0, 0, 0, 0);
    ASSERT_TRUE(spinner->Init());
    cIKWBitmap* image = nullptr;
    part->GetImage(image);
    EXPECT_EQ(image, cells.get());
    EXPECT_GE(spinner->GetWidth(), 1);
    EXPECT_EQ(spinner->GetArrowWidth(), 8);
    Uint32 id = 0;
    part->GetFontStyleID(id);
    EXPECT_EQ(id, kKWFontStyleDefault);
    spinner->Shutdown();
    // The variable still holds the strip, so reading null shows that Shutdown dropped the image
    // and that GetImage writes null for none.
    part->GetImage(image);
    EXPECT_EQ(image, nullptr);
}

} // namespace
