// Opening a packed database file of 10,000 records and reading every record through the segment,
// against reading the same bytes (header, index and records) with plain read calls. Both run in
// every iteration on a file in the page cache; the ratio is ours over the plain reads, by the
// thread's processor time.
#include "bench/support/ThreadClock.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWResourceKeyList.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr Uint32 kRecords = 10000;

// A file of plain records of 16 bytes to 4 KiB, most of them small as in the game's data files,
// so that both small records read whole and large ones read on demand occur.
struct cPackedFile
{
    std::string path;
    std::vector<Uint32> sizes;
    Uint32 indexOffset = 0;
    Uint32 indexSize = 0;

    cPackedFile()
        : path((std::filesystem::temp_directory_path() /
                ("vh_bench_packed_" + std::to_string(getpid()) + ".dat"))
                   .string())
    {
        std::filesystem::remove(path);
        cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
        segment->InitDefault();
        segment->SetPath(cPXString(path));
        segment->SetCompressAll(false);
        segment->Open(true, true);
        std::mt19937 random(7);
        std::vector<Uint8> bytes(4096);
        for (Uint32 i = 0; i < kRecords; ++i)
        {
            const Uint32 size = random() % 4 ? 16 + random() % 480 : 512 + random() % 3584;
            for (Uint32 j = 0; j < size; ++j)
                bytes[j] = static_cast<Uint8>(random());
            segment->WriteRecord(cKWPersistResourceKey(0x6534284a, i % 16, i), bytes.data(), size);
            sizes.push_back(size);
        }
        segment->Close();
        cKWRefPtr<cKWDBSegmentPackedFile> reader = new cKWDBSegmentPackedFile();
        reader->InitDefault();
        reader->SetPath(cPXString(path));
        reader->Open(true, false);
        indexSize = reader->GetRecordCount(nullptr) * 20;
        indexOffset = static_cast<Uint32>(std::filesystem::file_size(path)) - indexSize;
        reader->Close();
    }
    ~cPackedFile() { std::filesystem::remove(path); }
};

const cPackedFile& File()
{
    static const cPackedFile file;
    return file;
}

Uint64 ReadThroughSegment(const cPackedFile& file, std::vector<Uint8>& buffer)
{
    cKWRefPtr<cKWDBSegmentPackedFile> segment = new cKWDBSegmentPackedFile();
    segment->InitDefault();
    segment->SetPath(cPXString(file.path));
    segment->Open(true, false);
    cKWRefPtr<cKWResourceKeyList> keys = new cKWResourceKeyList();
    segment->GetResourceKeyList(keys, nullptr);
    Uint64 total = 0;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey& key = *keys->GetKey(i);
        cIKWDBRecord* record = nullptr;
        if (!segment->OpenRecord(key, &record, kKWDBRecordModeRead))
            continue;
        const Uint32 size = record->GetSize();
        if (record->Read(buffer.data(), size))
            total += size;
        segment->CloseRecord(record);
    }
    segment->Close();
    return total;
}

Uint64 ReadPlain(const cPackedFile& file, std::vector<Uint8>& buffer)
{
    const int fd = open(file.path.c_str(), O_RDONLY);
    Uint64 total = 0;
    total += read(fd, buffer.data(), 96);
    lseek(fd, file.indexOffset, SEEK_SET);
    total += read(fd, buffer.data(), file.indexSize);
    lseek(fd, 96, SEEK_SET);
    for (const Uint32 size : file.sizes)
        total += static_cast<Uint64>(std::max<ssize_t>(read(fd, buffer.data(), size), 0));
    close(fd);
    return total;
}

void BM_OpenAndReadEveryRecord(benchmark::State& state)
{
    const cPackedFile& file = File();
    std::vector<Uint8> buffer(std::max<Uint32>(file.indexSize, 4096));
    double ours = 0;
    double plain = 0;
    Uint64 bytes = 0;
    for (auto _ : state)
    {
        ours += ThreadSecondsOf([&] { bytes += ReadThroughSegment(file, buffer); });
        plain += ThreadSecondsOf([&] { benchmark::DoNotOptimize(ReadPlain(file, buffer)); });
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ours_ms"] = ours * 1e3 / static_cast<double>(state.iterations());
    state.counters["plain_read_ms"] = plain * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain_read"] = ours / plain;
}

} // namespace

BENCHMARK(BM_OpenAndReadEveryRecord)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
