/*
 * Gives each Lua thread a numeric id and a wrapper object, and offers them to scripts through the
 * coroutine table. A record per id holds the thread, its parent, children and flags; the wrapper,
 * found from the lua_State, leads back to the id. Init must enter the main thread before others
 * are created. CreateThread adds records, Resume runs a thread and destroys it once it is dead
 * unless it is flagged as kept, and DestroyThread takes children down first. Scripts handle ids,
 * not thread values, and the registry's anchor keeps a thread from being collected.
 */
#include "script/cKWLuaThreadRegistry.h"

#include "script/KWLuaBinding.h"
#include "script/cKWLuaPrecisionGuard.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>

namespace
{

// The unsigned form of -1, the answer for "no thread" on the Lua side. It must not become a real
// id, so CreateThread refuses it.
constexpr Uint32 kNoID = 0xFFFFFFFF;

} // namespace

cKWLuaThreadRegistry::cKWLuaThreadRegistry()
{
    mRecords.reserve(1000);
}

cKWLuaThreadRegistry::~cKWLuaThreadRegistry() = default;

int cKWLuaThreadRegistry::_IdOf(lua_State* thread)
{
    cIKWLua5State* state = thread ? KWLuaFindState(thread) : nullptr;
    return state ? static_cast<int>(state->GetThreadID()) : -1;
}

bool cKWLuaThreadRegistry::Init(cIKWLua5* owner, lua_State* mainThread)
{
    mpOwner = owner;
    cIKWLua5State* state = owner->GetState();
    if (!state->Attach(owner, mainThread, mNextID))
        return false;
    KWLuaSetRegistry(mainThread, this);
    KWLuaSetState(mainThread, state);
    // This reference is the one DestroyThread releases; for other threads it comes from the
    // creation of the wrapper.
    state->AddRef();
    cRecord record;
    record.thread = mainThread;
    // Marked as running for good, so Resume refuses the main thread and GetStatus reports it as
    // active.
    record.flags = kKWLuaThreadRunning;
    mRecords[mNextID++] = record;
    return true;
}

// Expects the Lua function on top of the creator's stack and takes it off, on failure too. Returns
// the new id, or -1.
int cKWLuaThreadRegistry::CreateThread(lua_State* creator, Uint32 flags, Uint32 classId)
{
    const cKWLuaPrecisionGuard guard;
    lua_State* thread = lua_newthread(creator);
    // Moves the function and the new thread's own value, so the thread's stack holds the function
    // with the thread value above it.
    lua_xmove(creator, thread, 2);
    cIKWLua5State* state = nullptr;
    void* raw = nullptr;
    if (!KWLuaCreateObject(classId, kKWLua5StateIID, &raw))
    {
        lua_settop(thread, 0);
        return -1;
    }
    state = static_cast<cIKWLua5State*>(raw);
    lua_State* parent = nullptr;
    if (flags & kKWLuaThreadParented)
    {
        // A parented thread needs a creator that is itself on record, because the creator's record
        // has to list it as a child.
        const int creatorId = _IdOf(creator);
        const auto found = creatorId < 0 ? mRecords.end() : mRecords.find(Uint32(creatorId));
        if (found == mRecords.end())
        {
            state->Release();
            lua_settop(thread, 0);
            return -1;
        }
        parent = creator;
    }
    // The id is used up even if Attach fails, so a later thread does not get it again.
    const Uint32 id = mNextID++;
    if (id == kNoID || !state->Attach(mpOwner, thread, id))
    {
        state->Release();
        lua_settop(thread, 0);
        return -1;
    }
    // Done only after Attach has succeeded, so a failed creation leaves no entry among the
    // parent's children.
    if (parent)
        mRecords[Uint32(_IdOf(parent))].children.push_back(thread);
    cRecord record;
    record.thread = thread;
    record.parent = parent;
    // A running flag passed in by the caller would make the thread impossible to resume.
    record.flags = flags & ~kKWLuaThreadRunning;
    record.classId = classId;
    mRecords[id] = record;
    KWLuaSetState(thread, state);
    // The thread value sits under the function: it becomes the registry's anchor of the thread.
    lua_pushlightuserdata(thread, thread);
    lua_pushvalue(thread, -2);
    lua_rawset(thread, LUA_REGISTRYINDEX);
    lua_settop(thread, 1);
    return static_cast<int>(id);
}

// Takes nargs values from the top of the caller's stack and leaves the results, or an error
// message, there. The refusals before the move leave the arguments in place below the message.
int cKWLuaThreadRegistry::Resume(lua_State* caller, Uint32 id, int nargs)
{
    const cKWLuaPrecisionGuard guard;
    auto found = mRecords.find(id);
    if (found == mRecords.end())
    {
        lua_pushfstring(caller, "Resuming Lua thread with invalid ID: %d.", static_cast<int>(id));
        return kKWLuaErrRun;
    }
    if (found->second.flags & kKWLuaThreadRunning)
    {
        lua_pushfstring(caller, "Lua thread %d is already running.", static_cast<int>(id));
        return kKWLuaErrRun;
    }
    if ((found->second.flags & kKWLuaThreadParentResumes) && found->second.parent != caller)
    {
        lua_pushfstring(caller, "Lua thread %d is only resumable by its parent.",
                        static_cast<int>(id));
        return kKWLuaErrRun;
    }
    lua_State* thread = found->second.thread;
    // Lua 5.1 would run whatever lies below an empty stack.
    if (GetStatus(id) == kKWLuaThreadDead)
    {
        lua_pushliteral(caller, "cannot resume dead coroutine");
        return kKWLuaErrRun;
    }
    nargs = std::clamp(nargs, 0, lua_gettop(caller));
    // Room is secured on both stacks before anything moves: the thread needs its arguments plus
    // working space, the caller the two slots used for the anchor.
    if (!lua_checkstack(thread, nargs + LUA_MINSTACK) || !lua_checkstack(caller, 2))
    {
        lua_pushliteral(caller, "stack overflow");
        return kKWLuaErrRun;
    }
    lua_xmove(caller, thread, nargs);
    // The caller's stack keeps the running thread alive even when it destroys itself.
    lua_pushlightuserdata(caller, thread);
    lua_rawget(caller, LUA_REGISTRYINDEX);
    // While this is set, a nested attempt to resume the same thread is refused.
    found->second.flags |= kKWLuaThreadRunning;
    const int status = KWLuaStatus(lua_resume(thread, nargs));
    // The script may have created or destroyed threads, this one included, so the iterator from
    // before the run cannot be relied on.
    found = mRecords.find(id);
    if (found != mRecords.end())
        found->second.flags &= ~kKWLuaThreadRunning;
    lua_pop(caller, 1);
    // Everything left on the thread's stack is handed over. After an error that can include
    // leftovers of the failed call, with the message on top.
    const int results = lua_gettop(thread);
    if (!lua_checkstack(caller, results + LUA_MINSTACK))
    {
        lua_settop(thread, 0);
        lua_pushliteral(caller, "stack overflow");
        return kKWLuaErrRun;
    }
    lua_xmove(thread, caller, results);
    // The results must be off the thread's stack before this test, because GetStatus takes a
    // thread with values on its stack for suspended. A function that returned two values reads as
    // dead only once both have moved.
    if (found != mRecords.end() && !(found->second.flags & kKWLuaThreadKept) &&
        GetStatus(id) == kKWLuaThreadDead)
        DestroyThread(thread, id);
    return status;
}

// A parented thread can be destroyed by itself, by its parent, or with a null requester, as
// Shutdown does; other threads by any requester. False means that nothing was found, that the
// requester was refused, or that the wrapper did not detach.
bool cKWLuaThreadRegistry::DestroyThread(lua_State* requester, Uint32 id)
{
    auto found = mRecords.find(id);
    if (found == mRecords.end())
        return false;
    lua_State* thread = found->second.thread;
    if ((found->second.flags & kKWLuaThreadParented) && requester && requester != thread &&
        requester != found->second.parent)
        return false;
    while (true)
    {
        // Looked up again on each turn, because destroying a child changes the records and this
        // list. A destroyed child takes itself off the list; one that could not be destroyed is
        // popped here, so the loop ends.
        found = mRecords.find(id);
        if (found == mRecords.end() || found->second.children.empty())
            break;
        lua_State* child = found->second.children.back();
        const int childId = _IdOf(child);
        if (childId < 0 || !DestroyThread(thread, Uint32(childId)))
            found->second.children.pop_back();
    }
    found = mRecords.find(id);
    if (found == mRecords.end())
        return false;
    // The children are already gone at this point, even if the wrapper refuses to detach and the
    // thread stays.
    cIKWLua5State* state = KWLuaFindState(thread);
    if (!state || !state->Detach())
        return false;
    if ((found->second.flags & kKWLuaThreadParented) && found->second.parent)
    {
        const int parentId = _IdOf(found->second.parent);
        const auto parent = parentId < 0 ? mRecords.end() : mRecords.find(Uint32(parentId));
        if (parent != mRecords.end())
        {
            auto& children = parent->second.children;
            // The last child fills the gap, so the order of the children is not kept.
            const auto child = std::find(children.begin(), children.end(), thread);
            if (child != children.end())
            {
                *child = children.back();
                children.pop_back();
            }
        }
    }
    const cKWLuaPrecisionGuard guard;
    // Without its anchor the thread can be collected as soon as no stack or other value refers to
    // it.
    lua_pushlightuserdata(thread, thread);
    lua_pushnil(thread);
    lua_rawset(thread, LUA_REGISTRYINDEX);
    KWLuaSetState(thread, nullptr);
    mRecords.erase(id);
    state->Release();
    return true;
}

// The running flag is tested first, so a thread that has resumed another one still counts as
// active until its own resume returns.
int cKWLuaThreadRegistry::GetStatus(Uint32 id) const
{
    const auto found = mRecords.find(id);
    if (found == mRecords.end())
        return kKWLuaThreadInvalid;
    if (found->second.flags & kKWLuaThreadRunning)
        return kKWLuaThreadActive;
    lua_State* thread = found->second.thread;
    const int status = lua_status(thread);
    if (status == LUA_YIELD)
        return kKWLuaThreadSuspended;
    // A nonzero status other than a yield means that the thread stopped on an error.
    if (status != 0)
        return kKWLuaThreadDead;
    lua_Debug frame;
    // A new thread has status 0 and no frame yet, but its function lies on the stack: one value,
    // so it is suspended. A finished one has neither frame nor values and is dead.
    if (lua_getstack(thread, 0, &frame) || lua_gettop(thread) > 0)
        return kKWLuaThreadSuspended;
    return kKWLuaThreadDead;
}

bool cKWLuaThreadRegistry::IsValid(Uint32 id) const
{
    const auto found = mRecords.find(id);
    // The wrapper must also agree about the id; a record alone is not enough.
    return found != mRecords.end() && _IdOf(found->second.thread) == static_cast<int>(id);
}

int cKWLuaThreadRegistry::GetParent(Uint32 id) const
{
    const auto found = id == kNoID ? mRecords.end() : mRecords.find(id);
    if (found == mRecords.end() || !found->second.parent)
        return -1;
    const int parentId = _IdOf(found->second.parent);
    // A parent that is no longer on record counts as none.
    return parentId >= 0 && mRecords.count(Uint32(parentId)) ? parentId : -1;
}

Uint32 cKWLuaThreadRegistry::GetClass(Uint32 id) const
{
    const auto found = mRecords.find(id);
    return found == mRecords.end() ? 0 : found->second.classId;
}

lua_State* cKWLuaThreadRegistry::GetThread(Uint32 id) const
{
    const auto found = mRecords.find(id);
    return found == mRecords.end() ? nullptr : found->second.thread;
}

bool cKWLuaThreadRegistry::Shutdown()
{
    // The main thread goes last, so the universe stays whole while the others go.
    while (!mRecords.empty())
    {
        // Picks the highest id and leaves 0, the main thread, for last: ids 0, 3 and 7 go in the
        // order 7, 3, 0. A child has a higher id than its parent, so it goes first.
        auto next = mRecords.begin();
        for (auto it = mRecords.begin(); it != mRecords.end(); ++it)
            if (it->first != 0 && (next->first == 0 || it->first > next->first))
                next = it;
        const Uint32 id = next->first;
        lua_State* thread = next->second.thread;
        // Each pass has to remove its record, or the loop would not end.
        if (!DestroyThread(nullptr, id) && mRecords.count(id))
        {
            // A wrapper that cannot be detached still leaves the registry.
            KWLuaSetState(thread, nullptr);
            mRecords.erase(id);
        }
    }
    mpOwner.Reset();
    return true;
}

// The Lua side

namespace
{

cKWLuaThreadRegistry* _Registry(lua_State* L)
{
    return KWLuaFindRegistry(L);
}

int _OwnId(lua_State* L)
{
    cIKWLua5State* state = KWLuaFindState(L);
    return state ? static_cast<int>(state->GetThreadID()) : -1;
}

// The thread-id argument: the caller's own id without arguments, else the number on top.
int _IdArgument(lua_State* L)
{
    if (lua_gettop(L) == 0)
        return _OwnId(L);
    if (lua_type(L, -1) != LUA_TNUMBER)
    {
        const char* message =
            lua_pushfstring(L, "%s expected, got %s", "numeric thread ID", luaL_typename(L, 1));
        luaL_argerror(L, 1, message);
    }
    return static_cast<int>(lua_tointeger(L, -1));
}

// Answers true and the results, or false and a message.
int _Resume(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int count = lua_gettop(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    if (count == 0)
    {
        lua_pushboolean(L, 0);
        lua_pushnil(L);
        return 2;
    }
    if (!registry)
    {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    // An argument that is not a number reads as 0, the main thread, which Resume refuses because
    // it is marked as running.
    const int id = static_cast<int>(lua_tointeger(L, 1));
    const int status = registry->Resume(L, Uint32(id), count - 1);
    if (status != 0)
    {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    // The id still lies in slot 1 and true takes its place: with two results the stack goes from
    // id, x, y to true, x, y, and three values are returned.
    const int results = lua_gettop(L) - 1;
    lua_pushboolean(L, 1);
    lua_replace(L, 1);
    return results + 1;
}

// Letters count in either case and in any order, and unknown ones are ignored: "lp" gives kept and
// parented.
Uint32 _OptionFlags(const char* options)
{
    Uint32 flags = 0;
    for (const char* c = options; c && *c; ++c)
    {
        switch (*c)
        {
            case 'L':
            case 'l':
                flags |= kKWLuaThreadKept;
                break;
            case 'P':
            case 'p':
                flags |= kKWLuaThreadParented;
                break;
            case 'R':
            case 'r':
                flags |= kKWLuaThreadParentResumes;
                break;
            default:
                break;
        }
    }
    return flags;
}

int _CreateFromArguments(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TFUNCTION || lua_iscfunction(L, 1))
        luaL_error(L, "Lua function is expected as the first parameter.");
    Uint32 flags = 0;
    if (lua_gettop(L) >= 2 && !lua_isnil(L, 2))
    {
        // A number is refused here, although lua_tostring would convert one.
        if (lua_type(L, 2) != LUA_TSTRING)
        {
            const char* message = lua_pushfstring(
                L, "%s expected, got %s", lua_typename(L, LUA_TSTRING), luaL_typename(L, 2));
            luaL_argerror(L, 2, message);
        }
        flags = _OptionFlags(lua_tostring(L, 2));
    }
    Uint32 classId = kKWLua5StateCID;
    if (lua_gettop(L) >= 3 && lua_isnumber(L, 3))
        classId = static_cast<Uint32>(lua_tonumber(L, 3));
    // Leaves the function alone on the stack, where CreateThread expects it on top.
    lua_settop(L, 1);
    cKWLuaThreadRegistry* registry = _Registry(L);
    return registry ? registry->CreateThread(L, flags, classId) : -1;
}

int _Create(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushnumber(L, _CreateFromArguments(L));
    return 1;
}

int _WrapCall(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int count = lua_gettop(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    if (!registry)
        return 0;
    const int base = lua_gettop(L) - count;
    // The status is not passed on: after a failed resume the message comes back as the last result
    // and no error is raised.
    registry->Resume(L, static_cast<Uint32>(lua_tointeger(L, lua_upvalueindex(1))), count);
    return lua_gettop(L) - base;
}

int _Wrap(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int id = _CreateFromArguments(L);
    lua_settop(L, 0);
    // The closure keeps only the id. If the creation failed, that is -1, and a call gives the
    // message about an invalid ID.
    lua_pushnumber(L, id);
    lua_pushcclosure(L, _WrapCall, 1);
    return 1;
}

int _Destroy(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int id = _IdArgument(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    if (id >= 1 && registry && registry->IsValid(Uint32(id)))
    {
        // Must be asked before the destruction, which unlinks the wrapper; afterwards _OwnId would
        // answer -1.
        const bool self = _OwnId(L) == id;
        if (!registry->DestroyThread(L, Uint32(id)))
        {
            lua_pushboolean(L, 0);
            lua_pushfstring(L, "Lua thread %d can only be killed by itlself or its parent.", id);
            return 2;
        }
        lua_pushboolean(L, 1);
        lua_Debug frame;
        bool cCall = false;
        // Level 0 is this function itself, so the search starts at its caller. Lua 5.1 cannot
        // yield across a C call, so a single C function further up rules the yield out.
        for (int level = 1; lua_getstack(L, level, &frame) && !cCall; ++level)
            cCall = lua_getinfo(L, "S", &frame) && frame.what[0] == 'C';
        // A thread that destroyed itself stops here by yielding true to its resumer. If a C call
        // is in the way, it gets true back and runs on.
        if (self && !cCall)
            return lua_yield(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    if (id == 0)
        lua_pushliteral(L, "Destruction of the main Lua thread is disallowed.");
    else
        lua_pushfstring(L, "Bad Lua thread ID: %d", id);
    return 2;
}

int _Valid(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int id = _IdArgument(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    lua_pushboolean(L, id != -1 && registry && registry->IsValid(Uint32(id)));
    return 1;
}

int _Id(lua_State* L)
{
    lua_pushnumber(L, _OwnId(L));
    return 1;
}

int _Status(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    static const char* const kNames[] = {"invalid", "dead", "suspended", "running"};
    const int id = _IdArgument(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    const int status =
        id == -1 || !registry ? kKWLuaThreadInvalid : registry->GetStatus(Uint32(id));
    // Relies on the status values starting at -1 with invalid and following the order of kNames.
    lua_pushstring(L, kNames[status + 1]);
    return 1;
}

int _Class(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int id = _IdArgument(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    lua_pushnumber(L, registry && id != -1 ? registry->GetClass(Uint32(id)) : 0);
    return 1;
}

int _Parent(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const int id = _IdArgument(L);
    cKWLuaThreadRegistry* registry = _Registry(L);
    // No test for -1 is needed, since GetParent handles that id itself.
    lua_pushnumber(L, registry ? registry->GetParent(Uint32(id)) : -1);
    return 1;
}

} // namespace

void KWLuaOpenThreadLibrary(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"resume", _Resume},   {"create", _Create}, {"wrap", _Wrap},
        {"destroy", _Destroy}, {"valid", _Valid},   {"id", _Id},
        {"status", _Status},   {"class", _Class},   {"parent", _Parent},
    };
    // Works on the table that the standard library made, so that library must be opened first;
    // without the table nothing is installed. Functions not listed here, such as yield, stay as
    // they were.
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (lua_istable(L, -1))
        for (const luaL_Reg& function : kFunctions)
        {
            lua_pushcfunction(L, function.func);
            lua_setfield(L, -2, function.name);
        }
    lua_pop(L, 1);
}
