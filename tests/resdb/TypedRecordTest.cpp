#include "tests/resdb/ResDBTestSupport.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

const cKWPersistResourceKey kTypedKey(0x11, 0x22, 0x33);

cKWRefPtr<cTestRecord> _Record(bool littleEndian, cBytes bytes = {})
{
    return cKWRefPtr<cTestRecord>(
        new cTestRecord(kTypedKey, nullptr, littleEndian, std::move(bytes)));
}

cBytes _Text(const std::string& text)
{
    return cBytes(text.begin(), text.end());
}

std::string _ReadText(cTestRecord& record, bool* ok = nullptr)
{
    cPXString text;
    const bool read = record.ReadString(text);
    if (ok)
        *ok = read;
    return text.str();
}

} // namespace

TEST(TypedRecord, StoresIntegersInTheChosenOrderAndFloatsInMemoryOrder)
{
    auto little = _Record(true);
    auto big = _Record(false);
    for (cTestRecord* record : {little.get(), big.get()})
    {
        ASSERT_TRUE(record->WriteUint16(0x0102));
        ASSERT_TRUE(record->WriteUint32(0x01020304));
        ASSERT_TRUE(record->WriteUint64(0x0102030405060708ull));
        ASSERT_TRUE(record->WriteFloat32(std::bit_cast<Float32>(0x01020304u)));
    }
    const cBytes floatBytes = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(little->bytes, (cBytes{0x02, 0x01, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,
                                     0x04, 0x03, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(big->bytes, (cBytes{0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0x05,
                                  0x06, 0x07, 0x08, 0x04, 0x03, 0x02, 0x01}));

    for (cTestRecord* record : {little.get(), big.get()})
    {
        record->position = 0;
        Uint16 u16 = 0;
        Uint32 u32 = 0;
        Uint64 u64 = 0;
        Float32 f32 = 0;
        ASSERT_TRUE(record->ReadUint16(&u16));
        ASSERT_TRUE(record->ReadUint32(&u32));
        ASSERT_TRUE(record->ReadUint64(&u64));
        ASSERT_TRUE(record->ReadFloat32(&f32));
        EXPECT_EQ(u16, 0x0102);
        EXPECT_EQ(u32, 0x01020304u);
        EXPECT_EQ(u64, 0x0102030405060708ull);
        EXPECT_EQ(std::bit_cast<Uint32>(f32), 0x01020304u);
        EXPECT_FALSE(record->ReadUint8(reinterpret_cast<Uint8*>(&u16)));
    }
}

TEST(TypedRecord, SignedAndArrayValuesRoundTripInBothOrders)
{
    std::vector<Uint32> many(1000);
    for (Uint32 i = 0; i < many.size(); ++i)
        many[i] = i * 0x01010101u;
    for (bool littleEndian : {true, false})
    {
        auto record = _Record(littleEndian);
        const Sint16 s16[] = {-2, 300};
        const Sint64 s64[] = {-5, 0x7FFFFFFFFFFFFFFFll};
        const Float64 f64[] = {1.5, -0.25};
        ASSERT_TRUE(record->WriteSint8(-7));
        ASSERT_TRUE(record->WriteSint16Array(s16, 2));
        ASSERT_TRUE(record->WriteSint32(-100000));
        ASSERT_TRUE(record->WriteSint64Array(s64, 2));
        ASSERT_TRUE(record->WriteFloat64Array(f64, 2));
        ASSERT_TRUE(record->WriteUint32Array(many.data(), static_cast<Uint32>(many.size())));
        ASSERT_TRUE(record->WriteKey({1, 2, 3}));
        EXPECT_EQ(record->GetSize(), 1u + 4 + 4 + 16 + 16 + 4000 + 12);

        record->position = 0;
        Sint8 s8 = 0;
        Sint16 s16In[2] = {};
        Sint32 s32 = 0;
        Sint64 s64In[2] = {};
        Float64 f64In[2] = {};
        std::vector<Uint32> manyIn(many.size());
        cKWPersistResourceKey key;
        ASSERT_TRUE(record->ReadSint8(&s8));
        ASSERT_TRUE(record->ReadSint16Array(s16In, 2));
        ASSERT_TRUE(record->ReadSint32(&s32));
        ASSERT_TRUE(record->ReadSint64Array(s64In, 2));
        ASSERT_TRUE(record->ReadFloat64Array(f64In, 2));
        ASSERT_TRUE(record->ReadUint32Array(manyIn.data(), static_cast<Uint32>(manyIn.size())));
        ASSERT_TRUE(record->ReadKey(&key));
        EXPECT_EQ(s8, -7);
        EXPECT_EQ(s16In[0], -2);
        EXPECT_EQ(s16In[1], 300);
        EXPECT_EQ(s32, -100000);
        EXPECT_EQ(s64In[0], -5);
        EXPECT_EQ(s64In[1], 0x7FFFFFFFFFFFFFFFll);
        EXPECT_EQ(f64In[1], -0.25);
        EXPECT_EQ(manyIn, many);
        EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    }
}

TEST(TypedRecord, KeysAreTypeGroupInstanceAndAShortKeyFails)
{
    auto record = _Record(true, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0});
    cKWPersistResourceKey key;
    EXPECT_FALSE(record->ReadKey(&key));
    EXPECT_EQ(key.type, 1u);
    EXPECT_EQ(key.group, 2u);
}

TEST(TypedRecord, ElementCountsThatOverflowAByteCountFail)
{
    auto record = _Record(true, cBytes(16));
    Uint32 values[4];
    EXPECT_FALSE(record->ReadUint32Array(values, 0x40000001));
    EXPECT_FALSE(record->ReadElements(values, 0x10000, 0x10001));
    EXPECT_FALSE(record->WriteElements(values, 0x10000, 0x10001));
    EXPECT_EQ(record->position, 0u);
}

TEST(TypedRecord, WritesAndReadsStringsWithTheirHeader)
{
    auto record = _Record(true);
    ASSERT_TRUE(record->WriteString(cPXString("abc")));
    EXPECT_EQ(record->bytes, (cBytes{0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63}));
    record->position = 0;
    EXPECT_EQ(_ReadText(*record), "abc");

    auto big = _Record(false);
    ASSERT_TRUE(big->WriteString(cPXString("")));
    ASSERT_TRUE(big->WriteString(cPXString("xy")));
    EXPECT_EQ(big->bytes, (cBytes{0, 0, 0, 0, 0, 0, 0, 2, 'x', 'y'}));
    big->position = 0;
    EXPECT_EQ(_ReadText(*big), "");
    EXPECT_EQ(_ReadText(*big), "xy");
}

// 8-bit text whose second byte is zero is read as 16-bit text, so the writer stores such text
// in the 16-bit form; bytes that are not UTF-8 go there as surrogates of their own.
TEST(TypedRecord, TextWithAZeroSecondByteIsStoredInThe16BitForm)
{
    struct cCase
    {
        const char* name;
        bool littleEndian;
        std::string text;
        bool written;
        cBytes bytes;
    };
    const cCase cases[] = {
        {"nul second", true, std::string("a\0b", 3), true, {3, 0, 0, 0x10, 'a', 0, 0, 0, 'b', 0}},
        {"big endian", false, std::string("a\0", 2), true, {0x10, 0, 0, 2, 0, 'a', 0, 0}},
        {"beyond the basic plane",
         true,
         std::string("\0\0\xF0\x9F\x8F\xA0", 6),
         true,
         {4, 0, 0, 0x10, 0, 0, 0, 0, 0x3C, 0xD8, 0xE0, 0xDF}},
        {"not utf-8",
         true,
         std::string("a\0\xFF\xC3", 4),
         true,
         {4, 0, 0, 0x10, 'a', 0, 0, 0, 0xFF, 0xDC, 0xC3, 0xDC}},
        {"nul first only", true, std::string("\0a", 2), true, {2, 0, 0, 0, 0, 'a'}},
    };
    for (const cCase& c : cases)
    {
        auto record = _Record(c.littleEndian);
        const cPXString text(c.text.data(), static_cast<Sint32>(c.text.size()));
        EXPECT_EQ(record->WriteString(text), c.written) << c.name;
        EXPECT_EQ(record->bytes, c.bytes) << c.name;
        if (!c.written)
            continue;
        record->position = 0;
        EXPECT_EQ(_ReadText(*record), c.text) << c.name;
    }
}

TEST(TypedRecord, ReadsTheStoredStringForms)
{
    struct cCase
    {
        const char* name;
        bool littleEndian;
        cBytes bytes;
        bool ok;
        std::string text;
    };
    const cCase cases[] = {
        {"utf16 header",
         true,
         {0x02, 0, 0, 0x10, 0xE9, 0x00, 0x41, 0x00},
         true,
         "\xC3\xA9"
         "A"},
        {"utf16 big endian",
         false,
         {0x10, 0, 0, 0x02, 0x00, 0xE9, 0x00, 0x41},
         true,
         "\xC3\xA9"
         "A"},
        {"8-bit header over utf16 text", true, {0x04, 0, 0, 0, 'a', 0, 'b', 0}, true, "ab"},
        {"odd 8-bit header over utf16 text", true, {0x03, 0, 0, 0, 'a', 0, 'b'}, true, "a"},
        {"lone surrogates",
         true,
         {0x02, 0, 0, 0x10, 0x41, 0xDC, 0xFF, 0xDC},
         true,
         "\xEF\xBF\xBD\xFF"},
        {"bare text", true, _Text("Hello, world"), true, "Hello, world"},
        {"shorter than a header", true, _Text("ab"), true, "ab"},
        {"empty record", true, {}, true, ""},
        {"text shorter than its header says", true, {0x05, 0, 0, 0, 'a', 'b'}, false, ""},
        {"utf16 text shorter than its header says", true, {0x02, 0, 0, 0x10, 'a', 0}, false, ""},
    };
    for (const cCase& c : cases)
    {
        auto record = _Record(c.littleEndian, c.bytes);
        bool ok = false;
        EXPECT_EQ(_ReadText(*record, &ok), c.text) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
    }
}

TEST(TypedRecord, BareTextIsReadWholeEvenWhenTheRecordCannotStepBack)
{
    auto record = _Record(true, _Text("Hello, world"));
    record->canSeek = false;
    EXPECT_EQ(_ReadText(*record), "Hello, world");
}

TEST(TypedRecord, RefusesStringsOverTheLengthLimitButWritesThem)
{
    for (Uint32 length : {200000u, 200001u})
    {
        auto record = _Record(true);
        ASSERT_TRUE(record->WriteString(cPXString(length, 'q')));
        record->position = 0;
        bool ok = false;
        const std::string text = _ReadText(*record, &ok);
        EXPECT_EQ(ok, length == 200000u) << length;
        EXPECT_EQ(text.size(), ok ? length : 0u);
    }
}

TEST(TypedRecord, AStringTooLongForItsHeaderIsNotWritten)
{
    auto record = _Record(true);
    EXPECT_FALSE(record->WriteString(cPXString(0x1000000u, 'q')));
    EXPECT_TRUE(record->bytes.empty());
}

TEST(TypedRecord, WritesAnEmptyVariantAsItsCodeAlone)
{
    auto record = _Record(true);
    ASSERT_TRUE(record->WriteVariant(cKWVariant()));
    EXPECT_EQ(record->bytes, (cBytes{0, 0, 0, 0}));
    record->position = 0;
    cKWVariant* read = nullptr;
    ASSERT_TRUE(record->ReadVariant(&read));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetType(), cKWVariant::kTypeEmpty);
    read->Release();
}

TEST(TypedRecord, WritesABoolArrayAsCodeCountAndOneBytePerBool)
{
    auto record = _Record(true);
    cKWVariant flags;
    const bool values[] = {true, false, true};
    ASSERT_TRUE(flags.SetBoolArray(values, 3));
    ASSERT_TRUE(record->WriteVariant(flags));
    EXPECT_EQ(record->bytes, (cBytes{0x0b, 0x80, 0, 0, 3, 0, 0, 0, 1, 0, 1}));
}

TEST(TypedRecord, VariantsRoundTripWithTheirTypes)
{
    const Uint32 words[] = {1, 0xFFFFFFFF, 7};
    const Float64 doubles[] = {0.5, -3.0};
    const Sint16 shorts[] = {-1, 2};
    const Uint16 wide[] = {0x41, 0x20AC};
    const char chars[] = {'x', 'y', 'z'};
    const Uint8 block[] = {9, 8, 7, 6};
    std::vector<cKWVariant> values(21);
    values[0].SetUint8(200);
    values[1].SetSint8(-3);
    values[2].SetBool(true);
    values[3].SetUint16(0xBEEF);
    values[4].SetSint16(-300);
    values[5].SetUint32(0xDEADBEEF);
    values[6].SetSint32(-70000);
    values[7].SetUint64(0x1122334455667788ull);
    values[8].SetSint64(-1);
    values[9].SetFloat32(2.5f);
    values[10].SetFloat64(-1e100);
    values[11].SetChar('c');
    values[12].SetWideChar(0x263A);
    values[13].SetByteChar(0xFE);
    values[14].SetString("text value");
    values[15].SetUint32Array(words, 3);
    values[16].SetFloat64Array(doubles, 2);
    values[17].SetSint16Array(shorts, 2);
    values[18].SetWideCharArray(wide, 2);
    values[19].SetCharArray(chars, 3);
    values[20].SetBlock(block, 4);

    for (bool littleEndian : {true, false})
    {
        auto record = _Record(littleEndian);
        for (const cKWVariant& value : values)
            ASSERT_TRUE(record->WriteVariant(value)) << value.GetType();
        record->position = 0;
        for (const cKWVariant& value : values)
        {
            cKWVariant* raw = nullptr;
            ASSERT_TRUE(record->ReadVariant(&raw)) << value.GetType();
            cKWRefPtr<cKWVariant> read;
            read.Attach(raw);
            EXPECT_EQ(read->GetType(), value.GetType());
            EXPECT_EQ(read->GetCount(), value.GetCount()) << value.GetType();
            cPXString expected, actual;
            value.GetString(expected);
            read->GetString(actual);
            EXPECT_EQ(actual.str(), expected.str()) << value.GetType();
            if (value.IsArray())
            {
                const Uint32 bytes = value.GetCount() * cKWVariant::GetElementSize(value.GetType());
                EXPECT_EQ(std::memcmp(read->GetArrayData(), value.GetArrayData(), bytes), 0);
            }
        }
        EXPECT_EQ(record->position, record->GetSize());
    }
}

TEST(TypedRecord, VariantsWithoutAStoredFormWriteNothing)
{
    cKWVariant pointer;
    pointer.SetPointer(0x1234);
    const std::uintptr_t pointers[] = {1, 2};
    cKWVariant pointerArray;
    ASSERT_TRUE(pointerArray.SetPointerArray(pointers, 2));
    cKWVariant object;
    object.SetUnknown(cPXString::Create());
    for (const cKWVariant* value : {&pointer, &pointerArray, &object})
    {
        auto record = _Record(true);
        EXPECT_FALSE(record->WriteVariant(*value)) << value->GetType();
        EXPECT_TRUE(record->bytes.empty());
    }
}

TEST(TypedRecord, RefusesUnknownCodesAndCountsBeyondTheRecord)
{
    struct cCase
    {
        const char* name;
        cBytes bytes;
    };
    const cCase cases[] = {
        {"unknown array code", {0x0d, 0x80, 0, 0, 1, 0, 0, 0, 'a'}},
        {"unknown scalar code", {0x13, 0, 0, 0, 1, 0, 0, 0}},
        {"count beyond the record", {0x03, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"elements cut short", {0x03, 0x80, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5}},
        {"value cut short", {0x03, 0, 0, 0, 1, 2}},
        {"code cut short", {0x03, 0}},
    };
    for (const cCase& c : cases)
    {
        auto record = _Record(true, c.bytes);
        cKWVariant* read = nullptr;
        EXPECT_FALSE(record->ReadVariant(&read)) << c.name;
        EXPECT_EQ(read, nullptr) << c.name;
    }
}

TEST(TypedRecord, ReadsStoredBoolsAsZeroOrOne)
{
    auto record = _Record(true, {0x0b, 0x80, 0, 0, 2, 0, 0, 0, 0, 0x7F, 0x0b, 0, 0, 0, 0x40});
    cKWVariant* raw = nullptr;
    ASSERT_TRUE(record->ReadVariant(&raw));
    cKWRefPtr<cKWVariant> flags;
    flags.Attach(raw);
    const Uint8* stored = static_cast<const Uint8*>(flags->GetArrayData());
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[1], 1);
    ASSERT_TRUE(record->ReadVariant(&raw));
    flags.Attach(raw);
    bool flag = false;
    ASSERT_TRUE(flags->GetBool(flag));
    EXPECT_TRUE(flag);
}

TEST(TypedRecord, AnswersItsInterfacesAndForwardsTheRestToTheRecordPart)
{
    auto record = _Record(true);
    cIKWDBTypedRecord* typed = record.get();
    cIKWDBRecord* base = typed->GetRecord();
    struct cCase
    {
        Uint32 iid;
        void* expected;
    };
    const cCase cases[] = {
        {kKWDBTypedRecordIID, typed},
        {kKWDBRecordIID, base},
        {kKWUnknownIID, base},
    };
    for (const cCase& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(typed->QueryInterface(c.iid, &out)) << std::hex << c.iid;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(record->RefCount(), 2);
        record->Release();
    }
    void* untouched = &untouched;
    EXPECT_FALSE(typed->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST(TypedRecord, RecordPartReadsAndWritesThroughTheRawOperations)
{
    auto record = _Record(true);
    cIKWDBRecord* base = record->GetRecord();
    ASSERT_TRUE(base->Write("abcd", 4));
    EXPECT_EQ(base->GetSize(), 4u);
    ASSERT_TRUE(base->Seek(1));
    char read[3] = {};
    ASSERT_TRUE(base->Read(read, 3));
    EXPECT_EQ(std::string(read, 3), "bcd");
    cKWPersistResourceKey key;
    EXPECT_EQ(base->GetKey(key), &key);
    EXPECT_EQ(key, kTypedKey);
}
