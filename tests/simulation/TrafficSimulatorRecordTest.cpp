/*
 * Checks how the traffic simulator stores itself as a byte record and reads it back, older record
 * versions included. A plain struct holds the counts and values a test may bend, one writer lays
 * them out field by field as the version demands, and a read helper hands the bytes to a fresh
 * simulator. The tests then ask its getters, or write it again and compare whole records. The
 * bytes carry no field names, so writer and reader must agree on order and width: one field too
 * many shifts what follows. A test that calls Init on a simulator it read also calls Shutdown on
 * it.
 */
#include "city/VYRCityGlobals.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/TrafficFixture.h"

#include <algorithm>
#include <vector>

namespace
{

// What a hand-written record holds; the layout follows the version, as a saving game of that
// version wrote it.
struct sTrafficOldRecord
{
    // The simulator itself writes 41, so an untouched record has the newest layout and a test
    // lowers the number to get an older one.
    Uint16 version = 41;
    // Number of network types. It sizes the tile counts in every version, but the bytes state it
    // only from version 24 on.
    Sint32 n = 13;
    Sint32 f = 1;
    // Number of entries in each trip statistics block before version 35; from 35 on the blocks
    // take n entries instead.
    Sint32 l = 13;
    // Number of travel types, which sizes the travel times of a tunnel link and several runs of
    // zeros.
    Sint32 t = 9;
    Uint32 p = 4;
    // Number of lot categories. It counts only from version 34 on; an older record has three
    // whatever stands here.
    Sint32 k = 12;
    Uint8 stage = 5;
    Uint16 transferOut = 6;
    Uint32 flagRows = 3;
    Uint32 flagColumns = 2;
    Uint32 lotCount = 1;
    // Cell (3, 4): the high byte is x and the low byte is y.
    Uint16 wearKey = 0x0304;
};

// Writes eight fields, or nine when the second byte is asked for. The old record needs both forms,
// the short one right after the stage and the long one after the cell pair.
void _TrafficWriteWalkerFields(cIKWWriteStream& out, bool nine)
{
    out.WriteSint8(1);
    if (nine)
        out.WriteSint8(2);
    for (Sint32 value : {3, 4, 1, 0, 0, 9, 9})
        out.WriteSint32(value);
}

// Each version test marks where a field appears, disappears or changes its width, so the order of
// the statements is the layout itself. Values that a test looks for are distinct numbers; much of
// the rest is zero filler that only keeps the positions right.
void _TrafficWriteOldRecord(cIKWWriteStream& out, const sTrafficOldRecord& r)
{
    const Uint16 v = r.version;
    out.WriteUint16(v);
    // Where a count is left out, the loops below still use it. The caller must then set what a
    // reader assumes for that version: n = 8 before 24, and l = 4 and t = 7 before 28.
    if (v >= 24)
        out.WriteSint32(r.n);
    if (v >= 37)
        out.WriteSint32(r.f);
    if (v >= 28)
    {
        out.WriteSint32(r.l);
        out.WriteSint32(r.t);
    }
    // Object references take no bytes on a plain byte stream.
    out.WriteUint32(r.flagRows);
    out.WriteUint32(r.flagColumns);
    // The cap bounds the bytes written for large dimensions. The damaged cases stay under it, with
    // 1000 x 2 = 2000 and 3 x 600 = 1800 bytes.
    for (Uint32 i = 0; i < r.flagRows * r.flagColumns && i < 4096; ++i)
        out.WriteUint8(1);
    out.WriteUint32(6);

    out.WriteUint32(1);
    // The travel mode sits above the 16-bit cell key, so this is mode 1 at cell (3, 4).
    out.WriteUint32(1u << 16 | VYRTrafficCellKey(3, 4));
    for (int i = 0; i < 33; ++i)
    {
        // Before version 20 the turn counts are floats, and these values probe the conversion:
        // 70000 must clamp to 65535, 2.5 and 3.5 round to the even neighbours 2 and 4, and the -1
        // of the remaining entries becomes 0.
        const Float32 floats[3] = {70000.0f, 2.5f, 3.5f};
        const Uint16 counts[3] = {7, 2, 4};
        if (v < 20)
            out.WriteFloat32(i < 3 ? floats[i] : -1.0f);
        else
            out.WriteUint16(i < 3 ? counts[i] : 0);
    }
    for (Uint32 i = 0; i < 9; ++i)
        out.WriteUint32(i + 1);

    out.WriteUint32(5);
    // Only the claimed number varies; the body of a single lot follows in any case, under key 4. A
    // huge claim therefore runs past the end of the record.
    out.WriteUint32(r.lotCount);
    out.WriteUint32(4);
    for (Float32 value : {1.0f, 2.0f, 3.0f})
        out.WriteFloat32(value);
    if (v < 29)
    {
        out.WriteUint32(2);
        out.WriteUint16(0);
    }
    out.WriteUint8(0);
    out.WriteUint8(0);
    out.WriteUint8(0);
    out.WriteFloat32(4.0f);
    // The lot's load ratio. Versions before 23 hold it in hundredths, so 50 reads as 0.5 there and
    // as 50 from 23 on.
    out.WriteFloat32(50.0f);
    if (v >= 29)
    {
        out.WriteUint32(1);
        for (Uint8 value : {0, 1, 1, 1, 1})
            out.WriteUint8(value);
        out.WriteUint16(0);
        // Must name one of the nine travel types, 0 to 8. The default 6 passes, while 9 makes the
        // reader refuse the record.
        out.WriteUint16(r.transferOut);
    }
    if (v >= 33)
    {
        out.WriteFloat32(0.5f);
        out.WriteUint8(1);
    }

    out.WriteSint64(77);
    out.WriteFloat32(1.0f);
    if (v >= 41)
        out.WriteFloat32(2.0f);
    out.WriteFloat32(3.0f);
    if (v >= 22)
        out.WriteFloat64(4.0);
    else
        out.WriteFloat32(4.0f);
    if (v >= 41)
        out.WriteFloat64(5.0);
    out.WriteUint32(6);
    out.WriteUint8(1);
    out.WriteSint32(2);

    out.WriteUint32(10);
    out.WriteUint32(0);
    out.WriteFloat32(0.25f);
    out.WriteUint32(1);
    // The single entry of a list whose count of 1 stands just before it. The key is what the wear
    // test varies.
    out.WriteUint16(r.wearKey);
    out.WriteUint32(0);
    if (v >= 26)
    {
        out.WriteUint32(0);
        out.WriteUint32(0);
        out.WriteFloat32(0.0f);
        out.WriteUint32(0);
        out.WriteUint32(0);
    }

    out.WriteUint8(r.stage);
    _TrafficWriteWalkerFields(out, false);
    out.WriteUint8(0);
    for (int i = 0; i < 4; ++i)
        out.WriteSint32(0);
    out.WriteUint8(0);
    out.WriteUint32(0);
    out.WriteUint32(0);
    if (v >= 25)
    {
        // The same pair, 3 and 4, takes two bytes a value from version 25 on and one byte a value
        // before.
        out.WriteSint16(3);
        out.WriteSint16(4);
    }
    else
    {
        out.WriteUint8(3);
        out.WriteUint8(4);
    }
    _TrafficWriteWalkerFields(out, true);
    out.WriteUint8(0);
    out.WriteUint8(0);
    out.WriteFloat32(0.0f);
    out.WriteSint32(0);
    out.WriteSint32(0);
    for (int i = 0; i < 1 + 4; ++i)
        out.WriteUint32(0);
    out.WriteUint8(0);
    out.WriteUint32(0);
    for (int i = 0; i < 4; ++i)
        out.WriteSint32(0);
    // Three values for each travel type: 27 with nine types, 21 with the seven of an old record.
    for (Sint32 i = 0; i < 3 * r.t; ++i)
        out.WriteUint32(0);
    out.WriteUint8(0);
    out.WriteUint8(0);
    out.WriteSint32(0);
    out.WriteSint32(0);
    if (v >= 25)
        out.WriteSint32(0);
    out.WriteUint32(2);
    for (int i = 0; i < 3; ++i)
        out.WriteUint32(0);
    if (v >= 25)
    {
        for (int i = 0; i < 3; ++i)
            out.WriteSint32(0);
        for (int i = 0; i < 4; ++i)
            out.WriteUint32(0);
    }
    if (v >= 40)
        for (int i = 0; i < 6; ++i)
            out.WriteUint32(0);

    for (int block = 0; block < 2; ++block)
    {
        // The averages run 1, 2, 3 and so on, so a test can tell from the number which stored
        // entry landed in which slot.
        const Sint32 entries = v >= 35 ? r.n : r.l;
        for (Sint32 i = 0; i < entries; ++i)
        {
            out.WriteFloat32(static_cast<Float32>(i + 1));
            out.WriteUint32(0);
            out.WriteSint32(0);
            out.WriteSint32(0);
            out.WriteFloat32(0.0f);
        }
        if (v >= 37)
            for (Sint32 i = 0; i < r.f; ++i)
            {
                // The bridge entries follow the network types. Their 9 still arrives as the bridge
                // average when n is 15, which shows that the two surplus entries before them were
                // consumed.
                out.WriteFloat32(9.0f);
                out.WriteUint32(0);
                out.WriteSint32(0);
                out.WriteSint32(0);
                out.WriteFloat32(0.0f);
            }
        for (Sint32 i = 0; i < r.n; ++i)
            out.WriteUint16(0);
        if (v >= 37)
            for (Sint32 i = 0; i < r.f; ++i)
                out.WriteUint16(0);
        out.WriteUint16(0);
        const Sint32 categories = v >= 34 ? r.k : 3;
        if (v >= 34)
            out.WriteSint32(r.k);
        for (Sint32 i = 0; i < categories; ++i)
        {
            out.WriteUint16(1);
            // Also in hundredths: the 50 of a category is expected back as an average of 0.5.
            out.WriteFloat32(50.0f);
            out.WriteSint32(0);
            out.WriteSint32(0);
            out.WriteFloat32(50.0f);
        }
        out.WriteFloat32(1.0f);
        out.WriteFloat32(1.0f);
        out.WriteUint8(0);
        out.WriteFloat32(0.0f);
        if (v >= 21)
            out.WriteUint8(7);
    }

    out.WriteUint32(1);
    out.WriteUint16(VYRTrafficCellKey(3, 5));
    out.WriteUint8(9);
    out.WriteUint8(10);
    out.WriteUint16(0x0006);
    out.WriteUint16(2);
    // Travel time i + 1 for type i. With seven types the last is 7 at index 6, and indexes 7 and 8
    // have nothing to read.
    for (Sint32 i = 0; i < r.t; ++i)
        out.WriteFloat32(static_cast<Float32>(i + 1));

    out.WriteFloat32(0.0f);
    out.WriteFloat32(0.0f);
    out.WriteUint32(0);
    if (v >= 21)
    {
        out.WriteFloat32(0.0f);
        out.WriteUint32(0);
    }
    // Tile count i + 1 for network type i, so type 7 gets 8 and type 12 gets 13.
    for (Sint32 i = 0; i < r.n; ++i)
        out.WriteUint32(static_cast<Uint32>(i + 1));
    out.WriteUint32(r.p);
    // Capacity kind i gets 10 + i, so kind 3 reads 13. The length p stands in front, which lets a
    // test make it shorter or longer than the simulator's own array.
    for (Uint32 i = 0; i < r.p; ++i)
        out.WriteUint32(10 + i);
    out.WriteUint32(0);
    if (v >= 27)
        for (Sint32 i = 0; i < 2 * r.t; ++i)
            out.WriteUint32(1);
    if (v >= 39)
        out.WriteUint32(0);
    if (v >= 30)
    {
        out.WriteUint32(1);
        // Two bytes that only versions 30 and 31 have. A reader that did not skip them would take
        // the terminal's coordinates from the wrong place.
        if (v < 32)
            out.WriteUint16(0);
        for (Uint8 value : {4, 5, 6, 7, 8, 9})
            out.WriteUint8(value);
        out.WriteUint8(1);
        out.WriteUint16(0);
        out.WriteUint16(0);
        out.WriteUint16(0);
        if (v >= 38)
        {
            // The lot position, stored from version 38 on. For an older record the tests expect
            // lotX to be 4, the first of the six bytes above, instead of this 1.
            out.WriteUint8(1);
            out.WriteUint8(1);
        }
        out.WriteUint32(0);
        out.WriteUint32(0);
    }
}

std::vector<Uint8> _TrafficOldBytes(const sTrafficOldRecord& record)
{
    cBytesWriteStream out;
    _TrafficWriteOldRecord(out, record);
    return out.bytes;
}

// Writes through the simulator's own Write, so the result has the newest layout whatever was read
// before. Equal bytes thus stand for equal state in the tests, as far as a plain byte stream can
// hold it.
std::vector<Uint8> _TrafficRecordOf(cVYRTrafficSimulator& traffic)
{
    cBytesWriteStream out;
    EXPECT_TRUE(traffic.Write(out));
    return out.bytes;
}

// A fresh simulator that read the bytes, or null when it refused them.
cKWRefPtr<cVYRTrafficSimulator> _TrafficReadBytes(const std::vector<Uint8>& bytes)
{
    cKWRefPtr<cVYRTrafficSimulator> read(new cVYRTrafficSimulator());
    cBytesReadStream in(bytes);
    if (!read->Read(in))
        read.Reset();
    return read;
}

} // namespace

class TrafficSimulatorRecord : public cTrafficTest
{
};

TEST_F(TrafficSimulatorRecord, AFreshSimulatorWritesEmptyContainersAndReadsBackEqual)
{
    const std::vector<Uint8> written = _TrafficRecordOf(Traffic());
    cBytesWriteStream header;
    // The record opens with its version and the four array lengths n, f, l and t, 2 + 4 x 4 = 18
    // bytes.
    header.WriteUint16(41);
    for (Sint32 count : {13, 1, 13, 9})
        header.WriteSint32(count);
    // std::equal walks the header's full length through the written bytes, so they must be shown
    // to be long enough first.
    ASSERT_GT(written.size(), header.bytes.size());
    EXPECT_TRUE(std::equal(header.bytes.begin(), header.bytes.end(), written.begin()));

    cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(_TrafficRecordOf(*back), written);
    EXPECT_EQ(back->GetStage(), 0u);
    EXPECT_EQ(back->GetLotRecordCount(), 0u);
    EXPECT_EQ(back->GetTunnelLinkCount(), 0u);
    EXPECT_TRUE(back->GetFerryTerminals().empty());
    EXPECT_TRUE(back->NeighborHolders().empty());
}

TEST_F(TrafficSimulatorRecord, TheSimulatorsStateReadsBackAndInitKeepsTheCycle)
{
    Traffic();
    // Twelve turns of mode 2 at cell (3, 4) from side 1 to side 3. They are looked up below at
    // index 1 * 4 + 3 = 7.
    traffic->AddTurnCount(2, 3, 4, true, 1, 3, 12);
    sVYRTunnelLink& link = traffic->GetOrCreateTunnelLink(VYRTrafficCellKey(6, 7));
    link.otherX = 9;
    link.networkType = 6;
    link.travelTime[8] = 2.5f;
    sVYRFerryTerminal terminal;
    terminal.entryX = 4;
    terminal.exitX = 5;
    terminal.kind = 1;
    terminal.lotX = 3;
    terminal.terminalRoutes.emplace_back().route = {1, 2, 3};
    terminal.terminalRoutes.back().returning = 8;
    terminal.landingRoutes.emplace_back().reverseRoute = {4, 5};
    traffic->EnterFerryTerminal(terminal);
    traffic->NeighborHolders()[3] = new cKWPropertyHolder();
    traffic->SetStage(5);
    // Larger than 32 bits can hold, so a narrowed field would show.
    traffic->SetTransitRidership(1234567890123);
    const std::vector<Uint8> written = _TrafficRecordOf(*traffic);

    cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(_TrafficRecordOf(*back), written);
    EXPECT_EQ(back->GetTransitRidership(), 1234567890123);
    ASSERT_EQ(back->GetFerryTerminals().size(), 1u);
    const sVYRFerryTerminal& read = back->GetFerryTerminals().front();
    EXPECT_EQ(read.lotX, 3);
    ASSERT_EQ(read.terminalRoutes.size(), 1u);
    EXPECT_EQ(read.terminalRoutes.front().route, (std::vector<Uint8>{1, 2, 3}));
    EXPECT_EQ(read.terminalRoutes.front().returning, 8);
    ASSERT_EQ(read.landingRoutes.size(), 1u);
    EXPECT_EQ(read.landingRoutes.front().reverseRoute, (std::vector<Uint8>{4, 5}));
    EXPECT_EQ(back->GetFerryTerminalCount(1), 1u);
    EXPECT_EQ(back->NeighborHolders().count(3), 1u);

    // Init runs on a simulator that already holds read state and must neither restart the stage
    // nor clear the turns and links.
    back->Init();
    EXPECT_EQ(back->GetStage(), 5u);
    EXPECT_EQ(back->GetCellModeRecord(3, 4, 2, true).turns[1 * 4 + 3], 12);
    const sVYRTunnelLink* readLink = back->GetTunnelLinkAt(6, 7);
    ASSERT_NE(readLink, nullptr);
    EXPECT_EQ(readLink->otherX, 9);
    EXPECT_EQ(readLink->networkType, 6);
    EXPECT_EQ(readLink->travelTime[8], 2.5f);
    // Init registers the simulator with the message server, which holds it until Shutdown;
    // dropping the pointer alone would not release it.
    back->Shutdown();
}

TEST_F(TrafficSimulatorRecord, GridsDepartmentsAndHoldersGoThroughASave)
{
    Traffic();
    // The property values of a holder go only into a save file's records.
    cKWRefPtr<cKWPropertyHolder> holder(new cKWPropertyHolder());
    traffic->SetLotCapacityValue(holder.get(), 1, 600);
    traffic->NeighborHolders()[3] = holder.get();
    cScratchSaveFile file{"traffic.sav"};
    cKWRefPtr<cVYRTrafficSimulator> back = file.RoundTrip(*traffic);
    ASSERT_TRUE(back);
    // Grids and departments are object references, which take no bytes on a plain byte stream, so
    // the byte comparisons elsewhere cannot cover them.
    EXPECT_NE(back->GetTrafficVolumeByteGrid(), nullptr);
    EXPECT_NE(back->GetCongestionRatioGrid(), nullptr);
    EXPECT_NE(back->GetModeVolumeGrid(5), nullptr);
    EXPECT_NE(back->GetLotKeyGrid(), nullptr);
    EXPECT_NE(back->GetRoadDepartment(), nullptr);
    EXPECT_NE(back->GetTransitDepartment(), nullptr);
    // Asked before the subscript below, which would itself add an empty entry for a missing key.
    ASSERT_EQ(back->NeighborHolders().count(3), 1u);
    EXPECT_EQ(back->GetLotCapacity(back->NeighborHolders()[3].get(), 1), 600u);
}

TEST_F(TrafficSimulatorRecord, AVersion19RecordReadsWithItsOwnCounts)
{
    sTrafficOldRecord record;
    record.version = 19;
    // Counts a version 19 record implies without stating them; with the defaults the writer would
    // emit more entries than the reader takes.
    record.n = 8;
    record.l = 4;
    record.t = 7;
    cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(_TrafficOldBytes(record));
    ASSERT_TRUE(back);
    // The per-cell records answer for the city's cells once the simulator knows them.
    back->Init();
    EXPECT_EQ(back->NetworkTileCount(7), 8u);
    for (Uint32 type = 8; type < 13; ++type)
        EXPECT_EQ(back->NetworkTileCount(type), 0u) << type;
    const sVYRTunnelLink* link = back->GetTunnelLinkAt(3, 5);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->travelTime[6], 7.0f);
    EXPECT_EQ(link->travelTime[7], 0.0f);
    EXPECT_EQ(link->travelTime[8], 0.0f);
    for (Uint32 t = 0; t < 9; ++t)
        EXPECT_EQ(back->GetTravelTypeTripCount(t), 0u) << t;
    // Four entries go to network types 0, 0, 1 and 7: the second overwrites the first.
    const sVYRTripStatistics& stats = *back->GetTripStatistics();
    EXPECT_EQ(stats.networkType[0].average, 2.0f);
    EXPECT_EQ(stats.networkType[1].average, 3.0f);
    EXPECT_EQ(stats.networkType[7].average, 4.0f);
    EXPECT_EQ(stats.networkType[8].average, 0.0f);
    // Three lot categories, stored in hundredths.
    EXPECT_FLOAT_EQ(stats.lotCategory[2].average, 0.5f);
    EXPECT_EQ(stats.lotCategory[3].cells, 0);
    // The record writes no 128 for this, so the reader has to supply it for a version without the
    // field.
    EXPECT_EQ(back->GetKind3TimeIndex(), 128);
    const sVYRCellModeRecord& turns = back->GetCellModeRecord(3, 4, 1, false);
    EXPECT_EQ(turns.publishedTurns[0], 65535);
    EXPECT_EQ(turns.publishedTurns[1], 2);
    EXPECT_EQ(turns.publishedTurns[2], 4);
    EXPECT_EQ(turns.publishedTurns[3], 0);
    EXPECT_TRUE(back->GetDamagedRailCells().empty());
    EXPECT_TRUE(back->GetFerryTerminals().empty());
    const sVYRTrafficLotRecord* lot = back->FindLotRecord(4);
    ASSERT_NE(lot, nullptr);
    EXPECT_TRUE(lot->transferPoints.empty());
    back->Shutdown();
}

TEST_F(TrafficSimulatorRecord, EachVersionFillsWhatItLacks)
{
    struct sCase
    {
        Uint16 version;
        Float32 loadRatio;
        size_t transferPoints;
        size_t terminals;
        Uint8 lotX;
    };
    const sCase cases[] = {
        {22, 0.5f, 0, 0, 0}, {23, 50.0f, 0, 0, 0}, {29, 50.0f, 1, 0, 0}, {31, 50.0f, 1, 1, 4},
        {37, 50.0f, 1, 1, 4}, {38, 50.0f, 1, 1, 1}, {41, 50.0f, 1, 1, 1}, {42, 50.0f, 1, 1, 1},
    };
    for (const sCase& c : cases)
    {
        sTrafficOldRecord record;
        record.version = c.version;
        if (c.version < 24)
            record.n = 8;
        if (c.version < 28)
        {
            record.l = 4;
            record.t = 7;
        }
        cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(_TrafficOldBytes(record));
        ASSERT_TRUE(back) << c.version;
        const sVYRTrafficLotRecord* lot = back->FindLotRecord(4);
        ASSERT_NE(lot, nullptr) << c.version;
        EXPECT_FLOAT_EQ(lot->loadRatio, c.loadRatio) << c.version;
        EXPECT_EQ(lot->transferPoints.size(), c.transferPoints) << c.version;
        ASSERT_EQ(back->GetFerryTerminals().size(), c.terminals) << c.version;
        if (c.terminals)
            EXPECT_EQ(back->GetFerryTerminals().front().lotX, c.lotX) << c.version;
        // What a record reads writes the newest layout, which reads back to the same bytes.
        const std::vector<Uint8> written = _TrafficRecordOf(*back);
        cKWRefPtr<cVYRTrafficSimulator> again = _TrafficReadBytes(written);
        ASSERT_TRUE(again) << c.version;
        EXPECT_EQ(_TrafficRecordOf(*again), written) << c.version;
    }
}

TEST_F(TrafficSimulatorRecord, CountsBeyondTheArraysAreReadAndDropped)
{
    sTrafficOldRecord record;
    // Each count exceeds the simulator's array. The surplus must still be read, or later fields
    // would start too early, and then dropped: of 15 tile counts, 14 and 15 vanish and type 12
    // keeps 13.
    record.n = 15;
    record.f = 2;
    record.t = 11;
    record.p = 6;
    record.k = 14;
    cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(_TrafficOldBytes(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NetworkTileCount(12), 13u);
    EXPECT_EQ(back->GetCapacityLotCount(3), 13u);
    EXPECT_EQ(back->GetTunnelLinkAt(3, 5)->travelTime[8], 9.0f);
    EXPECT_EQ(back->GetTripStatistics()->bridge.average, 9.0f);

    record = {};
    record.p = 2;
    back = _TrafficReadBytes(_TrafficOldBytes(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCapacityLotCount(1), 11u);
    // Kinds missing from a short list read as 0xFFFFFFFF, not as zero.
    EXPECT_EQ(back->GetCapacityLotCount(2), 0xFFFFFFFFu);
    EXPECT_EQ(back->GetCapacityLotCount(3), 0xFFFFFFFFu);
}

TEST_F(TrafficSimulatorRecord, ADamagedRecordIsRefusedAndChangesNothing)
{
    struct sCase
    {
        const char* what;
        sTrafficOldRecord record;
    };
    std::vector<sCase> cases(7);
    cases[0] = {"older than 19", {}};
    cases[0].record.version = 18;
    cases[1] = {"stage outside the cycle", {}};
    cases[1].record.stage = 200;
    cases[2] = {"transfer point of no travel type", {}};
    cases[2].record.transferOut = 9;
    cases[3] = {"flag rows beyond the city", {}};
    cases[3].record.flagRows = 1000;
    cases[4] = {"flag columns beyond the city", {}};
    cases[4].record.flagColumns = 600;
    cases[5] = {"lot count beyond the record", {}};
    cases[5].record.lotCount = 0xFFFFFFFF;
    cases[6] = {"negative category count", {}};
    cases[6].record.k = -1;

    Traffic();
    // State unlike that of the records, whose stage is 5 by default, so that a partly applied read
    // shows up in the comparison. Several cases fail only after many fields were read, hence the
    // reader must not change the simulator before it has accepted the whole record.
    traffic->SetStage(3);
    traffic->AddTurnCount(1, 2, 2, false, 0, 2, 5);
    const std::vector<Uint8> before = _TrafficRecordOf(*traffic);
    for (const sCase& c : cases)
    {
        cBytesReadStream in(_TrafficOldBytes(c.record));
        EXPECT_FALSE(traffic->Read(in)) << c.what;
        EXPECT_EQ(_TrafficRecordOf(*traffic), before) << c.what;
    }
}

TEST_F(TrafficSimulatorRecord, WearKeysOffTheCityAreDropped)
{
    const Sint32 cells = VYRGetCity()->GetCellCountX();
    // One cell on the city, one just past its edge in x and one in y. With 64 cells a side the
    // last two are 0x4001 and 0x0140. The casts give the list a single type, since a shift yields
    // int.
    for (Uint16 key : {VYRTrafficCellKey(3, 4), static_cast<Uint16>(cells << 8 | 1),
                       static_cast<Uint16>(1 << 8 | cells)})
    {
        sTrafficOldRecord record;
        record.wearKey = key;
        cKWRefPtr<cVYRTrafficSimulator> back = _TrafficReadBytes(_TrafficOldBytes(record));
        ASSERT_TRUE(back) << key;
        // Only the city, which its simulator meets at Init, tells which cells are off it.
        back->Init();
        EXPECT_EQ(back->GetIntactRoadCells().count(key), key == VYRTrafficCellKey(3, 4) ? 1u : 0u)
            << key;
        back->Shutdown();
    }
}
