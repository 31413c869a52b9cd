/*
 * Turns one group of a mesh into triangles, one per call. Begin checks the group against the
 * mesh's counts and sets the cursor; _Vertices then maps the current triangle to vertex numbers,
 * which both public stepping methods use, so they share one cursor. A failed Begin leaves a count
 * of zero, and the walk then yields nothing.
 */
#include "render/textures/cVYRTriangleWalker.h"

#include "gfx/driver/cIKWGDriver.h"

#include <cstring>

// Strips of fewer than two elements give a negative result here, which Begin clamps to zero. Quads
// count two triangles for four elements, so 8 elements give 4.
Sint32 GetTriangleCount(Uint32 primitive, Sint32 count)
{
    switch (primitive)
    {
        case kKWGDriverPrimitive_Triangles:
            return count / 3;
        case kKWGDriverPrimitive_TriangleStrip:
        case kKWGDriverPrimitive_TriangleFan:
        case kKWGDriverPrimitive_QuadStrip:
            return count - 2;
        case kKWGDriverPrimitive_Points:
            return count;
        case kKWGDriverPrimitive_Lines:
        case kKWGDriverPrimitive_Quads:
            return count / 2;
        case kKWGDriverPrimitive_LineStrip:
            return count - 1;
        default:
            return 0;
    }
}

void GetTriangleElements(Uint32 primitive, Uint32 i, Uint32 out[3])
{
    // Rows are picked by the primitive's number, so their order must follow the driver's
    // enumerators. For quads, i = 3 gives 4, 6, 7: the second half of quad 1.
    const Uint32 values[8][3] = {
        {3 * i, 3 * i + 1, 3 * i + 2},
        {i, i + 1, i + 2},
        {0, i + 1, i + 2},
        {i, i, i},
        {2 * i, 2 * i + 1, 2 * i},
        {i, i + 1, i},
        // Quad q gives (4q, 4q + 1, 4q + 2) and (4q, 4q + 2, 4q + 3).
        {i % 2 == 0 ? 2 * i : 2 * i - 2, i % 2 == 0 ? 2 * i + 1 : 2 * i,
         i % 2 == 0 ? 2 * i + 2 : 2 * i + 1},
        {i, i + 1, i + 2},
    };
    if (primitive >= 8)
        return;
    std::memcpy(out, values[primitive], sizeof values[primitive]);
}

void ComputeTriangleNormal(const float a[3], const float b[3], const float c[3], float out[3])
{
    const float* corners[3] = {a, b, c};
    // Summing into a local lets out be one of the corners. Corners (0,0,0), (1,0,0), (0,1,0) give
    // (0,0,1).
    float n[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        const float* p = corners[k];
        const float* q = corners[(k + 1) % 3];
        n[0] += (p[1] - q[1]) * (p[2] + q[2]);
        n[1] += (p[2] - q[2]) * (p[0] + q[0]);
        n[2] += (p[0] - q[0]) * (p[1] + q[1]);
    }
    std::memcpy(out, n, sizeof n);
}

void cVYRTriangleWalker::Begin(const sMesh* mesh, Uint32 group)
{
    mTriangleCount = 0;
    mCurrent = 0;
    mpVertices = nullptr;
    mpIndices = nullptr;
    if (!mesh || !mesh->groups || group >= mesh->groupCount || !mesh->vertices)
        return;
    const Uint32* record = mesh->groups + std::size_t{group} * 3;
    mPrimitive = record[0];
    const Uint32 first = record[1];
    mElementCount = record[2];
    mVertexStride = mesh->vertexStride;
    mpVertices = mesh->vertices;
    mVertexCount = mesh->vertexCount;
    // With indices, first is a position in the index buffer and the vertex base stays put.
    // Comparing with the remainder, not with first + count, keeps huge values from wrapping round.
    if (mesh->indices)
    {
        // The group must lie inside the index buffer.
        if (first > mesh->indexCount || mElementCount > mesh->indexCount - first)
            return;
        mpIndices = mesh->indices + first;
    }
    else
    {
        if (first > mVertexCount || mElementCount > mVertexCount - first)
            return;
        mpVertices += std::size_t{first} * mVertexStride;
        mVertexCount -= first;
    }
    // Clearing the top bit keeps the cast from going negative.
    const Sint32 count =
        GetTriangleCount(mPrimitive, static_cast<Sint32>(mElementCount & 0x7fffffff));
    mTriangleCount = count > 0 ? count : 0;
}

bool cVYRTriangleWalker::_Vertices(Uint32 out[3])
{
    if (mCurrent >= mTriangleCount)
        return false;
    Uint32 elements[3] = {};
    GetTriangleElements(mPrimitive, static_cast<Uint32>(mCurrent), elements);
    for (int k = 0; k < 3; ++k)
    {
        // A count that is no multiple of four ends here: 6 quad elements count as 3 triangles, but
        // the third needs element 6. The cursor does not advance on failure, so later calls fail
        // too, and out may be partly written.
        if (elements[k] >= mElementCount)
            return false;
        out[k] = mpIndices ? mpIndices[elements[k]] : elements[k];
        if (out[k] >= mVertexCount)
            return false;
    }
    ++mCurrent;
    return true;
}

bool cVYRTriangleWalker::NextTriangleIndices(Uint32 out[3])
{
    return _Vertices(out);
}

bool cVYRTriangleWalker::NextTriangle(float out[9])
{
    Uint32 vertices[3];
    if (!_Vertices(vertices))
        return false;
    for (int k = 0; k < 3; ++k)
        std::memcpy(out + 3 * k, mpVertices + std::size_t{vertices[k]} * mVertexStride,
                    3 * sizeof(float));
    return true;
}
