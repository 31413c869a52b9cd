#pragma once

#include "script/cIKWLua5.h"
#include "script/cKWLua5State.h"
#include "script/cKWLuaThreadRegistry.h"

// A Lua universe. While it is open the object is also its main thread's wrapper, and the
// registry and the main thread hold references to it, so callers call Shutdown before they let
// it go.
class cKWLua5 : public cKWLua5State, public cIKWLua5
{
public:
    cKWLua5() = default;
    ~cKWLua5() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWLua5State::AddRef(); }
    Uint32 Release() override { return cKWLua5State::Release(); }

    cIKWLua5State* GetState() override { return this; }
    bool Init(Uint32 libraryFlags) override;
    bool Shutdown() override;
    int CreateThread(cIKWLua5State** out, Uint32 flags, Uint32 classId) override;
    // The main thread (id 0) lives as long as the universe is open.
    bool DestroyThread(Uint32 id) override;
    bool ResumeThread(Uint32 id, int nargs, int* nresults) override;
    cIKWLua5State* GetThreadState(Uint32 id) override;
    int GetGCCount() override;
    // Lua 5.1 keeps no threshold of its own: the value is kept here and collects at once when
    // it is not above the memory in use.
    int GetGCThreshold() override;
    void SetGCThreshold(int kilobytes) override;
    void SetErrorReporter(KWLuaErrorReporter reporter, bool useDefault) override;
    KWLuaErrorReporter GetErrorReporter() override { return mpReporter; }

protected:
    // Closes the universe without touching the object's own count.
    void _Close();

private:
    cKWLuaThreadRegistry mThreads;
    KWLuaErrorReporter mpReporter = DefaultLuaErrorReporter;
    int mGCThreshold = 0;
};
