#pragma once

#include "util/cIKWUnknown.h"

class cIKWGlyphRenderer;
class cIKWString;

constexpr Uint32 kKWFontManagerServiceID = 0x20673960;
constexpr Uint32 kKWIIDFontManager = 0x00673960;

// One face the font service knows, as it lists them.
struct FontFaceInfo
{
    static constexpr Uint32 kNameSize = 128;
    // Zero-terminated, at most 127 characters.
    char name[kNameSize];
    Uint8 reserved[8];
};
static_assert(sizeof(FontFaceInfo) == 136);

// The font service's operations that the application's set-up uses.
class cIKWFontManager : public cIKWUnknown
{
public:
    // The number of font files taken from the folder.
    virtual Uint32 AddFontFolder(const cIKWString& folder) = 0;
    // True when the file was accepted.
    virtual bool AddFontFile(const cIKWString& path) = 0;
    // Fills at most max records; the count filled.
    virtual Uint32 GetFaces(FontFaceInfo* out, Uint32 max) = 0;
    // Remembers the lower-cased name as excluded and drops every cached face of that name.
    virtual void ExcludeFace(const cIKWString& name) = 0;
    // Every glyph run of the fonts goes through the renderer from now on; it is kept with a
    // reference and may be null.
    virtual void SetGlyphRenderer(cIKWGlyphRenderer* renderer) = 0;
};
