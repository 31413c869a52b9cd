/*
 * Tests the copy of a network piece that can be fitted to a slope, have its winding reversed and
 * be clipped to a box. Parts are built by hand, placed in a source model and taken over by the
 * copy through SetSourceModel, so at first both share their buffers. The operations must change
 * the copy and leave the source as it was, which the tests check through buffer pointers, counts
 * and contents. Later tests cover the clippers kept between calls and the instance that follows
 * the copy's parts and is posed in the current view.
 */
#include "render/cIVYRModelResource.h"
#include "render/models/VYRMeshClipper.h"
#include "render/models/VYRNetworkModelCopy.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRModelInstance.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "tests/render/ViewFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

namespace
{

// A source model that hands out one frame of prepared parts, sharing their buffers.
class cPieceSourceModel : public cIVYRModelResource
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    cVYRModelAnimInfo* GetAnimInfo() override { return nullptr; }
    bool CreateAnimatedModel(Uint32, void**) override { return false; }
    bool CreatePlacedModel(Uint32, void**) override { return false; }
    bool CreateGeometry(Uint32, void**) override { return false; }
    void GetBoundingBox(Float32 (&box)[6]) const override
    {
        const Float32 empty[6] = {1, 1, 1, 0, 0, 0};
        std::memcpy(box, empty, sizeof(empty));
    }
    // Frame 0 is the one variant there is; another number fails without touching the list, which
    // is how a missing variant is played.
    bool BuildFrame(Uint32 frame, cVYRModelDrawList& list) override
    {
        if (frame != 0)
            return false;
        // Copies the references, not the buffers: each buffer in parts gains a count and is then
        // shared by source and copy.
        list.parts = parts;
        list.materials.resize(parts.size());
        return true;
    }

    std::vector<cVYRModelPart> parts;
    // The object is a fixture member and Release just counts down without deleting; starting at
    // 100 keeps the count well clear of zero.
    Uint32 refCount = 100;
};

struct sPieceVertex
{
    Float32 x, y, z;
};

// A mesh of plain {x, y, z, u, v} vertices; without indices when none are given.
cVYRModelPart PiecePart(const std::vector<sPieceVertex>& positions,
                        const std::vector<Uint16>& indices, const std::vector<cVYRPrimitive>& prims,
                        Uint32 format = kVYRPieceFormatPlain)
{
    // Attach takes over the reference Create returns, so each buffer has a count of 1 when the
    // part is done.
    cVYRModelPart part;
    part.vertices.Attach(cVYRVertexBuffer::Create());
    part.vertices->format = format;
    // Five floats of 4 bytes. The u of a vertex is its number and v is 0.5, so an interpolated u
    // tells which vertices it came from: halfway between 0 and 1 gives 0.5.
    part.vertices->stride = 20;
    part.vertices->count = static_cast<Uint16>(positions.size());
    part.vertices->data.assign(positions.size() * 20, 0);
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        const Float32 v[5] = {positions[i].x, positions[i].y, positions[i].z,
                              static_cast<Float32>(i), 0.5f};
        std::memcpy(part.vertices->data.data() + i * 20, v, sizeof(v));
    }
    // Otherwise the index pointer stays null and the primitives address the vertices directly.
    if (!indices.empty())
    {
        part.indices.Attach(cVYRIndexBuffer::Create());
        part.indices->indices = indices;
    }
    part.primitives.Attach(cVYRPrimitiveList::Create());
    part.primitives->primitives = prims;
    return part;
}

// Copies the bytes out because the buffer is a plain byte array. Elements 0 to 2 are x, y and z,
// and in the plain format 3 and 4 are u and v; the vertex must lie within the buffer.
Float32 PieceFloat(const cVYRVertexBuffer& buffer, Uint32 vertex, Uint32 element)
{
    Float32 value = 0.0f;
    std::memcpy(&value, buffer.data.data() + std::size_t{buffer.stride} * vertex + 4 * element,
                sizeof(value));
    return value;
}

class NetworkModelCopyTest : public ::testing::Test
{
protected:
    // Replaces the parts of the shared source and takes variant 0 from it, so an earlier model's
    // buffers are then held by that model alone.
    cKWRefPtr<cVYRNetworkPieceModel> Make(std::vector<cVYRModelPart> parts)
    {
        source.parts = std::move(parts);
        cKWRefPtr<cVYRNetworkPieceModel> model(new cVYRNetworkPieceModel);
        EXPECT_TRUE(model->SetSourceModel(&source, 0));
        return model;
    }

    // Models refer to this object, so it has to outlive them; those made in a test body are gone
    // before the fixture is.
    cPieceSourceModel source;
};

// The second number is the first index or vertex and the third is the count.
const cVYRPrimitive kPieceTriangle = {0, 0, 3};

} // namespace

TEST_F(NetworkModelCopyTest, SourceVerticesAreCopiedAndAMissingVariantFails)
{
    auto model = Make({PiecePart({{0, 0, 0}, {16, 2, 0}, {0, -1, 16}}, {}, {kPieceTriangle})});
    // The box holds the three minimums and then the three maximums, so 1 is the lowest y, 3 the
    // highest x and 4 the highest y.
    const Float32* box = model->GetBoundingBox();
    EXPECT_EQ(box[1], -1.0f);
    EXPECT_EQ(box[3], 16.0f);
    EXPECT_EQ(box[4], 2.0f);

    // A plane {a, b, c} adds a * dx + b * dz + c to y, so {0, 0, 5} lifts by 5 everywhere and
    // vertex 1 goes from 2 to 7. The result 1 is the number of parts fitted.
    const Float32 raise[3] = {0, 0, 5};
    const Float32 origin[3] = {0, 0, 0};
    EXPECT_EQ(model->FitToSlope(0, false, raise, raise, origin, false), 1u);
    EXPECT_EQ(PieceFloat(*model->GetPart(0)->vertices, 1, 1), 7.0f);
    // The source model's own buffer is not moved with the copy.
    EXPECT_EQ(PieceFloat(*source.parts[0].vertices, 1, 1), 2.0f);
    EXPECT_EQ(model->GetBoundingBox()[4], 7.0f);

    // A failed call still takes over the source and the variant number, but the parts stay those
    // of the last success, with their fitted heights.
    EXPECT_FALSE(model->SetSourceModel(&source, 3));
    EXPECT_EQ(model->GetSourceModel(), &source);
    EXPECT_EQ(model->GetVariant(), 3u);
    EXPECT_EQ(PieceFloat(*model->GetPart(0)->vertices, 1, 1), 7.0f);
}

TEST_F(NetworkModelCopyTest, FitToSlopeChoosesThePlaneInThePieceFrame)
{
    // The vertex is turned into the piece frame, the origin is subtracted, and the sign of dx -
    // dz, or of dx + dz on the other diagonal, picks the plane: below zero A, otherwise B. For
    // rotation 3 the vertex (3, 1, 5) has dz = -3 - 1 = -4, and the plane {0, 1, 0} takes y from 1
    // to -3.
    const struct
    {
        Uint32 rotation;
        bool mirrored;
        Float32 a[3];
        Float32 b[3];
        Float32 origin[3];
        bool diagonal;
        sPieceVertex vertex;
        Float32 y;
    } cases[] = {
        {0, false, {0, 0, 3}, {0, 0, 3}, {0, 0, 0}, false, {4, 1, 5}, 4.0f},
        // r = 1 turns (x, z) into (-z, x): dx = -z - o.x.
        {1, false, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, false, {1, 0, 3}, -5.0f},
        // On the diagonal (dx - dz = 0) plane B holds.
        {0, false, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, false, {3, 0, 3}, 2.0f},
        {0, false, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, false, {1, 0, 3}, 1.0f},
        // The other diagonal: dx + dz.
        {0, false, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, true, {1, 0, -3}, 1.0f},
        {0, false, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}, true, {3, 0, -3}, 2.0f},
        // Mirroring negates the first component: dx = -4, below the diagonal.
        {0, true, {0, 1, 0}, {0, 0, 9}, {0, 0, 0}, false, {4, 0, 2}, 2.0f},
        {2, false, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, false, {3, 1, 5}, -2.0f},
        {3, false, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, false, {3, 1, 5}, -3.0f},
    };
    for (const auto& c : cases)
    {
        auto model = Make({PiecePart({c.vertex}, {}, {})});
        model->FitToSlope(c.rotation, c.mirrored, c.a, c.b, c.origin, c.diagonal);
        const cVYRVertexBuffer& buffer = *model->GetPart(0)->vertices;
        EXPECT_EQ(PieceFloat(buffer, 0, 1), c.y) << "rotation " << c.rotation;
        // Turning and mirroring serve to look up the plane; the stored x stays in the model's own
        // frame.
        EXPECT_EQ(PieceFloat(buffer, 0, 0), c.vertex.x);
        // With a single vertex the top of the box is that vertex's new height, so a box left over
        // from before the fit would show.
        EXPECT_EQ(model->GetBoundingBox()[4], c.y);
    }
}

TEST_F(NetworkModelCopyTest, FitToSlopeWithoutMeshesLeavesTheBoxEmpty)
{
    auto model = Make({});
    const Float32 plane[3] = {0, 0, 1};
    EXPECT_EQ(model->FitToSlope(0, false, plane, plane, plane, false), 0u);
    // Minimum above maximum marks the box as empty, since no vertex has widened it.
    EXPECT_GT(model->GetBoundingBox()[0], model->GetBoundingBox()[3]);
}

TEST_F(NetworkModelCopyTest, ReverseWindingWithIndices)
{
    auto model = Make({PiecePart({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                                 {0, 1, 2, 0, 2, 3}, {{0, 0, 3}, {0, 3, 3}})});
    cVYRIndexBuffer* old = model->GetPart(0)->indices.get();
    // One count for the source's part and one for the copy's.
    ASSERT_EQ(old->refCount, 2u);

    // Passing false asks for no reversal, so not even the buffer is replaced.
    model->ReverseWinding(false);
    EXPECT_EQ(model->GetPart(0)->indices.get(), old);

    model->ReverseWinding(true);
    const cVYRModelPart& part = *model->GetPart(0);
    EXPECT_EQ(part.indices->indices, (std::vector<Uint16>{3, 2, 0, 2, 1, 0}));
    ASSERT_EQ(part.primitives->primitives.size(), 2u);
    // The whole index list is turned around, so a range that began at first now begins at total -
    // first - count: 6 - 0 - 3 = 3 and 6 - 3 - 3 = 0.
    EXPECT_EQ(part.primitives->primitives[0].first, 3u);
    EXPECT_EQ(part.primitives->primitives[1].first, 0u);
    EXPECT_EQ(part.primitives->primitives[1].count, 3u);
    // The source still holds the old buffer: it lost one count and stays usable.
    EXPECT_EQ(old->refCount, 1u);
    EXPECT_EQ(old->indices, (std::vector<Uint16>{0, 1, 2, 0, 2, 3}));
}

TEST_F(NetworkModelCopyTest, ReverseWindingWithoutIndicesAddressesVerticesBackwards)
{
    // In the second row vertex numbers run down from 5, and the ranges move as they do with
    // indices: the one at 0 goes to 6 - 0 - 3 = 3 and the one at 3 goes to 0.
    const struct
    {
        Uint16 vertices;
        std::vector<cVYRPrimitive> prims;
        std::vector<Uint16> indices;
        std::vector<Uint32> firsts;
    } cases[] = {
        {4, {{0, 0, 4}}, {3, 2, 1, 0}, {0}},
        {6, {{0, 0, 3}, {0, 3, 3}}, {5, 4, 3, 2, 1, 0}, {3, 0}},
        // Vertices 4 and 5 unused: the indices start at the lowest mirrored first.
        {6, {{0, 0, 2}}, {5, 4}, {0}},
        // A range past the vertices draws nothing rather than wrapping around.
        {3, {{0, 2, 4}}, {}, {0}},
    };
    for (const auto& c : cases)
    {
        std::vector<sPieceVertex> positions(c.vertices, sPieceVertex{0, 0, 0});
        auto model = Make({PiecePart(positions, {}, c.prims)});
        model->ReverseWinding(true);
        const cVYRModelPart& part = *model->GetPart(0);
        // An index buffer is made even when it ends up empty, as in the last row.
        ASSERT_TRUE(part.indices);
        EXPECT_EQ(part.indices->indices, c.indices);
        for (std::size_t i = 0; i < c.firsts.size(); ++i)
            EXPECT_EQ(part.primitives->primitives[i].first, c.firsts[i]);
    }
}

TEST(MeshBufferTest, ReleasingASharedBufferOnlyDecrements)
{
    // Create hands out a count of 1. The second Release brings it to 0, and the pointer must not
    // be used after that.
    cVYRIndexBuffer* buffer = cVYRIndexBuffer::Create();
    buffer->indices = {1, 2};
    buffer->AddRef();
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->indices.size(), 2u);
    EXPECT_EQ(buffer->Release(), 0u);
    cVYRPrimitiveList* list = cVYRPrimitiveList::Create();
    list->AddRef();
    EXPECT_EQ(list->Release(), 1u);
    EXPECT_EQ(list->Release(), 0u);
}

namespace
{

// The FLT_MAX sides cut nothing, so together the two corners leave one working plane, y = 0, with
// the part above it kept.
const Float32 kPieceLow[3] = {-FLT_MAX, 0.0f, -FLT_MAX};
const Float32 kPieceHigh[3] = {FLT_MAX, FLT_MAX, FLT_MAX};

std::vector<sPieceVertex> PiecePositions(const cVYRVertexBuffer& buffer)
{
    std::vector<sPieceVertex> out;
    for (Uint32 i = 0; i < buffer.count; ++i)
        out.push_back({PieceFloat(buffer, i, 0), PieceFloat(buffer, i, 1), PieceFloat(buffer, i, 2)});
    return out;
}

} // namespace

TEST_F(NetworkModelCopyTest, ClipBelowAHeightGivesAFanOfTheKeptQuad)
{
    // The two edges to the vertex at y -4 start or end at y 4, so both cross zero halfway, at (2,
    // 0, 0) and (2, 0, 2). Three vertices become four, drawn as two triangles.
    auto model = Make({PiecePart({{0, 4, 0}, {4, -4, 0}, {0, 4, 4}}, {}, {kPieceTriangle})});
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    const cVYRModelPart& part = *model->GetPart(0);
    const auto points = PiecePositions(*part.vertices);
    ASSERT_EQ(points.size(), 4u);
    // Kept source vertex, the edge's meeting point, the next one, the kept last vertex.
    EXPECT_EQ(points[1].x, 2.0f);
    EXPECT_EQ(points[1].y, 0.0f);
    EXPECT_EQ(points[2].y, 0.0f);
    EXPECT_EQ(points[2].z, 2.0f);
    EXPECT_EQ(part.indices->indices, (std::vector<Uint16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(part.primitives->primitives[0].count, 6u);
    // The interpolated vertex takes the texture coordinate halfway, too.
    EXPECT_EQ(PieceFloat(*part.vertices, 1, 3), 0.5f);
    // The box is measured again after the clip; before it the lowest y was -4.
    EXPECT_EQ(model->GetBoundingBox()[1], 0.0f);
}

TEST_F(NetworkModelCopyTest, ClipAnEdgeThroughBothPlanesInOrderOfT)
{
    // The first edge rises 10 in y, so it meets 0 at t = 0.2 and 6 at t = 0.8; z runs from 0 to 8
    // and gives 1.6 and 6.4. The start vertex lies outside, which makes the meeting points the
    // first two of the output.
    auto model = Make({PiecePart({{0, -2, 0}, {0, 8, 8}, {4, 8, 0}}, {}, {kPieceTriangle})});
    const Float32 low[3] = {-FLT_MAX, 0.0f, -FLT_MAX};
    const Float32 high[3] = {FLT_MAX, 6.0f, FLT_MAX};
    model->ClipToBox(low, high, true);
    const auto points = PiecePositions(*model->GetPart(0)->vertices);
    ASSERT_GE(points.size(), 2u);
    // The edge from y -2 to y 8 meets y 0 first and then y 6.
    EXPECT_EQ(points[0].y, 0.0f);
    EXPECT_FLOAT_EQ(points[0].z, 1.6f);
    EXPECT_EQ(points[1].y, 6.0f);
    EXPECT_FLOAT_EQ(points[1].z, 6.4f);
    EXPECT_EQ(model->GetBoundingBox()[4], 6.0f);
}

TEST_F(NetworkModelCopyTest, ClipSharesKeptVerticesAndDropsEmptyPrimitives)
{
    // Primitive 0 lies below the cut; primitive 1 holds two triangles sharing vertices 3 and 5,
    // one of them crossing the cut, with vertex 6 exactly on it.
    auto model = Make({PiecePart(
        {{0, -5, 0}, {1, -5, 0}, {0, -5, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {2, -1, 2}},
        {0, 1, 2, 3, 4, 5, 3, 5, 7}, {{0, 0, 3}, {0, 3, 6}})});
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    const cVYRModelPart& part = *model->GetPart(0);
    // With the lower primitive gone, the remaining one moves to the front and its first changes
    // from 3 to 0.
    ASSERT_EQ(part.primitives->primitives.size(), 1u);
    EXPECT_EQ(part.primitives->primitives[0].first, 0u);
    const std::vector<Uint16>& out = part.indices->indices;
    ASSERT_GE(out.size(), 6u);
    // Output 3 and 4 begin the second triangle. It starts with source vertices 3 and 5, which the
    // first triangle has already written as its first and third, so their numbers are used again.
    EXPECT_EQ(out[3], out[0]);
    EXPECT_EQ(out[4], out[2]);
    // Three shared source vertices and the two meeting points of the crossing triangle.
    EXPECT_EQ(part.vertices->count, 5u);
}

TEST_F(NetworkModelCopyTest, ClipKeepsOnPlaneVerticesAndLeavesAnInsideModelUntouched)
{
    // The fourth vertex lies below the cut but no triangle uses it, so it is not carried over. The
    // vertex at y 0 counts as inside and is kept once, without a meeting point on top of it.
    auto crossing = Make({PiecePart({{0, 0, 0}, {4, 2, 0}, {0, 2, 4}, {9, -1, 9}}, {0, 1, 2},
                                    {kPieceTriangle})});
    crossing->ClipToBox(kPieceLow, kPieceHigh, true);
    EXPECT_EQ(crossing->GetPart(0)->vertices->count, 3u);
    EXPECT_EQ(crossing->GetPart(0)->indices->indices, (std::vector<Uint16>{0, 1, 2}));

    // The same triangle without the stray vertex lies within the box, its lowest y of 0 being
    // allowed. The clip then changes nothing: same buffer, no index buffer made, same box.
    auto inside = Make({PiecePart({{0, 0, 0}, {4, 2, 0}, {0, 2, 4}}, {}, {kPieceTriangle})});
    const cVYRVertexBuffer* before = inside->GetPart(0)->vertices.get();
    Float32 box[6];
    std::memcpy(box, inside->GetBoundingBox(), sizeof(box));
    inside->ClipToBox(kPieceLow, kPieceHigh, true);
    EXPECT_EQ(inside->GetPart(0)->vertices.get(), before);
    EXPECT_FALSE(inside->GetPart(0)->indices);
    EXPECT_EQ(std::memcmp(box, inside->GetBoundingBox(), sizeof(box)), 0);
}

TEST_F(NetworkModelCopyTest, ClipToTheGroundRectangleUsesTheXAndZPlanes)
{
    // The triangle reaches 32 in x and z, twice the rectangle's side. It has no negative x or z,
    // so the upper limits are the ones put to the test.
    auto model = Make({PiecePart({{0, 50, 0}, {32, -50, 0}, {0, 0, 32}}, {}, {kPieceTriangle})});
    const Float32 low[3] = {0, -FLT_MAX, 0};
    const Float32 high[3] = {16, FLT_MAX, 16};
    model->ClipToBox(low, high, false);
    const auto points = PiecePositions(*model->GetPart(0)->vertices);
    ASSERT_FALSE(points.empty());
    for (const sPieceVertex& p : points)
    {
        EXPECT_LE(p.x, 16.0f);
        EXPECT_LE(p.z, 16.0f);
    }
    // y is not cut in this mode.
    EXPECT_EQ(points[0].y, 50.0f);
    EXPECT_EQ(model->GetBoundingBox()[3], 16.0f);
    EXPECT_EQ(model->GetBoundingBox()[5], 16.0f);
}

TEST_F(NetworkModelCopyTest, ClipInterpolatesColouredVertices)
{
    // Built without positions because the helper writes plain vertices; the coloured ones are
    // filled in below, with three floats of position, four colour bytes and 8 bytes left at zero.
    cVYRModelPart part = PiecePart({}, {}, {kPieceTriangle}, kVYRPieceFormatColoured);
    cVYRVertexBuffer& buffer = *part.vertices;
    buffer.stride = 24;
    buffer.count = 3;
    buffer.data.assign(72, 0);
    const Float32 positions[3][3] = {{0, 4, 0}, {0, -4, 0}, {4, 4, 0}};
    const Uint8 colours[3][4] = {{0, 0, 0, 255}, {255, 101, 10, 255}, {0, 0, 0, 255}};
    // The edge from vertex 0 to vertex 1 runs from y 4 to y -4, so its meeting point lies at t =
    // 0.5 and takes the mean of the two colours.
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(buffer.data.data() + 24 * i, positions[i], 12);
        std::memcpy(buffer.data.data() + 24 * i + 12, colours[i], 4);
    }
    auto model = Make({part});
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    const cVYRVertexBuffer& out = *model->GetPart(0)->vertices;
    ASSERT_EQ(out.count, 4u);
    ASSERT_EQ(out.stride, 24u);
    // Halfway: 127.5, 50.5 and 5 truncate to 127, 50 and 5.
    const Uint8* colour = out.data.data() + 24 + 12;
    EXPECT_EQ(colour[0], 127);
    EXPECT_EQ(colour[1], 50);
    EXPECT_EQ(colour[2], 5);
    EXPECT_EQ(colour[3], 255);
}

TEST_F(NetworkModelCopyTest, ClipOfAnUnknownFormatKeepsOnlyThePrimitives)
{
    // Vertex 0 lies below the cut, so the model is not passed over as lying inside the box.
    auto model = Make({PiecePart({{0, -4, 0}, {1, 4, 0}, {0, 4, 1}}, {}, {kPieceTriangle}, 5)});
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    const cVYRModelPart& part = *model->GetPart(0);
    EXPECT_EQ(part.vertices->count, 0u);
    EXPECT_EQ(part.vertices->format, 5u);
    EXPECT_TRUE(part.indices->indices.empty());
    ASSERT_EQ(part.primitives->primitives.size(), 1u);
    EXPECT_EQ(part.primitives->primitives[0].count, 3u);
}

TEST_F(NetworkModelCopyTest, ClipDropsTrianglesWithIndicesPastTheVertices)
{
    // Index 9 is past the three vertices, so the first triangle is left out. The second has vertex
    // 0 below the cut and comes out as two kept vertices and two meeting points, drawn with six
    // indices.
    auto model = Make({PiecePart({{0, -4, 0}, {1, 4, 0}, {0, 4, 1}}, {0, 1, 9, 0, 1, 2},
                                 {{0, 0, 6}})});
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    const cVYRModelPart& part = *model->GetPart(0);
    EXPECT_EQ(part.vertices->count, 4u);
    EXPECT_EQ(part.indices->indices.size(), 6u);
}

TEST_F(NetworkModelCopyTest, ClipBeyondSixteenBitsKeepsTheUnclippedMesh)
{
    // Each triangle dips below the cut and comes out as four vertices.
    std::vector<sPieceVertex> positions;
    // 21845 triangles use 65535 vertices, the most a 16-bit count can hold. Clipped they would
    // need 21845 * 4 = 87380, too many for 16-bit indices, so the mesh is left whole.
    for (Uint32 i = 0; i < 21845; ++i)
    {
        const Float32 x = static_cast<Float32>(i);
        positions.push_back({x, 1, 0});
        positions.push_back({x, -1, 1});
        positions.push_back({x, 1, 2});
    }
    auto model = Make({PiecePart(positions, {}, {{0, 0, 65535}})});
    const cVYRVertexBuffer* before = model->GetPart(0)->vertices.get();
    model->ClipToBox(kPieceLow, kPieceHigh, true);
    EXPECT_EQ(model->GetPart(0)->vertices.get(), before);
    EXPECT_EQ(model->GetPart(0)->primitives->primitives[0].count, 65535u);
}

TEST_F(NetworkModelCopyTest, TheClippersAreKeptBetweenClips)
{
    auto first = Make({PiecePart({{0, -4, 0}, {1, 4, 0}, {0, 4, 1}}, {}, {kPieceTriangle})});
    first->ClipToBox(kPieceLow, kPieceHigh, true);
    // Kept for its address alone, to compare after the second clip; it must not be read through
    // once the cleanup has run.
    const void* kept = VYRCachedMeshClipper(false);
    ASSERT_NE(kept, nullptr);
    auto second = Make({PiecePart({{0, -4, 0}, {1, 4, 0}, {0, 4, 1}}, {}, {kPieceTriangle})});
    second->ClipToBox(kPieceLow, kPieceHigh, true);
    EXPECT_EQ(VYRCachedMeshClipper(false), kept);
    // Four vertices and not eight: nothing of the first mesh is left in the reused clipper.
    EXPECT_EQ(second->GetPart(0)->vertices->count, 4u);
    // Empties the cache, so a later clip has to start with a new clipper.
    VYRMeshClipperCleanup(nullptr);
    EXPECT_EQ(VYRCachedMeshClipper(false), nullptr);
}

TEST_F(NetworkModelCopyTest, TheInstanceFollowsThePiecesPartsAndIsPosedWithTheWinding)
{
    auto model = Make({PiecePart({{0, 0, 0}, {16, 2, 0}, {0, -1, 16}}, {}, {kPieceTriangle}),
                       PiecePart({{4, 0, 4}}, {}, {})});
    EXPECT_EQ(model->GetInstance().GetPartCount(), 0u) << "nothing before the first update";
    model->UpdateInstance();
    const cVYRModelInstance& instance = model->GetInstance();
    ASSERT_EQ(instance.GetPartCount(), 2u);
    // The instance holds the copy's own vertex buffer, not a second one.
    EXPECT_EQ(instance.GetPart(1)->source.get(), model->GetPart(1)->vertices.get());
    EXPECT_TRUE(instance.GetPart(0)->points.empty()) << "not posed without a view";

    // Fitted and turned in the current view: the posed points carry the fitted heights.
    cViewFixture fixture;
    // The current view is a bare pointer to this local fixture, so it is set back to null before
    // the test ends, which also keeps later tests without a view.
    VYRSetCurrentViewTransform(&fixture.transform);
    const Float32 raise[3] = {0, 0, 5};
    const Float32 origin[3] = {0, 0, 0};
    model->FitToSlope(0, false, raise, raise, origin, false);
    model->ReverseWinding(true);
    VYRSetCurrentViewTransform(nullptr);
    const std::vector<Float32>& points = instance.GetPart(0)->points;
    // Three floats for each of the three vertices. Reversing the winding changes the index order
    // and not the vertex order, so vertex 1 is still found at 3.
    ASSERT_EQ(points.size(), 9u);
    // Vertex 1 was (16, 2, 0) and the slope raised it by 5; an unfitted pose would be projected
    // from y 2 instead.
    Vec3 expected{16, 7, 0};
    fixture.transform.ProjectToScreenDepth(expected);
    EXPECT_NEAR(points[3], expected.x, 1e-2f);
    EXPECT_NEAR(points[4], expected.y, 1e-2f);
}
