#include "app/VYRServiceCache.h"
#include "framework/cKWMessage.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/cVYRQueryTool.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "simulation/VYRTripRequest.h"
#include "simulation/neighbours/cVYRNeighborConnection.h"
#include "tests/city/FakeApp.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/PlumbingStandIn.h"
#include "tests/simulation/TrafficRouteFixture.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cKWKeyboardState.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// The city view as the query tool reaches it: the occupant it points at and the texts it shows.
class cTrafficQueryView final : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool Pick(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        point[0] = static_cast<Float32>(x);
        point[1] = 0.0f;
        point[2] = static_cast<Float32>(y);
        return x >= 0 && y >= 0;
    }
    bool PickAtHeight(Sint32 x, Sint32 y, Float32, Float32 (&point)[3]) override
    {
        return Pick(x, y, point, 0);
    }
    void SetPointerText(Uint32, Sint32, Sint32, const cIKWString&, Uint32) override {}
    void ClearPointerText(Uint32) override {}
    void SetCostDisplay(bool) override {}
    void ShowCost(Sint64) override {}
    cVYRViewInputControl* GetCurrentInputControl() const override { return nullptr; }
    bool PopInputControl(bool) override { return false; }
    void OnControlDragBegin() override {}
    Uint32 GetCameraRotation() const override { return 0; }
    Uint32 GetViewMode() const override { return 1; }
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
        CacheCitySubsystems();
        EXPECT_TRUE(
            manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
        EXPECT_TRUE(manager->AddSegment(texts));
        const std::pair<Uint32, const char*> words[] = {
            {0x6a5589d4, "Road"},      {0x4a5589f3, "Rail"},     {0xaa5589fb, "Highway"},
            {0x0a558a0a, "Pipe"},      {0x8a558a10, "Subway"},   {0x2b8b39fe, "Walk"},
            {0x2b8b3a10, "Car"},       {0x8b8b3a1a, "Bus"},      {0xab8b3a26, "Passenger"},
            {0x4b8b4693, "Passenger train"}, {0xcb8c5c08, "Freight"}, {0xab8b3a4a, "Subway riders"},
            {0x2baab5c0, "No traffic"}, {0x0baab7ff, "Residents"}, {0x4baab823, "Visitors"},
            {0xabaab83b, "Station users"}, {0x8b8b3ab4, "Truck"},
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
        for (eVYRCitySubsystem slot : {kVYRSubsystemTrafficSimulator,
                                       kVYRSubsystemNeighborsSimulator,
                                       kVYRSubsystemPlumbingSimulator})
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
}
