/*
 * Checks the static helpers of a construction site, which work on plain data, so no lot, city or
 * site object is needed. The geometry tests cover the free areas around a building, the cutting of
 * footprints, and the scaffold's vertices and colours; the crane tests cover where a crane stands
 * and how it swings. Helpers that draw at random get a seeded cPXRandom, and the placement tests
 * run 64 rounds and then require every possible place to have come up. Angles are in radians and
 * the ground is the x-z plane.
 */
#include "city/cVYRConstructionOccupant.h"
#include "util/cPXRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using cSite = cVYRConstructionOccupant;
using sArea = cSite::sArea;
constexpr Float64 kPi = std::numbers::pi;

void ExpectArea(const sArea& actual, const sArea& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x1, expected.x1) << what;
    EXPECT_FLOAT_EQ(actual.y1, expected.y1) << what;
    EXPECT_FLOAT_EQ(actual.z1, expected.z1) << what;
    EXPECT_FLOAT_EQ(actual.x2, expected.x2) << what;
    EXPECT_FLOAT_EQ(actual.y2, expected.y2) << what;
    EXPECT_FLOAT_EQ(actual.z2, expected.z2) << what;
}

} // namespace

TEST(ConstructionDressing, FreeAreasSurroundTheWidenedBuilding)
{
    const sArea lot{0, 0, 0, 64, 1, 64};
    // The margin of 1 widens the building from x 20..40, z 10..50 to x 19..41, z 9..51. Areas 0 to
    // 3 are the strips in front, right, behind and left of it; 4 to 7 are the corners front left,
    // front right, back right and back left. Their height is the lot's 1, not the building's 9.
    const cSite::cFreeAreas areas = cSite::ComputeFreeAreas(lot, {20, 0, 10, 40, 9, 50}, 1.0f);
    const sArea expected[8] = {
        {19, 0, 0, 41, 1, 9}, {41, 0, 9, 64, 1, 51}, {19, 0, 51, 41, 1, 64}, {0, 0, 9, 19, 1, 51},
        {0, 0, 0, 19, 1, 9},  {41, 0, 0, 64, 1, 9},  {41, 0, 51, 64, 1, 64}, {0, 0, 51, 19, 1, 64}};
    for (Uint32 i = 0; i < 8; ++i)
        ExpectArea(areas[i], expected[i], "area");

    // A building that fills its lot leaves no area with room in both directions.
    for (const sArea& area : cSite::ComputeFreeAreas(lot, {0, 0, 0, 64, 9, 64}, 1.0f))
        EXPECT_FALSE(area.Width() > 0 && area.Depth() > 0);
}

TEST(ConstructionDressing, FootprintCutKeepsTheLargestRest)
{
    // Of the rests on the four sides the one with the largest area is kept. In the first case
    // right and back both have 6 * 10 = 60 against 20 for the others, and right wins the tie.
    const struct
    {
        const char* name;
        sArea footprint;
        sArea rest;
    } cases[] = {
        {"equal rests: the first wins", {2, 0, 2, 4, 1, 4}, {4, 0, 0, 10, 1, 10}},
        {"along the back: the front rest", {0, 0, 7, 10, 1, 10}, {0, 0, 0, 10, 1, 7}},
        {"on the left: the right rest", {0, 0, 0, 3, 1, 10}, {3, 0, 0, 10, 1, 10}},
        {"covering all: collapses to the corner", {0, 0, 0, 10, 1, 10}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // CutFootprint changes the area in place, so each case starts from a new one.
        sArea area{0, 0, 0, 10, 1, 10};
        cSite::CutFootprint(area, c.footprint);
        ExpectArea(area, c.rest, c.name);
    }
}

TEST(ConstructionDressing, EffectsFollowTheScaffoldSize)
{
    // A threshold belongs to the upper class: 10 is already medium and 20 already large. The dust
    // stays large from there on, while the welding still grows to three effects at 30.
    const struct
    {
        Float32 size;
        const char* dust;
        Uint32 welding;
    } cases[] = {{9.9f, "small_dust", 1},  {10.0f, "medium_dust", 1}, {19.9f, "medium_dust", 1},
                 {20.0f, "large_dust", 2}, {29.9f, "large_dust", 2},  {30.0f, "large_dust", 3}};
    for (const auto& c : cases)
    {
        EXPECT_STREQ(cSite::DustEffectName(c.size), c.dust) << c.size;
        EXPECT_EQ(cSite::WeldingEffectCount(c.size), c.welding) << c.size;
    }
}

TEST(ConstructionDressing, WallsAreDrawnInTheOrderOfTheViewRotation)
{
    // Each row lists the walls from first drawn to last. One step of the rotation shifts the whole
    // order by one place: 0 3 1 2 becomes 2 0 3 1.
    const std::array<Uint8, 4> expected[4] = {
        {0, 3, 1, 2}, {2, 0, 3, 1}, {1, 2, 0, 3}, {3, 1, 2, 0}};
    for (Uint32 rotation = 0; rotation < 4; ++rotation)
        EXPECT_EQ(cSite::GetWallOrder(rotation), expected[rotation]) << rotation;
}

TEST(ConstructionScaffold, StandsAroundTheBuildingAndFollowsTheLevel)
{
    cSite::sScaffold scaffold{};
    sArea box;
    sArea bounds;
    const cSite::sTuning tuning;
    // The default tuning puts the box 1 outside the building, x 10..30 becoming 9..31, and its
    // foot at the -1 passed in. The bounds are 1 wider again on each side, which takes in the
    // posts' half unit beyond the corners.
    cSite::BuildScaffold(scaffold, {10, 0, 20, 30, 9, 40}, -1.0f, tuning, box, bounds);
    ExpectArea(box, {9, -1, 19, 31, 9, 41}, "scaffold box");
    ExpectArea(bounds, {8, -1, 18, 32, 9, 42}, "bounds");
    // A wall runs bottom, top, top, bottom, so a new level moves vertices 1 and 2 only. The planks
    // reach 2 inward from the box's edge and the plate fills the middle they leave, x 11..29 and z
    // 21..39.
    const Float32 wall0[4][3] = {{9, -1, 19}, {9, 9, 19}, {31, 9, 19}, {31, -1, 19}};
    const Float32 front[4][2] = {{9, 21}, {9, 19}, {31, 19}, {31, 21}};
    const Float32 plate[4][2] = {{11, 39}, {11, 21}, {29, 21}, {29, 39}};
    for (Uint32 v = 0; v < 4; ++v)
    {
        EXPECT_EQ(scaffold.walls[0][v].x, wall0[v][0]);
        EXPECT_EQ(scaffold.walls[0][v].y, wall0[v][1]);
        EXPECT_EQ(scaffold.walls[0][v].z, wall0[v][2]);
        EXPECT_EQ(scaffold.planks[v].x, front[v][0]);
        EXPECT_EQ(scaffold.planks[v].z, front[v][1]);
        // The default texture factor gives constant coordinates.
        EXPECT_EQ(scaffold.planks[v].u, 0.0f);
        EXPECT_EQ(scaffold.plate[v].x, plate[v][0]);
        EXPECT_EQ(scaffold.plate[v].z, plate[v][1]);
    }
    // The first post is a box of side 1 centred on the first corner, up to a post above the top.
    for (const cSite::sColouredVertex& vertex : scaffold.posts)
        EXPECT_EQ(vertex.a, 0xff);
    for (Uint32 v = 0; v < 20; ++v)
    {
        EXPECT_TRUE(scaffold.posts[v].x == 8.5f || scaffold.posts[v].x == 9.5f);
        EXPECT_TRUE(scaffold.posts[v].z == 18.5f || scaffold.posts[v].z == 19.5f);
    }

    // Only the tops follow the level; the feet stay at -1. Posts end one post size above it, at 5
    // + 1 = 6.
    cSite::SetScaffoldLevel(scaffold, 5.0f, tuning.postSize);
    for (const auto& wall : scaffold.walls)
    {
        EXPECT_EQ(wall[0].y, -1.0f);
        EXPECT_EQ(wall[1].y, 5.0f);
        EXPECT_EQ(wall[2].y, 5.0f);
        EXPECT_EQ(wall[3].y, -1.0f);
    }
    for (const auto& vertex : scaffold.planks)
        EXPECT_EQ(vertex.y, 5.0f);
    Uint32 raised = 0;
    for (const auto& vertex : scaffold.posts)
    {
        EXPECT_TRUE(vertex.y == 6.0f || vertex.y == -1.0f);
        raised += vertex.y == 6.0f ? 1 : 0;
    }
    // A post has five faces of four vertices. The top face raises 4 and each of the four sides 2,
    // so 4 + 4 * 2 = 12 for each of the four posts.
    EXPECT_EQ(raised, 4u * 12u);
}

TEST(ConstructionScaffold, LitColoursAreHalvedOntoPostsAndColumn)
{
    cSite::sScaffold scaffold{};
    cSite::cCraneColumn column{};
    // The column is grey until it is lit. Its width of 1.5 is centred on x = 10, which puts an
    // edge at 10 - 0.75 = 9.25.
    cSite::BuildCraneColumn(column, 10, 20, 0, 1.5f);
    EXPECT_EQ(column[0].r, 0x80);
    EXPECT_EQ(column[1].y, 0.1f);
    EXPECT_EQ(column[1].x, 9.25f);
    const cSite::sColour lit[5] = {
        {200, 100, 50}, {10, 20, 30}, {255, 255, 255}, {2, 4, 6}, {100, 0, 1}};
    cSite::ApplyLitColours(lit, &scaffold, &column);
    for (Uint32 k = 0; k < 4; ++k)
        for (Uint32 j = 0; j < 5; ++j)
        {
            // This index is the last vertex of face j on post k, so a face coloured only in part
            // would show. Halving by a shift rounds down: 255 becomes 127 and 1 becomes 0.
            const cSite::sColouredVertex& vertex = scaffold.posts[20 * k + 4 * j + 3];
            EXPECT_EQ(vertex.r, lit[j].r >> 1);
            EXPECT_EQ(vertex.g, lit[j].g >> 1);
            EXPECT_EQ(vertex.b, lit[j].b >> 1);
        }
    // The column's faces are ordered differently from the colours: its second face takes colour 2
    // and its third colour 1. With four faces it leaves the fifth colour to the posts.
    const Uint32 faces[4] = {0, 2, 1, 3};
    for (Uint32 j = 0; j < 4; ++j)
    {
        EXPECT_EQ(column[4 * j].r, lit[faces[j]].r >> 1) << j;
        EXPECT_EQ(column[4 * j].a, 0xff) << j;
    }
}

TEST(ConstructionCrane, StandsBesideTheBuildingInAFittingStrip)
{
    const cSite::sTuning tuning;
    const sArea lot{0, 0, 0, 64, 1, 64};
    const cSite::cCraneSizes sizes = {{{20, 15, 5}, {0, 0, 0}, {0, 0, 0}}};
    // Positions and ranges for each side the draw may pick; inset 1.25 from the building strip.
    const struct
    {
        // The widened building spans 19..45, so the mast stands at 19 - 1.25 = 17.75 or 45 + 1.25
        // = 46.25, centred along the strip at 32. Each range is half a turn whose middle points at
        // the building. The left one runs on to 2.5 pi instead of wrapping, which keeps minimum
        // below maximum.
        Float32 x, z;
        Float64 minimum, maximum;
    } sides[4] = {{32, 17.75f, kPi, 2 * kPi},
                  {46.25f, 32, 0.5 * kPi, 1.5 * kPi},
                  {32, 46.25f, 0, kPi},
                  {17.75f, 32, 1.5 * kPi, 2.5 * kPi}};
    bool seen[4] = {};
    cPXRandom random(7);
    for (Uint32 round = 0; round < 64; ++round)
    {
        // Rebuilt each round because placing a crane cuts its footprint out of the chosen strip.
        // The generator is kept across rounds so that the draws vary.
        cSite::cFreeAreas areas = cSite::ComputeFreeAreas(lot, {20, 0, 20, 44, 30, 44}, 1.0f);
        const cSite::cFreeAreas before = areas;
        const cSite::sCranePlacement placed =
            cSite::PlaceCraneBeside(areas, lot, 30.0f, sizes, tuning, random);
        // The side is used as an index below, so a -1 for no crane has to stop the test here.
        ASSERT_GE(placed.side, 0);
        ASSERT_LT(placed.side, 4);
        seen[placed.side] = true;
        const auto& expected = sides[placed.side];
        EXPECT_FLOAT_EQ(placed.x, expected.x) << placed.side;
        EXPECT_FLOAT_EQ(placed.z, expected.z) << placed.side;
        EXPECT_NEAR(placed.minimum, expected.minimum, 1e-5) << placed.side;
        EXPECT_NEAR(placed.maximum, expected.maximum, 1e-5) << placed.side;
        EXPECT_FALSE(areas[placed.side] == before[placed.side]) << "the strip keeps the crane";
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);

    // A scaffold lower than 12 or sizes that did not load give no crane beside the building.
    for (const auto& c : {std::pair{11.9f, sizes}, std::pair{30.0f, cSite::cCraneSizes{}}})
    {
        cSite::cFreeAreas areas = cSite::ComputeFreeAreas(lot, {20, 0, 20, 44, 30, 44}, 1.0f);
        cPXRandom random(1);
        EXPECT_EQ(cSite::PlaceCraneBeside(areas, lot, c.first, c.second, tuning, random).side, -1);
    }
}

TEST(ConstructionCrane, OnTheBuildingItSwingsWithinItsWidth)
{
    const cSite::cCraneSizes sizes = {{{20, 15, 5}, {0, 0, 0}, {0, 0, 0}}};
    // The crane's length of 20 is centred on the building's 40, x 10..30, with the mast 5 from
    // either end, at 15 or 25. The swing stops where the jib's tip meets the building's edge: half
    // the depth over the long arm, asin(10 / 15), about 0.73 to either side.
    const Float64 a = std::asin(10.0 / 15.0);
    bool seen[2] = {};
    cPXRandom random(7);
    for (Uint32 round = 0; round < 64; ++round)
    {
        cSite::sCranePlacement placed;
        ASSERT_TRUE(cSite::PlaceCraneOnBuilding({0, 0, 0, 40, 10, 20}, sizes, random, placed));
        EXPECT_EQ(placed.side, -1);
        EXPECT_FLOAT_EQ(placed.z, 10.0f);
        const bool first = placed.x == 15.0f;
        seen[first ? 0 : 1] = true;
        EXPECT_FLOAT_EQ(placed.x, first ? 15.0f : 25.0f);
        const Float64 centre = first ? 2 * kPi : kPi;
        EXPECT_NEAR(placed.minimum, centre - a, 1e-5);
        EXPECT_NEAR(placed.maximum, centre + a, 1e-5);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    cSite::sCranePlacement placed;
    // A crane 20 long does not fit a building 10 by 10, and the sizes of length 0 are not taken
    // instead.
    EXPECT_FALSE(cSite::PlaceCraneOnBuilding({0, 0, 0, 10, 10, 10}, sizes, random, placed));
}

TEST(ConstructionCrane, SwingsEaseAndPauseTwice)
{
    cSite::sCraneSwing swing;
    swing.minimum = 0.0f;
    swing.maximum = static_cast<Float32>(kPi);
    swing.previous = swing.maximum;
    swing.target = swing.minimum;
    swing.timer = 1;
    swing.state = 2;
    cPXRandom random(3);
    Float32 angle = -1.0f;
    // The first tick chooses a swing away from the minimum's half.
    EXPECT_FALSE(cSite::SwingCrane(swing, 16, 6000.0f, random, angle));
    EXPECT_EQ(swing.state, 0);
    // The old target becomes the start of the new swing. It lies in the lower half of the range,
    // so the new target comes from the upper half. The period grows with the angle at 6000 for a
    // full turn: a target of pi / 2 would take 1500.
    EXPECT_EQ(swing.previous, 0.0f);
    EXPECT_GE(swing.target, kPi / 2);
    EXPECT_LT(swing.target, kPi);
    EXPECT_EQ(swing.period, static_cast<Uint32>(std::nearbyint(6000.0 * swing.target / (2 * kPi))));
    const Uint32 period = swing.period;
    ASSERT_TRUE(cSite::SwingCrane(swing, period / 2, 6000.0f, random, angle));
    // The easing is 0 at the start, 0.5 half way and 1 at the end. The fraction is taken from the
    // integer period / 2, because an odd period has no exact half.
    const Float32 s = static_cast<Float32>(period / 2) / period;
    EXPECT_FLOAT_EQ(angle, swing.target * (3 - 2 * s) * s * s);
    // The swing ends: two pauses of the same random length.
    EXPECT_FALSE(cSite::SwingCrane(swing, period, 6000.0f, random, angle));
    EXPECT_EQ(swing.state, 1);
    const Uint32 pause = swing.period;
    EXPECT_GE(pause, 1000u);
    EXPECT_LT(pause, 2000u);
    // The two ticks add up to the pause's length and lead into the second pause, which keeps the
    // period instead of drawing a new one. Pauses return false, as the crane does not turn.
    EXPECT_FALSE(cSite::SwingCrane(swing, pause - 1, 6000.0f, random, angle));
    EXPECT_FALSE(cSite::SwingCrane(swing, 1, 6000.0f, random, angle));
    EXPECT_EQ(swing.state, 2);
    EXPECT_EQ(swing.period, pause);
}
