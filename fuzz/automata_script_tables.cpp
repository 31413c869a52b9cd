// Builds the automata configuration's tables from arbitrary bytes, as a plug-in's configuration
// script may leave them, and reads them the way the configuration load does: templates, groups,
// their links, the tracked buildings. Nothing is run, so the tables are all that varies: any
// value of any type under any of the readers' keys, shared tables and cycles among them.
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "fuzz/AutomataTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdint>
#include <cstring>

namespace
{

constexpr int kMostOnStack = 48;

// One byte picks an operation; the ones that take a value read it from the bytes after.
void _BuildTables(lua_State* L, const uint8_t* data, size_t size)
{
    const int base = lua_gettop(L);
    // Lua gives a C function only a few free slots unless asked for more.
    if (!lua_checkstack(L, kMostOnStack + 4))
        return;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size)
    {
        const int depth = lua_gettop(L) - base;
        switch (next() % (kFuzzTableSetGlobal + 1))
        {
            case kFuzzTableSmallNumber:
                if (depth < kMostOnStack)
                    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int8_t>(next())) / 4);
                break;
            case kFuzzTableFloat:
            {
                if (depth >= kMostOnStack)
                    break;
                uint32_t word = 0;
                for (int i = 0; i < 4; ++i)
                    word = word << 8 | next();
                float number = 0.0f;
                std::memcpy(&number, &word, 4);
                lua_pushnumber(L, number);
                break;
            }
            case kFuzzTableWord:
                if (depth < kMostOnStack)
                    lua_pushstring(L, kTableWords[next() % std::size(kTableWords)]);
                break;
            case kFuzzTableText:
            {
                if (depth >= kMostOnStack)
                    break;
                const size_t length = next() % 16;
                const size_t taken = length < size - at ? length : size - at;
                lua_pushlstring(L, reinterpret_cast<const char*>(data + at), taken);
                at += taken;
                break;
            }
            case kFuzzTableNewTable:
                if (depth < kMostOnStack)
                    lua_newtable(L);
                break;
            case kFuzzTableBoolean:
                if (depth < kMostOnStack)
                    lua_pushboolean(L, next() & 1);
                break;
            case kFuzzTableSetField:
                // table, key, value: table[key] = value
                // (Lua refuses nil and NaN keys by raising an error, which has no handler here.)
                if (depth >= 3 && lua_istable(L, -3) && !lua_isnil(L, -2) &&
                    !(lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2)))
                    lua_rawset(L, -3);
                break;
            case kFuzzTableAppend:
                // table, value: the value is the table's next element
                if (depth >= 2 && lua_istable(L, -2))
                    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
                break;
            case kFuzzTableRepeat:
                // A value deeper in the stack again: shared tables and cycles.
                if (depth >= 1 && depth < kMostOnStack)
                    lua_pushvalue(L, -1 - static_cast<int>(next() % depth));
                break;
            default:
                if (depth >= 1)
                    lua_setglobal(L, kTableWords[next() % 5]);
                break;
        }
    }
    lua_settop(L, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    cKWRefPtr<cKWLuaState> state(new cKWLuaState());
    if (!state->Init(0x7e))
        return 0;
    _BuildTables(state->GetLuaState(), data, size);
    cKWRefPtr<cVYRAutomataScriptSystem> system(static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create())));
    system->_CreateBuiltInGroups();
    system->SetConfigurationState(state);
    // The configuration load's order: each step only when the one before it succeeded.
    system->ReadAttractorTemplates() && system->ReadGeneratorTemplates() &&
        system->ReadAutomataGroups() && system->ReadOccupantGroups() &&
        system->_ResolveTemplateAutomata() && system->_LinkOccupantGroups();
    system->_ReadTrackedBuildings();
    system->SetConfigurationState(nullptr);
    system->Shutdown();
    system.Reset();
    state->Shutdown();
    return 0;
}
