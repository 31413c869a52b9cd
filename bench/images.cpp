// Decoding 24-bit BMP and TGA records of 1024 x 1024 pixels into 16- and 32-bit surfaces, and
// the dither into format 7, against a plain per-pixel loop over the same bytes; and reading a
// photo-like PNG and JPEG file, and a corpus of small PNG and JPEG pictures, through the image IO
// against the libraries' own plain loops on the same files.
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "image/pixmet/Pixmet.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace
{

// Times three kinds of picture reading against plain loops: BMP and TGA records in memory, one
// large PNG or JPEG file, and a folder of small ones. Inputs come from fixed arithmetic, so each
// run works on the same pixels. The file benchmarks write their pictures to the temporary folder
// and compare each pixel with the library's result before timing; the record benchmark makes no
// such comparison. KWSetImageBitmapMaker installs _MakeBitmap before the first file read and is
// reset after the loop.
constexpr Uint32 kSide = 1024;

// Runs the callable once and gives the wall-clock time in seconds. The callables end with a memory
// clobber, so their writes count as done before the second clock reading.
double _SecondsOf(auto&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bottom-up rows of blue, green, red with a pattern that defeats run-length gains.
ImageSamples::cBytes _Pixels()
{
    ImageSamples::cBytes pixels(std::size_t(kSide) * kSide * 3);
    // Multiplication comes before the shift, and the cast keeps the low eight bits: i = 1 gives
    // 324027, stored as 187.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint8>(i * 2654435761u >> 13);
    return pixels;
}

// Both formats carry the same pixel bytes, so their timings differ by the container and its
// decoder and not by the content.
ImageSamples::cBytes _Image(bool bmp)
{
    if (bmp)
    {
        ImageSamples::sBMP spec;
        spec.width = kSide;
        spec.height = kSide;
        spec.data = _Pixels();
        return ImageSamples::MakeBMP(spec);
    }
    ImageSamples::sTGA spec;
    spec.width = kSide;
    spec.height = kSide;
    spec.data = _Pixels();
    return ImageSamples::MakeTGA(spec);
}

// What a hand-written decoder does: one pass over the stored rows, bottom row last.
void _PlainLoop(const Uint8* rows, Uint32 code, Uint8* out)
{
    // Any code other than the two 32-bit ones is written as 16-bit 5-6-5.
    const Uint32 bytes = code == kKWPixelFormat_A8R8G8B8 || code == kKWPixelFormat_X8R8G8B8 ? 4 : 2;
    for (Uint32 y = 0; y < kSide; ++y)
    {
        // Output row 0 comes from stored row 1023. A row has 3072 bytes, a multiple of four, so
        // the padding of BMP rows does not arise.
        const Uint8* in = rows + std::size_t(kSide - 1 - y) * kSide * 3;
        Uint8* o = out + std::size_t(y) * kSide * bytes;
        for (Uint32 x = 0; x < kSide; ++x, in += 3, o += bytes)
        {
            if (bytes == 4)
            {
                // Stored bytes are blue, green, red. The alpha byte is set to 0xFF for both 32-bit
                // formats.
                const Uint32 v = 0xFF000000u | Uint32(in[2]) << 16 | Uint32(in[1]) << 8 | in[0];
                std::memcpy(o, &v, 4);
            }
            else
            {
                // Keeps the top 5, 6 and 5 bits. Red 255, green 128 and blue 64 become 31, 32 and
                // 8, packed as 0xFC08.
                const Uint16 v =
                    static_cast<Uint16>((in[2] >> 3) << 11 | (in[1] >> 2) << 5 | in[0] >> 3);
                // The output is a byte pointer; copying avoids writing through a pointer of
                // another type.
                std::memcpy(o, &v, 2);
            }
        }
    }
}

void BM_DecodeVersusPlainLoop(benchmark::State& state)
{
    const bool bmp = state.range(0) != 0;
    const Uint32 code = static_cast<Uint32>(state.range(1));
    // Only the display format is dithered. The reference has no dither of its own and writes plain
    // 5-6-5 instead, so that ratio includes the cost of the dither.
    const bool dither = code == kKWPixelFormat_Display;
    cKWRefPtr<cTestRecord> record =
        new cTestRecord(cKWPersistResourceKey(0x856ddbac, 1, 2), nullptr, true, _Image(bmp));
    const ImageSamples::cBytes stored = _Pixels();
    cKWDitherScratch scratch;
    double ours = 0, reference = 0;
    for (auto _ : state)
    {
        ours += _SecondsOf(
            [&]
            {
                cKWMemoryPixelSurface surface(kKWPixelFormat_A4R4G4B4);
                // The same record serves all iterations, so it is wound back before each decode.
                record->Seek(0);
                const cKWPixelFormat format(code);
                const bool decoded = bmp ? KWDecodeBMPRecord(*record, surface, format, scratch)
                                         : KWDecodeTGARecord(*record, surface, format, scratch);
                benchmark::DoNotOptimize(decoded);
                benchmark::ClobberMemory();
            });
        reference += _SecondsOf(
            [&]
            {
                // Like the decoder, the loop makes a new picture each time.
                const std::unique_ptr<Uint8[]> out(new Uint8[std::size_t(kSide) * kSide * 4]);
                _PlainLoop(stored.data(), dither ? kKWPixelFormat_R5G6B5 : code, out.get());
                benchmark::DoNotOptimize(out.get());
                benchmark::ClobberMemory();
            });
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    // Both sums cover the same number of runs, so their quotient needs no further scaling. Below 1
    // the decoder is the faster one.
    state.counters["ratio_to_plain_loop"] = ours / reference;
}

constexpr Uint32 kPhotoWidth = 1024;
constexpr Uint32 kPhotoHeight = 768;

// Gradients with noise, as a photograph holds them: red, green, blue, alpha bytes.
std::vector<Uint8> _Photo()
{
    std::vector<Uint8> rgba;
    Uint32 seed = 1;
    for (Uint32 y = 0; y < kPhotoHeight; ++y)
        for (Uint32 x = 0; x < kPhotoWidth; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, shifted to -8 to 7. One value serves all three
            // colours of a pixel, so the noise changes brightness more than hue.
            const int noise = static_cast<int>(seed >> 28) - 8;
            // Each gradient just reaches 255 at its far end: 1023 / 4, 767 / 3 and 1790 / 7 all
            // round down to it. The noise can then leave the byte range, as 255 + 7 does, hence
            // the clamp.
            for (int base :
                 {static_cast<int>(x / 4), static_cast<int>(y / 3), static_cast<int>((x + y) / 7)})
                rgba.push_back(static_cast<Uint8>(std::min(255, std::max(0, base + noise))));
            rgba.push_back(255);
        }
    return rgba;
}

void _AppendPNG(png_structp png, png_bytep data, png_size_t count)
{
    // The pointer is the vector handed to png_set_write_fn, so the file grows in memory as libpng
    // delivers it in parts.
    auto* out = static_cast<std::vector<Uint8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// There is nothing to flush, yet the function is needed: given a null one, libpng uses its own,
// which takes the io pointer for a FILE.
void _NoFlush(png_structp) {}

// With libpng's default filters and level.
void _MakePNG(std::vector<png_bytep>* rows, std::vector<Uint8>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. An emptied
    // output marks the failure. The vectors belong to the caller, so the jump passes over no
    // destructor in this function.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return;
    }
    png_set_write_fn(png, out, _AppendPNG, _NoFlush);
    png_set_IHDR(png, info, kPhotoWidth, kPhotoHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

std::vector<Uint8> _MakeJPEG(const std::vector<Uint8>& rgba)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // Must be set before the compressor is created, because creation can already report errors.
    // The standard handler prints a message and ends the process, so no error path follows.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and replaces it as it grows. Pointer and size are final only
    // after jpeg_finish_compress, and the caller must release the memory with free.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kPhotoWidth;
    c.image_height = kPhotoHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes after
    // them, or they would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<Uint8> row(kPhotoWidth * 3);
    for (Uint32 y = 0; y < kPhotoHeight; ++y)
    {
        for (Uint32 x = 0; x < kPhotoWidth; ++x)
            for (int k = 0; k < 3; ++k)
                row[x * 3 + k] = rgba[(std::size_t(y) * kPhotoWidth + x) * 4 + k];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<Uint8> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// libpng's plain loop, with the transforms the codec asks for; rows of width x 4.
void _LibraryPNG(const std::string& path, std::vector<Uint8>& pixels, std::vector<png_bytep>& rows)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The transforms must be requested between reading the header and updating the info. The 8-bit
    // file written here triggers neither of them.
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_packing(png);
    png_read_update_info(png, info);
    // The rows point into the caller's buffer, which must hold 1024 * 768 * 4 bytes. Buffer and
    // row table are reused, so their allocation stays out of the timing.
    for (Uint32 y = 0; y < kPhotoHeight; ++y)
        rows[y] = pixels.data() + std::size_t(y) * kPhotoWidth * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

// libjpeg's plain loop, row by row to RGB.
void _LibraryJPEG(const std::string& path, std::vector<Uint8>& pixels)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row. Rows are 1024 * 3 bytes apart, as a colour JPEG is delivered as RGB by default.
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = pixels.data() + std::size_t(d.output_scanline) * kPhotoWidth * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
}

bool _MakeBitmap(cIKWBitmap** out)
{
    // This reference covers the new object only until the function returns; the caller keeps the
    // one obtained through QueryInterface.
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    return made->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
}

void BM_PictureReadVersusLibrary(benchmark::State& state)
{
    const bool png = state.range(0) != 0;
    const std::vector<Uint8> photo = _Photo();
    std::vector<Uint8> bytes;
    if (png)
    {
        std::vector<png_bytep> rows;
        for (Uint32 y = 0; y < kPhotoHeight; ++y)
            rows.push_back(const_cast<Uint8*>(photo.data()) + std::size_t(y) * kPhotoWidth * 4);
        _MakePNG(&rows, &bytes);
    }
    else
        bytes = _MakeJPEG(photo);
    // The process id keeps benchmarks that run at the same time from overwriting each other's
    // file.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vh_bench_photo_" + std::to_string(getpid()) + (png ? ".png" : ".jpg")))
            .string();
    // The stream is a temporary that dies at the end of the statement, so the file is complete and
    // closed before the first read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    KWSetImageBitmapMaker(&_MakeBitmap);
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    // Four bytes per pixel serve both kinds; the JPEG loop fills only the first three quarters.
    std::vector<Uint8> reference(std::size_t(kPhotoWidth) * kPhotoHeight * 4);
    std::vector<png_bytep> rows(kPhotoHeight);
    const auto library = [&]
    {
        if (png)
            _LibraryPNG(path, reference, rows);
        else
            _LibraryJPEG(path, reference);
    };
    // The pixels are checked equal once, outside the timing.
    {
        library();
        cKWRefPtr<cIKWBitmap> bitmap;
        if (!io->ReadFromPathNew(cPXString(path.c_str()), bitmap.AsOutParam(),
                                 kKWPixelFormat_A8R8G8B8))
        {
            state.SkipWithError("the picture was not read");
            return;
        }
        for (Uint32 y = 0; y < kPhotoHeight; ++y)
            for (Uint32 x = 0; x < kPhotoWidth; ++x)
            {
                const std::size_t at = (std::size_t(y) * kPhotoWidth + x) * (png ? 4 : 3);
                // The expected alpha is always 0xFF, since the photo is opaque and a JPEG has no
                // alpha.
                const Uint32 expected = 0xFF000000u | Uint32(reference[at]) << 16 |
                                        Uint32(reference[at + 1]) << 8 | reference[at + 2];
                if (bitmap->GetPixel(x, y) != expected)
                {
                    state.SkipWithError("the pixels differ from the library's");
                    return;
                }
            }
    }
    double ours = 0, codecRead = 0, theirs = 0;
    for (auto _ : state)
    {
        ours += _SecondsOf(
            [&]
            {
                cKWRefPtr<cIKWBitmap> bitmap;
                benchmark::DoNotOptimize(io->ReadFromPathNew(
                    cPXString(path.c_str()), bitmap.AsOutParam(), kKWPixelFormat_A8R8G8B8));
                benchmark::ClobberMemory();
            });
        theirs += _SecondsOf(
            [&]
            {
                library();
                benchmark::ClobberMemory();
            });
        // The codec's Read alone, its Open and Info outside the timing.
        cKWRefPtr<cPXFile> file(cPXFile::Create());
        file->SetPath(path.c_str());
        file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead);
        // Held from the choice of codec to the close. It ends with the iteration, so the next
        // ReadFromPathNew starts without it.
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        PixmetSelectCodec(png ? kPixmetCodecPNG : kPixmetCodecJPEG);
        PixmetFile* opened = nullptr;
        // Stays null if either the open or the info call fails; the timed read and the release
        // below are then skipped.
        PixmetImageInfo* info =
            PixmetOpen(&opened, file.get(), nullptr, 1) ? PixmetInfo(opened, 0) : nullptr;
        // The vector zeroes its memory here, so first touching the pages does not count towards
        // the read.
        std::vector<Uint8> pixels(std::size_t(kPhotoWidth) * kPhotoHeight * 4);
        codecRead += _SecondsOf(
            [&]
            {
                benchmark::DoNotOptimize(info &&
                                         PixmetRead(opened, info, pixels.data(), kPhotoWidth * 4));
                benchmark::ClobberMemory();
            });
        // The image info is given back before the file it was taken from is closed.
        if (info)
            PixmetFree(info);
        if (opened)
            PixmetClose(opened);
    }
    KWSetImageBitmapMaker(nullptr);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kPhotoWidth * kPhotoHeight);
    // Goals: PNG at most 1.3; JPEG at most 2.4 for the whole read (its Info decodes every row
    // once more) and at most 1.2 for the codec's Read alone.
    state.counters["ratio_to_library"] = ours / theirs;
    // The numerator holds the codec's Read alone, while the denominator is still the library's
    // whole pass, with its file opening and header.
    state.counters["read_ratio_to_library"] = codecRead / theirs;
}

// The small pictures of pages and panels: PNGs of each colour type and JPEGs in colour and grey,
// from icons to a few hundred pixels a side.
struct sSmallPicture
{
    std::string path;
    Uint32 width;
    Uint32 height;
    // PNG: its colour type; JPEG: its components.
    int kind;
};

std::vector<Uint8> _SmallPNG(Uint32 width, Uint32 height, int type, Uint32 seed)
{
    std::vector<Uint8> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        // The empty result is written out as an empty file, which the check before the timing then
        // reports as not read.
        return {};
    }
    png_set_write_fn(png, &out, _AppendPNG, _NoFlush);
    png_set_IHDR(png, info, width, height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE)
    {
        png_color entries[256];
        png_byte alphas[256];
        for (int i = 0; i < 256; ++i)
        {
            // The three channels differ so that a wrong index or channel order shows. Entry 40 is
            // (40, 215, 24), since 280 wraps to 24.
            entries[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
                          static_cast<png_byte>(i * 7)};
            // The first sixteen entries rise from transparent in steps of 16 up to 240, and the
            // rest are opaque, so palette alpha is tested as well.
            alphas[i] = static_cast<png_byte>(i < 16 ? i * 16 : 255);
        }
        // Both tables must be set before png_write_info, which writes them ahead of the pixel
        // data.
        png_set_PLTE(png, info, entries, 256);
        png_set_tRNS(png, info, alphas, 256, nullptr);
    }
    png_write_info(png, info);
    // One for palette and grey, three for RGB and four with alpha. In a palette picture the bytes
    // written below are therefore indices into the table.
    const int channels = png_get_channels(png, info);
    std::vector<Uint8> row(std::size_t(width) * channels);
    // The noise's state begins after the jump point, so that a jump back finds seed untouched.
    Uint32 noise = seed;
    for (Uint32 y = 0; y < height; ++y)
    {
        // x counts bytes, not pixels. Byte 5 of row 2 in an RGB picture belongs to pixel 1 and
        // gets (1 + 2) * 3 = 9 plus noise of 0 to 3.
        for (Uint32 x = 0; x < row.size(); ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            // Smooth areas with a little noise, as drawn pictures have.
            row[x] = static_cast<Uint8>((x / channels + y) * 3 + (noise >> 30));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<Uint8> _SmallJPEG(Uint32 width, Uint32 height, int components)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    // Must agree with the component count above, and must be set before the defaults that depend
    // on it.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<Uint8> row(std::size_t(width) * components);
    for (Uint32 y = 0; y < height; ++y)
    {
        for (Uint32 x = 0; x < row.size(); ++x)
            row[x] = static_cast<Uint8>((x * 5 + y * 3) ^ (x * y >> 4));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<Uint8> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<sSmallPicture> _SmallCorpus(bool png, const std::string& folder)
{
    const std::pair<Uint32, Uint32> sizes[] = {{16, 16},  {32, 32},   {48, 20},   {64, 64},
                                               {100, 60}, {128, 128}, {200, 150}, {320, 240}};
    const std::vector<int> kinds =
        png ? std::vector<int>{PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE,
                               PNG_COLOR_TYPE_GRAY}
            : std::vector<int>{3, 1};
    std::vector<sSmallPicture> corpus;
    // Raised before each PNG, so no two share their noise. The JPEG pattern needs no seed.
    Uint32 seed = 7;
    for (const auto& [width, height] : sizes)
        for (const int kind : kinds)
        {
            const std::vector<Uint8> bytes =
                png ? _SmallPNG(width, height, kind, ++seed) : _SmallJPEG(width, height, kind);
            // The corpus size before the push numbers the file, which keeps the names unique
            // within the folder.
            sSmallPicture picture{folder + "/ok-" + std::to_string(corpus.size()) +
                                      (png ? ".png" : ".jpg"),
                                  width, height, kind};
            std::ofstream(picture.path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            corpus.push_back(picture);
        }
    return corpus;
}

// libpng's simplest loop: rows read whole, with the transforms that make every picture 8-bit
// BGRA, the layout the image IO's format 9 words have in memory.
bool _LibrarySmallPNG(const sSmallPicture& picture, std::vector<Uint8>& pixels,
                      std::vector<png_bytep>& rows)
{
    FILE* file = std::fopen(picture.path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Palette entries become RGB and a transparency table becomes real alpha. Grey is then spread
    // over three channels, and the filler adds 0xFF only where no alpha exists, so each pixel ends
    // with four bytes: grey 0x40 becomes 40 40 40 FF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Puts the requested transforms into effect; it has to come before the rows are read into
    // four-byte pixels.
    png_read_update_info(png, info);
    // One buffer serves the whole corpus, so after the largest picture has been read no more
    // memory is needed.
    pixels.resize(std::size_t(picture.width) * picture.height * 4);
    rows.resize(picture.height);
    for (Uint32 y = 0; y < picture.height; ++y)
        rows[y] = pixels.data() + std::size_t(y) * picture.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

// libjpeg's simplest loop: scanlines in the file's own components.
bool _LibrarySmallJPEG(const sSmallPicture& picture, std::vector<Uint8>& pixels)
{
    FILE* file = std::fopen(picture.path.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // The output size and component count are valid only once decompression has started.
    pixels.resize(std::size_t(d.output_width) * d.output_height * d.output_components);
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = pixels.data() + std::size_t(d.output_scanline) * d.output_width *
                                           std::size_t(d.output_components);
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
    return true;
}

// The library's pixel as a 0xAARRGGBB word.
Uint32 _LibraryWord(bool png, const sSmallPicture& picture, const std::vector<Uint8>& pixels,
                    Uint32 x, Uint32 y)
{
    const std::size_t at = std::size_t(y) * picture.width + x;
    if (png)
    {
        Uint32 word;
        // On a little-endian machine the bytes blue, green, red, alpha read as one word give
        // 0xAARRGGBB.
        std::memcpy(&word, pixels.data() + at * 4, 4);
        return word;
    }
    // The multiplication copies the grey value into all three colours: 0x40 gives 0x404040.
    if (picture.kind == 1)
        return 0xFF000000u | pixels[at] * 0x010101u;
    return 0xFF000000u | Uint32(pixels[at * 3]) << 16 | Uint32(pixels[at * 3 + 1]) << 8 |
           pixels[at * 3 + 2];
}

void BM_SmallPicturesVersusLibrary(benchmark::State& state)
{
    const bool png = state.range(0) != 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vh_bench_small_" + std::to_string(getpid()) + (png ? "_png" : "_jpg"));
    std::filesystem::create_directories(folder);
    const std::vector<sSmallPicture> corpus = _SmallCorpus(png, folder.string());
    KWSetImageBitmapMaker(&_MakeBitmap);
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    std::vector<Uint8> reference;
    std::vector<png_bytep> rows;
    const auto library = [&](const sSmallPicture& picture)
    {
        return png ? _LibrarySmallPNG(picture, reference, rows)
                   : _LibrarySmallJPEG(picture, reference);
    };
    // Every picture reads to the library's pixels, checked once outside the timing.
    std::string failed;
    for (const sSmallPicture& picture : corpus)
    {
        cKWRefPtr<cIKWBitmap> bitmap;
        // The library reads first and fills the shared reference buffer, which the comparison
        // below uses before the next picture replaces it.
        if (!library(picture) || !io->ReadFromPathNew(cPXString(picture.path.c_str()),
                                                      bitmap.AsOutParam(), kKWPixelFormat_A8R8G8B8))
            failed = "not read: " + picture.path;
        // Both loops also stop on a failure, so a picture that could not be read is not compared
        // and the first difference keeps its message.
        for (Uint32 y = 0; failed.empty() && y < picture.height; ++y)
            for (Uint32 x = 0; failed.empty() && x < picture.width; ++x)
                if (bitmap->GetPixel(x, y) != _LibraryWord(png, picture, reference, x, y))
                    failed = "the pixels differ from the library's: " + picture.path;
        if (!failed.empty())
            break;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state)
    {
        // The error is raised inside the loop and not by an early return, so the code after it
        // still removes the folder and resets the bitmap maker.
        if (!failed.empty())
        {
            state.SkipWithError(failed.c_str());
            break;
        }
        // The clock runs once around the whole corpus, so its own cost does not weigh on the tiny
        // pictures.
        ours += _SecondsOf(
            [&]
            {
                for (const sSmallPicture& picture : corpus)
                {
                    cKWRefPtr<cIKWBitmap> bitmap;
                    benchmark::DoNotOptimize(io->ReadFromPathNew(cPXString(picture.path.c_str()),
                                                                 bitmap.AsOutParam(),
                                                                 kKWPixelFormat_A8R8G8B8));
                    benchmark::ClobberMemory();
                }
            });
        theirs += _SecondsOf(
            [&]
            {
                for (const sSmallPicture& picture : corpus)
                {
                    benchmark::DoNotOptimize(library(picture));
                    benchmark::ClobberMemory();
                }
            });
    }
    KWSetImageBitmapMaker(nullptr);
    std::filesystem::remove_all(folder);
    // Counts pictures, not pixels: 32 per iteration for PNG and 16 for JPEG.
    state.SetItemsProcessed(state.iterations() * std::int64_t(corpus.size()));
    // Goals: PNG at most 1.3 times libpng's, JPEG at most 2.4 times libjpeg's.
    state.counters["ratio_to_library"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace

// Thirty-two small PNGs of the four colour types and sixteen small JPEGs, colour and grey.
BENCHMARK(BM_SmallPicturesVersusLibrary)
    ->ArgNames({"png"})
    ->Args({1})
    ->Args({0})
    ->Unit(benchmark::kMillisecond);

// A 1024 x 768 photo as an 8-bit RGBA PNG and as a quality-85 JPEG.
BENCHMARK(BM_PictureReadVersusLibrary)
    ->ArgNames({"png"})
    ->Args({1})
    ->Args({0})
    ->Unit(benchmark::kMillisecond);

// BMP and TGA into formats 5 and 8, and BMP dithered into format 7.
BENCHMARK(BM_DecodeVersusPlainLoop)
    ->ArgNames({"bmp", "format"})
    ->Args({1, kKWPixelFormat_R5G6B5})
    ->Args({1, kKWPixelFormat_X8R8G8B8})
    ->Args({0, kKWPixelFormat_R5G6B5})
    ->Args({0, kKWPixelFormat_X8R8G8B8})
    ->Args({1, kKWPixelFormat_Display})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
