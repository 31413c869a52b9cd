#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{

const cKWPersistResourceKey kTypedStreamKey(1, 2, 3);

template <typename T>
cKWRefPtr<T> _Query(cIKWUnknown* object, Uint32 iid)
{
    cKWRefPtr<T> result;
    EXPECT_TRUE(KWQuery(object, iid, result.AsOutParam())) << std::hex << iid;
    return result;
}

cIKWUnknown* _Unknown(cTestRecord* record)
{
    return static_cast<cIKWDBTypedRecord*>(record);
}

} // namespace

TEST(TypedRecordStreams, AreAnsweredByTheRecordAndCountWithIt)
{
    cKWRefPtr<cTestRecord> record(new cTestRecord(kTypedStreamKey, nullptr, true));
    cKWRefPtr<cIKWWriteStream> writer =
        _Query<cIKWWriteStream>(_Unknown(record), kKWWriteStreamIID);
    cKWRefPtr<cIKWReadStream> reader = _Query<cIKWReadStream>(_Unknown(record), kKWReadStreamIID);
    EXPECT_EQ(record->RefCount(), 3);
    EXPECT_EQ(record->GetWriteStream(), writer.get());
    EXPECT_EQ(_Query<cIKWDBRecord>(_Unknown(record), kKWDBRecordIID).get(),
              static_cast<cIKWDBRecord*>(record.get()));
    EXPECT_EQ(_Query<cIKWDBTypedRecord>(writer, kKWDBTypedRecordIID).get(),
              static_cast<cIKWDBTypedRecord*>(record.get()))
        << "the streams lead back to the record";
    EXPECT_EQ(_Query<cIKWReadStream>(reader, kKWReadStreamIID).get(), reader.get());
    writer.Reset();
    reader.Reset();
    EXPECT_EQ(record->RefCount(), 1);
}

TEST(TypedRecordStreams, WriteInTheRecordsByteOrderUntilTheirOwnIsChanged)
{
    const Float32 pattern = std::bit_cast<Float32>(0x01020304u);
    for (const bool littleEndian : {true, false})
    {
        SCOPED_TRACE(littleEndian);
        cKWRefPtr<cTestRecord> record(new cTestRecord(kTypedStreamKey, nullptr, littleEndian));
        cIKWWriteStream* stream = record->GetWriteStream();
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(stream->WriteUint32(0x01020304));
        EXPECT_TRUE(stream->WriteFloat32(pattern));
        const cBytes ordered = littleEndian ? cBytes{4, 3, 2, 1} : cBytes{1, 2, 3, 4};
        EXPECT_EQ(cBytes(record->bytes.begin(), record->bytes.begin() + 4), ordered);
        EXPECT_EQ(cBytes(record->bytes.begin() + 4, record->bytes.end()), (cBytes{4, 3, 2, 1}));

        stream->SetSwapBytes(!littleEndian);
        stream->WriteUint16(0x0102);
        record->WriteUint16(0x0102);
        const cBytes swapped = littleEndian ? cBytes{1, 2, 2, 1} : cBytes{2, 1, 1, 2};
        EXPECT_EQ(cBytes(record->bytes.begin() + 8, record->bytes.end()), swapped)
            << "the stream's order is its own";
    }
}

TEST(TypedRecordStreams, CarryTheRecordsStringsAndObjects)
{
    cKWRefPtr<cTestRecord> record(new cTestRecord(kTypedStreamKey, nullptr, true));
    EXPECT_TRUE(record->GetWriteStream()->WriteCString("abc"));
    EXPECT_EQ(record->bytes, (cBytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    cIKWWriteStream* chained = record->WriteStringToStream(cPXString("de"));
    EXPECT_EQ(chained, record->GetWriteStream());
    EXPECT_EQ(record->GetWriteStream()->WriteChars(nullptr), false);

    record->position = 0;
    cPXString text;
    cIKWReadStream* reader = record->ReadStringFromStream(text);
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(text.ToChar(), "abc");
    EXPECT_TRUE(reader->Skip(4));
    char buffer[8] = {};
    EXPECT_FALSE(reader->ReadCString(buffer, sizeof buffer));
    Uint16 tail = 0;
    EXPECT_TRUE(reader->ReadUint16(&tail));
    EXPECT_EQ(tail, Uint16('d' | 'e' << 8));
    EXPECT_FALSE(reader->Skip(1)) << "past the end";
    EXPECT_FALSE(reader->ReadUint8(reinterpret_cast<Uint8*>(buffer)));
    EXPECT_TRUE(reader->IsFailed());
}
