/*
 * Runs the real demolition code against a city whose lot map, terrain, catalogue and flora costs
 * are fakes, while the zone and occupant managers are real. One fixture wires these parts together
 * and builds lots with known contents, so each expected total can be worked out by hand from a
 * building at 250, a plant at 7 and a destroyed cell at 3. The tests price or carry out demolition
 * by cells and by lots, restore zoning, and level terrain, then read the outcome back from the lot
 * map, the managers and the fake terrain. Many pass false first for a dry run, which must report
 * the same figures without changing anything. A second fixture swaps in a catalogue that hands out
 * a recording lot tracker, to check which calls each lot gets and in what order.
 */
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRDemolition.h"
#include "city/cVYROccupantManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/city/OccupantFixture.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Turns a rectangle into a tuple so that one EXPECT_EQ compares all four edges and prints them
// when they differ.
std::tuple<Sint32, Sint32, Sint32, Sint32> Corners(const KWRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Lots on the fake lot map over the real zone manager, with the real occupant manager and
// demolition.
class DemolitionLots : public cZoneTest
{
protected:
    // The order matters: the subsystem slots are filled first, then the cached pointers are
    // refreshed, and only then does the demolition start, so its Init runs with the occupant
    // manager and both fakes in place.
    void SetUp() override
    {
        cZoneTest::SetUp();
        occupants = NewOccupantManager(64);
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemBuildingDevelopmentSimulator] = &catalogue;
        s[kVYRSubsystemFloraSimulator] = &flora;
        demolish =
            static_cast<cVYRDemolition*>(static_cast<cIVYRDemolition*>(cVYRDemolition::Create()));
        s[kVYRSubsystemDemolition] = demolish;
        CacheCitySubsystems();
        Manager();
        demolish->Init();
        // These two prices make the totals easy to take apart: 257 is a building with its plant, 7
        // a plant alone. The altitude of 10 is the ground level that the levelling tests start
        // from.
        catalogue.demolitionCost = 250;
        flora.cost = 7;
        terrain.altitude = 10.0f;
    }
    // Takes things down in the reverse of their use: the demolition stops while the lots and
    // occupants still exist, and the lots and placed occupants are let go before the occupant
    // manager shuts down.
    void TearDown() override
    {
        demolish->Shutdown();
        lotMap.lots.clear();
        placed.clear();
        occupants->Shutdown();
        // The slot holds a bare pointer, so it is emptied before the reference that keeps the
        // demolition alive is dropped.
        testCity->subsystems[kVYRSubsystemDemolition] = nullptr;
        demolish.Reset();
        occupants.Reset();
        cZoneTest::TearDown();
    }
    // Puts an occupant with the given footprint, in world units, into the occupant manager. The
    // bare pointer returned is backed by the reference kept in placed, and the order of placed is
    // the order of insertion, which tests rely on when they index it.
    cTestOccupant* Place(Uint32 type, Float32 x0, Float32 z0, Float32 x1, Float32 z1)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x0, z0, x1, z1));
        occupant->SetType(type);
        occupant->SetPosition((x0 + x1) / 2, 0, (z0 + z1) / 2);
        occupant->Init();
        EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.push_back(occupant);
        return occupant;
    }
    // A zoned lot of the kind over the cells with a flora occupant on it and, when asked, a
    // building.
    cVYRLot* MakeLot(const KWRect& cells, Uint8 kind, bool building, Uint32 zone = 1,
                     Uint8 facing = 0)
    {
        // The cells are zoned before the lot is built on them, so that a test can later tell
        // restored zoning from cleared zoning.
        EXPECT_TRUE(Zone(cells, zone));
        // The rectangle includes its right and bottom cells, hence the added one: {0, 0, 2, 1}
        // makes a lot 3 cells wide and 2 deep.
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(cells.left), static_cast<Uint8>(cells.top),
                        static_cast<Uint8>(cells.right - cells.left + 1),
                        static_cast<Uint8>(cells.bottom - cells.top + 1), facing));
        // A cell is 16 world units wide, so cell 2 starts at 32.
        const Float32 x0 = cells.left * 16.0f;
        const Float32 z0 = cells.top * 16.0f;
        if (building)
        {
            lot->SetBuildingTypeId(1);
            cKWRefPtr<cVYRBuildingOccupant> standing(new cVYRBuildingOccupant());
            // The box stays 2 units inside the lot's first cell, so a building never reaches a
            // neighbouring cell, however small the lot is.
            standing->SetBoundingBox({x0 + 2, 0, z0 + 2}, {x0 + 14, 10, z0 + 14});
            standing->Init();
            EXPECT_TRUE(occupants->InsertOccupant(standing, 0));
            buildings.push_back(standing);
        }
        lot->SetState(kind, 0, 0);
        // The plant stands 20 units in, which is the second cell of the lot's first row. On a lot
        // one cell wide it therefore falls outside the lot, on the cell to the right, and some
        // tests depend on that.
        Place(kVYROccupantTypeFlora, x0 + 20, z0 + 4, x0 + 22, z0 + 6);
        lotMap.lots.emplace_back(lot);
        // The lot map's list keeps the lot alive after the local reference goes.
        return lot;
    }
    // Works only for a lot made with a building, since the result of GetBuilding is used
    // unchecked.
    cIVYROccupant* BuildingOf(cIVYRLot* lot) { return lot->GetBuilding()->GetOccupant(); }

    cFakeCatalogue catalogue;
    cFakeFlora flora;
    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRDemolition> demolish;
    std::vector<cKWRefPtr<cTestOccupant>> placed;
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> buildings;
};

} // namespace

// Prices one lot per case in a dry run. Whether a lot is taken depends on its state, on its
// building, and on the counters that mark an occupant as busy; a refused lot must make the call
// fail and leave both the total and the set empty.
TEST_F(DemolitionLots, ALotIsTakenByItsKindAndBuilding)
{
    enum eBusy
    {
        kNone,
        kBuildingCounter2,
        kPropCounter1
    };
    struct sCase
    {
        Uint8 kind;
        bool building;
        eBusy busy;
        Uint32 mode;
        bool ok;
        Sint64 total;
    };
    // Lots of 3 by 2 cells: a building costs 250, the flora 7, a destroyed lot's cells 18.
    const sCase cases[] = {
        {kVYRLotStateOccupied, true, kNone, 0, true, 257},
        {kVYRLotStateEmpty, false, kNone, 0, true, 7},
        {kVYRLotStateDestroyed, false, kNone, 0, true, 25},
        {kVYRLotStateDestroyed, true, kNone, 0, true, 275},
        {kVYRLotStateCreated, false, kNone, 0, true, 0},
        {kVYRLotStateDestructing, true, kNone, 0, true, 0},
        {kVYRLotStateDestructing, true, kBuildingCounter2, 1, false, 0},
        {kVYRLotStateOccupied, true, kBuildingCounter2, 1, false, 0},
        {kVYRLotStateOccupied, true, kPropCounter1, 0, false, 0},
    };
    // Lots are 3 cells wide and start 4 apart, so a free column separates the cases and no lot or
    // plant is counted twice.
    Sint32 x = 0;
    for (const sCase& c : cases)
    {
        const KWRect cells{x, 10, x + 2, 11};
        x += 4;
        cVYRLot* lot = MakeLot(cells, c.kind, c.building);
        if (c.busy == kBuildingCounter2)
            BuildingOf(lot)->IncrementCounter(2);
        // The prop lands in the lot's second column and in row 10, as 164 / 16 is just over 10, so
        // it is on the lot without being its building.
        if (c.busy == kPropCounter1)
            Place(kVYROccupantTypeProp, cells.left * 16.0f + 30, 164, cells.left * 16.0f + 31, 165)
                ->IncrementCounter(1);
        cPXRectBitGrid set(cells, true);
        // Starting at -1 shows that the call writes the total even when it refuses or finds
        // nothing to charge for.
        Sint64 total = -1;
        cVYROccupantSet priced;
        EXPECT_EQ(demolish->DemolishCells(false, &set, c.mode, 0, false, nullptr, &total, &priced,
                                          nullptr, 0, 0),
                  c.ok)
            << int(c.kind) << " " << c.busy;
        EXPECT_EQ(total, c.total) << int(c.kind) << " " << c.busy;
        // Where anything is charged, the plant is in the set and the building joins it if there is
        // one. A destroyed lot's cells add to the total but not to the set.
        EXPECT_EQ(priced.size(), c.total == 0 ? 0u : c.building ? 2u : 1u) << int(c.kind);
        // The set comes back with a reference on each occupant, which the caller has to drop.
        for (cIVYROccupant* occupant : priced)
            occupant->Release();
    }
    // The first occupant placed is the plant of the first case, which was priced at 257 and must
    // still be in the manager.
    EXPECT_EQ(placed.front()->GetOccupantType(), kVYROccupantTypeFlora);
    EXPECT_TRUE(occupants->ContainsOccupant(placed.front(), true, nullptr, nullptr))
        << "a dry run changes nothing";
}

// Separates loose occupants from those protected by the lot they stand on. Plants on the staying
// lot are spared, except one that the default filter hides, and even that one is spared when the
// call is lot driven.
TEST_F(DemolitionLots, OnALotThatStaysOnlyWhatTheDefaultFilterHidesIsLoose)
{
    // A lot that is neither taken nor refused, with its flora off it on cell (3, 2).
    MakeLot({2, 2, 2, 2}, kVYRLotStateCreated, false);
    // The lot is a single cell at (2, 2), starting at 32, so its plant at 32 + 20 = 52 stands in
    // column 3.
    cIVYROccupant* offLot = placed.back();
    cIVYROccupant* shown = Place(kVYROccupantTypeFlora, 35, 35, 37, 37);
    cTestOccupant* hidden = Place(kVYROccupantTypeFlora, 40, 40, 42, 42);
    // Membership of this group is what hides an occupant from the default filter; the plant placed
    // just before it, without the group, stays visible on the same cell.
    hidden->AddToGroup(0x4217);
    struct sCase
    {
        Uint32 flags;
        cVYROccupantSet priced;
    };
    const sCase cases[] = {
        {0, {offLot, hidden}},
        {cVYRDemolition::kLotDriven, {offLot}},
    };
    for (const sCase& c : cases)
    {
        // Covers four cells, the lot's own and three beside it, so both the plant off the lot and
        // the two on it are within reach.
        cPXRectBitGrid cells(KWRect{2, 2, 3, 3}, true);
        cVYROccupantSet priced;
        EXPECT_TRUE(demolish->DemolishCells(false, &cells, 0, c.flags, false, nullptr, nullptr,
                                            &priced, nullptr, 0, 0));
        EXPECT_EQ(priced, c.priced) << c.flags;
        EXPECT_FALSE(priced.count(shown)) << c.flags;
        for (cIVYROccupant* occupant : priced)
            occupant->Release();
    }
}

// A hidden building must not block its lot: the lot is still taken and its plant charged, but the
// building adds neither its 250 nor an entry, leaving 7 and one occupant.
TEST_F(DemolitionLots, ABuildingTheDefaultFilterHidesLetsItsLotGoButStaysOutOfTheSet)
{
    struct sCase
    {
        bool hidden;
        Sint64 total;
        size_t priced;
    };
    // A building costs 250 and the flora 7.
    const sCase cases[] = {{false, 257, 2}, {true, 7, 1}};
    Sint32 x = 0;
    for (const sCase& c : cases)
    {
        const KWRect cells{x, 4, x + 1, 4};
        x += 3;
        cVYRLot* lot = MakeLot(cells, kVYRLotStateOccupied, true);
        if (c.hidden)
            buildings.back()->AddToGroup(0x4217);
        const cVYRLotRefList lots{lot};
        Sint64 total = -1;
        cVYROccupantSet priced;
        EXPECT_TRUE(demolish->DemolishLots(false, &lots, 0, 0, false, nullptr, &total, &priced));
        EXPECT_EQ(total, c.total) << c.hidden;
        EXPECT_EQ(priced.size(), c.priced) << c.hidden;
        EXPECT_EQ(priced.count(BuildingOf(lot)), c.hidden ? 0u : 1u) << c.hidden;
        for (cIVYROccupant* occupant : priced)
            occupant->Release();
    }
}

// Runs the same lots dry and then for real. The empty lot is passed over in both, and afterwards
// the farm is split into single-cell lots while the house, in a residential zone, keeps its lot.
TEST_F(DemolitionLots, DemolishingLotsTakesOnlyBuiltLotsAndRestoresTheirZones)
{
    cVYRLot* farm =
        MakeLot({0, 0, 2, 1}, kVYRLotStateOccupied, true, kVYRZoneResourceIndustrial, 2);
    cVYRLot* empty = MakeLot({5, 0, 6, 1}, kVYRLotStateEmpty, false);
    cVYRLot* house = MakeLot({9, 0, 10, 1}, kVYRLotStateOccupied, true);
    const cVYRLotRefList lots{farm, empty, house};
    Sint64 total = 0;
    EXPECT_TRUE(demolish->DemolishLots(false, &lots, 0, 0, false, nullptr, &total, nullptr));
    EXPECT_EQ(total, 2 * 257) << "the empty lot's cells are not in the set";
    EXPECT_EQ(lotMap.lots.size(), 3u);

    EXPECT_TRUE(demolish->DemolishLots(true, &lots, 0, 0, false, nullptr, &total, nullptr));
    EXPECT_EQ(total, 2 * 257);
    // MakeLot places one plant per lot, so placed[0] is the farm's and placed[1] the empty lot's.
    EXPECT_FALSE(occupants->ContainsOccupant(placed[0], true, nullptr, nullptr));
    EXPECT_TRUE(occupants->ContainsOccupant(placed[1], true, nullptr, nullptr));
    // The farm gave way to one empty lot per cell of its zone, facing its way; the house stays.
    ASSERT_EQ(lotMap.lots.size(), 8u);
    // Three lots less the farm, plus one for each of its 3 by 2 cells, makes 8. The survivors move
    // to the front and the new lots are appended, so the farm's cells start at index 2.
    EXPECT_EQ(lotMap.lots[0], empty);
    EXPECT_EQ(lotMap.lots[1], house);
    for (size_t i = 2; i < lotMap.lots.size(); ++i)
    {
        Sint32 x1, z1, x2, z2;
        lotMap.lots[i]->GetCellRect(x1, z1, x2, z2);
        EXPECT_TRUE(x1 == x2 && z1 == z2 && x1 <= 2 && z1 <= 1) << x1 << "," << z1;
        EXPECT_EQ(lotMap.lots[i]->GetZoneType(), kVYRZoneResourceIndustrial);
        EXPECT_EQ(lotMap.lots[i]->GetFacing(), 2);
    }
    EXPECT_EQ(manager->GetZoneType(9, 0), kVYRZoneLowResidential);
}

// Checks that a lot found on several cells is charged and replaced once, and that the order of
// work comes from the cells and not from the caller's list.
TEST_F(DemolitionLots, ALotMetAgainAcrossTheCellsIsTakenOnceInTheOrderOfItsFirstCell)
{
    // Two lots side by side, each two cells wide: walking the cells meets them in turns.
    cVYRLot* north = MakeLot({0, 0, 1, 0}, kVYRLotStateOccupied, true, kVYRZoneResourceIndustrial);
    cVYRLot* south = MakeLot({0, 1, 1, 1}, kVYRLotStateOccupied, true, kVYRZoneResourceIndustrial);
    // The list names the south lot first on purpose, yet the new lots for the north row must still
    // come first.
    const cVYRLotRefList lots{south, north};
    Sint64 total = 0;
    cVYROccupantSet demolished;
    EXPECT_TRUE(demolish->DemolishLots(true, &lots, 0, 0, false, nullptr, &total, &demolished));
    EXPECT_EQ(total, 2 * 257);
    // Two buildings and two plants. The set's references keep them valid although the demolition
    // has already removed them.
    EXPECT_EQ(demolished.size(), 4u);
    for (cIVYROccupant* occupant : demolished)
        occupant->Release();
    // Each lot gave way once to one lot per cell, the first-met lot's cells first.
    const std::tuple<Sint32, Sint32, Sint32, Sint32> expected[] = {
        {0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}};
    ASSERT_EQ(lotMap.lots.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        Sint32 x1, z1, x2, z2;
        lotMap.lots[i]->GetCellRect(x1, z1, x2, z2);
        EXPECT_EQ(std::make_tuple(x1, z1, x2, z2), expected[i]) << i;
    }
}

// The lot map can name a lot for a cell outside that lot's own rectangle. Such a lot must still be
// charged once, at 3 for its single cell, however many cells answer with it.
TEST_F(DemolitionLots, AOneCellLotTheLotMapAlsoAnswersOffItsCellIsTakenOnce)
{
    // Two destroyed one-cell lots in a row; the map answers the first again past the second.
    struct sCase
    {
        KWRect first;
        KWRect second;
        std::pair<Sint32, Sint32> answeredAt;
        KWRect cells;
        // Each lot's cell once, and the plants that stand on the cells.
        Sint64 total;
    };
    // In the first case the cells cost 6 and the first lot's plant, on cell (1, 0), adds 7, giving
    // 13; the second lot's plant, on (2, 0), is not part of that sum. In the second case the lots
    // lie in column 5 and their plants in column 6, outside the cells, so only 6 remains.
    const sCase cases[] = {
        // The first lot's plant stands on the second lot.
        {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0}, {0, 0, 2, 0}, 2 * 3 + 7},
        {{5, 5, 5, 5}, {5, 6, 5, 6}, {5, 7}, {5, 5, 5, 7}, 2 * 3},
    };
    for (const sCase& c : cases)
    {
        cVYRLot* first = MakeLot(c.first, kVYRLotStateDestroyed, false);
        MakeLot(c.second, kVYRLotStateDestroyed, false);
        // Makes the map name the first lot at a cell that it does not cover.
        lotMap.answers[c.answeredAt] = first;
        const cPXRectBitGrid cells(c.cells, true);
        Sint64 total = 0;
        EXPECT_TRUE(demolish->DemolishCells(false, &cells, 0, 0, false, nullptr, &total, nullptr,
                                            nullptr, 0, 0));
        EXPECT_EQ(total, c.total) << c.answeredAt.first << "," << c.answeredAt.second;
        // The extra answer must not carry over to the next case.
        lotMap.answers.clear();
    }
}

// Calls RestoreZoning directly. A residential zone stays unless rezoning is asked for, airport,
// seaport and plopped zones are cleared, and a heavy industrial zone stays but has its lot split
// into cells unless lots are to be kept.
TEST_F(DemolitionLots, ZoningIsRestoredByZoneFlagsAndRezone)
{
    struct sCase
    {
        Uint32 zone;
        Uint32 flags;
        bool rezone;
        Sint32 zoneAfter;
        bool lotStays;
    };
    const sCase cases[] = {
        {kVYRZoneLowResidential, 0, false, kVYRZoneLowResidential, true},
        {kVYRZoneLowResidential, 0, true, kVYRZoneNone, true},
        {kVYRZoneAirport, 0, false, kVYRZoneNone, false},
        {kVYRZoneSeaport, 0, false, kVYRZoneNone, false},
        {kVYRZonePloppedBuilding, 0, false, kVYRZoneNone, false},
        {kVYRZoneHeavyIndustrial, 0, false, kVYRZoneHeavyIndustrial, false},
        {kVYRZoneHeavyIndustrial, cVYRDemolition::kKeepLots, false, kVYRZoneHeavyIndustrial, true},
    };
    Sint32 x = 0;
    for (const sCase& c : cases)
    {
        const KWRect cells{x, 20, x + 1, 20};
        x += 3;
        // Holding a reference keeps the lot valid after it leaves the lot map, so it can still be
        // passed in and searched for.
        cKWRefPtr<cVYRLot> lot = MakeLot(cells, kVYRLotStateDestroyed, false, c.zone);
        // Airport, seaport and placed lots are left to the lot tracker, which takes them first.
        if (!c.lotStays && c.zone != kVYRZoneHeavyIndustrial)
            lotMap.RemoveLot(lot);
        // Counted after the removal above, so the later comparison sees only what RestoreZoning
        // does.
        const size_t before = lotMap.lots.size();
        demolish->RestoreZoning(lot, c.flags, c.zone, c.rezone);
        EXPECT_EQ(manager->GetZoneType(cells.left, 20), c.zoneAfter) << c.zone;
        EXPECT_EQ(manager->GetZoneType(cells.right, 20), c.zoneAfter) << c.zone;
        const bool stays =
            std::find(lotMap.lots.begin(), lotMap.lots.end(), lot) != lotMap.lots.end();
        EXPECT_EQ(stays, c.lotStays) << c.zone;
        // One lot of two cells goes and two single-cell lots come, a net gain of one.
        if (c.zone == kVYRZoneHeavyIndustrial && !c.lotStays)
            EXPECT_EQ(lotMap.lots.size(), before + 1) << "two cells for the one lot";
    }
}

// With the second argument false, the rectangle is levelled as a whole or not at all. Vertices 2
// to 4 on both axes make 3 by 3, so the count is 9 or 0.
TEST_F(DemolitionLots, LevellingSpansTheWholeRectangleUnlessSomethingBlocks)
{
    struct sCase
    {
        const char* what;
        Float32 height;
        bool execute;
        Uint32 blocker;
        bool passable;
        bool heldLot;
        bool heldLotExcepted;
        Uint32 count;
        bool flattened;
    };
    // The ground is at 10, so 10.03 is close enough to count as level while 12 is not. The count
    // alone does not show that levelling took place: a held lot still yields 9, though nothing is
    // flattened.
    const sCase cases[] = {
        {"level already", 10.03f, true, 0, false, false, false, 0, false},
        {"dry run", 12.0f, false, 0, false, false, false, 9, false},
        {"levelled", 12.0f, true, 0, false, false, false, 9, true},
        {"a prop blocks", 12.0f, true, kVYROccupantTypeProp, false, false, false, 0, false},
        {"a passable prop", 12.0f, true, kVYROccupantTypeProp, true, false, false, 9, true},
        {"flora does not block", 12.0f, true, kVYROccupantTypeFlora, false, false, false, 9, true},
        {"a held lot", 12.0f, true, 0, false, true, false, 9, false},
        {"the held lot excepted", 12.0f, true, 0, false, true, true, 9, true},
    };
    for (const sCase& c : cases)
    {
        terrain.heights.clear();
        terrain.flattened.clear();
        terrain.notified.clear();
        lotMap.lots.clear();
        placed.clear();
        // Clearing placed drops only the test's references, so the last case's blocker must also
        // be taken out of the occupant manager.
        occupants->RemoveOccupantsOfType(kVYROccupantTypeProp, true, 0);
        occupants->RemoveOccupantsOfType(kVYROccupantTypeFlora, true, 0);
        if (c.blocker)
        {
            // The box lies in cell (1, 1), whose far corner is vertex (2, 2), the first corner of
            // the levelled rectangle.
            cTestOccupant* blocker = Place(c.blocker, 20, 20, 22, 22);
            // With this property set, a prop at the same place no longer blocks.
            if (c.passable)
                SetPropertyBool(blocker->GetPropertyHolder(), 0x29f013e6, true);
        }
        // The lot covers cells 1 and 2 on both axes and so overlaps the rectangle. The flag is
        // what holds it; it matters only once the lot is on the map.
        cKWRefPtr<cVYRLot> held(new cVYRLot(1, 1, 2, 2, 0));
        held->SetFlag6(true);
        if (c.heldLot)
            lotMap.lots.emplace_back(held);
        const Uint32 count = demolish->LevelTerrain(c.execute, false, 2, 2, 4, 4, c.height,
                                                    c.heldLotExcepted ? held.get() : nullptr, 7, 0);
        EXPECT_EQ(count, c.count) << c.what;
        // An assertion that stops the test, because the first entry is read further down.
        ASSERT_EQ(terrain.flattened.size(), c.flattened ? 1u : 0u) << c.what;
        if (!c.flattened)
            continue;
        EXPECT_EQ(Corners(terrain.flattened[0].first), Corners({2, 2, 4, 4}));
        // The 7 is the argument passed to LevelTerrain, handed on unchanged to the terrain.
        EXPECT_EQ(terrain.flattened[0].second, 7u);
        ASSERT_EQ(terrain.notified.size(), 1u);
        EXPECT_EQ(Corners(terrain.notified[0].first), Corners({2, 2, 4, 4}));
        EXPECT_EQ(terrain.GetVertexAltitude(3, 3), 12.0f);
    }
}

// With the second argument true, each vertex is judged by itself: those that are wet or held are
// skipped and the rest are still levelled.
TEST_F(DemolitionLots, LevellingVertexByVertexStepsAroundWaterLotsAndBlockers)
{
    terrain.wet.insert({4, 4});
    // A blocker in cell (2, 2) holds the four vertices of that cell.
    Place(kVYROccupantTypeBuilding, 40, 40, 41, 41);
    // Of the 9 vertices, the building holds (2, 2), (3, 2), (2, 3) and (3, 3), and (4, 4) is wet,
    // which leaves 4.
    EXPECT_EQ(demolish->LevelTerrain(false, true, 2, 2, 4, 4, 12.0f, nullptr, 3, 0), 4u);
    EXPECT_TRUE(terrain.heights.empty()) << "a dry run changes no height";

    EXPECT_EQ(demolish->LevelTerrain(true, true, 2, 2, 4, 4, 12.0f, nullptr, 3, 0), 4u);
    const std::pair<Uint32, Uint32> set[] = {{2, 4}, {3, 4}, {4, 2}, {4, 3}};
    EXPECT_EQ(terrain.heights.size(), 4u);
    for (const auto& vertex : set)
        EXPECT_EQ(terrain.GetVertexAltitude(vertex.first, vertex.second), 12.0f)
            << vertex.first << "," << vertex.second;
    ASSERT_FALSE(terrain.notified.empty());
    // The terrain is told of an area one vertex wider on each side than the rectangle asked for,
    // so 2 to 4 becomes 1 to 5.
    EXPECT_EQ(Corners(terrain.notified.back().first), Corners({1, 1, 5, 5}));
    EXPECT_EQ(terrain.notified.back().second, 3u);

    // A box that only touches a vertex's square still holds it; a held lot holds its corners.
    terrain.heights.clear();
    // The prop stands in cell (5, 1), which is enough to hold vertex (6, 1), so only (7, 1) is
    // levelled by the next call.
    Place(kVYROccupantTypeProp, 80, 20, 81.5f, 21);
    cKWRefPtr<cVYRLot> held(new cVYRLot(6, 6, 1, 1, 0));
    held->SetFlag6(true);
    lotMap.lots.emplace_back(held);
    EXPECT_EQ(demolish->LevelTerrain(true, true, 6, 1, 7, 1, 12.0f, nullptr, 0, 0), 1u);
    EXPECT_EQ(terrain.GetVertexAltitude(7, 1), 12.0f);
    // The lot is the single cell (6, 6), and its four corners are exactly the vertices asked for,
    // so none may move until the lot itself is passed as the exception.
    EXPECT_EQ(demolish->LevelTerrain(true, true, 6, 6, 7, 7, 12.0f, nullptr, 0, 0), 0u);
    EXPECT_EQ(demolish->LevelTerrain(true, true, 6, 6, 7, 7, 12.0f, held, 0, 0), 4u);
}

// Checks that rectangles reaching past the map are cut to it in both modes: -5 to 70 leaves 0 to
// 64, which is 65 vertices, and 60 to 90 leaves 60 to 64 in the single row 0, which is 5. A
// rectangle wholly outside counts 0.
TEST_F(DemolitionLots, LevellingStaysOnTheTerrainsVertices)
{
    // Vertices 0 to 64 exist along each side.
    EXPECT_EQ(demolish->LevelTerrain(false, false, -5, 0, 70, 0, 12.0f, nullptr, 0, 0), 65u);
    EXPECT_EQ(demolish->LevelTerrain(true, true, 60, -3, 90, 0, 12.0f, nullptr, 0, 0), 5u);
    for (const auto& [vertex, height] : terrain.heights)
        EXPECT_TRUE(vertex.first <= 64 && vertex.second == 0) << vertex.first;
    EXPECT_EQ(demolish->LevelTerrain(true, true, 70, 70, 90, 90, 12.0f, nullptr, 0, 0), 0u);
}

namespace
{

// Records what the demolition tells it of each lot, in order.
class cRecordingLotTracker : public cFakeLotDeveloper
{
public:
    void ClearLot(cIVYRLot* lot) override { calls.emplace_back("clear", lot); }
    void DestroyLot(cIVYRLot* lot) override { calls.emplace_back("destroy", lot); }
    void WreckLot(cIVYRLot* lot, bool burnt) override
    {
        calls.emplace_back(burnt ? "burnt wreck" : "wreck", lot);
    }
    // The lots are bare pointers, kept only to be compared.
    std::vector<std::pair<std::string, cIVYRLot*>> calls;
};

class cTrackingCatalogue : public cFakeCatalogue
{
public:
    // Gives the demolition the test's own tracker as its lot developer.
    cIVYRLotDeveloper* GetLotDeveloper() const override { return tracker; }
    cIVYRLotDeveloper* tracker = nullptr;
};

class DemolitionTracker : public DemolitionLots
{
protected:
    // The base fixture has already started the demolition with the plain catalogue, so it is shut
    // down, the slot is changed and the cached pointers refreshed before Init runs again. The
    // price of 250 is set on the other catalogue, not on this one, and the test here asks for no
    // totals.
    void SetUp() override
    {
        DemolitionLots::SetUp();
        demolish->Shutdown();
        tracking.tracker = &tracker;
        testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &tracking;
        CacheCitySubsystems();
        demolish->Init();
    }

    cRecordingLotTracker tracker;
    cTrackingCatalogue tracking;
};

} // namespace

// A lot demolished for real is cleared and then destroyed, and is finished before the next one
// begins. With flag 0x200 the tracker gets a single wreck call instead, burnt unless 0x1000 is set
// as well.
TEST_F(DemolitionTracker, DemolishedLotsAreClearedAndDestroyedAndReportedOnesWrecked)
{
    cVYRLot* house = MakeLot({0, 0, 1, 1}, kVYRLotStateOccupied, true);
    cVYRLot* shop = MakeLot({4, 0, 5, 1}, kVYRLotStateOccupied, true);
    const cVYRLotRefList both{house, shop};
    EXPECT_TRUE(demolish->DemolishLots(false, &both, 0, 0, false, nullptr, nullptr, nullptr));
    EXPECT_TRUE(tracker.calls.empty()) << "a dry run tells nobody";
    EXPECT_TRUE(demolish->DemolishLots(true, &both, 0, 0, false, nullptr, nullptr, nullptr));
    using tCalls = std::vector<std::pair<std::string, cIVYRLot*>>;
    EXPECT_EQ(tracker.calls,
              (tCalls{{"clear", house}, {"destroy", house}, {"clear", shop}, {"destroy", shop}}));

    struct sCase
    {
        Uint32 flags;
        const char* call;
    };
    const sCase cases[] = {{0x200, "burnt wreck"}, {0x200 | 0x1000, "wreck"}};
    Uint8 x = 8;
    for (const sCase& c : cases)
    {
        tracker.calls.clear();
        cVYRLot* lot = MakeLot({x, 0, static_cast<Sint32>(x + 1), 1}, kVYRLotStateOccupied, true);
        // The lots are two cells wide, so a step of 4 keeps each case on fresh ground.
        x = static_cast<Uint8>(x + 4);
        const cVYRLotRefList one{lot};
        EXPECT_TRUE(demolish->DemolishLots(true, &one, 0, c.flags, false, nullptr, nullptr, nullptr));
        EXPECT_EQ(tracker.calls, (tCalls{{c.call, lot}})) << c.flags;
    }
}
