// The Lua binding against the plain Lua C API: a C++ function called from Lua, which finds its
// state object and works through it, against one that works on the lua_State; and a Lua
// function called from C++ through the state object's protected call against lua_pcall.

#include "script/KWLuaBinding.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>

#include <chrono>

namespace
{

constexpr int kBatch = 1000;

using cClock = std::chrono::steady_clock;

double _Seconds(cClock::time_point from, cClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

int _BoundTwice(lua_State* L)
{
    cIKWLua5State* state = KWLuaFindState(L);
    state->PushNumber(state->ToNumber(1) * 2);
    return 1;
}

int _PlainTwice(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) * 2);
    return 1;
}

const char* const kLoops =
    "function bound_loop(n) local s = 0 for i = 1, n do s = s + bound(i) end "
    "return s end\n"
    "function plain_loop(n) local s = 0 for i = 1, n do s = s + plain(i) end "
    "return s end\n"
    "function twice(x) return x * 2 end";

void _RunLoop(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    lua_pushnumber(L, kBatch);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
}

void BM_LuaCallsPublishedFunction(benchmark::State& state)
{
    cKWRefPtr<cKWLuaState> lua(new cKWLuaState());
    lua->Init(kKWLuaLibAll);
    lua->RegisterFunction("bound", _BoundTwice);
    lua_register(lua->GetLuaState(), "plain", _PlainTwice);
    lua->DoString(kLoops);
    lua_State* L = lua->GetLuaState();
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        _RunLoop(L, "bound_loop");
        const auto middle = cClock::now();
        _RunLoop(L, "plain_loop");
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    lua->Shutdown();
}
BENCHMARK(BM_LuaCallsPublishedFunction)->UseManualTime();

// With reporter, PCall puts the traceback handler under the function; without one it is the
// plain protected call.
void _HostCalls(benchmark::State& state, bool reported)
{
    cKWRefPtr<cKWLuaState> lua(new cKWLuaState());
    lua->Init(kKWLuaLibAll);
    if (!reported)
        lua->SetErrorReporter(nullptr, false);
    lua->DoString(kLoops);
    lua_State* L = lua->GetLuaState();
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            lua->GetGlobal("twice");
            lua->PushNumber(i);
            lua->PCall(1, 1);
            benchmark::DoNotOptimize(lua->ToNumber(-1));
            lua->Pop(1);
        }
        const auto middle = cClock::now();
        for (int i = 0; i < kBatch; ++i)
        {
            lua_getfield(L, LUA_GLOBALSINDEX, "twice");
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 1, 0);
            benchmark::DoNotOptimize(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    lua->Shutdown();
}
void BM_HostCallsLuaFunction(benchmark::State& state)
{
    _HostCalls(state, true);
}
BENCHMARK(BM_HostCallsLuaFunction)->UseManualTime();

void BM_HostCallsLuaFunctionUnreported(benchmark::State& state)
{
    _HostCalls(state, false);
}
BENCHMARK(BM_HostCallsLuaFunctionUnreported)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
