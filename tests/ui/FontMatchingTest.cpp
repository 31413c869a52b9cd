/*
 * Checks which face the manager picks for a request and who owns the resulting font, using real
 * font files. The fixture copies DejaVu faces under new family names into a test folder, so that a
 * case can register just the faces it needs. Tests then go through CreateFont, OpenFontFile or
 * AddFont and identify the result by its file name, pointer or reference count. Shared fonts live
 * in the manager's cache and go back through ReleaseFont or Release; unshared ones belong to the
 * caller.
 */
#include "framework/KWLog.h"
#include "tests/simulation/KeptLog.h"
#include "tests/ui/FontFolderTestSupport.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* kMatchDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kMatchDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Name tables store big-endian UTF-16, so each character becomes a zero byte and its own: "Ar"
// gives 00 41 00 72. This fits plain ASCII names.
FontSamples::cBytes MatchUtf16(const std::string& text)
{
    FontSamples::cBytes bytes;
    for (char c : text)
        bytes.insert(bytes.end(), {0, Uint8(c)});
    return bytes;
}

// The font file with a name table of its own: the family and the subfamily.
FontSamples::cBytes MatchRenamed(const char* source, const std::string& family,
                                 const std::string& subfamily)
{
    // The source must be an intact single-font sfnt file, because the offsets and lengths in its
    // directory are used as they stand.
    const FontSamples::cBytes file = FontSamples::ReadFile(source);
    const auto u16 = [&file](size_t at) { return Uint32(file[at]) << 8 | file[at + 1]; };
    // sfnt numbers are big-endian, so the first two bytes form the high half.
    const auto u32 = [&u16](size_t at) { return u16(at) << 16 | u16(at + 2); };
    FontSamples::cTables tables;
    for (Uint32 i = 0, count = u16(4); i < count; ++i)
    {
        // The directory follows a 12-byte header in records of 16 bytes: the tag at 0, the offset
        // at 8 and the length at 12. Record 2 starts at 12 + 32 = 44.
        const size_t record = 12 + 16 * size_t(i);
        const Uint32 offset = u32(record + 8);
        const Uint32 length = u32(record + 12);
        tables.push_back({u32(record), FontSamples::cBytes(file.begin() + offset,
                                                           file.begin() + offset + length)});
    }
    // Platform 3, encoding 1 and language 0x409 mean Windows, Unicode and US English. Name 1 is
    // the family and name 2 the subfamily. The other tables keep their bytes, so the outlines
    // remain those of the source.
    FontSamples::SetTable(tables, FontSamples::Tag("name"),
                          FontSamples::Name({{3, 1, 0x409, 1, MatchUtf16(family)},
                                             {3, 1, 0x409, 2, MatchUtf16(subfamily)}}));
    return FontSamples::Sfnt(tables);
}

// One test font: the file to write, the installed font that supplies its outlines, and the names
// it is given.
struct sMatchFace
{
    const char* file;
    const char* source;
    const char* family;
    const char* subfamily;
};

// Every face a case may register; the file names give the path order.
const sMatchFace kMatchFaces[] = {
    {"arial.ttf", FontSamples::kDejaVuSans, "Arial", "Regular"},
    {"arialbd.ttf", kMatchDejaVuBold, "Arial", "Bold"},
    {"times.ttf", FontSamples::kDejaVuSans, "Times New Roman", "Regular"},
    {"b_verdana.ttf", FontSamples::kDejaVuSans, "Verdana", "Regular"},
    {"a_tahoma.ttf", FontSamples::kDejaVuSans, "Tahoma", "Regular"},
    {"helvetica.ttf", FontSamples::kDejaVuSans, "Helvetica", "Regular"},
    {"mono.ttf", kMatchDejaVuMono, "Courier New", "Regular"},
};

// Every test starts with all the renamed files on disk and a manager that has no faces registered.
// The test chooses which files to register.
class FontMatching : public cFontFolderTest
{
protected:
    void SetUp() override
    {
        cFontFolderTest::SetUp();
        // Renamed once for all the tests.
        static const std::vector<FontSamples::cBytes> files = []
        {
            // Filled in the order of kMatchFaces, because the writing loop below pairs names and
            // contents by index.
            std::vector<FontSamples::cBytes> renamed;
            for (const sMatchFace& face : kMatchFaces)
                renamed.push_back(MatchRenamed(face.source, face.family, face.subfamily));
            return renamed;
        }();
        for (size_t i = 0; i < files.size(); ++i)
            Write(kMatchFaces[i].file, files[i]);
        NewManager();
    }
    void TearDown() override
    {
        // The manager goes first, while the folder its fonts were opened from is still set up.
        manager->Release();
        cFontFolderTest::TearDown();
    }
    // Also called between the cases of a table, so faces, aliases and cached fonts of one case
    // cannot affect the next. At the first call there is no manager to release.
    void NewManager()
    {
        if (manager)
            manager->Release();
        manager = new cKWFontManager;
        manager->AddRef();
        manager->Init();
    }
    void Register(const std::vector<std::string>& files)
    {
        // Goes through AddFontFile, so each face's names and style are read from the file itself.
        for (const std::string& file : files)
            ASSERT_TRUE(manager->AddFontFile(PathOf(file))) << file;
    }
    cPXString PathOf(const std::string& file) { return cPXString((folder / file).string()); }
    // The file name of the font's path, or "null".
    static std::string FileOf(cIKWFont* font)
    {
        // Lets a table expect "no font" with an ordinary string.
        if (!font)
            return "null";
        cPXString path;
        font->GetFilePath(path);
        return std::filesystem::path(path.str()).filename().string();
    }

    cKWFontManager* manager = nullptr;
};

TEST_F(FontMatching, RequestsScoreNamesThenStyleThenPathOrder)
{
    // The first name in the list outweighs the later ones, which count alike: "Verdana,Tahoma"
    // picks Verdana, but with "Missing" in front the two tie and the path order picks
    // a_tahoma.ttf. When no name fits, the style decides, then the path.
    const struct
    {
        std::vector<std::string> faces;
        // The first string is the family that serves as replacement, the second the name it stands
        // in for. Aliases chain: helvetica leads to arial and from there to times new roman, while
        // a_tahoma.ttf would win by path alone. A face that really has the requested family beats
        // an alias.
        std::vector<std::pair<const char*, const char*>> aliases;
        const char* list;
        // 2 prefers the fixed-pitch face and 1 the other. 9 prefers neither, so the path order
        // decides, although mono.ttf was registered first.
        Uint32 pitch;
        // Bits 0x3c are drawn by the font and do not affect the choice of face: 0x0c still picks
        // the regular Arial, not the bold.
        Uint32 style;
        const char* picked;
    } cases[] = {
        {{"arial.ttf", "arialbd.ttf"}, {}, "arial", 0, 1, "arialbd.ttf"},
        {{"arial.ttf", "arialbd.ttf"}, {}, "arial", 0, 0, "arial.ttf"},
        {{"arial.ttf", "arialbd.ttf"}, {}, "Arial", 0, 0x0c, "arial.ttf"},
        {{"arialbd.ttf"}, {}, "arial", 0, 0, "arialbd.ttf"},
        {{"arial.ttf"}, {}, "Times New Roman, Arial", 0, 0, "arial.ttf"},
        {{"arial.ttf", "times.ttf"}, {}, "Times New Roman, Arial", 0, 0, "times.ttf"},
        {{"a_tahoma.ttf", "b_verdana.ttf"}, {}, "Verdana,Tahoma", 0, 0, "b_verdana.ttf"},
        {{"a_tahoma.ttf", "b_verdana.ttf"}, {}, "Missing, Verdana, Tahoma", 0, 0, "a_tahoma.ttf"},
        {{"arialbd.ttf", "times.ttf"}, {}, "\"Nothing Here\"", 0, 0, "times.ttf"},
        {{"arial.ttf", "a_tahoma.ttf"}, {{"arial", "helvetica"}}, "Helvetica", 0, 0, "arial.ttf"},
        {{"arial.ttf", "helvetica.ttf"},
         {{"arial", "helvetica"}},
         "Helvetica",
         0,
         0,
         "helvetica.ttf"},
        {{"a_tahoma.ttf", "times.ttf"},
         {{"arial", "helvetica"}, {"times new roman", "arial"}},
         "helvetica",
         0,
         0,
         "times.ttf"},
        {{"a_tahoma.ttf", "mono.ttf"}, {}, "", 2, 0, "mono.ttf"},
        {{"a_tahoma.ttf", "mono.ttf"}, {}, "", 1, 0, "a_tahoma.ttf"},
        {{"mono.ttf", "a_tahoma.ttf"}, {}, " ", 9, 0, "a_tahoma.ttf"},
        {{}, {}, "arial", 0, 0, "null"},
    };
    for (const auto& c : cases)
    {
        NewManager();
        Register(c.faces);
        for (const auto& [replacement, name] : c.aliases)
            manager->AddAlias(cPXString(replacement), cPXString(name));
        cIKWFont* font = manager->CreateFont(cPXString(c.list), c.pitch, 12, c.style, true);
        EXPECT_EQ(FileOf(font), c.picked) << "\"" << c.list << "\" style " << c.style;
        if (font)
        {
            // The drawn bits must reach the font even though no face file carries them.
            EXPECT_EQ(font->GetStyle() & 0x3c, c.style & 0x3c) << c.list;
            font->Release();
        }
    }
}

// A face the scaler cannot draw (outlines in "CFF ", which a "DSIG" table makes look like a
// TrueType file) is refused when it is registered and named in the log: text asking for its
// family and style takes the next face of that style, not blank glyphs.
TEST_F(FontMatching, AFaceTheScalerCannotDrawIsRefusedAndTheNextFaceServes)
{
    // Says clearly that a package is absent, where the test would otherwise fail later for an
    // unclear reason.
    ASSERT_TRUE(std::filesystem::exists(FontSamples::kDingbatsSignedOpenType))
        << "install fonts-urw-base35";
    // Both files claim the same family and style, and this one sorts first by path. If it were
    // registered, it would win the request below.
    Write("a_signed.otf",
          MatchRenamed(FontSamples::kDingbatsSignedOpenType, "Game Face", "Regular"));
    Write("b_plain.ttf", MatchRenamed(FontSamples::kDejaVuSans, "Game Face", "Regular"));
    NewManager();
    cKeptLog log;
    KWSetLogService(&log);
    EXPECT_FALSE(manager->AddFontFile(PathOf("a_signed.otf")));
    EXPECT_TRUE(manager->AddFontFile(PathOf("b_plain.ttf")));
    // Taken out before the first ASSERT, since a failing one leaves the test and destroys the log.
    KWClearLogService(&log);
    // One text for two files: the refused face is reported, the accepted one is not.
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_NE(log.texts[0].find(PathOf("a_signed.otf").str()), std::string::npos) << log.texts[0];
    EXPECT_NE(log.texts[0].find("cannot be drawn"), std::string::npos) << log.texts[0];
    cIKWFont* font = manager->CreateFont(cPXString("Game Face"), 0, 12, 0, true);
    EXPECT_EQ(FileOf(font), "b_plain.ttf");
    if (font)
        font->Release();
}

TEST_F(FontMatching, SharedFontsComeFromTheCacheByFaceSizeAndFullStyle)
{
    Register({"arial.ttf", "a_tahoma.ttf"});
    cIKWFont* first = manager->CreateFont(cPXString("arial"), 0, 14, 0, true);
    ASSERT_NE(first, nullptr);
    cIKWFont* again = manager->CreateFont(cPXString("ARIAL"), 0, 14, 0, true);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->AddRef(), 4u) << "the cache's, two callers' and this one";
    first->Release();
    // Style 4 uses the same file as style 0 but needs its own glyphs, so it is a separate cache
    // entry.
    cIKWFont* underlined = manager->CreateFont(cPXString("arial"), 0, 14, 4, true);
    EXPECT_NE(underlined, first);
    EXPECT_EQ(FileOf(underlined), "arial.ttf");
    cIKWFont* larger = manager->OpenFontFile(PathOf("arial.ttf"), 20, 0, true);
    EXPECT_NE(larger, first);
    // Opening by path reaches the same cache as asking by family, and adds the third caller's
    // reference.
    EXPECT_EQ(manager->OpenFontFile(PathOf("arial.ttf"), 14, 0, true), first);
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 3u);

    // The count is 4 here: the cache's and three callers'. Two calls give 3 and 2. The third
    // leaves only the cache's own reference, which is dropped as well, so the answer is 0 and not
    // 1.
    EXPECT_EQ(manager->ReleaseFont(first), 3u) << "three callers";
    EXPECT_EQ(manager->ReleaseFont(first), 2u);
    EXPECT_EQ(manager->ReleaseFont(first), 0u) << "the last caller's: the cache lets go too";
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 2u);
    EXPECT_EQ(manager->ReleaseFont(underlined), 0u);
    EXPECT_EQ(manager->ReleaseFont(larger), 0u);
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 0u);
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 2u) << "the faces stay";
}

TEST_F(FontMatching, UnsharedFontsAreTheCallersAlone)
{
    Register({"arial.ttf"});
    cIKWFont* one = manager->CreateFont(cPXString("arial"), 0, 14, 0, false);
    cIKWFont* two = manager->CreateFont(cPXString("arial"), 0, 14, 0, false);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 0u);
    // The 0 does not mean that the font is gone: the caller's reference is intact, and the Release
    // below is the one that ends it.
    EXPECT_EQ(manager->ReleaseFont(one), 0u) << "not the cache's: left alone";
    EXPECT_EQ(one->Release(), 0u);
    EXPECT_EQ(two->Release(), 0u);

    EXPECT_EQ(manager->CreateFont(cPXString("arial"), 0, 0, 0, true), nullptr) << "size 0";
    EXPECT_EQ(manager->OpenFontFile(PathOf("absent.ttf"), 12, 0, true), nullptr);
    // 64 bytes that exist on disk but do not form a font, unlike the absent file above.
    Write("broken.ttf", std::vector<Uint8>(64, 1));
    EXPECT_EQ(manager->OpenFontFile(PathOf("broken.ttf"), 12, 0, true), nullptr);
    EXPECT_EQ(manager->GetFaces(nullptr, 0), 1u) << "nothing is cached for a failure";
}

TEST_F(FontMatching, NewFontsTakeTheManagersSettings)
{
    Register({"arial.ttf", "a_tahoma.ttf"});
    manager->SetDefaultEncoding(16);
    manager->SetDefaultRenderMode(3);
    const cPXString tahoma("Tahoma");
    manager->SetRenderModeSizeRange(10, 12, &tahoma);
    manager->SetRenderModeSizeRange(20, 24, nullptr);
    // Both ends of a range belong to it, and inside it the mode is 1. Tahoma has its own range of
    // 10 to 12, so 12 gives mode 1 and 13 the default 3. Arial follows the general range, so 24
    // gives 1 and 25 gives 3.
    const struct
    {
        const char* list;
        Uint32 size;
        Uint32 mode;
    } cases[] = {
        {"arial", 11, 3}, {"tahoma", 11, 1}, {"tahoma", 12, 1}, {"tahoma", 13, 3},
        {"arial", 20, 1}, {"arial", 24, 1},  {"arial", 25, 3},
    };
    for (const auto& c : cases)
    {
        cIKWFont* font = manager->CreateFont(cPXString(c.list), 0, c.size, 0, false);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetRenderMode(), c.mode) << c.list << " " << c.size;
        Uint32 encoding = 0;
        font->GetEncoding(&encoding);
        EXPECT_EQ(encoding, 16u);
        font->Release();
    }
    manager->SetDefaultRenderMode(0);
    // Size 13 lies outside both ranges set above, so only the default mode of 0 could have a say.
    cIKWFont* font = manager->CreateFontOfKind(1, 13, 0, 0x00ff00, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetRenderMode(), 1u) << "a default of 0 leaves the font its own";
    EXPECT_EQ(font->GetColor(), 0x00ff00u);
    EXPECT_EQ(font->GetBackColor(), kKWFontColorUnset);
    font->Release();
}

TEST_F(FontMatching, AddFontAdoptsOneFontASizePerFace)
{
    Register({"arial.ttf"});
    cIKWFont* cached = manager->CreateFont(cPXString("arial"), 0, 14, 0, true);
    ASSERT_NE(cached, nullptr);
    // Opens a font outside the manager and returns it with one reference, the caller's.
    // EXPECT_TRUE is used because an ASSERT cannot leave a function that returns a value.
    const auto opened = [this](const char* file, Uint32 size)
    {
        cKWFont* font = new cKWFont;
        font->AddRef();
        font->SetFilePath(PathOf(file));
        font->SetSize(size);
        EXPECT_TRUE(font->Open());
        return font;
    };
    EXPECT_FALSE(manager->AddFont(nullptr));
    cKWFont* same = opened("arial.ttf", 14);
    // Arial at size 14 is already cached, so the second font is refused and remains the caller's
    // alone.
    EXPECT_FALSE(manager->AddFont(same));
    EXPECT_EQ(same->AddRef(), 2u) << "no reference was taken";
    same->Release();
    cKWFont* other = opened("arial.ttf", 16);
    EXPECT_TRUE(manager->AddFont(other));
    // Tahoma has not been registered; adopting an open font also makes its family known.
    cKWFont* fresh = opened("a_tahoma.ttf", 16);
    fresh->SetStyle(8, true);
    EXPECT_TRUE(manager->AddFont(fresh));
    EXPECT_TRUE(manager->IsKnownFamily(cPXString("tahoma")));
    EXPECT_EQ(manager->GetFonts(nullptr, 0), 3u);
    EXPECT_EQ(manager->CreateFont(cPXString("tahoma"), 0, 16, 8, true), fresh)
        << "adopted under its own style";
    // Gives back the reference CreateFont has just added. The test's first one is released in the
    // loop below.
    fresh->Release();

    // Ends the test's own references. The manager keeps its own to all but the refused font until
    // TearDown.
    for (cIKWFont* font : {static_cast<cIKWFont*>(same), static_cast<cIKWFont*>(other),
                           static_cast<cIKWFont*>(fresh), cached})
        font->Release();
}

TEST_F(FontMatching, OpenFontFileFindsBareNamesInTheSystemFolder)
{
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved = std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS") : "";
    std::filesystem::create_directories(folder / "share/fonts/truetype/extra");
    // An empty folder to work in, so the bare file name cannot be found relative to the current
    // one.
    std::filesystem::create_directories(folder / "work");
    setenv("XDG_DATA_DIRS", (folder / "share").c_str(), 1);
    // Two folders below fonts, so the search has to descend to find it.
    Write("share/fonts/truetype/extra/micross.ttf",
          MatchRenamed(FontSamples::kDejaVuSans, "Microsoft Sans Serif", "Regular"));
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(folder / "work");

    cIKWFont* font = manager->OpenFontFile(cPXString("micross.ttf"), 12, 0, true);
    ASSERT_NE(font, nullptr);
    cPXString path;
    font->GetFilePath(path);
    EXPECT_EQ(path.str(), (folder / "share/fonts/truetype/extra/micross.ttf").string());
    // Opening the file also registered its face, which can now be found by family.
    EXPECT_TRUE(manager->HasFamily(cPXString("microsoft sans serif"), 0, 0));
    EXPECT_EQ(manager->OpenFontFile(cPXString("absent.ttf"), 12, 0, true), nullptr);
    font->Release();

    // Folder and variable belong to the whole process, so later tests would inherit them. A
    // variable that was unset comes back empty, which the XDG rules treat the same way.
    std::filesystem::current_path(home);
    setenv("XDG_DATA_DIRS", saved.c_str(), 1);
}

} // namespace
