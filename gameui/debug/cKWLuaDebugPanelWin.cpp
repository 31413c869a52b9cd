/*
 * Implements the three grid panels of the Lua script view: call stack, watch list and breakpoint
 * list. Init posts a refresh message to the panel itself; when it arrives, DoWinMsg calls
 * _BuildContents, which finds and sets up the grid and then calls the panel's own Refresh. Each
 * Refresh clears the grid and reads the data afresh, from the attached Lua thread or from the
 * owner view, so no rows are kept between calls. Until the grid is found, Refresh returns without
 * doing anything. The owner and thread come from Attach.
 */
#include "gameui/debug/cKWLuaDebugPanelWin.h"

#include "framework/KWSystemServices.h"
#include "gameui/debug/cKWLuaScriptListWin.h"
#include "gameui/debug/cKWLuaScriptViewWin.h"
#include "gameui/debug/cKWLuaServerWin.h"
#include "script/cIKWLua5State.h"
#include "script/cIKWLuaScriptServer.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"

#include <lua.h>

#include <list>

namespace
{

// Unpacks a grid notification, whose word1 is the sending grid and word2 a pointer to the hit.
// Gives null for another grid, a missing hit or a hit outside the cells.
const KWWinGridHit* _PanelCellHit(const KWWinMsg& msg, cIKWWinGrid* own)
{
    const auto* hit = reinterpret_cast<const KWWinGridHit*>(msg.word2);
    if (reinterpret_cast<cIKWWinGrid*>(msg.word1) != own || !hit || hit->part != kKWWinGridPartCell)
        return nullptr;
    return hit;
}

} // namespace

// Expects a single kind flag. A combination such as local plus global, 1 + 2 = 3, gives
// "<unknown>".
const char* KWLuaVariableKindName(Uint32 kind)
{
    switch (kind)
    {
        case kKWLuaVariableLocal: return "local";
        case kKWLuaVariableGlobal: return "global";
        case kKWLuaVariableUpvalue: return "Upvalue";
        default: return "<unknown>";
    }
}

// The table follows Lua's own type numbers, from LUA_TNIL at 0 to LUA_TTHREAD at 8. LUA_TNONE is
// -1, so the range check catches it.
const char* KWLuaTypeName(int type)
{
    static const char* const kNames[] = {"nil",      "boolean",  "light user data",
                                         "number",   "string",   "table",
                                         "function", "user data", "thread"};
    return type >= 0 && type < 9 ? kNames[type] : "<unknown>";
}

// The variant is emptied first, so nil and the unsupported types both leave it empty; only the
// return value tells them apart.
bool KWLuaValueToVariant(lua_State* L, int index, cKWVariant& out)
{
    out.SetEmpty();
    switch (lua_type(L, index))
    {
        case LUA_TNIL: return true;
        case LUA_TBOOLEAN: out.SetBool(lua_toboolean(L, index) != 0); return true;
        case LUA_TNUMBER: out.SetFloat64(lua_tonumber(L, index)); return true;
        case LUA_TSTRING:
        {
            // Lua strings may contain zero bytes, so the length is passed along with the text.
            // lua_tolstring would turn a number on the stack into a string in place, but only real
            // strings reach this case.
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            out.SetString(text, static_cast<Uint32>(length));
            return true;
        }
        default: return false;
    }
}

// The shared panel

cKWLuaDebugPanelWin::cKWLuaDebugPanelWin(eKWLuaDebugPanel kind, Uint32 gridId, Sint32 columns)
    : mKind(kind), mGridId(gridId), mColumns(columns)
{
}

cKWLuaDebugPanelWin::~cKWLuaDebugPanelWin() = default;

bool cKWLuaDebugPanelWin::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLuaDebugPanelIID)
        return KWWinGen::QueryInterface(iid, out);
    *out = this;
    // The caller receives a counted reference and has to release it. The pointer handed out is a
    // cKWLuaDebugPanelWin.
    AddRef();
    return true;
}

// The grid is not looked up here but when the posted message is handled. Without a window manager
// nothing is posted, and the contents are not built from here.
bool cKWLuaDebugPanelWin::Init()
{
    if (IsInitialized())
        return true;
    KWLuaStartDebugWindow(*this, mpServer);
    if (cIKWWinMgr* manager = GetWinMgr())
        manager->PostWinMsg(this, kKWWinMsgLuaDebugRefresh, 0, 0, 0);
    return true;
}

// Drops the references before the base class shuts down. The panel holds its owner and the owner
// may hold the panel, so resetting mpOwner also breaks that cycle.
bool cKWLuaDebugPanelWin::Shutdown()
{
    if (!IsInitialized())
        return true;
    mpServer.Reset();
    mpOwner.Reset();
    mpThread.Reset();
    mpGrid.Reset();
    mpFont.Reset();
    return KWWinGen::Shutdown();
}

bool cKWLuaDebugPanelWin::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinMsgLuaDebugRefresh)
    {
        _BuildContents();
        return true;
    }
    if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked &&
        msg.word2 == kKWWinGenCloseID)
    {
        Close();
        return true;
    }
    return KWWinGen::DoWinMsg(msg);
}

// Only stores the two references; the grid changes at the next Refresh. With a null thread,
// _Thread gives null and the call stack and watch lists come out empty.
void cKWLuaDebugPanelWin::Attach(cKWLuaScriptViewWin* owner, cIKWLua5State* thread)
{
    mpOwner = owner;
    mpThread = thread;
}

void cKWLuaDebugPanelWin::Close()
{
    // The owner may be the last holder of this panel.
    const cKWRefPtr<cIKWWin> self(this);
    if (mpOwner)
        mpOwner->ClosePanel(mKind);
}

lua_State* cKWLuaDebugPanelWin::_Thread() const
{
    return mpThread ? mpThread->GetLuaState() : nullptr;
}

// May run more than once: the grid and font are kept after the first success, and a font that
// could not be made is tried again. _SetUpGrid comes after the shared list set-up, so a panel's
// headers and widths are applied on top of it, and Refresh comes last.
void cKWLuaDebugPanelWin::_BuildContents()
{
    if (!mpGrid && !FindWindowByIDAs(mGridId, kKWWinGridIID, mpGrid.AsPPVoid()))
        return;
    if (!mpGrid)
        return;
    mpGrid->ConfigureAsList(mColumns, 0, true);
    mpGrid->ClearFlags(kKWWinGridFlagHScroll);
    _SetUpGrid();
    if (!mpFont)
    {
        cKWRefPtr<cIKWFontManager> fonts;
        if (KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts) && fonts)
            mpFont.Attach(fonts->CreateFont(cPXString("Courier LD"), 0, 12, 0, true));
    }
    if (mpFont)
        mpGrid->SetFont(mpFont.get());
    Refresh();
}

// Call stack

cIKWUnknown* cKWLuaCallStackWin::Create()
{
    return static_cast<cIKWWin*>(new cKWLuaCallStackWin());
}

cKWLuaCallStackWin::cKWLuaCallStackWin()
    : cKWLuaDebugPanelWin(eKWLuaDebugPanel::kCallStack, kKWLuaCallStackGridID, 1)
{
}

// Walks from level 0, the running function, outwards until lua_getstack reports no such level.
void cKWLuaCallStackWin::_BuildCallStack(lua_State* L, std::vector<cFrame>& out)
{
    out.clear();
    if (!L)
        return;
    lua_Debug info;
    for (int level = 0; lua_getstack(L, level, &info); ++level)
    {
        cFrame frame;
        if (lua_getinfo(L, "nSl", &info))
        {
            frame.source = cPXString(info.source ? info.source : "");
            frame.currentLine = info.currentline;
            frame.function = cPXString(info.name ? info.name : "");
            frame.lineDefined = info.linedefined;
        }
        // A frame is added even when lua_getinfo fails, with its lines left at -1. This keeps the
        // index in the list equal to the stack level, on which row selection relies.
        out.push_back(frame);
    }
}

void cKWLuaCallStackWin::Refresh()
{
    if (!mpGrid)
        return;
    mpGrid->ClearAll();
    std::vector<cFrame> frames;
    _BuildCallStack(_Thread(), frames);
    const Sint32 selected = mpOwner ? mpOwner->GetSelectedLevel() : 0;
    for (Sint32 row = 0; row < static_cast<Sint32>(frames.size()); ++row)
    {
        const cFrame& frame = frames[static_cast<size_t>(row)];
        // A copy is taken because KWLuaDisplaySourceName changes its argument in place.
        cPXString display = frame.source;
        KWLuaDisplaySourceName(display);
        cPXString text;
        // Lua reports a current line of -1 where none is available, as for C functions, so the
        // line part is left out there.
        if (frame.currentLine >= 0 && !display.IsEqual("<internal>"))
            text.Sprintf("[%s, line %d] %s()", display.c_str(), frame.currentLine,
                         frame.function.c_str());
        else
            text.Sprintf("[%s] %s()", display.c_str(), frame.function.c_str());
        mpGrid->SetCellText(0, row, text.c_str(), -1, 0, false);
        mpGrid->SetCellColor(0, row, 1,
                             row == selected ? MapColor(0, 136, 255) : MapColor(255, 255, 255));
    }
}

bool cKWLuaCallStackWin::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type != kKWWinGridNotifyDoubleClick)
        return cKWLuaDebugPanelWin::DoWinMsg(msg);
    if (const KWWinGridHit* hit = _PanelCellHit(msg, mpGrid.get()))
    {
        // The row number is passed as the stack level, since _BuildCallStack gives one row for
        // each level. Refresh then moves the colour to the level the owner reports.
        if (mpOwner)
            mpOwner->_SelectStackLevel(hit->row);
        Refresh();
    }
    return true;
}

// Watch list

cIKWUnknown* cKWLuaWatchWin::Create()
{
    return static_cast<cIKWWin*>(new cKWLuaWatchWin());
}

cKWLuaWatchWin::cKWLuaWatchWin()
    : cKWLuaDebugPanelWin(eKWLuaDebugPanel::kWatch, kKWLuaWatchGridID, 4)
{
}

// The four columns match the count given to the constructor and the order in which Refresh fills
// the cells.
void cKWLuaWatchWin::_SetUpGrid()
{
    static const char* const kTitles[] = {"Name", "Class", "Type", "Value"};
    static const Sint32 kWidths[] = {140, 80, 90, 1000};
    mpGrid->EnableHeaders(true, false);
    for (Sint32 col = 0; col < 4; ++col)
    {
        mpGrid->SetColTitle(col, cPXString(kTitles[col]));
        mpGrid->SetColWidth(col, 1, kWidths[col]);
    }
}

// Double clicks are swallowed, as the watch list has no action for them.
bool cKWLuaWatchWin::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinGridNotifyDoubleClick)
        return true;
    return cKWLuaDebugPanelWin::DoWinMsg(msg);
}

void cKWLuaWatchWin::SetLevel(Sint32 level, bool refresh)
{
    mLevel = level;
    if (refresh)
        Refresh();
}

// Lists the variables of one stack level, locals before upvalues, and leaves the Lua stack as it
// found it. The global bit of kindMask has no effect here. A null state, a negative level or one
// past the end of the stack gives an empty list.
void cKWLuaWatchWin::_CollectVariables(lua_State* L, Sint32 level, Uint32 kindMask,
                                       bool withValues, std::vector<cEntry>& out)
{
    out.clear();
    lua_Debug info;
    if (!L || level < 0 || !lua_getstack(L, level, &info))
        return;
    // Expects the variable's value on top of the Lua stack and pops it once it is recorded.
    auto take = [&](Uint32 kind, const char* name)
    {
        cEntry entry;
        entry.kind = kind;
        entry.type = lua_type(L, -1);
        entry.name = cPXString(name);
        if (withValues)
            KWLuaValueToVariant(L, -1, entry.value);
        out.push_back(entry);
        lua_pop(L, 1);
    };
    if (kindMask & kKWLuaVariableLocal)
        for (int n = 1;; ++n)
        {
            const char* name = lua_getlocal(L, &info, n);
            if (!name)
                break;
            take(kKWLuaVariableLocal, name);
        }
    // The "f" option pushes the level's function, which lua_getupvalue then reads at -1. This
    // works on each pass because take pops the value above it; the function itself is popped after
    // the loop.
    if ((kindMask & kKWLuaVariableUpvalue) && lua_getinfo(L, "f", &info))
    {
        for (int n = 1;; ++n)
        {
            const char* name = lua_getupvalue(L, -1, n);
            if (!name)
                break;
            take(kKWLuaVariableUpvalue, name);
        }
        lua_pop(L, 1);
    }
}

void cKWLuaWatchWin::Refresh()
{
    if (!mpGrid)
        return;
    mpGrid->ClearAll();
    std::vector<cEntry> entries;
    // The mask 0xff has both the local bit, 1, and the upvalue bit, 4, set.
    _CollectVariables(_Thread(), mLevel, 0xff, true, entries);
    for (Sint32 row = 0; row < static_cast<Sint32>(entries.size()); ++row)
    {
        const cEntry& entry = entries[static_cast<size_t>(row)];
        cPXString value;
        entry.value.GetString(value);
        mpGrid->SetCellText(0, row, entry.name.c_str(), -1, 0, false);
        mpGrid->SetCellText(1, row, KWLuaVariableKindName(entry.kind), -1, 0, false);
        mpGrid->SetCellText(2, row, KWLuaTypeName(entry.type), -1, 0, false);
        if (value.Strlen() > 0)
            mpGrid->SetCellText(3, row, value.c_str(), static_cast<Sint32>(value.Strlen()), 0,
                                false);
    }
}

// Breakpoint list

cIKWUnknown* cKWLuaBreakpointListWin::Create()
{
    return static_cast<cIKWWin*>(new cKWLuaBreakpointListWin());
}

cKWLuaBreakpointListWin::cKWLuaBreakpointListWin()
    : cKWLuaDebugPanelWin(eKWLuaDebugPanel::kBreakpoints, kKWLuaBreakpointListGridID, 3)
{
}

// Swallows single as well as double clicks, so a click on a row does nothing.
bool cKWLuaBreakpointListWin::DoWinMsg(const KWWinMsg& msg)
{
    if (msg.type == kKWWinGridNotifyClick || msg.type == kKWWinGridNotifyDoubleClick)
        return true;
    return cKWLuaDebugPanelWin::DoWinMsg(msg);
}

void cKWLuaBreakpointListWin::Refresh()
{
    if (!mpGrid)
        return;
    mpGrid->ClearAll();
    std::list<cKWLuaBreakpoint> breakpoints;
    if (mpOwner)
        mpOwner->_CollectBreakpoints(breakpoints);
    Sint32 row = 0;
    for (const cKWLuaBreakpoint& breakpoint : breakpoints)
    {
        cPXString file = breakpoint.file;
        KWLuaDisplaySourceName(file);
        cPXString place;
        place.Sprintf("%s, line %d", file.c_str(), breakpoint.line + 1);
        // A capital B marks an enabled breakpoint and a small b a disabled one.
        mpGrid->SetCellText(0, row, breakpoint.enabled ? "B" : "b", 1, 0, false);
        mpGrid->SetCellText(1, row, place.c_str(), -1, 0, false);
        const char* condition =
            breakpoint.condition.Strlen() ? breakpoint.condition.c_str() : "(no condition)";
        mpGrid->SetCellText(2, row, condition, -1, 0, false);
        ++row;
    }
}
