/*
 * Exercises the font object's state: defaults, clamped settings, the coverage table, glyph caches,
 * opening and closing, line metrics and reference counts. Most tests run on the fixture's closed
 * font and open a face when they need one, since many settings work without it. Order matters in
 * several of them: a cached glyph blocks a size change, an open font ignores a new path until
 * closed, and a renderer is let go when an open font closes.
 */
#include "tests/ui/FontSamples.h"
#include "tests/ui/FontStandIn.h"
#include "ui/fonts/cKWFont.h"
#include "ui/fonts/cKWFontDirector.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr const char* kObjectDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kObjectDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontObject : public ::testing::Test
{
protected:
    void SetUp() override { font->AddRef(); }
    // The count must reach exactly 0, so a test that takes a reference and forgets it fails here,
    // as does one that releases too often.
    void TearDown() override { EXPECT_EQ(font->Release(), 0u); }

    // Setting the path has no effect on a font that is already open, as Open then returns true and
    // keeps its face. Close the font first to change faces.
    bool OpenPath(const char* path)
    {
        font->SetFilePath(cPXString(path));
        return font->Open();
    }
    std::string Family()
    {
        cPXString family;
        font->GetFamilyName(family);
        return family.str();
    }
    // Stands for a glyph drawn in the cache of the current render mode.
    void CacheAGlyph() { font->GetGlyphCache()->records[0x41] = GlyphRecord{}; }

    cKWFont* font = new cKWFont;
};

TEST_F(FontObject, StartsClosedWithItsDefaults)
{
    EXPECT_FALSE(font->IsOpen());
    EXPECT_EQ(font->GetSize(), 16u);
    EXPECT_EQ(font->GetCellHeight(0, 0), 16u);
    EXPECT_EQ(font->GetRenderMode(), 1u);
    EXPECT_EQ(font->GetGamma(), 1.0f);
    EXPECT_EQ(font->GetContrast(), 0.0f);
    float x = 0, y = 0;
    font->GetScale(&x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    font->GetAdvanceScale(&x, &y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    Uint32 encoding = 99;
    EXPECT_TRUE(font->GetEncoding(&encoding));
    EXPECT_EQ(encoding, 0u);
    EXPECT_TRUE(font->HasCapability(2));
    EXPECT_FALSE(font->HasCapability(1));
    EXPECT_TRUE(font->GetCoverageTable().empty());

    void* out = nullptr;
    // A refused interface id must leave the out pointer null. A granted one adds a reference, so
    // the Release in the loop returns to the fixture's single reference and gives 1.
    EXPECT_FALSE(font->QueryInterface(kKWIIDFont + 1, &out));
    EXPECT_EQ(out, nullptr);
    for (Uint32 iid : {kKWUnknownIID, kKWIIDFont})
    {
        ASSERT_TRUE(font->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIKWFont*>(font));
        EXPECT_EQ(font->Release(), 1u);
    }
}

TEST_F(FontObject, SettersClampAndIgnoreWhatThePartsRefuse)
{
    EXPECT_TRUE(font->SetSize(3000));
    EXPECT_EQ(font->GetSize(), 2048u);
    // Too large a size is clamped to 2048, but 0 is refused and the earlier size stays.
    EXPECT_FALSE(font->SetSize(0));
    EXPECT_EQ(font->GetSize(), 2048u);

    font->SetRenderMode(3);
    font->SetRenderMode(0);
    EXPECT_EQ(font->GetRenderMode(), 3u);

    // Of 0x05 only 0x04 is kept. Adding 0x3c then gives 0x3c, and clearing 0x08 leaves 0x34.
    // HasStyle wants all the bits asked for: 0x0c fails because 0x08 is gone, though 0x04 is set.
    font->SetStyle(0x05, true);
    EXPECT_EQ(font->GetStyle(), 4u) << "bold belongs to the face";
    font->SetStyle(0x3c, true);
    font->SetStyle(0x08, false);
    EXPECT_EQ(font->GetStyle(), 0x34u);
    EXPECT_TRUE(font->HasStyle(0x24));
    EXPECT_FALSE(font->HasStyle(0x0c));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows show the limits: gamma 0 to 10, contrast -1 to 1, scale 0.01 to 1000, advance scale
    // 0.1 to 10. The NaN row must follow the row that left gamma at 10 and scale at 1000: getting
    // 1, 0, 1 and 1 then proves a return to the defaults rather than a kept value.
    const struct
    {
        float given;
        float gamma;
        float contrast;
        float scale;
        float advance;
    } cases[] = {
        {12.5f, 10.0f, 1.0f, 12.5f, 10.0f}, {-3.0f, 0.0f, -1.0f, 0.01f, 0.1f},
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f},     {5000.0f, 10.0f, 1.0f, 1000.0f, 10.0f},
        {nan, 1.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        font->SetGamma(c.given);
        font->SetContrast(c.given);
        font->SetScale(c.given, c.given);
        font->SetAdvanceScale(c.given);
        float x = 0, y = 0;
        font->GetScale(&x, &y);
        float advance = 0, vertical = 0;
        font->GetAdvanceScale(&advance, &vertical);
        EXPECT_EQ(font->GetGamma(), c.gamma) << c.given;
        EXPECT_EQ(font->GetContrast(), c.contrast) << c.given;
        EXPECT_EQ(x, c.scale) << c.given;
        EXPECT_EQ(y, c.scale) << c.given;
        EXPECT_EQ(advance, c.advance) << c.given;
        EXPECT_EQ(vertical, 1.0f);
    }

    font->SetColor(0x123456, kKWFontColorUnset);
    EXPECT_EQ(font->GetColor(), 0x123456u);
    EXPECT_EQ(font->GetBackColor(), kKWFontColorUnset);
    font->SetSpacing(2, -3);
    Sint32 character = 0, line = 0;
    font->GetSpacing(&character, &line);
    EXPECT_EQ(character, 2);
    EXPECT_EQ(line, -3);
    // Line spacing changes the line height, 16 - 3 = 13, and moves the baseline to -3, but leaves
    // the cell height and the descent at 16.
    EXPECT_EQ(font->GetLineHeight(), 16 - 3);
    EXPECT_EQ(font->GetCellHeight(7, 9), 16u);
    EXPECT_EQ(font->GetBaseline(), -3);
    EXPECT_EQ(font->GetDescent(), 16);
}

TEST_F(FontObject, TheCoverageTableFollowsGammaAndContrast)
{
    font->SetContrast(0.5f);
    // The reference is held across the later setters, so they must refill or clear this same
    // vector; returning a different one would leave the checks below looking at old values.
    const std::vector<Uint8>& table = font->GetCoverageTable();
    ASSERT_EQ(table.size(), 256u);
    const double k = std::pow(1.5, 1.0 / std::log(2.0));
    EXPECT_NEAR(k, 1.795, 0.001);
    // Worked through for contrast 0.5: 2 * 64 / 255 is about 0.502, raised to 1.795 about 0.2902,
    // and times 127.5 about 37.003, which truncates to 37. The ends 0 and 255 stay fixed.
    EXPECT_EQ(table[64], Uint8(std::trunc(std::pow(2.0 * 64 / 255, k) * 0.5 * 255)));
    EXPECT_EQ(table[64], 37);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_LT(table[100], 100) << "more contrast darkens the lower half";
    EXPECT_GT(table[200], 200) << "and lightens the upper";

    font->SetContrast(0.0f);
    font->SetGamma(2.0f);
    ASSERT_EQ(table.size(), 256u);
    // Gamma 2 squares the coverage: 128 / 255 squared times 255 is about 64.25, stored as 64.
    EXPECT_EQ(table[128], Uint8(std::trunc(std::pow(128.0 / 255, 2.0) * 255)));
    EXPECT_EQ(table[255], 255);

    font->SetGamma(1.0f);
    EXPECT_TRUE(table.empty()) << "gamma 1 with contrast 0 maps nothing";
}

TEST_F(FontObject, CachedGlyphsFreezeTheSizeAndSettingsEmptyTheirCaches)
{
    font->SetRenderMode(1);
    CacheAGlyph();
    EXPECT_FALSE(font->SetSize(20));
    EXPECT_EQ(font->GetSize(), 16u);
    // The glyph was cached in render mode 1, whose cache survives a gamma change, so the size
    // remains frozen. The advance scale empties that cache and frees the size again.
    font->SetGamma(2.0f);
    EXPECT_FALSE(font->SetSize(20)) << "gamma only empties the gray cache";
    font->SetAdvanceScale(2.0f);
    EXPECT_TRUE(font->SetSize(20));

    font->SetRenderMode(3);
    CacheAGlyph();
    font->SetContrast(0.25f);
    EXPECT_TRUE(font->GetGlyphCache()->IsEmpty());
    // Each setting above has emptied the cache, so a glyph is put back before the next one is
    // tried; otherwise IsEmpty would hold without proving anything.
    CacheAGlyph();
    font->SetScale(2.0f, 2.0f);
    EXPECT_TRUE(font->GetGlyphCache()->IsEmpty());
    CacheAGlyph();
    font->SetScale(2.0f, 2.0f);
    EXPECT_FALSE(font->GetGlyphCache()->IsEmpty()) << "an unchanged scale keeps the glyphs";
}

TEST_F(FontObject, OpensFacesWithTheirNamesPitchAndStyle)
{
    const struct
    {
        const char* path;
        Uint32 requested;
        const char* family;
        Uint32 style;
        Uint32 pitch;
    } cases[] = {
        {FontSamples::kDejaVuSans, 0, "DejaVu Sans", 0, 1},
        {kObjectDejaVuBold, 0x04, "DejaVu Sans", 0x05, 1},
        {kObjectDejaVuMono, 0x03, "DejaVu Sans Mono", 0, 2},
        {FontSamples::kNimbusSansType1, 0, "Nimbus Sans", 0, 1},
    };
    for (const auto& c : cases)
    {
        cKWFont* other = new cKWFont;
        other->AddRef();
        // The style is requested before Open to show what the face overrides: the two low bits
        // come from the face and the others are kept. The bold face turns 0x04 into 0x05, and the
        // mono face turns 0x03 into 0.
        other->SetStyle(c.requested, true);
        other->SetFilePath(cPXString(c.path));
        ASSERT_TRUE(other->Open()) << c.path;
        cPXString family;
        other->GetFamilyName(family);
        EXPECT_EQ(family.str(), c.family);
        EXPECT_EQ(other->GetStyle(), c.style) << c.path;
        EXPECT_EQ(other->GetPitch(), c.pitch) << c.path;
        EXPECT_GT(other->GetCellHeight(0, 0), other->GetAscent()) << c.path;
        other->Release();
    }
}

TEST_F(FontObject, OpenTwiceKeepsTheFaceAndAFailureCanBeMended)
{
    EXPECT_FALSE(font->Open()) << "no path";
    EXPECT_FALSE(OpenPath("/nonexistent/font.ttf"));
    EXPECT_FALSE(OpenPath("/etc/hostname")) << "not a font";
    EXPECT_FALSE(font->IsOpen());

    ASSERT_TRUE(OpenPath(FontSamples::kDejaVuSans));
    // The new path is stored at once but used by the Open after Close, which is why the family
    // changes only then.
    font->SetFilePath(cPXString(kObjectDejaVuMono));
    EXPECT_TRUE(font->Open());
    EXPECT_EQ(Family(), "DejaVu Sans") << "an open font does not reopen";

    EXPECT_TRUE(font->Close());
    EXPECT_FALSE(font->IsOpen());
    EXPECT_TRUE(font->Open());
    EXPECT_EQ(Family(), "DejaVu Sans Mono") << "closed, it opens the path set since";
}

TEST_F(FontObject, LineMetricsComeFromTheSize)
{
    ASSERT_TRUE(OpenPath(FontSamples::kDejaVuSans));
    // DejaVu Sans: 2048 units, hhea ascender 1901, descender -483, no gap.
    const struct
    {
        Uint32 size;
        Uint32 ascent;
        Uint32 height;
    } cases[] = {{16, 14, 18}, {32, 29, 37}, {12, 11, 13}};
    // Results are truncated, and the height from the sum: at size 16 the ascent is 16 * 1901 /
    // 2048 = 14.85, so 14, and the height 16 * 2384 / 2048 = 18.6, so 18. Truncating ascent and
    // descent separately would give 14 + 3 = 17.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(font->SetSize(c.size));
        EXPECT_EQ(font->GetAscent(), c.ascent) << c.size;
        EXPECT_EQ(font->GetCellHeight(0, 0), c.height) << c.size;
        EXPECT_EQ(font->GetBaseline(), Sint32(c.ascent));
        EXPECT_EQ(font->GetDescent(), Sint32(c.height - c.ascent));
    }
    font->SetScale(1000.0f, 1000.0f);
    EXPECT_TRUE(font->SetSize(2048)) << "the largest transform still fits its 32 bits";
}

TEST_F(FontObject, TypeOneLinesGetTheirExtraPixels)
{
    // The height before the extra pixels, from a face of its own at the same size.
    cKWFontFace face;
    ASSERT_TRUE(face.Open(cPXString(FontSamples::kNimbusSansType1)));
    const auto plainHeight = [&face](Uint32 size)
    {
        // The matrix is 16.16 fixed point, so the size is multiplied by 65536, and the metrics are
        // divided by the same number to return to pixels. The descender is negative, hence the
        // subtraction.
        Sint32 matrix[4] = {Sint32(65536 * size), 0, 0, Sint32(65536 * size)};
        EXPECT_TRUE(face.SetTransform(matrix));
        const ScalerContext* context = face.GetContext();
        return (context->ascender.y - context->descender.y + context->lineGap.y) / 65536;
    };
    ASSERT_TRUE(OpenPath(FontSamples::kNimbusSansType1));
    std::vector<Sint32> seen;
    for (Uint32 size = 8; size <= 40; ++size)
    {
        const Sint32 plain = plainHeight(size);
        ASSERT_TRUE(font->SetSize(size));
        // One pixel is always added, and a second when the result exceeds 28: 27 becomes 28, but
        // 28 becomes 29 and then 30. These two heights are written out because they lie on either
        // side of the step.
        const Sint32 expected = plain == 27 ? 28 : plain == 28 ? 30 : -1;
        if (expected > 0)
        {
            EXPECT_EQ(Sint32(font->GetCellHeight(0, 0)), expected) << size;
            seen.push_back(plain);
        }
        else
            EXPECT_EQ(Sint32(font->GetCellHeight(0, 0)), plain + 1 + (plain + 1 > 28 ? 1 : 0));
    }
    // Without these checks the sizes 8 to 40 could miss both boundary heights and the test would
    // still pass.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 27), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 28), seen.end());
}

TEST_F(FontObject, TheRendererIsAttachedOnceAndLetGoOnClose)
{
    cRecordingGlyphRenderer first, second;
    font->SetGlyphRenderer(&first);
    // Setting the same renderer again must neither attach it nor count it twice: 2 is the
    // renderer's own reference plus the font's.
    font->SetGlyphRenderer(&first);
    EXPECT_EQ(first.refs, 2u);
    font->SetGlyphRenderer(&second);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"attach", "detach"}));
    EXPECT_EQ(font->GetGlyphRenderer(), &second);

    EXPECT_TRUE(font->Close()) << "closed already: the renderer stays";
    EXPECT_EQ(font->GetGlyphRenderer(), &second);
    ASSERT_TRUE(OpenPath(FontSamples::kDejaVuSans));
    // Closing an open font drops the renderer. It also means the font holds neither local object
    // when the test ends, as both are destroyed before TearDown releases the font.
    EXPECT_TRUE(font->Close());
    EXPECT_EQ(font->GetGlyphRenderer(), nullptr);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"attach", "detach"}));
}

TEST(FontObjectClass, IsMadeByItsClassId)
{
    void* out = nullptr;
    // GetClassObject hands over one reference, so a single Release brings the count to 0.
    ASSERT_TRUE(KWGetFontDirector()->GetClassObject(kKWCLSIDFont, kKWIIDFont, &out));
    auto* font = static_cast<cIKWFont*>(out);
    EXPECT_EQ(font->GetSize(), 16u);
    EXPECT_EQ(font->Release(), 0u);
}

} // namespace
