#pragma once

#include "gfx/2d/cIKW2DRenderer.h"
#include "util/KWRect.h"

#include <vector>

// The shape conversions of the draw context's primitive pipeline. Quads and polygons run
// counter-clockwise on the screen, as the software renderer's fill needs them. Spans are cut to
// the clip rectangle and empty ones dropped; shapes with a coordinate that is not a number draw
// no spans, and so do lines beyond 2^21, curves beyond 2^18 and polygons beyond 32000 pixels
// from the origin, whose fixed-point forms would not fit.

// How the lines of a conversion are widened.
struct KWLineStyle
{
    bool antialias = false;
    float width = 1.0f;
    // Without antialiasing.
    Sint32 wholeWidth = 1;
};

// The unit square around a point.
void KWAppendPointQuad(std::vector<KWPoint2f>& out, const KWPoint2f& point);
void KWAppendRectQuad(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                      const KWPoint2f& corner1);
// The segment widened to the line width with flat ends; without antialiasing each end reaches
// half a pixel further along the major axis. An antialiased segment of no length adds nothing.
void KWAppendLineQuad(std::vector<KWPoint2f>& out, const KWPoint2f& from, const KWPoint2f& to,
                      const KWLineStyle& style);
// A cubic curve of four control points as 16 line quads.
void KWAppendCurveQuads(std::vector<KWPoint2f>& out, const KWPoint2f* controls,
                        const KWLineStyle& style);
// The ellipse in the box of two corners as four cubic curves, 16 control points.
void KWAppendEllipseCurves(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                           const KWPoint2f& corner1);
// The filled ellipse as one polygon of 4n vertices, n the root of the larger radius.
void KWAppendEllipsePolygon(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                            const KWPoint2f& corner1);
// The ellipse's outline as a ring of line quads.
void KWAppendEllipseRing(std::vector<KWPoint2f>& out, const KWPoint2f& corner0,
                         const KWPoint2f& corner1, const KWLineStyle& style);
// The quad (p0, p1, p2, p3) as the triangles (p0, p1, p2) and (p0, p2, p3).
void KWAppendQuadTriangles(std::vector<KWPoint2f>& out, const KWPoint2f* quad);
// The polygon as the fan (p0, pi, pi+1).
void KWAppendFanTriangles(std::vector<KWPoint2f>& out, const KWPoint2f* polygon, Sint32 count);

// The pixels whose centres lie inside the rectangle.
void KWAppendRectSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& corner0,
                       const KWPoint2f& corner1);
// One-pixel spans of the segment. The end pixels follow the diamond rule: the first is drawn
// unless the line starts past the pixel's centre outside its diamond, the last only when it
// ends so.
void KWAppendLineSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& from,
                       const KWPoint2f& to);
// The curve flattened into segments fine enough for its bend, drawn as lines.
void KWAppendCurveSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f* controls);
void KWAppendEllipseSpans(std::vector<KWSpan>& spans, const KWRect& clip, const KWPoint2f& corner0,
                          const KWPoint2f& corner1);
// A convex polygon, counter-clockwise on the screen.
void KWAppendPolygonSpans(std::vector<KWSpan>& spans, const KWRect& clip,
                          const KWPoint2f* vertices, Sint32 count);
