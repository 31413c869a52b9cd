/*
 * Stateless float geometry for points, boxes, planes, lines and polygons in two and three
 * dimensions. The 3D routines are built on a few small vector helpers, and results go out through
 * reference or pointer parameters, where a pointer may be null if the caller wants only the yes or
 * no. Divisions in the line, plane and triangle intersections are guarded by
 * kVYRGeometryTolerance, an absolute bound on values that grow with the lengths of the inputs.
 * Polygon clipping runs one clip edge at a time and reuses the 2D line intersection for its
 * crossings.
 */
#include "city/VYRGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{

sVYRPoint3 _Sub(const sVYRPoint3& a, const sVYRPoint3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Float32 _Dot(const sVYRPoint3& a, const sVYRPoint3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

sVYRPoint3 _Cross(const sVYRPoint3& a, const sVYRPoint3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

sVYRPoint3 _Along(const sVYRPoint3& p, const sVYRPoint3& v, Float32 t)
{
    return {p.x + t * v.x, p.y + t * v.y, p.z + t * v.z};
}

// Gives loops access to a coordinate by number; anything other than 0 or 1 selects z.
Float32& _Component(sVYRPoint3& p, Uint32 axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

Float32 _Component(const sVYRPoint3& p, Uint32 axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// True on the right of a to b with y pointing up, and on the line itself: for a = (0, 0), b = (0,
// 1), the point (1, 0) gives 1 and is inside. This sign sets the winding that clip polygons must
// have.
bool _InsideEdge(const sVYRPoint2& v, const sVYRPoint2& a, const sVYRPoint2& b)
{
    return (v.x - a.x) * (b.y - a.y) - (v.y - a.y) * (b.x - a.x) >= 0;
}

// Points beyond the capacity are dropped silently and outCount stops there.
void _Emit(const sVYRPoint2& point, sVYRPoint2* out, Uint32 capacity, Uint32& outCount)
{
    if (outCount < capacity)
        out[outCount++] = point;
}

} // namespace

// ---- Distances and measures

Float32 VYRDistance2(const sVYRPoint2& a, const sVYRPoint2& b)
{
    return std::sqrt(VYRDistanceSquared2(a, b));
}

Float32 VYRDistanceSquared2(const sVYRPoint2& a, const sVYRPoint2& b)
{
    const Float32 dx = b.x - a.x;
    const Float32 dy = b.y - a.y;
    return dx * dx + dy * dy;
}

Float32 VYRDistance3(const sVYRPoint3& a, const sVYRPoint3& b)
{
    return std::sqrt(VYRDistanceSquared3(a, b));
}

Float32 VYRDistanceSquared3(const sVYRPoint3& a, const sVYRPoint3& b)
{
    const sVYRPoint3 d = _Sub(b, a);
    return _Dot(d, d);
}

Float32 VYRCross2(const sVYRPoint2& p, const sVYRPoint2& q, const sVYRPoint2& v)
{
    return (p.x - q.x) * v.y - (p.y - q.y) * v.x;
}

// The length of the cross product of two sides; a right triangle with legs 3 and 4 gives 12.
// Corner order does not affect it.
Float32 VYRTwiceTriangleArea3(const sVYRPoint3& p, const sVYRPoint3& a, const sVYRPoint3& b)
{
    const sVYRPoint3 n = _Cross(_Sub(p, a), _Sub(b, a));
    return std::sqrt(_Dot(n, n));
}

Float32 VYRDistancePointToLine3(const sVYRPoint3& p, const sVYRPoint3& a, const sVYRPoint3& d)
{
    // Dividing by the squared length lets d have any length except zero, which would make the
    // result NaN.
    const Float32 t = (_Dot(p, d) - _Dot(a, d)) / _Dot(d, d);
    return VYRDistance3(p, _Along(a, d, t));
}

// Zero inside the rectangle. For (0, 0) to (10, 10) and the point (13, 14) the offsets are 3 and
// 4, so the distance is 5.
Float32 VYRDistancePointToRect2(const sVYRPoint2& p, const sVYRPoint2& min, const sVYRPoint2& max)
{
    // Inside a span the offset along that axis is 0, so one formula covers edges and corners.
    const Float32 dx = std::max({min.x - p.x, 0.0f, p.x - max.x});
    const Float32 dy = std::max({min.y - p.y, 0.0f, p.y - max.y});
    return std::sqrt(dx * dx + dy * dy);
}

void VYRSetLength2(sVYRPoint2& v, Float32 length)
{
    const Float32 current = std::sqrt(v.x * v.x + v.y * v.y);
    // A vector this short has no dependable direction and could divide by zero, so it is left as
    // it is.
    if (current <= kVYRGeometryTolerance)
        return;
    const Float32 scale = length / current;
    v.x *= scale;
    v.y *= scale;
}

// ---- Rectangles and boxes

bool VYRPointInRect2(const sVYRPoint2& p, const sVYRPoint2& min, const sVYRPoint2& max)
{
    // The maximum edges are excluded, so of two rectangles sharing an edge only one claims a point
    // on it: x = 16 belongs to 16..32, not to 0..16.
    return min.x <= p.x && p.x < max.x && min.y <= p.y && p.y < max.y;
}

void VYRBounds2(const sVYRPoint2* points, Uint32 count, sVYRPoint2& min, sVYRPoint2& max)
{
    // The first point is read unconditionally, so count must be at least 1.
    min = max = points[0];
    for (Uint32 i = 1; i < count; ++i)
    {
        min.x = std::min(min.x, points[i].x);
        min.y = std::min(min.y, points[i].y);
        max.x = std::max(max.x, points[i].x);
        max.y = std::max(max.y, points[i].y);
    }
}

void VYRBounds3(const sVYRPoint3* points, Uint32 count, sVYRPoint3& min, sVYRPoint3& max)
{
    min = max = points[0];
    for (Uint32 i = 1; i < count; ++i)
        for (Uint32 axis = 0; axis < 3; ++axis)
        {
            const Float32 value = _Component(points[i], axis);
            _Component(min, axis) = std::min(_Component(min, axis), value);
            _Component(max, axis) = std::max(_Component(max, axis), value);
        }
}

bool VYRBoxesOverlap3(const sVYRPoint3& minA, const sVYRPoint3& maxA, const sVYRPoint3& minB,
                      const sVYRPoint3& maxB, sVYRPoint3* outMin, sVYRPoint3* outMax)
{
    // Strict comparisons: boxes that merely touch do not overlap, and the outputs then stay
    // unwritten.
    for (Uint32 axis = 0; axis < 3; ++axis)
        if (!(_Component(minA, axis) < _Component(maxB, axis) &&
              _Component(minB, axis) < _Component(maxA, axis)))
            return false;
    // outMax is filled only when outMin is given as well.
    if (outMin)
        for (Uint32 axis = 0; axis < 3; ++axis)
        {
            _Component(*outMin, axis) = std::max(_Component(minA, axis), _Component(minB, axis));
            if (outMax)
                _Component(*outMax, axis) =
                    std::min(_Component(maxA, axis), _Component(maxB, axis));
        }
    return true;
}

// ---- Planes and normals

void VYRCrossProduct3(const sVYRPoint3& a, const sVYRPoint3& b, sVYRPoint3& out)
{
    out = _Cross(a, b);
}

void VYRTriangleNormal3(const sVYRPoint3& p0, const sVYRPoint3& p1, const sVYRPoint3& p2,
                        sVYRPoint3& out)
{
    // Not normalised: the length is twice the triangle's area. Corners (0, 0, 0), (1, 0, 0), (0,
    // 1, 0) give (0, 0, 1), so a counterclockwise triangle faces the viewer.
    out = _Cross(_Sub(p2, p1), _Sub(p0, p1));
}

void VYRPlaneFromPoints(const sVYRPoint3& p0, const sVYRPoint3& p1, const sVYRPoint3& p2,
                        sVYRPlane& out)
{
    // Coefficients of ax + by + cz + d = 0, with the normal on the same side as in
    // VYRTriangleNormal3 and likewise not unit length. The points (0, 0, 5), (1, 0, 5), (0, 1, 5)
    // give 0, 0, 1, -5, the plane z = 5. Points on one line leave no normal.
    out.a = p0.y * (p1.z - p2.z) + p1.y * (p2.z - p0.z) + p2.y * (p0.z - p1.z);
    out.b = p0.z * (p1.x - p2.x) + p1.z * (p2.x - p0.x) + p2.z * (p0.x - p1.x);
    out.c = p0.x * (p1.y - p2.y) + p1.x * (p2.y - p0.y) + p2.x * (p0.y - p1.y);
    out.d = -_Dot(p0, _Cross(p1, p2));
}

void VYRPlaneFromPointNormal(const sVYRPoint3& p, const sVYRPoint3& n, sVYRPlane& out)
{
    out = {n.x, n.y, n.z, -_Dot(p, n)};
}

// ---- Intersections

bool VYRRayIntersectsBox(const sVYRPoint3& origin, const sVYRPoint3& direction,
                         const sVYRPoint3& min, const sVYRPoint3& max, sVYRPoint3* hit)
{
    // For each axis, middle tells whether the origin already lies between the two faces; if not,
    // candidate is the nearer face, the only one through which the ray can enter.
    bool middle[3];
    Float32 candidate[3] = {};
    bool inside = true;
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        const Float32 o = _Component(origin, axis);
        middle[axis] = false;
        if (o < _Component(min, axis))
            candidate[axis] = _Component(min, axis);
        else if (o > _Component(max, axis))
            candidate[axis] = _Component(max, axis);
        else
            middle[axis] = true;
        inside = inside && middle[axis];
    }
    if (inside)
    {
        if (hit)
            *hit = origin;
        return true;
    }
    Float32 t[3];
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        const Float32 d = _Component(direction, axis);
        // -1 marks an axis that offers no entry, because the origin is within its span or the ray
        // runs parallel to it.
        t[axis] = !middle[axis] && d != 0 ? (candidate[axis] - _Component(origin, axis)) / d : -1;
    }
    // The ray is within all spans only after its last entry, so the largest t decides. From (-5,
    // 5, 5) along (1, 0, 0) into a box from 0 to 10, t is 5, -1, -1 and the hit is (0, 5, 5).
    Uint32 chosen = t[1] > t[0] ? 1 : 0;
    if (t[2] > t[chosen])
        chosen = 2;
    if (t[chosen] < 0)
        return false;
    sVYRPoint3 point;
    for (Uint32 axis = 0; axis < 3; ++axis)
    {
        if (axis == chosen)
        {
            // Taken from the face itself, so rounding cannot put the hit beside it.
            _Component(point, axis) = candidate[axis];
            continue;
        }
        const Float32 value = _Component(origin, axis) + t[chosen] * _Component(direction, axis);
        if (value < _Component(min, axis) || value > _Component(max, axis))
            return false;
        _Component(point, axis) = value;
    }
    if (hit)
        *hit = point;
    return true;
}

bool VYRRayIntersectsTriangle(const sVYRPoint3& origin, const sVYRPoint3& direction,
                              const sVYRPoint3& c0, const sVYRPoint3& c1, const sVYRPoint3& c2,
                              sVYRPoint3* hit)
{
    const sVYRPoint3 e1 = _Sub(c1, c0);
    const sVYRPoint3 e2 = _Sub(c2, c0);
    const sVYRPoint3 p = _Cross(direction, e2);
    // Near zero when the direction runs parallel to the triangle or the triangle has no area. Only
    // the magnitude is tested, so both sides of the triangle can be hit.
    const Float32 det = _Dot(e1, p);
    if (std::fabs(det) < kVYRGeometryTolerance)
        return false;
    const sVYRPoint3 s = _Sub(origin, c0);
    // u and v are the weights of c1 and c2, and c0 has the rest; the limits are inclusive, so
    // edges and corners count as hits.
    const Float32 u = _Dot(s, p) / det;
    if (u < 0 || u > 1)
        return false;
    const sVYRPoint3 q = _Cross(s, e1);
    const Float32 v = _Dot(direction, q) / det;
    if (v < 0 || u + v > 1)
        return false;
    if (hit)
        *hit = _Along(origin, direction, _Dot(e2, q) / det);
    return true;
}

bool VYRLineIntersectsPlane(const sVYRPoint3& p, const sVYRPoint3& v, const sVYRPlane& plane,
                            sVYRPoint3* out)
{
    const sVYRPoint3 normal{plane.a, plane.b, plane.c};
    const Float32 den = _Dot(normal, v);
    const Float32 num = _Dot(normal, p) + plane.d;
    // The usual single crossing: for the plane z = 5 with p at the origin and v = (0, 0, 2), den
    // is 2 and num -5, so t = 2.5 and the point is (0, 0, 5).
    if (std::fabs(den) >= kVYRGeometryTolerance)
    {
        if (out)
            *out = _Along(p, v, -num / den);
        return true;
    }
    // Parallel and off the plane: out is zeroed, not left alone. A line lying in the plane passes
    // this test and answers true with p itself.
    if (std::fabs(num) >= kVYRGeometryTolerance)
    {
        if (out)
            *out = {};
        return false;
    }
    if (out)
        *out = p;
    return true;
}

bool VYRLinesIntersect2(const sVYRPoint2& a, const sVYRPoint2& da, const sVYRPoint2& b,
                        const sVYRPoint2& db, sVYRPoint2& out)
{
    // The lines are unbounded, so t may take any value; parallel ones, even coinciding, return
    // false with out unwritten.
    const Float32 den = da.y * db.x - da.x * db.y;
    if (std::fabs(den) < kVYRGeometryTolerance)
        return false;
    const Float32 t = (db.x * (b.y - a.y) - db.y * (b.x - a.x)) / den;
    out = {a.x + t * da.x, a.y + t * da.y};
    return true;
}

bool VYRSegmentsIntersect2(const sVYRPoint2& p0, const sVYRPoint2& p1, const sVYRPoint2& p2,
                           const sVYRPoint2& p3, sVYRPoint2* out)
{
    const sVYRPoint2 d{p1.x - p0.x, p1.y - p0.y};
    // Zero for parallel segments, so two that overlap along one line do not count as intersecting.
    // Otherwise ta and tb are the positions along p0-p1 and p2-p3, and shared end points count.
    const Float32 den = (p2.y - p3.y) * d.x - d.y * (p2.x - p3.x);
    if (std::fabs(den) < kVYRGeometryTolerance)
        return false;
    const Float32 ta = ((p2.y - p3.y) * (p2.x - p0.x) - (p2.y - p0.y) * (p2.x - p3.x)) / den;
    const Float32 tb = ((p2.y - p0.y) * d.x - d.y * (p2.x - p0.x)) / den;
    if (ta < 0 || ta > 1 || tb < 0 || tb > 1)
        return false;
    if (out)
        *out = {p0.x + ta * d.x, p0.y + ta * d.y};
    return true;
}

// ---- Rotations

void VYRRotate2(const sVYRPoint2& pivot, const sVYRPoint2& p, Float32 angle, sVYRPoint2& out)
{
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    const Float32 dx = p.x - pivot.x;
    const Float32 dy = p.y - pivot.y;
    // The angle is in radians and turns +x towards +y.
    out = {pivot.x + c * dx - s * dy, pivot.y + c * dy + s * dx};
}

void VYRRotateAboutAxis3(const sVYRPoint3& pivot, const sVYRPoint3& p, Float32 angle, Uint32 axis,
                         sVYRPoint3& out)
{
    // i and j are the two coordinates that turn; the one along the axis is never written to out,
    // so the caller must have set it, for instance by passing the same point as p and out. About
    // axis 1 a positive quarter turn carries +x to +z.
    const Uint32 i = axis == 0 ? 1 : 0;
    const Uint32 j = axis == 0 || axis == 1 ? 2 : 1;
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    const Float32 di = _Component(p, i) - _Component(pivot, i);
    const Float32 dj = _Component(p, j) - _Component(pivot, j);
    _Component(out, i) = _Component(pivot, i) + c * di - s * dj;
    _Component(out, j) = _Component(pivot, j) + c * dj + s * di;
}

// ---- Polygon clipping

void VYRClipPolygonByEdge2(const sVYRPoint2& a, const sVYRPoint2& b, const sVYRPoint2* polygon,
                           Uint32 count, sVYRPoint2* out, Uint32 capacity, Uint32& outCount)
{
    outCount = 0;
    if (count == 0)
        return;
    const sVYRPoint2 edge{b.x - a.x, b.y - a.y};
    // Starting from the last vertex covers the closing side. Keeping x >= 1 of the square (0, 0),
    // (0, 2), (2, 2), (2, 0) yields (1, 0), (1, 2), (2, 2), (2, 0). One vertex can emit two
    // points, so out must not be the input array.
    sVYRPoint2 prev = polygon[count - 1];
    bool prevInside = _InsideEdge(prev, a, b);
    for (Uint32 k = 0; k < count; ++k)
    {
        const sVYRPoint2 cur = polygon[k];
        const bool curInside = _InsideEdge(cur, a, b);
        if (curInside != prevInside)
        {
            // A crossing too flat to compute adds nothing: its inside end is emitted anyway.
            sVYRPoint2 crossing;
            if (VYRLinesIntersect2(prev, {cur.x - prev.x, cur.y - prev.y}, a, edge, crossing))
                _Emit(crossing, out, capacity, outCount);
        }
        if (curInside)
            _Emit(cur, out, capacity, outCount);
        prev = cur;
        prevInside = curInside;
    }
}

void VYRClipPolygon2(const sVYRPoint2* subject, Uint32 subjectCount, const sVYRPoint2* clip,
                     Uint32 clipCount, sVYRPoint2* out, Uint32 capacity, Uint32& outCount)
{
    // A subject larger than the out polygon is cut to fit rather than copied past its end.
    outCount = std::min(subjectCount, capacity);
    std::copy(subject, subject + outCount, out);
    if (clipCount == 0)
        return;
    // Each pass reads out and writes here, then copies back, so the intermediate polygon is
    // limited by both this size and capacity.
    sVYRPoint2 scratch[kVYRClipScratchPoints];
    for (Uint32 k = 0; k < clipCount; ++k)
    {
        // The first edge runs from the last clip vertex to the first. The clip polygon must be
        // convex and clockwise with y up, or _InsideEdge keeps the wrong side. A repeated vertex
        // makes an edge without length, which keeps everything.
        const sVYRPoint2& from = clip[k == 0 ? clipCount - 1 : k - 1];
        Uint32 scratchCount = 0;
        VYRClipPolygonByEdge2(from, clip[k], out, outCount, scratch, kVYRClipScratchPoints,
                              scratchCount);
        outCount = std::min(scratchCount, capacity);
        std::copy(scratch, scratch + outCount, out);
    }
}
