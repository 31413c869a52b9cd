#include "script/KWLuaBinding.h"

#include "framework/KWLog.h"
#include "framework/cIKWCOM.h"
#include "script/KWScriptCOMDirector.h"
#include "script/cKWLua5.h"
#include "script/cKWLuaPrecisionGuard.h"
#include "util/PXPath.h"
#include "util/cKWVariant.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unordered_map>
#include <utility>

namespace
{

// Lua 5.1 keeps no user field before a thread, so the binding keeps the thread-to-wrapper map.
// The last look-up is kept, because C functions find their wrapper on every call.
struct cStateMap
{
    std::unordered_map<lua_State*, cIKWLua5State*> states;
    lua_State* lastThread = nullptr;
    cIKWLua5State* lastState = nullptr;
};

cStateMap& _States()
{
    static cStateMap map;
    return map;
}

// The key of the main thread in every universe's Lua registry.
const char kMainThreadKey = 0;

constexpr const char* kErrorTypes[] = {"Unknown", "Run-time", "File-related", "Syntax",
                                       "Allocation"};

} // namespace

int KWLuaStatus(int status51)
{
    switch (status51)
    {
        case 0:
        case LUA_YIELD:
            return 0;
        case LUA_ERRRUN:
            return kKWLuaErrRun;
        case LUA_ERRFILE:
            return kKWLuaErrFile;
        default:
            return status51;
    }
}

cIKWLua5State* KWLuaFindState(lua_State* L)
{
    cStateMap& map = _States();
    if (L == map.lastThread && L)
        return map.lastState;
    const auto found = map.states.find(L);
    if (found == map.states.end())
        return nullptr;
    map.lastThread = L;
    map.lastState = found->second;
    return found->second;
}

void KWLuaSetState(lua_State* L, cIKWLua5State* state)
{
    cStateMap& map = _States();
    if (state)
        map.states[L] = state;
    else
        map.states.erase(L);
    map.lastThread = nullptr;
    map.lastState = nullptr;
}

cKWLuaThreadRegistry* KWLuaFindRegistry(lua_State* L)
{
    if (!L)
        return nullptr;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<char*>(&kMainThreadKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_State* mainThread = lua_tothread(L, -1);
    cKWLuaThreadRegistry* registry = nullptr;
    if (mainThread)
    {
        lua_pushlightuserdata(L, mainThread);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA)
            registry = static_cast<cKWLuaThreadRegistry*>(lua_touserdata(L, -1));
    }
    lua_settop(L, top);
    return registry;
}

void KWLuaSetRegistry(lua_State* mainThread, cKWLuaThreadRegistry* registry)
{
    lua_pushlightuserdata(mainThread, const_cast<char*>(&kMainThreadKey));
    if (registry)
        lua_pushthread(mainThread);
    else
        lua_pushnil(mainThread);
    lua_rawset(mainThread, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(mainThread, mainThread);
    if (registry)
        lua_pushlightuserdata(mainThread, registry);
    else
        lua_pushnil(mainThread);
    lua_rawset(mainThread, LUA_REGISTRYINDEX);
}

int KWLuaLoadTextBuffer(lua_State* L, const char* data, size_t size, const char* name)
{
    if (size > 0 && data[0] == LUA_SIGNATURE[0])
    {
        lua_pushfstring(L, "%s: precompiled chunks are refused", name ? name : "?");
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, data, size, name);
}

int KWLuaLoadTextFile(lua_State* L, const char* path)
{
    const std::string name = path ? std::string("@") + path : std::string("=stdin");
    FILE* file = path ? std::fopen(path, "rb") : stdin;
    if (!file)
    {
        lua_pushfstring(L, "cannot open %s", path);
        return LUA_ERRFILE;
    }
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (path)
        std::fclose(file);
    if (failed)
    {
        lua_pushfstring(L, "cannot read %s", name.c_str() + 1);
        return LUA_ERRFILE;
    }
    // A first line for the shell goes, its line end kept so that line numbers stay right.
    size_t start = 0;
    if (!text.empty() && text[0] == '#')
    {
        const size_t end = text.find('\n');
        start = end == std::string::npos ? text.size() : end;
    }
    return KWLuaLoadTextBuffer(L, text.data() + start, text.size() - start, name.c_str());
}

namespace
{

// The function, or nil and the message, as the base library answers a load.
int _LoadAnswer(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int _LuaLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    return _LoadAnswer(L, KWLuaLoadTextBuffer(L, text, size, name));
}

int _LuaLoad(lua_State* L)
{
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    std::string chunk;
    for (;;)
    {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
            luaL_error(L, "reader function must return a string");
        size_t size = 0;
        const char* piece = lua_tolstring(L, -1, &size);
        chunk.append(piece, size);
        lua_pop(L, 1);
        if (size == 0)
            break;
    }
    return _LoadAnswer(L, KWLuaLoadTextBuffer(L, chunk.data(), chunk.size(), name));
}

int _LuaLoadFile(lua_State* L)
{
    return _LoadAnswer(L, KWLuaLoadTextFile(L, luaL_optstring(L, 1, nullptr)));
}

int _LuaDoFile(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    const int top = lua_gettop(L);
    if (KWLuaLoadTextFile(L, path) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

} // namespace

void KWLuaLoadTextOnly(lua_State* L)
{
    const std::pair<const char*, lua_CFunction> loaders[] = {
        {"loadstring", &_LuaLoadString},
        {"load", &_LuaLoad},
        {"loadfile", &_LuaLoadFile},
        {"dofile", &_LuaDoFile},
    };
    for (const auto& [name, function] : loaders)
    {
        lua_pushcfunction(L, function);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
}

namespace
{

int _RunLoaded(lua_State* L, int status)
{
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0)
        return 0;
    cKWLua5::CollectAfterRefusal(L);
    status = KWLuaStatus(status);
    lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
    if (lua_isfunction(L, -1))
    {
        lua_insert(L, -2);
        lua_call(L, 1, 0);
    }
    else
        lua_pop(L, 2);
    return status;
}

} // namespace

int KWLuaDoBuffer(lua_State* L, const char* data, size_t size, const char* name)
{
    return _RunLoaded(L, KWLuaLoadTextBuffer(L, data, size, name));
}

int KWLuaDoString(lua_State* L, const char* text)
{
    return KWLuaDoBuffer(L, text, strlen(text), text);
}

int KWLuaDoFile(lua_State* L, const char* file)
{
    const std::string path = file ? PXToSystemPath(file) : std::string();
    return _RunLoaded(L, KWLuaLoadTextFile(L, file ? path.c_str() : nullptr));
}

int KWLuaAlert(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    cIKWLua5State* state = KWLuaFindState(L);
    cIKWLua5* owner = state ? state->GetOwner() : nullptr;
    KWLuaErrorReporter reporter = owner ? owner->GetErrorReporter() : nullptr;
    if (reporter && lua_type(L, -1) == LUA_TSTRING)
        reporter(state, kKWLuaErrRun, lua_tostring(L, -1));
    return 0;
}

void KWLuaComposeErrorReport(cIKWLua5State* state, int status, const char* message,
                             std::string& out)
{
    const std::string rule(91, '=');
    out = "KWLua5 script error !\n\n  Thread ID :\t";
    out += state ? std::to_string(static_cast<int>(state->GetThreadID())) + "\n" : "Unknown\n";
    out += " Error Type :\t";
    out += kErrorTypes[status >= 1 && status <= 4 ? status : 0];
    out += "\n\n" + rule + "\n";
    out += message ? message : "";
    out += "\n" + rule + "\n\n";
}

void DefaultLuaErrorReporter(cIKWLua5State* state, int status, const char* message)
{
    std::string report;
    KWLuaComposeErrorReport(state, status, message, report);
    KWLogError("%s", report.c_str());
}

bool KWLuaCreateObject(Uint32 classId, Uint32 iid, void** out)
{
    if (cIKWCOM* com = KWGetCOM(); com && com->GetClassObject(classId, iid, out))
        return true;
    return KWGetScriptCOMDirector()->GetClassObject(classId, iid, out);
}

bool KWLuaToVariant(lua_State* L, int index, cKWVariant& out)
{
    switch (lua_type(L, index))
    {
        case LUA_TBOOLEAN:
            out.SetBool(lua_toboolean(L, index) != 0);
            return true;
        case LUA_TNUMBER:
            out.SetFloat64(lua_tonumber(L, index));
            return true;
        case LUA_TSTRING:
            out.SetString(lua_tostring(L, index), static_cast<Uint32>(lua_objlen(L, index)));
            return true;
        default:
            return false;
    }
}

void KWLuaPushVariant(lua_State* L, const cKWVariant* value)
{
    const Uint32 type = value ? value->GetType() : 0;
    if (!value)
        lua_pushnil(L);
    else if (type == cKWVariant::kTypeBool)
    {
        bool flag = false;
        value->GetBool(flag);
        lua_pushboolean(L, flag);
    }
    else if (type >= cKWVariant::kTypeUint8 && type <= cKWVariant::kTypeByteChar)
    {
        double number = 0;
        value->GetFloat64(number);
        lua_pushnumber(L, number);
    }
    else
    {
        cPXString text;
        value->GetString(text);
        lua_pushlstring(L, text.ToChar(), text.Strlen());
    }
}

bool KWLuaReadFile(const char* path, Uint32 limit, std::string& out)
{
    out.clear();
    cPXFile file;
    if (!path || !file.Open(cPXString(path), kPXFileAccessRead))
        return false;
    // To its end or the limit, whatever length the file reports: a pipe or a /proc file reports
    // none.
    constexpr Uint32 kChunk = 65536;
    while (out.size() < limit)
    {
        const size_t at = out.size();
        Uint32 count = std::min<Uint32>(kChunk, limit - static_cast<Uint32>(at));
        out.resize(at + count);
        if (!file.Read(out.data() + at, count))
        {
            out.clear();
            return false;
        }
        out.resize(at + count);
        if (count == 0)
            break;
    }
    return true;
}

void KWLuaOpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}
