/*
 * Turns vertex arrays into rasterised triangles and lines. A draw call fetches vertices by index
 * through a small cache of transformed vertices, assembles primitives and hands them to the
 * clipper, whose handlers come back through QueueTriangle. Triangles wait in a ring with a
 * snapshot of their state until _FlushTriangles picks or compiles a span routine for each and
 * calls SetupTriangle. Lines skip the clipper and the ring and are drawn at once. The handlers are
 * plain functions that find the driver through the module state, so _Draw sets it first, and
 * _InstallPrimitiveHandlers must have run.
 */
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/soft/KWSoftLine.h"
#include "gfx/software/SWClipper.h"
#include "gfx/software/cKWGDriverSoftware.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// LRU state after using way k.
constexpr Uint8 kSWGeoNextState[24][4] = {
    {3, 0, 8, 16},   {1, 11, 9, 17},  {2, 10, 19, 18}, {3, 11, 19, 18}, {2, 4, 8, 16},
    {5, 10, 9, 17},  {6, 10, 9, 18},  {7, 11, 19, 17}, {7, 0, 8, 20},   {1, 15, 9, 21},
    {2, 10, 23, 22}, {3, 11, 23, 22}, {1, 0, 12, 20},  {1, 0, 13, 21},  {2, 14, 8, 22},
    {3, 15, 23, 16}, {6, 4, 12, 16},  {5, 14, 13, 17}, {6, 14, 13, 18}, {7, 15, 19, 21},
    {5, 4, 12, 20},  {5, 4, 13, 21},  {6, 14, 12, 22}, {7, 15, 23, 20},
};

// Rows of white texels for triangles whose texture holds nothing.
const Uint32 kSWGeoWhiteTexels[512] = {
#define SWGEO_W8 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, \
                 0xffffffffu, 0xffffffffu
#define SWGEO_W64 SWGEO_W8, SWGEO_W8, SWGEO_W8, SWGEO_W8, SWGEO_W8, SWGEO_W8, SWGEO_W8, SWGEO_W8
    SWGEO_W64, SWGEO_W64, SWGEO_W64, SWGEO_W64, SWGEO_W64, SWGEO_W64, SWGEO_W64, SWGEO_W64,
#undef SWGEO_W64
#undef SWGEO_W8
};

// Rounded, and kept well inside 32 bits whatever the float.
Sint32 SWGeoRound(float value)
{
    // A NaN fails the comparison with itself and becomes 0, since std::clamp would let it through
    // to lround, whose result is then unspecified. Halves round away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    if (!(value == value))
        return 0;
    return static_cast<Sint32>(std::lround(std::clamp(value, -1.0e9f, 1.0e9f)));
}

cKWGDriverSoftware* SWGeoDriver()
{
    return KWSWGetModuleState().currentDriver;
}

int SWGeoQuad(SWVertex* const* v)
{
    // The quad is split along the diagonal from vertex 1 to vertex 3, and both halves keep its
    // winding, so culling treats them alike.
    SWGeoDriver()->QueueTriangle(*v[0], *v[1], *v[3]);
    SWGeoDriver()->QueueTriangle(*v[3], *v[1], *v[2]);
    return 0;
}

int SWGeoQuadList(Uint32 count, SWVertex* base, const Uint32* indices)
{
    for (Uint32 i = 0; i < count; ++i)
    {
        SWVertex* quad[4] = {&base[indices[4 * i]], &base[indices[4 * i + 1]],
                             &base[indices[4 * i + 2]], &base[indices[4 * i + 3]]};
        SWGeoQuad(quad);
    }
    return 0;
}

int SWGeoTriangle(SWVertex* const* v)
{
    SWGeoDriver()->QueueTriangle(*v[0], *v[1], *v[2]);
    return 0;
}

int SWGeoTriangleList(Uint32 count, SWVertex* base, const Uint32* indices)
{
    for (Uint32 i = 0; i < count; ++i)
        SWGeoDriver()->QueueTriangle(base[indices[3 * i]], base[indices[3 * i + 1]],
                                     base[indices[3 * i + 2]]);
    return 0;
}

Uint32 SWGeoModulate(Uint32 colour, Uint32 by)
{
    Uint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const Uint32 m = (by >> shift) & 0xFF;
        const Uint32 c = (colour >> shift) & 0xFF;
        // Adding 1 to the factor makes 255 leave the channel unchanged without a division: 200 by
        // 255 stays 200, and 200 by 128 gives 25800 >> 8 = 100.
        out |= (((m + 1) * c) >> 8) << shift;
    }
    return out;
}

} // namespace

void cKWGDriverSoftware::_InstallPrimitiveHandlers()
{
    SWPrimitiveHandlers handlers;
    handlers.quad = SWGeoQuad;
    handlers.quadList = SWGeoQuadList;
    handlers.triangle = SWGeoTriangle;
    handlers.triangleList = SWGeoTriangleList;
    SWSetPrimitiveHandlers(handlers);
}

void cKWGDriverSoftware::SetVertexArray(Sint32 format, Uint32 stride, const void* vertices)
{
    // A stride of 0 means packed vertices. Only the pointer is kept, so the array must stay
    // readable until the draws that use it are done.
    vertexStride = stride ? stride : KWGetVertexFormatSize(format);
    formatHasColour = KWGetVertexElementCount(format, kKWVertexElement_Color) != 0;
    texCoordSetCount = KWGetVertexElementCount(format, kKWVertexElement_TexCoord2);
    formatHasTexCoords = texCoordSetCount != 0;
    texCoordOffset =
        formatHasTexCoords ? KWGetVertexElementOffset(format, kKWVertexElement_TexCoord2, 0) : 0;
    colourOffset = formatHasColour ? KWGetVertexElementOffset(format, kKWVertexElement_Color, 0) : 0;
    vertexFormat = format;
    vertexData = static_cast<const Uint8*>(vertices);
    units[0].coordinateOffset = formatHasTexCoords ? units[0].coordinateSet + texCoordOffset : 0;
}

void cKWGDriverSoftware::DrawArrays(Uint32 primitive, Sint32 first, Sint32 count)
{
    // The new counter value makes every cached vertex of earlier draws stale, since the array or
    // the matrices may have changed in between. With indexData null, _NextIndex returns plain
    // positions starting at first.
    ++drawCallCounter;
    indexData = nullptr;
    nextIndex = static_cast<Uint32>(first);
    _Draw(primitive, count);
}

void cKWGDriverSoftware::DrawElements(Uint32 primitive, Sint32 count, Uint32 type,
                                      const void* indices)
{
    ++drawCallCounter;
    if (!indices || (type != kKWGDriverType_UnsignedByte && type != kKWGDriverType_UnsignedShort &&
                     type != kKWGDriverType_UnsignedInt))
        return;
    indexData = indices;
    indexType = type;
    nextIndex = 0;
    _Draw(primitive, count);
}

Uint32 cKWGDriverSoftware::_NextIndex()
{
    const Uint32 position = nextIndex++;
    if (!indexData)
        return position;
    switch (indexType)
    {
        case kKWGDriverType_UnsignedByte: return static_cast<const Uint8*>(indexData)[position];
        case kKWGDriverType_UnsignedShort: return static_cast<const Uint16*>(indexData)[position];
        default: return static_cast<const Uint32*>(indexData)[position];
    }
}

void cKWGDriverSoftware::_Transform(Uint32 index, SWVertex& out, Uint8& flags, bool full)
{
    // The position is expected as three floats at the start of the vertex. The fields are read
    // with memcpy because a stride may leave them unaligned.
    const Uint8* vertex = vertexData + std::size_t(index) * vertexStride;
    float p[3];
    std::memcpy(p, vertex, sizeof p);
    const float* m = composite;
    auto row = [&](int r) { return m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]; };
    if (orthographic)
    {
        out.x = row(0);
        out.y = row(1);
        out.z = row(2);
        // There is no w here, so q is made from depth instead: z 0 to 1 gives q 1.5 down to 0.5,
        // positive and larger when nearer, as the clipper expects.
        out.q = 1.5f - out.z;
    }
    else
    {
        // The cut-off 2^-62 and the substitute 4.61e18, about 2^62, are reciprocals, so q grows
        // smoothly up to the limit. The sign of w is kept because a negative q marks a vertex
        // behind the eye.
        const float w = row(3);
        // Vertices on the eye plane get a huge but finite q.
        out.q = std::fabs(w) < 0x1p-62f ? std::copysign(4.61e18f, w) : 1.0f / w;
        out.x = row(0) * out.q;
        out.y = row(1) * out.q;
        out.z = depthA + depthB * out.q;
    }
    Uint32 colour = 0;
    if (formatHasColour)
        std::memcpy(&colour, vertex + colourOffset, 4);
    // Mask bits force colour bits to one. A format without colour has a mask of all ones, which
    // makes its vertices opaque white.
    out.colour = colour | vertexColourMask;
    out.secondaryColour = 0;
    out.u = out.v = 0.0f;
    if (formatHasTexCoords)
    {
        std::memcpy(&out.u, vertex + units[0].coordinateOffset, 4);
        std::memcpy(&out.v, vertex + units[0].coordinateOffset + 4, 4);
    }
    flags = 0;
    // clipRect holds the edges negated, in the order left, top, right, bottom: a left edge at 16
    // is stored as -16.
    if (out.x > -clipRect[2])
        flags |= kSWClipRight;
    if (out.x < -clipRect[0])
        flags |= kSWClipLeft;
    if (out.y > -clipRect[3])
        flags |= kSWClipBottom;
    if (out.y < -clipRect[1])
        flags |= kSWClipTop;
    if (out.z >= 1.0f)
        flags |= kSWClipFar;
    // In perspective, a vertex too close has q above the near limit and one behind the eye has q
    // below 0; both count as outside the near plane.
    if (orthographic ? out.z < -1.0f : (out.q > nearInvW || out.q < 0.0f))
        flags |= kSWClipNear;
    if (!orthographic && out.q < 0.0f)
        flags &= ~kSWClipLeft;
    // Lines stop here, so ambient colour and texture coordinate generation apply to triangles and
    // quads only.
    if (!full)
        return;
    // The shortcut for white gives the same answer as the product, because a channel of 255
    // modulated by m yields m.
    if (ambientColour != 0xffffffffu)
        out.colour = out.colour == 0xffffffffu ? ambientColour
                                               : SWGeoModulate(out.colour, ambientColour);
    if (textureMatrixOn)
    {
        if (eyeLinearTexCoords)
        {
            // Generated coordinates come from the untransformed position p and replace those read
            // from the vertex.
            out.u = eyeRowS[0] * p[0] + eyeRowS[1] * p[1] + eyeRowS[2] * p[2] + eyeRowS[3];
            out.v = eyeRowT[0] * p[0] + eyeRowT[1] * p[1] + eyeRowT[2] * p[2] + eyeRowT[3];
        }
        else
        {
            const float u = out.u, v = out.v;
            out.u = texRowS[0] * u + texRowS[1] * v + texRowS[2];
            out.v = texRowT[0] * u + texRowT[1] * v + texRowT[2];
        }
    }
}

void cKWGDriverSoftware::_Fetch(SWVertex& out, Uint8& flags)
{
    const Uint32 index = _NextIndex();
    // The low five bits of the index choose the set, so indices 5, 37 and 69 compete for the same
    // four ways. A hit needs the stamp of the current draw call as well as the index.
    SWVertexCacheSet& set = vertexCache[index % 32];
    for (Uint32 way = 0; way < 4; ++way)
        if (set.indices[way] == index && set.stamps[way] == drawCallCounter)
        {
            set.state = kSWGeoNextState[set.state][way];
            out = set.vertices[way];
            flags = set.flags[way];
            return;
        }
    // The low two bits of the state name the way to refill. From state 0, way 0 is filled and the
    // state becomes 3, so the next miss in the set takes way 3.
    const Uint32 way = set.state & 3;
    set.indices[way] = index;
    set.stamps[way] = drawCallCounter;
    _Transform(index, set.vertices[way], set.flags[way], true);
    set.state = kSWGeoNextState[set.state][way];
    // The caller gets a copy, since a later fetch for the same primitive may refill this way.
    out = set.vertices[way];
    flags = set.flags[way];
}

void cKWGDriverSoftware::_Draw(Uint32 primitive, Sint32 count)
{
    KWSWGetModuleState().currentDriver = this;
    if (!vertexData || !colourBase || count <= 0)
        return;
    if (primitive == kKWGDriverPrimitive_Lines || primitive == kKWGDriverPrimitive_LineStrip)
    {
        _DrawLines(primitive, count);
        return;
    }
    // The masks and mode words are derived again only after a state change. Switched-off tests and
    // blending are folded into the mode word, so the flush needs just two keys to find a routine.
    if (stateChanged)
    {
        stateChanged = false;
        vertexColourMask = 0;
        const bool textured = units[0].flags & kKWSWUnitTexturing;
        if (textured)
        {
            const SWTextureRecord* record = textures.Find(units[0].texture);
            vertexColourMask = record && record->hasAlpha ? units[0].replaceMaskLow
                                                          : units[0].replaceMaskHigh;
        }
        if (!formatHasColour)
            vertexColourMask = 0xffffffffu;
        else
            vertexColourMask |= (useVertexRGB ? 0 : 0x00ffffffu) | (useVertexAlpha ? 0 : 0xff000000u);
        drawRenderMode = renderMode;
        drawCombineMode = combineMode;
        if (!depthTest)
            drawRenderMode = (drawRenderMode & ~(0xFu << 9)) | 7u << 9;
        if (!alphaTest)
            drawRenderMode |= 7u << 6;
        if (!blend)
            drawRenderMode = (drawRenderMode & ~0x3Fu) | 1u;
        if (!(textured && ((renderMode >> 17) & 7) == kKWGDriverEnvMode_Combine))
        {
            // Combine bits have no use outside combine mode. Clearing them lets draws that differ
            // only there share one compiled routine.
            drawRenderMode &= ~(0x3FFu << 21);
            drawCombineMode &= ~0xFFFu;
        }
    }
    auto triangle = smoothShading ? SWDrawTriangle : SWDrawTriangleFlat;
    auto quad = smoothShading ? SWDrawQuad : SWDrawQuadFlat;
    SWVertex v[4];
    Uint8 f[4];
    SWVertex* p[4] = {&v[0], &v[1], &v[2], &v[3]};
    switch (primitive)
    {
        case kKWGDriverPrimitive_Triangles:
            // Vertices left over after the last whole triangle are not fetched; a count of 8 draws
            // two triangles.
            for (Sint32 i = 0; i + 3 <= count; i += 3)
            {
                for (int k = 0; k < 3; ++k)
                    _Fetch(v[k], f[k]);
                triangle(p, f);
            }
            break;
        case kKWGDriverPrimitive_TriangleStrip:
        case kKWGDriverPrimitive_TriangleFan:
        {
            if (count < 3)
                break;
            _Fetch(v[0], f[0]);
            _Fetch(v[1], f[1]);
            const bool strip = primitive == kKWGDriverPrimitive_TriangleStrip;
            for (Sint32 i = 2; i < count; ++i)
            {
                _Fetch(v[2], f[2]);
                triangle(p, f);
                // A strip's newest vertex replaces the first slot, then the second; a fan
                // keeps its centre.
                const int slot = strip ? (i % 2 == 0 ? 0 : 1) : 1;
                // Vertices 0 to 4 of a strip give (0, 1, 2), (2, 1, 3), (2, 3, 4), all with one
                // winding. Of a fan they give (0, 1, 2), (0, 2, 3), (0, 3, 4).
                v[slot] = v[2];
                f[slot] = f[2];
            }
            break;
        }
        case kKWGDriverPrimitive_Quads:
            for (Sint32 i = 0; i + 4 <= count; i += 4)
            {
                for (int k = 0; k < 4; ++k)
                    _Fetch(v[k], f[k]);
                quad(p, f);
            }
            break;
        case kKWGDriverPrimitive_QuadStrip:
        {
            if (count < 4)
                break;
            // Quads (0, 1, 3, 2), (2, 3, 5, 4), ...
            SWVertex a, b;
            Uint8 fa, fb;
            _Fetch(a, fa);
            _Fetch(b, fb);
            // After the first pair, each quad takes two more vertices: a count of 7 gives two
            // quads and leaves the last vertex unused.
            for (Sint32 i = 0; i < (count - 2) / 2; ++i)
            {
                SWVertex c, d;
                Uint8 fc, fd;
                _Fetch(c, fc);
                _Fetch(d, fd);
                v[0] = a, v[1] = b, v[2] = d, v[3] = c;
                f[0] = fa, f[1] = fb, f[2] = fd, f[3] = fc;
                quad(p, f);
                a = c, b = d, fa = fc, fb = fd;
            }
            break;
        }
        default:
            break;
    }
}

void cKWGDriverSoftware::_DrawLines(Uint32 primitive, Sint32 count)
{
    // Lines go straight into the frame, so triangles issued earlier must be drawn first to keep
    // the order.
    _FlushTriangles();
    vertexColourMask = !formatHasColour ? 0xffffffffu
                                        : (useVertexRGB ? 0 : 0x00ffffffu) |
                                              (useVertexAlpha ? 0 : 0xff000000u);
    // Five vertices make two separate lines or a strip of four segments.
    const Sint32 segments = count < 2 ? 0 : primitive == kKWGDriverPrimitive_Lines ? count / 2
                                                                                  : count - 1;
    KWSoftLineTarget target;
    target.colour = colourBase;
    target.colourPitch = static_cast<Sint32>(colourPitch);
    target.depth = depthBase;
    target.depthPitch = static_cast<Sint32>(depthPitch);
    target.x0 = static_cast<Sint32>(viewX);
    target.y0 = static_cast<Sint32>(viewY);
    target.width = static_cast<Sint32>(viewWidth);
    target.height = static_cast<Sint32>(viewHeight);
    SWVertex a{}, b{};
    Uint8 flags = 0;
    if (primitive == kKWGDriverPrimitive_LineStrip)
        _Transform(_NextIndex(), b, flags, false);
    for (Sint32 i = 0; i < segments; ++i)
    {
        if (primitive == kKWGDriverPrimitive_Lines)
            _Transform(_NextIndex(), a, flags, false);
        else
            a = b;
        _Transform(_NextIndex(), b, flags, false);
        const SWScreenVertex sa = _ToScreen(a), sb = _ToScreen(b);
        // The segment has one colour, that of its first end. Depth is clamped to 16 bits here
        // because no clipping has limited it.
        KWSoftDrawLine(target, {sa.x, sa.y, std::clamp(sa.z, 0, 65535)},
                       {sb.x, sb.y, std::clamp(sb.z, 0, 65535)}, depthTest, depthWrite,
                       static_cast<Uint32>(sa.colour));
        // Two extra tiles cover a span that straddles a tile border: from x 15 to 16 the
        // difference shifts to 0, yet tiles 0 and 1 are both touched.
        MarkTilesDrawn(std::min(sa.x, sb.x) >> 4, std::min(sa.y, sb.y) >> 4,
                       (std::abs(sa.x - sb.x) >> 4) + 2, (std::abs(sa.y - sb.y) >> 4) + 2);
    }
    // The colour mask above replaced the one derived for triangles, so the next triangle draw has
    // to derive its state again.
    stateChanged = true;
}

SWScreenVertex cKWGDriverSoftware::_ToScreen(const SWVertex& v) const
{
    return {SWGeoRound(v.x),
            SWGeoRound(v.y),
            SWGeoRound(v.z * 65535.0f + depthBias),
            static_cast<Sint32>(v.colour),
            SWGeoRound(v.u * units[0].widthScale),
            SWGeoRound(v.v * units[0].heightScale)};
}

void cKWGDriverSoftware::QueueTriangle(const SWVertex& a, const SWVertex& b, const SWVertex& c)
{
    // A full ring is emptied before the next write, so no waiting triangle is overwritten. The
    // ring must already have a size, because it is also the divisor for the position.
    if (queuedTriangles == triangleRing.size())
        _FlushTriangles();
    SWQueuedTriangle& t = triangleRing[ringWrite++ % triangleRing.size()];
    t.v[0] = _ToScreen(a);
    t.v[1] = _ToScreen(b);
    t.v[2] = _ToScreen(c);
    const bool textured = units[0].flags & kKWSWUnitTexturing;
    // State is stored per triangle because it may change before the flush. The texture is kept as
    // a name and its texels are looked up only then.
    t.texture = textured ? static_cast<Sint32>(units[0].texture) : -1;
    t.alphaRef = static_cast<Uint8>(alphaRef);
    t.cullFace = cullFace;
    t.unitFlags = units[0].flags;
    t.renderMode = drawRenderMode;
    t.combineMode = drawCombineMode;
    ++queuedTriangles;
}

void cKWGDriverSoftware::_FlushTriangles()
{
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    while (queuedTriangles > 0)
    {
        SWQueuedTriangle& t = triangleRing[ringRead++ % triangleRing.size()];
        --queuedTriangles;
        // Coordinate clamping and bilinear filtering are decided per triangle further down, so
        // both bits start out cleared.
        Uint32 r = t.renderMode & ~kKWSoftKey1ClampCoords;
        Uint32 c = t.combineMode & ~kKWSoftKey2Bilinear;
        SWScreenVertex* v = t.v;
        // White changes nothing when multiplied in, so the routine can do without the vertex
        // colour; combine mode is left out of this shortcut. Otherwise, unequal colours ask for
        // interpolation.
        const bool white = v[0].colour == -1 && v[1].colour == -1 && v[2].colour == -1;
        if (white && ((r >> 17) & 7) != kKWGDriverEnvMode_Combine)
            r &= ~kKWSoftKey1PrimaryColour;
        else if (!(v[0].colour == v[1].colour && v[1].colour == v[2].colour))
            r |= kKWSoftKey1Gouraud;
        // This is twice the signed screen area; (0, 0), (10, 0), (0, 10) gives 100. Rounded
        // coordinates stay within 1e9 either way, so the result is at most 8e18 and fits 64 bits.
        const Sint64 p = (Sint64(v[2].y) - v[0].y) * (Sint64(v[1].x) - v[0].x) -
                         (Sint64(v[1].y) - v[0].y) * (Sint64(v[2].x) - v[0].x);
        // Alpha-tested triangles read the reference whether textured or not.
        setup.alphaReference = t.alphaRef;
        if (t.texture >= 0)
        {
            // The texture area is held in 128 bits because the level test below multiplies areas
            // by up to 2^15, which would overflow 64.
            const __int128 tc =
                __int128(Sint64(v[2].t) - v[0].t) * (Sint64(v[1].s) - v[0].s) -
                __int128(Sint64(v[2].s) - v[0].s) * (Sint64(v[1].t) - v[0].t);
            const __int128 at = tc < 0 ? -tc : tc;
            const __int128 ap = p < 0 ? -p : p;
            if (t.unitFlags & kKWSWUnitClamp)
                r |= kKWSoftKey1ClampCoords;
            // A texture area smaller than the screen area means the texture is magnified, so the
            // magnification filter decides; otherwise the minification filter does.
            if (bilinearAllowed && ((at < ap && (t.unitFlags & kKWSWUnitMagLinear)) ||
                                    (at >= ap && (t.unitFlags & kKWSWUnitMinLinear))))
                c |= kKWSoftKey2Bilinear;
            Sint32 level = 0;
            if (t.unitFlags & kKWSWUnitMipmapped)
                while (level < 8 && at > 2 * ap * (__int128(1) << (2 * level)))
                    ++level;
            const Uint32 name = static_cast<Uint32>(t.texture);
            const Uint32* texels = textures.GetLevelTexels(name, level);
            // When the wanted level has no texels, the nearest finer one that has them is used,
            // and the masks and shifts below follow that level.
            while (!texels && level > 0)
                texels = textures.GetLevelTexels(name, --level);
            const SWTextureRecord* record = textures.Find(name);
            // A width of 256 at level 2 gives 255 >> 2 = 63, the last column of a level 64 texels
            // wide.
            Uint32 wmask = record ? Uint32(std::max(record->width, 1) - 1) >> level : 0;
            Uint32 hmask = record ? Uint32(std::max(record->height, 1) - 1) >> level : 0;
            for (int k = 0; k < 3; ++k)
            {
                v[k].s >>= level;
                v[k].t >>= level;
                // The filter offset is subtracted after the shift, so it is the same 8 units at
                // every level.
                if (c & kKWSoftKey2Bilinear)
                    v[k].s -= 8, v[k].t -= 8;
            }
            if (!texels)
            {
                texels = kSWGeoWhiteTexels;
                wmask = hmask = 0;
                c &= ~kKWSoftKey2Bilinear;
            }
            setup.textureImage = texels;
            setup.textureIndexMask = (hmask << 8) | wmask;
            // The mask is taken off the upper 16-bit half, multiplied by 16: for wmask 63 the
            // constant is 0x7C0F7FFF.
            setup.clampConstants[0] = 0x7FFF7FFFu - (wmask << 20);
            setup.clampConstants[1] = 0x7FFF7FFFu - (hmask << 20);
        }
        Uint32 interpolants = 0;
        const Uint8* code = spanCache.Find(r, c, &interpolants);
        if (!code)
        {
            // On a miss the routine is compiled into temporary memory and copied into a cache slot
            // by Insert, so the scratch may go when the block ends.
            std::vector<Uint8> scratch(kKWSoftSpanScratchSize);
            Uint32 length = 0;
            interpolants = KWSoftCompileSpanRoutine(scratch.data(), r, c, &length);
            code = spanCache.Insert(r, c, interpolants, scratch.data(), length);
        }
        // Without a routine this triangle is skipped; it has already been taken from the ring, so
        // the loop moves on.
        if (!code)
            continue;
        // The pointer is set anew for each triangle, because a later Insert may drop all cached
        // routines.
        spanRoutine = reinterpret_cast<KWSoftSpanRoutine>(const_cast<Uint8*>(code));
        const Sint32 minX = std::min({v[0].x, v[1].x, v[2].x});
        const Sint32 maxX = std::max({v[0].x, v[1].x, v[2].x});
        const Sint32 minY = std::min({v[0].y, v[1].y, v[2].y});
        const Sint32 maxY = std::max({v[0].y, v[1].y, v[2].y});
        // The right and bottom ends are exclusive: x from 0 to 32 ends in tile 31 >> 4 = 1, which
        // makes two columns.
        MarkTilesDrawn(minX >> 4, minY >> 4, ((maxX - 1) >> 4) - (minX >> 4) + 1,
                       ((maxY - 1) >> 4) - (minY >> 4) + 1);
        if (t.texture >= 0)
        {
            // Reversing the vertices when p is negative gives SetupTriangle a positive area in
            // either case. With culling on, triangles whose p is 0 or more are dropped.
            if (p < 0)
                SetupTriangle(v[2], v[1], v[0], interpolants);
            else if (!t.cullFace)
                SetupTriangle(v[0], v[1], v[2], interpolants);
        }
        else
        {
            // Untextured triangles do not consult p: the reversed order is always submitted, and
            // the original order follows unless culling is on.
            SetupTriangle(v[2], v[1], v[0], interpolants);
            if (!t.cullFace)
                SetupTriangle(v[0], v[1], v[2], interpolants);
        }
    }
    // The ring is empty here, so both positions can restart at 0 together, which keeps the
    // counters small.
    ringRead = ringWrite = 0;
}
