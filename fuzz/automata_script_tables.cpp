// Builds the automata configuration's tables from arbitrary bytes, as a plug-in's configuration
// script may leave them, and reads them the way the configuration load does: templates, groups,
// their links, the tracked buildings. Nothing is run, so the tables are all that varies: any
// value of any type under any of the readers' keys, shared tables and cycles among them.
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "fuzz/LuaTableFuzzing.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <lua.h>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    cKWRefPtr<cKWLuaState> state(new cKWLuaState());
    if (!state->Init(0x7e))
        return 0;
    lua_State* L = state->GetLuaState();
    const int base = lua_gettop(L);
    FuzzBuildLuaValues(L, data, size);
    lua_settop(L, base);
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
