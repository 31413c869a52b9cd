// Buildings onto lots and off again: development, completion, rebuilding, clearing, destruction
// and wrecks.
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRLotObject.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/simulation/LotDeveloperFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

constexpr Uint32 kHouse = 0x7101;
constexpr Uint32 kRichHouse = 0x7102;
constexpr Uint32 kFarmhouse = 0x7103;
// Not among the buildings put in by SetUp, so a development that names it finds no building.
constexpr Uint32 kMissing = 0x7199;
// A family of two and a building beside it; by id mod 193 the second member comes first.
constexpr Uint32 kFamily = 0xf0;
constexpr Uint32 kMember = 0x7110;
// 0x7140 is 28992 and leaves 42 when divided by 193, while 0x7110 is 28944 and leaves 187, so the
// higher id comes first.
constexpr Uint32 kFirstByBucket = 0x7140;
constexpr Uint32 kBeside = 0x7111;
// A wreck may use any one id of its list, so the test checks membership and not a fixed id.
constexpr Uint32 kBurntRubble[] = {0x1c470000, 0x1c490000};
constexpr Uint32 kRubble[] = {0x1dcf0000, 0x1dd00000, 0x1dd10000, 0x1dd20000, 0x1dd30000};

// Adds a small stock of buildings to the lot developer's city and looks at lots through what
// stands on them. The buildings differ just in the values the tests turn on: kRichHouse in the
// third argument, kFarmhouse in the second, and the two family members in an extra property.
class cLotConstruction : public cLotDeveloperTest
{
protected:
    void SetUp() override
    {
        cLotDeveloperTest::SetUp();
        driver.day = 1000;
        const std::string footprint = ExemplarLine(0x27812810, "Float32", 3, "10,10,10");
        PutBuilding(kHouse, 1, 1, {footprint});
        PutBuilding(kRichHouse, 1, 3, {footprint});
        PutBuilding(kFarmhouse, 5, 1, {footprint});
        const std::string family = ExemplarLine(0x27812870, "Uint32", 1, std::to_string(kFamily));
        PutBuilding(kMember, 1, 1, {footprint, family});
        PutBuilding(kFirstByBucket, 1, 1, {footprint, family});
        PutBuilding(kBeside, 1, 1, {footprint});
        CityDeveloper(true);
    }
    cIVYRBuildingOccupant* BuildingOn(cIVYRLot& lot) { return developer->GetBuildingOnLot(&lot); }
    // Searches the occupant manager over the lot's cells, so it reports what really stands there
    // whatever state the lot claims. Null means no site.
    cIVYROccupant* ConstructionOn(cIVYRLot& lot)
    {
        Sint32 x1, z1, x2, z2;
        lot.GetCellRect(x1, z1, x2, z2);
        const Sint32 first[2] = {x1, z1};
        const Sint32 last[2] = {x2, z2};
        return occupants->FindOccupantInCellRectOfType(first, last, kVYROccupantTypeConstruction);
    }
    // Takes what the test put on the lots off again.
    void TearDown() override
    {
        // Loops because a lot may hold more than one building, and breaks when a removal fails,
        // since the same building would be found again without end. This runs before the base
        // TearDown because it still needs the developer and the occupant manager.
        for (cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            while (cIVYRBuildingOccupant* building = developer->GetBuildingOnLot(lot))
                if (!occupants->RemoveOccupant(building->GetOccupant(), true, 0))
                    break;
        for (cKWRefPtr<cIVYRLot>& lot : lotMap.lots)
            while (cIVYROccupant* site = ConstructionOn(*lot))
                if (!occupants->RemoveOccupant(site, true, 0))
                    break;
        cLotDeveloperTest::TearDown();
    }
    static Uint32 Code(cIVYRLot& lot)
    {
        // If the lookup writes nothing, 0 is returned, the value the tests read as no problem.
        Uint32 code = 0;
        GetPropertyUint32(lot.GetPropertyHolder(), kVYRLotProblemCodeProperty, code);
        return code;
    }
};

} // namespace

TEST_F(cLotConstruction, DevelopmentSetsTheStatesAndAFailedSiteGivesTheLotBack)
{
    cAccessLot& built = AddLot(4, 4, 1, 1);
    developer->ShowProblem(&built, kVYRLotIndicatorNoRoad, kVYRLotProblemNoRoad);
    // The problem's indicator is the one prop placed so far, so an empty list after the
    // development shows that it was taken away.
    ASSERT_EQ(props.placed.size(), 1u);
    // The last argument chooses the path: true raises a construction site and leaves the lot
    // constructing, false makes it occupied at once.
    EXPECT_TRUE(developer->DevelopLot(&built, &configurationA, kHouse, true));
    EXPECT_EQ(built.GetState(), kVYRLotStateConstructing);
    EXPECT_EQ(built.GetCondition(), 1);
    EXPECT_EQ(built.GetLotConfiguration(), &configurationA);
    EXPECT_EQ(Code(built), 0u) << "the road problem goes with the development";
    EXPECT_TRUE(props.placed.empty());
    EXPECT_NE(BuildingOn(built), nullptr);
    EXPECT_NE(ConstructionOn(built), nullptr) << "a construction site stands on the lot";

    cAccessLot& empty = AddLot(8, 4, 1, 1);
    // Building 0 asks for no building, and the lot still goes through construction.
    EXPECT_TRUE(developer->DevelopLot(&empty, &configurationA, 0, true));
    EXPECT_EQ(empty.GetState(), kVYRLotStateConstructing);
    cAccessLot& atOnce = AddLot(12, 4, 1, 1);
    EXPECT_TRUE(developer->DevelopLot(&atOnce, &configurationA, 0, false));
    EXPECT_EQ(atOnce.GetState(), kVYRLotStateOccupied);

    // A site that cannot be built would leave the lot under construction for good.
    cAccessLot& failed = AddLot(16, 4, 1, 1);
    failed.SetState(kVYRLotStateEmpty, 0, 0);
    // Condition 2 differs from the 1 that the successful development above left on its lot, so a
    // rollback that forgot the condition would show.
    failed.SetCondition(2);
    const Uint8 condition = failed.GetCondition();
    EXPECT_FALSE(developer->DevelopLot(&failed, &configurationA, kMissing, true));
    EXPECT_EQ(failed.GetState(), kVYRLotStateEmpty);
    EXPECT_EQ(failed.GetCondition(), condition);
    EXPECT_EQ(failed.GetLotConfiguration(), nullptr);
    EXPECT_EQ(failed.GetBuildingTypeId(false), 0u);
    EXPECT_EQ(ConstructionOn(failed), nullptr);
    // A site the city refuses fails the same way, and its building goes with it.
    cAccessLot& refused = AddLot(24, 4, 1, 1);
    refused.SetState(kVYRLotStateEmpty, 0, 0);
    // This building type exists, so unlike the case above the failure comes from the site. The
    // flag is lowered right after the call to keep later developments from being refused.
    sites->refuseSites = true;
    EXPECT_FALSE(developer->DevelopLot(&refused, &configurationA, kHouse, true));
    sites->refuseSites = false;
    EXPECT_EQ(refused.GetState(), kVYRLotStateEmpty);
    EXPECT_EQ(refused.GetBuildingTypeId(false), 0u);
    EXPECT_EQ(BuildingOn(refused), nullptr);
    EXPECT_EQ(ConstructionOn(refused), nullptr);
    cAccessLot& failedAtOnce = AddLot(20, 4, 1, 1);
    // A false result does not mean an untouched lot. With construction the lot is rolled back to
    // empty, but without it the lot stays occupied although its building could not be made.
    EXPECT_FALSE(developer->DevelopLot(&failedAtOnce, &configurationA, kMissing, false));
    EXPECT_EQ(failedAtOnce.GetState(), kVYRLotStateOccupied) << "without a site it is developed";
}

TEST_F(cLotConstruction, AConfigurationsFamiliesGiveTheFirstBuildingOfTheirSet)
{
    cVYRLotObject object;
    object.type = kVYRLotObjectBuilding;
    // The order of this list does not decide. The remainders by 193 are 188 for kBeside, 187 for
    // kMember and 42 for kFirstByBucket, so the last is chosen although kBeside is listed first.
    object.ids = {kBeside, kFamily, kMissing};
    configurationB.GetObjects() = {object};
    cAccessLot& lot = AddLot(4, 8, 1, 1);
    EXPECT_TRUE(developer->DevelopLotWithFamilies(&lot, &configurationB, 0, false));
    EXPECT_EQ(lot.GetBuildingTypeId(false), kFirstByBucket);
    EXPECT_NE(BuildingOn(lot), nullptr);

    cAccessLot& given = AddLot(8, 8, 1, 1);
    // A building id other than 0 wins over the configuration's list, even though the list does not
    // name it.
    EXPECT_TRUE(developer->DevelopLotWithFamilies(&given, &configurationB, kHouse, false));
    EXPECT_EQ(given.GetBuildingTypeId(false), kHouse) << "a building asked for is kept";
    // An unknown id in the list merely drops out and the development succeeds, whereas the same id
    // given straight to DevelopLot makes it return false.
    object.ids = {kMissing};
    configurationB.GetObjects() = {object};
    cAccessLot& none = AddLot(12, 8, 1, 1);
    EXPECT_TRUE(developer->DevelopLotWithFamilies(&none, &configurationB, 0, false));
    EXPECT_EQ(none.GetBuildingTypeId(false), 0u) << "no building listed develops without one";
}

TEST_F(cLotConstruction, OnlyLotsWiderThanTwoCellsAndNoFarmsAreLevelledWhole)
{
    struct sCase
    {
        Uint8 width;
        Uint32 building;
        bool levelled;
    };
    // The first case meets both conditions and the others break one each: a width of 2 is not
    // enough, and a farm stays unlevelled at width 3.
    const sCase cases[] = {{3, kHouse, true}, {2, kHouse, false}, {3, kFarmhouse, false}};
    Uint8 x = 4;
    for (const sCase& c : cases)
    {
        // One inner vertex a little high: too little slope for anything but the levelling.
        Height(x + 1u, 21, 100.4f);
        cAccessLot& lot = AddLot(x, 20, c.width, 3);
        developer->DevelopLot(&lot, &configurationA, c.building, false);
        const Float32 inner =
            terrain->GetVertexAltitudeByIndex(terrain->GetVertexIndex(x + 1u, 21));
        // The levelled height itself is left open; the raised vertex just has to come down. Widths
        // are cast for printing because a Uint8 would appear as a character.
        if (c.levelled)
            EXPECT_LT(inner, 100.4f) << int(c.width);
        else
            EXPECT_FLOAT_EQ(inner, 100.4f) << int(c.width) << " " << c.building;
        // No lot here is wider than 3 cells, so a step of 6 leaves at least three free cells
        // between neighbours and one lot's levelling cannot disturb the next one's vertex.
        x += 6;
    }
}

TEST_F(cLotConstruction, CompletionSetsTheWealthConditionAndObjects)
{
    struct sCase
    {
        Uint32 building;
        Uint32 unpowered;
        Uint8 condition;
    };
    // The first two cases differ only in the no-power counter, which moves the condition from 0 to
    // 1. The first and last differ only in the building, which moves it from 0 to 3.
    const sCase cases[] = {{kHouse, 0, 0}, {kHouse, 1, 1}, {kRichHouse, 0, 3}};
    Uint8 x = 4;
    const Uint32 demand = simulator->GetDemandId(1, 1);
    for (const sCase& c : cases)
    {
        cAccessLot& lot = AddLot(x, 4, 1, 1);
        lot.SetBuildingTypeId(c.building);
        // The lot is put under construction by hand, without DevelopLot, so completion is tested
        // with no building or site on it.
        lot.SetState(kVYRLotStateConstructing, 0, 0);
        SetPropertyUint32(lot.GetPropertyHolder(), kVYRLotNoPowerCounterProperty, c.unpowered);
        developer->CompleteConstruction(&lot, demand);
        EXPECT_EQ(lot.GetState(), kVYRLotStateOccupied);
        EXPECT_EQ(lot.GetCondition(), c.condition) << c.building << " " << c.unpowered;
        x += 4;
    }

    // The props of the configuration come when the lot leaves construction, optional ones not.
    cFakeConfiguration& configuration = configurationB;
    cVYRLotObject prop;
    prop.type = kVYRLotObjectProp;
    prop.x = 8.0f;
    prop.z = 8.0f;
    prop.objectId = 0x51;
    prop.ids = {0x3001};
    cVYRLotObject optional = prop;
    optional.flags = cVYRLotObject::kOptionalFlag;
    optional.ids = {0x3002};
    configuration.GetObjects() = {prop, optional};
    cAccessLot& lot = AddLot(20, 20, 1, 1);
    lot.SetLotConfiguration(&configuration);
    lot.SetState(kVYRLotStateOccupied, 1, 0);
    // The change is delivered by hand with its old and new state, since the developer places the
    // props in answer to that pair.
    DeliverStateChange(*developer, &lot, kVYRLotStateConstructing, kVYRLotStateOccupied, 1);
    ASSERT_EQ(props.Ids(), std::vector<Uint32>{0x3001});
    Uint32 id = 0;
    // The placed prop carries the objectId of the configuration's object, which is how
    // FindOccupantOnLot can find it later.
    EXPECT_TRUE(VYRGetOccupantLotObjectId(props.placed[0]->GetOccupant(), id));
    EXPECT_EQ(id, 0x51u);
    // Becoming occupied again after standing vacant must add nothing, or the props would double
    // each time.
    DeliverStateChange(*developer, &lot, kVYRLotStateVacant, kVYRLotStateOccupied, 1);
    EXPECT_EQ(props.placed.size(), 1u) << "only the end of construction";
}

TEST_F(cLotConstruction, ObjectsTurnWithTheLot)
{
    cFakeConfiguration& configuration = configurationB;
    cVYRLotObject prop;
    prop.type = kVYRLotObjectProp;
    prop.rotation = 3;
    prop.ids = {0x3001};
    configuration.GetObjects() = {prop};
    // The lot's orientation 2 and the object's rotation 3 add up to 5, which wraps at four to the
    // 1 expected below.
    cAccessLot& lot = AddLot(10, 10, 1, 1, 2);
    lot.SetLotConfiguration(&configuration);
    // The prop id passed in is the one placed, not the 0x3001 listed in the object, which supplies
    // the rotation.
    EXPECT_NE(developer->CreateLotConfigurationProp(&lot, 0, 0x3005), nullptr);
    EXPECT_EQ(developer->CreateLotConfigurationProp(&lot, 1, 0x3005), nullptr) << "no object 1";
    // Id 0 is refused and does not fall back on the object's own list. Neither refused call leaves
    // a trace in the recorded orientations.
    EXPECT_EQ(developer->CreateLotConfigurationProp(&lot, 0, 0), nullptr);
    EXPECT_EQ(props.orientations, std::vector<Sint32>{1});
    EXPECT_EQ(props.Ids(), std::vector<Uint32>{0x3005});
}

TEST_F(cLotConstruction, AnOccupantIsFoundOnTheLotByItsObjectId)
{
    cAccessLot& lot = AddLot(4, 4, 2, 1);
    std::vector<cKWRefPtr<cVYRPropOccupant>> kept;
    // Inserts a prop with a box reaching one metre to each side and returns a borrowed pointer;
    // the kept list holds the reference.
    const auto put = [&](Float32 x, Float32 z, Uint32 id)
    {
        cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        prop->GetOccupant()->Init();
        prop->GetOccupant()->SetPosition(x, 100.0f, z);
        const Float32 low[3] = {x - 1.0f, 99.0f, z - 1.0f};
        const Float32 high[3] = {x + 1.0f, 101.0f, z + 1.0f};
        prop->SetBoundingBox(low, high);
        prop->SetLotObjectId(id);
        EXPECT_TRUE(occupants->InsertOccupant(prop->GetOccupant(), 0));
        kept.push_back(prop);
        return prop->GetOccupant();
    };
    // The lot spans 64 to 96 by 64 to 80 metres; its far edges are not on it.
    put(96.0f, 70.0f, 5);
    put(70.0f, 80.0f, 5);
    // The position decides, not the box. This prop counts although its box reaches past the lot to
    // 96.5, while the one at 96 does not, although its box starts at 95.
    cIVYROccupant* inside = put(95.5f, 64.0f, 5);
    put(70.0f, 70.0f, 6);
    cIVYROccupant* found = nullptr;
    EXPECT_FALSE(developer->FindOccupantOnLot(&lot, 5, &found)) << "no configuration";
    lot.SetLotConfiguration(&configurationA);
    ASSERT_TRUE(developer->FindOccupantOnLot(&lot, 5, &found));
    EXPECT_EQ(found, inside);
    // The occupant comes back with a reference that the caller must release, as after the other
    // successful lookups here.
    found->Release();
    EXPECT_FALSE(developer->FindOccupantOnLot(&lot, 7, &found));

    // By the index of the configuration's object, which names the id its occupants carry.
    cVYRLotObject first, second;
    first.objectId = 6;
    second.objectId = 5;
    configurationA.GetObjects() = {first, second};
    // Index 1 leads to the second object, whose id 5 leads to the prop inside the lot; index 0
    // leads through id 6 to the other one.
    ASSERT_TRUE(developer->GetLotObjectOccupant(&lot, 1, &found));
    EXPECT_EQ(found, inside);
    found->Release();
    ASSERT_TRUE(developer->GetLotObjectOccupant(&lot, 0, &found));
    EXPECT_NE(found, inside);
    found->Release();
    EXPECT_FALSE(developer->GetLotObjectOccupant(&lot, 2, &found)) << "no object 2";
    EXPECT_FALSE(developer->GetLotObjectOccupant(nullptr, 0, &found));
    configurationA.GetObjects().clear();
    // The fixture's TearDown takes off buildings and construction sites but not props, so these
    // are removed here.
    for (const cKWRefPtr<cVYRPropOccupant>& prop : kept)
        occupants->RemoveOccupant(prop->GetOccupant(), true, 0);
}

TEST_F(cLotConstruction, RebuildingClearingAndDestruction)
{
    cAccessLot& lot = AddLot(4, 4, 1, 1, 0, 7);
    ASSERT_TRUE(developer->DevelopLot(&lot, &configurationA, kHouse, false));
    cIVYRBuildingOccupant* first = BuildingOn(lot);
    ASSERT_NE(first, nullptr);
    // Replaces the building in place: the lot keeps its state and does not pass through
    // construction again.
    developer->RebuildLot(&lot, kRichHouse);
    ASSERT_NE(BuildingOn(lot), nullptr);
    EXPECT_EQ(BuildingOn(lot)->GetBuildingKey(), kRichHouse);
    EXPECT_EQ(lot.GetState(), kVYRLotStateOccupied);

    developer->ShowProblem(&lot, kVYRLotIndicatorNoPower, kVYRLotProblemNoPower);
    // Clearing takes the building and the problem off but stops at the destructing state.
    // DestroyLot then does the rest, dropping the configuration and the building type and making
    // the lot empty.
    developer->ClearLot(&lot);
    EXPECT_EQ(lot.GetState(), kVYRLotStateDestructing);
    EXPECT_EQ(BuildingOn(lot), nullptr);
    EXPECT_EQ(Code(lot), 0u);
    // A single entry also shows that the rebuilding before it did not clear the lot's props.
    EXPECT_EQ(props.clearedLots, std::vector<cIVYRLot*>{&lot});

    developer->DestroyLot(&lot);
    EXPECT_EQ(lot.GetState(), kVYRLotStateEmpty);
    EXPECT_EQ(lot.GetLotConfiguration(), nullptr);
    EXPECT_EQ(lot.GetBuildingTypeId(false), 0u);
    EXPECT_EQ(lotMap.lots.size(), 1u) << "a zoned lot stays";

    cAccessLot& plain = AddLot(8, 4, 1, 1, 0, 0);
    EXPECT_EQ(lotMap.lots.size(), 2u);
    // Destroying a lot of no zone drops the map's reference, and the lines below still use the
    // lot, so the test holds one of its own.
    const cKWRefPtr<cIVYRLot> hold(&plain);
    developer->DestroyLot(&plain);
    EXPECT_EQ(lotMap.lots.size(), 1u) << "a lot of no zone goes";
    developer->DestroyLot(&plain);
    EXPECT_EQ(plain.GetState(), kVYRLotStateEmpty) << "outside the city nothing happens";
}

TEST_F(cLotConstruction, ClearingALevelledLotClearsTheFloraOnItsCells)
{
    cAccessLot& levelled = AddLot(4, 4, 2, 3, 0, 7);
    // Bit 1 of the flags marks a levelled lot. The casts are needed because the bit operations
    // yield an int.
    levelled.SetFlags(static_cast<Uint8>(levelled.GetFlags() | 1));
    cAccessLot& sloped = AddLot(10, 4, 1, 1, 0, 7);
    sloped.SetFlags(static_cast<Uint8>(sloped.GetFlags() & ~1));
    // The sloped lot is cleared first, while the list is still empty, so anything in it would have
    // come from this call.
    developer->ClearLot(&sloped);
    EXPECT_TRUE(flora.clearedRects.empty()) << "flora on unlevelled ground stays";
    developer->ClearLot(&levelled);
    // The corners are both inclusive: 2 by 3 cells from 4, 4 end at 4 + 2 - 1 = 5 and 4 + 3 - 1 =
    // 6.
    const std::vector<std::vector<Sint32>> expected = {{4, 4, 5, 6}};
    EXPECT_EQ(flora.clearedRects, expected);
}

TEST_F(cLotConstruction, WrecksLeaveARuinADecalAndRubbleInsideTheBox)
{
    struct sCase
    {
        bool burnt;
        Uint8 condition;
    };
    // A burnt lot ends in condition 6, while one wrecked without fire ends with the 1 it was given
    // beforehand.
    const sCase cases[] = {{true, 6}, {false, 1}};
    Uint8 x = 4;
    for (const sCase& c : cases)
    {
        // Emptied for each case so that the indices below count this lot's pieces alone.
        props.inserted.clear();
        cAccessLot& lot = AddLot(x, 4, 2, 2, 0, 7);
        lot.SetBuildingTypeId(kHouse);
        lot.SetState(kVYRLotStateOccupied, 1, 0);
        lot.SetCondition(1);
        // 8 by 20 metres: too small for corner rubble, and one piece beside the four corners.
        cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
        building->SetBuildingKey(kHouse);
        // For the first lot this gives 68 to 76 by 68 to 88 metres, well inside the lot's 64 to
        // 96, so rubble spread over the lot instead of the box could be caught.
        const Float32 minimum[3] = {x * 16.0f + 4.0f, 100.0f, 4 * 16.0f + 4.0f};
        const Float32 maximum[3] = {x * 16.0f + 12.0f, 110.0f, 4 * 16.0f + 24.0f};
        building->SetBoundingBox(minimum, maximum);
        building->GetOccupant()->Init();
        ASSERT_TRUE(occupants->InsertOccupant(building->GetOccupant(), 0));

        developer->WreckLot(&lot, c.burnt);
        EXPECT_EQ(BuildingOn(lot), nullptr);
        EXPECT_EQ(lot.GetState(), kVYRLotStateDestroyed);
        EXPECT_EQ(lot.GetBuildingTypeId(false), 0u);
        EXPECT_EQ(lot.GetCondition(), c.condition);
        // The decal, one piece of rubble and the ruin.
        ASSERT_EQ(props.inserted.size(), 3u) << c.burnt;
        cKWRefPtr<cIVYRPropOccupant> rubble;
        // The pieces arrive in the order decal, rubble, ruin, so index 1 is the rubble. Its prop
        // id is reached through the prop interface.
        ASSERT_TRUE(props.inserted[1]->QueryInterface(kVYRPropOccupantIID, rubble.AsPPVoid()));
        const Uint32 id = rubble->GetPropID();
        if (c.burnt)
            EXPECT_NE(std::find(std::begin(kBurntRubble), std::end(kBurntRubble), id),
                      std::end(kBurntRubble));
        else
            EXPECT_NE(std::find(std::begin(kRubble), std::end(kRubble), id), std::end(kRubble));
        Float32 at[3];
        props.inserted[1]->GetPosition(at);
        // The place varies within the box, so just its bounds are checked, along the ground and
        // not in height.
        EXPECT_GE(at[0], minimum[0]);
        EXPECT_LE(at[0], maximum[0]);
        EXPECT_GE(at[2], minimum[2]);
        EXPECT_LE(at[2], maximum[2]);
        EXPECT_EQ(props.inserted[1]->GetFlags() & 0x40, 0x40);
        x += 6;
    }
    props.inserted.clear();

    cAccessLot& going = AddLot(20, 20, 1, 1, 0, 7);
    going.SetBuildingTypeId(kHouse);
    going.SetState(kVYRLotStateDestructing, 0, 0);
    standing.push_back(Stand(going, kHouse));
    // The lot needs a building standing on it, or the check that the wreck left it alone would
    // prove nothing.
    developer->WreckLot(&going, true);
    EXPECT_NE(BuildingOn(going), nullptr) << "a lot being demolished is left alone";
    EXPECT_TRUE(props.inserted.empty());
    // A wreck that went ahead would have set the building type to 0, as in the cases above.
    EXPECT_EQ(going.GetBuildingTypeId(false), kHouse);
}
