#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct ScalerFont;

// The glyph's outline in font units with its phantom points, and its unscaled advances. A glyph
// the font lacks, or one without data, gives an empty outline.
GlyphOutline* GetGlyphOutline(ScalerFont* font, Uint16 glyphIndex, int withInstructions,
                              Uint16* advanceWidth, Uint16* advanceHeight);
