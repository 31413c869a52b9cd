/*
 * Runs a graphics system through start-up, mode choice, frames, cursors and driver changes, using
 * test drivers in place of real ones. A test first fills the records in com.drivers and, where
 * needed, a configuration file or command line; StartSystem then brings the system up and
 * StartCanvas opens the window. The drivers write their calls into the same records, and the
 * surface and the message log keep theirs, so a test checks both the system's answers and what it
 * did to reach them. Settings that matter at start-up have to be in place before StartSystem,
 * which is why many tests assign system themselves first. Tests that loop over cases call StopAll
 * between them, since a new case needs a new system.
 */
#include "framework/KWSystemServices.h"
#include "framework/cKWMessage.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "gfx/platform/cIKWGraphicDriverList.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cKWFramePacer.h"
#include "gfx/platform/cKWGraphicsCOMDirector.h"
#include "platform/PXPlatformCursor.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "tests/gfx/TiledTextureStandIn.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

// Gives the shared fixture the suite name that the tests below are listed under.
class GraphicSystem : public cGraphicSystemFixture
{
};

} // namespace

// Start-up: the drivers

TEST_F(GraphicSystem, DriversComeFromTheConfigurationAndLibrariesFromBesideTheProgram)
{
    // Each entry tries another form of library name: a .dll name whose .so twin lies beside the
    // program, a path leading out of the program's directory, and a path into a subdirectory.
    WriteConfig("[Graphics Drivers]\n"
                "One=PellGLRef.dll, C4554841\n"
                "Two=../PellGLSoft.so, 7ACA35C6\n"
                "Three=sub/PellGLDx7.so, 0x1234\n"
                "[Current Graphics Driver]\n"
                "Driver=7aca35c6\n");
    // Two and Three load nothing, although the file named by Three is created here; only a plain
    // file name leads to a library.
    WriteFile("PellGLRef.so", "");
    WriteFile("sub/PellGLDx7.so", "");
    com.drivers[kKWGDriverOpenGLID].modes = {_Mode(640, 480, 16, true)};
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    EXPECT_EQ(com.libraries, std::vector<std::string>{Root() + "PellGLRef.so"});
    // A driver object is asked for by class id even when no library was loaded for it. 0x1234 has
    // no record in com.drivers, so it is asked for but does not enter the count of 2.
    EXPECT_EQ(com.created, (std::vector<Uint32>{kKWGDriverOpenGLID, kKWGDriverSoftwareID, 0x1234}));
    EXPECT_EQ(system->GetDriverCount(), 2u);
    ASSERT_NE(system->GetDriver(), nullptr);
    // The [Current Graphics Driver] section decides here, in lower-case digits, not the order of
    // the list, where OpenGL comes first.
    EXPECT_EQ(system->GetDriver()->GetDriverClassID(), kKWGDriverSoftwareID);
    // In ascending order of class id.
    EXPECT_EQ(system->GetDriverAt(0), system->FindDriver(kKWGDriverSoftwareID));
    // 7ACA35C6 is less than C4554841, so software takes index 0 although the file lists it second.
    // Index 2 is one past the end and gives null.
    EXPECT_EQ(system->GetDriverAt(1), system->FindDriver(kKWGDriverOpenGLID));
    EXPECT_EQ(system->GetDriverAt(2), nullptr);
}

TEST_F(GraphicSystem, WithoutADriverSectionTheKnownDriversAreTriedAndSoftwareStandsIn)
{
    com.drivers[kKWGDriverOpenGLID].modes = {_Mode(640, 480, 16, true)};
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    // With no configuration the three known ids are tried in this order. DirectX is the default
    // choice but has no record here, so the software driver is used in its place.
    EXPECT_EQ(com.created,
              (std::vector<Uint32>{kKWGDriverOpenGLID, kKWGDriverSoftwareID, kKWGDriverDirectXID}));
    EXPECT_TRUE(com.libraries.empty());
    EXPECT_EQ(system->GetDriver()->GetDriverClassID(), kKWGDriverSoftwareID);
}

TEST_F(GraphicSystem, TheFilesDriverValueIsReadAsHexadecimalOrLeavesDirectX)
{
    // Leading blanks are skipped, and text with no hexadecimal digits leaves the DirectX default.
    // 17ACA35C6 has nine digits and does not fit 32 bits; cut to its low 32 bits it would name the
    // software driver, so the DirectX result shows that it is rejected whole. 12345678 is a
    // readable id that no driver has, which ends at software.
    const struct
    {
        const char* value;
        Uint32 chosen;
    } cases[] = {
        {"7aca35c6", kKWGDriverSoftwareID}, {"  C4554841", kKWGDriverOpenGLID},
        {"xyz", kKWGDriverDirectXID},       {"", kKWGDriverDirectXID},
        {"17ACA35C6", kKWGDriverDirectXID}, {"12345678", kKWGDriverSoftwareID},
    };
    for (const auto& c : cases)
    {
        // The three entries also vary in form: an empty library name with a blank after the comma,
        // an id alone without a comma, and an empty name without the blank. Each must still yield
        // a driver and load no library.
        WriteConfig(std::string("[Graphics Drivers]\nA=, 7ACA35C6\nB=C4554841\nC=,BADB6906\n"
                                "[Current Graphics Driver]\nDriver=") +
                    c.value + "\n");
        for (Uint32 id : {kKWGDriverSoftwareID, kKWGDriverOpenGLID, kKWGDriverDirectXID})
        {
            // A new record drops the counts left by the previous case.
            com.drivers[id] = sTestDriverRecord();
            com.drivers[id].modes = {_Mode(640, 480, 16, true)};
        }
        system = new cSurfaceGraphicSystem;
        ASSERT_TRUE(StartSystem()) << c.value;
        EXPECT_EQ(system->GetDriverCount(), 3u) << c.value;
        EXPECT_EQ(system->GetDriver()->GetDriverClassID(), c.chosen) << c.value;
        EXPECT_TRUE(com.libraries.empty());
        StopAll();
    }
}

TEST_F(GraphicSystem, AnIdSetBeforeStartUpWinsOverTheFile)
{
    WriteConfig("[Current Graphics Driver]\nDriver=7ACA35C6\n");
    com.drivers[kKWGDriverOpenGLID].modes = {_Mode(640, 480, 16, true)};
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    system = new cSurfaceGraphicSystem;
    // The id has to be set before StartSystem, because the driver is chosen during start-up. Both
    // drivers are available, so the file's value would have been usable too.
    system->SetDriverID(kKWGDriverOpenGLID);
    ASSERT_TRUE(StartSystem());
    EXPECT_EQ(system->GetDriver()->GetDriverClassID(), kKWGDriverOpenGLID);
}

TEST_F(GraphicSystem, DriversThatFailToOpenOrComeTwiceAreClosedAgain)
{
    // A and B name the same class id, so a second software driver is made and opened before it is
    // found to be a duplicate. C opens with an error.
    WriteConfig("[Graphics Drivers]\n"
                "A=x.dll, 7ACA35C6\n"
                "B=y.dll, 7ACA35C6\n"
                "C=z.dll, C4554841\n");
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    soft.modes = {_Mode(640, 480, 16, true)};
    sTestDriverRecord& broken = com.drivers[kKWGDriverOpenGLID];
    broken.openError = kKWGDriverError_InvalidValue;
    ASSERT_TRUE(StartSystem());
    EXPECT_EQ(system->GetDriverCount(), 1u);
    // Both software drivers share one record: two were opened and the duplicate was closed, which
    // leaves one open.
    EXPECT_EQ(soft.inits, 2);
    EXPECT_EQ(soft.shutdowns, 1);
    // A driver whose opening failed is still shut down before it is destroyed, each exactly once.
    EXPECT_EQ(broken.shutdowns, 1);
    EXPECT_EQ(broken.destroyed, 1);
}

TEST_F(GraphicSystem, AFailedStartUpStillClosesItsDriversAndShutdownClosesThemAll)
{
    // Only OpenGL: neither the DirectX default nor the software driver is there.
    sTestDriverRecord& gl = com.drivers[kKWGDriverOpenGLID];
    gl.modes = {_Mode(640, 480, 16, true)};
    EXPECT_FALSE(StartSystem());
    EXPECT_EQ(gl.inits, 1);
    // The failed start leaves the OpenGL driver open; it is closed only when the system is taken
    // down.
    EXPECT_EQ(gl.shutdowns, 0);
    StopAll();
    EXPECT_EQ(gl.shutdowns, 1);
    EXPECT_EQ(gl.destroyed, 1);

    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    soft.modes = {_Mode(640, 480, 16, true)};
    // The OpenGL record is not reset, so its counts run on: one shutdown from the failed start and
    // one from this start make the 2 expected below.
    ASSERT_TRUE(StartSystem());
    EXPECT_TRUE(system->Shutdown());
    EXPECT_EQ(gl.shutdowns, 2);
    EXPECT_EQ(soft.shutdowns, 1);
    // After Shutdown the system no longer hands out a driver, so a caller that kept the old
    // pointer must not go on using it.
    EXPECT_EQ(system->GetDriver(), nullptr);
    EXPECT_EQ(system->GetDriverCount(), 0u);
}

TEST_F(GraphicSystem, ASecondStartUpChangesNothing)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    cIKWGDriver* driver = system->GetDriver();
    const std::vector<Uint32> created = com.created;
    // Init on a running system reports success but makes no drivers, keeps the current one and
    // does not open it again.
    EXPECT_TRUE(system->Init());
    EXPECT_EQ(com.created, created);
    EXPECT_EQ(system->GetDriver(), driver);
    EXPECT_EQ(com.drivers[kKWGDriverSoftwareID].inits, 1);
}

TEST_F(GraphicSystem, OnlyAFlippingValueBeginningWithOffSwitchesPageFlippingOff)
{
    // The value is compared by its first three letters, without regard to case and after quotes
    // are taken off: offline counts as off, while of is too short to match.
    const struct
    {
        const char* commandLine;
        bool flip;
    } cases[] = {
        {"-flipping:OFF", false},
        {"-flipping:offline", false},
        {"-flipping:\"off\"", false},
        {"-flipping:of", true},
        {"-flipping:no", true},
        {"-flipping:on", true},
        {"", true},
    };
    for (const auto& c : cases)
    {
        cPXCommandLine commandLine(c.commandLine);
        // The framework keeps only a pointer to this local object, so the pointer is cleared below
        // before the object goes out of scope at the end of the round.
        frameWork.commandLine = &commandLine;
        com.drivers[kKWGDriverSoftwareID] = sTestDriverRecord();
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
        system = new cSurfaceGraphicSystem;
        ASSERT_TRUE(StartSystem()) << c.commandLine;
        EXPECT_EQ(cKWGraphicSystem::sbPageFlip, c.flip) << c.commandLine;
        StopAll();
        frameWork.commandLine = nullptr;
        // sbPageFlip is static and outlives the system, so without this reset an off from one case
        // would carry into the next.
        cKWGraphicSystem::ResetStartSettings();
    }
}

TEST_F(GraphicSystem, WithoutACanvasServiceStartUpFails)
{
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    soft.modes = {_Mode(640, 480, 16, true)};
    system = new cSurfaceGraphicSystem;
    // Registers and initialises the system by hand instead of through StartSystem, so that no
    // canvas is there when Init looks for one.
    ASSERT_TRUE(frameWork.AddSystemService(system.get()));
    EXPECT_FALSE(system->Init());
    // The framework's per-frame list and hooks keep it as a failed start leaves it.
    EXPECT_FALSE(frameWork.AddHook(system.get()));
    // As with the failed start for want of a driver, the drivers stay open until the system is
    // shut down.
    EXPECT_EQ(soft.shutdowns, 0);
}

// Start-up: the display mode

TEST_F(GraphicSystem, TheClosestDepthOfTheRequestedSizeIsChosen)
{
    // An exact depth wins wherever it stands in the list. Otherwise the deeper mode is taken, not
    // the numerically nearest: for 16 bits 32 beats 24, and for 24 bits 32 beats 16. A shallower
    // mode serves when nothing deeper is offered, as for 32 bits, where 24 beats 16.
    const struct
    {
        Uint32 requested;
        std::vector<Uint32> offered;
        Uint32 chosen;
    } cases[] = {
        {16, {32, 24}, 32}, {16, {24}, 24}, {24, {16, 32}, 32},
        {32, {16, 24}, 24}, {32, {16}, 16}, {16, {32, 16}, 16},
    };
    for (const auto& c : cases)
    {
        // A windowed start at the desktop's depth takes the modes as they are.
        display.desktop = {1024, 768, c.requested, 60};
        sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
        soft = sTestDriverRecord();
        // The modes differ in depth alone, so size plays no part in the choice.
        for (Uint32 bits : c.offered)
            soft.modes.push_back(_Mode(800, 600, bits));
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{800, 600, c.requested});
        ASSERT_TRUE(StartSystem()) << c.requested;
        EXPECT_FALSE(system->IsFullScreen());
        EXPECT_EQ(LayoutDepth(), c.chosen) << c.requested;
        StopAll();
    }
}

TEST_F(GraphicSystem, OfModesOfEqualScoreTheFirstIsChosenAndEightBitsNeverQualify)
{
    display.desktop = {1024, 768, 32, 60};
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    // Two modes alike in size and depth score the same; the red masks are set apart only to show
    // which of them was taken.
    soft.modes = {_Mode(800, 600, 24), _Mode(800, 600, 24)};
    soft.modes[0].redMask = 0xff0000;
    soft.modes[1].redMask = 0x00ff00;
    system = new cSurfaceGraphicSystem;
    system->SetStartWindowed(true);
    system->SetDefaultMode(KWDisplayMode{800, 600, 32});
    ASSERT_TRUE(StartSystem());
    KWDisplayPixelLayout layout;
    system->GetDisplayPixelLayout(layout);
    // The low six bits of flags hold the depth; the other bits are masked off before the
    // comparison.
    EXPECT_EQ(layout.flags & 0x3f, 24u);
    // masks[1] is the red mask, and 0xff0000 belongs to the first mode.
    EXPECT_EQ(layout.masks[1], 0xff0000u);
    StopAll();

    soft = sTestDriverRecord();
    // An 8-bit mode of exactly the right size is the only one offered, and start-up fails instead
    // of using it.
    soft.modes = {_Mode(800, 600, 8)};
    system = new cSurfaceGraphicSystem;
    system->SetStartWindowed(true);
    system->SetDefaultMode(KWDisplayMode{800, 600, 32});
    EXPECT_FALSE(StartSystem());
    EXPECT_EQ(system->GetDisplaySurface(), nullptr);
}

TEST_F(GraphicSystem, TheFullScreenSettingFollowsTheDesktopAndTheOfferedModes)
{
    // A window is possible only if the desktop is large enough, has the requested depth and the
    // driver lists a windowed mode; otherwise full screen is tried, even when a window was asked
    // for. The reverse holds too: without a full-screen mode the system falls back to a window.
    // For example, 1280x1024 at 32 bits steps down to the 1024x768 mode at 16 bits.
    const struct
    {
        const char* what;
        bool windowed;
        sPXDisplaySettings desktop;
        std::vector<GDriverDisplayMode> modes;
        KWDisplayMode requested;
        bool started;
        bool fullScreen;
        // The mode the system reports after start-up. It is not compared for a case that does not
        // start.
        KWDisplayMode used;
    } cases[] = {
        {"windowed fits",
         true,
         {1024, 768, 32, 60},
         {_Mode(800, 600, 32)},
         {800, 600, 32},
         true,
         false,
         {800, 600, 32}},
        {"desktop too small",
         true,
         {640, 480, 32, 60},
         {_Mode(800, 600, 32, true)},
         {800, 600, 32},
         true,
         true,
         {800, 600, 32}},
        {"desktop depth differs",
         true,
         {1024, 768, 16, 60},
         {_Mode(800, 600, 32, true)},
         {800, 600, 32},
         true,
         true,
         {800, 600, 32}},
        {"smaller full-screen mode",
         false,
         {1024, 768, 32, 60},
         {_Mode(1024, 768, 16, true), _Mode(640, 480, 16, true)},
         {1280, 1024, 32},
         true,
         true,
         {1024, 768, 16}},
        // The windowed try looks for the size asked, not the smallest the fallback tried.
        {"no full-screen mode: windowed",
         false,
         {1024, 768, 32, 60},
         {_Mode(640, 480, 16)},
         {640, 480, 16},
         true,
         false,
         {640, 480, 16}},
        // A window of the desktop's size that the driver does not list: its full screen.
        {"a desktop-sized window not listed",
         true,
         {800, 600, 32, 60},
         {_Mode(800, 600, 32, true)},
         {800, 600, 32},
         true,
         true,
         {800, 600, 32}},
        {"nothing fits",
         false,
         {1024, 768, 32, 60},
         {_Mode(320, 200, 16, true)},
         {640, 480, 16},
         false,
         false,
         {640, 480, 16}},
    };
    for (const auto& c : cases)
    {
        display.desktop = c.desktop;
        sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
        soft = sTestDriverRecord();
        soft.modes = c.modes;
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(c.windowed);
        system->SetDefaultMode(c.requested);
        EXPECT_EQ(StartSystem(), c.started) << c.what;
        if (c.started)
        {
            EXPECT_EQ(system->IsFullScreen(), c.fullScreen) << c.what;
            KWDisplayMode used;
            // GetDefaultMode gives the mode in use after start-up, which can be smaller or
            // shallower than the one set before it.
            system->GetDefaultMode(used);
            EXPECT_EQ(used.width, c.used.width) << c.what;
            EXPECT_EQ(used.height, c.used.height) << c.what;
            EXPECT_EQ(used.bitsPerPixel, c.used.bitsPerPixel) << c.what;
            KWRect rect;
            system->GetDisplayRect(&rect);
            EXPECT_EQ(rect.right, static_cast<Sint32>(c.used.width)) << c.what;
            EXPECT_EQ(rect.bottom, static_cast<Sint32>(c.used.height)) << c.what;
        }
        StopAll();
        cKWGraphicSystem::ResetStartSettings();
    }
}

TEST_F(GraphicSystem, FallbackModesStepDownToWhatTheDriverOffers)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(1024, 768, 16, true),
                                               _Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    // Both offered modes have 16 bits, so a 32-bit request drops its depth as well as its size:
    // 800x600 at 32 ends at 640x480 at 16. The search only goes down, so 320x240 finds nothing.
    // Class id 0 names no particular driver, while 0x1234 belongs to none, so even the offered
    // 1024x768 at 16 is not found for it.
    const struct
    {
        KWDisplayMode asked;
        Uint32 classId;
        bool found;
        Uint32 width, height;
    } cases[] = {
        {{1280, 1024, 32}, 0, true, 1024, 768},
        {{1024, 768, 32}, 0, true, 1024, 768},
        {{2048, 1536, 16}, kKWGDriverSoftwareID, true, 1024, 768},
        {{800, 600, 32}, 0, true, 640, 480},
        {{320, 240, 16}, 0, false, 320, 240},
        {{1024, 768, 16}, 0x1234, false, 1024, 768},
    };
    for (const auto& c : cases)
    {
        // FindFallbackMode writes its result into the mode it is given, so each case works on a
        // copy and the request stays available for comparison.
        KWDisplayMode mode = c.asked;
        EXPECT_EQ(system->FindFallbackMode(&mode, c.classId), c.found) << c.asked.width;
        if (c.found)
        {
            EXPECT_EQ(mode.width, c.width) << c.asked.width;
            EXPECT_EQ(mode.height, c.height) << c.asked.width;
            EXPECT_EQ(mode.bitsPerPixel, 16u);
        }
        else
        {
            // A search that fails leaves the mode as asked.
            EXPECT_EQ(mode.width, c.asked.width);
            EXPECT_EQ(mode.bitsPerPixel, c.asked.bitsPerPixel);
        }
    }
    const KWDisplayMode offered{640, 480, 16};
    const KWDisplayMode deeper{640, 480, 32};
    // HasMode wants an exact match and does no stepping down: the same size at 32 bits is refused,
    // as is a driver that is not loaded.
    EXPECT_TRUE(system->HasMode(&offered, 0));
    EXPECT_TRUE(system->HasMode(&offered, kKWGDriverSoftwareID));
    EXPECT_FALSE(system->HasMode(&offered, kKWGDriverOpenGLID));
    EXPECT_FALSE(system->HasMode(&deeper, 0));
}

TEST_F(GraphicSystem, TheScreenBitmapIsMadeAtStartUpAndAgainForTheCanvasWindow)
{
    // The full-screen cases release and reset the surface between the two creations; the windowed
    // case does neither. There the bitmap made at start-up is still created with flip, and only
    // the one made for the canvas window is without it.
    const struct
    {
        const char* commandLine;
        bool windowed;
        GDriverDisplayMode mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"",
         false,
         _Mode(640, 480, 16, true),
         {"create 640x480 flip 1", "release", "reset", "create 640x480 flip 7"}},
        {"-flipping:off",
         false,
         _Mode(640, 480, 32, true),
         {"create 640x480 1", "release", "reset", "create 640x480 9"}},
        // A window is never flipped.
        {"", true, _Mode(640, 480, 32), {"create 640x480 flip 1", "create 640x480 9"}},
    };
    for (const auto& c : cases)
    {
        cPXCommandLine commandLine(c.commandLine);
        frameWork.commandLine = &commandLine;
        // The desktop takes the mode's depth, because a window on a desktop of another depth would
        // turn into full screen and the windowed case would test something else.
        display.desktop = {1024, 768, c.mode.bitsPerPixel, 60};
        sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
        soft = sTestDriverRecord();
        soft.modes = {c.mode};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(c.windowed);
        system->SetDefaultMode(KWDisplayMode{640, 480, c.mode.bitsPerPixel});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        EXPECT_EQ(system->surface->calls, c.calls) << c.commandLine << c.windowed;
        EXPECT_EQ(system->mCanvasState, 0u);
        // The framework's main window is the canvas window.
        EXPECT_NE(MainWindow(), nullptr);
        EXPECT_EQ(MainWindow(), canvas->GetWindowHandle());
        StopAll();
        frameWork.commandLine = nullptr;
        cKWGraphicSystem::ResetStartSettings();
    }
}

TEST_F(GraphicSystem, ClosingTheCanvasLeavesFullScreenWithoutMakingTheBitmapAgain)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    ASSERT_TRUE(system->IsFullScreen());
    // Drops the calls made while starting and opening, so that what is left afterwards comes from
    // the closing alone.
    system->surface->calls.clear();
    cKWRefPtr<cKWBitmap> bitmap = system->surface->bitmap;
    ASSERT_TRUE(bitmap->IsCreated());
    canvas->Close();
    // The state is 0 while the canvas is open, as checked in the test before, and 2 once it has
    // been closed.
    EXPECT_EQ(system->mCanvasState, 2u);
    EXPECT_FALSE(system->IsFullScreen());
    // Only where the window lay on the screen as it was shown to close.
    for (const std::string& call : system->surface->calls)
        EXPECT_EQ(call.rfind("rect ", 0), 0u) << call;
    EXPECT_EQ(MainWindow(), nullptr);
}

TEST_F(GraphicSystem, ALostCanvasAndATextureRestoreDropEveryTiledTexture)
{
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    ASSERT_TRUE(frameWork.AddSystemService(graphics));
    ASSERT_TRUE(graphics->Init());
    // The service is given the address of this local object, so the texture has to be unregistered
    // before the test returns.
    cTiledTextureStandIn texture;
    graphics->RegisterImage(&texture);
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    // Opening the canvas alone drops nothing; the counts below come from the message and from the
    // closing, one each.
    EXPECT_EQ(texture.deleted, 0u);
    cKWRefPtr<cKWMessage> restore = KWCreateMessage(kPGLMessage_RestoreTextures);
    ASSERT_TRUE(messages->Send(restore));
    EXPECT_EQ(texture.deleted, 1u) << "filled again on its next use";
    canvas->Close();
    EXPECT_EQ(texture.deleted, 2u);
    graphics->UnregisterImage(&texture);
    graphics->Shutdown();
    frameWork.RemoveSystemService(graphics);
}

// Frames

TEST_F(GraphicSystem, AFrameRepaintsRefreshesAndPresentsWhenAsked)
{
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    soft.modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    // TakeLog returns the messages so far and empties the log, so the opening messages do not mix
    // with those of the frame.
    TakeLog();
    EXPECT_TRUE(system->Update());
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"canvas 4"});
    EXPECT_EQ(system->surface->refreshes, 1);
    // Update repaints and refreshes the surface on its own, but it presents only after the screen
    // was marked dirty.
    EXPECT_EQ(soft.presents, 0);
    // One mark is used up by one present: the second Update finds nothing new to show.
    system->MarkScreenDirty();
    system->Update();
    system->Update();
    EXPECT_EQ(soft.presents, 1);

    // Nothing while a modal dialog runs.
    TakeLog();
    // Modal states nest. Two entries and one exit still leave the system modal, so each EnterModal
    // needs its own LeaveModal.
    system->EnterModal();
    system->EnterModal();
    system->LeaveModal();
    EXPECT_TRUE(system->IsModal());
    // The mark made during the dialog is kept, not lost: the first Update after the last
    // LeaveModal presents without a new mark.
    system->MarkScreenDirty();
    system->Update();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(soft.presents, 1);
    system->LeaveModal();
    EXPECT_FALSE(system->IsModal());
    system->Update();
    EXPECT_EQ(soft.presents, 2);
}

// Times in microseconds at a refresh of 50 Hz (20000 between refreshes).
TEST(FramePacer, APresentWaitsForTheNextRefreshAndALateOneForNothing)
{
    // The pacer does not sleep or read a clock; it is told the time and returns how long to wait,
    // so the test can pick its times freely.
    cKWFramePacer pacer;
    pacer.SetRefreshRate(50);
    const struct
    {
        Uint64 now;
        Uint64 wait;
    } presents[] = {
        {1000000, 0},     // the first present goes at once
        {1005000, 15000}, // early: waits until 1020000
        {1020000, 20000}, // on time after a wait: the next refresh
        {1100000, 0},     // late: at once, and counted from now
        {1110000, 10000}, // early again, counted from the late one
        {1200000, 0},
    };
    for (const auto& p : presents)
        EXPECT_EQ(pacer.WaitBeforePresent(p.now), p.wait) << "at " << p.now;

    // A display that does not say its rate is taken as 60 Hz.
    cKWFramePacer unknown;
    unknown.SetRefreshRate(0);
    // A first present at time 0 goes at once, so zero is an ordinary time.
    EXPECT_EQ(unknown.WaitBeforePresent(0), 0u);
    // The interval is the whole number 1000000 / 60 = 16666; one microsecond has passed since the
    // first present, which leaves 16665.
    EXPECT_EQ(unknown.WaitBeforePresent(1), 1000000u / 60 - 1);
}

// Frames drawn back to back are presented one display refresh apart, at the desktop's rate.
TEST_F(GraphicSystem, PresentsAreOneRefreshApart)
{
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    soft.modes = {_Mode(640, 480, 16, true)};
    // 20 Hz makes an interval of 50 ms, long enough to measure. It is set before StartSystem so
    // that the system starts with this rate.
    display.desktop.refreshRate = 20;
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 3; ++frame)
    {
        system->MarkScreenDirty();
        system->Update();
    }
    // The first frame is presented at once and the next two wait, so no present is skipped to keep
    // the pace. The time has no upper bound, as a busy machine may take longer.
    EXPECT_EQ(soft.presents, 3);
    // Two waits of 50 ms at the least; a sleep never ends early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(GraphicSystem, TheSoftwareCursorIsDrawnAtTheMouseWhileNoHideIsOpen)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 32, true)};
    system = new cSurfaceGraphicSystem;
    // The display runs at 32 bits so that a pixel read from the screen can be compared directly
    // with the colour made in the cursor bitmap's format.
    system->SetDefaultMode(KWDisplayMode{640, 480, 32});
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    cKWRefPtr<cKWBitmap> cursor(new cKWBitmap);
    ASSERT_TRUE(cursor->Create(2, 2, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    const Uint32 green = cursor->MakeColor(0, 255, 0);
    ASSERT_TRUE(cursor->FillRect(green, 0, 0, 2, 2, nullptr));
    // The hot spot is (1, 1), so with the mouse at (20, 30) the 2x2 cursor covers x 19 to 20 and y
    // 29 to 30. The pixel at (21, 31) lies just outside it.
    system->SetCursorBitmap(cursor.get(), 1, 1);
    sPXWindowMessage move;
    move.type = kPXWindowMessageMouseMove;
    move.x = 20;
    move.y = 30;
    // The move is handed straight to the window procedure, so the test depends on neither the real
    // mouse nor the event queue.
    cKWCanvasW32::WindowProcedure(canvas->GetWindowHandle(), move);

    cIKWBitmap* screen = system->GetDrawBitmap();
    ASSERT_NE(screen, nullptr);
    // Hides are counted: after two hides, one show is not enough to bring the cursor back, and the
    // second one is.
    system->ShowSoftwareCursor(false);
    system->ShowSoftwareCursor(false);
    system->ShowSoftwareCursor(true);
    system->Update();
    EXPECT_NE(screen->GetPixel(19, 29), green);
    system->ShowSoftwareCursor(true);
    system->Update();
    EXPECT_EQ(screen->GetPixel(19, 29), green);
    EXPECT_EQ(screen->GetPixel(20, 30), green);
    EXPECT_NE(screen->GetPixel(21, 31), green);
}

TEST_F(GraphicSystem, TheSystemCursorIsSwitchedOnlyWhenItsStateChanges)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    // The checks below rely on the cursor being visible at the start.
    ASSERT_TRUE(PXIsSystemCursorShown());
    system->HideSystemCursor(true);
    EXPECT_FALSE(system->IsSystemCursorShown());
    EXPECT_FALSE(PXIsSystemCursorShown());
    // Shown again behind the system's back: a second hide does not reach the window system.
    PXShowSystemCursor(true);
    system->HideSystemCursor(true);
    EXPECT_TRUE(PXIsSystemCursorShown());
    // Hidden directly as well, so that the cursor can reappear only if the next call really
    // reaches the window system.
    PXShowSystemCursor(false);
    system->HideSystemCursor(false);
    EXPECT_TRUE(system->IsSystemCursorShown());
    EXPECT_TRUE(PXIsSystemCursorShown());
}

TEST_F(GraphicSystem, WhileMinimisedTheCursorIsAtTheMiddleOfTheRestoredWindow)
{
    display.desktop = {1024, 768, 32, 60};
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(800, 600, 32)};
    system = new cSurfaceGraphicSystem;
    system->SetStartWindowed(true);
    system->SetDefaultMode(KWDisplayMode{800, 600, 32});
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    // Handles the events left from opening the window, so that they cannot arrive after the
    // minimise event and undo it.
    Pump();
    const Uint32 windowId = CanvasWindowId("Minimised canvas");
    ASSERT_NE(windowId, 0u);
    // The minimise event is put into SDL's queue by hand, so the test does not depend on a window
    // manager. SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it.
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    event.window.event = SDL_WINDOWEVENT_MINIMIZED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Pump();
    ASSERT_TRUE(PXIsWindowMinimized(canvas->GetWindowHandle()));
    // Starts from values that no correct answer has, so an output left unwritten shows up.
    Sint32 x = -1;
    Sint32 y = -1;
    EXPECT_TRUE(system->GetCursorPosition(&x, &y));
    // Half of the 800x600 window. The middle of the desktop would have been (512, 384).
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
}

// Drivers at run time

TEST_F(GraphicSystem, DriverDescriptionsGiveTheirSecondAndThirdLines)
{
    WriteConfig("[Graphics Drivers]\nA=a.dll, 7ACA35C6\nB=b.dll, C4554841\n");
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    // The description is one text of several lines: the second is reported as the name and the
    // third as the version. The first line is left out by GetDriverInfo.
    com.drivers[kKWGDriverOpenGLID].info = "Kelvor 3D GDriver\nRef\n2.5";
    ASSERT_TRUE(StartSystem());
    cPXString name;
    cPXString version;
    ASSERT_TRUE(system->GetCurrentDriverInfo(name, version));
    EXPECT_EQ(name.str(), "Test");
    EXPECT_EQ(version.str(), "1.0");
    ASSERT_TRUE(system->GetDriverInfo(name, version, 1));
    EXPECT_EQ(name.str(), "Ref");
    EXPECT_EQ(version.str(), "2.5");
    // With two drivers loaded, index 2 is out of range and the call reports failure.
    EXPECT_FALSE(system->GetDriverInfo(name, version, 2));

    cIKWGraphicDriverList* list = nullptr;
    ASSERT_TRUE(
        KWQuery(static_cast<cIKWGraphicSystem*>(system.get()), kKWGraphicDriverListIID, &list));
    EXPECT_EQ(list->GetCount(), 2u);
    // Unlike GetDriverInfo, the list gives the whole text, line breaks included.
    ASSERT_TRUE(list->GetName(1, name));
    EXPECT_EQ(name.str(), "Kelvor 3D GDriver\nRef\n2.5");
    EXPECT_TRUE(list->IsValid(1));
    EXPECT_FALSE(list->IsValid(2));
    // The query hands over a reference, which the caller has to give back.
    list->Release();
}

TEST_F(GraphicSystem, ChangingTheDriverMovesTheCanvasWindowToIt)
{
    WriteConfig("[Graphics Drivers]\nA=a.dll, 7ACA35C6\nB=b.dll, C4554841\n");
    sTestDriverRecord& soft = com.drivers[kKWGDriverSoftwareID];
    sTestDriverRecord& gl = com.drivers[kKWGDriverOpenGLID];
    // Both drivers offer the same modes, and the order matters for the indices checked below: 0 is
    // 640x480 full screen, 1 is 1024x768 full screen and 2 is 1024x768 windowed.
    soft.modes =
        gl.modes = {_Mode(640, 480, 16, true), _Mode(1024, 768, 16, true), _Mode(1024, 768, 16)};
    ASSERT_TRUE(StartSystem());
    ASSERT_TRUE(StartCanvas());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"canvas 8", "canvas 0"}));
    sPXWindow* first = canvas->GetWindowHandle();
    ASSERT_NE(first, nullptr);

    system->SetDriver(system->FindDriver(kKWGDriverOpenGLID));
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"canvas 6", "canvas 9", "canvas 8", "canvas 7"}));
    // The driver being left ends with -1, which is no index into its modes; the new one is set
    // once, to its 640x480 mode.
    EXPECT_EQ(soft.setModes.back(), -1);
    ASSERT_EQ(gl.setModes.size(), 1u);
    EXPECT_EQ(gl.setModes[0], 0);
    EXPECT_TRUE(canvas->IsOpen());
    EXPECT_NE(canvas->GetWindowHandle(), nullptr);
    EXPECT_EQ(MainWindow(), canvas->GetWindowHandle());
    // The window made again is no longer full screen.
    EXPECT_FALSE(system->IsFullScreen());

    // The driver list chooses by index and opens the window at 1024 x 768.
    cIKWGraphicDriverList* list = nullptr;
    ASSERT_TRUE(
        KWQuery(static_cast<cIKWGraphicSystem*>(system.get()), kKWGraphicDriverListIID, &list));
    // The driver index runs to 1 and the mode index to 2, so each of these calls goes one past the
    // end in one argument and is refused.
    EXPECT_FALSE(list->SelectDriver(2, 0));
    EXPECT_FALSE(list->SelectDriver(0, 3));
    EXPECT_TRUE(list->SelectDriver(0, 1));
    list->Release();
    EXPECT_EQ(system->GetDriver()->GetDriverClassID(), kKWGDriverSoftwareID);
    // Mode 1 was selected, but the window made again is not full screen, so the driver is given
    // mode 2, the windowed one of the same size and depth.
    EXPECT_EQ(soft.setModes.back(), 2);
    EXPECT_EQ(canvas->GetWidth(), 1024);
    EXPECT_EQ(canvas->GetHeight(), 768);
}

// Services the rest of the program reaches

TEST_F(GraphicSystem, ImagesReadWhileTheSystemRunsGetItsBitmaps)
{
    com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 16, true)};
    ASSERT_TRUE(StartSystem());
    // While the system runs, image bitmaps come from it; Shutdown has to undo this, or image code
    // would go on calling a system that has stopped.
    EXPECT_TRUE(KWNewImageBitmap());
    system->Shutdown();
    // Back to the object factory, which makes no bitmaps here.
    EXPECT_FALSE(KWNewImageBitmap());
}

TEST_F(GraphicSystem, StateWithoutADisplayBitmapAnswersItsDefaults)
{
    // A system that is neither registered nor started has to answer with fixed defaults instead of
    // reaching for a driver or surface it does not have.
    cKWRefPtr<cKWGraphicSystemW32> plain(new cKWGraphicSystemW32);
    cKWPixelFormat format;
    plain->GetPixelFormat(&format);
    EXPECT_EQ(format.code, kKWPixelFormat_Display);
    EXPECT_EQ(format.bits, 16u);
    // The 7 only shows that a failed conversion leaves the caller's value alone. The variant that
    // returns the colour has no way to report failure and gives 0.
    Uint32 color = 7;
    EXPECT_FALSE(plain->MakeDisplayColorTo(&color, 1, 2, 3));
    EXPECT_EQ(color, 7u);
    EXPECT_EQ(plain->MakeDisplayColor(1, 2, 3), 0u);
    KWDisplayMode mode;
    plain->GetDefaultMode(mode);
    EXPECT_EQ(mode.width, 640u);
    EXPECT_EQ(mode.height, 480u);
    EXPECT_EQ(mode.bitsPerPixel, 16u);
    Uint32 desktop[3] = {};
    plain->GetDesktopMode(desktop);
    EXPECT_EQ(desktop[0], 1024u);
    EXPECT_EQ(desktop[2], 32u);
    EXPECT_EQ(plain->GetVideoMemory(0, true), 0x1000000u);
    // Making a bitmap needs no running display, but the object comes back without pixels, so
    // IsCreated is false until it is given a size and format.
    cIKWBitmap* bitmap = nullptr;
    ASSERT_TRUE(plain->CreateBitmap(&bitmap));
    EXPECT_FALSE(bitmap->IsCreated());
    bitmap->Release();
    void* wrong = nullptr;
    EXPECT_FALSE(plain->CreateBitmapAs(0x1234, &wrong));
    EXPECT_TRUE(plain->Shutdown());
}

TEST_F(GraphicSystem, TheDirectorAddsTheGraphicsSystemAndTheCanvas)
{
    cKWGraphicsCOMDirector* director = KWGetGraphicsCOMDirector();
    ASSERT_NE(director, nullptr);
    // The director is one shared object: each call returns the same pointer, so its state passes
    // from one test to the next.
    EXPECT_EQ(director, KWGetGraphicsCOMDirector());
    // The platform director's classes are made through the director's object factory.
    com.other = director;
    ASSERT_TRUE(director->InitializeCOM(&com, cPXString()));
    ASSERT_TRUE(director->OnStart(&com));
    cKWRefPtr<cIKWGraphicSystem> found;
    EXPECT_TRUE(KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicSystemIID, found));
    cKWRefPtr<cIKWCanvas> foundCanvas;
    EXPECT_TRUE(KWGetSystemService(kKWCanvas_SystemServiceID, kKWCanvasIID, foundCanvas));
    // The services are fetched again through the interface that RemoveSystemService takes, and
    // taken out so that the framework is not left holding them.
    cKWRefPtr<cIKWSystemService> service;
    if (KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWSystemServiceIID, service))
        frameWork.RemoveSystemService(service.get());
    if (KWGetSystemService(kKWCanvas_SystemServiceID, kKWSystemServiceIID, service))
        frameWork.RemoveSystemService(service.get());
    // The director outlives this test while com belongs to the fixture, so its pointer to com is
    // cleared before the fixture goes away.
    director->InitializeCOM(nullptr, cPXString());
}

TEST_F(GraphicSystem, ADirectorStartWithoutOneOfItsServicesStillAddsTheOther)
{
    cKWGraphicsCOMDirector* director = KWGetGraphicsCOMDirector();
    com.other = director;
    ASSERT_TRUE(director->InitializeCOM(&com, cPXString()));
    for (const Uint32 refused : {kKWCLSIDGraphicSystemW32, kKWCLSIDCanvasW32})
    {
        // Makes the object factory refuse one class per round, so each service is missing once
        // while the other is present. OnStart still reports success.
        com.refused = {refused};
        EXPECT_TRUE(director->OnStart(&com));
        // This local hides the fixture's member of the same name, which the test does not use.
        cKWRefPtr<cIKWSystemService> system;
        cKWRefPtr<cIKWSystemService> canvasService;
        EXPECT_EQ(KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWSystemServiceIID, system),
                  refused != kKWCLSIDGraphicSystemW32);
        EXPECT_EQ(KWGetSystemService(kKWCanvas_SystemServiceID, kKWSystemServiceIID, canvasService),
                  refused != kKWCLSIDCanvasW32);
        // One of the two is null in each round. The other is removed so that the next round's
        // OnStart begins without leftovers.
        for (cIKWSystemService* service : {system.get(), canvasService.get()})
            if (service)
                frameWork.RemoveSystemService(service);
    }
    // Lets the object factory make both classes again before the director is detached from it.
    com.refused.clear();
    director->InitializeCOM(nullptr, cPXString());
}
