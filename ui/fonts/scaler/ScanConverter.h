#pragma once

#include "util/PXTypes.h"

struct ScalerMemory;

// One crossing of a scanline: the crossing coordinate × 2, bit 0 set when the outline runs in
// the increasing direction of the other axis there.
struct ScanNode
{
    Sint32 value;
    ScanNode* next;
};

constexpr Sint32 kScanInlineHeads = 32;
constexpr Sint32 kScanInlineNodes = 1024;
constexpr Sint32 kScanInlineBlocks = 32;

// The sorted crossing lists of the scanlines of one direction, first to last.
struct ScanLists
{
    ScanNode* inlineHeads[kScanInlineHeads];
    ScanNode** heads;
    Sint32 first;
    Sint32 last;
};

// An outline on its way to a glyph image, and the image: monochrome rows of (width + 7) / 8
// bytes, the leftmost pixel in the most significant bit, or gray rows of width bytes of coverage
// 0 to 126 (0 to 255 expanded); rows top first, not padded further. Coordinates are 26.6 with
// y upwards; pixel (i, j) has its centre at (64 i + 32, 64 j + 32).
struct GlyphBitmap
{
    // Pixel columns and rows of the image, right and top exclusive.
    Sint32 left;
    Sint32 right;
    Sint32 bottom;
    Sint32 top;
    // ymax + 64, and xmin (less 64 with an extra left column), 26.6.
    Sint32 top26;
    Sint32 left26;
    Sint32 rowBytes;
    Uint8* bits;
    // The bits came from the engine's scratch memory, not the caller's allocator.
    Sint32 ownedByEngine;
    Sint32 boundsValid;
    // The extent of the crossings, 26.6.
    Sint32 xmin;
    Sint32 xmax;
    Sint32 ymin;
    Sint32 ymax;
    // Of all outline points.
    Sint32 boxXMin;
    Sint32 boxXMax;
    Sint32 boxYMin;
    Sint32 boxYMax;
    // The box is 46340 or more wide or high: crossings that a 32-bit product cannot hold go
    // through 16.16 arithmetic.
    Sint32 useFixedPoint;
    ScanLists rows;
    // Only when columnsNeeded.
    ScanLists columns;
    ScanNode* nodeNext;
    ScanNode* nodeEnd;
    ScanNode inlineNodes[kScanInlineNodes];
    ScanNode* inlineBlocks[kScanInlineBlocks];
    ScanNode** blocks;
    Sint32 blockCapacity;
    Sint32 lastBlock;
    // Curve tolerance, 26.6.
    Sint32 flatness;
    Uint8 gray;
    Uint8 dropoutRows;
    Uint8 dropoutColumns;
    // Recorded; the dropout rule does not depend on them.
    Uint8 smart;
    Uint8 includeStubs;
    Uint8 columnsNeeded;
    // A dropout pixel was added along the rows, the columns.
    Sint32 rowDropoutUsed;
    Sint32 columnDropoutUsed;
    // The outline, not copied.
    Sint32 contourCount;
    const Sint16* startPoints;
    const Sint16* endPoints;
    const Sint32* x;
    const Sint32* y;
    const Uint8* onCurve;
    ScalerMemory* memory;
};

constexpr Sint32 kScanCubicContours = 3;

// The largest image, in bytes.
constexpr Sint64 kScanMaxBitmapBytes = Sint64(1) << 28;

using ScanAllocFunction = void* (*)(void* context, Uint32 byteCount);

// The record with every crossing entered. outlineKind kScanCubicContours walks cubic contours,
// any other value quadratic ones. An outline whose box reaches beyond ±2^27, or spans more than
// 32767 rows or columns, enters no crossings.
GlyphBitmap* ScanNewGlyph(ScalerMemory* memory, Sint32 contourCount, const Sint16* startPoints,
                          const Sint16* endPoints, const Sint32* x, const Sint32* y,
                          const Uint8* onCurve, int gray, Sint32 outlineKind, int dropoutRows,
                          int dropoutColumns, int smart, int includeStubs, Sint32 flatness);
// The bounds and, unless boundsOnly, the cleared and filled image. allocate may be null, or
// return null, for the engine's memory. An image beyond kScanMaxBitmapBytes leaves the bounds
// empty and no image.
void ScanRenderGlyph(GlyphBitmap* glyph, int boundsOnly, ScanAllocFunction allocate,
                     void* allocateContext, int expandTo255, const Uint8* grayMap,
                     int extraLeftColumn);
// A caller takes the image over by copying bits and clearing it.
void ScanFreeGlyph(GlyphBitmap* glyph);
