/*
 * Checks how image pixels of different formats are turned into 32-bit frame pixels. A format and
 * type pair looks up a record: five routines indexed by drawing mode, the bytes per source pixel
 * and the mask for colour keys. The tests go from the widening tables, through single routines run
 * on one row, to the choice of mode from colour and flags, and end with a whole draw that scales
 * and clips. KWSoftBuildExpandTables has to run before the tables are read.
 */
#include "gfx/soft/KWSoftImage.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Source pixels as little-endian values of the record's size.
std::vector<Uint8> SwImageBytes(const std::vector<Uint32>& values, Uint32 bytes)
{
    // The shifts fix the byte order whatever the host: 0x102030 at three bytes becomes 30, 20, 10.
    // Bits above the record's size are dropped.
    std::vector<Uint8> out;
    for (Uint32 value : values)
        for (Uint32 i = 0; i < bytes; ++i)
            out.push_back(static_cast<Uint8>(value >> (8 * i)));
    return out;
}

TEST(SoftImageFormat, ExpansionTablesAddUpToTheWidenedPixel)
{
    KWSoftBuildExpandTables();
    const auto& tables = KWSoftGetExpandTables();
    struct Case
    {
        int pair;
        Uint32 value, widened;
    } cases[] = {
        {0, 0xffff, 0xffffffff}, {0, 0x7fff, 0x00ffffff},
        {0, 0x8000, 0xff000000}, {0, 0x0421, 0x00080808}, // green straddles the two bytes
        {1, 0xf801, 0xffff0000}, {1, 0x07c0, 0x0000ff00},
        {2, 0xf00f, 0xff0000ff}, {3, 0x1234, 0x11223344},
    };
    // Each pair has one table for the low byte and one for the high byte, and their entries are
    // added. For pair 3, 0x1234 adds tables[6][0x34] and tables[7][0x12] to give 0x11223344. A
    // field split between the bytes works only if each table holds just its own bits' share.
    for (const Case& c : cases)
        EXPECT_EQ(tables[2 * c.pair][c.value & 0xff] + tables[2 * c.pair + 1][c.value >> 8],
                  c.widened)
            << c.pair << " " << std::hex << c.value;
}

TEST(SoftImageFormat, MissingPairGetsRoutinesThatDoNothing)
{
    KWSoftImageRoutine routines[5];
    // Neither 9 is a value the lookup should return, so the checks below prove that both outputs
    // are written even when the pair is missing.
    Uint32 bytes = 9, mask = 9;
    KWSoftLookupImageFormat(3, 99, routines, &bytes, &mask);
    EXPECT_EQ(bytes, 1u);
    EXPECT_EQ(mask, 0u);
    Uint32 destination = 0x12345678;
    const Uint8 source[4] = {1, 2, 3, 4};
    // Each entry must be callable, so code that draws need not test for a missing format. The
    // colour is half opaque, so a routine that did blend would change the destination.
    for (KWSoftImageRoutine routine : routines)
        routine(reinterpret_cast<Uint8*>(&destination), 4, source, 4, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0,
                0x80ffffff);
    EXPECT_EQ(destination, 0x12345678u);
    // The 24-bit record blends through its constant-alpha routine in every blended mode.
    KWSoftLookupImageFormat(2, 1, routines, &bytes, &mask);
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(mask, 0xffffffu);
    EXPECT_EQ(routines[3], routines[1]);
    EXPECT_EQ(routines[4], routines[1]);
}

TEST(SoftImageFormat, RoutinesTranslateAndBlendThePixels)
{
    struct Case
    {
        const char* name;
        // Format and type select the record, and mode is the index into its five routines.
        Uint32 format, type, mode;
        std::vector<Uint32> source;
        // A 5 here marks a pixel that must stay untouched, because the alpha test or the key
        // rejects its source. Alpha nibble 7 is rejected in this way and 8 is drawn, widened to
        // 0x88.
        std::vector<Uint32> destination;
        std::vector<Uint32> expected;
        // Opaque white changes nothing in the plain modes, so only cases about tint or opacity set
        // another colour.
        Uint32 colour = 0xffffffff;
        // The key is in the source's own layout and is compared without alpha: 0xaa112233 matches
        // 0x112233 in record 6, while record 7 needs 0x11223300. Pixels copied by a keyed draw
        // lose their alpha, so 0xbb445566 arrives as 0x00445566.
        Uint32 key = 0, keyed = 0;
        // The start is a fraction of a source pixel in units of 1 / 2^32, and the step is a whole
        // part plus such a fraction. Starting at 0x40000000 with a step of 0x80000000 samples
        // 0.25, 0.75, 1.25 and 1.75, so pixels 0, 0, 1 and 1.
        Uint32 startU = 0, stepU = 1, stepUFraction = 0;
    } cases[] = {
        {"record 6 copies bit for bit",
         3,
         1,
         0,
         {0x12345678, 0x9abcdef0},
         {0, 0},
         {0x12345678, 0x9abcdef0}},
        {"record 7 swaps the bytes", 3, 12, 0, {0x11223344}, {0}, {0x44332211}},
        {"record 3 widens 1-5-5-5", 1, 10, 0, {0xffff, 0x7fff}, {0, 0}, {0xffffffff, 0x00ffffff}},
        {"record 4 is record 3", 3, 10, 0, {0x7fff}, {0}, {0x00ffffff}},
        {"record 0 widens 4-4-4-4 with blue on top", 3, 8, 0, {0xf00f}, {0}, {0xff0000ff}},
        {"record 5 is opaque", 2, 1, 0, {0x102030}, {0}, {0xff102030}},
        {"record 1 alpha test", 3, 13, 2, {0x7fff, 0x8fff}, {5, 5}, {5, 0x88ffffff}},
        {"record 2 alpha test reads bit 0", 1, 9, 2, {0xf800, 0xf801}, {5, 5}, {5, 0xffff0000}},
        {"keyed record 6",
         3,
         1,
         0,
         {0xaa112233, 0xbb445566},
         {5, 5},
         {5, 0x00445566},
         0xffffffff,
         0x112233,
         1},
        {"half steps sample twice",
         3,
         1,
         0,
         {0xa, 0xb},
         {0, 0, 0, 0},
         {0xa, 0xa, 0xb, 0xb},
         0xffffffff,
         0,
         0,
         0x40000000,
         0,
         0x80000000},
        {"24-bit source at step 2",
         2,
         1,
         0,
         {0x01, 0x02, 0x03, 0x04},
         {0, 0},
         {0xff000001, 0xff000003},
         0xffffffff,
         0,
         0,
         0,
         2,
         0},
        // The colour's own alpha weights the alpha channel: (65 * 129 + 128) >> 8 = 33.
        {"mode 1 at half opacity", 3, 1, 1, {0xffffffff}, {0}, {0x42818181}, 0x80ffffff},
        {"mode 1 with alpha 0", 3, 1, 1, {0xffffffff}, {0x80402010}, {0x80402010}, 0x00ffffff},
        {"mode 3 opaque source and colour", 3, 1, 3, {0xffffffff}, {0}, {0xfefefefe}, 0xffffffff},
        {"mode 3 with a clear 1555 alpha bit", 1, 10, 3, {0x7fff}, {0x11223344}, {0x11223344}},
        {"mode 3 with a set 1555 alpha bit", 1, 10, 3, {0xffff}, {0}, {0xfefefefe}},
        {"mode 3 on 24 bits is mode 1", 2, 1, 3, {0xffffff}, {0}, {0x00818181}, 0x80ffffff},
        {"mode 1 on 24 bits", 2, 1, 1, {0xffffff}, {0}, {0x00818181}, 0x80ffffff},
        {"keyed mode 3 on record 7",
         3,
         12,
         3,
         {0x112233ff, 0x445566ff},
         {5, 0},
         {5, 0xfe655443},
         0xffffffff,
         0x11223300,
         1},
        {"mode 4 halves an opaque white source",
         3,
         1,
         4,
         {0xffffffff},
         {0},
         {0xfe7f7f7f},
         0xff808080},
        {"mode 4 with colour alpha 0",
         3,
         1,
         4,
         {0xffffffff},
         {0x01020304},
         {0x01020304},
         0x00808080},
        {"mode 4 with alpha nibble 0", 3, 13, 4, {0x0fff}, {0x01020304}, {0x01020304}},
        {"mode 4 with alpha nibble 15", 3, 13, 4, {0xffff}, {0}, {0xfefefefe}},
        {"keyed mode 4 on record 6",
         3,
         1,
         4,
         {0x00112233, 0xff445566},
         {5, 0},
         {5, 0xfe212932},
         0xff808080,
         0x112233,
         1},
    };
    // Built here as well, so that this test also works when run alone or in another order.
    KWSoftBuildExpandTables();
    for (const Case& c : cases)
    {
        KWSoftImageRoutine routines[5];
        Uint32 bytes = 0, mask = 0;
        KWSoftLookupImageFormat(c.format, c.type, routines, &bytes, &mask);
        // The lookup has to come first, since it supplies the size at which the source values are
        // packed.
        const std::vector<Uint8> source = SwImageBytes(c.source, bytes);
        std::vector<Uint32> destination = c.destination;
        // The destination's length sets how many pixels are drawn, which may be more or fewer than
        // the source has. Both pitches can be 0 because a case is a single row.
        routines[c.mode](reinterpret_cast<Uint8*>(destination.data()), 0, source.data(), 0,
                         static_cast<Uint32>(destination.size()), 1, c.startU, c.stepU,
                         c.stepUFraction, 0, 0, 0, c.key, c.keyed, c.colour);
        EXPECT_EQ(destination, c.expected) << c.name;
    }
}

TEST(SoftImageFormat, ModeFollowsTheColourAndFlags)
{
    struct Case
    {
        Uint32 colour;
        bool sourceAlpha, alphaTest;
        Uint32 mode;
    } cases[] = {
        {0xff808080, true, true, kKWSoftImageAlphaTest},
        {0xff808080, true, false, kKWSoftImageModulate},
        {0x80ffffff, true, false, kKWSoftImageSourceAlpha},
        {0x80ffffff, false, false, kKWSoftImageConstantAlpha},
        {0xffffffff, false, false, kKWSoftImageCopy},
    };
    // The first case shows the alpha test winning over a tinted colour. Without it the tint
    // selects modulation, and for white with alpha 0x80 the source-alpha flag decides between the
    // two blends.
    for (const Case& c : cases)
        EXPECT_EQ(KWSoftChooseImageMode(c.colour, c.sourceAlpha, c.alphaTest), c.mode)
            << std::hex << c.colour;
}

TEST(SoftImageFormat, DrawImageScalesAndClipsToTheFrame)
{
    std::vector<Uint32> frame(8 * 4, 0);
    // The target's pitch is in bytes, 8 pixels of 4 bytes, while its width and height are in
    // pixels.
    KWSoftImageTarget target{reinterpret_cast<Uint8*>(frame.data()), 8 * 4, 8, 4};
    // A 2 x 2 source drawn at 4 x 4 from (-2, 1): its right column lands on columns 0 and 1,
    // and its bottom row is cut at the frame's last row.
    const Uint32 source[4] = {0xff000001, 0xff000002, 0xff000003, 0xff000004};
    // The step is half a source pixel, so the two columns cut on the left must move the source
    // start on by 2 * 0.5 = 1 pixel. Without that, columns 0 and 1 would show 0xff000001. The 2
    // after the source is its row length in pixels, and the null pointer means no key.
    KWSoftDrawImage(target, -2, 1, 4, 4, 2, 2, 3, 1, source, 2, nullptr, 0xffffffff, false, false);
    const std::vector<Uint32> expected = {
        0,          0,          0, 0, 0, 0, 0, 0, 0xff000002, 0xff000002, 0, 0, 0, 0, 0, 0,
        0xff000002, 0xff000002, 0, 0, 0, 0, 0, 0, 0xff000004, 0xff000004, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(frame, expected);
    // Colour 0 and off-screen draws change nothing; a keyed draw leaves the key out.
    const std::vector<Uint32> before = frame;
    KWSoftDrawImage(target, 0, 0, 2, 2, 2, 2, 3, 1, source, 2, nullptr, 0, false, false);
    // Column 8 is the first one past the right edge; the next draw, two wide from -2, ends just
    // before column 0. Both are the nearest positions that are wholly outside.
    KWSoftDrawImage(target, 8, 0, 2, 2, 2, 2, 3, 1, source, 2, nullptr, 0xffffffff, false, false);
    KWSoftDrawImage(target, -2, 0, 2, 2, 2, 2, 3, 1, source, 2, nullptr, 0xffffffff, false, false);
    EXPECT_EQ(frame, before);
    const Uint32 key = 0x00000001; // alpha differs: compared under the colour mask
    KWSoftDrawImage(target, 4, 0, 2, 1, 2, 1, 3, 1, source, 2, &key, 0xffffffff, false, false);
    EXPECT_EQ(frame[4], 0u);
    // The keyed copy clears alpha, so 0xff000002 arrives as 0x00000002.
    EXPECT_EQ(frame[5], 0x00000002u);
}

} // namespace
