// Font files whose contours are wound the other way, cross themselves or are open (one or two
// points) draw by the non-zero winding rule, as FreeType draws them, through a font's glyph
// cache; the sanitizers see that no reading leaves the glyph data.
#include "tests/ui/FontSamples.h"
#include "tests/ui/StyledTextSupport.h"
#include "ui/fonts/GlyphCache.h"
#include "ui/fonts/cKWFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace FontSamples;

namespace
{

constexpr Uint32 kWindingSize = 32;

// The ring of the small font's square with a hole; each contour clockwise or not.
cBytes Ring(bool outerClockwise, bool innerClockwise)
{
    cContour outer = {{100, 0, true}, {100, 700, true}, {600, 700, true}, {600, 0, true}};
    cContour inner = {{250, 200, true}, {250, 500, true}, {450, 500, true}, {450, 200, true}};
    if (!outerClockwise)
        std::reverse(outer.begin(), outer.end());
    if (!innerClockwise)
        std::reverse(inner.begin(), inner.end());
    return SimpleGlyph({outer, inner});
}

std::string WriteFont(const cBytes& bytes, const std::string& name)
{
    // Of this process alone: other test programs may write theirs at the same time.
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The font's glyph as its cache holds it, the origin at the pen on the baseline.
sCoverage OwnGlyph(cKWFont& font, Uint32 character)
{
    const GlyphRecord* record = font.GetGlyph(character);
    GlyphCache* cache = font.GetGlyphCache();
    sCoverage coverage;
    coverage.left = record->xOffset;
    coverage.top = record->yOffset - font.GetBaseline();
    coverage.width = record->right - record->left;
    coverage.height = record->bottom - record->top;
    for (Sint32 y = record->top; y < record->bottom; ++y)
        for (Sint32 x = record->left; x < record->right; ++x)
            coverage.values.push_back(cache->Rows()[size_t(y) * cache->pitch + size_t(x)]);
    return coverage;
}

} // namespace

TEST(OutlineWinding, ContoursDrawByTheNonZeroRuleWhicheverWayTheyRun)
{
    const cContour bowTie = {{100, 0, true}, {600, 700, true}, {600, 0, true}, {100, 700, true}};
    const cContour triangle = {{100, 0, true}, {350, 700, true}, {600, 0, true}};
    const std::vector<cBytes> wound = {
        {}, Ring(true, false), Ring(false, true), Ring(true, true), SimpleGlyph({bowTie})};
    const std::vector<cBytes> open = {
        {},
        Ring(true, false),
        Ring(true, false),
        Ring(true, false),
        SimpleGlyph({{{300, 300, true}}, {{100, 100, true}, {500, 600, false}}, triangle})};
    const std::string fonts[] = {WriteFont(SmallFontOf(wound), "vh-wound.ttf"),
                                 WriteFont(SmallFontOf(open), "vh-open.ttf")};
    // Points as shares of the glyph image's width and height from its top left, and whether
    // they are inked.
    struct sProbe
    {
        double x, y;
        bool inked;
    };
    const struct
    {
        int font;
        char character;
        const char* what;
        std::vector<sProbe> probes;
    } cases[] = {
        {0, 'A', "a ring wound as fonts wind", {{0.1, 0.5, true}, {0.5, 0.5, false}}},
        {0, 'B', "the ring wound the other way", {{0.1, 0.5, true}, {0.5, 0.5, false}}},
        // Both contours add up inside the hole.
        {0, 'C', "a ring of two contours wound the same way", {{0.1, 0.5, true}, {0.5, 0.5, true}}},
        {0,
         'D',
         "a contour crossing itself",
         {{0.1, 0.5, true}, {0.9, 0.5, true}, {0.5, 0.1, false}}},
        // A point and a line enclose nothing; the triangle beside them draws.
        {1, 'D', "open contours of one and two points", {{0.5, 0.8, true}, {0.1, 0.1, false}}},
    };
    cFreeTypeReference reference;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        cKWRefPtr<cKWFont> font(new cKWFont);
        font->SetFilePath(cPXString(fonts[c.font].c_str()));
        font->SetSize(kWindingSize);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        font->SetRenderMode(3);
        const sCoverage own = OwnGlyph(*font, Uint8(c.character));
        const sCoverage theirs =
            reference.Glyph(fonts[c.font], kWindingSize, Uint8(c.character), false, 0, 0);
        const sGlyphComparison compared = CompareGlyph(own, theirs);
        EXPECT_GT(compared.pixels, 0);
        EXPECT_LT(compared.Share(), kMostDiffering)
            << compared.differing << " of " << compared.pixels
            << " pixels differ from FreeType's\n  own, then FreeType's:\n"
            << compared.picture;
        for (const sProbe& probe : c.probes)
        {
            const Sint32 x = own.left + Sint32(probe.x * own.width);
            const Sint32 y = own.top + Sint32(probe.y * own.height);
            EXPECT_EQ(own.At(x, y) >= kDarkFrom, probe.inked)
                << "at " << probe.x << ", " << probe.y << ":\n"
                << compared.picture;
        }
    }
    for (const std::string& path : fonts)
        std::remove(path.c_str());
}
