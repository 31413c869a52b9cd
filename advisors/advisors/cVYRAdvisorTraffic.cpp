/*
 * Publishes the city's transport figures for the advice scripts: congestion, station use, network
 * sizes, ports and connections to neighbours. Tables pair script names with indices into the
 * traffic simulator's statistics record, and loops walk them to publish. UpdateVariables publishes
 * the averages and extremes and then calls _UpdateNetworkCounts, which DoMessage also hands to
 * DoDeferredWork for separate refreshes. Beside this, the advisor keeps its own collection of lots
 * that show the no-road problem: it is filled by a scan after the city is loaded, changed by lot
 * notifications, and published as a count.
 */
#include "advisors/advisors/cVYRAdvisorTraffic.h"

#include "advisors/VYRAdvisorMessages.h"
#include "advisors/advisors/VYRAdvisorPublishing.h"
#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "framework/cIKWMessage.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRSeaportDeveloper.h"
#include "simulation/cIVYRTrafficSimulator.h"

namespace
{
// The problem a lot shows when its residents find no way to a job.
constexpr Uint32 kTrafficNoRoadProblem = 6;
// Network indices of the statistics record.
enum eTrafficNetwork : Uint32
{
    // These values are used directly as array indices into networkType and tileCount, so they must
    // follow the layout of the record. Closing the gaps in the numbering would make a name read
    // another network's figures.
    kTrafficRoad = 0,
    kTrafficRail = 1,
    kTrafficHighway = 2,
    kTrafficStreet = 3,
    kTrafficAvenue = 6,
    kTrafficSubway = 7,
    kTrafficElevated = 8,
    kTrafficMonorail = 9,
    kTrafficDirtRoad = 11,
    kTrafficGroundHighway = 12,
    // Bridges have a block of their own behind the networks.
    kTrafficBridge = 13,
};

// Station blocks of the statistics record.
enum eTrafficStation : Uint32
{
    // These values index lotCategory in the same record. They overlap with the network indices, so
    // the two kinds must not be exchanged.
    kTrafficBus = 0,
    kTrafficTrain = 1,
    kTrafficSubwayStation = 2,
    kTrafficElevatedStation = 3,
    kTrafficMonorailStation = 4,
    kTrafficFreightDepot = 5,
    kTrafficRapidTransit = 6,
};

// What the index means depends on the table: the station tables hold lotCategory indices, the
// others network indices.
struct sTrafficName
{
    const char* name;
    Uint32 index;
};

// Elevated and monorail are published twice, as the scripts have always read them.
const sTrafficName kTrafficStationAverages[] = {
    {"ga_monorail_station_utilization_p", kTrafficMonorailStation},
    {"ga_elevated_station_utilization_p", kTrafficElevatedStation},
    {"ga_bus_station_utilization_p", kTrafficBus},
    {"ga_train_station_utilization_p", kTrafficTrain},
    {"ga_subway_station_utilization_p", kTrafficSubwayStation},
    {"ga_elevated_station_utilization_p", kTrafficElevatedStation},
    {"ga_monorail_station_utilization_p", kTrafficMonorailStation},
};
// For these names the lowest use is published together with the cell where it occurs.
const sTrafficName kTrafficStationLowest[] = {
    {"l_monorail_station_utilization_pl", kTrafficMonorailStation},
    {"l_elevated_station_utilization_pl", kTrafficElevatedStation},
    {"l_bus_station_utilization_pl", kTrafficBus},
    {"l_train_station_utilization_pl", kTrafficTrain},
    {"l_subway_station_utilization_pl", kTrafficSubwayStation},
    {"l_elevated_station_utilization_pl", kTrafficElevatedStation},
    {"l_monorail_station_utilization_pl", kTrafficMonorailStation},
};
// The counts are read from the cells field of each station block.
const sTrafficName kTrafficStationCounts[] = {
    {"g_monorail_station_count", kTrafficMonorailStation},
    {"g_elevated_station_count", kTrafficElevatedStation},
    {"g_bus_station_count", kTrafficBus},
    {"g_train_station_count", kTrafficTrain},
    {"g_subway_station_count", kTrafficSubwayStation},
    {"g_elevated_station_count", kTrafficElevatedStation},
    {"g_train_freight_depot_count", kTrafficFreightDepot},
    {"g_num_rapidtransit_transitions", kTrafficRapidTransit},
};

// One row yields two variables from the same block: the average as a percentage and the number of
// congested cells.
struct sTrafficCongestionName
{
    const char* average;
    const char* tiles;
    Uint32 network;
};
const sTrafficCongestionName kTrafficCongestion[] = {
    {"ga_road_congestion", "g_road_congestion_tile_count", kTrafficRoad},
    {"ga_rail_congestion", "g_rail_congestion_tile_count", kTrafficRail},
    {"ga_subway_congestion", "g_subway_congestion_tile_count", kTrafficSubway},
    {"ga_elevated_congestion", "g_elevated_congestion_tile_count", kTrafficElevated},
    {"ga_monorail_congestion", "g_monorail_congestion_tile_count", kTrafficMonorail},
    {"ga_street_congestion", "g_street_congestion_tile_count", kTrafficStreet},
    {"ga_avenue_congestion", "g_avenue_congestion_tile_count", kTrafficAvenue},
    {"ga_bridge_congestion", "g_bridge_congestion_tile_count", kTrafficBridge},
};
// Published with the cell of the worst congestion. Rows for bridges are allowed here and in the
// table above, because both are read through TrafficBlock.
const sTrafficName kTrafficHighest[] = {
    {"l_road_congestion_h", kTrafficRoad},         {"l_rail_congestion_h", kTrafficRail},
    {"l_subway_congestion_h", kTrafficSubway},     {"l_street_congestion_h", kTrafficStreet},
    {"l_avenue_congestion_h", kTrafficAvenue},     {"l_elevated_congestion_h", kTrafficElevated},
    {"l_monorail_congestion_h", kTrafficMonorail}, {"l_bridge_congestion_h", kTrafficBridge},
};
// These indices go straight into tileCount, without TrafficBlock, so the bridge index does not
// belong in this table.
const sTrafficName kTrafficTiles[] = {
    {"g_road_tile_count", kTrafficRoad},
    {"g_rail_tile_count", kTrafficRail},
    {"g_subway_tile_count", kTrafficSubway},
    {"g_highway_tile_count", kTrafficHighway},
    {"g_street_tile_count", kTrafficStreet},
    {"g_avenue_tile_count", kTrafficAvenue},
    {"g_elevated_rail_tile_count", kTrafficElevated},
    {"g_monorail_tile_count", kTrafficMonorail},
    {"g_dirtroad_tile_count", kTrafficDirtRoad},
    {"g_groundhighway_tile_count", kTrafficGroundHighway},
};

// Sizes and stages are bit masks, so one row can cover several of each.
struct sTrafficPortCount
{
    const char* name;
    Uint32 sizes;
    Uint32 stages;
};
// The sizes are 2 for small, 4 for medium and 8 for large, and 0xe is the three together. Stages
// s1, s2 and s3 are the bits 1, 2 and 4. The totals use 0x1f, which also admits the bits 8 and 16,
// so a total can be higher than the sum of its three stage counts.
const sTrafficPortCount kTrafficAirports[] = {
    {"g_airport_count", 0xe, 0x1f},      {"g_medium_airport_count", 4, 0x1f},
    {"g_small_airport_count", 2, 0x1f},  {"g_large_airport_count", 8, 0x1f},
    {"g_medium_airport_s1_count", 4, 1}, {"g_small_airport_s1_count", 2, 1},
    {"g_large_airport_s1_count", 8, 1},  {"g_medium_airport_s2_count", 4, 2},
    {"g_small_airport_s2_count", 2, 2},  {"g_large_airport_s2_count", 8, 2},
    {"g_medium_airport_s3_count", 4, 4}, {"g_small_airport_s3_count", 2, 4},
    {"g_large_airport_s3_count", 8, 4},
};
// Seaports are not split by size: each row takes all three size bits and differs only in the
// stages.
const sTrafficPortCount kTrafficSeaports[] = {
    {"g_seaport_count", 0xe, 0x1f},
    {"g_seaport_s1_count", 0xe, 1},
    {"g_seaport_s2_count", 0xe, 2},
    {"g_seaport_s3_count", 0xe, 4},
};

// Lets the tables treat bridges like any other network. Index 13 selects the separate bridge block
// and is never used on networkType.
const sVYRNetworkCongestion& TrafficBlock(const sVYRTripStatistics& statistics, Uint32 network)
{
    return network == kTrafficBridge ? statistics.bridge : statistics.networkType[network];
}

cIVYRPortDeveloper* TrafficPorts(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<cIVYRPortDeveloper>(which);
}

// Without a developer nothing is published, unlike the road access check below, which then
// publishes 0.
void TrafficPublishEfficiency(const char* name, cIVYRPortDeveloper* ports)
{
    Float32 efficiency = 0.0f;
    if (ports)
        VYRPublishNumber(name, static_cast<double>(*ports->GetEfficiency(efficiency)) * 100.0);
}

// 1 at the last port, of the developer's list, that reaches no road.
void TrafficPublishNoRoadAccess(const char* name, cIVYRPortDeveloper* ports)
{
    // The list stays empty without a developer, so the loop is skipped and the 0 at the end is
    // published.
    std::vector<cKWRefPtr<cIVYRLot>> lots;
    if (ports)
        ports->GetPortLots(lots);
    // Walking from the back and returning at the first hit means that at most one port is
    // reported. With three ports of which the first and second have no road, the second is
    // published.
    for (auto lot = lots.rbegin(); lot != lots.rend(); ++lot)
        if (*lot && !(*lot)->HasRoadAccess())
        {
            // The first corner of the lot's rectangle stands for its position.
            Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
            (*lot)->GetCellRect(x1, z1, x2, z2);
            VYRPublishAtCell(name, 1, static_cast<Float32>(x1), static_cast<Float32>(z1));
            return;
        }
    VYRPublishWithObject(name, 0, nullptr);
}

// The strictly highest congestion at a connection of the kind, from 0 at (0, 0).
void TrafficPublishConnectionCongestion(const char* name, Uint32 kind,
                                        cIVYRNeighborsSimulator* neighbours,
                                        const cIVYRZurGridUint8* congestion)
{
    // A later connection must be strictly higher to win. Values of 40, 90 and 90 give 90 at the
    // second connection, and if all are 0 the published cell stays (0, 0).
    Uint8 highest = 0;
    Sint32 highestX = 0;
    Sint32 highestZ = 0;
    cVYRNeighborConnectionList connections;
    if (neighbours)
        neighbours->GetConnectionsOfType(kind, connections);
    for (const auto& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        // A connection without a cell inside the city is passed over. Without a congestion map all
        // of them are, and 0 is published.
        if (!connection || !connection->GetInsideCell(x, z) || !congestion)
            continue;
        const Uint8 value = congestion->GetValue(x, z);
        if (value > highest)
        {
            highest = value;
            highestX = x;
            highestZ = z;
        }
    }
    VYRPublishAtCell(name, highest, static_cast<Float32>(highestX), static_cast<Float32>(highestZ));
}
} // namespace

cVYRAdvisorTraffic::~cVYRAdvisorTraffic()
{
    // Does nothing if Shutdown has already removed the registration. Otherwise the message server
    // would be left with a target that no longer exists.
    _RegisterLotMessages(false);
}

cIKWUnknown* cVYRAdvisorTraffic::Create()
{
    return static_cast<cIVYRAdvisor*>(new cVYRAdvisorTraffic());
}

void cVYRAdvisorTraffic::_RegisterLotMessages(bool add)
{
    // The flag follows only a successful call, which makes repeated calls harmless and lets a
    // failed one be tried again.
    if (mLotMessagesRegistered != add &&
        VYRSetMessageTargets(AsTarget(), &kMessageType_LotDeveloperNotification, 1, add))
        mLotMessagesRegistered = add;
}

bool cVYRAdvisorTraffic::Init(Uint32 tableIndex)
{
    // Lots are reported from the start, before the base is ready.
    _RegisterLotMessages(true);
    // The result is the base's alone. If the base fails, the registration remains until Shutdown
    // or the destructor removes it.
    return cVYRAdvisorBase::Init(tableIndex);
}

bool cVYRAdvisorTraffic::Shutdown()
{
    _RegisterLotMessages(false);
    return cVYRAdvisorBase::Shutdown();
}

// Statistics, ports and neighbours are independent sources. If the traffic statistics are absent,
// the port and connection figures are still published.
bool cVYRAdvisorTraffic::UpdateVariables()
{
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (const sVYRTripStatistics* statistics = traffic ? traffic->GetStatistics() : nullptr)
    {
        const sVYRTripStatistics& s = *statistics;
        // Ratios in the record are fractions and are published as percentages, so a funding of
        // 0.85 becomes 85.
        VYRPublishNumber("g_road_funding_p", static_cast<double>(s.roadFunding) * 100.0);
        VYRPublishNumber("g_masstransit_funding_p", static_cast<double>(s.transitFunding) * 100.0);
        // The safety advisor publishes the same variable when a transit strike begins or ends.
        // Here it is set again from the simulator's current state.
        VYRPublishNumber("g_transit_strike", s.transitStrikeActive ? 1 : 0);
        VYRPublishNumber("ga_freight_trip_length", s.kind3TimeIndex);
        VYRPublishNumber("ga_rail_congestion",
                         static_cast<double>(s.networkType[kTrafficRail].average) * 100.0);
        for (const sTrafficName& station : kTrafficStationAverages)
            VYRPublishNumber(station.name,
                             static_cast<double>(s.lotCategory[station.index].average) * 100.0);
        for (const sTrafficName& station : kTrafficStationLowest)
        {
            // The lowest use is cut to a whole percentage: 0.876 is published as 87. The highest
            // congestion further down keeps its fraction.
            const sVYRLotCategoryLoad& block = s.lotCategory[station.index];
            VYRPublishAtCell(
                station.name, static_cast<Sint32>(static_cast<double>(block.worstRatio) * 100.0),
                static_cast<Float32>(block.worstX), static_cast<Float32>(block.worstZ));
        }
        for (const sTrafficCongestionName& network : kTrafficCongestion)
        {
            const sVYRNetworkCongestion& block = TrafficBlock(s, network.network);
            VYRPublishNumber(network.average, static_cast<double>(block.average) * 100.0);
            VYRPublishNumber(network.tiles, block.congestedCells);
        }
        for (const sTrafficName& network : kTrafficHighest)
        {
            const sVYRNetworkCongestion& block = TrafficBlock(s, network.index);
            VYRPublishAtCell(network.name, static_cast<double>(block.worstRatio) * 100.0,
                             static_cast<Float32>(block.worstX),
                             static_cast<Float32>(block.worstZ));
        }
    }
    cIVYRPortDeveloper* airports = TrafficPorts(kVYRSubsystemAirportDeveloper);
    cIVYRPortDeveloper* seaports = TrafficPorts(kVYRSubsystemSeaportDeveloper);
    TrafficPublishEfficiency("ga_airport_efficiency", airports);
    TrafficPublishEfficiency("ga_seaport_efficiency", seaports);
    TrafficPublishNoRoadAccess("l_airport_no_road_access", airports);
    TrafficPublishNoRoadAccess("l_seaport_no_road_access", seaports);
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    // The map is fetched apart from the statistics and may be null, which the connection search
    // accepts.
    const cIVYRZurGridUint8* congestion = traffic ? traffic->GetCongestionMap() : nullptr;
    TrafficPublishConnectionCongestion("l_road_connection_congestion_h", kVYRConnectionRoad,
                                       neighbours, congestion);
    TrafficPublishConnectionCongestion("l_avenue_connection_congestion_h", kVYRConnectionAvenue,
                                       neighbours, congestion);
    // The list stays empty without the neighbours simulator, so the count is published as 0.
    cVYRNeighborConnectionList rail;
    if (neighbours)
        neighbours->GetConnectionsOfType(kVYRConnectionRail, rail);
    VYRPublishNumber("g_rail_neighbor_connection_count", static_cast<double>(rail.size()));
    _UpdateNetworkCounts();
    return true;
}

// Holds the plain counts, which can be refreshed without the averages. It fetches the simulators
// again because it also runs from DoMessage, with no UpdateVariables before it.
void cVYRAdvisorTraffic::_UpdateNetworkCounts()
{
    auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    if (const sVYRTripStatistics* statistics = traffic ? traffic->GetStatistics() : nullptr)
    {
        for (const sTrafficName& station : kTrafficStationCounts)
            VYRPublishNumber(station.name, statistics->lotCategory[station.index].cells);
        VYRPublishNumber("g_pothole_count", statistics->publishedDamagedRoadCount);
        for (const sTrafficName& network : kTrafficTiles)
            VYRPublishNumber(network.name, statistics->tileCount[network.index]);
    }
    // Without an airport developer none of the airport counts are published, not even as 0.
    if (cIVYRPortDeveloper* airports = TrafficPorts(kVYRSubsystemAirportDeveloper))
        for (const sTrafficPortCount& count : kTrafficAirports)
            VYRPublishNumber(count.name,
                             static_cast<Sint32>(airports->CountPorts(count.sizes, count.stages)));
    // Fetched as the seaport developer, not through TrafficPorts, because the volume is read from
    // it as well.
    if (auto* seaports =
            VYRGetCachedCitySubsystemAs<cIVYRSeaportDeveloper>(kVYRSubsystemSeaportDeveloper))
    {
        for (const sTrafficPortCount& count : kTrafficSeaports)
            VYRPublishNumber(count.name,
                             static_cast<Sint32>(seaports->CountPorts(count.sizes, count.stages)));
        VYRPublishNumber("g_seaport_volume", seaports->GetVolume());
    }
}

// Rebuilds the collection from the lots' saved properties, so that notifications arriving
// afterwards start from the right set.
void cVYRAdvisorTraffic::_CollectCarZotLots()
{
    // The lots' signs are saved with them, the advisor's count is not: a city opened again
    // counts the lots that show the no-road sign, as the notifications counted them.
    mCarZotLots.clear();
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    cIVYRLotListIterator* walk = lots ? lots->NewLotIterator() : nullptr;
    // With no lot manager or no iterator the collection is left empty. There is nothing to destroy
    // yet on this path.
    if (!walk)
        return;
    for (cIVYRLot* lot = nullptr; walk->Next(lot);)
    {
        Uint32 code = 0;
        // A lot counts only if the property can be read and equals 6. Lots with another problem
        // code are ignored. The lot is stored as a cIKWUnknown pointer, the form in which
        // DoMessage inserts and erases, and an erase finds the entry only if the pointers are
        // equal.
        if (lot && GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, code) &&
            code == kTrafficNoRoadProblem)
            mCarZotLots.insert(static_cast<cIKWUnknown*>(lot));
    }
    // The iterator is released by hand, so a return added inside the loop would have to do this
    // too.
    walk->Destroy();
}

bool cVYRAdvisorTraffic::DoMessage(cIKWMessage* message)
{
    // This message is not consumed: after the count is rebuilt it goes on to the deferred work
    // and, if not taken there, to the base class.
    if (message && message->GetType() == kVYRMessagePostCityInit)
    {
        _CollectCarZotLots();
        // The collection is kept up to date without an advisor system, and only the publishing
        // depends on one.
        if (VYRGetAdvisorSystem())
            VYRPublishNumber("g_car_zot_count", static_cast<double>(mCarZotLots.size()));
    }
    if (message && message->GetType() == kMessageType_LotDeveloperNotification)
    {
        // Value 1 adds the lot and 2 removes it. Another value changes nothing, but the count is
        // published again and the message is consumed all the same. From 3 lots, a message with
        // value 2 for one of them gives 2.
        if (message->GetData(1) == 1)
            mCarZotLots.insert(message->GetObject(2));
        else if (message->GetData(1) == 2)
            mCarZotLots.erase(message->GetObject(2));
        if (VYRGetAdvisorSystem())
            VYRPublishNumber("g_car_zot_count", static_cast<double>(mCarZotLots.size()));
        return true;
    }
    // Reached by everything except lot notifications, including a null message. The base class
    // gets the message only if the deferred work did not take it.
    return DoDeferredWork(message, 3, {kVYROccupantTypeBuilding, kVYROccupantTypeNetwork},
                          [this] { _UpdateNetworkCounts(); }) ||
           cVYRAdvisorBase::DoMessage(message);
}
