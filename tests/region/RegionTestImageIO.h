/*
 * Serves pictures to region tests from small files or from a map in memory, and writes bitmaps
 * back in the same file form. A read notes its path and options, probes whether the file is
 * locked, checks the header and copies the pixels into a new bitmap that the caller must release.
 * A write encodes the locked pixels before it opens the target file. The public fields record what
 * was asked, supply the resource pictures and can make writes fail.
 */
#pragma once

// An image reader and writer for the region's tests, whose picture files are of a form of their
// own: "VHTI", the width and height as 32-bit words and the 32-bit pixels row by row. The reader
// takes only as many pixels as the header promises and the file holds.

#include "gfx/2d/cKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "platform/PlatformFile.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/image/ImageIOStandIn.h"
#include "util/PXPath.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Creating one installs the bitmap maker for the whole program and destroying it clears the maker,
// so two should not be alive together: the first to go would leave the other without one.
class cRegionTestImageIO final : public cImageIOStandIn
{
public:
    // The region makes its bitmaps through the image bitmap maker, which the graphics system
    // installs in the game.
    cRegionTestImageIO() { KWSetImageBitmapMaker(&MakeBitmap); }
    ~cRegionTestImageIO() { KWSetImageBitmapMaker(nullptr); }

    static bool MakeBitmap(cIKWBitmap** out)
    {
        // The smart pointer drops its reference on return; the one that QueryInterface hands out
        // keeps the bitmap alive for the caller.
        const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
        return made && made->QueryInterface(kKWBitmapIID, reinterpret_cast<void**>(out));
    }

    bool ReadFromPathNew(const cPXString& path, cIKWBitmap** out, Uint32 format) override
    {
        // Noted before the file is touched, so failed reads are listed too.
        readPaths.push_back(path.str());
        lastReadOptions = format;
        // A file another holds cannot be locked here.
        if (const int file =
                PlatformOpenFile(PXToSystemPath(path.view()).c_str(), kPlatformOpenRead);
            file >= 0)
        {
            // Adds 1 when the lock is refused, that is, when someone holds the file during the
            // read. A missing file gives a negative descriptor and skips the probe.
            heldWhileRead += !PlatformLockFile(file, false);
            PlatformCloseFile(file);
        }
        *out = nullptr;
        std::ifstream in(PXToSystemPath(path.view()), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // Twelve bytes are the tag and the two sizes. A file that cannot be opened yields an empty
        // string and fails here as well.
        if (bytes.size() < 12 || bytes.compare(0, 4, "VHTI") != 0)
            return false;
        Uint32 size[2];
        std::memcpy(size, bytes.data() + 4, 8);
        // Dividing instead of multiplying width by height avoids an overflow with huge sizes: 24
        // pixel bytes at width 3 give 24 / 4 / 3 = 2 full rows. The zero tests come first because
        // width is a divisor.
        if (size[0] == 0 || size[1] == 0 ||
            (bytes.size() - 12) / 4 / size[0] < size[1])
            return false;
        cIKWBitmap* bitmap = nullptr;
        if (!MakeBitmap(&bitmap))
            return false;
        cKWBitmapPixelSurface image(*bitmap);
        cKWPixelArea area;
        if (!image.Create(size[0], size[1], cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
            !image.Lock(kKWPixelLockWrite, area))
        {
            // The bitmap still belongs to this function here, so it is released before the failure
            // is reported.
            bitmap->Release();
            return false;
        }
        const char* pixel = bytes.data() + 12;
        for (Uint32 y = 0; y < size[1]; ++y)
            for (Uint32 x = 0; x < size[0]; ++x, pixel += 4)
            {
                Uint32 value;
                // Copied bytewise because the pixel need not be aligned; the byte order is the
                // machine's own, as in Encode.
                std::memcpy(&value, pixel, 4);
                area.SetPixel(x, y, value);
            }
        image.Unlock(kKWPixelLockWrite);
        *out = bitmap;
        return true;
    }

    bool WriteToPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 quality) override
    {
        lastWriteQuality = quality;
        cKWPixelArea area;
        cKWBitmapPixelSurface image(*bitmap);
        // With failWrites set the lock is not even tried, and a file already at the path keeps its
        // content.
        if (failWrites || !image.Lock(kKWPixelLockRead, area))
            return false;
        std::string bytes = Encode(area);
        image.Unlock(kKWPixelLockRead);
        std::ofstream outFile(PXToSystemPath(path.view()), std::ios::binary | std::ios::trunc);
        outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also false when the file could not be opened, since the write then fails on the stream.
        return static_cast<bool>(outFile);
    }

    // Pictures by instance, 32-bit words row by row, for callers that read resources.
    bool ReadFromResourceNew(const cKWPersistResourceKey& key, Uint32, cIKWBitmap** out,
                             Uint32) override
    {
        *out = nullptr;
        // Pictures are told apart by the key's instance alone; its other parts are ignored.
        const auto found = resources.find(key.instance);
        cIKWBitmap* bitmap = nullptr;
        if (found == resources.end() || !MakeBitmap(&bitmap))
            return false;
        const auto& [width, pixels] = found->second;
        // The width must not be 0. Pixels short of a full row are dropped: 7 at width 3 make 2
        // rows.
        const Uint32 height = static_cast<Uint32>(pixels.size()) / width;
        bitmap->Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8));
        for (Uint32 y = 0; y < height; ++y)
            for (Uint32 x = 0; x < width; ++x)
                bitmap->SetPixel(x, y, pixels[y * width + x]);
        *out = bitmap;
        return true;
    }
    // Instance to a pair of width and pixels.
    std::map<Uint32, std::pair<Uint32, std::vector<Uint32>>> resources;

    // Asks the area for one pixel at a time, so the bytes do not depend on how its rows lie in
    // memory. A 2 by 2 picture takes 12 + 16 = 28 bytes.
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
    size_t heldWhileRead = 0;
    Uint32 lastReadOptions = 0;
    Uint32 lastWriteQuality = 0;
    bool failWrites = false;
};
