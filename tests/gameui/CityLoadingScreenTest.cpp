#include "city/cVYRCity.h"
#include "framework/cKWMessage.h"
#include "gameui/panels/cVYRCityLoadingScreen.h"
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/cKWFont.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Within two steps in every channel: blended text lands a step short of its colour.
bool Near(Uint32 rgb, Uint32 colour)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((rgb >> shift) & 0xff) - int((colour >> shift) & 0xff)) > 2)
            return false;
    return true;
}

// DejaVu Sans at a size, opened, with one reference for the caller.
cKWRefPtr<cIKWFont> LoadingFont(Uint32 size)
{
    cKWRefPtr<cKWFont> font(new cKWFont);
    font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    font->SetSize(size);
    font->SetEncoding(8);
    font->SetRenderMode(3);
    return font->Open() ? cKWRefPtr<cIKWFont>(font.get()) : cKWRefPtr<cIKWFont>();
}

constexpr Uint32 kProbeBackground = 0x4a2805ff;
constexpr Uint32 kProbeBackgroundRgb = 0x203040;
constexpr Uint32 kProbePictureRgb = 0xc00000;
constexpr Uint32 kProbePictureWidth = 40;
constexpr Uint32 kProbePictureHeight = 20;

// The screen with its tips, clock, text styles and pictures under the test's hand: the real
// font engine draws its lines; the background is one colour, the small-city pictures a red
// rectangle fully covered by its mask.
class cProbeLoadingScreen final : public cVYRCityLoadingScreen
{
public:
    using cVYRCityLoadingScreen::cVYRCityLoadingScreen;
    std::vector<std::string> tips;
    Uint64 now = 50000;
    int presents = 0;
    int prepares = 0;
    bool withStyles = true;
    bool withBackground = true;
    bool withCityPictures = true;
    cKWRefPtr<cIKWFont> tipFont = LoadingFont(10);
    cKWRefPtr<cIKWFont> statusFont = LoadingFont(12);
    // A copy of the surface as each present found it.
    cKWRefPtr<cKWBitmap> shown;
    // The picture the city's save file holds, fully covered by its mask; none asks the region.
    cKWRefPtr<cKWBitmap> savedPicture;
    bool useRegion = false;
    std::vector<std::string> savedLookups;

protected:
    Uint64 _Milliseconds() override { return now; }
    void _ReadTips(std::vector<cPXString>& out) override
    {
        for (const std::string& tip : tips)
            out.emplace_back(tip.c_str());
    }
    cKWRefPtr<cIKWFont> _GetTextStyle(Uint32 id) override
    {
        if (!withStyles)
            return {};
        return id == 0x4a9c7970 ? statusFont : id == 0x0a9c7973 ? tipFont : cKWRefPtr<cIKWFont>();
    }
    cKWRefPtr<cIKWBitmap> _LoadPicture(Uint32 instance) override;
    bool _LoadCityPictures(const cIKWString& cityName, cKWRefPtr<cIKWBitmap>& picture,
                           cKWRefPtr<cIKWBitmap>& mask) override
    {
        savedLookups.emplace_back(cPXString(cityName).c_str());
        if (!savedPicture)
            return useRegion && cVYRCityLoadingScreen::_LoadCityPictures(cityName, picture, mask);
        picture = cKWRefPtr<cIKWBitmap>(savedPicture.get());
        mask = cKWRefPtr<cIKWBitmap>(
            Filled(savedPicture->GetWidth(), savedPicture->GetHeight(), 0xff).get());
        return true;
    }
    void _PrepareScreen() override { ++prepares; }
    void _Present() override;
};

cKWRefPtr<cIKWBitmap> cProbeLoadingScreen::_LoadPicture(Uint32 instance)
{
    if (instance == kProbeBackground)
        return withBackground ? cKWRefPtr<cIKWBitmap>(Filled(1, 1, kProbeBackgroundRgb).get())
                              : cKWRefPtr<cIKWBitmap>();
    Uint32 picture = 0, mask = 0;
    GetDefaultPictureInstances(0, 0, picture, mask);
    if (!withCityPictures || (instance != picture && instance != mask))
        return {};
    return cKWRefPtr<cIKWBitmap>(
        Filled(kProbePictureWidth, kProbePictureHeight, instance == picture ? kProbePictureRgb : 0xff)
            .get());
}

void cProbeLoadingScreen::_Present()
{
    ++presents;
    cIKWBitmap* surface = GetSurface();
    if (!surface)
        return;
    shown = Filled(surface->GetWidth(), surface->GetHeight(), 0);
    for (Uint32 y = 0; y < surface->GetHeight(); ++y)
        for (Uint32 x = 0; x < surface->GetWidth(); ++x)
            shown->SetPixel(x, y, surface->GetPixel(x, y));
}

// The city is about to be set up: the screen takes its pictures.
void SendPreCityInit(cVYRCityLoadingScreen& screen)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(0x26d31ec0);
    EXPECT_TRUE(screen.DoMessage(message.get()));
}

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
    SendPreCityInit(*screen);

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

TEST(CityLoadingScreen, DrawsTheBackgroundTheCityPictureAndTheLinesCentredFromTheTop)
{
    cKWRefPtr<cProbeLoadingScreen> screen(new cProbeLoadingScreen(KWRect{0, 0, 320, 200}, false));
    ASSERT_TRUE(screen->tipFont && screen->statusFont) << "DejaVu Sans is missing";
    // The first tip falls due with the status text, which empties its line.
    screen->tips = {"Tip", "Tip"};
    screen->Show();
    // Before the city's pictures are known nothing is put on the screen.
    screen->Update(0, cPXString("Loading"));
    EXPECT_EQ(screen->presents, 0);
    EXPECT_GT(screen->prepares, 0);
    SendPreCityInit(*screen);
    screen->Update(1, cPXString());
    ASSERT_EQ(screen->presents, 1);
    ASSERT_TRUE(screen->shown);
    const cKWBitmap& shown = *screen->shown;
    EXPECT_EQ(Rgb(shown.GetPixel(0, 0)), kProbeBackgroundRgb);
    EXPECT_EQ(Rgb(shown.GetPixel(319, 199)), kProbeBackgroundRgb);
    // The picture centred across, and in the height less 60 pixels.
    const Uint32 left = (320 - kProbePictureWidth) / 2;
    const Uint32 top = (200 - 60 - kProbePictureHeight) / 2;
    EXPECT_EQ(Rgb(shown.GetPixel(left, top)), kProbePictureRgb);
    EXPECT_EQ(Rgb(shown.GetPixel(left + kProbePictureWidth - 1, top + kProbePictureHeight - 1)),
              kProbePictureRgb);
    EXPECT_EQ(Rgb(shown.GetPixel(left - 1, top)), kProbeBackgroundRgb);
    // The status line in white from 12 pixels down, centred; the tip below it in its colour.
    const Sint32 statusBottom = 12 + screen->statusFont->GetLineHeight() + 2;
    Uint32 white = 0, tipColoured = 0, aboveStatus = 0;
    Sint64 whiteX = 0;
    for (Uint32 y = 0; y < 60; ++y)
        for (Uint32 x = 0; x < 320; ++x)
        {
            const Uint32 rgb = Rgb(shown.GetPixel(x, y));
            if (rgb == kProbeBackgroundRgb)
                continue;
            if (y < 12)
                ++aboveStatus;
            else if (Near(rgb, 0xffffff) && Sint32(y) < statusBottom)
            {
                ++white;
                whiteX += x;
            }
            // The tip's thin strokes blend towards its colour, never white.
            else if (Sint32(y) >= statusBottom && !Near(rgb, 0xffffff) &&
                     ((rgb & 0xff) > (kProbeBackgroundRgb & 0xff)))
                ++tipColoured;
        }
    EXPECT_EQ(aboveStatus, 0u);
    ASSERT_GT(white, 20u) << "no status line";
    EXPECT_NEAR(double(whiteX) / white, 160.0, 12.0) << "the status line is not centred";
    EXPECT_GT(tipColoured, 5u) << "no tip line";
}

// The city view hears the city's set-up message before the screen and updates it while it
// handles it: the screen takes the city's pictures at that first update and shows them at once,
// the city's own from its save before the default pair, and the message that follows takes
// nothing again.
TEST(CityLoadingScreen, TheFirstUpdateOfACityShowsItsPicturesBeforeTheSetUpMessageReachesIt)
{
    constexpr Uint32 kSavedRgb = 0x00a040;
    const struct
    {
        bool saved;
        bool region;
        Uint32 rgb;
    } cases[] = {{true, false, kSavedRgb}, {false, false, kProbePictureRgb},
                 {false, true, kProbePictureRgb}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.saved ? "saved" : c.region ? "through the region" : "default");
        const cKWRefPtr<cVYRCity> city(new cVYRCity());
        city->SetCityName(cPXString("Harbor"));
        ASSERT_TRUE(city->SetCitySize(1024.0f, 1024.0f));
        ASSERT_EQ(city->GetCitySizeClass(), 0u);
        cKWRefPtr<cProbeLoadingScreen> screen(
            new cProbeLoadingScreen(KWRect{0, 0, 320, 200}, false));
        if (c.saved)
            screen->savedPicture = Filled(kProbePictureWidth, kProbePictureHeight, kSavedRgb);
        screen->useRegion = c.region;
        screen->Show();
        screen->Update(0, cPXString("Opening"));
        ASSERT_EQ(screen->presents, 1);
        const Uint32 left = (320 - kProbePictureWidth) / 2;
        const Uint32 top = (200 - 60 - kProbePictureHeight) / 2;
        EXPECT_EQ(Rgb(screen->shown->GetPixel(left + 1, top + 1)), c.rgb);
        SendPreCityInit(*screen);
        screen->Update(1, cPXString());
        EXPECT_EQ(Rgb(screen->shown->GetPixel(left + 1, top + 1)), c.rgb);
        EXPECT_EQ(screen->savedLookups, std::vector<std::string>{"Harbor"})
            << "the pictures are taken once a city";
    }
    // No city is being opened: nothing to take and nothing shown.
    cKWRefPtr<cProbeLoadingScreen> screen(new cProbeLoadingScreen(KWRect{0, 0, 320, 200}, false));
    screen->Show();
    screen->Update(0, cPXString("Opening"));
    EXPECT_EQ(screen->presents, 0);
    EXPECT_TRUE(screen->savedLookups.empty());
}

TEST(CityLoadingScreen, MissingStylesOrBackgroundLeaveNothingOnTheScreen)
{
    // Without a text style the screen stays active and draws nothing.
    cKWRefPtr<cProbeLoadingScreen> styleless(new cProbeLoadingScreen(KWRect{0, 0, 64, 64}, false));
    styleless->withStyles = false;
    styleless->Show();
    EXPECT_TRUE(styleless->IsActive());
    EXPECT_EQ(styleless->GetSurface(), nullptr);
    SendPreCityInit(*styleless);
    styleless->Update(0, cPXString("Loading"));
    EXPECT_EQ(styleless->presents, 0);

    // Without the background picture it stops at once.
    cKWRefPtr<cProbeLoadingScreen> bare(new cProbeLoadingScreen(KWRect{0, 0, 64, 64}, false));
    bare->withBackground = false;
    bare->Show();
    EXPECT_FALSE(bare->IsActive());
    bare->Update(0, cPXString("Loading"));
    EXPECT_EQ(bare->presents, 0);

    // A city without pictures, and no defaults either: nothing is put on the screen.
    cKWRefPtr<cProbeLoadingScreen> pictureless(
        new cProbeLoadingScreen(KWRect{0, 0, 64, 64}, false));
    pictureless->withCityPictures = false;
    pictureless->Show();
    SendPreCityInit(*pictureless);
    pictureless->Update(0, cPXString("Loading"));
    EXPECT_EQ(pictureless->presents, 0);
}

TEST(CityLoadingScreen, ThePlainModeShowsWhiteWithoutTheStatusLine)
{
    cKWRefPtr<cProbeLoadingScreen> screen(new cProbeLoadingScreen(KWRect{0, 0, 200, 100}, true));
    screen->tips = {"Tip"};
    screen->Show();
    screen->Update(0, cPXString("A long status line that is never drawn"));
    ASSERT_EQ(screen->presents, 1);
    EXPECT_STREQ(screen->GetLine(0).ToChar(), "A long status line that is never drawn");
    Uint32 other = 0;
    for (Uint32 y = 0; y < 100; ++y)
        for (Uint32 x = 0; x < 200; ++x)
            other += Rgb(screen->shown->GetPixel(x, y)) != 0xffffff;
    // Its one line is a resource text, which these tests have not: only white.
    EXPECT_EQ(other, 0u);
}

} // namespace
