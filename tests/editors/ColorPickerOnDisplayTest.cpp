// "Pick color" as a player meets it: the dialog under the platform window manager on a canvas of
// the offscreen video driver, the wheel drawn into the screen as a frame draws it, and the
// clicks arriving as the window system's events while the dialog runs modally.

#include "editors/controls/cVYRWinColorWheel.h"
#include "framework/cKWSystemService.h"
#include "framework/cKWTickMessageServer.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "tests/gfx/GraphicDriverStandIn.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cKWWinMgrW32.h"

#include <SDL.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{

constexpr char kPickerDisplayTitle[] = "colour picker on a display";

// Runs the test's step on every idle pass of the framework, which the modal run makes.
class cPickerSteps final : public cKWSystemService
{
public:
    cPickerSteps() : cKWSystemService(0x7e57c01d, 0, 0) {}
    bool OnIdle(Uint32) override
    {
        if (step)
            step();
        return true;
    }
    std::function<void()> step;
};

class ColorPickerOnDisplay : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        display.desktop = {1024, 768, 32, 60};
        com.drivers[kKWGDriverSoftwareID].modes = {_Mode(640, 480, 32)};
        system = new cSurfaceGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(StartCanvas());
        windowId = CanvasWindowId(kPickerDisplayTitle);
        ASSERT_NE(windowId, 0u);
        KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
        com.other = KWGetCOMDirector();
        frameWork.AddSystemService(ticks.get());
        frameWork.AddSystemService(graphics.get());
        graphics->Init();
        manager = new cKWWinMgrW32();
        ASSERT_TRUE(manager->Init());
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        ASSERT_TRUE(frameWork.AddIdleService(steps.get()));
        started = true;
    }
    void TearDown() override
    {
        if (started)
        {
            frameWork.RemoveIdleService(steps.get());
            frameWork.RemoveSystemService(builder.get());
            builder->Shutdown();
            frameWork.RemoveSystemService(manager.get());
            manager->Shutdown();
            manager.Reset();
            graphics->Shutdown();
            frameWork.RemoveSystemService(graphics.get());
            frameWork.RemoveSystemService(ticks.get());
            com.other = nullptr;
            PXMessage message;
            while (PXPeekMessage(message))
            {
            }
        }
        cGraphicSystemFixture::TearDown();
    }
    // What a frame does: the posted messages, then the windows drawn over the screen.
    void Draw()
    {
        manager->ProcessPostedMessages();
        cIKWBitmap* screen = system->surface->GetDrawBitmap();
        screen->Clear(0x123456, nullptr);
        manager->GetMainWindow()->Invalidate();
        manager->GetMainWindow()->Redraw();
    }
    Uint32 ScreenPixel(Sint32 x, Sint32 y) const
    {
        return system->surface->GetDrawBitmap()->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }
    void Push(Uint32 type, Sint32 x, Sint32 y)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        if (type == SDL_MOUSEMOTION)
        {
            event.motion.windowID = windowId;
            event.motion.x = x;
            event.motion.y = y;
        }
        else
        {
            event.button.windowID = windowId;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Runs "Pick color" on the colour; once it is drawn, the pointer clicks the screen point
    // where the wheel's geometry puts the ring at the angle (degrees counter-clockwise from the
    // right) two pixels inside its outer edge. The colour drawn there before the click, and the
    // one the dialog answers.
    std::pair<Uint32, Uint32> ClickRingAt(Uint32 start, double degrees)
    {
        Uint32 drawn = 0;
        int passes = 0;
        bool clicked = false;
        steps->step = [&]
        {
            auto* wheel = static_cast<cVYRWinColorWheel*>(
                manager->GetMainWindow()->FindWindowByID(kVYRColorWheelID));
            ++passes;
            if (!wheel || passes > 400)
            {
                if (wheel)
                    manager->EndModal(wheel->GetParent(), 0);
                return;
            }
            if (clicked)
            {
                if (wheel->GetColor() != start || passes > 300)
                    manager->EndModal(wheel->GetParent(), 0);
                return;
            }
            Draw();
            wheel->ComputeGeometry();
            const double angle = degrees * std::numbers::pi / 180.0;
            const double radius = wheel->GetOuterRadius() - 2.0;
            Sint32 x = Sint32(std::lround(wheel->GetCentreX() + radius * std::cos(angle)));
            Sint32 y = Sint32(std::lround(wheel->GetCentreY() - radius * std::sin(angle)));
            wheel->WindowToScreen(x, y);
            drawn = ScreenPixel(x, y);
            Push(SDL_MOUSEMOTION, x, y);
            Push(SDL_MOUSEBUTTONDOWN, x, y);
            Push(SDL_MOUSEBUTTONUP, x, y);
            clicked = true;
        };
        const Uint32 picked = PickColor(start);
        steps->step = nullptr;
        return {drawn, picked};
    }

    Uint32 windowId = 0;
    cKWRefPtr<cPickerSteps> steps{new cPickerSteps};
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    cKWRefPtr<cKWWinMgrW32> manager;
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    bool started = false;
};

} // namespace

// A click on the ring picks the colour drawn under the pointer: at the right (red), above
// (between yellow and green), and at the lower left (between cyan and blue), where the ring's
// drawing and its clicks once lay a title bar apart.
TEST_F(ColorPickerOnDisplay, AClickOnTheRingPicksTheColourDrawnUnderThePointer)
{
    for (const double degrees : {0.0, 90.0, 225.0})
    {
        SCOPED_TRACE(degrees);
        const auto [drawn, picked] = ClickRingAt(0xffff0000, degrees);
        EXPECT_NE(picked, 0xffff0000u) << "the click reached the ring";
        EXPECT_GT(picked >> 24, 0xe0u) << "near the outer edge: almost opaque";
        // The ring's pixel is the hue laid with its opacity over the checkerboard's greys.
        for (const int shift : {16, 8, 0})
            EXPECT_NEAR(int(drawn >> shift & 0xff), int(picked >> shift & 0xff), 24)
                << std::hex << "drawn " << drawn << ", picked " << picked;
    }
}
