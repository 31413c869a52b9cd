// Stepping 10,000 signalled junctions of the traffic network map by one animation tick, against a
// plain loop that counts down the same records held in an array. Both sides run in the same loop
// and the ratio is reported. No automata run, so no group is coordinated.
//
// Routing cars between 200 random cell pairs of a 256 x 256 road city with random congestion,
// without the distance estimate, against the Boost Graph Library's Dijkstra search over the same
// states the finder keeps (cell, entry side, the side the previous cell was entered by, a start
// state per cell and side, and the states stepped beyond the city's edge) with the same step costs
// and turn rules, stopped when the destination is settled. Both find the same costs, checked once
// before the timing.
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRZurGrid.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "tests/networks/cTestNetworkOccupant.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace
{

using cClock = std::chrono::steady_clock;
constexpr Sint32 kCells = 128;
constexpr Sint32 kJunctionSide = 100;
constexpr Float32 kTickMilliseconds = 33.0f;

class cBenchPiece final : public cTestNetworkOccupant
{
public:
    cBenchPiece(Sint32 x, Sint32 z) : mX(x), mZ(z) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool HasAllFlags(Uint32 mask) const override { return (kFlags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (kFlags & mask) != 0; }
    bool IsInserted() const override { return true; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = mX;
        z = mZ;
    }
    Sint64 GetOwnerValue() const override { return 0; }

private:
    static constexpr Uint32 kFlags = 1u << kVYRNetworkRoad;
    Sint32 mX;
    Sint32 mZ;
};

// The countdown of the lights, without the map around it.
void _PlainTick(std::vector<cVYRTrafficSignal>& entries, Float32 elapsed)
{
    for (cVYRTrafficSignal& entry : entries)
    {
        for (cVYRTrafficSignalApproach& control : entry.approach)
            if (VYRCountDownSignal(control, elapsed))
                entry.dirty = 1;
        // The map shows a changed state on the props, of which there are none here.
        entry.dirty = 0;
    }
}

void BM_StepSignalledJunctions(benchmark::State& state)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(kCells * 16.0f, kCells * 16.0f);
    cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
    map->Init();
    sVYRSignalTuning tuning;
    tuning.stopTime = 3.0f;
    tuning.streetSignalTime = 10.0f;
    tuning.roadSignalTime = 20.0f;
    tuning.avenueSignalTime = 30.0f;
    map->SetSignalTuning(tuning);
    std::deque<cBenchPiece> pieces;
    for (Sint32 z = 0; z < kJunctionSide; ++z)
        for (Sint32 x = 0; x < kJunctionSide; ++x)
        {
            cBenchPiece& piece = pieces.emplace_back(x, z);
            map->InsertCellRecord(x, z, &piece);
            map->AddJunction(&piece);
        }
    // The view covers the junctions, which are set up as they enter it.
    sVYRTrafficCameraView view;
    view.visibleRect[2] = view.visibleRect[3] = (kJunctionSide - 6) * 16.0f;
    map->SetCameraView(view);
    map->RecomputeVisibleRect();
    std::vector<cVYRTrafficSignal> plain;
    for (const auto& [piece, entry] : *map->GetSignals())
    {
        cVYRTrafficSignal& copy = plain.emplace_back();
        std::copy(std::begin(entry.approach), std::end(entry.approach), copy.approach);
    }

    cClock::duration ours{};
    cClock::duration reference{};
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        map->UpdateSignals(kTickMilliseconds);
        const cClock::time_point middle = cClock::now();
        _PlainTick(plain, kTickMilliseconds * 0.001f);
        benchmark::DoNotOptimize(plain.data());
        const cClock::time_point end = cClock::now();
        ours += middle - start;
        reference += end - middle;
    }
    const double ns = std::chrono::duration<double, std::nano>(ours).count();
    const double referenceNs = std::chrono::duration<double, std::nano>(reference).count();
    state.counters["junctions"] = static_cast<double>(map->GetSignals()->size());
    state.counters["ours_us"] = ns / 1e3 / state.iterations();
    state.counters["reference_us"] = referenceNs / 1e3 / state.iterations();
    state.counters["ratio"] = ns / referenceNs;
    map->Shutdown();
}
BENCHMARK(BM_StepSignalledJunctions)->Unit(benchmark::kMicrosecond);

constexpr Sint32 kRouteCells = 256;
// The sanitised build only shows that the benchmark runs: a few pairs keep it short there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_BENCH_ROUTE_SANITISED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VH_BENCH_ROUTE_SANITISED)
constexpr Sint32 kRoutePairs = 4;
#else
constexpr Sint32 kRoutePairs = 200;
#endif
constexpr Sint32 kRouteStepX[4] = {-1, 0, 1, 0};
constexpr Sint32 kRouteStepZ[4] = {0, -1, 0, 1};

using cRouteGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                          boost::property<boost::edge_weight_t, Float32>>;
using cRouteVertex = boost::graph_traits<cRouteGraph>::vertex_descriptor;

// A cell entered by a side from a cell that was entered by another side.
Sint32 _RouteState(Sint32 x, Sint32 z, Sint32 side, Sint32 parentSide)
{
    return ((x * kRouteCells + z) * 4 + side) * 4 + parentSide;
}

// The start states follow the entered ones, the states beyond the edge follow those.
constexpr Sint32 kRouteStartBase = kRouteCells * kRouteCells * 16;
Sint32 _RouteStartState(Sint32 x, Sint32 z, Sint32 side)
{
    return kRouteStartBase + (x * kRouteCells + z) * 4 + side;
}
constexpr Sint32 kRouteBeyondBase = kRouteStartBase + kRouteCells * kRouteCells * 4;

// Stops the reference search once a state at or beside the destination is settled.
struct sRouteFound
{
    Float32 cost;
};
class cRouteGoalVisitor : public boost::default_dijkstra_visitor
{
public:
    cRouteGoalVisitor(Sint32 x, Sint32 z, const std::vector<Float32>& distances,
                      const std::vector<Sint16>& cellX, const std::vector<Sint16>& cellZ)
        : mX(x), mZ(z), mpDistances(&distances), mpCellX(&cellX), mpCellZ(&cellZ)
    {
    }
    void finish_vertex(cRouteVertex v, const cRouteGraph&) const
    {
        if (std::abs((*mpCellX)[v] - mX) + std::abs((*mpCellZ)[v] - mZ) <= 1)
            throw sRouteFound{(*mpDistances)[v]};
    }

private:
    Sint32 mX;
    Sint32 mZ;
    const std::vector<Float32>* mpDistances;
    const std::vector<Sint16>* mpCellX;
    const std::vector<Sint16>* mpCellZ;
};

// The reference's cost between the cells; -1 without a route.
Float32 _RouteReference(const cRouteGraph& graph, cVYRTrafficSimulator& traffic, Sint32 ox,
                        Sint32 oz, Sint32 dx, Sint32 dz, std::vector<Float32>& distances,
                        std::vector<cRouteVertex>& predecessors, const std::vector<Sint16>& cellX,
                        const std::vector<Sint16>& cellZ)
{
    std::vector<cRouteVertex> sources;
    const Sint32 starts[5][2] = {{ox, oz}, {ox - 1, oz}, {ox + 1, oz}, {ox, oz - 1}, {ox, oz + 1}};
    for (const auto& cell : starts)
        if (traffic.IsInsideCity(cell[0], cell[1]))
            for (Sint32 e = 0; e < 4; ++e)
                if ((traffic.GetCellConnection(cell[0], cell[1]).turnMask[1] >> (4 * e)) & 0xF)
                    sources.push_back(
                        static_cast<cRouteVertex>(_RouteStartState(cell[0], cell[1], e)));
    try
    {
        boost::dijkstra_shortest_paths(
            graph, sources.begin(), sources.end(),
            boost::make_iterator_property_map(predecessors.begin(),
                                              boost::get(boost::vertex_index, graph)),
            boost::make_iterator_property_map(distances.begin(),
                                              boost::get(boost::vertex_index, graph)),
            boost::get(boost::edge_weight, graph), boost::get(boost::vertex_index, graph),
            std::less<Float32>(), std::plus<Float32>(), std::numeric_limits<Float32>::infinity(),
            0.0f, cRouteGoalVisitor(dx, dz, distances, cellX, cellZ));
    }
    catch (const sRouteFound& found)
    {
        return found.cost;
    }
    return -1.0f;
}

void BM_RouteCarsWithoutEstimate(benchmark::State& state)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    city->SetCitySize(kRouteCells * 16.0f, kRouteCells * 16.0f);
    SetVYRCity(city.get());
    cKWRefPtr<cVYRTrafficSimulator> traffic(new cVYRTrafficSimulator());
    traffic->Init();
    cKWRefPtr<cKWPropertyHolder> tunables(new cKWPropertyHolder());
    for (Uint32 t = 0; t < 9; ++t)
        SetPropertyFloat32Array(tunables.get(), 0x491332e7 + t, std::vector<Float32>(13, 0.96f));
    SetPropertyFloat32Array(tunables.get(), 0xa92356b9, {0.0f, 1.0f, 100.0f, 0.25f});
    SetPropertyFloat32(tunables.get(), 0x4a678060, 0.0f);
    traffic->ApplyTunables(*tunables);
    std::mt19937 random(81);
    auto& volumes = static_cast<cVYRZurGrid<Float32>*>(traffic->GetModeVolumeGrid(1))->GetRows();
    // Every cell a road that turns every way but back.
    for (Sint32 x = 0; x < kRouteCells; ++x)
        for (Sint32 z = 0; z < kRouteCells; ++z)
        {
            sVYRPieceTraversal piece;
            piece.flags = 1;
            for (Uint32 from = 0; from < 4; ++from)
                for (Uint32 to = 0; to < 4; ++to)
                    if (from != to)
                        piece.turns[1] |= static_cast<Uint16>(1u << (4 * from + to));
            traffic->AddPieceConnections(x, z, piece);
            volumes[x][z] = static_cast<Float32>(random() % 120);
        }
    // The states beyond the edge are numbered as they are met; every state knows its cell.
    std::vector<Sint16> cellX(kRouteBeyondBase);
    std::vector<Sint16> cellZ(kRouteBeyondBase);
    for (Sint32 x = 0; x < kRouteCells; ++x)
        for (Sint32 z = 0; z < kRouteCells; ++z)
        {
            for (Sint32 k = 0; k < 16; ++k)
            {
                cellX[static_cast<size_t>(_RouteState(x, z, 0, 0) + k)] = static_cast<Sint16>(x);
                cellZ[static_cast<size_t>(_RouteState(x, z, 0, 0) + k)] = static_cast<Sint16>(z);
            }
            for (Sint32 e = 0; e < 4; ++e)
            {
                cellX[static_cast<size_t>(_RouteStartState(x, z, e))] = static_cast<Sint16>(x);
                cellZ[static_cast<size_t>(_RouteStartState(x, z, e))] = static_cast<Sint16>(z);
            }
        }
    std::vector<std::tuple<Sint32, Sint32, Float32>> edges;
    std::vector<Sint32> beyond(static_cast<size_t>(kRouteCells * kRouteCells * 16), -1);
    // The steps out of a cell entered by a side; parentSide < 0 for a start state, which takes
    // every turn its entry allows.
    auto addSteps = [&](Sint32 from, Sint32 x, Sint32 z, Sint32 side, Sint32 parentSide)
    {
        const sVYRTrafficCellRecord& record = traffic->GetCellConnection(x, z);
        const Uint32 exits = (record.turnMask[1] >> (4 * side)) & 0xF;
        for (Sint32 d = 0; d < 4; ++d)
        {
            if (!(exits & (1u << d)))
                continue;
            const Sint32 nx = x + kRouteStepX[d];
            const Sint32 nz = z + kRouteStepZ[d];
            if (!traffic->IsInsideCity(nx, nz))
            {
                // Stepping off the map costs nothing without the estimate.
                Sint32& state = beyond[static_cast<size_t>(_RouteState(x, z, d, side))];
                if (state < 0)
                {
                    state = static_cast<Sint32>(cellX.size());
                    cellX.push_back(static_cast<Sint16>(nx));
                    cellZ.push_back(static_cast<Sint16>(nz));
                }
                edges.emplace_back(from, state, 0.0f);
                continue;
            }
            if (parentSide >= 0 &&
                !(record.carEntry[side] & (1u << (static_cast<Uint32>(parentSide) + 4 * d))))
                continue;
            const sVYRTrafficCellNode* node = traffic->FindCellClassEntry(1, nx, nz);
            if (!node)
                continue;
            Float32 step = VYRTrafficMinutesPerCell(1, node->networkType);
            if (VYRTrafficTravelTypeEnabled(1))
                step = VYRTrafficCongestionSpeed(volumes[nx][nz] * node->costFactor) * step;
            step += node->damagePenalty;
            edges.emplace_back(from, _RouteState(nx, nz, (d + 2) & 3, side), step);
        }
    };
    for (Sint32 x = 0; x < kRouteCells; ++x)
        for (Sint32 z = 0; z < kRouteCells; ++z)
            for (Sint32 e = 0; e < 4; ++e)
            {
                for (Sint32 p = 0; p < 4; ++p)
                    addSteps(_RouteState(x, z, e, p), x, z, e, p);
                addSteps(_RouteStartState(x, z, e), x, z, e, -1);
            }
    cRouteGraph graph(cellX.size());
    for (const auto& [from, to, step] : edges)
        boost::add_edge(static_cast<cRouteVertex>(from), static_cast<cRouteVertex>(to), step,
                        graph);
    std::vector<Sint32> pairs;
    for (Sint32 i = 0; i < 4 * kRoutePairs; ++i)
        pairs.push_back(static_cast<Sint32>(random() % kRouteCells));
    cVYRTrafficPathFinder& finder = *traffic->GetPathFinder(0);
    auto search = [&](Sint32 i)
    {
        finder.ClearAllFlags();
        finder.SetFlags(kVYRPathIgnoreLimits);
        finder.ClearTravelTypes();
        finder.AllowTravelTypes(0x2, true);
        finder.SetSearchKind(3);
        finder.SetOrigin(pairs[4 * i], pairs[4 * i + 1], pairs[4 * i], pairs[4 * i + 1]);
        finder.SetDestination(pairs[4 * i + 2], pairs[4 * i + 3], pairs[4 * i + 2],
                              pairs[4 * i + 3]);
        finder.SetTimeBudget(0);
        return finder.FindPath() == 1 ? finder.GetCost() : -1.0f;
    };
    std::vector<Float32> distances(boost::num_vertices(graph));
    std::vector<cRouteVertex> predecessors(boost::num_vertices(graph));
    auto reference = [&](Sint32 i)
    {
        return _RouteReference(graph, *traffic, pairs[4 * i], pairs[4 * i + 1], pairs[4 * i + 2],
                               pairs[4 * i + 3], distances, predecessors, cellX, cellZ);
    };
    for (Sint32 i = 0; i < kRoutePairs; ++i)
    {
        const Float32 ours = search(i);
        const Float32 theirs = reference(i);
        if (std::fabs(ours - theirs) > 1e-3f * (1.0f + theirs))
        {
            state.SkipWithError("the path finder's cost differs from the reference's");
            break;
        }
    }
    cClock::duration ours{};
    cClock::duration theirs{};
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        for (Sint32 i = 0; i < kRoutePairs; ++i)
            benchmark::DoNotOptimize(search(i));
        const cClock::time_point middle = cClock::now();
        for (Sint32 i = 0; i < kRoutePairs; ++i)
            benchmark::DoNotOptimize(reference(i));
        const cClock::time_point end = cClock::now();
        ours += middle - start;
        theirs += end - middle;
    }
    const double ns = std::chrono::duration<double, std::nano>(ours).count();
    const double referenceNs = std::chrono::duration<double, std::nano>(theirs).count();
    state.counters["ours_us_per_search"] = ns / 1e3 / state.iterations() / kRoutePairs;
    state.counters["reference_us_per_search"] =
        referenceNs / 1e3 / state.iterations() / kRoutePairs;
    state.counters["ratio"] = ns / referenceNs;
    traffic->Shutdown();
    ClearVYRCity(city.get());
}
BENCHMARK(BM_RouteCarsWithoutEstimate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
