/*
 * Checks that key files keep typed, tagged entries intact between memory and a record, in a binary
 * and a text form. The helpers build on each other: `_Written` fills a key file and returns the
 * bytes it leaves in its record, and `_Loaded` turns such bytes back into a key file, or into null
 * when loading fails. Expected bytes are spelled out by hand, so a change of layout shows up even
 * if reading and writing change together. The last part drives the same forms through a factory
 * and a small resource that stores two numbers.
 */
#include "resdb/cIKWKeyFileResource.h"
#include "resdb/cKWKeyFile.h"
#include "resdb/cKWKeyFileFactory.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

constexpr cKWPersistResourceKey kKeyFileKey(0x7e5a8001, 0x10, 0x20);
// The tag is id 5, an unsigned 32-bit type and two elements. All three parts take part in a
// look-up, so a tag that differs in the count alone finds nothing.
constexpr cKWKeyFileTag kSpeed{5, kKWKeyFileUint32, 2};

using cKeyFilePtr = cKWRefPtr<cKWKeyFile>;
using cRecordPtr = cKWRefPtr<cTestRecord>;

cRecordPtr _KeyFileRecord(const cBytes& bytes = {}, bool littleEndian = true)
{
    return new cTestRecord(kKeyFileKey, nullptr, littleEndian, bytes);
}

std::string _Text(const cBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The bytes a begun key file holding the speed entry writes.
cBytes _Written(bool text, const char* name = "Speed")
{
    // The test keeps its own reference to the record, because the bytes are read after the key
    // file has gone.
    cRecordPtr record = _KeyFileRecord();
    cKeyFilePtr keyFile = new cKWKeyFile;
    EXPECT_TRUE(text ? keyFile->BeginText(record) : keyFile->BeginBinary(record));
    EXPECT_TRUE(keyFile->SetUint32(kSpeed, 7, 0));
    EXPECT_TRUE(keyFile->SetUint32(kSpeed, 9, 1));
    // The name reaches the text form only; the binary bytes expected below hold no trace of it.
    EXPECT_TRUE(keyFile->SetName(kSpeed, cPXString(name)));
    // Dropping the last reference is what writes a begun key file here, as there is no call to
    // Write. Reading `record->bytes` before this would miss the entries.
    keyFile.Reset();
    return record->bytes;
}

cKeyFilePtr _Loaded(const cBytes& bytes, bool littleEndian = true)
{
    cKeyFilePtr keyFile = new cKWKeyFile;
    cRecordPtr record = _KeyFileRecord(bytes, littleEndian);
    // The key file is returned only after a full load, so callers can test the pointer instead of
    // a separate result.
    return keyFile->Load(record) ? keyFile : cKeyFilePtr();
}

// Each line is name, then id, type and count in brackets, then the values, each followed by a
// comma and a space. The end entry has id 1 and one value of 0, and no line break follows it.
const char kSpeedText[] = "TKT1\r\nSpeed[ 5, 3, 2 ]= 7, 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ";

} // namespace

TEST(KeyFile, BinaryFormIsTheTagsAndValuesInTheRecordsOrder)
{
    // Each entry is a 32-bit id, four bytes for type and count, then the values. Here {3, 0, 2, 0}
    // means type 3 with two elements, followed by 7 and 9. The closing entry has id 1, type 3, one
    // element and the value 0.
    EXPECT_EQ(_Written(false), Join({TextBytes("TKB1"),
                                     U32(5),
                                     {3, 0, 2, 0},
                                     U32(7),
                                     U32(9),
                                     U32(1),
                                     {3, 0, 1, 0},
                                     U32(0)}));
    cRecordPtr big = _KeyFileRecord({}, false);
    cKeyFilePtr keyFile = new cKWKeyFile;
    ASSERT_TRUE(keyFile->BeginBinary(big));
    ASSERT_TRUE(keyFile->SetUint32(kSpeed, 7, 0));
    ASSERT_TRUE(keyFile->Write());
    // The magic is written as a 32-bit number, so a big-endian record holds its four characters in
    // reverse.
    EXPECT_EQ(_Text(cBytes(big->bytes.begin(), big->bytes.begin() + 4)), "1BKT");
    // 4 bytes of magic, 8 of tag and 8 of values for the speed entry, and 12 for the end entry
    // make 32. Element 1 was never set but still takes its 4 bytes.
    EXPECT_EQ(big->bytes.size(), 32u);

    cKeyFilePtr loaded = _Loaded(big->bytes, false);
    ASSERT_TRUE(loaded);
    Uint32 value = 0;
    EXPECT_TRUE(loaded->GetUint32(kSpeed, value, 0));
    EXPECT_EQ(value, 7u);
}

TEST(KeyFile, TextFormIsTheNamedLines)
{
    EXPECT_EQ(_Text(_Written(true)), kSpeedText);
    cKeyFilePtr loaded = _Loaded(TextBytes(kSpeedText));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsText());
    EXPECT_EQ(loaded->GetMagic(), kKWKeyFileTextMagic);
    Uint32 value = 0;
    EXPECT_TRUE(loaded->GetUint32(kSpeed, value, 1));
    EXPECT_EQ(value, 9u);

    // A comment between two entries is as if it were absent.
    const std::string commented = "TKT1\r\nSpeed[ 5, 3, 2 ]= 7, 9, \r\n; the limit, [ 9 ]= 1,\r"
                                  "\nTK_TKR_End[ 1, 3, 1 ]= 0, ";
    // The comment text contains a bracket and an equals sign, so a reader that looked for those
    // before skipping the comment would take it for an entry.
    EXPECT_TRUE(_Loaded(TextBytes(commented)));
}

TEST(KeyFile, ElementAccessNeedsTheExactTagAndType)
{
    cKeyFilePtr keyFile = _Loaded(_Written(false));
    ASSERT_TRUE(keyFile);
    Uint32 value = 0;
    EXPECT_TRUE(keyFile->GetUint32(kSpeed, value, 1));
    EXPECT_EQ(value, 9u);
    // The id and type match and only the count differs, 3 instead of 2. Below, index 2 fails
    // because two elements allow only 0 and 1.
    EXPECT_FALSE(keyFile->GetUint32({5, 3, 3}, value, 1));
    EXPECT_FALSE(keyFile->GetUint32(kSpeed, value, 2));
    Sint32 signedValue = 0;
    EXPECT_FALSE(keyFile->GetSint32(kSpeed, signedValue, 0));
    EXPECT_TRUE(keyFile->HasEntry(kSpeed));
    EXPECT_FALSE(keyFile->HasEntry({5, 3, 1}));
    Float64 wide = 0;
    EXPECT_FALSE(keyFile->SetFloat64({6, kKWKeyFileFloat64, 1}, 1.5, 0))
        << "no entry type offers 64-bit float access";
    EXPECT_FALSE(keyFile->GetFloat64({6, kKWKeyFileFloat64, 1}, wide, 0));
}

TEST(KeyFile, AFailedSetChangesNothing)
{
    cKeyFilePtr keyFile = _Loaded(_Written(false));
    ASSERT_TRUE(keyFile);
    // The setter's type disagrees with the tag's type here, and in the next call index 3 is
    // outside a count of 3. Both must be refused before the entry under id 5 is replaced, or a
    // failed set would destroy the old values.
    EXPECT_FALSE(keyFile->SetUint32({5, kKWKeyFileSint32, 2}, 1, 0));
    EXPECT_FALSE(keyFile->SetUint32({5, kKWKeyFileUint32, 3}, 1, 3));
    EXPECT_TRUE(keyFile->HasEntry(kSpeed)) << "the entry under id 5 stays";

    EXPECT_TRUE(keyFile->SetSint32({5, kKWKeyFileSint32, 2}, -4, 1));
    EXPECT_FALSE(keyFile->HasEntry(kSpeed)) << "a set with another type replaces the entry";
    Sint32 value = 0;
    EXPECT_TRUE(keyFile->GetSint32({5, kKWKeyFileSint32, 2}, value, 1));
    EXPECT_EQ(value, -4);
}

TEST(KeyFile, EveryTypeRoundTripsInBothForms)
{
    // Three strings with only the middle one set, so that the unset neighbours must survive as
    // empty strings without shifting it.
    const cKWKeyFileTag strings{8, kKWKeyFileString, 3};
    for (bool text : {false, true})
    {
        cRecordPtr record = _KeyFileRecord();
        cKeyFilePtr keyFile = new cKWKeyFile;
        ASSERT_TRUE(text ? keyFile->BeginText(record) : keyFile->BeginBinary(record));
        EXPECT_TRUE(keyFile->SetString(strings, cPXString("middle"), 1));
        EXPECT_TRUE(keyFile->SetUint8({10, 1, 1}, 250, 0));
        EXPECT_TRUE(keyFile->SetSint16({11, 2, 1}, -300, 0));
        EXPECT_TRUE(keyFile->SetFloat32({12, 5, 1}, 2.5f, 0));
        // This value does not fit 32 bits, so a form that cut it to its low half would be noticed.
        EXPECT_TRUE(keyFile->SetSint64({13, 6, 1}, -5000000000LL, 0));
        EXPECT_TRUE(keyFile->SetKey({14, 8, 1}, kKeyFileKey, 0));
        ASSERT_TRUE(keyFile->Write());

        cKeyFilePtr back = _Loaded(record->bytes);
        ASSERT_TRUE(back) << text;
        // Starts non-empty, so that the empty result below must come from GetString and not from a
        // fresh string.
        cPXString value("x");
        EXPECT_TRUE(back->GetString(strings, value, 0));
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_TRUE(back->GetString(strings, value, 1));
        EXPECT_EQ(value.str(), "middle") << text << ": no stray character";
        Uint8 byte = 0;
        Sint16 half = 0;
        Float32 single = 0;
        Sint64 wide = 0;
        cKWPersistResourceKey key;
        EXPECT_TRUE(back->GetUint8({10, 1, 1}, byte, 0));
        EXPECT_TRUE(back->GetSint16({11, 2, 1}, half, 0));
        EXPECT_TRUE(back->GetFloat32({12, 5, 1}, single, 0));
        EXPECT_TRUE(back->GetSint64({13, 6, 1}, wide, 0));
        EXPECT_TRUE(back->GetKey({14, 8, 1}, key, 0));
        EXPECT_EQ(byte, 250);
        EXPECT_EQ(half, -300);
        EXPECT_EQ(single, 2.5f);
        EXPECT_EQ(wide, -5000000000LL);
        EXPECT_EQ(key, kKeyFileKey);
    }
}

TEST(KeyFile, DamagedFilesLoadNothing)
{
    const cBytes good = _Written(false);
    // Each case breaks one rule of the format. The good file is 32 bytes long: cutting 12 removes
    // the whole end entry, while cutting 4 leaves its tag without a value. The cases with a count
    // of 65535 claim far more elements than the few bytes that follow could hold.
    const struct
    {
        const char* what;
        cBytes bytes;
    } cases[] = {
        {"unknown magic", Join({TextBytes("TKX1"), cBytes(good.begin() + 4, good.end())})},
        {"no end entry", cBytes(good.begin(), good.end() - 12)},
        {"end value missing", cBytes(good.begin(), good.end() - 4)},
        {"count 0", Join({TextBytes("TKB1"), U32(5), {3, 0, 0, 0}, U32(1), {3, 0, 1, 0}, U32(0)})},
        {"unknown type",
         Join({TextBytes("TKB1"), U32(5), {13, 0, 1, 0}, U32(7), U32(1), {3, 0, 1, 0}, U32(0)})},
        {"duplicate tag", Join({TextBytes("TKB1"),
                                U32(5),
                                {3, 0, 1, 0},
                                U32(7),
                                U32(5),
                                {3, 0, 1, 0},
                                U32(7),
                                U32(1),
                                {3, 0, 1, 0},
                                U32(0)})},
        {"count beyond the record",
         Join({TextBytes("TKB1"), U32(5), {8, 0, 0xff, 0xff}, U32(1), {3, 0, 1, 0}, U32(0)})},
        {"text count beyond the record", TextBytes("TKT1 a[ 5, 7, 65535 ]= x, y, ")},
        {"text number not a number", TextBytes("TKT1 a[ 5, 3, 1 ]= seven, TK_TKR_End[ 1, 3, 1 "
                                               "]= 0, ")},
    };
    for (const auto& test : cases)
    {
        cKeyFilePtr keyFile = new cKWKeyFile;
        cRecordPtr record = _KeyFileRecord(test.bytes);
        EXPECT_FALSE(keyFile->Load(record)) << test.what;
        // A load that fails halfway must not keep the entries read before the damage. With the end
        // entry cut off, for example, the speed entry itself is complete and still must not be
        // found.
        EXPECT_FALSE(keyFile->HasEntry(kSpeed)) << test.what;
        EXPECT_EQ(keyFile->GetMagic(), 0u) << test.what;
        // The one remaining reference is the test's own.
        EXPECT_EQ(record->RefCount(), 1u) << test.what << ": the record is let go";
    }
}

TEST(KeyFile, ALoadedFileIsNotWrittenAndLoadsOnce)
{
    cRecordPtr record = _KeyFileRecord(_Written(false));
    cKeyFilePtr keyFile = new cKWKeyFile;
    ASSERT_TRUE(keyFile->Load(record));
    // One key file serves one record: once loaded, it can neither be begun for writing nor loaded
    // again.
    EXPECT_FALSE(keyFile->BeginBinary(record));
    EXPECT_FALSE(keyFile->LoadWithMagic(record, kKWKeyFileBinaryMagic));
    cKWPersistResourceKey key;
    EXPECT_TRUE(keyFile->GetRecordKey(key));
    EXPECT_EQ(key, kKeyFileKey);
    // The set succeeds in memory. Unlike in `_Written`, letting the key file go then leaves the
    // record's bytes as they were, because it was loaded and not begun.
    EXPECT_TRUE(keyFile->SetUint32(kSpeed, 1, 0));
    const cBytes before = record->bytes;
    keyFile.Reset();
    EXPECT_EQ(record->bytes, before);
}

namespace
{

constexpr Uint32 kSpeedResourceType = 0x7e5a8002;

// A resource of one speed pair kept in a key file.
class cSpeedResource : public cKWPersistResourceBase, public cIKWKeyFileResource
{
public:
    // The cast picks the key file base before the pointer becomes a void pointer; with two bases,
    // the plain address of the object could be the wrong one. Other ids go to the resource base.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWKeyFileResourceIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = static_cast<cIKWKeyFileResource*>(this);
        AddRef();
        return true;
    }
    // Both bases declare AddRef and Release. Forwarding them to the resource base gives the object
    // one count, whichever face is held.
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }
    bool LoadFromKeyFile(cIKWKeyFile* keyFile) override
    {
        // Reading stops at the first missing element, so a file without the speed entry fails and
        // leaves `high` as it was.
        return keyFile->GetUint32(kSpeed, low, 0) && keyFile->GetUint32(kSpeed, high, 1);
    }
    bool SaveToKeyFile(cIKWKeyFile* keyFile) override
    {
        return keyFile->SetUint32(kSpeed, low, 0) && keyFile->SetUint32(kSpeed, high, 1);
    }
    bool IsTextKeyFile() override { return text; }

    Uint32 low = 0;
    Uint32 high = 0;
    bool text = false;
};

} // namespace

TEST(KeyFileFactory, ReadsAndWritesThroughTheResource)
{
    cKWRefPtr<cKWKeyFileFactory> factory = new cKWKeyFileFactory;
    cKWRefPtr<cSpeedResource> resource = new cSpeedResource;
    resource->SetType(kSpeedResourceType);
    // The record is in text form while `text` is still false: reading goes by the record's magic,
    // and the flag matters only for writing.
    EXPECT_TRUE(factory->ReadResourceData(resource, _KeyFileRecord(_Written(true))));
    EXPECT_EQ(resource->high, 9u);
    // A bare magic has no end entry, and the next record is empty. Neither may disturb the 7 and 9
    // read before, which are written out below.
    EXPECT_FALSE(factory->ReadResourceData(resource, _KeyFileRecord(TextBytes("TKT1"))));
    EXPECT_FALSE(factory->ReadResourceData(resource, _KeyFileRecord()));

    resource->text = true;
    cRecordPtr record = _KeyFileRecord();
    EXPECT_TRUE(factory->WriteResourceData(resource, record));
    // The resource sets no name, so the five letters of "Speed", right after the six characters of
    // magic and line break, are missing from the line.
    EXPECT_EQ(_Text(record->bytes), std::string(kSpeedText).replace(6, 5, ""));

    cRecordPtr failing = _KeyFileRecord();
    failing->failWrites = true;
    EXPECT_FALSE(factory->WriteResourceData(resource, failing)) << "a failed write is reported";
}
