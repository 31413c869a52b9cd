#pragma once

#include "gameui/debug/cKWLuaDebugPanelWin.h"
#include "gameui/debug/cKWLuaServerWin.h"
#include "script/cIKWLuaScriptServer.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <memory>
#include <vector>

class cIKWFont;
class cIKWLua5State;
class cIKWWinFolders;
class cIKWWinGrid;
class cIKWWinText;

constexpr Uint32 kKWLuaScriptViewWinCID = 0x6ba6cd0c;
constexpr Uint32 kKWLuaScriptViewLayoutInstance = 0xcba9ef16;
constexpr Uint32 kKWLuaScriptViewWinID = 0xcba7ffbd;
constexpr Uint32 kKWLuaScriptViewPausedLabelID = 0x8bab0311;
constexpr Uint32 kKWLuaScriptViewTabsID = 0x6bd68d89;
constexpr Uint32 kKWLuaScriptViewTemplateGridID = 0x2ba7ffce;
constexpr Uint32 kKWLuaScriptViewStepID = 0x2bab2175;
constexpr Uint32 kKWLuaScriptViewPauseID = 0xcbab2176;
constexpr Uint32 kKWLuaScriptViewStopID = 0x8bab2178;
constexpr Uint32 kKWLuaScriptViewCallStackID = 0x6bd6762f;
constexpr Uint32 kKWLuaScriptViewWatchID = 0xabd67630;
constexpr Uint32 kKWLuaScriptViewBreakpointsID = 0x6bd67632;
constexpr Uint32 kKWLuaScriptViewFollowID = 0x4ba9f3e0;
// The folder tabs' notification of a new selection.
constexpr Uint32 kKWWinFoldersMsgSelected = 0xe87111be;

// Opens the source view of the script (showing the one that exists) or closes it.
bool ShowScriptViewWin(Sint32 scriptId, bool show);

// The source-level debugger window of one running script: a page per source file behind folder
// tabs, breakpoint marks that a click in the mark column toggles, and the current line, which
// a poll run on every window-manager cycle brings up to date whenever the script has stopped
// again after a continue or a step.
class cKWLuaScriptViewWin : public cKWLuaServerWin
{
public:
    struct cPage
    {
        cPXString name;
        cPXString title;
        cPXString text;
        cKWRefPtr<cIKWWinGrid> grid;
        Sint32 currentRow = -1;
    };

    static cIKWUnknown* Create();
    cKWLuaScriptViewWin();

    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool DoMessage(cIKWMessage* message) override;

    Sint32 GetScriptID() const { return mScriptId; }
    Sint32 GetSelectedLevel() const { return mSelectedLevel; }
    bool GetFollow() const { return mbFollow; }
    const std::vector<std::unique_ptr<cPage>>& GetPages() const { return mPages; }
    // The breakpoints of every page's file.
    void _CollectBreakpoints(std::list<cKWLuaBreakpoint>& out);
    // Shows the level's place and moves the watch list there; false without a place.
    bool _SelectStackLevel(Sint32 level);
    // Builds the panel beside the view, attached to it and filled; one of each kind.
    void OpenPanel(eKWLuaDebugPanel kind);
    void ClosePanel(eKWLuaDebugPanel kind);
    // Without a reference; null while the panel is closed.
    cKWLuaDebugPanelWin* GetPanel(eKWLuaDebugPanel kind);

protected:
    ~cKWLuaScriptViewWin() override;

private:
    void _BuildContents();
    void _LoadMainPage();
    cPage* _AddPage(const cPXString& source);
    cPage* _FindPage(const cPXString& source);
    void _CreatePageGrid(cPage& page);
    void _FillSourceGrid(cIKWWinGrid* grid, const cPXString& text);
    void _Poll();
    void _Step();
    void _UpdateCurrentLine();
    bool _ShowPageForSource(const cPXString& source, Sint32 row);
    void _ShowPageAt(Uint32 index);
    void _EnsureRowVisible(cIKWWinGrid* grid, Sint32 row);
    void _RefreshBreakpointMarks();
    void _SetPausedLabel();
    void _OnGridClick(const KWWinMsg& msg);
    void _Close();
    cKWRefPtr<cKWLuaDebugPanelWin>& _PanelSlot(eKWLuaDebugPanel kind);
    cKWLuaWatchWin* _Watch();

    cKWRefPtr<cIKWWinFolders> mpTabs;
    cKWRefPtr<cIKWWinText> mpPausedLabel;
    cKWRefPtr<cIKWWinGrid> mpTemplate;
    cKWRefPtr<cIKWFont> mpFont;
    Sint32 mScriptId = -1;
    cKWRefPtr<cIKWLua5State> mpThread;
    cKWRefPtr<cKWLuaDebugPanelWin> mpCallStackPanel;
    cKWRefPtr<cKWLuaDebugPanelWin> mpWatchPanel;
    cKWRefPtr<cKWLuaDebugPanelWin> mpBreakpointPanel;
    std::vector<std::unique_ptr<cPage>> mPages;
    Sint32 mPauseCount = 0;
    Uint32 mSeenResumeSerial = 0xFFFFFFFF;
    bool mbFollow = true;
    bool mbStepPending = false;
    Sint32 mSelectedLevel = 0;
    // Once: a layout without the paused label must not load its pages twice.
    bool mbBuilt = false;
};
