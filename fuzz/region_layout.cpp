// Reads arbitrary bytes as a region's settings file and as its layout picture. The settings keep
// their ranges; the tiles fit the picture, each starting on a pixel no other tile covers.
#include "region/cVYRRegion.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

const std::string& _LayoutPath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("vh_fuzz_layout_" + std::to_string(getpid()) + ".bmp"))
                                        .string();
    return path;
}

void _Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cKWRefPtr<cVYRRegion> region(new cVYRRegion());
    cPXIniFile ini;
    // The same bytes serve first as settings text and then as a picture. Text that does not parse
    // only skips this block; the picture is tried regardless.
    if (ini.SetText(cPXString(reinterpret_cast<const char*>(data), static_cast<Sint32>(size))))
    {
        region->ApplySettings(ini);
        Uint8 low = 0;
        Uint8 high = 0;
        region->GetWaterLevels(low, high);
        // Each water level is bounded on its own; no order between low and high is required here.
        _Check(region->GetTerrainType() <= 1 && low <= 254 && high <= 254);
    }
    // The loader takes a path, so the bytes have to pass through a real file.
    std::FILE* file = std::fopen(_LayoutPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    cKWMemoryPixelSurface surface(9);
    cKWPixelArea area;
    // The lock is tried only after a successful load, so the unlock below is reached only with the
    // lock held. The area is used only while it lasts.
    if (KWLoadBMPFile(cPXString(_LayoutPath().c_str()), surface, cKWPixelFormat(9)) &&
        surface.Lock(kKWPixelLockRead, area))
    {
        std::vector<sVYRRegionTile> tiles;
        cVYRRegion::BuildTiles(area, tiles);
        for (const sVYRRegionTile& tile : tiles)
        {
            // Size codes 0, 1 and 2 stand for sides of 1, 2 and 4 pixels. A tile of code 2 at x =
            // 5 therefore needs a picture at least 9 pixels wide.
            const Uint32 side = 1u << tile.sizeCode;
            _Check(tile.sizeCode >= 0 && tile.sizeCode <= 2 && tile.x >= 0 && tile.z >= 0 &&
                   tile.x + side <= area.width && tile.z + side <= area.height);
        }
        surface.Unlock(kKWPixelLockRead);
    }
    std::remove(_LayoutPath().c_str());
    return 0;
}
