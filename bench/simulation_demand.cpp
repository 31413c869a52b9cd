// The demand propagation pass over 500 demands with 2,000 relations, read from their
// definitions in a packed file, against a plain loop that applies the same weights over arrays
// in the same order. Both sides add the same pending supply to ten demands and pass it on until
// a sweep changes nothing; each side is timed in the same run and the ratio reported. The
// demands have no city here, so neither side announces anything.
#include "city/cVYRCOMDirector.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/demand/cVYRDemandSimulator.h"
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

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

struct sBenchRelation
{
    Uint32 from;
    Uint32 to;
};

// The definitions in a packed file, the simulator over them and the same relations as arrays.
class cDemandBench
{
public:
    cDemandBench()
        : mPath(std::filesystem::temp_directory_path() /
                ("vh_bench_demand_" + std::to_string(getpid()) + ".dat"))
    {
        KWSetFrameWork(&mFrameWork);
        KWSetCOM(&mCom);
        mFrameWork.AddSystemService(mManager);
        mManager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, mFactory);
        std::mt19937 rng(11);
        std::uniform_int_distribution<Uint32> other(0, kDemands - 1);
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
        simulator->Shutdown();
        simulator.Reset();
        mManager->RemoveSegment(mSegment);
        mSegment->Close();
        mManager->Shutdown();
        mFrameWork.RemoveSystemService(mManager);
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
        std::filesystem::remove(mPath);
    }
    cDemandBench(const cDemandBench&) = delete;
    cDemandBench& operator=(const cDemandBench&) = delete;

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
    Float32 Reference()
    {
        for (Uint32 d = 0; d < kSeeded; ++d)
            pending[d] += kSeed;
        const Float32 weight = kWeightPercent * 0.01f;
        for (bool changed = true; changed;)
        {
            changed = false;
            size_t r = 0;
            for (Uint32 d = 0; d < kDemands; ++d)
            {
                for (; r < relations.size() && relations[r].from == d; ++r)
                {
                    const Float32 v = weight * pending[d];
                    if (std::fabs(v) <= 0.01f)
                        continue;
                    pending[relations[r].to] += v;
                    changed = true;
                }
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
    void _Write(Uint32 d)
    {
        const cKWPersistResourceKey key(kKWExemplarType, 0x5d0000bb, kFirstId + d);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x10, 3);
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
        const auto middle = cClock::now();
        referenceTotal = bench.Reference();
        ours += middle - start;
        reference += cClock::now() - middle;
    }
    if (std::fabs(oursTotal - referenceTotal) > 1e-3f * std::fabs(referenceTotal) + 1.0f)
        state.SkipWithError("the results differ");
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(ours).count() / runs;
    state.counters["reference_us"] =
        std::chrono::duration<double, std::micro>(reference).count() / runs;
    state.counters["ratio"] = static_cast<double>(ours.count()) / reference.count();
}
BENCHMARK(BM_DemandPropagation)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
