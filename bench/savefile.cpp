#include "framework/cKWCOM.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/resdb/SaveFileObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace
{

constexpr Uint32 kObjects = 10000;
const cKWPersistResourceKey kRootsKey(0x7e5a6001, 0x7e5a6002, 1);

double SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Path()
{
    return (std::filesystem::temp_directory_path() /
            ("vh_bench_savefile_" + std::to_string(getpid()) + ".vyr"))
        .string();
}

// A chain of small nodes in two classes, each referring to the next.
std::vector<cKWRefPtr<cTestNode>> MakeNodes()
{
    std::vector<cKWRefPtr<cTestNode>> nodes(kObjects);
    for (Uint32 i = 0; i < kObjects; ++i)
    {
        nodes[i] = new cTestNode(i % 2 ? kTestOtherNodeClass : kTestNodeClass);
        nodes[i]->value = i;
        nodes[i]->name = "node";
    }
    for (Uint32 i = 0; i + 1 < kObjects; ++i)
        nodes[i]->children = {nodes[i + 1]};
    return nodes;
}

cKWRefPtr<cKWDBSegmentSaveFile> Open(const std::string& path, bool write, bool compress)
{
    cKWRefPtr<cKWDBSegmentSaveFile> segment(new cKWDBSegmentSaveFile);
    segment->InitDefault();
    segment->SetPath(cPXString(path));
    segment->SetCompressAll(compress);
    segment->Open(!write, write);
    return segment;
}

bool SaveAndLoad(const std::string& path, const std::vector<cKWRefPtr<cTestNode>>& nodes,
                 cTestNodeCOM& com, bool compress)
{
    std::remove(path.c_str());
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(path, true, compress);
        cKWRefPtr<cIKWWriteRecord> record;
        segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true);
        record->WriteObjectRef(nodes[0]);
        segment->CloseWriteRecord(record);
        if (!segment->SaveObjects() || !segment->Close())
            return false;
    }
    cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(path, false, compress);
    const bool loaded = segment->LoadObjects() && com.made.size() == kObjects;
    segment->Close();
    com.Forget();
    return loaded;
}

// The same objects as a plain loop writes them into bytes and reads them back into a hash map
// by reference id, resolving each reference after all are read.
struct cPlainNode
{
    Uint32 value = 0;
    std::string name;
    Uint32 next = 0;
    cPlainNode* child = nullptr;
};

void Put32(std::vector<Uint8>& bytes, Uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<Uint8>(value >> shift));
}

Uint32 Get32(const Uint8*& p)
{
    const Uint32 value = Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
    p += 4;
    return value;
}

size_t PlainRoundTrip(const std::vector<cKWRefPtr<cTestNode>>& nodes)
{
    std::vector<Uint8> bytes;
    for (Uint32 i = 0; i < nodes.size(); ++i)
    {
        Put32(bytes, i + 1);
        Put32(bytes, nodes[i]->value);
        Put32(bytes, static_cast<Uint32>(nodes[i]->name.size()));
        bytes.insert(bytes.end(), nodes[i]->name.begin(), nodes[i]->name.end());
        Put32(bytes, i + 1 < nodes.size() ? i + 2 : 0);
    }
    std::unordered_map<Uint32, cPlainNode> map;
    map.reserve(nodes.size());
    for (const Uint8* p = bytes.data(); p < bytes.data() + bytes.size();)
    {
        cPlainNode& node = map[Get32(p)];
        node.value = Get32(p);
        const Uint32 length = Get32(p);
        node.name.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        node.next = Get32(p);
    }
    for (auto& [id, node] : map)
        node.child = node.next ? &map[node.next] : nullptr;
    return map.size();
}

// Writing 10,000 small objects into a save file and loading them back, against the plain loop
// over the same content and a hash map of the same size; with the argument 1 the packed file
// compresses its records as it does by default, with 0 it stores them plainly, which leaves the
// object table's own cost.
void BM_SaveAndLoadObjectsVersusUnorderedMap(benchmark::State& state)
{
    cTestNodeCOM com;
    KWSetCOM(&com);
    const std::vector<cKWRefPtr<cTestNode>> nodes = MakeNodes();
    const std::string path = Path();
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        bool ok = false;
        ours += SecondsOf([&] { ok = SaveAndLoad(path, nodes, com, state.range(0) != 0); });
        if (!ok)
        {
            state.SkipWithError("the save file did not load back");
            break;
        }
        size_t count = 0;
        reference += SecondsOf([&] { count = PlainRoundTrip(nodes); });
        benchmark::DoNotOptimize(count);
    }
    for (const cKWRefPtr<cTestNode>& node : nodes)
        node->children.clear();
    KWSetCOM(nullptr);
    std::remove(path.c_str());
    const double objects = double(state.iterations()) * kObjects;
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ours_ns_per_object"] = ours * 1e9 / objects;
    state.counters["map_ns_per_object"] = reference * 1e9 / objects;
    state.counters["ratio_to_unordered_map"] = ours / reference;
}

} // namespace

BENCHMARK(BM_SaveAndLoadObjectsVersusUnorderedMap)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
