#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

class cIKWFont;
class cIKWString;

// Style flags of a font style, as the font manager takes them.
constexpr Uint32 kKWFontStyleBold = 0x1;
constexpr Uint32 kKWFontStyleItalic = 0x2;
constexpr Uint32 kKWFontStyleUnderline = 0x4;
constexpr Uint32 kKWFontStyleStrikeOut = 0x8;
constexpr Uint32 kKWFontStyleShadow = 0x10;

// The background value of a style that names no colours.
constexpr Uint32 kKWFontStyleNoBackground = 0x08000000;

// One entry of the "Font Styles" section of "FontStyle.ini", parsed: "face, size, items, id",
// the items separated by "|". The settings hold their start values until an item sets them.
struct sKWFontStyle
{
    cPXString face;
    Uint32 size = 0;
    Uint32 styleFlags = 0;
    // 0 not given, 1 none, 2 colour, 3 background.
    Uint32 antialiasMode = 0;
    Uint32 textColor = 0;
    Uint32 backColor = 0;
    bool colorsGiven = false;
    float gamma = 0.0f;
    float sharpness = 0.0f;
    float xScale = 1.0f;
    float yScale = 1.0f;
    Sint32 lineSpacing = 0;
    Sint32 charSpacing = 0;
    float xAdvanceScale = 1.0f;
    Uint32 fontId = 0;
};

// Parses the entry's value; colours are made by the graphics system (0 without one).
void KWParseFontStyle(const char* text, Uint32 length, sKWFontStyle& out);

// A font for the style from the font manager, with one reference for the caller, and the
// style's id in fontId. Null without a font manager (fontId untouched) or when no face fits.
// A style with settings of its own gets a font of its own, so that it recolours no other.
cIKWFont* CreateFontFromStyle(const cIKWString& style, Uint32* fontId);

// Sets the style's colours again on the window builder's font of the style's id: styles are
// made before the display, when the graphics system can make no display colour yet. The id,
// or 0 when the builder has no font under it or there is no graphics system.
Uint32 ApplyFontStyleColors(const cIKWString& style);
