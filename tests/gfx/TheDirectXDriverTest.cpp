/*
 * Drives the DirectX driver through its public interfaces on a display layer made for tests, and
 * checks what reaches the device: render and stage states, transforms, recorded draws, presents
 * and captured pixels. The fixture installs the display, a profile of the pretended card, a
 * message server and a hook for message boxes before it makes the driver; a test then changes the
 * profile if it needs to and enters a mode. Later tests take the display away and bring it back,
 * and check which messages, regions and textures come through. Draws may be held in a batch, so
 * tests collect them through a helper that first makes the driver send them.
 */
#include "DirectXTestSupport.h"
#include "GraphicSystemStandIn.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessageServer.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "platform/PXPlatformWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Global because the hook is a plain function with no object behind it. SetUp empties the list, or
// boxes from an earlier test would be counted.
std::vector<std::pair<std::string, std::string>> gDXBoxes;

void _DXRecordBox(const char* text, const char* caption)
{
    gDXBoxes.emplace_back(text, caption);
}

int gDXClientMessages = 0;

std::intptr_t _DXClientProcedure(sPXWindow*, const sPXWindowMessage&)
{
    // Counts the messages the driver passes on to the client's own window procedure.
    ++gDXClientMessages;
    return 0;
}

class cDXMessageRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The recorder is a member of the fixture, so its references are not counted and Release
    // deletes nothing.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        types.push_back(message->GetType());
        return true;
    }
    std::vector<Uint32> types;
};

struct sDXVertex
{
    // The layout of vertex format 1 as the tests use it: a position followed by a colour as alpha,
    // red, green, blue. Any change here has to agree with that format.
    float x, y, z;
    Uint32 color;
};

// The types the driver posts around a loss: the first when the display goes, the other two, in
// this order, once it has been restored.
constexpr Uint32 kDXDeviceLost = 0xaacb92a3;
constexpr Uint32 kDXRestoreTextures = 0x8acaa95f;
constexpr Uint32 kDXDeviceRestored = 0x6acb92a9;

// A DirectX driver on the display layer, its boxes recorded, with a message server and a
// graphics system for its captures.
class DirectXDriver : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        PXSetDisplaySource(&display);
        // A test that changes the profile afterwards passes it in again before it starts the
        // driver or sets a mode.
        PXD3DSetTestProfile(&profile);
        PXD3DKeepDrawRecords(true);
        gDXBoxes.clear();
        gDXClientMessages = 0;
        cKWGDriverDirectX::SetMessageBoxHook(_DXRecordBox);
        // The message server is in place before the driver is made, since the loss of a display is
        // reported through it.
        ASSERT_TRUE(frameWork.AddSystemService(messages));
        messages->AddTarget(&recorder, 0);
        Register(new cGraphicSystemStandIn);
        NewDriver();
        // The points all coincide, so triangles made of them cover no pixels. They serve the tests
        // that look at records and states and not at the picture.
        vertices.assign(64, sDXVertex{1, 2, 0, 0xffffffff});
    }
    void TearDown() override
    {
        // The driver goes first, while the display, the profile and the message server it works
        // with are still there. It can be null here if SetUp stopped early.
        if (driver)
            driver->Shutdown();
        driver = nullptr;
        // The server holds the address of a fixture member, so the target is taken out before the
        // fixture is destroyed.
        messages->RemoveTarget(&recorder, 0);
        frameWork.RemoveSystemService(messages);
        cKWGDriverDirectX::SetMessageBoxHook(nullptr);
        PXD3DKeepDrawRecords(false);
        PXD3DSetTestProfile(nullptr);
        PXSetDisplaySource(nullptr);
        cGraphicSystemTest::TearDown();
    }

    void NewDriver()
    {
        // Closes the driver before it, so a test can start afresh under a changed profile.
        if (driver)
            driver->Shutdown();
        cIKWGDriver* made = nullptr;
        ASSERT_TRUE(KWQuery(cKWGDriverDirectX::Create(), kKWGDriverIID, &made));
        // Takes over the reference that KWQuery handed out, without adding another.
        driver.Attach(made);
        // A second view of the same object for the calls that the general interface lacks. It
        // holds no reference and is good only while driver holds the object.
        dx = static_cast<cKWGDriverDirectX*>(made);
    }

    // Mode 1 is 640 x 480 in a window, mode 0 the same in full screen.
    void Enter(Sint32 index = 1)
    {
        driver->Init();
        driver->GetDisplayModeCount();
        driver->SetDisplayMode(index, _DXClientProcedure, false, 1);
        // A failing ASSERT leaves this helper alone; the calling test records the failure and runs
        // on.
        ASSERT_EQ(driver->GetError(), 0u);
        ASSERT_NE(dx->GetDevice(), nullptr);
    }

    Uint32 StageState(Uint32 stage, Uint32 state)
    {
        // Asked of the device and not of the driver, so it shows what was really sent and not what
        // the driver remembers.
        Uint32 value = 0;
        dx->GetDevice()->GetTextureStageState(stage, state, value);
        return value;
    }

    Uint32 RenderState(Uint32 state)
    {
        Uint32 value = 0;
        dx->GetDevice()->GetRenderState(state, value);
        return value;
    }

    std::vector<Uint32> Posted()
    {
        // Posted messages wait in the queue until it is processed. Emptying the recorder first
        // makes the result cover the messages since the last call.
        recorder.types.clear();
        messages->ProcessQueue(100);
        return recorder.types;
    }

    void DrawTriangle()
    {
        driver->SetVertexArray(1, 0, vertices.data());
        driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    }

    // The draws sent to the device since the last look.
    std::vector<sPXD3DDrawRecord> Draws()
    {
        // The driver can still be holding vertices. A state call makes it send them, so that the
        // records taken next include the latest draws.
        driver->ColorMask(true);
        return PXD3DTakeDrawRecords();
    }

    cD3DTestDisplay display;
    sPXD3DTestProfile profile;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cDXMessageRecorder recorder;
    cKWRefPtr<cIKWGDriver> driver;
    cKWGDriverDirectX* dx = nullptr;
    std::vector<sDXVertex> vertices;
};

} // namespace

TEST_F(DirectXDriver, StartsOnceAndDescribesTheDisplay)
{
    // Shutting down a driver that was not started leaves no error.
    driver->Shutdown();
    EXPECT_EQ(driver->GetError(), 0u);
    profile.identifier.driver = "vh.so";
    profile.identifier.description = "Test card";
    // Each half of a version word is one part of the number: 0x00060005 and 0x00040003 become
    // 6.5.4.3.
    profile.identifier.versionHigh = 0x00060005;
    profile.identifier.versionLow = 0x00040003;
    profile.identifier.vendorId = 0x10de;
    profile.identifier.deviceId = 0x152;
    profile.identifier.subSystemId = 0x1234;
    profile.identifier.revision = 0xa2;
    profile.identifier.guid1 = 0xdeadbeef;
    profile.identifier.guid2 = 0x12;
    profile.identifier.guid3 = 0xab;
    // In the text the first two of these bytes form a group of their own, 0001, and the other six
    // follow as 020304050607. The ids in the last line are padded to four digits, so 0x152 reads
    // 0152.
    for (Uint8 i = 0; i < 8; ++i)
        profile.identifier.guid4[i] = i;
    PXD3DSetTestProfile(&profile);
    driver->Init();
    EXPECT_EQ(driver->GetError(), 0u);
    const std::string info = driver->GetDriverInfo();
    EXPECT_EQ(info, "Kelvor 3D GDriver\nDirectX\n2.0\nvh.so\n"
                    "6.5.4.3, GUID: DEADBEEF-12-AB-0001-020304050607\nTest card\n"
                    "Vendor: 10de, Device: 0152, Board: 1234, Chipset: 00a2\n");
    // A setting and a refused stencil call before the second Init: afterwards the row length is
    // still 7 and the error is 0, so a repeated Init keeps the state.
    driver->PixelStorei(kKWGDriverUnpackRowLength, 7);
    driver->StencilMask(1);
    driver->Init();
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_EQ(driver->GetDriverInfo(), info);
    Sint32 value = 99;
    driver->GetIntegerv(3, &value);
    // A query the driver does not know leaves the caller's value alone.
    EXPECT_EQ(value, 99);
    driver->GetIntegerv(kKWGDriverUnpackRowLength, &value);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(driver->DriverCommand(0x1234, &value), 0u);
    EXPECT_EQ(driver->GetDriverClassID(), kKWGDriverDirectXID);
    for (const Uint32 iid :
         {kKWUnknownIID, kKWGDriverIID, kKWGDriverLightingIID, kKWGDriverScreenCaptureIID,
          kKWGDriverBufferRegionIID, kKWD3DVertexBatcherIID})
    {
        cIKWUnknown* answer = nullptr;
        EXPECT_TRUE(driver->QueryInterface(iid, reinterpret_cast<void**>(&answer))) << iid;
        // A successful query hands out a reference, which has to be given back for each interface.
        answer->Release();
    }
    void* untouched = &value;
    EXPECT_FALSE(driver->QueryInterface(0x1234, &untouched));
    // A failed query does not write to the pointer, not even a null.
    EXPECT_EQ(untouched, &value);

    // Without an identifier the text is the head alone.
    profile.identifierFails = true;
    PXD3DSetTestProfile(&profile);
    NewDriver();
    driver->Init();
    EXPECT_STREQ(driver->GetDriverInfo(), "Kelvor 3D GDriver\nDirectX\n2.0\n");
}

TEST_F(DirectXDriver, ASecondDriverLeavesTheWindowClassToTheOneThatRegisteredIt)
{
    // The window class is shared by the drivers of the process and belongs to the one whose Init
    // registered it. The second driver can use it, but its Shutdown must not take it away.
    constexpr char kClass[] = "GDriverClass--DirectX";
    driver->Init();
    ASSERT_TRUE(PXIsWindowClassRegistered(kClass));
    cIKWGDriver* second = nullptr;
    ASSERT_TRUE(KWQuery(cKWGDriverDirectX::Create(), kKWGDriverIID, &second));
    second->Init();
    EXPECT_EQ(second->GetError(), 0u);
    second->Shutdown();
    second->Release();
    EXPECT_TRUE(PXIsWindowClassRegistered(kClass)) << "the duplicate closed";
    Enter();
    EXPECT_NE(dx->GetDevice(), nullptr) << "the first driver still makes its window";
    driver->Shutdown();
    // The owner's Shutdown is the one that removes the class.
    EXPECT_FALSE(PXIsWindowClassRegistered(kClass));
}

TEST_F(DirectXDriver, ReportsAMissingDisplaySystemInABox)
{
    // The card pretends that there is no display system at all, so Init itself fails: it sets an
    // error and shows a single box.
    profile.noSystem = true;
    PXD3DSetTestProfile(&profile);
    driver->Init();
    EXPECT_EQ(driver->GetError(), kKWGDriverError_OutOfMemory);
    ASSERT_EQ(gDXBoxes.size(), 1u);
    EXPECT_EQ(gDXBoxes[0].first, "Could not initialize Direct Draw.\n");
    EXPECT_EQ(gDXBoxes[0].second, "Hardware Driver Error");
}

TEST_F(DirectXDriver, ListsEachModeForFullScreenAndWindow)
{
    driver->Init();
    ASSERT_EQ(driver->GetDisplayModeCount(), 4u);
    for (Uint32 i = 0; i < 4; ++i)
    {
        // Two sizes, listed twice: even indices are full screen and odd ones a window, so index 3
        // is 800 wide in a window.
        GDriverDisplayMode mode;
        driver->GetDisplayMode(i, &mode);
        EXPECT_EQ(mode.index, i);
        EXPECT_EQ(mode.fullScreen, i % 2 == 0);
        EXPECT_EQ(mode.width, i < 2 ? 640u : 800u);
        EXPECT_EQ(mode.doubleBuffered, 1);
        EXPECT_EQ(mode.textureUnits, 0u);
    }
    GDriverDisplayMode untouched;
    // A marker value: an index past the end sets the error and leaves the caller's structure as it
    // was.
    untouched.width = 5;
    driver->GetDisplayMode(4, &untouched);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_EQ(untouched.width, 5u);
    driver->SetDisplayMode(4, nullptr, false, 1);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
}

TEST_F(DirectXDriver, FillsTheModeFromTheDevice)
{
    // The optional abilities are switched on in the pretended card; the mode must report them,
    // with 2 simultaneous textures appearing as two units and as multitexture.
    profile.dxtFormats = true;
    profile.vertexFog = true;
    profile.simultaneousTextures = 2;
    PXD3DSetTestProfile(&profile);
    Enter(0);
    GDriverDisplayMode mode;
    driver->GetCurrentDisplayMode(&mode);
    EXPECT_EQ(mode.index, 0u);
    // Full screen always runs at 16 bits.
    EXPECT_EQ(mode.redMask, 0xf800u);
    EXPECT_EQ(mode.greenMask, 0x7e0u);
    EXPECT_EQ(mode.textureUnits, 2u);
    EXPECT_EQ(mode.multitexture, 1);
    EXPECT_EQ(mode.textureCombine, 1);
    EXPECT_EQ(mode.fogCoordinate, 1);
    EXPECT_EQ(mode.compressedTextures, 1);
    EXPECT_EQ(mode.hardwareRendering, 1);
    EXPECT_EQ(mode.perspectiveTextures, 1);
    EXPECT_EQ(mode.hasStencil, 0);
    // States that hold right after the mode is set, before the test has made a state call of its
    // own.
    EXPECT_EQ(RenderState(kPXD3DRS_ZFunc), kPXD3DCmpLessEqual);
    EXPECT_EQ(RenderState(kPXD3DRS_StencilZFail), kPXD3DStencilInvert);

    driver->SetDisplayMode(1, nullptr, false, 1);
    ASSERT_EQ(driver->GetError(), 0u);
    driver->GetCurrentDisplayMode(&mode);
    EXPECT_EQ(mode.index, 1u);
    // In a window the desktop's depth counts: the red mask is now that of a 32-bit format, where
    // full screen had 0xf800.
    EXPECT_EQ(mode.redMask, 0xff0000u);

    // The current index again makes window and device anew.
    driver->SwapBuffers();
    driver->SetDisplayMode(1, nullptr, false, 1);
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_NE(dx->GetWindow(), nullptr);
    EXPECT_TRUE(driver->IsReady());

    // -1 leaves the current mode and closes its window. The mode's index then reads 0xffffffff,
    // which is -1 as an unsigned number, and leaving once more is no error.
    driver->SetDisplayMode(-1, nullptr, false, 1);
    driver->GetCurrentDisplayMode(&mode);
    EXPECT_EQ(mode.index, 0xffffffffu);
    EXPECT_EQ(dx->GetWindow(), nullptr);
    driver->SetDisplayMode(-1, nullptr, false, 1);
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_TRUE(gDXBoxes.empty());
}

TEST_F(DirectXDriver, ShowsTheHardwareErrorsAndLeavesNoMode)
{
    // Two ways for a card to fail, both when the mode is set and not in Init. They differ in the
    // box shown; the error and the state left behind are the same.
    struct
    {
        const char* name;
        bool hardwareRasterization;
        Uint32 desktopBits;
        const char* box;
    } cases[] = {
        {"no hardware rasterisation", false, 32,
         "Driver does not support DirectX.\nThis may mean you have a Microsoft driver installed "
         "instead of the vendor driver.Try reinstalling your graphics driver.\n"},
        {"an 8-bit desktop", true, 8, "Could not initialize graphics card."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        profile.hardwareRasterization = c.hardwareRasterization;
        profile.desktopBits = c.desktopBits;
        PXD3DSetTestProfile(&profile);
        gDXBoxes.clear();
        // The new driver is made after the profile is set, so no state of the previous case is
        // carried over.
        NewDriver();
        driver->Init();
        driver->GetDisplayModeCount();
        driver->SetDisplayMode(1, nullptr, false, 1);
        EXPECT_EQ(driver->GetError(), kKWGDriverError_OutOfMemory);
        ASSERT_EQ(gDXBoxes.size(), 1u);
        EXPECT_EQ(gDXBoxes[0].first, c.box);
        EXPECT_EQ(gDXBoxes[0].second, "Hardware Driver Error");
        GDriverDisplayMode mode;
        driver->GetCurrentDisplayMode(&mode);
        // A failed mode must leave nothing half made: no index, no window and no device.
        EXPECT_EQ(mode.index, 0xffffffffu);
        EXPECT_EQ(dx->GetWindow(), nullptr);
        EXPECT_EQ(dx->GetDevice(), nullptr);
    }
}

TEST_F(DirectXDriver, FollowsTheWindowBeingMinimisedAndRestored)
{
    Enter(1);
    EXPECT_TRUE(dx->IsWindowActive());
    const int before = gDXClientMessages;
    // With its width and height untouched the size message says the window was minimised; with 640
    // x 480 it says the window is back.
    sPXWindowMessage size;
    size.type = kPXWindowMessageSize;
    dx->WindowMessage(size);
    EXPECT_FALSE(dx->IsWindowActive());
    size.width = 640;
    size.height = 480;
    dx->WindowMessage(size);
    EXPECT_TRUE(dx->IsWindowActive());
    // Both messages were passed on to the client as well, though the driver also acts on them
    // itself.
    EXPECT_EQ(gDXClientMessages, before + 2);
}

TEST_F(DirectXDriver, MapsClearsAndCapabilities)
{
    profile.vertexFog = true;
    PXD3DSetTestProfile(&profile);
    Enter(1);
    driver->Clear(kKWGDriverClearDepth | kKWGDriverClearStencil);
    // The target has no stencil buffer, so that part of the request is dropped and the depth part
    // still goes through.
    EXPECT_EQ(PXD3DGetLastClearFlags(), kPXD3DClearZBuffer);

    // Colours are clamped to 0..1 and rounded: 0.5 x 255 = 127.5 becomes 0x80. 3.0e9 is more than
    // a signed 32-bit integer holds, so the clamp has to come before the conversion.
    for (const auto& [value, expected] : {std::pair<float, Uint32>{1.0f, 0xffffffu},
                                          {0.5f, 0x808080u},
                                          {0.0f, 0u},
                                          {3.0e9f, 0xffffffu},
                                          {-2.0f, 0u}})
    {
        driver->ClearColor(value, value, value, value);
        driver->Clear(kKWGDriverClearColor);
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(dx->CaptureScreen(0, 0, 4, 4, nullptr));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetPixel(0, 0) & 0xffffff, expected) << value;
    }

    // Fog is in this list because the profile offers vertex fog; without that, enabling it has no
    // effect.
    for (const Uint32 cap :
         {kKWGDriverCap_AlphaTest, kKWGDriverCap_DepthTest, kKWGDriverCap_StencilTest,
          kKWGDriverCap_CullFace, kKWGDriverCap_Blend, kKWGDriverCap_Fog, kKWGDriverCap_Texture})
    {
        driver->Enable(cap);
        EXPECT_TRUE(driver->IsEnabled(cap)) << cap;
        driver->Disable(cap);
        EXPECT_FALSE(driver->IsEnabled(cap)) << cap;
    }
    driver->Enable(kKWGDriverCap_CullFace);
    EXPECT_EQ(RenderState(kPXD3DRS_CullMode), kPXD3DCullCW);
    // Bilinear is on from the start: nothing in this test enabled it.
    EXPECT_TRUE(driver->IsEnabled(kKWGDriverCap_Bilinear));

    // Without a stencil buffer the stencil slots refuse; a later Disable clears the error.
    driver->StencilFunc(kKWGDriverCompare_Always, 1, 1);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->StencilOp(1, 1, 1);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->StencilMask(1);
    driver->Disable(kKWGDriverCap_DepthTest);
    EXPECT_EQ(driver->GetError(), 0u);

    driver->BlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    EXPECT_EQ(RenderState(kPXD3DRS_SrcBlend), 5u);
    EXPECT_EQ(RenderState(kPXD3DRS_DestBlend), 6u);
    driver->AlphaFunc(kKWGDriverCompare_Greater, 0.5f);
    EXPECT_EQ(RenderState(kPXD3DRS_AlphaFunc), 5u);
    // 0.5 x 255 = 127.5, rounded up to 128.
    EXPECT_EQ(RenderState(kPXD3DRS_AlphaRef), 128u);
    driver->Fogi(kKWGDriverFogParam_Mode, kKWGDriverFogValue_Linear);
    EXPECT_EQ(RenderState(kPXD3DRS_FogVertexMode), kPXD3DFogLinear);
    // The integer call takes the fog mode but not a distance, and the float call further down
    // takes a distance but not the mode.
    driver->Fogi(kKWGDriverFogParam_Start, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidEnum);
    const float fogEnd[4] = {250.0f, 0, 0, 0};
    driver->Fogfv(kKWGDriverFogParam_End, fogEnd);
    float end = 0;
    // The device keeps the distance as the bits of a float in an integer state: 250.0 is
    // 0x437a0000. Copying the bytes reads it back, where a cast would convert the number.
    const Uint32 bits = RenderState(kPXD3DRS_FogEnd);
    std::memcpy(&end, &bits, 4);
    EXPECT_EQ(end, 250.0f);
    driver->Fogfv(kKWGDriverFogParam_Mode, fogEnd);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidEnum);
}

TEST_F(DirectXDriver, ALostSurfaceIsNoError)
{
    Enter(1);
    driver->SwapBuffers();
    // Vertices of format 37 are drawn at once, straight onto the lost target.
    std::vector<Uint8> big(36 * 3);
    driver->SetVertexArray(37, 0, big.data());
    PXD3DSetDisplayLost(true);
    // Stencil calls are refused without a stencil buffer, so an error is left behind here. The 0
    // read after the draw shows that the draw on a lost target set it back to none; the second
    // round asks the same of leaving the mode.
    driver->StencilMask(1);
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(driver->GetError(), 0u);
    driver->StencilMask(1);
    driver->SetDisplayMode(-1, nullptr, false, 1);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(DirectXDriver, FogNeedsVertexFog)
{
    Enter(1);
    // The profile is unchanged here and offers no vertex fog. Setting the mode reports an error,
    // while enabling the capability is quietly without effect.
    driver->Fogi(kKWGDriverFogParam_Mode, kKWGDriverFogValue_Exp);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->Enable(kKWGDriverCap_Fog);
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Fog));
}

TEST_F(DirectXDriver, ConvertsMatricesAndViewports)
{
    Enter(1);
    float m[16];
    driver->MatrixMode(kKWGDriverMatrix_Projection);
    driver->LoadIdentity();
    ASSERT_EQ(dx->GetDevice()->GetTransform(kPXD3DTransformProjection, m), kPXD3DOk);
    // The driver adds two things to the identity. The z row takes a depth range of -1..1 to 0..1,
    // together with the view's change of sign: z = -1 becomes 1 in the view, and 1 x -0.5 + 0.5 =
    // 0. The last row shifts by half a pixel, which is 1 / 640 across because the whole width
    // spans 2.
    const float expected[16] = {1, 0, 0,     0, 0,           1,          0,    0,
                                0, 0, -0.5f, 0, -1.0f / 640, 1.0f / 480, 0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    driver->MatrixMode(kKWGDriverMatrix_ModelView);
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    driver->LoadMatrixf(world);
    dx->GetDevice()->GetTransform(kPXD3DTransformWorld, m);
    // The model matrix reaches the device unchanged, with the translation 5, 6, 7 in the last four
    // numbers. The change of sign in z sits in the view transform instead.
    EXPECT_EQ(std::vector<float>(m, m + 16), std::vector<float>(world, world + 16));
    dx->GetDevice()->GetTransform(kPXD3DTransformView, m);
    EXPECT_EQ(m[10], -1.0f);

    // Set as a position and a size, read back as left, top, right and bottom. The last case ends
    // at 700 and 500 and is cut to the target's 640 and 480.
    struct
    {
        Sint32 x, y, w, h;
        Sint32 expected[4];
    } cases[] = {
        {0, 0, 640, 480, {0, 0, 640, 480}},
        {10, 20, 30, 40, {10, 20, 40, 60}},
        {600, 400, 100, 100, {600, 400, 640, 480}},
    };
    for (const auto& c : cases)
    {
        driver->SetViewport(c.x, c.y, c.w, c.h);
        Sint32 out[4];
        driver->GetViewport(out);
        EXPECT_EQ(std::vector<Sint32>(out, out + 4),
                  std::vector<Sint32>(c.expected, c.expected + 4));
    }
    // The projection follows the new size.
    driver->SetViewport(0, 0, 320, 240);
    dx->GetDevice()->GetTransform(kPXD3DTransformProjection, m);
    // Half a pixel is larger on a narrower viewport, so the projection has to be sent again when
    // the viewport changes, although the caller's matrix is the same.
    EXPECT_FLOAT_EQ(m[12], -1.0f / 320);
    driver->ResetViewport();
    Sint32 out[4];
    driver->GetViewport(out);
    EXPECT_EQ(out[2], 640);
}

TEST_F(DirectXDriver, EmulatesTheMaterialThroughLighting)
{
    Enter(1);
    driver->SetMaterialAlpha(0.5f);
    // A material alpha below 1 turns the device's lighting on, although the caller did not ask for
    // lights.
    EXPECT_EQ(RenderState(kPXD3DRS_Lighting), 1u);
    EXPECT_EQ(RenderState(kPXD3DRS_DiffuseMaterialSource), kPXD3DMaterialSource);
    driver->ColorMaterial(true, false);
    driver->SetMaterialAlpha(1.0f);
    // With the second flag off the diffuse colour still comes from the material, even at an alpha
    // of 1.
    EXPECT_EQ(RenderState(kPXD3DRS_DiffuseMaterialSource), kPXD3DMaterialSource);
    driver->ColorMaterial(true, true);
    driver->SetMaterialAlpha(0.5f);
    driver->SetMaterialAlpha(1.0f);
    // With both flags on and the alpha back at 1, the diffuse colour comes from the vertex.
    EXPECT_EQ(RenderState(kPXD3DRS_DiffuseMaterialSource), kPXD3DColor1Source);
    driver->SetAmbientColor(1.0f, 0.5f, 0.0f);
    // The 0.5 becomes 0x80 here too, and the top byte is 0xff although the call takes no alpha.
    EXPECT_EQ(RenderState(kPXD3DRS_Ambient), 0xffff8000u);
    sPXD3DMaterial material;
    dx->GetDevice()->GetMaterial(material);
    EXPECT_EQ(material.diffuse.a, 1.0f);
    EXPECT_EQ(material.ambient.g, 1.0f);

    // Drawn lit, the vertex colour is scaled by the ambient light.
    driver->SetAmbientColor(0.5f, 0.25f, 1.0f);
    const sDXVertex quad[4] = {{0, 0, 0, 0xffc08040},
                               {640, 0, 0, 0xffc08040},
                               {640, 480, 0, 0xffc08040},
                               {0, 480, 0, 0xffc08040}};
    driver->SetVertexArray(1, 0, quad);
    driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(dx->CaptureScreen(0, 0, 8, 8, nullptr));
    ASSERT_TRUE(image);
    // Worked by channel: 0xc0 x 0.5 = 0x60, 0x80 x 0.25 = 0x20 and 0x40 x 1 = 0x40.
    EXPECT_EQ(image->GetPixel(4, 4) & 0xffffff, 0x602040u);
}

TEST_F(DirectXDriver, AppliesTextureStagesOnceBeforeDrawing)
{
    Enter(1);
    const Uint32 texture = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    EXPECT_EQ(driver->GetError(), 0u);
    driver->BindTexture(kKWGDriverTexture2D, texture);
    driver->Enable(kKWGDriverCap_Texture);
    driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                          kKWGDriverTextureValue_LinearMipmapNearest);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpSelectArg1);
    // One filter value splits into two device states: linear within a level, and the nearest level
    // without blending between levels.
    EXPECT_EQ(StageState(0, kPXD3DTSS_MinFilter), kPXD3DFilterLinear);
    EXPECT_EQ(StageState(0, kPXD3DTSS_MipFilter), kPXD3DFilterPoint);
    // Changes the device behind the driver's back. The next draw leaves the 99 in place, which
    // shows that a stage is sent again only after the driver has noted a change to it.
    dx->GetDevice()->SetTextureStageState(0, kPXD3DTSS_ColorOp, 99);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), 99u);

    // A texture without a surface draws with its stage switched off.
    Uint32 bare = 0;
    // GenTextures hands out a name without an image, so there is nothing to sample until one is
    // uploaded.
    driver->GenTextures(1, &bare);
    driver->BindTexture(kKWGDriverTexture2D, bare);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpDisable);
    EXPECT_EQ(StageState(0, kPXD3DTSS_AlphaOp), kPXD3DOpDisable);

    // A combiner of 0xff only switches the unit to combine mode: its defaults select the
    // vertex colour.
    driver->BindTexture(kKWGDriverTexture2D, texture);
    GDriverCombinerDesc keep;
    keep.colorFunction = 0xff;
    driver->SetTextureCombiner(&keep, 0);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpSelectArg1);
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorArg1), kPXD3DArgDiffuse);
    GDriverCombinerDesc modulate;
    modulate.colorFunction = kKWGDriverCombineFn_Modulate;
    modulate.colorArgs[0] = kKWGDriverCombineSrc_Texture;
    modulate.colorArgs[1] = 0x30 | kKWGDriverCombineSrc_Previous;
    // The scale is folded into the operation: modulate with a scale of 2 becomes one modulate2x.
    modulate.colorScale = kKWGDriverCombineScale_2;
    modulate.alphaFunction = kKWGDriverCombineFn_Interpolate;
    // 0x10 asks for the complement of a source. In the colour argument above, 0x30 asks for the
    // complement and for the alpha copied to the colour channels.
    modulate.alphaArgs[1] = 0x10 | kKWGDriverCombineSrc_Constant;
    modulate.alphaArgs[2] = kKWGDriverCombineSrc_Constant;
    driver->SetTextureCombiner(&modulate, 0);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpModulate2x);
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorArg1), kPXD3DArgTexture);
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorArg2),
              kPXD3DArgCurrent | kPXD3DArgComplement | kPXD3DArgAlphaReplicate);
    // Interpolation becomes a blend by the constant factor's alpha, because the third argument,
    // the weight, is the constant.
    EXPECT_EQ(StageState(0, kPXD3DTSS_AlphaOp), kPXD3DOpBlendFactorAlpha);
    EXPECT_EQ(StageState(0, kPXD3DTSS_AlphaArg2), kPXD3DArgFactor | kPXD3DArgComplement);

    driver->ActiveTexture(1);
    driver->Enable(kKWGDriverCap_Texture);
    // A unit number that is out of range is refused with an error, and the texture capability
    // still reads as enabled afterwards.
    driver->ActiveTexture(8);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    EXPECT_TRUE(driver->IsEnabled(kKWGDriverCap_Texture));

    // 5000 is more than the texture table accepts for a side.
    driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 5000, 4, 1, 0);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    // The rectangle starts at 2 and is 4 wide, so it would end at 6 in a texture 4 wide.
    driver->UpdateTexture(texture, 0, 2, 2, 4, 4, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 0, vertices.data());
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
}

TEST_F(DirectXDriver, KeepsTextureObjectsInItsTable)
{
    Enter(1);
    const Uint32 texels[4] = {0xff102030, 0xff102030, 0xff102030, 0xff102030};
    // Name 0 counts as no texture here: its white image cannot be replaced through TexImage2D.
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 2, 2, 0,
                       kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, texels);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue) << "no texture bound";

    Uint32 names[2] = {};
    driver->GenTextures(2, names);
    EXPECT_NE(names[0], names[1]);
    driver->BindTexture(kKWGDriverTexture2D, names[0]);
    // A width of 0 is an invalid value, whereas a pixel format that cannot go into this texture is
    // an invalid operation. After both refusals the same name still accepts a good image.
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 0, 2, 0,
                       kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, texels);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 2, 2, 0,
                       kKWGDriverPixelFormat_Luminance, kKWGDriverType_UnsignedByte, texels);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidOperation);
    driver->TexImage2D(kKWGDriverTexture2D, 0, kKWGDriverInternalFormat_RGBA8, 2, 2, 0,
                       kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, texels);
    EXPECT_EQ(driver->GetError(), 0u);
    // The uploaded texture draws: its stage is applied, not switched off.
    driver->Enable(kKWGDriverCap_Texture);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpSelectArg1);

    // The nines show that each entry is written. The second name has no image yet and still counts
    // as resident, the unknown 999 does not, and the call returns true all the same.
    Uint8 resident[3] = {9, 9, 9};
    const Uint32 asked[3] = {names[0], names[1], 999};
    EXPECT_TRUE(driver->AreTexturesResident(3, asked, resident));
    EXPECT_EQ(std::vector<Uint8>(resident, resident + 3), (std::vector<Uint8>{1, 1, 0}));
    driver->DeleteTextures(2, names);
    EXPECT_FALSE(driver->IsTexture(names[0]));
    EXPECT_FALSE(driver->IsTexture(names[1]));
    // Texture 0 remains after the deletion; it stands for no texture.
    EXPECT_TRUE(driver->IsTexture(0));
}

TEST_F(DirectXDriver, TurnsStripsFansAndQuadsIntoTriangleLists)
{
    Enter(1);
    driver->SetVertexArray(1, 0, vertices.data());
    struct
    {
        // The lists start at index 0 although the draw starts at vertex 2, because the indices
        // count from the draw's own first vertex. In the strip the second triangle is 2, 1, 3 and
        // not 1, 2, 3, which keeps both facing the same way. A quad strip of six gives the quads
        // 0, 1, 3, 2 and 2, 3, 5, 4.
        Uint32 kind;
        Sint32 count;
        std::vector<Uint16> indices;
    } cases[] = {
        {kKWGDriverPrimitive_TriangleStrip, 4, {0, 1, 2, 2, 1, 3}},
        {kKWGDriverPrimitive_TriangleFan, 4, {0, 1, 2, 0, 2, 3}},
        {kKWGDriverPrimitive_Quads, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {kKWGDriverPrimitive_QuadStrip, 6, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
    };
    for (const auto& c : cases)
    {
        // Takes away whatever was recorded earlier, so that exactly one draw is expected below.
        Draws();
        driver->DrawArrays(c.kind, 2, c.count);
        const std::vector<sPXD3DDrawRecord> draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << c.kind;
        EXPECT_EQ(draws[0].type, kPXD3DTriangleList);
        EXPECT_EQ(draws[0].vertexCount, static_cast<Uint32>(c.count));
        EXPECT_EQ(draws[0].indices, c.indices) << c.kind;
    }
    // A strip whose triangle list would outgrow the 16-bit index space is cut, not wrapped.
    std::vector<sDXVertex> many(30000, sDXVertex{1, 2, 0, 0xffffffff});
    driver->SetVertexArray(1, 0, many.data());
    driver->DrawArrays(kKWGDriverPrimitive_TriangleStrip, 0, 30000);
    driver->DrawArrays(kKWGDriverPrimitive_QuadStrip, 0, 30000);
    EXPECT_EQ(driver->GetError(), 0u);
    Draws();
    driver->SetVertexArray(1, 0, vertices.data());
    // Fewer than three vertices make no triangle, and a negative count must not turn into a huge
    // unsigned one.
    for (const Sint32 count : {2, 0, -3})
    {
        driver->DrawArrays(kKWGDriverPrimitive_TriangleStrip, 0, count);
        EXPECT_TRUE(Draws().empty()) << count;
    }
    driver->DrawArrays(kKWGDriverPrimitive_Lines, 0, 4);
    std::vector<sPXD3DDrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kPXD3DLineList);
    // Lines need no conversion and go out without an index list.
    EXPECT_TRUE(draws[0].indices.empty());

    // The same three indices in each width. They span the vertices 7 to 9, so three vertices are
    // sent and the indices are counted from 7: 7, 9, 8 becomes 0, 2, 1.
    const Uint8 bytes[3] = {7, 9, 8};
    const Uint16 shorts[3] = {7, 9, 8};
    const Uint32 words[3] = {7, 9, 8};
    const std::pair<Uint32, const void*> lists[] = {{kKWGDriverType_UnsignedByte, bytes},
                                                    {kKWGDriverType_UnsignedShort, shorts},
                                                    {kKWGDriverType_UnsignedInt, words}};
    for (const auto& [type, list] : lists)
    {
        driver->DrawElements(kKWGDriverPrimitive_Triangles, 3, type, list);
        draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << type;
        EXPECT_EQ(draws[0].vertexCount, 3u);
        EXPECT_EQ(draws[0].indices, (std::vector<Uint16>{0, 2, 1}));
    }

    // The two calls differ: DrawArrays reports an unknown primitive, DrawElements leaves the error
    // at 0.
    driver->DrawArrays(9, 0, 3);
    EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidEnum);
    driver->DrawElements(9, 3, kKWGDriverType_UnsignedShort, shorts);
    EXPECT_EQ(driver->GetError(), 0u);
}

TEST_F(DirectXDriver, DropsDrawsWithoutADevice)
{
    driver->SetVertexArray(1, 0, vertices.data());
    // No mode has been set yet, so there is no device. The draw is dropped without an error, and
    // the same holds further down while the display is lost.
    driver->DrawArrays(kKWGDriverPrimitive_Triangles, 0, 3);
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_TRUE(PXD3DTakeDrawRecords().empty());

    Enter(1);
    PXD3DSetDisplayLost(true);
    driver->SwapBuffers();
    DrawTriangle();
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(DirectXDriver, EndsPresentsAndReopensTheScene)
{
    Enter(1);
    const Uint32 texture = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    driver->BindTexture(kKWGDriverTexture2D, texture);
    driver->Enable(kKWGDriverCap_Texture);
    DrawTriangle();
    // The triangle is still to be counted: the swap has to send it before it presents, and the
    // record taken afterwards shows it was drawn once.
    const Uint32 presents = PXD3DGetPresentCount();
    driver->SwapBuffers();
    EXPECT_EQ(PXD3DGetPresentCount(), presents + 1);
    EXPECT_EQ(Draws().size(), 1u);
    // Every stage has its defaults again.
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Texture));
    // The swap puts the texture units back to their defaults, so a caller has to bind and enable
    // its textures again in each frame.
    EXPECT_EQ(driver->GetBoundTexture(0), 0u);
    EXPECT_EQ(driver->GetError(), 0u);
    // A scene is open: a second begin from the device reports it.
    EXPECT_EQ(dx->GetDevice()->BeginScene(), kPXD3DSceneOpen);
}

// The game never asks for draw records: an evening of frames leaves none behind, and a test's
// records go when it stops asking.
TEST_F(DirectXDriver, KeepsNoDrawsOfFramesNobodyAsksFor)
{
    // Undoes what SetUp switched on, so the driver runs here as it does outside the tests.
    PXD3DKeepDrawRecords(false);
    Enter(1);
    const Uint16 indices[] = {0, 2, 1};
    const Uint32 presents = PXD3DGetPresentCount();
    for (int frame = 0; frame < 2000; ++frame)
    {
        // Two draws a frame, one plain and one indexed, so 4000 records would have piled up by the
        // end.
        DrawTriangle();
        driver->DrawElements(kKWGDriverPrimitive_Triangles, 3, kKWGDriverType_UnsignedShort,
                             indices);
        driver->SwapBuffers();
    }
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_EQ(PXD3DGetPresentCount(), presents + 2000);
    EXPECT_TRUE(Draws().empty());

    PXD3DKeepDrawRecords(true);
    DrawTriangle();
    driver->SwapBuffers();
    EXPECT_EQ(Draws().size(), 1u);
    DrawTriangle();
    driver->SwapBuffers();
    // This triangle was drawn while records were still kept; switching them off throws away what
    // is already there.
    PXD3DKeepDrawRecords(false);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(DirectXDriver, SurvivesALostDisplay)
{
    Enter(1);
    const Uint32 texture = driver->CreateTexture(kKWGDriverInternalFormat_RGBA8, 4, 4, 1, 0);
    const Uint32 region = dx->CreateBufferRegion(0);
    EXPECT_NE(region, 0u);
    PXD3DSetDisplayLost(true);
    // The second swap finds the display still lost and posts nothing new, so there is a single
    // message for the whole loss.
    driver->SwapBuffers();
    driver->SwapBuffers();
    EXPECT_EQ(Posted(), (std::vector<Uint32>{kDXDeviceLost}));
    EXPECT_FALSE(driver->IsReady());
    // While the display is lost, queries answer with off and zeros, regions and captures are
    // refused, and state calls pass without an error. Texture names stay valid throughout.
    EXPECT_FALSE(driver->IsEnabled(kKWGDriverCap_Bilinear));
    Sint32 viewport[4] = {1, 1, 1, 1};
    driver->GetViewport(viewport);
    EXPECT_EQ(std::vector<Sint32>(viewport, viewport + 4), std::vector<Sint32>(4, 0));
    EXPECT_EQ(dx->CreateBufferRegion(0), 0u);
    EXPECT_FALSE(dx->SaveBufferRegion(region, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(dx->CaptureScreen(0, 0, 4, 4, nullptr), nullptr);
    driver->Enable(kKWGDriverCap_DepthTest);
    EXPECT_EQ(driver->GetError(), 0u);
    EXPECT_TRUE(driver->IsTexture(texture));

    // A restore that fails is tried again on the next frame.
    profile.videoMemoryFailures = 1;
    PXD3DSetTestProfile(&profile);
    driver->SwapBuffers();
    EXPECT_FALSE(driver->IsReady());
    EXPECT_TRUE(Posted().empty());

    // The swap that restores the display does not present: the frame drawn before the loss is
    // gone, and the next swap is the first to show something.
    const Uint32 presents = PXD3DGetPresentCount();
    driver->SwapBuffers();
    EXPECT_TRUE(driver->IsReady());
    EXPECT_EQ(PXD3DGetPresentCount(), presents);
    // Listeners are told to restore their textures before they hear that the device is back.
    EXPECT_EQ(Posted(), (std::vector<Uint32>{kDXRestoreTextures, kDXDeviceRestored}));
    driver->SwapBuffers();
    EXPECT_EQ(PXD3DGetPresentCount(), presents + 1);

    // The texture has its surface again and draws.
    driver->BindTexture(kKWGDriverTexture2D, texture);
    driver->Enable(kKWGDriverCap_Texture);
    DrawTriangle();
    EXPECT_EQ(StageState(0, kPXD3DTSS_ColorOp), kPXD3DOpSelectArg1);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(DirectXDriver, SurvivesALostDisplayWithoutAMessageServer)
{
    // The target leaves before the server does. Both come back before the test ends, because
    // TearDown removes them again.
    messages->RemoveTarget(&recorder, 0);
    frameWork.RemoveSystemService(messages);
    Enter(1);
    PXD3DSetDisplayLost(true);
    driver->SwapBuffers();
    EXPECT_FALSE(driver->IsReady());
    PXD3DSetDisplayLost(false);
    driver->SwapBuffers();
    EXPECT_TRUE(driver->IsReady());
    ASSERT_TRUE(frameWork.AddSystemService(messages));
    messages->AddTarget(&recorder, 0);
    // Messages posted while there was no server are lost and not kept for later.
    EXPECT_TRUE(Posted().empty());
}

TEST_F(DirectXDriver, KeepsBufferRegionsByHandle)
{
    Enter(1);
    EXPECT_TRUE(dx->IsBufferRegionSupported());
    // Handles start at 1, so 0 can mean that no region was made.
    EXPECT_FALSE(dx->IsBufferRegionValid(0));
    const Uint32 first = dx->CreateBufferRegion(0);
    EXPECT_EQ(first, 1u);
    const Uint32 depth = dx->CreateBufferRegion(1);
    EXPECT_EQ(depth, 2u);
    // Kind 0 is colour and 1 is depth; another kind gives the handle 0.
    EXPECT_EQ(dx->CreateBufferRegion(2), 0u);
    dx->DeleteBufferRegion(first);
    EXPECT_FALSE(dx->IsBufferRegionValid(first));
    // A freed handle is given out again, so a stale copy of it would then name the new region.
    EXPECT_EQ(dx->CreateBufferRegion(0), first);
    EXPECT_TRUE(dx->SaveBufferRegion(first, 0, 0, 16, 16, 0, 0));
    EXPECT_TRUE(dx->RestoreBufferRegion(first, 0, 0, 16, 16, 0, 0));
    // Rectangles are refused and not cut: -1 starts outside the target, and 600 + 100 ends past
    // its 640 pixels.
    EXPECT_FALSE(dx->SaveBufferRegion(first, -1, 0, 16, 16, 0, 0));
    EXPECT_FALSE(dx->RestoreBufferRegion(first, 600, 0, 100, 16, 0, 0));

    // A save that had to clear its lost surface reports it.
    PXD3DSetDisplayLost(true);
    PXD3DSetDisplayLost(false);
    EXPECT_FALSE(dx->SaveBufferRegion(first, 0, 0, 16, 16, 0, 0));
    EXPECT_TRUE(dx->SaveBufferRegion(first, 0, 0, 16, 16, 0, 0));

    dx->DeleteAllBufferRegions();
    EXPECT_FALSE(dx->IsBufferRegionValid(depth));
    // After all regions are deleted the next handle is 2 and not 1, so callers must not expect the
    // numbering to start over.
    EXPECT_EQ(dx->CreateBufferRegion(0), 2u);
}

// In a window and in full screen a frame is shown, and its view saved into buffer regions of
// colour and depth and put back from them, without any of it passing through memory; a capture
// then reads its own rectangle alone, and finds the picture put back.
TEST_F(DirectXDriver, ShowsSavesAndRestoresItsFrameWithoutCopyingItThroughMemory)
{
    const sDXVertex quad[4] = {{0, 0, 0.5f, 0xffff0000},
                               {640, 0, 0.5f, 0xffff0000},
                               {640, 480, 0.5f, 0xffff0000},
                               {0, 480, 0.5f, 0xffff0000}};
    for (const Sint32 mode : {1, 0})
    {
        SCOPED_TRACE(mode == 1 ? "in a window" : "in full screen");
        NewDriver();
        Enter(mode);
        const Uint32 colour = dx->CreateBufferRegion(0);
        const Uint32 depth = dx->CreateBufferRegion(1);
        ASSERT_NE(colour, 0u);
        ASSERT_NE(depth, 0u);
        // The layer counts the pixels that pass through memory. The count must stand still over
        // three whole frames, each with two saves, two restores and a present.
        const Uint64 before = PXD3DGetMovedPixels();
        for (int frame = 0; frame < 3; ++frame)
        {
            driver->ClearColor(0, 0, 1, 1);
            driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
            driver->SetVertexArray(1, 0, quad);
            driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
            ASSERT_TRUE(dx->SaveBufferRegion(colour, 0, 0, 640, 480, 0, 0));
            ASSERT_TRUE(dx->SaveBufferRegion(depth, 0, 0, 640, 480, 0, 0));
            // Overwrites the red quad with green between the save and the restore. The red read at
            // the end can then come only from the region that was put back.
            driver->ClearColor(0, 1, 0, 1);
            driver->Clear(kKWGDriverClearColor | kKWGDriverClearDepth);
            ASSERT_TRUE(dx->RestoreBufferRegion(colour, 0, 0, 640, 480, 0, 0));
            ASSERT_TRUE(dx->RestoreBufferRegion(depth, 0, 0, 640, 480, 0, 0));
            driver->SwapBuffers();
        }
        EXPECT_EQ(PXD3DGetMovedPixels(), before);
        // The driver's first capture tries its lock once before it reads.
        cKWRefPtr<cIKWBitmap> image;
        // The 1 x 1 capture gets that first try out of the way, and the count is noted after it.
        // The second capture can then be held to exactly its 20 x 10 = 200 pixels.
        image.Attach(dx->CaptureScreen(0, 0, 1, 1, nullptr));
        const Uint64 tried = PXD3DGetMovedPixels();
        image.Attach(dx->CaptureScreen(300, 200, 20, 10, nullptr));
        ASSERT_TRUE(image);
        // Counted from the corner of the captured area, so this is the pixel (310, 205) of the
        // frame.
        EXPECT_EQ(image->GetPixel(10, 5) & 0xffffff, 0xff0000u) << "the saved red quad";
        EXPECT_EQ(PXD3DGetMovedPixels(), tried + 20 * 10);
        dx->DeleteAllBufferRegions();
    }
}

TEST_F(DirectXDriver, CapturesTheTargetIntoAFullSizeImage)
{
    Enter(1);
    driver->ClearColor(1, 1, 1, 1);
    driver->Clear(kKWGDriverClearColor);
    cKWRefPtr<cIKWBitmap> image;
    // 600 + 100 passes the right edge, so 40 columns remain. They are put at the image's top left,
    // and the image itself has the size of the whole target.
    image.Attach(dx->CaptureScreen(600, 0, 100, 10, nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 640u);
    EXPECT_EQ(image->GetHeight(), 480u);
    EXPECT_EQ(image->GetPixel(0, 0) & 0xffffff, 0xffffffu);
    // The last pixel inside the captured 40 x 10. One column or one row further the image is
    // opaque black.
    EXPECT_EQ(image->GetPixel(39, 9) & 0xffffff, 0xffffffu);
    EXPECT_EQ(image->GetPixel(40, 0), 0xff000000u);
    EXPECT_EQ(image->GetPixel(0, 10), 0xff000000u);
}

// A capture reads only its own rectangle of the frame back, and gives exactly what a capture of
// the whole frame gives there; the rest of the frame is still read when it is wanted.
TEST_F(DirectXDriver, CapturesAnAreaAsTheWholeFrameShowsIt)
{
    // Captures either into a bitmap of the area's size made by the caller, in which case the
    // driver must return that same bitmap, or into an image the driver makes itself. The result is
    // null if a step fails.
    auto capture = [this](Sint32 x, Sint32 y, Sint32 w, Sint32 h, bool own)
    {
        cKWRefPtr<cIKWBitmap> image;
        if (own)
        {
            cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
            cIKWBitmap* made = nullptr;
            if (system && system->CreateBitmap(&made) && made)
                image.Attach(made);
            if (!image ||
                !image->Create(static_cast<Uint32>(w), static_cast<Uint32>(h),
                               cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
                dx->CaptureScreen(x, y, w, h, image.get()) != image.get())
                image = nullptr;
        }
        else
            image.Attach(dx->CaptureScreen(x, y, w, h, nullptr));
        return image;
    };
    const sDXVertex quad[4] = {{0, 0, 0, 0xffff0000},
                               {640, 0, 0, 0xff00ff00},
                               {640, 480, 0, 0xff0000ff},
                               {0, 480, 0, 0xffffffff}};
    // One area inside the frame, one that ends exactly at its lower right corner, a single column
    // of full height, and one that hangs over the left and lower edges.
    const struct
    {
        Sint32 x, y, w, h;
    } areas[] = {{100, 40, 50, 30}, {590, 450, 50, 30}, {0, 0, 1, 480}, {-20, 470, 40, 40}};
    // Targets of 32 and of 16 bits a pixel.
    for (const Uint32 bits : {32u, 16u})
        for (const auto& a : areas)
        {
            SCOPED_TRACE(testing::Message()
                         << bits << " bits, " << a.x << "," << a.y << " " << a.w << "x" << a.h);
            profile.desktopBits = bits;
            PXD3DSetTestProfile(&profile);
            NewDriver();
            Enter(1);
            driver->ClearColor(1, 1, 1, 1);
            driver->Clear(kKWGDriverClearColor);
            // A small capture before the others, so that the driver's first try at a lock is over
            // before the comparison starts.
            const cKWRefPtr<cIKWBitmap> white = capture(0, 0, 4, 4, true);
            ASSERT_TRUE(white);
            EXPECT_EQ(white->GetPixel(3, 3) & 0xffffff, 0xffffffu);
            // A flat frame read whole, then a shaded one read over the area first.
            driver->ClearColor(0.25f, 0.5f, 0.75f, 1);
            driver->Clear(kKWGDriverClearColor);
            const cKWRefPtr<cIKWBitmap> flatFrame = capture(0, 0, 640, 480, false);
            ASSERT_TRUE(flatFrame);
            const Uint32 flatPixel = flatFrame->GetPixel(320, 240);
            // A 16-bit red of five bits becomes its value x 255 / 31.
            bool onFiveBits = bits != 16;
            for (Uint32 k = 0; k < 32; ++k)
                onFiveBits = onFiveBits || ((flatPixel >> 16) & 0xff) == k * 255 / 31;
            EXPECT_TRUE(onFiveBits) << std::hex << flatPixel;
            // With 32 bits a red of 0.25 is 0x40, which no five-bit value gives, so this also
            // shows that the target really has the depth asked for.
            EXPECT_EQ(bits == 16, ((flatPixel >> 16) & 0xff) != 0x40) << std::hex << flatPixel;
            driver->ClearColor(0, 0, 0, 1);
            driver->Clear(kKWGDriverClearColor);
            driver->SetVertexArray(1, 0, quad);
            driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
            // Cuts the area to the frame: the one at (-20, 470) with 40 x 40 becomes 20 x 10 at
            // (0, 470).
            const Sint32 left = std::max(a.x, 0), top = std::max(a.y, 0);
            const Sint32 w = std::min(a.x + a.w, 640) - left, h = std::min(a.y + a.h, 480) - top;
            // The area is read before the whole frame. If the driver then took the area's read for
            // the whole frame, the rest would still show the flat picture captured earlier.
            const cKWRefPtr<cIKWBitmap> area = capture(left, top, w, h, true);
            const cKWRefPtr<cIKWBitmap> whole = capture(0, 0, 640, 480, false);
            ASSERT_TRUE(area);
            ASSERT_TRUE(whole);
            for (Sint32 y = 0; y < h; ++y)
                for (Sint32 x = 0; x < w; ++x)
                    ASSERT_EQ(area->GetPixel(x, y), whole->GetPixel(x + left, y + top))
                        << x << "," << y;
            // Outside the area the whole frame shows the shaded frame too, not the flat one.
            Uint32 flat = 0;
            for (Uint32 y = 0; y < 480; y += 7)
                for (Uint32 x = 0; x < 640; x += 7)
                    flat += whole->GetPixel(x, y) == flatPixel;
            EXPECT_LT(flat, 10u);
            const Uint32 corners[2] = {whole->GetPixel(5, 5), whole->GetPixel(634, 474)};
            // Two opposite corners of the shaded quad must differ, or an evenly coloured frame
            // could pass the comparison above.
            EXPECT_NE(corners[0], corners[1]);
        }
}

TEST_F(DirectXDriver, GrowsLightsUpToTheDevicesCount)
{
    Enter(1);
    const float red[4] = {1, 0, 0, 1};
    // Setting light 5 makes room for the lights before it in the driver, but only the one that was
    // set is sent to the device; 0 to 4 are still unknown there.
    dx->SetLightColor(5, nullptr, red, nullptr);
    EXPECT_EQ(driver->GetError(), 0u);
    for (Uint32 i = 0; i <= 5; ++i)
    {
        sPXD3DLight light;
        ASSERT_EQ(dx->GetDevice()->GetLight(i, light), i == 5 ? kPXD3DOk : kPXD3DFail) << i;
    }
    sPXD3DLight light;
    dx->SetLightParam(2, 1, red);
    ASSERT_EQ(dx->GetDevice()->GetLight(2, light), kPXD3DOk);
    // A light first touched through one parameter reaches the device complete, with defaults for
    // the rest. The default range is the largest number whose square still fits in a float.
    EXPECT_EQ(light.type, kPXD3DLightPoint);
    EXPECT_EQ(light.diffuse.r, 1.0f);
    EXPECT_EQ(light.direction[2], 10.0f);
    EXPECT_EQ(light.range, std::sqrt(FLT_MAX));
    EXPECT_FLOAT_EQ(light.theta, 0.78f);
    EXPECT_FLOAT_EQ(light.phi, 1.57f);
    EXPECT_EQ(light.falloff, 1.0f);

    // Light numbers past the device's count are refused, however large.
    for (const Uint32 number : {8u, 0xffffffffu})
    {
        dx->SetLightColor(number, red, red, red);
        EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
        dx->SetLightParam(number, 0, red);
        EXPECT_EQ(driver->GetError(), kKWGDriverError_InvalidValue);
    }
    dx->EnableLighting(true);
    EXPECT_EQ(RenderState(kPXD3DRS_Lighting), 1u);
    dx->SetLightModelAmbient(0, 0, 1, 0);
    // The alpha passed in is 0, yet the state has 0xff in its top byte.
    EXPECT_EQ(RenderState(kPXD3DRS_Ambient), 0xff0000ffu);
    const float shiny = 4.0f;
    dx->SetMaterialParam(4, &shiny);
    // Null colours and a negative power mean that the value stays as it is: the power is still 4
    // from the call before, while the diffuse colour has turned red.
    dx->SetMaterial(nullptr, red, nullptr, nullptr, -1.0f);
    sPXD3DMaterial material;
    dx->GetDevice()->GetMaterial(material);
    EXPECT_EQ(material.power, 4.0f);
    EXPECT_EQ(material.diffuse.r, 1.0f);
}
