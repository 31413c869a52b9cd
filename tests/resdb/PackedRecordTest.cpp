/*
 * Tests the record objects that a packed segment hands out for reading and writing. A test stores
 * data, opens a record in some mode, works through it, closes it through the segment and checks
 * what is stored. Size steers much of this: small or compressed records are read from memory,
 * larger plain ones from the file, and a record being written moves to a temp file at 2,000,000
 * bytes. Many tests turn compression off so that stored sizes equal the data's and meet these
 * limits exactly.
 */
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
    // Gives 0 for null or for a record of another class, so a comparison with an expected kind
    // fails instead of crashing.
    static Uint32 KindOf(cIKWDBRecord* record)
    {
        auto* packed = dynamic_cast<cKWDBPackedRecord*>(record);
        return packed ? packed->GetKind() : 0;
    }
    // Finds files by the start of their name, so it tells that some record has a temp file, not
    // which one. Tests close their records before they expect false again.
    bool HasRecordTempFile() const { return !FilesStartingWith("Record_00001000_").empty(); }
};

} // namespace

TEST_F(PackedRecord, KindFollowsStoredSizeAndCompression)
{
    cPackedSegmentPtr segment = Opened(true);
    // With compression off, 512 and 513 are also the stored sizes, and they lie on either side of
    // the limit for reading from memory. Type 0x77 is compressed on its own, and its 5000 plain
    // bytes still give a memory record.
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
    // The same key gave a memory record when opened for reading; opened for reading and writing,
    // it gives a kind of its own.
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
    // Key(1) holds the first 300 bytes of data and Key(2) all 1000, so one loop covers a memory
    // record and a file record, and data[size - 1] is the right last byte for both.
    ASSERT_TRUE(Write(*segment, Key(1), data.substr(0, 300)));
    ASSERT_TRUE(Write(*segment, Key(2), data));
    for (Uint32 instance : {1u, 2u})
    {
        SCOPED_TRACE(instance);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(instance), &record, kKWDBRecordModeRead));
        const Uint32 size = record->GetSize();
        // The last position a reader can seek to is size - 1; the size itself is refused.
        EXPECT_FALSE(record->Seek(size));
        EXPECT_TRUE(record->Seek(size - 1));
        EXPECT_EQ(record->GetPosition(), size - 1);
        char bytes[4];
        EXPECT_FALSE(record->Read(bytes, 2)) << "past the end";
        EXPECT_EQ(record->GetPosition(), size - 1);
        ASSERT_TRUE(record->Read(bytes, 1));
        EXPECT_EQ(bytes[0], data[size - 1]);
        // From 10, a step of -11 would land on -1 and is refused, -10 lands on 0, size - 1 more
        // lands on the last byte, and one more would reach the size. This works out only if a
        // refused seek leaves the position where it was.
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
        // The first reader is closed before the second has read anything, so closing it must not
        // take away the bytes they share.
        ASSERT_TRUE(segment->CloseRecord(first));
        ASSERT_TRUE(second->Read(b.data(), static_cast<Uint32>(b.size())));
        EXPECT_EQ(a, b);
        EXPECT_EQ(b, Read(*segment, Key(instance)));
        // The key counts as open until its last reader is closed.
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
    // Six bytes would fit exactly, yet a write into a memory record has to end short of its size.
    // The refusal must not move the position either, or XY would not land at the start.
    EXPECT_FALSE(typed->WriteBytes("XYZXYZ", 6)) << "a write must end before the size";
    ASSERT_TRUE(typed->WriteBytes("XY", 2));
    char bytes[6];
    ASSERT_TRUE(first->Seek(0));
    ASSERT_TRUE(first->Read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "XYcdef");
    // The second reader has its own position, still 0, and sees the bytes as stored.
    ASSERT_TRUE(second->Read(bytes, 6));
    EXPECT_EQ(std::string(bytes, 6), "abcdef");
    ASSERT_TRUE(segment->CloseRecord(first));
    ASSERT_TRUE(segment->CloseRecord(second));
    // Closing a record that was opened for reading stores nothing, so the change is gone.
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
    // Neighbours differ in size and kind: an empty record, one at the 512-byte limit, one just
    // below it, two compressed ones and one that is read from the file.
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
    // The second pass runs backwards, so a pair read small then large in the first is read large
    // then small in the second. Bytes left over from a larger record would then show up in a
    // smaller one.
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
    // held has Key(5) to itself, while first and second share Key(1). Closing first must not free
    // the shared buffer for reuse, or the reads in readAll could overwrite what second has yet to
    // return.
    ASSERT_TRUE(segment->OpenRecord(Key(5), &held, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->OpenRecord(Key(1), &first, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->OpenRecord(Key(1), &second, kKWDBRecordModeRead));
    ASSERT_TRUE(segment->CloseRecord(first));
    readAll();
    // records[4] is Key(5) and records[0] is Key(1). Both readers are read here for the first
    // time, after the other records have come and gone.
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
        // The extra reference keeps the object alive after CloseRecord, so that it can be called
        // while closed. It is given back at the end of the pass.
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
    // Neither the refused write nor closing the record opened for writing has changed what is
    // stored.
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
    // The record goes through abcdefgh, abXYefgh, abXYef1234 and abXYef1234z; the write at 20 then
    // leaves zeros at 11 to 19. The one at 23 begins exactly at the end, the one at 4 turns the
    // start into abXYmid234z, and the final size is 26. The empty writes change neither size nor
    // bytes.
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
            // Unlike a reader, a record open for writing can seek to its size or beyond it.
            ASSERT_TRUE(record->Seek(static_cast<Uint32>(write.seek)));
            position = static_cast<std::size_t>(write.seek);
        }
        const std::string bytes = write.bytes;
        ASSERT_TRUE(record->Write(bytes.data(), static_cast<Uint32>(bytes.size())));
        // The model grows only when a write ends past its size, so replace has a full range to
        // overwrite.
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

// A record cut short and written past its new end again holds zeros, not the cut bytes, in the
// gap, whether or not it grows past the size it had.
TEST_F(PackedRecord, ReadWriteRecordCutShortLeavesZerosInLaterGaps)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    struct sCase
    {
        Uint32 cut;
        Uint32 seek;
        const char* expected;
    };
    // In the first row ab stays, positions 2 to 4 become zeros and Z makes the size 6, below the
    // old 8. The third row grows to 10 and so passes the old size. The last writes right at the
    // cut and has no gap.
    const sCase cases[] = {
        {2, 5, "ab\0\0\0Z"},
        {0, 3, "\0\0\0Z"},
        {4, 9, "abcd\0\0\0\0\0Z"},
        {6, 6, "abcdefZ"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.cut);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
        ASSERT_TRUE(record->Write("abcdefgh", 8));
        ASSERT_TRUE(record->SetSize(c.cut));
        EXPECT_EQ(record->GetSize(), c.cut);
        ASSERT_TRUE(record->Seek(c.seek));
        ASSERT_TRUE(record->Write("Z", 1));
        ASSERT_TRUE(segment->CloseRecord(record));
        // The length is passed because the expected text contains zeros, at which a plain C string
        // would end.
        EXPECT_EQ(Read(*segment, Key(1)), std::string(c.expected, c.seek + 1));
        // Frees the key, which the next row creates again.
        ASSERT_TRUE(segment->DeleteRecord(Key(1)));
    }
}

// Single values take their stored little-endian form whichever path writes them, and read back
// the same from a record in memory and from one read from the file.
TEST_F(PackedRecord, SingleValuesKeepTheTypedRecordsStoredForm)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    cIKWDBRecord* opened = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(1), &opened));
    auto* written = dynamic_cast<cIKWDBTypedRecord*>(opened);
    ASSERT_NE(written, nullptr);
    ASSERT_TRUE(written->WriteUint8(0x81));
    ASSERT_TRUE(written->WriteSint8(-2));
    ASSERT_TRUE(written->WriteUint16(0x8382));
    ASSERT_TRUE(written->WriteSint16(-3));
    // Three raw bytes bring the position to 9, so the wider values after them start at offsets
    // that are not multiples of their size.
    ASSERT_TRUE(written->WriteBytes("raw", 3));
    ASSERT_TRUE(written->WriteUint32(0x87868584));
    ASSERT_TRUE(written->WriteSint32(-4));
    ASSERT_TRUE(written->WriteUint64(0x8f8e8d8c8b8a8988));
    ASSERT_TRUE(written->WriteSint64(-5));
    ASSERT_TRUE(written->WriteFloat32(1.5f));
    ASSERT_TRUE(written->WriteFloat64(-2.25));
    // The values take 1 + 1 + 2 + 2 + 3 + 4 + 4 + 8 + 8 + 4 + 8 = 45 bytes. The length is passed
    // because the floats contain zero bytes: 1.5f is 0x3fc00000 and is stored as 00 00 c0 3f.
    const std::string expected = std::string("\x81\xfe\x82\x83\xfd\xffraw\x84\x85\x86\x87"
                                             "\xfc\xff\xff\xff\x88\x89\x8a\x8b\x8c\x8d\x8e"
                                             "\x8f\xfb\xff\xff\xff\xff\xff\xff\xff"
                                             "\x00\x00\xc0\x3f"
                                             "\x00\x00\x00\x00\x00\x00\x02\xc0",
                                             45);
    EXPECT_EQ(written->GetPosition(), expected.size());
    ASSERT_TRUE(segment->CloseRecord(opened));
    ASSERT_EQ(Read(*segment, Key(1)), expected);
    // Padded past 512 bytes the same values are read through a file record.
    ASSERT_TRUE(Write(*segment, Key(2), expected + std::string(600, 'p')));
    for (Uint32 instance : {1u, 2u})
    {
        SCOPED_TRACE(instance);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(Key(instance), &record, kKWDBRecordModeRead));
        auto* typed = dynamic_cast<cIKWDBTypedRecord*>(record);
        ASSERT_NE(typed, nullptr);
        Uint8 u8 = 0;
        Sint8 s8 = 0;
        Uint16 u16 = 0;
        Sint16 s16 = 0;
        char raw[3] = {};
        Uint32 u32 = 0;
        Sint32 s32 = 0;
        Uint64 u64 = 0;
        Sint64 s64 = 0;
        Float32 f32 = 0;
        Float64 f64 = 0;
        // The && chain keeps the reads in the order of the writes and stops at the first that
        // fails; the targets after it would stay 0 and fail their checks below.
        EXPECT_TRUE(typed->ReadUint8(&u8) && typed->ReadSint8(&s8) && typed->ReadUint16(&u16) &&
                    typed->ReadSint16(&s16) && typed->ReadBytes(raw, 3) &&
                    typed->ReadUint32(&u32) && typed->ReadSint32(&s32) && typed->ReadUint64(&u64) &&
                    typed->ReadSint64(&s64) && typed->ReadFloat32(&f32) &&
                    typed->ReadFloat64(&f64));
        EXPECT_EQ(u8, 0x81);
        EXPECT_EQ(s8, -2);
        EXPECT_EQ(u16, 0x8382);
        EXPECT_EQ(s16, -3);
        EXPECT_EQ(std::string(raw, 3), "raw");
        EXPECT_EQ(u32, 0x87868584u);
        EXPECT_EQ(s32, -4);
        EXPECT_EQ(u64, 0x8f8e8d8c8b8a8988u);
        EXPECT_EQ(s64, -5);
        EXPECT_EQ(f32, 1.5f);
        EXPECT_EQ(f64, -2.25);
        // It is 45 for both keys, since the padding of Key(2) is left unread.
        EXPECT_EQ(typed->GetPosition(), expected.size());
        ASSERT_TRUE(segment->CloseRecord(record));
    }
}

// A value that does not fit what is left fails, leaves the target and the position alone, and
// a smaller one still reads.
TEST_F(PackedRecord, SingleValuesPastTheEndFailWithoutMoving)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    // Seven bytes are one short of a Uint64. After a Uint32 the position is 4 with three bytes
    // left, too few for another; a Uint16 then takes 05 06 as 0x0605 and a Uint8 takes the final
    // 7.
    ASSERT_TRUE(Write(*segment, Key(1), std::string("\x01\x02\x03\x04\x05\x06\x07", 7)));
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeRead));
    auto* typed = dynamic_cast<cIKWDBTypedRecord*>(record);
    ASSERT_NE(typed, nullptr);
    // Starts at 9 so that a failed read which cleared or partly filled the target would be
    // noticed.
    Uint64 u64 = 9;
    EXPECT_FALSE(typed->ReadUint64(&u64));
    EXPECT_EQ(u64, 9u);
    EXPECT_EQ(typed->GetPosition(), 0u);
    Uint32 u32 = 0;
    ASSERT_TRUE(typed->ReadUint32(&u32));
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_FALSE(typed->ReadUint32(&u32));
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(typed->GetPosition(), 4u);
    Uint16 u16 = 0;
    ASSERT_TRUE(typed->ReadUint16(&u16));
    EXPECT_EQ(u16, 0x0605);
    Uint8 u8 = 0;
    ASSERT_TRUE(typed->ReadUint8(&u8));
    EXPECT_EQ(u8, 7);
    EXPECT_FALSE(typed->ReadUint8(&u8));
    // The object has to outlive CloseRecord for the read that follows it.
    record->AddRef();
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_FALSE(typed->ReadUint8(&u8)) << "closed";
    record->Release();
}

// Values written one at a time spill at the same size as bytes do, the value that reaches it
// included.
TEST_F(PackedRecord, SingleValuesSpillAtTwoMillionBytes)
{
    cPackedSegmentPtr segment = Opened(true);
    segment->SetCompressAll(false);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(1), &record));
    auto* typed = dynamic_cast<cIKWDBTypedRecord*>(record);
    ASSERT_NE(typed, nullptr);
    // 500,000 values of four bytes make exactly 2,000,000 bytes.
    const Uint32 values = 2000000 / 4;
    std::string expected;
    expected.reserve(2000000);
    for (Uint32 i = 0; i < values; ++i)
    {
        // Before the last value the record has 1,999,996 bytes and must still be in memory; the
        // last one brings it to the limit.
        if (i == values - 1)
            EXPECT_FALSE(HasRecordTempFile());
        ASSERT_TRUE(typed->WriteUint32(i * 2654435761u));
        // The unsigned product wraps at 32 bits, which is well defined, and varies from one value
        // to the next, so a value lost or misplaced in the spill shows in the final comparison.
        const Uint32 value = i * 2654435761u;
        for (int b = 0; b < 4; ++b)
            expected += static_cast<char>(value >> (8 * b));
    }
    EXPECT_TRUE(HasRecordTempFile());
    EXPECT_EQ(typed->GetSize(), 2000000u);
    ASSERT_TRUE(segment->CloseRecord(record));
    EXPECT_FALSE(HasRecordTempFile());
    EXPECT_EQ(Read(*segment, Key(1)), expected);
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
    // The two sizes lie on either side of the limit. The size is also the key's instance, so the
    // records have different keys.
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
        // Reading back before the close checks the bytes while they are still in the buffer in one
        // case and after the spill in the other.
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
    // The second write starts halfway into the 1,000,000 bytes held and ends at 2,100,000, past
    // the limit. The spill has to carry over the first 500,000 bytes and take the new write whole,
    // including the part that replaces old bytes.
    ASSERT_TRUE(record->Seek(500000));
    ASSERT_TRUE(record->Write(second.data(), 1600000));
    EXPECT_TRUE(HasRecordTempFile());
    EXPECT_EQ(record->GetSize(), 2100000u);
    // Cutting the spilled record drops its last 100,000 bytes, which leaves 500,000 of a and
    // 1,500,000 of b.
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
        // The stored record is past the limit before anything is written, so its temp file is
        // there from the start, with the position at 0.
        ASSERT_TRUE(segment->OpenRecord(Key(1), &record, kKWDBRecordModeReadWrite));
        EXPECT_TRUE(HasRecordTempFile());
        EXPECT_EQ(record->GetSize(), 3000000u);
        EXPECT_EQ(record->GetPosition(), 0u);
        ASSERT_TRUE(record->Seek(1234567));
        ASSERT_TRUE(record->Write("patch", 5));
        ASSERT_TRUE(segment->CloseRecord(record));
        EXPECT_FALSE(HasRecordTempFile());
        // Closed here and opened again below, so that the last read comes from the file and not
        // from the state of the segment that wrote it.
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
    // This is the plain size, 4003, so Seek(4000) lands on "end" and the write replaces it without
    // growing the record. Closing then stores the result compressed again.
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
    // The long run shrinks well and the 1000 random bytes hardly at all. A stored size below
    // 100,000 for 2,501,000 bytes shows that a spilled record is still compressed.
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

// A record whose growth takes the room an earlier record of the thread left, full of its bytes,
// holds zeros in its gaps and past what it wrote, as a record in fresh memory does; and records
// open side by side, compressed or not, keep their own bytes while they trade rooms.
TEST_F(PackedRecord, ReadWriteRecordInAKeptRoomHoldsOnlyItsOwnBytes)
{
    cPackedSegmentPtr segment = Opened(true);
    struct sCase
    {
        bool compress;
        Uint32 fill;
        Uint32 gapFrom;
        Uint32 gapTo;
        Uint32 cut;
    };
    // In rows one and three cut lies past the current size and so lengthens the record; in rows
    // two and four it shortens it. Row one has Z at 200,000, is extended to 250,000 and takes
    // "end" at 200,005 without growing. Row two is cut from 65,601 to 65,535 and then grows to
    // 65,608.
    const sCase cases[] = {
        {false, 300000, 10, 200000, 250000},
        {false, 70000, 65530, 65600, 65535},
        {true, 1000000, 1, 524300, 600000},
        {true, 140000, 100000, 131073, 100001},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.fill);
        segment->SetCompressAll(c.compress);
        // Rooms full of other bytes are left behind by records already stored.
        for (Uint32 n = 0; n < 3; ++n)
            ASSERT_TRUE(Write(*segment, Key(100 + n), std::string(c.fill + n * 70000, 'q')));
        for (Uint32 n = 0; n < 3; ++n)
        {
            // Opening for writing loads the stored bytes, and closing without a write leaves a
            // room full of q behind. The sizes step by 70,000, so the rooms left differ in size.
            cIKWDBRecord* spent = nullptr;
            ASSERT_TRUE(segment->OpenRecord(Key(100 + n), &spent, kKWDBRecordModeReadWrite));
            ASSERT_TRUE(segment->CloseRecord(spent));
        }
        cIKWDBRecord* records[2] = {};
        std::string models[2];
        // Both records are open before either writes, so they grow side by side and bytes straying
        // from one into the other would show against the models.
        for (Uint32 r = 0; r < 2; ++r)
            ASSERT_TRUE(segment->CreateNewRecord(Key(r + 1), &records[r]));
        for (Uint32 r = 0; r < 2; ++r)
        {
            const std::string head = Random(c.gapFrom, r + 7);
            ASSERT_TRUE(records[r]->Write(head.data(), c.gapFrom));
            ASSERT_TRUE(records[r]->Seek(c.gapTo));
            ASSERT_TRUE(records[r]->Write("Z", 1));
            models[r] = head + std::string(c.gapTo - c.gapFrom, '\0') + "Z";
        }
        // Cut short, then grown past the cut by a write further on: zeros between.
        ASSERT_TRUE(records[0]->SetSize(c.cut));
        ASSERT_TRUE(records[0]->Seek(c.gapTo + 5));
        ASSERT_TRUE(records[0]->Write("end", 3));
        // Cuts the model or pads it with zeros, just as SetSize has to treat the record.
        models[0].resize(c.cut, '\0');
        // The three bytes end at gapTo + 8, so the model grows only in the rows where cut left it
        // shorter than that.
        if (models[0].size() < c.gapTo + 8)
            models[0].resize(c.gapTo + 8, '\0');
        models[0].replace(c.gapTo + 5, 3, "end");
        for (Uint32 r = 0; r < 2; ++r)
        {
            ASSERT_TRUE(segment->CloseRecord(records[r]));
            EXPECT_EQ(Read(*segment, Key(r + 1)), models[r]) << r;
            // The next row creates the same keys again under its own compression setting and has
            // to start without them.
            ASSERT_TRUE(segment->DeleteRecord(Key(r + 1)));
        }
        for (Uint32 n = 0; n < 3; ++n)
            ASSERT_TRUE(segment->DeleteRecord(Key(100 + n)));
    }
}
