#pragma once

#include "util/PXTypes.h"

// The PostScript glyph name of a character, from the Adobe Glyph List, or null.
const char* KWGlyphNameOf(Uint16 character);
