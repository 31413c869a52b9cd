/*
 * Runs the residential simulator's school and health services against small hand-built cities and
 * checks what they store on buildings, in the budget and in the grids. A building is made by
 * Service, announced by Insert, and waits in a pending list until stage 0 files it by type; the
 * coverage and boost stages then work out its load, its level and the gain of the residents around
 * it. The tests set the stage themselves and call Day to run it, so the order of file, populate,
 * cover and read matters throughout. sKind carries the ids of one service, which lets one test
 * body check both.
 */
#include "tests/simulation/ResidentialFixture.h"

#include <gtest/gtest.h>

namespace
{

// Every test starts without a simulator and calls Residential() itself, since some must change
// tuning, exemplars or ordinances before it exists.
class ResidentialServices : public cResidentialTest
{
protected:
    // Mostly property ids rather than values: capacity is the id under which a building stores its
    // capacity. The items and lines name the two budget entries.
    struct sKind
    {
        bool school;
        Uint32 capacity;
        Uint32 current;
        Uint32 load;
        Uint32 level;
        Uint32 check;
        Uint32 radius;
        Uint32 lineA;
        Uint32 lineB;
        Uint32 item1;
        Uint32 item2;
        // The group that decides the type list. On its own it does not make a building without
        // budget items known to the service.
        Uint32 type;
        // The group by which the service recognises a building that has no budget items.
        Uint32 fallback;
    };
    static constexpr sKind kSchool = {true,         kSchoolCapacity, kSchoolCurrent, kSchoolLoad,
                                      kSchoolLevel, kSchoolCheck,    kSchoolRadius,  kSchoolLineA,
                                      kSchoolLineB, kSchoolItem1,    kSchoolItem2,   kGradeSchool,
                                      0x1503};
    static constexpr sKind kHealth = {false,        kHealthCapacity, kHealthCurrent, kHealthLoad,
                                      kHealthLevel, kHealthCheck,    kHealthRadius,  kHealthLineA,
                                      kHealthLineB, kHealthItem1,    kHealthItem2,   kClinic,
                                      0x1507};

    // A building of the service at city cell (x, z) with its capacity and radius, in its first
    // type unless other groups are given, with both budget items unless bare.
    cVYRBuildingOccupant& Service(const sKind& kind, Sint32 x, Sint32 z, Uint32 capacity,
                                  Float32 radius, std::vector<Uint32> groups = {},
                                  bool bare = false)
    {
        // With bare set and no groups given, the building has only its type group, which is not
        // enough to be recognised; such callers must add the fallback group.
        if (groups.empty())
            groups = {kind.type};
        cVYRBuildingOccupant& building = ServiceBuilding(x, z, {});
        for (Uint32 group : groups)
            building.AddToGroup(group);
        cIKWPropertyHolder* properties = building.GetPropertyHolder();
        SetPropertyUint32(properties, kind.capacity, capacity);
        SetPropertyFloat32(properties, kind.radius, radius);
        if (!bare)
            BudgetItems(building, kind.school);
        return building;
    }
    // Picks the service by the school flag, so checks written once reach the lists of the right
    // one.
    cVYRResidentialService& Of(const sKind& kind)
    {
        return kind.school ? residential->GetEducation() : residential->GetHealth();
    }
    // Stage 0 files the pending buildings into their type lists.
    void FilePending()
    {
        // SetStage only chooses what runs next; the following Day does the work.
        residential->SetStage(0);
        Day();
    }
    // The coverage and boost stages of the service.
    void CoverAndBoost(const sKind& kind)
    {
        // Coverage is stage 5 for schools and 7 for health, and the boost is the stage after it,
        // hence two days. The building must have been filed before, or it is in no type list yet.
        residential->SetStage(kind.school ? 5 : 7);
        Day();
        Day();
    }
    // Takes grid cells, not the city cells Service takes: a building at city cell (4, 8) stands in
    // grid cell (1, 2). w is the wealth group.
    void Residents(Uint32 w, Sint32 x, Sint32 z, Uint16 count)
    {
        residential->GetResidentGrid(w)->SetCellValue(x, z, count);
    }
    static Float32 FloatOf(cVYRBuildingOccupant& building, Uint32 id)
    {
        // No test expects a negative value, so a read that leaves this untouched fails the
        // caller's comparison as well as the check here.
        Float32 value = -1.0f;
        EXPECT_TRUE(GetPropertyFloat32(building.GetPropertyHolder(), id, value)) << std::hex << id;
        return value;
    }
    static Uint32 UintOf(cVYRBuildingOccupant& building, Uint32 id)
    {
        Uint32 value = 0x12345678;
        EXPECT_TRUE(GetPropertyUint32(building.GetPropertyHolder(), id, value)) << std::hex << id;
        return value;
    }
    // Sets the first budget item only, as a fraction where 0.25 is a quarter of full funding; the
    // second item keeps its value.
    void Fund(cVYRBuildingOccupant& building, const sKind& kind, Float32 fraction)
    {
        budget->GetDepartmentBudget(kind.item1)
            ->SetOccupantFunding(building.GetPropertyHolder(), &fraction, kind.lineA);
    }
};

TEST_F(ResidentialServices, AnInsertedBuildingIsBookedAndWaitsForTheNextPass)
{
    // The exemplar defines the level: the building's own set holds it all the same.
    cIKWPropertyHolder* exemplar = BuildingExemplar(1);
    // Differs from the 1.0 expected below, so a level taken over from the exemplar would show.
    SetPropertyFloat32(exemplar, kSchoolLevel, 0.25f);
    for (const sKind& kind : {kSchool, kHealth})
    {
        SCOPED_TRACE(kind.school);
        // Both kinds share one simulator, made in the first round. It starts after the exemplar is
        // written.
        if (!residential)
            Residential();
        cVYRBuildingOccupant& first = Service(kind, 4, 4, 120, 100.0f);
        cVYRBuildingOccupant& second = Service(kind, 6, 4, 80, 100.0f);
        cKWRefPtr<cIKWInheritingPropertyHolder> holder;
        ASSERT_TRUE(first.GetPropertyHolder()->QueryInterface(kKWInheritingPropertyHolderIID,
                                                              holder.AsPPVoid()));
        cKWPersistResourceManagerPtr resources;
        cKWRefPtr<cIKWExemplar> parent;
        ASSERT_TRUE(
            resources->GetResource(exemplarKeys.at(1), kKWExemplarIID, parent.AsPPVoid(), 0, 0));
        // The exemplar is the parent only while the building is inserted, the moment at which the
        // service writes its starting values.
        holder->SetParent(parent);
        EXPECT_TRUE(Insert(first));
        EXPECT_TRUE(Insert(second));
        // Taken off before the reads, so that they see the building's own set and nothing lent by
        // the parent.
        holder->SetParent(nullptr);
        EXPECT_FLOAT_EQ(FloatOf(first, kind.level), 1.0f);
        EXPECT_FLOAT_EQ(FloatOf(first, kind.check), 1.0f);
        // This load marks one that is not computed yet, as opposed to 0, which means that nobody
        // is served.
        EXPECT_EQ(UintOf(first, kind.load), 0xFFFFFFFFu);
        // Before any stage has run, the served capacity is the full capacity.
        EXPECT_EQ(UintOf(first, kind.current), 120u);
        EXPECT_EQ(Of(kind).GetPending().size(), 2u);
        EXPECT_TRUE(residential->IsPending());

        // The first item's line is made for the building's type: each building its own.
        cVYRDepartmentBudget* department = budget->GetDepartmentBudget(kind.item1);
        cVYRLineItem* line = department->GetLineItem(first.GetBuildingKey());
        ASSERT_NE(line, nullptr);
        // Two buildings are inserted, yet the count is 1, because the second one has a line under
        // its own key.
        EXPECT_EQ(line->GetOccupantCount(), 1);
        EXPECT_NE(line->GetFlags() & 2, 0u);
        EXPECT_TRUE(department->HasOccupant(first.GetPropertyHolder(), kind.lineA));
        EXPECT_TRUE(budget->GetDepartmentBudget(kind.item2)
                        ->HasOccupant(second.GetPropertyHolder(), kind.lineB));

        FilePending();
        EXPECT_TRUE(Of(kind).GetPending().empty());
        EXPECT_EQ(Of(kind).GetTypeLists()[0].size(), 2u);
        // Removal must undo both bookings and the filing. The line goes too, since no other
        // building uses it.
        EXPECT_TRUE(Remove(first));
        EXPECT_EQ(Of(kind).GetTypeLists()[0].size(), 1u);
        EXPECT_EQ(department->GetLineItem(first.GetBuildingKey()), nullptr) << "its last building";
        EXPECT_FALSE(department->HasOccupant(first.GetPropertyHolder(), kind.lineA));
        EXPECT_FALSE(budget->GetDepartmentBudget(kind.item2)
                         ->HasOccupant(first.GetPropertyHolder(), kind.lineB));
        EXPECT_TRUE(Remove(second));
        EXPECT_TRUE(Of(kind).GetTypeLists()[0].empty());
    }
}

// Without budget items only the groups decide. The pending lists grow from case to case, so each
// case compares the sizes before and after its own insert.
TEST_F(ResidentialServices, BuildingsWithoutABudgetLineAreKnownByTheirGroups)
{
    Residential();
    const struct
    {
        const char* what;
        std::vector<Uint32> groups;
        size_t schools;
        size_t health;
    } cases[] = {
        {"a school group", {0x1503}, 1, 0},
        {"a school type that is a school group", {0x151b}, 1, 0},
        {"a health group", {0x1507}, 0, 1},
        {"a health type that is a health group", {0x151c}, 0, 1},
        {"a school type alone", {kGradeSchool}, 0, 0},
        {"no group", {0x7777}, 0, 0},
    };
    Sint32 x = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t schools = residential->GetEducation().GetPending().size();
        const size_t health = residential->GetHealth().GetPending().size();
        // Made with the school ids even for the health cases: which capacity property a building
        // has must not affect the choice. Each gets a cell of its own through x.
        cVYRBuildingOccupant& building = Service(kSchool, x++, 1, 10, 50.0f, c.groups, true);
        Insert(building);
        EXPECT_EQ(residential->GetEducation().GetPending().size() - schools, c.schools);
        EXPECT_EQ(residential->GetHealth().GetPending().size() - health, c.health);
    }
    // A preview, and an occupant that is no building, are not looked at.
    cVYRBuildingOccupant& preview = Service(kSchool, 20, 1, 10, 50.0f, {0x1503}, true);
    // This flag is what makes the building a preview; its group alone would have it counted as a
    // school.
    SetPropertyBool(preview.GetPropertyHolder(), 0x029244db, true);
    Insert(preview);
    cKWRefPtr<cVYROccupant> plain(new cVYROccupant());
    plain->AddToGroup(0x1503);
    // Built by hand because the type in slot 3 says building while the object in slot 2 is none.
    // The simulator has to look at the object and not rely on the announced type.
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageInsertOccupant));
    message->SetData(3, kVYROccupantTypeBuilding);
    message->SetObject(2, static_cast<cIVYROccupant*>(plain.get()));
    Target().DoMessage(message);
    // Pending buildings count here: nothing has been filed so far.
    EXPECT_EQ(residential->GetSchoolBuildingCount(), 2);
    EXPECT_EQ(residential->GetHealthBuildingCount(), 2);

    // A pending school in two types goes to the first of the order.
    cVYRBuildingOccupant& both = Service(kSchool, 22, 1, 10, 50.0f, {0x1506, 0x1510});
    Insert(both);
    FilePending();
    // The lists follow the service's fixed type order, and filing stops at the first match: list 1
    // gets the school and list 5, its other type, stays empty.
    EXPECT_EQ(residential->GetEducation().GetTypeLists()[1].size(), 1u);
    EXPECT_TRUE(residential->GetEducation().GetTypeLists()[5].empty());
    // The group-only school of 0x1503 is in no type: it is let go.
    EXPECT_EQ(residential->GetSchoolBuildingCount(), 2);
}

TEST_F(ResidentialServices, AMissingBudgetLineStopsTheHandlingOfTheBuilding)
{
    Residential();
    // A health building whose first item names a department that does not exist, also in a
    // school group and one of the other buildings.
    cVYRBuildingOccupant& building = Service(kHealth, 3, 3, 10, 50.0f, {0x1503}, true);
    // The building is bare, so this item is its only one and the failed lookup comes first.
    Items(building.GetPropertyHolder(), {0x5d0000aa}, {0}, {kHealthLineA}, {10}, {100.0f});
    // These two properties are what puts a building among the others, as the second building below
    // shows. Here they must have no effect, because handling has already stopped.
    SetPropertyFloat32(building.GetPropertyHolder(), 0x6a19f6b5, 1.0f);
    SetPropertyFloat32(building.GetPropertyHolder(), 0xaa19f6ea, 1.0f);
    Insert(building);
    EXPECT_EQ(residential->GetHealthBuildingCount(), 0);
    EXPECT_EQ(residential->GetSchoolBuildingCount(), 0);
    EXPECT_TRUE(residential->GetPendingOthers().empty());

    cVYRBuildingOccupant& other = Service(kSchool, 5, 3, 10, 50.0f, {0x7777}, true);
    SetPropertyFloat32(other.GetPropertyHolder(), 0x6a19f6b5, 1.0f);
    SetPropertyFloat32(other.GetPropertyHolder(), 0xaa19f6ea, 2.0f);
    Insert(other);
    cVYROccupantRefList others;
    // Reports the building while it is still pending; GetOthers holds it only once stage 0 has
    // run.
    residential->GetOtherBuildings(&others);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others.front(), static_cast<cIVYROccupant*>(&other));
    FilePending();
    EXPECT_EQ(residential->GetOthers().size(), 1u);
    Remove(other);
    EXPECT_TRUE(residential->GetOthers().empty());
}

TEST_F(ResidentialServices, CoverageSaturatesAndCountsTheResidentsNearOnce)
{
    Residential();
    // Two grade schools and a high school at city cell (4, 4), the grid cell (1, 1), reaching
    // 110 world units: grid cells (0..2, 0..2) but (2, 2).
    Insert(Service(kSchool, 4, 4, 200, 100.0f));
    // Two times 200 would be 400, which a grid of 8-bit cells cannot hold; the sum has to stop at
    // 255 instead of wrapping to 144.
    Insert(Service(kSchool, 4, 4, 200, 100.0f));
    Insert(Service(kSchool, 4, 4, 30, 100.0f, {kHighSchool}));
    FilePending();
    Residents(0, 1, 1, 40);
    Residents(1, 2, 0, 5);
    // Cell (2, 2) is out of reach, so these 7 must be missing from the count.
    Residents(2, 2, 2, 7);
    residential->SetStage(5);
    Day();
    const cIVYRZurGridUint8* grades = residential->GetEducation().GetCoverageGrid(0);
    const cIVYRZurGridUint8* high = residential->GetEducation().GetCoverageGrid(1);
    EXPECT_EQ(grades->GetCellValue(1, 1), 255);
    EXPECT_EQ(grades->GetCellValue(0, 2), 255);
    EXPECT_EQ(grades->GetCellValue(2, 2), 0);
    EXPECT_EQ(high->GetCellValue(1, 1), 30);
    // 40 + 5. Three schools cover cell (1, 1), but its 40 residents are added once, and residents
    // of different wealth groups add up.
    EXPECT_EQ(residential->GetEducation().GetResidentsNear(), 45);
}

TEST_F(ResidentialServices, TheLevelIsTheServedCapacityOverTheLoad)
{
    Residential();
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 100, 100.0f);
    // Capacity 0 must give level 0 even where the load is 0 too, although an ordinary school with
    // nobody to serve gets 1.0.
    cVYRBuildingOccupant& empty = Service(kSchool, 40, 40, 0, 100.0f);
    cVYRBuildingOccupant& unreaching = Service(kSchool, 50, 50, 100, 100.0f);
    // With a radius of 0 the school covers no cell, so its load is computed as 0 and does not stay
    // at the not computed mark.
    SetPropertyFloat32(unreaching.GetPropertyHolder(), kSchoolRadius, 0.0f);
    Insert(school);
    Insert(empty);
    Insert(unreaching);
    FilePending();
    const struct
    {
        const char* what;
        Uint16 residents;
        Float32 funding;
        bool striking;
        Uint32 load;
        // Served capacity over load, at most 1.0: 25 of 50 gives 0.5, 100 of 250 gives 0.4. A load
        // of 0 gives 1.0, which avoids the division.
        Float32 level;
        // Like the level, but from the capacity before a strike cuts it, so it differs from the
        // level only in the striking case.
        Float32 check;
        Uint32 served;
    } cases[] = {
        {"no one to serve", 0, 1.0f, false, 0, 1.0f, 1.0f, 100},
        {"half full", 50, 1.0f, false, 50, 1.0f, 1.0f, 100},
        {"a quarter funded", 50, 0.25f, false, 50, 0.5f, 0.5f, 25},
        // 100 x 0.5 x 0.2 serve 10 of 50; the check value keeps the funding curve's 50.
        {"striking at half funding", 50, 0.5f, true, 50, 0.2f, 1.0f, 10},
        {"overfull", 250, 1.0f, false, 250, 0.4f, 0.4f, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Residents(0, 1, 1, c.residents);
        Fund(school, kSchool, c.funding);
        // Written in every case, with 0 for no strike, so that a strike does not carry over into
        // the next one.
        SetPropertyUint32(school.GetPropertyHolder(), kStrikeDay, c.striking ? 90 : 0);
        // Residents, funding and strike have to be in place first: load, level and served capacity
        // are worked out by these two stages, not by the reads below.
        CoverAndBoost(kSchool);
        EXPECT_EQ(UintOf(school, kSchoolLoad), c.load);
        EXPECT_FLOAT_EQ(FloatOf(school, kSchoolLevel), c.level);
        EXPECT_FLOAT_EQ(FloatOf(school, kSchoolCheck), c.check);
        EXPECT_EQ(UintOf(school, kSchoolCurrent), c.served);
        Uint32 served = 0;
        Uint32 staff = 0;
        residential->GetBuildingStaffing(&school, &served, &staff);
        EXPECT_EQ(served, c.served);
        // One member of staff for each 30 served, rounded up: 100 gives 4, 25 and 10 give 1.
        EXPECT_EQ(staff, (c.served + 29) / 30);
        // The service grid of the covered cell: the increment times the level over its
        // coverage.
        EXPECT_FLOAT_EQ(residential->GetSchoolServiceGrid()->GetCellValue(1, 1),
                        std::min(1.0f, c.level));
        EXPECT_FLOAT_EQ(FloatOf(empty, kSchoolLevel), 0.0f) << "capacity 0";
        EXPECT_EQ(UintOf(unreaching, kSchoolLoad), 0u);
    }
}

TEST_F(ResidentialServices, ABuildingRaisesTheQuotientsAroundIt)
{
    Residential();
    Insert(Service(kHealth, 4, 4, 100, 100.0f));
    FilePending();
    Residents(0, 1, 1, 50);
    Residents(2, 0, 0, 10);
    // Half a point below the limit of 200: the gain of 1.0 would lead to 200.5, so the result
    // shows the clamp.
    residential->GetQuotientGrid(false, 0)->SetCellValue(1, 1, 199.5f);
    CoverAndBoost(kHealth);
    // Strength 1.0 x the increment over the coverage, 100 / 100; the wealth curve is flat.
    EXPECT_FLOAT_EQ(residential->GetQuotientGrid(false, 0)->GetCellValue(1, 1), 200.0f);
    EXPECT_FLOAT_EQ(residential->GetQuotientGrid(false, 2)->GetCellValue(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(residential->GetQuotientGrid(false, 1)->GetCellValue(0, 0), 0.0f)
        << "no residents of the wealth";
    EXPECT_FLOAT_EQ(residential->GetQuotientGrid(false, 2)->GetCellValue(2, 2), 0.0f)
        << "out of reach";
    // The first argument selects education. A clinic raises the health quotients only.
    EXPECT_FLOAT_EQ(residential->GetQuotientGrid(true, 0)->GetCellValue(1, 1), 0.0f);
    // The 50 and 10 residents of the two raised cells. The clamp in cell (1, 1) does not lower the
    // count.
    EXPECT_FLOAT_EQ(residential->GetHealth().GetBoostCounter(), 60.0f);
}

TEST_F(ResidentialServices, TheFundingForALoadSearchesTheFundingCurve)
{
    Residential();
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 100, 100.0f);
    Insert(school);
    Float32 funding = -1.0f;
    // The load still holds the mark it got on insertion, and no funding can be worked out from
    // that.
    EXPECT_FALSE(residential->FindFundingForLoad(&school, &funding)) << "no load yet";
    const struct
    {
        Uint32 capacity;
        Uint32 load;
        Float32 funding;
    } cases[] = {
        {100, 50, 0.5f},
        {100, 0, 0.0f},
        // The curve gives at most 110 %: the search stops at the budget value.
        {100, 150, 1.2f},
        {0, 30, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.load);
        // Capacity and load are written straight to the building, so the search can be checked
        // without running any stage.
        SetPropertyUint32(school.GetPropertyHolder(), kSchoolCapacity, c.capacity);
        SetPropertyUint32(school.GetPropertyHolder(), kSchoolLoad, c.load);
        ASSERT_TRUE(residential->FindFundingForLoad(&school, &funding));
        // The search moves in steps of 0.01, so the answer may be off by one step.
        EXPECT_NEAR(funding, c.funding, 0.011f);
    }
    // Recognised as a health building by the group added below, but without budget items. The
    // search depends on the building info, which a health building without items does not give, so
    // even a known load leads to no answer.
    cVYRBuildingOccupant& clinic = Service(kHealth, 8, 4, 100, 100.0f, {}, true);
    clinic.AddToGroup(0x1507);
    Insert(clinic);
    SetPropertyUint32(clinic.GetPropertyHolder(), kHealthLoad, 10);
    EXPECT_FALSE(residential->FindFundingForLoad(&clinic, &funding)) << "no health info";
}

// A steep tuned curve asks a funding so large that a step of 0.01 no longer changes it: the
// search gives up after its steps instead of looping for ever.
TEST_F(ResidentialServices, TheFundingSearchEndsWhereItsStepsNoLongerMove)
{
    // The curve is a list of pairs, funding percent and then capacity percent. It is set before
    // the simulator is made, like the other tuning in these tests.
    SetPropertyFloat32Array(ResidentialTuning(), 0x691894c6, {0, 0, 100, 1e9f});
    Residential();
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 100, 100.0f);
    Insert(school);
    // 100000000 over a capacity of 100 is 1e6. Neighbouring Float32 values there are 0.0625 apart,
    // so adding 0.01 rounds back to the same number, and only a limit on the steps ends the
    // search.
    SetPropertyUint32(school.GetPropertyHolder(), kSchoolLoad, 100000000);
    Float32 funding = 0.0f;
    ASSERT_TRUE(residential->FindFundingForLoad(&school, &funding));
    EXPECT_NEAR(funding, 1e6f, 1.0f);
}

TEST_F(ResidentialServices, AutoFundingSetsTheFirstLineToWhatTheLoadNeeds)
{
    Residential();
    // Each serves 100 residents with a capacity of 200: half the funding does.
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 200, 100.0f);
    cVYRBuildingOccupant& clinic = Service(kHealth, 4, 8, 200, 100.0f);
    Insert(school);
    Insert(clinic);
    FilePending();
    // Each building reaches both cells, so each has a load of 50 + 50 = 100 against its capacity
    // of 200.
    Residents(0, 1, 1, 50);
    Residents(0, 1, 2, 50);
    // Gives both buildings a computed load while automatic funding is still off.
    CoverAndBoost(kSchool);
    CoverAndBoost(kHealth);
    residential->SetSchoolAutoFunding(true);
    residential->SetBuildingAutoFunding(&clinic, true);
    EXPECT_TRUE(residential->GetBuildingAutoFunding(&clinic));
    // The switch for all schools is kept apart from the flag of a single building and does not
    // show up in it.
    EXPECT_FALSE(residential->GetBuildingAutoFunding(&school));
    for (const sKind& kind : {kSchool, kHealth})
    {
        cVYRBuildingOccupant& building = kind.school ? school : clinic;
        Float32 a = 0.0f;
        Float32 b = 0.0f;
        residential->GetBuildingFunding(&building, &a, &b, kind.school);
        // Turning automatic funding on changes nothing at once; the budget moves when the stages
        // of that service run next. The clinic is still at 1.0 after the school's round.
        EXPECT_FLOAT_EQ(a, 1.0f);
        CoverAndBoost(kind);
        residential->GetBuildingFunding(&building, &a, &b, kind.school);
        Float32 needed = 0.0f;
        ASSERT_TRUE(residential->FindFundingForLoad(&building, &needed));
        EXPECT_NEAR(a, needed, 0.001f) << kind.school;
        EXPECT_FLOAT_EQ(a, 0.5f);
        // Only the first line is adjusted; the second keeps full funding.
        EXPECT_FLOAT_EQ(b, 1.0f);
    }
}

TEST_F(ResidentialServices, OrdinancesInForceAddTheirRecords)
{
    auto& scholarships = inForce.on[0x5d000201] = std::make_unique<cTestOrdinance>();
    // The ordinances give percentages and the records keep factors: 50 becomes 0.5 and 200 becomes
    // 2.0.
    SetPropertyFloat32(&scholarships->properties, 0x491b3ad5, 50.0f);
    SetPropertyFloat32(&scholarships->properties, 0x092d909b, 200.0f);
    SetPropertyFloat32(&scholarships->properties, 0xc92d9c7a, 50.0f);
    auto& clinics = inForce.on[0x5d000202] = std::make_unique<cTestOrdinance>();
    SetPropertyFloat32Array(&clinics->properties, 0xc91b3b02, {0, 100, 50, 10});
    // An ordinance with none of the properties makes no record, so each service ends up with one
    // although three are in force.
    inForce.on[0x5d000203] = std::make_unique<cTestOrdinance>();
    Residential();
    const auto& schools = residential->GetEducation().GetOrdinanceRecords();
    const auto& health = residential->GetHealth().GetOrdinanceRecords();
    ASSERT_EQ(schools.size(), 1u);
    EXPECT_FLOAT_EQ(schools[0].coverageFactor, 0.5f);
    EXPECT_FLOAT_EQ(schools[0].factorB, 2.0f);
    // A factor the ordinance does not give is 1.0, and a missing curve is flat at 100, so neither
    // changes a product.
    EXPECT_FLOAT_EQ(schools[0].factorC, 1.0f);
    EXPECT_FLOAT_EQ(schools[0].distanceCurve.Evaluate(50), 100.0f);
    ASSERT_EQ(health.size(), 1u);
    EXPECT_FLOAT_EQ(health[0].ageCurve.Evaluate(50), 10.0f);
    EXPECT_FLOAT_EQ(health[0].coverageFactor, 1.0f);
    // The decay takes the records' product at the pass's start.
    RunTo(12);
    EXPECT_FLOAT_EQ(residential->GetPassRecord().educationDecay, 0.5f);
    EXPECT_FLOAT_EQ(residential->GetPassRecord().healthDecay, 1.0f);

    // Half the reach, twice the served capacity.
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 100, 100.0f);
    Insert(school);
    FilePending();
    Float32 reach = 0.0f;
    Float32 radius = 0.0f;
    const Float32 level = 1.0f;
    ASSERT_TRUE(residential->GetBuildingCoverage(&school, &level, &reach, &radius));
    // The radius of 100 times the coverage factor 0.5.
    EXPECT_FLOAT_EQ(radius, 50.0f);
    Uint32 served = 0;
    Uint32 staff = 0;
    residential->GetBuildingStaffing(&school, &served, &staff);
    EXPECT_EQ(served, 200u);
    // 200 / 30 rounded up.
    EXPECT_EQ(staff, 7u);
    inForce.on.clear();
    residential->SetStage(0);
    Day();
    EXPECT_TRUE(residential->GetEducation().GetOrdinanceRecords().empty()) << "rebuilt at stage 0";
}

TEST_F(ResidentialServices, TheCoverageReachFollowsTheDistanceCurve)
{
    Residential();
    cVYRBuildingOccupant& school = Service(kSchool, 4, 4, 100, 80.0f);
    Insert(school);
    const struct
    {
        // Pairs of distance percent and level percent. An empty one leaves the building's property
        // alone, so those cases must come first: once set, a curve stays for the cases after it.
        std::vector<Float32> curve;
        Float32 level;
        Float32 reach;
    } cases[] = {
        {{}, 0.5f, 0.0f},
        // The default curve is flat at 100: at level 1.0 its second point is the reach.
        {{}, 1.0f, 80.0f},
        {{0, 100, 100, 0}, 0.5f, 40.0f},
        {{0, 100, 50, 100, 100, 0}, 0.25f, 80.0f * 0.875f},
        {{0, 100, 50, 40, 100, 40}, 0.4f, 80.0f * 0.5f},
        // A flat stretch at the level: the point itself.
        {{0, 40, 100, 40}, 0.5f, 80.0f},
    };
    // The reach is the radius times the distance at which the curve comes down to the level. For
    // level 0.25 the third curve falls from 100 at 50 to 0 at 100, so it is met at 87.5 percent:
    // 80 x 0.875 = 70. The default curve never comes down to 0.5, which gives 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.level);
        if (!c.curve.empty())
            SetPropertyFloat32Array(school.GetPropertyHolder(), 0xe921a936, c.curve);
        Float32 reach = -1.0f;
        Float32 radius = -1.0f;
        ASSERT_TRUE(residential->GetBuildingCoverage(&school, &c.level, &reach, &radius));
        EXPECT_FLOAT_EQ(radius, 80.0f);
        EXPECT_FLOAT_EQ(reach, c.reach);
    }
    cVYRBuildingOccupant& shop = ServiceBuilding(9, 9, {});
    Float32 reach = 0.0f;
    Float32 radius = 0.0f;
    const Float32 level = 1.0f;
    EXPECT_FALSE(residential->GetBuildingCoverage(&shop, &level, &reach, &radius));
}

TEST_F(ResidentialServices, BuildingInfoDiffersForSchoolsAndHealthBuildings)
{
    Residential();
    const struct
    {
        const sKind& kind;
        bool items;
        // A school is answered with or without budget items, a health building only with them.
        bool answered;
        // 31 served need 2 staff in a school, as 31 / 30 is rounded up, while a health building
        // reports 1. The capacity of 95 gives 3 for both.
        Uint32 staff;
        Float32 lineA;
    } cases[] = {
        {kSchool, true, true, 2, 1.0f},
        {kSchool, false, true, 2, 1.0f},
        {kHealth, true, true, 1, 1.0f},
        {kHealth, false, false, 1, 1.0f},
    };
    Sint32 x = 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind.school << c.items);
        cVYRBuildingOccupant& building =
            Service(c.kind, x, 2, 95, 50.0f, {c.kind.fallback}, !c.items);
        x += 2;
        Insert(building);
        // Written after the insertion, which sets the served capacity to the full 95.
        SetPropertyUint32(building.GetPropertyHolder(), c.kind.current, 31);
        sVYRServiceBuildingInfo info;
        const bool answered = c.kind.school ? residential->GetSchoolBuildingInfo(&building, &info)
                                            : residential->GetHealthBuildingInfo(&building, &info);
        EXPECT_EQ(answered, c.answered);
        // The capacities and the load are filled in even when the answer is false; the fields
        // after them are not checked then.
        EXPECT_EQ(info.capacity, 95u);
        EXPECT_EQ(info.currentCapacity, 31u);
        EXPECT_EQ(info.load, 0u) << "not computed reads as 0";
        if (!answered)
            continue;
        EXPECT_EQ(info.capacityStaff, 3u);
        EXPECT_EQ(info.staff, c.staff);
        EXPECT_FLOAT_EQ(info.level, 1.0f);
        EXPECT_FLOAT_EQ(info.lineAValue, c.lineA);
        // The first line goes by the building's key, the second by a fixed id. Without items both
        // ids are 0, though the school's line value still reads 1.0.
        EXPECT_EQ(info.lineAId, c.items ? building.GetBuildingKey() : 0u);
        EXPECT_EQ(info.lineBId, c.items ? 1u : 0u);
    }
    cVYRBuildingOccupant& shop = ServiceBuilding(30, 30, {});
    sVYRServiceBuildingInfo info;
    EXPECT_FALSE(residential->GetSchoolBuildingInfo(&shop, &info));
}

TEST_F(ResidentialServices, SumsCountsAndRatiosOverTheTypeLists)
{
    Residential();
    // Starts at a value that is no ratio, so that the 0 for a city without schools must have been
    // written.
    Float32 ratio = -1.0f;
    residential->GetSchoolCapacityRatio(&ratio);
    EXPECT_EQ(ratio, 0.0f) << "no schools";
    cVYRBuildingOccupant& grade = Service(kSchool, 2, 2, 60, 50.0f);
    cVYRBuildingOccupant& high = Service(kSchool, 4, 2, 40, 50.0f, {kHighSchool});
    Insert(grade);
    Insert(high);
    FilePending();
    residential->GetSchoolCapacityRatio(&ratio);
    EXPECT_EQ(ratio, 1.0f) << "capacity without population";
    sVYRServiceBuildingInfo sum;
    // Left over on purpose: the sum has to start from zero, giving 40 and not 1039. The unknown
    // group 0x7777 adds nothing.
    sum.capacity = 999;
    EXPECT_EQ(residential->SumSchoolBuildings(&sum, {kHighSchool, 0x7777}), 1u);
    EXPECT_EQ(sum.capacity, 40u);
    EXPECT_EQ(residential->SumSchoolBuildings(&sum, {kGradeSchool, kHighSchool}), 2u);
    EXPECT_EQ(sum.currentCapacity, 100u);
    // Levels are added up, not averaged: two buildings at 1.0 give 2.0, and the returned count is
    // there to divide by.
    EXPECT_FLOAT_EQ(sum.level, 2.0f);
    EXPECT_EQ(residential->SumHealthBuildings(&sum, {kClinic}), 0u);

    cVYROccupantRefList list;
    const std::vector<Uint32> none = {0x7777};
    // A filter that matches no type gives an empty list, whereas a null filter stands for all
    // types.
    residential->GetSchoolBuildings(&list, &none);
    EXPECT_TRUE(list.empty());
    residential->GetSchoolBuildings(&list, nullptr);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front(), static_cast<cIVYROccupant*>(&grade));

    SetResidents(0, 1, 1, 400);
    Pass();
    residential->GetSchoolCapacityRatio(&ratio);
    // The capacities 60 + 40 over the population, which is known once a pass has run.
    EXPECT_FLOAT_EQ(ratio, 100.0f / 400.0f);
}

TEST_F(ResidentialServices, ShortOrZeroDivisorsCountOne)
{
    // One divisor for each type in order. The grade school's 100 / 4 adds 25; the high school's 0
    // and the third type, past the end of the array, both count as 1 and add the full 100.
    SetPropertyUint32Array(ResidentialTuning(), 0xec43826b, {4, 0});
    Residential();
    Insert(Service(kSchool, 4, 4, 100, 100.0f));
    Insert(Service(kSchool, 4, 4, 100, 100.0f, {kHighSchool}));
    Insert(Service(kSchool, 4, 4, 100, 100.0f, {0x1514}));
    FilePending();
    residential->SetStage(5);
    Day();
    EXPECT_EQ(residential->GetEducation().GetCoverageGrid(0)->GetCellValue(1, 1), 25);
    EXPECT_EQ(residential->GetEducation().GetCoverageGrid(1)->GetCellValue(1, 1), 100);
    EXPECT_EQ(residential->GetEducation().GetCoverageGrid(2)->GetCellValue(1, 1), 100);
}

TEST_F(ResidentialServices, TheShareNearServicesIsPostedPerMille)
{
    Residential();
    Insert(Service(kSchool, 4, 4, 100, 100.0f));
    FilePending();
    SetResidents(0, 1, 1, 30);
    // Far out of the school's reach: these residents count in the total only.
    SetResidents(0, 10, 10, 70);
    // Drops what was posted earlier, so the figures come from the pass below.
    posts.posted.clear();
    Pass();
    // 30 of 100 near a school.
    std::map<Uint32, Sint32> figures = History();
    EXPECT_EQ(figures.at(0x4a8a3fe5), 300);
    EXPECT_EQ(figures.at(0x4a8a3fe2), 0);
}

} // namespace
