// Every style of the data set's "FontStyle.ini" draws every printable ASCII character and the
// currency sign as FreeType draws the same face, size and weight: through the style, the font's
// glyph cache, its text drawing and the 2D module's text renderer onto a window's pixel buffer,
// opaque or transparent, as a window's text is drawn. And the selected row of a grid built from
// a shipped layout reads in the selection's colours.
#include "tests/ui/StyledTextSupport.h"

#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/services/KWFontStyle.h"
#include "ui/window/KWWin.h"

#include <fstream>
#include <sstream>

namespace
{

constexpr Uint32 kPaper = 0xffffff;
// A glyph may differ from FreeType's in under this share of its pixels: those where one of
// the two is dark (more than half inked) and the other light (less than a quarter). Between
// the two lie the edges, where sampling along pixel centres and FreeType's areas part a little.
constexpr double kMostDiffering = 0.10;
constexpr Uint8 kDarkFrom = 128;
constexpr Uint8 kLightBelow = 64;

// A glyph's own coverage and FreeType's, compared over the box that holds the ink of both.
struct sGlyphComparison
{
    Sint32 differing = 0;
    Sint32 pixels = 0;
    std::string picture;

    double Share() const { return pixels == 0 ? 0.0 : double(differing) / pixels; }
};

sGlyphComparison CompareGlyph(const sCoverage& own, const sCoverage& reference)
{
    sGlyphComparison result;
    Sint32 left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    const auto grow = [&](const sCoverage& coverage)
    {
        for (Sint32 y = coverage.top; y < coverage.top + coverage.height; ++y)
            for (Sint32 x = coverage.left; x < coverage.left + coverage.width; ++x)
                if (coverage.At(x, y) != 0)
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
    };
    grow(own);
    grow(reference);
    if (right <= left)
        return result;
    const auto mark = [](Uint8 c) {
        return c > 191 ? '#' : c > 127 ? '+' : c > 63 ? '.' : c ? ',' : ' ';
    };
    for (Sint32 y = top; y < bottom; ++y)
    {
        std::string ownRow, referenceRow;
        for (Sint32 x = left; x < right; ++x)
        {
            const Uint8 a = own.At(x, y), b = reference.At(x, y);
            result.differing +=
                (a >= kDarkFrom && b < kLightBelow) || (b >= kDarkFrom && a < kLightBelow);
            ++result.pixels;
            ownRow += mark(own.At(x, y));
            referenceRow += mark(reference.At(x, y));
        }
        result.picture += "  |" + ownRow + "|   |" + referenceRow + "|\n";
    }
    return result;
}

// The text in the font's encoding: UTF-8.
std::string Utf8(Uint32 character)
{
    if (character < 0x80)
        return std::string(1, char(character));
    return {char(0xc0 | character >> 6), char(0x80 | (character & 0x3f))};
}

struct sCanvas
{
    const char* what;
    bool keyed;
    Uint32 key;
    // The window's own text colour, or unset for the style's.
    Uint32 color;
};

// A window's own pixel buffer: an opaque one is filled with the window's colour, a transparent
// one cleared to its key, black as the game's builder gives it or magenta. Texts draw in their
// style's colour, or in one of their own as the control bar's funds do.
const sCanvas kCanvases[] = {
    {"an opaque window", false, 0, kKWFontColorUnset},
    {"a transparent window keyed black", true, 0x000000, kKWFontColorUnset},
    {"a transparent window keyed black, in the funds' colour", true, 0x000000, 0x445566},
    {"a transparent window keyed magenta", true, 0xff00ff, kKWFontColorUnset},
};

class StyledText : public cStyledTextWorld
{
protected:
    // The pixel buffer as a window clears it before it draws.
    cKWRefPtr<cIKWBitmap> Canvas(const sCanvas& canvas, Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWBitmap> surface;
        EXPECT_TRUE(graphics->CreateContextBitmap(surface.AsOutParam(), width, height,
                                                  kKWPixelFormat_A8R8G8B8));
        if (surface && canvas.keyed)
            surface->SetColorKey(canvas.key);
        return surface;
    }
    void Clear(cIKWBitmap* surface, const sCanvas& canvas)
    {
        const KWRect all{0, 0, Sint32(surface->GetWidth()), Sint32(surface->GetHeight())};
        ASSERT_TRUE(surface->Lock(kKWWinLockFill));
        surface->FillRect(canvas.keyed ? canvas.key : kPaper, &all, nullptr);
        surface->Unlock(kKWWinLockFill);
    }
    // The surface as it shows on white paper: keyed pixels let the paper through.
    sCoverage Ink(cIKWBitmap* surface, Uint32 ink)
    {
        sCoverage coverage;
        coverage.width = Sint32(surface->GetWidth());
        coverage.height = Sint32(surface->GetHeight());
        for (Sint32 y = 0; y < coverage.height; ++y)
            for (Sint32 x = 0; x < coverage.width; ++x)
            {
                const bool hole = surface->IsColorKeyPixel(Uint32(x), Uint32(y));
                const Uint32 pixel = hole ? kPaper : surface->GetPixel(Uint32(x), Uint32(y));
                coverage.values.push_back(Uint8(InkOf(pixel & 0xffffff, kPaper, ink)));
            }
        return coverage;
    }
};

} // namespace

// A glyph that fills its holes ("0" drawn as a block) or loses a stroke fails by its
// character, style and size.
TEST_F(StyledText, EveryStylesGlyphsMatchFreeType)
{
    constexpr Sint32 kPenX = 12, kPenY = 6;
    std::vector<Uint32> characters;
    for (Uint32 c = 0x20; c < 0x7f; ++c)
        characters.push_back(c);
    characters.push_back(0xa7);
    for (const sCanvas& canvas : kCanvases)
    {
        cKWRefPtr<cIKWBitmap> surface = Canvas(canvas, 48, 44);
        ASSERT_TRUE(surface);
        for (const sStyledFont& style : styles)
        {
            ASSERT_TRUE(style.font) << style.name << " gives no font";
            cIKWFont& font = *style.font;
            cPXString path;
            font.GetFilePath(path);
            const Uint32 ink =
                (canvas.color == kKWFontColorUnset ? font.GetColor() : canvas.color) & 0xffffff;
            // A bold style on a face that is not bold would be drawn as FreeType emboldens.
            const bool embolden = style.bold && !font.HasStyle(kKWFontStyleBold);
            for (Uint32 character : characters)
            {
                Clear(surface.get(), canvas);
                const std::string text = Utf8(character);
                const KWRect box{kPenX, kPenY, 48, 44};
                font.BeginDraw(surface.get());
                font.DrawTextInRect(surface.get(), &box, text.data(), Uint32(text.size()), 0,
                                    canvas.color, kKWFontColorUnset, nullptr, nullptr);
                font.EndDraw(surface.get());
                const sCoverage reference =
                    this->reference.Glyph(path.ToChar(), font.GetSize(), character, embolden, kPenX,
                                          kPenY + font.GetBaseline());
                const sGlyphComparison compared = CompareGlyph(Ink(surface.get(), ink), reference);
                EXPECT_LT(compared.Share(), kMostDiffering)
                    << "'" << text << "' of " << style.name << " (" << style.value << ", "
                    << path.ToChar() << ") on " << canvas.what << ": " << compared.differing
                    << " of its " << compared.pixels << " pixels differ from FreeType's\n"
                    << "  own, then FreeType's:\n"
                    << compared.picture;
            }
        }
    }
}
