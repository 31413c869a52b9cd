#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct ScalerMemory;

// Type 1 hinting: the charstring interpreter records a glyph's stems, and the hinter places
// every stem edge on the pixel grid (widths snapped to the standard widths, horizontal edges
// caught by the blue zones) and maps every point through a piecewise-linear function between the
// placed edges. Stems declared at different points form hint groups, each governing its own
// points. Coordinates are 26.6; scales are 16.16 font units to 26.6.

// One stem edge in font units, with the outline's point count when it was declared.
struct T1StemEdge
{
    Uint16 edge;
    Uint16 tag;
};

struct T1StemList
{
    T1StemEdge* edges;
    Sint32 count;
    Sint32 capacity;
};

struct T1BlueZone
{
    Sint32 lo;
    Sint32 hi;
    Sint32 position;
};

struct T1SnapEntry
{
    Sint32 lo;
    Sint32 hi;
    Sint32 value;
};

// A stem edge of a hint group and where it was placed.
struct T1PlacedEdge
{
    Sint16 edge;
    Sint32 placed;
};

// One piece of a group's map: u × scale + offset up to the breakpoint.
struct T1MapSegment
{
    Sint16 breakpoint;
    Sint32 scale;
    Sint32 offset;
};

// A hint group of one axis: its first point, and its edges and map segments in the axis' pools.
struct T1HintGroup
{
    Sint16 start;
    Sint32 firstEdge;
    Sint32 edgeCount;
    Sint32 firstSegment;
    Sint32 segmentCount;
};

// The per-glyph state of one axis.
struct T1HintAxis
{
    T1HintGroup* groups;
    Sint32 groupCount;
    Sint32 groupCapacity;
    T1PlacedEdge* edges;
    Sint32 edgeCount;
    Sint32 edgeCapacity;
    T1MapSegment* segments;
    Sint32 segmentCount;
    Sint32 segmentCapacity;
};

constexpr Sint32 kT1MaxBlueValues = 14;
constexpr Sint32 kT1MaxSnapWidths = 12;
// A group that covers every point of the glyph.
constexpr Sint16 kT1AllPoints = -999;

struct T1HintContext
{
    ScalerMemory* memory;
    // The last sizes set; -1 at first.
    Sint32 xPpem;
    Sint32 yPpem;
    Sint32 xScale;
    Sint32 yScale;
    Sint32 xOffset;
    Sint32 yOffset;
    Sint32 unitsPerEm;
    // Zone 0 is the baseline zone once sorted.
    T1BlueZone zones[kT1MaxBlueValues / 2];
    Sint32 zoneCount;
    Sint32 blueValues[kT1MaxBlueValues];
    Sint32 blueCount;
    Sint32 blueFuzz;
    Sint32 blueScale;
    // In font units as given, and scaled to 26.6.
    Sint32 blueShift;
    Sint32 scaledBlueShift;
    // The snap widths with the standard width among them.
    T1SnapEntry verticalSnap[kT1MaxSnapWidths + 1];
    Sint32 verticalSnapCount;
    T1SnapEntry horizontalSnap[kT1MaxSnapWidths + 1];
    Sint32 horizontalSnapCount;
    Sint32 stemSnapV[kT1MaxSnapWidths];
    Sint32 stemSnapVCount;
    Sint32 stemSnapH[kT1MaxSnapWidths];
    Sint32 stemSnapHCount;
    Sint32 stdHW;
    Sint32 stdVW;
    Sint16 groupCount;
    // Filled by the charstring interpreter.
    T1StemList verticalStems;
    T1StemList horizontalStems;
    T1HintAxis x;
    T1HintAxis y;
    Sint32 minimumWidth;
    Sint32 roundAddend;
    Sint32 roundMask;
    Sint32 suppressOvershoot;
};

T1HintContext* T1NewHintContext(ScalerMemory* memory, Sint32 unitsPerEm);
void T1FreeHintContext(T1HintContext* context);
// A null context is ignored.
void T1SetHintScale(T1HintContext* context, Sint32 xPpem, Sint32 yPpem);
// Blue zones, snap tables, the placed stems and their maps for the recorded stems.
void T1HintGlyph(T1HintContext* context, Sint32 blueCount, Sint32 blueFuzz, Sint32 blueScale,
                 Sint32 blueShift, const Sint32* blueValues, Sint32 stdVW, Sint32 stdHW,
                 const Sint32* stemSnapV, Sint32 stemSnapVCount, const Sint32* stemSnapH,
                 Sint32 stemSnapHCount);
// The outline's scaled, hinted coordinates; the per-glyph state is emptied.
void T1ApplyHints(T1HintContext* context, Sint32 pointCount, Sint32 phantomCount,
                  GlyphOutline* outline);
void T1ResetHints(T1HintContext* context);
// Within each contour keeps the first point and reverses the others, in the font-unit or the
// scaled coordinates.
void ReverseContourCoordinates(GlyphOutline* outline, int scaledArrays);

// The interpreter's share: a stem's two edges, lower first, tagged with the point count; the
// list grows when fewer than minimumFree entries remain.
void T1RecordStem(T1HintContext* context, int vertical, Sint32 lower, Sint32 upper, Sint32 tag,
                  Sint32 minimumFree);
// Hint replacement: when a list's last tag is the point count, the trailing stems carrying it
// leave both lists.
void T1DropStemsAt(T1HintContext* context, Sint32 pointCount);
