/*
 * Checks how the OpenGL driver lists display modes, starts, changes mode and shuts down. The mode
 * list is first built from plain settings without a window; the later tests run a driver through
 * Init, SetDisplayMode and Shutdown against the fixture's display, which counts resolution changes
 * and restores. Init must come before a mode is chosen, and a mode must be set before OpenGL's
 * strings and capabilities can be read. The window class is shared by the drivers of the process,
 * so one driver's start and close affect another's.
 */
#include "OpenGLTestSupport.h"

#include "platform/PXPlatformWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(OpenGLModes, ListEachSizeOnceWithItsWindowedTwinWhenItFits)
{
    const sPXDisplaySettings desktop{1024, 768, 32, 60};
    // The second 640 x 480 differs only in its refresh rate and adds nothing, and the 16-bit 800 x
    // 600 is passed over because the desktop has 32 bits.
    const std::vector<GDriverDisplayMode> modes =
        cKWGDriverOpenGL::BuildDisplayModes(desktop, {{640, 480, 32, 60},
                                                      {640, 480, 32, 75},
                                                      {800, 600, 16, 60},
                                                      {800, 600, 32, 60},
                                                      {1024, 768, 32, 60},
                                                      {1280, 600, 32, 60}});
    struct sExpected
    {
        Uint32 width, height;
        Uint8 fullScreen;
    };
    // A full-screen mode comes before its windowed twin. 1024 x 768 fills the desktop and 1280 is
    // wider than its 1024, so neither gets a twin, although 600 rows would fit.
    const sExpected expected[] = {{640, 480, 1}, {640, 480, 0},  {800, 600, 1},
                                  {800, 600, 0}, {1024, 768, 1}, {1280, 600, 1}};
    ASSERT_EQ(modes.size(), std::size(expected));
    for (size_t i = 0; i < modes.size(); ++i)
    {
        // The index equals the position in the list, and it is the number SetDisplayMode takes.
        EXPECT_EQ(modes[i].index, i);
        EXPECT_EQ(modes[i].width, expected[i].width) << i;
        EXPECT_EQ(modes[i].height, expected[i].height) << i;
        EXPECT_EQ(modes[i].fullScreen, expected[i].fullScreen) << i;
        EXPECT_EQ(modes[i].bitsPerPixel, 32u);
        EXPECT_EQ(modes[i].alphaMask, 0xff000000u);
        EXPECT_EQ(modes[i].blueMask, 0xffu);
        EXPECT_EQ(modes[i].hasStencil, 1);
        EXPECT_EQ(modes[i].doubleBuffered, 1);
        // No context exists yet, so the capabilities hold cautious values: one texture unit and no
        // compressed textures. Setting a mode replaces them with what the context offers.
        EXPECT_EQ(modes[i].textureUnits, 1u);
        EXPECT_EQ(modes[i].perspectiveTextures, 1);
        EXPECT_EQ(modes[i].hardwareRendering, 1);
        EXPECT_EQ(modes[i].compressedTextures, 0);
    }
}

TEST(OpenGLModes, SixteenBitDesktopsGiveTheirMasksAndShallowOnesNone)
{
    const std::vector<GDriverDisplayMode> modes =
        cKWGDriverOpenGL::BuildDisplayModes({800, 600, 16, 60}, {{640, 480, 16, 60}});
    ASSERT_EQ(modes.size(), 2u);
    for (const GDriverDisplayMode& mode : modes)
    {
        EXPECT_EQ(mode.bitsPerPixel, 16u);
        // Red, green and blue have five bits each and alpha the lowest one; together the four
        // masks fill 0xffff without overlap.
        EXPECT_EQ(mode.redMask, 0xf800u);
        EXPECT_EQ(mode.greenMask, 0x07c0u);
        EXPECT_EQ(mode.blueMask, 0x003eu);
        EXPECT_EQ(mode.alphaMask, 0x0001u);
    }
    // The setting matches the desktop's depth, yet 8 bits give no mode at all.
    EXPECT_TRUE(
        cKWGDriverOpenGL::BuildDisplayModes({800, 600, 8, 60}, {{640, 480, 8, 60}}).empty());
}

TEST_F(OpenGLDriver, IdentifiesItselfAndAnswersItsParts)
{
    // Before a mode is set there is no context to ask, so the text ends after the version and has
    // no device lines.
    EXPECT_STREQ(driver->GetDriverInfo(), "Kelvor 3D GDriver\nOpenGL\n1.1\n");
    EXPECT_EQ(driver->GetDriverClassID(), kKWGDriverOpenGLID);
    EXPECT_TRUE(driver->IsReady());
    EXPECT_EQ(driver->DriverCommand(0x6c4236e7, nullptr), 0u);
    // Modes are listed by Init and not on construction.
    EXPECT_EQ(driver->GetDisplayModeCount(), 0u);
    for (const Uint32 iid : {kKWUnknownIID, kKWGDriverIID, kKWGDriverBufferRegionIID,
                             kKWGDriverScreenCaptureIID, kKWGDriverLightingIID})
    {
        cIKWUnknown* part = nullptr;
        ASSERT_TRUE(KWQuery(driver.get(), iid, &part)) << std::hex << iid;
        part->Release();
    }
    // The pointer holds its own address, so any write to it by the failed query would show, a null
    // included.
    void* untouched = &untouched;
    EXPECT_FALSE(driver->QueryInterface(0xa455484b, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDriver, InitListsTheModesOnceAndASecondDriverFindsTheClassTaken)
{
    driver->Init();
    EXPECT_EQ(driver->GetError(), 0u);
    ASSERT_EQ(driver->GetDisplayModeCount(), 3u);
    // The extra size would give two more modes if the list were built again; the count of 3 shows
    // that a second Init leaves it alone.
    display.settings.push_back({32, 32, 32, 60});
    driver->Init();
    EXPECT_EQ(driver->GetDisplayModeCount(), 3u);

    cKWRefPtr<cIKWGDriver> second = _NewDriver();
    second->Init();
    // The new driver sees the added 32 x 32 size, full-screen and windowed, hence 3 + 2 modes. It
    // lists them even though the window class is taken, and reports that as an error.
    EXPECT_EQ(second->GetDisplayModeCount(), 5u);
    EXPECT_EQ(second->GetError(), kKWGDriverError_OutOfMemory);
    EXPECT_EQ(second->GetError(), 0u);
    // Closing the second leaves the first its window class.
    second->Shutdown();
    EXPECT_TRUE(PXIsWindowClassRegistered("GDriverClass--OpenGL"));
    driver->Shutdown();
    EXPECT_FALSE(PXIsWindowClassRegistered("GDriverClass--OpenGL"));
}

// A display whose sizes are none of its depth gives the driver no mode; its close still frees
// the window class, so that a later driver of the process can start.
TEST_F(OpenGLDriver, ADriverWithNoModeFreesItsWindowClassOnShutdown)
{
    // The only size has 16 bits, which is not the desktop's depth, so the list stays empty.
    display.settings = {{640, 480, 16, 60}};
    driver->Init();
    EXPECT_EQ(driver->GetDisplayModeCount(), 0u);
    driver->Shutdown();
    EXPECT_FALSE(PXIsWindowClassRegistered("GDriverClass--OpenGL"));
    display.settings = {{1024, 768, 32, 60}};
    cKWRefPtr<cIKWGDriver> next = _NewDriver();
    next->Init();
    EXPECT_EQ(next->GetError(), 0u);
    // The size gives its full-screen mode alone, as it leaves no room for a windowed twin.
    EXPECT_EQ(next->GetDisplayModeCount(), 1u);
    next->Shutdown();
}

TEST_F(OpenGLDriver, BadModeIndicesAreInvalidValues)
{
    driver->Init();
    GDriverDisplayMode mode;
    // The odd width marks the structure, so that a failed call can be seen to leave it as it was.
    mode.width = 12345;
    // Three modes are listed, so 3 is the first index past the end.
    driver->GetDisplayMode(3, &mode);
    EXPECT_EQ(mode.width, 12345u);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(driver->GetError(), 0u);
    driver->GetDisplayMode(0, &mode);
    EXPECT_EQ(mode.width, 64u);
    driver->SetDisplayMode(3, nullptr, false, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(CurrentMode().index, 0xffffffffu);
    // Index -1 means leaving the current mode. With none set there is nothing to restore and no
    // error either.
    driver->SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_EQ(display.restores, 0);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDriver, AFullScreenModeChangesTheResolutionAndLeavingRestoresIt)
{
    driver->Init();
    // A refused resolution change must leave no mode current. Nothing was changed, so nothing may
    // be restored.
    display.allowChange = false;
    driver->SetDisplayMode(0, nullptr, false, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_OutOfMemory);
    EXPECT_EQ(CurrentMode().index, 0xffffffffu);
    EXPECT_EQ(display.restores, 0);

    display.allowChange = true;
    driver->SetDisplayMode(0, nullptr, false, 0);
    ASSERT_EQ(driver->GetError(), 0u);
    EXPECT_EQ(CurrentMode().index, 0u);
    EXPECT_EQ(CurrentMode().fullScreen, 1);
    // The count includes the refused attempt, so the successful call made exactly one change.
    EXPECT_EQ(display.changes, 2);
    driver->SetDisplayMode(-1, nullptr, false, 0);
    EXPECT_EQ(CurrentMode().index, 0xffffffffu);
    EXPECT_EQ(display.restores, 1);
}

TEST_F(OpenGLDriver, AModeFillsInTheContextsCapabilitiesAndDeviceLines)
{
    driver->Init();
    driver->SetDisplayMode(1, _ClientProcedure, true, 0);
    ASSERT_EQ(driver->GetError(), 0u);
    EXPECT_EQ(gClientSizes, 1);
    const GDriverDisplayMode mode = CurrentMode();
    EXPECT_EQ(mode.index, 1u);
    EXPECT_EQ(mode.fullScreen, 0);
    EXPECT_EQ(mode.multitexture, 1);
    EXPECT_EQ(mode.textureCombine, 1);
    EXPECT_EQ(mode.compressedTextures, 1);
    EXPECT_GE(mode.textureUnits, 2u);
    EXPECT_LE(mode.textureUnits, 8u);
    // Mode 0 was not the one set, yet it shows the same number of units: what the context offers
    // is written back to the list as well.
    GDriverDisplayMode listed;
    driver->GetDisplayMode(0, &listed);
    EXPECT_EQ(listed.textureUnits, mode.textureUnits);

    // glGetString needs a current context, which setting the mode has provided. The vendor and
    // renderer follow the three lines known from the start.
    const std::string expected = std::string("Kelvor 3D GDriver\nOpenGL\n1.1\n") +
                                 reinterpret_cast<const char*>(glGetString(GL_VENDOR)) + "\n" +
                                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + "\n";
    EXPECT_EQ(driver->GetDriverInfo(), expected);

    // Units are counted from 0, so the number of units is itself the first invalid one.
    driver->ActiveTexture(mode.textureUnits);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    driver->ActiveTexture(mode.textureUnits - 1);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(OpenGLDriver, MissingExtensionsTakeTheirCapabilitiesAway)
{
    // The names have to be hidden before a mode is set, since the capabilities are worked out when
    // the context is made.
    cKWGDriverOpenGL::HideExtension("GL_ARB_multitexture");
    cKWGDriverOpenGL::HideExtension("GL_EXT_texture_env_combine");
    cKWGDriverOpenGL::HideExtension("GL_ARB_texture_compression");
    driver->Init();
    driver->SetDisplayMode(1, nullptr, false, 0);
    ASSERT_EQ(driver->GetError(), 0u);
    const GDriverDisplayMode mode = CurrentMode();
    EXPECT_EQ(mode.multitexture, 0);
    EXPECT_EQ(mode.textureUnits, 1u);
    EXPECT_EQ(mode.textureCombine, 0);
    EXPECT_EQ(mode.compressedTextures, 0);
    // This extension was not hidden, which shows that the others were taken away one by one and
    // not all together.
    EXPECT_EQ(mode.fogCoordinate, 1);

    driver->ActiveTexture(0);
    EXPECT_EQ(driver->GetError(), 0u);
    driver->ActiveTexture(1);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    driver->SetCombineMode(kKWGDriverCombine_Color, kKWGDriverCombineFn_Modulate);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    // Without a second unit, binding to it changes nothing either: the first unit keeps its
    // texture.
    const Uint32 kept = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    const Uint32 refused = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    // Creating the second texture left that one bound, so the first has to be bound again for the
    // check below to mean anything.
    driver->BindTextureToUnit(kept, 0);
    ASSERT_EQ(driver->GetError(), 0u);
    driver->BindTextureToUnit(refused, 1);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(driver->GetBoundTexture(0), kept);

    const Uint32 name = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    // One 8-byte block is a whole 4 x 4 DXT1 image, so the size gives no reason to refuse it.
    const Uint8 block[8] = {};
    driver->UpdateTexture(name, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT1,
                          kKWGDriverType_UnsignedByte, 0, block);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
}

TEST_F(OpenGLDriver, DestroyDriverDeletesWhateverTheCount)
{
    cKWRefPtr<cIKWGDriver> other = _NewDriver();
    cIKWGDriverBufferRegion* regions = nullptr;
    ASSERT_TRUE(KWQuery(other.get(), kKWGDriverBufferRegionIID, &regions));
    // Detach gives up the pointer without releasing it. DestroyDriver deletes the object although
    // references are still counted, so a release by the smart pointer or through regions
    // afterwards would touch freed memory.
    other.Detach();
    EXPECT_EQ(regions->DestroyDriver(), 0u);
}

} // namespace
