#pragma once

#include "render/view/VYRViewTypes.h"
#include "util/PXTypes.h"

#include <vector>

class cIVYRLightingManager;
class cIVYRModelDrawable;
class cIVYRModelGeometry;
struct cVYRVertexBuffer;

// Lights a single-frame model instance per vertex: the instance's draw list gets private copies
// of its vertex buffers with a colour per vertex, and detaching puts the saved buffers back. The
// shared model resource is never touched. Embedded by its owner next to the instance.
class cVYRVertexLitModel
{
public:
    cVYRVertexLitModel() = default;
    ~cVYRVertexLitModel();
    cVYRVertexLitModel(const cVYRVertexLitModel&) = delete;
    cVYRVertexLitModel& operator=(const cVYRVertexLitModel&) = delete;

    // Null detaches. False, holding nothing, for a multi-frame model, a part in any vertex
    // format but position and texture coordinates, or a model without parts.
    bool Attach(cIVYRModelDrawable* object);
    // Lights the copies' colours from the normals turned by the object's rotation (negated with
    // invert).
    void ApplyLighting(cIVYRLightingManager* lighting, bool invert);
    // Per vertex, the area-weighted sum of its faces' normals over the sum of their lengths.
    void ComputeNormals();
    // The parts by decreasing depth of their box centres along dir.
    void SortParts(const Float32 (&dir)[3]);
    // Drops the references but keeps the copies in place; the geometry is then borrowed, so
    // that an object embedding its own record is not kept alive by it.
    void ReleaseReferences();

    cIVYRModelDrawable* GetObject() const { return mpObject; }
    cIVYRModelGeometry* GetGeometry() const { return mpGeometry; }
    const std::vector<std::vector<Vec3>>& GetNormals() const { return mNormals; }
    const std::vector<Uint32>& GetPartOrder() const { return mPartOrder; }

    // Vertex format of the copies: position, colour, texture coordinates.
    static constexpr Uint32 kTargetFormat = 10;

private:
    void _Restore();

    cIVYRModelDrawable* mpObject = nullptr;
    cIVYRModelGeometry* mpGeometry = nullptr;
    Uint32 mTargetFormat = kTargetFormat;
    std::vector<cVYRVertexBuffer*> mSaved;
    std::vector<std::vector<Vec3>> mNormals;
    std::vector<Uint32> mPartOrder;
    bool mbBorrowed = false;
};
