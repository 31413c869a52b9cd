#include "resdb/cKWRecordCompressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using cRecordBytes = std::vector<Uint8>;

// Words from a small vocabulary with numbers between them, so that matches of every length
// occur.
cRecordBytes MakeRecordThreadInput(size_t size, Uint32 seed)
{
    static const char* const kWords[] = {"lot ",   "zone ", "occupant ", "network ",
                                         "flora ", "prop ", "building ", "terrain "};
    std::mt19937 random(seed);
    cRecordBytes out;
    while (out.size() < size)
    {
        const char* word = kWords[random() % std::size(kWords)];
        out.insert(out.end(), word, word + std::char_traits<char>::length(word));
        if (random() % 4 == 0)
            out.push_back(Uint8('0' + random() % 10));
    }
    out.resize(size);
    return out;
}

cRecordBytes CompressForThreadTest(const cKWRecordCompressor& compressor, const cRecordBytes& input)
{
    cRecordBytes out(compressor.GetMaxCompressedSize(Uint32(input.size())));
    Uint32 size = 0;
    if (!compressor.Compress(input.data(), Uint32(input.size()), out.data(), size))
        return {};
    out.resize(size);
    return out;
}

} // namespace

// Each thread searches with tables of its own, which it keeps from one record to the next: one
// compressor serving several threads at once, with records of different sizes in turn, writes
// what it writes for each record alone.
TEST(RecordCompressorThreads, OneCompressorServesSeveralThreadsAtOnce)
{
    cKWRecordCompressor compressor;
    const size_t kSizes[] = {70000, 300, 150000, 5000, 40000};
    std::vector<cRecordBytes> inputs;
    std::vector<cRecordBytes> expected;
    for (size_t i = 0; i < std::size(kSizes); ++i)
    {
        inputs.push_back(MakeRecordThreadInput(kSizes[i], Uint32(i + 1)));
        expected.push_back(CompressForThreadTest(compressor, inputs.back()));
        ASSERT_FALSE(expected.back().empty());
    }
    constexpr int kThreads = 4;
    std::vector<std::vector<cRecordBytes>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (size_t round = 0; round < 2; ++round)
                    for (size_t i = 0; i < inputs.size(); ++i)
                        results[t].push_back(CompressForThreadTest(
                            compressor, inputs[(i + size_t(t)) % inputs.size()]));
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_EQ(results[t].size(), 2 * inputs.size());
        for (size_t n = 0; n < results[t].size(); ++n)
            EXPECT_EQ(results[t][n], expected[(n + size_t(t)) % inputs.size()])
                << "thread " << t << " record " << n;
    }
}
