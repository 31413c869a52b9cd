/*
 * Drives the startup notice through the tick message server and checks the tip window it keeps
 * hidden under the main window. A request supplies the text and makes the notice pending, a later
 * tick shows the tip at the pointer, and a hide record cancels both. SetUp installs the
 * application and the service cache before the notice's Init, and TearDown undoes these in
 * reverse, so the notice is shut down and released while its services still exist.
 */
#include "gameui/common/cVYRStartupNotice.h"

#include "app/VYRServiceCache.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "tests/city/FakeApp.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The notice under the real window manager and tick message server, the pointer at (300, 200).
class StartupNotice : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        KWWinMsg move{kKWWinMsgMouseMove, 300, 200, 0};
        // This move gives the manager its pointer position; the tick test later expects the tip's
        // anchor at the same coordinates.
        manager->HandleMouseInput(move);
        notice = new cVYRStartupNotice();
        ASSERT_TRUE(notice->Init());
        tip = notice->GetWindow();
        ASSERT_TRUE(tip);
    }
    void TearDown() override
    {
        // A plain pointer that holds no reference. It is dropped first because the notice gives up
        // its window in Shutdown.
        tip = nullptr;
        // The server's registrations hold the notice until it shuts down.
        notice->Shutdown();
        notice.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        WinMgrServiceFixture::TearDown();
    }
    // A control's request as the toolkit sends it: the request's address in word 1.
    void Request(Uint32 type, const char* text)
    {
        // The string and the request live only until this function returns, and the record carries
        // just an address. The text read back from the tip afterwards therefore cannot depend on
        // them.
        const cPXString string(text);
        KWToolTipRequest request;
        request.text = &string;
        KWTickMessage record{type, reinterpret_cast<std::uintptr_t>(&request), 0, 0};
        server->Send(&record);
    }
    void Hide(Uint32 type)
    {
        // A hide names the current tip by a constant in word 1, where a show carries a request's
        // address.
        KWTickMessage record{type, kKWToolTipCurrent, 0, 0};
        server->Send(&record);
    }
    void Tick()
    {
        // Sent by hand, so no test has to wait for a real timer.
        KWTickMessage record{kVYRStartupNoticeTick, 0, 0, 0};
        server->Send(&record);
    }
    static std::string Text(const cIKWString& s) { return std::string(s.ToChar(), s.Strlen()); }

    cFakeApp app;
    cKWRefPtr<cVYRStartupNotice> notice;
    cVYRWinCommonWindow* tip = nullptr;
};

} // namespace

TEST_F(StartupNotice, SitsHiddenOnTheRootAndAnswersAsATipManager)
{
    EXPECT_EQ(tip->GetParent(), manager->GetMainWindow());
    EXPECT_FALSE(tip->IsVisible());
    cKWRefPtr<cIKWToolTipManager> asManager;
    EXPECT_TRUE(notice->QueryInterface(kKWToolTipManagerIID, asManager.AsPPVoid()));
    // Starting from a non-null value lets the check tell an untouched output from one set to null.
    void* untouched = &app;
    EXPECT_FALSE(notice->QueryInterface(kKWWinMsgTargetIID, &untouched));
    EXPECT_EQ(untouched, &app);
    KWTickMessage other{kMsgTypeToolTipShown, 0, 0, 0};
    EXPECT_FALSE(notice->DoMessage(&other));

    // TearDown calls Shutdown again after this, so a second call must do no harm.
    notice->Shutdown();
    EXPECT_EQ(notice->GetWindow(), nullptr);
    EXPECT_EQ(manager->GetMainWindow()->GetChildByID(kVYRWinCommonWindowID), nullptr);
    EXPECT_FALSE(notice->IsTimerRunning());
    Request(kMsgTypeToolTipShow, "Zoning");
    EXPECT_FALSE(notice->IsPending()) << "a notice shut down hears no more requests";
}

TEST_F(StartupNotice, TheTextChoosesTheLayout)
{
    struct sCase
    {
        const char* text;
        bool expanded;
        const char* title;
        const char* body;
        Sint32 marginX, marginY;
        KWRect gap;
    };
    // The text splits at the first bar, and only when expanded tips are on and both halves have
    // text. "A|b|c" gives the title "A" and the body "b|c"; "Zoning|" has nothing after the bar,
    // so "Zoning" becomes the body and the small margins apply.
    const sCase cases[] = {
        {"Zoning|Drag to zone land", true, "Zoning", "Drag to zone land", 8, 8, {-28, -28, 28, 28}},
        {"Zoning|Drag to zone land", false, "", "Zoning", 5, 3, {-4, -4, 20, 20}},
        {"|Drag to zone land", true, "", "Drag to zone land", 5, 3, {-4, -4, 20, 20}},
        {"Zoning|", true, "", "Zoning", 5, 3, {-4, -4, 20, 20}},
        {"Plain tip", true, "", "Plain tip", 5, 3, {-4, -4, 20, 20}},
        {"A|b|c", true, "A", "b|c", 8, 8, {-28, -28, 28, 28}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.expanded ? " expanded" : " plain"));
        app.preferences.SetExpandedToolTips(c.expanded);
        // No hide comes between the cases, so each request must replace all that the one before
        // set. The second row, for instance, has to clear the title "Zoning".
        Request(kMsgTypeToolTipShow, c.text);
        EXPECT_EQ(Text(tip->GetTitle()), c.title);
        EXPECT_EQ(Text(tip->GetText()), c.body);
        EXPECT_EQ(tip->GetMarginX(), c.marginX);
        EXPECT_EQ(tip->GetMarginY(), c.marginY);
        EXPECT_EQ(tip->GetAnchorGap().left, c.gap.left);
        EXPECT_EQ(tip->GetAnchorGap().bottom, c.gap.bottom);
        EXPECT_TRUE(notice->IsPending());
    }
}

TEST_F(StartupNotice, ATipShowsAtThePointerOnTheTickAndAHideStopsIt)
{
    Tick();
    EXPECT_FALSE(tip->IsVisible()) << "nothing pending, nothing shown";

    Request(kMsgTypeToolTipShow, "Zoning");
    EXPECT_FALSE(tip->IsVisible()) << "the tip waits for the tick";
    Tick();
    EXPECT_TRUE(tip->IsVisible());
    EXPECT_EQ(tip->GetAnchor().x, 300);
    EXPECT_EQ(tip->GetAnchor().y, 200);

    // The first pass hides a tip that is already on screen; the second begins with the tip hidden
    // by the first.
    for (Uint32 hide : {kMsgTypeToolTipHide, kMsgTypeToolTipHideAll})
    {
        Request(kMsgTypeToolTipUpdate, "Zoning");
        Hide(hide);
        EXPECT_FALSE(tip->IsVisible());
        EXPECT_FALSE(notice->IsPending());
        Tick();
        EXPECT_FALSE(tip->IsVisible()) << "a hidden tip stays hidden on the next tick";
    }

    // A record without a request, or a request without a text, shows nothing.
    KWTickMessage bare{kMsgTypeToolTipShow, 0, 0, 0};
    server->Send(&bare);
    KWToolTipRequest empty;
    KWTickMessage textless{kMsgTypeToolTipShow, reinterpret_cast<std::uintptr_t>(&empty), 0, 0};
    server->Send(&textless);
    EXPECT_FALSE(notice->IsPending());
}

TEST_F(StartupNotice, TheRatingTipShowsOnTheNextDelivery)
{
    Request(kMsgTypeToolTipShow, "Rated by the ESRB");
    EXPECT_FALSE(tip->IsVisible());
    // The test sends no tick of its own. The tip is still hidden when the request returns and
    // appears once the server's queue is processed.
    server->ProcessQueue(16);
    EXPECT_TRUE(tip->IsVisible()) << "no wait for the timer";
    // Showing a tip does not end the pending state.
    EXPECT_TRUE(notice->IsPending());
}
