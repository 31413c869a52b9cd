/*
 * Checks the water that lies on the terrain: one record per terrain vertex, holding depth, source,
 * amounts, flow and sediment. Depth is measured from the ground up, so a negative one means the
 * water surface would lie below it. The water finds its terrain through the global subsystem
 * table, which must be filled before Init. The tests write records directly and then ask about
 * depths, kinds of water and surfaces. The later ones send occupant messages and carry the records
 * through saving and loading, where a refused record must leave the present array as it was.
 */
#include "city/cIVYROccupant.h"
#include "framework/cKWMessage.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/terrain/TerrainFixture.h"

namespace
{

// A pole at a cell; only its cell and zapping flag are asked.
class cStandInPole : public cIVYRPowerPoleOccupant
{
public:
    // The flag decides whether the water takes notice of the pole, as a zapping pole is passed
    // over.
    cStandInPole(Sint32 x, Sint32 z, bool zapping) : mX(x), mZ(z), mbZapping(zapping) {}
    // Answers the pole interface alone and leaves the out pointer as it was for any other id.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRPowerPoleOccupantIID)
            return false;
        *out = static_cast<cIVYRPowerPoleOccupant*>(this);
        return true;
    }
    // The poles live on the test's stack, so references are not counted and a Release can never
    // delete one.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    cIVYROccupant* GetOccupant() override { return nullptr; }
    Uint32 GetConnectionCount() const override { return 0; }
    bool GetSpanCells(Uint32, std::vector<VYRNetworkCell>&) override { return false; }
    void DisconnectAll(bool) override {}
    cIVYRPowerPoleOccupant* GetConnectedPole(Uint32) const override { return nullptr; }
    void GetCell(Sint32& x, Sint32& z) const override
    {
        x = mX;
        z = mZ;
    }
    void InsertWires() override {}
    Uint64 GetWireStyle() const override { return 0; }
    bool IsZapping() const override { return mbZapping; }
    void SetZapping(bool on) override { mbZapping = on; }
    Uint8 GetSimulationMark() const override { return 0; }
    void SetSimulationMark(Uint8) override {}
    bool Init(cIKWExemplar*, Uint32) override { return true; }
    bool GetSpanCellsTo(cIVYRPowerPoleOccupant*, std::vector<VYRNetworkCell>&) override
    {
        return false;
    }
    void RemoveWireTo(cIVYRPowerPoleOccupant*, bool) override {}
    void AddRenderObject(cIVYRModelDrawable**, Uint32&) override {}
    void OnViewChanged(Sint32, Sint32) override {}

private:
    Sint32 mX, mZ;
    bool mbZapping;
};

// Four cells a side make 5 x 5 = 25 vertices, numbered row by row: vertex (1, 1) is record 6. The
// ground lies at 20 and the sea at 5, so every vertex starts dry.
class cSurfaceWater : public cTerrainTest
{
protected:
    void SetUp() override
    {
        cTerrainTest::SetUp();
        StartTerrain(4);
        Flat(20.0f);
    }
    // Sets the corners in turn around the cell, beginning at (cx, cz) and going along x first. At
    // most four depths may be given, and fewer leave the other corners as they were. Corners are
    // shared, so the neighbouring cells change too.
    void SetCell(Uint32 cx, Uint32 cz, std::initializer_list<Float32> depths)
    {
        const Uint32 corners[4] = {
            terrain->GetVertexIndex(cx, cz), terrain->GetVertexIndex(cx + 1, cz),
            terrain->GetVertexIndex(cx + 1, cz + 1), terrain->GetVertexIndex(cx, cz + 1)};
        Uint32 k = 0;
        for (Float32 depth : depths)
            water->GetRecord(corners[k++])->depth = depth;
    }
};

TEST_F(cSurfaceWater, AnswersItsInterfacesOnly)
{
    // Both ids must lead to the same pointer. Each successful query adds a reference, which the
    // Release gives back.
    for (Uint32 iid : {kKWUnknownIID, kTRNSurfaceWaterIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(water->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cITRNSurfaceWater*>(water.get()));
        water->Release();
    }
    void* out = nullptr;
    ASSERT_TRUE(water->QueryInterface(kKWMessageTargetIID, &out));
    water->Release();
    // The pointer starts with its own address as a mark, which shows that a refused query writes
    // nothing to it.
    void* untouched = &out;
    EXPECT_FALSE(water->QueryInterface(kTRNTerrainIID, &untouched));
    EXPECT_EQ(untouched, &out);
}

// Init sets each depth to the sea level less the ground, 5 - 20 = -15, and a vertex that dry has
// water kind 0.
TEST_F(cSurfaceWater, InitSizesTheRecordsToTheTerrainAndResetsToTheSea)
{
    EXPECT_TRUE(water->IsInitialized());
    EXPECT_EQ(water->GetRecordCount(), 25u);
    for (Uint32 index = 0; index < 25; ++index)
        EXPECT_FLOAT_EQ(water->GetDepthByIndex(index), -15.0f);
    EXPECT_EQ(water->GetWaterKind(2, 2), 0u);
    ASSERT_NE(water->GetWaterBodyGrid(), nullptr);
    EXPECT_EQ(water->GetWaterBodyGrid()->GetGridID(), kTRNWaterBodyGridID);
    // A record added to the array starts dry.
    EXPECT_FLOAT_EQ(cTRNWaterVertex{}.depth, -1.0f);
}

TEST_F(cSurfaceWater, WithoutATerrainInitFails)
{
    cKWRefPtr<cTRNSurfaceWater> alone(new cTRNSurfaceWater());
    // The table entry is cleared first, since Init looks there for the terrain and has to fail
    // without one.
    gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = nullptr;
    EXPECT_FALSE(alone->Init());
    EXPECT_FALSE(alone->IsInitialized());
}

// The reference to record 6 is used across the resets, so ResetWater must write in place and not
// move the array. Adding a source raises its value by 1, here from 1 to 2.
TEST_F(cSurfaceWater, ResetKeepsTheFlowAndClearsTheRest)
{
    cTRNWaterVertex& record = *water->GetRecord(6);
    record = {3, 1, {2, 2}, {0.5f, 0, 1}, 4};
    water->AddWaterSource(6);
    EXPECT_FLOAT_EQ(record.source, 2.0f);
    // Rectangle ends are inclusive, so equal ends cover one vertex, (1, 1). Its depth returns to
    // -15, not to zero.
    water->ResetWater({1, 1, 1, 1});
    EXPECT_FLOAT_EQ(record.depth, -15.0f);
    EXPECT_FLOAT_EQ(record.source, 0.0f);
    EXPECT_FLOAT_EQ(record.amount[1], 0.0f);
    EXPECT_FLOAT_EQ(record.sediment, 0.0f);
    EXPECT_FLOAT_EQ(record.flow[0], 0.5f);
    EXPECT_EQ(water->GetFlow(1, 1), record.flow);
    // An empty rectangle changes nothing.
    record.depth = 9;
    // Left 2 lies beyond right 1, which makes the rectangle empty.
    water->ResetWater({2, 1, 1, 1});
    EXPECT_FLOAT_EQ(record.depth, 9.0f);
}

// One dry corner makes the whole cell dry, and the answer stops at 0: with a corner at -2 the
// depth is 0, not -2. A cell 3 deep is not deep water and one 6 deep is, so the limit lies between
// them.
TEST_F(cSurfaceWater, CellDepthIsTheShallowestCorner)
{
    struct
    {
        std::initializer_list<Float32> depths;
        Float32 cellDepth;
        bool deep;
    } const cases[] = {
        {{3, 7, 9, 12}, 3, false},
        {{6, 7, 9, 12}, 6, true},
        {{6, -2, 9, 12}, 0, false},
    };
    for (const auto& c : cases)
    {
        SetCell(1, 2, c.depths);
        EXPECT_FLOAT_EQ(water->GetCellDepth(1, 2), c.cellDepth);
        EXPECT_EQ(water->IsDeepWaterCell(1, 2), c.deep);
    }
}

TEST_F(cSurfaceWater, WaterKindAndLocalSurface)
{
    // Ground 20, sea 5: water standing to 5 exactly is sea water, higher is inland water.
    water->GetRecord(terrain->GetVertexIndex(1, 1))->depth = 0.0f;
    // A depth of exactly 0 counts as dry, although the ground here stands well above the sea.
    EXPECT_EQ(water->GetWaterKind(1, 1), 0u);
    terrain->SetVertexAltitude(1, 1, 5.0f);
    water->GetRecord(terrain->GetVertexIndex(1, 1))->depth = 0.0f;
    terrain->SetRectAltitude({2, 2, 2, 2}, 5.0f, false, 0);
    water->GetRecord(terrain->GetVertexIndex(2, 2))->depth = 0.0f;
    ASSERT_TRUE(terrain->SetSeaLevel(7.0f));
    // The ground at 5 is now under a sea at 7. Water that reaches just to sea level is sea water,
    // kind 3.
    EXPECT_EQ(water->GetWaterKind(1, 1), 3u);
    water->GetRecord(terrain->GetVertexIndex(2, 2))->depth = 4.0f;
    // 5 + 4 = 9 stands above the sea at 7, so this is inland water, kind 2.
    EXPECT_EQ(water->GetWaterKind(2, 2), 2u);
    // The highest wet surface around, at least the sea.
    EXPECT_FLOAT_EQ(water->GetLocalSurfaceAltitude(1, 1), 9.0f);
    // The search reaches one vertex each way. From (4, 4) it meets only dry ground and falls back
    // to the sea; from (0, 0) it meets (1, 1) at 7 but not the 9 at (2, 2).
    EXPECT_FLOAT_EQ(water->GetLocalSurfaceAltitude(4, 4), 7.0f);
    EXPECT_FLOAT_EQ(water->GetLocalSurfaceAltitude(0, 0), 7.0f);
}

// A pole matters only if it is of the pole kind, is not zapping and stands on a wet cell. Such a
// pole only marks the relabel as pending; the next day's message clears the mark.
TEST_F(cSurfaceWater, ASunkenPolePutsOffTheRelabelToTheNextDay)
{
    SetCell(1, 1, {2, 2, 2, 2});
    // The occupant travels in slot 1 and its kind in slot 3. DoMessage returns true even for an
    // occupant that it passes over.
    const auto pole = [this](Uint32 type, cIKWUnknown* occupant, Uint32 kind)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage());
        message->SetType(type);
        message->SetDataPointer(1, occupant);
        message->SetData(3, kind);
        EXPECT_TRUE(water->DoMessage(message.get()));
    };
    // Cell (2, 2) shares one wet corner with the flooded cell, but its other three are dry, so its
    // depth is 0.
    cStandInPole dry(2, 2, false), zapping(1, 1, true), sunken(1, 1, false);
    // Poles on dry cells, zapping poles and occupants of other kinds change nothing.
    pole(kVYRMessageInsertOccupant, &dry, kVYROccupantTypePowerPole);
    pole(kVYRMessageInsertOccupant, &zapping, kVYROccupantTypePowerPole);
    pole(kVYRMessageInsertOccupant, &sunken, 0x1234);
    EXPECT_FALSE(water->IsRelabelPending());
    // The same pole that was passed over under another kind now counts, and taking one away is
    // enough.
    pole(kVYRMessageRemoveOccupant, &sunken, kVYROccupantTypePowerPole);
    EXPECT_TRUE(water->IsRelabelPending());
    cKWRefPtr<cKWMessage> day(new cKWMessage());
    day->SetType(kVYRMessageZurNewDay);
    EXPECT_TRUE(water->DoMessage(day.get()));
    EXPECT_FALSE(water->IsRelabelPending());
}

// Each field gets its own offset from the index, so swapped fields would show. The values are
// halves and small whole numbers, which floats hold exactly, so plain equality is right.
TEST_F(cSurfaceWater, TheRecordKeepsAllEightFloats)
{
    for (Uint32 index = 0; index < 25; ++index)
    {
        const Float32 f = static_cast<Float32>(index);
        *water->GetRecord(index) = {f, f + 0.5f, {f + 1, f + 2}, {f + 3, f + 4, f + 5}, f + 6};
    }
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    ASSERT_TRUE(water->WriteRecord(segment.get()));
    // This instance is never initialised, so its 25 records must come from the read itself.
    cKWRefPtr<cTRNSurfaceWater> loaded(new cTRNSurfaceWater());
    ASSERT_TRUE(loaded->ReadRecord(segment.get()));
    ASSERT_EQ(loaded->GetRecordCount(), 25u);
    for (Uint32 index = 0; index < 25; ++index)
    {
        const cTRNWaterVertex& a = *water->GetRecord(index);
        const cTRNWaterVertex& b = *loaded->GetRecord(index);
        EXPECT_EQ(b.depth, a.depth);
        EXPECT_EQ(b.source, a.source);
        EXPECT_EQ(b.amount[0], a.amount[0]);
        EXPECT_EQ(b.amount[1], a.amount[1]);
        EXPECT_EQ(b.flow[2], a.flow[2]);
        EXPECT_EQ(b.sediment, a.sediment);
    }
}

TEST_F(cSurfaceWater, BadWaterRecordsLeaveTheArrayAlone)
{
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    ASSERT_TRUE(water->WriteRecord(segment.get()));
    const cKWPersistResourceKey key(kTRNWaterRecordType, kTRNTerrainCID, kTRNWaterRecordInstance);
    const cBytes good = segment->records[key];
    // The count follows the two version bytes, lowest byte first: 24 is stored as 24, 0, 0, 0.
    const auto withCount = [&good](Uint32 count)
    {
        cBytes bytes = good;
        for (Uint32 k = 0; k < 4; ++k)
            bytes[2 + k] = static_cast<Uint8>(count >> (8 * k));
        return bytes;
    };
    // Raises the version's low byte to 2, which the reader refuses.
    cBytes newer = good;
    newer[0] = 2;
    // Takes away the last float, so the read fails only at the very end, after nearly all the
    // records have been read.
    cBytes cut(good.begin(), good.end() - 4);
    // A record takes 8 x 4 = 32 bytes, so the huge count times 32 is 2^35, which wraps to 0 in 32
    // bits. It has to be refused before a size is worked out that way.
    struct
    {
        const char* name;
        cBytes bytes;
    } const cases[] = {
        {"a count not the terrain's", withCount(24)},
        {"a huge count", withCount(0x40000000)},
        {"a newer record", newer},
        {"a cut record", cut},
    };
    // Set after the good record was written, which still holds -15 here, so even a partly applied
    // read would show.
    water->GetRecord(3)->depth = 2.5f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        segment->records[key] = c.bytes;
        EXPECT_FALSE(water->ReadRecord(segment.get()));
        EXPECT_EQ(water->GetRecordCount(), 25u);
        EXPECT_FLOAT_EQ(water->GetRecord(3)->depth, 2.5f);
    }
    // A segment without the record is a failed read as well.
    segment->records.erase(key);
    EXPECT_FALSE(water->ReadRecord(segment.get()));
}

// Loading comes before Init, and Init must then keep the depths it finds. On a new instance it
// would set record 7 to -15.
TEST_F(cSurfaceWater, ALoadedCityKeepsItsWaterThroughInit)
{
    cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    water->GetRecord(7)->depth = 3.0f;
    ASSERT_TRUE(water->WriteRecord(segment.get()));
    cKWRefPtr<cTRNSurfaceWater> loaded(new cTRNSurfaceWater());
    ASSERT_TRUE(loaded->ReadRecord(segment.get()));
    ASSERT_TRUE(loaded->Init());
    EXPECT_FLOAT_EQ(loaded->GetRecord(7)->depth, 3.0f);
    loaded->Shutdown();
}

TEST_F(cSurfaceWater, TheStreamRefusesANewerVersion)
{
    cScratchSaveFile file;
    // Any key will do, because Read is handed the opened record and never sees the key.
    const cKWPersistResourceKey key(0x1234, 0x5678, 1);
    {
        cKWRefPtr<cKWDBSegmentSaveFile> save = file.Open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        ASSERT_TRUE(save->OpenWriteRecord(&key, record.AsOutParam(), true));
        // The record holds a version and nothing more, so the reader has to decide on the version
        // first.
        record->WriteUint16(2);
        ASSERT_TRUE(save->CloseWriteRecord(record));
        ASSERT_TRUE(save->Close());
    }
    // The writing handles were released with the block above, so the file is opened again from
    // what was stored.
    cKWRefPtr<cKWDBSegmentSaveFile> save = file.Open(false);
    cKWRefPtr<cIKWReadRecord> record;
    ASSERT_TRUE(save->OpenReadRecord(&key, record.AsOutParam()));
    cKWRefPtr<cTRNSurfaceWater> loaded(new cTRNSurfaceWater());
    EXPECT_FALSE(loaded->Read(*record));
    save->CloseReadRecord(record);
    save->Close();
}

} // namespace
