#include "app/VYRServiceCache.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRPathInfoFactory.h"
#include "city/cVYRConstructionOccupant.h"
#include "framework/cKWMessage.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/VYRQueryTexts.h"
#include "gameui/query/cVYRQueryTool.h"
#include "render/VYRCurrentView.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "render/renderer/cVYR3DRender.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "simulation/tracts/VYRTractDevelopment.h"
#include "simulation/traffic/cVYRPathIterator.h"
#include "simulation/traffic/cVYRPathRecordWriter.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/city/FakeApp.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/AuraFixture.h"
#include "tests/simulation/LandValueSimulatorDefaults.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/TrafficRouteFixture.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cPXDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace
{

// The city view as the query tool reaches it: the occupant it points at and the texts it shows.
class cTrafficQueryView final : public cView3DWinPlain
{
public:
    Uint32 AddRef() override { return 2; }
    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(x);
        point[1] = 0.0f;
        point[2] = static_cast<Float32>(y);
        return x >= 0 && y >= 0;
    }
    bool PickAtHeight(Sint32 x, Sint32 y, Float32, Float32 (&point)[3]) override
    {
        return PickWorldPoint(x, y, point, 0);
    }
    Uint32 GetViewLevelValue() const override { return 1; }
    Uint32 GetZoom() const override { return zoom; }
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter* filter, cIVYROccupant** out) override
    {
        *out = nullptr;
        if (!pointed || (filter && !filter->IsOccupantIncluded(pointed)))
            return false;
        *out = pointed;
        pointed->AddRef();
        return true;
    }
    void SetToolTip(Uint32, Uint32, const cIKWString* title, const cIKWString* body,
                    Uint32) override
    {
        tipTitle = title ? title->ToChar() : "";
        tipBody = body ? body->ToChar() : "";
    }
    cIKWWin* GetWindow() override { return window; }
    cIVYROccupant* pointed = nullptr;
    cIKWWin* window = nullptr;
    Uint32 zoom = 0;
    std::string tipTitle;
    std::string tipBody;
};

class cPipeCounts final : public cPlumbingStandIn
{
public:
    Uint32 GetPipeCount() const override { return pipes; }
    Uint32 GetDistressedPipeCount() const override { return distressed; }
    Uint32 pipes = 0;
    Uint32 distressed = 0;
};

class cTrafficDebugApp final : public cFakeAppBase
{
public:
    bool GetDeveloperFlag() const override { return true; }
};

// Ground that rises one unit every 16 along x, with the sea at 2.
class cSlopeTerrain final : public cFakeTerrain
{
public:
    Float32 GetAltitude(Float32 x, Float32) const override { return x / 16.0f; }
    Float32 GetSeaLevel() const override { return 2.0f; }
};

// Connections to the neighbours that bring trips into the city.
class cTripNeighbors final : public cTrafficNeighbors
{
public:
    void GetConnections(cVYRNeighborConnectionList& out) override
    {
        out.clear();
        for (const cKWRefPtr<cVYRNeighborConnection>& connection : real)
            out.emplace_back(connection.get());
    }
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        for (const cKWRefPtr<cVYRNeighborConnection>& connection : real)
        {
            Sint32 cx = 0, cz = 0;
            connection->GetCell(cx, cz);
            if (connection->GetKind() == kind && cx == x && cz == z)
                return true;
        }
        return false;
    }
    // No region: no city is known beyond the edge.
    cIVYRRegionalCity* GetNeighborCityAt(Sint32, Sint32) override { return nullptr; }
    std::vector<cKWRefPtr<cVYRNeighborConnection>> real;
};

// The real traffic simulator with a road along z = 10 from x = 2 to 20, and the words of the
// query's texts.
class TrafficQuery : public cTrafficRouteTest
{
protected:
    void SetUp() override
    {
        cTrafficRouteTest::SetUp();
        RouteTunables();
        Traffic();
        RoadAlongX(2, 20, 10);
        city->subsystems[kVYRSubsystemTrafficSimulator] =
            static_cast<cIVYRTrafficSimulator*>(traffic.get());
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &neighbours;
        city->subsystems[kVYRSubsystemPlumbingSimulator] = &plumbing;
        city->subsystems[kVYRSubsystemTerrain] = &ground;
        CacheCitySubsystems();
        EXPECT_TRUE(
            manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
        EXPECT_TRUE(manager->AddSegment(texts));
        const std::pair<Uint32, const char*> words[] = {
            {0x6a5589d4, "Road"},       {0x4a5589f3, "Rail"},
            {0xaa5589fb, "Highway"},    {0x0a558a0a, "Pipe"},
            {0x8a558a10, "Subway"},     {0x2b8b39fe, "Walk"},
            {0x2b8b3a10, "Car"},        {0x8b8b3a1a, "Bus"},
            {0xab8b3a26, "Passenger"},  {0x4b8b4693, "Passenger train"},
            {0xcb8c5c08, "Freight"},    {0xab8b3a4a, "Subway riders"},
            {0x2baab5c0, "No traffic"}, {0x0baab7ff, "Residents"},
            {0x4baab823, "Visitors"},   {0xabaab83b, "Station users"},
            {0x8b8b3ab4, "Truck"},
        };
        for (const auto& [instance, text] : words)
            texts->Put({kKWTextResourceType, kVYRQueryTextGroup, instance}, TextBytes(text));
        VYRSetCachedView3DWin(&view);
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        view.pointed = nullptr;
        VYRSetCachedView3DWin(nullptr);
        neighbours.real.clear();
        for (eVYRCitySubsystem slot :
             {kVYRSubsystemTrafficSimulator, kVYRSubsystemNeighborsSimulator,
              kVYRSubsystemPlumbingSimulator, kVYRSubsystemTerrain})
            city->subsystems[slot] = nullptr;
        CacheCitySubsystems();
        manager->RemoveSegment(texts);
        cTrafficRouteTest::TearDown();
    }
    cVYRQueryTool& Start(Uint32 mode)
    {
        if (tool)
            tool->Shutdown();
        tool = new cVYRQueryTool(mode, 50);
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // Points the tool at the occupant and lets the hover delay run out.
    void HoverOver(cIVYROccupant* occupant)
    {
        view.pointed = occupant;
        view.tipTitle = view.tipBody = "?";
        tool->OnMouseMove(8, 8, 0);
        cKWRefPtr<cKWMessage> hover = KWCreateMessage(kVYRMessageQueryHoverTimer);
        tool->DoControlMessage(hover.get());
    }
    // A trip routed along the steps, counted unless the flags say otherwise.
    static sVYRTripRequest Trip(std::initializer_list<sRouteStep> route, Uint32 travellers,
                                Uint32 modes, Uint8 flags = 0x08)
    {
        sVYRTripRequest trip;
        trip.route = Record(route);
        trip.needed = travellers;
        trip.travelTypesUsed = modes;
        trip.flags = flags;
        trip.destX = 40;
        trip.destZ = 40;
        return trip;
    }
    cIVYROccupant& Building(Sint32 x, Sint32 z, std::vector<Uint32> groups)
    {
        cVYRBuildingOccupant& building = CivicBuilding(x, 0x7000 + x, 1, z);
        auto& occupant = static_cast<cIVYROccupant&>(building);
        SetPropertyUint32Array(occupant.GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
        return occupant;
    }
    std::vector<sVYRTripRequest>& TripsOf(cIVYROccupant& building)
    {
        return civicLots.of.at(&building)->GetTripSource()->GetTripRecords();
    }

    cTrafficQueryView view;
    cTripNeighbors neighbours;
    cPipeCounts plumbing;
    cSlopeTerrain ground;
    cKWRefPtr<cVYRQueryTool> tool;
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cTestSegment> texts{new cTestSegment(1)};
};

} // namespace

TEST_F(TrafficQuery, ANetworkPieceIsNamedByEachModesOwnOrder)
{
    constexpr Uint32 kRoad = 1u << 0, kRail = 1u << 1, kHighway = 1u << 2, kPipe = 1u << 4,
                     kPowerLine = 1u << 5;
    struct sCase
    {
        const char* what;
        Uint32 types;
        const char* queryTitle;
        const char* trafficTitle;
    };
    const sCase cases[] = {
        {"a road under a highway", kRoad | kHighway, "Highway", "Road"},
        {"rail", kRail, "Rail", "Rail"},
        {"a pipe has no traffic", kPipe, "Pipe", ""},
        {"a power line has no name", kPowerLine, "", ""},
    };
    Start(0);
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = Piece(c.types, 5, 10);
        HoverOver(piece->AsOccupant());
        cPXString title, body;
        tool->GetNetworkQueryText(title, body);
        EXPECT_STREQ(title.ToChar(), c.queryTitle) << c.what;
        EXPECT_STREQ(body.ToChar(), "") << c.what << ": no debug click, no pipe counts";
        title.FromChar("");
        tool->GetNetworkTrafficQueryText(title, body);
        EXPECT_STREQ(title.ToChar(), c.trafficTitle) << c.what;
        EXPECT_STREQ(body.ToChar(), "No traffic") << c.what;
    }
}

TEST_F(TrafficQuery, ARoadsBalloonListsTheVolumeOfEachModeOnIt)
{
    // Cars then walkers pass cell (5, 10) and (6, 10); the walkers come back the other way.
    const sVYRTrafficCellRect origin{1, 10, 1, 10};
    traffic->ApplyTripPath(Record({{4, 10, 1}, {5, 10, 1}, {6, 10, 1}}), 12, origin, 21, 10, 0, 3);
    traffic->ApplyTripPath(Record({{5, 10, 0}, {6, 10, 0}}), 3, origin, 21, 10, 2, 3);
    ASSERT_TRUE(traffic->PublishTurnCounts());
    Start(1);
    cKWRefPtr<cVYRNetworkOccupant> road = Piece(1u << 0, 5, 10);
    HoverOver(road->AsOccupant());
    EXPECT_EQ(view.tipTitle, "Road");
    EXPECT_EQ(view.tipBody, "Walk: 3\nCar: 12");

    // Rail lists passenger trains by their own name, then freight, and nothing of the street.
    traffic->ApplyTripPath(Record({{8, 10, 3}, {9, 10, 3}}), 4, origin, 21, 10, 0, 3);
    traffic->ApplyTripPath(Record({{8, 10, 5}, {9, 10, 5}}), 2, origin, 21, 10, 0, 3);
    traffic->ApplyTripPath(Record({{8, 10, 1}, {9, 10, 1}}), 9, origin, 21, 10, 0, 3);
    ASSERT_TRUE(traffic->PublishTurnCounts());
    cKWRefPtr<cVYRNetworkOccupant> rail = Piece(1u << 1, 8, 10);
    HoverOver(rail->AsOccupant());
    EXPECT_EQ(view.tipTitle, "Rail");
    EXPECT_EQ(view.tipBody, "Passenger train: 4\nFreight: 2");

    // A quiet road says so.
    cKWRefPtr<cVYRNetworkOccupant> quiet = Piece(1u << 0, 15, 10);
    HoverOver(quiet->AsOccupant());
    EXPECT_EQ(view.tipBody, "No traffic");
}

TEST_F(TrafficQuery, ADebugHoverOverAPipeCountsTheDistressedPipes)
{
    plumbing.pipes = 40;
    plumbing.distressed = 3;
    cKWKeyboardState keys;
    cKWRefPtr<KWWin> window(new KWWin(nullptr, &keys));
    view.window = window.get();
    cTrafficDebugApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    Start(0);
    cKWRefPtr<cVYRNetworkOccupant> pipe = Piece(1u << 4, 5, 12);
    cKWRefPtr<cVYRNetworkOccupant> road = Piece(1u << 0, 5, 10);
    for (Uint32 key : {0x10u, 0x11u, 0x12u})
        keys.KeyDown(key);
    HoverOver(pipe->AsOccupant());
    EXPECT_EQ(view.tipTitle, "Pipe");
    EXPECT_EQ(view.tipBody, "Distressed Pipes: 3 / 40\n");
    HoverOver(road->AsOccupant());
    EXPECT_EQ(view.tipBody, "") << "only a pipe has the counts";
    keys.KeyUp(0x11);
    HoverOver(pipe->AsOccupant());
    EXPECT_EQ(view.tipBody, "") << "all three keys make the debug click";
    tool->Shutdown();
    tool.Reset();
    view.window = nullptr;
    VYRClearServiceCache();
    CacheSystemServices();
    KWSetApplication(nullptr);
}

TEST_F(TrafficQuery, AHomesTripsCountEachTravellerByTheModesItUses)
{
    cIVYROccupant& home = Building(3, 11, {0x1000});
    TripsOf(home) = {
        // The walk to the bus stop is no mode of its own; a walk to the car is.
        Trip({{3, 10, 0}, {4, 10, 2}}, 5, (1u << 0) | (1u << 2)),
        Trip({{3, 10, 0}, {4, 10, 1}}, 7, (1u << 0) | (1u << 1)),
        // Not routed, and routed but loading nothing.
        Trip({{3, 10, 1}}, 100, 1u << 1, 0x00),
        Trip({{3, 10, 1}}, 100, 1u << 1, 0x08 | 0x02),
    };
    Start(1);
    HoverOver(&home);
    ASSERT_NE(tool->GetHoverTip(), nullptr);
    EXPECT_TRUE(tool->GetHoverTip()->IsVisible()) << "a building's text comes with its icon";
    cPXString title, body;
    Uint32 icon = 0;
    tool->GetBuildingTrafficQueryText(title, body, icon);
    EXPECT_STREQ(title.ToChar(), "Residents");
    EXPECT_EQ(icon, 0x14416208u);
    EXPECT_STREQ(body.ToChar(), "Walk: 7\nCar: 7\nBus: 5");
    EXPECT_EQ(tool->GetRouteKindFilter(), 1u);

    TripsOf(home).clear();
    body.FromChar("");
    tool->GetBuildingTrafficQueryText(title, body, icon);
    EXPECT_STREQ(body.ToChar(), "No traffic");
}

TEST_F(TrafficQuery, AnAreasTripsAreThoseOfItsLotAndThoseWhoseRoutesCrossIt)
{
    // The shop at (6, 11); its own lot sends a car trip, a home further on drives past it, a
    // neighbour's visitors drive through, and a home's subway route runs under it.
    cIVYROccupant& shop = Building(6, 11, {0x1001});
    cIVYROccupant& station = Building(6, 12, {0x1003});
    TripsOf(shop) = {Trip({{6, 10, 1}, {7, 10, 1}}, 2, 0)};
    cIVYROccupant& home = Building(12, 11, {0x1000});
    TripsOf(home) = {
        Trip({{12, 10, 0}, {11, 10, 1}, {6, 11, 1}, {5, 10, 1}}, 4, 0),
        Trip({{12, 10, 0}, {11, 12, 6}, {6, 12, 6}, {6, 11, 6}, {2, 12, 6}}, 9, 0),
        // Past the shop's row, never into its cell.
        Trip({{12, 10, 0}, {3, 10, 1}}, 50, 0),
    };
    cKWRefPtr<cVYRNeighborConnection> border(new cVYRNeighborConnection(2, -1, 11));
    border->GetTripSource()->GetTripRecords() = {
        Trip({{0, 11, 1}, {6, 11, 1}, {9, 11, 4}}, 6, 0),
    };
    neighbours.real.push_back(border);
    Start(1);
    HoverOver(&shop);
    cPXString title, body;
    Uint32 icon = 0;
    tool->GetBuildingTrafficQueryText(title, body, icon);
    EXPECT_STREQ(title.ToChar(), "Visitors");
    EXPECT_EQ(icon, 0x14416202u);
    // The shop's own car trip, the home's drive past with its walk to the car, and the
    // neighbour's delivery; the subway under the shop stops at no shop.
    EXPECT_STREQ(body.ToChar(), "Walk: 4\nCar: 12\nTruck: 6");

    // A station takes every kind of route: the subway's riders walked to it.
    HoverOver(&station);
    title.FromChar("");
    body.FromChar("");
    tool->GetBuildingTrafficQueryText(title, body, icon);
    EXPECT_EQ(tool->GetRouteKindFilter(), 3u);
    EXPECT_STREQ(title.ToChar(), "Visitors");
    EXPECT_EQ(icon, 0x14416209u);
    EXPECT_STREQ(body.ToChar(), "Subway riders: 9");

    // A lot whose workers have their jobs at the shop tells the shop's trips instead of its own.
    cIVYROccupant& office = Building(20, 30, {0x1001});
    TripsOf(office) = {Trip({{20, 29, 1}, {21, 29, 1}}, 3, 0)};
    auto& officeLot = static_cast<cVYRLot&>(*civicLots.of.at(&office));
    for (const auto& [destination, expected] :
         {std::pair<cIVYRLot*, const char*>{civicLots.of.at(&shop), "Walk: 4\nCar: 12\nTruck: 6"},
          std::pair<cIVYRLot*, const char*>{nullptr, "Car: 3"}})
    {
        officeLot.SetJobDestinationLot(destination);
        HoverOver(&office);
        title.FromChar("");
        body.FromChar("");
        tool->GetBuildingTrafficQueryText(title, body, icon);
        EXPECT_STREQ(body.ToChar(), expected) << destination;
    }
}

namespace
{

// One line of the route display, as the overlay keeps it.
struct sRouteLine
{
    Uint32 colour;
    Uint32 flags;
    Float32 height;
    std::vector<std::array<Float32, 3>> points;
};

// The cell centre (x, z) in world units, at the height.
std::array<Float32, 3> At(Sint32 x, Sint32 z, Float32 y)
{
    return {x * 16.0f + 8.0f, y, z * 16.0f + 8.0f};
}

class TrafficRoutes : public TrafficQuery
{
protected:
    // The lines drawn, in order of their first point along x then z.
    std::vector<sRouteLine> Lines() const
    {
        std::vector<sRouteLine> lines;
        const cVYRCellOverlay* overlay = tool ? tool->GetRouteOverlay() : nullptr;
        if (!overlay)
            return lines;
        for (const cVYRCellOverlay::sPath& path : overlay->GetPaths())
        {
            sRouteLine line{path.colour, path.flags, path.key, {}};
            for (const Vec3& p : path.points)
                line.points.push_back({p.x, p.y, p.z});
            lines.push_back(line);
        }
        std::stable_sort(lines.begin(), lines.end(),
                         [](const sRouteLine& a, const sRouteLine& b)
                         {
                             if (a.points.empty() || b.points.empty())
                                 return a.points.size() < b.points.size();
                             return std::make_pair(a.points[0][0], a.points[0][2]) <
                                    std::make_pair(b.points[0][0], b.points[0][2]);
                         });
        return lines;
    }
    // The opacities of the lines drawn, each once.
    std::set<Uint32> Alphas() const
    {
        std::set<Uint32> alphas;
        for (const sRouteLine& line : Lines())
            alphas.insert(line.colour >> 24);
        return alphas;
    }
    // An empty overlay for the polyline to draw into: no trip passes cell (60, 60).
    void EmptyOverlay()
    {
        Start(1);
        const Sint32 nowhere[4] = {60, 60, 60, 60};
        tool->RebuildRouteOverlay(nowhere);
        ASSERT_NE(tool->GetRouteOverlay(), nullptr);
        ASSERT_TRUE(Lines().empty());
    }
    void Draw(const sVYRTripRequest& trip, bool useSecondList = false, Uint32 kinds = ~0u)
    {
        const Sint32 source[4] = {4, 10, 4, 10};
        const Float32 centre[3] = {4 * 16.0f + 8.0f, 0.0f, 10 * 16.0f + 8.0f};
        tool->BuildRoutePolyline(source, trip, centre, useSecondList, kinds);
    }
};

} // namespace

TEST_F(TrafficRoutes, EachModeDrawsItsOwnLineFromCellToCell)
{
    EmptyOverlay();
    // Walk to the car, drive two cells, walk the rest to the destination at (10, 10); the ground
    // rises one unit a cell, and cars ride 3 above it.
    sVYRTripRequest trip = Trip({{5, 10, 0}, {6, 10, 0}, {7, 10, 1}, {8, 10, 1}, {9, 10, 0}}, 0, 0);
    trip.destX = 10;
    trip.destZ = 10;
    Draw(trip);
    std::vector<sRouteLine> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // A walk ends where the car takes over, at the car's height there.
    EXPECT_EQ(lines[0].points,
              (std::vector<std::array<Float32, 3>>{At(5, 10, 5.5f), At(7, 10, 10.5f)}));
    EXPECT_EQ(lines[0].colour, 0x3fff00d2u) << "no counted trip: alpha 63";
    EXPECT_EQ(lines[0].flags, 2u) << "the arrow at the end";
    EXPECT_EQ(lines[1].points,
              (std::vector<std::array<Float32, 3>>{At(7, 10, 10.5f), At(9, 10, 9.5f)}));
    EXPECT_EQ(lines[1].colour, 0x3f0cd21au);
    EXPECT_FLOAT_EQ(lines[1].height, 3.0f);
    // The last walk reaches the destination's centre at the height of its last point.
    EXPECT_EQ(lines[2].points,
              (std::vector<std::array<Float32, 3>>{At(9, 10, 9.5f), At(10, 10, 9.5f)}));

    // Without cars the walk still closes at the car's first cell; the drive adds nothing.
    tool->GetRouteOverlay()->Clear();
    Draw(trip, false, ~(1u << 1));
    lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points.back(), At(7, 10, 10.5f));
    EXPECT_EQ(lines[1].points.front(), At(9, 10, 9.5f));
}

TEST_F(TrafficRoutes, BusierPathsDrawMoreOpaque)
{
    EmptyOverlay();
    const std::pair<Uint32, Uint32> cases[] = {{0, 63}, {1, 111}, {2, 147}, {3, 174}, {200, 255}};
    for (const auto& [trips, alpha] : cases)
    {
        tool->GetRouteOverlay()->Clear();
        Draw(Trip({{5, 10, 1}}, trips, 0));
        ASSERT_FALSE(Lines().empty()) << trips;
        EXPECT_EQ(Lines()[0].colour >> 24, alpha) << trips << " trips";
    }
}

TEST_F(TrafficRoutes, TheOtherDirectionWalksTheReturnPathOrTheWayOutBackwards)
{
    EmptyOverlay();
    sVYRTripRequest trip = Trip({{5, 10, 1}, {6, 10, 1}}, 0, 0);
    trip.returnRoute = Record({{20, 12, 4}, {21, 12, 4}});
    trip.destX = 22;
    trip.destZ = 12;
    // With a path of its own back, the line runs from the destination to the source's centre.
    Draw(trip, true);
    std::vector<sRouteLine> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, 0x3f1ef5f0u) << "the freight style";
    EXPECT_EQ(lines[0].flags, 2u);
    EXPECT_EQ(lines[0].points.front(), At(20, 12, 20.5f));
    EXPECT_EQ(lines[0].points.back(), At(4, 10, 21.5f))
        << "ends at the given point, as high as the last step";

    // A trip without one walks out backwards, the arrow at the first point.
    trip.flags |= 0x01;
    tool->GetRouteOverlay()->Clear();
    Draw(trip, true);
    lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].flags, 1u);
    EXPECT_EQ(lines[0].points.front(), At(5, 10, 8.5f));
}

TEST_F(TrafficRoutes, DamagedStepsDrawNothing)
{
    EmptyOverlay();
    // A code past the travel modes ends the running line; the next car step starts anew.
    sVYRTripRequest trip = Trip({{5, 10, 1}, {6, 10, 12}, {7, 10, 1}}, 0, 0);
    trip.destX = 8;
    trip.destZ = 10;
    Draw(trip);
    std::vector<sRouteLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, (std::vector<std::array<Float32, 3>>{At(5, 10, 8.5f)}));
    EXPECT_EQ(lines[1].points,
              (std::vector<std::array<Float32, 3>>{At(7, 10, 10.5f), At(8, 10, 10.5f)}));
    EXPECT_EQ(cVYRQueryTool::PathModeMask(trip, false), 1u << 1) << "the bad code is no mode";

    // Steps beyond the city's 64 cells draw nothing there, nor the end outside it.
    tool->GetRouteOverlay()->Clear();
    trip = Trip({{62, 10, 0}, {63, 10, 1}, {64, 10, 0}, {65, 10, 0}}, 0, 0);
    trip.destX = 66;
    trip.destZ = 10;
    Draw(trip);
    lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].points, (std::vector<std::array<Float32, 3>>{At(63, 10, 66.5f)}));
}

TEST_F(TrafficRoutes, TheModeMaskAndTheGroundUnderARoute)
{
    const sVYRTripRequest walkAndSubway = Trip({{5, 10, 0}, {6, 10, 6}, {7, 10, 6}}, 0, 0);
    EXPECT_EQ(cVYRQueryTool::PathModeMask(walkAndSubway, false), 0x41u);
    EXPECT_EQ(cVYRQueryTool::PathModeMask(walkAndSubway, true), 0u) << "no return path";
    struct sCase
    {
        Float32 x, z, height;
    };
    // Points off the city read the height at its edge; the city is 64 cells of 16.
    for (const sCase& c : {sCase{-5.0f, 3.0f, 0.0f}, sCase{40.0f, -9.0f, 2.5f},
                           sCase{5000.0f, 0.0f, 64.0f}, sCase{1024.0f, 2000.0f, 64.0f}})
        EXPECT_FLOAT_EQ(cVYRQueryTool::GetClampedAltitude(&ground, c.x, c.z), c.height) << c.x;
}

TEST_F(TrafficRoutes, AClickedBuildingShowsTheTripsThroughItsLot)
{
    // Told apart by their opacity: the shop's own trip (63), a drive past it (111), a subway
    // under it (147) and a drive elsewhere (174).
    cIVYROccupant& shop = Building(6, 11, {0x1001});
    cIVYROccupant& station = Building(6, 12, {0x1003});
    TripsOf(shop) = {Trip({{6, 10, 1}, {7, 10, 1}}, 0, 0)};
    cIVYROccupant& home = Building(12, 11, {0x1000});
    TripsOf(home) = {
        Trip({{11, 11, 1}, {6, 11, 1}, {5, 11, 1}}, 1, 0),
        Trip({{11, 12, 6}, {6, 12, 6}, {6, 11, 6}, {5, 11, 6}}, 2, 0),
        Trip({{11, 10, 1}, {3, 10, 1}}, 3, 0),
    };
    Start(1);
    EXPECT_FALSE(tool->ShowRoutesOfPick()) << "nothing picked";
    HoverOver(&shop);
    EXPECT_TRUE(tool->OnMouseDown(8, 8, 0));
    ASSERT_NE(tool->GetRouteOverlay(), nullptr);
    EXPECT_EQ(Alphas(), (std::set<Uint32>{63, 111}));
    EXPECT_EQ(tool->GetQueryCellRect()[0], 6);
    EXPECT_EQ(tool->GetQueryCellRect()[3], 11);
    EXPECT_FLOAT_EQ(tool->GetRouteOverlay()->GetWidth(), 2.0f);

    // A transport building takes the subway too; the zoom narrows the lines.
    view.zoom = 5;
    HoverOver(&station);
    tool->OnMouseDown(8, 8, 0);
    EXPECT_EQ(Alphas(), (std::set<Uint32>{147}));
    EXPECT_EQ(tool->GetRouteKindFilter(), 3u);
    EXPECT_FLOAT_EQ(tool->GetRouteOverlay()->GetWidth(), 1.2f);

    // The lines follow the traffic as it changes.
    TripsOf(home)[2] = Trip({{11, 12, 2}, {6, 12, 2}}, 3, 0);
    view.zoom = 4;
    cKWRefPtr<cKWMessage> changed = KWCreateMessage(kMsgTrafficMapChanged);
    tool->DoControlMessage(changed.get());
    EXPECT_EQ(Alphas(), (std::set<Uint32>{147, 174}));
    EXPECT_FLOAT_EQ(tool->GetRouteOverlay()->GetWidth(), 1.4f);
}

// A lot whose workers have their jobs elsewhere shows the trips of that lot, from its cells;
// without one it shows its own.
TEST_F(TrafficRoutes, AClickedLotWithAJobDestinationShowsThatLotsTrips)
{
    cIVYROccupant& office = Building(6, 11, {0x1001});
    TripsOf(office) = {Trip({{6, 10, 1}, {7, 10, 1}}, 0, 0)};
    cIVYROccupant& works = Building(20, 30, {0x1001});
    TripsOf(works) = {Trip({{20, 29, 1}, {21, 29, 1}}, 2, 0)};
    auto& lot = static_cast<cVYRLot&>(*civicLots.of.at(&office));
    Start(1);
    struct sCase
    {
        cIVYRLot* destination;
        Sint32 x, z;
        std::set<Uint32> alphas;
    };
    for (const sCase& c : {sCase{civicLots.of.at(&works), 20, 30, {147}},
                           sCase{nullptr, 6, 11, {63}}})
    {
        lot.SetJobDestinationLot(c.destination);
        EXPECT_EQ(lot.GetJobDestinationLot(), c.destination);
        HoverOver(&office);
        tool->OnMouseDown(8, 8, 0);
        EXPECT_EQ(tool->GetQueryCellRect()[0], c.x) << c.destination;
        EXPECT_EQ(tool->GetQueryCellRect()[1], c.z) << c.destination;
        EXPECT_EQ(Alphas(), c.alphas) << c.destination;
    }
}

// A paused city's view draws no frame by itself: showing the lines and taking them away each
// ask the renderer for a whole new frame.
TEST_F(TrafficRoutes, ShownOrDroppedRoutesRedrawTheStillView)
{
    cIVYROccupant& shop = Building(6, 11, {0x1001});
    TripsOf(shop) = {Trip({{6, 10, 1}, {7, 10, 1}}, 0, 0)};
    cKWRefPtr<cVYR3DRender> shown(new cVYR3DRender());
    VYRSetCurrent3DRender(shown.get());
    Start(1);
    HoverOver(&shop);
    EXPECT_FALSE(shown->IsFullRedrawPending());
    EXPECT_TRUE(tool->OnMouseDown(8, 8, 0));
    ASSERT_NE(tool->GetRouteOverlay(), nullptr);
    EXPECT_TRUE(shown->IsRenderHook(tool->GetRouteOverlay()));
    EXPECT_TRUE(shown->IsFullRedrawPending()) << "the lines wait for something to move";
    cKWRefPtr<cVYR3DRender> dropped(new cVYR3DRender());
    VYRSetCurrent3DRender(dropped.get());
    HoverOver(nullptr);
    EXPECT_FALSE(tool->ShowRoutesOfPick());
    EXPECT_EQ(tool->GetRouteOverlay(), nullptr);
    EXPECT_TRUE(dropped->IsFullRedrawPending()) << "the lines stay until something moves";
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(TrafficRoutes, AClickedPieceWidensToItsFlaggedSide)
{
    cIVYROccupant& home = Building(12, 11, {0x1000});
    TripsOf(home) = {
        // Through the cell east of the piece, by car and by subway.
        Trip({{11, 10, 1}, {9, 10, 1}}, 1, 0),
        Trip({{11, 10, 6}, {9, 10, 6}}, 2, 0),
    };
    struct sCase
    {
        const char* what;
        Uint32 types;
        Uint32 sideWord;
        Sint32 rect[4];
        Uint32 filter;
        std::set<Uint32> alphas;
    };
    const sCase cases[] = {
        {"a road flagged on side 2", 1u << 0, 0x04u << 16, {8, 10, 9, 10}, 1, {111}},
        {"the first flagged side counts",
         1u << 0,
         (0x04u << 8) | (0x04u << 16),
         {8, 9, 8, 10},
         1,
         {}},
        {"a subway takes only its own kind", 1u << 7, 0x06u << 16, {8, 10, 9, 10}, 2, {147}},
        {"an unflagged piece is its own cell", 1u << 0, 0x02020202u, {8, 10, 8, 10}, 1, {}},
    };
    Start(1);
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = Piece(c.types, 8, 10);
        static_cast<cIVYRNetworkOccupant&>(*piece).SetEdgeWord(c.types == 1 ? 0 : 7, c.sideWord);
        HoverOver(piece->AsOccupant());
        EXPECT_TRUE(tool->ShowRoutesOfPick()) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(tool->GetQueryCellRect()[i], c.rect[i]) << c.what << " " << i;
        EXPECT_EQ(tool->GetRouteKindFilter(), c.filter) << c.what;
        EXPECT_EQ(Alphas(), c.alphas) << c.what;
    }
}

namespace
{

class cReportZones final : public cAuraZones
{
public:
    Sint32 GetZoneType(Sint32 x, Sint32 z) const override
    {
        const auto it = zoned.find({x, z});
        return it == zoned.end() ? 0 : it->second;
    }
    std::map<std::pair<Sint32, Sint32>, Sint32> zoned;
};

// The report goes to the current directory: each test runs in a folder of its own.
class CellReport : public TrafficQuery
{
protected:
    void SetUp() override
    {
        TrafficQuery::SetUp();
        previous = fs::current_path();
        folder = fs::temp_directory_path() / ("vh-cell-report-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        city->subsystems[kVYRSubsystemZoneManager] = &zones;
        city->subsystems[kVYRSubsystemOccupantManager] = occupants.get();
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
        city->subsystems[kVYRSubsystemZoneManager] = nullptr;
        city->subsystems[kVYRSubsystemOccupantManager] = &civicBuildings;
        CacheCitySubsystems();
        occupants->Shutdown();
        TrafficQuery::TearDown();
    }
    std::string Report() const
    {
        std::ifstream in(folder / "Query.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    cReportZones zones;
    // The real occupant manager over the city's 64 cells.
    cKWRefPtr<cVYROccupantManager> occupants = NewOccupantManager(64);
    fs::path previous;
    fs::path folder;
};

} // namespace

TEST_F(CellReport, TheReportOfARoadCellInOrder)
{
    // Cars pass (5, 10) along x both ways; the road piece there joins its west and east sides,
    // and a piece of a street under a power line lists neither.
    const sVYRTrafficCellRect origin{1, 10, 1, 10};
    traffic->ApplyTripPath(Record({{4, 10, 1}, {5, 10, 1}, {6, 10, 1}}), 12, origin, 21, 10, 2, 3);
    ASSERT_TRUE(traffic->PublishTurnCounts());
    cKWRefPtr<cVYRNetworkOccupant> road = Piece(1u << 0, 5, 10);
    static_cast<cIVYRNetworkOccupant&>(*road).SetEdgeWord(0, 0x00020002);
    cKWRefPtr<cVYRNetworkOccupant> wires = Piece((1u << 3) | (1u << 5), 5, 10);
    static_cast<cIVYRNetworkOccupant&>(*wires).SetEdgeWord(3, 0x02020202);
    ASSERT_TRUE(occupants->InsertOccupant(road->AsOccupant(), 0));
    ASSERT_TRUE(occupants->InsertOccupant(wires->AsOccupant(), 0));
    WriteCellQueryReport(5, 10);
    std::string text = Report();
    const std::string header = "\n|-----------------------------------------------------------\n"
                               "| Query info for cell (5, 10) on ";
    ASSERT_EQ(text.rfind(header, 0), 0u) << text;
    text.erase(0, text.find('\n', header.size()) + 1);
    std::string matrices;
    for (int type = 0; type <= 9; ++type)
    {
        matrices += "| Edge Density Matrix for travel type " + std::to_string(type) +
                    " (total = " + (type == 1 ? "12" : "0") + "):\n";
        // The turns from the west side to the east, out and back.
        if (type == 1)
            matrices += "|   0   0  12   0       0   0   0   0\n"
                        "|   0   0   0   0       0   0   0   0\n"
                        "|   0   0   0   0      12   0   0   0\n"
                        "|   0   0   0   0       0   0   0   0\n";
    }
    // Bare ground at (5, 10) with the slope rising one unit a cell; no zone, so no developer
    // section after the last rule.
    const std::string expected = "|-----------------------------------------------------------\n"
                                 "| Zoned: None\n"
                                 "| Altitude: 5.5\n"
                                 "| Land value, intrinsic: 0, total: 0 ()\n"
                                 "| Slope: 0.0\n"
                                 "| Powered: no\n"
                                 "| Watered: no\n";
    const size_t networks = expected.size();
    EXPECT_EQ(text.substr(0, networks), expected);
    const std::string lines = text.substr(networks, text.find("| Traffic") - networks);
    // The two pieces in the manager's order.
    EXPECT_TRUE(lines == "| Network: Road W E \n| Network: \n" ||
                lines == "| Network: \n| Network: Road W E \n")
        << lines;
    EXPECT_EQ(text.substr(text.find("| Traffic")),
              "| Traffic Volume: 0   Traffic Congestion: 0\n" + matrices +
                  "|-----------------------------------------------------------\n");
    occupants->RemoveOccupant(road->AsOccupant(), false, 0);
    occupants->RemoveOccupant(wires->AsOccupant(), false, 0);
}

TEST_F(CellReport, AVacantLotTellsItsFormerOccupantsAndItsBuilding)
{
    cIVYROccupant& home = Building(6, 11, {0x1000});
    cIVYRLot* lot = civicLots.of.at(&home);
    // Medium-wealth residents moved in and left for lack of water.
    lot->SetState(3, 2, 0);
    lot->SetState(4, 0, 3);
    lot->SetCondition(4);
    static_cast<cVYRBuildingOccupant&>(home).SetBoundingBox({6 * 16.0f + 2, 0, 11 * 16.0f + 2},
                                                            {7 * 16.0f - 2, 8, 12 * 16.0f - 2});
    ASSERT_TRUE(occupants->InsertOccupant(&home, 0));
    zones.zoned[{6, 11}] = 2;
    WriteCellQueryReport(6, 11);
    const std::string text = Report();
    EXPECT_NE(text.find("| Lot: (6, 11) 1x1, north-facing, state: vacant abandoned, "
                        "configuration: none\n"
                        "| Former occupants were medium wealth and vacated due to lack of water\n"
                        "| Jobs $0.0 $$0.0 $$$0.0 - Travel Jobs $0 $$0 $$$0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n| Building: "), std::string::npos) << text;
    EXPECT_NE(text.find("\n| Zoned: R##\n"), std::string::npos) << text;
    occupants->RemoveOccupant(&home, false, 0);
}

// A lot whose workers have their jobs on another lot names where that lot stands instead of
// the travel jobs.
TEST_F(CellReport, ALotWithAJobDestinationNamesItInsteadOfTheTravelJobs)
{
    cIVYROccupant& office = Building(6, 11, {0x1001});
    cIVYROccupant& works = Building(20, 30, {0x1001});
    auto& lot = static_cast<cVYRLot&>(*civicLots.of.at(&office));
    lot.SetState(3, 1, 0);
    ASSERT_TRUE(occupants->InsertOccupant(&office, 0));
    struct sCase
    {
        cIVYRLot* destination;
        const char* line;
    };
    for (const sCase& c :
         {sCase{civicLots.of.at(&works), "\n| Jobs $0.0 $$0.0 $$$0.0 -> (20, 30)\n"},
          sCase{nullptr, "\n| Jobs $0.0 $$0.0 $$$0.0 - Travel Jobs $0 $$0 $$$0\n"}})
    {
        lot.SetJobDestinationLot(c.destination);
        WriteCellQueryReport(6, 11);
        const std::string text = Report();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(text.find("Travel Jobs") != std::string::npos, c.destination == nullptr);
    }
    occupants->RemoveOccupant(&office, false, 0);
}

// A lot under construction names the stage its site has come to; without a site on the lot
// the report says so.
TEST_F(CellReport, ALotUnderConstructionTellsItsSitesStage)
{
    cIVYROccupant& home = Building(6, 11, {0x1000});
    cIVYRLot* lot = civicLots.of.at(&home);
    lot->SetState(2, 1, 0);
    static_cast<cVYRBuildingOccupant&>(home).SetBoundingBox({6 * 16.0f + 2, 0, 11 * 16.0f + 2},
                                                            {7 * 16.0f - 2, 8, 12 * 16.0f - 2});
    ASSERT_TRUE(occupants->InsertOccupant(&home, 0));
    WriteCellQueryReport(6, 11);
    EXPECT_NE(Report().find("| Construction occupant not found\n| Jobs "), std::string::npos)
        << Report();

    const cKWRefPtr<cVYRConstructionOccupant> site(static_cast<cVYRConstructionOccupant*>(
        static_cast<cIVYRConstructionOccupant*>(cVYRConstructionOccupant::Create())));
    site->SetLot(lot);
    ASSERT_TRUE(occupants->InsertOccupant(site->GetOccupant(), 0));
    WriteCellQueryReport(6, 11);
    const std::string text = Report();
    EXPECT_NE(text.find("state: constructing, configuration: none\n"
                        "| Construction occupant state: Build Base\n"
                        "| Jobs "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("not found"), std::string::npos) << text;
    occupants->RemoveOccupant(site->GetOccupant(), false, 0);
    site->Shutdown();
    occupants->RemoveOccupant(&home, false, 0);
}

TEST_F(CellReport, EachZoneFamilyListsItsDevelopers)
{
    struct sCase
    {
        Sint32 zone;
        size_t developers;
        const char* success;
    };
    for (const sCase& c : {sCase{1, 3, "R"}, sCase{5, 5, "C"}, sCase{9, 4, "I"},
                           sCase{0, 0, nullptr}, sCase{10, 0, nullptr}, sCase{14, 0, nullptr}})
    {
        zones.zoned[{3, 3}] = c.zone;
        WriteCellQueryReport(3, 3);
        const std::string text = Report();
        EXPECT_EQ(Count(text, "| Desirability equation for "), c.developers) << c.zone;
        EXPECT_EQ(Count(text, "| Last failed "), c.developers) << c.zone;
        const std::string rule = "|-----------------------------------------------------------\n";
        if (!c.success)
        {
            // The report ends with the rule after the matrices.
            EXPECT_EQ(text.substr(text.size() - rule.size() - 4, 4), "0):\n") << c.zone;
            continue;
        }
        // Each equation and failed build stands between spacers, the short rule between them
        // and the long rule after the last; the family's successful build between the two.
        const std::string success =
            std::string("| \n| Last successful ") + c.success + " build\n| \n" + rule;
        EXPECT_EQ(Count(text, success), 1u) << c.zone;
        EXPECT_EQ(Count(text, "| \n|----------------------------------------\n"),
                  2 * (c.developers - 1))
            << c.zone;
        EXPECT_EQ(text.substr(text.size() - rule.size() - 3), "| \n" + rule) << c.zone;
    }
    // A landfill tells its use, without a capacity as none of it.
    EXPECT_NE(Report().find("| Landfill use: 0 / 0 = 0%\n"), std::string::npos) << Report();
}

TEST_F(CellReport, EachReportReplacesTheLastAndTextGoesOutOnlyWhileOneIsWritten)
{
    QueryDumpPrintf("| dropped %d\n", 1);
    EXPECT_FALSE(fs::exists(folder / "Query.txt"));
    WriteCellQueryReport(1, 2);
    const std::string first = Report();
    ASSERT_NE(first.find("| Query info for cell (1, 2) on "), std::string::npos);
    QueryDumpPrintf("| dropped %d\n", 2);
    EXPECT_EQ(Report(), first) << "written after the report";
    WriteCellQueryReport(3, 4);
    const std::string second = Report();
    EXPECT_EQ(second.find("(1, 2)"), std::string::npos) << "the file holds only the last";
    EXPECT_EQ(Count(second, "| Query info for cell (3, 4) on "), 1u);
    EXPECT_EQ(second.find("dropped"), std::string::npos);
}

namespace
{

// The developers the building development simulator holds, by type.
class cReportDevelopers final : public cFakeCatalogue
{
public:
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 type) const override
    {
        const auto it = developers.find(type);
        return it == developers.end() ? nullptr : it->second.get();
    }
    const cIKWString& GetBuildingName(Uint32 id) override
    {
        static const cPXString kNone;
        const auto it = names.find(id);
        return it == names.end() ? kNone : it->second;
    }
    bool FindGrowthLock(const cIVYRGrowthDeveloper* developer, Sint32 x, Sint32 z, Uint8 slot,
                        Uint32& day) const override
    {
        const auto it = locks.find({developer, x, z, slot});
        if (it == locks.end())
            return false;
        day = it->second;
        return true;
    }
    Uint32 GetGrowthLockDays() const override { return lockDays; }
    std::map<Uint32, cKWRefPtr<cVYRGrowthDeveloper>> developers;
    std::map<Uint32, cPXString> names;
    std::map<std::tuple<const cIVYRGrowthDeveloper*, Sint32, Sint32, Uint8>, Uint32> locks;
    Uint32 lockDays = 0;
};

// Land of no value anywhere.
class cReportLandValue final : public cStandIn<cLandValueSimulatorDefaults>
{
public:
    Uint8 GetLandValue(Sint32, Sint32) const override { return 0; }
};

class Desirability : public CellReport
{
protected:
    void SetUp() override
    {
        CellReport::SetUp();
        previousBuildings = city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator];
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
        city->subsystems[kVYRSubsystemLandValueSimulator] = &land;
        previousClock = city->subsystems[kVYRSubsystemSimulator];
        city->subsystems[kVYRSubsystemSimulator] = &clock;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        for (auto& [type, developer] : buildings.developers)
            developer->Shutdown();
        buildings.developers.clear();
        city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = previousBuildings;
        city->subsystems[kVYRSubsystemLandValueSimulator] = nullptr;
        city->subsystems[kVYRSubsystemSimulator] = previousClock;
        CacheCitySubsystems();
        CellReport::TearDown();
    }
    // A developer of the type with the base value and the curves, each by its effect's property.
    cVYRGrowthDeveloper& Developer(Uint32 type, Sint32 base,
                                   const std::map<Uint32, std::vector<Float32>>& curves)
    {
        cKWRefPtr<cKWPropertyHolder> tuning(new cKWPropertyHolder());
        SetPropertyUint32(tuning, 0x21, type);
        SetPropertySint32(tuning, 0x87cd6357, base);
        // Tracts of four cells a side.
        SetPropertyUint8(tuning, 0x87cd6310, 4);
        for (const auto& [property, points] : curves)
            SetPropertyFloat32Array(tuning, property, points);
        cKWRefPtr<cVYRGrowthDeveloper> developer(new cVYRGrowthDeveloper());
        EXPECT_TRUE(developer->Init(tuning));
        buildings.developers[type] = developer;
        return *developer;
    }
    // The breakdown's lines as the report holds them, below the type's heading.
    std::string Breakdown(const std::string& heading)
    {
        const std::string text = Report();
        const size_t at = text.find(heading);
        if (at == std::string::npos)
            return text;
        const size_t from = at + heading.size();
        return text.substr(from, text.find("| \n", from) - from);
    }
    cReportDevelopers buildings;
    cReportLandValue land;
    // The city's date, which a growth lock's age is counted to.
    cFakeSimulator clock;
    cIVYRCitySubsystem* previousBuildings = nullptr;
    cIVYRCitySubsystem* previousClock = nullptr;
};

} // namespace

TEST_F(Desirability, EachTermOfTheEquationByTheDevelopersCurves)
{
    // R$ adds its land value (none here) plus 10, its slope's -3.7, and its trip length, where
    // no trip was measured: the longest, 255, through a curve of a tenth.
    Developer(0x1010, 25,
              {{0x87cd6340, {0.0f, 10.0f, 255.0f, 10.0f}},
               {0x87cd6398, {0.0f, -3.7f, 10.0f, -3.7f}},
               {0x87cd6347, {0.0f, 0.0f, 255.0f, 25.5f}}});
    // R$$ has no curves at all; R$$$ a transient curve only.
    Developer(0x1020, -7, {});
    Developer(0x1030, 3, {{0x87cd6397, {0.0f, 3.7f, 100.0f, 3.7f}}});
    zones.zoned[{37, 5}] = 1;
    WriteCellQueryReport(37, 5);
    const std::string tract = "|   \n"
                              "| As calculated last cycle for tract (9, 1)\n"
                              "|   Population:        0\n"
                              "|   Existing capacity: 0\n"
                              "|   Maximum capacity:  0\n"
                              "|   Desirability:      0\n";
    EXPECT_EQ(Breakdown("| Desirability equation for R$\n"),
              "|   desirability = base value: 25\n"
              "|   + land value effect, f(value: 0): 10\n"
              "|   + slope effect, f(value: 0.0): -3\n"
              "|   + R$ proximity effect (disabled)\n"
              "|   + R$$ proximity effect (disabled)\n"
              "|   + R$$$ proximity effect (disabled)\n"
              "|   + Co$$ proximity effect (disabled)\n"
              "|   + Co$$$ proximity effect (disabled)\n"
              "|   + park effect (disabled)\n"
              "|   + Air pollution effect (disabled)\n"
              "|   + Water pollution effect (disabled)\n"
              "|   + Garbage pollution effect (disabled)\n"
              "|   + Radiation pollution effect (disabled)\n"
              "|   + school effect (disabled)\n"
              "|   + hospital effect (disabled)\n"
              "|   + crime effect (disabled)\n"
              "|   + traffic effect (disabled)\n"
              "|   + trip length effect, f(255): 25\n"
              "|   + landmark effect (disabled)\n"
              "|   + Transient effect (disabled)\n"
              "|   = 57\n" +
                  tract);
    const std::string none = Breakdown("| Desirability equation for R$$\n");
    EXPECT_EQ(none.rfind("|   desirability = base value: -7\n", 0), 0u) << none;
    EXPECT_EQ(Count(none, "(disabled)\n"), 19u) << none;
    EXPECT_NE(none.find("|   = -7\n|   \n"), std::string::npos) << none;
    EXPECT_NE(Breakdown("| Desirability equation for R$$$\n")
                  .find("|   + transient effect, f(0): 3\n|   = 6\n"),
              std::string::npos);
}

TEST_F(Desirability, AYoungLockOfTheTractComesBeforeItsFigures)
{
    // Tracts of four cells: cell (37, 5) is tract (9, 1). Locks of another tract or another
    // developer are not this breakdown's.
    cVYRGrowthDeveloper& developer = Developer(0x1010, 4, {});
    const cIVYRGrowthDeveloper* key = &developer;
    const cIVYRGrowthDeveloper* other = &Developer(0x1020, 4, {});
    zones.zoned[{37, 5}] = 1;
    const Uint32 day = cPXDate(3, 9, 2001).GetDayNumber();
    const std::string locked = "|   \n"
                               "|   Growth was locked down on 3/9/2001 for 5 days\n";
    struct sCase
    {
        const char* what;
        std::vector<std::pair<Uint8, Uint32>> slots;
        Uint32 today;
        bool written;
    };
    const sCase cases[] = {
        {"no lock", {}, day, false},
        {"a lock on day 0", {{1, 0}}, day, false},
        {"locked today", {{1, day}}, day, true},
        {"an age below the duration", {{3, day}}, day + 4, true},
        {"an age at the duration", {{3, day}}, day + 5, false},
        {"a lock after today", {{3, day}}, day - 1, false},
        {"the last slot wins over an older one", {{2, day - 100}, {8, day}}, day + 1, true},
        {"the last slot wins over a younger one", {{1, day}, {7, day - 100}}, day + 1, false},
        {"a last slot on day 0 clears the lock", {{1, day}, {5, 0}}, day, false},
    };
    for (const sCase& c : cases)
    {
        buildings.locks.clear();
        for (const auto& [slot, lockDay] : c.slots)
            buildings.locks[{key, 9, 1, slot}] = lockDay;
        buildings.locks[{key, 9, 2, 1}] = day;
        buildings.locks[{other, 9, 1, 1}] = day;
        buildings.lockDays = 5;
        clock.date = cPXDateValue(c.today);
        WriteCellQueryReport(37, 5);
        const std::string text = Breakdown("| Desirability equation for R$\n");
        const size_t sum = text.find("|   = 4\n");
        ASSERT_NE(sum, std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(text.substr(sum), "|   = 4\n" + (c.written ? locked : "") +
                                        "|   \n"
                                        "| As calculated last cycle for tract (9, 1)\n"
                                        "|   Population:        0\n"
                                        "|   Existing capacity: 0\n"
                                        "|   Maximum capacity:  0\n"
                                        "|   Desirability:      0\n")
            << c.what;
    }
}

namespace
{

// A report written into memory through the report's own sink.
std::string DevelopmentText(const sVYRTractRequestLog* report)
{
    cBytesWriteStream stream;
    {
        const cVYRQueryTextSink sink(stream);
        DumpDevelopmentReport(report);
    }
    return std::string(stream.bytes.begin(), stream.bytes.end());
}

sVYRTractCandidate Candidate(Sint32 kind, Sint32 x, Float32 score)
{
    sVYRTractCandidate candidate;
    candidate.kind = kind;
    candidate.x = x;
    candidate.z = 7;
    candidate.width = 2;
    candidate.depth = 3;
    candidate.existingCapacity = 10;
    candidate.abandonedCapacity = 4;
    candidate.score = score;
    return candidate;
}

} // namespace

TEST_F(Desirability, ADevelopmentReportWithItsTableAndAttempts)
{
    EXPECT_EQ(DevelopmentText(nullptr), "") << "no report, no text";
    cVYRGrowthDeveloper& developer = Developer(0x3120, 0, {});
    buildings.buildings[0x7777] = {2, 3};
    buildings.values[0x7777] = 14;
    buildings.names[0x7777] = "Corner shop";
    sVYRTractRequestLog report;
    report.date = cPXDate(3, 9, 2001);
    report.developer = &developer;
    report.x = 9;
    report.z = 1;
    report.population = 40;
    report.existingCapacity = 30;
    report.maximumCapacity = 60;
    report.desirability = -12;
    report.constructionResources = 5;
    report.statistics[kVYRCheckGrowth][27] = 3;
    report.statistics[kVYRCheckBuilding][0] = 123456;
    std::string text = DevelopmentText(&report);
    std::string expected = "|   Zur date 3/9/2001\n"
                           "|   Developer type Cs$$\n"
                           "|   Tract (9, 1)\n"
                           "|   Population:             40\n"
                           "|   Existing capacity:      30\n"
                           "|   Maximum capacity:       60\n"
                           "|   Desirability:           -12\n"
                           "|   Construction Resources: 5\n"
                           "|   \n"
                           "|   " +
                           std::string(33, ' ') +
                           " _Grow_ _TOA__ _LPLC_ _LCLE_ _LCLA_ _LCLS_ _Bld__ _ILCS_ _ILS__ _IAL__ "
                           "__PB__ _ILCC_ _IBC__\n";
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    // 28 rows in code order of a right-aligned name and 13 cells of seven characters; without
    // attempts the table ends the report.
    std::vector<std::string> rows;
    for (size_t at = expected.size(); at < text.size();)
    {
        const size_t end = text.find('\n', at);
        rows.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(rows.size(), 28u);
    const std::string dots = "     . ";
    for (const std::string& row : rows)
        EXPECT_EQ(row.size(), 4 + 33 + 1 + 13 * 7u) << row;
    EXPECT_EQ(
        rows[0], "|                     unknown failure " +
                     [&]
                     {
                         std::string cells;
                         for (int i = 0; i < 12; ++i)
                             cells += dots;
                         return cells + "123456 ";
                     }());
    EXPECT_EQ(rows[27].substr(0, 4 + 33 + 1 + 7), "|                             success      3 ");
    EXPECT_EQ(rows[27].substr(4 + 33 + 1 + 7),
              [&]
              {
                  std::string cells;
                  for (int i = 0; i < 12; ++i)
                      cells += dots;
                  return cells;
              }());

    // An attempt with ten candidates writes them all; an eleventh is cut to an ellipsis. Kinds
    // past the four write no word, and the score is truncated.
    sVYRTractBuildAttempt attempt;
    attempt.lenient = true;
    attempt.wantedCapacityLow = 8;
    attempt.wantedCapacityHigh = 20;
    attempt.chosenBuilding = 0x7777;
    attempt.outcome = 27;
    attempt.candidates.push_back(Candidate(1, 0, 41.9f));
    attempt.candidates.push_back(Candidate(0, 1, -2.5f));
    attempt.candidates.push_back(Candidate(5, 2, 0.0f));
    for (Sint32 i = 3; i < 10; ++i)
        attempt.candidates.push_back(Candidate(2, i, 1.0f));
    report.attempts = {attempt};
    text = DevelopmentText(&report);
    const std::string attemptText = text.substr(text.find("|   \n|   Build attempt"));
    EXPECT_EQ(attemptText.substr(0, attemptText.find("|       Build new")),
              "|   \n"
              "|   Build attempt (not fussy):\n"
              "|     Lot sizes:\n"
              "|     Candidates (in order of preference):\n"
              "|       Refurbish (0, 7) 2x3, existing capacity 10 (+ 4 abandoned), score:41\n"
              "|        (1, 7) 2x3, existing capacity 10 (+ 4 abandoned), score:-2\n"
              "|        (2, 7) 2x3, existing capacity 10 (+ 4 abandoned), score:0\n");
    EXPECT_EQ(Count(attemptText, "|       Build new ("), 7u);
    EXPECT_EQ(attemptText.find("|       ...\n"), std::string::npos) << "ten are all written";
    EXPECT_NE(attemptText.find("|     Want building capacity [8, 20]. Selected Corner shop "
                               "(capacity 14)\n|     Outcome: success\n"),
              std::string::npos)
        << attemptText;

    report.attempts[0].candidates.push_back(Candidate(3, 10, 1.0f));
    report.attempts[0].chosenBuilding = 0;
    report.attempts[0].outcome = 28;
    report.attempts[0].lenient = false;
    text = DevelopmentText(&report);
    EXPECT_NE(text.find("|   Build attempt (fussy):\n"), std::string::npos);
    EXPECT_EQ(Count(text, "|       Aggregate"), 0u) << "the eleventh is not written";
    EXPECT_NE(text.find("score:1\n|       ...\n|     Want building capacity [8, 20]. Selected "
                        "unknown building (capacity 0)\n|     Outcome: \n"),
              std::string::npos)
        << text;
    // An id the tables do not know has no name and no capacity.
    report.attempts[0].chosenBuilding = 0x1234;
    EXPECT_NE(DevelopmentText(&report).find("Selected  (capacity 0)\n"), std::string::npos);

    cPXString name("kept");
    GetDevelopmentResultText(28, name);
    EXPECT_STREQ(name.ToChar(), "kept");
    GetDevelopmentResultText(21, name);
    EXPECT_STREQ(name.ToChar(), "poor roads");
}

namespace
{

constexpr Uint32 kLegendCarToggle = 0x4bb0f628;
constexpr Uint32 kLegendRailToggle = 0xabb0f639;
constexpr Uint32 kLegendFirstPath = 0xabb0f65f;
constexpr Uint32 kLegendSecondPath = 0xebb0f666;

// The view's window with the legend layout's two windows, every toggle on and the first path
// chosen, adopted by the tool.
class TrafficLegend : public TrafficRoutes
{
protected:
    void SetUp() override
    {
        TrafficRoutes::SetUp();
        window = new KWWin(nullptr, &keys);
        window->SetArea(0, 0, 640, 480);
        view.window = window.get();
        Start(1);
        cKWRefPtr<KWWin> root(new KWWin(nullptr, &keys));
        legend = new KWWin(nullptr, &keys);
        legend->SetID(kVYRQueryRouteLegendID);
        legend->SetArea(0, 0, 170, 120);
        root->AddChild(legend.get());
        collapsed = new KWWin(nullptr, &keys);
        collapsed->SetID(kVYRQueryCollapsedLegendID);
        collapsed->SetArea(0, 0, 60, 20);
        root->AddChild(collapsed.get());
        for (Uint32 id :
             {1u, 0x2bb0f616u, kLegendCarToggle, 0xebb0f630u, 0x4bb91326u, 0x6bb91318u, 0x2bb9131fu,
              kLegendRailToggle, 0x4c081783u, kLegendFirstPath, kLegendSecondPath})
        {
            cKWRefPtr<KWWinBtn> button(new KWWinBtn());
            button->SetID(id);
            legend->AddChild(button.get());
            KWWinSetChildToggleByID(legend.get(), id, id != kLegendSecondPath);
        }
        window->AddChild(root.get());
        tool->AdoptLegend(root.get());
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        view.window = nullptr;
        legend.Reset();
        collapsed.Reset();
        window.Reset();
        TrafficRoutes::TearDown();
    }
    // A click of the legend's control as its window tells it.
    void Click(Uint32 id)
    {
        KWWinMsg msg;
        msg.type = kKWWinMsgNotify;
        msg.word1 = kKWWinBtnMsgClicked;
        msg.word2 = id;
        tool->OnLegendNotify(legend.get(), msg);
    }
    void SetToggle(Uint32 id, bool on) { KWWinSetChildToggleByID(legend.get(), id, on); }
    cKWKeyboardState keys;
    cKWRefPtr<KWWin> window;
    cKWRefPtr<KWWin> legend;
    cKWRefPtr<KWWin> collapsed;
};

} // namespace

TEST_F(TrafficLegend, TheTogglesChooseTheKindsAndThePathDrawn)
{
    ASSERT_EQ(tool->GetRouteLegend(), legend.get());
    EXPECT_EQ(tool->GetRouteKindMask(), ~0u);
    SetToggle(kLegendRailToggle, false);
    EXPECT_EQ(tool->GetRouteKindMask(), ~((1u << 6) | (1u << 7))) << "both of the rail kinds";
    SetToggle(kLegendRailToggle, true);

    // A home's drive past the shop, whose way back is a bus ride.
    cIVYROccupant& shop = Building(6, 11, {0x1001});
    cIVYROccupant& home = Building(12, 11, {0x1000});
    sVYRTripRequest trip = Trip({{11, 11, 1}, {6, 11, 1}, {5, 11, 1}}, 1, 0);
    trip.returnRoute = Record({{5, 11, 2}, {6, 11, 2}, {11, 11, 2}});
    TripsOf(home) = {trip};
    HoverOver(&shop);
    tool->OnMouseDown(8, 8, 0);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0].colour & 0xffffff, 0x0cd21au) << "the car's way out";

    // The other path of the radio pair draws the way back, at once.
    Click(kLegendSecondPath);
    EXPECT_TRUE(KWWinGetChildToggleByID(legend.get(), kLegendSecondPath));
    EXPECT_FALSE(KWWinGetChildToggleByID(legend.get(), kLegendFirstPath));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0].colour & 0xffffff, 0x232bd8u) << "the bus back";

    // Unchecking the buses draws nothing of the trip.
    SetToggle(0xebb0f630, false);
    Click(0xebb0f630);
    EXPECT_TRUE(Lines().empty());
    Click(kLegendFirstPath);
    EXPECT_TRUE(KWWinGetChildToggleByID(legend.get(), kLegendFirstPath));
    EXPECT_FALSE(Lines().empty());

    // The legend's collapse and expand buttons swap the two windows.
    Click(0xebb91356);
    EXPECT_FALSE(legend->IsVisible());
    EXPECT_TRUE(collapsed->IsVisible());
    Click(0x4bb92c1f);
    EXPECT_TRUE(legend->IsVisible());
    EXPECT_FALSE(collapsed->IsVisible());

    // Shown anew, the legend starts from the first path.
    Click(kLegendSecondPath);
    KWWinMsg shown;
    shown.type = 0xa2bf8ad5;
    tool->OnLegendNotify(legend.get(), shown);
    EXPECT_TRUE(KWWinGetChildToggleByID(legend.get(), kLegendFirstPath));
    EXPECT_FALSE(KWWinGetChildToggleByID(legend.get(), kLegendSecondPath));

    // The tool going away takes its routes off.
    tool->Shutdown();
    EXPECT_EQ(tool->GetRouteOverlay(), nullptr);
}

TEST_F(TrafficRoutes, AFerryCrossingIsDrawnOverTheWaterBetweenItsTerminals)
{
    // Terminals on the shore at x = 5 and x = 9; the crossing from 9 to 5 runs over row 10.
    const auto terminal = [this](Uint8 x) -> sVYRFerryTerminal&
    {
        sVYRFerryTerminal made;
        made.entryX = made.lotX = x;
        made.entryZ = made.lotZ = 11;
        made.exitX = static_cast<Uint8>(x + 1);
        made.exitZ = 11;
        made.waterX = x;
        made.waterZ = 10;
        made.kind = 1;
        return traffic->EnterFerryTerminal(made);
    };
    sVYRFerryTerminal& west = terminal(5);
    sVYRFerryTerminal& east = terminal(9);
    sVYRFerryTerminalRoute& crossing = east.terminalRoutes.emplace_back();
    crossing.targetKey = VYRTrafficCellKey(west.entryX, west.entryZ);
    crossing.route = Record({{9, 10, 0}, {8, 10, 0}, {7, 10, 0}, {6, 10, 0}, {5, 10, 0}});
    EmptyOverlay();
    // A drive to the east terminal, the boat, and a drive on from the west one.
    sVYRTripRequest trip = Trip({{9, 11, 1}, {6, 11, 1}, {4, 11, 1}}, 0, 0);
    trip.destX = 3;
    trip.destZ = 11;
    const Sint32 source[4] = {12, 11, 12, 11};
    const Float32 centre[3] = {12 * 16.0f + 8.0f, 0.0f, 11 * 16.0f + 8.0f};
    for (const bool connections : {true, false})
    {
        tool->GetRouteOverlay()->Clear();
        tool->BuildRoutePolyline(source, trip, centre, false, connections ? ~0u : ~(1u << 31));
        std::vector<sRouteLine> lines = Lines();
        // Every second cell of the crossing at 0.2 over the sea at 2, in the connection colour.
        const auto boat = std::find_if(lines.begin(), lines.end(),
                                       [](const sRouteLine& line)
                                       { return (line.colour & 0xffffff) == 0xa800ffu; });
        ASSERT_EQ(boat != lines.end(), connections);
        if (connections)
        {
            EXPECT_EQ(boat->points, (std::vector<std::array<Float32, 3>>{
                                        At(9, 10, 2.2f), At(7, 10, 2.2f), At(5, 10, 2.2f)}));
            EXPECT_EQ(boat->colour >> 24, 63u);
            EXPECT_EQ(boat->flags, 0u);
            lines.erase(boat);
        }
        // The drive ends at the east terminal; the boat's landing starts the next.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].points,
                  (std::vector<std::array<Float32, 3>>{At(6, 11, 9.5f), At(3, 11, 7.5f)}));
        EXPECT_EQ(lines[1].points, (std::vector<std::array<Float32, 3>>{At(9, 11, 12.5f)}));
    }
}

namespace
{

constexpr Uint32 kTrackStraight = 0x5c10;
constexpr Uint32 kTrackTurn = 0x5c11;

// Car lanes (set 1) of a crossing of two straight roads, 2 off the middle, and a walkway (set
// 2) 6 off it going east. A point is written x, then z northwards, then the height.
const char* const kTrackStraightPaths = "VYRPATHS\n1.0\n5\n0\n"
                                        "1\n0\n0\n2\n2\n-8,2,0\n8,2,0\n"
                                        "1\n0\n2\n0\n2\n8,-2,0\n-8,-2,0\n"
                                        "1\n0\n1\n3\n2\n-2,8,0\n-2,-8,0\n"
                                        "1\n0\n3\n1\n2\n2,-8,0\n2,8,0\n"
                                        "2\n0\n0\n2\n2\n-8,6,0\n8,6,0\n";
// A bend from the west side to the south one and back, 16 long each way.
const char* const kTrackTurnPaths = "VYRPATHS\n1.0\n2\n0\n"
                                    "1\n0\n0\n3\n3\n-8,2,0\n-2,2,0\n-2,-8,0\n"
                                    "1\n0\n3\n0\n3\n2,-8,0\n2,-2,0\n-8,-2,0\n";

using tRoutePoints = std::vector<std::array<Float32, 3>>;

// Real road pieces with their lane sets, filed in a real traffic network map, under the routes.
class TrafficTracks : public TrafficRoutes
{
protected:
    void SetUp() override
    {
        TrafficRoutes::SetUp();
        const cKWRefPtr<cVYRPathInfoFactory> factory(static_cast<cVYRPathInfoFactory*>(
            static_cast<cIKWPersistResourceFactory*>(cVYRPathInfoFactory::Create())));
        EXPECT_TRUE(
            manager->RegisterFactory(kVYRPathInfoFactoryCID, kVYRPathInfoResourceType, factory));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kTrackStraight},
                   TextBytes(kTrackStraightPaths));
        paths->Put({kVYRPathInfoResourceType, kVYRPathInfoGroup, kTrackTurn},
                   TextBytes(kTrackTurnPaths));
        EXPECT_TRUE(manager->AddSegment(paths));
        map = new cVYRTrafficNetworkMap();
        ASSERT_TRUE(map->Init());
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = map.get();
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        map->Shutdown();
        map.Reset();
        laid.clear();
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = nullptr;
        CacheCitySubsystems();
        manager->RemoveSegment(paths);
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        TrafficRoutes::TearDown();
    }
    void Lay(Uint32 texture, Sint32 x, Sint32 z)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = Piece(1u << 0, x, z);
        piece->SetTexture(texture, 0);
        map->AddNetworkOccupant(static_cast<cIVYRNetworkOccupant*>(piece.get()), false);
        laid.push_back(piece);
    }
    // A step in every cell from x0 to x1 (either way) along z.
    static std::vector<Uint8> AlongX(Sint32 x0, Sint32 x1, Sint32 z, Uint8 code)
    {
        std::vector<Uint8> record;
        cVYRPathRecordWriter writer(record);
        const Sint32 way = x1 < x0 ? -1 : 1;
        for (Sint32 x = x0; x != x1 + way; x += way)
            writer.Add(x, z, code);
        writer.Close();
        return record;
    }
    // Points at x0, x0 + 16 ... x1, at the height and z.
    static tRoutePoints Lane(Sint32 x0, Sint32 x1, Float32 y, Float32 z)
    {
        tRoutePoints points;
        for (Sint32 x = x0; x <= x1; x += 16)
            points.push_back({static_cast<Float32>(x), y, z});
        return points;
    }
    static void ExpectPoints(const tRoutePoints& drawn, const tRoutePoints& expected,
                             const char* what)
    {
        ASSERT_EQ(drawn.size(), expected.size()) << what;
        for (size_t i = 0; i < drawn.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(drawn[i][k], expected[i][k], 1e-3f) << what << " point " << i;
    }

    cKWRefPtr<cTestSegment> paths{new cTestSegment(7)};
    cKWRefPtr<cVYRTrafficNetworkMap> map;
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> laid;
};

tRoutePoints operator+(tRoutePoints a, const tRoutePoints& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(TrafficTracks, AStraightRunFollowsItsLaneAndStartsAnewEveryEightCells)
{
    for (Sint32 x = 0; x < 20; ++x)
        Lay(kTrackStraight, x, 10);
    EmptyOverlay();
    sVYRTripRequest trip = Trip({}, 0, 0);
    trip.route = AlongX(0, 19, 10, 1);
    trip.destX = 20;
    trip.destZ = 10;
    const Sint32 source[4] = {0, 10, 0, 10};
    const Float32 centre[3] = {8.0f, 0.0f, 168.0f};
    tool->BuildRoutePolyline(source, trip, centre, false, ~0u);
    const std::vector<sRouteLine> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The eastbound lane lies 2 north of the middle, on the pieces at height 0, cars 3 above
    // it; the route starts at the source's centre over the ground (0.5 there) and the first and
    // last cells, whose other side is unknown, meet the lane at its middle.
    ExpectPoints(lines[0].points,
                 tRoutePoints{{8.0f, 3.5f, 168.0f}, {8.0f, 3.0f, 166.0f}} +
                     Lane(16, 128, 3.0f, 166.0f),
                 "cells 0 to 7");
    ExpectPoints(lines[1].points, Lane(128, 256, 3.0f, 166.0f), "cells 8 to 15");
    ExpectPoints(lines[2].points,
                 Lane(256, 304, 3.0f, 166.0f) +
                     tRoutePoints{{312.0f, 3.0f, 166.0f}, {328.0f, 3.0f, 168.0f}},
                 "cells 16 to 19 and the destination's centre");
    for (const sRouteLine& line : lines)
    {
        EXPECT_EQ(line.colour, 0x3f0cd21au);
        EXPECT_EQ(line.flags, 2u);
    }

    // Walkers take their own lane; without them in the mask the run draws nothing at all.
    tool->GetRouteOverlay()->Clear();
    trip.route = AlongX(0, 5, 10, 0);
    tool->BuildRoutePolyline(source, trip, centre, false, ~0u);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NEAR(Lines()[0].points[1][2], 162.0f, 1e-3f);
    EXPECT_NEAR(Lines()[0].points[1][1], 0.0f, 1e-3f);
    tool->GetRouteOverlay()->Clear();
    tool->BuildRoutePolyline(source, trip, centre, false, ~1u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TrafficTracks, ATurnGetsACornerAndTheWayOutBackwardsTakesTheOtherLanes)
{
    Lay(kTrackStraight, 4, 10);
    Lay(kTrackTurn, 5, 10);
    Lay(kTrackStraight, 5, 11);
    EmptyOverlay();
    // East into the bend at (5, 10), south out of it, to the destination at (5, 12).
    sVYRTripRequest trip = Trip({{4, 10, 1}, {5, 10, 1}, {5, 11, 1}}, 0, 0);
    trip.destX = 5;
    trip.destZ = 12;
    struct sCase
    {
        const char* what;
        Uint8 flags;
        bool useSecondList;
        Uint32 style;
        tRoutePoints points;
    };
    // The corner is half the lane's middle and a quarter of each of its ends.
    const sCase cases[] = {
        {"the way out",
         0x08,
         false,
         2,
         {{72.0f, 7.5f, 168.0f},
          {72.0f, 3.0f, 166.0f},
          {80.0f, 3.0f, 166.0f},
          {84.5f, 3.0f, 169.5f},
          {86.0f, 3.0f, 176.0f},
          {86.0f, 3.0f, 184.0f},
          {88.0f, 3.0f, 200.0f}}},
        {"walked backwards on the lanes the other way",
         0x09,
         true,
         1,
         {{72.0f, 7.5f, 168.0f},
          {72.0f, 3.0f, 170.0f},
          {80.0f, 3.0f, 170.0f},
          {86.5f, 3.0f, 171.5f},
          {90.0f, 3.0f, 176.0f},
          {90.0f, 3.0f, 184.0f},
          {88.0f, 3.0f, 200.0f}}},
    };
    for (const sCase& c : cases)
    {
        tool->GetRouteOverlay()->Clear();
        trip.flags = c.flags;
        Draw(trip, c.useSecondList);
        const std::vector<sRouteLine> lines = Lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].flags, c.style) << c.what;
        ExpectPoints(lines[0].points, c.points, c.what);
    }
}

TEST_F(TrafficTracks, ARouteThatBeginsOffTheCityDrawsOnlyItsOwnLine)
{
    // An earlier path's line stays as it was when the next one comes in from beyond the city's
    // east edge (64 cells) and drives west on the road with the kind it came with.
    Lay(kTrackStraight, 62, 10);
    Lay(kTrackStraight, 63, 10);
    EmptyOverlay();
    Draw(Trip({{5, 10, 4}, {6, 10, 4}}, 0, 0));
    const tRoutePoints earlier = Lines().at(0).points;
    sVYRTripRequest trip = Trip({}, 1, 0);
    trip.route = AlongX(65, 62, 10, 1);
    trip.destX = 61;
    trip.destZ = 10;
    Draw(trip);
    const std::vector<sRouteLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points, earlier);
    EXPECT_EQ(lines[1].colour >> 24, 111u);
    ExpectPoints(lines[1].points,
                 tRoutePoints{{1024.0f, 3.0f, 170.0f},
                              {1008.0f, 3.0f, 170.0f},
                              {1000.0f, 3.0f, 170.0f},
                              {984.0f, 3.0f, 168.0f}},
                 "from the city's edge along the westbound lane");

    // Nor does a way back from a destination beyond the edge start out there.
    tool->GetRouteOverlay()->Clear();
    trip.returnRoute = AlongX(63, 62, 10, 1);
    trip.destX = 70;
    Draw(trip, true);
    ASSERT_EQ(Lines().size(), 1u);
    ExpectPoints(Lines()[0].points,
                 tRoutePoints{{1016.0f, 3.0f, 170.0f},
                              {1008.0f, 3.0f, 170.0f},
                              {1000.0f, 3.0f, 170.0f},
                              {72.0f, 3.0f, 168.0f}},
                 "from the lane to the source's centre");
}

TEST(QueryTextSink, APieceIsCutAt511CharactersAndTheSinkEndsWithItsScope)
{
    const std::string name(600, 'n');
    cBytesWriteStream outer;
    cBytesWriteStream inner;
    {
        const cVYRQueryTextSink first(outer);
        QueryDumpPrintf("| Building: %s\n", name.c_str());
        {
            const cVYRQueryTextSink second(inner);
            QueryDumpPrintf("%s", "inner");
        }
        QueryDumpPrintf("%d\n", 7);
    }
    QueryDumpPrintf("%s", "after");
    const std::string text(outer.bytes.begin(), outer.bytes.end());
    // The long piece loses its end, line end included; the next piece goes on where it stopped.
    EXPECT_EQ(text, "| Building: " + std::string(511 - 12, 'n') + "7\n");
    EXPECT_EQ(std::string(inner.bytes.begin(), inner.bytes.end()), "inner");
}

TEST_F(CellReport, ARoadAcrossTheEdgeNamesWhereItLeads)
{
    // A road on the city's first column runs west out of the city; a rail there has no
    // connection.
    cKWRefPtr<cVYRNetworkOccupant> road = Piece((1u << 0) | (1u << 1), 0, 10);
    static_cast<cIVYRNetworkOccupant&>(*road).SetEdgeWord(0, 0x00020002);
    static_cast<cIVYRNetworkOccupant&>(*road).SetEdgeWord(1, 0x00020002);
    ASSERT_TRUE(occupants->InsertOccupant(road->AsOccupant(), 0));
    neighbours.real.push_back(new cVYRNeighborConnection(2, -1, 10));
    WriteCellQueryReport(0, 10);
    EXPECT_NE(Report().find("\n| Network: Road W -> PellNation E Rail W E \n"), std::string::npos)
        << Report();
    occupants->RemoveOccupant(road->AsOccupant(), false, 0);
}
