/*
 * Measures saving a chain of 10,000 objects to a file and loading it back, against writing and
 * reading the same bytes with system calls. A COM object must be set first, as the load is checked
 * by counting the objects it made. The first successful save supplies the bytes for the plain
 * side, so each iteration saves and loads before it does the plain round trip. Both sides leave
 * their files in the temporary folder until the end.
 */
#include "framework/cKWCOM.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "tests/resdb/SaveFileObjects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
    // The process id keeps two runs at the same time from using the same file.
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
    // Written as i + 1 < kObjects so that the last node is left without a child and ends the
    // chain.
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
    // The flags are opposites: a segment is opened either for reading or for writing, and the path
    // and compression are set before that.
    segment->Open(!write, write);
    return segment;
}

bool SaveAndLoad(const std::string& path, const std::vector<cKWRefPtr<cTestNode>>& nodes,
                 cTestNodeCOM& com, bool compress)
{
    // Every save starts without the file of the pass before.
    std::remove(path.c_str());
    {
        // The inner block drops the record and the writing segment before the file is opened again
        // for reading.
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(path, true, compress);
        cKWRefPtr<cIKWWriteRecord> record;
        segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true);
        // Only the first node is written as a root. The other 9,999 have to be reached through the
        // children, which makes the count after loading a test of the whole chain.
        record->WriteObjectRef(nodes[0]);
        segment->CloseWriteRecord(record);
        // A failed save returns at once, without closing the segment here or trying to load.
        if (!segment->SaveObjects() || !segment->Close())
            return false;
    }
    cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(path, false, compress);
    const bool loaded = segment->LoadObjects() && com.made.size() == kObjects;
    segment->Close();
    // Called even when the load failed, so that the objects of this pass are not counted in the
    // next.
    com.Forget();
    return loaded;
}

std::vector<Uint8> ReadFile(const std::string& path)
{
    std::vector<Uint8> bytes;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return bytes;
    struct stat status = {};
    if (fstat(fd, &status) == 0)
    {
        bytes.resize(size_t(status.st_size));
        // A short read counts as a failure and empties the result, so callers see either the whole
        // file or nothing.
        if (read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            bytes.clear();
    }
    close(fd);
    return bytes;
}

// The save file's own bytes written and read back through plain file calls.
bool PlainRoundTrip(const std::string& path, const std::vector<Uint8>& bytes)
{
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0)
        return false;
    const bool written = write(out, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // close comes first in the condition so that the descriptor is closed even after a short
    // write.
    if (close(out) != 0 || !written)
        return false;
    // The comparison is part of the timed work on the plain side.
    return ReadFile(path) == bytes;
}

// Writing 10,000 small objects into a save file and loading them back, against writing and
// reading the same file's bytes through plain file calls; with the argument 1 the packed file
// compresses its records as it does by default, which mostly adds the codec's time, with 0 it
// stores them plainly, which leaves the object table's own cost.
void BM_SaveAndLoadObjectsVersusPlainFile(benchmark::State& state)
{
    cTestNodeCOM com;
    KWSetCOM(&com);
    const std::vector<cKWRefPtr<cTestNode>> nodes = MakeNodes();
    const std::string path = Path();
    const std::string plainPath = path + ".plain";
    std::vector<Uint8> bytes;
    double ours = 0;
    double reference = 0;
    for (auto _ : state)
    {
        bool ok = false;
        ours += SecondsOf([&] { ok = SaveAndLoad(path, nodes, com, state.range(0) != 0); });
        // Done once, after the first good save and outside both timings.
        if (ok && bytes.empty())
            bytes = ReadFile(path);
        if (!ok || bytes.empty())
        {
            state.SkipWithError("the save file did not load back");
            break;
        }
        reference += SecondsOf([&] { ok = PlainRoundTrip(plainPath, bytes); });
        if (!ok)
        {
            state.SkipWithError("the plain file did not read back");
            break;
        }
    }
    // Cut the chain while the vector still holds every node. Otherwise releasing one node could
    // release the next in turn, up to 10,000 calls deep.
    for (const cKWRefPtr<cTestNode>& node : nodes)
        node->children.clear();
    // com is a local object, so it is unset before this function ends.
    KWSetCOM(nullptr);
    std::remove(path.c_str());
    std::remove(plainPath.c_str());
    const double objects = double(state.iterations()) * kObjects;
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["ours_ns_per_object"] = ours * 1e9 / objects;
    state.counters["file_ns_per_object"] = reference * 1e9 / objects;
    state.counters["ratio_to_plain_file"] = ours / reference;
}

} // namespace

// The compressed case runs first, then the plain one.
BENCHMARK(BM_SaveAndLoadObjectsVersusPlainFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
