#pragma once

#include "util/PXTypes.h"

// Decoded movie frames hold one 4-byte group per pixel pair: Cr, Cb, Y of the right pixel, Y of
// the left pixel, each a 7-bit sample. These turn rows of them into display pixels through
// tables built once per process.

// 16 builds the 1-5-5-5 form of the tables, any other depth the 0xFFRRGGBB form.
void BuildColorTables(Uint32 bitsPerPixel);
bool KWMovieColorTablesBuilt();

void ConvertRow32(const Uint8* source, Uint32* dest, Sint32 pairs);
// Converts whole pairs of pairs with the ordered dither of the row; an odd last pair is left.
void ConvertRow16(const Uint8* source, Uint16* dest, Sint32 pairs, Uint32 row);
