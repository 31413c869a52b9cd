#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct ScalerFont;
struct ScalerMemory;

// Render flags of ScalerRenderGlyph and ScalerHasGlyph.
enum : Uint32
{
    kScalerRenderReserved = 0x0001,
    kScalerRenderBitmap = 0x0002,
    kScalerRenderKeepOutline = 0x0004,
    kScalerRenderGlyphIndex = 0x0008,
    kScalerRenderNoGridFit = 0x0010,
    kScalerRenderBoundsOnly = 0x0020,
    kScalerRenderCenter = 0x0040,
    kScalerRenderHint = 0x0080,
    kScalerRenderExtraColumn = 0x0100
};

struct ScalerVector
{
    Sint32 x;
    Sint32 y;
};

// Font units to 26.6 pixels for one axis.
struct ScaleRecord
{
    Sint16 multiplier;
    Sint16 shift;
    Sint32 divisor;
    Sint32 roundingAddend;
    // 16.16.
    Sint32 factor;
    Sint16 method;
};

// Per size and glyph below 2048: that monochrome dropout control found nothing to mend along
// the rows (A) or the columns (B).
struct ScalerAdvanceFlags
{
    ScalerMemory* memory;
    // The ppemX the bits were learned for, and ppemY with it; -1 at creation.
    Sint32 ppemX;
    Sint32 ppemY;
    // Of both arrays together.
    Uint32 byteLength;
    Uint8* bitsA;
    // Directly behind bitsA.
    Uint8* bitsB;
};

constexpr Sint32 kScalerAdvanceFlagGlyphs = 2048;

using ScalerBitmapAllocFunction = void* (*)(void* context, Uint32 byteCount);
struct ScalerContext;
using ScalerGlyphDoneHook = void (*)(ScalerContext* context, void* argument);

// The rendering state of one opened font: size and transform, line metrics, and the results of
// the last glyph. Vectors and scales are 16.16, bitmap positions 26.6.
struct ScalerContext
{
    Uint32 guard1;
    ScalerMemory* memory;
    // m00, m01, m10, m11 with the size divided out.
    Sint32 matrix[4];
    ScalerAdvanceFlags* advanceFlags;
    Sint32 identity;
    void* bitmapAllocContext;
    ScalerBitmapAllocFunction bitmapAllocFunction;
    // Per glyph: the allocator is set, there is no glyph-done hook and flag 0x100 is clear.
    Sint32 useBitmapAllocator;
    Sint32 notFlag100;
    Sint32 bitmapOwned;
    Sint32 secondBufferOwned;
    ScalerGlyphDoneHook glyphDoneHook;
    void* glyphDoneArgument;
    Sint32 expandTo255;
    const Uint8* grayMap;
    // The last name ScalerGetFontName fetched, at most one of them set.
    char* name8;
    Uint16* name16;
    Sint32 fontCount;
    Sint32 isFixedPitch;
    Uint16 firstChar;
    Uint16 lastChar;
    Sint32 horizontalValid;
    ScalerVector ascender;
    ScalerVector descender;
    ScalerVector lineGap;
    ScalerVector advanceMax;
    ScalerVector caretSlope;
    ScalerVector underlinePosition;
    ScalerVector underlineThickness;
    Sint32 verticalValid;
    ScalerVector verticalAscender;
    ScalerVector verticalDescender;
    ScalerVector verticalLineGap;
    ScalerVector verticalAdvanceMax;
    ScalerVector verticalCaretSlope;
    Sint32 horizontalMetricsValid;
    ScalerVector advance;
    ScalerVector linearAdvance;
    Sint32 bitmapTop;
    Sint32 bitmapLeft;
    Sint32 verticalMetricsValid;
    ScalerVector verticalAdvance;
    ScalerVector verticalLinearAdvance;
    Sint32 verticalBitmapTop;
    Sint32 verticalBitmapLeft;
    // Kept only when flag 0x04 was given.
    GlyphOutline* outline;
    Uint16 glyphIndex;
    Sint32 bitmapWidth;
    Sint32 bitmapHeight;
    Sint32 rowBytes;
    Uint8* bitmap;
    Uint8* secondBuffer;
    Sint32 fromEmbeddedBitmap;
    Sint32 ppemX;
    Sint32 ppemY;
    // Pixels per em before rounding.
    Sint32 sizeX;
    Sint32 sizeY;
    // Pixels per font unit.
    Sint32 scaleX;
    Sint32 scaleY;
    ScaleRecord scaleRecordX;
    ScaleRecord scaleRecordY;
    // min(ppemX, ppemY) × 64 / (2 × unitsPerEm): the scan converter's flatness.
    Sint32 halfUnit;
    // The size the TrueType size program last ran for; -1 after creation.
    Sint32 preparedPpemX;
    Sint32 preparedPpemY;
    Sint32 useEmbeddedBitmaps;
    Uint16 unitsPerEm;
    ScalerFont* font;
    Uint32 guard2;
};

constexpr Uint32 kScalerContextGuard1 = 0x5A1234A5;
constexpr Uint32 kScalerContextGuard2 = 0xA5FEDC5A;
