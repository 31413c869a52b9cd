/*
 * Checks how glyph outlines are read from fonts built in memory, in font units and before any
 * scaling. A test opens a font, and _Read fetches one glyph inside the scaler's error guard,
 * copies it into an sOutline and frees the original, so that expectations compare plain vectors.
 * The error of the last read stays in the opened font, and a failed read drops the font, so a test
 * must open one again before it goes on. Two tests work on scaler memory directly: one edits an
 * outline by hand, the other watches the block count.
 */
#include "ui/fonts/scaler/GlyphOutline.h"
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/GlyphData.h"

using namespace FontSamples;

namespace
{

struct sReadPoint
{
    Sint32 x, y, onCurve;
    // Compares onCurve as a number too, so an expected 1 is met by 1 alone and not by another
    // nonzero flag.
    bool operator==(const sReadPoint&) const = default;
};

// Lets a failed expectation print a point as "(150, 300, off)". It has to stay in the namespace of
// sReadPoint, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const sReadPoint& point)
{
    return out << "(" << point.x << ", " << point.y << (point.onCurve ? ", on)" : ", off)");
}

// What one outline read: its real points, its phantom points, and its contours.
struct sOutline
{
    Sint32 contourCount = 0;
    std::vector<sReadPoint> points, phantoms;
    std::vector<std::pair<Sint32, Sint32>> contours;
    std::vector<Uint16> componentWords;
    std::vector<Uint8> instructions;
    Uint16 advanceWidth = 0, advanceHeight = 0;
    Uint16 glyphIndex = 0;
};

// Copies everything out of the outline's own arrays, because _Read frees the outline as soon as
// this returns.
sOutline _Copy(const GlyphOutline* outline)
{
    sOutline copy;
    copy.contourCount = outline->contourCount;
    copy.glyphIndex = outline->glyphIndex;
    // The phantom points follow the real ones in the same arrays: with 4 real points, indexes 0 to
    // 3 go to points and 4 to 7 to phantoms.
    for (Sint32 i = 0; i < outline->pointCount + kGlyphPhantomPoints; ++i)
        (i < outline->pointCount ? copy.points : copy.phantoms)
            .push_back({outline->xUnits[i], outline->yUnits[i], outline->onCurve[i]});
    for (Sint32 i = 0; i < outline->contourCount; ++i)
        copy.contours.emplace_back(outline->startPoints[i], outline->endPoints[i]);
    copy.componentWords.assign(outline->componentWords,
                               outline->componentWords + outline->componentWordCount);
    copy.instructions.assign(outline->instructions,
                             outline->instructions + outline->instructionLength);
    return copy;
}

// Reads one glyph of an opened font; after an error the font is gone.
sOutline _Read(cOpenedFont& opened, Uint16 glyph, int withInstructions = 1)
{
    // Declared outside the guarded body, so a read that raises before the copy returns the default
    // outline: no points, no phantoms, zero metrics.
    sOutline copy;
    const auto body = [&]
    {
        Uint16 advanceWidth = 0, advanceHeight = 0;
        GlyphOutline* outline =
            GetGlyphOutline(opened.font, glyph, withInstructions, &advanceWidth, &advanceHeight);
        copy = _Copy(outline);
        copy.advanceWidth = advanceWidth;
        copy.advanceHeight = advanceHeight;
        FreeOutline(outline);
    };
    // Each read overwrites the error, so it tells about the latest glyph alone.
    opened.error = RunScalerGuarded(opened.memory, body);
    if (opened.error)
        opened.Forget();
    return copy;
}

// Builds the small font with its glyph data replaced by one glyph at index 1. The format goes into
// the head table and decides how the bytes are read: 0 for the ordinary layout, 2000 for the
// compressed one.
cBytes _FontWithGlyph(const cBytes& glyph, Sint16 glyphDataFormat = 0)
{
    cTables tables = SmallFontTables();
    // The short loca format stores offsets divided by two, so the glyph's end must be even.
    // Padding to four bytes ensures that: 23 bytes become 24.
    cBytes padded = glyph;
    while (padded.size() % 4)
        padded.push_back(0);
    SetTable(tables, Tag("glyf"), padded);
    // Glyph 1 is the one given.
    const Uint32 end = Uint32(padded.size());
    // Glyph i spans offsets i to i + 1, so six entries describe five glyphs. Glyph 1 runs from 0
    // to end, and the others have equal bounds and therefore no data.
    SetTable(tables, Tag("loca"), Loca({0, 0, end, end, end, end}, false));
    sHead head;
    head.glyphDataFormat = glyphDataFormat;
    SetTable(tables, Tag("head"), Head(head));
    return Sfnt(tables);
}

} // namespace

TEST(GlyphOutline, ReadsTheSmallFontsGlyphs)
{
    // Opens the font once from memory and once through a read function; both ways must give the
    // same outlines.
    for (bool callback : {false, true})
    {
        SCOPED_TRACE(callback);
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(SmallFont(), callback), 0);
        const sOutline square = _Read(opened, 1);
        EXPECT_EQ(square.contourCount, 1);
        EXPECT_EQ(square.points, (std::vector<sReadPoint>{
                                     {100, 0, 1}, {100, 700, 1}, {600, 700, 1}, {600, 0, 1}}));
        EXPECT_EQ(square.contours, (std::vector<std::pair<Sint32, Sint32>>{{0, 3}}));
        // Origin at xMin - lsb, the advance, and the vertical ones from hhea's line height.
        EXPECT_EQ(square.phantoms,
                  (std::vector<sReadPoint>{{0, 0, 0}, {700, 0, 0}, {350, 809, 0}, {350, -281, 0}}));
        EXPECT_EQ(square.advanceWidth, 700);
        EXPECT_EQ(square.advanceHeight, 1090);
        EXPECT_EQ(square.glyphIndex, 1);

        const sOutline triangles = _Read(opened, 2);
        EXPECT_EQ(triangles.contours, (std::vector<std::pair<Sint32, Sint32>>{{0, 2}, {3, 6}}));
        EXPECT_EQ(triangles.points[1], (sReadPoint{150, 300, 0}));
        EXPECT_EQ(triangles.points[6], (sReadPoint{350, 100, 1}));
        EXPECT_EQ(triangles.phantoms[0], (sReadPoint{0, 0, 0}));
        EXPECT_EQ(triangles.phantoms[1], (sReadPoint{600, 0, 0}));

        const sOutline composite = _Read(opened, 3);
        // A count of -1 marks a composite: the outline then carries the component records as raw
        // words and no points.
        EXPECT_EQ(composite.contourCount, -1);
        EXPECT_TRUE(composite.points.empty());
        // The first record, 0x0022, packs both offsets into one word: 0x0AFB is 10 and -5. The
        // second, 0x030B, has word offsets 300 and 0xFE70, which is -400, and a scale of 0x4000,
        // or 1.0. Bit 0x0020, set in the first record only, says that another follows.
        EXPECT_EQ(composite.componentWords,
                  (std::vector<Uint16>{0x0022, 1, 0x0AFB, 0x030B, 2, 300, 0xFE70, 0x4000}));
        EXPECT_EQ(composite.instructions, (std::vector<Uint8>{0xB0, 0x01, 0x2F}));
        EXPECT_EQ(composite.phantoms[1], (sReadPoint{580, 0, 0}));
        EXPECT_TRUE(_Read(opened, 3, 0).instructions.empty());

        // No contours and no data both give an empty outline with the glyph's metrics.
        for (Uint16 glyph : {0, 4})
        {
            const sOutline empty = _Read(opened, glyph);
            EXPECT_TRUE(empty.points.empty());
            EXPECT_EQ(empty.contourCount, 0);
            EXPECT_EQ(empty.phantoms[1].x, glyph == 0 ? 500 : 600);
            EXPECT_EQ(empty.phantoms[2], (sReadPoint{0, 109, 0}));
            EXPECT_EQ(empty.phantoms[3], (sReadPoint{0, 109 - 1090, 0}));
        }
        // A glyph the font lacks: everything 0.
        const sOutline missing = _Read(opened, 5);
        EXPECT_EQ(missing.advanceWidth, 0);
        EXPECT_EQ(missing.phantoms, std::vector<sReadPoint>(4, {0, 0, 0}));
        // The requested index is kept although the font has no such glyph, and the read raises no
        // error.
        EXPECT_EQ(missing.glyphIndex, 5);
        EXPECT_EQ(opened.error, 0);
    }
}

// A repeat of 10 after the first flag would describe 11 points where the contour has 6. The excess
// must be dropped, or flags would be written beyond the outline's real points.
TEST(GlyphOutline, FlagRepeatsStopAtTheLastPoint)
{
    // The header by hand: one contour, four zero bounds, last point 5, no instructions.
    cBytes glyph;
    PutU16(glyph, 1);
    for (int i = 0; i < 4; ++i)
        PutU16(glyph, 0);
    PutU16(glyph, 5);
    PutU16(glyph, 0);
    // One flag and a repeat of 10 for the 6 points: x +1 and y the same every time.
    glyph.insert(glyph.end(), {0x01 | 0x08 | 0x02 | 0x10 | 0x20, 10, 1, 1, 1, 1, 1, 1, 0x77});
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_FontWithGlyph(glyph), false), 0);
    const sOutline outline = _Read(opened, 1);
    ASSERT_EQ(outline.points.size(), 6u);
    // Six x steps of 1 add up to 6, which also shows that the coordinates start right after the
    // repeat byte.
    EXPECT_EQ(outline.points[5], (sReadPoint{6, 0, 1}));
}

// End points that fall, or that no 16-bit count holds, give an empty outline with the phantom
// points instead of contours of negative length.
TEST(GlyphOutline, UnusableEndPointsGiveAnEmptyOutline)
{
    // In turn: an end point that falls, one that repeats and leaves an empty contour, and two that
    // are too large. 0x7FFB means 0x7FFC points, and the 4 phantom points bring that to 0x8000,
    // one more than a signed 16-bit count holds.
    const std::vector<Uint16> cases[] = {{5, 3}, {5, 5}, {0x7FFB}, {0xFFFF}};
    for (const std::vector<Uint16>& ends : cases)
    {
        cBytes glyph;
        PutU16(glyph, Uint16(ends.size()));
        for (int i = 0; i < 4; ++i)
            PutU16(glyph, 0);
        for (Uint16 end : ends)
            PutU16(glyph, end);
        PutU16(glyph, 0);
        // Filler after the header, so that the end points are what makes the glyph unusable and
        // not a lack of data.
        glyph.resize(glyph.size() + 40, 0x11);
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(_FontWithGlyph(glyph), true), 0);
        const sOutline outline = _Read(opened, 1);
        EXPECT_EQ(opened.error, 0);
        EXPECT_TRUE(outline.points.empty());
        EXPECT_EQ(outline.contourCount, 0);
        // The advance still comes from the metrics table, not from the rejected glyph data.
        EXPECT_EQ(outline.phantoms[1].x, 700);
    }
    // The largest count that fits reads as a glyph.
    cBytes glyph;
    PutU16(glyph, 1);
    for (int i = 0; i < 4; ++i)
        PutU16(glyph, 0);
    // The last point that fits: 0x7FFA gives 0x7FFB points, and with the 4 phantom points 0x7FFF.
    PutU16(glyph, 0x7FFA);
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_FontWithGlyph(glyph), false), 0);
    EXPECT_EQ(_Read(opened, 1).points.size(), 0x7FFBu);
}

// With hhea present but hmtx gone, every glyph reads as empty, even those that have data. With
// vertical tables alone, the outlines are read and only the horizontal metrics fall back.
TEST(GlyphOutline, MetricsWithoutTheirTables)
{
    cTables tables = SmallFontTables();
    RemoveTable(tables, Tag("hmtx"));
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(Sfnt(tables), false), 0);
    for (Uint16 glyph = 0; glyph < 5; ++glyph)
    {
        const sOutline outline = _Read(opened, glyph);
        EXPECT_TRUE(outline.points.empty());
        EXPECT_EQ(outline.advanceWidth, 0);
    }
    // A vertical font without hmtx: the default advance.
    tables = SmallFontTables();
    // Renaming the tags turns the same bytes into vertical metrics, so the square's 700 is now
    // expected as its advance height.
    for (sTable& table : tables)
    {
        if (table.tag == Tag("hmtx"))
            table.tag = Tag("vmtx");
        if (table.tag == Tag("hhea"))
            table.tag = Tag("vhea");
    }
    ASSERT_EQ(opened.Open(Sfnt(tables), true), 0);
    const sOutline square = _Read(opened, 1);
    EXPECT_EQ(square.advanceWidth, 2048);
    EXPECT_EQ(square.advanceHeight, 700);
    EXPECT_EQ(square.points.size(), 4u);
    // There is no left side bearing to subtract, so the origin lands on xMin itself: 100 - 0.
    EXPECT_EQ(square.phantoms[0].x, 100);
}

TEST(GlyphOutline, ReadsTheCompressedFormat)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(CompressedFont(), false), 0);
    const sOutline square = _Read(opened, 1);
    EXPECT_EQ(square.points,
              (std::vector<sReadPoint>{{100, 0, 1}, {100, 700, 1}, {600, 700, 1}, {600, 0, 1}}));
    // xMin and yMax come from the points.
    EXPECT_EQ(square.phantoms[0], (sReadPoint{0, 0, 0}));
    // The square's highest point is at 700, and the distance of 109 above it is the same as in the
    // ordinary format.
    EXPECT_EQ(square.phantoms[2].y, 700 + 109);
    const sOutline triangles = _Read(opened, 2);
    EXPECT_EQ(triangles.contours, (std::vector<std::pair<Sint32, Sint32>>{{0, 2}, {3, 5}}));
    EXPECT_EQ(triangles.points[4], (sReadPoint{350, -20, 0}));
    const sOutline composite = _Read(opened, 3);
    // One component with both offsets in a single word, 10 and -5. Its flags lack 0x0020, so the
    // list ends here.
    EXPECT_EQ(composite.componentWords, (std::vector<Uint16>{2, 1, 0x0AFB}));
    EXPECT_TRUE(composite.instructions.empty());
    EXPECT_TRUE(_Read(opened, 4).points.empty());
    EXPECT_EQ(opened.error, 0);
}

// Each case is one encoded point. Codes take 2, 3, 4 or 6 bytes, and the first bytes settle the
// length, the direction and whether the point is on the curve.
TEST(GlyphOutline, CompressedDeltaCodes)
{
    struct sCase
    {
        std::vector<Uint8> code;
        sReadPoint point;
    };
    // After 0x0000 (on the curve) or 0x4000 (off it), x and y follow as full signed words: 0x000A
    // and 0xFFF6 are 10 and -10.
    const sCase cases[] = {
        {{0x00, 0x05}, {2, 0, 0}},
        {{0x40, 0x05}, {0, 5, 1}},
        {{0x80, 0x05}, {-3, 0, 0}},
        {{0xC0, 0x05}, {0, -5, 1}},
        {{0x00, 0x00, 0x00, 0x0A, 0xFF, 0xF6}, {10, -10, 1}},
        {{0x40, 0x00, 0xFF, 0xFF, 0x00, 0x03}, {-1, 3, 0}},
        {{0x80, 0x00}, {0, 0, 1}},
        {{0x08, 0x98}, {0, 1, 0}},
        {{0x31, 0x3B}, {51, 102, 1}},
        {{0x31, 0x3C, 0x05}, {0, 6, 0}},
        {{0x39, 0x3B, 0xFF}, {362, 112, 0}},
        {{0x39, 0x3C, 83, 59}, {1, 7, 1}},
        {{0xF9, 0x3C, 83, 59}, {3, -2, 0}},
    };
    for (const sCase& test : cases)
    {
        // One contour with a single point, so the decoded step from the origin is the point's
        // position.
        cBytes glyph = {0, 1, 0};
        glyph.insert(glyph.end(), test.code.begin(), test.code.end());
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(_FontWithGlyph(glyph, 2000), false), 0);
        const sOutline outline = _Read(opened, 1);
        ASSERT_EQ(outline.points.size(), 1u);
        EXPECT_EQ(outline.points[0], test.point) << int(test.code[0]) << " " << int(test.code[1]);
    }
}

TEST(GlyphOutline, OtherGlyphDataFormatsRaise)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_FontWithGlyph(SmallGlyphs()[1], 1), false), 0);
    // The result is of no interest here. The read raises, _Read drops the font, and the next check
    // has to open it again.
    _Read(opened, 1);
    EXPECT_EQ(opened.error, kScalerErrorBadData);
    // A glyph without data is never read.
    ASSERT_EQ(opened.Open(_FontWithGlyph(SmallGlyphs()[1], 1), false), 0);
    // Glyph 2 has an empty range in this font, so its unknown format goes unnoticed.
    _Read(opened, 2);
    EXPECT_EQ(opened.error, 0);
}

TEST(GlyphOutline, AddsPointsAndReversesContours)
{
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    const auto body = [&]
    {
        GlyphOutline* outline = NewOutline(memory);
        // A line to the point where the outline already ends adds nothing: the second call leaves
        // the count at 1.
        AddOutlineLineTo(outline, 1, 2);
        AddOutlineLineTo(outline, 1, 2);
        EXPECT_EQ(outline->pointCount, 1);
        // Point i gets x = i and y = -i and lies on the curve when i is odd, so a value tells
        // which point it came from. The first point, (1, 2), is index 0.
        for (Sint16 i = 1; i < 100; ++i)
            AddOutlinePoint(outline, i, Sint16(-i), i % 2);
        AddOutlineLineTo(outline, 99, -99);
        ASSERT_EQ(outline->pointCount, 100);
        EXPECT_GE(outline->pointCapacity, 100);
        EXPECT_EQ(outline->xUnits[0], 1);
        EXPECT_EQ(outline->yUnits[50], -50);
        EXPECT_EQ(outline->onCurve[51], 1);
        // Contours are set by hand over points 0 to 4 and 5 to 8; the remaining points belong to
        // none.
        outline->contourCount = 2;
        outline->startPoints[0] = 0;
        outline->endPoints[0] = 4;
        outline->startPoints[1] = 5;
        outline->endPoints[1] = 8;
        // Each contour keeps its first point and turns the rest around: indexes 0 1 2 3 4 become 0
        // 4 3 2 1. Index 0 holds x = 1, hence the two ones in the expected order.
        ReverseContours(outline);
        std::vector<Sint16> order;
        for (int i = 0; i < 9; ++i)
            order.push_back(outline->xUnits[i]);
        EXPECT_EQ(order, (std::vector<Sint16>{1, 4, 3, 2, 1, 5, 8, 7, 6}));
        // Flags and y values must move along with x: place 1 now holds former point 4, off the
        // curve, and place 4 former point 1, with y = -1.
        EXPECT_EQ(outline->onCurve[1], 0);
        EXPECT_EQ(outline->yUnits[4], -1);
        FreeOutline(outline);
        // Scratch buffers outlive the outline, so they have to be released before the block count
        // can reach 0.
        ScalerScratchReleaseAll(memory);
        EXPECT_EQ(memory->blockCount, 0);
    };
    // A failed ASSERT inside the body only leaves the lambda, so the memory is destroyed in that
    // case too.
    EXPECT_EQ(RunScalerGuarded(memory, body), 0);
    ScalerMemoryDestroy(memory);
}

// Once the scratch buffers have grown, reading glyph after glyph allocates nothing.
TEST(GlyphOutline, ReadingGlyphsReusesTheScratchBuffers)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), true), 0);
    for (Uint16 glyph = 0; glyph < 5; ++glyph)
        _Read(opened, glyph);
    // Taken after every glyph has been read with its instructions, when the buffers have met their
    // largest need.
    const Sint32 blocks = opened.memory->blockCount;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (Uint16 glyph : {2, 1, 0, 4})
        {
            _Read(opened, glyph, 0);
            EXPECT_EQ(opened.memory->blockCount, blocks);
        }
    }
}

// A font held in memory has its outlines loaded straight from the glyph's bytes, one read
// through a function through its stream: both read every glyph alike, the real faces' and the
// small font's cut short at every length, whose missing bytes read as zero or raise.
TEST(GlyphOutline, AFontInMemoryReadsEveryGlyphAsItsStreamDoes)
{
    // Compares everything except glyphIndex, which merely repeats the request.
    const auto same = [](const sOutline& a, const sOutline& b)
    {
        return a.contourCount == b.contourCount && a.points == b.points &&
               a.phantoms == b.phantoms && a.contours == b.contours &&
               a.componentWords == b.componentWords && a.instructions == b.instructions &&
               a.advanceWidth == b.advanceWidth && a.advanceHeight == b.advanceHeight;
    };
    const auto compare = [&](const cBytes& bytes, Uint16 glyphs, const std::string& what)
    {
        cOpenedFont mapped, streamed;
        ASSERT_EQ(mapped.Open(bytes, false), 0) << what;
        ASSERT_EQ(streamed.Open(bytes, true), 0) << what;
        for (Uint16 glyph = 0; glyph < glyphs; ++glyph)
            for (const int withInstructions : {0, 1})
            {
                const sOutline fromMemory = _Read(mapped, glyph, withInstructions);
                const sOutline fromStream = _Read(streamed, glyph, withInstructions);
                EXPECT_EQ(mapped.error, streamed.error) << what << " glyph " << glyph;
                EXPECT_TRUE(same(fromMemory, fromStream)) << what << " glyph " << glyph;
                // After an error _Read has dropped the font, so no further glyph can be read from
                // it.
                if (mapped.error || streamed.error)
                    return;
            }
    };
    const cBytes dejaVu = ReadFile(kDejaVuSans);
    // Without the font file this part is skipped; the cut glyphs below need no file.
    if (!dejaVu.empty())
    {
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(dejaVu, false), 0);
        compare(dejaVu, Uint16(opened.font->glyphCount), "DejaVu Sans");
    }
    for (const Uint16 glyph : {1, 2, 3})
    {
        const cBytes whole = SmallGlyphs()[glyph];
        // Runs from no bytes at all up to and including the whole glyph.
        for (size_t length = 0; length <= whole.size(); ++length)
        {
            cTables tables = SmallFontTables();
            cBytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            // Unpadded, so that the glyph's range ends where its bytes do.
            const Uint32 end = Uint32(cut.size());
            SetTable(tables, Tag("glyf"), cut);
            SetTable(tables, Tag("loca"), Loca({0, 0, end, end, end, end}, true));
            sHead head;
            // Must agree with the long loca written above. Short offsets are stored halved and
            // could not express an odd length.
            head.indexToLocFormat = 1;
            SetTable(tables, Tag("head"), Head(head));
            // Two glyphs suffice: whichever glyph was cut, its bytes sit at index 1.
            compare(Sfnt(tables), 2,
                    "glyph " + std::to_string(glyph) + " cut to " + std::to_string(length));
        }
    }
}
