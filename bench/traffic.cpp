// Stepping 10,000 signalled junctions of the traffic network map by one animation tick, against a
// plain loop that counts down the same records held in an array. Both sides run in the same loop
// and the ratio is reported. No automata run, so no group is coordinated.
#include "city/cVYRCity.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cVYRTrafficNetworkMap.h"
#include "tests/networks/cTestNetworkOccupant.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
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
void _PlainTick(std::vector<sVYRJunctionEntry>& entries, Float32 elapsed)
{
    for (sVYRJunctionEntry& entry : entries)
    {
        for (sVYRSignalControl& control : entry.controls)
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
    map->UpdateViewRect();
    std::vector<sVYRJunctionEntry> plain;
    for (const auto& [piece, entry] : map->GetJunctions())
    {
        sVYRJunctionEntry& copy = plain.emplace_back();
        std::copy(std::begin(entry.controls), std::end(entry.controls), copy.controls);
    }

    cClock::duration ours{};
    cClock::duration reference{};
    for (auto _ : state)
    {
        const cClock::time_point start = cClock::now();
        map->UpdateTraffic(kTickMilliseconds);
        const cClock::time_point middle = cClock::now();
        _PlainTick(plain, kTickMilliseconds * 0.001f);
        benchmark::DoNotOptimize(plain.data());
        const cClock::time_point end = cClock::now();
        ours += middle - start;
        reference += end - middle;
    }
    const double ns = std::chrono::duration<double, std::nano>(ours).count();
    const double referenceNs = std::chrono::duration<double, std::nano>(reference).count();
    state.counters["junctions"] = static_cast<double>(map->GetJunctions().size());
    state.counters["ours_us"] = ns / 1e3 / state.iterations();
    state.counters["reference_us"] = referenceNs / 1e3 / state.iterations();
    state.counters["ratio"] = ns / referenceNs;
    map->Shutdown();
}
BENCHMARK(BM_StepSignalledJunctions)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
