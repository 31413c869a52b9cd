// The markers' labels drawn by the city renderer over an offscreen window: a vehicle's unit
// number in the dialogs' font over its icon, and a resident's picture from the resources or from
// a file it names.

#include "tests/render/CityStartStandIns.h"
#include "tests/render/MarkerObjectStandIn.h"
#include "tests/render/RendererPixelsFixture.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"

#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "image/cKWImageCOMDirector.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "resdb/cTRHBuffer.h"
#include "ui/window/KWWin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kLabelFont = 0x68963c4c;
constexpr Uint32 kIconGroup = 0x1abe787d;
constexpr Uint32 kNumberIcon = 0x144161a1;
constexpr Uint32 kPictureIcon = 0x144161a3;
constexpr Uint32 kPictureGroup = 0x46a006b0;
constexpr Uint32 kResidentPicture = 0x0bfa331e;
constexpr Uint32 kGreen = 0x00ff00;
constexpr Uint32 kRed = 0xff0000;
constexpr Uint32 kBlue = 0x0000ff;

// Compares red, green and blue separately and ignores the top byte, so alpha plays no part. With
// the default tolerance 0x14f00a passes as green, being off by 20, 15 and 10, while 0x30ff00 fails
// because its red is off by 48.
bool PixelNear(Uint32 pixel, Uint32 colour, int tolerance = 40)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(pixel >> shift & 0xff) -
                     static_cast<int>(colour >> shift & 0xff)) > tolerance)
            return false;
    return true;
}

// Every character 8 pixels wide and 16 high, drawn as a bar over the left half of its cell; the
// modes it is set to are kept.
class cBarFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    // Counting down never deletes the font, which is a member of the builder and lives as long as
    // it does.
    Uint32 Release() override { return --refCount; }
    Uint32 GetRenderMode() override { return mode; }
    void SetRenderMode(Uint32 to) override
    {
        // Each change is noted as well as the current mode, so a test can see that a borrowed mode
        // was put back.
        modes.push_back(to);
        mode = to;
    }
    Uint32 GetTextWidth(const void* text, Uint32 length) override
    {
        // The text is taken as single-byte characters of the given length and copied, as the
        // caller's memory may be gone when the test looks. "42" measures 16 pixels.
        measured.assign(static_cast<const char*>(text), length);
        return 8 * length;
    }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 16; }
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void*, Uint32 length, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        ink = color;
        // Character i fills columns 8i to 8i + 3 and leaves the next four untouched. "42" drawn at
        // x = 0 covers columns 0 to 3 and 8 to 11, a pattern whose position and width can be
        // measured in the final image.
        for (Uint32 i = 0; i < length; ++i)
        {
            const KWRect bar{x + static_cast<Sint32>(8 * i), y, x + static_cast<Sint32>(8 * i + 4),
                             y + 16};
            surface->FillRect(color, &bar, nullptr);
        }
        return true;
    }

    Uint32 refCount = 1;
    Uint32 mode = 1;
    std::vector<Uint32> modes;
    std::string measured;
    Uint32 ink = 0;
};

class cLabelFontBuilder : public cWinBuilderServiceStandIn
{
public:
    // Other styles yield null, so a label drawn in any font but the expected one would not show
    // these bars. The font returned belongs to the builder.
    cIKWFont* GetFontStyle(Uint32 id) override { return id == kLabelFont ? &font : nullptr; }
    cBarFont font;
};

// A 24-bit Windows bitmap of 64 x 64 pixels, red above blue.
std::vector<Uint8> RedOverBlueBmp()
{
    // A row of 64 pixels takes 192 bytes, a multiple of four, so the format's row padding is not
    // needed. Another side length could require it.
    const Uint32 side = 64;
    const Uint32 pixels = side * side * 3;
    // The pixels follow a 14-byte file header and a 40-byte information header, 54 bytes in all.
    // Fields not set below stay zero, which also means no compression.
    std::vector<Uint8> file(54 + pixels, 0);
    // Writes a 32-bit value lowest byte first, as the format requires, whatever the byte order of
    // the machine.
    auto put32 = [&](size_t at, Uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<Uint8>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<Uint32>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    // A positive height marks the rows as stored from the bottom up.
    put32(22, side);
    file[26] = 1;
    file[28] = 24;
    put32(34, pixels);
    // rows run from the bottom up, in blue, green, red order
    for (Uint32 row = 0; row < side; ++row)
        for (Uint32 x = 0; x < side; ++x)
        {
            Uint8* p = &file[54 + (row * side + x) * 3];
            // Row 0 is the lowest, so the first 32 stored rows make the lower half and get blue,
            // the first byte of a pixel. The others set the third byte, red.
            if (row < side / 2)
                p[0] = 0xff;
            else
                p[2] = 0xff;
        }
    return file;
}

// The same picture as 8-bit indices into a palette of blue and red.
std::vector<Uint8> RedOverBluePaletteBmp()
{
    const Uint32 side = 64;
    // Two palette entries of four bytes lie between the headers and the pixels, which therefore
    // start at byte 62. The 64-byte rows again need no padding.
    const Uint32 offset = 54 + 2 * 4;
    std::vector<Uint8> file(offset + side * side, 0);
    auto put32 = [&](size_t at, Uint32 value)
    {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<Uint8>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<Uint32>(file.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    file[26] = 1;
    file[28] = 8;
    put32(34, side * side);
    // States that the palette has two entries. Zero here would mean the full 256, and the pixels
    // would then no longer start where the palette ends.
    put32(46, 2);
    // entries in blue, green, red, reserved order: 0 blue, 1 red
    file[54] = 0xff;
    // The second entry starts at byte 58, and its third byte is red.
    file[58 + 2] = 0xff;
    for (Uint32 row = 0; row < side; ++row)
        for (Uint32 x = 0; x < side; ++x)
            file[offset + row * side + x] = row < side / 2 ? 0 : 1;
    return file;
}

struct sBounds
{
    size_t pixels = 0;
    // The limits start inside out, so the first match sets all four. Without a match the width
    // comes out as -1 - 64 + 1 = -64, so a failed search cannot pass for a small shape.
    Sint32 top = 64, bottom = -1, left = 64, right = -1;
    // Right and bottom are the last matching column and row, not the ones after them, hence the
    // added 1.
    Sint32 Width() const { return right - left + 1; }
    Sint32 Height() const { return bottom - top + 1; }
};

// Within the window's part of the rectangle (left, top, right, bottom; right and bottom
// excluded), the whole window by default.
sBounds Find(const std::vector<Uint32>& image, Uint32 colour, KWRect area = {0, 0, 64, 64})
{
    sBounds found;
    // The area is cut to the 64 x 64 window first, so a rectangle around a marker near the edge
    // cannot index outside the image.
    for (Sint32 y = std::max(area.top, 0); y < std::min(area.bottom, 64); ++y)
        for (Sint32 x = std::max(area.left, 0); x < std::min(area.right, 64); ++x)
            if (PixelNear(image[y * 64 + x], colour))
            {
                ++found.pixels;
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
            }
    return found;
}

// The number icon is green, the picture icon see-through, so that the picture under it shows.
class MarkerLabelPixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(false);
        // A fatal failure inside a helper returns from that helper alone. Without this check the
        // set-up would go on without a driver.
        if (HasFatalFailure())
            return;
        KWSetCOM(&com);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
        AddIcon(kNumberIcon, 0xff00ff00);
        AddIcon(kPictureIcon, 0x00000000);
        ASSERT_TRUE(frameWork.AddSystemService(builder));
        app.settings = &rig.settings;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        // Lighting and fog would alter the colours, which the tests compare with pure red, green,
        // blue and black.
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        ASSERT_TRUE(markers->Init());
        // As a hook of the renderer the manager draws its markers in each rendered frame, so the
        // tests see them through the normal frame path.
        ASSERT_TRUE(rig.render->AddRenderHook(markers.get(), kVYRRenderHookAfterDynamic, 1000));
    }
    void TearDown() override
    {
        // The set-up can stop before the renderer exists, and then there is no hook to remove.
        if (rig.render)
            rig.render->RemoveRenderHook(markers.get());
        markers->Shutdown();
        // The manager is shut down and let go while the renderer and driver are still running,
        // since it has label textures made with them. The rig stops after that.
        markers.Reset();
        rig.Stop();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(builder);
        KWSetCOM(nullptr);
        RendererPixels::TearDown();
    }
    // One ARGB colour over a 4 x 4 image with its smaller levels.
    void AddIcon(Uint32 instance, Uint32 argb)
    {
        cKWRefPtr<cTestTextureImage> image(new cTestTextureImage);
        image->bytes.clear();
        // The levels have sides 4, 2 and 1, which take 64, 16 and 4 bytes. Each pixel is written
        // as blue, green, red, alpha to match the BGRA format set below.
        for (Uint32 side = 4; side >= 1; side /= 2)
            for (Uint32 i = 0; i < side * side; ++i)
                image->bytes.insert(image->bytes.end(),
                                    {static_cast<Uint8>(argb), static_cast<Uint8>(argb >> 8),
                                     static_cast<Uint8>(argb >> 16),
                                     static_cast<Uint8>(argb >> 24)});
        // The levels start at bytes 0, 64 and 80. The pointers are taken once all bytes are in,
        // because a growing vector may move its storage and leave earlier pointers dangling.
        image->levels = {image->bytes.data(), image->bytes.data() + 64, image->bytes.data() + 80};
        image->desc.imageCount = 1;
        image->desc.levels = 3;
        image->desc.width = image->desc.height = image->desc.rowLength = 4;
        image->desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        image->desc.pixelType = kKWGDriverType_UnsignedByte;
        image->desc.pixels = image->levels.data();
        const cKWPersistResourceKey key{kVYRTextureResourceType, kIconGroup, instance};
        image->SetKey(key);
        EXPECT_TRUE(services.resources->AddResourceWithKey(key, image));
    }
    // The picture resource of the instance: 64 x 64, red above blue.
    void AddPicture(Uint32 instance)
    {
        cKWRefPtr<cIKWBitmap> bitmap;
        ASSERT_TRUE(graphics->CreateBitmap(bitmap.AsOutParam()));
        ASSERT_TRUE(bitmap->Create(64, 64, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        const KWRect top{0, 0, 64, 32};
        const KWRect bottom{0, 32, 64, 64};
        // The fills write into the bitmap's pixels, so they are enclosed by a lock and an unlock
        // with the same flag.
        ASSERT_TRUE(bitmap->Lock(kKWWinLockFill));
        bitmap->FillRect(bitmap->MakeColorA(255, 0, 0, 255), &top, nullptr);
        bitmap->FillRect(bitmap->MakeColorA(0, 0, 255, 255), &bottom, nullptr);
        bitmap->Unlock(kKWWinLockFill);
        cKWRefPtr<cTRHBuffer> buffer(new cTRHBuffer(cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        buffer->SetBitmap(bitmap.get());
        // The instance number is the value a test later passes to AddMarker, and the marker's
        // picture is found through it.
        const cKWPersistResourceKey key{kKWImageResourceType, kPictureGroup, instance};
        buffer->SetKey(key);
        ASSERT_TRUE(services.resources->AddResourceWithKey(
            key, static_cast<cKWPersistResourceBase*>(buffer.get())));
    }
    // The first frame fades the markers in fully; the renderer then draws them as its hook.
    std::vector<Uint32> Frame()
    {
        // DrawFrame is called here outside the renderer's own frame, so the view and projection
        // have to be set up beforehand.
        rig.render->UseViewProjection();
        markers->DrawFrame(*rig.render->GetDrawContext(), 1000.0f);
        return rig.Frame(driver.get(), 64, 64);
    }

    cKWCOM com;
    cStartApp app;
    cKWRefPtr<cLabelFontBuilder> builder{new cLabelFontBuilder};
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
    cKWRefPtr<cMarkerObject> object{new cMarkerObject()};
};

} // namespace

TEST_F(MarkerLabelPixels, AUnitNumberShowsInBlackOnItsIconWhereTheMarkerIsPicked)
{
    const Uint32 handle = markers->AddMarker(object, 0, 42, nullptr);
    ASSERT_NE(handle, 0u);
    // The value 42 given to AddMarker reaches the font as decimal text.
    EXPECT_EQ(builder->font.measured, "42");
    EXPECT_EQ(builder->font.ink, 0xff000000u);
    // The font is shared, so the label code has to restore mode 1 after drawing in mode 3.
    EXPECT_EQ(builder->font.modes, (std::vector<Uint32>{3, 1})) << "blended, then as it was";
    const cVYRMarkerRecord* record = markers->FindRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->labelTexture, 0u);
    EXPECT_FLOAT_EQ(record->labelWidth, 16.0f);
    // The font's cells are 16 pixels high but the label shows 14 rows of them, while the width is
    // the full 2 * 8 = 16.
    EXPECT_FLOAT_EQ(record->labelHeight, 14.0f);

    const std::vector<Uint32> image = Frame();
    ASSERT_EQ(image.size(), 64u * 64u);
    EXPECT_EQ(driver->GetError(), 0u);
    // the label's 16 x 14 pixels sit on the centre of the square kept as the marker's place on
    // the screen, where picking looks for it
    const KWRect& square = record->screenRect;
    const Sint32 cx = (square.left + square.right) / 2;
    const Sint32 cy = (square.top + square.bottom) / 2;
    // The search is limited to 24 x 20 pixels around the centre, so the black of the background
    // cannot count as ink.
    const sBounds black = Find(image, 0x000000, {cx - 12, cy - 10, cx + 12, cy + 10});
    // The area holds 480 pixels and the strokes cover about 112, so well over 200 are left for the
    // green icon.
    EXPECT_GT(Find(image, kGreen, {cx - 12, cy - 10, cx + 12, cy + 10}).pixels, 200u)
        << "the icon under the label";
    // two strokes of 4 columns, 8 apart, over the label's 14 rows
    EXPECT_NEAR(black.left, cx - 8, 1);
    // The first stroke covers columns 0 to 3 and the second 8 to 11. The ink is therefore 12 wide,
    // although the label itself measures 16.
    EXPECT_NEAR(black.Width(), 12, 1);
    EXPECT_NEAR(black.top, cy - 7, 1);
    EXPECT_NEAR(black.Height(), 14, 1);
    EXPECT_NEAR(static_cast<double>(black.pixels), 8.0 * 14.0, 20.0);
    // Six columns from the left edge of the ink falls into the gap of columns 4 to 7 between the
    // strokes.
    EXPECT_TRUE(PixelNear(image[cy * 64 + black.left + 6], kGreen))
        << "the cleared part of the label lets the icon through";
}

TEST_F(MarkerLabelPixels, ALongNumberGetsALargerSquareAndKeepsItsWholeWidth)
{
    // six digits are 48 pixels wide: a 64-pixel square, of which 48 columns show
    const Uint32 handle = markers->AddMarker(object, 1, 123456, nullptr);
    const cVYRMarkerRecord* record = markers->FindRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->labelWidth, 48.0f);
    // The quad's texture coordinates must stop where the text does: 48 / 64 = 0.75 across and 16 /
    // 64 = 0.25 down. Running to 1 would squeeze the text and show the empty rest of the texture.
    EXPECT_NEAR(record->labelQuad[2][3], 48.0f / 64.0f, 1e-6);
    EXPECT_NEAR(record->labelQuad[2][4], 16.0f / 64.0f, 1e-6);
    const std::vector<Uint32> image = Frame();
    const Sint32 cx = (record->screenRect.left + record->screenRect.right) / 2;
    const Sint32 cy = (record->screenRect.top + record->screenRect.bottom) / 2;
    // strokes start every 8 columns from the label's left edge, 24 left of the centre
    const struct
    {
        // Offset from the centre. The strokes cover -24 to -21, -16 to -13 and -8 to -5, so -23
        // and -21 are black and -19 lies in a gap; -25 is just outside the label.
        Sint32 column;
        bool black;
    } columns[] = {{-25, false}, {-23, true},  {-21, true}, {-19, false},
                   {-15, true},  {-11, false}, {-7, true},  {-3, false}};
    for (const auto& c : columns)
        EXPECT_EQ(PixelNear(image[cy * 64 + cx + c.column], 0x000000), c.black) << c.column;
}

TEST_F(MarkerLabelPixels, AResidentsPictureShowsUprightAtHalfItsSize)
{
    AddPicture(kResidentPicture);
    const Uint32 handle = markers->AddMarker(object, 3, kResidentPicture, nullptr);
    const cVYRMarkerRecord* record = markers->FindRecord(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->labelTexture, 0u);
    const std::vector<Uint32> image = Frame();
    ASSERT_EQ(image.size(), 64u * 64u);
    EXPECT_EQ(driver->GetError(), 0u);
    const Sint32 cx = (record->screenRect.left + record->screenRect.right) / 2;
    const Sint32 cy = (record->screenRect.top + record->screenRect.bottom) / 2;
    // the 32 x 32 label on the square's centre, the window cutting its right and bottom
    const sBounds red = Find(image, kRed);
    const sBounds blue = Find(image, kBlue);
    // The 64-pixel picture appears 32 pixels high, from cy - 16 to cy + 15. Red has to fill the
    // upper half and blue begin at cy; a picture drawn upside down would swap them.
    EXPECT_NEAR(red.top, cy - 16, 1) << "the picture's top row at the top";
    EXPECT_NEAR(red.bottom, cy - 1, 1);
    EXPECT_NEAR(blue.top, cy, 1);
    EXPECT_NEAR(red.left, cx - 16, 1);
    EXPECT_NEAR(blue.left, cx - 16, 1);
    // The label would end at cx + 15, but the window's last column is 63, so the smaller of the
    // two is expected. Blue's lower edge goes unchecked because the window cuts it off too.
    EXPECT_NEAR(red.right, std::min(cx + 15, 63), 1);
}

TEST_F(MarkerLabelPixels, APictureNamedByAScriptIsReadOnlyFromBelowTheGamesFolder)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    const fs::path root =
        fs::temp_directory_path() / ("marker-pictures-" + std::to_string(getpid()));
    fs::create_directories(root / "game");
    const std::vector<Uint8> bmp = RedOverBlueBmp();
    const std::vector<Uint8> palette = RedOverBluePaletteBmp();
    // The pairs hold pointers to the two pictures, which avoids copying them; both vectors outlive
    // the loop.
    for (const auto& [at, bytes] :
         {std::pair{root / "outside.bmp", &bmp}, std::pair{root / "game" / "resident.bmp", &bmp},
          std::pair{root / "game" / "palette.bmp", &palette}})
    {
        std::FILE* file = std::fopen(at.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes->data(), 1, bytes->size(), file);
        std::fclose(file);
    }
    const fs::path before = fs::current_path();
    // The working directory stands for the game's folder, and relative names are resolved from it.
    // It belongs to the whole process, so the old one is kept and restored at the end.
    fs::current_path(root / "game");
    // This file exists and holds a valid picture. If a name leading to it shows nothing, the path
    // was refused and not merely missing.
    const std::string outside = (root / "outside.bmp").string();
    struct sCase
    {
        std::string name;
        // Names inside the folder are shown. A step up with either kind of slash, an absolute
        // path, a drive prefix, an empty name and a missing file are not.
        bool shown;
    } const cases[] = {
        {"resident.bmp", true},
        {"./resident.bmp", true},
        // A palette picture shows in its palette's colours.
        {"palette.bmp", true},
        {"../outside.bmp", false},
        {"..\\outside.bmp", false},
        {outside, false},
        {"C:resident.bmp", false},
        {"", false},
        {"missing.bmp", false},
    };
    for (const sCase& c : cases)
    {
        const Uint32 handle = markers->AddMarker(object, 3, 0, c.name.c_str());
        // A refused picture does not refuse the marker: it is still added, just without a label
        // texture.
        ASSERT_NE(handle, 0u) << c.name;
        const std::vector<Uint32> frame = Frame();
        // More than 200 matching pixels are asked for, so a few stray ones at the edges of the
        // marker do not count as a picture.
        EXPECT_EQ(Find(frame, kRed).pixels > 200, c.shown) << c.name;
        EXPECT_EQ(Find(frame, kBlue).pixels > 200, c.shown) << c.name;
        EXPECT_EQ(markers->FindRecord(handle)->labelTexture != 0, c.shown) << c.name;
        // Each marker is removed before the next case, or a picture shown earlier would still be
        // found in the next frame.
        markers->RemoveMarker(handle, true);
    }
    // The test steps out of the temporary folder before deleting it.
    fs::current_path(before);
    fs::remove_all(root);
}

TEST_F(MarkerLabelPixels, LabelTexturesAreMadeAgainWhenTheDriverLosesItsTextures)
{
    AddPicture(kResidentPicture);
    // One label of each kind is made, because a number is drawn again with the font and a picture
    // is read again from its resource.
    const Uint32 numbered = markers->AddMarker(object, 0, 7, nullptr);
    const Uint32 pictured = markers->AddMarker(object, 3, kResidentPicture, nullptr);
    cKWRefPtr<cKWMessage> restore(new cKWMessage);
    restore->SetType(kPGLMessage_RestoreTextures);
    services.messages->Send(restore);
    for (const Uint32 handle : {numbered, pictured})
    {
        // The texture is read from the record after the message, since the new one may have
        // another name than the old.
        const Uint32 now = markers->FindRecord(handle)->labelTexture;
        EXPECT_NE(now, 0u);
        // A name other than zero could be a stale leftover, so the driver is asked whether it is a
        // texture now.
        EXPECT_TRUE(driver->IsTexture(now));
    }
    // A texture may exist and still be empty; finding red in a drawn frame shows that the
    // picture's pixels were loaded again.
    const sBounds red = Find(Frame(), kRed);
    EXPECT_GT(red.pixels, 200u);
}
