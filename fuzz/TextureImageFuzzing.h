/*
 * Writes the starting inputs as raw container bytes, one file for each entry list in a fixed
 * table. Blocks are built in memory, serialised by MakeShapeContainer and saved under the given
 * root, and the first failure ends the run with false, leaving files already written in place.
 */
#pragma once

// The seeds of the texture image target: shape containers of the image codes, with mipmaps,
// palettes and several images.

#include "tests/render/ShapeContainerSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

inline bool WriteTextureImageSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "texture_image";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    sShapeBlock palette;
    palette.code = 0x2A;
    palette.width = 256;
    palette.height = 1;
    // 1024 bytes over 256 x 1 entries gives four bytes an entry.
    palette.data.assign(1024, 0x40);
    sShapeBlock other;
    other.code = 0x70;
    const sShapeBlock mipmapped = ShapeImage(0x7D, 8, 8, 3, 8);
    const std::vector<std::vector<sShapeEntry>> containers = {
        {{"dxt1", {ShapeImage(0x60, 16, 16, 2, 1, 4, 1)}}},
        {{"dxt3", {ShapeImage(0x61, 8, 8, 1, 2, 4)}}},
        {{"dxt5", {ShapeImage(0x62, 4, 4, 0, 2, 4)}}},
        {{"alph", {ShapeImage(0x64, 4, 2, 1, 2)}}},
        {{"lumi", {ShapeImage(0x7B, 4, 4, 0, 2), other, palette}}},
        {{"rgba", {mipmapped}}, {"rgb2", {mipmapped}}},
        {{"4444", {ShapeImage(0x6D, 6, 4, 2, 4)}}},
        {{"rgb8", {ShapeImage(0x7F, 2, 2, 0, 6)}}},
    };
    int index = 0;
    for (const std::vector<sShapeEntry>& entries : containers)
    {
        const std::vector<Uint8> bytes = MakeShapeContainer(entries);
        // The number is the list's position, shape0 to shape7, so a container inserted in the
        // middle renames those after it.
        std::ofstream file(folder / ("shape" + std::to_string(index++)), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
            return false;
    }
    return true;
}
