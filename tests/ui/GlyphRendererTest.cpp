/*
 * Checks the pixels that glyph coverage leaves on a bitmap, for each draw mode and several pixel
 * formats. Most tests fill a 4 × 3 surface, wrap a row of four coverage values in a quad, draw it
 * and compare the top row, so that each column stands for one coverage value. Mode 1 sets a pixel
 * or leaves it, mode 2 looks the colour up in a ramp, and mode 3 blends. The last test goes the
 * whole way from an opened font through DrawText to the bitmap.
 */
#include "gfx/2d/cKWBitmap.h"
#include "resdb/cKWPixelFormat.h"
#include "tests/ui/FontSamples.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontDirector.h"
#include "ui/fonts/cKWGlyphRenderer.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The fill is a raw pixel value in the surface's own format, not a colour to be converted.
cKWRefPtr<cKWBitmap> RendererSurface(Uint32 code, Uint32 fill)
{
    cKWRefPtr<cKWBitmap> bitmap(new cKWBitmap);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(bitmap->Create(4, 3, cKWPixelFormat(code)));
    for (Uint32 y = 0; y < 3; ++y)
        for (Uint32 x = 0; x < 4; ++x)
            bitmap->SetPixel(x, y, fill);
    return bitmap;
}

// A 4 × 1 image of the coverage values at (0, 0).
GlyphQuad RendererQuad(const std::vector<Uint8>& coverage, Sint32 left = 0, Sint32 top = 0)
{
    GlyphQuad quad;
    quad.rect = KWRect{left, top, left + Sint32(coverage.size()), top + 1};
    // The quad only points at the caller's coverage, so the vector must outlive every draw that
    // uses it.
    quad.bits = coverage.data();
    quad.pitch = Uint32(coverage.size());
    quad.width = Uint32(coverage.size());
    quad.height = 1;
    // An ordinary character, because quads for characters 9 and 10 are not drawn.
    quad.character = 'x';
    return quad;
}

// The arguments are text, surface and weight, each from 0 to 31. The weight counts in 32nds, so
// even the full 31 falls short of the text colour: 31 × 31 / 32 gives 30. A weight of 0 returns
// the surface unchanged.
TEST(GlyphRenderer, TheBlendTableWeighsTextOverSurface)
{
    EXPECT_EQ(cKWGlyphRenderer::Blend(31, 0, 31), 30);
    EXPECT_EQ(cKWGlyphRenderer::Blend(0, 31, 0), 31);
    for (Uint32 a = 0; a < 32; ++a)
        EXPECT_EQ(cKWGlyphRenderer::Blend(a, 17, 0), 17) << a;
    EXPECT_EQ(cKWGlyphRenderer::Blend(16, 0, 16), 8);
}

TEST(GlyphRenderer, EachModeWritesItsPixels)
{
    cKWRefPtr<cKWGlyphRenderer> renderer(new cKWGlyphRenderer);
    // 127 and 128 lie on either side of mode 1's threshold, and 0 and 255 are the ends of the
    // range.
    const std::vector<Uint8> coverage = {0, 127, 128, 255};
    const Uint32 white565 = 0xffff;
    const struct
    {
        Uint32 format;
        Uint32 mode;
        Uint32 background;
        Uint32 color;
        // In 16 bits the coverage drops to 5 bits: 127 becomes 15, and 31 × 15 / 32 gives 14.
        // Pixels with coverage 0 keep their value to the last bit, as the 0x8000 of the X1R5G5B5
        // case shows, while blended ones lose that bit. In A4R4G4B4 blended pixels come out with
        // full alpha, and in A8R8G8B8 alpha is blended like the colours.
        std::vector<Uint32> pixels;
    } cases[] = {
        {kKWPixelFormat_R5G6B5, 1, 0x1234, 0xf800, {0x1234, 0x1234, 0xf800, 0xf800}},
        {kKWPixelFormat_X8R8G8B8, 1, 7, 0xff00ff00, {7, 7, 0xff00ff00, 0xff00ff00}},
        // 565 white over black: 14, 15 and 30 of 31 parts, green losing its low bit.
        {kKWPixelFormat_R5G6B5,
         3,
         0,
         white565,
         {0, 14u << 11 | 28u << 5 | 14, 15u << 11 | 30u << 5 | 15, 30u << 11 | 60u << 5 | 30}},
        {kKWPixelFormat_A4R4G4B4, 3, 0x0000, 0x0fff, {0x0000, 0xf777, 0xf777, 0xfeee}},
        {kKWPixelFormat_X1R5G5B5,
         3,
         0x8000,
         0x7fff,
         {0x8000, 14u << 10 | 14u << 5 | 14, 15u << 10 | 15u << 5 | 15, 30u << 10 | 30u << 5 | 30}},
        {kKWPixelFormat_A8R8G8B8, 3, 0, 0xffffffff, {0, 0x7f7f7f7f, 0x80808080, 0xfefefefe}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKWBitmap> surface = RendererSurface(c.format, c.background);
        const GlyphQuad quad = RendererQuad(coverage);
        ASSERT_TRUE(renderer->BeginDraw(nullptr, surface.get(), c.mode));
        EXPECT_TRUE(
            renderer->DrawGlyphs(nullptr, surface.get(), &quad, 1, c.mode, &c.color, nullptr));
        ASSERT_TRUE(renderer->EndDraw(nullptr, surface.get(), c.mode));
        for (Uint32 x = 0; x < 4; ++x)
            EXPECT_EQ(surface->GetPixel(x, 0), c.pixels[x])
                << "format " << c.format << " mode " << c.mode << " x " << x;
        EXPECT_EQ(surface->GetPixel(0, 1), c.background) << "the row below is untouched";
    }
}

TEST(GlyphRenderer, PaletteModeReadsTheRampByHalfTheCoverage)
{
    cKWRefPtr<cKWGlyphRenderer> renderer(new cKWGlyphRenderer);
    // Each entry holds its own index, so a pixel shows which entry was read. The fill of 999 is
    // not in the ramp and marks a pixel left alone.
    std::vector<Uint32> ramp(128);
    for (Uint32 i = 0; i < 128; ++i)
        ramp[i] = i;
    cKWRefPtr<cKWBitmap> surface = RendererSurface(kKWPixelFormat_X8R8G8B8, 999);
    const std::vector<Uint8> coverage = {0, 1, 200, 255};
    const GlyphQuad quad = RendererQuad(coverage);
    renderer->DrawGlyphs(nullptr, surface.get(), &quad, 1, 2, ramp.data(), nullptr);
    EXPECT_EQ(surface->GetPixel(0, 0), 999u);
    // Coverage 1 halves to entry 0 and is still written, unlike coverage 0, which leaves the
    // surface as it was.
    EXPECT_EQ(surface->GetPixel(1, 0), 0u);
    EXPECT_EQ(surface->GetPixel(2, 0), 100u);
    EXPECT_EQ(surface->GetPixel(3, 0), 127u) << "never past the ramp's end";
}

TEST(GlyphRenderer, ClipsToTheClipAndTheSurfaceAndSkipsControlCharacters)
{
    cKWRefPtr<cKWGlyphRenderer> renderer(new cKWGlyphRenderer);
    const Uint32 color = 5;
    // All values reach mode 1's threshold of 128, so a 0 in the result can only come from clipping
    // or from a skipped character.
    const std::vector<Uint8> coverage = {255, 200, 150, 128};
    const struct
    {
        Sint32 left;
        Sint32 top;
        KWRect clip;
        Uint32 character;
        // With left = -2 the first two columns fall off the surface and the last two land on x 0
        // and 1. The clip of 9 × 9 is larger than the surface, whose own edge then limits the
        // draw. With top = -1 the single row lies above the surface.
        std::vector<Uint32> row;
    } cases[] = {
        {0, 0, {2, 0, 4, 3}, 'x', {0, 0, 5, 5}}, {-2, 0, {0, 0, 4, 3}, 'x', {5, 5, 0, 0}},
        {2, 0, {0, 0, 9, 9}, 'x', {0, 0, 5, 5}}, {0, -1, {0, 0, 4, 3}, 'x', {0, 0, 0, 0}},
        {0, 0, {0, 0, 4, 3}, 9, {0, 0, 0, 0}},   {0, 0, {0, 0, 4, 3}, 10, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKWBitmap> surface = RendererSurface(kKWPixelFormat_X8R8G8B8, 0);
        GlyphQuad quad = RendererQuad(coverage, c.left, c.top);
        quad.character = c.character;
        renderer->DrawGlyphs(nullptr, surface.get(), &quad, 1, 1, &color, &c.clip);
        for (Uint32 x = 0; x < 4; ++x)
            EXPECT_EQ(surface->GetPixel(x, 0), c.row[x]) << c.left << " " << x;
    }
}

// On a surface with a colour key, a keyed pixel shows what lies beneath: blended text would mix
// the key into its edges and leave pixels that are neither key nor text, filling the holes of
// the glyphs. Keyed pixels take the text where 96 of 255 or more are covered; pixels of other
// colours blend as ever; and no text pixel comes out as the key, or its stroke would be a hole.
TEST(GlyphRenderer, KeyedPixelsTakeTheTextOnlyWhereMuchIsCovered)
{
    cKWRefPtr<cKWGlyphRenderer> renderer(new cKWGlyphRenderer);
    // 95 and 96 stand on either side of the limit for keyed pixels.
    const std::vector<Uint8> coverage = {40, 95, 96, 255};
    const struct
    {
        const char* what;
        Uint32 format;
        Uint32 mode;
        Uint32 key;
        Uint32 background;
        Uint32 color;
        // Text that would equal the key gets its lowest bit changed: black on a black key is
        // written as 0xff000001. The dark fill shows the same after blending, where full coverage
        // takes 0x10 down to 0 and 1 is stored. On white no change is needed, as rounding already
        // leaves 0xff010101. Mode 1 keeps its own threshold of 128 on keyed pixels, so coverage 96
        // draws nothing there.
        std::vector<Uint32> pixels;
    } cases[] = {
        {"dark text on a magenta key",
         kKWPixelFormat_A8R8G8B8,
         3,
         0x00ff00ff,
         0xffff00ff,
         0xff445566,
         {0xffff00ff, 0xffff00ff, 0xff445566, 0xff445566}},
        // The key's alpha is not compared.
        {"white text on a black key",
         kKWPixelFormat_A8R8G8B8,
         3,
         0,
         0xff000000,
         0xffffffff,
         {0xff000000, 0xff000000, 0xffffffff, 0xffffffff}},
        {"black text on a black key",
         kKWPixelFormat_A8R8G8B8,
         3,
         0,
         0xff000000,
         0xff000000,
         {0xff000000, 0xff000000, 0xff000001, 0xff000001}},
        {"black text on white beside a black key",
         kKWPixelFormat_A8R8G8B8,
         3,
         0,
         0xffffffff,
         0xff000000,
         {0xffd7d7d7, 0xffa0a0a0, 0xff9f9f9f, 0xff010101}},
        {"dark text on a dark fill beside a black key",
         kKWPixelFormat_X8R8G8B8,
         3,
         0,
         0x00101010,
         0,
         {0x000e0e0e, 0x000a0a0a, 0x000a0a0a, 0x00000001}},
        {"16 bits on a magenta key",
         kKWPixelFormat_R5G6B5,
         3,
         0xf81f,
         0xf81f,
         0x0000,
         {0xf81f, 0xf81f, 0x0000, 0x0000}},
        {"a ramp on a black key", kKWPixelFormat_X8R8G8B8, 2, 0, 0, 0, {0, 0, 48, 0x7f}},
        {"monochrome black on a black key", kKWPixelFormat_X8R8G8B8, 1, 0, 0, 0, {0, 0, 0, 1}},
    };
    std::vector<Uint32> ramp(128);
    for (Uint32 i = 0; i < 128; ++i)
        ramp[i] = i;
    for (const auto& c : cases)
    {
        // A new surface for each case, so neither the key nor the pixels of the previous one carry
        // over.
        cKWRefPtr<cKWBitmap> surface = RendererSurface(c.format, c.background);
        surface->SetColorKey(c.key);
        const GlyphQuad quad = RendererQuad(coverage);
        // Mode 2 indexes up to 127 entries into the array it is given, so it needs the whole ramp;
        // the other modes get a single colour.
        const Uint32* colors = c.mode == 2 ? ramp.data() : &c.color;
        renderer->DrawGlyphs(nullptr, surface.get(), &quad, 1, c.mode, colors, nullptr);
        for (Uint32 x = 0; x < 4; ++x)
            EXPECT_EQ(surface->GetPixel(x, 0), c.pixels[x])
                << c.what << ", x " << x << std::hex << ": " << surface->GetPixel(x, 0);
    }
}

TEST(GlyphRenderer, FontsDrawOntoBitmapsThroughTheirOwnRenderer)
{
    // The object is made only to show that the director can create the class by its identifier,
    // and is released at once.
    void* made = nullptr;
    ASSERT_TRUE(
        KWGetFontDirector()->GetClassObject(kKWCLSIDGlyphRenderer, kKWIIDGlyphRenderer, &made));
    static_cast<cIKWGlyphRenderer*>(made)->Release();

    cKWFont* font = new cKWFont;
    // This reference keeps the font alive until the Release at the end.
    font->AddRef();
    font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    font->SetSize(16);
    font->SetEncoding(8);
    ASSERT_TRUE(font->Open());
    ASSERT_NE(font->GetGlyphRenderer(), nullptr) << "a font without one gets the engine's own";
    // Mode 1 knows no partial coverage, which is why the loop below may insist on pure background
    // or pure text colour.
    font->SetRenderMode(1);
    cKWRefPtr<cKWBitmap> surface(new cKWBitmap);
    ASSERT_TRUE(surface->Create(40, 20, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    surface->Clear(0, nullptr);
    EXPECT_TRUE(
        font->DrawText(surface.get(), 0, 0, "Hi", 2, 0xffff, kKWFontColorUnset, nullptr, nullptr));
    Uint32 lit = 0;
    for (Uint32 y = 0; y < 20; ++y)
        for (Uint32 x = 0; x < 40; ++x)
        {
            const Uint32 pixel = surface->GetPixel(x, y);
            EXPECT_TRUE(pixel == 0 || pixel == 0xffff) << pixel;
            lit += pixel == 0xffff;
        }
    // A lower bound instead of an exact count, so the check does not depend on the precise shapes
    // of the letters.
    EXPECT_GT(lit, 20u);
    // DrawText must have undone any lock it took on the surface.
    EXPECT_FALSE(surface->IsLocked());
    font->Release();
}

} // namespace
