/*
 * Compares two parts of the resource code with simple equivalents. The first benchmark fetches
 * 1,000 resources from a manager and from a hash map holding the same objects; the second reads
 * 4,096 words through an in-memory record and through a copy-and-swap loop. Both sides run in turn
 * within each iteration, and the ratio is our time over the simple version's.
 */
#include "resdb/cKWDBTypedRecord.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

constexpr Uint32 kResources = 1000;
// Four bytes each, so one pass reads 16,384 bytes.
constexpr Uint32 kWords = 4096;

class cBenchResource : public cKWPersistResourceBase
{
};

// A read-only record over a byte vector.
class cBenchRecord : public cKWDBTypedRecord
{
public:
    // Takes its own copy of the bytes, so the benchmark's vector stays available to the swap loop.
    cBenchRecord(std::vector<Uint8> bytes, bool littleEndian)
        : cKWDBTypedRecord(nullptr, littleEndian), mBytes(std::move(bytes))
    {
    }
    bool ReadBytes(void* buffer, Uint32 size) override
    {
        // Compares with what is left rather than adding size to the position, which could
        // overflow. This needs mPosition to be no larger than the vector, as it is here: the
        // benchmark seeks only to 0. A read that is too long copies nothing and leaves the
        // position unchanged.
        if (size > mBytes.size() - mPosition)
            return false;
        std::memcpy(buffer, mBytes.data() + mPosition, size);
        mPosition += size;
        return true;
    }
    bool WriteBytes(const void*, Uint32) override { return false; }
    Uint32 GetSize() override { return static_cast<Uint32>(mBytes.size()); }
    bool SetSize(Uint32) override { return false; }
    Uint32 GetPosition() override { return mPosition; }
    bool Seek(Uint32 position) override
    {
        mPosition = position;
        return true;
    }

private:
    std::vector<Uint8> mBytes;
    Uint32 mPosition = 0;
};

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

cKWPersistResourceKey Key(Uint32 i)
{
    // The last part alone makes each key unique; the middle part spreads the keys over seven
    // values.
    return {0x6534284a, i % 7, i};
}

// A cached look-up with its locks and reference, against a plain hash map look-up with the same
// reference counting.
void BM_CachedGetResourceVersusMap(benchmark::State& state)
{
    cKWRefPtr<cKWPersistResourceManager> manager(new cKWPersistResourceManager);
    std::unordered_map<cKWPersistResourceKey, cKWRefPtr<cIKWPersistResource>,
                       cKWPersistResourceKeyHash>
        map;
    for (Uint32 i = 0; i < kResources; ++i)
    {
        cKWRefPtr<cBenchResource> resource(new cBenchResource);
        // The same object goes into both containers under the same key, so the two loops touch the
        // same objects and differ only in how they find them.
        manager->AddResourceWithKey(Key(i), resource);
        map.emplace(Key(i), resource.get());
    }
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        ours += SecondsOf(
            [&]
            {
                for (Uint32 i = 0; i < kResources; ++i)
                {
                    void* out = nullptr;
                    manager->GetResource(Key(i), kKWPersistResourceIID, &out, 0, 0);
                    // Gives back the reference that came with the look-up; otherwise the count
                    // would grow on every pass.
                    static_cast<cIKWPersistResource*>(out)->Release();
                }
            });
        reference += SecondsOf(
            [&]
            {
                for (Uint32 i = 0; i < kResources; ++i)
                {
                    // The result is used without a comparison with end(), because every key asked
                    // for was inserted above.
                    cIKWPersistResource* found = map.find(Key(i))->second;
                    found->AddRef();
                    // Keeps the compiler from dropping the look-up as unused.
                    benchmark::DoNotOptimize(found);
                    found->Release();
                }
            });
    }
    state.SetItemsProcessed(state.iterations() * kResources);
    state.counters["ours_ns_per_get"] = ours * 1e9 / (state.iterations() * kResources);
    state.counters["map_ns_per_get"] = reference * 1e9 / (state.iterations() * kResources);
    state.counters["ratio_to_map"] = ours / reference;
}

// Reading most-significant-first words from a record, against copying and swapping them.
void BM_BigEndianWordsVersusSwapLoop(benchmark::State& state)
{
    std::vector<Uint8> bytes(kWords * 4);
    // A repeating pattern cut to a byte: index 9 gives 279, stored as 23.
    for (Uint32 i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<Uint8>(i * 31);
    cKWRefPtr<cBenchRecord> record(new cBenchRecord(bytes, false));
    std::vector<Uint32> words(kWords);
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        ours += SecondsOf(
            [&]
            {
                // Each pass leaves the position at the end of the bytes, so without this the next
                // read would find nothing left and fail.
                record->Seek(0);
                record->ReadUint32Array(words.data(), kWords);
                benchmark::ClobberMemory();
            });
        reference += SecondsOf(
            [&]
            {
                std::memcpy(words.data(), bytes.data(), bytes.size());
                // On a little-endian processor this gives the values the record should give: the
                // first bytes 0, 31, 62, 93 become 0x001f3e5d.
                for (Uint32& word : words)
                    word = __builtin_bswap32(word);
                benchmark::ClobberMemory();
            });
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["ratio_to_swap_loop"] = ours / reference;
}

} // namespace

BENCHMARK(BM_CachedGetResourceVersusMap);
BENCHMARK(BM_BigEndianWordsVersusSwapLoop);

BENCHMARK_MAIN();
