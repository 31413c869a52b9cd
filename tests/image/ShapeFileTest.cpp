// Shape files read into entry tables, written from images, and served through the codec row.

#include "image/pixmet/PixmetLz.h"
#include "image/pixmet/shape/PixmetShape.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using tBytes = std::vector<Uint8>;

// Builds an image or palette record: a header of sixteen bytes, then the data. Byte 0 is the code
// and bytes 1 to 3 are left at zero, which means no block follows until _Chain sets a link. From
// byte 4 on come six 16-bit numbers: width, height, the two centre values and the two position
// words. The top four bits of yWord carry the number of further mip levels, so 2 << 12 asks for
// two.
tBytes _Rec(Uint8 code, Uint32 width, Uint32 height, const tBytes& data = {}, Uint32 xWord = 0,
            Uint32 yWord = 0, Uint32 centreX = 0, Uint32 centreY = 0)
{
    tBytes out(16, 0);
    out[0] = code;
    PixmetShapeWriteInt(out.data() + 4, width, 2);
    PixmetShapeWriteInt(out.data() + 6, height, 2);
    PixmetShapeWriteInt(out.data() + 8, centreX, 2);
    PixmetShapeWriteInt(out.data() + 10, centreY, 2);
    PixmetShapeWriteInt(out.data() + 12, xWord, 2);
    PixmetShapeWriteInt(out.data() + 14, yWord, 2);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 0x2A palette of count colours, colour i = base + i.
tBytes _Palette(Uint32 count, Uint32 base)
{
    tBytes colours;
    for (Uint32 i = 0; i < count; ++i)
        TestPut32(colours, base + i);
    // The colour count goes into the header twice, as the width and again as the first centre
    // value.
    return _Rec(0x2A, count, 1, colours, 0, 0, count, 0);
}

// Builds an attachment with a short header: the code, three link bytes, a 32-bit count, then the
// payload. The comment (0x6F), pair list (0x7C) and quad list (0x6E) blocks use it. The count is
// stored as given and not checked against rest.
tBytes _Counted(Uint8 code, Uint32 count, const tBytes& rest)
{
    tBytes out = {code, 0, 0, 0};
    TestPut32(out, count);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Blocks one after the other, each linked to the next.
tBytes _Chain(const std::vector<tBytes>& blocks)
{
    tBytes out;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        tBytes block = blocks[i];
        // A link is the distance from the start of its own block, which here is the block's size.
        // The last block keeps its zero link and so ends the chain. The link is set in a copy, so
        // a block can be used again in another chain.
        if (i + 1 < blocks.size())
            PixmetShapeSetNextOffset(block.data(), static_cast<Sint32>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Builds a whole file: a header of 16 bytes, a directory of 8 bytes an entry, then the chains in
// the same order. With two entries the first chain begins at 16 + 2 * 8 = 32.
tBytes _File(const std::vector<std::pair<std::string, tBytes>>& entries)
{
    tBytes out = {'S', 'H', 'P', 'I'};
    // Holds the place of the total size, which is filled in at the end when it is known.
    TestPut32(out, 0);
    TestPut32(out, static_cast<Uint32>(entries.size()));
    out.insert(out.end(), {'P', '3', '5', '4'});
    Uint32 at = static_cast<Uint32>(16 + entries.size() * 8);
    for (const auto& entry : entries)
    {
        std::string name = entry.first;
        // Directory names are four characters without a terminator: a shorter one is padded with
        // spaces and a longer one is cut.
        name.resize(4, ' ');
        out.insert(out.end(), name.begin(), name.end());
        // Offsets count from the start of the file.
        TestPut32(out, at);
        at += static_cast<Uint32>(entry.second.size());
    }
    for (const auto& entry : entries)
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    PixmetShapeWriteInt(out.data() + 4, static_cast<Uint32>(out.size()), 4);
    return out;
}

// Owns a loaded table and frees it when the test leaves its scope, also after a failed ASSERT. A
// copy would free the same table twice, so it is passed by reference. Count works without a table,
// but indexing does not, so tests check ok or the count first.
struct sLoaded
{
    PixmetShapeEntryTable* table = nullptr;
    bool ok = false;
    ~sLoaded() { PixmetShapeFreeEntries(table); }
    Uint32 Count() const { return table ? table->count : 0; }
    PixmetShapeEntry& operator[](Uint32 i) const { return table->Entries()[i]; }
};

// The stream is released on return while the table lives on, so the entries have to hold copies of
// their bytes.
void _Load(const tBytes& bytes, sLoaded& out)
{
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
    out.ok = PixmetShapeLoad(stream.get(), &out.table, 1, 2, kPixmetTagShape, kPixmetTagShapeScan,
                             0) != 0;
}

std::string _Name(const PixmetShapeEntry& entry)
{
    // The length is given because the name has no terminator.
    return std::string(entry.name, 4);
}

std::string _LongName(const PixmetShapeEntry& entry)
{
    // The text follows the four bytes of code and link and must end in a zero. An entry without a
    // long name gives an empty string.
    return entry.longName ? std::string(reinterpret_cast<const char*>(entry.longName + 4)) : "";
}

tBytes _Pixels(const PixmetShapeEntry& entry)
{
    // imageSize counts the 16-byte header too, so what remains is the pixel data and any spare
    // room of the copy.
    return entry.image ? tBytes(entry.image + 16, entry.image + entry.imageSize) : tBytes{};
}

// Every frame through the codec: infos and 32-bit or index pixels.
struct sFrames
{
    // What the open call returned. It can be larger than the number of infos, because a frame
    // whose info is refused is left out of both vectors; an index into them is then no longer the
    // frame number.
    int count = 0;
    std::vector<PixmetShapeInfoExt> infos;
    std::vector<tBytes> pixels;
};

sFrames _ReadFrames(const tBytes& bytes)
{
    sFrames out;
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
    PixmetSelectCodec(kPixmetCodecShape);
    PixmetFile* file = nullptr;
    out.count = PixmetOpen(&file, stream.get(), nullptr, 1);
    for (int frame = 0; frame < out.count; ++frame)
    {
        PixmetImageInfo* info = PixmetInfo(file, frame);
        if (!info)
            continue;
        PixmetShapeInfoExt ext;
        // The shape codec gives back a longer record that begins with the common one. Copying the
        // full length keeps the quads and extra values, and lets the original be freed at the end
        // of the turn.
        std::memcpy(&ext, info, sizeof(ext));
        // Indexed pictures arrive as one byte a pixel and the others as 32-bit words, whatever the
        // record's own code stores.
        const std::size_t bytesPerPixel = info->bitsPerPixel == 8 ? 1 : 4;
        tBytes pixels(bytesPerPixel * static_cast<std::size_t>(info->width) * info->height, 0);
        EXPECT_TRUE(PixmetRead(file, info, pixels.data(),
                               static_cast<int>(bytesPerPixel * info->width)));
        out.infos.push_back(ext);
        out.pixels.push_back(pixels);
        PixmetFree(info);
    }
    // Tests for the file and not for the count, since a failed open may still have left a record
    // to close.
    if (file)
        PixmetClose(file);
    return out;
}

// A picture to be written, its rows top-down and without padding; bitsPerPixel in the info says
// how pixels is laid out.
struct sImage
{
    PixmetImageInfo info;
    tBytes pixels;
};

// Makes a smooth gradient in 32-bit words. The bit counts and the source depth are stored in the
// info and do not alter the pixels, so they act as a request for a record code.
sImage _Image(Sint32 width, Sint32 height, Sint32 alpha, Sint32 red, Sint32 green, Sint32 blue,
              Sint32 sourceDepth = 32)
{
    sImage image{TestInfo(width, height, 32, alpha, red, green, blue), {}};
    image.info.sourceDepth = sourceDepth;
    // Pixel (1, 1) is 0x4C0D1308: alpha 0x40 + 12, red 13, green 19, blue 8. In memory the bytes
    // run blue, green, red, alpha. Alpha wraps from x = 16 on; red first wraps at x = 26 and green
    // at y = 21, beyond the 24 x 20 picture of the lossy cases, whose colours therefore have no
    // jumps.
    for (Sint32 y = 0; y < height; ++y)
        for (Sint32 x = 0; x < width; ++x)
            TestPut32(image.pixels, Uint32((0x40 + x * 12) & 0xFF) << 24 |
                                        Uint32((x * 10 + 3) & 0xFF) << 16 |
                                        Uint32((y * 12 + 7) & 0xFF) << 8 |
                                        Uint32((x * 4 + y * 4) & 0xFF));
    return image;
}

// Writes the images as the frames of one file. A negative announced means as many as there are;
// another number lets a test announce more frames than it writes.
tBytes _WriteImages(std::vector<sImage> images, int announced = -1)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kPixmetCodecShape);
    PixmetFile* file = nullptr;
    if (!PixmetOpenWrite(&file, stream.get(), nullptr,
                         announced < 0 ? static_cast<int>(images.size()) : announced))
        return {};
    for (sImage& image : images)
    {
        const int bytesPerPixel = image.info.bitsPerPixel / 8;
        EXPECT_TRUE(
            PixmetWrite(file, &image.info, image.pixels.data(), bytesPerPixel * image.info.width));
    }
    // The bytes are taken after the close and count just when the close succeeds, so an empty
    // result also stands for a failed write.
    return PixmetCloseWrite(file) ? stream->mBytes : tBytes{};
}

// The first block of a written file's first directory entry.
const Uint8* _FirstRecord(const tBytes& file, Uint32 entry = 0)
{
    // The directory begins at 16, and each entry has its offset after the four-character name. The
    // pointer leads into file, which has to outlive it, and an offset beyond the file gives null.
    const Uint32 at = PixmetShapeReadInt(file.data() + 16 + entry * 8 + 4, 4);
    return at < file.size() ? file.data() + at : nullptr;
}

// Compares byte by byte within a tolerance. With alpha false each fourth byte is skipped, which is
// the alpha byte of a little-endian word. A failed ASSERT leaves this helper but not the test that
// called it.
void _ExpectNear(const tBytes& got, const tBytes& want, int tolerance, bool alpha = true)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (alpha || i % 4 != 3)
            ASSERT_NEAR(got[i], want[i], tolerance) << "byte " << i;
}

} // namespace

// img0 has no palette before it and takes the last one in the file, !pb. img1 takes !pa, which
// comes before it, although !pb follows. img2 has a palette in its own chain, and that wins over
// both.
TEST(ShapeRead, ImagesTakeTheNearestSharedPaletteBeforeThemElseTheLast)
{
    const tBytes image = _Rec(0x7B, 2, 1, {0, 1});
    const tBytes file = _File({{"img0", image},
                               {"!pa", _Palette(4, 0xFF000010)},
                               {"img1", image},
                               {"!pb", _Palette(4, 0xFF000020)},
                               {"img2", _Chain({image, _Palette(4, 0xFF000030)})}});
    sLoaded loaded;
    _Load(file, loaded);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.Count(), 5u);
    // The colours of a palette block begin after its 16-byte header.
    const auto firstColour = [&](Uint32 e) { return PixmetShapeReadInt(loaded[e].palette + 16, 4); };
    EXPECT_EQ(firstColour(0), 0xFF000020u);
    EXPECT_EQ(firstColour(2), 0xFF000010u);
    EXPECT_EQ(firstColour(4), 0xFF000030u);
    // The flag tells that the entry brought no palette of its own, and stays set although a shared
    // one is now attached.
    EXPECT_EQ(loaded[0].flags, kPixmetShapeNoPalette);
    EXPECT_EQ(loaded[4].flags, 0u);
    // A palette entry becomes a strip of its colours' indices.
    EXPECT_EQ(_Name(loaded[1]), "!pa ");
    EXPECT_EQ(loaded[1].flags, kPixmetShapeNoImage);
    EXPECT_EQ(loaded[1].image[0], 0x7B);
    EXPECT_EQ(PixmetShapeReadInt(loaded[1].image + 4, 2), 4u);
    EXPECT_EQ(_Pixels(loaded[1]), (tBytes{0, 1, 2, 3}));
    const sFrames frames = _ReadFrames(file);
    // The two palette entries count as frames too, so three images and two palettes make five.
    ASSERT_EQ(frames.infos.size(), 5u);
    EXPECT_EQ(frames.infos[0].base.paletteCount, 4);
    // The borrowed palette reaches the info as well: entry 3 of !pb is 0xFF000020 + 3.
    EXPECT_EQ(frames.infos[0].base.palette[3], 0xFF000023u);
    EXPECT_EQ(frames.pixels[1], (tBytes{0, 1, 2, 3}));
}

TEST(ShapeRead, ChainsKeepTheFirstBlockOfAKindAndEndAtStrangeLinks)
{
    const tBytes first = _Rec(0x7B, 2, 1, {5, 6});
    const tBytes second = _Rec(0x7B, 1, 1, {9});
    // The count of 3 includes the closing zero.
    const tBytes comment = _Counted(0x6F, 3, {'h', 'i', 0});
    // A long name has no count: its text begins right after the four bytes of code and link.
    const tBytes longName = {0x70, 0, 0, 0, 'n', 0};
    struct sCase
    {
        const char* what;
        tBytes chain;
        bool hasComment;
        bool hasLongName;
    };
    // The comment starts 18 bytes into the chain, after a header of 16 and two pixels. A link of
    // -18 therefore leads back to the image.
    tBytes looping = _Chain({first, comment});
    // The comment links back to the image: a loop the reader must leave.
    PixmetShapeSetNextOffset(looping.data() + first.size(), -static_cast<Sint32>(first.size()));
    // The comment's link leaves the file: the comment is not taken.
    tBytes pastEnd = _Chain({first, comment, longName});
    PixmetShapeSetNextOffset(pastEnd.data() + first.size(), 0x7FFFFF);
    // Here the image's own link points before the file. The image is kept, since the pixels below
    // must still be 5, 6.
    tBytes beforeFile = first;
    PixmetShapeSetNextOffset(beforeFile.data(), -0x1000);
    // Each chain starts with the same image. The second image of the first case must not replace
    // it, and the long name behind the unknown code must not be reached. A comment whose link
    // leaves the file is lost together with what follows it.
    const sCase cases[] = {
        {"second image freed", _Chain({first, second, comment, longName}), true, true},
        {"unknown code ends", _Chain({first, {0x17, 0, 0, 0}, longName}), false, false},
        {"loop", looping, true, false},
        {"past the end", pastEnd, false, false},
        {"before the file", beforeFile, false, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        sLoaded loaded;
        _Load(_File({{"a", c.chain}}), loaded);
        ASSERT_EQ(loaded.Count(), 1u);
        EXPECT_EQ(_Pixels(loaded[0]), (tBytes{5, 6}));
        EXPECT_EQ(loaded[0].comment != nullptr, c.hasComment);
        EXPECT_EQ(loaded[0].longName != nullptr, c.hasLongName);
    }
}

TEST(ShapeRead, CompressionKindsComeFromThePayload)
{
    // Eight runs of 32 equal bytes, which the LZ packer can shrink.
    tBytes plain(8 * 8 * 4);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<Uint8>(i / 32);
    // The buffer is first given the largest size the packer may need, then cut to the size it
    // used.
    tBytes lz(PixmetLzBound(plain.size()));
    lz.resize(PixmetLzCompress(lz.data(), plain.data(), static_cast<Uint32>(plain.size())));
    tBytes stream(8 + 64, 0);
    stream[0] = 0x18;
    stream[1] = 0xFB;
    const tBytes lossy = {'P', 'M', 1, 1, 0, 0, 0, 0, 0};
    tBytes video = {'Q', 'H', 'N', 'W', 7, 7, 7, 7};
    // One payload and what the loader should make of it; kind is compared with the entry's
    // compression field.
    struct sCase
    {
        Uint8 code;
        tBytes data;
        Uint32 kind;
        Uint32 flags;
        Uint32 fetched; // the copy's size; 0: not checked
    };
    // The code 0xFD stands for four kinds here, so the first payload bytes have to decide: 2 for
    // LZ, 3 for a block stream, 4 for the lossy form, and packed video. A payload that matches
    // none is kept as kind 0 with its eight bytes. Code 0x60 is raw blocks by its code alone, at
    // half a byte a pixel: 8 * 8 / 2 = 32.
    const sCase cases[] = {
        {0x7D, plain, 0, 0, 16 + 256},
        {0x60, tBytes(32, 0), 3, 0, 16 + 32},
        // An LZ copy has room for the plain record and 1024 bytes more.
        {0xFD, lz, 2, 0, 16 + 256 + 1024},
        // Other payloads take at most what the file holds from the record on.
        {0xFD, stream, 3, kPixmetShapeBlockStream, 16 + 72},
        {0xE0, stream, 3, kPixmetShapeBlockStream, 16 + 72},
        {0xFD, lossy, 4, 0, 16 + 9},
        {0xFD, video, kPixmetShapePackedVideo, 0, 0},
        {0xFD, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, 16 + 8},
    };
    for (const sCase& c : cases)
    {
        // Code and kind together tell the cases apart, as 0xFD with LZ shows up as 253002.
        SCOPED_TRACE(c.code * 1000 + c.kind);
        sLoaded loaded;
        _Load(_File({{"a", _Rec(c.code, 8, 8, c.data)}}), loaded);
        ASSERT_EQ(loaded.Count(), 1u);
        EXPECT_EQ(loaded[0].compression, c.kind);
        // None of these files holds a palette, so the flag for that is masked out of the
        // comparison.
        EXPECT_EQ(loaded[0].flags & ~kPixmetShapeNoPalette, c.flags);
        if (c.fetched)
            EXPECT_EQ(loaded[0].imageSize, c.fetched);
        if (c.kind == kPixmetShapePackedVideo)
        {
            // No decompressor: the copy keeps its room, zeroed.
            ASSERT_GE(loaded[0].imageSize, 16 + kPixmetShapeVideoBytes);
            EXPECT_EQ(_Pixels(loaded[0]), tBytes(loaded[0].imageSize - 16, 0));
        }
    }
    // An LZ record decodes like the plain record it unpacks to.
    sLoaded packed;
    sLoaded unpacked;
    _Load(_File({{"a", _Rec(0xFD, 8, 8, lz)}}), packed);
    _Load(_File({{"a", _Rec(0x7D, 8, 8, plain)}}), unpacked);
    // The two buffers start with different bytes, and each is compared with the source. A decoder
    // that wrote nothing could not pass in both.
    tBytes a(256, 0);
    tBytes b(256, 1);
    PixmetShapeDecodeImage(packed[0].image, packed[0].imageSize, a.data(), 32, 2);
    PixmetShapeDecodeImage(unpacked[0].image, unpacked[0].imageSize, b.data(), 32, 2);
    EXPECT_EQ(a, plain);
    EXPECT_EQ(b, plain);
}

TEST(ShapeRead, MipLevelsBecomeEntriesOfTheirOwn)
{
    // 4 x 4, 2 x 2 and 1 x 1 of code 0x7D at 16-byte steps: 64 + 16 + 4 bytes.
    tBytes levels;
    for (Uint8 level = 0; level < 3; ++level)
    {
        // Sizes of 64 and 16 are multiples of 16, so the levels lie at 0, 64 and 80 without
        // padding and end at 84.
        const std::size_t bytes = level == 0 ? 64 : level == 1 ? 16 : 4;
        levels.insert(levels.end(), bytes, static_cast<Uint8>(level + 1));
    }
    // One pair of 32-bit numbers, 1 and 2.
    const tBytes pairs = _Counted(0x7C, 1, {1, 0, 0, 0, 2, 0, 0, 0});
    const tBytes longName = {0x70, 0, 0, 0, 'r', 'o', 'a', 'd', 0};
    // The base record announces two further levels and carries all 84 bytes. The last one
    // announces the same two but holds just 70 bytes, which is not enough for the third level.
    const tBytes file =
        _File({{"base", _Chain({_Rec(0x7D, 4, 4, levels, 0, 2 << 12), _Palette(2, 0xFF0000AA),
                                pairs, longName})},
               {"nolv", _Rec(0x7B, 2, 1, {1, 2})},
               {"cut", _Rec(0xFD, 4, 4, tBytes(70, 1), 0, 2 << 12)}});
    sLoaded loaded;
    _Load(file, loaded);
    // Three levels of the first record, one plain entry and the record left whole.
    ASSERT_EQ(loaded.Count(), 5u);
    EXPECT_EQ(_Name(loaded[0]), "base");
    EXPECT_EQ(_Name(loaded[1]), "mm01");
    EXPECT_EQ(_Name(loaded[2]), "mm02");
    EXPECT_EQ(_LongName(loaded[0]), "road");
    // The long name of a level is the base's with _mm and the level's number added.
    EXPECT_EQ(_LongName(loaded[1]), "road_mm01");
    EXPECT_EQ(_LongName(loaded[2]), "road_mm02");
    EXPECT_EQ(_Pixels(loaded[0]), tBytes(64, 1));
    EXPECT_EQ(_Pixels(loaded[1]), tBytes(16, 2));
    EXPECT_EQ(_Pixels(loaded[2]), tBytes(4, 3));
    // Read as one 32-bit number, width and height are both 1.
    EXPECT_EQ(PixmetShapeReadInt(loaded[2].image + 4, 4), 0x00010001u);
    // Each level has its own copy of the palette; only the first keeps the other attachments.
    ASSERT_NE(loaded[1].palette, nullptr);
    // Separate copies let each entry be freed without a thought for the others.
    EXPECT_NE(loaded[1].palette, loaded[0].palette);
    EXPECT_EQ(PixmetShapeReadInt(loaded[1].palette + 16, 4), 0xFF0000AAu);
    EXPECT_NE(loaded[0].pairs, nullptr);
    EXPECT_EQ(loaded[1].pairs, nullptr);
    EXPECT_EQ(_Name(loaded[3]), "nolv");
    // A record too short for its levels stays one entry as it is.
    EXPECT_EQ(_Name(loaded[4]), "cut ");
    EXPECT_EQ(PixmetShapeReadInt(loaded[4].image + 4, 2), 4u);
    // A file without levels keeps its table.
    sLoaded single;
    _Load(_File({{"a", _Rec(0x7B, 2, 1, {1, 2})}, {"b", _Rec(0x7B, 1, 1, {3})}}), single);
    EXPECT_EQ(single.Count(), 2u);
}

// The record is 2 wide and 12 high, six faces stacked, with one further level. The file keeps each
// face with its small level, while an entry has to hold one level of all six faces.
TEST(ShapeRead, CubeMapsComeInLevelMajorOrder)
{
    // Six 2 x 2 faces of 8-bit pixels with a 1 x 1 level each, face after face.
    tBytes faceMajor;
    // Face 2 gives 20, 20, 20, 20, 21: its four pixels, then its one-pixel level. Six faces of
    // five bytes make 30.
    for (Uint8 face = 0; face < 6; ++face)
    {
        faceMajor.insert(faceMajor.end(), 4, static_cast<Uint8>(face * 10));
        faceMajor.push_back(static_cast<Uint8>(face * 10 + 1));
    }
    // The record holds its levels at 16-byte steps: 24, 8 of padding, 6.
    faceMajor.resize(38, 0xEE);
    // An attachment of sixteen bytes, code 0x69, with 4 in byte 6.
    tBytes metalBin(16, 0);
    metalBin[0] = 0x69;
    metalBin[6] = 4;
    sLoaded loaded;
    _Load(_File({{"cube", _Chain({_Rec(0x7B, 2, 12, faceMajor, 0, 1 << 12), metalBin})}}),
          loaded);
    ASSERT_EQ(loaded.Count(), 2u);
    // The order expected after loading: 24 bytes with four for each face, then six bytes with one
    // for each face.
    tBytes level0;
    tBytes level1;
    for (Uint8 face = 0; face < 6; ++face)
    {
        level0.insert(level0.end(), 4, static_cast<Uint8>(face * 10));
        level1.push_back(static_cast<Uint8>(face * 10 + 1));
    }
    EXPECT_EQ(_Pixels(loaded[0]), level0);
    EXPECT_EQ(_Pixels(loaded[1]), level1);
}

// This form has no directory. The file is a run of blocks, each with a four-letter tag and its own
// length, and the length leads to the next block.
TEST(ShapeRead, ScanModeWalksTaggedBlocks)
{
    const tBytes first = _Rec(0x7B, 2, 1, {4, 5});
    const tBytes second = _Rec(0x7B, 1, 1, {6});
    tBytes file = {'F', 'N', 'T', 'F'};
    TestPut32(file, 56);
    file.resize(28, 0);
    // In an FNTF block the number at 28 is the image's offset. The record lies at 32 and the block
    // ends at 56, as its length says.
    TestPut32(file, 32);
    file.insert(file.end(), first.begin(), first.end());
    file.resize(56, 0);
    // Another tag holds no entry.
    file.insert(file.end(), {'X', 'X', 'X', 'X', 16, 0, 0, 0});
    file.resize(file.size() + 8, 0);
    file.insert(file.end(), {'S', 'H', 'P', 'I'});
    // In a SHPI block the record follows the eight bytes of tag and length directly, so the length
    // is 8 + 17.
    TestPut32(file, 8 + static_cast<Uint32>(second.size()));
    file.insert(file.end(), second.begin(), second.end());
    file.resize(file.size() + 16, 0);
    const sFrames frames = _ReadFrames(file);
    ASSERT_EQ(frames.count, 2);
    EXPECT_EQ(frames.pixels[0], (tBytes{4, 5}));
    EXPECT_EQ(frames.pixels[1], (tBytes{6}));
    // A length of 0 would repeat a block for ever; an offset at 28 outside the file names none.
    tBytes stuck = {'F', 'N', 'T', 'F', 0, 0, 0, 0};
    stuck.resize(28, 0);
    // The length is already 0, and this offset lies far outside the 64 bytes. The load must end
    // and still succeed, with a table of no entries.
    TestPut32(stuck, 0x7FFFFFF0);
    stuck.resize(64, 0);
    sLoaded loaded;
    _Load(stuck, loaded);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.Count(), 0u);
}

TEST(ShapeRead, OutsideSizesAndOffsetsAreBounded)
{
    tBytes hugeCount = _File({{"a", _Rec(0x7B, 1, 1, {7})}});
    // The entry count in the header is overwritten, while the directory still has room for one
    // entry. The loader has to go by what the file can hold.
    PixmetShapeWriteInt(hugeCount.data() + 8, 0xFFFFFFFF, 4);
    tBytes lowOffset = _File({{"a", _Rec(0x7B, 1, 1, {7})}, {"b", _Rec(0x7B, 1, 1, {8})}});
    // Offset 20 is where the first directory entry keeps its position. The value 8 points into the
    // header, so that entry is dropped and the second one remains.
    PixmetShapeWriteInt(lowOffset.data() + 20, 8, 4);
    tBytes farOffset = lowOffset;
    PixmetShapeWriteInt(farOffset.data() + 20, 0x7FFFFFF0, 4);
    tBytes tight = lowOffset;
    // Two bytes are left from this position to the end, too few for the four bytes of code and
    // link.
    PixmetShapeWriteInt(tight.data() + 20, static_cast<Uint32>(tight.size() - 2), 4);
    // A picture larger than the file is not fetched, nor an LZ payload that cannot expand to it.
    const tBytes giant = _File({{"a", _Rec(0x7D, 0xFFFF, 0xFFFF, tBytes(64, 1))}});
    const tBytes giantLz = _File({{"a", _Rec(0xFD, 0xFFFF, 0xFFFF, {0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0xFC})}});
    // Among these files the load fails for the one shorter than a header. Bad entries in the
    // others are left out, and the load succeeds even when none remain.
    const struct
    {
        const char* what;
        tBytes file;
        bool ok;
        Uint32 count;
    } cases[] = {
        {"short", tBytes{'S', 'H', 'P', 'I', 0, 0, 0, 0}, false, 0},
        {"huge count", hugeCount, true, 1},
        {"low offset", lowOffset, true, 1},
        {"far offset", farOffset, true, 1},
        {"block header cut", tight, true, 1},
        {"giant", giant, true, 0},
        {"giant lz", giantLz, true, 0},
        // Indexed codes read one byte a pixel, whatever their payload says.
        {"indexed lossy", _File({{"a", _Rec(0xFB, 16, 16, {'P', 'M', 1, 1, 0x70, 0, 0, 0, 0})}}),
         true, 1},
        {"indexed blocks",
         _File({{"a", _Rec(0xFB, 16, 16, {0x18, 0xFB, 0, 4, 0, 0, 4, 4, 0xFF, 0xFF, 0, 0})}}),
         true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sLoaded loaded;
        _Load(c.file, loaded);
        EXPECT_EQ(loaded.ok, c.ok);
        EXPECT_EQ(loaded.Count(), c.count);
        // Runs the same bytes through the codec as well, where the helper expects each frame that
        // gives an info to read without error.
        _ReadFrames(c.file);
    }
    // A swizzled record's stored pixels land in rows, whatever its size.
    sLoaded swizzled;
    _Load(_File({{"a", _Rec(0x7B, 3, 2, {1, 2, 3, 4, 5, 6}, kPixmetShapeSwizzled)}}), swizzled);
    tBytes out(6, 0);
    PixmetShapeDecodeImage(swizzled[0].image, swizzled[0].imageSize, out.data(), 3, 2);
    // Stored order interleaves the bits of x and y. Pixel (0, 1) is at 2 and holds 3, pixel (2, 0)
    // is at 4 and holds 5. Pixel (2, 1) would be at 6, past the six stored bytes, and becomes 0.
    EXPECT_EQ(out, (tBytes{1, 2, 5, 3, 4, 0}));
}

TEST(ShapeRead, GettersFillTheInfoFromAttachments)
{
    // Pair i is i and its complement, 0xFFFFFFFF - i. There is one pair more than an info takes.
    tBytes pairs;
    for (Uint32 i = 0; i < 1025; ++i)
    {
        TestPut32(pairs, i);
        TestPut32(pairs, 0xFFFFFFFF - i);
    }
    tBytes quads;
    // The first three bytes are the same in each quad and the last is its number, which shows
    // later which quads were kept.
    for (Uint32 i = 0; i < 40; ++i)
        quads.insert(quads.end(), {0xFF, 0x80, 0xFF, static_cast<Uint8>(i)});
    const tBytes image = _Rec(0x7D, 1, 1, {1, 2, 3, 4});
    // Code and link, then 0x1234 with its low byte first. Of the bytes after it, 0x78 and 0x9A are
    // the ones expected back in extra2 and extra3.
    tBytes extra = {0x6B, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC, 0, 0};
    tBytes metalBin(16, 0);
    metalBin[0] = 0x69;
    metalBin[6] = 0x91;
    const tBytes comment = _Counted(0x6F, 6, {'h', 'e', 'l', 'l', 'o', 0});
    tBytes unterminated = {0x70, 0, 0, 0, 'l', 'o', 'n', 'g'};
    // Chains each kind of attachment to one image, with count pairs of eight bytes each. The
    // unterminated text comes last, so it touches the end of the file.
    const auto withPairs = [&](Uint32 count) {
        return _Chain({image, _Counted(0x7C, count, tBytes(pairs.begin(), pairs.begin() + count * 8)),
                       _Counted(0x6E, 40, quads), extra, metalBin, comment, unterminated});
    };
    const sFrames many = _ReadFrames(_File({{"a", withPairs(1025)}}));
    // With 1025 pairs the file opens and counts its frame, but the info is refused and not cut
    // short. With 1024 it is given.
    EXPECT_EQ(many.count, 1);
    EXPECT_TRUE(many.infos.empty());
    const sFrames frames = _ReadFrames(_File({{"a", withPairs(1024)}}));
    ASSERT_EQ(frames.infos.size(), 1u);
    const PixmetShapeInfoExt& info = frames.infos[0];
    EXPECT_EQ(info.base.pairCount, 1024);
    EXPECT_EQ(info.base.pairs[1023][0], 1023);
    // As a signed number this is -1 - 1023 = -1024.
    EXPECT_EQ(info.base.pairs[1023][1], static_cast<Sint32>(0xFFFFFFFF - 1023));
    // Of 40 quads 32 are kept. Too many quads are cut, unlike too many pairs.
    EXPECT_EQ(info.quadCount, 32);
    // The first two numbers of a quad are signed bytes, so 0xFF is -1 and 0x80 is -128. The third
    // is unsigned, and the same 0xFF is 255.
    EXPECT_EQ(info.quads[5][0], -1);
    EXPECT_EQ(info.quads[5][1], -128);
    EXPECT_EQ(info.quads[5][2], 255);
    EXPECT_EQ(info.quads[31][3], 31);
    EXPECT_EQ(info.extra1, 0x1234);
    EXPECT_EQ(info.extra2, 0x78);
    EXPECT_EQ(info.extra3, 0x9A);
    // Just the upper half of variant is compared; byte 6 of the 0x69 block, 0x91, shows up there
    // as three flags.
    EXPECT_EQ(static_cast<Uint32>(info.base.variant) & 0xFFFF0000u, 0x10000u | 0x200000u | 0x4000000u);
    EXPECT_STREQ(info.base.name + kPixmetShapeCommentAt, "hello");
    // A text without its terminator ends at the end of the file.
    EXPECT_STREQ(info.base.name, "long");
}

TEST(ShapeCodec, DescribesItselfAndProbesTheTwoMagics)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kPixmetCodecShape);
    PixmetCodecAbout* about = PixmetAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->tag, 0x53485049u);
    EXPECT_EQ(about->flags, 0x0400B7FFu);
    EXPECT_EQ(about->codecCount, 504);
    EXPECT_EQ(about->quality, 75);
    EXPECT_EQ(about->fileType, 0x2E667368u);
    EXPECT_STREQ(about->extensions[0], ".fsh");
    EXPECT_STREQ(about->extensions[1], "");
    EXPECT_STREQ(about->versionText, "3.54");
    EXPECT_STREQ(about->shortName, "FSH");
    EXPECT_STREQ(about->secondName, "FSH");
    EXPECT_STREQ(about->longName, "PC Shape File");
    EXPECT_NE(about->author[0], 0);
    PixmetFree(about);
    tBytes shape = {'S', 'H', 'P', 'I'};
    shape.resize(16, 0);
    tBytes scan = {'F', 'N', 'T', 'F'};
    scan.resize(16, 0);
    // A probe needs sixteen bytes: the right letters with fifteen score 0. The scan form scores
    // 98, slightly below the directory form.
    const struct
    {
        tBytes bytes;
        int score;
    } cases[] = {{shape, 100}, {scan, 98}, {tBytes(16, 'x'), 0}, {tBytes(shape.begin(), shape.end() - 1), 0}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(c.bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), c.score);
    }
}

TEST(ShapeCodec, InfoDescribesCodesPositionsAndPalettes)
{
    struct sCase
    {
        // A record code and the bit counts the info should give for it. bits is 8 for a code read
        // as indices and 32 for one that is unpacked to words.
        Uint8 code;
        Sint32 bits;
        Sint32 a, r, g, b;
    };
    const sCase cases[] = {
        {0x7D, 32, 8, 8, 8, 8}, {0x7F, 32, 0, 8, 8, 8}, {0x78, 32, 0, 5, 6, 5},
        {0x6D, 32, 4, 4, 4, 4}, {0x67, 32, 0, 6, 5, 5}, {0x65, 32, 8, 8, 0, 0},
        {0x68, 32, 0, 4, 8, 4}, {0x6C, 32, 0, 2, 8, 2}, {0x7E, 32, 1, 5, 5, 5},
        {0x66, 32, 6, 6, 6, 6}, {0x6A, 32, 2, 10, 10, 10}, {0x60, 32, 1, 5, 6, 5},
        {0x61, 32, 4, 5, 6, 5}, {0x62, 32, 3, 5, 6, 5}, {0x11, 8, 0, 8, 0, 0},
        {0x12, 8, 4, 4, 0, 0},  {0x64, 8, 8, 0, 0, 0},  {0x7B, 8, 0, 8, 8, 8},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The 256 zero bytes are more than a 4 x 4 picture needs in any of these codes; the
        // largest takes 64.
        const sFrames frames = _ReadFrames(_File({{"ab", _Rec(c.code, 4, 4, tBytes(256, 0))}}));
        ASSERT_EQ(frames.infos.size(), 1u);
        const PixmetImageInfo& info = frames.infos[0].base;
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_EQ(info.alphaBits, c.a);
        EXPECT_EQ(info.redBits, c.r);
        EXPECT_EQ(info.greenBits, c.g);
        EXPECT_EQ(info.blueBits, c.b);
        // The directory holds "ab" with two spaces behind it, and the info drops them.
        EXPECT_STREQ(info.name, "ab");
        EXPECT_EQ(info.size, kPixmetShapeInfoSize);
    }
    // Indexed codes without a palette of their own get one by the code.
    const sFrames grey = _ReadFrames(
        _File({{"g", _Rec(0x64, 1, 1, {0})}, {"h", _Rec(0x7A, 1, 1, {0})}, {"i", _Rec(0x12, 1, 1, {0})}}));
    ASSERT_EQ(grey.infos.size(), 3u);
    // Code 0x64 uses the index as alpha over white. Code 0x7A gets sixteen greys at steps of 0x11.
    // Code 0x12 splits the index in two: 0x21 has alpha 2 and grey 1, widened to 0x22 and 0x11.
    EXPECT_EQ(grey.infos[0].base.palette[7], 0x07FFFFFFu);
    EXPECT_EQ(grey.infos[1].base.paletteCount, 16);
    EXPECT_EQ(grey.infos[1].base.palette[1], 0xFF111111u);
    EXPECT_EQ(grey.infos[2].base.palette[0x21], 0x22111111u);
    // Position words: signed 12 bits, the top bits adding flags.
    const sFrames placed =
        _ReadFrames(_File({{"p", _Rec(0x7D, 1, 1, {0, 0, 0, 0}, 0xCFFF, 0x0801, 0xFFFE, 3)}}));
    ASSERT_EQ(placed.infos.size(), 1u);
    // The low 12 bits of 0xCFFF are 0xFFF, which is -1, and 0x801 is 2049 - 4096 = -2047. The
    // centre values use all 16 bits, so 0xFFFE is -2.
    EXPECT_EQ(placed.infos[0].base.positionX, -1);
    EXPECT_EQ(placed.infos[0].base.positionY, -2047);
    EXPECT_EQ(placed.infos[0].base.centreX, -2);
    EXPECT_EQ(placed.infos[0].base.centreY, 3);
    // The y word has no bits above its twelve here, so the top bits of the x word account for the
    // flags: 0x1800 is set and the lowest bit stays clear.
    EXPECT_EQ(static_cast<Uint32>(placed.infos[0].base.variant) & 0x1801u, 0x1800u);
}

TEST(ShapeCodec, PaletteRecordsFillTheInfosPalette)
{
    // 0x24: 256 colours whose last is black keys that entry.
    tBytes rgb;
    for (Uint32 i = 0; i < 256; ++i)
        rgb.insert(rgb.end(), {static_cast<Uint8>(i == 255 ? 0 : i), 0x10, 0x20});
    // The loop has already made the last colour's red zero; with green and blue cleared too it is
    // black.
    rgb[255 * 3 + 1] = 0;
    rgb[255 * 3 + 2] = 0;
    const tBytes keyed = _Rec(0x24, 256, 1, rgb, 0, 0, 256, 0);
    // 0x21 with the swap bit: entries 8..23 of each 32 come from position j ^ 0x18.
    tBytes rgba;
    for (Uint32 i = 0; i < 32; ++i)
        rgba.insert(rgba.end(), {static_cast<Uint8>(i), 0, 0, 0xFF});
    // The 0x2000 in the x word is the swap bit.
    const tBytes swapped = _Rec(0x21, 32, 1, rgba, 0x2000, 0, 32, 0);
    tBytes six = {63, 0, 32};
    const tBytes sixBit = _Rec(0x22, 1, 1, six, 0, 0, 1, 0);
    const tBytes image = _Rec(0x7B, 1, 1, {0});
    const sFrames frames = _ReadFrames(_File({{"k", _Chain({image, keyed})},
                                              {"s", _Chain({image, swapped})},
                                              {"x", _Chain({image, sixBit})}}));
    ASSERT_EQ(frames.infos.size(), 3u);
    const PixmetImageInfo& k = frames.infos[0].base;
    // A black last colour turns into a transparent entry, and the info reports one bit of alpha
    // for it. The other entries stay opaque.
    EXPECT_EQ(k.alphaBits, 1);
    EXPECT_EQ(k.paletteCount, 256);
    EXPECT_EQ(k.palette[255], 0x00000000u);
    EXPECT_EQ(k.palette[3], 0xFF031020u);
    const PixmetImageInfo& s = frames.infos[1].base;
    // Entry 8 comes from 8 ^ 0x18 = 16 and entry 16 from 8. Entries 7 and 24 lie just outside the
    // swapped range and keep their places.
    EXPECT_EQ(s.palette[8] & 0xFF0000, 16u << 16);
    EXPECT_EQ(s.palette[16] & 0xFF0000, 8u << 16);
    EXPECT_EQ(s.palette[7] & 0xFF0000, 7u << 16);
    EXPECT_EQ(s.palette[24] & 0xFF0000, 24u << 16);
    const PixmetImageInfo& x = frames.infos[2].base;
    EXPECT_EQ(x.alphaBits, 0);
    EXPECT_EQ(x.paletteCount, 1);
    // Six-bit values are widened by repeating their top bits: 63 becomes 252 + 3 = 255, and 32
    // becomes 128 + 2 = 0x82.
    EXPECT_EQ(x.palette[0], 0xFFFF0082u);
}

TEST(ShapeWrite, RecordCodesFollowTheInfo)
{
    // A picture, how it is asked to be stored, and the code its record should get. palette tells
    // whether a palette block should be linked right behind it.
    struct sCase
    {
        const char* what;
        sImage image;
        Sint32 packed;
        Uint32 flags;
        Uint8 code;
        bool palette;
        int tolerance; // -1: not read back
    };
    sImage indexed = {TestInfo(4, 4, 8, 0, 8, 8, 8), {}};
    indexed.info.paletteCount = 16;
    for (Uint32 i = 0; i < 16; ++i)
        indexed.info.palette[i] = 0xFF000000 | i * 0x0F0F0F;
    for (Uint8 i = 0; i < 16; ++i)
        indexed.pixels.push_back(i);
    // 4096 equal bytes, which LZ shrinks well. The 4 x 4 gradient in the table does not shrink, so
    // it is stored plain and its code lacks the high bit.
    sImage flat = _Image(32, 32, 8, 8, 8, 8);
    std::fill(flat.pixels.begin(), flat.pixels.end(), 0x5A);
    // The bit counts and source depth pick the code, and packed the storage: 0 plain, 2 LZ, 3 or 5
    // blocks, 4 lossy. LZ, block streams and the lossy form set the high bit, so 0x7D becomes
    // 0xFD. Raw blocks have codes of their own, 0x60 to 0x62, chosen by the alpha bits.
    const sCase cases[] = {
        {"32-bit", _Image(16, 16, 8, 8, 8, 8), 0, 0, 0x7D, false, 0},
        {"24-bit", _Image(16, 16, 0, 8, 8, 8, 24), 0, 0, 0x7F, false, -1},
        {"blocks of explicit alpha", _Image(16, 16, 8, 8, 8, 8), 3, 0, 0x61, false, 24},
        {"blocks, no alpha", _Image(16, 16, 0, 8, 8, 8), 3, 0, 0x60, false, -1},
        {"fast blocks", _Image(16, 16, 0, 8, 8, 8), 5, 0, 0x60, false, -1},
        {"blocks of two-bit alpha", _Image(16, 16, 2, 8, 8, 8), 3, 0, 0x62, false, 24},
        {"block stream payload", _Image(16, 16, 0, 8, 8, 8), 3, kPixmetShapeBlockStream, 0xF8,
         false, -1},
        {"1555", _Image(8, 8, 1, 5, 5, 5, 16), 0, 0, 0x7E, false, -1},
        {"565", _Image(8, 8, 0, 5, 6, 5, 16), 0, 0, 0x78, false, -1},
        {"4444", _Image(8, 8, 4, 4, 4, 4, 16), 0, 0, 0x6D, false, -1},
        {"655", _Image(8, 8, 0, 6, 5, 5, 16), 0, 0, 0x67, false, -1},
        {"4:2:0", _Image(8, 8, 0, 2, 8, 2, 16), 0, 0, 0x6C, false, -1},
        {"4:2:2", _Image(8, 8, 0, 4, 8, 4, 16), 0, 0, 0x68, false, -1},
        {"intensity and alpha", _Image(8, 8, 8, 8, 0, 0, 16), 0, 0, 0x65, false, -1},
        {"alpha only", _Image(8, 8, 8, 0, 0, 0, 8), 0, 0, 0x64, false, -1},
        {"6666", _Image(8, 8, 6, 6, 6, 6, 24), 0, kPixmetShapeAlternate, 0x66, false, -1},
        {"2101010", _Image(8, 8, 2, 8, 8, 8), 0, kPixmetShapeAlternate, 0x6A, false, -1},
        {"indexed", indexed, 0, 0, 0x7B, true, 0},
        {"LZ that does not shrink", _Image(4, 4, 8, 8, 8, 8), 2, 0, 0x7D, false, 0},
        {"LZ", flat, 2, 0, 0xFD, false, 0},
        {"lossy", _Image(24, 20, 0, 8, 8, 8, 24), 4, 0, 0xFF, false, -1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        sImage image = c.image;
        image.info.packed = c.packed;
        // variant carries the writer's flags in the same field that returns flags on reading.
        image.info.variant = static_cast<Sint32>(c.flags);
        const tBytes file = _WriteImages({image});
        ASSERT_GT(file.size(), 32u);
        const Uint8* record = _FirstRecord(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[0], c.code);
        // A link of 0 means that nothing follows, and must be ruled out first, or the record would
        // be taken for its own neighbour.
        const Sint32 next = PixmetShapeNextOffset(record);
        EXPECT_EQ(next != 0 && PixmetShapeBlockKind(record + next) == kPixmetShapeKindPalette,
                  c.palette);
        // The first pixel byte falls on a 16-byte boundary.
        EXPECT_EQ((record - file.data() + ((record[0] & 0x80) ? 24 : 16)) % 16, 0);
        // Each file is read even where the pixels are not compared, so each code is at least
        // decoded once.
        const sFrames frames = _ReadFrames(file);
        ASSERT_EQ(frames.pixels.size(), 1u);
        EXPECT_EQ(frames.infos[0].base.width, image.info.width);
        if (c.tolerance >= 0)
            _ExpectNear(frames.pixels[0], image.pixels, c.tolerance);
    }
}

TEST(ShapeWrite, LossyBlockAndYuvRecordsReadBackNearTheirSource)
{
    // The tolerances cover what each form loses. The 4:2:2 case is 7 x 3, so its last column has
    // no partner to share colour with.
    const struct
    {
        const char* what;
        sImage image;
        Sint32 packed;
        Uint32 flags;
        int tolerance;
    } cases[] = {
        // Colour stays near, alpha is not kept by these.
        {"lossy", _Image(24, 20, 0, 8, 8, 8, 24), 4, 0, 48},
        {"blocks", _Image(16, 16, 0, 8, 8, 8), 3, 0, 40},
        {"block stream", _Image(16, 16, 0, 8, 8, 8), 3, kPixmetShapeBlockStream, 40},
        {"565", _Image(8, 8, 0, 5, 6, 5, 16), 0, 0, 8},
        {"4:2:2", _Image(7, 3, 0, 4, 8, 4, 16), 0, 0, 60},
        {"4:2:0", _Image(8, 8, 0, 2, 8, 2, 16), 0, 0, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sImage image = c.image;
        image.info.packed = c.packed;
        image.info.variant = static_cast<Sint32>(c.flags);
        const sFrames frames = _ReadFrames(_WriteImages({image}));
        ASSERT_EQ(frames.pixels.size(), 1u);
        // The gradient has varying alpha bytes even where the info announces no alpha, so they
        // have to be left out here.
        _ExpectNear(frames.pixels[0], image.pixels, c.tolerance, false);
    }
}

TEST(ShapeWrite, EntriesAreNamedByFrameOrLongName)
{
    // Without a long name the frame number is used, and the second name puts '!' over its first
    // digit. A name ending in a level uses that ending. Otherwise the first four characters are
    // the name, and the second name holds the rest, or the name again with '!' in front when there
    // is no rest.
    const struct
    {
        const char* longName;
        Uint32 index;
        const char* name;
        const char* second;
    } cases[] = {
        {"", 12, "0012", "!012"},
        {"", 7, "0007", "!007"},
        {"x_mm03", 0, "mm03", "03  "},
        {"ab", 0, "ab  ", "!b  "},
        {"roadway", 0, "road", "way "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.longName);
        // Thirteen entries make index 12 the last valid one.
        PixmetShapeEntryTable* table = PixmetShapeNewTable(13);
        sImage image = _Image(2, 2, 8, 8, 8, 8);
        std::strcpy(image.info.name, c.longName);
        EXPECT_EQ(PixmetShapeAddImage(table, &image.info, image.pixels.data(), 8, c.index, 2, 0), 1);
        const PixmetShapeEntry& entry = table->Entries()[c.index];
        EXPECT_EQ(std::string(entry.name, 4), c.name);
        EXPECT_EQ(std::string(entry.secondName, 4), c.second);
        EXPECT_EQ(entry.longName != nullptr, c.longName[0] != 0);
        // A table made for writing is released by its own function, not by the one sLoaded uses
        // for loaded tables.
        PixmetShapeFreeWritten(table);
    }
    // A digit has to come right after mm. With length 4 the name itself starts with mm; with 0 the
    // mark stands at the end of a longer text, after an underscore.
    EXPECT_TRUE(PixmetShapeIsMipName("mm1x", 4));
    EXPECT_FALSE(PixmetShapeIsMipName("mmx1", 4));
    EXPECT_TRUE(PixmetShapeIsMipName("tex_mm02", 0));
    EXPECT_FALSE(PixmetShapeIsMipName("tex_mm", 0));
    EXPECT_FALSE(PixmetShapeIsMipName("tex_mmx", 0));
}

TEST(ShapeWrite, SwizzleIsKeptOnlyForPowersOfTwo)
{
    // The 6 x 4 picture fails for its width. The third has good sides and is still not swizzled,
    // as it is stored with 24 bits a pixel.
    const struct
    {
        sImage image;
        bool swizzled;
    } cases[] = {
        {_Image(8, 4, 8, 8, 8, 8), true},
        {_Image(6, 4, 8, 8, 8, 8), false},
        {_Image(8, 4, 0, 8, 8, 8, 24), false},
        {_Image(8, 4, 0, 2, 8, 2, 16), true},
    };
    for (const auto& c : cases)
    {
        sImage image = c.image;
        // This asks the writer to swizzle. Whether it did is a mark in the record, which
        // PixmetShapeIsSwizzled reads.
        image.info.variant = kPixmetShapeSwizzle;
        const tBytes file = _WriteImages({image});
        const Uint8* record = _FirstRecord(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(PixmetShapeIsSwizzled(record), c.swizzled) << image.info.width;
        const sFrames frames = _ReadFrames(file);
        ASSERT_EQ(frames.pixels.size(), 1u);
        // The 32-bit form loses nothing and can be compared exactly. The 4:2:0 form shares colour
        // between pixels, so it is compared with its unswizzled twin below.
        if (record[0] == 0x7D)
            EXPECT_EQ(frames.pixels[0], image.pixels);
    }
    // The swizzled 4:2:0 record decodes like the plain one.
    sImage yuv = _Image(8, 4, 0, 2, 8, 2, 16);
    const sFrames plain = _ReadFrames(_WriteImages({yuv}));
    yuv.info.variant = kPixmetShapeSwizzle;
    const sFrames swizzled = _ReadFrames(_WriteImages({yuv}));
    ASSERT_EQ(plain.pixels.size(), 1u);
    ASSERT_EQ(swizzled.pixels.size(), 1u);
    EXPECT_EQ(plain.pixels[0], swizzled.pixels[0]);
}

TEST(ShapeWrite, LevelNamedEntriesFoldIntoTheirBase)
{
    const struct
    {
        const char* what;
        Sint32 packed;
        Uint32 flags;
        int tolerance;
    } kinds[] = {
        {"plain", 0, 0, 0},
        {"LZ", 2, 0, 0},
        {"raw blocks", 3, 0, 40},
        {"block stream", 3, kPixmetShapeBlockStream, 40},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        std::vector<sImage> levels;
        // The names tie the four pictures together: tex is the base and tex_mm01 to tex_mm03 are
        // its levels, each half as wide and high as the one before.
        for (Sint32 side : {8, 4, 2, 1})
        {
            // Blocks are asked for without alpha, and the comparison below leaves the alpha byte
            // out for them.
            sImage level = _Image(side, side, kind.packed == 3 ? 0 : 8, 8, 8, 8);
            // One value for each level, 72, 36, 18 and 9, gives LZ something to shrink and still
            // tells the levels apart.
            if (kind.packed == 2)
                std::fill(level.pixels.begin(), level.pixels.end(), Uint8(side * 9));
            level.info.packed = kind.packed;
            level.info.variant = static_cast<Sint32>(kind.flags);
            std::strcpy(level.info.name, side == 8   ? "tex"
                                         : side == 4 ? "tex_mm01"
                                         : side == 2 ? "tex_mm02"
                                                     : "tex_mm03");
            levels.push_back(level);
        }
        const tBytes file = _WriteImages(levels);
        ASSERT_FALSE(file.empty());
        // One directory entry for four pictures. The level count of 4 includes the base.
        EXPECT_EQ(PixmetShapeReadInt(file.data() + 8, 4), 1u);
        const Uint8* record = _FirstRecord(file);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(PixmetShapeLevelCount(record), 4u);
        if (kind.packed == 0)
            // Levels at 16-byte steps from the pixel data: 256, 64, 16, then the 1 x 1 level.
            EXPECT_EQ(PixmetShapeReadInt(record + 16 + 256 + 64 + 16, 4),
                      PixmetShapeReadInt(levels[3].pixels.data(), 4));
        // Reading splits the record again, so each level is compared with the picture it was made
        // from.
        const sFrames frames = _ReadFrames(file);
        ASSERT_EQ(frames.pixels.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            _ExpectNear(frames.pixels[k], levels[k].pixels, kind.tolerance, kind.packed != 3);
        }
        EXPECT_STREQ(frames.infos[0].base.name, "tex");
        // A level's name is made up again from the base name and its number.
        EXPECT_STREQ(frames.infos[2].base.name, "tex_mm02");
    }
    // Kept apart when the first entry asks.
    std::vector<sImage> apart;
    for (Sint32 side : {4, 2})
    {
        apart.push_back(_Image(side, side, 8, 8, 8, 8));
        std::strcpy(apart.back().info.name, side == 4 ? "tex" : "tex_mm01");
    }
    // The flag is set on the first picture alone and keeps the second in a directory entry of its
    // own.
    apart[0].info.variant = kPixmetShapeKeepLevels;
    EXPECT_EQ(PixmetShapeReadInt(_WriteImages(apart).data() + 8, 4), 2u);
}

TEST(ShapeWrite, CubeMapsTravelFaceMajor)
{
    std::vector<sImage> levels;
    for (Sint32 side : {4, 2, 1})
    {
        // Six square faces stacked in one picture, so the height is six times the side at each
        // level.
        sImage level = _Image(side, side * 6, 8, 8, 8, 8);
        level.info.variant = kPixmetShapeCubeMap;
        std::strcpy(level.info.name, side == 4 ? "sky" : side == 2 ? "sky_mm01" : "sky_mm02");
        levels.push_back(level);
    }
    const tBytes file = _WriteImages(levels);
    const Uint8* record = _FirstRecord(file);
    ASSERT_NE(record, nullptr);
    // Face 0's level 0 (4 x 4) is followed by face 0's level 1.
    EXPECT_EQ(PixmetShapeReadInt(record + 16 + 64, 4), PixmetShapeReadInt(levels[1].pixels.data(), 4));
    const sFrames frames = _ReadFrames(file);
    ASSERT_EQ(frames.pixels.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(frames.pixels[k], levels[k].pixels) << k;
    EXPECT_NE(static_cast<Uint32>(frames.infos[0].base.variant) & kPixmetShapeCubeMap, 0u);
}

TEST(ShapeWrite, FileLayoutHeaderDirectoryAndFillers)
{
    sImage first = _Image(3, 3, 8, 8, 8, 8);
    // The flags go on the first picture but hold for the file: both pictures get two directory
    // names.
    first.info.variant = kPixmetShapeTwoNames | kPixmetShapeAlternate;
    std::strcpy(first.info.name + kPixmetShapeCommentAt, "a comment");
    first.info.pairCount = 2;
    first.info.pairs[1][1] = 77;
    const tBytes file = _WriteImages({first, _Image(5, 1, 8, 8, 8, 8)});
    ASSERT_GT(file.size(), 16u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "SHPI");
    EXPECT_EQ(PixmetShapeReadInt(file.data() + 4, 4), file.size());
    // Two pictures with two names each. The version text also differs from the P354 of the file
    // without these flags further down.
    EXPECT_EQ(PixmetShapeReadInt(file.data() + 8, 4), 4u);
    EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "A354");
    // The second name comes first in the directory, ahead of the picture's own name.
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 20), "!000");
    EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 28), "0000");
    // The second name points just past the image.
    const Uint32 image = PixmetShapeReadInt(file.data() + 28, 4);
    // Offset 20 belongs to the first directory entry, the second name. Adding the image's link to
    // its position gives the block behind it.
    EXPECT_EQ(PixmetShapeReadInt(file.data() + 20, 4), image + PixmetShapeNextOffset(file.data() + image));
    // The directory ends at 16 + 4 * 8 = 48. The pixels then begin at 64, already a multiple of
    // 16, so no filler is needed.
    EXPECT_EQ(image, 48u);
    // The second name of the first entry names its pair list and comment, which read as an
    // entry of their own; the last entry's second name points at the end of the file.
    const sFrames frames = _ReadFrames(file);
    ASSERT_EQ(frames.infos.size(), 3u);
    EXPECT_STREQ(frames.infos[1].base.name + kPixmetShapeCommentAt, "a comment");
    EXPECT_EQ(frames.infos[1].base.pairCount, 2);
    EXPECT_EQ(frames.infos[1].base.pairs[1][1], 77);
    // Announcing three and writing two makes two entries; a Write past the announced fails.
    const tBytes two = _WriteImages({_Image(2, 2, 8, 8, 8, 8), _Image(2, 2, 8, 8, 8, 8)}, 3);
    // The count in the file is the number written, not the number announced.
    EXPECT_EQ(PixmetShapeReadInt(two.data() + 8, 4), 2u);
    EXPECT_EQ(std::string(two.begin() + 12, two.begin() + 16), "P354");
    // Taken here because the calls from now on go straight to the library; the helpers used above
    // lock for themselves.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kPixmetCodecShape);
    PixmetFile* file1 = nullptr;
    ASSERT_TRUE(PixmetOpenWrite(&file1, stream.get(), nullptr, 1));
    sImage one = _Image(2, 2, 8, 8, 8, 8);
    EXPECT_TRUE(PixmetWrite(file1, &one.info, one.pixels.data(), 8));
    EXPECT_FALSE(PixmetWrite(file1, &one.info, one.pixels.data(), 8));
    EXPECT_TRUE(PixmetCloseWrite(file1));
    // One directory entry: a filler with the marker text brings the pixels onto 16 bytes.
    const tBytes& single = stream->mBytes;
    ASSERT_GT(single.size(), 48u);
    // The directory ends at 24, and a record there would have its pixels at 40. Eight bytes of
    // filler move the record to 32 and the pixels to 48.
    EXPECT_EQ(PixmetShapeReadInt(single.data() + 20, 4), 32u);
    EXPECT_EQ(std::string(single.begin() + 24, single.begin() + 32), "Varnholt");
}

TEST(ShapeWrite, AnImageOfSixteenMebibytesComesAfterItsAttachments)
{
    // 2048 * 2048 * 4 bytes is exactly 2^24. A link shares its four bytes with the code and has 24
    // bits at most, so it cannot step over such an image.
    sImage large = _Image(2048, 2048, 8, 8, 8, 8);
    std::strcpy(large.info.name, "huge");
    std::strcpy(large.info.name + kPixmetShapeCommentAt, "big");
    const tBytes file = _WriteImages({large});
    ASSERT_FALSE(file.empty());
    const Uint8* first = _FirstRecord(file);
    ASSERT_NE(first, nullptr);
    // The chain is walked by its links: long name, comment, then the image. The image comes last
    // and its link is 0, so no link has to cross the pixels.
    EXPECT_EQ(first[0], 0x70);
    const Uint8* comment = first + PixmetShapeNextOffset(first);
    EXPECT_EQ(comment[0], 0x6F);
    const Uint8* record = comment + PixmetShapeNextOffset(comment);
    EXPECT_EQ(record[0], 0x7D);
    // The pixel data keeps its 16-byte boundary also when other blocks of odd sizes stand before
    // it.
    EXPECT_EQ((record + 16 - file.data()) % 16, 0);
    EXPECT_EQ(PixmetShapeNextOffset(record), 0);
    const sFrames frames = _ReadFrames(file);
    ASSERT_EQ(frames.pixels.size(), 1u);
    EXPECT_TRUE(frames.pixels[0] == large.pixels);
}
