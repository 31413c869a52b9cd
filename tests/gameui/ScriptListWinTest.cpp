#include "framework/cIKWFileSystemService.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "script/cKWLuaScriptServer.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/TestFolder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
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
    // Answers the file-system id here and leaves other ids to the base. The cast selects the right
    // interface of the two bases, and the added reference belongs to the caller.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWFileSystemServiceIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWFileSystemService*>(this);
        AddRef();
        return true;
    }
    // Counting goes to the service base, so references taken through either interface keep the one
    // object alive.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    // The other directory getters below forward here, so scripts are looked up in the test's own
    // folder whichever directory is asked for.
    bool GetProgramDirectory(cIKWString& out) override
    {
        out.FromChar(folder.c_str());
        return true;
    }
    bool GetDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetPlugInDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaProgramDirectory(cIKWString& out) override { return GetProgramDirectory(out); }
    bool GetMediaDataDirectory(cIKWString& out) override { return GetProgramDirectory(out); }

    // Filled by SetUp before any service is initialised, and it ends in a slash, so a relative
    // path can be appended directly.
    std::string folder;
};

// A running script server, message and command servers and the window manager, with the list
// window built the way its layout builds it: a real grid with the list's id inside it.
class ScriptListWin : public WinMgrServiceFixture
{
protected:
    // Order matters: the window manager comes first, then the data folder, then the services. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        namespace fs = std::filesystem;
        // The process id keeps test processes that run at the same time apart: process 4321 works
        // in "scriptlist-4321".
        data = fs::temp_directory_path() / ("scriptlist-" + std::to_string(getpid()));
        fs::create_directories(data / "Scripts" / "TestScripts");
        files->folder = data.string() + "/";
        // All services are registered before the first Init, so an Init that looks up another
        // service can find it.
        for (cKWSystemService* service :
             std::initializer_list<cKWSystemService*>{messages.get(), commands.get(),
                                                      extensions.get(), files.get(),
                                                      layouts.get(), scripts.get()})
            frameWork.AddSystemService(service);
        messages->Init();
        commands->Init();
        extensions->Init();
        ASSERT_TRUE(scripts->Init());
        // Needs the command server running, since the commands are what the last test executes by
        // name. TearDown takes them back before that server stops.
        KWLuaRegisterScriptDebugCommands(true);
    }
    void TearDown() override
    {
        // The list is null in tests that never open it. Otherwise the window goes while the
        // servers it listens to are still running.
        if (list)
            manager->DestroyWindowNow(list.get());
        list.Reset();
        KWLuaRegisterScriptDebugCommands(false);
        // Shutdown and removal run in the reverse of the start order, so the script server stops
        // before the servers it was started on.
        scripts->Shutdown();
        extensions->Shutdown();
        commands->Shutdown();
        messages->Shutdown();
        for (cKWSystemService* service :
             std::initializer_list<cKWSystemService*>{scripts.get(), layouts.get(), files.get(),
                                                      extensions.get(), commands.get(),
                                                      messages.get()})
            frameWork.RemoveSystemService(service);
        // Comes after the services are gone, so no script server is left that could still read
        // from the folder.
        std::filesystem::remove_all(data);
        WinMgrServiceFixture::TearDown();
    }

    // The window as its layout makes it, not yet under a parent.
    cKWRefPtr<cKWLuaScriptListWin> MakeList()
    {
        cKWRefPtr<cKWLuaScriptListWin> made(new cKWLuaScriptListWin());
        made->SetWinMgr(manager.get());
        made->SetID(kKWLuaScriptListWinID);
        made->SetArea(10, 10, 410, 310);
        // The grid is put in under the list's grid id before the list itself gets a parent. The
        // local reference ends with this function; from then on the grid lives as a child of the
        // list.
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(kKWLuaScriptListGridID);
        grid->SetArea(5, 30, 395, 250);
        made->AddChild(grid->GetWin());
        return made;
    }
    // Under the main window, initialised and filled.
    void OpenList()
    {
        // Scripts may already be running at this point. Attaching the window and pumping is enough
        // to fill the rows, as the first list test checks.
        list = MakeList();
        manager->GetMainWindow()->AddChild(list.get());
        Pump();
    }
    // The posted window messages and the server's posted messages.
    void Pump()
    {
        // Handling a message from one queue can post to the other, so both are emptied in turn.
        // Three rounds let a short chain settle: a server message handled in round one may post a
        // window message that is handled in round two.
        for (int i = 0; i < 3; ++i)
        {
            manager->ProcessPostedMessages();
            messages->ProcessQueue(1000);
        }
    }
    void Frame()
    {
        // A stopped script leaves the list after an idle step of the server, so tests call this
        // after a stop, before they count rows.
        scripts->OnIdle(0);
        Pump();
    }
    Sint32 Run(const char* text, const char* name)
    {
        // The name is the script's source name, from which the list makes the text it shows. Works
        // with or without an open list, as the pump does not touch it.
        const Sint32 id = scripts->RunScriptText(cPXString(text), cPXString(name), cPXString());
        Pump();
        return id;
    }
    void Press(Uint32 id)
    {
        // Hands the list the notification a clicked child button would send, so no real button has
        // to exist in the window. The list must be open.
        list->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
        Pump();
    }
    // Joins column 0, the script id, and column 1, the shown name, so id 7 running "demo" reads as
    // "7 demo". A missing grid or an empty one gives no rows.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        cIKWWinGrid* grid = list->GetGrid();
        KWRect used;
        if (!grid || !grid->GetUsedExtent(used))
            return rows;
        // The bottom of the used extent is itself a used row, hence the <=. Blank rows are
        // skipped, so an index in the result can be lower than the grid's row.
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
        // The result is -1 both when there is no grid and when nothing is selected.
        Sint32 col = -1;
        Sint32 row = -1;
        return list->GetGrid() && list->GetGrid()->GetFirstSelected(col, row) ? row : -1;
    }
    Sint32 PauseCount(Sint32 id)
    {
        // A count no test expects, so a lookup that fails for an unknown id is not mistaken for 0,
        // a running script.
        Sint32 count = -99;
        scripts->GetScriptInfo(static_cast<Uint32>(id), nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr);
        return count;
    }
    void Select(Sint32 row) { list->GetGrid()->SelectOnly(0, row); }
    std::string WriteTestScript(const char* name, const char* text)
    {
        const auto path = data / "Scripts" / "TestScripts" / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(path) << text;
        return path.string();
    }

    std::filesystem::path data;
    // A new fixture object is made for each test, so servers, script ids and the selection start
    // afresh.
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cDataFolderService> files{new cDataFolderService()};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<cKWLuaScriptServer> scripts{new cKWLuaScriptServer()};
    // Stays null until OpenList. A test that makes its own window must not use Press, Rows or
    // Select, which go through this member.
    cKWRefPtr<cKWLuaScriptListWin> list;
};

// Yields forever, so the script stays alive and listed until something stops it. Without the
// yield, starting it would never return.
constexpr const char* kWaits = "while true do coroutine.yield() end";
// The virtual-key code of Shift.
constexpr Uint32 kShiftKey = 0x10;

} // namespace

// The "@" mark, the folders with either kind of slash, and the ".lua" ending are dropped. Only the
// exact text "=[C]" becomes "<internal>"; with one more letter it passes unchanged.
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
        // Rewrites the string in place, hence the copy made for each case.
        KWLuaDisplaySourceName(name);
        EXPECT_STREQ(c.shown, name.c_str()) << c.name;
    }
}

TEST_F(ScriptListWin, ListsRunningScriptsAndSelectsTheLastStarted)
{
    // Both scripts start before the window exists, so these rows must come from asking the server
    // for its running scripts and not from start messages.
    const Sint32 first = Run(kWaits, "@/data/Scripts/demo.lua");
    const Sint32 second = Run(kWaits, "other");
    OpenList();
    ASSERT_NE(nullptr, list->GetGrid());
    EXPECT_EQ((std::vector<std::string>{std::to_string(first) + " demo",
                                        std::to_string(second) + " other"}),
              Rows());
    // Row 1 holds the second script, the one started last.
    EXPECT_EQ(1, SelectedRow());

    // The server's messages keep the list current: a pause, a new script, an end.
    scripts->PauseScript(static_cast<Uint32>(first));
    // The pause above is still queued when this script starts, and the pump inside Run delivers
    // both changes.
    const Sint32 third = Run(kWaits, "third");
    Pump();
    EXPECT_EQ((std::vector<std::string>{std::to_string(first) + " demo (paused)",
                                        std::to_string(second) + " other",
                                        std::to_string(third) + " third"}),
              Rows());
    EXPECT_EQ(2, SelectedRow());
    scripts->StopScript(static_cast<Uint32>(third));
    // Stopping alone does not take the row away; the server's idle step and the message that
    // follows do.
    Frame();
    EXPECT_EQ(2u, Rows().size());
    // The stopped script was the selected one. The selection is dropped and does not move to a
    // neighbour.
    EXPECT_EQ(-1, SelectedRow());
}

TEST_F(ScriptListWin, PauseButtonPausesOrContinuesFully)
{
    const Sint32 id = Run(kWaits, "loop");
    OpenList();
    // No Select is needed first, because opening the list selected the script started last.
    Press(kKWLuaScriptListPauseID);
    EXPECT_EQ(1, PauseCount(id));
    // Two more pauses on top of the button's one make a count of 3. The next press must bring 3
    // down to 0 in one go, not to 2.
    scripts->PauseScript(static_cast<Uint32>(id));
    scripts->PauseScript(static_cast<Uint32>(id));
    Pump();
    ASSERT_EQ(3, PauseCount(id));
    Select(0);
    Press(kKWLuaScriptListPauseID);
    EXPECT_EQ(0, PauseCount(id));
    EXPECT_EQ((std::vector<std::string>{std::to_string(id) + " loop"}), Rows());
}

TEST_F(ScriptListWin, ButtonsWithoutASelectionDoNothing)
{
    const Sint32 id = Run(kWaits, "loop");
    OpenList();
    list->GetGrid()->ClearSelection();
    // The pause count and the row that remain show that neither the pause nor the stop button fell
    // back on some default row.
    for (Uint32 button : {kKWLuaScriptListPauseID, kKWLuaScriptListStopID, kKWLuaScriptListViewID})
        Press(button);
    EXPECT_EQ(0, PauseCount(id));
    EXPECT_EQ(1u, Rows().size());
    // The same stop button works once a row is selected, so the result above was due to the
    // missing selection.
    Select(0);
    Press(kKWLuaScriptListStopID);
    Frame();
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ScriptListWin, LoadsATestScriptThroughTheBrowser)
{
    WriteTestScript("paused.lua", kWaits);
    OpenList();
    std::vector<std::string> modal;
    // Called in place of a nested message loop with the window that went modal; the return value
    // is the dialog's result. It runs inside Press, so the locals it captures by reference are
    // still alive.
    manager->modalLoop = [&](cIKWWin* key) -> Sint32
    {
        cKWRefPtr<cIKWWinFileBrowser> browser;
        // A message box or any other dialog is noted with its caption and closed with 0. The count
        // check after the press then fails and the entry tells which one appeared.
        if (key->GetID() != kKWLuaTestScriptBrowserID ||
            !key->QueryInterface(kKWWinFileBrowserIID, browser.AsPPVoid()))
        {
            modal.push_back(std::string("box ") + key->GetCaption().ToChar());
            return 0;
        }
        cPXString start;
        // Read before the name is typed, so it shows the folder the browser opened in.
        browser->GetDefaultPath(start);
        modal.push_back(std::string("browser at ") + std::to_string(key->GetLeft()) + "," +
                        std::to_string(key->GetTop()) + " in " + start.c_str());
        // The user types the file's name and confirms.
        cKWRefPtr<cIKWWinTextEdit> name;
        if (cIKWWin* edit = browser->GetChildByID(kKWFileBrowserNameEditID))
            edit->QueryInterface(kKWWinTextEditIID, name.AsPPVoid());
        if (!name)
            return -1;
        // The 10 is the length of "paused.lua".
        name->SetText("paused.lua", 10, false);
        key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
        return PostedModalResult(-1);
    };
    // Shift is held for the whole press, which includes the dialog. The script's text never pauses
    // itself, so the count of 1 checked below comes from loading with Shift down.
    manager->GetKeyboardState()->KeyDown(kShiftKey);
    Press(kKWLuaScriptListLoadID);
    manager->GetKeyboardState()->KeyUp(kShiftKey);
    ASSERT_EQ(1u, modal.size());
    EXPECT_EQ("browser at 200,200 in " + data.string() + "/Scripts/TestScripts/", modal[0]);
    // The list started this script, not Run, so its id has to be asked for.
    const Sint32 id = scripts->GetLastStartedScriptID();
    EXPECT_EQ((std::vector<std::string>{std::to_string(id) + " paused (paused)"}), Rows());
    EXPECT_EQ(1, PauseCount(id));
    EXPECT_FALSE(manager->GetMainWindow()->FindWindowByID(kKWLuaTestScriptBrowserID));
}

TEST_F(ScriptListWin, ConfirmingNoFileAsksForOne)
{
    OpenList();
    std::vector<std::string> modal;
    manager->modalLoop = [&](cIKWWin* key) -> Sint32
    {
        if (key->GetID() == kKWLuaTestScriptBrowserID)
        {
            // OK is clicked with no name typed. The browser is not recorded, so the list of modal
            // windows holds message boxes alone.
            key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
            return PostedModalResult(-1);
        }
        // Caption and message are added in quotes when present, so the entry has the form: box
        // 'caption' 'message'.
        std::string seen = "box";
        cKWRefPtr<cIKWWinMsgBox> box;
        if (key->QueryInterface(kKWWinMsgBoxIID, box.AsPPVoid()))
        {
            if (cIKWWinText* caption = box->GetCaptionText())
                seen += std::string(" '") + caption->GetWindow()->GetCaption().ToChar() + "'";
            if (cIKWWinText* text = box->GetMessageText())
                seen += std::string(" '") + text->GetWindow()->GetCaption().ToChar() + "'";
        }
        modal.push_back(seen);
        return 0;
    };
    Press(kKWLuaScriptListLoadID);
    EXPECT_EQ((std::vector<std::string>{"box 'Load Test Script' 'You must select a file.'"}),
              modal);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(ScriptListWin, CommandOpensShowsAndClosesTheList)
{
    // Held locally and not in the fixture's list, so that the command is what puts the window
    // under the main window.
    cKWRefPtr<cKWLuaScriptListWin> window = MakeList();
    layouts->windows[{kKWLuaScriptListLayoutInstance, kKWLuaScriptListWinID}] = window.get();
    cIKWWin* root = manager->GetMainWindow();

    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin", -1, nullptr));
    ASSERT_EQ(1u, layouts->requests.size());
    EXPECT_EQ(kKWLuaScriptListLayoutGroup, layouts->requests[0].key.group);
    EXPECT_EQ(0u, layouts->requests[0].key.type);
    EXPECT_EQ(root, layouts->requests[0].parent);
    EXPECT_EQ(window.get(), root->FindWindowByID(kKWLuaScriptListWinID));

    window->Hide();
    // The window already exists, so it is shown again and the number of layout requests stays at
    // 1.
    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin 1", -1, nullptr));
    EXPECT_EQ(1u, layouts->requests.size());
    EXPECT_TRUE(window->IsVisible());

    EXPECT_EQ(0, commands->ExecuteCommandLine("ShowScriptListWin false", -1, nullptr));
    // Closing only marks the window for destruction. It stays findable until the pending ones are
    // destroyed here.
    manager->DestroyPendingWindows();
    EXPECT_EQ(nullptr, root->FindWindowByID(kKWLuaScriptListWinID));
    layouts->windows.clear();
}
