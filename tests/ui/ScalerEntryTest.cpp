/*
 * Feeds small fonts built in memory, and a few installed ones, to the scaler's entry points and
 * checks format detection, PFB joining, opening, transforms, rendering and character lookup.
 * Detection cases go through a helper that repeats them over two kinds of stream; the later tests
 * work on an opened font that holds memory record, font and context together. Results come back in
 * the context's fields, failures through an error pointer. A call that fails on an opened context
 * ends its record, so Settle or Forget must follow before the object is used again or goes away.
 */
#include "tests/ui/ScalerTestSupport.h"
#include "ui/fonts/scaler/CharMap.h"

#include <cstring>

using namespace FontSamples;

namespace
{

// Copies the string's length in bytes, without a terminating zero, so "true\1\2" gives six bytes.
// A literal is cut at its first zero byte on the way into std::string.
cBytes _Text(const std::string& text)
{
    return cBytes(text.begin(), text.end());
}

// The format detected over a memory and a callback stream, which must agree; the stream is
// left at its start.
Uint16 _Detect(const cBytes& bytes)
{
    // Indexed by the loop's bool: slot 0 holds the answer over memory, slot 1 the one over the
    // callback.
    Uint16 formats[2] = {};
    for (bool callback : {false, true})
    {
        // Declared inside the loop so that the bytes outlive the stream reading them, which is
        // closed before the iteration ends.
        cTestFile file;
        file.bytes = bytes;
        // Starts at a value no check expects, so a later comparison with 0 passes only if a call
        // has written 0.
        int error = -1;
        ScalerMemory* memory = ScalerMemoryCreate(&error);
        ScalerStream* stream =
            callback
                ? StreamOpenCallback(memory, &file, &cTestFile::Read, Uint32(bytes.size()), &error)
                : StreamOpenMemory(memory, file.bytes.data(), Uint32(bytes.size()), &error);
        formats[callback] = ScalerDetectFormat(stream, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(StreamTell(stream), 0u);
        // One block is still counted while the stream is open, so anything detection allocated for
        // itself has been freed by now.
        EXPECT_EQ(memory->blockCount, 1);
        StreamClose(stream, &error);
        ScalerMemoryDestroy(memory);
    }
    EXPECT_EQ(formats[0], formats[1]);
    return formats[0];
}

// Changes only the tag and keeps the table's contents, then builds the file again. A tag that is
// not in the font leaves it as it was.
cBytes _Renamed(Uint32 from, Uint32 to)
{
    cTables tables = SmallFontTables();
    for (sTable& table : tables)
    {
        if (table.tag == from)
            table.tag = to;
    }
    return Sfnt(tables);
}

} // namespace

TEST(ScalerEntry, DetectsFormats)
{
    cTables signedTables = SmallFontTables();
    signedTables.push_back({Tag("DSIG"), {0, 0, 0, 1}});
    cBytes hugeDirectory = SmallFont();
    // Byte 4 is the high byte of the big-endian table count in an sfnt header. With 0x7F there the
    // directory claims at least 32512 records of 16 bytes, over 500 KB, far more than the file
    // holds.
    hugeDirectory[4] = 0x7F;
    struct sCase
    {
        const char* name;
        cBytes bytes;
        Uint16 format;
    };
    // The text cases mark the limits of the search for "%!". The percent sign may stand at offset
    // 13 at the latest, so thirteen characters before it pass and fourteen do not. The search also
    // ends at the first percent sign: "%x%!" fails although a full pair follows at offset 2. A
    // percent sign as the last byte has no successor to compare.
    const sCase cases[] = {
        {"TrueType", SmallFont(), kScalerFormatTrueType},
        {"a signature", Sfnt(signedTables), kScalerFormatSigned},
        {"version 2 with sloc", Sfnt(SmallFontTables(), 0x00020000), kScalerFormatTrueType},
        {"sloc for loca", _Renamed(Tag("loca"), Tag("sloc")), kScalerFormatTrueType},
        {"no loca", _Renamed(Tag("loca"), Tag("xxxx")), kScalerFormatUnknown},
        {"OTTO without loca", Sfnt({{Tag("CFF "), {1}}}, Tag("OTTO")), kScalerFormatUnknown},
        {"OTTO with a signature", Sfnt({{Tag("DSIG"), {1}}}, Tag("OTTO")), kScalerFormatSigned},
        {"a directory beyond the file", hugeDirectory, kScalerFormatUnknown},
        {"true", _Text("true\1\2"), kScalerFormatTrueType},
        {"a collection", Collection({SmallFontTables()}), kScalerFormatTrueType},
        {"Type 1", _Text("%!PS-AdobeFont-1.0: Small"), kScalerFormatType1},
        {"%! at byte 13", _Text("0123456789abc%!"), kScalerFormatType1},
        {"%! at byte 14", _Text("0123456789abcd%!"), kScalerFormatUnknown},
        {"the first % not followed by !", _Text("%x%!PS-AdobeFont"), kScalerFormatUnknown},
        {"% as the last byte", _Text("0123456789abc%"), kScalerFormatUnknown},
        {"empty", {}, kScalerFormatUnknown},
    };
    for (const sCase& test : cases)
        EXPECT_EQ(_Detect(test.bytes), test.format) << test.name;
}

TEST(ScalerEntry, DetectsTheSystemFonts)
{
    // Asserted before any file is read, so a missing font stops the test here instead of showing
    // up as a wrong format below.
    ASSERT_TRUE(HaveSystemFont(kDejaVuSans));
    ASSERT_TRUE(HaveSystemFont(kNimbusSansType1));
    ASSERT_TRUE(HaveSystemFont(kNimbusSansOpenType));
    EXPECT_EQ(_Detect(ReadFile(kDejaVuSans)), kScalerFormatTrueType);
    EXPECT_EQ(_Detect(ReadFile(kNimbusSansType1)), kScalerFormatType1);
    // Outlines in "CFF " are not read by this scaler.
    EXPECT_EQ(_Detect(ReadFile(kNimbusSansOpenType)), kScalerFormatUnknown);
}

// A signed face is detected as such whatever its outlines, and opened like TrueType; one the
// scaler could only draw blank, with neither "glyf" outlines nor embedded bitmaps, is refused.
TEST(ScalerEntry, AFaceWithoutOutlinesItCanDrawIsRefusedAtOpen)
{
    ASSERT_TRUE(HaveSystemFont(kDingbatsSignedOpenType));
    cTables signedTables = SmallFontTables();
    signedTables.push_back({Tag("DSIG"), {0, 0, 0, 1}});
    // Each variant starts from its own copy of the signed tables and loses one table, so a refusal
    // can be put down to that table alone.
    cTables signedWithoutGlyf = signedTables;
    RemoveTable(signedWithoutGlyf, Tag("glyf"));
    cTables signedWithoutLoca = signedTables;
    RemoveTable(signedWithoutLoca, Tag("loca"));
    const struct
    {
        const char* name;
        cBytes bytes;
        int error;
    } cases[] = {
        {"a signed TrueType face", Sfnt(signedTables), 0},
        {"a signed face without glyf", Sfnt(signedWithoutGlyf), kScalerErrorBadData},
        {"a signed face without loca", Sfnt(signedWithoutLoca), kScalerErrorBadData},
        {"a signed CFF face", ReadFile(kDingbatsSignedOpenType), kScalerErrorBadData},
    };
    for (const auto& c : cases)
    {
        // Detection gives the same answer for the four faces; only the open that follows tells a
        // drawable face from one that is refused.
        EXPECT_EQ(_Detect(c.bytes), kScalerFormatSigned) << c.name;
        cOpenedFont opened;
        EXPECT_EQ(opened.Open(c.bytes, false, kScalerFormatSigned), c.error) << c.name;
    }
}

TEST(ScalerEntry, DetectionReportsAFailingRead)
{
    cTestFile file;
    file.bytes = SmallFont();
    file.fail = true;
    int error = -1;
    ScalerMemory* memory = ScalerMemoryCreate(&error);
    ScalerStream* stream = StreamOpenCallback(memory, &file, &cTestFile::Read, 100, &error);
    // On failure the return value is the error code itself, narrowed to 16 bits, so a caller has
    // to look at the error before taking the result for a format. Stream and memory are not
    // touched afterwards, because the failing entry point has already given up the record.
    EXPECT_EQ(ScalerDetectFormat(stream, &error), Uint16(kScalerErrorRead));
    EXPECT_EQ(error, kScalerErrorRead);
}

TEST(ScalerEntry, JoinsPfbSegments)
{
    struct sCase
    {
        const char* name;
        cBytes pfb;
        std::string pfa;
        int error;
    };
    // A segment is 0x80, a type byte, a little-endian 32-bit length and then the data. In the
    // first case the lengths 3 and 2 give five joined bytes, and 0x80 3 ends the file. Running out
    // of bytes exactly at a segment's end is also a valid end, but a header that is cut short is
    // not.
    const sCase cases[] = {
        {"text, bytes and the end",
         {0x80, 1, 3, 0, 0, 0, '%', '!', 'P', 0x80, 2, 2, 0, 0, 0, 0xAB, 0xCD, 0x80, 3},
         "%!P\xAB\xCD",
         0},
        {"the end without type 3", {0x80, 1, 2, 0, 0, 0, 'a', 'b'}, "ab", 0},
        {"nothing", {}, "", 0},
        {"a segment without 0x80",
         {0x80, 1, 1, 0, 0, 0, 'a', 0x7F, 1, 1, 0, 0, 0, 'b'},
         "",
         kScalerErrorBadData},
        {"longer than the bytes behind its header",
         {0x80, 1, 5, 0, 0, 0, 'a', 'b', 'c'},
         "",
         kScalerErrorBadData},
        {"a header cut short", {0x80, 1, 1, 0, 0, 0, 'a', 0x80, 2, 1}, "", kScalerErrorBadData},
        {"a lone 0x80", {0x80}, "", kScalerErrorBadData},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The join works in place and overwrites its input, hence a copy of the constant case. The
        // length goes in as the PFB size and comes back as the joined size.
        cBytes buffer = test.pfb;
        Uint32 length = Uint32(buffer.size());
        int error = -1;
        const Uint8* pfa = ScalerPfbToPfa(buffer.data(), &length, &error);
        EXPECT_EQ(error, test.error);
        if (test.error)
        {
            EXPECT_EQ(pfa, nullptr);
            continue;
        }
        // The result is the caller's own buffer, not a new allocation, so there is nothing to
        // free.
        EXPECT_EQ(pfa, buffer.data());
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), test.pfa);
    }
}

TEST(ScalerEntry, FontOpenWithoutAnErrorPointerAbandonsTheMemory)
{
    cBytes font = SmallFont();
    ScalerMemory* memory = ScalerMemoryCreate(nullptr);
    ScalerStream* stream = StreamOpenMemory(memory, font.data(), Uint32(font.size()), nullptr);
    // With no place for a code, the null return is the only sign of the failure. The memory must
    // not be destroyed afterwards, since the failed call has abandoned it.
    EXPECT_EQ(ScalerFontOpen(memory, kScalerFormatTrueType, 0, stream, 0, nullptr, nullptr),
              nullptr);
}

TEST(ScalerEntry, OpensOtherFormatsWithoutTables)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(_Text("%!PS-AdobeFont-1.0"), false, 9), 0);
    EXPECT_EQ(opened.font->glyphCount, 0);
    int error = -1;
    // A font opened without tables answers lookups with null names, glyph 0 and code 0 and leaves
    // the error at 0, so callers see "not found" and not a failure.
    ScalerGetFontName(opened.context, 0x409, 1, &error);
    EXPECT_EQ(opened.context->name8, nullptr);
    EXPECT_EQ(opened.context->name16, nullptr);
    EXPECT_EQ(ScalerCharToGlyph(opened.context, 'A', &error), 0);
    EXPECT_EQ(ScalerGlyphNameToCode(opened.context, "A", &error), 0u);
    EXPECT_EQ(error, 0);
    // A Type 1 font needs its charstrings.
    EXPECT_EQ(opened.Open(_Text("%!PS-AdobeFont-1.0"), false, kScalerFormatType1),
              kScalerErrorBadData);
}

TEST(ScalerEntry, ContextCreateAndDestroy)
{
    int error = -1;
    EXPECT_EQ(ScalerContextCreate(nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(error, kScalerErrorNoMemoryRecord);

    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    const ScalerContext* context = opened.context;
    EXPECT_EQ(context->guard1, kScalerContextGuard1);
    EXPECT_EQ(context->guard2, kScalerContextGuard2);
    // Before the first transform the prepared size is -1 and not 0, because 0 is a size that a
    // transform below one pixel really produces.
    EXPECT_EQ(context->preparedPpemX, -1);
    EXPECT_EQ(context->memory, opened.memory);
    EXPECT_EQ(context->font, opened.font);
    // A changed guard makes the destroy fail. Forget then has to come before the object's own end,
    // as the record it refers to went with the error.
    opened.context->guard1 = 0;
    ScalerContextDestroy(opened.context, &error);
    EXPECT_EQ(error, kScalerErrorContextGuard);
    opened.Forget();
}

TEST(ScalerEntry, SetTransformScalesAndMeasures)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    ScalerContext* context = opened.context;
    // Sizes are 16.16, so 12 << 16 is 12 points, and 72 dpi makes that 12 pixels. The scale is 12
    // * 65536 / 1000 = 786.432, cut to 786, and the metrics below are multiples of this truncated
    // value: the ascender is 800 * 786 = 628800, about 9.59 pixels.
    Sint32 matrix[4] = {12 << 16, 0, 0, 12 << 16};
    int error = -1;
    ScalerSetTransform(context, 1, 72, 72, matrix, 1, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(context->ppemX, 12);
    EXPECT_EQ(context->ppemY, 12);
    EXPECT_EQ(opened.font->ppemX, 12);
    EXPECT_EQ(context->sizeX, 12 << 16);
    // 12 / 1000 in 16.16.
    EXPECT_EQ(context->scaleX, 786);
    EXPECT_EQ(context->unitsPerEm, 1000);
    EXPECT_EQ(context->identity, 1);
    // The caller's matrix is rewritten too: the size is divided out and only the unit transform
    // stays. Passing the same array again would therefore ask for a size of 1, which is why the
    // later calls bring new ones.
    EXPECT_EQ(matrix[0], 0x10000);
    EXPECT_EQ(std::vector<Sint32>(context->matrix, context->matrix + 4),
              (std::vector<Sint32>{0x10000, 0, 0, 0x10000}));
    EXPECT_EQ(context->preparedPpemX, 12);
    EXPECT_EQ(context->halfUnit, 0);
    EXPECT_EQ(context->useEmbeddedBitmaps, 0);
    EXPECT_EQ(context->horizontalValid, 1);
    EXPECT_EQ(context->ascender.x, 0);
    EXPECT_EQ(context->ascender.y, 800 * 786);
    EXPECT_EQ(context->descender.y, -200 * 786);
    EXPECT_EQ(context->advanceMax.x, 1000 * 786);
    EXPECT_EQ(context->underlinePosition.y, -100 * 786);
    // A rise of 1 doubled 16 times.
    EXPECT_EQ(context->caretSlope.x, 0);
    EXPECT_EQ(context->caretSlope.y, 0x10000);
    EXPECT_EQ(context->verticalValid, 0);
    ASSERT_NE(context->advanceFlags, nullptr);
    EXPECT_EQ(context->advanceFlags->ppemX, 12);
    EXPECT_EQ(context->advanceFlags->byteLength, 2u);
    context->advanceFlags->bitsA[0] = 0xFF;
    context->advanceFlags->bitsB[0] = 0xFF;

    // The same ppemX keeps what was learned; another clears it.
    Sint32 same[4] = {12 << 16, 0, 0, 13 << 16};
    ScalerSetTransform(context, 0, 72, 72, same, 0, &error);
    EXPECT_EQ(context->advanceFlags->bitsA[0], 0xFF);
    EXPECT_EQ(context->preparedPpemY, 12);
    Sint32 larger[4] = {24 << 16, 0, 0, 24 << 16};
    // Resolution scales each axis separately: 24 * 144 / 72 = 48 across and 24 down.
    ScalerSetTransform(context, 0, 144, 72, larger, 0, &error);
    EXPECT_EQ(context->ppemX, 48);
    EXPECT_EQ(context->ppemY, 24);
    // Half a font unit in 26.6 pixels, taken from the y size: 24 * 64 / 2000 is 0 in integers,
    // where the x size of 48 would give 1.
    EXPECT_EQ(context->halfUnit, 24 * 64 / 2000);
    EXPECT_EQ(context->advanceFlags->bitsA[0], 0);
    EXPECT_EQ(context->advanceFlags->bitsB[0], 0);
    EXPECT_EQ(error, 0);
}

TEST(ScalerEntry, SetTransformWithARotation)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    ScalerContext* context = opened.context;
    // 10 pixels turned by 90 degrees.
    Sint32 matrix[4] = {0, -10 << 16, 10 << 16, 0};
    int error = -1;
    ScalerSetTransform(context, 0, 72, 72, matrix, 0, &error);
    ASSERT_EQ(error, 0);
    // The diagonal is zero here, so the size has to come from the length of the matrix's vectors,
    // not from single entries.
    EXPECT_EQ(context->ppemX, 10);
    EXPECT_EQ(context->identity, 0);
    EXPECT_EQ(std::vector<Sint32>(matrix, matrix + 4),
              (std::vector<Sint32>{0, -0x10000, 0x10000, 0}));
    // The ascender lies along the turned y axis.
    EXPECT_EQ(context->ascender.x, -800 * context->scaleY);
    EXPECT_EQ(context->ascender.y, 0);
    EXPECT_EQ(context->caretSlope.x, -0x10000);
    EXPECT_EQ(context->caretSlope.y, 0);
}

TEST(ScalerEntry, SetTransformBelowAPixelAndItsErrors)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    // 0.4 pixel.
    Sint32 matrix[4] = {26214, 0, 0, 26214};
    int error = -1;
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(opened.context->ppemX, 0);
    EXPECT_EQ(std::vector<Sint32>(opened.context->matrix, opened.context->matrix + 4),
              std::vector<Sint32>(4, 0));
    EXPECT_EQ(opened.context->ascender.y, 0);

    // Failures go to the object's own error field and are settled before the next Open.
    ScalerSetTransform(opened.context, 0, 72, 72, nullptr, 0, &opened.error);
    EXPECT_EQ(opened.error, kScalerErrorNoMatrix);
    opened.Settle();
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    ScalerSetTransform(opened.context, 0, 72, 0, matrix, 0, &opened.error);
    EXPECT_EQ(opened.error, kScalerErrorResolution);
    opened.Settle();
}

TEST(ScalerEntry, RendersAGlyphAndRefusesABadModeOrADeadRecord)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false), 0);
    int error = -1;
    // Releasing before anything was rendered is allowed.
    ScalerReleaseGlyph(opened.context, 100, &error);
    EXPECT_EQ(error, 0);
    Sint32 matrix[4] = {10 << 16, 0, 0, 10 << 16};
    ScalerSetTransform(opened.context, 0, 72, 72, matrix, 0, &error);
    ScalerRenderGlyph(opened.context, 'A', 0, 0, 0, kScalerRenderBitmap, &error);
    ASSERT_EQ(error, 0);
    // The square of glyph 1, 100 to 600 by 0 to 700 units at 10 pixels per em, fills columns 1
    // to 5 and rows 0 to 6; its edges, crossed by the dropout columns, add a column and a row.
    EXPECT_EQ(opened.context->glyphIndex, 1);
    // Positions are 26.6: the left edge at 64 is 1 pixel, 100 units at 10 pixels per em. The top
    // at 512 is 8 pixels, one above the outline's 7, because of the added row.
    EXPECT_EQ(opened.context->bitmapLeft, 64);
    EXPECT_EQ(opened.context->bitmapTop, 512);
    EXPECT_EQ(opened.context->bitmapWidth, 6);
    EXPECT_EQ(opened.context->bitmapHeight, 8);
    // Rows run from the top, one byte each for a width of 6. Row 0 is the added empty one; row 7
    // lies on the baseline, and 0xF8 sets its five left pixels and leaves the added sixth column
    // clear.
    EXPECT_EQ(opened.context->bitmap[0], 0x00);
    EXPECT_EQ(opened.context->bitmap[7], 0xF8);
    EXPECT_EQ(opened.context->advance.x, 7 << 16);
    ScalerRenderGlyph(opened.context, 'A', 0, 0, 6, kScalerRenderBitmap, &opened.error);
    EXPECT_EQ(opened.error, kScalerErrorRenderMode);
    opened.Settle();

    ASSERT_EQ(opened.Open(SmallFont(), true), 0);
    // The record is marked dead by hand to show that rendering checks the state and refuses to go
    // on.
    opened.memory->state = kScalerMemoryDead;
    ScalerRenderGlyph(opened.context, 'A', 0, 0, 0, 0, &opened.error);
    EXPECT_EQ(opened.error, kScalerErrorDeadMemory);
    opened.Settle();
}

TEST(ScalerEntry, MapsCharactersThroughTheWantedSubtable)
{
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), true), 0);
    // Platform 3 with encoding 1 is the Windows Unicode subtable. The pair is set before the first
    // lookup, which then picks the subtable of format 4.
    opened.font->wantedPlatform = 3;
    opened.font->wantedEncoding = 1;
    int error = -1;
    EXPECT_EQ(ScalerCharToGlyph(opened.context, 'C', &error), 3);
    EXPECT_EQ(ScalerCharToGlyph(opened.context, 'a', &error), 2);
    EXPECT_EQ(ScalerCharToGlyph(opened.context, 'Z', &error), 0);
    EXPECT_EQ(opened.font->cmap->chosenFormat, 4);
    EXPECT_EQ(ScalerHasGlyph(opened.context, 'D', 0, &error), 1);
    EXPECT_EQ(ScalerHasGlyph(opened.context, 'E', 0, &error), 0);
    // With this flag the value is a glyph index and the character map is not asked: 4 is the last
    // glyph of the font, 5 is past the end.
    EXPECT_EQ(ScalerHasGlyph(opened.context, 5, kScalerRenderGlyphIndex, &error), 0);
    EXPECT_EQ(ScalerHasGlyph(opened.context, 4, kScalerRenderGlyphIndex, &error), 1);
    EXPECT_EQ(error, 0);
    // A broken table ends the lookup: the answer is yes, and the error is reported.
    cTables tables = SmallFontTables();
    // The subtable consists of a big-endian format number, 12, and nothing else.
    SetTable(tables, Tag("cmap"), Cmap({{3, 1, {0, 12}}}));
    ASSERT_EQ(opened.Open(Sfnt(tables), false), 0);
    EXPECT_EQ(ScalerHasGlyph(opened.context, 'A', 0, &opened.error), 1);
    EXPECT_EQ(opened.error, kScalerErrorCharMapFormat);
    opened.Settle();
}
