/*
 * Tests the path from a style string to a usable font: parsing the text into fields, creating a
 * font with those settings, and making its colours again once a display exists. The parsing test
 * works on plain values and needs the control world only for colour conversion. The other tests
 * share a fixture that registers a real font manager as a system service, since font creation
 * looks for one there. The last test also swaps the world's colour system for a display that can
 * be switched on, then checks actual pixels.
 */
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/LayoutControls.h"
#include "ui/fonts/cKWFontManager.h"
#include "ui/services/KWFontStyle.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Passes the length along with the characters. Empty text leaves the values seen in the last row
// of the table below: size and id 0, scales 1, no colours.
sKWFontStyle StyleOf(const std::string& text)
{
    sKWFontStyle style;
    KWParseFontStyle(text.data(), Uint32(text.size()), style);
    return style;
}

// Uses the test colour system's own conversion, so expected values do not depend on how it packs a
// colour.
Uint32 StyleColor(Uint8 red, Uint8 green, Uint8 blue)
{
    return cTestColorSystem::Value(red, green, blue);
}

TEST(FontStyleText, FieldsItemsAndTheirValues)
{
    // Colours come from the display's conversion.
    cControlWorld world;
    // The id is read as hexadecimal with or without 0x, so "1f" is 0x1f and a stray "255" is
    // 0x255; digits past the eighth are dropped. Size also takes 0x10 as 16. Colour parts are held
    // to 0 to 255, turning 300,-4,7 into 255,0,7, and an empty part counts as 0. Item names ignore
    // case, but a space before the equals sign keeps the item from taking effect, as "bold =1"
    // shows.
    const struct
    {
        // The input is text, so the expected text colour takes the name text_.
        const char* text;
        Uint32 size, flags, mode, text_, back;
        bool colors;
        float gamma, xScale, yScale;
        Uint32 id;
    } cases[] = {
        {"Sans,12,\"bold|color=255,255,0\",0x00000012", 12, 1, 0, StyleColor(255, 255, 0), 0,
         true, 0.0f, 1.0f, 1.0f, 0x12},
        // Unquoted, the colour is cut at its commas and its green becomes the id.
        {"Sans,12,bold|color=255,255,0,0x00000012", 12, 1, 0, StyleColor(255, 0, 0), 0, true,
         0.0f, 1.0f, 1.0f, 0x255},
        {"Sans,9,Bold|ITALIC|Under|strikethrough|shadow,1f", 9, 0x1f, 0, 0, 0, false, 0.0f, 1.0f,
         1.0f, 0x1f},
        {"Sans,9,\"bold =1|gamma =2|aa=Color\",1", 9, 0, 2, 0, 0, false, 0.0f, 1.0f, 1.0f, 1},
        {"Sans,9,gamma=|xscale=1|aa=loud,2", 9, 0, 0, 0, 0, false, 0.0f, 1.0f, 1.0f, 2},
        {"Sans,9,gamma=1.5|xscale=2|aa=BG,3", 9, 0, 3, 0, 0, false, 1.5f, 2.0f, 1.0f, 3},
        {"Sans,9,color|aa=none,4", 9, 0, 1, StyleColor(0, 0, 0), 0, true, 0.0f, 1.0f, 1.0f, 4},
        {"Sans,9,\"bgcolor=1,,3\",5", 9, 0, 0, 0, StyleColor(1, 0, 3), true, 0.0f, 1.0f, 1.0f, 5},
        {"Sans,0x10,\"color=300,-4,7\",0x123456789", 16, 0, 0, StyleColor(255, 0, 7), 0, true,
         0.0f, 1.0f, 1.0f, 0x12345678},
        // Numbers that give no finite float set nothing.
        {"Sans,9,gamma=1e999|xscale=1e40|yscale=nan,6", 9, 0, 0, 0, 0, false, 0.0f, 1.0f, 1.0f,
         6},
        {"", 0, 0, 0, 0, 0, false, 0.0f, 1.0f, 1.0f, 0},
    };
    for (const auto& c : cases)
    {
        const sKWFontStyle style = StyleOf(c.text);
        EXPECT_EQ(style.size, c.size) << c.text;
        EXPECT_EQ(style.styleFlags, c.flags) << c.text;
        EXPECT_EQ(style.antialiasMode, c.mode) << c.text;
        EXPECT_EQ(style.textColor, c.text_) << c.text;
        EXPECT_EQ(style.backColor, c.back) << c.text;
        EXPECT_EQ(style.colorsGiven, c.colors) << c.text;
        // Exact comparison works because 1.5, 2 and the defaults have exact binary forms.
        EXPECT_EQ(style.gamma, c.gamma) << c.text;
        EXPECT_EQ(style.xScale, c.xScale) << c.text;
        EXPECT_EQ(style.yScale, c.yScale) << c.text;
        EXPECT_EQ(style.fontId, c.id) << std::hex << c.text;
    }
    // Quotes let the face hold a comma, and blanks around the separating commas are dropped.
    // "charspacing= 2x" still gives 2: the leading blank is skipped and the trailing letter
    // ignored.
    const sKWFontStyle spaced = StyleOf("\"DejaVu Sans, Arial\" , 9 , \"linespacing=-3|"
                                        "charspacing= 2x|xadvancescale=0.5|sharpness=-0.25\"");
    EXPECT_STREQ(spaced.face.ToChar(), "DejaVu Sans, Arial");
    EXPECT_EQ(spaced.lineSpacing, -3);
    EXPECT_EQ(spaced.charSpacing, 2);
    EXPECT_EQ(spaced.xAdvanceScale, 0.5f);
    EXPECT_EQ(spaced.sharpness, -0.25f);
}

class FontStyles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Takes the fixture's own reference before anything else uses the manager; TearDown gives
        // it back last.
        fonts->AddRef();
        // If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(fonts->Init());
        world.frameWork.AddSystemService(static_cast<cIKWSystemService*>(fonts));
    }
    void TearDown() override
    {
        // The manager leaves the framework before it shuts down, so no lookup can return one that
        // is already closed.
        world.frameWork.RemoveSystemService(static_cast<cIKWSystemService*>(fonts));
        fonts->Shutdown();
        fonts->Release();
    }

    cControlWorld world;
    cKWFontManager* fonts = new cKWFontManager;
};

TEST_F(FontStyles, AStyleGivesAFontWithItsSettings)
{
    ASSERT_TRUE(fonts->AddFontFile(cPXString(FontSamples::kDejaVuSans)));
    Uint32 id = 0;
    // The returned font carries a reference that the caller must release.
    cIKWFont* font = CreateFontFromStyle(
        cPXString("DejaVu Sans,14,\"italic|color=10,20,30|bgcolor=1,2,3|aa=color|gamma=20|"
                  "xscale=2|yscale=3|charspacing=1|linespacing=4|xadvancescale=2\",0x4b00"),
        &id);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(id, 0x4b00u);
    EXPECT_EQ(font->GetSize(), 14u);
    EXPECT_EQ(font->GetColor(), StyleColor(10, 20, 30));
    EXPECT_EQ(font->GetBackColor(), StyleColor(1, 2, 3));
    EXPECT_EQ(font->GetRenderMode(), 2u);
    EXPECT_EQ(font->GetGamma(), 10.0f) << "the font holds gamma to 10";
    float x = 0, y = 0;
    font->GetScale(&x, &y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 3.0f);
    Sint32 character = 0, line = 0;
    font->GetSpacing(&character, &line);
    EXPECT_EQ(character, 1);
    EXPECT_EQ(line, 4);
    // SetAdvanceScale takes a single factor, so only x is compared.
    font->GetAdvanceScale(&x, &y);
    EXPECT_EQ(x, 2.0f);
    font->Release();

    // No colours: black text and the background of no colour.
    cIKWFont* plain = CreateFontFromStyle(cPXString("DejaVu Sans,10,,7"), &id);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(plain->GetColor(), StyleColor(0, 0, 0));
    EXPECT_EQ(plain->GetBackColor(), kKWFontStyleNoBackground);
    plain->Release();
}

TEST_F(FontStyles, NoFaceGivesNoFontButTheIdAndNoManagerNeither)
{
    Uint32 id = 0;
    EXPECT_EQ(CreateFontFromStyle(cPXString("Nowhere,10,,0x21"), &id), nullptr);
    EXPECT_EQ(id, 0x21u);
    world.frameWork.RemoveSystemService(static_cast<cIKWSystemService*>(fonts));
    // A value that no style here uses, so an unwanted write to id would show.
    id = 5;
    EXPECT_EQ(CreateFontFromStyle(cPXString("Nowhere,10,,0x22"), &id), nullptr);
    EXPECT_EQ(id, 5u) << "untouched without a font manager";
    // Registered again because TearDown removes it once more.
    world.frameWork.AddSystemService(static_cast<cIKWSystemService*>(fonts));
}

// A display that appears only after start-up, as the game's does: until then the graphics
// system makes no colour. Its colours are the 32-bit surface's pixels.
class cLateDisplay final : public cGraphicSystemStandIn
{
public:
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        // While hidden, every colour is 0. Once shown, 255,0,0 becomes 0xffff0000, with alpha
        // always full.
        return shown ? 0xff000000 | Uint32(red) << 16 | Uint32(green) << 8 | blue : 0;
    }
    bool SplitDisplayColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue) override
    {
        // The parts are written even while hidden; only the return value tells whether they count.
        red = Uint8(value >> 16);
        green = Uint8(value >> 8);
        blue = Uint8(value);
        return shown;
    }
    bool shown = false;
};

// The styles are registered before the display exists; once it does, their colours are made
// again and text drawn in the style's own colour comes out in it, while a style without colours
// stays black, and a coloured style does not recolour a plain one of the same face and size.
TEST_F(FontStyles, ColoursMadeBeforeTheDisplayAreMadeAgainWhenItExists)
{
    ASSERT_TRUE(fonts->AddFontFile(cPXString(FontSamples::kDejaVuSans)));
    // The world's own colour system has to go first, so that colours come from the late display.
    world.frameWork.RemoveSystemService(world.colors.get());
    cKWRefPtr<cLateDisplay> display(new cLateDisplay);
    world.frameWork.AddSystemService(display.get());
    const cPXString plainStyle("DejaVu Sans,20,bold,0x61");
    const cPXString redStyle("DejaVu Sans,20,\"bold|color=255,0,0\",0x62");
    const cPXString whiteStyle("DejaVu Sans,20,\"bold|color=255,255,255|bgcolor=0,0,255\",0x63");
    // Red is created before plain, so a font shared between the two would show up as a plain style
    // drawn in red.
    for (const cPXString* style : {&redStyle, &plainStyle, &whiteStyle})
    {
        Uint32 id = 0;
        cKWRefPtr<cIKWFont> font;
        // Attach takes over the reference that came with the new font, so it is not counted twice.
        font.Attach(CreateFontFromStyle(*style, &id));
        ASSERT_NE(font, nullptr);
        // The local pointer ends with this pass of the loop, so from here the builder keeps the
        // font alive.
        world.builder->SetFontStyle(id, font.get());
    }
    cIKWFont* red = world.builder->GetFontStyle(0x62);
    cIKWFont* plain = world.builder->GetFontStyle(0x61);
    EXPECT_NE(red, plain) << "a coloured style has a font of its own";
    EXPECT_EQ(red->GetColor(), 0u) << "no display yet";

    display->shown = true;
    // Returns the style's id when a font is registered under it and 0 otherwise, as for 0x64
    // below.
    EXPECT_EQ(ApplyFontStyleColors(redStyle), 0x62u);
    EXPECT_EQ(ApplyFontStyleColors(plainStyle), 0x61u);
    EXPECT_EQ(ApplyFontStyleColors(whiteStyle), 0x63u);
    EXPECT_EQ(ApplyFontStyleColors(cPXString("DejaVu Sans,20,,0x64")), 0u) << "not registered";

    // Red names no background and gets 0, while plain, with no colours at all, gets the
    // no-background value.
    const struct
    {
        Uint32 id;
        Uint32 ink;
        Uint32 back;
    } cases[] = {{0x62, 0xffff0000, 0}, {0x61, 0xff000000, kKWFontStyleNoBackground},
                 {0x63, 0xffffffff, 0xff0000ff}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        cIKWFont* font = world.builder->GetFontStyle(c.id);
        EXPECT_EQ(font->GetColor(), c.ink);
        EXPECT_EQ(font->GetBackColor(), c.back);
        cKWRefPtr<cKWBitmap> surface(new cKWBitmap);
        ASSERT_TRUE(surface->Create(60, 40, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
        // Grey differs from the three inks and from the blue background, so untouched paper is
        // never counted as ink.
        const Uint32 paper = 0xff808080;
        for (Uint32 y = 0; y < 40; ++y)
            for (Uint32 x = 0; x < 60; ++x)
                surface->SetPixel(x, y, paper);
        // Both colours are passed as unset, which makes the font fall back on its own.
        ASSERT_TRUE(font->DrawText(surface.get(), 2, 2, "I", 1, kKWFontColorUnset,
                                   kKWFontColorUnset, nullptr, nullptr));
        Uint32 inked = 0;
        // Alpha is masked off, so only red, green and blue must match. A pixel blended with the
        // paper does not count.
        for (Uint32 y = 0; y < 40; ++y)
            for (Uint32 x = 0; x < 60; ++x)
                inked += (surface->GetPixel(x, y) & 0xffffff) == (c.ink & 0xffffff);
        EXPECT_GT(inked, 20u) << "the stem of the I is drawn in the style's colour";
    }
    // The display is unregistered before its pointer goes out of scope, and the world gets its own
    // colour system back for its teardown.
    world.frameWork.RemoveSystemService(display.get());
    world.frameWork.AddSystemService(world.colors.get());
}

} // namespace
