// Reads arbitrary bytes as a Windows bitmap record and as a bitmap file into every kind of
// surface; whatever decodes has the size its header states.
#include "fuzz/ImageFuzzing.h"
#include "resdb/KWImageBytes.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "util/cPXString.h"

#include <cstdio>
#include <unistd.h>

namespace
{

// Feeds the same bytes to the record decoder, once for each of four pixel formats, and then to the
// file loader by way of a temporary file. This path is built once and carries the process id, so
// fuzzing processes running side by side do not overwrite each other's file. If the file cannot be
// opened, the loader's half is skipped.
const std::string& _Path()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_bmp_" + std::to_string(getpid()) + ".bmp"))
                                        .string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWDitherScratch scratch;
    for (Uint32 code : {kKWPixelFormat_A8R8G8B8, kKWPixelFormat_R5G6B5, kKWPixelFormat_Display,
                        kKWPixelFormat_A8})
    {
        cKWMemoryPixelSurface surface(kKWPixelFormat_A4R4G4B4);
        // The size test must come before the two header reads: 54 bytes are the 14-byte file
        // header plus the 40-byte info header, and width and height lie at offsets 18 and 22.
        if (KWDecodeBMPRecord(*FuzzImageRecord(data, size), surface, cKWPixelFormat(code), scratch))
            FuzzImageCheck(surface.IsCreated() && !surface.IsLocked() && size >= 54 &&
                           surface.GetArea().width == KWGetLe32(data + 18) &&
                           surface.GetArea().height == KWGetLe32(data + 22));
    }
    if (std::FILE* file = std::fopen(_Path().c_str(), "wb"))
    {
        std::fwrite(data, 1, size, file);
        // Closing flushes the buffered bytes, so the loader sees the whole input.
        std::fclose(file);
        cKWMemoryPixelSurface surface;
        if (KWLoadBMPFile(cPXString(_Path().c_str()), surface,
                          cKWPixelFormat(kKWPixelFormat_A4R4G4B4)))
            FuzzImageCheck(surface.IsCreated() && !surface.IsLocked());
        std::remove(_Path().c_str());
    }
    return 0;
}
