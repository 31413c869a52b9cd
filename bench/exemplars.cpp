#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWDBTypedRecord.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kExemplars = 1000;
constexpr Uint32 kPropertiesEach = 100;
constexpr Uint32 kFirstID = 0x27812800;
constexpr Uint32 kUint32Code = 3;

Uint32 PropertyID(Uint32 index)
{
    return kFirstID + index * 7;
}

cKWPersistResourceKey Key(Uint32 exemplar)
{
    return {kKWExemplarType, 0x1234, exemplar};
}

// A read-only record over a byte vector.
class cBenchRecord : public cKWDBTypedRecord
{
public:
    explicit cBenchRecord(const std::vector<Uint8>& bytes)
        : cKWDBTypedRecord(nullptr, true), mBytes(bytes)
    {
    }
    bool ReadBytes(void* buffer, Uint32 size) override
    {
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
    const std::vector<Uint8>& mBytes;
    Uint32 mPosition = 0;
};

void Append32(std::vector<Uint8>& bytes, Uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<Uint8>(value >> shift));
}

Uint32 Load32(const Uint8* p)
{
    return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
}

// Binary exemplar records of Uint32 properties, 100,000 in all.
std::vector<std::vector<Uint8>> MakeRecords()
{
    std::vector<std::vector<Uint8>> records(kExemplars);
    for (Uint32 e = 0; e < kExemplars; ++e)
    {
        std::vector<Uint8>& bytes = records[e];
        bytes.assign({'E', 'Q', 'Z', 'B', '1', '#', '#', '#'});
        for (int word = 0; word < 3; ++word)
            Append32(bytes, 0);
        Append32(bytes, kPropertiesEach);
        for (Uint32 p = 0; p < kPropertiesEach; ++p)
        {
            Append32(bytes, PropertyID(p));
            bytes.push_back(0);
            Append32(bytes, kUint32Code);
            Append32(bytes, e * kPropertiesEach + p);
        }
    }
    return records;
}

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<cKWRefPtr<cKWExemplar>> ReadAll(const std::vector<std::vector<Uint8>>& records,
                                            cKWExemplarFactory& factory)
{
    std::vector<cKWRefPtr<cKWExemplar>> exemplars;
    exemplars.reserve(records.size());
    for (Uint32 e = 0; e < records.size(); ++e)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(Key(e));
        cKWRefPtr<cBenchRecord> record(new cBenchRecord(records[e]));
        factory.ReadExemplar(exemplar, record);
        exemplars.push_back(exemplar);
    }
    return exemplars;
}

// Reading the records into exemplars through the factory, against a loop that takes the same
// bytes apart into id and value pairs.
void BM_ReadBinaryExemplarsVersusPlainLoop(benchmark::State& state)
{
    const std::vector<std::vector<Uint8>> records = MakeRecords();
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        ours += SecondsOf(
            [&]
            {
                auto exemplars = ReadAll(records, *factory);
                benchmark::DoNotOptimize(exemplars.data());
            });
        reference += SecondsOf(
            [&]
            {
                std::vector<std::vector<std::pair<Uint32, Uint32>>> sets(records.size());
                for (Uint32 e = 0; e < records.size(); ++e)
                {
                    const Uint8* p = records[e].data() + 20;
                    const Uint32 count = Load32(p);
                    p += 4;
                    sets[e].reserve(count);
                    for (Uint32 i = 0; i < count; ++i, p += 13)
                    {
                        if (p[4] == 0 && Load32(p + 5) == kUint32Code)
                            sets[e].emplace_back(Load32(p), Load32(p + 9));
                    }
                }
                benchmark::DoNotOptimize(sets.data());
            });
    }
    const double properties = double(state.iterations()) * kExemplars * kPropertiesEach;
    state.SetItemsProcessed(state.iterations() * kExemplars * kPropertiesEach);
    state.counters["ours_ns_per_property"] = ours * 1e9 / properties;
    state.counters["loop_ns_per_property"] = reference * 1e9 / properties;
    state.counters["ratio_to_plain_loop"] = ours / reference;
}

// Every property looked up by id with the typed getter, against a hash map per exemplar of
// the same values, as each exemplar holds its own property set.
void BM_LookUpByIdVersusUnorderedMap(benchmark::State& state)
{
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    const auto exemplars = ReadAll(MakeRecords(), *factory);
    std::vector<std::unordered_map<Uint32, Uint32>> maps(kExemplars);
    for (Uint32 e = 0; e < kExemplars; ++e)
    {
        maps[e].reserve(kPropertiesEach);
        for (Uint32 p = 0; p < kPropertiesEach; ++p)
            maps[e].emplace(PropertyID(p), e * kPropertiesEach + p);
    }
    double ours = 0;
    double reference = 0;
    Uint64 sum = 0;
    for (auto _ : state)
    {
        ours += SecondsOf(
            [&]
            {
                for (Uint32 e = 0; e < kExemplars; ++e)
                {
                    const cIKWPropertyHolder* set = exemplars[e]->GetPropertySet();
                    for (Uint32 p = 0; p < kPropertiesEach; ++p)
                    {
                        Uint32 value = 0;
                        GetPropertyUint32(set, PropertyID(p), value);
                        sum += value;
                    }
                }
            });
        reference += SecondsOf(
            [&]
            {
                for (Uint32 e = 0; e < kExemplars; ++e)
                {
                    const std::unordered_map<Uint32, Uint32>& map = maps[e];
                    for (Uint32 p = 0; p < kPropertiesEach; ++p)
                        sum += map.find(PropertyID(p))->second;
                }
            });
    }
    benchmark::DoNotOptimize(sum);
    const double lookups = double(state.iterations()) * kExemplars * kPropertiesEach;
    state.SetItemsProcessed(state.iterations() * kExemplars * kPropertiesEach);
    state.counters["ours_ns_per_lookup"] = ours * 1e9 / lookups;
    state.counters["map_ns_per_lookup"] = reference * 1e9 / lookups;
    state.counters["ratio_to_map"] = ours / reference;
}

} // namespace

BENCHMARK(BM_ReadBinaryExemplarsVersusPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpByIdVersusUnorderedMap)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
