#pragma once

#include "util/PXTypes.h"

class cIKWFont;
class cIKWString;

// What the layout readers and writers ask of the graphics system and the window builder. Each
// answers as the service would while the service is missing: no colour, no font, no name.

// The display colour value of the components; 0 without a graphics system.
Uint32 KWLayoutColorFromRGB(Uint8 red, Uint8 green, Uint8 blue);
// The components of a display colour value; the outputs are left alone without a graphics
// system.
void KWLayoutRGBFromColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue);

// The window builder's font under the id, without a reference; null for none.
cIKWFont* KWLayoutFontForId(Uint32 id);
// The id of the first font name that equals the given one; 0 for none.
Uint32 KWLayoutFontIdForName(const char* name);
// The name kept for the font id, without a reference; null for none.
cIKWString* KWLayoutFontNameForId(Uint32 id);
