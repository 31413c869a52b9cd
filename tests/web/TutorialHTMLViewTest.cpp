#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "framework/cKWCOM.h"
#include "tests/advisors/TutorialTestSupport.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/web/HTMLPageSupport.h"
#include "ui/window/KWWinGen.h"
#include "web/html/cKWHTMLDocument.h"
#include "web/window/cKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Tutorial 0x81 of two tasks whose instructions are pages (no text resource holds them, so they
// are shown as written behind the missing-text mark); the first links to the next task.
constexpr const char* kTutorialViewScripts = R"(
tutorial_registry = { tutorials = { [0x81] = { task_first = 1, task_count = 2 } } }
local function task(text) return { zoomLevel = 0, cameraX = 0, cameraZ = 0,
    window_offsetX = 0, window_offsetY = 0, no_edge_scroll = 0, csi = 0,
    instruction_msg = text, task_action = { function_index = 0 }, target_buttons = {} } end
tutorialtasks = {
    task('<HTML><BODY><B>Roads</B><P>Lay a road.</P>' ..
         '<A HREF="vyr://action/next_tutorial">Next task</A></BODY></HTML>'),
    task('<HTML><BODY><B>Zones</B><P>Zone some homes.</P></BODY></HTML>') }
)";

using Controller = cVYRTutorialController;

const cKWHTMLElement* TutorialViewFind(const cKWHTMLElement* element, Uint32 kind)
{
    if (!element || element->GetKind() == kind)
        return element;
    if (element->IsContainer())
        for (const cKWHTMLElement* child :
             static_cast<const cKWHTMLContainer*>(element)->GetChildren())
            if (const cKWHTMLElement* found = TutorialViewFind(child, kind))
                return found;
    return nullptr;
}

} // namespace

// The tutorial controller with the HTML window its class makes, in the window manager's tree:
// the tutorial window comes from its layout with the window that holds the view.
class TutorialHTMLView : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        cTutorialFixture::SetUp();
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGetWWWWDirector());
        HTMLStartTestFonts(*fonts, *renderer);
        frameWork.AddSystemService(fonts.get());
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());

        tutorial = new KWWinGen(manager.get(), manager->GetKeyboardState());
        tutorial->SetID(Controller::kWindowID);
        tutorial->SetArea(100, 40, 400, 340);
        holder = new KWWin(manager.get(), nullptr);
        holder->SetID(Controller::kHTMLViewHolderID);
        holder->SetArea(10, 30, 270, 210);
        tutorial->AddChild(holder.get());
        layouts->windows[{Controller::kWindowLayout, Controller::kWindowID}] = tutorial.get();

        StartScripts(kTutorialViewScripts);
        MakeSystem();
        system->OnCheatText("save 0x81");
        system->StartTutorial();
        ASSERT_NE(system->GetController(), nullptr);
    }
    void TearDown() override
    {
        system->Shutdown();
        if (cIKWWin* main = manager->GetMainWindow(); main && tutorial)
            main->DestroyChild(tutorial.get());
        layouts->windows.clear();
        holder.Reset();
        tutorial.Reset();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        frameWork.RemoveSystemService(fonts.get());
        fonts->Shutdown();
        KWSetCOM(nullptr);
        cTutorialFixture::TearDown();
    }
    // The HTML window the controller put into the holder, or null.
    cKWHTMLWindow* View() const
    {
        cIKWHTMLWindow* found = nullptr;
        holder->EnumChildren(
            kKWHTMLWindowIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                *static_cast<cIKWHTMLWindow**>(context) = static_cast<cIKWHTMLWindow*>(child);
                return false;
            },
            &found);
        return found ? static_cast<cKWHTMLWindow*>(found->GetWindow()) : nullptr;
    }
    std::string Source() const
    {
        std::string source;
        View()->GetSource(source);
        return source;
    }

    cKWCOM com;
    cKWRefPtr<cKWFontManager> fonts{new cKWFontManager};
    cKWRefPtr<cKWGlyphRenderer> renderer{new cKWGlyphRenderer};
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<KWWinGen> tutorial;
    cKWRefPtr<KWWin> holder;
};

// The view fills its holder with a frame, shows the first task's page under the tutorial's base,
// and a press and release on its link go to the tutorial window: the next task's page follows.
TEST_F(TutorialHTMLView, TheViewShowsTheTaskAndItsNextLinkBringsTheSecondTask)
{
    ASSERT_EQ(holder->GetChildCount(), 1u);
    cKWHTMLWindow* view = View();
    ASSERT_NE(view, nullptr);
    KWRect area;
    view->GetArea(area);
    EXPECT_EQ(HTMLBox(area), "0,0 260,180");
    EXPECT_TRUE(view->HasOption(kKWHTMLOptionFrame));
    EXPECT_EQ(view->GetNotifyTarget(), static_cast<cIKWWin*>(tutorial.get()));
    EXPECT_EQ(view->GetState(), kKWHTMLStateLoaded);
    cPXString url;
    view->GetURL(url);
    EXPECT_STREQ(url.ToChar(), "vyr://tutorial");
    EXPECT_NE(Source().find("Lay a road."), std::string::npos) << Source();

    view->EnsureLaidOut();
    const cKWHTMLElement* link = TutorialViewFind(view->GetDocument()->GetRoot(), kHTMLKind_Anchor);
    ASSERT_NE(link, nullptr) << Source();
    const KWRect at = link->GetBounds();
    Sint32 left = 0, top = 0, right = 0, bottom = 0;
    view->GetMargins(left, top, right, bottom);
    const Sint32 x = left + at.left + 3;
    const Sint32 y = top + (at.top + at.bottom) / 2;
    view->OnMouseDownL(x, y, 0);
    view->OnMouseUpL(x, y, 0);
    EXPECT_EQ(system->GetStep(), 1u);
    ASSERT_EQ(View(), view) << "the same view shows the next page";
    EXPECT_NE(Source().find("Zone some homes."), std::string::npos) << Source();
    view->GetURL(url);
    EXPECT_STREQ(url.ToChar(), "vyr://tutorial") << "the link itself is not loaded";
}
