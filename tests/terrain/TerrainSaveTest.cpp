/*
 * Saves a small terrain whose content is known vertex by vertex, then reads it back intact, with
 * damaged records, and through a save file on the stream interface. The segment tests work on
 * cTestSegment, whose records can be replaced by key: _Record builds the bytes by hand and _Key
 * names the place they go. The fixture fills the terrain before each test, and later expectations
 * such as altitude 34 at vertex 24 and draw flags 9 on cell (1, 2) come from there, so the two
 * must change together.
 */
#include "resdb/cKWDBSegmentSaveFile.h"
#include "terrain/engine/TRNTerrainRecords.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/terrain/TerrainFixture.h"

#include <cstring>

namespace
{

// The group is fixed, so type and instance alone tell the terrain's records apart.
cKWPersistResourceKey _Key(Uint32 type, Uint32 instance)
{
    return cKWPersistResourceKey(type, kTRNTerrainCID, instance);
}

// Little-endian words of a record written by hand: the Uint16 version, then the payload.
cBytes _Record(Uint16 version, std::initializer_list<Uint32> words)
{
    // The version takes two bytes and the words follow without padding: _Record(2, {5, 5}) gives
    // 02 00, 05 00 00 00, 05 00 00 00, ten bytes in all.
    cBytes bytes = {static_cast<Uint8>(version), static_cast<Uint8>(version >> 8)};
    for (Uint32 word : words)
        for (Uint32 shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<Uint8>(word >> shift));
    return bytes;
}

// Gives the float's bit pattern, which is what a record word carries: 1.0f becomes 0x3F800000,
// where a plain conversion to Uint32 would give 1.
Uint32 _Bits(Float32 value)
{
    Uint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class cTerrainSave : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        StartTerrain(4);
        Flat(20.0f);
        // 4 by 4 cells have 5 by 5 vertices, so the altitudes run from 10 at index 0 to 34 at
        // index 24. No two are equal, which makes a shifted or swapped vertex show up after
        // loading.
        for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
            terrain->SetVertexAltitudeByIndex(index, 10.0f + static_cast<Float32>(index));
        terrain->SetCellDrawFlags(1, 2, 9);
        terrain->SetTerrainType(3);
        const KWRect whole = terrain->GetWholeRect();
        terrain->NotifyChanged(true, false, &whole, 0);
    }
    // A second terrain over the same city, initialised after reading.
    cKWRefPtr<cTRNTerrain> Fresh() { return cKWRefPtr<cTRNTerrain>(new cTRNTerrain()); }

    // GoogleTest constructs a new fixture object for each test, so records written or damaged in
    // one test do not reach the next.
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
};

TEST_F(cTerrainSave, WritesItsRecordsAndReadsThemBackEqual)
{
    ASSERT_TRUE(terrain->WriteToSegment(segment.get()));
    // Edge records share the altitude type with the full altitude record, so only the instance
    // separates them. Edge n is stored at 100 + n.
    for (Uint32 instance : {100u, 101u, 102u, 103u})
        EXPECT_TRUE(segment->records.count(_Key(kTRNAltitudeRecordType, instance))) << instance;
    cKWRefPtr<cTRNTerrain> loaded = Fresh();
    ASSERT_TRUE(loaded->ReadFromSegment(segment.get()));
    EXPECT_EQ(loaded->GetTerrainType(), 3u);
    EXPECT_EQ(loaded->GetCellCountX(), 4u);
    EXPECT_FLOAT_EQ(loaded->GetMaxAltitude(), terrain->GetMaxAltitude());
    for (Uint32 index = 0; index < terrain->GetVertexCount(); ++index)
    {
        EXPECT_EQ(loaded->GetVertexAltitudeByIndex(index),
                  terrain->GetVertexAltitudeByIndex(index));
        EXPECT_EQ(loaded->GetVertexFlags(index), terrain->GetVertexFlags(index));
    }
    EXPECT_EQ(loaded->GetCellDrawFlags(1, 2), 9u);
}

// Edge 2 is the column at the largest x, 65 vertices long on a 64-cell tile. Its entry iz is the
// vertex at index 64 + 65 * iz, so entry 10 is vertex 714.
TEST_F(cTerrainSave, EdgeRecordsHoldOneEdgeInIndexOrder)
{
    // SetUp has already started the 4-cell terrain, which has to go before the larger one starts.
    StopTerrain();
    StartTerrain(64);
    // The ramp climbs from 5 to 69 along the edge, so an edge stored in reverse would fail at
    // entry 0.
    for (Uint32 iz = 0; iz <= 64; ++iz)
        Height(64, iz, 5.0f + iz);
    ASSERT_TRUE(terrain->WriteToSegment(segment.get()));
    std::vector<Float32> edge;
    ASSERT_TRUE(TRNReadEdgeRecord(segment.get(), 2, 65, edge));
    ASSERT_EQ(edge.size(), 65u);
    EXPECT_FLOAT_EQ(edge[0], terrain->GetVertexAltitudeByIndex(64));
    EXPECT_FLOAT_EQ(edge[10], terrain->GetVertexAltitudeByIndex(64 + 10 * 65));
    // Another count than the edge's own is refused and leaves the output alone.
    std::vector<Float32> kept = {1.0f};
    EXPECT_FALSE(TRNReadEdgeRecord(segment.get(), 2, 64, kept));
    EXPECT_EQ(kept.size(), 1u);
    // So is a count the record does not hold.
    segment->records[_Key(kTRNAltitudeRecordType, 101)] = _Record(1, {65, _Bits(1.0f)});
    // The record now claims 65 altitudes, matching the count asked for, but only one follows. The
    // refusal must therefore come from the record's real length.
    EXPECT_FALSE(TRNReadEdgeRecord(segment.get(), 1, 65, kept));
    EXPECT_EQ(kept.size(), 1u);
}

// The third header word is the terrain type, here 1. In a version 1 header it is not taken over:
// the type loads as 0, neither the 1 in the header nor the 3 that SetUp gave the saved terrain.
// The counts are vertices, 5 for 4 cells, so the header still fits the city and the read succeeds.
TEST_F(cTerrainSave, AnOldHeaderWithATypeResetsTheType)
{
    ASSERT_TRUE(terrain->WriteToSegment(segment.get()));
    segment->records[_Key(kTRNHeaderRecordType, kTRNHeaderRecordInstance)] =
        _Record(1, {5, 5, 1, _Bits(10), _Bits(40), _Bits(0)});
    cKWRefPtr<cTRNTerrain> loaded = Fresh();
    ASSERT_TRUE(loaded->ReadFromSegment(segment.get()));
    EXPECT_EQ(loaded->GetTerrainType(), 0u);
}

// Each case spoils one record and leaves the others good, so a refusal can only come from that
// record. The huge count matters because 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32
// bits and could pass a check made on the product.
TEST_F(cTerrainSave, BadHeadersAndShortRecordsLeaveTheArraysAlone)
{
    ASSERT_TRUE(terrain->WriteToSegment(segment.get()));
    const auto header = _Key(kTRNHeaderRecordType, kTRNHeaderRecordInstance);
    const auto altitudes = _Key(kTRNAltitudeRecordType, kTRNAltitudeRecordInstance);
    const auto flags = _Key(kTRNFlagRecordType, kTRNFlagRecordInstance);
    const cBytes good = segment->records[header];
    struct
    {
        const char* name;
        cKWPersistResourceKey key;
        cBytes bytes;
    } const cases[] = {
        {"counts not the city's", header, _Record(2, {6, 5, 0, 0, 0, 0})},
        {"a huge count", header, _Record(2, {0x10000, 0x10000, 0, 0, 0, 0})},
        {"a newer header", header, _Record(3, {5, 5, 0, 0, 0, 0})},
        {"a cut header", header, _Record(2, {5, 5})},
        {"short altitudes", altitudes, _Record(2, {_Bits(1), _Bits(2)})},
        {"older altitudes", altitudes, _Record(1, {})},
        {"short flags", flags, _Record(1, {7})},
        {"newer flags", flags, _Record(2, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cTestSegment> damaged(new cTestSegment(1));
        // Starts again from the full set of records, so damage from one case does not carry into
        // the next.
        damaged->records = segment->records;
        damaged->records[c.key] = c.bytes;
        // The existing terrain reads over itself: what it holds must survive.
        EXPECT_FALSE(terrain->ReadFromSegment(damaged.get()));
        EXPECT_EQ(terrain->GetVertexCount(), 25u);
        // SetUp's value for the last vertex, 10 + 24. Reading only the two altitudes of the short
        // record would not touch it, but the failed read must still be reported.
        EXPECT_FLOAT_EQ(terrain->GetVertexAltitudeByIndex(24), 34.0f);
        EXPECT_EQ(terrain->GetCellDrawFlags(1, 2), 9u);
    }
    // A missing header fails too.
    segment->records.erase(header);
    // The header is erased only after the loop, since the cases copy this segment and without a
    // header they would all fail for the same reason.
    EXPECT_FALSE(Fresh()->ReadFromSegment(segment.get()));
    (void)good;
}

TEST_F(cTerrainSave, StreamRecordRefusesNewerVersionsAndLoadsThrough)
{
    cScratchSaveFile file;
    const cKWPersistResourceKey key(0x1234, 0x5678, 1);
    {
        // The inner block ends the writer's life: the file is closed and its references are
        // dropped before it is opened again for reading.
        cKWRefPtr<cKWDBSegmentSaveFile> save = file.Open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(save->OpenWriteRecord(&key, record.AsOutParam(), true));
        ASSERT_TRUE(terrain->Write(*record));
        ASSERT_TRUE(save->CloseWriteRecord(record));
        const cKWPersistResourceKey newer(0x1234, 0x5678, 2);
        ASSERT_TRUE(save->OpenWriteRecord(&newer, record.AsOutParam(), true));
        // The version is the whole record. Reading has to stop there, as no payload follows.
        record->WriteUint16(3);
        ASSERT_TRUE(save->CloseWriteRecord(record));
        ASSERT_TRUE(save->Close());
    }
    cKWRefPtr<cKWDBSegmentSaveFile> save = file.Open(false);
    cKWRefPtr<cIKWReadRecord> record;
    cKWRefPtr<cTRNTerrain> loaded = Fresh();
    ASSERT_TRUE(save->OpenReadRecord(&key, record.AsOutParam()));
    EXPECT_TRUE(loaded->Read(*record));
    save->CloseReadRecord(record);
    EXPECT_TRUE(loaded->IsLoadedFromSave());
    EXPECT_FLOAT_EQ(loaded->GetVertexAltitudeByIndex(24), 34.0f);
    const cKWPersistResourceKey newer(0x1234, 0x5678, 2);
    ASSERT_TRUE(save->OpenReadRecord(&newer, record.AsOutParam()));
    EXPECT_FALSE(Fresh()->Read(*record));
    save->CloseReadRecord(record);
    save->Close();
}

// Writing a template also changes the terrain being written: afterwards the locked flag is gone
// from the live vertex and the draw flags of cell (1, 2), set to 9 in SetUp, are 0.
TEST_F(cTerrainSave, ATemplateKeepsOnlyCliffAndShoreFlags)
{
    const Uint32 index = terrain->GetVertexIndex(2, 2);
    terrain->SetVertexFlags(index, kTRNVertexShore | kTRNVertexCliff | kTRNVertexLocked);
    ASSERT_TRUE(terrain->WriteTemplateToSegment(segment.get()));
    EXPECT_EQ(terrain->GetVertexFlags(index), kTRNVertexShore | kTRNVertexCliff);
    EXPECT_EQ(terrain->GetCellDrawFlags(1, 2), 0u);
}

} // namespace
