// A signpost with a word on it, drawn by the city renderer over an offscreen window while the
// view shows it: its frame from the texture manager, its characters from the text texture cache.

#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"

#include "city/cVYRSignpostOccupant.h"
#include "render/text/cVYRTextTextureCache.h"
#include "render/view/cVYRViewTransform.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

constexpr Uint32 kSignPixelsFrame = 0xd02020;
constexpr Uint32 kSignPixelsCharWidth = 8;

bool SignPixelNear(Uint32 pixel, Uint32 colour, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(pixel >> shift & 0xff) -
                     static_cast<int>(colour >> shift & 0xff)) > tolerance)
            return false;
    return true;
}

// Every character 8 pixels wide and 16 high, drawn as a bar over the left half of its cell.
class cSignBarFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    Uint32 GetRenderMode() override { return 1; }
    void SetRenderMode(Uint32) override {}
    Uint32 GetTextWidth(const void*, Uint32 length) override
    {
        return kSignPixelsCharWidth * length;
    }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 16; }
    bool DrawText(cIKWBitmap* surface, Sint32 x, Sint32 y, const void*, Uint32, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        const KWRect bar{x, y, x + static_cast<Sint32>(kSignPixelsCharWidth / 2), y + 16};
        return surface->FillRect(color, &bar, nullptr);
    }

    Uint32 refCount = 1;
};

class cSignFontBuilder : public cWinBuilderServiceStandIn
{
public:
    cIKWFont* GetFontStyle(Uint32 id) override
    {
        return id == cVYRSignpostOccupant::kTextFont ? &font : nullptr;
    }
    cSignBarFont font;
};

// Lighting and fog off, so that the colours arrive as the sign gives them; the frame pieces are
// all of one red texture.
class SignpostPixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        StartDriver(false);
        if (HasFatalFailure())
            return;
        // The side edges share the top and bottom edges' textures.
        for (Uint32 piece = 0; piece < 6; ++piece)
            AddFrameImage(cVYRSignpostOccupant::kFrameTextures[piece]);
        for (Uint32 piece = 8; piece < cVYRSignpostOccupant::kFramePieces; ++piece)
            AddFrameImage(cVYRSignpostOccupant::kFrameTextures[piece]);
        ASSERT_TRUE(frameWork.AddSystemService(builder));
        ASSERT_TRUE(cache->Init());
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        rig.render->SetLightingEnabled(false);
        rig.render->SetFogEnabled(false);
        // Nor does the driver's own light add to the vertex colours.
        cIKWGDriverLighting* lights = nullptr;
        ASSERT_TRUE(KWQuery(driver.get(), kKWGDriverLightingIID, &lights));
        const float black[4] = {0, 0, 0, 1};
        lights->SetLightColor(0, nullptr, black, black);
        lights->Release();
    }
    void TearDown() override
    {
        if (sign)
            sign->Shutdown();
        sign.Reset();
        rig.Stop();
        cache->Shutdown();
        frameWork.RemoveIdleService(cache);
        frameWork.RemoveSystemService(cache);
        cache.Reset();
        frameWork.RemoveSystemService(builder);
        RendererPixels::TearDown();
    }
    // A red image of 4 x 4 pixels with its smaller levels, as the texture manager reads it.
    void AddFrameImage(Uint32 instance)
    {
        cKWRefPtr<cTestTextureImage> image(new cTestTextureImage);
        image->bytes.clear();
        for (Uint32 side = 4; side >= 1; side /= 2)
            for (Uint32 i = 0; i < side * side; ++i)
                image->bytes.insert(image->bytes.end(),
                                    {kSignPixelsFrame & 0xff, kSignPixelsFrame >> 8 & 0xff,
                                     kSignPixelsFrame >> 16 & 0xff, 0xff});
        image->levels = {image->bytes.data(), image->bytes.data() + 64, image->bytes.data() + 80};
        image->desc.imageCount = 1;
        image->desc.levels = 3;
        image->desc.width = image->desc.height = image->desc.rowLength = 4;
        image->desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        image->desc.pixelType = kKWGDriverType_UnsignedByte;
        image->desc.pixels = image->levels.data();
        const cKWPersistResourceKey key{kVYRTextureResourceType,
                                        cVYRSignpostOccupant::kFrameTextureGroup, instance};
        image->SetKey(key);
        EXPECT_TRUE(services.resources->AddResourceWithKey(key, image));
    }
    std::vector<Uint32> Frame(bool whole = true) { return rig.Frame(driver.get(), 64, 64, whole); }
    // A sign whose foot stands on the ground under the window pixel.
    void PlantUnder(Sint32 x, Sint32 y, const char* text)
    {
        Vec3 ground;
        ASSERT_TRUE(rig.render->GetViewTransform()->ScreenToGround(x, y, ground));
        sign = new cVYRSignpostOccupant();
        sign->SetPosition(ground.x, 0.0f, ground.z);
        sign->Init();
        sign->SetText(cPXString(text));
        sign->SetFlags(kVYROccupantFlagShown);
    }
    struct sCount
    {
        size_t pixels = 0;
        Sint32 top = 64, bottom = -1, left = 64, right = -1;
    };
    static sCount CountNear(const std::vector<Uint32>& image, Uint32 colour, int tolerance)
    {
        sCount count;
        for (Sint32 y = 0; y < 64; ++y)
            for (Sint32 x = 0; x < 64; ++x)
                if (SignPixelNear(image[y * 64 + x], colour, tolerance))
                {
                    ++count.pixels;
                    count.top = std::min(count.top, y);
                    count.bottom = std::max(count.bottom, y);
                    count.left = std::min(count.left, x);
                    count.right = std::max(count.right, x);
                }
        return count;
    }

    cKWRefPtr<cSignFontBuilder> builder{new cSignFontBuilder};
    cKWRefPtr<cVYRTextTextureCache> cache{new cVYRTextTextureCache};
    cKWRefPtr<cVYRSignpostOccupant> sign;
};

} // namespace

TEST_F(SignpostPixels, AShownSignStandsOverItsFootWithItsWordAndCursorInsideTheFrame)
{
    const std::vector<Uint32> empty = Frame();
    ASSERT_EQ(empty.size(), 64u * 64u);
    PlantUnder(32, 60, "Hill");
    ASSERT_TRUE(sign->TestFlags(kVYROccupantFlagShown));
    ASSERT_EQ(sign->GetTextBlockCount(), 4u) << "a character texture each";
    std::vector<Uint32> shown = Frame();
    ASSERT_EQ(shown.size(), 64u * 64u);
    EXPECT_EQ(driver->GetError(), 0u);

    // The word's characters, drawn in the shade that darkens them, lie within its four quads
    // of 8 pixels at 0.75 across the text area.
    const sCount word = CountNear(shown, 0x4f576b, 8);
    const sCount frame = CountNear(shown, kSignPixelsFrame, 24);
    EXPECT_LE(word.right - word.left + 1, 25) << "four characters of 8 pixels at 0.75";
    EXPECT_GE(word.right - word.left + 1, 16) << "four characters of 8 pixels at 0.75";
    EXPECT_GT(frame.pixels, word.pixels) << "the frame and the post";
    // The word lies within the frame, the post reaching down from it to the foot on the
    // planted point.
    EXPECT_LT(frame.top, word.top);
    EXPECT_LT(frame.left, word.left);
    EXPECT_GT(frame.right, word.right);
    EXPECT_GT(frame.bottom, word.bottom + 8);
    EXPECT_NEAR(frame.bottom, 60, 2);
    EXPECT_NEAR((frame.left + frame.right) / 2.0, 32, 2) << "centred over it";
    for (Uint32 at : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(shown[at], empty[at]) << at;

    // A pick finds the sign on its board and its post, and not beside them.
    const struct
    {
        Sint32 x, y;
        bool hit;
    } kPicks[] = {
        {(word.left + word.right) / 2, (word.top + word.bottom) / 2, true},
        {32, (word.bottom + 60) / 2, true},
        {frame.left - 4, (word.top + word.bottom) / 2, false},
        {frame.right + 4, (word.top + word.bottom) / 2, false},
        {frame.left + 1, 56, false},
        {32, 63, false},
    };
    for (const auto& pick : kPicks)
    {
        cKWRefPtr<cIVYRModelDrawable> picked;
        rig.render->PickObjectAtScreen(pick.x, pick.y, nullptr, picked);
        EXPECT_EQ(picked.get() == static_cast<cIVYRModelDrawable*>(sign.get()), pick.hit)
            << pick.x << " " << pick.y;
    }

    // Editing widens the text area past the word, highlighted nearly white, with the cursor
    // in its colour 2 pixels after the word.
    sign->SetEditing(true);
    shown = Frame();
    const sCount pale = CountNear(shown, 0xf0f0f0, 0x30);
    const sCount cursor = CountNear(shown, 0x6a554e, 12);
    const sCount editedWord = CountNear(shown, 0x4f576b, 8);
    EXPECT_NEAR(editedWord.right - editedWord.left, word.right - word.left, 1);
    EXPECT_GT(pale.pixels, 0u);
    EXPECT_GT(pale.right, editedWord.right + 2) << "the highlight reaches past the word";
    EXPECT_GT(cursor.pixels, 0u);
    EXPECT_GT(cursor.left, editedWord.right);
    EXPECT_LT(cursor.right, frame.right);

    // Hidden, the sign leaves the view.
    sign->ClearFlags(kVYROccupantFlagShown);
    EXPECT_EQ(Frame(), empty);
}

// Enter as the sign tool takes it: editing ends, the sign stays current and highlighted for the
// moment, then is let go. The frames after, kept up without a whole redraw, show no highlight.
TEST_F(SignpostPixels, ASignLetGoAfterEditingLosesItsHighlight)
{
    PlantUnder(32, 60, "Hill");
    sign->SetEditing(true);
    Frame();
    const std::vector<Uint32> edited = Frame(false);
    EXPECT_GT(CountNear(edited, 0xf0f0f0, 0x30).pixels, 8u) << "highlighted while editing";
    sign->SetEditing(false);
    sign->SetHighlight(true);
    sign->SetHighlight(false);
    std::vector<Uint32> after;
    for (int frame = 0; frame < 8; ++frame)
        after = Frame(false);
    EXPECT_EQ(CountNear(after, 0xf0f0f0, 0x30).pixels, 0u) << "the highlight left on the board";
    EXPECT_EQ(after, Frame()) << "as a whole redraw draws it";
}
