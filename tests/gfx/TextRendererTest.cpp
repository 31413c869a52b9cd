#include "gfx/2d/cIKWContextBitmap.h"
#include "gfx/2d/cKWContextBitmap.h"
#include "gfx/2d/cKWTextRenderer.h"
#include "tests/gfx/DrawTestSupport.h"
#include "ui/cIKWGlyphRenderer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using tStrings = std::vector<std::string>;

// The font engine's own renderer, writing down what reaches it.
class cNativeRendererStandIn : public cIKWGlyphRenderer
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // An unknown id leaves the caller's pointer as it was and takes no reference.
        if (iid != kKWUnknownIID && iid != kKWIIDGlyphRenderer)
            return false;
        *out = static_cast<cIKWGlyphRenderer*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return --refs; }
    bool Attach(cIKWFont*) override { return true; }
    bool Detach(cIKWFont*) override { return true; }
    bool BeginDraw(cIKWFont*, cIKWBitmap* surface, Uint32 mode) override
    {
        log.push_back("begin " + std::to_string(mode));
        lastSurface = surface;
        return true;
    }
    bool EndDraw(cIKWFont*, cIKWBitmap*, Uint32 mode) override
    {
        log.push_back("end " + std::to_string(mode));
        return true;
    }
    bool DrawGlyphs(cIKWFont*, cIKWBitmap*, const GlyphQuad* quads, Uint32 count, Uint32 mode,
                    const Uint32*, const KWRect* clip) override
    {
        // One line for the whole call, with the glyph rectangles as left, top, right, bottom in
        // the order they arrive, so a test can check both the order and any shift applied to them.
        std::string text = "draw " + std::to_string(mode);
        for (Uint32 i = 0; i < count; ++i)
            text += " " + cRecordingRenderer::Rect(quads[i].rect);
        text += clip ? " clip " + cRecordingRenderer::Rect(*clip) : " no clip";
        log.push_back(text);
        return true;
    }

    Uint32 refs = 1;
    tStrings log;
    cIKWBitmap* lastSurface = nullptr;
};

// Coverage images of 2 x 2 pixels.
const Uint8 kFullGlyph[4] = {255, 255, 255, 255};
// Covers its upper row alone, which lets a test tell this glyph from a full one in the pixels
// drawn.
const Uint8 kTopRowGlyph[4] = {255, 255, 0, 0};

// Right and bottom are exclusive: a 2 x 2 glyph at (1, 1) has the rectangle 1,1,3,3. The coverage
// holds one byte a pixel with no padding between rows. The quad keeps the pointer to it, so the
// bytes must outlive the draw.
GlyphQuad Glyph(Uint32 character, Sint32 left, Sint32 top, const Uint8* bits = kFullGlyph,
                Uint32 width = 2, Uint32 height = 2)
{
    GlyphQuad quad;
    quad.rect = {left, top, left + static_cast<Sint32>(width), top + static_cast<Sint32>(height)};
    quad.bits = bits;
    quad.pitch = width;
    quad.width = width;
    quad.height = height;
    quad.character = character;
    return quad;
}

class TextRenderer : public cDrawTest
{
protected:
    void SetUp() override
    {
        cDrawTest::SetUp();
        com.other = [this](Uint32 classId, Uint32 iid, void** out)
        { return classId == kKWCLSIDGlyphRenderer && native.QueryInterface(iid, out); };
        text = new cKWTextRenderer;
        UseDisplay(kKWPixelFormat_R5G6B5);
    }
    // A context bitmap over a 565 bitmap whose renderer shows its pixels or not, bound to it.
    void Surface(bool showsPixels)
    {
        Record();
        // Set before the context bitmap is attached, so that the renderer made for it already has
        // the wanted answer about its pixels.
        factory.showsPixels = showsPixels;
        wrapped = Bitmap(8, 4, kKWPixelFormat_R5G6B5);
        cKWRefPtr<cKWContextBitmap> made(new cKWContextBitmap);
        ASSERT_TRUE(made->Attach(cKWRefPtr<cIKW2DDrawContext>(new cKW2DDrawContext), wrapped));
        surface = made.get();
        contextBitmap = made.get();
        ASSERT_TRUE(contextBitmap->GetDrawContext());
    }
    // One run of glyphs in red; the sources the atlas was drawn from.
    tStrings Run(const std::vector<GlyphQuad>& glyphs)
    {
        // Clearing the log makes the result cover this run alone. In a source line the first two
        // numbers are the glyph's place on the surface minus its place in the atlas: a glyph drawn
        // at (4, 0) from atlas position (2, 0) gives "2 0".
        factory.last->log.clear();
        EXPECT_TRUE(text->BeginDraw(font, surface, 3));
        EXPECT_TRUE(text->DrawGlyphs(font, surface, glyphs.data(),
                                     static_cast<Uint32>(glyphs.size()), 3, &kRed, nullptr));
        EXPECT_TRUE(text->EndDraw(font, surface, 3));
        return factory.last->Calls("source");
    }
    // '#' where text was drawn in red (its low bits are the blitter's rounding), '.' where
    // nothing was.
    std::vector<std::string> Pixels() const
    {
        std::vector<std::string> rows;
        for (Uint32 y = 0; y < wrapped->GetHeight(); ++y)
        {
            std::string row;
            for (Uint32 x = 0; x < wrapped->GetWidth(); ++x)
            {
                const Uint32 pixel = wrapped->GetPixel(x, y);
                // The mask keeps the top bit of red and all of green and blue. 0xf800 and a
                // slightly darker 0xf000 both give '#', while 0x8410, a grey, gives '?' and so
                // fails a comparison of rows.
                row += pixel == 0 ? '.' : (pixel & 0x87ff) == 0x8000 ? '#' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    static constexpr Uint32 kRed = 0xf800;
    // An address with no font behind it. It can be compared with another one but not read through.
    cIKWFont* const font = reinterpret_cast<cIKWFont*>(0x100);
    cNativeRendererStandIn native;
    cKWRefPtr<cKWTextRenderer> text;
    cKWRefPtr<cIKWBitmap> surface;
    cKWRefPtr<cIKWContextBitmap> contextBitmap;
    // The bitmap underneath the context bitmap. Pixels reads it directly, whatever the context's
    // renderer says about showing its pixels.
    cKWRefPtr<cIKWBitmap> wrapped;
};

} // namespace

TEST_F(TextRenderer, BitmapsWithReachablePixelsGoToTheFontEnginesRenderer)
{
    cKWRefPtr<cIKWBitmap> memory = Bitmap(8, 8, kKWPixelFormat_R5G6B5);
    const GlyphQuad glyphs[] = {Glyph('a', 1, 1)};
    const KWRect clip{0, 0, 4, 4};
    EXPECT_TRUE(text->BeginDraw(font, memory, 2));
    EXPECT_TRUE(text->DrawGlyphs(font, memory, glyphs, 1, 2, &kRed, &clip));
    EXPECT_TRUE(text->EndDraw(font, memory, 2));
    EXPECT_EQ(native.log, (tStrings{"begin 2", "draw 2 1,1,3,3 clip 0,0,4,4", "end 2"}));
    EXPECT_EQ(native.lastSurface, memory.get());

    // On a context bitmap the rectangles are moved by the context's origin.
    native.log.clear();
    Surface(true);
    // The half pixel is dropped: with an origin of (3.5, 2) the glyph 1,1,3,3 moves by 3 and 2 to
    // 4,3,6,5, and the clip 0,0,4,4 to 3,2,7,6.
    contextBitmap->GetDrawContext()->SetOrigin({3.5f, 2.0f});
    EXPECT_TRUE(text->BeginDraw(font, surface, 1));
    EXPECT_FALSE(surface->IsLocked()) << "unlocked again for the font engine's own lock";
    EXPECT_TRUE(text->DrawGlyphs(font, surface, glyphs, 1, 1, &kRed, &clip));
    EXPECT_TRUE(text->DrawGlyphs(font, surface, glyphs, 1, 1, &kRed, nullptr));
    EXPECT_TRUE(text->EndDraw(font, surface, 1));
    EXPECT_EQ(native.log, (tStrings{"begin 1", "draw 1 4,3,6,5 clip 3,2,7,6",
                                    "draw 1 4,3,6,5 no clip", "end 1"}));
    EXPECT_EQ(glyphs[0].rect.left, 1) << "the caller's glyphs are left as they were";
}

TEST_F(TextRenderer, WithoutTheFontEnginesRendererPlainBitmapsAreRefused)
{
    com.other = nullptr;
    cKWRefPtr<cKWTextRenderer> alone(new cKWTextRenderer);
    cKWRefPtr<cIKWBitmap> memory = Bitmap(4, 4, kKWPixelFormat_R5G6B5);
    const GlyphQuad glyph = Glyph('a', 0, 0);
    EXPECT_FALSE(alone->BeginDraw(font, memory, 1));
    EXPECT_FALSE(alone->DrawGlyphs(font, memory, &glyph, 1, 1, &kRed, nullptr));
    EXPECT_FALSE(alone->EndDraw(font, memory, 1));
}

TEST_F(TextRenderer, HiddenPixelsAreDrawnFromTheAtlasAndGlyphsUploadedOnce)
{
    Surface(false);
    const std::vector<GlyphQuad> glyphs = {Glyph('a', 1, 1), Glyph('b', 4, 0)};
    factory.last->log.clear();
    ASSERT_TRUE(text->BeginDraw(font, surface, 3));
    EXPECT_TRUE(surface->IsLocked()) << "locked for the whole run";
    EXPECT_TRUE(native.log.empty());
    ASSERT_TRUE(text->DrawGlyphs(font, surface, glyphs.data(), 2, 3, &kRed, nullptr));
    ASSERT_TRUE(text->EndDraw(font, surface, 3));
    EXPECT_FALSE(surface->IsLocked());
    EXPECT_EQ(factory.last->Calls("source"), (tStrings{"source 1 1 1 1", "source 2 0 1 1"}))
        << "packed side by side from the top left";
    EXPECT_EQ(factory.last->Calls("colors")[0], "colors 0 4 ffff0000 0 0 0");
    // The first glyph covers columns 1 and 2 of rows 1 and 2, the second columns 4 and 5 of rows 0
    // and 1.
    EXPECT_EQ(Pixels(), (tStrings{"....##..", ".##.##..", ".##.....", "........"}));

    cIKWBitmap* atlas = factory.last->lastSource;
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->GetPixel(0, 0), 0xffffu) << "white, covered";
    // The count changes with an upload, so the same count after the next run shows that both
    // glyphs were found in the atlas. The second glyph sits at atlas column 2 and is now drawn at
    // column 0, hence the source -2.
    const Uint32 changes = atlas->GetChangeCount();
    EXPECT_EQ(Run({Glyph('b', 0, 2), Glyph('a', 6, 2)}),
              (tStrings{"source -2 2 1 1", "source 6 2 1 1"}));
    EXPECT_EQ(atlas->GetChangeCount(), changes) << "nothing uploaded again";
    EXPECT_TRUE(native.log.empty());
}

TEST_F(TextRenderer, AFullAtlasDrawsWhatItHoldsThenStartsAgainFromTheTopLeft)
{
    Surface(false);
    // Room for exactly two glyphs of 2 x 2. The first run fills it, so the third glyph of the next
    // run forces the atlas to be emptied in the middle of that run.
    text->SetAtlasSize(4, 2);
    EXPECT_EQ(Run({Glyph('a', 0, 2), Glyph('b', 4, 2)}),
              (tStrings{"source 0 2 1 1", "source 2 2 1 1"}));
    EXPECT_EQ(Run({Glyph('a', 0, 0), Glyph('c', 6, 0, kTopRowGlyph)}),
              (tStrings{"source 0 0 1 1", "source 6 0 1 1"}))
        << "a from where it was, then c where the emptied atlas begins";
    EXPECT_EQ(Pixels(), (tStrings{"##....##", "##......", "##..##..", "##..##.."}))
        << "a was drawn before c took its place";
    // The atlas now holds c at column 0. a goes in beside it at column 2, and 0 - 2 gives the
    // source -2; had a still been known from before, it would be 0.
    EXPECT_EQ(Run({Glyph('a', 0, 0)}), tStrings{"source -2 0 1 1"})
        << "the emptying forgot every glyph";
}

TEST_F(TextRenderer, AGlyphLargerThanTheAtlasIsSkippedAndTheRunGoesOn)
{
    Surface(false);
    text->SetAtlasSize(4, 2);
    // Five pixels wide for an atlas of four; the glyph 't' is three high for an atlas of two.
    // Neither takes up room, so 'a' still lands at the atlas's top left.
    static const Uint8 wide[5] = {255, 255, 255, 255, 255};
    EXPECT_EQ(Run({Glyph('w', 0, 0, wide, 5, 1), Glyph('a', 6, 2), Glyph('t', 0, 0, kFullGlyph,
                                                                          1, 3)}),
              tStrings{"source 6 2 1 1"});
    EXPECT_EQ(Pixels(), (tStrings{"........", "........", "......##", "......##"}));
}

TEST_F(TextRenderer, RemovingAFontForgetsOnlyItsGlyphs)
{
    cIKWFont* const never = reinterpret_cast<cIKWFont*>(0x200);
    // A font that was not seen before is removed without complaint, both on an empty atlas and on
    // one that holds another font's glyphs.
    EXPECT_TRUE(text->Detach(never));
    Surface(false);
    EXPECT_EQ(Run({Glyph('a', 0, 0)}), tStrings{"source 0 0 1 1"});
    EXPECT_TRUE(text->Detach(never));
    EXPECT_EQ(Run({Glyph('a', 0, 0)}), tStrings{"source 0 0 1 1"});
    // The glyph is forgotten but its room is not given back, so the next upload goes to column 2.
    EXPECT_TRUE(text->Detach(font));
    EXPECT_EQ(Run({Glyph('a', 0, 0)}), tStrings{"source -2 0 1 1"})
        << "uploaded again, after what the atlas holds";
}
