#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/water/cTRNSurfaceWater.h"

#include <algorithm>
#include <cmath>

void cTRNTerrain::CreateGround(const sTRNNewGround& ground)
{
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    if (ground.segment)
    {
        ReadSegment(ground.segment);
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
    }
    else if (ground.name.empty() && !ground.image)
    {
        Float32 altitude = tunables.flatGroundAltitude;
        if (ground.hasRegion)
            altitude = static_cast<Float32>(ground.regionGroundLevel) * tunables.heightmapScale;
        for (sTRNVertex& vertex : mVertices)
            vertex.altitude = altitude;
        mMinAltitude = mMaxAltitude = altitude;
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
    }
    else
    {
        if (ground.image)
            ImportHeightmap(*ground.image);
        else
            LoadHeightmap(ground.name);
        ClampToFloor();
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
        DoErosion(0, false);
        if (mpWaterRecords)
            mpWaterRecords->ResetWater(mWholeRect);
        Reconcile(false, false, false);
        _RecomputeMinMax();
    }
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
        const auto pz =
            static_cast<Uint32>(std::floor(static_cast<Float64>(z) * image.height / mVertexCountZ));
        for (Uint32 x = 0; x < mVertexCountX; ++x)
        {
            const auto px = static_cast<Uint32>(
                std::floor(static_cast<Float64>(x) * image.width / mVertexCountX));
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
    // Waits for image/: the image reader (class 0xa2ffb5d3, interface 0x02ffbb60) that reads the
    // named file as a grey image for ImportHeightmap.
    return false;
}

void cTRNTerrain::ClampToFloor()
{
    const Float32 floor = TRNGetTerrainTunables().minAltitude;
    _RecomputeMinMax();
    if (!(mMinAltitude < floor))
        return;
    for (sTRNVertex& vertex : mVertices)
        vertex.altitude = std::max(vertex.altitude, floor);
    mMinAltitude = floor;
}
