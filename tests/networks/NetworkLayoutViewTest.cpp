#include "city/cVYRCOMDirector.h"
#include "networks/cVYRNetworkLayoutCustomView.h"
#include "networks/occupants/cVYRNetworkCellOverlay.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/renderer/cVYR3DRender.h"
#include "tests/networks/NetworkLotFixture.h"
#include "tests/render/RecordedDrawContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr Uint32 kLayoutStreetColour = 0x40C8C8C8;
constexpr Uint32 kLayoutHighwayColour = 0xFFAF1E1E;
constexpr Uint32 kLayoutZoneColour = 0x1AFFFFC8;

class cNetworkLayoutTest : public cNetworkLotTest
{
protected:
    void TearDown() override
    {
        // The view stops first, while the pieces and the occupant manager it was built from still
        // exist. A test may have shut it down already, so Shutdown has to bear a second call.
        view->Shutdown();
        for (const cKWRefPtr<cIVYRNetworkOccupant>& piece : real)
            occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
        // The references go before the base TearDown, which shuts down the occupant manager and
        // then the state that real pieces share.
        real.clear();
        cNetworkLotTest::TearDown();
    }
    // A real piece in the occupant manager with the types and their edge words.
    cIVYRNetworkOccupant& Filed(Sint32 x, Sint32 z, std::vector<std::pair<Uint32, Uint32>> words,
                                Uint32 extraFlags = 0)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkOccupantCID,
                                                       kVYRNetworkOccupantIID, piece.AsPPVoid()));
        const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
        // The corners run from the cell's low x and z along +z, then +x, then back, all at height
        // 0. Cell (5, 5) spans 80 to 96 on both axes.
        const Float32 corners[4][3] = {
            {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
        EXPECT_TRUE(piece->InitWithCorners(corners));
        Uint32 types = 0;
        for (const auto& [type, word] : words)
        {
            // Each type adds its own bit, so one piece can carry several networks, each with its
            // own edge word.
            types |= 1u << type;
            piece->SetEdgeWord(static_cast<Uint8>(type), word);
        }
        // Flags and edge words are set before the insertion, so the manager receives a finished
        // piece.
        piece->SetFlags(types | extraFlags);
        EXPECT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
        // This reference lets TearDown take the piece out again and keeps the returned reference
        // valid until then.
        real.push_back(piece);
        return *piece;
    }
    // The class of each side, in the order -x, -z, +x, +z, the same order as the bytes of an edge
    // word from the lowest up. The class is the low byte of a side entry and the cell sits above
    // it, so the mask drops the cell.
    std::vector<Uint32> Classes(Sint32 x, Sint32 z) const
    {
        std::vector<Uint32> classes;
        for (Uint32 side = 0; side < 4; ++side)
            classes.push_back(view->GetSideEntry(x, z, side) & 0xFF);
        return classes;
    }
    // The colours of the triangles drawn on the cell, in order.
    std::vector<Uint32> CellColours(Sint32 x, Sint32 z) const
    {
        std::vector<Uint32> colours;
        const std::vector<VYRLayoutVertex>& vertices = view->GetVertices();
        for (size_t i = 0; i + 2 < vertices.size(); i += 3)
        {
            // A triangle is assigned to a cell by its centroid, which lies inside the cell even
            // when its corners sit on borders shared with neighbours. With corners at x 80, 96 and
            // 96 the centroid is about 90.7, and 90.7 / 16 cuts to cell 5.
            Float32 cx = 0, cz = 0;
            for (size_t k = 0; k < 3; ++k)
            {
                cx += vertices[i + k].x / 3;
                cz += vertices[i + k].z / 3;
            }
            if (static_cast<Sint32>(cx / 16) == x && static_cast<Sint32>(cz / 16) == z)
                colours.push_back(vertices[i].colour);
        }
        return colours;
    }

    // Not started here: each test that needs a layout calls Init itself once its content is ready.
    cKWRefPtr<cVYRNetworkLayoutCustomView> view{new cVYRNetworkLayoutCustomView()};
    std::vector<cKWRefPtr<cIVYRNetworkOccupant>> real;
};

} // namespace

TEST_F(cNetworkLayoutTest, IsACustomViewMadeByTheDirector)
{
    // The instance comes from the director rather than the fixture's view, which shows that the
    // class is registered and answers for the custom view interface.
    cKWRefPtr<cIVYRCustomView> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkLayoutCustomViewCID,
                                                   kVYRCustomViewIID, made.AsPPVoid()));
    void* out = nullptr;
    EXPECT_FALSE(made->QueryInterface(0x12345678, &out));
    EXPECT_TRUE(made->Init());
    EXPECT_TRUE(made->Shutdown());
}

TEST_F(cNetworkLayoutTest, ALaterClassWinsTheSharedSidesOfACrossing)
{
    // A street crossing with a highway curve on sides -x and -z.
    Filed(5, 5, {{kVYRNetworkStreet, 0x02020202}, {kVYRNetworkHighway, 0x00000202}});
    ASSERT_TRUE(view->Init());
    // The street (class 1) joins all four sides and the highway (class 9) only the first two, so
    // those two read 9 and the others keep 1.
    EXPECT_EQ(Classes(5, 5), (std::vector<Uint32>{9, 9, 1, 1}));
    // An entry packs the cell above the class, one byte for each coordinate: (5 * 256 + 5) * 256 +
    // 9 = 328969.
    EXPECT_EQ(view->GetSideEntry(5, 5, 0), (5u * 256 + 5) * 256 + 9);
    EXPECT_EQ(CellColours(5, 5), (std::vector<Uint32>{kLayoutHighwayColour, kLayoutHighwayColour,
                                                      kLayoutStreetColour, kLayoutStreetColour}));
    // The wide highway spreads into the cells one row and one column back.
    EXPECT_EQ(Classes(5, 4), (std::vector<Uint32>{9, 9, 9, 9}));
    // The spread covers all four sides of these cells although no piece was filed there, and it
    // does not reach forward to cell (6, 5).
    EXPECT_EQ(Classes(4, 5), (std::vector<Uint32>{9, 9, 9, 9}));
    EXPECT_EQ(Classes(6, 5), (std::vector<Uint32>{0, 0, 0, 0}));
}

TEST_F(cNetworkLayoutTest, PiecesMarkTheirSidesByTheirEdges)
{
    struct sCase
    {
        // The cell's column; all cases share row 10 and are far enough apart not to touch each
        // other.
        Sint32 x;
        std::vector<std::pair<Uint32, Uint32>> words;
        Uint32 extraFlags;
        std::vector<Uint32> classes;
    };
    // A word holds one byte per side, lowest first: 0x00000202 joins sides 0 and 1, a curve, while
    // 0x00020002 joins the opposite sides 0 and 2, a straight. In 0x02020002 only byte 1 is empty,
    // so side 1 alone stays 0. The classes expected here are 1 for street, 2 for rail and 4 for
    // road.
    const sCase cases[] = {
        // A road and street with one connection each reads as street only.
        {2, {{kVYRNetworkRoad, 0x00000002}, {kVYRNetworkStreet, 0x00000200}}, 0, {1, 1, 1, 1}},
        // With two road connections the road wins.
        {10, {{kVYRNetworkRoad, 0x00020002}, {kVYRNetworkStreet, 0x00000200}}, 0, {4, 4, 4, 4}},
        // A curve marks its own sides; a dead end, a straight or bit 2 all four.
        {20, {{kVYRNetworkRail, 0x00000202}}, 0, {2, 2, 0, 0}},
        {24, {{kVYRNetworkRail, 0x00000002}}, 0, {2, 2, 2, 2}},
        {28, {{kVYRNetworkRail, 0x00020002}}, 0, {2, 2, 2, 2}},
        {32, {{kVYRNetworkRail, 0x00000206}}, 0, {2, 2, 2, 2}},
        {36, {{kVYRNetworkRail, 0x02020002}}, 0, {2, 0, 2, 2}},
        // An empty edge word: all four, unless flag 0x00100000 leaves the cell to its zone.
        {40, {{kVYRNetworkStreet, 0}}, 0, {1, 1, 1, 1}},
        {44, {{kVYRNetworkStreet, 0}}, 0x00100000, {0, 0, 0, 0}},
        // Pipes are not drawn.
        {48, {{kVYRNetworkPipe, 0x02020202}}, 0, {0, 0, 0, 0}},
    };
    for (const sCase& c : cases)
        Filed(c.x, 10, c.words, c.extraFlags);
    // Cell 44 also holds the flagged street piece, so its zone must show through. Cell 50 has a
    // zone and no piece.
    zones.zones = {{{44, 10}, 3}, {{50, 10}, 11}};
    ASSERT_TRUE(view->Init());
    for (const sCase& c : cases)
        EXPECT_EQ(Classes(c.x, 10), c.classes) << c.x;
    // A zone fills its cell with two triangles, where a network cell is drawn with one for each
    // marked side.
    EXPECT_EQ(CellColours(44, 10), (std::vector<Uint32>{kLayoutZoneColour, kLayoutZoneColour}));
    EXPECT_EQ(CellColours(50, 10), (std::vector<Uint32>{0xFF30305F, 0xFF30305F}));
    // With neither a piece nor a zone the cell adds no triangles.
    EXPECT_TRUE(CellColours(51, 10).empty());
}

TEST_F(cNetworkLayoutTest, TheColourExemplarReplacesTheFirstColours)
{
    cIKWPropertyHolder* set = Exemplar({kKWExemplarType, cVYRNetworkLayoutCustomView::kColourGroup,
                                        cVYRNetworkLayoutCustomView::kColourInstance},
                                       0);
    SetPropertyUint32Array(set, cVYRNetworkLayoutCustomView::kColourProperty, {1, 2, 3});
    // The exemplar has to be packed before Init, which reads the colours from it.
    Pack();
    ASSERT_TRUE(view->Init());
    const Uint32* colours = view->GetColours();
    // Three values replace entries 0 to 2 only; entries 3 and 4 keep their built-in colours, so a
    // short property is accepted.
    EXPECT_EQ(std::vector<Uint32>(colours, colours + 5),
              (std::vector<Uint32>{1, 2, 3, 0xFF969696, 0xFF969696}));
    EXPECT_EQ(colours[13], kLayoutZoneColour);
}

TEST_F(cNetworkLayoutTest, CellsPastTheSideGridAreNotDrawn)
{
    city->SetCitySize(300 * 16.0f, 300 * 16.0f);
    // Cell coordinates take one byte each in a side entry, so 255 is the last that fits. The three
    // zones test the last column inside, the first outside and a row outside, all within a city of
    // 300 cells a side.
    zones.zones = {{{255, 3}, 3}, {{256, 3}, 3}, {{3, 290}, 3}};
    ASSERT_TRUE(view->Init());
    EXPECT_EQ(CellColours(255, 3).size(), 2u);
    EXPECT_TRUE(CellColours(256, 3).empty());
    EXPECT_TRUE(CellColours(3, 290).empty());
}

TEST_F(cNetworkLayoutTest, TheLayoutDrawsInTheCityViewWhileShown)
{
    // 65 zoned cells, a row of the 64-cell city and one more: 390 vertices, a full batch and
    // two triangles.
    for (Sint32 i = 0; i < 65; ++i)
        zones.zones[{i % 64, 7 + i / 64}] = 3;
    cKWRefPtr<cVYR3DRender> renderer(new cVYR3DRender());
    // The renderer must be current before Init, since that is where the view adds its drawable to
    // the hooks.
    VYRSetCurrent3DRender(renderer);
    cKWRefPtr<cVYRNetworkCellOverlay> before(new cVYRNetworkCellOverlay());
    cKWRefPtr<cVYRNetworkCellOverlay> after(new cVYRNetworkCellOverlay());
    // The neighbours take orders 999 and 1001, so the list shows whether the layout's own order
    // falls between them.
    renderer->AddRenderHook(before, kVYRRenderHookAfterDynamic, 999);
    renderer->AddRenderHook(after, kVYRRenderHookAfterDynamic, 1001);
    ASSERT_TRUE(view->Init());
    cVYRNetworkLayoutDrawable* drawable = view->GetLayoutDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(renderer->GetRenderHooks(kVYRRenderHookAfterDynamic),
              (std::vector<cIVYRRenderLayer*>{before, drawable, after}))
        << "over the dynamic view, between the orders either side of its own";
    // A second Init on a shown view must keep the same drawable and add no second hook.
    ASSERT_TRUE(view->Init());
    EXPECT_EQ(view->GetLayoutDrawable(), drawable) << "shown once";
    EXPECT_EQ(renderer->GetRenderHooks(kVYRRenderHookAfterDynamic).size(), 3u);

    const std::vector<VYRLayoutVertex>& vertices = view->GetVertices();
    ASSERT_EQ(vertices.size(), 390u);
    cRecordedDrawContext recorded;
    // Empties the recorder, so that the next Take returns the calls of Draw alone.
    recorded.driver.Take();
    EXPECT_TRUE(drawable->Draw(recorded.context));
    std::vector<std::string> draws;
    // State calls are left out; only the vertex pointers and the draws are compared, in order.
    for (const std::string& call : recorded.driver.Take())
        if (call.rfind("SetVertexArray(", 0) == 0 || call.rfind("DrawArrays(", 0) == 0)
            draws.push_back(call);
    const std::string triangles = DriverArg(Uint32{kKWGDriverPrimitive_Triangles});
    // A batch holds 384 vertices, 64 cells of 6. The second one moves the vertex pointer to vertex
    // 384 and draws 6 from index 0, instead of drawing from an offset into the first array.
    EXPECT_EQ(draws,
              (std::vector<std::string>{
                  "SetVertexArray(1,0," + DriverArg(static_cast<const void*>(&vertices[0])) + ")",
                  "DrawArrays(" + triangles + ",0,384)",
                  "SetVertexArray(1,0," + DriverArg(static_cast<const void*>(&vertices[384])) + ")",
                  "DrawArrays(" + triangles + ",0,6)",
              }));
    const Uint32 state = recorded.context.GetCachedState();
    EXPECT_NE(state & cVYRDrawStateBits::kBlending, 0u) << "the colours carry their opacity";
    EXPECT_NE(state & cVYRDrawStateBits::kDepthTest, 0u);
    // Depth is tested but not written, and no texture is bound.
    EXPECT_EQ(state & (cVYRDrawStateBits::kDepthWrite | cVYRDrawStateBits::kTexture0), 0u);

    // Keeps the drawable alive past Shutdown, so the next check compares a live pointer.
    cKWRefPtr<cIVYRRenderLayer> held(drawable);
    EXPECT_TRUE(view->Shutdown());
    EXPECT_FALSE(renderer->IsRenderHook(held));
    EXPECT_EQ(view->GetLayoutDrawable(), nullptr);
    EXPECT_TRUE(view->GetVertices().empty());
    // Shown again, the layout is built anew and joins the view again.
    ASSERT_TRUE(view->Init());
    ASSERT_NE(view->GetLayoutDrawable(), nullptr);
    EXPECT_TRUE(renderer->IsRenderHook(view->GetLayoutDrawable()));
    EXPECT_EQ(view->GetVertices().size(), 390u);
    view->Shutdown();
    renderer->RemoveRenderHook(before);
    renderer->RemoveRenderHook(after);
    // The renderer is local to this test, so it must not stay current for the next one.
    VYRSetCurrent3DRender(nullptr);
}

TEST(NetworkLayoutRoutes, TwoSmoothingPassesRoughlyQuarterARoute)
{
    const auto route = [](size_t cells)
    {
        std::vector<VYRRoutePoint> points;
        for (size_t i = 0; i < cells; ++i)
            points.push_back({16.0f * i, 0.0f, 8.0f});
        return points;
    };
    const auto twice = [](const std::vector<VYRRoutePoint>& points)
    {
        return cVYRNetworkLayoutCustomView::SmoothRoute(
            cVYRNetworkLayoutCustomView::SmoothRoute(points));
    };
    struct sCase
    {
        size_t cells;
        size_t once;
        size_t smoothed;
    };
    // The counts follow cells / 2 + 1, rounded down: 10 points become 6, and 6 become 4. One or
    // two points are already as short as they get.
    const sCase cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 2, 2}, {4, 3, 2}, {10, 6, 4}};
    for (const sCase& c : cases)
    {
        EXPECT_EQ(cVYRNetworkLayoutCustomView::SmoothRoute(route(c.cells)).size(), c.once)
            << c.cells;
        EXPECT_EQ(twice(route(c.cells)).size(), c.smoothed) << c.cells;
    }
    const std::vector<VYRRoutePoint> four = twice(route(4));
    // The end points survive both passes, so a straight route of four cells keeps its full length
    // from 0 to 48.
    EXPECT_EQ(four, (std::vector<VYRRoutePoint>{{0, 0, 8}, {48, 0, 8}}));
    const std::vector<VYRRoutePoint> curve =
        cVYRNetworkLayoutCustomView::SmoothRoute({{0, 0, 0}, {0, 8, 0}, {16, 8, 0}, {16, 0, 0}});
    ASSERT_EQ(curve.size(), 3u);
    // The inner points average (8, 8, 0) and all four average (8, 4, 0). The new middle point lies
    // between the two, so the corner is rounded rather than cut straight across.
    EXPECT_EQ(curve[1], (VYRRoutePoint{8, 6, 0}));
}
