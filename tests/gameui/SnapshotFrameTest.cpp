// The camera frame and the album's picture view under the window manager: presets by the
// screen's width, keys, the deferred capture, the area a capture takes, making pictures opaque,
// and the picture view's double click between its two layouts.

#include "gameui/pictures/cVYRWinAlbumPicture.h"
#include "gameui/pictures/cVYRWinSnapshotFrame.h"
#include "gfx/2d/cKWBitmap.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/FakeClock.h"
#include "ui/window/KWWinMsg.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class SnapshotFrame : public WinMgrFixture
{
protected:
    void TearDown() override
    {
        manager->ProcessPostedMessages();
        manager->GetMainWindow()->DestroyAllChildren();
        WinMgrFixture::TearDown();
    }
    cVYRWinSnapshotFrame* Frame()
    {
        return static_cast<cVYRWinSnapshotFrame*>(
            manager->GetMainWindow()->GetChildByID(kVYRSnapshotFrameID));
    }
    std::string Area(cIKWWin* window)
    {
        KWRect r;
        window->GetArea(r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
};

std::string PresetText(const std::vector<cVYRWinSnapshotFrame::sPreset>& presets)
{
    std::string text;
    for (const auto& preset : presets)
        text += std::to_string(preset.width) + "x" + std::to_string(preset.height) + " ";
    return text;
}

} // namespace

TEST_F(SnapshotFrame, PresetsFollowTheParentsWidthStrictly)
{
    struct sCase
    {
        Uint32 width, height;
        const char* presets;
    };
    const sCase cases[] = {
        {640, 480, "160x120 320x240 480x360 640x480 "},
        {641, 400, "160x120 320x240 480x360 640x480 641x400 "},
        {1024, 768, "160x120 320x240 480x360 640x480 800x600 1024x768 "},
        {1025, 768, "160x120 320x240 480x360 640x480 800x600 1024x768 1025x768 "},
        {2560, 1600,
         "160x120 320x240 480x360 640x480 800x600 1024x768 1280x1024 1600x1200 1800x1350 "
         "2048x1536 2560x1600 "},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(PresetText(cVYRWinSnapshotFrame::PresetsFor(c.width, c.height)), c.presets)
            << c.width;
}

TEST_F(SnapshotFrame, ShowsOnceAtFullSizeAndAnswersItsKeys)
{
    cIKWWin* main = manager->GetMainWindow();
    ASSERT_TRUE(VYRShowSnapshotFrame(main, 0));
    cVYRWinSnapshotFrame* frame = Frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Area(frame), "0,0,800,600");
    EXPECT_EQ(frame->GetPresets().size(), 5u);
    EXPECT_TRUE(frame->HasMouseCapture());
    ASSERT_TRUE(VYRShowSnapshotFrame(main, 2));
    EXPECT_EQ(main->GetChildCount(), 1u);

    // Space steps through the sizes about the centre and wraps; a frame is kept on the screen.
    frame->OnKeyDown(0x20, 0);
    EXPECT_EQ(Area(frame), "320,240,480,360");
    frame->OnKeyDown(0x20, 0);
    EXPECT_EQ(Area(frame), "240,180,560,420");
    frame->OnMouseMove(-400, -300, 0);
    EXPECT_EQ(Area(frame), "0,0,320,240");

    struct sCase
    {
        Uint32 key;
        Uint32 quality;
    };
    const sCase digits[] = {{'0', 10}, {'9', 100}, {'4', 50}, {'A', 50}};
    for (const sCase& c : digits)
    {
        frame->OnKeyDown(c.key, 0);
        EXPECT_EQ(frame->GetQuality(), c.quality) << char(c.key);
    }
    cKWRefPtr<cVYRWinSnapshotFrame> keep(frame);
    frame->OnKeyDown(0x1b, 0);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_FALSE(keep->HasMouseCapture());
}

TEST_F(SnapshotFrame, EnterHidesTheFrameAndCapturesOnTheFourthDelivery)
{
    cHookWin* view = Make("view", 0, 0, 800, 600);
    ASSERT_TRUE(VYRShowSnapshotFrame(view, 1));
    auto* frame = static_cast<cVYRWinSnapshotFrame*>(view->GetChildByID(kVYRSnapshotFrameID));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetPresetIndex(), 0u);
    Uint32 deliveries = 0;
    frame->OnKeyDown(0x0d, kKWWinModShift);
    EXPECT_FALSE(frame->IsVisible());
    // Enter on a hidden frame is ignored: one capture is pending.
    frame->OnKeyDown(0x0d, 0);
    cKWRefPtr<cVYRWinSnapshotFrame> keep(frame);
    for (int pass = 0; pass < 6 && !frame->IsVisible(); ++pass)
    {
        ++deliveries;
        manager->ProcessPostedMessages();
    }
    // Three re-posts, then the capture on the fourth; with Shift the frame comes back.
    EXPECT_EQ(deliveries, 4u);
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_EQ(view->GetChildByID(kVYRSnapshotFrameID), frame);

    // A plain Enter takes the frame down after its capture.
    frame->OnKeyDown(0x0d, 0);
    for (int pass = 0; pass < 6; ++pass)
        manager->ProcessPostedMessages();
    EXPECT_EQ(view->GetChildByID(kVYRSnapshotFrameID), nullptr);
}

TEST_F(SnapshotFrame, AFullSizeFrameNearTheCornerCapturesTheWholeScreen)
{
    cHookWin* view = Make("view", 0, 0, 800, 600);
    ASSERT_TRUE(VYRShowSnapshotFrame(view, 0));
    auto* frame = static_cast<cVYRWinSnapshotFrame*>(view->GetChildByID(kVYRSnapshotFrameID));
    ASSERT_TRUE(frame);
    struct sCase
    {
        Sint32 left, top, right, bottom;
        const char* captured;
    };
    const sCase cases[] = {
        {3, -2, 803, 598, "0,0,800,600"},
        {-5, 5, 795, 605, "0,0,800,600"},
        {6, 0, 806, 600, "6,0,806,600"},
        {10, 10, 170, 130, "10,10,170,130"},
    };
    for (const sCase& c : cases)
    {
        // Placed by hand: moving the mouse would keep it inside.
        frame->KWWin::SetArea(c.left, c.top, c.right, c.bottom);
        const KWRect r = frame->CaptureArea();
        EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom),
                  c.captured);
    }
}

TEST_F(SnapshotFrame, PicturesAreMadeOpaqueByFormat)
{
    struct sCase
    {
        Uint32 format, pixel, opaque;
    };
    const sCase cases[] = {
        {kKWPixelFormat_A8R8G8B8, 0x00123456, 0xff123456},
        {kKWPixelFormat_A1R5G5B5, 0x1234, 0x9234},
        {kKWPixelFormat_A4R4G4B4, 0x0234, 0xf234},
        {kKWPixelFormat_R5G6B5, 0x1234, 0x1234},
        {kKWPixelFormat_X8R8G8B8, 0x00123456, 0x00123456},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWBitmap> image(new cKWBitmap);
        ASSERT_TRUE(image->Create(3, 2, cKWPixelFormat(c.format)));
        for (Uint32 y = 0; y < 2; ++y)
            for (Uint32 x = 0; x < 3; ++x)
                image->SetPixel(x, y, c.pixel);
        ASSERT_TRUE(VYRMakeImageOpaque(image.get()));
        EXPECT_EQ(image->GetPixel(2, 1), c.opaque) << c.format;
        EXPECT_FALSE(image->IsLocked());
    }
    cKWRefPtr<cIKWBitmap> empty(new cKWBitmap);
    EXPECT_FALSE(VYRMakeImageOpaque(empty.get()));
}

TEST_F(SnapshotFrame, TheAlbumPictureSwitchesLayoutsOnADoubleClick)
{
    cFakeClock clock;
    cHookWin* target = Make("target", 0, 0, 800, 600);
    std::vector<std::string> reports;
    target->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kVYRAlbumPictureViewChangedMsg)
            reports.push_back(std::to_string(msg.word1) + ":" + std::to_string(msg.word2));
    };
    cKWRefPtr<cVYRWinAlbumPicture> view(
        new cVYRWinAlbumPicture(manager.get(), manager->GetKeyboardState()));
    view->SetID(77);
    view->SetNotifyTarget(target);
    target->AddChild(view.get());
    view->SetAreas({10, 10, 410, 310}, {20, 20, 120, 95});
    view->Init();
    // Right after construction the large view is already set: no report.
    EXPECT_TRUE(reports.empty());
    view->SetLargeView(false);
    EXPECT_EQ(reports, (std::vector<std::string>{"77:0"}));
    EXPECT_EQ(view->GetWidth(), 100);
    view->SetLargeView(false);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(view->GetCenterMode(), 1u);
    EXPECT_FALSE(view->ZoomKeysEnabled());
    EXPECT_FALSE(view->ScrollingEnabled());

    struct sStep
    {
        Uint64 gapMs;
        bool large;
    };
    // Each press after the gap since the one before.
    const sStep steps[] = {
        {1000, false}, // starts the timer
        {499, true},   // a double click
        {10, true},    // the toggle reset the timer: this one starts it again
        {500, true},   // too slow
        {499, false},  // a double click again
    };
    for (const sStep& s : steps)
    {
        clock.AdvanceMilliseconds(s.gapMs);
        EXPECT_TRUE(view->OnMouseDownL(5, 5, 0));
        EXPECT_EQ(view->IsLargeView(), s.large) << s.gapMs;
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"77:0", "77:1", "77:0"}));
    EXPECT_EQ(view->GetWidth(), 100);

    // Shrinking follows the option, except in the small view with Scroll Lock on (off here).
    view->SetViewOption(true);
    EXPECT_TRUE(view->GetShrinkToFit());
    view->SetViewOption(false);
    EXPECT_FALSE(view->GetShrinkToFit());
    target->RemoveChild(view.get());
}
