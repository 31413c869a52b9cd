#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWGlyphRenderer;
class cIKWString;
struct GlyphCache;
struct GlyphRecord;

constexpr Uint32 kKWIIDFont = 0x10673960;
constexpr Uint32 kKWCLSIDFont = 0x1aa404ac;

// Colour words of a font that were never set.
constexpr Uint32 kKWFontColorUnset = 0x8000000;

// One font file opened at one pixel size and style, that windows and controls measure and draw
// text with. Texts are a pointer and a length in units of the font's encoding: bytes, or 16-bit
// units for encoding 16. Style words: bit 0 bold, bit 1 italic (the face's), bit 2 underline,
// bit 3 strike-out, bits 4 and 5 kept but not drawn. Rectangles are right and bottom exclusive.
class cIKWFont : public cIKWUnknown
{
public:
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual void GetFamilyName(cIKWString& out) = 0;
    // True when every bit of the mask is set.
    virtual bool HasStyle(Uint32 mask) = 0;
    virtual Uint32 GetStyle() = 0;
    // Only the decoration bits (0x3c) change.
    virtual void SetStyle(Uint32 bits, bool on) = 0;
    // 1 proportional, 2 fixed pitch.
    virtual Uint32 GetPitch() = 0;
    virtual Uint32 GetSize() = 0;
    // Refused for 0 and once glyphs are cached; above 2048 stores 2048.
    virtual bool SetSize(Uint32 size) = 0;
    virtual Uint32 GetColor() = 0;
    virtual Uint32 GetBackColor() = 0;
    virtual void SetColor(Uint32 color, Uint32 backColor) = 0;
    // 1 monochrome, 2 palette, 3 blended.
    virtual Uint32 GetRenderMode() = 0;
    // 0 is ignored.
    virtual void SetRenderMode(Uint32 mode) = 0;
    virtual float GetGamma() = 0;
    // Clamped to 0 … 10.
    virtual void SetGamma(float gamma) = 0;
    virtual float GetContrast() = 0;
    // Clamped to -1 … 1.
    virtual void SetContrast(float contrast) = 0;
    virtual void GetFilePath(cIKWString& out) = 0;
    // Taken by the next Open.
    virtual void SetFilePath(const cIKWString& path) = 0;
    virtual bool GetEncoding(Uint32* out) = 0;
    // 0 single-byte, 8 UTF-8, 16 UTF-16.
    virtual bool SetEncoding(Uint32 encoding) = 0;
    virtual bool SupportsCodePage(Uint32 codePage) = 0;
    virtual bool HasCapability(Uint32 what) = 0;
    virtual bool HasGlyphs(const void* text, Uint32 length) = 0;
    virtual bool PreloadGlyphs(const void* text, Uint32 length) = 0;
    virtual void GetScale(float* x, float* y) = 0;
    // Each clamped to 0.01 … 1000.
    virtual void SetScale(float x, float y) = 0;
    // The vertical scale is always 1.
    virtual void GetAdvanceScale(float* horizontal, float* vertical) = 0;
    // Clamped to 0.1 … 10.
    virtual void SetAdvanceScale(float scale) = 0;
    virtual void GetSpacing(Sint32* character, Sint32* line) = 0;
    virtual void SetSpacing(Sint32 character, Sint32 line) = 0;
    // With the line spacing.
    virtual Sint32 GetLineHeight() = 0;
    virtual Sint32 GetCharWidth(const void* text, Uint32 length) = 0;
    // Without the line spacing; both arguments are ignored.
    virtual Uint32 GetCellHeight(Uint32 ignored1, Uint32 ignored2) = 0;
    virtual Sint32 GetBaseline() = 0;
    virtual Sint32 GetDescent() = 0;
    virtual Sint32 GetCharAdvance(const void* text, Uint32 length) = 0;
    virtual Uint32 FitLine(const void* text, Uint32 length, Uint32 width, Uint32* outWidth,
                           Uint32 breakMode) = 0;
    virtual Uint32 FitChars(const void* text, Uint32 length, Uint32 width, Uint32* outWidth) = 0;
    virtual Uint32 CountLines(const void* text, Uint32 length, Uint32 width) = 0;
    virtual Uint32 GetWidthForHeight(const void* text, Uint32 length, Uint32 height) = 0;
    virtual bool ComputeTextBox(const void* text, Uint32 length, KWRect& inOut, Sint32 minWidth,
                                Sint32 maxWidth, Sint32 maxHeight) = 0;
    virtual void GetTextRect(const void* text, Uint32 length, KWRect& inOut, bool wrap,
                             bool keepWidth) = 0;
    virtual void GetTextExtent(const void* text, Uint32 length, KWRect& out) = 0;
    virtual Uint32 GetTextWidth(const void* text, Uint32 length) = 0;
    virtual Uint32 GetTrimmedTextWidth(const void* text, Uint32 length, Uint32* outLength) = 0;
    virtual Uint32 EllipsizeText(cIKWString& text, const cIKWString& ellipsis, const KWRect& area,
                                 bool keep) = 0;
    // The clip and the pen may be null.
    virtual bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void* text, Uint32 length,
                          Uint32 color, Uint32 backColor, const KWRect* clip, KWPoint* pen) = 0;
    virtual bool DrawTextInRect(cIKWBitmap* surface, const KWRect* area, const void* text,
                                Uint32 length, Uint32 align, Uint32 color, Uint32 backColor,
                                const KWRect* clip, KWPoint* pen) = 0;
    // No reference is added.
    virtual cIKWGlyphRenderer* GetGlyphRenderer() = 0;
    virtual void SetGlyphRenderer(cIKWGlyphRenderer* renderer) = 0;
    virtual bool BeginDraw(cIKWBitmap* surface) = 0;
    virtual bool EndDraw(cIKWBitmap* surface) = 0;
    virtual Sint32 GetCharBearing(const void* text, Uint32 length) = 0;
    // The cache of the current render mode.
    virtual GlyphCache* GetGlyphCache() = 0;
    // Renders on a miss; always a record.
    virtual GlyphRecord* GetGlyph(Uint32 character) = 0;
    virtual GlyphRecord* RenderGlyph(Uint32 character, GlyphCache* cache) = 0;
    // Format 2 one bit a pixel, most significant first; 0x100 one byte a pixel.
    virtual bool StoreGlyphBitmap(GlyphCache* cache, GlyphRecord* record, Uint32 x, Uint32 y,
                                  const Uint8* bits, Uint32 width, Uint32 height, Uint32 pitch,
                                  Uint32 format) = 0;
    virtual bool ResizeGlyphAtlas(GlyphCache* cache, Uint32 width, Uint32 height) = 0;
};
