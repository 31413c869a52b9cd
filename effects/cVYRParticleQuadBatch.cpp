/*
 * Collects particle geometry in growing memory buffers and draws it in chunks. Init sets the
 * layout and the fill callbacks, the Allocate methods hand out space to write into, and Flush
 * draws what was reserved. Reset drops only the counts, so bytes that a fill callback wrote once,
 * such as indices and texture coordinates, serve again in the next round.
 */
#include "effects/cVYRParticleQuadBatch.h"

#include "gfx/driver/KWVertexFormat.h"
#include "render/context/cVYRDrawContext.h"

#include <cstring>

namespace
{

// The colour takes bytes 12 to 15 and the texture coordinates 16 to 23; the fills leave the first
// 12 bytes alone. They assume this stride, so the batch's vertex format must have it too.
constexpr Uint32 kQuadVertexSize = 24;
constexpr Uint32 kQuadColourOffset = 12;
constexpr Uint32 kQuadUVOffset = 16;
constexpr Uint32 kDefaultVertexColour = 0xffffffffu;

using cCornerUVs = Float32[4][2];

void QuadFillUVs(std::vector<Uint8>& vertices, Uint32 first, Uint32 end, const cCornerUVs& uvs)
{
    for (Uint32 i = first; i < end; ++i)
    {
        const size_t at = static_cast<size_t>(i) * kQuadVertexSize;
        if (at + kQuadVertexSize > vertices.size())
            break;
        // Corners are counted from first, so first has to be the first vertex of a quad.
        const Float32* uv = uvs[(i - first) % 4];
        std::memcpy(&vertices[at + kQuadColourOffset], &kDefaultVertexColour, 4);
        std::memcpy(&vertices[at + kQuadUVOffset], uv, 8);
    }
}

} // namespace

void VYRFillQuadIndices(std::vector<Uint16>& indices, Uint32 first, Uint32 end)
{
    // Six indices stand for four vertices, so first must be a multiple of 6. Starting at 12 gives
    // base 8 and the indices 8, 9, 10, 8, 10, 11. Sixteen bits reach vertex 65535, which is 16384
    // quads.
    Uint32 base = first * 4 / 6;
    for (Uint32 i = first; i + 6 <= end && i + 6 <= indices.size(); i += 6, base += 4)
    {
        const Uint16 b = static_cast<Uint16>(base);
        const Uint16 quad[6] = {b,
                                static_cast<Uint16>(b + 1),
                                static_cast<Uint16>(b + 2),
                                b,
                                static_cast<Uint16>(b + 2),
                                static_cast<Uint16>(b + 3)};
        std::memcpy(&indices[i], quad, sizeof(quad));
    }
}

void VYRFillQuadUVs(std::vector<Uint8>& vertices, Uint32 first, Uint32 end)
{
    static constexpr cCornerUVs kUVs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    QuadFillUVs(vertices, first, end, kUVs);
}

void VYRFillQuadUVsFlipped(std::vector<Uint8>& vertices, Uint32 first, Uint32 end)
{
    // The same corners with v replaced by 1 - v.
    static constexpr cCornerUVs kUVs = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    QuadFillUVs(vertices, first, end, kUVs);
}

void VYRFillQuadUVsRotated(std::vector<Uint8>& vertices, Uint32 first, Uint32 end)
{
    // The standard corners with u replaced by 1 - u and v unchanged, which mirrors the texture
    // along U.
    static constexpr cCornerUVs kUVs = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    QuadFillUVs(vertices, first, end, kUVs);
}

void cVYRParticleQuadBatch::Init(Uint32 primitive, Uint32 verticesPerUnit, Uint32 indicesPerUnit,
                                 Uint32 vertexFormat, VYRParticleVertexFill vertexFill,
                                 VYRParticleIndexFill indexFill)
{
    mPrimitive = primitive;
    mVerticesPerUnit = verticesPerUnit;
    mIndicesPerUnit = indicesPerUnit;
    mVertexFormat = vertexFormat;
    mpVertexFill = vertexFill;
    mpIndexFill = indexFill;
    mVertexSize = KWGetVertexFormatSize(static_cast<Sint32>(vertexFormat));
    mVertexCount = 0;
    mIndexCount = 0;
    // Emptied so that the next allocation grows the buffer again and runs the new fill callback.
    mVertices.clear();
    mIndices.clear();
}

void cVYRParticleQuadBatch::Reset()
{
    mVertexCount = 0;
    mIndexCount = 0;
}

// The pointer lasts until a later call grows the buffer, as resizing may move it. Reused space
// keeps its old bytes, so callers must write whatever differs from the last round.
Uint8* cVYRParticleQuadBatch::AllocateVertices(Uint32 units)
{
    const Uint32 n = mVerticesPerUnit * units;
    const size_t needed = (static_cast<size_t>(mVertexCount) + n) * mVertexSize;
    if (mVertices.size() < needed)
    {
        mVertices.resize(needed, 0);
        if (mpVertexFill)
            mpVertexFill(mVertices, mVertexCount, mVertexCount + n);
    }
    Uint8* first = mVertices.data() + static_cast<size_t>(mVertexCount) * mVertexSize;
    mVertexCount += n;
    return first;
}

Uint16* cVYRParticleQuadBatch::AllocateIndices(Uint32 units)
{
    const Uint32 n = mIndicesPerUnit * units;
    const size_t needed = static_cast<size_t>(mIndexCount) + n;
    if (mIndices.size() < needed)
    {
        const Uint32 old = static_cast<Uint32>(mIndices.size());
        // Index values depend only on their position, so just the added tail needs filling.
        // Reserve vertices and indices for the same number of quads to keep them aligned.
        mIndices.resize(needed, 0);
        if (mpIndexFill)
            mpIndexFill(mIndices, old, static_cast<Uint32>(needed));
    }
    Uint16* first = mIndices.data() + mIndexCount;
    mIndexCount += n;
    return first;
}

void cVYRParticleQuadBatch::Flush(cVYRDrawContext& context)
{
    context.SetVertexStream(mVertexFormat, mVertexCount, mVertices.data());
    if (mIndexCount > 0)
    {
        // Chunks are taken from the end: with kChunk + 6 indices, the last kChunk are drawn first,
        // then the first 6. The count is used up on the way and not restored, so call Reset before
        // filling again.
        while (mIndexCount > kChunk)
        {
            context.DrawIndexed(mPrimitive, kChunk, mIndices.data() + (mIndexCount - kChunk));
            mIndexCount -= kChunk;
        }
        context.DrawIndexed(mPrimitive, mIndexCount, mIndices.data());
        return;
    }
    while (mVertexCount > kChunk)
    {
        context.DrawArrays(mPrimitive, mVertexFormat, kChunk,
                           mVertices.data() + static_cast<size_t>(mVertexCount - kChunk) *
                                                  mVertexSize);
        mVertexCount -= kChunk;
    }
    context.DrawArrays(mPrimitive, mVertexFormat, mVertexCount, mVertices.data());
}
