// Laying networks and building them. Each pair is timed in the same run; the counters give
// both times per iteration and the ratio (ours over the reference).
#include "tests/gameui/View3DWinDefaults.h"
#include "app/cVYRAnimationTickManager.h"
#include "bench/support/BenchStandIn.h"
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYRDemolition.h"
#include "city/cVYROccupantManager.h"
#include "framework/cKWFrameWork.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/cVYRRoadConstructionJob.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "networks/placement/cVYRIntersectionPlacementControl.h"
#include "networks/placement/cVYRNetworkHeightSolver.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkTypeRules.h"
#include "networks/rules/cVYRTileRuleQuery.h"
#include "networks/rules/cVYRTransmogrifyRuleSet.h"
#include "networks/underground/cVYRSubwayCustomView.h"
#include "terrain/cITRNTerrain.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/PXClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

using cNetworkBenchClock = std::chrono::steady_clock;

// ---- Road construction jobs ----

constexpr Uint32 kRoadJobBenchJobs = 100;
constexpr Uint32 kRoadJobBenchPieces = 20;
// A thousand ticks of 16 ms make 16 seconds of program time. With one second per piece the plain
// loop opens a piece at the first tick where at least 1000 ms have passed, which is the 63rd (63 x
// 16 = 1008). So it opens 15 of a run's 20 pieces (15 x 63 = 945 ticks) and does not run out of
// work before the ticks end.
constexpr Uint32 kRoadJobBenchTicks = 1000;
constexpr Uint64 kRoadJobBenchFrameMs = 16;
constexpr Float32 kRoadJobBenchSeconds = 1.0f;

// Program time that moves only when the benchmark moves it, a frame per tick.
class cRoadJobBenchTime final : public cIPXClockSource
{
public:
    // Installing the clock returns the one it replaces, which the destructor puts back. Objects of
    // this class must therefore be destroyed in the reverse order of their making. Copying is
    // deleted because a copy's destructor would restore the previous source while the first object
    // is still in use.
    cRoadJobBenchTime() : mpPrevious(PXSetClockSource(this)) {}
    ~cRoadJobBenchTime() { PXSetClockSource(mpPrevious); }
    cRoadJobBenchTime(const cRoadJobBenchTime&) = delete;
    cRoadJobBenchTime& operator=(const cRoadJobBenchTime&) = delete;
    Uint64 GetMonotonicNanoseconds() override { return mNanoseconds; }
    // Calendar time is not simulated: the seconds stay at zero and the local time reports failure,
    // so just the monotonic reading moves.
    Sint64 GetCalendarSeconds() override { return 0; }
    bool GetLocalTime(sPXCalendarTime&) override { return false; }
    // Milliseconds become nanoseconds here: a frame of 16 adds 16,000,000. The durations of the
    // benchmark come from the steady clock, so moving this one does not disturb them.
    void AdvanceMilliseconds(Uint64 ms) { mNanoseconds += ms * 1000000u; }

private:
    cIPXClockSource* mpPrevious;
    // Starts at one second, so a reading taken before the first advance is not zero.
    Uint64 mNanoseconds = 1000000000u;
};

// Makes a flat piece one cell (16 units) square, with the job as its row and the index as its
// column. Piece 2 of job 3 covers x from 32 to 48 and z from 48 to 64, so no two pieces of a run
// overlap. Both halves of the benchmark build their pieces here and so work on equal input.
cKWRefPtr<cIVYRNetworkOccupant> RoadJobBenchPiece(Uint32 job, Uint32 i)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    const Float32 x = 16.0f * i, z = 16.0f * job;
    const Float32 corners[4][3] = {{x, 0, z}, {x, 0, z + 16}, {x + 16, 0, z + 16}, {x + 16, 0, z}};
    piece->InitWithCorners(corners);
    piece->AsOccupant()->SetFlagAndNotify(false, false);
    return piece;
}

// The same pieces and their timers, worked through without a job.
struct sRoadJobBenchPlain
{
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> pieces;
    cPXTimer timer{cPXTimer::kMilliseconds};
    // Index of the next piece to open. It equals pieces.size() once the run is finished, and the
    // tick loop tests for that before it indexes.
    Uint32 current = 0;
};

// 100 jobs of 20 pieces each advanced by 1,000 ticks, against a plain loop that opens the same
// pieces by the same timers.
void BM_RoadConstructionJobTicks(benchmark::State& state)
{
    // The framework lives on this stack frame while a global pointer refers to it. The teardown at
    // the end therefore clears that pointer before the function returns, after shutting down and
    // removing the tick service in the reverse of the order used here.
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cVYRAnimationTickManager> ticks(new cVYRAnimationTickManager());
    frameWork.AddSystemService(ticks);
    ticks->Init();
    // From here until the function ends, program time stands still except where the two tick loops
    // advance it.
    cRoadJobBenchTime time;
    sPairedTimes times;
    for (auto _ : state)
    {
        // Jobs are used up by a run, so each iteration makes new ones. That work lies outside the
        // two start/stop pairs and does not enter the ratio, although the library's own iteration
        // time does include it.
        std::vector<cKWRefPtr<cVYRRoadConstructionJob>> jobs;
        for (Uint32 j = 0; j < kRoadJobBenchJobs; ++j)
        {
            cKWRefPtr<cVYRRoadConstructionJob> job(new cVYRRoadConstructionJob());
            job->Init(1, kRoadJobBenchSeconds, 32.0f, 0, 0, 1);
            cVYRConstructionPieceList pieces;
            std::vector<VYRConstructionSegment> segments;
            std::vector<VYRConstructionCell> cells;
            for (Uint32 i = 0; i < kRoadJobBenchPieces; ++i)
            {
                // Pieces, segments and cells are filled in step: entry i of each belongs to piece
                // i, and the segment names that one piece as both its first and second index. The
                // three lists must keep the same order for AddPath.
                pieces.push_back(RoadJobBenchPiece(j, i));
                segments.push_back({i, i, 0});
                cells.push_back({static_cast<Sint32>(i), static_cast<Sint32>(j)});
            }
            job->AddPath(pieces, segments, cells);
            job->Start();
            jobs.push_back(job);
        }
        const cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        for (Uint32 t = 0; t < kRoadJobBenchTicks; ++t)
        {
            // The clock moves before the jobs are called, so all 100 jobs of a tick see the same
            // time, already advanced by the frame they are told about. The plain loop does the
            // same.
            time.AdvanceMilliseconds(kRoadJobBenchFrameMs);
            for (const cKWRefPtr<cVYRRoadConstructionJob>& job : jobs)
                job->OnAnimationTick(kRoadJobBenchFrameMs);
        }
        times.ours += cNetworkBenchClock::now() - start;
        // Finishing and releasing the jobs happens after the clock has been read, so the pieces
        // left over after 1,000 ticks cost the measured side nothing.
        for (const cKWRefPtr<cVYRRoadConstructionJob>& job : jobs)
            job->Finish();
        jobs.clear();

        std::vector<sRoadJobBenchPlain> plain(kRoadJobBenchJobs);
        for (Uint32 j = 0; j < kRoadJobBenchJobs; ++j)
        {
            for (Uint32 i = 0; i < kRoadJobBenchPieces; ++i)
                plain[j].pieces.push_back(RoadJobBenchPiece(j, i));
            // The timers start at whatever program time the first half has left behind. That is
            // harmless, since the loop below reads just the time elapsed since this call.
            plain[j].timer.Start();
        }
        // The same constant that was given to the jobs, in milliseconds: 1.0 x 1000 = 1000.
        // Deriving it keeps both sides at one pace if the constant is changed.
        const Uint32 pieceMs = static_cast<Uint32>(kRoadJobBenchSeconds * 1000);
        const cNetworkBenchClock::time_point middle = cNetworkBenchClock::now();
        for (Uint32 t = 0; t < kRoadJobBenchTicks; ++t)
        {
            time.AdvanceMilliseconds(kRoadJobBenchFrameMs);
            for (sRoadJobBenchPlain& run : plain)
                if (run.current < run.pieces.size() && run.timer.GetElapsedTime() >= pieceMs)
                {
                    // The index moves on as the piece is handed over, and the timer restarts from
                    // the current tick. The overshoot is not carried on: a piece opened at 1008 ms
                    // gives the next one a full 1000 ms from there, so the next opens at 2016.
                    VYRFinishPiece(run.pieces[run.current++].get());
                    run.timer.Start();
                }
        }
        times.reference += cNetworkBenchClock::now() - middle;
    }
    times.Report(state);
    // Undoes the setup in reverse: the service is shut down, then taken out of the framework, and
    // last the global pointer to the local framework is cleared.
    ticks->Shutdown();
    frameWork.RemoveSystemService(ticks);
    KWSetFrameWork(nullptr);
}
BENCHMARK(BM_RoadConstructionJobTicks)->Unit(benchmark::kMillisecond);

// ---- end of road construction jobs ----

// Road's tile rules, read once: straights and dead ends in every turn.
void NetworkBenchRoadRules()
{
    // Writes to the global rule tables, so the effect outlives the caller. The old sets are
    // cleared first, which makes repeated calls leave exactly one set for the road instead of
    // adding another each time.
    gNetworkRulesLoaded = true;
    std::vector<std::unique_ptr<cVYRTransmogrifyRuleSet>>& sets =
        gNetworkTypeRules[kVYRNetworkRoad].tileRuleSets;
    sets.clear();
    sets.push_back(std::make_unique<cVYRTransmogrifyRuleSet>());
    // Two rules, each a shape line that begins with 1 and a result line that begins with 3. The
    // four codes after the 1 stand for the sides: 2,0,2,0 joins two opposite sides and gives piece
    // 0x100, while 2,0,0,0 joins one side and gives piece 0x200.
    sets.back()->LoadText("#Transmogrify\n1,2,0,2,0\n3,0,0x100,0,0\n1,2,0,0,0\n3,0,0x200,0,0\n");
}

// --- Preview solve of a drag ---------------------------------------------------------------

constexpr Sint32 kPlacementDragCells = 100;

// A tool over a flat city of its own size, without terrain or occupants.
class cBenchPlacementTool final : public cVYRNetworkPlacementTool
{
public:
    explicit cBenchPlacementTool(Uint32 cells) : cVYRNetworkPlacementTool(0)
    {
        // Init runs first and the sizes are written afterwards, so the values set here are the
        // ones that stay. Vertices bound the cells on both ends, hence one more per side: 256
        // cells have 257 vertices.
        Init();
        mCellsX = mCellsZ = cells;
        mVerticesX = mVerticesZ = cells + 1;
        NetworkBenchRoadRules();
    }
    // Without a city no lot stands on the path.
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
};

// A preview solve of a straight 100-cell road on flat ground, as each cell the pointer crosses
// asks for, against filling a map with the same records and looking up each cell's 5x5
// neighbourhood in it.
void BM_PreviewSolveOfStraightDrag(benchmark::State& state)
{
    cKWRefPtr<cBenchPlacementTool> tool(new cBenchPlacementTool(256));
    // Both ends belong to the drag, hence the minus one: cells 10 to 109 are 100 cells, which the
    // check after the loop compares with the solved count.
    const std::vector<VYRNetworkCell> points = {{10, 10}, {10 + kPlacementDragCells - 1, 10}};
    std::unordered_map<Uint32, VYRNetworkCellRecord> reference;
    sPairedTimes times;
    Uint64 found = 0;
    for (auto _ : state)
    {
        cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        // Resetting and handing over the points are part of a pointer move, so they are timed with
        // the solve. One tool serves all iterations, and without the reset a solve would start on
        // the state of the last one.
        tool->Reset();
        tool->SetDragPoints(points);
        tool->SolveAndBuild(false, true, false, 0);
        times.ours += cNetworkBenchClock::now() - start;

        start = cNetworkBenchClock::now();
        // The map is emptied rather than made anew, to match the tool on the other side, which is
        // also kept from run to run.
        reference.clear();
        for (Sint32 i = 0; i < kPlacementDragCells; ++i)
        {
            VYRNetworkCellRecord& record = reference[VYRPackCellKey(10 + i, 10)];
            record.x = static_cast<Uint32>(10 + i);
            record.z = 10;
        }
        // Makes 100 x 25 = 2,500 lookups. Just the row dz = 0 holds records: an inner cell finds
        // 5, the two end cells find 3 and their neighbours 4, so a run adds 500 - 6 = 494 hits.
        for (Sint32 i = 0; i < kPlacementDragCells; ++i)
            for (Sint32 dz = -2; dz <= 2; ++dz)
                for (Sint32 dx = -2; dx <= 2; ++dx)
                    found += reference.count(VYRPackCellKey(10 + i + dx, 10 + dz));
        times.reference += cNetworkBenchClock::now() - start;
    }
    // Without a use of the sum the compiler could drop the lookups and leave the reference nearly
    // empty.
    benchmark::DoNotOptimize(found);
    // Looks at the last solve. A drag that was cut short would have done less work than the
    // reference and make the ratio meaningless, so the run is reported as an error instead.
    if (tool->GetSolvedCount() != kPlacementDragCells)
        state.SkipWithError("the drag was not solved whole");
    times.Report(state);
}
BENCHMARK(BM_PreviewSolveOfStraightDrag)->Unit(benchmark::kMicrosecond);

// Tile rules: a million lookups on 500 expanded rules through the index by centre word, against
// a scan of the same rules in a plain vector. The index tests only the rules of the cell's
// shape, so the ratio stays far below 1.
constexpr size_t kTileRulesWanted = 500;
// The queries are cut into stretches of 10,000, and index and scan take turns on each stretch: 100
// turns per iteration. A change in the machine's speed during the run then falls on both sides and
// not on one alone.
constexpr size_t kTileRulesQueries = 1000000;
constexpr size_t kTileRulesStretch = 10000;

// The words of the 25 neighbourhood cells, fixed for one lookup.
class cBenchTileRuleQuery : public cVYRTileRuleQuery
{
public:
    // Borrows 25 words and copies none but the first, so the array must outlive the query. Word 0
    // is the cell itself and becomes the centre word by which rules are chosen; words 1 to 24 are
    // its neighbours.
    explicit cBenchTileRuleQuery(const Uint32* cellWords)
        : cVYRTileRuleQuery(0, 0, nullptr, 0, true), mWords(cellWords)
    {
        centreWord = cellWords[0];
    }
    bool CanPlacePieceAt(Uint8) override { return true; }
    // The cell number is used as an index without a check and has to be below 25, the stretch of
    // words that belongs to one query.
    void GetEdgeWord(Uint8 cell, Uint32& out) override { out = mWords[cell]; }

private:
    const Uint32* mWords;
};

const char* const kTileRulesCodes[] = {"0", "1", "2", "3", "10", "12", "21", "32"};

// Writes a rule text of three lines per rule: four random side codes, a condition on one neighbour
// that fixes one side and leaves three as "?", and a result. The generator is passed by reference
// and drawn from in a fixed order, so equal seeds give equal texts, and a longer text begins with
// the same rules as a shorter one.
std::string _TileRulesText(size_t rules, std::mt19937& rng)
{
    std::uniform_int_distribution<size_t> code(0, std::size(kTileRulesCodes) - 1);
    // Cell 0 is left out because it is the centre, which the first line of the rule already
    // describes.
    std::uniform_int_distribution<int> cell(1, 24);
    std::string text = "#Transmogrify\n";
    for (size_t r = 0; r < rules; ++r)
    {
        text += "1";
        for (int side = 0; side < 4; ++side)
            text += std::string(",") + kTileRulesCodes[code(rng)];
        text += "\n2," + std::to_string(cell(rng)) + ",?," + kTileRulesCodes[code(rng)] + ",?,?\n";
        // The decimal digits are put behind 0x as they are, so rule 25 gets the text 0x1025. The
        // numbers stay distinct, since different digits are also different in hexadecimal.
        text += "3,0,0x" + std::to_string(1000 + r) + ",0,0\n";
    }
    return text;
}

// Rules are added until the expansion reaches the count wanted.
void _TileRulesLoad(cVYRTransmogrifyRuleSet& set)
{
    // One written rule can expand into several, so the number needed is found by trying. Each pass
    // seeds the generator again with 11 and thus repeats the earlier rules and appends two. The
    // loop has no other way out than reaching 500 expanded rules.
    for (size_t rules = 40;; rules += 2)
    {
        std::mt19937 rng(11);
        set.LoadText(_TileRulesText(rules, rng));
        if (set.GetRules().size() >= kTileRulesWanted)
            return;
    }
}

// Kept out of line so that the compiler cannot merge the scan into the timed loop. The first
// matching rule in vector order wins, and null means that none matched.
[[gnu::noinline]] const std::vector<TransmogrifyPiece>*
_TileRulesScan(const std::vector<TransmogrifyRule>& rules, cVYRTileRuleQuery& query)
{
    const std::vector<TransmogrifyPiece>* pieces = nullptr;
    // The centre word is compared first, so RuleMatches runs just for rules of the cell's shape.
    // The scan still has to walk past all the others, and that walk is the cost the index saves.
    for (const TransmogrifyRule& rule : rules)
        if (rule.centre == query.centreWord && RuleMatches(rule, query, pieces))
            return pieces;
    return nullptr;
}

void BM_FindRuleAgainstScan(benchmark::State& state)
{
    cVYRTransmogrifyRuleSet set;
    _TileRulesLoad(set);
    // A copy of the expanded rules in the order in which the set yields them, with their keys
    // beside them. A key is stored once per rule, so a shape with many rules is also drawn more
    // often for the queries below.
    std::vector<TransmogrifyRule> plain;
    std::vector<Uint32> centres;
    for (const auto& [key, rule] : set.GetRules())
    {
        plain.push_back(rule);
        centres.push_back(key);
    }
    // Three lookups in four are for a shape the rules know.
    std::mt19937 rng(5);
    // The upper bound is inclusive, hence the minus one. The list cannot be empty, because
    // _TileRulesLoad returns only with at least 500 rules.
    std::uniform_int_distribution<size_t> pick(0, centres.size() - 1);
    std::uniform_int_distribution<Uint32> word(0, 0x03030303);
    // All words are drawn before the timing starts, 25 per query. At four bytes each, a million
    // queries take about 100 MB, so the query count also sets the memory needed.
    std::vector<Uint32> words(kTileRulesQueries * 25);
    for (size_t q = 0; q < kTileRulesQueries; ++q)
    {
        // The mask keeps the two low bits of each byte, so all four sides lie between 0 and 3: a
        // drawn 0x0205ff01 becomes 0x02010301. The range of the distribution alone limits the top
        // byte but not the lower ones.
        for (size_t cell = 0; cell < 25; ++cell)
            words[q * 25 + cell] = word(rng) & 0x03030303;
        // Queries 3, 7, 11 and so on keep their random centre, which may still meet a known shape
        // by chance. The others get the key of a rule, but random neighbours, so a known shape
        // does not have to end in a match.
        if (q % 4 != 3)
            words[q * 25] = centres[pick(rng)];
    }
    sPairedTimes times;
    size_t found = 0, scanned = 0;
    for (auto _ : state)
        for (size_t first = 0; first < kTileRulesQueries; first += kTileRulesStretch)
        {
            const size_t last = std::min(kTileRulesQueries, first + kTileRulesStretch);
            const cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
            for (size_t q = first; q < last; ++q)
            {
                // The query object is built inside the loop on both sides, so its cost is part of
                // both times and does not favour either.
                cBenchTileRuleQuery query(&words[q * 25]);
                const std::vector<TransmogrifyPiece>* pieces = nullptr;
                found += set.FindRule(query, pieces) ? 1 : 0;
            }
            // One reading ends the first half and begins the second, so no time between them is
            // lost or counted twice.
            const cNetworkBenchClock::time_point middle = cNetworkBenchClock::now();
            for (size_t q = first; q < last; ++q)
            {
                cBenchTileRuleQuery query(&words[q * 25]);
                scanned += _TileRulesScan(plain, query) ? 1 : 0;
            }
            times.ours += middle - start;
            times.reference += cNetworkBenchClock::now() - middle;
        }
    // Compares how many queries found a rule, summed over all iterations. It does not compare
    // which pieces were found.
    if (found != scanned)
        state.SkipWithError("the index and the scan disagree");
    benchmark::DoNotOptimize(found);
    // The number of rules really loaded, which can lie above 500 because the last pass may
    // overshoot.
    state.counters["rules"] = static_cast<double>(set.GetRules().size());
    times.Report(state);
}
BENCHMARK(BM_FindRuleAgainstScan)->Unit(benchmark::kMillisecond);

// --- Committing a drag ---------------------------------------------------------------------

constexpr Sint32 kCommitBenchCells = 200;
constexpr Sint32 kCommitBenchCitySize = 256;

// A city that answers only its occupant manager and its demolition service.
class cCommitBenchCity final : public cVYRCity
{
public:
    // The demolition service is owned by the city, while the occupant manager is a plain pointer
    // that the benchmark sets and keeps alive. Other subsystems come back as null.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemOccupantManager)
            return occupants;
        return which == kVYRSubsystemDemolition ? demolition.get() : nullptr;
    }
    cIVYRCitySubsystem* occupants = nullptr;
    cKWRefPtr<cVYRDemolition> demolition{new cVYRDemolition()};
};

// Makes a road piece on cell (x, z), marked as road by its type bit. Cell (20, 20) gives corners
// from 320 to 336 on both axes.
cKWRefPtr<cVYRNetworkOccupant> CommitBenchPiece(Sint32 x, Sint32 z)
{
    cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
    const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
    const Float32 corners[4][3] = {
        {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
    static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(1u << kVYRNetworkRoad);
    piece->InitWithCorners(corners);
    return piece;
}

// Committing a straight 200-cell road (its pieces solved, made and filed, the construction job
// started) against making and filing 200 plain road pieces directly.
void BM_CommitOfStraightRoad(benchmark::State& state)
{
    // The order of the setup matters. The city needs its occupant manager before
    // CacheCitySubsystems, since that is when the subsystems are taken from the registered city,
    // and the demolition service and the tool are initialised after that.
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cVYRAnimationTickManager> ticks(new cVYRAnimationTickManager());
    frameWork.AddSystemService(ticks);
    ticks->Init();
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    // Sizes are in world units: 256 cells x 16 = 4096 per side.
    occupants->SetSize(kCommitBenchCitySize * 16.0f, kCommitBenchCitySize * 16.0f);
    occupants->Init();
    cKWRefPtr<cCommitBenchCity> city(new cCommitBenchCity());
    city->SetCitySize(kCommitBenchCitySize * 16.0f, kCommitBenchCitySize * 16.0f);
    city->occupants = occupants;
    SetVYRCity(city);
    CacheCitySubsystems();
    city->demolition->Init();
    NetworkBenchRoadRules();
    cKWRefPtr<cVYRNetworkPlacementTool> tool(new cVYRNetworkPlacementTool(kVYRNetworkRoad));
    tool->Init();
    // The road covers cells 20 to 219 of row 20, well inside the 256 cells of the city. The
    // reference files its pieces on the same cells.
    const std::vector<VYRNetworkCell> points = {{20, 20}, {20 + kCommitBenchCells - 1, 20}};
    sPairedTimes times;
    Uint32 solved = 0;
    for (auto _ : state)
    {
        cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        tool->Reset();
        tool->SetDragPoints(points);
        // First argument true and second false, the opposite of the preview benchmarks: this call
        // builds the road, where the previews just solve it.
        tool->SolveAndBuild(true, false, false, kVYRNetworkRoad);
        times.ours += cNetworkBenchClock::now() - start;
        // The count is read before the tool is reset for the next round.
        solved = tool->GetSolvedCount();
        tool->Reset();
        // The city is emptied after each half, outside the timed parts. Otherwise the second half,
        // and each later iteration, would lay its road over pieces that are already there.
        occupants->RemoveOccupants(nullptr, true, 0);

        start = cNetworkBenchClock::now();
        // Making the piece is timed together with filing it, because the commit on the other side
        // also has to create its own pieces.
        for (Sint32 i = 0; i < kCommitBenchCells; ++i)
            occupants->InsertOccupant(CommitBenchPiece(20 + i, 20)->AsOccupant(), 1);
        times.reference += cNetworkBenchClock::now() - start;
        occupants->RemoveOccupants(nullptr, true, 0);
    }
    if (solved != kCommitBenchCells)
        state.SkipWithError("the road was not built whole");
    times.Report(state);
    // The tool goes first, while the city, its managers and the rules still exist. After it the
    // road's rules return to an empty entry, the services are shut down, and the city and
    // framework pointers are cleared before their objects leave scope.
    tool->Shutdown();
    tool.Reset();
    gNetworkTypeRules[kVYRNetworkRoad] = NetworkTypeRules();
    gNetworkRulesLoaded = false;
    city->demolition->Shutdown();
    occupants->Shutdown();
    ClearCitySubsystemCache();
    ClearVYRCity(city);
    ticks->Shutdown();
    frameWork.RemoveSystemService(ticks);
    KWSetFrameWork(nullptr);
}
BENCHMARK(BM_CommitOfStraightRoad)->Unit(benchmark::kMillisecond);

// --- end of committing a drag ---

} // namespace

// ---- Rule layouts and the height solver ----

namespace
{

// The drag has 100 cells with a road every tenth, tried against 500 rules. The word for a straight
// road along z is shared by the tool, the rules and the flat arrays of the reference, so the three
// agree on what a crossing is.
constexpr Uint32 kRuleLayoutBenchCells = 100;
constexpr Uint32 kRuleLayoutBenchRoadEvery = 10;
constexpr Uint32 kRuleLayoutBenchRules = 500;
constexpr Uint32 kRuleLayoutBenchZ = 50;
constexpr Uint32 kRuleLayoutBenchStraightZ = 0x02000200;
constexpr Sint32 kHeightBenchSide = 64;
constexpr Float32 kHeightBenchSlope = 1.0f;

// A tool over a plain city of records: the drag runs along x and crosses a road every ten cells.
class cRuleLayoutBenchTool : public cVYRNetworkPlacementTool
{
public:
    // Fills in by hand the state that a solve would leave behind: path, one plain segment per
    // cell, records and counts. Find() can then run the layout search alone, without timing a
    // solve.
    cRuleLayoutBenchTool() : cVYRNetworkPlacementTool(kVYRNetworkRail)
    {
        mCellsX = mCellsZ = 128;
        for (Uint32 x = 0; x < kRuleLayoutBenchCells; ++x)
        {
            mPathCells.push_back({static_cast<Sint32>(x), static_cast<Sint32>(kRuleLayoutBenchZ)});
            mSegments.push_back({x, x, kSegmentPlain});
            // Lets through x = 5, 15, 25 up to 95, which are ten roads. The others get no record,
            // so the search finds nothing there.
            if (x % kRuleLayoutBenchRoadEvery != kRuleLayoutBenchRoadEvery / 2)
                continue;
            VYRNetworkCellRecord& record =
                mCellRecords.FindOrInsert(VYRPackCellKey(x, kRuleLayoutBenchZ));
            record.x = x;
            record.z = kRuleLayoutBenchZ;
            record.occupant = new cVYRNetworkOccupant();
            record.typeMask = 1u << kVYRNetworkRoad;
            record.edges[kVYRNetworkRoad] = kRuleLayoutBenchStraightZ;
        }
        // The counts must agree with the number of segments and path cells pushed above.
        mSegmentCount = mStraightCount = mSolvedCount = kRuleLayoutBenchCells;
    }
    // The placement solve clears the queries before it looks for layouts.
    Uint32 Find()
    {
        mPendingQueries.clear();
        return FindRuleLayouts(kRuleLayoutBenchCells, kVYRNetworkRail);
    }
};

// The edge word rule i asks of the road at its origin: one rule in fifty fits a straight road.
Uint32 RuleLayoutBenchWord(Uint32 i)
{
    // Rules 49, 99 and so on to 499 fit, ten of the 500. The others put their number in the top
    // byte: rule 3 gives 0x03020002. From rule 256 on the shift drops the higher bits and words
    // repeat, but the low 24 bits stay 0x020002, so none of them can equal the straight road's
    // 0x02000200.
    return i % 50 == 49 ? kRuleLayoutBenchStraightZ : 0x00020002u + (i << 24);
}

void BM_FindRuleLayoutsAgainstLoop(benchmark::State& state)
{
    // Put in whole, as the rule text's reader leaves them: no reference to a rule stays open.
    gIntersectionRules.clear();
    for (Uint32 i = 0; i < kRuleLayoutBenchRules; ++i)
    {
        IntersectionRule rule;
        rule.id = 0x1000 + i;
        rule.autoPlace = 1;
        rule.networkMask = 1u << kVYRNetworkRoad;
        IntersectionCheck check;
        check.typeA = kVYRNetworkRoad;
        check.edgesA = RuleLayoutBenchWord(i);
        check.inFootprint = 0;
        check.multiOk = 1;
        // Each rule covers one cell, tagged 'a', and asks one thing of it: a road with the rule's
        // edge word. Matching a rule is thereby reduced to comparing one word, which is what the
        // reference loop does.
        rule.checks['a'] = check;
        rule.taggedCells = {{0, 0, 'a'}};
        rule.footprint = {{0, 0}};
        gIntersectionRules.Put(rule.id, rule);
    }
    cKWRefPtr<cRuleLayoutBenchTool> tool(new cRuleLayoutBenchTool());
    // The reference: the same cells and rule words in flat arrays.
    std::vector<Uint32> cellWords(kRuleLayoutBenchCells, 0);
    // Starts at 5 and steps by 10, the same cells that the tool's constructor gives a road.
    for (Uint32 x = kRuleLayoutBenchRoadEvery / 2; x < kRuleLayoutBenchCells;
         x += kRuleLayoutBenchRoadEvery)
        cellWords[x] = kRuleLayoutBenchStraightZ;
    std::vector<Uint32> ruleWords;
    // Copies the words out of the stored rules. Looking up 'a' with at() relies on all rules
    // having that check, which holds because the map was cleared and refilled above.
    for (const auto& [id, rule] : gIntersectionRules)
        ruleWords.push_back(rule.checks.at('a').edgesA);
    sPairedTimes times;
    size_t ours = 0, reference = 0;
    for (auto _ : state)
    {
        const cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        tool->Find();
        ours += tool->GetRuleLayouts().size();
        const cNetworkBenchClock::time_point middle = cNetworkBenchClock::now();
        // Counts runs of matching cells: a run opens at the first match and is counted at the next
        // cell without one. The roads stand apart, so each is a run of its own, and the last, at
        // 95, closes at 96. That makes ten per iteration, the number of layouts the tool has to
        // find.
        bool open = false;
        for (Uint32 x = 0; x < kRuleLayoutBenchCells; ++x)
        {
            bool matched = false;
            // Cells without a road are skipped, as 0 marks them. For the others all 500 words are
            // compared, with no early exit after a match.
            if (cellWords[x] != 0)
                for (const Uint32 word : ruleWords)
                    matched |= ((cellWords[x] ^ word) & 0xffffffffu) == 0;
            if (matched && !open)
                open = true;
            else if (!matched && open)
            {
                open = false;
                ++reference;
            }
        }
        benchmark::DoNotOptimize(reference);
        times.ours += middle - start;
        times.reference += cNetworkBenchClock::now() - middle;
    }
    // Both sums run over all iterations, so one differing run is enough to report an error.
    if (ours != reference)
        state.SkipWithError("the layouts and the loop disagree");
    times.Report(state);
    gIntersectionRules.clear();
}
BENCHMARK(BM_FindRuleLayoutsAgainstLoop)->Unit(benchmark::kMicrosecond);

Uint32 HeightBenchId(Sint32 x, Sint32 z)
{
    // Row by row numbering: vertex (32, 32) is 32 x 64 + 32 = 2080. The solver uses it as a
    // point's id and the loop as an array index, so both address the same vertex.
    return static_cast<Uint32>(z * kHeightBenchSide + x);
}

// A few fixed heights; every other vertex starts at the height it would like.
Float32 HeightBenchFixed(Sint32 x, Sint32 z, bool& fixed)
{
    // Fixes 0 at (0, 0), 40 at (63, 63) and 20 at (32, 10). The heights can be reached with a
    // slope of 1 per step: the tightest pair, 20 high, is 42 steps apart. The value returned for
    // other vertices has no meaning, and callers must look at the flag first.
    fixed = (x == 0 && z == 0) || (x == 63 && z == 63) || (x == 32 && z == 10);
    return x == 63 ? 40.0f : x == 32 ? 20.0f : 0.0f;
}

void BM_HeightSolveAgainstRelaxation(benchmark::State& state)
{
    const Sint32 n = kHeightBenchSide;
    sPairedTimes times;
    Float32 checksum = 0.0f;
    std::vector<Float32> low(static_cast<size_t>(n * n)), high(low.size());
    // One solver serves every run, as the tool keeps its solvers and the loop its arrays.
    cVYRNetworkHeightSolver solver;
    for (auto _ : state)
    {
        const cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        {
            solver.Reset();
            solver.Begin(-1000.0f, 1000.0f);
            for (Sint32 z = 0; z < n; ++z)
                for (Sint32 x = 0; x < n; ++x)
                {
                    // Points are entered before any slope limit refers to them. The free ones ask
                    // for height 10, the fixed ones for their own.
                    bool fixed = false;
                    const Float32 h = HeightBenchFixed(x, z, fixed);
                    if (fixed)
                        solver.AddFixedPoint(HeightBenchId(x, z), h);
                    else
                        solver.EnsurePoint(HeightBenchId(x, z), 10.0f);
                }
            for (Sint32 z = 0; z < n; ++z)
                for (Sint32 x = 0; x < n; ++x)
                {
                    // Links go just to the right and the next row, so each pair of neighbours is
                    // entered once. On 64 x 64 vertices that makes 2 x 64 x 63 = 8,064 limits; the
                    // tests keep the last column and row from reaching outside.
                    if (x + 1 < n)
                        solver.AddSlopeLimit(HeightBenchId(x, z), HeightBenchId(x + 1, z),
                                             kHeightBenchSlope);
                    if (z + 1 < n)
                        solver.AddSlopeLimit(HeightBenchId(x, z), HeightBenchId(x, z + 1),
                                             kHeightBenchSlope);
                }
            if (!solver.Solve())
                state.SkipWithError("the solve failed");
            // One height, from the middle of the grid, is read back and added up, so that the
            // result of the solve is used.
            Float32 h = 0.0f;
            solver.GetHeight(HeightBenchId(n / 2, n / 2), h);
            checksum += h;
        }
        const cNetworkBenchClock::time_point middle = cNetworkBenchClock::now();
        // Each vertex is clamped by its neighbours until nothing changes.
        for (Sint32 z = 0; z < n; ++z)
            for (Sint32 x = 0; x < n; ++x)
            {
                // Fixed vertices start with equal bounds and free ones with the widest range, the
                // same -1000 to 1000 that the solver was given.
                bool fixed = false;
                const Float32 h = HeightBenchFixed(x, z, fixed);
                low[HeightBenchId(x, z)] = fixed ? h : -1000.0f;
                high[HeightBenchId(x, z)] = fixed ? h : 1000.0f;
            }
        // Sweeps until a whole pass changes nothing. The bounds close in from the fixed vertices:
        // at (32, 32) the lower one is the largest of 0 - 64, 40 - 62 and 20 - 22, so -2, and the
        // upper one is 20 + 22 = 42. The loop yields the range open to a vertex, not a chosen
        // height.
        for (bool changed = true; changed;)
        {
            changed = false;
            for (Sint32 z = 0; z < n; ++z)
                for (Sint32 x = 0; x < n; ++x)
                {
                    const Uint32 v = HeightBenchId(x, z);
                    const Sint32 around[4][2] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
                    for (const auto& a : around)
                    {
                        if (a[0] < 0 || a[1] < 0 || a[0] >= n || a[1] >= n)
                            continue;
                        const Uint32 u = HeightBenchId(a[0], a[1]);
                        // A vertex may lie at most one slope step below or above its neighbour.
                        // Taking the maximum and minimum means that a lower bound can just rise
                        // and an upper one just fall, which is why the sweeps come to an end. New
                        // values are written in place and already serve the next vertex of the
                        // same sweep.
                        const Float32 l = std::max(low[v], low[u] - kHeightBenchSlope);
                        const Float32 h = std::min(high[v], high[u] + kHeightBenchSlope);
                        changed |= l != low[v] || h != high[v];
                        low[v] = l;
                        high[v] = h;
                    }
                }
        }
        checksum += low[HeightBenchId(n / 2, n / 2)];
        times.ours += middle - start;
        times.reference += cNetworkBenchClock::now() - middle;
    }
    benchmark::DoNotOptimize(checksum);
    times.Report(state);
}
BENCHMARK(BM_HeightSolveAgainstRelaxation)->Unit(benchmark::kMillisecond);

} // namespace

// --- Preview solve of a drag across a lake --------------------------------------------------

namespace
{

constexpr Uint32 kLakeBenchCells = 128;
constexpr Sint32 kLakeBenchDrag = 60;
constexpr Sint32 kLakeBenchWater = 40;

// Land at 20 with, when wet, a lake of surface 10 over the cells x = 20..59 of rows 0..19.
class cLakeBenchTerrain final : public cBenchStandIn<cTestTerrain>
{
public:
    explicit cLakeBenchTerrain(bool wet) : mbWet(wet) {}
    // Gives 20 at any position, the lake included; the lake bed shows in the vertex heights.
    Float32 GetAltitude(Float32, Float32) const override { return 20.0f; }
    bool CellHasWater(Uint32 x, Uint32 z) const override
    {
        return mbWet && x >= 20 && x < 20 + kLakeBenchWater && z < 20;
    }
    // Calls that would level or change the ground do nothing, here and at the end of the class, so
    // all iterations meet the same terrain.
    void AddLevelledCell(Sint32, Sint32, Float32) override {}
    void RemoveLevelledCell(Sint32, Sint32) override {}
    Uint32 GetCellCountX() const override { return kLakeBenchCells; }
    Uint32 GetCellCountZ() const override { return kLakeBenchCells; }
    Float32 GetVertexAltitude(Uint32 x, Uint32 z) const override
    {
        return _Wet(x, z) ? 2.0f : 20.0f;
    }
    Float32 GetVertexAltitudeByIndex(Uint32 index) const override
    {
        // Rows hold 129 vertices, one more than cells. Index 1310 is 10 x 129 + 20, so vertex (20,
        // 10), which is wet and lies at 2.
        return GetVertexAltitude(index % (kLakeBenchCells + 1), index / (kLakeBenchCells + 1));
    }
    Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const override
    {
        const Uint32 x = index % (kLakeBenchCells + 1), z = index / (kLakeBenchCells + 1);
        // The surface is at 10 over the lake, 8 above its bed. Over dry vertices it equals the
        // ground at 20.
        return _Wet(x, z) ? 10.0f : 20.0f;
    }
    bool IsVertexWet(Uint32 x, Uint32 z) const override { return _Wet(x, z); }
    void SetRectAltitude(const KWRect&, Float32, bool, Uint32) override {}
    void SetVertexAltitude(Uint32, Uint32, Float32) override {}
    void NotifyChanged(bool, bool, const KWRect*, Uint32) override {}

private:
    bool _Wet(Uint32 x, Uint32 z) const
    {
        // Vertices go one further than cells: the wet cells 20 to 59 are bounded by vertices 20 to
        // 60, and rows 0 to 19 by vertices 0 to 20. Hence <= here where CellHasWater has <.
        return mbWet && x >= 20 && x <= 20 + kLakeBenchWater && z <= 20;
    }
    bool mbWet;
};

class cLakeBenchTool final : public cVYRNetworkPlacementTool
{
public:
    // The terrain is handed in from outside and must outlive the tool. Sizes and terrain are
    // written after Init, so they are what the solves use.
    explicit cLakeBenchTool(cITRNTerrain* terrain) : cVYRNetworkPlacementTool(0)
    {
        Init();
        mCellsX = mCellsZ = kLakeBenchCells;
        mVerticesX = mVerticesZ = kLakeBenchCells + 1;
        const Sint32 w = static_cast<Sint32>(mVerticesX);
        // Steps between vertex indices, built from the row length: 1 is the next vertex in a row,
        // w the same place in the next row, w + 1 the diagonal. They depend on the width, so they
        // have to be set again after mVerticesX changes; here w is 129.
        const Sint32 offsets[16] = {w + 1, w, w, 0, 0, 1, 1, w + 1, 1, 1, w + 1, w + 1, w, w, 0, 0};
        std::copy(std::begin(offsets), std::end(offsets), mVertexStepOffsets);
        mpTerrain = terrain;
    }
    size_t BridgeCount() const { return mBridgeCandidates.size(); }
    // No tile rules or lots are loaded: every run keeps a piece on both sides of the pair.
    Uint32 SolvePieces(Uint32, Uint32) override { return mSolvedCount; }
    // Leaves the count as it is, so no highlight can shorten the drag.
    Uint32 UpdateHighlights(Uint32 count) override { return count; }
};

// A preview solve of a 60-cell road whose middle 40 cells cross a lake (the crossing search,
// the bridge layout and its pieces), against the same drag over dry land. Each solve is a move
// of the drag that keeps the bridge, as most moves over a lake do: the bridge's pieces are the
// last move's.
void BM_PreviewSolveAcrossALake(benchmark::State& state)
{
    NetworkTypeRules& road = gNetworkTypeRules[0];
    // The road's tuning and bridge list are global and used by other benchmarks too, so both are
    // saved here and put back at the end.
    const NetworkTuning savedTuning = road.tuning;
    const std::vector<BridgeEntry> savedBridges = road.bridgeEntries;
    road.extentA = road.extentB = 1;
    road.tuning.angleA = 1.0f;
    // Steeper than the far bank: no tunnel is looked for there.
    road.tuning.tuningAngle1 = 1.2f;
    BridgeEntry bridge;
    bridge.minLength = 4;
    bridge.usableOverWater = 1;
    bridge.waterClearance = 12.0f;
    // End ramps, pylons every four runs and cables shaped between them.
    bridge.endRuns = 1;
    bridge.endPieces = {{1, 0}};
    bridge.endProfile = {4.0f, 0.0f};
    bridge.pylonSpacing = 4;
    bridge.pylonRuns = 1;
    bridge.pylonPieces = {{3, 0}};
    bridge.panelTexture1 = bridge.panelTexture2 = 4;
    bridge.spanSag = 0.3f;
    road.bridgeEntries = {bridge};
    gNetworkRulesLoaded = true;
    // Declared before the tools that point to them, and so destroyed after them.
    cLakeBenchTerrain lake(true), land(false);
    cKWRefPtr<cLakeBenchTool> wet(new cLakeBenchTool(&lake));
    cKWRefPtr<cLakeBenchTool> dry(new cLakeBenchTool(&land));
    // Cells 10 to 69 of row 10. The first 10 are on land, 20 to 59 on the lake and the last 10 on
    // land again, so there is one crossing with a bank on either side.
    const std::vector<VYRNetworkCell> points = {{10, 10}, {10 + kLakeBenchDrag - 1, 10}};
    sPairedTimes times;
    for (auto _ : state)
    {
        cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        wet->Reset();
        wet->SetDragPoints(points);
        wet->SolveAndBuild(false, true, false, 0);
        times.ours += cNetworkBenchClock::now() - start;

        start = cNetworkBenchClock::now();
        dry->Reset();
        dry->SetDragPoints(points);
        dry->SolveAndBuild(false, true, false, 0);
        times.reference += cNetworkBenchClock::now() - start;
    }
    // The wet drag must have exactly one bridge, and both drags must be solved whole. Otherwise
    // the two sides did other work than the pair is meant to compare, and the message gives the
    // counts to tell which condition failed.
    if (wet->BridgeCount() != 1 || wet->GetSolvedCount() != Uint32(kLakeBenchDrag) ||
        dry->GetSolvedCount() != Uint32(kLakeBenchDrag))
    {
        const std::string why = "bridges " + std::to_string(wet->BridgeCount()) + ", runs " +
                                std::to_string(wet->GetSolvedCount()) + " and " +
                                std::to_string(dry->GetSolvedCount()) + " of 60, failure " +
                                std::to_string(wet->GetFailureReason());
        state.SkipWithError(why.c_str());
    }
    times.Report(state);
    // The tools are released while their terrains and the bridge rules are still in place.
    wet = nullptr;
    dry = nullptr;
    road.tuning = savedTuning;
    road.bridgeEntries = savedBridges;
}
BENCHMARK(BM_PreviewSolveAcrossALake)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- The network input controls and the underground map view ----

namespace
{

constexpr Sint32 kInputBenchCells = 256;
constexpr Uint32 kInputBenchRing = 8;
constexpr Uint32 kInputBenchFirstRule = 0x7e5d6000;
constexpr Sint32 kInputBenchRuleSide = 4;

// The cells a rule test looks at: a rule of 4 x 4 cells fits nowhere, as the last cell it looks
// at is always taken.
struct sInputBenchGround
{
    std::unordered_map<Uint32, Uint32> cells;

    sInputBenchGround()
    {
        // Marks every third diagonal as taken, in a map of 256 x 256 = 65,536 cells.
        for (Sint32 z = 0; z < kInputBenchCells; ++z)
            for (Sint32 x = 0; x < kInputBenchCells; ++x)
                cells[VYRPackCellKey(x, z)] = (x + z) % 3 == 0 ? 1 : 0;
    }
    [[gnu::noinline]] bool Test(const IntersectionRule& rule, Sint32 x, Sint32 z) const
    {
        // Adds up all 16 cells without stopping early, so each test costs the same. Four
        // neighbouring cells in a row always include one whose x + z is divisible by 3, so the sum
        // is at least 4 and the result is false. Cells outside the map count as taken, and an odd
        // rule id adds one more per cell inside it.
        Uint32 seen = 0;
        for (Sint32 dz = 0; dz < kInputBenchRuleSide; ++dz)
            for (Sint32 dx = 0; dx < kInputBenchRuleSide; ++dx)
            {
                const auto it = cells.find(VYRPackCellKey(x + dx, z + dz));
                seen += it == cells.end() ? 1 : it->second + (rule.id & 1);
            }
        return seen == 0;
    }
};

// The tool the rules are tried in; its drag states cost nothing.
class cInputBenchTool final : public cVYRNetworkPlacementTool
{
public:
    explicit cInputBenchTool(Uint32 type) : cVYRNetworkPlacementTool(type) {}
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Reset() override {}
};

// Hands out its one tool for every type.
class cInputBenchNetworks final : public cVYRNetworkManager
{
public:
    // The pointer is lent: the manager keeps the tool alive through its own reference.
    cIVYRNetworkPlacementTool* GetPlacementTool(Uint32, bool) override { return tool.get(); }
    cKWRefPtr<cInputBenchTool> tool{new cInputBenchTool(kVYRNetworkHighway)};
};

class cInputBenchCity final : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemOccupantManager)
            return occupants;
        if (which == kVYRSubsystemNetworkManager)
            return networks;
        return nullptr;
    }
    // Plain pointers without ownership. sInputBenchSetUp holds the references and destroys them
    // before the city, since its city member is declared first.
    cIVYRCitySubsystem* occupants = nullptr;
    cIVYRCitySubsystem* networks = nullptr;
};

// A view over flat ground: the screen position is the world's x and z.
class cInputBenchView final : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The view is a local object, so the reference counts are constant and a Release cannot delete
    // it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // Screen y becomes world z, and the height is 0. A pointer at (1624, 1928) thus picks the
    // middle of cell (101, 120), as 101 x 16 + 8 = 1624 and 120 x 16 + 8 = 1928.
    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(x);
        point[1] = 0;
        point[2] = static_cast<Float32>(y);
        return true;
    }
    bool PickAtHeight(Sint32, Sint32, Float32, Float32 (&)[3]) override { return false; }
    cVYRViewInputControl* GetCurrentInputControl() const override { return nullptr; }
    bool PopInputControl(bool) override { return false; }
    Uint32 GetCameraRotation() const override { return 0; }
};

class cInputBenchControl final : public cVYRIntersectionPlacementControl
{
public:
    // Keeps a reference to the ground, which must outlive the control.
    explicit cInputBenchControl(const sInputBenchGround& ground)
        : cVYRIntersectionPlacementControl(kInputBenchFirstRule), mGround(ground)
    {
    }
    // The whole 4 x 4 rule has to lie inside the city, so 252 is the largest origin on either
    // axis.
    bool RuleFitsCity(const IntersectionRule&, Sint32 x, Sint32 z, Sint32, Sint32) const override
    {
        return x >= 0 && z >= 0 && x + kInputBenchRuleSide <= kInputBenchCells &&
               z + kInputBenchRuleSide <= kInputBenchCells;
    }
    // Replaces the trial in the tool by the plain ground test, the same one the reference calls,
    // so the difference in time is what the control adds around it. The calls are counted, and the
    // benchmark checks the count.
    bool TryRule(cIVYRNetworkPlacementTool&, Sint32 x, Sint32 z, Uint32 ruleId, bool) override
    {
        ++tests;
        return mGround.Test(gIntersectionRules[ruleId], x, z);
    }
    Uint64 tests = 0;

private:
    // Private, so that such a control cannot be made on the stack or deleted directly; it lives by
    // its reference count.
    ~cInputBenchControl() override = default;
    const sInputBenchGround& mGround;
};

struct sInputBenchSetUp
{
    cKWRefPtr<cInputBenchCity> city{new cInputBenchCity()};
    cKWRefPtr<cVYROccupantManager> occupants{static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()))};
    cKWRefPtr<cInputBenchNetworks> networks{new cInputBenchNetworks()};

    sInputBenchSetUp()
    {
        const Float32 size = kInputBenchCells * 16.0f;
        city->SetCitySize(size, size);
        // The city is registered and both manager pointers are filled in before
        // CacheCitySubsystems, which would otherwise pick up nulls. The network manager is
        // initialised last, with the cache ready.
        SetVYRCity(city);
        occupants->SetSize(size, size);
        occupants->Init();
        city->occupants = occupants;
        city->networks = static_cast<cIVYRNetworkManager*>(networks.get());
        CacheCitySubsystems();
        networks->Init();
    }
    ~sInputBenchSetUp()
    {
        // The managers are shut down while the city is still registered, and the city is cleared
        // after them.
        networks->Shutdown();
        occupants->Shutdown();
        ClearVYRCity(city);
        CacheCitySubsystems();
    }
};

// The search of one mouse move of the intersection control: five probe origins, each over a
// rotation ring of 8 rules, none of which fits; against the same rule tests in a plain loop.
void BM_IntersectionSearchOfAMouseMove(benchmark::State& state)
{
    sInputBenchSetUp setUp;
    for (Uint32 i = 0; i < kInputBenchRing; ++i)
    {
        IntersectionRule& rule = gIntersectionRules[kInputBenchFirstRule + i];
        rule.id = kInputBenchFirstRule + i;
        // Links the eight rules into a closed ring: rule 7 is followed by 0, and rule 0 is
        // preceded by (0 + 8 - 1) % 8 = 7. Turning through the rotations therefore comes back to
        // the start after eight steps.
        rule.nextRotation = kInputBenchFirstRule + (i + 1) % kInputBenchRing;
        rule.prevRotation = kInputBenchFirstRule + (i + kInputBenchRing - 1) % kInputBenchRing;
        rule.nextType = rule.prevType = rule.id;
        // The handle cell is one in from the rule's origin on both axes, so with the pointer on
        // cell (101, 120) the rule starts at (100, 119). The reference subtracts the handle in the
        // same way.
        rule.handleX = rule.handleZ = 1;
        rule.previewEffect = "bench_cross";
        rule.pieces.push_back({0x4b00, 0, 0, 0, 0});
    }
    const sInputBenchGround ground;
    cInputBenchView view;
    cKWRefPtr<cInputBenchControl> control(new cInputBenchControl(ground));
    control->SetCursorWindow(&view);
    control->Init();
    // The pointer's own cell and its four direct neighbours, as offsets in x and z.
    constexpr Sint32 kProbes[5][2] = {{0, 0}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    sPairedTimes times;
    Uint64 fits = 0;
    Sint32 cell = 100;
    for (auto _ : state)
    {
        // Every move goes to the next cell, so that each one searches.
        cell = cell == 100 ? 101 : 100;
        cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        control->OnMouseMove(cell * 16 + 8, 120 * 16 + 8, 0);
        times.ours += cNetworkBenchClock::now() - start;

        start = cNetworkBenchClock::now();
        // Runs 5 x 8 = 40 tests of 16 cells each, with the same border check as RuleFitsCity. The
        // pointer stays near the middle of the city, so the check passes each time.
        for (const auto& probe : kProbes)
            for (Uint32 i = 0; i < kInputBenchRing; ++i)
            {
                const IntersectionRule& rule = gIntersectionRules[kInputBenchFirstRule + i];
                const Sint32 x = cell - rule.handleX + probe[0];
                const Sint32 z = 120 - rule.handleZ + probe[1];
                if (x >= 0 && z >= 0 && x + kInputBenchRuleSide <= kInputBenchCells &&
                    z + kInputBenchRuleSide <= kInputBenchCells)
                    fits += ground.Test(rule, x, z) ? 1 : 0;
            }
        times.reference += cNetworkBenchClock::now() - start;
    }
    benchmark::DoNotOptimize(fits);
    if (control->IsPlaceable() || fits != 0)
        state.SkipWithError("a rule fitted");
    // Proves that a move did the full search: 40 tests per iteration. If the control skipped moves
    // or stopped early, the times would compare unequal work.
    if (control->tests != 5 * kInputBenchRing * static_cast<Uint64>(state.iterations()))
        state.SkipWithError("a move did not test every rule at every probe");
    // The control is shut down before the rules it refers to by id are erased. The erasing is
    // needed because the rule table is global.
    control->Shutdown();
    for (Uint32 i = 0; i < kInputBenchRing; ++i)
        gIntersectionRules.erase(kInputBenchFirstRule + i);
    times.Report(state);
}
BENCHMARK(BM_IntersectionSearchOfAMouseMove)->Unit(benchmark::kMicrosecond);

// The subway map's view dimming a 256 x 256 city of roads, against a plain loop over the same
// pieces setting the same flags and alphas and keeping them in a list.
void BM_UndergroundViewInitOverACityOfRoads(benchmark::State& state)
{
    sInputBenchSetUp setUp;
    // Holds a second reference to each of the 65,536 pieces, so the plain loop can walk them
    // without asking the occupant manager.
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> roads;
    for (Sint32 z = 0; z < kInputBenchCells; ++z)
        for (Sint32 x = 0; x < kInputBenchCells; ++x)
        {
            cKWRefPtr<cIVYRNetworkOccupant> road(new cVYRNetworkOccupant());
            const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
            const Float32 corners[4][3] = {
                {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
            road->InitWithCorners(corners);
            road->SetFlags((1u << kVYRNetworkRoad) | kVYRNetworkFlagUsable);
            setUp.occupants->InsertOccupant(road->AsOccupant(), 0);
            roads.push_back(road);
        }
    cKWRefPtr<cIVYRCustomView> view;
    VYRGetCOMDirector().GetClassObject(kVYRSubwayCustomViewCID, kVYRCustomViewIID, view.AsPPVoid());
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> listed;
    // Room for all the roads is made once and survives clear(), so the timed loop does not pay for
    // growing the list.
    listed.reserve(roads.size());
    sPairedTimes times;
    for (auto _ : state)
    {
        cNetworkBenchClock::time_point start = cNetworkBenchClock::now();
        view->Init();
        times.ours += cNetworkBenchClock::now() - start;
        // Shutting the view down is not timed, and it has to come before the plain loop, which
        // works on the same pieces.
        view->Shutdown();

        start = cNetworkBenchClock::now();
        for (const cKWRefPtr<cIVYRNetworkOccupant>& road : roads)
            if (road->HasAnyFlag(cVYRUndergroundCustomView::kSurfaceTypes))
            {
                road->SetFlags(kVYRNetworkFlagTranslucent);
                road->SetTranslucency(true, cVYRUndergroundCustomView::kDimAlpha);
                road->AsOccupant()->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
                listed.push_back(road);
            }
        times.reference += cNetworkBenchClock::now() - start;
        // Takes the translucent flag off again outside the timing, so that the next iteration does
        // not start with pieces already flagged.
        for (const cKWRefPtr<cIVYRNetworkOccupant>& road : listed)
            road->ClearFlags(kVYRNetworkFlagTranslucent);
        listed.clear();
    }
    // The pieces leave the manager before setUp's destructor shuts it down.
    for (const cKWRefPtr<cIVYRNetworkOccupant>& road : roads)
        setUp.occupants->RemoveOccupant(road->AsOccupant(), false, 0);
    times.Report(state);
}
BENCHMARK(BM_UndergroundViewInitOverACityOfRoads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
