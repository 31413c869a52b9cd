/*
 * Builds small Type 1 fonts in memory from charstring bytes and checks what the scaler makes of
 * them: contours, composites, codes, font-wide values and hinted positions. Data runs from the
 * byte helpers through a sample description to font text, which is opened as a font whose glyphs
 * are then built directly in font units or rendered through the scaler context. Direct builds run
 * inside a guard and free their outline at the end, so checks on it happen in a callback. Rendered
 * outlines stay in the context, which needs a transform first and the flag that keeps the outline.
 */
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphOutline.h"
#include "ui/fonts/scaler/ScalerContext.h"
#include "ui/fonts/scaler/ScalerFixed.h"
#include "ui/fonts/scaler/ScalerFont.h"
#include "ui/fonts/scaler/ScalerStream.h"
#include "ui/fonts/scaler/Type1Charstrings.h"
#include "ui/fonts/scaler/Type1Font.h"

#include <string>

using namespace FontSamples;

namespace
{

// Charstring operators.
constexpr Uint8 kHstem = 1, kVstem = 3, kRlineto = 5, kRrcurveto = 8, kClosepath = 9,
                kCallsubr = 10, kReturn = 11, kEscape = 12, kHsbw = 13, kRmoveto = 21,
                kVhcurveto = 30;
// These follow the escape byte, so their values may repeat one-byte operators: kDiv is 12 like
// kEscape, and a division is the pair 12, 12.
constexpr Uint8 kSeac = 6, kDiv = 12, kCallOtherSubr = 16, kPop = 17, kSetCurrentPoint = 33;

// Joins the parts in order with no separators, so a charstring can mix encoded numbers, operators
// and other charstrings. Literal lists must hold bytes already encoded: 139 stands for 0 and 239
// for 100.
cBytes _Ops(std::initializer_list<cBytes> parts)
{
    cBytes bytes;
    for (const cBytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

cBytes N(std::initializer_list<Sint32> numbers)
{
    return Type1Numbers(numbers);
}

cBytes _Escape(Uint8 code)
{
    return {kEscape, code};
}

// "0 500 hsbw" and the body.
cBytes _Glyph(const cBytes& body)
{
    // With a side bearing of 0 the first moveto counts from x = 0, so expected points are the
    // plain running sums of the body's deltas. The 500 comes back as the advance.
    return _Ops({N({0, 500}), {kHsbw}, body});
}

struct sCsPoint
{
    Sint32 x, y;
    bool on;

    bool operator==(const sCsPoint&) const = default;
};
using cContours = std::vector<std::vector<sCsPoint>>;

std::ostream& operator<<(std::ostream& out, const sCsPoint& p)
{
    return out << "(" << p.x << ", " << p.y << (p.on ? "" : " off") << ")";
}

// The font-unit contours of an outline, as the outline stores them.
cContours _Contours(const GlyphOutline* outline, bool scaled = false)
{
    // A composite has a contourCount of -1, so the loop does not run and the result is empty.
    cContours contours;
    for (Sint32 c = 0; c < outline->contourCount; ++c)
    {
        std::vector<sCsPoint> points;
        for (Sint32 i = outline->startPoints[c]; i <= outline->endPoints[c]; ++i)
            points.push_back(
                scaled
                    ? sCsPoint{outline->x[i], outline->y[i], outline->onCurve[i] != 0}
                    : sCsPoint{outline->xUnits[i], outline->yUnits[i], outline->onCurve[i] != 0});
        contours.push_back(points);
    }
    return contours;
}

// Builds the glyph unhinted in a guarded frame; the outline is freed after inspect.
template <class Inspect>
void _BuildGlyph(cOpenedFont& opened, Sint32 glyph, Inspect inspect)
{
    // Gives 0 when the build went through. After an error inspect may not have run, so the check
    // of this value is what makes the test fail.
    const int error = RunScalerGuarded(opened.memory,
                                       [&]
                                       {
                                           Uint16 width = 0, height = 0;
                                           GlyphOutline* outline =
                                               BuildType1Glyph(opened.font->typeOne, glyph, &width,
                                                               &height, nullptr, 0);
                                           inspect(outline);
                                           FreeOutline(outline);
                                       });
    EXPECT_EQ(error, 0);
    if (error)
        opened.Forget();
}

int _Open(cOpenedFont& opened, const sType1Sample& sample)
{
    return opened.Open(Type1Text(sample), false, kScalerFormatType1);
}

// Glyphs named by their order: g0, g1, ...
sType1Sample _Sample(const std::vector<cBytes>& charStrings, const std::vector<cBytes>& subrs = {})
{
    sType1Sample sample;
    // The position in the list becomes the glyph index used by the tests, since none of these
    // names is .notdef, which would be moved to glyph 0.
    for (size_t i = 0; i < charStrings.size(); ++i)
        sample.glyphs.push_back({"g" + std::to_string(i), charStrings[i]});
    sample.subrs = subrs;
    return sample;
}

} // namespace

TEST(Type1Charstrings, OperatorsMakeTheseContours)
{
    struct sCase
    {
        const char* name;
        cBytes charString;
        std::vector<cBytes> subrs;
        // In the order stored: each contour's first point, then the others reversed.
        cContours expected;
    };
    const cBytes add100 = _Ops({N({100, 0}), {kRlineto}});
    // In the two-byte case 250 255 is 3 × 256 + 255 + 108 = 1131, so the line from 108 ends at
    // 1239. The curve's deltas add up to (10, 20), (40, 60) and (90, 120), stored end first after
    // the start. The self-calling subroutine draws before it calls, so ten levels give ten lines,
    // up to x = 1000. A zero divisor yields 0: 300 / 3 and 5 / 0 make a line by (100, 0).
    const sCase cases[] = {
        {"a line closed",
         _Ops({{139, 139, kRmoveto, 239, 139, kRlineto, kClosepath}}),
         {},
         {{{0, 0, true}, {100, 0, true}}}},
        {"two-byte numbers",
         _Ops({{247, 0, 251, 0, kRmoveto, 250, 255, 254, 255, kRlineto}}),
         {},
         {{{108, -108, true}, {1239, -1239, true}}}},
        {"consecutive lines share their points",
         _Ops({N({10, 10}), {kRmoveto}, N({50, 0}), {kRlineto}, N({0, 50}), {kRlineto}}),
         {},
         {{{10, 10, true}, {60, 60, true}, {60, 10, true}}}},
        {"a curve",
         _Ops({N({0, 0}), {kRmoveto}, N({10, 20, 30, 40, 50, 60}), {kRrcurveto}}),
         {},
         {{{0, 0, true}, {90, 120, true}, {40, 60, false}, {10, 20, false}}}},
        {"vhcurveto",
         _Ops({N({0, 0}), {kRmoveto}, N({10, 20, 30, 40}), {kVhcurveto}}),
         {},
         {{{0, 0, true}, {60, 40, true}, {20, 40, false}, {0, 10, false}}}},
        {"a moveto closes the contour",
         _Ops({N({0, 0}), {kRmoveto}, add100, N({0, 100}), {kRmoveto}, N({0, 50}), {kRlineto}}),
         {},
         {{{0, 0, true}, {100, 0, true}}, {{100, 100, true}, {100, 150, true}}}},
        {"a subroutine",
         _Ops({N({0, 0}), {kRmoveto}, N({0}), {kCallsubr}, N({0, 100}), {kRlineto}}),
         {_Ops({add100, {kReturn}})},
         {{{0, 0, true}, {100, 100, true}, {100, 0, true}}}},
        {"a subroutine calling itself stops after 10 levels",
         _Ops({N({0, 0}), {kRmoveto}, N({0}), {kCallsubr}}),
         {_Ops({add100, N({0}), {kCallsubr}})},
         {{{0, 0, true},
           {1000, 0, true},
           {900, 0, true},
           {800, 0, true},
           {700, 0, true},
           {600, 0, true},
           {500, 0, true},
           {400, 0, true},
           {300, 0, true},
           {200, 0, true},
           {100, 0, true}}}},
        {"subroutines out of range",
         _Ops({N({0, 0}), {kRmoveto}, N({5}), {kCallsubr}, N({-1}), {kCallsubr}, add100}),
         {},
         {{{0, 0, true}, {100, 0, true}}}},
        {"div, and a zero divisor",
         _Ops({N({0, 0}),
               {kRmoveto},
               N({300, 3}),
               _Escape(kDiv),
               N({5, 0}),
               _Escape(kDiv),
               {kRlineto}}),
         {},
         {{{0, 0, true}, {100, 0, true}}}},
        // Other subroutine 5 drops its two arguments; pop brings them back.
        {"callothersubr and pop",
         _Ops({N({0, 0}),
               {kRmoveto},
               N({7, 8, 2, 5}),
               _Escape(kCallOtherSubr),
               _Escape(kPop),
               _Escape(kPop),
               {kRlineto}}),
         {},
         {{{0, 0, true}, {7, 8, true}}}},
        {"setcurrentpoint adds the current point",
         _Ops({N({40, 0}), {kRmoveto}, _Escape(kSetCurrentPoint), add100}),
         {},
         {{{40, 0, true}, {140, 0, true}}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cOpenedFont opened;
        ASSERT_EQ(_Open(opened, _Sample({_Glyph(test.charString)}, test.subrs)), 0);
        _BuildGlyph(opened, 0,
                    [&](const GlyphOutline* outline)
                    {
                        EXPECT_EQ(outline->curveOrder, kGlyphCubic);
                        EXPECT_EQ(_Contours(outline), test.expected);
                        // The width of hsbw, as the advance.
                        EXPECT_EQ(outline->xUnits[outline->pointCount + 1], 500);
                    });
    }
}

TEST(Type1Charstrings, NumbersAndTheStack)
{
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, _Sample({_Glyph({})})), 0);
    Type1Font* font = opened.font->typeOne;
    // The byte budget of a glyph, as building one sets it.
    font->budget = 1 << 16;
    // The number forms at their limits: 247 0 is 108, 250 255 is 1131, 251 and 254 mirror them
    // below zero, and 255 takes the next four bytes as a big-endian signed number, so 0 1 0 0 is
    // 65536 and FF FF FF FE is -2.
    const cBytes numbers = {247, 0, 250, 255, 251, 0,    254,  255,  255,
                            0,   1, 0,   0,   255, 0xFF, 0xFF, 0xFF, 0xFE};
    // No operator follows the numbers, so nothing consumes them and they can be read from the
    // stack afterwards.
    RunCharString(font, numbers.data(), Sint32(numbers.size()), 0, nullptr, 0);
    ASSERT_EQ(font->stackCount, 6);
    EXPECT_EQ(std::vector<Sint32>(font->stack, font->stack + 6),
              (std::vector<Sint32>{108, 1131, -108, -1131, 65536, -2}));
    // 33 numbers: the last is dropped.
    font->stackCount = 0;
    cBytes many;
    for (Sint32 i = 0; i < 33; ++i)
        many.push_back(Uint8(139 + i));
    RunCharString(font, many.data(), Sint32(many.size()), 0, nullptr, 0);
    EXPECT_EQ(font->stackCount, 32);
    EXPECT_EQ(font->stack[31], 31);
}

TEST(Type1Charstrings, MultipleMasterBlendWithTheWeightVector)
{
    // Read from the end, 14 is the other subroutine and 2 its argument count, so 100 is the first
    // master's value and 40 the second's difference from it. The blend leaves one number, hence a
    // single pop; the 0 after it is the line's dy.
    sType1Sample sample = _Sample({_Glyph(_Ops({N({0, 0}),
                                                {kRmoveto},
                                                N({100, 40, 2, 14}),
                                                _Escape(kCallOtherSubr),
                                                _Escape(kPop),
                                                N({0}),
                                                {kRlineto}}))});
    // One weight per master. The first, 0.25, does not enter the sum, since 100 is taken whole and
    // just the difference is weighted.
    sample.publicExtra = "/WeightVector [0.25 0.75] def\n";
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, sample), 0);
    EXPECT_EQ(opened.font->typeOne->weightCount, 2);
    // 100 + 40 × 0.75.
    _BuildGlyph(opened, 0,
                [](const GlyphOutline* outline) {
                    EXPECT_EQ(_Contours(outline), (cContours{{{0, 0, true}, {130, 0, true}}}));
                });
}

TEST(Type1Charstrings, SeacMakesATwoComponentComposite)
{
    sType1Sample sample;
    const cBytes box =
        _Ops({N({0, 0}), {kRmoveto}, N({100, 0}), {kRlineto}, N({0, 100}), {kRlineto}});
    // The order fixes the glyph indices used below: A is 0, acute 1, Aacute 2, broken 3. The seac
    // numbers are the accent's side bearing, its x and y, then the base and accent codes, which
    // the standard encoding turns into names; acute is 0xC2.
    sample.glyphs = {
        {"A", _Ops({N({20, 600}), {kHsbw}, box})},
        {"acute", _Ops({N({50, 300}), {kHsbw}, box})},
        {"Aacute", _Ops({N({20, 600}), {kHsbw}, N({20, 150, 200, 'A', 0xC2}), _Escape(kSeac)})},
        {"broken", _Ops({N({20, 600}), {kHsbw}, N({20, 150, 200, 'A', 300}), _Escape(kSeac)})},
    };
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, sample), 0);
    _BuildGlyph(opened, 2,
                [](const GlyphOutline* outline)
                {
                    // A composite is marked by -1 and carries records of four words instead of
                    // points: flags, glyph index, x and y. The first record's flags include 0x0020
                    // because another follows; for a base alone they are 0x0007. The accent's x is
                    // 150 - (50 - 20) = 120.
                    EXPECT_EQ(outline->contourCount, -1);
                    // The accent by adx - (50 - 20).
                    EXPECT_EQ(
                        std::vector<Uint16>(outline->componentWords,
                                            outline->componentWords + outline->componentWordCount),
                        (std::vector<Uint16>{0x0027, 0, 0, 0, 0x0007, 1, 120, 200}));
                    EXPECT_EQ(outline->xUnits[outline->pointCount + 1], 600);
                });
    // A code beyond 255 names no glyph: the base alone.
    _BuildGlyph(opened, 3,
                [](const GlyphOutline* outline)
                {
                    EXPECT_EQ(
                        std::vector<Uint16>(outline->componentWords,
                                            outline->componentWords + outline->componentWordCount),
                        (std::vector<Uint16>{0x0007, 0, 0, 0}));
                });
    // Rendered, the composite holds both boxes.
    Sint32 matrix[4] = {10 << 16, 0, 0, 10 << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &opened.error);
    ScalerRenderGlyph(opened.context, 2, 0, 0, 0,
                      kScalerRenderGlyphIndex | kScalerRenderKeepOutline | kScalerRenderBitmap,
                      &opened.error);
    ASSERT_EQ(opened.error, 0);
    // Rendering resolves the component records, so the outline now has real contours where the
    // direct build had -1.
    EXPECT_EQ(opened.context->outline->contourCount, 2);
    EXPECT_EQ(opened.context->outline->pointCount, 6);
}

TEST(Type1Font, EexecInHexadecimalAndRawFormOpenedOnce)
{
    const cBytes glyph = _Glyph(_Ops({N({0, 0}), {kRmoveto}, N({100, 0}), {kRlineto}}));
    for (const bool hex : {true, false})
    {
        SCOPED_TRACE(hex ? "hexadecimal" : "raw");
        sType1Sample sample = _Sample({glyph});
        sample.hex = hex;
        cBytes text = Type1Text(sample);
        // Twice over the same memory stream: decrypted the first time only.
        int error = -1;
        ScalerMemory* memory = ScalerMemoryCreate(&error);
        ScalerStream* stream = StreamOpenMemory(memory, text.data(), Uint32(text.size()), &error);
        for (int open = 0; open < 2; ++open)
        {
            ScalerFont* font =
                ScalerFontOpen(memory, kScalerFormatType1, 0, stream, 0, nullptr, &error);
            ASSERT_EQ(error, 0);
            // The mark is kept on the stream, not on the font, so it outlives the first
            // ScalerFontClose. Decrypting again would garble text that is already plain.
            EXPECT_EQ(stream->typeOneDecrypted, 1);
            ASSERT_EQ(font->glyphCount, 1);
            Uint16 width = 0, height = 0;
            ScalerRunGuarded(
                memory, &error,
                [&]
                {
                    GlyphOutline* outline =
                        BuildType1Glyph(font->typeOne, 0, &width, &height, nullptr, 0);
                    EXPECT_EQ(_Contours(outline), (cContours{{{0, 0, true}, {100, 0, true}}}));
                    FreeOutline(outline);
                });
            ASSERT_EQ(error, 0);
            ScalerFontClose(font, &error);
            ASSERT_EQ(error, 0);
        }
        // The order matters: each font is closed before the stream it reads, and the memory object
        // they were made with goes last.
        StreamClose(stream, &error);
        ScalerMemoryDestroy(memory);
    }
}

TEST(Type1Font, EncodingsAndGlyphNames)
{
    const cBytes empty = _Glyph({});
    struct sCase
    {
        const char* name;
        std::string encoding;
        std::vector<std::string> glyphs;
        // Name, code and the glyph the code maps to.
        std::vector<std::tuple<const char*, Uint32, Uint16>> expected;
        // The highest code in use, at least 255 in these cases. An unencoded name such as Euro
        // gets 256, the first code past a full table, and moves it up.
        Uint16 lastCode;
    };
    // In the second case .notdef changes places with the first glyph, so A goes to index 2 while
    // Euro keeps 1. In the first own encoding A stands at 66 and 67 and its name gives the lower
    // code, while C has no entry and gets 256. In the last one A and B share code 4, which leads
    // to B because it comes first in the font.
    const sCase cases[] = {
        {"standard, with a name beyond the table",
         "StandardEncoding",
         {".notdef", "A", "Euro", "quoteright"},
         {{"A", 65, 1}, {"Euro", 256, 2}, {"quoteright", 0x27, 3}},
         256},
        {"a letter before .notdef, which takes glyph 0",
         "StandardEncoding",
         {"A", "Euro", ".notdef"},
         {{"A", 65, 2}, {"Euro", 256, 1}},
         256},
        {"ISO Latin-1",
         "ISOLatin1Encoding",
         {".notdef", "A", "quoteright", "Adieresis"},
         {{"A", 65, 1}, {"quoteright", 0x27, 2}, {"Adieresis", 0xC4, 3}},
         255},
        {"own",
         "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 65 /B put\ndup 66 /A put\n"
         "dup 67 /A put\nreadonly",
         {"A", "B", "C"},
         {{"A", 66, 0}, {"B", 65, 1}, {"C", 256, 2}},
         256},
        {"own, with an unencoded name given the code of an encoded one: the first glyph",
         "3 array\n0 1 2 {1 index exch /.notdef put} for\ndup 4 /B put\nreadonly",
         {".notdef", "B", "A"},
         {{"B", 4, 1}, {"A", 4, 1}},
         255},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        sType1Sample sample;
        sample.encoding = test.encoding;
        for (const std::string& name : test.glyphs)
            sample.glyphs.push_back({name, empty});
        cOpenedFont opened;
        ASSERT_EQ(_Open(opened, sample), 0);
        int error = 0;
        for (const auto& [name, code, glyph] : test.expected)
        {
            // The expected code, not the returned one, goes into the next lookup, so each
            // direction is checked on its own.
            EXPECT_EQ(ScalerGlyphNameToCode(opened.context, name, &error), code) << name;
            EXPECT_EQ(ScalerCharToGlyph(opened.context, code, &error), glyph) << name;
        }
        EXPECT_EQ(error, 0);
        EXPECT_EQ(opened.font->typeOne->lastCode, test.lastCode);
        EXPECT_EQ(ScalerGlyphNameToCode(opened.context, "zcaron", &error), 0u);
    }
}

TEST(Type1Font, PrivateAndFontWideValues)
{
    sType1Sample sample = _Sample({_Glyph({})});
    // The scale 0.001 means 1000 units per em, and the entries are stored relative to it: 0.001
    // becomes 1.0 (0x10000) and the slant 0.000212 becomes 0.212. The text lists a, b, c, d, but
    // the array keeps c in second place.
    sample.fontMatrix = "[0.001 0 0.000212 0.001 0 0]";
    sample.privateExtra = "/BlueValues [-10 0 700 710] def\n/BlueScale .039625 def\n"
                          "/StdVW [85] def\n/StemSnapH [70 80] def\n";
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, sample), 0);
    const Type1Font* font = opened.font->typeOne;
    // a, c, b, d.
    EXPECT_EQ(std::vector<Sint32>(font->fontMatrix, font->fontMatrix + 4),
              (std::vector<Sint32>{0x10000, FixedDiv(212000, 1000000), 0, 0x10000}));
    EXPECT_EQ(font->blueScale, FixedDiv(39625, 1000000));
    EXPECT_EQ(std::vector<Sint32>(font->blueValues, font->blueValues + font->blueCount),
              (std::vector<Sint32>{-10, 0, 700, 710}));
    EXPECT_EQ(font->stdVW, 85);
    EXPECT_EQ(font->stemSnapHCount, 2);
    // No ascent and no glyph for "f".
    EXPECT_EQ(font->ascent, 750);
    EXPECT_EQ(font->em, 1000);
    int error = 0;
    ScalerGetFontName(opened.context, 0x409, 4, &error);
    ASSERT_NE(opened.context->name8, nullptr);
    EXPECT_STREQ(opened.context->name8, "Sample Regular");

    // Defaults, and the ascent from the highest point of "f".
    sType1Sample plain;
    // The line's upper end makes 720 the highest point of f, which is used in place of the
    // fallback 750 seen above.
    plain.glyphs = {{".notdef", _Glyph({})},
                    {"f", _Glyph(_Ops({N({0, 0}), {kRmoveto}, N({0, 720}), {kRlineto}}))}};
    // Opening again replaces the font, so the values are read through opened.font and not through
    // the earlier pointer.
    ASSERT_EQ(_Open(opened, plain), 0);
    EXPECT_EQ(opened.font->typeOne->blueScale, 0xB35);
    EXPECT_EQ(opened.font->typeOne->ascent, 720);
}

TEST(Type1Font, MalformedCountsAndCharstrings)
{
    const cBytes line = _Glyph(_Ops({N({0, 0}), {kRmoveto}, N({100, 0}), {kRlineto}}));
    cOpenedFont opened;
    // The text holds one charstring, so a negative count and one far beyond what fits are both
    // refused. A bad glyph count stops the open, unlike the bad subroutine counts further down.
    for (const Sint32 count : {-5, 30000})
    {
        sType1Sample sample = _Sample({line});
        sample.charStringCount = count;
        EXPECT_EQ(_Open(opened, sample), kScalerErrorBadData) << count;
    }
    // Subroutine counts the text cannot hold: no subroutines, the glyph still opens.
    for (const Sint32 count : {-3, 30000})
    {
        // The subroutine would add a third point. With its count refused, the call of 0 is out of
        // range and draws nothing, so two points remain.
        sType1Sample sample =
            _Sample({_Ops({line, N({0}), {kCallsubr}})}, {_Ops({N({0, 50}), {kRlineto}})});
        sample.subrCount = count;
        ASSERT_EQ(_Open(opened, sample), 0) << count;
        EXPECT_EQ(opened.font->typeOne->subrCount, 0);
        _BuildGlyph(opened, 0,
                    [](const GlyphOutline* outline) { EXPECT_EQ(outline->pointCount, 2); });
    }
    // The hyphen-bar token ends headers like RD.
    sType1Sample bar = _Sample({line}, {});
    bar.token = "-|";
    ASSERT_EQ(_Open(opened, bar), 0);
    _BuildGlyph(opened, 0, [](const GlyphOutline* outline) { EXPECT_EQ(outline->pointCount, 2); });
    // A lenIV beyond the charstring leaves it empty.
    sType1Sample longIV = _Sample({line});
    // lenIV is the number of leading bytes dropped after decryption. With more to drop than there
    // is, the font still opens and the glyph builds with no points.
    longIV.lenIV = 40;
    ASSERT_EQ(_Open(opened, longIV), 0);
    _BuildGlyph(opened, 0, [](const GlyphOutline* outline) { EXPECT_EQ(outline->pointCount, 0); });
}

namespace
{

// The glyph hinted at the size, its scaled points by contour.
cContours _Hinted(cOpenedFont& opened, Sint32 ppem, bool hint = true)
{
    Sint32 matrix[4] = {ppem << 16, 0, 0, ppem << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &opened.error);
    ScalerRenderGlyph(opened.context, 0, 0, 0, 0,
                      kScalerRenderGlyphIndex | kScalerRenderKeepOutline |
                          (hint ? Uint32(kScalerRenderHint) : 0u),
                      &opened.error);
    EXPECT_EQ(opened.error, 0);
    // After an error there may be no outline to read, so the contours come back empty. The true
    // selects the scaled 26.6 coordinates, where 64 is one pixel.
    return opened.error ? cContours{} : _Contours(opened.context->outline, true);
}

sType1Sample _HintSample(const cBytes& body)
{
    sType1Sample sample = _Sample({_Glyph(body)});
    // The pairs are alignment zones: -10 to 0 at the baseline, with its flat edge at 0, and 700 to
    // 710 at the top, with its flat edge at 700.
    sample.privateExtra = "/BlueValues [-10 0 700 710] def\n";
    return sample;
}

} // namespace

TEST(Type1Hints, StemsZonesAndOvershoot)
{
    struct sCase
    {
        const char* name;
        cBytes body;
        Sint32 ppem;
        cContours expected;
    };
    // A line up from x and y, left open.
    const auto line = [](Sint32 x, Sint32 y, Sint32 dx, Sint32 dy) {
        // The start is absolute because nothing moves the point before it, and stem operators
        // placed in front do not either; the end is given as a distance.
        return _Ops({N({x, y}), {kRmoveto}, N({dx, dy}), {kRlineto}});
    };
    // In binary 0.64 falls slightly short, so 100 units give 63 where no stem places the point.
    // The narrow stem, centred, would run from 38.4 to 102.4 and settles on the whole pixel from
    // 64 to 128. In the last case the stem is 108 × 3.2 = 345.6 high, rounded to five pixels
    // (320), so with its top at 2240 + 64 = 2304 the lower edge is 1984.
    const sCase cases[] = {
        // 0.64 of a 26.6 unit per font unit, products truncated.
        {"no stems: linear", line(100, 0, 50, 250), 10, {{{63, 0, true}, {95, 159, true}}}},
        // 20 units are 12.8: one pixel, centred on 110 (70.4).
        {"a narrow stem is a pixel wide",
         _Ops({N({100, 20}), {kVstem}, line(100, 0, 20, 0)}),
         10,
         {{{64, 0, true}, {128, 0, true}}}},
        // Suppressed overshoot: -10 lands on the baseline.
        {"baseline overshoot suppressed",
         _Ops({N({-10, 110}), {kHstem}, line(0, -10, 0, 110)}),
         10,
         {{{0, 0, true}, {0, 64, true}}}},
        // At 50 pixels the top edge 708 lies 25.6 above the zone's 700 (2240): at least the
        // blue shift (22.4), under half a pixel, so a whole pixel above.
        {"top overshoot of a pixel",
         _Ops({N({600, 108}), {kHstem}, line(0, 600, 0, 108)}),
         50,
         {{{0, 1984, true}, {0, 2304, true}}}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cOpenedFont opened;
        ASSERT_EQ(_Open(opened, _HintSample(test.body)), 0);
        EXPECT_EQ(_Hinted(opened, test.ppem), test.expected);
    }
}

TEST(Type1Hints, ReplacementGivesEachGroupItsMap)
{
    // x = 200 beyond a stem at 100 to 120 (placed 64 to 128): 128 + 80 × 0.64; beyond one at
    // 150 to 170 (also 64 to 128): 128 + 30 × 0.64.
    const cBytes body = _Ops({N({100, 20}),
                              {kVstem},
                              N({200, 0}),
                              {kRmoveto},
                              N({0, 100}),
                              {kRlineto},
                              {kClosepath},
                              N({0, 1, 3}),
                              _Escape(kCallOtherSubr),
                              N({150, 20}),
                              {kVstem},
                              N({0, 100}),
                              {kRmoveto},
                              N({0, 100}),
                              {kRlineto}});
    // The call of other subroutine 3 in the body ends the first stem group, so the two contours,
    // both at x = 200, are placed by different stems.
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, _HintSample(body)), 0);
    // With no horizontal stem, heights of 100, 200 and 300 units scale to 63, 127 and 191. The
    // second contour starts at 200 because closepath leaves the current point at 100 and the
    // moveto adds 100.
    EXPECT_EQ(_Hinted(opened, 10),
              (cContours{{{179, 0, true}, {179, 63, true}}, {{147, 127, true}, {147, 191, true}}}));
    // Unhinted, both are 128.
    EXPECT_EQ(_Hinted(opened, 10, false),
              (cContours{{{128, 0, true}, {128, 64, true}}, {{128, 128, true}, {128, 192, true}}}));
}

TEST(Type1Hints, FlexIsDrawnFlatBelowItsThreshold)
{
    // Other subroutine 1 starts the flex with no arguments; until the flex ends, movetos record
    // points instead of opening contours. The flex starts at (100, 0), where the line ended.
    cBytes body =
        _Ops({N({0, 0}), {kRmoveto}, N({100, 0}), {kRlineto}, N({0, 1}), _Escape(kCallOtherSubr)});
    // From (100, 0) the moves reach (200, 5), a reference point that is not drawn, then (133, 0),
    // (166, 10), (200, 10), (234, 10), (267, 0) and (300, 0). Those six are two curves that meet
    // at (200, 10).
    const Sint32 moves[7][2] = {{100, 5}, {-67, -5}, {33, 10}, {34, 0},
                                {34, 0},  {33, -10}, {33, 0}};
    // Each moveto must be followed by other subroutine 2, which stores the point just reached.
    for (const auto& move : moves)
        body = _Ops({body, N({move[0], move[1]}), {kRmoveto}, N({0, 2}), _Escape(kCallOtherSubr)});
    // Three arguments for other subroutine 0: the threshold 50 and the end point (300, 0). The two
    // pops bring the end point back for setcurrentpoint, so the path goes on from there.
    body = _Ops({body,
                 N({50, 300, 0, 3, 0}),
                 _Escape(kCallOtherSubr),
                 _Escape(kPop),
                 _Escape(kPop),
                 _Escape(kSetCurrentPoint),
                 {kClosepath}});
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, _HintSample(body)), 0);
    const auto offCurve = [](const cContours& contours)
    {
        int count = 0;
        for (const auto& contour : contours)
            for (const sCsPoint& p : contour)
                count += !p.on;
        return count;
    };
    // 10 pixels is below 50: the flex becomes one line to its end.
    const cContours flat = _Hinted(opened, 10);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].size(), 3u);
    EXPECT_EQ(offCurve(flat), 0);
    // At 60 pixels the curves are kept: two points of the line plus three for each curve, of which
    // two are control points, make 8 points with 4 off the curve.
    const cContours curved = _Hinted(opened, 60);
    ASSERT_EQ(curved.size(), 1u);
    EXPECT_EQ(curved[0].size(), 8u);
    EXPECT_EQ(offCurve(curved), 4);
}

TEST(Type1Font, TheSampleFontRendersEveryGlyph)
{
    cOpenedFont opened;
    ASSERT_EQ(_Open(opened, Type1SampleFont()), 0);
    ASSERT_EQ(opened.font->glyphCount, 5);
    Sint32 matrix[4] = {12 << 16, 0, 0, 12 << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &opened.error);
    std::vector<Sint32> points;
    // Unhinted first, so the first five counts belong to the plain outlines and the last five to
    // the hinted ones.
    for (const Uint32 hint : {0u, Uint32(kScalerRenderHint)})
    {
        for (Uint32 glyph = 0; glyph < 5; ++glyph)
        {
            ScalerRenderGlyph(opened.context, glyph, 0, 0, 0,
                              kScalerRenderGlyphIndex | kScalerRenderKeepOutline |
                                  kScalerRenderBitmap | hint,
                              &opened.error);
            ASSERT_EQ(opened.error, 0);
            points.push_back(opened.context->outline->pointCount);
        }
    }
    // .notdef, A (a box, then a curve after a hint replacement), acute, Aacute (A and acute),
    // f: its flex drawn flat when hinted at 12 pixels.
    EXPECT_EQ(points, (std::vector<Sint32>{0, 7, 4, 11, 9, 0, 7, 4, 11, 4}));
}
