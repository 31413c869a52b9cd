/*
 * Keeps a registry of font files by path and hands out font objects made from them. Files enter by
 * name, by folder scan or with an already open font; each entry records family, style and pitch,
 * and holds the fonts cached for that file. A request by name list or by pitch is scored against
 * the entries, and the best one is served from the cache or opened. The cache owns one reference
 * to each font it holds, apart from those of the callers. The set of known families, in lower
 * case, steers aliases and family queries and is updated together with the registry.
 */
#include "ui/fonts/cKWFontManager.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWCOM.h"
#include "platform/PXPlatformShell.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontFace.h"
#include "util/PXFields.h"
#include "util/PXFileSystem.h"
#include "util/PXMemory.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

// Known families and requested names are both brought to this form, so that plain string
// comparison ignores case between them.
cPXString FontManagerLower(const cIKWString& text)
{
    cPXString lower(text);
    lower.MakeLower();
    return lower;
}

bool FontManagerEndsInSeparator(const cPXString& folder)
{
    // An empty folder counts as having no separator, and either kind of slash is accepted.
    return !folder.IsEmpty() && (folder.EndsWith("/") || folder.EndsWith("\\"));
}

// The system keeps its faces in sub-folders of its font folder: the first file of the name
// found there, depth first; else the name in the font folder itself.
cPXString FontManagerSystemFontPath(const cPXString& name)
{
    const cPXString folder(PXPlatformGetFontsFolder());
    const cPXString direct = folder + name;
    // Only a bare name is looked for deeper, and never as a wildcard pattern.
    if (name.IsEmpty() || PXFileExists(direct) || name.Find("/", 0) >= 0 ||
        name.Find("*", 0) >= 0 || name.Find("?", 0) >= 0)
        return direct;
    // The name itself serves as the search pattern, which is why names with wildcards have been
    // turned away above.
    cPXDirectoryIterator search(folder, name);
    std::vector<cPXString> paths;
    search.CollectFiles(folder, paths, true);
    return paths.empty() ? direct : paths.front();
}

} // namespace

// Folder scans go through these patterns in this order; "*.tt?" covers both .ttf and .ttc.
cKWFontManager::cKWFontManager()
    : mFilePatterns{cPXString("*.tt?"), cPXString("*.pfb"), cPXString("*.qdf"),
                    cPXString("*.otf")}
{
}

cKWFontManager::~cKWFontManager()
{
    // Shutdown returns at once if it has already run, so an explicit call before destruction does
    // no harm.
    Shutdown();
}

cIKWUnknown* cKWFontManager::Create()
{
    // The object starts with a count of 0; whoever receives it takes the first reference.
    return static_cast<cIKWFontManager*>(new cKWFontManager);
}

bool cKWFontManager::QueryInterface(Uint32 iid, void** out)
{
    // The unknown id yields the font manager's pointer, so that the object shows one identity
    // whichever interface was asked. An id not listed leaves *out untouched and adds no reference.
    if (iid == kKWUnknownIID || iid == kKWIIDFontManager)
        *out = static_cast<cIKWFontManager*>(this);
    else if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cKWFontManager::AddRef()
{
    // Services are looked up from any thread.
    return PXAtomicAdd(&mRefCount, 1);
}

Uint32 cKWFontManager::Release()
{
    // The last reference deletes the object without lowering the count, and so does a release
    // before any reference was taken.
    if (mRefCount > 1)
        return PXAtomicAdd(&mRefCount, -1);
    delete this;
    return 0;
}

bool cKWFontManager::Init()
{
    // A second call changes nothing; after Shutdown, which clears the flag, the table is filled
    // anew.
    if (mbInitialised)
        return true;
    const std::pair<Uint32, const char*> defaults[] = {
        {5, "Times New Roman"}, {9, "Arial"}, {6, "Courier New"}, {10, "Lucida Console"}};
    for (const auto& [number, name] : defaults)
        mDefaultFaces[number] = name;
    mbInitialised = true;
    return true;
}

// Fonts that callers still hold live on after this; the list is cleared because its pointers no
// longer stand for a reference.
void cKWFontManager::ReleaseFonts(FontFaceEntry& entry)
{
    for (auto& [font, style] : entry.fonts)
        font->Release();
    entry.fonts.clear();
}

bool cKWFontManager::Shutdown()
{
    if (!mbInitialised)
        return true;
    // The references must be given back before the map is cleared, since the entries hold plain
    // pointers. Size ranges, render mode, default encoding and file patterns outlast a shutdown.
    for (auto& [path, entry] : mFaces)
        ReleaseFonts(entry);
    mFaces.clear();
    mDefaultFaces.clear();
    mKnownFamilies.clear();
    mAliases.clear();
    // Gives back the manager's reference to the renderer.
    SetGlyphRenderer(nullptr);
    mbInitialised = false;
    return true;
}

bool cKWFontManager::SetDefaultEncoding(Uint32 encoding)
{
    // Takes effect on fonts opened from now on; OpenFontFile passes it on before opening, and
    // cached fonts are not revisited.
    mDefaultEncoding = encoding;
    return true;
}

void cKWFontManager::SetGlyphRenderer(cIKWGlyphRenderer* renderer)
{
    // The new reference is taken before the old one is dropped, so that setting the same renderer
    // again cannot destroy it in between.
    if (renderer)
        renderer->AddRef();
    if (mpGlyphRenderer)
        mpGlyphRenderer->Release();
    mpGlyphRenderer = renderer;
}

Uint32 cKWFontManager::SetDefaultRenderMode(Uint32 mode)
{
    // The value returned is the new mode, not the one it replaces.
    mDefaultRenderMode = mode;
    return mode;
}

void cKWFontManager::SetRenderModeSizeRange(Sint32 low, Sint32 high, const cIKWString* family)
{
    // Without a family the global range is set as given. Low above high, such as 10 and 5, makes a
    // range that no size meets. For a family, low must be below high; any other pair removes its
    // range. A range already stored stays until it is removed, since emplace does not overwrite.
    if (!family)
    {
        mSizeRangeLow = static_cast<Uint32>(low);
        mSizeRangeHigh = static_cast<Uint32>(high);
    }
    else if (low < high)
        mFaceSizeRanges.emplace(cPXString(*family),
                                std::pair(static_cast<Uint32>(low), static_cast<Uint32>(high)));
    else
        mFaceSizeRanges.erase(cPXString(*family));
}

const std::pair<Uint32, Uint32>* cKWFontManager::FindFaceSizeRange(const cPXString& family) const
{
    // The family is looked up as spelled, without lower-casing. The pointer returned leads into
    // the map and holds until that family's range is erased.
    const auto found = mFaceSizeRanges.find(family);
    return found == mFaceSizeRanges.end() ? nullptr : &found->second;
}

Uint32 cKWFontManager::DetectFontFileType(const cIKWString& given)
{
    const cPXString path(given);
    cPXString extension;
    PXGetPathExtension(path, extension);
    extension.MakeLower();
    // A known extension settles the type without opening the file, so the result says nothing
    // about whether the file exists or is sound.
    if (extension == cPXString(".ttf"))
        return 1;
    if (extension == cPXString(".ttc") || extension == cPXString(".otf"))
        return 4;
    if (extension == cPXString(".pfb"))
        return 2;

    cPXFile file;
    char head[32];
    // A file shorter than 32 bytes cannot fill the buffer and counts as not recognised.
    if (!file.Open(path, kPXFileAccessRead) || !file.ReadExact(head, sizeof(head)))
        return 0;
    const std::string_view text(head, sizeof(head));
    // Searched for anywhere in the buffer, because the binary form of a Type 1 font puts a segment
    // header before this text.
    if (text.find("%!PS") != std::string_view::npos)
        return 2;
    // The length is given explicitly: the literal starts with a zero byte and would otherwise make
    // an empty view.
    if (text.substr(0, 4) == std::string_view("\0\1\0\0", 4))
        return 1;
    if (text.substr(0, 4) == "ttcf")
        return 4;
    return 0;
}

namespace
{

// Bounds the array of names that CreateFont splits a request into.
constexpr Uint32 kFontManagerMaxNames = 32;

// The score of a face against a request: lower is better.
Uint32 FontManagerScore(const FontFaceEntry& face, const cPXString* names, Uint32 count,
                        Uint32 pitch, Uint32 faceStyle)
{
    // A name match costs 0 or 2, no match 32, a wrong pitch 4 and a wrong style 8 or 16. Pitch
    // counts only when no names are given. A second name in the right style (2) thus beats the
    // first name in a wrong one (8), and the worst named match (18) still beats any unnamed face
    // (32).
    Uint32 score = 0;
    if (count > 0)
    {
        const cPXString family = FontManagerLower(face.family);
        score = 32;
        for (Uint32 i = 0; i < count; ++i)
            if (family == names[i])
            {
                // All names after the first cost the same, so their order among themselves does
                // not matter.
                score = i == 0 ? 0 : 2;
                break;
            }
    }
    else if (face.pitch != pitch)
        score = 4;
    // Style bits the face has beyond the request cost more than missing ones: asked for 1, a face
    // of 3 costs 16; asked for 3, a face of 1 costs 8.
    if (face.style != faceStyle)
        score += (face.style & ~faceStyle) ? 16 : 8;
    return score;
}

cIKWFont* FontManagerFindCached(const FontFaceEntry& face, Uint32 size, Uint32 style)
{
    // Compares the full style the font was requested under, including the bits that matching
    // leaves out, not the style of the face.
    for (const auto& [font, cachedStyle] : face.fonts)
        if (cachedStyle == style && font->GetSize() == size)
        {
            // This reference belongs to the caller; the cache keeps its own.
            font->AddRef();
            return font;
        }
    return nullptr;
}

} // namespace

void cKWFontManager::_ApplyAliases(cPXString& name) const
{
    // The break leaves just the inner loop, so later replacements see the new name. With "helv" as
    // an alias of "Arial", a request for "helv" becomes "arial", unless a family "helv" is
    // registered; once the name is a known family, no further alias touches it.
    for (const auto& [replacement, names] : mAliases)
        for (const cPXString& alias : names)
            if (alias.IsEqual(name, false) && !mKnownFamilies.count(name))
            {
                name = FontManagerLower(replacement);
                break;
            }
}

cIKWFont* cKWFontManager::CreateFont(const cIKWString& faceList, Uint32 pitch, Uint32 size,
                                     Uint32 style, bool share)
{
    const cPXString list = FontManagerLower(faceList);
    cPXString names[kFontManagerMaxNames];
    // Passed in as the room in the array and read afterwards as the number of names found.
    Uint32 count = kFontManagerMaxNames;
    // More names than there is room for: the first ones are kept.
    PXSplitQuotedFields(list.c_str(), list.size(), ',', names, count);
    // An empty list splits into one empty name. It must count as no name, or pitch would be left
    // out of the score.
    if (count == 1 && names[0].IsEmpty())
        count = 0;
    // Bits 2 to 5 take no part in matching but stay in the style for caching and opening: 0x05 is
    // matched as 0x01.
    const Uint32 faceStyle = style & ~0x3cu;
    for (Uint32 i = count; i-- > 0;)
        _ApplyAliases(names[i]);

    // Above the highest possible score of 48, so any registered face can win, even one that
    // matches no name.
    Uint32 best = 1000;
    const std::pair<const cPXString, FontFaceEntry>* bestFace = nullptr;
    for (const auto& face : mFaces)
    {
        const Uint32 score = FontManagerScore(face.second, names, count, pitch, faceStyle);
        // On equal scores the first face in path order stays.
        if (score < best)
        {
            best = score;
            bestFace = &face;
        }
    }
    // Reached only when no face is registered.
    if (!bestFace)
        return nullptr;
    if (share)
        if (cIKWFont* cached = FontManagerFindCached(bestFace->second, size, style))
            return cached;
    return OpenFontFile(bestFace->first, size, style, share);
}

cIKWFont* cKWFontManager::CreateFontOfKind(Uint32 pitch, Uint32 size, Uint32 style, Uint32 color,
                                           bool share)
{
    // The empty list makes pitch and style decide alone.
    cIKWFont* font = CreateFont(cPXString(), pitch, size, style, share);
    if (font)
        font->SetColor(color, kKWFontColorUnset);
    return font;
}

Uint32 cKWFontManager::_RenderModeFor(cIKWFont* font, Uint32 size) const
{
    // Both bounds are inclusive. While both are still 0 no font falls in the range, because
    // OpenFontFile turns away size 0.
    if (mSizeRangeLow <= size && size <= mSizeRangeHigh)
        return 1;
    cPXString family;
    font->GetFamilyName(family);
    const std::pair<Uint32, Uint32>* range = FindFaceSizeRange(family);
    if (range && range->first <= size && size <= range->second)
        return 1;
    return mDefaultRenderMode;
}

cIKWFont* cKWFontManager::OpenFontFile(const cIKWString& given, Uint32 size, Uint32 style,
                                       bool share)
{
    cPXString path(given);
    // A path that exists as given is used as it stands; otherwise the name is sought in the
    // system's fonts.
    if (!PXFileExists(path))
        path = FontManagerSystemFontPath(path);
    if (size == 0)
        return nullptr;
    // Looked up under the resolved path, so that a bare name and its full path share one entry.
    const auto face = mFaces.find(path);
    if (share && face != mFaces.end())
        if (cIKWFont* cached = FontManagerFindCached(face->second, size, style))
            return cached;

    cIKWFont* font = nullptr;
    cIKWCOM* com = KWGetCOM();
    void* made = nullptr;
    if (com && com->GetClassObject(kKWCLSIDFont, kKWIIDFont, &made))
        font = static_cast<cIKWFont*>(made);
    else
    {
        font = new cKWFont;
        // Brings the new object to one reference, so that both ways of making a font leave the
        // same count for the steps below.
        font->AddRef();
    }
    // The path, size, style, encoding and renderer are set before Open, the render mode after it,
    // because choosing that mode needs the family name of the opened font.
    font->SetFilePath(path);
    font->SetSize(size);
    font->SetStyle(style, true);
    font->SetEncoding(mDefaultEncoding);
    font->SetGlyphRenderer(mpGlyphRenderer);
    if (!font->Open())
    {
        // Gives up the creation's reference; nothing has been cached yet.
        font->Release();
        return nullptr;
    }
    font->SetRenderMode(_RenderModeFor(font, size));
    if (share)
    {
        // The creation's reference becomes the cache's.
        if (face != mFaces.end())
            face->second.fonts.emplace_back(font, style);
        else
        {
            // A file that was not registered before becomes a face here, so later requests by name
            // can find it too.
            FontFaceEntry entry = _EntryOf(font);
            entry.fonts.emplace_back(font, style);
            RegisterFace(path, std::move(entry));
        }
    }
    // The caller's reference. A new shared font ends with two, the cache's and the caller's; an
    // unshared one drops the creation's below and ends with one.
    font->AddRef();
    if (!share)
        font->Release();
    return font;
}

FontFaceEntry cKWFontManager::_EntryOf(cIKWFont* font)
{
    // The font must already be open. The file type stays 0, since it is not asked for here.
    FontFaceEntry entry;
    font->GetFamilyName(entry.family);
    entry.style = font->GetStyle();
    entry.pitch = font->GetPitch();
    return entry;
}

Uint32 cKWFontManager::ReleaseFont(cIKWFont* font)
{
    // A font that no entry holds is left alone and the result is 0.
    Uint32 result = 0;
    for (auto& [path, entry] : mFaces)
        for (auto it = entry.fonts.begin(); it != entry.fonts.end();)
        {
            if (it->first != font)
            {
                ++it;
                continue;
            }
            // Drops the caller's reference. If one remains it is the cache's, which is dropped as
            // well and the font leaves the entry: with two callers the count goes from 3 to 2 and
            // the font stays, with one it goes from 2 to 1 and then out.
            result = font->Release();
            if (result == 1)
            {
                result = font->Release();
                it = entry.fonts.erase(it);
            }
            else
                ++it;
        }
    return result;
}

bool cKWFontManager::AddFont(cIKWFont* font)
{
    if (!font)
        return false;
    cPXString path;
    font->GetFilePath(path);
    const auto face = mFaces.find(path);
    if (face == mFaces.end())
    {
        FontFaceEntry entry = _EntryOf(font);
        // The cache takes its own reference; the caller keeps the one it has.
        font->AddRef();
        entry.fonts.emplace_back(font, font->GetStyle());
        RegisterFace(path, std::move(entry));
        return true;
    }
    // For a known file the size alone decides: a second font of the same size is refused whatever
    // its style.
    const Uint32 size = font->GetSize();
    for (const auto& [cached, style] : face->second.fonts)
        if (cached->GetSize() == size)
            return false;
    font->AddRef();
    face->second.fonts.emplace_back(font, font->GetStyle());
    return true;
}

bool cKWFontManager::AddFontFile(const cIKWString& given)
{
    cPXString path(given);
    // Tested before the disk is touched, and again below once the path has been resolved to
    // another.
    if (mFaces.count(path))
        return false;
    if (!PXFileExists(path))
    {
        path = FontManagerSystemFontPath(path);
        if (!PXFileExists(path) || mFaces.count(path))
            return false;
    }
    cKWFontFace face;
    if (!face.Open(path))
        return false;
    // The entry starts without cached fonts; the first shared request opens one.
    FontFaceEntry entry;
    entry.fileType = DetectFontFileType(path);
    face.GetName(entry.family, cKWFontFace::kNameFamily);
    entry.style = face.GetStyle();
    entry.pitch = face.IsOpen() && face.GetContext()->isFixedPitch ? 2 : 1;
    // A face without a family name could not be matched by name, so it is not registered.
    if (entry.family.IsEmpty())
        return false;
    RegisterFace(path, std::move(entry));
    return true;
}

Uint32 cKWFontManager::AddFontFolder(const cIKWString& given)
{
    cPXString folder(given);
    const bool system = folder.IsEmpty();
    if (system)
        folder = PXPlatformGetFontsFolder();
    if (!FontManagerEndsInSeparator(folder))
        folder.Append('/');
    Uint32 count = 0;
    for (const cPXString& pattern : mFilePatterns)
    {
        cPXDirectoryIterator search(folder, pattern);
        std::vector<cPXString> paths;
        // The system folder is searched with its sub-folders, a given folder by itself.
        if (system)
            search.CollectFiles(folder, paths, true);
        else
        {
            // This listing yields bare names, so the folder is put in front; that is why it must
            // end in a separator.
            search.ListFiles(paths);
            for (cPXString& name : paths)
                name = folder + name;
        }
        for (const cPXString& path : paths)
        {
            cPXString name;
            PXGetPathFileName(path, name, true);
            if (name.Find(".PFB", 0) >= 0)
                ++count;
            if (AddFontFile(path))
                ++count;
        }
    }
    return count;
}

void cKWFontManager::RegisterFace(const cPXString& path, FontFaceEntry entry)
{
    // The family is read before the entry is moved away. The path must be new, as the callers
    // check: emplace would keep the old entry and drop the given one along with the pointers to
    // its fonts.
    mKnownFamilies.insert(FontManagerLower(entry.family));
    mFaces.emplace(path, std::move(entry));
}

bool cKWFontManager::RemoveFamily(const cIKWString& family)
{
    mKnownFamilies.erase(FontManagerLower(family));
    for (auto it = mFaces.begin(); it != mFaces.end();)
    {
        if (it->second.family.IsEqual(family, false))
        {
            // Must come before the erase, which would lose the pointers without giving back their
            // references.
            ReleaseFonts(it->second);
            it = mFaces.erase(it);
        }
        else
            ++it;
    }
    return false;
}

Uint32 cKWFontManager::GetFaces(FontFaceInfo* out, Uint32 max)
{
    // With a max of 0 the caller learns the number of faces, and out is not touched.
    if (max == 0)
        return static_cast<Uint32>(mFaces.size());
    Uint32 count = 0;
    for (auto it = mFaces.begin(); it != mFaces.end() && count < max; ++it, ++count)
    {
        FontFaceInfo& info = out[count];
        // Zeroing first ends the name with a null, since at most kNameSize - 1 bytes are copied;
        // longer names are cut.
        std::memset(&info, 0, sizeof(info));
        const cPXString& family = it->second.family;
        std::memcpy(info.name, family.data(),
                    std::min<Uint32>(family.size(), FontFaceInfo::kNameSize - 1));
        info.style = it->second.style;
        info.pitch = it->second.pitch;
    }
    return count;
}

Uint32 cKWFontManager::GetFonts(cIKWFont** out, Uint32 max)
{
    Uint32 count = 0;
    for (const auto& [path, entry] : mFaces)
        for (const auto& [font, style] : entry.fonts)
        {
            // A max of 0 counts without writing. A result equal to a nonzero max can mean that
            // more fonts exist. The pointers written carry no added reference.
            if (max != 0 && count == max)
                return count;
            if (max != 0)
                out[count] = font;
            ++count;
        }
    return count;
}

bool cKWFontManager::AddAlias(const cIKWString& replacement, const cIKWString& name)
{
    // Requests for the name will be turned into the replacement. The same name added twice is
    // stored twice.
    mAliases[cPXString(replacement)].emplace_back(name);
    return true;
}

Uint32 cKWFontManager::GetAliases(const cIKWString& replacement, cIKWString** out, Uint32 max)
{
    const auto found = mAliases.find(cPXString(replacement));
    if (found == mAliases.end())
        return 0;
    const Uint32 count = std::min(static_cast<Uint32>(found->second.size()), max);
    // A null slot is skipped but still counted, so positions in out match those in the list.
    for (Uint32 i = 0; i < count; ++i)
        if (out[i])
            out[i]->FromChar(found->second[i].c_str(), found->second[i].size());
    return count;
}

bool cKWFontManager::HasFamily(const cIKWString& family, Uint32, Uint32 style)
{
    const cPXString lower = FontManagerLower(family);
    if (!mKnownFamilies.count(lower))
        return false;
    // The two low bits must match exactly: a family registered only with style 1 is not found for
    // style 0.
    const Uint32 faceStyle = style & 3;
    for (const auto& [path, entry] : mFaces)
        if (entry.style == faceStyle && FontManagerLower(entry.family) == lower)
            return true;
    return false;
}

bool cKWFontManager::FindAvailableAlias(const cIKWString& replacement, cIKWString& out)
{
    const auto found = mAliases.find(cPXString(replacement));
    if (found == mAliases.end())
        return false;
    // Takes the first alias, in the order added, that has a face of style 0; out is unchanged if
    // there is none.
    for (const cPXString& alias : found->second)
        if (HasFamily(alias, 0, 0))
        {
            out.FromChar(alias.c_str(), alias.size());
            return true;
        }
    return false;
}
