#pragma once

#include "ui/fonts/cKWFontFileStream.h"
#include "ui/fonts/scaler/Scaler.h"

#include <map>
#include <memory>
#include <vector>

// One open font file with the scaler's memory record, stream, font and rendering context.
class cKWFontFace
{
public:
    // Name ids of the name table.
    static constexpr Uint32 kNameFamily = 1;
    static constexpr Uint32 kNameSubfamily = 2;
    static constexpr Uint32 kNameFull = 4;
    // Face types.
    static constexpr Uint32 kFaceTrueType = 1;
    static constexpr Uint32 kFaceType1 = 2;

    cKWFontFace() = default;
    ~cKWFontFace();
    cKWFontFace(const cKWFontFace&) = delete;
    cKWFontFace& operator=(const cKWFontFace&) = delete;

    bool Open(const cIKWString& path);
    bool Close();
    bool IsOpen() const { return mpContext != nullptr; }
    // True when the name found is not empty. Family names lose a trailing style word, style
    // names what comes before it.
    bool GetName(cIKWString& out, Uint32 nameId);
    // Bit 0 bold, bit 1 italic.
    Uint32 GetStyle();
    bool IsFixedPitch() const { return mpContext && mpContext->isFixedPitch; }
    // The scaling at 72 dots per inch with hinting and embedded bitmaps; false after an error,
    // which closes the face.
    bool SetTransform(Sint32 matrix[4]);
    // 0 when the character has no glyph or after an error, which closes the face.
    Uint16 CharToGlyph(Uint32 character);
    // Through the scaler's encoding only; false after an error, which closes the face.
    bool HasGlyph(Uint32 character);
    // A Type 1 glyph by the character's glyph name, then by "uniXXXX"; 0 when none has one.
    Uint16 GlyphByName(Uint16 character);
    // The glyph's image into the context, monochrome (0) or coverage bytes (3); false after an
    // error, which closes the face. ReleaseGlyph lets the image go again.
    bool RenderGlyph(Uint16 glyph, Sint32 mode);
    void ReleaseGlyph();

    ScalerMemory* GetMemory() const { return mpMemory; }
    ScalerFont* GetFont() const { return mpFont; }
    ScalerContext* GetContext() const { return mpContext; }
    Uint32 GetFaceType() const { return mFaceType; }
    Uint16 GetRenderFlags() const { return mRenderFlags; }
    std::map<Uint16, Uint16>& NameGlyphs() { return mNameGlyphs; }

private:
    // After a scaler error the memory record and all made from it are already gone.
    void Forget();
    // Asks the scaler for one name; true when it found one.
    bool FetchName(Uint16 languageId, Uint16 nameId, bool anyEncoding);
    // The glyph of the character the Type 1 font's encoding gives the name.
    Uint16 _GlyphOfName(const char* name);

    ScalerMemory* mpMemory = nullptr;
    ScalerFont* mpFont = nullptr;
    ScalerContext* mpContext = nullptr;
    std::unique_ptr<cKWFontFileStream> mpFile;
    ScalerStream* mpStream = nullptr;
    // The face's bytes in memory: a TrueType face as its file holds them, so that outlines are
    // loaded straight from its glyph table; a Type 1 face converted from segments.
    std::vector<Uint8> mFaceData;
    Uint16 mRenderFlags = 0x0a;
    Uint32 mFaceType = 0;
    std::map<Uint16, Uint16> mNameGlyphs;
};
