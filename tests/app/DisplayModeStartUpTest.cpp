/*
 * The application is started against a simulated display, with settings and arguments naming
 * different modes, and the mode its graphics system opened in is read back. Each case writes the
 * packed settings file when it needs one, starts the game, inspects the window, the log and the
 * preferences, then stops and deletes both files so that the next case begins without them. The
 * display source is set through a free function and outlives a single start, which is why the
 * fixture installs it once and removes it after the base teardown.
 */
#include "app/cVYRApp.h"

#include "AppFixture.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "platform/PXPlatformDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const cKWPersistResourceKey kDisplaySettingsKey{0xa9dd6e06, 0x49dd6e08, 1};
const char* const kDisplaySettingsFile = "home/Varnholt 4/Varnholt 4.cfg";

// A desktop of 1024 x 768 at 32 bits listing 640 x 480, 800 x 600 and 1024 x 768; the windows
// themselves come from the offscreen display.
class cThreeSizeDisplay : public cPXDisplaySource
{
public:
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {1024, 768, 32, 60};
        return true;
    }
    bool GetSettings(std::uint32_t index, sPXDisplaySettings& out) override
    {
        // The list runs from the largest size to the smallest, and index 3 returns false, which
        // ends the enumeration.
        static const sPXDisplaySettings listed[] = {
            {1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60}};
        if (index >= std::size(listed))
            return false;
        out = listed[index];
        return true;
    }
    // Reports success and changes nothing, so RestoreResolution has nothing to undo.
    bool ChangeResolution(std::uint32_t, std::uint32_t) override { return true; }
    void RestoreResolution() override {}
};

class DisplayModeStartUpTest : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        PXSetDisplaySource(&mDisplay);
    }
    void TearDown() override
    {
        // The base teardown runs while the display source is still set, so code that asks for the
        // display during it still reaches mDisplay. The pointer is cleared afterwards because
        // mDisplay is a member and dies with the fixture.
        cAppFixture::TearDown();
        PXSetDisplaySource(nullptr);
    }

    // Settings that name a mode, as a player's earlier start left them.
    void WriteSettings(Uint32 width, Uint32 height, Uint32 depth)
    {
        cVYRPreferences preferences;
        // options is a copy, so the changes reach the preferences' bytes only through
        // SetGraphicOptions below.
        cVYRGraphicOptions options = preferences.GetGraphicOptions();
        options.SetFirstTime(false);
        options.SetScreenWidth(width);
        options.SetScreenHeight(height);
        options.SetColourDepth(depth);
        preferences.SetGraphicOptions(options);
        // The record is stored as its raw bytes. The explicit kSize keeps the string from ending
        // at the first zero byte.
        WritePackedFile(kDisplaySettingsFile,
                        {{kDisplaySettingsKey,
                          std::string(reinterpret_cast<const char*>(preferences.GetBytes()),
                                      cVYRPreferences::kSize)}});
    }

    struct sOpened
    {
        Uint32 width = 0, height = 0, depth = 0;
        bool windowed = false;
        bool open = false;
    };
    // The mode the graphics system started in, and whether its window is open at that size.
    static sOpened Opened()
    {
        // Without a graphics system the result stays all zero and closed, which fails the caller's
        // expectations instead of dereferencing null.
        sOpened opened;
        cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
        if (!system)
            return opened;
        KWDisplayMode mode;
        system->GetDefaultMode(mode);
        // The last field starts false and turns true only when the canvas exists, is open and has
        // exactly the mode's width and height.
        opened = {mode.width, mode.height, mode.bitsPerPixel, !system->IsFullScreen(), false};
        cIKWCanvas* canvas = system->GetCanvas();
        opened.open = canvas && canvas->IsOpen() &&
                      canvas->GetWidth() == static_cast<Sint32>(mode.width) &&
                      canvas->GetHeight() == static_cast<Sint32>(mode.height);
        return opened;
    }

    cThreeSizeDisplay mDisplay;
};

} // namespace

TEST_F(DisplayModeStartUpTest, TheWindowOpensInTheModeAskedForOrOneThatFits)
{
    // width, height and depth are used only when settings is true. An unlisted 1920 x 1080 opens
    // as an 800 x 600 window, while 1280 x 1024 with -Windowed opens at the desktop's 1024 x 768,
    // because a window was asked for. Both log a warning.
    const struct
    {
        const char* name;
        bool settings;
        Uint32 width, height, depth;
        std::vector<std::string> arguments;
        sOpened opened;
        bool warned;
    } cases[] = {
        {"a first start", false, 0, 0, 0, {}, {1024, 768, 32, false, true}, false},
        {"the player's size", true, 800, 600, 32, {}, {800, 600, 32, false, true}, false},
        {"the player's size as a window",
         true,
         800,
         600,
         32,
         {"-Windowed"},
         {800, 600, 32, true, true},
         false},
        {"the command line's size",
         true,
         800,
         600,
         32,
         {"-640x480x32"},
         {640, 480, 32, false, true},
         false},
        {"a size the display does not offer",
         true,
         1920,
         1080,
         32,
         {},
         {800, 600, 32, true, true},
         true},
        {"a window of the desktop's size",
         true,
         1024,
         768,
         32,
         {"-Windowed"},
         {1024, 768, 32, true, true},
         false},
        {"a window the display does not offer",
         true,
         1280,
         1024,
         32,
         {"-Windowed"},
         {1024, 768, 32, true, true},
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.settings)
            WriteSettings(c.width, c.height, c.depth);
        ASSERT_TRUE(Start(c.arguments));
        const sOpened opened = Opened();
        EXPECT_EQ(opened.width, c.opened.width);
        EXPECT_EQ(opened.height, c.opened.height);
        EXPECT_EQ(opened.depth, c.opened.depth);
        EXPECT_EQ(opened.windowed, c.opened.windowed);
        EXPECT_TRUE(opened.open) << "the window is open at the mode's size";
        const std::string log = ReadFile("log.txt");
        EXPECT_EQ(log.find("Warning: cVYRApp::_ApplyDisplayMode") != std::string::npos, c.warned)
            << log;
        const cVYRGraphicOptions options = app->GetPreferences()->GetGraphicOptions();
        // After 1920 x 1080 the preferences still say 1920 although the window is 800 wide: a mode
        // that is merely unavailable is not overwritten by its replacement.
        if (c.settings)
            EXPECT_EQ(options.GetScreenWidth(), c.width) << "the player's choice is kept";
        else
            EXPECT_EQ(options.GetScreenWidth(), c.opened.width) << "the first start keeps its size";
        Stop();
        std::filesystem::remove(PathOf(kDisplaySettingsFile));
        std::filesystem::remove(PathOf("log.txt"));
    }
}

// A settings file that names no mode at all is mended: the mode the game opened in replaces it
// once the preferences are next saved, and not before.
TEST_F(DisplayModeStartUpTest, SettingsNamingNoModeAreRepairedOnTheNextSave)
{
    // The first three rows fall back to an 800 x 600 window. The last keeps 800 x 600 full screen,
    // because the display lists that size and only the depth of 24 is replaced by 32.
    const struct
    {
        const char* name;
        Uint32 width, height, depth;
        sOpened opened;
    } cases[] = {
        {"100000 x 100000", 100000, 100000, 32, {800, 600, 32, true, true}},
        {"0 x 0", 0, 0, 0, {800, 600, 32, true, true}},
        {"a negative size",
         static_cast<Uint32>(-1024),
         static_cast<Uint32>(-768),
         32,
         {800, 600, 32, true, true}},
        {"a depth the display lacks", 800, 600, 24, {800, 600, 32, false, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteSettings(c.width, c.height, c.depth);
        const std::string before = ReadFile(kDisplaySettingsFile);
        ASSERT_TRUE(Start());
        const sOpened opened = Opened();
        EXPECT_EQ(opened.width, c.opened.width);
        EXPECT_EQ(opened.height, c.opened.height);
        EXPECT_EQ(opened.windowed, c.opened.windowed);
        EXPECT_TRUE(opened.open);
        EXPECT_NE(ReadFile("log.txt").find("Warning: cVYRApp::_ApplyDisplayMode : The settings' "
                                           "display mode"),
                  std::string::npos);
        EXPECT_EQ(ReadFile(kDisplaySettingsFile), before) << "nothing is written before a save";
        ASSERT_TRUE(app->SavePreferences());
        Stop();

        // The second start reads the file just saved. Its log must hold no warning although
        // log.txt was not deleted in between, so the check depends on a start beginning a new log.
        ASSERT_TRUE(Start());
        const cVYRGraphicOptions options = app->GetPreferences()->GetGraphicOptions();
        EXPECT_EQ(options.GetScreenWidth(), c.opened.width);
        EXPECT_EQ(options.GetScreenHeight(), c.opened.height);
        EXPECT_EQ(options.GetColourDepth(), 32u);
        EXPECT_EQ(ReadFile("log.txt").find("Warning: cVYRApp::_ApplyDisplayMode"),
                  std::string::npos)
            << "the repaired mode is offered";
        Stop();
        std::filesystem::remove(PathOf(kDisplaySettingsFile));
        std::filesystem::remove(PathOf("log.txt"));
    }
}
