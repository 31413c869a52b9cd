#pragma once

#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/GlyphCache.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/fonts/cKWFontFace.h"
#include "util/cPXString.h"

#include <array>
#include <list>
#include <vector>

// The font object: one face at one size and style with its colours, gamma and contrast,
// spacing, glyph caches and glyph renderer. Made by the font manager or by class id; configured,
// then opened.
class cKWFont : public cIKWFont
{
public:
    static constexpr Uint32 kMaxSize = 2048;

    cKWFont() = default;
    ~cKWFont() override;
    cKWFont(const cKWFont&) = delete;
    cKWFont& operator=(const cKWFont&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool Open() override;
    bool Close() override;
    void GetFamilyName(cIKWString& out) override;
    bool HasStyle(Uint32 mask) override { return (mStyle & mask) == mask; }
    Uint32 GetStyle() override { return mStyle; }
    void SetStyle(Uint32 bits, bool on) override;
    Uint32 GetPitch() override { return mPitch; }
    Uint32 GetSize() override { return mSize; }
    bool SetSize(Uint32 size) override;
    Uint32 GetColor() override { return mColor; }
    Uint32 GetBackColor() override { return mBackColor; }
    void SetColor(Uint32 color, Uint32 backColor) override;
    Uint32 GetRenderMode() override { return mRenderMode; }
    void SetRenderMode(Uint32 mode) override;
    float GetGamma() override { return mGamma; }
    void SetGamma(float gamma) override;
    float GetContrast() override { return mContrast; }
    void SetContrast(float contrast) override;
    void GetFilePath(cIKWString& out) override;
    void SetFilePath(const cIKWString& path) override;
    bool GetEncoding(Uint32* out) override;
    bool SetEncoding(Uint32 encoding) override;
    bool SupportsCodePage(Uint32 codePage) override;
    bool HasCapability(Uint32 what) override { return what == 2; }
    bool HasGlyphs(const void* text, Uint32 length) override;
    bool PreloadGlyphs(const void* text, Uint32 length) override;
    void GetScale(float* x, float* y) override;
    void SetScale(float x, float y) override;
    void GetAdvanceScale(float* horizontal, float* vertical) override;
    void SetAdvanceScale(float scale) override;
    void GetSpacing(Sint32* character, Sint32* line) override;
    void SetSpacing(Sint32 character, Sint32 line) override;
    Sint32 GetLineHeight() override;
    Sint32 GetCharWidth(const void* text, Uint32 length) override;
    Uint32 GetCellHeight(Uint32, Uint32) override { return mLineHeight; }
    Sint32 GetBaseline() override;
    Sint32 GetDescent() override { return GetLineHeight() - GetBaseline(); }
    Sint32 GetCharAdvance(const void* text, Uint32 length) override;
    Uint32 FitLine(const void* text, Uint32 length, Uint32 width, Uint32* outWidth,
                   Uint32 breakMode) override;
    Uint32 FitChars(const void* text, Uint32 length, Uint32 width, Uint32* outWidth) override;
    Uint32 CountLines(const void* text, Uint32 length, Uint32 width) override;
    Uint32 GetWidthForHeight(const void* text, Uint32 length, Uint32 height) override;
    bool ComputeTextBox(const void* text, Uint32 length, KWRect& inOut, Sint32 minWidth,
                        Sint32 maxWidth, Sint32 maxHeight) override;
    void GetTextRect(const void* text, Uint32 length, KWRect& inOut, bool wrap,
                     bool keepWidth) override;
    void GetTextExtent(const void* text, Uint32 length, KWRect& out) override;
    Uint32 GetTextWidth(const void* text, Uint32 length) override;
    Uint32 GetTrimmedTextWidth(const void* text, Uint32 length, Uint32* outLength) override;
    Uint32 EllipsizeText(cIKWString& text, const cIKWString& ellipsis, const KWRect& area,
                         bool keep) override;
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void* text, Uint32 length,
                  Uint32 color, Uint32 backColor, const KWRect* clip, KWPoint* pen) override;
    bool DrawTextInRect(cIKWBitmap* surface, const KWRect* area, const void* text, Uint32 length,
                        Uint32 align, Uint32 color, Uint32 backColor, const KWRect* clip,
                        KWPoint* pen) override;
    cIKWGlyphRenderer* GetGlyphRenderer() override { return mpGlyphRenderer; }
    void SetGlyphRenderer(cIKWGlyphRenderer* renderer) override;
    bool BeginDraw(cIKWBitmap* surface) override;
    bool EndDraw(cIKWBitmap* surface) override;
    Sint32 GetCharBearing(const void* text, Uint32 length) override;
    GlyphCache* GetGlyphCache() override;
    GlyphRecord* GetGlyph(Uint32 character) override;
    GlyphRecord* RenderGlyph(Uint32 character, GlyphCache* cache) override;
    bool StoreGlyphBitmap(GlyphCache* cache, GlyphRecord* record, Uint32 x, Uint32 y,
                          const Uint8* bits, Uint32 width, Uint32 height, Uint32 pitch,
                          Uint32 format) override;
    bool ResizeGlyphAtlas(GlyphCache* cache, Uint32 width, Uint32 height) override;

    // Scratch texts of the operations; 5 takes the split of SARA AM.
    static constexpr Uint32 kScratchTexts = 6;

    // The first character of the text as UTF-16, and the units of the encoding it took.
    Uint16 DecodeChar(const void* text, Uint32 length, Uint32* consumed) const;
    // The text as UTF-16 into out, whose size must give room; the units written.
    Uint32 ToUTF16(const void* text, Uint32 length, std::vector<Uint16>& out) const;
    // The text as shaped UTF-16: the caller's own UTF-16 when nothing needs rewriting, else
    // the scratch text of the index. With recordPositions a split of SARA AM fills the
    // position map.
    void PrepareText(const void* text, Uint32 length, const Uint16** outText, Uint32* outCount,
                     Uint32 scratchIndex, bool recordPositions);
    // Offset in the encoding's units of the first character equal to c, or -1.
    Sint32 FindChar(const void* text, Uint32 length, Uint16 c) const;
    const std::vector<Uint32>& GetPositionMap() const { return mPositionMap; }

    bool IsOpen() const { return mbOpened; }
    // Empty while coverage passes unchanged, else 256 entries.
    const std::vector<Uint8>& GetCoverageTable() const { return mCoverageTable; }
    Uint32 GetAscent() const { return mAscent; }

    // Palette drawing's colour ramps: 16 levels of 8 entries from the back to the text colour.
    static constexpr Uint32 kRampEntries = 128;
    static constexpr Uint32 kMaxRamps = 4;
    using tRamp = std::array<Uint32, kRampEntries>;
    // Most recent first.
    const std::list<tRamp>& GetRamps() const { return mRamps; }
    const tRamp* GetCurrentRamp() const { return mpCurrentRamp; }

private:
    class cUtf16Scope;

    // 1, 2 or 3 for the renderer.
    Uint32 _RendererMode() const;
    // Begins a run on the surface unless a bracket is open; false when the renderer refuses.
    bool _BeginRun(cIKWBitmap* surface, bool& began);
    void _EndRun(cIKWBitmap* surface, bool began);
    void _SelectRamp(Uint32 color, Uint32 back);

    // The text at a unit offset of the font's encoding.
    const void* _UnitsAt(const void* text, Uint32 offset) const;
    // Units of the character at text, at least 1 for text that is not empty.
    Uint32 _CharLength(const void* text, Uint32 length) const;
    // Units of the first characters of the text.
    Uint32 _UnitsOfCharacters(const void* text, Uint32 length, Uint32 characters) const;
    // The glyph of the text's first character; null for a closed font or no text.
    const GlyphRecord* _FirstGlyph(const void* text, Uint32 length);
    Sint32 _CharWidthOfA();
    void _ClearCaches();
    // A 16.16 advance in pixels after the advance scale.
    Sint16 _ScaledAdvance(Sint64 advance, Uint32 character) const;
    // The hollow square that stands for a glyph nothing could produce.
    GlyphRecord* _MissingGlyphBox(Uint32 character, GlyphCache* cache);
    void _RebuildCoverageTable();
    // Sets the face's scaling from the size and the shape scale.
    bool _SetTransform();
    // Ascent and line height from the face's line metrics at the current transform.
    void _TakeLineMetrics();

    bool mbOpened = false;
    Uint32 mRefCount = 0;
    cPXString mFilePath;
    cPXString mFamily;
    Uint32 mPitch = 0;
    Uint32 mSize = 16;
    Uint32 mLineHeight = 16;
    Uint32 mStyle = 0;
    Uint32 mColor = 0;
    Uint32 mBackColor = 0;
    Uint32 mRenderMode = 1;
    float mGamma = 1.0f;
    float mContrast = 0.0f;
    std::vector<Uint8> mCoverageTable;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAdvanceScale = 1.0f;
    Sint32 mCharacterSpacing = 0;
    Sint32 mLineSpacing = 0;
    Uint32 mEncoding = 0;
    Uint32 mAscent = 0;
    cIKWGlyphRenderer* mpGlyphRenderer = nullptr;
    std::vector<Uint16> mScratch[kScratchTexts];
    std::vector<Uint32> mPositionMap;
    Uint32 mDrawingDepth = 0;
    std::vector<GlyphQuad> mQuads;
    std::list<tRamp> mRamps;
    tRamp* mpCurrentRamp = nullptr;
    Uint16 mDefaultCharacter = 0x20;
    Uint16 mDefaultGlyph = 0;
    cKWFontFace mFace;
    GlyphCache mMonochromeCache;
    GlyphCache mGrayCache;
};
