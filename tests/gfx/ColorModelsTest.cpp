#include "gfx/platform/KWColorModels.h"
#include "gfx/platform/cKWGraphicSystemW32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

struct sColorModelRGB
{
    Uint8 r, g, b;
};

void _ExpectColorNear(Uint8 r, Uint8 g, Uint8 b, const sColorModelRGB& want, int tolerance,
                      const char* what)
{
    EXPECT_LE(std::abs(r - want.r), tolerance) << what;
    EXPECT_LE(std::abs(g - want.g), tolerance) << what;
    EXPECT_LE(std::abs(b - want.b), tolerance) << what;
}

} // namespace

TEST(ColorModels, HSVOfThePrimariesAndGreys)
{
    const struct
    {
        sColorModelRGB rgb;
        float h, s, v;
        Uint8 byteH, byteS;
    } cases[] = {
        {{255, 0, 0}, 0.0f, 1.0f, 1.0f, 0, 255},
        {{0, 255, 0}, 120.0f, 1.0f, 1.0f, 85, 255},
        {{0, 0, 255}, 240.0f, 1.0f, 1.0f, 170, 255},
        {{255, 255, 0}, 60.0f, 1.0f, 1.0f, 43, 255},
        {{128, 128, 128}, 0.0f, 0.0f, 128 / 255.0f, 0, 0},
        {{0, 0, 0}, 0.0f, 0.0f, 0.0f, 0, 0},
        {{200, 100, 100}, 0.0f, 0.5f, 200 / 255.0f, 0, 127},
    };
    for (const auto& c : cases)
    {
        float h = -1, s = -1, v = -1;
        KWRGBToHSV(c.rgb.r, c.rgb.g, c.rgb.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-3) << int(c.rgb.r) << " " << int(c.rgb.g) << " " << int(c.rgb.b);
        EXPECT_NEAR(s, c.s, 1e-4);
        EXPECT_NEAR(v, c.v, 1e-4);
        Uint8 bh = 1, bs = 1, bv = 1;
        KWRGBToHSV(c.rgb.r, c.rgb.g, c.rgb.b, &bh, &bs, &bv);
        EXPECT_EQ(bh, c.byteH) << int(c.rgb.r) << " " << int(c.rgb.g) << " " << int(c.rgb.b);
        EXPECT_EQ(bs, c.byteS);
        EXPECT_EQ(bv, std::max({c.rgb.r, c.rgb.g, c.rgb.b}));

        Uint8 r, g, b;
        KWHSVToRGB(h, s, v, &r, &g, &b);
        _ExpectColorNear(r, g, b, c.rgb, 0, "float HSV back");
    }

    Uint8 r, g, b;
    KWHSVToRGB(360.0f, 1.0f, 1.0f, &r, &g, &b);
    _ExpectColorNear(r, g, b, {255, 0, 0}, 0, "a whole turn");
    KWHSVToRGB(60.0f, 0.5f, 1.0f, &r, &g, &b);
    _ExpectColorNear(r, g, b, {255, 255, 128}, 0, "half saturated yellow");
    // Byte hues of the inverse are 1/256 of a turn.
    KWHSVToRGB(Uint8{128}, Uint8{255}, Uint8{255}, &r, &g, &b);
    _ExpectColorNear(r, g, b, {0, 255, 255}, 0, "byte cyan");
    KWHSVToRGB(Uint8{0}, Uint8{0}, Uint8{77}, &r, &g, &b);
    _ExpectColorNear(r, g, b, {77, 77, 77}, 0, "byte grey");
}

TEST(ColorModels, HLSOfThePrimariesAndTheWrapOfTheHue)
{
    float h, l, s;
    KWRGBToHLS(0, 0, 128, &h, &l, &s);
    EXPECT_NEAR(h, 240.0f, 1e-3);
    EXPECT_NEAR(l, 128 / 510.0f, 1e-5);
    EXPECT_NEAR(s, 1.0f, 1e-5);
    KWRGBToHLS(255, 128, 128, &h, &l, &s);
    EXPECT_NEAR(h, 0.0f, 1e-3);
    EXPECT_NEAR(l, 383 / 510.0f, 1e-5);
    EXPECT_NEAR(s, 127 / 127.0f, 1e-5);

    const struct
    {
        sColorModelRGB rgb;
        Uint8 h, l, s;
    } bytes[] = {
        {{255, 0, 0}, 0, 127, 255},
        {{0, 0, 255}, 171, 127, 255},
        // Just short of a whole turn rounds to 0, not past the byte.
        {{255, 0, 1}, 0, 127, 255},
        {{90, 90, 90}, 0, 90, 0},
    };
    for (const auto& c : bytes)
    {
        Uint8 bh = 9, bl = 9, bs = 9;
        KWRGBToHLS(c.rgb.r, c.rgb.g, c.rgb.b, &bh, &bl, &bs);
        EXPECT_EQ(bh, c.h) << int(c.rgb.b);
        EXPECT_EQ(bl, c.l) << int(c.rgb.b);
        EXPECT_EQ(bs, c.s) << int(c.rgb.b);
    }

    Uint8 r, g, b;
    KWHLSToRGB(0.0f, 0.5f, 1.0f, &r, &g, &b);
    _ExpectColorNear(r, g, b, {255, 0, 0}, 0, "float red");
    KWHLSToRGB(120.0f, 0.5f, 1.0f, &r, &g, &b);
    _ExpectColorNear(r, g, b, {0, 255, 0}, 0, "float green");
    KWHLSToRGB(200.0f, 0.5f, 0.0f, &r, &g, &b);
    _ExpectColorNear(r, g, b, {127, 127, 127}, 0, "float grey");
    KWHLSToRGB(Uint8{0}, Uint8{60}, Uint8{0}, &r, &g, &b);
    _ExpectColorNear(r, g, b, {60, 60, 60}, 0, "byte grey");
}

TEST(ColorModels, RoundTripsStayWithinAStep)
{
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 85)
            {
                const sColorModelRGB rgb{Uint8(r), Uint8(g), Uint8(b)};
                float h, s, v;
                Uint8 back[3];
                KWRGBToHSV(rgb.r, rgb.g, rgb.b, &h, &s, &v);
                KWHSVToRGB(h, s, v, &back[0], &back[1], &back[2]);
                _ExpectColorNear(back[0], back[1], back[2], rgb, 1, "HSV");
                float l;
                KWRGBToHLS(rgb.r, rgb.g, rgb.b, &h, &l, &s);
                KWHLSToRGB(h, l, s, &back[0], &back[1], &back[2]);
                _ExpectColorNear(back[0], back[1], back[2], rgb, 1, "HLS");

                Uint8 c, m, y, k;
                KWRGBToCMY(rgb.r, rgb.g, rgb.b, &c, &m, &y);
                EXPECT_EQ(c, 255 - r);
                KWRGBToCMY(c, m, y, &back[0], &back[1], &back[2]);
                _ExpectColorNear(back[0], back[1], back[2], rgb, 0, "CMY");
                KWRGBToCMYK(rgb.r, rgb.g, rgb.b, &c, &m, &y, &k);
                EXPECT_EQ(k, std::min({rgb.r, rgb.g, rgb.b}));
                KWCMYKToRGB(c, m, y, k, &back[0], &back[1], &back[2]);
                _ExpectColorNear(back[0], back[1], back[2], rgb, 0, "CMYK");
            }
}

// The graphics system's conversions are the free functions: each case runs through both.
TEST(ColorModels, TheGraphicSystemConvertsAsTheFreeFunctionsDo)
{
    using tBytes = std::vector<int>;
    const struct
    {
        const char* what;
        std::function<tBytes(cIKWGraphicSystem*)> convert;
        tBytes expected;
    } cases[] = {
        {"HSV of red",
         [](cIKWGraphicSystem* system)
         {
             Uint8 h, s, v;
             system ? system->RGBToHSV(255, 0, 0, &h, &s, &v) : KWRGBToHSV(255, 0, 0, &h, &s, &v);
             return tBytes{h, s, v};
         },
         {0, 255, 255}},
        {"HSV of green",
         [](cIKWGraphicSystem* system)
         {
             Uint8 h, s, v;
             system ? system->RGBToHSV(0, 255, 0, &h, &s, &v) : KWRGBToHSV(0, 255, 0, &h, &s, &v);
             return tBytes{h, s, v};
         },
         {85, 255, 255}},
        {"hue 360 is hue 0",
         [](cIKWGraphicSystem* system)
         {
             Uint8 r, g, b;
             system ? system->HSVToRGBFloat(360.0f, 1.0f, 1.0f, &r, &g, &b)
                    : KWHSVToRGB(360.0f, 1.0f, 1.0f, &r, &g, &b);
             return tBytes{r, g, b};
         },
         {255, 0, 0}},
        {"grey HLS",
         [](cIKWGraphicSystem* system)
         {
             Uint8 r, g, b;
             system ? system->HLSToRGB(200, 60, 0, &r, &g, &b)
                    : KWHLSToRGB(Uint8{200}, Uint8{60}, Uint8{0}, &r, &g, &b);
             return tBytes{r, g, b};
         },
         {60, 60, 60}},
        {"CMYK",
         [](cIKWGraphicSystem* system)
         {
             Uint8 c, m, y, k;
             system ? system->RGBToCMYK(10, 20, 30, &c, &m, &y, &k)
                    : KWRGBToCMYK(10, 20, 30, &c, &m, &y, &k);
             return tBytes{c, m, y, k};
         },
         {235, 225, 215, 10}},
        {"CMYK back",
         [](cIKWGraphicSystem* system)
         {
             Uint8 r, g, b;
             system ? system->CMYKToRGB(235, 225, 215, 10, &r, &g, &b)
                    : KWCMYKToRGB(235, 225, 215, 10, &r, &g, &b);
             return tBytes{r, g, b};
         },
         {10, 20, 30}},
        {"CMY back",
         [](cIKWGraphicSystem* system)
         {
             Uint8 r, g, b;
             system ? system->CMYToRGB(245, 235, 225, &r, &g, &b)
                    : KWRGBToCMY(245, 235, 225, &r, &g, &b);
             return tBytes{r, g, b};
         },
         {10, 20, 30}},
    };
    cKWRefPtr<cKWGraphicSystemW32> system(new cKWGraphicSystemW32);
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.convert(nullptr), c.expected) << c.what;
        EXPECT_EQ(c.convert(system.get()), c.expected) << c.what;
    }
}
