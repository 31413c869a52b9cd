#pragma once

#include "util/PXTypes.h"

#include <vector>

class cVYRDrawContext;

// Fill the constant parts of a batch's buffers over [first, end).
using VYRParticleVertexFill = void (*)(std::vector<Uint8>& vertices, Uint32 first, Uint32 end);
using VYRParticleIndexFill = void (*)(std::vector<Uint16>& indices, Uint32 first, Uint32 end);

// Two triangles per quad: b, b+1, b+2, b, b+2, b+3 for each run of six positions.
void VYRFillQuadIndices(std::vector<Uint16>& indices, Uint32 first, Uint32 end);
// Opaque white corners with the texture's corners in the three orders of a quad's vertices.
void VYRFillQuadUVs(std::vector<Uint8>& vertices, Uint32 first, Uint32 end);
void VYRFillQuadUVsFlipped(std::vector<Uint8>& vertices, Uint32 first, Uint32 end);
void VYRFillQuadUVsRotated(std::vector<Uint8>& vertices, Uint32 first, Uint32 end);

// The particles' quads (or triangles) of a frame, gathered in two buffers that only grow and
// drawn in chunks that a draw call can take. The fill callbacks write the constant parts only
// when a buffer grows, so that from frame to frame only the positions are written.
class cVYRParticleQuadBatch
{
public:
    // The most vertices or indices one draw call covers.
    static constexpr Uint32 kChunk = 1536;
    // Position, colour, u and v.
    static constexpr Uint32 kTexturedFormat = 10;

    cVYRParticleQuadBatch() = default;
    cVYRParticleQuadBatch(const cVYRParticleQuadBatch&) = default;
    cVYRParticleQuadBatch& operator=(const cVYRParticleQuadBatch&) = default;
    virtual ~cVYRParticleQuadBatch() = default;

    // Empties both buffers, keeping their storage.
    void Init(Uint32 primitive, Uint32 verticesPerUnit, Uint32 indicesPerUnit, Uint32 vertexFormat,
              VYRParticleVertexFill vertexFill, VYRParticleIndexFill indexFill);
    // Both counts to 0; the buffers keep what they hold.
    void Reset();
    // The first of the units' new vertices; valid until the next allocation.
    Uint8* AllocateVertices(Uint32 units);
    Uint16* AllocateIndices(Uint32 units);
    // From the end towards the start; the counts are left at the first chunk's size.
    void Flush(cVYRDrawContext& context);

    Uint32 GetVertexCount() const { return mVertexCount; }
    Uint32 GetIndexCount() const { return mIndexCount; }
    Uint32 GetVertexSize() const { return mVertexSize; }
    const std::vector<Uint8>& GetVertices() const { return mVertices; }
    const std::vector<Uint16>& GetIndices() const { return mIndices; }

private:
    Uint32 mPrimitive = 6;
    Uint32 mVerticesPerUnit = 4;
    Uint32 mIndicesPerUnit = 0;
    Uint32 mVertexFormat = kTexturedFormat;
    std::vector<Uint8> mVertices;
    Uint32 mVertexSize = 0;
    Uint32 mVertexCount = 0;
    VYRParticleVertexFill mpVertexFill = nullptr;
    std::vector<Uint16> mIndices;
    Uint32 mIndexCount = 0;
    VYRParticleIndexFill mpIndexFill = nullptr;
};
