#pragma once

// The value decoders shared by the HTML tokenizer, the tag handlers and the layout: named
// character entities, colour values of attributes and lengths with an optional per-cent sign.

#include "util/PXTypes.h"

#include <string>
#include <string_view>

// Colour values are 0xAARRGGBB; the ones read here are opaque.
constexpr Uint32 kHTMLColourPreset = 0xFF000000;

enum eHTMLLengthKind : Uint32
{
    kHTMLLength_Pixels = 0,
    kHTMLLength_Percent = 1,
    kHTMLLength_Unset = 2,
};

struct HTMLLength
{
    Uint32 kind = kHTMLLength_Unset;
    Sint32 value = 0;
};

// The largest number an attribute gives a layout field: pen sums over such values stay far
// inside 32 bits.
constexpr Uint32 kHTMLMaxAttributeNumber = 32767;

// One ISO 8859-1 character (the low 8 bits of the code) as UTF-8.
std::string DecodeLatin1(Uint32 code);
// The UTF-8 text of a named entity (names are case-sensitive), or "?" for an unknown name.
std::string DecodeHtmlEntity(std::string_view name);
// Writes the colour when the text names one (one of the sixteen names, or six hex digits with
// or without '#'); leaves it untouched otherwise.
void LookupHtmlColour(std::string_view text, Uint32& colour);
// Pixels, or per cent when the text ends with '%'; the number clamped to the attribute range.
void ParseHtmlLength(std::string_view text, HTMLLength& out);
// An attribute's number, read like the rest of the system's numbers and clamped to
// 0 .. kHTMLMaxAttributeNumber.
Sint32 ReadHtmlNumber(std::string_view text);
