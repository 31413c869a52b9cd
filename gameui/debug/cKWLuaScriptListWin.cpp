/*
 * Lists the script server's scripts in a two-column grid, acts on the selected one, and holds
 * helpers that the script view shares. An open request runs from the command target through
 * ShowScriptListWin to KWLuaShowDebugWindow, which shows an existing window or makes one from its
 * layout. The grid is looked up and first filled on the refresh window message; after that, start,
 * end and pause messages rebuild it. Buttons read the script ID back out of the selected row's
 * text, so the grid itself is the record of which script a row stands for.
 */
#include "gameui/debug/cKWLuaScriptListWin.h"

#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/debug/cKWLuaScriptViewWin.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/cIKWLuaScriptServer.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/KWWinFileBrowser.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXPath.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

// DoMessage rebuilds the list for a type found here, and the constructor hands the same table to
// the base class, so a new type is added in this one place.
constexpr Uint32 kListMessages[] = {kMessageTypeLuaScriptStarted, kMessageTypeLuaScriptEnded,
                                    kMessageTypeLuaScriptPauseChanged};

cIKWWin* _ListRoot()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    return manager ? manager->GetMainWindow() : nullptr;
}

// Answers the list command; it lives as long as the program.
class cScriptListCommandTarget final : public cIKWMessageTarget
{
public:
    // No reference is counted on success, because the object is a global whose AddRef and Release
    // do not count. On failure out is left untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        return true;
    }
    // Fixed answers: Release never reports 0, so no holder can take the static object for
    // finished.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        if (message->GetType() != kKWCommandID_ShowScriptListWin)
            return false;
        // Showing is the default: a command without an argument opens the list.
        bool show = true;
        cKWRefPtr<cKWCommandMessage> command;
        if (message->QueryInterface(kKWCommandMessageIID, command.AsPPVoid()))
        {
            cKWCommandParameters* input = command->GetInputParameters();
            if (input && input->FindValue(0))
            {
                // Typed arguments arrive as text: "0", "false" and "off" close the list.
                cPXString word;
                // Text is tried before the bool because a typed "0" is a word. A word that matches
                // none of the three, such as "no", leaves show true and opens the list.
                if (input->GetParameterString(0, word) && word.Strlen() > 0)
                    show = !(word.IsEqual("0") || word.IsEqual("false", false) ||
                             word.IsEqual("off", false));
                else
                    input->GetValue(0).GetBool(show);
            }
            const bool done = ShowScriptListWin(show);
            // The result is an exit code, 0 for success and 1 for failure, so it runs opposite to
            // the bool.
            if (cKWCommandParameters* output = command->GetOutputParameters())
                output->SetResult(done ? 0 : 1);
        }
        return true;
    }
};

cScriptListCommandTarget gScriptListCommandTarget;

} // namespace

// Rewrites the name in place: "@Scripts/a.lua" becomes "a", "=[C]" becomes "<internal>", and an
// empty name stays empty.
void KWLuaDisplaySourceName(cIKWString& name)
{
    if (name.Strlen() == 0)
        return;
    const cPXString text(name.ToChar());
    if (text.IsEqual("=[C]"))
    {
        name.Copy(cPXString("<internal>"));
        return;
    }
    // Lua puts '@' before the source of a chunk loaded from a file; it is no part of the path.
    cPXString path(text.c_str()[0] == '@' ? text.c_str() + 1 : text.c_str());
    cPXString file;
    PXGetPathFileName(path, file, false);
    name.Copy(file);
}

bool KWLuaCloseDebugWindow(cIKWWinMgr* manager, cIKWWin* window)
{
    // Closing a window that does not exist counts as done, so callers can pass the result of a
    // failed lookup.
    if (!manager || !window)
        return true;
    // The keys that reached the window go back to the screen below it, so that its shortcuts
    // work again without a click: the city view while it is open, else the main window.
    cIKWWin* focus = manager->GetFocus();
    // This has to be settled before DestroyWindow, while the window can still be compared with the
    // focus. No focus at all counts as held here, so the keys still end up at a screen.
    const bool hadKeys = !focus || focus == window || focus->IsDescendantOf(window);
    const bool done = manager->DestroyWindow(window);
    if (hadKeys)
    {
        cIKWWin* screen = nullptr;
        if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
            screen = view->GetWindow();
        manager->SetFocus(screen ? screen : manager->GetMainWindow());
    }
    return done;
}

bool ShowScriptListWin(bool show)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = _ListRoot();
    if (!manager || !root)
        return false;
    cKWRefPtr<cIKWWin> made;
    // The optional is tested, not the bool inside it: an answer of false is a finished request too
    // and must not fall through to the check of made.
    if (const std::optional<bool> answer =
            KWLuaShowDebugWindow(manager, root, root->FindWindowByID(kKWLuaScriptListWinID), show,
                                 kKWLuaScriptListLayoutInstance, kKWLuaScriptListWinID, made))
        return *answer;
    return made.get() != nullptr;
}

std::optional<bool> KWLuaShowDebugWindow(cIKWWinMgr* manager, cIKWWin* root, cIKWWin* existing,
                                         bool show, Uint32 layoutInstance, Uint32 windowId,
                                         cKWRefPtr<cIKWWin>& made)
{
    if (!show)
        return KWLuaCloseDebugWindow(manager, existing);
    if (existing)
    {
        existing->Show();
        return true;
    }
    // The debugger windows share one layout group, so the instance alone picks the layout.
    made.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kKWLuaScriptListLayoutGroup, layoutInstance), root, windowId));
    // Also returned when the layout made nothing, so the caller has to test made before using it.
    return std::nullopt;
}

void KWLuaRegisterScriptDebugCommands(bool on)
{
    cIKWCommandServer* commands = KWGetCachedCommandServer();
    if (!commands)
        return;
    if (on)
        commands->RegisterCommand(kKWCommandID_ShowScriptListWin, "ShowScriptListWin",
                                  "show:bool|word?", &gScriptListCommandTarget);
    else
        commands->UnregisterCommand(kKWCommandID_ShowScriptListWin);
}

// Decides by the pause count, which can be above 1. A count of 0 gets one pause. A count of 3 is
// resumed until ResumeScript reports nothing left: 2, 1, 0. An ID of -1, meaning no selection, and
// a script the server does not know are left alone.
void KWLuaToggleScriptPause(cIKWLuaScriptServer* server, Sint32 id)
{
    if (!server || id == -1)
        return;
    Sint32 count = 0;
    if (!server->GetScriptInfo(static_cast<Uint32>(id), nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr))
        return;
    if (count == 0)
        server->PauseScript(static_cast<Uint32>(id));
    else if (count > 0)
        while (server->ResumeScript(static_cast<Uint32>(id)) > 0)
        {
        }
}

cIKWUnknown* cKWLuaScriptListWin::Create()
{
    return static_cast<cIKWWin*>(new cKWLuaScriptListWin());
}

cKWLuaScriptListWin::cKWLuaScriptListWin() : cKWLuaServerWin(kKWLuaScriptListWinCID, kListMessages)
{
}

cKWLuaScriptListWin::~cKWLuaScriptListWin() = default;

bool cKWLuaScriptListWin::Init()
{
    // The result is not passed on, so the window comes up even if following could not start; the
    // methods that need mpServer test it for null.
    _StartFollowing();
    return true;
}

bool cKWLuaScriptListWin::Shutdown()
{
    if (!IsInitialized())
        return true;
    // With both references empty, a server message that arrives before the registration is
    // withdrawn ends at the guard in _RefreshList.
    mpServer.Reset();
    mpGrid.Reset();
    _RegisterMessages(false);
    return KWWinGen::Shutdown();
}

bool cKWLuaScriptListWin::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgLuaDebugRefresh)
    {
        _BuildContents();
        return true;
    }
    if (msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked)
        return KWWinGen::DoWinMsg(msg);
    const Uint32 id = static_cast<Uint32>(msg.word2);
    // The modal browser reports its clicks to this window. Close takes the button's ID, which
    // DoModal then gives back to ChooseTestScript as its result. Outside the modal run mpBrowser
    // is null and these IDs do nothing.
    if (mpBrowser && (id == kKWFileBrowserOKID || id == kKWFileBrowserCancelID))
    {
        mpBrowser->Close(id);
        return true;
    }
    switch (id)
    {
        case kKWLuaScriptListLoadID:
        {
            // The keys are read before the browser opens, so what counts is what was held at the
            // click on the button, not at OK.
            cKWKeyboardState* keys = GetWinMgr() ? GetWinMgr()->GetKeyboardState() : nullptr;
            const Uint32 modifiers = keys ? keys->GetModifiers() : 0;
            _LoadTestScript((modifiers & kKWWinModControl) != 0, (modifiers & kKWWinModShift) != 0);
            break;
        }
        case kKWLuaScriptListPauseID:
            _TogglePause();
            break;
        case kKWLuaScriptListStopID:
            _StopSelected();
            break;
        case kKWLuaScriptListViewID:
            _ViewSelected();
            break;
        case kKWWinGenCloseID:
            // This destroys the list from within its own handler, so nothing after it may use a
            // member.
            ShowScriptListWin(false);
            break;
        default:
            break;
    }
    return true;
}

bool cKWLuaScriptListWin::DoMessage(cIKWMessage* message)
{
    const Uint32 type = message->GetType();
    if (std::find(std::begin(kListMessages), std::end(kListMessages), type) !=
        std::end(kListMessages))
        _RefreshList();
    return true;
}

void cKWLuaScriptListWin::_BuildContents()
{
    // The grid reference doubles as the built flag: a repeated refresh message stops here, while a
    // failed lookup leaves it empty and the next message tries again.
    if (mpGrid)
        return;
    if (!FindWindowByIDAs(kKWLuaScriptListGridID, kKWWinGridIID, mpGrid.AsPPVoid()) || !mpGrid)
        return;
    // Column 0 takes the script ID and column 1 the name; _GetSelectedScriptID depends on the ID
    // being in column 0.
    mpGrid->ConfigureAsList(2, 1, false);
    mpGrid->SetFlags(kKWWinGridFlagPastLastRow | kKWWinGridFlagPastLastCol);
    mpGrid->ClearFlags(kKWWinGridFlagHScroll);
    mpGrid->SetColor(MapColor(0, 0, 0), 4);
    mpGrid->SetColor(MapColor(192, 192, 192), 5);
    _RefreshList();
}

void cKWLuaScriptListWin::_RefreshList()
{
    if (!mpServer || !mpGrid)
        return;
    mpGrid->ClearAll();
    std::vector<Uint32> ids;
    mpServer->GetScriptIDs(ids);
    // Sorting keeps the rows in ascending ID order, whatever order the server lists them in.
    std::sort(ids.begin(), ids.end());
    const Sint32 last = mpServer->GetLastStartedScriptID();
    for (size_t row = 0; row < ids.size(); ++row)
    {
        cPXString name;
        Sint32 pauseCount = 0;
        mpServer->GetScriptInfo(ids[row], nullptr, nullptr, &name, &pauseCount, nullptr, nullptr);
        cPXString number;
        number.Sprintf("%d", static_cast<Sint32>(ids[row]));
        // Shorten first, mark afterwards: in "a.lua (paused)" the suffix would be taken for part
        // of the file name.
        KWLuaDisplaySourceName(name);
        if (pauseCount != 0)
            name.Append(" (paused)");
        const Sint32 r = static_cast<Sint32>(row);
        mpGrid->SetCellText(0, r, number.c_str(), -1, 0, false);
        mpGrid->SetCellText(1, r, name.c_str(), -1, 0, false);
        if (static_cast<Sint32>(ids[row]) == last)
            mpGrid->SelectOnly(0, r);
    }
}

// Turns the decimal text written by _RefreshList back into a number. No grid, no selection or a
// blank ID cell gives -1, which the callers treat as nothing to do.
Sint32 cKWLuaScriptListWin::_GetSelectedScriptID()
{
    Sint32 col = -1;
    Sint32 row = -1;
    if (!mpGrid || !mpGrid->GetFirstSelected(col, row) || row < 0)
        return -1;
    cPXString text;
    if (!mpGrid->GetCellText(0, row, text) || text.Strlen() == 0)
        return -1;
    return static_cast<Sint32>(std::strtol(text.c_str(), nullptr, 10));
}

void cKWLuaScriptListWin::_TogglePause()
{
    // The "(paused)" mark is not changed here; it follows when the pause message reaches
    // DoMessage.
    KWLuaToggleScriptPause(mpServer.get(), _GetSelectedScriptID());
}

void cKWLuaScriptListWin::_StopSelected()
{
    const Sint32 id = _GetSelectedScriptID();
    if (id == -1 || !mpServer)
        return;
    mpServer->StopScript(static_cast<Uint32>(id));
    _RefreshList();
}

void cKWLuaScriptListWin::_ViewSelected()
{
    const Sint32 id = _GetSelectedScriptID();
    // With -1 a view would still be made, but one without a source page, so the call is held back.
    if (id != -1)
        ShowScriptViewWin(id, true);
}

bool cKWLuaScriptListWin::GetTestScriptFolder(cIKWString& out)
{
    cIKWFileSystemService* files = KWGetCachedFileSystemService();
    cPXString folder;
    if (!files || !files->GetDataDirectory(folder))
        return false;
    // Appended without a separator, so this relies on the data directory ending in one.
    folder.Append("Scripts/TestScripts/");
    out.Copy(folder);
    return true;
}

bool cKWLuaScriptListWin::ChooseTestScript(const cIKWString& folder, cIKWString& path)
{
    cIKWWinMgr* manager = GetWinMgr();
    if (!manager)
        manager = KWGetCachedWinManager();
    if (!manager)
        return false;
    cKWRefPtr<KWWinFileBrowser> browser(new KWWinFileBrowser(manager, manager->GetKeyboardState()));
    cIKWWin* window = browser->AsWin();
    window->SetID(kKWLuaTestScriptBrowserID);
    window->MoveTo(200, 200);
    // (200, 200) of the screen the layouts are drawn for: in the middle of a larger one.
    KWWinPlaceOnScreen(window, manager->GetMainWindow());
    window->SetFlag(kKWWinFlagMoveable, true);
    browser->AddStyle(kKWFileBrowserStyleOpaque);
    browser->SetDefaultPath(folder);
    // The notify target and mpBrowser must both be set before DoModal, since DoWinMsg needs them
    // to end the modal run.
    window->SetNotifyTarget(this);
    mpBrowser = browser.get();
    const Sint32 result = manager->DoModal(window);
    mpBrowser = nullptr;
    bool chosen = false;
    if (result == static_cast<Sint32>(kKWFileBrowserOKID))
    {
        KWFileBrowserSelection selection;
        if (browser->GetResult(selection) && selection.kind == kKWFileBrowserSelFile &&
            selection.fullPath)
        {
            path.Copy(*selection.fullPath);
            chosen = true;
        }
        else
            manager->MessageBox(cPXString("You must select a file."), cPXString("Load Test Script"),
                                0);
    }
    // Destroyed last, because selection.fullPath is a pointer and its text has to be copied while
    // the browser still exists.
    manager->DestroyWindow(window);
    return chosen;
}

void cKWLuaScriptListWin::_LoadTestScript(bool ctrl, bool shift)
{
    cPXString folder;
    GetTestScriptFolder(folder);
    cPXString path;
    if (!ChooseTestScript(folder, path) || !mpServer)
        return;
    const Sint32 id = mpServer->RunScriptFile(path, cPXString());
    if (id == -1)
        return;
    // Pausing comes before the view is opened, so the view already reads a pause count above 0
    // when it loads.
    if (shift)
        mpServer->PauseScript(static_cast<Uint32>(id));
    if (ctrl)
        ShowScriptViewWin(id, true);
}
