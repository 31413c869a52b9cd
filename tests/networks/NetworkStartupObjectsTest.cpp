/*
 * Checks the angle constants and the two random generators that network code expects to exist
 * before a test body runs, and that a use after a release builds them again.
 */
#include "networks/VYRNetworkStartupObjects.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

TEST(NetworkStartupObjects, AreBuiltBeforeTheTestsInTheOrderOfTheList)
{
    // Asked before a getter is called, since a getter builds the objects on demand and would hide
    // a missing startup build.
    EXPECT_TRUE(VYRAreNetworkStartupObjectsBuilt());
    Uint32 count = 0;
    const sVYRNetworkStartupObject* objects = VYRNetworkStartupObjects(count);
    std::vector<std::string> names;
    for (Uint32 i = 0; i < count; ++i)
        names.emplace_back(objects[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"angle constants", "random generators"}));
    const double pi = 2.0 * std::acos(0.0);
    EXPECT_DOUBLE_EQ(VYRNetworkPi(), pi);
    EXPECT_DOUBLE_EQ(VYRNetworkQuarterPi(), pi / 4);
    EXPECT_DOUBLE_EQ(VYRNetworkDegreesToRadians(), pi / 180);
}

TEST(NetworkStartupObjects, ReleaseEmptiesThemAndAUseBuildsThemAgain)
{
    cPXMersenneTwister* road = &VYRRoadConstructionRandom();
    EXPECT_NE(road, &VYRNetworkLotRandom());
    VYRReleaseNetworkStartupObjects();
    EXPECT_FALSE(VYRAreNetworkStartupObjectsBuilt());
    // A release twice is harmless.
    VYRReleaseNetworkStartupObjects();
    EXPECT_DOUBLE_EQ(VYRNetworkPi(), 2.0 * std::acos(0.0));
    EXPECT_TRUE(VYRAreNetworkStartupObjectsBuilt());
    // Both generators are fetched anew, because the pointer in road was taken before the release.
    VYRRoadConstructionRandom().Next();
    VYRNetworkLotRandom().Next();
}
