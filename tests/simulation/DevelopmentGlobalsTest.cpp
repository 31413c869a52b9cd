/*
 * Checks the program-wide state of development: the building catalogue and the three random
 * generators. The first test fills the catalogue, starts the globals again and clears it, to show
 * what each step keeps. The second draws from generators seeded in the same second. Both work on
 * shared objects, so what they leave behind reaches later tests.
 */
#include "simulation/development/VYRDevelopmentGlobals.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <gtest/gtest.h>

#include <set>

TEST(DevelopmentGlobals, AreBuiltWithoutACityAndTheCatalogueClearKeepsOnlyTheTriedSites)
{
    VYRStartDevelopmentGlobals();
    cVYRBuildingCatalogue& catalogue = cVYRBuildingCatalogue::Get();
    catalogue.Clear();
    EXPECT_FALSE(catalogue.IsLoaded());
    EXPECT_TRUE(catalogue.GetBuildingKeys().empty());
    // A second start finds everything built and changes nothing.
    catalogue.GetTriedSites()[7].insert({1, 2});
    catalogue.SetMaxDensity(1, 0x11, 3.0f);
    catalogue.GetRecord(0x100).purpose = 1;
    VYRStartDevelopmentGlobals();
    EXPECT_EQ(&cVYRBuildingCatalogue::Get(), &catalogue);
    EXPECT_EQ(catalogue.FindRecord(0x100)->purpose, 1u);

    catalogue.Clear();
    EXPECT_EQ(catalogue.FindRecord(0x100), nullptr);
    EXPECT_EQ(catalogue.GetMaxDensity(1, 0x11), 0.0f);
    ASSERT_EQ(catalogue.GetTriedSites().size(), 1u);
    EXPECT_TRUE(catalogue.GetTriedSites()[7].count({1, 2}));
    // Clear would leave this entry for other tests, so it is removed by hand.
    catalogue.GetTriedSites().clear();
}

TEST(DevelopmentGlobals, GeneratorsOfTheSameSecondDrawApartAndCanBeReseeded)
{
    const Uint32 now = PXGetCurrentTime();
    std::set<Uint32> firsts;
    for (const Uint32 constant : {kVYRBuildingDevelopmentSeedConstant,
                                  kVYRGrowthDeveloperSeedConstant, kVYRLotDeveloperSeedConstant})
    {
        // Combining one time with different constants gives different seeds. Equal first draws
        // would merge in the set and leave fewer than three.
        cPXRandom random(now ^ constant);
        firsts.insert(random.Uniform(0xffffffffu));
    }
    EXPECT_EQ(firsts.size(), 3u);

    // The program's generators are one object each, which a test may seed.
    for (cPXRandom* random : {&cVYRBuildingCatalogue::GetRandom(), &cVYRGrowthDeveloper::GetRandom(),
                              &cVYRLotDeveloper::GetRandom()})
    {
        // Seeding again with the same number must restart the sequence, so both draws agree.
        random->Seed(11);
        const Uint32 first = random->Uniform(1000000);
        random->Seed(11);
        EXPECT_EQ(random->Uniform(1000000), first);
    }
    EXPECT_NE(&cVYRBuildingCatalogue::GetRandom(), &cVYRLotDeveloper::GetRandom());
}
