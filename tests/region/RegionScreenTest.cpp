#include "region/cIVYRRegion.h"
#include "tests/region/RegionFixture.h"
#include "tests/region/PortsStandIn.h"

#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cVYRNewCitySettings.h"
#include "city/cVYRLot.h"
#include "effects/VYREffectsGlobals.h"
#include "effects/cVYREffectsManager.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWCommandServer.h"
#include "gameui/VYRGameDialogs.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "gameui/common/cVYRWinTruncatingText.h"
#include "gameui/minimap/cVYRWinAuraBar.h"
#include "gameui/panels/cVYRGameMenuController.h"
#include "gameui/pictures/cVYRWinSnapshotFrame.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/2d/cKWBitmap.h"
#include "region/VYRCityImages.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegionCellMap.h"
#include "region/screen/VYRRegionWorld.h"
#include "region/screen/cVYRBalloonBouncer.h"
#include "region/screen/cVYRRegionBitmapImage.h"
#include "region/screen/cVYRRegionFlatTerrain.h"
#include "region/screen/cVYRRegionOverlay.h"
#include "region/screen/cVYRWin3DHost.h"
#include "region/screen/cVYRWinRegionDrift.h"
#include "region/screen/cVYRWinRegionPan.h"
#include "region/screen/cVYRWinRegionScreen.h"
#include "render/VYRCurrentView.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/region/RegionTestImageIO.h"
#include "tests/region/RegionTestImages.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/fonts/cKWFont.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

// An application that writes down what the screen asks of it; loads succeed only for the
// paths a test names.
class cScreenTestApp : public cRegionTestApp
{
public:
    // Reads the slot on each call, so a test that empties the slot also takes the nation away from
    // the application.
    cIVYRNation* GetNation() const override { return VYRNationSlot(); }
    cVYRNewCitySettings* GetNewCitySettings() override { return &settings; }
    cVYRRenderSettings* GetRenderSettings() override { return &renderSettings; }
    bool SavePreferences() override
    {
        ++preferenceSaves;
        return true;
    }
    bool NewCity(cIKWUnknown* regional) override
    {
        // The cast holds because the screen passes regional cities here. The list takes a
        // reference, which keeps a city alive after its region drops it, so tests clear the list
        // between cases.
        newCities.emplace_back(static_cast<cIVYRRegionalCity*>(regional));
        // Whether terrain was pending is noted at the moment of the call, because the settings may
        // be emptied before a test can look at them.
        terrainAtNewCity.push_back(settings.GetPendingTerrain() != nullptr);
        return newCityWorks;
    }
    bool LoadCity(const cIKWString& path, cIKWUnknown*) override
    {
        loads.push_back(path.ToChar());
        // A load succeeds for one exact path. Every attempt is recorded first, so failed loads
        // show up in the list too.
        return loadable == path.ToChar();
    }
    bool SaveCity(const cIKWString&, bool) override
    {
        ++saves;
        return true;
    }
    bool CloseCity() override
    {
        ++closes;
        return true;
    }
    bool ExitToRegion(bool ask) override
    {
        // Keeps the ask flag rather than a bare count, so a test can tell a silent return from one
        // that questions the player.
        returns.push_back(ask);
        return true;
    }
    bool QuitGame(bool ask, bool) override
    {
        quits.push_back(ask);
        return true;
    }
    char* GetTerrainFilePathBuffer() override { return terrainFolder; }

    cVYRNewCitySettings settings;
    cVYRRenderSettings renderSettings;
    std::vector<cKWRefPtr<cIVYRRegionalCity>> newCities;
    std::vector<bool> terrainAtNewCity;
    std::vector<std::string> loads;
    std::string loadable;
    bool newCityWorks = true;
    std::vector<bool> returns;
    std::vector<bool> quits;
    int preferenceSaves = 0;
    int saves = 0;
    int closes = 0;
    // The screen gets a pointer to this buffer itself, so a test sets the remembered folder by
    // writing into it, within the array's size.
    char terrainFolder[kVYRTerrainFilePathSize] = {};
};

// Makes the toolkit's windows, the file browser among them, by class id.
class cScreenWindowsCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Window classes come from the toolkit's own director, so a test sees the real file
        // chooser. The fixed reference counts suit an object that lives on a test's stack and is
        // never freed by Release.
        return GetWinModuleDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

constexpr Uint32 kScreenRed = 0xff0000;
constexpr Uint32 kScreenGreen = 0x00ff00;
constexpr Uint32 kScreenBlack = 0x000000;

// Two regions, "Alpha" current: small tiles at (0, 0) and (1, 0) and a medium one at (2, 0),
// with the established city "Harbor" on (0, 0); "Beta" of one small tile.
class RegionScreen : public RegionFolderTest
{
protected:
    void SetUp() override
    {
        // The base fixture installs its plain application first; the next lines replace it with
        // the recording one and copy the folders over. The base TearDown clears the global again,
        // whichever application is in it.
        RegionFolderTest::SetUp();
        KWSetApplication(static_cast<cIVYRApp*>(&screenApp));
        screenApp.user = app.user;
        screenApp.install = app.install;
        frameWork.AddSystemService(commands);
        commands->Init();
        // The second argument is the length of the name: 5 for "Alpha", as 4 is passed with "Beta"
        // further down.
        screenApp.preferences.SetRegionName("Alpha", 5);
        // One pixel stands for one cell. Red is a small tile; green starts a medium tile of 2 by 2
        // cells, whose other three cells are black here. So the picture is 4 by 2 cells and holds
        // three tiles.
        Layout("Alpha", {{kScreenRed, kScreenRed, kScreenGreen, kScreenBlack},
                         {kScreenBlack, kScreenBlack, kScreenBlack, kScreenBlack}});
        Layout("Beta", {{kScreenRed}});
        harborPath = Folder("Alpha") + "City - Harbor.vyr";
        // Written before the nation starts, so that Harbor is found on disk like any saved city.
        ASSERT_TRUE(WriteCityFile(harborPath, MakeCity("Harbor", 0, 0, 1, 77)));
        nation = static_cast<cVYRNation*>(static_cast<cIVYRNation*>(cVYRNation::Create()));
        VYRNationSlot() = nation;
        ASSERT_TRUE(nation->Init());
        // Checks the starting state here, so that a broken layout or save file fails in SetUp and
        // not as a puzzling result in each test.
        ASSERT_EQ(nation->GetRegionCount(), 2u);
        ASSERT_STREQ(nation->GetCurrentRegion()->GetName().ToChar(), "Alpha");
        screen = new cVYRWinRegionScreen(nullptr, nullptr);
        // With an 800 by 600 screen half the window is 400 by 300, the numbers added to the view
        // centre in the stored-position tests.
        screen->SetArea(0, 0, 800, 600);
        // Pictures are plain memory surfaces unless a test asks for the game's bitmap pictures
        // through GiveDefaultPictures, which sets the maker back to null.
        screen->SetImageMaker([] { return std::make_shared<cKWMemoryPixelSurface>(); });
    }
    void TearDown() override
    {
        // The screen goes first, while the nation and the command server it works with are still
        // there. Many tests have already shut it down; a second Shutdown is allowed and returns
        // true.
        screen->Shutdown();
        screen.Reset();
        nation->Shutdown();
        nation.Reset();
        commands->Shutdown();
        frameWork.RemoveSystemService(commands);
        RegionFolderTest::TearDown();
    }
    std::string Folder(const std::string& region) const { return Regions() + region + "/"; }
    void Layout(const std::string& name, const std::vector<std::vector<Uint32>>& rows)
    {
        // An assertion in this helper leaves the helper and not the calling test. The rows must be
        // non-empty and of one length, since the width is taken from the first.
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(Folder(name))));
        ImageSamples::sBMP bmp;
        bmp.width = static_cast<Uint32>(rows[0].size());
        bmp.height = static_cast<Uint32>(rows.size());
        bmp.data = ImageSamples::Rows24(rows);
        const ImageSamples::cBytes bytes = ImageSamples::MakeBMP(bmp);
        // The temporary stream closes at the end of the statement, so the whole picture is on disk
        // before the nation reads the folder.
        std::ofstream(Folder(name) + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::ofstream(Folder(name) + "region.ini") << "[Regional Settings]\nName=" << name << "\n";
    }
    cIVYRRegion* Region() const { return nation->GetCurrentRegion(); }
    // Every default tile picture an opaque square of the colour with a full mask, read through
    // the image IO into the game's own bitmap pictures.
    void GiveDefaultPictures(cRegionTestImageIO& io, Uint32 side, Uint32 colour)
    {
        // These are the keys of the colour pictures; the second list holds those of the masks, in
        // the same order. Both get images of side by side pixels, so a tile is opaque over its
        // whole square.
        for (Uint32 instance :
             {0x6a231946u, 0xea23195du, 0x0a2312d9u, 0x6a6ca89eu, 0x6a6ca6dfu, 0x0a6cab89u})
            io.resources[instance] = {side, std::vector<Uint32>(side * side, colour)};
        for (Uint32 instance :
             {0x6a231947u, 0xea23195eu, 0x0a2312d8u, 0x6a6ca89fu, 0x6a6ca6deu, 0x0a6cab88u})
            io.resources[instance] = {side, std::vector<Uint32>(side * side, 0xFFFFFFFF)};
        screen->SetImageIO(&io);
        screen->SetImageMaker(nullptr);
    }
    // Runs the command line; the result code, and output 0 as text.
    Sint32 Run(const char* line, std::string* output = nullptr)
    {
        cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
        commands->ExecuteCommandLine(line, -1, out.get());
        // The code starts at 0, so a command that reports no result reads as success. The output
        // string is written only when parameter 0 exists; otherwise the caller keeps what it had.
        Sint32 code = 0;
        out->GetResult(code);
        cPXString text;
        if (output && out->GetParameterString(0, text))
            *output = text.str();
        return code;
    }
    // Lets go of cities that tests made on the free tiles.
    void ClearFreeTiles()
    {
        // Tile 0 is left alone because Harbor stands there. Dropping the recorded cities and loads
        // as well lets each case count from nothing.
        for (Sint32 x : {1, 2})
            if (sVYRRegionCityHolder* holder = Region()->GetCityAt(x, 0))
                Region()->RemoveCity(holder);
        screenApp.newCities.clear();
        screenApp.loads.clear();
    }

    cScreenTestApp screenApp;
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cVYRNation> nation;
    cKWRefPtr<cVYRWinRegionScreen> screen;
    std::string harborPath;
};

// A given name is matched exactly and the size is then ignored; an empty name founds a city on a
// free tile of the wanted size. The size is also matched by case: "Medium" is not understood and
// takes the first free tile, at x = 1, while "medium" and the number 1 both pick the tile at x =
// 2. No large tile exists, so "large" fails with code 2.
TEST_F(RegionScreen, LoadCityFindsByNameOrByFreeTileSize)
{
    screenApp.loadable = harborPath;
    ASSERT_TRUE(screen->Init());
    const struct
    {
        const char* line;
        Sint32 code;
        const char* output;
        // The tile of the new city, or -1 for a load (or nothing).
        Sint32 newCityX;
        bool loaded;
    } cases[] = {
        {"LoadCity Harbor", 0, "Harbor", -1, true},
        {"LoadCity harbor", 2, "", -1, false},
        {"LoadCity \"\" medium", 0, "New City", 2, false},
        {"LoadCity \"\" small", 0, "New City", 1, false},
        {"LoadCity \"\" large", 2, "", -1, false},
        {"LoadCity \"\" Medium", 0, "New City", 1, false},
        {"LoadCity \"\" 1", 0, "New City", 2, false},
        {"LoadCity \"\" 7", 0, "New City", 1, false},
        {"LoadCity \"New City\" any", 2, "", -1, false},
        {"LoadCity Nowhere", 2, "", -1, false},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(Run(c.line, &output), c.code) << c.line;
        EXPECT_EQ(output, c.output) << c.line;
        // This one is an assertion because the code below reads element 0 of the list.
        ASSERT_EQ(screenApp.newCities.size(), c.newCityX < 0 ? 0u : 1u) << c.line;
        if (c.newCityX >= 0)
        {
            Sint32 x = -1;
            Sint32 z = -1;
            screenApp.newCities[0]->GetLocation(x, z);
            EXPECT_EQ(x, c.newCityX) << c.line;
            Sint32 w = 0;
            Sint32 h = 0;
            screenApp.newCities[0]->GetSize(w, h);
            EXPECT_EQ(w, c.newCityX == 2 ? 2 : 1) << c.line;
            // Compares the object itself, so a copy of the city handed to the application would
            // fail.
            EXPECT_EQ(Region()->GetCityAt(c.newCityX, 0)->city.get(), screenApp.newCities[0].get())
                << "the new city is the region's";
        }
        EXPECT_EQ(screenApp.loads.size(), c.loaded ? 1u : 0u) << c.line;
        // Empties tiles 1 and 2 again; without it the second case that founds a city would find
        // the tile taken.
        ClearFreeTiles();
    }
}

// The loading screen's picture of a city: images 0 and 2 of the save file of the current
// region's city of that name, as the region's own pictures were stored.
TEST_F(RegionScreen, CityPicturesComeFromTheSaveOfTheCurrentRegionsCityOfThatName)
{
    cRegionTestImageIO io;
    cKWRefPtr<cIKWBitmap> picture, mask;
    // Both pointers are still null here. The save file holds the city record and no images, and
    // that counts as a plain failure.
    EXPECT_FALSE(LoadCityPictures(cPXString("Harbor"), &io, picture, mask)) << "no pictures yet";
    // Each pixel encodes its place, x in the top digit and y in the lowest: (5, 3) gives 0x500003.
    // A swapped axis or a wrong row length would therefore show.
    const auto colour = MakeRegionTestImage(6, 4, [](Uint32 x, Uint32 y) { return 0x100000 * x + y; });
    // The mask runs 0, 0x40, 0x80 from left to right, so its last column reads 0x80.
    const auto cover = MakeRegionTestImage(3, 2, [](Uint32 x, Uint32) { return 0x40 * x; });
    {
        // The images are added to the existing file, and the segment is closed before the pictures
        // are read back from that file.
        cKWRefPtr<cIKWDBSegmentSaveFile> segment =
            VYROpenSaveSegment(cPXString(harborPath), true, false);
        ASSERT_TRUE(segment);
        ASSERT_TRUE(StoreCityImages(segment->GetDBSegment(), &io, colour.get(), cover.get(),
                                    nullptr, nullptr));
        ASSERT_TRUE(VYRCloseSegment(segment));
    }
    ASSERT_TRUE(LoadCityPictures(cPXString("Harbor"), &io, picture, mask));
    ASSERT_TRUE(picture && mask);
    EXPECT_EQ(picture->GetWidth(), 6u);
    EXPECT_EQ(picture->GetHeight(), 4u);
    EXPECT_EQ(picture->GetPixel(5, 3) & 0xffffff, 0x500003u);
    // A mask of its own size: the loading screen's blend clips against it.
    EXPECT_EQ(mask->GetWidth(), 3u);
    EXPECT_EQ(mask->GetPixel(2, 1) & 0xff, 0x80u);
    // Another name, a name in another case, or no image reader give nothing.
    for (const char* name : {"Nowhere", "harbor", ""})
    {
        // The pointers still hold Harbor's pictures from the call before, so this also shows that
        // a failed lookup clears them.
        EXPECT_FALSE(LoadCityPictures(cPXString(name), &io, picture, mask)) << name;
        EXPECT_FALSE(picture || mask) << name;
    }
    EXPECT_FALSE(LoadCityPictures(cPXString("Harbor"), nullptr, picture, mask));
    // Without a current region there is no city to look for.
    VYRNationSlot() = nullptr;
    EXPECT_FALSE(LoadCityPictures(cPXString("Harbor"), &io, picture, mask));
    // Put back so that the rest of the fixture sees the nation again.
    VYRNationSlot() = nation;
}

TEST_F(RegionScreen, NamedLoadNeverOpensATileThatIsNotEstablished)
{
    ASSERT_TRUE(screen->Init());
    // The pointer refers into the screen's own tile list, so it is good as long as the screen does
    // not rebuild that list.
    const sVYRTileRecord* free = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
        if (tile.x == 1)
            free = &tile;
    ASSERT_NE(free, nullptr);
    // The flag decides whether a missing city is made. The second call returns the same object, so
    // opening a tile twice does not put two cities on it.
    cIVYRRegionalCity* ghost = screen->GetOrCreateRegionalCity(*free, true);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(screen->GetOrCreateRegionalCity(*free, true), ghost) << "made once";
    ghost->SetCityName(cPXString("Ghost"));
    // The region holds a city of this name, but it has never been established, so the command
    // reports 2 instead of founding or loading anything.
    EXPECT_EQ(Run("LoadCity Ghost"), 2);
    EXPECT_TRUE(screenApp.newCities.empty());
    const sVYRTileRecord* medium = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
        if (tile.x == 2)
            medium = &tile;
    // Without the flag an empty tile gives null, and nothing is added to the region.
    EXPECT_EQ(screen->GetOrCreateRegionalCity(*medium, false), nullptr);
}

// A save that cannot be loaded becomes a new city on its tile, and that city's save goes to a
// file of its own.
TEST_F(RegionScreen, AFailedLoadStartsANewCityThatSavesElsewhere)
{
    ASSERT_TRUE(screen->Init());
    // Terrain left over from an earlier action must not leak into the replacement city, so some is
    // made pending before the load fails.
    screenApp.settings.SetPendingTerrain(std::make_shared<cKWMemoryPixelSurface>());
    std::string output;
    // No path has been named loadable, so the load is tried once, fails, and the screen goes on to
    // a new city on the same tile. The command still reports success.
    EXPECT_EQ(Run("LoadCity Harbor", &output), 0);
    EXPECT_EQ(output, "Harbor");
    EXPECT_EQ(screenApp.loads, (std::vector<std::string>{harborPath}));
    ASSERT_EQ(screenApp.newCities.size(), 1u);
    EXPECT_EQ(screenApp.newCities[0].get(), Region()->GetCityAt(0, 0)->city.get());
    EXPECT_EQ(screenApp.terrainAtNewCity, (std::vector<bool>{false})) << "the default terrain";
    cPXString newPath;
    // Asks the naming rule where a city called Harbor would be saved now. The unreadable file
    // still holds the plain name, so the rule has to give a different path and the old save is not
    // overwritten.
    ASSERT_TRUE(VYRMakeCityFilePathInRegion(cPXString("Harbor"), 0, newPath));
    EXPECT_NE(newPath.str(), harborPath);

    // With the fallback failing as well, nothing is left to try, and the command reports 2.
    screenApp.newCityWorks = false;
    EXPECT_EQ(Run("LoadCity Harbor"), 2) << "only a failed new city fails";
}

TEST_F(RegionScreen, AnEmptyTileOpenedAndSavedOpensByNameAfterReturning)
{
    ASSERT_TRUE(screen->Init());
    std::string output;
    ASSERT_EQ(Run("LoadCity \"\" medium", &output), 0);
    ASSERT_EQ(output, "New City");
    ASSERT_EQ(screenApp.newCities.size(), 1u);
    // The saved city: its record, established, in the file the region's naming rule gives.
    cKWRefPtr<cIVYRRegionalCity> made = screenApp.newCities[0];
    // Loading by name skips cities that are not established, so the record must say so before it
    // is written.
    made->SetEstablished(1);
    cPXString path;
    ASSERT_TRUE(VYRMakeCityFilePathInRegion(cPXString("New City"), 0, path));
    ASSERT_TRUE(WriteCityFile(path.str(), made));
    // The screen is shut down before its region closes, since its tiles refer to the region's
    // cities.
    screen->Shutdown();
    screenApp.newCities.clear();
    // Closing and opening makes the region read its folder again. The city found afterwards comes
    // from the file and not from the object made above.
    Region()->Close();
    Region()->Open();
    screen = new cVYRWinRegionScreen(nullptr, nullptr);
    screen->SetArea(0, 0, 800, 600);
    ASSERT_TRUE(screen->Init());
    screenApp.loadable = path.str();
    EXPECT_EQ(Run("LoadCity \"New City\"", &output), 0);
    EXPECT_EQ(output, "New City");
    EXPECT_EQ(screenApp.loads, (std::vector<std::string>{path.str()}));
    // The city is loaded and not founded a second time, which is what a missed name would have led
    // to in a search for free tiles.
    EXPECT_TRUE(screenApp.newCities.empty());
}

TEST_F(RegionScreen, LoadRegionSwitchesOnlyToAnotherRegionOfThatExactName)
{
    ASSERT_TRUE(screen->Init());
    // Naming the region already shown is a success that does nothing: no return to the region is
    // asked for.
    EXPECT_EQ(Run("LoadRegion Alpha"), 0);
    EXPECT_TRUE(screenApp.returns.empty()) << "the shown region is not rebuilt";
    // The name is compared with case, and a call without a name finds nothing. Neither failure
    // moves the current region.
    EXPECT_EQ(Run("LoadRegion beta"), 2);
    EXPECT_EQ(Run("LoadRegion"), 2);
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 0);
    EXPECT_EQ(Run("LoadRegion Beta"), 0);
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 1);
    // The switch ends in one return to the region, without a question, which is how the screen
    // comes to be rebuilt for Beta.
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
}

TEST_F(RegionScreen, WrongTypedParametersReadAsTheirDefaults)
{
    ASSERT_TRUE(screen->Init());
    cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    // The parameters are built by hand to control their types: a number goes where the command
    // wants a name.
    in->SetValue(0, cKWVariant(Uint32{5}));
    commands->ExecuteCommand(kCommandID_LoadRegion, in.get(), out.get());
    Sint32 code = 0;
    EXPECT_TRUE(out->GetResult(code));
    EXPECT_EQ(code, 2) << "a number names no region";

    // Starts from true so that the next call visibly changes it: a text value is read as false and
    // not as "leave alone".
    screenApp.preferences.SetExpandedToolTips(true);
    in->Clear();
    in->SetValue(0, cKWVariant("yes"));
    commands->ExecuteCommand(kCommandID_SetExpandedToolTips, in.get(), nullptr);
    EXPECT_FALSE(screenApp.preferences.GetExpandedToolTips()) << "text is no truth value";
    in->SetValue(0, cKWVariant(true));
    commands->ExecuteCommand(kCommandID_SetExpandedToolTips, in.get(), nullptr);
    EXPECT_TRUE(screenApp.preferences.GetExpandedToolTips());
    // Without a parameter the command flips the setting instead. Two calls end where they began,
    // and a third shows that each call really flips it.
    for (int i = 0; i < 2; ++i)
        Run("SetExpandedToolTips");
    EXPECT_TRUE(screenApp.preferences.GetExpandedToolTips()) << "two toggles restore it";
    Run("SetExpandedToolTips");
    EXPECT_FALSE(screenApp.preferences.GetExpandedToolTips());
}

TEST_F(RegionScreen, ScrollCommandsSetTheSpeedAndAStopClearsItsAxis)
{
    ASSERT_TRUE(screen->Init());
    // The steps run on one screen and each starts from the speeds the last one left. ScrollDown
    // keeps the -300 of ScrollLeft on x, and ScrollRightStop clears x although the view was moving
    // left, so a stop belongs to an axis and not to a direction.
    const struct
    {
        const char* line;
        Float32 x;
        Float32 y;
    } steps[] = {
        {"ScrollRight", 300.0f, 0.0f},     {"ScrollLeftStop", 0.0f, 0.0f},
        {"ScrollLeft", -300.0f, 0.0f},     {"ScrollDown", -300.0f, 300.0f},
        {"ScrollRightStop", 0.0f, 300.0f}, {"ScrollUp", 0.0f, -300.0f},
        {"ScrollDownStop", 0.0f, 0.0f},
    };
    for (const auto& s : steps)
    {
        Run(s.line);
        // Exact comparison is fine here, as these are whole numbers stored without any arithmetic.
        EXPECT_EQ(screen->GetCommandedSpeedX(), s.x) << s.line;
        EXPECT_EQ(screen->GetCommandedSpeedY(), s.y) << s.line;
    }
}

TEST_F(RegionScreen, QuitRemembersTheRegionAndTheView)
{
    ASSERT_TRUE(screen->Init());
    // The preferences name another region, so "Alpha" can only reappear if quitting writes the
    // current region's name.
    screenApp.preferences.SetRegionName("Other", 5);
    screen->SetViewCentre(10.5f, -20.25f);
    Run("QuitGame");
    cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
    // The parameter means "do not ask", the opposite of the flag the application gets: no
    // parameter records true, and true records false.
    in->SetValue(0, cKWVariant(true));
    commands->ExecuteCommand(kCommandID_QuitGame, in.get(), nullptr);
    EXPECT_EQ(screenApp.quits, (std::vector<bool>{true, false}));
    EXPECT_STREQ(screenApp.preferences.GetRegionName().data(), "Alpha");
    Sint32 x = 0;
    Sint32 y = 0;
    screenApp.preferences.GetRegionViewPosition(x, y);
    // The stored position is the view centre plus half the window, in 1/256 pixel. For x that is
    // (400 + 10.5) * 256 = 105088, and for y (300 - 20.25) * 256 = 71616.
    EXPECT_EQ(x, static_cast<Sint32>((400 + 10.5) * 256));
    EXPECT_EQ(y, static_cast<Sint32>((300 - 20.25) * 256));
    EXPECT_GE(screenApp.preferenceSaves, 2);

    // Both axes get the marker value, which tells the next start that there is no position to
    // return to.
    screen->ForgetViewPosition();
    screenApp.preferences.GetRegionViewPosition(x, y);
    EXPECT_EQ(x, kVYRNoViewPosition);
    EXPECT_EQ(y, kVYRNoViewPosition);
}

TEST_F(RegionScreen, StartAndStopPostTheirMessagesAndHoldTheCommandsBetween)
{
    cKWRefPtr<cTestTarget> log(new cTestTarget());
    // The messages are listed in the order expected over one Init and one Shutdown. Both are
    // called twice below, yet the log must match the list exactly, so the repeated calls may not
    // post anything.
    const Uint32 edges[] = {kVYRMessagePreRegionInit,       kMessageSetRadioStation,
                            kVYRMessagePostAppServicesInit, kVYRMessagePostAppServicesInitComplete,
                            kVYRMessagePostRegionInit,      kVYRMessagePreRegionShutdown,
                            kVYRMessagePostRegionShutdown};
    for (Uint32 type : edges)
        messages->AddTarget(log.get(), type);
    cPXString name;
    // The commands are registered by Init. Outside the time between Init and Shutdown the server
    // does not know their names.
    EXPECT_FALSE(commands->GetCommandName(kCommandID_LoadCity, name));
    EXPECT_TRUE(screen->Init());
    // Kept to compare with the pointer after the second Init, which must not build a second
    // terrain and leave the global on it.
    cIKWUnknown* terrain = VYRTerrainGlobal();
    EXPECT_TRUE(screen->Init());
    EXPECT_EQ(VYRTerrainGlobal(), terrain) << "a second Init changes nothing";
    ASSERT_NE(screen->GetFlatTerrain(), nullptr);
    EXPECT_EQ(terrain, static_cast<cIKWUnknown*>(screen->GetFlatTerrain()));
    // One row of tiles spans no depth, so the region's bounds collapse to a single tile.
    EXPECT_EQ(screen->GetFlatTerrain()->GetWidth(), 16);
    EXPECT_EQ(screen->GetFlatTerrain()->GetHeight(), 16);
    EXPECT_TRUE(commands->GetCommandName(kCommandID_LoadCity, name));
    EXPECT_STREQ(name.ToChar(), "LoadCity");
    cIKWWin* view = screen->GetChildByID(kVYRWinRegionViewCID);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetFlag(kKWWinFlagMouseTransparent)) << "clicks go through to the screen";
    // The view gets each tile record once; a lost or doubled record would change the count.
    EXPECT_EQ(screen->GetRegionView()->GetTiles().size(), screen->GetTileRecords().size());
    EXPECT_TRUE(screen->Shutdown());
    EXPECT_EQ(VYRTerrainGlobal(), nullptr);
    EXPECT_EQ(screen->GetRegionView(), nullptr);
    EXPECT_EQ(screen->GetChildCount(), 0u);
    EXPECT_TRUE(screen->Shutdown());
    EXPECT_FALSE(commands->GetCommandName(kCommandID_Cancel, name));
    EXPECT_EQ(Run("LoadCity Harbor"), 2) << "no command without the screen";
    // The messages are posted and wait in the queue; the log is filled by this call.
    messages->OnIdle(1);
    EXPECT_EQ(log->types, std::vector<Uint32>(std::begin(edges), std::end(edges)));
    ASSERT_GE(log->words.size(), 2u);
    // Entry 1 belongs to the second message of the list, the one that sets the radio station.
    EXPECT_EQ(log->words[1], 1u) << "the region's station";
    for (Uint32 type : edges)
        messages->RemoveTarget(log.get(), type);
    // Checks two places of the notification table, so a change in its order is noticed where code
    // depends on positions.
    EXPECT_EQ(VYRRegionScreenNotificationIds()[3], kCommandID_QuitGame);
    EXPECT_EQ(VYRRegionScreenNotificationIds()[16], kCommandID_Cancel);
}

TEST_F(RegionScreen, DrawsIgnoreTheMouseTwiceAndKeepTheCentreInBounds)
{
    ASSERT_TRUE(screen->Init());
    // The screen starts out deaf to the mouse and needs two draws to lift this. Tests that route
    // mouse messages therefore draw twice after Init.
    EXPECT_TRUE(screen->GetFlag(kKWWinFlagIgnoreMouse));
    screen->OnDraw();
    EXPECT_TRUE(screen->GetFlag(kKWWinFlagIgnoreMouse));
    screen->OnDraw();
    EXPECT_FALSE(screen->GetFlag(kKWWinFlagIgnoreMouse));

    const sVYRIntRect bounds = screen->GetScrollBounds();
    // Without a stored position the view starts in the middle of the bounds. The halving is done
    // in whole numbers, so the test repeats it that way.
    EXPECT_EQ(screen->GetViewCentreX(), static_cast<Float32>((bounds.left + bounds.right) / 2));
    screen->SetViewCentre(100.0f, 50.0f);
    // The message carries the step in 1/256 pixel as unsigned words: 256 moves x by 1, and -512
    // read back as signed moves y by -2.
    EXPECT_TRUE(screen->DoWinMsg({kVYRPanScrollStep, 256, static_cast<Uint32>(-512), 0}));
    EXPECT_EQ(screen->GetViewCentreX(), 101.0f);
    EXPECT_EQ(screen->GetViewCentreY(), 48.0f);
    // A centre far outside is accepted as it is and pulled back by the next draw, to the right and
    // top edges of the bounds.
    screen->SetViewCentre(1e9f, -1e9f);
    screen->OnDraw();
    EXPECT_EQ(screen->GetViewCentreX(), static_cast<Float32>(bounds.right));
    EXPECT_EQ(screen->GetViewCentreY(), static_cast<Float32>(bounds.top));

    // Without a binding a key is not the screen's, and it is not passed on.
    const KWWinMsg key{kKWWinMsgKeyDown, 'A', 0, 0};
    EXPECT_FALSE(screen->DoWinMsg(
        {kKWWinMsgUnhandledKey, 0, kKWWinMsgKeyDown, reinterpret_cast<std::uintptr_t>(&key)}));
}

TEST_F(RegionScreen, TheRememberedViewReturnsOnlyToTheRememberedRegion)
{
    // Stored as window half plus centre, in 1/256 pixel. Init subtracts the 400 and 300 again,
    // which leaves a centre of (20, 10).
    screenApp.preferences.SetRegionViewPosition((400 + 20) * 256, (300 + 10) * 256);
    ASSERT_TRUE(screen->Init());
    screen->Shutdown();
    // Moves the centre away so that the values below must come from the second Init and not be
    // left over from before.
    screen->SetViewCentre(0.0f, 0.0f);
    ASSERT_TRUE(screen->Init());
    EXPECT_EQ(screen->GetViewCentreX(), 20.0f);
    EXPECT_EQ(screen->GetViewCentreY(), 10.0f);

    // The stored position now belongs to a region that is not the one shown. It is ignored and the
    // view starts in the middle.
    screenApp.preferences.SetRegionName("Beta", 4);
    screen->Shutdown();
    ASSERT_TRUE(screen->Init());
    const sVYRIntRect bounds = screen->GetScrollBounds();
    EXPECT_EQ(screen->GetViewCentreX(), static_cast<Float32>((bounds.left + bounds.right) / 2));
}

TEST_F(RegionScreen, AnswersOnlyItsOwnInterfaces)
{
    const struct
    {
        Uint32 iid;
        bool answered;
    } cases[] = {
        {kKWUnknownIID, true},
        {kKWWinIID, true},
        {kVYRRegionScreenSecondIID, true},
        {kKWWinMsgTargetIID, false},
        {kKWMessageTargetIID, false},
        {0x12345678, false},
    };
    for (const auto& c : cases)
    {
        // The odd starting value shows that a refused query leaves the output pointer untouched.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(screen->QueryInterface(c.iid, &out), c.answered) << std::hex << c.iid;
        // A successful query adds a reference, which is given back here so that the screen can
        // still be freed in TearDown.
        if (c.answered)
            static_cast<cIKWUnknown*>(out)->Release();
        else
            EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    }
    void* out = nullptr;
    // The object that receives the screen's messages refuses the query even for the message target
    // interface.
    EXPECT_FALSE(screen->GetMessageTarget()->QueryInterface(kKWMessageTargetIID, &out));
}

// The height map rebuilds the tiles whose patch can be made; a tile whose patch fails keeps
// its city, and a picture of the wrong size changes nothing.
TEST_F(RegionScreen, HeightMapReplacesTheCitiesOfTheTilesItCovers)
{
    // The next so many images cannot be made: the patches of the two small tiles, which come
    // first in painter's order.
    int refused = 0;
    screen->SetImageMaker(
        [&refused]() -> std::shared_ptr<cIKWPixelSurface>
        {
            if (refused > 0)
            {
                --refused;
                return nullptr;
            }
            return std::make_shared<cKWMemoryPixelSurface>();
        });
    ASSERT_TRUE(screen->Init());
    // 64 by 64 does not fit the region, which needs the size worked out for the right map below.
    const auto wrong = MakeRegionTestImage(64, 64, [](Uint32, Uint32) { return 0u; });
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    screen->SetWinMgr(windows.get());
    screen->GenerateFromImage(*wrong);
    screen->SetWinMgr(nullptr);
    EXPECT_NE(Region()->GetCityAt(0, 0), nullptr);
    EXPECT_TRUE(screenApp.newCities.empty());
    EXPECT_TRUE(screenApp.returns.empty());
    ASSERT_EQ(windows->boxes.size(), 1u) << "the player is told why";
    EXPECT_EQ(windows->boxes[0].caption, "Region generation error");
    EXPECT_FALSE(windows->boxes[0].text.empty());

    // The region is 4 by 2 cells of 64 steps each, and a height map needs one more sample than
    // steps along each side: 257 by 129.
    const auto map = MakeRegionTestImage(4 * 64 + 1, 2 * 64 + 1, [](Uint32, Uint32) { return 0u; });
    // Two refusals use up the small tiles. The medium tile, third in order, gets its patch and is
    // rebuilt.
    refused = 2;
    screen->GenerateFromImage(*map);
    // The old city may go only once its replacement terrain exists; otherwise a failure half way
    // would lose the player's save.
    ASSERT_NE(Region()->GetCityAt(0, 0), nullptr) << "no patch, no deletion";
    EXPECT_TRUE(PXFileExists(cPXString(harborPath)));
    ASSERT_EQ(screenApp.newCities.size(), 1u) << "only the medium tile";
    Sint32 x = 0;
    Sint32 z = 0;
    screenApp.newCities[0]->GetLocation(x, z);
    EXPECT_EQ(x, 2);
    // There is one return to the region for the whole map, not one for each tile.
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
    screenApp.returns.clear();
    screenApp.newCities.clear();
    screenApp.terrainAtNewCity.clear();
    screenApp.closes = 0;

    EXPECT_EQ(refused, 0);
    screen->GenerateFromImage(*map);
    EXPECT_EQ(screenApp.newCities.size(), 3u);
    // Terrain was pending at each of the three foundings, and the next check finds it gone at the
    // end, so a city founded later by hand does not get a patch of this map.
    EXPECT_EQ(screenApp.terrainAtNewCity, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(screenApp.settings.GetPendingTerrain(), nullptr);
    // Each founded city is closed again before the next, since the map builds cities in a row
    // without the player entering them.
    EXPECT_EQ(screenApp.closes, 3);
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
    EXPECT_FALSE(PXFileExists(cPXString(harborPath))) << "the old city went with its file";
}

// The panel windows a layout would give, as plain windows and toggles of their ids.
class RegionScreenPanels : public RegionScreen
{
protected:
    void SetUp() override
    {
        // The base SetUp makes the screen; the windows are added to it before Init, so they are
        // there when Init sets up the panels.
        RegionScreen::SetUp();
        for (Uint32 id : {kVYRRegionBottomPanelID, kVYRRegionPopulationTextID, kVYRRegionNameTextID,
                          kVYRRegionDeleteRegionID})
            Add(new KWWin(nullptr, nullptr), id);
        for (Uint32 i = 0; i < 3; ++i)
        {
            Add(new KWWin(nullptr, nullptr), kVYRRegionTabHeaderIDs[i]);
            // A tab shows two windows, and the second has the header's id plus one.
            Add(new KWWin(nullptr, nullptr), kVYRRegionTabHeaderIDs[i] + 1);
            Add(new KWWinBtn(nullptr, nullptr), kVYRRegionTabToggleIDs[i]);
            Add(new KWWinBtn(nullptr, nullptr), kVYRRegionIconModeIDs[i]);
        }
        Add(new KWWinBtn(nullptr, nullptr), kVYRRegionBordersToggleID);
        Add(new KWWinBtn(nullptr, nullptr), kVYRRegionInfoModeToggleID);
        cIKWWin* legend = Add(new KWWin(nullptr, nullptr), kVYRRegionLegendAID);
        // Legend B sits inside legend A, so looking it up needs the search through nested windows
        // and not just the screen's direct children.
        cKWRefPtr<KWWin> inner(new KWWin(nullptr, nullptr));
        inner->SetID(kVYRRegionLegendBID);
        legend->AddChild(inner.get());
    }
    cIKWWin* Add(KWWin* raw, Uint32 id)
    {
        // Takes the new window over and hands it to the screen. The returned pointer is borrowed:
        // the screen's child list keeps the window alive, so it is not to be used after the
        // screen's Shutdown.
        cKWRefPtr<KWWin> window(raw);
        window->SetID(id);
        screen->AddChild(window.get());
        return window.get();
    }
    cIKWWin* Window(Uint32 id) { return screen->FindWindowByID(id); }
    bool Checked(Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> toggle;
        // Asks for the button interface, so a plain window counts as unchecked. The id must exist
        // in the panel, because the result of the search is used without a check.
        return Window(id)->QueryInterface(kKWWinBtnIID, toggle.AsPPVoid()) && toggle->IsChecked();
    }
    // Calls the handler directly, as a button's notification would, so these tests do not depend
    // on where the buttons lie or on mouse routing.
    void Press(Uint32 id) { screen->OnNotification(kVYRNotifyButtonPressed, id); }
    // A fully opaque picture on the tile, so that clicks can hit it; its centre in the view.
    sVYRTileRecord& PaintedTile(Sint32 x, Sint32& clickX, Sint32& clickY)
    {
        // The same member is filled on each call, so a test has one painted tile at a time and a
        // reference from an earlier call shows the new values.
        painted.x = x;
        painted.z = 0;
        painted.farX = x;
        painted.farZ = 0;
        painted.colourImage = MakeRegionTestImage(8, 8, [](Uint32, Uint32) { return 0xff808080u; });
        painted.maskImage = MakeRegionTestImage(8, 8, [](Uint32, Uint32) { return 0xffffffffu; });
        VYRPrepareTileImages(painted, [] { return std::make_shared<cKWMemoryPixelSurface>(); });
        // The view keeps the address of this record. That works because the record is a member of
        // the fixture and TearDown releases the screen before members are destroyed.
        screen->GetRegionView()->AddTile(&painted);
        screen->GetRegionView()->GetTileOrigin(painted, clickX, clickY);
        // Half of the 8 pixel side puts the point in the middle of the picture.
        clickX += 4;
        clickY += 4;
        return painted;
    }

    sVYRTileRecord painted;
};

// The camera button puts the camera frame over the screen's parent, once however often it is
// pressed; without a parent nothing is made.
TEST_F(RegionScreenPanels, TheCameraButtonPutsTheFrameOverTheScreensParent)
{
    ASSERT_TRUE(screen->Init());
    // The screen has no parent yet. This press must pass without effect, and the count below would
    // show a frame made too early.
    Press(kVYRGameMenuSnapshotButtonID);
    cKWRefPtr<KWWin> parent(new KWWin(nullptr, nullptr));
    parent->SetArea(0, 0, 640, 480);
    parent->AddChild(screen.get());
    Press(kVYRGameMenuSnapshotButtonID);
    Press(kVYRGameMenuSnapshotButtonID);
    EXPECT_NE(parent->GetChildByID(kVYRSnapshotFrameID), nullptr);
    EXPECT_EQ(parent->GetChildCount(), 2u) << "the screen and one frame";
    // Takes the screen out again, so that the local parent can go while the fixture still owns the
    // screen.
    parent->RemoveChild(screen.get());
}

TEST_F(RegionScreenPanels, TheDeleteRegionButtonNeedsASecondRegion)
{
    ASSERT_TRUE(screen->Init());
    EXPECT_TRUE(Window(kVYRRegionDeleteRegionID)->IsEnabled());
    EXPECT_STREQ(Window(kVYRRegionNameTextID)->GetCaption().ToChar(), "Alpha");
    // Removes Beta, which leaves the current region as the last one. The button changes state when
    // the panels are built again, not at the deletion itself.
    nation->DeleteRegion(1);
    screen->BuildPanels();
    EXPECT_FALSE(Window(kVYRRegionDeleteRegionID)->IsEnabled());
}

TEST_F(RegionScreenPanels, IconModesAndTheOverlaySwitchPickTheLegend)
{
    const struct
    {
        Uint8 stored;
        Sint32 mode;
        bool legendA;
    } cases[] = {{0, 0, false}, {1, 1, true}, {2, 2, true}, {3, 0, false}, {5, 0, false}};
    // One Init serves all cases; BuildPanels reads the stored mode again each time. Values outside
    // 0 to 2, here 3 and 5, fall back to mode 0.
    ASSERT_TRUE(screen->Init());
    for (const auto& c : cases)
    {
        screenApp.preferences.SetRegionIconMode(c.stored);
        screen->BuildPanels();
        EXPECT_EQ(screen->GetIconMode(), c.mode) << int(c.stored);
        EXPECT_EQ(screen->GetRegionView()->GetIconMode(), c.mode) << int(c.stored);
        EXPECT_EQ(Window(kVYRRegionLegendAID)->IsVisible(), c.legendA) << int(c.stored);
        EXPECT_FALSE(Window(kVYRRegionLegendBID)->IsVisible()) << int(c.stored);
        // The three mode buttons act as a group: the one of the current mode is checked and the
        // other two are not.
        for (Sint32 i = 0; i < 3; ++i)
            EXPECT_EQ(Checked(kVYRRegionIconModeIDs[i]), i == c.mode) << int(c.stored);
    }
    // A press changes the screen and the stored preference together, so the mode survives a
    // restart of the screen.
    Press(kVYRRegionIconModeIDs[2]);
    EXPECT_EQ(screenApp.preferences.GetRegionIconMode(), 2);
    // The overlay switch swaps legend A for B while mode 2 stays in force. Going to mode 0 then
    // hides B as well, since that mode has nothing to explain.
    Press(kVYRRegionOverlayOnID);
    EXPECT_FALSE(Window(kVYRRegionLegendAID)->IsVisible());
    EXPECT_TRUE(Window(kVYRRegionLegendBID)->IsVisible());
    Press(kVYRRegionIconModeIDs[0]);
    EXPECT_FALSE(Window(kVYRRegionLegendBID)->IsVisible()) << "icon mode 0 hides both";
    EXPECT_TRUE(Checked(kVYRRegionIconModeIDs[0]));
    EXPECT_FALSE(Checked(kVYRRegionIconModeIDs[2]));
}

TEST_F(RegionScreenPanels, PressingTheOpenTabAgainClosesIt)
{
    ASSERT_TRUE(screen->Init());
    // -1 means that no tab is open, which is also the state after Init.
    EXPECT_EQ(screen->GetOpenTab(), -1);
    Press(kVYRRegionTabToggleIDs[1]);
    EXPECT_EQ(screen->GetOpenTab(), 1);
    EXPECT_TRUE(Window(kVYRRegionTabHeaderIDs[1])->IsVisible());
    EXPECT_TRUE(Window(kVYRRegionTabHeaderIDs[1] + 1)->IsVisible());
    EXPECT_TRUE(Checked(kVYRRegionTabToggleIDs[1]));
    // Opening another tab closes the one before: its windows are hidden and its toggle is released
    // without a press of its own.
    Press(kVYRRegionTabToggleIDs[2]);
    EXPECT_EQ(screen->GetOpenTab(), 2);
    EXPECT_FALSE(Window(kVYRRegionTabHeaderIDs[1] + 1)->IsVisible());
    EXPECT_FALSE(Checked(kVYRRegionTabToggleIDs[1]));
    Press(kVYRRegionTabToggleIDs[2]);
    EXPECT_EQ(screen->GetOpenTab(), -1);
    EXPECT_FALSE(Window(kVYRRegionTabHeaderIDs[2])->IsVisible());
    EXPECT_FALSE(Checked(kVYRRegionTabToggleIDs[2]));
}

TEST_F(RegionScreenPanels, BordersAndInformationModeAreKeptInThePreferences)
{
    ASSERT_TRUE(screen->Init());
    cKWRefPtr<cIKWWinBtn> toggle;
    ASSERT_TRUE(Window(kVYRRegionBordersToggleID)->QueryInterface(kKWWinBtnIID, toggle.AsPPVoid()));
    // The state of the button is set by hand before the notification, because the screen reads the
    // new value from the button and not from the notification.
    toggle->SetChecked(true);
    screen->OnNotification(kVYRNotifyToggleChanged, kVYRRegionBordersToggleID);
    EXPECT_TRUE(screen->GetRegionView()->GetShowBorders());
    EXPECT_TRUE(screenApp.preferences.GetRegionBorders());
    // The reference to the first button is let go before the pointer is filled by the next query.
    toggle = nullptr;
    ASSERT_TRUE(
        Window(kVYRRegionInfoModeToggleID)->QueryInterface(kKWWinBtnIID, toggle.AsPPVoid()));
    toggle->SetChecked(true);
    // This button reports through a press, while the borders button above reports a changed
    // toggle; the screen handles the two notices separately.
    Press(kVYRRegionInfoModeToggleID);
    EXPECT_EQ(screen->GetInfoMode(), 1);
    EXPECT_EQ(screenApp.preferences.GetRegionInfoMode(), 1);
    EXPECT_TRUE(screen->GetRegionView()->GetBalloonsForAll()) << "mode 1 balloons every tile";
    EXPECT_TRUE(screen->GetRegionView()->GetNames());
}

TEST_F(RegionScreenPanels, ADoubleClickWithinTheTimeOpensTheSelectedCity)
{
    screenApp.loadable = harborPath;
    Uint32 now = 1000;
    // The clock reads a local variable, so the test moves time by adding to it, and no real
    // waiting is involved.
    screen->SetClock([&now] { return now; });
    screen->SetDoubleClickTime(500);
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    PaintedTile(0, x, y);
    // A click selects what the pointer hovers, so the move has to come before it.
    screen->OnMouseMove(x, y, 0);
    ASSERT_EQ(screen->GetRegionView()->GetHoveredTile(), &painted);
    screen->OnMouseDownL(x, y, 0);
    EXPECT_TRUE(screen->IsTileSelected());
    EXPECT_EQ(screen->GetRegionView()->GetBalloonLayout(), 0xca539340u) << "an established city";
    // The clicks come at 1000, 1600 and 2099 ms. The second is 600 ms after the first, over the
    // limit of 500, so it counts as a new first click; the third follows 499 ms later and opens
    // the city.
    now += 600;
    screen->OnMouseDownL(x, y, 0);
    EXPECT_TRUE(screenApp.loads.empty()) << "too slow: selected again";
    EXPECT_TRUE(screen->IsTileSelected());
    now += 499;
    screen->OnMouseDownL(x, y, 0);
    EXPECT_EQ(screenApp.loads, (std::vector<std::string>{harborPath}));

    screen->OnMouseDownL(-5000, -5000, 0);
    EXPECT_FALSE(screen->IsTileSelected()) << "a click on nothing deselects";
    EXPECT_EQ(screen->GetRegionView()->GetHoveredTile(), nullptr);
}

// Escape gives the quit command: with a tile's balloon open it closes the balloon and asks
// nothing; the next press asks to quit. A quit without asking is not held up by the balloon.
TEST_F(RegionScreenPanels, TheQuitKeyClosesAnOpenBalloonFirst)
{
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    PaintedTile(0, x, y);
    // Shared by both halves of the test. A failed assertion inside leaves the lambda and not the
    // test, so later checks still run.
    const auto select = [&]
    {
        screen->OnMouseMove(x, y, 0);
        screen->OnMouseDownL(x, y, 0);
        ASSERT_TRUE(screen->IsTileSelected());
    };
    select();
    // The first press is used up by the open balloon: the tile is deselected and the application
    // hears nothing. The second finds no balloon and is passed on with the question.
    Run("QuitGame");
    EXPECT_FALSE(screen->IsTileSelected());
    EXPECT_EQ(screen->GetRegionView()->GetHoveredTile(), nullptr) << "the balloon is gone";
    EXPECT_TRUE(screenApp.quits.empty());
    Run("QuitGame");
    EXPECT_EQ(screenApp.quits, (std::vector<bool>{true}));
    select();
    cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
    // With the parameter set the quit goes through even though a tile is selected, so a caller
    // that has already decided is not stopped by the balloon.
    in->SetValue(0, cKWVariant(true));
    commands->ExecuteCommand(kCommandID_QuitGame, in.get(), nullptr);
    EXPECT_EQ(screenApp.quits, (std::vector<bool>{true, false}));
}

TEST_F(RegionScreenPanels, SelectingATileSoundsOnceAndAMissIsSilent)
{
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    PaintedTile(0, x, y);
    // A click into empty space comes first, while the list is still empty, so any sound it made
    // would be seen by itself.
    screen->OnMouseDownL(-5000, -5000, 0);
    EXPECT_TRUE(sounds->commands.empty()) << "nothing under the pointer";
    screen->OnMouseMove(x, y, 0);
    screen->OnMouseDownL(x, y, 0);
    ASSERT_TRUE(screen->IsTileSelected());
    // The whole list is compared, which also proves that hovering was silent and that the
    // selection sounded once.
    EXPECT_EQ(sounds->commands, (std::vector<std::array<Uint32, 5>>{{1, 0x2a5c322b, 0, 0, 0}}));
    frameWork.RemoveSystemService(sounds);
}

TEST_F(RegionScreenPanels, DeletingATilesCityLeavesThePlaceholder)
{
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    sVYRTileRecord& tile = PaintedTile(0, x, y);
    ASSERT_NE(Region()->GetCityAt(0, 0), nullptr);
    screen->GetRegionView()->Hover(x, y);
    // Holding the old picture keeps its memory in use, so the placeholder cannot turn up at the
    // same address and look unchanged.
    const auto picture = tile.colourImage;
    screen->DeleteTileCity(tile);
    EXPECT_EQ(Region()->GetCityAt(0, 0), nullptr);
    EXPECT_FALSE(PXFileExists(cPXString(harborPath)));
    EXPECT_NE(tile.colourImage, picture) << "the placeholder";
    EXPECT_EQ(screen->GetRegionView()->GetHoveredTile(), nullptr) << "deselected";
    // Harbor was the one city of the region, so the total falls to 0, and the panel text is
    // refreshed by the deletion itself.
    EXPECT_EQ(screen->GetPopulation(), 0);
    EXPECT_STREQ(Window(kVYRRegionPopulationTextID)->GetCaption().ToChar(), "0");
}

// A city whose file went, or which the player made read-only, is not deleted: the tile keeps
// the city and its picture, and the region still holds it.
TEST_F(RegionScreenPanels, ACityWhoseFileCannotGoIsNotDeleted)
{
    ASSERT_TRUE(screen->Init());
    const std::string kept = harborPath + ".kept";
    for (const bool gone : {true, false})
    {
        SCOPED_TRACE(gone ? "file gone" : "file read-only");
        Sint32 x = 0;
        Sint32 y = 0;
        sVYRTileRecord& tile = PaintedTile(0, x, y);
        ASSERT_NE(Region()->GetCityAt(0, 0), nullptr);
        // The file is moved aside or made read-only, and undone at the end of the round. On POSIX
        // systems removing a file depends on the rights of its folder, so the refusal for a
        // read-only file has to come from a check of the file and not from a failed removal.
        if (gone)
            std::filesystem::rename(harborPath, kept);
        else
            std::filesystem::permissions(harborPath, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
        const auto picture = tile.colourImage;
        // The result is false and nothing else moves. A tile emptied while its file stayed would
        // bring the city back the next time the region is read.
        EXPECT_FALSE(screen->DeleteTileCity(tile));
        EXPECT_NE(Region()->GetCityAt(0, 0), nullptr);
        EXPECT_EQ(tile.colourImage, picture) << "the city's picture stays";
        EXPECT_EQ(PXFileExists(cPXString(harborPath)), !gone);
        if (gone)
            std::filesystem::rename(kept, harborPath);
        else
            std::filesystem::permissions(harborPath, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
    }
    Sint32 x = 0;
    Sint32 y = 0;
    // The control case: with the file back in place and writable, the same call succeeds, so the
    // refusals above were due to the file.
    EXPECT_TRUE(screen->DeleteTileCity(PaintedTile(0, x, y))) << "a writable file goes";
    EXPECT_EQ(Region()->GetCityAt(0, 0), nullptr);
}

TEST_F(RegionScreenPanels, RegionActionsMakeTheChosenRegionCurrentAndReturn)
{
    ASSERT_TRUE(screen->Init());
    // -1 is what a cancelled region dialog returns, so it must be refused without any effect.
    EXPECT_FALSE(screen->SwitchToRegion(-1)) << "no region chosen";
    EXPECT_TRUE(screenApp.returns.empty());
    EXPECT_TRUE(screen->SwitchToRegion(1));
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 1);
    Sint32 vx = 0;
    Sint32 vy = 0;
    screenApp.preferences.GetRegionViewPosition(vx, vy);
    // The remembered position belonged to the region being left, so it is dropped and the new
    // region opens at its own middle.
    EXPECT_EQ(vx, kVYRNoViewPosition);
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
}

TEST_F(RegionScreenPanels, ACityFileMovesOntoTheTile)
{
    ASSERT_TRUE(screen->Init());
    const std::string path = Downloads() + "Visitor.vyr";
    // The city claims the place (9, 9), which this region does not have. Its own coordinates must
    // be replaced by those of the tile it is put on.
    ASSERT_TRUE(WriteCityFile(path, MakeCity("Visitor", 9, 9, 1, 4242)));
    const sVYRTileRecord* free = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
        if (tile.x == 1)
            free = &tile;
    ASSERT_NE(free, nullptr);
    // A missing file fails before anything changes, and so asks for no return to the region.
    EXPECT_FALSE(screen->PlaceCityFromFile(*free, cPXString(Downloads() + "Missing.vyr")));
    EXPECT_TRUE(screenApp.returns.empty());
    ASSERT_TRUE(screen->PlaceCityFromFile(*free, cPXString(path)));
    ASSERT_NE(Region()->GetCityAt(1, 0), nullptr);
    cPXString name;
    Region()->GetCityAt(1, 0)->city->GetCityName(name);
    EXPECT_STREQ(name.ToChar(), "Visitor");
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
}

// Answers the screen's questions as the test sets them, and counts them.
class cAnsweringDialogs final : public cIVYRGameDialogs
{
public:
    Sint32 RunNewRegionDialog(cIKWWin*) override { return Noted("new", newRegion); }
    Sint32 RunChooseRegionDialog(cIKWWin*) override { return Noted("pick", pickedRegion); }
    bool RunDeleteRegionDialog(cIKWWin*) override { return Noted("delete region", yes); }
    bool RunConfirmDialog(cIKWWin*) override { return Noted("delete city", yes); }
    bool RunImportCityDialog(cIKWWin*, Uint32 width, Uint32, sVYRCityPick& out) override
    {
        // Records the width of the tile, so a test can see that the picker was asked for cities of
        // the right size.
        Note("city picker " + std::to_string(width));
        out = pick;
        return picked;
    }
    bool ShowConfirmDialog(const cIKWString& caption, const cIKWString& message,
                           const cIKWString* yesLabel, const cIKWString* noLabel) override
    {
        // A missing label is stored as "-", which keeps it distinct from a label that is present
        // but empty.
        question = {caption.ToChar(), message.ToChar(), yesLabel ? yesLabel->ToChar() : "-",
                    noLabel ? noLabel->ToChar() : "-"};
        return Noted("replace", yes);
    }
    void Note(const std::string& text) { asked.push_back(text); }
    template <typename T>
    T Noted(const std::string& text, T answer)
    {
        Note(text);
        return answer;
    }

    // Both indices start at -1 and the answers at false, so a dialog no test has prepared behaves
    // as if the player had cancelled.
    Sint32 newRegion = -1;
    Sint32 pickedRegion = -1;
    bool yes = false;
    bool picked = false;
    sVYRCityPick pick;
    std::vector<std::string> asked;
    // The last question's caption, message, yes and no labels ("-" for none).
    std::array<std::string, 4> question;
};

TEST_F(RegionScreenPanels, TheButtonsActOnlyOnThePlayersAnswer)
{
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    PaintedTile(0, x, y);
    // Hovering is enough to give the city buttons a tile to act on.
    screen->GetRegionView()->Hover(x, y);
    // Without the game's dialogs nothing is asked and nothing changes.
    for (Uint32 id : {kVYRRegionNewRegionID, kVYRRegionSwitchRegionID, kVYRRegionDeleteRegionID,
                      kVYRRegionDeleteCityID, kVYRRegionPlaceCityID})
        Press(id);
    EXPECT_TRUE(screenApp.returns.empty());
    EXPECT_NE(Region()->GetCityAt(0, 0), nullptr);

    // The replacement question shows its caption as the caption and names the tile's size in
    // its message.
    cExemplarServices resources(frameWork);
    const cKWRefPtr<cKWTextResourceFactory> textFactory(new cKWTextResourceFactory);
    // Text resources can be read once their factory is registered; without it the texts put into
    // the segment below would not be found as texts.
    ASSERT_TRUE(resources.manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                                   textFactory));
    const std::pair<Uint32, const char*> sizes[] = {
        {0x6a7a268a, "small"}, {0xaa7a26bf, "medium"}, {0xaa7a26ce, "large"}};
    for (const auto& [instance, text] : sizes)
        resources.segment->Put({kKWTextResourceType, 0x6a231eaa, instance}, TextBytes(text));
    resources.segment->Put({kKWTextResourceType, 0x0a554ae8, 0x4aa59e23},
                           TextBytes("Place a city"));
    resources.segment->Put({kKWTextResourceType, 0x6a231eaa, 0xea8dfc1b}, TextBytes("Replace"));

    cAnsweringDialogs dialogs;
    // The global keeps a plain pointer to a local object, so it is set back to null before the
    // test ends.
    VYRSetGameDialogs(&dialogs);
    Press(kVYRRegionDeleteCityID);
    Press(kVYRRegionPlaceCityID);
    EXPECT_NE(Region()->GetCityAt(0, 0), nullptr) << "the player said no";
    EXPECT_EQ(dialogs.question[0], "Place a city");
    // PaintedTile does not set a size code, so any of the three size texts is accepted. What
    // matters is that the message is a size and not the caption.
    EXPECT_TRUE(dialogs.question[1] == "small" || dialogs.question[1] == "medium" ||
                dialogs.question[1] == "large")
        << dialogs.question[1];
    EXPECT_EQ(dialogs.question[2], "Replace");
    EXPECT_EQ(dialogs.question[3], "-") << "the no button keeps its caption";
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"delete city", "replace"}))
        << "a refused replacement opens no picker";
    dialogs.asked.clear();
    dialogs.yes = true;
    // Now the replacement is agreed to, and the picker opens for a tile one cell wide. Nothing is
    // picked there, so Harbor survives the agreement.
    Press(kVYRRegionPlaceCityID);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"replace", "city picker 1"}));
    EXPECT_TRUE(screenApp.returns.empty()) << "nothing picked";
    Press(kVYRRegionDeleteCityID);
    EXPECT_EQ(Region()->GetCityAt(0, 0), nullptr);
    // The region dialog answers with index 1, which is Beta, and the press carries that through to
    // the switch and the single return.
    dialogs.pickedRegion = 1;
    Press(kVYRRegionSwitchRegionID);
    VYRSetGameDialogs(nullptr);
    EXPECT_EQ(nation->GetCurrentRegionIndex(), 1);
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
}

// The messages a pan window sends, in order.
class cPanMessageLog final : public KWWin
{
public:
    cPanMessageLog() : KWWin(nullptr, nullptr) {}
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        // Only the type is kept, since the order of begin, step and end is what the test compares.
        types.push_back(msg.type);
        return true;
    }
    std::vector<Uint32> types;
};

TEST_F(RegionScreen, ScrollCommandsMoveTheViewThroughThePanWindowAndGlideToAStop)
{
    Uint32 now = 5000;
    ASSERT_TRUE(screen->Init());
    cVYRWinRegionPan* pan = screen->GetPanWindow();
    ASSERT_NE(pan, nullptr);
    // The clock is set before the first draw, so that all times the window sees come from the
    // variable.
    pan->SetClock([&now] { return now; });
    const auto frame = [&]
    {
        now += 100;
        pan->OnDraw();
    };
    // This draw gives the window its starting time. The centre is set after it, so the movement is
    // counted from 0.
    pan->OnDraw();
    screen->SetViewCentre(0.0f, 0.0f);
    Run("ScrollRight");
    frame();
    EXPECT_FLOAT_EQ(screen->GetViewCentreX(), 30.0f) << "300 pixels a second for 0.1 s";
    // The frames after the stop move 30, 15, 0 and 0 pixels: one more at full speed, one at half,
    // and then the glide is over.
    Run("ScrollLeftStop");
    frame();
    frame();
    frame();
    frame();
    EXPECT_FLOAT_EQ(screen->GetViewCentreX(), 30.0f + 30.0f + 15.0f) << "the glide fades in 0.2 s";
    EXPECT_EQ(screen->GetViewCentreY(), 0.0f);
}

// The pointer within a pixel of a screen edge scrolls towards it at the scroll speed, only
// while the player's preferences keep edge scrolling on and the game's window is active.
TEST_F(RegionScreen, ThePointerAtAnEdgeScrollsWhileThePreferenceIsOnAndTheWindowActive)
{
    Uint32 now = 5000;
    bool active = true;
    ASSERT_TRUE(screen->Init());
    cVYRWinRegionPan* pan = screen->GetPanWindow();
    ASSERT_NE(pan, nullptr);
    ASSERT_EQ(pan->GetWidth(), 800);
    ASSERT_EQ(pan->GetHeight(), 600);
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    pan->SetWinMgr(windows.get());
    pan->SetClock([&now] { return now; });
    // Replaces the question whether the game's window is active, which a test program without a
    // real window could not answer.
    pan->SetActiveTest([&active] { return active; });
    const auto frame = [&]
    {
        now += 100;
        pan->OnDraw();
    };
    pan->OnDraw();
    const struct
    {
        const char* where;
        Sint32 x, y;
        bool preference, windowActive;
        Float32 dx, dy;
    } cases[] = {{"the middle", 400, 300, true, true, 0.0f, 0.0f},
                 {"the left edge", 0, 300, true, true, -30.0f, 0.0f},
                 {"a pixel in from the top left", 1, 1, true, true, -30.0f, -30.0f},
                 {"two pixels in", 2, 2, true, true, 0.0f, 0.0f},
                 {"the bottom right", 799, 599, true, true, 30.0f, 30.0f},
                 {"outside the window", -5, 300, true, true, 0.0f, 0.0f},
                 {"the left edge with the preference off", 0, 300, false, true, 0.0f, 0.0f},
                 {"the left edge while another window is active", 0, 300, true, false, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        // The last case's glide ends first.
        windows->cursorInWindow[0] = 400;
        windows->cursorInWindow[1] = 300;
        // With the pointer in the middle, five frames of 100 ms are more than the 200 ms of a
        // glide, so no movement from the case before reaches this one.
        for (int i = 0; i < 5; ++i)
            frame();
        screen->SetViewCentre(0.0f, 0.0f);
        screenApp.preferences.SetEdgeScrolling(c.preference);
        active = c.windowActive;
        windows->cursorInWindow[0] = c.x;
        windows->cursorInWindow[1] = c.y;
        // A single frame is measured. Pixel 1 still counts as the edge and pixel 2 does not; in
        // the corner each axis moves by its full 30 pixels, without being shortened for the
        // diagonal.
        frame();
        EXPECT_FLOAT_EQ(screen->GetViewCentreX(), c.dx) << "300 pixels a second for 0.1 s";
        EXPECT_FLOAT_EQ(screen->GetViewCentreY(), c.dy);
    }
    pan->SetWinMgr(nullptr);
}

TEST(RegionPanWindow, AGlideEndsWithOneEndMessage)
{
    Uint32 now = 0;
    cKWRefPtr<cVYRWinRegionPan> pan(new cVYRWinRegionPan(nullptr, nullptr));
    cKWRefPtr<cPanMessageLog> log(new cPanMessageLog());
    // The window reports to this log in place of a region screen, so the test sees the messages
    // themselves and not their effect on a view.
    pan->SetNotifyTarget(log.get());
    pan->SetClock([&now] { return now; });
    pan->Init();
    EXPECT_EQ(pan->GetCursorId(), kVYRPanCentreCursor);
    pan->OnDraw();
    pan->SetCommandedY(-300.0f);
    // The speed is set for the first frame only. That frame gives begin and a step, the next two
    // are the glide's steps, the fourth gives the end, and the last two must stay silent.
    for (int i = 0; i < 6; ++i)
    {
        now += 100;
        pan->OnDraw();
        pan->SetCommandedY(0.0f);
    }
    EXPECT_EQ(log->types,
              (std::vector<Uint32>{kVYRPanScrollBegin, kVYRPanScrollStep, kVYRPanScrollStep,
                                   kVYRPanScrollStep, kVYRPanScrollEnd}));

    // A right-button drag of 40 pixels to the right: k = (32 - 10) / 3 and cursor 5.
    pan->OnMouseMove(50, 10, 0);
    EXPECT_EQ(pan->GetCursorId(), kVYRPanCentreCursor) << "no drag, no cursor change";
    // An anchor icon left standing goes with the press; without its picture none is shown.
    constexpr Uint32 kAnchorIcon = 0x48e945b4;
    const auto leaveIcon = [&pan]
    {
        cKWRefPtr<KWWin> icon(new KWWin(nullptr, nullptr));
        icon->SetID(kAnchorIcon);
        ASSERT_TRUE(pan->AddChild(icon.get()));
    };
    leaveIcon();
    // The press at (10, 10) is the anchor of the drag. The later move to (50, 10) is measured from
    // there, which makes the 40 pixels.
    pan->OnMouseDownR(10, 10, 0);
    EXPECT_EQ(pan->GetChildByID(kAnchorIcon), nullptr);
    EXPECT_TRUE(pan->IsDragging());
    // While dragging, the window takes the mouse itself. At other times it ignores it, so that
    // clicks reach the screen below.
    EXPECT_FALSE(pan->GetFlag(kKWWinFlagIgnoreMouse));
    pan->OnMouseMove(50, 10, 0);
    EXPECT_EQ(pan->GetCursorId(), 0xc2a676a4u);
    leaveIcon();
    pan->OnMouseUpR(50, 10, 0);
    EXPECT_EQ(pan->GetChildByID(kAnchorIcon), nullptr) << "the release takes the icon away";
    EXPECT_FALSE(pan->IsDragging());
    EXPECT_TRUE(pan->GetFlag(kKWWinFlagIgnoreMouse));
    pan->Shutdown();
}

TEST_F(RegionScreen, TheDriftLayerSeedsThePictureAndFollowsThePreference)
{
    screenApp.preferences.SetDriftLayerVisible(false);
    ASSERT_TRUE(screen->Init());
    cVYRWinRegionDrift* drift = screen->GetDriftLayer();
    ASSERT_NE(drift, nullptr);
    EXPECT_FALSE(drift->IsVisible());
    // Bound by reference to the screen's own rectangle, which is not rebuilt in this test.
    const sVYRIntRect& b = screen->GetScrollBounds();
    // The sprites cover what can ever be seen: the scroll bounds give the range of the top left
    // corner, so the window's size is added on the right and at the bottom.
    EXPECT_EQ(drift->GetSprites().size(),
              VYRDriftSpriteCount(b.left, b.top, b.right + 800, b.bottom + 600));
    EXPECT_GT(drift->GetSprites().size(), 0u);
    for (const sVYRDriftSprite& sprite : drift->GetSprites())
    {
        // Alpha lies from 0x20 up to but not including 0x40, and the texture index from 0 to 3.
        // Each sprite is checked because the values are spread over these ranges.
        EXPECT_GE(sprite.alpha, 0x20);
        EXPECT_LT(sprite.alpha, 0x40);
        EXPECT_LT(sprite.texture, 4);
        EXPECT_GT(sprite.vx, 0.0f) << "drifting to the right and down";
        EXPECT_GT(sprite.vy, 0.0f);
    }
    EXPECT_NEAR(std::hypot(drift->GetDriftDirection().GetX(), drift->GetDriftDirection().GetY()),
                1.0f, 1e-6f);
    drift->SetDriftDirection(0.0f, 0.0f);
    EXPECT_GT(drift->GetDriftDirection().GetX(), 0.9f) << "no direction keeps the last";

    screenApp.preferences.SetDriftLayerVisible(true);
    // The layer looks at the preference when it hears this message. Changing the preference alone
    // would leave it hidden.
    SendGameMessageNow(kMessageTypePreferencesChanged);
    EXPECT_TRUE(drift->IsVisible());
    screen->SetViewCentre(static_cast<Float32>(b.left), static_cast<Float32>(b.top));
    screen->OnDraw();
    // The offset comes through the camera, which snaps to whole pixels.
    EXPECT_NEAR(drift->GetOffsetX(), b.left, 1);
    EXPECT_NEAR(drift->GetOffsetY(), b.top, 1);
    // The two layers must scroll by exactly the same amount, or the drift would slide against the
    // picture. The tolerance above is for the camera, not for a difference between them.
    EXPECT_EQ(drift->GetOffsetX(), screen->GetRegionView()->GetScrollX());
    EXPECT_EQ(drift->GetOffsetY(), screen->GetRegionView()->GetScrollY());

    // By area alone this would ask for billions of sprites; the count stops at the limit.
    drift->SetSpriteArea(0.0f, 0.0f, 1e6f, 1e6f);
    EXPECT_EQ(drift->GetSprites().size(), kVYRDriftMaxSprites) << "a huge region keeps a bound";
}

TEST_F(RegionScreen, TheTuningReplacesOnlyTheValuesItHolds)
{
    cExemplarServices resources(frameWork);
    // The record is stored before Init, which reads it once. It holds three values, and every
    // other setting has to keep its default.
    resources.segment->Put(
        ExemplarKey(0xaa383bfe, 0x690f693f),
        BinaryRecord("EQZB1###", {}, 3,
                     {ValueProperty(0xca383ca4, 3, U32(20)), ValueProperty(0xca383ca5, 3, U32(50)),
                      ValueProperty(0xca383cad, 3, U32(0x90))}));
    ASSERT_TRUE(screen->Init());
    const sVYRPanTuning& tuning = screen->GetPanWindow()->GetTuning();
    EXPECT_EQ(tuning.deadZone, 20u);
    EXPECT_EQ(tuning.outerRadius, 32u) << "absent: the default";
    EXPECT_EQ(VYRRegionHighlightValues()[0], 0x90);
    EXPECT_EQ(VYRRegionHighlightValues()[1], 0x40);
    Sint32 bounds[4] = {};
    Region()->GetTileBounds(bounds);
    sVYRIntRect expected;
    // The expected bounds are worked out with 50, the value from the record, and 150, which the
    // record does not hold.
    VYRGetRegionScrollBounds(bounds, 800, 600, 50, 150, expected);
    EXPECT_EQ(screen->GetScrollBounds().left, expected.left) << "the margin moves the bounds";
    EXPECT_EQ(screen->GetScrollBounds().top, expected.top);
    // The screen is shut down while the resource services are still there; they are a local of
    // this test and go before TearDown runs.
    screen->Shutdown();
}

TEST_F(RegionScreenPanels, ACityOfAnotherRegionMovesOntoTheTile)
{
    // The city must be in Beta's folder before that region is opened below.
    ASSERT_TRUE(WriteCityFile(Folder("Beta") + "City - Far.vyr", MakeCity("Far", 0, 0, 1, 555)));
    ASSERT_TRUE(screen->Init());
    cIVYRRegion* beta = nation->GetRegion(1);
    ASSERT_TRUE(beta->Open());
    ASSERT_NE(beta->GetCityAt(0, 0), nullptr);
    // The reference keeps the city object alive after its region closes. The screen then gets a
    // city from a closed region and has to open that region itself to move it.
    cKWRefPtr<cIVYRRegionalCity> far = beta->GetCityAt(0, 0)->city;
    beta->Close();
    const sVYRTileRecord* free = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
        if (tile.x == 1)
            free = &tile;
    ASSERT_NE(free, nullptr);
    // An index beyond the two regions is refused, and the city stays where it was for the next
    // call.
    EXPECT_FALSE(screen->PlaceCityFromRegion(*free, 7, far.get())) << "no such region";
    ASSERT_TRUE(screen->PlaceCityFromRegion(*free, 1, far.get()));
    ASSERT_NE(Region()->GetCityAt(1, 0), nullptr);
    cPXString name;
    Region()->GetCityAt(1, 0)->city->GetCityName(name);
    EXPECT_STREQ(name.ToChar(), "Far");
    EXPECT_FALSE(PXFileExists(cPXString(Folder("Beta") + "City - Far.vyr"))) << "moved, not copied";
    EXPECT_EQ(screenApp.returns, (std::vector<bool>{false}));
}

} // namespace

#include "tests/region/RegionTestImageIO.h"

namespace
{

// The default tile pictures are read by key through the image IO; one it cannot read is the
// blank stand-in of a missing picture.
TEST_F(RegionScreen, TheDefaultTilePicturesAreReadByKey)
{
    cRegionTestImageIO io;
    // The four pixels go row by row, so the pixel at (1, 1) is the last one.
    io.resources[0x6a231946] = {2, {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}};
    screen->SetImageIO(&io);
    ASSERT_TRUE(screen->Init());
    // The screen's picture tables are filled during Init, so the image reader has to be set before
    // it. Each lock is paired with an unlock once the pixels have been compared.
    const sVYRDefaultTileImages& images = screen->GetDefaultImages();
    cKWPixelArea area;
    ASSERT_TRUE(images.colour[0][0] && images.colour[0][0]->Lock(kKWPixelLockRead, area));
    EXPECT_EQ(area.width, 2u);
    EXPECT_EQ(area.GetPixel(1, 1), 0xFFAABBCCu);
    images.colour[0][0]->Unlock(kKWPixelLockRead);
    ASSERT_TRUE(images.mask[0][0] && images.mask[0][0]->Lock(kKWPixelLockRead, area));
    EXPECT_EQ(area.width, 1u) << "the missing mask is the blank stand-in";
    EXPECT_EQ(area.GetPixel(0, 0), 0u);
    images.mask[0][0]->Unlock(kKWPixelLockRead);
}

// The region world's render draws the tile pictures from its draw hook, in the 3D host window
// behind the screen's other children, onto the frame where the region view places the tiles.
TEST_F(RegionScreen, TheRegionWorldsRenderDrawsTheTilesWhereTheViewPlacesThem)
{
    constexpr Uint32 kTileColour = 0xFFCC2211;
    constexpr Uint32 kFrameColour = 0xFF0000FF;
    cRegionTestImageIO io;
    const Uint32 side = 96;
    // The frame's blue and the tile's red are far apart, so a pixel tells clearly which of the two
    // it came from.
    GiveDefaultPictures(io, side, kTileColour);
    ASSERT_TRUE(screen->Init());

    cVYR3DRender* render = screen->GetRender();
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(VYRGetCurrent3DRender(), static_cast<cIVYR3DRender*>(render));
    cVYRWin3DHost* host = screen->Get3DHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetRender(), static_cast<cIVYR3DRender*>(render));
    std::vector<cIKWWin*> children;
    // The callback is a plain function, so the list is passed through the context pointer.
    // Returning true goes on to the next child; the last one listed is the rearmost.
    screen->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &children);
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), static_cast<cIKWWin*>(host)) << "behind the others";
    EXPECT_TRUE(host->GetFlag(kKWWinFlagIgnoreMouse));
    EXPECT_FALSE(host->IsVisible()) << "hidden until the region world has started";
    // The region world starts on a message that Init posts. The host window is hidden until this
    // call delivers it.
    messages->OnIdle(1);
    EXPECT_TRUE(host->IsVisible());
    cVYRRegionTileCache& cache = screen->GetRegionView()->GetTileCache();
    const std::vector<cIVYRRenderLayer*> hooks = render->GetRenderHooks(kVYRRenderHookBeforeStatic);
    // Exactly one registration: a second one would draw each tile twice in a frame.
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), static_cast<cIVYRRenderLayer*>(&cache)), 1);
    ASSERT_FALSE(hooks.empty());
    EXPECT_NE(dynamic_cast<cVYRRegionOverlay*>(hooks.front()), nullptr) << "the overlay first";
    Float32 extent[2] = {0.0f, 0.0f};
    screen->GetCameraControl()->GetViewParams(extent[0], extent[1]);
    Sint32 bounds[4] = {0, 0, 0, 0};
    Region()->GetTileBounds(bounds);
    // A tile is 1024 units a side, 16 cells of 64. The bounds include both ends, hence the added
    // 1, and the first value runs over the second axis.
    EXPECT_EQ(extent[0], static_cast<Float32>((bounds[3] - bounds[1] + 1) * 1024));
    EXPECT_EQ(extent[1], static_cast<Float32>((bounds[2] - bounds[0] + 1) * 1024));

    cKWRefPtr<cIKWBitmap> frame;
    ASSERT_TRUE(cRegionTestImageIO::MakeBitmap(frame.AsOutParam()));
    ASSERT_TRUE(frame->Create(800, 600, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    frame->Clear(kFrameColour, nullptr);
    // Sends the tile drawing into a bitmap the test can read, in place of a real display.
    cache.SetFrameTarget(frame.get());
    // The screen draws first, since that settles the scroll position; the host then renders with
    // it.
    screen->OnDraw();
    host->OnDraw();

    // The middle of each tile's picture shows the tile where the view's hit test finds it.
    const cVYRRegionView& view = *screen->GetRegionView();
    ASSERT_FALSE(screen->GetTileRecords().empty());
    size_t shown = 0;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
    {
        Sint32 x = 0;
        Sint32 y = 0;
        view.GetTileOrigin(tile, x, y);
        x += static_cast<Sint32>(side / 2);
        y += static_cast<Sint32>(side / 2);
        ASSERT_GE(x, 0);
        ASSERT_GE(y, 0);
        // Pictures may overlap, so a tile covered at this point is passed over. The count below
        // then makes sure that none was.
        if (view.HitTest(x, y) != &tile)
            continue;
        EXPECT_EQ(frame->GetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y)) & 0xFFFFFF,
                  kTileColour & 0xFFFFFF)
            << "tile " << tile.x << ", " << tile.z;
        ++shown;
    }
    EXPECT_EQ(shown, screen->GetTileRecords().size()) << "each tile is in front at its middle";
    EXPECT_EQ(view.HitTest(2, 2), nullptr);
    EXPECT_NE(frame->GetPixel(2, 2) & 0xFFFFFF, kTileColour & 0xFFFFFF) << "no tile, no picture";

    EXPECT_TRUE(screen->Shutdown());
    // The global is cleared with the screen, so that no code can reach a render that has been
    // freed.
    EXPECT_EQ(VYRGetCurrent3DRender(), nullptr);
    EXPECT_EQ(screen->GetRender(), nullptr);
}

namespace
{

// The 2D module's classes, which draw into the region's bitmap pictures.
class cScreenDrawingCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return KWGet2DCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

} // namespace

// Harbor's airport and seaport, as its save records them, are marked on its tile by their
// icons, centred on the ports' lots, in the icon modes that show icons; a port kind without its
// icon image goes unmarked, and deleting the city takes its marks away.
TEST_F(RegionScreen, TheIconsOfACitysPortsMarkItsTileInTheIconModes)
{
    constexpr Uint32 kTileColour = 0xFF808080;
    constexpr Uint32 kAirportColour = 0xFFF08020;
    {
        cKWRefPtr<cRegionTestCity> loaded(new cRegionTestCity());
        cPortsStandIn airports, seaports;
        airports.Add(4, 6);
        seaports.Add(30, 40);
        seaports.Add(50, 10);
        loaded->subsystems[kVYRSubsystemAirportDeveloper] = &airports;
        loaded->subsystems[kVYRSubsystemSeaportDeveloper] = &seaports;
        cKWRefPtr<cVYRRegionalCity> harbor = MakeCity("Harbor", 0, 0, 1, 77);
        // Copies the ports from the loaded city into the record. Name, id and establishment are
        // set again afterwards, so nothing taken from the bare test city stands in their place.
        harbor->UpdateFromCity(loaded.get());
        harbor->SetCityName(cPXString("Harbor"));
        harbor->SetCityID(77);
        harbor->SetEstablished(1);
        ASSERT_TRUE(WriteCityFile(harborPath, harbor));
        // The port lists were declared after the city and are destroyed before it, so its pointers
        // to them are cleared first.
        loaded->subsystems[kVYRSubsystemAirportDeveloper] = nullptr;
        loaded->subsystems[kVYRSubsystemSeaportDeveloper] = nullptr;
        harbor->Shutdown();
    }
    sVYRRegionCityHolder* holder = Region()->GetCityAt(0, 0);
    ASSERT_NE(holder, nullptr);
    // The region read Harbor in SetUp, before the ports were in the file. The reload brings the
    // stored record up to date.
    ASSERT_TRUE(Region()->ReloadCity(holder));

    cScreenDrawingCOM com;
    cIKWCOM* comBefore = KWGetCOM();
    KWSetCOM(&com);
    cKWRefPtr<cKW2DGraphicsService> drawing(new cKW2DGraphicsService);
    ASSERT_TRUE(frameWork.AddSystemService(drawing));
    ASSERT_TRUE(drawing->Init());
    cRegionTestImageIO io;
    GiveDefaultPictures(io, 96, kTileColour);
    // A 5 by 5 icon for airports, and none is given for seaports, which is what the missing marks
    // below rely on.
    io.resources[0xEBABB1B0] = {5, std::vector<Uint32>(25, kAirportColour)};
    screenApp.preferences.SetRegionIconMode(2);
    ASSERT_TRUE(screen->Init());
    messages->OnIdle(1);
    cVYRRegionView& view = *screen->GetRegionView();
    EXPECT_EQ(view.GetIconMode(), 2);

    // The screen's own record, as its delete command hands it over.
    sVYRTileRecord* harborTile = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
    {
        if (tile.x == 0 && tile.z == 0)
            harborTile = const_cast<sVYRTileRecord*>(&tile);
        else
            EXPECT_TRUE(tile.iconPlacements.empty()) << "an empty tile has no ports";
    }
    ASSERT_NE(harborTile, nullptr);
    // The save has one airport and two seaports. Marks for the seaports would make this 3.
    ASSERT_EQ(harborTile->iconPlacements.size(), 1u) << "no seaport icon, no seaport marks";
    const sVYRIconPlacement airport = harborTile->iconPlacements[0];
    EXPECT_EQ(airport.icon.get(), view.GetIconImage(0));
    // The airport's lot lies in the tile's city, so its mark lies in the tile's picture.
    sVYRIntRect rect;
    view.GetTileRect(*harborTile, rect);
    EXPECT_GT(airport.x, rect.left);
    EXPECT_LT(airport.x, rect.right);
    EXPECT_GT(airport.y, rect.top);
    EXPECT_LT(airport.y, rect.bottom);

    cKWRefPtr<cIKWBitmap> frame;
    ASSERT_TRUE(cRegionTestImageIO::MakeBitmap(frame.AsOutParam()));
    ASSERT_TRUE(frame->Create(800, 600, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    cVYRRegionTileCache& cache = view.GetTileCache();
    cache.SetFrameTarget(frame.get());
    const auto shown = [&](Sint32 dx, Sint32 dy)
    {
        screen->OnDraw();
        screen->Get3DHost()->OnDraw();
        // Marks are placed in picture coordinates, so the scroll offset is subtracted to find them
        // in the frame. The offsets dx and dy then step away from the icon's middle.
        return frame->GetPixel(static_cast<Uint32>(airport.x - view.GetScrollX() + dx),
                               static_cast<Uint32>(airport.y - view.GetScrollY() + dy)) &
               0xFFFFFF;
    };
    const struct
    {
        Sint32 mode;
        Sint32 dx, dy;
        Uint32 colour;
    } cases[] = {
        {2, 0, 0, kAirportColour},   // the icon's middle
        {2, -2, -2, kAirportColour}, // its corners, five pixels a side
        {2, 2, 2, kAirportColour},   // the other corner
        {2, 3, 0, kTileColour},      // beside it the city
        {1, 0, 0, kAirportColour},   // the second pictures' mode shows icons too
        {0, 0, 0, kTileColour},      // no icons in icon mode 0
    };
    // The blend of an opaque icon may round each channel by a step or two.
    const auto near = [](Uint32 a, Uint32 b)
    {
        for (Uint32 shift : {0u, 8u, 16u})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                         static_cast<int>((b >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    for (const auto& c : cases)
    {
        // The mode is changed on the view alone and the frame drawn again, so the cases show that
        // the marks follow the mode without the tiles being rebuilt.
        view.SetIconMode(c.mode);
        const Uint32 pixel = shown(c.dx, c.dy);
        EXPECT_TRUE(near(pixel, c.colour))
            << "mode " << c.mode << " at " << c.dx << "," << c.dy << ": " << std::hex << pixel;
    }

    view.SetIconMode(2);
    // The deletion clears the marks in the same record, and the next frame shows the bare tile
    // where the icon was.
    screen->DeleteTileCity(*harborTile);
    EXPECT_TRUE(harborTile->iconPlacements.empty()) << "a deleted city's ports are gone";
    EXPECT_TRUE(near(shown(0, 0), kTileColour));

    // The frame is a local bitmap, so the cache lets go of it first. The screen then goes before
    // the drawing service and the class source it used.
    cache.SetFrameTarget(nullptr);
    EXPECT_TRUE(screen->Shutdown());
    drawing->Shutdown();
    frameWork.RemoveSystemService(drawing);
    KWSetCOM(comBefore);
}

// The pointer reaches the screen through the children it stacks over the picture: a move over
// a tile hovers it, and a double click on a free tile starts a new city there.
TEST_F(RegionScreen, ThePointerReachesTheScreenThroughItsChildren)
{
    cRegionTestImageIO io;
    GiveDefaultPictures(io, 96, 0xFF808080);
    Uint32 now = 1000;
    screen->SetClock([&now] { return now; });
    screen->SetDoubleClickTime(500);
    ASSERT_TRUE(screen->Init());
    messages->OnIdle(1);
    // Two draws, since the screen ignores the mouse until the second.
    screen->OnDraw();
    screen->OnDraw();
    // The drift layer spans the root window in the game.
    ASSERT_NE(screen->GetDriftLayer(), nullptr);
    // Spreads the drift layer over the whole screen and shows it, so it lies above the tile and
    // would swallow the pointer if it were not transparent to it.
    screen->GetDriftLayer()->SetArea(0, 0, 800, 600);
    screen->GetDriftLayer()->Show();
    cVYRRegionView& view = *screen->GetRegionView();
    const sVYRTileRecord* free = nullptr;
    for (const sVYRTileRecord& tile : screen->GetTileRecords())
        if (!Region()->GetCityAt(tile.x, tile.z))
            free = &tile;
    ASSERT_NE(free, nullptr);
    Sint32 x = 0;
    Sint32 y = 0;
    view.GetTileOrigin(*free, x, y);
    // 48 is half of the 96 pixel picture. The hit test after it confirms that no other tile covers
    // this point.
    x += 48;
    y += 48;
    ASSERT_EQ(view.HitTest(x, y), free);
    const auto route = [&](Uint32 type)
    {
        // The message goes in at the top and finds its own way down, unlike the tests that call
        // the screen's mouse handlers directly.
        KWWinMsg message{type, static_cast<Uint32>(x), static_cast<Uint32>(y), 0};
        return screen->RouteMouseMsg(message);
    };
    route(kKWWinMsgMouseMove);
    EXPECT_EQ(view.GetHoveredTile(), free) << "the drift layer and the view let it through";
    route(kKWWinMsgLButtonDown);
    EXPECT_TRUE(screen->IsTileSelected());
    EXPECT_TRUE(screenApp.newCities.empty()) << "one click only selects";
    // 100 ms is well within the 500 set above, so this press is the second half of a double click.
    now += 100;
    route(kKWWinMsgLButtonDown);
    ASSERT_EQ(screenApp.newCities.size(), 1u);
    Sint32 cityX = -1;
    Sint32 cityZ = -1;
    screenApp.newCities[0]->GetLocation(cityX, cityZ);
    EXPECT_EQ(cityX, free->x);
    EXPECT_EQ(cityZ, free->z);
    ClearFreeTiles();
}

// A selected free tile shows the balloon of an empty tile over its picture, with the founding
// cost and a button that tells the screen, which founds a city there; the balloon follows the
// scrolling and goes when the tile is let go.
TEST_F(RegionScreen, ASelectedFreeTileShowsItsBalloonWhoseButtonFoundsACity)
{
    cKWRefPtr<cLayoutServiceStandIn> layouts(new cLayoutServiceStandIn());
    // Registered before a tile is selected, as the balloon is fetched from this service at that
    // moment.
    frameWork.AddSystemService(layouts.get());
    cKWRefPtr<KWWin> balloon(new KWWin(nullptr, nullptr));
    balloon->SetArea(0, 0, 150, 64);
    cKWRefPtr<KWWin> cost(new KWWin(nullptr, nullptr));
    cost->SetID(kVYRBalloonFundsChild);
    cost->SetArea(8, 6, 142, 24);
    balloon->AddChild(cost.get());
    cKWRefPtr<KWWinBtn> found(new KWWinBtn(nullptr, nullptr));
    found->SetID(kVYRRegionOpenTileID);
    found->SetArea(8, 32, 142, 56);
    balloon->AddChild(found.get());
    // The empty tile's layout and the balloons' window id.
    layouts->windows[{0x0a8cd184, 0x0a551c50}] = cKWRefPtr<cIKWWin>(balloon.get());
    cRegionTestImageIO io;
    GiveDefaultPictures(io, 96, 0xFF808080);
    ASSERT_TRUE(screen->Init());
    messages->OnIdle(1);
    screen->OnDraw();
    screen->OnDraw();
    cVYRRegionView& view = *screen->GetRegionView();
    // The records come from the view, since the balloon pointer is kept in the record and is read
    // again after each step.
    sVYRTileRecord* free = nullptr;
    for (sVYRTileRecord* tile : view.GetTiles())
        if (!Region()->GetCityAt(tile->x, tile->z))
            free = tile;
    ASSERT_NE(free, nullptr);
    for (const sVYRTileRecord* tile : view.GetTiles())
        EXPECT_EQ(tile->balloon, nullptr) << "no balloons before a tile is chosen";
    Sint32 x = 0;
    Sint32 y = 0;
    view.GetTileOrigin(*free, x, y);
    screen->OnMouseMove(x + 48, y + 48, 0);
    screen->OnMouseDownL(x + 48, y + 48, 0);
    ASSERT_TRUE(screen->IsTileSelected());
    // The tile uses the very window the layout service gave and not a copy, so the test can go on
    // watching its own pointers.
    ASSERT_EQ(free->balloon, static_cast<cIKWWin*>(balloon.get()));
    cIKWWin* viewWindow = screen->GetChildByID(kVYRWinRegionViewCID);
    EXPECT_TRUE(viewWindow->IsChild(balloon.get()));
    // Centred over the picture (the square moved into a frame a pixel wider on each side), the
    // bottom at its middle.
    sVYRIntRect picture;
    view.GetTileRect(*free, picture);
    ASSERT_EQ(picture.right - picture.left, 98);
    ASSERT_EQ(picture.bottom - picture.top, 98);
    // Half of 98 is 49 and half of the balloon's 150 is 75. The height of 64 is subtracted whole,
    // which puts the bottom edge at the middle of the picture.
    EXPECT_EQ(balloon->GetLeft(), x + 49 - 75);
    EXPECT_EQ(balloon->GetTop(), y + 49 - 64);
    cPXString money;
    // The expected text is made by the game's own formatter, so the test fixes the amount, 10000,
    // and not how money is written.
    VYRFormatMoney(10000, money);
    EXPECT_STREQ(cost->GetCaption().ToChar(), money.ToChar()) << "what founding costs";
    EXPECT_EQ(found->GetNotifyTarget(), static_cast<cIKWWin*>(screen.get()));
    // The button takes no keyboard focus, so clicking it does not draw the keys away from the
    // screen.
    EXPECT_FALSE(found->GetFlag(kKWWinFlagAcceptFocus));
    // The view lets the pointer through beside the balloon, not over it.
    const Sint32 buttonX = balloon->GetLeft() + 20;
    const Sint32 buttonY = balloon->GetTop() + 40;
    EXPECT_EQ(screen->MouseWindowFromPoint(buttonX, buttonY), static_cast<cIKWWin*>(found.get()));
    EXPECT_TRUE(viewWindow->IsPointTransparent(balloon->GetLeft() - 2, buttonY));
    EXPECT_FALSE(viewWindow->IsPointTransparent(buttonX, buttonY));

    // Scrolling the picture by 10 and 5 moves the balloon the same distance the other way, so it
    // stays over its tile.
    view.SetScrollOffset(view.GetScrollX() + 10, view.GetScrollY() + 5);
    EXPECT_EQ(balloon->GetLeft(), x + 49 - 75 - 10);
    EXPECT_EQ(balloon->GetTop(), y + 49 - 64 - 5);

    // Sent as the button would send it. The screen founds the city on the tile that is selected,
    // so the selection still has to be there.
    screen->OnNotification(kKWWinBtnMsgClicked, kVYRRegionOpenTileID);
    ASSERT_EQ(screenApp.newCities.size(), 1u);
    Sint32 cityX = -1;
    Sint32 cityZ = -1;
    screenApp.newCities[0]->GetLocation(cityX, cityZ);
    EXPECT_EQ(cityX, free->x);
    EXPECT_EQ(cityZ, free->z);

    screen->Deselect();
    EXPECT_EQ(free->balloon, nullptr);
    EXPECT_FALSE(viewWindow->IsChild(balloon.get()));
    ClearFreeTiles();
    // The screen gives up its windows before the layout service is removed.
    screen->Shutdown();
    frameWork.RemoveSystemService(layouts.get());
}

// A founded city's balloon names the city and its mayor, and shows its funds in the child of
// their sign, the other hidden: debts in their own child, nothing owed in the funds child.
TEST_F(RegionScreen, AFoundedCitysBalloonShowsItsFundsByTheirSign)
{
    cKWRefPtr<cLayoutServiceStandIn> layouts(new cLayoutServiceStandIn());
    frameWork.AddSystemService(layouts.get());
    // A generic window, which bounces its child 0x4A630000.
    cKWRefPtr<KWWinGen> balloon(new KWWinGen(nullptr, nullptr));
    balloon->SetArea(0, 0, 150, 84);
    std::map<Uint32, cKWRefPtr<KWWin>> children;
    for (Uint32 id : {0x4A552000u, 0x4A552001u, kVYRBalloonFundsChild, kVYRBalloonDebtChild,
                      kVYRBalloonBouncingChild})
    {
        // Each child is kept in the map under its id, so a case can name the child it expects to
        // be shown and the one it expects to be hidden.
        children[id] = new KWWin(nullptr, nullptr);
        children[id]->SetID(id);
        balloon->AddChild(children[id].get());
    }
    // The mayor rating's gauge, which stands half way for a city whose rating is 0.
    const cKWRefPtr<cIKWUnknown> gaugeMade(cVYRWinAuraBar::Create());
    cKWRefPtr<cIVYRWinAuraBar> gauge;
    ASSERT_TRUE(gaugeMade->QueryInterface(kVYRWinAuraBarIID, gauge.AsPPVoid()));
    cKWRefPtr<cIKWWin> gaugeWindow;
    ASSERT_TRUE(gaugeMade->QueryInterface(kKWWinIID, gaugeWindow.AsPPVoid()));
    gaugeWindow->SetID(0x4A553000);
    balloon->AddChild(gaugeWindow.get());
    // Starts the gauge at 0, so the 0.5 read later must have been set when the balloon was filled.
    gauge->SetValue(0.0);
    layouts->windows[{0xca539340, 0x0a551c50}] = cKWRefPtr<cIKWWin>(balloon.get());
    cRegionTestImageIO io;
    GiveDefaultPictures(io, 96, 0xFF808080);
    ASSERT_TRUE(screen->Init());
    cIVYRRegionalCity* harbor = Region()->GetCityAt(0, 0)->city.get();
    // The record is changed in the region's own object, and the balloon reads it on each
    // selection.
    harbor->SetMayorName(cPXString("Ida"));
    cVYRRegionView& view = *screen->GetRegionView();
    sVYRTileRecord* tile = nullptr;
    for (sVYRTileRecord* record : view.GetTiles())
        if (record->x == 0 && record->z == 0)
            tile = record;
    ASSERT_NE(tile, nullptr);
    Sint32 x = 0;
    Sint32 y = 0;
    view.GetTileOrigin(*tile, x, y);
    struct sCase
    {
        Float64 funds;
        Uint32 shown;
        Uint32 hidden;
        Sint64 written;
    };
    // Fractions are cut towards zero: -1250.75 is written as -1250 and 98000.5 as 98000. A debt
    // keeps its minus sign, and exactly 0 belongs to the funds child.
    for (const sCase& c : {sCase{0.0, kVYRBalloonFundsChild, kVYRBalloonDebtChild, 0},
                           sCase{-1250.75, kVYRBalloonDebtChild, kVYRBalloonFundsChild, -1250},
                           sCase{98000.5, kVYRBalloonFundsChild, kVYRBalloonDebtChild, 98000}})
    {
        harbor->SetFunds(c.funds);
        // The balloon is filled when a tile is selected, so the old selection is dropped first;
        // otherwise the new funds would not appear.
        screen->Deselect();
        screen->OnMouseMove(x + 48, y + 48, 0);
        screen->OnMouseDownL(x + 48, y + 48, 0);
        ASSERT_EQ(tile->balloon, static_cast<cIKWWin*>(balloon.get())) << c.funds;
        EXPECT_STREQ(children[0x4A552000]->GetCaption().ToChar(), "Harbor");
        EXPECT_STREQ(children[0x4A552001]->GetCaption().ToChar(), "Ida");
        EXPECT_DOUBLE_EQ(gauge->GetValue(), 0.5) << "the gauge of a rating of 0";
        cPXString money;
        VYRFormatMoney(c.written, money);
        EXPECT_STREQ(children[c.shown]->GetCaption().ToChar(), money.ToChar()) << c.funds;
        EXPECT_TRUE(children[c.shown]->IsVisible()) << c.funds;
        EXPECT_FALSE(children[c.hidden]->IsVisible()) << c.funds;
        cKWRefPtr<cIKWWinGen> generic;
        ASSERT_TRUE(balloon->QueryInterface(kKWWinGenIID, generic.AsPPVoid()));
        // The bouncing is done by a message handler attached to the generic window, so the test
        // looks there for the handler and for the child it moves.
        const auto* bouncer = dynamic_cast<cVYRBalloonBouncer*>(generic->GetMsgHandler());
        ASSERT_NE(bouncer, nullptr);
        EXPECT_EQ(bouncer->GetChild(),
                  static_cast<cIKWWin*>(children[kVYRBalloonBouncingChild].get()));
    }
    screen->Shutdown();
    frameWork.RemoveSystemService(layouts.get());
}

// The region screen over a real window builder whose name styles of small and medium tiles
// are DejaVu Sans, the city's name larger than the mayor's; every tile a dark square whose mask
// leaves out the highlight, so that only the names are light.
class RegionScreenNames : public RegionScreen
{
protected:
    // Index 0 holds the style of small tiles and index 1 that of medium ones.
    static constexpr Uint32 kCityStyles[2] = {0x8A8CC984, 0x8A8CC982};
    static constexpr Uint32 kMayorStyles[2] = {0x8A8CC985, 0x8A8CC983};
    // Label anchors are put at (128, 128), the middle of a 256 by 256 bitmap, which leaves room
    // for text on all sides.
    static constexpr Sint32 kAnchorAt = 128;

    void SetUp() override
    {
        RegionScreen::SetUp();
        cityFont = Font(12);
        mayorFont = Font(10);
        ASSERT_TRUE(cityFont && mayorFont) << "DejaVu Sans is missing";
        for (Uint32 i = 0; i < 2; ++i)
        {
            builder->SetFontStyle(kCityStyles[i], cityFont.get());
            builder->SetFontStyle(kMayorStyles[i], mayorFont.get());
        }
        // The builder is registered before Init, so that the region view finds the fonts through
        // it.
        frameWork.AddSystemService(builder.get());
        for (Uint32 instance :
             {0x6a231946u, 0xea23195du, 0x0a2312d9u, 0x6a6ca89eu, 0x6a6ca6dfu, 0x0a6cab89u})
            io.resources[instance] = {96, std::vector<Uint32>(96 * 96, 0xFF203040)};
        for (Uint32 instance :
             {0x6a231947u, 0xea23195eu, 0x0a2312d8u, 0x6a6ca89fu, 0x6a6ca6deu, 0x0a6cab88u})
            io.resources[instance] = {96, std::vector<Uint32>(96 * 96, 0xFFFF00FF)};
        screen->SetImageIO(&io);
        screen->SetImageMaker(nullptr);
        ASSERT_TRUE(screen->Init());
        harbor = Region()->GetCityAt(0, 0)->city.get();
        harbor->SetMayorName(cPXString("Ida"));
        for (sVYRTileRecord* record : View().GetTiles())
            if (record->x == 0 && record->z == 0)
                harborTile = record;
        ASSERT_NE(harborTile, nullptr);
        ASSERT_TRUE(cRegionTestImageIO::MakeBitmap(tileBitmap.AsOutParam()));
        // The wrapper is what the view paints into, and the bitmap behind it is what the tests
        // read. Both refer to the same pixels.
        tile = std::make_unique<cVYRRegionBitmapImage>(tileBitmap);
        ASSERT_TRUE(tile->Create(256, 256, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        h1 = cityFont->GetLineHeight();
        h2 = mayorFont->GetLineHeight();
        // The row ranges in the tests count on the city's line being the taller one.
        ASSERT_GT(h1, h2);
    }
    void TearDown() override
    {
        // The screen stops using the builder before it is removed. The base TearDown shuts the
        // screen down again, which does no harm.
        screen->Shutdown();
        frameWork.RemoveSystemService(builder.get());
        RegionScreen::TearDown();
    }
    static cKWRefPtr<cKWFont> Font(Uint32 size)
    {
        cKWRefPtr<cKWFont> font(new cKWFont);
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(size);
        font->SetEncoding(8);
        font->SetRenderMode(3);
        // A font that does not open gives null, and SetUp then stops with a message instead of
        // running tests without text.
        return font->Open() ? font : nullptr;
    }
    cVYRRegionView& View() const { return *screen->GetRegionView(); }

    // The light pixels of a painted tile, in rows and columns counted from the label anchor.
    struct sInk
    {
        size_t count = 0;
        // The limits start inside out so that the first light pixel sets both. With a count of 0
        // they mean nothing, so the count is checked before they are used.
        Sint32 left = INT32_MAX;
        Sint32 right = INT32_MIN;
        Uint8 red = 0, green = 0, blue = 0;
    };
    sInk Ink(Sint32 fromRow, Sint32 toRow) const
    {
        sInk ink;
        // The range takes in the first row and leaves out the last, and it is cut to the bitmap,
        // so a caller may ask for more rows than there are.
        for (Sint32 y = std::max(kAnchorAt + fromRow, 0); y < std::min(kAnchorAt + toRow, 256); ++y)
            for (Sint32 x = 0; x < 256; ++x)
            {
                Uint8 r = 0, g = 0, b = 0, a = 0;
                tileBitmap->SplitColorA(tileBitmap->GetPixel(Uint32(x), Uint32(y)), r, g, b, a);
                // Light means at least 0xB0 in each of red, green and blue. The tiles are
                // 0x203040, far below that, and the names are well above it.
                if (r < 0xB0 || g < 0xB0 || b < 0xB0)
                    continue;
                ++ink.count;
                ink.left = std::min(ink.left, x - kAnchorAt);
                ink.right = std::max(ink.right, x - kAnchorAt);
                // Keeps the brightest pixel found, because the smoothed edges of letters are mixed
                // with the dark tile and would give a dimmer colour.
                if (r + g + b > ink.red + ink.green + ink.blue)
                    std::tie(ink.red, ink.green, ink.blue) = std::tie(r, g, b);
            }
        return ink;
    }
    // Paints the tile of the picture that puts the record's label anchor at (128, 128).
    void PaintAtLabel(const sVYRTileRecord& record)
    {
        sVYRIntRect rect;
        View().GetTileRect(record, rect);
        // The anchor is stored relative to the picture's corner. Taking 128 from its place gives
        // the corner of the area to paint, which puts the anchor in the middle.
        View().PaintTile(*tile, rect.left + record.labelX - kAnchorAt,
                         rect.top + record.labelY - kAnchorAt);
    }

    cRegionTestImageIO io;
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cKWFont> cityFont;
    cKWRefPtr<cKWFont> mayorFont;
    cIVYRRegionalCity* harbor = nullptr;
    sVYRTileRecord* harborTile = nullptr;
    cKWRefPtr<cIKWBitmap> tileBitmap;
    std::unique_ptr<cVYRRegionBitmapImage> tile;
    Sint32 h1 = 0;
    Sint32 h2 = 0;
};

// With names on, an established city's name is drawn in the names' light colour centred on its
// label anchor, its line's top a line height above it, and the mayor's name on the line whose
// top is h2 below that; nothing lies outside the two lines.
TEST_F(RegionScreenNames, AnEstablishedCitysNameAndMayorLieOverItsLabelAnchor)
{
    View().SetNameOptions(true, true);
    PaintAtLabel(*harborTile);
    // If h1 were 14 and h2 12, the city's line would fill rows -14 to 0 and the mayor's would
    // start at row -2. The lines overlap, so the city is read from -14 to -2 and the mayor from 0
    // on, where only one of them can be.
    const sInk city = Ink(-h1, h2 - h1);
    const sInk mayor = Ink(0, 2 * h2 - h1);
    EXPECT_GT(city.count, 30u);
    EXPECT_NEAR(city.red, 222, 3);
    EXPECT_NEAR(city.green, 232, 3);
    EXPECT_NEAR(city.blue, 227, 3);
    // The sum of the outermost columns is twice the distance of the middle from the anchor, so
    // this allows 2 pixels off centre.
    EXPECT_LE(std::abs(city.left + city.right), 4) << city.left << ".." << city.right;
    EXPECT_GT(mayor.count, 10u) << "\"Ida\"";
    EXPECT_LE(std::abs(mayor.left + mayor.right), 4) << mayor.left << ".." << mayor.right;
    EXPECT_LT(mayor.right - mayor.left, city.right - city.left) << "\"Ida\" is the shorter";
    // Together the two ranges cover everything above the city's line and below the mayor's, down
    // to the edges of the bitmap.
    EXPECT_EQ(Ink(-kAnchorAt, -h1).count + Ink(2 * h2 - h1, kAnchorAt).count, 0u);

    // The record is changed and painted again without any refresh, so the name is read when the
    // tile is painted.
    harbor->SetMayorName(cPXString(""));
    PaintAtLabel(*harborTile);
    EXPECT_EQ(Ink(0, kAnchorAt).count, 0u) << "no mayor, no second line";
    EXPECT_GT(Ink(-h1, 0).count, 30u);
}

// Names are drawn only for established cities, with names on, and on the hovered tile only
// when its name is wanted too.
TEST_F(RegionScreenNames, TheNameOptionsHoverAndEstablishmentChooseWhoIsNamed)
{
    sVYRIntRect rect;
    View().GetTileRect(*harborTile, rect);
    // The rectangle is in picture coordinates, while hovering takes view coordinates, so the
    // scroll offset is subtracted.
    const Sint32 middleX = (rect.left + rect.right) / 2 - View().GetScrollX();
    const Sint32 middleY = (rect.top + rect.bottom) / 2 - View().GetScrollY();
    const struct
    {
        const char* name;
        bool names;
        bool nameWhenHovered;
        bool hovered;
        bool established;
        bool named;
    } cases[] = {
        {"names on", true, false, false, true, true},
        {"names off", false, true, false, true, false},
        {"names off, hovered", false, true, true, true, false},
        {"hovered without its name", true, false, true, true, false},
        {"hovered with its name", true, true, true, true, true},
        {"not established", true, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        // All four conditions are set anew for each case, so the order of the cases does not
        // matter.
        harbor->SetEstablished(c.established ? 1 : 0);
        View().SetNameOptions(c.names, c.nameWhenHovered);
        if (c.hovered)
            View().Hover(middleX, middleY);
        else
            View().ClearHover();
        // Makes sure that the hover really took or was really cleared; otherwise a case could pass
        // for the wrong reason.
        ASSERT_EQ(View().GetHoveredTile() == harborTile, c.hovered) << c.name;
        PaintAtLabel(*harborTile);
        EXPECT_EQ(Ink(-kAnchorAt, kAnchorAt).count > 0, c.named) << c.name;
    }
}

// A name too long for the picture's width and a third is cut to fit with the builder's suffix,
// and goes when even the suffix does not fit; a medium tile takes the medium styles.
TEST_F(RegionScreenNames, ALongNameIsCutToFourThirdsOfThePictureWithTheSuffix)
{
    View().SetNameOptions(true, true);
    sVYRIntRect rect;
    View().GetTileRect(*harborTile, rect);
    // A picture 98 pixels wide gives 98 * 4 / 3 = 130, so the text may reach 65 pixels to each
    // side of the anchor, with 1 allowed for rounding.
    const Sint32 fitted = (rect.right - rect.left) * 4 / 3;
    const struct
    {
        const char* name;
        const char* suffix;
        bool drawn;
    } cases[] = {
        {"Harbor of the Seven Bridges over the Long Northern Waters", nullptr, true},
        {"Harbor of the Seven Bridges over the Long Northern Waters", "~~", true},
        {"Harbor of the Seven Bridges over the Long Northern Waters", "WWWWWWWWWWWWWWWW", false},
        {"Harbor", "WWWWWWWWWWWWWWWW", true},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWString> suffix;
        if (c.suffix)
        {
            suffix = cPXString::Create();
            suffix->FromChar(c.suffix);
        }
        // A null text takes the suffix away from the builder, and the long name is still cut and
        // drawn in that case.
        builder->SetText(kVYRTruncationSuffixText, suffix.get());
        harbor->SetCityName(cPXString(c.name));
        PaintAtLabel(*harborTile);
        // Above the mayor's line.
        const sInk ink = Ink(-h1, h2 - h1);
        EXPECT_EQ(ink.count > 0, c.drawn) << c.name << " / " << (c.suffix ? c.suffix : "");
        if (!ink.count)
            continue;
        EXPECT_GE(ink.left, -fitted / 2 - 1) << c.name;
        EXPECT_LE(ink.right, fitted / 2 + 1) << c.name;
        // A long name has to fill over three quarters of the room, 97 of 130 pixels. The suffix
        // alone would be much shorter.
        if (std::string(c.name).size() > 10)
            EXPECT_GT(ink.right - ink.left, fitted * 3 / 4) << "cut, not dropped";
    }

    builder->SetText(kVYRTruncationSuffixText, nullptr);
    // Harbor is taken out of the naming, so light pixels near the medium tile cannot be its name.
    harbor->SetEstablished(0);
    sVYRTileRecord* medium = nullptr;
    for (sVYRTileRecord* record : View().GetTiles())
        if (record->sizeCode == 1)
            medium = record;
    ASSERT_NE(medium, nullptr);
    cIVYRRegionalCity* city = screen->GetOrCreateRegionalCity(*medium, true);
    ASSERT_NE(city, nullptr);
    city->SetCityName(cPXString("Mill"));
    city->SetEstablished(1);
    PaintAtLabel(*medium);
    EXPECT_GT(Ink(-h1, h2 - h1).count, 20u) << "the medium city's name";
    // Takes away one style, that of medium cities. No other style is used in its place, so the
    // name disappears with its mayor's line.
    builder->SetFontStyle(kCityStyles[1], nullptr);
    PaintAtLabel(*medium);
    EXPECT_EQ(Ink(-kAnchorAt, kAnchorAt).count, 0u) << "without the medium style, no name";
    ClearFreeTiles();
}

} // namespace

// A city picked from another region is found there by its place, once that region is open, and
// moves onto the free tile; one picked from a file comes from its path.
TEST_F(RegionScreenPanels, AnImportedCityComesFromItsPlaceInItsRegionOrFromItsFile)
{
    ASSERT_TRUE(WriteCityFile(Folder("Beta") + "City - Ridge.vyr", MakeCity("Ridge", 0, 0, 1, 88)));
    const std::string visitor = Downloads() + "Visitor.vyr";
    ASSERT_TRUE(WriteCityFile(visitor, MakeCity("Visitor", 9, 9, 1, 4242)));
    ASSERT_TRUE(screen->Init());
    Sint32 x = 0;
    Sint32 y = 0;
    cAnsweringDialogs dialogs;
    // The picker answers each time, and the cases change only what was picked.
    dialogs.picked = true;
    VYRSetGameDialogs(&dialogs);
    const struct
    {
        // A region index of 0 or more is looked up by the place given with it; -1 means that the
        // path is used instead.
        sVYRCityPick pick;
        const char* city;
    } cases[] = {
        {{1, 0, 0, cPXString()}, "Ridge"},
        {{-1, 0, 0, cPXString(visitor.c_str())}, "Visitor"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.city);
        // Removes the city of the case before. With the tile free again the replacement question
        // is not asked, which is why the list at the end holds just the two pickers.
        if (sVYRRegionCityHolder* holder = Region()->GetCityAt(1, 0))
            Region()->RemoveCity(holder);
        PaintedTile(1, x, y);
        screen->GetRegionView()->Hover(x, y);
        dialogs.pick = c.pick;
        Press(kVYRRegionPlaceCityID);
        ASSERT_NE(Region()->GetCityAt(1, 0), nullptr);
        cPXString name;
        Region()->GetCityAt(1, 0)->city->GetCityName(name);
        EXPECT_STREQ(name.ToChar(), c.city);
    }
    // The dialogs are a local object, so the global is cleared before it ends.
    VYRSetGameDialogs(nullptr);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"city picker 1", "city picker 1"}));
}

// The player's terrain folder, once chosen, is where the picture chooser of the bitmap command
// starts; before that it starts on its own default.
TEST_F(RegionScreen, TheBitmapChooserStartsInThePlayersTerrainFolder)
{
    ASSERT_TRUE(screen->Init());
    cScreenWindowsCOM com;
    cIKWCOM* comBefore = KWGetCOM();
    KWSetCOM(&com);
    cKWRefPtr<cWinMgrServiceStandIn> windows(new cWinMgrServiceStandIn());
    cKWRefPtr<KWWin> main(new KWWin(nullptr, nullptr));
    main->SetArea(0, 0, 800, 600);
    main->Init();
    windows->mainWindow = main.get();
    screen->SetWinMgr(windows.get());
    std::string started;
    // Runs in place of the modal loop: it looks at the window it is given and returns at once, as
    // if the player had cancelled.
    windows->onModal = [&](cIKWWin* window)
    {
        auto* chooser = dynamic_cast<cVYRWinImageFileChooser*>(window);
        cPXString folder;
        if (chooser)
            chooser->GetFolder(folder);
        // The brackets tell a chooser without a folder apart from no chooser at all, so the first
        // case can check that the chooser was opened.
        started = chooser ? "[" + std::string(folder.ToChar()) + "]" : "<not the chooser>";
        return kVYRImageChooserCancelled;
    };
    const std::string maps = Regions() + "Alpha/";
    const struct
    {
        const char* folder;
        bool rememberedStart;
    } cases[] = {{"", false}, {maps.c_str(), true}};
    for (const auto& k : cases)
    {
        // Writes into the application's buffer and cuts the text to its size, so a long temporary
        // path cannot run over the end.
        std::snprintf(screenApp.terrainFolder, sizeof(screenApp.terrainFolder), "%s", k.folder);
        started.clear();
        screen->GenerateFromBitmap();
        if (k.rememberedStart)
            EXPECT_EQ(started, "[" + maps + "]");
        else
            EXPECT_NE(started.find('['), std::string::npos) << started;
        EXPECT_EQ(started == "[" + maps + "]", k.rememberedStart) << started;
    }
    // One modal run for each case shows that both calls reached the chooser.
    EXPECT_EQ(windows->modalRuns.size(), 2u);
    EXPECT_NE(Region()->GetCityAt(0, 0), nullptr) << "a cancel changes no tile";
    screen->SetWinMgr(nullptr);
    main->Shutdown();
    KWSetCOM(comBefore);
}

// The region world's effects manager reads the data folder's descriptions, is the effects global
// while the screen runs and plays "region_global" at the flat terrain's centre; descriptions
// without that effect leave the world without it.
TEST_F(RegionScreen, TheRegionWorldPlaysTheRegionEffectAtTheFlatTerrainsCentre)
{
    ASSERT_TRUE(PXCreateDirectoryTree(cPXString(app.install + "Effects/")));
    const std::string main = app.install + "Effects/main.fx";
    // The first description file lacks the region's effect. The manager must still start, with the
    // effect simply absent.
    std::ofstream(main) << "effect other\nend\n";
    // The effects find the data folder through the application the game caches.
    CacheAppServices();
    ASSERT_TRUE(screen->Init());
    ASSERT_NE(screen->GetEffectsManager(), nullptr);
    EXPECT_EQ(VYREffectsManagerGlobal(),
              static_cast<cIVYREffectsManager*>(screen->GetEffectsManager()));
    EXPECT_TRUE(screen->GetEffectsManager()->HasEffect("other"));
    EXPECT_EQ(screen->GetRegionEffect(), nullptr);
    EXPECT_TRUE(screen->Shutdown());
    EXPECT_EQ(VYREffectsManagerGlobal(), nullptr);
    EXPECT_EQ(screen->GetEffectsManager(), nullptr);

    // The file is rewritten while the screen is down. The next Init makes a new manager, which
    // reads the descriptions again.
    std::ofstream(main) << "effect region_global\nend\n";
    ASSERT_TRUE(screen->Init());
    cKWRefPtr<cIVYREffect> effect(screen->GetRegionEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsRunning());
    // Starts from -1, so each coordinate must be written by the call, the height of 0 included.
    Float32 at[3] = {-1.0f, -1.0f, -1.0f};
    ASSERT_TRUE(effect->GetPosition(at));
    // One tile of 16 cells of 64 units a side.
    EXPECT_FLOAT_EQ(at[0], 512.0f);
    EXPECT_FLOAT_EQ(at[1], 0.0f);
    EXPECT_FLOAT_EQ(at[2], 512.0f);
    // Whatever plays an effect by name while the region is up finds the region's descriptions.
    cKWRefPtr<cIVYREffect> another;
    ASSERT_NE(VYREffectsManagerGlobal(), nullptr);
    // Effects are found without regard to case, so "Region_Global" gives the effect described as
    // "region_global".
    EXPECT_TRUE(VYREffectsManagerGlobal()->CreateEffect("Region_Global", another.AsOutParam()));
    EXPECT_FALSE(VYREffectsManagerGlobal()->CreateEffect("missing", another.AsOutParam()));
    EXPECT_TRUE(screen->Shutdown());
    EXPECT_EQ(screen->GetRegionEffect(), nullptr);
    EXPECT_EQ(VYREffectsManagerGlobal(), nullptr);
    // The cached services refer to this test's application, so they are dropped before the fixture
    // destroys it.
    VYRClearServiceCache();
    std::filesystem::remove(main);
}
