/*
 * Swaps the vertex buffers of a model instance's parts for copies with room for a colour, then
 * shades those colours. Attach keeps the originals in mSaved; ComputeNormals reads positions from
 * them, and ApplyLighting calls it when no normals are held yet. _Restore undoes the swap, both at
 * the start of each Attach and on destruction. mSaved, mNormals and the geometry's parts are
 * matched by index, so the part order must not change while attached.
 */
#include "render/models/cVYRVertexLitModel.h"

#include "gfx/driver/KWVertexFormat.h"
#include "render/cIVYRLightingManager.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYRModelData.h"
#include "render/textures/cVYRTriangleWalker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Position and texture coordinates, the only format that is copied.
constexpr Sint32 kLitSourceFormat = 2;
// Three position floats take 12 bytes and two texture coordinates 8.
constexpr Uint32 kLitSourceStride = 20;
constexpr Sint32 kLitMaterialCulling = 8;

// Formats are compared after translation, so codes that translate alike are accepted. The stride
// test must come before the division, which it keeps from dividing by zero. The last test makes
// sure the data holds all vertices: 100 bytes at stride 20 hold 5, so a count of 6 is refused.
bool LitPartCopyable(const cVYRModelPart* part)
{
    return part && part->vertices &&
           KWTranslateVertexFormat(static_cast<Sint32>(part->vertices->format)) ==
               KWTranslateVertexFormat(kLitSourceFormat) &&
           part->vertices->stride >= kLitSourceStride &&
           part->vertices->data.size() / part->vertices->stride >= part->vertices->count;
}

void LitPosition(const cVYRVertexBuffer& buffer, Uint32 vertex, Float32 (&out)[3])
{
    std::memcpy(out, buffer.data.data() + static_cast<size_t>(vertex) * buffer.stride, sizeof out);
}

} // namespace

// After ReleaseReferences the geometry is held without a reference, so it must still be alive when
// this runs: _Restore writes to its parts.
cVYRVertexLitModel::~cVYRVertexLitModel()
{
    if (mpObject)
        mpObject->Release();
    mpObject = nullptr;
    _Restore();
}

void cVYRVertexLitModel::_Restore()
{
    if (mpGeometry)
    {
        // The geometry may have changed its number of parts since Attach; only indices valid on
        // both sides are restored.
        const Uint32 parts =
            std::min<Uint32>(mpGeometry->GetPartCount(), static_cast<Uint32>(mSaved.size()));
        for (Uint32 i = 0; i < parts; ++i)
            if (cVYRModelPart* part = mpGeometry->GetPart(i))
                part->vertices = mSaved[i];
        if (!mbBorrowed)
            mpGeometry->Release();
        mpGeometry = nullptr;
    }
    // These are the references Attach took. They go only after the parts have their original
    // buffers back.
    for (cVYRVertexBuffer* saved : mSaved)
        if (saved)
            saved->Release();
    mSaved.clear();
    // Empty normals make the next ApplyLighting compute them afresh.
    mNormals.clear();
    mPartOrder.clear();
}

bool cVYRVertexLitModel::Attach(cIVYRModelDrawable* object)
{
    // The originals must be back before the new object is examined: if the same instance is
    // attached again, its parts would otherwise still carry the copies' format and be refused.
    _Restore();
    // The new reference is taken before the old one is dropped, so attaching the object already
    // held cannot free it.
    if (object)
        object->AddRef();
    if (mpObject)
        mpObject->Release();
    mpObject = object;
    mbBorrowed = false;
    if (!mpObject)
        return false;
    cIVYRAnimatedModel* animated = nullptr;
    if (mpObject->QueryInterface(kVYRAnimatedModelIID, reinterpret_cast<void**>(&animated)) &&
        animated)
    {
        const Uint32 frames = animated->GetFrameCount();
        // The control face has no count of its own: the query's reference is the drawable's.
        animated->GetDrawable()->Release();
        if (frames > 1)
        {
            mpObject->Release();
            mpObject = nullptr;
            return false;
        }
    }
    // _Restore left mpGeometry null, so a query that yields nothing gives zero parts and is
    // refused below.
    mpObject->QueryInterface(kVYRModelGeometryIID, reinterpret_cast<void**>(&mpGeometry));
    const Uint32 parts = mpGeometry ? mpGeometry->GetPartCount() : 0;
    bool copyable = parts > 0;
    // All parts are checked before one is changed, so a refused model keeps its buffers as they
    // were.
    for (Uint32 i = 0; i < parts && copyable; ++i)
        copyable = LitPartCopyable(mpGeometry->GetPart(i));
    if (!copyable)
    {
        if (mpGeometry)
            mpGeometry->Release();
        mpGeometry = nullptr;
        mpObject->Release();
        mpObject = nullptr;
        return false;
    }
    const Uint32 stride = KWGetVertexFormatSize(static_cast<Sint32>(mTargetFormat));
    const Uint32 colourAt =
        KWGetVertexElementOffset(static_cast<Sint32>(mTargetFormat), kKWVertexElement_Color, 0);
    const Uint32 uvAt =
        KWGetVertexElementOffset(static_cast<Sint32>(mTargetFormat), kKWVertexElement_TexCoord1, 0);
    mSaved.assign(parts, nullptr);
    for (Uint32 i = 0; i < parts; ++i)
    {
        cVYRModelPart* part = mpGeometry->GetPart(i);
        cVYRVertexBuffer* source = part->vertices.get();
        cKWRefPtr<cVYRVertexBuffer> copy;
        copy.Attach(cVYRVertexBuffer::Create());
        copy->format = mTargetFormat;
        copy->stride = static_cast<Uint16>(stride);
        copy->count = source->count;
        copy->data.assign(static_cast<size_t>(stride) * source->count, 0);
        // SortParts reads the boxes from whichever buffer the part holds, so the copy needs them
        // too.
        std::copy(std::begin(source->boxMin), std::end(source->boxMin), copy->boxMin);
        std::copy(std::begin(source->boxMax), std::end(source->boxMax), copy->boxMax);
        for (Uint32 v = 0; v < source->count; ++v)
        {
            const Uint8* from = source->data.data() + static_cast<size_t>(v) * source->stride;
            Uint8* to = copy->data.data() + static_cast<size_t>(v) * stride;
            // The position stays at the start of the vertex and the texture coordinates move from
            // source byte 12 to uvAt. The colour is opaque white until ApplyLighting writes it.
            std::memcpy(to, from, 12);
            std::memset(to + colourAt, 0xff, 4);
            std::memcpy(to + uvAt, from + 12, 8);
        }
        // Our reference is taken before the part lets go of the buffer, which might otherwise be
        // freed at the next assignment.
        source->AddRef();
        mSaved[i] = source;
        part->vertices = copy;
    }
    return true;
}

// mpGeometry stays set, so lighting and sorting still work and _Restore can still put the buffers
// back. The borrowed flag keeps a second call, and _Restore, from releasing the geometry again.
void cVYRVertexLitModel::ReleaseReferences()
{
    if (mpObject)
        mpObject->Release();
    mpObject = nullptr;
    if (mpGeometry && !mbBorrowed)
        mpGeometry->Release();
    mbBorrowed = true;
}

void cVYRVertexLitModel::ComputeNormals()
{
    if (!mpGeometry)
        return;
    // A part skipped below keeps an empty list, which ApplyLighting takes as nothing to shade.
    mNormals.assign(mSaved.size(), {});
    std::vector<Float32> weights;
    std::vector<Uint32> groups;
    for (Uint32 i = 0; i < mSaved.size(); ++i)
    {
        const cVYRModelPart* part = mpGeometry->GetPart(i);
        const cVYRVertexBuffer* saved = mSaved[i];
        if (!part || !saved)
            continue;
        std::vector<Vec3>& normals = mNormals[i];
        normals.assign(saved->count, Vec3{});
        weights.assign(saved->count, 0.0f);
        groups.clear();
        // The walker takes its groups as a flat run of type, first and count: two primitives give
        // six numbers, hence the division by 3 below.
        if (part->primitives)
            for (const cVYRPrimitive& p : part->primitives->primitives)
                groups.insert(groups.end(), {p.type, p.first, p.count});
        cVYRTriangleWalker::sMesh mesh;
        mesh.vertexFormat = saved->format;
        mesh.vertexStride = saved->stride;
        mesh.vertices = saved->data.data();
        mesh.vertexCount = saved->count;
        if (part->indices)
        {
            mesh.indices = part->indices->indices.data();
            mesh.indexCount = static_cast<Uint32>(part->indices->indices.size());
        }
        mesh.groups = groups.data();
        mesh.groupCount = static_cast<Uint32>(groups.size() / 3);
        cVYRTriangleWalker walker;
        for (Uint32 g = 0; g < mesh.groupCount; ++g)
        {
            walker.Begin(&mesh, g);
            Uint32 corner[3];
            while (walker.NextTriangleIndices(corner))
            {
                Float32 p[3][3];
                for (int k = 0; k < 3; ++k)
                    LitPosition(*saved, corner[k], p[k]);
                const Float32 a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const Float32 b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                // The cross product is left unscaled: its length is twice the triangle's area,
                // which gives large faces more weight.
                const Vec3 n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
                const Float32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                for (Uint32 k : corner)
                {
                    normals[k].x += n.x, normals[k].y += n.y, normals[k].z += n.z;
                    weights[k] += length;
                }
            }
        }
        // The result is shorter than 1 where faces disagree: (0, 2, 0) and (2, 0, 0) sum to (2, 2,
        // 0), and over a weight of 4 give (0.5, 0.5, 0). A vertex without a face, or with only
        // faces of no area, has weight 0 and keeps a zero normal.
        for (Uint32 v = 0; v < saved->count; ++v)
            if (weights[v] > 0.0f)
            {
                const Float32 scale = 1.0f / weights[v];
                normals[v].x *= scale, normals[v].y *= scale, normals[v].z *= scale;
            }
    }
}

void cVYRVertexLitModel::ApplyLighting(cIVYRLightingManager* lighting, bool invert)
{
    if (!mpGeometry || !lighting)
        return;
    if (mNormals.empty())
        ComputeNormals();
    if (mpGeometry->GetPartCount() > 0)
        if (cVYRMaterial* material = mpGeometry->GetMaterial(0))
            material->flags |= kLitMaterialCulling;
    // Once the references are released there is no object to ask, and the default transform is
    // used.
    cVYRModelTransform transform;
    if (mpObject)
        mpObject->GetTransform(transform);
    // Nine floats, row by row. Negating the whole matrix turns each normal to the opposite
    // direction.
    Float32 r[9];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[3 * row + column] =
                invert ? -transform.rotation[row][column] : transform.rotation[row][column];
    const Uint32 colourAt =
        KWGetVertexElementOffset(static_cast<Sint32>(mTargetFormat), kKWVertexElement_Color, 0);
    for (Uint32 i = 0; i < mSaved.size() && i < mNormals.size(); ++i)
    {
        cVYRModelPart* part = mpGeometry->GetPart(i);
        if (!part || !part->vertices || !mSaved[i] ||
            KWTranslateVertexFormat(static_cast<Sint32>(mSaved[i]->format)) !=
                KWTranslateVertexFormat(kLitSourceFormat))
            continue;
        cVYRVertexBuffer& copy = *part->vertices;
        // The copy is ours unless someone replaced it: never write past what it holds.
        const Uint32 count = std::min<Uint32>(
            static_cast<Uint32>(mNormals[i].size()),
            copy.stride == 0 ? 0 : static_cast<Uint32>(copy.data.size() / copy.stride));
        if (count == 0)
            continue;
        // Normals are read at the stride of Vec3 and colours written at the copy's own stride, so
        // positions and texture coordinates between them stay untouched.
        lighting->ShadeModelVertices(count, &mNormals[i][0].x, sizeof(Vec3),
                                     copy.data.data() + colourAt, copy.stride, r);
    }
}

void cVYRVertexLitModel::SortParts(const Float32 (&dir)[3])
{
    if (!mpGeometry)
        return;
    // depths and mPartOrder grow in step, one entry per part. Depths 3, 5 and 3 for parts 0, 1 and
    // 2 give the order 1, 2, 0. A part without vertices counts as depth 0, so the order still
    // names each part once.
    mPartOrder.clear();
    std::vector<Float32> depths;
    const Uint32 parts = mpGeometry->GetPartCount();
    for (Uint32 i = 0; i < parts; ++i)
    {
        const cVYRModelPart* part = mpGeometry->GetPart(i);
        Float32 d = 0.0f;
        if (part && part->vertices)
            for (int k = 0; k < 3; ++k)
                d += dir[k] * (part->vertices->boxMin[k] + part->vertices->boxMax[k]) * 0.5f;
        // Before the first entry not deeper than d: a new part goes before equal ones.
        const auto at =
            std::find_if(depths.begin(), depths.end(), [d](Float32 depth) { return !(depth > d); });
        const auto index = at - depths.begin();
        depths.insert(at, d);
        mPartOrder.insert(mPartOrder.begin() + index, i);
    }
}
