/*
 * Follows family members from exported files to avatar candidates. A scrambled export is turned
 * into an ini file beside it, its text is read into members, each member's face picture is cut to
 * a small portrait, and an entry is added to MyPells.dat, from which the candidates are read. The
 * first tests check these steps one by one on bytes, text and pixels, and the later ones run the
 * whole importer on folders made for the test. Registry values, pictures and data files lie under
 * a temporary root that is removed afterwards.
 */
#include "advisors/avatars/import/VYRFamilyFiles.h"
#include "advisors/avatars/import/cVYRMyPellFamilyImporter.h"
#include "app/VYRRegistryHelpers.h"
#include "app/VYRServiceCache.h"
#include "framework/cKWCOM.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "resdb/cKWPixelFormat.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWTextResource.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/city/ListingResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string S(const cPXString& text)
{
    return text.c_str();
}

// The bytes are chained: the first is combined with the seed, and each later one with the
// scrambled byte before it, not with its plain value. The reader must therefore keep the byte as
// it stood in the file for undoing the next one.
std::vector<Uint8> ScrambleFamily(const std::string& text)
{
    std::vector<Uint8> bytes(text.begin(), text.end());
    Uint8 previous = kVYRFamilyExportSeed;
    for (Uint8& byte : bytes)
    {
        byte = static_cast<Uint8>(byte ^ previous);
        previous = byte;
    }
    // The trailer the export carries after its text.
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<Uint8>& bytes)
{
    // The parent folders are made first, as opening a file does not create them. An existing file
    // is replaced, and the stream closes at the end of its statement, so the bytes are on disk for
    // the next call.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Reads in binary mode so that the comparison sees the exact bytes. A file that cannot be opened
// gives an empty string.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The count is far above the three members present. Bob has no guid and is left out, and the third
// member's name holds path characters. Ann's guid 43 is 2b in hexadecimal, which appears in her
// picture's file name.
const char* const kSmithFamily = "[FamilyDescription]\n"
                                 "WebPages = smith_home/\n"
                                 "[FamilyInfo]\n"
                                 "pells_family_nummembers = 1000\n"
                                 "pells_family_name = Smith\n"
                                 "pells_familymember1_name = Ann\n"
                                 "pells_familymember1_gender = Female\n"
                                 "pells_familymember1_zodiac = LEO\n"
                                 "pells_familymember1_guid = 43\n"
                                 "pells_familymember2_name = Bob\n"
                                 "pells_familymember2_gender = Male\n"
                                 "pells_familymember2_zodiac = Virgo\n"
                                 "pells_familymember3_name = ../../evil\n"
                                 "pells_familymember3_gender = Male\n"
                                 "pells_familymember3_zodiac = aries\n"
                                 "pells_familymember3_guid = 7\n";

// Lists the test's exemplars and loads the resources added, as a segment would hold them.
class cImportResources final : public cListingResources
{
public:
    bool LoadResource(const cKWPersistResourceKey& key, Uint32 iid, void** out, Uint32 extra1,
                      Uint32 extra2) override
    {
        // The resources are already in memory, so loading is answered by the same lookup as
        // getting, with the arguments passed on unchanged.
        return GetResource(key, iid, out, extra1, extra2);
    }
};

// An app whose resident folder is the test's.
class cImportApp : public cAdvisorTestApp
{
public:
    bool GetMyPellFolder(cIKWString& out) override
    {
        // An empty folder is still written out, but the answer is then false.
        out.FromChar(folder.c_str());
        return !folder.empty();
    }
    std::string folder;
};

class MyPellFamilyImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        root = fs::temp_directory_path() / ("vh_family_" + std::to_string(getpid()));
        // A run that was broken off may have left a folder with the same id, so it is cleared
        // before use.
        fs::remove_all(root);
        fs::create_directories(root / "config");
        const char* before = std::getenv("XDG_CONFIG_HOME");
        // Kept apart from the text, because a variable that is set but empty must be restored
        // differently from one that was not set.
        hadConfig = before != nullptr;
        if (before)
            configBefore = before;
        // Settings stored below this folder land in the test's root, so the user's own are neither
        // read nor changed.
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        // The closing slash matters, since file names are put straight behind the folder.
        app.folder = (root / "MyPell/").string();
        KWSetFrameWork(&frameWork);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        // The framework and the app have to be set before this call, because the cache is filled
        // from them.
        CacheAppServices();
    }
    void TearDown() override
    {
        // The cache goes first, while the framework and the app it was filled from are still set.
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        // Only tests that add a template have this service, and it must be removed while the
        // framework is still the current one.
        if (resources)
            frameWork.RemoveSystemService(resources);
        KWSetFrameWork(nullptr);
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", configBefore.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root);
    }
    void SetFolder(const char* value, const fs::path& path)
    {
        // The value name becomes the last part of the path, so one key can hold both InstallPath
        // and PELLS_DATA.
        std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvor\\Pellstead\\";
        key += value;
        ASSERT_TRUE(VYRWriteRegistryPath(key.c_str(), cPXString(path.string().c_str())));
    }

    // A resident template exemplar of the type and group given.
    void AddTemplate(Uint32 group, Uint32 instance, Uint32 type, const char* name)
    {
        // The service is made once, by the first template of a test. Tests without templates run
        // with no resource service.
        if (!resources)
        {
            resources = new cImportResources();
            frameWork.AddSystemService(resources);
        }
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, group, instance);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // The template test reads these back from the candidate: the instance as its portraitId,
        // the name as its displayName, true as gender 1 and 9 as its zodiac. The type under 0x10
        // decides whether the exemplar is taken at all.
        SetPropertyUint32(set, 0x10, type);
        SetPropertyUint32(set, 0xea296f8d, instance);
        SetPropertyString(set, 0xea296f8f, cPXString(name));
        SetPropertyBool(set, 0xea296f91, true);
        SetPropertyUint8(set, 0xea296f90, 9);
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        // Adding the resource makes it loadable by key, and this entry makes it show up when the
        // resources are listed.
        resources->keys.push_back(key);
    }

    cKWFrameWork frameWork;
    // Stays null until AddTemplate is called, so a test that adds its own resources has to call
    // that first.
    cKWRefPtr<cImportResources> resources;
    fs::path root;
    cImportApp app;
    bool hadConfig = false;
    std::string configBefore;
};

TEST_F(MyPellFamilyImportTest, ExportFilesUnscrambleIntoTheirIniText)
{
    const fs::path source = root / "family.pub";
    const fs::path twin = root / "family.ini";
    WriteBytes(source, ScrambleFamily(kSmithFamily));
    ASSERT_TRUE(VYRUnscrambleExportFile(cPXString(source.c_str()), cPXString(twin.c_str())));
    EXPECT_EQ(ReadText(twin), kSmithFamily) << "the four trailing bytes are not text";

    // The last four bytes are the trailer, so a shorter file is refused. Exactly four bytes are
    // accepted and leave no text.
    const std::vector<std::pair<std::vector<Uint8>, bool>> cases = {
        {{}, false}, {{1, 2, 3}, false}, {{1, 2, 3, 4}, true}};
    for (const auto& [bytes, ok] : cases)
    {
        WriteBytes(source, bytes);
        EXPECT_EQ(VYRUnscrambleExportFile(cPXString(source.c_str()), cPXString(twin.c_str())), ok)
            << bytes.size();
    }
    EXPECT_FALSE(
        VYRUnscrambleExportFile(cPXString((root / "none.pub").c_str()), cPXString(twin.c_str())));
}

TEST_F(MyPellFamilyImportTest, MembersWithAllFourKeysAreRead)
{
    // The text is read unscrambled here, so this test depends on the reader alone. Zodiac texts
    // come out in lower case, LEO as leo, and a member needs name, gender, zodiac and guid to be
    // kept.
    const sVYRFamilyText family = VYRReadFamilyText(cPXString(kSmithFamily));
    EXPECT_TRUE(family.hasWebPages);
    EXPECT_EQ(S(family.webPages), "smith_home") << "one trailing slash is dropped";
    EXPECT_EQ(S(family.familyName), "Smith");
    // A count above the members present reads only those; Bob has no guid.
    ASSERT_EQ(family.members.size(), 2u);
    EXPECT_EQ(S(family.members[0].name), "Ann");
    EXPECT_EQ(S(family.members[0].zodiac), "leo");
    EXPECT_EQ(family.members[0].guid, 43u);
    // The third member is second in the list but keeps number 3, because the leaving out of Bob
    // must not shift the numbers.
    EXPECT_EQ(family.members[1].number, 3u) << "the face picture keeps the member's number";

    // The member below is complete, so only the count can be the reason that none is read: zero, a
    // negative number and text that is no number all give an empty list.
    for (const char* count : {"0", "-3", "junk"})
    {
        const std::string text =
            std::string("[FamilyInfo]\npells_family_nummembers = ") + count +
            "\npells_familymember1_name = A\npells_familymember1_gender = "
            "M\npells_familymember1_zodiac = z\npells_familymember1_guid = 1\n";
        EXPECT_TRUE(VYRReadFamilyText(cPXString(text.c_str())).members.empty()) << count;
    }
    EXPECT_FALSE(VYRReadFamilyText(cPXString("[FamilyInfo]\n")).hasWebPages);
}

TEST_F(MyPellFamilyImportTest, FirstNamesBecomeFileNamesInsideTheResidentFolder)
{
    // Letters, digits, spaces, hyphens and underscores stay, while each dot and slash becomes one
    // underscore. The six characters of ../../ therefore turn into six underscores, and the name
    // can no longer lead out of the folder.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Ann", "Ann"},
        {"Mary-Jo Lee_2", "Mary-Jo Lee_2"},
        {"../../evil", "______evil"},
        {"a/b\\c", "a_b_c"},
        {"..", "__"},
        {"", ""},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(S(VYRFamilyFileName(cPXString(name))), file) << name;
    // The guid is written in lower-case hexadecimal, which keeps members with the same first name
    // apart.
    EXPECT_EQ(S(VYRFamilyPictureName(cPXString("Ann"), 0x2B)), "Ann_2b");
}

TEST_F(MyPellFamilyImportTest, MyPellsDataReadsBackCompleteEntries)
{
    // The four bytes stand at the start of the file, and the reader takes no entries without them.
    // The append function adds entries only, so the caller puts them there.
    std::vector<Uint8> bytes = {0xaa, 0xe4, 0x32, 0x4a};
    VYRAppendMyPellsEntry(bytes, cPXString("Ann Smith"), 7, 4, cPXString("Ann_2b"));
    VYRAppendMyPellsEntry(bytes, cPXString("Bob Smith"), 0, 11, cPXString("Bob_1"));
    std::vector<cVYRMyPellCandidate> read;
    VYRReadMyPellsData(bytes.data(), bytes.size(), read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(S(read[0].displayName), "Ann Smith");
    // The extension is not in the stored text, which is Ann_2b; the reader adds it.
    EXPECT_EQ(S(read[0].pictureFile), "Ann_2b.bmp");
    EXPECT_EQ(read[0].portraitId, 0u);
    EXPECT_EQ(read[0].gender, 1) << "any gender byte but 0 reads as 1";
    EXPECT_EQ(read[1].zodiac, 11);

    // Cut anywhere inside the second entry, only the first stays.
    const size_t first = 4 + 1 + 9 + 2 + 1 + 6;
    for (size_t size = first; size < bytes.size(); ++size)
    {
        read.clear();
        VYRReadMyPellsData(bytes.data(), size, read);
        EXPECT_EQ(read.size(), 1u) << size;
    }
    // Changing one bit of the first byte is enough to have the whole file refused, although both
    // entries are intact.
    bytes[0] ^= 1;
    read.clear();
    VYRReadMyPellsData(bytes.data(), bytes.size(), read);
    EXPECT_TRUE(read.empty()) << "another magic";
}

TEST_F(MyPellFamilyImportTest, FlatFacesGiveNoPortrait)
{
    struct sCase
    {
        Uint32 other;
        bool flat;
    };
    // A channel may differ by 10 in either direction and the face still counts as flat. 0x1a2a3a
    // is 10 above 0x102030 in all three channels and 0x06203a is 10 below in red and 10 above in
    // blue. Red 0x1b is 11 above, and blue 0x1f is 17 below, so these two are not flat.
    const sCase cases[] = {
        {0x102030, true}, {0x1a2a3a, true}, {0x1b2030, false}, {0x10201f, false}, {0x06203a, true}};
    for (const sCase& entry : cases)
    {
        sVYRFacePicture face{50, 50, std::vector<Uint32>(2500, 0x102030)};
        // Index 2499 is the last of the 2500 pixels, so the check has to go through the whole
        // picture to find the difference.
        face.pixels[49 * 50 + 49] = entry.other;
        EXPECT_EQ(VYRIsFlatFace(face), entry.flat) << std::hex << entry.other;
        sVYRFacePicture portrait;
        EXPECT_EQ(VYRCutFacePortrait(face, portrait), !entry.flat);
    }
}

TEST_F(MyPellFamilyImportTest, PortraitIsCutAtFiveTwoWithKeyedCorners)
{
    // This is the smallest face that holds the portrait: 5 + 36 columns and 2 + 41 rows.
    sVYRFacePicture face{41, 43, {}};
    for (Sint32 y = 0; y < 43; ++y)
        for (Sint32 x = 0; x < 41; ++x)
            face.pixels.push_back(static_cast<Uint32>(y << 8 | x));
    sVYRFacePicture portrait;
    ASSERT_TRUE(VYRCutFacePortrait(face, portrait));
    ASSERT_EQ(portrait.pixels.size(), 36u * 41u);
    // Portrait pixel (10, 10) comes from column 10 + 5 = 15 and row 10 + 2 = 12 of the face.
    EXPECT_EQ(portrait.pixels[10 * 36 + 10], static_cast<Uint32>(12 << 8 | 15));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {35, 1}, {0, 40}, {34, 40}})
        EXPECT_EQ(portrait.pixels[y * 36 + x], 0x00ff00ffu) << x << "," << y;
    // Pixel (2, 2) lies just inside the cut corner and keeps its face colour, taken from column 7
    // and row 4.
    EXPECT_EQ(portrait.pixels[2 * 36 + 2], static_cast<Uint32>(4 << 8 | 7));

    // One column fewer leaves 35 behind the offset of 5, and the portrait needs 36.
    face.width = 40;
    EXPECT_FALSE(VYRCutFacePortrait(face, portrait)) << "too narrow to hold the portrait";
}

TEST_F(MyPellFamilyImportTest, PellsteadFolderComesFromTheRegistry)
{
    cKWRefPtr<cVYRMyPellFamilyImporter> importer(new cVYRMyPellFamilyImporter());
    EXPECT_FALSE(importer->FindPellsteadFolder());
    // Starts at 5 so that the 0 below shows the count being reset even when the import fails.
    Uint32 imported = 5;
    EXPECT_FALSE(importer->ImportPellsteadFamilies(imported));
    EXPECT_EQ(imported, 0u);
    EXPECT_FALSE(fs::exists(root / "MyPell" / "MyPells.dat")) << "untouched without a folder";

    SetFolder("InstallPath", root / "Pellstead");
    EXPECT_FALSE(importer->FindPellsteadFolder()) << "the folder does not exist";
    // A registry value that names a missing folder must not be kept as the result.
    EXPECT_TRUE(importer->GetPellsteadFolder().IsEmpty());
    fs::create_directories(root / "Pellstead");
    EXPECT_TRUE(importer->FindPellsteadFolder());
    EXPECT_EQ(S(importer->GetPellsteadFolder()), (root / "Pellstead").string());
    // InstallPath is still set and its folder exists, so this shows that PELLS_DATA comes first
    // when both can be used.
    SetFolder("PELLS_DATA", root / "Data");
    fs::create_directories(root / "Data");
    EXPECT_TRUE(importer->FindPellsteadFolder());
    EXPECT_EQ(S(importer->GetPellsteadFolder()), (root / "Data").string());
}

TEST_F(MyPellFamilyImportTest, ImportRewritesMyPellsDataAndRemovesTheIniTwins)
{
    const fs::path data = root / "Pellstead";
    SetFolder("PELLS_DATA", data);
    WriteBytes(data / "UserData" / "Export" / "smith.pub", ScrambleFamily(kSmithFamily));
    // The third folder is not searched without the second.
    WriteBytes(data / "UserData3" / "Export" / "jones.pub", ScrambleFamily(kSmithFamily));
    // The old content does not start with the four expected bytes. The import does not add to it
    // but writes the file anew, which leaves just the start bytes when no member comes in.
    WriteBytes(root / "MyPell" / "MyPells.dat", {1, 2, 3, 4, 5, 6});

    cKWRefPtr<cVYRMyPellFamilyImporter> importer(new cVYRMyPellFamilyImporter());
    Uint32 imported = 0;
    // No face picture can be cut, so no member comes in.
    EXPECT_FALSE(importer->ImportPellsteadFamilies(imported));
    EXPECT_EQ(imported, 0u);
    EXPECT_EQ(ReadText(root / "MyPell" / "MyPells.dat"), std::string("\xaa\xe4\x32\x4a"));
    // The ini file is only needed while the export is read, so it is gone afterwards even though
    // nothing was imported.
    EXPECT_FALSE(fs::exists(data / "UserData" / "Export" / "smith.ini"));
    EXPECT_FALSE(fs::exists(data / "UserData3" / "Export" / "jones.ini"));
}

// The faces of a family as the family program leaves them: JPEG files made by our writer.
class FamilyFaces
{
public:
    FamilyFaces()
    {
        // The COM object in place before is remembered so that the destructor can put it back. The
        // new one must be current before the director is added, and the bitmaps and the picture
        // reader depend on both.
        mComBefore = KWGetCOM();
        KWSetCOM(&mCom);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        mIO.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    }
    ~FamilyFaces() { KWSetCOM(mComBefore); }

    bool Write(const fs::path& path, bool flat)
    {
        fs::create_directories(path.parent_path());
        const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
        cKWRefPtr<cIKWBitmap> bitmap;
        made->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
        if (!bitmap->Create(48, 48, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
            return false;
        // The slanted picture stores five times the column in red and five times the row in green,
        // so a pixel's colour tells its position. The largest value is 47 * 5 = 235 and fits a
        // byte. The flat one has a single colour throughout.
        for (Uint32 y = 0; y < 48; ++y)
            for (Uint32 x = 0; x < 48; ++x)
                bitmap->SetPixel(x, y, flat ? 0xFF406080u
                                            : 0xFF000000u | (x * 5) << 16 | (y * 5) << 8 | 0x80);
        return mIO->WriteToPath(cPXString(path.c_str()), bitmap.get(), 100);
    }

    cKWRefPtr<cIKWBitmap> Read(const fs::path& path)
    {
        // Stays empty when the file cannot be read, so callers test the result before they use it.
        cKWRefPtr<cIKWBitmap> bitmap;
        mIO->ReadFromPathNew(cPXString(path.c_str()), bitmap.AsOutParam(),
                             kKWPixelFormat_A8R8G8B8);
        return bitmap;
    }

private:
    // Declared before mIO and therefore destroyed after it, so the picture reader is released
    // while this object still exists.
    cKWCOM mCom;
    cIKWCOM* mComBefore = nullptr;
    cKWRefPtr<cKWImageIO> mIO;
};

TEST_F(MyPellFamilyImportTest, FacesBecomeKeyedPortraits)
{
    FamilyFaces faces;
    const fs::path face = root / "faces" / "face.jpg";
    ASSERT_TRUE(faces.Write(face, false));
    const fs::path portrait = root / "faces" / "portrait.bmp";
    ASSERT_TRUE(cVYRMyPellFamilyImporter::MakeFaceThumbnail(cPXString(face.c_str()),
                                                            cPXString(portrait.c_str())));
    const cKWRefPtr<cIKWBitmap> cut = faces.Read(portrait);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetWidth(), 36u);
    EXPECT_EQ(cut->GetHeight(), 41u);
    // These are three pixels at each of the four corners. They are compared exactly because the
    // key colour is painted after the JPEG was decoded. The mask leaves out the alpha byte.
    for (const auto& [x, y] : std::vector<std::pair<Uint32, Uint32>>{
             {0, 0}, {1, 0}, {0, 1}, {34, 0}, {35, 0}, {35, 1}, {0, 39}, {0, 40}, {1, 40},
             {35, 39}, {35, 40}, {34, 40}})
        EXPECT_EQ(cut->GetPixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
    // Inside, the face as cut at (5, 2), within what the compression changes.
    const Uint32 inside = cut->GetPixel(10, 20);
    // Portrait pixel (10, 20) comes from column 15 and row 22 of the face, so red should be near
    // 75 and green near 110.
    EXPECT_NEAR(static_cast<int>(inside >> 16 & 0xFF), 15 * 5, 6);
    EXPECT_NEAR(static_cast<int>(inside >> 8 & 0xFF), 22 * 5, 6);
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 0x80, 6);

    const fs::path flat = root / "faces" / "flat.jpg";
    // A flat face is refused before a file is made, so no empty portrait remains in the folder.
    ASSERT_TRUE(faces.Write(flat, true));
    EXPECT_FALSE(cVYRMyPellFamilyImporter::MakeFaceThumbnail(
        cPXString(flat.c_str()), cPXString((root / "faces" / "none.bmp").c_str())));
    EXPECT_FALSE(fs::exists(root / "faces" / "none.bmp"));
    EXPECT_FALSE(cVYRMyPellFamilyImporter::MakeFaceThumbnail(
        cPXString((root / "faces" / "missing.jpg").c_str()), cPXString(portrait.c_str())));
}

TEST_F(MyPellFamilyImportTest, ImportedMembersGetTheirPortraits)
{
    FamilyFaces faces;
    const fs::path data = root / "Pellstead";
    SetFolder("PELLS_DATA", data);
    WriteBytes(data / "UserData" / "Export" / "smith.pub", ScrambleFamily(kSmithFamily));
    // The path is put together from the family's data: smith_home is its WebPages value and the 1
    // in the file name is Ann's number. The third member has no such picture, so only one member
    // is imported.
    ASSERT_TRUE(faces.Write(
        data / "UserData" / "Web Pages" / "smith_home" / "FamilyGFX" / "family1_face.jpg", false));
    cKWRefPtr<cVYRMyPellFamilyImporter> importer(new cVYRMyPellFamilyImporter());
    Uint32 imported = 0;
    EXPECT_TRUE(importer->ImportPellsteadFamilies(imported));
    EXPECT_EQ(imported, 1u);
    // The portrait lies in the app's own folder, under the name made from first name and guid, and
    // the entry in the data file points to the same name.
    const cKWRefPtr<cIKWBitmap> cut = faces.Read(root / "MyPell" / "Ann_2b.bmp");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetWidth(), 36u);
    std::vector<cVYRMyPellCandidate> read;
    const std::string bytes = ReadText(root / "MyPell" / "MyPells.dat");
    VYRReadMyPellsData(reinterpret_cast<const Uint8*>(bytes.data()), bytes.size(), read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(S(read[0].pictureFile), "Ann_2b.bmp");
}

TEST_F(MyPellFamilyImportTest, CandidatesAreReadOnceFromMyPellsData)
{
    std::vector<Uint8> bytes = {0xaa, 0xe4, 0x32, 0x4a};
    VYRAppendMyPellsEntry(bytes, cPXString("Ann Smith"), 1, 4, cPXString("Ann_2b"));
    WriteBytes(root / "MyPell" / "MyPells.dat", bytes);
    cKWRefPtr<cVYRMyPellFamilyImporter> importer(new cVYRMyPellFamilyImporter());
    // The list starts with three blank entries, so a size of 1 afterwards shows that the call
    // replaces the content and does not add to it.
    std::vector<cVYRMyPellCandidate> candidates(3);
    importer->GetCandidates(candidates);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(S(candidates[0].pictureFile), "Ann_2b.bmp");
    EXPECT_TRUE(importer->IsLoaded());
    // With the file gone, the second call can only answer from what the importer holds in memory.
    fs::remove(root / "MyPell" / "MyPells.dat");
    importer->GetCandidates(candidates);
    EXPECT_EQ(candidates.size(), 1u) << "the list is kept";
}
TEST_F(MyPellFamilyImportTest, ZodiacTextsNameTheirRowOfTheTable)
{
    // This is called for the resource service it creates; the template itself plays no part in
    // this test.
    AddTemplate(0x6a297266, 0x11, 38, "Greta");
    // The rows of the table are tied to resource instances, not to the order of adding: these
    // three are added one after another but must be found as rows 0, 4 and 11.
    const std::vector<std::pair<Uint32, const char*>> signs = {
        {0xea822e90, "Aries"}, {0xca822ea4, "Leo"}, {0xea822ebd, "Pisces"}};
    for (const auto& [instance, name] : signs)
    {
        cKWRefPtr<cKWTextResource> text(new cKWTextResource());
        text->FromChar(name);
        ASSERT_TRUE(resources->AddResourceWithKey(
            cKWPersistResourceKey(kKWTextResourceType, 0x6a231eaa, instance),
            static_cast<cKWPersistResourceBase*>(text.get())));
    }
    // The whole text must match, so le does not find Leo. Unknown and empty texts give 0, the same
    // answer as for aries.
    const std::vector<std::pair<const char*, Uint8>> cases = {
        {"aries", 0}, {"leo", 4}, {"pisces", 11}, {"ophiuchus", 0}, {"le", 0}, {"", 0}};
    for (const auto& [text, index] : cases)
        EXPECT_EQ(cVYRMyPellFamilyImporter::ZodiacIndexFromText(cPXString(text)), index) << text;
    // The reader lower-cases the member's text, so any letter case finds its sign.
    const sVYRFamilyText family = VYRReadFamilyText(cPXString(kSmithFamily));
    EXPECT_EQ(cVYRMyPellFamilyImporter::ZodiacIndexFromText(family.members[0].zodiac), 4);
}

TEST_F(MyPellFamilyImportTest, TemplatesComeBeforeTheImportedMembers)
{
    // Only this template has both the right group and the right type. Each of the next two differs
    // in one of them and must be left out.
    AddTemplate(0x6a297266, 0x11, 38, "Greta");
    AddTemplate(0x12345678, 0x12, 38, "OtherGroup");
    AddTemplate(0x6a297266, 0x13, 37, "OtherType");
    std::vector<Uint8> bytes = {0xaa, 0xe4, 0x32, 0x4a};
    VYRAppendMyPellsEntry(bytes, cPXString("Ann Smith"), 0, 4, cPXString("Ann_2b"));
    WriteBytes(root / "MyPell" / "MyPells.dat", bytes);
    cKWRefPtr<cVYRMyPellFamilyImporter> importer(new cVYRMyPellFamilyImporter());
    std::vector<cVYRMyPellCandidate> candidates;
    importer->GetCandidates(candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(S(candidates[0].displayName), "Greta");
    EXPECT_EQ(candidates[0].portraitId, 0x11u);
    EXPECT_EQ(candidates[0].gender, 1);
    EXPECT_EQ(candidates[0].zodiac, 9);
    // A template is shown by its portraitId and has no picture file. With an imported member it is
    // the other way round: a file name, and a portraitId of 0.
    EXPECT_TRUE(candidates[0].pictureFile.IsEmpty());
    EXPECT_EQ(S(candidates[1].displayName), "Ann Smith");
}
} // namespace
