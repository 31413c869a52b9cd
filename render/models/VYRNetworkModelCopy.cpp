/*
 * Holds one frame of a source model as a piece whose vertices can be moved to follow sloping
 * ground and whose winding can be turned. SetSourceModel comes first, since it builds the draw
 * list the other methods work on and copies its vertex buffers. Index and primitive lists are not
 * copied there, so ReverseWinding replaces them with new ones instead of editing them. The
 * bounding boxes are measured again whenever vertices are loaded or moved here.
 */
#include "render/models/VYRNetworkModelCopy.h"

#include "render/cIVYRModelResource.h"
#include "render/models/cVYRModelData.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// The vertices whose position lies wholly inside the buffer's data.
Uint32 _PieceVertexCount(const cVYRVertexBuffer& buffer)
{
    // A position takes three floats, 12 bytes. The test also keeps a zero stride out of the
    // division below.
    if (buffer.stride < 12)
        return 0;
    // A count of 10 with stride 20 and 150 bytes of data gives 7.
    return std::min<Uint32>(buffer.count, static_cast<Uint32>(buffer.data.size() / buffer.stride));
}

void _PieceExtendBox(Float32 (&box)[6], const Float32 (&p)[3])
{
    // A minimum above the maximum marks an empty box, which the first point replaces outright.
    // Without this the starting values 1 and 0 would be taken for real bounds.
    if (box[0] > box[3])
        for (int i = 0; i < 3; ++i)
            box[i] = box[i + 3] = p[i];
    for (int i = 0; i < 3; ++i)
    {
        box[i] = std::min(box[i], p[i]);
        box[i + 3] = std::max(box[i + 3], p[i]);
    }
}

} // namespace

// Sets the buffer's own box and extends modelBox, which the caller must have emptied beforehand. A
// buffer without readable vertices ends up with the inverted box 1 to 0.
void cVYRNetworkPieceModel::_UpdateBufferBox(cVYRVertexBuffer& buffer, Float32 (&modelBox)[6])
{
    Float32 own[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    const Uint32 count = _PieceVertexCount(buffer);
    for (Uint32 i = 0; i < count; ++i)
    {
        Float32 p[3];
        std::memcpy(p, buffer.data.data() + std::size_t{buffer.stride} * i, sizeof(p));
        _PieceExtendBox(own, p);
        _PieceExtendBox(modelBox, p);
    }
    for (int i = 0; i < 3; ++i)
    {
        buffer.boxMin[i] = own[i];
        buffer.boxMax[i] = own[i + 3];
    }
}

bool cVYRNetworkPieceModel::SetSourceModel(cIVYRModelResource* model, Uint32 variant)
{
    if (model != mpSource.get())
        mpSource = model;
    mVariant = variant;
    if (!model)
        return false;
    // Built apart and moved in at the end, so a failure keeps the previous draw list and box,
    // although mpSource and mVariant have changed by then.
    cVYRModelDrawList list;
    if (!model->BuildFrame(variant, list))
        return false;
    // The source shares its buffers; the vertices are ours to move, so they are copied.
    for (cVYRModelPart& part : list.parts)
        if (part.vertices)
        {
            cKWRefPtr<cVYRVertexBuffer> copy;
            copy.Attach(cVYRVertexBuffer::Create());
            if (!copy)
                return false;
            *copy = *part.vertices;
            // The copy has a single holder here, whatever count the assignment brought over from
            // the source buffer.
            copy->refCount = 1;
            part.vertices = copy;
        }
    mDrawList = std::move(list);
    _ComputeBoundingBox();
    return true;
}

void cVYRNetworkPieceModel::_ComputeBoundingBox()
{
    mBox[0] = mBox[1] = mBox[2] = 1.0f;
    mBox[3] = mBox[4] = mBox[5] = 0.0f;
    for (cVYRModelPart& part : mDrawList.parts)
        if (part.vertices)
            _UpdateBufferBox(*part.vertices, mBox);
}

// Raises each vertex by the height of one of two planes at its place on the ground. Rotation and
// mirroring serve only to find that place; the stored x and z stay put. The heights add to what is
// there, so a second call raises the piece again.
Uint32 cVYRNetworkPieceModel::FitToSlope(Uint32 rotation, bool mirrored, const Float32 (&planeA)[3],
                                         const Float32 (&planeB)[3], const Float32 (&origin)[3],
                                         bool diagonal)
{
    mBox[0] = mBox[1] = mBox[2] = 1.0f;
    mBox[3] = mBox[4] = mBox[5] = 0.0f;
    for (cVYRModelPart& part : mDrawList.parts)
    {
        if (!part.vertices)
            continue;
        cVYRVertexBuffer& buffer = *part.vertices;
        const Uint32 count = _PieceVertexCount(buffer);
        for (Uint32 i = 0; i < count; ++i)
        {
            Uint8* vertex = buffer.data.data() + std::size_t{buffer.stride} * i;
            Float32 p[3];
            std::memcpy(p, vertex, sizeof(p));
            Float32 first = p[0];
            Float32 second = p[2];
            // Only the low two bits count, so 5 acts as 1. With rotation 1, x 3 and z 5 give first
            // -5 and second 3; mirroring then makes first 5.
            switch (rotation & 3)
            {
            case 1:
                first = -p[2];
                second = p[0];
                break;
            case 2:
                first = -p[0];
                second = -p[2];
                break;
            case 3:
                first = p[2];
                second = -p[0];
                break;
            default:
                break;
            }
            if (mirrored)
                first = -first;
            const Float32 dx = first - origin[0];
            const Float32 dz = second - origin[2];
            // Picks the side of the line that parts the two planes, with points on it going to
            // planeB. For dx 1 and dz 4, s is -3 and planeA applies, but with diagonal s is 5 and
            // planeB applies.
            const Float32 s = diagonal ? dx + dz : dx - dz;
            const Float32(&plane)[3] = s < 0.0f ? planeA : planeB;
            // A plane of {0.5, 0, 2} at dx 4 adds 0.5 * 4 + 2 = 4.
            p[1] += plane[0] * dx + plane[1] * dz + plane[2];
            std::memcpy(vertex + 4, &p[1], sizeof(Float32));
        }
        _UpdateBufferBox(buffer, mBox);
    }
    return GetPartCount();
}

void cVYRNetworkPieceModel::ReverseWinding(bool enabled)
{
    if (enabled)
        for (cVYRModelPart& part : mDrawList.parts)
        {
            cKWRefPtr<cVYRIndexBuffer> indices;
            indices.Attach(cVYRIndexBuffer::Create());
            cKWRefPtr<cVYRPrimitiveList> primitives;
            primitives.Attach(cVYRPrimitiveList::Create());
            if (!indices || !primitives)
                return;
            // Reading the list backwards turns each triangle a b c into c b a, which flips its
            // facing.
            if (part.indices)
                indices->indices.assign(part.indices->indices.rbegin(),
                                        part.indices->indices.rend());
            if (part.primitives)
                primitives->primitives = part.primitives->primitives;
            const Uint64 n = part.indices ? part.indices->indices.size()
                                          : (part.vertices ? part.vertices->count : 0);
            Uint64 lowest = ~Uint64{0};
            Uint64 end = 0;
            for (cVYRPrimitive& primitive : primitives->primitives)
            {
                // A range past the data addresses nothing once mirrored.
                if (Uint64{primitive.first} + primitive.count > n)
                {
                    primitive.first = 0;
                    primitive.count = 0;
                    continue;
                }
                // The range moves to where its entries land in the reversed list: of 12 indices,
                // the first 6 are found at 6 to 11, so first becomes 12 - 0 - 6 = 6.
                primitive.first = static_cast<Uint32>(n - primitive.first - primitive.count);
                lowest = std::min<Uint64>(lowest, primitive.first);
                end = std::max<Uint64>(end, Uint64{primitive.first} + primitive.count);
            }
            if (!part.indices && lowest <= end)
            {
                for (cVYRPrimitive& primitive : primitives->primitives)
                    if (primitive.count != 0)
                        primitive.first -= static_cast<Uint32>(lowest);
                for (Uint64 i = end; i > lowest; --i)
                    indices->indices.push_back(static_cast<Uint16>(i - 1));
            }
            part.indices = indices;
            part.primitives = primitives;
        }
    // Runs even when enabled is false, and before Pose, so the instance has taken in the new
    // buffers by then. Without a current view the pose is left alone.
    UpdateInstance();
    if (const cVYRViewTransform* view = VYRGetCurrentViewTransform())
        mInstance.Pose(*view, enabled);
}

// ReverseWinding calls this itself; FitToSlope and ClipToBox do not.
void cVYRNetworkPieceModel::UpdateInstance()
{
    mInstance.Update(*this);
}
