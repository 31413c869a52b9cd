// The picture view under the window manager, with the real image reader and writer: zoom and
// scroll layout, keys, right-drag scrolling, loading with shrinking, and saving files.

#include "gameui/pictures/cVYRWinPictureView.h"

#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "gfx/2d/cKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "image/cKWImageCOMDirector.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "tests/util/FakeClock.h"
#include "ui/window/KWWinMsg.h"
#include "util/PXFileSystem.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// Keeps at most one view in the main window at a time. The base fixture goes up first and comes
// down last, because the view is built on its manager.
class PictureView : public WinMgrFixture
{
protected:
    void SetUp() override
    {
        WinMgrFixture::SetUp();
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
        ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
        folder = std::filesystem::temp_directory_path() /
                 ("vh-picture-view-" + std::to_string(getpid()));
        // The process id keeps parallel runs apart. An earlier process may have had the same id
        // and left its files, so the folder is emptied first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // A test need not have made a view. One that exists leaves the main window and is released
        // while its manager is still there.
        if (view)
        {
            manager->GetMainWindow()->RemoveChild(view.get());
            view.Reset();
        }
        std::filesystem::remove_all(folder);
        frameWork.RemoveSystemService(graphics.get());
        // com is a member and dies with the fixture, after TearDown, so the global pointer must be
        // cleared before that.
        KWSetCOM(nullptr);
        WinMgrFixture::TearDown();
    }

    // Each call replaces the previous view with a new one, so settings do not carry over between
    // table rows. The fixture drops its hold on the old view, and a reference from an earlier call
    // must not be used any more.
    cVYRWinPictureView& Make(Sint32 width, Sint32 height)
    {
        if (view)
            manager->GetMainWindow()->RemoveChild(view.get());
        view = new cVYRWinPictureView(manager.get(), manager->GetKeyboardState());
        // The view does not start at the origin, so mixing up coordinates shows. Mouse takes the
        // manager's coordinates, where view point (10, 20) is (110, 70).
        view->SetArea(100, 50, 100 + width, 50 + height);
        manager->GetMainWindow()->AddChild(view.get());
        return *view;
    }
    static cKWRefPtr<cIKWBitmap> Picture(Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWBitmap> bitmap(new cKWBitmap);
        EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        // Each pixel tells where it is: red holds the column, green the row, both wrapped at 256,
        // and blue is 0x33 throughout. Pixel (5, 3) is 0xff050333.
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                bitmap->SetPixel(x, y, 0xff000000 | (x & 0xff) << 16 | (y & 0xff) << 8 | 0x33);
        return bitmap;
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    void Write(const std::string& path, Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWImageIO> io;
        ASSERT_TRUE(KWGetCOM()->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid()));
        ASSERT_TRUE(io->WriteToPath(cPXString(path.c_str()), Picture(width, height).get(), 90));
    }
    void Mouse(Uint32 type, Sint32 x, Sint32 y)
    {
        KWWinMsg msg;
        msg.type = type;
        msg.word1 = Uint32(x);
        msg.word2 = Uint32(y);
        manager->HandleMouseInput(msg);
    }
    // Goes straight to the view's message handler, so no keyboard focus has to be set up.
    void Key(Uint32 key)
    {
        KWWinMsg msg;
        msg.type = kKWWinMsgKeyDown;
        msg.word1 = key;
        view->DoWinMsg(msg);
    }

    cKWCOM com;
    cKWRefPtr<cGraphicSystemStandIn> graphics{new cGraphicSystemStandIn};
    cKWRefPtr<cVYRWinPictureView> view;
    std::filesystem::path folder;
};

std::string RectText(const KWRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

} // namespace

// In mode 0 the scroll is the zoomed picture point at the window's corner, in mode 1 the one at
// its centre. A 400 wide picture at zoom 1 thus scrolls from 0 to 400 - 200 = 200 in mode 0 and
// from 100 to 400 - 100 = 300 in mode 1. A fitting picture in mode 1 gets half its zoomed size:
// width 50 gives 25, and the left edge is 100 - 25 = 75.
TEST_F(PictureView, LaysThePictureOutInBothCentreModes)
{
    struct sCase
    {
        Uint32 mode;
        Uint32 imageW, imageH;
        float zoom;
        Sint32 scrollX, scrollY;
        Sint32 expectX, expectY;
        const char* destination;
    };
    // A 200 x 100 window.
    const sCase cases[] = {
        // Fitting pictures: mode 0 at the corner, centred mode in the middle, at every zoom.
        {0, 50, 40, 1.0f, 30, 30, 0, 0, "0,0,50,40"},
        {1, 50, 40, 1.0f, 30, 30, 25, 20, "75,30,125,70"},
        {1, 50, 40, 2.0f, 0, 0, 50, 40, "50,10,150,90"},
        // Larger ones scroll from edge to edge in both modes, the same at zoom 2.
        {0, 400, 300, 1.0f, -5, 999, 0, 200, "0,-200,400,100"},
        {0, 400, 300, 1.0f, 999, 50, 200, 50, "-200,-50,200,250"},
        {1, 400, 300, 1.0f, -5, -5, 100, 50, "0,0,400,300"},
        {1, 400, 300, 1.0f, 999, 999, 300, 250, "-200,-200,200,100"},
        {1, 400, 300, 2.0f, 999, 0, 700, 50, "-600,0,200,600"},
        {0, 400, 300, 2.0f, 999, 0, 600, 0, "-600,0,200,600"},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + std::to_string(c.imageW) + "x" +
                     std::to_string(c.imageH) + " zoom " + std::to_string(c.zoom));
        cVYRWinPictureView& v = Make(200, 100);
        v.SetCenterMode(c.mode);
        v.SetImage(Picture(c.imageW, c.imageH).get());
        v.SetZoom(c.zoom);
        // The scroll comes last because its limits follow from picture and zoom: in mode 1, 999
        // ends at 300 at zoom 1 and at 700 at zoom 2.
        v.SetScroll(c.scrollX, c.scrollY);
        EXPECT_EQ(v.GetScrollX(), c.expectX);
        EXPECT_EQ(v.GetScrollY(), c.expectY);
        EXPECT_EQ(RectText(v.GetDestinationRect()), c.destination);
    }
}

TEST_F(PictureView, ZoomKeepsItsLimitsAndThePointUnderTheCentre)
{
    cVYRWinPictureView& v = Make(200, 100);
    EXPECT_EQ(v.GetMinimumZoom(), 0.125f);
    v.SetImage(Picture(400, 300).get());
    v.SetZoomLimits(0.125f, 4.0f);
    // With a picture set, the lower limit ends above the 0.125 asked for: at 0.25 the picture
    // measures 100 x 75 and fits the window whole, while at 0.5 it would be 150 high.
    EXPECT_EQ(v.GetMinimumZoom(), 0.25f);
    EXPECT_EQ(v.GetMaximumZoom(), 4.0f);
    v.SetZoomLimits(0.5f, 1000.0f);
    EXPECT_EQ(v.GetMaximumZoom(), 256.0f);
    v.SetZoomLimits(0.125f, 4.0f);

    ASSERT_TRUE(v.SetZoom(0.3f));
    // Zooming out by 0.1 is refused and changes nothing. By 2 it gives 0.3 / 2 = 0.15, which stops
    // at the limit 0.25 and still answers true.
    EXPECT_FALSE(v.ZoomOut(0.1f));
    EXPECT_EQ(v.GetZoom(), 0.3f);
    EXPECT_TRUE(v.ZoomOut(2.0f));
    EXPECT_EQ(v.GetZoom(), 0.25f);
    v.SetZoom(100.0f);
    EXPECT_EQ(v.GetZoom(), 4.0f);

    // The picture pixel under the centre stays under it across a zoom.
    v.SetZoom(1.0f);
    v.SetScroll(90, 70);
    Sint32 before_x = 0, before_y = 0, after_x = 0, after_y = 0;
    ASSERT_TRUE(v.WindowToImage(100, 50, before_x, before_y));
    EXPECT_EQ(before_x, 190);
    EXPECT_EQ(before_y, 120);
    ASSERT_TRUE(v.ZoomIn(2.0f));
    ASSERT_TRUE(v.WindowToImage(100, 50, after_x, after_y));
    EXPECT_EQ(after_x, before_x);
    EXPECT_EQ(after_y, before_y);
    // Column 190 lies at 380 once the zoom is 2, and putting it back under window column 100 takes
    // a scroll of 280.
    EXPECT_EQ(v.GetScrollX(), 280);

    // Outside the picture the point is still given.
    Sint32 px = 0, py = 0;
    EXPECT_FALSE(v.WindowToImage(-2000, 10, px, py));
    EXPECT_LT(px, 0);
}

TEST_F(PictureView, KeysZoomAndScrollByAThirtySecond)
{
    struct sCase
    {
        Uint32 imageW, key;
        bool zoomKeys, scrolling;
        Sint32 scrollX;
        float zoom;
    };
    // The window is 10 pixels wide, so every picture here is wider.
    const sCase cases[] = {
        {64, 0x27, true, true, 2, 1.0f},    // right: 64 / 32
        {20, 0x27, true, true, 1, 1.0f},    // right: 20 / 32, at least 1
        {64, 0x27, true, false, 0, 1.0f},   // scrolling off
        {64, 0x6b, true, true, 0, 2.0f},    // number-pad plus
        {64, 0x6b, false, true, 0, 1.0f},   // zoom keys off
        {64, 0x6d, true, true, 0, 0.5f},    // number-pad minus
        {64, 0x41, true, true, 0, 1.0f},    // any other key is taken and does nothing
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE("key " + std::to_string(c.key) + " width " + std::to_string(c.imageW));
        cVYRWinPictureView& v = Make(10, 10);
        v.SetImage(Picture(c.imageW, 64).get());
        v.EnableZoomKeys(c.zoomKeys);
        v.EnableScrolling(c.scrolling);
        EXPECT_TRUE(v.OnKeyDown(c.key, 0));
        // Zooming keeps the centre in place and so may move the scroll by itself; the 0 in the
        // rows that change the zoom is not compared.
        if (c.zoom == 1.0f)
            EXPECT_EQ(v.GetScrollX(), c.scrollX);
        EXPECT_EQ(v.GetZoom(), c.zoom);
    }
    // Down then left from the corner: the step follows the height, and left stops at 0.
    cVYRWinPictureView& v = Make(10, 10);
    v.SetImage(Picture(64, 96).get());
    Key(0x28);
    Key(0x25);
    EXPECT_EQ(v.GetScrollY(), 3);
    EXPECT_EQ(v.GetScrollX(), 0);
}

TEST_F(PictureView, CentresOnAClickUnlessThePictureIsSmaller)
{
    cVYRWinPictureView& v = Make(300, 300);
    v.SetImage(Picture(100, 100).get());
    EXPECT_FALSE(v.CenterOn(50, 50));
    // Zooming in does not lift the refusal: 100 pixels at zoom 4 would span 400, more than the
    // window's 300, and the answer is still false.
    v.SetZoom(4.0f);
    EXPECT_FALSE(v.CenterOn(50, 50));

    cVYRWinPictureView& w = Make(100, 100);
    w.SetImage(Picture(400, 400).get());
    // Column 400 is one past the last, 399. For a valid point the scroll is the point less half
    // the window: 200 - 50 = 150 and 150 - 50 = 100.
    EXPECT_FALSE(w.CenterOn(400, 10));
    EXPECT_TRUE(w.CenterOn(200, 150));
    EXPECT_EQ(w.GetScrollX(), 150);
    EXPECT_EQ(w.GetScrollY(), 100);
    // A left press through the manager re-centres on the pixel under it.
    Mouse(kKWWinMsgLButtonDown, 100 + 10, 50 + 20);
    // View point (10, 20) at scroll 150, 100 is picture pixel (160, 120), and taking off half the
    // window gives 110 and 70.
    EXPECT_EQ(w.GetScrollX(), 160 - 50 + 0);
    EXPECT_EQ(w.GetScrollY(), 120 - 50);
    w.EnableScrolling(false);
    Mouse(kKWWinMsgLButtonDown, 100 + 90, 50 + 90);
    EXPECT_EQ(w.GetScrollX(), 110);
}

TEST_F(PictureView, RightDragScrollsOneStepPerIntervalOutsideTheDeadZone)
{
    cFakeClock clock;
    cVYRWinPictureView& v = Make(100, 100);
    v.SetImage(Picture(640, 640).get());
    v.SetScroll(100, 100);
    Mouse(kKWWinMsgRButtonDown, 100 + 50, 50 + 50);
    ASSERT_TRUE(v.HasMouseCapture());

    struct sStep
    {
        Sint32 cursorX, cursorY;
        Uint64 advanceMs;
        Sint32 scrollX, scrollY;
    };
    // Offsets count from the press at (50, 50), and the two axes are judged apart: in the third
    // row both are 9 away, so x gains 20 while y loses 20. In the fourth row 10 ms is too short;
    // the next 11 ms complete the interval, but by then the cursor is back inside the square.
    const sStep steps[] = {
        {58, 50, 21, 100, 100},  // 8 pixels right: inside the square
        {59, 50, 21, 120, 100},  // 9 pixels right: one step of 640 / 32
        {59, 41, 21, 140, 80},   // and 9 up
        {59, 41, 10, 140, 80},   // within the interval: no step
        {42, 50, 11, 140, 80},   // 8 left: inside the square
        {41, 50, 21, 120, 80},   // 9 left
    };
    for (const sStep& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.cursorX) + "," + std::to_string(s.cursorY));
        Mouse(kKWWinMsgMouseMove, 100 + s.cursorX, 50 + s.cursorY);
        // The clock is advanced after the move and before the posted messages run, so a step that
        // falls due sees the new cursor position.
        clock.AdvanceMilliseconds(s.advanceMs);
        manager->ProcessPostedMessages();
        EXPECT_EQ(v.GetScrollX(), s.scrollX);
        EXPECT_EQ(v.GetScrollY(), s.scrollY);
    }
    // The release ends the queue: no more steps however far the cursor goes.
    Mouse(kKWWinMsgRButtonUp, 100 + 90, 50 + 90);
    EXPECT_FALSE(v.HasMouseCapture());
    clock.AdvanceMilliseconds(100);
    manager->ProcessPostedMessages();
    // The baseline is read after one full round, so a step already posted at the release would not
    // fail the test; from then on nothing may move.
    const Sint32 x = v.GetScrollX();
    clock.AdvanceMilliseconds(100);
    manager->ProcessPostedMessages();
    EXPECT_EQ(v.GetScrollX(), x);
}

TEST_F(PictureView, LoadsFilesAndShrinksThemToTheWindow)
{
    struct sCase
    {
        const char* name;
        Uint32 width, height;
        bool shrink, makesBitmaps;
        Uint32 shownW, shownH;
    };
    const sCase cases[] = {
        {"big.png", 1024, 768, true, true, 292, 218},
        {"big.bmp", 1024, 768, true, true, 292, 218},
        {"small.png", 200, 100, true, true, 200, 100},
        {"big2.png", 1024, 768, false, true, 1024, 768},
        // No bitmap to shrink into: shown as read.
        {"big3.png", 1024, 768, true, false, 1024, 768},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(c.name), c.width, c.height);
        cVYRWinPictureView& v = Make(292, 218);
        v.SetShrinkToFit(c.shrink);
        graphics->makesBitmaps = c.makesBitmaps;
        ASSERT_TRUE(v.LoadImageFile(cPXString(Path(c.name).c_str())));
        EXPECT_EQ(v.GetImageWidth(), c.shownW);
        EXPECT_EQ(v.GetImageHeight(), c.shownH);
        // Blue is the same in the whole picture, so shrinking should leave it alone, while red and
        // green depend on the place.
        cIKWBitmap* shown = nullptr;
        ASSERT_TRUE(v.GetImage(&shown));
        // The picture's colours came through: its first pixel's blue is the written one.
        EXPECT_EQ(shown->GetPixel(0, 0) & 0xff, 0x33u);
    }
    cVYRWinPictureView& v = Make(50, 50);
    v.SetImage(Picture(10, 10).get());
    // A failed load also drops the picture shown before: the width becomes 0, not the earlier 10.
    EXPECT_FALSE(v.LoadImageFile(cPXString(Path("missing.png").c_str())));
    EXPECT_EQ(v.GetImageWidth(), 0u);
}

TEST_F(PictureView, SharesOneReaderThatAnyShutdownLetsGo)
{
    cVYRWinPictureView::ReleaseSharedImageReader();
    cVYRWinPictureView& v = Make(50, 50);
    ASSERT_TRUE(v.Init());
    EXPECT_TRUE(cVYRWinPictureView::HasSharedImageReader());
    cKWRefPtr<cVYRWinPictureView> other(
        new cVYRWinPictureView(manager.get(), manager->GetKeyboardState()));
    other->Init();
    // Shutting down one view drops the reader for all, though v is still in use. v gets a new one
    // when it next loads a file, so nothing may rely on the reader from Init staying there.
    other->Shutdown();
    EXPECT_FALSE(cVYRWinPictureView::HasSharedImageReader());
    Write(Path("again.png"), 4, 4);
    EXPECT_TRUE(v.LoadImageFile(cPXString(Path("again.png").c_str())));
    EXPECT_TRUE(cVYRWinPictureView::HasSharedImageReader());
    // Releasing other lets the reader go once more, although other was shut down already and the
    // current reader came from v's load.
    other.Reset();
    EXPECT_FALSE(cVYRWinPictureView::HasSharedImageReader());

    // Through its interfaces: its own, and the bitmap interface's picture setter is the view's.
    cKWRefPtr<cIVYRPictureView> own;
    ASSERT_TRUE(v.QueryInterface(kVYRPictureViewIID, own.AsPPVoid()));
    cKWRefPtr<cIKWWinBMP> bitmap;
    ASSERT_TRUE(v.QueryInterface(kKWWinBMPIID, bitmap.AsPPVoid()));
    v.SetScroll(5, 5);
    bitmap->SetImage(Picture(30, 30).get());
    EXPECT_EQ(own->GetImageWidth(), 30u);
    EXPECT_EQ(bitmap->GetWindow(), static_cast<cIKWWin*>(&v));
}

TEST_F(PictureView, SavesWithTheTypesExtensionAndDeletesTheBarePath)
{
    struct sCase
    {
        Uint32 type;
        const char* given;
        const char* written;
        bool bareDeleted;
    };
    // The extension is compared with its case and must be the type's own: .PNG and .bmp both get
    // .png added for type 1. The file at the given path goes when the name changed; with kept.png
    // it is the picture just written and must stay.
    const sCase cases[] = {
        {1, "shot", "shot.png", true},
        {1, "kept.png", "kept.png", false},
        {1, "upper.PNG", "upper.PNG.png", true},
        {4, "plain", "plain.bmp", true},
        {1, "other.bmp", "other.bmp.png", true},
    };
    const cKWRefPtr<cIKWBitmap> picture = Picture(16, 8);
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.given);
        const std::string given = Path(c.given);
        ASSERT_TRUE(PXCreateFile(cPXString(given.c_str())));
        // path goes in as given and comes back with the extension; error keeps its text on
        // success.
        cPXString path(given.c_str()), error("untouched");
        ASSERT_TRUE(VYRSaveImageFile(picture.get(), c.type, path, 80, error));
        EXPECT_EQ(std::string(path.c_str()), Path(c.written));
        EXPECT_EQ(std::string(error.c_str()), "untouched");
        EXPECT_EQ(std::filesystem::exists(given), !c.bareDeleted);
        // What was written reads back as the picture.
        cKWRefPtr<cIKWImageIO> io;
        ASSERT_TRUE(KWGetCOM()->GetClassObject(kKWImageIOCID, kKWImageIOIID, io.AsPPVoid()));
        cKWRefPtr<cIKWBitmap> back;
        ASSERT_TRUE(io->ReadFromPathNew(path, back.AsOutParam(), kKWPixelFormat_A8R8G8B8));
        EXPECT_EQ(back->GetWidth(), 16u);
        // Alpha is masked off, so just the colours have to survive: pixel (5, 3) is 0x050333.
        EXPECT_EQ(back->GetPixel(5, 3) & 0xffffff, picture->GetPixel(5, 3) & 0xffffff);
    }
    // A writer that cannot write answers false.
    cPXString path(Path("no/such/folder/shot").c_str()), error;
    // The folder no/such/folder was never created, so there is nowhere to put the file. The text
    // in error is not checked.
    EXPECT_FALSE(VYRSaveImageFile(picture.get(), 1, path, 80, error));
}
