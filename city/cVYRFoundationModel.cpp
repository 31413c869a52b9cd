#include "city/cVYRFoundationModel.h"

#include "city/VYRCityGlobals.h"
#include "render/cIVYRLightingManager.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Which box corner each side vertex takes: x from max (1) or min (0), y likewise, z likewise.
constexpr Uint8 kFoundationSideCorners[4][4][3] = {
    {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}},
    {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}},
    {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}},
};

Sint32 FoundationVertexOf(Float32 world)
{
    return static_cast<Sint32>(std::nearbyint(world / cVYRFoundationModel::kStep));
}

} // namespace

void cVYRFoundationModel::SetTextureIDs(const Uint32* sideIds, const Uint32* topIds)
{
    if (sideIds)
        std::copy_n(sideIds, kZoomLevels, mSideTextureIds);
    if (topIds)
        std::copy_n(topIds, kZoomLevels, mTopTextureIds);
}

void cVYRFoundationModel::SetTextureScales(Float32 top, Float32 second)
{
    mTopTextureScale = top;
    mSecondTextureScale = second;
}

void cVYRFoundationModel::SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    std::copy_n(minimum, 3, mMinimum);
    std::copy_n(maximum, 3, mMaximum);
}

bool cVYRFoundationModel::FitToTerrain(bool force, const cITRNTerrain* terrain)
{
    if (!terrain)
        terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const Sint32 x0 = FoundationVertexOf(mMinimum[0]);
    const Sint32 z0 = FoundationVertexOf(mMinimum[2]);
    const Sint32 x1 = FoundationVertexOf(mMaximum[0]);
    const Sint32 z1 = FoundationVertexOf(mMaximum[2]);
    const auto oldSteps =
        static_cast<Sint32>(std::trunc(((mMaximum[1] - mMinimum[1]) + kStep) / kStep));
    Float32 drop = 0;
    if (terrain)
    {
        const auto cellsX = static_cast<Sint32>(terrain->GetCellCountX());
        const auto cellsZ = static_cast<Sint32>(terrain->GetCellCountZ());
        // Vertices off the grid would be read as others of another row.
        for (Sint32 x = std::max(x0, 0); x <= std::min(x1, cellsX); ++x)
            for (Sint32 z = std::max(z0, 0); z <= std::min(z1, cellsZ); ++z)
            {
                if (x != x0 && x != x1 && z != z0 && z != z1)
                    continue;
                const auto index = static_cast<Uint32>(z * (cellsX + 1) + x);
                const Float32 surface = std::max(terrain->GetVertexAltitudeByIndex(index),
                                                 terrain->GetWaterSurfaceAltitudeByIndex(index));
                drop = std::max(drop, mMaximum[1] - surface);
            }
    }
    const auto newSteps = static_cast<Sint32>(std::trunc((drop + kStep) / kStep));
    if (newSteps > oldSteps)
        mMinimum[1] = mMaximum[1] - static_cast<Float32>(newSteps) * kStep;
    else if (!force)
        return false;
    BuildGeometry(true, false);
    return true;
}

void cVYRFoundationModel::BuildGeometry(bool positions, bool colours)
{
    const Float32 d[3] = {mMaximum[0] - mMinimum[0], mMaximum[1] - mMinimum[1],
                          mMaximum[2] - mMinimum[2]};
    if (positions)
    {
        const Float32 u[4] = {0, 0, d[0] / kStep, d[0] / kStep};
        const Float32 v[4] = {0, d[1] / kStep, d[1] / kStep, 0};
        for (Uint32 side = 0; side < 4; ++side)
            for (Uint32 i = 0; i < 4; ++i)
            {
                sVertex& vertex = mSideVertices[4 * side + i];
                const Uint8(&corner)[3] = kFoundationSideCorners[side][i];
                vertex.x = corner[0] ? mMaximum[0] : mMinimum[0];
                vertex.y = corner[1] ? mMaximum[1] : mMinimum[1];
                vertex.z = corner[2] ? mMaximum[2] : mMinimum[2];
                vertex.u = u[i];
                vertex.v = v[i];
            }
        const Float32 s = mTopTextureScale;
        const Float32 top[4][4] = {{mMinimum[0], mMinimum[2], 0, 0},
                                   {mMinimum[0], mMaximum[2], 0, d[2] / s},
                                   {mMaximum[0], mMaximum[2], d[0] / s, d[2] / s},
                                   {mMaximum[0], mMinimum[2], d[0] / s, 0}};
        for (Uint32 i = 0; i < 4; ++i)
        {
            sVertex& vertex = mTopVertices[i];
            vertex.x = top[i][0];
            vertex.y = mMaximum[1];
            vertex.z = top[i][1];
            vertex.u = top[i][2];
            vertex.v = top[i][3];
        }
    }
    if (colours)
    {
        // Each side's outward direction, in the order of the corner table.
        static constexpr Float32 kOutward[5][3] = {
            {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
        const cIVYRLightingManager* lighting = VYRGetSceneLighting();
        const auto light = [lighting](sVertex& vertex, const Float32 (&normal)[3])
        {
            if (lighting)
            {
                Uint8 rgb[3];
                lighting->GetColourBytes(rgb, normal);
                vertex.red = rgb[0], vertex.green = rgb[1], vertex.blue = rgb[2];
            }
            vertex.alpha = 255;
        };
        for (Uint32 i = 0; i < 16; ++i)
            light(mSideVertices[i], kOutward[i / 4]);
        for (sVertex& vertex : mTopVertices)
            light(vertex, kOutward[4]);
    }
}

void cVYRFoundationModel::_SetVisibleSides(Uint8 viewRotation)
{
    mVisibleSides[0] = (viewRotation + 1) % 4;
    mVisibleSides[1] = (viewRotation + 2) % 4;
}

void cVYRFoundationModel::SetZoom(Sint8, Sint8 zoomLevel, Uint8 viewRotation)
{
    mZoomLevel = zoomLevel;
    _SetVisibleSides(viewRotation);
    if (zoomLevel >= 0 && zoomLevel < static_cast<Sint8>(kZoomLevels))
        mZoomPrepared[zoomLevel] = true;
    // Waits for render/: build the shared draw state on first use; when the zoom level changed,
    // release both textures and ask the texture manager for each level's id, falling back to
    // the level + 0x69f20000 for the sides and + 0x0912220f for the top.
}

bool cVYRFoundationModel::IsZoomPrepared(Sint8 zoomLevel) const
{
    return zoomLevel >= 0 && zoomLevel < static_cast<Sint8>(kZoomLevels) &&
           mZoomPrepared[zoomLevel];
}

bool cVYRFoundationModel::Draw(Sint8 zoomLevel, Uint8 viewRotation, bool skip)
{
    if (skip)
        return true;
    if (static_cast<Sint8>(viewRotation) != mViewRotation)
    {
        mViewRotation = static_cast<Sint8>(viewRotation);
        _SetVisibleSides(viewRotation);
        BuildGeometry(false, true);
    }
    if (zoomLevel != mZoomLevel)
        SetZoom(mZoomLevel, zoomLevel, viewRotation);
    // Waits for render/: with the level prepared or a top texture loaded, apply the shared draw
    // state; draw the visible sides' quads with the side texture and the top with its own.
    return true;
}

void cVYRFoundationModel::GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mMinimum, 3, minimum);
    std::copy_n(mMaximum, 3, maximum);
}

void cVYRFoundationModel::GetWorldBounds(Float32 (&box)[6]) const
{
    std::copy_n(mMinimum, 3, box);
    std::copy_n(mMaximum, 3, box + 3);
}

Uint32 cVYRFoundationModel::GetMaterialKey() const
{
    // Waits for render/: the loaded side texture's driver name OR 0x2ab6, else the top's.
    return kClassID;
}
