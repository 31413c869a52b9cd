// Calls the functions the game publishes to its advice and tutorial scripts with arguments built
// from arbitrary bytes: any count, any type, tables, huge and negative numbers, texts that are no
// numbers. A plug-in's script may call them so. Without a city each must answer or refuse; a
// wrong argument is the script's error, raised through Lua, never a crash.
#include "advisors/cVYRAdvisorSystem.h"
#include "fuzz/LuaTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static cKWRefPtr<cKWLuaState> state = []
    {
        cKWRefPtr<cKWLuaState> made(new cKWLuaState());
        if (!made->Init(0x7e))
            std::abort();
        return made;
    }();
    const auto& functions = cVYRAdvisorSystem::GetScriptFunctions();
    const sVYRAdvisorScriptFunction& called = functions[data[0] % functions.size()];
    // Loading a script resource is its own target's work.
    if (std::strcmp(called.name, "_dofile_from_resource") == 0)
        return 0;
    lua_State* L = state->GetLuaState();
    const int base = lua_gettop(L);
    lua_pushcfunction(L, called.function);
    const int count = FuzzBuildLuaValues(L, data + 1, size - 1);
    lua_pcall(L, count, LUA_MULTRET, 0);
    lua_settop(L, base);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
