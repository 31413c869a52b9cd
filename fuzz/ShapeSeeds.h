/*
 * Makes small pictures, encodes them with the shape codec into memory and writes each encoded file
 * under its seed name. The picture makers pair an info record with pixels that fit it, and
 * _ShapeSeedFile turns a list of such pairs into bytes. _ShapeSeedScan rewraps the output of that
 * writer by hand. An empty byte vector means failure at each of these steps, and WriteShapeSeeds
 * checks for it just before writing, after all the seeds have been built.
 */
#pragma once

// The seeds of the shape-file codec target, made by our own writer: small pictures with levels,
// shared and own palettes, every compression kind, a cube map, two-name mode, a swizzled record,
// and a scan-mode container around written records.

#include "image/pixmet/shape/PixmetShape.h"
#include "tests/image/PixmetSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The pixel bytes must fill width times height at the info's bits per pixel, because the writer
// gets only a pointer to them and a row length.
struct sShapeSeedImage
{
    PixmetImageInfo info;
    std::vector<Uint8> pixels;
};

inline sShapeSeedImage _ShapeSeedImage(Sint32 width, Sint32 height, Sint32 alpha, Uint32 flags,
                                       Sint32 packed, const char* name = "")
{
    sShapeSeedImage image{TestInfo(width, height, 32, alpha, 8, 8, 8), {}};
    image.info.variant = static_cast<Sint32>(flags);
    image.info.packed = packed;
    // A name longer than 63 characters is cut, and the terminating zero is kept.
    std::snprintf(image.info.name, 64, "%s", name);
    for (Sint32 i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {Uint8(i * 4), Uint8(i * 2), Uint8(255 - i), Uint8(128 + i)});
    return image;
}

inline sShapeSeedImage _ShapeSeedIndexed(Uint32 flags)
{
    sShapeSeedImage image{TestInfo(8, 4, 8, 0, 8, 8, 8), {}};
    image.info.variant = static_cast<Sint32>(flags);
    image.info.paletteCount = 16;
    // The multiplier steps three bytes at once without carrying between them: entry 15 is
    // 0xFFF0E10F.
    for (Uint32 i = 0; i < 16; ++i)
        image.info.palette[i] = 0xFF000000 | i * 0x100F01u;
    // One byte for each of the 8 x 4 pixels; the remainder keeps every index inside the 16 palette
    // entries and uses each twice.
    for (Uint8 i = 0; i < 32; ++i)
        image.pixels.push_back(i % 16);
    return image;
}

inline std::vector<Uint8> _ShapeSeedFile(std::vector<sShapeSeedImage> images)
{
    // Selecting the codec names no file, so the choice is shared by the library's users. The lock
    // is held from there until the file is closed, so that others who take it cannot change the
    // codec in between.
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(
        new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
    PixmetSelectCodec(kPixmetCodecShape);
    PixmetFile* file = nullptr;
    if (!PixmetOpenWrite(&file, stream.get(), nullptr, static_cast<int>(images.size())))
        return {};
    bool written = true;
    // The write stands before the flag in the condition, so an earlier failure does not skip the
    // remaining pictures. The close below is ordered likewise and runs even after a failed write.
    for (sShapeSeedImage& image : images)
        written = PixmetWrite(file, &image.info, image.pixels.data(),
                              image.info.width * image.info.bitsPerPixel / 8) &&
                  written;
    written = PixmetCloseWrite(file) && written;
    return written ? stream->mBytes : std::vector<Uint8>{};
}

// The first record of a written file inside a scan-mode container, once as an "FNTF" block and
// once as an "SHPI" block.
inline std::vector<Uint8> _ShapeSeedScan(const std::vector<Uint8>& written)
{
    // The four-byte offset read at 20 needs at least 24 bytes. This also passes on the empty
    // result of a failed write.
    if (written.size() < 24)
        return {};
    const Uint32 at = PixmetShapeReadInt(written.data() + 20, 4);
    if (at >= written.size())
        return {};
    // The copy runs to the end of the file, so it is a single record only when the file holds one
    // picture.
    const std::vector<Uint8> record(written.begin() + at, written.end());
    std::vector<Uint8> out = {'F', 'N', 'T', 'F'};
    // Each block's length counts its own header. A record of 80 bytes gives a first block of 32 +
    // 80 = 112, then a second of 8 + 80 = 88 starting at 112; the 16 zeros at the end belong to
    // neither.
    TestPut32(out, static_cast<Uint32>(32 + record.size()));
    out.resize(28, 0);
    TestPut32(out, 32);
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), {'S', 'H', 'P', 'I'});
    TestPut32(out, static_cast<Uint32>(8 + record.size()));
    out.insert(out.end(), record.begin(), record.end());
    out.resize(out.size() + 16, 0);
    return out;
}

inline bool WriteShapeSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "codec_fsh";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    std::vector<std::pair<std::string, std::vector<Uint8>>> seeds;
    // Each level halves the size of the one before, and its name adds the level number to the base
    // name.
    seeds.push_back({"levels", _ShapeSeedFile({_ShapeSeedImage(8, 8, 8, 0, 0, "tex"),
                                               _ShapeSeedImage(4, 4, 8, 0, 0, "tex_mm01"),
                                               _ShapeSeedImage(2, 2, 8, 0, 0, "tex_mm02")})});
    seeds.push_back({"palettes", _ShapeSeedFile({_ShapeSeedIndexed(kPixmetShapeTwoNames),
                                                 _ShapeSeedIndexed(kPixmetShapeNoPalette)})});
    // Kind 4 is written without alpha bits, the other three with 8.
    for (Sint32 packed : {2, 3, 4, 5})
        seeds.push_back({"packed" + std::to_string(packed),
                         _ShapeSeedFile({_ShapeSeedImage(16, 16, packed == 4 ? 0 : 8, 0, packed)})});
    // Flat pixels, which the LZ payload does shrink.
    sShapeSeedImage flat = _ShapeSeedImage(16, 16, 8, 0, 2);
    std::fill(flat.pixels.begin(), flat.pixels.end(), Uint8{0x5A});
    seeds.push_back({"lz", _ShapeSeedFile({flat})});
    seeds.push_back({"block_stream",
                     _ShapeSeedFile({_ShapeSeedImage(8, 8, 0, kPixmetShapeBlockStream, 3)})});
    // Each height is six times the width, so the six square faces are stacked: 2 x 2 faces first,
    // then 1 x 1 faces for the next level.
    seeds.push_back({"cube", _ShapeSeedFile({_ShapeSeedImage(2, 12, 8, kPixmetShapeCubeMap, 0, "sky"),
                                             _ShapeSeedImage(1, 6, 8, kPixmetShapeCubeMap, 0, "sky_mm01")})});
    seeds.push_back({"swizzled", _ShapeSeedFile({_ShapeSeedImage(8, 4, 8, kPixmetShapeSwizzle, 0)})});
    seeds.push_back({"scan", _ShapeSeedScan(_ShapeSeedFile({_ShapeSeedImage(4, 4, 8, 0, 0)}))});
    // Seed names serve as file names and so must differ, or a later seed would overwrite an
    // earlier one.
    for (const auto& seed : seeds)
    {
        if (seed.second.empty())
            return false;
        std::ofstream file(folder / seed.first, std::ios::binary);
        file.write(reinterpret_cast<const char*>(seed.second.data()),
                   std::streamsize(seed.second.size()));
        if (!file)
            return false;
    }
    return true;
}
