/*
 * Pictures are encoded by the test codecs or laid out byte by byte, read through the image IO into
 * bitmaps, and compared pixel by pixel with values worked out by hand or by a plain reference
 * routine. The fixture gives each test a folder, a fresh image IO and a process-wide bitmap maker,
 * which must be in place before a read that makes its own bitmap. The resource and named-key tests
 * use no maker: they install a class registry and add the directors before anything is read. Both
 * kinds of global state are taken down again at the end of a test.
 */
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageCOMDirector.h"
#include "image/cKWImageIO.h"
#include "image/cKWImageReader.h"
#include "image/pixmet/Pixmet.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "tests/image/PixmetSupport.h"
#include "tests/util/TestFolder.h"
#include "util/KWRect.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{

// The object is made through its unknown interface and then asked for the bitmap one. The result
// holds its own reference, so it outlives the first pointer. It has no size or pixels until Create
// is called on it or a read fills it.
cKWRefPtr<cIKWBitmap> NewBitmap()
{
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    cKWRefPtr<cIKWBitmap> bitmap;
    made->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    return bitmap;
}

// The image IO calls this when it needs a bitmap of its own. Detach hands the reference over to
// the caller, which must release it.
bool MakeBitmap(cIKWBitmap** out)
{
    *out = NewBitmap().Detach();
    return *out != nullptr;
}

// A bitmap of the format whose pixels are the values given, row by row.
cKWRefPtr<cIKWBitmap> BitmapOf(Uint32 format, Uint32 width, Uint32 height,
                               const std::vector<Uint32>& values)
{
    // The values are in the bitmap's own format, not in 32-bit colour: R5G6B5 takes words such as
    // 0x0821. There must be at least width x height of them, since the loop indexes without a
    // check.
    cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(format)));
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, values[y * width + x]);
    return bitmap;
}

// The order matches the one BitmapOf fills in, pixel (x, y) at y * width + x, so the two vectors
// compare directly. The values come out in the bitmap's own format.
std::vector<Uint32> PixelsOf(cIKWBitmap& bitmap)
{
    std::vector<Uint32> out;
    for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
        for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
            out.push_back(bitmap.GetPixel(x, y));
    return out;
}

// A 32-bit picture file made by the BMP codec.
std::vector<Uint8> BitmapFile(const std::vector<Uint32>& pixels, Sint32 width)
{
    // The height follows from the count: 28 pixels at width 7 make 4 rows. The count must be a
    // multiple of the width, or the division drops the remainder. The 8 after the depth gives the
    // file alpha bits, so values such as 0x80405060 come back whole.
    PixmetImageInfo info =
        TestInfo(width, static_cast<Sint32>(pixels.size()) / width, 32, 8, 8, 8, 8);
    info.variant = 2;
    return TestWritePicture(5, info, pixels);
}

class ImageIO : public cTestFolder
{
protected:
    // The base class comes first because the tests' paths lie in its folder. The maker is set
    // before the image IO exists, so no read can run without it.
    void SetUp() override
    {
        cTestFolder::SetUp();
        KWSetImageBitmapMaker(&MakeBitmap);
        io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    }
    // Undone in the reverse order: the image IO goes while the maker is still set, and the folder
    // last. The maker is global, so leaving it set would carry it into tests outside this fixture.
    void TearDown() override
    {
        io = nullptr;
        KWSetImageBitmapMaker(nullptr);
        cTestFolder::TearDown();
    }
    cPXString Path(const std::string& name) const { return cPXString(PathOf(name).c_str()); }
    // The string is built from a range, not from a C string, so zero bytes inside a picture are
    // kept.
    void Write(const std::string& name, const std::vector<Uint8>& bytes) const
    {
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    cKWRefPtr<cKWImageIO> io;
};

TEST_F(ImageIO, TheSelectorChoosesTheCodecByRowContentOrName)
{
    // The same BMP bytes go under all three names, so a different result can come from the
    // selector and the extension alone.
    const std::vector<Uint8> picture = BitmapFile({0xFF102030, 0x80405060}, 2);
    Write("picture.tga", picture);
    Write("picture.xyz", picture);
    Write("picture.bmp", picture);
    const struct
    {
        const char* file;
        Uint32 selector;
        bool read;
    } cases[] = {
        // The extension chooses the Targa row, and nothing is probed.
        {"picture.tga", 52, false}, {"picture.tga", 50, true},  {"picture.tga", 5, true},
        {"picture.tga", 6, false},  {"picture.xyz", 52, true},  {"picture.xyz", 51, false},
        {"picture.bmp", 51, true},  {"picture.bmp", 53, false},
    };
    // As the rows show, 50 goes by content even under a wrong extension, 51 by extension alone,
    // and 52 by extension first and by content when the extension is unknown. 5 and 6 name the BMP
    // and Targa codecs directly, so 6 fails on BMP bytes. A new stream is opened for each row, so
    // no read starts where another stopped.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.selector));
        cKWRefPtr<cPXFile> file(cPXFile::Create());
        file->SetPath(Path(c.file));
        ASSERT_TRUE(file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
        cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
        EXPECT_EQ(io->ReadFromStream(file.get(), c.selector, bitmap.get(), kKWPixelFormat_A8R8G8B8),
                  c.read);
        if (c.read)
            EXPECT_EQ(PixelsOf(*bitmap), (std::vector<Uint32>{0xFF102030, 0x80405060}));
    }
    cKWRefPtr<cIKWBitmap> read;
    ASSERT_TRUE(
        io->ReadFromPathNew(Path("picture.xyz"), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
    EXPECT_EQ(read->GetWidth(), 2u);
    // The pointer still holds the picture just read. A failed read must leave it null, or a caller
    // would take the old picture for the new one.
    EXPECT_FALSE(
        io->ReadFromPathNew(Path("missing.bmp"), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
    EXPECT_EQ(read, nullptr);

    // Writing never probes, and needs a codec the extension names.
    cKWRefPtr<cIKWBitmap> source = BitmapOf(kKWPixelFormat_A8R8G8B8, 1, 1, {0xFF000000});
    EXPECT_TRUE(io->WriteToPath(Path("out.tga"), source.get(), 100));
    EXPECT_FALSE(io->WriteToPath(Path("out.xyz"), source.get(), 100));
    cKWRefPtr<cTestMemoryStream> untouched(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    // Selector 50 needs content to look at, and a picture about to be written has none. The
    // refusal must come before the first byte goes out, which the empty stream shows.
    EXPECT_FALSE(io->WriteToStreamRect(untouched.get(), 50, source.get(), 100));
    EXPECT_TRUE(untouched->mBytes.empty());
}

// SetStream looks at whether the file is open and at its access, and answers at once, before any
// picture is read or written.
TEST_F(ImageIO, ReadersAndWritersTakeOnlyFilesOpenForTheirWork)
{
    cKWRefPtr<cKWImageReader> reader(static_cast<cKWImageReader*>(cKWImageReader::Create()));
    cKWRefPtr<cKWImageWriter> writer(static_cast<cKWImageWriter*>(cKWImageWriter::Create()));
    cKWRefPtr<cTestMemoryStream> readOnly(new cTestMemoryStream({'B', 'M'}, kPXFileAccessRead));
    cKWRefPtr<cTestMemoryStream> writeOnly(new cTestMemoryStream({}, kPXFileAccessWrite));
    cKWRefPtr<cTestMemoryStream> closed(new cTestMemoryStream({'B', 'M'}));
    closed->Close();
    EXPECT_TRUE(reader->SetStream(readOnly.get()));
    EXPECT_FALSE(reader->SetStream(writeOnly.get()));
    EXPECT_FALSE(reader->SetStream(closed.get()));
    EXPECT_TRUE(writer->SetStream(writeOnly.get()));
    // For both objects the last SetStream is a refused one, which leaves them without the stream
    // accepted earlier. The Open checks below depend on this order.
    EXPECT_FALSE(writer->SetStream(readOnly.get()));
    bool opened = true;
    // Without a stream nothing opens.
    EXPECT_FALSE(reader->Open(50, opened));
    EXPECT_FALSE(writer->Open(5, 1));
}

TEST_F(ImageIO, PicturesAreConvertedIntoEveryBitmapFormat)
{
    // The channels are alpha 0x9C, red 0x4A, green 0x8F and blue 0x17. Sixteen-bit formats keep
    // the high bits of each without rounding: for R5G6B5, 0x4A >> 3 = 9, 0x8F >> 2 = 35 and 0x17
    // >> 3 = 2 give 0x4C62. The X formats are not left with a zero top: X1R5G5B5 has its high bit
    // set and X8R8G8B8 keeps the alpha byte.
    const Uint32 pixel = 0x9C4A8F17;
    Write("pixel.bmp", BitmapFile({pixel}, 1));
    const struct
    {
        Uint32 format;
        Uint32 value;
    } cases[] = {
        {kKWPixelFormat_X1R5G5B5, 0x8000 | (0x4A >> 3) << 10 | (0x8F >> 3) << 5 | 0x17 >> 3},
        {kKWPixelFormat_R5G6B5, (0x4A >> 3) << 11 | (0x8F >> 2) << 5 | 0x17 >> 3},
        {kKWPixelFormat_A1R5G5B5, 0x8000 | (0x4A >> 3) << 10 | (0x8F >> 3) << 5 | 0x17 >> 3},
        {kKWPixelFormat_X8R8G8B8, pixel},
        {kKWPixelFormat_A8R8G8B8, pixel},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
        ASSERT_TRUE(io->ReadFromPath(Path("pixel.bmp"), bitmap.get(), c.format)) << c.format;
        EXPECT_EQ(bitmap->GetPixel(0, 0), c.value) << c.format;
    }
    // Dithering is on by default and would shift the A4R4G4B4 result. Without it each channel is
    // cut to its high four bits: 0x9C, 0x4A, 0x8F and 0x17 become 9, 4, 8 and 1. The setting lasts
    // for this test only, as each test gets its own image IO.
    io->SetDithering(false);
    cKWRefPtr<cIKWBitmap> plain = NewBitmap();
    ASSERT_TRUE(io->ReadFromPath(Path("pixel.bmp"), plain.get(), kKWPixelFormat_A4R4G4B4));
    EXPECT_EQ(plain->GetPixel(0, 0), 0x9481u);

    // Palette pictures: each index through its entry.
    PixmetImageInfo indexed = TestInfo(2, 1, 8, 0, 8, 8, 8);
    indexed.paletteCount = 2;
    indexed.palette[0] = 0xFF4A8F17;
    indexed.palette[1] = 0xFFFFFFFF;
    Write("indexed.bmp", TestWritePicture(5, indexed, {1, 0}));
    cKWRefPtr<cIKWBitmap> sixteen = NewBitmap();
    ASSERT_TRUE(io->ReadFromPath(Path("indexed.bmp"), sixteen.get(), kKWPixelFormat_R5G6B5));
    // Index 1 comes first and is white, 0xFFFF. The second value is written from bytes with the
    // low bits already cleared, 0x48 for 0x4A and 0x8C for 0x8F, and equals the 0x4C62 of the
    // direct conversion above.
    EXPECT_EQ(PixelsOf(*sixteen),
              (std::vector<Uint32>{0xFFFF, (0x48u << 8) | (0x8C << 3) | 0x17 >> 3}));
    cKWRefPtr<cIKWBitmap> words = NewBitmap();
    ASSERT_TRUE(io->ReadFromPath(Path("indexed.bmp"), words.get(), kKWPixelFormat_A8R8G8B8));
    EXPECT_EQ(PixelsOf(*words), (std::vector<Uint32>{0xFFFFFFFF, 0xFF4A8F17}));
}

// Palette pictures of every kind keep their colours, and their alpha, in both 32-bit formats,
// laid out as 32-bit pictures are; an index past the file's palette reads as transparent.
TEST_F(ImageIO, PalettePicturesKeepTheirColoursInBothThirtyTwoBitFormats)
{
    // Glass is the half-transparent entry. In eight.bmp, written without alpha bits, it reads back
    // opaque as 0xFFC02010; in palette.png, written with them, it keeps its 0x80. Index 5 in
    // four.bmp lies past the two entries and gives 0.
    const Uint32 sea = 0xFF1E5A8C, sand = 0xFFD2B48C, glass = 0x80C02010;
    std::vector<Uint32> grey(256);
    for (Uint32 i = 0; i < 256; ++i)
        grey[i] = 0xFF000000 | i * 0x010101;
    const struct
    {
        const char* name;
        int codec;
        Sint32 depth;
        Sint32 alphaBits;
        std::vector<Uint32> palette;
        std::vector<Uint32> indices;
        std::vector<Uint32> expected;
    } cases[] = {
        {"four.bmp", 5, 4, 0, {sea, sand}, {1, 0, 5}, {sand, sea, 0}},
        {"eight.bmp", 5, 8, 0, {sea, sand, glass}, {2, 0, 1}, {glass | 0xFF000000, sea, sand}},
        {"palette.png", 4, 8, 8, {sea, sand, glass}, {2, 1, 0}, {glass, sand, sea}},
        {"grey.png", 4, 8, 0, grey, {0, 128, 255}, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
        {"picture.gif", 7, 2, 8, {sea, sand, 0x00FFFFFF, sea}, {0, 1, 2}, {sea, sand, 0x00FFFFFF}},
    };
    for (const auto& c : cases)
    {
        // The depth handed to the codec stays 8, one index to a value, while sourceDepth sets how
        // many bits an index takes in the file. Each picture is a single row as wide as its index
        // list.
        PixmetImageInfo info =
            TestInfo(static_cast<Sint32>(c.indices.size()), 1, 8, c.alphaBits, 8, 8, 8);
        info.sourceDepth = c.depth;
        info.paletteCount = static_cast<Sint32>(c.palette.size());
        std::copy(c.palette.begin(), c.palette.end(), info.palette);
        const std::vector<Uint8> bytes = TestWritePicture(c.codec, info, c.indices);
        ASSERT_FALSE(bytes.empty()) << c.name;
        Write(c.name, bytes);
        // The expected values are the same for both formats, so the X format must carry the alpha
        // byte too and not clear or fill it.
        for (Uint32 format : {kKWPixelFormat_X8R8G8B8, kKWPixelFormat_A8R8G8B8})
        {
            cKWRefPtr<cIKWBitmap> read;
            ASSERT_TRUE(io->ReadFromPathNew(Path(c.name), read.AsOutParam(), format))
                << c.name << " " << format;
            EXPECT_EQ(PixelsOf(*read), c.expected) << c.name << " " << format;
        }
    }
}

// The error diffusion into A4R4G4B4, written plainly: one error per channel, two rows of them
// framed by guards, serpentine, the weights 7, 5, 3 and 1 sixteenths.
std::vector<Uint32> DitherReference(const std::vector<Uint32>& pixels, int width, int height)
{
    // Pixel x keeps its errors at slot x + 1. Slots 0 and width + 1 are the guards: they take the
    // shares that fall off either edge, so the loop needs no edge checks. The width must be at
    // least 1.
    std::vector<std::vector<std::array<int, 4>>> errors(2,
                                                        std::vector<std::array<int, 4>>(width + 2));
    // The first row starts with an error in every channel: 0x48 >> 4 is 4, and 4 - 8 shifts the
    // colour by -4 before other shares are added. The second row starts at zero.
    for (int x = 1; x <= width; ++x)
        errors[0][x] = {0x48, 0x48, 0x48, 0x48};
    int current = 0;
    std::vector<Uint32> out(pixels.size());
    // Errors are kept in sixteenths and wrap at 8 bits, 0xF8 + 0x10 giving 0x08. A field therefore
    // stays in 0..255 and its whole part in 0..15.
    const auto add = [](int& field, int value) { field = (field + value) & 0xFF; };
    for (int y = 0; y < height; ++y)
    {
        auto& now = errors[current];
        auto& next = errors[1 - current];
        // Even rows run left to right and odd rows right to left, so "ahead" and "behind" below
        // follow the step, not the x axis.
        const int step = y % 2 == 0 ? 1 : -1;
        int x = step == 1 ? 0 : width - 1;
        // The first pixel of a row has no neighbour behind it to pass an error on, so its own low
        // four bits stand in. A low part of 5 adds 35 to its slot and 5 to the slot below.
        for (int c = 0; c < 4; ++c)
        {
            const int low = pixels[y * width + x] >> (8 * c) & 0x0F;
            add(now[1 + x][c], 7 * low);
            add(next[1 + x][c], low);
        }
        std::array<int, 4> rest{};
        int last = x;
        for (int n = 0; n < width; ++n, x += step)
        {
            Uint32 value = 0;
            for (int c = 0; c < 4; ++c)
            {
                // The whole part of the error less 8 moves the channel by -8 to 7. The clamp
                // matters at the ends: 0xFF with a shift of 3 stays 255, where it would otherwise
                // carry into a fifth bit after the cut to four.
                const int v = std::clamp(static_cast<int>(pixels[y * width + x] >> (8 * c) & 0xFF) +
                                             ((now[1 + x][c] >> 4) & 15) - 8,
                                         0, 255);
                // Byte c of the pixel becomes nibble c of the word, so blue stays lowest and alpha
                // highest. The low four bits cut off here are the error to spread.
                value |= static_cast<Uint32>(v >> 4) << (4 * c);
                rest[c] = v & 15;
            }
            out[y * width + x] = value;
            for (int c = 0; c < 4; ++c)
            {
                add(now[1 + x + step][c], 7 * rest[c]);
                // This slot is assigned and not added to: it is the first write to it during this
                // row, and it replaces what the row just finished has left in the buffer. The
                // shares of later pixels are then added on top, so the order of the two matters.
                next[1 + x + step][c] = rest[c];
                add(next[1 + x][c], 5 * rest[c]);
                add(next[1 + x - step][c], 3 * rest[c]);
            }
            last = x;
        }
        // The last pixel gives 3 sixteenths more to the slot below it, 8 in all with the 5 from
        // the loop. Its place is kept in last because x has by now stepped past the edge.
        for (int c = 0; c < 4; ++c)
            add(next[1 + last][c], 3 * rest[c]);
        // The row just filled with errors becomes the current one, and the used one takes the next
        // row's.
        current = 1 - current;
    }
    return out;
}

TEST_F(ImageIO, SixteenBitAlphaPicturesAreDitheredByDefault)
{
    // Each channel climbs at its own pace: the second pixel is 0x8407090B. The largest value still
    // fits in 32 bits. Seven pixels by four rows run the serpentine twice in each direction, and
    // SetDithering is never called, so the default is what is tested.
    std::vector<Uint32> pixels;
    for (Uint32 i = 0; i < 7 * 4; ++i)
        pixels.push_back(0x80000000u + i * 0x0307090B + (i % 3) * 0x01000000);
    Write("gradient.bmp", BitmapFile(pixels, 7));
    cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
    ASSERT_TRUE(io->ReadFromPath(Path("gradient.bmp"), bitmap.get(), kKWPixelFormat_A4R4G4B4));
    EXPECT_EQ(PixelsOf(*bitmap), DitherReference(pixels, 7, 4));
}

TEST_F(ImageIO, BitmapsAreWrittenAsThirtyTwoBitWords)
{
    // Alpha bits by the bitmap's format: 24-bit files without them, 32-bit with.
    const struct
    {
        Uint32 format;
        Uint32 value;
        Uint8 fileBits;
        Uint32 readBack;
    } cases[] = {
        {kKWPixelFormat_X8R8G8B8, 0x00112233, 24, 0xFF112233},
        {kKWPixelFormat_A8R8G8B8, 0x40112233, 32, 0x40112233},
        // Five and six bits expand as v x 255 / 31 and v x 255 / 63.
        {kKWPixelFormat_R5G6B5, 0x0821, 24, 0xFF080408},
        {kKWPixelFormat_X1R5G5B5, 0x7C1F, 24, 0xFFFF00FF},
    };
    // 0x0821 holds a 1 in each channel, which gives 255 / 31 = 8 for red and blue and 255 / 63 = 4
    // for green, hence 0xFF080408. Files without alpha bits read back as opaque.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        cKWRefPtr<cIKWBitmap> bitmap = BitmapOf(c.format, 1, 1, {c.value});
        cKWRefPtr<cTestMemoryStream> stream(
            new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
        // WriteToStreamRect takes no rectangle and writes the bitmap as a whole; WriteToStream is
        // the one that takes a part.
        ASSERT_TRUE(io->WriteToStreamRect(stream.get(), 6, bitmap.get(), 100));
        // Byte 16 of a Targa header is the number of bits per pixel.
        EXPECT_EQ(stream->mBytes.at(16), c.fileBits);
        const sTestPicture back = TestReadPicture(6, stream->mBytes);
        EXPECT_EQ(back.pixels, (std::vector<Uint32>{c.readBack}));
    }
    // A rectangle outside the bitmap is refused.
    cKWRefPtr<cIKWBitmap> small = BitmapOf(kKWPixelFormat_A8R8G8B8, 2, 2, {1, 2, 3, 4});
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({}, kPXFileAccessWrite));
    // The rectangle gives its edges, with right and bottom exclusive. Right 3 is past the width of
    // 2, while right 2 and bottom 2 in the next call just touch the border and pass.
    EXPECT_FALSE(io->WriteToStream(stream.get(), 6, small.get(), KWRect{1, 1, 3, 2}, 100));
    EXPECT_TRUE(io->WriteToStream(stream.get(), 6, small.get(), KWRect{1, 0, 2, 2}, 100));
}

TEST_F(ImageIO, HeadersThatPromiseTooManyPixelsAreRefused)
{
    // 20000 x 20000 pixels at 4 bytes would take 1.6 billion bytes, and the file holds 6 after its
    // 54 bytes of header. Being refused must also leave the bitmap uncreated, so no memory is
    // taken on the header's word.
    std::vector<Uint8> huge = {'B', 'M'};
    TestPut32(huge, 0);
    TestPut32(huge, 0);
    TestPut32(huge, 54);
    TestPut32(huge, 40);
    TestPut32(huge, 20000);
    TestPut32(huge, 20000);
    TestPut16(huge, 1);
    TestPut16(huge, 32);
    huge.resize(60, 0);
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(huge));
    cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
    EXPECT_FALSE(io->ReadFromStream(stream.get(), 50, bitmap.get(), kKWPixelFormat_A8R8G8B8));
    EXPECT_FALSE(bitmap->IsCreated());
}

// A header's picture must fit in the bytes that follow it, whichever codec the reader picks: a
// short file is refused before its picture's memory is asked for, one that holds it is read.
TEST_F(ImageIO, PicturesTheFileCannotHoldAreRefusedBeforeTheyAreMade)
{
    // Targa: 18 bytes of header, then an optional 2-byte id, and the pixels.
    const auto targa =
        [](Uint8 type, Uint16 width, Uint16 height, Uint8 bits, const std::vector<Uint8>& rest)
    {
        // These twelve bytes put the type at offset 2 and leave the id length at zero. Width,
        // height, depth and the last byte bring the header to 18.
        std::vector<Uint8> out = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        TestPut16(out, width);
        TestPut16(out, height);
        out.push_back(bits);
        out.push_back(0x20);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    // BMP with an info header: 54 bytes, then the rows at 4-byte steps.
    const auto bmp =
        [](Sint32 width, Sint32 height, Uint16 bits, Uint32 compression, std::size_t rest)
    {
        std::vector<Uint8> out = {'B', 'M'};
        TestPut32(out, 0);
        TestPut32(out, 0);
        // Up to 8 bits a palette of 4-byte entries sits between header and rows: 4 << 8 is 1024
        // bytes, so the pixels start at 1078. The resize below has to add the same amount, so that
        // rest counts pixel bytes alone.
        TestPut32(out, 54 + (bits <= 8 ? 4u << bits : 0u));
        TestPut32(out, 40);
        TestPut32(out, Uint32(width));
        TestPut32(out, Uint32(height));
        TestPut16(out, 1);
        TestPut16(out, bits);
        TestPut32(out, compression);
        out.resize(54 + (bits <= 8 ? 4u << bits : 0u) + rest, 0);
        return out;
    };
    // In the run-length rows 0x83 opens a run of 0x03 + 1 = 4 pixels, one full row of these
    // pictures. Three rows thus need 6 bytes, and 4 are too few.
    struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        bool read;
    } cases[] = {
        // 13016 x 16640 in 32 bits from a bare header: 866 MB once.
        {"a bare Targa header", targa(3, 13016, 16640, 32, {}), false},
        {"Targa rows one byte short", targa(3, 4, 2, 8, std::vector<Uint8>(7, 0x40)), false},
        {"Targa rows whole", targa(3, 4, 2, 8, std::vector<Uint8>(8, 0x40)), true},
        // Run-length rows need a packet of 2 bytes a row at the least.
        {"run-length Targa with a packet a row too few",
         targa(11, 4, 3, 8, {0x83, 0x40, 0x83, 0x40}), false},
        {"run-length Targa with a packet a row",
         targa(11, 4, 3, 8, {0x83, 0x40, 0x83, 0x40, 0x83, 0x40}), true},
        // Rows of 3 pixels in 24 bits take 12 bytes each, the padding included.
        {"BMP rows one byte short", bmp(3, 2, 24, 0, 23), false},
        {"BMP rows whole", bmp(3, 2, 24, 0, 24), true},
        {"run-length BMP far larger than its bytes", bmp(4000, 4000, 8, 1, 4), false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(c.bytes));
        cKWRefPtr<cIKWBitmap> bitmap = NewBitmap();
        EXPECT_EQ(io->ReadFromStream(stream.get(), 50, bitmap.get(), kKWPixelFormat_A8R8G8B8),
                  c.read)
            << c.name;
        // A refused picture must leave the bitmap without pixels, and an accepted one must have
        // created it.
        EXPECT_EQ(bitmap->IsCreated(), c.read) << c.name;
    }
}

// Screenshots and snapshots are written by their extension and read back by content.
TEST_F(ImageIO, PicturesTravelAsPNGAndJPEGByTheirExtension)
{
    // The colours change slowly, red from 40 to 96, green from 90 to 120 and blue from 150 to 162,
    // so that JPEG loses little. The alpha is full, since JPEG stores none and reads back as
    // opaque.
    std::vector<Uint32> values;
    for (Uint32 y = 0; y < 6; ++y)
        for (Uint32 x = 0; x < 8; ++x)
            values.push_back(0xFF000000 | (40 + x * 8) << 16 | (90 + y * 6) << 8 | (150 + x + y));
    const cKWRefPtr<cIKWBitmap> bitmap = BitmapOf(kKWPixelFormat_A8R8G8B8, 8, 6, values);
    for (const char* name : {"shot.png", "shot.jpg"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(io->WriteToPath(Path(name), bitmap.get(), 90));
        const std::string bytes = ReadFile(name);
        ASSERT_GT(bytes.size(), 4u);
        // Character 5 of the name is the first of the extension, which tells the two formats
        // apart. The first bytes of the file prove that the extension chose the codec.
        EXPECT_EQ(bytes.substr(0, 4), std::string(name)[5] == 'p' ? std::string("\x89PNG")
                                                                  : std::string("\xFF\xD8\xFF\xE0"));
        cKWRefPtr<cIKWBitmap> read;
        ASSERT_TRUE(io->ReadFromPathNew(Path(name), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
        ASSERT_EQ(read->GetWidth(), 8u);
        ASSERT_EQ(read->GetHeight(), 6u);
        const std::vector<Uint32> pixels = PixelsOf(*read);
        // PNG must return every channel exactly; JPEG may be off by up to 8.
        for (std::size_t i = 0; i < values.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(static_cast<int>(pixels[i] >> shift & 0xFF),
                            static_cast<int>(values[i] >> shift & 0xFF),
                            std::string(name)[5] == 'p' ? 0 : 8)
                    << i;
    }
    // A GIF's indices come through its palette, whose colours the image IO takes as they are.
    PixmetImageInfo info = TestInfo(2, 1, 8, 0, 8, 8, 8);
    // Two bits a pixel allow four palette entries. Indices 2 and 1 are used in reverse order, so a
    // reader that ignored them would show the wrong colours.
    info.sourceDepth = 2;
    info.paletteCount = 4;
    info.palette[1] = 0xFF102030;
    info.palette[2] = 0xFFA0B0C0;
    const std::vector<Uint8> gif = TestWritePicture(7, info, {2, 1});
    ASSERT_FALSE(gif.empty());
    Write("picture.gif", gif);
    cKWRefPtr<cIKWBitmap> read;
    ASSERT_TRUE(io->ReadFromPathNew(Path("picture.gif"), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
    EXPECT_EQ(PixelsOf(*read), (std::vector<Uint32>{0xFFA0B0C0, 0xFF102030}));
}

TEST(ImageDirector, MakesTheImageClasses)
{
    // The pointer is new in each round, so an object made for one class cannot pass for the next.
    for (Uint32 id : {kKWImageIOCID, kKWImageReaderCID, kKWImageWriterCID})
    {
        cKWRefPtr<cIKWUnknown> object;
        EXPECT_TRUE(KWGetImageCOMDirector()->GetClassObject(id, 1, object.AsPPVoid())) << id;
    }
    EXPECT_EQ(KWGetImageCOMDirector()->GetDirectorID(), 0x43cac0b9u);
}

} // namespace

#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "resdb/cTRHBuffer.h"
#include "tests/resdb/ResDBTestSupport.h"

namespace
{

// Image resources read through the registry's classes: the buffer's bitmap, the record-file
// adaptor and the picture library.
TEST(ImageResources, AreReadByContentInTheResourcesFormat)
{
    // The registry must be installed before its director is asked for, and the three directors
    // must be added before the first resource is made, since buffer and bitmap come from their
    // classes.
    cKWCOM com;
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(KWGetResDBCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    // The same two pixels kept as a shape file: one entry, one plain 32-bit record.
    std::vector<Uint8> shape = {'S', 'H', 'P', 'I', 48, 0, 0, 0, 1, 0, 0, 0, 'P', '3', '5', '4',
                                '0', '0', '0', '0', 24, 0, 0, 0, 0x7D, 0, 0, 0, 2, 0, 1, 0};
    // The record starts at 24 and its header takes 16 bytes, so the pixels begin at 40. Two pixels
    // of 4 bytes bring the file to 48, the size its header states.
    shape.resize(40, 0);
    for (Uint32 pixel : {0xFF102030u, 0xFF405060u})
        TestPut32(shape, pixel);
    for (const auto& [bytes, read] : std::vector<std::pair<std::vector<Uint8>, bool>>{
             {BitmapFile({0xFF102030, 0xFF405060}, 2), true},
             {shape, true},
             {{'n', 'o', 'n', 'e'}, false}})
    {
        cKWRefPtr<cIKWPersistResource> resource;
        // The bitmap format is given when the resource is made, not when it is read, so
        // ReadResourceData below takes no format.
        ASSERT_TRUE(io->CreateInstance(kKWImageResourceType, kKWPersistResourceIID,
                                       resource.AsPPVoid(), kKWPixelFormat_R5G6B5, 0));
        // The resource manager keys each resource it makes by its record.
        resource->SetKey(cKWPersistResourceKey(kKWImageResourceType, 1, 2));
        cKWRefPtr<cTestRecord> record(
            new cTestRecord(cKWPersistResourceKey(kKWImageResourceType, 1, 2), nullptr, true,
                            cBytes(bytes.begin(), bytes.end())));
        // Opened for reading, as the resource manager hands records to factories.
        record->SetOpenMode(1);
        EXPECT_EQ(io->ReadResourceData(resource.get(), record.get()), read);
        cKWRefPtr<cIKWBuffer> buffer;
        ASSERT_TRUE(resource->QueryInterface(kKWBufferIID, buffer.AsPPVoid()));
        cKWRefPtr<cIKWBitmap> bitmap;
        // Attach takes over the reference that GetBitmap returns without adding another.
        bitmap.Attach(buffer->GetBitmap());
        ASSERT_TRUE(bitmap);
        // The buffer has a bitmap even after a failed read, so success shows in whether that
        // bitmap was created, not in the pointer.
        EXPECT_EQ(bitmap->IsCreated(), read);
        // The pixels were cut to R5G6B5: 0x10, 0x20 and 0x30 become 2, 8 and 6, giving 0x1106, and
        // the second pixel gives 0x428C. Both file kinds must yield the same two words.
        if (read)
            EXPECT_EQ(PixelsOf(*bitmap),
                      (std::vector<Uint32>{(0x10u >> 3) << 11 | (0x20 >> 2) << 5 | 0x30 >> 3,
                                           (0x40u >> 3) << 11 | (0x50 >> 2) << 5 | 0x60 >> 3}));
    }
    EXPECT_FALSE(io->CreateInstance(0x1234, kKWPersistResourceIID, nullptr));
    // The global pointer is cleared before the local registry it points to goes out of scope.
    KWSetCOM(nullptr);
}

} // namespace

#include "resdb/cKWNamedResourceKey.h"

namespace
{

// It adds neither a bitmap maker nor an image IO to the folder, so a picture read here must have
// come through the registry.
class NamedPictures : public cTestFolder
{
};

// A key that names a picture file reads it through the image IO of the class registry; a name
// that reads nothing drops the picture held before.
TEST_F(NamedPictures, AreReadFromTheirFilesInTheAskedFormat)
{
    cKWCOM com;
    KWSetCOM(&com);
    KWGetCOMDirector()->AddDirector(KWGetResDBCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGetImageCOMDirector());
    const std::vector<Uint8> bytes = BitmapFile({0x80102030}, 1);
    WriteFile("named.bmp", std::string(bytes.begin(), bytes.end()));
    // No Load call follows: with these arguments the picture is already there once the key is
    // constructed.
    cKWNamedResourceKey key(cPXString(PathOf("named.bmp").c_str()), kKWPixelFormat_A8R8G8B8, true);
    ASSERT_NE(key.GetImage(), nullptr);
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(key.GetImage()->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
    EXPECT_EQ(bitmap->GetPixel(0, 0), 0x80102030u);
    bitmap = nullptr;
    // The new name alone does not bring a new picture; Load does the reading. When it fails,
    // GetImage must give null and not the picture of the earlier name.
    key.SetName(cPXString(PathOf("missing.bmp").c_str()));
    EXPECT_FALSE(key.Load());
    EXPECT_EQ(key.GetImage(), nullptr);
    KWSetCOM(nullptr);
}

} // namespace

// Shape files travel like every other picture: ".fsh" chooses the shape-file row by name, "SHPI"
// by content, and a writer of ours makes files of several levels and packed kinds that read back.
TEST_F(ImageIO, ShapeFilesTravelByNameAndByContent)
{
    // The sum x + y reaches 14, so the channels stop at 210, 140 and 70 and never carry into each
    // other. All colours are multiples of one step, which puts them on a line.
    std::vector<Uint32> values;
    for (Uint32 y = 0; y < 8; ++y)
        for (Uint32 x = 0; x < 8; ++x)
            values.push_back(0xC0000000 | (x + y) * 15 << 16 | (x + y) * 10 << 8 | (x + y) * 5);
    const cKWRefPtr<cIKWBitmap> bitmap = BitmapOf(kKWPixelFormat_A8R8G8B8, 8, 8, values);
    ASSERT_TRUE(io->WriteToPath(Path("tex.fsh"), bitmap.get(), 100));
    const std::string bytes = ReadFile("tex.fsh");
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 4), "SHPI");
    // The same bytes under an extension that is not the shape file's leave content as the way to
    // recognise them.
    Write("tex.bin", std::vector<Uint8>(bytes.begin(), bytes.end()));
    for (const char* name : {"tex.fsh", "tex.bin"})
    {
        SCOPED_TRACE(name);
        cKWRefPtr<cIKWBitmap> read;
        ASSERT_TRUE(io->ReadFromPathNew(Path(name), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
        EXPECT_EQ(PixelsOf(*read), values);
    }
    // Our own infos through the writer: three levels, then each packed kind (the colours of a
    // block lie on a line, which block compression keeps near).
    struct sKind
    {
        Sint32 packed;
        int tolerance;
    };
    // Kinds 0 and 2 must come back exactly; 3, 4 and 5 lose detail and are allowed to differ by
    // the given amount per channel.
    for (const sKind kind : {sKind{0, 0}, sKind{2, 0}, sKind{3, 40}, sKind{4, 60}, sKind{5, 40}})
    {
        SCOPED_TRACE(kind.packed);
        cKWRefPtr<cTestMemoryStream> stream(
            new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
        cKWRefPtr<cIKWImageWriter> writer;
        const cKWRefPtr<cIKWUnknown> made(cKWImageWriter::Create());
        ASSERT_TRUE(made->QueryInterface(kKWImageWriterIID, writer.AsPPVoid()));
        ASSERT_TRUE(writer->SetStream(stream.get()));
        // The 3 is the number of pictures announced, and the loop below writes that many, with
        // sides 8, 4 and 2.
        ASSERT_TRUE(writer->Open(kPixmetCodecShape, 3));
        for (Sint32 level = 0, side = 8; level < 3; ++level, side /= 2)
        {
            // Kind 4 is written without alpha bits, the other kinds with 8.
            PixmetImageInfo info = TestInfo(side, side, 32, kind.packed == 4 ? 0 : 8, 8, 8, 8);
            info.packed = kind.packed;
            // The names come out as "tex", "tex_mm01" and "tex_mm02". For level 0 the format has
            // no place for the number, and snprintf ignores the spare argument.
            std::snprintf(info.name, sizeof(info.name), level ? "tex_mm%02d" : "tex", level);
            // The smaller levels take the first 16 and 4 values, not a scaled picture. Their
            // colours are not compared below; they are there to fill the file.
            std::vector<Uint32> pixels(values.begin(), values.begin() + side * side);
            ASSERT_TRUE(writer->Write(&info, pixels.data(), side * 4));
        }
        // The writer is closed before the bytes are copied into a new stream, which is then read
        // from its start.
        ASSERT_TRUE(writer->Close());
        cKWRefPtr<cTestMemoryStream> reading(new cTestMemoryStream(stream->mBytes));
        cKWRefPtr<cIKWBitmap> read;
        ASSERT_TRUE(io->ReadFromStreamNew(reading.get(), read.AsOutParam(), kKWPixelFormat_A8R8G8B8));
        // A width of 8 shows that the largest of the three levels was the one read.
        ASSERT_EQ(read->GetWidth(), 8u);
        const std::vector<Uint32> pixels = PixelsOf(*read);
        // Shifts below 24 cover blue, green and red. Alpha is left out because kind 4 does not
        // store it.
        for (std::size_t i = 0; i < values.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(static_cast<int>(pixels[i] >> shift & 0xFF),
                            static_cast<int>(values[i] >> shift & 0xFF), kind.tolerance)
                    << i;
    }
}
