/*
 * Drives a residential simulator through its whole life: Init and Shutdown, the grids and budget
 * items it opens, its tuning, the monthly pass and its saved record. Residential() from the
 * fixture supplies the simulator, and tuning values or tracker sizes have to be in place before
 * that call, because Init reads them. Time moves with Day(), RunTo(), Pass() and NewMonth(), while
 * SetStage() jumps into the middle of a pass. The record tests save to a byte vector, change bytes
 * at the offsets below and load the result into a fresh simulator, so they depend on the exact
 * layout of the record.
 */
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/ResidentialFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Where the saved record keeps its resident cell size, its stage and its pending byte with every
// grid present (a reference to an object takes eight bytes), and how many bytes the fields that
// came with versions 3, 4 and 7 add at its end.
constexpr size_t kResidentCellSizeAt = 30;
constexpr size_t kStageAt = 230;
// Directly behind the four bytes of the stage: 230 + 4.
constexpr size_t kPendingAt = 234;
// The cursor opens with one byte, then x and z of four bytes each, so the tests write x at +1 and
// z at +5. With the two sizes below the tail is 37 + 4 + 2 = 43 bytes, which is what a version 2
// record lacks.
constexpr size_t kIteratorBytes = 37;
constexpr size_t kProgressBytes = 4;
constexpr size_t kAutoFundingBytes = 2;

class ResidentialSimulator : public cResidentialTest
{
protected:
    // Filters the driver's list down to this simulator and keeps order and duplicates, so a second
    // round of subscriptions would show as eight kinds instead of four.
    std::vector<Uint32> SubscribedKinds() const
    {
        std::vector<Uint32> kinds;
        for (const auto& s : dated.subscriptions)
            if (s.target == static_cast<cIKWMessageTarget*>(residential.get()))
                kinds.push_back(s.kind);
        return kinds;
    }
    // The record of a fresh simulator read from the bytes; null when it is refused.
    cKWRefPtr<cVYRResidentialSimulator> Load(cScratchSaveFile& file, std::vector<Uint8> bytes)
    {
        // Never initialised, so whatever it holds after loading came from the record or from its
        // constructor.
        cKWRefPtr<cVYRResidentialSimulator> fresh(new cVYRResidentialSimulator());
        if (!file.LoadRecord(*fresh, &bytes))
            fresh.Reset();
        return fresh;
    }
    // Writes the least significant byte first: 5000 (0x1388) becomes 88 13 00 00. There is no
    // bounds check, so the caller must keep at + 4 within the vector.
    static void PutUint32(std::vector<Uint8>& bytes, size_t at, Uint32 value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<Uint8>(value >> (8 * i));
    }
};

TEST_F(ResidentialSimulator, InitNeedsTheDemandTheServerAndTheDriverAndRunsOnce)
{
    // With the map empty GetDemand() finds nothing; Demand(0x1000) below creates the entry that
    // Init asks for.
    demands.demands.clear();
    cVYRResidentialSimulator& sim = Residential(false);
    // What the budget limited before.
    const size_t before = history.limits.size();
    EXPECT_FALSE(sim.Init()) << "no residential demand";
    demands.Demand(0x1000);
    city->subsystems[kVYRSubsystemSimulator] = nullptr;
    // The subsystem pointers are cached again after each change to the table, so that the next
    // Init meets the changed set.
    CacheCitySubsystems();
    EXPECT_FALSE(sim.Init()) << "no driver";
    city->subsystems[kVYRSubsystemSimulator] = &dated;
    CacheCitySubsystems();
    ASSERT_TRUE(sim.Init());
    // An exact list: the two refused calls must not have left a subscription behind.
    EXPECT_EQ(SubscribedKinds(), (std::vector<Uint32>{0, 10, 6, 4}));
    for (const auto& s : dated.subscriptions)
        if (s.target == static_cast<cIKWMessageTarget*>(residential.get()))
        {
            EXPECT_EQ(s.name, "cVYRResidentialSimulator");
            EXPECT_EQ(s.mode, 2u);
        }
    // The age categories' two series each, then the shares near the services.
    ASSERT_EQ(history.limits.size(), before + 20);
    // Nine categories with two series each fill entries 0 to 17: category c sits at 2c and 2c + 1,
    // so entry 17 is the second series of category 8 and its id is the base plus 8. Entries 18 and
    // 19 are the two shares.
    const auto* limits = &history.limits[before];
    EXPECT_EQ(limits[0], (std::pair<Uint32, Uint32>{0xca545cab, 2}));
    EXPECT_EQ(limits[1], (std::pair<Uint32, Uint32>{0xca545cca, 2}));
    EXPECT_EQ(limits[17], (std::pair<Uint32, Uint32>{0xca545cca + 8, 2}));
    EXPECT_EQ(limits[18], (std::pair<Uint32, Uint32>{0x4a8a3fe2, 2}));
    EXPECT_EQ(limits[19], (std::pair<Uint32, Uint32>{0x4a8a3fe5, 2}));

    cIVYRZurGridUint8* age = sim.GetAgeGrid();
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->GetGridID(), 0x69d5c303u);
    EXPECT_EQ(age->GetCellSize(), 4);
    EXPECT_TRUE(sim.Init()) << "a second Init";
    // The same pointer shows that the second call returned early instead of building new grids.
    EXPECT_EQ(sim.GetAgeGrid(), age);
    EXPECT_EQ(SubscribedKinds().size(), 4u);
    EXPECT_EQ(history.limits.size(), before + 20);

    sim.Shutdown();
    // Shutdown undoes Init: the driver no longer lists the simulator, and grids and departments
    // read as null.
    EXPECT_TRUE(SubscribedKinds().empty());
    EXPECT_EQ(sim.GetAgeGrid(), nullptr);
    EXPECT_EQ(sim.GetDistanceGrid(1), nullptr);
    EXPECT_EQ(sim.GetEducation().GetDepartment(0), nullptr);
}

TEST_F(ResidentialSimulator, GridsTakeTheTrackersCellSizeAndTheirIds)
{
    // Has to come before Residential(), since the cell size is taken over when the simulator
    // initialises.
    trackers[0]->grid->SetCellSize(2);
    cVYRResidentialSimulator& sim = Residential();
    EXPECT_EQ(sim.GetResidentCellSize(), 2);
    EXPECT_EQ(sim.GetQuotientCellSize(), 2);
    // These ids follow no sequence, so they are listed; the resident and quotient ids count up
    // from a base.
    const Uint32 distanceIds[] = {0x49d5bcb7, 0x49d5bca6, 0x49d5bc96};
    for (Uint32 w = 1; w <= 3; ++w)
    {
        // Distance grids are asked for by wealth 1 to 3, resident and quotient grids by index 0 to
        // 2, hence the w - 1 below.
        ASSERT_NE(sim.GetDistanceGrid(w), nullptr);
        EXPECT_EQ(sim.GetDistanceGrid(w)->GetGridID(), distanceIds[w - 1]);
        EXPECT_EQ(sim.GetDistanceGrid(w)->GetCellSize(), 1);
        EXPECT_EQ(sim.GetResidentGrid(w - 1)->GetGridID(), 0x69d5c2a0 + w - 1);
        EXPECT_EQ(sim.GetQuotientGrid(true, w - 1)->GetGridID(), 0x69d5c2d0 + w - 1);
        EXPECT_EQ(sim.GetQuotientGrid(false, w - 1)->GetGridID(), 0x69d5c2e0 + w - 1);
    }
    // Wealth 0 and 4 lie just outside the valid range on either side and give null instead of a
    // neighbouring grid.
    EXPECT_EQ(sim.GetDistanceGrid(0), nullptr);
    EXPECT_EQ(sim.GetDistanceGrid(4), nullptr);
    EXPECT_EQ(sim.GetEducation().GetCoverageGrid(6)->GetGridID(), 0x69d5c30du);
    // Education has coverage grids 0 to 6 and health 0 to 2; the next index gives null.
    EXPECT_EQ(sim.GetEducation().GetCoverageGrid(7), nullptr);
    EXPECT_EQ(sim.GetHealth().GetCoverageGrid(0)->GetGridID(), 0xaa8e1de4u);
    EXPECT_EQ(sim.GetHealth().GetCoverageGrid(3), nullptr);
    EXPECT_EQ(sim.GetSchoolServiceGrid()->GetGridID(), 0x69d5c324u);
    EXPECT_EQ(sim.GetFloatGridByID(0x69d5c330), sim.GetHealthServiceGrid());
    // The id is the base 0x69d5c2e0 plus 2, so the lookup must return the grid of index 2.
    EXPECT_EQ(sim.GetFloatGridByID(0x69d5c2e2), sim.GetQuotientGrid(false, 2));
    EXPECT_EQ(sim.GetFloatGridByID(0x12345678), nullptr);
    // No pass has run yet, so the cells still hold the largest byte value, which means no homes
    // found.
    EXPECT_EQ(sim.GetDistanceGrid(2)->GetCellValue(3, 3), 255);
    // The cursor covers the resident grid.
    EXPECT_EQ(sim.GetCellIterator().xMax, sim.GetResidentGrid(0)->GetWidth() - 1);
    EXPECT_EQ(sim.GetCellIterator().zMax, sim.GetResidentGrid(0)->GetHeight() - 1);
}

TEST_F(ResidentialSimulator, TheFourBudgetItemsAreOpenedByIdWithTheirNamesAndLimits)
{
    cVYRResidentialSimulator& sim = Residential();
    const struct
    {
        Uint32 id;
        cVYRResidentialService& service;
        Uint32 item;
    } items[] = {{kHealthItem1, sim.GetHealth(), 0},
                 {kHealthItem2, sim.GetHealth(), 1},
                 {kSchoolItem1, sim.GetEducation(), 0},
                 {kSchoolItem2, sim.GetEducation(), 1}};
    for (const auto& item : items)
    {
        cVYRDepartmentBudget* department = budget->GetDepartmentBudget(item.id);
        ASSERT_NE(department, nullptr) << std::hex << item.id;
        // The service must hold the very department that the budget returns for the id, not a
        // second one.
        EXPECT_EQ(item.service.GetDepartment(item.item), department);
        EXPECT_EQ(department->GetGroupID(), 0x6a357b7fu);
        EXPECT_FLOAT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
        cVYRLineItem* line = department->GetLineItem(1);
        if (item.item == 1)
        {
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(line->IsPerOccupant());
            EXPECT_EQ(line->GetFlags() & 1, 0u);
        }
        else
            EXPECT_EQ(line, nullptr);
    }
}

// Checks one set of getters against both states. The tuned column holds the results of the
// properties set in TheTuningGivesEveryValue, so a change there needs the same change here.
void ExpectTuning(const cVYRResidentialSimulator& sim, bool tuned)
{
    const cVYRResidentialService& school =
        const_cast<cVYRResidentialSimulator&>(sim).GetEducation();
    // The tuning gives percentages and the getters return fractions: 40 becomes 0.4, and the pair
    // {50, 150} becomes the factor 0.5 and the value 1.5.
    EXPECT_FLOAT_EQ(school.GetDemandWeight(), tuned ? 0.4f : 0.6f);
    EXPECT_FLOAT_EQ(school.GetBudgetFactor(), tuned ? 0.5f : 0.25f);
    EXPECT_FLOAT_EQ(school.GetBudgetValue(), tuned ? 1.5f : 1.2f);
    EXPECT_FLOAT_EQ(school.GetStrikeEffectiveness(), tuned ? 0.3f : 0.2f);
    EXPECT_EQ(school.GetMaxStrikeDays(), tuned ? 5 : 10);
    EXPECT_FLOAT_EQ(school.GetStrikeEndLevel(), tuned ? 1.0f : 0.9f);
    // Curve arrays are pairs of x and y: {0, 50, 100, 60} means (0, 50) and (100, 60), so x = 0
    // gives 50.
    EXPECT_FLOAT_EQ(school.GetStrikeCurve().Evaluate(0), tuned ? 50.0f : 20.0f);
    EXPECT_EQ(school.GetStaffUnitSize(), tuned ? 20u : 30u);
    // Absent, 0 or beyond the array: 1.
    EXPECT_EQ(school.GetDivisor(0), tuned ? 2u : 1u);
    // The tuned array is {2, 0, 4}: index 1 holds a 0 and index 6 lies past the end, so both give
    // 1.
    EXPECT_EQ(school.GetDivisor(1), 1u);
    EXPECT_EQ(school.GetDivisor(2), tuned ? 4u : 1u);
    EXPECT_EQ(school.GetDivisor(6), 1u);
    // The same in both states, because no test tunes this curve.
    EXPECT_FLOAT_EQ(school.GetFundingCurve().Evaluate(120), 110.0f);
    EXPECT_FLOAT_EQ(sim.GetCoverageRadiusFactor(), tuned ? 1.5f : 1.1f);
    // The tuned curve is flat at 10 from 0 to 100, so 50 gives 10; the default gives 50 there.
    EXPECT_FLOAT_EQ(sim.GetAgeCategoryCurve(3).Evaluate(50), tuned ? 10.0f : 50.0f);
    EXPECT_FLOAT_EQ(const_cast<cVYRResidentialSimulator&>(sim).GetHealth().GetDemandWeight(),
                    tuned ? 0.8f : 0.6f);
}

TEST_F(ResidentialSimulator, WithoutTheTuningEveryDefaultHolds)
{
    ExpectTuning(Residential(true, false), false);
}

TEST_F(ResidentialSimulator, TheTuningGivesEveryValue)
{
    // The properties are filled in before Residential() runs, since it reads them while
    // initialising.
    cIKWPropertyHolder* t = ResidentialTuning();
    SetPropertyFloat32(t, 0xc91894a8, 40.0f);
    SetPropertyFloat32Array(t, 0x891894ad, {50.0f, 150.0f});
    SetPropertyFloat32(t, 0xe91894b3, 30.0f);
    SetPropertySint32(t, 0xa91894bc, 5);
    SetPropertyUint32(t, 0x691894c0, 1);
    SetPropertyFloat32Array(t, 0xc91894cb, {0, 50, 100, 60});
    SetPropertyUint32(t, 0x8a891421, 20);
    SetPropertyUint32Array(t, 0xec43826b, {2, 0, 4});
    SetPropertyFloat32(t, 0x6a9f6edd, 1.5f);
    // Each age category's curve has its own id, the base plus the category; this one is category
    // 3.
    SetPropertyFloat32Array(t, 0xea540621 + 3, {0, 10, 100, 10});
    SetPropertyFloat32(t, 0xe918946f, 80.0f);
    ExpectTuning(Residential(), true);
}

// The defaults given as the percentages they are read back exactly: the funding cap stays 1.2,
// not a hair below it.
TEST_F(ResidentialSimulator, TheDefaultsPercentagesReadBackAsTheDefaults)
{
    cIKWPropertyHolder* t = ResidentialTuning();
    for (Uint32 id : {0xc91894a8u, 0xe918946fu})
        SetPropertyFloat32(t, id, 60.0f);
    for (Uint32 id : {0x891894adu, 0xa9189479u})
        SetPropertyFloat32Array(t, id, {25.0f, 120.0f});
    for (Uint32 id : {0xe91894b3u, 0x89189482u})
        SetPropertyFloat32(t, id, 20.0f);
    cVYRResidentialSimulator& sim = Residential();
    for (const cVYRResidentialService* service : {&sim.GetEducation(), &sim.GetHealth()})
    {
        // Compared exactly on purpose. In single precision 120 * 0.01f rounds to about 1.1999999,
        // one step below 1.2f, while 120 / 100 rounds to 1.2f itself, so a conversion by
        // multiplication would fail here.
        EXPECT_EQ(service->GetDemandWeight(), 0.6f);
        EXPECT_EQ(service->GetBudgetFactor(), 0.25f);
        EXPECT_EQ(service->GetBudgetValue(), 1.2f);
        EXPECT_EQ(service->GetStrikeEffectiveness(), 0.2f);
    }
    cVYRDepartmentBudget* department = budget->GetDepartmentBudget(kSchoolItem1);
    ASSERT_NE(department, nullptr);
    EXPECT_EQ(*department->GetMaximumFundingFraction(), 1.2f);
}

TEST_F(ResidentialSimulator, TheMonthlyPassRunsSixteenStagesOneADay)
{
    cVYRResidentialSimulator& sim = Residential();
    std::vector<Uint32> stages;
    // One day more than there are stages: the last entry shows that the simulator rests at 10
    // after a pass.
    for (int day = 0; day < 17; ++day)
    {
        stages.push_back(sim.GetStage());
        EXPECT_TRUE(Day());
    }
    // Stage numbers do not give the order. Stages 13, 14 and 15 prepare 1, 2 and 3, and 11 and 12
    // stand on either side of the residents stage 4.
    EXPECT_EQ(stages,
              (std::vector<Uint32>{0, 13, 1, 14, 2, 15, 3, 11, 4, 12, 5, 6, 7, 8, 9, 10, 10}));
    // A slice that has run out leaves the residents stage for the next day.
    sim.SetStage(4);
    // A negative rate makes the time slice count as spent, so Day() returns false and the stage
    // stays at 4. The huge rate below gives the same stage time to finish and move on to 12.
    VYRSetZurCyclesPerMillisecond(-1e9f);
    EXPECT_FALSE(Day());
    EXPECT_EQ(sim.GetStage(), 4u);
    VYRSetZurCyclesPerMillisecond(1e9f);
    EXPECT_TRUE(Day());
    EXPECT_EQ(sim.GetStage(), 12u);
    sim.SetStage(10);
    // At stage 10 a month starts the next pass; while a pass runs it only marks it.
    NewMonth();
    EXPECT_EQ(sim.GetStage(), 0u);
    EXPECT_FALSE(sim.IsPending());
    sim.SetStage(4);
    NewMonth();
    EXPECT_EQ(sim.GetStage(), 4u);
    EXPECT_TRUE(sim.IsPending());
}

TEST_F(ResidentialSimulator, DistanceGridsCountCellsToTheNearestHomesOfEachWealth)
{
    // Low-wealth homes at city cell (5, 5); none of medium or high wealth.
    development.codes->SetCellValue(5, 5, 6);
    cVYRResidentialSimulator& sim = Residential();
    // Stage 11 is the first after the three distance grids, so all of them are complete here.
    RunTo(11);
    EXPECT_EQ(sim.GetScratchGrid(), nullptr) << "released after the third grid";
    cIVYRZurGridUint8* low = sim.GetDistanceGrid(1);
    EXPECT_EQ(low->GetCellValue(5, 5), 0);
    EXPECT_EQ(low->GetCellValue(7, 5), 2);
    // Steps run along the axes only: one cell in x and three in z make 1 + 3 = 4, not 3 as with
    // diagonal steps.
    EXPECT_EQ(low->GetCellValue(6, 8), 4);
    // Cell (5, 5) is included because the low-wealth homes there must not count for the other
    // wealths.
    for (Uint32 w : {2u, 3u})
        for (auto [x, z] : {std::pair{0, 0}, std::pair{5, 5}, std::pair{63, 63}})
            EXPECT_EQ(sim.GetDistanceGrid(w)->GetCellValue(x, z), 255) << w;
}

TEST_F(ResidentialSimulator, ARecordRoundTripsWithEveryGridAsAReference)
{
    cVYRResidentialSimulator& sim = Residential();
    cVYRBuildingOccupant& school = ServiceBuilding(3, 3, {kGradeSchool});
    BudgetItems(school, true);
    Insert(school);
    cVYRBuildingOccupant& clinic = ServiceBuilding(5, 3, {kClinic});
    BudgetItems(clinic, false);
    Insert(clinic);
    SetResidents(0, 1, 1, 30);
    Pass();
    // Inserted after the pass, so this school is still pending when the record is saved, while the
    // grade school is already in its type list.
    cVYRBuildingOccupant& pending = ServiceBuilding(9, 3, {kHighSchool});
    BudgetItems(pending, true);
    Insert(pending);
    sim.SetHealthAutoFunding(true);
    sim.GetQuotientGrid(true, 0)->SetCellValue(1, 1, 55.0f);

    cScratchSaveFile file;
    std::vector<Uint8> out;
    cKWRefPtr<cVYRResidentialSimulator> back = file.RoundTrip(sim, &out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetStage(), 10u);
    EXPECT_TRUE(back->IsPending());
    EXPECT_EQ(back->GetPopulation(), 30);
    EXPECT_TRUE(back->GetHealthAutoFunding());
    EXPECT_FALSE(back->GetSchoolAutoFunding());
    ASSERT_NE(back->GetQuotientGrid(true, 0), nullptr);
    EXPECT_FLOAT_EQ(back->GetQuotientGrid(true, 0)->GetCellValue(1, 1), 55.0f);
    EXPECT_EQ(back->GetResidentGrid(0)->GetCellValue(1, 1), 30);
    EXPECT_EQ(back->GetEducation().GetCoverageGrid(3)->GetGridID(), 0xaa8df4bdu);
    // One filed school plus one pending: both count as buildings.
    EXPECT_EQ(back->GetSchoolBuildingCount(), 2);
    EXPECT_EQ(back->GetHealthBuildingCount(), 1);
    EXPECT_EQ(back->GetEducation().GetTypeLists()[0].size(), 1u);
    EXPECT_EQ(back->GetEducation().GetPending().size(), 1u);
    ASSERT_NE(back->GetEducation().GetDepartment(0), nullptr);
    EXPECT_EQ(back->GetEducation().GetDepartment(0)->GetID(), kSchoolItem1);
    EXPECT_EQ(back->GetHealth().GetDepartment(1)->GetID(), kHealthItem2);
    // Saving the loaded copy must give identical bytes, which also covers fields that have no
    // getter here.
    EXPECT_EQ(file.SaveRecord(*back), out);

    // The stage and the pending byte where the layout puts them.
    EXPECT_EQ(out[kStageAt], 10);
    EXPECT_EQ(out[kPendingAt], 1);
    sim.SetStage(10);
    NewMonth();
    sim.SetStage(10);
    std::vector<Uint8> done = file.SaveRecord(sim);
    EXPECT_EQ(done[kPendingAt], 0) << "only after a completed pass with nothing pending";
    // The byte is not a plain copy of the pending mark: NewMonth() cleared that, yet a pass
    // stopped at stage 12 is saved with 1.
    sim.SetStage(12);
    EXPECT_EQ(file.SaveRecord(sim)[kPendingAt], 1);
}

TEST_F(ResidentialSimulator, OlderRecordsLoadWithTheirConversions)
{
    cVYRResidentialSimulator& sim = Residential();
    sim.SetSchoolAutoFunding(true);
    sim.SetStage(4);
    cScratchSaveFile file;
    std::vector<Uint8> out = file.SaveRecord(sim);
    const size_t tail = kIteratorBytes + kProgressBytes + kAutoFundingBytes;
    // A cursor that had walked to (3, 2).
    PutUint32(out, out.size() - tail + 1, 3);
    PutUint32(out, out.size() - tail + 5, 2);
    const struct
    {
        Uint16 version;
        // Bytes dropped from the end, to leave only the fields that the version had.
        size_t cut;
        Uint32 stage;
        // The bytes still hold 0.6, but below version 5 the loader takes them as a percentage: 0.6
        // / 100 = 0.006.
        Float32 demandWeight;
        // The same conversion, applied below version 6: 0.9 / 100 = 0.009.
        Float32 endLevel;
    } cases[] = {
        {7, 0, 4, 0.6f, 0.9f},
        {6, kAutoFundingBytes, 4, 0.6f, 0.9f},
        {5, kAutoFundingBytes, 4, 0.6f, 0.009f},
        {4, kAutoFundingBytes, 4, 0.006f, 0.009f},
        {3, kProgressBytes + kAutoFundingBytes, 4, 0.006f, 0.009f},
        // No cursor: it restarts at (0, 0) and a stage 4 becomes 11.
        {2, tail, 11, 0.006f, 0.009f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        std::vector<Uint8> bytes(out.begin(), out.end() - static_cast<std::ptrdiff_t>(c.cut));
        // The version leads the record with its low byte first, and these values fit in that byte.
        bytes[0] = static_cast<Uint8>(c.version);
        cKWRefPtr<cVYRResidentialSimulator> back = Load(file, bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetStage(), c.stage);
        // It was switched on before saving, so false shows that older records fall back to the
        // default.
        EXPECT_EQ(back->GetSchoolAutoFunding(), c.version >= 7);
        EXPECT_FLOAT_EQ(back->GetEducation().GetDemandWeight(), c.demandWeight);
        EXPECT_FLOAT_EQ(back->GetHealth().GetStrikeEndLevel(), c.endLevel);
        EXPECT_EQ(back->GetCellIterator().x, c.version >= 3 ? 3 : 0);
        EXPECT_EQ(back->GetCellIterator().z, c.version >= 3 ? 2 : 0);
        EXPECT_EQ(back->GetPopulationInProgress(), 0);
    }
    // A relaxing stage comes back at its set-up: its scratch grid is not saved.
    for (Uint32 stage : {1u, 2u, 3u})
    {
        std::vector<Uint8> bytes = out;
        PutUint32(bytes, kStageAt, stage);
        cKWRefPtr<cVYRResidentialSimulator> back = Load(file, bytes);
        ASSERT_TRUE(back);
        // The set-up stages 13 to 15 lie 12 above the stages they prepare: stage 2 comes back as
        // 14.
        EXPECT_EQ(back->GetStage(), stage + 12);
    }
}

TEST_F(ResidentialSimulator, DamagedRecordsAreRefusedOrRestartThePass)
{
    cVYRResidentialSimulator& sim = Residential();
    SetResidents(0, 2, 2, 10);
    // Stops in the middle of a pass, so that a restart at stage 0 can be seen.
    RunTo(4);
    cScratchSaveFile file;
    const std::vector<Uint8> out = file.SaveRecord(sim);
    const size_t cursor = out.size() - kIteratorBytes - kProgressBytes - kAutoFundingBytes;

    std::vector<Uint8> newer = out;
    newer[0] = 8;
    EXPECT_FALSE(Load(file, newer)) << "a version above 7";

    // A stage beyond 15, or a cursor outside its rectangle, starts the pass again.
    for (int damage = 0; damage < 2; ++damage)
    {
        SCOPED_TRACE(damage);
        std::vector<Uint8> bytes = out;
        if (damage == 0)
            PutUint32(bytes, kStageAt, 16);
        else
            PutUint32(bytes, cursor + 1, 5000);
        cKWRefPtr<cVYRResidentialSimulator> back = Load(file, bytes);
        // Unlike a newer version or a bad count, this damage does not refuse the record; only the
        // progress of the pass is lost.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetStage(), 0u);
        EXPECT_EQ(back->GetCellIterator().x, 0);
    }

    // The other-buildings count, the last list before the cursor, beyond the record.
    std::vector<Uint8> bytes = out;
    // The list is empty here, so its count is the last four bytes before the cursor; entries would
    // stand in between.
    PutUint32(bytes, cursor - 4, 0x7fffffff);
    EXPECT_FALSE(Load(file, bytes));
    // A resident cell size below one city cell.
    bytes = out;
    PutUint32(bytes, kResidentCellSizeAt, 0);
    EXPECT_FALSE(Load(file, bytes));
}

TEST_F(ResidentialSimulator, ALoadedCityKeepsItsGridsAndSizes)
{
    cVYRResidentialSimulator& sim = Residential();
    sim.GetAgeGrid()->SetCellValue(2, 2, 33);
    cScratchSaveFile file;
    cKWRefPtr<cVYRResidentialSimulator> back = file.RoundTrip(sim);
    ASSERT_TRUE(back);
    // A new simulator would take this size over; the loaded one must keep the 4 from its record,
    // and its grid with the 33 in it.
    trackers[0]->grid->SetCellSize(8);
    ASSERT_TRUE(back->Init());
    EXPECT_EQ(back->GetResidentCellSize(), 4);
    EXPECT_EQ(back->GetAgeGrid()->GetCellValue(2, 2), 33);
    // This object belongs to the test, not to the fixture, so its Init is undone here before the
    // pointer lets go.
    back->Shutdown();
}

} // namespace
