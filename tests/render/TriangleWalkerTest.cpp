/*
 * Checks the walk over the triangles of a mesh group against small cases worked out by hand, then
 * the functions that build orientation matrices and random directions. The triangle tests build on
 * each other: first how many triangles a primitive has and which elements they use, then a walker
 * that adds the group's start and the index lookup, then the normal of a single triangle. Matrices
 * are nine floats stored row by row.
 */
#include "render/textures/VYROrientation.h"
#include "render/textures/cVYRTriangleWalker.h"
#include "util/cPXRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

using cTriangle = std::array<Uint32, 3>;

// Every triangle of a primitive of count elements.
std::vector<cTriangle> _WalkerElements(Uint32 primitive, Sint32 count)
{
    std::vector<cTriangle> out;
    for (Sint32 i = 0; i < GetTriangleCount(primitive, count); ++i)
    {
        cTriangle t{};
        GetTriangleElements(primitive, static_cast<Uint32>(i), t.data());
        out.push_back(t);
    }
    return out;
}

void _ExpectMatrix(const float (&m)[9], const std::array<float, 9>& expected)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
}

// The colour makes the stride 16 bytes instead of the 12 of the position, so a walk that ignored
// vertexStride would read wrong coordinates from the second vertex on.
struct sWalkerVertex
{
    float x, y, z;
    Uint32 colour;
};

} // namespace

TEST(TriangleWalker, PrimitivesCountTheirTriangles)
{
    // Each row is primitive, element count, triangles. Leftover elements are dropped: 7 elements
    // of primitive 0 make 7 / 3 = 2 triangles. Primitive 8 gives none, and a negative count is not
    // raised to zero: -5 / 3 truncates to -1.
    const std::array<Sint32, 3> cases[] = {
        {0, 7, 2}, {1, 2, 0}, {1, 5, 3}, {2, 6, 4}, {3, 4, 4}, {4, 5, 2},
        {5, 1, 0}, {5, 4, 3}, {6, 8, 4}, {7, 4, 2}, {8, 9, 0}, {0, -5, -1},
    };
    for (const auto& [primitive, count, triangles] : cases)
        EXPECT_EQ(GetTriangleCount(static_cast<Uint32>(primitive), count), triangles)
            << primitive << " " << count;
}

TEST(TriangleWalker, PrimitivesGiveTheirTrianglesInElementOrder)
{
    EXPECT_EQ(_WalkerElements(6, 8),
              (std::vector<cTriangle>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
    EXPECT_EQ(_WalkerElements(7, 4), (std::vector<cTriangle>{{0, 1, 2}, {1, 2, 3}}));
    EXPECT_EQ(_WalkerElements(1, 4), (std::vector<cTriangle>{{0, 1, 2}, {1, 2, 3}}));
    EXPECT_EQ(_WalkerElements(2, 4), (std::vector<cTriangle>{{0, 1, 2}, {0, 2, 3}}));
    // Primitives 3 to 5 give triangles without area by repeating elements: the pair 2, 3 becomes
    // 2, 3, 2 and the single element 1 becomes 1, 1, 1.
    EXPECT_EQ(_WalkerElements(4, 4), (std::vector<cTriangle>{{0, 1, 0}, {2, 3, 2}}));
    EXPECT_EQ(_WalkerElements(5, 3), (std::vector<cTriangle>{{0, 1, 0}, {1, 2, 1}}));
    EXPECT_EQ(_WalkerElements(3, 2), (std::vector<cTriangle>{{0, 0, 0}, {1, 1, 1}}));
    cTriangle untouched{9, 9, 9};
    // A primitive without triangles leaves the output as it was.
    GetTriangleElements(8, 0, untouched.data());
    EXPECT_EQ(untouched, (cTriangle{9, 9, 9}));
}

TEST(TriangleWalker, TheWalkerStopsAfterItsGroup)
{
    std::vector<sWalkerVertex> vertices;
    // Vertex i lies at (i, 2i, 3i), so the x of a corner is the number of its vertex.
    for (int i = 0; i < 12; ++i)
        vertices.push_back({float(i), float(i * 2), float(i * 3), 0});
    const Uint16 indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 10, 9};
    // Group 0: three indexed triangles from index 3; group 1: a fan of four vertices from 2.
    const Uint32 groups[] = {0, 3, 9, 2, 2, 4, 0, 10, 9};
    cVYRTriangleWalker::sMesh mesh;
    mesh.vertexFormat = 1;
    mesh.vertexStride = sizeof(sWalkerVertex);
    mesh.vertices = reinterpret_cast<const Uint8*>(vertices.data());
    mesh.vertexCount = 12;
    mesh.indices = indices;
    mesh.indexCount = 12;
    mesh.groups = groups;
    mesh.groupCount = 3;

    cVYRTriangleWalker walker;
    walker.Begin(&mesh, 0);
    Uint32 triangle[3];
    std::vector<cTriangle> seen;
    while (walker.NextTriangleIndices(triangle))
        seen.push_back({triangle[0], triangle[1], triangle[2]});
    EXPECT_EQ(seen, (std::vector<cTriangle>{{3, 4, 5}, {6, 7, 8}, {11, 10, 9}}));
    EXPECT_FALSE(walker.NextTriangleIndices(triangle));

    walker.Begin(&mesh, 0);
    float corners[9];
    ASSERT_TRUE(walker.NextTriangle(corners));
    // The first triangle is vertices 3, 4, 5: entry 4 is the y of vertex 4, 2 * 4 = 8, and entry 8
    // the z of vertex 5, 3 * 5 = 15.
    EXPECT_EQ(corners[0], 3.0f);
    EXPECT_EQ(corners[4], 8.0f);
    EXPECT_EQ(corners[8], 15.0f);

    // Without indices the group's elements are vertex numbers themselves, so the fan from 2 yields
    // 2, 3, 4 and 2, 4, 5.
    mesh.indices = nullptr;
    walker.Begin(&mesh, 1);
    seen.clear();
    while (walker.NextTriangle(corners))
        seen.push_back({Uint32(corners[0]), Uint32(corners[3]), Uint32(corners[6])});
    EXPECT_EQ(seen, (std::vector<cTriangle>{{2, 3, 4}, {2, 4, 5}}));

    // A group that leaves the mesh gives nothing.
    walker.Begin(&mesh, 2);
    // 9 elements from 10 would end at 19, past the 12 vertices.
    EXPECT_FALSE(walker.NextTriangle(corners));
    walker.Begin(&mesh, 3);
    EXPECT_FALSE(walker.NextTriangle(corners));
}

TEST(TriangleWalker, NormalsFollowTheWindingWithTwiceTheArea)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
    float n[3];
    // The cross product (b - a) x (c - a) is not normalised: the area here is 0.5 and the length
    // 1.
    ComputeTriangleNormal(a, b, c, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 1.0f);
    const float d[3] = {0, 0, 2};
    ComputeTriangleNormal(a, d, b, n);
    EXPECT_EQ(n[1], 2.0f);
}

TEST(Orientation, DirectionsBuildTheirFrames)
{
    const float z[3] = {0, 0, 1};
    const float up[3] = {0, 1, 0};
    const float x[3] = {1, 0, 0};
    float m[9];
    // The direction becomes the third column here. The X functions put it first, and the Rows
    // functions give the transposed matrix.
    MakeOrientationFromDirection(z, m);
    _ExpectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    MakeOrientationFromDirection(up, m);
    // Columns (0, 0, 1), (1, 0, 0), (0, 1, 0).
    _ExpectMatrix(m, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    MakeOrientationRowsFromDirection(up, m);
    _ExpectMatrix(m, {0, 0, 1, 1, 0, 0, 0, 1, 0});
    MakeOrientationFromDirectionX(x, m);
    // Columns d, q x d = (0, 1, 0), q = (0, 0, 1).
    _ExpectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    MakeOrientationRowsFromDirectionX(up, m);
    _ExpectMatrix(m, {0, 1, 0, 0, 0, 1, 1, 0, 0});

    const float tilted[3] = {0.6f, 0, 0.8f};
    // The axis goes into the second column, entries 1, 4 and 7.
    MakeBasisAroundAxis(tilted, m);
    EXPECT_EQ(m[1], 0.6f);
    EXPECT_EQ(m[7], 0.8f);
    // The columns are orthonormal.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            const float dot = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-6f) << a << b;
        }
    const float wide[3] = {0.8f, 0.6f, 0};
    MakeBasisAroundAxis(wide, m);
    EXPECT_NEAR(m[0], 0.6f, 1e-6f);
    EXPECT_NEAR(m[3], -0.8f, 1e-6f);
}

TEST(Orientation, RandomDirectionsAreUnitVectors)
{
    cPXRandom random(1234);
    for (int i = 0; i < 200; ++i)
    {
        float two[2];
        RandomDirection2(two, random);
        EXPECT_NEAR(std::hypot(two[0], two[1]), 1.0f, 1e-6f);
        float three[3];
        RandomDirection3(three, random);
        EXPECT_NEAR(std::sqrt(three[0] * three[0] + three[1] * three[1] + three[2] * three[2]),
                    1.0f, 1e-6f);
    }
    cPXRandom again(1234);
    float first[2];
    float repeat[2];
    // Both generators start afresh from the seed, since random has moved on by then.
    cPXRandom fresh(1234);
    RandomDirection2(first, again);
    RandomDirection2(repeat, fresh);
    EXPECT_EQ(first[0], repeat[0]) << "a seeded generator repeats its directions";
}
