// The traffic query's route display: the trips through the picked place as lines over the city,
// and the legend that chooses which of them are drawn.

#include "gameui/query/cVYRQueryTool.h"

#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotTripSource.h"
#include "city/cIVYROccupant.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{

// How one kind of step is drawn: its colour (the top byte becomes the opacity), how much each
// trip adds to the opacity, its height over the ground, and the networks it runs along with the
// track set asked of them.
struct sRouteStyle
{
    Uint32 colour;
    Float32 opacityStep;
    Float32 height;
    Uint32 networkTypes;
    Uint32 trackSet;
};
constexpr Uint32 kRouteStreets = 0x1c4d;
constexpr Uint32 kRouteRails = 0x102;
constexpr sRouteStyle kRouteStyles[9] = {
    {0xffff00d2, 0.25f, 0.0f, kRouteStreets, 2}, {0xff0cd21a, 0.25f, 3.0f, kRouteStreets, 1},
    {0xff232bd8, 0.25f, 6.0f, kRouteStreets, 1}, {0xfff6821a, 0.25f, 6.0f, kRouteRails, 3},
    {0xff1ef5f0, 0.25f, 0.0f, kRouteStreets, 1}, {0xff233366, 0.25f, 3.0f, kRouteRails, 3},
    {0xffd8cd23, 0.25f, 6.0f, 0x80, 4},          {0xffd8cd23, 0.25f, 6.0f, 0x300, 6},
    {0xff5d82b9, 0.25f, 6.0f, 0x300, 7},
};
// The codes before a route's first step and of a connection; neither has a style.
constexpr Uint8 kRouteStartCode = 9;
constexpr Uint8 kRouteConnectionCode = 10;
constexpr Uint32 kRouteConnectionColour = 0x00a800ff;
constexpr Float32 kRouteConnectionHeight = 0.2f;
constexpr Uint32 kRouteConnectionBit = 1u << 31;
constexpr Uint32 kRouteArrowAtLast = 2;
constexpr Uint32 kRouteArrowAtFirst = 1;

constexpr Float32 kRouteScales[6] = {2.0f, 2.0f, 2.0f, 2.0f, 1.4f, 1.2f};

// The legend's toggles and the bits of the kinds of traffic each one hides.
constexpr std::pair<Uint32, Uint32> kRouteToggles[] = {
    {0x2bb0f616, 1u << 0},
    {0x4bb0f628, 1u << 1},
    {0xebb0f630, 1u << 2},
    {0x4bb91326, 1u << 3},
    {0x6bb91318, 1u << 4},
    {0x2bb9131f, 1u << 5},
    {0xabb0f639, (1u << 6) | (1u << 7)},
    {0x4c081783, 1u << 8},
    {1, kRouteConnectionBit},
};
constexpr Uint32 kRouteFirstPathToggle = 0xabb0f65f;
constexpr Uint32 kRouteSecondPathToggle = 0xebb0f666;
constexpr Uint32 kRouteExpandButton = 0x4bb92c1f;
constexpr Uint32 kRouteCollapseButton = 0xebb91356;
constexpr Uint32 kRouteLegendShown = 0xa2bf8ad5;
constexpr Uint32 kRouteTransportGroup = 0x1003;
constexpr Uint32 kRouteSubwayType = 7;

// Each trip on a path makes its lines more opaque: 63 for none, 111 for one, 147 for two.
Uint32 RouteAlpha(Uint32 trips, Float32 step)
{
    const Float64 clear =
        std::pow(1.0 - static_cast<Float64>(step), static_cast<Float64>(trips) + 1.0);
    const Float64 alpha = 255.0 * (1.0 - clear);
    return static_cast<Uint32>(std::clamp(alpha, 0.0, 255.0));
}

Vec3 RouteCellCentre(const cIVYRCity& city, Sint32 x, Sint32 z)
{
    Vec3 centre{0.0f, 0.0f, 0.0f};
    city.CellCenterToWorld(x, z, centre.x, centre.z);
    return centre;
}

constexpr Uint8 kRouteUnknownSide = 255;
constexpr Uint32 kRouteRestartCells = 8;

// Sides past the four of a cell, from a damaged saved city, are as good as unknown.
Uint8 RouteSide(Uint8 side)
{
    return side < 4 ? side : kRouteUnknownSide;
}

// The track of the set through the piece from one side to the other: the middle lane when both
// sides are known, else the first lane by the known side, else the set's first lane.
const std::vector<cVYRPathPoint>* RouteTrack(cIVYRPathInfo& tracks, Uint32 trackSet, Uint8 from,
                                             Uint8 to)
{
    const cVYRPathRecord* record = nullptr;
    if (from != kRouteUnknownSide && to != kRouteUnknownSide)
        record = tracks.FindPath(tracks.FindMiddlePath(trackSet, from, to), nullptr);
    else
    {
        for (const auto& [key, lane] : tracks.GetPathMap())
            if (VYRPathKeyKind(key) == kVYRPathKindPath && VYRPathKeyType(key) == trackSet &&
                (from == kRouteUnknownSide || VYRPathKeyEntry(key) == from) &&
                (to == kRouteUnknownSide || VYRPathKeyExit(key) == to))
            {
                record = &lane;
                break;
            }
    }
    return record && !record->points.empty() ? &record->points : nullptr;
}

Vec3 RouteTrackPoint(const cVYRPathPoint& point, Float32 height)
{
    return Vec3{point.x, point.y + height, point.z};
}

template <typename tVisit>
void RouteForEachSource(tVisit visit)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (cIVYRLotListIterator* walk = lots ? lots->NewLotIterator() : nullptr)
    {
        cIVYRLot* lot = nullptr;
        while (walk->Next(lot))
            if (cIVYRLotTripSource* source = lot ? lot->GetTripSource() : nullptr)
                visit(*source);
        walk->Destroy();
    }
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!neighbours)
        return;
    cVYRNeighborConnectionList connections;
    neighbours->GetConnections(connections);
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
        if (cIVYRLotTripSource* source = connection ? connection->GetTripSource() : nullptr)
            visit(*source);
}

// A whole new frame of the view: its window is drawn again, and the renderer draws it all.
void RouteRedrawView(cIVYRView3DWin* view)
{
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RedrawAll();
    if (cIKWWin* window = view ? view->GetWindow() : nullptr)
        window->Invalidate();
}

} // namespace

Float32 cVYRQueryTool::GetClampedAltitude(const cITRNTerrain* terrain, Float32 x, Float32 z)
{
    if (!terrain)
        return 0.0f;
    const cIVYRCity* city = VYRGetCity();
    const Float32 sizeX = city ? city->GetCellSizeX() : 16.0f;
    const Float32 sizeZ = city ? city->GetCellSizeZ() : 16.0f;
    const Float32 maxX = static_cast<Float32>(terrain->GetCellCountX()) * sizeX;
    const Float32 maxZ = static_cast<Float32>(terrain->GetCellCountZ()) * sizeZ;
    // fmax and fmin also take a point that is no number to the edge.
    x = std::fmin(std::fmax(x, 0.0f), maxX);
    z = std::fmin(std::fmax(z, 0.0f), maxZ);
    return terrain->GetAltitude(x, z);
}

void cVYRQueryTool::BuildRoutePolyline(const Sint32 (&sourceRect)[4], const sVYRTripRequest& trip,
                                       const Float32 (&point)[3], bool useSecondList,
                                       Uint32 kindMask)
{
    const cIVYRCity* city = VYRGetCity();
    cVYRCellOverlay* overlay = mpRouteOverlay.get();
    if (!city || !overlay)
        return;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    const bool second = useSecondList && !(trip.flags & 0x01);
    // A trip without a path of its own back walks its way out backwards.
    const bool reversed = useSecondList && !second;
    const Uint32 lineStyle = reversed ? kRouteArrowAtFirst : kRouteArrowAtLast;

    const auto* network =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    Vec3 given{point[0], GetClampedAltitude(terrain, point[0], point[2]), point[2]};
    const Vec3 pathCell = RouteCellCentre(*city, trip.destX, trip.destZ);
    const Vec3 start = second ? pathCell : given;
    Vec3 end = second ? given : pathCell;
    Sint32 previous[2] = {sourceRect[0], sourceRect[1]};
    Sint32 endCell[2] = {trip.destX, trip.destZ};
    if (second)
    {
        previous[0] = trip.destX;
        previous[1] = trip.destZ;
        endCell[0] = sourceRect[0];
        endCell[1] = sourceRect[1];
    }
    // Like its end, the route's start is drawn only over the city: a saved path's cell may lie
    // anywhere.
    const bool startInCity = city->IsCellInCity(previous[0], previous[1]);
    const Uint32 alpha = RouteAlpha(trip.needed, kRouteStyles[0].opacityStep);
    Vec3 last{0.0f, 0.0f, 0.0f};
    Uint8 previousCode = kRouteStartCode;
    Uint32 stepsSinceStart = 0;
    bool kindDrawn = true;
    // Only the first step may start the route at its start point, whatever a damaged code says.
    bool atRouteStart = true;
    // The overlay's current line may be another path's: points go only to a line begun here.
    bool lineOpen = false;
    auto beginLine = [&](const sRouteStyle& style)
    {
        overlay->BeginPath((alpha << 24) | (style.colour & 0x00ffffff), style.height, lineStyle);
        stepsSinceStart = 0;
        lineOpen = true;
    };
    auto addPoint = [&](const Vec3& at)
    {
        if (lineOpen)
            overlay->AddPoint(at);
    };

    cVYRPathIterator steps;
    steps.Begin(second ? trip.returnRoute : trip.route);
    cVYRPathStep step;
    while (steps.Next(step))
    {
        const Uint8 code = step.code;
        if (step.flag == 0 && traffic)
            if (const cVYRTrafficPathRecord* connection =
                    traffic->GetFerryRoutePath(previous[0], previous[1], step.x, step.z))
            {
                previousCode = kRouteConnectionCode;
                atRouteStart = false;
                lineOpen = false;
                if (kindMask & kRouteConnectionBit)
                {
                    const Float32 sea = terrain ? terrain->GetSeaLevel() : 0.0f;
                    overlay->BeginPath((alpha << 24) | kRouteConnectionColour,
                                       kRouteConnectionHeight, 0);
                    cVYRPathIterator crossing;
                    crossing.Begin(*connection);
                    cVYRPathStep at;
                    Uint32 count = 0;
                    Vec3 added{0.0f, 0.0f, 0.0f};
                    while (crossing.Next(at))
                    {
                        if (count++ % 2 == 0)
                        {
                            added = RouteCellCentre(*city, at.x, at.z);
                            added.y = sea + kRouteConnectionHeight;
                            overlay->AddPoint(added);
                        }
                    }
                    // The crossing ends at its last cell, which an even count skipped.
                    if (count != 0 && count % 2 == 0)
                        overlay->AddPoint(added);
                }
            }
        previous[0] = step.x;
        previous[1] = step.z;
        // A code past the table, from a damaged saved city, has no style: it draws nothing and
        // the next known code starts a line of its own.
        if (code >= std::size(kRouteStyles))
        {
            kindDrawn = false;
            lineOpen = false;
            previousCode = code;
            atRouteStart = false;
            ++stepsSinceStart;
            continue;
        }
        const sRouteStyle& style = kRouteStyles[code];
        const Uint8 entry = RouteSide(step.entrySide);
        const Uint8 exit = RouteSide(step.exitDirection);
        cIVYRNetworkOccupant* piece =
            network ? network->FindOccupantAt(step.x, step.z, style.networkTypes, false) : nullptr;
        cIVYRPathInfo* tracks = piece ? piece->GetPathInfo() : nullptr;
        const std::vector<cVYRPathPoint>* track =
            tracks ? (reversed ? RouteTrack(*tracks, style.trackSet, exit, entry)
                               : RouteTrack(*tracks, style.trackSet, entry, exit))
                   : nullptr;
        if (track)
        {
            // The line follows the track through the cell, along the way the trip goes.
            cVYRPathPoint computed = track->front();
            tracks->GetPathMidpoint(*track, computed);
            const Vec3 middle = RouteTrackPoint(computed, style.height);
            const Vec3 in =
                entry == kRouteUnknownSide
                    ? middle
                    : RouteTrackPoint(reversed ? track->back() : track->front(), style.height);
            const Vec3 out =
                exit == kRouteUnknownSide
                    ? middle
                    : RouteTrackPoint(reversed ? track->front() : track->back(), style.height);
            kindDrawn = (kindMask & (1u << code)) != 0;
            if (kindDrawn)
            {
                // A long straight run starts anew every eight cells along the way it goes; a
                // kind whose earlier steps drew nothing (off the city) starts its line here.
                const Sint32 along = (entry % 2 == 0) ? step.x : step.z;
                if (code != previousCode || !lineOpen ||
                    (stepsSinceStart > 1 && along % static_cast<Sint32>(kRouteRestartCells) == 0))
                {
                    beginLine(style);
                    if (atRouteStart && startInCity)
                    {
                        Vec3 from = start;
                        from.y = second ? in.y : start.y + style.height;
                        addPoint(from);
                    }
                }
                addPoint(in);
                if (entry != kRouteUnknownSide && exit != kRouteUnknownSide &&
                    exit != (entry + 2) % 4)
                    addPoint(Vec3{0.5f * middle.x + 0.25f * (in.x + out.x),
                                  0.5f * middle.y + 0.25f * (in.y + out.y),
                                  0.5f * middle.z + 0.25f * (in.z + out.z)});
                addPoint(out);
                last = out;
            }
            else
                lineOpen = false;
        }
        else if (city->IsCellInCity(step.x, step.z))
        {
            Vec3 at = RouteCellCentre(*city, step.x, step.z);
            at.y = GetClampedAltitude(terrain, at.x, at.z) + style.height;
            if (code != previousCode)
            {
                if (kindDrawn && previousCode < kRouteStartCode)
                    addPoint(at);
                kindDrawn = (kindMask & (1u << code)) != 0;
                lineOpen = false;
                if (kindDrawn)
                {
                    beginLine(style);
                    addPoint(at);
                }
            }
            last = at;
        }
        ++stepsSinceStart;
        previousCode = code;
        atRouteStart = false;
    }
    if (kindDrawn && city->IsCellInCity(endCell[0], endCell[1]) && previousCode < kRouteStartCode)
    {
        end.y = last.y;
        addPoint(end);
    }
}

Uint32 cVYRQueryTool::GetRouteKindMask() const
{
    Uint32 mask = ~0u;
    if (!mpRouteLegend)
        return mask;
    for (const auto& [toggle, bits] : kRouteToggles)
        if (!KWWinGetChildToggleByID(mpRouteLegend.get(), toggle))
            mask &= ~bits;
    return mask;
}

void cVYRQueryTool::_DropRouteOverlay()
{
    if (!mpRouteOverlay)
        return;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RemoveRenderHook(mpRouteOverlay.get());
    // A still view (a paused city) draws no new frame unless asked: the lines would stay.
    RouteRedrawView(GetView());
    mpRouteOverlay->Clear();
    mpRouteOverlay.Reset();
}

bool cVYRQueryTool::ShowRoutesOfPick()
{
    _DropRouteOverlay();
    if (!mpPicked)
        return false;
    switch (mpPicked->GetOccupantType())
    {
        case kVYROccupantTypeBuilding:
            return ShowRoutesOfBuilding();
        case kVYROccupantTypeNetwork:
            return ShowRoutesOfNetworkPiece();
        default:
            return false;
    }
}

bool cVYRQueryTool::ShowRoutesOfBuilding()
{
    cIVYRLot* lot = _LotOf(mpPicked.get());
    if (!lot)
        return false;
    // The trips of the lot's workers start where they have their jobs.
    if (cIVYRLot* destination = lot->GetJobDestinationLot())
        lot = destination;
    lot->GetCellRect(mQueryCellRect[0], mQueryCellRect[1], mQueryCellRect[2], mQueryCellRect[3]);
    mRouteKindFilter = mpPicked->IsInGroup(kRouteTransportGroup) ? 3 : 1;
    RebuildRouteOverlay(mQueryCellRect);
    return true;
}

bool cVYRQueryTool::ShowRoutesOfNetworkPiece()
{
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!mpPicked->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) || !piece)
        return true;
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return true;
    Float32 position[3] = {};
    mpPicked->GetPosition(position);
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(position[0], position[2], cx, cz);
    Sint32 rect[4] = {cx, cz, cx, cz};
    // The side the piece is flagged on joins the queried cells: the traffic of a wide piece
    // passes both.
    bool widened = false;
    for (Uint8 type = 0; type <= 12 && !widened; ++type)
    {
        if (!piece->CarriesNetworkType(type))
            continue;
        const Uint32 word = piece->GetEdgeWord(type);
        for (Uint32 side = 0; side < 4; ++side)
            if ((word >> (8 * side)) & 0x04)
            {
                if (side == 0)
                    rect[0] = cx - 1;
                else if (side == 1)
                    rect[1] = cz - 1;
                else if (side == 2)
                    rect[2] = cx + 1;
                else
                    rect[3] = cz + 1;
                widened = true;
                break;
            }
    }
    std::copy(std::begin(rect), std::end(rect), mQueryCellRect);
    mRouteKindFilter = piece->CarriesNetworkType(kRouteSubwayType) ? 2 : 1;
    RebuildRouteOverlay(mQueryCellRect);
    return true;
}

void cVYRQueryTool::RefreshRouteOverlay()
{
    if (!mpRouteOverlay)
        return;
    mpRouteOverlay->Clear();
    RebuildRouteOverlay(mQueryCellRect);
}

void cVYRQueryTool::RebuildRouteOverlay(const Sint32 (&rect)[4])
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    const cIVYRView3DWin* view = GetView();
    const Uint32 zoom = view ? view->GetZoom() : 0;
    const Float32 scale = kRouteScales[std::min<Uint32>(zoom, std::size(kRouteScales) - 1)];
    if (!mpRouteOverlay)
    {
        mpRouteOverlay = new cVYRCellOverlay();
        mpRouteOverlay->EnsureBuilt();
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->AddRenderHook(mpRouteOverlay.get(), kVYRRenderHookAfterDynamic, 1000);
    }
    mpRouteOverlay->SetWidth(scale);
    const bool second = IsBackLegShown();
    const Uint32 kinds = GetRouteKindMask();
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    RouteForEachSource(
        [&](cIVYRLotTripSource& source)
        {
            Sint32 cells[4] = {};
            source.GetCellRect(cells[0], cells[1], cells[2], cells[3]);
            const bool inside = cells[2] >= rect[0] && cells[0] <= rect[2] && cells[3] >= rect[1] &&
                                cells[1] <= rect[3];
            Float32 centre[3] = {};
            Float32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
            city->CellCenterToWorld(cells[0], cells[1], x0, z0);
            city->CellCenterToWorld(cells[2], cells[3], x1, z1);
            centre[0] = (x0 + x1) * 0.5f;
            centre[2] = (z0 + z1) * 0.5f;
            centre[1] = GetClampedAltitude(terrain, centre[0], centre[2]);
            for (const sVYRTripRequest& trip : source.GetTripRecords())
                if ((trip.flags & 0x08) && !(trip.flags & 0x02) &&
                    (inside || PathTouchesRect(trip, rect, second)))
                    BuildRoutePolyline(cells, trip, centre, second, kinds);
        });
    // The lines are drawn with the moving things, which a still view does not draw again by
    // itself.
    RouteRedrawView(GetView());
}

bool cVYRQueryTool::OnLegendNotify(cIKWWin* window, const KWWinMsg& msg)
{
    if (!window)
        return false;
    cIKWWin* legend = mpRouteLegend.get();
    if (msg.type == kRouteLegendShown && window->GetID() == kVYRQueryRouteLegendID)
    {
        KWWinSetChildToggleByID(window, kRouteFirstPathToggle, true);
        KWWinSetChildToggleByID(window, kRouteSecondPathToggle, false);
        return false;
    }
    if (msg.type != kKWWinMsgNotify || msg.word1 != kKWWinBtnMsgClicked)
        return false;
    const Uint32 id = static_cast<Uint32>(msg.word2);
    if (std::any_of(std::begin(kRouteToggles), std::end(kRouteToggles),
                    [id](const auto& toggle) { return toggle.first == id; }))
    {
        RefreshRouteOverlay();
        return false;
    }
    switch (id)
    {
        case kRouteFirstPathToggle:
        case kRouteSecondPathToggle:
            if (legend)
            {
                KWWinSetChildToggleByID(legend, kRouteFirstPathToggle, id == kRouteFirstPathToggle);
                KWWinSetChildToggleByID(legend, kRouteSecondPathToggle,
                                        id == kRouteSecondPathToggle);
            }
            RefreshRouteOverlay();
            break;
        case kRouteExpandButton:
            SetLegendCollapsed(false);
            break;
        case kRouteCollapseButton:
            SetLegendCollapsed(true);
            break;
        default:
            break;
    }
    return false;
}

bool cVYRQueryLegendListener::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != kKWWinGenHandlerIID && iid != kKWUnknownIID)
    {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

bool cVYRQueryLegendListener::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (mpTool && window && msg)
        mpTool->OnLegendNotify(window->GetWindow(), *msg);
    return false;
}
