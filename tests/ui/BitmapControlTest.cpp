/*
 * Drives a bitmap control through its window and its bitmap interface and reads the outcome as
 * rectangles, as pixels of a drawn frame or as messages received elsewhere. A drawing test places
 * the control under the root, sets image and flags, calls Frame and then samples the screen with
 * Pixel. The mouse tests hand messages to the control or route them from the root, and compare the
 * log written by the windows they reach.
 */
#include "gfx/2d/cKWBitmap.h"
#include "tests/ui/ControlDrawWorld.h"
#include "ui/controls/KWWinBMP.h"

#include <gtest/gtest.h>

namespace
{

// An image whose three by three cells of the given size each have their own colour: 0x10 * (1 +
// cell index), cells numbered row by row.
cKWRefPtr<cKWBitmap> CellImage(Uint32 cell)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(3 * cell, 3 * cell, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Lock(kKWBitmapLockWrite);
    // With cells of 8, pixel (17, 9) lies in column 2 of row 1, cell 5, and gets 0x60. The ninth
    // cell gets 0x90, so the colours stay within the blue byte.
    for (Uint32 y = 0; y < 3 * cell; ++y)
        for (Uint32 x = 0; x < 3 * cell; ++x)
            image->SetPixel(x, y, 0xff000000 | (0x10 * (1 + (y / cell) * 3 + x / cell)));
    image->Unlock(kKWBitmapLockWrite);
    return image;
}

Uint32 CellColor(Uint32 index)
{
    // No alpha here, because Pixel gives the colour without its top byte. No cell is 0, so an
    // undrawn pixel cannot pass for one.
    return 0x10 * (1 + index);
}

class BitmapControl : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        bitmap = new KWWinBMP(&manager, manager.GetKeyboardState());
        // A borrowed pointer into the control, usable only as long as bitmap holds it.
        part = bitmap->GetBMPInterface();
    }
    void TearDown() override
    {
        // The control was built on the manager, so it is let go before the base class takes the
        // world down.
        bitmap.Reset();
        cControlDrawWorld::TearDown();
    }
    void Place(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        bitmap->SetArea(left, top, right, bottom);
        root->AddChild(bitmap.get());
    }
    static void ExpectRect(const KWRect& got, const KWRect& expected)
    {
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.top, expected.top);
        EXPECT_EQ(got.right, expected.right);
        EXPECT_EQ(got.bottom, expected.bottom);
    }

    cKWRefPtr<KWWinBMP> bitmap;
    cIKWWinBMP* part = nullptr;
};

TEST_F(BitmapControl, TheImageRectFollowsTheImageAndStaysInsideIt)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(64, 32, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    Place(0, 0, 100, 100);
    part->SetImage(image.get());
    KWRect rect;
    part->GetImageRect(rect);
    ExpectRect(rect, {0, 0, 64, 32});
    // A rectangle reaching past the image on every side is cut back to the image, here to all of
    // its 64 x 32.
    part->SetImageRect({-5, -5, 200, 200});
    part->GetImageRect(rect);
    ExpectRect(rect, {0, 0, 64, 32});
    part->SetImageRect({10, 4, 20, 8});
    part->GetImageRect(rect);
    ExpectRect(rect, {10, 4, 20, 8});

    cKWRefPtr<cIKWBitmap> back;
    EXPECT_TRUE(part->GetImage(kKWBitmapIID, back.AsPPVoid()));
    // Both sides are compared as the same interface type, since a pointer to another base of the
    // object could differ.
    EXPECT_EQ(back.get(), static_cast<cIKWBitmap*>(image.get()));
    part->SetImage(nullptr);
    EXPECT_FALSE(part->GetImage(kKWBitmapIID, back.AsPPVoid()));
}

TEST_F(BitmapControl, AnEdgeImageIsANineGridOfCellsAThirdOfTheSource)
{
    const cKWRefPtr<cKWBitmap> image = CellImage(8);
    Place(10, 10, 50, 40);
    part->SetImage(image.get());
    part->SetFlag(kKWWinBMPFlagImageRect, false);
    part->SetFlag(kKWWinBMPFlagEdgeImage, true);
    Frame();
    // The probes sit on both sides of the seams. The left corners end at x 17, the right ones
    // begin at 50 - 8 = 42, and the bottom ones begin at 40 - 8 = 32.
    struct Probe
    {
        Uint32 x, y, cell;
    };
    // The window covers (10, 10)-(50, 40): 8 x 8 corners, edges and centre repeated between.
    const Probe probes[] = {
        {10, 10, 0}, {17, 17, 0}, {18, 10, 1}, {41, 10, 1}, {42, 10, 2}, {49, 17, 2},
        {10, 18, 3}, {25, 25, 4}, {49, 31, 5}, {10, 32, 6}, {30, 39, 7}, {49, 39, 8},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y), CellColor(p.cell)) << p.x << ", " << p.y;
    // The area includes its left and top edges but not its right and bottom ones, so (50, 40) is
    // already outside.
    EXPECT_EQ(Pixel(9, 9), 0u);
    EXPECT_EQ(Pixel(50, 40), 0u);
}

TEST_F(BitmapControl, ASourceTooSmallForCellsIsDrawnAsItIs)
{
    cKWRefPtr<cKWBitmap> tiny(new cKWBitmap);
    // A third of 2 is 0 in whole numbers, so no cell could be cut from this image.
    tiny->Create(2, 2, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    tiny->Clear(0xff445566, nullptr);
    Place(10, 10, 50, 40);
    part->SetImage(tiny.get());
    part->SetFlag(kKWWinBMPFlagEdgeImage, true);
    Frame();
    // Drawn at its own size from (10, 10), the image ends with pixel (11, 11).
    EXPECT_EQ(Pixel(11, 11), 0x445566u);
    EXPECT_EQ(Pixel(12, 12), 0u) << "unscaled";
}

TEST_F(BitmapControl, TheBackgroundIsFilledUnlessTransparent)
{
    Place(10, 10, 20, 20);
    bitmap->SetFillColorWord(0xff00ff00);
    Frame();
    EXPECT_EQ(Pixel(15, 15), 0u) << "transparent by default";
    part->SetFlag(kKWWinBMPFlagTransparentBackground, false);
    bitmap->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(15, 15), 0x00ff00u);
    EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(BitmapControl, ClicksGoToTheNotifyTargetAndWithNotifyToTheParent)
{
    Place(10, 20, 60, 40);
    bitmap->SetID(0x77);
    cKWRefPtr<cNotingWin> target(new cNotingWin(&manager, &log, "target"));
    cNotingFilter filter;
    target->AddMsgFilter(&filter);
    bitmap->SetNotifyTarget(target.get());
    const KWWinMsg click{kKWWinMsgLButtonDown, 5, 6, 0};
    // The click is reported as not handled although the target's filter has been told of it.
    EXPECT_FALSE(bitmap->DoWinMsg(click)) << "without notify";
    ASSERT_EQ(filter.seen, std::vector<Uint32>({kKWMsgBitmapMouseDown}));
    EXPECT_FALSE(bitmap->DoWinMsg({kKWWinMsgRButtonDown, 5, 6, 0})) << "no notification of its own";
    EXPECT_EQ(filter.seen.size(), 1u);

    log.clear();
    part->SetFlag(kKWWinBMPFlagNotify, true);
    EXPECT_TRUE(bitmap->DoWinMsg(click));
    // The parent gets the point in its own coordinates: 5 + 10 and 6 + 20.
    EXPECT_EQ(log, std::vector<std::string>({"root:ldown 15 26"}));
    log.clear();
    bitmap->DoWinMsg({kKWWinMsgKeyDown, 0x41, 0, 0});
    // Keys go to the notify target rather than the parent, and the log prints 0x41 in decimal.
    EXPECT_EQ(log, std::vector<std::string>({"target:keydown 65"}));
    // The filter is a local declared after target and so is destroyed first; it has to be taken
    // off while it still exists.
    target->RemoveMsgFilter(&filter);
}

TEST_F(BitmapControl, AMouseTransparentBitmapIsNeverUnderTheMouse)
{
    Place(10, 10, 50, 40);
    EXPECT_TRUE(bitmap->ContainsScreenPoint(20, 20));
    part->SetFlag(kKWWinBMPFlagMouseTransparent, true);
    EXPECT_FALSE(bitmap->ContainsScreenPoint(20, 20));
    KWWinMsg click{kKWWinMsgLButtonDown, 20, 20, 0};
    log.clear();
    root->RouteMouseMsg(click);
    ASSERT_FALSE(log.empty());
    // Only the last entry is compared, so other messages logged on the way do not matter.
    EXPECT_EQ(log.back(), "root:ldown 20 20") << "the window below has it";
}

} // namespace
