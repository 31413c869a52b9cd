/*
 * Checks which automata manager answers for a group when several handle it, when none does and
 * when there is no city.
 */
#include "tests/simulation/DispatchFixture.h"

namespace
{

using cAutomataManagers = cDispatchTest;

TEST_F(cAutomataManagers, TheFirstManagerThatHandlesTheGroupAnswers)
{
    cTestAutomataManager vehicles;
    cTestAutomataManager watercraft;
    testCity->subsystems[kVYRSubsystemVehicleManager] = &vehicles;
    testCity->subsystems[kVYRSubsystemWatercraftManager] = &watercraft;
    vehicles.groups = {0x4202};
    // Shares 0x4202 with the vehicles and 0x4303 with the aircraft, and loses both because it is
    // asked after them.
    watercraft.groups = {0x4202, 0x4303, 0x5000};
    const struct
    {
        Uint32 group;
        cIVYRAutomataManager* manager;
    } cases[] = {{0x4202, &vehicles}, {0x4303, &aircraft}, {0x5000, &watercraft}, {0x1, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRGetAutomataManagerForGroup(testCity.get(), c.group), c.manager) << c.group;
    EXPECT_EQ(VYRGetAutomataManagerForGroup(nullptr, 0x4202), nullptr);
    // The managers are locals, so the city must let go of them first.
    testCity->subsystems[kVYRSubsystemVehicleManager] = nullptr;
    testCity->subsystems[kVYRSubsystemWatercraftManager] = nullptr;
}

} // namespace
