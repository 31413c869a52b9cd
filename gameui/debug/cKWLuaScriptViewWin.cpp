/*
 * Shows the source of one script in line-numbered grids, one page per source file, and controls
 * its pausing, stepping, breakpoints and debugger panels. ShowScriptViewWin makes the window and
 * gives it its script through a started message sent straight to DoMessage, which loads the main
 * page. A poll message that keeps reposting itself asks the server whether the script has stopped
 * anew, and then updates the current line and the open panels. Pages for other files are added
 * when a stack frame leads there. A page's index in mPages is also its tab's data, so pages are
 * only appended until Shutdown clears them.
 */
#include "gameui/debug/cKWLuaScriptViewWin.h"

#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWMessage.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/KWLuaBinding.h"
#include "script/cIKWLua5State.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinFolders.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <lua.h>

#include <algorithm>
#include <string>

namespace
{

// The started message is left out, because DoMessage takes it as the order to adopt a script ID:
// if it were followed, a newly started script would take over the open views.
constexpr Uint32 kViewMessages[] = {kMessageTypeLuaScriptEnded, kMessageTypeLuaScriptPauseChanged,
                                    kMessageTypeLuaBreakpointsChanged};
// What RunScriptFile reads of a file at most.
constexpr Uint32 kSourceReadLimit = 1000000;
// Rows kept above or below a line scrolled into view.
constexpr Sint32 kScrollContext = 12;

// The interpreter's "=[C]" for frames of C functions, which have no source to show.
bool _IsCSource(const cPXString& source)
{
    return source.IsEqual("=[C]");
}

// Page names are kept without the '@', so a source reported by Lua goes through here before it is
// compared with them. Null becomes an empty string.
cPXString _WithoutAt(const char* source)
{
    return cPXString(source && source[0] == '@' ? source + 1 : (source ? source : ""));
}

// The unchecked cast rests on _FindScriptViewWin enumerating only windows of this class ID. The
// enumeration is not stopped at a match, so the test of found->second keeps the first one.
bool _CollectView(cIKWWin*, Uint32, void* child, void* context)
{
    auto* found = static_cast<std::pair<Sint32, cKWLuaScriptViewWin*>*>(context);
    auto* view = static_cast<cKWLuaScriptViewWin*>(child);
    if (!found->second && view->GetScriptID() == found->first)
        found->second = view;
    return true;
}

cKWLuaScriptViewWin* _FindScriptViewWin(cIKWWin* root, Sint32 scriptId)
{
    std::pair<Sint32, cKWLuaScriptViewWin*> found{scriptId, nullptr};
    if (root)
        root->EnumChildren(kKWLuaScriptViewWinCID, _CollectView, &found);
    return found.second;
}

} // namespace

// There is one view per script ID: a view that already shows the script is brought up again, and
// views of other scripts stay as they are.
bool ShowScriptViewWin(Sint32 scriptId, bool show)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    if (!root)
        return false;
    cKWRefPtr<cIKWWin> made;
    if (const std::optional<bool> answer =
            KWLuaShowDebugWindow(manager, root, _FindScriptViewWin(root, scriptId), show,
                                 kKWLuaScriptViewLayoutInstance, kKWLuaScriptViewWinID, made))
        return *answer;
    cKWRefPtr<cIKWMessageTarget> target;
    if (!made || !made->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()) || !target)
        return false;
    // A window fresh from its layout has no script yet. The message goes directly to this one
    // target and not through the message server, so no other window reacts to it.
    cKWRefPtr<cKWMessage> attach(new cKWMessage(kMessageTypeLuaScriptStarted));
    attach->SetData1(static_cast<Uint32>(scriptId));
    target->DoMessage(attach.get());
    return true;
}

cIKWUnknown* cKWLuaScriptViewWin::Create()
{
    return static_cast<cIKWWin*>(new cKWLuaScriptViewWin());
}

cKWLuaScriptViewWin::cKWLuaScriptViewWin() : cKWLuaServerWin(kKWLuaScriptViewWinCID, kViewMessages)
{
}

cKWLuaScriptViewWin::~cKWLuaScriptViewWin() = default;

bool cKWLuaScriptViewWin::Init()
{
    // This first post starts the chain that _Poll continues by posting itself again. If following
    // fails, no polling is started.
    if (_StartFollowing())
        if (cIKWWinMgr* manager = GetWinMgr())
            manager->PostWinMsg(this, kKWWinMsgLuaDebugPoll, 0, 0, 0);
    return true;
}

bool cKWLuaScriptViewWin::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The panels were given this view and its thread when they were attached, so they go before
    // the thread is released, and while the window manager needed by ClosePanel can still be
    // reached.
    for (eKWLuaDebugPanel kind :
         {eKWLuaDebugPanel::kCallStack, eKWLuaDebugPanel::kWatch, eKWLuaDebugPanel::kBreakpoints})
        ClosePanel(kind);
    mpServer.Reset();
    mpPausedLabel.Reset();
    mpTabs.Reset();
    mpTemplate.Reset();
    mpThread.Reset();
    mPages.clear();
    mpFont.Reset();
    _RegisterMessages(false);
    return KWWinGen::Shutdown();
}

bool cKWLuaScriptViewWin::DoMessage(cIKWMessage* message)
{
    const Sint32 id = static_cast<Sint32>(message->GetData(1));
    switch (message->GetType())
    {
        case kMessageTypeLuaScriptStarted:
            mScriptId = id;
            _BuildContents();
            break;
        case kMessageTypeLuaScriptEnded:
            // Other scripts end too, so the ID is compared. _Close destroys this window, and no
            // member may be used after it.
            if (id == mScriptId)
                _Close();
            break;
        case kMessageTypeLuaScriptPauseChanged:
            if (id == mScriptId)
            {
                // The message carries the new count itself, so the server need not be asked for
                // it.
                mPauseCount = static_cast<Sint32>(message->GetData(2));
                _SetPausedLabel();
            }
            break;
        case kMessageTypeLuaBreakpointsChanged:
            // No ID is compared here: the marks are read anew from the server on any breakpoint
            // change.
            _RefreshBreakpointMarks();
            break;
        default:
            break;
    }
    return true;
}

bool cKWLuaScriptViewWin::DoWinMsg(const KWWinMsg& msg)
{
    switch (msg.type)
    {
        case kKWWinMsgLuaDebugRefresh:
            _BuildContents();
            return true;
        case kKWWinMsgLuaDebugPoll:
            _Poll();
            return true;
        case kKWWinGridNotifyClick:
            _OnGridClick(msg);
            return true;
        case kKWWinMsgNotify:
            break;
        default:
            return KWWinGen::DoWinMsg(msg);
    }
    const Uint32 code = static_cast<Uint32>(msg.word1);
    const Uint32 id = static_cast<Uint32>(msg.word2);
    if (code == kKWWinFoldersMsgSelected)
    {
        // The data of a tab is the index of its page in mPages, as given to AddTab.
        Uint32 index = 0;
        if (mpTabs && mpTabs->GetSelectedData(&index))
            _ShowPageAt(index);
        return true;
    }
    if (code == kKWWinBtnMsgCheckChanged && id == kKWLuaScriptViewFollowID)
    {
        mbFollow = msg.word3 != 0;
        return true;
    }
    if (code != kKWWinBtnMsgClicked)
        return KWWinGen::DoWinMsg(msg);
    switch (id)
    {
        case kKWLuaScriptViewStepID:
            _Step();
            break;
        case kKWLuaScriptViewPauseID:
            KWLuaToggleScriptPause(mpServer.get(), mScriptId);
            break;
        case kKWLuaScriptViewStopID:
            // Only the script is stopped here; the view closes when the ended message arrives.
            if (mpServer && mScriptId != -1)
                mpServer->StopScript(static_cast<Uint32>(mScriptId));
            break;
        case kKWLuaScriptViewCallStackID:
            OpenPanel(eKWLuaDebugPanel::kCallStack);
            break;
        case kKWLuaScriptViewWatchID:
            OpenPanel(eKWLuaDebugPanel::kWatch);
            break;
        case kKWLuaScriptViewBreakpointsID:
            OpenPanel(eKWLuaDebugPanel::kBreakpoints);
            break;
        case kKWWinGenCloseID:
            _Close();
            break;
        default:
            break;
    }
    return true;
}

void cKWLuaScriptViewWin::_Close()
{
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->DestroyWindow(this);
}

void cKWLuaScriptViewWin::_SetPausedLabel()
{
    if (mpPausedLabel)
        mpPausedLabel->SetCaption(cPXString(mPauseCount != 0 ? "Paused" : ""));
}

void cKWLuaScriptViewWin::_BuildContents()
{
    // The started message and the refresh message both lead here, and only the first call does the
    // work. mScriptId therefore has to be set before that call, as _LoadMainPage is not run again.
    if (mbBuilt)
        return;
    mbBuilt = true;
    FindWindowByIDAs(kKWLuaScriptViewPausedLabelID, kKWWinTextIID, mpPausedLabel.AsPPVoid());
    FindWindowByIDAs(kKWLuaScriptViewTabsID, kKWWinFoldersIID, mpTabs.AsPPVoid());
    // The template is never shown: it lends its flags, area and column widths to the grid of each
    // page.
    if (FindWindowByIDAs(kKWLuaScriptViewTemplateGridID, kKWWinGridIID, mpTemplate.AsPPVoid()) &&
        mpTemplate)
        mpTemplate->GetWin()->Hide();
    // The box starts as the flag does: following.
    cKWRefPtr<cIKWWinBtn> follow;
    if (FindWindowByIDAs(kKWLuaScriptViewFollowID, kKWWinBtnIID, follow.AsPPVoid()) && follow)
        follow->SetChecked(mbFollow);
    _LoadMainPage();
}

void cKWLuaScriptViewWin::_LoadMainPage()
{
    if (mScriptId != -1 && mpServer)
    {
        auto page = std::make_unique<cPage>();
        mpThread.Reset();
        // The thread arrives as a raw pointer with a reference to account for: Attach takes it
        // over on success, and the failure branch releases it.
        cIKWLua5State* thread = nullptr;
        Sint32 pauseCount = 0;
        if (mpServer->GetScriptInfo(static_cast<Uint32>(mScriptId), &thread, &page->text,
                                    &page->name, &pauseCount, nullptr, nullptr))
        {
            mpThread.Attach(thread);
            page->title = page->name;
            KWLuaDisplaySourceName(page->title);
            _CreatePageGrid(*page);
            mPages.push_back(std::move(page));
            mPauseCount = pauseCount;
            _SetPausedLabel();
        }
        else if (thread)
            thread->Release();
    }
    // The caption is set even if no page could be loaded: script 7 then reads "Script View (7 -
    // unknown)".
    cPXString caption;
    caption.Sprintf("Script View (%d - %s)", mScriptId,
                    mPages.empty() ? "unknown" : mPages.front()->title.c_str());
    SetCaption(caption);
    if (mpTabs)
    {
        mpTabs->ClearTabs();
        for (Uint32 i = 0; i < mPages.size(); ++i)
            mpTabs->AddTab(mPages[i]->title, i);
    }
}

// Only the wanted source loses its '@' here, so the names stored in the pages must not carry one.
cKWLuaScriptViewWin::cPage* cKWLuaScriptViewWin::_FindPage(const cPXString& source)
{
    const cPXString name = _WithoutAt(source.c_str());
    for (const auto& page : mPages)
        if (page->name.IsEqual(name, false))
            return page.get();
    return nullptr;
}

// Returns null and adds nothing for a C function or a file that cannot be read; callers have to
// expect that.
cKWLuaScriptViewWin::cPage* cKWLuaScriptViewWin::_AddPage(const cPXString& source)
{
    if (_IsCSource(source))
        return nullptr;
    const cPXString name = _WithoutAt(source.c_str());
    std::string text;
    if (!KWLuaReadFile(name.c_str(), kSourceReadLimit, text))
        return nullptr;
    auto page = std::make_unique<cPage>();
    page->name = name;
    page->title = name;
    KWLuaDisplaySourceName(page->title);
    page->text = cPXString(text);
    _CreatePageGrid(*page);
    // The size before push_back is the index the page is about to get: with two pages present, the
    // new tab carries 2.
    if (mpTabs)
        mpTabs->AddTab(page->title, static_cast<Uint32>(mPages.size()));
    mPages.push_back(std::move(page));
    // The pointer stays good when more pages are added, because the container holds owning
    // pointers and not the pages themselves.
    return mPages.back().get();
}

void cKWLuaScriptViewWin::_CreatePageGrid(cPage& page)
{
    if (!page.grid)
        page.grid = new KWWinGrid(kKWWinGridFlagsDefault);
    cIKWWinGrid* grid = page.grid.get();
    cIKWWin* window = grid->GetWin();
    window->SetFlag(kKWWinFlagPixelBuffer | kKWWinFlagPixelBufferTransparent |
                        kKWWinFlagPixelBufferErase | kKWWinFlagAlphaBlend,
                    true);
    if (mpTemplate)
    {
        // The whole flag word is replaced here, so this has to come before the horizontal scroll
        // flag is cleared below.
        grid->SetFlagsWord(mpTemplate->GetFlags());
        KWRect area;
        mpTemplate->GetWin()->GetArea(area);
        grid->SetArea(area.left, area.top, area.right, area.bottom);
        for (Sint32 col = 0; col < 3; ++col)
            grid->SetColWidth(col, 1, mpTemplate->GetColsWidth(col, 1));
    }
    // Column 0 is the line number, column 1 the breakpoint mark and column 2 the source text.
    // Clicks, marks and the current line colour use these numbers directly.
    grid->ConfigureAsList(3, 0, true);
    grid->SetGutters(0, 0, 0, 0);
    grid->ClearFlags(kKWWinGridFlagHScroll);
    grid->SetColColor(MapColor(192, 192, 192), 1, 0, 1);
    // The first page creates the font and later pages share it. If none can be had, the grid keeps
    // its own font and the next page tries again.
    if (!mpFont)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts) && fonts)
            mpFont.Attach(fonts->CreateFont(cPXString("Courier LD"), 0, 12, 0, true));
    }
    if (mpFont)
        grid->SetFont(mpFont.get());
    _FillSourceGrid(grid, page.text);
    AddChild(window);
}

void cKWLuaScriptViewWin::_FillSourceGrid(cIKWWinGrid* grid, const cPXString& text)
{
    grid->ClearAll();
    const char* bytes = text.c_str();
    const size_t length = text.Strlen();
    size_t start = 0;
    Sint32 row = 0;
    // One pass makes one row. "a\r\n\nb" gives "a", an empty row and "b": CR LF is taken as one
    // break, and the second LF ends an empty line. The condition allows start to equal length, so
    // an empty text still gets a row numbered 1.
    while (start <= length)
    {
        size_t end = start;
        while (end < length && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        // The text is handed over with its length because the line is not terminated in the
        // buffer. An empty line gets its number only.
        if (end > start)
            grid->SetCellText(2, row, bytes + start, static_cast<Sint32>(end - start), 0, false);
        cPXString number;
        number.Sprintf("%u", static_cast<unsigned>(row + 1));
        grid->SetCellText(0, row, number.c_str(), -1, 0, false);
        ++row;
        if (end >= length)
            break;
        // CR LF and LF CR end one line; two equal breaks leave an empty line between them.
        size_t next = end + 1;
        if (next < length && (bytes[next] == '\r' || bytes[next] == '\n') &&
            bytes[next] != bytes[end])
            ++next;
        // A break at the very end of the text adds no further row.
        if (next >= length)
            break;
        start = next;
    }
}

void cKWLuaScriptViewWin::_Poll()
{
    // Reposted before the checks below, so that an early return does not end the polling.
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->PostWinMsg(this, kKWWinMsgLuaDebugPoll, 0, 0, 0);
    if (!mpServer || mScriptId == -1)
        return;
    Sint32 pauseCount = 0;
    Uint32 serial = 0;
    // The serial marks a stop as handled. While the script stays at the same stop, later polls
    // find the serial equal to the one seen and leave the page and panels alone; the work is done
    // again only once it differs.
    if (mpServer->GetScriptInfo(static_cast<Uint32>(mScriptId), nullptr, nullptr, nullptr,
                                &pauseCount, &serial, nullptr) &&
        pauseCount != 0 && serial != mSeenResumeSerial)
    {
        _UpdateCurrentLine();
        if (mpCallStackPanel)
            mpCallStackPanel->Refresh();
        if (cKWLuaWatchWin* watch = _Watch())
            watch->SetLevel(mSelectedLevel, true);
        if (mpBreakpointPanel)
            mpBreakpointPanel->Refresh();
        mSeenResumeSerial = serial;
    }
    // Second half of a step: _Step let the script run, and this poll asks for the pause that ends
    // it. It comes after the check above, so the new stop is picked up by a later poll.
    if (mbStepPending)
    {
        mpServer->PauseScript(static_cast<Uint32>(mScriptId));
        mbStepPending = false;
    }
}

void cKWLuaScriptViewWin::_Step()
{
    if (!mpServer || mScriptId == -1)
        return;
    Sint32 count = 0;
    mpServer->GetScriptInfo(static_cast<Uint32>(mScriptId), nullptr, nullptr, nullptr, &count,
                            nullptr, nullptr);
    // Each pause has to be taken back before the script runs: from a count of 2, ResumeScript
    // gives 1 and then 0. A script that is already running skips the loop and is simply paused at
    // the next poll.
    while (count > 0)
        count = mpServer->ResumeScript(static_cast<Uint32>(mScriptId));
    mbStepPending = true;
}

void cKWLuaScriptViewWin::_UpdateCurrentLine()
{
    lua_State* L = mpThread ? mpThread->GetLuaState() : nullptr;
    if (!L)
        return;
    lua_Debug frame;
    cPXString source;
    Sint32 line = -1;
    bool found = false;
    // Level 0 is the innermost frame. If the script stopped inside a C function, the walk goes
    // outwards to the nearest frame that has a source; lua_getstack returns 0 past the last level
    // and ends it.
    for (int level = 0; lua_getstack(L, level, &frame); ++level)
    {
        if (!lua_getinfo(L, "Sl", &frame))
            continue;
        source = cPXString(frame.source ? frame.source : "");
        if (_IsCSource(source))
            continue;
        line = frame.currentline;
        found = true;
        break;
    }
    if (!found)
        return;
    cPage* page = _FindPage(source);
    if (!page)
        page = _AddPage(source);
    if (!page)
        return;
    // Done before the test for an unchanged row, so the page comes to the front even if the user
    // had turned to another tab. The -1 leaves scrolling to the code below.
    if (mbFollow)
        _ShowPageForSource(source, -1);
    // Lua counts lines from 1; row r of the grid shows line r + 1.
    const Sint32 row = line > 0 ? line - 1 : -1;
    if (row == page->currentRow)
        return;
    // The old mark goes first. If Lua knows no current line, row is -1: the mark is then removed
    // and no new one is set.
    if (page->currentRow >= 0)
        page->grid->SetCellColor(2, page->currentRow, 1, MapColor(255, 255, 255));
    if (row >= 0)
    {
        page->grid->SetCellColor(2, row, 1, MapColor(0, 136, 255));
        if (mbFollow)
            _EnsureRowVisible(page->grid.get(), row);
    }
    page->currentRow = row;
}

bool cKWLuaScriptViewWin::_ShowPageForSource(const cPXString& source, Sint32 row)
{
    // Tested before any page is hidden, so a C frame leaves the page on show as it is.
    if (_IsCSource(source))
        return false;
    for (const auto& page : mPages)
        page->grid->GetWin()->Hide();
    cPage* page = _FindPage(source);
    if (!page)
        page = _AddPage(source);
    if (!page)
        return false;
    page->grid->GetWin()->Show();
    // A negative row shows the page without scrolling it.
    if (row >= 0)
        _EnsureRowVisible(page->grid.get(), row);
    // Keeps the selected tab in step with a page that was brought up by code and not by a click on
    // its tab.
    for (Uint32 i = 0; i < mPages.size(); ++i)
        if (mPages[i].get() == page && mpTabs)
            mpTabs->SelectByData(i);
    return true;
}

// Answers a tab selection, so it leaves the tabs alone. An index past the end hides all pages.
void cKWLuaScriptViewWin::_ShowPageAt(Uint32 index)
{
    for (const auto& page : mPages)
        page->grid->GetWin()->Hide();
    if (index < mPages.size())
        mPages[index]->grid->GetWin()->Show();
}

// Scrolls only if the row is out of sight. With rows 40 to 69 visible, row 20 puts row 8 at the
// top, and row 5 puts row 0 there.
void cKWLuaScriptViewWin::_EnsureRowVisible(cIKWWinGrid* grid, Sint32 row)
{
    KWRect visible;
    KWRect used;
    if (!grid->GetVisibleRange(visible) || !grid->GetUsedExtent(used))
        return;
    const Sint32 lastRow = used.bottom;
    Sint32 top = visible.top;
    if (row < visible.top)
        top = std::max(row - kScrollContext, 0);
    else if (row > visible.bottom)
    {
        // The grid scrolls by its top row: the row and its context end the visible range.
        const Sint32 target = std::min(row + kScrollContext, lastRow);
        // With rows 0 to 29 visible and 99 as the last row, row 50 gives target 62 and top 33, so
        // 33 to 62 are shown. For row 95 the target is held at 99, which gives top 70.
        top = std::max(target - (visible.bottom - visible.top), 0);
    }
    else
        return;
    // If ScrollTo refuses, the top row is set directly.
    if (!grid->ScrollTo(0, top))
        grid->SetTopLeft(0, top);
}

void cKWLuaScriptViewWin::_OnGridClick(const KWWinMsg& msg)
{
    auto* grid = reinterpret_cast<cIKWWinGrid*>(msg.word1);
    const auto* hit = reinterpret_cast<const KWWinGridHit*>(msg.word2);
    // Only a click on a cell of the mark column toggles a breakpoint; clicks on line numbers or
    // source text are ignored.
    if (!grid || !hit || hit->part != kKWWinGridPartCell || hit->col != 1 || !mpServer)
        return;
    for (const auto& page : mPages)
        if (page->grid.get() == grid && page->grid->GetWin()->IsVisible())
        {
            mpServer->ToggleBreakpoint(static_cast<Uint32>(mScriptId), page->name, hit->row + 1);
            return;
        }
}

// Gathers the breakpoints of the files that have a page here; out is emptied first, even without a
// server.
void cKWLuaScriptViewWin::_CollectBreakpoints(std::list<cKWLuaBreakpoint>& out)
{
    out.clear();
    if (!mpServer)
        return;
    // The thread's own ID is used once a thread is held, and the script ID stands in until then.
    const Uint32 id = mpThread ? mpThread->GetThreadID() : static_cast<Uint32>(mScriptId);
    for (const auto& page : mPages)
    {
        std::list<cKWLuaBreakpoint> some;
        mpServer->GetBreakpoints(id, page->name, some);
        // Moves the list nodes over without copying the breakpoints.
        out.splice(out.end(), some);
    }
}

void cKWLuaScriptViewWin::_RefreshBreakpointMarks()
{
    std::list<cKWLuaBreakpoint> breakpoints;
    _CollectBreakpoints(breakpoints);
    // The mark column is emptied on all pages before anything is drawn, or the mark of a removed
    // breakpoint would stay.
    for (const auto& page : mPages)
    {
        KWRect used;
        if (page->grid->GetUsedExtent(used))
            page->grid->ClearRange(1, 0, 1, used.bottom + 1);
    }
    for (const cKWLuaBreakpoint& breakpoint : breakpoints)
        for (const auto& page : mPages)
            if (page->name.IsEqual(breakpoint.file, false) && breakpoint.line > 0)
                page->grid->SetCellText(1, breakpoint.line - 1, breakpoint.enabled ? "B" : "b", 1,
                                        0, false);
    if (mpBreakpointPanel)
        mpBreakpointPanel->Refresh();
}

bool cKWLuaScriptViewWin::_SelectStackLevel(Sint32 level)
{
    lua_State* L = mpThread ? mpThread->GetLuaState() : nullptr;
    lua_Debug frame;
    // A level that does not exist is turned away before mSelectedLevel changes, so the earlier
    // selection stays.
    if (!L || level < 0 || !lua_getstack(L, level, &frame))
        return false;
    // Remembered because _Poll passes this level to the watch panel at each new stop.
    mSelectedLevel = level;
    if (!lua_getinfo(L, "Sl", &frame))
        return false;
    _ShowPageForSource(cPXString(frame.source ? frame.source : ""), frame.currentline);
    if (cKWLuaWatchWin* watch = _Watch())
        watch->SetLevel(level, true);
    return true;
}

// Gives the slot itself by reference, so that OpenPanel can fill it and ClosePanel can empty it.
cKWRefPtr<cKWLuaDebugPanelWin>& cKWLuaScriptViewWin::_PanelSlot(eKWLuaDebugPanel kind)
{
    switch (kind)
    {
        case eKWLuaDebugPanel::kCallStack:
            return mpCallStackPanel;
        case eKWLuaDebugPanel::kWatch:
            return mpWatchPanel;
        default:
            return mpBreakpointPanel;
    }
}

// Null stands both for no panel and for a panel of another type, so callers test the result each
// time.
cKWLuaWatchWin* cKWLuaScriptViewWin::_Watch()
{
    // A layout may hold another panel under the watch panel's id.
    return dynamic_cast<cKWLuaWatchWin*>(mpWatchPanel.get());
}

cKWLuaDebugPanelWin* cKWLuaScriptViewWin::GetPanel(eKWLuaDebugPanel kind)
{
    return _PanelSlot(kind).get();
}

void cKWLuaScriptViewWin::OpenPanel(eKWLuaDebugPanel kind)
{
    struct cPanelLayout
    {
        Uint32 instance;
        Uint32 windowId;
    };
    // Indexed by the value of eKWLuaDebugPanel, so the entries must stand in the order of that
    // enumeration.
    static const cPanelLayout kLayouts[] = {
        {kKWLuaCallStackLayoutInstance, kKWLuaCallStackWinID},
        {kKWLuaWatchLayoutInstance, kKWLuaWatchWinID},
        {kKWLuaBreakpointListLayoutInstance, kKWLuaBreakpointListWinID},
    };
    const cPanelLayout& layout = kLayouts[static_cast<int>(kind)];
    cKWRefPtr<cKWLuaDebugPanelWin>& slot = _PanelSlot(kind);
    if (!slot)
    {
        cKWRefPtr<cIKWWin> made;
        // The panel is made under the view's parent, beside the view and not inside it, which is
        // why Shutdown has to close it explicitly.
        made.Attach(CreateWindowFromLayout(
            cKWPersistResourceKey(0, kKWLuaScriptListLayoutGroup, layout.instance), GetParent(),
            layout.windowId));
        // A window that turns out not to be a debugger panel is destroyed again instead of being
        // left on screen. The slot stays empty, so the next call makes a new attempt.
        if (!made || !made->QueryInterface(kKWLuaDebugPanelIID, slot.AsPPVoid()) || !slot)
        {
            if (made)
                if (cIKWWinMgr* manager = GetWinMgr())
                    manager->DestroyWindow(made.get());
            return;
        }
        // Attached once, when the panel is made; a panel that is already open is only refreshed.
        slot->Attach(this, mpThread.get());
    }
    slot->Refresh();
}

void cKWLuaScriptViewWin::ClosePanel(eKWLuaDebugPanel kind)
{
    cKWRefPtr<cKWLuaDebugPanelWin>& slot = _PanelSlot(kind);
    if (!slot)
        return;
    // The copy keeps the panel alive while it is destroyed. The slot is emptied first, so code
    // that reaches the view during the destruction finds no panel there.
    const cKWRefPtr<cKWLuaDebugPanelWin> panel = slot;
    slot.Reset();
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->DestroyWindow(panel.get());
}
