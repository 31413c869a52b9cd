#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/cKWSoftPresenterGDI.h"
#include "platform/PXPlatformDisplay.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{

// A display with a desktop and a list of modes, counting resolution changes.
class SwDisplay : public cPXDisplaySource
{
public:
    SwDisplay(sPXDisplaySettings desktopSettings, std::vector<sPXDisplaySettings> modeList)
        : desktop(desktopSettings), modes(std::move(modeList))
    {
        PXSetDisplaySource(this);
    }
    ~SwDisplay() override { PXSetDisplaySource(nullptr); }

    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = desktop;
        return true;
    }
    bool GetSettings(Uint32 index, sPXDisplaySettings& out) override
    {
        if (index >= modes.size())
            return false;
        out = modes[index];
        return true;
    }
    bool ChangeResolution(Uint32, Uint32) override
    {
        ++changes;
        return allowChange;
    }
    void RestoreResolution() override { ++restores; }

    sPXDisplaySettings desktop;
    std::vector<sPXDisplaySettings> modes;
    bool allowChange = true;
    int changes = 0;
    int restores = 0;
};

// A window handle the presenter only keeps.
sPXWindow* SwWindow()
{
    static int window;
    return reinterpret_cast<sPXWindow*>(&window);
}

TEST(SoftPresenterGDI, ModeListKeepsTheDesktopDepthAndAddsWindowedSizes)
{
    struct Expected
    {
        Uint32 width, height;
        Uint8 fullScreen;
    };
    struct Case
    {
        const char* name;
        sPXDisplaySettings desktop;
        std::vector<sPXDisplaySettings> modes;
        std::vector<Expected> records;
        Uint32 masks[4]; // alpha, red, green, blue
    } cases[] = {
        {"32-bit desktop",
         {1024, 768, 32, 60},
         {{640, 480, 32, 60},
          {800, 600, 32, 60},
          {1024, 768, 32, 60},
          {1280, 1024, 32, 60},
          {640, 480, 16, 60}},
         {{640, 480, 1},
          {640, 480, 0},
          {800, 600, 1},
          {800, 600, 0},
          {1024, 768, 1},
          {1280, 1024, 1}},
         {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
        {"16-bit desktop, a second refresh rate",
         {800, 600, 16, 60},
         {{640, 480, 16, 60}, {640, 480, 16, 75}, {800, 600, 16, 60}},
         {{640, 480, 1}, {640, 480, 0}, {800, 600, 1}},
         {1, 0xF800, 0x7C0, 0x3E}},
    };
    for (const Case& c : cases)
    {
        SwDisplay display(c.desktop, c.modes);
        cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
        ASSERT_TRUE(presenter->Init());
        ASSERT_TRUE(presenter->EnumerateModes());
        ASSERT_EQ(presenter->GetModeCount(), c.records.size()) << c.name;
        for (Uint32 i = 0; i < c.records.size(); ++i)
        {
            GDriverDisplayMode mode;
            presenter->GetMode(i, &mode);
            EXPECT_EQ(mode.index, i);
            EXPECT_EQ(mode.width, c.records[i].width) << c.name << " " << i;
            EXPECT_EQ(mode.height, c.records[i].height) << c.name << " " << i;
            EXPECT_EQ(mode.fullScreen, c.records[i].fullScreen) << c.name << " " << i;
            EXPECT_EQ(mode.doubleBuffered, 1) << c.name;
            EXPECT_EQ(mode.bitsPerPixel, c.desktop.bitsPerPixel) << c.name;
            EXPECT_EQ(mode.alphaMask, c.masks[0]) << c.name;
            EXPECT_EQ(mode.redMask, c.masks[1]) << c.name;
            EXPECT_EQ(mode.greenMask, c.masks[2]) << c.name;
            EXPECT_EQ(mode.blueMask, c.masks[3]) << c.name;
        }
    }
}

TEST(SoftPresenterGDI, LockGivesTheTopRowOfABottomUpFrame)
{
    SwDisplay display({1024, 768, 32, 60}, {});
    cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
    void* answer = nullptr;
    EXPECT_FALSE(presenter->QueryInterface(0x12345678, &answer));
    ASSERT_TRUE(presenter->QueryInterface(kKWSoftPresenterIID, &answer));
    EXPECT_EQ(answer, static_cast<cIKWSoftPresenter*>(presenter.get()));
    presenter->Release();
    KWSoftSurfaceLock lock;
    EXPECT_FALSE(presenter->Lock(&lock));
    EXPECT_FALSE(presenter->Present(0, 0, 1, 1));
    ASSERT_EQ(presenter->Create(SwWindow(), 641, 10, 32, false), kKWSoftPresenterCreated);
    EXPECT_TRUE(presenter->IsCreated());
    ASSERT_TRUE(presenter->Lock(&lock));
    EXPECT_EQ(presenter->GetStride(), 1284u);
    EXPECT_EQ(lock.pitch, -1284);
    EXPECT_EQ(lock.width, 641u);
    EXPECT_EQ(lock.height, 10u);
    EXPECT_EQ(lock.bitsPerPixel, 16u);
    EXPECT_EQ(lock.greenMask, 0x3E0u);
    // The whole frame lies between the last row and the first: writing every row stays inside.
    for (Uint32 row = 0; row < lock.height; ++row)
        lock.bits[static_cast<Sint64>(row) * lock.pitch + 641 * 2 - 1] = 0xAB;
    EXPECT_TRUE(presenter->Present(0, 0, 641, 10));
    presenter->Destroy();
    EXPECT_FALSE(presenter->IsCreated());
    EXPECT_FALSE(presenter->Lock(&lock));
}

TEST(SoftPresenterGDI, FullScreenChangesTheResolutionAndRestoresItOnce)
{
    SwDisplay display({1024, 768, 32, 60}, {{640, 480, 32, 60}});
    cKWRefPtr<cKWSoftPresenterGDI> presenter(new cKWSoftPresenterGDI);
    EXPECT_EQ(presenter->Create(SwWindow(), 640, 480, 32, true), kKWSoftPresenterCreated);
    EXPECT_EQ(display.changes, 1);
    presenter->Destroy();
    presenter->Destroy();
    EXPECT_EQ(display.restores, 1);
    // A refused change is worth another try later and changes nothing to restore.
    display.allowChange = false;
    EXPECT_EQ(presenter->Create(SwWindow(), 640, 480, 32, true), kKWSoftPresenterTryLater);
    EXPECT_FALSE(presenter->IsCreated());
    presenter->Destroy();
    EXPECT_EQ(display.restores, 1);
}

} // namespace
