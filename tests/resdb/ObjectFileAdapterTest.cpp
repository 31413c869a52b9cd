#include "resdb/cKWObjectFileAdapter.h"

#include "PackedSegmentFixture.h"
#include "resdb/cIKWDBTypedRecord.h"

#include <gtest/gtest.h>

namespace
{

class ObjectFileAdapter : public cPackedSegmentTest
{
protected:
    // An adaptor over the record of the key, opened in the mode.
    cKWRefPtr<cIKWStreamAdapter> Adapter(cKWDBSegmentPackedFile& segment,
                                         const cKWPersistResourceKey& key, Uint32 mode)
    {
        cKWRefPtr<cIKWStreamAdapter> adapter;
        EXPECT_TRUE(segment.CreateRecordFile(&segment, adapter.AsOutParam()));
        cIKWDBRecord* record = nullptr;
        EXPECT_TRUE(segment.OpenRecord(key, &record, mode));
        cKWRefPtr<cIKWDBTypedRecord> typed;
        EXPECT_TRUE(KWQuery(record, kKWDBTypedRecordIID, typed.AsOutParam()));
        record->Release();
        adapter->Attach(typed);
        return adapter;
    }
};

} // namespace

TEST_F(ObjectFileAdapter, WithoutARecordEveryOperationFails)
{
    cPackedSegmentPtr segment = Opened(true);
    cKWRefPtr<cIKWStreamAdapter> adapter;
    ASSERT_TRUE(segment->CreateRecordFile(segment, adapter.AsOutParam()));
    cIPXFile* file = adapter->GetFile();
    cKWRefPtr<cIPXFile> queried;
    ASSERT_TRUE(KWQuery(adapter.get(), kPXFileIID, queried.AsOutParam()));
    EXPECT_EQ(queried.get(), file);
    EXPECT_EQ(adapter->GetStream(), file);

    char bytes[4];
    Uint32 count = 4;
    Uint32 access = 0;
    Uint32 creation = 0;
    Uint32 share = 0;
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
    EXPECT_FALSE(file->Read(bytes, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file->ReadExact(bytes, 1));
    EXPECT_FALSE(file->WriteExact(bytes, 1));
    EXPECT_EQ(file->GetPosition(), kPXFileInvalidPosition);
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(file->SeekTo(0), kPXFileInvalidPosition);
    EXPECT_FALSE(file->GetOpenFlags(access, creation, share));
    EXPECT_FALSE(file->Close());
}

TEST_F(ObjectFileAdapter, ReadsARecordLikeAFile)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    const std::string data = Random(900);
    ASSERT_TRUE(Write(*segment, Key(1), data));
    cKWRefPtr<cIKWStreamAdapter> adapter = Adapter(*segment, Key(1), kKWDBRecordModeRead);
    cIPXFile* file = adapter->GetFile();
    ASSERT_TRUE(file->IsOpen());
    EXPECT_EQ(file->GetSize(), 900u);

    std::string buffer(1000, '\0');
    Uint32 count = 600;
    ASSERT_TRUE(file->Read(buffer.data(), count));
    EXPECT_EQ(count, 600u);
    count = 600;
    ASSERT_TRUE(file->Read(buffer.data() + 600, count));
    EXPECT_EQ(count, 300u) << "the count is cut to what remains";
    EXPECT_EQ(buffer.substr(0, 900), data);
    EXPECT_FALSE(file->ReadExact(buffer.data(), 1));

    struct sCase
    {
        Sint32 offset;
        Uint32 origin;
        Uint32 expected;
    };
    const sCase seeks[] = {
        {100, kPXSeekStart, 100},
        {50, kPXSeekCurrent, 150},
        {-200, kPXSeekCurrent, kPXFileInvalidPosition},
        {-1, kPXSeekEnd, 899},
        {0, kPXSeekEnd, kPXFileInvalidPosition},
        {-5, kPXSeekStart, kPXFileInvalidPosition},
        {3, 7, 899},
    };
    for (const sCase& s : seeks)
        EXPECT_EQ(file->Seek(s.offset, s.origin), s.expected) << s.offset << " " << s.origin;
    EXPECT_EQ(file->SeekToStart(), 0u);
    EXPECT_EQ(file->SeekRelative(10), 10u);
    char byte = 0;
    ASSERT_TRUE(file->ReadExact(&byte, 1));
    EXPECT_EQ(byte, data[10]);

    Uint32 access = 0;
    Uint32 creation = 0;
    Uint32 share = 0;
    ASSERT_TRUE(file->GetOpenFlags(access, creation, share));
    EXPECT_EQ(access, kPXFileAccessRead);
    EXPECT_EQ(creation, kPXFileOpenAlways);
    EXPECT_EQ(share, kPXFileShareRead);
    cPXString path("x");
    file->GetPath(path);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(file->Flush());

    EXPECT_TRUE(segment->IsRecordOpen(Key(1)));
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(segment->IsRecordOpen(Key(1)));
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(ObjectFileAdapter, WritesReachTheRecordWhenClosed)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "old"));
    cKWRefPtr<cIKWStreamAdapter> adapter = Adapter(*segment, Key(1), kKWDBRecordModeReadWrite);
    cIPXFile* file = adapter->GetFile();
    Uint32 access = 0;
    Uint32 creation = 0;
    Uint32 share = 0;
    ASSERT_TRUE(file->GetOpenFlags(access, creation, share));
    EXPECT_EQ(access, kPXFileAccessRead | kPXFileAccessWrite);
    ASSERT_TRUE(file->SetLength(0));
    ASSERT_TRUE(file->WriteExact("new bytes", 9));
    Uint32 count = 1;
    ASSERT_TRUE(file->Write("!", count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(file->GetPosition(), 10u);
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(Read(*segment, Key(1)), "new bytes!");
}
