#pragma once

#include "render/models/cVYRModelData.h"

// Axis-aligned boxes as quads whose vertex colours bake in a fixed light. The builder is itself a
// model part: its part record leads, and what it returns is drawn like any part (without an
// index buffer). The owner keeps it across frames: Reset, set the light and colour, AddBox per
// box, UpdateBounds, draw.
class cVYRLitBoxBuilder
{
public:
    cVYRLitBoxBuilder() = default;
    cVYRLitBoxBuilder(const cVYRLitBoxBuilder&) = delete;
    cVYRLitBoxBuilder& operator=(const cVYRLitBoxBuilder&) = delete;

    void SetNormal(const Float32 (&n)[3]);
    void SetLightDirection(const Float32 (&l)[3]);
    // Alpha 1.0.
    void SetColour(const Float32 (&rgb)[3]);
    void SetColourAlpha(const Float32 (&rgba)[4]);
    // Corners as VYRBoxCorners gives them: 24 vertices in one quad primitive.
    void AddBox(const Float32 (&corners)[8][3]);
    // The part record with the vertex buffer's bounds brought up to date.
    const cVYRModelPart& UpdateBounds();
    // No vertices and no primitives; the buffers stay.
    void Reset();

    const cVYRModelPart& GetPart() const { return mPart; }

    // Vertex format of the boxes: position and a packed colour.
    static constexpr Uint32 kVertexFormat = 1;
    static constexpr Uint16 kVertexStride = 16;
    static constexpr Uint32 kQuads = 6;

private:
    void _BeginPrimitive(Uint32 type);
    void _AddVertex(const Float32 (&p)[3]);

    cVYRModelPart mPart;
    Float32 mLightDirection[3] = {};
    Float32 mNormal[3] = {};
    Float32 mColour[3] = {};
    Float32 mAlpha = 0.0f;
    bool mbBoundsDirty = false;
};

// The eight corners of a box {min x, y, z, max x, y, z}: bit 0 of the index picks max x, bit 1
// max y and bit 2 max z.
void VYRBoxCorners(const Float32 (&box)[6], Float32 (&corners)[8][3]);
