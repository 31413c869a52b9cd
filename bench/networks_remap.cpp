// Remapping a million texture and shadow ids over 50 rules of the network rules text, against a
// plain loop over a std::vector of the same masks doing the same work. Both sides run in the
// same loop and the ratio is reported; the goal is a ratio of at most 1.2.
#include "bench/support/PairedTimes.h"
#include "networks/cVYRNetworkRemappingTables.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Uint32 kRemapRuleCount = 50;
constexpr Uint32 kRemapIdCount = 1000000;
constexpr size_t kRemapStretch = 10000;

// Rule i takes the ids whose bits 20-27 hold 5 i + 1, a fifth of the 256 values: most ids run
// through all 50 rules. Every seventh rule goes on to the rules after it.
std::string _RemapRulesText(const char* section, Uint32 base)
{
    std::string text = std::string("[") + section + "]\n";
    for (Uint32 i = 0; i < kRemapRuleCount; ++i)
    {
        char line[128];
        std::snprintf(
            line, sizeof line, "rule = 0x%08x, 0x0ff00000, 0x%08x, 0x000fffff, %u, %u, %u\n",
            (5 * i + 1) << 20, base + (i << 20), i % 4, i % 3 == 0 ? 1u : 0u, i % 7 == 0 ? 1u : 0u);
        text += line;
    }
    return text;
}

std::vector<Uint32> _RemapIds()
{
    std::mt19937 rng(21);
    std::uniform_int_distribution<Uint32> id(0, 0x0fffffff);
    std::vector<Uint32> ids(kRemapIdCount);
    for (Uint32& value : ids)
        value = id(rng);
    return ids;
}

// The reference: the same rules copied into a plain vector and walked by a plain loop.
struct sPlainRemapRule
{
    Uint32 match;
    Uint32 mask;
    Uint32 base;
    Uint32 keepMask;
    Uint32 subtractMask;
    Uint8 orientation;
    Uint8 bContinue;
};

std::vector<sPlainRemapRule>
_PlainRemapRules(const std::vector<cVYRNetworkRemappingTables::sRemapRule>& rules)
{
    std::vector<sPlainRemapRule> plain;
    for (const cVYRNetworkRemappingTables::sRemapRule& rule : rules)
        plain.push_back({rule.match, rule.mask, rule.base, rule.keepMask, rule.subtractMask,
                         rule.orientation, rule.bContinue});
    return plain;
}

// Called, as our side is, rather than folded into the timing loop.
[[gnu::noinline]] Uint32 _PlainRemap(const std::vector<sPlainRemapRule>& rules, Uint32 id,
                                     Uint8& orientation)
{
    for (const sPlainRemapRule& rule : rules)
    {
        if ((id & rule.mask) != rule.match)
            continue;
        id = rule.base + (id & rule.keepMask) - (id & rule.subtractMask);
        orientation = cVYRNetworkRemappingTables::CombineOrientation(orientation, rule.orientation);
        if (rule.bContinue != 1)
            break;
    }
    return id;
}

cVYRNetworkRemappingTables _LoadRemapTables()
{
    cPXIniFile rules;
    rules.SetText(cPXString(_RemapRulesText("Texture remapping", 0x05000000) +
                            _RemapRulesText("Shadow remapping", 0x06000000)));
    cVYRNetworkRemappingTables tables;
    tables.Load(rules);
    return tables;
}

template <typename tOurs>
void _RunRemapPair(benchmark::State& state,
                   const std::vector<cVYRNetworkRemappingTables::sRemapRule>& rules, tOurs ours)
{
    if (rules.size() != kRemapRuleCount)
    {
        state.SkipWithError("the rules did not load");
        return;
    }
    const std::vector<sPlainRemapRule> plain = _PlainRemapRules(rules);
    const std::vector<Uint32> ids = _RemapIds();
    sPairedTimes times;
    Uint64 sum = 0;
    Uint64 plainSum = 0;
    for (auto _ : state)
        // Short alternating stretches, so that a busy machine slows both sides alike.
        for (size_t first = 0; first < ids.size(); first += kRemapStretch)
        {
            const size_t last = std::min(ids.size(), first + kRemapStretch);
            const cClock::time_point start = cClock::now();
            for (size_t i = first; i < last; ++i)
            {
                Uint8 orientation = 0;
                sum += ours(ids[i], orientation) + orientation;
            }
            benchmark::DoNotOptimize(sum);
            const cClock::time_point middle = cClock::now();
            for (size_t i = first; i < last; ++i)
            {
                Uint8 orientation = 0;
                plainSum += _PlainRemap(plain, ids[i], orientation) + orientation;
            }
            benchmark::DoNotOptimize(plainSum);
            times.ours += middle - start;
            times.reference += cClock::now() - middle;
        }
    if (sum != plainSum)
        state.SkipWithError("the remapped ids differ");
    times.Report(state);
}

void BM_RemapTextureIds(benchmark::State& state)
{
    const cVYRNetworkRemappingTables tables = _LoadRemapTables();
    _RunRemapPair(state, tables.GetTextureRules(),
                  [&tables](Uint32 id, Uint8& orientation)
                  { return tables.RemapTextureId(id, orientation); });
}
BENCHMARK(BM_RemapTextureIds)->Unit(benchmark::kMillisecond);

// Every shadow rule names its base, as the reference does: no shadow-edge record is looked up.
void BM_RemapShadowIds(benchmark::State& state)
{
    const cVYRNetworkRemappingTables tables = _LoadRemapTables();
    _RunRemapPair(state, tables.GetShadowRules(),
                  [&tables](Uint32 id, Uint8& orientation)
                  { return tables.RemapShadowId(id, orientation, 0x1, 0); });
}
BENCHMARK(BM_RemapShadowIds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
