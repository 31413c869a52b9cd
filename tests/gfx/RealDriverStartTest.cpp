#include "framework/cKWCOMDirector.h"
#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "platform/PXD3DLayer.h"
#include "platform/PXPlatformWindow.h"
#include "tests/gfx/GraphicDriverStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

// The graphics system and the canvas started on a real driver, chosen by the drivers' file,
// in a window of 640 x 480 on the desktop.
class RealDriverStart : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        PXSetDisplaySource(&twoSizes);
        PXD3DSetTestProfile(&profile);
        drivers.RegisterClass(kKWGDriverOpenGLID, cKWGDriverOpenGL::Create);
        drivers.RegisterClass(kKWGDriverDirectXID, cKWGDriverDirectX::Create);
        drivers.RegisterClass(kKWGDriverSoftwareID, cKWGDriverSoftware::Create);
        com.other = &drivers;
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
    }
    void TearDown() override
    {
        StopAll();
        PXD3DSetTestProfile(nullptr);
        cGraphicSystemFixture::TearDown();
    }

    cTwoSizeDisplay twoSizes;
    sPXD3DTestProfile profile;
    cKWCOMDirector drivers;
};

// The canvas learns the driver's window while the driver makes it, the framework takes it as
// its main window, and the window shows on the desktop.
TEST_F(RealDriverStart, TheCanvasAndTheFrameworkHoldTheDriversShownWindow)
{
    const struct
    {
        const char* name;
        Uint32 classId;
    } cases[] = {{"OpenGL", kKWGDriverOpenGLID},
                 {"DirectX", kKWGDriverDirectXID},
                 {"software", kKWGDriverSoftwareID}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        char id[16];
        std::snprintf(id, sizeof id, "%08X", c.classId);
        WriteConfig(std::string("[Graphics Drivers]\nOne=,") + id +
                    "\n[Current Graphics Driver]\nDriver=" + id + "\n");
        ASSERT_TRUE(StartSystem());
        ASSERT_NE(system->GetDriver(), nullptr);
        EXPECT_EQ(system->GetDriver()->GetDriverClassID(), c.classId);
        ASSERT_TRUE(StartCanvas());
        auto* window = canvas->GetWindowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(MainWindow(), window);
        Uint32 width = 0, height = 0;
        PXGetWindowClientSize(window, width, height);
        EXPECT_EQ(width, 640u);
        EXPECT_EQ(height, 480u);
        // The DirectX window is made visible by its style; the others when the canvas shows.
        if (c.classId == kKWGDriverDirectXID)
            EXPECT_TRUE(PXIsWindowVisible(window));
        canvas->Show();
        EXPECT_TRUE(PXIsWindowVisible(window));
        StopAll();
        cKWGraphicSystem::ResetStartSettings();
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
    }
}

} // namespace
