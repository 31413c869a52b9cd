/*
 * Exercises the zone manager in a 64 by 64 test city whose budget, terrain, lots, networks and
 * developers the tests set by hand. A test arranges these first, gets the manager from Manager(),
 * zones through Zone() or PlaceZone, and then compares the cost, the reason, the cell mask, the
 * counts per zone and the grid. Tuning() has to come before Manager(), because Init reads the
 * exemplar it makes. Posted messages wait in a queue until Posted() drains it. The last fixture
 * sends the manager through a save file, since a plain stream carries the counts but no grid.
 */
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"

#include "city/cVYRLot.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManager.h"
#include "util/cKWVariant.h"

namespace
{

// Network masks have one bit for each network, at the position of its number, so that a piece
// could carry several.
constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kStreet = 1u << kVYRNetworkStreet;
constexpr Uint32 kPipe = 1u << kVYRNetworkPipe;

// Collects the messages of one type for Posted(). It lives on the stack, so AddRef and Release
// count nothing and can never delete it.
class cRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The reference pointer keeps the message alive after the queue has let go of it, so that
        // a test can still look into it.
        messages.emplace_back(message);
        return true;
    }
    std::vector<cKWRefPtr<cIKWMessage>> messages;
};

void _SetSint32Array(cIKWPropertyHolder* set, Uint32 id, const std::vector<Sint32>& values)
{
    cKWVariant value;
    // The type joins the array flag with the element type, and the size is a number of elements,
    // not of bytes.
    value.SetArray(cKWVariant::kTypeArray | cKWVariant::kTypeSint32, values.data(),
                   static_cast<Uint32>(values.size()));
    EXPECT_TRUE(set->AddPropertyValue(id, &value, false));
}

// A manager's record written to bytes.
std::vector<Uint8> _Record(cVYRZoneManager& manager)
{
    cKWRefPtr<cBytesWriteStream> stream(new cBytesWriteStream());
    EXPECT_TRUE(manager.Write(*stream));
    return stream->bytes;
}

} // namespace

class ZoneManager : public cZoneTest
{
protected:
    void TearDown() override
    {
        // Only tests that called Tuning have a resource manager. It leaves the framework before
        // the base class takes the rest down.
        if (resources)
            frameWork.RemoveSystemService(resources);
        resources.Reset();
        cZoneTest::TearDown();
    }
    // Makes the tuning exemplar that Init reads, filled by the caller.
    cIKWPropertyHolder* Tuning()
    {
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        // The key has to be the one Init looks up; under another key the manager would start with
        // its defaults.
        const cKWPersistResourceKey key(0x6534284a, 0xe7e2c2db, 0xe9482490);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        // The caller borrows the set. The local reference to the exemplar ends here, and the
        // resource manager keeps it alive until TearDown.
        return exemplar->GetPropertySet();
    }
    cKWRefPtr<cKWPersistResourceManager> resources;
};

// Drains the queue with a recorder attached and returns what arrived. Everything of the type
// posted since the last drain comes back, in order, so two zonings give two messages.
std::vector<cKWRefPtr<cIKWMessage>> cZoneTest::Posted(Uint32 type)
{
    cRecorder recorder;
    messages->AddTarget(&recorder, type);
    messages->ProcessQueue(1000);
    // The recorder goes out of scope on return, so the server must forget its address first.
    messages->RemoveTarget(&recorder, type);
    return recorder.messages;
}

TEST_F(ZoneManager, NewCityCountsEveryCellUnzoned)
{
    cVYRZoneManager& zones = Manager();
    // Zone 0 stands for no zone, and a new city has all of its 64 * 64 = 4096 cells there.
    EXPECT_EQ(zones.GetZoneCellCount(0), 4096);
    EXPECT_EQ(zones.GetCityCellCount(), 4096);
    for (Uint32 zone = 1; zone < 16; ++zone)
    {
        EXPECT_EQ(zones.GetZoneCellCount(zone), 0) << zone;
        EXPECT_EQ(zones.GetZoneValueA(zone), 4096) << zone;
        // Zones 1 to 9 count as RCI; 10 to 15 do not, nor does zone 0 below.
        EXPECT_EQ(zones.IsRCIZoneType(zone), zone <= 9) << zone;
    }
    EXPECT_FALSE(zones.IsRCIZoneType(0));
    EXPECT_EQ(zones.GetZoneGrid()->GetWidth(), 64);
    EXPECT_EQ(zones.GetZoneType(63, 63), 0);
    EXPECT_EQ(zones.GetZoneOverlayAlpha(), 255);
}

// The cells past the city's edges, where a tool's pointer or a neighbour connection may be,
// lie in no zone, however the cells along the edge are zoned.
TEST_F(ZoneManager, CellsPastTheEdgesLieInNoZone)
{
    cVYRZoneManager& zones = Manager();
    // With every real cell in zone 3, an answer of 0 can only come from the bounds check, not from
    // an unzoned cell. Fill writes the grid directly and bypasses PlaceZone.
    zones.GetZoneGrid()->Fill(3);
    const std::pair<Sint32, Sint32> outside[] = {{-1, 10}, {10, -1}, {64, 10},
                                                 {10, 64}, {-1, -1}, {64, 64}};
    for (const auto& [x, z] : outside)
        EXPECT_EQ(zones.GetZoneType(x, z), 0) << x << "," << z;
    EXPECT_EQ(zones.GetZoneType(0, 10), 3);
    EXPECT_EQ(zones.GetZoneType(63, 63), 3);
}

TEST_F(ZoneManager, PerZoneAccessorsAnswerNothingOutOfRange)
{
    cVYRZoneManager& zones = Manager();
    // 16 is the first number past the last zone, and 0xffffffff is what -1 becomes when it is
    // passed as unsigned.
    for (Uint32 zone : {16u, 200u, 0xffffffffu})
    {
        EXPECT_EQ(zones.GetZoneCellCount(zone), 0);
        EXPECT_EQ(zones.GetZoneValueA(zone), 0);
        EXPECT_EQ(zones.GetZoneOverlayColor(zone), 0u);
        EXPECT_EQ(zones.GetZoneMinSize(zone), 0);
        EXPECT_EQ(zones.GetZoneMaxSize(zone), 0);
        EXPECT_FALSE(zones.IsRCIZoneType(zone));
    }
    // Three different numbers show that a refused lookup leaves the caller's key as it was.
    cKWPersistResourceKey key(1, 2, 3);
    EXPECT_FALSE(zones.GetZoneOverlayKey(16, key));
    EXPECT_EQ(key, cKWPersistResourceKey(1, 2, 3));
    EXPECT_TRUE(zones.GetZoneOverlayKey(3, key));
    EXPECT_EQ(key, cKWPersistResourceKey(0x7ab50e44, 0x1abe787d, 0));
    EXPECT_EQ(zones.GetIndexedValue(16, 0), 0u);
    EXPECT_EQ(zones.GetIndexedValue(0, 19), 0u);
    EXPECT_EQ(zones.GetIndexedValue(2, 18), 0u);
}

TEST_F(ZoneManager, ReadsTheTuningExemplar)
{
    cIKWPropertyHolder* set = Tuning();
    // An array may be shorter than the list of zones: zone 2 takes the third value, 3, and zone 3,
    // past the end, gets 0.
    _SetSint32Array(set, 0xe94825b2, {1, 2, 3});
    // Twenty values are more than the zones 0 to 15 can take; zone 15 still has to find its own 7.
    SetPropertySint64Array(set, 0xe94825b4, std::vector<Sint64>(20, 7));
    SetPropertyUint32Array(set, 0xe94825b8, {0x11223300});
    SetPropertyUint32Array(set, 0xe94825b6, {5, 6});
    SetPropertyUint8(set, 0xe94825b7, 128);

    cVYRZoneManager& zones = Manager();
    EXPECT_EQ(zones.GetZoneMinSize(2), 3);
    EXPECT_EQ(zones.GetZoneMinSize(3), 0);
    EXPECT_EQ(zones.GetZoneOverlayColor(0), 0x11223300u);
    // The tuned alpha sets both the current value and the default. SetZoneOverlayAlpha later moves
    // only the current one.
    EXPECT_EQ(zones.GetZoneOverlayAlpha(), 128);
    EXPECT_EQ(zones.GetDefaultZoneOverlayAlpha(), 128);
    cKWPersistResourceKey overlay;
    zones.GetZoneOverlayKey(1, overlay);
    EXPECT_EQ(overlay.instance, 6u);
    // Every cell of zone 15 costs its zoning cost, and the zone it leaves its removal cost.
    Sint64 cost = -1;
    budget.funds = 1000;
    EXPECT_TRUE(Zone({0, 0, 1, 1}, 15, &cost));
    // The rectangle covers 2 by 2 cells at 7 each, so 28. The cells were unzoned and leaving zone
    // 0 adds nothing here.
    EXPECT_EQ(cost, 4 * 7);
}

TEST_F(ZoneManager, ZoningRewritesCellsCountsAndPostsTheChangedMask)
{
    budget.funds = 100;
    Sint32 reason = -1;
    // Rectangles include their right and bottom edges: columns 2 to 4 and rows 3 to 5 make 9
    // cells.
    ASSERT_TRUE(Zone({2, 3, 4, 5}, 1, nullptr, &reason));
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(manager->GetZoneType(2, 3), 1);
    EXPECT_EQ(manager->GetZoneType(4, 5), 1);
    EXPECT_EQ(manager->GetZoneType(5, 5), 0);
    EXPECT_EQ(manager->GetZoneCellCount(1), 9);
    EXPECT_EQ(manager->GetZoneCellCount(0), 4096 - 9);
    ASSERT_EQ(zoneDeveloper.calls.size(), 1u);
    EXPECT_EQ(zoneDeveloper.calls[0].zone, 1);

    // The same zone again changes no count but is still a change.
    ASSERT_TRUE(Zone({4, 5, 5, 5}, 1));
    // Cell (4, 5) was in zone 1 already and (5, 5) was not, so the count goes from 9 to 10 and not
    // to 11.
    EXPECT_EQ(manager->GetZoneCellCount(1), 10);
    const auto posted = Posted(kVYRMessageZoningChange);
    ASSERT_EQ(posted.size(), 2u);
    const auto* mask = posted[1]->GetDataAs<cPXRectBitGrid>(2);
    ASSERT_NE(mask, nullptr);
    // The mask holds each cell the request zoned, including (4, 5), which had the zone before.
    EXPECT_TRUE(mask->IsSet(4, 5));
    EXPECT_TRUE(mask->IsSet(5, 5));
    EXPECT_EQ(posted[1]->GetData(3), 1u);
    EXPECT_EQ(posted[1]->GetData(4), 0u);
    // The cast goes through the manager's own interface to choose one cIKWUnknown base. An object
    // with several interfaces can have several such bases at different addresses, and the
    // comparison needs the one the message carries.
    EXPECT_EQ(posted[1]->GetObject2(),
              static_cast<cIKWUnknown*>(static_cast<cIVYRZoneManager*>(manager.get())));
}

TEST_F(ZoneManager, RefusesAnUnknownZoneTypeUnchanged)
{
    budget.funds = 100;
    // The cells get zone 2 first, so that "unchanged" can be told from "unzoned".
    ASSERT_TRUE(Zone({0, 0, 1, 1}, 2));
    cPXRectBitGrid cells(KWRect{0, 0, 1, 1}, true);
    Sint32 reason = -1;
    // The flags of PlaceZone are, in order: carry out rather than only price, free of charge, a
    // player's action, ignore the size limits, and whole lots only. After them come the outputs
    // for the cost, the reason and the lots to demolish, each of which may be null.
    EXPECT_FALSE(
        manager->PlaceZone(cells, 16, true, true, false, true, false, nullptr, &reason, nullptr));
    EXPECT_EQ(reason, kVYRZoningBlocked);
    EXPECT_EQ(manager->GetZoneType(0, 0), 2);
    EXPECT_EQ(manager->GetZoneCellCount(2), 4);
    // A refusal of the zone type also leaves the caller's mask uncut.
    EXPECT_TRUE(cells.IsSet(1, 1));
}

TEST_F(ZoneManager, ClipsARequestToTheCity)
{
    budget.funds = 100;
    // Columns -2 to 1 and rows 62 to 65 overlap the city in columns 0 to 1 and rows 62 to 63,
    // which leaves 4 cells.
    cPXRectBitGrid cells(KWRect{-2, 62, 1, 65}, true);
    ASSERT_TRUE(
        Manager().PlaceZone(cells, 4, true, false, false, true, false, nullptr, nullptr, nullptr));
    EXPECT_EQ(manager->GetZoneCellCount(4), 4);
    EXPECT_EQ(manager->GetZoneType(0, 63), 4);
    // Clipping is done in the caller's own mask, so afterwards it names just the cells that were
    // zoned.
    EXPECT_FALSE(cells.IsSet(-1, 63));
    EXPECT_FALSE(cells.IsSet(0, 64));
    EXPECT_TRUE(cells.IsSet(1, 62));
}

TEST_F(ZoneManager, RequestsThatFailChangeNothing)
{
    struct sCase
    {
        const char* name;
        KWRect rect;
        Uint32 zone;
        Sint64 funds;
        bool ignoreSize;
        Sint32 reason;
    };
    // Zone 3 takes sides of 2 to 4 cells; a landfill's cost comes from its developer.
    const sCase cases[] = {
        {"too small", {0, 0, 0, 1}, 3, 0, false, kVYRZoningTooSmall},
        {"too large", {0, 0, 4, 1}, 3, 0, false, kVYRZoningTooLarge},
        {"landfill on water", {10, 10, 12, 12}, 14, 100, true, kVYRZoningWater},
        {"landfill beyond funds", {20, 20, 21, 21}, 14, 5, true, kVYRZoningNoFunds},
    };
    // This is the middle cell of the landfill's 3 by 3 rectangle. One wet cell refuses the whole
    // landfill, whereas ordinary zones just skip such cells.
    terrain.water.insert({11, 11});
    // The landfill costs 10 and the last case has funds of 5.
    landfill.cost = 10;
    cIKWPropertyHolder* set = Tuning();
    // Index 3 holds zone 3's limits, here the minimum of 2 and below it the maximum of 4. The
    // first case is 1 by 2 cells and the second 5 by 2, so each breaks one limit on one side.
    _SetSint32Array(set, 0xe94825b2, {0, 0, 0, 2});
    _SetSint32Array(set, 0xe94825b3, {0, 0, 0, 4});
    for (const sCase& c : cases)
    {
        // Each case gets a new city and manager, so that no case can hide behind another's result.
        // The tuning exemplar stays registered, and each new manager reads it.
        MakeTestCity(64);
        cVYRZoneManager& zones = Manager();
        budget.funds = c.funds;
        zoneDeveloper.calls.clear();
        // Starting at -1 tells an output that was written from one that was left alone.
        Sint64 cost = -1;
        Sint32 reason = -1;
        cPXRectBitGrid cells(c.rect, true);
        EXPECT_FALSE(zones.PlaceZone(cells, c.zone, true, false, false, c.ignoreSize, false, &cost,
                                     &reason, nullptr))
            << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(zones.GetZoneCellCount(0), 4096) << c.name;
        EXPECT_EQ(zones.GetZoneType(c.rect.left, c.rect.top), 0) << c.name;
        EXPECT_EQ(budget.funds, c.funds) << c.name;
        EXPECT_TRUE(zoneDeveloper.calls.empty()) << c.name;
        if (c.reason == kVYRZoningTooSmall)
        {
            // A request refused for its size still writes the cost, as 0.
            EXPECT_EQ(cost, 0) << c.name;
        }
    }
}

TEST_F(ZoneManager, SkipsCellsThatCannotTakeTheZone)
{
    terrain.water.insert({1, 0});
    lotDeveloper.slopes[{2, 0}] = 5.0f;
    cFakePiece& road = Piece(3, 0, kRoad);
    cFakePiece& pipe = Piece(4, 0, kPipe);
    cFakePiece& unfiled = Piece(5, 0, kRoad);
    // The piece is in the cell record but does not count as inserted, so it must not block its
    // cell.
    unfiled.inserted = false;
    network->InsertCellRecord(3, 0, &road);
    network->InsertCellRecord(4, 0, &pipe);
    network->InsertCellRecord(5, 0, &unfiled);
    cPXRectBitGrid cells(KWRect{0, 0, 5, 0}, true);
    // A player's zoning skips water, the steep cell and the filed road; pipes do not count.
    ASSERT_TRUE(
        Manager().PlaceZone(cells, 1, true, false, true, true, false, nullptr, nullptr, nullptr));
    // By column: plain ground, water, steep ground, a road, a pipe, and a road that is not
    // inserted.
    const bool expected[] = {true, false, false, false, true, true};
    for (Sint32 x = 0; x < 6; ++x)
    {
        // The mask and the grid have to agree, since callers learn from the mask which cells were
        // zoned.
        EXPECT_EQ(cells.IsSet(x, 0), expected[x]) << x;
        EXPECT_EQ(manager->GetZoneType(x, 0), expected[x] ? 1 : 0) << x;
    }
    // Without a player action the slope does not matter; a seaport may lie on water.
    cPXRectBitGrid again(KWRect{1, 0, 2, 0}, true);
    ASSERT_TRUE(
        manager->PlaceZone(again, 12, true, false, false, true, false, nullptr, nullptr, nullptr));
    EXPECT_EQ(manager->GetZoneType(1, 0), 12);
    EXPECT_EQ(manager->GetZoneType(2, 0), 12);
}

TEST_F(ZoneManager, DezoningUnderStreetsCostsTheirRecordedCost)
{
    cFakePiece& street = Piece(0, 0, kStreet);
    street.cost = 40;
    cFakePiece& road = Piece(1, 0, kRoad);
    // A road's cost must stay out of the sum: 1040 would exceed the funds of 100 and the request
    // would fail.
    road.cost = 1000;
    network->InsertCellRecord(0, 0, &street);
    network->InsertCellRecord(1, 0, &road);
    budget.funds = 100;
    Sint64 cost = 0;
    // The three cells are unzoned already, so the whole cost of 40 comes from the street.
    ASSERT_TRUE(Zone({0, 0, 2, 0}, 0, &cost));
    EXPECT_EQ(cost, 40);
    EXPECT_EQ(budget.funds, 60);
}

TEST_F(ZoneManager, PricingOnlyChangesNothingButTheMask)
{
    terrain.water.insert({0, 1});
    budget.funds = 50;
    cPXRectBitGrid cells(KWRect{0, 0, 0, 2}, true);
    Sint64 cost = -1;
    Sint32 reason = -1;
    // With the third argument false the request is only priced.
    ASSERT_TRUE(
        Manager().PlaceZone(cells, 5, false, false, false, true, false, &cost, &reason, nullptr));
    // The mask is still cut at the water in the middle, so a caller can see which cells would take
    // the zone before paying.
    EXPECT_FALSE(cells.IsSet(0, 1));
    EXPECT_TRUE(cells.IsSet(0, 2));
    EXPECT_EQ(manager->GetZoneCellCount(5), 0);
    EXPECT_EQ(manager->GetZoneType(0, 0), 0);
    EXPECT_EQ(budget.funds, 50);
    EXPECT_TRUE(Posted(kVYRMessageZoningChange).empty());
}

TEST_F(ZoneManager, FreeRequestsNeedNoFundsAndRefusedPaymentsChangeNothing)
{
    landfill.cost = 10;
    cPXRectBitGrid cells(KWRect{0, 0, 1, 1}, true);
    // The landfill would cost 10, but the fourth argument makes it free, so it goes through before
    // the test gives the budget any money.
    EXPECT_TRUE(
        Manager().PlaceZone(cells, 14, true, true, false, true, false, nullptr, nullptr, nullptr));
    EXPECT_EQ(manager->GetZoneCellCount(14), 4);
    budget.funds = 100;
    // The funds suffice this time and the budget refuses the payment itself. The manager therefore
    // has to pay before it writes the grid, or the cell would be left zoned.
    budget.refuse = true;
    Sint32 reason = -1;
    EXPECT_FALSE(Zone({5, 5, 5, 5}, 14, nullptr, &reason));
    EXPECT_EQ(reason, kVYRZoningNoFunds);
    EXPECT_EQ(manager->GetZoneType(5, 5), 0);
}

TEST_F(ZoneManager, RecordKeepsCountsTablesAndMaps)
{
    budget.funds = 100;
    ASSERT_TRUE(Zone({0, 0, 2, 2}, 7));
    manager->GetIndexedValue(3, 4);
    manager->GetIndexedValue(-1, 2);
    const std::vector<Uint8> bytes = _Record(*manager);

    // This manager has not run Init, so everything it answers comes from the record.
    cKWRefPtr<cVYRZoneManager> loaded(new cVYRZoneManager());
    cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(bytes));
    ASSERT_TRUE(loaded->Read(*in));
    // A read that stopped early would leave bytes behind and shift whatever follows in a longer
    // stream.
    EXPECT_EQ(in->position, bytes.size());
    EXPECT_EQ(loaded->GetZoneCellCount(7), 9);
    EXPECT_EQ(loaded->GetZoneCellCount(0), 4096 - 9);
    // Writing the loaded manager again also compares the tables and maps that the checks above do
    // not reach.
    EXPECT_EQ(_Record(*loaded), bytes);
    // A plain stream holds no grid, and a loaded manager without one starts unzoned.
    loaded->Init();
    // Init counts by the grid it has, so the 9 cells that the record gave to zone 7 are gone.
    EXPECT_EQ(loaded->GetZoneCellCount(7), 0);
    EXPECT_EQ(loaded->GetZoneCellCount(0), 4096);
    loaded->Shutdown();
}

TEST_F(ZoneManager, ReadRefusesDamagedRecords)
{
    std::vector<Uint8> bytes = _Record(Manager());
    // The two map counts stand right before the end, each 0 here.
    const size_t firstCount = bytes.size() - 8;
    struct sCase
    {
        const char* name;
        size_t at;
        std::vector<Uint8> value;
    };
    // The bytes stand most significant first: {0, 2} is version 2, {0, 1, 0, 1} a count of 65537,
    // and {0, 0, 0x10, 0} a count of 4096 with no entries behind it.
    const sCase cases[] = {
        {"version 2", 0, {0, 2}},
        {"map count beyond any key", firstCount, {0, 1, 0, 1}},
        {"second map count beyond the record", firstCount + 4, {0, 0, 0x10, 0}},
    };
    for (const sCase& c : cases)
    {
        // Each case damages its own copy, so that just one thing is wrong at a time.
        std::vector<Uint8> damaged = bytes;
        std::copy(c.value.begin(), c.value.end(), damaged.begin() + c.at);
        cKWRefPtr<cVYRZoneManager> loaded(new cVYRZoneManager());
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(damaged));
        EXPECT_FALSE(loaded->Read(*in)) << c.name;
    }
}

TEST_F(ZoneManager, LotsInTheWayAreDemolishedUnlessTheyMayStay)
{
    cFakeConfiguration admitsCommerce;
    // The first two lots share this configuration, so only the requested zone decides whether they
    // may stay.
    admitsCommerce.zones = {4, 5};
    cKWRefPtr<cVYRLot> kept(new cVYRLot(0, 0, 2, 2, 0));
    kept->SetLotConfiguration(&admitsCommerce);
    cKWRefPtr<cVYRLot> cleared(new cVYRLot(4, 0, 2, 2, 0));
    cleared->SetLotConfiguration(&admitsCommerce);
    cKWRefPtr<cVYRLot> bare(new cVYRLot(8, 0, 1, 1, 0));
    lotMap.lots = {kept.get(), cleared.get(), bare.get()};
    demolition.costPerLot = 7;
    budget.funds = 100;

    // Zone 4 keeps lots that admit it and lots without a configuration.
    Sint64 cost = 0;
    std::set<cIVYRLot*> collected;
    cPXRectBitGrid cells(KWRect{0, 0, 9, 1}, true);
    ASSERT_TRUE(
        Manager().PlaceZone(cells, 4, true, false, false, true, false, &cost, nullptr, &collected));
    // The rectangle covers all three lots, and none is in the way of zone 4: nothing is collected,
    // demolished or charged.
    EXPECT_TRUE(collected.empty());
    EXPECT_EQ(cost, 0);
    // Dezoning never keeps a lot with a configuration.
    cPXRectBitGrid dezone(KWRect{4, 0, 5, 1}, true);
    ASSERT_TRUE(
        manager->PlaceZone(dezone, 0, true, false, true, true, false, &cost, nullptr, &collected));
    // Only the lot at column 4 lies under the dezoned cells, so it alone is collected, at 7, and
    // 100 - 7 leaves 93.
    EXPECT_EQ(collected, (std::set<cIVYRLot*>{cleared.get()}));
    EXPECT_EQ(cost, 7);
    ASSERT_EQ(demolition.demolished.size(), 1u);
    EXPECT_EQ(demolition.demolished[0].get(), cleared.get());
    EXPECT_EQ(demolition.executedFlags, 0x2000u);
    EXPECT_EQ(budget.funds, 93);
    // The fixture outlives the lots made here, so its lists are emptied while the lots still
    // exist.
    lotMap.lots.clear();
    demolition.demolished.clear();
}

TEST_F(ZoneManager, WholeLotsOnlyProtectsLotsReachingOutside)
{
    cKWRefPtr<cVYRLot> wide(new cVYRLot(0, 0, 3, 1, 0));
    cKWRefPtr<cVYRLot> placed(new cVYRLot(5, 0, 1, 1, 0));
    budget.funds = 100;
    Manager();
    ASSERT_TRUE(Zone({0, 0, 5, 0}, 15));
    // The lot takes its zone from the grid, so this has to follow the zoning of its cell.
    placed->RefreshZoneType();
    lotMap.lots = {wide.get(), placed.get()};
    cPXRectBitGrid cells(KWRect{0, 0, 1, 0}, true);
    // The wide lot covers columns 0 to 2 and the request only 0 and 1. The lot is kept and its
    // cells leave the mask; the call still succeeds although nothing is left to zone.
    EXPECT_TRUE(
        manager->PlaceZone(cells, 0, true, true, false, true, true, nullptr, nullptr, nullptr));
    EXPECT_FALSE(cells.IsSet(0, 0));
    EXPECT_EQ(manager->GetZoneType(0, 0), 15);
    // Landfill may not take a placed building's cells.
    Sint32 reason = -1;
    cPXRectBitGrid landfill(KWRect{5, 0, 5, 0}, true);
    // The building refuses the whole landfill, even for a free request.
    EXPECT_FALSE(manager->PlaceZone(landfill, 14, true, true, false, true, false, nullptr, &reason,
                                    nullptr));
    EXPECT_EQ(reason, kVYRZoningBlocked);
    lotMap.lots.clear();
}

TEST_F(ZoneManager, OverlayAlphaRepaintsOnlyEmptyLots)
{
    cKWRefPtr<cVYRLot> empty(new cVYRLot(0, 0, 1, 1, 0));
    empty->SetState(kVYRLotStateEmpty, 0, 0);
    cKWRefPtr<cVYRLot> built(new cVYRLot(2, 0, 1, 1, 0));
    built->SetState(kVYRLotStateOccupied, 0, 0);
    lotMap.lots = {empty.get(), built.get()};
    cVYRZoneManager& zones = Manager();
    // The alpha is 255 already, so setting it again repaints nothing.
    zones.SetZoneOverlayAlpha(255);
    EXPECT_TRUE(lotDeveloper.refreshed.empty());
    zones.SetZoneOverlayAlpha(90);
    EXPECT_EQ(zones.GetZoneOverlayAlpha(), 90);
    EXPECT_EQ(zones.GetDefaultZoneOverlayAlpha(), 255);
    EXPECT_EQ(lotDeveloper.refreshed, (std::vector<cIVYRLot*>{empty.get()}));
    lotMap.lots.clear();
    // Drains the queue, so that no message from this test waits on after its lots are gone.
    Posted(kMessageStateChanged);
}

namespace
{

// Save files the reference to the manager under this key, and Load looks for it there.
const cKWPersistResourceKey kRootKey(0x7e5c0101, 0x7e5c0102, 1);

} // namespace

// Adds a round trip through a save file. Save puts a reference to the manager into a root record
// and then has the segment write the objects; Load takes the same steps in reverse and returns a
// manager that has not run Init.
class ZoneManagerSave : public ZoneManager
{
protected:
    cKWRefPtr<cKWDBSegmentSaveFile> Open(bool write) const { return file.Open(write); }
    bool Save(cVYRZoneManager& zones)
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(true);
        cKWRefPtr<cIKWWriteRecord> record;
        if (!segment->OpenWriteRecord(&kRootKey, record.AsOutParam(), true))
            return false;
        EXPECT_TRUE(VYRWriteObjectRef(*record, static_cast<cIVYRZoneManager*>(&zones)));
        // Each step runs only if the one before succeeded. The root record is closed before the
        // objects it refers to are written.
        const bool written = !record->IsFailed() && segment->CloseWriteRecord(record);
        return written && segment->SaveObjects() && segment->Close();
    }
    cKWRefPtr<cVYRZoneManager> Load()
    {
        cKWRefPtr<cKWDBSegmentSaveFile> segment = Open(false);
        // The objects have to be loaded before a reference to one of them can be resolved.
        segment->LoadObjects();
        cKWRefPtr<cIKWReadRecord> record;
        cKWRefPtr<cVYRZoneManager> loaded;
        if (segment->OpenReadRecord(&kRootKey, record.AsOutParam()))
        {
            void* raw = nullptr;
            // The pointer comes back as void*, so it must be cast to the interface it was asked
            // for before it is cast down to the class. Attach takes over the reference that came
            // with it.
            if (VYRReadObjectRef(*record, kVYRZoneManagerIID, &raw, false) && raw)
                loaded.Attach(static_cast<cVYRZoneManager*>(static_cast<cIVYRZoneManager*>(raw)));
            segment->CloseReadRecord(record);
        }
        segment->Close();
        // Null when the record or the reference could not be read, which callers must check.
        return loaded;
    }
    cScratchSaveFile file{"zones.sav"};
};

TEST_F(ZoneManagerSave, KeepsTheGridAndRefusesOneOfAnotherSize)
{
    budget.funds = 100;
    // Columns 1 to 3 of row 2, so 3 cells.
    ASSERT_TRUE(Zone({1, 2, 3, 2}, 9));
    ASSERT_TRUE(Save(*manager));
    cKWRefPtr<cVYRZoneManager> loaded = Load();
    ASSERT_TRUE(loaded);
    loaded->Init();
    ASSERT_NE(loaded->GetZoneGrid(), nullptr);
    // Init has to keep a loaded grid that fits the city and not start a new one.
    EXPECT_EQ(loaded->GetZoneType(2, 2), 9);
    EXPECT_EQ(loaded->GetZoneCellCount(9), 3);
    loaded->Shutdown();
    loaded.Reset();

    // A stored grid of two cells an entry does not fit the city: the city starts unzoned.
    SetVYRCity(testCity);
    // Two city cells to an entry no longer match the grid of single cells that the city needs.
    manager->GetZoneGrid()->SetCellSize(2);
    ASSERT_TRUE(Save(*manager));
    cKWRefPtr<cVYRZoneManager> misfit = Load();
    ASSERT_TRUE(misfit);
    misfit->Init();
    ASSERT_NE(misfit->GetZoneGrid(), nullptr);
    // Init replaced the stored grid with a new one and counted by that, so no zone 9 cells remain.
    EXPECT_EQ(misfit->GetZoneGrid()->GetCellSize(), 1);
    EXPECT_EQ(misfit->GetZoneType(2, 2), 0);
    EXPECT_EQ(misfit->GetZoneCellCount(9), 0);
    EXPECT_EQ(misfit->GetZoneCellCount(0), 64 * 64);
    misfit->Shutdown();
    SetVYRCity(testCity);
}
