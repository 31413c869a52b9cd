#pragma once

// The scaler's entry points, the only part of it the font manager calls. In calling order:
// ScalerMemoryCreate, a stream (StreamOpenCallback or StreamOpenMemory), ScalerDetectFormat,
// ScalerFontOpen, ScalerContextCreate, ScalerSetTransform, then per glyph ScalerRenderGlyph and
// ScalerReleaseGlyph; closing in reverse: ScalerContextDestroy, ScalerFontClose, StreamClose,
// ScalerMemoryDestroy. An entry point that reports an error has freed the memory record and
// everything made from it.
#include "ui/fonts/scaler/ScalerContext.h"
#include "ui/fonts/scaler/ScalerErrors.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerMemory.h"
#include "ui/fonts/scaler/ScalerStream.h"

// The font format (kScalerFormat...), or on an error the code's low 16 bits. The stream is left
// at position 0.
Uint16 ScalerDetectFormat(ScalerStream* stream, int* error);
// Joins the segments of a PFB file in place into the PFA text; null with 10025 when the
// segments are malformed.
Uint8* ScalerPfbToPfa(Uint8* buffer, Uint32* length, int* error);
// Null with 10025 when the font's tables are missing or malformed. A null error abandons the
// memory record. The stream must outlive the font.
ScalerFont* ScalerFontOpen(ScalerMemory* memory, Uint16 format, Uint32 fontIndex,
                           ScalerStream* stream, Uint32 openerValue, const ScalerHooks* hooks,
                           int* error);
void ScalerFontClose(ScalerFont* font, int* error);
// A null memory record reports 10000 and frees nothing.
ScalerContext* ScalerContextCreate(ScalerMemory* memory, ScalerFont* font, int* error);
void ScalerContextDestroy(ScalerContext* context, int* error);
// matrix: m00, m01, m10, m11 in 16.16 points, rewritten with the size divided out; the
// resolutions in dots per inch.
void ScalerSetTransform(ScalerContext* context, int prepareHinting, Sint32 xResolution,
                        Sint32 yResolution, Sint32* matrix, int allowEmbeddedBitmaps, int* error);
// renderMode 0 monochrome, 1 to 5 gray; flags kScalerRender...
void ScalerRenderGlyph(ScalerContext* context, Uint32 code, Sint32 xDelta, Sint32 yDelta,
                       Sint32 renderMode, Uint32 flags, int* error);
// Level 1 frees the glyph's bitmap too, 100 and more also a grown bitmap buffer.
void ScalerReleaseGlyph(ScalerContext* context, Sint32 level, int* error);
// 0 when the code has no glyph.
Uint16 ScalerCharToGlyph(ScalerContext* context, Uint32 code, int* error);
// With kScalerRenderGlyphIndex the code is a glyph index. 1 after an error.
int ScalerHasGlyph(ScalerContext* context, Uint32 code, Uint32 flags, int* error);
Uint32 ScalerGlyphNameToCode(ScalerContext* context, const char* name, int* error);
// Into the context's name8 or name16.
void ScalerGetFontName(ScalerContext* context, Uint16 languageId, Uint16 nameId, int* error);
