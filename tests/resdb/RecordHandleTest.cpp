/*
 * Checks the byte layout of values in save file records by writing them, measuring the result and
 * reading it back. The first two tests open handles and record streams under instance numbers of
 * their own. The others pass lambdas to the fixture's Write and Read: Write opens a record under
 * the next instance number and returns its size, and Read opens the record the latest Write left,
 * so each Read depends on the Write before it. Expected log texts name records by number, which
 * makes the order of writes within a test part of what is checked.
 */
#include "city/cIVYROccupant.h"
#include "framework/cKWTextWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWRecordStreamReader.h"
#include "resdb/cKWRecordStreamWriter.h"
#include "resdb/cKWWriteRecordRef.h"
#include "resdb/cVYROccupantTransform.h"
#include "tests/resdb/SaveFileFixture.h"
#include "util/cKWVariant.h"
#include "util/cPXTimer.h"

#include <cstring>
#include <functional>

namespace
{

// The expected log messages below spell both numbers in hex, as in "record 7e5a7001 7e5a7002", so
// a change here has to reach those strings too.
constexpr Uint32 kHandleType = 0x7e5a7001;
constexpr Uint32 kHandleGroup = 0x7e5a7002;

using cWriter = std::function<void(cIKWWriteRecord&)>;
using cReader = std::function<void(cIKWReadRecord&)>;
using cByteGrid = std::vector<std::vector<Uint8>>;
using cBitGrid = std::vector<std::vector<bool>>;
using cPairs = std::vector<std::pair<Float32, Float32>>;

// Takes the pairs as a curve would.
struct sPairSink
{
    // The count of calls tells a reader that handed over an empty list from one that handed over
    // nothing, which received alone can't show. An empty list is stored like any other but
    // answered with false.
    bool SetPoints(const cPairs& points)
    {
        received = points;
        ++calls;
        return !points.empty();
    }
    cPairs received;
    int calls = 0;
};

} // namespace

class RecordHandles : public cSaveFileTest
{
protected:
    void SetUp() override
    {
        cSaveFileTest::SetUp();
        mSegment = Opened(true);
    }
    void TearDown() override
    {
        // The segment is let go before the base tears down, the reverse of SetUp, so this class
        // holds no reference to it during the base's own cleanup.
        mSegment.Reset();
        cSaveFileTest::TearDown();
    }

    // What the writer puts into a fresh record, in bytes.
    Uint32 Write(const cWriter& write)
    {
        // Raising the number first gives each call a record of its own and leaves mInstance naming
        // that record for Read. The first call in a test writes instance 1.
        const cKWPersistResourceKey key(kHandleType, kHandleGroup, ++mInstance);
        cKWRefPtr<cIKWWriteRecord> record;
        EXPECT_TRUE(mSegment->OpenWriteRecord(&key, record.AsOutParam(), true));
        write(*record);
        // The position is taken while the record is still open. For a record written straight
        // through, it equals the number of bytes written.
        const Uint32 size = record->GetTypedRecord()->GetPosition();
        EXPECT_FALSE(record->IsFailed());
        EXPECT_TRUE(mSegment->CloseWriteRecord(record));
        return size;
    }
    // Reads the last record written; answers whether the whole record was read.
    bool Read(const cReader& read)
    {
        const cKWPersistResourceKey key(kHandleType, kHandleGroup, mInstance);
        cKWRefPtr<cIKWReadRecord> record;
        EXPECT_TRUE(mSegment->OpenReadRecord(&key, record.AsOutParam()));
        read(*record);
        // Both halves are needed: a reader that stops early leaves the position short of the size,
        // and one that asks for too much marks the record failed. They are asked before the record
        // is closed. Tests that stop early on purpose ignore the answer.
        const bool whole = !record->IsFailed() && record->GetTypedRecord()->GetPosition() ==
                                                      record->GetTypedRecord()->GetSize();
        mSegment->CloseReadRecord(record);
        return whole;
    }

    cSaveFilePtr mSegment;
    Uint32 mInstance = 0;
};

TEST_F(RecordHandles, WriteHandlesStartTheirRecordWithTheVersion)
{
    {
        // The inner scope ends the write handle before a read handle opens the same key. The last
        // argument, 7, is the version that comes back as mVersion.
        cKWWriteRecordRef handle(static_cast<cIKWDBSegment*>(mSegment.get()), kHandleType,
                                 kHandleGroup, 1, 7);
        ASSERT_TRUE(handle.IsValid());
        handle.mpRecord->WriteUint32(0x1234);
    }
    cKWReadRecordRef handle(static_cast<cIKWDBSegment*>(mSegment.get()), kHandleType, kHandleGroup,
                            1);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.mVersion, 7);
    Uint32 value = 0;
    // The first value read is 0x1234 and not the version, because the read handle has already
    // taken the version off the front of the record.
    EXPECT_TRUE(handle.mpRecord->ReadUint32(&value));
    EXPECT_EQ(value, 0x1234u);

    // Nothing was written under instance 2. A handle that finds no record is invalid and carries
    // 0xFFFF as its version.
    cKWReadRecordRef missing(static_cast<cIKWDBSegment*>(mSegment.get()), kHandleType, kHandleGroup,
                             2);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.mVersion, 0xFFFF);
    // Record 1 exists, but progress leads to no segment, so the handle is invalid for want of a
    // place to look.
    cKWReadRecordRef foreign(&progress, kHandleType, kHandleGroup, 1);
    EXPECT_FALSE(foreign.IsValid());
    cKWWriteRecordRef nowhere(nullptr, kHandleType, kHandleGroup, 3, 1);
    EXPECT_FALSE(nowhere.IsValid());
}

TEST_F(RecordHandles, RecordStreamsOpenOnTheSegmentOfASaveFileRecord)
{
    cIKWDBSegment* database = mSegment->GetDBSegment();
    {
        cKWRecordStreamWriter writer(database, kHandleType, kHandleGroup, 9, 3);
        ASSERT_TRUE(writer.IsOpen());
        writer.mpRecord->WriteUint8(0x42);
    }
    cKWRefPtr<cIKWReadRecord> record;
    {
        // Record 10 is here so that an open read record can later lead a stream reader to the
        // segment; its content is never looked at.
        cKWWriteRecordRef other(static_cast<cIKWDBSegment*>(mSegment.get()), kHandleType,
                                kHandleGroup, 10, 1);
        // The cast picks the constructor that takes a stream, since a reader can also be built
        // from a segment pointer. A null stream leads to no segment, so the reader stays closed
        // although record 9 exists.
        cKWRecordStreamReader reader(static_cast<cIKWReadStream*>(nullptr), kHandleType,
                                     kHandleGroup, 9);
        EXPECT_FALSE(reader.IsOpen());
    }
    cKWReadRecordRef handle(static_cast<cIKWDBSegment*>(mSegment.get()), kHandleType, kHandleGroup,
                            10);
    ASSERT_TRUE(handle.IsValid());
    // The reader is handed record 10 yet opens record 9: the record passed in serves only as the
    // way to the segment that holds both.
    cKWRecordStreamReader reader(handle.mpRecord.get(), kHandleType, kHandleGroup, 9);
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.mVersion, 3);
    Uint8 byte = 0;
    EXPECT_TRUE(reader.mpRecord->ReadUint8(&byte));
    EXPECT_EQ(byte, 0x42);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());

    cKWRecordStreamReader missing(database, kHandleType, kHandleGroup, 11);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.mVersion, 0xFFFF);
}

TEST_F(RecordHandles, ValuesTakeTheirFixedForms)
{
    cVYROccupantTransform full;
    full.flags = 7;
    full.scale = 2.0f;
    full.translation[1] = 5.0f;
    full.rotation[0][1] = 0.5f;
    full.changeCounter = 200;
    cVYROccupantTransform plain;
    // A grid of 3 by 5 bits takes 23 bytes: two counts of 4 bytes, then a whole byte for each of
    // the 15 bits.
    const std::vector<std::vector<bool>> bits(3, std::vector<bool>(5, true));
    cPXTimer timer(cPXTimer::kSeconds);
    timer.SetCount(42);

    // Each case pairs a writer with the exact number of bytes it has to produce and, where given,
    // a reader that must use up the record. Cases with a null check pin only the size. The null
    // resource is one of them: its writer returns false and still puts down 12 bytes.
    struct cCase
    {
        const char* name;
        cWriter write;
        Uint32 size;
        cReader check;
    } cases[] = {
        {"bool", [](cIKWWriteRecord& r) { r.WriteUint8(5); }, 1,
         [](cIKWReadRecord& r)
         {
             // The stored byte is 5, so this shows that a value other than 1 also reads as true.
             bool value = false;
             VYRReadBool(r, value);
             EXPECT_TRUE(value);
         }},
        {"conditional transform", [&](cIKWWriteRecord& r) { VYRWriteOccupantTransform(r, full); },
         53,
         [&](cIKWReadRecord& r)
         {
             // This form doesn't carry the counter. It was 200 in the transform written, but the
             // one read into ends at 3.
             cVYROccupantTransform back;
             VYRReadOccupantTransform(r, back);
             EXPECT_EQ(back.flags, 7);
             EXPECT_EQ(back.scale, 2.0f);
             EXPECT_EQ(back.translation[1], 5.0f);
             EXPECT_EQ(back.rotation[0][1], 0.5f);
             EXPECT_EQ(back.changeCounter, 3);
         }},
        {"identity transform", [&](cIKWWriteRecord& r) { VYRWriteOccupantTransform(r, plain); }, 1,
         [](cIKWReadRecord& r)
         {
             // The fields start with stale values, so the single stored byte has to reset them
             // all. Reading also counts as a change, which takes the counter from 255 round to 0.
             cVYROccupantTransform back;
             back.flags = 5;
             back.translation[0] = 9.0f;
             back.changeCounter = 255;
             VYRReadOccupantTransform(r, back);
             EXPECT_EQ(back.flags, 0);
             EXPECT_EQ(back.translation[0], 0.0f);
             EXPECT_EQ(back.changeCounter, 0) << "one change, wrapping";
         }},
        {"scale of one",
         [](cIKWWriteRecord& r)
         {
             // One byte of flags and a 4-byte scale make up the 5. The scale keeps its default,
             // and since such a scale changes nothing, the flag is gone after reading: flags is 0,
             // not kScaled.
             cVYROccupantTransform scaled;
             scaled.flags = cVYROccupantTransform::kScaled;
             VYRWriteOccupantTransform(r, scaled);
         },
         5,
         [](cIKWReadRecord& r)
         {
             cVYROccupantTransform back;
             VYRReadOccupantTransform(r, back);
             EXPECT_EQ(back.flags, 0);
         }},
        {"full transform", [&](cIKWWriteRecord& r) { VYRWriteOccupantTransformFull(r, full); }, 56,
         [](cIKWReadRecord& r)
         {
             // Unlike the conditional form, this one stores the counter, so 200 comes back
             // unchanged. It takes 56 bytes against 53.
             cVYROccupantTransform back;
             VYRReadOccupantTransformFull(r, back);
             EXPECT_EQ(back.flags, 7);
             EXPECT_EQ(back.changeCounter, 200);
         }},
        {"bit grid", [&](cIKWWriteRecord& r) { VYRWriteBitGrid(r, bits); }, 8 + 15, nullptr},
        {"empty grid", [](cIKWWriteRecord& r) { VYRWriteByteGrid(r, {}); }, 8, nullptr},
        {"ragged grid",
         [](cIKWWriteRecord& r) {
             // The first row sets the width. Three rows of two cells give 6 bytes after the two
             // counts: {3} is filled up with a 0, and {4, 5, 6} loses its 6.
             VYRWriteByteGrid(r, {{1, 2}, {3}, {4, 5, 6}});
         },
         8 + 6,
         [](cIKWReadRecord& r)
         {
             Uint8 cells[8 + 6] = {};
             r.ReadBytes(cells, sizeof cells);
             EXPECT_EQ(std::vector<Uint8>(cells + 8, cells + 14),
                       (std::vector<Uint8>{1, 2, 3, 0, 4, 5}));
         }},
        {"curve",
         [](cIKWWriteRecord& r) {
             // A 4-byte count and two pairs of 4-byte floats give 4 + 2 * 8 = 20 bytes.
             VYRWriteCurve(r, {{1.0f, 2.0f}, {3.0f, 4.0f}});
         },
         20, nullptr},
        {"timer", [&](cIKWWriteRecord& r) { VYRWriteTimer(r, timer); }, 10,
         [](cIKWReadRecord& r)
         {
             cPXTimer back;
             VYRReadTimer(r, back);
             EXPECT_EQ(back.GetUnit(), Uint32(cPXTimer::kSeconds));
             EXPECT_EQ(back.GetElapsed(), 42u);
         }},
        {"vectors",
         [](cIKWWriteRecord& r)
         {
             // Each vector is a 4-byte count followed by its elements: 4 + 3 bytes, 4 + 4 for one
             // word, and 4 for the empty one.
             VYRWriteVector(r, {1, 2, 3});
             VYRWriteUint32Vector(r, {7});
             VYRWriteFloatVector(r, {});
         },
         7 + 8 + 4,
         [](cIKWReadRecord& r)
         {
             std::vector<Uint8> bytes;
             // The destinations hold other values beforehand, which shows that reading replaces
             // the contents: {9, 9} becomes {7}, and the float is dropped when the count is 0.
             std::vector<Uint32> words{9, 9};
             std::vector<Float32> floats{1.0f};
             VYRReadVector(r, bytes);
             VYRReadUint32Vector(r, words);
             VYRReadFloatVector(r, floats);
             EXPECT_EQ(bytes, (std::vector<Uint8>{1, 2, 3}));
             EXPECT_EQ(words, std::vector<Uint32>{7});
             EXPECT_TRUE(floats.empty());
         }},
        {"null resource", [](cIKWWriteRecord& r) { EXPECT_FALSE(VYRWriteResourceRef(r, nullptr)); },
         12, nullptr},
    };
    for (const cCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Write has to come before Read here, because Read opens whatever record was written last.
        EXPECT_EQ(Write(test.write), test.size);
        if (test.check)
        {
            EXPECT_TRUE(Read(test.check));
        }
    }
}

TEST_F(RecordHandles, CountsAtTheLimitsAreRefused)
{
    // The largest count taken is 999999. From 1000000 on, the count alone is enough for a refusal,
    // before the size of the record matters.
    struct cCase
    {
        Uint32 count;
        bool read;
    } vectors[] = {{999999, true}, {1000000, false}, {0xFFFFFFFF, false}};
    testing::internal::CaptureStderr();
    for (const cCase& test : vectors)
    {
        SCOPED_TRACE(test.count);
        Write(
            [&](cIKWWriteRecord& r)
            {
                r.WriteUint32(test.count);
                // A refused count gets no elements behind it, so those records are 4 bytes long.
                if (test.read)
                    r.WriteBytes(std::vector<Uint8>(test.count, 3).data(), test.count);
            });
        Read(
            [&](cIKWReadRecord& r)
            {
                // One element beforehand makes a refusal visible: the vector still has size 1 and
                // only the 4-byte count was consumed. The accepted case ends at position 4 +
                // 999999 = 1000003.
                std::vector<Uint8> values{8};
                VYRReadVector(r, values);
                EXPECT_EQ(values.size(), test.read ? test.count : 1u);
                EXPECT_EQ(r.GetTypedRecord()->GetPosition(), test.read ? 4 + test.count : 4u);
            });
    }

    // Instance 00000002 is the second Write of this test, and 000f4240 is its count of 1000000 in
    // hex. Reordering the table would break this match.
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VYRReadVector : record 7e5a7001 7e5a7002 00000002: count too large "
                       "(000f4240)"),
              std::string::npos)
        << log;

    // The count of 2000 is under the limit, but its words would need 8000 bytes and the record
    // ends after the count. Here the record itself fails, so Read answers false and the log comes
    // from the record, not from the vector helper.
    Write([](cIKWWriteRecord& r) { r.WriteUint32(2000); });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read(
        [](cIKWReadRecord& r)
        {
            std::vector<Uint32> values{8};
            VYRReadUint32Vector(r, values);
            EXPECT_EQ(values, std::vector<Uint32>{8}) << "a count beyond the record";
        }));
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cKWSaveFileReadRecord::Read : record 7e5a7001 7e5a7002 00000004: read "
                       "beyond the record"),
              std::string::npos)
        << log;

    // None, more than the record holds, and more than any record may hold.
    for (const Uint32 count : {0u, 5u, 10000000u})
    {
        Write([&](cIKWWriteRecord& r) { r.WriteUint32(count); });
        Read(
            [](cIKWReadRecord& r)
            {
                // The list starts with one null entry, so ending up empty shows that it was
                // cleared even when the count can't be honoured.
                cVYROccupantRefList list{nullptr};
                VYRReadOccupantRefList(r, list);
                EXPECT_TRUE(list.empty());
            });
    }
}

TEST_F(RecordHandles, ReferencesNeedASaveFileRecord)
{
    cKWRefPtr<cTestNode> node = Node(1, "occupant");
    const std::vector<cKWRefPtr<cTestNode>> list{node, nullptr};
    cKWRefPtr<cIKWUnknown> foreign(&progress);
    // The count takes 4 bytes, the reference to the node 8 and the null reference 4.
    EXPECT_EQ(Write([&](cIKWWriteRecord& r) { VYRWriteList(r, list); }), 4u + 8 + 4);
    EXPECT_TRUE(Read(
        [](cIKWReadRecord& r)
        {
            cVYROccupantRefList back;
            VYRReadOccupantRefList(r, back);
            // The node's reference is consumed in full, or Read would answer false, but it becomes
            // null because the object isn't of the type asked for. The list keeps its length of
            // two.
            EXPECT_EQ(back, (cVYROccupantRefList{nullptr, nullptr})) << "a node is no occupant";
        }));
    // An object that can't be serialized takes 4 bytes, as many as a null reference, and the
    // writer still reports success.
    EXPECT_EQ(Write([&](cIKWWriteRecord& r) { EXPECT_TRUE(VYRWriteObjectRef(r, foreign)); }), 4u);
    EXPECT_TRUE(VYRIsSerializable(node));
    EXPECT_FALSE(VYRIsSerializable(foreign));
    EXPECT_FALSE(VYRIsSerializable(nullptr));
}

TEST_F(RecordHandles, ByteAndBitGridsRoundTripThroughTheWriters)
{
    const cByteGrid bytes{{1, 2, 3}, {4, 5, 6}};
    const cBitGrid bits{{true, false}, {false, true}, {true, true}};
    Write(
        [&](cIKWWriteRecord& r)
        {
            VYRWriteByteGrid(r, bytes);
            VYRWriteBitGrid(r, bits);
        });
    Read(
        [&](cIKWReadRecord& r)
        {
            // The two grids share a record with nothing between them, so they have to be read in
            // the order written. A reader that took one byte too many or too few of the first
            // would spoil the second.
            cByteGrid byteBack{{9}};
            cBitGrid bitBack;
            VYRReadByteGrid(r, byteBack);
            VYRReadBitGrid(r, bitBack);
            EXPECT_EQ(byteBack, bytes);
            EXPECT_EQ(bitBack, bits);
        });
}

// A record takes a run of one-byte values as its bytes and gives them back the same way, a run
// beyond what it holds failing it; a text stream renders each value, signed or not.
TEST_F(RecordHandles, ByteRunsAreBytesInRecordsAndValuesElsewhere)
{
    // The values sit at both ends of each type's range and on either side of the sign bit, where a
    // mix-up of signed and unsigned would show.
    const Uint8 unsignedRun[] = {0, 1, 0x7f, 0x80, 0xff};
    const Sint8 signedRun[] = {-128, -1, 0, 1, 127};
    EXPECT_EQ(Write(
                  [&](cIKWWriteRecord& r)
                  {
                      VYRWriteByteRun(r, unsignedRun, 5);
                      VYRWriteByteRun(r, signedRun, 5);
                      // A run of length 0 adds nothing, not even a count, so the total stays 5 +
                      // 5.
                      VYRWriteByteRun(r, unsignedRun, 0);
                  }),
              10u);
    EXPECT_TRUE(Read(
        [&](cIKWReadRecord& r)
        {
            Uint8 stored[10] = {};
            r.ReadBytes(stored, sizeof stored);
            EXPECT_EQ(std::vector<Uint8>(stored, stored + 5),
                      std::vector<Uint8>(unsignedRun, unsignedRun + 5));
            EXPECT_EQ(std::memcmp(stored + 5, signedRun, 5), 0);
            // The raw read has used up the record, so it goes back to the start for the helper to
            // read the same ten bytes.
            r.GetTypedRecord()->Seek(0);
            Uint8 unsignedBack[5] = {};
            Sint8 signedBack[5] = {};
            VYRReadByteRun(r, unsignedBack, 5);
            VYRReadByteRun(r, signedBack, 5);
            EXPECT_EQ(std::memcmp(unsignedBack, unsignedRun, 5), 0);
            EXPECT_EQ(std::memcmp(signedBack, signedRun, 5), 0);
        }));
    testing::internal::CaptureStderr();
    // With no Write in between, this opens the same 10-byte record again and asks for 11.
    EXPECT_FALSE(Read(
        [&](cIKWReadRecord& r)
        {
            Sint8 beyond[11] = {};
            VYRReadByteRun(r, beyond, 11);
            EXPECT_TRUE(r.IsFailed());
        }));
    testing::internal::GetCapturedStderr();

    cKWRefPtr<cKWTextWriteStream> text(new cKWTextWriteStream());
    VYRWriteByteRun(*text, unsignedRun, 5);
    VYRWriteByteRun(*text, signedRun, 5);
    // Without separators the values run together: 0, 1, 127, 128, 255 and then -128, -1, 0, 1,
    // 127.
    EXPECT_STREQ(text->GetText().ToChar(), "01127128255-128-101127");
}

TEST_F(RecordHandles, GridShapesOnTheEdge)
{
    Write(
        [&](cIKWWriteRecord& r)
        {
            // Three grids in a row, each as rows then columns: 0 by 5, 3 by 0 and 1 by 3. Only the
            // last has cells, so the three bytes below belong to it, and its 2 reads as true.
            for (Uint32 count : {0, 5, 3, 0, 1, 3})
                r.WriteUint32(count);
            for (Uint8 b : {0, 1, 2})
                r.WriteUint8(b);
        });
    Read(
        [](cIKWReadRecord& r)
        {
            cByteGrid grid{{1, 2}};
            VYRReadByteGrid(r, grid);
            EXPECT_TRUE(grid.empty()) << "0 rows empty the grid";
            VYRReadByteGrid(r, grid);
            EXPECT_EQ(grid, cByteGrid(3)) << "three empty rows";
            cBitGrid bits;
            VYRReadBitGrid(r, bits);
            EXPECT_EQ(bits, (cBitGrid{{false, true, true}}));
        });
}

TEST_F(RecordHandles, RefusedGridsLeaveTheDestinationAndConsumeOnlyTheCounts)
{
    struct sCase
    {
        const char* name;
        Uint32 rows;
        Uint32 columns;
    } cases[] = {
        {"rows at the limit", 1000000, 1},
        {"columns at the limit", 1, 1000000},
        // Each count is allowed, but their product is far beyond the record.
        {"product beyond the record", 999999, 999999},
        {"one cell more than stored", 2, 3},
    };
    testing::internal::CaptureStderr();
    for (const sCase& c : cases)
    {
        Write(
            [&](cIKWWriteRecord& r)
            {
                r.WriteUint32(c.rows);
                r.WriteUint32(c.columns);
                // Five cells are stored in each case. The last case asks for 2 * 3 = 6, one more
                // than there are.
                for (int i = 0; i < 5; ++i)
                    r.WriteUint8(7);
            });
        Read(
            [&](cIKWReadRecord& r)
            {
                cByteGrid bytes{{4}};
                VYRReadByteGrid(r, bytes);
                EXPECT_EQ(bytes, cByteGrid{{4}}) << c.name;
                // Position 8 means that both counts were read and not one cell.
                EXPECT_EQ(r.GetTypedRecord()->GetPosition(), 8u) << c.name;
            });
        // The same record is read again as a bit grid, which has to refuse it in the same way.
        Read(
            [](cIKWReadRecord& r)
            {
                cBitGrid bits{{true}};
                VYRReadBitGrid(r, bits);
                EXPECT_EQ(bits, cBitGrid{{true}});
            });
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("VYRReadByteGrid : record 7e5a7001 7e5a7002 00000001: count too large "
                       "(000f4240)"),
              std::string::npos)
        << log;
}

TEST_F(RecordHandles, FloatPairsGoToTheCurveInOrder)
{
    Write(
        [](cIKWWriteRecord& r)
        {
            VYRWriteCurve(r, {{1, 2}, {3, 4}});
            VYRWriteCurve(r, {});
            r.WriteUint32(5); // five pairs announced, one stored
            r.WriteFloat32(1);
            r.WriteFloat32(2);
        });
    Read(
        [](cIKWReadRecord& r)
        {
            // One sink serves all three reads, so calls goes 1, 2 and then stays at 2 for the cut
            // record.
            sPairSink sink;
            VYRReadFloatPairs(r, sink);
            EXPECT_EQ(sink.received, (cPairs{{1, 2}, {3, 4}}));
            VYRReadFloatPairs(r, sink);
            EXPECT_EQ(sink.calls, 2);
            EXPECT_TRUE(sink.received.empty()) << "a count of 0 hands an empty list";
            testing::internal::CaptureStderr();
            VYRReadFloatPairs(r, sink);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(sink.calls, 2) << "a cut record hands nothing";
        });
}
