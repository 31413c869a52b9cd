/*
 * Makes small pictures in memory, encodes them as PNG, JPEG and GIF, and stores each as a file in
 * its codec's folder under the given root. WriteCodecSeeds drives it all: it describes the
 * pictures, lets TestWritePicture encode the plain ones and passes the bytes to _WriteImageSeed.
 * The 16-bit PNGs come straight from libpng, and the animation from a series of Pixmet writes into
 * one memory stream.
 */
#pragma once

// The seeds of the picture library's codec targets, made by our own writers: small pictures in
// the forms the readers must handle, and cut copies of them.

#include "fuzz/ImageFuzzing.h"
#include "tests/image/PixmetSupport.h"

#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

inline void _AppendSeedBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<Uint8>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Must be passed although it does nothing: given a null flush function, libpng uses its own, which
// takes the io pointer for a FILE, and here that pointer is a vector.
inline void _NoSeedFlush(png_structp) {}

// A 16-bit RGB picture, interlaced or not, made by libpng directly: our writer stores 8 bits.
inline void _MakeDeepPNG(bool interlaced, std::vector<Uint8>* out, png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The jump skips destructors, so this function
    // holds plain pointers only, while the caller owns the rows and the output. Both pointers are
    // set before setjmp and are therefore still valid in the error branch.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return;
    }
    png_set_write_fn(png, out, _AppendSeedBytes, _NoSeedFlush);
    png_set_IHDR(png, info, 12, 10, 16, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Runs all seven Adam7 passes itself when interlacing is on, so the rows are passed whole in
    // both cases.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

inline std::vector<Uint8> _DeepPNG(bool interlaced)
{
    // Ten rows of 12 pixels, each of three two-byte samples, so 72 bytes a row. These sizes must
    // match the header set in _MakeDeepPNG, because libpng reads the rows by that header.
    std::vector<std::vector<png_byte>> rows(10, std::vector<png_byte>(12 * 6));
    std::vector<png_bytep> pointers;
    for (std::size_t y = 0; y < rows.size(); ++y)
    {
        for (std::size_t i = 0; i < rows[y].size(); ++i)
            rows[y][i] = static_cast<png_byte>(y * 31 + i * 7);
        pointers.push_back(rows[y].data());
    }
    std::vector<Uint8> out;
    _MakeDeepPNG(interlaced, &out, pointers.data());
    return out;
}

// Row by row from the top. Products above 255 lose their high bits or spill into the next byte: at
// x = 7, y = 0 the top byte is 280 - 256 = 24, giving 0x188C0000.
inline std::vector<Uint32> _SeedPixels(Sint32 width, Sint32 height)
{
    std::vector<Uint32> out;
    for (Sint32 y = 0; y < height; ++y)
        for (Sint32 x = 0; x < width; ++x)
            out.push_back(Uint32(x * 40) << 24 | Uint32(x * 20) << 16 | Uint32(y * 25) << 8 |
                          Uint32(x * y));
    return out;
}

inline std::vector<Uint8> _Cut(std::vector<Uint8> bytes)
{
    // Rounds down: 100 bytes become 66, so the start of the file stays and its end is missing.
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

// Three frames of a small animation: the second shifted and transparent, the third larger.
inline std::vector<Uint8> _Animation()
{
    // Held until the function returns, since the codec choice is not tied to a file:
    // PixmetOpenWrite goes by whatever was selected last.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kPixmetCodecGIF);
    PixmetFile* file = nullptr;
    if (!PixmetOpenWrite(&file, stream.get(), nullptr, 0))
        return {};
    bool written = true;
    for (int frame = 0; frame < 3; ++frame)
    {
        const Sint32 side = frame == 2 ? 12 : 8;
        PixmetImageInfo info = TestInfo(side, side, 8, 8, 8, 8, 8);
        info.sourceDepth = 4;
        info.paletteCount = 16;
        // Entry 3 has a zero top byte and is the clear one. The product never reaches that byte:
        // entry 15 is 0xF0E10F below it.
        for (Uint32 i = 0; i < 16; ++i)
            info.palette[i] = (i == 3 ? 0u : 0xFF000000u) | i * 0x100F01u;
        info.frameRate = 10;
        info.positionX = frame == 1 ? 3 : 0;
        std::vector<Uint8> pixels;
        // The step grows with the frame (0, 1, 2, then 0, 2, 4, then 0, 3, 6), so the frames
        // differ, and the remainder keeps each index inside the 16 entries.
        for (Sint32 i = 0; i < side * side; ++i)
            pixels.push_back(static_cast<Uint8>((i * (frame + 1)) % 16));
        written = written && PixmetWrite(file, &info, pixels.data(), side);
    }
    // The close stands first so that it also runs after a failed write; the other way round, &&
    // would skip it.
    written = PixmetCloseWrite(file) && written;
    return written ? stream->mBytes : std::vector<Uint8>{};
}

inline bool WriteCodecSeeds(const std::filesystem::path& root)
{
    std::error_code error;
    for (const char* target : {"codec_png", "codec_jpeg", "codec_gif"})
        std::filesystem::create_directories(root / target, error);
    if (error)
        return false;
    PixmetImageInfo grey = TestInfo(16, 12, 8, 0, 8, 8, 8);
    grey.paletteCount = 256;
    for (Uint32 i = 0; i < 256; ++i)
        grey.palette[i] = 0xFF000000 | i * 0x010101u;
    PixmetImageInfo palette = TestInfo(16, 12, 8, 8, 8, 8, 8);
    palette.paletteCount = 16;
    // The top byte rises with the index, so the entries differ in it too: entry 0 is 0x000000FF
    // and entry 2 is 0x202000DF.
    for (Uint32 i = 0; i < 16; ++i)
        palette.palette[i] = (i * 16) << 24 | (i * 16) << 16 | (255 - i * 16);
    std::vector<Uint32> indices;
    // One index per word. At a width of 16 every row runs from 0 to 15, which fits both the
    // 16-entry palette and the 256 greys.
    for (Uint32 i = 0; i < 16 * 12; ++i)
        indices.push_back(i % 16);
    PixmetImageInfo rgba = TestInfo(16, 12, 32, 8, 8, 8, 8);
    rgba.resolution = 72;
    PixmetImageInfo argb = TestInfo(16, 12, 32, 8, 8, 8, 8);
    argb.variant = 1;
    const std::vector<Uint32> pixels = _SeedPixels(16, 12);
    const std::vector<Uint8> png = TestWritePicture(kPixmetCodecPNG, rgba, pixels);
    const std::vector<Uint8> jpeg =
        TestWritePicture(kPixmetCodecJPEG, TestInfo(16, 12, 32, 0, 8, 8, 8), pixels);
    const std::filesystem::path pngs = root / "codec_png";
    const std::filesystem::path jpegs = root / "codec_jpeg";
    // Stops at the first seed that cannot be written; files stored before it stay.
    return _WriteImageSeed(pngs, "rgba", png) && _WriteImageSeed(pngs, "cut", _Cut(png)) &&
           _WriteImageSeed(pngs, "palette",
                           TestWritePicture(kPixmetCodecPNG, palette, indices)) &&
           _WriteImageSeed(pngs, "grey", TestWritePicture(kPixmetCodecPNG, grey, indices)) &&
           _WriteImageSeed(pngs, "deep", _DeepPNG(false)) &&
           _WriteImageSeed(pngs, "interlaced", _DeepPNG(true)) &&
           _WriteImageSeed(jpegs, "rgb", jpeg) && _WriteImageSeed(jpegs, "cut", _Cut(jpeg)) &&
           _WriteImageSeed(jpegs, "grey", TestWritePicture(kPixmetCodecJPEG, grey, indices)) &&
           _WriteImageSeed(jpegs, "argb", TestWritePicture(kPixmetCodecJPEG, argb, pixels)) &&
           _WriteImageSeed(root / "codec_gif", "animation", _Animation()) &&
           _WriteImageSeed(root / "codec_gif", "cut", _Cut(_Animation())) &&
           _WriteImageSeed(root / "codec_gif", "still",
                           TestWritePicture(kPixmetCodecGIF, palette, indices));
}
