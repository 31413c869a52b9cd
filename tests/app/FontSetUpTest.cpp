/*
 * The application's font set-up is run against a recording service and against the real one.
 * FontSetUp starts the game, replaces the real service with cTestFontService and calls _InitFonts
 * or _InitFontStyles again, so the recorded lists show the folders, files, exclusions, aliases and
 * fonts asked for. AppFonts leaves the game unstarted so that a test can put font files in place
 * first, and then looks at the real service and the window builder. Both point XDG_DATA_DIRS at a
 * folder of the test's own, where the set-up looks for system fonts.
 */
#include "AppFixture.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cKWSystemService.h"
#include "gfx/2d/cIKW2DGraphicsService.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/cIKWGlyphRenderer.h"
#include "ui/fonts/cKWFontManager.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// A font service with a fixed face list that writes down what the set-up asks of it.
class cTestFontService : public cKWSystemService, public cIKWFontManager
{
public:
    // Takes the real font service's id, so a lookup by that id finds this object once it is added.
    cTestFontService() : cKWSystemService(kKWFontManagerSysServiceID, 900000) {}

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the font manager interface is answered here, with a reference taken for the caller;
        // the base handles the other ids. The cast selects the right one of the two bases, whose
        // addresses within the object differ.
        if (iid != kKWIIDFontManager)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWFontManager*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    Uint32 AddFontFolder(const cIKWString& folder) override
    {
        folders.push_back(folder.ToChar());
        return 0;
    }
    bool AddFontFile(const cIKWString& path) override
    {
        // The path is recorded even when acceptFiles makes the service refuse it.
        files.push_back(path.ToChar());
        return acceptFiles;
    }
    Uint32 GetFaces(FontFaceInfo* out, Uint32 max) override
    {
        Uint32 count = 0;
        for (; count < faces.size() && count < max; ++count)
            std::strncpy(out[count].name, faces[count].c_str(), FontFaceInfo::kNameSize - 1);
        return count;
    }
    bool RemoveFamily(const cIKWString& name) override
    {
        // The face list is not shortened, so each later pass sees all the faces again.
        excluded.push_back(name.ToChar());
        return false;
    }
    void SetGlyphRenderer(cIKWGlyphRenderer* given) override { renderer = given; }

    // Not used by the set-up.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool SetDefaultEncoding(Uint32) override { return true; }
    Uint32 SetDefaultRenderMode(Uint32 mode) override { return mode; }
    void SetRenderModeSizeRange(Sint32, Sint32, const cIKWString*) override {}
    cIKWFont* CreateFontOfKind(Uint32, Uint32, Uint32, Uint32, bool) override { return nullptr; }
    cIKWFont* OpenFontFile(const cIKWString&, Uint32, Uint32, bool) override { return nullptr; }
    cIKWFont* CreateFont(const cIKWString& faces, Uint32, Uint32 size, Uint32 style, bool) override
    {
        // A request is kept as faces/size/style, for example Arial MT/9/3, and no font is made.
        created.push_back(std::string(faces.ToChar()) + "/" + std::to_string(size) + "/" +
                          std::to_string(style));
        return nullptr;
    }
    Uint32 ReleaseFont(cIKWFont*) override { return 0; }
    bool AddFont(cIKWFont*) override { return false; }
    bool Reserved16(Uint32) override { return false; }
    Uint32 GetFonts(cIKWFont**, Uint32) override { return 0; }
    bool AddAlias(const cIKWString& replacement, const cIKWString& name) override
    {
        aliases.push_back(std::string(replacement.ToChar()) + "<-" + name.ToChar());
        return true;
    }
    Uint32 GetAliases(const cIKWString&, cIKWString**, Uint32) override { return 0; }
    bool HasFamily(const cIKWString&, Uint32, Uint32) override { return false; }
    bool FindAvailableAlias(const cIKWString&, cIKWString&) override { return false; }

    // MHei GB and MHei GB Regular are separate entries because the exclusions tell whole names
    // apart: language 15 drops the second and keeps the first.
    std::vector<std::string> faces = {"Arial MT Bold", "MHei GB Regular", "MHei GB",
                                      "MHei B5",       "HY Round Gothic", "CordiaUPC",
                                      "HG-Gothic-E",   "Tahoma"};
    bool acceptFiles = true;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::vector<std::string> excluded;
    std::vector<std::string> created;
    std::vector<std::string> aliases;
    cKWRefPtr<cIKWGlyphRenderer> renderer;
};

class FontSetUp : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        WritePackedFile("inst/one.dat", {});
        WritePackedFile("inst/two.dat", {});
        WritePackedFile("inst/three.dat", {});
        MakeFolder("share/fonts");
        SetEnvironment("XDG_DATA_DIRS", PathOf("share").c_str());
        ASSERT_TRUE(Start());
        // The start-up made the real service; this one stands in for it.
        cKWRefPtr<cIKWSystemService> real;
        ASSERT_TRUE(KWGetSystemService(kKWFontManagerSysServiceID, kKWSystemServiceIID, real));
        ASSERT_TRUE(frameWork->RemoveSystemService(real));
        ASSERT_TRUE(frameWork->AddSystemService(fonts));
    }
    // The faces excluded for the language.
    std::vector<std::string> Excluded(Uint32 language)
    {
        // Cleared so that these lists hold this pass only. The language has to be set before
        // _InitFonts, which picks the exclusions by it.
        fonts->folders.clear();
        fonts->files.clear();
        fonts->excluded.clear();
        KWGetCachedLanguageManager()->SetCurrentLanguage(language);
        app->_InitFonts();
        return fonts->excluded;
    }

    cKWRefPtr<cTestFontService> fonts{new cTestFontService()};
};

} // namespace

TEST_F(FontSetUp, TheGameFoldersComeFirstAndOtherLanguagesExcludeNothing)
{
    for (Uint32 language : {1u, 16u, 21u})
    {
        EXPECT_TRUE(Excluded(language).empty()) << language;
        EXPECT_EQ(fonts->folders,
                  (std::vector<std::string>{PathOf("inst/Plugins/"), PathOf("inst/Fonts/")}));
    }
}

TEST_F(FontSetUp, EachLanguageExcludesTheOtherScriptsAndTheGameFaces)
{
    // The names arrive in lower case and in the order of the face list, and both are compared
    // exactly. Language 17 keeps both MHei GB faces, while 18 keeps only MHei B5 beside Tahoma.
    const struct
    {
        Uint32 language;
        std::vector<std::string> excluded;
    } cases[] = {
        {15, {"arial mt bold", "mhei gb regular", "mhei b5", "hy round gothic", "cordiaupc"}},
        {17, {"arial mt bold", "mhei b5", "hy round gothic", "cordiaupc", "hg-gothic-e"}},
        {18,
         {"arial mt bold", "mhei gb regular", "mhei gb", "hy round gothic", "cordiaupc",
          "hg-gothic-e"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Excluded(c.language), c.excluded) << c.language;
}

TEST_F(FontSetUp, TheConditionalFaceNeedsTheSystemFontAccepted)
{
    const std::vector<std::string> without20 = {"arial mt bold", "mhei gb regular", "mhei gb",
                                                "mhei b5",       "cordiaupc",       "hg-gothic-e"};
    EXPECT_EQ(Excluded(20), without20) << "no Gulim.ttc: the game's face stays";
    EXPECT_TRUE(fonts->files.empty());

    // The text is no real font, which does not matter here because the test service records the
    // path and never opens it.
    WriteFile("share/fonts/Gulim.ttc", "font");
    fonts->acceptFiles = false;
    EXPECT_EQ(Excluded(20), without20) << "a refused file adds nothing";
    fonts->acceptFiles = true;
    std::vector<std::string> with20 = without20;
    // Position 4 lies between mhei b5 and cordiaupc, where HY Round Gothic stands in the face
    // list.
    with20.insert(with20.begin() + 4, "hy round gothic");
    EXPECT_EQ(Excluded(20), with20);
    EXPECT_EQ(fonts->files, (std::vector<std::string>{PathOf("share/fonts/Gulim.ttc")}));

    WriteFile("share/fonts/micross.ttf", "font");
    EXPECT_EQ(Excluded(19),
              (std::vector<std::string>{"arial mt bold", "mhei gb regular", "mhei gb", "mhei b5",
                                        "hy round gothic", "cordiaupc", "hg-gothic-e"}));
}

TEST_F(FontSetUp, TheFontServiceGetsTheTextRendererOnlyWithThe2DService)
{
    cKWRefPtr<cIKW2DGraphicsService> graphics;
    ASSERT_TRUE(Get2DGraphicsService(graphics)) << "the game's director starts the 2D module";
    app->_InitFonts();
    ASSERT_TRUE(fonts->renderer);
    cKWRefPtr<cIKWGlyphRenderer> same;
    EXPECT_TRUE(fonts->renderer->QueryInterface(kKWIIDGlyphRenderer, same.AsPPVoid()));
    // The queried reference is dropped first, so the count of 2 is the one held by fonts->renderer
    // plus the one AddRef has just taken. Release gives the latter back.
    same.Reset();
    EXPECT_EQ(fonts->renderer->AddRef(), 2u) << "the application keeps no reference of its own";
    fonts->renderer->Release();

    cKWRefPtr<cIKWSystemService> asService;
    ASSERT_TRUE(graphics->QueryInterface(kKWSystemServiceIID, asService.AsPPVoid()));
    graphics.Reset();
    ASSERT_TRUE(frameWork->RemoveSystemService(asService));
    // Emptied by hand, otherwise the renderer from the first pass would still be there and hide
    // whether the second pass set one.
    fonts->renderer.Reset();
    app->_InitFonts();
    EXPECT_FALSE(fonts->renderer) << "the font engine keeps its own renderer";
}

class AppFonts : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        for (const char* name : {"inst/one.dat", "inst/two.dat", "inst/three.dat"})
            WritePackedFile(name, {});
        MakeFolder("share/fonts");
        SetEnvironment("XDG_DATA_DIRS", PathOf("share").c_str());
    }
};

TEST_F(AppFonts, TheStartUpMakesTheBlendedFontServiceAndGivesItTheGameFolders)
{
    WriteFile("inst/Fonts/game.ttf", "not a font");
    ASSERT_TRUE(Start());
    cKWRefPtr<cIKWFontManager> fonts;
    ASSERT_TRUE(KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts));
    // The cast to the concrete class is valid only while the application's own service is
    // registered under this id, as it is here because this fixture does not replace it.
    EXPECT_EQ(static_cast<cKWFontManager*>(fonts.get())->GetDefaultRenderMode(), 3u);
    EXPECT_EQ(fonts->GetFaces(nullptr, 0), 0u) << "a file that is no font is skipped";
    EXPECT_EQ(ReadFile("log.txt").find("_CreateFontService"), std::string::npos);
}

TEST_F(AppFonts, FillsTheBuilderWithTheFontStylesAndTheirNamesBeforeAnyWindow)
{
    // The test needs this font on the machine. If it cannot be opened, bytes stays empty and the
    // assertion stops the test before an empty font file is written.
    std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::ostringstream bytes;
    bytes << face.rdbuf();
    ASSERT_FALSE(bytes.str().empty());
    WriteFile("inst/Fonts/DejaVuSans.ttf", bytes.str());
    // Each style line reads name = face, size, style, id, and the id is hexadecimal without a
    // prefix: 4a809900 becomes 0x4a809900. Both files have to be in place before Start, which
    // reads them.
    WriteFile("inst/FontStyle.ini", "[Font Styles]\nmain9 = DejaVu Sans,9,,4a809900\n"
                                    "Title12 = DejaVu Sans,12,bold,28963c70\n");
    ASSERT_TRUE(Start());
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    ASSERT_TRUE(builder);
    struct sCase
    {
        const char* name;
        Uint32 id;
    };
    const sCase cases[] = {{"main9", 0x4a809900}, {"Title12", 0x28963c70}};
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(builder->GetFontStyle(c.id)) << c.name;
        ASSERT_TRUE(builder->GetName(c.id)) << c.name;
        EXPECT_STREQ(builder->GetName(c.id)->ToChar(), c.name);
        EXPECT_EQ(builder->FindIDByName(cPXString(c.name)), c.id);
    }
    // Names are matched with their case: Title12 is known, title12 gives 0.
    EXPECT_EQ(builder->FindIDByName(cPXString("title12")), 0u);
    // The builder's own colours are there as well.
    Uint8 red = 0, green = 0, blue = 0;
    builder->GetColorRGB(kKWColorOlive, red, green, blue);
    EXPECT_EQ((Uint32(red) << 16) | (Uint32(green) << 8) | blue, 0x808040u);
}

TEST_F(FontSetUp, FontStyleAliasesReachTheServiceAndEachStyleAsksForItsFont)
{
    // The alias line gives one call for each name, with quotes and surrounding spaces removed.
    // Among the styles, bold|italic becomes 3, an empty style 0, and the size 0x10 becomes 16.
    WriteFile("inst/FontStyle.ini", "[Font Aliases]\nDejaVu Sans = \"Arial MT\", helvetica\n"
                                    "[Font Styles]\nmain9 = Arial MT,9,\"bold|italic\",4a809900\n"
                                    "title = helvetica,0x10,,1\n");
    app->_InitFontStyles();
    EXPECT_EQ(fonts->aliases,
              (std::vector<std::string>{"DejaVu Sans<-Arial MT", "DejaVu Sans<-helvetica"}));
    // The fonts are requested under the alias names, not as DejaVu Sans, and the second request
    // still comes after the first returned null.
    EXPECT_EQ(fonts->created, (std::vector<std::string>{"Arial MT/9/3", "helvetica/16/0"}));
}
