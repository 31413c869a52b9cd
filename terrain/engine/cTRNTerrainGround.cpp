/*
 * Makes the starting ground of a city from a saved segment, a flat level or a height map.
 * CreateNewCityGround turns the pending city settings into a request, and CreateGround picks the
 * source and carries it out. Height maps from a surface or a file are first reduced to one grey
 * image, which ImportHeightmap stretches over the grid. That ground is then raised to the floor,
 * eroded and reconciled, in this order, before its height range is measured again.
 */
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRNewCitySettings.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "resdb/cIKWPixelSurface.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>

namespace
{

// The grey levels of a height map surface; false when its pixels cannot be read.
bool TRNReadGreySurface(cIKWPixelSurface& surface, sTRNGreyImage& out)
{
    cKWPixelArea area;
    if (!surface.IsCreated() || !surface.Lock(kKWPixelLockRead, area))
        return false;
    // From here the surface is locked, and the only way out passes the Unlock below; a new early
    // return would have to unlock as well.
    out.width = area.width;
    out.height = area.height;
    out.pixels.resize(static_cast<size_t>(area.width) * area.height);
    for (Uint32 z = 0; z < area.height; ++z)
        for (Uint32 x = 0; x < area.width; ++x)
            out.pixels[static_cast<size_t>(z) * area.width + x] =
                static_cast<Uint8>(area.GetPixel(x, z) & 0xFF);
    surface.Unlock(kKWPixelLockRead);
    return out.IsUsable();
}

} // namespace

void cTRNTerrain::CreateNewCityGround()
{
    sTRNNewGround ground;
    // The request holds only a pointer to this image, so it has to live until CreateGround
    // returns.
    sTRNGreyImage image;
    cIVYRApp* app = VYRGetCachedApp();
    cVYRNewCitySettings* settings = app ? app->GetNewCitySettings() : nullptr;
    if (settings && settings->GetPendingTerrain())
    {
        // A height map that cannot be read still makes heightmap ground, which the floor raises,
        // rather than silently becoming flat ground.
        TRNReadGreySurface(*settings->GetPendingTerrain(), image);
        ground.image = &image;
    }
    // The application gives no region ground level, so flat ground keeps its own.
    CreateGround(ground);
}

void cTRNTerrain::CreateGround(const sTRNNewGround& ground)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    // A segment takes precedence over everything else, and an image over a name.
    if (ground.segment)
    {
        ReadSegment(ground.segment);
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
    }
    else if (ground.name.empty() && !ground.image)
    {
        Float32 altitude = tunables.flatGroundAltitude;
        // The region's level is in height map steps, so it gets the same scale: level 90 with a
        // scale of 3 gives an altitude of 270.
        if (ground.hasRegion)
            altitude = static_cast<Float32>(ground.regionGroundLevel) * tunables.heightmapScale;
        for (sTRNVertex& vertex : mVertices)
            vertex.altitude = altitude;
        // All vertices share one altitude, so the range is known without a scan.
        mMinAltitude = mMaxAltitude = altitude;
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
    }
    else
    {
        // The results are not tested: a failed import leaves the previous heights, and the steps
        // below then run on those.
        if (ground.image)
            ImportHeightmap(*ground.image);
        else
            LoadHeightmap(ground.name);
        ClampToFloor();
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
        DoErosion(0, false);
        // Erosion has changed the heights since the reset above, so the water is reset against the
        // new ground.
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
        Reconcile(false, false, false);
        // The range measured in ClampToFloor predates the erosion.
        _RecomputeMinMax();
    }
    // Set for every source, not just for ground read from a segment.
    mbLoadedFromSave = true;
}

bool cTRNTerrain::ImportHeightmap(const sTRNGreyImage& image)
{
    // An image without pixels or with fewer than its size claims leaves the ground alone.
    if (image.width < 1 || image.height < 1 || !image.IsUsable() || mVertexCount == 0)
        return false;
    const Float32 scale = TRNGetTerrainTunables().heightmapScale;
    for (Uint32 z = 0; z < mVertexCountZ; ++z)
    {
        // Each vertex takes the pixel its position scales down to, without blending. With 512
        // pixels over 257 vertices, vertex 256 gives 510.007 and reads pixel 510. As the vertex
        // number is below the count, the result stays below the image size. The product is formed
        // in Float64 so that it cannot wrap as a Uint32 could.
        const auto pz =
            static_cast<Uint32>(std::floor(static_cast<Float64>(z) * image.height / mVertexCountZ));
        for (Uint32 x = 0; x < mVertexCountX; ++x)
        {
            const auto px = static_cast<Uint32>(
                std::floor(static_cast<Float64>(x) * image.width / mVertexCountX));
            // Level 100 with a scale of 3 becomes 300. No limit is applied here; CreateGround
            // calls ClampToFloor afterwards.
            mVertices[GetVertexIndex(x, z)].altitude =
                static_cast<Float32>(image.At(px, pz)) * scale;
        }
    }
    mbHeightmapImported = true;
    return true;
}

bool cTRNTerrain::LoadHeightmap(const std::string& name)
{
    if (name.empty())
        return false;
    cIVYRApp* app = VYRGetCachedApp();
    cIKWImageIO* io = app ? app->GetImageIO() : nullptr;
    cKWRefPtr<cIKWBitmap> bitmap;
    if (!io || !io->ReadFromPathNew(cPXString(name.c_str()), bitmap.AsOutParam(),
                                    kKWPixelFormat_A8R8G8B8) ||
        !bitmap)
        return false;
    // A height map is grey: each pixel's level is the mean of its channels.
    sTRNGreyImage grey;
    grey.width = bitmap->GetWidth();
    grey.height = bitmap->GetHeight();
    grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
    for (Uint32 z = 0; z < grey.height; ++z)
        for (Uint32 x = 0; x < grey.width; ++x)
        {
            const Uint32 pixel = bitmap->GetPixel(x, z);
            // Alpha is ignored and the mean is rounded down: channels 10, 20 and 40 give 23.
            grey.pixels[static_cast<size_t>(z) * grey.width + x] = static_cast<Uint8>(
                ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
        }
    return ImportHeightmap(grey);
}

void cTRNTerrain::ClampToFloor()
{
    const Float32 floor = TRNGetTerrainTunables().minAltitude;
    // The stored range may be out of date after an import, and the early return below relies on
    // it.
    _RecomputeMinMax();
    if (!(mMinAltitude < floor))
        return;
    for (sTRNVertex& vertex : mVertices)
        vertex.altitude = std::max(vertex.altitude, floor);
    // The lowest vertex was below the floor and now stands on it, so no second scan is needed for
    // the minimum.
    mMinAltitude = floor;
}
