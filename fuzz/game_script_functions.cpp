// Calls the functions the game publishes to its scripts with arguments built from arbitrary
// bytes: any count, any type, tables, huge and negative numbers, texts that are no numbers. A
// plug-in's script may call them so. The first byte picks the function: below 0x80 one of the
// advice and tutorial functions, from 0x80 on one of the tables "automata" and "sitmgr" that the
// automata script system and the situation manager publish under "vyrgame". Without a city each
// must answer or refuse; a wrong argument is the script's error, raised through Lua, never a
// crash.
#include "advisors/cVYRAdvisorSystem.h"
#include "automata/managers/VYRAutomataScriptFunctions.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "fuzz/LuaTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{

// The object the table "automata" is bound to, as the automata script system is.
class cFuzzScriptSystem final : public cIKWUnknown
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWUnknown*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override { return --mRefCount; }

private:
    Uint32 mRefCount = 1;
};

constexpr struct
{
    const char* table;
    const char* name;
} kPublishedLeaves[] = {
    {"automata", "create_automaton"},
    {"automata", "create_controller"},
    {"automata", "attach_controller"},
    {"automata", "attach_controller_group"},
    {"automata", "detach_controller"},
    {"automata", "detach_controller_group"},
    {"automata", "get_source_building_count"},
    {"sitmgr", "get_success_count"},
    {"sitmgr", "activate_situation"},
    {"sitmgr", "get_current_target"},
    {"sitmgr", "get_active_auto"},
    {"sitmgr", "num_targets"},
    {"sitmgr", "cur_target_index"},
    {"sitmgr", "get_target_name"},
    {"sitmgr", "show_CSI"},
    {"sitmgr", "num_targets_remaining"},
};

struct sFuzzScripts
{
    cKWFrameWork frameWork;
    cKWRefPtr<cKWLuaExtensionRegistry> registry{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cKWLuaState> state{new cKWLuaState()};
    cFuzzScriptSystem automata;
    cKWRefPtr<cVYRCitySituationManager> situations{new cVYRCitySituationManager()};

    sFuzzScripts()
    {
        // The state mirrors the tables published after it listens to the registry.
        KWSetFrameWork(&frameWork);
        if (!frameWork.AddSystemService(registry) || !registry->Init() || !state->Init(0x7e) ||
            !VYRPublishAutomataScriptTable(&automata) || !situations->Init())
            std::abort();
    }
};

// Pushes the published function, false when the mirror lacks it.
bool _PushPublished(lua_State* L, size_t which)
{
    const auto& leaf = kPublishedLeaves[which % std::size(kPublishedLeaves)];
    lua_getglobal(L, "vyrgame");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, leaf.table);
    if (lua_istable(L, -1))
        lua_getfield(L, -1, leaf.name);
    if (!lua_isfunction(L, -1))
        return false;
    lua_replace(L, -3);
    lua_pop(L, 1);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static sFuzzScripts scripts;
    lua_State* L = scripts.state->GetLuaState();
    const int base = lua_gettop(L);
    if (data[0] >= 0x80)
    {
        if (!_PushPublished(L, data[0] - 0x80u))
            std::abort();
    }
    else
    {
        const auto& functions = cVYRAdvisorSystem::GetScriptFunctions();
        const sVYRAdvisorScriptFunction& called = functions[data[0] % functions.size()];
        // Loading a script resource is its own target's work.
        if (std::strcmp(called.name, "_dofile_from_resource") == 0)
            return 0;
        lua_pushcfunction(L, called.function);
    }
    const int count = FuzzBuildLuaValues(L, data + 1, size - 1);
    lua_pcall(L, count, LUA_MULTRET, 0);
    lua_settop(L, base);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
