/*
 * Clips triangles and quads in screen space and passes the remains to the installed handlers. The
 * draw calls combine the vertices' flags: if none is left after the mask, the polygon goes
 * straight to the triangle or quad handler, otherwise through SWClipPolygon to SWClipRun. There
 * the vertices are copied to scratch records and cut by one plane after another, the polygon
 * moving between two pointer lists, and the result leaves as a triangle fan. Handlers, viewport
 * and modes live in one static state and must be set before drawing. That state has no lock, and a
 * handler must not start another clip while it still reads its vertices.
 */
#include "gfx/software/SWClipper.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kSWClipScratchCount = 100;
// A convex polygon gains at most one vertex per pass; a twisted quad may gain more, and the
// lists are sized so that any polygon fitting the scratch records fits them too.
constexpr Uint32 kSWClipListCount = kSWClipScratchCount;

// The limits nearValue and farValue are values of q, so near is the larger. The scratch array
// holds the input copies first and then each vertex made by any pass; the polygon lists point into
// it, and fan holds indices counted from its start.
struct SWClipperState
{
    SWPrimitiveHandlers handlers;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float nearValue = 1.0f;
    float farValue = 0.0f;
    float recipNear = 1.0f;
    float depthScale = 0.0f;
    Uint32 interpolationMode = kSWInterpolationAffine;
    Uint32 clipMode = kSWClipModeGouraud;
    Uint8 clipMask = 0xff;
    SWVertex scratch[kSWClipScratchCount] = {};
    Uint32 scratchUsed = 0;
    SWVertex* polygon[2][kSWClipListCount] = {};
    Uint8 polygonFlags[2][kSWClipListCount] = {};
    Uint32 fan[3 * kSWClipListCount] = {};
};

SWClipperState& SWClipGetState()
{
    static SWClipperState state;
    return state;
}

bool SWClipTextureAffine(const SWClipperState& s)
{
    // The high half of the mode word governs texture coordinates and the low half governs depth,
    // so the two are tested separately.
    return (s.interpolationMode & 0xFFFF0000u) == kSWInterpolationAffine;
}

Uint32 SWClipByte(Uint32 colour, Uint32 shift)
{
    return (colour >> shift) & 0xFF;
}

// prev.c - trunc((prev.c - cur.c) * t) for one byte.
Uint32 SWClipLerpByte(Uint32 prev, Uint32 cur, Uint32 shift, float t)
{
    const Sint32 a = static_cast<Sint32>(SWClipByte(prev, shift));
    const Sint32 b = static_cast<Sint32>(SWClipByte(cur, shift));
    // Truncation pulls the result towards prev: from 200 to 100 at t 0.255 the step is 25.5, cut
    // to 25, which gives 175.
    const Sint32 c = a - static_cast<Sint32>(static_cast<float>(a - b) * t);
    return (static_cast<Uint32>(c) & 0xFF) << shift;
}

Uint32 SWClipLerpColour(Uint32 prev, Uint32 cur, float t)
{
    return SWClipLerpByte(prev, cur, 24, t) | SWClipLerpByte(prev, cur, 16, t) |
           SWClipLerpByte(prev, cur, 8, t) | SWClipLerpByte(prev, cur, 0, t);
}

void SWClipColour(const SWClipperState& s, const SWVertex& prev, const SWVertex& cur, float t,
                  SWVertex& out)
{
    switch (s.clipMode)
    {
        // Grey needs a single byte interpolated; multiplying by 0x010101 repeats it in all three
        // channels, so 0x40 becomes 0xFF404040.
        case kSWClipModeLuminance:
            out.colour = 0xFF000000u + SWClipLerpByte(prev.colour, cur.colour, 0, t) * 0x010101u;
            break;
        case kSWClipModeGouraud:
            out.colour = SWClipLerpColour(prev.colour, cur.colour, t);
            break;
        case kSWClipModeAlpha:
            out.colour = (prev.colour & 0x00FFFFFFu) | SWClipLerpByte(prev.colour, cur.colour, 24, t);
            break;
        case kSWClipModeLuminanceAlpha:
            out.colour = SWClipLerpByte(prev.colour, cur.colour, 24, t) +
                         SWClipLerpByte(prev.colour, cur.colour, 0, t) * 0x010101u;
            break;
        case kSWClipModeTwoColour:
            out.colour = SWClipLerpColour(prev.colour, cur.colour, t);
            out.secondaryColour = SWClipLerpColour(prev.secondaryColour, cur.secondaryColour, t);
            break;
        // The flat modes end here. SWClipEnterFlat has already given all vertices the same colour,
        // so either end of the edge would do for its polygons.
        default:
            out.colour = prev.colour;
            break;
    }
}

float SWClipLerp(float a, float b, float t)
{
    return a - (a - b) * t;
}

Uint8 SWClipEdgeFlagsY(const SWClipperState& s, float y)
{
    // A vertex exactly on an edge counts as inside, so the vertices a pass places on its plane are
    // not flagged for that plane again.
    if (y < s.top)
        return kSWClipTop;
    return y > s.bottom ? kSWClipBottom : 0;
}

Uint8 SWClipEdgeFlagsX(const SWClipperState& s, float x)
{
    if (x < s.left)
        return kSWClipLeft;
    return x > s.right ? kSWClipRight : 0;
}

enum class SWClipPlane
{
    Near,
    Far,
    Bottom,
    Top,
    Left,
    Right
};

float SWClipPlaneValue(const SWClipperState& s, SWClipPlane plane)
{
    switch (plane)
    {
        case SWClipPlane::Near: return s.nearValue;
        case SWClipPlane::Far: return s.farValue;
        case SWClipPlane::Bottom: return s.bottom;
        case SWClipPlane::Top: return s.top;
        case SWClipPlane::Left: return s.left;
        case SWClipPlane::Right: return s.right;
    }
    return 0.0f;
}

float SWClipCoordinate(const SWVertex& v, SWClipPlane plane)
{
    switch (plane)
    {
        case SWClipPlane::Near:
        case SWClipPlane::Far: return v.q;
        case SWClipPlane::Bottom:
        case SWClipPlane::Top: return v.y;
        default: return v.x;
    }
}

// The vertex where the edge prev-cur meets the plane, and its flags for the passes to come.
Uint8 SWClipMakeVertex(const SWClipperState& s, SWClipPlane plane, const SWVertex& prev,
                       const SWVertex& cur, SWVertex& out)
{
    const float p = SWClipPlaneValue(s, plane);
    const float pa = SWClipCoordinate(prev, plane);
    // A vertex behind the eye has negative q, and t may then leave the range 0 to 1. With p 1,
    // prev.q -1 and cur.q 0.5, t is -2 / -1.5 = 1.33: on screen the projected line meets the near
    // plane beyond cur.
    float t = (pa - p) / (pa - SWClipCoordinate(cur, plane));
    const bool depthLinear = (s.interpolationMode & 0xFFFFu) == 0;
    switch (plane)
    {
        case SWClipPlane::Near:
        case SWClipPlane::Far:
            out.x = SWClipLerp(prev.x, cur.x, t);
            out.y = SWClipLerp(prev.y, cur.y, t);
            // Affine coordinates would run away past the ends of the edge.
            if (plane == SWClipPlane::Near && SWClipTextureAffine(s))
                t = std::clamp(t, 0.0f, 1.0f);
            out.u = SWClipLerp(prev.u, cur.u, t);
            out.v = SWClipLerp(prev.v, cur.v, t);
            out.z = plane == SWClipPlane::Near ? 0.0f : 1.0f;
            out.q = p;
            SWClipColour(s, prev, cur, t, out);
            // Cutting in depth can move a vertex anywhere on screen, so all four edge flags are
            // worked out afresh for the passes that follow.
            return SWClipEdgeFlagsY(s, out.y) | SWClipEdgeFlagsX(s, out.x);
        case SWClipPlane::Bottom:
        case SWClipPlane::Top:
            out.y = p;
            out.x = SWClipLerp(prev.x, cur.x, t);
            break;
        default:
            out.x = p;
            out.y = SWClipLerp(prev.y, cur.y, t);
            break;
    }
    out.q = SWClipLerp(prev.q, cur.q, t);
    out.u = SWClipLerp(prev.u, cur.u, t);
    out.v = SWClipLerp(prev.v, cur.v, t);
    // When depth is not linear, z is only a placeholder here; SWClipRun derives it from q at the
    // end if the low half of the mode is 1.
    out.z = depthLinear ? SWClipLerp(prev.z, cur.z, t) : 0.0f;
    SWClipColour(s, prev, cur, t, out);
    // Top and bottom are done before left and right, so just the side flags still matter. A vertex
    // made by a side pass needs none, as it lies between two ends already within top and bottom.
    if (plane == SWClipPlane::Bottom || plane == SWClipPlane::Top)
        return SWClipEdgeFlagsX(s, out.x);
    return 0;
}

// One pass over the polygon in list `from`, written to the other list. False when fewer than
// three vertices are left or the scratch records run out.
bool SWClipPass(SWClipperState& s, SWClipPlane plane, Uint8 bit, Uint32& side, Uint32& count)
{
    SWVertex* const* in = s.polygon[side];
    const Uint8* inFlags = s.polygonFlags[side];
    SWVertex** out = s.polygon[side ^ 1];
    Uint8* outFlags = s.polygonFlags[side ^ 1];
    Uint32 n = 0;
    Uint32 prev = count - 1;
    // Each edge prev-cur yields prev if it is inside, then the crossing point if the ends differ.
    // Starting with the edge from the last vertex to the first rotates the list but keeps its
    // winding. If only vertex 2 of a triangle is outside, the output is crossing, 0, 1, crossing:
    // four vertices.
    for (Uint32 cur = 0; cur < count; prev = cur++)
    {
        if (!(inFlags[prev] & bit))
        {
            if (n == kSWClipListCount)
                return false;
            out[n] = in[prev];
            outFlags[n++] = inFlags[prev];
        }
        if ((inFlags[prev] ^ inFlags[cur]) & bit)
        {
            if (n == kSWClipListCount || s.scratchUsed == kSWClipScratchCount)
                return false;
            SWVertex& made = s.scratch[s.scratchUsed++];
            outFlags[n] = SWClipMakeVertex(s, plane, *in[prev], *in[cur], made);
            out[n++] = &made;
        }
    }
    side ^= 1;
    count = n;
    return n >= 3;
}

int SWClipRun(SWVertex* const* vertices, const Uint8* flags, Uint8 orFlags, Uint32 count)
{
    SWClipperState& s = SWClipGetState();
    const bool affine = SWClipTextureAffine(s);
    Uint32 side = 0;
    for (Uint32 i = 0; i < count; ++i)
    {
        SWVertex& copy = s.scratch[i];
        // Working on copies leaves the caller's vertices unchanged, which strips and fans rely on
        // because they draw the same vertex again.
        copy = *vertices[i];
        if (!affine)
        {
            // Multiplied by q, the coordinates become linear in screen space and can be
            // interpolated like x and y. The loop after the passes divides by the new q to undo
            // this.
            copy.u *= copy.q;
            copy.v *= copy.q;
        }
        s.polygon[0][i] = &copy;
        s.polygonFlags[0][i] = flags[i];
    }
    s.scratchUsed = count;

    if (orFlags & kSWClipNear)
    {
        if (!SWClipPass(s, SWClipPlane::Near, kSWClipNear, side, count))
            return -1;
    }
    if (orFlags & kSWClipFar)
    {
        if (!SWClipPass(s, SWClipPlane::Far, kSWClipFar, side, count))
            return -1;
    }
    if (orFlags & (kSWClipNear | kSWClipFar))
    {
        // The depth passes drop vertices and make new ones, possibly off screen, so the caller's
        // combined flags no longer describe the polygon.
        orFlags = 0;
        for (Uint32 i = 0; i < count; ++i)
            orFlags |= s.polygonFlags[side][i];
    }
    const struct
    {
        SWClipPlane plane;
        Uint8 bit;
    } edges[] = {{SWClipPlane::Bottom, kSWClipBottom},
                 {SWClipPlane::Top, kSWClipTop},
                 {SWClipPlane::Left, kSWClipLeft},
                 {SWClipPlane::Right, kSWClipRight}};
    // The combined flags need no update between these passes: each new vertex lies between two
    // existing ones, so it can only be outside an edge that one of them was already outside, given
    // flags that agree with the viewport.
    for (const auto& edge : edges)
    {
        if ((orFlags & edge.bit) && !SWClipPass(s, edge.plane, edge.bit, side, count))
            return -1;
    }

    const bool depthFromQ = (s.interpolationMode & 0xFFFFu) == 1;
    for (Uint32 i = 0; i < count; ++i)
    {
        SWVertex& v = *s.polygon[side][i];
        const float r = 1.0f / v.q;
        if (!affine)
        {
            v.u *= r;
            v.v *= r;
        }
        // This maps q back to a depth of 0 at near and 1 at far. With near 1 and far 0.01 the
        // scale is 1 / 99, so q 0.02 gives (50 - 1) / 99, about 0.495.
        if (depthFromQ)
            v.z = (r - s.recipNear) * s.depthScale;
    }
    // The rest of a convex polygon is a fan around its first vertex: five vertices give (0, 1, 2),
    // (0, 2, 3) and (0, 3, 4), written as scratch indices.
    for (Uint32 i = 0; i + 2 < count; ++i)
    {
        s.fan[3 * i] = static_cast<Uint32>(s.polygon[side][0] - s.scratch);
        s.fan[3 * i + 1] = static_cast<Uint32>(s.polygon[side][i + 1] - s.scratch);
        s.fan[3 * i + 2] = static_cast<Uint32>(s.polygon[side][i + 2] - s.scratch);
    }
    if (s.handlers.triangleList)
        s.handlers.triangleList(count - 2, s.scratch, s.fan);
    return 0;
}

int SWClipEnter(SWVertex* const* vertices, const Uint8* flags, Uint32 count)
{
    const SWClipperState& s = SWClipGetState();
    Uint8 orFlags = 0;
    for (Uint32 i = 0; i < count; ++i)
        orFlags |= flags[i];
    // Planes outside the mask do not trigger clipping. There is no early test for a polygon wholly
    // outside one plane; the pass for that plane empties it and the result is -1.
    orFlags &= s.clipMask;
    if (orFlags == 0)
    {
        auto handler = count == 3 ? s.handlers.triangle : s.handlers.quad;
        return handler ? handler(vertices) : 0;
    }
    return SWClipPolygon(vertices, flags, orFlags, count);
}

int SWClipEnterFlat(SWVertex* const* vertices, const Uint8* flags, Uint32 count)
{
    // Flat shading takes the first vertex's colour. It is set on local copies because the caller
    // may reuse the vertices, so the handler must take what it needs before returning.
    SWVertex copies[4];
    SWVertex* pointers[4];
    for (Uint32 i = 0; i < count; ++i)
    {
        copies[i] = *vertices[i];
        copies[i].colour = vertices[0]->colour;
        pointers[i] = &copies[i];
    }
    return SWClipEnter(pointers, flags, count);
}

} // namespace

void SWSetPrimitiveHandlers(const SWPrimitiveHandlers& table)
{
    SWClipGetState().handlers = table;
}

void SWSetViewport(float left, float top, float width, float height, float nearValue,
                   float farValue)
{
    // Near must not be 0 and must differ from far, or the depth factors are not finite. The loop
    // clears the secondary colour of the scratch records because clipping writes it only in
    // two-colour mode.
    SWClipperState& s = SWClipGetState();
    s.left = left;
    s.top = top;
    s.right = left + width;
    s.bottom = top + height;
    s.nearValue = nearValue;
    s.farValue = farValue;
    s.recipNear = 1.0f / nearValue;
    s.depthScale = 1.0f / (1.0f / farValue - 1.0f / nearValue);
    for (SWVertex& v : s.scratch)
        v.secondaryColour = 0;
}

void SWSetInterpolationMode(Uint32 word)
{
    SWClipGetState().interpolationMode = word;
}

void SWSetClipMode(Uint32 mode)
{
    SWClipperState& s = SWClipGetState();
    s.clipMode = mode;
    s.clipMask = mode == kSWClipModeFlatNearOnly ? kSWClipNear : 0xff;
}

int SWDrawTriangle(SWVertex* const* vertices, const Uint8* flags)
{
    return SWClipEnter(vertices, flags, 3);
}

int SWDrawTriangleFlat(SWVertex* const* vertices, const Uint8* flags)
{
    return SWClipEnterFlat(vertices, flags, 3);
}

int SWDrawQuad(SWVertex* const* vertices, const Uint8* flags)
{
    return SWClipEnter(vertices, flags, 4);
}

int SWDrawQuadFlat(SWVertex* const* vertices, const Uint8* flags)
{
    return SWClipEnterFlat(vertices, flags, 4);
}

int SWClipPolygon(SWVertex* const* vertices, const Uint8* flags, Uint8 orFlags, Uint32 count)
{
    const Uint32 mode = SWClipGetState().clipMode;
    // This check guards clipping only; a polygon that needs none has already gone to its handler
    // whatever the mode.
    if (mode == 1 || mode > 7 || count < 3 || count > 4)
        return -1;
    return SWClipRun(vertices, flags, orFlags, count);
}
