#include "resdb/cKWDBSegmentPackedFile.h"

#include "PackedImage.h"
#include "PackedSegmentFixture.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWRawDataResource.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "resdb/cKWRecordCompressor.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace
{

// The fixture's clock, except that the next calendar reading first runs an action, once: a way
// into the middle of an operation that reads the time.
class cSteppingInClock final : public cIPXClockSource
{
public:
    explicit cSteppingInClock(std::function<void()> action)
        : mAction(std::move(action)), mPrevious(PXSetClockSource(this))
    {
    }
    ~cSteppingInClock() { PXSetClockSource(mPrevious); }
    cSteppingInClock(const cSteppingInClock&) = delete;
    cSteppingInClock& operator=(const cSteppingInClock&) = delete;

    Uint64 GetMonotonicNanoseconds() override { return mPrevious->GetMonotonicNanoseconds(); }
    Sint64 GetCalendarSeconds() override
    {
        if (std::function<void()> action = std::exchange(mAction, nullptr))
            action();
        return mPrevious->GetCalendarSeconds();
    }
    bool GetLocalTime(sPXCalendarTime& out) override { return mPrevious->GetLocalTime(out); }

private:
    std::function<void()> mAction;
    cIPXClockSource* mPrevious;
};

class PackedDurability : public cPackedSegmentTest
{
protected:
    // A file of records with free space left by deletions, so that compaction has work to do.
    std::map<Uint32, std::string> MakeFragmentedFile()
    {
        std::map<Uint32, std::string> kept;
        cPackedSegmentPtr segment = Opened(true);
        segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
        for (Uint32 i = 0; i < 12; ++i)
        {
            kept[i] = i % 2 ? Random(400 + i, i) : std::string(800 + i, 'c');
            EXPECT_TRUE(Write(*segment, Key(i), kept[i]));
        }
        EXPECT_TRUE(segment->Flush());
        for (Uint32 i = 0; i < 12; i += 3)
        {
            EXPECT_TRUE(segment->DeleteRecord(Key(i)));
            kept.erase(i);
        }
        EXPECT_TRUE(segment->Close());
        return kept;
    }
    // A compressed record of the plain bytes, as the segment stores it.
    static std::string Compressed(const std::string& plain)
    {
        cKWRecordCompressor compressor;
        std::string packed(compressor.GetMaxCompressedSize(static_cast<Uint32>(plain.size())),
                           '\0');
        Uint32 size = 0;
        EXPECT_TRUE(compressor.Compress(plain.data(), static_cast<Uint32>(plain.size()),
                                        packed.data(), size));
        packed.resize(size);
        return packed;
    }
    // A database of one record under the key, listed as compressed with the stated plain size.
    void WriteCompressedImage(const std::string& stored, Uint32 statedSize) const
    {
        sPackedImage directory;
        for (std::uint32_t v : {1u, 2u, 3u, statedSize})
            directory.Put32(v);
        WriteFile("db.dat", MakePackedImage({{1, 2, 3, stored},
                                             {kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                              kKWDBPFDirectoryInstance, directory.Text()}})
                                .Text());
    }
};

} // namespace

TEST_F(PackedDurability, CompactionNeverLeavesThePathWithoutADatabase)
{
    const auto kept = MakeFragmentedFile();
    cPackedSegmentPtr segment = Opened(true);
    // The folder's events are queued as the calls happen and read once compaction is done.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, Root().c_str(), IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE), 0);
    ASSERT_TRUE(segment->Compact());
    std::vector<std::pair<Uint32, std::string>> events;
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            events.emplace_back(event->mask, event->len ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    bool replaced = false;
    for (const auto& [mask, name] : events)
    {
        if (name != "db.dat")
            continue;
        EXPECT_EQ(mask & (IN_MOVED_FROM | IN_DELETE), 0u) << "the database left its path";
        replaced = replaced || (mask & IN_MOVED_TO);
    }
    EXPECT_TRUE(replaced) << "one rename puts the compacted copy in place";
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
    for (const auto& [instance, data] : kept)
        EXPECT_EQ(Read(*segment, Key(instance)), data) << instance;
    ASSERT_TRUE(segment->Close());
}

TEST_F(PackedDurability, LeftoversOfAnInterruptedCompactionGoWhenTheFileIsOpenedForWriting)
{
    const auto kept = MakeFragmentedFile();
    WriteFile("TempDBSegmentPackedFile_1700000000.tmp", ReadFile("db.dat"));
    WriteFile("other.dat", "kept");
    {
        cPackedSegmentPtr reader = Opened(false);
        EXPECT_EQ(FilesStartingWith("TempDBSegmentPackedFile_").size(), 1u)
            << "a reader removes nothing";
    }
    cPackedSegmentPtr segment = Opened(true);
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
    EXPECT_EQ(ReadFile("other.dat"), "kept");
    for (const auto& [instance, data] : kept)
        EXPECT_EQ(Read(*segment, Key(instance)), data) << instance;
}

// The copy's header reads the clock: by then the copy exists and is being written.
TEST_F(PackedDurability, ADatabaseOpenedForWritingBesideACompactionLeavesItsCopyAlone)
{
    const auto kept = MakeFragmentedFile();
    cPackedSegmentPtr segment = Opened(true);
    std::vector<std::string> copies;
    cPackedSegmentPtr other;
    {
        cSteppingInClock clock(
            [&]
            {
                copies = FilesStartingWith("TempDBSegmentPackedFile_");
                other = Opened(true, "other.dat");
            });
        ASSERT_TRUE(segment->Compact());
    }
    EXPECT_EQ(copies.size(), 1u) << "the other database opened while the copy was written";
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->Close());
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
    Uint32 holes = 0;
    Uint32 bytes = 0;
    segment->GetFreeSpace(holes, bytes);
    EXPECT_EQ(holes, 0u) << "compacted";
    for (const auto& [instance, data] : kept)
        EXPECT_EQ(Read(*segment, Key(instance)), data) << instance;
    ASSERT_TRUE(segment->Close());
}

TEST_F(PackedDurability, AShorterResourceSavedOverARecordReplacesItWhole)
{
    const cKWPersistResourceKey key(kKWRawDataResourceType, 0x4a5e8ef6, 7);
    cKWRefPtr<cKWPersistResourceManager> manager = new cKWPersistResourceManager;
    cKWRefPtr<cKWRawDataResourceFactory> factory = new cKWRawDataResourceFactory;
    ASSERT_TRUE(
        manager->RegisterFactory(kKWRawDataResourceFactoryCID, kKWRawDataResourceType, factory));
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    cKWRefPtr<cKWRawDataResource> resource = new cKWRawDataResource;
    resource->SetType(kKWRawDataResourceType);
    for (const std::string& bytes : {std::string(20, 'o'), std::string("0123456789")})
    {
        ASSERT_TRUE(resource->SetData(bytes.data(), static_cast<Uint32>(bytes.size())));
        ASSERT_TRUE(manager->SaveResource(resource, key, segment));
        EXPECT_EQ(Read(*segment, key), bytes);
    }
    ASSERT_TRUE(segment->Close());
    EXPECT_EQ(Read(*Opened(false), key), "0123456789");
    manager->Shutdown();
}

TEST_F(PackedDurability, ACompressedRecordOfNoBytesOpensEmpty)
{
    // A valid record whose header states a plain size of 0.
    std::string stored = Compressed(std::string(200, 'x'));
    stored.replace(6, 3, std::string(3, '\0'));
    WriteCompressedImage(stored, 0);
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(ReadOpened(*segment, cKWPersistResourceKey(1, 2, 3)), "");
    cPackedSegmentPtr writer = Opened(true);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(writer->OpenRecord(cKWPersistResourceKey(1, 2, 3), &record, kKWDBRecordModeWrite));
    EXPECT_EQ(record->GetSize(), 0u);
    EXPECT_TRUE(writer->AbortRecord(record));
}

TEST_F(PackedDurability, APlainSizeTheStoredBytesCannotGiveIsRefused)
{
    // 16 MiB stated for a few bytes of stream, in the directory and in the record alike.
    std::string stored = Compressed(std::string(200, 'x'));
    stored.replace(6, 3, "\xFF\xFF\xFF");
    WriteCompressedImage(stored, 0xFFFFFF);
    cPackedSegmentPtr segment = Opened(true);
    testing::internal::CaptureStderr();
    cIKWDBRecord* record = nullptr;
    EXPECT_FALSE(segment->OpenRecord(cKWPersistResourceKey(1, 2, 3), &record, kKWDBRecordModeRead));
    EXPECT_FALSE(
        segment->OpenRecord(cKWPersistResourceKey(1, 2, 3), &record, kKWDBRecordModeWrite));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a compressed record is damaged"),
              std::string::npos);
}
