#pragma once

#include "util/PXTypes.h"

struct ScalerMemory;
struct ScalerStream;

// The glyph images an sfnt font stores for particular sizes (strikes): the location table
// ("EBLC" or "bloc"), the data table ("EBDT" or "bdat") and the scaling table ("EBSC"), decoded
// into the scan converter's image layouts.

struct SbitIndexSubTable
{
    Uint16 firstGlyph;
    Uint16 lastGlyph;
    Uint32 additionalOffset;
};

// One bitmapSize record, with its index sub-table array.
struct SbitStrike
{
    Uint32 indexSubTableArrayOffset;
    Uint32 indexTablesSize;
    Uint32 indexSubTableCount;
    Uint32 colorRef;
    // The sbitLineMetrics records as stored: ascender, descender, widthMax, caret slope
    // numerator and denominator, caret offset, and six bytes more.
    Uint8 horizontal[12];
    Uint8 vertical[12];
    Uint16 startGlyph;
    Uint16 endGlyph;
    Uint8 ppemX;
    Uint8 ppemY;
    Uint8 bitDepth;
    Uint8 flags;
    SbitIndexSubTable* subTables;
};

// A glyph image, also a composite's component.
struct SbitGlyph
{
    // The image's byte range in the data table.
    Uint32 start;
    Uint32 end;
    Uint16 glyph;
    Uint16 requestedX;
    Uint16 requestedY;
    Uint16 strikeX;
    Uint16 strikeY;
    Uint8 bitDepth;
    Uint8 flags;
    Uint16 imageFormat;
    Uint16 height;
    Uint16 width;
    Sint16 horiBearingX;
    Sint16 horiBearingY;
    Uint16 horiAdvance;
    Sint16 vertBearingX;
    Sint16 vertBearingY;
    Uint16 vertAdvance;
    Sint32 smallMetrics;
    Sint32 rowBytes;
    Uint8* bits;
    Sint32 size;
};

struct SbitLocationTable
{
    ScalerMemory* memory;
    // Of the table in the font stream.
    Uint32 position;
    Sint32 nearestAllowed;
    Uint32 version;
    Uint32 strikeCount;
    SbitStrike** strikes;
    // The last glyph found, for (glyph, requestedX, requestedY); lastFound 0 before any.
    Sint32 lastFound;
    SbitGlyph last;
};

struct SbitScaleRecord
{
    Uint8 horizontal[12];
    Uint8 vertical[12];
    Uint8 ppemX;
    Uint8 ppemY;
    Uint8 substituteX;
    Uint8 substituteY;
};

struct SbitScaleTable
{
    ScalerMemory* memory;
    Uint32 version;
    Uint32 count;
    SbitScaleRecord* records;
};

// The line metrics of one direction at the requested size, whole pixels.
struct SbitLineRecord
{
    Sint32 valid;
    Sint16 ascender;
    Sint16 descender;
    Sint16 lineGap;
    Sint16 widthMax;
    Sint32 caretDenominator;
    Sint32 caretNumerator;
};

// Composites nest at most this deep; deeper components are skipped.
constexpr Sint32 kSbitMaxDepth = 16;

// The tables over a stream of their own bytes; null for a version outside 2.x.
SbitLocationTable* SbitReadLocationTable(ScalerMemory* memory, int nearestAllowed,
                                         ScalerStream* stream);
void SbitFreeLocationTable(SbitLocationTable* table);
// The bitmapSize record at the stream's position.
SbitStrike* SbitReadStrike(ScalerMemory* memory, ScalerStream* stream);
SbitScaleTable* SbitReadScaleTable(ScalerMemory* memory, ScalerStream* stream);
void SbitFreeScaleTable(SbitScaleTable* table);

// The strike for the size, or null; the requested and strike sizes go into glyph. scale may be
// null.
const SbitStrike* SbitFindStrike(const SbitLocationTable* location, const SbitScaleTable* scale,
                                 Uint16 xPpem, Uint16 yPpem, SbitGlyph* glyph);
void SbitLineMetrics(const SbitLocationTable* location, const SbitScaleTable* scale, Uint16 xPpem,
                     Uint16 yPpem, SbitLineRecord* horizontal, SbitLineRecord* vertical);
// Whether the strike for the size holds an image of the glyph; stream is the font's.
int SbitLocateGlyph(const SbitLocationTable* location, const SbitScaleTable* scale,
                    ScalerStream* stream, Uint16 glyph, Uint16 xPpem, Uint16 yPpem,
                    SbitGlyph* record);
// Decodes the located image into glyph->bits (null for none), eight bits per pixel up to
// maxLevel or one bit, rescaled to the requested size.
void SbitBuildGlyph(const SbitLocationTable* location, const SbitScaleTable* scale,
                    SbitGlyph* glyph, ScalerStream* stream, Uint32 dataTableOffset, int eightBit,
                    Sint32 depth, Sint32 maxLevel);
void SbitReadBigMetrics(ScalerStream* stream, SbitGlyph* glyph);
void SbitReadSmallMetrics(ScalerStream* stream, SbitGlyph* glyph);
Sint32 SbitScaleValue(Sint32 value, Sint32 requested, Sint32 strike);
