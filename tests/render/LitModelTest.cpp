#include "RenderTestSupport.h"
#include "render/models/cVYRLitBoxBuilder.h"
#include "render/models/cVYRModelData.h"
#include "render/models/cVYRPlacedModel.h"
#include "render/models/cVYRVertexLitModel.h"
#include "tests/render/cTestLighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

// Five packed floats, 20 bytes: position first, then texture coordinates. LitAddPart copies an
// array of these straight into the buffer, so a new member or padding would break the fixed stride
// of 20.
struct sLitVertex
{
    Float32 x, y, z, u, v;
};

// A part of format-2 vertices drawn as one triangle list.
void LitAddPart(cVYRModelDrawList& list, const std::vector<sLitVertex>& vertices,
                const std::vector<Uint16>& indices, Uint32 format = 2)
{
    // The reference points into the parts vector. Nothing else may be added to that vector before
    // the function ends, or the reference would dangle; the material goes into a vector of its
    // own.
    cVYRModelPart& part = list.parts.emplace_back();
    // Parts and materials grow together, so a part and its material share an index.
    list.materials.emplace_back();
    part.vertices.Attach(cVYRVertexBuffer::Create());
    part.vertices->format = format;
    part.vertices->stride = 20;
    // The count is 16 bits wide, so a part made here must stay below 65536 vertices.
    part.vertices->count = static_cast<Uint16>(vertices.size());
    part.vertices->data.resize(vertices.size() * 20);
    std::memcpy(part.vertices->data.data(), vertices.data(), vertices.size() * 20);
    // The bounds start inside out, so the first vertex sets both ends. With no vertices they would
    // stay inverted.
    std::fill(std::begin(part.vertices->boxMin), std::end(part.vertices->boxMin), 1e30f);
    std::fill(std::begin(part.vertices->boxMax), std::end(part.vertices->boxMax), -1e30f);
    for (const sLitVertex& v : vertices)
    {
        const Float32 p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k)
        {
            part.vertices->boxMin[k] = std::min(part.vertices->boxMin[k], p[k]);
            part.vertices->boxMax[k] = std::max(part.vertices->boxMax[k], p[k]);
        }
    }
    part.indices.Attach(cVYRIndexBuffer::Create());
    part.indices->indices = indices;
    part.primitives.Attach(cVYRPrimitiveList::Create());
    // One primitive covers the whole index list, from index 0 to its end.
    part.primitives->primitives = {{0, 0, static_cast<Uint32>(indices.size())}};
}

cKWRefPtr<cVYRPlacedModel> LitModel()
{
    cKWRefPtr<cVYRPlacedModel> model(new cVYRPlacedModel);
    // Two triangles meet at vertex 0: a large one in the ground, a small upright one; vertex 4
    // is in no triangle.
    LitAddPart(model->GetDrawList(),
               {{0, 0, 0, 0.5f, 0.25f},
                {4, 0, 0, 1, 0},
                {0, 0, 4, 0, 1},
                {0, 1, 0, 0, 0},
                {9, 9, 9, 0, 0}},
               {0, 2, 1, 0, 1, 3});
    // The second part gets its own buffers, so results kept per part can be told apart. Its single
    // triangle has edges (1, 0, 0) and (0, 1, 0) from vertex 0, which makes its normal +z.
    LitAddPart(model->GetDrawList(), {{0, 0, 10, 0, 0}, {1, 0, 10, 0, 0}, {0, 1, 10, 0, 0}},
               {0, 1, 2});
    return model;
}

// A model instance that is no cVYRPlacedModel and reports as many frames as it is told to.
class cLitFramesInstance : public cTestModelInstance
{
public:
    explicit cLitFramesInstance(Uint32 frames) : cTestModelInstance(1, {}), frameCount(frames) {}
    Uint32 GetFrameCount() override { return frameCount; }
    Uint32 frameCount;
};

// Keeps the arguments of each shading call and writes no colours.
class cLitRecordingLighting : public cTestLighting
{
public:
    void ShadeModelVertices(Uint32 count, const Float32* normals, Uint32 normalStride,
                            Uint8* colours, Uint32 colourStride,
                            const Float32 (&m)[9]) const override
    {
        // The pointers are stored as passed, without copying what they point to. They can be
        // compared or read just as long as the lit model and its buffers are unchanged.
        calls.push_back({count, normals, normalStride, colours, colourStride, {}});
        std::copy(std::begin(m), std::end(m), calls.back().matrix);
    }
    struct sCall
    {
        Uint32 count;
        const Float32* normals;
        Uint32 normalStride;
        Uint8* colours;
        Uint32 colourStride;
        Float32 matrix[9];
    };
    // ShadeModelVertices is const in the interface, so the record of calls has to be mutable.
    mutable std::vector<sCall> calls;
};

} // namespace

// Attach must fail for a model with no parts, one whose second part has format 1, an instance of
// four frames and an instance of one frame that is no placed model. A failed Attach must leave
// nothing set and hold no reference.
TEST(VertexLitModel, AttachRefusesWhatItCannotLight)
{
    cKWRefPtr<cVYRPlacedModel> empty(new cVYRPlacedModel);
    cKWRefPtr<cVYRPlacedModel> otherFormat(new cVYRPlacedModel);
    LitAddPart(otherFormat->GetDrawList(), {{0, 0, 0, 0, 0}}, {0, 0, 0});
    LitAddPart(otherFormat->GetDrawList(), {{0, 0, 0, 0, 0}}, {0, 0, 0}, 1);
    cKWRefPtr<cTestModelInstance> frames(new cLitFramesInstance(4));
    cKWRefPtr<cTestModelInstance> noGeometry(new cLitFramesInstance(1));
    cIVYRModelDrawable* const kRefused[] = {empty.get(), otherFormat.get(), frames.get(),
                                            noGeometry.get()};
    for (cIVYRModelDrawable* object : kRefused)
    {
        // AddRef returns the new count, so subtracting one gives the count before the call. The
        // Release that follows undoes the probe.
        const Uint32 before = object->AddRef() - 1;
        object->Release();
        cVYRVertexLitModel lit;
        EXPECT_FALSE(lit.Attach(object));
        EXPECT_EQ(lit.GetObject(), nullptr);
        EXPECT_EQ(lit.GetGeometry(), nullptr);
        EXPECT_EQ(object->AddRef() - 1, before) << "no reference kept";
        object->Release();
    }
    // The first part is acceptable and the second is not. Finding the first still in format 2
    // shows that a refusal leaves no model half converted.
    EXPECT_EQ(otherFormat->GetDrawList().parts[0].vertices->format, 2u) << "left untouched";
}

TEST(VertexLitModel, CopiesCarryPositionsCoordinatesAndWhite)
{
    cKWRefPtr<cVYRPlacedModel> model = LitModel();
    // Taken before Attach, because the part points to the copy afterwards.
    cVYRVertexBuffer* original = model->GetDrawList().parts[0].vertices.get();
    cVYRVertexLitModel lit;
    ASSERT_TRUE(lit.Attach(model));
    const cVYRVertexBuffer& copy = *model->GetDrawList().parts[0].vertices;
    ASSERT_NE(&copy, original);
    EXPECT_EQ(copy.format, 10u);
    // 12 bytes of position, 4 of colour and 8 of texture coordinates make 24. The colour sits
    // between the other two, at offset 12, which moves the coordinates to offset 16.
    EXPECT_EQ(copy.stride, 24);
    EXPECT_EQ(copy.count, 5);
    EXPECT_EQ(copy.boxMax[0], original->boxMax[0]);
    Float32 p[3];
    Float32 uv[2];
    Uint32 colour;
    std::memcpy(p, copy.data.data(), 12);
    std::memcpy(&colour, copy.data.data() + 12, 4);
    std::memcpy(uv, copy.data.data() + 16, 8);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(colour, 0xffffffffu);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.25f);
    // The second vertex begins one stride in, at byte 24, and its x is 4. A copy made with the old
    // stride of 20 would fail here.
    std::memcpy(p, copy.data.data() + 24, 12);
    EXPECT_EQ(p[0], 4.0f);
}

TEST(VertexLitModel, ASecondAttachRestoresTheFirstDrawListExactly)
{
    cKWRefPtr<cVYRPlacedModel> first = LitModel();
    cKWRefPtr<cVYRPlacedModel> second = LitModel();
    std::vector<cVYRVertexBuffer*> buffers;
    std::vector<Uint16> counts;
    for (cVYRModelPart& part : first->GetDrawList().parts)
    {
        // Buffers are remembered by address and by count, so the test can tell the original buffer
        // from an equal copy.
        buffers.push_back(part.vertices.get());
        counts.push_back(part.vertices->refCount);
    }
    const Uint32 references = first->AddRef() - 1;
    first->Release();
    {
        cVYRVertexLitModel lit;
        ASSERT_TRUE(lit.Attach(first));
        EXPECT_EQ(buffers[0]->refCount, counts[0]) << "held by the record instead of the part";
        // Attaching to another model has to undo the first attachment: the buffers go back into
        // their parts and the reference to the first model is dropped.
        ASSERT_TRUE(lit.Attach(second));
        for (size_t i = 0; i < buffers.size(); ++i)
        {
            EXPECT_EQ(first->GetDrawList().parts[i].vertices.get(), buffers[i]);
            EXPECT_EQ(buffers[i]->refCount, counts[i]);
        }
        EXPECT_EQ(first->AddRef() - 1, references);
        first->Release();
        EXPECT_NE(second->GetDrawList().parts[0].vertices->format, 2u);
    }
    EXPECT_EQ(second->GetDrawList().parts[0].vertices->format, 2u) << "restored on destruction";
}

TEST(VertexLitModel, NormalsAreAreaWeighted)
{
    cKWRefPtr<cVYRPlacedModel> model = LitModel();
    cVYRVertexLitModel lit;
    ASSERT_TRUE(lit.Attach(model));
    // Vertex 0 lies in both triangles, so its normals add up to (0, 16, 4). The result is divided
    // by the summed lengths, 16 + 4 = 20, and not by the vector's own length of about 16.5. That
    // gives (0, 0.8, 0.2), whose length of about 0.82 is below 1.
    lit.ComputeNormals();
    const auto& normals = lit.GetNormals();
    ASSERT_EQ(normals.size(), 2u);
    // The ground triangle's face normal is (0, 16, 0), the upright one's (0, 0, 4).
    const Vec3 shared = normals[0][0];
    EXPECT_NEAR(shared.x, 0.0f, 1e-6f);
    EXPECT_NEAR(shared.y, 16.0f / 20.0f, 1e-6f);
    EXPECT_NEAR(shared.z, 4.0f / 20.0f, 1e-6f);
    EXPECT_LT(std::hypot(shared.x, shared.y, shared.z), 1.0f);
    EXPECT_NEAR(normals[0][2].y, 1.0f, 1e-6f) << "one face: its unit normal";
    // Vertex 4 has a total weight of zero. Its normal must be exactly zero, and a division by that
    // weight would give NaN and fail the comparison.
    EXPECT_EQ(normals[0][4].x, 0.0f) << "in no triangle";
    EXPECT_EQ(normals[0][4].y, 0.0f);
    EXPECT_EQ(normals[0][4].z, 0.0f);
    EXPECT_NEAR(normals[1][0].z, 1.0f, 1e-6f);
}

TEST(VertexLitModel, LightingPassesTheRotationOrItsNegation)
{
    cKWRefPtr<cVYRPlacedModel> model = LitModel();
    cVYRModelTransform transform;
    transform.kind = cVYRModelTransform::kRotationSet;
    // A quarter turn about y. It differs from its transpose, so a matrix passed with rows and
    // columns swapped would be noticed.
    const Float32 r[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
    std::memcpy(transform.rotation, r, sizeof r);
    model->SetTransform(transform);
    cVYRVertexLitModel lit;
    ASSERT_TRUE(lit.Attach(model));
    for (bool invert : {false, true})
    {
        // A new recorder for each pass keeps the count at two calls, one per part.
        cLitRecordingLighting lighting;
        lit.ApplyLighting(&lighting, invert);
        ASSERT_EQ(lighting.calls.size(), 2u);
        const auto& call = lighting.calls[0];
        EXPECT_EQ(call.count, 5u);
        EXPECT_EQ(call.normalStride, 12u);
        EXPECT_EQ(call.colourStride, 24u);
        // The colours start 12 bytes into the part's copied buffer, behind the first position, and
        // recur every 24 bytes. Shading therefore writes straight into the vertices that are
        // drawn.
        EXPECT_EQ(call.colours, model->GetDrawList().parts[0].vertices->data.data() + 12);
        EXPECT_EQ(call.normals, &lit.GetNormals()[0][0].x);
        // The nine values are compared row by row: i = 2 is r[0][2], which is 1, or -1 when
        // inverted.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(call.matrix[i], invert ? -r[i / 3][i % 3] : r[i / 3][i % 3]) << i;
    }
    EXPECT_TRUE(model->GetDrawList().materials[0].flags & 8) << "face culling";
}

TEST(VertexLitModel, PartsSortByDecreasingDepth)
{
    cKWRefPtr<cVYRPlacedModel> model(new cVYRPlacedModel);
    // Both vertices of a part have the same z, so its depth is z whichever point of its box is
    // measured.
    for (Float32 z : {5.0f, 20.0f, 5.0f, -3.0f})
        LitAddPart(model->GetDrawList(), {{0, 0, z, 0, 0}, {1, 1, z, 0, 0}}, {0, 1, 1});
    cVYRVertexLitModel lit;
    lit.SortParts({0, 0, 1});
    EXPECT_TRUE(lit.GetPartOrder().empty()) << "nothing attached";
    ASSERT_TRUE(lit.Attach(model));
    lit.SortParts({0, 0, 1});
    // Depths 5, 20, 5 and -3 put part 1 first and part 3 last. Parts 0 and 2 tie at 5, and the
    // later one comes first.
    EXPECT_EQ(lit.GetPartOrder(), (std::vector<Uint32>{1, 2, 0, 3}));
}

TEST(VertexLitModel, ReleasedReferencesLeaveTheGeometryBorrowed)
{
    cKWRefPtr<cVYRPlacedModel> model = LitModel();
    cVYRVertexBuffer* original = model->GetDrawList().parts[0].vertices.get();
    const Uint16 count = original->refCount;
    const Uint32 references = model->AddRef() - 1;
    model->Release();
    {
        cVYRVertexLitModel lit;
        ASSERT_TRUE(lit.Attach(model));
        // After this call the lit model holds no reference to the object, yet its destructor still
        // puts the original buffers back. The caller must therefore keep the model alive until the
        // lit model is gone.
        lit.ReleaseReferences();
        EXPECT_EQ(lit.GetObject(), nullptr);
        EXPECT_EQ(model->AddRef() - 1, references) << "the record keeps nothing alive";
        model->Release();
        EXPECT_NE(model->GetDrawList().parts[0].vertices.get(), original) << "copies stay";
    }
    EXPECT_EQ(model->GetDrawList().parts[0].vertices.get(), original);
    EXPECT_EQ(original->refCount, count);
    EXPECT_EQ(model->AddRef() - 1, references);
    model->Release();
}

// Lit boxes.

TEST(LitBoxBuilder, CornersFollowTheIndexBits)
{
    Float32 corners[8][3];
    // The six numbers are the minimum corner followed by the maximum. Bit 0 of a corner's index
    // picks the maximum x, bit 1 the maximum y and bit 2 the maximum z: corner 5, binary 101, is
    // (4, 2, 6).
    VYRBoxCorners({1, 2, 3, 4, 5, 6}, corners);
    const Float32 expected[8][3] = {{1, 2, 3}, {4, 2, 3}, {1, 5, 3}, {4, 5, 3},
                                    {1, 2, 6}, {4, 2, 6}, {1, 5, 6}, {4, 5, 6}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(corners[i][k], expected[i][k]) << i;
}

TEST(LitBoxBuilder, FacesAreLitByTheirNormal)
{
    cVYRLitBoxBuilder builder;
    builder.SetLightDirection({0, 0, 1});
    builder.SetColour({1.0f, 0.5f, 0.25f});
    Float32 corners[8][3];
    VYRBoxCorners({0, 0, 0, 1, 2, 3}, corners);
    builder.AddBox(corners);
    const cVYRModelPart& part = builder.UpdateBounds();
    ASSERT_TRUE(part.vertices);
    EXPECT_FALSE(part.indices);
    EXPECT_EQ(part.vertices->format, 1u);
    EXPECT_EQ(part.vertices->stride, 16);
    // Six faces of four vertices each. Corners are not shared between faces, since each face needs
    // its own colour.
    ASSERT_EQ(part.vertices->count, 24);
    // Faces -z, +z, -y, +x, +y, -x; colours blue, green, red, alpha from the lowest byte.
    const struct
    {
        int face;
        Uint32 colour;
    } kCases[] = {
        {0, 0xff000000}, // turned away: -0.4, clamped
        {1, 0xffff8040}, // on the light: 1.0 gives 255
        {3, 0xff4d2613}, // across: 0.3
    };
    // The expected factors fit 0.3 + 0.7 * cosine: 1.0 facing the light, 0.3 across it and -0.4,
    // clamped to 0, facing away. Channels round to the nearest value: for face 3 red is 0.3 * 255
    // = 76.5, giving 0x4d, and green is 38.25, giving 0x26.
    for (const auto& c : kCases)
        for (int k = 0; k < 4; ++k)
        {
            Uint32 colour;
            // A vertex takes 16 bytes with its colour at offset 12, so the first colour of face 3
            // is at 12 * 16 + 12 = 204.
            std::memcpy(&colour, part.vertices->data.data() + (c.face * 4 + k) * 16 + 12, 4);
            EXPECT_EQ(colour, c.colour) << "face " << c.face;
        }
    Float32 first[3];
    std::memcpy(first, part.vertices->data.data(), 12);
    EXPECT_EQ(first[1], 2.0f) << "the -z face starts at corner 2";
    EXPECT_EQ(first[0], 0.0f);
}

TEST(LitBoxBuilder, BoxesShareOneBufferAndItsBoundsOnlyWiden)
{
    cVYRLitBoxBuilder builder;
    builder.SetLightDirection({0.25f, 0.5f, 1.0f});
    builder.SetColourAlpha({1, 1, 1, 0.5f});
    Float32 big[8][3];
    Float32 small[8][3];
    VYRBoxCorners({-5, 0, -5, 5, 10, 5}, big);
    VYRBoxCorners({0, 0, 0, 1, 1, 1}, small);
    builder.AddBox(big);
    builder.UpdateBounds();
    // Reset discards the boxes but not the bounds. The count below is 48, for the two small boxes,
    // while the bounds still reach the big one's -5 and 10.
    builder.Reset();
    builder.AddBox(small);
    builder.AddBox(small);
    const cVYRModelPart& part = builder.UpdateBounds();
    EXPECT_EQ(part.vertices->count, 48);
    EXPECT_EQ(part.vertices->data.size(), 48u * 16);
    ASSERT_EQ(part.primitives->primitives.size(), 2u);
    for (Uint32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(part.primitives->primitives[i].type, 6u);
        // Each box is a primitive of its own, and the second starts at vertex 24, right behind the
        // first.
        EXPECT_EQ(part.primitives->primitives[i].first, 24 * i);
        EXPECT_EQ(part.primitives->primitives[i].count, 24u);
    }
    EXPECT_EQ(part.vertices->boxMin[0], -5.0f) << "the earlier box still counts";
    EXPECT_EQ(part.vertices->boxMax[1], 10.0f);
}

TEST(LitBoxBuilder, AFullBufferTakesNoMoreBoxes)
{
    cVYRLitBoxBuilder builder;
    Float32 corners[8][3];
    VYRBoxCorners({0, 0, 0, 1, 1, 1}, corners);
    // 2730 boxes need 65520 vertices, which fits 16 bits; one more would need 65544 and pass
    // 65535. The last 70 boxes must be dropped whole, from vertices and primitives alike.
    for (int i = 0; i < 2800; ++i)
        builder.AddBox(corners);
    const cVYRModelPart& part = builder.UpdateBounds();
    EXPECT_EQ(part.vertices->count, 2730 * 24) << "the 16-bit count never wraps";
    EXPECT_EQ(part.primitives->primitives.size(), 2730u);
    EXPECT_EQ(part.vertices->data.size(), static_cast<size_t>(part.vertices->count) * 16);
}
