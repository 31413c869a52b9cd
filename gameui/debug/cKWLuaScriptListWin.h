#pragma once

#include "gameui/debug/cKWLuaServerWin.h"
#include "util/cKWRefPtr.h"

#include <optional>

class cIKWLuaScriptServer;
class cIKWWin;
class cIKWWinMgr;
class cIKWString;
class cIKWWinFileBrowser;
class cIKWWinGrid;

constexpr Uint32 kKWLuaScriptListWinCID = 0xeba2be1a;
constexpr Uint32 kKWLuaScriptListLayoutGroup = 0x96a006b0;
constexpr Uint32 kKWLuaScriptListLayoutInstance = 0xcba2aedc;
constexpr Uint32 kKWLuaScriptListWinID = 0x0ba2b02b;
constexpr Uint32 kKWLuaScriptListGridID = 0x4ba2b021;
constexpr Uint32 kKWLuaScriptListLoadID = 0x2ba2aff7;
constexpr Uint32 kKWLuaScriptListPauseID = 0x0baae182;
constexpr Uint32 kKWLuaScriptListStopID = 0x8ba2b013;
constexpr Uint32 kKWLuaScriptListViewID = 0xaba2b006;
constexpr Uint32 kKWLuaTestScriptBrowserID = 0x2baad750;

// The command that opens (argument absent or true) or closes the script list.
constexpr Uint32 kKWCommandID_ShowScriptListWin = 0x4ba2be1b;

// Reduces a script's source name to what the debugger shows: "<internal>" for Lua's C frames,
// otherwise the bare file name without folder and extension.
void KWLuaDisplaySourceName(cIKWString& name);

// Opens the script list (showing the one that exists) or closes it.
bool ShowScriptListWin(bool show);

// Registers the command that opens the list, or withdraws it.
void KWLuaRegisterScriptDebugCommands(bool on);
// Destroys a debugger window; when it held the keys they go back to the screen below it.
bool KWLuaCloseDebugWindow(cIKWWinMgr* manager, cIKWWin* window);
// Closes the debugger window that is not to be shown, or shows it where it exists: the answer
// then. Otherwise none, and made holds the window made from its layout under root, centred for
// the screen it was drawn for (null when the layout makes none).
std::optional<bool> KWLuaShowDebugWindow(cIKWWinMgr* manager, cIKWWin* root, cIKWWin* existing,
                                         bool show, Uint32 layoutInstance, Uint32 windowId,
                                         cKWRefPtr<cIKWWin>& made);

// The developer window that lists the running scripts of the script server and pauses,
// continues, stops, loads and views them. It follows the server's messages to stay current.
class cKWLuaScriptListWin : public cKWLuaServerWin
{
public:
    static cIKWUnknown* Create();
    cKWLuaScriptListWin();

    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool DoMessage(cIKWMessage* message) override;

    // The test script folder under the data folder; empty without a file system service.
    static bool GetTestScriptFolder(cIKWString& out);
    // Lets the user pick a file under the folder in a modal browser; false when none was picked.
    bool ChooseTestScript(const cIKWString& folder, cIKWString& path);

    // Without a reference; null until the contents are built.
    cIKWWinGrid* GetGrid() const { return mpGrid.get(); }

protected:
    ~cKWLuaScriptListWin() override;

private:
    void _BuildContents();
    void _RefreshList();
    Sint32 _GetSelectedScriptID();
    void _TogglePause();
    void _StopSelected();
    void _ViewSelected();
    void _LoadTestScript(bool ctrl, bool shift);

    cKWRefPtr<cIKWWinGrid> mpGrid;
    // The browser while its modal run lasts; its OK and Cancel buttons end the run.
    cIKWWinFileBrowser* mpBrowser = nullptr;
};

// Pauses a running script, or continues a paused one however often it was paused.
void KWLuaToggleScriptPause(cIKWLuaScriptServer* server, Sint32 id);
