#include "framework/cKWTickMessageServer.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "tests/web/HTMLPageSupport.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinScrollbar.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cKWWinMgrW32.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/window/cKWHTMLWindow.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace
{

constexpr char kHTMLDisplayTitle[] = "html window on a display";
constexpr const char* kHTMLDisplayNext = "vyr://action/next_tutorial";
// Where the host and, inside it, the HTML window lie on the canvas.
constexpr Sint32 kHTMLDisplayHostX = 40;
constexpr Sint32 kHTMLDisplayHostY = 30;
constexpr Sint32 kHTMLDisplayViewX = 20;
constexpr Sint32 kHTMLDisplayViewY = 10;

// A tutorial-like page: a few lines, a link to the next task, then more than the view holds.
std::string HTMLDisplayPage()
{
    std::string page = "<HTML><BODY><P>First line</P><P>Second line</P><P>Third line</P>"
                       "<A HREF=\"" +
                       std::string(kHTMLDisplayNext) + "\">Next task</A>";
    for (int i = 0; i < 30; ++i)
        page += "<P>More text " + std::to_string(i) + "</P>";
    return page + "</BODY></HTML>";
}

// The window the page's links are reported to, as the tutorial window is.
class cHTMLDisplayHost final : public KWWin
{
public:
    using KWWin::KWWin;
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        if (msg.type != kKWHTMLWindowLinkMsg)
            return KWWin::DoWinMsg(msg);
        links.push_back(reinterpret_cast<const cIKWString*>(msg.word2)->ToChar());
        return false;
    }
    std::vector<std::string> links;
};

// The first element of the kind in document order, or null.
const cKWHTMLElement* HTMLDisplayFind(const cKWHTMLElement* element, Uint32 kind)
{
    if (!element || element->GetKind() == kind)
        return element;
    if (element->IsContainer())
        for (const cKWHTMLElement* child :
             static_cast<const cKWHTMLContainer*>(element)->GetChildren())
            if (const cKWHTMLElement* found = HTMLDisplayFind(child, kind))
                return found;
    return nullptr;
}

} // namespace

// The HTML window made as its class makes it, in a tree of the platform window manager, on a canvas
// of the offscreen video driver; the input arrives as the window system's events.
class HTMLWindowOnDisplay : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        display.desktop = {1024, 768, 32, 60};
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        windowId = CanvasWindowId(kHTMLDisplayTitle);
        ASSERT_NE(windowId, 0u);
        HTMLStartTestFonts(*fonts, *renderer);
        ASSERT_TRUE(frameWork.AddSystemService(fonts.get()));
        frameWork.AddSystemService(ticks.get());
        manager = new cKWWinMgrW32();
        ASSERT_TRUE(manager->Init());
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        started = true;

        host = new cHTMLDisplayHost(manager.get(), manager->GetKeyboardState());
        host->SetArea(kHTMLDisplayHostX, kHTMLDisplayHostY, kHTMLDisplayHostX + 300,
                      kHTMLDisplayHostY + 200);
        ASSERT_TRUE(manager->GetMainWindow()->AddChild(host.get()));
        // As the class registry makes it (its own registration is tested beside the window).
        ASSERT_TRUE(cKWHTMLWindow::Create()->QueryInterface(kKWHTMLWindowIID, view.AsPPVoid()));
        ASSERT_TRUE(view);
        cIKWWin* window = view->GetWindow();
        window->SetArea(kHTMLDisplayViewX, kHTMLDisplayViewY, kHTMLDisplayViewX + 200,
                        kHTMLDisplayViewY + 120);
        view->SetOption(kKWHTMLOptionFrame);
        window->SetNotifyTarget(host.get());
        ASSERT_TRUE(host->AddChild(window));
        Settle();
    }
    void TearDown() override
    {
        if (started)
        {
            if (view)
                host->DestroyChild(view->GetWindow());
            view.Reset();
            if (host)
                manager->GetMainWindow()->DestroyChild(host.get());
            host.Reset();
            frameWork.RemoveSystemService(builder.get());
            frameWork.RemoveSystemService(manager.get());
            manager->Shutdown();
            manager.Reset();
            frameWork.RemoveSystemService(ticks.get());
            frameWork.RemoveSystemService(fonts.get());
            fonts->Shutdown();
            PXMessage message;
            while (PXPeekMessage(message))
            {
            }
        }
        cGraphicSystemFixture::TearDown();
    }
    // Delivers what the window system holds, then what the manager was posted.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            Pump();
            manager->ProcessPostedMessages();
        }
    }
    // The canvas point of a point of the HTML window.
    static std::pair<int, int> OnCanvas(Sint32 x, Sint32 y)
    {
        return {kHTMLDisplayHostX + kHTMLDisplayViewX + x,
                kHTMLDisplayHostY + kHTMLDisplayViewY + y};
    }
    void Move(Sint32 x, Sint32 y)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        std::tie(event.motion.x, event.motion.y) = OnCanvas(x, y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Settle();
    }
    void Wheel(int notches, Sint32 x, Sint32 y)
    {
        Move(x, y);
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        std::tie(event.wheel.mouseX, event.wheel.mouseY) = OnCanvas(x, y);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Settle();
    }
    void Click(Sint32 x, Sint32 y)
    {
        Move(x, y);
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)})
        {
            SDL_Event event;
            SDL_zero(event);
            event.type = type;
            event.button.windowID = windowId;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            std::tie(event.button.x, event.button.y) = OnCanvas(x, y);
            ASSERT_EQ(SDL_PushEvent(&event), 1);
            Settle();
        }
    }
    Sint32 Top() const
    {
        Sint32 x = 0, y = 0;
        view->GetScrollPosition(x, y);
        return y;
    }
    cKWHTMLWindow* Window() const { return static_cast<cKWHTMLWindow*>(view->GetWindow()); }

    Uint32 windowId = 0;
    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWWinMgrW32> manager;
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cHTMLDisplayHost> host;
    cKWRefPtr<cIKWHTMLWindow> view;
    bool started = false;
};

// The wheel over the page scrolls it one step per notch, its bar following; a click where the
// scrolled link is drawn follows it through the host, and a click where it stood before the
// scroll follows nothing.
TEST_F(HTMLWindowOnDisplay, TheWheelScrollsAndAClickOnTheScrolledLinkReachesTheHost)
{
    ASSERT_TRUE(view->LoadText(cPXString(HTMLDisplayPage().c_str()), cPXString("vyr://tutorial")));
    EXPECT_EQ(view->GetState(), kKWHTMLStateLoaded);
    Window()->EnsureLaidOut();
    Sint32 size[2] = {};
    view->GetDocumentSize(size);
    ASSERT_GT(size[1], 120) << "the page is taller than the view";
    const cKWHTMLElement* link =
        HTMLDisplayFind(Window()->GetDocument()->GetRoot(), kHTMLKind_Anchor);
    ASSERT_NE(link, nullptr);
    const KWRect at = link->GetBounds();
    ASSERT_GT(at.bottom, at.top);
    ASSERT_LT(at.bottom, 120) << "the link is in view before the scroll";

    Wheel(-1, 50, 50);
    const Sint32 step = Top();
    ASSERT_GT(step, 0) << "one notch down moves the page";
    ASSERT_NE(Window()->GetVerticalBar(), nullptr);
    EXPECT_EQ(Window()->GetVerticalBar()->GetValue(), step);
    Wheel(-2, 50, 50);
    EXPECT_EQ(Top(), 3 * step);
    Wheel(1, 50, 50);
    EXPECT_EQ(Top(), 2 * step);
    // Further down until the link has moved by more than its height, still in view.
    for (int i = 0; i < 20 && Top() <= at.bottom - at.top + 2; ++i)
        Wheel(-1, 50, 50);
    const Sint32 top = Top();
    ASSERT_GT(top, at.bottom - at.top + 2);
    ASSERT_LT(top, at.top) << "the link is still in view";
    EXPECT_EQ(Window()->GetVerticalBar()->GetValue(), top);

    // The page's points lie behind the window's margins.
    Sint32 left = 0, marginTop = 0, right = 0, bottom = 0;
    view->GetMargins(left, marginTop, right, bottom);
    const Sint32 x = left + at.left + 3;
    const Sint32 y = marginTop + (at.top + at.bottom) / 2;
    Click(x, y);
    EXPECT_TRUE(host->links.empty()) << "where the link stood before the scroll";
    Click(x, y - top);
    EXPECT_EQ(host->links, std::vector<std::string>({kHTMLDisplayNext}));
    EXPECT_EQ(Top(), top) << "a declined link leaves the page where it was";
}

// Presses on the page's own scroll bar, the builder's bar at the window's right edge: its lower
// arrow and the track below its thumb move the page to the bar's new value, further each time.
TEST_F(HTMLWindowOnDisplay, PressesOnTheScrollBarMoveThePage)
{
    ASSERT_TRUE(view->LoadText(cPXString(HTMLDisplayPage().c_str()), cPXString("vyr://tutorial")));
    Window()->EnsureLaidOut();
    Settle();
    cIKWWinScrollbar* bar = Window()->GetVerticalBar();
    ASSERT_NE(bar, nullptr);
    KWRect at;
    bar->GetWindow()->GetArea(at);
    ASSERT_GT(at.bottom - at.top, 60) << "the bar runs down the window";
    const Sint32 x = (at.left + at.right) / 2;
    ASSERT_EQ(Top(), 0);
    // The lower arrow, then the track just above it, below the thumb at the top.
    Click(x, at.bottom - 3);
    const Sint32 afterArrow = Top();
    EXPECT_GT(afterArrow, 0);
    EXPECT_EQ(afterArrow, bar->GetValue());
    Click(x, at.bottom - (at.right - at.left) - 6);
    EXPECT_GT(Top(), afterArrow);
    EXPECT_EQ(Top(), bar->GetValue());
    EXPECT_TRUE(host->links.empty());
}
