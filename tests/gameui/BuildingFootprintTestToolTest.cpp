#include "city/cVYRPropManager.h"
#include "gameui/tools/cVYRBuildingFootprintTestTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/simulation/EffectsStandIn.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// Each bit position is also the network type number: Lay turns bit 6 of the mask into
// SetEdgeWord(6, ...) for an avenue.
constexpr Uint32 kRoadBit = 1u << 0;
constexpr Uint32 kRailBit = 1u << 1;
constexpr Uint32 kHighwayBit = 1u << 2;
constexpr Uint32 kStreetBit = 1u << 3;
constexpr Uint32 kAvenueBit = 1u << 6;
constexpr Uint32 kOneWayBit = 1u << 10;
constexpr Uint32 kGroundHighwayBit = 1u << 12;
constexpr Uint32 kRoadLot = 0xebf9a440;
constexpr Uint32 kAvenueLot = 0xabf9a45c;
constexpr Uint32 kRoadBuilding = 0x7101;
constexpr Uint32 kAvenueBuilding = 0x7102;

// Connections on the listed sides (0 -x, 1 -z, 2 +x, 3 +z), code 2; flagged sides carry the
// side flag; odd sides carry the code given.
Uint32 Edges(std::initializer_list<Uint32> connected, std::initializer_list<Uint32> flagged = {},
             Uint32 oddSide = 4, Uint32 oddCode = 0)
{
    Uint32 word = 0;
    // Each side owns one byte, side 0 the lowest. Edges({0, 2}) gives 0x00020002, and flagging
    // side 1 as well gives 0x00020402.
    for (Uint32 side : connected)
        word |= 2u << (8 * side);
    for (Uint32 side : flagged)
        word |= 4u << (8 * side);
    // The default side 4 means no odd side. The code is ORed in, so name a side that is not also
    // connected: code 1 over a connection's 2 would read as 3.
    if (oddSide < 4)
        word |= oddCode << (8 * oddSide);
    return word;
}

class BuildingFootprintTestTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        cVYRPropManager::ClearCatalogues();
        props = new cVYRPropManager();
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        testCity->subsystems[kVYRSubsystemEffectsManager] = &effects;
        // The slots must be filled before this call, and again emptied before the matching call in
        // TearDown, so that the cached subsystems follow the city's table.
        CacheCitySubsystems();
        props->Init();
        PieceBuilding(kRoadLot, kRoadBuilding);
        PieceBuilding(kAvenueLot, kAvenueBuilding);
    }
    void TearDown() override
    {
        // The tool goes first, while the prop manager and effects are still installed. A test may
        // have shut it down already, as the pointer test does, so Shutdown has to bear a second
        // call.
        if (tool)
            tool->Shutdown();
        tool.Reset();
        props->Shutdown();
        testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        props.Reset();
        cVYRPropManager::ClearCatalogues();
        // The map holds raw pointers into lots, so it is emptied before the fixture's deque is
        // destroyed.
        offers.byId.clear();
        cToolCityTest::TearDown();
    }
    // Makes a lot resolve to a building: files an exemplar under the building's id, records its
    // key in costs, and offers a 1 by 1 lot whose single object is that building.
    void PieceBuilding(Uint32 lotId, Uint32 building)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(kKWExemplarType, 0x1234, building);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        costs.keys[building] = key;
        // The reference and the pointer stored in offers stay valid as more lots are added because
        // a deque does not move its elements on emplace_back; a vector could.
        cZoneDevConfiguration& lot = lots.emplace_back(lotId, 1, 1, std::vector<Uint32>{});
        cVYRLotObject object;
        object.type = kVYRLotObjectBuilding;
        object.ids = {building};
        lot.GetObjects().push_back(object);
        offers.byId[lotId] = &lot;
    }
    // A network piece of the types on the cell, filed in the traffic map.
    void Lay(Sint32 x, Sint32 z, Uint32 types, Uint32 edges)
    {
        cVYRNetworkOccupant& piece = Piece(x, z, types, 0);
        // Thirteen types reach bit 12, the highest used here. A mixed piece, such as road and
        // rail, gets the same edge word for each of its types.
        for (Uint8 type = 0; type < 13; ++type)
            if (types & (1u << type))
                piece.SetEdgeWord(type, edges);
        EXPECT_TRUE(network->InsertCellRecord(x, z, &piece));
    }
    cVYRBuildingFootprintTestTool& Start()
    {
        // The member keeps a reference so that TearDown can shut the tool down even when a test
        // stops early on an ASSERT.
        tool = new cVYRBuildingFootprintTestTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    cKWRefPtr<cVYRPropManager> props;
    cRecordingEffects effects;
    std::deque<cZoneDevConfiguration> lots;
    cKWRefPtr<cVYRBuildingFootprintTestTool> tool;
};

} // namespace

TEST_F(BuildingFootprintTestTool, OnlyStraightPiecesOfOneTypeFit)
{
    using T = cVYRBuildingFootprintTestTool;
    // Expected results: direction is 2 along x, 1 along z and 0 when refused. Fit is 1 for pieces
    // centred on their cell and 2 for those whose position moves half a cell, 8 units, across the
    // run; a flagged side turns that move negative.
    struct sCase
    {
        const char* what;
        Uint32 types;
        Uint32 edges;
        Uint32 fit, direction, lot;
        // The position's move from the cell centre.
        Float32 dx, dz;
    };
    const sCase cases[] = {
        {"road along x", kRoadBit, Edges({0, 2}), 1, 2, kRoadLot, 0, 0},
        {"road along z", kRoadBit, Edges({1, 3}), 1, 1, kRoadLot, 0, 0},
        {"street along z", kStreetBit, Edges({1, 3}), 1, 1, 0x2bf9b3a8, 0, 0},
        {"one-way along x", kOneWayBit, Edges({0, 2}), 1, 2, 0x4bf9b3e1, 0, 0},
        {"highway along x", kHighwayBit, Edges({0, 2}), 2, 2, 0x8bf9b356, 0, 8},
        {"highway along x, flagged", kHighwayBit, Edges({0, 2}, {1}), 2, 2, 0x8bf9b356, 0, -8},
        {"avenue along z", kAvenueBit, Edges({1, 3}), 2, 1, kAvenueLot, 8, 0},
        {"avenue along z, flagged", kAvenueBit, Edges({1, 3}, {0}), 2, 1, kAvenueLot, -8, 0},
        {"ground highway along z", kGroundHighwayBit, Edges({1, 3}), 2, 1, 0x2bf9b222, 8, 0},
        {"a curve", kRoadBit, Edges({0, 1}), 0, 0, 0, 0, 0},
        {"a crossing", kRoadBit, Edges({0, 1, 2, 3}), 0, 0, 0, 0, 0},
        {"a dead end", kRoadBit, Edges({0}), 0, 0, 0, 0, 0},
        {"an edge of code 1", kRoadBit, Edges({0, 2}, {}, 1, 1), 0, 0, 0, 0, 0},
        {"an edge of code 3", kRoadBit, Edges({1, 3}, {}, 0, 3), 0, 0, 0, 0, 0},
        {"road and rail", kRoadBit | kRailBit, Edges({0, 2}), 0, 0, 0, 0, 0},
        {"road and avenue", kRoadBit | kAvenueBit, Edges({0, 2}), 0, 0, 0, 0, 0},
        {"rail alone", kRailBit, Edges({0, 2}), 0, 0, 0, 0, 0},
    };
    // Steps of two leave an empty column between cases, so no piece touches its neighbour. The
    // first case sits at x = 2, centre 40, and the seventeenth at x = 34, centre 552.
    Sint32 x = 2;
    for (const sCase& c : cases)
    {
        Lay(x, 5, c.types, c.edges);
        const T::sPieceFit fit = T::TestNetworkPiece(x, 5);
        EXPECT_EQ(fit.fit, c.fit) << c.what;
        EXPECT_EQ(fit.direction, c.direction) << c.what;
        EXPECT_EQ(fit.lotConfigurationId, c.lot) << c.what;
        // Refused pieces are checked too: their zero offsets mean the position must still be the
        // plain cell centre.
        EXPECT_FLOAT_EQ(fit.position[0], x * 16.0f + 8.0f + c.dx) << c.what;
        EXPECT_FLOAT_EQ(fit.position[1], 5 * 16.0f + 8.0f + c.dz) << c.what;
        x += 2;
    }
    const T::sPieceFit bare = T::TestNetworkPiece(1, 1);
    EXPECT_EQ(bare.fit, 0u) << "no piece";
    EXPECT_FLOAT_EQ(bare.position[0], 24.0f);
}

TEST_F(BuildingFootprintTestTool, MovingAlongAPieceKeepsOneEffectAndOnePreview)
{
    for (Sint32 x = 2; x <= 5; ++x)
        Lay(x, 4, kRoadBit, Edges({0, 2}));
    // Three connected sides are enough to be refused; the piece has the straight pair 0 and 2 plus
    // side 1.
    Lay(6, 4, kRoadBit, Edges({0, 1, 2}));
    Lay(7, 4, kAvenueBit, Edges({0, 2}));
    cVYRBuildingFootprintTestTool& t = Start();
    // Init alone leaves the last fit at 1, before the pointer has reached any cell.
    EXPECT_EQ(t.GetLastFit(), 1u);

    for (Sint32 x = 2; x <= 5; ++x)
        EXPECT_TRUE(t.OnMouseMove(cToolView::At(x), cToolView::At(4), 0));
    // The whole list is compared, so an effect made anew for each of the four cells would fail
    // here, even with the same name.
    EXPECT_EQ(effects.names, std::vector<std::string>{"building_footprint_ok"})
        << "one effect along the road";
    ASSERT_NE(t.GetPreview(), nullptr);
    cIVYROccupant* road = t.GetPreview()->GetOccupant();
    EXPECT_TRUE(Stands(road));
    EXPECT_EQ(t.GetPreview()->GetOrientation(), 2);
    Float32 at[3] = {};
    road->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 5 * 16.0f + 8.0f) << "the preview follows the pointer";
    EXPECT_TRUE(effects.made.back()->running);
    // The one effect is moved rather than replaced: its x is now 88, the centre of cell 5,
    // matching the preview.
    EXPECT_FLOAT_EQ(effects.made.back()->transform.translation[0], 5 * 16.0f + 8.0f);

    // A crossing refuses; the same road again brings the road building back.
    t.OnMouseMove(cToolView::At(6), cToolView::At(4), 0);
    EXPECT_EQ(effects.names.back(), "building_footprint_notok");
    EXPECT_EQ(t.GetPreview(), nullptr);
    EXPECT_FALSE(Stands(road)) << "the preview left the city";

    // An avenue replaces the preview with its own building, moved to the piece's middle.
    t.OnMouseMove(cToolView::At(7), cToolView::At(4), 0);
    EXPECT_EQ(effects.names.back(), "building_footprint_ok");
    ASSERT_NE(t.GetPreview(), nullptr);
    cIVYROccupant* avenue = t.GetPreview()->GetOccupant();
    avenue->GetPosition(at);
    // Index 2 is z here, whereas the fit's position keeps z at index 1. The avenue runs along x
    // with no flag, so z moves from the centre 72 to 80.
    EXPECT_FLOAT_EQ(at[2], 4 * 16.0f + 8.0f + 8.0f);
    EXPECT_TRUE(Stands(avenue));
    EXPECT_TRUE(t.OnMouseDown(cToolView::At(7), cToolView::At(4), 0x10) == false)
        << "clicks are not the tool's";

    // Shutting down takes the preview out of the city and stops the cell effect.
    cBuzzardsEffect* shown = effects.made.back().get();
    // The recorder's list still holds the effect after the tool lets go, so its state can be read
    // after Shutdown; refs at 0 shows that the tool released its reference.
    t.Shutdown();
    EXPECT_FALSE(Stands(avenue));
    EXPECT_FALSE(shown->running);
    EXPECT_EQ(shown->refs, 0u);
}
