/*
 * Checks what property sets, with and without a parent, put into save-file records and restore
 * from them, and which change messages exemplars and cohorts post. The fixture opens a segment and
 * registers a resource manager; Write stores each stream as a new record, and Read and Bytes go
 * back to the latest one. A test therefore calls Write before either of them, and a second Write
 * moves both on to the new record. Bytes serves to check the layout itself, Read to check a round
 * trip or the reaction to a record written by hand. The message test works through the server's
 * queue instead.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWProperty.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/resdb/SaveFileFixture.h"
#include "util/cKWVariant.h"

#include <functional>

namespace
{

constexpr Uint32 kPropertyStreamType = 0x7e5a8001;
constexpr Uint32 kGroup = 0x7e5a8002;
constexpr Uint32 kSaveWithCity = 0x6a871b82;
const cKWPersistResourceKey kParentKey(kKWExemplarType, 0x300, 0x44);

// Puts four bytes together, lowest first, so 04 00 00 00 gives 4. The caller makes sure that at +
// 3 still lies inside bytes.
Uint32 _Word(const cBytes& bytes, size_t at)
{
    // Each byte is widened to Uint32 before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return Uint32(bytes[at]) | Uint32(bytes[at + 1]) << 8 | Uint32(bytes[at + 2]) << 16 |
           Uint32(bytes[at + 3]) << 24;
}

} // namespace

class PropertyStreams : public cSaveFileTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before its framework is used, and torn down last for the same
        // reason.
        cSaveFileTest::SetUp();
        // A failure here ends SetUp, and gtest then skips the test body but still runs TearDown.
        ASSERT_TRUE(mFrameWork.AddSystemService(manager));
        segment = Opened(true);
    }
    void TearDown() override
    {
        // The segment is let go while the manager is still registered; the manager is then shut
        // down before the framework gives it up.
        segment.Reset();
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        cSaveFileTest::TearDown();
    }

    // Returns only what the callback returned; trouble with opening or closing the record shows up
    // as a failed expectation. A test can so tell a set that refuses to write from a segment that
    // does.
    bool Write(const std::function<bool(cIKWWriteStream&)>& write)
    {
        // Counting up before use gives the first record instance 1 and leaves mInstance naming the
        // record just written, which Read and Bytes depend on.
        const cKWPersistResourceKey key(kPropertyStreamType, kGroup, ++mInstance);
        cKWRefPtr<cIKWWriteRecord> record;
        EXPECT_TRUE(segment->OpenWriteRecord(&key, record.AsOutParam(), true));
        const bool written = write(*record);
        EXPECT_TRUE(segment->CloseWriteRecord(record));
        return written;
    }
    // Leaves mInstance alone, so the same record can be read again. As in Write, the result is the
    // callback's own, which lets a test expect a refused read.
    bool Read(const std::function<bool(cIKWReadStream&)>& read)
    {
        const cKWPersistResourceKey key(kPropertyStreamType, kGroup, mInstance);
        cKWRefPtr<cIKWReadRecord> record;
        EXPECT_TRUE(segment->OpenReadRecord(&key, record.AsOutParam()));
        const bool result = read(*record);
        segment->CloseReadRecord(record);
        return result;
    }
    // Fetches the latest record whole, past the property code, so that a test can compare offsets
    // and sizes with the layout it expects.
    cBytes Bytes()
    {
        const cKWPersistResourceKey key(kPropertyStreamType, kGroup, mInstance);
        cBytes bytes(segment->GetRecordSize(key));
        Uint32 size = Uint32(bytes.size());
        segment->ReadRecord(key, bytes.data(), size);
        return bytes;
    }
    // An exemplar in the manager's cache, so that its key resolves.
    cKWRefPtr<cKWExemplar> CachedExemplar(const cKWPersistResourceKey& key)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        // The key is set before the manager takes the exemplar, because a parent read from a
        // record is looked up by this key.
        exemplar->SetKey(key);
        EXPECT_TRUE(manager->AddResource(exemplar));
        return exemplar;
    }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cSaveFilePtr segment;
    // Instance of the latest record; 0 as long as a test has written nothing.
    Uint32 mInstance = 0;
};

TEST_F(PropertyStreams, ASetReadsBackItsValuesAndDropsEmptyAndObjectValues)
{
    cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder);
    SetPropertyUint32(set, 3, 33);
    SetPropertyFloat32(set, 5, 2.5f);
    SetPropertyString(set, 9, cPXString("name"));
    SetPropertyUint32Array(set, 12, {1, 2, 3});
    // This value and the empty one below are of the two kinds that are written but do not survive
    // reading.
    set->SetPropertyObject(20, Node(1, "held"), false);
    cKWVariant empty;
    set->AddPropertyValue(21, &empty, false);
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return set->Write(s); }));
    const cBytes bytes = Bytes();
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2) << "version";
    // The count covers ids 3, 5, 9, 12, 20 and 21. The object and the empty value are thus still
    // counted in the record and get lost only on the way back.
    EXPECT_EQ(_Word(bytes, 2), 6u);
    // The version takes two bytes and the count four, so the first entry starts at offset 6, with
    // its two ids at 6 and 10.
    EXPECT_EQ(_Word(bytes, 6), 3u) << "the entry's id";
    EXPECT_EQ(_Word(bytes, 10), 3u) << "the property's own id";

    cKWRefPtr<cKWPropertyHolder> back(new cKWPropertyHolder);
    // A property that the record lacks shows whether Read replaces the contents or merges into
    // them.
    SetPropertyUint32(back, 100, 1);
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    EXPECT_FALSE(back->HasProperty(100)) << "the former properties are gone";
    Uint32 number = 0;
    Float32 fraction = 0;
    cPXString text;
    std::vector<Uint32> array;
    EXPECT_TRUE(GetPropertyUint32(back, 3, number));
    EXPECT_EQ(number, 33u);
    EXPECT_TRUE(GetPropertyFloat32(back, 5, fraction));
    EXPECT_EQ(fraction, 2.5f);
    EXPECT_TRUE(GetPropertyString(back, 9, text));
    EXPECT_STREQ(text.ToChar(), "name");
    EXPECT_TRUE(GetPropertyUint32Array(back, 12, array));
    EXPECT_EQ(array, (std::vector<Uint32>{1, 2, 3}));
    EXPECT_FALSE(back->HasProperty(20)) << "object values are dropped";
    EXPECT_FALSE(back->HasProperty(21)) << "empty values are dropped";
}

TEST_F(PropertyStreams, StringsWithZeroBytesComeBackAsTheyWere)
{
    // The lengths are given because a string built from the literal alone would end at its first
    // zero byte. The cases put zeros at the end, alone, in the middle and before a two-byte UTF-8
    // character.
    const std::string texts[] = {std::string("a\0b\0", 4), std::string("\0\0", 2),
                                 std::string("ab\0c", 4), std::string("\0\xC3\xA9", 3), "plain"};
    cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder);
    for (Uint32 i = 0; i < std::size(texts); ++i)
        SetPropertyString(set, i + 1, cPXString(texts[i].data(), Sint32(texts[i].size())));
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return set->Write(s); }));
    const cBytes written = Bytes();

    cKWRefPtr<cKWPropertyHolder> back(new cKWPropertyHolder);
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    for (Uint32 i = 0; i < std::size(texts); ++i)
    {
        cPXString text;
        EXPECT_TRUE(GetPropertyString(back, i + 1, text)) << i;
        // Compares whole strings, length included; a comparison of C strings would stop at the
        // first zero and miss a cut-off tail.
        EXPECT_EQ(text.str(), texts[i]) << i;
    }
    // This makes a second record, so Bytes below returns the new one while written still holds the
    // first.
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return back->Write(s); }));
    EXPECT_EQ(Bytes(), written) << "read and written again, the record is the same";
}

TEST_F(PropertyStreams, TheSecondIdOfAnEntryDecides)
{
    // An entry written by hand, since a set writes the same id twice, as the first test shows.
    // Here the ids are 7 and 8, and the value 99 has to turn up under 8 alone.
    Write(
        [](cIKWWriteStream& s)
        {
            s.WriteUint16(2);
            s.WriteUint32(1);
            s.WriteUint32(7);
            s.WriteUint32(8);
            s.WriteUint32(0);
            s.WriteUint32(3);
            return s.WriteUint32(99);
        });
    cKWRefPtr<cKWPropertyHolder> back(new cKWPropertyHolder);
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    Uint32 value = 0;
    EXPECT_FALSE(back->HasProperty(7));
    EXPECT_TRUE(GetPropertyUint32(back, 8, value));
    EXPECT_EQ(value, 99u);
}

TEST_F(PropertyStreams, OtherVersionsAndDamagedCountsAreRefused)
{
    struct cCase
    {
        const char* name;
        Uint16 version;
        Uint32 count;
        // The expected result of Read.
        bool read;
        // Whether property 100, set before the read, is still there afterwards. A wrong version is
        // refused before the old contents are touched; with the right version they are gone even
        // if the read then fails.
        bool kept;
    } cases[] = {
        {"version 1", 1, 0, false, true},
        {"version 3", 3, 0, false, true},
        {"empty", 2, 0, true, false},
        {"count beyond the record", 2, 0xFFFFFFFF, false, false},
    };
    for (const cCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        Write(
            [&](cIKWWriteStream& s)
            {
                // Nothing follows the count, so the record is six bytes long and a count of
                // 0xFFFFFFFF cannot be met by its contents.
                s.WriteUint16(test.version);
                return s.WriteUint32(test.count);
            });
        cKWRefPtr<cKWPropertyHolder> back(new cKWPropertyHolder);
        SetPropertyUint32(back, 100, 1);
        EXPECT_EQ(Read([&](cIKWReadStream& s) { return back->Read(s); }), test.read);
        EXPECT_EQ(back->HasProperty(100), test.kept);
    }
}

TEST_F(PropertyStreams, OutsideASaveFileOnlyTheIdIsWritten)
{
    // A test record that belongs to no save-file segment. The write still succeeds, but type and
    // value are left out and only id 4 appears, as four bytes with the lowest first.
    cKWRefPtr<cTestRecord> record(new cTestRecord({1, 2, 3}, nullptr, true));
    cKWVariant value;
    value.SetUint32(5);
    cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder);
    set->AddPropertyValue(4, &value, false);
    EXPECT_TRUE(set->GetProperty(4)->Write(*record->GetWriteStream()));
    EXPECT_EQ(record->bytes, (cBytes{4, 0, 0, 0}));
}

TEST_F(PropertyStreams, AnInheritingSetKeepsItsParentByKey)
{
    cKWRefPtr<cKWExemplar> parent = CachedExemplar(kParentKey);
    cKWRefPtr<cKWInheritingPropertyHolder> set(new cKWInheritingPropertyHolder);
    SetPropertyUint32(set, 3, 4);
    set->SetParent(parent);
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return set->Write(s); }));
    const cBytes bytes = Bytes();
    // Two 16-bit words and the count come first, then five words for the single entry, then the
    // key: 40 bytes in all, with the key at offset 28.
    ASSERT_EQ(bytes.size(), 2u + 2 + 4 + 4 + 4 + 4 + 4 + 4 + 12);
    const size_t key = bytes.size() - 12;
    // The stored order differs from that of the key's constructor, which takes the type first:
    // 0x300 comes at 28, the type at 32 and 0x44 at 36.
    EXPECT_EQ(_Word(bytes, key), kParentKey.group) << "the group goes first";
    EXPECT_EQ(_Word(bytes, key + 4), kParentKey.type);
    EXPECT_EQ(_Word(bytes, key + 8), kParentKey.instance);
    EXPECT_FALSE(segment->DoesRecordExist(kParentKey)) << "not asked to be saved";

    cKWRefPtr<cKWInheritingPropertyHolder> back(new cKWInheritingPropertyHolder);
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    // The very same object is expected, found through the manager's cache and not built anew.
    EXPECT_EQ(back->GetParent(), static_cast<cIKWExemplar*>(parent.get()));

    // A set without a parent still writes a key, all zero. Reading it into back, which has a
    // parent by now, shows that the old one is dropped.
    cKWRefPtr<cKWInheritingPropertyHolder> orphan(new cKWInheritingPropertyHolder);
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return orphan->Write(s); }));
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    EXPECT_EQ(back->GetParent(), nullptr) << "a zero key clears the parent";

    // This exemplar is never given to the manager, so its key leads nowhere when it is read.
    cKWRefPtr<cKWExemplar> unknown(new cKWExemplar);
    unknown->SetKey({kKWExemplarType, 0x300, 0x45});
    orphan->SetParent(unknown);
    // The read before cleared the parent, so it is set again to have something to keep. The read
    // succeeds although the key is not resolved.
    back->SetParent(parent);
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return orphan->Write(s); }));
    ASSERT_TRUE(Read([&](cIKWReadStream& s) { return back->Read(s); }));
    EXPECT_EQ(back->GetParent(), static_cast<cIKWExemplar*>(parent.get()))
        << "an unknown key keeps the parent";
}

TEST_F(PropertyStreams, AParentAskingToBeSavedGoesIntoTheSaveFile)
{
    cKWRefPtr<cKWExemplar> parent = CachedExemplar(kParentKey);
    // This property on the parent is the only difference from the test above, where the parent
    // stayed out of the segment.
    SetPropertyUint32(parent->GetPropertySet(), kSaveWithCity, 1);
    cKWRefPtr<cKWInheritingPropertyHolder> set(new cKWInheritingPropertyHolder);
    set->SetParent(parent);
    ASSERT_TRUE(Write([&](cIKWWriteStream& s) { return set->Write(s); }));
    // A size that is not positive becomes an empty buffer, so a parent that was not stored fails
    // the length check below instead of asking for an absurd amount of memory.
    cBytes stored(segment->GetRecordSize(kParentKey) > 0 ? segment->GetRecordSize(kParentKey) : 0);
    Uint32 size = Uint32(stored.size());
    segment->ReadRecord(kParentKey, stored.data(), size);
    // Has to stop the test, because the next line takes the first four bytes.
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), "EQZB") << "the binary form";
}

TEST_F(PropertyStreams, ExemplarsAndCohortsPostTheirChanges)
{
    server->AddTarget(&progress, kKWMessageExemplarChanged);
    server->AddTarget(&progress, kKWMessageCohortChanged);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey({kKWExemplarType, 0x100, 0x77});
    cKWRefPtr<cKWCohort> cohort(new cKWCohort);
    cohort->SetKey({kKWCohortType, 0x200, 0x88});
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    cKWVariant value;
    value.SetUint32(1);
    // One property object is shared by the exemplar's set and the cohort's, so the cases need no
    // second one.
    cKWRefPtr<cIKWProperty> property(new cKWProperty(5, value));

    struct cCase
    {
        const char* name;
        std::function<void()> change;
        std::vector<Uint32> types;
    } cases[] = {
        {"add, quietly", [&] { set->AddProperty(property, false); }, {}},
        {"add", [&] { set->AddProperty(property, true); }, {kKWMessageExemplarChanged}},
        {"remove", [&] { set->RemoveProperty(5, true); }, {kKWMessageExemplarChanged}},
        {"remove what is not there", [&] { set->RemoveProperty(5, true); }, {}},
        {"remove all of nothing", [&] { set->RemoveAllProperties(true); }, {}},
        {"new parent",
         [&] { exemplar->SetParentCohort(cohort, true); },
         {kKWMessageExemplarChanged}},
        {"same parent", [&] { exemplar->SetParentCohort(cohort, true); }, {}},
        {"cohort",
         [&] { cohort->GetPropertySet()->AddProperty(property, true); },
         {kKWMessageCohortChanged}},
    };
    for (const cCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        progress.Clear();
        test.change();
        // The change alone must deliver nothing; the message waits in the queue until ProcessQueue
        // runs.
        EXPECT_TRUE(progress.types.empty()) << "posted, not sent";
        server->ProcessQueue(100);
        EXPECT_EQ(progress.types, test.types);
    }
    // Added without a message, so that the one counted below can come only from the removal.
    set->AddProperty(property, false);
    progress.Clear();
    set->RemoveAllProperties(true);
    server->ProcessQueue(100);
    ASSERT_EQ(progress.types.size(), 1u);
    // The message carries the exemplar's group and instance, and the exemplar itself as its
    // object.
    EXPECT_EQ(progress.words[0], 0x100u);
    EXPECT_EQ(progress.seconds[0], 0x77u);
    // The cast goes by way of cIKWExemplar to fix which base's address is compared.
    EXPECT_EQ(progress.objects[0], static_cast<cIKWUnknown*>(static_cast<cIKWExemplar*>(exemplar)));
    cKWRefPtr<cTestRecord> record(new cTestRecord({}, nullptr, true));
    cKWRefPtr<cIKWReadStream> reader;
    ASSERT_TRUE(KWQuery(static_cast<cIKWDBTypedRecord*>(record.get()), kKWReadStreamIID,
                        reader.AsOutParam()));
    // A set that belongs to an exemplar refuses both directions, unlike the free-standing sets in
    // the tests above.
    EXPECT_FALSE(set->Write(*record->GetWriteStream())) << "stored only through factories";
    EXPECT_FALSE(set->Read(*reader));
    // Both registrations are taken back, so that the server no longer refers to progress after
    // this test.
    server->RemoveTarget(&progress, kKWMessageExemplarChanged);
    server->RemoveTarget(&progress, kKWMessageCohortChanged);
}
