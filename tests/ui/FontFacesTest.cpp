/*
 * Opens real fonts, plain, wrapped, damaged or renamed, and checks what a single face reports and
 * what a font manager registers from files and folders. Each test writes its copies into a scratch
 * folder, so the installed fonts are only read. The fixture adds the game and share folders and a
 * manager with one reference, which TearDown releases before the folder is removed.
 */
#include "tests/ui/FontFolderTestSupport.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/cKWFontFace.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr const char* kFacesDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kFacesDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A file that cannot be opened gives an empty vector rather than an error, which is why SetUp
// checks the paths first.
std::vector<Uint8> FacesRead(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The PFA text in one text segment and an end segment.
std::vector<Uint8> FacesSegmented(const std::vector<Uint8>& text)
{
    // The length goes in low byte first: 300 bytes give 44, 1, 0, 0.
    const Uint32 n = Uint32(text.size());
    std::vector<Uint8> bytes = {0x80, 1, Uint8(n), Uint8(n >> 8), Uint8(n >> 16), Uint8(n >> 24)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.insert(bytes.end(), {0x80, 3});
    return bytes;
}

class FontFaces : public cFontFolderTest
{
protected:
    void SetUp() override
    {
        for (const char* path : {FontSamples::kDejaVuSans, kFacesDejaVuBold, kFacesDejaVuMono,
                                 FontSamples::kNimbusSansType1})
            ASSERT_TRUE(std::filesystem::exists(path))
                << path << " is missing; install fonts-dejavu-core and fonts-urw-base35";
        cFontFolderTest::SetUp();
        std::filesystem::create_directories(folder / "game");
        std::filesystem::create_directories(folder / "share/fonts/truetype/extra");
        manager->AddRef();
        manager->Init();
    }
    void TearDown() override
    {
        manager->Release();
        cFontFolderTest::TearDown();
    }

    cKWFontManager* manager = new cKWFontManager;
};

TEST_F(FontFaces, FacesOpenByContentAndGiveTheirNamesAndStyle)
{
    const std::vector<Uint8> regular = FacesRead(FontSamples::kDejaVuSans);
    const std::vector<Uint8> type1 = FacesRead(FontSamples::kNimbusSansType1);
    // The wrapped fonts scramble either the first 100 bytes or the whole payload, so unscrambling
    // has to stop at the right byte. The last three are a font's first nine bytes, a font cut at
    // 4000 bytes and plain junk; they must fail without leaving a name or style.
    struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        bool opens;
        const char* family;
        Uint32 style, faceType;
        Uint16 flags;
    } cases[] = {
        {"plain.ttf", regular, true, "DejaVu Sans", 0, 1, 0x8a},
        {"bold.ttf", FacesRead(kFacesDejaVuBold), true, "DejaVu Sans", 1, 1, 0x8a},
        {"wrapped.qdf", FontWrapped(regular, 100, 0xa5), true, "DejaVu Sans", 0, 1, 0x8a},
        {"all.qdf", FontWrapped(regular, Uint32(regular.size()), 0x3c), true, "DejaVu Sans", 0,
         1, 0x8a},
        // The scaler decides the format, whatever the extension says.
        {"type1.ttf", type1, true, "Nimbus Sans", 0, 2, 0x0b},
        {"type1.pfb", FacesSegmented(type1), true, "Nimbus Sans", 0, 2, 0x0b},
        {"nine.ttf", std::vector<Uint8>(regular.begin(), regular.begin() + 9), false, "", 0, 0,
         0},
        {"cut.ttf", std::vector<Uint8>(regular.begin(), regular.begin() + 4000), false, "", 0, 0,
         0},
        {"junk.ttf", std::vector<Uint8>(3000, 'x'), false, "", 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        cKWFontFace face;
        ASSERT_EQ(face.Open(Write(c.name, c.bytes)), c.opens) << c.name;
        // Filled beforehand so that the comparison shows GetName sets the string also when the
        // face did not open.
        cPXString family("stale");
        EXPECT_EQ(face.GetName(family, cKWFontFace::kNameFamily), c.opens) << c.name;
        EXPECT_EQ(family, cPXString(c.family)) << c.name;
        EXPECT_EQ(face.GetStyle(), c.style) << c.name;
        if (c.opens)
        {
            EXPECT_EQ(face.GetFaceType(), c.faceType) << c.name;
            EXPECT_EQ(face.GetRenderFlags(), c.flags) << c.name;
        }
        EXPECT_TRUE(face.Close());
        EXPECT_FALSE(face.IsOpen());
    }
}

TEST_F(FontFaces, OpeningTwiceAndFailingAfterwardsLeaveNothingBehind)
{
    cKWFontFace face;
    const cPXString plain = Write("plain.ttf", FacesRead(FontSamples::kDejaVuSans));
    ASSERT_TRUE(face.Open(plain));
    ASSERT_TRUE(face.Open(plain));
    // A failed Open does not fall back to the font opened before it: the face ends up closed.
    EXPECT_FALSE(face.Open(Write("junk.ttf", std::vector<Uint8>(100, 0))));
    EXPECT_FALSE(face.IsOpen());
    EXPECT_FALSE(face.Open(cPXString((folder / "missing.ttf").string())));
}

TEST_F(FontFaces, AFileBeyondTheScalersRangeDoesNotOpen)
{
    // The content is a good font, so only the size can make it fail. The low 32 bits of that size
    // are 16, which a length cut to 32 bits would take for a tiny file.
    const cPXString path = Write("huge.ttf", FacesRead(FontSamples::kDejaVuSans));
    // Sparse: no disk is spent on it.
    std::filesystem::resize_file(path.c_str(), (Uint64(1) << 32) + 16);
    cKWFontFace face;
    EXPECT_FALSE(face.Open(path));
}

TEST_F(FontFaces, AddFontFileRegistersOnceWithTypeAndPitch)
{
    const cPXString mono = Write("game/mono.ttf", FacesRead(kFacesDejaVuMono));
    EXPECT_TRUE(manager->AddFontFile(mono));
    EXPECT_FALSE(manager->AddFontFile(mono)) << "a known path";
    EXPECT_FALSE(manager->AddFontFile(Write("game/junk.ttf", std::vector<Uint8>(64, 1))));
    EXPECT_FALSE(manager->AddFontFile(cPXString((folder / "game/none.ttf").string())));
    // Room for two faces, so an answer of 1 shows that the refused files added none.
    FontFaceInfo info[2];
    ASSERT_EQ(manager->GetFaces(info, 2), 1u);
    EXPECT_STREQ(info[0].name, "DejaVu Sans Mono");
    EXPECT_EQ(info[0].pitch, 2u);
    EXPECT_EQ(info[0].style, 0u);
    EXPECT_TRUE(manager->HasFamily(cPXString("dejavu sans mono"), 0, 0));
}

TEST_F(FontFaces, AddFontFolderCountsCapitalPfbTwice)
{
    const std::vector<Uint8> type1 = FacesSegmented(FacesRead(FontSamples::kNimbusSansType1));
    Write("game/a.ttf", FacesRead(FontSamples::kDejaVuSans));
    Write("game/b.ttf", FacesRead(kFacesDejaVuBold));
    Write("game/c.qdf", FontWrapped(FacesRead(kFacesDejaVuMono), 200, 9));
    Write("game/N.PFB", type1);
    Write("game/notes.txt", {'x'});
    Write("game/bad.otf", std::vector<Uint8>(50, 0));
    // The three fonts with small-letter names count once each and N.PFB twice, 3 + 2 = 5;
    // notes.txt and bad.otf add nothing. Registered faces stay at 4, asked for here without an
    // array to fill.
    EXPECT_EQ(manager->AddFontFolder(cPXString((folder / "game").string())), 5u);
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 4u);
    EXPECT_EQ(manager->AddFontFolder(cPXString((folder / "game").string() + "/")), 1u)
        << "known files do not count again; the capital PFB name still does";
}

TEST_F(FontFaces, TheSystemFolderAndBareNamesReachItsSubFolders)
{
    // Copied into a string, because setenv may invalidate the pointer getenv gave.
    const std::string saved = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    setenv("XDG_DATA_DIRS", (folder / "share").c_str(), 1);
    Write("share/fonts/truetype/extra/micross.ttf", FacesRead(FontSamples::kDejaVuSans));
    Write("share/fonts/truetype/extra/other.ttf", FacesRead(kFacesDejaVuBold));
    const std::filesystem::path home = std::filesystem::current_path();
    // The working folder holds no fonts, so a bare name has to be found through the data folder
    // set above.
    std::filesystem::current_path(folder / "game");

    // A second manager knows no files yet and so counts both; the first would leave out
    // micross.ttf as known.
    cKWFontManager* other = new cKWFontManager;
    other->AddRef();
    EXPECT_TRUE(manager->AddFontFile(cPXString("micross.ttf")));
    EXPECT_FALSE(manager->AddFontFile(cPXString("micross.ttf"))) << "found again, known";
    EXPECT_FALSE(manager->AddFontFile(cPXString("absent.ttf")));
    EXPECT_EQ(other->AddFontFolder(cPXString()), 2u);
    other->Release();

    FontFaceInfo info;
    ASSERT_EQ(manager->GetFaces(&info, 1), 1u);
    EXPECT_STREQ(info.name, "DejaVu Sans");
    // The working folder is left before TearDown deletes it, and the environment is put back for
    // the tests that follow.
    std::filesystem::current_path(home);
    setenv("XDG_DATA_DIRS", saved.c_str(), 1);
}

} // namespace
