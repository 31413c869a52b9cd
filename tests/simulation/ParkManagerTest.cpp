/*
 * Tests the manager that books parks in the budget, lets park lots run down when funding is low
 * and makes zoo animals escape by chance. The fixture creates the budget, enters the manager in
 * the city and hands it messages directly, so each insertion, removal or month is finished when
 * the call returns. Escapes are posted to the queue and have to be delivered before a recorder
 * sees them. The chance tests run a second random generator from the same seed beside the
 * manager's and compare the outcome.
 */
#include "city/cIVYROccupant.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/parks/cVYRParkManager.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/simulation/CivicFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The manager takes its tuning from the exemplar under this key; without it the built-in values
// apply.
constexpr cKWPersistResourceKey kParkTestTuningKey{0x6534284a, 0x67cd5fa1, 0x8a4805bc};
// The building kind, which is also the id of the line item the manager books such a building
// under.
constexpr Uint32 kParkTestKind = 0x5001;

class ParkManager : public cCivicTest
{
protected:
    void SetUp() override
    {
        cCivicTest::SetUp();
        messages->AddTarget(&escapes, kMessageTypeZooEscape);
    }
    void TearDown() override
    {
        // Null in a test that never called Parks. The queue is emptied after the shutdown but
        // before the recorder is removed, so that no escape stays behind in it.
        if (parks)
            parks->Shutdown();
        parks.Reset();
        messages->ProcessQueue(1000000);
        messages->RemoveTarget(&escapes, kMessageTypeZooEscape);
        cCivicTest::TearDown();
    }
    cVYRParkManager& Parks()
    {
        // The budget has to exist before Init, where the manager looks for its department and
        // creates it if need be. A tuning exemplar has to be written before this call as well.
        Budget();
        parks = new cVYRParkManager();
        city->subsystems[kVYRSubsystemParkManager] = parks.get();
        CacheCitySubsystems();
        parks->Init();
        return *parks;
    }
    // A building of the groups on its own lot at cell (x, 0), booked at the cost when given.
    cVYRBuildingOccupant& Place(Sint32 x, std::vector<Uint32> groups, Sint64 cost = -1,
                                Uint32 lineItem = 0)
    {
        cVYRBuildingOccupant& building = CivicBuilding(x, kParkTestKind);
        // Puts the building in the middle of its 16 wide cell: x = 2 gives 16 * 2 + 8 = 40.
        building.SetPosition(16.0f * x + 8.0f, 0.0f, 8.0f);
        cIKWPropertyHolder* set = building.GetPropertyHolder();
        SetPropertyUint32Array(set, kVYROccupantGroupsProperty, groups);
        // A negative cost means no budget properties at all; a cost of 0 would still write them.
        if (cost >= 0)
            Items(set, {cVYRParkManager::kParksDepartment}, {lineItem},
                  {cVYRParkManager::kExpensePurpose}, {cost}, {});
        return building;
    }
    bool Send(Uint32 type, cIVYROccupant* occupant = nullptr)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        if (occupant)
            message->SetDataPointer(1, occupant);
        return static_cast<cIKWMessageTarget*>(parks.get())->DoMessage(message);
    }
    // Works on the manager's department, so Parks must have been called first.
    void SetFunding(Float32 funding) { parks->GetDepartment()->SetFundingFraction(&funding, 0); }

    cBudgetRecorder escapes;
    cKWRefPtr<cVYRParkManager> parks;
};

TEST_F(ParkManager, ItCreatesTheParksDepartmentWhenTheBudgetHasNone)
{
    cVYRParkManager& manager = Parks();
    ASSERT_NE(manager.GetDepartment(), nullptr);
    EXPECT_EQ(manager.GetDepartment(),
              budget->GetDepartmentBudget(cVYRParkManager::kParksDepartment));
    EXPECT_EQ(*manager.GetDepartment()->GetMaximumFundingFraction(), 1.0f);
    EXPECT_EQ(manager.GetFundingThreshold(), 0.25f);
    // The curve runs over funding in percent and gives the chance in percent: 1 at full funding,
    // 50 at none.
    EXPECT_FLOAT_EQ(manager.GetEscapeCurve().Evaluate(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(manager.GetEscapeCurve().Evaluate(0.0f), 50.0f);
}

TEST_F(ParkManager, TheTuningGivesTheThresholdAndTheCurve)
{
    cIKWPropertyHolder* tuning = Exemplar(kParkTestTuningKey, 0);
    SetPropertySint32(tuning, 0xca480830, 1);
    // Pairs of funding and chance, (0, 10) and (100, 30). Halfway, at 50, the curve gives 20.
    SetPropertyFloat32Array(tuning, 0x4a6676ad, {0.0f, 10.0f, 100.0f, 30.0f});
    cVYRParkManager& manager = Parks();
    EXPECT_EQ(manager.GetFundingThreshold(), 1.0f);
    EXPECT_FLOAT_EQ(manager.GetEscapeCurve().Evaluate(50.0f), 20.0f);
}

TEST_F(ParkManager, ParksAreBookedByBuildingKindAndZoosAreOnlyListed)
{
    cVYRParkManager& manager = Parks();
    cVYRBuildingOccupant& first = Place(0, {0x1006}, 100);
    cVYRBuildingOccupant& second = Place(2, {0x1006, 0x1702}, 40);
    cVYRBuildingOccupant& zoo = Place(4, {0x1702}, 70);
    cVYRBuildingOccupant& ignored = Place(6, {0x1006, 0x1702}, 70);
    // With this property set, the building goes into neither list and its 70 is not booked,
    // although its groups make it a park and a zoo.
    SetPropertyBool(ignored.GetPropertyHolder(), 0x029244db, true);
    for (cVYRBuildingOccupant* building : {&first, &second, &zoo, &ignored})
        EXPECT_TRUE(Send(kVYRMessageInsertOccupant, building));
    EXPECT_EQ(manager.GetParks().size(), 2u);
    EXPECT_EQ(manager.GetZoos().size(), 2u);
    // Both parks are of the same kind and share one line: 100 + 40 = 140. The second also carries
    // the zoo group and is in both lists.
    cVYRLineItem* line = manager.GetDepartment()->GetLineItem(kParkTestKind);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetIdealCost(), 140);
    EXPECT_EQ(line->GetOccupantCount(), 2);
    EXPECT_NE(line->GetFlags() & 2u, 0u);
    sVYRBudgetItem item;
    ASSERT_TRUE(budget->FindOccupantBudgetItem(first.GetPropertyHolder(),
                                               cVYRParkManager::kExpensePurpose, item));
    // Place wrote line item 0, so inserting the park has changed the building's own budget
    // property to its kind.
    EXPECT_EQ(item.lineItemId, kParkTestKind);
    std::vector<cVYRLineItem*> lines;
    manager.GetDepartment()->GetLineItems(lines);
    // A line for the zoo's 70 would show up here as a second one.
    EXPECT_EQ(lines.size(), 1u);
    // GetLineItems hands out a reference with each item, and the caller has to give it back.
    for (cVYRLineItem* held : lines)
        held->Release();

    EXPECT_TRUE(Send(kVYRMessageRemoveOccupant, &second));
    EXPECT_EQ(line->GetIdealCost(), 100);
    EXPECT_EQ(line->GetOccupantCount(), 1);
    EXPECT_EQ(manager.GetParks().size(), 1u);
    EXPECT_EQ(manager.GetZoos().size(), 1u);
    // An unknown message is answered with true and changes nothing, even with an occupant
    // attached.
    EXPECT_TRUE(Send(0x12345678, &first));
    EXPECT_EQ(manager.GetParks().size(), 1u);
}

TEST_F(ParkManager, ParkLotsRunDownAtTheThresholdAndAreToldOnlyOnAChange)
{
    cVYRParkManager& manager = Parks();
    cVYRBuildingOccupant& park = Place(3, {0x1006});
    Send(kVYRMessageInsertOccupant, &park);
    cIVYRLot& lot = LotOf(park);
    struct sMonth
    {
        Float32 funding;
        bool runDown;
        Uint8 condition;
    };
    // A condition set by hand between the months shows whether the month told the lot.
    const sMonth months[] = {{0.5f, false, 9}, {0.25f, true, 2},  {0.1f, true, 9},
                             {0.25f, true, 9}, {0.26f, false, 0}, {0.9f, false, 9}};
    // At 0.25, the threshold itself, the parks already count as run down and the lot gets
    // condition 2. The next two months stay at or below it and leave the 9 alone. At 0.26 the lot
    // gets 0, and at 0.9 nothing changes again.
    for (const sMonth& month : months)
    {
        lot.SetCondition(9);
        SetFunding(month.funding);
        EXPECT_TRUE(Send(kVYRMessageZurNewMonth));
        EXPECT_EQ(manager.AreParksRunDown(), month.runDown) << month.funding;
        EXPECT_EQ(lot.GetCondition(), month.condition) << month.funding;
    }
}

TEST_F(ParkManager, WithoutParksNoZooEscapesAndNoNumberIsDrawn)
{
    cVYRParkManager& manager = Parks();
    cVYRBuildingOccupant& zoo = Place(1, {0x1702});
    Send(kVYRMessageInsertOccupant, &zoo);
    // Unfunded, an escape would have an even chance each month, so twenty quiet months are no
    // accident.
    SetFunding(0.0f);
    manager.GetRandom().Seed(8);
    cPXMersenneTwister reference(8);
    for (int month = 0; month < 20; ++month)
        Send(kVYRMessageZurNewMonth);
    // Both generators started from the same seed. Equal next numbers prove that the manager drew
    // none in between.
    EXPECT_EQ(manager.GetRandom().Next(), reference.Next());
    messages->ProcessQueue(1000000);
    EXPECT_EQ(escapes.Count(kMessageTypeZooEscape), 0u);
}

TEST_F(ParkManager, ZoosEscapeWithTheCurvesMonthlyChance)
{
    cVYRParkManager& manager = Parks();
    cVYRBuildingOccupant& park = Place(0, {0x1006});
    cVYRBuildingOccupant& zoo = Place(2, {0x1702});
    Send(kVYRMessageInsertOccupant, &park);
    Send(kVYRMessageInsertOccupant, &zoo);
    // The chances are the built-in curve's 50 and 1 percent, taken as fractions.
    for (const auto& [funding, chance] : {std::pair{0.0f, 0.5}, std::pair{1.0f, 0.01}})
    {
        SetFunding(funding);
        manager.GetRandom().Seed(21);
        cPXMersenneTwister reference(21);
        size_t expected = 0;
        for (int month = 0; month < 200; ++month)
        {
            if (reference.NextDouble() < chance)
            {
                ++expected;
                // The manager draws once a month and once more when there is an escape. The
                // reference has to repeat the calls in the same order, or later months would
                // compare different numbers.
                reference.Uniform(1);
            }
            Send(kVYRMessageZurNewMonth);
        }
        messages->ProcessQueue(1000000);
        EXPECT_EQ(escapes.Count(kMessageTypeZooEscape), expected) << funding;
        // At 1 percent, 200 months may pass without an escape, so one is demanded only at the
        // higher chance.
        if (chance > 0.1)
            EXPECT_GT(expected, 0u);
        if (!escapes.posted.empty())
        {
            // The cast goes through cIVYROccupant to arrive at the same base pointer that the
            // message carries.
            EXPECT_EQ(escapes.posted[0].object2,
                      static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(&zoo)));
        }
        EXPECT_EQ(controllers.log.size(), expected);
        escapes.posted.clear();
        controllers.log.clear();
    }
    EXPECT_EQ(controllers.at.count(static_cast<cIVYROccupant*>(&zoo)), 1u);
}

TEST_F(ParkManager, TheRecordKeepsBothListsAndRefusesOtherVersions)
{
    cVYRParkManager& manager = Parks();
    // One building with both groups is enough to fill both lists.
    cVYRBuildingOccupant& park = Place(0, {0x1006, 0x1702});
    Send(kVYRMessageInsertOccupant, &park);
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRParkManager> loaded = file.RoundTrip(manager, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetParks().size(), 1u);
    EXPECT_EQ(loaded->GetZoos().size(), 1u);
    EXPECT_FALSE(loaded->AreParksRunDown());
    // Changes the version, which stands first in the record.
    bytes[0] = 1;
    cKWRefPtr<cVYRParkManager> refused(new cVYRParkManager());
    EXPECT_FALSE(file.LoadRecord(*refused, &bytes));
    bytes[0] = 2;
    const Uint32 huge = 10000000;
    // The number of parks follows the two version bytes. It exceeds what the record can hold, so
    // the load has to fail and leave the list empty.
    std::memcpy(bytes.data() + 2, &huge, 4);
    EXPECT_FALSE(file.LoadRecord(*refused, &bytes));
    EXPECT_TRUE(refused->GetParks().empty());
}

} // namespace
