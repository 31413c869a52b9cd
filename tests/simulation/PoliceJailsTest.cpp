/*
 * Follows a crime from the moment it happens to the jail cell or back to the streets. Coverage at
 * the cell decides at once between an arrest and a criminal at large; the period's end turns
 * arrests into prisoners, who are spread over the jails. Taking the criminals at large empties
 * that count and also returns prisoners the jails cannot hold. The tests drive these steps by
 * hand, so their order within a test matters: prisoners exist only after EndPeriod.
 */
#include "tests/simulation/PoliceFixture.h"

#include <string>
#include <vector>

namespace
{

class cPoliceJails : public cPoliceTest
{
protected:
    // Crimes in a cell the published coverage holds at the value.
    void CrimesAt(Sint32 cellX, Sint32 cellZ, Uint8 coverage, Uint32 count = 1)
    {
        // Crimes use city cells while the grid may be coarser, so the cell is shifted for the grid
        // only. With a shift of 1, city cell (10, 10) reads grid cell (5, 5).
        const Sint32 shift = police->GetCoverageGrid()->GetCellSizeShift();
        police->GetCoverageGrid()->SetCellValue(cellX >> shift, cellZ >> shift, coverage);
        for (Uint32 i = 0; i < count; ++i)
            police->CrimeCommittedAt(cellX, cellZ);
    }
    // The prisoners of a period of that many arrests.
    void Jailed(Uint32 arrests)
    {
        // Coverage 200 is above the threshold, so each crime is an arrest and nobody is added to
        // those at large.
        CrimesAt(40, 40, 200, arrests);
        police->EndPeriod();
    }
    void CrimeMessage(cIKWUnknown* object)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCrimeCommitted));
        message->SetData(1, 7);
        message->SetObject(2, object);
        EXPECT_TRUE(police->DoMessage(message));
    }
};

TEST_F(cPoliceJails, CoverageAboveTheThresholdArrests)
{
    const struct
    {
        // The threshold itself is not enough: 16 lets the criminal go and 17 arrests.
        Uint8 coverage;
        bool arrest;
    } cases[] = {{0, false}, {16, false}, {17, true}, {255, true}};
    for (const auto& c : cases)
    {
        const Sint32 crimes = police->GetCrimes();
        const Sint32 arrests = police->GetArrests();
        CrimesAt(10, 10, c.coverage);
        EXPECT_EQ(police->GetCrimes(), crimes + 1) << int(c.coverage);
        EXPECT_EQ(police->GetArrests(), arrests + (c.arrest ? 1 : 0)) << int(c.coverage);
    }
    // The cases with 0 and 16 left two at large. Taking them resets the count, so the second call
    // finds 0.
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 2u);
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 0u);
    // A cell outside the city has no coverage.
    police->CrimeCommittedAt(-3, 1000);
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 1u);
}

TEST_F(cPoliceJails, TheCriminalCountShowsWhoEscapedArrestUntilTheyAreTaken)
{
    const struct
    {
        Uint8 coverage;
        Uint32 crimes;
        // A running total over the rows: 0, then 2 from the second, 3 more from the third, and
        // still 5 after four arrests.
        Sint32 criminals;
    } cases[] = {{17, 3, 0}, {16, 2, 2}, {0, 3, 5}, {200, 4, 5}};
    for (const auto& c : cases)
    {
        CrimesAt(10, 10, c.coverage, c.crimes);
        EXPECT_EQ(police->GetCriminalCount(), c.criminals) << int(c.coverage);
        EXPECT_EQ(police->GetCriminalCount(), c.criminals) << "reading takes nobody";
    }
    // Without jails the period's 7 + 20 arrests come back with them, but are not counted before.
    Jailed(20);
    EXPECT_EQ(police->GetCriminalCount(), 5);
    // 5 at large plus all 27 prisoners, since there is no jail to hold them.
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 32u);
    EXPECT_EQ(police->GetCriminalCount(), 0);
}

TEST_F(cPoliceJails, CrimeMessagesNeedALot)
{
    cKWRefPtr<cVYRLot> lot(new cVYRLot(10, 10, 1, 1, 0));
    // The lot at (10, 10) falls into this grid cell, so 40 there is what turns the reported crime
    // into an arrest.
    police->GetCoverageGrid()->SetCellValue(5, 5, 40);
    CrimeMessage(static_cast<cIVYRLot*>(lot.get()));
    EXPECT_EQ(police->GetArrests(), 1);
    cKWRefPtr<cTestOccupant> notALot(new cTestOccupant());
    CrimeMessage(static_cast<cIVYROccupant*>(notALot.get()));
    CrimeMessage(nullptr);
    // Still 1 after an occupant that is no lot and after a null object; both messages are accepted
    // but add no crime.
    EXPECT_EQ(police->GetCrimes(), 1) << "no lot, no crime";
}

TEST_F(cPoliceJails, TheNearestStationKeepsTheRecordThatRollsOverAtThePeriodsEnd)
{
    cTestOccupant& near = PoliceStation(4, 4);
    cTestOccupant& far = PoliceStation(40, 40);
    // A record an exemplar gave short is no record.
    SetPropertyUint32Array(far.GetPropertyHolder(), kTestStationRecord, {9, 9});
    Insert(near);
    Insert(far);
    // The coverage counts at the time of the crime, so lowering it for the next two does not undo
    // these three arrests.
    CrimesAt(6, 6, 100, 3);
    CrimesAt(7, 7, 0, 2);
    CrimesAt(44, 44, 0);
    std::vector<Uint32> record;
    GetPropertyUint32Array(near.GetPropertyHolder(), kTestStationRecord, record);
    // The running half holds 3 + 2 crimes and 3 arrests; the first two numbers stay 0 until a
    // period has ended.
    EXPECT_EQ(record, (std::vector<Uint32>{0, 0, 5, 3}));
    GetPropertyUint32Array(far.GetPropertyHolder(), kTestStationRecord, record);
    EXPECT_EQ(record, (std::vector<Uint32>{0, 0, 1, 0}));
    police->EndPeriod();
    // The station queries read the finished period, so they are asked only after EndPeriod.
    EXPECT_EQ(police->GetStationCrimes(&near), 5u);
    EXPECT_EQ(police->GetStationArrests(&near), 3u);
    EXPECT_EQ(police->GetStationCrimes(&far), 1u);
    GetPropertyUint32Array(near.GetPropertyHolder(), kTestStationRecord, record);
    EXPECT_EQ(record, (std::vector<Uint32>{5, 3, 0, 0}));
    EXPECT_EQ(police->GetLastArrests(), 3);
    EXPECT_EQ(police->GetPrisoners(), 3);
    // The history gets city totals, 5 + 1 crimes and 3 arrests, not one entry per station.
    const std::vector<std::pair<Uint32, Sint32>> recorded = {{0x0a5cc155, 6}, {0x0a5cc156, 3}};
    EXPECT_EQ(history.recorded, recorded);
    EXPECT_EQ(police->GetStationCrimes(&Building(1, 1)), 0u);
}

TEST_F(cPoliceJails, PrisonersSpreadOverTheJailsByCapacity)
{
    cTestOccupant& large = Jail(10, 10, 100);
    cTestOccupant& small = Jail(20, 20, 50);
    Insert(large);
    Insert(small);
    EXPECT_TRUE(police->IsJail(&large));
    EXPECT_EQ(police->GetJailCount(), 2u);
    EXPECT_EQ(police->GetTotalJailCapacity(), 150);
    Jailed(75);
    EXPECT_EQ(Fullness(), 0.5f);
    // 75 prisoners in 150 places fill each jail by half: 50 of 100 and 25 of 50.
    EXPECT_EQ(Property(large, kTestJailPrisoners), 50u);
    EXPECT_EQ(Property(small, kTestJailPrisoners), 25u);
    EXPECT_EQ(police->GetPrisonersInJails(), 75);
    police->OccupantRemoved(&small);
    EXPECT_EQ(police->GetTotalJailCapacity(), 100);
    // Removing a jail spreads the prisoners again; nobody is lost, and all 75 fit the 100 places
    // left.
    EXPECT_EQ(Property(large, kTestJailPrisoners), 75u);
}

TEST_F(cPoliceJails, OvercrowdedJailsGiveTheSurplusBack)
{
    Insert(Jail(10, 10, 100));
    Jailed(200);
    CrimesAt(12, 12, 0, 4);
    EXPECT_EQ(Fullness(), 1.0f);
    EXPECT_EQ(police->GetPrisonersInJails(), 100);
    // 200 prisoners face 100 places. The take returns the 4 uncaught and 90 of the prisoners,
    // leaving 110, so slight overcrowding is tolerated and a second take returns nobody.
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 4u + 90u);
    EXPECT_EQ(police->GetPrisoners(), 110);
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 0u);
}

TEST_F(cPoliceJails, WithoutJailsEveryPrisonerComesBack)
{
    Jailed(7);
    EXPECT_EQ(police->GetTotalJailCapacity(), 0);
    EXPECT_EQ(police->GetPrisonersInJails(), 0);
    EXPECT_EQ(police->GetPrisoners(), 7);
    // With no places there is no ratio to compute: any prisoners at all count as full, and none as
    // empty.
    EXPECT_EQ(Fullness(), 1.0f);
    EXPECT_EQ(police->TakeCriminalsAtLarge(), 7u);
    EXPECT_EQ(police->GetPrisoners(), 0);
    EXPECT_EQ(Fullness(), 0.0f) << "no prisoners in no jails is empty";
}

TEST_F(cPoliceJails, AMonthReleasesAShareOfThePrisoners)
{
    Insert(Jail(10, 10, 1000));
    Jailed(250);
    police->OnNewMonth();
    // 2.5 rounds to even.
    EXPECT_EQ(police->GetPrisoners(), 248);
    EXPECT_EQ(police->GetPrisonersInJails(), 248);
}

TEST_F(cPoliceJails, JailFundingSetsTheCapacity)
{
    cTestOccupant& jail = Jail(10, 10, 100);
    Fund(jail, cVYRPoliceSimulator::kJailItemType, 1.0f, cVYRPoliceSimulator::kJailDepartmentID,
         1001);
    Insert(jail);
    EXPECT_EQ(police->GetTotalJailCapacity(), 100);
    const Float32 half = 0.45f;
    police->GetJailDepartment()->SetFundingFraction(&half, 0);
    cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageTypeFundingPercentageChanged));
    // The funding has already changed here, but a message naming another department must not make
    // the jails read it again.
    message->SetData(2, cVYRPoliceSimulator::kJailDepartmentID + 1);
    police->DoMessage(message);
    EXPECT_EQ(police->GetTotalJailCapacity(), 100) << "another department";
    message->SetData(2, cVYRPoliceSimulator::kJailDepartmentID);
    police->DoMessage(message);
    // The 0.45 set above scales the 100 places to 45, for the jail and for the total.
    EXPECT_EQ(police->GetJailCapacity(&jail), 45u);
    EXPECT_EQ(police->GetTotalJailCapacity(), 45);
    Fund(jail, cVYRPoliceSimulator::kJailItemType, 0.5f, cVYRPoliceSimulator::kJailDepartmentID,
         1001);
    // The item's own fraction counts, not the department's 0.45: 1001 * 0.5 is 500.5, reported as
    // 500. A building without an item costs 0.
    EXPECT_EQ(police->GetJailUpkeep(&jail), 500);
    EXPECT_EQ(police->GetJailUpkeep(&Building(2, 2)), 0);
}

TEST_F(cPoliceJails, AJailbreakRunsOnceAndEndsWhenTheJailEmpties)
{
    cTestOccupant& jail = Jail(10, 10, 100);
    Insert(jail);
    Jailed(100);
    // Empties the queue first, so the later count of 1 can only come from the jailbreak started
    // next.
    PostedCount(cIVYRPoliceSimulator::kMessageTypeJailbreakBegin);
    ASSERT_TRUE(police->JailbreakBegin(&jail));
    const Sint32 left = police->GetPrisoners();
    // Between 1 and 5 of the 100 prisoners escape, by a random draw, so the test keeps the actual
    // number to compare with later.
    EXPECT_GE(left, 95);
    EXPECT_LE(left, 99);
    EXPECT_EQ(police->GetPrisonersInJails(), left);
    // A second start is refused while the first is active and lets nobody else out.
    EXPECT_FALSE(police->JailbreakBegin(&jail));
    EXPECT_EQ(police->GetPrisoners(), left);
    EXPECT_FALSE(police->JailbreakBegin(&Building(3, 3))) << "no jail";
    EXPECT_TRUE(police->IsJailbreakActive(&jail));
    cVYROccupantRefList breaking;
    EXPECT_TRUE(police->GetJailbreakJails(breaking));
    EXPECT_EQ(breaking.size(), 1u);
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeJailbreakBegin), 1u);
    EXPECT_EQ(controllers.log, std::vector<std::string>{"add jailbreak"});

    // Half full or more, the jailbreak goes on; below it ends.
    police->OnNewMonth();
    EXPECT_TRUE(police->IsJailbreakActive(&jail));
    // The new places bring the fullness down to at most 99 / 1100, about 0.09, without touching
    // the prisoners, so the next month ends the jailbreak.
    Insert(Jail(30, 30, 1000));
    ASSERT_LT(Fullness(), 0.5f);
    police->OnNewMonth();
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeJailbreakEnd), 1u);
    EXPECT_EQ(controllers.log[1], "remove jailbreak");
    // A jail without a jailbreak has none to end.
    cTestOccupant& quiet = Jail(40, 40, 10);
    // This jail was never inserted either; the refused end must post no message.
    EXPECT_FALSE(police->JailbreakEnd(&quiet));
    EXPECT_EQ(PostedCount(cIVYRPoliceSimulator::kMessageTypeJailbreakEnd), 0u);
    EXPECT_FALSE(police->IsJailbreakActive(&quiet));
}

TEST_F(cPoliceJails, FullJailsBreakOutByTheirChance)
{
    cTestOccupant& jail = Jail(10, 10, 100);
    Insert(jail);
    police->OnNewMonth();
    EXPECT_FALSE(police->IsJailbreakActive(&jail)) << "an empty jail never breaks out";
    Jailed(100);
    // Full, the default curve gives 100 %.
    police->OnNewMonth();
    // At a chance of 100 % the result does not hang on the random draw or its seed.
    EXPECT_TRUE(police->IsJailbreakActive(&jail));
}

} // namespace
