/*
 * Checks the file and the resource wave sources against RIFF images built in memory, some sound
 * and some with false sizes. A fixture's Source() stores the bytes and returns an unopened source,
 * so the test itself opens it and sees the outcome. The file tests pin error numbers and a data
 * size that counts down as it is read; the resource tests pin a byte position, a cached validity
 * answer and nested locks. Counting data makes a wrong offset show up in the bytes.
 */
#include "audio/engine/cSndWaveFileDataSource.h"
#include "audio/engine/cSndWaveResourceDataSource.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/WaveImages.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/util/TestFolder.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr Uint32 kWaveSoundType = 0x2026960b;

class WaveFileTest : public cTestFolder
{
protected:
    cKWRefPtr<cSndWaveFileDataSource> Source(const std::string& name, const std::string& bytes)
    {
        // The file is written before the source learns its path, and nothing is opened here, so a
        // test that expects Open() to fail can look at the error and the open state itself.
        WriteFile(name, bytes);
        cKWRefPtr<cSndWaveFileDataSource> source(new cSndWaveFileDataSource());
        source->SetFileName(PathOf(name).c_str());
        return source;
    }
};

class WaveResourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&mFrameWork);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpManager));
        ASSERT_TRUE(mpManager->AddSegment(mpSegment));
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse. The manager is shut down while it is still registered, and
        // the global framework pointer is cleared last, before the mFrameWork member it points to
        // goes away.
        mpManager->Shutdown();
        mFrameWork.RemoveSystemService(mpManager);
        KWSetFrameWork(nullptr);
    }
    cKWRefPtr<cSndWaveResourceDataSource> Source(Uint32 instance, const std::string& bytes)
    {
        // Type and group are fixed, so the instance alone tells two records apart.
        const cKWPersistResourceKey key(kWaveSoundType, 1, instance);
        mpSegment->Put(key, cBytes(bytes.begin(), bytes.end()));
        cKWRefPtr<cSndWaveResourceDataSource> source(new cSndWaveResourceDataSource());
        source->SetResourceKey(key);
        return source;
    }

    // Members are destroyed in reverse order, so the framework, declared first, outlives the
    // references to the manager and the segment.
    cKWFrameWork mFrameWork;
    cKWRefPtr<cKWPersistResourceManager> mpManager{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
};
} // namespace

TEST_F(WaveFileTest, OpensPCMWavesAndReportsWhyOthersFail)
{
    struct sCase
    {
        const char* name;
        std::string bytes;
        bool opens;
        // 0 after success, 3 for a form or format the source refuses, 5 when no data chunk is
        // reached.
        Uint32 error;
    };
    const std::string data = WaveCountingData(40);
    // In "list" the LIST body is 5 bytes at offset 44, so a pad byte sits at 49 and the data chunk
    // starts at 50: the walk has to round odd sizes up to find it. The 14-byte format ends before
    // its bits per sample field.
    const sCase cases[] = {
        {"16", WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data}}), true, 0},
        {"18", WaveImage({{"fmt ", WaveFormatBody(18)}, {"data", data}}), true, 0},
        {"list", WaveImage({{"fmt ", WaveFormatBody(16)}, {"LIST", "abcde"}, {"data", data}}), true,
         0},
        {"14", WaveImage({{"fmt ", WaveFormatBody(14)}, {"data", data}}), false, 3},
        {"tag2", WaveImage({{"fmt ", WaveFormatBody(16, 2)}, {"data", data}}), false, 3},
        {"rmid", WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data}}, true, "RMID"), false, 3},
        {"nodata", WaveImage({{"fmt ", WaveFormatBody(16)}}), false, 5},
        {"short", "RIFF", false, 5},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cSndWaveFileDataSource> source = Source(c.name, c.bytes);
        EXPECT_EQ(source->Open(), c.opens) << c.name;
        EXPECT_EQ(source->GetLastError(), c.error) << c.name;
        EXPECT_TRUE(source->IsOpen()) << c.name << ": a failed open keeps the file until Close";
        // This answer comes even for the cases that have just failed, so only the first Open()
        // tells whether the wave is usable. Close() clears both the open state and the error.
        EXPECT_TRUE(source->Open()) << c.name << ": an open source answers true at once";
        EXPECT_TRUE(source->Close());
        EXPECT_EQ(source->GetLastError(), 0u);
        EXPECT_FALSE(source->Close()) << "nothing left to close";
    }

    cKWRefPtr<cSndWaveFileDataSource> missing(new cSndWaveFileDataSource());
    missing->SetFileName(PathOf("missing.wav").c_str());
    EXPECT_FALSE(missing->Open());
    // A file that cannot be opened has its own number and leaves nothing open, unlike the failures
    // above, which still need a Close().
    EXPECT_EQ(missing->GetLastError(), 4u);
    EXPECT_FALSE(missing->IsOpen());
}

TEST_F(WaveFileTest, ReadsTheDataCountingDownAndRewinds)
{
    const std::string data = WaveCountingData(30);
    // The last two bytes of an 18-byte format body are 0x7f filler where the extra size lies. The
    // 0 expected below shows that the source clears the field instead of passing on what the file
    // holds.
    cKWRefPtr<cSndWaveFileDataSource> source =
        Source("a.wav", WaveImage({{"fmt ", WaveFormatBody(18, 1, 1, 11025)}, {"data", data}}));
    ASSERT_TRUE(source->Open());
    EXPECT_EQ(source->GetFormat()->channels, 1u);
    EXPECT_EQ(source->GetFormat()->samplesPerSecond, 11025u);
    EXPECT_EQ(source->GetFormat()->extraSize, 0u);
    EXPECT_EQ(source->GetDataSize(), 30u);
    char buffer[64] = {};
    EXPECT_EQ(source->Read(buffer, 12), 12u);
    EXPECT_EQ(source->GetDataSize(), 18u);
    // 30 - 12 = 18 bytes are left, so a larger request gets a short count, and the next read gets
    // 0.
    EXPECT_EQ(source->Read(buffer + 12, 64), 18u);
    EXPECT_EQ(std::string(buffer, 30), data);
    EXPECT_EQ(source->Read(buffer, 8), 0u);
    EXPECT_EQ(source->GetDataSize(), 0u);

    // Position 7 is not honoured: the size goes back to the full 30 and the position to 0, so this
    // source cannot start in the middle of its data.
    EXPECT_TRUE(source->SetPosition(7)) << "any position rewinds";
    EXPECT_EQ(source->GetDataSize(), 30u);
    EXPECT_EQ(source->GetPosition(), 0u);
    void* block = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(source->Lock(&block, &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 30u);
    EXPECT_EQ(std::memcmp(block, data.data(), 30), 0);
    EXPECT_TRUE(source->IsLocked());
    // Rewinding is allowed under a lock and does not end it, as the Unlock() below still succeeds.
    EXPECT_TRUE(source->Rewind());
    EXPECT_EQ(source->GetDataSize(), 30u);
    EXPECT_TRUE(source->Unlock());
    EXPECT_FALSE(source->IsLocked());
}

// Sizes in headers come from players' files: none of them may move the walk backwards, loop it
// or make a read or a lock reach past the file.
TEST_F(WaveFileTest, LyingChunkSizesNeitherLoopNorOverreach)
{
    const std::string data = WaveCountingData(20);
    struct sCase
    {
        const char* name;
        std::string bytes;
        Uint32 error;
    };
    // In "wraps" the LIST body starts at 44, and 44 + 0xfffffff8 is 36 in 32 bits, the start of
    // the same chunk: an unchecked walk would never end. In "fmt-past-end" 20 + 0xfffffff0 wraps
    // to 4, before the first chunk.
    const sCase cases[] = {
        {"past-end",
         WaveImage({{"fmt ", WaveFormatBody(16)}, {"LIST", "ab", 5000}, {"data", data}}), 5},
        {"wraps",
         WaveImage({{"fmt ", WaveFormatBody(16)}, {"LIST", "ab", 0xfffffff8}, {"data", data}}), 5},
        {"fmt-past-end", WaveImage({{"fmt ", WaveFormatBody(16), 0xfffffff0}, {"data", data}}), 5},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cSndWaveFileDataSource> source = Source(c.name, c.bytes);
        EXPECT_FALSE(source->Open()) << c.name;
        EXPECT_EQ(source->GetLastError(), c.error) << c.name;
    }

    // A data chunk claiming 0xfffffff0 bytes in a file of about a hundred.
    cKWRefPtr<cSndWaveFileDataSource> huge =
        Source("huge", WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data, 0xfffffff0}}));
    ASSERT_TRUE(huge->Open());
    EXPECT_EQ(huge->GetDataSize(), 20u) << "capped at what the file holds";
    char buffer[64];
    EXPECT_EQ(huge->Read(buffer, 64), 20u);
    EXPECT_EQ(huge->Read(buffer, 64), 0u) << "the read ends with the file";
    // Rewinding restores the size, and it must restore the capped 20, not the header's figure, or
    // the lock below would reach past the file.
    ASSERT_TRUE(huge->Rewind());
    void* block = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(huge->Lock(&block, &size));
    EXPECT_EQ(size, 20u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, data.data(), 20), 0);
}

TEST_F(WaveResourceTest, FindsChunksOnFourByteStepsAndReadsAtMostTwentyFormatBytes)
{
    const std::string data = WaveCountingData(200);
    struct sCase
    {
        const char* name;
        std::string bytes;
        bool opens;
    };
    // Without padding, the 6-byte LIST body puts the data chunk at offset 50, between two
    // four-byte steps, so it is missed; the 8-byte one puts it at 52 and it is found. Format tag 2
    // opens here, though the file source refuses it.
    const sCase cases[] = {
        {"16", WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data}}, false), true},
        {"24", WaveImage({{"fmt ", WaveFormatBody(24)}, {"data", data}}, false), true},
        {"tag2", WaveImage({{"fmt ", WaveFormatBody(16, 2)}, {"data", data}}, false), true},
        {"list8",
         WaveImage({{"fmt ", WaveFormatBody(16)}, {"LIST", "abcdefgh"}, {"data", data}}, false),
         true},
        {"list6",
         WaveImage({{"fmt ", WaveFormatBody(16)}, {"LIST", "abcdef"}, {"data", data}}, false),
         false},
        {"nofmt", WaveImage({{"data", data}}, false), false},
        {"fmt-too-long",
         WaveImage({{"fmt ", WaveFormatBody(16), 0x7ffffff0}, {"data", data}}, false), false},
    };
    Uint32 instance = 1;
    for (const sCase& c : cases)
    {
        cKWRefPtr<cSndWaveResourceDataSource> source = Source(instance++, c.bytes);
        EXPECT_EQ(source->IsValid(), c.opens) << c.name;
        EXPECT_FALSE(source->IsOpen()) << c.name << ": the test closes again";
        if (!c.opens)
            continue;
        ASSERT_TRUE(source->Open());
        EXPECT_EQ(source->GetDataSize(), 200u) << c.name;
        // In the "24" case the bytes after the first 16 are 0x7f filler, so zeros here mean that
        // the source resets these fields after reading the format.
        EXPECT_EQ(source->GetFormat()->extraSize, 0u) << c.name;
        EXPECT_EQ(source->GetFormat()->reserved, 0u) << c.name;
    }

    cKWRefPtr<cSndWaveResourceDataSource> unknown(new cSndWaveResourceDataSource());
    unknown->SetResourceKey({kWaveSoundType, 1, 999});
    EXPECT_FALSE(unknown->IsValid());
    // No record has instance 999, so a true answer can come only from the stored flag, not from
    // another look at the resource.
    unknown->SetValid(true);
    EXPECT_TRUE(unknown->IsValid()) << "the answer is cached";
}

TEST_F(WaveResourceTest, ReadsByPositionAndCopiesFromANestedLock)
{
    const std::string data = WaveCountingData(200);
    cKWRefPtr<cSndWaveResourceDataSource> source =
        Source(1, WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data}}, false));
    char buffer[16] = {};
    EXPECT_EQ(source->Read(buffer, 10), 10u) << "Read opens the source";
    EXPECT_EQ(std::string(buffer, 10), data.substr(0, 10));
    EXPECT_EQ(source->GetPosition(), 10u);

    void* first = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(source->Lock(&first, &size));
    EXPECT_EQ(size, 200u);
    void* second = nullptr;
    // The size pointer may be null. A nested lock hands out the same block and needs an Unlock()
    // of its own.
    ASSERT_TRUE(source->Lock(&second, nullptr));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(source->IsOpen()) << "the lock reads the data and closes";
    EXPECT_TRUE(source->SetPosition(100));
    EXPECT_EQ(source->Read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), data.substr(100, 10));

    // A position past the data would copy from outside the block.
    EXPECT_TRUE(source->SetPosition(5000));
    // SetPosition() accepts 5000 and the limit is applied by Read(): nothing is left there, while
    // 195 leaves 200 - 195 = 5 bytes.
    EXPECT_EQ(source->Read(buffer, 10), 0u);
    EXPECT_TRUE(source->SetPosition(195));
    EXPECT_EQ(source->Read(buffer, 10), 5u);

    EXPECT_TRUE(source->Unlock());
    EXPECT_TRUE(source->IsLocked());
    EXPECT_TRUE(source->Unlock());
    EXPECT_FALSE(source->IsLocked());
    EXPECT_FALSE(source->Unlock());

    EXPECT_TRUE(source->Rewind());
    EXPECT_EQ(source->GetPosition(), 0u);
    ASSERT_TRUE(source->Lock(&first, &size));
    // A lock is still held here, and discarding drops it without an Unlock().
    source->CloseAndDiscard();
    EXPECT_FALSE(source->IsLocked());
}

TEST_F(WaveResourceTest, ADataSizeBeyondTheRecordIsCapped)
{
    const std::string data = WaveCountingData(20);
    cKWRefPtr<cSndWaveResourceDataSource> source =
        Source(1, WaveImage({{"fmt ", WaveFormatBody(16)}, {"data", data, 0xfffffff0}}, false));
    ASSERT_TRUE(source->Open());
    // The cap has to be in place as soon as the source is open, since callers may size buffers
    // from this value before they lock.
    EXPECT_EQ(source->GetDataSize(), 20u);
    void* block = nullptr;
    Uint32 size = 0;
    ASSERT_TRUE(source->Lock(&block, &size));
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(std::memcmp(block, data.data(), 20), 0);
    EXPECT_TRUE(source->Unlock());
}
