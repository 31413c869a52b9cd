/*
 * Gives the Lua tests a fresh state for each cLuaUniverse, opened in the constructor and shut down
 * in the destructor. Errors the state reports go to one process-wide list, which each new universe
 * empties, so a test that opens a second universe loses what the first had recorded.
 */
#pragma once

#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <string>
#include <vector>

// A universe with a reporter that records every error, shut down at the end.
struct cReportedError
{
    int status;
    Uint32 thread;
    std::string message;
};

inline std::vector<cReportedError>& ReportedErrors()
{
    static std::vector<cReportedError> errors;
    return errors;
}

inline void RecordingReporter(cIKWLua5State* state, int status, const char* message)
{
    // A report without a state gets thread 0xFFFFFFFF, and a null message becomes empty text,
    // since std::string cannot be built from null.
    ReportedErrors().push_back(
        {status, state ? state->GetThreadID() : 0xFFFFFFFFu, message ? message : ""});
}

class cLuaUniverse
{
public:
    explicit cLuaUniverse(Uint32 flags = 0x7e) : mpState(new cKWLuaState())
    {
        ReportedErrors().clear();
        // The reporter is set before Init so that errors during opening are recorded too.
        mpState->SetErrorReporter(RecordingReporter, false);
        mpState->Init(flags);
    }
    ~cLuaUniverse() { mpState->Shutdown(); }

    cKWLuaState* operator->() const { return mpState.get(); }
    cKWLuaState& operator*() const { return *mpState; }
    lua_State* L() const { return mpState->GetLuaState(); }

    // Runs the chunk and answers the result as text (or the error text), one value.
    std::string Eval(const std::string& expression)
    {
        const int top = mpState->GetTop();
        const std::string chunk = "return " + expression;
        std::string result;
        if (mpState->LoadBuffer(chunk.data(), chunk.size(), "=eval") == 0 &&
            mpState->PCall(0, 1, 0, false) == 0)
        {
            // On success the value goes through the script's own tostring, so true becomes "true"
            // and nil becomes "nil". On failure this is skipped and the error message is what lies
            // on top.
            lua_getfield(L(), LUA_GLOBALSINDEX, "tostring");
            lua_insert(L(), -2);
            lua_call(L(), 1, 1);
        }
        const char* text = lua_tostring(L(), -1);
        result = text ? text : "<nil>";
        // Restores the height from before the call, whether the chunk succeeded or failed.
        mpState->SetTop(top);
        return result;
    }
    int Run(const std::string& chunk)
    {
        return mpState->DoBuffer(chunk.data(), chunk.size(), "=test");
    }

private:
    cKWRefPtr<cKWLuaState> mpState;
};
