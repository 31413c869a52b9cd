/*
 * Checks a scrolling text ticker by its surface pixels, its count of revealed bytes and the
 * clicks, messages and keys it passes on. Make attaches a ticker to the root window and keeps its
 * interface in part; Add then queues text, and the tests either call Step directly or paint frames
 * on a fake clock. Clicks arriving through the callback land in a global list that SetUp empties,
 * while posted notifications reach tickLog once the tick server's queue is processed. TearDown
 * detaches the ticker before it lets go of the font and the tick server.
 */
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/FontSamples.h"
#include "tests/util/FakeClock.h"

#include "framework/cKWTickMessageServer.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinTextTicker.h"
#include "ui/fonts/cKWFont.h"
#include "ui/services/cKWCursorManager.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Global because the callback is a plain function and has no way to reach the fixture.
std::vector<std::pair<Uint32, Uint32>> gTickerClicks;

void NoteTickerClick(Uint32 id, Uint32 context)
{
    gTickerClicks.push_back({id, context});
}

// A 100-pixel ticker at (10, 20) on the 120 x 60 screen, in DejaVu Sans 12, over a dark blue
// fill; the builder's transparent colour is magenta.
class TextTicker : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(ticks.get());
        ticks->AddTarget(&tickLog, 0);
        builder->colors[kKWColorTransparent] = 0xff00ff;
        // The fixture's own reference: font is a raw pointer, so TearDown has to release it by
        // hand.
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
        gTickerClicks.clear();
    }
    void TearDown() override
    {
        if (ticker)
            root->RemoveChild(ticker.get());
        ticker.Reset();
        font->Release();
        ticks->RemoveTarget(&tickLog, 0);
        frameWork.RemoveSystemService(ticks.get());
        cControlDrawWorld::TearDown();
    }
    // The area is 100 pixels wide (110 - 10) but only one high (21 - 20), because the ticker takes
    // its height from the font. Font and fill are set before AddChild, so they are in place when
    // the ticker is initialised.
    cIKWWinTextTicker* Make(bool withFont = true)
    {
        ticker = new KWWinTextTicker(&manager, manager.GetKeyboardState());
        ticker->SetArea(10, 20, 110, 21);
        ticker->SetFillColor(0, 0, 0x80);
        part = ticker->GetTickerInterface();
        if (withFont)
            part->SetFont(font);
        root->AddChild(ticker.get());
        return part;
    }
    // Queues white text, by default on a green box, and returns the message's id, or 0 when the
    // ticker refuses it.
    Uint32 Add(const char* text, Uint32 back = 0x00ff00, Uint32 flags = 0)
    {
        cKWRefPtr<cPXString> string(cPXString::Create());
        string->FromChar(text);
        return part->AddMessage(string.get(), 0xffffff, back, flags, nullptr);
    }
    Uint32 SurfacePixel(Uint32 x, Uint32 y) { return ticker->GetSurface()->GetPixel(x, y); }
    // Colours go through the surface's own MakeColor, so comparisons with SurfacePixel hold in
    // whatever pixel format it has.
    Uint32 SurfaceColor(Uint8 r, Uint8 g, Uint8 b)
    {
        return ticker->GetSurface()->MakeColor(r, g, b);
    }
    // Steps until the current message has been revealed to its end and started again.
    int StepsUntilRepeated(int limit = 400)
    {
        // A restart shows as a drop below the highest count seen in this call: for "Mayor" the
        // count climbs to 5 and then falls back. The result includes the step on which the drop
        // appears, and -1 means that none came within the limit.
        Uint32 best = 0;
        for (int step = 1; step <= limit; ++step)
        {
            ticker->Step();
            if (ticker->GetRevealedBytes() < best)
                return step;
            best = std::max(best, ticker->GetRevealedBytes());
        }
        return -1;
    }

    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cWinMgrTickLog tickLog;
    cKWFont* font = new cKWFont;
    cKWRefPtr<KWWinTextTicker> ticker;
    cIKWWinTextTicker* part = nullptr;
};

TEST_F(TextTicker, WithoutAFontNothingIsQueuedAndIdsCountFromOne)
{
    Make(false);
    EXPECT_EQ(Add("lost"), 0u);
    part->SetFont(font);
    // The refused message used up no id, so the first accepted one gets 1.
    EXPECT_EQ(Add("first"), 1u);
    EXPECT_EQ(Add("second"), 2u);
    // The window takes the font's cell height.
    EXPECT_EQ(part->GetSpeed(), 2u);
    // Two pixels a step and 50 ms between steps are the defaults that the step counts and clock
    // advances of the other tests rest on.
    EXPECT_EQ(part->GetFrequency(), 50u);
}

TEST_F(TextTicker, InitTakesTheFontsHeightTheFillAndCursorEighteen)
{
    cCursorStandIn wait;
    cKWRefPtr<cKWCursorManager> cursors(new cKWCursorManager);
    cursors->AddCursor(&wait, 18);
    manager.cursorManager = cursors.get();
    Make();
    // The ticker has fetched its cursor by now. The pointer is cleared because the cursor manager
    // is local to this test and the window manager outlives it.
    manager.cursorManager = nullptr;
    EXPECT_EQ(ticker->GetHeight(), Sint32(font->GetCellHeight(0, 0)));
    EXPECT_EQ(ticker->GetCursor(), &wait);
    ASSERT_NE(ticker->GetSurface(), nullptr);
    EXPECT_EQ(SurfacePixel(50, 2), SurfaceColor(0, 0, 0x80));
}

TEST_F(TextTicker, APaintStepsTwoPixelsOnlyAfterMoreThanTheFrequency)
{
    cFakeClock clock;
    Make();
    // A red pixel put into the last column serves as a tracer: each step of two pixels should
    // carry it from 99 to 97 and then to 95.
    const Uint32 mark = SurfaceColor(0xff, 0, 0);
    ticker->GetSurface()->SetPixel(99, 3, mark);
    // The timer started at Init; 50 ms is not more than the frequency.
    clock.AdvanceMilliseconds(50);
    Frame();
    EXPECT_EQ(SurfacePixel(99, 3), mark);
    clock.AdvanceMilliseconds(1);
    Frame();
    EXPECT_EQ(SurfacePixel(97, 3), mark) << "moved two pixels";
    EXPECT_NE(SurfacePixel(99, 3), mark) << "the strip behind is filled";
    // However late the paint, one step.
    clock.AdvanceMilliseconds(5000);
    Frame();
    EXPECT_EQ(SurfacePixel(95, 3), mark);
    EXPECT_NE(SurfacePixel(93, 3), mark);
    // And what the ticker holds reaches the screen at its place.
    EXPECT_EQ(Pixel(10 + 95, 20 + 3), 0xff0000u);
}

TEST_F(TextTicker, AMessageIsRevealedAtTheRightEdgeAfterTheGapWithItsBox)
{
    Make();
    Add("W", 0x00ff00, kKWTickerUnderline);
    // The first step starts it 20 pixels beyond the edge, ten more close the gap.
    for (int step = 0; step < 12; ++step)
        ticker->Step();
    // The left edge stands at 100 + 20 = 120 after the first step, at 100 after ten more and at 98
    // after the twelfth, so only columns 98 and 99 show the box.
    const Uint32 green = SurfaceColor(0, 0xff, 0);
    const Uint32 white = SurfaceColor(0xff, 0xff, 0xff);
    EXPECT_EQ(SurfacePixel(98, 0), green) << "the box's first two columns";
    EXPECT_EQ(SurfacePixel(97, 0), SurfaceColor(0, 0, 0x80));
    const Uint32 bottom = Uint32(ticker->GetHeight() - 1);
    EXPECT_EQ(SurfacePixel(99, bottom), white) << "underlined";
}

TEST_F(TextTicker, ABackgroundInTheKeyColourDrawsNoBox)
{
    Make();
    // This is the transparent colour set in SetUp. After the same twelve steps as in the test
    // above, column 98 would be in the box's colour if one were drawn.
    Add("W", 0xff00ff);
    for (int step = 0; step < 12; ++step)
        ticker->Step();
    EXPECT_EQ(SurfacePixel(98, 0), SurfaceColor(0, 0, 0x80));
}

// The text is 2 + 2 + 1 = 5 bytes long, so the count must go 0, 2, 4, 5 and never stop at 1 or 3,
// inside a letter. The literal is split because the "a" would otherwise be read as another digit
// of the hex escape before it.
TEST_F(TextTicker, MultiByteCharactersAreRevealedWhole)
{
    Make();
    // Two letters of two bytes each, then one of one.
    Add("\xc3\xa9\xc3\xa9"
        "a");
    std::vector<Uint32> seen;
    for (int step = 0; step < 120; ++step)
    {
        ticker->Step();
        // Only changes are recorded, since the count stays the same over several steps while a
        // letter scrolls in.
        if (seen.empty() || seen.back() != ticker->GetRevealedBytes())
            seen.push_back(ticker->GetRevealedBytes());
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<Uint32>(seen.begin(), seen.begin() + 4),
              (std::vector<Uint32>{0, 2, 4, 5}));
}

TEST_F(TextTicker, TheLastMessageRepeatsUntilAnotherIsAdded)
{
    Make();
    const Uint32 first = Add("gone");
    cKWRefPtr<cPXString> text(cPXString::Create());
    text->FromChar("Mayor");
    const Uint32 id = part->AddMessageWithCallback(text.get(), 0xffffff, 0, 0, NoteTickerClick, 9);
    EXPECT_TRUE(part->RemoveMessage(first));
    EXPECT_FALSE(part->RemoveMessage(first));
    ASSERT_GT(StepsUntilRepeated(), 0);
    // A message on screen cannot be removed; it keeps coming round at a steady pace.
    EXPECT_FALSE(part->RemoveMessage(id));
    // The first wait also held the run-up from an empty ticker, so its length is not used. From
    // here on, the count runs from one restart to the next.
    const int round = StepsUntilRepeated();
    EXPECT_GT(round, 10);
    EXPECT_EQ(StepsUntilRepeated(), round);
    // Only the newest copy is tracked, and it starts beyond the right edge.
    for (Uint32 x = 0; x < 100; ++x)
        EXPECT_TRUE(ticker->DoWinMsg({kKWWinMsgLButtonDown, x, 2, 0}));
    EXPECT_TRUE(gTickerClicks.empty());
    // A message added now follows once the repetition under way has ended.
    Add("Council");
    ticker->Step();
    EXPECT_LE(ticker->GetRevealedBytes(), 5u);
    Uint32 most = 0;
    for (int step = 0; step < 2 * round + 40; ++step)
    {
        ticker->Step();
        most = std::max(most, ticker->GetRevealedBytes());
    }
    // "Mayor" has five bytes and "Council" seven, so a count of 7 can only come from the new
    // message.
    EXPECT_EQ(most, 7u);
}

TEST_F(TextTicker, AClickCallsTheCallbackPostsTheNotificationAndIsAlwaysConsumed)
{
    Make();
    cKWRefPtr<cPXString> text(cPXString::Create());
    text->FromChar("Budget");
    const KWTickMessage notice{0x1234, 5, 6, 7};
    ASSERT_EQ(part->AddMessage(text.get(), 0xffffff, 0, 0, &notice), 1u);
    ASSERT_EQ(part->AddMessageWithCallback(text.get(), 0xffffff, 0, 0, NoteTickerClick, 3), 2u);
    // Twelve steps bring the first message's left edge 4 pixels inside the window.
    for (int step = 0; step < 12; ++step)
        ticker->Step();
    EXPECT_TRUE(ticker->DoWinMsg({kKWWinMsgLButtonDown, 95, 2, 0})) << "beside it: consumed";
    // A notification is posted, not sent, so the log can show one only after the queue has run.
    // Running it after the miss proves that nothing was posted.
    ticks->ProcessQueue(100);
    EXPECT_TRUE(tickLog.records.empty());
    EXPECT_TRUE(ticker->DoWinMsg({kKWWinMsgLButtonDown, 99, 2, 0}));
    ticks->ProcessQueue(100);
    ASSERT_EQ(tickLog.records.size(), 1u);
    EXPECT_EQ(tickLog.records[0].type, 0x1234u);
    EXPECT_EQ(tickLog.records[0].data3, 7u);
    EXPECT_TRUE(gTickerClicks.empty());
    // The second message starts once the first is revealed.
    ASSERT_GT(StepsUntilRepeated(), 0);
    for (int step = 0; step < 12; ++step)
        ticker->Step();
    EXPECT_TRUE(ticker->DoWinMsg({kKWWinMsgLButtonDown, 99, 2, 0}));
    EXPECT_EQ(gTickerClicks, (std::vector<std::pair<Uint32, Uint32>>{{2, 3}}));
}

TEST_F(TextTicker, KeysGoToTheNotifyTarget)
{
    Make();
    cKWRefPtr<cNotingWin> target(new cNotingWin(&manager, &log, "target"));
    target->Init();
    ticker->SetNotifyTarget(target.get());
    // Whatever the target noted during Init is dropped, so the log holds just the forwarded key.
    log.clear();
    EXPECT_TRUE(ticker->DoWinMsg({kKWWinMsgKeyDown, 65, 0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"target:keydown 65"}));
    target->consume = false;
    // The ticker hands back the target's own answer, so a target that does not consume the key
    // makes it return false.
    EXPECT_FALSE(ticker->DoWinMsg({kKWWinMsgKeyUp, 66, 0, 0}));
    // The target is local and the ticker lives until TearDown, so the link is cut first.
    ticker->SetNotifyTarget(nullptr);
    target->Shutdown();
}

TEST_F(TextTicker, AScriptSpeedBeyondTheWidthScrollsTheWholePictureOnce)
{
    Make();
    Add("W", 0x00ff00);
    for (Uint32 speed : {0u, 100u, 0xffffffffu})
    {
        SCOPED_TRACE(speed);
        part->SetSpeed(speed);
        const Uint32 mark = SurfaceColor(0xff, 0, 0);
        ticker->GetSurface()->SetPixel(50, 1, mark);
        ticker->Step();
        if (speed == 0)
            EXPECT_EQ(SurfacePixel(49, 1), mark) << "at least a pixel a step";
        else
            EXPECT_NE(SurfacePixel(50, 1), mark);
        // The limits of one pixel and the full width apply to the step alone; the stored speed
        // stays as the script gave it.
        EXPECT_EQ(part->GetSpeed(), speed);
    }
    // The largest speed is still set, so the queued message starts and runs under it as well.
    for (int step = 0; step < 50; ++step)
        ticker->Step();
}

} // namespace
