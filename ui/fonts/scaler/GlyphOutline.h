#pragma once

#include "util/PXTypes.h"

struct ScalerFont;
struct ScalerMemory;

// One glyph on its way through the scaler: contours, points in font units and in 26.6 pixels,
// the four phantom points behind the real ones (horizontal origin and advance, vertical origin
// and advance), a composite's component words and the glyph program.
struct GlyphOutline
{
    ScalerMemory* memory;
    // numberOfContours for a read simple glyph, else 0.
    Sint16 contourCapacity;
    // Not counting the phantom points.
    Sint32 pointCapacity;
    Uint32 reserved[2];
    // The start and end arrays of glyphs of up to 8 contours.
    Sint16 inlineContours[16];
    // 2 quadratic, 3 cubic.
    Sint16 curveOrder;
    // Negative marks a composite.
    Sint16 contourCount;
    Sint16 pointCount;
    Sint16* startPoints;
    Sint16* endPoints;
    // pointCount + 4 entries each; x, y, xUnits, yUnits and onCurve share one block.
    Sint16* xUnits;
    Sint16* yUnits;
    Uint8* onCurve;
    Sint32* x;
    Sint32* y;
    Uint16* componentWords;
    Sint32 componentWordCount;
    Sint32 componentCapacity;
    Uint8* instructions;
    Sint32 instructionLength;
    Sint16 xMin;
    Sint16 yMin;
    Sint16 xMax;
    Sint16 yMax;
    Uint8 dropoutFlag;
    Uint16 glyphIndex;
};

constexpr Sint32 kGlyphPhantomPoints = 4;
// The real points a 16-bit point count holds with the phantom points behind them.
constexpr Sint32 kGlyphMaxPoints = 0x7FFF - kGlyphPhantomPoints;

// The flags of a composite glyph's component records.
enum : Uint16
{
    kComponentArgsAreWords = 0x0001,
    // Else point numbers.
    kComponentArgsAreOffsets = 0x0002,
    kComponentRoundToGrid = 0x0004,
    kComponentScale = 0x0008,
    kComponentMore = 0x0020,
    kComponentXYScale = 0x0040,
    kComponentTwoByTwo = 0x0080,
    kComponentInstructions = 0x0100,
    kComponentUseMetrics = 0x0200
};

constexpr Sint16 kGlyphQuadratic = 2;
constexpr Sint16 kGlyphCubic = 3;

// A record with no contours, no real points and the phantom points (0, 0), (advanceWidth, 0),
// (0, topSideBearing), (0, topSideBearing - advanceHeight); leftSideBearing has no effect.
GlyphOutline* NewEmptyOutline(ScalerMemory* memory, Sint16 leftSideBearing, Uint16 advanceWidth,
                              Sint16 topSideBearing, Uint16 advanceHeight);
// A record from scratch buffer 0 with no contours and no points.
GlyphOutline* NewOutline(ScalerMemory* memory);
// Cleared point arrays for n real points and the phantom points; n beyond kGlyphMaxPoints
// raises 10025.
void AllocOutlinePoints(GlyphOutline* outline, Sint32 n);
// An ordinary tracked block of cleared point arrays for n real points and the phantom points
// takes the place of the outline's arrays; the old block is the caller's to give back.
void NewOutlinePointBlock(GlyphOutline* outline, Sint32 n);
void AddOutlinePoint(GlyphOutline* outline, Sint16 x, Sint16 y, Uint8 onCurve);
// An on-curve point, unless it equals the last point.
void AddOutlineLineTo(GlyphOutline* outline, Sint16 x, Sint16 y);
void FreeOutline(GlyphOutline* outline);
// Reverses each contour's points after its first.
void ReverseContours(GlyphOutline* outline);
