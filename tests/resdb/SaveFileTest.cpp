/*
 * Saves graphs of test nodes to a file, loads them back, and checks the objects, the raw record
 * bytes and the errors logged. Save and Load make the round trip, while Record and Rewrite open
 * the same file below the object layer to look at or change one record between the two.
 * ExpectSameGraph compares the graphs, and com.made with the nodes' reads and writes counters
 * shows how often objects were made and stored. Tests that drive a segment themselves write the
 * roots record, close it, save the objects and close the file; when reading, references resolve
 * only once LoadObjects has run. com.Forget ends a round, so that the next one counts its loaded
 * objects from zero.
 */
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWDBPackedReadWriteRecord.h"
#include "resdb/cKWDBPackedRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "tests/resdb/SaveFileFixture.h"
#include "util/PXCRC.h"
#include "util/cKWVariant.h"

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace
{

using cBytes = std::vector<Uint8>;
using cNodes = std::vector<cKWRefPtr<cTestNode>>;

// The record that lists the stored classes and their object counts. The two keys after it follow
// the rule for entries: the class id is the record type, so each class has one record in the save
// group.
const cKWPersistResourceKey kTableKey(kSaveObjectTableType, kSaveObjectGroup, 0);
const cKWPersistResourceKey kNodeClassKey(kTestNodeClass, kSaveObjectGroup, 0);
const cKWPersistResourceKey kOtherClassKey(kTestOtherNodeClass, kSaveObjectGroup, 0);

// Reads four bytes, lowest first, so 18 00 00 00 in hex gives 24. The caller must make sure that
// at + 3 lies inside the bytes, since nothing is checked here.
Uint32 _Word(const cBytes& bytes, size_t at)
{
    // Each byte is widened to Uint32 before its shift. A plain byte would become a signed int, and
    // shifting 0x80 or more by 24 would run into its sign bit.
    return Uint32(bytes[at]) | Uint32(bytes[at + 1]) << 8 | Uint32(bytes[at + 2]) << 16 |
           Uint32(bytes[at + 3]) << 24;
}

// Overwrites four bytes in place, lowest first, the reverse of _Word: 4 becomes 04 00 00 00. The
// size stays the same and an entry's checksum is not renewed, so a changed entry needs its own
// PXCRC32 if it is to pass.
void _SetWord(cBytes& bytes, size_t at, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = Uint8(value >> (8 * i));
}

} // namespace

// Adds byte-level access to the fixture's saved file. Record and Rewrite go through
// cKWDBSegmentPackedFile, which knows records but no objects, so they can show and store bytes
// that the object loader would refuse.
class SaveFile : public cSaveFileTest
{
protected:
    // The plain bytes of a record of the saved file.
    cBytes Record(const cKWPersistResourceKey& key)
    {
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile);
        file->InitDefault();
        file->SetPath(cPXString(FilePath()));
        EXPECT_TRUE(file->Open(true, false));
        // The size is negative when the file has no such record, and zero for a record that is
        // there but empty. The two cases part ways in the return below.
        const Sint32 size = file->GetRecordSize(key);
        cBytes bytes(size > 0 ? size_t(size) : 0);
        Uint32 length = Uint32(bytes.size());
        if (size >= 0)
            file->ReadRecord(key, bytes.data(), length);
        file->Close();
        // A missing record is answered with two marker bytes rather than with nothing, so a test
        // can tell it from an empty record. AMissingTableFailsTheLoad compares against this same
        // marker.
        return size < 0 ? cBytes{0xde, 0xad} : bytes;
    }
    // Walks the saved graph and the loaded one side by side: every saved object has one copy of
    // its own, with the same value, name, class and children.
    static void ExpectSameGraph(const cNodes& saved, const cNodes& loaded)
    {
        // An ASSERT here returns from this function only. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_EQ(saved.size(), loaded.size());
        // Together these two prove a one-to-one match: copyOf finds a saved object that was loaded
        // as two copies, and copies finds one loaded object that stands for two saved ones.
        std::map<const cTestNode*, const cTestNode*> copyOf;
        std::set<const cTestNode*> copies;
        // A list of pairs still to compare takes the place of recursion, so the length of a chain
        // or ring does not deepen the call stack. Pairs already known are not expanded again,
        // which is what ends the walk on a cycle.
        std::vector<std::pair<const cTestNode*, const cTestNode*>> todo;
        for (size_t i = 0; i < saved.size(); ++i)
            todo.emplace_back(saved[i].get(), loaded[i].get());
        while (!todo.empty())
        {
            // The pair is copied out, not bound by reference, because pop_back destroys the
            // element on the next line.
            const auto [original, copy] = todo.back();
            todo.pop_back();
            // Null children are kept in their places, so null must meet null. The check also keeps
            // null pointers out of the maps and away from the member reads below.
            if (!original || !copy)
            {
                EXPECT_EQ(original == nullptr, copy == nullptr);
                continue;
            }
            // When the original is already known, emplace leaves the first pairing alone and
            // returns it, so known->second is the copy seen first and each later meeting is held
            // against that one.
            const auto [known, fresh] = copyOf.emplace(original, copy);
            if (!fresh)
            {
                EXPECT_EQ(known->second, copy) << original->name << " has one copy";
                continue;
            }
            EXPECT_TRUE(copies.insert(copy).second) << copy->name << " stands for two objects";
            // The loaded object must be a new one. Getting the saved pointer back would make the
            // comparisons below pass trivially.
            EXPECT_NE(original, copy);
            EXPECT_EQ(copy->value, original->value);
            EXPECT_EQ(copy->name, original->name);
            EXPECT_EQ(copy->GetClassID(), original->GetClassID());
            // This has to stop the walk rather than just report, since the loop below indexes both
            // lists by the original's length.
            ASSERT_EQ(copy->children.size(), original->children.size()) << original->name;
            for (size_t i = 0; i < original->children.size(); ++i)
                todo.emplace_back(original->children[i].get(), copy->children[i].get());
        }
    }
    // Reads a record, lets change edit its bytes, and stores the result under the same key. When
    // the record is not there yet, change receives the two marker bytes from Record, so a caller
    // making a new record must replace the bytes as a whole.
    void Rewrite(const cKWPersistResourceKey& key, const std::function<void(cBytes&)>& change)
    {
        cBytes bytes = Record(key);
        change(bytes);
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile);
        file->InitDefault();
        file->SetPath(cPXString(FilePath()));
        // Opened for reading and writing, so the file's other records stay as they were saved and
        // the load meets exactly one altered record.
        ASSERT_TRUE(file->Open(true, true));
        ASSERT_TRUE(file->WriteRecord(key, bytes.data(), Uint32(bytes.size())));
        ASSERT_TRUE(file->Close());
    }
};

// The graph has a shared child, a null child, a repeated child and a cycle, so the loader has to
// rebuild identity as well as values.
TEST_F(SaveFile, WritesAnObjectGraphAndReadsBackTheSameObjects)
{
    cKWRefPtr<cTestNode> city = Node(1, "city");
    cKWRefPtr<cTestNode> left = Node(2, "left");
    cKWRefPtr<cTestNode> right = Node(3, "right", kTestOtherNodeClass);
    cKWRefPtr<cTestNode> shared = Node(4, "shared", kTestOtherNodeClass);
    // left appears at places 0 and 3 around a null at 2. On loading, both places must hold the
    // same object and the null must keep its position.
    city->children = {left, right, nullptr, left};
    left->children = {shared};
    right->children = {shared};
    // Closes the cycle city, left, shared, city. A save that followed references without noting
    // what it had met would not come to an end.
    shared->children = {city};
    ASSERT_TRUE(Save({city}));
    for (cTestNode* node : {city.get(), left.get(), right.get(), shared.get()})
        EXPECT_EQ(node->writes, 1) << node->name << " is stored once";
    EXPECT_EQ(progress.words.back(), 100u);
    // Cuts the cycle in the saved graph, which would otherwise keep its own reference counts above
    // zero after the test. It has to wait until Save has written the reference to city.
    shared->children.clear();

    cNodes roots;
    ASSERT_TRUE(Load(roots));
    ASSERT_EQ(roots.size(), 1u);
    cTestNode* back = roots[0];
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, city.get());
    EXPECT_EQ(back->name, "city");
    ASSERT_EQ(back->children.size(), 4u);
    EXPECT_EQ(back->children[0]->name, "left");
    EXPECT_EQ(back->children[1]->name, "right");
    EXPECT_EQ(back->children[1]->GetClassID(), kTestOtherNodeClass);
    EXPECT_EQ(back->children[2], nullptr);
    EXPECT_EQ(back->children[3], back->children[0]) << "one object for both references";
    cTestNode* sharedBack = back->children[0]->children[0];
    EXPECT_EQ(sharedBack, back->children[1]->children[0].get());
    EXPECT_EQ(sharedBack->value, 4u);
    EXPECT_EQ(sharedBack->children[0], back) << "the cycle closes on the same object";
    // Four objects for a graph with nine references, one of them null, if the root is counted too:
    // references must find objects already made rather than make new ones. The reads counter then
    // shows that each was filled just once.
    EXPECT_EQ(com.made.size(), 4u);
    for (const cKWRefPtr<cTestNode>& node : com.made)
        EXPECT_EQ(node->reads, 1) << node->name;
}

// Pins the byte layout that the damage tests below rely on when they alter words at fixed offsets.
TEST_F(SaveFile, StoresEntriesFramedBySizeAndChecksum)
{
    // A node with no name and no children gives the smallest entry, so the sizes below can be
    // worked out by hand.
    cKWRefPtr<cTestNode> empty = Node(0, "");
    ASSERT_TRUE(Save({empty, empty, nullptr}));

    const cBytes roots = Record(kRootsKey);
    // A count word, then two references of eight bytes each, an id followed by a class id, then
    // the null as a single zero word: 24 bytes. This puts the ids at 4 and 12, the first class at
    // 8 and the null at 20.
    ASSERT_EQ(roots.size(), 4u + 8 + 8 + 4);
    EXPECT_EQ(_Word(roots, 4), _Word(roots, 12)) << "the same id for the same object";
    EXPECT_EQ(_Word(roots, 8), kTestNodeClass);
    EXPECT_EQ(_Word(roots, 20), 0u) << "a null reference is one word";

    const cBytes entries = Record(kNodeClassKey);
    // Twelve bytes of framing (size, checksum, id) and twelve for the empty node's own data. One
    // entry only, although the roots refer to the node twice.
    ASSERT_EQ(entries.size(), 12u + 12);
    // The stored size counts the whole entry with its framing, so adding it to an entry's offset
    // gives the offset of the next entry.
    EXPECT_EQ(_Word(entries, 0), 24u);
    // The checksum covers everything behind the size and checksum words, here 24 - 8 = 16 bytes.
    // The id is included, so changing an id calls for a new checksum too.
    EXPECT_EQ(_Word(entries, 4), PXCRC32(entries.data() + 8, 16));
    EXPECT_EQ(_Word(entries, 8), _Word(roots, 4));

    const cBytes table = Record(kTableKey);
    // Three words of header (version, number of classes, entries written), then a class id and an
    // object count for each class: 12 + 8 = 20 bytes with one class. A second class would have its
    // id at offset 20.
    ASSERT_EQ(table.size(), 20u);
    EXPECT_EQ(_Word(table, 0), 1u);
    EXPECT_EQ(_Word(table, 4), 1u);
    EXPECT_EQ(_Word(table, 8), 1u);
    EXPECT_EQ(_Word(table, 12), kTestNodeClass);
    EXPECT_EQ(_Word(table, 16), 1u);
}

// Ids go to objects in the order they are first met, and an object met again, however many
// objects came between, keeps its id: below, at and well past the sizes where the save's index
// of objects grows, and in an index that starts as large as the last save's grew.
TEST_F(SaveFile, GivesEachObjectOneIdInTheOrderFirstMet)
{
    for (const Uint32 count : {1u, 31u, 32u, 33u, 2500u, 1u, 33u, 5000u})
    {
        SCOPED_TRACE(count);
        cNodes nodes;
        for (Uint32 i = 0; i < count; ++i)
            nodes.push_back(Node(i, "n"));
        // Each node, then one met before it again.
        cNodes roots;
        for (Uint32 i = 0; i < count; ++i)
        {
            roots.push_back(nodes[i]);
            // The second of each pair refers back to an object met earlier, or, for i = 0, to the
            // one just met. For i = 5 it is node 2, and the distance grows with i.
            roots.push_back(nodes[i / 2]);
        }
        ASSERT_TRUE(Save(roots));
        const cBytes words = Record(kRootsKey);
        // One count word, then two references of eight bytes for each node, hence 16 bytes per
        // pair.
        ASSERT_EQ(words.size(), 4u + 16u * count);
        for (Uint32 i = 0; i < count; ++i)
        {
            // Ids start at 1, which leaves 0 free to mean a null reference. For i = 5, the word at
            // 84 is 6 for the node itself and the word at 92 is 3 for node 2.
            EXPECT_EQ(_Word(words, 4 + 16 * i), i + 1) << i;
            EXPECT_EQ(_Word(words, 12 + 16 * i), i / 2 + 1) << i;
        }
        cNodes loaded;
        ASSERT_TRUE(Load(loaded));
        ASSERT_EQ(loaded.size(), roots.size());
        // Node i / 2 first stands at index i / 2 * 2 of the roots. For i = 5, loaded[11] must be
        // the very object in loaded[4]; the integer division comes first, so the expression is not
        // simply i.
        for (Uint32 i = 0; i < count; ++i)
            EXPECT_EQ(loaded[2 * i + 1], loaded[i / 2 * 2]) << i;
        com.Forget();
    }
}

// An entry is checked against its checksum wherever its bytes lie: in memory for a record packed
// small, in the file for a large record stored plain, and while saving in the temporary file
// that a record moves to once it grows past its limit.
TEST_F(SaveFile, EntriesAreCheckedWhereverTheirBytesLie)
{
    // A fixed seed makes the noise the same on each run, so whether a record packs small does not
    // change from run to run.
    std::mt19937 generator(11);
    const auto text = [&](bool noise, size_t size, Uint32 i)
    {
        std::string made(size, char('a' + i % 26));
        // Noise bytes run from 1 to 255, so a name never holds a zero byte. Without noise the name
        // is one repeated letter, which packs to very little.
        if (noise)
            for (char& c : made)
                c = char(1 + generator() % 255);
        return made;
    };
    // kind is what a reader of the finished record should report. The temporary file of the third
    // case exists only during the save: its repeated letters pack small, so the record is read
    // from memory like the first.
    const struct
    {
        const char* name;
        Uint32 count;
        size_t nameSize;
        bool noise;
        Uint32 kind;
    } cases[] = {
        {"packed small", 200, 40, false, kKWDBPackedRecordMemory},
        {"stored plain", 20, 5000, true, kKWDBPackedRecordFile},
        {"moved to a temporary file while saving", 420, 5000, false, kKWDBPackedRecordMemory},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        cNodes saved;
        for (Uint32 i = 0; i < test.count; ++i)
            saved.push_back(Node(i, text(test.noise, test.nameSize, i)));
        ASSERT_TRUE(Save(saved));
        const size_t stored = Record(kNodeClassKey).size();
        // Only the third case may reach the limit: 420 names of 5000 bytes come to 2,100,000,
        // against 100,000 for the second case and 8,000 for the first. If kSpillSize changes, the
        // counts here must change with it.
        EXPECT_EQ(stored >= cKWDBPackedReadWriteRecord::kSpillSize, test.count == 420) << stored;
        {
            // The inner block releases the record and the segment before the file is loaded and
            // then rewritten below.
            cSaveFilePtr segment = Opened(false);
            cKWRefPtr<cIKWReadRecord> record;
            ASSERT_TRUE(segment->OpenReadRecord(&kNodeClassKey, record.AsOutParam()));
            // Confirms that the case really takes the storage path it is named for; without this,
            // a change in packing could leave a path untested while the test still passed.
            const auto* packed = dynamic_cast<cKWDBPackedRecord*>(record->GetTypedRecord());
            ASSERT_NE(packed, nullptr);
            EXPECT_EQ(packed->GetKind(), test.kind);
            EXPECT_TRUE(segment->CloseReadRecord(record));
        }
        cNodes loaded;
        ASSERT_TRUE(Load(loaded));
        ExpectSameGraph(saved, loaded);
        com.Forget();

        // The last byte of the last entry: its bytes are checked up to their end.
        Rewrite(kNodeClassKey, [](cBytes& b) { b.back() ^= 1; });
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(loaded));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("entry checksum mismatch"), std::string::npos) << log;
        com.Forget();
    }
}

TEST_F(SaveFile, RejectsDamagedFilesWithAnErrorNamingTheRecord)
{
    // Each case alters one record of a file holding a root of one class and a child of the other.
    // In an entry record, word 0 is the first entry's size, and byte 13 lies in the object's data
    // behind the 12 framing bytes. In the table, word 16 is the first class's count and word 20
    // the second class's id. In the roots, word 8 is the first reference's class.
    struct cCase
    {
        const char* name;
        cKWPersistResourceKey key;
        std::function<void(cBytes&)> change;
        // The key as the log should print it, its type, group and third number in hex. It can
        // differ from the record that was altered: a wrong count in the table shows up only when
        // the class's own record is read.
        const char* record;
        const char* error;
    } cases[] = {
        {"truncated entry", kNodeClassKey, [](cBytes& b) { b.resize(b.size() - 3); },
         "7e5a5001 299b2d1b 00000000", "entry size beyond the record"},
        {"entry size beyond the record", kNodeClassKey,
         [](cBytes& b) { _SetWord(b, 0, 0x7fffffff); }, "7e5a5001 299b2d1b 00000000",
         "entry size beyond the record"},
        {"entry size below its header", kNodeClassKey, [](cBytes& b) { _SetWord(b, 0, 4); },
         "7e5a5001 299b2d1b 00000000", "entry size beyond the record"},
        {"record ends before its entries", kNodeClassKey, [](cBytes& b) { b.resize(2); },
         "7e5a5001 299b2d1b 00000000", "record ends before its entries"},
        {"changed data", kNodeClassKey, [](cBytes& b) { b[13] ^= 1; }, "7e5a5001 299b2d1b 00000000",
         "entry checksum mismatch"},
        {"changed data of the child's class", kOtherClassKey, [](cBytes& b) { b[13] ^= 1; },
         "7e5a5002 299b2d1b 00000000", "entry checksum mismatch"},
        {"unknown version", kTableKey, [](cBytes& b) { _SetWord(b, 0, 2); },
         "499b23fe 299b2d1b 00000000", "unknown version"},
        {"class count beyond the record", kTableKey, [](cBytes& b) { _SetWord(b, 4, 1000000); },
         "499b23fe 299b2d1b 00000000", "class count beyond the record"},
        {"truncated table", kTableKey, [](cBytes& b) { b.resize(6); }, "499b23fe 299b2d1b 00000000",
         "truncated"},
        {"object count too large", kTableKey, [](cBytes& b) { _SetWord(b, 16, 10000000); },
         "7e5a5001 299b2d1b 00000000", "object count too large"},
        {"more objects claimed than stored", kTableKey, [](cBytes& b) { _SetWord(b, 16, 3); },
         "7e5a5001 299b2d1b 00000000", "record ends before its entries"},
        {"class that cannot be made", kTableKey,
         [](cBytes& b) { _SetWord(b, 20, kTestRefusingClass); }, "7e5a5003 299b2d1b 00000000",
         "could not create an object of the class"},
        {"reference to a class not in the table", kRootsKey,
         [](cBytes& b) { _SetWord(b, 8, 0x7e5a5999); }, "7e5a5999 299b2d1b 00000000",
         "class not in the object table"},
    };
    // With loadNow the child's entry is read while the root is still being read; otherwise it is
    // read with its class. Damage must be reported alike on both paths.
    for (const bool loadNow : {false, true})
        for (const cCase& test : cases)
        {
            SCOPED_TRACE(test.name);
            SCOPED_TRACE(loadNow ? "children loaded now" : "children loaded with their class");
            com.loadNow = loadNow;
            cKWRefPtr<cTestNode> root = Node(7, "root");
            root->children = {Node(8, "child", kTestOtherNodeClass)};
            ASSERT_TRUE(Save({root}));
            // Picks out the one case that needs a second record. Its change only renames the
            // second class in the table, so entries must also exist under the new class id, or the
            // load would fail for lack of them instead.
            if (test.key == kTableKey && std::string(test.record).rfind("7e5a5003", 0) == 0)
            {
                // The other class's record is moved under the class that refuses to be made.
                const cKWPersistResourceKey other(kTestOtherNodeClass, kSaveObjectGroup, 0);
                const cBytes entries = Record(other);
                Rewrite(cKWPersistResourceKey(kTestRefusingClass, kSaveObjectGroup, 0),
                        [&](cBytes& b) { b = entries; });
            }
            Rewrite(test.key, test.change);

            // Capturing starts after the save and the rewrites, so the log holds only what the
            // load wrote. Each capture must be fetched before the next begins, as gtest allows one
            // at a time.
            testing::internal::CaptureStderr();
            cNodes roots;
            EXPECT_FALSE(Load(roots));
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find(test.record), std::string::npos) << log;
            EXPECT_NE(log.find(test.error), std::string::npos) << log;
            com.Forget();
        }
}

TEST_F(SaveFile, AMissingTableFailsTheLoad)
{
    // With no roots, no object gets an id, so the file has a roots record but no table. Loading
    // such a file is an error, not an empty result.
    ASSERT_TRUE(Save({}));
    EXPECT_EQ(Record(kTableKey), (cBytes{0xde, 0xad})) << "nothing registered, no table written";
    testing::internal::CaptureStderr();
    cNodes roots;
    EXPECT_FALSE(Load(roots));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no object table"), std::string::npos);

    cSaveFilePtr segment = Opened(false);
    EXPECT_FALSE(segment->LoadObjects()) << "a second load is refused";
}

TEST_F(SaveFile, AnObjectThatFailsToWriteIsLeftOutAndTheLoadReportsIt)
{
    // One round makes the node's writing throw, the other makes it report failure. Both must end
    // the same way: the save succeeds without that entry.
    for (const bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "throws" : "fails");
        cKWRefPtr<cTestNode> root = Node(1, "root");
        cKWRefPtr<cTestNode> bad = Node(2, "bad");
        cKWRefPtr<cTestNode> after = Node(3, "after");
        root->children = {bad, after};
        (throws ? bad->throwOnWrite : bad->failWrite) = true;
        ASSERT_TRUE(Save({root}));
        // The two numbers part when an entry is left out: word 8 counts the entries that reached
        // the file, while word 16 counts the class's objects that were given ids. The loader
        // expects three entries, finds two, and reports the record as ending early.
        EXPECT_EQ(_Word(Record(kTableKey), 8), 2u) << "two entries written";
        EXPECT_EQ(_Word(Record(kTableKey), 16), 3u) << "three objects counted";

        testing::internal::CaptureStderr();
        cNodes roots;
        EXPECT_FALSE(Load(roots));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("record ends before its entries"),
                  std::string::npos);
        // Load hands over its roots even when it answers false, which lets the test look at what
        // did survive.
        ASSERT_EQ(roots.size(), 1u);
        EXPECT_EQ(roots[0]->children[1]->name, "after") << "the entry behind it is intact";
        com.Forget();
    }
}

// An object that refuses its data on reading fails the load, whichever class it is of and also
// when a reference reads it early, as an exception would; the other classes are still read.
TEST_F(SaveFile, AnObjectThatRefusesItsDataFailsTheLoad)
{
    // The refusing object shares the root's class in one round and the class of the good child in
    // the other, so the good child is checked both with and without a refusing neighbour in its
    // record.
    for (const Uint32 classId : {kTestNodeClass, kTestOtherNodeClass})
        for (const bool loadNow : {false, true})
        {
            SCOPED_TRACE(testing::Message() << classId << (loadNow ? " loaded now" : ""));
            com.loadNow = loadNow;
            cKWRefPtr<cTestNode> city = Node(1, "city");
            cKWRefPtr<cTestNode> other = Node(2, "other", kTestOtherNodeClass);
            cKWRefPtr<cTestNode> refusing = Node(3, "refusing", classId);
            // More children than a node reads back: its reading answers false.
            refusing->children.resize(cTestNode::kMaxChildren + 1);
            city->children = {other, refusing};
            // Writing does not mind the long list, so the save succeeds and the entry is whole
            // with a valid checksum. The failure can then come only from the object's own reading.
            ASSERT_TRUE(Save({city}));
            com.Forget();

            cNodes roots;
            EXPECT_FALSE(Load(roots));
            bool otherRead = false;
            // The node is searched for by name, since the order in which objects are made is not
            // what this test is about.
            for (const cKWRefPtr<cTestNode>& node : com.made)
                otherRead = otherRead || (node->name == "other" && node->reads == 1);
            EXPECT_TRUE(otherRead) << "the good objects are still read";
            com.Forget();
        }
}

TEST_F(SaveFile, ReportsProgressAtEverySecondPercent)
{
    // A word is sent when the whole percent is at least two above the last one sent. So 1.9 counts
    // as 1 and sends nothing, 2.0 sends 2, 3.9 counts as 3 and sends nothing, and 4.0 sends 4. The
    // stored value is the last step, limited to 0 to 100 but not rounded. In the last case 10 goes
    // back without sending, and 51 is only one above the 50 sent before.
    struct cCase
    {
        std::vector<Float32> steps;
        std::vector<Uint32> words;
        Float32 stored;
    } cases[] = {
        {{1.9f, 2.0f, 3.9f, 4.0f}, {2, 4}, 4.0f},
        {{1.5f, 3.5f}, {3}, 3.5f},
        {{150.0f}, {100}, 100.0f},
        {{-5.0f}, {}, 0.0f},
        {{50.0f, 10.0f, 51.0f}, {50}, 51.0f},
    };
    for (const cCase& test : cases)
    {
        // A new segment for each case, so the last percent sent does not carry over from the case
        // before.
        cSaveFilePtr segment = Segment();
        progress.words.clear();
        for (Float32 step : test.steps)
            segment->SetProgress(step);
        EXPECT_EQ(progress.words, test.words);
        EXPECT_EQ(segment->GetProgress(), test.stored);
    }
    cSaveFilePtr segment = Opened(true);
    segment->SetProgress(60.0f);
    segment->Close();
    ASSERT_TRUE(segment->Open(false, true));
    EXPECT_EQ(segment->GetProgress(), 0.0f) << "a new open starts again";
}

TEST_F(SaveFile, SavesOnceWhateverClosesIt)
{
    // One node is saved through two segments, so writes adds up over both: 1 after the first
    // block, 2 after the second.
    cKWRefPtr<cTestNode> node = Node(5, "five");
    {
        cSaveFilePtr segment = Segment();
        EXPECT_TRUE(segment->Close()) << "not open";
        ASSERT_TRUE(segment->Open(false, true));
        EXPECT_FALSE(segment->LoadObjects()) << "open for writing";
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
        // Count first, then the references: this is the layout Load expects of the roots record,
        // which is why it can read the second file below.
        record->WriteUint32(1);
        record->WriteObjectRef(node);
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        EXPECT_TRUE(segment->SaveObjects());
        // The repeated call succeeds without writing anything, and neither does the Close after
        // it, as the writes count shows.
        EXPECT_TRUE(segment->SaveObjects());
        EXPECT_TRUE(segment->Close());
        EXPECT_EQ(node->writes, 1);
    }
    {
        // Released while open and unsaved: the objects are saved before the file closes.
        cSaveFilePtr segment = Opened(true, "dropped.vyr");
        // Declared after the segment and therefore destroyed before it, so the segment is the last
        // to go when the block ends.
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
        record->WriteUint32(1);
        record->WriteObjectRef(node);
        ASSERT_TRUE(segment->CloseWriteRecord(record));
    }
    EXPECT_EQ(node->writes, 2);
    cNodes roots;
    ASSERT_TRUE(Load(roots, "dropped.vyr"));
    EXPECT_EQ(roots[0]->name, "five");

    cSaveFilePtr reading = Opened(false, "dropped.vyr");
    EXPECT_TRUE(reading->SaveObjects()) << "nothing to save when reading";
    // After Shutdown the object table is gone, and both LoadObjects and SaveObjects answer false
    // instead of reaching for it.
    reading->Shutdown();
    EXPECT_EQ(reading->GetObjectTable(), nullptr);
    EXPECT_FALSE(reading->LoadObjects());
    EXPECT_FALSE(reading->SaveObjects());
}

// The table of one segment is closed and opened again, for writing and for reading in turn, and
// each time starts afresh.
TEST_F(SaveFile, OneSegmentSavesAndLoadsAgainAfterClosing)
{
    cSaveFilePtr segment = Segment();
    // A smaller round stands between two larger ones, so ids or objects left over from 300 would
    // show up in the round of 40.
    for (const Uint32 count : {300u, 40u, 500u})
    {
        SCOPED_TRACE(count);
        cNodes saved;
        for (Uint32 i = 0; i < count; ++i)
            saved.push_back(
                Node(i, "n" + std::to_string(i), i % 2 ? kTestNodeClass : kTestOtherNodeClass));
        // Links the nodes into a ring, with the last one referring to the first: for 300 nodes,
        // 299 refers to 0. Classes alternate, so each reference crosses into the other class.
        for (Uint32 i = 0; i < count; ++i)
            saved[i]->children = {saved[(i + 1) % count]};
        ASSERT_TRUE(segment->Open(false, true));
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
        record->WriteUint32(count);
        for (const cKWRefPtr<cTestNode>& node : saved)
            record->WriteObjectRef(node);
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());

        ASSERT_TRUE(segment->Open(true, false));
        // The objects must be loaded before the roots are read, as the references in the roots are
        // looked up among them.
        ASSERT_TRUE(segment->LoadObjects());
        cKWRefPtr<cIKWReadRecord> reading;
        ASSERT_TRUE(segment->OpenReadRecord(&kRootsKey, reading.AsOutParam()));
        Uint32 read = 0;
        reading->ReadUint32(&read);
        ASSERT_EQ(read, count);
        cNodes loaded;
        for (Uint32 i = 0; i < count; ++i)
        {
            cKWRefPtr<cIKWSerializableObject> object;
            ASSERT_TRUE(reading->ReadObjectRef(object.AsOutParam(), false));
            // loaded holds counted references of its own, so the nodes outlive the segment's Close
            // and can be compared after it.
            loaded.push_back(static_cast<cTestNode*>(object.get()));
        }
        ASSERT_TRUE(segment->CloseReadRecord(reading));
        ASSERT_TRUE(segment->Close());
        ExpectSameGraph(saved, loaded);
        EXPECT_EQ(com.made.size(), count);
        com.Forget();
        // Opens the ring again, since nodes that refer to each other in a circle would never reach
        // a count of zero.
        for (const cKWRefPtr<cTestNode>& node : saved)
            node->children.clear();
    }
}

TEST_F(SaveFile, EachObjectIsReadOnceAndEveryReferenceFindsIt)
{
    // roots is what gets saved. all owns every node built, including those reached only through
    // children, so the makers can pass plain pointers around, and its size tells how many objects
    // the load should make.
    struct cGraph
    {
        cNodes roots;
        cNodes all;
    };
    using cMaker = std::function<cTestNode*(Uint32, Uint32)>;
    // A root whose children all refer to one object, which is a root as well.
    const auto SharedBy = [](Uint32 sharedClass, Uint32 childClass)
    {
        // Captures by value, because the returned function runs after SharedBy has returned and
        // its parameters are gone.
        return [=](cGraph& g, const cMaker& node)
        {
            cTestNode* shared = node(9, sharedClass);
            cTestNode* root = node(1, kTestNodeClass);
            for (Uint32 i = 2; i < 5; ++i)
            {
                root->children.push_back(node(i, childClass));
                root->children.back()->children = {shared, nullptr};
            }
            // The shared object is a root too, so it is reached both directly and through the
            // three children, yet must be made and read once.
            g.roots = {root, shared};
        };
    };
    struct cCase
    {
        const char* name;
        std::function<void(cGraph&, const cMaker&)> build;
        // Set where some object can reach itself. In such a graph, at least one object has to be
        // read while a child of it is still unread, so the unreadChildren check below is left out.
        bool cyclic;
    } cases[] = {
        {"an object of the later class shared by several",
         SharedBy(kTestOtherNodeClass, kTestNodeClass), false},
        {"an object of the earlier class shared by several",
         SharedBy(kTestNodeClass, kTestOtherNodeClass), false},
        {"a chain within one class",
         [](cGraph& g, const auto& node)
         {
             // Each new node refers to the one before it, giving 5, 4, 3, 2, 1 from the root down.
             // The root thus has the highest value, and reaching its data needs the whole chain
             // behind it.
             cTestNode* last = node(1, kTestNodeClass);
             for (Uint32 i = 2; i < 6; ++i)
             {
                 cTestNode* next = node(i, kTestNodeClass);
                 next->children = {last};
                 last = next;
             }
             g.roots = {last};
         },
         false},
        {"a cycle across both classes",
         [](cGraph& g, const auto& node)
         {
             cTestNode* a = node(1, kTestNodeClass);
             cTestNode* b = node(2, kTestOtherNodeClass);
             cTestNode* c = node(3, kTestNodeClass);
             a->children = {b};
             b->children = {a};
             // c refers to itself as well as to b, the shortest possible cycle alongside the one
             // between a and b.
             c->children = {b, c};
             g.roots = {c};
         },
         true},
        {"many objects linked across both classes",
         [](cGraph& g, const auto& node)
         {
             // Links run both ways through the ids: i / 2 points back, kCount - 1 - i points to
             // the mirrored node, and the hub is shared by all. Node 0 is its own first child,
             // since 0 / 2 is 0. With the hub, 2001 objects are made.
             constexpr Uint32 kCount = 2000;
             cTestNode* hub = node(0, kTestOtherNodeClass);
             cNodes nodes;
             for (Uint32 i = 0; i < kCount; ++i)
                 nodes.push_back(node(i + 1, i % 3 ? kTestNodeClass : kTestOtherNodeClass));
             for (Uint32 i = 0; i < kCount; ++i)
                 nodes[i]->children = {nodes[i / 2], nodes[kCount - 1 - i], hub};
             g.roots = nodes;
         },
         true},
    };
    for (const bool loadNow : {false, true})
        for (const cCase& test : cases)
        {
            SCOPED_TRACE(test.name);
            SCOPED_TRACE(loadNow ? "children loaded now" : "children loaded with their class");
            cGraph graph;
            test.build(graph,
                       [&](Uint32 value, Uint32 classId)
                       {
                           graph.all.push_back(Node(value, "n" + std::to_string(value), classId));
                           return graph.all.back().get();
                       });
            ASSERT_TRUE(Save(graph.roots));
            com.loadNow = loadNow;
            cNodes roots;
            ASSERT_TRUE(Load(roots));
            ExpectSameGraph(graph.roots, roots);
            EXPECT_EQ(com.made.size(), graph.all.size());
            for (const cKWRefPtr<cTestNode>& node : com.made)
            {
                EXPECT_EQ(node->reads, 1) << node->name;
                // In a graph without cycles an order exists in which children come first, and the
                // loader is held to it in both modes.
                if (!test.cyclic)
                    EXPECT_EQ(node->unreadChildren, 0) << node->name << " saw its children read";
            }
            com.Forget();
            // Breaks the cycles among the saved nodes so that they are freed when graph goes out
            // of scope.
            for (const cKWRefPtr<cTestNode>& node : graph.all)
                node->children.clear();
        }
}

TEST_F(SaveFile, EntriesStoredOutOfIdOrderLoadAlike)
{
    for (const bool loadNow : {false, true})
    {
        SCOPED_TRACE(loadNow ? "children loaded now" : "children loaded with their class");
        cKWRefPtr<cTestNode> root = Node(1, "root");
        root->children = {Node(2, "first", kTestOtherNodeClass),
                          Node(3, "second", kTestOtherNodeClass), nullptr};
        // The third child repeats the first, so one of the entries that change places is also
        // referenced twice.
        root->children[2] = root->children[0];
        ASSERT_TRUE(Save({root}));
        Rewrite(kOtherClassKey,
                [](cBytes& b)
                {
                    // The first entry's size is also where the second one begins, so the record
                    // can be cut there and its halves exchanged. No checksum needs renewing, as
                    // each covers only its own entry.
                    const Uint32 firstSize = _Word(b, 0);
                    cBytes swapped(b.begin() + firstSize, b.end());
                    swapped.insert(swapped.end(), b.begin(), b.begin() + firstSize);
                    b = swapped;
                });
        const cBytes entries = Record(kOtherClassKey);
        // Checks that the swap took effect: the id now at the front is larger than the one behind
        // it. The second id is found by stepping over the first entry's size and then 8 bytes to
        // the id.
        ASSERT_GT(_Word(entries, 8), _Word(entries, _Word(entries, 0) + 8));
        com.loadNow = loadNow;
        cNodes roots;
        ASSERT_TRUE(Load(roots));
        ExpectSameGraph({root}, roots);
        for (const cKWRefPtr<cTestNode>& node : com.made)
            EXPECT_EQ(node->reads, 1) << node->name;
        com.Forget();
    }
}

// Of two entries with one id the first is read; the object whose entry was taken over is made
// when referenced but reads nothing.
TEST_F(SaveFile, AnIdStoredTwiceIsReadFromItsFirstEntry)
{
    for (const bool loadNow : {false, true})
    {
        SCOPED_TRACE(loadNow ? "children loaded now" : "children loaded with their class");
        cKWRefPtr<cTestNode> root = Node(1, "root");
        root->children = {Node(2, "first", kTestOtherNodeClass),
                          Node(3, "second", kTestOtherNodeClass)};
        ASSERT_TRUE(Save({root}));
        Rewrite(kOtherClassKey,
                [](cBytes& b)
                {
                    // The first entry's size is the offset of the second, where its own size,
                    // checksum and id follow at 0, 4 and 8.
                    const Uint32 second = _Word(b, 0);
                    const Uint32 secondSize = _Word(b, second);
                    _SetWord(b, second + 8, _Word(b, 8));
                    // The id is part of the checked bytes, so the checksum is made anew over the
                    // entry less its first 8 bytes. It must come after the id is set; otherwise
                    // the load would stop at a mismatch and never meet the double id.
                    _SetWord(b, second + 4, PXCRC32(b.data() + second + 8, secondSize - 8));
                });
        const cBytes entries = Record(kOtherClassKey);
        ASSERT_EQ(_Word(entries, 8), _Word(entries, _Word(entries, 0) + 8));
        com.loadNow = loadNow;
        cNodes roots;
        ASSERT_TRUE(Load(roots));
        ASSERT_EQ(roots.size(), 1u);
        ASSERT_EQ(roots[0]->children.size(), 2u);
        const cTestNode* first = static_cast<cTestNode*>(roots[0]->children[0].get());
        const cTestNode* second = static_cast<cTestNode*>(roots[0]->children[1].get());
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->name, "first");
        EXPECT_EQ(first->reads, 1);
        // The root's reference still carries the second id and its class, which is enough to make
        // the object. No entry bears that id any more, so nothing fills it.
        EXPECT_EQ(second->reads, 0);
        EXPECT_EQ(second->GetClassID(), kTestOtherNodeClass);
        com.Forget();
    }
}

TEST_F(SaveFile, LoadingNowAfterTheLoadReadsNoObjectAgain)
{
    ASSERT_TRUE(Save({Node(9, "nine")}));
    cSaveFilePtr segment = Opened(false);
    cKWRefPtr<cIKWReadRecord> record;
    ASSERT_TRUE(segment->OpenReadRecord(&kRootsKey, record.AsOutParam()));
    Uint32 count = 0;
    record->ReadUint32(&count);
    cKWRefPtr<cIKWSerializableObject> object;
    // Before LoadObjects there is nothing to look the id up in, so the reference fails and the
    // record fails with it. Closing then answers false, but the key can be opened again.
    EXPECT_FALSE(record->ReadObjectRef(object.AsOutParam(), false)) << "before the objects load";
    EXPECT_FALSE(segment->CloseReadRecord(record)) << "the record failed";
    ASSERT_TRUE(segment->LoadObjects());
    ASSERT_TRUE(segment->OpenReadRecord(&kRootsKey, record.AsOutParam()));
    record->ReadUint32(&count);
    // Asking for the object to be loaded now must change nothing here: it was read by LoadObjects,
    // and reads stays at 1.
    ASSERT_TRUE(record->ReadObjectRef(object.AsOutParam(), true));
    EXPECT_EQ(static_cast<cTestNode*>(object.get())->reads, 1);
    EXPECT_TRUE(segment->CloseReadRecord(record));
}

// Every kind of single value reads back as written, from a record held in memory and from one
// too large and too random to be held so, which is read from the file as it goes.
TEST_F(SaveFile, ValuesReadBackFromRecordsInMemoryAndFromTheFile)
{
    const cKWPersistResourceKey kSmall(0x7e5a6001, 0x7e5a6002, 2);
    const cKWPersistResourceKey kLarge(0x7e5a6001, 0x7e5a6002, 3);
    std::mt19937 generator(7);
    // Random bytes do not pack, so 5000 of them ahead of the values keep the large record in the
    // file. The small record holds just the 42 bytes of the values.
    std::string noise(5000, '\0');
    for (char& c : noise)
        c = char(generator());
    {
        cSaveFilePtr segment = Opened(true);
        for (const auto& [key, padding] :
             {std::pair(kSmall, std::string()), std::pair(kLarge, noise)})
        {
            cKWRefPtr<cIKWWriteRecord> record;
            ASSERT_TRUE(segment->OpenWriteRecord(&key, record.AsOutParam(), true));
            record->WriteBytes(padding.data(), Uint32(padding.size()));
            // Signed and unsigned values of each width come in pairs with the top bit set, so a
            // read that extends the sign wrongly or takes the wrong width shows up. The
            // floating-point values are exact in binary, so they can be compared for equality.
            record->WriteSint8(-8);
            record->WriteUint8(0xf8);
            record->WriteSint16(-1600);
            record->WriteUint16(0xf016);
            record->WriteSint32(-320000);
            record->WriteUint32(0xf0000032);
            record->WriteSint64(-6400000000);
            record->WriteUint64(0xf000000000000064);
            record->WriteFloat32(3.25f);
            record->WriteFloat64(-6.125);
            ASSERT_FALSE(record->IsFailed());
            ASSERT_TRUE(segment->CloseWriteRecord(record));
        }
        ASSERT_TRUE(segment->Close());
    }
    cSaveFilePtr segment = Opened(false);
    const struct
    {
        cKWPersistResourceKey key;
        Uint32 skip;
        Uint32 kind;
    } kRecords[] = {{kSmall, 0, kKWDBPackedRecordMemory}, {kLarge, 5000, kKWDBPackedRecordFile}};
    for (const auto& [key, skip, kind] : kRecords)
    {
        SCOPED_TRACE(skip);
        cKWRefPtr<cIKWReadRecord> record;
        ASSERT_TRUE(segment->OpenReadRecord(&key, record.AsOutParam()));
        const auto* packed = dynamic_cast<cKWDBPackedRecord*>(record->GetTypedRecord());
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->GetKind(), kind);
        // Steps over the padding, by 0 or 5000 bytes, so that both records stand at the same first
        // value.
        ASSERT_TRUE(record->Skip(skip));
        Sint8 s8 = 0;
        Uint8 u8 = 0;
        Sint16 s16 = 0;
        Uint16 u16 = 0;
        Sint32 s32 = 0;
        Uint32 u32 = 0;
        Sint64 s64 = 0;
        Uint64 u64 = 0;
        Float32 f32 = 0;
        Float64 f64 = 0;
        EXPECT_TRUE(record->ReadSint8(&s8) && record->ReadUint8(&u8) && record->ReadSint16(&s16) &&
                    record->ReadUint16(&u16) && record->ReadSint32(&s32) &&
                    record->ReadUint32(&u32) && record->ReadSint64(&s64) &&
                    record->ReadUint64(&u64) && record->ReadFloat32(&f32) &&
                    record->ReadFloat64(&f64));
        EXPECT_EQ(s8, -8);
        EXPECT_EQ(u8, 0xf8);
        EXPECT_EQ(s16, -1600);
        EXPECT_EQ(u16, 0xf016);
        EXPECT_EQ(s32, -320000);
        EXPECT_EQ(u32, 0xf0000032u);
        EXPECT_EQ(s64, -6400000000);
        EXPECT_EQ(u64, 0xf000000000000064u);
        EXPECT_EQ(f32, 3.25f);
        EXPECT_EQ(f64, -6.125);
        // The values were the last bytes, so one more read must fail. u8 keeps its 0xf8, which
        // shows that a failed read leaves the caller's variable alone.
        EXPECT_FALSE(record->ReadUint8(&u8)) << "past the end";
        EXPECT_EQ(u8, 0xf8);
        EXPECT_FALSE(segment->CloseReadRecord(record)) << "the failure is reported";
    }
}

TEST_F(SaveFile, RecordsFailForGoodAfterTheFirstFailure)
{
    cSaveFilePtr segment = Opened(true);
    cKWRefPtr<cIKWWriteRecord> record;
    ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
    // The temporary string lives until the end of this statement, long enough for the call that
    // reads its bytes.
    record->WriteBytes(std::string(10, 'x').data(), 10);
    ASSERT_TRUE(segment->CloseWriteRecord(record));
    // With false as the last argument the existing ten bytes are kept and writing goes on behind
    // them; the opens that pass true start the record anew.
    ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), false));
    EXPECT_EQ(record->GetTypedRecord()->GetPosition(), 10u) << "appends";
    record->WriteString(cPXString(""));
    const std::string text(2500, 's');
    record->WriteBytes(text.data(), Uint32(text.size()));
    record->WriteUint8(0x5a);

    cKWVariant number;
    number.SetUint32(77);
    cKWVariant foreign;
    // progress is not an object the table can store. The write still succeeds and puts a null
    // reference in its place.
    foreign.SetUnknown(&progress);
    EXPECT_TRUE(record->WriteVariant(&number));
    EXPECT_TRUE(record->WriteVariant(&foreign)) << "written as a null reference";
    ASSERT_TRUE(segment->CloseWriteRecord(record));
    segment->Close();

    segment = Opened(false);
    cKWRefPtr<cIKWReadRecord> reader;
    ASSERT_TRUE(segment->OpenReadRecord(&kRootsKey, reader.AsOutParam()));
    char buffer[1] = {'q'};
    EXPECT_TRUE(reader->Skip(10));
    // A buffer of one byte has room for the terminator alone, which is just enough for an empty
    // string. The q put there beforehand shows that the terminator is really written.
    EXPECT_TRUE(reader->ReadCString(buffer, 1));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(reader->Skip(2500));
    Uint8 byte = 0;
    EXPECT_TRUE(reader->ReadUint8(&byte));
    EXPECT_EQ(byte, 0x5a);
    cKWVariant value;
    EXPECT_TRUE(reader->ReadVariant(&value));
    EXPECT_EQ(value.GetType(), cKWVariant::kTypeUint32);
    // The second variant is read as its two raw words instead of through ReadVariant: a tag, then
    // the reference, which is zero for null.
    Uint32 tag = 0;
    EXPECT_TRUE(reader->ReadUint32(&tag));
    EXPECT_EQ(tag, 0xa9bee9acu);
    Uint32 nullRef = 9;
    EXPECT_TRUE(reader->ReadUint32(&nullRef));
    EXPECT_EQ(nullRef, 0u);

    byte = 0x11;
    EXPECT_FALSE(reader->ReadUint8(&byte)) << "past the end";
    EXPECT_TRUE(reader->IsFailed());
    // Moves the underlying record back to where bytes are plentiful. The next read must fail all
    // the same, because the failure is remembered by the read record and not by the position.
    reader->GetTypedRecord()->Seek(0);
    EXPECT_FALSE(reader->ReadUint8(&byte)) << "the failure sticks";
    EXPECT_EQ(byte, 0x11);
    EXPECT_FALSE(segment->CloseReadRecord(reader)) << "closed, and the failure reported";
    // CloseReadRecord leaves the caller's reference in place, so the closed reader can still be
    // asked. It cannot be opened a second time; a new one has to come from the segment.
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_FALSE(reader->Open(segment, &kRootsKey));
}

TEST_F(SaveFile, AnswersItsInterfacesOnOneCount)
{
    cSaveFilePtr segment = Segment();
    void* out = nullptr;
    for (Uint32 iid : {kKWDBSegmentSaveFileIID, kKWDBSegmentIID, kKWDBSegmentPackedFileIID, 1u})
    {
        ASSERT_TRUE(segment->QueryInterface(iid, &out)) << std::hex << iid;
        // Each successful query adds a reference that the caller has to give back, or the segment
        // would outlive the test.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    EXPECT_EQ(segment->GetReservedValue(), 0u);
    cKWRefPtr<cIKWReadRecord> record;
    EXPECT_FALSE(segment->OpenReadRecord(&kRootsKey, record.AsOutParam())) << "not open";
    EXPECT_EQ(record.get(), nullptr);
}

TEST_F(SaveFile, AFlushThatCompactsKeepsSavingEveryObject)
{
    ASSERT_TRUE(Save({Node(1, "first")}));
    {
        // Free space well past the compaction ratio, left for the save file's next flush.
        cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile);
        file->InitDefault();
        file->SetPath(cPXString(FilePath()));
        ASSERT_TRUE(file->Open(true, true));
        const cKWPersistResourceKey junk(0x7e5a6009, 0x7e5a6009, 9);
        const cBytes bytes(20000, 0x5a);
        // 20000 equal bytes would pack to almost nothing and leave hardly any free space, so
        // packing is turned off before the write.
        file->SetCompressAll(false);
        ASSERT_TRUE(file->WriteRecord(junk, bytes.data(), Uint32(bytes.size())));
        // The junk has to reach the file before it is deleted, so that the deletion leaves a gap
        // there.
        ASSERT_TRUE(file->Flush());
        ASSERT_TRUE(file->DeleteRecord(junk));
        // Set before Close, so that closing leaves the gap alone and does not tidy it up before
        // the save file gets to see it.
        file->SetPolicy(kKWDBPolicyReuseFreeSpace);
        ASSERT_TRUE(file->Close());
    }
    const cKWPersistResourceKey laterKey(kRootsKey.type, kRootsKey.group, 2);
    // early is met before the flush, late only after it, and late refers back to early. Ids given
    // before the file is compacted must therefore still hold afterwards.
    cKWRefPtr<cTestNode> early = Node(2, "early");
    early->children = {Node(3, "child")};
    cKWRefPtr<cTestNode> late = Node(4, "late");
    late->children = {early};
    {
        cSaveFilePtr segment = Opened(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(segment->OpenWriteRecord(&kRootsKey, record.AsOutParam(), true));
        record->WriteUint32(1);
        record->WriteObjectRef(early);
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->Flush());
        // The junk alone took 20000 bytes, so a smaller file proves that the gap was closed and
        // the rest of the test runs on a compacted file.
        EXPECT_LT(std::filesystem::file_size(FilePath()), 20000u) << "the flush compacted";
        ASSERT_TRUE(segment->OpenWriteRecord(&laterKey, record.AsOutParam(), true));
        record->WriteObjectRef(late);
        ASSERT_TRUE(segment->CloseWriteRecord(record));
        ASSERT_TRUE(segment->SaveObjects());
        ASSERT_TRUE(segment->Close());
    }
    cNodes roots;
    ASSERT_TRUE(Load(roots));
    ASSERT_EQ(roots.size(), 1u);
    // at throws when the child is missing, which fails the test, where plain indexing would read
    // past the end of an empty list.
    EXPECT_EQ(roots[0]->children.at(0)->name, "child");

    // Load reads only the usual roots record, so the later one is opened by hand, once the objects
    // are loaded. It has no count word, just the single reference.
    cSaveFilePtr segment = Opened(false);
    ASSERT_TRUE(segment->LoadObjects());
    cKWRefPtr<cIKWReadRecord> record;
    ASSERT_TRUE(segment->OpenReadRecord(&laterKey, record.AsOutParam()));
    cKWRefPtr<cIKWSerializableObject> object;
    record->ReadObjectRef(object.AsOutParam(), false);
    ASSERT_FALSE(record->IsFailed());
    auto* back = static_cast<cTestNode*>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "late");
    EXPECT_EQ(back->children.at(0)->name, "early");
    EXPECT_TRUE(segment->CloseReadRecord(record));
}
