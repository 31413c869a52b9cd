/*
 * Checks how the overlay turns paths into arrows on the ground, starting with the single steps and
 * ending with a full Draw. A path's sides give the arrow its direction, its points decide which
 * texture it gets, and the cell's hovered or clicked state sets its brightness. BuildEdgeArrows
 * joins these steps for one cell edge, and Draw does so for the city and places an arrow model as
 * well. The tests set the overlay's height offset and marked cells directly, since these are
 * shared between the steps.
 */
#include "automata/drive/cVYRPathOverlay.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/automata/AircraftStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Entry edge 0 to exit edge 2 runs along +x.
const Uint32 kOverlayAlongX = PathKey(1, 0, 2);

// Only the points are filled in; the arrow tests need no stored length or flags.
cVYRPathRecord OverlayPath(std::initializer_list<cVYRPathPoint> points)
{
    cVYRPathRecord path;
    path.points = points;
    return path;
}

} // namespace

TEST(PathOverlay, DirectionsRunBetweenEdgeMidpoints)
{
    const Float32* along = cVYRPathOverlay::GetDirection(0, 2);
    EXPECT_FLOAT_EQ(along[0], 1.0f);
    EXPECT_FLOAT_EQ(along[2], 0.0f);
    // Edge 0 lies at -x and edge 1 at -z, so the way between their midpoints is equally far along
    // +x and -z. Normalised, that gives two components of equal size, the square root of 0.5.
    const Float32* turn = cVYRPathOverlay::GetDirection(0, 1);
    EXPECT_FLOAT_EQ(turn[0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(turn[2], -std::sqrt(0.5f));
    for (Uint32 edge = 0; edge < 4; ++edge)
    {
        const Float32* same = cVYRPathOverlay::GetDirection(edge, edge);
        // From an edge to itself there is no way to go, so the result is a zero vector and not a
        // unit one. Code that uses a direction has to allow for that.
        EXPECT_EQ(same[0] * same[0] + same[1] * same[1] + same[2] * same[2], 0.0f) << edge;
    }
    EXPECT_EQ(cVYRPathOverlay::GetDirection(5, 2)[0], 0.0f) << "not an edge";
    // The key's own sides supply the edges: 3 to 1 runs toward -z.
    EXPECT_FLOAT_EQ(cVYRPathOverlay::GetPathDirection(PathKey(1, 3, 1))[2], -1.0f);
}

TEST(PathOverlay, TheArrowShowsHowThePathTurns)
{
    using O = cVYRPathOverlay;
    struct sCase
    {
        cVYRPathRecord path;
        bool selected;
        Uint32 expected;
        const char* why;
    };
    // The arrow compares the path's last stretch with the direction from entry to exit, here +x,
    // where -z is left. A last step of (10, 0, -10) has a sideways part of about 0.71, well beyond
    // the straight band, whose limit lies between 0.2475 and 0.2525. When the last points are too
    // close, the line from (0, 0, 5) to (10.1, 0, 0) gives about 0.44, again a left turn. Paths
    // with no length or no points fall back to straight, and selection just picks the selected
    // form of the same arrow.
    const sCase cases[] = {
        {OverlayPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), false, O::kArrowStraight, "ahead"},
        {OverlayPath({{0, 0, 0}, {10, 0, 0}, {20, 0, -10}}), false, O::kArrowPositive, "left"},
        {OverlayPath({{0, 0, 0}, {10, 0, 0}, {20, 0, 10}}), true, O::kArrowNegativeSelected,
         "right, selected"},
        // s just inside and just outside the straight band.
        {OverlayPath({{0, 0, 0}, {0.9689f, 0, -0.2475f}}), false, O::kArrowStraight, "0.2475"},
        {OverlayPath({{0, 0, 0}, {0.9682f, 0, -0.2525f}}), false, O::kArrowPositive, "0.2525"},
        // The last points lie too close together: the turn is read from the first point.
        {OverlayPath({{0, 0, 5}, {10, 0, 0}, {10.05f, 0, 0}, {10.1f, 0, 0}}), false,
         O::kArrowPositive, "from the first point"},
        {OverlayPath({{3, 0, 3}, {3, 0, 3}}), true, O::kArrowStraightSelected, "no length"},
        {OverlayPath({}), false, O::kArrowStraight, "no points"},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(O::ChooseArrowTexture(c.path, kOverlayAlongX, c.selected), c.expected) << c.why;
}

TEST(PathOverlay, ArrowQuadsLieAheadOfTheirPointAboveTheGround)
{
    cAircraftCityScope scope;
    cVYRPathOverlay::sArrowVertex quad[4];
    cVYRPathOverlay::BuildArrowQuad({100.0f, 20.0f, 100.0f}, kOverlayAlongX, 0.1f, quad);
    // The quad is 12 long and 12 wide. It begins at the point, reaches ahead to x = 112 and
    // spreads 6 to either side in z. Texture v runs along the path and u across it, from right to
    // left.
    const Float32 expected[4][5] = {{100, 20.1f, 106, 0, 0},
                                    {112, 20.1f, 106, 0, 1},
                                    {112, 20.1f, 94, 1, 1},
                                    {100, 20.1f, 94, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(quad[i].z, expected[i][2]) << i;
        EXPECT_EQ(quad[i].u, expected[i][3]) << i;
        EXPECT_EQ(quad[i].v, expected[i][4]) << i;
    }
    // The ground ahead is higher than the point; a raised path lies 3 higher again.
    scope.terrain.altitude = 30.0f;
    cVYRPathOverlay::BuildArrowQuad({100.0f, 20.0f, 100.0f}, PathKey(7, 0, 2), 0.1f, quad);
    // The height starts from the higher of ground and point: 30, plus the offset 0.1, plus 3 for
    // the raised path, gives 33.1.
    EXPECT_FLOAT_EQ(quad[2].y, 33.1f);
}

TEST(PathOverlay, HoveredAndClickedCellsAreBrighter)
{
    cKWRefPtr<cVYRPathOverlay> overlay(new cVYRPathOverlay());
    Float32 light[2];
    // It starts as true so that the false below must have been written by the call.
    bool clicked = true;
    overlay->GetBrightness(0, 0, light, clicked);
    // The first value is for ordinary arrows and the second for the selected one, as the edge test
    // below shows.
    EXPECT_FLOAT_EQ(light[0], 0.4f);
    EXPECT_FLOAT_EQ(light[1], 0.5f);
    EXPECT_FALSE(clicked) << "(-1, -1) marks no cell";
    overlay->mHoveredCell[0] = 3;
    overlay->mHoveredCell[1] = 4;
    overlay->GetBrightness(3, 4, light, clicked);
    // Hovering adds 0.3 to both values.
    EXPECT_FLOAT_EQ(light[0], 0.7f);
    EXPECT_FLOAT_EQ(light[1], 0.8f);
    EXPECT_FALSE(clicked);
    overlay->mClickedCell[0] = 3;
    overlay->mClickedCell[1] = 4;
    overlay->GetBrightness(3, 4, light, clicked);
    EXPECT_TRUE(clicked) << "a cell both hovered and clicked has the clicked look";
    overlay->GetBrightness(3, 5, light, clicked);
    // Cell (3, 5) shares just its x with the marked cell, and both coordinates must match.
    EXPECT_FLOAT_EQ(light[0], 0.4f);
}

TEST(PathOverlay, AnEdgesArrowsStartTogetherAndTheSelectedComesLast)
{
    cAircraftCityScope scope;
    // Ground at 0 stays below the paths at 5, so the heights below come from the points alone.
    scope.terrain.altitude = 0.0f;
    cGroundPiece piece(2, 3);
    const Uint32 ahead = PathKey(1, 0, 2);
    const Uint32 left = PathKey(7, 0, 1);
    const Uint32 missing = PathKey(1, 0, 3);
    piece.Path(ahead, {{32, 5, 56}, {40, 5, 56}, {48, 5, 56}});
    // This path starts at z = 57 and the other at 56, which shows whose first point the arrows
    // share.
    piece.Path(left, {{32, 5, 57}, {36, 5, 56}, {40, 5, 56}, {40, 5, 48}});
    cKWRefPtr<cVYRPathOverlay> overlay(new cVYRPathOverlay());
    overlay->mHeightOffset = 0.1f;
    // The last argument is the index of the selected path in the list, here the left turn. Its
    // arrow is moved behind the others, so it is drawn over them.
    const cVYRPathOverlay::sEdgeArrows edge =
        overlay->BuildEdgeArrows(2, 3, &piece, {left, missing, ahead}, 0);
    ASSERT_EQ(edge.arrows.size(), 2u) << "a path the piece lacks draws nothing";
    EXPECT_EQ(edge.arrows[0].texture, cVYRPathOverlay::kArrowStraight);
    EXPECT_FLOAT_EQ(edge.arrows[0].brightness, 0.4f);
    EXPECT_EQ(edge.arrows[1].texture, cVYRPathOverlay::kArrowPositiveSelected);
    EXPECT_FLOAT_EQ(edge.arrows[1].brightness, 0.5f);
    // Both start at the first path's first point, each a little higher than the one before.
    EXPECT_FLOAT_EQ(edge.arrows[0].quad[0].x, 32.0f);
    // The shared start is that of the first path in the list, z = 57, even though its arrow comes
    // last. This corner lies 6 to the left of the diagonal direction.
    EXPECT_FLOAT_EQ(edge.arrows[1].quad[3].z, 57.0f - 6.0f * std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(edge.arrows[0].quad[0].y, 5.1f);
    EXPECT_FLOAT_EQ(edge.arrows[1].quad[0].y, 5.11f + 3.0f) << "the selected path is raised";
    // Each arrow built raises the offset by 0.01, which keeps overlapping quads from lying at the
    // same height. Two arrows take it from 0.1 to 0.12; the missing path takes no step.
    EXPECT_FLOAT_EQ(overlay->mHeightOffset, 0.12f);
    EXPECT_FALSE(edge.mbClickedModel);
    // The model uses the offset as it stands after the arrows, plus 0.2 to lift it above them and
    // the 3 of the raised path.
    EXPECT_FLOAT_EQ(edge.modelPosition[1], 5.0f + 0.12f + 0.2f + 3.0f);
    // The model points along the selected path, not along the first arrow drawn.
    EXPECT_FLOAT_EQ(edge.modelDirection[0], std::sqrt(0.5f));

    EXPECT_TRUE(overlay->BuildEdgeArrows(2, 3, &piece, {missing}, 0).arrows.empty());
    // A null piece is allowed and gives no arrows.
    EXPECT_TRUE(overlay->BuildEdgeArrows(2, 3, nullptr, {ahead}, 0).arrows.empty());
}

TEST(PathOverlay, TheArrowModelStandsOnTheEdgeAndTheClickedCellShowsTheOther)
{
    cExemplarServices services;
    // Both models are in the manager before Init runs, so that the overlay can find them.
    ASSERT_TRUE(AddTestModel(*services.manager, {0x5ad0e817, 0xbadb57f1, 0x8bb70000}));
    ASSERT_TRUE(AddTestModel(*services.manager, {0x5ad0e817, 0xbadb57f1, 0x8bb80000}));
    cKWRefPtr<cVYRPathOverlay> overlay(new cVYRPathOverlay());
    overlay->Init();
    // The cast gives access to the transform and colour that the test instance keeps from its last
    // draw.
    const auto model = [&](Uint32 which)
    { return static_cast<cTestModelInstance*>(overlay->GetArrowModel(which)); };
    ASSERT_NE(model(0), nullptr);
    ASSERT_NE(model(1), nullptr);
    EXPECT_EQ(model(0)->modelInstance, 0x8bb70000u);
    EXPECT_EQ(model(1)->modelInstance, 0x8bb80000u);

    cGroundMap map;
    cGroundPiece piece(1, 1);
    // The path starts at (16, 24), the middle of the low-x edge of cell (1, 1), and that is where
    // the model is expected.
    piece.Path(kOverlayAlongX, {{16, 5, 24}, {24, 5, 24}, {32, 5, 24}});
    map.Add(piece);
    map.entries[{&piece, 0}] = {{kOverlayAlongX}, 0};
    cKWRefPtr<cGroundCity> city(new cGroundCity());
    city->map = &map;
    SetVYRCity(city);
    // The subsystems are cached from the current city, so the city has to be set first. The end of
    // the test undoes the two steps in reverse order.
    CacheCitySubsystems();
    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetRenderSettings(&settings);
    context.Init();

    // No arrow texture loaded here, yet the model is drawn.
    const struct
    {
        Sint32 clicked;
        Uint32 shown;
        Float32 brightness;
    } cases[] = {{-1, 0, 0.5f}, {1, 1, 0.8f}};
    // With no clicked cell model 0 appears at the plain selected brightness, 0.5; with cell (1, 1)
    // clicked model 1 appears at 0.8.
    for (const auto& c : cases)
    {
        overlay->mClickedCell[0] = overlay->mClickedCell[1] = c.clicked;
        // Clearing both transforms before the draw makes a kind of 0 afterwards mean that the
        // model was not drawn.
        model(0)->transform = model(1)->transform = cVYRModelTransform{};
        ASSERT_TRUE(overlay->Draw(context));
        EXPECT_EQ(model(1 - c.shown)->transform.kind, 0) << c.clicked << ": the other is not drawn";
        const cTestModelInstance& shown = *model(c.shown);
        const cVYRModelTransform& t = shown.transform;
        EXPECT_FLOAT_EQ(t.translation[0], 16.0f) << c.clicked;
        // The height is the same in both rounds, so the offset does not build up from one Draw to
        // the next.
        EXPECT_FLOAT_EQ(t.translation[1], 5.0f + 0.1f + 0.2f) << c.clicked;
        EXPECT_FLOAT_EQ(t.translation[2], 24.0f) << c.clicked;
        // The third column of the rotation is where the model's own z axis ends up, which here
        // must be +x, the path's direction.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(t.rotation[k][2], k == 0 ? 1.0f : 0.0f, 1e-6f) << "looks along +x";
        // Brightness goes into red, green and blue alike, while alpha stays 1.
        EXPECT_EQ(std::vector<Float32>(shown.drawInfo.colour, shown.drawInfo.colour + 4),
                  (std::vector<Float32>{c.brightness, c.brightness, c.brightness, 1.0f}))
            << c.clicked;
    }

    overlay->ReleaseResources();
    EXPECT_EQ(overlay->GetArrowModel(0), nullptr);
    EXPECT_EQ(overlay->GetArrowModel(1), nullptr);
    ClearCitySubsystemCache();
    ClearVYRCity(city);
}
