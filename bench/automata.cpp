// One vehicle manager tick of 5,000 cars on a 64 x 64 street grid against a plain loop doing the
// same work: each car heeds or ignores the light at its lane's end, takes the speed limit of the
// network it drives (a highway's first, tested by its height above the ground), keeps the same
// gap to the car ahead, advances by its speed along the same polyline, and places its body and
// heading behind the point it reached. Both sides run in the same loop and the ratio is reported.
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/paths/cVYRPathInfo.h"
#include "bench/support/PairedTimes.h"
#include "bench/support/ThreadClock.h"
#include "city/VYRCityGlobals.h"
#include "tests/automata/GroundStandIns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Each side keeps one core busy: its own processor time is what it costs.
using cClock = cThreadClock;
constexpr Sint32 kCells = 64;
constexpr Uint32 kCars = 5000;
constexpr Float32 kTickMs = 33.0f;
// About 50 km/h, in metres per millisecond.
constexpr Float32 kSpeed = 0.014f;
constexpr Float32 kHalfLength = 2.0f;
// Ticks after which every car starts again at its first piece, before any reaches a row's end.
constexpr Uint32 kTicksPerRun = 500;

// A car of the bench's manager at the speed it is given.
class cBenchCar : public cVYRVehicle
{
public:
    cVYRGroundAutomataManager* GetManager() const override { return manager; }
    void Restart(Float32 perMs)
    {
        mRadius = kHalfLength;
        mMaxSpeed = perMs;
        mSpeed = cVYRFader{perMs, perMs, 0.0f, 0.0f};
        mCarryDistance = 0.0f;
        GetPlannedPaths().clear();
        SetFlag(kVYRAutomatonFlagReachedDest | kVYRAutomatonFlagStopped, false);
    }
    cVYRGroundAutomataManager* manager = nullptr;
};

// The player looks at the whole grid: no car leaves for being out of view.
class cBenchVehicles : public cVYRVehicleManager
{
public:
    cBenchVehicles()
    {
        mViewRect[2] = 16.0f * kCells;
        mViewRect[3] = 16.0f * kCells;
    }
};

// A lane of the plain side: the same two points, the lane of the same row's next piece.
struct sPlainLane
{
    Float32 from[3];
    Float32 to[3];
    Uint32 next;
    // The network types of the lane's piece.
    Uint32 networkTypes;
    // The light at the lane's end: 0 none or green.
    Uint8 signal;
};

struct sPlainCar
{
    Uint32 lane;
    Float32 at[3];
    Float32 speed;
    Sint32 leader;
    bool ignoresLights;
    bool stopLight;
    Float32 body[3];
    Float32 heading[3];
};

Float32 _Distance(const Float32 (&a)[3], const Float32 (&b)[3])
{
    const Float32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The rows of the grid carry an eastbound lane at z + 4 and a westbound one at z + 12.
struct sStreetGrid
{
    sStreetGrid()
    {
        city->SetCitySize(16.0f * kCells, 16.0f * kCells);
        city->map = &map;
        SetVYRCity(city);
        VYRGetGroundTuning() = sVYRGroundTuning{};
        // The piece ahead is planned before the car reaches it.
        VYRGetGroundTuning().lookahead = 1;
        manager->SetDefaultTransportType(kGroundCar);
        manager->SetMaxAutomata(static_cast<Sint32>(kCars));
        pieces.reserve(kCells * kCells);
        for (Sint32 z = 0; z < kCells; ++z)
            for (Sint32 x = 0; x < kCells; ++x)
            {
                auto& piece = *pieces.emplace_back(std::make_unique<cGroundPiece>(x, z));
                const Float32 x0 = 16.0f * static_cast<Float32>(x);
                const Float32 z0 = 16.0f * static_cast<Float32>(z);
                _AddLane(piece, east, {x0, 0, z0 + 4}, {x0 + 16, 0, z0 + 4});
                _AddLane(piece, west, {x0 + 16, 0, z0 + 12}, {x0, 0, z0 + 12});
                map.Add(piece);
            }
        // Each lane of a row holds a car on each of 40 pieces from the second, so that no body
        // stands outside the city and none runs out of road within a run.
        for (Uint32 i = 0; i < kCars; ++i)
        {
            const bool eastbound = i % 2 == 0;
            const Sint32 row = static_cast<Sint32>(i / 2) % kCells;
            const Sint32 column = static_cast<Sint32>(i / 2 / kCells) + 1;
            const Sint32 x = eastbound ? column : kCells - 1 - column;
            starts.push_back({static_cast<Uint32>(row * kCells + x), eastbound});
            cKWRefPtr<cBenchCar> car(new cBenchCar());
            car->manager = manager.get();
            car->SetFlag(kVYRAutomatonFlagSelfControl | kVYRAutomatonFlagCollide |
                             kVYRGroundFlagIgnoreLights | kVYRAutomatonFlagIgnoreAttractors,
                         true);
            car->Init();
            manager->AddAutomaton(car.get());
            cars.push_back(car);
        }
        Restart();
    }
    ~sStreetGrid()
    {
        for (const cKWRefPtr<cBenchCar>& car : cars)
            car->Shutdown();
        manager->RemoveAllAutomata();
        cars.clear();
        ClearVYRCity(city);
    }

    // Every car back on its first piece, the plain side with it.
    void Restart()
    {
        for (const cKWRefPtr<cBenchCar>& car : cars)
            car->SetPath(nullptr, 0, nullptr, false);
        plain.clear();
        for (Uint32 i = 0; i < kCars; ++i)
        {
            cGroundPiece& piece = *pieces[starts[i].first];
            const Uint32 key = starts[i].second ? east : west;
            cars[i]->Restart(kSpeed);
            cars[i]->SetPath(&piece, key, piece.info->FindPath(key, nullptr), false);
            const Uint32 lane = starts[i].first * 2 + (starts[i].second ? 0 : 1);
            plain.push_back({lane, {}, kSpeed, -1, true, false, {}, {0.0f, 0.0f, 1.0f}});
            std::copy(lanes[lane].from, lanes[lane].from + 3, plain.back().at);
        }
        // The car ahead on the same lane of the next piece, as the manager's cars find it.
        std::vector<Sint32> onLane(lanes.size(), -1);
        for (Uint32 i = 0; i < kCars; ++i)
            onLane[plain[i].lane] = static_cast<Sint32>(i);
        for (sPlainCar& car : plain)
        {
            const Uint32 next = lanes[car.lane].next;
            car.leader = next < lanes.size() ? onLane[next] : -1;
        }
    }

    // One tick of the plain side.
    void PlainTick()
    {
        const sVYRGroundTuning& tuning = VYRGetGroundTuning();
        for (sPlainCar& car : plain)
        {
            const sPlainLane& on = lanes[car.lane];
            car.stopLight = !car.ignoresLights && on.signal != 0;
            const bool highway =
                (on.networkTypes & (1u << kVYRNetworkGroundHighway)) ||
                ((on.networkTypes & (1u << kVYRNetworkHighway)) && car.at[1] - 0.0f > 5.0f);
            Float32 factor = 1.0f;
            if (highway)
                factor = tuning.networkSpeedFactors[kVYRNetworkHighway];
            else
                for (Uint32 t = 0; t < kVYRNetworkTypeCount; ++t)
                    if (on.networkTypes & (1u << t))
                    {
                        factor = tuning.networkSpeedFactors[t];
                        break;
                    }
            Float32 step = car.speed * factor * kTickMs;
            if (car.stopLight)
                step = std::min(step, _Distance(on.to, car.at) - 1.0f);
            if (car.leader >= 0)
            {
                const sPlainCar& ahead = plain[static_cast<Uint32>(car.leader)];
                const Float32 gap = _Distance(ahead.at, car.at) - 1.0f - kHalfLength * 0.5f;
                if (gap < 16.0f)
                    car.speed = ahead.speed;
                step = std::min(step, gap);
            }
            if (step <= 0.0f)
                continue;
            const sPlainLane* lane = &lanes[car.lane];
            Float32 left = _Distance(lane->to, car.at);
            while (step > left && lane->next < lanes.size())
            {
                step -= left;
                car.lane = lane->next;
                lane = &lanes[car.lane];
                std::copy(lane->from, lane->from + 3, car.at);
                left = _Distance(lane->to, car.at);
            }
            const Float32 t = left > 0.0f ? std::min(step / left, 1.0f) : 0.0f;
            for (int k = 0; k < 3; ++k)
                car.at[k] += (lane->to[k] - car.at[k]) * t;
            // The body behind the point reached, headed between the lane and its last heading.
            Float32 dir[3];
            for (int k = 0; k < 3; ++k)
                dir[k] = (2.0f * (lane->to[k] - lane->from[k]) / 16.0f + car.heading[k]) / 3.0f;
            const Float32 length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            const Float32 back = kHalfLength * 0.5f;
            Float32 body[3];
            for (int k = 0; k < 3; ++k)
            {
                dir[k] /= length;
                body[k] = car.at[k] - dir[k] * back;
            }
            if (body[0] < 0.0f || body[2] < 0.0f || body[0] >= 16.0f * kCells ||
                body[2] >= 16.0f * kCells)
                continue;
            std::copy(body, body + 3, car.body);
            std::copy(dir, dir + 3, car.heading);
        }
    }

    void _AddLane(cGroundPiece& piece, Uint32 key, cVYRPathPoint from, cVYRPathPoint to)
    {
        cVYRPathRecord* record = piece.info->AddPath(key);
        record->points = {from, to};
        VYRComputePathLength(*record);
        const bool eastbound = key == east;
        const Uint32 index = static_cast<Uint32>(lanes.size());
        const Sint32 x = piece.cellX;
        const bool last = eastbound ? x == kCells - 1 : x == 0;
        // Lanes are numbered two a piece, the pieces row by row.
        const Uint32 next = last ? ~0u : eastbound ? index + 2 : index - 2;
        lanes.push_back(
            {{from.x, from.y, from.z}, {to.x, to.y, to.z}, next, 1u << kVYRNetworkRoad, 0});
    }

    const Uint32 east = PathKey(kGroundCar, 0, 2);
    const Uint32 west = PathKey(kGroundCar, 2, 0);
    cGroundMap map;
    std::vector<std::unique_ptr<cGroundPiece>> pieces;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cBenchVehicles> manager{new cBenchVehicles()};
    std::vector<cKWRefPtr<cBenchCar>> cars;
    std::vector<std::pair<Uint32, bool>> starts;
    std::vector<sPlainLane> lanes;
    std::vector<sPlainCar> plain;
};

void BM_VehicleManagerTick(benchmark::State& state)
{
    sStreetGrid grid;
    sPairedTimes times;
    Uint32 tick = 0;
    for (auto _ : state)
    {
        if (++tick % kTicksPerRun == 0)
        {
            state.PauseTiming();
            grid.Restart();
            state.ResumeTiming();
        }
        const cClock::time_point start = cClock::now();
        grid.manager->Update(tick, kTickMs);
        const cClock::time_point middle = cClock::now();
        grid.PlainTick();
        benchmark::DoNotOptimize(grid.plain.data());
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    state.counters["cars"] = static_cast<double>(grid.manager->GetAutomataCount());
    times.Report(state);
}
BENCHMARK(BM_VehicleManagerTick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
