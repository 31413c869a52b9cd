/*
 * Runs SwapBuffers against a presenter that lives in memory, so that both the copied bytes and the
 * rectangles shown can be compared. Enter must come first: it installs the presenter and a frame
 * of the same size, after which tests write pixels through Row or restore a saved region. The
 * frame is tracked in 16 x 16 tiles with one word each. A tile whose word is zero is shown on
 * every swap, while a restored tile is skipped if its signature matches what was shown last.
 */
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/cIKWSoftPresenter.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct SwShownRect
{
    Sint32 x, y, width, height;
    // Lets whole lists of rectangles be compared in one expectation, order included.
    bool operator==(const SwShownRect&) const = default;
};

// A presenter over memory of its own that keeps the rectangles it was asked to show.
class SwKeepingPresenter : public cIKWSoftPresenter, public cPXRefCounted
{
public:
    SwKeepingPresenter(Uint32 w, Uint32 h, Uint32 bits, Uint32 green)
        : width(w), height(h), bitsPerPixel(bits), greenMask(green),
          pixels(std::size_t(w) * h * (bits / 8), 0)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // Both bases declare the counting calls, so these overrides send the interface's calls to the
    // one shared count.
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }
    bool Init() override { return true; }
    void Shutdown() override {}
    void DisableFlipping() override {}
    bool EnumerateModes() override { return true; }
    Uint32 GetModeCount() const override { return 0; }
    void GetMode(Uint32, GDriverDisplayMode*) const override {}
    void* GetDirectDraw() const override { return nullptr; }
    Uint32 Create(sPXWindow*, Uint32, Uint32, Uint32, bool) override { return 0; }
    void Destroy() override {}
    bool IsCreated() const override { return true; }
    bool IsFlipping() const override { return false; }
    Uint32 GetBufferCount() const override { return 1; }
    bool Lock(KWSoftSurfaceLock* out) override
    {
        // On failure the output record is left unfilled and the driver has no surface to copy to.
        if (failLock)
            return false;
        out->bits = pixels.data();
        // Rows are packed without padding: 40 pixels at 32 bits give 160 bytes, the figure the
        // tests use to find a pixel.
        out->pitch = static_cast<Sint32>(width * bitsPerPixel / 8);
        out->width = width;
        out->height = height;
        out->bitsPerPixel = bitsPerPixel;
        out->greenMask = greenMask;
        return true;
    }
    void Unlock() override {}
    bool RealizePalette(bool) override { return false; }
    bool Restore() override { return true; }
    bool Present(Sint32 x, Sint32 y, Sint32 w, Sint32 h) override
    {
        shown.push_back({x, y, w, h});
        return true;
    }
    // Records nothing, so a frame shown by this route would leave the list of rectangles empty.
    bool PresentAll() override { return true; }

    Uint32 width, height, bitsPerPixel, greenMask;
    std::vector<Uint8> pixels;
    std::vector<SwShownRect> shown;
    bool failLock = false;
};

class SwPresentFixture : public ::testing::Test
{
protected:
    void Enter(Uint32 w, Uint32 h, Uint32 bits, Uint32 green)
    {
        // A second call points the fixture at a new presenter with blank pixels and an empty list,
        // so results of the earlier one must be read before it.
        presenter = new SwKeepingPresenter(w, h, bits, green);
        driver.UsePresenter(presenter);
        driver.SetupMemoryFrame(w, h);
    }

    Uint32* Row(int y) const
    {
        // The pitch is in bytes, so it is added before the cast to pixels.
        return reinterpret_cast<Uint32*>(driver.GetColourBase() +
                                         std::size_t(driver.GetColourPitch()) * y);
    }

    cKWGDriverSoftware driver{false};
    SwKeepingPresenter* presenter = nullptr;
};

TEST_F(SwPresentFixture, TilesOfWordZeroAreShownEveryFrame)
{
    Enter(40, 20, 32, 0xff00);
    // The last pixel of the frame, inside the corner tile that is cut to 8 x 4.
    Row(19)[39] = 0xFF123456u;
    driver.SwapBuffers();
    // Three tiles by two, the last ones cut to the frame.
    const std::vector<SwShownRect> all = {{0, 0, 40, 16}, {0, 16, 40, 4}};
    EXPECT_EQ(presenter->shown, all);
    Uint32 copied = 0;
    // 19 * 160 + 39 * 4 = 3196, the last four bytes of the 3200-byte surface.
    std::memcpy(&copied, presenter->pixels.data() + 19 * 160 + 39 * 4, 4);
    EXPECT_EQ(copied, 0xFF123456u);
    presenter->shown.clear();
    driver.SwapBuffers();
    EXPECT_EQ(presenter->shown, all);
    EXPECT_EQ(driver.tileWords, std::vector<Uint32>(6, 0));
}

TEST_F(SwPresentFixture, RestoredTilesWithTheSameSignatureAreSkipped)
{
    Enter(48, 32, 32, 0xff00);
    const Uint32 region = driver.CreateBufferRegion(0);
    ASSERT_TRUE(driver.SaveBufferRegion(region, 0, 0, 48, 32, 0, 0));
    ASSERT_TRUE(driver.RestoreBufferRegion(region, 0, 0, 48, 32, 0, 0));
    driver.SwapBuffers();
    // Nothing had been shown before, so the six tiles all go out, joined into one rectangle for
    // each of the two tile rows.
    EXPECT_EQ(presenter->shown.size(), 2u);
    presenter->shown.clear();
    // Restored again unchanged: nothing to show, except the tile drawn over.
    ASSERT_TRUE(driver.RestoreBufferRegion(region, 0, 0, 48, 32, 0, 0));
    driver.SwapBuffers();
    EXPECT_TRUE(presenter->shown.empty());
    // Pixel (20, 20) falls in tile column 20 / 16 = 1 and row 1, hence the single rectangle at
    // (16, 16).
    driver.MarkTilesDrawn(20, 20, 1, 1);
    driver.SwapBuffers();
    const std::vector<SwShownRect> one = {{16, 16, 16, 16}};
    EXPECT_EQ(presenter->shown, one);
}

TEST_F(SwPresentFixture, SixteenBitOutputIsDithered)
{
    Enter(8, 4, 16, 0x07e0);
    // Two equal greys side by side, so a difference in the output can come only from the column.
    Row(0)[0] = 0xFF808080u;
    Row(0)[1] = 0xFF808080u;
    driver.SwapBuffers();
    Uint16 first = 0, second = 0;
    std::memcpy(&first, presenter->pixels.data(), 2);
    std::memcpy(&second, presenter->pixels.data() + 2, 2);
    // 0x80 becomes 16, 32, 16 in 5-6-5, which is 0x8410. In the next column the dither lifts green
    // to 33, giving 0x8430.
    EXPECT_EQ(first, 0x8410u);
    EXPECT_EQ(second, 0x8430u);

    // 5-5-5 surfaces take five bits of green; saturation keeps white white.
    Enter(8, 4, 16, 0x03e0);
    Row(0)[0] = 0xFFFFFFFFu;
    Row(0)[1] = 0xFF808080u;
    driver.SwapBuffers();
    std::memcpy(&first, presenter->pixels.data(), 2);
    std::memcpy(&second, presenter->pixels.data() + 2, 2);
    EXPECT_EQ(first, 0x7FFFu);
    // The same grey in the same column now stays at 16 in each field: a five-bit step spans 8
    // levels, where a six-bit step spans 4.
    EXPECT_EQ(second, 0x4210u);
}

TEST_F(SwPresentFixture, AFailedLockForgetsWhatWasShown)
{
    Enter(32, 16, 32, 0xff00);
    const Uint32 region = driver.CreateBufferRegion(0);
    ASSERT_TRUE(driver.SaveBufferRegion(region, 0, 0, 32, 16, 0, 0));
    ASSERT_TRUE(driver.RestoreBufferRegion(region, 0, 0, 32, 16, 0, 0));
    driver.SwapBuffers();
    presenter->failLock = true;
    driver.SwapBuffers();
    // A 32 x 16 frame has two tiles. Zeroed words match no signature, so the next swap that gets a
    // lock shows both tiles again.
    EXPECT_EQ(driver.GetPresentation().presentedTileWords[0], std::vector<Uint32>(2, 0));
}

} // namespace
