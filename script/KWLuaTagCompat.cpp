#include "script/KWLuaTagCompat.h"

#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "script/cKWLuaPrecisionGuard.h"

#include <lauxlib.h>
#include <lua.h>

#include <climits>
#include <cmath>
#include <cstring>

// The Lua 4 names scripts of that time call. Names of processes and of the file system are
// left out: scripts come from plug-in folders. getn honours a field n first, as Lua 4 did.
const char* const kKWLuaCompatScript = R"lua(
function getn(t)
  local n = rawget(t, "n")
  if type(n) == "number" then return n end
  return #t
end

function call(f, args, ...)
  return f(unpack(args))
end

function foreach(t, f)
  for k, v in pairs(t) do
    local r = f(k, v)
    if r ~= nil then return r end
  end
end

function foreachi(t, f)
  for i = 1, getn(t) do
    local r = f(i, t[i])
    if r ~= nil then return r end
  end
end

rawgettable = rawget
rawsettable = rawset
function getglobal(name) return _G[name] end
function setglobal(name, value) _G[name] = value end

if table then
  tinsert = table.insert
  tremove = table.remove
  sort = table.sort
end

if string then
  strlen = string.len
  strsub = string.sub
  strlower = string.lower
  strupper = string.upper
  strchar = string.char
  strrep = string.rep
  strbyte = string.byte
  ascii = string.byte
  strfind = string.find
  format = string.format
  gsub = string.gsub
end

if math then
  abs = math.abs
  ceil = math.ceil
  floor = math.floor
  mod = math.fmod
  sqrt = math.sqrt
  min = math.min
  max = math.max
  exp = math.exp
  log = math.log
  log10 = math.log10
  frexp = math.frexp
  ldexp = math.ldexp
  random = math.random
  randomseed = math.randomseed
  PI = math.pi
  deg = math.deg
  rad = math.rad
  -- Lua 4 measured angles in degrees.
  local rad, deg = math.rad, math.deg
  function sin(x) return math.sin(rad(x)) end
  function cos(x) return math.cos(rad(x)) end
  function tan(x) return math.tan(rad(x)) end
  function asin(x) return deg(math.asin(x)) end
  function acos(x) return deg(math.acos(x)) end
  function atan(x) return deg(math.atan(x)) end
  function atan2(y, x) return deg(math.atan2(y, x)) end
end
)lua";

namespace
{

constexpr lua_Number kTagKey = 187693250;
// Shared by every universe of the process, so the first tag is 1.
Uint32 sTagCounter = 0;

struct cEventName
{
    const char* event;
    const char* method;
};

constexpr cEventName kEvents[] = {
    {"index", "__index"},       {"gettable", "__index"}, {"newindex", "__newindex"},
    {"settable", "__newindex"}, {"gc", "__gc"},          {"add", "__add"},
    {"sub", "__sub"},           {"mul", "__mul"},        {"div", "__div"},
    {"pow", "__pow"},           {"unm", "__unm"},        {"le", "__le"},
    {"concat", "__concat"},     {"function", "__call"},
};

const char* _MethodOf(const char* event)
{
    if (!event)
        return nullptr;
    for (const cEventName& name : kEvents)
        if (strcmp(name.event, event) == 0)
            return name.method;
    return nullptr;
}

void _PushTagTable(lua_State* L, bool create)
{
    lua_pushnumber(L, kTagKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1) && create)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushnumber(L, kTagKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Leaves the tag's metatable on the stack, made when missing.
void _PushTagMetatable(lua_State* L, lua_Number tag)
{
    _PushTagTable(L, true);
    lua_pushnumber(L, tag);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushnumber(L, kTagKey);
        lua_pushnumber(L, tag);
        lua_rawset(L, -3);
        lua_pushnumber(L, tag);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// A tag is a whole number an int holds, as in Lua 4; any other is the script's error.
lua_Number _CheckTag(lua_State* L, int argument)
{
    const lua_Number tag = luaL_checknumber(L, argument);
    if (!(tag >= INT_MIN && tag <= INT_MAX))
        luaL_argerror(L, argument, "tag out of range");
    return std::trunc(tag);
}

int _Tag(lua_State* L)
{
    lua_pushnumber(L, KWLuaTagOf(L, 1));
    return 1;
}

int _SetTag(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const lua_Number tag = _CheckTag(L, 2);
    lua_settop(L, 1);
    const int type = lua_type(L, 1);
    if (type == LUA_TTABLE || type == LUA_TUSERDATA)
    {
        _PushTagMetatable(L, tag);
        lua_setmetatable(L, 1);
    }
    return 1;
}

int _SetTagMethod(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const lua_Number tag = _CheckTag(L, 1);
    const char* method = _MethodOf(lua_tostring(L, 2));
    lua_settop(L, 3);
    _PushTagMetatable(L, tag);
    if (method)
        lua_pushstring(L, method);
    else
        lua_pushnil(L);
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    lua_insert(L, -3);
    lua_pushvalue(L, 3);
    // An unknown event stores under nil, which Lua refuses with "table index is nil".
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 1;
}

int _GetTagMethod(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const char* method = _MethodOf(lua_tostring(L, 2));
    if (lua_isnil(L, 2) || !method)
        return 0;
    _PushTagTable(L, false);
    if (!lua_istable(L, -1))
        return 0;
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1))
        return 0;
    lua_pushstring(L, method);
    lua_rawget(L, -2);
    return 1;
}

int _NewTag(lua_State* L)
{
    lua_pushnumber(L, ++sTagCounter);
    return 1;
}

int _CopyTagMethods(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    const lua_Number to = _CheckTag(L, 1);
    const lua_Number from = _CheckTag(L, 2);
    lua_settop(L, 2);
    _PushTagMetatable(L, to);
    _PushTagMetatable(L, from);
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        if (lua_type(L, -2) == LUA_TSTRING)
        {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
        else
            lua_pop(L, 1);
    }
    lua_settop(L, 1);
    return 1;
}

int _Globals(lua_State* L)
{
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return 1;
}

} // namespace

int KWLuaTagOf(lua_State* L, int index)
{
    const cKWLuaPrecisionGuard guard;
    const int top = lua_gettop(L);
    lua_Number tag = -1;
    if (lua_getmetatable(L, index))
    {
        lua_pushnumber(L, kTagKey);
        lua_rawget(L, -2);
        // The metatable may have been made by the script itself, with any number under the key.
        if (lua_isnumber(L, -1) && lua_tonumber(L, -1) >= INT_MIN && lua_tonumber(L, -1) <= INT_MAX)
            tag = lua_tonumber(L, -1);
    }
    lua_settop(L, top);
    return static_cast<int>(tag);
}

bool RegisterLuaTagMethodCompat(cIKWLua5* universe)
{
    cIKWLua5State* state = universe ? universe->GetState() : nullptr;
    if (!state || state->DoString(kKWLuaCompatScript) != 0)
        return false;
    state->RegisterFunction("tag", _Tag);
    state->RegisterFunction("settag", _SetTag);
    state->RegisterFunction("settagmethod", _SetTagMethod);
    state->RegisterFunction("gettagmethod", _GetTagMethod);
    state->RegisterFunction("newtag", _NewTag);
    state->RegisterFunction("copytagmethods", _CopyTagMethods);
    state->RegisterFunction("globals", _Globals);
    return true;
}
