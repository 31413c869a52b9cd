// The traffic query's texts: what a network piece carries and which modes a building's trips
// take.

#include "gameui/query/cVYRQueryTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "ui/controls/KWWinByID.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr Uint32 kTrafficEmptyText = 0x2baab5c0;
constexpr Uint32 kTrafficBackLegToggle = 0xebb0f666;
constexpr Uint32 kTrafficRailPassengerName = 0x4b8b4693;
constexpr Uint32 kTrafficModeCount = 9;
// Bus, passenger train, subway, elevated train and monorail.
constexpr Uint32 kTrafficMassTransitModes = 0x1cc;
constexpr Uint32 kTrafficModeNames[kTrafficModeCount] = {
    0x2b8b39fe, 0x2b8b3a10, 0x8b8b3a1a, 0xab8b3a26, 0x8b8b3ab4,
    0xcb8c5c08, 0xab8b3a4a, 0x2bc7e0d2, 0xcc05a60f,
};
// The title of each network type; the power line has none.
constexpr Uint32 kTrafficNetworkTitles[13] = {
    0x6a5589d4, 0x4a5589f3, 0xaa5589fb, 0x8a558a04, 0x0a558a0a, 0,          0x8b8c5cd0,
    0x8a558a10, 0x8b8c5cbd, 0x0be09ca2, 0x4bd9fdd8, 0xcbe09c9b, 0x2be09c9e,
};
// A piece of several networks is named by the first it carries: the plain query names the
// bigger road, the traffic query the one whose traffic it lists.
constexpr Uint32 kQueryTypeOrder[] = {2, 8, 12, 0, 1, 10, 11, 9, 3, 4, 7, 6};
// Type 5, which has no title, is in neither order. Type 4 is missing here too, so a piece carrying
// only type 4 gets no title and no mode lines from the traffic query, just the empty text.
constexpr Uint32 kTrafficTypeOrder[] = {0, 1, 2, 3, 7, 6, 8, 9, 10, 11, 12};

constexpr Uint32 kTrafficPipeType = 4;
constexpr Uint32 kTrafficRailType = 1;
constexpr Uint32 kTrafficSubwayType = 7;

// A trip the simulator routed and that loads the network.
bool TrafficTripCounted(const sVYRTripRequest& trip)
{
    // Both bits have to be in the right state: flags 0x09 counts, 0x01 does not because 0x08 is
    // clear, and 0x0a does not because 0x02 is set.
    return (trip.flags & 0x08) && !(trip.flags & 0x02);
}

const std::vector<Uint8>& TrafficChosenRoute(const sVYRTripRequest& trip, bool useSecondList)
{
    // The return list is read only when it is asked for and flag 0x01 is clear. A trip with the
    // flag set gives its first route for either leg.
    return useSecondList && !(trip.flags & 0x01) ? trip.returnRoute : trip.route;
}

bool TrafficInRect(Sint32 x, Sint32 z, const Sint32 (&rect)[4])
{
    return x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3];
}

void TrafficAppendLine(cIKWString& body, Uint32 nameInstance, Uint32 count)
{
    cPXString name;
    cVYRLocalizedString::Load(name, kVYRQueryTextGroup, nameInstance, nullptr);
    cPXString line;
    line.Sprintf("%s%s: %u", body.Strlen() != 0 ? "\n" : "", name.ToChar(), count);
    body.Append(line);
}

void TrafficAppendCounters(const Uint32 (&counters)[kTrafficModeCount], cIKWString& body)
{
    for (Uint32 mode = 0; mode < kTrafficModeCount; ++mode)
        if (counters[mode] > 0)
            TrafficAppendLine(body, kTrafficModeNames[mode], counters[mode]);
    if (body.Strlen() == 0)
        cVYRLocalizedString::Load(body, kVYRQueryTextGroup, kTrafficEmptyText, nullptr);
}

// Mass transit takes its passengers on foot to the stop; the walk is not a mode of its own.
void TrafficCount(Uint32 modes, Uint32 travellers, Uint32 (&counters)[kTrafficModeCount])
{
    // For modes 0x05 the test finds bit 2, so bit 0 goes and only mode 2 is counted. Modes 0x01
    // alone stay as they are and count as mode 0.
    if (modes & kTrafficMassTransitModes)
        modes &= ~1u;
    // A trip adds its travellers to every mode left in its mask, so the sum of the counters may
    // exceed the number of travellers. A counter that would pass UINT32_MAX stays there instead of
    // wrapping round to a small number.
    for (Uint32 mode = 0; mode < kTrafficModeCount; ++mode)
        if (modes & (1u << mode))
            counters[mode] =
                counters[mode] > UINT32_MAX - travellers ? UINT32_MAX : counters[mode] + travellers;
}

cKWRefPtr<cIVYRNetworkOccupant> TrafficNetworkOf(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (occupant)
        occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid());
    return piece;
}

// The position in the order decides: for a piece carrying types 0 and 2, kQueryTypeOrder gives 2
// and kTrafficTypeOrder gives 0. When nothing matches, out keeps its value, so the result has to
// be tested before out is used.
template <size_t N>
bool TrafficFirstType(const cIVYRNetworkOccupant& piece, const Uint32 (&order)[N], Uint32& out)
{
    for (const Uint32 type : order)
        if (piece.CarriesNetworkType(type))
        {
            out = type;
            return true;
        }
    return false;
}

bool TrafficHolds(const std::vector<Uint32>& groups, Uint32 group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Every counted trip of a trip source.
template <typename tVisit>
void TrafficForEachTrip(cIVYRLotTripSource* source, tVisit visit)
{
    if (!source)
        return;
    Sint32 rect[4] = {};
    // This is the rectangle the trips start from, handed to the visitor beside each trip so that
    // it can be compared with the queried one.
    source->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    for (const sVYRTripRequest& trip : source->GetTripRecords())
        if (TrafficTripCounted(trip))
            visit(trip, rect);
}

} // namespace

bool cVYRQueryTool::IsBackLegShown() const
{
    return mpRouteLegend && KWWinGetChildToggleByID(mpRouteLegend.get(), kTrafficBackLegToggle);
}

// Tells whether a trip ends in the rectangle or passes through it by a step that the current
// mRouteKindFilter accepts. The source's own rectangle is not tested here; AppendAreaTripsByMode
// does that first.
bool cVYRQueryTool::PathTouchesRect(const sVYRTripRequest& trip, const Sint32 (&rect)[4],
                                    bool useSecondList) const
{
    if (TrafficInRect(trip.destX, trip.destZ, rect))
        return true;
    cVYRPathIterator steps;
    steps.Begin(TrafficChosenRoute(trip, useSecondList));
    cVYRPathStep step;
    while (steps.Next(step))
    {
        if (!TrafficInRect(step.x, step.z, rect))
            continue;
        // Filter 1 leaves out steps of code 6 and filter 2 takes only those; another value, such
        // as the 3 set for group 0x1003, takes both. With filter 1 a route that crosses the
        // rectangle only by code 6 steps is not seen as passing it.
        const bool passes = mRouteKindFilter == 1   ? step.code != 6
                            : mRouteKindFilter == 2 ? step.code == 6
                                                    : true;
        if (passes)
            return true;
    }
    return false;
}

Uint32 cVYRQueryTool::PathModeMask(const sVYRTripRequest& trip, bool useSecondList)
{
    // Repeated codes set the same bit: steps 0, 0, 6, 0 give 0x41, from which TrafficCount drops
    // bit 0 and counts mode 6 alone.
    Uint32 mask = 0;
    cVYRPathIterator steps;
    steps.Begin(TrafficChosenRoute(trip, useSecondList));
    cVYRPathStep step;
    // A code past the travel modes, from a damaged saved city, names no mode.
    while (steps.Next(step))
        if (step.code < kTrafficModeCount)
            mask |= 1u << step.code;
    return mask;
}

void cVYRQueryTool::AppendLotTripsByMode(cIVYRLot* lot, cIKWString& body) const
{
    cIVYRLotTripSource* source = lot ? lot->GetTripSource() : nullptr;
    // Without a trip source the body stays untouched, while a source with no counted trips gets
    // the empty text from TrafficAppendCounters.
    if (!source)
        return;
    Uint32 counters[kTrafficModeCount] = {};
    TrafficForEachTrip(source, [&](const sVYRTripRequest& trip, const Sint32(&)[4])
                       { TrafficCount(trip.travelTypesUsed, trip.needed, counters); });
    TrafficAppendCounters(counters, body);
}

// Goes through the trips of the city's lots and then of the neighbour connections, and counts the
// ones that start in, end in or pass the rectangle. PathTouchesRect reads mRouteKindFilter, so the
// caller sets that first.
void cVYRQueryTool::AppendAreaTripsByMode(const Sint32 (&rect)[4], cIKWString& body,
                                          bool backLeg) const
{
    Uint32 counters[kTrafficModeCount] = {};
    const auto visit = [&](const sVYRTripRequest& trip, const Sint32(&source)[4])
    {
        const bool overlaps = source[2] >= rect[0] && rect[2] >= source[0] &&
                              source[3] >= rect[1] && rect[3] >= source[1];
        // One trip is counted once, however many of its steps lie in the rectangle, and with the
        // modes of its whole route, not just those used inside.
        if (overlaps || PathTouchesRect(trip, rect, backLeg))
            TrafficCount(PathModeMask(trip, backLeg), trip.needed, counters);
    };
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (cIVYRLotListIterator* walk = lots ? lots->NewLotIterator() : nullptr)
    {
        cIVYRLot* lot = nullptr;
        while (walk->Next(lot))
            if (lot)
                TrafficForEachTrip(lot->GetTripSource(), visit);
        walk->Destroy();
    }
    if (auto* neighbours =
            VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator))
    {
        cVYRNeighborConnectionList connections;
        neighbours->GetConnections(connections);
        for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
            if (connection)
                TrafficForEachTrip(connection->GetTripSource(), visit);
    }
    TrafficAppendCounters(counters, body);
}

void cVYRQueryTool::GetNetworkQueryText(cIKWString& title, cIKWString& body) const
{
    const cKWRefPtr<cIVYRNetworkOccupant> piece = TrafficNetworkOf(mpPicked.get());
    Uint32 type = 0;
    if (!piece || !TrafficFirstType(*piece, kQueryTypeOrder, type))
        return;
    cVYRLocalizedString::Load(title, kVYRQueryTextGroup, kTrafficNetworkTitles[type], nullptr);
    if (type != kTrafficPipeType || !IsDebugClick())
        return;
    const auto* plumbing =
        VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    if (plumbing)
        body.Sprintf("Distressed Pipes: %u / %u\n", plumbing->GetDistressedPipeCount(),
                     plumbing->GetPipeCount());
}

void cVYRQueryTool::GetNetworkTrafficQueryText(cIKWString& title, cIKWString& body) const
{
    const cKWRefPtr<cIVYRNetworkOccupant> piece = TrafficNetworkOf(mpPicked.get());
    if (!piece)
        return;
    const bool backLeg = IsBackLegShown();
    Sint32 rect[4] = {};
    mpPicked->GetCellRect(rect);
    Uint32 type = 0;
    if (TrafficFirstType(*piece, kTrafficTypeOrder, type))
    {
        cVYRLocalizedString::Load(title, kVYRQueryTextGroup, kTrafficNetworkTitles[type], nullptr);
        struct sMode
        {
            Uint32 mode;
            Uint32 name;
        };
        // Mode 3 has a name of its own on rail, apart from the one in kTrafficModeNames that the
        // building queries use.
        static constexpr sMode kRail[] = {{3, kTrafficRailPassengerName},
                                          {5, kTrafficModeNames[5]}};
        static constexpr sMode kSubway[] = {{6, kTrafficModeNames[6]}};
        static constexpr sMode kStreets[] = {{0, kTrafficModeNames[0]}, {1, kTrafficModeNames[1]},
                                             {2, kTrafficModeNames[2]}, {4, kTrafficModeNames[4]},
                                             {7, kTrafficModeNames[7]}, {8, kTrafficModeNames[8]}};
        const sMode* first = kStreets;
        const sMode* last = std::end(kStreets);
        if (type == kTrafficRailType)
            first = kRail, last = std::end(kRail);
        else if (type == kTrafficSubwayType)
            first = kSubway, last = std::end(kSubway);
        const auto* traffic =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
        for (const sMode* mode = first; traffic && mode != last; ++mode)
        {
            // Reads one cell, the low corner of the piece's rectangle. The lines show the
            // published total of that cell, not a sum over the piece.
            const Uint16 volume =
                traffic->GetCellModeRecord(rect[0], rect[1], mode->mode, backLeg).publishedTotal;
            if (volume > 0)
                TrafficAppendLine(body, mode->name, volume);
        }
    }
    if (body.Strlen() == 0)
        cVYRLocalizedString::Load(body, kVYRQueryTextGroup, kTrafficEmptyText, nullptr);
}

// Finds the first group test that fits the occupant and lets it choose title, icon and the way of
// counting; the order of the tests is therefore part of the result. With no match the three
// outputs stay as they came in.
void cVYRQueryTool::GetBuildingTrafficQueryText(cIKWString& title, cIKWString& body, Uint32& icon)
{
    cIVYROccupant* occupant = mpPicked.get();
    cIVYRLot* lot = occupant ? _LotOf(occupant) : nullptr;
    if (!lot)
        return;
    std::vector<Uint32> groups;
    if (!GetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty, groups))
        return;
    // The groups are those of the picked building, but the trips and the rectangle come from its
    // job destination lot when it has one.
    cIVYRLot* trafficLot = lot->GetJobDestinationLot() ? lot->GetJobDestinationLot() : lot;
    Sint32 rect[4] = {};
    trafficLot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    // Has to precede the area counts, since PathTouchesRect reads it. The value stays in the
    // member after the return, until another assignment.
    mRouteKindFilter = 1;
    const auto load = [&title](Uint32 instance)
    { cVYRLocalizedString::Load(title, kVYRQueryTextGroup, instance, nullptr); };
    constexpr Uint32 kAreaTitle = 0x4baab823;
    // Only this group counts the lot's own trips. The ones after it count the trips that start in,
    // reach or cross the rectangle.
    if (TrafficHolds(groups, 0x1000))
    {
        load(0x0baab7ff);
        icon = 0x14416208;
        AppendLotTripsByMode(trafficLot, body);
        return;
    }
    struct sArea
    {
        Uint32 group;
        Uint32 title;
        Uint32 icon;
    };
    for (const sArea& row :
         {sArea{0x1001, kAreaTitle, 0x14416202}, sArea{0x1002, 0x0baab82d, 0x14416206},
          sArea{0x1004, kAreaTitle, 0x1441620a}})
        if (TrafficHolds(groups, row.group))
        {
            load(row.title);
            icon = row.icon;
            AppendAreaTripsByMode(rect, body, false);
            return;
        }
    if (TrafficHolds(groups, 0x1005))
    {
        load(kAreaTitle);
        constexpr std::pair<Uint32, Uint32> kCivicIcons[] = {
            {0x1500, 0x14416207}, {0x1502, 0x14416203}, {0x1503, 0x14416201}, {0x1504, 0x14416201},
            {0x1505, 0x14416201}, {0x1506, 0x14416201}, {0x1507, 0x14416201}, {0x150a, 0x1441620c},
            {0x150b, 0x1441620c}, {0x1006, 0x14416204}};
        // The default icon stays when no entry fits. The first match wins, so groups 0x1500 and
        // 0x150a together give 0x14416207.
        icon = 0x14416200;
        for (const auto& [group, image] : kCivicIcons)
            if (TrafficHolds(groups, group))
            {
                icon = image;
                break;
            }
        AppendAreaTripsByMode(rect, body, false);
        return;
    }
    if (TrafficHolds(groups, 0x1003))
    {
        mRouteKindFilter = 3;
        icon = 0x14416209;
        // The toggle is honoured only here; the other branches pass false and show the first
        // route.
        const bool backLeg = IsBackLegShown();
        constexpr Uint32 kStations[] = {0x1301, 0x1302, 0x1303, 0x1307, 0x1304};
        const bool station = std::any_of(std::begin(kStations), std::end(kStations),
                                         [&groups](Uint32 g) { return TrafficHolds(groups, g); });
        if (station)
            load(0xabaab83b);
        else if (TrafficHolds(groups, 0x1300))
            load(0xcbaab854);
        AppendAreaTripsByMode(rect, body, backLeg);
        if (!station && !TrafficHolds(groups, 0x1300) && body.Strlen() != 0)
            load(kAreaTitle);
        return;
    }
    // Reached by buildings of these groups that are not in 0x1005, which has its own entries for
    // both. The title and icon are set only once there is text.
    if (TrafficHolds(groups, 0x150a) || TrafficHolds(groups, 0x150b))
    {
        AppendAreaTripsByMode(rect, body, false);
        if (body.Strlen() != 0)
        {
            load(kAreaTitle);
            icon = 0x1441620c;
        }
    }
}
