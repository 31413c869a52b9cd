// The networks of the game's own data set: the data builder writes the data set from the
// repository's sources, the network rules are loaded from it as a city's first tool loads them,
// and roads, streets and pipes are dragged with the real placement tools and network view.

#include "app/VYRGameHelpers.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "automata/paths/cVYRPathInfo.h"
#include "gameui/common/VYRItemMenus.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRNetworkView.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "networks/power/cVYRPowerPoleOccupant.h"
#include "networks/rules/IntersectionRule.h"
#include "networks/rules/NetworkCrossingTables.h"
#include "networks/underground/cVYRPipeNetworkTool.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRMaterialService.h"
#include "render/models/cVYRModelResourceFactory.h"
#include "resdb/cIKWPersistResourceFactory.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/automata/PathResources.h"
#include "tests/networks/NetworkRulesFixture.h"
#include "tests/networks/PlacementBuildFixture.h"
#include "tests/networks/TestCityView.h"
#include "tests/networks/UndergroundFixture.h"
#include "tests/networks/UndergroundModels.h"
#include "tests/render/RecordedDrawContext.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/util/RepoDataSet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

constexpr Uint32 kDataSetPieceTextures = 0x1abe787d;
// The pieces of the data set's tile rules, by shape, for the road; the street's add 0x03000000,
// the rail's 0x01000000.
constexpr Uint32 kDataSetEnd = 0x300;
constexpr Uint32 kDataSetStraight = 0x4b00;
constexpr Uint32 kDataSetCorner = 0x800;
constexpr Uint32 kDataSetJunction = 0xc00;
constexpr Uint32 kDataSetCrossing = 0x1e00;
constexpr Uint32 kDataSetStreet = 0x03000000;
constexpr Uint32 kDataSetRail = 0x01000000;
// The transport type of the paths the trains run on.
constexpr Uint32 kDataSetTrackPaths = 3;
// What the road tuning of the data set charges for a cell, and the power line's for a pole and
// for a cell under its wires.
constexpr Sint64 kDataSetRoadCellCost = 10;
constexpr Sint64 kDataSetPoleCost = 20;
constexpr Sint64 kDataSetWireCellCost = 2;

cPackedSegmentPtr OpenDataSetFile(const char* name)
{
    cPackedSegmentPtr file(new cKWDBSegmentPackedFile());
    if (!file->InitDefault() ||
        !file->SetPath(cPXString((RepoDataSetFolder() / name).string().c_str())) ||
        !file->Open(true, false))
        return nullptr;
    return file;
}

class cNetworkDataSetTest : public cPlacementBuildTest
{
public:
    static void SetUpTestSuite() { RepoDataSetFailure(); }

protected:
    void SetUp() override
    {
        cPlacementBuildTest::SetUp();
        ASSERT_EQ(RepoDataSetFailure(), "");
        base = OpenDataSetFile("Varnholt Base.dat");
        art = OpenDataSetFile("Varnholt Art.dat");
        ASSERT_TRUE(base && art);
        ASSERT_TRUE(services->manager->AddSegment(base));
        // As the first tool of a city loads them, over the records the fixture set by hand.
        LoadNetworkRules();
        budget.funds = 1000;
    }
    void TearDown() override
    {
        for (const cKWRefPtr<cIVYROccupant>& pole : poles)
            if (!occupants->RemoveOccupant(pole.get(), true, 0))
                pole->Shutdown();
        poles.clear();
        messages->ProcessQueue(1000);
        cVYRPowerPoleOccupant::ReleasePoleClassData();
        cVYRPowerLineNetworkTool::ResetPoleKinds();
        builders.clear();
        if (base)
        {
            services->manager->RemoveSegment(base);
            base->Close();
        }
        if (art)
            art->Close();
        gIntersectionSolutions.clear();
        gRuleOverrides.clear();
        gIntersectionRules.clear();
        gTileVerifiers.clear();
        cPlacementBuildTest::TearDown();
    }

    // Piece id and orientation filed on each cell, and whether the art file draws the piece.
    struct sPiece
    {
        Sint32 x, z;
        Uint32 pieceId;
        Uint8 orientation;
    };
    void ExpectPieces(const std::vector<sPiece>& pieces)
    {
        for (const sPiece& expected : pieces)
        {
            SCOPED_TRACE(testing::Message() << expected.x << "," << expected.z);
            cKWRefPtr<cVYRNetworkOccupant> piece = FiledAt(expected.x, expected.z);
            ASSERT_TRUE(piece);
            EXPECT_EQ(piece->GetTextureId(), expected.pieceId) << std::hex << piece->GetTextureId();
            EXPECT_EQ(piece->GetOrientation(), expected.orientation);
            EXPECT_TRUE(art->DoesRecordExist(
                {kVYRTextureResourceType, kDataSetPieceTextures, piece->GetTextureId()}))
                << std::hex << piece->GetTextureId();
        }
    }

    // The piece's paths, read as the game reads them, have tracks at as many sides as the shape
    // joins (the paths are written for the piece unturned), both ways between every two of
    // them, and no other paths.
    void ExpectTrackAcross(Uint32 pieceId, Uint32 joins)
    {
        const cKWPersistResourceKey key{kVYRPathInfoResourceType, kVYRPathInfoGroup, pieceId};
        const Sint32 size = base->GetRecordSize(key);
        ASSERT_GT(size, 0) << std::hex << pieceId;
        std::string text(static_cast<size_t>(size), '\0');
        Uint32 room = static_cast<Uint32>(size);
        ASSERT_GE(base->ReadRecord(key, text.data(), room), 0);
        const cKWRefPtr<cVYRPathInfo> paths = new cVYRPathInfo;
        ASSERT_TRUE(VYRReadPathInfoText(*paths, text.data(), text.size(), true));
        EXPECT_EQ(paths->CountPaths(1, kVYRPathAnySide, kVYRPathAnySide), 0u) << "car lanes";
        EXPECT_EQ(paths->CountPaths(2, kVYRPathAnySide, kVYRPathAnySide), 0u) << "walkways";
        // An end's track runs into the piece and out again, to and from no side.
        constexpr Uint8 kSides[] = {0, 1, 2, 3, kVYRPathAnySide};
        Uint32 joined = 0;
        for (const Uint8 from : kSides)
            for (const Uint8 to : kSides)
                if (paths->CountPaths(kDataSetTrackPaths, from, to) > 0)
                    joined |= (from < 4 ? 1u << from : 0) | (to < 4 ? 1u << to : 0);
        EXPECT_EQ(std::popcount(joined), std::popcount(joins)) << std::hex << pieceId;
        for (Uint8 from = 0; from < 4; ++from)
            for (Uint8 to = 0; to < 4; ++to)
                if (from != to && (joined & (1u << from)) && (joined & (1u << to)))
                    EXPECT_GT(paths->CountPaths(kDataSetTrackPaths, from, to), 0u)
                        << std::hex << pieceId << std::dec << " from " << int(from) << " to "
                        << int(to);
    }

    // Drags with the mouse from one cell to the other through a view of the tool.
    void MouseDrag(cIVYRNetworkPlacementTool& tool, Uint32 type, VYRNetworkCell from,
                   VYRNetworkCell to);
    // The power poles in the city; each is shut down when the test ends.
    std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> PolesInCity()
    {
        std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> out;
        cVYROccupantRefList list;
        const Sint32 minimum[2] = {0, 0};
        const Sint32 maximum[2] = {63, 63};
        occupants->GetOccupantsInCellRectOfType(list, minimum, maximum, kVYROccupantTypePowerPole,
                                                0xffffffff);
        for (const cKWRefPtr<cIVYROccupant>& occupant : list)
        {
            cKWRefPtr<cIVYRPowerPoleOccupant> pole;
            EXPECT_TRUE(occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()));
            out.emplace_back(cVYRPowerPoleOccupant::FromInterface(pole.get()));
            poles.push_back(occupant);
        }
        return out;
    }

    std::vector<cKWRefPtr<cIVYROccupant>> poles;
    cPackedSegmentPtr base;
    cPackedSegmentPtr art;
};

class cDataSetNetworkView : public cVYRNetworkView
{
public:
    bool IsStraightDragKeyDown() const override { return false; }
};

// The middle of a cell on the test view's screen.
Sint32 DataSetAt(Sint32 cell)
{
    return cell * 16 + 8;
}

using NetworkDataSet = cNetworkDataSetTest;

// Pipes laid by the pipe tool in a city with a network manager, with the data set's rules.
class NetworkDataSetPipes : public cUndergroundTest
{
public:
    static void SetUpTestSuite() { RepoDataSetFailure(); }

protected:
    void SetUp() override
    {
        cUndergroundTest::SetUp();
        ASSERT_EQ(RepoDataSetFailure(), "");
        services = std::make_unique<cExemplarServices>(frameWork);
        base = OpenDataSetFile("Varnholt Base.dat");
        ASSERT_TRUE(base);
        ASSERT_TRUE(services->manager->AddSegment(base));
        gNetworkRulesLoaded = true;
        LoadNetworkRules();
        // Level ground, high enough for a pipe below it.
        terrain.altitude = 100.0f;
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        cUndergroundTest::TearDown();
        for (NetworkTypeRules& record : gNetworkTypeRules)
            record = NetworkTypeRules();
        gNetworkRulesLoaded = false;
        gIntersectionSolutions.clear();
        gRuleOverrides.clear();
        gIntersectionRules.clear();
        gTileVerifiers.clear();
        if (base)
        {
            services->manager->RemoveSegment(base);
            base->Close();
        }
        services.reset();
    }
    // The pipe on the cell, if any.
    cKWRefPtr<cVYRPipeOccupant> PipeAt(Sint32 x, Sint32 z)
    {
        cKWRefPtr<cIVYROccupant> found;
        networks->FindPipeAt(x, z, found.AsOutParam());
        cKWRefPtr<cVYRPipeOccupant> pipe;
        if (found)
        {
            found->QueryInterface(kVYRPipeOccupantCID, pipe.AsPPVoid());
            placed.push_back(found);
        }
        return pipe;
    }

    std::unique_ptr<cExemplarServices> services;
    cPackedSegmentPtr base;
    cKWRefPtr<cIVYRNetworkPlacementTool> tool;
};

void cNetworkDataSetTest::MouseDrag(cIVYRNetworkPlacementTool& tool, Uint32 type,
                                    VYRNetworkCell from, VYRNetworkCell to)
{
    cTestCityView cityView;
    cKWRefPtr<cDataSetNetworkView> view(new cDataSetNetworkView());
    ASSERT_TRUE(view->Init(&tool, type));
    view->SetView(&cityView);
    ASSERT_TRUE(view->OnMouseDown(DataSetAt(from.x), DataSetAt(from.z), 0));
    view->OnMouseMove(DataSetAt(to.x), DataSetAt(to.z), 0);
    EXPECT_TRUE(view->OnMouseUp(DataSetAt(to.x), DataSetAt(to.z), 0));
    view->Shutdown();
    messages->ProcessQueue(1000);
}

} // namespace

// Every shape a drag along the grid gives a cell of road, street, rail or pipe has its piece,
// drawn by the art file; each piece of rail has the track its trains run on, joining the sides
// the cell joins.
TEST_F(NetworkDataSet, TheTileRulesGiveEveryStraightShapeOfRoadStreetRailAndPipeAPiece)
{
    // Every shape a cell of a drag along the grid can have: the sides it joins.
    for (const auto& [type, rules] : {std::pair{kVYRNetworkRoad, "road"},
                                      {kVYRNetworkStreet, "street"},
                                      {kVYRNetworkRail, "rail"},
                                      {kVYRNetworkPipe, "pipe"}})
    {
        SCOPED_TRACE(rules);
        ASSERT_FALSE(gNetworkTypeRules[type].tileRuleSets.empty());
        EXPECT_GT(gNetworkTypeRules[type].tuning.costPerCell, 1u) << "the tuning is read";
        for (Uint32 joins = 1; joins < 16; ++joins)
        {
            SCOPED_TRACE(joins);
            std::map<cGridTileRuleQuery::tCell, Uint32> words;
            Uint32 centre = 0;
            for (Uint32 side = 0; side < 4; ++side)
                if (joins & (1u << side))
                {
                    centre |= 2u << (8 * side);
                    // The neighbour joins back.
                    words[{kVYRNetworkSideDX[side], kVYRNetworkSideDZ[side]}] =
                        2u << (8 * ((side + 2) % 4));
                }
            words[{0, 0}] = centre;
            cGridTileRuleQuery query(words);
            TilePieceChoice choice;
            ASSERT_TRUE(FindTilePiece(gNetworkTypeRules[type], query, choice));
            EXPECT_NE(choice.pieceId, 0u);
            EXPECT_FALSE(choice.mirrored);
            if (type != kVYRNetworkPipe)
                EXPECT_TRUE(art->DoesRecordExist(
                    {kVYRTextureResourceType, kDataSetPieceTextures, choice.pieceId}))
                    << std::hex << choice.pieceId;
            if (type == kVYRNetworkRail)
                ExpectTrackAcross(choice.pieceId, joins);
        }
    }
}

TEST_F(NetworkDataSet, ARoadDraggedWithTheMouseGetsItsPiecesAndIsPaidFor)
{
    cBuildTool& tool = Builder();
    cTestCityView cityView;
    cKWRefPtr<cDataSetNetworkView> view(new cDataSetNetworkView());
    ASSERT_TRUE(view->Init(&tool, kVYRNetworkRoad));
    view->SetView(&cityView);
    ASSERT_TRUE(view->OnMouseDown(DataSetAt(2), DataSetAt(5), 0));
    view->OnMouseMove(DataSetAt(5), DataSetAt(5), 0);
    EXPECT_EQ(cityView.shownCost, 4 * kDataSetRoadCellCost);
    EXPECT_TRUE(view->OnMouseUp(DataSetAt(5), DataSetAt(5), 0));
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    // An end unturned joins +z: turned three times it joins +x, once -x.
    ExpectPieces({{2, 5, kDataSetEnd, 3},
                  {3, 5, kDataSetStraight, 1},
                  {4, 5, kDataSetStraight, 1},
                  {5, 5, kDataSetEnd, 1}});
    EXPECT_EQ(budget.funds, 1000 - 4 * kDataSetRoadCellCost);

    // The rules give no diagonal pieces: a diagonal drag is refused for its pieces and costs
    // nothing.
    ASSERT_TRUE(view->OnMouseDown(DataSetAt(10), DataSetAt(10), 0));
    view->OnMouseMove(DataSetAt(14), DataSetAt(14), 0);
    EXPECT_EQ(tool.GetFailureReason(), kVYRNetworkFailPieces);
    EXPECT_TRUE(view->OnMouseUp(DataSetAt(14), DataSetAt(14), 0));
    EXPECT_EQ(budget.funds, 1000 - 4 * kDataSetRoadCellCost);
    EXPECT_FALSE(FiledAt(12, 12));

    // A drag the city cannot pay for builds nothing and costs nothing.
    budget.funds = 30;
    ASSERT_TRUE(view->OnMouseDown(DataSetAt(2), DataSetAt(8), 0));
    view->OnMouseMove(DataSetAt(5), DataSetAt(8), 0);
    EXPECT_TRUE(view->OnMouseUp(DataSetAt(5), DataSetAt(8), 0));
    EXPECT_EQ(budget.funds, 30);
    EXPECT_FALSE(FiledAt(3, 8));
    view->Shutdown();
}

// Rail dragged with the mouse is laid with the rail's own pieces, at the price of the rail's
// tuning; a loop of four drags turns at its corners with the rail's curves.
TEST_F(NetworkDataSet, RailDraggedWithTheMouseGetsItsOwnPiecesAndIsPaidFor)
{
    cBuildTool& tool = Builder(kVYRNetworkRail);
    const Sint64 cell = gNetworkTypeRules[kVYRNetworkRail].tuning.costPerCell;
    ASSERT_GT(cell, kDataSetRoadCellCost) << "rail costs more than a road";
    cTestCityView cityView;
    cKWRefPtr<cDataSetNetworkView> view(new cDataSetNetworkView());
    ASSERT_TRUE(view->Init(&tool, kVYRNetworkRail));
    view->SetView(&cityView);
    ASSERT_TRUE(view->OnMouseDown(DataSetAt(2), DataSetAt(5), 0));
    view->OnMouseMove(DataSetAt(5), DataSetAt(5), 0);
    EXPECT_EQ(cityView.shownCost, 4 * cell);
    EXPECT_TRUE(view->OnMouseUp(DataSetAt(5), DataSetAt(5), 0));
    view->Shutdown();
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    ExpectPieces({{2, 5, kDataSetRail | kDataSetEnd, 3},
                  {3, 5, kDataSetRail | kDataSetStraight, 1},
                  {5, 5, kDataSetRail | kDataSetEnd, 1}});
    EXPECT_EQ(budget.funds, 1000 - 4 * cell);
    cKWRefPtr<cVYRNetworkOccupant> laid = FiledAt(3, 5);
    ASSERT_TRUE(laid);
    EXPECT_EQ(laid->GetFlags() & kVYRNetworkFlagTypes, 1u << kVYRNetworkRail);

    budget.funds = 1000;
    Drag(tool, {10, 10}, {13, 10}, true);
    Drag(tool, {13, 10}, {13, 12}, true);
    Drag(tool, {13, 12}, {10, 12}, true);
    Drag(tool, {10, 12}, {10, 10}, true);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    for (const auto& [x, z] : {std::pair{10, 10}, {13, 10}, {13, 12}, {10, 12}})
    {
        SCOPED_TRACE(testing::Message() << x << "," << z);
        cKWRefPtr<cVYRNetworkOccupant> corner = FiledAt(x, z);
        ASSERT_TRUE(corner);
        EXPECT_EQ(corner->GetTextureId(), kDataSetRail | kDataSetCorner);
    }
}

// A road or a street dragged across a straight rail, or rail across either, makes a level
// crossing: one piece that carries both networks, with the road's car lanes and walkways
// along it and the track across it, so that cars and trains both pass. A road that ends on the
// rail, runs along it or crosses it on the diagonal is refused for its pieces and costs nothing.
TEST_F(NetworkDataSet, ARoadOrStreetAndRailCrossAtALevelCrossingThatBothPass)
{
    constexpr Uint32 kRoadRail = 0x01005c00;
    constexpr Uint32 kStreetRail = 0x01035c00;
    ServePathSets(*services);
    // Drags with the mouse; the tool's refusal while the drag is held.
    const auto dragByMouse = [&](cBuildTool& tool, VYRNetworkCell from, VYRNetworkCell to)
    {
        cTestCityView cityView;
        cKWRefPtr<cDataSetNetworkView> view(new cDataSetNetworkView());
        EXPECT_TRUE(view->Init(&tool, tool.GetNetworkType()));
        view->SetView(&cityView);
        EXPECT_TRUE(view->OnMouseDown(DataSetAt(from.x), DataSetAt(from.z), 0));
        view->OnMouseMove(DataSetAt(to.x), DataSetAt(to.z), 0);
        const Uint32 reason = tool.GetFailureReason();
        EXPECT_TRUE(view->OnMouseUp(DataSetAt(to.x), DataSetAt(to.z), 0));
        view->Shutdown();
        return reason;
    };
    const struct
    {
        const char* name;
        Uint32 first, second; // the network laid first, and the one dragged across it
        bool firstAlongX;
        Uint32 pieceId;
        Uint8 orientation;
    } crossings[] = {
        {"a road across rail", kVYRNetworkRail, kVYRNetworkRoad, false, kRoadRail, 1},
        {"rail across a road", kVYRNetworkRoad, kVYRNetworkRail, true, kRoadRail, 1},
        {"rail across a road along z", kVYRNetworkRoad, kVYRNetworkRail, false, kRoadRail, 0},
        {"a street across rail", kVYRNetworkRail, kVYRNetworkStreet, true, kStreetRail, 0},
        {"rail across a street", kVYRNetworkStreet, kVYRNetworkRail, false, kStreetRail, 0},
    };
    Sint32 at = 4;
    for (const auto& c : crossings)
    {
        SCOPED_TRACE(c.name);
        budget.funds = 1000;
        const VYRNetworkCell middle{at, at};
        cBuildTool& first = Builder(c.first);
        cBuildTool& second = Builder(c.second);
        const VYRNetworkCell alongX[] = {{at - 3, at}, {at + 3, at}};
        const VYRNetworkCell alongZ[] = {{at, at - 3}, {at, at + 3}};
        const VYRNetworkCell(&firstCells)[2] = c.firstAlongX ? alongX : alongZ;
        const VYRNetworkCell(&secondCells)[2] = c.firstAlongX ? alongZ : alongX;
        ASSERT_EQ(dragByMouse(first, firstCells[0], firstCells[1]), 0u);
        EXPECT_EQ(dragByMouse(second, secondCells[0], secondCells[1]), 0u);
        ExpectPieces({{middle.x, middle.z, c.pieceId, c.orientation}});
        cKWRefPtr<cVYRNetworkOccupant> crossing = FiledAt(middle.x, middle.z);
        ASSERT_TRUE(crossing);
        const Uint32 road = c.first == kVYRNetworkRail ? c.second : c.first;
        EXPECT_EQ(crossing->GetFlags() & kVYRNetworkFlagTypes,
                  (1u << road) | (1u << kVYRNetworkRail));
        // The road runs along x when the piece is turned once; the track crosses it.
        const Uint8 roadSide = c.orientation == 1 ? 0 : 1;
        const Uint8 trackSide = roadSide ^ 1;
        cIVYRPathInfo* paths = crossing->GetPathInfo();
        ASSERT_TRUE(paths);
        for (const auto& [type, side] : {std::pair{Uint32(1), roadSide},
                                         {Uint32(2), roadSide},
                                         {kDataSetTrackPaths, trackSide}})
        {
            SCOPED_TRACE(testing::Message() << "paths " << type << " from side " << int(side));
            const Uint8 across = side + 2;
            EXPECT_GT(paths->CountPaths(type, side, across), 0u);
            EXPECT_GT(paths->CountPaths(type, across, side), 0u);
            const Uint8 other = side ^ 1;
            EXPECT_EQ(paths->CountPaths(type, other, Uint8(other + 2)), 0u);
            EXPECT_EQ(paths->CountPaths(type, Uint8(other + 2), other), 0u);
        }
        // Both drags are paid for, the second at least for its six cells off the crossing.
        EXPECT_LE(budget.funds, 1000 - 7 * gNetworkTypeRules[c.first].tuning.costPerCell -
                                    6 * gNetworkTypeRules[c.second].tuning.costPerCell);
        at += 10;
    }

    // Rail along z at x = 30; a road that ends on it, runs along it or crosses it on the
    // diagonal gets no piece, and the rail stays as it was.
    cBuildTool& rail = Builder(kVYRNetworkRail);
    ASSERT_EQ(dragByMouse(rail, {30, 20}, {30, 40}), 0u);
    const Sint64 funds = budget.funds;
    const struct
    {
        const char* name;
        VYRNetworkCell from, to;
    } refused[] = {
        {"a road ending on the rail", {26, 24}, {30, 24}},
        {"a road laid along the rail", {30, 26}, {30, 32}},
        {"a road across the rail on the diagonal", {27, 33}, {33, 39}},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.name);
        cBuildTool& road = Builder();
        EXPECT_EQ(dragByMouse(road, r.from, r.to), kVYRNetworkFailPieces);
        EXPECT_EQ(budget.funds, funds);
    }
    cKWRefPtr<cVYRNetworkOccupant> track = FiledAt(30, 36);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetTextureId(), kDataSetRail | kDataSetStraight);
    EXPECT_EQ(track->GetFlags() & kVYRNetworkFlagTypes, 1u << kVYRNetworkRail);
}

// Drags a player makes to the map's rim or onto water. One refused shows its reason and no
// price, and builds nothing and costs nothing; one that ends past the map's side stops at the
// map's last cell, where a road meets the neighbours, and, like one along the edge, shows its
// own path's price and costs exactly that.
TEST_F(NetworkDataSet, ADragOffTheMapOnWaterOrAlongTheEdgeShowsItsOwnPriceOrItsReason)
{
    for (Uint32 x = 20; x <= 26; ++x)
        terrain.water.insert({x, 30});
    const Sint64 cellCost = gNetworkTypeRules[kVYRNetworkRoad].tuning.costPerCell;
    const struct
    {
        const char* drag;
        Sint32 fromX, fromZ, toScreenX, toScreenZ;
        Uint32 reason;
        Sint64 cells; // of the path built, when it is
    } drags[] = {
        {"past the map's side", 60, 40, 80 * 16, DataSetAt(40), 0, 4},
        {"past the map's corner", 60, 60, -5 * 16, -7 * 16, kVYRNetworkFailPieces, 0},
        {"onto water", 15, 30, DataSetAt(23), DataSetAt(30), kVYRNetworkFailStartInWater, 0},
        {"along the map's edge", 5, 0, DataSetAt(12), DataSetAt(0), 0, 8},
    };
    for (const auto& d : drags)
    {
        SCOPED_TRACE(d.drag);
        cBuildTool& tool = Builder();
        cTestCityView cityView;
        cKWRefPtr<cDataSetNetworkView> view(new cDataSetNetworkView());
        ASSERT_TRUE(view->Init(&tool, kVYRNetworkRoad));
        view->SetView(&cityView);
        const Sint64 funds = budget.funds;
        ASSERT_TRUE(view->OnMouseDown(DataSetAt(d.fromX), DataSetAt(d.fromZ), 0));
        view->OnMouseMove(d.toScreenX, d.toScreenZ, 0);
        EXPECT_EQ(tool.GetFailureReason(), d.reason);
        std::vector<VYRNetworkCell> cells;
        tool.GetPathCells(cells);
        for (const VYRNetworkCell& cell : cells)
        {
            EXPECT_GE(std::min(cell.x, cell.z), 0);
            EXPECT_LE(std::max(cell.x, cell.z), 63) << "no path past the map";
        }
        if (d.reason)
        {
            EXPECT_FALSE(cityView.pointerText.empty()) << "the reason";
            EXPECT_FALSE(cityView.costDisplay) << "no price";
        }
        else
        {
            EXPECT_TRUE(cityView.costDisplay);
            EXPECT_EQ(cityView.shownCost, d.cells * cellCost) << "the path's own price";
        }
        EXPECT_TRUE(view->OnMouseUp(d.toScreenX, d.toScreenZ, 0));
        EXPECT_EQ(budget.funds, funds - d.cells * cellCost);
        view->Shutdown();
    }
}

TEST_F(NetworkDataSet, AnLAndATJoinTheRoadWithACornerAndAJunction)
{
    cBuildTool& tool = Builder();
    // An L: down z from (10, 2), then along x to (13, 5).
    tool.SetDragPoints({{10, 2}, {10, 5}, {13, 5}});
    tool.SolveAndBuild(false, false, false, kVYRNetworkRoad);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    EXPECT_EQ(tool.EstimateCost(), 7 * kDataSetRoadCellCost);
    tool.Reset();
    tool.SetDragPoints({{10, 2}, {10, 5}, {13, 5}});
    tool.SolveAndBuild(true, false, false, kVYRNetworkRoad);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    ExpectPieces({{10, 2, kDataSetEnd, 0},
                  {10, 3, kDataSetStraight, 0},
                  {10, 4, kDataSetStraight, 0},
                  {10, 5, kDataSetCorner, 3},
                  {11, 5, kDataSetStraight, 1},
                  {13, 5, kDataSetEnd, 1}});

    // A T: a road from the middle of the L's foot towards +z; the cell it leaves from becomes a
    // junction with no join towards -z.
    tool.Reset();
    Drag(tool, {11, 5}, {11, 8}, true);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    ExpectPieces({{11, 5, kDataSetJunction, 1},
                  {10, 5, kDataSetCorner, 3},
                  {12, 5, kDataSetStraight, 1},
                  {11, 6, kDataSetStraight, 0},
                  {11, 8, kDataSetEnd, 2}});
    // Four roads into one cell make a crossing.
    tool.Reset();
    Drag(tool, {11, 5}, {11, 3}, true);
    EXPECT_EQ(tool.GetFailureReason(), 0u);
    ExpectPieces({{11, 5, kDataSetCrossing, 0}, {11, 3, kDataSetEnd, 0}});
}

TEST_F(NetworkDataSet, AStreetGetsItsOwnPiecesAndAJunctionWhereItMeetsARoad)
{
    cBuildTool& road = Builder();
    Drag(road, {2, 5}, {8, 5}, true);
    ASSERT_EQ(road.GetFailureReason(), 0u);
    cBuildTool& street = Builder(kVYRNetworkStreet);
    Drag(street, {5, 9}, {5, 5}, true);
    EXPECT_EQ(street.GetFailureReason(), 0u);
    ExpectPieces({{5, 9, kDataSetStreet | kDataSetEnd, 2},
                  {5, 7, kDataSetStreet | kDataSetStraight, 0},
                  {4, 5, kDataSetStraight, 1}});
    // The junction cell carries both networks and draws with the road's junction.
    cKWRefPtr<cVYRNetworkOccupant> junction = FiledAt(5, 5);
    ASSERT_TRUE(junction);
    EXPECT_EQ(junction->GetFlags() & kVYRNetworkFlagTypes,
              (1u << kVYRNetworkRoad) | (1u << kVYRNetworkStreet));
    EXPECT_EQ(junction->GetTextureId(), 0x03010c00u);
    EXPECT_EQ(junction->GetOrientation(), 1);
}

TEST_F(NetworkDataSet, APowerLineStandsTheDataSetsPolesAndIsPaidFor)
{
    cKWRefPtr<cVYRPowerLineNetworkTool> tool(new cVYRPowerLineNetworkTool());
    ASSERT_TRUE(tool->Init());
    // Ten cells along x: the poles stand at most the tuning's eight runs apart.
    MouseDrag(*tool, kVYRNetworkPowerLine, {2, 12}, {12, 12});
    EXPECT_EQ(tool->GetFailureReason(), 0u);
    const std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> built = PolesInCity();
    ASSERT_EQ(built.size(), 3u);
    Uint32 spans = 0;
    for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : built)
    {
        spans += pole->GetConnectionCount();
        EXPECT_NE(pole->GetExemplar(), nullptr) << "every kind of pole has its exemplar";
        EXPECT_NE(pole->GetKindMask(), 0u);
    }
    EXPECT_EQ(spans, 4u) << "two spans, seen from both ends";
    // Three poles and a wire over each of the eight cells between them.
    EXPECT_EQ(budget.funds, 1000 - 3 * kDataSetPoleCost - 8 * kDataSetWireCellCost);
    tool->Shutdown();
}

// The network items of the Roads, Water and Power menus give in their balloons the price per
// cell, and the power line's per pole, that their tools charge: the items the menus' item
// source makes of the data set, their descriptions' tokens filled from the items' own sets,
// name the prices of the tools' tunings.
TEST_F(NetworkDataSet, TheNetworkMenuItemsTellThePricesTheirToolsCharge)
{
    cPackedSegmentPtr texts = OpenDataSetFile("English/Varnholt Text.dat");
    ASSERT_TRUE(texts);
    const cKWRefPtr<cKWTextResourceFactory> textFactory(new cKWTextResourceFactory());
    ASSERT_TRUE(services->manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                                   textFactory.get()));
    ASSERT_TRUE(services->manager->AddSegment(texts));
    const auto money = [](Sint64 amount)
    {
        cPXString text;
        VYRFormatMoney(amount, text);
        return std::string(text.ToChar());
    };
    const struct
    {
        Uint32 menu;
        Uint32 item;
        std::vector<Sint64> prices;
    } items[] = {
        {0x4000, 0x8c329937, {gNetworkTypeRules[kVYRNetworkRoad].tuning.costPerCell}},
        {0x4000, 0xea6e379d, {gNetworkTypeRules[kVYRNetworkStreet].tuning.costPerCell}},
        {0x4001, 0x00000029, {gNetworkTypeRules[kVYRNetworkRail].tuning.costPerCell}},
        {0x4004, 0x2992f72c, {gNetworkTypeRules[kVYRNetworkPipe].tuning.costPerCell}},
        {0x4003, 0x00000032, {kDataSetPoleCost, kDataSetWireCellCost}},
    };
    for (const auto& i : items)
    {
        SCOPED_TRACE(testing::Message() << std::hex << i.item);
        const cKWRefPtr<cVYRWinButtonMenu> menu(
            VYRBuildItemMenu(0x2a3858e4, 0x4a2b2467, i.menu, 0));
        menu->Release();
        const cVYRButtonMenuItem* item = menu->FindItem(i.item);
        ASSERT_TRUE(item);
        const std::string description = item->GetDescription().ToChar();
        std::string::size_type at = 0;
        for (const Sint64 price : i.prices)
        {
            ASSERT_GT(price, 0);
            at = description.find(money(price) + " a ", at);
            EXPECT_NE(at, std::string::npos) << money(price) << " in \"" << description << "\"";
        }
        EXPECT_EQ(description.find('#'), std::string::npos) << description;
    }
    services->manager->RemoveSegment(texts);
    texts->Close();
    services->manager->UnregisterFactory(kKWTextResourceFactoryCID);
}

// The poles of a line laid with the data set show its pole model, read as the game reads
// models, from their first draw on: one placed at each pole, from the ground up above the upper
// wires, told its pole, and answering for the pole's geometry.
TEST_F(NetworkDataSet, APowerLinesPolesShowTheDataSetsPoleModel)
{
    // The models' materials come from the game's material service.
    cKWRefPtr<cIKWSystemService> materials;
    void* service = nullptr;
    ASSERT_TRUE(cVYRMaterialService::Create()->QueryInterface(kKWSystemServiceIID, &service));
    materials.Attach(static_cast<cIKWSystemService*>(service));
    ASSERT_TRUE(frameWork.AddSystemService(materials));
    const cKWRefPtr<cIKWPersistResourceFactory> models(
        static_cast<cIKWPersistResourceFactory*>(cVYRModelResourceFactory::Create()));
    ASSERT_TRUE(services->manager->AddSegment(art));
    ASSERT_TRUE(services->manager->RegisterFactory(kVYRModelResourceFactoryID,
                                                   kVYRModelResourceType, models));
    cKWRefPtr<cVYRPowerLineNetworkTool> tool(new cVYRPowerLineNetworkTool());
    ASSERT_TRUE(tool->Init());
    MouseDrag(*tool, kVYRNetworkPowerLine, {2, 12}, {12, 12});
    const std::vector<cKWRefPtr<cVYRPowerPoleOccupant>> built = PolesInCity();
    ASSERT_EQ(built.size(), 3u);
    cVYRDrawContext context;
    for (const cKWRefPtr<cVYRPowerPoleOccupant>& pole : built)
    {
        EXPECT_TRUE(pole->Draw(context, 0));
        cIVYRModelDrawable* model = pole->GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetAssociatedObject(),
                  static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(pole.get())));
        Float32 at[3];
        pole->GetPosition(at);
        cVYRModelTransform placement;
        model->GetTransform(placement);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(placement.translation[axis], at[axis]) << axis;
        Float32 box[6];
        model->GetLocalBounds(box);
        EXPECT_GE(box[4], 38.7f) << "up to the upper wires";
        EXPECT_LE(box[1], 0.0f) << "from the ground";
        cKWRefPtr<cIKWUnknown> geometry;
        EXPECT_TRUE(static_cast<cIVYROccupant*>(pole.get())
                        ->QueryInterface(kVYRModelGeometryIID, geometry.AsPPVoid()));
    }
    tool->Shutdown();
    services->manager->RemoveSegment(art);
    frameWork.RemoveSystemService(materials);
}

TEST_F(NetworkDataSet, ASubwayConnectionShowsTheDataSetsModelAtTheTopOfItsShaft)
{
    cKWRefPtr<cIKWSystemService> materials;
    void* service = nullptr;
    ASSERT_TRUE(cVYRMaterialService::Create()->QueryInterface(kKWSystemServiceIID, &service));
    materials.Attach(static_cast<cIKWSystemService*>(service));
    ASSERT_TRUE(frameWork.AddSystemService(materials));
    const cKWRefPtr<cIKWPersistResourceFactory> models(
        static_cast<cIKWPersistResourceFactory*>(cVYRModelResourceFactory::Create()));
    ASSERT_TRUE(services->manager->AddSegment(art));
    ASSERT_TRUE(services->manager->RegisterFactory(kVYRModelResourceFactoryID,
                                                   kVYRModelResourceType, models));
    cKWRefPtr<cIVYROccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRSubwayConnectionOccupantCID, kVYROccupantIID,
                                                   made.AsPPVoid()));
    cKWRefPtr<cVYRSubwayConnectionOccupant> connection(
        static_cast<cVYRSubwayConnectionOccupant*>(made.get()));
    connection->SetPosition(168.0f, 3.0f, 168.0f);
    ASSERT_TRUE(connection->Init());

    cRecordedDrawContext recorded;
    connection->DrawPass(1, false, &recorded.context);
    cIVYRModelDrawable* top = connection->GetTopModel();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetAssociatedObject(),
              static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(connection.get())));
    Float32 box[6];
    top->GetLocalBounds(box);
    EXPECT_LE(box[3] - box[0], 15.0f) << "no wider than the shaft";
    EXPECT_GT(box[4], box[1]);
    const std::vector<sUndergroundPartDraw> draws =
        UndergroundPartDraws(recorded.driver.Take(), recorded.driver.matrices);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].translation[1], 3.0f);
    connection->Shutdown();
    services->manager->RemoveSegment(art);
    frameWork.RemoveSystemService(materials);
}

TEST_F(NetworkDataSet, TheNetworkManagerDrawsAStreetsJunctionWithTheRoadsTexture)
{
    // The manager reads its remapping tables from the data set's rules when it is made.
    cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
    for (const auto& [piece, drawn] :
         {std::pair{0x03010c00u, kDataSetJunction},
          {0x03011e00u, kDataSetCrossing},
          {kDataSetStreet | kDataSetJunction, kDataSetStreet | kDataSetJunction}})
    {
        Uint8 orientation = 1;
        EXPECT_EQ(manager->RemapTextureId(piece, orientation), drawn) << std::hex << piece;
        EXPECT_EQ(orientation, 1);
        EXPECT_TRUE(art->DoesRecordExist({kVYRTextureResourceType, kDataSetPieceTextures, drawn}));
    }
}

TEST_F(NetworkDataSetPipes, APipeDraggedWithThePipeToolGetsItsTubeShapes)
{
    tool = new cVYRPipeNetworkTool();
    ASSERT_TRUE(tool->Init());
    auto* pipes = dynamic_cast<cVYRNetworkPlacementTool*>(tool.get());
    ASSERT_NE(pipes, nullptr);
    const Uint32 cellCost = gNetworkTypeRules[kVYRNetworkPipe].tuning.costPerCell;
    const struct
    {
        VYRNetworkCell from, to;
        Uint32 cost;
        std::vector<std::tuple<Sint32, Sint32, Uint32, Uint8>> pieces;
    } drags[] = {
        // Along x: an end, straights and an end; the pipe's depth costs nothing.
        {{4, 4},
         {7, 4},
         4 * cellCost,
         {{4, 4, kVYRUndergroundShapeEnd, 3},
          {5, 4, kVYRUndergroundShapeStraight, 1},
          {7, 4, kVYRUndergroundShapeEnd, 1}}},
        // On from the end down z: the end becomes a bend.
        {{7, 4},
         {7, 7},
         4 * cellCost,
         {{7, 4, kVYRUndergroundShapeCurve, 1},
          {7, 5, kVYRUndergroundShapeStraight, 0},
          {7, 7, kVYRUndergroundShapeEnd, 2}}},
        // From the middle of the first: a junction, drawn as two bends back to back.
        {{5, 4},
         {5, 6},
         3 * cellCost,
         {{5, 4, kVYRUndergroundShapeDoubleCurve, 1}, {5, 6, kVYRUndergroundShapeEnd, 2}}},
    };
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(testing::Message() << drag.from.x << "," << drag.from.z);
        pipes->Reset();
        pipes->SetDragPoints({drag.from, drag.to});
        pipes->SolveAndBuild(false, true, false, kVYRNetworkPipe);
        EXPECT_EQ(pipes->GetFailureReason(), 0u);
        EXPECT_EQ(pipes->EstimateCost(), drag.cost);
        pipes->Reset();
        pipes->SetDragPoints({drag.from, drag.to});
        pipes->SolveAndBuild(true, true, false, kVYRNetworkPipe);
        messages->ProcessQueue(1000);
        EXPECT_EQ(pipes->GetFailureReason(), 0u);
        for (const auto& [x, z, shape, orientation] : drag.pieces)
        {
            SCOPED_TRACE(testing::Message() << x << "," << z);
            cKWRefPtr<cVYRPipeOccupant> pipe = PipeAt(x, z);
            ASSERT_TRUE(pipe);
            EXPECT_EQ(pipe->GetTextureId(), shape) << std::hex << pipe->GetTextureId();
            EXPECT_EQ(pipe->GetOrientation(), orientation);
            EXPECT_FALSE(pipe->GetTubeA().empty()) << "the shape is one the pipe draws";
        }
    }
}
