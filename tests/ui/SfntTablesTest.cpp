/*
 * Builds small fonts in memory, opens them through the scaler and checks the fields, names and
 * error codes that come out. A test usually starts from the table list of SmallFontTables(),
 * swaps, renames or drops entries by tag, and passes the bytes made by Sfnt() to
 * cOpenedFont::Open, whose second argument picks one of the two streams. Fonts that must be
 * refused are gathered in lists and go through _ExpectOpensFail, which tries both streams. The
 * hook test records its call in a global, which has to be cleared before the font is opened.
 */
#include "ui/fonts/scaler/SfntTables.h"
#include "tests/ui/ScalerTestSupport.h"

#include <cstring>

using namespace FontSamples;

namespace
{

// Starts from a new list each time, so one table differs and the rest stay valid. The "gasp" case
// relies on SetTable adding a tag that the small font lacks.
cBytes _WithTable(Uint32 tag, const cBytes& data)
{
    cTables tables = SmallFontTables();
    SetTable(tables, tag, data);
    return Sfnt(tables);
}

cBytes _WithoutTables(std::initializer_list<Uint32> tags)
{
    cTables tables = SmallFontTables();
    for (Uint32 tag : tags)
        RemoveTable(tables, tag);
    return Sfnt(tables);
}

// The callback is a plain function pointer, so the lambdas passed here can't capture anything. It
// runs after the defaults are set and can therefore override any field.
cBytes _HeadWith(void (*change)(sHead&))
{
    sHead head;
    head.xMax = head.yMax = 700;
    change(head);
    return Head(head);
}

struct sBadFont
{
    const char* name;
    cBytes font;
};

// Each font fails to open over either stream with 10025, which frees the memory record.
void _ExpectOpensFail(const std::vector<sBadFont>& fonts)
{
    for (const sBadFont& test : fonts)
    {
        SCOPED_TRACE(test.name);
        for (bool callback : {false, true})
        {
            // A new object for each attempt keeps a record left by one font from being taken for
            // the next one's.
            cOpenedFont opened;
            EXPECT_EQ(opened.Open(test.font, callback), kScalerErrorBadData);
            EXPECT_EQ(opened.memory, nullptr);
        }
    }
}

} // namespace

TEST(SfntTables, OpensTheSmallFontThroughEitherStream)
{
    for (bool callback : {false, true})
    {
        SCOPED_TRACE(callback);
        cOpenedFont opened;
        // A failed open has to end the test here, because the checks below dereference the font.
        ASSERT_EQ(opened.Open(SmallFont(), callback), 0);
        const ScalerFont* font = opened.font;
        EXPECT_EQ(font->glyphCount, 5);
        EXPECT_EQ(font->fontCount, 1);
        EXPECT_EQ(font->ppemX, -1);
        EXPECT_EQ(font->wantedPlatform, kScalerAnyId);
        EXPECT_EQ(font->directory->numTables, 10);
        EXPECT_EQ(font->head->unitsPerEm, 1000);
        EXPECT_EQ(font->head->lowestRecPPEM, 8);
        EXPECT_EQ(font->hhea->ascender, 800);
        EXPECT_EQ(font->hhea->numberOfLongMetrics, 3);
        EXPECT_EQ(font->vhea, nullptr);
        // The reader adds 48 entries to the stack size that the font asks for.
        EXPECT_EQ(font->maxp->maxStackElements, 16 + 48);
        // Five glyphs need six entries: a glyph ends where the next one starts, so the last needs
        // a closing offset.
        EXPECT_EQ(font->loca->entryCount, 6u);
        // With three long metrics, glyph 4 has no advance of its own and repeats that of glyph 2.
        // Its neighbour glyph 3 takes its side bearing from the short list behind the long
        // metrics.
        EXPECT_EQ(font->hmtx->advances[4], 600);
        EXPECT_EQ(font->hmtx->sideBearings[3], 20);
        EXPECT_EQ(font->underlinePosition, -100);
        EXPECT_EQ(font->underlineThickness, 50);
        EXPECT_EQ(font->firstChar, 0x20);
        EXPECT_EQ(font->lastChar, 0x7A);
        EXPECT_EQ(font->cffLength, 0u);
        EXPECT_EQ(font->dsigLength, 0u);
        EXPECT_EQ(font->gasp, nullptr);
        EXPECT_EQ(opened.context->firstChar, 0x20);
    }
}

TEST(SfntTables, KeepsWhatHasNoReaderAndReadsGasp)
{
    cTables tables = SmallFontTables();
    // Of "DSIG" and "CFF " the font keeps the place and length without parsing the content, so
    // three arbitrary bytes will do for the latter.
    tables.push_back({Tag("DSIG"), {0, 0, 0, 1, 0, 0, 0, 0}});
    tables.push_back({Tag("CFF "), {1, 2, 3}});
    // Version 1 with two ranges: up to 8 pixels per em behavior 2, up to 0xFFFF behavior 3.
    tables.push_back({Tag("gasp"), {0, 1, 0, 2, 0, 8, 0, 2, 0xFF, 0xFF, 0, 3}});
    // "post" and "OS/2" are optional. Without them the underline values stay 0 and the character
    // range is the widest one, 0 to 0xFFFF.
    RemoveTable(tables, Tag("post"));
    RemoveTable(tables, Tag("OS/2"));
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(Sfnt(tables), false), 0);
    EXPECT_EQ(opened.font->dsigLength, 8u);
    EXPECT_EQ(opened.font->cffLength, 3u);
    EXPECT_EQ(opened.font->cffOffset, FindTable(opened.font, Tag("CFF "))->offset);
    ASSERT_NE(opened.font->gasp, nullptr);
    EXPECT_EQ(opened.font->gasp->rangeCount, 2);
    EXPECT_EQ(opened.font->gasp->ranges[1].maxPPEM, 0xFFFF);
    EXPECT_EQ(opened.font->gasp->ranges[1].behavior, 3);
    EXPECT_EQ(opened.font->underlineThickness, 0);
    EXPECT_EQ(opened.font->firstChar, 0);
    EXPECT_EQ(opened.font->lastChar, 0xFFFF);
}

// A font without the tables the scaler needs fails to open, and like every error that frees
// the memory record.
TEST(SfntTables, RejectsFontsWithoutUsableHeaders)
{
    // Each entry spoils one thing and leaves the rest usable, so that one thing must cause the
    // error. The small font has no "vhea", so dropping "hhea" leaves it without any metric header.
    // The maxp 2.0 entry still gives five glyphs, which leaves its version as the reason.
    const std::vector<sBadFont> cases = {
        {"magic number one bit off",
         _WithTable(Tag("head"), _HeadWith([](sHead& head) { head.magic ^= 0x100; }))},
        {"version without its low bit",
         _WithTable(Tag("head"), _HeadWith([](sHead& head) { head.version = 0x00020000; }))},
        {"loca format 2",
         _WithTable(Tag("head"), _HeadWith([](sHead& head) { head.indexToLocFormat = 2; }))},
        {"no units per em",
         _WithTable(Tag("head"), _HeadWith([](sHead& head) { head.unitsPerEm = 0; }))},
        {"no head", _WithoutTables({Tag("head")})},
        {"no metric header", _WithoutTables({Tag("hhea")})},
        {"no maxp", _WithoutTables({Tag("maxp")})},
        {"maxp 2.0", _WithTable(Tag("maxp"), {0, 2, 0, 0, 0, 5})},
    };
    _ExpectOpensFail(cases);
}

TEST(SfntTables, AcceptsBhedForHeadAndVheaAlone)
{
    cTables tables = SmallFontTables();
    // Only the tags change. The vertical tables share the layout of the horizontal ones, so the
    // same bytes must read back through vhea and vmtx, down to the advance of 700 for glyph 1.
    for (sTable& table : tables)
    {
        if (table.tag == Tag("head"))
            table.tag = Tag("bhed");
        if (table.tag == Tag("hhea"))
            table.tag = Tag("vhea");
        if (table.tag == Tag("hmtx"))
            table.tag = Tag("vmtx");
    }
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(Sfnt(tables), false), 0);
    EXPECT_EQ(opened.font->hhea, nullptr);
    ASSERT_NE(opened.font->vhea, nullptr);
    EXPECT_EQ(opened.font->hmtx, nullptr);
    EXPECT_EQ(opened.font->vmtx->advances[1], 700);
}

TEST(SfntTables, FillsAndAdjustsMaxp)
{
    struct sCase
    {
        const char* name;
        cBytes maxp;
        Uint16 maxPoints, maxZones, maxFunctionDefs, maxStackElements, maxComponentDepth;
    };
    // Version 0.5 holds nothing but the glyph count and must end up like a table of zeros: 4
    // points, 1 zone, 1 function and a stack of 1 + 48 = 49. Ten twilight points with no zones
    // given make 2 zones, and there the component depth of 3 becomes 1. A stack of 0xFFF0 + 48 is
    // 0x10020, too large for 16 bits, and stops at 0xFFFF.
    const sCase cases[] = {
        {"version 0.5", Maxp05(5), 4, 1, 1, 49, 0},
        {"zones from twilight points", Maxp10(5, {10, 2, 0, 0, 0, 10, 0, 3, 0, 16, 0, 0, 3}), 10, 2,
         3, 64, 1},
        {"zeros", Maxp10(5, {}), 4, 1, 1, 49, 0},
        {"a stack that would wrap", Maxp10(5, {1, 1, 0, 0, 1, 0, 0, 1, 0, 0xFFF0}), 1, 1, 1, 0xFFFF,
         0},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(_WithTable(Tag("maxp"), test.maxp), false), 0);
        const SfntMaxp* maxp = opened.font->maxp;
        EXPECT_EQ(maxp->numGlyphs, 5);
        EXPECT_EQ(maxp->maxPoints, test.maxPoints);
        EXPECT_EQ(maxp->maxZones, test.maxZones);
        EXPECT_EQ(maxp->maxFunctionDefs, test.maxFunctionDefs);
        EXPECT_EQ(maxp->maxStackElements, test.maxStackElements);
        EXPECT_EQ(maxp->maxComponentDepth, test.maxComponentDepth);
    }
}

TEST(SfntTables, RepeatsTheLastAdvanceAndReadsBothLocaFormats)
{
    cTables tables = SmallFontTables();
    sMetricsHeader hhea;
    // One long metric covers glyph 0. Glyphs 1 to 4 have bearings 2 to 5 and repeat the advance of
    // 640, which is why the loop below expects glyph + 1.
    hhea.longMetrics = 1;
    SetTable(tables, Tag("hhea"), MetricsHeader(hhea));
    SetTable(tables, Tag("hmtx"), Metrics({{640, 1}}, {2, 3, 4, 5}));
    sHead head;
    // Format 1 means 32-bit offsets, so the loca table has to be rewritten to match before the
    // font is built.
    head.indexToLocFormat = 1;
    SetTable(tables, Tag("head"), Head(head));
    // Returns a copy, because the table in the list is replaced further down while the old bytes
    // are still needed for the last check.
    const cBytes shortLoca = [&]
    {
        for (const sTable& table : tables)
        {
            if (table.tag == Tag("loca"))
                return table.data;
        }
        return cBytes();
    }();
    cBytes longLoca;
    // Short entries are big-endian words holding half the offset: the bytes 0 and 10 stand for
    // offset 20, which the long table stores outright. Two bytes are read per step, so the length
    // must be even.
    for (size_t i = 0; i < shortLoca.size(); i += 2)
        PutU32(longLoca, 2 * (shortLoca[i] << 8 | shortLoca[i + 1]));
    SetTable(tables, Tag("loca"), longLoca);
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(Sfnt(tables), true), 0);
    for (int glyph = 0; glyph < 5; ++glyph)
    {
        EXPECT_EQ(opened.font->hmtx->advances[glyph], 640);
        EXPECT_EQ(opened.font->hmtx->sideBearings[glyph], glyph + 1);
    }
    EXPECT_EQ(opened.font->loca->format, 1);
    EXPECT_EQ(opened.font->loca->entryCount, 6u);
    EXPECT_EQ(opened.font->loca->offsets[2], Uint32(2 * (shortLoca[4] << 8 | shortLoca[5])));
}

// Counts and offsets read from the file are checked before they size or place anything.
TEST(SfntTables, RaisesOnCountsAndOffsetsBeyondTheFile)
{
    cBytes hugeCollection;
    PutU32(hugeCollection, Tag("ttcf"));
    PutU32(hugeCollection, 0x00010000);
    // At four bytes per offset this count needs 2^32 bytes, which is 0 in 32-bit arithmetic. The
    // data ends right after the count.
    PutU32(hugeCollection, 0x40000000);
    cBytes hugeDirectory = SmallFont();
    // The high byte of the table count turns 10 into 0x7F0A, or 32522 entries of 16 bytes.
    hugeDirectory[4] = 0x7F;
    cBytes tableBeyond = SmallFont();
    // The first entry's offset.
    tableBeyond[12 + 8] = 0x7F;
    sMetricsHeader noLongMetrics;
    // With no long metric there is no advance for the other glyphs to repeat.
    noLongMetrics.longMetrics = 0;
    // Claims 0x7FFF ranges but holds one.
    const cBytes hugeGasp = _WithTable(Tag("gasp"), {0, 1, 0x7F, 0xFF, 0, 8, 0, 2});
    const std::vector<sBadFont> cases = {
        {"font count", hugeCollection},
        {"table count", hugeDirectory},
        {"table offset", tableBeyond},
        {"no long metrics", _WithTable(Tag("hhea"), MetricsHeader(noLongMetrics))},
        {"no glyphs", _WithTable(Tag("maxp"), Maxp05(0))},
        {"loca format -1",
         _WithTable(Tag("head"), _HeadWith([](sHead& head) { head.indexToLocFormat = -1; }))},
        {"gasp ranges", hugeGasp},
    };
    _ExpectOpensFail(cases);
}

TEST(SfntTables, TableLengthsAreCutAtTheFileEnd)
{
    cTables tables = SmallFontTables();
    // "post" comes last: its length reaches far past the file.
    cBytes font = Sfnt(tables);
    // The directory has a 12-byte header and 16 bytes per entry, so the tenth entry starts at 156.
    // Its length field is 12 bytes further in, and the check below makes sure the entry is the
    // expected one.
    const Uint32 entry = 12 + 16 * 9;
    ASSERT_EQ(font[entry], 'p');
    font[entry + 12] = 0x7F;
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(font, true), 0);
    EXPECT_EQ(opened.font->underlinePosition, -100);
}

TEST(SfntTables, OpensAFontOfACollectionByIndex)
{
    std::vector<cTables> fonts;
    for (Uint16 unitsPerEm : {1000, 2000, 3000})
    {
        cTables tables = SmallFontTables();
        sHead head;
        head.unitsPerEm = unitsPerEm;
        SetTable(tables, Tag("head"), Head(head));
        fonts.push_back(tables);
    }
    const cBytes collection = Collection(fonts);
    for (Uint32 index = 0; index < 3; ++index)
    {
        cOpenedFont opened;
        ASSERT_EQ(opened.Open(collection, true, kScalerFormatTrueType, index), 0);
        EXPECT_EQ(opened.font->fontCount, 3);
        EXPECT_EQ(opened.context->fontCount, 3);
        // The fonts differ in one field's value and so have equal sizes, which spaces their
        // offsets evenly.
        EXPECT_EQ(opened.font->collection->offsets[index],
                  opened.font->collection->offsets[0] + index * Sfnt(fonts[0]).size());
        EXPECT_EQ(opened.font->head->unitsPerEm, 1000 * (index + 1));
        EXPECT_EQ(opened.font->glyphCount, 5);
    }
    cOpenedFont opened;
    // Three fonts have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(opened.Open(collection, false, kScalerFormatTrueType, 3), kScalerErrorBadData);
}

namespace
{

struct sHookCall
{
    int calls = 0;
    MetricsTable* hmtx = nullptr;
    Uint16 unitsPerEm = 0;
    uintptr_t firstWord = 0;
};

// The hook is a plain function without a place for test data, so it leaves its findings here.
sHookCall gHookCall;

void _OpenHook(MetricsTable* hmtx, ScalerMemory*, Uint16 unitsPerEm, uintptr_t* privateWords)
{
    ++gHookCall.calls;
    gHookCall.hmtx = hmtx;
    gHookCall.unitsPerEm = unitsPerEm;
    gHookCall.firstWord = privateWords[0];
}

} // namespace

TEST(SfntTables, CallsTheOpenHookOnceTheMetricsAreKnown)
{
    const ScalerHooks hooks = {1, &_OpenHook, {77, 0, 0, 0}};
    gHookCall = {};
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(SmallFont(), false, kScalerFormatTrueType, 0, &hooks), 0);
    EXPECT_EQ(gHookCall.calls, 1);
    // The same pointer shows that the hook gets the font's own table and not a copy.
    EXPECT_EQ(gHookCall.hmtx, opened.font->hmtx);
    EXPECT_EQ(gHookCall.unitsPerEm, 1000);
    EXPECT_EQ(gHookCall.firstWord, 77u);
    EXPECT_EQ(opened.font->hooks.word0, 1u);
}

TEST(SfntTables, ReadsNamesAs8And16BitText)
{
    cTables tables = SmallFontTables();
    // The expected width follows the bytes, not the platform. "Bold" and "odd" have no zero bytes
    // and come out as 8-bit text, while the names with zero bytes come out as 16-bit text. Units
    // are read big-endian whichever byte is zero, so 'A', 0 gives 0x4100 and 0, 'S' gives 'S'.
    SetTable(tables, Tag("name"),
             Name({{3, 1, 0x409, 1, {'A', 0, 'r', 0, 'i', 0}},
                   {3, 1, 0x409, 2, {'B', 'o', 'l', 'd'}},
                   {3, 1, 0x409, 3, {'o', 'd', 'd'}},
                   {3, 1, 0x409, 4, {0, 'S', 0, 'm', 0, 'a', 0, 'l', 0, 'l', 0, ' ', 0, 'R'}},
                   {1, 0, 0, 1, {'M', 'a', 'c'}}}));
    cOpenedFont opened;
    ASSERT_EQ(opened.Open(Sfnt(tables), true), 0);
    opened.font->wantedPlatform = 3;
    opened.font->wantedEncoding = 1;
    ScalerContext* context = opened.context;
    // Starts as a value other than 0, so the check proves that the call wrote to it.
    int error = -1;
    ScalerGetFontName(context, 0x409, 1, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(context->name8, nullptr);
    ASSERT_NE(context->name16, nullptr);
    // Four units are compared for three characters, which includes the closing 0.
    EXPECT_EQ(std::vector<Uint16>(context->name16, context->name16 + 4),
              (std::vector<Uint16>{0x4100, 0x7200, 0x6900, 0}));
    // Each call replaces the result of the one before: the 16-bit name must be gone once an 8-bit
    // one is found.
    ScalerGetFontName(context, 0x409, 2, &error);
    EXPECT_EQ(context->name16, nullptr);
    ASSERT_NE(context->name8, nullptr);
    EXPECT_STREQ(context->name8, "Bold");
    ScalerGetFontName(context, 0x409, 3, &error);
    EXPECT_STREQ(context->name8, "odd");
    ScalerGetFontName(context, 0x409, 4, &error);
    ASSERT_NE(context->name16, nullptr);
    EXPECT_EQ(context->name16[0], 'S');
    EXPECT_EQ(context->name16[6], 'R');
    EXPECT_EQ(context->name16[7], 0);
    // The one record with language 0 belongs to platform 1, so nothing matches while platform 3 is
    // wanted, and both pointers are cleared.
    ScalerGetFontName(context, 0, 1, &error);
    EXPECT_EQ(context->name8, nullptr);
    EXPECT_EQ(context->name16, nullptr);
    opened.font->wantedPlatform = 1;
    opened.font->wantedEncoding = 0;
    ScalerGetFontName(context, 0, 1, &error);
    EXPECT_STREQ(context->name8, "Mac");
    EXPECT_EQ(error, 0);
}

TEST(SfntTables, NameRecordsBeyondTheTableRaise)
{
    cBytes name = Name({{3, 1, 0x409, 1, {'A', 'b'}}});
    // The high byte of the record count turns 1 into 0x1001, or 4097 records of 12 bytes.
    name[2] = 0x10;
    cOpenedFont opened;
    // Opening still succeeds, since the records are looked at when a name is asked for.
    ASSERT_EQ(opened.Open(_WithTable(Tag("name"), name), false), 0);
    ScalerGetFontName(opened.context, 0x409, 1, &opened.error);
    EXPECT_EQ(opened.error, kScalerErrorBadData);
    opened.Settle();
}
