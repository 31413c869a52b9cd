/*
 * Checks that demolishing a power pole charges its price, announces it and reports the neighbours
 * left without a span. Line builds a row of wired poles in the city and prices them, and the tests
 * then demolish by occupant or by cell grid, as a dry run and for real. A listener collects the
 * occupants named in the demolition messages, which lets a test tell a real demolition from a
 * priced one. Demolishing one occupant merely reports released neighbours, while demolishing cells
 * takes them down as well.
 */
#include "city/cVYRDemolition.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/OccupantFixture.h"
#include "tests/networks/PowerLineFixture.h"

#include <utility>

namespace
{

constexpr Sint64 kTestPoleCost = 35;

class PowerLineDemolition : public cPowerLineTest
{
protected:
    void SetUp() override
    {
        cPowerLineTest::SetUp();
        // Keeps the occupant of each announcement in order of arrival, as a bare pointer used for
        // comparing.
        announced->onMessage = [this](cIKWMessage* m)
        { announcedOccupants.push_back(static_cast<cIVYROccupant*>(m->GetDataPointer(1))); };
        messages->AddTarget(announced, kVYRMessagePreDemolishNetworkOccupant);
        demolition =
            static_cast<cVYRDemolition*>(static_cast<cIVYRDemolition*>(cVYRDemolition::Create()));
        demolition->Init();
    }
    void TearDown() override
    {
        demolition->Shutdown();
        demolition.Reset();
        // The target is taken off before the base fixture goes down, since its handler writes to a
        // member of this test.
        messages->RemoveTarget(announced, kVYRMessagePreDemolishNetworkOccupant);
        cPowerLineTest::TearDown();
    }
    // Poles on the cells along z = 2, each joined to the next with a wire over the cell between,
    // all in the city; their style value priced.
    std::vector<cIVYROccupant*> Line(const std::vector<Sint32>& xs)
    {
        std::vector<cIVYROccupant*> line;
        for (Sint32 x : xs)
        {
            cKWRefPtr<cVYRPowerPoleOccupant> pole = MakePole(x, 2);
            // MakePole has already added the new pole to the list, so the previous one is second
            // from the end. The wire covers the cell at x - 1, which is the one between when the
            // poles stand two apart: 10 and 12 are joined over 11.
            if (!line.empty())
                Join(*poles[poles.size() - 2], *pole, {{x - 1, 2}});
            line.push_back(pole->GetOccupant());
        }
        for (cIVYROccupant* pole : line)
            EXPECT_TRUE(occupants->InsertOccupant(pole, 0));
        // Delivers what the insertions queued, so it does not arrive in the middle of a test.
        messages->ProcessQueue(1000);
        cKWRefPtr<cKWExemplar> tuning(new cKWExemplar());
        SetPropertySint64(tuning->GetPropertySet(), 0x0a2eced8, kTestPoleCost);
        cVYRPowerPoleOccupant::ApplyPoleTuning(tuning->GetPropertySet());
        return line;
    }

    cKWRefPtr<cVYRDemolition> demolition;
    cKWRefPtr<cTestTarget> announced{new cTestTarget()};
    std::vector<cIVYROccupant*> announcedOccupants;
};

} // namespace

TEST_F(PowerLineDemolition, APoleGoesAloneAndReleasesTheNeighboursItLeavesWithoutASpan)
{
    // The numbers are places in xs. Of three poles, taking place 1 strips both neighbours of their
    // single span and releases 0 and 2. Taking place 0 releases none, as the pole at 12 still has
    // its span to 14.
    struct sCase
    {
        std::vector<Sint32> xs;
        std::size_t demolished;
        std::vector<std::size_t> released;
    };
    const sCase cases[] = {
        {{10}, 0, {}},         {{10, 12}, 0, {1}},        {{10, 12}, 1, {0}},
        {{10, 12, 14}, 0, {}}, {{10, 12, 14}, 1, {0, 2}},
    };
    for (const sCase& c : cases)
    {
        std::vector<cIVYROccupant*> line = Line(c.xs);
        cIVYROccupant* target = line[c.demolished];
        announcedOccupants.clear();
        Sint64 cost = 0;
        std::vector<cKWRefPtr<cIVYROccupant>> released;
        EXPECT_TRUE(demolition->DemolishOccupant(false, target, 0, 0, &cost, false, &released));
        EXPECT_EQ(cost, kTestPoleCost);
        EXPECT_TRUE(InCity(target)) << "a dry run changes nothing";
        EXPECT_TRUE(announcedOccupants.empty());

        cost = 0;
        // The released list is not emptied after the dry run, so the comparison below also shows
        // that the two calls together do not list a neighbour twice.
        EXPECT_TRUE(demolition->DemolishOccupant(true, target, 0, 0, &cost, false, &released));
        EXPECT_EQ(cost, kTestPoleCost);
        EXPECT_FALSE(InCity(target));
        EXPECT_EQ(announcedOccupants, std::vector<cIVYROccupant*>{target});
        std::vector<cIVYROccupant*> want;
        for (std::size_t i : c.released)
            want.push_back(line[i]);
        std::vector<cIVYROccupant*> got;
        for (const cKWRefPtr<cIVYROccupant>& occupant : released)
            got.push_back(occupant.get());
        EXPECT_EQ(got, want) << c.xs.size() << " poles, demolished " << c.demolished;
        // Released neighbours are only reported; the caller decides on them.
        for (std::size_t i = 0; i < line.size(); ++i)
            EXPECT_EQ(InCity(line[i]), i != c.demolished) << i;
        // Poles still in the city leave through the manager. Removal fails for the demolished one,
        // which is shut down directly, so the next case starts with an empty row.
        for (cIVYROccupant* pole : line)
            if (!occupants->RemoveOccupant(pole, true, 0))
                pole->Shutdown();
    }
}

TEST_F(PowerLineDemolition, APoleOutsideTheCityOrWithoutItsInterfaceIsNotDemolished)
{
    cKWRefPtr<cVYRPowerPoleOccupant> loose = MakePole(4, 4);
    // This row is built for the price it sets; the pole under test stays outside the city.
    Line({10});
    Sint64 cost = 0;
    EXPECT_FALSE(
        demolition->DemolishOccupant(true, loose->GetOccupant(), 0, 0, &cost, false, nullptr));
    // The price is filled in even though the demolition is refused, so a caller must look at the
    // result before charging it.
    EXPECT_EQ(cost, kTestPoleCost);

    // Carries the pole's type without being a pole, so the type alone must not be enough to
    // demolish it.
    cKWRefPtr<cTestOccupant> imitation(new cTestOccupant(0, 0, 2, 2));
    imitation->SetType(kVYROccupantTypePowerPole);
    imitation->Init();
    ASSERT_TRUE(occupants->InsertOccupant(imitation, 0));
    // Starts at a value that is no price, so that the 0 below proves the call wrote it.
    cost = 99;
    EXPECT_FALSE(demolition->DemolishOccupant(true, imitation, 0, 0, &cost, false, nullptr));
    EXPECT_EQ(cost, 0);
    EXPECT_TRUE(InCity(imitation));
    occupants->RemoveOccupant(imitation, true, 0);
}

TEST_F(PowerLineDemolition, AReleasedNeighbourOfDemolishedCellsJoinsTheDemolishedAndGoes)
{
    // The pole at x 10 stands in the cells; its neighbour at 12 is left without a span, the one
    // at 20 keeps its own.
    std::vector<cIVYROccupant*> line = Line({10, 12});
    std::vector<cIVYROccupant*> apart = Line({20, 22});
    // The grid reaches x 10 but not 12, so the second pole can be taken only as a released
    // neighbour.
    cPXRectBitGrid cells(KWRect{9, 1, 10, 3}, true);
    // The dry run has to come first, as the real one removes the poles that both rounds need.
    for (bool execute : {false, true})
    {
        announcedOccupants.clear();
        cVYROccupantSet demolished;
        Sint64 total = 0;
        EXPECT_TRUE(demolition->DemolishCells(execute, &cells, 0, 0, false, nullptr, &total,
                                              &demolished, nullptr, 0, 0));
        // The released neighbour adds nothing to the cost.
        EXPECT_EQ(total, kTestPoleCost);
        const cVYROccupantSet want =
            execute ? cVYROccupantSet{line[0], line[1]} : cVYROccupantSet{line[0]};
        EXPECT_EQ(demolished, want) << execute;
        // The set holds bare pointers that come with a reference each, and the caller has to give
        // those back.
        for (cIVYROccupant* occupant : demolished)
            occupant->Release();
        EXPECT_EQ(InCity(line[0]), !execute);
        EXPECT_EQ(InCity(line[1]), !execute);
        EXPECT_EQ(announcedOccupants.size(), execute ? 2u : 0u);
        EXPECT_TRUE(InCity(apart[0]) && InCity(apart[1]));
    }
    // The list is cleared at the start of each round, so this is the real run: the pole in the
    // cells is announced first, then the neighbour it released.
    EXPECT_EQ(announcedOccupants, (std::vector<cIVYROccupant*>{line[0], line[1]}));
}
