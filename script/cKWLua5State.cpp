/*
 * Drives one Lua 5.1 thread for the host and adds its own rules where a script's error could
 * escape. Attach comes before the stack is used, as it supplies the thread, the owner and the
 * registry number that PCall needs. GetTable and SetTable choose between direct and protected
 * access, and GetGlobal, SetGlobal and _CallGlobal build on them. PCall, LoadFile, LoadString and
 * LoadBuffer pass failures to the owner's reporter, while a failed metamethod goes to the log.
 * Methods that call Lua directly hold a cKWLuaPrecisionGuard; those composed of other methods rely
 * on theirs.
 */
#include "script/cKWLua5State.h"

#include "framework/KWLog.h"
#include "script/KWLuaBinding.h"
#include "script/KWScriptNumbers.h"
#include "script/cIKWLua5.h"
#include "script/cKWLua5.h"
#include "script/cKWLuaPrecisionGuard.h"
#include "script/cKWLuaThreadRegistry.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstring>
#include <string>

namespace
{

// Calls the global function with the nargs values on top; answers the PCall status.
int _CallGlobal(cIKWLua5State& state, const char* name, int nargs, int nresults)
{
    // The function arrives on top of its arguments but has to lie below them: with two arguments,
    // Insert(-3) turns a, b, f into f, a, b.
    state.GetGlobal(name);
    state.Insert(-nargs - 1);
    // PCall pops the error, so a failed call leaves neither arguments nor message, and the caller
    // has to push any result it promised.
    return state.PCall(nargs, nresults, 0, true);
}

// Whether reading or writing the value at the index can run a metamethod, which may raise an
// error: outside a protected call that would end the program.
bool _MayRunMetamethod(lua_State* L, int index)
{
    // For a value that is no table nothing is pushed and the answer is true, since indexing it
    // either runs a metamethod or raises an error. A table without a metatable answers false.
    if (!lua_istable(L, index) || !lua_getmetatable(L, index))
        return lua_type(L, index) != LUA_TTABLE;
    // lua_getmetatable pushed the metatable; the stack has to be as the caller left it.
    lua_pop(L, 1);
    return true;
}

// Runs with the table at 1 and the key at 2. The value takes the key's place and is the one
// result.
int _ProtectedGetTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Runs with the table at 1, the key at 2 and the value at 3; lua_settable takes the last two.
int _ProtectedSetTable(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// Index made absolute, so that it survives the values pushed for the protected call.
int _AbsoluteIndex(lua_State* L, int index)
{
    // Pseudo-indices such as LUA_GLOBALSINDEX lie at or below LUA_REGISTRYINDEX and do not depend
    // on the top, so they pass unchanged. With five values on the stack, -2 becomes 5 - 2 + 1 = 4.
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Runs the table operation of the function in a protected call over the table at the index and
// the count values on top, which it takes; answers whether it went through. A failure is logged
// with the script's message, and leaves nothing.
bool _ProtectedTableCall(lua_State* L, lua_CFunction function, int index, int count, int results)
{
    // This has to come first: the caller's negative index counts from a top that still ends with
    // the operands.
    index = _AbsoluteIndex(L, index);
    // Room for the function, the table and a copy of each operand. A refusal takes the operands
    // too, so the stack ends as after a failed call.
    if (!lua_checkstack(L, count + 2))
    {
        lua_pop(L, count);
        return false;
    }
    lua_pushcfunction(L, function);
    lua_pushvalue(L, index);
    // Each push raises the top by one, so the same offset reaches the next operand. With a key and
    // a value, -4 is first the key and, one push later, the value.
    for (int i = 0; i < count; ++i)
        lua_pushvalue(L, -2 - count);
    const int status = lua_pcall(L, count + 1, results, 0);
    if (status != 0)
    {
        const char* message = lua_tostring(L, -1);
        KWLogError("Error: cKWLua5State : A table's metamethod failed (%s)\n",
                   message ? message : "no message");
        // The error value and the original operands go together.
        lua_pop(L, 1 + count);
        return false;
    }
    // The operands under the results go.
    for (int i = 0; i < count; ++i)
        lua_remove(L, -1 - results);
    return true;
}

} // namespace

cKWLua5State::~cKWLua5State() = default;

bool cKWLua5State::QueryInterface(Uint32 iid, void** out)
{
    // Each cast gives the address of that base within the object, which a plain this would not
    // guarantee. The reference added belongs to the caller, and an unknown id leaves *out
    // untouched.
    if (iid == kKWLua5StateIID)
    {
        *out = static_cast<cIKWLua5State*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWUnknownIID)
    {
        *out = static_cast<cKWRefCount*>(this);
        AddRef();
        return true;
    }
    return false;
}

namespace
{

// The registry entry, shared by every thread of a universe, that holds the reference number of
// the string "_TRACEBACK".
char gTracebackKeySlot;

// The reference number of the string "_TRACEBACK" in the universe's registry, made on the first
// call. A protected call pushes the name by number instead of hashing it anew.
int _TracebackKey(lua_State* L)
{
    // The address of a static variable is unique in the process, so this key cannot collide with
    // other registry entries.
    lua_pushlightuserdata(L, &gTracebackKeySlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // On the first call the entry is nil, which becomes LUA_NOREF and leads to the creation below.
    int key = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : LUA_NOREF;
    lua_pop(L, 1);
    if (key != LUA_NOREF)
        return key;
    lua_pushlstring(L, "_TRACEBACK", 10);
    // luaL_ref pops the string and keeps it reachable from the registry, so it is not collected
    // while the number is in use.
    key = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &gTracebackKeySlot);
    lua_pushinteger(L, key);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return key;
}

} // namespace

// Binding

bool cKWLua5State::Attach(cIKWLua5* owner, lua_State* thread, Uint32 threadId)
{
    mThreadID = threadId;
    mpThread = thread;
    mpOwner = owner;
    // A null thread is accepted: the fields are stored, but no global is set and no key is
    // fetched.
    if (mpThread)
    {
        const cKWLuaPrecisionGuard guard;
        lua_pushcfunction(mpThread, KWLuaAlert);
        lua_setfield(mpThread, LUA_GLOBALSINDEX, "_ALERT");
        // Fetched once here, so that PCall needs no lookup by the slot's address on each call.
        mTracebackKey = _TracebackKey(mpThread);
    }
    return true;
}

bool cKWLua5State::Detach()
{
    // With no thread and no id the wrapper fails IsValid. The user value stays, so a later Attach
    // finds it unchanged.
    mpThread = nullptr;
    mpOwner.Reset();
    mThreadID = 0xFFFFFFFF;
    return true;
}

int cKWLua5State::Yield(int nresults)
{
    const cKWLuaPrecisionGuard guard;
    // In Lua 5.1 this has to be the return value of the C function the script called. The nresults
    // values on top go to whoever resumed the thread.
    return lua_yield(mpThread, nresults);
}

bool cKWLua5State::IsValid()
{
    // The lookup from the thread has to lead back to this very wrapper; a thread that now answers
    // to another one makes this one invalid.
    return mpThread && KWLuaFindState(mpThread) == this && mThreadID != 0xFFFFFFFF;
}

bool cKWLua5State::DestroySelf()
{
    // The registry does the work, as it is what knows threads by id. Without a registry the answer
    // is false.
    cKWLuaThreadRegistry* registry = KWLuaFindRegistry(mpThread);
    return registry && registry->DestroyThread(mpThread, mThreadID);
}

int cKWLua5State::GetThreadStatus()
{
    cKWLuaThreadRegistry* registry = KWLuaFindRegistry(mpThread);
    // An id of 0xFFFFFFFF marks a detached wrapper, so the registry is not asked about it.
    if (!registry || mThreadID == 0xFFFFFFFF)
        return kKWLuaThreadInvalid;
    return registry->GetStatus(mThreadID);
}

// Stack

int cKWLua5State::GetTop()
{
    const cKWLuaPrecisionGuard guard;
    return lua_gettop(mpThread);
}

void cKWLua5State::SetTop(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_settop(mpThread, index);
}

void cKWLua5State::PushValue(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushvalue(mpThread, index);
}

void cKWLua5State::Remove(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_remove(mpThread, index);
}

void cKWLua5State::Insert(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_insert(mpThread, index);
}

void cKWLua5State::Pop(int n)
{
    const cKWLuaPrecisionGuard guard;
    // A negative top counts from the end: Pop(2) sets the top to -3, which drops two values, and
    // Pop(0) sets it to -1, which changes nothing.
    lua_settop(mpThread, -n - 1);
}

void cKWLua5State::Replace(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_replace(mpThread, index);
}

void cKWLua5State::XMove(lua_State* to, int n)
{
    const cKWLuaPrecisionGuard guard;
    // Both threads have to belong to the same universe. The values leave this stack and keep their
    // order on the other.
    lua_xmove(mpThread, to, n);
}

bool cKWLua5State::CheckStack(int extra)
{
    const cKWLuaPrecisionGuard guard;
    return lua_checkstack(mpThread, extra) != 0;
}

// Queries

int cKWLua5State::Type(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_type(mpThread, index);
}

const char* cKWLua5State::TypeName(int type)
{
    const cKWLuaPrecisionGuard guard;
    return lua_typename(mpThread, type);
}

bool cKWLua5State::IsNumber(int index)
{
    const cKWLuaPrecisionGuard guard;
    // Also true for a string that Lua can convert to a number, so Type is the test for the exact
    // type.
    return lua_isnumber(mpThread, index) != 0;
}

bool cKWLua5State::IsString(int index)
{
    const cKWLuaPrecisionGuard guard;
    // Also true for a number, since Lua converts numbers to strings.
    return lua_isstring(mpThread, index) != 0;
}

bool cKWLua5State::IsCFunction(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_iscfunction(mpThread, index) != 0;
}

bool cKWLua5State::IsFunction(int index)
{
    return Type(index) == LUA_TFUNCTION;
}

bool cKWLua5State::IsTable(int index)
{
    return Type(index) == LUA_TTABLE;
}

bool cKWLua5State::IsUserData(int index)
{
    const cKWLuaPrecisionGuard guard;
    // True for full and light userdata alike; IsLightUserData tells them apart.
    return lua_isuserdata(mpThread, index) != 0;
}

bool cKWLua5State::IsLightUserData(int index)
{
    return Type(index) == LUA_TLIGHTUSERDATA;
}

bool cKWLua5State::IsBoolean(int index)
{
    return Type(index) == LUA_TBOOLEAN;
}

bool cKWLua5State::IsNil(int index)
{
    return Type(index) == LUA_TNIL;
}

bool cKWLua5State::IsNone(int index)
{
    return Type(index) == LUA_TNONE;
}

bool cKWLua5State::IsNoneOrNil(int index)
{
    // LUA_TNONE is -1 and LUA_TNIL is 0, and the other type codes are positive.
    return Type(index) <= 0;
}

bool cKWLua5State::Equal(int index1, int index2)
{
    const cKWLuaPrecisionGuard guard;
    // May run an __eq metamethod, which RawEqual does not.
    return lua_equal(mpThread, index1, index2) != 0;
}

bool cKWLua5State::RawEqual(int index1, int index2)
{
    const cKWLuaPrecisionGuard guard;
    return lua_rawequal(mpThread, index1, index2) != 0;
}

bool cKWLua5State::LessThan(int index1, int index2)
{
    const cKWLuaPrecisionGuard guard;
    // May run a metamethod, and raises an error for values that have no order, so the caller needs
    // a protected call around it unless it knows the types.
    return lua_lessthan(mpThread, index1, index2) != 0;
}

// Conversions

Sint32 cKWLua5State::ToInt(int index)
{
    // The same 32 bits as ToUint, read as signed: 0xFFFFFFFF becomes -1.
    return static_cast<Sint32>(ToUint(index));
}

Uint32 cKWLua5State::ToUint(int index)
{
    const cKWLuaPrecisionGuard guard;
    // A direct cast of a double beyond the range of Uint32 is undefined in C++, so the conversion
    // goes through a function. A value that is not a number counts as 0.
    return KWTruncateToLow32(lua_tonumber(mpThread, index));
}

double cKWLua5State::ToNumber(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_tonumber(mpThread, index);
}

bool cKWLua5State::ToBoolean(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_toboolean(mpThread, index) != 0;
}

const char* cKWLua5State::ToString(int index)
{
    const cKWLuaPrecisionGuard guard;
    // A number is turned into a string in its place on the stack, which confuses Next if it is the
    // key of a running walk. The pointer is good while the string stays reachable in Lua; other
    // types give null.
    return lua_tostring(mpThread, index);
}

size_t cKWLua5State::StrLen(int index)
{
    const cKWLuaPrecisionGuard guard;
    // Not limited to strings: a table gives its length and a full userdata the size of its block.
    return lua_objlen(mpThread, index);
}

lua_CFunction cKWLua5State::ToCFunction(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_tocfunction(mpThread, index);
}

void* cKWLua5State::ToUserData(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_touserdata(mpThread, index);
}

lua_State* cKWLua5State::ToThread(int index)
{
    const cKWLuaPrecisionGuard guard;
    return lua_tothread(mpThread, index);
}

// Pushing

void cKWLua5State::PushNil()
{
    const cKWLuaPrecisionGuard guard;
    lua_pushnil(mpThread);
}

void cKWLua5State::PushNumber(double value)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushnumber(mpThread, value);
}

void cKWLua5State::PushLString(const char* text, size_t length)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushlstring(mpThread, text, length);
}

void cKWLua5State::PushString(const char* text)
{
    const cKWLuaPrecisionGuard guard;
    // Null becomes nil, so exactly one value is pushed whatever the text.
    if (text)
        lua_pushstring(mpThread, text);
    else
        lua_pushnil(mpThread);
}

void cKWLua5State::PushCClosure(lua_CFunction function, int n)
{
    const cKWLuaPrecisionGuard guard;
    // Takes n values off the top as upvalues; the first one pushed becomes upvalue 1.
    lua_pushcclosure(mpThread, function, n);
}

void cKWLua5State::PushBoolean(bool value)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushboolean(mpThread, value ? 1 : 0);
}

void cKWLua5State::PushLightUserData(void* pointer)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushlightuserdata(mpThread, pointer);
}

void* cKWLua5State::NewUserData(size_t size)
{
    const cKWLuaPrecisionGuard guard;
    // Lua owns the block and frees it once nothing refers to the userdata, so the address must not
    // outlive it.
    return lua_newuserdata(mpThread, size);
}

void cKWLua5State::NewTable()
{
    const cKWLuaPrecisionGuard guard;
    lua_newtable(mpThread);
}

// Tables

void cKWLua5State::GetTable(int index)
{
    const cKWLuaPrecisionGuard guard;
    // A table without a metatable is read directly, which spares the cost of a protected call.
    // Either way the key on top is replaced by exactly one value.
    if (!_MayRunMetamethod(mpThread, index))
    {
        lua_gettable(mpThread, index);
        return;
    }
    // A failed read gives nil.
    if (!_ProtectedTableCall(mpThread, _ProtectedGetTable, index, 1, 1))
        lua_pushnil(mpThread);
}

void cKWLua5State::RawGet(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_rawget(mpThread, index);
}

void cKWLua5State::RawGetI(int index, int n)
{
    const cKWLuaPrecisionGuard guard;
    lua_rawgeti(mpThread, index, n);
}

void cKWLua5State::GetFEnv(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_getfenv(mpThread, index);
}

int cKWLua5State::GetMetatable(int index)
{
    const cKWLuaPrecisionGuard guard;
    // Pushes nothing when the answer is 0, so callers pop only after a nonzero answer.
    return lua_getmetatable(mpThread, index);
}

void cKWLua5State::PushRegistry()
{
    PushValue(LUA_REGISTRYINDEX);
}

void cKWLua5State::PushGlobals()
{
    PushValue(LUA_GLOBALSINDEX);
}

void cKWLua5State::SetTable(int index)
{
    const cKWLuaPrecisionGuard guard;
    // The key and the value are taken on both paths, even if the metamethod fails and nothing is
    // stored.
    if (!_MayRunMetamethod(mpThread, index))
        lua_settable(mpThread, index);
    else
        _ProtectedTableCall(mpThread, _ProtectedSetTable, index, 2, 0);
}

void cKWLua5State::RawSet(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_rawset(mpThread, index);
}

void cKWLua5State::RawSetI(int index, int n)
{
    const cKWLuaPrecisionGuard guard;
    lua_rawseti(mpThread, index, n);
}

void cKWLua5State::SetFEnv(int index)
{
    const cKWLuaPrecisionGuard guard;
    // The table on top is popped even when the value at the index cannot have an environment.
    lua_setfenv(mpThread, index);
}

void cKWLua5State::SetMetatable(int index)
{
    const cKWLuaPrecisionGuard guard;
    lua_setmetatable(mpThread, index);
}

// Calls and chunks

void cKWLua5State::Call(int nargs, int nresults)
{
    const cKWLuaPrecisionGuard guard;
    // An error passes through to the nearest protected call around this one, unlike in PCall.
    lua_call(mpThread, nargs, nresults);
}

int cKWLua5State::PCall(int nargs, int nresults, int errfunc, bool popError)
{
    const cKWLuaPrecisionGuard guard;
    // Read once before the call, so the same reporter decides on the handler and gets the failure.
    KWLuaErrorReporter reporter = mpOwner ? mpOwner->GetErrorReporter() : nullptr;
    int status;
    if (errfunc == 0 && reporter)
    {
        // Where the handler goes, under the function and its arguments; it is found again from
        // the top unless the number of results is open.
        const int handler = nresults == LUA_MULTRET ? lua_gettop(mpThread) - nargs : 0;
        // The handler is whatever _TRACEBACK holds at the time of the call.
        lua_rawgeti(mpThread, LUA_REGISTRYINDEX, mTracebackKey);
        // A raw read, because a metatable on the globals could otherwise raise an error here,
        // before the protected call has begun.
        lua_rawget(mpThread, LUA_GLOBALSINDEX);
        // The handler goes below the function. With five values on the stack and two arguments,
        // the function was at 3; the handler takes 3 and the function moves to 4.
        lua_insert(mpThread, -nargs - 2);
        // Afterwards the handler has to go from under what the call left. With one fixed result it
        // is at -2, as it is under an error value; with LUA_MULTRET the count is unknown, so the
        // position noted before the call is used.
        const int status51 = lua_pcall(mpThread, nargs, nresults, -nargs - 2);
        // Below the results, or below the one error value.
        lua_remove(mpThread, handler != 0 ? handler : status51 == 0 ? -nresults - 1 : -2);
        status = KWLuaStatus(status51);
    }
    else
        status = KWLuaStatus(lua_pcall(mpThread, nargs, nresults, errfunc));
    if (status != 0)
    {
        // Lua has unwound the failed call by now, so what it allocated can be collected before the
        // reporter asks for memory.
        cKWLua5::CollectAfterRefusal(mpThread);
        if (reporter)
            reporter(this, status, lua_tostring(mpThread, -1));
        // Popped only after the report, since the reporter's text points into this value. With
        // popError false the value stays on top for the caller.
        if (popError)
            lua_settop(mpThread, -2);
    }
    return status;
}

int cKWLua5State::DoFile(const char* file)
{
    const cKWLuaPrecisionGuard guard;
    return KWLuaDoFile(mpThread, file);
}

int cKWLua5State::DoString(const char* text)
{
    const cKWLuaPrecisionGuard guard;
    return KWLuaDoString(mpThread, text);
}

int cKWLua5State::DoBuffer(const char* data, size_t size, const char* name)
{
    const cKWLuaPrecisionGuard guard;
    return KWLuaDoBuffer(mpThread, data, size, name);
}

int cKWLua5State::Load(lua_Reader reader, void* data, const char* chunkName)
{
    const cKWLuaPrecisionGuard guard;
    // Read whole first, so that a precompiled chunk is refused as from a buffer.
    std::string chunk;
    size_t size = 0;
    // The reader ends the chunk with null or with a size of 0. Each piece is copied at once, as
    // the reader may reuse its memory on the next call. The status is only returned; the reporter
    // is not told.
    while (const char* piece = reader(mpThread, data, &size))
    {
        if (size == 0)
            break;
        chunk.append(piece, size);
    }
    return KWLuaStatus(KWLuaLoadTextBuffer(mpThread, chunk.data(), chunk.size(), chunkName));
}

int cKWLua5State::_ReportLoad(int status)
{
    status = KWLuaStatus(status);
    // The message stays on the stack for the caller. A failure with a value of another type is
    // returned but not reported.
    if (status != 0 && lua_type(mpThread, -1) == LUA_TSTRING)
        if (KWLuaErrorReporter reporter = mpOwner ? mpOwner->GetErrorReporter() : nullptr)
            reporter(this, status, lua_tostring(mpThread, -1));
    return status;
}

int cKWLua5State::LoadFile(const char* file)
{
    const cKWLuaPrecisionGuard guard;
    return _ReportLoad(KWLuaLoadTextFile(mpThread, file));
}

int cKWLua5State::LoadString(const char* text)
{
    const cKWLuaPrecisionGuard guard;
    // The text is its own chunk name, so messages quote the source. It has to end in a zero and
    // must not be null.
    return _ReportLoad(KWLuaLoadTextBuffer(mpThread, text, strlen(text), text));
}

int cKWLua5State::LoadBuffer(const char* data, size_t size, const char* name)
{
    const cKWLuaPrecisionGuard guard;
    return _ReportLoad(KWLuaLoadTextBuffer(mpThread, data, size, name));
}

void cKWLua5State::Error(const char* message)
{
    const cKWLuaPrecisionGuard guard;
    // The message goes out as it is, without the script's file and line in front.
    lua_pushstring(mpThread, message);
    lua_error(mpThread);
}

int cKWLua5State::Next(int index)
{
    const cKWLuaPrecisionGuard guard;
    // Takes a key and pushes the next key and its value, or pushes nothing and answers 0 at the
    // end. A walk starts with nil, and the caller pops the value but keeps the key between steps.
    return lua_next(mpThread, index);
}

void cKWLua5State::Concat(int n)
{
    const cKWLuaPrecisionGuard guard;
    lua_concat(mpThread, n);
}

// Globals and references

void cKWLua5State::RegisterFunction(const char* name, lua_CFunction function)
{
    const cKWLuaPrecisionGuard guard;
    lua_pushstring(mpThread, name);
    lua_pushcclosure(mpThread, function, 0);
    lua_settable(mpThread, LUA_GLOBALSINDEX);
}

int cKWLua5State::UpvalueIndex(int n)
{
    // Plain arithmetic on the number, so it works without an attached thread.
    return lua_upvalueindex(n);
}

int cKWLua5State::Ref()
{
    const cKWLuaPrecisionGuard guard;
    // Pops the value on top. Each number has to go back through Unref, or the registry keeps the
    // value alive; after that Lua may give the same number to another value.
    return luaL_ref(mpThread, LUA_REGISTRYINDEX);
}

void cKWLua5State::GetRef(int ref)
{
    RawGetI(LUA_REGISTRYINDEX, ref);
}

void cKWLua5State::Unref(int ref)
{
    const cKWLuaPrecisionGuard guard;
    luaL_unref(mpThread, LUA_REGISTRYINDEX, ref);
}

void cKWLua5State::SetGlobal(const char* name)
{
    // A script may give the globals a metatable of its own (a strict mode).
    PushString(name);
    // The value was on top before the name was pushed, and SetTable wants the key below the value.
    Insert(-2);
    SetTable(LUA_GLOBALSINDEX);
}

void cKWLua5State::GetGlobal(const char* name)
{
    PushString(name);
    GetTable(LUA_GLOBALSINDEX);
}

// Lua 4 tags, through the global functions of the compatibility layer

int cKWLua5State::GetTag(int index)
{
    // A copy is passed, so the caller's value stays where it is.
    PushValue(index);
    if (_CallGlobal(*this, "tag", 1, 1) != 0)
        return -1;
    const int tag = ToInt(-1);
    Pop(1);
    // A tag of 0 counts as none, so callers test for -1 alone, as after a failed call.
    return tag == 0 ? -1 : tag;
}

void cKWLua5State::GetTagMethod(int tag, const char* event)
{
    PushNumber(tag);
    PushString(event);
    if (_CallGlobal(*this, "gettagmethod", 2, 1) != 0)
        PushNil();
}

void cKWLua5State::SetTagMethod(int tag, const char* event)
{
    PushNumber(tag);
    PushString(event);
    // The caller left the new method on top; under the tag and the event it is now at -3. The call
    // takes the copy, and the original is popped whether or not the call succeeds.
    PushValue(-3);
    _CallGlobal(*this, "settagmethod", 3, 0);
    Pop(1);
}

int cKWLua5State::NewTag()
{
    if (_CallGlobal(*this, "newtag", 0, 1) != 0)
        return -1;
    const int tag = ToInt(-1);
    Pop(1);
    return tag > 0 ? tag : -1;
}

int cKWLua5State::SetTag(int tag)
{
    const cKWLuaPrecisionGuard guard;
    // Called with lua_pcall directly, so a failure reaches neither handler nor reporter, and the
    // status alone tells of it. The value being tagged stays on top.
    lua_getfield(mpThread, LUA_GLOBALSINDEX, "settag");
    lua_pushvalue(mpThread, -2);
    lua_pushnumber(mpThread, tag);
    const int status = KWLuaStatus(lua_pcall(mpThread, 2, 0, 0));
    if (status != 0)
        lua_settop(mpThread, -2);
    return status;
}

int cKWLua5State::CopyTagMethods(int tagTo, int tagFrom)
{
    PushNumber(tagTo);
    PushNumber(tagFrom);
    _CallGlobal(*this, "copytagmethods", 2, 0);
    return tagTo;
}

int cKWLua5State::NewTagFrom(int tagFrom)
{
    const int tag = NewTag();
    CopyTagMethods(tag, tagFrom);
    return tag;
}

int cKWLua5State::PushTaggedPointer(void* pointer, int tag)
{
    // The pointer is kept inside a full userdata. That userdata remains on the stack even if
    // SetTag fails, so the caller has one value to pop in both cases.
    void* block = NewUserData(sizeof(void*));
    memcpy(block, &pointer, sizeof(void*));
    return SetTag(tag);
}

void* cKWLua5State::ToTaggedPointer(int index)
{
    // Light userdata is refused, as it has no block to read from. The tag is not checked: the
    // block has to hold at least one pointer, as those of PushTaggedPointer do.
    if (Type(index) != LUA_TUSERDATA)
        return nullptr;
    void* pointer = nullptr;
    memcpy(&pointer, ToUserData(index), sizeof(void*));
    return pointer;
}
