// The placement of networks. Each pair is timed in the same run; the counters give both times
// per iteration and the ratio (ours over the reference).
#include "bench/support/PairedTimes.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Tile rules: a million lookups on 500 expanded rules through the index by centre word, against
// a scan of the same rules in a plain vector. The index tests only the rules of the cell's
// shape, so the ratio stays far below 1.
namespace
{

using cTileRulesClock = std::chrono::steady_clock;
constexpr size_t kTileRulesWanted = 500;
constexpr size_t kTileRulesQueries = 1000000;
constexpr size_t kTileRulesStretch = 10000;

// The words of the 25 neighbourhood cells, fixed for one lookup.
class cBenchTileRuleQuery : public cVYRTileRuleQuery
{
public:
    explicit cBenchTileRuleQuery(const Uint32* cellWords)
        : cVYRTileRuleQuery(0, 0, nullptr, 0, true), mWords(cellWords)
    {
        centreWord = cellWords[0];
    }
    bool CanPlacePieceAt(Uint8) override { return true; }
    void GetEdgeWord(Uint8 cell, Uint32& out) override { out = mWords[cell]; }

private:
    const Uint32* mWords;
};

const char* const kTileRulesCodes[] = {"0", "1", "2", "3", "10", "12", "21", "32"};

std::string _TileRulesText(size_t rules, std::mt19937& rng)
{
    std::uniform_int_distribution<size_t> code(0, std::size(kTileRulesCodes) - 1);
    std::uniform_int_distribution<int> cell(1, 24);
    std::string text = "#Transmogrify\n";
    for (size_t r = 0; r < rules; ++r)
    {
        text += "1";
        for (int side = 0; side < 4; ++side)
            text += std::string(",") + kTileRulesCodes[code(rng)];
        text += "\n2," + std::to_string(cell(rng)) + ",?," + kTileRulesCodes[code(rng)] + ",?,?\n";
        text += "3,0,0x" + std::to_string(1000 + r) + ",0,0\n";
    }
    return text;
}

// Rules are added until the expansion reaches the count wanted.
void _TileRulesLoad(cVYRTransmogrifyRuleSet& set)
{
    for (size_t rules = 40;; rules += 2)
    {
        std::mt19937 rng(11);
        set.LoadText(_TileRulesText(rules, rng));
        if (set.GetRules().size() >= kTileRulesWanted)
            return;
    }
}

[[gnu::noinline]] const std::vector<TransmogrifyPiece>*
_TileRulesScan(const std::vector<TransmogrifyRule>& rules, cVYRTileRuleQuery& query)
{
    const std::vector<TransmogrifyPiece>* pieces = nullptr;
    for (const TransmogrifyRule& rule : rules)
        if (rule.centre == query.centreWord && RuleMatches(rule, query, pieces))
            return pieces;
    return nullptr;
}

void BM_FindRuleAgainstScan(benchmark::State& state)
{
    cVYRTransmogrifyRuleSet set;
    _TileRulesLoad(set);
    std::vector<TransmogrifyRule> plain;
    std::vector<Uint32> centres;
    for (const auto& [key, rule] : set.GetRules())
    {
        plain.push_back(rule);
        centres.push_back(key);
    }
    // Three lookups in four are for a shape the rules know.
    std::mt19937 rng(5);
    std::uniform_int_distribution<size_t> pick(0, centres.size() - 1);
    std::uniform_int_distribution<Uint32> word(0, 0x03030303);
    std::vector<Uint32> words(kTileRulesQueries * 25);
    for (size_t q = 0; q < kTileRulesQueries; ++q)
    {
        for (size_t cell = 0; cell < 25; ++cell)
            words[q * 25 + cell] = word(rng) & 0x03030303;
        if (q % 4 != 3)
            words[q * 25] = centres[pick(rng)];
    }
    sPairedTimes times;
    size_t found = 0, scanned = 0;
    for (auto _ : state)
        for (size_t first = 0; first < kTileRulesQueries; first += kTileRulesStretch)
        {
            const size_t last = std::min(kTileRulesQueries, first + kTileRulesStretch);
            const cTileRulesClock::time_point start = cTileRulesClock::now();
            for (size_t q = first; q < last; ++q)
            {
                cBenchTileRuleQuery query(&words[q * 25]);
                const std::vector<TransmogrifyPiece>* pieces = nullptr;
                found += set.FindRule(query, pieces) ? 1 : 0;
            }
            const cTileRulesClock::time_point middle = cTileRulesClock::now();
            for (size_t q = first; q < last; ++q)
            {
                cBenchTileRuleQuery query(&words[q * 25]);
                scanned += _TileRulesScan(plain, query) ? 1 : 0;
            }
            times.ours += middle - start;
            times.reference += cTileRulesClock::now() - middle;
        }
    if (found != scanned)
        state.SkipWithError("the index and the scan disagree");
    benchmark::DoNotOptimize(found);
    state.counters["rules"] = static_cast<double>(set.GetRules().size());
    times.Report(state);
}
BENCHMARK(BM_FindRuleAgainstScan)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
