/*
 * Connects the advisor system to Lua: it loads the advisor scripts, publishes the native functions
 * and game values to them, and runs the script text behind advice links. Loading runs the script
 * group first and publishes into the "game" table afterwards, because the scripts create that
 * table. The setters share one pattern: push the table, push a key and a value, store them, pop
 * the table. Objects are handed over as tagged userdata that own a reference, taken in
 * _PushTaggedObject and given back in ReleaseTaggedObject. Methods that touch the stack leave it
 * at the height they found it, apart from the push helpers.
 */
#include "advisors/VYRGameScriptFunctions.h"
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRTutorialRegistry.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "script/KWLuaTagCompat.h"
#include "script/VYRLuaUtilities.h"
#include "script/cIKWLuaState.h"

#include <lua.h>

#include <cstdio>
#include <cstring>

// The list is built on the first call and lives until the program ends, so the returned reference
// and its records stay valid.
const std::vector<sVYRAdvisorScriptFunction>& cVYRAdvisorSystem::GetScriptFunctions()
{
    // Two runs in this order: the advice functions, then the tool and window commands.
    static const std::vector<sVYRAdvisorScriptFunction> functions = {
        {"advice_info", VYRLuaAdviceInfo, false},
        {"trend_value", VYRLuaTrendValue, false},
        {"trend_slope", VYRLuaTrendSlope, false},
        {"trend_count", VYRLuaTrendCount, false},
        {"camera_jump", VYRLuaCameraJump, false},
        {"camera_zoom", VYRLuaCameraZoom, false},
        {"ordinance_is_on", VYRLuaOrdinanceIsOn, false},
        {"ordinance_set_off", VYRLuaOrdinanceSetOff, false},
        {"ordinance_set_on", VYRLuaOrdinanceSetOn, false},
        {"ordinance_is_available", VYRLuaOrdinanceIsAvailable, false},
        {"ordinance_name", VYRLuaOrdinanceName, false},
        {"ordinance_description", VYRLuaOrdinanceDescription, false},
        {"ordinance_enact_fee", VYRLuaOrdinanceEnactFee, false},
        {"ordinance_repeal_fee", VYRLuaOrdinanceRepealFee, false},
        {"ordinance_monthly_cost", VYRLuaOrdinanceMonthlyCost, false},
        {"difficulty_level", VYRLuaDifficultyLevel, false},
        {"event_feedback", VYRLuaEventFeedback, false},
        {"expire_advice", VYRLuaExpireAdvice, false},
        {"retire_advice", VYRLuaRetireAdvice, false},
        {"advice_subject", VYRLuaAdviceSubject, false},
        {"trigger_event", VYRLuaTriggerEvent, false},
        {"building_is_group", VYRLuaBuildingIsGroup, false},
        {"event_building_distance", VYRLuaEventBuildingDistance, false},
        {"mypell_distance_to_closest_building", VYRLuaMyPellDistanceToClosestBuilding, false},
        {"mypell_distance_to_closest_landmark_or_reward",
         VYRLuaMyPellDistanceToClosestLandmarkOrReward, false},
        {"mypell_local_school_grade", VYRLuaMyPellLocalSchoolGrade, false},
        {"mypell_local_hospital_grade", VYRLuaMyPellLocalHospitalGrade, false},
        {"mypell_dispatch_tool", VYRLuaMyPellDispatchTool, false},
        {"event_disaster_distance", VYRLuaEventDisasterDistance, false},
        {"random_chance", VYRLuaRandomChance, false},
        {"nd_cancel", VYRLuaNeighborDealCancel, false},
        {"reward_instance_count", VYRLuaRewardInstanceCount, false},
        {"unlock_reward_building", VYRLuaUnlockRewardBuilding, false},
        {"get_reward_building_state", VYRLuaGetRewardBuildingState, false},
        {"is_tutorial", VYRLuaIsTutorial, false},
        {"_combine_guids", VYRLuaCombineGuids, true},
        {"_dofile_from_resource", VYRLuaDoFileFromResource, true},
        {"print", VYRLuaPrint, true},
        {"tool_plop_network", VYRLuaToolPlopNetwork, false},
        {"tool_plop_zone", VYRLuaToolPlopZone, false},
        {"tool_plop_building", VYRLuaToolPlopBuilding, false},
        {"tool_plop_flora", VYRLuaToolPlopFlora, false},
        {"tool_button", VYRLuaToolButton, false},
        {"window_budget", VYRLuaWindowBudget, false},
        {"window_map", VYRLuaWindowMap, false},
        {"window_query", VYRLuaWindowQuery, false},
        {"window_graph", VYRLuaWindowGraph, false},
    };
    return functions;
}

// Publishes the entries whose flag equals the argument. False means only that there is no Lua
// state; a missing "game" table still gives true.
bool cVYRAdvisorSystem::_RegisterScriptFunctions(bool global)
{
    if (!mpLua)
        return false;
    const int top = mpLua->GetTop();
    for (const sVYRAdvisorScriptFunction& record : GetScriptFunctions())
    {
        if (record.global != global)
            continue;
        if (global)
            mpLua->PushGlobals();
        else
        {
            mpLua->GetGlobal("game");
            // Scripts that made no "game" table get no game functions.
            if (!mpLua->IsTable(-1))
            {
                mpLua->Pop(1);
                continue;
            }
        }
        // The function takes a detour through the global "_tf_": it is registered there, read back
        // as a value and stored under its real name. The global is overwritten by each entry and
        // keeps the last one.
        mpLua->RegisterFunction("_tf_", record.function);
        mpLua->PushString(record.name);
        mpLua->GetGlobal("_tf_");
        // The stack holds table, name and function, so -3 is the table. Storing takes the name and
        // function off, and the pop below removes the table.
        mpLua->SetTable(-3);
        mpLua->Pop(1);
    }
    mpLua->SetTop(top);
    return true;
}

bool cVYRAdvisorSystem::_LoadScripts()
{
    if (!mpLua)
        return false;
    const int top = mpLua->GetTop();
    // Gives scripts from an earlier load a chance to react before the group runs again. On a first
    // load the name is not a function and nothing is called.
    mpLua->GetGlobal("_on_reload");
    if (mpLua->IsFunction(-1))
        mpLua->PCall(0, 0);
    // Drops whatever the lookup or the call left behind, so a failing hook does not shift the
    // stack for later steps.
    mpLua->SetTop(top);

    cPXString folder;
    VYRGetAppDataFolder(folder);
    // An empty folder is skipped, since appending to it would give the relative path "advisors/".
    // The text is appended as it is, so the folder must already end in a separator.
    if (!folder.IsEmpty())
    {
        folder.Append("advisors/");
        VYRLuaImportScriptFiles(kScriptGroup, folder.c_str());
    }
    cPXString second;
    if (cIVYRApp* app = VYRGetCachedApp();
        app && app->GetAdvisorScriptFolder(second) && !second.IsEmpty())
    {
        second.Append("advisors/");
        VYRLuaImportScriptFiles(kScriptGroup, second.c_str());
    }
    // Both imports above use this same group id, so they have to come before the group is run.
    VYRLuaRunGroupScripts(mpLua.get(), kScriptGroup, 0);
    // Must follow the run: entries are skipped while the scripts have not made their "game" table.
    _RegisterScriptFunctions(false);
    if (cIVYRApp* app = VYRGetCachedApp())
        if (cIVYRTutorialRegistry* registry = app->GetTutorialRegistry())
            registry->SetScriptState(mpLua.get());
    return true;
}

void cVYRAdvisorSystem::_ReadPopupPriorities()
{
    // Reset first, so a level the scripts no longer name falls back to 100 instead of keeping its
    // value from an earlier read.
    for (Uint32& priority : mPopupPriorities)
        priority = 100;
    if (!mpLua)
        return;
    const int top = mpLua->GetTop();
    mpLua->GetGlobal("tuning_constants");
    if (mpLua->IsTable(-1))
    {
        mpLua->PushString("ADVICE_POPUP_PRIORITIES_BY_SKILL_LEVEL");
        mpLua->GetTable(-2);
        if (mpLua->IsTable(-1))
        {
            std::map<cPXString, Sint32> values;
            // The inner table is on top of the stack, so the current height is also its absolute
            // index.
            VYRLuaCollectNamedInts(mpLua.get(), values, mpLua->GetTop());
            static const char* const kLevels[3] = {"low", "medium", "high"};
            // Keys other than the three levels are passed over. With low = 20 and high = 60 the
            // result is 20, 100, 60.
            for (const auto& [key, value] : values)
                for (Uint32 level = 0; level < 3; ++level)
                    if (key.IsEqual(kLevels[level], true))
                        mPopupPriorities[level] = static_cast<Uint32>(value);
        }
    }
    // One or two values are still on the stack here, depending on which table was found; this
    // removes either number.
    mpLua->SetTop(top);
}

bool cVYRAdvisorSystem::_PushGameTable()
{
    if (!mpLua)
        return false;
    // Looked up on each call, so a script that replaces its "game" table gets later values in the
    // new one.
    mpLua->GetGlobal("game");
    if (mpLua->IsTable(-1))
        return true;
    mpLua->Pop(1);
    return false;
}

// Always returns true, also when the name is null or there is no table and nothing was stored.
bool cVYRAdvisorSystem::SetGameNumber(const char* name, double value)
{
    if (!name || !_PushGameTable())
        return true;
    mpLua->PushString(name);
    mpLua->PushNumber(value);
    mpLua->SetTable(-3);
    mpLua->Pop(1);
    return true;
}

void cVYRAdvisorSystem::_PushTaggedObject(cIKWUnknown* object, Uint32 tagIndex)
{
    if (!object)
    {
        // Holds nothing and carries no tag, so no release runs for it.
        void* block = mpLua->NewUserData(sizeof(void*));
        std::memset(block, 0, sizeof(void*));
        return;
    }
    // This reference belongs to the userdata, not to the caller, and lasts until
    // ReleaseTaggedObject runs for the block.
    object->AddRef();
    // The pointer is handed over as a cIKWUnknown, the very type ReleaseTaggedObject casts it back
    // to. Pushing a derived pointer could store a different address.
    mpLua->PushTaggedPointer(object, GetLuaTag(tagIndex));
}

// A null object still stores a userdata, which counts as true in a Lua condition, so scripts
// cannot test for it as they would for nil.
bool cVYRAdvisorSystem::SetGameObject(const char* name, cIKWUnknown* object)
{
    if (!name || !_PushGameTable())
        return true;
    mpLua->PushString(name);
    _PushTaggedObject(object, 1);
    mpLua->SetTable(-3);
    mpLua->Pop(1);
    return true;
}

bool cVYRAdvisorSystem::SetGameNumberWithSubject(const char* name, double value,
                                                 cIVYRAdviceSubject* subject)
{
    if (!name || !_PushGameTable())
        return true;
    mpLua->PushString(name);
    mpLua->PushNumber(value);
    mpLua->SetTable(-3);
    cPXString key;
    // The subject goes in a second field beside the number: "fire" fills game.fire and
    // game.fire_subject.
    key.Sprintf("%s_subject", name);
    mpLua->PushString(key.c_str());
    _PushTaggedObject(subject, 0);
    mpLua->SetTable(-3);
    mpLua->Pop(1);
    return true;
}

int cVYRAdvisorSystem::ReleaseTaggedObject(lua_State* L)
{
    // Reads the state it is given, not the system's: values still held when the application's
    // state closes are collected after the system is gone, and must let go all the same. The
    // tag it serves rides as its upvalue, so a script handing it another block frees nothing,
    // and a block too small to hold a pointer, which a script can tag, is not read.
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) < sizeof(void*) ||
        !lua_isnumber(L, lua_upvalueindex(1)))
        return 0;
    const int tag = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    if (tag <= 0 || KWLuaTagOf(L, 1) != tag)
        return 0;
    void* block = lua_touserdata(L, 1);
    void* pointer = nullptr;
    std::memcpy(&pointer, block, sizeof(void*));
    if (pointer)
    {
        // Cleared first, so a second collection call on the same block releases nothing.
        std::memset(block, 0, sizeof(void*));
        static_cast<cIKWUnknown*>(pointer)->Release();
    }
    return 0;
}

void cVYRAdvisorSystem::_RunChunk(const cPXString& script)
{
    if (mpLua)
        mpLua->DoBuffer(script.c_str(), script.Strlen(), script.c_str());
}

// The text is two hexadecimal numbers of eight digits, then the script. "0000002a00000007f()"
// means advisor 42, advice 7 and script "f()". Returns false only when two numbers cannot be read.
// Both must fill their eight digits, because the script is cut at character 16.
bool cVYRAdvisorSystem::RunAdviceLinkScript(const cIKWString& text)
{
    cPXString s(text);
    s.Trim();
    unsigned int advisorId = 0;
    unsigned int serial = 0;
    if (std::sscanf(s.c_str(), "%08x%08x", &advisorId, &serial) != 2)
        return false;
    const cPXString script(s.Strlen() > 16 ? cPXString(s.c_str() + 16) : cPXString());
    // Advisor ids 0 and 0x1d and serial 0 name no advice to look up. They take the plain run
    // below, as does an advisor or advice that is not found.
    if (advisorId != 0x1d && advisorId != 0 && serial != 0)
    {
        if (cIVYRAdvisor* advisor = GetAdvisor(static_cast<Sint32>(advisorId)))
        {
            if (cIVYRAdvice* advice = advisor->FindAdviceBySerial(serial))
            {
                // RunScript takes a pointer to a changeable string, and script is const, so it
                // gets its own copy.
                cPXString copy(script);
                advice->RunScript(&copy);
                return true;
            }
        }
    }
    // Runs the script under an empty context entry instead of an advice. The push and pop must
    // stay paired, or the entry would outlast the run.
    PushContextAdvice(nullptr);
    _RunChunk(script);
    PopContextAdvice();
    return true;
}
