#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct ScalerMemory;
struct ScalerStream;
struct Type1Font;

// A Type 1 font read by keyword searches in its decrypted text: the encoding, the charstrings
// and subroutines, the private dictionary's hint values and the font-wide metrics. Not a
// PostScript interpreter.

struct GlyphNameSlot
{
    Uint16 key;
    Uint16 code;
};

// A glyph whose name no encoding covers, with the code it was given.
struct GlyphNameExtra
{
    const char* name;
    Uint16 code;
    Uint16 glyph;
};

// Whether the name of key is the given name of length bytes.
using GlyphNameCompare = int (*)(const Type1Font* font, Uint16 key, const char* name,
                                 Sint32 length);

// Glyph names to character codes. A key names its source: an entry of the built-in name table,
// or the ordinal of a "dup" entry of an own encoding.
struct GlyphNameHash
{
    ScalerMemory* memory;
    Sint32 lastSlot;
    Sint32 entryCount;
    Sint32 expected;
    Sint32 spare;
    Sint32 slotCount;
    GlyphNameCompare compare;
    const Type1Font* compareContext;
    // Empty: key and code 0xFFFF.
    GlyphNameSlot* slots;
    GlyphNameExtra* extra;
    Sint32 nextFreeCode;
    Sint32 extraCount;
};

// One "dup code /name put" entry of an own encoding.
struct Type1DupEntry
{
    const Uint8* name;
    Uint16 length;
    Uint16 code;
};

// A glyph's character code, for the lookup of the first glyph with a code.
struct Type1CodeEntry
{
    Uint16 code;
    Uint16 glyph;
};

constexpr Sint32 kType1StackSize = 32;
constexpr Sint32 kType1MaxWeights = 16;

struct Type1Font
{
    ScalerMemory* memory;
    Uint8* text;
    Uint8* textStart;
    // The bytes the keyword searches cover.
    Uint32 textLength;
    Uint32 eexecStart;
    Uint32 searchEnd;
    // The interpreter's current point and flex state.
    Sint32 x;
    Sint32 y;
    Sint32 inFlex;
    Sint32 flexCount;
    Sint16 lenIV;
    const Uint8* encodingText;
    Sint16 glyphCount;
    Uint16* glyphCodes;
    Uint16* standardCodes;
    // Each charstring's first byte, its lenIV bytes included; null for none.
    Uint8** charStrings;
    Sint16 subrCount;
    Uint8** subrs;
    Sint16 stackCount;
    Sint32 stack[kType1StackSize];
    Sint32 weightCount;
    Sint32 spare;
    Sint32 weights[kType1MaxWeights];
    Sint32 blueValues[14];
    Sint32 blueCount;
    Sint32 blueFuzz;
    Sint32 blueShift;
    // 16.16.
    Sint32 blueScale;
    Sint32 stemSnapH[12];
    Sint32 stemSnapHCount;
    Sint32 stemSnapV[12];
    Sint32 stemSnapVCount;
    Sint32 stdHW;
    Sint32 stdVW;
    // The outline under construction.
    GlyphOutline* outline;
    Sint32 sideBearing[2];
    Sint32 width[2];
    Sint32 em;
    Sint32 spare2;
    Sint32 ascent;
    // Negative.
    Sint32 descent;
    Sint32 lineGap;
    Sint32 advanceMax;
    // 16.16 degrees.
    Sint32 italicAngle;
    Sint32 underlinePosition;
    Sint32 underlineThickness;
    // a, c, b, d of "/FontMatrix", 16.16 with the thousandths as units.
    Sint32 fontMatrix[4];
    Sint32 isFixedPitch;
    Uint16 firstCode;
    Uint16 lastCode;
    GlyphNameHash* nameHash;
    Sint32 lastCodeFound;
    // The "dup" entries of an own encoding, as many as "/Encoding " says at most.
    Type1DupEntry* dupEntries;
    Sint32 dupCount;
    // Every glyph's code, sorted by code and then glyph.
    Type1CodeEntry* codeIndex;
    // Charstring bytes the interpreter may still step through for the glyph it builds.
    Sint32 budget;
    // Set while the two glyphs of an accent are built: a seac there is not followed.
    Sint32 inSeac;
};

// The stream's whole text, decrypted in place on its first opening.
Type1Font* ReadType1Font(ScalerMemory* memory, ScalerStream* stream, Uint32 length);
// The text stays with the stream.
void FreeType1Font(Type1Font* font);
// 0 when the code is not found (lastCodeFound 0).
Uint16 Type1CharToGlyph(Type1Font* font, Uint32 code);
Uint32 Type1GlyphNameToCode(const Type1Font* font, const char* name);
// nameId 4 only: the text of "/FullName" in a new zero-terminated block; otherwise null.
char* Type1GetFullName(const Type1Font* font, Uint16 nameId);
// The byte count written in front of the token that ends at bytes; 0 when none can be read.
Sint32 Type1ByteCount(const Type1Font* font, const Uint8* bytes);
