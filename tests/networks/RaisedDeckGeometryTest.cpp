/*
 * Builds raised deck geometry for one cell of a fake terrain and compares the triangles with
 * numbers worked out by hand. A case makes a fresh piece at cell (2, 3), sets its orientation and
 * passes VYRAddRaisedDeckGeometry the planned corner heights, an edge word, pairs of corners as
 * the outline, the column's offsets and an elevation class. The triangles are then read back from
 * the piece, counted by texture and checked vertex by vertex. A cell is 16 units wide, so the
 * expected corners lie at x 32 or 48 and z 48 or 64.
 */
#include "networks/occupants/VYRRaisedDeckGeometry.h"
#include "tests/city/ZoneFixture.h"
#include "tests/networks/NetworkOccupantFixture.h"

#include <string>

namespace
{

using RaisedDeckGeometry = cNetworkOccupantTest;

// Two different numbers, so that swapping x and z would move the expected corners: x starts at 2 *
// 16 = 32 and z at 3 * 16 = 48.
constexpr Sint32 kRaisedX = 2;
constexpr Sint32 kRaisedZ = 3;

// Cell (2, 3) of a 64-cell terrain with the planned heights.
sVYRRaisedCell RaisedCell(const Float32 (&planned)[4], Uint32 edgeWord = 0)
{
    sVYRRaisedCell cell;
    cell.x = kRaisedX;
    cell.z = kRaisedZ;
    // A row of 64 cells has 65 vertices, one more than its cells.
    cell.verticesX = 65;
    const Uint32 row = kRaisedZ * 65 + kRaisedX;
    // Corner order is (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z). With row = 3 * 65 + 2 = 197
    // the indexes are 197, 262, 263 and 198. SetGround and the planned heights use the same order,
    // so the three must change together.
    const Uint32 vertices[4] = {row, row + 65, row + 66, row + 1};
    for (Uint32 c = 0; c < 4; ++c)
    {
        cell.vertexIndex[c] = vertices[c];
        cell.cornerHeight[c] = planned[c];
    }
    cell.edgeWord = edgeWord;
    return cell;
}

// The terrain under the cell's corners 0..3.
void SetGround(cFakeTerrain& terrain, const Float32 (&heights)[4])
{
    terrain.heights[{kRaisedX, kRaisedZ}] = heights[0];
    terrain.heights[{kRaisedX, kRaisedZ + 1}] = heights[1];
    terrain.heights[{kRaisedX + 1, kRaisedZ + 1}] = heights[2];
    terrain.heights[{kRaisedX + 1, kRaisedZ}] = heights[3];
}

// Column offsets whose rotation r is the square of half-width r + 1.
std::vector<Float32> ColumnPoints(size_t points = 16)
{
    std::vector<Float32> out;
    for (Uint32 r = 0; r < 4; ++r)
    {
        const Float32 w = static_cast<Float32>(r + 1);
        // Four x, z pairs: (-w, -w), (-w, w), (w, w), (w, -w). Four rotations of four points give
        // the 16 points, or 32 values, of a full list.
        for (const Float32 value : {-w, -w, -w, w, w, w, w, -w})
            out.push_back(value);
    }
    // A smaller count cuts the list from its end: 15 points leave 30 values, so the last rotation
    // lacks a corner.
    out.resize(2 * points);
    return out;
}

Uint32 CountTexture(const cVYRNetworkOccupant& piece, Uint32 texture)
{
    Uint32 count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const VYRNetworkTriangle& triangle : piece.GetTriangles())
        count += triangle.textureId == texture;
    return count;
}

void ExpectVertex(const VYRNetworkVertex& v, Float32 x, Float32 y, Float32 z,
                  const std::string& name)
{
    EXPECT_FLOAT_EQ(v.x, x) << name;
    EXPECT_FLOAT_EQ(v.y, y) << name;
    EXPECT_FLOAT_EQ(v.z, z) << name;
}

} // namespace

TEST_F(RaisedDeckGeometry, TheCornerMapTurnsAndMirrors)
{
    struct sCase
    {
        Uint32 rotation;
        bool mirrored;
        // Without mirroring the entry is (corner - rotation) mod 4, so corner 0 turned once gives
        // 3. Mirrored it is (3 - corner + rotation) mod 4, so corner 1 turned once gives 3 as
        // well. Index 4, the centre, stays 4 in all eight cases.
        Uint32 cells[5];
    } cases[] = {
        {0, false, {0, 1, 2, 3, 4}}, {1, false, {3, 0, 1, 2, 4}}, {2, false, {2, 3, 0, 1, 4}},
        {3, false, {1, 2, 3, 0, 4}}, {0, true, {3, 2, 1, 0, 4}},  {1, true, {0, 3, 2, 1, 4}},
        {2, true, {1, 0, 3, 2, 4}},  {3, true, {2, 1, 0, 3, 4}},
    };
    for (const sCase& c : cases)
        for (Uint32 corner = 0; corner < 5; ++corner)
            EXPECT_EQ(VYRRaisedCornerOf(corner, c.rotation, c.mirrored), c.cells[corner])
                << c.rotation << c.mirrored << corner;
}

TEST_F(RaisedDeckGeometry, OutlineEdgesGetBandsAndEmbankments)
{
    cFakeTerrain terrain;
    SetGround(terrain, {2, 2, 2, 6});
    // Four different heights tell by y alone which corner a vertex came from. A band runs from 1.5
    // above the planned height to 3 below it, so corner 0 gives 11.5 and 7. The centre takes the
    // mean, (10 + 12 + 14 + 16) / 4 = 13, and its band top is 14.5.
    const Float32 planned[4] = {10, 12, 14, 16};
    struct sCase
    {
        const char* name;
        std::vector<Uint32> outline;
        // The value 2 in the lowest byte removes the band between corners 0 and 1, and the
        // embankment then starts 0.01 below the deck: 10 - 0.01 = 9.99. With 2 in all four bytes
        // the diagonal and the line to the centre still get their bands.
        Uint32 edgeWord;
        Uint8 orientation;
        Uint32 bands, embankments;
        // The band's or the embankment's first triangle: P0, P2, P1.
        Float32 p0[3], p2[3], p1[3];
        // The texture's u is z / 16 where the two ends differ in z alone, as 48 / 16 = 3 and 64 /
        // 16 = 4. On a diagonal, or along x, it is x / 16, which gives 2 and 3.
        Float32 u0, u1;
    } cases[] = {
        {"a free side", {0, 1}, 0, 0, 4, 4, {32, 11.5f, 48}, {32, 7, 48}, {32, 13.5f, 64}, 3, 4},
        {"a joined side: only the embankment, just under the deck",
         {0, 1},
         0x00000002,
         0,
         0,
         4,
         {32, 9.99f, 48},
         {32, 2, 48},
         {32, 11.99f, 64},
         3,
         4},
        {"a diagonal takes u from x",
         {0, 2},
         0x02020202,
         0,
         4,
         4,
         {32, 11.5f, 48},
         {32, 7, 48},
         {48, 15.5f, 64},
         2,
         3},
        {"the centre",
         {0, 4},
         0x02020202,
         0,
         4,
         4,
         {32, 11.5f, 48},
         {32, 7, 48},
         {40, 14.5f, 56},
         2,
         2.5f},
        {"turned once", {0, 1}, 0, 1, 4, 4, {48, 17.5f, 48}, {48, 13, 48}, {32, 11.5f, 48}, 3, 2},
        {"mirrored: the pair reversed",
         {0, 1},
         0,
         0x80,
         4,
         4,
         {48, 15.5f, 64},
         {48, 11, 64},
         {48, 17.5f, 48},
         4,
         3},
        {"a corner past the map", {5, 0, 0, 7}, 0, 0, 0, 0, {}, {}, {}, 0, 0},
        {"a trailing value",
         {0, 1, 2},
         0,
         0,
         4,
         4,
         {32, 11.5f, 48},
         {32, 7, 48},
         {32, 13.5f, 64},
         3,
         4},
        {"none", {}, 0, 0, 0, 0, {}, {}, {}, 0, 0},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(kRaisedX, kRaisedZ, 10);
        piece->SetOrientation(c.orientation);
        // Elevation class 1 adds no column, so bands and embankments together must account for the
        // whole triangle count.
        VYRAddRaisedDeckGeometry(*piece, RaisedCell(planned, c.edgeWord), c.outline, ColumnPoints(),
                                 1, &terrain);
        EXPECT_EQ(CountTexture(*piece, kVYRRaisedDeckEdgeTexture), c.bands) << c.name;
        EXPECT_EQ(CountTexture(*piece, kVYRRaisedEmbankmentTexture), c.embankments) << c.name;
        EXPECT_EQ(piece->GetTriangles().size(), c.bands + c.embankments) << c.name;
        if (piece->GetTriangles().empty())
            continue;
        const VYRNetworkTriangle& first = piece->GetTriangles()[0];
        ExpectVertex(first.vertices[0], c.p0[0], c.p0[1], c.p0[2], c.name);
        ExpectVertex(first.vertices[1], c.p2[0], c.p2[1], c.p2[2], c.name);
        ExpectVertex(first.vertices[2], c.p1[0], c.p1[1], c.p1[2], c.name);
        EXPECT_FLOAT_EQ(first.vertices[0].u, c.u0) << c.name;
        EXPECT_FLOAT_EQ(first.vertices[2].u, c.u1) << c.name;
        // Bands come before embankments, four triangles to a quad. Where there is a band, triangle
        // 0 belongs to it and triangle 4 is the first of the embankment; on a joined side triangle
        // 0 is already the embankment.
        if (c.bands)
        {
            EXPECT_EQ(first.vertices[0].v, 0) << c.name;
            EXPECT_EQ(first.vertices[1].v, 1) << c.name;
            // The embankment starts 3 below the deck and reaches the ground.
            const VYRNetworkTriangle& face = piece->GetTriangles()[4];
            EXPECT_FLOAT_EQ(face.vertices[0].y, c.p0[1] - 4.5f) << c.name;
            EXPECT_FLOAT_EQ(face.vertices[0].v, face.vertices[0].y * 0.0625f) << c.name;
        }
        // The quad is double-sided: each side's two triangles wind both ways.
        const VYRNetworkTriangle& back = piece->GetTriangles()[2];
        EXPECT_FLOAT_EQ(back.vertices[1].x, first.vertices[2].x) << c.name;
        EXPECT_FLOAT_EQ(back.vertices[2].y, first.vertices[1].y) << c.name;
    }
}

TEST_F(RaisedDeckGeometry, APieceOnTheGroundGetsOnlyItsColumn)
{
    cFakeTerrain terrain;
    SetGround(terrain, {4, 4, 4, 4});
    const std::vector<Uint32> outline = {0, 1, 1, 2, 2, 3, 3, 0, 0, 4};
    for (const Uint32 elevationClass : {1u, 2u})
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(kRaisedX, kRaisedZ, 4);
        // Lowered by 0.01, the highest corner is 4.008 - 0.01 = 3.998, which is under the ground
        // at 4. None of the five outline lines gives a triangle, though the edge word is 0 and
        // would leave the sides free. Class 2 still adds the column: eight side triangles and two
        // for the top.
        VYRAddRaisedDeckGeometry(*piece, RaisedCell({4.005f, 4.008f, 4, 3.9f}), outline,
                                 ColumnPoints(), elevationClass, &terrain);
        EXPECT_EQ(piece->GetTriangles().size(), elevationClass == 2 ? 10u : 0u) << elevationClass;
        EXPECT_EQ(CountTexture(*piece, kVYRRaisedPrismSideTexture), elevationClass == 2 ? 8u : 0u);
        EXPECT_EQ(CountTexture(*piece, kVYRRaisedPrismTopTexture), elevationClass == 2 ? 2u : 0u);
    }
}

TEST_F(RaisedDeckGeometry, TheColumnStandsOnTheLowestGroundUnderTheDeck)
{
    cFakeTerrain terrain;
    SetGround(terrain, {3, 1, 5, 2});
    struct sCase
    {
        const char* name;
        Uint8 orientation;
        size_t points;
        // The first side triangle's first two vertices: the top and a bottom corner.
        Float32 firstX, firstZ, secondX, secondZ;
        bool column;
    } cases[] = {
        {"unturned", 0, 16, 39, 55, 39, 55, true},
        {"turned twice", 2, 16, 37, 53, 37, 53, true},
        {"mirrored: x mirrored, the other winding", 0x80, 16, 41, 55, 41, 57, true},
        {"fewer than 16 points", 0, 15, 0, 0, 0, 0, false},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(kRaisedX, kRaisedZ, 20);
        piece->SetOrientation(c.orientation);
        // An empty outline leaves the column as the sole geometry, so index 0 is its first side
        // and index 8 its top.
        VYRAddRaisedDeckGeometry(*piece, RaisedCell({20, 20, 20, 20}, 0x02020202), {},
                                 ColumnPoints(c.points), 2, &terrain);
        ASSERT_EQ(piece->GetTriangles().size(), c.column ? 10u : 0u) << c.name;
        if (!c.column)
            continue;
        const VYRNetworkTriangle& side = piece->GetTriangles()[0];
        ExpectVertex(side.vertices[0], c.firstX, 20 - 1.3f, c.firstZ, c.name);
        EXPECT_FLOAT_EQ(side.vertices[0].v, (20 - 1.3f) * 0.0625f) << c.name;
        // The foot is at 1, the lowest of the four ground heights 3, 1, 5 and 2, while the top
        // hangs 1.3 below the deck at 18.7.
        ExpectVertex(side.vertices[1], c.secondX, 1, c.secondZ, c.name);
        EXPECT_FLOAT_EQ(side.vertices[1].u, (c.orientation & 0x80) ? 1.0f : 0.0f) << c.name;
        const VYRNetworkTriangle& top = piece->GetTriangles()[8];
        EXPECT_EQ(top.textureId, kVYRRaisedPrismTopTexture) << c.name;
        EXPECT_FLOAT_EQ(top.vertices[0].y, 20 - 1.3f) << c.name;
    }
}
