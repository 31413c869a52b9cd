// Props against plain records: making, placing and releasing 100,000 props from their pool
// against filling and emptying an array of records of the same fields, and one daily calendar
// step over all of them against the same step written out over that array. Each pair is timed
// in the same run; the counters give both times per prop and the ratio.
#include "bench/support/ThreadClock.h"
#include "city/cVYRPropOccupant.h"
#include "util/cPXDate.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

// Each side keeps one core busy: its own processor time is what it costs.
using cTimer = cThreadClock;
constexpr Uint32 kProps = 100000;
constexpr Uint32 kInterval = 30;
constexpr Uint32 kDuration = 5;

// The fields a prop keeps, its occupant base's included, in a plain record.
struct sPlainProp
{
    Uint32 type;
    Uint32 refCount;
    void* ownProperties[3];
    Uint32 propertiesRefCount;
    void* parent;
    Uint8 bucketRect[4];
    Uint8 counter2;
    Uint8 counter1;
    Uint8 occupantState;
    Uint8 flags;
    void* attachment;
    Float32 boundsMin[3];
    Float32 boundsMax[3];
    Uint32 intervalDays;
    Uint32 durationDays;
    Uint32 start;
    Uint32 end;
    Uint32 auxiliaryID;
    Uint16 propIDIndex;
    Uint8 startHour10;
    Uint8 endHour10;
    Uint8 conditions;
    Sint8 orientation;
    Uint8 chance;
    Uint8 state;
    Uint8 placementKind;
};

// A new prop's record, as the constructor and the first reference leave it.
constexpr sPlainProp kPlainNewProp{kVYROccupantTypeProp,
                                   1,
                                   {},
                                   0,
                                   nullptr,
                                   {0xff, 0, 0, 0},
                                   0,
                                   0,
                                   0,
                                   kVYROccupantFlagVisible,
                                   nullptr,
                                   {0, 0, 0},
                                   {1, 1, 1},
                                   0,
                                   0,
                                   0,
                                   0,
                                   0xffffffff,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   100,
                                   0,
                                   0};

double _Nanoseconds(std::chrono::nanoseconds time)
{
    return std::chrono::duration<double, std::nano>(time).count();
}

void _Report(benchmark::State& state, std::chrono::nanoseconds ours,
             std::chrono::nanoseconds reference)
{
    const double per = static_cast<double>(state.iterations()) * kProps;
    state.counters["ours_ns"] = _Nanoseconds(ours) / per;
    state.counters["reference_ns"] = _Nanoseconds(reference) / per;
    state.counters["ratio"] = state.counters["ours_ns"] / state.counters["reference_ns"];
}

Float32 _Spot(Uint32 i)
{
    return static_cast<Float32>(i % 1000) * 4.0f;
}

// Makes, places and releases the props.
void _PlaceAndRemoveProps(std::vector<cVYRPropOccupant*>& props)
{
    const Float32 unit[3] = {1.0f, 1.0f, 1.0f};
    const Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    for (Uint32 i = 0; i < kProps; ++i)
    {
        cVYRPropOccupant* prop = new cVYRPropOccupant();
        prop->AddRef();
        prop->SetBoundingBox(origin, unit);
        prop->SetPosition(_Spot(i), 0.0f, _Spot(i / 1000));
        prop->SetOrientation(static_cast<Sint32>(i & 3));
        prop->SetPlacementKind(kVYRPropPlacementFree);
        props[i] = prop;
    }
    for (cVYRPropOccupant* prop : props)
        prop->Release();
}

// Fills the array with the same records and empties it.
void _PlaceAndRemovePlain(std::vector<sPlainProp>& plain)
{
    for (Uint32 i = 0; i < kProps; ++i)
    {
        sPlainProp& record = plain.emplace_back(kPlainNewProp);
        const Float32 x = _Spot(i);
        const Float32 z = _Spot(i / 1000);
        record.boundsMin[0] = x - 0.5f;
        record.boundsMin[2] = z - 0.5f;
        record.boundsMax[0] = x + 0.5f;
        record.boundsMax[1] = 1.0f;
        record.boundsMax[2] = z + 0.5f;
        record.orientation = static_cast<Sint8>(i & 3);
        record.placementKind = kVYRPropPlacementFree;
    }
    benchmark::DoNotOptimize(plain.data());
    plain.clear();
    benchmark::ClobberMemory();
}

// Goal: within 3 times the array's time.
void BM_PlaceAndRemoveProps(benchmark::State& state)
{
    std::vector<cVYRPropOccupant*> props(kProps);
    // The array keeps its storage between rounds, as the program allocator keeps the pages
    // that the pool gives back.
    std::vector<sPlainProp> plain;
    plain.reserve(kProps);
    // A first round of each, untimed: touching fresh memory costs page faults far above the
    // steady state on either side.
    _PlaceAndRemoveProps(props);
    _PlaceAndRemovePlain(plain);
    std::chrono::nanoseconds ours{};
    std::chrono::nanoseconds reference{};
    for (auto _ : state)
    {
        const cTimer::time_point start = cTimer::now();
        _PlaceAndRemoveProps(props);
        const cTimer::time_point middle = cTimer::now();
        _PlaceAndRemovePlain(plain);
        ours += middle - start;
        reference += cTimer::now() - middle;
    }
    _Report(state, ours, reference);
}
BENCHMARK(BM_PlaceAndRemoveProps)->Unit(benchmark::kMillisecond);

// The calendar step of the props, written out over the plain records: the window's bit, the
// next start or end, and the state when all conditions stop or start being met (the windows
// here never meet them all, so no chance is drawn on either side).
void _PlainSetCalendar(sPlainProp& record, bool on)
{
    const bool wasMet = (record.conditions & kVYRPropConditionsAll) == kVYRPropConditionsAll;
    record.conditions = on ? record.conditions | kVYRPropConditionCalendar
                           : record.conditions & static_cast<Uint8>(~kVYRPropConditionCalendar);
    const bool isMet = (record.conditions & kVYRPropConditionsAll) == kVYRPropConditionsAll;
    if (isMet != wasMet)
        record.state = isMet ? kVYRPropStateOn : kVYRPropStateOff;
}

void _PlainUpdateTiming(std::vector<sPlainProp>& plain, Uint32 today)
{
    for (sPlainProp& record : plain)
    {
        if (record.intervalDays == 0)
            continue;
        const bool on = (record.conditions & kVYRPropConditionCalendar) != 0;
        if (!on && today >= record.start)
        {
            _PlainSetCalendar(record, true);
            record.start += record.intervalDays;
        }
        else if (on && today >= record.end)
        {
            _PlainSetCalendar(record, false);
            record.end = record.start + record.durationDays;
        }
    }
}

// Goal: within 3 times the array's time.
void BM_DailyUpdateTiming(benchmark::State& state)
{
    // A bare process has no simulation date: every window starts at day 0 on both sides.
    const cPXDate first(1, 1, 2024);
    std::vector<cKWRefPtr<cVYRPropOccupant>> props;
    std::vector<sPlainProp> plain(kProps);
    props.reserve(kProps);
    for (Uint32 i = 0; i < kProps; ++i)
    {
        props.emplace_back(new cVYRPropOccupant());
        props.back()->SetTiming(kInterval, kDuration, 1, 1);
        plain[i] = kPlainNewProp;
        plain[i].intervalDays = kInterval;
        plain[i].durationDays = kDuration;
    }
    cPXDate today = first;
    std::chrono::nanoseconds ours{};
    std::chrono::nanoseconds reference{};
    for (auto _ : state)
    {
        const cTimer::time_point start = cTimer::now();
        for (const cKWRefPtr<cVYRPropOccupant>& prop : props)
            prop->UpdateTiming(today);
        const cTimer::time_point middle = cTimer::now();
        _PlainUpdateTiming(plain, today.GetDayNumber());
        benchmark::DoNotOptimize(plain.data());
        ours += middle - start;
        reference += cTimer::now() - middle;
        today.AddDay();
    }
    _Report(state, ours, reference);
}
BENCHMARK(BM_DailyUpdateTiming)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
