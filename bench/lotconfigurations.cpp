/*
 * Measures what building lot configurations costs on top of reading their stored data. A fixture
 * writes a temporary packed file of exemplars, registers it with a resource manager and installs
 * that manager in a global framework. The benchmark then alternates two timed passes over this
 * file in each iteration, purging the manager's resources before both passes. The seconds of each
 * pass are summed separately and become microseconds per lot and a ratio. The fixture must outlive
 * both passes, because it owns the file, the framework and the manager that they use.
 */
#include "city/cVYRLotConfigurationManager.h"
#include "framework/cKWFrameWork.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr Uint32 kLots = 5000;
constexpr Uint32 kObjectsEach = 6;

// Uses the steady clock, which is never set back, so a change of the system time during a run
// cannot give a negative duration.
double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Converts to 16.16 fixed point: 2.0 becomes 131072 (0x20000). The cast goes through Sint32
// because converting a negative float straight to an unsigned type is undefined; the magnitude
// must stay below 32768.
Uint32 Fixed(Float32 metres)
{
    return static_cast<Uint32>(static_cast<Sint32>(metres * 65536.0f));
}

// A resource manager over one packed file of 5,000 lot configurations of a few objects each.
class cLotFile
{
public:
    // The process id in the name keeps two benchmarks running at the same time from writing to one
    // file.
    cLotFile()
        : mPath(std::filesystem::temp_directory_path() /
                ("vh_bench_lots_" + std::to_string(getpid()) + ".dat"))
    {
        KWSetFrameWork(&mFrameWork);
        mFrameWork.AddSystemService(manager);
        manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, mFactory);
        mSegment->InitDefault();
        mSegment->SetPath(cPXString(mPath.string()));
        mSegment->Open(true, true);
        for (Uint32 lot = 0; lot < kLots; ++lot)
            _Write(lot);
        mSegment->Close();
        // All lots are written and the segment closed before it is reopened and added to the
        // manager, so the timed passes read finished data.
        mSegment->Open(true, false);
        manager->AddSegment(mSegment);
    }
    // Takes the setup down in reverse: the segment leaves the manager before it closes, the global
    // framework pointer is cleared before mFrameWork is destroyed, and the file is deleted once
    // nothing has it open.
    ~cLotFile()
    {
        cVYRLotConfigurationManager::ClearLotConfigurations();
        manager->RemoveSegment(mSegment);
        mSegment->Close();
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
        std::filesystem::remove(mPath);
    }
    // A copy would remove the same file and clear the same global framework pointer a second time.
    cLotFile(const cLotFile&) = delete;
    cLotFile& operator=(const cLotFile&) = delete;

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};

private:
    void _Write(Uint32 lot)
    {
        // Instances run from 1 to 5000, so 0 is not used and the benchmark can ask for 1.
        const cKWPersistResourceKey key(kKWExemplarType, kVYRLotConfigurationGroup, lot + 1);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x10, 0x10);
        SetPropertyString(set, 0x20, cPXString("Bench lot"));
        SetPropertyUint8(set, 0x88edc789, 2);
        SetPropertyUint8Array(set, 0x88edc790, {2, 3});
        // Gives 97 different values, 0 to 96, so lots 0 and 97 share one.
        SetPropertyUint32Array(set, 0x88edc791, {lot % 97});
        SetPropertyUint8Array(set, 0x88edc793, {1, 2});
        SetPropertyUint8Array(set, 0x88edc795, {1});
        SetPropertyUint8Array(set, 0x88edc796, {1});
        SetPropertyUint8(set, 0x4a4a88f0, 8);
        for (Uint32 n = 0; n < kObjectsEach; ++n)
        {
            const Float32 at = 2.0f + n * 4.0f;
            // Each object has its own property, 0x88edc900 to 0x88edc905. For n = 1, at is 6, so
            // the array holds 6 twice, then 5 twice and 7 twice, all in fixed point.
            SetPropertyUint32Array(set, 0x88edc900 + n,
                                   {n == 0 ? 0u : 1u, 0, 0, Fixed(at), 0, Fixed(at), Fixed(at - 1),
                                    Fixed(at - 1), Fixed(at + 1), Fixed(at + 1), 0, n + 1,
                                    0x1000 + n});
        }
        cKWRefPtr<cIKWPersistResource> resource;
        exemplar->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid());
        manager->SaveResource(resource, key, mSegment);
    }

    std::filesystem::path mPath;
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWExemplarFactory> mFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWDBSegmentPackedFile> mSegment{new cKWDBSegmentPackedFile()};
};

// The manager loading every configuration of the file, against reading the same exemplars
// from it without building configurations; both start from an empty resource cache.
void BM_LoadLotConfigurationsVersusReadingTheirExemplars(benchmark::State& state)
{
    cLotFile file;
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        file.manager->PurgeResources();
        ours += SecondsOf(
            [&]
            {
                // Clearing is part of the timed work, so that each iteration loads the
                // configurations again instead of finding those of the one before.
                cVYRLotConfigurationManager::ClearLotConfigurations();
                cKWRefPtr<cIVYRLotConfigurationManager> lots;
                lots.Attach(static_cast<cIVYRLotConfigurationManager*>(
                    cVYRLotConfigurationManager::Create()));
                lots->AddRef();
                lots->Init();
                benchmark::DoNotOptimize(lots->GetLotConfiguration(1));
                lots->Shutdown();
            });
        // Without this second purge the reference pass could be served the exemplars that the
        // first pass has just loaded.
        file.manager->PurgeResources();
        reference += SecondsOf(
            [&]
            {
                cKWRefPtr<cIKWResourceKeyList> keys;
                file.manager->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType);
                std::vector<cKWRefPtr<cIKWExemplar>> exemplars;
                exemplars.reserve(keys->GetCount());
                for (Uint32 i = 0; i < keys->GetCount(); ++i)
                {
                    const cKWPersistResourceKey* key = keys->GetKey(i);
                    // The key list is selected by type alone, so the group is checked here.
                    if (key->group != kVYRLotConfigurationGroup)
                        continue;
                    cKWRefPtr<cIKWExemplar> exemplar;
                    file.manager->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
                    // The vector holds every exemplar until the lambda returns, so releasing them
                    // counts towards the reference time.
                    exemplars.push_back(exemplar);
                }
                benchmark::DoNotOptimize(exemplars.data());
            });
    }
    const double lots = double(state.iterations()) * kLots;
    state.SetItemsProcessed(state.iterations() * kLots);
    // One iteration of 0.05 s gives 0.05 * 1e6 / 5000 = 10 microseconds per lot.
    state.counters["ours_us_per_lot"] = ours * 1e6 / lots;
    state.counters["exemplars_us_per_lot"] = reference * 1e6 / lots;
    state.counters["ratio_to_exemplars"] = ours / reference;
}

} // namespace

BENCHMARK(BM_LoadLotConfigurationsVersusReadingTheirExemplars)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
