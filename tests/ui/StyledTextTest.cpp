// Every style of the data set's "FontStyle.ini" draws every printable ASCII character and the
// currency sign as FreeType draws the same face, size and weight: through the style, the font's
// glyph cache, its text drawing and the 2D module's text renderer onto a window's pixel buffer,
// opaque or transparent, as a window's text is drawn. And the selected row of a grid built from
// a shipped layout reads in the selection's colours.
#include "tests/simulation/KeptLog.h"
#include "tests/ui/StyledTextSupport.h"

#include "framework/KWLog.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/GlyphCache.h"
#include "ui/services/KWFontStyle.h"
#include "ui/window/KWWin.h"

namespace
{

constexpr Uint32 kPaper = 0xffffff;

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

namespace
{

// The coverage of the surface's area by the ink, from the paper's colour towards the ink's.
sCoverage ScreenInk(cIKWBitmap* screen, const KWRect& area, Uint32 paper, Uint32 ink)
{
    sCoverage coverage;
    coverage.left = area.left;
    coverage.top = area.top;
    coverage.width = area.right - area.left;
    coverage.height = area.bottom - area.top;
    for (Sint32 y = area.top; y < area.bottom; ++y)
        for (Sint32 x = area.left; x < area.right; ++x)
            coverage.values.push_back(
                Uint8(InkOf(screen->GetPixel(Uint32(x), Uint32(y)) & 0xffffff, paper, ink)));
    return coverage;
}

// Only the pixels of the coverage that lie in the other's box.
sCoverage Within(const sCoverage& coverage, const sCoverage& box)
{
    sCoverage cut = box;
    for (Sint32 y = 0; y < box.height; ++y)
        for (Sint32 x = 0; x < box.width; ++x)
            cut.values[size_t(y * box.width + x)] = coverage.At(box.left + x, box.top + y);
    return cut;
}

} // namespace

namespace
{

// Each glyph of the text in the box of the screen, against FreeType's glyphs of the font at the
// font's advances, placed where they match the screen best; the text starts within the box's
// first 40 pixels.
void ExpectTextReads(cIKWBitmap* screen, const KWRect& box, const std::string& text, cIKWFont& font,
                     cFreeTypeReference& reference, Uint32 paper, Uint32 ink,
                     const std::string& where)
{
    cPXString path;
    font.GetFilePath(path);
    const sCoverage drawn = ScreenInk(screen, box, paper, ink);
    const auto place = [&](Sint32 x, Sint32 baseline)
    {
        std::vector<sCoverage> glyphs;
        for (char c : text)
        {
            glyphs.push_back(
                reference.Glyph(path.ToChar(), font.GetSize(), Uint8(c), false, x, baseline));
            x += font.GetGlyph(Uint8(c))->advance;
        }
        return glyphs;
    };
    Sint64 best = INT64_MAX;
    Sint32 bestX = 0, bestBaseline = 0;
    for (Sint32 baseline = box.top; baseline < box.bottom + 4; ++baseline)
        for (Sint32 x = box.left - 2; x < box.left + 40; ++x)
        {
            Sint64 distance = 0;
            for (const sCoverage& glyph : place(x, baseline))
                for (Sint32 gy = glyph.top; gy < glyph.top + glyph.height; ++gy)
                    for (Sint32 gx = glyph.left; gx < glyph.left + glyph.width; ++gx)
                        distance += std::abs(int(drawn.At(gx, gy)) - int(glyph.At(gx, gy)));
            if (distance < best)
            {
                best = distance;
                bestX = x;
                bestBaseline = baseline;
            }
        }
    const std::vector<sCoverage> glyphs = place(bestX, bestBaseline);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const sGlyphComparison compared = CompareGlyph(Within(drawn, glyphs[i]), glyphs[i]);
        EXPECT_LT(compared.Share(), kMostDiffering)
            << "'" << text[i] << "' of " << where << ": " << compared.differing << " of its "
            << compared.pixels << " pixels differ from FreeType's\n  own, then FreeType's:\n"
            << compared.picture;
    }
    Uint32 inkiest = 0;
    for (Uint8 value : drawn.values)
        inkiest = std::max<Uint32>(inkiest, value);
    EXPECT_GE(inkiest, 250u) << where << ": the strokes are in the selection's text colour";
}

// The box of the rows of the area that are mostly in the colour (0x00RRGGBB, its lowest bits
// aside), as a selection's fill is, unlike the lines and frames of that colour; empty when there
// are none.
KWRect ColourBox(cIKWBitmap* screen, const KWRect& area, Uint32 colour)
{
    std::vector<Sint32> counts, lefts, rights;
    for (Sint32 y = area.top; y < area.bottom; ++y)
    {
        Sint32 count = 0, left = area.right, right = area.left;
        for (Sint32 x = area.left; x < area.right; ++x)
            if (((screen->GetPixel(Uint32(x), Uint32(y)) ^ colour) & 0xfefefe) == 0)
            {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        counts.push_back(count);
        lefts.push_back(left);
        rights.push_back(right);
    }
    const Sint32 most = *std::max_element(counts.begin(), counts.end());
    KWRect box{area.right, area.bottom, area.left, area.top};
    for (size_t i = 0; i < counts.size(); ++i)
        if (most > 0 && counts[i] * 2 >= most)
            box = {std::min(box.left, lefts[i]), std::min(box.top, area.top + Sint32(i)),
                   std::max(box.right, rights[i]), std::max(box.bottom, area.top + Sint32(i) + 1)};
    return box.right > box.left ? box : KWRect{};
}

} // namespace

// Shipped layouts with their selections as the game makes them: the compatibilities dialog's
// zone list, filled as the lot editor fills it, with one row selected, the naming dialog's city
// field with its name preselected, and the region chooser's list with a region chosen. The
// selection is filled in the control's selection colour, its text is in the selection's text
// colour, and each glyph reads as FreeType draws it. The controls draw into their own transparent
// pixel buffers, whose key is the black of the selections.
TEST_F(StyledText, SelectedTextReadsInTheSelectionColours)
{
    const struct
    {
        const char* layout;
        // The dialog, shown as its code shows it, or 0 for one that shows itself.
        Uint32 dialog;
        Uint32 id;
        const char* text;
    } cases[] = {
        {"lot-compatibilities.txt", 0, 0x49405340, "0x0a4e9002"},
        {"city-naming-dialog.txt", 0, 0xaa4149bf, "New City"},
        {"region-choose-dialog.txt", 0x4a5ba0e7, 0x1000, "Varnholt"},
    };
    cIKWFont* font = Style("Default");
    ASSERT_NE(font, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout);
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(layout->ParseLayoutFile(
            cPXString((std::string(VH_SOURCE_DIR "/data/layouts/") + c.layout).c_str())));
        ASSERT_TRUE(document);
        if (c.dialog)
            document->GetWindowByWindowId(c.dialog)->SetFlag(kKWWinFlagVisible, true);
        cIKWWin* window = document->GetWindowByWindowId(c.id);
        ASSERT_NE(window, nullptr);
        Uint32 back = 0, ink = 0;
        cKWRefPtr<cIKWWinGrid> grid;
        cKWRefPtr<cIKWWinTextEdit> edit;
        cKWRefPtr<cIKWWinListBox> list;
        if (window->QueryInterface(kKWWinListBoxIID, list.AsPPVoid()))
        {
            for (const char* line : {"Ostmark", c.text, "Westfeld"})
                ASSERT_TRUE(list->InsertLine(cPXString(line), -1, 0));
            ASSERT_TRUE(list->SetSelection(1, false));
            ASSERT_TRUE(list->GetHighlightColor(back) && list->GetTextColor(2, ink));
        }
        else if (window->QueryInterface(kKWWinGridIID, grid.AsPPVoid()))
        {
            const char* const rows[][2] = {{"0x0a4e9001", "Residential"},
                                           {c.text, "Commercial"},
                                           {"0x0a4e9003", "Industrial"}};
            grid->ConfigureAsList(2, 64, true);
            for (Sint32 row = 0; row < 3; ++row)
                for (Sint32 col = 0; col < 2; ++col)
                    ASSERT_TRUE(grid->SetCellText(col, row, rows[row][col], -1, 0, false));
            ASSERT_TRUE(grid->SelectOnly(0, 1));
            ASSERT_TRUE(grid->GetColor(back, 5) && grid->GetColor(ink, 4));
        }
        else
        {
            ASSERT_TRUE(window->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid()));
            ASSERT_TRUE(edit->SetSelection(0, edit->GetTextLength()));
            manager->SetFocus(window);
            ASSERT_TRUE(edit->GetColorNative(kKWWinTextEditColorHighlight, back) &&
                        edit->GetColorNative(kKWWinTextEditColorHiliteText, ink));
        }
        system->screen->Clear(0x123456, nullptr);
        manager->DrawAll();
        back &= 0xffffff;
        ink &= 0xffffff;
        const KWRect selection = ColourBox(system->screen.get(), ScreenAreaOf(window), back);
        ASSERT_GT(selection.right, selection.left)
            << "nothing in the selection's colour " << std::hex << back;
        EXPECT_GE(3 * (selection.bottom - selection.top), 2 * font->GetLineHeight());
        EXPECT_LE(selection.bottom - selection.top, 3 * font->GetLineHeight()) << "one line";
        ExpectTextReads(system->screen.get(), selection, c.text, *font, reference, back, ink,
                        std::string("the selection of ") + c.layout);
    }
}

// A style naming a face there is not, or none, a size of 0 or beyond any screen, or an item no
// style knows, still gives a font: the default style's face at a size between 6 and 72, the
// size 0 taking the default style's. Each fault is warned about once per style.
TEST_F(StyledText, AStyleBeyondTheFacesAndSizesFallsBackToTheDefaultFace)
{
    cIKWFont* standard = Style("Default");
    ASSERT_NE(standard, nullptr);
    cPXString defaultFamily;
    standard->GetFamilyName(defaultFamily);
    // A new id each run keeps the texts new to the warnings.
    static Uint32 run = 0;
    ++run;
    const struct
    {
        const char* face;
        const char* size;
        const char* items;
        Uint32 expectedSize;
        bool bold;
        bool warned;
    } cases[] = {
        {"Nowhere Sans", "9", "", 9, false, true},
        {"", "11", "bold", 11, true, true},
        {"DejaVu Sans", "0", "", standard->GetSize(), false, true},
        {"DejaVu Sans", "10000", "", 72, false, true},
        {"DejaVu Sans", "2", "bold", 6, true, true},
        {"DejaVu Sans", "9", "weight=2000", 9, false, false},
    };
    Uint32 id = 0x7100;
    for (const auto& c : cases)
    {
        const std::string text = std::string(c.face) + "," + c.size + "," + c.items + "," +
                                 std::to_string(++id) + std::to_string(run);
        SCOPED_TRACE(text);
        cKeptLog log;
        KWSetLogService(&log);
        for (int time = 0; time < 2; ++time)
        {
            cKWRefPtr<cIKWFont> font;
            Uint32 fontId = 0;
            font.Attach(CreateFontFromStyle(cPXString(text.c_str()), &fontId));
            ASSERT_TRUE(font);
            cPXString family;
            font->GetFamilyName(family);
            EXPECT_STREQ(family.ToChar(), defaultFamily.ToChar());
            EXPECT_EQ(font->GetSize(), c.expectedSize);
            EXPECT_EQ(font->HasStyle(kKWFontStyleBold), c.bold);
        }
        KWClearLogService(&log);
        const auto warnings = std::count_if(log.texts.begin(), log.texts.end(),
                                            [&](const std::string& line)
                                            { return line.find(text) != std::string::npos; });
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
    }
}
