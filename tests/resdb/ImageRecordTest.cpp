/*
 * Checks the two record formats that hold pictures: image records, which come back in the pixel
 * format they store, and bitmap records, which are converted to the format the caller asks for. A
 * typical test fills a surface with a pattern, writes it to a record in memory, rewinds the record
 * and compares what is read back. Others assemble records word by word to reach forms or stated
 * sizes that the writers do not produce here. Change counts are checked as well, so that reading a
 * surface is not mistaken for editing it, and the stack of write formats comes last.
 */
#include "resdb/KWBitmapRecords.h"
#include "resdb/KWImageBytes.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/KWImageRecords.h"
#include "resdb/cKWColorMap.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWRecordCompressor.h"
#include "resdb/cKWWriteFormatStack.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/PXMemory.h"
#include "util/cPXPixelFormat.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ImageSamples;

namespace
{

// Without bytes the record is empty, ready to be written to.
cKWRefPtr<cTestRecord> _ImageRecord(const ImageSamples::cBytes& bytes = {})
{
    return new cTestRecord(cKWPersistResourceKey(0x62b9da24, 1, 2), nullptr, true, bytes);
}

// A surface of the given format whose pixel (x, y) is seed + 37 x (y x width + x).
void _Fill(cKWMemoryPixelSurface& surface, Uint32 width, Uint32 height, Uint32 code,
           Uint32 seed = 0x1234)
{
    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // with the surface as it is.
    ASSERT_TRUE(surface.Create(width, height, cKWPixelFormat(code)));
    cKWPixelArea area;
    ASSERT_TRUE(surface.Lock(kKWPixelLockWrite, area));
    // The factor 0x01010101 repeats the step in all four bytes, so neighbouring pixels differ in
    // each channel. With the default seed, pixel 1 is 0x25252525 + 0x1234 = 0x25253759.
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            area.SetPixel(x, y, seed + 37 * (y * width + x) * 0x01010101u);
    surface.Unlock(kKWPixelLockWrite);
}

std::vector<Uint32> _ImagePixels(const cKWMemoryPixelSurface& surface)
{
    std::vector<Uint32> pixels;
    const cKWPixelArea& area = surface.GetArea();
    for (Uint32 y = 0; y < area.height; ++y)
        for (Uint32 x = 0; x < area.width; ++x)
            pixels.push_back(area.GetPixel(x, y));
    return pixels;
}

// Both kinds of record begin with a little-endian word that names the form of what follows. The
// record must hold at least those four bytes.
Uint32 _Form(const cTestRecord& record)
{
    return KWGetLe32(record.bytes.data());
}

} // namespace

TEST(ImageRecord, WritesAndReadsBackEveryBlockForm)
{
    // The sizes include odd widths and a single row, where a mix-up of row length and row pitch
    // would show.
    struct sCase
    {
        Uint32 width, height, code;
        bool compress;
        Uint32 form;
    } cases[] = {
        {2, 2, kKWPixelFormat_A8R8G8B8, true, kKWImageFormCompressed},
        {3, 2, kKWPixelFormat_R5G6B5, false, kKWImageFormRaw}, // rows padded in the surface
        {3, 3, kKWPixelFormat_A4R4G4B4, true, kKWImageFormCompressed},
        {5, 1, kKWPixelFormat_A8, false, kKWImageFormRaw},
    };
    for (const sCase& c : cases)
    {
        cKWMemoryPixelSurface written;
        _Fill(written, c.width, c.height, c.code);
        cKWRefPtr<cTestRecord> record = _ImageRecord();
        ASSERT_TRUE(KWWriteImage(written, *record, c.compress));
        EXPECT_EQ(_Form(*record), c.form);
        // The writer has to give back the lock it took to read the pixels.
        EXPECT_FALSE(written.IsLocked());
        // Writing leaves the record's position behind the data, so it goes back to the start
        // before the read.
        ASSERT_TRUE(record->Seek(0));
        cKWMemoryPixelSurface read;
        ASSERT_TRUE(KWReadImage(read, *record)) << c.code;
        EXPECT_EQ(read.GetArea().format, cKWPixelFormat(c.code));
        EXPECT_EQ(_ImagePixels(read), _ImagePixels(written)) << c.code;
    }
}

TEST(ImageRecord, ReadingASurfaceNeverCountsAsAChange)
{
    // 16 bits, which the bitmap writer needs.
    cKWMemoryPixelSurface surface;
    _Fill(surface, 3, 2, kKWPixelFormat_R5G6B5);
    // Taken after _Fill, whose own write lock has already been counted.
    const Uint32 count = surface.GetChangeCount();
    // Each entry reads the surface by another route and returns whether it worked, so a reader
    // that fails early cannot pass for one that changed nothing. The copy also has to show a count
    // above 0 of its own.
    const std::function<bool()> readers[] = {
        [&] { return KWWriteImage(surface, *_ImageRecord(), true); },
        [&] { return KWWriteImage(surface, *_ImageRecord(), false); },
        [&] { return KWWriteBitmapRecord(*_ImageRecord(), surface, kKWBitmapWriteFormatBMP); },
        [&]
        {
            cKWMemoryPixelSurface copy;
            return KWCopySurface(surface, copy) && copy.GetChangeCount() > 0;
        },
        [&] { return KWConvertSurface(surface, cKWPixelFormat(kKWPixelFormat_R5G6B5)); },
    };
    for (size_t i = 0; i < std::size(readers); ++i)
    {
        EXPECT_TRUE(readers[i]()) << i;
        EXPECT_EQ(surface.GetChangeCount(), count) << "reader " << i << " marked it changed";
        EXPECT_FALSE(surface.IsLocked()) << i;
    }
    // What fills a surface counts, down to the rows a record is read into.
    cKWRefPtr<cTestRecord> record = _ImageRecord();
    ASSERT_TRUE(KWWriteImage(surface, *record, false));
    ASSERT_TRUE(record->Seek(0));
    cKWMemoryPixelSurface read;
    ASSERT_TRUE(KWReadImage(read, *record));
    EXPECT_EQ(read.GetChangeCount(), 2u) << "made, then filled, then read for its format";
}

TEST(ImageRecord, ReadsTheARGBFormIntoSixteenBits)
{
    ImageSamples::cBytes bytes;
    // Form, width 2, height 1, then two pixels of 32 bits. The low 16 bits are taken as they are:
    // 0xFF00F800 gives 0xF800, where a conversion from 8-bit channels would have made it the green
    // 0x07C0.
    for (Uint32 word : {kKWImageFormARGB, 2u, 1u, 0xFF00F800u, 0x0000001Fu})
        PutLe32(bytes, word);
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(KWReadImage(surface, *_ImageRecord(bytes)));
    EXPECT_EQ(surface.GetArea().format.bits, 16u);
    EXPECT_EQ(_ImagePixels(surface), (std::vector<Uint32>{0xF800, 0x001F}));
}

TEST(ImageRecord, RefusesStatedSizesThatAreNotThePicture)
{
    // Five words: form, data size, width, height and format code. The ARGB form has no size word,
    // so its case passes 100 and 100 as width and height.
    const auto header = [](Uint32 form, Uint32 dataSize, Uint32 width, Uint32 height, Uint32 code)
    {
        ImageSamples::cBytes bytes;
        for (Uint32 word : {form, dataSize, width, height, code})
            PutLe32(bytes, word);
        return bytes;
    };
    cKWMemoryPixelSurface source;
    _Fill(source, 4, 4, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cTestRecord> compressed = _ImageRecord();
    ASSERT_TRUE(KWWriteImage(source, *compressed, true));
    ImageSamples::cBytes grown = compressed->bytes;
    // Byte 12 is the fourth word, the height. The block still expands to 4 x 4 x 4 = 64 bytes,
    // while a height of 5 calls for 80.
    PutLe32Into(grown, 12, 5); // the stored height no longer matches what expands

    // The size beyond 32 bits would wrap to 0 if computed in 32 bits and so agree with the stated
    // 0. Format code 1 has no pixel size at all.
    struct sCase
    {
        const char* what;
        ImageSamples::cBytes bytes;
    } cases[] = {
        {"raw data larger than the picture", header(1, 20, 2, 2, 8)},
        {"raw data smaller than the picture", header(1, 12, 2, 2, 8)},
        {"no width", header(1, 0, 0, 2, 8)},
        {"a format without pixels", header(1, 4, 1, 1, 1)},
        {"a negative format", header(1, 4, 1, 1, 0xFFFFFFFF)},
        {"a size beyond 32 bits", header(1, 0, 0x10000, 0x10000, 8)},
        {"expansion to another size", grown},
        {"compressed data that is no block", header(2, 4, 1, 1, 8)},
        {"an unknown form", header(3, 4, 1, 1, 8)},
        {"an ARGB form the record cannot hold", header(kKWImageFormARGB, 100, 100, 0, 0)},
    };
    for (sCase& c : cases)
    {
        // The padding supplies the 12 bytes that the "smaller" case states, so the record is not
        // what runs out: the mismatch with the 16 bytes of a 2 by 2 picture has to be noticed.
        c.bytes.resize(c.bytes.size() + 16, 0);
        cKWMemoryPixelSurface surface;
        EXPECT_FALSE(KWReadImage(surface, *_ImageRecord(c.bytes))) << c.what;
        // A refusal must not leave a half-made surface behind.
        EXPECT_FALSE(surface.IsCreated()) << c.what;
    }
}

TEST(BitmapRecord, LoadsWindowsBitmapsThroughTheColourMapping)
{
    sBMP bmp;
    bmp.width = 2;
    bmp.data = Rows24({{0x10E020, 0xFF00FF}});
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(KWLoadBitmapRecord(*_ImageRecord(MakeBMP(bmp)), surface,
                                   cKWPixelFormat(kKWPixelFormat_X1R5G5B5)));
    const cKWColorMap map(cKWPixelFormat(kKWPixelFormat_X1R5G5B5).GetChannels());
    // 0xFF00FF becomes 0x7C1F: red and blue full, green empty and the unused top bit clear.
    EXPECT_EQ(_ImagePixels(surface), (std::vector<Uint32>{map.Map(0x10, 0xE0, 0x20), 0x7C1F}));

    // A colour count of 0 means a palette of 1024 bytes for 8 bits; the pixels follow it
    // whatever offset the header states.
    sBMP eight;
    eight.width = 2;
    eight.bits = 8;
    eight.offset = 0;
    eight.palette = ImageSamples::cBytes(1024, 0);
    // Byte 2 of a palette entry is red, so index 200 is pure red, 0xF800 in 5:6:5. The other
    // entries are black.
    eight.palette[4 * 200 + 2] = 0xFF;
    eight.data = {200, 0, 0, 0};
    cKWMemoryPixelSurface indexed;
    ASSERT_TRUE(KWLoadBitmapRecord(*_ImageRecord(MakeBMP(eight)), indexed,
                                   cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_EQ(_ImagePixels(indexed), (std::vector<Uint32>{0xF800, 0}));
    cKWMemoryPixelSurface wide;
    EXPECT_FALSE(KWLoadBitmapRecord(*_ImageRecord(MakeBMP(eight)), wide,
                                    cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        << "8-bit bitmaps only fill 8- and 16-bit surfaces";

    // Only the compression field changes from the bitmap that was accepted for this same format,
    // so this loader takes no run-length data.
    eight.compression = 1;
    cKWMemoryPixelSurface runLength;
    EXPECT_FALSE(KWLoadBitmapRecord(*_ImageRecord(MakeBMP(eight)), runLength,
                                    cKWPixelFormat(kKWPixelFormat_R5G6B5)));
}

TEST(BitmapRecord, CompressedFormRoundTripsAndConvertsToTheAskedFormat)
{
    cKWMemoryPixelSurface written;
    _Fill(written, 3, 2, kKWPixelFormat_A8R8G8B8, 0x80402010);
    cKWRefPtr<cTestRecord> record = _ImageRecord();
    ASSERT_TRUE(KWWriteBitmapRecord(*record, written, cKWWriteFormatStack::kDefaultFormat));
    EXPECT_EQ(_Form(*record), kKWImageFormCompressed);

    ASSERT_TRUE(record->Seek(0));
    cKWMemoryPixelSurface same;
    ASSERT_TRUE(KWLoadBitmapRecord(*record, same, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(_ImagePixels(same), _ImagePixels(written));

    // The same record is read a second time; the format asked for decides the result, not the one
    // stored.
    ASSERT_TRUE(record->Seek(0));
    cKWMemoryPixelSurface converted;
    ASSERT_TRUE(KWLoadBitmapRecord(*record, converted, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_EQ(converted.GetArea().format, cKWPixelFormat(kKWPixelFormat_R5G6B5));
    const cKWPixelArea& from = written.GetArea();
    // Six pixels, packed without padding: the target pitch is 3 x 2 = 6 bytes a row. The source
    // pitch comes from the surface, as its rows may be longer than their pixels.
    std::vector<Uint16> expected(6);
    ASSERT_TRUE(cPXPixelFormat::ConvertRow(cKWPixelFormat(kKWPixelFormat_R5G6B5).GetChannels(),
                                           expected.data(), 3 * 2, from.format.GetChannels(),
                                           from.pixels, from.pitch, 3, 2));
    EXPECT_EQ(_ImagePixels(converted), std::vector<Uint32>(expected.begin(), expected.end()));
}

TEST(BitmapRecord, WritesSixteenBitSurfacesAsWindowsBitmaps)
{
    cKWMemoryPixelSurface written;
    _Fill(written, 3, 2, kKWPixelFormat_R5G6B5);
    cKWRefPtr<cTestRecord> record = _ImageRecord();
    ASSERT_TRUE(KWWriteBitmapRecord(*record, written, kKWBitmapWriteFormatBMP));
    // 54 bytes of headers, then two rows of 3 x 3 = 9 bytes, each filled up to 12: 78 bytes in
    // all.
    ASSERT_EQ(record->bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(record->bytes[0], 'B');
    // The header fields are the file size at byte 2, the start of the pixels at byte 10 and the
    // bits per pixel at byte 28. The file holds 24 bits although the surface has 16.
    EXPECT_EQ(KWGetLe32(record->bytes.data() + 2), 54u + 24);
    EXPECT_EQ(KWGetLe32(record->bytes.data() + 10), 0x36u);
    EXPECT_EQ(KWGetLe16(record->bytes.data() + 28), 24u);

    ASSERT_TRUE(record->Seek(0));
    cKWMemoryPixelSurface read;
    ASSERT_TRUE(KWLoadBitmapRecord(*record, read, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // Widening to 24 bits and mapping back must restore each 16-bit value exactly.
    EXPECT_EQ(_ImagePixels(read), _ImagePixels(written));

    cKWMemoryPixelSurface wide;
    _Fill(wide, 2, 2, kKWPixelFormat_A8R8G8B8);
    // The bitmap form takes no 32-bit surface, write format 1 is refused too, and a surface that
    // was never created cannot be written even in the default format.
    EXPECT_FALSE(KWWriteBitmapRecord(*_ImageRecord(), wide, kKWBitmapWriteFormatBMP));
    EXPECT_FALSE(KWWriteBitmapRecord(*_ImageRecord(), wide, 1));
    cKWMemoryPixelSurface empty;
    EXPECT_FALSE(KWWriteBitmapRecord(*_ImageRecord(), empty, cKWWriteFormatStack::kDefaultFormat));
}

TEST(BitmapRecord, ReadsTheARGBFormInTheAskedFormat)
{
    ImageSamples::cBytes bytes;
    // Form, width 1, height 2 and two pixels, which keep their alpha because the format asked for
    // has room for it.
    for (Uint32 word : {kKWBitmapFormARGB, 1u, 2u, 0x80112233u, 0xFF445566u})
        PutLe32(bytes, word);
    cKWMemoryPixelSurface surface;
    ASSERT_TRUE(
        KWLoadBitmapRecord(*_ImageRecord(bytes), surface, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(_ImagePixels(surface), (std::vector<Uint32>{0x80112233u, 0xFF445566u}));
    // One byte short in the last pixel is enough to have the whole record refused.
    bytes.resize(bytes.size() - 1);
    cKWMemoryPixelSurface cut;
    EXPECT_FALSE(
        KWLoadBitmapRecord(*_ImageRecord(bytes), cut, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
}

TEST(BitmapWriteFormats, KeepTheDefaultAtTheBottom)
{
    cKWWriteFormatStack formats;
    // Pop fails when only the default is left and does not remove it, so Get has a format to
    // return even after one Pop too many.
    EXPECT_FALSE(formats.Pop());
    EXPECT_EQ(formats.Get(), 2u);
    EXPECT_TRUE(formats.Push(kKWBitmapWriteFormatBMP));
    EXPECT_EQ(formats.Get(), kKWBitmapWriteFormatBMP);
    EXPECT_TRUE(formats.Pop());
    EXPECT_EQ(formats.Get(), 2u);
    EXPECT_FALSE(formats.Pop());
}
