#include "gfx/2d/cIKW2DDrawContext.h"
#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "tests/ui/CursorStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrStandIn.h"
#include "tests/web/HTMLPageSupport.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/services/cKWCursorManager.h"
#include "ui/window/KWWinMsg.h"
#include "web/window/cKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <thread>

namespace
{

constexpr const char* kHTMLWinPage = "http://test/page.html";

std::string HTMLWinPage(const std::string& body)
{
    return "<HTML><BODY>" + body + "</BODY></HTML>";
}

// A page exactly this many pixels tall.
std::string HTMLWinTall(Sint32 height)
{
    // The tag gives the picture's size, so the page's height is fixed without any test supplying
    // p.png.
    return HTMLWinPage("<IMG SRC=\"p.png\" WIDTH=10 HEIGHT=" + std::to_string(height) +
                       " ALIGN=TOP>");
}

// The host: keeps the HTML window's notifications and answers them as told.
class cHTMLHost final : public KWWin
{
public:
    // One notification, copied as it arrives. For a link message word2 is a pointer, so the text
    // is copied into link and the note does not depend on the string outliving the call.
    struct Note
    {
        Uint32 type;
        std::uintptr_t word2;
        std::uintptr_t word3;
        std::string link;
    };
    cHTMLHost(cIKWWinMgr* manager) : KWWin(manager, nullptr) {}
    // Records the three HTML window messages and passes other types to KWWin. The result is the
    // host's answer: takeKeys for a key, acceptLinks for a link, and false for a state change,
    // which asks nothing.
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        if (msg.type != kKWHTMLWindowKeyMsg && msg.type != kKWHTMLWindowStateMsg &&
            msg.type != kKWHTMLWindowLinkMsg)
            return KWWin::DoWinMsg(msg);
        Note note{msg.type, msg.word2, msg.word3, std::string()};
        // Only a link message carries a string pointer in word2. In a state message the same word
        // is a number, so the cast must stay behind this check.
        if (msg.type == kKWHTMLWindowLinkMsg)
            note.link = reinterpret_cast<const cIKWString*>(msg.word2)->ToChar();
        notes.push_back(note);
        if (msg.type == kKWHTMLWindowKeyMsg)
            return takeKeys;
        return msg.type == kKWHTMLWindowLinkMsg && acceptLinks;
    }
    // Counts the call and still passes it on, so a test can compare the count before and after a
    // move.
    void Invalidate() override
    {
        ++invalidated;
        KWWin::Invalidate();
    }
    // Picks the state messages out of the notes, in order of arrival. The pairs read as the new
    // state and the one left: a first successful load gives {1, 0} and then {2, 1}.
    std::vector<std::pair<Uint32, Uint32>> States() const
    {
        std::vector<std::pair<Uint32, Uint32>> out;
        for (const Note& note : notes)
            if (note.type == kKWHTMLWindowStateMsg)
                out.emplace_back(Uint32(note.word2), Uint32(note.word3));
        return out;
    }

    std::vector<Note> notes;
    bool takeKeys = false;
    bool acceptLinks = true;
    int invalidated = 0;
};

// Makes real scroll bars under the test's manager.
class cHTMLBarBuilder final : public cWinBuilderServiceStandIn
{
public:
    // Builds a bar with the wanted direction, range and value. The reference added here goes to
    // the caller with the returned pointer, as nothing else in this method keeps the bar.
    cIKWWinScrollbar* CreateScrollbar(Uint32 id, Uint32 direction, Sint32 minimum, Sint32 maximum,
                                      Sint32 value) override
    {
        if (!makeBars)
            return nullptr;
        KWWinScrollbar* bar = new KWWinScrollbar(manager, nullptr);
        cIKWWinScrollbar* part = bar->GetScrollbarInterface();
        part->AddRef();
        part->SetDirection(Sint32(direction));
        part->SetRange(minimum, maximum);
        part->SetValue(value);
        bar->SetID(id);
        // A starting size. The HTML window places the bar itself, and the scroll bar test expects
        // its right edge at 108.
        bar->SetSize(16, 16);
        return part;
    }
    // Must be set before the first bar is made, since the bar is constructed with it; SetUp does
    // so before it registers the builder.
    cIKWWinMgr* manager = nullptr;
    bool makeBars = true;
};

} // namespace

// Holds a host that covers the screen bitmap and, in its corner, a 108 by 108 HTML window. Tests
// that need the window elsewhere move it with SetArea before they call Show.
class HTMLWindow : public cHTMLPageWorld
{
protected:
    // Builds from the bottom up: graphics service and screen, bar builder, cursors, host, then the
    // HTML window. TearDown undoes this largely in reverse.
    void SetUp() override
    {
        cHTMLPageWorld::SetUp();
        ASSERT_TRUE(frameWork.AddSystemService(service.get()));
        service->Init();
        // The bitmap has the host's size, so pixels beside the HTML window can be read as well as
        // those in it.
        service->CreateContextBitmap(graphics->screen.AsOutParam(), 200, 140,
                                     kKWPixelFormat_X8R8G8B8);
        builder->manager = &manager;
        ASSERT_TRUE(frameWork.AddSystemService(builder.get()));
        // Cursor 18 is left out so that a link has to fall back to 17. A std::map does not move
        // its entries, so the addresses handed over here stay valid as more are added.
        for (Uint32 id : {1u, 3u, 15u, 16u, 17u})
            cursors->AddCursor(&cursorSet[id], id);
        manager.cursorManager = cursors.get();
        host = new cHTMLHost(&manager);
        host->SetArea(0, 0, 200, 140);
        host->Init();
        manager.mainWindow = host.get();
        window = new cKWHTMLWindow(&manager, nullptr);
        // Navigate returns false while there is no WWW system, so this has to come before the
        // first Show.
        window->SetWWWSystem(&www);
        window->SetArea(0, 0, 108, 108);
        window->SetNotifyTarget(host.get());
        // The window joins the tree last, once its WWW system, area and notify target are set.
        ASSERT_TRUE(host->AddChild(window.get()));
    }
    // Takes the window out of the tree first, then drops what still refers to it, then the host,
    // and the services after both. The base class goes last because its world was set up first.
    void TearDown() override
    {
        // As the host's own destruction would: shut down, then removed.
        if (window)
            host->DestroyChild(window.get());
        // The requests hold the window's message target.
        www.loads.clear();
        www.held.clear();
        // With the requests cleared, this lets go of the fixture's own reference while the host
        // and the graphics service still exist.
        window.Reset();
        host->Shutdown();
        host.Reset();
        frameWork.RemoveSystemService(builder.get());
        // The bitmap was created by the service, so it is released before the service shuts down.
        graphics->screen.Reset();
        service->Shutdown();
        frameWork.RemoveSystemService(service.get());
        cHTMLPageWorld::TearDown();
    }
    // Navigates to the page and answers the request with the source.
    void Show(const std::string& html, const char* url = kHTMLWinPage)
    {
        // A second Show in one test needs another address: navigating without a reload to the
        // address already shown sends no new request for Complete to answer. A failed ASSERT
        // leaves Show, not the test that called it.
        ASSERT_TRUE(window->Navigate(cPXString(url), false));
        ASSERT_TRUE(www.Complete(url, true, false, html));
        ASSERT_EQ(window->GetState(), kKWHTMLStateLoaded);
        window->EnsureLaidOut();
    }
    // Clears the screen to white first, so that a pixel still white afterwards was not drawn by
    // the window. OnDraw is called directly, without the tree's own painting.
    void Paint()
    {
        graphics->screen->Clear(graphics->screen->MakeColor(255, 255, 255), nullptr);
        window->OnDraw();
    }
    Uint32 ScreenPixel(Sint32 x, Sint32 y) const
    {
        // The top byte of the X8R8G8B8 format holds no colour. Masking it off lets tests compare
        // with plain values such as 0xc0c0c0.
        return graphics->screen->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }
    Sint32 Top() const
    {
        Sint32 x = 0, y = 0;
        window->GetScrollPosition(x, y);
        return y;
    }

    cKWRefPtr<cKW2DGraphicsService> service{new cKW2DGraphicsService};
    cHTMLWWWStandIn www;
    // Declared before the host and the window, so it is destroyed after them.
    cLocalWinMgr manager;
    cKWRefPtr<cHTMLBarBuilder> builder{new cHTMLBarBuilder};
    // Before the manager, which lets them go when it goes.
    std::map<Uint32, cCursorStandIn> cursorSet;
    cKWRefPtr<cKWCursorManager> cursors{new cKWCursorManager};
    cKWRefPtr<cHTMLHost> host;
    cKWRefPtr<cKWHTMLWindow> window;
};

TEST_F(HTMLWindow, IsMadeByClassThroughTheWWWRegistry)
{
    // The class is found through the COM director, so the WWW director has to be added before
    // GetClassObject is called.
    KWGetCOMDirector()->AddDirector(KWGetWWWWDirector());
    cKWRefPtr<cIKWHTMLWindow> made;
    ASSERT_TRUE(com.GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, made.AsPPVoid()));
    ASSERT_TRUE(made);
    cKWRefPtr<cIKWWin> asWindow;
    EXPECT_TRUE(made->QueryInterface(kKWWinIID, asWindow.AsPPVoid()));
    // Both ways to the window part must lead to the same object.
    EXPECT_EQ(asWindow.get(), made->GetWindow());
    EXPECT_EQ(made->GetOptions(), kKWHTMLDefaultOptions);
    Sint32 l = 0, t = 0, r = 0, b = 0;
    made->GetMargins(l, t, r, b);
    // The order is left, top, right, bottom. In the fixture's window the view is therefore 108 - 4
    // - 4 = 100 pixels high, the number the scrolling tests count on.
    EXPECT_EQ(std::vector<Sint32>({l, t, r, b}), std::vector<Sint32>({4, 4, 22, 4}));
    EXPECT_EQ(made->GetState(), kKWHTMLStateEmpty);
}

TEST_F(HTMLWindow, InitTakesCursorsAndCaption)
{
    EXPECT_STREQ(window->GetCaption().ToChar(), "HTML Window");
    EXPECT_STREQ(window->GetMissingImageName().ToChar(), "Missing.jpg");
    window->SetOptions(kKWHTMLDefaultOptions);
    Show(HTMLWinPage("<A HREF=\"next.html\">link</A> plain text"));
    // No cursor 18 in the set: the link cursor is 17.
    window->OnMouseMove(4 + 2, 4 + 4, 0);
    EXPECT_EQ(window->GetCursor(), &cursorSet[17]);
    // The right margin starts at 108 - 22 = 86, so x = 100 lies beside the page and the cursor
    // goes back to number 1.
    window->OnMouseMove(100, 100, 0);
    EXPECT_EQ(window->GetCursor(), &cursorSet[1]);
}

TEST_F(HTMLWindow, NavigateReportsItsStates)
{
    ASSERT_TRUE(window->Navigate(cPXString(kHTMLWinPage), false));
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoading);
    ASSERT_EQ(www.loads.size(), 1u);
    EXPECT_EQ(www.loads[0].mode, kKWWWWModeMemory);
    EXPECT_TRUE(www.loads[0].useCache);
    ASSERT_TRUE(www.Complete(kHTMLWinPage, true, false, HTMLWinPage("hello")));
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoaded);
    using tStates = std::vector<std::pair<Uint32, Uint32>>;
    // Loading is reported when the request goes out and loaded when it is answered, which makes
    // two notes for the whole load.
    EXPECT_EQ(host->States(), (tStates{{1, 0}, {2, 1}}));
    cPXString url;
    EXPECT_TRUE(window->GetURL(url));
    EXPECT_STREQ(url.ToChar(), kHTMLWinPage);

    // The address shown, without a reload: true, silent, no request.
    host->notes.clear();
    EXPECT_TRUE(window->Navigate(cPXString(kHTMLWinPage), false));
    EXPECT_TRUE(host->notes.empty());
    EXPECT_EQ(www.loads.size(), 1u);
    // A reload bypasses the cache.
    EXPECT_TRUE(window->Navigate(cPXString(kHTMLWinPage), true));
    ASSERT_EQ(www.loads.size(), 2u);
    EXPECT_FALSE(www.loads[1].useCache);
    // Ctrl+R reloads too; with Shift it does not.
    www.Complete(kHTMLWinPage, true, false, HTMLWinPage("hello"));
    // 0x52 is the key code of R. The reload before it was answered first, so the count of requests
    // changes here only if the key starts one.
    window->OnKeyDown(0x52, kKWWinModControl | kKWWinModShift);
    EXPECT_EQ(www.loads.size(), 2u);
    window->OnKeyDown(0x52, kKWWinModControl);
    ASSERT_EQ(www.loads.size(), 3u);
    EXPECT_FALSE(www.loads[2].useCache);

    // A refused request empties the window.
    www.Complete(kHTMLWinPage, true, false, HTMLWinPage("hello"));
    host->notes.clear();
    // The WWW system now turns the request down. Navigate still returns true, and the window
    // passes through loading, {1, 2}, to empty, {0, 1}.
    www.refuse = true;
    EXPECT_TRUE(window->Navigate(cPXString("http://test/other.html"), false));
    EXPECT_EQ(window->GetState(), kKWHTMLStateEmpty);
    EXPECT_EQ(host->States(), (tStates{{1, 2}, {0, 1}}));
    // Without a WWW system nothing happens.
    window->SetWWWSystem(nullptr);
    EXPECT_FALSE(window->Navigate(cPXString("http://test/third.html"), false));
}

TEST_F(HTMLWindow, CompletionsKeepOrReplaceTheShownPage)
{
    Show(HTMLWinPage("first"));
    // Kept to compare by address. The first three cases must leave this document in place, so the
    // case that replaces it has to stay last in the table.
    cKWHTMLDocument* first = window->GetDocument();
    using tStates = std::vector<std::pair<Uint32, Uint32>>;

    const struct
    {
        const char* name;
        bool success;
        std::string data;
        bool replaced;
        Uint32 state;
    } cases[] = {
        {"no bytes keep the page", true, "", false, kKWHTMLStateLoaded},
        {"a failed request keeps it", false, "", false, kKWHTMLStateLoaded},
        {"a page that does not parse stays loading", true, "<!DOCTYPE other><HTML>", false,
         kKWHTMLStateLoading},
        {"a good page replaces it", true, HTMLWinPage("second"), true, kKWHTMLStateLoaded},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case that does not parse leaves the window loading, so every round starts by
        // cancelling what may still be open.
        window->CancelLoad();
        // The case's name makes the address differ from the one shown; otherwise Navigate would
        // send no request.
        const std::string url = std::string("http://test/") + c.name;
        ASSERT_TRUE(window->Navigate(cPXString(url.c_str()), false));
        host->notes.clear();
        ASSERT_TRUE(www.Complete(url, c.success, false, c.data));
        EXPECT_EQ(window->GetState(), c.state);
        EXPECT_EQ(window->GetDocument() != first, c.replaced);
    }

    // A completion after the load was cancelled changes nothing and says nothing.
    cKWHTMLDocument* shown = window->GetDocument();
    ASSERT_TRUE(window->Navigate(cPXString("http://test/late.html"), false));
    // Cancelling sets the state to empty but keeps the document, as the check against shown proves
    // below.
    EXPECT_FALSE(window->CancelLoad());
    EXPECT_EQ(window->GetState(), kKWHTMLStateEmpty);
    host->notes.clear();
    ASSERT_TRUE(www.Complete("http://test/late.html", true, false, HTMLWinPage("late")));
    EXPECT_EQ(window->GetDocument(), shown);
    EXPECT_TRUE(host->notes.empty());
    EXPECT_EQ(host->States(), tStates{});
}

// A slow page A is replaced by page B before it comes: A's request is cancelled with the WWW
// system, and its late completion, on the window's thread or from a worker, shows nothing of A;
// B's completion shows B under B's address.
TEST_F(HTMLWindow, AReplacedLoadShowsOnlyTheNewRequestsPage)
{
    for (const bool fromWorker : {false, true})
    {
        SCOPED_TRACE(fromWorker ? "from a worker" : "on the window's thread");
        // Part of both addresses, so the second round does not ask for the page the first round
        // left on show.
        const std::string way = fromWorker ? "worker" : "window";
        const std::string first = "http://test/slow-" + way + ".html";
        const std::string second = "http://test/quick-" + way + ".html";
        www.cancelled.clear();
        ASSERT_TRUE(window->Navigate(cPXString(first.c_str()), false));
        const Uint32 slow = www.loads.back().id;
        ASSERT_TRUE(window->Navigate(cPXString(second.c_str()), false));
        const Uint32 quick = www.loads.back().id;
        EXPECT_EQ(www.cancelled, std::vector<Uint32>{slow}) << "the replaced request";
        EXPECT_EQ(www.held.size(), 2u) << "both are still held by the WWW system";
        host->notes.clear();
        const auto answer = [&](const std::string& url, const std::string& text)
        {
            manager.posted.clear();
            if (!fromWorker)
            {
                ASSERT_TRUE(www.Complete(url, true, false, HTMLWinPage(text)));
                return;
            }
            std::thread worker([&] { www.Complete(url, true, false, HTMLWinPage(text)); });
            // The worker is joined before the posted messages are read, so the two threads do not
            // touch the list at the same time.
            worker.join();
            for (const auto& [target, msg] : manager.posted)
                if (target == window.get())
                    window->DoWinMsg(msg);
        };
        // The replaced request is answered first, while the window still waits for the second.
        // This is the order in which a mix-up would put page A on show.
        answer(first, "page A " + std::to_string(slow));
        EXPECT_EQ(window->GetState(), kKWHTMLStateLoading) << "A's late answer is not B's";
        EXPECT_TRUE(host->notes.empty());
        answer(second, "page B " + std::to_string(quick));
        EXPECT_EQ(window->GetState(), kKWHTMLStateLoaded);
        // An ASSERT, since the next line reads through the pointer.
        ASSERT_NE(window->GetDocument(), nullptr);
        const std::string& source = window->GetDocument()->GetSource();
        EXPECT_NE(source.find("page B"), std::string::npos) << source;
        EXPECT_EQ(source.find("page A"), std::string::npos) << source;
        cPXString url;
        EXPECT_TRUE(window->GetURL(url));
        EXPECT_EQ(std::string(url.ToChar()), second);
    }
    // A request the system answers within its Load call is the current one too.
    ASSERT_TRUE(window->Navigate(cPXString("file:///nonexistent/page.html"), false));
    // The test never calls Complete for this address. Had the window not taken the answer given
    // within Load as its own, it would still be loading.
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoaded) << "a failed answer keeps the page shown";
}

TEST_F(HTMLWindow, APageFromAWorkerIsInstalledOnTheWindowsThread)
{
    ASSERT_TRUE(window->Navigate(cPXString(kHTMLWinPage), false));
    // Emptied so that the count of one below is the worker's message alone.
    manager.posted.clear();
    std::thread worker([&]() { www.Complete(kHTMLWinPage, true, false, HTMLWinPage("away")); });
    worker.join();
    EXPECT_EQ(window->GetDocument(), nullptr) << "nothing is swapped on the worker";
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoading);
    ASSERT_EQ(manager.posted.size(), 1u);
    EXPECT_EQ(manager.posted[0].first, window.get());
    // Stands in for the window's message loop: the page is installed only when this thread handles
    // the posted message.
    window->DoWinMsg(manager.posted[0].second);
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoaded);
    ASSERT_NE(window->GetDocument(), nullptr);
    EXPECT_NE(window->GetDocument()->GetSource().find("away"), std::string::npos);
}

TEST_F(HTMLWindow, LoadTextShowsAPageAndFollowsLinksThroughTheHost)
{
    // The second argument is the page's address, against which links are resolved: next.html under
    // /dir/start.html becomes /dir/next.html.
    ASSERT_TRUE(window->LoadText(cPXString(HTMLWinPage("<A HREF=\"next.html\">next</A>").c_str()),
                                 cPXString("http://test/dir/start.html")));
    EXPECT_EQ(window->GetState(), kKWHTMLStateLoaded);
    window->EnsureLaidOut();
    host->notes.clear();
    // Press and release on the link: the host is asked, declines, and the page stays.
    host->acceptLinks = false;
    cKWHTMLDocument* shown = window->GetDocument();
    // The point (6, 8) is (2, 4) inside the margins, on the first line where the link's text
    // stands.
    window->OnMouseDownL(6, 8, 0);
    window->OnMouseUpL(6, 8, 0);
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_EQ(host->notes[0].type, kKWHTMLWindowLinkMsg);
    EXPECT_EQ(host->notes[0].link, "http://test/dir/next.html");
    EXPECT_TRUE(www.loads.empty());
    EXPECT_EQ(window->GetDocument(), shown);
    // Accepted: the window loads it.
    host->acceptLinks = true;
    // The release alone is sent again, and it is enough: the link is followed on release, not on
    // press.
    window->OnMouseUpL(6, 8, 0);
    ASSERT_EQ(www.loads.size(), 1u);
    EXPECT_EQ(www.loads[0].url, "http://test/dir/next.html");
    // A release beside the link follows nothing.
    host->notes.clear();
    window->OnMouseUpL(100, 100, 0);
    EXPECT_TRUE(host->notes.empty());
}

TEST_F(HTMLWindow, ScrollBarsComeWithPagesTallerThanTheView)
{
    // The view is 108 less the margins, 100 pixels high.
    Show(HTMLWinTall(100));
    EXPECT_EQ(window->GetVerticalBar(), nullptr);
    window->CancelLoad();
    // One pixel more than the view brings the bar, with a range that ends at 101 - 100 = 1. The
    // other address makes Show send a new request.
    Show(HTMLWinTall(101), "http://test/taller.html");
    window->EnsureLaidOut();
    ASSERT_NE(window->GetVerticalBar(), nullptr);
    Sint32 minimum = 0, maximum = 0;
    window->GetVerticalBar()->GetRange(minimum, maximum);
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(window->GetVerticalBar()->GetWindow()->GetRight(), 108);
    EXPECT_EQ(window->GetHorizontalBar(), nullptr) << "not asked for by the default options";

    // The bar moves the view.
    window->GetVerticalBar()->SetValue(1);
    // The bar's change is announced by hand. The window answers by taking its new top from the
    // bar.
    window->OnNotification(kKWSliderChanged, 0);
    EXPECT_EQ(Top(), 1);
}

TEST_F(HTMLWindow, KeysAndTheWheelScrollByTheirSteps)
{
    // With a view of 100 pixels the top can lie between 0 and 1000 - 100 = 900.
    Show(HTMLWinTall(1000));
    // Up at the top does nothing; Down moves by a 25th of the area.
    window->OnKeyDown(0x26, 0);
    EXPECT_EQ(Top(), 0);
    // 0x28 is Down, and a 25th of 100 is 4. The keys after it are Page Down, which moves by 90 to
    // 94, End and Home.
    window->OnKeyDown(0x28, 0);
    EXPECT_EQ(Top(), 4);
    window->OnKeyDown(0x22, 0);
    EXPECT_EQ(Top(), 94);
    window->OnKeyDown(0x23, 0);
    EXPECT_EQ(Top(), 900);
    window->OnKeyDown(0x24, 0);
    EXPECT_EQ(Top(), 0);
    ASSERT_NE(window->GetVerticalBar(), nullptr);

    // The rows build on each other from a top of 0. A full 120 moves by 4, -240 counts twice and
    // goes from 4 to 12, and 99 is less than a notch and moves nothing.
    const struct
    {
        Sint32 delta;
        Sint32 top;
    } wheel[] = {{-120, 4}, {-99, 4}, {-240, 12}, {120, 8}, {99, 8}};
    for (const auto& w : wheel)
    {
        SCOPED_TRACE(w.delta);
        // The delta travels as 16 bits with zeros above: -120 arrives as 0xFF88, so the window has
        // to read the sign from the low half.
        window->DoWinMsg(
            KWWinMsg{kKWWinMsgMouseWheel, 10, 10, std::uintptr_t(Uint32(Uint16(Sint16(w.delta))))});
        EXPECT_EQ(Top(), w.top);
        // The bar has to follow the view when something other than the bar moved it.
        EXPECT_EQ(window->GetVerticalBar()->GetValue(), w.top);
    }

    // A host that takes the key keeps the window from scrolling.
    host->takeKeys = true;
    // The host is asked first. Without its claim on the key this would move the top from 8 to 12.
    window->OnKeyDown(0x28, 0);
    EXPECT_EQ(Top(), 8);
    host->takeKeys = false;
    // Without the scrolling option the keys are left alone.
    window->ClearOption(kKWHTMLOptionKeyScrolling);
    window->OnKeyDown(0x28, 0);
    EXPECT_EQ(Top(), 8);
    // ScrollTo clamps to the page.
    window->ScrollTo(5, 5000);
    EXPECT_EQ(Top(), 900);
    Sint32 size[2] = {};
    window->GetDocumentSize(size);
    EXPECT_EQ(size[1], 1000);
}

TEST_F(HTMLWindow, ResizesRelayoutAndMovesRepaintTheParent)
{
    Show(HTMLWinPage("text"));
    ASSERT_TRUE(window->GetDocument()->IsLaidOut());
    const int before = host->invalidated;
    window->MoveTo(10, 10);
    // A move leaves the width alone, so the layout stays valid; the change of size below drops it.
    EXPECT_TRUE(window->GetDocument()->IsLaidOut());
    EXPECT_GT(host->invalidated, before);
    window->SetSize(150, 108);
    EXPECT_FALSE(window->GetDocument()->IsLaidOut());
}

TEST_F(HTMLWindow, AWindowNoLargerThanItsMarginsShowsNoBars)
{
    // The margins take 4 + 22 = 26 pixels across and 4 + 4 = 8 down, more than the window has, so
    // no document area is left.
    window->SetArea(0, 0, 20, 6);
    window->SetOptions(kKWHTMLDefaultOptions | kKWHTMLOptionHorizontalBar);
    Show(HTMLWinTall(500));
    EXPECT_EQ(window->GetVerticalBar(), nullptr);
    EXPECT_EQ(window->GetHorizontalBar(), nullptr);
    // Scroll steps derive from the height of the area. With none left, keys and painting must
    // still work and leave the top at 0.
    window->OnKeyDown(0x28, 0);
    window->OnKeyDown(0x22, 0);
    Paint();
    EXPECT_EQ(Top(), 0);
}

TEST_F(HTMLWindow, DrawsBackgroundFrameAndPage)
{
    // Right and bottom edges are exclusive: 118 is the first column outside the window, and 117
    // carries the frame.
    window->SetArea(10, 10, 118, 118);
    Show(HTMLWinPage("<HR SIZE=3 WIDTH=50%>"));
    Paint();
    EXPECT_EQ(ScreenPixel(12, 60), 0xc0c0c0u) << "the fill colour inside the frame";
    EXPECT_EQ(ScreenPixel(10, 10), 0u) << "the frame";
    EXPECT_EQ(ScreenPixel(117, 117), 0u);
    EXPECT_EQ(ScreenPixel(118, 60), kHTMLPageWhite) << "outside the window";
    // The rule sits in the document area: 4 pixels of margin and the rule's own 5.
    EXPECT_EQ(ScreenPixel(10 + 4 + 5 + 10, 10 + 4 + 5), 0x404040u);

    // The page's own background colour; without frame and fill options only the page.
    window->CancelLoad();
    Show("<HTML><BODY BGCOLOR=#00FF00><HR></BODY></HTML>", "http://test/green.html");
    Paint();
    EXPECT_EQ(ScreenPixel(12, 60), 0x00ff00u);
    // Neither frame nor fill is asked for, so the margins keep the white that Paint put there.
    window->SetOptions(0);
    Paint();
    EXPECT_EQ(ScreenPixel(12, 60), kHTMLPageWhite);
    EXPECT_EQ(ScreenPixel(10, 10), kHTMLPageWhite);
}

// Drawn as the window tree draws it, through a context whose origin stands at the window's
// corner, a page placed inside its parent comes where the window stands, not its offset further.
TEST_F(HTMLWindow, APagePlacedInItsParentDrawsWhereTheWindowStands)
{
    window->SetArea(10, 20, 118, 128);
    Show(HTMLWinPage("<HR SIZE=3 WIDTH=50%>"));
    cKWRefPtr<cIKWContextBitmap> drawn;
    ASSERT_TRUE(graphics->screen->QueryInterface(kKWContextBitmapIID, drawn.AsPPVoid()));
    cIKW2DDrawContext* context = drawn->GetDrawContext();
    ASSERT_NE(context, nullptr);
    graphics->screen->Clear(graphics->screen->MakeColor(255, 255, 255), nullptr);
    // The origin is changed on the screen's own context, so the state is saved here and restored
    // after drawing.
    context->PushState();
    // The origin already stands at the window's corner. If OnDraw added the window's position
    // again, the frame would start at (20, 40) and the window would cover x = 122, which is
    // checked below.
    context->SetOrigin({10.0f, 20.0f});
    window->OnDraw();
    context->PopState();
    EXPECT_EQ(ScreenPixel(10, 20), 0u) << "the frame at the window's corner";
    EXPECT_EQ(ScreenPixel(117, 127), 0u);
    EXPECT_EQ(ScreenPixel(12, 60), 0xc0c0c0u) << "the fill inside the frame";
    EXPECT_EQ(ScreenPixel(10 + 4 + 5 + 10, 20 + 4 + 5), 0x404040u) << "the rule";
    EXPECT_EQ(ScreenPixel(122, 60), kHTMLPageWhite) << "nothing past the window";
}

TEST_F(HTMLWindow, ScrollToAnchorBringsTheAnchorIntoView)
{
    Show(HTMLWinPage("<A NAME=\"top\">start</A><BR><IMG SRC=\"p.png\" WIDTH=10 HEIGHT=600 "
                     "ALIGN=TOP><BR><A NAME=\"low\">here</A><BR><IMG SRC=\"p.png\" WIDTH=10 "
                     "HEIGHT=600 ALIGN=TOP>"));
    KWRect low;
    ASSERT_TRUE(window->GetAnchorRect(cPXString("low"), low));
    // The picture above the anchor is 600 pixels high, so the anchor starts outside the first view
    // and a scroll is needed.
    EXPECT_GT(low.top, 600);
    // Below the view: its bottom edge comes to the view's bottom.
    EXPECT_TRUE(window->ScrollToAnchor(cPXString("low")));
    // The view is 100 pixels high, so this top puts the anchor's last row on the view's last row.
    EXPECT_EQ(Top(), low.bottom - 100);
    // Above the view: its top edge comes to the view's top.
    EXPECT_TRUE(window->ScrollToAnchor(cPXString("top")));
    EXPECT_EQ(Top(), 0);
    EXPECT_FALSE(window->ScrollToAnchor(cPXString("missing")));
}

TEST_F(HTMLWindow, AScrolledPageKeepsToTheDocumentArea)
{
    window->SetArea(10, 20, 118, 128);
    // Fill and frame are left out, so a coloured pixel in the margin could come only from the page
    // itself.
    window->SetOptions(kKWHTMLOptionVerticalBar | kKWHTMLOptionKeyScrolling);
    Show(HTMLWinPage("<TABLE><TR><TD BGCOLOR=#0000FF><IMG SRC=\"p.png\" WIDTH=10 HEIGHT=300 "
                     "ALIGN=TOP></TD></TR></TABLE><HR SIZE=3>"));
    // The cell now starts above the document area. Drawn without clipping, it would colour the top
    // margin, rows 20 to 23, and the rows above the window.
    window->ScrollTo(0, 60);
    Paint();
    EXPECT_EQ(ScreenPixel(60, 20 + 4 + 10), 0x0000ffu) << "the cell inside the area";
    EXPECT_EQ(ScreenPixel(60, 20 + 2), kHTMLPageWhite) << "not on the window's top margin";
    EXPECT_EQ(ScreenPixel(60, 10), kHTMLPageWhite) << "nor above the window";
}

// The body's picture is tiled over the window and scrolls with the page: the window's second row
// shows the picture's row (1 + top) of four, or row 1 whatever the top with a fixed background.
TEST_F(HTMLWindow, TheBackgroundPictureScrollsWithThePageUnlessFixed)
{
    Show(HTMLWinTall(1000));
    cKWRefPtr<cIKWBitmap> stripes;
    graphics->CreateBitmap(stripes.AsOutParam());
    ASSERT_TRUE(stripes);
    ASSERT_TRUE(stripes->Create(2, 4, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
    const Uint32 rows[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    for (Sint32 row = 0; row < 4; ++row)
    {
        // The bottom edge is exclusive, so each rectangle covers one row of the picture.
        const KWRect line{0, row, 2, row + 1};
        stripes->FillRect(
            stripes->MakeColor(Uint8(rows[row] >> 16), Uint8(rows[row] >> 8), Uint8(rows[row])),
            &line, nullptr);
    }
    cKWHTMLBodyElement* root = window->GetDocument()->GetRoot();
    // Set straight on the body element, so no picture has to be requested or decoded.
    root->backgroundImage = stripes;
    // The expected row is (1 + top) % 4 when the picture scrolls: a top of 3 gives 0 and a top of
    // 6 gives 3. Fixed, it stays 1.
    const struct
    {
        Sint32 top;
        bool fixed;
        Uint32 row;
    } cases[] = {{0, false, 1}, {1, false, 2}, {3, false, 0},
                 {6, false, 3}, {1, true, 1},  {6, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.top << (c.fixed ? " fixed" : ""));
        root->fixedBackground = c.fixed;
        window->ScrollTo(0, c.top);
        ASSERT_EQ(Top(), c.top);
        Paint();
        // Beside the page's picture box and inside the frame.
        EXPECT_EQ(ScreenPixel(60, 1), rows[c.row]);
        // Four pixels further down the tiles repeat, so the row is the same. The pattern must run
        // on unbroken from the margin, y = 1, into the document area, which starts at y = 4.
        EXPECT_EQ(ScreenPixel(60, 5), rows[(c.row + 4) % 4]);
        EXPECT_EQ(ScreenPixel(60, 6), rows[(c.row + 1) % 4]);
    }
}
