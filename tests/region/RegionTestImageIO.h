#pragma once

// An image reader and writer for the region's tests, as the codecs are not there yet: a file is
// "VHTI", the width and height as 32-bit words and the 32-bit pixels row by row. The reader takes
// only as many pixels as the header promises and the file holds.

#include "image/cIKWImageIO.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "util/PXPath.h"
#include "util/cPXString.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class cRegionTestImageIO final : public cIKWImageIO
{
public:
    bool ReadImage(const cPXString& path, std::shared_ptr<cIKWPixelSurface>& out,
                   Uint32 options) override
    {
        readPaths.push_back(path.str());
        lastReadOptions = options;
        out.reset();
        std::ifstream in(PXToSystemPath(path.view()), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (bytes.size() < 12 || bytes.compare(0, 4, "VHTI") != 0)
            return false;
        Uint32 size[2];
        std::memcpy(size, bytes.data() + 4, 8);
        if (size[0] == 0 || size[1] == 0 ||
            (bytes.size() - 12) / 4 / size[0] < size[1])
            return false;
        auto image = std::make_shared<cKWMemoryPixelSurface>();
        cKWPixelArea area;
        if (!image->Create(size[0], size[1], cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
            !image->Lock(kKWPixelLockWrite, area))
            return false;
        const char* pixel = bytes.data() + 12;
        for (Uint32 y = 0; y < size[1]; ++y)
            for (Uint32 x = 0; x < size[0]; ++x, pixel += 4)
            {
                Uint32 value;
                std::memcpy(&value, pixel, 4);
                area.SetPixel(x, y, value);
            }
        image->Unlock(kKWPixelLockWrite);
        out = image;
        return true;
    }

    bool WriteImage(const cPXString& path, cIKWPixelSurface& image, Uint32 quality) override
    {
        lastWriteQuality = quality;
        cKWPixelArea area;
        if (failWrites || !image.Lock(kKWPixelLockRead, area))
            return false;
        std::string bytes = Encode(area);
        image.Unlock(kKWPixelLockRead);
        std::ofstream outFile(PXToSystemPath(path.view()), std::ios::binary | std::ios::trunc);
        outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(outFile);
    }

    static std::string Encode(const cKWPixelArea& area)
    {
        std::string bytes("VHTI");
        const Uint32 size[2] = {area.width, area.height};
        bytes.append(reinterpret_cast<const char*>(size), 8);
        for (Uint32 y = 0; y < area.height; ++y)
            for (Uint32 x = 0; x < area.width; ++x)
            {
                const Uint32 value = area.GetPixel(x, y);
                bytes.append(reinterpret_cast<const char*>(&value), 4);
            }
        return bytes;
    }

    std::vector<std::string> readPaths;
    Uint32 lastReadOptions = 0;
    Uint32 lastWriteQuality = 0;
    bool failWrites = false;
};
