/*
 * Owns a Lua state from Init to _Close and gives it an allocator that counts and bounds its
 * memory. Threads are created and resumed through mThreads, and their errors go to the reporter if
 * one is set. A refused allocation only sets a flag, and the full collection it calls for waits
 * until the next resume or another call of CollectAfterRefusal.
 */
#include "script/cKWLua5.h"

#include "script/KWLuaBinding.h"
#include "script/KWLuaTagCompat.h"
#include "script/cKWLuaPrecisionGuard.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

cKWLua5::~cKWLua5()
{
    // Shutdown is no choice here: it takes a reference to this object, and releasing that during
    // destruction would start a second delete.
    if (GetLuaState())
        _Close();
}

// Lua passes the old size with each call, so the total needs no header in the blocks. With 1000
// bytes in use, growing a block from 100 to 300 is checked as 1200.
void* cKWLua5::_Allocate(void* universe, void* block, size_t oldSize, size_t newSize)
{
    auto* self = static_cast<cKWLua5*>(universe);
    if (newSize == 0)
    {
        std::free(block);
        self->mBytes -= oldSize;
        return nullptr;
    }
    // Lua asks for nothing when it grows a block past the bound, and raises its memory error.
    if (newSize > oldSize && self->mBytes - oldSize + newSize > kKWLuaMemoryLimit)
    {
        self->mbRefused = true;
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    // Lua takes it that a block never fails to shrink.
    if (!moved)
        return newSize <= oldSize ? block : nullptr;
    self->mBytes = self->mBytes - oldSize + newSize;
    return moved;
}

void cKWLua5::CollectAfterRefusal(lua_State* L)
{
    void* universe = nullptr;
    // The universe pointer is a cKWLua5 only if the state uses this allocator, so the allocator is
    // compared before the cast.
    if (!L || lua_getallocf(L, &universe) != _Allocate || !universe)
        return;
    auto* self = static_cast<cKWLua5*>(universe);
    // Clearing the flag before collecting gives one collection per refusal and lets a new refusal
    // during it be noted.
    if (!std::exchange(self->mbRefused, false))
        return;
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// Lua ends the process when a panic function returns.
int cKWLua5::_Panic(lua_State* L)
{
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
    return 0;
}

bool cKWLua5::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWLua5IID)
    {
        *out = static_cast<cIKWLua5*>(this);
        AddRef();
        return true;
    }
    return cKWLua5State::QueryInterface(iid, out);
}

bool cKWLua5::Init(Uint32 libraryFlags)
{
    // An open state has to be closed before Init can run again.
    if (GetLuaState())
        return false;
    const cKWLuaPrecisionGuard guard;
    mBytes = 0;
    lua_State* L = lua_newstate(_Allocate, this);
    if (!L)
        return false;
    lua_atpanic(L, _Panic);
    if (!mThreads.Init(this, L))
    {
        lua_close(L);
        return false;
    }
    KWLuaOpenLibrary(L, luaopen_base, "");
    // Scripts come from plug-in folders: text only, never byte code.
    KWLuaLoadTextOnly(L);
    if (libraryFlags & kKWLuaLibIO)
    {
        KWLuaOpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
        // Scripts come from plug-in folders: no starting of processes.
        lua_getfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
        lua_pushnil(L);
        lua_setfield(L, -2, "popen");
        lua_getfield(L, -1, "stdin");
        lua_setfield(L, LUA_GLOBALSINDEX, "_INPUT");
        lua_getfield(L, -1, "stdout");
        lua_setfield(L, LUA_GLOBALSINDEX, "_OUTPUT");
        lua_pop(L, 1);
    }
    if (libraryFlags & kKWLuaLibString)
        KWLuaOpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    if (libraryFlags & kKWLuaLibMath)
        KWLuaOpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    if (libraryFlags & kKWLuaLibDebug)
    {
        KWLuaOpenLibrary(L, luaopen_debug, LUA_DBLIBNAME);
        lua_getfield(L, LUA_GLOBALSINDEX, LUA_DBLIBNAME);
        lua_getfield(L, -1, "traceback");
        lua_setfield(L, LUA_GLOBALSINDEX, "_TRACEBACK");
        lua_pop(L, 1);
    }
    if (libraryFlags & kKWLuaLibTable)
        KWLuaOpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    if (libraryFlags & kKWLuaLibTagCompat)
        RegisterLuaTagMethodCompat(this);
    KWLuaOpenThreadLibrary(L);
    // Drops whatever opening the libraries left on the stack, so callers start with an empty one.
    lua_settop(L, 0);
    // The count is in kilobytes: 100 in use after loading sets the threshold to 200.
    mGCThreshold = 2 * lua_gc(L, LUA_GCCOUNT, 0);
    return true;
}

bool cKWLua5::Shutdown()
{
    // The extra reference keeps the object alive until _Close is done, even if closing releases
    // the last other one.
    const cKWRefPtr<cIKWLua5> keepAlive(this);
    _Close();
    return true;
}

void cKWLua5::_Close()
{
    lua_State* L = GetLuaState();
    if (!L)
        return;
    const cKWLuaPrecisionGuard guard;
    // The threads live inside the state, so they are let go before lua_close frees it. lua_close
    // returns its blocks through _Allocate, which still writes to this object.
    mThreads.Shutdown();
    KWLuaSetState(L, nullptr);
    lua_close(L);
}

int cKWLua5::CreateThread(cIKWLua5State** out, Uint32 flags, Uint32 classId)
{
    *out = nullptr;
    lua_State* L = GetLuaState();
    if (!L)
        return -1;
    // A negative id means failure and leaves the output null. On success the caller receives a
    // reference it must release.
    const int id = mThreads.CreateThread(L, flags, classId);
    if (id >= 0)
    {
        *out = KWLuaFindState(mThreads.GetThread(Uint32(id)));
        (*out)->AddRef();
    }
    return id;
}

bool cKWLua5::DestroyThread(Uint32 id)
{
    return id != 0 && mThreads.DestroyThread(GetLuaState(), id);
}

bool cKWLua5::ResumeThread(Uint32 id, int nargs, int* nresults)
{
    lua_State* L = GetLuaState();
    if (!L)
        return false;
    const cKWLuaPrecisionGuard guard;
    // A thread that ran out of memory ended before this one is resumed, and its owner has let
    // it go: what it held is given back first.
    CollectAfterRefusal(L);
    // The arguments lie on top of the stack, so top - nargs is the height below them. With top 5,
    // two arguments and a height of 4 afterwards, the count is 1.
    const int top = lua_gettop(L);
    const int status = mThreads.Resume(L, id, nargs);
    if (status != 0 && mpReporter)
    {
        // The message belongs to the value on the stack, so it is reported before anything is
        // popped. An error value that is no string yields null.
        const char* message = lua_tostring(L, -1);
        mpReporter(GetThreadState(id), status, message ? message : "<unknown description>");
    }
    const int count = lua_gettop(L) - (top - nargs);
    // A caller that asks for the count must pop the values itself, the error message included.
    if (nresults)
        *nresults = count;
    else
        lua_pop(L, count);
    return status == 0;
}

cIKWLua5State* cKWLua5::GetThreadState(Uint32 id)
{
    lua_State* thread = mThreads.GetThread(id);
    return thread ? KWLuaFindState(thread) : nullptr;
}

int cKWLua5::GetGCCount()
{
    lua_State* L = GetLuaState();
    return L ? lua_gc(L, LUA_GCCOUNT, 0) : 0;
}

int cKWLua5::GetGCThreshold()
{
    return mGCThreshold;
}

void cKWLua5::SetGCThreshold(int kilobytes)
{
    mGCThreshold = kilobytes;
    lua_State* L = GetLuaState();
    // A full collection runs at once if the new threshold is already reached, as with 200 set and
    // 300 in use. Otherwise the number is only stored.
    if (L && kilobytes <= lua_gc(L, LUA_GCCOUNT, 0))
    {
        const cKWLuaPrecisionGuard guard;
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

void cKWLua5::SetErrorReporter(KWLuaErrorReporter reporter, bool useDefault)
{
    // Without a reporter, ResumeThread still returns false on an error but reports nothing.
    mpReporter = reporter ? reporter : (useDefault ? DefaultLuaErrorReporter : nullptr);
}
