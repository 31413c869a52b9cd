/*
 * Builds small BMP, TGA, image-record and cursor files and stores them by target, and gives the
 * targets their aborting check and their record over the input. WriteImageSeeds sets only the
 * sample fields that matter for each picture, has the ImageSamples makers turn them into bytes,
 * and stores these through _WriteImageSeed, which the codec seeds use as well.
 */
#pragma once

// What the image, bitmap and cursor record targets and their seeds share: a record over the
// input bytes, a check that aborts, and the seed pictures.

#include "tests/resdb/ImageSamples.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline void FuzzImageCheck(bool condition)
{
    // Unlike assert, this also stops the run when NDEBUG is defined.
    if (!condition)
        std::abort();
}

inline cKWRefPtr<cTestRecord> FuzzImageRecord(const Uint8* data, size_t size)
{
    // The record gets its own copy of the input, under one fixed key.
    return new cTestRecord(cKWPersistResourceKey(0x856ddbac, 1, 2), nullptr, true,
                           cBytes(data, data + size));
}

inline bool _WriteImageSeed(const std::filesystem::path& folder, const std::string& name,
                            const ImageSamples::cBytes& bytes)
{
    // Replaces an existing file but does not create the folder, so the folders must be made first.
    // If the open fails, the write does nothing and the result is false.
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// Writes the seeds of the image targets into <root>/<target>/.
inline bool WriteImageSeeds(const std::filesystem::path& root)
{
    using namespace ImageSamples;
    std::error_code error;
    for (const char* target :
         {"image_bmp", "image_tga", "image_record", "cursor_record", "codec_bmp", "codec_tga"})
        std::filesystem::create_directories(root / target, error);
    if (error)
        return false;

    cBytes palette;
    // Four bytes an entry, 1024 in all; the third wraps, so entry 37 holds 259 - 256 = 3.
    for (Uint32 i = 0; i < 256; ++i)
        palette.insert(palette.end(), {Uint8(i), Uint8(255 - i), Uint8(i * 7), 0});
    sBMP trueColor;
    trueColor.width = 3;
    trueColor.height = 2;
    trueColor.data = Rows24({{0xFF0000, 0x00FF00, 0x0000FF}, {0x123456, 0xFFFFFF, 0}});
    sBMP indexed;
    indexed.width = 5;
    indexed.bits = 8;
    indexed.palette = palette;
    // Five indices, then three zeros, as BMP rows end on a four-byte boundary.
    indexed.data = {1, 2, 3, 4, 5, 0, 0, 0};
    sBMP nibbles;
    nibbles.width = 3;
    nibbles.bits = 4;
    nibbles.palette.assign(palette.begin(), palette.begin() + 64);
    // Two pixels a byte, high half first: indices 1, 2, 3, an unused half, then two bytes of
    // padding.
    nibbles.data = {0x12, 0x30, 0, 0};
    sBMP runs;
    runs.width = 6;
    runs.height = 3;
    runs.bits = 8;
    runs.compression = 1;
    runs.palette = palette;
    // Run-length codes: two pixels of 9, end of line, three literal pixels 4, 5, 6 with a padding
    // byte, a move by one column and one row to column 4 of the last row, two pixels of 8 that end
    // exactly at width 6, end of picture.
    runs.data = {2, 9, 0, 0, 0, 3, 4, 5, 6, 0, 0, 2, 1, 1, 2, 8, 0, 1};
    sTGA plain;
    plain.width = 2;
    plain.height = 2;
    plain.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    sTGA packets;
    packets.type = 10;
    packets.width = 4;
    packets.depth = 32;
    packets.descriptor = 0x28;
    // 0x82 repeats the next four-byte pixel three times, and 0x00 brings one literal pixel,
    // together the width of 4. The 0x80 is the first pixel's last byte, not a packet head.
    packets.data = {0x82, 1, 2, 3, 0x80, 0x00, 4, 5, 6, 7};
    sTGA sixteen;
    sixteen.width = 2;
    sixteen.depth = 16;
    sixteen.descriptor = 1;
    // Little-endian words 0x801F and 0x03E0: full blue with the attribute bit set, then full green
    // without it.
    sixteen.data = {0x1F, 0x80, 0xE0, 0x03};

    cBytes argb;
    for (Uint32 word : {0x856ddbacu, 2u, 1u, 0xFF00F800u, 0x1Fu})
        PutLe32(argb, word);
    cBytes raw;
    for (Uint32 word : {1u, 8u, 2u, 1u, 5u, 0x1234u, 0xF800u})
        PutLe32(raw, word);
    sCursor cursor;
    for (Uint32 row = 0; row < 32; ++row)
        cursor.colorMask[row * 4 + row / 8] = Uint8(0x80 >> (row % 8));
    cursor.transparencyMask[3] = 0xF0;
    sCursor icon;
    icon.kind = 1;
    sCursor colorful;
    colorful.colors = 16;

    // The picture library's codecs read the same files as the record decoders.
    for (const char* target : {"image_bmp", "codec_bmp"})
        if (!_WriteImageSeed(root / target, "truecolor", MakeBMP(trueColor)) ||
            !_WriteImageSeed(root / target, "indexed", MakeBMP(indexed)) ||
            !_WriteImageSeed(root / target, "nibbles", MakeBMP(nibbles)) ||
            !_WriteImageSeed(root / target, "runs", MakeBMP(runs)))
            return false;
    for (const char* target : {"image_tga", "codec_tga"})
        if (!_WriteImageSeed(root / target, "plain", MakeTGA(plain)) ||
            !_WriteImageSeed(root / target, "packets", MakeTGA(packets)) ||
            !_WriteImageSeed(root / target, "sixteen", MakeTGA(sixteen)))
            return false;
    return _WriteImageSeed(root / "image_record", "argb", argb) &&
           _WriteImageSeed(root / "image_record", "raw", raw) &&
           _WriteImageSeed(root / "image_record", "bmp", MakeBMP(indexed)) &&
           _WriteImageSeed(root / "cursor_record", "cursor", MakeCursor(cursor)) &&
           _WriteImageSeed(root / "cursor_record", "icon", MakeCursor(icon)) &&
           _WriteImageSeed(root / "cursor_record", "colorful", MakeCursor(colorful));
}
