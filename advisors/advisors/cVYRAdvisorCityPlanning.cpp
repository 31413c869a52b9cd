/*
 * Turns the state of the city's simulators into named numbers for the advice scripts and keeps its
 * own running counts of buildings, parks and reward buildings. UpdateVariables does the full pass:
 * it fetches the subsystems from the cache and hands them to the Planning helpers, which walk
 * tables of script names and ids. Between those passes DoMessage adjusts the counts as buildings
 * come and go, and the next kMessageType_UpdateSelf publishes just the building figures. Nothing
 * here recounts the city, so Write and Read carry the counts with the saved state.
 */
#include "advisors/advisors/cVYRAdvisorCityPlanning.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "region/cIVYRRegionalCity.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <iterator>

namespace
{
constexpr Uint32 kPlanningParkGroup = 0x1006;
constexpr Uint32 kPlanningRewardGroup = 0x150a;
// Goes to GetDemand as the flags for the region populations and for the demand, active demand and
// cap figures. The city populations pass 0, so this value alone tells g_region_r_population from
// g_city_r_population, as both use id 0x1001.
constexpr Uint32 kPlanningRegionFlags = 0x20000;
constexpr Uint32 kPlanningParksDepartment = 0x8a4260a6;
constexpr Uint32 kPlanningLandmarksDepartment = 0x8a416368;

// Registered and dropped as one set by _RegisterPortMessages. DoMessage has no case for these
// types, so they take its default branch to the base.
constexpr Uint32 kPlanningPortMessages[] = {
    kVYRMessageGrowSmallAirport1,  kVYRMessageGrowSmallAirport2,  kVYRMessageGrowMediumAirport1,
    kVYRMessageGrowMediumAirport2, kVYRMessageGrowLargeAirport1,  kVYRMessageGrowLargeAirport2,
    kVYRMessageGrowSeaport,        kVYRMessageSeaportBadLocation,
};

// One published name and the id looked up for it: a demand id, except in kPlanningNeighbours,
// where it is a connection type.
struct sPlanningFigure
{
    const char* name;
    Uint32 id;
};

// The four readings of a demand record.
enum ePlanningReading
{
    kPlanningValue,
    kPlanningDemand,
    kPlanningActiveDemand,
    kPlanningCap,
};

// Looks up one demand record and picks one number from it. A missing simulator or record reads as
// 0, so the callers still publish a value under every name of their table.
double PlanningReading(cIVYRDemandSimulator* demand, Uint32 id, Uint32 flags,
                       ePlanningReading reading)
{
    const cIVYRDemand* record = demand ? demand->GetDemand(id, flags) : nullptr;
    if (!record)
        return 0.0;
    // The enumerators do not match the getters by name: kPlanningValue reads GetSupply,
    // kPlanningDemand reads GetNeed and kPlanningActiveDemand reads GetValue. Check this mapping
    // before adding a table.
    switch (reading)
    {
        case kPlanningValue:
            return record->GetSupply();
        case kPlanningDemand:
            return record->GetNeed();
        case kPlanningActiveDemand:
            return record->GetValue();
        case kPlanningCap:
            // The cap is published as a percentage: an upper cap of 0.75 becomes 75.
            return static_cast<double>(record->GetUpperCap()) * 100.0;
    }
    return 0.0;
}

// Publishes each figure's reading and answers their sum, as published.
template <size_t N>
double PlanningPublishReadings(cIVYRDemandSimulator* demand, const sPlanningFigure (&figures)[N],
                               Uint32 flags, ePlanningReading reading)
{
    double sum = 0.0;
    for (const sPlanningFigure& figure : figures)
    {
        const double value = PlanningReading(demand, figure.id, flags, reading);
        VYRPublishNumber(figure.name, value);
        sum += value;
    }
    return sum;
}

template <size_t N>
void PlanningPublishCounts(cIVYRDemandSimulator* demand, const sPlanningFigure (&figures)[N])
{
    for (const sPlanningFigure& figure : figures)
        VYRPublishNumber(figure.name, demand ? demand->GetPopulationCount(figure.id) : 0u);
}

// Publishes the projected minus the stored demand of each, and answers their sum.
template <size_t N>
double PlanningPublishExtrapolations(cIVYRRegionalCity* city, const sPlanningFigure (&figures)[N])
{
    double sum = 0.0;
    for (const sPlanningFigure& figure : figures)
    {
        // The subtraction runs on unsigned values, where wraparound is defined, while signed
        // overflow is not. Going from a stored 150 to a projected 120 gives 0xFFFFFFE2, which the
        // cast back turns into -30.
        const Sint32 change =
            city ? static_cast<Sint32>(
                       static_cast<Uint32>(city->GetProjectedDemandValue(figure.id)) -
                       static_cast<Uint32>(city->GetDemandValue(figure.id)))
                 : 0;
        VYRPublishNumber(figure.name, change);
        sum += change;
    }
    return sum;
}

const sPlanningFigure kPlanningCityRCI[] = {{"g_city_r_population", 0x1001},
                                            {"g_city_c_population", 0x3001},
                                            {"g_city_i_population", 0x4001}};
const sPlanningFigure kPlanningCityResidents[] = {{"g_city_r1_population", 0x1011},
                                                  {"g_city_r2_population", 0x1021},
                                                  {"g_city_r3_population", 0x1031}};
const sPlanningFigure kPlanningPopulationCounts[] = {
    {"g_city_ir_population", 0x4101},  {"g_city_id_population", 0x4201},
    {"g_city_im_population", 0x4301},  {"g_city_iht_population", 0x4401},
    {"g_city_co3_population", 0x3331}, {"g_city_co2_population", 0x3321},
    {"g_city_cs1_population", 0x3111}, {"g_city_cs2_population", 0x3121},
    {"g_city_cs3_population", 0x3131}};
const sPlanningFigure kPlanningRegionRCI[] = {{"g_region_r_population", 0x1001},
                                              {"g_region_c_population", 0x3001},
                                              {"g_region_i_population", 0x4001}};
const sPlanningFigure kPlanningCityWorkforce[] = {{"g_city_workforce_population", 0x2100}};
const sPlanningFigure kPlanningRegionWorkforce[] = {{"g_region_workforce_population", 0x2100}};
const sPlanningFigure kPlanningDemands[] = {{"g_r1_demand", 0x1010},
                                            {"g_r2_demand", 0x1020},
                                            {"g_r3_demand", 0x1030},
                                            {"g_co2_demand", 0x3320},
                                            {"g_co3_demand", 0x3330}};
const sPlanningFigure kPlanningActiveDemands[] = {
    {"g_r1_active_demand", 0x1010},  {"g_r2_active_demand", 0x1020},
    {"g_r3_active_demand", 0x1030},  {"g_co2_active_demand", 0x3320},
    {"g_co3_active_demand", 0x3330}, {"g_id_active_demand", 0x4200},
    {"g_im_active_demand", 0x4300},  {"g_iht_active_demand", 0x4400}};
const sPlanningFigure kPlanningWorkforceDemand[] = {{"g_workforce_demand", 0x2000}};
const sPlanningFigure kPlanningWorkforceActiveDemand[] = {{"g_workforce_active_demand", 0x2000}};
const sPlanningFigure kPlanningCaps[] = {
    {"g_current_id_cap", 0x4200},  {"g_current_im_cap", 0x4300},  {"g_current_iht_cap", 0x4400},
    {"g_current_co2_cap", 0x3320}, {"g_current_co3_cap", 0x3330}, {"g_current_r1_cap", 0x1010},
    {"g_current_r2_cap", 0x1020},  {"g_current_r3_cap", 0x1030}};
// The position is the zone number less one, as UpdateVariables asks for zones 1 to 9: zone 4 fills
// g_num_czone_ld_tiles at index 3. A reordered row would publish another zone's count under its
// name.
const char* const kPlanningZoneTiles[] = {
    "g_num_rzone_ld_tiles", "g_num_rzone_md_tiles", "g_num_rzone_hd_tiles",
    "g_num_czone_ld_tiles", "g_num_czone_md_tiles", "g_num_czone_hd_tiles",
    "g_num_izone_r_tiles",  "g_num_izone_l_tiles",  "g_num_izone_h_tiles"};
const sPlanningFigure kPlanningNeighbours[] = {{"g_num_rail_neighbors", kVYRConnectionRail},
                                               {"g_num_road_neighbors", kVYRConnectionRoad},
                                               {"g_num_avenue_neighbors", kVYRConnectionAvenue}};
const sPlanningFigure kPlanningResidentialExtrapolations[] = {
    {"g_r1_demand_extrap", 0x1010}, {"g_r2_demand_extrap", 0x1020}, {"g_r3_demand_extrap", 0x1030}};
const sPlanningFigure kPlanningCommercialExtrapolations[] = {{"g_cs1_demand_extrap", 0x3110},
                                                             {"g_cs2_demand_extrap", 0x3120},
                                                             {"g_cs3_demand_extrap", 0x3130},
                                                             {"g_co2_demand_extrap", 0x3320},
                                                             {"g_co3_demand_extrap", 0x3330}};
const sPlanningFigure kPlanningIndustrialExtrapolations[] = {{"g_ir_demand_extrap", 0x4100},
                                                             {"g_id_demand_extrap", 0x4200},
                                                             {"g_im_demand_extrap", 0x4300},
                                                             {"g_ih_demand_extrap", 0x4400}};

// Publishes the city's rating, then its lowest and highest values with their cells. Without the
// aura simulator these three names are left untouched, unlike the demand figures, which are then
// published as 0.
void PlanningPublishAura()
{
    auto* aura = VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator);
    if (!aura)
        return;
    VYRPublishNumber("ga_mayor_rating", aura->GetCityAura());
    Sint32 x = 0;
    Sint32 z = 0;
    const Sint8 lowest = aura->GetLowestAura(&x, &z);
    VYRPublishAtCell("l_mayor_rating_l", lowest, static_cast<Float32>(x), static_cast<Float32>(z));
    // Reset so that the highest value cannot inherit the lowest one's cell if the call leaves the
    // coordinates unwritten.
    x = z = 0;
    const Sint8 highest = aura->GetHighestAura(&x, &z);
    VYRPublishAtCell("l_mayor_rating_h", highest, static_cast<Float32>(x), static_cast<Float32>(z));
}

void PlanningPublishNeighbours()
{
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    for (const sPlanningFigure& figure : kPlanningNeighbours)
    {
        cVYRNeighborConnectionList connections;
        if (neighbours)
            neighbours->GetConnectionsOfType(figure.id, connections);
        VYRPublishNumber(figure.name, static_cast<double>(connections.size()));
    }
    cVYRRegionalCityList cities;
    if (neighbours)
        neighbours->GetConnectedNeighbors(cities, 0);
    VYRPublishNumber("g_num_cities_connected", static_cast<double>(cities.size()));
    // One list serves three queries, so it is emptied between them; with a query that appends, the
    // cities of the previous one would be counted again.
    cities.clear();
    if (neighbours)
        neighbours->GetNeighborCities(cities);
    VYRPublishNumber("g_num_cities_adjacent", static_cast<double>(cities.size()));
    cities.clear();
    if (neighbours)
        neighbours->GetReachableCities(cities, 0);
    VYRPublishNumber("g_num_cities_connected_indirectly", static_cast<double>(cities.size()));
}

// Answers a counted reference to the current regional city, or null when there is no app, no
// current record or no such interface on the record. PlanningPublishExtrapolations takes null as a
// change of 0.
cKWRefPtr<cIVYRRegionalCity> PlanningRegionalCity()
{
    cKWRefPtr<cIVYRRegionalCity> city;
    cIVYRApp* app = VYRGetCachedApp();
    if (cIKWUnknown* record = app ? app->GetCurrentRegionalCity() : nullptr)
        record->QueryInterface(kVYRRegionalCityIID, city.AsPPVoid());
    return city;
}

// Tests the terrain cell by cell, so the cost grows with the area: 256 by 256 cells take 65,536
// calls. UpdateVariables runs it; the lighter _PublishBuildingVariables does not.
Sint32 PlanningWaterCells()
{
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (!terrain)
        return 0;
    Sint32 count = 0;
    for (Uint32 x = 0; x < terrain->GetCellCountX(); ++x)
        for (Uint32 z = 0; z < terrain->GetCellCountZ(); ++z)
            count += terrain->CellHasWater(x, z) ? 1 : 0;
    return count;
}
} // namespace

cVYRAdvisorCityPlanning::~cVYRAdvisorCityPlanning()
{
    _RegisterPortMessages(false);
}

cIKWUnknown* cVYRAdvisorCityPlanning::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorCityPlanning());
}

// The class id yields the concrete object: out receives a cVYRAdvisorCityPlanning pointer, so the
// caller must cast the void pointer back to exactly that type. Other ids are left to the base.
bool cVYRAdvisorCityPlanning::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRAdvisorCityPlanningCID)
        return cVYRAdvisorBase::QueryInterface(iid, out);
    *out = this;
    AddRef();
    return true;
}

// Acts only when the wanted state differs from the flag, and moves the flag only on success. A
// repeated call therefore does nothing, and after a failure the next call tries again.
void cVYRAdvisorCityPlanning::_RegisterPortMessages(bool add)
{
    if (mPortMessagesRegistered != add &&
        VYRSetMessageTargets(AsTarget(), kPlanningPortMessages, std::size(kPlanningPortMessages),
                             add))
        mPortMessagesRegistered = add;
}

bool cVYRAdvisorCityPlanning::Init(Uint32 tableIndex)
{
    if (!cVYRAdvisorBase::Init(tableIndex))
        return false;
    SetVariablesDirty(true);
    _RegisterPortMessages(true);
    return true;
}

bool cVYRAdvisorCityPlanning::Shutdown()
{
    _RegisterPortMessages(false);
    return cVYRAdvisorBase::Shutdown();
}

// Stays true for a reward whose buildings have all been removed, because removal lowers the count
// without erasing the entry. GetRewardInstanceCount answers 0 both in that case and for a reward
// never seen.
bool cVYRAdvisorCityPlanning::HasRewardInstanceCount(Uint32 rewardId) const
{
    return mRewardInstanceCounts.count(static_cast<Sint32>(rewardId)) != 0;
}

Sint32 cVYRAdvisorCityPlanning::GetRewardInstanceCount(Uint32 rewardId) const
{
    const auto found = mRewardInstanceCounts.find(static_cast<Sint32>(rewardId));
    return found == mRewardInstanceCounts.end() ? 0 : found->second;
}

void cVYRAdvisorCityPlanning::_PublishBuildingVariables()
{
    VYRPublishDepartmentFunding("g_parks_funding_p", kPlanningParksDepartment);
    VYRPublishDepartmentFunding("g_landmarks_funding_p", kPlanningLandmarksDepartment);
    VYRPublishNumber("g_num_buildings", mBuildingCount);
    VYRPublishNumber("g_num_parks", mParkCount);
    VYRPublishNumber("g_num_recreation", mRecreationCount);
}

bool cVYRAdvisorCityPlanning::UpdateVariables()
{
    auto* demand = VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    PlanningPublishAura();
    const double cityRCI = PlanningPublishReadings(demand, kPlanningCityRCI, 0, kPlanningValue);
    VYRPublishNumber("g_city_rci_population", cityRCI);
    PlanningPublishReadings(demand, kPlanningCityResidents, 0, kPlanningValue);
    PlanningPublishCounts(demand, kPlanningPopulationCounts);
    const double regionRCI =
        PlanningPublishReadings(demand, kPlanningRegionRCI, kPlanningRegionFlags, kPlanningValue);
    VYRPublishNumber("g_region_rci_population", regionRCI);
    PlanningPublishReadings(demand, kPlanningCityWorkforce, 0, kPlanningValue);
    PlanningPublishReadings(demand, kPlanningRegionWorkforce, kPlanningRegionFlags, kPlanningValue);
    PlanningPublishReadings(demand, kPlanningDemands, kPlanningRegionFlags, kPlanningDemand);
    PlanningPublishReadings(demand, kPlanningActiveDemands, kPlanningRegionFlags,
                            kPlanningActiveDemand);
    PlanningPublishReadings(demand, kPlanningWorkforceDemand, kPlanningRegionFlags,
                            kPlanningDemand);
    PlanningPublishReadings(demand, kPlanningWorkforceActiveDemand, kPlanningRegionFlags,
                            kPlanningActiveDemand);
    PlanningPublishReadings(demand, kPlanningCaps, kPlanningRegionFlags, kPlanningCap);
    VYRPublishNumber("g_tax_rate_neutral", demand ? demand->GetNeutralTaxRate() : 0.0f);

    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    for (Uint32 zone = 1; zone <= std::size(kPlanningZoneTiles); ++zone)
        VYRPublishNumber(kPlanningZoneTiles[zone - 1], zones ? zones->GetZoneCellCount(zone) : 0);
    PlanningPublishNeighbours();
    auto* seaports =
        VYRGetCachedCitySubsystemAs<cIVYRSeaportDeveloper>(kVYRSubsystemSeaportDeveloper);
    VYRPublishNumber("g_city_has_sea", seaports && seaports->HasEdgeWater() ? 1 : 0);

    const cKWRefPtr<cIVYRRegionalCity> regional = PlanningRegionalCity();
    // The argument is evaluated first, so the parts g_r1_demand_extrap to g_r3_demand_extrap are
    // published before their total. The same holds for the two groups below.
    VYRPublishNumber("g_r_demand_extrap", PlanningPublishExtrapolations(
                                              regional.get(), kPlanningResidentialExtrapolations));
    VYRPublishNumber("g_c_demand_extrap", PlanningPublishExtrapolations(
                                              regional.get(), kPlanningCommercialExtrapolations));
    VYRPublishNumber("g_i_demand_extrap", PlanningPublishExtrapolations(
                                              regional.get(), kPlanningIndustrialExtrapolations));
    const cIVYRCity* city = VYRGetCity();
    VYRPublishNumber("g_city_tile_size",
                     city ? static_cast<double>(city->GetCityWidth()) * city->GetCityDepth() : 0.0);
    VYRPublishNumber("g_water_tile_count", PlanningWaterCells());
    _PublishBuildingVariables();
    return true;
}

// Moves the running counts by one, up for an inserted building and down for a removed one. It does
// not check the occupant's type itself: DoMessage calls it for buildings only, which keeps
// mBuildingCount a count of buildings.
void cVYRAdvisorCityPlanning::_OnOccupant(cIKWMessage* message, bool insert)
{
    cKWRefPtr<cIVYROccupant> occupant;
    message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid());
    const Sint32 step = insert ? 1 : -1;
    mBuildingCount += step;
    if (occupant->IsInGroup(kPlanningParkGroup))
    {
        mParkCount += step;
        mRecreationCount += step;
    }
    cKWRefPtr<cIVYRBuildingOccupant> building;
    const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
    Uint32 record[3] = {};
    // The order of the tests matters: building and development must be non-null before the lookup
    // uses them, and record is read only after the lookup has succeeded. A building that fails a
    // test still counts in the totals above.
    if (occupant->IsInGroup(kPlanningRewardGroup) &&
        occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) && building &&
        development && development->FindBuildingRewardRecord(building->GetBuildingKey(), record))
    {
        const Sint32 reward = static_cast<Sint32>(record[2]);
        // An insertion creates a missing entry at 0 and raises it to 1. A removal for an unknown
        // reward changes nothing, so no entry starts out at -1.
        if (insert)
            ++mRewardInstanceCounts[reward];
        else if (const auto found = mRewardInstanceCounts.find(reward);
                 found != mRewardInstanceCounts.end())
            --found->second;
    }
    // Leaves the bit that the kMessageType_UpdateSelf case tests, so a run of occupant messages
    // ends in one publication.
    AddPendingWork(1);
}

bool cVYRAdvisorCityPlanning::DoMessage(cIKWMessage* message)
{
    if (!message)
        return cVYRAdvisorBase::DoMessage(message);
    switch (message->GetType())
    {
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            // Only buildings reach the base.
            if (MessageOccupantType(message) == kVYROccupantTypeBuilding)
            {
                _OnOccupant(message, message->GetType() == kVYRMessageInsertOccupant);
                cVYRAdvisorBase::DoMessage(message);
            }
            return true;
        case kMessageType_UpdateSelf:
            if (mPendingWork & 1)
                _PublishBuildingVariables();
            // Cleared before the base gets the message, so the base finds no work pending and the
            // next update does not publish the same change again.
            mPendingWork = 0;
            cVYRAdvisorBase::DoMessage(message);
            return true;
        default:
            return cVYRAdvisorBase::DoMessage(message);
    }
}

// Read takes the fields in this same order: version, base data, three counts, map size, then the
// pairs. With rewards 5 and 9 counted 1 and 2, the record ends in 2, 5, 1, 9, 2. A change of
// layout needs a new kVersion.
bool cVYRAdvisorCityPlanning::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYRAdvisorBase::Write(stream))
        return false;
    stream.WriteSint32(mBuildingCount);
    stream.WriteSint32(mParkCount);
    stream.WriteSint32(mRecreationCount);
    stream.WriteSint32(static_cast<Sint32>(mRewardInstanceCounts.size()));
    for (const auto& [reward, count] : mRewardInstanceCounts)
    {
        stream.WriteSint32(reward);
        stream.WriteSint32(count);
    }
    return stream.IsOK();
}

bool cVYRAdvisorCityPlanning::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version > kVersion || !cVYRAdvisorBase::Read(stream))
        return false;
    Sint32 buildings = 0;
    Sint32 parks = 0;
    Sint32 recreation = 0;
    if (!stream.ReadSint32(&buildings) || !stream.ReadSint32(&parks) ||
        !stream.ReadSint32(&recreation))
        return false;
    mBuildingCount = buildings;
    mParkCount = parks;
    mRecreationCount = recreation;
    // For these versions the three counts end the record; reading on would take bytes that are not
    // part of it.
    if (version <= 2)
        return stream.IsOK();
    Sint32 count = 0;
    if (!stream.ReadSint32(&count) || count < 0)
        return false;
    // The count is trusted only as far as the stream delivers.
    std::map<Sint32, Sint32> counts;
    for (Sint32 i = 0; i < count; ++i)
    {
        Sint32 reward = 0;
        Sint32 instances = 0;
        if (!stream.ReadSint32(&reward) || !stream.ReadSint32(&instances))
            return false;
        counts[reward] = instances;
    }
    // Replaced only once every pair has been read, so a record cut short leaves the previous map
    // in place.
    mRewardInstanceCounts = std::move(counts);
    return stream.IsOK();
}
