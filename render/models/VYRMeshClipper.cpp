/*
 * Cuts the triangles of a network piece model to an axis-aligned box, at the x and z sides or, on
 * request, at the y sides alone. ClipToBox turns away a model that already fits, then hands each
 * readable part to ClipPart with the clipper for its vertex format. There triangles are classified
 * by outcodes, cut one axis at a time and written as fans into new vertex and index lists. The
 * clippers come from a process-wide cache and go back emptied, so that later clips can reuse them
 * until the shutdown callback frees them. No lock guards that cache.
 */
#include "render/models/VYRMeshClipper.h"

#include "app/cIVYRApp.h"
#include "framework/cKWFrameWork.h"
#include "render/VYRRenderApp.h"
#include "render/models/VYRNetworkModelCopy.h"
#include "render/models/cVYRModelData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

struct sClipPlainVertex
{
    Float32 f[5];

    static sClipPlainVertex Lerp(const sClipPlainVertex& a, const sClipPlainVertex& b, Float32 t)
    {
        sClipPlainVertex out;
        for (int i = 0; i < 5; ++i)
            out.f[i] = a.f[i] + (b.f[i] - a.f[i]) * t;
        return out;
    }
};

struct sClipColouredVertex
{
    Float32 f[3];
    Uint8 colour[4];
    Float32 uv[2];

    static sClipColouredVertex Lerp(const sClipColouredVertex& a, const sClipColouredVertex& b,
                                    Float32 t)
    {
        sClipColouredVertex out;
        for (int i = 0; i < 3; ++i)
            out.f[i] = a.f[i] + (b.f[i] - a.f[i]) * t;
        // Channels are blended in floating point and then truncated: 200 towards 100 at t 0.25
        // gives 175, and 10 towards 13 at 0.5 gives 11.
        for (int i = 0; i < 4; ++i)
            out.colour[i] = static_cast<Uint8>(
                static_cast<Sint32>(a.colour[i] + (Float32(b.colour[i]) - a.colour[i]) * t));
        for (int i = 0; i < 2; ++i)
            out.uv[i] = a.uv[i] + (b.uv[i] - a.uv[i]) * t;
        return out;
    }
};

// Vertices are copied byte for byte between these structs and the buffers, so padding or a changed
// field would shift what is read. Position has to stay in the first three floats of both kinds.
static_assert(sizeof(sClipPlainVertex) == 20 && sizeof(sClipColouredVertex) == 24);

constexpr Sint32 kClipNewPoint = -1;
constexpr Uint32 kClipMaxVertices = 0xFFFF;

// Cuts triangle lists of one vertex kind to a box, sharing the source vertices it keeps.
template <typename V>
class cClipMeshClipper
{
public:
    struct sPoint
    {
        V v;
        Sint32 source;
        Uint32 code;
    };

    // Has to run before a reused clipper clips again, as it still holds the last box, data pointer
    // and overflow flag, and Empty resets none of these. The data is borrowed and must outlive the
    // clipping.
    void SetUp(const Float32 (&boxMin)[3], const Float32 (&boxMax)[3], const Uint8* data,
               Uint32 stride, Uint32 vertexCount, bool heightOnly)
    {
        std::copy(boxMin, boxMin + 3, mMin);
        std::copy(boxMax, boxMax + 3, mMax);
        mpData = data;
        mStride = stride;
        mVertexCount = vertexCount;
        mHeightOnly = heightOnly;
        mOverflow = false;
        Empty();
    }

    void Empty()
    {
        mVertices.clear();
        mIndices.clear();
        mMap.clear();
    }

    // Returns the primitives kept, moved down to the front of the list.
    Uint32 ClipPrimitives(std::vector<cVYRPrimitive>& primitives, const std::vector<Uint16>* indices)
    {
        Uint32 kept = 0;
        for (cVYRPrimitive& primitive : primitives)
        {
            const Uint32 first = primitive.first;
            const Uint32 n = primitive.count;
            const std::size_t start = mIndices.size();
            // The 64-bit k keeps k + 2 from wrapping. A count that is no multiple of three loses
            // its tail: 7 gives the triangles at 0 and 3.
            for (Uint64 k = 0; k + 2 < n; k += 3)
                ClipTriangle(indices, Uint64{first} + k);
            // The range now points into mIndices, where this primitive's triangles were just
            // appended.
            primitive.first = static_cast<Uint32>(start);
            primitive.count = static_cast<Uint32>(mIndices.size() - start);
            if (primitive.count != 0)
                primitives[kept++] = primitive;
        }
        return kept;
    }

    bool Overflowed() const { return mOverflow; }
    const std::vector<V>& Vertices() const { return mVertices; }
    std::vector<Uint16>& Indices() { return mIndices; }

private:
    Uint32 Outcode(const V& v) const { return VYRClipOutcode(v.f, mMin, mMax); }

    sPoint Source(Uint32 index) const
    {
        sPoint p;
        std::memcpy(&p.v, mpData + std::size_t{mStride} * index, sizeof(V));
        p.source = static_cast<Sint32>(index);
        p.code = Outcode(p.v);
        return p;
    }

    void ClipTriangle(const std::vector<Uint16>* indices, Uint64 at)
    {
        Uint32 corner[3];
        for (int i = 0; i < 3; ++i)
        {
            const Uint64 position = at + i;
            // A position past the index list drops the triangle. Without indices the position is
            // the vertex number, clamped so that a huge one cannot wrap to a small valid index;
            // the clamped value fails the range check below.
            if (indices)
            {
                if (position >= indices->size())
                    return;
                corner[i] = (*indices)[position];
            }
            else
                corner[i] = static_cast<Uint32>(std::min<Uint64>(position, 0xFFFFFFFFu));
            // An index past the vertices drops its triangle.
            if (corner[i] >= mVertexCount)
                return;
        }
        std::vector<sPoint>& polygon = mPolygon;
        polygon.clear();
        for (Uint32 c : corner)
            polygon.push_back(Source(c));
        // A shared bit puts all three corners beyond the same plane. The codes cover all six
        // planes in either mode, so a triangle wholly beyond a plane that this mode does not cut
        // at is dropped too.
        if (polygon[0].code & polygon[1].code & polygon[2].code)
            return;
        if ((polygon[0].code | polygon[1].code | polygon[2].code) != 0)
        {
            if (mHeightOnly)
                Stage(polygon, 1, kVYRClipYBelow, kVYRClipYAbove);
            else
            {
                Stage(polygon, 0, kVYRClipXBelow, kVYRClipXAbove);
                Stage(polygon, 2, kVYRClipZBelow, kVYRClipZAbove);
            }
        }
        Emit(polygon);
    }

    // The point where the edge from the outside vertex a towards b meets the box.
    sPoint Meet(const sPoint& a, const sPoint& b, Uint32 restricted) const
    {
        // The largest t wins, which follows the edge from a until it is past each plane named in
        // restricted. From x -2 to 6 with a lower bound of 0, t is 2 / 8 = 0.25.
        Float32 t = 0.0f;
        static const struct
        {
            Uint32 bit;
            int axis;
            bool upper;
        } kPlanes[] = {{kVYRClipXBelow, 0, false}, {kVYRClipXAbove, 0, true},
                       {kVYRClipZBelow, 2, false}, {kVYRClipZAbove, 2, true},
                       {kVYRClipYBelow, 1, false}, {kVYRClipYAbove, 1, true}};
        for (const auto& plane : kPlanes)
            if (restricted & plane.bit)
            {
                const Float32 bound = plane.upper ? mMax[plane.axis] : mMin[plane.axis];
                const Float32 span = b.v.f[plane.axis] - a.v.f[plane.axis];
                if (span != 0.0f)
                    t = std::max(t, (bound - a.v.f[plane.axis]) / span);
            }
        return NewPoint(V::Lerp(a.v, b.v, t));
    }

    // The fresh outcode is what lets the z stage place points that the x stage made.
    sPoint NewPoint(const V& v) const { return sPoint{v, kClipNewPoint, Outcode(v)}; }

    // Clips the polygon against the two planes of one axis. Each edge gives its start point if
    // that is inside, then its crossing points, so corner order and winding are kept. An edge with
    // both ends beyond the same plane gives nothing, which can leave the polygon empty.
    void Stage(std::vector<sPoint>& polygon, int axis, Uint32 lowBit, Uint32 highBit)
    {
        const Uint32 planes = lowBit | highBit;
        std::vector<sPoint>& out = mStageOut;
        out.clear();
        const std::size_t m = polygon.size();
        for (std::size_t i = 0; i < m; ++i)
        {
            const sPoint& a = polygon[i];
            const sPoint& b = polygon[(i + 1) % m];
            const Uint32 c = a.code & planes;
            const Uint32 d = b.code & planes;
            if (c == 0)
            {
                out.push_back(a);
                // The cut is measured from the outside end whichever way the edge is walked, so
                // two triangles sharing the edge in opposite directions compute the same point.
                if (d != 0)
                    out.push_back(Meet(b, a, d));
            }
            else if (d == 0)
                out.push_back(Meet(a, b, c));
            else if ((c & d) == 0)
            {
                // The ends lie beyond opposite planes, so the edge crosses both. From x -5 to 15
                // in a box of 0 to 10, t is 0.25 and 0.75; walked the other way the two come out
                // reversed, and the swap puts the nearer crossing first.
                const Float32 span = b.v.f[axis] - a.v.f[axis];
                Float32 t1 = (mMin[axis] - a.v.f[axis]) / span;
                Float32 t2 = (mMax[axis] - a.v.f[axis]) / span;
                if (t1 > t2)
                    std::swap(t1, t2);
                out.push_back(NewPoint(V::Lerp(a.v, b.v, t1)));
                out.push_back(NewPoint(V::Lerp(a.v, b.v, t2)));
            }
        }
        polygon.swap(out);
    }

    // A source vertex is stored once however many triangles use it. Points made by cuts are not
    // looked up, so neighbouring triangles each store their own.
    Uint16 Output(const sPoint& p)
    {
        if (p.source != kClipNewPoint)
        {
            const auto found = mMap.find(static_cast<Uint32>(p.source));
            if (found != mMap.end())
                return found->second;
        }
        if (mVertices.size() >= kClipMaxVertices)
        {
            // The 0 returned is a filler: clipping runs on, and ClipPart discards the output when
            // it sees the flag. The limit of 65535 vertices also keeps the count within 16 bits.
            mOverflow = true;
            return 0;
        }
        const Uint16 index = static_cast<Uint16>(mVertices.size());
        mVertices.push_back(p.v);
        if (p.source != kClipNewPoint)
            mMap.emplace(static_cast<Uint32>(p.source), index);
        return index;
    }

    void Emit(const std::vector<sPoint>& polygon)
    {
        if (polygon.size() < 3)
            return;
        mEmitted.clear();
        for (const sPoint& p : polygon)
            mEmitted.push_back(Output(p));
        // A fan around the first point works because cutting a triangle by planes leaves a convex
        // polygon. Five points give 0 1 2, 0 2 3 and 0 3 4.
        for (std::size_t k = 1; k + 1 < mEmitted.size(); ++k)
        {
            mIndices.push_back(mEmitted[0]);
            mIndices.push_back(mEmitted[k]);
            mIndices.push_back(mEmitted[k + 1]);
        }
    }

    Float32 mMin[3] = {};
    Float32 mMax[3] = {};
    const Uint8* mpData = nullptr;
    Uint32 mStride = 0;
    Uint32 mVertexCount = 0;
    std::vector<V> mVertices;
    std::vector<Uint16> mIndices;
    std::unordered_map<Uint32, Uint16> mMap = std::unordered_map<Uint32, Uint16>(100);
    bool mHeightOnly = false;
    bool mOverflow = false;
    // Scratch kept with its capacity from clip to clip.
    std::vector<sPoint> mPolygon;
    std::vector<sPoint> mStageOut;
    std::vector<Uint16> mEmitted;
};

// A slot is null until a clip has filled it, and again while its clipper is in use.
struct sClipCache
{
    std::unique_ptr<cClipMeshClipper<sClipPlainVertex>> plain;
    std::unique_ptr<cClipMeshClipper<sClipColouredVertex>> coloured;
    bool cleanupRegistered = false;
};

sClipCache& ClipCache()
{
    static sClipCache cache;
    return cache;
}

void ClipRegisterCleanup()
{
    sClipCache& cache = ClipCache();
    if (cache.cleanupRegistered)
        return;
    // With no application yet the flag stays clear, so the next ClipAcquire tries again.
    cIVYRApp* app = VYRRenderApp();
    if (!app)
        return;
    app->AddShutdownCallback(&VYRMeshClipperCleanup, nullptr);
    cache.cleanupRegistered = true;
}

template <typename V>
std::unique_ptr<cClipMeshClipper<V>> ClipAcquire(std::unique_ptr<cClipMeshClipper<V>>& slot)
{
    ClipRegisterCleanup();
    // Moving the clipper out empties the slot, so a clip started meanwhile builds its own instead
    // of sharing this one's state.
    if (slot)
        return std::move(slot);
    return std::make_unique<cClipMeshClipper<V>>();
}

template <typename V>
void ClipRelease(std::unique_ptr<cClipMeshClipper<V>>& slot,
                 std::unique_ptr<cClipMeshClipper<V>> clipper)
{
    if (slot)
        return;
    clipper->Empty();
    slot = std::move(clipper);
}

template <typename V>
bool ClipPart(std::unique_ptr<cClipMeshClipper<V>>& slot, cVYRModelPart& part,
              const Float32 (&boxMin)[3], const Float32 (&boxMax)[3], bool heightOnly,
              cVYRVertexBuffer& vertices, cVYRIndexBuffer& indices, cVYRPrimitiveList& primitives)
{
    const cVYRVertexBuffer& source = *part.vertices;
    // A vertex shorter than the clipper's kind cannot be read as one.
    if (source.stride < sizeof(V))
        return false;
    const Uint32 count =
        std::min<Uint32>(source.count, static_cast<Uint32>(source.data.size() / source.stride));
    std::unique_ptr<cClipMeshClipper<V>> clipper = ClipAcquire(slot);
    clipper->SetUp(boxMin, boxMax, source.data.data(), source.stride, count, heightOnly);
    if (!primitives.primitives.empty())
    {
        const Uint32 kept = clipper->ClipPrimitives(
            primitives.primitives, part.indices ? &part.indices->indices : nullptr);
        primitives.primitives.resize(kept);
    }
    const bool ok = !clipper->Overflowed();
    if (ok)
    {
        const std::vector<V>& out = clipper->Vertices();
        // The output is packed to sizeof(V); bytes that a wider source stride carries after each
        // vertex are left behind.
        vertices.stride = sizeof(V);
        vertices.data.resize(out.size() * sizeof(V));
        if (!out.empty())
            std::memcpy(vertices.data.data(), out.data(), vertices.data.size());
        vertices.count = static_cast<Uint16>(out.size());
        indices.indices.swap(clipper->Indices());
    }
    ClipRelease(slot, std::move(clipper));
    return ok;
}

} // namespace

// With a box of 0 to 10 on each axis, the point (-1, 5, 12) gives 0x01 | 0x08 = 0x09.
Uint32 VYRClipOutcode(const Float32* p, const Float32 (&boxMin)[3], const Float32 (&boxMax)[3])
{
    Uint32 code = 0;
    if (p[0] < boxMin[0])
        code |= kVYRClipXBelow;
    if (p[0] > boxMax[0])
        code |= kVYRClipXAbove;
    if (p[2] < boxMin[2])
        code |= kVYRClipZBelow;
    if (p[2] > boxMax[2])
        code |= kVYRClipZAbove;
    if (p[1] < boxMin[1])
        code |= kVYRClipYBelow;
    if (p[1] > boxMax[1])
        code |= kVYRClipYAbove;
    return code;
}

const void* VYRCachedMeshClipper(bool coloured)
{
    const sClipCache& cache = ClipCache();
    return coloured ? static_cast<const void*>(cache.coloured.get())
                    : static_cast<const void*>(cache.plain.get());
}

void VYRMeshClipperCleanup(void*)
{
    sClipCache& cache = ClipCache();
    cache.plain.reset();
    cache.coloured.reset();
    // Lets a clip made after the cleanup register the callback again.
    cache.cleanupRegistered = false;
}

void cVYRNetworkPieceModel::ClipToBox(const Float32 (&boxMin)[3], const Float32 (&boxMax)[3],
                                      bool heightOnly)
{
    // Tests just the axes that would be cut. mBox holds the minimum in 0 to 2 and the maximum in 3
    // to 5.
    if (heightOnly)
    {
        if (!(mBox[1] < boxMin[1]) && !(mBox[4] > boxMax[1]))
            return;
    }
    else if (!(mBox[0] < boxMin[0]) && !(mBox[3] > boxMax[0]) && !(mBox[2] < boxMin[2]) &&
             !(mBox[5] > boxMax[2]))
        return;
    sClipCache& cache = ClipCache();
    for (cVYRModelPart& part : mDrawList.parts)
    {
        if (!part.vertices)
            continue;
        // The new buffers are filled beside the old ones, so a part whose clip is refused keeps
        // its mesh. The primitive list is copied because clipping rewrites it in place and the
        // source model may share it.
        cKWRefPtr<cVYRPrimitiveList> primitives;
        primitives.Attach(cVYRPrimitiveList::Create());
        cKWRefPtr<cVYRVertexBuffer> vertices;
        vertices.Attach(cVYRVertexBuffer::Create());
        cKWRefPtr<cVYRIndexBuffer> indices;
        indices.Attach(cVYRIndexBuffer::Create());
        if (!primitives || !vertices || !indices)
            return;
        if (part.primitives)
            primitives->primitives = part.primitives->primitives;
        vertices->format = part.vertices->format;
        vertices->stride = part.vertices->stride;
        bool clipped = true;
        switch (part.vertices->format)
        {
        case kVYRPieceFormatPlain:
        case kVYRPieceFormatPlainAlt:
            clipped = ClipPart(cache.plain, part, boxMin, boxMax, heightOnly, *vertices, *indices,
                               *primitives);
            break;
        case kVYRPieceFormatColoured:
            clipped = ClipPart(cache.coloured, part, boxMin, boxMax, heightOnly, *vertices,
                               *indices, *primitives);
            break;
        default:
            // A kind the clippers cannot read keeps its primitives but no geometry.
            break;
        }
        // Output beyond what 16-bit indices reach keeps the mesh as it was.
        if (!clipped)
            continue;
        // Passed only because _UpdateBufferBox extends a second box; mBox is narrowed below
        // instead.
        Float32 unused[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        _UpdateBufferBox(*vertices, unused);
        part.vertices = vertices;
        part.indices = indices;
        part.primitives = primitives;
    }
    for (int i = 0; i < 3; ++i)
    {
        // Narrowed by arithmetic on all three axes in either mode, not measured again: an x range
        // of -2 to 6 in a box of 0 to 4 becomes 0 to 4.
        mBox[i] = std::max(mBox[i], boxMin[i]);
        mBox[i + 3] = std::min(mBox[i + 3], boxMax[i]);
    }
}
