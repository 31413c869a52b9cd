#pragma once

// The size rule of the region screen's LoadCity command: a size word or number names the tiles
// an empty city must cover.

#include "util/PXTypes.h"

#include <string_view>

// A size code that asks for no particular size.
constexpr Uint32 kVYRAnyCitySize = 3;

// "small", "medium", "large" and "any" exactly, else a whole decimal number; any other text asks
// for no size.
Uint32 VYRCitySizeCodeFromWord(std::string_view word);
// 1, 4 or 16 tiles for codes 0, 1 and 2; 0, no requirement, for any other code.
Uint32 VYRRequiredCityTiles(Uint32 sizeCode);
// The size in tiles that a free tile offers: its city's own size, or with measureByRecord (or no
// city) the record's.
Uint32 VYRFreeTileSizeInTiles(bool hasCity, bool measureByRecord, Sint32 cityWidth,
                              Sint32 cityHeight, Uint32 recordSizeCode);
