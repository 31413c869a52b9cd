#pragma once

#include "util/PXTypes.h"

struct ScalerFont;
struct ScalerMemory;
struct ScalerStream;

struct CharMapSubtable
{
    Uint16 platformId;
    Uint16 encodingId;
    Uint32 offset;
};

// The "cmap" table with its chosen subtable, loaded on the first lookup.
struct CharMap
{
    ScalerMemory* memory;
    Uint16 version;
    Sint16 subtableCount;
    // Results not below it become 0.
    Sint32 glyphCount;
    // subtableCount pointers to the encoding records, which share one block.
    CharMapSubtable** subtables;
    // The whole table.
    Uint8* data;
    Uint32 dataLength;
    Sint16 chosenIndex;
    Sint16 chosenFormat;
    Uint16 chosenPlatform;
    Uint16 chosenEncoding;
};

// Subtable formats besides 0, 2, 4 and 6: 9999 maps every code to glyph 0.
constexpr Sint16 kCharMapFormatEmpty = 9999;

// 0 when the code has no glyph or the font has no "cmap".
Uint16 CharToGlyph(ScalerFont* font, Uint32 code);
// wantedPlatform and wantedEncoding 0xFFFF match any; a chosen subtable of a format outside
// the supported ones raises 10021.
CharMap* LoadCharMap(ScalerMemory* memory, ScalerStream* table, Uint16 wantedPlatform,
                     Uint16 wantedEncoding);
Uint16 CharMapLookup(const CharMap* map, Uint32 code);
void FreeCharMap(CharMap* map);
