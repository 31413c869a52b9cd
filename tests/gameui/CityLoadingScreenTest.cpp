#include "gameui/panels/cVYRCityLoadingScreen.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

cKWRefPtr<cKWBitmap> Filled(Uint32 width, Uint32 height, Uint32 pixel)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Lock(kKWBitmapLockWrite);
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            image->SetPixel(x, y, pixel);
    image->Unlock(kKWBitmapLockWrite);
    return image;
}

Uint32 Rgb(Uint32 pixel)
{
    return pixel & 0xffffff;
}

// The screen with its tips and clock under the test's hand.
class cProbeLoadingScreen final : public cVYRCityLoadingScreen
{
public:
    using cVYRCityLoadingScreen::cVYRCityLoadingScreen;
    std::vector<std::string> tips;
    Uint64 now = 50000;
    int presents = 0;

protected:
    Uint64 _Milliseconds() override { return now; }
    void _ReadTips(std::vector<cPXString>& out) override
    {
        for (const std::string& tip : tips)
            out.emplace_back(tip.c_str());
    }
    void _Present() override { ++presents; }
};

TEST(CityLoadingScreenBlend, ChannelsFollowTheCoverageAndWrapLikeBytes)
{
    struct sCase
    {
        Uint32 destination, picture, mask, expected;
    };
    const sCase cases[] = {
        {0x00ff8040, 0x00102030, 0x00, 0x00ff8040}, // no coverage: untouched
        {0x00ff8040, 0x00102030, 0xff, 0x00102030}, // full coverage: the picture
        // inv 127: ((255*127+128)>>8) + 0x10 = 127 + 16, ((128*127+128)>>8) + 0x20 = 64 + 32
        {0x00ff8040, 0x00102030, 0x180, 0x008f6050},
        // the sums wrap past 255: 253 + 255
        {0x00ffffff, 0x00ffffff, 0x01, 0x00fcfcfc},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> surface = Filled(2, 2, c.destination);
        cKWRefPtr<cKWBitmap> picture = Filled(1, 1, c.picture);
        cKWRefPtr<cKWBitmap> mask = Filled(1, 1, c.mask);
        cVYRCityLoadingScreen::BlendPictureWithMask(*surface, *picture, *mask, 1, 1);
        EXPECT_EQ(Rgb(surface->GetPixel(1, 1)), c.expected) << std::hex << c.mask;
        EXPECT_EQ(Rgb(surface->GetPixel(0, 0)), Rgb(c.destination));
    }
}

TEST(CityLoadingScreenBlend, ClipsAgainstTheSurfaceThePictureAndASmallerMask)
{
    // A 64 x 64 picture with a 32 x 32 mask: only the masked quarter is read and drawn.
    cKWRefPtr<cKWBitmap> surface = Filled(100, 100, 0x00000000);
    cKWRefPtr<cKWBitmap> picture = Filled(64, 64, 0x00112233);
    cKWRefPtr<cKWBitmap> mask = Filled(32, 32, 0x000000ff);
    cVYRCityLoadingScreen::BlendPictureWithMask(*surface, *picture, *mask, 10, 10);
    EXPECT_EQ(Rgb(surface->GetPixel(10, 10)), 0x112233u);
    EXPECT_EQ(Rgb(surface->GetPixel(41, 41)), 0x112233u);
    EXPECT_EQ(Rgb(surface->GetPixel(42, 20)), 0u);
    EXPECT_EQ(Rgb(surface->GetPixel(20, 42)), 0u);

    // Off every side: what is cut from the destination is cut from the source.
    struct sCase
    {
        Sint32 left, top;
        Uint32 x, y;
        bool drawn;
    };
    const sCase cases[] = {{-30, -30, 1, 1, true}, {-30, -30, 2, 2, false}, {90, 90, 99, 99, true},
                           {98, -31, 99, 0, true}, {-64, 0, 0, 0, false},   {100, 0, 99, 0, false}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWBitmap> target = Filled(100, 100, 0);
        cKWRefPtr<cKWBitmap> square = Filled(32, 32, 0x00445566);
        cKWRefPtr<cKWBitmap> cover = Filled(32, 32, 0xff);
        cVYRCityLoadingScreen::BlendPictureWithMask(*target, *square, *cover, c.left, c.top);
        EXPECT_EQ(Rgb(target->GetPixel(c.x, c.y)), c.drawn ? 0x445566u : 0u)
            << c.left << "," << c.top;
    }
}

TEST(CityLoadingScreen, DefaultPicturesByVariantAndSizeClass)
{
    struct sCase
    {
        Uint32 variant, size, picture, mask;
    };
    const sCase cases[] = {{0, 0, 0x6a231946, 0x6a231947},
                           {0, 2, 0x0a2312d9, 0x0a2312d8},
                           {1, 1, 0x6a6ca6df, 0x6a6ca6de},
                           {1, 2, 0x0a6cab89, 0x0a6cab88}};
    for (const sCase& c : cases)
    {
        Uint32 picture = 0, mask = 0;
        cVYRCityLoadingScreen::GetDefaultPictureInstances(c.variant, c.size, picture, mask);
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(mask, c.mask);
    }
}

TEST(CityLoadingScreen, TipsComeOnceEachASecondApartAndAStatusEmptiesTheTipLine)
{
    cKWRefPtr<cProbeLoadingScreen> screen(new cProbeLoadingScreen(KWRect{0, 0, 320, 200}, false));
    screen->tips = {"one", "two", "three"};
    screen->SetShuffleSeed(7);
    screen->Show();
    ASSERT_TRUE(screen->IsActive());
    ASSERT_NE(screen->GetSurface(), nullptr);

    const cPXString none;
    std::vector<std::string> shown;
    screen->Update(1, none);
    shown.push_back(screen->GetLine(1).ToChar());
    screen->now += 999;
    screen->Update(1, none);
    EXPECT_EQ(shown.back(), screen->GetLine(1).ToChar()) << "not yet a second";
    for (int i = 0; i < 3; ++i)
    {
        screen->now += 1000;
        screen->Update(1, none);
        if (shown.back() != screen->GetLine(1).ToChar())
            shown.push_back(screen->GetLine(1).ToChar());
    }
    std::vector<std::string> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"one", "three", "two"}));
    EXPECT_STREQ(screen->GetLine(1).ToChar(), shown.back().c_str()) << "the last tip stays";

    screen->Update(0, cPXString("Loading"));
    EXPECT_STREQ(screen->GetLine(0).ToChar(), "Loading");
    EXPECT_STREQ(screen->GetLine(1).ToChar(), "");
    EXPECT_GT(screen->presents, 0);

    screen->Hide();
    screen->Hide();
    EXPECT_FALSE(screen->IsActive());
}

TEST(CityLoadingScreen, TheSameSeedShufflesTheSameWayAndAStatusCallStillTakesADueTip)
{
    auto order = [](Uint32 seed)
    {
        cKWRefPtr<cProbeLoadingScreen> screen(new cProbeLoadingScreen(KWRect{0, 0, 64, 64}, false));
        screen->tips = {"a", "b", "c", "d", "e"};
        screen->SetShuffleSeed(seed);
        screen->Show();
        std::string seen;
        // The first tip falls due in a status call and is emptied with the tip line.
        screen->Update(0, cPXString("stage"));
        EXPECT_STREQ(screen->GetLine(1).ToChar(), "");
        EXPECT_EQ(screen->GetTipsLeft(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            // A status emptied the tip line: the next call takes the next tip at once.
            screen->Update(1, cPXString());
            seen += screen->GetLine(1).ToChar();
            screen->Update(0, cPXString("stage"));
            EXPECT_STREQ(screen->GetLine(1).ToChar(), "");
        }
        EXPECT_EQ(screen->GetTipsLeft(), 0u);
        return seen;
    };
    const std::string first = order(11);
    EXPECT_EQ(first, order(11));
    std::string sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each tip once";
    EXPECT_EQ(sorted.size(), 4u);
}

} // namespace
