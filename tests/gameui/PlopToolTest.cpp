#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/cIVYRLot.h"
#include "city/cVYRPropManager.h"
#include "gameui/tools/cVYRLotHasBuildingFilter.h"
#include "gameui/tools/cVYRPlopDemolitionFilter.h"
#include "gameui/tools/cVYRPlopLotFilter.h"
#include "gameui/tools/cVYRPlopTool.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "tests/advisors/TutorialSystemDefaults.h"
#include "tests/city/OccupantFixture.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/simulation/EffectsStandIn.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "ui/services/cPXWinKeyAccelerator.h"
#include "ui/window/KWWin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kPlopLot = 0x5100;
constexpr Uint32 kPlopOtherLot = 0x5200;
constexpr Uint32 kPlopBuilding = 0x7770;
constexpr Sint64 kPlopBaseCost = 400;
constexpr Sint64 kPlopSiteCost = 30;
constexpr Uint32 kPlopTextGroup = cVYRPlopTool::kTextGroup;
constexpr Uint32 kPlopKeyCW = 0x21;
constexpr Uint32 kPlopKeyCCW = 0x22;

// Builds on a new lot when asked to, and prices every site alike.
class cPlopLotDeveloper final : public cFakeLotDeveloper
{
public:
    bool DevelopLot(cIVYRLot* lot, cIVYRLotConfiguration* configuration, Uint32 buildingId,
                    bool withConstruction) override
    {
        developed.push_back({lot, configuration, buildingId, withConstruction});
        if (answer && build)
            build(lot);
        return answer;
    }
    // The configuration's own building is the test's choice: the call is recorded as asked.
    bool DevelopLotWithFamilies(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                Uint32 buildingId, bool withConstruction) override
    {
        return DevelopLot(lot, configuration, buildingId, withConstruction);
    }
    Sint64 EstimateSiteCost(const Sint32 (&rect)[4]) override
    {
        sites.emplace_back(rect, rect + 4);
        return siteCost;
    }
    struct sDevelop
    {
        cIVYRLot* lot;
        cIVYRLotConfiguration* configuration;
        Uint32 building;
        bool withConstruction;
    };
    std::vector<sDevelop> developed;
    std::vector<std::vector<Sint32>> sites;
    Sint64 siteCost = kPlopSiteCost;
    bool answer = true;
    // Puts the developed building on the lot.
    std::function<void(cIVYRLot*)> build;
};

class PlopTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        costs.lotDeveloper = &builder;
        sVYRBuildingRecord record;
        record.orderValue = kPlopBaseCost;
        // What the building costs each month once it stands, which placing it does not take.
        record.budgetAmount = 15;
        costs.records[kPlopBuilding] = record;
        for (const auto& [id, text] : kTexts)
            PutText(kPlopTextGroup, id, text);
    }
    void TearDown() override
    {
        if (tool)
        {
            tool->Shutdown();
            tool.Reset();
        }
        offers.byId.clear();
        for (cZoneDevConfiguration& lot : lots)
            offers.SetLotConfiguration(&lot, false);
        cToolCityTest::TearDown();
    }
    // A lot of the size, holding the building when one is given.
    cZoneDevConfiguration& Lot(Uint32 id, Uint8 width, Uint8 depth, Uint32 building = 0)
    {
        cZoneDevConfiguration& lot = lots.emplace_back(id, width, depth, std::vector<Uint32>{});
        if (building != 0)
        {
            cVYRLotObject object;
            object.type = kVYRLotObjectBuilding;
            object.ids = {building};
            lot.GetObjects().push_back(object);
        }
        offers.byId[id] = &lot;
        return lot;
    }
    // A tool of the mode, initialised and current in the view.
    cVYRPlopTool& Start(Uint32 mode, Uint32 lot, Uint32 building = 0)
    {
        tool = new cVYRPlopTool(mode, lot, building, false);
        EXPECT_TRUE(tool->Init());
        view.current = tool;
        return *tool;
    }
    cIVYRLot* LotAt(Sint32 x, Sint32 z) { return developer->GetLot(x, z, false); }
    std::string Tip() { return view.tips[cVYRPlopTool::kToolTipId]; }

    static inline const std::pair<Uint32, const char*> kTexts[] = {
        {0xca711914, "not here"}, {0xaa71194e, "rating 1"}, {0xaa711938, "rating 2"},
        {0x6a71193f, "rating 3"}, {0xcabc118f, "rating 4"}, {0x6a711955, "rating 5"},
        {0xaa71195c, "rating 6"}, {0x6a711944, "rating 7"}, {0x6a711969, "cannot clear"},
    };
    cPlopLotDeveloper builder;
    std::deque<cZoneDevConfiguration> lots;
    cKWRefPtr<cVYRPlopTool> tool;
};

TEST(PlopFilters, ClearingSparesPowerPolesAndLines)
{
    const cKWRefPtr<cVYRPlopDemolitionFilter> filter(new cVYRPlopDemolitionFilter());
    const struct
    {
        Uint32 type;
        bool taken;
    } cases[] = {{kVYROccupantTypePowerPole, false},
                 {kVYROccupantTypePowerLine, false},
                 {kVYROccupantTypeProp, true},
                 {0x12345678, true}};
    for (const auto& c : cases)
        EXPECT_EQ(filter->IsOccupantTypeIncluded(c.type), c.taken) << std::hex << c.type;
}

TEST(PlopFootprint, TheImageHoldsTheLotsRectangleInABorderedSquare)
{
    struct sCase
    {
        const char* what;
        Uint32 w, d;
        Sint32 side;
        Float32 size;
        KWRect outer;
    };
    // The rectangles are half-open: right and bottom are the first pixels outside.
    const sCase cases[] = {
        {"3 x 2 cells in 64 pixels", 3, 2, 64, 64.0f, {8, 16, 56, 48}},
        {"one cell in the smallest square", 1, 1, 16, 16.0f, {0, 0, 16, 16}},
        {"20 cells scaled into 256 pixels", 20, 1, 256, 320.0f, {0, 122, 256, 134}},
    };
    for (const sCase& c : cases)
    {
        Sint32 side = 0;
        Float32 size = 0.0f;
        const std::vector<Uint32> image =
            cVYRPlopTool::MakeFootprintImage(c.w, c.d, 16.0f, side, size);
        ASSERT_EQ(side, c.side) << c.what;
        EXPECT_FLOAT_EQ(size, c.size) << c.what;
        ASSERT_EQ(image.size(), static_cast<size_t>(side * side));
        int wrong = 0;
        for (Sint32 z = 0; z < side; ++z)
            for (Sint32 x = 0; x < side; ++x)
            {
                const bool in = x >= c.outer.left && x < c.outer.right && z >= c.outer.top &&
                                z < c.outer.bottom;
                const bool inside = x >= c.outer.left + 2 && x < c.outer.right - 2 &&
                                    z >= c.outer.top + 2 && z < c.outer.bottom - 2;
                const Uint32 wanted = inside ? 0xaaffffffu : in ? 0xffffffffu : 0u;
                wrong += image[static_cast<size_t>(z * side + x)] != wanted;
            }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(PlopTool, LotModeOffersTheManagersLotsAndBuildingModeOnlyThoseHoldingTheBuilding)
{
    cZoneDevConfiguration& plain = Lot(kPlopLot, 2, 2);
    cZoneDevConfiguration& holding = Lot(kPlopOtherLot, 3, 3, kPlopBuilding);
    offers.SetLotConfiguration(&plain, true);
    offers.SetLotConfiguration(&holding, true);

    // Without a pick in the list the first candidate is the preselection.
    cVYRPlopTool& lotMode = Start(cVYRPlopTool::kModeLot, 0);
    EXPECT_EQ(lotMode.GetCandidateLots().size(), 2u);
    EXPECT_EQ(lotMode.GetLotConfigurationId(), *lotMode.GetCandidateLots().begin());
    EXPECT_EQ(lotMode.GetBuildingBaseCost(), cVYRPlopTool::kUnsetCost);
    tool->Shutdown();

    // The view remembers the building and the lot placed last.
    view.optionalA = kPlopBuilding;
    view.optionalB = kPlopOtherLot;
    cVYRPlopTool& buildingMode = Start(cVYRPlopTool::kModeBuilding, 0);
    EXPECT_EQ(buildingMode.GetBuildingId(), kPlopBuilding);
    EXPECT_EQ(buildingMode.GetCandidateLots(), (std::unordered_set<Uint32>{kPlopOtherLot}));
    EXPECT_EQ(buildingMode.GetLotConfigurationId(), kPlopOtherLot);
    EXPECT_EQ(buildingMode.GetBuildingBaseCost(), kPlopBaseCost);
    EXPECT_EQ(view.optionalA, kPlopBuilding);
    EXPECT_EQ(view.optionalB, kPlopOtherLot);
    tool->Shutdown();

    // No lot holds the building: the tool fails and stays uninitialised.
    tool = new cVYRPlopTool(cVYRPlopTool::kModeBuilding, 0, 0x9999, false);
    EXPECT_FALSE(tool->Init());
    EXPECT_FALSE(tool->IsInitialized());
    EXPECT_TRUE(tool->GetCandidateLots().empty());

    // The road piece lot switches on network-piece mode; a second Init changes nothing.
    tool = new cVYRPlopTool(cVYRPlopTool::kModeLot, cVYRPlopTool::kRoadPieceLot, 0, false);
    EXPECT_TRUE(tool->Init());
    EXPECT_TRUE(tool->IsNetworkPieceMode());
    EXPECT_TRUE(tool->Init());
}

TEST_F(PlopTool, TheListFiltersHideMarkedBuildingsAndKeepLotsOfTheBuilding)
{
    cZoneDevConfiguration& holding = Lot(kPlopLot, 2, 2, kPlopBuilding);
    cZoneDevConfiguration& plain = Lot(kPlopOtherLot, 2, 2);
    const cKWRefPtr<cVYRLotHasBuildingFilter> has(new cVYRLotHasBuildingFilter(kPlopBuilding));
    EXPECT_TRUE(has->IsLotConfigurationIncluded(&holding));
    EXPECT_FALSE(has->IsLotConfigurationIncluded(&plain));
    // Lots without a building object, or whose buildings are not known, are never hidden.
    for (bool includeHidden : {false, true})
    {
        const cKWRefPtr<cVYRPlopLotFilter> filter(new cVYRPlopLotFilter(includeHidden));
        EXPECT_TRUE(filter->IsLotConfigurationIncluded(&holding));
        EXPECT_TRUE(filter->IsLotConfigurationIncluded(&plain));
    }
}

TEST_F(PlopTool, ACandidateIsRatedPricedAndExplainedInTheToolTip)
{
    Lot(kPlopLot, 3, 3);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
    ASSERT_EQ(plop.GetBuildingBaseCost(), kPlopBaseCost);

    // Off the terrain.
    EXPECT_TRUE(plop.OnMouseMove(-5, -5, 0));
    EXPECT_FALSE(plop.IsPreviewValid());
    EXPECT_EQ(Tip(), "not here");
    EXPECT_FALSE(view.freezes.back());

    // On free cells: the building, its site and the clearing.
    view.labels.clear();
    EXPECT_TRUE(plop.OnMouseMove(cToolView::At(10), cToolView::At(10), 0));
    EXPECT_TRUE(plop.IsPreviewValid());
    EXPECT_TRUE(plop.IsPreviewShown());
    EXPECT_EQ(plop.GetCandidateCost(), kPlopBaseCost + kPlopSiteCost);
    ASSERT_FALSE(builder.sites.empty());
    EXPECT_EQ(builder.sites.back(), (std::vector<Sint32>{9, 9, 11, 11}));
    ASSERT_FALSE(view.labels.empty());
    EXPECT_EQ(view.labels.back().amount, static_cast<Uint32>(kPlopBaseCost + kPlopSiteCost));
    EXPECT_EQ(Tip(), "");

    // The lot manager's rating names the obstacle: water, a plopped lot, a zone of its own.
    terrain.water.insert({20, 20});
    ASSERT_TRUE(Zone({30, 30, 30, 30}, 15));
    ASSERT_TRUE(Zone({40, 40, 40, 40}, 11));
    const struct
    {
        Sint32 cell;
        Uint32 rating;
    } obstacles[] = {{20, 1}, {30, 3}, {40, 7}};
    for (const auto& c : obstacles)
    {
        Sint32 rect[4];
        bool inBounds = false;
        Sint64 cost = 0;
        Uint32 rating = 99;
        cPXString message;
        const Float32 at[3] = {(c.cell + 0.5f) * 16, 0, (c.cell + 0.5f) * 16};
        EXPECT_FALSE(plop.EvaluatePlacement(at, 0, rect, inBounds, cost, rating, message));
        EXPECT_TRUE(inBounds);
        EXPECT_EQ(rating, c.rating) << c.cell;
        EXPECT_EQ(std::string(message.ToChar()), kTexts[c.rating].second);
        plop.OnMouseMove(cToolView::At(c.cell), cToolView::At(c.cell), 0);
        EXPECT_FALSE(plop.IsPreviewValid());
        EXPECT_EQ(Tip(), kTexts[c.rating].second);
    }
    Sint32 rect[4];
    bool inBounds = false;
    Sint64 cost = 0;
    Uint32 rating = 99;
    cPXString message;

    // A lot out of the map is not in bounds and says nothing.
    const Float32 edge[3] = {0.2f * 16, 0, 10.5f * 16};
    EXPECT_FALSE(plop.EvaluatePlacement(edge, 0, rect, inBounds, cost, rating, message));
    EXPECT_FALSE(inBounds);
    EXPECT_TRUE(message.IsEmpty());
}

TEST_F(PlopTool, TheToolTipIsSentOnlyWhenItsTextChanges)
{
    Lot(kPlopLot, 1, 1);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    plop.OnMouseMove(-1, -1, 0);
    const int sent = view.tipsSent;
    plop.OnMouseMove(-2, -3, 0);
    plop.OnMouseMove(-4, -1, 0);
    EXPECT_EQ(view.tipsSent, sent);
    plop.OnMouseMove(cToolView::At(5), cToolView::At(5), 0);
    EXPECT_EQ(view.tipsSent, sent + 1);
    EXPECT_EQ(Tip(), "");
}

TEST_F(PlopTool, AClickClearsRezonesCreatesDevelopsAndPays)
{
    cZoneDevConfiguration& lot = Lot(kPlopLot, 3, 2);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
    // Flora under the new lot goes; a zone beside it stays.
    cIVYROccupant* tree = Plant(10, 10);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(Zone({14, 10, 14, 10}, 1));
    const Sint64 funds = money.funds;

    plop.OnMouseMove(cToolView::At(9), cToolView::At(10), 0);
    ASSERT_TRUE(plop.IsPreviewValid()) << Tip();
    const Sint64 cost = plop.GetCandidateCost();
    EXPECT_GE(cost, kPlopBaseCost + kPlopSiteCost);
    EXPECT_TRUE(plop.OnMouseDown(cToolView::At(9), cToolView::At(10), 0));

    cIVYRLot* placed = LotAt(9, 10);
    ASSERT_NE(placed, nullptr);
    Sint32 x1, z1, x2, z2;
    placed->GetCellRect(x1, z1, x2, z2);
    EXPECT_EQ((KWRect{x1, z1, x2, z2}), (KWRect{8, 10, 10, 11}));
    EXPECT_FALSE(Stands(tree));
    EXPECT_EQ(Manager().GetZoneType(8, 10), 15);
    EXPECT_EQ(Manager().GetZoneType(10, 11), 15);
    EXPECT_EQ(Manager().GetZoneType(14, 10), 1);
    ASSERT_EQ(builder.developed.size(), 1u);
    EXPECT_EQ(builder.developed[0].lot, placed);
    EXPECT_EQ(builder.developed[0].configuration, &lot);
    EXPECT_EQ(builder.developed[0].building, kPlopBuilding);
    EXPECT_EQ(money.funds, funds - cost);
    EXPECT_FALSE(plop.IsPreviewValid());
    EXPECT_TRUE(view.freezes.back()) << "the cost shows as spent";
    EXPECT_EQ(plop.GetPlacementsLeft(), cVYRPlopTool::kPlacementAllowance - 1);
    // The placed area in world units, inclusive.
    EXPECT_EQ(std::vector<Sint32>(plop.GetLastPlacedArea(), plop.GetLastPlacedArea() + 4),
              (std::vector<Sint32>{128, 160, 176, 192}));
}

TEST_F(PlopTool, AWaterBuildingOrAStationIsJoinedToTheNetworkBelowItsCentreCell)
{
    const struct
    {
        const char* what;
        bool water;
        bool station;
    } cases[] = {
        {"a plain building", false, false},
        {"a water building", true, false},
        {"a subway station", false, true},
        {"both", true, true},
    };
    Sint32 x = 9;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Lot(kPlopLot, 3, 2);
        cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        builder.build = [&](cIVYRLot* lot)
        {
            Sint32 x1, z1, x2, z2;
            lot->GetCellRect(x1, z1, x2, z2);
            lot->SetBuildingTypeId(1);
            building->SetBoundingBox({x1 * 16.0f + 2, 0, z1 * 16.0f + 2},
                                     {(x2 + 1) * 16.0f - 2, 10, (z2 + 1) * 16.0f - 2});
            building->Init();
            if (c.water)
                SetPropertyUint32(building->GetPropertyHolder(), 0x88ed3303, 1000);
            if (c.station)
                SetPropertyUint8Array(building->GetPropertyHolder(), 0xe90e25a1, {6});
            ASSERT_TRUE(occupants->InsertOccupant(building, 0));
            standing.push_back(building);
        };
        plop.OnMouseMove(cToolView::At(x), cToolView::At(10), 0);
        ASSERT_TRUE(plop.OnMouseDown(cToolView::At(x), cToolView::At(10), 0)) << Tip();
        builder.build = nullptr;
        // The lot of three by two cells from x - 1: its centre cell is (x, 10).
        cVYROccupantRefList here;
        const Sint32 cell[2] = {x, 10};
        occupants->GetOccupantsInCellRect(here, cell, cell, nullptr, 100);
        Uint32 pipes = 0, stations = 0;
        for (const cKWRefPtr<cIVYROccupant>& occupant : here)
        {
            cKWRefPtr<cIKWUnknown> connection;
            const bool pipe =
                occupant->QueryInterface(kVYRPipeConnectionOccupantCID, connection.AsPPVoid());
            const bool station = !pipe && occupant->QueryInterface(kVYRSubwayConnectionOccupantCID,
                                                                   connection.AsPPVoid());
            pipes += pipe;
            stations += station;
            if (!pipe && !station)
                continue;
            Float32 at[3];
            occupant->GetPosition(at);
            EXPECT_EQ(at[0], x * 16.0f);
            EXPECT_EQ(at[2], 160.0f);
            occupants->RemoveOccupant(occupant, false, 0);
            occupant->Shutdown();
        }
        EXPECT_EQ(pipes, c.water ? 1u : 0u);
        EXPECT_EQ(stations, c.station ? 1u : 0u);
        tool->Shutdown();
        x += 6;
    }
}

TEST_F(PlopTool, NothingIsOfferedOnTheLotJustPlacedUntilTheCursorLeavesIt)
{
    Lot(kPlopLot, 2, 2);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
    ASSERT_TRUE(plop.OnMouseDown(cToolView::At(20), cToolView::At(20), 0));
    // Still on the placed cells: invalid, and no message.
    plop.OnMouseMove(cToolView::At(20) + 3, cToolView::At(20), 0);
    EXPECT_FALSE(plop.IsPreviewValid());
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(plop.GetLastPlacedArea()[2], 352);
    // A click there places nothing and changes nothing.
    EXPECT_FALSE(plop.OnMouseDown(cToolView::At(20), cToolView::At(20), 0));
    EXPECT_EQ(builder.developed.size(), 1u);
    // The first valid candidate elsewhere empties the area.
    plop.OnMouseMove(cToolView::At(40), cToolView::At(40), 0);
    EXPECT_TRUE(plop.IsPreviewValid());
    EXPECT_EQ(std::vector<Sint32>(plop.GetLastPlacedArea(), plop.GetLastPlacedArea() + 4),
              (std::vector<Sint32>{0, 0, -1, -1}));
}

TEST_F(PlopTool, RefusedPlacementsChangeNothing)
{
    Lot(kPlopLot, 2, 2);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
    ASSERT_TRUE(Zone({20, 20, 20, 20}, 1));
    cIVYRLot* zoned = LotAt(20, 20);

    // Not enough funds: refused before the cells are touched.
    money.funds = kPlopBaseCost;
    plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
    ASSERT_TRUE(plop.IsPreviewValid());
    EXPECT_FALSE(plop.OnMouseDown(cToolView::At(20), cToolView::At(20), 0));
    EXPECT_EQ(LotAt(20, 20), zoned);
    EXPECT_EQ(Manager().GetZoneType(20, 20), 1);
    EXPECT_EQ(money.funds, kPlopBaseCost);
    EXPECT_EQ(plop.GetPlacementsLeft(), cVYRPlopTool::kPlacementAllowance);

    // Off the terrain, or without a valid candidate.
    EXPECT_FALSE(plop.OnMouseDown(-1, -1, 0));
    plop.OnMouseMove(-1, -1, 0);
    money.funds = 10000;
    EXPECT_FALSE(plop.OnMouseDown(cToolView::At(20), cToolView::At(20), 0));
    EXPECT_TRUE(builder.developed.empty());
    EXPECT_EQ(money.funds, 10000);

    // A failed development keeps the lot's earlier steps and credits nothing: on cells whose
    // clearing and rezoning cost nothing the funds stay as they were.
    builder.answer = false;
    plop.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    ASSERT_TRUE(plop.IsPreviewValid());
    EXPECT_FALSE(plop.OnMouseDown(cToolView::At(30), cToolView::At(30), 0));
    EXPECT_EQ(builder.developed.size(), 1u);
    EXPECT_NE(LotAt(30, 30), nullptr);
    EXPECT_EQ(Manager().GetZoneType(30, 30), 15);
    EXPECT_EQ(money.funds, 10000);
}

// The building's price is refused when it is negative and shown and refused at its full size
// when no funds could pay it: nothing is placed and the funds are never paid a wrapped figure.
TEST_F(PlopTool, ANegativeOrHugePriceIsRefusedAndNeverWrapped)
{
    const struct
    {
        Sint64 price;
        bool offered;
        Sint64 cost;
        Uint32 shown;
    } cases[] = {
        {-1, false, 0, 0},
        {-100000, false, 0, 0},
        {std::numeric_limits<Sint64>::max(), true, std::numeric_limits<Sint64>::max(),
         std::numeric_limits<Uint32>::max()},
        {Sint64{1} << 33, true, (Sint64{1} << 33) + kPlopSiteCost,
         std::numeric_limits<Uint32>::max()},
    };
    Lot(kPlopLot, 2, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.price);
        costs.records[kPlopBuilding].orderValue = c.price;
        if (tool)
            tool->Shutdown();
        cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
        view.labels.clear();
        plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
        EXPECT_EQ(plop.IsPreviewValid(), c.offered);
        if (c.offered)
        {
            EXPECT_EQ(plop.GetCandidateCost(), c.cost);
            ASSERT_FALSE(view.labels.empty());
            EXPECT_EQ(view.labels.back().amount, c.shown);
        }
        EXPECT_FALSE(plop.OnMouseDown(cToolView::At(20), cToolView::At(20), 0));
        EXPECT_TRUE(builder.developed.empty());
        EXPECT_EQ(money.funds, 10000);
        EXPECT_EQ(LotAt(20, 20), nullptr);
    }
}

TEST_F(PlopTool, AFreeLotNeedsNoFundsAndAScriptPlacesWithoutAMouseMove)
{
    Lot(kPlopLot, 1, 1);
    // No building cost: a candidate costs nothing, so empty funds do not hold it back.
    tool = new cVYRPlopTool(cVYRPlopTool::kModeLot, kPlopLot, 0, false);
    ASSERT_TRUE(tool->Init());
    money.funds = 0;
    Sint32 rect[4];
    const Float32 far[3] = {6.8e10f, 0, 100};
    EXPECT_FALSE(tool->PlaceLot(far, 0, false, rect));
    EXPECT_EQ(tool->GetCandidateCost(), cVYRPlopTool::kUnsetCost) << "a failed evaluation";
    const Float32 at[3] = {5.5f * 16, 0, 7.5f * 16};
    EXPECT_TRUE(tool->PlaceLot(at, 0, false, rect));
    EXPECT_EQ(tool->GetCandidateCost(), 0);
    EXPECT_EQ((KWRect{rect[0], rect[1], rect[2], rect[3]}), (KWRect{5, 7, 5, 7}));
    EXPECT_NE(LotAt(5, 7), nullptr);
    EXPECT_EQ(money.funds, 0);
}

TEST_F(PlopTool, RotateKeysTurnFromTheShownRotationAndKeepIt)
{
    Lot(kPlopLot, 1, 2);
    cKWRefPtr<KWWin> window(new KWWin());
    cKWRefPtr<cPXWinKeyAccelerator> keys(new cPXWinKeyAccelerator());
    ASSERT_TRUE(keys->AddCommand(kPlopKeyCW, cVYRPlopTool::kCommandRotateLotCW));
    ASSERT_TRUE(keys->AddCommand(kPlopKeyCCW, cVYRPlopTool::kCommandRotateLotCCW));
    window->SetKeyAccelerator(keys);
    view.window = window;
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
    const Uint32 shown = plop.GetEffectiveRotation();

    struct sCase
    {
        Uint32 key;
        Uint32 rotation;
    };
    const sCase cases[] = {{kPlopKeyCW, (shown + 1) % 4},
                           {kPlopKeyCW, (shown + 2) % 4},
                           {kPlopKeyCCW, (shown + 1) % 4},
                           {kPlopKeyCCW, shown}};
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(plop.OnKeyDown(c.key, 0));
        EXPECT_EQ(plop.GetSelectedRotation(), c.rotation);
        EXPECT_EQ(plop.GetEffectiveRotation(), c.rotation);
    }
    EXPECT_FALSE(plop.OnKeyDown(0x41, 0)) << "a key of no command";
    view.current = nullptr;
    EXPECT_FALSE(plop.OnKeyDown(kPlopKeyCW, 0)) << "only while current";
    view.current = tool;
    view.window = nullptr;
    EXPECT_FALSE(plop.OnKeyDown(kPlopKeyCW, 0)) << "no accelerator";
}

TEST_F(PlopTool, LeavingTheViewHidesTheCandidateAndShutdownLetsGoOfTheView)
{
    Lot(kPlopLot, 2, 2);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot, kPlopBuilding);
    plop.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    ASSERT_TRUE(plop.IsPreviewShown());
    EXPECT_TRUE(plop.OnMouseLeave());
    EXPECT_FALSE(plop.IsPreviewShown());
    EXPECT_EQ(view.tips.count(cVYRPlopTool::kToolTipId), 0u);
    EXPECT_FALSE(view.freezes.back());

    // Messages are for everyone: the tool takes none.
    for (const Uint32 type : {kVYRMessageInsertOccupant, kVYRMessagePlopModeEffectDone,
                              kVYRMessageEffectsReloaded, 0x12345678u})
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        EXPECT_FALSE(plop.GetMessageTarget()->DoMessage(message)) << std::hex << type;
    }
    plop.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    view.freezes.clear();
    EXPECT_TRUE(plop.Shutdown());
    EXPECT_FALSE(plop.IsInitialized());
    EXPECT_EQ(view.tips.count(cVYRPlopTool::kToolTipId), 0u);
    EXPECT_EQ(view.freezes, std::vector<bool>{false});
    EXPECT_TRUE(plop.Shutdown());
}

// The lot's building as a real ghost: its exemplar decides the view layer, how often the tool
// places it and the zone of the placed lot.
class PlopToolGhost : public PlopTool
{
protected:
    void SetUp() override
    {
        PlopTool::SetUp();
        cVYRPropManager::ClearCatalogues();
        props = new cVYRPropManager();
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
        CacheCitySubsystems();
        props->Init();
    }
    void TearDown() override
    {
        if (tool)
        {
            tool->Shutdown();
            tool.Reset();
        }
        props->Shutdown();
        testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        props.Reset();
        cVYRPropManager::ClearCatalogues();
        PlopTool::TearDown();
    }
    // The building's exemplar with the fill's properties, on a 1 x 1 lot.
    template <typename tFill>
    cVYRPlopTool& StartWith(tFill fill)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(kKWExemplarType, 0x1234, kPlopBuilding + ++made);
        exemplar->SetKey(key);
        fill(exemplar->GetPropertySet());
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        costs.keys[kPlopBuilding + made] = key;
        Lot(kPlopLot + made, 1, 1, kPlopBuilding + made);
        return Start(cVYRPlopTool::kModeLot, kPlopLot + made);
    }
    cBuzzardsEffect* Last(const std::string& name)
    {
        for (size_t i = effects.names.size(); i-- > 0;)
            if (effects.names[i] == name)
                return effects.made[i].get();
        return nullptr;
    }
    cKWRefPtr<cVYRPropManager> props;
    cRecordingEffects effects;
    Uint32 made = 0;
};

TEST_F(PlopToolGhost, TheBuildingsGroupsAndPropertiesSetLayerAllowanceAndZone)
{
    const struct
    {
        const char* what;
        std::vector<Uint32> groups;
        Uint32 once;
        Sint32 counted;
        Uint32 layer;
        Sint32 placements;
        Sint32 zone;
    } cases[] = {
        {"a plain building", {}, 0, -1, 0, 1000, 15},
        {"layer 10 wins over 242", {0x1302, 0x1401}, 0, -1, 10, 1000, 15},
        {"layer 242", {0x1302}, 0, -1, 242, 1000, 15},
        {"placed once", {}, 1, -1, 0, 1, 15},
        {"a counted building, the count winning", {}, 1, 0, 0, 16, 15},
        {"an entry past the table counts nothing", {}, 0, 200, 0, 16, 15},
        {"zone 11", {0x1508}, 0, -1, 0, 1000, 11},
        {"zone 12 wins", {0x1508, 0x1509}, 0, -1, 0, 1000, 12},
    };
    Sint32 cell = 4;
    for (const auto& c : cases)
    {
        cVYRPlopTool& plop = StartWith(
            [&c](cIKWPropertyHolder* set)
            {
                if (!c.groups.empty())
                    SetPropertyUint32Array(set, kVYROccupantGroupsProperty, c.groups);
                if (c.once)
                    SetPropertyUint32(set, 0xea2e078b, 7);
                if (c.counted >= 0)
                    SetPropertyUint8(set, 0x0bd86fd3, static_cast<Uint8>(c.counted));
            });
        EXPECT_EQ(plop.GetDisplayLayer(), c.layer) << c.what;
        EXPECT_EQ(plop.GetPlacementsLeft(), c.placements) << c.what;
        plop.OnMouseMove(cToolView::At(cell), cToolView::At(cell), 0);
        EXPECT_TRUE(plop.OnMouseDown(cToolView::At(cell), cToolView::At(cell), 0)) << c.what;
        EXPECT_EQ(Manager().GetZoneType(cell, cell), c.zone) << c.what;
        EXPECT_EQ(plop.GetPlacementsLeft(), c.placements - 1) << c.what;
        tool->Shutdown();
        cell += 3;
    }
}

// The preview's effects as a recording effects manager makes them.
class PlopToolEffects : public PlopTool
{
protected:
    void SetUp() override
    {
        PlopTool::SetUp();
        testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        if (tool)
        {
            tool->Shutdown();
            tool.Reset();
        }
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        PlopTool::TearDown();
    }
    // The names made since the last call, but the local grid's.
    std::vector<std::string> Made()
    {
        std::vector<std::string> made;
        for (size_t i = seen; i < effects.names.size(); ++i)
            if (effects.names[i] != "local_grid")
                made.push_back(effects.names[i]);
        seen = effects.names.size();
        return made;
    }
    cBuzzardsEffect* Last(const std::string& name)
    {
        for (size_t i = effects.names.size(); i-- > 0;)
            if (effects.names[i] == name)
                return effects.made[i].get();
        return nullptr;
    }
    cRecordingEffects effects;
    size_t seen = 0;
};

TEST_F(PlopToolEffects, TheFootprintAndArrowAreMadeAnewOnlyWhenValidityFlips)
{
    Lot(kPlopLot, 3, 2);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    Made();
    plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
    EXPECT_EQ(Made(), (std::vector<std::string>{"building_footprint_ok", "Lot_Direction_Arrow"}));
    const cBuzzardsEffect* footprint = Last("building_footprint_ok");
    ASSERT_NE(footprint, nullptr);
    EXPECT_TRUE(footprint->running);
    // 48 x 32 world units fit a 64 unit square.
    EXPECT_FLOAT_EQ(footprint->transform.scale, 64.0f * 0.99999f);
    EXPECT_FLOAT_EQ(footprint->transform.translation[0], 20.5f * 16);

    plop.OnMouseMove(cToolView::At(22), cToolView::At(20), 0);
    EXPECT_TRUE(Made().empty()) << "moved, still valid";
    EXPECT_FLOAT_EQ(footprint->transform.translation[0], 22.5f * 16);

    terrain.water.insert({30, 30});
    plop.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    EXPECT_EQ(Made(),
              (std::vector<std::string>{"building_footprint_notok", "Lot_Direction_Arrow"}));
    EXPECT_FALSE(footprint->running) << "the old one stopped";

    // Off the terrain the candidate hides; the effects stay held but stop.
    plop.OnMouseMove(-1, -1, 0);
    EXPECT_TRUE(Made().empty());
    EXPECT_FALSE(Last("building_footprint_notok")->running);
}

TEST_F(PlopToolEffects, APlacementPlaysTheEffectOfTheLotsSize)
{
    const struct
    {
        Uint8 width, depth;
        const char* effect;
    } cases[] = {{1, 1, "placement_effects_1x1"},
                 {2, 1, "placement_effects_2x2"},
                 {3, 2, "placement_effects_3x3"},
                 {5, 5, "placement_effects_4x4"}};
    Sint32 cell = 5;
    Uint32 id = kPlopLot;
    for (const auto& c : cases)
    {
        Lot(++id, c.width, c.depth);
        cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, id);
        plop.OnMouseMove(cToolView::At(cell), cToolView::At(cell), 0);
        Made();
        ASSERT_TRUE(plop.OnMouseDown(cToolView::At(cell), cToolView::At(cell), 0)) << c.effect;
        const std::vector<std::string> made = Made();
        ASSERT_EQ(made.size(), 1u) << c.effect;
        EXPECT_EQ(made[0], c.effect);
        EXPECT_TRUE(Last(c.effect)->running);
        tool->Shutdown();
        cell += 8;
    }
}

TEST_F(PlopToolEffects, AWideLotsFootprintCoversItsOwnSize)
{
    Lot(kPlopLot, 20, 1);
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    plop.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
    const cBuzzardsEffect* footprint = Last("building_footprint_ok");
    ASSERT_NE(footprint, nullptr);
    EXPECT_FLOAT_EQ(footprint->transform.scale, 320.0f * 0.99999f);
}

TEST_F(PlopToolEffects, SelectionAreasArePooledAndEmptiedOnlyWhenHidden)
{
    cZoneDevConfiguration& lot = Lot(kPlopLot, 4, 4);
    // Four blue areas, each one cell of the lot's first row, in world units from its corner.
    for (Sint32 i = 0; i < 4; ++i)
    {
        cVYRLotObject area;
        area.type = kVYRLotObjectWaterConstraint;
        area.minX = i * 16.0f;
        area.minZ = 0.0f;
        area.maxX = (i + 1) * 16.0f;
        area.maxZ = 16.0f;
        lot.GetObjects().push_back(area);
    }
    cVYRPlopTool& plop = Start(cVYRPlopTool::kModeLot, kPlopLot);
    plop.OnMouseMove(cToolView::At(20), cToolView::At(20), 0);
    EXPECT_EQ(plop.GetSelectionPoolSize(true), 4u);
    EXPECT_EQ(plop.GetSelectionPoolSize(false), 0u);
    const std::vector<std::string> made = Made();
    EXPECT_EQ(std::count(made.begin(), made.end(), "selection_blue"), 4);
    const cBuzzardsEffect* first = Last("selection_blue");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->parameters.count(12), 1u);
    EXPECT_EQ(first->parameters.at(12).size(), 4u);
    EXPECT_TRUE(first->running);

    plop.OnMouseMove(cToolView::At(24), cToolView::At(20), 0);
    EXPECT_EQ(plop.GetSelectionPoolSize(true), 4u);
    const std::vector<std::string> moved = Made();
    EXPECT_EQ(std::count(moved.begin(), moved.end(), "selection_blue"), 0) << "reused";

    plop.OnMouseLeave();
    EXPECT_EQ(plop.GetSelectionPoolSize(true), 0u);
    EXPECT_FALSE(first->running);
}

TEST_F(PlopToolGhost, AHealthBuildingShowsItsCoverageAtTheCursorAndWhenPlaced)
{
    cVYRPlopTool& plop =
        StartWith([](cIKWPropertyHolder* set) { SetPropertyUint32(set, 0x091b42a2, 1); });
    EXPECT_EQ(plop.GetPlopModeFlags(), 4u);
    // No simulator gives a radius: 32.
    EXPECT_FLOAT_EQ(plop.GetCoverageRadius(), 32.0f);
    cBuzzardsEffect* cursor = Last("PlopMode_Health_Inactive");
    ASSERT_NE(cursor, nullptr);
    plop.OnMouseMove(cToolView::At(12), cToolView::At(12), 0);
    EXPECT_TRUE(cursor->running);
    EXPECT_FLOAT_EQ(cursor->transform.scale, 64.0f);

    ASSERT_TRUE(plop.OnMouseDown(cToolView::At(12), cToolView::At(12), 0));
    const cBuzzardsEffect* placed = Last("PlopMode_Health_Plop");
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->running);
    EXPECT_FLOAT_EQ(placed->transform.scale, 64.0f);
    EXPECT_TRUE(plop.IsPlopModeEffectPlaying());
    cKWRefPtr<cKWMessage> done(new cKWMessage(kVYRMessagePlopModeEffectDone));
    EXPECT_FALSE(plop.GetMessageTarget()->DoMessage(done));
    EXPECT_FALSE(plop.IsPlopModeEffectPlaying());

    // A plain building has no coverage.
    tool->Shutdown();
    EXPECT_FALSE(cursor->running);
    cVYRPlopTool& plain = StartWith([](cIKWPropertyHolder*) {});
    EXPECT_EQ(plain.GetPlopModeFlags(), 0u);
    EXPECT_FLOAT_EQ(plain.GetCoverageRadius(), 0.0f);
}

namespace
{

// Lists the stations it is given, each with one radius; a radius below 0 fails the query.
class cListingPolice final : public cPoliceStandIn
{
public:
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override
    {
        out.clear();
        for (cIVYROccupant* station : stations)
            out.push_back(cKWRefPtr<cIVYROccupant>(station));
        return static_cast<Uint32>(stations.size());
    }
    bool IsStation(cIVYROccupant* building) override
    {
        return std::find(stations.begin(), stations.end(), building) != stations.end();
    }
    bool GetRadiusForValue(cIVYROccupant*, const Float32* share, Float32*, Float32* radius) override
    {
        shares.push_back(*share);
        if (given < 0.0f)
            return false;
        *radius = given;
        return true;
    }
    std::vector<cIVYROccupant*> stations;
    Float32 given = 40.0f;
    std::vector<Float32> shares;
};

// Lists health buildings and schools; it cannot tell their coverage.
class cListingResidents final : public cResidentialStandIn
{
public:
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override
    {
        out = 0.0f;
        return &out;
    }
    void GetHealthBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        for (cIVYROccupant* building : health)
            out->push_back(cKWRefPtr<cIVYROccupant>(building));
    }
    void GetSchoolBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        ++schoolAsks;
        for (cIVYROccupant* building : schools)
            out->push_back(cKWRefPtr<cIVYROccupant>(building));
    }
    std::vector<cIVYROccupant*> health;
    std::vector<cIVYROccupant*> schools;
    int schoolAsks = 0;
};

class PlopModes : public PlopToolGhost
{
protected:
    void SetUp() override
    {
        PlopToolGhost::SetUp();
        testCity->subsystems[kVYRSubsystemPoliceSimulator] = &police;
        testCity->subsystems[kVYRSubsystemResidentialSimulator] = &residents;
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        if (tool)
        {
            tool->Shutdown();
            tool.Reset();
        }
        view.modes.SetPlopModes(0);
        testCity->subsystems[kVYRSubsystemPoliceSimulator] = nullptr;
        testCity->subsystems[kVYRSubsystemResidentialSimulator] = nullptr;
        CacheCitySubsystems();
        PlopToolGhost::TearDown();
    }
    static cKWRefPtr<cTestOccupant> Building(Float32 x, Float32 z)
    {
        cKWRefPtr<cTestOccupant> building(new cTestOccupant(x - 4, z - 4, x + 4, z + 4));
        building->SetPosition(x, 0, z);
        return building;
    }
    cListingPolice police;
    cListingResidents residents;
};

} // namespace

TEST_F(PlopModes, EachServicesBuildingsAreMarkedAndADemolishedOneLosesOnlyItsEffect)
{
    cVYRPlopModeRegistry& modes = view.modes;
    const cKWRefPtr<cTestOccupant> station = Building(100, 200);
    const cKWRefPtr<cTestOccupant> other = Building(300, 40);
    const cKWRefPtr<cTestOccupant> clinic = Building(50, 60);
    police.stations = {station.get(), other.get()};
    residents.health = {clinic.get()};
    modes.SetPlopModes(cVYRPlopModeRegistry::kPolice | cVYRPlopModeRegistry::kHealth);
    modes.RefreshPlopModes();
    EXPECT_EQ(effects.names,
              (std::vector<std::string>{"PlopMode_Police_Existing", "PlopMode_Police_Existing",
                                        "PlopMode_Health_Existing"}));
    EXPECT_EQ(police.shares, (std::vector<Float32>{0.5f, 0.5f}));
    EXPECT_EQ(residents.schoolAsks, 0);
    const cBuzzardsEffect& first = *effects.made[0];
    EXPECT_TRUE(first.running);
    EXPECT_EQ(first.transform.serial, 2);
    EXPECT_EQ(first.transform.kind,
              cVYRModelTransform::kTranslationSet | cVYRModelTransform::kScaleSet);
    EXPECT_FLOAT_EQ(first.transform.scale, 80.0f);
    EXPECT_FLOAT_EQ(first.transform.translation[0], 100.0f);
    EXPECT_FLOAT_EQ(first.transform.translation[2], 200.0f);
    // The clinic's coverage cannot be told: a radius of 32.
    EXPECT_FLOAT_EQ(effects.made[2]->transform.scale, 64.0f);

    police.stations = {other.get()};
    modes.RefreshPlopModes();
    EXPECT_FALSE(effects.made[0]->running);
    EXPECT_TRUE(effects.made[1]->running);
    ASSERT_EQ(modes.GetMarkers().size(), 3u);
    EXPECT_EQ(modes.GetMarkers().at(station.get()).effect.get(), nullptr);

    // Listed again it only counts as alive; a changed radius places the others anew.
    police.stations = {station.get(), other.get()};
    police.given = 50.0f;
    modes.RefreshPlopModes();
    EXPECT_EQ(effects.names.size(), 3u);
    EXPECT_TRUE(modes.GetMarkers().at(station.get()).alive);
    EXPECT_FLOAT_EQ(effects.made[1]->transform.scale, 100.0f);

    modes.SetPlopModes(cVYRPlopModeRegistry::kEducation);
    EXPECT_TRUE(modes.GetMarkers().empty());
    EXPECT_FALSE(effects.made[1]->running);
    EXPECT_FALSE(effects.made[2]->running);
    modes.RefreshPlopModes();
    EXPECT_EQ(residents.schoolAsks, 1);
    // No modes: a refresh makes nothing.
    modes.SetPlopModes(0);
    police.shares.clear();
    modes.RefreshPlopModes();
    EXPECT_TRUE(police.shares.empty());
    EXPECT_TRUE(modes.GetMarkers().empty());
}

TEST_F(PlopModes, ABuildingsOwnModesComeFromItsSimulatorsAndProperties)
{
    const cKWRefPtr<cTestOccupant> station = Building(10, 10);
    police.stations = {station.get()};
    struct sCase
    {
        const char* name;
        bool station;
        std::vector<Uint32> properties;
        Uint32 modes;
    };
    const std::vector<sCase> cases = {
        {"plain", false, {}, 0},
        {"police station", true, {}, 1},
        {"health", false, {0x091b42a2}, 4},
        {"school", false, {0x691b42b3}, 8},
        {"both", false, {0x091b42a2, 0x691b42b3}, 12},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cKWRefPtr<cTestOccupant> building = c.station ? station : Building(20, 20);
        for (Uint32 id : c.properties)
            SetPropertyUint32(building->GetPropertyHolder(), id, 0);
        EXPECT_EQ(cVYRPlopModeRegistry::GetPlopModesForOccupant(building.get()), c.modes);
    }
    EXPECT_EQ(cVYRPlopModeRegistry::GetPlopModesForOccupant(nullptr), 0u);
}

// The tool in hand picks the modes of its building; letting go of it clears them.
TEST_F(PlopModes, AHealthBuildingInHandMarksTheCitysHealthBuildingsUntilTheToolGoes)
{
    const cKWRefPtr<cTestOccupant> clinic = Building(50, 60);
    residents.health = {clinic.get()};
    StartWith([](cIKWPropertyHolder* set) { SetPropertyUint32(set, 0x091b42a2, 1); });
    EXPECT_EQ(view.modes.GetPlopModes(), cVYRPlopModeRegistry::kHealth);
    cBuzzardsEffect* marker = Last("PlopMode_Health_Existing");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->running);
    EXPECT_FLOAT_EQ(marker->transform.translation[0], 50.0f);
    tool->Shutdown();
    EXPECT_EQ(view.modes.GetPlopModes(), 0u);
    EXPECT_TRUE(view.modes.GetMarkers().empty());
    EXPECT_FALSE(marker->running);
}

// A running tutorial whose current step asks for a lot over cells 10..11 x 20..21.
class cPlopTutorial final : public cStandIn<cTutorialSystemDefaults>
{
public:
    bool IsTutorialRunning() const override { return running; }
    cVYRTutorialTask* GetCurrentTask() const override { return task; }
    bool OnItemMenuShown(cIKWUnknown*) override { return true; }
    bool running = true;
    cVYRTutorialTask* task = nullptr;
};

TEST_F(PlopTool, WhileATutorialStepRunsOnlyItsRectangleIsPlaced)
{
    cLuaUniverse lua;
    ASSERT_EQ(lua.Run(R"(tutorialtasks = { { zoomLevel = 1, cameraX = 0, cameraZ = 0,
        window_offsetX = 0, window_offsetY = 0, no_edge_scroll = 0, csi = 0,
        task_action = { function_index = 5, startX = 10, startZ = 20, endX = 11, endZ = 21,
        extraData = 0 } } })"),
              0);
    cKWRefPtr<cVYRTutorialTask> step(new cVYRTutorialTask());
    ASSERT_TRUE(step->Load(&*lua, 1));
    ASSERT_EQ(step->GetRect(), (KWRect{10, 20, 11, 21}));
    cPlopTutorial tutorial;
    tutorial.task = step;
    testCity->subsystems[kVYRSubsystemTutorialSystem] = &tutorial;
    CacheCitySubsystems();

    Lot(kPlopLot, 2, 2);
    tool = new cVYRPlopTool(cVYRPlopTool::kModeLot, kPlopLot, 0, false);
    ASSERT_TRUE(tool->Init());
    Sint32 rect[4];
    const Float32 elsewhere[3] = {30.0f * 16, 0, 30.0f * 16};
    EXPECT_FALSE(tool->PlaceLot(elsewhere, 0, false, rect));
    EXPECT_EQ(LotAt(30, 30), nullptr);
    const Float32 asked[3] = {11.0f * 16, 0, 21.0f * 16};
    EXPECT_TRUE(tool->PlaceLot(asked, 0, false, rect));
    EXPECT_NE(LotAt(10, 20), nullptr);
    // Once the tutorial ends any place will do.
    tutorial.running = false;
    EXPECT_TRUE(tool->PlaceLot(elsewhere, 0, false, rect));

    tool->Shutdown();
    tool.Reset();
    testCity->subsystems[kVYRSubsystemTutorialSystem] = nullptr;
    CacheCitySubsystems();
}

} // namespace
