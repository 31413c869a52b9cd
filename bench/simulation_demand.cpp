// The demand propagation pass over 500 demands with 2,000 relations, read from their
// definitions in a packed file, against a plain loop that applies the same weights over arrays
// in the same order. Both sides add the same pending supply to ten demands and pass it on until
// a sweep changes nothing; each side is timed in the same run and the ratio reported. The
// demands have no city here, so neither side announces anything.
//
// A whole census of a 256 x 256 city with 10,000 occupied lots, its 5 ms slices summed, against
// a plain loop over the same lot records adding the same figures into the 24 totals.
#include "bench/support/BenchGrowthDeveloper.h"
#include "bench/support/BenchStandIn.h"
#include "bench/support/Opaque.h"
#include "bench/support/PairedTimes.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "tests/simulation/ResidentialSimulatorDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "util/cPXString.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// 500 demands with four relations each make the 2,000 relations. At 20 percent per relation a
// demand hands on 4 x 0.2 = 0.8 of what it receives, so the amounts shrink and the sweeps come to
// an end. The ten seeds of 100 add 1,000 per run, which can grow to at most 1,000 / (1 - 0.8) =
// 5,000 over all demands. At 25 percent nothing would fade on the way and the loop in Reference
// could run on without settling.
constexpr Uint32 kDemands = 500;
constexpr Uint32 kRelationsEach = 4;
constexpr Uint32 kFirstId = 0x100000;
constexpr Uint32 kWeightPercent = 20;
constexpr Uint32 kSeeded = 10;
constexpr Float32 kSeed = 100.0f;

// The object factory of the game's classes.
class cBenchDemandCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are fixed because the object is a plain member of cDemandBench and lives exactly
    // as long as it does; releasing it must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Both ends are indexes from 0 to kDemands - 1, not demand ids; _Write adds kFirstId to turn an
// index into an id.
struct sBenchRelation
{
    Uint32 from;
    Uint32 to;
};

// The definitions in a packed file, the simulator over them and the same relations as arrays.
class cDemandBench
{
public:
    // The order matters. The framework and COM object go in before anything that may look them up,
    // the relations are drawn before _Write reads them, and the segment is closed and reopened
    // before the manager gets it, so that the simulator's Init comes last and finds the
    // definitions in the file. The process id in the file name keeps two runs at the same time
    // from sharing a file.
    cDemandBench()
        : mPath(std::filesystem::temp_directory_path() /
                ("vh_bench_demand_" + std::to_string(getpid()) + ".dat"))
    {
        KWSetFrameWork(&mFrameWork);
        KWSetCOM(&mCom);
        mFrameWork.AddSystemService(mManager);
        mManager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, mFactory);
        // The fixed seed gives the same relations on each run with the same standard library. The
        // distribution's mapping is left to the implementation, so another library may draw
        // different ones.
        std::mt19937 rng(11);
        std::uniform_int_distribution<Uint32> other(0, kDemands - 1);
        // Relations are appended demand by demand, so those of d sit at d * 4 to d * 4 + 3. _Write
        // indexes them that way and Reference walks them with one running index; shuffling the
        // list would break both. A target may repeat or be the demand itself.
        for (Uint32 d = 0; d < kDemands; ++d)
            for (Uint32 r = 0; r < kRelationsEach; ++r)
                relations.push_back({d, other(rng)});
        mSegment->InitDefault();
        mSegment->SetPath(cPXString(mPath.string()));
        mSegment->Open(true, true);
        for (Uint32 d = 0; d < kDemands; ++d)
            _Write(d);
        mSegment->Close();
        mSegment->Open(true, false);
        mManager->AddSegment(mSegment);
        simulator = new cVYRDemandSimulator();
        simulator->Init();
        supply.assign(kDemands, 0.0f);
        pending.assign(kDemands, 0.0f);
    }
    ~cDemandBench()
    {
        // The simulator is declared ahead of the private members and would otherwise be destroyed
        // after them, so it is shut down and released here first, while the manager and segment
        // still exist.
        simulator->Shutdown();
        simulator.Reset();
        mManager->RemoveSegment(mSegment);
        mSegment->Close();
        mManager->Shutdown();
        mFrameWork.RemoveSystemService(mManager);
        // The globals point at members of this object and have to be cleared before those members
        // go.
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        std::filesystem::remove(mPath);
    }
    // A copy's destructor would clear the globals and remove the file while the first object still
    // used them.
    cDemandBench(const cDemandBench&) = delete;
    cDemandBench& operator=(const cDemandBench&) = delete;

    // GetDemand is used without a null check, so all 500 ids must have been loaded by Init.
    // Summing the supplies is part of the timed work, as it is in Reference.
    Float32 Ours()
    {
        for (Uint32 d = 0; d < kSeeded; ++d)
            simulator->GetDemand(kFirstId + d, 0)->AddToSupply(kSeed);
        simulator->PropagateDemands();
        Float32 total = 0.0f;
        for (Uint32 d = 0; d < kDemands; ++d)
            total += simulator->GetDemand(kFirstId + d, 0)->GetSupply();
        return total;
    }
    // supply is not reset between calls, so the total grows with each one. To keep the two totals
    // comparable, Ours and Reference must be called equally often.
    Float32 Reference()
    {
        for (Uint32 d = 0; d < kSeeded; ++d)
            pending[d] += kSeed;
        const Float32 weight = kWeightPercent * 0.01f;
        for (bool changed = true; changed;)
        {
            changed = false;
            // One index serves the whole sweep, as the relations are grouped by from in rising
            // order.
            size_t r = 0;
            for (Uint32 d = 0; d < kDemands; ++d)
            {
                for (; r < relations.size() && relations[r].from == d; ++r)
                {
                    const Float32 v = weight * pending[d];
                    // At a weight of 0.2, a pending amount of 0.05 or less is no longer passed on.
                    // A seed followed along one path goes 100, 20, 4, 0.8, 0.16, 0.032 and stops
                    // there, since 0.2 x 0.032 = 0.0064. Without this cut the sweeps would go on
                    // over ever smaller amounts.
                    if (std::fabs(v) <= 0.01f)
                        continue;
                    // A target with a higher index passes this amount on in the same sweep; one
                    // with a lower index waits for the next. A demand related to itself raises its
                    // own pending amount, which its remaining relations then see.
                    pending[relations[r].to] += v;
                    changed = true;
                }
                // This runs even where the relations were skipped as too small, so no supply is
                // lost. The last sweep passes nothing on, which leaves every pending amount at
                // zero for the next call.
                supply[d] += pending[d];
                pending[d] = 0.0f;
            }
        }
        Float32 total = 0.0f;
        for (Float32 value : supply)
            total += value;
        return total;
    }

    std::vector<sBenchRelation> relations;
    std::vector<Float32> supply;
    std::vector<Float32> pending;
    cKWRefPtr<cVYRDemandSimulator> simulator;

private:
    // Needs relations filled and mSegment open for writing. The instance part of the key, kFirstId
    // + d, is the id by which Ours later asks for the demand.
    void _Write(Uint32 d)
    {
        const cKWPersistResourceKey key(kKWExemplarType, 0x5d0000bb, kFirstId + d);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x10, 3);
        // A flat list of target id and percentage in turn, eight values for four relations. The
        // percentage is stored whole, as 20, where Reference scales it to 0.2.
        std::vector<Uint32> pairs;
        for (Uint32 r = 0; r < kRelationsEach; ++r)
        {
            pairs.push_back(kFirstId + relations[d * kRelationsEach + r].to);
            pairs.push_back(kWeightPercent);
        }
        SetPropertyUint32Array(set, kVYRDemandRelationSupplyToSupply, pairs);
        cKWRefPtr<cIKWPersistResource> resource;
        exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid());
        mManager->SaveResource(resource, key, mSegment);
    }

    std::filesystem::path mPath;
    cKWFrameWork mFrameWork;
    cBenchDemandCOM mCom;
    cKWRefPtr<cKWPersistResourceManager> mManager{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> mFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWDBSegmentPackedFile> mSegment{new cKWDBSegmentPackedFile()};
};

// The library may call this several times with different iteration counts. Each call builds its
// own bench, so writing and loading the file stay outside the timings and both sides start from
// zero supply.
void BM_DemandPropagation(benchmark::State& state)
{
    cDemandBench bench;
    using cClock = std::chrono::steady_clock;
    cClock::duration ours{};
    cClock::duration reference{};
    Float32 oursTotal = 0.0f;
    Float32 referenceTotal = 0.0f;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        oursTotal = bench.Ours();
        // One clock reading ends the first span and starts the second, so no time falls between
        // the two.
        const auto middle = cClock::now();
        referenceTotal = bench.Reference();
        ours += middle - start;
        reference += cClock::now() - middle;
    }
    // Float sums taken in a different order differ slightly, so 0.1 percent plus 1 is allowed:
    // against a reference of 5,000 the totals may be 6 apart.
    if (std::fabs(oursTotal - referenceTotal) > 1e-3f * std::fabs(referenceTotal) + 1.0f)
        state.SkipWithError("the results differ");
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / runs;
    state.counters["reference_us"] =
        std::chrono::duration<double, std::micro>(reference).count() / runs;
    // Below 1 the simulator is faster than the plain loop.
    state.counters["ratio"] = static_cast<double>(ours.count()) / reference.count();
}
BENCHMARK(BM_DemandPropagation)->Unit(benchmark::kMicrosecond);

constexpr Sint32 kCensusCells = 256;
constexpr Uint32 kCensusLots = 10000;
constexpr Uint32 kCensusCycles = 3000000; // cycles per millisecond, roughly
// The lots of this bench reach only 16 of these keys: 0x1011 to 0x1031, 0x2111 to 0x2134 and
// 0x3111. The others stay at zero in the plain loop but are still cleared and compared.
const Uint32 kCensusKeys[] = {
    0x1011, 0x1021, 0x1031, 0x2111, 0x2112, 0x2113, 0x2114, 0x2121, 0x2122, 0x2123, 0x2124, 0x2131,
    0x2132, 0x2133, 0x2134, 0x3111, 0x3121, 0x3131, 0x3321, 0x3331, 0x4101, 0x4201, 0x4301, 0x4401,
};

// Lots by their origin cell.
class cCensusLots : public cBenchStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        // z runs fastest: x = 1, z = 2 is index 258. There is no range check, so both must lie in
        // 0 to 255. A cell without a lot's origin gives null.
        return cells[static_cast<size_t>(x) * kCensusCells + z];
    }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }

    // By columns, as the lot grid is kept.
    std::vector<cIVYRLot*> cells = std::vector<cIVYRLot*>(kCensusCells * kCensusCells);
};

// Four building types: residential of wealth 1 to 3 and one commercial, each with its type's
// percentage grid as its developer's desirability.
class cCensusBuildings : public cBenchStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    // The returned address stays valid while other records are added, because a std::map does not
    // move its elements.
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
    {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    void ReleaseConstructionResources(Uint16) override {}
    Uint32 GetDemandId(Uint32 purpose, Uint32 wealth) const override
    {
        // Residential ids step by 16 per wealth: 0x1010, 0x1020, 0x1030. For other purposes the
        // wealth is ignored.
        return purpose == 1 ? 0x1000 + 16 * wealth : 0x3110;
    }
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 key) const override
    {
        const auto it = developers.find(key);
        return it == developers.end() ? nullptr : const_cast<cBenchGrowthDeveloper*>(&it->second);
    }

    std::map<Uint32, sVYRBuildingRecord> records;
    std::map<Uint32, cBenchGrowthDeveloper> developers;
};

class cCensusResidents : public cBenchStandIn<cResidentialSimulatorDefaults>
{
public:
    // The share depends on x alone, so x = 23 gives 0.3. _CensusPlain repeats this formula, and
    // the two must change together.
    Float32* GetWorkforceShare(Float32& out, Sint32 x, Sint32) override
    {
        out = (x % 10) * 0.1f;
        return &out;
    }
    // The level is simply z; _CensusPlain scales r.z on that basis.
    Float32 GetLevelAt(Sint32, Sint32 z) override { return static_cast<Float32>(z); }
    const Float32* GetResidentialRatio() const override { return &ratio; }

    Float32 ratio = 0.5f;
};

class cCensusCity : public cVYRCity
{
public:
    // Only these three subsystems exist here; callers get null for the rest. The pointers are not
    // owned and must be set before CacheCitySubsystems runs.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemLotManager:
                return lots;
            case kVYRSubsystemBuildingDevelopmentSimulator:
                return buildings;
            case kVYRSubsystemResidentialSimulator:
                return residents;
            default:
                return nullptr;
        }
    }
    cIVYRCitySubsystem* lots = nullptr;
    cIVYRCitySubsystem* buildings = nullptr;
    cIVYRCitySubsystem* residents = nullptr;
};

// What the plain loop reads of one lot.
struct sCensusRecord
{
    Sint32 x, z;
    Uint32 wealth, purpose, type;
    Uint16 capacity;
    Sint16 percent;
};

// Clears all the totals first, so the same map can be passed in again for each iteration without
// adding up.
VH_BENCH_OPAQUE void _CensusPlain(const std::vector<sCensusRecord>& records,
                                  std::map<Uint32, Float32>& totals)
{
    for (Uint32 key : kCensusKeys)
        totals[key] = 0.0f;
    for (const sCensusRecord& r : records)
    {
        // The percentages run from -20 to 129, so both ends of the clamp are used: -20 counts
        // nobody and 129 counts the full capacity. A capacity of 20 at 50 percent gives 10.
        const Float32 people = r.capacity * std::clamp(r.percent * 0.01f, 0.0f, 1.0f);
        if (r.purpose != 1)
        {
            // The commercial type 0x3110 is counted under 0x3111.
            totals[r.type + 1] += people;
            continue;
        }
        const Float32 share = (r.x % 10) * 0.1f;
        // The cast cuts off the fraction, so z from 0 to 50 is level 1, 51 to 100 level 2, 101 to
        // 150 level 3, and the clamp holds 151 to 255 at level 4.
        const Sint32 level = std::clamp(static_cast<Sint32>(1.0f + r.z * 0.019960081f), 1, 4);
        // Wealth 2 at level 3 gives 0x2100 + 32 + 3 = 0x2123, and the line below adds the same
        // people, unscaled, to 0x1021.
        totals[0x2100 + 16 * r.wealth + level] += people * share;
        totals[0x1001 + 16 * r.wealth] += people;
    }
}

class cCensusBench
{
public:
    // The city gets its subsystem pointers before it is made current and cached. The buildings,
    // lots and demands are then filled in before the simulator's Init.
    cCensusBench()
    {
        city->SetCitySize(kCensusCells * 16.0f, kCensusCells * 16.0f);
        city->lots = &lots;
        city->buildings = &buildings;
        city->residents = &residents;
        SetVYRCity(city);
        CacheCitySubsystems();
        for (Uint32 b = 0; b < 4; ++b)
        {
            // The first three types are residential with wealth b + 1, the fourth is commercial.
            // Their capacities are 20 to 23.
            const Uint32 purpose = b < 3 ? 1 : 3;
            const Uint32 type = buildings.GetDemandId(purpose, b + 1);
            sVYRBuildingRecord& record = buildings.records[0x900 + b];
            record.purpose = purpose;
            record.capacities = {{type, static_cast<Uint16>(20 + b)}};
            cKWRefPtr<cVYRZurGridSint16> grid(new cVYRZurGridSint16());
            grid->Init();
            grid->SetCellSize(1);
            for (Sint32 x = 0; x < kCensusCells; ++x)
                for (Sint32 z = 0; z < kCensusCells; ++z)
                    grid->SetCellValue(x, z, static_cast<Sint16>((x * 7 + z * 3) % 150 - 20));
            // Indexing creates the developer under the type's id, which is what GetDeveloper looks
            // up.
            buildings.developers[type].desirability = grid.get();
        }
        // Every sixth cell, from the first, holds the origin of a one-cell lot.
        for (Uint32 i = 0; i < kCensusLots; ++i)
        {
            // The last lot is at cell 9,999 x 6 = 59,994, within the 65,536 cells, and its x of
            // 234 fits the Uint8 the lot takes. Lot 100 is at cell 600, which is x = 2, z = 88.
            const Sint32 cell = static_cast<Sint32>(i * 6);
            const Sint32 x = cell / kCensusCells;
            const Sint32 z = cell % kCensusCells;
            const Uint32 b = i % 4;
            cKWRefPtr<cVYRLot> lot(
                new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), 1, 1, 0));
            lot->SetBuildingTypeId(0x900 + b);
            // A commercial lot gets wealth 1 here but 0 in its record; the plain loop does not
            // read the wealth of such a lot.
            lot->SetState(kVYRLotStateConstructing, static_cast<Uint8>(b < 3 ? b + 1 : 1), 0);
            lots.cells[static_cast<size_t>(cell)] = lot;
            const sVYRBuildingRecord& building = buildings.records[0x900 + b];
            const Uint32 type = building.capacities.begin()->first;
            records.push_back({x, z, b < 3 ? b + 1 : 0, building.purpose, type,
                               building.capacities.begin()->second,
                               buildings.developers[type].desirability->GetValue(x, z)});
            // lots.cells holds bare pointers, so these references keep the lots alive until the
            // destructor.
            held.push_back(lot);
        }
        simulator = new cVYRDemandSimulator();
        for (Uint32 key : kCensusKeys)
        {
            cKWRefPtr<cVYRDemand> demand(new cVYRDemand());
            demand->SetDemandID(key);
            demand->SetKind(1);
            // The demands are handed over directly, with no file behind them, one for each key
            // that Pending later reads.
            simulator->AddDemand(demand);
        }
        simulator->Init();
        VYRSetZurCyclesPerMillisecond(static_cast<Float32>(kCensusCycles));
    }
    // The simulator goes first, while the lots and the cached subsystems it may use are still
    // there; the city is taken down last.
    ~cCensusBench()
    {
        simulator->Shutdown();
        simulator.Reset();
        held.clear();
        ClearCitySubsystemCache();
        ClearVYRCity(city);
    }
    // The city and the subsystem cache point at members of this object, which a copy would not
    // change.
    cCensusBench(const cCensusBench&) = delete;
    cCensusBench& operator=(const cCensusBench&) = delete;

    // One census from its month to its end, in slices of 5 ms.
    void Ours()
    {
        Send(kVYRMessageZurNewMonth, 0);
        while (simulator->GetCensusStage() != 2)
            Send(kVYRMessageZurIdle, 5);
        // Stage 2 still has one idle message's work to come, so the loop alone would leave the
        // census unfinished.
        Send(kVYRMessageZurIdle, 5);
    }
    // What the first census handed to the demands, by key.
    std::map<Uint32, Float32> Pending()
    {
        std::map<Uint32, Float32> out;
        for (Uint32 key : kCensusKeys)
            out[key] = simulator->GetDemand(key, 0)->GetPendingSupply();
        return out;
    }

    std::vector<sCensusRecord> records;

private:
    // The message goes straight to the simulator and not through a queue, so its work falls inside
    // the caller's timed span.
    void Send(Uint32 type, Uint32 milliseconds)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData3(milliseconds);
        simulator->DoMessage(message);
    }

    cKWRefPtr<cCensusCity> city{new cCensusCity()};
    cCensusLots lots;
    cCensusBuildings buildings;
    cCensusResidents residents;
    std::vector<cKWRefPtr<cVYRLot>> held;
    cKWRefPtr<cVYRDemandSimulator> simulator;
};

void BM_DemandCensus(benchmark::State& state)
{
    cCensusBench bench;
    std::map<Uint32, Float32> plain;
    // The results are checked once, before the timing, because Pending is meant to be read after
    // the first census. The later runs are timed but not compared.
    bench.Ours();
    _CensusPlain(bench.records, plain);
    const std::map<Uint32, Float32> counted = bench.Pending();
    // Both maps are filled from kCensusKeys, so at() finds each key. If the plain loop ever
    // computed a key outside that list, at() would throw.
    for (const auto& [key, total] : plain)
        if (std::fabs(counted.at(key) - total) > 1e-3f * std::fabs(total) + 1.0f)
            state.SkipWithError("the totals differ");
    sPairedTimes times;
    using cClock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        const auto start = cClock::now();
        bench.Ours();
        const auto middle = cClock::now();
        _CensusPlain(bench.records, plain);
        // Keeps the compiler from dropping the plain loop's work, as nothing reads these totals
        // afterwards.
        benchmark::DoNotOptimize(plain);
        times.ours += middle - start;
        times.reference += cClock::now() - middle;
    }
    times.Report(state);
}
BENCHMARK(BM_DemandCensus)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
