/*
 * Checks the reader of shape containers against bytes made by hand, both sound ones and ones with
 * a single field spoiled. A container is a 16-byte header, 8 bytes of directory for each entry
 * (name, then offset), and chains of blocks with 16-byte headers. Open takes in the whole
 * container and OpenDirectory just its start; either makes entry 0 current, and SelectEntry moves
 * on from there. GetEntryInfo and GetPaletteInfo answer for the current entry, so a test selects
 * before it asks.
 */
#include "tests/render/ShapeContainerSupport.h"

#include "render/textures/cVYRShapeFile.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Each call makes a new record, so an open does not start from the read position that an earlier
// one left behind.
cKWRefPtr<cTestRecord> _ShapeRecord(const std::vector<Uint8>& bytes)
{
    return new cTestRecord(cKWPersistResourceKey(0x7ab50e44, 1, 2), nullptr, true, bytes);
}

sShapeEntry _ShapeEntry(const std::string& name, std::vector<sShapeBlock> blocks)
{
    sShapeEntry entry;
    entry.name = name;
    entry.blocks = std::move(blocks);
    return entry;
}

// The fields not set here stay zero and there are no data, so the block is written as a bare
// 16-byte header.
sShapeBlock _ShapeBlock(Uint8 code, Sint16 width = 0, Sint16 height = 0)
{
    sShapeBlock block;
    block.code = code;
    block.width = width;
    block.height = height;
    return block;
}

} // namespace

TEST(ShapeFile, EntriesAreSelectedByIndexAndKeepTheLastOneOnFailure)
{
    sShapeBlock first = ShapeImage(0x7D, 4, 2, 0, 8);
    // The centre is the low 12 bits, signed: 0xfff reads back as -1. The mipmap count is the top 4
    // bits, 2 here. The two bits set at 0x3000000 lie between them and must show up in neither.
    first.centreAndMipmaps = 0x3000fff;
    first.centreAndMipmaps |= 2u << 28;
    const std::vector<Uint8> bytes = MakeShapeContainer(
        {_ShapeEntry("abcd", {first}), _ShapeEntry("efgh", {ShapeImage(0x6D, 8, 8, 0, 4)}),
         _ShapeEntry("ijkl", {ShapeImage(0x78, -3, 16, 0, 4)})});
    cVYRShapeFile shapes;
    cVYRShapeEntryInfo info;
    EXPECT_FALSE(shapes.GetEntryInfo(info));
    ASSERT_TRUE(shapes.Open(_ShapeRecord(bytes)));
    // The reader holds one container at a time; Close, further down, is what lets the same object
    // open again.
    EXPECT_FALSE(shapes.Open(_ShapeRecord(bytes))) << "a second open while one is held";
    EXPECT_EQ(shapes.GetEntryCount(), 3u);
    EXPECT_EQ(shapes.GetBufferSize(), bytes.size());
    ASSERT_TRUE(shapes.GetEntryInfo(info));
    EXPECT_EQ(info.code, 0x7Du);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 2);
    // The four characters are read as a little-endian number, so 'a' (0x61) is the lowest byte.
    EXPECT_EQ(info.name, 0x64636261u);
    EXPECT_EQ(info.centre, -1);
    EXPECT_EQ(info.mipmapCount, 2u);
    // Header 16, three directory entries of 8 and the block's own header of 16 put the pixels at
    // byte 56.
    EXPECT_EQ(info.pixels, shapes.GetBuffer() + 16 + 3 * 8 + 16);

    ASSERT_TRUE(shapes.SelectEntry(2));
    ASSERT_TRUE(shapes.GetEntryInfo(info));
    EXPECT_EQ(info.width, -3);
    EXPECT_FALSE(shapes.SelectEntry(3));
    ASSERT_TRUE(shapes.GetEntryInfo(info));
    EXPECT_EQ(info.code, 0x78u) << "the previous entry stays current";
    EXPECT_TRUE(shapes.SelectEntry(2));
    ASSERT_TRUE(shapes.SelectEntry(1));
    ASSERT_TRUE(shapes.GetEntryInfo(info));
    EXPECT_EQ(info.code, 0x6Du);

    EXPECT_TRUE(shapes.Close());
    EXPECT_EQ(shapes.GetEntryCount(), 0u);
    EXPECT_FALSE(shapes.GetEntryInfo(info));
    EXPECT_TRUE(shapes.Open(_ShapeRecord(bytes)));
}

// The search follows the links from the current entry's image block. In pal0 it passes the 0x70
// block and stops at 0x2A; a width of 256 rather than 16 shows that it did not run on to the 0x24
// block.
TEST(ShapeFile, PaletteImagesFindTheFirstPaletteBlockOfTheirChain)
{
    sShapeBlock palette = _ShapeBlock(0x2A, 256, 1);
    palette.value10 = 0x1234;
    palette.data.assign(1024, 7);
    const std::vector<Uint8> bytes =
        MakeShapeContainer({_ShapeEntry("pal0", {ShapeImage(0x7B, 4, 4, 0, 2), _ShapeBlock(0x70),
                                                 palette, _ShapeBlock(0x24, 16, 1)}),
                            _ShapeEntry("pal1", {ShapeImage(0x7A, 4, 4, 0, 1), _ShapeBlock(0x70)}),
                            _ShapeEntry("rgb0", {ShapeImage(0x7D, 1, 1, 0, 8), palette})});
    cVYRShapeFile shapes;
    ASSERT_TRUE(shapes.Open(_ShapeRecord(bytes)));
    cVYRShapePaletteInfo info;
    ASSERT_TRUE(shapes.GetPaletteInfo(info));
    EXPECT_EQ(info.code, 0x2Au);
    EXPECT_EQ(info.width, 256u);
    EXPECT_EQ(info.height, 1u);
    EXPECT_EQ(info.value, 0x1234u);
    EXPECT_EQ(info.data[0], 7);
    ASSERT_TRUE(shapes.SelectEntry(1));
    EXPECT_FALSE(shapes.GetPaletteInfo(info)) << "no palette in the chain";
    ASSERT_TRUE(shapes.SelectEntry(2));
    EXPECT_FALSE(shapes.GetPaletteInfo(info)) << "only palette images look for one";
}

TEST(ShapeFile, TheDirectoryAloneIsReadForHeaders)
{
    std::vector<sShapeEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(_ShapeEntry("dir" + std::to_string(i), {ShapeImage(0x7D, 64, 64, 0, 8)}));
    const std::vector<Uint8> bytes = MakeShapeContainer(entries);
    const cKWRefPtr<cTestRecord> record = _ShapeRecord(bytes);
    cVYRShapeFile shapes;
    ASSERT_TRUE(shapes.OpenDirectory(record));
    // The directory ends at 16 + 5 * 8 = 56 and entry 0's block header at 72, so 80 bytes cover
    // both. Entry 1 starts at 56 + 16 + 16384 = 16456, far outside.
    EXPECT_EQ(shapes.GetBufferSize(), 80u);
    EXPECT_EQ(record->GetPosition(), 16u + 64u);
    cVYRShapeEntryInfo info;
    ASSERT_TRUE(shapes.GetEntryInfo(info));
    EXPECT_EQ(info.width, 64);
    EXPECT_FALSE(shapes.SelectEntry(1)) << "its block lies beyond what was read";

    // With a directory too long for entry 0's header to follow it, the header is not there.
    std::vector<Uint8> far = bytes;
    // Byte 20 is entry 0's offset. A header at 72 would end at 88, past the 80 bytes read.
    ShapeSet32(far, 20, 72);
    cVYRShapeFile none;
    EXPECT_FALSE(none.OpenDirectory(_ShapeRecord(far)));
    EXPECT_EQ(none.GetBuffer(), nullptr);
}

TEST(ShapeFile, ContainersThatLieAboutTheirSizesAreRefused)
{
    // The container is 72 bytes long: the directory ends at 24, the image block takes 32 bytes
    // from there, and the palette's bare header fills 56 to 72. The offsets in the table below
    // point into this layout.
    const std::vector<Uint8> good = MakeShapeContainer(
        {_ShapeEntry("pal0", {ShapeImage(0x7B, 4, 4, 0, 2), _ShapeBlock(0x2A, 256, 1)})});
    struct sCase
    {
        const char* what;
        std::size_t at;
        Uint32 value;
        bool opens;
        bool hasPalette;
    };
    // The count 0x20000001 times 8 wraps in 32 bits to 8, the size of a one-entry directory, so a
    // check on the wrapped product would accept it. The offset size - 8 is inside the buffer, but
    // a 16-byte header there is not. The bad link still opens, because links are followed when a
    // palette is looked for and not on opening.
    const sCase cases[] = {
        {"the container as made", 0, 0x49504853, true, true},
        {"a wrong magic", 0, 0x49504854, false, false},
        {"a total size below the header", 4, 15, false, false},
        {"a total size beyond the stream", 4, static_cast<Uint32>(good.size() + 1), false, false},
        {"a directory past the buffer", 8, 100, false, false},
        {"a directory whose size overflows", 8, 0x20000001, false, false},
        {"an entry offset past the buffer", 20, static_cast<Uint32>(good.size() - 8), false, false},
        {"a link past the buffer", 24, 0x7B | 0x100000u << 8, true, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Uint8> bytes = good;
        ShapeSet32(bytes, c.at, c.value);
        for (bool directory : {false, true})
        {
            cVYRShapeFile shapes;
            const cKWRefPtr<cTestRecord> record = _ShapeRecord(bytes);
            const bool opened = directory ? shapes.OpenDirectory(record) : shapes.Open(record);
            // The directory alone does not reach every field that the whole container lies in.
            if (!directory || !c.opens)
            {
                EXPECT_EQ(opened, c.opens) << directory;
            }
            cVYRShapePaletteInfo palette;
            if (opened && !directory)
            {
                EXPECT_EQ(shapes.GetPaletteInfo(palette), c.hasPalette);
            }
        }
    }

    cVYRShapeFile shapes;
    const cKWRefPtr<cTestRecord> failing = _ShapeRecord(good);
    failing->failReads = true;
    EXPECT_FALSE(shapes.Open(failing));
    EXPECT_FALSE(shapes.Open(nullptr));
    // The header itself is well formed here; opening fails because it has to make entry 0 current.
    EXPECT_FALSE(shapes.Open(_ShapeRecord(MakeShapeContainer({}))))
        << "an empty container has no entry 0";
}

// Half bytes keep the sizes whole where a pixel takes 4 bits: 0x7A gives 1, and 0x7F gives 6, so 4
// x 4 pixels of it take 6 * 16 / 2 = 48 bytes. A palette code such as 0x2A gives 0.
TEST(ShapeFile, ImageCodesTellTheirHalfBytesPerPixel)
{
    const std::pair<Uint32, Uint32> codes[] = {
        {0x60, 1}, {0x61, 2}, {0x62, 2}, {0x63, 0}, {0x64, 2}, {0x65, 4}, {0x6D, 4},
        {0x78, 4}, {0x7A, 1}, {0x7B, 2}, {0x7D, 8}, {0x7E, 4}, {0x7F, 6}, {0x2A, 0}};
    for (const auto& [code, nibbles] : codes)
        EXPECT_EQ(VYRShapeNibblesPerPixel(code), nibbles) << code;
}
