// The data set's control pictures drawn by the window builder's own controls under the window
// manager, pixel by pixel against the pictures' cells.
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"

#include "app/cVYRApp.h"
#include "gfx/2d/cKW2DGraphicsService.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPixelArea.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

namespace
{

// The tests place everything inside these bounds: the controls reach x 172 at most and the generic
// window ends at 190 by 90, so the pixel checks stay on the bitmap.
constexpr Uint32 kScreenWidth = 200, kScreenHeight = 100;
// Draw fills the screen with this first, so a spot no control painted reads 0x123456, and Differs
// reports it unless the picture holds that same colour there.
constexpr Uint32 kBackground = 0x123456;

// Holds a small screen bitmap, the services that draw on it and the opened art file. A test makes
// a control with builder, hands it to Keep and then to Place, calls Draw once everything is
// placed, and compares cells with Differs.
class ControlPictures : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp; GoogleTest then skips the test body but still runs
    // TearDown, which can therefore find art null. The graphics come up before the window manager,
    // and the manager before the builder.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        KWSetCOM(&com);
        system->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        frameWork.AddSystemService(system.get());
        frameWork.AddSystemService(graphics.get());
        graphics->Init();
        ASSERT_TRUE(graphics->CreateContextBitmap(system->screen.AsOutParam(), kScreenWidth,
                                                  kScreenHeight, kKWPixelFormat_X8R8G8B8));
        manager->Init();
        frameWork.AddSystemService(manager.get());
        // The main window starts at 0, 0 and covers the screen, so the coordinates given to Place
        // are screen coordinates too.
        manager->GetMainWindow()->SetArea(0, 0, kScreenWidth, kScreenHeight);
        frameWork.AddSystemService(builder.get());
        builder->Init();
        art = new cKWDBSegmentPackedFile();
        ASSERT_TRUE(art->InitDefault() &&
                    art->SetPath(cPXString(VH_DATA_FOLDER "/Varnholt Art.dat")) &&
                    art->Open(true, false));
        for (Uint32 id : {kKWImageScrollbar, kKWImageSpinner, kKWImageButton, kKWImageCheckBox,
                          kKWImageRadioButton})
        {
            pictures[id] = Picture(id);
            ASSERT_TRUE(pictures[id]) << std::hex << id;
            // The builder gets a bare pointer while the reference stays in pictures, so the map
            // entry has to stay until TearDown has taken the image back with SetImage(id,
            // nullptr).
            builder->SetImage(id, pictures[id].get());
        }
    }
    void TearDown() override
    {
        // windows holds bare pointers, so the windows are shut down while controls still holds the
        // references to what the builder made.
        for (cIKWWin* window : windows)
            window->Shutdown();
        controls.clear();
        for (auto& [id, picture] : pictures)
            builder->SetImage(id, nullptr);
        pictures.clear();
        if (art)
            art->Close();
        // From here the services go in the reverse of the order SetUp added them, and the
        // framework pointer is cleared last.
        frameWork.RemoveSystemService(builder.get());
        manager->Shutdown();
        frameWork.RemoveSystemService(manager.get());
        graphics->Shutdown();
        frameWork.RemoveSystemService(graphics.get());
        frameWork.RemoveSystemService(system.get());
        KWSetCOM(nullptr);
        KWSetFrameWork(nullptr);
    }

    // The data set's picture as a bitmap of the screen's pixels.
    cKWRefPtr<cIKWBitmap> Picture(Uint32 id)
    {
        cIKWDBRecord* record = nullptr;
        if (!art->OpenRecord({0x856ddbac, 0x46a006b0, id}, &record, kKWDBRecordModeRead) || !record)
            return nullptr;
        cKWRefPtr<cIKWDBTypedRecord> typed;
        cKWMemoryPixelSurface surface(kKWPixelFormat_A8R8G8B8);
        cKWDitherScratch scratch;
        const bool read =
            record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
            KWDecodeImageRecord(*typed, surface, cKWPixelFormat(kKWPixelFormat_A8R8G8B8), scratch);
        // typed came from the record, so its reference is given up before the record is closed.
        // The decoded pixels are in surface and are read after both are gone.
        typed.Reset();
        art->CloseRecord(record);
        cKWPixelArea area;
        cKWRefPtr<cIKWBitmap> bitmap;
        if (!read || !surface.Lock(kKWPixelLockRead, area) ||
            !graphics->CreateContextBitmap(bitmap.AsOutParam(), area.width, area.height,
                                           kKWPixelFormat_X8R8G8B8))
            return nullptr;
        // The decoded pixels carry alpha in the top byte and the screen format has none:
        // 0xff336699 is stored as 0x336699.
        for (Uint32 y = 0; y < area.height; ++y)
            for (Uint32 x = 0; x < area.width; ++x)
                bitmap->SetPixel(x, y, area.GetPixel(x, y) & 0xffffff);
        surface.Unlock(kKWPixelLockRead);
        return bitmap;
    }
    void Keep(cIKWUnknown* made)
    {
        // An empty slot is added first and Attach then fills it, so the slot takes over the
        // reference the builder handed out. Call this once for a made object; controls.clear()
        // gives the reference up.
        controls.emplace_back();
        controls.back().Attach(made);
    }
    // right and bottom lie just outside the window: 10, 10, 110, 20 makes it 100 wide and 10 high.
    // The window joins the main window and gets its area before Init, and its pointer is noted so
    // that TearDown can shut it down.
    void Place(cIKWWin* window, Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        manager->GetMainWindow()->AddChild(window);
        window->SetArea(left, top, right, bottom);
        window->Init();
        window->Show();
        windows.push_back(window);
    }
    // Call this after the last Place or change of state. The clear wipes what an earlier draw
    // left, so the pixels read afterwards come from this one pass.
    void Draw()
    {
        system->screen->Clear(kBackground, nullptr);
        manager->DrawAll();
    }
    Uint32 Pixel(Uint32 x, Uint32 y) const { return system->screen->GetPixel(x, y) & 0xffffff; }
    // The first of the picture's cell's pixels that the screen does not show at the place, as
    // "x,y"; empty when all match.
    std::string Differs(Uint32 id, Uint32 cellLeft, Uint32 cellTop, Uint32 w, Uint32 h, Uint32 atX,
                        Uint32 atY)
    {
        // Rows run outside and columns inside, so "3,0" means the top row matched up to column 2.
        // The numbers count from the cell's corner, not the screen's. The id must already be in
        // pictures, since operator[] would otherwise add a null picture.
        for (Uint32 y = 0; y < h; ++y)
            for (Uint32 x = 0; x < w; ++x)
                if (Pixel(atX + x, atY + y) !=
                    (pictures[id]->GetPixel(cellLeft + x, cellTop + y) & 0xffffff))
                    return std::to_string(x) + "," + std::to_string(y);
        return "";
    }

    // Members are destroyed from the bottom up, so the references to controls and pictures end
    // before the builder, the manager and the graphics, and frameWork goes last.
    cKWFrameWork frameWork;
    cDrawTestCOM com;
    cKWRefPtr<cControlScreenSystem> system{new cControlScreenSystem};
    cKWRefPtr<cKW2DGraphicsService> graphics{new cKW2DGraphicsService};
    cKWRefPtr<cTestBaseWinMgr> manager{new cTestBaseWinMgr()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cKWDBSegmentPackedFile> art;
    std::map<Uint32, cKWRefPtr<cIKWBitmap>> pictures;
    // The builder's references to what it made.
    std::vector<cKWRefPtr<cIKWUnknown>> controls;
    std::vector<cIKWWin*> windows;
};

} // namespace

// A level scroll bar the builder makes shows the picture's low arrow, track, thumb and high
// arrow; a spinner its normal up and down arrows; a check box its checked frame and a radio
// button its unchecked one, at the left and centred; a button of the frame's width its normal
// frame unscaled.
TEST_F(ControlPictures, TheBuildersControlsDrawTheDataSetsPictures)
{
    cIKWWinScrollbar* bar = builder->CreateScrollbar(1, 1, 0, 100, 0);
    ASSERT_NE(bar, nullptr);
    Keep(bar);
    Place(bar->GetWindow(), 10, 10, 110, 20);
    cIKWWinSpinner* spinner = builder->CreateSpinner(2, 0, 0, 10, 1, 5);
    ASSERT_NE(spinner, nullptr);
    Keep(spinner);
    Place(spinner->GetWindow(), 130, 10, 146, 26);
    cIKWWinBtn* check = nullptr;
    ASSERT_TRUE(builder->CreateWindowByKind(kKWWinKindCheckBox, kKWWinBtnIID,
                                            reinterpret_cast<void**>(&check)));
    ASSERT_NE(check, nullptr);
    Keep(check);
    // The radio button below is left as it was made, so the two controls cover one checked and one
    // unchecked frame.
    check->SetChecked(true);
    Place(check->GetWindow(), 10, 40, 60, 60);
    cIKWWinBtn* radio = nullptr;
    ASSERT_TRUE(builder->CreateWindowByKind(kKWWinKindRadioButton, kKWWinBtnIID,
                                            reinterpret_cast<void**>(&radio)));
    ASSERT_NE(radio, nullptr);
    Keep(radio);
    Place(radio->GetWindow(), 70, 40, 120, 60);
    cIKWWinBtn* button = builder->CreateStandardButton(4, cPXString(""), nullptr, nullptr, 0);
    ASSERT_NE(button, nullptr);
    Keep(button);
    Place(button->GetWindow(), 160, 40, 172, 52);
    Draw();

    // The cells are square, with the picture's height as their side, and lie in one row. Were s
    // 10, the low arrow would be checked at x 10, the thumb at 20, the track at 30 and the high
    // arrow at 100.
    const Uint32 s = pictures[kKWImageScrollbar]->GetHeight();
    EXPECT_EQ(Differs(kKWImageScrollbar, 0, 0, s, s, 10, 10), "") << "the low arrow";
    EXPECT_EQ(Differs(kKWImageScrollbar, 4 * s, 0, s, s, 110 - s, 10), "") << "the high arrow";
    EXPECT_EQ(Differs(kKWImageScrollbar, 2 * s, 0, s, s, 10 + s, 10), "") << "the thumb at 0";
    EXPECT_EQ(Differs(kKWImageScrollbar, 3 * s, 0, s, s, 10 + 2 * s, 10), "") << "the track";

    // The spinner's picture has four columns and two rows: the column at aw holds the normal
    // state, the top row the up arrow and the lower row the down arrow.
    const Uint32 aw = pictures[kKWImageSpinner]->GetWidth() / 4;
    const Uint32 ah = pictures[kKWImageSpinner]->GetHeight() / 2;
    EXPECT_EQ(Differs(kKWImageSpinner, aw, 0, aw, ah, 130, 10), "") << "the up arrow";
    EXPECT_EQ(Differs(kKWImageSpinner, aw, ah, aw, ah, 130, 10 + ah), "") << "the down arrow";

    // (20 - box) / 2 centres the frame in a window 20 pixels high; a box of 12 starts at y 44. The
    // arithmetic is unsigned, so box may not exceed 20. Cell 0 is the checked frame and cell 1 the
    // unchecked one.
    const Uint32 box = pictures[kKWImageCheckBox]->GetHeight();
    EXPECT_EQ(Differs(kKWImageCheckBox, 0, 0, box, box, 10, 40 + (20 - box) / 2), "")
        << "the check box's checked frame";
    EXPECT_EQ(Differs(kKWImageRadioButton, box, 0, box, box, 70, 40 + (20 - box) / 2), "")
        << "the radio button's unchecked frame";

    const Uint32 fw = pictures[kKWImageButton]->GetHeight();
    EXPECT_EQ(Differs(kKWImageButton, fw, 0, fw, fw, 160, 40), "") << "the button's normal frame";
}

namespace
{

// A title font that measures and draws nothing, so that the bar's own pixels show.
class cTitleFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 12; }
};

} // namespace

// A generic window the builder makes, with the game's colours and the data set's title-bar
// buttons: its title bar is the game's blue between darker edges, and its close box at the bar's
// right shows the picture's normal close frame, unscaled.
TEST_F(ControlPictures, TheBuildersGenericWindowHasTheGamesTitleBarAndCloseBox)
{
    VYRAddInterfaceColors(*builder);
    pictures[kKWImageTitleBarButtons] = Picture(kKWImageTitleBarButtons);
    ASSERT_TRUE(pictures[kKWImageTitleBarButtons]);
    builder->SetImage(kKWImageTitleBarButtons, pictures[kKWImageTitleBarButtons].get());
    cKWRefPtr<cTitleFont> font(new cTitleFont);
    builder->SetFontStyle(kKWFontStyleWindowTitle, font.get());
    cIKWWinGen* generic = nullptr;
    ASSERT_TRUE(builder->CreateWindowByKind(kKWWinKindGen, kKWWinGenIID,
                                            reinterpret_cast<void**>(&generic)));
    ASSERT_NE(generic, nullptr);
    Keep(generic);
    generic->SetGenFlag(kKWWinGenFlagCloseVisible, true);
    cIKWWin* window = generic->GetWindow();
    window->SetCaption(cPXString("Lots"));
    Place(window, 10, 10, 190, 90);
    Draw();

    cIKWWin* bar = window->GetChildByID(kKWWinGenTitleBarID);
    ASSERT_NE(bar, nullptr);
    cIKWWin* close = bar->GetChildByID(kKWWinGenCloseID);
    ASSERT_NE(close, nullptr);
    // The bar's position is relative to its parent, so the window's own 10, 10 is added to reach
    // screen coordinates. right and bottom are one past the last pixel.
    const Sint32 left = 10 + bar->GetLeft(), top = 10 + bar->GetTop();
    const Sint32 right = left + bar->GetWidth(), bottom = top + bar->GetHeight();
    ASSERT_GT(bar->GetWidth(), 100);
    ASSERT_GE(bar->GetHeight(), 16);
    Uint8 r = 0, g = 0, b = 0;
    builder->GetColorRGB(kKWColorWindowBar, r, g, b);
    const Uint32 blue = Uint32(r) << 16 | Uint32(g) << 8 | b;
    // r, g and b still hold the bar's colour at this call. A lookup that left them alone would
    // make edge equal to blue, which the EXPECT_NE below reports.
    builder->GetColorRGB(kKWColorWindowBarEdge, r, g, b);
    const Uint32 edge = Uint32(r) << 16 | Uint32(g) << 8 | b;
    EXPECT_NE(blue, 0u);
    EXPECT_NE(blue, edge);
    const Sint32 middleY = (top + bottom) / 2;
    EXPECT_EQ(Pixel(left + 40, middleY), blue) << std::hex << Pixel(left + 40, middleY);
    // Two rows below the top the bar is already plain blue, so the top edge is at most two pixels
    // thick.
    EXPECT_EQ(Pixel(left + 40, top + 2), blue);
    const struct
    {
        Sint32 x, y;
        const char* what;
    } edges[] = {{left, middleY, "left"},
                 {left + 40, top, "top"},
                 {right - 1, middleY, "right"},
                 {left + 40, bottom - 1, "bottom"}};
    for (const auto& e : edges)
        EXPECT_EQ(Pixel(e.x, e.y), edge) << e.what << " " << std::hex << Pixel(e.x, e.y);

    // The picture has four rows of square frames; the one compared below is the second in the top
    // row.
    const Uint32 side = pictures[kKWImageTitleBarButtons]->GetHeight() / 4;
    ASSERT_EQ(close->GetWidth(), Sint32(side));
    ASSERT_EQ(close->GetHeight(), Sint32(side));
    const Sint32 closeX = left + close->GetLeft(), closeY = top + close->GetTop();
    // Together these two allow a gap of 1 to 7 pixels between the box and the bar's right end.
    EXPECT_LT(closeX + Sint32(side), right) << "inside the bar";
    EXPECT_GT(closeX + Sint32(side), right - 8) << "at its right end";
    EXPECT_EQ(Differs(kKWImageTitleBarButtons, side, 0, side, side, Uint32(closeX), Uint32(closeY)),
              "")
        << "the close box's normal frame";
    builder->SetFontStyle(kKWFontStyleWindowTitle, nullptr);
}
