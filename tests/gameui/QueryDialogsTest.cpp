// The dialogs a query click opens for a cell rather than a building: the airport, seaport and
// landfill zones' dialogs and the dialogs of the connections to the neighbour cities, built
// from the data set's layouts and run by the window manager, opened by the real query tool.

#include "app/VYRServiceCache.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRZurGrid.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "framework/cKWMessage.h"
#include "gameui/query/VYRQueryCellDialogs.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryWindow.h"
#include "gameui/query/cVYRQueryTool.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "region/cVYRRegionalCity.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRAirportDeveloper.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "tests/city/FakeApp.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/networks/PowerLineFixture.h"
#include "tests/simulation/AirportDeveloperDefaults.h"
#include "tests/simulation/NeighborStandIns.h"
#include "tests/simulation/cTestTrafficSimulator.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinByID.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr Uint32 kRoadOne = 0xca566f94;
constexpr Uint32 kRoadTwo = 0xaa5e14cc;
constexpr Uint32 kPieceSound = 0xaa1dd397;

using cDialogApp = cModalListApp;

// A deal with a partner: its type, amount, money a month and whether it is active.
class cTestDeal final : public cDealStandIn
{
public:
    cTestDeal(Uint32 type, cIVYRRegionalCity* partner, Sint32 quantity, Sint64 money, bool live)
        : type(type), partner(partner), quantity(quantity), money(money), live(live)
    {
    }
    cIVYRRegionalCity* GetPartnerCity() const override { return partner; }
    Uint32 GetDealType() const override { return type; }
    Sint32 GetQuantity() const override { return quantity; }
    Sint64 GetMonthlyAmount() const override { return money; }
    bool HasAnyFlag(Uint32 mask) const override { return live && (mask & kVYRDealActive); }
    Uint32 type;
    cIVYRRegionalCity* partner;
    Sint32 quantity;
    Sint64 money;
    bool live;
};

// The connections at outside cells, the cities behind them and the deals with those cities.
class cDialogNeighbours final : public cNeighborsStandIn
{
public:
    struct sConnection
    {
        Uint32 kind;
        Sint32 x;
        Sint32 z;
        cIVYRRegionalCity* city;
    };
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        for (const sConnection& c : connections)
            if (c.kind == kind && c.x == x && c.z == z)
                return true;
        return false;
    }
    cIVYRRegionalCity* GetNeighborCityAt(Sint32 x, Sint32 z) override
    {
        for (const sConnection& c : connections)
            if (c.x == x && c.z == z)
                return c.city;
        return nullptr;
    }
    void GetDealsOfTypeWithCity(Uint32 type, cIVYRRegionalCity* city,
                                cVYRNeighborDealList& out) override
    {
        out.clear();
        for (cTestDeal& deal : deals)
            if (deal.type == type && deal.partner == city)
                out.push_back(cKWRefPtr<cIVYRNeighborDeal>(&deal));
    }
    std::vector<sConnection> connections;
    std::vector<cTestDeal> deals;
};

class cDialogPort final : public cStandIn<cAirportDeveloperDefaults>
{
public:
    Uint32 GetTotalUsage() const override { return 1; }
    bool GetPortUsageAndCapacity(cIVYRLot* lot, Uint32& usage, Uint32& capacity) override
    {
        usage = used;
        capacity = room;
        return lot != nullptr;
    }
    Sint64 GetPortFunding(cIVYRLot* lot) override { return lot ? cost : 0; }
    Uint32 used = 0;
    Uint32 room = 0;
    Sint64 cost = 0;
};

// The traffic on the cells as a byte grid.
class cGridTraffic final : public cZoneDevTraffic
{
public:
    cIVYRZurGridUint8* GetTrafficVolumeByteGrid() const override { return volume.get(); }
    cKWRefPtr<cVYRZurGrid<Uint8>> volume{new cVYRZurGrid<Uint8>()};
};

class cDialogAura final : public cStandIn<cIVYRAuraSimulator>
{
public:
    Sint8 GetAuraAtCell(Sint32, Sint32) override { return 0; }
    void AddTransientEffectOfKind(Float32, Float32, Uint32) override {}
    void AddTransientEffect(Float32, Float32, Float32, Float32) override {}
    Sint8 GetCityAura() override { return average; }
    Sint8 GetHighestAura(Sint32*, Sint32*) override { return 0; }
    Sint8 GetLowestAura(Sint32*, Sint32*) override { return 0; }
    void EndStrike(Uint32) override {}
    cIVYRZurGridSint8* GetAuraGrid() override { return nullptr; }
    cIVYRZurGridSint8* GetTransientGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return nullptr; }
    Sint8 average = 0;
};

class cHeardTool final : public cVYRQueryTool
{
public:
    cHeardTool() : cVYRQueryTool(0, 50) {}
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

class cSoundLog final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 id, Uint32 a, Uint32, Uint32, Uint32) override
    {
        // Command 1 plays an interface sound once.
        if (id == 1)
            started.push_back(a);
        return true;
    }
    std::vector<Uint32> started;
};

// The tool city with the window manager, the data set's layouts, the neighbours and the ports.
class QueryDialogs : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        manager = new cTestBaseWinMgr();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1024, 768);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(layouts.get());
        frameWork.AddSystemService(sounds.get());
        frameWork.AddSystemService(tickMessages.get());
        ASSERT_TRUE(layouts->parser->Init());
        CacheAppServices();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemNeighborsSimulator] = &neighbours;
        s[kVYRSubsystemAirportDeveloper] = &airport;
        s[kVYRSubsystemTrafficSimulator] = &cellTraffic;
        CacheCitySubsystems();
        cellTraffic.volume->Init();
        cellTraffic.volume->SetCellSize(1);
        VYRSetCachedView3DWin(&view);
        for (const char* name : {"Ostwald", "Mirrow"})
        {
            cities.emplace_back(new cVYRRegionalCity());
            cities.back()->SetCityName(cPXString(name));
        }
        tool = new cHeardTool();
        view.current = tool.get();
        ASSERT_TRUE(tool->Init());
    }
    void TearDown() override
    {
        tool->Shutdown();
        view.current = nullptr;
        view.pointed = nullptr;
        tool.Reset();
        testCity->subsystems[kVYRSubsystemNeighborsSimulator] = nullptr;
        testCity->subsystems[kVYRSubsystemAirportDeveloper] = nullptr;
        testCity->subsystems[kVYRSubsystemTrafficSimulator] = &traffic;
        cellTraffic.volume->Shutdown();
        manager->DestroyPendingWindows();
        frameWork.RemoveSystemService(tickMessages.get());
        frameWork.RemoveSystemService(sounds.get());
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(comBefore);
        cToolCityTest::TearDown();
    }
    // A road piece standing on the cell.
    cIVYROccupant* Road(Sint32 x, Sint32 z, Uint32 types = VYRNetworkTypeBit(0))
    {
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        const Float32 x0 = x * 16.0f, z0 = z * 16.0f;
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        static_cast<cIVYRNetworkOccupant&>(*piece).SetFlags(types);
        SetPropertyUint32(piece->AsOccupant()->GetPropertyHolder(), kPieceSound, kPieceSound);
        pieces.push_back(piece);
        return piece->AsOccupant();
    }
    // The player's acts inside each modal run; the run ends with the code the window posted,
    // or -1.
    void DuringRun(std::function<void(cIKWWin*)> act)
    {
        manager->modalLoop = [this, act](cIKWWin* window)
        {
            ++runs;
            act(window);
            for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
                if ((*it)[0] == kKWWinMsgEndModal)
                    return Sint32(Uint32((*it)[2]));
            return -1;
        };
    }
    void Click(cIVYROccupant* occupant, Sint32 x, Sint32 z)
    {
        view.pointed = occupant;
        tool->heard.clear();
        tool->OnMouseDown(cToolView::At(x), cToolView::At(z), 0);
        view.pointed = nullptr;
    }
    static std::string Caption(cIKWWin* window, Uint32 id)
    {
        cIKWWin* field = window->FindWindowByID(id);
        return field ? field->GetCaption().ToChar() : "(none)";
    }
    static void Press(cIKWWin* window, Uint32 button)
    {
        window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    }
    cIVYRRegionalCity* City(size_t i) { return cities[i].get(); }

    cKWRefPtr<cKWTickMessageServer> tickMessages{new cKWTickMessageServer()};
    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cDialogApp app;
    cDialogNeighbours neighbours;
    cDialogPort airport;
    cGridTraffic cellTraffic;
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cDataLayoutService> layouts{new cDataLayoutService({
        {kRoadOne, "query-road-connection.txt"},
        {kRoadTwo, "query-road-connections.txt"},
        {0xea566a49, "query-transit-connection.txt"},
        {0x4a5e7ed3, "query-transit-connections.txt"},
        {0x4a566c14, "query-power-connection.txt"},
        {0x8a5e7bd2, "query-power-connections.txt"},
        {0x4a566d6e, "query-pipe-connection.txt"},
        {0x2a5e7490, "query-pipe-connections.txt"},
        {0x6a561b3a, "query-airport-zone.txt"},
        {0x4a562da5, "query-seaport-zone.txt"},
        {0xaa561f93, "query-landfill-zone.txt"},
        {0xabb0120f, "query-route-legend.txt"},
    })};
    cKWRefPtr<cSoundLog> sounds{new cSoundLog()};
    cKWRefPtr<cHeardTool> tool;
    std::vector<cKWRefPtr<cVYRRegionalCity>> cities;
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> pieces;
    int runs = 0;
};

} // namespace

// A piece's kind comes from the networks it carries, the later pair of the order winning; its
// dialog's layout from the kind and whether one or two connections run beside it.
TEST_F(QueryDialogs, TheConnectionKindTakesTheLastMatchAndPicksTheLayout)
{
    const struct
    {
        std::vector<Uint32> types;
        Uint32 kind;
    } kinds[] = {
        {{0}, 2},   {{11}, 10},  {{11, 0}, 2}, {{0, 1}, 1}, {{6, 4}, 5}, {{9}, 11},
        {{12}, 12}, {{2, 7}, 6}, {{8}, 7},     {{3}, 0},    {{}, 0},
    };
    for (const auto& test : kinds)
    {
        Uint32 mask = 0;
        for (Uint32 type : test.types)
            mask |= VYRNetworkTypeBit(type);
        EXPECT_EQ(VYRConnectionKindOf(Road(3, 3, mask)), test.kind) << std::hex << mask;
    }
    EXPECT_EQ(VYRConnectionKindOf(nullptr), 0u);
    const struct
    {
        Uint32 kind;
        Uint32 count;
        Uint32 layout;
    } layoutsByKind[] = {
        {1, 1, 0xea566a49}, {11, 2, 0x4a5e7ed3}, {2, 1, kRoadOne},   {12, 2, kRoadTwo},
        {4, 1, 0x4a566c14}, {4, 2, 0x8a5e7bd2},  {5, 1, 0x4a566d6e}, {5, 2, 0x2a5e7490},
        {9, 1, 0},          {2, 0, 0},           {2, 3, 0},
    };
    for (const auto& test : layoutsByKind)
        EXPECT_EQ(VYRConnectionDialogLayout(test.kind, test.count), test.layout)
            << test.kind << " x" << test.count;
}

// A click on a road at the city's west edge with a connection just beyond it opens the road's
// one-connection dialog: the neighbour's name, the traffic on the edge cell and the garbage
// deal that runs there. After it closes the plain query sound follows, the piece lying in no
// special zone.
TEST_F(QueryDialogs, AnEdgeRoadOpensItsConnectionDialogThenThePlainSound)
{
    neighbours.connections.push_back({kVYRConnectionRoad, -1, 7, City(0)});
    neighbours.deals.emplace_back(kNeighborDealExportGarbage, City(0), 40, 75, true);
    cellTraffic.volume->SetCellValue(0, 7, 51);
    PutText(kVYRQueryTextGroup, 0xca5d4f33, "Yes");
    PutText(kVYRQueryTextGroup, 0x8a5d4f4b, "Sending");
    cIKWWin* shown = nullptr;
    DuringRun(
        [&](cIKWWin* window)
        {
            shown = window;
            const sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
            EXPECT_EQ(registry.window, window);
            EXPECT_EQ(registry.walk, &FillCellDialogWalk);
            ASSERT_NE(registry.firstData, nullptr);
            const auto* record = static_cast<const sVYRCellFieldRecord*>(registry.firstData);
            EXPECT_EQ(record->x, -1);
            EXPECT_EQ(record->z, 7);
            EXPECT_EQ(record->idOffset, 0u);
            EXPECT_EQ(record->connectionType, kVYRConnectionRoad);
            EXPECT_EQ(registry.secondData, nullptr);
            EXPECT_EQ(Caption(window, 0x104b), "Ostwald");
            EXPECT_EQ(Caption(window, 0x104d), "20%");
            EXPECT_EQ(Caption(window, 0x104e), "Yes");
            EXPECT_EQ(Caption(window, 0x1069), "Sending");
            EXPECT_EQ(Caption(window, 0x1066), "40");
            EXPECT_EQ(Caption(window, 0x1068), "\u00a775");
            Press(window, 0);
        });
    Click(Road(0, 7), 0, 7);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(app.modal, std::vector<cIKWWin*>{shown});
    EXPECT_EQ(app.ended, std::vector<cIKWWin*>{shown});
    EXPECT_EQ(tool->heard, std::vector<Uint32>{kVYRQueryPlainSoundID});
    EXPECT_EQ(VYRQueryDialogRegistry().window, nullptr);
    EXPECT_EQ(VYRQueryDialogRegistry().firstData, nullptr);
}

// A corner piece with connections on both outside sides takes the two-connection layout: the
// second connection fills the fields 0x200 above the first's, and the ten-day refresh through
// the tool walks both records.
TEST_F(QueryDialogs, TwoConnectionsFillTheSecondFieldsAndRefreshBoth)
{
    neighbours.connections.push_back({kVYRConnectionRoad, -1, 0, City(0)});
    neighbours.connections.push_back({kVYRConnectionRoad, 0, -1, City(1)});
    DuringRun(
        [&](cIKWWin* window)
        {
            EXPECT_EQ(Caption(window, 0x104b), "Ostwald");
            EXPECT_EQ(Caption(window, 0x124b), "Mirrow");
            const sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
            ASSERT_NE(registry.secondData, nullptr);
            EXPECT_EQ(static_cast<const sVYRCellFieldRecord*>(registry.secondData)->idOffset,
                      0x200u);
            cities[1]->SetCityName(cPXString("Mirrow Vale"));
            simulator.date.SetDayNumber(20);
            cKWRefPtr<cKWMessage> day = KWCreateMessage(kVYRMessageZurNewDay);
            messages->Send(day.get());
            EXPECT_EQ(Caption(window, 0x124b), "Mirrow Vale");
            Press(window, 0);
        });
    Click(Road(0, 0), 0, 0);
    EXPECT_EQ(runs, 1);
}

// No dialog opens for a piece away from the edge, one without a connection beside it, one
// whose network has no connection kind, or a second connection of another kind.
TEST_F(QueryDialogs, NoConnectionDialogAwayFromTheEdgeOrWithoutAMatchingConnection)
{
    neighbours.connections.push_back({kVYRConnectionRoad, -1, 9, City(0)});
    neighbours.connections.push_back({kVYRConnectionRail, -1, 12, City(0)});
    DuringRun([&](cIKWWin* window) { Press(window, 0); });
    const struct
    {
        Sint32 x;
        Sint32 z;
        Uint32 types;
        int runs;
    } cases[] = {
        {1, 9, VYRNetworkTypeBit(0), 0},  {0, 10, VYRNetworkTypeBit(0), 0},
        {0, 9, VYRNetworkTypeBit(3), 0},  {0, 12, VYRNetworkTypeBit(0), 0},
        {0, 12, VYRNetworkTypeBit(1), 1}, {0, 9, VYRNetworkTypeBit(0), 1},
    };
    for (const auto& test : cases)
    {
        runs = 0;
        Click(Road(test.x, test.z, test.types), test.x, test.z);
        EXPECT_EQ(runs, test.runs) << test.x << "," << test.z << " " << std::hex << test.types;
        EXPECT_EQ(tool->heard, std::vector<Uint32>{kVYRQueryPlainSoundID});
    }
    EXPECT_FALSE(ShowConnectionDialog(nullptr));
}

// The deal fields by what the neighbours know: a connection carrying no resource says no deal
// and leaves the figures empty; deals only of the resource's second kind give the second
// direction; an inactive deal is no deal; without a neighbour city the name says so and the
// deal fields keep the layout's text.
TEST_F(QueryDialogs, TheDealFieldsFollowTheDealsWithTheNeighbour)
{
    PutText(kVYRQueryTextGroup, 0xca5d4f33, "Yes");
    PutText(kVYRQueryTextGroup, 0x6a5d4f37, "No");
    PutText(kVYRQueryTextGroup, 0x6a5d4f54, "Selling");
    PutText(kVYRQueryTextGroup, 0x0a5d4f4f, "Buying");
    PutText(0x6a231eaa, 0x0a8e15f9, "Nobody");
    struct sCase
    {
        const char* what;
        Uint32 type;
        bool city;
        std::vector<cTestDeal> deals;
        std::map<Uint32, std::string> shown;
    };
    const std::vector<sCase> cases = {
        {"no resource",
         kVYRConnectionSubway,
         true,
         {},
         {{0x104b, "Ostwald"}, {0x104e, "No"}, {0x1069, ""}, {0x1066, ""}, {0x1068, "\u00a70"}}},
        {"second kind",
         kVYRConnectionPowerLine,
         true,
         {{kNeighborDealSellPower, nullptr, 12, 30, false},
          {kNeighborDealSellPower, nullptr, 9, 20, true}},
         {{0x104e, "Yes"}, {0x1069, "Selling"}, {0x1066, "9"}, {0x1068, "\u00a720"}}},
        {"first kind wins",
         kVYRConnectionPowerLine,
         true,
         {{kNeighborDealBuyPower, nullptr, 5, 8, true},
          {kNeighborDealSellPower, nullptr, 9, 20, true}},
         {{0x1069, "Buying"}, {0x1066, "5"}}},
        {"inactive",
         kVYRConnectionPowerLine,
         true,
         {{kNeighborDealBuyPower, nullptr, 5, 8, false}},
         {{0x104e, "No"}, {0x1069, ""}, {0x1066, ""}, {0x1068, "\u00a70"}}},
        {"no city",
         kVYRConnectionPowerLine,
         false,
         {},
         {{0x104b, "Nobody"}, {0x104e, "-"}, {0x1066, ""}, {0x1068, "\u00a70"}}},
    };
    for (const sCase& c : cases)
    {
        neighbours.connections = {{c.type, -1, 4, c.city ? City(0) : nullptr}};
        neighbours.deals = c.deals;
        for (cTestDeal& deal : neighbours.deals)
            deal.partner = City(0);
        cKWRefPtr<cIKWWin> window;
        window.Attach(
            CreateWindowFromLayout(cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, kRoadOne),
                                   nullptr, kVYRQueryWindowID));
        ASSERT_TRUE(window);
        sVYRCellFieldRecord record{-1, 4, 0, c.type};
        VYRWalkQueryFields(window.get(), &FillCellDialogWalk, &record);
        for (const auto& [id, text] : c.shown)
            EXPECT_EQ(Caption(window.get(), id), text) << c.what << " " << std::hex << id;
        manager->DestroyWindow(window.get());
    }
}

// The dispatcher always lets the walk go on, also for a field it filled and for an id that is
// no field of a cell dialog; a connection field is filled at its id raised by the offset.
TEST_F(QueryDialogs, TheDispatcherAlwaysLetsTheWalkGoOn)
{
    neighbours.connections = {{kVYRConnectionRoad, -1, 4, City(0)}};
    cKWRefPtr<cIKWWin> window;
    window.Attach(
        CreateWindowFromLayout(cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, kRoadTwo),
                               nullptr, kVYRQueryWindowID));
    ASSERT_TRUE(window);
    const sVYRCellFieldRecord second{-1, 4, 0x200, kVYRConnectionRoad};
    for (const Uint32 id : {0x104bu, 0x1050u, 0x124bu, 0u})
        EXPECT_FALSE(DispatchCellField(window.get(), id, true, second)) << std::hex << id;
    EXPECT_EQ(Caption(window.get(), 0x124b), "Ostwald");
    EXPECT_EQ(Caption(window.get(), 0x104b), "-") << "only the raised id is filled";
    manager->DestroyWindow(window.get());
}

// An empty cell of the airport zone opens the airport's dialog; a building of the zone without
// a window of its own opens it once for the building's cell, with the lot's figures, and
// nothing more for the ground point and no plain sound.
TEST_F(QueryDialogs, AnAirportCellOpensTheZoneDialogOnce)
{
    ASSERT_TRUE(Zone({20, 20, 23, 23}, 11));
    airport.used = 120;
    airport.room = 300;
    airport.cost = 950;
    std::vector<std::map<Uint32, std::string>> seen;
    DuringRun(
        [&](cIKWWin* window)
        {
            seen.push_back({{0x107b, Caption(window, 0x107b)},
                            {0x107c, Caption(window, 0x107c)},
                            {0x1013, Caption(window, 0x1013)}});
            EXPECT_EQ(VYRQueryDialogRegistry().walk, &FillCellDialogWalk);
            Press(window, 1);
        });
    Click(nullptr, 21, 21);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0][0x107b], "-") << "an empty zone cell has no lot to count";
    EXPECT_TRUE(tool->heard.empty());

    cIVYROccupant* hangar =
        BuiltLot({22, 22, 22, 22}, kVYRLotStateOccupied)->GetBuilding()->GetOccupant();
    Click(hangar, 22, 22);
    ASSERT_EQ(seen.size(), 2u) << "one dialog for the building, none for the ground";
    EXPECT_EQ(seen[1][0x107b], "120");
    EXPECT_EQ(seen[1][0x107c], "300");
    EXPECT_EQ(seen[1][0x1013], "\u00a7950");
    EXPECT_TRUE(tool->heard.empty());
    EXPECT_EQ(VYRQueryDialogRegistry().window, nullptr);
}

// The landfill's dialog plays its own sound as it opens; a zone dialog answers whether it was
// closed with OK; a layout the data set lacks opens nothing.
TEST_F(QueryDialogs, TheLandfillDialogSoundsAndAnswersItsClosingCode)
{
    for (const Uint32 button : {0u, 1u})
    {
        DuringRun([&](cIKWWin* window) { Press(window, button); });
        sounds->started.clear();
        EXPECT_EQ(ShowZoneDialog(14, 30, 30), button == 0) << button;
        EXPECT_EQ(sounds->started, std::vector<Uint32>{kVYRLandfillDialogSoundID});
    }
    runs = 0;
    EXPECT_FALSE(ShowZoneDialog(0x2a4a5fff, 30, 30));
    EXPECT_EQ(runs, 0);
}

// The lot's sum of its occupants' first list element stays within int32 and shows no debt;
// a cell without a lot shows 0.
TEST_F(QueryDialogs, TheLotsPropertySumSaturatesAndShowsNoDebt)
{
    constexpr Uint32 kSumLayout = 0x2a4a5ff0;
    layouts->scripts[kSumLayout] =
        "<LEGACY clsid=KWWinGen id=0x10000005 area=(0,0,200,40) winflag_visible=yes>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinText id=0x1012 area=(4,4,196,24) caption=\"-\">\n"
        "</CHILDREN>\n";
    const struct
    {
        Sint32 first;
        Sint32 second;
        const char* shown;
    } cases[] = {
        {2000000000, 2000000000, "2147483647"},
        {-2000000000, -2000000000, "0"},
        {-7, 2, "0"},
        {40, 2, "42"},
    };
    Sint32 x = 2;
    for (const auto& test : cases)
    {
        cIVYRLot* lot = BuiltLot({x, 40, x + 1, 40}, kVYRLotStateOccupied);
        SetPropertySint32Array(lot->GetBuilding()->GetOccupant()->GetPropertyHolder(), 0x27812851,
                               {test.first, 9});
        cKWRefPtr<cTestOccupant> shed(new cTestOccupant((x + 1) * 16.0f + 4, 40 * 16.0f + 4,
                                                        (x + 1) * 16.0f + 12, 40 * 16.0f + 12));
        SetPropertySint32Array(shed->GetPropertyHolder(), 0x27812851, {test.second});
        ASSERT_TRUE(occupants->InsertOccupant(shed, 0));
        cKWRefPtr<cIKWWin> window;
        window.Attach(
            CreateWindowFromLayout(cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, kSumLayout),
                                   nullptr, kVYRQueryWindowID));
        ASSERT_TRUE(window);
        sVYRCellFieldRecord record{x + 1, 40, 0x200, 0};
        VYRWalkQueryFields(window.get(), &FillCellDialogWalk, &record);
        EXPECT_EQ(Caption(window.get(), 0x1012), test.shown) << test.first << " " << test.second;
        record = {x, 44, 0x200, 0};
        VYRWalkQueryFields(window.get(), &FillCellDialogWalk, &record);
        EXPECT_EQ(Caption(window.get(), 0x1012), "0") << "no lot";
        manager->DestroyWindow(window.get());
        occupants->RemoveOccupant(shed, false, 0);
        x += 3;
    }
}

// The city-wide aura shows through a curve: the identity without the curve property (below 0
// it holds its first point), the exemplar's pairs with it, 0 where the pairs make no number. A
// building's window takes the curve of its own exemplar; a zone dialog that of the city's
// fixed exemplar, and shows nothing while that is missing.
TEST_F(QueryDialogs, TheAuraFiguresGoThroughTheirCurve)
{
    constexpr Uint32 kAuraLayout = 0x2a4a5ff1;
    layouts->scripts[kAuraLayout] =
        "<LEGACY clsid=KWWinGen id=0x10000005 area=(0,0,200,60) winflag_visible=yes>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinText id=0x1014 area=(4,4,196,24) caption=\"-\">\n"
        "<LEGACY clsid=KWWinText id=0x106b area=(4,30,196,50) caption=\"-\">\n"
        "</CHILDREN>\n";
    cDialogAura aura;
    gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = &aura;
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const struct
    {
        Sint8 average;
        std::vector<Float32> curve;
        const char* shown;
    } cases[] = {
        {-20, {}, "0"},
        {100, {}, "100"},
        {100, {0, 0, 200, 50}, "25"},
        {-100, {-50, -10, 50, 10}, "-10"},
        {40, {0, nan, 100, nan}, "0"},
    };
    cKWRefPtr<cKWExemplar> city(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284a, 0x67cd5fa1, 0xca270e9d);
    city->SetKey(key);
    for (const bool loaded : {false, true})
    {
        if (loaded)
            ASSERT_TRUE(resources->AddResourceWithKey(key, city));
        for (const auto& test : cases)
        {
            aura.average = test.average;
            const cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
                static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
            cIVYROccupant* house = static_cast<cIVYROccupant*>(building.get());
            for (cIKWPropertyHolder* set : {house->GetPropertyHolder(), city->GetPropertySet()})
            {
                set->RemoveProperty(kVYRAuraCurveProperty, false);
                if (!test.curve.empty())
                    SetPropertyFloat32Array(set, kVYRAuraCurveProperty, test.curve);
            }
            cKWRefPtr<cIKWWin> window;
            window.Attach(CreateWindowFromLayout(
                cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, kAuraLayout), nullptr,
                kVYRQueryWindowID));
            ASSERT_TRUE(window);
            VYRWalkQueryFields(window.get(), &FillQueryFields, house);
            EXPECT_EQ(Caption(window.get(), 0x106b), test.shown) << int(test.average);
            sVYRCellFieldRecord record{50, 50, 0x200, 0};
            VYRWalkQueryFields(window.get(), &FillCellDialogWalk, &record);
            EXPECT_EQ(Caption(window.get(), 0x1014), loaded ? test.shown : "-")
                << int(test.average) << " " << loaded;
            manager->DestroyWindow(window.get());
        }
    }
    gVYRCachedCitySubsystems[kVYRSubsystemAuraSimulator] = nullptr;
}

// A power pole at the edge opens the power line's dialog with the power deal; the pole is no
// building, so nothing more is played or opened for the ground under it. Away from the edge
// it opens nothing.
TEST_F(QueryDialogs, AnEdgePoleOpensThePowerLineDialogAndNothingMore)
{
    neighbours.connections.push_back({kVYRConnectionPowerLine, 5, -1, City(1)});
    neighbours.deals.emplace_back(kNeighborDealBuyPower, City(1), 300, 120, true);
    std::vector<std::string> names;
    DuringRun(
        [&](cIKWWin* window)
        {
            names.push_back(Caption(window, 0x104b));
            EXPECT_EQ(Caption(window, 0x1066), "300");
            EXPECT_EQ(static_cast<const sVYRCellFieldRecord*>(VYRQueryDialogRegistry().firstData)
                          ->connectionType,
                      kVYRConnectionPowerLine);
            Press(window, 0);
        });
    const cKWRefPtr<cVYRPowerPoleOccupant> pole = MakeTestPole(5, 0);
    Click(static_cast<cIVYROccupant*>(pole.get()), 5, 0);
    EXPECT_EQ(names, std::vector<std::string>{"Mirrow"});
    EXPECT_TRUE(tool->heard.empty());
    const cKWRefPtr<cVYRPowerPoleOccupant> inside = MakeTestPole(5, 1);
    Click(static_cast<cIVYROccupant*>(inside.get()), 5, 1);
    EXPECT_EQ(names.size(), 1u);
}

// Every dialog the click can open is in the data set, its window under the id the dialogs take
// and with the fields its kind fills: a two-connection dialog has the second connection's
// fields 0x200 above the first's.
TEST_F(QueryDialogs, TheDataSetHasEveryDialogWithItsFields)
{
    const auto fields = [&](Uint32 layout, std::vector<Uint32> ids)
    {
        cKWRefPtr<cIKWWin> window;
        window.Attach(
            CreateWindowFromLayout(cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, layout),
                                   nullptr, kVYRQueryWindowID));
        ASSERT_TRUE(window) << std::hex << layout;
        for (const Uint32 id : ids)
            EXPECT_NE(window->FindWindowByID(id), nullptr) << std::hex << layout << " " << id;
        manager->DestroyWindow(window.get());
    };
    fields(0x6a561b3a, {0x107b, 0x107c, 0x1013});
    fields(0x4a562da5, {0x107d, 0x107e, 0x1078});
    fields(0xaa561f93, {0x1028});
    const struct
    {
        Uint32 kind;
        std::vector<Uint32> ids;
    } kinds[] = {
        {kVYRConnectionRail, {0x104b, 0x104d}},
        {kVYRConnectionRoad, {0x104b, 0x104d, 0x104e, 0x1066, 0x1068, 0x1069}},
        {kVYRConnectionPowerLine, {0x104b, 0x104e, 0x1066, 0x1068, 0x1069}},
        {kVYRConnectionPipe, {0x104b, 0x104e, 0x1066, 0x1068, 0x1069}},
    };
    for (const auto& test : kinds)
    {
        fields(VYRConnectionDialogLayout(test.kind, 1), test.ids);
        std::vector<Uint32> both = test.ids;
        for (const Uint32 id : test.ids)
            both.push_back(id + 0x200);
        fields(VYRConnectionDialogLayout(test.kind, 2), both);
    }
}

// The traffic query loads the data set's route legend into the view's top right corner with
// every kind of traffic shown and the way out chosen: a legend whose toggles started off would
// hide every route. Its folded form waits hidden at the same corner.
TEST_F(QueryDialogs, TheTrafficQuerysLegendFromTheDataSetShowsEveryKindOfTraffic)
{
    cIKWWin* main = manager->GetMainWindow();
    view.window = main;
    const cKWRefPtr<cVYRQueryTool> traffic(new cVYRQueryTool(1, 50));
    ASSERT_TRUE(traffic->Init());
    cIKWWin* legend = traffic->GetRouteLegend();
    cIKWWin* folded = traffic->GetCollapsedLegend();
    ASSERT_NE(legend, nullptr);
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(legend->GetParent(), main);
    EXPECT_TRUE(legend->IsVisible());
    EXPECT_EQ(legend->GetRight(), main->GetWidth() - 2);
    EXPECT_EQ(legend->GetTop(), 2);
    EXPECT_FALSE(folded->IsVisible());
    EXPECT_EQ(folded->GetRight(), legend->GetRight());
    EXPECT_EQ(traffic->GetRouteKindMask(), ~0u);
    EXPECT_TRUE(KWWinGetChildToggleByID(legend, 0xabb0f65f)) << "the way out";
    EXPECT_FALSE(KWWinGetChildToggleByID(legend, 0xebb0f666)) << "the way back";
    EXPECT_NE(legend->FindWindowByID(0xebb91356), nullptr) << "the fold button";
    EXPECT_NE(folded->FindWindowByID(0x4bb92c1f), nullptr) << "the unfold button";
    traffic->Shutdown();
    view.window = nullptr;
}

// With the debug click the report is written for the cell under the cursor after a zone
// dialog of bare ground, but not once the zone dialog has answered a building.
TEST_F(QueryDialogs, ADebugClickWritesNoReportOnceAZoneDialogAnsweredTheBuilding)
{
    ASSERT_TRUE(Zone({20, 20, 23, 23}, 11));
    cIVYROccupant* hangar =
        BuiltLot({22, 22, 22, 22}, kVYRLotStateOccupied)->GetBuilding()->GetOccupant();
    const fs::path previous = fs::current_path();
    const fs::path folder =
        fs::temp_directory_path() / ("vh-query-dialogs-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    DuringRun([&](cIKWWin* window) { Press(window, 0); });
    const struct
    {
        cIVYROccupant* pointed;
        Sint32 cell;
        bool report;
    } cases[] = {{hangar, 22, false}, {nullptr, 21, true}};
    for (const auto& test : cases)
    {
        fs::remove(folder / "Query.txt");
        runs = 0;
        view.pointed = test.pointed;
        tool->RunCellQuery(cToolView::At(test.cell), cToolView::At(test.cell), true);
        view.pointed = nullptr;
        EXPECT_EQ(runs, 1) << test.cell;
        std::ifstream in(folder / "Query.txt", std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        const std::string cell =
            "(" + std::to_string(test.cell) + ", " + std::to_string(test.cell) + ")";
        EXPECT_EQ(text.find(cell) != std::string::npos, test.report) << text;
    }
    fs::current_path(previous);
    fs::remove_all(folder);
}
