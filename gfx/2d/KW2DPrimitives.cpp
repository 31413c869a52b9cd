/*
 * Turns points, rectangles, lines, cubic curves, ellipses and polygons into geometry appended to
 * the caller's vector, along two paths. The quad path yields float vertices: curves and ellipse
 * rings are cut into segments that go through KWAppendLineQuad, and the triangle functions split
 * finished quads or polygons. The span path yields pixel runs, which reach the output through
 * _PrimAddSpan, where they are cut to the clip. Lines and curves are stepped there in whole
 * numbers of 1/256 pixel, so joined segments meet without gaps. Nothing is kept between calls
 * except the scratch buffers of the polygon conversion.
 */
#include "gfx/2d/KW2DPrimitives.h"

#include "util/PXScanConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// 2 pi and the control-point distance of a quarter ellipse as a cubic curve.
constexpr float kPrimTwoPi = 6.28318f;
constexpr float kPrimKappa = 0.5522848f;
// The fixed-point forms in 1/256 pixel: the line's error terms and the curve's forward
// differences stay within 64 bits below these, the polygon's columns within 16 bits.
constexpr double kPrimLineLimit = 2097152.0;
constexpr double kPrimCurveLimit = 262144.0;
constexpr float kPrimPolygonLimit = 32000.0f;
// Ellipses as polygons take 4 x root of the radius vertices: at most 4096.
constexpr float kPrimMaxRadius = 1048576.0f;
// Curves are flattened into at most this many segments.
constexpr Sint64 kPrimMaxCurveSegments = 1024;

// Infinities pass this test; the callers depend on _PrimPixelEdge to pull them back to the clip.
bool _PrimIsNumber(const KWPoint2f& point)
{
    return !std::isnan(point.x) && !std::isnan(point.y);
}

bool _PrimWithin(const KWPoint2f& point, double limit)
{
    // A comparison with NaN is false, so this refuses NaN and infinity as well as large values,
    // and _PrimFixed can then convert the point without overflow.
    return std::fabs(point.x) <= limit && std::fabs(point.y) <= limit;
}

// Row y from x0 to x1 - 1, cut to the clip; spans hold 16-bit rows and columns.
void _PrimAddSpan(std::vector<KWSpan>& spans, const KWRect& clip, Sint64 y, Sint64 x0, Sint64 x1)
{
    if (y < std::max<Sint64>(clip.top, 0) || y >= std::min<Sint64>(clip.bottom, 0x10000))
        return;
    x0 = std::max<Sint64>({x0, clip.left, 0});
    // The end column is exclusive and must itself fit in 16 bits, so it stops at 0xffff and column
    // 65534 is the last that can be drawn.
    x1 = std::min<Sint64>({x1, clip.right, 0xffff});
    if (x1 <= x0)
        return;
    // Row in the high half, column in the low half: row 2 from 5 to 9 becomes 0x00020005 and
    // 0x00020009.
    const Uint32 row = static_cast<Uint32>(y) << 16;
    spans.push_back({row | static_cast<Uint32>(x0), row | static_cast<Uint32>(x1)});
}

// The first pixel whose centre lies at or after v, kept within [lo, hi]; a value that is not a
// number gives lo.
Sint64 _PrimPixelEdge(float v, Sint64 lo, Sint64 hi)
{
    // Pixel 2 has its centre at 2.5, so v = 2.5 gives 2 and v = 2.6 gives 3. Used for an inclusive
    // start and an exclusive end alike, this lets shapes that share an edge meet without a gap or
    // a pixel drawn twice.
    const double edge = std::ceil(v - 0.5f);
    // Both bounds are tested before the cast, because converting an infinite or oversized double
    // to an integer is undefined.
    if (!(edge > static_cast<double>(lo)))
        return lo;
    if (!(edge < static_cast<double>(hi)))
        return hi;
    return static_cast<Sint64>(edge);
}

Sint64 _PrimFixed(float v)
{
    return static_cast<Sint64>(std::floor(static_cast<double>(v) * 256.0 + 0.5));
}

// Rounded down, for a positive divisor.
Sint64 _PrimFloorDiv(Sint64 a, Sint64 b)
{
    // Division in C++ truncates towards zero, which would put a position just left of pixel 0 into
    // pixel 0: -1 / 256 is 0, but the pixel is -1.
    const Sint64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The smallest m in [lo, hi] where a predicate that turns from false to true holds; hi + 1 when
// it never does.
template <typename tPredicate>
Sint64 _PrimFirstWhere(Sint64 lo, Sint64 hi, const tPredicate& holds)
{
    // Everything below lo is known to fail and everything from end on to hold. The predicate is
    // never called for hi + 1, and an empty range returns hi + 1 at once.
    Sint64 end = hi + 1;
    while (lo < end)
    {
        const Sint64 middle = lo + (end - lo) / 2;
        if (holds(middle))
            end = middle;
        else
            lo = middle + 1;
    }
    return end;
}

// The part of a point's fraction within its pixel before the pixel centre, along the direction of
// travel.
bool _PrimBeforeCentre(Sint64 major, Sint64 direction)
{
    // At fraction 81 a line moving up the axis has covered 81 of 256 and is before the centre;
    // moving down it has covered 175 and is past it. The mask also gives the right fraction for
    // negative positions.
    const Sint64 fraction = major & 255;
    return (direction > 0 ? fraction : 256 - fraction) < 128;
}

bool _PrimInsideDiamond(Sint64 x, Sint64 y)
{
    // The diamond is centred on (128, 128) and reaches 128 along each axis; a distance sum of
    // exactly 128 counts as inside.
    return std::llabs((x & 255) - 128) + std::llabs((y & 255) - 128) < 129;
}

// The aliased line between end points in 1/256 pixel.
void _PrimLineSpans(std::vector<KWSpan>& spans, const KWRect& clip, Sint64 x0, Sint64 y0,
                    Sint64 x1, Sint64 y1)
{
    // An odd position never lies on a pixel's centre or edge, so no rule meets a tie.
    x0 |= 1;
    y0 |= 1;
    x1 |= 1;
    y1 |= 1;
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    const Sint64 major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const Sint64 major1 = xMajor ? x1 : y1, minor1 = xMajor ? y1 : x1;
    const Sint64 direction = major1 >= major0 ? 1 : -1;
    // For one point and one direction these two tests are exact opposites. Where two segments
    // moving the same way along the same axis join, the pixel of the joint is therefore drawn by
    // just one of them.
    const bool firstDrawn = _PrimBeforeCentre(major0, direction) || _PrimInsideDiamond(x0, y0);
    const bool lastDrawn = !_PrimBeforeCentre(major1, direction) && !_PrimInsideDiamond(x1, y1);
    const Sint64 first = (major0 >> 8) + (firstDrawn ? 0 : direction);
    const Sint64 last = (major1 >> 8) - (lastDrawn ? 0 : direction);
    // A segment that stays before the centre of its pixel ends here: from 1 to 51 gives first 0
    // and last -1. So does a segment of no length, which keeps span, and with it the divisor unit,
    // from being zero below.
    if ((last - first) * direction < 0)
        return;

    // The exact minor coordinate at a pixel centre m is na + (m x 256 + 128 - ma) x dm / D,
    // measured from the end with the lower major coordinate.
    const Sint64 ma = direction > 0 ? major0 : major1, na = direction > 0 ? minor0 : minor1;
    // From (129, 129) to (1153, 641), span is 1024, dm 512 and unit 262144. Column 0 has numerator
    // 131584 and lies in row 0; column 1 has 262656 and lies in row 1.
    const Sint64 span = std::llabs(major1 - major0);
    const Sint64 dm = direction > 0 ? minor1 - minor0 : minor0 - minor1;
    const Sint64 unit = 256 * span;
    const auto numerator = [&](Sint64 m) { return na * span + (m * 256 + 128 - ma) * dm; };
    const auto minorAt = [&](Sint64 m) { return _PrimFloorDiv(numerator(m), unit); };

    const Sint64 majorLo = xMajor ? clip.left : clip.top;
    const Sint64 majorHi = (xMajor ? clip.right : clip.bottom) - 1;
    const Sint64 minorLo = xMajor ? clip.top : clip.left;
    const Sint64 minorHi = (xMajor ? clip.bottom : clip.right) - 1;
    Sint64 lo = std::max(std::min(first, last), majorLo);
    Sint64 hi = std::min(std::max(first, last), majorHi);
    if (lo > hi)
        return;
    // The minor coordinate moves one way along the line: the pixels inside the clip's minor
    // range are one run, found by halving.
    if (dm >= 0)
    {
        // The second search starts from the lo that the first one found. If the line never enters
        // the range, lo becomes hi + 1 and the loop below does not run.
        lo = _PrimFirstWhere(lo, hi, [&](Sint64 m) { return minorAt(m) >= minorLo; });
        hi = _PrimFirstWhere(lo, hi, [&](Sint64 m) { return minorAt(m) > minorHi; }) - 1;
    }
    else
    {
        // With a falling minor coordinate the line enters the clip through the high side and
        // leaves through the low one, so the two bounds trade places.
        lo = _PrimFirstWhere(lo, hi, [&](Sint64 m) { return minorAt(m) <= minorHi; });
        hi = _PrimFirstWhere(lo, hi, [&](Sint64 m) { return minorAt(m) < minorLo; }) - 1;
    }

    const Sint64 step = 256 * dm;
    const Sint64 start = numerator(lo);
    // From here minor * unit + error equals numerator(m), with error in [0, unit). The loop keeps
    // this by addition alone, and since |dm| is at most span, one correction a step is enough.
    Sint64 minor = _PrimFloorDiv(start, unit);
    Sint64 error = start - minor * unit;
    for (Sint64 m = lo; m <= hi; ++m)
    {
        if (xMajor)
            _PrimAddSpan(spans, clip, minor, m, m + 1);
        else
            _PrimAddSpan(spans, clip, m, minor, minor + 1);
        // A step of the minor coordinate is at most one pixel.
        error += step;
        if (error >= unit)
        {
            error -= unit;
            ++minor;
        }
        else if (error < 0)
        {
            error += unit;
            --minor;
        }
    }
}

// Centre and half axes of an ellipse. The half axes are never negative, so the box corners may
// come in any order.
struct sPrimEllipse
{
    float cx;
    float cy;
    float rx;
    float ry;
};

sPrimEllipse _PrimEllipse(const KWPoint2f& corner0, const KWPoint2f& corner1)
{
    return {(corner0.x + corner1.x) / 2, (corner0.y + corner1.y) / 2,
            std::fabs(corner0.x - corner1.x) / 2, std::fabs(corner0.y - corner1.y) / 2};
}

} // namespace

void KWAppendPointQuad(std::vector<KWPoint2f>& out, const KWPoint2f& point)
{
    KWAppendRectQuad(out, {point.x - 0.5f, point.y - 0.5f}, {point.x + 0.5f, point.y + 0.5f});
}

void KWAppendRectQuad(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                      const KWPoint2f& corner1)
{
    // With corner0 at the upper left this runs down, right and up, counter-clockwise on the
    // screen. Exchanging the corners on one axis only would reverse the winding.
    out.insert(out.end(), {corner0, {corner0.x, corner1.y}, corner1, {corner1.x, corner0.y}});
}

void KWAppendLineQuad(std::vector<KWPoint2f>& out, const KWPoint2f& from, const KWPoint2f& to,
                      const KWLineStyle& style)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    if (style.antialias)
    {
        // The squared length is compared, so segments up to 0.0001 long are dropped before the
        // division by the length.
        if (dx * dx + dy * dy <= 1e-8f)
            return;
        // Scales the direction to half the width; turned by 90 degrees it is the offset to each
        // side. From (0, 0) to (10, 0) at width 2, s is 0.1 and the sides lie at y = -1 and y = 1.
        const float s = (style.width / 2) / std::sqrt(dx * dx + dy * dy);
        const float nx = dx * s, ny = dy * s;
        out.insert(out.end(), {{from.x + ny, from.y - nx},
                               {from.x - ny, from.y + nx},
                               {to.x - ny, to.y + nx},
                               {to.x + ny, to.y - nx}});
        return;
    }
    float h = static_cast<float>(style.wholeWidth) / 2;
    float e = 0.5f;
    if (std::fabs(dy) > std::fabs(dx))
    {
        // Travelling backwards would reverse the winding and pull the ends inwards, so both
        // offsets change sign. The x-major case does the same, and its dx <= 0 turns a segment of
        // no length at width 1 into the unit square around the point.
        if (dy <= 0)
        {
            h = -h;
            e = -e;
        }
        out.insert(out.end(), {{from.x + h, from.y - e},
                               {from.x - h, from.y - e},
                               {to.x - h, to.y + e},
                               {to.x + h, to.y + e}});
        return;
    }
    if (dx <= 0)
    {
        h = -h;
        e = -e;
    }
    out.insert(out.end(), {{from.x - e, from.y - h},
                           {from.x - e, from.y + h},
                           {to.x + e, to.y + h},
                           {to.x + e, to.y - h}});
}

void KWAppendCurveQuads(std::vector<KWPoint2f>& out, const KWPoint2f* controls,
                        const KWLineStyle& style)
{
    const KWPoint2f &p0 = controls[0], &p1 = controls[1], &p2 = controls[2], &p3 = controls[3];
    // The curve as a t^3 + b t^2 + c t + p0, which the loop evaluates by nested multiplication at
    // t = k / 16.
    const KWPoint2f a{p3.x - p0.x - 3 * (p2.x - p1.x), p3.y - p0.y - 3 * (p2.y - p1.y)};
    const KWPoint2f b{3 * (p0.x + p2.x) - 6 * p1.x, 3 * (p0.y + p2.y) - 6 * p1.y};
    const KWPoint2f c{3 * (p1.x - p0.x), 3 * (p1.y - p0.y)};
    KWPoint2f previous = p0;
    for (int k = 1; k <= 16; ++k)
    {
        const float t = static_cast<float>(k) / 16;
        const KWPoint2f next{((a.x * t + b.x) * t + c.x) * t + p0.x,
                             ((a.y * t + b.y) * t + c.y) * t + p0.y};
        KWAppendLineQuad(out, previous, next, style);
        previous = next;
    }
}

void KWAppendEllipseCurves(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                           const KWPoint2f& corner1)
{
    const sPrimEllipse e = _PrimEllipse(corner0, corner1);
    const float kx = kPrimKappa * e.rx, ky = kPrimKappa * e.ry;
    // Starts at the rightmost point and goes through the largest y first. Each curve repeats the
    // end point of the one before, so every group of four can be given to KWAppendCurveQuads.
    out.insert(out.end(), {{e.cx + e.rx, e.cy},
                           {e.cx + e.rx, e.cy + ky},
                           {e.cx + kx, e.cy + e.ry},
                           {e.cx, e.cy + e.ry},
                           {e.cx, e.cy + e.ry},
                           {e.cx - kx, e.cy + e.ry},
                           {e.cx - e.rx, e.cy + ky},
                           {e.cx - e.rx, e.cy},
                           {e.cx - e.rx, e.cy},
                           {e.cx - e.rx, e.cy - ky},
                           {e.cx - kx, e.cy - e.ry},
                           {e.cx, e.cy - e.ry},
                           {e.cx, e.cy - e.ry},
                           {e.cx + kx, e.cy - e.ry},
                           {e.cx + e.rx, e.cy - ky},
                           {e.cx + e.rx, e.cy}});
}

void KWAppendEllipsePolygon(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                            const KWPoint2f& corner1)
{
    const sPrimEllipse e = _PrimEllipse(corner0, corner1);
    const float radius = std::max(e.rx, e.ry);
    if (!(radius <= kPrimMaxRadius))
        return;
    // The vertex count grows with the root of the radius: radius 100 gives n = 10 and 40 vertices,
    // and a radius up to 1 gives 4.
    const int n = radius <= 1 ? 1 : static_cast<int>(std::ceil(std::sqrt(radius)));
    const float cx = std::trunc(e.cx);
    for (int i = 1; i <= 4 * n; ++i)
    {
        // The negative angle makes the vertices run counter-clockwise on a screen whose y grows
        // downwards.
        const float angle = -static_cast<float>(i) * kPrimTwoPi / static_cast<float>(4 * n);
        out.push_back({cx + e.rx * std::cos(angle), e.cy + e.ry * std::sin(angle)});
    }
}

void KWAppendEllipseRing(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                         const KWPoint2f& corner1, const KWLineStyle& style)
{
    const sPrimEllipse e = _PrimEllipse(corner0, corner1);
    const float radius = std::max(e.rx, e.ry);
    if (!(radius <= kPrimMaxRadius))
        return;
    const int n = radius <= 1 ? 1 : (static_cast<int>(std::ceil(std::sqrt(radius))) + 1) / 2;
    const int steps = 8 * n;
    const auto at = [&](int i)
    {
        // The remainder maps the last end point to index 0, so the ring closes on exactly its
        // first point despite the rounded kPrimTwoPi.
        const float angle = static_cast<float>(i % steps) * kPrimTwoPi / static_cast<float>(steps);
        return KWPoint2f{e.cx + e.rx * std::cos(angle), e.cy + e.ry * std::sin(angle)};
    };
    for (int i = 0; i < steps; ++i)
        KWAppendLineQuad(out, at(i), at(i + 1), style);
}

void KWAppendQuadTriangles(std::vector<KWPoint2f>& out, const KWPoint2f* quad)
{
    out.insert(out.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
}

void KWAppendFanTriangles(std::vector<KWPoint2f>& out, const KWPoint2f* polygon, Sint32 count)
{
    // Gives count - 2 triangles, and none for fewer than three vertices.
    for (Sint32 i = 1; i + 1 < count; ++i)
        out.insert(out.end(), {polygon[0], polygon[i], polygon[i + 1]});
}

void KWAppendRectSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& corner0,
                       const KWPoint2f& corner1)
{
    // Needed because _PrimPixelEdge turns NaN into the low clip edge, which would draw a false
    // rectangle.
    if (!_PrimIsNumber(corner0) || !_PrimIsNumber(corner1))
        return;
    // From x = 1.2 to 3.7 the edges are 1 and 4, so columns 1 to 3 are filled. corner0 must be the
    // upper left one; reversed corners draw nothing.
    const Sint64 left = _PrimPixelEdge(corner0.x, clip.left, clip.right);
    const Sint64 right = _PrimPixelEdge(corner1.x, clip.left, clip.right);
    const Sint64 top = _PrimPixelEdge(corner0.y, clip.top, clip.bottom);
    const Sint64 bottom = _PrimPixelEdge(corner1.y, clip.top, clip.bottom);
    for (Sint64 y = top; y < bottom; ++y)
        _PrimAddSpan(spans, clip, y, left, right);
}

void KWAppendLineSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& from,
                       const KWPoint2f& to)
{
    if (!_PrimWithin(from, kPrimLineLimit) || !_PrimWithin(to, kPrimLineLimit))
        return;
    _PrimLineSpans(spans, clip, _PrimFixed(from.x), _PrimFixed(from.y), _PrimFixed(to.x),
                   _PrimFixed(to.y));
}

void KWAppendCurveSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f* controls)
{
    Sint64 p[2][4];
    for (int i = 0; i < 4; ++i)
    {
        if (!_PrimWithin(controls[i], kPrimCurveLimit))
            return;
        p[0][i] = _PrimFixed(controls[i].x);
        p[1][i] = _PrimFixed(controls[i].y);
    }
    // Bounds the second derivative of the curve, in 1/256 pixel. A chord over 1 / n of the curve
    // strays by at most bend / (8 n^2), so stopping once 4 n^2 reaches bend keeps each axis within
    // half a unit, unless the segment cap comes first.
    Sint64 bend = 0;
    for (const auto& axis : p)
        bend = std::max<Sint64>({bend, 6 * std::llabs(axis[0] - 2 * axis[1] + axis[2]),
                                 6 * std::llabs(axis[1] - 2 * axis[2] + axis[3])});
    Sint64 n = 1;
    int shift = 0;
    // shift stays the base-2 logarithm of n^3: a bend of 6000 stops at n = 64 with shift 18.
    while (n < kPrimMaxCurveSegments && 4 * n * n < bend)
    {
        n *= 2;
        shift += 3;
    }

    // Forward differences of n^3 x (P(k / n) - P0), exact in 64 bits for curves this size.
    Sint64 f[2], d1[2], d2[2], d3[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        const Sint64 q1 = p[axis][1] - p[axis][0], q2 = p[axis][2] - p[axis][0];
        const Sint64 q3 = p[axis][3] - p[axis][0];
        const Sint64 a = q3 - 3 * (q2 - q1), b = 3 * q2 - 6 * q1, c = 3 * q1;
        f[axis] = 0;
        // With f(k) = a k^3 + b n k^2 + c n^2 k, these are its first, second and third differences
        // at k = 0.
        d1[axis] = a + b * n + c * n * n;
        d2[axis] = 6 * a + 2 * b * n;
        d3[axis] = 6 * a;
    }
    // Half of n^3, so that the shift below rounds to the nearest unit. A single segment has shift
    // 0 and needs no rounding.
    const Sint64 half = shift == 0 ? 0 : Sint64{1} << (shift - 1);
    Sint64 previous[2] = {p[0][0], p[1][0]};
    for (Sint64 k = 1; k <= n; ++k)
    {
        Sint64 next[2];
        for (int axis = 0; axis < 2; ++axis)
        {
            // Each sum must use the difference from before its own update, so the order of these
            // three lines matters. After n steps f is n^3 times the whole offset, and the last
            // segment ends exactly on the fourth control point.
            f[axis] += d1[axis];
            d1[axis] += d2[axis];
            d2[axis] += d3[axis];
            next[axis] = p[axis][0] + ((f[axis] + half) >> shift);
        }
        _PrimLineSpans(spans, clip, previous[0], previous[1], next[0], next[1]);
        previous[0] = next[0];
        previous[1] = next[1];
    }
}

void KWAppendEllipseSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& corner0,
                          const KWPoint2f& corner1)
{
    if (!_PrimIsNumber(corner0) || !_PrimIsNumber(corner1))
        return;
    const float x0 = std::min(corner0.x, corner1.x), x1 = std::max(corner0.x, corner1.x);
    const float y0 = std::min(corner0.y, corner1.y), y1 = std::max(corner0.y, corner1.y);
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, ry = (y1 - y0) / 2;
    // A flat ellipse has no rows to fill, and its height is the divisor of the next line.
    if (!(ry * ry > 0))
        return;
    const float k = ((x1 - x0) / ry) / 2;
    const Sint64 top = _PrimPixelEdge(y0, clip.top, clip.bottom);
    const Sint64 bottom = _PrimPixelEdge(y1, clip.top, clip.bottom);
    for (Sint64 y = top; y < bottom; ++y)
    {
        // Each row is measured at its pixel centre. In a box from 0 to 4 both ways, row 0 has d =
        // -1.5 and half = 1.32, which fills columns 1 and 2; row 1 has half = 1.94 and fills 0 to
        // 3.
        const float d = (static_cast<float>(y) + 0.5f) - cy;
        const float w = ry * ry - d * d;
        if (!(w > 0))
            continue;
        const float half = std::sqrt(w) * k;
        _PrimAddSpan(spans, clip, y, _PrimPixelEdge(cx - half, clip.left, clip.right),
                     _PrimPixelEdge(cx + half, clip.left, clip.right));
    }
}

void KWAppendPolygonSpans(std::vector<KWSpan>& spans, const KWRect& clip,
                          const KWPoint2f* vertices, Sint32 count)
{
    if (count < 3)
        return;
    // Kept between calls, as drawing converts many polygons a frame.
    thread_local std::vector<float> corners;
    thread_local std::vector<KWCoverageSpan> runs;
    corners.clear();
    for (Sint32 i = 0; i < count; ++i)
    {
        // One vertex out of range drops the whole polygon, before any span has been added.
        if (!_PrimWithin(vertices[i], kPrimPolygonLimit))
            return;
        corners.push_back(vertices[i].x);
        corners.push_back(vertices[i].y);
    }
    runs.clear();
    PXScanConvertPolygon(runs, corners.data(), count);
    // The clip is applied only here, after the whole polygon has been converted; run.x1 is taken
    // as an exclusive end.
    for (const KWCoverageSpan& run : runs)
        _PrimAddSpan(spans, clip, run.y, run.x0, run.x1);
}
