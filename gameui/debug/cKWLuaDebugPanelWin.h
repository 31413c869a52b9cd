#pragma once

#include "ui/window/KWWinGen.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <vector>

class cIKWFont;
class cIKWLua5State;
class cIKWLuaScriptServer;
class cIKWWinGrid;
class cKWLuaScriptViewWin;
struct lua_State;

constexpr Uint32 kKWLuaDebugPanelIID = 0x4bd93e62;
constexpr Uint32 kKWLuaCallStackWinCID = 0xabd63ed3;
constexpr Uint32 kKWLuaWatchWinCID = 0x6bd941eb;
constexpr Uint32 kKWLuaBreakpointListWinCID = 0xebd9423c;

// The panels' layouts and windows.
constexpr Uint32 kKWLuaCallStackLayoutInstance = 0xebd5251b;
constexpr Uint32 kKWLuaCallStackWinID = 0x2bd64135;
constexpr Uint32 kKWLuaCallStackGridID = 0x8bd64143;
constexpr Uint32 kKWLuaWatchLayoutInstance = 0xcbd5251d;
constexpr Uint32 kKWLuaWatchWinID = 0x8bd941f4;
constexpr Uint32 kKWLuaWatchGridID = 0x2bd9420d;
constexpr Uint32 kKWLuaBreakpointListLayoutInstance = 0x6bd5251e;
constexpr Uint32 kKWLuaBreakpointListWinID = 0x0bd94245;
constexpr Uint32 kKWLuaBreakpointListGridID = 0x6bd9424b;

// Which panel of a script view.
enum class eKWLuaDebugPanel
{
    kCallStack,
    kWatch,
    kBreakpoints,
};

// Watch entry kinds.
constexpr Uint32 kKWLuaVariableLocal = 1;
constexpr Uint32 kKWLuaVariableGlobal = 2;
constexpr Uint32 kKWLuaVariableUpvalue = 4;

const char* KWLuaVariableKindName(Uint32 kind);
const char* KWLuaTypeName(int type);
// False for the types that have no variant form (the variant is then empty).
bool KWLuaValueToVariant(lua_State* L, int index, cKWVariant& out);

// The shared part of the script view's three panels: one grid that shows something of the
// viewed script's thread, refreshed when the view asks.
class cKWLuaDebugPanelWin : public KWWinGen
{
public:
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool DoWinMsg(const KWWinMsg& msg) override;

    void Attach(cKWLuaScriptViewWin* owner, cIKWLua5State* thread);
    virtual void Refresh() = 0;
    // Asks the owner view to close this kind of panel.
    void Close();
    cIKWWinGrid* GetGrid() const { return mpGrid.get(); }

protected:
    cKWLuaDebugPanelWin(eKWLuaDebugPanel kind, Uint32 gridId, Sint32 columns);
    ~cKWLuaDebugPanelWin() override;
    void _BuildContents();
    // The panel's own grid set-up after the shared one.
    virtual void _SetUpGrid() {}
    lua_State* _Thread() const;

    cKWRefPtr<cIKWLuaScriptServer> mpServer;
    cKWRefPtr<cKWLuaScriptViewWin> mpOwner;
    cKWRefPtr<cIKWLua5State> mpThread;
    cKWRefPtr<cIKWWinGrid> mpGrid;
    cKWRefPtr<cIKWFont> mpFont;

private:
    eKWLuaDebugPanel mKind;
    Uint32 mGridId;
    Sint32 mColumns;
};

// The viewed script's call stack, one frame a row, the selected level coloured.
class cKWLuaCallStackWin final : public cKWLuaDebugPanelWin
{
public:
    struct cFrame
    {
        cPXString source;
        Sint32 currentLine = -1;
        cPXString function;
        Sint32 lineDefined = -1;
    };

    static cIKWUnknown* Create();
    cKWLuaCallStackWin();
    bool DoWinMsg(const KWWinMsg& msg) override;
    void Refresh() override;
    static void _BuildCallStack(lua_State* L, std::vector<cFrame>& out);
};

// The locals and upvalues of the selected stack level.
class cKWLuaWatchWin final : public cKWLuaDebugPanelWin
{
public:
    struct cEntry
    {
        Uint32 kind = 0;
        int type = 0;
        cPXString name;
        cKWVariant value;
    };

    static cIKWUnknown* Create();
    cKWLuaWatchWin();
    bool DoWinMsg(const KWWinMsg& msg) override;
    void Refresh() override;
    void SetLevel(Sint32 level, bool refresh);
    Sint32 GetLevel() const { return mLevel; }
    static void _CollectVariables(lua_State* L, Sint32 level, Uint32 kindMask, bool withValues,
                                  std::vector<cEntry>& out);

protected:
    void _SetUpGrid() override;

private:
    Sint32 mLevel = 0;
};

// The viewed script's breakpoints.
class cKWLuaBreakpointListWin final : public cKWLuaDebugPanelWin
{
public:
    static cIKWUnknown* Create();
    cKWLuaBreakpointListWin();
    bool DoWinMsg(const KWWinMsg& msg) override;
    void Refresh() override;
};
