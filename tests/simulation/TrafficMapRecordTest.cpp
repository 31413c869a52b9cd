/*
 * Saves a traffic map through a scratch save file, loads it into a new map and compares the two,
 * and also feeds the map records written field by field. Loading goes by class id: the tests
 * install a COM director that makes the saved pieces a record refers to, so the references come
 * back as live objects. Hand-made records carry the map's class id and take the same path under
 * the same root key. The field order written here has to follow the map's own layout, version by
 * version. Tuning, Init and the post-city-init message then bring a loaded map to life, in that
 * order.
 */
#include "app/VYRAppMessages.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/TrafficMapFixture.h"

#include <functional>

namespace
{

// Saving and loading have to use the same key, since Load asks for what SaveRoot stored under it.
const cKWPersistResourceKey kMapRootKey(0x7e5d0301, 0x7e5d0302, 1);
constexpr Uint32 kSavedPieceCID = 0x7e5d0303;

// A network piece that the save file stores and makes again.
class cSavedPiece : public cMapTestOccupant
{
public:
    // The director makes a piece before anything is known about it, so the constructor takes no
    // arguments. The zero cells and the road bit stand until Read or a test replaces them.
    cSavedPiece() : cMapTestOccupant(kVYROccupantTypeNetwork, 0, 0, 0, 0, 1u << kVYRNetworkRoad) {}
    Uint32 GetClassID() const override { return kSavedPieceCID; }
    // A junction by every side.
    bool HasPathsOfKind(Uint32) override { return true; }
    bool AnswersApproach(Uint8) override { return true; }
    bool HasConnectionOnSide(Uint32, Uint8) const override { return true; }
    // Its cells and network types go with it.
    bool Write(cIKWWriteStream& stream) override
    {
        // Read takes the fields back in this order: the base part, the cell bounds, then the
        // network type bits. A change here needs the same change there, or the bytes behind it are
        // read out of place.
        cVYROccupant::Write(stream);
        for (Sint32 value : rect)
            stream.WriteSint32(value);
        return stream.WriteUint32(flags);
    }
    bool Read(cIKWReadStream& stream) override
    {
        cVYROccupant::Read(stream);
        for (Sint32& value : rect)
            stream.ReadSint32(&value);
        return stream.ReadUint32(&flags);
    }
};

// Adds one class to the fixture's director. The id of a saved piece gets a fresh cSavedPiece, and
// the base class still answers for other ids.
class cSavedPieceCOM : public cDirectorCOM
{
public:
    using cDirectorCOM::cDirectorCOM;
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId != kSavedPieceCID)
            return cDirectorCOM::GetClassObject(classId, iid, out);
        // QueryInterface takes a reference for the caller, so the piece lives on when this pointer
        // goes out of scope. If the interface is refused, the same release frees the piece.
        cKWRefPtr<cSavedPiece> piece(new cSavedPiece());
        return piece->QueryInterface(iid, out);
    }
};

// An empty record's tail: no junctions or pending pieces, the view rectangle, the clocks, and no
// direction lists.
void _WriteEmptyTables(cIKWWriteStream& out, Float32 elapsed)
{
    // These are the junction count and the pending count. With both at 0 the reader goes straight
    // on to the view rectangle.
    out.WriteUint32(0);
    out.WriteUint32(0);
    for (int i = 0; i < 4; ++i)
        out.WriteSint32(0);
    // The road clock comes first and the avenue clock second, each as elapsed seconds and an axis
    // byte. In versions 6 and 7 the count of direction lists follows, and the callers write it
    // themselves.
    for (int clock = 0; clock < 2; ++clock)
    {
        out.WriteFloat32(elapsed);
        out.WriteUint8(1);
    }
}

// The start of a record of one piece record, for the piece at (3, 2) of a 64 by 64 grid: no
// route lists or automata, and no edge info.
void _WritePieceRecordStart(cIKWWriteStream& r, Uint16 version, cSavedPiece* piece)
{
    r.WriteUint16(version);
    r.WriteUint32(64 * 64);
    r.WriteUint32(1);
    // A cell index counts along the rows as z * width + x, so (3, 2) is 2 * 64 + 3 = 131.
    r.WriteUint32(2 * 64 + 3);
    VYRWriteObjectRef(r, static_cast<cIVYROccupant*>(piece));
    // The zeros from here on keep the field order of a piece record: the route list count, the
    // automata count, one byte, then three words of edge info. The caller has to go on with the
    // four directions.
    r.WriteUint32(0);
    r.WriteUint32(0);
    r.WriteUint8(0);
    for (int i = 0; i < 3; ++i)
        r.WriteUint32(0);
}

} // namespace

class TrafficMapRecord : public cTrafficMapTest
{
protected:
    void SetUp() override
    {
        cTrafficMapTest::SetUp();
        // Comes after the base set-up, so that nothing the base installs as COM can take its
        // place.
        KWSetCOM(&savedPieces);
    }
    void TearDown() override
    {
        // savedPieces is a member and dies with the test object, so COM has to point at the
        // fixture's director again before then.
        KWSetCOM(&director);
        cTrafficMapTest::TearDown();
    }
    // Makes a piece of one cell and inserts its record at that cell. The type bits and bounds are
    // set before the insert, so the map is handed a finished piece.
    cKWRefPtr<cSavedPiece> SavedPiece(Sint32 x, Sint32 z, Uint32 typeBits = kRoad)
    {
        cKWRefPtr<cSavedPiece> piece(new cSavedPiece());
        piece->flags = typeBits;
        // The bounds run as x and z of the first cell, then x and z of the last. Equal pairs make
        // a piece of one cell.
        piece->rect[0] = piece->rect[2] = x;
        piece->rect[1] = piece->rect[3] = z;
        EXPECT_TRUE(Map().InsertCellRecord(x, z, piece));
        return piece;
    }
    cKWRefPtr<cVYRTrafficNetworkMap> Load()
    {
        cKWRefPtr<cVYRTrafficNetworkMap> loaded;
        // The pointer comes back untyped for the interface asked for, so it must be cast to that
        // interface first and only then down to the class. Going from void straight to the class
        // could give a wrong address. A null pointer leaves the result empty.
        void* raw = file.LoadRoot(kMapRootKey, kVYRTrafficNetworkMapIID, 1)[0];
        if (raw)
            loaded.Attach(
                static_cast<cVYRTrafficNetworkMap*>(static_cast<cIVYRTrafficNetworkMap*>(raw)));
        return loaded;
    }
    // A record written by hand under the map's class id, and the map read from it.
    cKWRefPtr<cVYRTrafficNetworkMap>
    LoadHandMade(const std::function<void(cIKWWriteStream&)>& write)
    {
        // Because the record claims the map's class id, loading makes a real map and runs its Read
        // over the bytes that write put out. The result can be null or a map that is not loaded,
        // so callers have to check for both.
        cKWRefPtr<cHandMadeRecord> made(new cHandMadeRecord(kVYRTrafficNetworkMapCID, write));
        file.SaveRoot(kMapRootKey, {made.get()});
        return Load();
    }

    cSavedPieceCOM savedPieces{log};
    cScratchSaveFile file{"traffic.sav"};
};

TEST_F(TrafficMapRecord, AnEmptyMapWritesItsHeaderAndEmptyTables)
{
    // The 250 ms reach both clocks as 0.25 seconds, which the expected tables repeat.
    UpdateClocks(250);
    cBytesWriteStream written;
    ASSERT_TRUE(Map().Write(written));
    cBytesWriteStream expected;
    // By field sizes the record has 48 bytes: 10 for the version, cell count and record count, 34
    // for the tables and 4 for the direction list count. Comparing raw bytes pins the layout, so a
    // changed field or order shows here.
    expected.WriteUint16(7);
    expected.WriteUint32(64 * 64);
    expected.WriteUint32(0);
    _WriteEmptyTables(expected, 0.25f);
    expected.WriteUint32(0);
    EXPECT_EQ(written.bytes, expected.bytes);
}

TEST_F(TrafficMapRecord, EverythingSavedReadsBack)
{
    // Two pieces share the cell (3, 2), so its records form a chain, and the piece inserted last
    // is at the head.
    cKWRefPtr<cSavedPiece> first = SavedPiece(3, 2);
    cKWRefPtr<cSavedPiece> second = SavedPiece(3, 2);
    cKWRefPtr<cSavedPiece> other = SavedPiece(5, 7);
    // This piece gets no cell record and waits as pending at (9, 0). Its road type comes from the
    // constructor.
    cKWRefPtr<cSavedPiece> waiting(new cSavedPiece());
    waiting->rect[0] = waiting->rect[2] = 9;
    Map().AddPendingOccupant(waiting);
    cKWRefPtr<cSavedPiece> pipe = SavedPiece(8, 8, 1u << kVYRNetworkPipe);
    // A record beyond its piece's own cells.
    Map().InsertCellRecord(6, 7, other);
    // The head record belongs to second, so the entry that the next call makes for second is the
    // one found at channels[1][0]. That call has to come before the value is set, or the list
    // would not exist yet.
    cVYRTrafficMapPiece& record = *Map().GetCellPieces(3, 2);
    *Map().GetChannelValueC(second, 2, 0x01000304) = 4;
    record.channels[1][0].value = 1.5f;
    record.automata.emplace_back(static_cast<cIVYROccupant*>(other.get()));
    record.edgeInfo[0] = 1;
    record.edgeInfo[1] = 2;
    record.edgeInfo[2] = 0x80;
    // The largest number 16 bits hold, to show that it comes back whole.
    record.edgeWeight[0] = 65535;
    record.edgeWeight[3] = 12;
    record.turnTable[0][3] = 900;
    record.turnTable[3][0] = 7;
    *Map().GetPieceRecordValue(second, -3) = 2.5f;
    *Map().GetPieceRecordCount(second, -3) = 6;
    // The view is set before the junction is added. A junction that enters the view is rebuilt, so
    // showing the cells afterwards would replace the approach values written below.
    ShowCells(3, 2, 5, 7);
    UpdateClocks(1500);
    cVYRTrafficSignal& entry = Map().AddJunction(other);
    entry.enabled = 1;
    entry.queue.emplace_back(static_cast<cIVYROccupant*>(first.get()));
    // The third value is warned. The record has no field for it, so it is 1 here and expected as 0
    // after loading.
    entry.approach[2] = {kVYRSignalLight, 0, 1, 5.0f, 7.0f, 2.0f};
    file.SaveRoot(kMapRootKey, {static_cast<cIKWSerializableObject*>(network.get())});

    cKWRefPtr<cVYRTrafficNetworkMap> loaded = Load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsLoaded());
    // The records of a cell keep their order.
    const cVYRTrafficMapPiece* cell = loaded->GetCellPieces(3, 2);
    ASSERT_TRUE(cell && cell->next);
    EXPECT_EQ(cell->next->next, nullptr);
    EXPECT_TRUE(cell->next->channels.empty());
    ASSERT_EQ(cell->channels.size(), 2u);
    ASSERT_EQ(cell->channels[1].size(), 1u);
    EXPECT_EQ(cell->channels[1][0].key, 0x01000304u);
    EXPECT_EQ(cell->channels[1][0].value, 1.5f);
    // Counts are not kept with the map.
    EXPECT_EQ(cell->channels[1][0].count, 0);
    ASSERT_EQ(cell->automata.size(), 1u);
    EXPECT_NE(cell->automata[0], nullptr);
    EXPECT_EQ(cell->edgeInfo[2], 0x80u);
    EXPECT_EQ(cell->edgeWeight[0], 65535);
    EXPECT_EQ(cell->edgeWeight[3], 12);
    EXPECT_EQ(cell->turnTable[0][3], 900);
    EXPECT_EQ(cell->turnTable[3][0], 7);
    ASSERT_EQ(cell->pieceRecords.size(), 1u);
    EXPECT_EQ(cell->pieceRecords[0].key, -3);
    EXPECT_EQ(cell->pieceRecords[0].value, 2.5f);
    // Unlike the count of a channel entry, the count of a piece record is stored, so the 6 comes
    // back.
    EXPECT_EQ(cell->pieceRecords[0].count, 6);
    ASSERT_NE(loaded->GetCellPieces(5, 7), nullptr);

    ASSERT_EQ(loaded->GetSignals()->size(), 1u);
    const cVYRTrafficSignal& read = loaded->GetSignals()->begin()->second;
    // The junction and the cell record referred to one piece when they were saved. After loading
    // they must share one object again, not hold two equal copies.
    EXPECT_EQ(read.piece.get(), loaded->GetCellPieces(5, 7)->occupant);
    EXPECT_EQ(read.enabled, 1);
    EXPECT_EQ(read.queue.size(), 1u);
    EXPECT_EQ(read.approach[2].mode, kVYRSignalLight);
    EXPECT_EQ(read.approach[2].phase, 0);
    EXPECT_EQ(read.approach[2].phaseOneTime, 5.0f);
    EXPECT_EQ(read.approach[2].phaseZeroTime, 7.0f);
    EXPECT_EQ(read.approach[2].remaining, 2.0f);
    EXPECT_EQ(read.approach[2].warned, 0);
    EXPECT_EQ(read.dirty, 0);
    // With true the search includes pending pieces, so the waiting road is found although its cell
    // has no record yet.
    EXPECT_NE(loaded->FindOccupantAt(9, 0, kRoad, true), nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded->GetViewRect()[i], Map().GetViewRect()[i]) << i;
    EXPECT_FLOAT_EQ(loaded->GetRoadClock().elapsed, 1.5f);
    EXPECT_EQ(loaded->GetRoadClock().axis, 1);

    // Started with the city, the map keeps what it read and finds the junctions of its records,
    // but not for a record beyond its piece's cells; then the pending piece gets its records,
    // the junctions are set up again and the pipe leaves.
    loaded->SetSignalTuning(Map().GetSignalTuning());
    // Tuning is not part of the record, so the loaded map was given the first map's before this
    // call. The junction times checked further down come from it.
    ASSERT_TRUE(loaded->Init());
    // Comparing addresses shows that Init keeps the records it finds, so cell and read stay usable
    // below.
    EXPECT_EQ(loaded->GetCellPieces(3, 2), cell);
    EXPECT_EQ(loaded->GetCellPieces(5, 7)->junction, &read);
    EXPECT_EQ(loaded->GetCellPieces(6, 7)->junction, nullptr);
    EXPECT_EQ(cell->junction, nullptr);
    EXPECT_EQ(loaded->GetCellPiecesChecked(9, 0), nullptr);
    ASSERT_NE(loaded->GetCellPieces(8, 8), nullptr);
    loaded->DoMessage(KWCreateMessage(kVYRMessagePostCityInit));
    EXPECT_NE(loaded->GetCellPiecesChecked(9, 0), nullptr);
    EXPECT_NE(loaded->FindOccupantAt(9, 0, kRoad, false), nullptr);
    EXPECT_EQ(loaded->GetCellPieces(8, 8), nullptr);
    // The saved signal state does not outlast the new set-up: enabled drops from 1 to 0 and
    // phaseOneTime goes from 5 to kRoadTime, while the mode comes out as a light again.
    EXPECT_EQ(read.enabled, 0);
    EXPECT_EQ(read.approach[2].mode, kVYRSignalLight);
    EXPECT_EQ(read.approach[2].phaseOneTime, kRoadTime);
    // The record beyond the piece's cells outlives its entry without pointing at it.
    loaded->RemoveNetworkOccupant(read.piece);
    // From here on read must not be used, since it refers to the entry that went with the piece.
    ASSERT_NE(loaded->GetCellPieces(6, 7), nullptr);
    loaded->UpdateSignals(10);
    loaded->Shutdown();
}

// A city being opened is read after its map: the map keeps the cells it read until its start,
// and there lays them out in the city's rows, or refuses them when they do not fill the city.
TEST_F(TrafficMapRecord, AMapReadBeforeItsCityIsSizedFitsTheCityAtItsStart)
{
    // Stored as z * 64 + x, these are the cells 0, 63, 64, 453 and 4095: both ends of the first
    // row, the start of the second, one in between and the last.
    const Sint32 places[][2] = {{0, 0}, {63, 0}, {0, 1}, {5, 7}, {63, 63}};
    std::vector<cKWRefPtr<cSavedPiece>> pieces;
    for (const auto& place : places)
        pieces.push_back(SavedPiece(place[0], place[1]));
    Map().GetCellPieces(5, 7)->edgeWeight[1] = 44;
    // Row 50 lies past the 32 rows of one of the cities below, so the loaded rectangle has to be
    // cut there.
    ShowCells(3, 20, 40, 50);
    UpdateClocks(1500);
    cBytesWriteStream saved;
    // These bytes are the measure for what a loaded map writes before Init and, in a city of the
    // same size, after it.
    ASSERT_TRUE(Map().Write(saved));
    file.SaveRoot(kMapRootKey, {static_cast<cIKWSerializableObject*>(network.get())});

    // The map holds 64 * 64 = 4096 cells, which the log prints in hex as 1000. A city of 32 by 32
    // has 1024 cells and cannot take them. One of 128 by 32 has 4096 again and can, in rows twice
    // as long.
    const struct
    {
        const char* name;
        Sint32 cells;       // along each side of the city that opens
        const char* logged; // null when the map fits
    } cases[] = {
        {"the city it was saved with", 64, nullptr},
        {"a smaller city", 32,
         "Error: cVYRTrafficNetworkMap::Init : Grid does not fit the city "
         "(00001000)"},
        {"a city of as many cells in other rows", 128, nullptr},
    };
    for (const auto& c : cases)
    {
        testCity->SetCitySize(0, 0);
        cKWRefPtr<cVYRTrafficNetworkMap> loaded = Load();
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_TRUE(loaded->IsLoaded()) << c.name;
        cBytesWriteStream unstarted;
        ASSERT_TRUE(loaded->Write(unstarted));
        EXPECT_EQ(unstarted.bytes, saved.bytes) << c.name << ": what was read is what it writes";

        const Sint32 depth = c.cells == 128 ? 32 : c.cells;
        // The city is sized in world units, 16 to a cell, so 64 cells are 1024 units.
        testCity->SetCitySize(c.cells * 16.0f, depth * 16.0f);
        loaded->SetSignalTuning(Map().GetSignalTuning());
        testing::internal::CaptureStderr();
        // Init succeeds even when the cells do not fit. The refusal shows in the log, in IsLoaded
        // and in an empty grid of the new size.
        EXPECT_TRUE(loaded->Init()) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded->GetWidth(), c.cells) << c.name;
        EXPECT_EQ(loaded->GetHeight(), depth) << c.name;
        if (c.logged)
        {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << log;
            EXPECT_FALSE(loaded->IsLoaded()) << c.name;
            for (Sint32 z = 0; z < depth; ++z)
                for (Sint32 x = 0; x < c.cells; ++x)
                    ASSERT_EQ(loaded->GetCellPieces(x, z), nullptr) << c.name << x << "," << z;
        }
        else
        {
            EXPECT_EQ(log.find("Error"), std::string::npos) << c.name << log;
            EXPECT_TRUE(loaded->IsLoaded()) << c.name;
            // The stored cell indexes walk the rows of the city that opens.
            for (const auto& place : places)
            {
                // The stored index stays the same and the coordinates follow the new width. (5, 7)
                // is 7 * 64 + 5 = 453, which in rows of 128 is the cell (69, 3).
                const Sint32 i = place[1] * 64 + place[0];
                const cVYRTrafficMapPiece* record =
                    loaded->GetCellPiecesChecked(i % c.cells, i / c.cells);
                ASSERT_NE(record, nullptr) << c.name << place[0] << "," << place[1];
                // The five places have five different indexes, so no two records may end up in one
                // cell.
                EXPECT_EQ(record->next, nullptr) << c.name;
            }
            if (c.cells == 64)
            {
                EXPECT_EQ(loaded->GetCellPieces(5, 7)->edgeWeight[1], 44) << c.name;
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(loaded->GetViewRect()[i], Map().GetViewRect()[i]) << c.name << i;
                cBytesWriteStream started;
                ASSERT_TRUE(loaded->Write(started));
                EXPECT_EQ(started.bytes, saved.bytes) << c.name;
            }
            // The stored rectangle is kept within the grid of the city it opened in.
            EXPECT_LT(loaded->GetViewRect()[3], depth) << c.name;
        }
        loaded->Shutdown();
    }

    // Without the city's size the stored count is still bounded, by the largest city.
    testCity->SetCitySize(0, 0);
    // The limit is 256 * 256 = 65536 cells. The cases sit on it and one past it, with zero and the
    // largest 32-bit number at the ends.
    const struct
    {
        Uint32 cells;
        bool reads;
    } counts[] = {{0, false}, {256 * 256, true}, {256 * 256 + 1, false}, {0xffffffff, false}};
    for (const auto& c : counts)
    {
        const cKWRefPtr<cVYRTrafficNetworkMap> map = LoadHandMade(
            [&c](cIKWWriteStream& r)
            {
                r.WriteUint16(7);
                r.WriteUint32(c.cells);
                r.WriteUint32(0);
                _WriteEmptyTables(r, 0.0f);
                r.WriteUint32(0);
            });
        // No map at all and a map that is not loaded both count as refused.
        EXPECT_EQ(map && map->IsLoaded(), c.reads) << c.cells;
    }
    testCity->SetCitySize(64 * 16.0f, 64 * 16.0f);
}

// Writes one sound record, then the same record again with a single field changed at a time. Since
// the unchanged record loads, a refusal has to come from the changed field.
TEST_F(TrafficMapRecord, DamagedRecordsAreRefused)
{
    // Of a record of one piece record, one junction, one pending entry and one direction list:
    // the count or value to replace, by its place.
    enum eField
    {
        kVersion,
        kCells,
        kRecords,
        kCellIndex,
        kRouteLists,
        kRouteClass,
        kRouteEntries,
        kAutomata,
        kDirectionCounters,
        kJunctions,
        kVehicles,
        kPending,
        kPendingPieces,
        kDirectionLists,
        kListValues,
        // Matches none of the fields, so the record is written with its normal values.
        kNone,
    };
    const auto write = [](eField field, Uint32 value)
    {
        // The writer runs after this call has returned, so it keeps its own copies of field and
        // value. The put inside may capture by reference, because it does not outlive one run of
        // the writer.
        return [field, value](cIKWWriteStream& r)
        {
            const auto put = [&](eField at, Uint32 normal)
            { r.WriteUint32(at == field ? value : normal); };
            // The version has 16 bits, so it cannot go through put, which writes 32.
            r.WriteUint16(field == kVersion ? static_cast<Uint16>(value) : 7);
            put(kCells, 64 * 64);
            put(kRecords, 1);
            put(kCellIndex, 2 * 64 + 3);
            // With a null piece the record still has to be read to its end, to reach the fields
            // behind it, before it is dropped.
            VYRWriteObjectRef(r, nullptr);
            put(kRouteLists, 1);
            put(kRouteClass, 0);
            put(kRouteEntries, 1);
            // A route entry is a key and a value without a count, which is why channel counts come
            // back as 0.
            r.WriteUint32(5);
            r.WriteFloat32(0.5f);
            put(kAutomata, 0);
            r.WriteUint8(0);
            for (int i = 0; i < 3; ++i)
                r.WriteUint32(0);
            for (int d = 0; d < 4; ++d)
            {
                // The weight is a float in the record but a 16-bit number in memory. A value past
                // 65535 is no reason to refuse the record.
                r.WriteFloat32(70000.0f);
                for (int j = 0; j < 4; ++j)
                    r.WriteUint16(1);
            }
            r.WriteUint16(0);
            put(kDirectionCounters, 0);
            put(kJunctions, 1);
            VYRWriteObjectRef(r, nullptr);
            // Version 7 puts an enabled byte and a queue of vehicles ahead of the four approaches.
            // Versions 3 to 6 have neither.
            r.WriteUint8(1);
            put(kVehicles, 0);
            for (int d = 0; d < 4; ++d)
            {
                r.WriteUint32(2);
                r.WriteUint8(1);
                for (int f = 0; f < 3; ++f)
                    r.WriteFloat32(1.0f);
            }
            put(kPending, 1);
            r.WriteUint32(0x00030002);
            put(kPendingPieces, 0);
            // A view rectangle past the grid.
            for (Sint32 corner : {-4, 2, 900, 70})
                r.WriteSint32(corner);
            // The axis bytes differ, 0 for the road clock and 1 for the avenue clock, so swapping
            // the two would show.
            r.WriteFloat32(0.0f);
            r.WriteUint8(0);
            r.WriteFloat32(0.0f);
            r.WriteUint8(1);
            put(kDirectionLists, 1);
            VYRWriteObjectRef(r, nullptr);
            for (int d = 0; d < 4; ++d)
            {
                put(kListValues, 1);
                r.WriteUint32(9);
                r.WriteUint16(3);
            }
        };
    };

    // What the pieces that did not load leave out: the records, entries and lists they held.
    cKWRefPtr<cVYRTrafficNetworkMap> sound = LoadHandMade(write(kNone, 0));
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->IsLoaded());
    EXPECT_EQ(sound->GetCellPieces(3, 2), nullptr);
    EXPECT_TRUE(sound->GetSignals()->empty());
    // The corners are cut to the 64 by 64 grid: -4 becomes 0, and 900 and 70 become 63.
    EXPECT_EQ(sound->GetViewRect()[0], 0);
    EXPECT_EQ(sound->GetViewRect()[2], 63);
    EXPECT_EQ(sound->GetViewRect()[3], 63);
    EXPECT_EQ(sound->GetAvenueClock().axis, 1);
    EXPECT_EQ(sound->GetRoadClock().axis, 0);

    // Versions 2 and 8 lie just outside the 3 to 7 that load. 64 * 63 cells do not match the open
    // city, and index 64 * 64 = 4096 is one past the last cell, 4095. Apart from route class 12,
    // the rest are counts too large for the few bytes left in the record.
    const struct
    {
        eField field;
        Uint32 value;
    } refused[] = {
        {kVersion, 2},           {kVersion, 8},
        {kCells, 64 * 63},       {kRecords, 0x7fffffff},
        {kCellIndex, 64 * 64},   {kRouteLists, 0x10000000},
        {kRouteClass, 12},       {kRouteEntries, 100000},
        {kAutomata, 0x40000000}, {kDirectionCounters, 50000},
        {kJunctions, 1000},      {kVehicles, 0xffffffff},
        {kPending, 0x20000000},  {kPendingPieces, 400},
        {kDirectionLists, 10},   {kListValues, 0x3fffffff},
    };
    for (const auto& c : refused)
    {
        const cKWRefPtr<cVYRTrafficNetworkMap> map = LoadHandMade(write(c.field, c.value));
        EXPECT_TRUE(!map || !map->IsLoaded()) << c.field << " " << c.value;
    }
}

TEST_F(TrafficMapRecord, ARecordCutShortAfterALargeCountIsRefused)
{
    // A stream that cannot tell its length lets any count under the reference bound through:
    // the record ends right after the count, of the piece records, the version 6 junctions, the
    // pending cells or a piece's automata (which such a stream, holding no references, never
    // ends by failing a read: it took seconds to append millions of empty references).
    constexpr Uint32 kLarge = 9999999;
    enum eCut
    {
        kRecords,
        kJunctions,
        kPending,
        kAutomata,
    };
    for (eCut cut : {kRecords, kJunctions, kPending, kAutomata})
    {
        cBytesWriteStream cutShort;
        // The junction cut uses version 6, which lays junctions out in its own way. The other cuts
        // use version 7.
        cutShort.WriteUint16(cut == kJunctions ? 6 : 7);
        cutShort.WriteUint32(64 * 64);
        if (cut == kAutomata)
        {
            // This stream holds no references, so the piece takes no bytes: cell index 131 is
            // followed at once by the route list count, 0, and then by the automata count.
            cutShort.WriteUint32(1);
            cutShort.WriteUint32(2 * 64 + 3);
            cutShort.WriteUint32(0);
            cutShort.WriteUint32(kLarge);
        }
        else
            cutShort.WriteUint32(cut == kRecords ? kLarge : 0);
        // Tables before the cut get a count of 0, so the reader passes them and meets the large
        // count last. For the pending cells that makes 0 records, 0 junctions, then the count.
        if (cut != kRecords && cut != kAutomata)
            cutShort.WriteUint32(cut == kJunctions ? kLarge : 0);
        if (cut == kPending)
            cutShort.WriteUint32(kLarge);
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(cutShort.bytes, false));
        cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
        EXPECT_FALSE(map->Read(*in)) << cut;
        EXPECT_FALSE(map->IsLoaded()) << cut;
        // The reader must have come as far as the count, which shows that the record was not
        // refused for an earlier field.
        EXPECT_EQ(in->position, cutShort.bytes.size()) << cut;
    }
}

TEST_F(TrafficMapRecord, OlderRecordsReadInTheirOwnLayout)
{
    // One piece record and one junction, written as each older version laid them out.
    for (Uint16 version = 3; version <= 6; ++version)
    {
        // This piece is not put in the fixture's map. It reaches the loaded map through the
        // references in the record, and its cell is the one the record's index names.
        cKWRefPtr<cSavedPiece> piece(new cSavedPiece());
        piece->rect[0] = piece->rect[2] = 3;
        piece->rect[1] = piece->rect[3] = 2;
        const cKWRefPtr<cVYRTrafficNetworkMap> loaded = LoadHandMade(
            [&](cIKWWriteStream& r)
            {
                _WritePieceRecordStart(r, version, piece.get());
                for (int d = 0; d < 4; ++d)
                {
                    r.WriteFloat32(12.0f);
                    // Up to version 4 the turns are floats that reading brings into 16 bits: 900.4
                    // becomes 900 and 70000 is held at 65535. From version 5 on they are stored as
                    // 16-bit numbers.
                    for (int j = 0; j < 4; ++j)
                        if (version <= 4)
                            r.WriteFloat32(j == 0 ? 900.4f : 70000.0f);
                        else
                            r.WriteUint16(j == 0 ? 900 : 65535);
                }
                // This field also goes from four bytes to two with version 5. Read at the wrong
                // width, it would shift the fields behind it.
                if (version <= 4)
                    r.WriteFloat32(0.0f);
                else
                    r.WriteUint16(0);
                // Piece records are stored from version 5 on, as a number of entries and then the
                // key, value and count of each. Versions 3 and 4 go straight on to the junctions.
                if (version >= 5)
                {
                    r.WriteUint32(1);
                    r.WriteSint32(-3);
                    r.WriteFloat32(2.5f);
                    r.WriteUint16(6);
                }
                r.WriteUint32(1);
                VYRWriteObjectRef(r, static_cast<cIVYROccupant*>(piece.get()));
                for (int d = 0; d < 4; ++d)
                {
                    r.WriteUint32(kVYRSignalLight);
                    r.WriteUint8(1);
                    for (int f = 0; f < 3; ++f)
                        r.WriteFloat32(4.0f);
                }
                r.WriteUint32(0);
                for (int corner = 0; corner < 4; ++corner)
                    r.WriteSint32(corner);
                r.WriteFloat32(0.5f);
                r.WriteUint8(1);
                r.WriteFloat32(0.0f);
                r.WriteUint8(0);
                // Direction lists are stored from version 6 on. Records of versions 3 to 5 end
                // with the clocks.
                if (version >= 6)
                {
                    r.WriteUint32(1);
                    VYRWriteObjectRef(r, static_cast<cIVYROccupant*>(piece.get()));
                    for (int d = 0; d < 4; ++d)
                    {
                        r.WriteUint32(1);
                        r.WriteUint32(9);
                        r.WriteUint16(0);
                    }
                }
            });
        ASSERT_TRUE(loaded && loaded->IsLoaded()) << version;
        const cVYRTrafficMapPiece* cell = loaded->GetCellPieces(3, 2);
        ASSERT_NE(cell, nullptr) << version;
        EXPECT_EQ(cell->edgeWeight[1], 12) << version;
        EXPECT_EQ(cell->turnTable[2][0], 900) << version;
        EXPECT_EQ(cell->turnTable[2][3], 65535) << version;
        EXPECT_EQ(cell->pieceRecords.size(), version >= 5 ? 1u : 0u) << version;
        ASSERT_EQ(loaded->GetSignals()->size(), 1u) << version;
        const cVYRTrafficSignal& junction = loaded->GetSignals()->begin()->second;
        // What the older layouts lack takes its default: not enabled, and an empty queue.
        EXPECT_EQ(junction.enabled, 0) << version;
        EXPECT_TRUE(junction.queue.empty()) << version;
        EXPECT_EQ(junction.approach[3].mode, kVYRSignalLight) << version;
        EXPECT_EQ(junction.approach[3].remaining, 4.0f) << version;
        EXPECT_EQ(loaded->GetViewRect()[3], 3) << version;
        EXPECT_FLOAT_EQ(loaded->GetRoadClock().elapsed, 0.5f) << version;
        EXPECT_EQ(loaded->GetAvenueClock().axis, 0) << version;
        loaded->Shutdown();
    }
}

TEST_F(TrafficMapRecord, DirectionEntriesAnswerOnlyTheFourDirections)
{
    cKWRefPtr<cSavedPiece> piece(new cSavedPiece());
    piece->rect[0] = piece->rect[2] = 3;
    piece->rect[1] = piece->rect[3] = 2;
    const cKWRefPtr<cVYRTrafficNetworkMap> loaded = LoadHandMade(
        [&](cIKWWriteStream& r)
        {
            _WritePieceRecordStart(r, 7, piece.get());
            for (int d = 0; d < 4; ++d)
            {
                r.WriteFloat32(0.0f);
                for (int j = 0; j < 4; ++j)
                    r.WriteUint16(0);
            }
            r.WriteUint16(0);
            r.WriteUint32(0);
            _WriteEmptyTables(r, 0.0f);
            r.WriteUint32(1);
            VYRWriteObjectRef(r, static_cast<cIVYROccupant*>(piece.get()));
            for (Uint32 d = 0; d < 4; ++d)
            {
                // Direction d gets the values 10 * d + 1 and 10 * d + 2 and starts at position 1,
                // the second of them. Direction 3 thus holds 31 and 32 and answers 32.
                r.WriteUint32(2);
                r.WriteUint32(10 * d + 1);
                r.WriteUint32(10 * d + 2);
                r.WriteUint16(1);
            }
        });
    ASSERT_TRUE(loaded && loaded->GetCellPieces(3, 2));
    cIVYRNetworkOccupant* occupant = loaded->GetCellPieces(3, 2)->occupant;
    // Past direction 3 the answer is 0 and there are no values. 0xFFFFFFFF is among the cases
    // because it would be -1 as a signed number and pass a check of the upper bound alone.
    const struct
    {
        Uint32 direction;
        Uint32 entry;
        Uint32 count;
    } cases[] = {{0, 2, 2}, {3, 32, 2}, {4, 0, 0}, {255, 0, 0}, {0xFFFFFFFF, 0, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(loaded->GetDirectionEntry(occupant, c.direction), c.entry) << c.direction;
        // The vector starts with a value in it, so the size check shows that the call replaces the
        // old contents, and empties the vector for a direction that does not exist.
        std::vector<Uint32> values = {7};
        Uint16 cursor = 9;
        EXPECT_EQ(loaded->GetDirectionEntries(occupant, c.direction, values, cursor), c.count)
            << c.direction;
        EXPECT_EQ(values.size(), c.count) << c.direction;
    }
    // From position 1 of two a step goes round to 0, so direction 1 now answers 11, the first of
    // its values.
    EXPECT_TRUE(loaded->StepDirectionEntries(occupant));
    EXPECT_EQ(loaded->GetDirectionEntry(occupant, 1), 11u);
}
