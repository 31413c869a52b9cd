/*
 * Turns three screen vertices into the edges and gradients the span routine needs, then runs that
 * routine over the triangle's rows from the bottom up. SetupTriangle sorts the vertices by row, so
 * that one long edge faces a lower and an upper edge, and calls the routine once for each half
 * that has rows. Positions come in sixteenths of a pixel; edge positions and slopes carry 15
 * fraction bits. Attributes are solved as planes over the triangle and start at the left edges,
 * while the steps per pixel go into the shared span setup.
 */
#include "gfx/software/cKWGDriverSoftware.h"

#include <algorithm>

namespace
{

using SWSetupWide = __int128;

// The three edges; the routine steps them, and the long edge runs on from one half into the
// next.
struct SWSetupEdges
{
    KWSoftEdge longEdge;
    KWSoftEdge lowerEdge;
    KWSoftEdge upperEdge;
};

// One set of edges serves each triangle in turn and is overwritten by the next, so a pointer to it
// is good for the current triangle alone.
SWSetupEdges& SWSetupGetEdges()
{
    static SWSetupEdges edges;
    return edges;
}

// Gives the last row whose centre, 16 * row + 8, is at or above y: 24 gives row 1, 23 gives row 0
// and 7 gives -1. A half covers the rows after its upper vertex's row, up to and including its
// lower vertex's. So a vertex on the frame's top edge does not draw row -1, and y = 16 * height
// still ends on the last row.
Sint32 SWSetupRow(Sint32 y)
{
    return (y - 8) >> 4;
}

// x change per row upwards, 17.15, of the edge from lower to upper.
Sint64 SWSetupSlope(const SWScreenVertex& lower, const SWScreenVertex& upper)
{
    // Vertices are ordered by row, not by y, so dy can be 0 or negative for two in the same row;
    // that half then has no rows and its slope steps nothing. For example, 80 sixteenths across
    // over 160 down gives 80 * 32768 / 160 = 16384, half a pixel per row.
    const Sint64 dy = Sint64(lower.y) - upper.y;
    if (dy == 0)
        return 0;
    return (Sint64(Sint64(upper.x) - lower.x) * 32768) / dy;
}

// The vertex's offset below its row's centre, in 2^-15 pixel.
Sint64 SWSetupOffset(const SWScreenVertex& v)
{
    // Between 0 and 15 sixteenths: y = 20 is 12 below the centre of row 0, which gives 24576,
    // three quarters of a pixel.
    return (Sint64(v.y) - 8 - 16 * Sint64(SWSetupRow(v.y))) * 2048;
}

// The edge's x at the anchor's row, measured from pixel centres.
Sint64 SWSetupStartX(const SWScreenVertex& anchor, Sint64 slope)
{
    // Slides from the anchor up to its row's centre, then takes off half a pixel so that whole
    // values fall on pixel centres: x = 80 with slope 0 gives 163840 - 16384 = 147456, or 4.5
    // pixels.
    return Sint64(anchor.x) * 2048 + ((slope * SWSetupOffset(anchor)) >> 15) - 16384;
}

// A plane's gradient per pixel with `bits` fraction bits, from numerator n over the
// determinant, whose reciprocal is r = 2^39 / D.
Sint64 SWSetupGradient(Sint64 n, Sint64 r, int bits, bool rounded)
{
    // The reciprocal brings 39 bits; 4 go because n and D measure in sixteenths while the gradient
    // is per pixel, and `bits` stay. With D = 25600, r = 21474836 and n = 1600 (one unit per
    // pixel), 19 bits give 524287 unrounded and 524288, exactly 1.0, rounded.
    const int shift = 35 - bits;
    SWSetupWide product = SWSetupWide(n) * r;
    if (rounded)
        product += SWSetupWide(1) << (shift - 1);
    return Sint64(product >> shift);
}

struct SWSetupPlane
{
    Sint64 gx = 0;
    Sint64 gy = 0;
};

SWSetupPlane SWSetupMakePlane(Sint64 da, Sint64 db, Sint64 dxa, Sint64 dya, Sint64 dxb, Sint64 dyb,
                              Sint64 r, int bits, bool rounded)
{
    // Cramer's rule. The differences must be a - c and b - c, in the order SetupTriangle uses for
    // the determinant, or the gradients change sign. gx is per pixel to the right, gy per pixel
    // downwards.
    SWSetupPlane plane;
    plane.gx = SWSetupGradient(da * dyb - db * dya, r, bits, rounded);
    plane.gy = SWSetupGradient(db * dxa - da * dxb, r, bits, rounded);
    return plane;
}

// The attribute at the edge's first row and its change per row upwards.
void SWSetupStart(const SWSetupPlane& plane, Sint64 value, Sint64 dx, Sint64 dy, Sint64 slope,
                  bool rounded, Sint32& start, Sint32& step)
{
    // dx and dy are distances from the vertex in 2^-15 pixel, which the shift by 15 removes again.
    // A row upwards moves x by the slope and y by -1, hence gx * slope - gy for the step.
    SWSetupWide sum = SWSetupWide(plane.gx) * dx + SWSetupWide(plane.gy) * dy;
    if (rounded)
        sum += 16384;
    start = static_cast<Sint32>(value + Sint64(sum >> 15));
    step = static_cast<Sint32>(Sint64((SWSetupWide(plane.gx) * slope) >> 15) - plane.gy);
}

Sint64 SWSetupChannel(const SWScreenVertex& v, int lane)
{
    return (static_cast<Uint32>(v.colour) >> (8 * lane)) & 0xFF;
}

} // namespace

void cKWGDriverSoftware::SetupTriangle(const SWScreenVertex& a, const SWScreenVertex& b,
                                       const SWScreenVertex& c, Uint32 interpolants)
{
    SWModuleState& module = KWSWGetModuleState();
    const Sint64 dxa = Sint64(a.x) - c.x, dya = Sint64(a.y) - c.y;
    const Sint64 dxb = Sint64(b.x) - c.x, dyb = Sint64(b.y) - c.y;
    const Sint64 d = dxa * dyb - dxb * dya;
    // The determinant is twice the area in 1/256 pixel, and its sign is the winding. It is stored
    // before the tests below, so it is valid even when nothing gets drawn; a negative one is
    // stored as 0.
    if (d < 0)
    {
        module.determinant = 0;
        return;
    }
    module.determinant = d;
    if (!spanRoutine || !colourBase)
        return;
    // The routine writes every row and column between the edges: nothing outside the frame
    // may reach it.
    for (const SWScreenVertex* v : {&a, &b, &c})
        if (v->x < 0 || v->y < 0 || Sint64(v->x) > 16 * Sint64(frameWidth) ||
            Sint64(v->y) > 16 * Sint64(frameHeight))
            return;
    // At most half a pixel of area: every gradient 0, the bottom vertex's attributes throughout.
    const Sint64 r = d > 256 ? (Sint64(1) << 39) / d : 0;

    const SWScreenVertex* order[3] = {&a, &b, &c};
    // Vertices in the same row keep the order a, b, c, and the half between them gets no rows.
    std::stable_sort(order, order + 3, [](const SWScreenVertex* p, const SWScreenVertex* q)
                     { return SWSetupRow(p->y) < SWSetupRow(q->y); });
    const SWScreenVertex& top = *order[0];
    const SWScreenVertex& mid = *order[1];
    const SWScreenVertex& bottom = *order[2];
    const Sint32 bottomRow = SWSetupRow(bottom.y);
    const Sint32 lowerRows = bottomRow - SWSetupRow(mid.y);
    const Sint32 upperRows = SWSetupRow(mid.y) - SWSetupRow(top.y);

    SWSetupEdges& edges = SWSetupGetEdges();
    KWSoftEdge* longEdge = &edges.longEdge;
    KWSoftEdge* lowerEdge = &edges.lowerEdge;
    KWSoftEdge* upperEdge = &edges.upperEdge;
    *longEdge = KWSoftEdge{};
    *lowerEdge = KWSoftEdge{};
    *upperEdge = KWSoftEdge{};
    const Sint64 longSlope = SWSetupSlope(bottom, top);
    const Sint64 lowerSlope = SWSetupSlope(bottom, mid);
    const Sint64 upperSlope = SWSetupSlope(mid, top);
    longEdge->x = static_cast<Sint32>(SWSetupStartX(bottom, longSlope));
    longEdge->xStep = static_cast<Sint32>(longSlope);
    lowerEdge->x = static_cast<Sint32>(SWSetupStartX(bottom, lowerSlope));
    lowerEdge->xStep = static_cast<Sint32>(lowerSlope);
    upperEdge->x = static_cast<Sint32>(SWSetupStartX(mid, upperSlope));
    upperEdge->xStep = static_cast<Sint32>(upperSlope);
    const Sint64 cross = (Sint64(top.x) - bottom.x) * (Sint64(mid.y) - bottom.y) -
                         (Sint64(mid.x) - bottom.x) * (Sint64(top.y) - bottom.y);
    // True when the middle vertex lies right of the long edge: bottom (0, 160), top (0, 0) and
    // middle (160, 80) give 0 + 160 * 160 = 25600.
    const bool longOnLeft = cross > 0;

    // The attributes of the left edges, each from its anchor (its lower vertex).
    struct LeftEdge
    {
        KWSoftEdge* edge;
        const SWScreenVertex* anchor;
        Sint64 slope;
    };
    LeftEdge lefts[2] = {{longEdge, &bottom, longSlope}, {nullptr, nullptr, 0}};
    if (!longOnLeft)
        lefts[0] = {lowerEdge, &bottom, lowerSlope}, lefts[1] = {upperEdge, &mid, upperSlope};

    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    Sint32 duDx = 0, dvDx = 0;
    if (interpolants & kKWSoftSpanUsesColour)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const SWSetupPlane plane = SWSetupMakePlane(
                SWSetupChannel(a, lane) - SWSetupChannel(c, lane),
                SWSetupChannel(b, lane) - SWSetupChannel(c, lane), dxa, dya, dxb, dyb, r, 19, false);
            setup.colourSteps[lane] = static_cast<Sint32>(plane.gx);
            for (const LeftEdge& left : lefts)
                if (left.edge)
                {
                    const SWScreenVertex& v = r ? *left.anchor : bottom;
                    // The 16384 puts back the half pixel that SWSetupStartX took off, so the
                    // distance is from the vertex itself.
                    SWSetupStart(plane, SWSetupChannel(v, lane) << 19,
                                 Sint64(left.edge->x) + 16384 - Sint64(v.x) * 2048,
                                 -SWSetupOffset(v), left.slope, true,
                                 left.edge->colour[lane], left.edge->colourStep[lane]);
                }
        }
    }
    if (interpolants & kKWSoftSpanUsesTexture)
    {
        // The start values are cut to 32 bits: 20 fraction bits leave 12 above them, so
        // coordinates wrap at 4096, while 16 leave room for signed coordinates from -32768 to
        // 32767.
        const int bits = (interpolants & kKWSoftSpanClampCoords) ? 16 : 20;
        const SWSetupPlane s = SWSetupMakePlane(Sint64(a.s) - c.s, Sint64(b.s) - c.s, dxa, dya,
                                                dxb, dyb, r, bits, false);
        const SWSetupPlane t = SWSetupMakePlane(Sint64(a.t) - c.t, Sint64(b.t) - c.t, dxa, dya,
                                                dxb, dyb, r, bits, false);
        duDx = static_cast<Sint32>(s.gx);
        dvDx = static_cast<Sint32>(t.gx);
        // The steps' whole parts keep their signs: a texture running against the rows, or a
        // step that rounding leaves a hair below 0, would otherwise jump far off its texel.
        setup.texturePrestepSlopes[0] = static_cast<Uint32>(duDx >> 17) & 0xFFFF;
        setup.texturePrestepSlopes[1] = static_cast<Uint32>(dvDx >> 17) & 0xFFFF;
        for (const LeftEdge& left : lefts)
            if (left.edge)
            {
                const SWScreenVertex& v = r ? *left.anchor : bottom;
                const Sint64 dx = Sint64(left.edge->x) + 16384 - Sint64(v.x) * 2048;
                SWSetupStart(s, Sint64(v.s) << bits, dx, -SWSetupOffset(v), left.slope, false,
                             left.edge->u, left.edge->uStep);
                SWSetupStart(t, Sint64(v.t) << bits, dx, -SWSetupOffset(v), left.slope, false,
                             left.edge->v, left.edge->vStep);
            }
    }
    if (interpolants & kKWSoftSpanUsesDepth)
    {
        const SWSetupPlane z = SWSetupMakePlane(Sint64(a.z) - c.z, Sint64(b.z) - c.z, dxa, dya,
                                                dxb, dyb, r, 16, true);
        const Uint32 dzDx = static_cast<Uint32>(z.gx);
        // The halves are swapped, fraction on top and whole part below: a step of 1.5, 0x00018000,
        // becomes 0x80000001.
        setup.depthStep = (dzDx << 16) | (dzDx >> 16);
        setup.depthPrestepSlope = static_cast<Sint32>(z.gx / 256);
        for (const LeftEdge& left : lefts)
            if (left.edge)
            {
                const SWScreenVertex& v = r ? *left.anchor : bottom;
                SWSetupStart(z, Sint64(v.z) << 16,
                             Sint64(left.edge->x) + 16384 - Sint64(v.x) * 2048, -SWSetupOffset(v),
                             left.slope, true, left.edge->z, left.edge->zStep);
            }
    }

    setup.colourPitch = static_cast<Sint32>(colourPitch);
    setup.depthPitch = static_cast<Sint32>(depthPitch);
    setup.depthRow = depthBase + Sint64(bottomRow) * depthPitch;
    Uint8* row = colourBase + Sint64(bottomRow) * colourPitch;
    KWSoftEdge* lowerLeft = longOnLeft ? longEdge : lowerEdge;
    KWSoftEdge* lowerRight = longOnLeft ? lowerEdge : longEdge;
    KWSoftEdge* upperLeft = longOnLeft ? longEdge : upperEdge;
    KWSoftEdge* upperRight = longOnLeft ? upperEdge : longEdge;
    // The routine returns the row where the upper half goes on. A long edge on either side is
    // passed to both calls as the same object, stepped on by the first.
    if (lowerRows > 0)
        row = spanRoutine(lowerLeft, lowerRight, lowerRows, row, duDx, dvDx);
    if (upperRows > 0)
        spanRoutine(upperLeft, upperRight, upperRows, row, duDx, dvDx);
}
