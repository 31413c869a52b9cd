#include "tests/resdb/PackedSegmentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr Uint32 kRecords = 60;
constexpr int kCounts = 20000;

class PackedRecordThreads : public cPackedSegmentTest
{
protected:
    // Small records open in memory, large ones read from the file.
    static std::string RecordOf(Uint32 i) { return Random(i % 3 == 0 ? 700 + i : 20 + 5 * i, i); }
};

} // namespace

// Record objects made on one thread and let go on another: each thread keeps a few of the
// blocks it gave back for its own next records, and gives them back when it ends.
TEST_F(PackedRecordThreads, RecordsOpenedOnOneThreadAreClosedOnAnother)
{
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetCompressAll(false);
        for (Uint32 i = 0; i < kRecords; ++i)
            ASSERT_TRUE(Write(*segment, Key(i), RecordOf(i)));
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    for (int round = 0; round < 3; ++round)
    {
        std::vector<cIKWDBRecord*> records(kRecords, nullptr);
        std::thread opener(
            [&]
            {
                for (Uint32 i = 0; i < kRecords; ++i)
                    segment->OpenRecord(Key(i), &records[i], kKWDBRecordModeRead);
                // Blocks of records this thread closes itself stay with it until it ends.
                EXPECT_EQ(ReadOpened(*segment, Key(1)), RecordOf(1));
            });
        opener.join();
        std::vector<std::string> read(kRecords);
        std::thread closer(
            [&]
            {
                for (Uint32 i = 0; i < kRecords; ++i)
                {
                    ASSERT_NE(records[i], nullptr) << i;
                    read[i].resize(records[i]->GetSize());
                    EXPECT_TRUE(records[i]->Read(read[i].data(), records[i]->GetSize()));
                    EXPECT_TRUE(segment->CloseRecord(records[i]));
                }
            });
        closer.join();
        for (Uint32 i = 0; i < kRecords; ++i)
            EXPECT_EQ(read[i], RecordOf(i)) << i;
        EXPECT_EQ(ReadOpened(*segment, Key(kRecords - 1)), RecordOf(kRecords - 1));
    }
}

// Every record holds its segment, so records on several threads count it up and down at once.
TEST_F(PackedRecordThreads, SegmentReferencesFromSeveralThreadsBalance)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "held"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&segment]
            {
                for (int i = 0; i < kCounts; ++i)
                {
                    segment->AddRef();
                    segment->Release();
                }
                for (int i = 0; i < 50; ++i)
                    EXPECT_EQ(ReadOpened(*segment, Key(1)), "held");
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(segment->AddRef(), 2u);
    EXPECT_EQ(segment->Release(), 1u);
}

// Large records begun on one thread and ended on another: the rooms they grew into go back to
// the thread that ends them, whose next record grows into them, and every record keeps its own
// bytes.
TEST_F(PackedRecordThreads, LargeRecordsBegunOnOneThreadAreEndedOnAnother)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    const Uint32 sizes[] = {70000, 150000, 300000};
    for (Uint32 round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<std::string> models;
        for (Uint32 i = 0; i < 4; ++i)
            models.push_back(Random(sizes[i % 3] + round * 1000 + i, round * 10 + i));
        cIKWDBRecord* records[3] = {};
        std::thread beginner(
            [&]
            {
                for (Uint32 i = 0; i < 3; ++i)
                {
                    ASSERT_TRUE(segment->CreateNewRecord(Key(i), &records[i]));
                    ASSERT_TRUE(records[i]->Write(models[i].data(),
                                                  static_cast<Uint32>(models[i].size() / 2)));
                }
            });
        beginner.join();
        std::thread ender(
            [&]
            {
                for (Uint32 i = 0; i < 3; ++i)
                {
                    ASSERT_NE(records[i], nullptr) << i;
                    const std::size_t half = models[i].size() / 2;
                    ASSERT_TRUE(records[i]->Write(models[i].data() + half,
                                                  static_cast<Uint32>(models[i].size() - half)));
                    ASSERT_TRUE(segment->CloseRecord(records[i]));
                }
                cIKWDBRecord* next = nullptr;
                ASSERT_TRUE(segment->CreateNewRecord(Key(3), &next));
                for (std::size_t at = 0; at < models[3].size(); at += 1000)
                    ASSERT_TRUE(next->Write(
                        models[3].data() + at,
                        static_cast<Uint32>(std::min<std::size_t>(1000, models[3].size() - at))));
                ASSERT_TRUE(segment->CloseRecord(next));
            });
        ender.join();
        for (Uint32 i = 0; i < 4; ++i)
            EXPECT_EQ(ReadOpened(*segment, Key(i)), models[i]) << i;
        for (Uint32 i = 0; i < 4; ++i)
            ASSERT_TRUE(segment->DeleteRecord(Key(i)));
    }
}
