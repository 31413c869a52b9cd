#pragma once

#include "script/cIKWLua5.h"
#include "script/cKWLua5State.h"
#include "script/cKWLuaThreadRegistry.h"

#include <cstddef>

// The most memory one universe of scripts may hold. A script that allocates without end meets
// Lua's own "not enough memory" error at this bound, which ends it as any error does, and the
// game and the universe go on with what they held.
constexpr size_t kKWLuaMemoryLimit = size_t{256} << 20;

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

    // After a call that ran out of its universe's memory, once its frames are gone: what it
    // allocated is garbage now, and a full collection gives the memory back before a script
    // asks for it again. Nothing for a state of another allocator, or when no request was
    // refused.
    static void CollectAfterRefusal(lua_State* L);

protected:
    // Closes the universe without touching the object's own count.
    void _Close();

private:
    // Lua's allocator, which keeps the universe within kKWLuaMemoryLimit bytes.
    static void* _Allocate(void* universe, void* block, size_t oldSize, size_t newSize);
    // An error outside every protected call, as Lua's own state reports it before it ends.
    static int _Panic(lua_State* L);

    cKWLuaThreadRegistry mThreads;
    // What the universe holds now, in bytes, and whether a request was refused since the last
    // collection.
    size_t mBytes = 0;
    bool mbRefused = false;
    KWLuaErrorReporter mpReporter = DefaultLuaErrorReporter;
    int mGCThreshold = 0;
};
