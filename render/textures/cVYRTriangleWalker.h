#pragma once

#include "util/PXTypes.h"

// Triangles of a primitive of count elements (the driver's primitive types); 0 for types that
// are not primitives.
Sint32 GetTriangleCount(Uint32 primitive, Sint32 count);
// The element numbers of triangle i of a primitive; out is left alone for unknown types.
void GetTriangleElements(Uint32 primitive, Uint32 i, Uint32 out[3]);

// Newell's normal of a triangle: not normalised, twice the area long.
void ComputeTriangleNormal(const float a[3], const float b[3], const float c[3], float out[3]);

// Turns one primitive group of a mesh into its triangles, in the element order of the
// primitive. Points and lines give degenerate triangles.
class cVYRTriangleWalker
{
public:
    // The mesh as the walker reads it: interleaved vertices whose first three floats are the
    // position, optional 16-bit indices, and groups of {primitive type, first, count}.
    // Nothing begins a walk from a model draw list's part record: callers hand the mesh.
    struct sMesh
    {
        Uint32 vertexFormat = 0;
        Uint32 vertexStride = 0;
        const Uint8* vertices = nullptr;
        Uint32 vertexCount = 0;
        const Uint16* indices = nullptr;
        Uint32 indexCount = 0;
        // Three u32 a group.
        const Uint32* groups = nullptr;
        Uint32 groupCount = 0;
    };

    virtual ~cVYRTriangleWalker() = default;

    // Starts at the group's first triangle; a group the mesh does not have gives none.
    void Begin(const sMesh* mesh, Uint32 group);
    // The three positions of the next triangle; false once every triangle was returned, or at an
    // element outside the mesh.
    bool NextTriangle(float out[9]);
    // The three vertex numbers of the next triangle.
    bool NextTriangleIndices(Uint32 out[3]);

private:
    bool _Vertices(Uint32 out[3]);

    Uint32 mPrimitive = 0;
    Uint32 mElementCount = 0;
    Uint32 mVertexStride = 0;
    const Uint8* mpVertices = nullptr;
    Uint32 mVertexCount = 0;
    // Indices are always unsigned 16-bit.
    const Uint16* mpIndices = nullptr;
    Sint32 mTriangleCount = 0;
    Sint32 mCurrent = 0;
};
