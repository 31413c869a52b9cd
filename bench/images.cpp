// Decoding 24-bit BMP and TGA records of 1024 x 1024 pixels into 16- and 32-bit surfaces, and
// the dither into format 7, against a plain per-pixel loop over the same bytes; and reading a
// photo-like PNG and JPEG file through the image IO against the libraries' own plain loops.
#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "image/pixmet/Pixmet.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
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

constexpr Uint32 kSide = 1024;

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
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<Uint8>(i * 2654435761u >> 13);
    return pixels;
}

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
    const Uint32 bytes = code == kKWPixelFormat_A8R8G8B8 || code == kKWPixelFormat_X8R8G8B8 ? 4 : 2;
    for (Uint32 y = 0; y < kSide; ++y)
    {
        const Uint8* in = rows + std::size_t(kSide - 1 - y) * kSide * 3;
        Uint8* o = out + std::size_t(y) * kSide * bytes;
        for (Uint32 x = 0; x < kSide; ++x, in += 3, o += bytes)
        {
            if (bytes == 4)
            {
                const Uint32 v = 0xFF000000u | Uint32(in[2]) << 16 | Uint32(in[1]) << 8 | in[0];
                std::memcpy(o, &v, 4);
            }
            else
            {
                const Uint16 v =
                    static_cast<Uint16>((in[2] >> 3) << 11 | (in[1] >> 2) << 5 | in[0] >> 3);
                std::memcpy(o, &v, 2);
            }
        }
    }
}

void BM_DecodeVersusPlainLoop(benchmark::State& state)
{
    const bool bmp = state.range(0) != 0;
    const Uint32 code = static_cast<Uint32>(state.range(1));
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
            const int noise = static_cast<int>(seed >> 28) - 8;
            for (int base : {static_cast<int>(x / 4), static_cast<int>(y / 3),
                             static_cast<int>((x + y) / 7)})
                rgba.push_back(static_cast<Uint8>(std::min(255, std::max(0, base + noise))));
            rgba.push_back(255);
        }
    return rgba;
}

void _AppendPNG(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<Uint8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void _NoFlush(png_structp) {}

// With libpng's default filters and level.
void _MakePNG(std::vector<png_bytep>* rows, std::vector<Uint8>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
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
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kPhotoWidth;
    c.image_height = kPhotoHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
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
    if (png_get_bit_depth(png, info) == 16)
        png_set_strip_16(png);
    if (png_get_bit_depth(png, info) < 8)
        png_set_packing(png);
    png_read_update_info(png, info);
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
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vh_bench_photo_" + std::to_string(getpid()) +
                               (png ? ".png" : ".jpg")))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    KWSetImageBitmapMaker(&_MakeBitmap);
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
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
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        PixmetSelectCodec(png ? kPixmetCodecPNG : kPixmetCodecJPEG);
        PixmetFile* opened = nullptr;
        PixmetImageInfo* info = PixmetOpen(&opened, file.get(), nullptr, 1) ? PixmetInfo(opened, 0)
                                                                            : nullptr;
        std::vector<Uint8> pixels(std::size_t(kPhotoWidth) * kPhotoHeight * 4);
        codecRead += _SecondsOf(
            [&]
            {
                benchmark::DoNotOptimize(
                    info && PixmetRead(opened, info, pixels.data(), kPhotoWidth * 4));
                benchmark::ClobberMemory();
            });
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
    state.counters["read_ratio_to_library"] = codecRead / theirs;
}

} // namespace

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
