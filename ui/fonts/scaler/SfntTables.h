#pragma once

#include "util/PXTypes.h"

struct ScalerFont;
struct ScalerMemory;
struct ScalerStream;

constexpr Uint32 SfntTag(const char (&name)[5])
{
    return Uint32(Uint8(name[0])) << 24 | Uint32(Uint8(name[1])) << 16 |
           Uint32(Uint8(name[2])) << 8 | Uint32(Uint8(name[3]));
}

// The "ttcf" header of a collection.
struct SfntCollection
{
    ScalerMemory* memory;
    Uint32 version;
    Uint32 fontCount;
    Uint32* offsets;
};

struct SfntTableEntry
{
    Uint32 tag;
    Uint32 checksum;
    Uint32 offset;
    Uint32 length;
};

struct SfntDirectory
{
    ScalerMemory* memory;
    Uint32 version;
    Uint16 numTables;
    Uint16 searchRange;
    Uint16 entrySelector;
    Uint16 rangeShift;
    // numTables pointers to the entries, which share one block.
    SfntTableEntry** entries;
};

struct SfntHead
{
    ScalerMemory* memory;
    Uint32 version;
    Uint32 fontRevision;
    Uint32 checkSumAdjustment;
    Uint32 magicNumber;
    Uint16 flags;
    Uint16 unitsPerEm;
    Uint32 created[2];
    Uint32 modified[2];
    Sint16 xMin;
    Sint16 yMin;
    Sint16 xMax;
    Sint16 yMax;
    Uint16 macStyle;
    Uint16 lowestRecPPEM;
    Sint16 fontDirectionHint;
    Sint16 indexToLocFormat;
    Sint16 glyphDataFormat;
};

// hhea or vhea.
struct SfntMetricsHeader
{
    ScalerMemory* memory;
    Uint32 version;
    Sint16 ascender;
    Sint16 descender;
    Sint16 lineGap;
    Uint16 advanceMax;
    Sint16 minSideBearing1;
    Sint16 minSideBearing2;
    Sint16 maxExtent;
    Sint16 caretSlopeRise;
    Sint16 caretSlopeRun;
    Sint16 caretOffset;
    Sint16 reserved[4];
    Sint16 metricDataFormat;
    Uint16 numberOfLongMetrics;
};

struct SfntMaxp
{
    ScalerMemory* memory;
    Uint32 version;
    Uint16 numGlyphs;
    Uint16 maxPoints;
    Uint16 maxContours;
    Uint16 maxCompositePoints;
    Uint16 maxCompositeContours;
    Uint16 maxZones;
    Uint16 maxTwilightPoints;
    Uint16 maxStorage;
    Uint16 maxFunctionDefs;
    Uint16 maxInstructionDefs;
    Uint16 maxStackElements;
    Uint16 maxSizeOfInstructions;
    Uint16 maxComponentElements;
    Uint16 maxComponentDepth;
};

struct SfntLoca
{
    ScalerMemory* memory;
    // Byte offsets into "glyf".
    Uint32* offsets;
    Uint32 entryCount;
    Sint16 format;
};

// hmtx or vmtx: every glyph's advance and side bearing, the short entries filled in.
struct MetricsTable
{
    ScalerMemory* memory;
    Sint32 glyphCount;
    Sint32 longMetricCount;
    Sint16* sideBearings;
    Uint16* advances;
};

struct SfntGaspRange
{
    Uint16 maxPPEM;
    Uint16 behavior;
};

struct SfntGasp
{
    ScalerMemory* memory;
    Uint16 version;
    Uint16 rangeCount;
    SfntGaspRange* ranges;
};

// 1 when the font's tables were read; 0 when head, both metric headers or maxp are missing or
// rejected. Tables read before for the font are freed first.
int ReadSfntTables(ScalerFont* font, ScalerStream* stream, Uint32 fontIndex);
// Frees what ReadSfntTables read and clears the pointers.
void FreeSfntTables(ScalerFont* font);
// The directory at the stream's position, its entries allocated from memory. A table count
// beyond the bytes left raises 10025 on memory.
SfntDirectory* ReadSfntDirectory(ScalerMemory* memory, ScalerStream* stream);
void FreeSfntDirectory(SfntDirectory* directory);
// The first entry with the tag, or null.
const SfntTableEntry* FindTable(const ScalerFont* font, Uint32 tag);
const SfntTableEntry* FindDirectoryEntry(const SfntDirectory* directory, Uint32 tag);
// The name record of the font's wanted platform and encoding with this language and name id,
// as 8-bit or 16-bit zero-terminated text in a new block; both null when there is none.
void GetNameString(ScalerFont* font, Uint16 languageId, Uint16 nameId, char** text8,
                   Uint16** text16);
