// Builds Lua values from arbitrary bytes, as a plug-in's script leaves them, and hands them to
// the readers the game's subsystems read scripts with: the Lua 4 tag functions first (called by
// the bytes with the values built, so that tables may carry tag methods), then the list reader
// over "advices" as the balloon advice reads its entries, and the field, pair, list and collect
// readers of the Lua utilities over every table built. Whatever the values, a reader answers or
// refuses, leaves the stack as it found it and never raises a script error outside a call.
#include "fuzz/LuaTableFuzzing.h"
#include "script/VYRLuaUtilities.h"
#include "script/cKWLuaListReader.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <lua.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <list>
#include <map>
#include <vector>

namespace
{

// The tag functions, by the byte that calls one.
constexpr const char* kTagFunctions[] = {
    "tag",     "settag", "settagmethod", "gettagmethod", "newtag", "copytagmethods",
    "globals", "getn",   "foreach",      "foreachi"};

void _ReaderCheck(bool condition)
{
    if (!condition)
        std::abort();
}

// The values built: a protected call, as Lua may refuse a value.
int _Build(lua_State* L)
{
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    FuzzBuildLuaValues(L, bytes->data(), bytes->size(), kLuaReaderWords, std::size(kLuaReaderWords),
                       kLuaReaderGlobals);
    // What is left goes into the global "value" as a list, so that the readers find it.
    const int count = lua_gettop(L);
    lua_createtable(L, count, 0);
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "value");
    return 0;
}

// The balloon advice's reading of an entry of "advices".
void _ReadBalloon(cIKWLuaState* state, Uint32 entry)
{
    const int top = state->GetTop();
    {
        cKWLuaListReader reader(state);
        if (reader.Open("advices", entry))
        {
            reader.GetString("balloon_message");
            for (const char* field : {"balloon_icon1", "balloon_icon2", "balloon_icon9",
                                      "balloon_sound", "balloon_sound_m", "balloon_sound_f"})
                if (reader.HasNumberOrStringField(field))
                    reader.GetUint(field);
            if (reader.HasNumberOrStringField("balloon_sound_chance"))
                reader.GetInt("balloon_sound_chance");
            reader.GetUint("guid");
            for (const char* field : {"priority", "mood", "frequency", "timeout"})
                reader.GetClampedInt(field);
            reader.GetString("trigger");
            reader.GetNumber("n");
        }
    }
    _ReaderCheck(state->GetTop() == top);
}

// Every reader of the utilities over the table at the absolute index.
void _ReadTable(cIKWLuaState* state, int table)
{
    const int top = state->GetTop();
    for (const char* key : {"guid", "n", "1", "a", "balloon_message", "value"})
    {
        float number = 0;
        Sint32 whole = 0;
        Uint32 count = 0;
        bool flag = false;
        cPXString text;
        float pair[2] = {0, 0};
        Uint32 counts[2] = {0, 0};
        VYRLuaGetFloatField(state, key, number, table);
        VYRLuaGetIntField(state, key, whole, table);
        VYRLuaGetUintField(state, key, count, table);
        VYRLuaGetBoolField(state, key, flag, table);
        VYRLuaGetStringField(state, key, text, table);
        VYRLuaGetFloatPairField(state, key, pair, table);
        VYRLuaGetUintPairField(state, key, counts, table);
        _ReaderCheck(state->GetTop() == top);
    }
    std::vector<Sint32> wholes(3, 7);
    std::vector<Uint32> counts;
    std::vector<float> numbers;
    std::vector<cPXString> texts;
    VYRLuaGetIntList(state, wholes, table);
    VYRLuaGetUintList(state, counts, table);
    VYRLuaGetFloatList(state, numbers, table);
    VYRLuaGetStringList(state, texts, table);
    std::list<Sint32> collected;
    std::list<cPXString> strings;
    std::map<cPXString, Sint32> named;
    VYRLuaCollectNumbers(state, collected, table);
    VYRLuaCollectStrings(state, strings, table);
    VYRLuaCollectNamedInts(state, named, table);
    _ReaderCheck(state->GetTop() == top);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    static cKWRefPtr<cKWLuaState> state = []
    {
        cKWRefPtr<cKWLuaState> made(new cKWLuaState());
        _ReaderCheck(made->Init(0x7e));
        return made;
    }();
    lua_State* L = state->GetLuaState();
    const int base = lua_gettop(L);
    // The bytes up to the first 0xff build the values; each byte after calls a tag function
    // with the values the next byte picks.
    size_t split = 0;
    while (split < size && data[split] != 0xff)
        ++split;
    std::vector<uint8_t> building(data, data + split);
    lua_pushcfunction(L, _Build);
    lua_pushlightuserdata(L, &building);
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, base);
    for (size_t at = split + 1; at + 1 < size; at += 2)
    {
        lua_getglobal(L, kTagFunctions[data[at] % std::size(kTagFunctions)]);
        lua_getglobal(L, "value");
        const int values = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
        int given = 0;
        for (int pick = data[at + 1]; given < 3; ++given, pick /= 7)
        {
            if (values > 0)
                lua_rawgeti(L, base + 2, 1 + pick % values);
            else
                lua_pushnumber(L, pick % 5);
        }
        lua_remove(L, base + 2);
        lua_pcall(L, given, 0, 0);
        lua_settop(L, base);
    }
    for (Uint32 entry = 0; entry <= 4; ++entry)
        _ReadBalloon(state.get(), entry);
    for (const char* name : kLuaReaderWords)
    {
        if (name == kLuaReaderWords[kLuaReaderGlobals])
            break;
        lua_getglobal(L, name);
        if (lua_istable(L, -1))
            _ReadTable(state.get(), lua_gettop(L));
        lua_settop(L, base);
    }
    lua_getglobal(L, "value");
    if (lua_istable(L, -1))
        for (int i = 1; i <= 8; ++i)
        {
            lua_rawgeti(L, base + 1, i);
            if (lua_istable(L, -1))
                _ReadTable(state.get(), lua_gettop(L));
            lua_settop(L, base + 1);
        }
    lua_settop(L, base);
    for (size_t i = 0; i < kLuaReaderGlobals; ++i)
    {
        lua_pushnil(L);
        lua_setglobal(L, kLuaReaderWords[i]);
    }
    _ReaderCheck(lua_gettop(L) == base);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
