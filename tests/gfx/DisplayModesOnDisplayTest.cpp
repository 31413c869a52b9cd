// The drivers' mode lists built from the modes of a real X display through the display layer.
// The X server is the test's own (tests/gfx/CMakeLists.txt starts it at 1024 x 768 x 24); the
// test adds 800 x 600 and 640 x 480 to its output before the layer first looks, as a monitor
// lists its sizes. Elsewhere the test skips itself.

#include "gfx/directx/cKWGDriverDirectX.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "platform/PXPlatformDisplay.h"
#include "util/cKWRefPtr.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Gives the display's one output the extra sizes; the modes outlive this connection.
bool _AddOutputModes(const std::vector<std::pair<unsigned, unsigned>>& sizes)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    const bool added = resources && resources->noutput > 0;
    for (const auto& [width, height] : sizes)
    {
        if (!added)
            break;
        std::string name = std::to_string(width) + "x" + std::to_string(height);
        XRRModeInfo info;
        std::memset(&info, 0, sizeof info);
        info.width = width;
        info.height = height;
        info.hTotal = width;
        info.vTotal = height;
        info.dotClock = static_cast<unsigned long>(width) * height * 60;
        info.name = name.data();
        info.nameLength = static_cast<unsigned>(name.size());
        const RRMode mode = XRRCreateMode(display, root, &info);
        XRRAddOutputMode(display, resources->outputs[0], mode);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    XSync(display, False);
    XSetCloseDownMode(display, RetainPermanent);
    XCloseDisplay(display);
    return added;
}

cKWRefPtr<cIKWGDriver> _Driver(cIKWUnknown* made)
{
    cIKWGDriver* driver = nullptr;
    cKWRefPtr<cIKWGDriver> held;
    if (made && KWQuery(made, kKWGDriverIID, &driver))
        held.Attach(driver);
    return held;
}

struct sRecord
{
    Uint32 width, height;
    Uint8 fullScreen;
    bool operator==(const sRecord&) const = default;
};

std::vector<sRecord> _Records(cIKWGDriver& driver)
{
    std::vector<sRecord> records;
    const Uint32 count = driver.GetDisplayModeCount();
    for (Uint32 i = 0; i < count; ++i)
    {
        GDriverDisplayMode mode;
        driver.GetDisplayMode(i, &mode);
        EXPECT_EQ(mode.index, i);
        EXPECT_EQ(mode.bitsPerPixel, 32u);
        records.push_back({mode.width, mode.height, mode.fullScreen});
    }
    return records;
}

std::string _Text(const std::vector<sRecord>& records)
{
    std::string text;
    for (const sRecord& r : records)
        text += std::to_string(r.width) + "x" + std::to_string(r.height) +
                (r.fullScreen ? " full screen, " : " windowed, ");
    return text;
}

} // namespace

TEST(DisplayModesOnDisplay, ADesktopListingThreeSizesGivesTheDriversTheirRecords)
{
    const char* driverName = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") || !driverName || std::string(driverName) != "x11")
        GTEST_SKIP() << "needs an X display of its own";
    ASSERT_TRUE(_AddOutputModes({{800, 600}, {640, 480}}));
    PXSetDisplaySource(nullptr);

    sPXDisplaySettings desktop;
    ASSERT_TRUE(PXGetDesktopDisplaySettings(desktop));
    EXPECT_EQ(desktop.width, 1024u);
    EXPECT_EQ(desktop.height, 768u);
    EXPECT_EQ(desktop.bitsPerPixel, 32u) << "24-bit colour in 32-bit pixels";
    std::vector<std::pair<Uint32, Uint32>> listed;
    sPXDisplaySettings setting;
    for (Uint32 i = 0; PXGetDisplaySettings(i, setting); ++i)
        listed.emplace_back(setting.width, setting.height);
    EXPECT_EQ(listed, (std::vector<std::pair<Uint32, Uint32>>{{640, 480}, {800, 600}, {1024, 768}}))
        << "smallest first, each size once";

    // Each size full screen, with its windowed twin where the twin fits on the desktop.
    cKWRefPtr<cIKWGDriver> openGL = _Driver(cKWGDriverOpenGL::Create());
    ASSERT_TRUE(openGL);
    openGL->Init();
    EXPECT_EQ(openGL->GetError(), 0u);
    const std::vector<sRecord> five = {{640, 480, 1}, {640, 480, 0}, {800, 600, 1},
                                       {800, 600, 0}, {1024, 768, 1}};
    EXPECT_EQ(_Records(*openGL), five) << _Text(_Records(*openGL));
    openGL->Shutdown();

    // Every DirectDraw mode full screen, then windowed.
    cKWRefPtr<cIKWGDriver> directX = _Driver(cKWGDriverDirectX::Create());
    ASSERT_TRUE(directX);
    const std::vector<sRecord> six = {{640, 480, 1},  {640, 480, 0}, {800, 600, 1},
                                      {800, 600, 0},  {1024, 768, 1}, {1024, 768, 0}};
    EXPECT_EQ(_Records(*directX), six) << _Text(_Records(*directX));
}
