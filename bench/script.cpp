// The Lua binding against the plain Lua C API: a C++ function called from Lua, which finds its
// state object and works through it, against one that works on the lua_State; and a Lua
// function called from C++ through the state object's protected call against lua_pcall.
// The block command parser's ParseLine over effect-style lines, against a plain split of the
// same lines into words.

#include "script/KWCommandArguments.h"
#include "script/KWLuaBinding.h"
#include "script/cKWBlockCommand.h"
#include "script/cKWCommand.h"
#include "script/cKWCommandParser.h"
#include "script/cKWLuaState.h"
#include "util/cKWRefPtr.h"

#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// Calls in one timed batch, on the Lua side and on the host side alike. An iteration's time covers
// the whole batch and SetItemsProcessed multiplies by the same constant, so the rate per call
// holds only while both use it.
constexpr int kBatch = 1000;

using cClock = std::chrono::steady_clock;

double _Seconds(cClock::time_point from, cClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

int _BoundTwice(lua_State* L)
{
    // The state object is found again from the raw lua_State on each call, so the lookup is part
    // of the measured cost.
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
    // The function goes on the stack before its argument, as lua_call expects. The call is
    // unprotected, so neither loop's time holds an error handler.
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    lua_pushnumber(L, kBatch);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    // The same lua_State serves every iteration; popping the result leaves the stack at its old
    // height.
    lua_pop(L, 1);
}

void BM_LuaCallsPublishedFunction(benchmark::State& state)
{
    cKWRefPtr<cKWLuaState> lua(new cKWLuaState());
    lua->Init(kKWLuaLibAll);
    lua->RegisterFunction("bound", _BoundTwice);
    lua_register(lua->GetLuaState(), "plain", _PlainTwice);
    // The chunk defines the loop functions that _RunLoop fetches by name, so it has to run before
    // the timed loop.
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
        // Only the binding's half becomes the iteration time. The plain half reaches the report
        // through the ratio alone, which is why the benchmark is registered with manual time.
        state.SetIterationTime(_Seconds(start, middle));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // Quotient of the summed times: 3 ms against 2 ms gives 1.5. With no reference time it reports
    // 0 instead of dividing by zero.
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
            // The last 0 means no message handler, so this side stays a bare protected call
            // whether or not our side reports errors.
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

// An effect block whose property commands take their arguments and switches as a handler of
// a specialised parser does before it reads the values.
class cEffectProperty : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser*) override
    {
        // One list serves the three calls, and the values are taken out but not converted, so the
        // cost is that of finding arguments and switches.
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 1);
        GetSwitchArguments(args, tokens, "vary", 0);
        GetSwitchArguments(args, tokens, "alpha", 0);
        benchmark::DoNotOptimize(args.data());
    }
};

class cEffectBlock : public cKWBlockCommand
{
public:
    void OnRegistered() override
    {
        for (const char* name : {"color", "size", "life", "rate", "velocity", "texture"})
            RegisterCommandHandler(name, new cEffectProperty);
    }
    void Execute(cKWTokenList&, cKWCommandParser* parser) override { BeginBlock(parser); }
    void OnBlockEnd(cKWCommandParser*) override {}
};

class cEffectParser : public cKWCommandParser
{
public:
    void Init() override
    {
        cKWCommandParser::Init();
        AddCommand("particleEffect", new cEffectBlock);
    }
};

// Rounds count up to whole effects of eight lines, one header and seven body lines: 10 gives 16
// lines, while the benchmark's 100,000 is exactly 12,500 effects.
std::vector<std::string> _EffectLines(size_t count)
{
    const char* const body[] = {
        "  color (0.8 0.7 0.6) -alpha 0.5",
        "  size 1.5 2.5 -vary 0.25",
        "  life 3.0 # seconds",
        "  rate 40 -vary 10",
        "  velocity (0 0 1.5) -vary (0.1 0.1 0.2)",
        "  texture \"smoke puff\"",
        "end",
    };
    // Whole effects, so that every block is closed.
    std::vector<std::string> lines;
    for (size_t i = 0; lines.size() < count; ++i)
    {
        lines.push_back("particleEffect smoke_" + std::to_string(i));
        for (const char* line : body)
            lines.emplace_back(line);
    }
    return lines;
}

// Breaks on blanks alone and knows no quotes, brackets or comments: the texture line gives three
// words, with the quoted name cut in two. A blank line gives an empty list.
std::vector<std::string> _Split(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = line.find_first_not_of(" \t");
    while (at != std::string::npos)
    {
        const size_t end = line.find_first_of(" \t", at);
        // For the last word end is npos, which substr takes as "to the end of the line".
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        // After the last word the search starts at the line's size, finds nothing and so ends the
        // loop.
        at = line.find_first_not_of(" \t", end == std::string::npos ? line.size() : end);
    }
    return words;
}

void BM_ParseEffectLines(benchmark::State& state)
{
    const std::vector<std::string> lines = _EffectLines(100000);
    cKWRefPtr<cEffectParser> parser(new cEffectParser());
    // Init registers the particleEffect command, without which the header lines would open no
    // block.
    parser->Init();
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        for (const std::string& line : lines)
            parser->ParseLine(line.c_str());
        const auto middle = cClock::now();
        for (const std::string& line : lines)
        {
            std::vector<std::string> words = _Split(line);
            benchmark::DoNotOptimize(words.data());
        }
        const auto end = cClock::now();
        ours += _Seconds(start, middle);
        reference += _Seconds(middle, end);
        state.SetIterationTime(_Seconds(start, middle));
    }
    // Items are lines here, not effects, so the rate counts comments, blanks and block ends as
    // part of the lines parsed.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    parser->Shutdown();
}
BENCHMARK(BM_ParseEffectLines)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
