/*
 * Builds boxes as quads in one vertex buffer, with the lighting worked out on the CPU and stored
 * in each vertex colour. AddBox opens a primitive, sets each face's normal and adds its four
 * corners, so the light and colour must be set before the box they apply to. Added boxes mark the
 * bounds stale, and UpdateBounds recomputes them once for the whole batch.
 */
#include "render/models/cVYRLitBoxBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// round(256 x) with 256 kept as 255; a face turned from the light falls below 0 and clamps.
Uint32 LitBoxByte(Float32 x)
{
    const Float32 scaled = std::round(256.0f * x);
    // The negated test also sends NaN to 0, and both limits apply before the cast, which is
    // undefined for values out of range. 0.5 gives 128.
    return !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : static_cast<Uint32>(scaled);
}

struct sLitBoxFace
{
    Float32 normal[3];
    Uint8 corners[4];
};

// Corner numbers follow VYRBoxCorners, and each face runs counter-clockwise seen from outside in
// right-handed axes; keep that order when editing.
constexpr sLitBoxFace kLitBoxFaces[6] = {
    {{0, 0, -1}, {2, 3, 1, 0}}, {{0, 0, 1}, {4, 5, 7, 6}}, {{0, -1, 0}, {0, 1, 5, 4}},
    {{1, 0, 0}, {1, 3, 7, 5}},  {{0, 1, 0}, {3, 2, 6, 7}}, {{-1, 0, 0}, {2, 0, 4, 6}},
};

} // namespace

void VYRBoxCorners(const Float32 (&box)[6], Float32 (&corners)[8][3])
{
    for (int i = 0; i < 8; ++i)
    {
        corners[i][0] = (i & 1) ? box[3] : box[0];
        corners[i][1] = (i & 2) ? box[4] : box[1];
        corners[i][2] = (i & 4) ? box[5] : box[2];
    }
}

void cVYRLitBoxBuilder::SetNormal(const Float32 (&n)[3])
{
    std::copy(std::begin(n), std::end(n), mNormal);
}

void cVYRLitBoxBuilder::SetLightDirection(const Float32 (&l)[3])
{
    std::copy(std::begin(l), std::end(l), mLightDirection);
}

void cVYRLitBoxBuilder::SetColour(const Float32 (&rgb)[3])
{
    std::copy(std::begin(rgb), std::end(rgb), mColour);
    mAlpha = 1.0f;
}

void cVYRLitBoxBuilder::SetColourAlpha(const Float32 (&rgba)[4])
{
    std::copy(rgba, rgba + 3, mColour);
    mAlpha = rgba[3];
}

void cVYRLitBoxBuilder::_BeginPrimitive(Uint32 type)
{
    mbBoundsDirty = true;
    if (!mPart.vertices)
    {
        mPart.vertices.Attach(cVYRVertexBuffer::Create());
        mPart.vertices->format = kVertexFormat;
        mPart.vertices->stride = kVertexStride;
    }
    if (!mPart.primitives)
        mPart.primitives.Attach(cVYRPrimitiveList::Create());
    // The count stays 0 until AddBox has added the vertices and can fill it in.
    mPart.primitives->primitives.push_back({type, mPart.vertices->count, 0});
}

void cVYRLitBoxBuilder::_AddVertex(const Float32 (&p)[3])
{
    // With unit vectors, a face towards the light gets 1.0, one edge-on 0.3 and one turned away
    // -0.4, which LitBoxByte clamps to 0. Alpha is not lit.
    const Float32 intensity = (mNormal[0] * mLightDirection[0] + mNormal[1] * mLightDirection[1] +
                               mNormal[2] * mLightDirection[2]) *
                                  0.7f +
                              0.3f;
    const Uint32 colour = LitBoxByte(intensity * mColour[2]) |
                          LitBoxByte(intensity * mColour[1]) << 8 |
                          LitBoxByte(intensity * mColour[0]) << 16 | LitBoxByte(mAlpha) << 24;
    cVYRVertexBuffer& buffer = *mPart.vertices;
    const size_t at = static_cast<size_t>(buffer.count) * kVertexStride;
    buffer.data.resize(at + kVertexStride, 0);
    std::memcpy(buffer.data.data() + at, p, 12);
    std::memcpy(buffer.data.data() + at + 12, &colour, 4);
    ++buffer.count;
}

// With 24 vertices each, 2730 boxes fit, 65520 vertices in all; the next call returns without
// adding anything.
void cVYRLitBoxBuilder::AddBox(const Float32 (&corners)[8][3])
{
    // The vertex count is 16-bit: a full buffer takes no further box.
    if (mPart.vertices && mPart.vertices->count > 0xffff - 24)
        return;
    _BeginPrimitive(kQuads);
    for (const sLitBoxFace& face : kLitBoxFaces)
    {
        SetNormal(face.normal);
        for (Uint8 c : face.corners)
            _AddVertex(corners[c]);
    }
    cVYRPrimitive& last = mPart.primitives->primitives.back();
    last.count = mPart.vertices->count - last.first;
}

const cVYRModelPart& cVYRLitBoxBuilder::UpdateBounds()
{
    if (mbBoundsDirty && mPart.vertices)
    {
        mPart.vertices->ComputeBounds();
        mbBoundsDirty = false;
    }
    return mPart;
}

void cVYRLitBoxBuilder::Reset()
{
    if (mPart.vertices)
    {
        mPart.vertices->count = 0;
        mPart.vertices->data.clear();
    }
    if (mPart.primitives)
        mPart.primitives->primitives.clear();
}
