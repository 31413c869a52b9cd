#pragma once

#include "script/KWLuaIDs.h"

class cIKWLua5State;

// Receives every script error: the wrapper of the failing thread (null when unknown), the Lua
// status (1 run-time, 2 file, 3 syntax, 4 memory, 5 error handler) and the message.
using KWLuaErrorReporter = void (*)(cIKWLua5State* state, int status, const char* message);

// The reporter a universe starts with: it composes the error report and logs it.
void DefaultLuaErrorReporter(cIKWLua5State* state, int status, const char* message);

// One Lua universe: its main thread, its numbered threads and its error reporter.
class cIKWLua5 : public cIKWUnknown
{
public:
    // The main thread's wrapper, without a reference.
    virtual cIKWLua5State* GetState() = 0;
    virtual bool Init(Uint32 libraryFlags) = 0;
    virtual bool Shutdown() = 0;
    // The function on top of the main stack becomes the body of the new thread; *out receives its
    // wrapper with a reference. Answers the id or -1.
    virtual int CreateThread(cIKWLua5State** out, Uint32 flags, Uint32 classId) = 0;
    virtual bool DestroyThread(Uint32 id) = 0;
    // Resumes with the top nargs values of the main stack; the results stay there when nresults
    // is given (it receives their count), else they are popped.
    virtual bool ResumeThread(Uint32 id, int nargs, int* nresults) = 0;
    virtual cIKWLua5State* GetThreadState(Uint32 id) = 0;
    virtual int GetGCCount() = 0;
    virtual int GetGCThreshold() = 0;
    virtual void SetGCThreshold(int kilobytes) = 0;
    virtual void SetErrorReporter(KWLuaErrorReporter reporter, bool useDefault) = 0;
    virtual KWLuaErrorReporter GetErrorReporter() = 0;
};
