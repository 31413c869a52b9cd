#pragma once

#include "util/PXTypes.h"

#include <vector>

// Vertices in one driver vertex format.
struct cVYRMeshVertexBuffer
{
    Uint32 vertexFormat = 0;
    Uint16 vertexCount = 0;
    const void* vertices = nullptr;
};

// One primitive run: indices from first (indexed meshes) or vertices from first.
struct cVYRMeshRun
{
    Uint32 primitive = 0;
    Uint32 first = 0;
    Uint32 count = 0;
};

// A mesh as the draw context draws it; the buffers are borrowed.
struct cVYRMeshRecord
{
    const cVYRMeshVertexBuffer* vertexBuffer = nullptr;
    // 16-bit indices, or null for runs of plain vertices.
    const Uint16* indices = nullptr;
    std::vector<cVYRMeshRun> runs;
};

struct cVYRModelPart;

// The part's buffers as a mesh record that borrows them; the model reader keeps every run
// inside them. Empty for a part without vertices or primitives.
void VYRMeshOfModelPart(const cVYRModelPart& part, cVYRMeshVertexBuffer& vertices,
                        cVYRMeshRecord& mesh);
