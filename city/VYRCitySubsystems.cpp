/*
 * Holds the table of city subsystems and turns its two step columns into lists that can be walked
 * front to back. A row's position is its eVYRCitySubsystem value, and _OrderBy inverts a step
 * column so that list position step - 1 holds that value. Both lists derive from the table alone,
 * so an order is changed by editing the steps there.
 */
#include "city/VYRCitySubsystems.h"

#include <array>

namespace
{

using cOrder = std::array<eVYRCitySubsystem, kVYRCitySubsystemCount>;

// The member pointer picks the column, so one routine serves both orders. The column must hold 1
// to kVYRCitySubsystemCount, once each: a repeated step overwrites an entry and leaves the missing
// step's slot at 0, the subsystem of the first row, while step 0 or one past the count writes
// outside the array.
cOrder _OrderBy(Uint32 sVYRCitySubsystemEntry::*step)
{
    cOrder order{};
    for (Uint32 i = 0; i < kVYRCitySubsystemCount; ++i)
        order[kVYRCitySubsystems[i].*step - 1] = static_cast<eVYRCitySubsystem>(i);
    return order;
}

} // namespace

// Rows match the enum by position alone, so adding or moving one needs the same change there. The
// interface id does not identify a row: the vehicle, pedestrian, aircraft and watercraft managers
// share one.
const sVYRCitySubsystemEntry kVYRCitySubsystems[kVYRCitySubsystemCount] = {
    {"cVYRSimulator", 0x2990c1e5, 0x8695664e, 1, 57},
    {"cTRNTerrain", 0xe98f9525, 0xc70bd37e, 3, 55},
    {"cTRNSurfaceWater", 0x0b8da7db, 0xab8da759, 4, 54},
    {"cVYREffectsManager", 0x49822f75, 0xc97cf5cd, 5, 53},
    {"cVYROccupantManager", 0x098f964d, 0xc6bb8334, 8, 51},
    {"cVYRZoneDeveloper", 0x498f9b01, 0xe818ed2b, 11, 38},
    {"cVYRLotDeveloper", 0xa990bfe0, 0x4818e5d2, 30, 39},
    {"cVYRTractDeveloper", 0x2990c142, 0xa818ed1b, 29, 40},
    {"cVYRLandfillDeveloper", 0xea09d4ae, 0x8a09d502, 12, 37},
    {"cVYRAirportDeveloper", 0xaa2049a1, 0xea20548d, 13, 34},
    {"cVYRSeaportDeveloper", 0xea230a28, 0xca22fe3e, 14, 35},
    {"cVYRParkManager", 0xaa3fe6bc, 0xaa3fe6bc, 15, 36},
    {"lot manager of cVYRZoneDeveloper", 0, 0x681905bd, 16, 49},
    {"cVYRZoneManager", 0x298f9b2d, 0x67652433, 9, 50},
    {"cVYRLotConfigurationManager", 0x299062c0, 0xc8edbec0, 10, 48},
    {"cVYRPropDeveloper", 0x89c48f47, 0xe9a1f4b6, 21, 45},
    {"cVYRNetworkLotManager", 0xe9a6cd3b, 0x89a5ba3f, 22, 46},
    {"cVYRCityDetailManager", 0xead4ba36, 0x6ad4b9f1, 57, 47},
    {"cVYR24HourClock", 0xa7e7f929, 0x681bd53a, 17, 44},
    {"cVYRPropManager", 0xa990bd10, 0x28326f3e, 18, 52},
    {"cVYRNetworkManager", 0xc990bd46, 0xa9764c8c, 19, 43},
    {"cVYRDispatchManager", 0x4990bd93, 0x694028ec, 20, 42},
    {"cVYRAuraSimulator", 0x0990bdd8, 0xc773e880, 32, 32},
    {"cVYRBudgetSimulator", 0xe990be01, 0x6772bd23, 23, 31},
    {"cVYRBuildingDevelopmentSimulator", 0x8990be7a, 0x07813eae, 28, 41},
    {"cVYRCommercialSimulator", 0x8990c080, 0x077abeb2, 33, 30},
    {"cVYRCrimeSimulator", 0x8990c09a, 0x67659555, 34, 29},
    {"cVYRDemandSimulator", 0x2990bff2, 0x47967e16, 31, 33},
    {"cVYRFireProtectionSimulator", 0x2990c05a, 0x88f54c7b, 35, 28},
    {"cVYRFlammabilitySimulator", 0xe990c045, 0x48f41617, 36, 27},
    {"cVYRFloraSimulator", 0xc990c034, 0x06c66177, 37, 26},
    {"cVYRIndustrialSimulator", 0xa990c022, 0x477a9e7d, 38, 25},
    {"cVYRLandValueSimulator", 0xe990c18e, 0xe7781d8c, 39, 24},
    {"cVYRNeighborsSimulator", 0xc990c0a4, 0x0773fef0, 27, 23},
    {"cVYROrdinanceSimulator", 0xa990c08e, 0x41193c3a, 24, 22},
    {"cVYRPlumbingSimulator", 0x0990c075, 0x47782ccc, 26, 21},
    {"cVYRPoliceSimulator", 0x6990c04f, 0x67659895, 40, 20},
    {"cVYRPollutionSimulator", 0x8990c065, 0x877181ec, 42, 19},
    {"cVYRPowerSimulator", 0x0990c005, 0xe9e7bff5, 25, 18},
    {"cVYRResidentialSimulator", 0x4990c013, 0x077ac1ee, 43, 17},
    {"cVYRTrafficSimulator", 0x6990c1aa, 0x68027f37, 41, 16},
    {"cVYRWeatherSimulator", 0x2990c1bc, 0xc6c66245, 44, 15},
    {"cVYRMyPellAgentSimulator", 0x29e37dec, 0xa9e37ebb, 56, 14},
    {"cVYRCivicBuildingSimulator", 0x0a413481, 0x8a41322f, 45, 13},
    {"cVYRDisasterLayer", 0x61f6abf5, 0x29b02a2c, 46, 12},
    {"cVYRDemolition", 0x0990c38a, 0x26dde2ea, 47, 11},
    {"cVYRHistoryWarehouse", 0x89efa536, 0x69f4a803, 2, 56},
    {"cVYRTrafficNetworkMap", 0x6a0f82b2, 0xca0f81b9, 48, 8},
    {"cVYRVehicleManager", 0xa98f9d3b, 0x098f9bf4, 49, 7},
    {"cVYRPedestrianManager", 0xc98f9d17, 0x098f9bf4, 50, 6},
    {"cVYRAircraftManager", 0xc98f9d4a, 0x098f9bf4, 51, 5},
    {"cVYRWatercraftManager", 0xa98f9d28, 0x098f9bf4, 52, 4},
    {"cVYRAutomataScriptSystem", 0x4a1b664e, 0x8a1b6647, 6, 10},
    {"cVYRAutomataControllerManager", 0xca14ca03, 0xca14c9fc, 7, 9},
    {"cVYRCitySituationManager", 0x0bb14381, 0x6bb1437a, 54, 2},
    {"cVYRAdvisorSystem", 0x4a0dd616, 0x4a0dd617, 53, 3},
    {"cVYRTutorialSystem", 0xaa3836fb, 0xaa3836f6, 55, 1},
};

const eVYRCitySubsystem* VYRCitySubsystemInitOrder()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. cVYRHistoryWarehouse has initStep 2 and lands at order[1], ahead of cTRNTerrain at
    // order[2].
    static const cOrder order = _OrderBy(&sVYRCitySubsystemEntry::initStep);
    return order.data();
}

const eVYRCitySubsystem* VYRCitySubsystemShutdownOrder()
{
    // Not an exact mirror of initialisation: cVYRSimulator is first in and last out, but
    // cVYRCityDetailManager has steps 57 and 47.
    static const cOrder order = _OrderBy(&sVYRCitySubsystemEntry::shutdownStep);
    return order.data();
}
