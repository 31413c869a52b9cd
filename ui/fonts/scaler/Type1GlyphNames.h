#pragma once

#include "util/PXTypes.h"

// The glyph names the Type 1 reader knows, in the order of the Macintosh character set (with
// names for the control characters) and 32 more, with each name's code in the standard and in
// the ISO Latin-1 encoding of the PostScript language: 0xFFFF for none, 0xFFF5 for the math
// symbols the standard encoding lacks.
struct Type1GlyphName
{
    const char* name;
    Uint16 standardCode;
    Uint16 isoCode;
};

constexpr Sint32 kType1GlyphNameCount = 288;
constexpr Uint16 kType1NoCode = 0xFFFF;
constexpr Uint16 kType1MathCode = 0xFFF5;

extern const Type1GlyphName kType1GlyphNames[kType1GlyphNameCount];
