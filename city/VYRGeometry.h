#pragma once

#include "util/PXTypes.h"

// Free functions on float points and vectors: distances, rectangles and boxes, planes,
// intersections, rotations and polygon clipping. They keep no state and allocate nothing. In
// city use the second component of a 2D point is the world z.

struct sVYRPoint2
{
    Float32 x = 0;
    Float32 y = 0;
};

struct sVYRPoint3
{
    Float32 x = 0;
    Float32 y = 0;
    Float32 z = 0;
};

// a·x + b·y + c·z + d = 0 on the plane.
struct sVYRPlane
{
    Float32 a = 0;
    Float32 b = 0;
    Float32 c = 0;
    Float32 d = 0;
};

// A determinant, denominator or length below this in magnitude counts as zero.
constexpr Float32 kVYRGeometryTolerance = 0.01f;
// The scratch polygon of one clip step.
constexpr Uint32 kVYRClipScratchPoints = 40;

// Distances and measures
Float32 VYRDistance2(const sVYRPoint2& a, const sVYRPoint2& b);
Float32 VYRDistanceSquared2(const sVYRPoint2& a, const sVYRPoint2& b);
Float32 VYRDistance3(const sVYRPoint3& a, const sVYRPoint3& b);
Float32 VYRDistanceSquared3(const sVYRPoint3& a, const sVYRPoint3& b);
// (p − q) crossed with v.
Float32 VYRCross2(const sVYRPoint2& p, const sVYRPoint2& q, const sVYRPoint2& v);
Float32 VYRTwiceTriangleArea3(const sVYRPoint3& p, const sVYRPoint3& a, const sVYRPoint3& b);
// The distance from p to the line through a along d, which must not be zero.
Float32 VYRDistancePointToLine3(const sVYRPoint3& p, const sVYRPoint3& a, const sVYRPoint3& d);
// 0 inside the rectangle, edges included.
Float32 VYRDistancePointToRect2(const sVYRPoint2& p, const sVYRPoint2& min, const sVYRPoint2& max);
// Leaves a vector shorter than the tolerance unchanged.
void VYRSetLength2(sVYRPoint2& v, Float32 length);

// Rectangles and boxes
// The minimum edges are inside, the maximum edges outside.
bool VYRPointInRect2(const sVYRPoint2& p, const sVYRPoint2& min, const sVYRPoint2& max);
// count must be at least 1.
void VYRBounds2(const sVYRPoint2* points, Uint32 count, sVYRPoint2& min, sVYRPoint2& max);
void VYRBounds3(const sVYRPoint3* points, Uint32 count, sVYRPoint3& min, sVYRPoint3& max);
// Strict overlap on all three axes; the overlap box is written when outMin is given.
bool VYRBoxesOverlap3(const sVYRPoint3& minA, const sVYRPoint3& maxA, const sVYRPoint3& minB,
                      const sVYRPoint3& maxB, sVYRPoint3* outMin, sVYRPoint3* outMax);

// An occupant's box stands on the centre of its base: that point, and the box of the same size
// that stands on (x, y, z). Inline: occupants are moved by the thousand.
inline void VYRBoxBottomCentre(const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                               Float32 (&position)[3])
{
    position[0] = (minimum[0] + maximum[0]) * 0.5f;
    position[1] = minimum[1];
    position[2] = (minimum[2] + maximum[2]) * 0.5f;
}
inline void VYRBoxMovedToBottomCentre(const Float32 (&minimum)[3], const Float32 (&maximum)[3],
                                      Float32 x, Float32 y, Float32 z, Float32 (&outMinimum)[3],
                                      Float32 (&outMaximum)[3])
{
    // Sizes first: the out box may be the box itself.
    const Float32 halfWidth = (maximum[0] - minimum[0]) * 0.5f;
    const Float32 height = maximum[1] - minimum[1];
    const Float32 halfDepth = (maximum[2] - minimum[2]) * 0.5f;
    outMinimum[0] = x - halfWidth;
    outMinimum[1] = y;
    outMinimum[2] = z - halfDepth;
    outMaximum[0] = x + halfWidth;
    outMaximum[1] = y + height;
    outMaximum[2] = z + halfDepth;
}

// Planes and normals
void VYRCrossProduct3(const sVYRPoint3& a, const sVYRPoint3& b, sVYRPoint3& out);
// (p2 − p1) × (p0 − p1), not normalised.
void VYRTriangleNormal3(const sVYRPoint3& p0, const sVYRPoint3& p1, const sVYRPoint3& p2,
                        sVYRPoint3& out);
void VYRPlaneFromPoints(const sVYRPoint3& p0, const sVYRPoint3& p1, const sVYRPoint3& p2,
                        sVYRPlane& out);
void VYRPlaneFromPointNormal(const sVYRPoint3& p, const sVYRPoint3& n, sVYRPlane& out);

// Intersections
bool VYRRayIntersectsBox(const sVYRPoint3& origin, const sVYRPoint3& direction,
                         const sVYRPoint3& min, const sVYRPoint3& max, sVYRPoint3* hit);
// Hits behind the origin count.
bool VYRRayIntersectsTriangle(const sVYRPoint3& origin, const sVYRPoint3& direction,
                              const sVYRPoint3& c0, const sVYRPoint3& c1, const sVYRPoint3& c2,
                              sVYRPoint3* hit);
// A line in the plane answers its own point; a parallel line off the plane answers the origin
// and false.
bool VYRLineIntersectsPlane(const sVYRPoint3& p, const sVYRPoint3& v, const sVYRPlane& plane,
                            sVYRPoint3* out);
// Nearly parallel lines answer false with out untouched.
bool VYRLinesIntersect2(const sVYRPoint2& a, const sVYRPoint2& da, const sVYRPoint2& b,
                        const sVYRPoint2& db, sVYRPoint2& out);
// Segments p0–p1 and p2–p3, ends included; nearly parallel ones never intersect.
bool VYRSegmentsIntersect2(const sVYRPoint2& p0, const sVYRPoint2& p1, const sVYRPoint2& p2,
                           const sVYRPoint2& p3, sVYRPoint2* out);

// Rotations, by radians
void VYRRotate2(const sVYRPoint2& pivot, const sVYRPoint2& p, Float32 angle, sVYRPoint2& out);
// Axis 0 is x, 1 is y, any other value z; out's component along the axis is not written.
void VYRRotateAboutAxis3(const sVYRPoint3& pivot, const sVYRPoint3& p, Float32 angle, Uint32 axis,
                         sVYRPoint3& out);

// Polygon clipping (Sutherland–Hodgman). A point that does not fit the out capacity is dropped.
void VYRClipPolygonByEdge2(const sVYRPoint2& a, const sVYRPoint2& b, const sVYRPoint2* polygon,
                           Uint32 count, sVYRPoint2* out, Uint32 capacity, Uint32& outCount);
// The subject clipped by every edge of the clip polygon; each step keeps at most
// kVYRClipScratchPoints points.
void VYRClipPolygon2(const sVYRPoint2* subject, Uint32 subjectCount, const sVYRPoint2* clip,
                     Uint32 clipCount, sVYRPoint2* out, Uint32 capacity, Uint32& outCount);
