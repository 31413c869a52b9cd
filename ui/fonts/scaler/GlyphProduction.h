#pragma once

#include "util/PXTypes.h"

struct GlyphOutline;
struct ScaleRecord;
struct ScalerContext;

// A glyph from a character code or glyph index to the context's results: outline, composites,
// scaling, hinting, advances, transform and scan conversion, or an embedded bitmap.

void BuildScaleRecord(Sint32 ppem, Sint32 unitsPerEm, ScaleRecord* record);
// Font units to 26.6; a value beyond 16 bits wraps as the 32-bit result does.
Sint32 ScaleValue(const ScaleRecord* record, Sint32 units);
void ScaleCoordinates(const ScaleRecord* record, const Sint16* source, Sint32* destination,
                      Sint32 count);
// depth is 0 for the caller's glyph and grows by one per composite level.
void ProduceGlyph(ScalerContext* context, Uint32 code, Sint32 depth, Sint32 xDelta, Sint32 yDelta,
                  Sint32 renderMode, Uint32 flags);
// Joins component to *composite (the component itself when *composite is null); argument1 and
// argument2 are a 26.6 offset with flag 0x0002, else point numbers.
void MergeComponent(GlyphOutline** composite, GlyphOutline* component, Uint16 componentFlags,
                    Sint32 argument1, Sint32 argument2);
// 1 when the glyph came from an embedded bitmap strike.
int TakeEmbeddedBitmap(ScalerContext* context, Uint32 code, Sint32 renderMode, Uint32 flags);
