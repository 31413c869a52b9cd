#include "city/cVYRCOMDirector.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "gameui/debug/cKWLuaDebugPanelWin.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "gameui/debug/cKWLuaScriptViewWin.h"
#include "script/cKWLuaScriptServer.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/TestFolder.h"
#include "ui/controls/KWWinFolders.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The data folder of the test, in which the test scripts lie.
class cDataFolderService final : public cKWSystemService, public cIKWFileSystemService
{
public:
    cDataFolderService() : cKWSystemService(kKWFileSystemServiceID, kKWFrameWorkServicePriority) {}
    // Answers the file system interface itself and leaves other ids to the base service. The
    // caller owns the reference that is added here.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWFileSystemServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWFileSystemService*>(this);
        AddRef();
        return true;
    }
    // Both base classes declare the reference calls, so these forward to the one count kept by
    // cKWSystemService.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    // The other directory calls come here too, so the program, plug-in and media folders are all
    // the test's own folder.
    bool GetProgramDirectory(cIKWString& out) override
    {
        out.FromChar(folder.c_str());
        return true;
    }
    bool GetDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetPlugInDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaProgramDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }

    // Must end with a slash, as SetUp makes it; the browser test expects "Scripts/TestScripts/" to
    // follow it directly.
    std::string folder;
};

std::string ReadDataLayout(const char* name)
{
    // A file that cannot be opened gives an empty string, which the caller has to check for. The
    // folder is fixed at build time by VH_SOURCE_DIR.
    std::ifstream in(std::string(VH_SOURCE_DIR "/data/layouts/") + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A running script server, message and command servers and the window manager, with the list
// and source view windows built the way their layouts build them, from real controls.
class ScriptDebugWin : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        namespace fs = std::filesystem;
        // The process id in the name keeps test processes running at the same time out of each
        // other's files, which matters because TearDown deletes the whole folder.
        data = fs::temp_directory_path() / ("scriptlist-" + std::to_string(getpid()));
        fs::create_directories(data / "Scripts" / "TestScripts");
        files->folder = data.string() + "/";
        // All services are added to the framework before the first Init, so each can be found by
        // those initialised after it. The script server comes last in both steps.
        for (cKWSystemService* service : std::initializer_list<cKWSystemService*>{
                 messages.get(), commands.get(), extensions.get(), files.get(), layouts.get(),
                 scripts.get()})
            frameWork.AddSystemService(service);
        messages->Init();
        commands->Init();
        extensions->Init();
        ASSERT_TRUE(scripts->Init());
        KWLuaRegisterScriptDebugCommands(true);
    }
    void TearDown() override
    {
        // Windows go first, while the script and message servers still run. A test may already
        // have closed one, so only those the manager still knows are destroyed.
        for (cIKWWin* window :
             {static_cast<cIKWWin*>(list.get()), static_cast<cIKWWin*>(view.get())})
            if (window && manager->IsWindow(window))
                manager->DestroyWindowNow(window);
        layouts->windows.clear();
        list.Reset();
        view.Reset();
        KWLuaRegisterScriptDebugCommands(false);
        // Services shut down and leave the framework in the reverse of the order in which they
        // came; the folder goes after the script server has stopped.
        scripts->Shutdown();
        extensions->Shutdown();
        commands->Shutdown();
        messages->Shutdown();
        for (cKWSystemService* service : std::initializer_list<cKWSystemService*>{
                 scripts.get(), layouts.get(), files.get(), extensions.get(), commands.get(),
                 messages.get()})
            frameWork.RemoveSystemService(service);
        std::filesystem::remove_all(data);
        WinMgrServiceFixture::TearDown();
    }

    // The window as its layout makes it, not yet under a parent.
    cKWRefPtr<cKWLuaScriptListWin> MakeList()
    {
        // Only the grid is added. The buttons are missing because Press sends their click notices
        // to the window directly.
        cKWRefPtr<cKWLuaScriptListWin> made(new cKWLuaScriptListWin());
        made->SetWinMgr(manager.get());
        made->SetID(kKWLuaScriptListWinID);
        made->SetArea(10, 10, 410, 310);
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(kKWLuaScriptListGridID);
        grid->SetArea(5, 30, 395, 250);
        made->AddChild(grid->GetWin());
        return made;
    }
    // Under the main window, initialised and filled.
    void OpenList()
    {
        list = MakeList();
        manager->GetMainWindow()->AddChild(list.get());
        Pump();
    }
    // The posted window messages and the server's posted messages.
    void Pump()
    {
        // Handling a message in one queue may post to the other, so the two are emptied in turn
        // three times instead of once.
        for (int i = 0; i < 3; ++i)
        {
            manager->ProcessPostedMessages();
            messages->ProcessQueue(1000);
        }
    }
    // Gives the scripts one idle turn, in which they are resumed, and then delivers what that turn
    // posted to the windows.
    void Frame()
    {
        scripts->OnIdle(0);
        Pump();
    }
    Sint32 Run(const char* text, const char* name)
    {
        // Starts a script from text; the second argument is the source name that the list and the
        // view later show in shortened form.
        const Sint32 id = scripts->RunScriptText(cPXString(text), cPXString(name), cPXString());
        Pump();
        return id;
    }
    void Press(Uint32 id)
    {
        // Sends the notice a button would send to its parent, so no button needs to exist.
        list->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
        Pump();
    }
    std::vector<std::string> Rows()
    {
        // Gives one string per row, such as "1 demo (paused)", from the id column and the name
        // column. Rows with both cells empty are left out.
        std::vector<std::string> rows;
        cIKWWinGrid* grid = list->GetGrid();
        KWRect used;
        if (!grid || !grid->GetUsedExtent(used))
            return rows;
        // The used extent includes its last row, hence the <=.
        for (Sint32 row = 0; row <= used.bottom; ++row)
        {
            cPXString id;
            cPXString name;
            grid->GetCellText(0, row, id);
            grid->GetCellText(1, row, name);
            if (id.Strlen() || name.Strlen())
                rows.push_back(std::string(id.c_str()) + " " + name.c_str());
        }
        return rows;
    }
    Sint32 SelectedRow()
    {
        // Returns -1 both without a grid and without a selection, so a caller can compare against
        // row numbers from 0.
        Sint32 col = -1;
        Sint32 row = -1;
        return list->GetGrid() && list->GetGrid()->GetFirstSelected(col, row) ? row : -1;
    }
    Sint32 PauseCount(Sint32 id)
    {
        // The server leaves the count alone for an id it does not know, so -99 means that the
        // script is gone; a real count here is 0 or more.
        Sint32 count = -99;
        scripts->GetScriptInfo(static_cast<Uint32>(id), nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr);
        return count;
    }
    void Select(Sint32 row) { list->GetGrid()->SelectOnly(0, row); }
    std::string WriteTestScript(const char* name, const char* text)
    {
        const auto path = data / "Scripts" / "TestScripts" / name;
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(path) << text;
        return path.string();
    }

    // The source view as its layout makes it, handed out by the layout service.
    void PrepareView()
    {
        view = new cKWLuaScriptViewWin();
        view->SetWinMgr(manager.get());
        view->SetID(kKWLuaScriptViewWinID);
        view->SetArea(20, 20, 620, 420);
        cKWRefPtr<KWWinText> label(new KWWinText());
        label->SetID(kKWLuaScriptViewPausedLabelID);
        label->SetArea(5, 5, 100, 20);
        view->AddChild(label.get());
        cKWRefPtr<KWWinFolders> tabs(new KWWinFolders());
        tabs->SetID(kKWLuaScriptViewTabsID);
        tabs->SetArea(5, 25, 595, 45);
        view->AddChild(tabs.get());
        cKWRefPtr<KWWinGrid> model(new KWWinGrid());
        model->GetWin()->SetID(kKWLuaScriptViewTemplateGridID);
        model->SetArea(5, 50, 595, 250);
        // The three columns are line number, marks and source. The widths are chosen to be
        // recognisable: a page's grid is expected to take over the 500.
        model->SetColWidth(0, 1, 40);
        model->SetColWidth(1, 1, 12);
        model->SetColWidth(2, 1, 500);
        view->AddChild(model->GetWin());
        layouts->windows[{kKWLuaScriptViewLayoutInstance, kKWLuaScriptViewWinID}] = view.get();
    }
    // The three panels as their layouts make them.
    void PreparePanels()
    {
        const struct
        {
            cKWLuaDebugPanelWin* panel;
            Uint32 instance;
            Uint32 windowId;
            Uint32 gridId;
        } made[] = {
            {new cKWLuaCallStackWin(), kKWLuaCallStackLayoutInstance, kKWLuaCallStackWinID,
             kKWLuaCallStackGridID},
            {new cKWLuaWatchWin(), kKWLuaWatchLayoutInstance, kKWLuaWatchWinID, kKWLuaWatchGridID},
            {new cKWLuaBreakpointListWin(), kKWLuaBreakpointListLayoutInstance,
             kKWLuaBreakpointListWinID, kKWLuaBreakpointListGridID},
        };
        for (const auto& m : made)
        {
            cKWRefPtr<cKWLuaDebugPanelWin> panel(m.panel);
            panel->SetWinMgr(manager.get());
            panel->SetID(m.windowId);
            panel->SetArea(630, 20, 1000, 300);
            cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
            grid->GetWin()->SetID(m.gridId);
            grid->SetArea(5, 30, 360, 270);
            panel->AddChild(grid->GetWin());
            layouts->windows[{m.instance, m.windowId}] = panel.get();
        }
    }
    std::vector<std::string> Column(cIKWWinGrid* grid, Sint32 columns)
    {
        // Joins the first `columns` cells of each row with " | ", for example "a | local | number
        // | 1". Unlike Rows it keeps empty rows, so a leftover blank row would fail a comparison.
        std::vector<std::string> rows;
        KWRect used;
        if (!grid || !grid->GetUsedExtent(used))
            return rows;
        for (Sint32 row = 0; row <= used.bottom; ++row)
        {
            std::string line;
            for (Sint32 col = 0; col < columns; ++col)
                line += (col ? " | " : "") + Cell(grid, col, row);
            rows.push_back(line);
        }
        return rows;
    }
    // The view of the script, opened by the list's view button.
    void OpenView(Sint32 row = 0)
    {
        // The view has to be ready before the button is pressed, because the press makes the code
        // ask the layout service for it.
        PrepareView();
        if (!list)
            OpenList();
        Select(row);
        Press(kKWLuaScriptListViewID);
        Pump();
    }
    cKWLuaScriptViewWin::cPage* Page(size_t index)
    {
        // Returns null for an index past the last page instead of reading beyond the vector.
        return index < view->GetPages().size() ? view->GetPages()[index].get() : nullptr;
    }
    static std::string Cell(cIKWWinGrid* grid, Sint32 col, Sint32 row)
    {
        cPXString text;
        grid->GetCellText(col, row, text);
        return text.c_str();
    }
    // Returns the one style colour that the tests compare for marked lines, or 0 when the cell has
    // no style.
    static Uint32 CellColour(cIKWWinGrid* grid, Sint32 col, Sint32 row)
    {
        KWWinGridStyle style;
        return grid->GetCellStyle(col, row, style) ? style.colors[1] : 0;
    }
    std::string Tabs()
    {
        cKWRefPtr<cIKWWinFolders> tabs;
        view->FindWindowByIDAs(kKWLuaScriptViewTabsID, kKWWinFoldersIID, tabs.AsPPVoid());
        Uint32 count = 0;
        tabs->GetTabCount(&count);
        // Puts the tab captions in one string with "|" between them, so a single comparison covers
        // their number, text and order.
        std::string all;
        for (Uint32 i = 0; i < count; ++i)
        {
            cPXString text;
            tabs->GetTabText(i, text);
            all += std::string(i ? "|" : "") + text.c_str();
        }
        return all;
    }
    std::string Label()
    {
        cIKWWin* label = view->FindWindowByID(kKWLuaScriptViewPausedLabelID);
        // A missing label gives "?", which keeps it apart from the empty caption of a script that
        // is not paused.
        return label ? label->GetCaption().ToChar() : "?";
    }

    std::filesystem::path data;
    cKWRefPtr<cKWLuaScriptViewWin> view;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cDataFolderService> files{new cDataFolderService()};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<cKWLuaScriptServer> scripts{new cKWLuaScriptServer()};
    cKWRefPtr<cKWLuaScriptListWin> list;
};

// Runs until it is stopped. The yield hands control back at each turn; without it the first resume
// would never return to the test.
constexpr const char* kWaits = "while true do coroutine.yield() end";
// The virtual-key code of Shift.
constexpr Uint32 kShiftKey = 0x10;

} // namespace

TEST(ScriptDisplayName, ReducesSourcesToBareNames)
{
    const struct
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"=[C]", "<internal>"},
        {"@/data/Scripts/demo.lua", "demo"},
        {"@Scripts\\TestScripts\\demo.lua", "demo"},
        {"demo.lua", "demo"},
        {"=[C]x", "=[C]x"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        cPXString name(c.name);
        // Shortens the string in place, so the expected name is compared with the same variable.
        KWLuaDisplaySourceName(name);
        EXPECT_STREQ(c.shown, name.c_str()) << c.name;
    }
}

// The selection follows the newest script: row 1 with two scripts, row 2 after a third starts.
// When the selected script ends nothing is selected, and the selection does not move to a
// neighbour.
TEST_F(ScriptDebugWin, ListsRunningScriptsAndSelectsTheLastStarted)
{
    const Sint32 first = Run(kWaits, "@/data/Scripts/demo.lua");
    const Sint32 second = Run(kWaits, "other");
    OpenList();
    ASSERT_NE(nullptr, list->GetGrid());
    EXPECT_EQ((std::vector<std::string>{std::to_string(first) + " demo",
                                        std::to_string(second) + " other"}),
              Rows());
    EXPECT_EQ(1, SelectedRow());

    // The server's messages keep the list current: a pause, a new script, an end.
    scripts->PauseScript(static_cast<Uint32>(first));
    const Sint32 third = Run(kWaits, "third");
    Pump();
    EXPECT_EQ((std::vector<std::string>{std::to_string(first) + " demo (paused)",
                                        std::to_string(second) + " other",
                                        std::to_string(third) + " third"}),
              Rows());
    EXPECT_EQ(2, SelectedRow());
    // Followed by Frame and not just Pump, so that the server gets an idle turn in which to finish
    // the stop and report it.
    scripts->StopScript(static_cast<Uint32>(third));
    Frame();
    EXPECT_EQ(2u, Rows().size());
    EXPECT_EQ(-1, SelectedRow());
}

// One press pauses a running script, count 0 to 1. Two more pauses make 3, and the next press
// brings the count to 0 at once instead of to 2.
TEST_F(ScriptDebugWin, PauseButtonPausesOrContinuesFully)
{
    const Sint32 id = Run(kWaits, "loop");
    OpenList();
    Press(kKWLuaScriptListPauseID);
    EXPECT_EQ(1, PauseCount(id));
    scripts->PauseScript(static_cast<Uint32>(id));
    scripts->PauseScript(static_cast<Uint32>(id));
    Pump();
    ASSERT_EQ(3, PauseCount(id));
    Select(0);
    Press(kKWLuaScriptListPauseID);
    EXPECT_EQ(0, PauseCount(id));
    EXPECT_EQ((std::vector<std::string>{std::to_string(id) + " loop"}), Rows());
}

TEST_F(ScriptDebugWin, ButtonsWithoutASelectionDoNothing)
{
    const Sint32 id = Run(kWaits, "loop");
    OpenList();
    // Opening the list selected the only script, so the selection must be cleared first to test
    // the buttons without one.
    list->GetGrid()->ClearSelection();
    for (Uint32 button : {kKWLuaScriptListPauseID, kKWLuaScriptListStopID, kKWLuaScriptListViewID})
        Press(button);
    EXPECT_EQ(0, PauseCount(id));
    EXPECT_EQ(1u, Rows().size());
    Select(0);
    Press(kKWLuaScriptListStopID);
    Frame();
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ScriptDebugWin, LoadsATestScriptThroughTheBrowser)
{
    WriteTestScript("paused.lua", kWaits);
    OpenList();
    std::vector<std::string> modal;
    // Runs in place of the modal loop, so the test can act as the user while the dialog is open.
    // The dialog itself arrives as `key`.
    manager->modalLoop = [&](cIKWWin* key) -> Sint32
    {
        cKWRefPtr<cIKWWinFileBrowser> browser;
        // A window that is not the file browser is noted as a "box" and closed with 0, so an
        // unexpected error box would show in the final list.
        if (key->GetID() != kKWLuaTestScriptBrowserID ||
            !key->QueryInterface(kKWWinFileBrowserIID, browser.AsPPVoid()))
        {
            modal.push_back(std::string("box ") + key->GetCaption().ToChar());
            return 0;
        }
        cPXString start;
        browser->GetDefaultPath(start);
        // Its (200, 200) is of the screen the layouts are drawn for, in the middle of this one.
        modal.push_back(std::string("browser at ") + std::to_string(key->GetLeft()) + "," +
                        std::to_string(key->GetTop()) + " in " + start.c_str());
        // The user types the file's name and confirms.
        cKWRefPtr<cIKWWinTextEdit> name;
        if (cIKWWin* edit = browser->GetChildByID(kKWFileBrowserNameEditID))
            edit->QueryInterface(kKWWinTextEditIID, name.AsPPVoid());
        if (!name)
            return -1;
        name->SetText("paused.lua", 10, false);
        // OK is pressed through the dialog's own handler, which posts the result that the next
        // line picks up; -1 stands for no posted result.
        key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
        return PostedModalResult(-1);
    };
    // Shift must be down while the button is handled, because the held key is what makes the
    // loaded script start paused. It is released after the dialog, before the checks.
    manager->GetKeyboardState()->KeyDown(kShiftKey);
    Press(kKWLuaScriptListLoadID);
    manager->GetKeyboardState()->KeyUp(kShiftKey);
    ASSERT_EQ(1u, modal.size());
    EXPECT_EQ("browser at 280,260 in " + data.string() + "/Scripts/TestScripts/", modal[0]);
    const Sint32 id = scripts->GetLastStartedScriptID();
    EXPECT_EQ((std::vector<std::string>{std::to_string(id) + " paused (paused)"}), Rows());
    // Started with a pause count of 1, so a single continue would set it running.
    EXPECT_EQ(1, PauseCount(id));
    EXPECT_FALSE(manager->GetMainWindow()->FindWindowByID(kKWLuaTestScriptBrowserID));
}

TEST_F(ScriptDebugWin, ConfirmingNoFileAsksForOne)
{
    OpenList();
    std::vector<std::string> modal;
    manager->modalLoop = [&](cIKWWin* key) -> Sint32
    {
        // The browser comes first and is confirmed with no name typed. The message box that
        // follows arrives as a second modal window and is the one recorded.
        if (key->GetID() == kKWLuaTestScriptBrowserID)
        {
            key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
            return PostedModalResult(-1);
        }
        std::string seen = "box";
        cKWRefPtr<cIKWWinMsgBox> box;
        if (key->QueryInterface(kKWWinMsgBoxIID, box.AsPPVoid()))
        {
            if (cIKWWinText* caption = box->GetCaptionText())
                seen += std::string(" '") + caption->GetWindow()->GetCaption().ToChar() + "'";
            if (cIKWWinText* text = box->GetMessageText())
                seen += std::string(" '") + text->GetWindow()->GetCaption().ToChar() + "'";
        }
        // One entry per box, so the comparison below also proves that the box appears just once
        // and the browser's refusal starts no script.
        modal.push_back(seen);
        return 0;
    };
    Press(kKWLuaScriptListLoadID);
    EXPECT_EQ((std::vector<std::string>{"box 'Load Test Script' 'You must select a file.'"}),
              modal);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ScriptDebugWin, CommandOpensShowsAndClosesTheList)
{
    cKWRefPtr<cKWLuaScriptListWin> window = MakeList();
    // The list is registered with the layout service only, without a parent, so it can reach the
    // main window only through the command.
    layouts->windows[{kKWLuaScriptListLayoutInstance, kKWLuaScriptListWinID}] = window.get();
    cIKWWin* root = manager->GetMainWindow();

    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin", -1, nullptr));
    ASSERT_EQ(1u, layouts->requests.size());
    EXPECT_EQ(kKWLuaScriptListLayoutGroup, layouts->requests[0].key.group);
    EXPECT_EQ(0u, layouts->requests[0].key.type);
    EXPECT_EQ(root, layouts->requests[0].parent);
    EXPECT_EQ(window.get(), root->FindWindowByID(kKWLuaScriptListWinID));

    // Hidden, not destroyed: the next command must show this same window again, which the
    // unchanged number of layout requests confirms.
    window->Hide();
    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin 1", -1, nullptr));
    EXPECT_EQ(1u, layouts->requests.size());
    EXPECT_TRUE(window->IsVisible());

    // Closed while its grid holds the keys, the list gives them back to the screen below, so
    // that the shortcuts work again without a click; a window elsewhere keeps them.
    cIKWWin* grid = window->FindWindowByID(kKWLuaScriptListGridID);
    ASSERT_NE(grid, nullptr);
    // Both windows have to accept focus, or SetFocus would not give the grid the keys and closing
    // would have nothing to return to the root.
    grid->SetFlag(kKWWinFlagAcceptFocus, true);
    root->SetFlag(kKWWinFlagAcceptFocus, true);
    ASSERT_EQ(manager->SetFocus(grid), grid);
    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin false", -1, nullptr));
    // Closing only marks the window for destruction, so the pending ones are destroyed before
    // looking for it.
    manager->DestroyPendingWindows();
    EXPECT_EQ(nullptr, root->FindWindowByID(kKWLuaScriptListWinID));
    EXPECT_EQ(manager->GetFocus(), root);
    layouts->windows.clear();
}

TEST_F(ScriptDebugWin, ViewShowsTheSourceOncePerScript)
{
    // Every kind of line break, and two equal breaks leaving an empty line.
    const Sint32 id = Run("a = 1\r\nb = 2\n\rc = 3\r\rd = 4\n\n"
                          "while true do coroutine.yield() end",
                          "@/data/Scripts/demo.lua");
    OpenView();
    ASSERT_EQ(1u, view->GetPages().size());
    EXPECT_EQ(id, view->GetScriptID());
    EXPECT_EQ("Script View (" + std::to_string(id) + " - demo)",
              std::string(view->GetCaption().ToChar()));
    EXPECT_EQ("demo", Tabs());
    cIKWWinGrid* grid = Page(0)->grid.get();
    // "\r\n" and "\n\r" each count as one break, while "\r\r" and "\n\n" are two. The text
    // therefore has seven lines, with empty ones in rows 3 and 5.
    const char* lines[] = {
        "a = 1", "b = 2", "c = 3", "", "d = 4", "", "while true do coroutine.yield() end"};
    for (Sint32 row = 0; row < 7; ++row)
    {
        EXPECT_EQ(std::to_string(row + 1), Cell(grid, 0, row)) << row;
        EXPECT_EQ(lines[row], Cell(grid, 2, row)) << row;
    }
    // The row after the last source line is unnumbered, so the final line does not bring an extra
    // one with it.
    EXPECT_EQ("", Cell(grid, 0, 7));
    EXPECT_EQ(view.get(), grid->GetWin()->GetParent());
    cKWRefPtr<cIKWWinGrid> model;
    view->FindWindowByIDAs(kKWLuaScriptViewTemplateGridID, kKWWinGridIID, model.AsPPVoid());
    // The layout's grid serves only as a pattern: it is hidden, and each page gets its own grid
    // with the same column widths and left edge.
    EXPECT_FALSE(model->GetWin()->IsVisible());
    EXPECT_EQ(500, grid->GetColsWidth(2, 1));
    EXPECT_EQ(model->GetWin()->GetLeft(), grid->GetWin()->GetLeft());

    // A second open shows the same view again.
    view->Hide();
    Press(kKWLuaScriptListViewID);
    EXPECT_TRUE(view->IsVisible());
    // Counts requests for the view's layout alone, because other windows may ask the same service.
    size_t viewRequests = 0;
    for (const auto& request : layouts->requests)
        viewRequests += request.key.instance == kKWLuaScriptViewLayoutInstance;
    EXPECT_EQ(1u, viewRequests);
}

TEST_F(ScriptDebugWin, ClickingTheMarkColumnTogglesABreakpoint)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "x = " + std::to_string(i) + "\n";
    text += "while true do coroutine.yield() end";
    const Sint32 id = Run(text.c_str(), "marks");
    OpenView();
    cIKWWinGrid* grid = Page(0)->grid.get();
    const KWWinGridHit hit{kKWWinGridPartCell, 1, 9};
    // The message carries the addresses of the grid and of the hit as numbers. The hit therefore
    // has to live until DoWinMsg returns, which holds even for the temporary passed further down.
    auto click = [&](const KWWinGridHit& where)
    {
        view->DoWinMsg({kKWWinGridNotifyClick, reinterpret_cast<std::uintptr_t>(grid),
                        reinterpret_cast<std::uintptr_t>(&where), 0});
        Pump();
    };
    click(hit);
    std::list<cKWLuaBreakpoint> breakpoints;
    // Breakpoints are looked up by script id and source name, the name being the one given to Run.
    scripts->GetBreakpoints(static_cast<Uint32>(id), cPXString("marks"), breakpoints);
    ASSERT_EQ(1u, breakpoints.size());
    // The row shows line 10, and the breakpoint is on that line.
    EXPECT_EQ(10, breakpoints.front().line);
    EXPECT_EQ("B", Cell(grid, 1, 9));
    EXPECT_EQ("10", Cell(grid, 0, 9));
    EXPECT_EQ("", Cell(grid, 1, 8));

    // A click in another column sets nothing; a second click in the marks removes it.
    click({kKWWinGridPartCell, 2, 4});
    scripts->GetBreakpoints(static_cast<Uint32>(id), cPXString("marks"), breakpoints);
    EXPECT_EQ(1u, breakpoints.size());
    click(hit);
    scripts->GetBreakpoints(static_cast<Uint32>(id), cPXString("marks"), breakpoints);
    EXPECT_TRUE(breakpoints.empty());
    EXPECT_EQ("", Cell(grid, 1, 9));

    // A disabled breakpoint is marked in lower case.
    scripts->SetBreakpoint(static_cast<Uint32>(id), cPXString("marks"), 3, false);
    scripts->EnableBreakpoint(static_cast<Uint32>(id), cPXString("marks"), 3, false);
    Pump();
    EXPECT_EQ("b", Cell(grid, 1, 2)) << "line 3's row";
}

TEST_F(ScriptDebugWin, PollMarksTheCurrentLineAfterEachStop)
{
    const std::string path = WriteTestScript(
        "steps.lua", "function walk()\n  local n = 0\n  while true do\n    n = n + 1\n"
                     "    coroutine.yield()\n  end\nend\nwalk()\n");
    const Sint32 id = scripts->RunScriptFile(cPXString(path.c_str()), cPXString());
    // RunScriptFile answers a positive id for a script that started. The Frame after it lets the
    // script reach its yield, so that the later pause has a line to show.
    ASSERT_GT(id, 0);
    Frame();
    OpenView();
    ASSERT_EQ(1u, view->GetPages().size());
    EXPECT_EQ("", Label());

    scripts->PauseScript(static_cast<Uint32>(id));
    Pump();
    EXPECT_EQ("Paused", Label());
    cIKWWinGrid* grid = Page(0)->grid.get();
    // The yield sits on the interpreter's line 5, which the grid's row 4 shows.
    EXPECT_EQ(4, Page(0)->currentRow);
    EXPECT_EQ("5", Cell(grid, 0, 4));
    EXPECT_EQ(view->MapColor(0, 136, 255), CellColour(grid, 2, 4));

    // Step: the script runs one resume and stops again at the next poll; the line stays marked
    // once, not redrawn while it runs.
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewStepID, 0});
    Frame();
    Frame();
    Sint32 count = PauseCount(id);
    EXPECT_EQ(1, count);
    EXPECT_EQ(4, Page(0)->currentRow);
    EXPECT_EQ("Paused", Label());

    // Pausing another script leaves the label alone; continuing clears it.
    const Sint32 other = Run(kWaits, "other");
    scripts->PauseScript(static_cast<Uint32>(other));
    Pump();
    EXPECT_EQ("Paused", Label());
    // The script is paused here, so the same button continues it: the count drops to 0 and the
    // label empties.
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewPauseID, 0});
    Pump();
    EXPECT_EQ(0, PauseCount(id));
    EXPECT_EQ("", Label());
}

TEST_F(ScriptDebugWin, AnEndingScriptClosesItsView)
{
    const Sint32 id = Run(kWaits, "ends");
    OpenView();
    ASSERT_TRUE(manager->IsWindow(view.get()));
    cIKWWin* root = manager->GetMainWindow();
    EXPECT_EQ(root, view->GetParent());
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewStopID, 0});
    Pump();
    manager->DestroyPendingWindows();
    // The fixture still holds a reference, so the view object can be asked for its parent after
    // the manager has destroyed the window.
    EXPECT_NE(root, view->GetParent());
    // The helper's start value comes back unchanged, which shows that the server no longer knows
    // the script.
    EXPECT_EQ(-99, PauseCount(id));
}

TEST_F(ScriptDebugWin, AViewOfAnUnknownScriptHasNoPage)
{
    PrepareView();
    OpenList();
    // No script has the id 77. The window opens all the same, names the script "unknown" and has
    // no source to show; closing it works as usual.
    EXPECT_TRUE(ShowScriptViewWin(77, true));
    Pump();
    EXPECT_TRUE(view->GetPages().empty());
    EXPECT_EQ("Script View (77 - unknown)", std::string(view->GetCaption().ToChar()));
    EXPECT_TRUE(ShowScriptViewWin(77, false));
}

TEST_F(ScriptDebugWin, ALongScriptScrollsToItsEnd)
{
    std::string text;
    text.reserve(100000 * 6);
    // 99999 short lines and the loop make 100000, so the last line lies in row 99999, well beyond
    // what 16 bits can count.
    for (int i = 0; i < 99999; ++i)
        text += "x = 1\n";
    text += "while true do coroutine.yield() end";
    const std::string path = WriteTestScript("long.lua", text.c_str());
    const Sint32 id = scripts->RunScriptFile(cPXString(path.c_str()), cPXString());
    ASSERT_GT(id, 0);
    Frame();
    OpenView();
    ASSERT_EQ(1u, view->GetPages().size());
    cIKWWinGrid* grid = Page(0)->grid.get();
    EXPECT_EQ("100000", Cell(grid, 0, 99999));
    scripts->PauseScript(static_cast<Uint32>(id));
    Pump();
    // The interpreter stands on line 100000: its row is the grid's last, scrolled into view.
    EXPECT_EQ(99999, Page(0)->currentRow);
    // Marking the current line must also scroll to it: the row has to lie between the first and
    // the last visible one.
    KWRect visible;
    ASSERT_TRUE(grid->GetVisibleRange(visible));
    EXPECT_GE(99999, visible.top);
    EXPECT_LE(99999, visible.bottom);
}

TEST_F(ScriptDebugWin, PanelsShowTheStackTheVariablesAndTheBreakpoints)
{
    const std::string path = WriteTestScript(
        "nested.lua", "local top = 5\nfunction inner(a)\n  local s = \"text\"\n"
                      "  local t = {}\n  while true do\n    coroutine.yield(top)\n  end\nend\n"
                      "inner(1)\n");
    const Sint32 id = scripts->RunScriptFile(cPXString(path.c_str()), cPXString());
    ASSERT_GT(id, 0);
    Frame();
    scripts->PauseScript(static_cast<Uint32>(id));
    // The panels are entered in the layout service before the view's buttons ask for them. The
    // script is already paused, so there is a stack to show at once.
    PreparePanels();
    OpenView();
    for (Uint32 button :
         {kKWLuaScriptViewCallStackID, kKWLuaScriptViewWatchID, kKWLuaScriptViewBreakpointsID})
        view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    Pump();
    cKWLuaDebugPanelWin* stack = view->GetPanel(eKWLuaDebugPanel::kCallStack);
    cKWLuaDebugPanelWin* watch = view->GetPanel(eKWLuaDebugPanel::kWatch);
    cKWLuaDebugPanelWin* marks = view->GetPanel(eKWLuaDebugPanel::kBreakpoints);
    ASSERT_TRUE(stack && watch && marks);
    EXPECT_EQ(manager->GetMainWindow(), stack->GetParent());

    // The yield's C frame, the function, and the main chunk under it.
    EXPECT_EQ((std::vector<std::string>{"[<internal>] yield()", "[nested, line 6] inner()",
                                        "[nested, line 9] ()"}),
              Column(stack->GetGrid(), 1));
    EXPECT_EQ(view->MapColor(0, 136, 255), CellColour(stack->GetGrid(), 0, 0));
    EXPECT_EQ(view->MapColor(255, 255, 255), CellColour(stack->GetGrid(), 0, 1));
    // Level 0 is selected first. It is the C function yield, which has no Lua variables, so the
    // watch panel is empty.
    EXPECT_TRUE(Column(watch->GetGrid(), 4).empty());

    // Imitates a double click on a row of the stack panel, which the view takes as the choice of
    // that level.
    auto pick = [&](Sint32 row)
    {
        const KWWinGridHit hit{kKWWinGridPartCell, 0, row};
        stack->DoWinMsg({kKWWinGridNotifyDoubleClick,
                         reinterpret_cast<std::uintptr_t>(stack->GetGrid()),
                         reinterpret_cast<std::uintptr_t>(&hit), 0});
        Pump();
    };
    pick(1);
    EXPECT_EQ(1, view->GetSelectedLevel());
    EXPECT_EQ(view->MapColor(0, 136, 255), CellColour(stack->GetGrid(), 0, 1));
    // Level 1 is `inner`: its parameter and locals come first, then `top`, which it reaches as an
    // upvalue. A table has no text for its value, so that cell stays empty.
    EXPECT_EQ((std::vector<std::string>{"a | local | number | 1", "s | local | string | text",
                                        "t | local | table | ", "top | Upvalue | number | 5"}),
              Column(watch->GetGrid(), 4));
    pick(2);
    // In the main chunk, level 2, the same `top` is a local. The locals of `inner` must be gone
    // from the panel.
    EXPECT_EQ((std::vector<std::string>{"top | local | number | 5"}), Column(watch->GetGrid(), 4));
    cPXString title;
    watch->GetGrid()->GetColTitle(3, title);
    EXPECT_STREQ("Value", title.c_str());
    EXPECT_EQ(1000, watch->GetGrid()->GetColsWidth(3, 1));

    // A disabled breakpoint without a condition; the list follows every change.
    scripts->SetBreakpoint(static_cast<Uint32>(id), cPXString(path.c_str()), 5, false);
    scripts->EnableBreakpoint(static_cast<Uint32>(id), cPXString(path.c_str()), 5, false);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"b | nested, line 6 | (no condition)"}),
              Column(marks->GetGrid(), 3));

    // The close button asks the view to close the panel.
    marks->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWWinGenCloseID, 0});
    Pump();
    // The panel is closed by way of a pending destruction, so it has to be carried out before the
    // main window is searched.
    manager->DestroyPendingWindows();
    EXPECT_EQ(nullptr, view->GetPanel(eKWLuaDebugPanel::kBreakpoints));
    EXPECT_EQ(nullptr, manager->GetMainWindow()->FindWindowByID(kKWLuaBreakpointListWinID));
}

TEST_F(ScriptDebugWin, CallStackShrinksWhenACallReturns)
{
    const std::string path =
        WriteTestScript("returns.lua", "function deeper()\n  coroutine.yield()\nend\ndeeper()\n"
                                       "while true do\n  coroutine.yield()\nend\n");
    const Sint32 id = scripts->RunScriptFile(cPXString(path.c_str()), cPXString());
    ASSERT_GT(id, 0);
    Frame();
    scripts->PauseScript(static_cast<Uint32>(id));
    PreparePanels();
    OpenView();
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewCallStackID, 0});
    Pump();
    cKWLuaDebugPanelWin* stack = view->GetPanel(eKWLuaDebugPanel::kCallStack);
    ASSERT_NE(nullptr, stack);
    // The three frames are yield, `deeper` and the main chunk, since the script waits inside the
    // function.
    EXPECT_EQ(3u, Column(stack->GetGrid(), 1).size());
    // Continue, let the function return, stop again: the poll refreshes the panel.
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewPauseID, 0});
    Frame();
    view->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWLuaScriptViewPauseID, 0});
    Pump();
    EXPECT_EQ((std::vector<std::string>{"[<internal>] yield()", "[returns, line 6] ()"}),
              Column(stack->GetGrid(), 1));
}

TEST_F(ScriptDebugWin, TheDataSetsLayoutsBuildTheDebuggerWindows)
{
    // Passes requests for classes on to the game's director, so the layout reader can create the
    // debugger windows by class. It is a local, and the global pointer to it is cleared at the
    // end.
    cToolkitTestCOM com{[](Uint32 c, Uint32 i, void** o)
                        { return VYRGetCOMDirector().GetClassObject(c, i, o); },
                        nullptr};
    KWSetCOM(&com);
    const cKWRefPtr<cKWWinLayoutService> reader(new cKWWinLayoutService());
    ASSERT_TRUE(reader->Init());
    // Each entry names the window of a layout file and the children the debugger looks up by id,
    // with the interface each must offer. The order also fixes the indexes into `documents` used
    // below.
    const struct
    {
        const char* file;
        Uint32 windowId;
        std::vector<std::pair<Uint32, Uint32>> children;
    } layoutsOfTheDataSet[] = {
        {"script-list.txt",
         kKWLuaScriptListWinID,
         {{kKWLuaScriptListGridID, kKWWinGridIID},
          {kKWLuaScriptListLoadID, kKWWinBtnIID},
          {kKWLuaScriptListPauseID, kKWWinBtnIID},
          {kKWLuaScriptListStopID, kKWWinBtnIID},
          {kKWLuaScriptListViewID, kKWWinBtnIID}}},
        {"script-view.txt",
         kKWLuaScriptViewWinID,
         {{kKWLuaScriptViewPausedLabelID, kKWWinTextIID},
          {kKWLuaScriptViewTabsID, kKWWinFoldersIID},
          {kKWLuaScriptViewTemplateGridID, kKWWinGridIID},
          {kKWLuaScriptViewFollowID, kKWWinBtnIID},
          {kKWLuaScriptViewStepID, kKWWinBtnIID},
          {kKWLuaScriptViewPauseID, kKWWinBtnIID},
          {kKWLuaScriptViewStopID, kKWWinBtnIID},
          {kKWLuaScriptViewCallStackID, kKWWinBtnIID},
          {kKWLuaScriptViewWatchID, kKWWinBtnIID},
          {kKWLuaScriptViewBreakpointsID, kKWWinBtnIID}}},
        {"script-call-stack.txt", kKWLuaCallStackWinID, {{kKWLuaCallStackGridID, kKWWinGridIID}}},
        {"script-watch.txt", kKWLuaWatchWinID, {{kKWLuaWatchGridID, kKWWinGridIID}}},
        {"script-breakpoints.txt",
         kKWLuaBreakpointListWinID,
         {{kKWLuaBreakpointListGridID, kKWWinGridIID}}},
    };
    std::vector<cKWRefPtr<cIKWWinLayoutDocument>> documents;
    for (const auto& layout : layoutsOfTheDataSet)
    {
        const std::string text = ReadDataLayout(layout.file);
        ASSERT_FALSE(text.empty()) << layout.file;
        cKWRefPtr<cIKWWinLayoutDocument> document;
        // Set before each parse, so that the window is made for the main window and its screen
        // area can be measured.
        reader->SetParentWindow(manager->GetMainWindow());
        // Attach takes over the reference returned by the parser; `documents` then keeps the
        // document, and with it the windows, until the end of the test.
        document.Attach(reader->ParseLayoutText(cPXString(text.c_str())));
        ASSERT_TRUE(document) << layout.file;
        documents.push_back(document);
        cIKWWin* window = document->GetWindowByWindowId(layout.windowId);
        ASSERT_TRUE(window) << layout.file;
        // Each window lies on the smallest screen the game opens and fills its ground, so that
        // what lies below neither shows through nor loses its clicks unseen.
        KWRect area{};
        window->GetScreenArea(area);
        EXPECT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= 640 && area.bottom <= 480)
            << layout.file << " " << area.left << "," << area.top << "," << area.right << ","
            << area.bottom;
        cKWRefPtr<cIKWWinGen> gen;
        ASSERT_TRUE(window->QueryInterface(kKWWinGenIID, gen.AsPPVoid())) << layout.file;
        EXPECT_FALSE(gen->GetGenFlag(kKWWinGenFlagNoFill)) << layout.file;
        // The mask keeps the three colour bytes and drops the top byte, so a value with nothing
        // but that byte set would not count as a colour.
        EXPECT_NE(window->GetFillColorWord() & 0xffffffu, 0u) << layout.file << " a fill colour";
        for (const auto& [childId, iid] : layout.children)
        {
            cKWRefPtr<cIKWUnknown> child;
            EXPECT_TRUE(window->FindWindowByIDAs(childId, iid, child.AsPPVoid()))
                << layout.file << " " << std::hex << childId;
            // The buttons keep their width rather than shrink to their captions.
            cKWRefPtr<cIKWWinBtn> button;
            if (iid == kKWWinBtnIID &&
                window->FindWindowByIDAs(childId, kKWWinBtnIID, button.AsPPVoid()))
                EXPECT_FALSE(button->GetBtnFlag(kKWWinBtnFlagAutoSize))
                    << layout.file << " " << std::hex << childId;
        }
    }
    // The casts prove that the layout creates the debugger's own window classes and not plain
    // windows that merely carry the right id.
    auto* listWin = dynamic_cast<cKWLuaScriptListWin*>(
        documents[0]->GetWindowByWindowId(kKWLuaScriptListWinID));
    auto* viewWin = dynamic_cast<cKWLuaScriptViewWin*>(
        documents[1]->GetWindowByWindowId(kKWLuaScriptViewWinID));
    EXPECT_TRUE(listWin && viewWin);
    // The pages' source column takes the grid's width beside the line numbers and the marks,
    // less the scroll bar's, so that a line does not wrap into the next.
    cKWRefPtr<cIKWWinGrid> sourceTemplate;
    ASSERT_TRUE(documents[1]
                    ->GetWindowByWindowId(kKWLuaScriptViewWinID)
                    ->FindWindowByIDAs(kKWLuaScriptViewTemplateGridID, kKWWinGridIID,
                                       sourceTemplate.AsPPVoid()));
    const Sint32 gridWidth = sourceTemplate->GetWin()->GetWidth();
    EXPECT_GT(sourceTemplate->GetColsWidth(0, 1), 0);
    EXPECT_GT(sourceTemplate->GetColsWidth(1, 1), 0);
    // With a grid 590 wide and 52 taken by the first two columns, the source column would need at
    // least 590 - 52 - 20 = 518. The check after it limits all three columns to the grid's width.
    EXPECT_GE(sourceTemplate->GetColsWidth(2, 1),
              gridWidth - sourceTemplate->GetColsWidth(0, 2) - 20);
    EXPECT_LE(sourceTemplate->GetColsWidth(0, 3), gridWidth);
    EXPECT_TRUE(
        dynamic_cast<cKWLuaCallStackWin*>(documents[2]->GetWindowByWindowId(kKWLuaCallStackWinID)));
    EXPECT_TRUE(dynamic_cast<cKWLuaWatchWin*>(documents[3]->GetWindowByWindowId(kKWLuaWatchWinID)));
    EXPECT_TRUE(dynamic_cast<cKWLuaBreakpointListWin*>(
        documents[4]->GetWindowByWindowId(kKWLuaBreakpointListWinID)));

    // The list of the data set fills its grid from the server.
    const Sint32 id = Run(kWaits, "@Scripts/TestScripts/counter.lua");
    if (listWin)
    {
        // The parser may already have put the window under the main one; it is added only if it
        // has no parent.
        if (!listWin->GetParent())
            manager->GetMainWindow()->AddChild(listWin);
        Pump();
        ASSERT_NE(nullptr, listWin->GetGrid());
        cPXString name;
        // Column 1 holds the name. The source "@Scripts/TestScripts/counter.lua" is shown as
        // "counter", and the script is in row 0 because it is the only one running.
        listWin->GetGrid()->GetCellText(1, 0, name);
        EXPECT_STREQ("counter", name.c_str());
        cPXString number;
        listWin->GetGrid()->GetCellText(0, 0, number);
        EXPECT_EQ(std::to_string(id), number.c_str());
    }
    if (viewWin)
    {
        if (!viewWin->GetParent())
            manager->GetMainWindow()->AddChild(viewWin);
        Pump();
        cKWRefPtr<cIKWWinBtn> follow;
        ASSERT_TRUE(
            viewWin->FindWindowByIDAs(kKWLuaScriptViewFollowID, kKWWinBtnIID, follow.AsPPVoid()));
        EXPECT_TRUE(follow->IsChecked());
        EXPECT_TRUE(viewWin->GetFollow());
        // The box turns following off and on.
        follow->SetChecked(false);
        // The view learns of the change through a message from the box, so the queue is pumped
        // before the setting is read.
        Pump();
        EXPECT_FALSE(viewWin->GetFollow());
    }
    // Windows that still hang under the main window are destroyed while their documents exist. The
    // documents, the reader and the class source then go in that order, each before what it
    // depends on.
    for (auto& document : documents)
        for (Uint32 i = 0; i < document->GetElementCount(); ++i)
            if (cIKWWin* window = document->GetWindowByIndex(i))
                if (manager->IsWindow(window) && window->GetParent() == manager->GetMainWindow())
                    manager->DestroyWindowNow(window);
    documents.clear();
    reader->Shutdown();
    KWSetCOM(nullptr);
}
