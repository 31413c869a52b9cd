/*
 * Declares the game's side of the calls that advisor scripts make, as free functions of the one
 * shape Lua accepts for C functions. In that convention the script's arguments arrive on the stack
 * of the lua_State, results are pushed onto the same stack, and the returned int counts those
 * results. An answer of 0 or -1 to the script is therefore a pushed number, not the int returned
 * here. The forward declaration of lua_State spares including files the Lua headers.
 */
#pragma once

// The functions the advisor scripts call into the game with. None raises a Lua error: misuse
// answers 0, -1 or nil, or does nothing.

struct lua_State;

// The signature has to stay int(lua_State*), the type of lua_CFunction. The compiler thus can't
// check what a script passes, so a changed argument order or count shows up only at run time.
int VYRLuaAdviceInfo(lua_State* L);
int VYRLuaTrendValue(lua_State* L);
int VYRLuaTrendSlope(lua_State* L);
int VYRLuaTrendCount(lua_State* L);
int VYRLuaCameraJump(lua_State* L);
int VYRLuaCameraZoom(lua_State* L);
int VYRLuaOrdinanceIsOn(lua_State* L);
int VYRLuaOrdinanceSetOff(lua_State* L);
int VYRLuaOrdinanceSetOn(lua_State* L);
int VYRLuaOrdinanceIsAvailable(lua_State* L);
int VYRLuaOrdinanceName(lua_State* L);
int VYRLuaOrdinanceDescription(lua_State* L);
int VYRLuaOrdinanceEnactFee(lua_State* L);
int VYRLuaOrdinanceRepealFee(lua_State* L);
int VYRLuaOrdinanceMonthlyCost(lua_State* L);
int VYRLuaDifficultyLevel(lua_State* L);
int VYRLuaEventFeedback(lua_State* L);
int VYRLuaExpireAdvice(lua_State* L);
int VYRLuaRetireAdvice(lua_State* L);
int VYRLuaAdviceSubject(lua_State* L);
int VYRLuaTriggerEvent(lua_State* L);
int VYRLuaBuildingIsGroup(lua_State* L);
int VYRLuaEventBuildingDistance(lua_State* L);
int VYRLuaMyPellDistanceToClosestBuilding(lua_State* L);
int VYRLuaMyPellDistanceToClosestLandmarkOrReward(lua_State* L);
int VYRLuaMyPellLocalSchoolGrade(lua_State* L);
int VYRLuaMyPellLocalHospitalGrade(lua_State* L);
int VYRLuaMyPellDispatchTool(lua_State* L);
int VYRLuaEventDisasterDistance(lua_State* L);
int VYRLuaRandomChance(lua_State* L);
int VYRLuaNeighborDealCancel(lua_State* L);
int VYRLuaRewardInstanceCount(lua_State* L);
int VYRLuaUnlockRewardBuilding(lua_State* L);
int VYRLuaGetRewardBuildingState(lua_State* L);
int VYRLuaIsTutorial(lua_State* L);
int VYRLuaCombineGuids(lua_State* L);
int VYRLuaToolPlopNetwork(lua_State* L);
int VYRLuaToolPlopZone(lua_State* L);
int VYRLuaToolPlopBuilding(lua_State* L);
int VYRLuaToolPlopFlora(lua_State* L);
int VYRLuaToolButton(lua_State* L);
int VYRLuaWindowBudget(lua_State* L);
int VYRLuaWindowMap(lua_State* L);
int VYRLuaWindowQuery(lua_State* L);
int VYRLuaWindowGraph(lua_State* L);
