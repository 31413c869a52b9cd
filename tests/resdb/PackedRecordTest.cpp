#include "resdb/cKWDBPackedRecord.h"

#include "PackedSegmentFixture.h"
#include "resdb/cIKWDBTypedRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace
{

class PackedRecord : public cPackedSegmentTest
{
protected:
    static Uint32 KindOf(cIKWDBRecord* record)
    {
        auto* packed = dynamic_cast<cKWDBPackedRecord*>(record);
        return packed ? packed->GetKind() : 0;
    }
    bool HasRecordTempFile() const { return !FilesStartingWith("Record_00001000_").empty(); }
};

} // namespace

TEST_F(PackedRecord, KindFollowsStoredSizeAndCompression)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    segment->SetTypeCompressed(0x77, true);
    ASSERT_TRUE(Write(*segment, Key(1), Random(512)));
    ASSERT_TRUE(Write(*segment, Key(2), Random(513)));
    ASSERT_TRUE(Write(*segment, Key(3, 0x77), std::string(5000, 'c')));
    ASSERT_TRUE(segment->IsCompressed(Key(3, 0x77)));
    struct sCase
    {
        cKWPersistResourceKey key;
        Uint32 kind;
    };
    const sCase cases[] = {
        {Key(1), kKWDBPackedRecordMemory},
        {Key(2), kKWDBPackedRecordFile},
        {Key(3, 0x77), kKWDBPackedRecordMemory},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.key.instance);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(c.key, &record, kKWDBRecordModeRead));
        EXPECT_EQ(KindOf(record), c.kind);
        EXPECT_EQ(record->GetOpenMode(), kKWDBRecordModeRead);
        // A memory record takes changes into its own bytes; a file record none.
        EXPECT_EQ(record->Write("x", 1), c.kind == kKWDBPackedRecordMemory);
        ASSERT_TRUE(segment->CloseRecord(record));
    }
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
    EXPECT_EQ(KindOf(record), kKWDBPackedRecordReadWrite);
    EXPECT_EQ(record->GetOpenMode(), kKWDBRecordModeReadWrite);
    ASSERT_TRUE(segment->CloseRecord(record));
}

TEST_F(PackedRecord, SeeksStayBelowTheSizeOfReaders)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    const std::string data = Random(1000);
    ASSERT_TRUE(Write(*segment, Key(1), data.substr(0, 300)));
    ASSERT_TRUE(Write(*segment, Key(2), data));
    for (Uint32 instance : {1u, 2u})
    {
        SCOPED_TRACE(instance);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(instance), &record, kKWDBRecordModeRead));
        const Uint32 size = record->GetSize();
        EXPECT_FALSE(record->Seek(size));
        EXPECT_TRUE(record->Seek(size - 1));
        EXPECT_EQ(record->GetPosition(), size - 1);
        char bytes[4];
        EXPECT_FALSE(record->Read(bytes, 2)) << "past the end";
        EXPECT_EQ(record->GetPosition(), size - 1);
        ASSERT_TRUE(record->Read(bytes, 1));
        EXPECT_EQ(bytes[0], data[size - 1]);
        EXPECT_TRUE(record->Seek(10));
        EXPECT_FALSE(record->SeekRelative(-11));
        EXPECT_TRUE(record->SeekRelative(-10));
        EXPECT_TRUE(record->SeekRelative(static_cast<Sint32>(size) - 1));
        EXPECT_FALSE(record->SeekRelative(1));
        EXPECT_FALSE(record->SetSize(5));
        ASSERT_TRUE(segment->CloseRecord(record));
    }
}

TEST_F(PackedRecord, ReadersOfOneKeyShareItsBytes)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    ASSERT_TRUE(Write(*segment, Key(1), "small record"));
    ASSERT_TRUE(Write(*segment, Key(2), Random(2000)));
    for (Uint32 instance : {1u, 2u})
    {
        SCOPED_TRACE(instance);
        cIKWDBRecord* first = nullptr;
        cIKWDBRecord* second = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(instance), &first, kKWDBRecordModeRead));
        ASSERT_TRUE(segment->OpenRecord(Key(instance), &second, kKWDBRecordModeRead));
        EXPECT_EQ(KindOf(first), KindOf(second));
        std::string a(first->GetSize(), '\0');
        std::string b(second->GetSize(), '\0');
        ASSERT_TRUE(first->Read(a.data(), static_cast<Uint32>(a.size())));
        ASSERT_TRUE(segment->CloseRecord(first));
        ASSERT_TRUE(second->Read(b.data(), static_cast<Uint32>(b.size())));
        EXPECT_EQ(a, b);
        EXPECT_EQ(b, Read(*segment, Key(instance)));
        EXPECT_TRUE(segment->IsRecordOpen(Key(instance)));
        ASSERT_TRUE(segment->CloseRecord(second));
        EXPECT_FALSE(segment->IsRecordOpen(Key(instance)));
    }
}

TEST_F(PackedRecord, WritingIntoAMemoryRecordChangesOnlyThatRecord)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "abcdef"));
    cIKWDBRecord* first = nullptr;
    cIKWDBRecord* second = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &first, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->OpenRecord(Key(1), &second, kKWDBRecordModeRead));
    auto* typed = dynamic_cast<cIKWDBTypedRecord*>(first);
    ASSERT_NE(typed, nullptr);
    EXPECT_FALSE(typed->WriteBytes("XYZXYZ", 6)) << "a write must end before the size";
    ASSERT_TRUE(typed->WriteBytes("XY", 2));
    char bytes[6];
    ASSERT_TRUE(first->Seek(0));
    ASSERT_TRUE(first->Read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "XYcdef");
    ASSERT_TRUE(second->Read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
    ASSERT_TRUE(segment->CloseRecord(first));
    ASSERT_TRUE(segment->CloseRecord(second));
    EXPECT_EQ(Read(*segment, Key(1)), "abcdef");
}

// The buffer of a closed memory record serves the next record read, but only when no other
// reader shares it: records of growing and shrinking sizes read one after another each get
// their own bytes, and readers still open keep theirs.
TEST_F(PackedRecord, LaterRecordsNeverChangeTheBytesOfOpenReaders)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    segment->SetTypeCompressed(0x77, true);
    const std::pair<cKWPersistResourceKey, std::string> records[] = {
        {Key(1), Random(300, 1)},
        {Key(2), Random(10, 2)},
        {Key(3), Random(512, 3)},
        {Key(4), ""},
        {Key(5), Random(511, 5)},
        {Key(6, 0x77), std::string(400, 'c')},
        {Key(7, 0x77), std::string(3000, 'd')},
        {Key(8), Random(2000, 8)},
    };
    for (const auto& [key, data] : records)
        ASSERT_TRUE(Write(*segment, key, data));
    ASSERT_TRUE(segment->IsCompressed(Key(6, 0x77)));
    const auto readAll = [&]
    {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < std::size(records); ++i)
            {
                const auto& [key, data] = records[pass == 0 ? i : std::size(records) - 1 - i];
                EXPECT_EQ(ReadOpened(*segment, key), data) << key.instance;
            }
    };
    readAll();

    cIKWDBRecord* held = nullptr;
    cIKWDBRecord* first = nullptr;
    cIKWDBRecord* second = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(5), &held, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->OpenRecord(Key(1), &first, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->OpenRecord(Key(1), &second, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->CloseRecord(first));
    readAll();
    for (auto [record, data] : {std::pair{held, records[4].second}, {second, records[0].second}})
    {
        std::string bytes(record->GetSize(), '\0');
        ASSERT_TRUE(record->Read(bytes.data(), record->GetSize()));
        EXPECT_EQ(bytes, data);
        ASSERT_TRUE(segment->CloseRecord(record));
    }

    // Bytes written into a memory record stay its own and leave the next record's alone.
    cIKWDBRecord* written = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(3), &written, kKWDBRecordModeRead));
    auto* typed = dynamic_cast<cIKWDBTypedRecord*>(written);
    ASSERT_NE(typed, nullptr);
    ASSERT_TRUE(typed->WriteBytes("XY", 2));
    ASSERT_TRUE(segment->CloseRecord(written));
    readAll();
}

TEST_F(PackedRecord, ClosedRecordsRefuseEverything)
{
    cPackedSegmentPtr segment = Opened(true);
    ASSERT_TRUE(Write(*segment, Key(1), "abc"));
    for (Uint32 mode : {kKWDBRecordModeRead, kKWDBRecordModeReadWrite})
    {
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(1), &record, mode));
        record->AddRef();
        ASSERT_TRUE(segment->CloseRecord(record));
        char byte = 0;
        EXPECT_EQ(record->GetOpenMode(), 0);
        EXPECT_FALSE(record->Read(&byte, 1));
        EXPECT_FALSE(record->Write(&byte, 1));
        EXPECT_FALSE(record->Seek(0));
        EXPECT_EQ(record->GetSize(), 0u);
        EXPECT_FALSE(record->Close());
        record->Release();
    }
    EXPECT_EQ(Read(*segment, Key(1)), "abc");
}

// Appends, overwrites inside and across the end, and writes past the end after a seek leave
// the bytes a plain model of the record holds, gaps as zeros.
TEST_F(PackedRecord, ReadWriteRecordKeepsEveryKindOfWrite)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    struct sWrite
    {
        Sint32 seek; // -1: write where the last write ended
        const char* bytes;
    };
    const sWrite writes[] = {
        {-1, "abcd"}, {-1, ""},    {-1, "efgh"}, {2, "XY"},   {6, "1234"},
        {-1, "z"},    {20, "gap"}, {0, ""},      {23, "end"}, {4, "mid"},
    };
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
    std::string model;
    std::size_t position = 0;
    for (const sWrite& write : writes)
    {
        SCOPED_TRACE(write.bytes);
        if (write.seek >= 0)
        {
            ASSERT_TRUE(record->Seek(static_cast<Uint32>(write.seek)));
            position = static_cast<std::size_t>(write.seek);
        }
        const std::string bytes = write.bytes;
        ASSERT_TRUE(record->Write(bytes.data(), static_cast<Uint32>(bytes.size())));
        if (position + bytes.size() > model.size())
            model.resize(position + bytes.size(), '\0');
        model.replace(position, bytes.size(), bytes);
        position += bytes.size();
        EXPECT_EQ(record->GetPosition(), position);
        EXPECT_EQ(record->GetSize(), model.size());
    }
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_EQ(Read(*segment, Key(1)), model);
}

TEST_F(PackedRecord, ReadWriteRecordSpillsAtTwoMillionBytes)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    struct sCase
    {
        Uint32 size;
        bool spills;
    };
    const sCase cases[] = {{1999999, false}, {2000000, true}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::string data = Random(c.size, c.size);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->CreateNewRecord(Key(c.size), &record));
        ASSERT_TRUE(record->Write(data.data(), c.size));
        EXPECT_EQ(HasRecordTempFile(), c.spills);
        EXPECT_EQ(record->GetSize(), c.size);
        EXPECT_EQ(record->GetPosition(), c.size);
        ASSERT_TRUE(record->Seek(c.size - 10));
        char tail[10];
        ASSERT_TRUE(record->Read(tail, 10));
        EXPECT_EQ(std::string(tail, 10), data.substr(c.size - 10));
        ASSERT_TRUE(segment->CloseRecord(record));
        EXPECT_FALSE(HasRecordTempFile());
        EXPECT_EQ(Read(*segment, Key(c.size)), data);
    }
}

TEST_F(PackedRecord, SpillKeepsAWriteThatStartsInsideTheBuffer)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
    const std::string first(1000000, 'a');
    const std::string second(1600000, 'b');
    ASSERT_TRUE(record->Write(first.data(), 1000000));
    ASSERT_TRUE(record->Seek(500000));
    ASSERT_TRUE(record->Write(second.data(), 1600000));
    EXPECT_TRUE(HasRecordTempFile());
    EXPECT_EQ(record->GetSize(), 2100000u);
    ASSERT_TRUE(record->SetSize(2000000));
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_EQ(Read(*segment, Key(1)), std::string(500000, 'a') + std::string(1500000, 'b'));
}

TEST_F(PackedRecord, LargeRecordOpenedForWritingStartsInATempFile)
{
    const std::string data = Random(3000000, 3);
    {
        cPackedSegmentPtr segment = Opened(true);
        segment->SetCompressAll(false);
        ASSERT_TRUE(Write(*segment, Key(1), data));
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
        EXPECT_TRUE(HasRecordTempFile());
        EXPECT_EQ(record->GetSize(), 3000000u);
        EXPECT_EQ(record->GetPosition(), 0u);
        ASSERT_TRUE(record->Seek(1234567));
        ASSERT_TRUE(record->Write("patch", 5));
        ASSERT_TRUE(segment->CloseRecord(record));
        EXPECT_FALSE(HasRecordTempFile());
        ASSERT_TRUE(segment->Close());
    }
    std::string expected = data;
    expected.replace(1234567, 5, "patch");
    cPackedSegmentPtr segment = Opened(false);
    EXPECT_EQ(Read(*segment, Key(1)), expected);
}

TEST_F(PackedRecord, CompressedRecordOpenedForWritingHoldsThePlainBytes)
{
    cPackedSegmentPtr segment = Opened(true);
    const std::string data = std::string(4000, 'w') + "end";
    ASSERT_TRUE(Write(*segment, Key(1), data));
    ASSERT_TRUE(segment->IsCompressed(Key(1)));
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
    EXPECT_EQ(record->GetSize(), data.size());
    ASSERT_TRUE(record->Seek(4000));
    ASSERT_TRUE(record->Write("END", 3));
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_TRUE(segment->IsCompressed(Key(1)));
    EXPECT_EQ(Read(*segment, Key(1)), std::string(4000, 'w') + "END");
}

TEST_F(PackedRecord, SpilledRecordIsStoredCompressedWhenThatPays)
{
    cPackedSegmentPtr segment = Opened(true);
    const std::string data = std::string(2500000, 's') + Random(1000);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
    ASSERT_TRUE(record->Write(data.data(), static_cast<Uint32>(data.size())));
    EXPECT_TRUE(HasRecordTempFile());
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_TRUE(segment->IsCompressed(Key(1)));
    EXPECT_LT(segment->GetStoredSize(Key(1)), 100000);
    EXPECT_EQ(Read(*segment, Key(1)), data);
}
