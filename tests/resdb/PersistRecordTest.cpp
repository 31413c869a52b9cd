/*
 * Tests how records of linked objects are written, read back and listed. Nodes go through a write
 * record into a byte vector, and the result is compared with bytes built by hand or read into a
 * fresh node and compared field by field. A record holds a count of outside resources with their
 * keys, a count of objects with their class ids, then the object bodies, with object 0 being the
 * resource itself. The fixture installs the node factory as the global object factory, which has
 * to be in place before a record is written or read. Later tests feed in damaged and deeply nested
 * records, drive the collector that numbers the objects on its own, and check the text listing.
 */
#include "framework/cIKWReadStream.h"
#include "framework/cKWCOM.h"
#include "framework/cKWTextWriteStream.h"
#include "resdb/cIKWPersistObjectCollector.h"
#include "resdb/cKWPersistObjectCollector.h"
#include "resdb/cKWPersistReadRecord.h"
#include "resdb/cKWPersistTextWriteRecord.h"
#include "resdb/cKWPersistWriteRecord.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/PersistObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{

using cNodePtr = cKWRefPtr<cPersistNode>;

// The owner decides how references to the node are written: the resource being written makes it an
// object of that record, another node makes it part of an outside resource. With no owner,
// GetOwner gives the node itself, so it counts as a resource of its own. The owner is a raw
// pointer that holds no reference, so the caller keeps it alive while the node is in use.
cNodePtr _Node(Uint32 value, cIKWPersistSerializableReferent* owner = nullptr,
               Uint32 classId = kPersistNodeClass, const char* typeName = "Node")
{
    cNodePtr node = new cPersistNode(classId, typeName);
    node->value = value;
    node->owner = owner;
    return node;
}

// Most significant byte first: 0x7e5a9001 becomes 7e 5a 90 01. U32 is the counterpart for records
// written least significant byte first.
cBytes BE32(Uint32 value)
{
    return {static_cast<Uint8>(value >> 24), static_cast<Uint8>(value >> 16),
            static_cast<Uint8>(value >> 8), static_cast<Uint8>(value)};
}

cKWRefPtr<cIKWReadStream> _ReadStream(cTestRecord* record)
{
    void* raw = nullptr;
    // Attach takes over the reference that QueryInterface gave, so the count is not raised twice.
    // If the interface is refused the pointer stays null.
    cKWRefPtr<cIKWReadStream> stream;
    if (record->QueryInterface(kKWReadStreamIID, &raw))
        stream.Attach(static_cast<cIKWReadStream*>(raw));
    return stream;
}

// A framework with a resource manager and the node factory as the object factory.
class PersistRecords : public ::testing::Test, public cExemplarServices
{
protected:
    PersistRecords() { KWSetCOM(&com); }
    // The global pointer is cleared first because com is a member and goes with the fixture. Nodes
    // that refer to each other never reach a count of zero by themselves, so both the ones the
    // factory made while reading and the ones in kept are unlinked here, before the members are
    // destroyed.
    ~PersistRecords() override
    {
        KWSetCOM(nullptr);
        com.Forget();
        for (const cNodePtr& node : kept)
            node->Unlink();
    }

    // Gives the whole record as bytes, empty if nothing was written. The body of each object runs
    // twice, first into a collector that numbers the objects and then into the record, so the
    // hooks and counters on a node see both passes.
    cBytes Write(cPersistNode* resource, bool littleEndian = true)
    {
        cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, littleEndian);
        cKWRefPtr<cIKWPersistWriteRecord> writer;
        writer = static_cast<cIKWPersistWriteRecord*>(cKWPersistWriteRecord::Create());
        writer->WriteResource(resource, record->GetWriteStream());
        return record->bytes;
    }
    // Reads the bytes into a new node of the class, keyed by the key.
    cNodePtr Read(const cBytes& bytes, bool littleEndian = true,
                  const cKWPersistResourceKey& key = {0x7e5a9100, 1, 1})
    {
        cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, littleEndian, bytes);
        cNodePtr resource = _Node(0);
        // The key has to be set before the read, since the resource is in the manager under that
        // key while its body is read. The default key can serve many calls because the entry is
        // gone again when the read ends.
        resource->SetKey(key);
        // What is read may contain cycles back to this node, so it has to be in kept for the
        // destructor to unlink it.
        kept.push_back(resource);
        cKWRefPtr<cIKWReadStream> stream = _ReadStream(record);
        cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
        reader->ReadResource(resource, stream);
        return resource;
    }
    // Needed for a node that may end up in a cycle, or whose hooks hold other things. It returns
    // the node so that it can be made and kept in one expression.
    cNodePtr Keep(cNodePtr node)
    {
        kept.push_back(node);
        return node;
    }

    cPersistNodeCOM com;
    std::vector<cNodePtr> kept;
};

} // namespace

TEST_F(PersistRecords, TheSmallestRecordInBothByteOrders)
{
    // The factory does not make class 0x42. That does not matter here, as object 0 is read into
    // the node the caller supplies and its class id is not used to make one.
    cNodePtr resource = _Node(5, nullptr, 0x42);
    resource->plain = true;
    // Sixteen bytes: no outside resources, one object, its class id, and the value as the entire
    // body of a plain node.
    EXPECT_EQ(Write(resource, false), Join({BE32(0), BE32(1), BE32(0x42), BE32(5)}));
    EXPECT_EQ(Write(resource, true), Join({U32(0), U32(1), U32(0x42), U32(5)}));

    for (bool littleEndian : {false, true})
    {
        // This node is not plain, so it goes on to ask for a count and a child after the value 5.
        // The bytes have run out by then.
        cNodePtr back = Read(Write(resource, littleEndian), littleEndian);
        EXPECT_EQ(back->value, 5u);
        EXPECT_TRUE(back->refs.empty()) << "the links a plain node lacks read as absent";
        cNodePtr plainBack = _Node(0);
        plainBack->plain = true;
        cKWRefPtr<cTestRecord> record =
            new cTestRecord({}, nullptr, littleEndian, Write(resource, littleEndian));
        cKWRefPtr<cIKWReadStream> stream = _ReadStream(record);
        cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
        reader->ReadResource(plainBack, stream);
        EXPECT_EQ(plainBack->value, 5u);
    }
}

TEST_F(PersistRecords, ReferencesAreIndexesAndAbsentOnesOneByte)
{
    // With no owner the resource stands for itself, and a, b and c name it as theirs, so all four
    // are objects of one record, numbered 0 to 3.
    cNodePtr resource = Keep(_Node(1));
    cNodePtr a = _Node(2, resource);
    cNodePtr b = _Node(3, resource);
    cNodePtr c = _Node(4, resource);
    resource->refs = {a, b, nullptr, c};
    const cBytes bytes = Write(resource, false);
    // Value 1 and count 4, then the references. A present one is a byte 1, a byte 0 for an object
    // of this record and a four-byte index; the null one is a single 0. The last zero is the class
    // id of the absent child.
    const cBytes body =
        Join({BE32(1), BE32(4), {1, 0}, BE32(1), {1, 0}, BE32(2), {0}, {1, 0}, BE32(3), BE32(0)});
    ASSERT_GE(bytes.size(), body.size());
    // The first body starts after the outside resource count (4 bytes), the object count (4) and
    // four class ids (16), so at byte 24.
    EXPECT_EQ(cBytes(bytes.begin() + 4 + 4 + 16, bytes.begin() + 4 + 4 + 16 + body.size()), body);
}

TEST_F(PersistRecords, AResourceNamingAnotherOwnerIsReferencedAsThatDependent)
{
    cNodePtr other = Keep(_Node(9));
    other->SetKey({0x7e5a9100, 2, 3});
    // The resource is object 0 of its record whatever it names as owner. A reference back to it
    // goes by GetOwner, though, which gives other, so it is written as a reference to an outside
    // resource.
    cNodePtr resource = Keep(_Node(1, other));
    cNodePtr a = Keep(_Node(2, resource));
    resource->refs = {a};
    a->refs = {resource};
    const cBytes bytes = Write(resource, false);
    // The body of a: value 2, one reference with second byte 1 for an outside resource, index 0 in
    // that table, and no child.
    const cBytes body = Join({BE32(2), BE32(1), {1, 1}, BE32(0), BE32(0)});
    ASSERT_GE(bytes.size(), body.size());
    // Object 1 is the last one, so its body closes the record and can be compared from the end.
    EXPECT_EQ(cBytes(bytes.end() - static_cast<long>(body.size()), bytes.end()), body);
    // An outside key is written as group, instance, type, while the constructor takes the type
    // first: {0x7e5a9100, 2, 3} comes out as 2, 3, 0x7e5a9100.
    EXPECT_EQ(cBytes(bytes.begin(), bytes.begin() + 16),
              Join({BE32(1), BE32(2), BE32(3), BE32(0x7e5a9100)}));
}

TEST_F(PersistRecords, SharingForwardReferencesAndCyclesSurvive)
{
    cNodePtr resource = Keep(_Node(10));
    cNodePtr a = Keep(_Node(11, resource));
    cNodePtr b = Keep(_Node(12, resource));
    cNodePtr embedded = Keep(_Node(13, resource));
    resource->refs = {a, b, a};
    // The body of a comes before that of b, yet its reference must give a pointer at once, as the
    // node attaches it directly. So the objects have to be made from the class ids before the
    // first body is read.
    a->refs = {b};
    b->refs = {a, resource};
    embedded->refs = {b};
    resource->child = embedded.get();
    b->child = embedded.get(); // also embedded twice: written twice, read as two objects
    const cBytes bytes = Write(resource);
    EXPECT_EQ(a->writes, 2) << "once into the collector, once into the record";

    cNodePtr back = Read(bytes);
    ASSERT_EQ(back->refs.size(), 3u);
    cPersistNode* backA = back->Ref(0);
    cPersistNode* backB = back->Ref(1);
    ASSERT_TRUE(backA && backB);
    EXPECT_EQ(back->Ref(2), backA) << "two references, one object";
    EXPECT_EQ(backA->value, 11u);
    EXPECT_EQ(backA->Ref(0), backB);
    EXPECT_EQ(backB->Ref(0), backA) << "a cycle";
    EXPECT_EQ(backB->Ref(1), back.get()) << "a reference to the resource is object 0";
    ASSERT_TRUE(back->Child() && backB->Child());
    EXPECT_NE(back->Child(), backB->Child());
    EXPECT_EQ(back->Child()->value, 13u);
    EXPECT_EQ(back->Child()->Ref(0), backB);
}

TEST_F(PersistRecords, ExternalReferencesGiveTheDependentResource)
{
    cNodePtr other = Keep(_Node(20));
    other->SetKey({0x7e5a9200, 0x30, 0x40});
    cNodePtr inside = Keep(_Node(21, other));
    cNodePtr resource = Keep(_Node(1));
    // Three references lead to the one owner, so the table gets a single key and the owner is told
    // of the write once.
    resource->refs = {inside, other, inside};
    const cBytes bytes = Write(resource);
    EXPECT_EQ(cBytes(bytes.begin(), bytes.begin() + 16),
              Join({U32(1), U32(0x30), U32(0x40), U32(0x7e5a9200)}));
    EXPECT_EQ(other->notices, 1);

    // Only the key of the outside resource is in the record, so the read can find it only if the
    // manager already holds it.
    ASSERT_TRUE(manager->AddResource(other));
    cNodePtr back = Read(bytes);
    ASSERT_EQ(back->refs.size(), 3u);
    EXPECT_EQ(back->Ref(0), other.get()) << "the resource itself, not the object in it";
    EXPECT_EQ(back->Ref(2), other.get());
    manager->RemoveResource({0x7e5a9200, 0x30, 0x40});

    // A missing dependent and a type-0 entry read as null and keep the positions after them.
    const cBytes twoDependents = Join({U32(2),
                                       U32(1),
                                       U32(2),
                                       U32(0),
                                       U32(0x30),
                                       U32(0x40),
                                       U32(0x7e5a9200),
                                       U32(1),
                                       U32(kPersistNodeClass),
                                       U32(1),
                                       U32(3),
                                       {1, 1},
                                       U32(0),
                                       {1, 1},
                                       U32(1),
                                       {1, 1},
                                       U32(2),
                                       U32(0)});
    ASSERT_TRUE(manager->AddResource(other));
    // A reference to an outside resource takes six bytes, two flags and an index, whether or not
    // it leads anywhere. The three therefore stay in step, and the closing 0 is read as the absent
    // child.
    cNodePtr partly = Read(twoDependents);
    ASSERT_EQ(partly->refs.size(), 3u);
    EXPECT_EQ(partly->Ref(0), nullptr) << "index 0 is the type-0 entry";
    EXPECT_EQ(partly->Ref(1), other.get());
    EXPECT_EQ(partly->Ref(2), nullptr) << "an index beyond the table";
    manager->RemoveResource({0x7e5a9200, 0x30, 0x40});
}

TEST_F(PersistRecords, TheResourceIsCachedOnlyWhileItIsRead)
{
    const cKWPersistResourceKey key(0x7e5a9100, 7, 8);
    const cBytes bytes = Write(_Node(3));
    bool cachedDuring = false;
    cNodePtr resource = Keep(_Node(0));
    resource->SetKey(key);
    resource->readExtra = [&](cIKWPersistReadRecord*)
    {
        void* raw = nullptr;
        // The manager hands back a pointer to the interface asked for. A node has several bases at
        // different addresses, so the comparison as plain addresses works only after a cast to
        // that same interface.
        cachedDuring = manager->GetResource(key, kKWPersistSerializableResourceIID, &raw, 0, 0) &&
                       raw == static_cast<cIKWPersistSerializableResource*>(resource.get());
        // The lookup gave a reference of its own, which would otherwise keep the node alive past
        // the test.
        if (raw)
            static_cast<cIKWUnknown*>(raw)->Release();
    };
    const auto read = [&]
    {
        cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, true, bytes);
        cKWRefPtr<cIKWReadStream> stream = _ReadStream(record);
        cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
        reader->ReadResource(resource, stream);
    };
    read();
    EXPECT_TRUE(cachedDuring) << "a lookup during the read finds this very object";
    EXPECT_FALSE(manager->IsResourceCached(key));
    EXPECT_EQ(resource->value, 3u);

    // A resource held already stays.
    ASSERT_TRUE(manager->AddResource(resource));
    // This time the entry was there before the read, so the read must not take it out at the end.
    read();
    EXPECT_TRUE(manager->IsResourceCached(key));
    manager->RemoveResource(key);
}

TEST_F(PersistRecords, DamagedRecordsStopWithoutHarm)
{
    // Expected values assume a new node starts with value 0 and no references. The count
    // 0x40000000 times a 12-byte key or a 4-byte class id is 0 in 32-bit arithmetic, so a length
    // check multiplied in 32 bits would let it through. In the truncated case only two of the four
    // bytes of the value are there, and it reads as 0, not 9.
    const struct
    {
        const char* what;
        cBytes bytes;
        Uint32 value;
        Uint32 refs;
    } cases[] = {
        {"dependent count beyond the record", Join({U32(0x40000000), U32(1), U32(1)}), 0, 0},
        {"object count beyond the record", Join({U32(0), U32(0x40000000), U32(1)}), 0, 0},
        {"object count 0", Join({U32(0), U32(0)}), 0, 0},
        {"object that cannot be made",
         Join({U32(0), U32(3), U32(kPersistNodeClass), U32(0x7e5a9fff), U32(kPersistNodeClass),
               U32(9), U32(0), U32(0)}),
         9, 0},
        {"index beyond the table",
         Join({U32(0),
               U32(1),
               U32(kPersistNodeClass),
               U32(9),
               U32(2),
               {1, 0},
               U32(5),
               {1, 1},
               U32(0),
               U32(0)}),
         9, 2},
        {"truncated body", Join({U32(0), U32(1), U32(kPersistNodeClass), {9, 0}}), 0, 0},
    };
    for (const auto& test : cases)
    {
        cNodePtr back = Read(test.bytes);
        EXPECT_EQ(back->value, test.value) << test.what;
        ASSERT_EQ(back->refs.size(), test.refs) << test.what;
        // References were counted and read, but none leads to an object: index 5 is past the one
        // object, and index 0 is past the empty table of outside resources.
        for (Uint32 i = 0; i < test.refs; ++i)
            EXPECT_EQ(back->Ref(i), nullptr) << test.what;
    }
}

TEST_F(PersistRecords, EmbeddedObjectsNestOnlySoDeep)
{
    // Each level is a body with value 1, no references and the class id of an embedded node, whose
    // own body is the next level. The bytes go 200 bodies deep, so the bound says something only
    // while kMaxNesting is below that.
    cBytes bytes = Join({U32(0), U32(1), U32(kPersistNodeClass)});
    for (int i = 0; i < 200; ++i)
    {
        const cBytes level = Join({U32(1), U32(0), U32(kPersistNodeClass)});
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    cNodePtr back = Read(bytes);
    // The count includes the resource itself, hence the one added to the limit.
    Uint32 depth = 0;
    for (cPersistNode* node = back.get(); node; node = node->Child())
        ++depth;
    EXPECT_LE(depth, cKWPersistReadRecord::kMaxNesting + 1);
    EXPECT_GT(depth, 1u);
}

TEST_F(PersistRecords, NestedResourceReadsNestOnlySoDeep)
{
    // Every body starts the read of another resource from the same stream.
    cBytes bytes;
    for (int i = 0; i < 200; ++i)
    {
        // A complete record of one plain object, 16 bytes long, so that the next record starts
        // right where this body ends.
        const cBytes level = Join({U32(0), U32(1), U32(kPersistOtherNodeClass), U32(i)});
        bytes.insert(bytes.end(), level.begin(), level.end());
    }
    Uint32 depth = 0;
    Uint32 deepest = 0;
    // Runs from inside a body, after its value, and reads the next record through the same reader
    // and stream. Depth therefore equals the number of resource reads open at once. A refused read
    // does not run the hook of the inner node, which ends the recursion.
    std::function<void(cIKWPersistReadRecord*)> nest = [&](cIKWPersistReadRecord* record)
    {
        deepest = std::max(deepest, ++depth);
        cNodePtr inner = Keep(_Node(0));
        inner->plain = true;
        inner->readExtra = nest;
        record->ReadResource(inner, record->GetStream());
        --depth;
    };
    cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, true, bytes);
    cNodePtr outer = Keep(_Node(0));
    outer->plain = true;
    outer->readExtra = nest;
    cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
    reader->ReadResource(outer, _ReadStream(record));
    EXPECT_EQ(deepest, cKWPersistReadRecord::kMaxNesting);
}

TEST_F(PersistRecords, StringsCarryAVariableLength)
{
    const std::string text(200, 'x');
    cNodePtr resource = Keep(_Node(1));
    resource->plain = true;
    resource->writeExtra = [&](cIKWPersistWriteRecord* record)
    {
        record->WriteChars("chars", text.c_str());
        record->WriteString("string", cPXString(text.c_str()));
    };
    cKWRefPtr<cPersistBytesWriteStream> out = new cPersistBytesWriteStream(true);
    cKWRefPtr<cIKWPersistWriteRecord> writer = new cKWPersistWriteRecord;
    writer->WriteResource(resource, out);
    // The length goes out seven bits at a time, lowest first, with the top bit set when more
    // follow. For 200 that is 0x48 with the top bit, 0xC8, and then 0x01.
    const cBytes prefix = {0xC8, 0x01};
    // Skips the 12-byte header of a record with no outside resources and one object, and the
    // four-byte value that a node writes before its hook.
    const cBytes body(out->bytes.begin() + 16, out->bytes.end());
    EXPECT_EQ(body, Join({prefix, TextBytes(text), prefix, TextBytes(text)}));

    std::string first;
    std::string second;
    cNodePtr back = Keep(_Node(0));
    back->plain = true;
    back->readExtra = [&](cIKWPersistReadRecord* record)
    {
        // Starts with other text to show that the read replaces what the string held.
        cPXString value("stale");
        record->ReadString("chars", value);
        first = value.str();
        record->ReadString("string", value);
        second = value.str();
    };
    cKWRefPtr<cPersistBytesReadStream> in = new cPersistBytesReadStream(out->bytes, true);
    cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
    reader->ReadResource(back, in);
    EXPECT_EQ(first, text);
    EXPECT_EQ(second, text);
}

TEST_F(PersistRecords, FloatsIgnoreTheByteOrderAndIntegersFollowIt)
{
    for (bool leastFirst : {false, true})
    {
        cNodePtr resource = Keep(_Node(1));
        resource->plain = true;
        resource->writeExtra = [](cIKWPersistWriteRecord* record)
        {
            record->WriteFloat32("f", 1.0f);
            record->WriteSint16("h", -2);
        };
        cKWRefPtr<cPersistBytesWriteStream> out = new cPersistBytesWriteStream(leastFirst);
        cKWRefPtr<cIKWPersistWriteRecord> writer = new cKWPersistWriteRecord;
        writer->WriteResource(resource, out);
        // The last six bytes are the float and the 16-bit integer. 1.0f is 0x3f800000 and comes
        // out as 00 00 80 3f in both cases, while -2, 0xfffe, changes with the byte order.
        const cBytes tail(out->bytes.end() - 6, out->bytes.end());
        EXPECT_EQ(tail, leastFirst ? cBytes({0, 0, 0x80, 0x3f, 0xfe, 0xff})
                                   : cBytes({0, 0, 0x80, 0x3f, 0xff, 0xfe}));

        Float32 single = 0;
        Sint16 half = 0;
        cNodePtr back = Keep(_Node(0));
        back->plain = true;
        back->readExtra = [&](cIKWPersistReadRecord* record)
        {
            single = record->ReadFloat32("f");
            half = record->ReadSint16("h");
        };
        cKWRefPtr<cPersistBytesReadStream> in = new cPersistBytesReadStream(out->bytes, leastFirst);
        cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
        reader->ReadResource(back, in);
        EXPECT_EQ(single, 1.0f);
        EXPECT_EQ(half, -2);
    }
}

TEST_F(PersistRecords, WithoutACollectorNothingIsWritten)
{
    // The factory now refuses every class but the nodes, and with that the collector the writer
    // needs. Not even the header may be written then.
    com.refuseRegistry = true;
    cNodePtr resource = _Node(5);
    EXPECT_TRUE(Write(resource).empty());
}

TEST_F(PersistRecords, TheCollectorNumbersBreadthFirst)
{
    cNodePtr resource = Keep(_Node(1));
    cNodePtr a = Keep(_Node(2, resource));
    cNodePtr b = Keep(_Node(3, resource));
    cNodePtr c = Keep(_Node(4, resource));
    cNodePtr foreign = Keep(_Node(5));
    cNodePtr inForeign = Keep(_Node(6, foreign));
    resource->refs = {a, b};
    a->refs = {c, inForeign, resource};
    b->refs = {foreign, a};
    cKWRefPtr<cKWPersistObjectCollector> collector = new cKWPersistObjectCollector;
    cIKWWriteStream* dropping = collector->GetStream();
    ASSERT_NE(dropping, nullptr);
    // No stream is needed, as the collector writes into its own stream that drops the bytes; the
    // walk matters only for the references it meets.
    collector->WriteResource(resource, nullptr);
    ASSERT_EQ(collector->GetObjectCount(), 4u);
    EXPECT_EQ(collector->GetObject(0), resource.get());
    // The resource brings in a and b as 1 and 2 before the body of a brings in c as 3. Going depth
    // first, c would be 2 and b would be 3.
    EXPECT_EQ(collector->FindObject(a), 1u);
    EXPECT_EQ(collector->FindObject(b), 2u);
    EXPECT_EQ(collector->FindObject(c), 3u);
    EXPECT_EQ(collector->GetDependentCount(), 1u) << "one foreign owner, listed once";
    EXPECT_EQ(collector->FindDependent(foreign), 0u);
    // A foreign resource is numbered in the table of outside resources only; the two tables count
    // separately, both from 0.
    EXPECT_EQ(collector->FindObject(foreign), cIKWPersistObjectCollector::kNotFound);
    cKWRefPtr<cKWPersistObjectCollector> another = new cKWPersistObjectCollector;
    EXPECT_EQ(another->GetStream(), dropping) << "one dropping stream for all collectors";
    collector->Clear();
    EXPECT_EQ(collector->GetObjectCount(), 0u);
}

TEST_F(PersistRecords, TheCollectorKeepsItsNumbersAsItGrows)
{
    // Each node refers to the next and back to the first ones, so that every object is found
    // again many times while the tables grow.
    constexpr Uint32 kCount = 300;
    cNodePtr resource = Keep(_Node(0));
    std::vector<cNodePtr> nodes = {resource};
    for (Uint32 i = 1; i < kCount; ++i)
        nodes.push_back(Keep(_Node(i, resource)));
    std::vector<cNodePtr> owners;
    for (Uint32 i = 0; i < kCount; ++i)
    {
        owners.push_back(Keep(_Node(1000 + i)));
        // Node i brings in node i + 1 as its only new object, since i / 2 is never above i and the
        // last one wraps round to 0. That makes each number equal to the position in nodes, and
        // each node also adds one outside resource, numbered i in the same way.
        nodes[i]->refs = {nodes[(i + 1) % kCount], nodes[i / 2], owners.back()};
    }
    cKWRefPtr<cKWPersistObjectCollector> collector = new cKWPersistObjectCollector;
    collector->WriteResource(resource, nullptr);
    ASSERT_EQ(collector->GetObjectCount(), kCount);
    EXPECT_EQ(collector->GetDependentCount(), kCount) << "each foreign node owns itself";
    for (Uint32 i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(collector->FindObject(nodes[i]), i);
        EXPECT_EQ(collector->GetObject(i), nodes[i].get());
        EXPECT_EQ(collector->FindDependent(owners[i]), i);
    }
    EXPECT_EQ(collector->FindObject(owners[0]), cIKWPersistObjectCollector::kNotFound);
}

TEST_F(PersistRecords, AResourceWrittenFromInsideABodyHasItsOwnCollection)
{
    cNodePtr inner = Keep(_Node(7));
    cNodePtr resource = Keep(_Node(1));
    cNodePtr a = Keep(_Node(2, resource));
    resource->refs = {a};
    cKWRefPtr<cPersistBytesWriteStream> innerStream = new cPersistBytesWriteStream(true);
    // The hook runs in the collecting pass too, where the record it gets is the collector itself,
    // in the middle of its walk.
    a->writeExtra = [&](cIKWPersistWriteRecord* record)
    { record->WriteResource(inner, innerStream); };
    cKWRefPtr<cKWPersistObjectCollector> collector = new cKWPersistObjectCollector;
    collector->WriteResource(resource, nullptr);
    EXPECT_EQ(collector->GetResource(), resource.get()) << "the walk is not restarted";
    // Only the resource and a are counted; inner belongs to the other record.
    EXPECT_EQ(collector->GetObjectCount(), 2u);

    // The real write writes the inner resource whole into its own stream.
    const cBytes outer = Write(resource);
    EXPECT_FALSE(outer.empty());
    ASSERT_GE(innerStream->bytes.size(), 16u);
    // No outside resources, one object and its class id: neither the resource nor a has leaked
    // into the tables of the inner record.
    EXPECT_EQ(cBytes(innerStream->bytes.begin(), innerStream->bytes.begin() + 12),
              Join({U32(0), U32(1), U32(kPersistNodeClass)}));
}

TEST_F(PersistRecords, TheListingShowsKeysTablesAndFields)
{
    // A resource TypeA referring to a TypeB object of its own and to the dependent TypeC.
    cNodePtr resource = Keep(_Node(64, nullptr, kPersistNodeClass, "TypeA"));
    resource->SetKey({3, 1, 2});
    cNodePtr dependent = Keep(_Node(0, nullptr, kPersistNodeClass, "TypeC"));
    dependent->SetKey({6, 4, 5});
    // The listing names an object in an outside resource by this id, not by an index.
    dependent->objectId = 7;
    cNodePtr objectB = Keep(_Node(0, resource, 0x42, "TypeB"));
    objectB->plain = true;

    cKWRefPtr<cKWTextWriteStream> stream = new cKWTextWriteStream;
    cKWRefPtr<cKWPersistTextWriteRecord> listing = new cKWPersistTextWriteRecord;
    // Owned by the resource, objectB is listed as object 1. The other node owns itself and is
    // listed as outside resource 0.
    resource->refs = {objectB, dependent};
    listing->WriteResource(resource, stream);
    EXPECT_EQ(stream->GetText().str(),
              "Resource TypeA G:0x00000001 I:0x00000002 T:0x00000003\n"
              "   Dep. Resource #0 TypeC G:0x00000004 I:0x00000005 T:0x00000006\n"
              "   Object #0 TypeA\n"
              "   Object #1 TypeB\n"
              "\n"
              "   Object #0 TypeA\n"
              "   {\n"
              "      Uint32 value = 64\n"
              "      Uint32 count = 2\n"
              "      cIKWPersistSerializableReferent* ref = Object #1 TypeB KWCLSID: 0x00000042\n"
              "      cIKWPersistSerializableReferent* ref = Object ID 7 TypeC in dep. resource "
              "#0 G:0x00000004 I:0x00000005 T:0x00000006\n"
              "      Object KWCLSID: 0x00000000\n"
              "   }\n"
              "\n"
              "   Object #1 TypeB\n"
              "   {\n"
              "      Uint32 value = 0\n"
              "   }\n"
              "\n"
              "\n");
    // A listing tells the outside resource of the write just as a binary record does.
    EXPECT_EQ(dependent->notices, 1);
}

// Each case adds one element through the hook of a plain node. The expected text takes in the
// value line before it and the closing brace after it, so extra output on either side would fail
// the test.
TEST_F(PersistRecords, ListingLinesOfEveryElement)
{
    const bool flags[] = {true, false};
    const Sint16 halves[] = {-2, 3};
    const Uint8 bytes[] = {7};
    const struct
    {
        std::function<void(cIKWPersistWriteRecord*)> write;
        const char* line;
    } cases[] = {
        {[](cIKWPersistWriteRecord* r) { r->WriteBool("on", true); }, "      bool on = true\n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteSint8("s", -3); }, "      Sint8 s = -3\n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteFloat32("f", 1.5f); }, "      Float32 f = 1.5\n"},
        {[&](cIKWPersistWriteRecord* r) { r->WriteBoolArray("flags", flags, 2); },
         "      bool flags[2] = true, false, \n"},
        {[&](cIKWPersistWriteRecord* r) { r->WriteSint16Array("h", halves, 2); },
         "      Sint16 h[2] = -2, 3, \n"},
        {[&](cIKWPersistWriteRecord* r) { r->WriteUint8Array("b", bytes, 0); },
         "      Uint8 b[0] = \n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteChars("c", "text"); }, "      PXChar* c = text\n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteString("s", cPXString("more")); },
         "      PXString s = more\n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteObject("gone", nullptr); },
         "      Object KWCLSID: 0x00000000\n"},
        {[](cIKWPersistWriteRecord* r) { r->WriteObjectRef("none", nullptr); },
         "      cIKWPersistSerializableReferent* none = 0\n"},
        {[](cIKWPersistWriteRecord* r)
         {
             cKWPersistTypeInfo info;
             info.typeName = cPXString::Create();
             info.typeName->FromChar("Kind");
             info.classId = 0xabc;
             info.version = 3;
             r->WriteTypeInfo(info);
         },
         "      TypeName: Kind KWCLSID: 0x00000abc Version: 3\n"},
    };
    for (const auto& test : cases)
    {
        cNodePtr resource = Keep(_Node(1));
        resource->plain = true;
        resource->writeExtra = test.write;
        cKWRefPtr<cKWTextWriteStream> stream = new cKWTextWriteStream;
        cKWRefPtr<cKWPersistTextWriteRecord> listing = new cKWPersistTextWriteRecord;
        listing->WriteResource(resource, stream);
        EXPECT_NE(stream->GetText().str().find(std::string("      Uint32 value = 1\n") + test.line +
                                               "   }\n"),
                  std::string::npos)
            << test.line << stream->GetText().str();
    }

    // An embedded object is framed by six-space braces and followed by an empty line.
    cNodePtr resource = Keep(_Node(1));
    // The class is not one the factory makes, which is no hindrance as a listing only writes. The
    // lines of the embedded body keep the indentation of the body around it.
    cNodePtr embedded = Keep(_Node(2, resource, 0xab));
    embedded->plain = true;
    resource->child = embedded.get();
    cKWRefPtr<cKWTextWriteStream> stream = new cKWTextWriteStream;
    cKWRefPtr<cKWPersistTextWriteRecord> listing = new cKWPersistTextWriteRecord;
    listing->WriteResource(resource, stream);
    EXPECT_NE(stream->GetText().str().find("      Object KWCLSID: 0x000000ab\n      {\n"
                                           "      Uint32 value = 2\n      }\n\n"),
              std::string::npos)
        << stream->GetText().str();
}
