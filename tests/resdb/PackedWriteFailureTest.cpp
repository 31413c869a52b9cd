#include "resdb/cKWDBSegmentPackedFile.h"

#include "PackedSegmentFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/resource.h>

namespace
{

// Caps the size of files this process writes, as a full disk would, for the scope; writes past
// the cap then fail instead of raising a signal.
class cFileSizeCap
{
public:
    explicit cFileSizeCap(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
        rlimit cap = mOld;
        cap.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &cap), 0);
    }
    ~cFileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    cFileSizeCap(const cFileSizeCap&) = delete;
    cFileSizeCap& operator=(const cFileSizeCap&) = delete;

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
};

class PackedWriteFailure : public cPackedSegmentTest
{
protected:
    using tRecords = std::map<Uint32, std::string>;

    static std::string Content(Uint32 instance, Uint32 version = 0)
    {
        // Sizes repeat so that freed space fits later records; some compress, some do not.
        const size_t size = 200 + 100 * (instance % 4);
        return instance % 3 ? Random(size, instance * 10 + version)
                            : std::string(size, static_cast<char>('a' + version));
    }
    // A file of twenty records, with free ranges left by two deletions.
    tRecords MakeFile()
    {
        tRecords records;
        cPackedSegmentPtr segment = Opened(true);
        segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
        for (Uint32 i = 0; i < 20; ++i)
        {
            records[i] = Content(i);
            EXPECT_TRUE(Write(*segment, Key(i), records[i]));
        }
        EXPECT_TRUE(segment->Flush());
        for (Uint32 i : {4u, 5u})
        {
            EXPECT_TRUE(segment->DeleteRecord(Key(i)));
            records.erase(i);
        }
        EXPECT_TRUE(segment->Close());
        return records;
    }
    void ExpectFileHolds(const tRecords& records, const std::string& name = "db.dat")
    {
        cPackedSegmentPtr segment = Opened(false, name);
        EXPECT_EQ(segment->GetResourceKeyList(nullptr, nullptr), records.size());
        for (const auto& [instance, data] : records)
            EXPECT_EQ(Read(*segment, Key(instance)), data) << instance;
    }
    // Changes every kind of thing a flush writes: replaced, deleted, new and compressed records,
    // into reused free space and at the end.
    static void Change(cKWDBSegmentPackedFile& segment)
    {
        for (Uint32 i = 0; i < 20; i += 3)
            EXPECT_TRUE(Write(segment, Key(i), Content(i, 1)));
        for (Uint32 i = 1; i < 20; i += 5)
            EXPECT_TRUE(segment.DeleteRecord(Key(i)));
        for (Uint32 i = 20; i < 25; ++i)
            EXPECT_TRUE(Write(segment, Key(i), Content(i, 2)));
    }
};

} // namespace

TEST_F(PackedWriteFailure, EveryFailedFlushLeavesTheLastGoodState)
{
    const tRecords before = MakeFile();
    tRecords after = before;
    for (Uint32 i = 0; i < 20; i += 3)
        after[i] = Content(i, 1);
    for (Uint32 i = 1; i < 20; i += 5)
        after.erase(i);
    for (Uint32 i = 20; i < 25; ++i)
        after[i] = Content(i, 2);

    const std::string header = ReadFile("db.dat").substr(0, 96);
    cPackedSegmentPtr segment = Opened(true);
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    Change(*segment);
    const auto size = FileSize();
    // Each larger cap lets the flush get further before it fails.
    bool flushed = false;
    for (rlim_t extra = 0; !flushed && extra < 4096; extra += 8)
    {
        SCOPED_TRACE(extra);
        testing::internal::CaptureStderr();
        {
            const cFileSizeCap cap(size + extra);
            flushed = segment->Flush();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        if (flushed)
            break;
        EXPECT_NE(log.find(PathOf("db.dat")), std::string::npos) << log;
        EXPECT_EQ(ReadFile("db.dat").substr(0, 96), header);
        ExpectFileHolds(before);
    }
    ASSERT_TRUE(flushed);
    ExpectFileHolds(after);
    ASSERT_TRUE(segment->Close());
    ExpectFileHolds(after);
}

TEST_F(PackedWriteFailure, FailedCloseLeavesTheLastGoodState)
{
    const tRecords before = MakeFile();
    cPackedSegmentPtr segment = Opened(true);
    Change(*segment);
    testing::internal::CaptureStderr();
    {
        const cFileSizeCap cap(FileSize());
        EXPECT_FALSE(segment->Close());
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(segment->IsOpen());
    ExpectFileHolds(before);
}

TEST_F(PackedWriteFailure, FailedRecordStoresAreReported)
{
    const tRecords before = MakeFile();
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(100), &record));
    const std::string large = Random(5000);
    ASSERT_TRUE(record->Write(large.data(), 5000));
    testing::internal::CaptureStderr();
    {
        const cFileSizeCap cap(FileSize());
        EXPECT_FALSE(Write(*segment, Key(101), large));
        EXPECT_FALSE(segment->CloseRecord(*record));
    }
    testing::internal::GetCapturedStderr();
    record->Release();
    EXPECT_FALSE(segment->DoesRecordExist(Key(100)));
    EXPECT_FALSE(segment->DoesRecordExist(Key(101)));
    EXPECT_FALSE(segment->IsRecordOpen(Key(100)));
    ASSERT_TRUE(segment->Close());
    ExpectFileHolds(before);
}

TEST_F(PackedWriteFailure, FailedCompactionLeavesTheFileAlone)
{
    const tRecords before = MakeFile();
    const std::string bytes = ReadFile("db.dat");
    cPackedSegmentPtr segment = Opened(true);
    testing::internal::CaptureStderr();
    {
        // Too small for the compacted copy.
        const cFileSizeCap cap(FileSize() / 2);
        EXPECT_FALSE(segment->Compact());
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
    EXPECT_EQ(ReadFile("db.dat"), bytes);
    for (const auto& [instance, data] : before)
        EXPECT_EQ(Read(*segment, Key(instance)), data) << instance;
    ASSERT_TRUE(segment->Compact());
    ASSERT_TRUE(segment->Close());
    ExpectFileHolds(before);
}

TEST_F(PackedWriteFailure, ReadOnlyFileIsNotOpenedForWriting)
{
    const tRecords before = MakeFile();
    const std::string bytes = ReadFile("db.dat");
    std::filesystem::permissions(PathOf("db.dat"), std::filesystem::perms::owner_read);
    cPackedSegmentPtr segment = Segment();
    {
        const cUnprivileged asUser;
        if (!asUser.Active())
            GTEST_SKIP() << "cannot leave the superuser's rights";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(segment->Open(true, true));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(PathOf("db.dat")), std::string::npos);
    }
    EXPECT_EQ(ReadFile("db.dat"), bytes);
    ExpectFileHolds(before);
}
