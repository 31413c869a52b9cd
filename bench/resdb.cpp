// Record compression and expansion against zlib (compress2 at levels 1 and 6, uncompress) on the
// same inputs: prose-like text, generated machine-code-like data, an image-like buffer and
// save-file objects. Each benchmark times both sides in the same run and reports MB/s, the speed of
// ours over zlib's, and the sizes reached.
#include "bench/support/ThreadClock.h"
#include "resdb/cKWRecordCompressor.h"
#include "tests/resdb/RecordSamples.h"
#include "util/PXMemory.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

using cClock = cThreadClock;

// Words made of syllables, drawn with a Zipf-like skew, in sentences with numbers now and then.
cBytes MakeText(size_t size)
{
    static const char* const kSyllables[] = {"ka",  "ro",  "ve",  "lin", "tor", "am", "es",  "qui",
                                             "dra", "mon", "sel", "ur",  "pha", "ti", "gen", "bo",
                                             "nar", "is",  "cel", "fu",  "ost", "ri", "len", "da"};
    // A fixed seed gives the same text on every run, so sizes and speeds can be compared between
    // runs.
    std::mt19937 rng(1);
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i)
    {
        std::string word;
        // One to three syllables a word. Equal words can occur in the table and only make the text
        // a little more repetitive.
        for (Uint32 n = 1 + rng() % 3; n; --n)
            word += kSyllables[rng() % std::size(kSyllables)];
        words.push_back(word);
    }
    std::string text;
    bool capital = true;
    while (text.size() < size)
    {
        // u is above 0 and at most 1, so the power runs from 1 to 4000 and the index from 0 to
        // 3999. At u = 0.5 the power is about 63.2 and the index 62: half of all draws fall on the
        // first 63 words, which gives the skew.
        const double u = double(rng() % 100000 + 1) / 100000.0;
        std::string word = words[size_t(std::pow(double(words.size()), u)) - 1];
        // The word is a copy, so the table keeps its lower-case form. The arithmetic relies on
        // syllables made only of the letters a to z.
        if (capital)
            word[0] = char(word[0] - 'a' + 'A');
        capital = false;
        text += word;
        // Of twenty values, one ends the sentence, one adds a comma, one adds a number, and the
        // other seventeen add just a space.
        const Uint32 mark = rng() % 20;
        if (mark == 0)
        {
            text += ". ";
            capital = true;
        }
        else if (mark == 1)
            text += ", ";
        else if (mark == 2)
        {
            text += ' ';
            text += std::to_string(rng() % 2000);
            text += ' ';
        }
        else
            text += ' ';
        if (rng() % 300 == 0)
            text += "\n\n";
    }
    // The loop stops only after passing the size, so the surplus is cut off here, perhaps in the
    // middle of a word.
    text.resize(size);
    return cBytes(text.begin(), text.end());
}

// 32-bit pixels of a texture: soft gradients with grain, flat patches and hard edges.
cBytes MakeImage(size_t size)
{
    std::mt19937 rng(2);
    const size_t width = 256;
    cBytes out(size);
    // Only whole pixels are written; if the size is not a multiple of four, the last bytes stay
    // zero.
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        const size_t x = (i / 4) % width;
        const size_t y = (i / 4) / width;
        // Blocks of 40 by 24 pixels, flat where the block column and row add up to a multiple of
        // four. Pixel (50, 80) is in column 1, row 3, and so is flat.
        const bool patch = ((x / 40) + (y / 24)) % 4 == 0;
        // From -3 to 3, and the same for all three colours of a pixel. Flat patches draw no random
        // number.
        const int grain = patch ? 0 : int(rng() % 7) - 3;
        // The clamp is needed at both ends: the first pixel can reach -3, and in a 1 MiB image of
        // 1,024 rows the sum can pass 255, which would wrap in a byte.
        out[i] = Uint8(patch ? 0x50 : std::clamp(int(x / 2 + y / 4) + grain, 0, 255));
        out[i + 1] = Uint8(patch ? 0x90 : std::clamp(int(128 + (x ^ y) % 32) + grain, 0, 255));
        out[i + 2] = Uint8(patch ? 0x30 : std::clamp(int(y / 2) + grain, 0, 255));
        out[i + 3] = 0xFF;
    }
    return out;
}

// Makes each input once and keeps it for later runs. The reference points into a vector that may
// move its entries when a new input is added, so use it only until the next call with a new kind
// or size.
const cBytes& Input(int kind, size_t size)
{
    static std::vector<std::pair<std::pair<int, size_t>, cBytes>> cache;
    for (const auto& [key, bytes] : cache)
        if (key == std::pair(kind, size))
            return bytes;
    cache.push_back({{kind, size},
                     kind == 0   ? MakeText(size)
                     : kind == 1 ? MakeBinary(size, 1)
                     : kind == 2 ? MakeImage(size)
                                 : MakeSaveLike(size, 1)});
    return cache.back().second;
}

double Seconds(cClock::time_point from, cClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Decimal megabytes over all iterations: 131,072 bytes 100 times in 0.5 s is 26.2 MB/s. A total
// time of zero gives 0 instead of a division by zero.
double MegabytesPerSecond(size_t bytes, double seconds, benchmark::IterationCount iterations)
{
    return seconds > 0 ? double(bytes) * double(iterations) / seconds / 1e6 : 0;
}

void BM_Compress(benchmark::State& state)
{
    const cBytes& input = Input(int(state.range(0)), size_t(state.range(1)));
    const Uint32 size = Uint32(input.size());

    // Both buffers are made at their worst-case size before the loop, so the timed calls write
    // into existing memory.
    cBytes ours(cKWRecordCompressor().GetMaxCompressedSize(size));
    cBytes theirs(compressBound(size));
    Uint32 oursSize = 0;
    uLongf fastSize = 0;
    uLongf defaultSize = 0;
    double oursTime = 0;
    double fastTime = 0;
    double defaultTime = 0;
    for (auto _ : state)
    {
        const auto t0 = cClock::now();
        void* destination = ours.data();
        // Holds the room available on the way in and the compressed size on the way out, so it
        // must be set again on every pass.
        oursSize = Uint32(ours.size());
        if (!KWCompressRecord(input.data(), size, destination, oursSize))
            return state.SkipWithError("KWCompressRecord failed");
        const auto t1 = cClock::now();
        // compress2 also takes the capacity and returns the length here. Without the reset, the
        // level 6 call would get only the room that level 1 had used.
        fastSize = theirs.size();
        compress2(theirs.data(), &fastSize, input.data(), size, 1);
        const auto t2 = cClock::now();
        defaultSize = theirs.size();
        compress2(theirs.data(), &defaultSize, input.data(), size, 6);
        const auto t3 = cClock::now();
        oursTime += Seconds(t0, t1);
        fastTime += Seconds(t1, t2);
        defaultTime += Seconds(t2, t3);
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(theirs.data());
    }
    const auto n = state.iterations();
    state.counters["ours_MBps"] = MegabytesPerSecond(size, oursTime, n);
    state.counters["zlib1_MBps"] = MegabytesPerSecond(size, fastTime, n);
    state.counters["zlib6_MBps"] = MegabytesPerSecond(size, defaultTime, n);
    // Time over time, so a value above 1 means ours is faster.
    state.counters["speed_vs_zlib6"] = defaultTime / oursTime;
    // Compressed size as a share of the input, from the last pass; smaller is better.
    state.counters["size_ours"] = double(oursSize) / size;
    state.counters["size_zlib1"] = double(fastSize) / size;
    state.counters["size_zlib6"] = double(defaultSize) / size;
}

void BM_Expand(benchmark::State& state)
{
    const cBytes& input = Input(int(state.range(0)), size_t(state.range(1)));
    const Uint32 size = Uint32(input.size());

    // With a null destination the call supplies the buffer itself. It is copied into a vector and
    // released with PXFree.
    void* record = nullptr;
    Uint32 recordSize = 0;
    if (!KWCompressRecord(input.data(), size, record, recordSize))
        return state.SkipWithError("KWCompressRecord failed");
    const cBytes ours(static_cast<Uint8*>(record), static_cast<Uint8*>(record) + recordSize);
    PXFree(record);
    cBytes theirs(compressBound(size));
    uLongf theirsSize = theirs.size();
    compress2(theirs.data(), &theirsSize, input.data(), size, 6);

    cBytes output(size);
    double oursTime = 0;
    double theirsTime = 0;
    for (auto _ : state)
    {
        const auto t0 = cClock::now();
        void* destination = output.data();
        Uint32 outputSize = size;
        if (!KWDecompressRecord(ours.data(), recordSize, destination, outputSize))
            return state.SkipWithError("KWDecompressRecord failed");
        const auto t1 = cClock::now();
        // The size is reset for each pass, as uncompress overwrites it with the length produced.
        // Both sides expand into the same output buffer.
        uLongf inflated = size;
        uncompress(output.data(), &inflated, theirs.data(), theirsSize);
        const auto t2 = cClock::now();
        oursTime += Seconds(t0, t1);
        theirsTime += Seconds(t1, t2);
        benchmark::DoNotOptimize(output.data());
    }
    // The check is made once, outside the timed loop, into a buffer of its own. The size is
    // compared before the bytes, so memcmp does not read past a shorter result.
    void* check = nullptr;
    Uint32 checkSize = 0;
    if (!KWDecompressRecord(ours.data(), recordSize, check, checkSize) || checkSize != size ||
        std::memcmp(check, input.data(), size) != 0)
        state.SkipWithError("expansion differs from the input");
    PXFree(check);
    const auto n = state.iterations();
    state.counters["ours_MBps"] = MegabytesPerSecond(size, oursTime, n);
    state.counters["zlib_MBps"] = MegabytesPerSecond(size, theirsTime, n);
    state.counters["speed_vs_zlib"] = theirsTime / oursTime;
}

// Inputs: 0 text, 1 binary, 2 image, 3 save-file objects; 128 KiB records are searched fully, 1 MiB
// ones in the fast mode that records over 250,000 bytes get.
void Inputs(benchmark::internal::Benchmark* benchmark)
{
    // The order matches state.range(0) and state.range(1) in both benchmarks.
    benchmark->ArgNames({"input", "bytes"});
    for (int kind = 0; kind < 4; ++kind)
        for (int size : {128 << 10, 1 << 20})
            benchmark->Args({kind, size});
}

} // namespace

BENCHMARK(BM_Compress)->Apply(Inputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expand)->Apply(Inputs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
