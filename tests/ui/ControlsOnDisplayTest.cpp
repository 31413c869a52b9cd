/*
 * Puts real toolkit controls in the canvas window of an X11 display and works them with xdotool,
 * so input reaches them as platform messages and not as direct calls. The ControlsOnDisplay
 * fixture starts the graphics system, the canvas and the window manager; Tool sends input steps in
 * order and Settle pumps messages until a condition holds or time runs out. Pie menu tracking and
 * the tree's drag block the test's own thread, so their input is queued beforehand in a background
 * shell script. The layout dialog additionally needs cDisplayLayoutWorld, which starts the
 * services a script uses and stops them in reverse. Windows handed to the fixture's list are
 * released before the manager shuts down.
 */
#include "framework/cKWTickMessageServer.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "tests/ui/ClockCallbackServer.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/PieMenuSupport.h"
#include "tests/ui/RealLayoutControls.h"
#include "tests/ui/TreeViewWorld.h"
#include "tests/ui/WinMgrSupport.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinPieMenu.h"
#include "ui/controls/KWWinSkinScrollbar.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/treeview/KWWinTreeView.h"
#include "ui/fonts/cKWFont.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cKWToolTipManager.h"
#include "ui/winmgr/cKWToolTipWin.h"
#include "ui/winmgr/cKWWinMgrW32.h"
#include "util/PXFileSystem.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Tool and the background scripts find the canvas by this title. It stands between single quotes
// in a shell command, so it must not contain one.
constexpr char kDisplayTitle[] = "controls on a display";

// The stream is a temporary, closed at the end of the statement, so the file is complete on disk
// when the function returns.
void WriteFileAt(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The skinned scroll bar, the pie menu and the file browser in the canvas window of a real
// display, driven by the input tool as a player's mouse would: run under a virtual display with
// the window system's driver (see the ui_controls_on_display test); skipped anywhere else.
class ControlsOnDisplay : public cGraphicSystemFixture
{
protected:
    // GTEST_SKIP returns from here with started still false. GoogleTest calls TearDown even then,
    // so TearDown needs that flag to know that nothing was built.
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        // The null check on driver comes before strcmp, which must not be given a null pointer.
        // The shell's "command -v" gives a non-zero status when xdotool is not installed.
        if (!std::getenv("DISPLAY") || !driver || std::strcmp(driver, "x11") != 0 ||
            std::system("command -v xdotool > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs a display with the x11 driver and xdotool";
        // The base fixture is set up only after the skip check, which is why a skipped run must
        // not reach the base TearDown either.
        cGraphicSystemFixture::SetUp();
        display.desktop = {1024, 768, 32, 60};
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(800, 600, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{800, 600, 32});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        // The tick server is registered before the manager is created and initialised, and
        // TearDown takes it out after the manager has gone.
        frameWork.AddSystemService(ticks.get());
        manager = new cKWWinMgrW32();
        ASSERT_TRUE(manager->Init());
        ASSERT_NE(CanvasWindowId(kDisplayTitle), 0u);
        // Set before the window is mapped: if mapping fails, everything built so far is still
        // taken down.
        started = true;
        // The test driver's canvas window is not shown by itself.
        ASSERT_TRUE(Tool({"windowmap --sync"}));
        Settle(200);
    }
    void TearDown() override
    {
        if (!started)
            return;
        // The references to the windows go first, while the manager those windows were created
        // with is still running.
        windows.clear();
        manager->Shutdown();
        manager.Reset();
        frameWork.RemoveSystemService(ticks.get());
        // Messages still queued are thrown away here, so that input left over from this test does
        // not reach the next one in the same process.
        PXMessage message;
        while (PXPeekMessage(message))
        {
        }
        cGraphicSystemFixture::TearDown();
    }
    // Pumps the platform's messages for a while, or until the condition holds.
    static bool Settle(int ms, const std::function<bool()>& done = {})
    {
        // The steady clock keeps the deadline right even if the system's time is changed during
        // the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            Pump();
            // The condition is tested after each pump, roughly every 10 ms, and may itself do
            // work: the tip test runs its whole frame inside it.
            if (done && done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // One last pump and test, so that a condition met during the final sleep still counts.
        // Without a condition the result is false, which is why plain waits such as Settle(200)
        // ignore it.
        Pump();
        return done && done();
    }
    // Runs the input tool on the canvas window: its words after "--window <id>" for each step.
    static bool Tool(const std::vector<std::string>& steps)
    {
        // Each step is a separate xdotool process that searches for the window again; in a step,
        // %1 stands for the first window found. The first step that fails ends the run, and the
        // later ones are not sent.
        for (const std::string& step : steps)
        {
            // Only the tool's normal output is dropped; its error messages still appear in the
            // test log.
            const std::string command = "xdotool search --name '" + std::string(kDisplayTitle) +
                                        "' " + step + " > /dev/null";
            if (std::system(command.c_str()) != 0)
                return false;
            // The step's messages are handled before the next step is sent. If handling one starts
            // a modal run, Tool does not return until that run ends.
            Settle(60);
        }
        return true;
    }

    // Members are destroyed in reverse order of declaration, so the font outlives the manager and
    // the windows that may still use it.
    cPieTestFont font;
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKWWinMgrW32> manager;
    // Holds a reference to the windows a test adds, so they stay alive until TearDown even though
    // the test's own pointers go at the end of its body.
    std::vector<cKWRefPtr<cIKWWin>> windows;
    bool started = false;
};

// The pointer is taken far beyond the bar's end, so the position must stop at its greatest value,
// 240, and the drag must go on while the pointer is outside the bar.
TEST_F(ControlsOnDisplay, TheMouseDragsASkinnedBarsThumbToTheEnd)
{
    cKWRefPtr<KWWinSkinScrollbar> bar(
        new KWWinSkinScrollbar(manager.get(), manager->GetKeyboardState()));
    bar->SetArea(10, 10, 40, 310);
    manager->GetMainWindow()->AddChild(bar.get());
    windows.emplace_back(bar.get());
    // The area given is 30 wide, yet the bar is 18 wide. The pointer's x of 19 is therefore its
    // middle: 10 + 18 / 2.
    ASSERT_EQ(bar->GetWidth(), 18);
    // From the bar's top at 10 it is 18 pixels further to where the thumb offset counts from; 4
    // more pixels put the pointer inside the thumb and not on its edge.
    const Sint32 grab = 10 + 18 + bar->GetThumbOffset() + 4;
    // The drag goes in two moves, the first within the window's height and the second to grab +
    // 400, which is more than 432 and so past the bar's bottom at 310. The button is released out
    // there.
    ASSERT_TRUE(Tool({"mousemove --window %1 19 " + std::to_string(grab), "mousedown 1",
                      "mousemove --window %1 19 " + std::to_string(grab + 100),
                      "mousemove --window %1 19 " + std::to_string(grab + 400), "mouseup 1"}));
    EXPECT_TRUE(Settle(1000, [&] { return bar->GetBarInterface()->GetPositionValue() == 240; }))
        << "at " << bar->GetBarInterface()->GetPositionValue();
    EXPECT_EQ(manager->GetCapture(), nullptr) << "the release let go";
}

TEST_F(ControlsOnDisplay, APieMenuOpensAndTheClickedItemIsChosen)
{
    cKWRefPtr<cHookWin> owner(new cHookWin(manager.get(), nullptr, "owner"));
    // The owner covers the whole 800 by 600 canvas, so the menu that becomes its child has room
    // around the centre at (400, 300).
    owner->SetArea(0, 0, 800, 600);
    manager->GetMainWindow()->AddChild(owner.get());
    windows.emplace_back(owner.get());
    std::vector<Uint32> chosen;
    cKWRefPtr<KWWinPieMenu> menu(new KWWinPieMenu(manager.get(), manager->GetKeyboardState()));
    // The handler captures menu by reference, so menu is created first. It reads the highlight at
    // the moment of the notification, before the menu has finished closing.
    owner->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinPieMsgChosen)
            chosen.push_back(Uint32(menu->GetMenuInterface()->GetHighlight()));
    };
    cIKWWinPieMenu* part = menu->GetMenuInterface();
    part->SetFont(&font);
    for (const char* text : {"Build", "Demolish", "Query", "Zone"})
        part->AddItem(text, nullptr);
    menu->SetNotifyTarget(owner.get());
    owner->AddChild(menu.get());
    windows.emplace_back(menu.get());

    // The pointer starts at the point where the menu opens, so the script's later move to (490,
    // 302) goes 90 pixels to the right and 2 down.
    ASSERT_TRUE(Tool({"mousemove --window %1 400 300"}));
    // The tool acts while the modal run pumps the messages; Escape later ends a run that missed.
    const std::string search = "xdotool search --name '" + std::string(kDisplayTitle) + "'";
    // A marker file that tells the background script whether tracking is over. It is written right
    // after TrackPopup returns.
    const std::string done = PathOf("tracked");
    // Timeline: the move after 0.4 s, the click after 0.6 s, and after 3.6 s the Escape, sent only
    // if the marker is absent. The marker matters because the next test's window has the same
    // title and would otherwise receive that key.
    const std::string script =
        "(sleep 0.4; " + search + " mousemove --window %1 490 302; sleep 0.2; " + search +
        " click 1; sleep 3; [ -e '" + done + "' ] || " + search + " key Escape) >/dev/null 2>&1 &";
    // The trailing & puts the script in the background, so system returns at once and the menu can
    // open before the first move comes.
    ASSERT_EQ(std::system(script.c_str()), 0);
    // Right of the centre lies item 1.
    EXPECT_EQ(part->TrackPopup(400, 300, true, 1), 1);
    WriteFile("tracked", "");
    // The owner must have been told exactly once, with the same index that TrackPopup returned:
    // "Demolish" is the second item added, so its index is 1.
    EXPECT_EQ(chosen, std::vector<Uint32>{1});
    EXPECT_FALSE(part->IsShown());
}

TEST_F(ControlsOnDisplay, AClickedRowOfAListGridIsTheSelection)
{
    cKWRefPtr<KWWinGrid> grid(new KWWinGrid(manager.get(), manager->GetKeyboardState(),
                                            kKWWinGridFlagPastLastCol | kKWWinGridFlagPastLastRow));
    manager->GetMainWindow()->AddChild(grid->GetWin());
    windows.emplace_back(grid->GetWin());
    grid->SetGutters(0, 0, 0, 0);
    grid->SetArea(20, 20, 260, 220);
    ASSERT_TRUE(grid->ConfigureAsList(2, 1, false));
    for (Sint32 row = 0; row < 6; ++row)
        grid->SetCellText(0, row, ("row " + std::to_string(row)).c_str(), 0, 1, false);
    grid->UpdateLayout();
    KWRect cell;
    // Needs the layout done just before. Row 3 is the fourth row, since rows count from 0.
    ASSERT_TRUE(grid->GetCellRect(0, 3, cell));
    // The cell's rectangle is relative to the grid, whose left and top are both 20, so 20 is added
    // to turn its middle into canvas coordinates.
    const Sint32 x = 20 + (cell.left + cell.right) / 2;
    const Sint32 y = 20 + (cell.top + cell.bottom) / 2;
    ASSERT_TRUE(Tool({"mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y),
                      "mousedown 1", "mouseup 1"}));
    // GetSelection takes the array's size in count and leaves there how many cells it wrote. The
    // count is compared first, so cells[0] is not read when nothing is selected.
    const auto selected = [&] {
        std::vector<KWPoint> cells(grid->GetSelectionCount());
        Uint32 count = Uint32(cells.size());
        grid->GetSelection(cells.data(), count);
        return count == 1 && cells[0].y == 3;
    };
    EXPECT_TRUE(Settle(1000, selected)) << "the list took no click on its fourth row";
}

// The first double click enters the folder and the second chooses the file inside it; both are
// reported to the owner, which makes two entries in activated.
TEST_F(ControlsOnDisplay, DoubleClicksInTheFileBrowserEnterAFolderAndChooseAFile)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vhbrowserdisplayXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string root = std::string(name) + "/";
    ASSERT_TRUE(PXCreateDirectoryTree(cPXString(root + "beta")));
    WriteFileAt(root + "a.txt");
    WriteFileAt(root + "beta/c.txt");
    cKWRefPtr<cHookWin> owner(new cHookWin(manager.get(), nullptr, "owner"));
    // Only one pixel large, so that the owner receives notifications without covering the
    // browser's rows.
    owner->SetArea(0, 0, 1, 1);
    manager->GetMainWindow()->AddChild(owner.get());
    windows.emplace_back(owner.get());
    std::vector<std::string> activated;
    owner->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kKWFileBrowserActivated)
        {
            // Here word2 carries a pointer to the selection. Its kind and path are copied into a
            // string at once, so nothing depends on that structure after the handler returns.
            const auto* chosen = reinterpret_cast<const KWFileBrowserSelection*>(msg.word2);
            activated.push_back(std::to_string(chosen->kind) + " " + chosen->fullPath->ToChar());
        }
    };
    // The browser's children find the manager as the game's windows do, among the services.
    frameWork.AddSystemService(manager.get());
    cKWRefPtr<KWWinFileBrowser> browser(new KWWinFileBrowser());
    browser->SetDefaultPath(cPXString(root));
    browser->SetNotifyTarget(owner.get());
    manager->GetMainWindow()->AddChild(browser->AsWin());
    windows.emplace_back(browser->AsWin());
    ASSERT_TRUE(browser->Init());
    Settle(200);
    // Rows of 20 pixels below the list's top at 32 and its one-pixel gutter: the back-folder
    // entry, then the folder, then the file.
    const auto doubleClickRow = [&](int row)
    {
        // The y is the middle of a row: row 1 gives 32 + 1 + 20 + 10 = 63. The two clicks come 80
        // ms apart from a single tool process, so that they count as a double click.
        return Tool({"mousemove --window %1 120 " + std::to_string(32 + 1 + 20 * row + 10),
                     "click --repeat 2 --delay 80 1"});
    };
    ASSERT_TRUE(doubleClickRow(1));
    cPXString path;
    EXPECT_TRUE(Settle(1000, [&] { return browser->GetPath(path) && root + "beta/" == path.ToChar(); }))
        << path.ToChar();
    // Row 1 again, but the list now shows beta: row 0 is its back-folder entry and row 1 is c.txt.
    ASSERT_TRUE(doubleClickRow(1));
    EXPECT_TRUE(Settle(1000, [&] { return activated.size() == 2; }));
    // The folder is reported as kind 1 with a closing slash, the file as kind 2.
    EXPECT_EQ(activated, (std::vector<std::string>{"1 " + root + "beta/", "2 " + root + "beta/c.txt"}));
    // The set-up is undone backwards: the browser leaves the window tree while its children can
    // still find the manager among the services, and the folder is deleted last.
    manager->GetMainWindow()->RemoveChild(browser->AsWin());
    browser.Reset();
    frameWork.RemoveSystemService(manager.get());
    PXRemoveDirectory(cPXString(root), true);
}

// With P open the visible rows are P, c1, c2, c3 and Q, numbered 0 to 4. Q is dragged from row 4
// to the place where c2 and c3 meet.
TEST_F(ControlsOnDisplay, AMouseDragMovesATreeNodeOntoAnother)
{
    cKWRefPtr<cKWFont> treeFont(new cKWFont);
    treeFont->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    treeFont->SetSize(12);
    treeFont->SetEncoding(8);
    ASSERT_TRUE(treeFont->Open());
    cKWRefPtr<cTreeOwner> owner(new cTreeOwner(manager.get()));
    cKWRefPtr<KWWinTreeView> tree(new KWWinTreeView(manager.get(), manager->GetKeyboardState()));
    tree->SetDefaultFont(treeFont.get());
    tree->SetID(kTreeTestWindowId);
    tree->SetArea(10, 10, 210, 210);
    tree->SetNotifyTarget(owner.get());
    ASSERT_TRUE(manager->GetMainWindow()->AddChild(tree.get()));
    windows.emplace_back(tree.get());
    const auto add = [&](Uint32 parent, const char* text)
    { return tree->InsertNode(parent, kKWWinTreeViewInsertLast, cPXString(text), 0); };
    const Uint32 p = add(0, "P");
    add(p, "c1");
    const Uint32 c2 = add(p, "c2");
    add(p, "c3");
    const Uint32 q = add(0, "Q");
    // P must be open and laid out before the positions below are worked out: with P closed, Q
    // would be the second row and not the fifth.
    tree->SetNodeExpanded(p, true);
    tree->Layout();
    owner->allowDrags = true;
    // No frame loop draws here, and a node's text takes a press only once it has been drawn.
    manager->GetMainWindow()->Invalidate();
    manager->GetMainWindow()->Redraw();
    Settle(200);
    ASSERT_TRUE(tree->FindNode(q)->textDrawn) << "the tree was drawn on the display";
    // Earlier notes are dropped so that the last note read at the end can only come from this
    // drag.
    owner->notes.clear();

    const Sint32 rowHeight = Sint32(tree->GetRowHeight());
    ASSERT_GT(rowHeight, 0);
    // Press on Q's row, the fifth; let go over the upper half of c3, the fourth.
    const std::string x = std::to_string(10 + 20);
    // The tree's top at 10, 3 more pixels, four whole rows and half of the fifth. With a row
    // height of 16 that is 10 + 3 + 64 + 8 = 85.
    const std::string fromY = std::to_string(10 + 3 + 4 * rowHeight + rowHeight / 2);
    // With a row height of 16 this is 10 + 3 + 48 - 4 + 1 = 58, close to the line between the
    // third and fourth rows at 61.
    const std::string toY = std::to_string(10 + 3 + 3 * rowHeight - rowHeight / 4 + 1);
    ASSERT_TRUE(Tool({"mousemove --window %1 " + x + " " + fromY, "mousedown 1"}));
    EXPECT_TRUE(Settle(500, [&] { return tree->IsNodeSelected(q); })) << "the press chose Q";
    // The drag runs modally: the tool acts while that run pumps the messages.
    const std::string search = "xdotool search --name '" + std::string(kDisplayTitle) + "'";
    // The script waits 0.3 s, moves to the drop point, waits again and lets go. It has to be
    // started before the move below, because the test's thread is held by the drag until the
    // button comes up.
    const std::string script = "(sleep 0.3; " + search + " mousemove --window %1 " + x + " " +
                               toY + "; sleep 0.3; " + search + " mouseup 1) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // This move, up to the top of the third row with the button still down, is what starts the
    // drag. The tool's step then returns only after the script's release has ended it.
    ASSERT_TRUE(Tool({"mousemove --window %1 " + x + " " + std::to_string(10 + 3 + rowHeight * 2)}));
    // The expected note names the parent P and the node c2, by the ids InsertNode returned.
    const std::string drop = "drop " + std::to_string(p) + " " + std::to_string(c2);
    EXPECT_TRUE(Settle(2000, [&] { return !owner->notes.empty() && owner->notes.back() == drop; }))
        << (owner->notes.empty() ? std::string("no notes") : owner->notes.back());
    EXPECT_TRUE(tree->IsNodeSelected(q));
    EXPECT_EQ(manager->GetCapture(), nullptr);
}

// The tip must stay away for the first 500 ms, appear within the following 2 s, and vanish once
// the pointer leaves the button.
TEST_F(ControlsOnDisplay, AHoveredButtonShowsItsTipAfterTheDelay)
{
    // The tip manager finds the window manager and the timer among the services, as in the game.
    frameWork.AddSystemService(manager.get());
    cKWRefPtr<cClockCallbackServer> callbacks(new cClockCallbackServer);
    frameWork.AddSystemService(callbacks.get());
    cKWRefPtr<cKWFont> tipFont(new cKWFont);
    tipFont->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    tipFont->SetSize(12);
    tipFont->SetEncoding(8);
    ASSERT_TRUE(tipFont->Open());
    cKWRefPtr<cIKWToolTipManager> tips(
        static_cast<cIKWToolTipManager*>(cKWToolTipManager::Create()));
    ASSERT_TRUE(tips->Init(tipFont.get(), 3, 2));
    auto* tip = dynamic_cast<cKWToolTipWin*>(
        manager->GetMainWindow()->GetChildByID(kKWToolTipWinID));
    ASSERT_NE(tip, nullptr);
    cKWRefPtr<KWWinBtn> button(new KWWinBtn(manager.get(), manager->GetKeyboardState()));
    button->SetArea(300, 200, 380, 230);
    button->SetTipText(cPXString("Demolish"));
    // A button's tip shows at once and stays by default; this one waits for the timer.
    button->SetBtnFlag(kKWWinBtnFlagNoTipDelay, false);
    button->SetBtnFlag(kKWWinBtnFlagNoTipTimeOut, false);
    manager->GetMainWindow()->AddChild(button.get());
    windows.emplace_back(button.get());
    // What the framework's frame does besides the platform's messages.
    const auto frame = [&]
    {
        callbacks->RunDue();
        ticks->ProcessQueue(100);
        manager->ProcessPostedMessages();
    };
    // Taken before the tool starts, so the time measured below includes the tool's own run as well
    // as the tip's delay.
    const auto hovered = std::chrono::steady_clock::now();
    ASSERT_TRUE(Tool({"mousemove --window %1 340 215"}));
    EXPECT_FALSE(Settle(500, [&] { frame(); return tip->IsVisible(); })) << "shown too soon";
    ASSERT_TRUE(Settle(2000, [&] { frame(); return tip->IsVisible(); })) << "never shown";
    EXPECT_GE(std::chrono::steady_clock::now() - hovered, std::chrono::milliseconds(700));
    EXPECT_STREQ(tip->GetCaption().ToChar(), "Demolish");

    // Below the button and centred on it, inside the canvas.
    EXPECT_EQ(tip->GetTop(), 232);
    EXPECT_NEAR(tip->GetLeft() + tip->GetWidth() / 2, 340, 1);
    EXPECT_GT(tip->GetWidth(), 8);

    ASSERT_TRUE(Tool({"mousemove --window %1 600 500"}));
    EXPECT_TRUE(Settle(500, [&] { frame(); return !tip->IsVisible(); })) << "leaving hides it";
    // The tip manager is shut down and released before the services it looks up are taken away.
    tips->Shutdown();
    tips.Reset();
    frameWork.RemoveSystemService(callbacks.get());
    frameWork.RemoveSystemService(manager.get());
}

// The buttons' clicks the dialog hears of.
class cDisplayClicks final : public cIKWWinMsgFilter
{
public:
    // It offers no other interface and its counts are fixed, so the object is not deleted through
    // Release. It lives on the test's stack and must be removed from the dialog before it goes.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool FilterWinMsg(cIKWWin*, const KWWinMsg& msg) override
    {
        // For a click word2 is the button's window id. The result is false for every message,
        // clicks included, so the filter just listens.
        if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked)
            clicked.push_back(Uint32(msg.word2));
        return false;
    }
    std::vector<Uint32> clicked;
};

// The real controls' registry first, then the framework's, where the layout classes are.
class cDisplayClassDirector final : public cKWCOMDirector
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The second registry is asked only when the first has no such class, so the real controls
        // win where both know an id.
        return RealControlDirector().GetClassObject(classId, iid, out) ||
               KWGetCOMDirector()->GetClassObject(classId, iid, out);
    }
};

// The services a layout script needs, as the game starts them: the window manager among the
// services, the 2D service, the window builder
// with its font styles, and the layout service whose windows go under the main window; the
// toolkit's own classes come from the class registry.
class cDisplayLayoutWorld
{
public:
    // The manager goes in first and the layout service last, after the class registries, graphics,
    // builder and fonts it builds with. Each service is registered before its Init.
    cDisplayLayoutWorld(cKWFrameWork& frameWork, cGraphicTestCOM& com, cKWWinMgrW32* manager)
        : mFrameWork(frameWork), mCom(com), mpManager(manager)
    {
        frameWork.AddSystemService(manager);
        KWGetCOMDirector()->AddDirector(KWGetMarkupCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetWinLayoutCOMDirector());
        // The test's COM object now points at a member of this class, so the destructor has to
        // clear the pointer again.
        mCom.other = &classes;
        frameWork.AddSystemService(graphics.get());
        graphics->Init();
        frameWork.AddSystemService(builder.get());
        builder->Init();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        // The ASSERT macros cannot be used in a constructor, so the result is kept for the test to
        // check.
        opened = font->Open();
        for (Uint32 style : {kKWFontStyleDefault, kKWFontStyleButton, kKWFontStyleCheckButton})
            builder->SetFontStyle(style, font.get());
        frameWork.AddSystemService(layout.get());
        layout->Init();
        layout->SetParentWindow(manager->GetMainWindow());
    }
    // The document goes first, while the layout service that made it still runs. The services then
    // stop in reverse order of their start.
    ~cDisplayLayoutWorld()
    {
        document.Reset();
        layout->Shutdown();
        mFrameWork.RemoveSystemService(layout.get());
        builder->Shutdown();
        mFrameWork.RemoveSystemService(builder.get());
        graphics->Shutdown();
        mFrameWork.RemoveSystemService(graphics.get());
        mFrameWork.RemoveSystemService(mpManager);
        mCom.other = nullptr;
    }
    cDisplayLayoutWorld(const cDisplayLayoutWorld&) = delete;
    cDisplayLayoutWorld& operator=(const cDisplayLayoutWorld&) = delete;

    // Gives false when the parser returns no document. Window and ScreenArea use the document
    // without a check, so they may be called only after this has succeeded.
    bool Build(const char* script)
    {
        document.Attach(layout->ParseLayoutText(cPXString(script)));
        return document != nullptr;
    }
    cIKWWin* Window(Uint32 id) { return document->GetWindowByWindowId(id); }
    KWRect ScreenArea(Uint32 id) { return ScreenAreaOf(Window(id)); }

    cDisplayClassDirector classes;
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cKWWinLayoutService> layout{new cKWWinLayoutService()};
    cKWRefPtr<cKWFont> font{new cKWFont};
    cKWRefPtr<cIKWWinLayoutDocument> document;
    bool opened = false;

private:
    cKWFrameWork& mFrameWork;
    cGraphicTestCOM& mCom;
    cKWWinMgrW32* mpManager;
};

TEST_F(ControlsOnDisplay, ALayoutDialogIsDraggedByItsTitleClickedAndTypedInto)
{
    // Declared before world, so it outlives the dialog that holds a plain pointer to it.
    cDisplayClicks clicks;
    cDisplayLayoutWorld world(frameWork, com, manager.get());
    ASSERT_TRUE(world.opened);
    ASSERT_TRUE(world.Build(LayoutScripts::kSettingsDialog));
    cIKWWin* dialog = world.Window(0x100);
    ASSERT_NE(dialog, nullptr);
    dialog->AddMsgFilter(&clicks);
    cIKWBitmap* screen = system->surface->GetDrawBitmap();
    ASSERT_NE(screen, nullptr);
    // What the game's frame does: the posted messages, then the windows drawn over the screen.
    const auto draw = [&]
    {
        manager->ProcessPostedMessages();
        screen->Clear(0x123456, nullptr);
        manager->GetMainWindow()->Invalidate();
        manager->GetMainWindow()->Redraw();
    };
    // The mask drops the top byte, so that only the colour is compared.
    const auto pixel = [&](Sint32 x, Sint32 y)
    { return screen->GetPixel(Uint32(x), Uint32(y)) & 0xffffff; };
    draw();
    const Uint32 bare = pixel(5, 5);
    ASSERT_EQ(bare, 0x123456u);
    // The dialog starts at (20, 10) and is 200 by 140, so its last pixel is (20 + 199, 10 + 139) =
    // (219, 149).
    ASSERT_EQ(pixel(20, 10), 0xffffffu) << "the frame's light corner";
    ASSERT_EQ(pixel(219, 149), 0x909090u) << "its dark corner";

    // The title bar, 4 pixels inside the frame and 20 high, drags the dialog by (100, 80).
    ASSERT_TRUE(Tool({"mousemove --window %1 120 24", "mousedown 1",
                      "mousemove --window %1 170 64", "mousemove --window %1 220 104",
                      "mouseup 1"}));
    EXPECT_TRUE(Settle(1000, [&] { return dialog->GetLeft() == 120 && dialog->GetTop() == 90; }))
        << "at " << dialog->GetLeft() << "," << dialog->GetTop();
    EXPECT_EQ(manager->GetCapture(), nullptr) << "the release let go";
    draw();
    EXPECT_EQ(pixel(120, 90), 0xffffffu) << "the frame's corner moved";
    EXPECT_EQ(pixel(319, 229), 0x909090u);
    EXPECT_EQ(pixel(20, 10), bare) << "the old corner is bare";

    // The OK button, clicked at its middle where the moved dialog shows it.
    const KWRect ok = world.ScreenArea(0x101);
    // The button sits at (10, 100) in the dialog, which is now at (120, 90).
    ASSERT_EQ(ok.left, 130);
    ASSERT_EQ(ok.top, 190);
    ASSERT_TRUE(Tool({"mousemove --window %1 " + std::to_string((ok.left + ok.right) / 2) + " " +
                          std::to_string((ok.top + ok.bottom) / 2),
                      "click 1"}));
    // The click's notification may be posted and not sent directly, so the queue is emptied on
    // each try.
    EXPECT_TRUE(Settle(1000, [&] {
        manager->ProcessPostedMessages();
        return !clicks.clicked.empty();
    })) << "no click";
    EXPECT_EQ(clicks.clicked, std::vector<Uint32>{0x101});

    // The line input, at (10, 50, 190, 66) of the dialog, takes the typed name once clicked.
    auto* input = dynamic_cast<KWWinLineInput*>(world.Window(0x104));
    ASSERT_NE(input, nullptr);
    // In canvas coordinates the field runs from (130, 140) to (310, 156): its place in the dialog
    // plus the dialog's new corner.
    const KWRect field = world.ScreenArea(0x104);
    ASSERT_EQ(field.left, 130);
    ASSERT_EQ(field.top, 140);
    // Returns the first and last x that hold ink. For this field the scan covers x from 131 to
    // 308, and a field without ink gives (309, 131), first greater than last.
    const auto inked = [&]
    {
        // The input's pixels inside its edge that differ from its middle's right end.
        const Sint32 left = field.left + 1, top = field.top + 1, right = field.right - 1,
                     bottom = field.bottom - 1;
        const Uint32 back = pixel(right - 2, (top + bottom) / 2);
        Sint32 first = right, last = left;
        for (Sint32 y = top; y < bottom; ++y)
            for (Sint32 x = left; x < right; ++x)
                if (pixel(x, y) != back)
                {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    // Measured on the picture from the last draw, before the field has been clicked or typed into.
    const auto emptyInk = inked();
    ASSERT_TRUE(Tool({"mousemove --window %1 " + std::to_string((field.left + field.right) / 2) +
                          " " + std::to_string((field.top + field.bottom) / 2),
                      "click 1"}));
    // Without a window manager the keys go to the window the display focuses.
    ASSERT_TRUE(Tool({"windowfocus --sync", "type --delay 40 Tolsby"}));
    cPXString typed;
    EXPECT_TRUE(Settle(2000, [&] {
        manager->ProcessPostedMessages();
        input->GetText(typed);
        return typed == cPXString("Tolsby");
    })) << "typed \"" << typed.ToChar() << "\"";
    draw();
    const auto typedInk = inked();
    // Fails when nothing was drawn, because first is then greater than last. The checks on the
    // ink's position and width make sense only after this one.
    ASSERT_LT(typedInk.first, typedInk.second) << "the name is drawn";
    EXPECT_LT(typedInk.first, field.left + 20) << "from the input's left";
    EXPECT_GT(typedInk.second - typedInk.first, 25) << "six letters wide";
    EXPECT_GE(emptyInk.first, typedInk.first);
    // Both the filter and the dialog are still alive here; the filter is on the stack and must not
    // stay registered.
    dialog->RemoveMsgFilter(&clicks);
}

} // namespace
