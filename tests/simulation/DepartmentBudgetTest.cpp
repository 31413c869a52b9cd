/*
 * Checks how a department's funding fraction, the costs of its line items and the percentages
 * stored on its occupants stay in step, and how the simulator registers and groups departments.
 * The fixture hands out one department under a fixed id, and occupants whose property arrays point
 * at it. An occupant test creates the line item, adds occupants, moves a fraction or a cost, and
 * reads the result back from the line item or the holders. Messages gather until Deliver() returns
 * them, so calling it before the step under test drops what the set-up posted.
 */
#include "tests/simulation/BudgetFixture.h"

#include <cmath>

namespace
{

constexpr Uint32 kBudgetDepartment = 0x0a000001;
constexpr Uint32 kGroup = 0x0a000100;
constexpr Uint32 kLine = 0x51;
constexpr Uint32 kPurpose = 0x99;

// The holders belong to the fixture and the department to the budget, so TearDown can take the
// budget down first and then count what is left on the holders.
class DepartmentBudget : public cBudgetTest
{
protected:
    // Builds the budget on first use. The fraction is set on each call, so calling this again in a
    // test would give the same department with its funding moved.
    cVYRDepartmentBudget& Department(Float32 fraction = 1.0f)
    {
        if (!budget)
            Budget();
        cVYRDepartmentBudget* department = budget->GetOrCreateDepartmentBudget(kBudgetDepartment, kGroup);
        department->SetFundingFraction(&fraction, 0);
        return *department;
    }
    // An occupant whose one budget item costs the department's per-occupant line item.
    cTestHolder& Occupant(Sint64 cost, Uint32 purpose = kPurpose)
    {
        holders.emplace_back(new cTestHolder());
        cTestHolder& holder = *holders.back();
        // The test's own reference, and the one that TearDown expects to remain.
        holder.AddRef();
        // The last array, the percentages, stays empty, so the item reads as fully funded until
        // something stores a percentage.
        Items(&holder, {kBudgetDepartment}, {kLine}, {purpose}, {cost}, {});
        return holder;
    }
    Float32 Percent(cIKWPropertyHolder& holder, size_t index = 0)
    {
        std::vector<Float32> values;
        GetPropertyFloat32Array(&holder, kVYRBudgetItemPercentages, values);
        // A missing entry gives -1, which no expected percentage equals, so an array that was
        // never written cannot pass for 0 percent.
        return index < values.size() ? values[index] : -1.0f;
    }
    void TearDown() override
    {
        // The budget goes first because its departments hold references to their occupants.
        // Counting or deleting the holders before that would find those references still open.
        if (budget)
            budget->Shutdown();
        budget.Reset();
        // EXPECT lets the loop go on after a failure, so the holders are still deleted and the
        // base class is still torn down.
        for (cTestHolder* holder : holders)
            EXPECT_EQ(holder->refs, 1u) << "a department keeps a reference";
        for (cTestHolder* holder : holders)
            delete holder;
        cBudgetTest::TearDown();
    }
    std::vector<cTestHolder*> holders;
};

TEST_F(DepartmentBudget, TheFractionIsClampedAndAnnouncedOnlyWhenItChanges)
{
    cVYRDepartmentBudget& d = Department();
    Deliver();
    const Float32 same = 1.0f;
    d.SetFundingFraction(&same, 0);
    EXPECT_TRUE(Deliver().empty());
    // The rows run in order on one department. NaN comes after 0.25 because it must leave the
    // stored value alone, and 0.25 can't be mistaken for either bound.
    const std::pair<Float32, Float32> cases[] = {
        {1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}, {NAN, 0.25f}};
    for (const auto& [asked, stored] : cases)
    {
        // The second argument comes back as words[2] of the announcement, hence a value other than
        // 0 here.
        d.SetFundingFraction(&asked, 7);
        EXPECT_EQ(*d.GetFundingFraction(), stored) << asked;
    }
    const auto posted = Deliver();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().type, kMessageTypeFundingPercentageChanged);
    EXPECT_EQ(posted.back().words[1], kBudgetDepartment);
    EXPECT_EQ(posted.back().words[2], 7u);
    // A locked department ignores the new fraction and keeps the 0.25 from the rows above.
    d.SetFundingLocked(true);
    const Float32 locked = 0.5f;
    d.SetFundingFraction(&locked, 0);
    EXPECT_EQ(*d.GetFundingFraction(), 0.25f);
}

TEST_F(DepartmentBudget, LineItemsFollowTheFractionByTheirMode)
{
    cVYRDepartmentBudget& d = Department(0.5f);
    cVYRLineItem* plain = d.CreateLineItem(1, false);
    cVYRLineItem* kept = d.CreateLineItem(2, false);
    kept->SetFundingMode(1);
    plain->SetIdealCost(1001);
    kept->SetIdealCost(1001);
    // Setting the ideal cost cuts the fraction off: 1001 * 0.5 = 500.5 gives 500.
    EXPECT_EQ(plain->GetActualCost(), 500) << "truncated";
    const Float32 other = 0.7f;
    const Float32 half = 0.5f;
    // The fraction has to leave 0.5 and return, since setting the value it already has is no
    // change. The change recomputes the plain item with rounding, floor(500.5 + 0.5) = 501, while
    // the item in mode 1 ends at the 500 it had.
    d.SetFundingFraction(&other, 0);
    d.SetFundingFraction(&half, 0);
    EXPECT_EQ(plain->GetActualCost(), 501) << "rounded";
    EXPECT_EQ(kept->GetActualCost(), 500);
    // A negative income is held at 0, so the 30 added next is the whole income and not 25.
    plain->SetIncome(-5);
    EXPECT_EQ(plain->GetIncome(), 0);
    plain->AddIncome(30);
    EXPECT_EQ(d.GetMonthlyIncome(), 30);
    EXPECT_EQ(d.GetIdealMonthlyCost(), 2002);
    // The sum of the actual costs, 501 + 500. That it equals one item's ideal cost is chance.
    EXPECT_EQ(d.GetMonthlyExpense(), 1001);
    // The flags are a bit mask: 5 is 4 + 1, setting 2 makes 7, and clearing 4 leaves 3.
    EXPECT_EQ(plain->GetFlags(), 5u);
    plain->SetFlags(2, true);
    plain->SetFlags(4, false);
    EXPECT_EQ(plain->GetFlags(), 3u);
}

TEST_F(DepartmentBudget, ALineItemOfTheSameIdReplacesTheOldOneAndLetsItGo)
{
    cVYRDepartmentBudget& d = Department();
    // AddRef returns the new count, so one less is the count before the call, and the Release
    // below undoes it. It is taken before any line item exists, to be compared at the end.
    const Uint32 before = d.AddRef() - 1;
    d.Release();
    // Held by a smart pointer so that the item can still be questioned after the department has
    // replaced it.
    cKWRefPtr<cVYRLineItem> old = d.CreateLineItem(3, false);
    cVYRLineItem* fresh = d.CreateLineItem(3, true);
    EXPECT_NE(old.get(), fresh);
    EXPECT_EQ(d.GetLineItem(3), fresh);
    EXPECT_FALSE(old->IsActive());
    EXPECT_EQ(old->GetDepartment(), nullptr);
    d.RemoveLineItem(3);
    EXPECT_EQ(d.GetLineItem(3), nullptr);
    // The old item is still alive here, so an equal count shows that a detached item holds no
    // reference to its department.
    EXPECT_EQ(d.AddRef() - 1, before);
    d.Release();
}

TEST_F(DepartmentBudget, OccupantsShareTheFractionInWholeUnits)
{
    cVYRDepartmentBudget& d = Department();
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    for (Sint64 cost : {30, 30, 40})
        ASSERT_TRUE(d.AddOccupant(&Occupant(cost), kPurpose));
    EXPECT_EQ(line->GetIdealCost(), 100);
    const Float32 fraction = 0.8f;
    d.SetFundingFraction(&fraction, 0);
    // The shares come out whole, 24 + 24 + 32 = 80, so each occupant lands on exactly 80 percent
    // and no rest has to be spread.
    EXPECT_EQ(line->GetActualCost(), 80);
    for (cTestHolder* holder : holders)
    {
        EXPECT_FLOAT_EQ(Percent(*holder), 80.0f);
        EXPECT_FLOAT_EQ(d.GetOccupantFundingFraction(holder, kPurpose), 0.8f);
    }
    EXPECT_TRUE(d.HasOccupantWithPurpose(kPurpose));
    std::list<cIKWPropertyHolder*> found;
    // The list comes back with a reference on each holder, which the caller has to release.
    // Skipping that would fail the count in TearDown.
    d.GetOccupantsWithPurpose(kPurpose, found);
    EXPECT_EQ(found.size(), 3u);
    for (cIKWPropertyHolder* holder : found)
        holder->Release();
}

TEST_F(DepartmentBudget, SingleUnitsMeetTheTargetInRecordOrder)
{
    cVYRDepartmentBudget& d = Department();
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(d.AddOccupant(&Occupant(1), kPurpose));
    const Float32 half = 0.5f;
    d.SetFundingFraction(&half, 0);
    // floor(1.5 + 0.5) = 2 units over three occupants of 1.
    EXPECT_EQ(line->GetActualCost(), 2);
    Float32 sum = 0.0f;
    for (cTestHolder* holder : holders)
    {
        // An occupant that costs 1 can pay 0 or 1, so its percentage is 0 or 100. A target of 2
        // therefore leaves two occupants paid in full and one unpaid, 200 in all.
        const Float32 percent = Percent(*holder);
        EXPECT_TRUE(percent == 0.0f || percent == 100.0f) << percent;
        sum += percent;
    }
    EXPECT_EQ(sum, 200.0f);
}

TEST_F(DepartmentBudget, ADifferenceNoOccupantCanTakeEndsTheSpreading)
{
    // Starts away from 0.8 so that the later call is a real change and spreads the cost again.
    cVYRDepartmentBudget& d = Department(0.1f);
    const Float32 most = 0.8f;
    d.SetMaximumFundingFraction(&most);
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    // Created first but added last, so it is holders[0] while the occupants costing 3 are
    // holders[1] and holders[2].
    cTestHolder& free = Occupant(0);
    for (Sint64 cost : {3, 3})
        ASSERT_TRUE(d.AddOccupant(&Occupant(cost), kPurpose));
    ASSERT_TRUE(d.AddOccupant(&free, kPurpose));
    // Each occupant of 3 takes at most floor(2.4 + 0.5) = 2 of the target 5.
    d.SetFundingFraction(&most, 0);
    // The target is floor(6 * 0.8 + 0.5) = 5, but the two payers stop at 2 each. The last unit has
    // no taker, so the spreading has to give up and the line item shows the 4 really paid.
    EXPECT_EQ(line->GetActualCost(), 4);
    EXPECT_FLOAT_EQ(Percent(*holders[1]), 200.0f / 3.0f);
    EXPECT_FLOAT_EQ(Percent(free), 80.0f) << "no 0 / 0 for an occupant that costs nothing";
}

TEST_F(DepartmentBudget, OccupantsOutsideTheDepartmentAreRefused)
{
    cVYRDepartmentBudget& d = Department();
    d.CreateLineItem(kLine, true);
    // Its only item has another purpose, so looking it up under kPurpose finds nothing to charge.
    cTestHolder& noItem = Occupant(5, 0x1234);
    cTestHolder& otherLine = Occupant(5);
    // Overwrites just the line item array. The item still names this department and purpose, but a
    // line item that the department does not have.
    SetPropertyUint32Array(&otherLine, kVYRBudgetItemLineItems, {0x77});
    EXPECT_FALSE(d.AddOccupant(&noItem, kPurpose));
    EXPECT_FALSE(d.AddOccupant(&otherLine, kPurpose));
    EXPECT_FALSE(d.AddOccupant(nullptr, kPurpose));
    EXPECT_FALSE(d.HasOccupant(&noItem, kPurpose));
    // Asked with the purpose the holder really has, the cost is still 0, because the holder was
    // never taken in.
    EXPECT_EQ(d.GetOccupantCost(&noItem, 0x1234), 0);
    EXPECT_EQ(d.GetOccupantFundingFraction(&otherLine, kPurpose), 0.0f);
    cTestHolder& twice = Occupant(5);
    EXPECT_TRUE(d.AddOccupant(&twice, kPurpose));
    // Adding the same holder and purpose again succeeds without a second charge, so callers need
    // not check first.
    EXPECT_TRUE(d.AddOccupant(&twice, kPurpose));
    EXPECT_EQ(d.GetLineItem(kLine)->GetIdealCost(), 5) << "a pair is charged once";
}

TEST_F(DepartmentBudget, RemovingTheLastOccupantOfAFreeDepartmentRestoresFullFunding)
{
    cVYRDepartmentBudget& d = Department(0.6f);
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    cTestHolder& only = Occupant(50);
    ASSERT_TRUE(d.AddOccupant(&only, kPurpose));
    EXPECT_EQ(line->GetIdealCost(), 50);
    EXPECT_EQ(d.GetOccupantCost(&only, kPurpose), 50);
    // With its last occupant gone the department has an ideal cost of 0, and its fraction goes
    // from 0.6 back to 1.
    d.RemoveOccupant(&only, kPurpose);
    EXPECT_FALSE(d.HasOccupant(&only, kPurpose));
    EXPECT_EQ(line->GetIdealCost(), 0);
    EXPECT_EQ(*d.GetFundingFraction(), 1.0f);
}

TEST_F(DepartmentBudget, AnOccupantsOwnFundingAndCostMoveTheDepartment)
{
    cVYRDepartmentBudget& d = Department();
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    cTestHolder& a = Occupant(100);
    cTestHolder& b = Occupant(100);
    ASSERT_TRUE(d.AddOccupant(&a, kPurpose));
    ASSERT_TRUE(d.AddOccupant(&b, kPurpose));
    Deliver();
    const Float32 half = 0.5f;
    // Funding one occupant works upwards: a pays 50 and b 100, so the line item costs 150 of 200
    // and the department's fraction becomes 0.75.
    d.SetOccupantFunding(&a, &half, kPurpose);
    EXPECT_FLOAT_EQ(Percent(a), 50.0f);
    EXPECT_EQ(line->GetActualCost(), 150);
    EXPECT_FLOAT_EQ(*d.GetFundingFraction(), 0.75f);
    EXPECT_FLOAT_EQ(Percent(b), 100.0f) << "the others keep their own";
    const Float32 tooMuch = 1.5f;
    // An occupant's fraction is clamped as the department's is, so 1.5 stores 100 percent.
    d.SetOccupantFunding(&b, &tooMuch, kPurpose);
    EXPECT_FLOAT_EQ(Percent(b), 100.0f);
    // The new cost keeps b's 100 percent: the ideal cost is 100 + 300 = 400, the actual 50 + 300 =
    // 350, and 350 / 400 = 0.875.
    d.SetOccupantCost(&b, kPurpose, 300);
    EXPECT_EQ(d.GetOccupantCost(&b, kPurpose), 300);
    EXPECT_EQ(line->GetIdealCost(), 400);
    EXPECT_EQ(line->GetActualCost(), 350);
    EXPECT_FLOAT_EQ(*d.GetFundingFraction(), 0.875f);
}

TEST_F(DepartmentBudget, ReconcilingFollowsTheOccupantsBeyondHalfAPercent)
{
    cVYRDepartmentBudget& d = Department();
    cVYRLineItem* line = d.CreateLineItem(kLine, true);
    std::vector<cTestHolder*> occupants;
    for (int i = 0; i < 4; ++i)
    {
        occupants.push_back(&Occupant(1000));
        ASSERT_TRUE(d.AddOccupant(occupants.back(), kPurpose));
    }
    // 0.4 percent below: left alone.
    SetPropertyFloat32Array(occupants[0], kVYRBudgetItemPercentages, {98.4f});
    // The percentage was written straight into the property, so the department takes it up here.
    // The actual cost follows at once, 984 + 3000 = 3984, but 3984 / 4000 = 0.996 is within half a
    // percent of 1 and the fraction stays.
    d.ReconcileFunding();
    EXPECT_NEAR(line->GetActualCost(), 3984, 1);
    EXPECT_EQ(*d.GetFundingFraction(), 1.0f);
    // 10 percent below on one of four: 97.5 percent over all.
    SetPropertyFloat32Array(occupants[0], kVYRBudgetItemPercentages, {90.0f});
    d.ReconcileFunding();
    EXPECT_NEAR(*d.GetFundingFraction(), 0.975f, 1e-3);
    // 900 + 3000. The tolerance of 1 allows for percentages kept as floats.
    EXPECT_NEAR(line->GetActualCost(), 3900, 1);
}

// A department record without line items or occupants.
std::vector<Uint8> DepartmentRecord(Uint16 version, const char* name, Float32 fraction,
                                    Float32 maximum, Uint32 lineItems = 0)
{
    // The fields must be written in the order in which Read takes them, as nothing in the stream
    // marks where one begins.
    cBytesWriteStream out;
    out.WriteUint16(version);
    VYRWriteBool(out, true);
    out.WriteUint32(kBudgetDepartment);
    out.WriteString(cPXString(name));
    out.WriteUint32(kGroup);
    out.WriteFloat32(fraction);
    out.WriteFloat32(maximum);
    // Read back as the year's spending.
    out.WriteSint64(55);
    VYRWriteBool(out, false);
    // Only the count is written and no line items follow, so a count other than 0 promises more
    // than the stream holds.
    out.WriteUint32(lineItems);
    out.WriteUint32(0);
    out.WriteUint32(0);
    out.WriteUint32(0);
    return out.bytes;
}

TEST_F(DepartmentBudget, RecordsBeforeVersionTenHoldPercents)
{
    struct sCase
    {
        Uint16 version;
        Float32 fraction, maximum;
        bool read;
        Float32 readFraction, readMaximum;
    } cases[] = {
        {9, 80.0f, 100.0f, true, 0.8f, 1.0f},
        {10, 0.8f, 1.0f, true, 0.8f, 1.0f},
        {11, 0.8f, 1.0f, false, 0.0f, 0.0f},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRDepartmentBudget> d(new cVYRDepartmentBudget());
        cBytesReadStream in(DepartmentRecord(c.version, "Clinics", c.fraction, c.maximum));
        ASSERT_EQ(d->Read(in), c.read) << c.version;
        // After a refused record the fields are not looked at.
        if (!c.read)
            continue;
        EXPECT_FLOAT_EQ(*d->GetFundingFraction(), c.readFraction);
        EXPECT_FLOAT_EQ(*d->GetMaximumFundingFraction(), c.readMaximum);
        EXPECT_EQ(d->GetYearSpending(), 55);
        cPXString name;
        d->GetName(name);
        EXPECT_STREQ(name.c_str(), "Clinics");
    }
    cKWRefPtr<cVYRDepartmentBudget> d(new cVYRDepartmentBudget());
    // The version is readable, so it is the count of line items, over a billion with no data
    // behind them, that has to make Read fail.
    cBytesReadStream many(DepartmentRecord(10, "", 1.0f, 1.0f, 0x40000000));
    EXPECT_FALSE(d->Read(many));
}

TEST_F(DepartmentBudget, ALineItemRecordIsOfVersionFour)
{
    cBytesWriteStream out;
    out.WriteUint16(3);
    cKWRefPtr<cVYRLineItem> item(new cVYRLineItem());
    cBytesReadStream in(out.bytes);
    EXPECT_FALSE(item->Read(in));
}

// ---- The registry and the groups

TEST_F(DepartmentBudget, DepartmentsAreCreatedOnceAndGroupedForTheWindows)
{
    cVYRBudgetSimulator& b = Budget();
    cVYRDepartmentBudget* first = b.GetOrCreateDepartmentBudget(1, kGroup);
    // An existing department is returned as it is: the group asked for here is ignored, and the
    // next check still finds the first one.
    EXPECT_EQ(b.GetOrCreateDepartmentBudget(1, kGroup + 1), first);
    EXPECT_EQ(first->GetGroupID(), kGroup);
    EXPECT_EQ(*first->GetFundingFraction(), 1.0f);
    cVYRDepartmentBudget* second = b.GetOrCreateDepartmentBudget(2, kGroup);
    Deliver();
    first->CreateLineItem(1, false)->SetIdealCost(100);
    second->CreateLineItem(1, false)->SetIncome(40);
    const auto posted = Deliver();
    const auto changed =
        std::count_if(posted.begin(), posted.end(),
                      [](const auto& p) { return p.type == kVYRMessageBudgetGroupChanged; });
    // The cost moved the group's expense and the income moved its income, which makes one message
    // for each.
    EXPECT_EQ(changed, 2);
    std::vector<sVYRBudgetGroupInfo> groups;
    b.GetBudgetGroups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].expense, 100);
    EXPECT_EQ(groups[0].income, 40);
    // The same sums again post nothing.
    first->GetLineItem(1)->SetIdealCost(100);
    Deliver();
    EXPECT_EQ(posts.Count(kVYRMessageBudgetGroupChanged), 0u);
    std::vector<cVYRDepartmentBudget*> members;
    b.GetDepartmentsOfGroup(kGroup, members);
    ASSERT_EQ(members.size(), 2u);
    // The members come back with a reference each, to be released by the caller.
    for (cVYRDepartmentBudget* member : members)
        member->Release();
    EXPECT_TRUE(b.RemoveDepartmentBudget(1));
    EXPECT_FALSE(b.RemoveDepartmentBudget(1));
    EXPECT_EQ(b.GetDepartmentBudget(1), nullptr);
    b.GetBudgetGroups(groups);
    EXPECT_EQ(groups[0].expense, 0) << "the group stays";
    // Naming a group that has no departments is enough to have it listed.
    b.SetBudgetGroupName(kGroup + 5, cPXString("Utilities"));
    b.GetBudgetGroups(groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_STREQ(groups[1].name.c_str(), "Utilities");
    // The department's cost is booked each month.
    NewMonth(5, 11);
    // The department that cost 100 was removed above, so the month books just the income of the
    // second one. Income does not count towards a year's spending.
    EXPECT_EQ(b.GetLastMonthExpense(), 0);
    EXPECT_EQ(b.GetLastMonthIncome(), 40);
    EXPECT_EQ(second->GetYearSpending(), 0);
}

TEST_F(DepartmentBudget, DepartmentsAreFoundByTheBeginningOfTheirName)
{
    cVYRBudgetSimulator& b = Budget();
    const std::pair<Uint32, const char*> named[] = {{3, "Police Department"}, {1, ""}, {2, "Fire"}};
    for (const auto& [id, name] : named)
    {
        cBytesReadStream in(DepartmentRecord(10, name, 1.0f, 1.0f));
        // Reading the record serves to name the department. All the records carry the same
        // department id, while the check below looks departments up by the ids they were created
        // with.
        ASSERT_TRUE(b.GetOrCreateDepartmentBudget(id, kGroup)->Read(in));
    }
    // Case is ignored and the text must match from the start: "Department" occurs later in a name,
    // and "Polices" runs past what matches. An id of 0 stands for finding nothing.
    const std::pair<const char*, Uint32> cases[] = {
        {"police", 3}, {"FIRE", 2}, {"", 2}, {"Department", 0}, {"Polices", 0}};
    for (const auto& [text, id] : cases)
    {
        cVYRDepartmentBudget* found = b.FindDepartmentBudget(cPXString(text));
        EXPECT_EQ(found, id ? b.GetDepartmentBudget(id) : nullptr) << text;
    }
}

TEST_F(DepartmentBudget, AnOccupantsItemsComeFromFiveArrays)
{
    cVYRBudgetSimulator& b = Budget();
    cTestHolder holder;
    Items(&holder, {1, 2}, {5}, {}, {}, {});
    std::vector<sVYRBudgetItem> items;
    ASSERT_TRUE(b.GetOccupantBudgetItems(&holder, items));
    ASSERT_EQ(items.size(), 2u);
    // The department array decides how many items there are. Where another array is shorter, the
    // field falls back to 0, or to 1.0 for the fraction, as the second item shows.
    const sVYRBudgetItem expected[] = {{1, 5, 0, 0, 0, 1.0f}, {2, 0, 0, 0, 1, 1.0f}};
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(items[i].departmentId, expected[i].departmentId);
        EXPECT_EQ(items[i].lineItemId, expected[i].lineItemId);
        EXPECT_EQ(items[i].purposeId, expected[i].purposeId);
        EXPECT_EQ(items[i].cost, expected[i].cost);
        EXPECT_EQ(items[i].index, expected[i].index);
        EXPECT_EQ(items[i].fraction, expected[i].fraction);
    }
    cTestHolder none;
    EXPECT_FALSE(b.GetOccupantBudgetItems(&none, items));
    sVYRBudgetItem item;
    EXPECT_FALSE(b.FindOccupantBudgetItem(&none, 0, item));
}

TEST_F(DepartmentBudget, ThePercentageArrayGrowsButOnlyWithinTheItems)
{
    cVYRBudgetSimulator& b = Budget();
    cTestHolder holder;
    Items(&holder, {1, 2, 3, 4}, {}, {}, {}, {50.0f});
    const Float32 fraction = 0.25f;
    // Writing entry 3 of an array that holds one entry stretches it to four and fills the gap with
    // 0.
    b.SetOccupantBudgetPercent(&holder, 3, &fraction);
    std::vector<Float32> values;
    GetPropertyFloat32Array(&holder, kVYRBudgetItemPercentages, values);
    EXPECT_EQ(values, (std::vector<Float32>{50.0f, 0.0f, 0.0f, 25.0f}));
    std::vector<sVYRBudgetItem> items;
    b.GetOccupantBudgetItems(&holder, items);
    // The filled entry now counts as stored, so this item reads as unfunded and no longer gets the
    // default of 1.0.
    EXPECT_EQ(items[1].fraction, 0.0f);
    b.SetOccupantBudgetPercent(&holder, 4, &fraction);
    GetPropertyFloat32Array(&holder, kVYRBudgetItemPercentages, values);
    EXPECT_EQ(values.size(), 4u) << "past the department array";
    // Index 9 is past the four departments, so nothing is written, and the missing line item array
    // is not created either.
    b.SetOccupantBudgetLineItem(&holder, 9, 1);
    b.SetOccupantBudgetCost(&holder, 9, 1);
    EXPECT_FALSE(holder.GetProperty(kVYRBudgetItemLineItems));
}

TEST_F(DepartmentBudget, AppliedItemsChargeTheirLineItemAndCopiesCarryThem)
{
    cVYRBudgetSimulator& b = Budget();
    cVYRDepartmentBudget* d = b.GetOrCreateDepartmentBudget(kBudgetDepartment, kGroup);
    cVYRLineItem* line = d->CreateLineItem(kLine, false);
    cTestHolder& holder = Occupant(70);
    b.ApplyOccupantBudgetItem(&holder, 0);
    EXPECT_EQ(line->GetIdealCost(), 70);
    // The holder has no item at index 1, so nothing is charged. Otherwise revoking item 0 could
    // not bring the cost back to 0.
    b.ApplyOccupantBudgetItem(&holder, 1);
    b.RevokeOccupantBudgetItem(&holder, 0);
    EXPECT_EQ(line->GetIdealCost(), 0);
    // The department's id comes first, then the line item's.
    const Uint32 ids[] = {kBudgetDepartment, kLine};
    EXPECT_EQ(b.GetLineItem(ids), line);
    cTestHolder copy;
    b.CopyOccupantBudgetProperties(&holder, &copy);
    sVYRBudgetItem item;
    ASSERT_TRUE(b.FindOccupantBudgetItem(&copy, kPurpose, item));
    EXPECT_EQ(item.cost, 70);
    EXPECT_EQ(item.lineItemId, kLine);
    // The source never had percentages, and copying must not make up an array for them.
    EXPECT_FALSE(copy.GetProperty(kVYRBudgetItemPercentages));
}

} // namespace
