#pragma once

#include "script/KWLuaIDs.h"
#include "util/cPXString.h"

#include <list>
#include <vector>

class cIKWLua5;
class cIKWLua5State;
class cIKWString;

// A breakpoint of one script, identified by its file (letter case aside) and its line.
struct cKWLuaBreakpoint
{
    Sint32 scriptId = -1;
    cPXString file;
    Sint32 line = 0;
    bool enabled = true;
    cPXString condition;
};

// Runs free-standing scripts as numbered threads of its universe, one resume per frame each.
class cIKWLuaScriptServer : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Without a reference; null before Init.
    virtual cIKWLua5* GetMainState() = 0;
    // The script id, -1 when it cannot start.
    virtual Sint32 RunScriptText(const cIKWString& text, const cIKWString& name,
                                 const cIKWString& args) = 0;
    // 0 when the file cannot be read.
    virtual Sint32 RunScriptFile(const cIKWString& path, const cIKWString& args) = 0;
    virtual bool StopScript(Uint32 id) = 0;
    // Id 0xFFFFFFFF pauses or resumes every script and answers 1.
    virtual Sint32 PauseScript(Uint32 id) = 0;
    virtual Sint32 ResumeScript(Uint32 id) = 0;
    virtual bool HasBreakpoint(Uint32 id, const cIKWString& file, Sint32 line) = 0;
    virtual bool SetBreakpoint(Uint32 id, const cIKWString& file, Sint32 line, bool clear) = 0;
    virtual bool ToggleBreakpoint(Uint32 id, const cIKWString& file, Sint32 line) = 0;
    virtual bool IsBreakpointEnabled(Uint32 id, const cIKWString& file, Sint32 line) = 0;
    virtual bool EnableBreakpoint(Uint32 id, const cIKWString& file, Sint32 line, bool enabled) = 0;
    virtual bool GetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                        cIKWString& out) = 0;
    virtual bool SetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                        const cIKWString& condition) = 0;
    virtual bool GetBreakpoints(Uint32 id, const cIKWString& file,
                                std::list<cKWLuaBreakpoint>& out) = 0;
    virtual void GetScriptIDs(std::vector<Uint32>& out) = 0;
    // Fills each output that is given; the thread state comes with a reference.
    virtual bool GetScriptInfo(Uint32 id, cIKWLua5State** thread, cIKWString* text,
                               cIKWString* name, Sint32* pauseCount, Uint32* resumeSerial,
                               bool* runnable) = 0;
    virtual Sint32 GetCurrentScriptID() = 0;
    virtual bool GetAutoYield(Uint32 id) = 0;
    virtual bool SetAutoYield(Uint32 id, bool on) = 0;
    virtual Sint32 GetLastStartedScriptID() = 0;
};
