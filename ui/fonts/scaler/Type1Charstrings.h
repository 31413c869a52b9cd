#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct T1HintContext;
struct Type1Font;

// The outline of one Type 1 glyph from its decrypted charstring, cubic, in font units with its
// phantom points; the stems go to hints when given. ppem is the smaller pixels per em (0 without
// hints).
GlyphOutline* BuildType1Glyph(Type1Font* font, Sint32 glyph, Uint16* advanceWidth,
                              Uint16* advanceHeight, T1HintContext* hints, Sint32 ppem);
// Interprets length bytes at depth levels of subroutine calls.
void RunCharString(Type1Font* font, const Uint8* bytes, Sint32 length, Sint32 depth,
                   T1HintContext* hints, Sint32 ppem);
