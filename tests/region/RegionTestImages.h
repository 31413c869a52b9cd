/*
 * Builds small A8R8G8B8 pictures for the region tests and reads them back as rows of numbers. The
 * makers create a memory surface and fill it under a write lock; the readers copy it out under a
 * read lock, so neither leaves the surface locked for the code under test.
 */
#pragma once

// In-memory 32-bit pictures for the region's tests: made from a rule or from rows, and read back.

#include "region/screen/VYRRegionTileImages.h"
#include "resdb/cKWMemoryPixelSurface.h"

#include <functional>
#include <memory>
#include <vector>

using RegionTestRows = std::vector<std::vector<Uint32>>;

// False when the image cannot be made; every row as long as the first.
inline bool FillRegionTestImage(cKWMemoryPixelSurface& image, Uint32 width, Uint32 height,
                                const std::function<Uint32(Uint32, Uint32)>& rule)
{
    cKWPixelArea area;
    if (!image.Create(width, height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
        !image.Lock(kKWPixelLockWrite, area))
        return false;
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            area.SetPixel(x, y, rule(x, y));
    image.Unlock(kKWPixelLockWrite);
    return true;
}

inline bool FillRegionTestImage(cKWMemoryPixelSurface& image, const RegionTestRows& rows)
{
    // Needs at least one row, since the first sets the width: three rows of two values make a
    // picture 2 wide and 3 high.
    return FillRegionTestImage(image, static_cast<Uint32>(rows[0].size()),
                               static_cast<Uint32>(rows.size()),
                               [&](Uint32 x, Uint32 y) { return rows[y][x]; });
}

inline std::shared_ptr<cIKWPixelSurface>
MakeRegionTestImage(Uint32 width, Uint32 height, const std::function<Uint32(Uint32, Uint32)>& rule)
{
    auto image = std::make_shared<cKWMemoryPixelSurface>();
    // A failed fill becomes a null pointer, which the caller can test.
    return FillRegionTestImage(*image, width, height, rule) ? image : nullptr;
}

inline std::shared_ptr<cIKWPixelSurface> MakeRegionTestImage(const RegionTestRows& rows)
{
    auto image = std::make_shared<cKWMemoryPixelSurface>();
    return FillRegionTestImage(*image, rows) ? image : nullptr;
}

// Empty when the image cannot be read.
inline RegionTestRows RegionTestImageRows(cIKWPixelSurface& image)
{
    cKWPixelArea area;
    RegionTestRows rows;
    if (!image.Lock(kKWPixelLockRead, area))
        return rows;
    for (Uint32 y = 0; y < area.height; ++y)
    {
        rows.emplace_back();
        for (Uint32 x = 0; x < area.width; ++x)
            rows.back().push_back(area.GetPixel(x, y));
    }
    image.Unlock(kKWPixelLockRead);
    return rows;
}

inline Uint32 RegionTestPixel(cIKWPixelSurface& image, Uint32 x, Uint32 y)
{
    const RegionTestRows rows = RegionTestImageRows(image);
    // The marker value stands for a position outside the picture and for a picture that cannot be
    // locked, so no expected pixel should equal it.
    return y < rows.size() && x < rows[y].size() ? rows[y][x] : 0xDEADBEEF;
}

inline const VYRImageMaker& RegionTestImageMaker()
{
    // Built on the first call and kept until the program ends, so a reference at namespace scope
    // can bind to it during start-up.
    static const VYRImageMaker maker = [] { return std::make_shared<cKWMemoryPixelSurface>(); };
    return maker;
}
