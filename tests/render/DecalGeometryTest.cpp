/*
 * Checks decal geometry against numbers worked out by hand. A placement in metres becomes a
 * fractional cell rectangle with a texture matrix, the rectangle is widened to whole cells, and
 * those are clipped to the map. Place, ShadowCellRect and Clip need an object whose grid is set
 * first, here 64 by 64 cells of 16 metres; the static functions need none. The tests share no
 * state.
 */
#include "render/decals/cVYRDecalGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

cVYRDecalGeometry DecalMap(Sint32 cellsX = 64, Sint32 cellsZ = 64)
{
    cVYRDecalGeometry geometry;
    geometry.SetGrid(16.0f, cellsX, cellsZ);
    return geometry;
}

// u and v of a world point through the matrix.
void DecalUV(const Float32 (&m)[16], Float32 x, Float32 z, Float32& u, Float32& v)
{
    // Points are row vectors, so the translation sits in elements 12 and 13. The y terms are left
    // out, which is right only while Place keeps them at zero.
    u = x * m[0] + z * m[8] + m[12];
    v = x * m[1] + z * m[9] + m[13];
}

// The other fields keep their defaults. The aspect is texture height over width, so 48 metres at
// 1/3 gives a depth of 16.
cVYRDecalPlacement DecalAt(Float32 x, Float32 z, Float32 width, Float32 aspect)
{
    cVYRDecalPlacement p;
    p.centreX = x;
    p.centreZ = z;
    p.width = width;
    p.textureAspect = aspect;
    return p;
}

} // namespace

TEST(DecalGeometryTest, PlacementCoversTheTurnedOrRepeatedRectangle)
{
    const struct
    {
        const char* name;
        // Counted in whole turns, so 0.25 is 90 degrees.
        Float32 rotation;
        Float32 uScale;
        // In cells, not metres: the left edge is 100 - 24 = 76 metres, and 76 / 16 = 4.75.
        cVYRDecalFloatRect cells;
        bool repeats;
    } cases[] = {
        // A 3-by-1 texture 48 wide: 48 by 16 metres.
        {"plain", 0.0f, 1.0f, {4.75f, 5.75f, 7.75f, 6.75f}, false},
        // A quarter turn swaps the extents.
        {"quarter turn", 0.25f, 1.0f, {5.75f, 4.75f, 6.75f, 7.75f}, false},
        // A repeating texture turns inside the unturned rectangle.
        {"repeating", 0.25f, 2.0f, {4.75f, 5.75f, 7.75f, 6.75f}, true},
    };
    const cVYRDecalGeometry geometry = DecalMap();
    for (const auto& c : cases)
    {
        cVYRDecalPlacement p = DecalAt(100.0f, 100.0f, 48.0f, 1.0f / 3.0f);
        p.rotation = c.rotation;
        p.uScale = c.uScale;
        const cVYRDecalPlacedArea area = geometry.Place(p);
        EXPECT_NEAR(area.cells.x0, c.cells.x0, 1e-4f) << c.name;
        EXPECT_NEAR(area.cells.z0, c.cells.z0, 1e-4f) << c.name;
        EXPECT_NEAR(area.cells.x1, c.cells.x1, 1e-4f) << c.name;
        EXPECT_NEAR(area.cells.z1, c.cells.z1, 1e-4f) << c.name;
        EXPECT_EQ(area.repeats, c.repeats) << c.name;
    }
    // Low edges go down and high edges up, so a partly covered cell is included: 4.75 and 5.75
    // become 4 and 5, 7.75 and 6.75 become 8 and 7.
    const cVYRDecalCellRect cells = cVYRDecalGeometry::ToCellRect(
        geometry.Place(DecalAt(100.0f, 100.0f, 48.0f, 1.0f / 3.0f)).cells);
    EXPECT_EQ(cells, (cVYRDecalCellRect{4, 5, 8, 7}));
}

TEST(DecalGeometryTest, TheMatrixMapsTheCornersToTheTexture)
{
    const cVYRDecalGeometry geometry = DecalMap();
    cVYRDecalPlacement p = DecalAt(100.0f, 100.0f, 48.0f, 1.0f / 3.0f);
    Float32 u = 0.0f;
    Float32 v = 0.0f;
    const cVYRDecalPlacedArea plain = geometry.Place(p);
    DecalUV(plain.matrix, 76.0f, 92.0f, u, v);
    EXPECT_NEAR(u, 0.0f, 1e-5f);
    EXPECT_NEAR(v, 0.0f, 1e-5f);
    DecalUV(plain.matrix, 124.0f, 108.0f, u, v);
    EXPECT_NEAR(u, 1.0f, 1e-5f);
    EXPECT_NEAR(v, 1.0f, 1e-5f);
    // This is the y row. It must add nothing, or the texture would slide as the ground rises.
    EXPECT_EQ(plain.matrix[4] + plain.matrix[5] + plain.matrix[6] + plain.matrix[7], 0.0f);

    // Turned a quarter, the texture's u runs along z; the offset moves both coordinates.
    p.rotation = 0.25f;
    p.offset = 0.5f;
    const cVYRDecalPlacedArea turned = geometry.Place(p);
    // The centre has u and v of 0.5, and the offset takes both to 1. Going half the width, 24
    // metres, along z then lowers u by 0.5 and leaves v alone.
    DecalUV(turned.matrix, 100.0f, 100.0f, u, v);
    EXPECT_NEAR(u, 1.0f, 1e-4f);
    EXPECT_NEAR(v, 1.0f, 1e-4f);
    DecalUV(turned.matrix, 100.0f, 124.0f, u, v);
    EXPECT_NEAR(u, 0.5f, 1e-4f);
    EXPECT_NEAR(v, 1.0f, 1e-4f);
}

TEST(DecalGeometryTest, CellRectanglesAndTheirIntersection)
{
    EXPECT_EQ(cVYRDecalGeometry::ToCellRect({2.0f, 3.0f, 5.0f, 6.0f}),
              (cVYRDecalCellRect{2, 3, 5, 6}));
    // Below zero the low edge still rounds down: -0.5 gives -1, where a cast to integer would give
    // 0. An edge on a cell line, such as 6.0, stays put.
    EXPECT_EQ(cVYRDecalGeometry::ToCellRect({-0.5f, 3.1f, 4.9f, 6.0f}),
              (cVYRDecalCellRect{-1, 3, 5, 6}));
    // A partial overlap is cut at the border, but a rectangle wholly outside comes back as all
    // zeros and not as a strip along the edge.
    const struct
    {
        cVYRDecalCellRect a;
        cVYRDecalCellRect clipped;
    } cases[] = {
        {{-3, 10, 5, 70}, {0, 10, 5, 64}},
        {{80, 10, 90, 20}, {0, 0, 0, 0}},
        {{-9, -9, -2, -2}, {0, 0, 0, 0}},
        // Touching the map's edge leaves a rectangle of no width.
        {{64, 3, 70, 5}, {64, 3, 64, 5}},
        {{1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    const cVYRDecalGeometry geometry = DecalMap();
    for (const auto& c : cases)
        EXPECT_EQ(geometry.Clip(c.a), c.clipped) << c.a.x0 << "," << c.a.z0;
}

TEST(DecalGeometryTest, ABoxShadowGrowsTowardsWhereTheSunCastsIt)
{
    const cVYRDecalGeometry geometry = DecalMap();
    // Minimum corner, then maximum corner, in metres. The base covers cells 10 to 12 both ways,
    // and the height of 20 metres is more than one cell, so the expected shadows reach two cells
    // further.
    const Float32 box[6] = {160.0f, 0.0f, 160.0f, 192.0f, 20.0f, 192.0f};
    const struct
    {
        Float32 dir[3];
        cVYRDecalCellRect rect;
    } cases[] = {
        {{-0.5f, -1.0f, 0.3f}, {8, 10, 12, 14}},
        {{0.5f, -1.0f, -0.3f}, {10, 8, 14, 12}},
        // Zero counts as negative.
        {{0.0f, -1.0f, 0.0f}, {8, 8, 12, 12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(geometry.ShadowCellRect(c.dir, box), c.rect);
    const Float32 corner[6] = {0.0f, 0.0f, 0.0f, 8.0f, 40.0f, 8.0f};
    const Float32 dir[3] = {-1.0f, -1.0f, -1.0f};
    EXPECT_EQ(geometry.ShadowCellRect(dir, corner), (cVYRDecalCellRect{0, 0, 1, 1}));
}

TEST(DecalGeometryTest, RingPiecesCoverTheRing)
{
    for (Float32 side : {2.0f, 5.0f, 9.5f, 24.0f})
    {
        const cVYRDecalFloatRect f = {10.0f, 20.0f, 10.0f + side, 20.0f + side};
        cVYRDecalCellRect pieces[kVYRDecalRingPieces];
        cVYRDecalGeometry::SplitRing(f, pieces);
        // Even a small ring has caps at least one cell high.
        EXPECT_GE(pieces[0].z1 - pieces[0].z0, 1) << side;
        EXPECT_GE(pieces[1].z1 - pieces[1].z0, 1) << side;
        EXPECT_LE(pieces[2].x1, pieces[3].x0) << side;
        const Float32 cx = 10.0f + side / 2.0f;
        const Float32 cz = 20.0f + side / 2.0f;
        // One sample per degree. The comparisons include both edges, so a point on a line shared
        // by two pieces counts as covered.
        for (int step = 0; step < 360; ++step)
        {
            const Float32 angle = static_cast<Float32>(step) * 0.0174533f;
            // The ring's band lies between 0.9 and 1.0 of the radius.
            const Float32 r = side / 2.0f * 0.95f;
            const Float32 x = cx + r * std::cos(angle);
            const Float32 z = cz + r * std::sin(angle);
            bool covered = false;
            for (const cVYRDecalCellRect& p : pieces)
                covered = covered || (x >= static_cast<Float32>(p.x0) &&
                                      x <= static_cast<Float32>(p.x1) &&
                                      z >= static_cast<Float32>(p.z0) &&
                                      z <= static_cast<Float32>(p.z1));
            EXPECT_TRUE(covered) << "side " << side << " angle " << step;
        }
    }
}

TEST(DecalGeometryTest, HeightProjectionRunsUAlongTheGroundAndVUpTheHeight)
{
    Float32 m[16];
    // For u the ground axes are summed, so a step along either moves the texture: (3 + 5) / 8 = 1.
    // The expected v is (6 - 2) / 8 = 0.5.
    cVYRDecalGeometry::HeightProjection(8.0f, 2.0f, m);
    const Float32 x = 3.0f;
    const Float32 y = 6.0f;
    const Float32 z = 5.0f;
    EXPECT_FLOAT_EQ(x * m[0] + y * m[4] + z * m[8] + m[12], 1.0f);
    EXPECT_FLOAT_EQ(x * m[1] + y * m[5] + z * m[9] + m[13], 0.5f);
}

TEST(DecalGeometryTest, PlacementsThatWouldDivideByZeroOrCarryNaNAreRefused)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 inf = std::numeric_limits<Float32>::infinity();
    // An infinite aspect stands for a texture of width 0, as aspect is height over width. A finite
    // negative width is accepted.
    const struct
    {
        const char* name;
        // NaN and infinity are passed in because only a lambda without captures converts to a
        // plain function pointer.
        void (*change)(cVYRDecalPlacement&, Float32, Float32);
        bool placeable;
    } cases[] = {
        {"as added", [](cVYRDecalPlacement&, Float32, Float32) {}, true},
        {"width 0", [](cVYRDecalPlacement& p, Float32, Float32) { p.width = 0.0f; }, false},
        {"texture height 0",
         [](cVYRDecalPlacement& p, Float32, Float32) { p.textureAspect = 0.0f; }, false},
        {"texture width 0",
         [](cVYRDecalPlacement& p, Float32, Float32 i) { p.textureAspect = i; }, false},
        {"centre NaN", [](cVYRDecalPlacement& p, Float32 n, Float32) { p.centreX = n; }, false},
        {"rotation", [](cVYRDecalPlacement& p, Float32, Float32 i) { p.rotation = i; }, false},
        {"scale", [](cVYRDecalPlacement& p, Float32 n, Float32) { p.vScale = n; }, false},
        {"width", [](cVYRDecalPlacement& p, Float32, Float32 i) { p.width = -i; }, false},
        {"negative width", [](cVYRDecalPlacement& p, Float32, Float32) { p.width = -4.0f; }, true},
    };
    for (const auto& c : cases)
    {
        cVYRDecalPlacement p = DecalAt(100.0f, 100.0f, 48.0f, 0.5f);
        c.change(p, nan, inf);
        EXPECT_EQ(cVYRDecalGeometry::IsPlaceable(p), c.placeable) << c.name;
    }
    // Huge but finite numbers stay inside the cell range instead of overflowing it.
    const cVYRDecalGeometry geometry = DecalMap();
    // Converting a float to an integer type that cannot hold it is undefined in C++, so ToCellRect
    // has to limit such values first. The result lies far off the map on both axes, and Clip
    // leaves nothing of it.
    const cVYRDecalPlacement far = DecalAt(3e38f, -3e38f, 48.0f, 0.5f);
    EXPECT_EQ(geometry.Clip(cVYRDecalGeometry::ToCellRect(geometry.Place(far).cells)),
              (cVYRDecalCellRect{}));
}
