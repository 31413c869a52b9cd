// The alert border made by its class id and drawn by the window tree into a 120 x 60 screen,
// from a frame picture whose nine tiles each have their own colour.

#include "gameui/common/cVYRWinAlertBorder.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/util/RectCompare.h"

#include <gtest/gtest.h>

namespace
{

// Red carries the column and green the row in steps of 60, so the nine results all differ: column
// 2, row 1 gives red 160 and green 100, 0xa06420. The fixed blue of 0x20 keeps them apart from the
// cleared screen's 0 and from the white around the tiles.
Uint32 TileColour(Sint32 column, Sint32 row)
{
    return (Uint32(column * 60 + 40) << 16) | (Uint32(row * 60 + 40) << 8) | 0x20;
}

class AlertBorder : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        settings = cVYRRenderSettings::New();
        app.settings = settings.get();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        // The border from Create serves only the interface checks. Drawing runs on the second
        // object, built directly and put under root.
        cKWRefPtr<cIKWUnknown> made(cVYRWinAlertBorder::Create());
        ASSERT_TRUE(made->QueryInterface(kVYRWinAlertBorderIID, border.AsPPVoid()));
        window = new cVYRWinAlertBorder(&manager, manager.GetKeyboardState());
        window->SetArea(0, 0, 60, 30);
        root->AddChild(window.get());
        window->Show();
        // Tiles of 10 x 5, with a last column and two last rows that never show.
        frame = Image(31, 17);
        // White goes down first, so column 30 and rows 15 and 16, which the loop leaves alone,
        // would stand out if they were drawn. 31 / 3 gives tiles 10 wide and 17 / 3 gives tiles 5
        // high.
        frame->Clear(0xffffff, nullptr);
        for (Sint32 r = 0; r < 3; ++r)
            for (Sint32 c = 0; c < 3; ++c)
            {
                const KWRect tile{c * 10, r * 5, (c + 1) * 10, (r + 1) * 5};
                frame->Clear(TileColour(c, r), &tile);
            }
    }
    void TearDown() override
    {
        // The window leaves root before its references go, and the application pointer is cleared
        // while app, a member of this fixture, still exists.
        root->RemoveChild(window.get());
        window.Reset();
        border.Reset();
        KWSetApplication(nullptr);
        cControlDrawWorld::TearDown();
    }
    cKWRefPtr<cIKWBitmap> Image(Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWBitmap> image;
        service->CreateContextBitmap(image.AsOutParam(), width, height, kKWPixelFormat_X8R8G8B8);
        return image;
    }
    void Redraw()
    {
        // With the screen wiped to 0, nothing left from an earlier Redraw can pass for new
        // drawing.
        system->screen->Clear(0, nullptr);
        Frame();
    }

    cStartApp app;
    cKWRefPtr<cVYRRenderSettings> settings;
    cKWRefPtr<IVYRWinAlertBorder> border;
    cKWRefPtr<cVYRWinAlertBorder> window;
    cKWRefPtr<cIKWBitmap> frame;
};

} // namespace

TEST(AlertBorderTiles, AreAThirdOfThePictureCutDown)
{
    // Each side is divided by three and the remainder dropped: 100 x 50 gives 33 x 16. A picture 2
    // wide gives a tile of width 0, not one rounded up to 1.
    for (const auto& [width, height, tile] :
         {std::tuple{96u, 48u, KWRect{0, 0, 32, 16}}, {100u, 50u, KWRect{0, 0, 33, 16}},
          {2u, 9u, KWRect{0, 0, 0, 3}}})
        EXPECT_EQ(cVYRWinAlertBorder::TileOf(width, height), tile) << width << " x " << height;
}

// Corners once, edges repeated between them, the middle left clear; the tiles' leftovers never
// show.
TEST_F(AlertBorder, LinesTheWindowWithTheTiles)
{
    cKWRefPtr<cIKWWin> part;
    ASSERT_TRUE(border->QueryInterface(kKWWinIID, part.AsPPVoid())) << "the registry's border";
    EXPECT_EQ(part.get(), static_cast<cIKWWin*>(border->GetWindow()));
    window->SetBorderImage(frame.get());
    Uint32 key = 0;
    ASSERT_TRUE(frame->GetColorKey(key));
    EXPECT_EQ(key & 0xffffff, 0xff00ffu) << "magenta is transparent";
    Redraw();
    struct sPixel
    {
        const char* name;
        Uint32 x, y, colour;
    };
    // With 10 x 5 tiles the 60 x 30 window has its corners in columns 0-9 and 50-59 and in rows
    // 0-4 and 25-29. So (30, 2) falls in the repeated top edge and (30, 15) in no tile.
    const sPixel pixels[] = {
        {"top-left", 2, 2, TileColour(0, 0)},
        {"top edge", 30, 2, TileColour(1, 0)},
        {"top-right", 57, 2, TileColour(2, 0)},
        {"left edge", 2, 15, TileColour(0, 1)},
        {"right edge", 57, 15, TileColour(2, 1)},
        {"bottom-left", 2, 27, TileColour(0, 2)},
        {"bottom edge", 30, 27, TileColour(1, 2)},
        {"bottom-right", 57, 27, TileColour(2, 2)},
        {"the middle stays clear", 30, 15, 0},
        {"outside the window", 70, 15, 0},
    };
    for (const sPixel& p : pixels)
        EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.name;
}

// The same picture again keeps its count and draws again; switching the setting off or taking
// the picture away draws nothing.
TEST_F(AlertBorder, DrawsNothingWithoutPictureOrSetting)
{
    window->SetBorderImage(frame.get());
    // Release returns the count that is left, so this pair reads the count without changing it.
    frame->AddRef();
    const Uint32 held = frame->Release();
    window->SetBorderImage(frame.get());
    frame->AddRef();
    EXPECT_EQ(frame->Release(), held);
    Redraw();
    EXPECT_EQ(Pixel(2, 2), TileColour(0, 0)) << "drawn again";

    settings->SetBool(cIVYRRenderSettings::kDisplayAlertBorders, false);
    Redraw();
    EXPECT_EQ(Pixel(2, 2), 0u) << "alert borders switched off";
    EXPECT_EQ(window->GetBorderImage(), frame.get()) << "the picture is kept";
    // The setting is back on before the picture goes, so the last 0 can only come from the missing
    // picture.
    settings->SetBool(cIVYRRenderSettings::kDisplayAlertBorders, true);
    window->SetBorderImage(nullptr);
    Redraw();
    EXPECT_EQ(Pixel(2, 2), 0u) << "no picture";
}
