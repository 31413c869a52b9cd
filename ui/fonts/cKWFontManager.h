#pragma once

#include "framework/cIKWSystemService.h"
#include "ui/cIKWFontManager.h"
#include "ui/fonts/cIKWFont.h"
#include "util/cPXString.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

constexpr Sint32 kKWFontManagerPriority = 900000;

// One registered font file: its cached font objects and what the file says of its face.
struct FontFaceEntry
{
    // Each font holds one reference of the cache, with the style it was asked for under.
    std::vector<std::pair<cIKWFont*, Uint32>> fonts;
    cPXString family;
    Uint32 style = 0;
    Uint32 pitch = 1;
    Uint32 fileType = 0;
};

// The font service. Both interfaces share one object and one reference count, so the service
// part answers the manager's id and the other way round.
class cKWFontManager : public cIKWFontManager, public cIKWSystemService
{
public:
    cKWFontManager();
    ~cKWFontManager() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool SetDefaultEncoding(Uint32 encoding) override;
    void SetGlyphRenderer(cIKWGlyphRenderer* renderer) override;
    Uint32 SetDefaultRenderMode(Uint32 mode) override;
    void SetRenderModeSizeRange(Sint32 low, Sint32 high, const cIKWString* family) override;
    cIKWFont* CreateFontOfKind(Uint32 pitch, Uint32 size, Uint32 style, Uint32 color,
                               bool share) override;
    cIKWFont* OpenFontFile(const cIKWString& path, Uint32 size, Uint32 style, bool share) override;
    cIKWFont* CreateFont(const cIKWString& faceList, Uint32 pitch, Uint32 size, Uint32 style,
                         bool share) override;
    Uint32 ReleaseFont(cIKWFont* font) override;
    bool AddFont(cIKWFont* font) override;
    bool AddFontFile(const cIKWString& path) override;
    Uint32 AddFontFolder(const cIKWString& folder) override;
    bool Reserved16(Uint32) override { return false; }
    bool RemoveFamily(const cIKWString& family) override;
    Uint32 GetFaces(FontFaceInfo* out, Uint32 max) override;
    Uint32 GetFonts(cIKWFont** out, Uint32 max) override;
    bool AddAlias(const cIKWString& replacement, const cIKWString& name) override;
    Uint32 GetAliases(const cIKWString& replacement, cIKWString** out, Uint32 max) override;
    bool HasFamily(const cIKWString& family, Uint32 ignored, Uint32 style) override;
    bool FindAvailableAlias(const cIKWString& replacement, cIKWString& out) override;

    Uint32 GetServiceID() const override { return mServiceID; }
    void SetServiceID(Uint32 serviceId) override { mServiceID = serviceId; }
    Sint32 GetServicePriority() const override { return kKWFontManagerPriority; }
    bool IsServiceRunning() const override { return true; }
    void SetServiceRunning(bool) override {}
    bool OnIdle(Uint32) override { return true; }
    bool OnTick(Uint32) override { return false; }
    Sint32 GetServiceIdlePriority() const override { return kKWFontManagerPriority; }

    // 0 not recognised, 1 TrueType, 2 Type 1, 4 collection or OpenType: by extension first,
    // then by the first 32 bytes.
    static Uint32 DetectFontFileType(const cIKWString& path);

    // Read by the matching and by tests.
    Uint32 GetDefaultRenderMode() const { return mDefaultRenderMode; }
    Uint32 GetDefaultEncoding() const { return mDefaultEncoding; }
    cIKWGlyphRenderer* GetGlyphRenderer() const { return mpGlyphRenderer; }
    std::pair<Uint32, Uint32> GetSizeRange() const { return {mSizeRangeLow, mSizeRangeHigh}; }
    // Null when the family has no range of its own.
    const std::pair<Uint32, Uint32>* FindFaceSizeRange(const cPXString& family) const;
    const std::vector<cPXString>& GetFilePatterns() const { return mFilePatterns; }
    bool IsKnownFamily(const cPXString& lowerFamily) const
    {
        return mKnownFamilies.count(lowerFamily) != 0;
    }
    // Inserts the entry under the path and makes its family known.
    void RegisterFace(const cPXString& path, FontFaceEntry entry);

private:
    // Releases the cache's reference of every font of the entry.
    static void ReleaseFonts(FontFaceEntry& entry);
    // A face entry with the open font's family, style and pitch and no fonts.
    static FontFaceEntry _EntryOf(cIKWFont* font);
    // Replaces a lower-cased name that is no known family by the replacements it is an alias
    // of, in key order, each taking the name as the one before left it.
    void _ApplyAliases(cPXString& name) const;
    // 1 inside the global size range or the family's, else the default.
    Uint32 _RenderModeFor(cIKWFont* font, Uint32 size) const;

    bool mbInitialised = false;
    Uint32 mRefCount = 0;
    Uint32 mServiceID = kKWFontManagerSysServiceID;
    Uint32 mDefaultRenderMode = 0;
    Uint32 mSizeRangeLow = 0;
    Uint32 mSizeRangeHigh = 0;
    Uint32 mDefaultEncoding = 8;
    cIKWGlyphRenderer* mpGlyphRenderer = nullptr;
    std::set<cPXString> mKnownFamilies;
    // No operation reads it yet; the matching may come to prefer these faces.
    std::map<Uint32, cPXString> mDefaultFaces;
    std::map<cPXString, FontFaceEntry> mFaces;
    std::map<cPXString, std::vector<cPXString>> mAliases;
    std::vector<cPXString> mFilePatterns;
    std::map<cPXString, std::pair<Uint32, Uint32>> mFaceSizeRanges;
};
