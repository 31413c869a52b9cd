/*
 * Drives a real cVYRDemolition against a small city with a real occupant manager, and checks what
 * it removes, what it charges and which effects it asks for. The fixture puts the manager into the
 * city's subsystem table and refreshes the service cache, then a test creates the demolition
 * object, stands test occupants at world points and calls DemolishOccupant or DemolishCells. Most
 * removal tests make a dry run first and an executing run second, asking the manager in between
 * whether the occupant still stands. Tuning is reached through static functions, so it is shared
 * between tests and has to be put back by a test that changes it.
 */
#include "app/VYRServiceCache.h"
#include "city/cVYRDemolition.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/cIKWExemplar.h"
#include "tests/city/FakeApp.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/city/OccupantFixture.h"
#include "tests/effects/EffectStandIns.h"
#include "tests/effects/SoundCommandsStandIn.h"

#include <tuple>

namespace
{

// SetUp makes no demolition object, so a test can call Demolish() or build its own subclass.
// TearDown shuts down just the one stored in the demolition field; a test that makes another must
// shut it down itself.
class Demolition : public cLotConfigurationCityTest
{
protected:
    void SetUp() override
    {
        cLotConfigurationCityTest::SetUp();
        // The city is 64 cells a side and the tests count 16 world units to a cell, so it spans 0
        // to 1024 and its last cell, 63, starts at 1008.
        occupants = NewOccupantManager(64);
        // The table entry has to be in place before CacheCitySubsystems runs. Tests that add or
        // take out a subsystem later repeat the same pair of steps.
        city->subsystems[kVYRSubsystemOccupantManager] = occupants;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        // The demolition object goes first, while the occupant manager it works on is still
        // running. The base TearDown comes last because the city belongs to it.
        if (demolition)
            demolition->Shutdown();
        demolition.Reset();
        placed.clear();
        occupants->Shutdown();
        occupants.Reset();
        cLotConfigurationCityTest::TearDown();
    }
    cVYRDemolition& Demolish()
    {
        // The cast goes down from the interface to the concrete class, so that any pointer offset
        // between the two is applied. Storing the result in the fixture is what gets it shut down
        // in TearDown.
        demolition =
            static_cast<cVYRDemolition*>(static_cast<cIVYRDemolition*>(cVYRDemolition::Create()));
        demolition->Init();
        return *demolition;
    }
    // An occupant of the type standing at the point, inserted into the city.
    cTestOccupant* Place(Uint32 type, Float32 x, Float32 z, bool insert = true)
    {
        // The box reaches one unit to each side of the point. At 8 it covers 7 to 9 and lies
        // within cell 0; at 16 it covers 15 to 17 and so touches cells 0 and 1. Tests choose their
        // points by this.
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x - 1, z - 1, x + 1, z + 1));
        occupant->SetType(type);
        occupant->SetPosition(x, 0, z);
        occupant->Init();
        if (insert)
            EXPECT_TRUE(occupants->InsertOccupant(occupant, 0));
        placed.push_back(occupant);
        return occupant;
    }
    // Asks the manager rather than the occupant, so a false result means taken out of the city;
    // the object itself can still be alive.
    bool Holds(cIVYROccupant* occupant)
    {
        return occupants->ContainsOccupant(occupant, true, nullptr, nullptr);
    }

    cKWRefPtr<cVYROccupantManager> occupants;
    cKWRefPtr<cVYRDemolition> demolition;
    // Keeps a reference to each placed occupant, so the raw pointers that Place returns stay valid
    // after a demolition has taken the occupant out of the manager.
    std::vector<cKWRefPtr<cTestOccupant>> placed;
};

} // namespace

TEST_F(Demolition, TuningComesFromItsExemplarsAndFollowsTheirChanges)
{
    cVYRDemolition& demolish = Demolish();
    // These are the values in force before this test supplies exemplars, so they also depend on no
    // earlier test having left other tuning behind.
    EXPECT_EQ(cVYRDemolition::GetTuning().largeAreaEffectCount, 100u);
    EXPECT_EQ(cVYRDemolition::GetTuning().lotCellCost, 3u);
    cIKWPropertyHolder* effects = Exemplar({kKWExemplarType, 0x690f693f, 0x2a8a09ca}, 0);
    SetPropertyUint32(effects, 0x6a8a09d4, 5);
    SetPropertyUint32(effects, 0x6a8a09d5, 50);
    SetPropertyUint32(Exemplar({kKWExemplarType, 0xe7e2c2db, 0xe8da7677}, 0), 0x2ab845e7, 9);
    // The exemplars must be packed before the message is sent, as the message is what makes the
    // demolition object read its tuning again.
    Pack();
    cKWRefPtr<cKWMessage> changed(new cKWMessage(kKWMessageExemplarChanged));
    EXPECT_TRUE(demolish.DoMessage(changed));
    const sVYRDemolitionTuning& tuning = cVYRDemolition::GetTuning();
    // The exemplars above set just the two area counts and the cell cost, so the occupant sizes
    // keep their values of 64 and 128.
    EXPECT_EQ(tuning.mediumOccupantEffectSize, 64u);
    EXPECT_EQ(tuning.largeOccupantEffectSize, 128u);
    EXPECT_EQ(tuning.lotCellCost, 9u);
    // Both limits belong to the class below them: with 5 and 50, a count of 5 is still class 0 and
    // 6 is class 1, while 50 is still class 1 and 51 is class 2.
    const std::pair<Uint32, Uint32> classes[] = {{0, 0}, {5, 0}, {6, 1}, {50, 1}, {51, 2}};
    for (const auto& [count, sizeClass] : classes)
        EXPECT_EQ(cVYRDemolition::GetAreaEffectSizeClass(count), sizeClass) << count;
    // Back to the defaults for the tests after this one.
    cKWRefPtr<cIKWExemplar> cost;
    // The loaded exemplars are edited through their property sets this time, and LoadTuning is
    // called directly instead of through a message.
    ASSERT_TRUE(manager->GetResource({kKWExemplarType, 0xe7e2c2db, 0xe8da7677}, kKWExemplarIID,
                                     cost.AsPPVoid(), 0, 0));
    SetPropertyUint32(cost->GetPropertySet(), 0x2ab845e7, 3);
    cKWRefPtr<cIKWExemplar> effect;
    ASSERT_TRUE(manager->GetResource({kKWExemplarType, 0x690f693f, 0x2a8a09ca}, kKWExemplarIID,
                                     effect.AsPPVoid(), 0, 0));
    SetPropertyUint32(effect->GetPropertySet(), 0x6a8a09d4, 20);
    SetPropertyUint32(effect->GetPropertySet(), 0x6a8a09d5, 100);
    cVYRDemolition::LoadTuning();
    EXPECT_EQ(cVYRDemolition::GetAreaEffectSizeClass(21), 1u);
}

// The rules differ in three ways: whether the call succeeds, what it costs and whether an
// executing call takes the occupant out. A building is the odd one: the call succeeds and costs
// 250, yet the building stays in the manager. A vehicle is refused.
TEST_F(Demolition, EachKindOfOccupantHasItsOwnRule)
{
    catalogue.demolitionCost = 250;
    flora.cost = 7;
    struct sCase
    {
        Uint32 type;
        bool inserted;
        bool result;
        Sint64 cost;
        bool removedWhenExecuted;
    };
    // The second foundation is not in the manager. Its demolition still succeeds at no cost, so
    // success does not depend on there being something to remove.
    const sCase cases[] = {
        {kVYROccupantTypeConstruction, true, true, 0, true},
        {kVYROccupantTypeFoundation, true, true, 0, true},
        {kVYROccupantTypeFoundation, false, true, 0, false},
        {kVYROccupantTypeFlora, true, true, 7, true},
        {kVYROccupantTypeBuilding, true, true, 250, false},
        {kVYROccupantTypeVehicle, true, false, 0, false},
    };
    cVYRDemolition& demolish = Demolish();
    for (const sCase& c : cases)
    {
        cTestOccupant* occupant = Place(c.type, 40, 40, c.inserted);
        // The 99 shows whether the cost is written. The refused vehicle must turn it into 0, so a
        // refusal by type still reports a cost.
        Sint64 cost = 99;
        EXPECT_EQ(demolish.DemolishOccupant(false, occupant, 0, 0, &cost, false, nullptr), c.result)
            << std::hex << c.type;
        EXPECT_EQ(cost, c.cost) << std::hex << c.type;
        EXPECT_EQ(Holds(occupant), c.inserted) << "a dry run changes nothing";
        EXPECT_EQ(demolish.DemolishOccupant(true, occupant, 0, 0, &cost, false, nullptr), c.result);
        EXPECT_EQ(Holds(occupant), c.inserted && !c.removedWhenExecuted) << std::hex << c.type;
    }
    // With flags 0x100 a marked occupant stands and is not priced.
    cTestOccupant* marked = Place(kVYROccupantTypeFlora, 40, 40);
    // The refusal takes both the occupant's flag 0x40 and the call's flag 0x100. It comes before
    // pricing, which is why the 99 survives here, unlike for the vehicle above. The same plant
    // goes once the call drops 0x100.
    marked->SetFlags(0x40);
    Sint64 cost = 99;
    EXPECT_FALSE(demolish.DemolishOccupant(true, marked, 0, 0x100, &cost, false, nullptr));
    EXPECT_EQ(cost, 99);
    EXPECT_TRUE(Holds(marked));
    EXPECT_TRUE(demolish.DemolishOccupant(true, marked, 0, 0, &cost, false, nullptr));
    EXPECT_FALSE(Holds(marked));
}

TEST_F(Demolition, CellsAreDemolishedOnceWithinTheCityAndADryRunOnlyPrices)
{
    flora.cost = 5;
    cVYRDemolition& demolish = Demolish();
    cTestOccupant* inside = Place(kVYROccupantTypeFlora, 8, 8);
    // This plant covers 15 to 17 in x and so lies in two of the selected cells. It must be priced
    // once: two plants at 5 make 10, where counting by cell would give 15.
    cTestOccupant* border = Place(kVYROccupantTypeFlora, 16, 8);
    cTestOccupant* apart = Place(kVYROccupantTypeFlora, 40, 8);
    // The grid starts at -10, well outside the city. The cells below 0 must be passed over without
    // making the call fail.
    cPXRectBitGrid cells(KWRect{-10, -10, 1, 1}, true);
    cVYROccupantSet priced;
    Sint64 total = 0;
    EXPECT_TRUE(demolish.DemolishCells(false, &cells, 0, 0, false, nullptr, &total, &priced,
                                       nullptr, 0, 0));
    EXPECT_EQ(total, 10);
    EXPECT_EQ(priced, (cVYROccupantSet{inside, border}));
    EXPECT_TRUE(Holds(inside) && Holds(border));
    // The set comes back with a reference on each occupant that the caller has to release. The
    // tests that ask for this set all end with such a loop.
    for (cIVYROccupant* occupant : priced)
        occupant->Release();

    EXPECT_TRUE(
        demolish.DemolishCells(true, &cells, 0, 0, false, nullptr, &total, nullptr, nullptr, 0, 0));
    // The total still holds 10 from the dry run, so getting 10 again shows that the call sets it
    // rather than adding to it.
    EXPECT_EQ(total, 10);
    EXPECT_FALSE(Holds(inside));
    EXPECT_FALSE(Holds(border));
    EXPECT_TRUE(Holds(apart));
    // With no list or an empty one there is nothing to demolish, and that counts as success.
    EXPECT_TRUE(demolish.DemolishLots(true, nullptr, 0, 0, false, nullptr, &total, nullptr));
    cVYRLotRefList none;
    EXPECT_TRUE(demolish.DemolishLots(true, &none, 0, 0, false, nullptr, &total, nullptr));
}

TEST_F(Demolition, AnOccupantOnACornerBelongsToEachOfItsFourCells)
{
    cVYRDemolition& demolish = Demolish();
    cTestOccupant* corner = Place(kVYROccupantTypeFlora, 16, 16);
    cTestOccupant* farEdge = Place(kVYROccupantTypeFlora, 1020, 1020);
    struct sCase
    {
        KWRect cells;
        std::vector<cIVYROccupant*> priced;
    };
    // The corner plant covers 15 to 17 on both axes, so cells 0 and 1 each way find it and cells
    // from 2 on do not. The plant at 1020 lies in cell 63, which the grid from 63 to 80 still
    // reaches after its outer part is ignored. Grids wholly outside the city succeed with an empty
    // result.
    const sCase cases[] = {
        {{0, 0, 0, 0}, {corner}}, {{1, 1, 1, 1}, {corner}},      {{0, 1, 0, 1}, {corner}},
        {{2, 2, 3, 3}, {}},       {{63, 63, 80, 80}, {farEdge}}, {{64, 0, 90, 90}, {}},
        {{-9, -9, -1, -1}, {}},
    };
    for (const sCase& c : cases)
    {
        cPXRectBitGrid cells(c.cells, true);
        cVYROccupantSet priced;
        EXPECT_TRUE(demolish.DemolishCells(false, &cells, 0, 0, false, nullptr, nullptr, &priced,
                                           nullptr, 0, 0));
        EXPECT_EQ(std::vector<cIVYROccupant*>(priced.begin(), priced.end()), c.priced)
            << c.cells.left << "," << c.cells.top;
        for (cIVYROccupant* occupant : priced)
            occupant->Release();
    }
}

TEST_F(Demolition, OnlyTheSetCellsOfAGridOverOccupantsArePriced)
{
    // Grids over occupants with every cell clear, with one cell set, and cleared after a fill;
    // with rows of one word and of two, the one cell set in the last row.
    flora.cost = 3;
    cVYRDemolition& demolish = Demolish();
    cTestOccupant* first = Place(kVYROccupantTypeFlora, 8, 8);
    cTestOccupant* second = Place(kVYROccupantTypeFlora, 40, 8);
    // The z of 584 is 36 * 16 + 8, the middle of cell 36. A row of the grid runs along z, and 41
    // cells do not fit in one 32-bit word, so bit 36 falls in the second word of the row for x =
    // 2.
    cTestOccupant* deep = Place(kVYROccupantTypeFlora, 40, 584);
    struct sCase
    {
        const char* name;
        KWRect rect;
        std::vector<std::pair<Sint32, Sint32>> set;
        bool filledThenCleared;
        std::vector<cIVYROccupant*> priced;
    };
    const sCase cases[] = {
        {"all clear", {0, 0, 5, 2}, {}, false, {}},
        {"cleared after a fill", {0, 0, 5, 2}, {}, true, {}},
        {"one cell set", {0, 0, 5, 2}, {{2, 0}}, false, {second}},
        {"one cell set after a fill", {0, 0, 5, 2}, {{0, 0}}, true, {first}},
        {"clear, partly outside the city", {-4, -4, 1, 1}, {}, false, {}},
        {"one cell set in the last row", {0, 0, 2, 2}, {{2, 0}}, false, {second}},
        {"rows of two words, all clear", {0, 0, 2, 40}, {}, true, {}},
        {"rows of two words, one cell set in the last row's second",
         {0, 0, 2, 40},
         {{2, 36}},
         false,
         {deep}},
    };
    for (const sCase& c : cases)
    {
        // The grid starts full when it is to be cleared afterwards, so that row tests bits that
        // were once set; the others start clear. The single cells are set last, or the clearing
        // would wipe them.
        cPXRectBitGrid cells(c.rect, c.filledThenCleared);
        if (c.filledThenCleared)
            cells.Fill(false);
        for (const auto& [x, z] : c.set)
            cells.Set(x, z, true);
        cVYROccupantSet priced;
        // Starting from -1 shows that the total is written as 0 even when no cell is set.
        Sint64 total = -1;
        EXPECT_TRUE(demolish.DemolishCells(false, &cells, 1, 0x2001, false, nullptr, &total,
                                           &priced, nullptr, 0, 0))
            << c.name;
        EXPECT_EQ(std::vector<cIVYROccupant*>(priced.begin(), priced.end()), c.priced) << c.name;
        EXPECT_EQ(total, static_cast<Sint64>(3 * c.priced.size())) << c.name;
        for (cIVYROccupant* occupant : priced)
            occupant->Release();
    }
    EXPECT_TRUE(Holds(first) && Holds(second) && Holds(deep));
}

// Checks the order of the walk as well as its result. Pricing must visit each plant once and by
// rising address, in the dry run and in the executing run alike.
TEST_F(Demolition, AWideAreaIsWalkedOnceInAddressOrder)
{
    flora.cost = 2;
    cVYRDemolition& demolish = Demolish();
    // Enough plants for the walk's many-occupant ordering, spread over memory by blocks kept
    // between them; every third cell of the city holds one.
    std::vector<std::vector<char>> spread;
    std::vector<cIVYROccupant*> plants;
    // The start of x % 3 shifts the plants from column to column. Columns hold 22, 21 and 21
    // plants in turn, 1366 in all, each in the middle of its own cell.
    for (Sint32 x = 0; x < 64; ++x)
        for (Sint32 z = x % 3; z < 64; z += 3)
        {
            plants.push_back(Place(kVYROccupantTypeFlora, x * 16.0f + 8, z * 16.0f + 8));
            if (plants.size() % 50 == 0)
                spread.emplace_back(1 << 16);
        }
    // Sorting the pointers gives the order the walk is expected to follow. Comparing it with the
    // recorded pricing calls catches a wrong order, a missed plant and a plant priced twice.
    std::sort(plants.begin(), plants.end());
    const cPXRectBitGrid cells(KWRect{0, 0, 63, 63}, true);
    // The dry run has to come first, because the executing run empties the city. The record is
    // cleared for each pass, so the first pass cannot stand in for the second.
    for (const bool execute : {false, true})
    {
        flora.priced.clear();
        Sint64 total = 0;
        EXPECT_TRUE(demolish.DemolishCells(execute, &cells, 0, 0, false, nullptr, &total, nullptr,
                                           nullptr, 0, 0));
        EXPECT_EQ(flora.priced, plants) << execute;
        EXPECT_EQ(total, 2 * static_cast<Sint64>(plants.size())) << execute;
    }
    cVYROccupantRefList left;
    occupants->GetOccupantsInCellRect(left, nullptr, nullptr, nullptr, 0xffffffffu);
    EXPECT_TRUE(left.empty());
}

// The saved record is two bytes, 0 and 1, with no demolition state after them. Reading accepts
// exactly that version and refuses 0, 2.
TEST_F(Demolition, RecordIsItsVersionAlone)
{
    cVYRDemolition& demolish = Demolish();
    cKWRefPtr<cBytesWriteStream> written(new cBytesWriteStream());
    ASSERT_TRUE(demolish.Write(*written));
    EXPECT_EQ(written->bytes, (std::vector<Uint8>{0, 1}));
    cKWRefPtr<cBytesReadStream> same(new cBytesReadStream({0, 1}));
    EXPECT_TRUE(demolish.Read(*same));
    cKWRefPtr<cBytesReadStream> other(new cBytesReadStream({0, 2}));
    EXPECT_FALSE(demolish.Read(*other));
    EXPECT_EQ(demolish.GetClassID(), 0x0990c38au);
}

TEST_F(Demolition, PropsGoThroughThePropManagerWhenThereIsOne)
{
    cVYRDemolition& demolish = Demolish();
    // This is a real prop rather than a test occupant, so the prop manager can deal with it. The
    // local reference keeps it alive for the checks after its removal.
    cKWRefPtr<cIVYROccupant> prop(
        static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())->GetOccupant());
    ASSERT_TRUE(prop->Init());
    ASSERT_TRUE(occupants->InsertOccupant(prop, 0));
    Sint64 cost = 99;
    EXPECT_FALSE(demolish.DemolishOccupant(true, prop, 0, 0, &cost, false, nullptr));
    EXPECT_EQ(cost, 0);
    EXPECT_TRUE(Holds(prop)) << "without a prop manager a prop stands";

    cKWRefPtr<cVYRPropManager> props(new cVYRPropManager());
    ASSERT_TRUE(props->Init());
    // The demolition object was initialised before this manager existed and must still use it, so
    // the manager has to be looked up when a prop is demolished and not kept from Init.
    city->subsystems[kVYRSubsystemPropManager] = props;
    CacheCitySubsystems();
    cost = 99;
    EXPECT_TRUE(demolish.DemolishOccupant(false, prop, 0, 0, &cost, false, nullptr));
    EXPECT_EQ(cost, 0);
    EXPECT_TRUE(Holds(prop)) << "a dry run changes nothing";
    EXPECT_TRUE(demolish.DemolishOccupant(true, prop, 0, 0, &cost, false, nullptr));
    EXPECT_FALSE(Holds(prop));
    EXPECT_FALSE(prop->IsInitialized());
    props->Shutdown();
    // The manager is held by a local reference, so the table and the cache must let go of it
    // before the test returns and TearDown runs.
    city->subsystems[kVYRSubsystemPropManager] = nullptr;
    CacheCitySubsystems();
}

TEST_F(Demolition, AnOccupantsEffectVariantFollowsItsKindAndSize)
{
    struct sCase
    {
        Uint32 type;
        Float32 size;
        Uint32 flags;
        bool propEffect;
        bool propGroup;
        bool plays;
        Uint32 variant;
    };
    // The variant is put together from three hex digits. The first is the low two bits of the
    // flags, so 0x103 gives 3. The second is the kind: 1 for buildings and power poles, 2 for
    // flora and for props in the group, 3 for other props, 4 for networks, 0 for the vehicle. The
    // last is the size class: 64 is still 0, 70 is 1, 130 is 2. A prop of 130 outside the group
    // with flags 0 gives 0x32.
    const sCase cases[] = {
        {kVYROccupantTypeBuilding, 10, 0x103, false, false, true, 0x310},
        {kVYROccupantTypePowerPole, 64, 0, false, false, true, 0x10},
        {kVYROccupantTypePowerPole, 70, 0, false, false, true, 0x11},
        {kVYROccupantTypeFlora, 200, 0, false, false, true, 0x22},
        {kVYROccupantTypeNetwork, 10, 1, false, false, true, 0x140},
        {kVYROccupantTypeProp, 10, 0, false, false, false, 0},
        {kVYROccupantTypeProp, 10, 0, true, true, true, 0x20},
        {kVYROccupantTypeProp, 130, 0, true, false, true, 0x32},
        {kVYROccupantTypeVehicle, 10, 2, false, false, true, 0x200},
    };
    for (const sCase& c : cases)
    {
        cTestOccupant* occupant = Place(c.type, 0, 0, false);
        occupant->SetBox(0, 0, c.size, 4);
        // A prop plays nothing unless this property is true. The group then decides between the
        // second digits 2 and 3.
        if (c.propEffect)
            SetPropertyBool(occupant->GetPropertyHolder(), 0x8a5e5db8, true);
        if (c.propGroup)
            occupant->AddToGroup(0x5004);
        Uint32 variant = 0;
        EXPECT_EQ(cVYRDemolition::GetOccupantEffectVariant(occupant, c.flags, variant), c.plays)
            << std::hex << c.type;
        if (c.plays)
            EXPECT_EQ(variant, c.variant) << std::hex << c.type << " " << c.size;
    }
}

TEST_F(Demolition, AnOccupantTooSmallOnScreenPlaysNoEffect)
{
    // An application that hands out render settings, as the running game does.
    class cSettingsApp : public cFakeApp
    {
    public:
        cVYRRenderSettings* GetRenderSettings() override { return &settings; }
        cVYRRenderSettings settings;
    };
    cSettingsApp app;
    cIKWUnknown* previous = KWGetApplication();
    // The application must be set before its services are cached, or the cache would not pick up
    // the settings of this one.
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    cVYRViewTransform view;
    VYRSetCurrentViewTransform(&view);
    // Boxes of 10 x 10 x 10 under the default threshold of 12 pixels.
    const struct
    {
        // Ten units at 1.0 make 10 pixels, under the limit of 12. At 1.2 they make 12, and
        // reaching the limit exactly is enough to be visible.
        Float32 pixelsPerWorld;
        bool visible;
    } rows[] = {{1.0f, false}, {1.2f, true}, {2.0f, true}, {0.5f, false}};
    cTestOccupant* occupant = Place(kVYROccupantTypeBuilding, 0, 0, false);
    occupant->SetBox(0, 0, 10, 10);
    for (const auto& row : rows)
    {
        // The view was registered by pointer, so changing its scale here takes effect without
        // registering it again.
        view.pixelsPerWorld = row.pixelsPerWorld;
        EXPECT_EQ(cVYRDemolition::IsOccupantEffectVisible(occupant), row.visible)
            << row.pixelsPerWorld;
    }
    // The view lives on this function's stack, so it must stop being the current one before the
    // test ends. With none set, the effect counts as visible.
    VYRSetCurrentViewTransform(nullptr);
    EXPECT_TRUE(cVYRDemolition::IsOccupantEffectVisible(occupant)) << "no view to judge by";
    KWSetApplication(previous);
    // The cache still refers to the local application at this point. It is refilled from the
    // previous one or, if there was none, cleared and given just the system services.
    if (previous)
        CacheAppServices();
    else
    {
        VYRClearServiceCache();
        CacheSystemServices();
    }
}

TEST_F(Demolition, AnOccupantsDemolitionSoundPlaysWithItsEffect)
{
    struct sCase
    {
        Uint32 type;
        bool hasSound;
        bool played;
    } cases[] = {
        {kVYROccupantTypeBuilding, true, true},
        {kVYROccupantTypeBuilding, false, false},
        // A prop without its effect switch has no effect, and no sound either.
        {kVYROccupantTypeProp, true, false},
    };
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(Framework().AddSystemService(sounds));
    cVYRDemolition& demolisher = Demolish();
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.hasSound);
        cTestOccupant* occupant = Place(c.type, 0, 0, false);
        occupant->SetBox(0, 0, 10, 10);
        // The sound to play is named by this property on the occupant, and its value must turn up
        // unchanged as the second number of the recorded command.
        if (c.hasSound)
            SetPropertyUint32(occupant->GetPropertyHolder(), 0x0a93036f, 0x5a11);
        demolisher.PlayOccupantDemolitionEffect(occupant, 0, nullptr, true, 0, 0);
        using tCommands = std::vector<std::array<Uint32, 5>>;
        const tCommands expected = c.played ? tCommands{{1, 0x5a11, 0, 0, 0}} : tCommands{};
        EXPECT_EQ(sounds->commands, expected);
        sounds->commands.clear();
    }
    Framework().RemoveSystemService(sounds);
}

TEST_F(Demolition, AMissingEffectFallsBackToSmallerSizeClasses)
{
    struct sCase
    {
        Uint32 wanted;
        std::set<Uint32> available;
        bool found;
        Uint32 chosen;
    };
    // The search starts at the wanted variant and lowers its last digit down to 0: 0x312, then
    // 0x311, then 0x310. It does not go up to 0x313, nor on to 0x300, which is another kind. From
    // 0x300 there is nothing lower to try, so 0x2ff is not taken.
    const sCase cases[] = {
        {0x312, {0x310, 0x311, 0x312}, true, 0x312},
        {0x312, {0x310}, true, 0x310},
        {0x312, {0x311}, true, 0x311},
        {0x312, {0x300, 0x313}, false, 0},
        {0x300, {0x2ff}, false, 0},
    };
    for (const sCase& c : cases)
    {
        Uint32 variant = c.wanted;
        EXPECT_EQ(cVYRDemolition::ChooseEffectVariant(variant, [&](Uint32 asked)
                                                      { return c.available.count(asked) > 0; }),
                  c.found)
            << std::hex << c.wanted;
        if (c.found)
            EXPECT_EQ(variant, c.chosen) << std::hex << c.wanted;
    }
}

namespace
{

// Records the effects a demolition asks for.
class cEffectRecordingDemolition : public cVYRDemolition
{
public:
    void PlayOccupantDemolitionEffect(cIVYROccupant* occupant, Uint32, cIVYRLot*, bool primary,
                                      Uint32 effectArg1, Uint32) override
    {
        occupantEffects.push_back({occupant, primary, effectArg1});
    }
    void PlayAreaDemolitionEffect(Uint32 flags, Uint32 sizeValue, Uint32 count,
                                  const Sint32 (&rect)[4]) override
    {
        areaEffects.push_back({flags, sizeValue, count, rect[0], rect[3]});
    }
    std::vector<std::tuple<cIVYROccupant*, bool, Uint32>> occupantEffects;
    std::vector<std::tuple<Uint32, Uint32, Uint32, Sint32, Sint32>> areaEffects;
};

} // namespace

TEST_F(Demolition, EffectsAreTheManagersVariantsAttachedToTheOccupantOrAtTheAreasCentre)
{
    cStandInEffectKind crumble;
    cStandInEffectKind dust;
    cKWRefPtr<cVYREffectsManager> effects(new cVYREffectsManager());
    // A plant of the middle size class demolished with flags 2 wants 0x221; only 0x220 exists.
    VYRAddStandInEffect(*effects, "crumble", crumble, cVYRDemolition::kEffectId, 0x220);
    // An area has 0 as its kind digit, so flags 2 with the middle size class ask for 0x201.
    VYRAddStandInEffect(*effects, "dust", dust, cVYRDemolition::kEffectId, 0x201);
    city->subsystems[kVYRSubsystemEffectsManager] = effects.get();
    CacheCitySubsystems();
    Demolish();
    // At 80 units the tree is over 64 and not over 128, which is size class 1.
    cKWRefPtr<cTestOccupant> tree(new cTestOccupant(0, 0, 80, 80));
    tree->SetType(kVYROccupantTypeFlora);
    demolition->PlayOccupantDemolitionEffect(tree, 0x02, nullptr, true, 0, 0);
    ASSERT_EQ(crumble.parts.size(), 1u);
    // The effect is still created, and so counted among the parts, but it is not started while the
    // tree has no attachment item.
    EXPECT_EQ(crumble.parts[0]->starts, 0u) << "nothing to attach to, nothing plays";
    cKWRefPtr<cTestOccupant> model(new cTestOccupant());
    tree->GetOrCreateAttachment()->AddItem(static_cast<cIVYROccupant*>(model.get()));
    demolition->PlayOccupantDemolitionEffect(tree, 0x02, nullptr, true, 0, 0);
    ASSERT_EQ(crumble.parts.size(), 2u);
    EXPECT_TRUE(crumble.parts[1]->active);

    // 30 occupants make the middle size class of an area.
    const Sint32 rect[4] = {2, 4, 7, 9};
    // The centre is the middle of each pair of edges, rounded down: (2 + 7) / 2 gives 4 and (4 +
    // 9) / 2 gives 6. The class rests on the default limits, 30 being over 20 and not over 100.
    demolition->PlayAreaDemolitionEffect(0x02, 30, 30, rect);
    ASSERT_EQ(dust.parts.size(), 1u);
    EXPECT_TRUE(dust.parts[0]->active);
    Float32 x = 0;
    Float32 z = 0;
    occupants->CellToWorld(4, 6, x, z);
    EXPECT_EQ(dust.parts[0]->parent.translation[0], x);
    EXPECT_EQ(dust.parts[0]->parent.translation[2], z);
    // Corners near the end of the integers still have a centre.
    const Sint32 far[4] = {0x7ffffff0, 0x7ffffff0, 0x7fffffff, 0x7fffffff};
    demolition->PlayAreaDemolitionEffect(0x02, 30, 30, far);
    ASSERT_EQ(dust.parts.size(), 2u);
    occupants->CellToWorld(0x7ffffff7, 0x7ffffff7, x, z);
    EXPECT_EQ(dust.parts[1]->parent.translation[0], x);
    city->subsystems[kVYRSubsystemEffectsManager] = nullptr;
    CacheCitySubsystems();
    effects->Shutdown();
    tree->Shutdown();
}

TEST_F(Demolition, EffectsPlayOnlyWhenCarriedOutAndTheAreaEffectIsSizedByItsCount)
{
    std::vector<cIVYROccupant*> plants;
    for (Float32 x : {8.0f, 24.0f, 40.0f})
        plants.push_back(Place(kVYROccupantTypeFlora, x, 8));
    cKWRefPtr<cEffectRecordingDemolition> recording(new cEffectRecordingDemolition());
    recording->Init();
    cPXRectBitGrid cells(KWRect{-1, 0, 3, 0}, true);
    // A dry run with effect flags and an executing run without them must both stay silent. Effects
    // need both conditions, which the third call below supplies.
    EXPECT_TRUE(recording->DemolishCells(false, &cells, 0, 0x02, false, nullptr, nullptr, nullptr,
                                         plants[1], 5, 6));
    EXPECT_TRUE(recording->DemolishCells(true, &cells, 0, 0, false, nullptr, nullptr, nullptr,
                                         plants[1], 5, 6));
    EXPECT_TRUE(recording->occupantEffects.empty() && recording->areaEffects.empty());
    EXPECT_FALSE(Holds(plants[0])) << "carried out without effects";

    for (cIVYROccupant* plant : plants)
    {
        // The silent run took the plants out of the city, so they are initialised and inserted
        // again, in the order Place uses.
        plant->Init();
        EXPECT_TRUE(occupants->InsertOccupant(plant, 0));
    }
    Sint64 total = 0;
    EXPECT_TRUE(recording->DemolishCells(true, &cells, 0, 0x02, false, nullptr, &total, nullptr,
                                         plants[1], 5, 6));
    ASSERT_EQ(recording->occupantEffects.size(), 3u);
    for (const auto& [occupant, primary, arg] : recording->occupantEffects)
    {
        // The occupant passed to DemolishCells marks the primary one; the other two get false. The
        // 5 reaches all three.
        EXPECT_EQ(primary, occupant == plants[1]);
        EXPECT_EQ(arg, 5u);
        EXPECT_FALSE(Holds(occupant));
    }
    ASSERT_EQ(recording->areaEffects.size(), 1u);
    // Three plants give one area effect with a size and a count of 3. Its left edge is 0 although
    // the grid began at -1, so the area keeps within the city.
    EXPECT_EQ(recording->areaEffects[0], std::make_tuple(0x02u, 3u, 3u, 0, 0));
    // This object is not in the fixture's demolition field, so TearDown would not shut it down.
    recording->Shutdown();
}
