#pragma once

#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "util/cKWRefPtr.h"

#include <unordered_map>
#include <vector>

// Numbers the threads of one universe and wraps each in a state object. A requester or caller
// is the Lua thread asking; null stands for the host. Ids rise and are never reused.
class cKWLuaThreadRegistry
{
public:
    cKWLuaThreadRegistry();
    ~cKWLuaThreadRegistry();
    cKWLuaThreadRegistry(const cKWLuaThreadRegistry&) = delete;
    cKWLuaThreadRegistry& operator=(const cKWLuaThreadRegistry&) = delete;

    // Attaches the owner's own wrapper to the main thread under the next id.
    bool Init(cIKWLua5* owner, lua_State* mainThread);
    // The function on top of the creator's stack becomes the new thread's body.
    int CreateThread(lua_State* creator, Uint32 flags, Uint32 classId);
    // Leaves the results or the error message on the caller's stack.
    int Resume(lua_State* caller, Uint32 id, int nargs);
    bool DestroyThread(lua_State* requester, Uint32 id);
    int GetStatus(Uint32 id) const;
    bool IsValid(Uint32 id) const;
    int GetParent(Uint32 id) const;
    Uint32 GetClass(Uint32 id) const;
    lua_State* GetThread(Uint32 id) const;
    bool Shutdown();

private:
    struct cRecord
    {
        lua_State* thread = nullptr;
        lua_State* parent = nullptr;
        std::vector<lua_State*> children;
        Uint32 flags = 0;
        Uint32 classId = 0;
    };

    static int _IdOf(lua_State* thread);

    std::unordered_map<Uint32, cRecord> mRecords;
    cKWRefPtr<cIKWLua5> mpOwner;
    Uint32 mNextID = 0;
};

// Stores the numbered-thread functions into the global table coroutine.
void KWLuaOpenThreadLibrary(lua_State* L);
