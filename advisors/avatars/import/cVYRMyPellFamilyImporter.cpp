/*
 * Offers the identities a resident can take, drawn from template exemplars and from the
 * "MyPells.dat" file in the resident folder, and writes that file by importing families from
 * another game's installation. Candidates are loaded on the first request and cached; a successful
 * import drops the cache so that the next request reads the new file. An import finds the
 * installation through the registry, walks its user folders, unscrambles each export and cuts a
 * portrait for each member. A member gets an entry only after its portrait has been written.
 */
#include "advisors/avatars/import/cVYRMyPellFamilyImporter.h"

#include "app/VYRRegistryHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cKWImageIO.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPixelFormat.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "util/PXFileSystem.h"
#include "util/PXText.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXFile.h"

namespace
{
const char* const kImportDataKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvor\\Pellstead\\PELLS_DATA";
const char* const kImportInstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvor\\Pellstead\\InstallPath";
const char* const kImportDataFile = "MyPells.dat";
constexpr Uint32 kImportZodiacGroup = 0x6a231eaa;
// The position in this table is the zodiac number that ZodiacIndexFromText returns and the import
// stores in "MyPells.dat", so reordering it changes the meaning of existing files.
constexpr Uint32 kImportZodiacTexts[12] = {
    0xea822e90, 0xca822e93, 0xca822e97, 0xaa822e9b, 0xca822ea4, 0xaa822ea8,
    0xca822eac, 0xca822eaf, 0xca822eb3, 0x6a822eb6, 0x6a822eb9, 0xea822ebd,
};
constexpr Uint32 kImportTemplateResourceType = 0x6534284a;
constexpr Uint32 kImportTemplateGroup = 0x6a297266;
constexpr Uint32 kImportTemplateExemplarType = 38;
constexpr Uint32 kImportExemplarTypeProperty = 0x10;
constexpr Uint32 kImportPortraitProperty = 0xea296f8d;
constexpr Uint32 kImportNameTextProperty = 0xca416b3f;
constexpr Uint32 kImportNameProperty = 0xea296f8f;
constexpr Uint32 kImportZodiacProperty = 0xea296f90;
constexpr Uint32 kImportGenderProperty = 0xea296f91;
constexpr Uint32 kImportGenderGroup = 0xea231e96;
constexpr Uint32 kImportGenderText = 0x6a7630c6;
constexpr Uint32 kImportAccessRead = 1;
constexpr Uint32 kImportAccessWrite = 2;
constexpr Uint32 kImportCreateNew = 1;
constexpr Uint32 kImportOpenExisting = 2;
constexpr Uint32 kImportShare = 1;
// "MyPells.dat" holds at most 255 * 2 + 3 bytes an entry; a file beyond this many is not ours.
constexpr Uint32 kImportMaxDataBytes = 64u << 20;

// Text that can't be converted is returned as it came, so callers need no failure path.
cPXString _ImportUTF8(const cPXString& text)
{
    cPXString out;
    if (!PXStringToUTF8(text, kPXEncodingCurrent, out))
        return text;
    return out;
}

// An empty folder counts as a failure, since _ImportPath would turn it into "/MyPells.dat", a path
// at the root.
bool _ImportResidentFolder(cPXString& out)
{
    cIVYRApp* app = VYRGetCachedApp();
    return app && app->GetMyPellFolder(out) && !out.IsEmpty();
}

// Either kind of trailing separator is accepted, so "C:\Data" and "C:\Data\" both lead to one
// separator before the name.
cPXString _ImportPath(const cPXString& folder, const char* name)
{
    cPXString path(folder);
    if (!path.EndsWith("/") && !path.EndsWith("\\"))
        path.Append('/');
    path.Append(name);
    return path;
}
} // namespace

bool cVYRMyPellFamilyImporter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWUnknown*>(this);
    // The caller receives its own reference and has to release it. When the interface is refused,
    // the out pointer is not written.
    AddRef();
    return true;
}

// ---- Candidates

void cVYRMyPellFamilyImporter::GetCandidates(std::vector<cVYRMyPellCandidate>& out)
{
    if (!mbLoaded)
    {
        _Load();
        // Set even when nothing was found, so an empty result is not searched for again on each
        // call.
        mbLoaded = 1;
    }
    out = mCandidates;
}

void cVYRMyPellFamilyImporter::_Load()
{
    // Both loaders append to the list, so it has to be emptied first. Templates come before
    // imported residents.
    mCandidates.clear();
    _LoadTemplates();
    _LoadImported();
}

void cVYRMyPellFamilyImporter::_LoadTemplates()
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources ||
        !resources->GetResourceKeyListByType(keys.AsOutParam(), kImportTemplateResourceType) ||
        !keys)
        return;
    // The lambda below captures nothing, so the manager and the target list reach it through the
    // context pointer.
    struct sVisit
    {
        cIKWPersistResourceManager* resources;
        std::vector<cVYRMyPellCandidate>* out;
    } visit{resources, &mCandidates};
    keys->ForEach(
        [](const cKWPersistResourceKey& key, void* context)
        {
            auto& [resources, out] = *static_cast<sVisit*>(context);
            cKWRefPtr<cIKWExemplar> exemplar;
            Uint32 type = 0;
            // The group is compared before the resource is fetched, so keys of other groups cost
            // no load.
            if (key.group != kImportTemplateGroup ||
                !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
                !exemplar)
                return;
            const cIKWPropertyHolder* set = exemplar->GetPropertySet();
            if (!GetPropertyUint32(set, kImportExemplarTypeProperty, type) ||
                type != kImportTemplateExemplarType)
                return;
            // A template carries a portrait id and leaves the picture file empty; an imported
            // candidate does the reverse. The properties read from here on are optional, and a
            // missing one does not drop the candidate.
            cVYRMyPellCandidate candidate;
            GetPropertyUint32(set, kImportPortraitProperty, candidate.portraitId);
            // The localized name is preferred, and the plain name property is read only when that
            // one can't be loaded.
            if (!cVYRLocalizedString::LoadFromProperty(candidate.displayName, set,
                                                       kImportNameTextProperty, nullptr))
                GetPropertyString(set, kImportNameProperty, candidate.displayName);
            bool gender = false;
            GetPropertyBool(set, kImportGenderProperty, gender);
            candidate.gender = gender ? 1 : 0;
            GetPropertyUint8(set, kImportZodiacProperty, candidate.zodiac);
            out->push_back(candidate);
        },
        &visit);
}

void cVYRMyPellFamilyImporter::_LoadImported()
{
    cPXString residents;
    if (!_ImportResidentFolder(residents))
        return;
    cPXFile file(_ImportPath(residents, kImportDataFile));
    if (!file.Open(kImportAccessRead, kImportOpenExisting, kImportShare))
        return;
    const Uint32 size = file.GetSize();
    std::vector<Uint8> bytes;
    // An oversized file is not read at all, and a failed read empties the buffer again. In both
    // cases the parser sees fewer than four bytes and adds nothing.
    if (size <= kImportMaxDataBytes)
    {
        bytes.resize(size);
        if (!bytes.empty() && !file.ReadExact(bytes.data(), size))
            bytes.clear();
    }
    file.Close();
    VYRReadMyPellsData(bytes.data(), bytes.size(), mCandidates);
}

// ---- Import

bool cVYRMyPellFamilyImporter::FindPellsteadFolder()
{
    // The data key is tried first and the install key only if that fails. On failure the member is
    // emptied, so a path from an earlier call is not left behind.
    cPXString folder;
    if (!VYRReadRegistryPath(kImportDataKey, folder) &&
        !VYRReadRegistryPath(kImportInstallKey, folder))
    {
        mPellsteadFolder = "";
        return false;
    }
    mPellsteadFolder = _ImportUTF8(folder);
    if (PXDirectoryExists(mPellsteadFolder))
        return true;
    mPellsteadFolder = "";
    return false;
}

bool cVYRMyPellFamilyImporter::ImportPellsteadFamilies(Uint32& imported)
{
    imported = 0;
    if (!FindPellsteadFolder())
        return false;
    cPXString residents;
    if (!_ImportResidentFolder(residents) ||
        (!PXDirectoryExists(residents) && !PXCreateDirectoryTree(residents)))
        return false;
    // The magic is written low byte first, the order in which VYRReadMyPellsData puts it together.
    std::vector<Uint8> entries = {
        static_cast<Uint8>(kVYRMyPellsMagic), static_cast<Uint8>(kVYRMyPellsMagic >> 8),
        static_cast<Uint8>(kVYRMyPellsMagic >> 16), static_cast<Uint8>(kVYRMyPellsMagic >> 24)};
    // Opened before any family is processed, so a resident folder that can't be written ends the
    // import before portraits are made.
    cPXFile data(_ImportPath(residents, kImportDataFile));
    if (!data.Open(kImportAccessWrite, kImportCreateNew, kImportShare) ||
        !data.WriteExact(entries.data(), static_cast<Uint32>(entries.size())))
        return false;
    // The magic is already in the file; the buffer now collects entries only, or the final write
    // would repeat it.
    entries.clear();
    cPXString folder;
    for (Uint32 n = 1; n <= kMaxPlayerFolders; ++n)
    {
        if (n == 1)
            folder.Sprintf("%s%sUserData", mPellsteadFolder.c_str(), "/");
        else
            folder.Sprintf("%s%sUserData%u", mPellsteadFolder.c_str(), "/", n);
        // The folders are "UserData", "UserData2", "UserData3" and so on. The first gap ends the
        // walk: without "UserData2", "UserData3" is not visited.
        if (!PXDirectoryExists(folder))
            break;
        _ImportFolder(folder, residents, entries, imported);
    }
    const bool written =
        entries.empty() || data.WriteExact(entries.data(), static_cast<Uint32>(entries.size()));
    data.Close();
    // An import that yields no member reports false too, and the cached candidates then stay as
    // they are.
    if (imported == 0 || !written)
        return false;
    if (mbLoaded)
    {
        mCandidates.clear();
        mbLoaded = 0;
    }
    return true;
}

void cVYRMyPellFamilyImporter::_ImportFolder(const cPXString& folder, const cPXString& residents,
                                             std::vector<Uint8>& entries, Uint32& imported)
{
    cPXString genderWord;
    cVYRLocalizedString::Load(genderWord, kImportGenderGroup, kImportGenderText, nullptr);
    const cPXString exports = _ImportPath(folder, "Export");
    cPXDirectoryIterator files(exports, cPXString("*.pub"));
    std::vector<cPXString> names;
    files.FindNextFile(names);
    for (const cPXString& name : names)
    {
        const cPXString source = _ImportPath(exports, name.c_str());
        cPXString twin(source);
        // Removes the four characters of ".pub", which the search pattern puts at the end of the
        // name: "Smith.pub" gets the twin "Smith.ini".
        twin.Resize(twin.size() - 4);
        twin.Append(".ini");
        if (!VYRUnscrambleExportFile(source, twin))
            continue;
        cPXString text;
        {
            // The inner block ends the file object's life before the twin is deleted further down.
            cPXFile file(twin);
            if (file.Open(kImportAccessRead, kImportOpenExisting, kImportShare))
            {
                std::string bytes(file.GetSize(), '\0');
                // The text is set only after a complete read. Otherwise it stays empty, and the
                // family then has no web pages and is passed over.
                if (bytes.empty() ||
                    file.ReadExact(bytes.data(), static_cast<Uint32>(bytes.size())))
                    text = bytes;
                file.Close();
            }
        }
        const sVYRFamilyText family = VYRReadFamilyText(text);
        // Without this key there is no path to the face pictures, so the whole family yields no
        // entries.
        if (family.hasWebPages)
        {
            cPXString faces = _ImportPath(folder, "Web Pages");
            // The full path has the form "Web Pages", then the family's own folder, then
            // "FamilyGFX"; member 3 uses "family3_face.jpg" inside it.
            faces = _ImportPath(faces, _ImportUTF8(family.webPages).c_str());
            faces = _ImportPath(faces, "FamilyGFX");
            const cPXString familyName = _ImportUTF8(family.familyName);
            for (const sVYRFamilyMember& member : family.members)
            {
                cPXString face;
                face.Sprintf("%s/family%u_face.jpg", faces.c_str(), member.number);
                const cPXString first = _ImportUTF8(member.name);
                // This name goes into the entry without an extension, while the file on disk gets
                // ".bmp"; the reader adds the same extension back.
                const cPXString picture = VYRFamilyPictureName(first, member.guid);
                cPXString portrait = _ImportPath(residents, picture.c_str());
                portrait.Append(".bmp");
                // Skipping here, before the entry is appended, keeps entries without a picture out
                // of the data file. A flat or too small face ends up here as well.
                if (!MakeFaceThumbnail(face, portrait))
                    continue;
                cPXString fullName(first);
                fullName.Append(' ');
                fullName.Append(familyName.c_str());
                // The exported word is compared with the game's localized gender text; anything
                // that doesn't match gives 0.
                const Uint8 gender = _ImportUTF8(member.gender).IsEqual(genderWord, false) ? 1 : 0;
                VYRAppendMyPellsEntry(entries, fullName, gender,
                                      ZodiacIndexFromText(_ImportUTF8(member.zodiac)), picture);
                ++imported;
            }
        }
        // The twin only carries the unscrambled text for this round, and it is removed even when
        // the family gave no entries.
        PXDeleteFile(twin);
    }
}

bool cVYRMyPellFamilyImporter::MakeFaceThumbnail(const cPXString& source,
                                                 const cPXString& destination)
{
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    cKWRefPtr<cIKWBitmap> read;
    if (!io || !io->ReadFromPathNew(source, read.AsOutParam(), kKWPixelFormat_A8R8G8B8) || !read)
        return false;
    cKWPixelFormat format;
    read->GetPixelFormat(format);
    // A second kind of bitmap is tried when the first can't be made. It takes the format of the
    // picture just read.
    cKWRefPtr<cIKWBitmap> made = KWNewBitmap();
    if (!made)
        made = KWNewImageBitmap();
    if (!made || !made->Create(kVYRPortraitWidth, kVYRPortraitHeight, format))
        return false;
    // Pixels are split by the bitmap itself and repacked as 0x00RRGGBB, so the cutting code does
    // not depend on how the bitmap stores its colours.
    sVYRFacePicture face;
    face.width = static_cast<Sint32>(read->GetWidth());
    face.height = static_cast<Sint32>(read->GetHeight());
    face.pixels.reserve(static_cast<size_t>(face.width) * static_cast<size_t>(face.height));
    for (Sint32 y = 0; y < face.height; ++y)
        for (Sint32 x = 0; x < face.width; ++x)
        {
            Uint8 red = 0, green = 0, blue = 0;
            read->SplitColor(read->GetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y)), red,
                             green, blue);
            face.pixels.push_back(Uint32{red} << 16 | Uint32{green} << 8 | blue);
        }
    sVYRFacePicture portrait;
    // Nothing has been written to the destination yet, so a rejected face leaves no file.
    if (!VYRCutFacePortrait(face, portrait))
        return false;
    for (Sint32 y = 0; y < portrait.height; ++y)
        for (Sint32 x = 0; x < portrait.width; ++x)
        {
            const Uint32 pixel = portrait.pixels[static_cast<size_t>(y) * portrait.width + x];
            // The colour is packed again by the target bitmap: the key colour 0x00ff00ff goes in
            // as red 255, green 0 and blue 255.
            made->SetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y),
                           made->MakeColor(static_cast<Uint8>(pixel >> 16),
                                           static_cast<Uint8>(pixel >> 8),
                                           static_cast<Uint8>(pixel)));
        }
    return io->WriteToPath(destination, made.get(), 100);
}

// The text must already be in lower case, as VYRReadFamilyText leaves it, because only the
// localized sign is lowered here.
Uint8 cVYRMyPellFamilyImporter::ZodiacIndexFromText(const cPXString& text)
{
    cPXString sign;
    for (Uint8 index = 0; index < 12; ++index)
    {
        sign = "";
        // A sign whose text can't be loaded is passed over, so it can't be taken for a match.
        if (!cVYRLocalizedString::Load(sign, kImportZodiacGroup, kImportZodiacTexts[index],
                                       nullptr))
            continue;
        sign.MakeLower();
        if (sign.size() == text.size() && sign.IsEqual(text.c_str(), true))
            return index;
    }
    // An unknown sign gives 0, the same value as a match on the first sign, so the caller can't
    // tell the two apart.
    return 0;
}
