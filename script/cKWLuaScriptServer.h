#pragma once

#include "framework/cKWSystemService.h"
#include "script/cIKWLuaScriptServer.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <memory>

class cIKWLuaCommandBinder;
struct lua_Debug;
struct lua_State;

// The system service that runs scripts. Each script's record is the user value of its thread's
// state object, so the step hook finds it.
class cKWLuaScriptServer : public cKWSystemService, public cIKWLuaScriptServer
{
public:
    cKWLuaScriptServer();
    ~cKWLuaScriptServer() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;

    cIKWLua5* GetMainState() override { return mpMainState.get(); }
    Sint32 RunScriptText(const cIKWString& text, const cIKWString& name,
                         const cIKWString& args) override;
    Sint32 RunScriptFile(const cIKWString& path, const cIKWString& args) override;
    bool StopScript(Uint32 id) override;
    Sint32 PauseScript(Uint32 id) override;
    Sint32 ResumeScript(Uint32 id) override;
    bool HasBreakpoint(Uint32 id, const cIKWString& file, Sint32 line) override;
    bool SetBreakpoint(Uint32 id, const cIKWString& file, Sint32 line, bool clear) override;
    bool ToggleBreakpoint(Uint32 id, const cIKWString& file, Sint32 line) override;
    bool IsBreakpointEnabled(Uint32 id, const cIKWString& file, Sint32 line) override;
    bool EnableBreakpoint(Uint32 id, const cIKWString& file, Sint32 line, bool enabled) override;
    bool GetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                cIKWString& out) override;
    bool SetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                const cIKWString& condition) override;
    bool GetBreakpoints(Uint32 id, const cIKWString& file,
                        std::list<cKWLuaBreakpoint>& out) override;
    void GetScriptIDs(std::vector<Uint32>& out) override;
    bool GetScriptInfo(Uint32 id, cIKWLua5State** thread, cIKWString* text, cIKWString* name,
                       Sint32* pauseCount, Uint32* resumeSerial, bool* runnable) override;
    Sint32 GetCurrentScriptID() override;
    bool GetAutoYield(Uint32 id) override;
    bool SetAutoYield(Uint32 id, bool on) override;
    Sint32 GetLastStartedScriptID() override { return mLastStartedID; }

    static cIKWUnknown* Create();

private:
    struct cScriptRecord
    {
        cKWRefPtr<cIKWLua5State> thread;
        cPXString text;
        cPXString name;
        cPXString args;
        Sint32 pauseCount = 0;
        Uint32 resumeSerial = 0;
        bool runnable = false;
        bool autoYield = false;
        Sint32 lastLine = -1;
        // Set while the script waits at a yield of the step hook.
        bool yieldedInHook = false;
        std::list<cKWLuaBreakpoint> breakpoints;
    };
    using cScripts = std::map<Uint32, std::unique_ptr<cScriptRecord>>;

    bool _PublishArgGlobal();
    void _BuildArgTable(cScriptRecord& record);
    bool _IsAtBreakpoint(cScriptRecord& record);
    cScriptRecord* _Find(Uint32 id);
    cKWLuaBreakpoint* _FindBreakpoint(cScriptRecord& record, const cIKWString& file, Sint32 line,
                                      bool create, bool& created);
    void _RemoveScript(cScripts::iterator entry);

    static int _ArgIndex(lua_State* L);
    static void _StepHook(lua_State* L, lua_Debug* debug);

    bool mbInitialised = false;
    Sint32 mIdleDepth = 0;
    Uint32 mRunCounter = 0;
    Sint32 mLastStartedID = -1;
    cKWRefPtr<cIKWLua5> mpMainState;
    cKWRefPtr<cIKWLuaCommandBinder> mpBinder;
    cScripts mScripts;
    cScriptRecord* mpCurrent = nullptr;
};

// The longest script file that is run; a longer one is not run at all.
constexpr Uint32 kKWLuaMaxScriptFileBytes = 1000000;

// What a script's call waited for, or asked for, will not come because the game quits (a delay
// the quit cut short, a save refused): the running script stops at its next line instead of
// running on its allowance.
void KWLuaStopScriptForQuit();
// Whether a script's lines are being run: what a call is asked for comes from a script.
bool KWLuaScriptIsRunning();
