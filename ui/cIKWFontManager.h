#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWGlyphRenderer;
class cIKWString;

constexpr Uint32 kKWFontManagerSysServiceID = 0x20673960;
constexpr Uint32 kKWIIDFontManager = 0x00673960;

// One face the font service knows, as it lists them.
struct FontFaceInfo
{
    static constexpr Uint32 kNameSize = 128;
    // Zero-filled, at most 127 characters.
    char name[kNameSize];
    // Bit 0 bold, bit 1 italic.
    Uint32 style;
    // 1 proportional, 2 fixed pitch.
    Uint32 pitch;
};
static_assert(sizeof(FontFaceInfo) == 136);

// The single entry point through which the rest of the system gets fonts. Style words: bit 0
// bold, bit 1 italic (the face's), bits 2 to 5 applied by the font object.
class cIKWFontManager : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SetDefaultEncoding(Uint32 encoding) = 0;
    // Kept with a reference and handed to every new font; may be null.
    virtual void SetGlyphRenderer(cIKWGlyphRenderer* renderer) = 0;
    virtual Uint32 SetDefaultRenderMode(Uint32 mode) = 0;
    // A null family sets the global range; low >= high removes the family's range.
    virtual void SetRenderModeSizeRange(Sint32 low, Sint32 high, const cIKWString* family) = 0;
    virtual cIKWFont* CreateFontOfKind(Uint32 pitch, Uint32 size, Uint32 style, Uint32 color,
                                       bool share) = 0;
    virtual cIKWFont* OpenFontFile(const cIKWString& path, Uint32 size, Uint32 style,
                                   bool share) = 0;
    virtual cIKWFont* CreateFont(const cIKWString& faceList, Uint32 pitch, Uint32 size,
                                 Uint32 style, bool share) = 0;
    virtual Uint32 ReleaseFont(cIKWFont* font) = 0;
    virtual bool AddFont(cIKWFont* font) = 0;
    // True when the file was registered as a face.
    virtual bool AddFontFile(const cIKWString& path) = 0;
    // The number of font files taken from the folder.
    virtual Uint32 AddFontFolder(const cIKWString& folder) = 0;
    virtual bool Reserved16(Uint32 value) = 0;
    // Forgets the family and drops its faces and their cached fonts; answers false.
    virtual bool RemoveFamily(const cIKWString& family) = 0;
    // Max 0 gives the number of faces; otherwise fills at most max records in path order.
    virtual Uint32 GetFaces(FontFaceInfo* out, Uint32 max) = 0;
    // Max 0 gives the number of cached fonts; the pointers stored carry no reference.
    virtual Uint32 GetFonts(cIKWFont** out, Uint32 max) = 0;
    virtual bool AddAlias(const cIKWString& replacement, const cIKWString& name) = 0;
    // Null entries of out are skipped.
    virtual Uint32 GetAliases(const cIKWString& replacement, cIKWString** out, Uint32 max) = 0;
    virtual bool HasFamily(const cIKWString& family, Uint32 ignored, Uint32 style) = 0;
    virtual bool FindAvailableAlias(const cIKWString& replacement, cIKWString& out) = 0;
};
