/*
 * Checks the packed database segment from outside, by writing records through
 * cKWDBSegmentPackedFile, reopening the file and comparing what comes back with what went in.
 * Valid files are made by the segment itself or by MakePackedImage, and damaged ones by patching
 * 32-bit fields or bytes of such an image at computed offsets. Those offsets rest on one layout: a
 * 96-byte header, the records, an index of 20-byte entries (type, group, instance, offset, size),
 * then free ranges, called holes, of 8 bytes (offset, size). Many cases depend on the order of
 * Flush and Close, because what the file holds on disk decides which space may be reused and what
 * a second segment sees.
 */
#include "resdb/cKWDBSegmentPackedFile.h"

#include "PackedImage.h"
#include "PackedSegmentFixture.h"
#include "resdb/cIKWPersistResourceKeyFilter.h"
#include "resdb/cKWDBPackedRecord.h"
#include "resdb/cKWRecordCompressor.h"
#include "tests/resdb/SegmentChangeCases.h"
#include "util/PXMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace
{

// Adds whole-image reading and writing to the shared fixture, so that a case can look at header
// fields as they lie on disk instead of asking the segment that wrote them. What ReadImage returns
// is a copy, and patching it changes nothing until WriteImage puts it back.
class PackedFileSegment : public cPackedSegmentTest
{
protected:
    void WriteImage(const sPackedImage& image, const std::string& name = "db.dat") const
    {
        WriteFile(name, image.Text());
    }
    sPackedImage ReadImage(const std::string& name = "db.dat") const
    {
        sPackedImage image;
        image.Append(ReadFile(name));
        return image;
    }
};

// Accepts keys of one instance range.
class cInstanceFilter final : public cIKWPersistResourceKeyFilter
{
public:
    explicit cInstanceFilter(Uint32 below) : mBelow(below) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // The reference counts are constants because the filter lives on the test's stack: Release
    // must never delete it, and it has to outlive the copy calls it is passed to.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    // The bound is exclusive, so with a limit of 10 instances 0 to 9 pass and 10 does not.
    bool Accepts(const cKWPersistResourceKey& key) const override { return key.instance < mBelow; }

private:
    Uint32 mBelow;
};

// A record of the given plain size, found by trying prefixes of noise before a run, whose
// compressed form has exactly the wanted size; empty when none does.
std::string _CompressingTo(Uint32 size, Uint32 compressed)
{
    // Each round makes the noisy prefix one byte longer and the run one byte shorter while the
    // total stays at size, which moves the compressed size in small steps. The search depends on
    // what the compressor really produces, so callers must check for an empty result before they
    // rely on the data.
    for (Uint32 noise = 0; noise < size; ++noise)
    {
        std::string data = cPackedSegmentTest::Random(noise, 7) + std::string(size - noise, 'r');
        void* out = nullptr;
        Uint32 outSize = 0;
        const bool ok =
            KWCompressRecord(data.data(), static_cast<Uint32>(data.size()), out, outSize);
        // Freed before the result is judged, so that a round that fails or misses the wanted size
        // does not leak its buffer; out starts as null for the case that nothing was allocated.
        PXFree(out);
        if (ok && outSize == compressed)
            return data;
    }
    return {};
}

} // namespace

TEST_F(PackedFileSegment, AnswersItsInterfaces)
{
    cPackedSegmentPtr segment = Segment();
    void* out = nullptr;
    ASSERT_TRUE(segment->QueryInterface(kKWDBSegmentPackedFileIID, &out));
    EXPECT_EQ(out, static_cast<cIKWDBSegmentPackedFile*>(segment.get()));
    // A successful query hands out a reference of its own, which is given back here. The void
    // pointer is cast to exactly the interface that was asked for, since a cast to another base
    // would give a wrong address.
    static_cast<cIKWDBSegmentPackedFile*>(out)->Release();
    // Both ids must lead to the same cIKWDBSegment pointer, so that the unknown interface can
    // serve to compare identity.
    for (Uint32 iid : {kKWDBSegmentIID, kKWUnknownIID})
    {
        ASSERT_TRUE(segment->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIKWDBSegment*>(segment.get()));
        static_cast<cIKWDBSegment*>(out)->Release();
    }
    EXPECT_FALSE(segment->QueryInterface(0x12345678, &out));
    EXPECT_EQ(segment->GetDBSegment(), static_cast<cIKWDBSegment*>(segment.get()));
}

TEST_F(PackedFileSegment, OpeningRefusedWithoutPathInitOrMode)
{
    // The three refusals have separate causes: a path without InitDefault, InitDefault without a
    // path, and a ready segment asked for neither reading nor writing.
    cPackedSegmentPtr noInit = new cKWDBSegmentPackedFile();
    noInit->SetPath(cPXString(PathOf("a.dat")));
    EXPECT_FALSE(noInit->Open(true, true));

    cPackedSegmentPtr noPath = new cKWDBSegmentPackedFile();
    noPath->InitDefault();
    EXPECT_FALSE(noPath->Open(true, true));

    cPackedSegmentPtr segment = Segment();
    EXPECT_FALSE(segment->Open(false, false));
    ASSERT_TRUE(segment->Open(true, true));
    // While the segment is open a second Open, a new path and a new base offset are refused, since
    // its offsets refer to the file it has open. After Close the same object can be opened again,
    // here for reading the file its first opening created.
    EXPECT_FALSE(segment->Open(true, true));
    EXPECT_FALSE(segment->SetPath(cPXString(PathOf("b.dat"))));
    EXPECT_FALSE(segment->SetBaseOffset(4));
    EXPECT_TRUE(segment->Close());
    EXPECT_TRUE(segment->Open(true, false));
}

TEST_F(PackedFileSegment, EmptyFileOpenedForWritingGetsHeaderOnly)
{
    WriteFile("db.dat", "");
    cPackedSegmentPtr segment = Segment();
    segment->SetOwnerValues(0x11, 0x22);
    ASSERT_TRUE(segment->Open(true, true));
    // The size is already 96 before any Flush, so opening an empty file for writing puts the
    // header down at once.
    EXPECT_EQ(FileSize(), 96u);
    // Moving the clock between Open and Flush separates the two times: the creation time keeps
    // kNow, while the modification time takes the moment of the flush.
    mClock.SetCalendarSeconds(kNow + 50);
    ASSERT_TRUE(segment->Flush());
    EXPECT_EQ(FileSize(), 96u);

    const sPackedImage image = ReadImage();
    EXPECT_EQ(image.Text().substr(0, 4), "DBPF");
    EXPECT_EQ(image.Get32(kImgMajor), 1u);
    EXPECT_EQ(image.Get32(kImgMinor), 0u);
    EXPECT_EQ(image.Get32(kImgOwner1), 0x11u);
    EXPECT_EQ(image.Get32(kImgOwner2), 0x22u);
    EXPECT_EQ(image.Get32(kImgCreated), kNow);
    EXPECT_EQ(image.Get32(kImgModified), kNow + 50);
    EXPECT_EQ(image.Get32(kImgIndexVersion), 7u);
    // With no records and no free ranges, both tables are described by zeros in count, offset and
    // size, and no empty table is placed behind the header.
    for (size_t field : {kImgIndexCount, kImgIndexOffset, kImgIndexSize, kImgHoleCount,
                         kImgHoleOffset, kImgHoleSize})
        EXPECT_EQ(image.Get32(field), 0u) << field;

    Uint32 created = 0;
    Uint32 modified = 0;
    EXPECT_TRUE(segment->GetTimes(created, modified));
    EXPECT_EQ(created, kNow);
    EXPECT_EQ(modified, kNow + 50);
    EXPECT_EQ(segment->GetRecordCount(nullptr), 0u);
    EXPECT_FALSE(segment->GetResourceKeyList(static_cast<cIKWResourceKeyList*>(nullptr)));
}

TEST_F(PackedFileSegment, OwnerValueOneIsKeptAsReadAndValueTwoRewritten)
{
    cPackedSegmentPtr first = Segment();
    first->SetOwnerValues(1, 2);
    ASSERT_TRUE(first->Open(true, true));
    ASSERT_TRUE(first->Close());

    cPackedSegmentPtr second = Segment();
    // The second segment sets 7 and 8 on a file that holds 1 and 2. While it is open it reports
    // the file's own pair, and after closing the file holds 1 and 8: the first value stays as
    // read, the second is replaced when the header is written.
    second->SetOwnerValues(7, 8);
    ASSERT_TRUE(second->Open(true, true));
    Uint32 value1 = 0;
    Uint32 value2 = 0;
    second->GetHeaderOwnerValues(value1, value2);
    EXPECT_EQ(value1, 1u);
    EXPECT_EQ(value2, 2u);
    ASSERT_TRUE(second->Close());
    const sPackedImage image = ReadImage();
    EXPECT_EQ(image.Get32(kImgOwner1), 1u);
    EXPECT_EQ(image.Get32(kImgOwner2), 8u);
}

TEST_F(PackedFileSegment, RecordsReadBackIdenticalAfterReopening)
{
    // The sizes include the empty record, 49 and 50 bytes on either side of the smallest size that
    // gets compressed, and a long run followed by noise, so that both stored forms go through the
    // same round trip.
    const std::vector<std::string> records = {
        "",
        "x",
        Random(49),
        std::string(50, 'a'),
        Random(512, 2),
        Random(513, 3),
        Random(5000, 4),
        std::string(100000, 'q') + Random(3000, 5),
    };
    {
        cPackedSegmentPtr segment = Opened(true);
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_TRUE(Write(*segment, Key(static_cast<Uint32>(i)), records[i])) << i;
        // Read once before closing, while the writing segment still has its own state, and again
        // below from a fresh segment that knows just what the file says.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(Read(*segment, Key(static_cast<Uint32>(i))), records[i]) << i;
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    // The 50-byte run is stored compressed, so the file also holds a directory record. The key
    // list leaves that one out, which is why the count equals the number of records written.
    EXPECT_EQ(segment->GetResourceKeyList(nullptr, nullptr), records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        const cKWPersistResourceKey key = Key(static_cast<Uint32>(i));
        // The size reported is the plain one, for compressed records too, so callers can allocate
        // a buffer from it before reading.
        EXPECT_EQ(segment->GetRecordSize(key), static_cast<Sint32>(records[i].size()));
        EXPECT_EQ(Read(*segment, key), records[i]);
        EXPECT_EQ(ReadOpened(*segment, key), records[i]);
    }
    // A missing key gives -1 and not 0, because 0 is the valid size of an empty record.
    EXPECT_EQ(segment->GetRecordSize(Key(99)), -1);
    EXPECT_FALSE(segment->DoesRecordExist(Key(99)));
    EXPECT_FALSE(Write(*segment, Key(99), "read-only"));
}

// A read-only segment reads blocks ahead while its reads go forward through the file. Whatever
// the order and whichever way a record is read, it gives its own bytes, also across block ends
// and at the end of the file; and a segment opened again after records were rewritten in place
// reads them anew, not what the earlier opening read ahead.
TEST_F(PackedFileSegment, RecordsReadInAnyOrderGiveTheirOwnBytes)
{
    std::vector<std::string> records;
    for (Uint32 i = 0; i < 300; ++i)
    {
        // Mixes large, middle and small records so that reads start and end at many different
        // places. Record 7 has 20007 bytes, record 4 has 2028, and record 200 is empty, since 3 *
        // 200 % 600 is 0.
        const Uint32 size = i % 50 == 7 ? 20000 + i : i % 9 == 4 ? 2000 + 7 * i : 3 * i % 600;
        // Every 23rd record from 11 on is a run with 60 bytes added, which lifts it over the
        // 50-byte minimum for compression even when its size is 0; record 11 gets 93 bytes. Its
        // key takes type 0x77, the one type set to be compressed, so plain and compressed records
        // lie mixed in one file.
        records.push_back(i % 23 == 11 ? std::string(size + 60, 'z') : Random(size, i));
    }
    const auto key = [](Uint32 i) { return Key(i, i % 23 == 11 ? 0x77 : 0x1000); };
    // Every so many records, first deleted and the space they leave made free for reuse.
    const auto write = [&](Uint32 every)
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetCompressAll(false);
        segment->SetTypeCompressed(0x77, true);
        // The result of DeleteRecord is left unchecked because the first call, write(1), runs on a
        // new file where there is nothing to delete. The Flush that follows matters: space an
        // earlier header referred to becomes reusable once a new header is on disk.
        for (Uint32 i = 0; i < records.size(); i += every)
            segment->DeleteRecord(key(i));
        ASSERT_TRUE(segment->Flush());
        for (Uint32 i = 0; i < records.size(); i += every)
            ASSERT_TRUE(Write(*segment, key(i), records[i]));
        ASSERT_TRUE(segment->Close());
    };
    // Pieces of a record through one open record, the last piece shorter.
    const auto readInPieces = [](cKWDBSegmentPackedFile& segment, const cKWPersistResourceKey& key)
    {
        cIKWDBRecord* record = nullptr;
        if (!segment.OpenRecord(key, &record, kKWDBRecordModeRead))
            return std::string("<missing>");
        std::string data(record->GetSize(), '\0');
        // A record of 700 bytes is read as 333, 333 and 34, and an empty one skips the loop. After
        // a failed read the text put into data is shorter than the next position, so the loop ends
        // and the comparison in the caller reports the text.
        for (Uint32 done = 0; done < data.size(); done += 333)
        {
            const Uint32 count = std::min<Uint32>(333, static_cast<Uint32>(data.size()) - done);
            if (!record->Read(data.data() + done, count))
                data = "<unreadable>";
        }
        EXPECT_TRUE(segment.CloseRecord(record));
        return data;
    };
    const Uint32 count = static_cast<Uint32>(records.size());
    std::vector<std::pair<const char*, std::vector<Uint32>>> orders = {
        {"front to back", {}},
        {"back to front", {}},
        {"pairs swapped", {}},
        {"every third, then the rest", {}},
        {"scattered", {}}};
    for (Uint32 i = 0; i < count; ++i)
    {
        orders[0].second.push_back(i);
        orders[1].second.push_back(count - 1 - i);
        // Gives 1, 0, 3, 2 and so on. It needs an even count, or the last index would point one
        // past the end.
        orders[2].second.push_back(i % 2 == 0 ? i + 1 : i - 1);
        // The first 100 places take 0, 3, 6 up to 297. The rest fill the gaps: place 100 gives 0 +
        // 0 + 1 = 1, place 101 gives 2, place 102 gives 2 + 1 + 1 = 4, and place 299 gives 199 +
        // 99 + 1 = 299. It needs a count divisible by 3.
        orders[3].second.push_back(i < count / 3 ? 3 * i : i - count / 3 + (i - count / 3) / 2 + 1);
        // 113 and 300 share no factor, so the steps 0, 113, 226, 39 reach each record once.
        // Changing the number of records can break that.
        orders[4].second.push_back(i * 113 % count);
    }
    write(1);
    for (const auto& [name, order] : orders)
    {
        SCOPED_TRACE(name);
        cPackedSegmentPtr segment = Opened(false);
        char none = 0;
        // A read of no bytes must succeed even as the very first one, when there is no block yet
        // that it could be answered from.
        EXPECT_TRUE(segment->ReadAt(&none, 0, 0)) << "nothing read ahead yet";
        for (const Uint32 i : order)
        {
            // Three ways of reading one record in a row: the whole through an open record, the
            // whole through ReadRecord, and pieces of 333 bytes. The later ones go back to where
            // the first began, so reads also step backwards in the forward order.
            ASSERT_EQ(ReadOpened(*segment, key(i)), records[i]) << i;
            ASSERT_EQ(Read(*segment, key(i)), records[i]) << i;
            ASSERT_EQ(readInPieces(*segment, key(i)), records[i]) << i;
        }
    }

    // The same segment object is kept over Close and Open on purpose, as a new object could not
    // hold anything from the earlier opening.
    cPackedSegmentPtr reader = Opened(false);
    for (Uint32 i = 0; i < count / 2; ++i)
        ASSERT_EQ(ReadOpened(*reader, key(i)), records[i]) << i;
    ASSERT_TRUE(reader->Close());
    for (Uint32 i = 0; i < count; i += 4)
        records[i] = Random(records[i].size(), 1000 + i);
    write(4);
    ASSERT_TRUE(reader->Open(true, false));
    // From where the earlier opening stopped reading, back to the start, then the rest.
    for (Uint32 n = 0; n < count; ++n)
    {
        // With 300 records n from 0 to 149 gives 149 down to 0, and from 150 on n is used as it
        // stands.
        const Uint32 i = n < count / 2 ? count / 2 - 1 - n : n;
        ASSERT_EQ(ReadOpened(*reader, key(i)), records[i]) << i;
    }
}

TEST_F(PackedFileSegment, CompressionThresholds)
{
    // 40 of 50 bytes is exactly 80 percent and must still be stored compressed; 41 of 50 is 82
    // percent and must not. The pair pins the limit as inclusive.
    const std::string exactly80 = _CompressingTo(50, 40);
    const std::string above80 = _CompressingTo(50, 41);
    ASSERT_FALSE(exactly80.empty());
    ASSERT_FALSE(above80.empty());
    struct sCase
    {
        const char* name;
        std::string data;
        bool compressed;
    };
    const sCase cases[] = {
        {"49 bytes of one value", std::string(49, 'z'), false},
        {"50 bytes of one value", std::string(50, 'z'), true},
        {"50 bytes to exactly 80 %", exactly80, true},
        {"50 bytes to 82 %", above80, false},
        {"noise", Random(4000), false},
    };
    {
        cPackedSegmentPtr segment = Opened(true);
        for (Uint32 i = 0; i < std::size(cases); ++i)
            ASSERT_TRUE(Write(*segment, Key(i), cases[i].data));
        // The directory goes with records from another type of the directory's own key.
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    for (Uint32 i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        // Checked on a reopened segment, where the answer has to come from the directory in the
        // file and not from what the writer remembered.
        EXPECT_EQ(segment->IsCompressed(Key(i)), cases[i].compressed);
        EXPECT_EQ(Read(*segment, Key(i)), cases[i].data);
        EXPECT_EQ(segment->GetRecordSize(Key(i)), static_cast<Sint32>(cases[i].data.size()));
        if (cases[i].compressed)
            EXPECT_LT(segment->GetStoredSize(Key(i)), segment->GetRecordSize(Key(i)));
        else
            EXPECT_EQ(segment->GetCompressedSize(Key(i)), -1);
    }
    const cKWPersistResourceKey directory(kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                          kKWDBPFDirectoryInstance);
    EXPECT_TRUE(segment->DoesRecordExist(directory));
    // Two of the five cases are compressed, and the directory takes 16 bytes for each: type,
    // group, instance and plain size.
    EXPECT_EQ(segment->GetStoredSize(directory), 2 * 16);
    // The two counts differ by the directory: GetRecordCount includes its record and gives 6, the
    // key list gives 5.
    EXPECT_EQ(segment->GetRecordCount(nullptr), std::size(cases) + 1);
    EXPECT_EQ(segment->GetResourceKeyList(nullptr, nullptr), std::size(cases));
}

TEST_F(PackedFileSegment, CompressionFollowsTheTypeAndGroupLists)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    segment->SetTypeCompressed(0x55, true);
    segment->SetGroupCompressed(0x66, true);
    const std::string data(1000, 'c');
    ASSERT_TRUE(Write(*segment, Key(1), data));
    ASSERT_TRUE(Write(*segment, Key(2, 0x55), data));
    ASSERT_TRUE(Write(*segment, Key(3, 0x1000, 0x66), data));
    // Clearing the type affects later writes only. The record written before under 0x55 stays
    // compressed, and the one written after it is stored plain.
    segment->SetTypeCompressed(0x55, false);
    ASSERT_TRUE(Write(*segment, Key(4, 0x55), data));
    // Group 0x66 is still listed, yet WriteStoredRecord takes the bytes as already in their stored
    // form and neither compresses them nor marks the record compressed.
    ASSERT_TRUE(segment->WriteStoredRecord(Key(5, 0x55, 0x66), data.data(), 1000));
    EXPECT_FALSE(segment->IsCompressed(Key(1)));
    EXPECT_TRUE(segment->IsCompressed(Key(2, 0x55)));
    EXPECT_TRUE(segment->IsCompressed(Key(3, 0x1000, 0x66)));
    EXPECT_FALSE(segment->IsCompressed(Key(4, 0x55)));
    EXPECT_FALSE(segment->IsCompressed(Key(5, 0x55, 0x66)));
}

TEST_F(PackedFileSegment, DirectoryStaysWithSizeZeroWhenTheLastCompressedRecordGoes)
{
    const cKWPersistResourceKey directory(kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                          kKWDBPFDirectoryInstance);
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
        ASSERT_TRUE(Write(*segment, Key(1), std::string(200, 'd')));
        ASSERT_TRUE(Write(*segment, Key(2), "plain"));
        // Flushing here puts a directory of one 16-byte entry into the file, so that the deletion
        // has something to empty. The closed file then keeps the directory's key with size 0, and
        // reading such a file must not disturb the plain record beside it.
        ASSERT_TRUE(segment->Flush());
        EXPECT_EQ(segment->GetStoredSize(directory), 16);
        ASSERT_TRUE(segment->DeleteRecord(Key(1)));
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(segment->GetStoredSize(directory), 0);
    EXPECT_EQ(Read(*segment, Key(2)), "plain");
}

TEST_F(PackedFileSegment, ReplacedSpaceIsReusedOnceTheHeaderNoLongerNeedsIt)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    ASSERT_TRUE(Write(*segment, Key(1), Random(100)));
    ASSERT_TRUE(Write(*segment, Key(9), Random(10)));
    // This flush writes a header that refers to the first version of record 1, which ties up its
    // 100 bytes at oldOffset until another header is written.
    ASSERT_TRUE(segment->Flush());
    const Sint32 oldOffset = segment->GetRecordOffset(Key(1));
    ASSERT_TRUE(Write(*segment, Key(1), Random(100, 2)));
    EXPECT_NE(segment->GetRecordOffset(Key(1)), oldOffset);

    // Until the next header is written the old bytes are still the file's last good state.
    ASSERT_TRUE(Write(*segment, Key(2), Random(80, 3)));
    EXPECT_NE(segment->GetRecordOffset(Key(2)), oldOffset);

    ASSERT_TRUE(Write(*segment, Key(3), Random(100, 4)));
    // This record is written and deleted between two flushes, so no header on disk knows its
    // place, and the 90 bytes of record 4 go straight into the 100 it leaves.
    const Sint32 secondOffset = segment->GetRecordOffset(Key(3));
    ASSERT_TRUE(segment->DeleteRecord(Key(3)));
    // Space that no header ever referred to is free at once.
    ASSERT_TRUE(Write(*segment, Key(4), Random(90, 5)));
    EXPECT_EQ(segment->GetRecordOffset(Key(4)), secondOffset);

    // The new header refers to the replacement of record 1, which releases the old 100 bytes; the
    // 70-byte record then lands at their start.
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(Write(*segment, Key(5), Random(70, 6)));
    EXPECT_EQ(segment->GetRecordOffset(Key(5)), oldOffset);
    Uint32 count = 0;
    Uint32 bytes = 0;
    ASSERT_TRUE(segment->GetFreeSpace(count, bytes));
    EXPECT_GE(count, 1u);

    segment->SetPolicy(0);
    ASSERT_TRUE(Write(*segment, Key(6), Random(10, 7)));
    // The file size is taken after the write. A 10-byte record appended at the end starts no lower
    // than size - 10, while one put into a free range would start below that.
    EXPECT_GE(segment->GetRecordOffset(Key(6)), static_cast<Sint32>(FileSize() - 10));
    EXPECT_EQ(Read(*segment, Key(5)), Random(70, 6));
}

TEST_F(PackedFileSegment, OnlyOneFreeRangeOfEachSizeIsListed)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    // With no policy flag set the freed ranges stay in the file as holes, which is what the case
    // needs to look at, although most of the record bytes are deleted.
    segment->SetPolicy(0);
    for (Uint32 i = 0; i < 3; ++i)
        ASSERT_TRUE(Write(*segment, Key(i), Random(64, i)));
    ASSERT_TRUE(Write(*segment, Key(7), Random(30)));
    ASSERT_TRUE(segment->Flush());
    // Deleting these three frees two ranges of 64 bytes and one of 30. The table must name 64
    // once, so one of the equal ranges is left out of it.
    ASSERT_TRUE(segment->DeleteRecord(Key(0)));
    ASSERT_TRUE(segment->DeleteRecord(Key(1)));
    ASSERT_TRUE(segment->DeleteRecord(Key(7)));
    ASSERT_TRUE(segment->Close());

    const sPackedImage image = ReadImage();
    EXPECT_EQ(image.Get32(kImgHoleCount), image.Get32(kImgHoleSize) / 8);
    cPackedSegmentPtr reopened = Opened(true);
    Uint32 count = 0;
    Uint32 bytes = 0;
    ASSERT_TRUE(reopened->GetFreeSpace(count, bytes));
    std::map<Uint32, int> sizes;
    const Uint32 holes = image.Get32(kImgHoleCount);
    // A hole entry is 8 bytes with the offset first, so the size of entry i lies at the table's
    // offset + 8 * i + 4.
    for (Uint32 i = 0; i < holes; ++i)
        ++sizes[image.Get32(image.Get32(kImgHoleOffset) + 8 * i + 4)];
    EXPECT_EQ(count, holes);
    EXPECT_EQ(sizes[64], 1);
    EXPECT_EQ(sizes[30], 1);
    for (const auto& [size, times] : sizes)
        EXPECT_EQ(times, 1) << size;
}

TEST_F(PackedFileSegment, OpenKeysCannotBeWrittenDeletedOrReopened)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "one"));
    cIKWDBRecord* reader = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &reader, kKWDBRecordModeRead));
    EXPECT_TRUE(segment->IsRecordOpen(Key(1)));
    // An open reader blocks whatever would change or remove the bytes under it: deleting,
    // replacing and opening for writing. The key is still readable, but has to be closed before it
    // can be opened for writing.
    EXPECT_FALSE(segment->DeleteRecord(Key(1)));
    EXPECT_FALSE(Write(*segment, Key(1), "two"));
    cIKWDBRecord* writer = nullptr;
    EXPECT_FALSE(segment->OpenRecord(Key(1), &writer, kKWDBRecordModeReadWrite));
    ASSERT_TRUE(segment->CloseRecord(reader));

    ASSERT_TRUE(segment->OpenRecord(Key(1), &writer, kKWDBRecordModeReadWrite));
    // A writer excludes readers as well. ReadRecord then returns -1 and sets the size to 0, so a
    // caller that looks at the size alone does not take the buffer for filled.
    EXPECT_FALSE(segment->OpenRecord(Key(1), &reader, kKWDBRecordModeRead));
    Uint32 size = 10;
    char buffer[10];
    EXPECT_EQ(segment->ReadRecord(Key(1), buffer, size), -1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(segment->GetRecordSize(Key(1)), 3);
    ASSERT_TRUE(writer->Seek(3));
    ASSERT_TRUE(writer->Write("!!", 2));
    // The size of a key open for writing follows the open record: 3 bytes at first, then 5 once
    // two are written at position 3, before anything is closed.
    EXPECT_EQ(segment->GetRecordSize(Key(1)), 5);
    ASSERT_TRUE(segment->CloseRecord(writer));
    EXPECT_EQ(Read(*segment, Key(1)), "one!!");
    EXPECT_FALSE(segment->IsRecordOpen(Key(1)));
}

TEST_F(PackedFileSegment, AbortKeepsTheStoredRecord)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "kept"));
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
    ASSERT_TRUE(record->Write("lost", 4));
    // Aborting discards the four bytes written and also gives up the open record, so the key can
    // be read again right away.
    ASSERT_TRUE(segment->AbortRecord(record));
    EXPECT_EQ(Read(*segment, Key(1)), "kept");

    ASSERT_TRUE(segment->CreateNewRecord(Key(2), &record));
    // The refused call is given the same pointer variable that holds the open record of key 2. The
    // write below goes through it, so a refusal must leave the pointer as it was.
    EXPECT_FALSE(segment->CreateNewRecord(Key(1), &record));
    ASSERT_TRUE(record->Write("new", 3));
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_EQ(Read(*segment, Key(2)), "new");
}

TEST_F(PackedFileSegment, ReadRecordIntoSmallBuffers)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "0123456789"));
    ASSERT_TRUE(Write(*segment, Key(2), std::string(100, 'p')));
    ASSERT_TRUE(segment->IsCompressed(Key(2)));

    char buffer[100];
    // A plain record may be read in part: a 4-byte buffer gets the first 4 of 10 bytes. With size
    // 0 and no buffer the call returns the full size instead.
    Uint32 size = 4;
    EXPECT_EQ(segment->ReadRecord(Key(1), buffer, size), 4);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    size = 0;
    EXPECT_EQ(segment->ReadRecord(Key(1), nullptr, size), 10);
    // A compressed record is given whole or not at all. 99 bytes for a plain size of 100 fail with
    // -1 and size 0, and exactly 100 succeed.
    size = 99;
    EXPECT_EQ(segment->ReadRecord(Key(2), buffer, size), -1);
    EXPECT_EQ(size, 0u);
    size = 100;
    EXPECT_EQ(segment->ReadRecord(Key(2), buffer, size), 100);
    EXPECT_EQ(std::string(buffer, 100), std::string(100, 'p'));

    size = 100;
    const Sint32 stored = segment->GetStoredSize(Key(2));
    // Gives the compressed bytes as they lie in the file and sets size to their number, which the
    // validity check below relies on; the plain size of 100 is found in the record itself.
    EXPECT_EQ(segment->ReadStoredRecord(Key(2), buffer, size), stored);
    cKWRecordCompressor compressor;
    EXPECT_TRUE(compressor.IsValidRecord(buffer, size));
    EXPECT_EQ(compressor.GetUncompressedSize(buffer), 100u);
}

TEST_F(PackedFileSegment, OperationsOnAClosedSegmentFail)
{
    cPackedSegmentPtr segment = Segment();
    char buffer[4];
    Uint32 size = 4;
    Uint32 a = 0;
    Uint32 b = 0;
    cIKWDBRecord* record = nullptr;
    EXPECT_EQ(segment->ReadRecord(Key(1), buffer, size), -1);
    EXPECT_FALSE(Write(*segment, Key(1), "x"));
    EXPECT_FALSE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeRead));
    EXPECT_FALSE(segment->CreateNewRecord(Key(1), &record));
    EXPECT_EQ(segment->GetRecordSize(Key(1)), -1);
    EXPECT_EQ(segment->GetStoredSize(Key(1)), -1);
    EXPECT_EQ(segment->GetRecordOffset(Key(1)), -1);
    EXPECT_FALSE(segment->GetFreeSpace(a, b));
    EXPECT_FALSE(segment->GetTimes(a, b));
    EXPECT_FALSE(segment->SeekTo(0));
    EXPECT_FALSE(segment->ReadAt(buffer, 0, 4));
    EXPECT_FALSE(segment->WriteAt(buffer, 0, 4));
    EXPECT_FALSE(segment->AllocateSpace(a, 4));
    EXPECT_EQ(segment->GetResourceKeyList(nullptr, nullptr), 0u);
    // Flush and Close succeed on a segment that was never opened, since there is nothing to write
    // or let go, so a caller may close without asking first.
    EXPECT_TRUE(segment->Flush());
    EXPECT_TRUE(segment->Close());
}

TEST_F(PackedFileSegment, RejectedFilesFailReadingWithTheFileNamed)
{
    sPackedImage version2 = MakePackedImage({{1, 2, 3, "abc"}});
    version2.Set32(kImgMajor, 2);
    sPackedImage belowHeader = MakePackedImage({{1, 2, 3, "abc"}});
    // One 3-byte record puts the index at 96 + 3 = 99, and the offset field of an entry lies 12
    // bytes in, at 111. The value 40 points into the header.
    belowHeader.Set32(96 + 3 + 12, 40);
    sPackedImage sizeZeroInHeader = MakePackedImage({{1, 2, 3, ""}});
    // The record is empty, so the index starts at 96 and its offset field lies at 108. An offset
    // of 0 is refused even though the entry covers no bytes.
    sizeZeroInHeader.Set32(96 + 12, 0);
    sPackedImage hugeCount = MakePackedImage({{1, 2, 3, "abc"}});
    // At 20 bytes an entry this count asks for 2684354520 bytes, more than a signed 32-bit number
    // can hold, so the check against the file size must not be done in one.
    hugeCount.Set32(kImgIndexCount, 0x7FFFFFE);
    sPackedImage badHoles = MakePackedImage({{1, 2, 3, "abc"}}, {{99, 1}, {100, 2}, {101, 3}});
    // Three holes take 24 bytes, so a table size of 20 contradicts the count.
    badHoles.Set32(kImgHoleSize, 20);
    sPackedImage truncated = MakePackedImage({{1, 2, 3, std::string(300, 't')}});
    // The full image has 96 + 300 bytes before its index. Cut to 300, it loses the end of the
    // record and the whole index, while the header still refers to them.
    truncated.bytes.resize(300);

    struct sCase
    {
        const char* name;
        std::string content;
    };
    const sCase cases[] = {
        {"empty", ""},
        {"text", "this is not a database at all, only some words in a file"},
        {"major version 2", version2.Text()},
        {"index entry below the header", belowHeader.Text()},
        {"empty index entry at offset 0", sizeZeroInHeader.Text()},
        {"index count beyond the file", hugeCount.Text()},
        {"hole table size 20 for count 3", badHoles.Text()},
        {"truncated", truncated.Text()},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile("bad.dat", c.content);
        cPackedSegmentPtr segment = Segment("bad.dat");
        // Only one capture of stderr can run at a time, so each round has to fetch the text before
        // the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(segment->Open(true, false));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Error: cKWDBSegmentPackedFile::Open"), std::string::npos) << log;
        EXPECT_NE(log.find(PathOf("bad.dat")), std::string::npos) << log;
        EXPECT_FALSE(segment->IsOpen());
        // A refused opening must leave the file's bytes alone.
        EXPECT_EQ(ReadFile("bad.dat"), c.content);
    }
}

TEST_F(PackedFileSegment, RejectedFileOpenedForWritingIsLeftAsItWas)
{
    // The text is longer than a header, so the refusal has to come from the content and not from a
    // lack of bytes. Opening for writing makes a new database out of an empty file, but not out of
    // a file with foreign content.
    const std::string content = "not a database, but long enough to hold a header of ninety-six "
                                "bytes........................................";
    WriteFile("db.dat", content);
    cPackedSegmentPtr segment = Segment();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(segment->Open(true, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(PathOf("db.dat")), std::string::npos);
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_EQ(ReadFile("db.dat"), content);
}

TEST_F(PackedFileSegment, EmptyFileOpenedForWritingBecomesADatabase)
{
    WriteFile("db.dat", "");
    cPackedSegmentPtr segment = Segment();
    ASSERT_TRUE(segment->Open(true, true));
    ASSERT_TRUE(segment->Flush());
    EXPECT_EQ(FileSize(), 96u);
    EXPECT_EQ(ReadFile("db.dat").substr(0, 4), "DBPF");
}

TEST_F(PackedFileSegment, MinorVersionAndUnknownFieldsAreAccepted)
{
    sPackedImage image = MakePackedImage({{1, 2, 3, "abc"}, {1, 2, 4, ""}});
    image.Set32(kImgMinor, 5);
    // Bytes 20 and 80 lie inside the header. Values there that the segment has no use for must not
    // stop it from opening the file, and neither does a minor version of 5.
    image.Set32(20, 0xDEADBEEF);
    image.Set32(80, 0xCAFEF00D);
    // An empty record anywhere inside the file is fine.
    image.Set32(96 + 3 + 20 + 12, 98);
    WriteImage(image);
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(Read(*segment, cKWPersistResourceKey(1, 2, 3)), "abc");
    EXPECT_EQ(Read(*segment, cKWPersistResourceKey(1, 2, 4)), "");
}

TEST_F(PackedFileSegment, FirstIndexEntryOfAKeyCounts)
{
    sPackedImage image = MakePackedImage({{1, 2, 3, "first"}, {1, 2, 3, "second"}});
    WriteImage(image);
    cPackedSegmentPtr segment = Opened(false);
    // Two index entries share one key. The first wins and the second is dropped at opening, so the
    // record count is 1 and not 2.
    EXPECT_EQ(Read(*segment, cKWPersistResourceKey(1, 2, 3)), "first");
    EXPECT_EQ(segment->GetRecordCount(nullptr), 1u);
}

TEST_F(PackedFileSegment, EmptyRecordsSurviveReopening)
{
    {
        cPackedSegmentPtr segment = Opened(true);
        ASSERT_TRUE(Write(*segment, Key(1), ""));
        cIKWDBRecord* record = nullptr;
        // Creates a record and closes it without a write, a second way to an empty record beside
        // writing zero bytes.
        ASSERT_TRUE(segment->CreateNewRecord(Key(2), &record));
        ASSERT_TRUE(segment->CloseRecord(record));
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(segment->GetRecordSize(Key(1)), 0);
    EXPECT_EQ(segment->GetRecordSize(Key(2)), 0);
    // An empty record still needs an offset at or past the header, since a file with a lower one
    // is refused at opening.
    EXPECT_GE(segment->GetRecordOffset(Key(1)), 96);
}

TEST_F(PackedFileSegment, DamagedCompressedRecordIsRefused)
{
    {
        cPackedSegmentPtr segment = Opened(true);
        // 3000 + 100 bytes make a plain size of 3100, which is 0x0C1C. The damaged sizes below are
        // 0x0C1B and 0x0C1D, one to each side.
        ASSERT_TRUE(Write(*segment, Key(1), std::string(3000, 'a') + Random(100)));
        ASSERT_TRUE(segment->IsCompressed(Key(1)));
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr probe = Opened(false);
    // The base offset is 0 here, so the record's offset is also its position in the file, and the
    // damage can be placed by adding the case's own offset to it.
    const Sint32 offset = probe->GetRecordOffset(Key(1));
    ASSERT_TRUE(probe->Close());
    struct sCase
    {
        const char* name;
        size_t at;
        std::string bytes;
    };
    // The signature sits at 4, the 24-bit plain size big-endian at 6, the code stream at 9.
    const sCase cases[] = {
        {"signature", 4, "\x12\x34"},
        {"plain size one less", 6, std::string("\x00\x0C\x1B", 3)},
        {"plain size one more", 6, std::string("\x00\x0C\x1D", 3)},
        {"garbage stream", 9, "\xFF\xFF\xFF\xFF"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        sPackedImage image;
        image.Append(ReadFile("db.dat"));
        sPackedImage damaged = image;
        std::copy(c.bytes.begin(), c.bytes.end(),
                  damaged.bytes.begin() + static_cast<std::ptrdiff_t>(offset) + c.at);
        WriteImage(damaged, "damaged.dat");
        // Opening must succeed, since header, index and directory are intact. The damage shows
        // when the record is read.
        cPackedSegmentPtr segment = Opened(false, "damaged.dat");
        testing::internal::CaptureStderr();
        cIKWDBRecord* record = nullptr;
        EXPECT_FALSE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeRead));
        std::string buffer(3100, '\0');
        Uint32 size = 3100;
        // Either 0 or -1 counts as refusal here; what must not happen is a positive size over
        // bytes that were not unpacked properly.
        EXPECT_LE(segment->ReadRecord(Key(1), buffer.data(), size), 0);
        // Fetched to end the capture, so the next round can start one; the text is not compared.
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(PackedFileSegment, DirectoryEntryBeyondAnyRecordSizeIsRejected)
{
    cKWRecordCompressor compressor;
    std::string plain(200, 'x');
    std::string packed(compressor.GetMaxCompressedSize(200), '\0');
    Uint32 packedSize = 0;
    ASSERT_TRUE(compressor.Compress(plain.data(), 200, packed.data(), packedSize));
    packed.resize(packedSize);
    sPackedImage directory;
    // One directory entry for the record 1, 2, 3, with 0x7FFFFFFF as its plain size. The whole
    // file is refused at opening, before anyone allocates that much.
    for (std::uint32_t v : {1u, 2u, 3u, 0x7FFFFFFFu})
        directory.Put32(v);
    WriteImage(MakePackedImage({{1, 2, 3, packed},
                                {kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                 kKWDBPFDirectoryInstance, directory.Text()}}));
    cPackedSegmentPtr segment = Segment();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(segment->Open(true, false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(PathOf("db.dat")), std::string::npos);

    // Byte 12 is the plain size, now the true 200. Seven bytes of text are added behind the entry,
    // which are too few for another 16-byte entry and must be ignored.
    directory.Set32(12, 200);
    WriteImage(MakePackedImage({{1, 2, 3, packed},
                                {kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                 kKWDBPFDirectoryInstance, directory.Text() + "partial"}}));
    // The same object is opened after its failure above, so a refused opening must not leave state
    // that spoils the next one.
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_TRUE(segment->IsCompressed(cKWPersistResourceKey(1, 2, 3)));
    EXPECT_EQ(Read(*segment, cKWPersistResourceKey(1, 2, 3)), plain);
}

TEST_F(PackedFileSegment, OnlyFreeRangesThatNothingElseClaimsAreUsed)
{
    // Header 96, record 3, index 20, six holes 48: the file's own bytes end at 167.
    sPackedImage image = MakePackedImage(
        {{1, 2, 3, "abc"}}, {{10, 40}, {96, 0}, {97, 2}, {120, 4}, {170, 5000}, {167, 10}});
    // These ten bytes bring the file to 177, so the range from 167 ends exactly at the end of the
    // file and is valid.
    image.Append(std::string(10, '-'));
    WriteImage(image);
    cPackedSegmentPtr segment = Opened(true);
    Uint32 count = 0;
    Uint32 bytes = 0;
    ASSERT_TRUE(segment->GetFreeSpace(count, bytes));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes, 10u);
    Uint32 offset = 0;
    // Eight of the ten free bytes are handed out from the start of the range, which shows that the
    // range that was kept is the right one.
    ASSERT_TRUE(segment->AllocateSpace(offset, 8));
    EXPECT_EQ(offset, 167u);
    ASSERT_TRUE(Write(*segment, Key(1), "new"));
    ASSERT_TRUE(segment->Close());
    cPackedSegmentPtr reopened = Opened(false);
    EXPECT_EQ(Read(*reopened, cKWPersistResourceKey(1, 2, 3)), "abc");
    EXPECT_EQ(Read(*reopened, Key(1)), "new");
}

TEST_F(PackedFileSegment, OverlappingRecordsAreReadButNeverWritten)
{
    sPackedImage image = MakePackedImage({{1, 2, 3, "abcdef"}, {1, 2, 4, "ghij"}});
    // The records take 96 to 101 and 102 to 105, the index starts at 106, and the second entry's
    // offset field lies at 138. Moving it from 102 to 100 makes the records share two bytes, so
    // the second one reads "ef" and "gh".
    image.Set32(96 + 10 + 20 + 12, 100);
    WriteImage(image);
    {
        cPackedSegmentPtr segment = Opened(false);
        EXPECT_EQ(Read(*segment, cKWPersistResourceKey(1, 2, 4)), "efgh");
    }
    cPackedSegmentPtr segment = Segment();
    testing::internal::CaptureStderr();
    // Writing into such a file could free or replace bytes that another record still uses, so
    // opening for writing is refused and the file stays the same byte for byte.
    EXPECT_FALSE(segment->Open(true, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(PathOf("db.dat")), std::string::npos);
    EXPECT_EQ(ReadImage().bytes, image.bytes);
}

TEST_F(PackedFileSegment, EmbeddedDatabaseOpensAtItsMarker)
{
    Uint8 marker[kKWDBPFMarkerSize];
    KWDBPFGetEmbeddedMarker(marker);
    // The database begins right behind the 16-byte marker, at 1234 + 16 = 1250.
    const std::string prefix = Random(1234) + std::string(reinterpret_cast<char*>(marker), 16);
    WriteFile("host.bin", prefix + MakePackedImage({{5, 6, 7, "inside"}}).Text());
    // With true the probe looks past the start and returns 1250, and with false the same file
    // gives -1. A file that begins with a database gives 0, so callers must compare with -1 and
    // not test for zero.
    EXPECT_EQ(cKWDBSegmentPackedFile::ProbePackedFile(cPXString(PathOf("host.bin")), true),
              static_cast<Sint32>(prefix.size()));
    EXPECT_EQ(cKWDBSegmentPackedFile::ProbePackedFile(cPXString(PathOf("host.bin")), false), -1);
    WriteFile("plain.dat", MakePackedImage({}).Text());
    EXPECT_EQ(cKWDBSegmentPackedFile::ProbePackedFile(cPXString(PathOf("plain.dat")), true), 0);
    EXPECT_EQ(cKWDBSegmentPackedFile::ProbePackedFile(cPXString(PathOf("none.dat")), true), -1);

    {
        cPackedSegmentPtr segment = Opened(true, "host.bin");
        EXPECT_EQ(segment->GetBaseOffset(), prefix.size());
        // Record offsets count from the start of the embedded database, so the first record is at
        // 96 and not at 1250 + 96.
        EXPECT_EQ(segment->GetRecordOffset(cKWPersistResourceKey(5, 6, 7)), 96);
        EXPECT_EQ(Read(*segment, cKWPersistResourceKey(5, 6, 7)), "inside");
        ASSERT_TRUE(Write(*segment, cKWPersistResourceKey(5, 6, 8), Random(700)));
        // Compaction would drop what precedes the database.
        ASSERT_TRUE(segment->DeleteRecord(cKWPersistResourceKey(5, 6, 7)));
        ASSERT_TRUE(segment->Flush());
        EXPECT_FALSE(segment->Compact());
        ASSERT_TRUE(segment->Close());
    }
    // Whatever was written, replaced or refused in the segment, the bytes before the database must
    // still be the host file's own.
    EXPECT_EQ(ReadFile("host.bin").substr(0, prefix.size()), prefix);
    cPackedSegmentPtr segment = Opened(false, "host.bin");
    EXPECT_EQ(Read(*segment, cKWPersistResourceKey(5, 6, 8)), Random(700));
    EXPECT_FALSE(segment->DoesRecordExist(cKWPersistResourceKey(5, 6, 7)));
}

TEST_F(PackedFileSegment, CompactionRefusedWithOpenRecordsAndTrivialWithoutFreeSpace)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    ASSERT_TRUE(Write(*segment, Key(1), Random(300)));
    EXPECT_TRUE(segment->Compact()) << "no free ranges and no table";
    ASSERT_TRUE(Write(*segment, Key(2), Random(300, 2)));
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->DeleteRecord(Key(1)));
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(2), &record, kKWDBRecordModeRead));
    const auto size = FileSize();
    // Compacting moves records, so an open one would be left with a wrong place. The refusal has
    // to come before any work: the size is unchanged and no temporary file stays behind.
    EXPECT_FALSE(segment->Compact());
    EXPECT_EQ(FileSize(), size);
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());
    ASSERT_TRUE(segment->CloseRecord(record));
}

TEST_F(PackedFileSegment, CompactionLeavesHeaderRecordsIndexAndDirectoryOnly)
{
    cPackedSegmentPtr segment = Segment();
    segment->SetOwnerValues(0x1234, 0x5678);
    ASSERT_TRUE(segment->Open(true, true));
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    std::map<Uint32, std::string> kept;
    for (Uint32 i = 0; i < 40; ++i)
    {
        // Every third record is a run that gets compressed and the others are noise, so the
        // compacted file needs a directory too.
        const std::string data = i % 3 ? Random(100 + 37 * i, i) : std::string(500 + i, 'k');
        ASSERT_TRUE(Write(*segment, Key(i), data));
        kept[i] = data;
    }
    ASSERT_TRUE(segment->Flush());
    // Removes the even keys, which leaves 20 records. Seven of them, 3, 9, 15 and so on up to 39,
    // are compressed.
    for (Uint32 i = 0; i < 40; i += 2)
    {
        ASSERT_TRUE(segment->DeleteRecord(Key(i)));
        kept.erase(i);
    }
    ASSERT_TRUE(Write(*segment, Key(1), "replaced"));
    kept[1] = "replaced";
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->Compact());
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_TRUE(FilesStartingWith("TempDBSegmentPackedFile_").empty());

    // Both start at 1, so that a call that succeeds without setting them does not pass for no free
    // space.
    Uint32 count = 1;
    Uint32 bytes = 1;
    ASSERT_TRUE(segment->GetFreeSpace(count, bytes));
    EXPECT_EQ(count, 0u);
    const cKWPersistResourceKey directory(kKWDBPFDirectoryType, kKWDBPFDirectoryGroup,
                                          kKWDBPFDirectoryInstance);
    // Header, one index entry per record plus one for the directory's own key, and the directory's
    // bytes; the loop adds the stored sizes. With 20 records and 7 directory entries that is 96 +
    // 420 + 112 = 628 before the records. An exact match proves that no gap and no hole table is
    // left.
    std::uintmax_t expected = 96 + 20 * (kept.size() + 1) + segment->GetStoredSize(directory);
    for (const auto& [instance, data] : kept)
    {
        // Read through the segment that did the compacting, which must have taken over the new
        // offsets without being reopened.
        EXPECT_EQ(Read(*segment, Key(instance)), data);
        expected += static_cast<std::uintmax_t>(segment->GetStoredSize(Key(instance)));
    }
    EXPECT_EQ(FileSize(), expected);
    ASSERT_TRUE(segment->Close());

    const sPackedImage image = ReadImage();
    EXPECT_EQ(image.Get32(kImgHoleCount), 0u);
    EXPECT_EQ(image.Get32(kImgHoleOffset), 0u);
    EXPECT_EQ(image.Get32(kImgOwner1), 0x1234u);
    cPackedSegmentPtr reopened = Opened(false);
    for (const auto& [instance, data] : kept)
        EXPECT_EQ(Read(*reopened, Key(instance)), data);
}

TEST_F(PackedFileSegment, CompactionOfAnEmptiedFileCutsItToTheHeader)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetPolicy(kKWDBPolicyReuseFreeSpace);
    ASSERT_TRUE(Write(*segment, Key(1), Random(3000)));
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->DeleteRecord(Key(1)));
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(segment->Compact());
    // With no record left there is no index either, so the file shrinks to the bare header, and
    // that must still open as a valid database.
    EXPECT_EQ(FileSize(), 96u);
    ASSERT_TRUE(segment->Close());
    cPackedSegmentPtr reopened = Opened(false);
    EXPECT_EQ(reopened->GetRecordCount(nullptr), 0u);
}

TEST_F(PackedFileSegment, FlushCompactsWhenFreeSpacePassesTheRatio)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    // The sizes differ by one byte each, so the sum checked below also tells which records are
    // left.
    for (Uint32 i = 0; i < 10; ++i)
        ASSERT_TRUE(Write(*segment, Key(i), Random(1000 + i, i)));
    ASSERT_TRUE(segment->Flush());
    const auto full = FileSize();
    ASSERT_TRUE(segment->DeleteRecord(Key(0)));
    ASSERT_TRUE(segment->Flush());
    // Frees 1000 of about 10000 bytes, which must not trigger a compaction: the file is no smaller
    // than before.
    EXPECT_GE(FileSize(), full) << "10 % free is below the ratio";
    for (Uint32 i = 1; i < 5; ++i)
        ASSERT_TRUE(segment->DeleteRecord(Key(i)));
    ASSERT_TRUE(segment->Flush());
    // Five of ten records are gone by now, about half the file, and Flush compacts by itself. With
    // compression off there is no directory, so the size is 96 + 5035 + 100 = 5231.
    EXPECT_EQ(FileSize(), 96u + (1005 + 1006 + 1007 + 1008 + 1009) + 5 * 20);
    for (Uint32 i = 5; i < 10; ++i)
        EXPECT_EQ(Read(*segment, Key(i)), Random(1000 + i, i));
}

TEST_F(PackedFileSegment, CopiesRecordsBetweenSegments)
{
    cPackedSegmentPtr source = Opened(true, "source.dat");
    const std::string packed(5000, 'z');
    ASSERT_TRUE(Write(*source, Key(1), packed));
    ASSERT_TRUE(Write(*source, Key(2), Random(700)));
    ASSERT_TRUE(Write(*source, Key(3), "three"));
    ASSERT_TRUE(Write(*source, Key(40), "filtered out"));

    cPackedSegmentPtr target = Opened(true, "target.dat");
    target->SetCompressAll(false);
    const cInstanceFilter filter(10);
    // Instances 1, 2 and 3 pass the filter and 40 does not. The target has compression switched
    // off, so a compressed record found there must have been copied in its stored form, together
    // with its mark.
    EXPECT_EQ(target->CopyRecords(source, &filter, true, true), 3);
    EXPECT_TRUE(target->IsCompressed(Key(1))) << "stored bytes are copied as they are";
    EXPECT_EQ(target->GetStoredSize(Key(1)), source->GetStoredSize(Key(1)));
    EXPECT_EQ(Read(*target, Key(1)), packed);
    EXPECT_EQ(Read(*target, Key(2)), Random(700));
    EXPECT_FALSE(target->DoesRecordExist(Key(40)));
    EXPECT_TRUE(source->DoesRecordExist(Key(1)));

    // With both flags false the records go the other way, from the segment the call is made on to
    // the one passed in, and leave the first one empty. All four count, including the three the
    // target already had.
    EXPECT_EQ(source->CopyRecords(target, nullptr, false, false), 4);
    EXPECT_EQ(source->GetResourceKeyList(nullptr, nullptr), 0u);
    EXPECT_EQ(Read(*target, Key(40)), "filtered out");
    // Closed first so that target.dat is complete on disk before the source opens it by its path.
    ASSERT_TRUE(target->Close());

    EXPECT_EQ(source->CopyRecordsFromFile(cPXString(PathOf("target.dat")), &filter, true, true), 3);
    EXPECT_EQ(Read(*source, Key(3)), "three");
    // A missing file gives -1, which sets a failure apart from a copy that found nothing to take.
    EXPECT_EQ(source->CopyRecordsFromFile(cPXString(PathOf("missing.dat")), nullptr, true, true),
              -1);
}

TEST_F(PackedFileSegment, ExportsRecordsToFilesAndWritesThemBack)
{
    cPackedSegmentPtr segment = Opened(true);
    const std::string large = Random(40000) + std::string(40000, 'e');
    ASSERT_TRUE(Write(*segment, Key(1), large));
    ASSERT_TRUE(Write(*segment, Key(2), ""));
    // The directories out and deep are not made by the test, so the export has to create them.
    ASSERT_TRUE(segment->ExportRecordToFile(Key(1), cPXString(PathOf("out/deep/one.bin"))));
    EXPECT_EQ(ReadFile("out/deep/one.bin"), large);
    ASSERT_TRUE(segment->ExportRecordToFile(Key(2), cPXString(PathOf("two.bin"))));
    EXPECT_EQ(ReadFile("two.bin"), "");
    EXPECT_FALSE(segment->ExportRecordToFile(Key(3), cPXString(PathOf("three.bin"))));
    // An unknown key must fail before the output file is created, or an empty file would look like
    // an exported empty record.
    EXPECT_FALSE(Exists("three.bin"));

    WriteFile("plain.bin", Random(70000, 9));
    segment->SetCompressAll(false);
    ASSERT_TRUE(segment->WriteRecordFromFile(Key(4), cPXString(PathOf("plain.bin"))));
    EXPECT_FALSE(segment->IsCompressed(Key(4)));
    segment->SetCompressAll(true);
    ASSERT_TRUE(segment->WriteRecordFromFile(Key(5), cPXString(PathOf("out/deep/one.bin"))));
    EXPECT_TRUE(segment->IsCompressed(Key(5)));
    // The key already has a record, so a failed import could destroy it. The reading after
    // reopening shows that it is still there.
    EXPECT_FALSE(segment->WriteRecordFromFile(Key(1), cPXString(PathOf("missing.bin"))));
    ASSERT_TRUE(segment->Close());

    cPackedSegmentPtr reopened = Opened(false);
    EXPECT_EQ(Read(*reopened, Key(1)), large) << "a missing file does not remove the record";
    EXPECT_EQ(Read(*reopened, Key(4)), Random(70000, 9));
    EXPECT_EQ(Read(*reopened, Key(5)), large);
}

TEST_F(PackedFileSegment, CountsTypesAndGroups)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    ASSERT_TRUE(Write(*segment, Key(1, 10, 100), "a"));
    ASSERT_TRUE(Write(*segment, Key(2, 10, 200), "b"));
    ASSERT_TRUE(Write(*segment, Key(3, 20, 200), "c"));
    EXPECT_EQ(segment->GetTypeCount(), 2u);
    EXPECT_EQ(segment->GetGroupCount(), 2u);
    // Switched on when records already exist, so the tracking has to begin by counting those and
    // not from zero.
    segment->SetTypeGroupTracking(true);
    EXPECT_EQ(segment->GetTypeCount(), 2u);
    ASSERT_TRUE(Write(*segment, Key(4, 30, 300), "d"));
    EXPECT_EQ(segment->GetTypeCount(), 3u);
    EXPECT_EQ(segment->GetGroupCount(), 3u);
    ASSERT_TRUE(segment->DeleteRecord(Key(3, 20, 200)));
    // Type 20 had one record and disappears, leaving 10 and 30. Group 200 is still used by record
    // 2, so the groups stay at 100, 200 and 300.
    EXPECT_EQ(segment->GetTypeCount(), 2u);
    EXPECT_EQ(segment->GetGroupCount(), 3u);
}

TEST_F(PackedFileSegment, ClosingWritesWhatOpenRecordsHold)
{
    {
        cPackedSegmentPtr segment = Opened(true);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
        ASSERT_TRUE(record->Write("pending", 7));
        // Close stores what the open record holds but does not destroy the object, as the caller
        // still has a reference. Writes through it fail from then on, and the caller has to
        // release it.
        ASSERT_TRUE(segment->Close());
        EXPECT_FALSE(record->Write("late", 4));
        record->Release();
    }
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(Read(*segment, Key(1)), "pending");
}

TEST_F(PackedFileSegment, ReadersOnSeveralThreadsShareOneSegment)
{
    std::vector<std::string> records;
    {
        cPackedSegmentPtr segment = Opened(true);
        for (Uint32 i = 0; i < 120; ++i)
        {
            records.push_back(i % 4 == 0 ? std::string(300 + i, 'm') : Random(40 + 13 * i, i));
            ASSERT_TRUE(Write(*segment, Key(i), records.back()));
        }
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr segment = Opened(false);
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counting needs no lock; the elements are read
    // after all threads have been joined.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 5; ++round)
                    for (Uint32 i = 0; i < records.size(); ++i)
                    {
                        // 7 and 120 share no factor, so each thread reaches every record once per
                        // round, and the added t makes the threads start at different ones.
                        const Uint32 key = (i * 7 + static_cast<Uint32>(t)) % records.size();
                        if (ReadOpened(*segment, Key(key)) != records[key] ||
                            Read(*segment, Key(key)) != records[key])
                            ++mismatches[t];
                    }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// A segment that cannot write reads ahead while reads follow one another: in any order, and
// for ranges across its blocks and up to and past the end, it reads what the file holds.
TEST_F(PackedFileSegment, ReadsInAnyOrderGiveTheFilesBytes)
{
    std::vector<std::string> records;
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetCompressAll(false);
        for (Uint32 i = 0; i < 150; ++i)
        {
            // The sizes run from 20 to 11845 bytes, and one record of 40000 follows at the end, so
            // single reads fall inside a block as well as across several.
            records.push_back(Random(i % 5 == 0 ? 3000 + 61 * i : 20 + 37 * (i % 13), i));
            ASSERT_TRUE(Write(*segment, Key(i), records.back()));
        }
        records.push_back(Random(40000, 999));
        ASSERT_TRUE(Write(*segment, Key(150), records.back()));
        ASSERT_TRUE(segment->Close());
    }
    const Uint32 count = static_cast<Uint32>(records.size());
    struct cOrder
    {
        const char* name;
        std::vector<Uint32> keys;
    };
    std::vector<cOrder> orders = {
        {"forward", {}}, {"backward", {}}, {"every third", {}}, {"halves swapped", {}}};
    for (Uint32 i = 0; i < count; ++i)
    {
        orders[0].keys.push_back(i);
        orders[1].keys.push_back(count - 1 - i);
        // 151 is prime, so steps of 3 come past each record once: 0, 3 up to 150, then 2, 5 and so
        // on.
        orders[2].keys.push_back(i * 3 % count);
        // Starts at record 75, runs to the end at 150 and then jumps back to 0, which gives one
        // long backward step between two forward runs.
        orders[3].keys.push_back((i + count / 2) % count);
    }
    for (const cOrder& order : orders)
    {
        cPackedSegmentPtr segment = Opened(false);
        for (const Uint32 key : order.keys)
        {
            ASSERT_EQ(ReadOpened(*segment, Key(key)), records[key]) << order.name << " " << key;
            ASSERT_EQ(Read(*segment, Key(key)), records[key]) << order.name << " " << key;
        }
    }

    const std::string file = ReadFile("db.dat");
    const Uint32 size = static_cast<Uint32>(file.size());
    struct cRange
    {
        Uint32 offset;
        Uint32 length;
    };
    // The first seven ranges each start where the one before ended, up to 65865, with lengths just
    // below, at and just above 16384. Then come ranges that end at the file's end or pass it, and
    // a jump back to 40 that goes forward again.
    const cRange kRanges[] = {
        {0, 96},        {96, 16000},     {16096, 16000},    {32096, 1000},     {33096, 16384},
        {49480, 16385}, {65865, 3},      {size - 300, 200}, {size - 100, 100}, {size - 10, 11},
        {size, 1},      {size - 50, 50}, {40, 20},          {60, 30000},       {30060, 4000},
    };
    cPackedSegmentPtr segment = Opened(false);
    for (const cRange& range : kRanges)
    {
        std::string bytes(range.length, '\0');
        // A range that passes the end fails as a whole: 11 bytes from size - 10 give false and not
        // ten bytes. The reads after it must still work.
        const bool inside = range.offset + range.length <= size;
        ASSERT_EQ(segment->ReadAt(bytes.data(), range.offset, range.length), inside)
            << range.offset << " " << range.length;
        if (inside)
            ASSERT_EQ(bytes, file.substr(range.offset, range.length))
                << range.offset << " " << range.length;
    }
}

// What another segment writes is read from then on, though blocks read before hold the old
// bytes.
TEST_F(PackedFileSegment, AReaderSeesWhatAnotherSegmentWrote)
{
    std::vector<std::string> records;
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetCompressAll(false);
        for (Uint32 i = 0; i < 20; ++i)
        {
            records.push_back(Random(100 + i, i));
            ASSERT_TRUE(Write(*segment, Key(i), records.back()));
        }
        ASSERT_TRUE(segment->Close());
    }
    cPackedSegmentPtr reader = Opened(false);
    for (Uint32 i = 0; i < 20; ++i)
        ASSERT_EQ(ReadOpened(*reader, Key(i)), records[i]) << i;
    // The same length as before, so the record can be overwritten in place and the offset and size
    // the reader holds for it stay valid.
    const std::string changed = Random(records[7].size(), 77);
    {
        cPackedSegmentPtr writer = Opened(true);
        // Writes raw bytes at the record's position, past the index and the record calls. The
        // reader, open all the while, has just read the old bytes and has nothing but the file to
        // learn of the change from.
        ASSERT_TRUE(writer->WriteAt(changed.data(),
                                    static_cast<Uint32>(reader->GetRecordOffset(Key(7))),
                                    static_cast<Uint32>(changed.size())));
        ASSERT_TRUE(writer->Close());
    }
    for (Uint32 i = 0; i < 20; ++i)
        EXPECT_EQ(ReadOpened(*reader, Key(i)), i == 7 ? changed : records[i]) << i;
}

// Readers that keep what they read drop it when the change count moves: every way the file's
// records can change moves it, and reading does not.
TEST_F(PackedFileSegment, ChangesMoveTheChangeCountAndReadsDoNot)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "one"));
    // The steps share one segment and depend on their order: key 2 must be written before it is
    // deleted, and the segment must be closed before it is opened. The flag at the end of a step
    // tells whether the count has to move.
    ExpectSegmentChanges({
        {"read", [&] { EXPECT_EQ(Read(*segment, Key(1)), "one"); }, false},
        {"read through an open record", [&] { EXPECT_EQ(ReadOpened(*segment, Key(1)), "one"); },
         false},
        {"written", [&] { EXPECT_TRUE(Write(*segment, Key(2), "two")); }, true},
        {"stored as it stands", [&] { EXPECT_TRUE(segment->WriteStoredRecord(Key(2), "2", 1)); },
         true},
        {"rewritten through an open record",
         [&]
         {
             EXPECT_TRUE(OpenedAndClosed(*segment, [&](cIKWDBRecord** out)
                                         { return segment->OpenRecordForWrite(Key(1), out); }));
         },
         true},
        {"marked compressed", [&] { segment->SetCompressedEntry(Key(3), true, 10); }, true},
        {"deleted", [&] { EXPECT_TRUE(segment->DeleteRecord(Key(2))); }, true},
        {"closed", [&] { EXPECT_TRUE(segment->Close()); }, true},
        {"opened", [&] { EXPECT_TRUE(segment->Open(true, false)); }, true},
    });
}
