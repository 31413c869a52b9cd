/*
 * Draws the walls and top of a foundation from a stored box and keeps its vertices, lighting and
 * textures up to date with the view. Setting the box only stores it: the vertices follow when
 * FitToTerrain or BuildGeometry rebuilds positions. Drawing then does the rest lazily, relighting
 * when the rotation differs from the last one drawn and loading textures when the zoom level
 * differs. The texture ids per zoom level feed that loading, which may replace an id with a
 * fallback.
 */
#include "city/cVYRFoundationModel.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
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

constexpr Uint32 kFoundationVertexFormat = 10;
constexpr Uint32 kFoundationMaterialBits = 0x2ab6;
// The ids a level falls back on when its own texture is missing.
constexpr Uint32 kFoundationSideFallback = 0x69f20000;
constexpr Uint32 kFoundationTopFallback = 0x0912220f;

// One state for every foundation: opaque, depth-tested and written, lit.
const cVYRDrawStateBits& FoundationDrawState()
{
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    static const cVYRDrawStateBits state{true, true, true, false, false, 1, false, 3,
                                         kAny, kAny, kAny, cVYRDrawStateBits::kDontCareReference,
                                         1, kAny};
    return state;
}

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void FoundationRelease(cVYRTexture*& texture)
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

// A result of 0 stands for nothing to bind: Draw skips that part and GetMaterialKey looks further.
Uint32 FoundationTextureName(const cVYRTexture* texture)
{
    return texture && texture->nameCount > 0 ? texture->names[0] : 0;
}

// Rounds to the nearest grid vertex instead of cutting down, so a box edge at 47.99 still gives
// vertex 3.
Sint32 FoundationVertexOf(Float32 world)
{
    return static_cast<Sint32>(std::nearbyint(world / cVYRFoundationModel::kStep));
}

} // namespace

cVYRFoundationModel::~cVYRFoundationModel()
{
    FoundationRelease(mpSideTexture);
    FoundationRelease(mpTopTexture);
}

// Only the ids change here. Textures already loaded stay in use until SetZoom moves to a different
// level.
void cVYRFoundationModel::SetTextureIDs(const Uint32* sideIds, const Uint32* topIds)
{
    if (sideIds)
        std::copy_n(sideIds, kZoomLevels, mSideTextureIds);
    if (topIds)
        std::copy_n(topIds, kZoomLevels, mTopTextureIds);
}

// The top scale is a divisor in BuildGeometry, so it must not be 0. It counts from the next
// rebuild of positions: a top 48 units wide at scale 16 repeats its texture 3 times.
void cVYRFoundationModel::SetTextureScales(Float32 top, Float32 second)
{
    mTopTextureScale = top;
    mSecondTextureScale = second;
}

// Leaves the vertices as they were, while GetWorldBounds reports the new box at once. FitToTerrain
// with force brings the two together.
void cVYRFoundationModel::SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    std::copy_n(minimum, 3, mMinimum);
    std::copy_n(maximum, 3, mMaximum);
}

// Measures the largest drop from the top face to the surface along the box's border and moves the
// bottom when that takes more steps than the box has. The top stays where it is and the bottom is
// not raised. With force the positions are rebuilt even for an unchanged box; a false result means
// nothing was touched.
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
    // Starting at 0 makes ground above the top face count as no drop.
    Float32 drop = 0;
    if (terrain)
    {
        const auto cellsX = static_cast<Sint32>(terrain->GetCellCountX());
        const auto cellsZ = static_cast<Sint32>(terrain->GetCellCountZ());
        // Vertices off the grid would be read as others of another row.
        for (Sint32 x = std::max(x0, 0); x <= std::min(x1, cellsX); ++x)
            for (Sint32 z = std::max(z0, 0); z <= std::min(z1, cellsZ); ++z)
            {
                // Vertices inside the lot are hidden under the top, so only those on the border
                // count.
                if (x != x0 && x != x1 && z != z0 && z != z1)
                    continue;
                // A row has one vertex more than it has cells: with 64 cells across, vertex x 3, z
                // 2 has index 2 * 65 + 3 = 133.
                const auto index = static_cast<Uint32>(z * (cellsX + 1) + x);
                // Water counts as ground where it lies higher, so a wall need not reach the bed
                // below it.
                const Float32 surface = std::max(terrain->GetVertexAltitudeByIndex(index),
                                                 terrain->GetWaterSurfaceAltitudeByIndex(index));
                drop = std::max(drop, mMaximum[1] - surface);
            }
    }
    // Even a drop of 0 gives one step. A drop of 20 gives trunc(36 / 16) = 2, which puts the
    // bottom 32 below the top.
    const auto newSteps = static_cast<Sint32>(std::trunc((drop + kStep) / kStep));
    if (newSteps > oldSteps)
        mMinimum[1] = mMaximum[1] - static_cast<Float32>(newSteps) * kStep;
    else if (!force)
        return false;
    // Colours depend on a wall's direction and not on its depth, so they can stay.
    BuildGeometry(true, false);
    return true;
}

// Positions and colours fill separate fields of the same vertices, so either can be rebuilt
// without losing the other.
void cVYRFoundationModel::BuildGeometry(bool positions, bool colours)
{
    const Float32 d[3] = {mMaximum[0] - mMinimum[0], mMaximum[1] - mMinimum[1],
                          mMaximum[2] - mMinimum[2]};
    if (positions)
    {
        const Float32 u[4] = {0, 0, d[0] / kStep, d[0] / kStep};
        // The wall texture repeats once for each 16 units of height, with 0 at the top edge; a
        // wall 32 deep runs to 2.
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
        // Without a lighting manager the vertex keeps its red, green and blue; alpha becomes 255
        // either way.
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
        // Four vertices follow each other for each wall, so vertex 9 belongs to wall 2 and takes
        // the +z direction.
        for (Uint32 i = 0; i < 16; ++i)
            light(mSideVertices[i], kOutward[i / 4]);
        for (sVertex& vertex : mTopVertices)
            light(vertex, kOutward[4]);
    }
}

void cVYRFoundationModel::_SetVisibleSides(Uint8 viewRotation)
{
    // Rotation 0 shows walls 1 and 2, at the highest x and z; rotation 3 wraps round to walls 0
    // and 1.
    mVisibleSides[0] = (viewRotation + 1) % 4;
    mVisibleSides[1] = (viewRotation + 2) % 4;
}

// Textures are loaded only when the previous level differs, so passing the same level twice
// refreshes the visible sides alone. A level outside 0 to 4 is stored but not marked prepared, and
// the textures held stay as they are.
void cVYRFoundationModel::SetZoom(Sint8 previous, Sint8 zoomLevel, Uint8 viewRotation)
{
    mZoomLevel = zoomLevel;
    _SetVisibleSides(viewRotation);
    if (zoomLevel >= 0 && zoomLevel < static_cast<Sint8>(kZoomLevels))
        mZoomPrepared[zoomLevel] = true;
    if (previous != zoomLevel)
        _LoadTextures(zoomLevel);
}

void cVYRFoundationModel::_LoadTextures(Sint8 zoomLevel)
{
    if (zoomLevel < 0 || zoomLevel >= static_cast<Sint8>(kZoomLevels))
        return;
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    const Uint32 level = static_cast<Uint32>(zoomLevel);
    // Works on the slot and the id by reference, so both the texture and a replaced id remain in
    // the model. An id of 0 leaves the slot empty. At level 3 the side fallback is 0x69f20003.
    const auto load = [&](cVYRTexture*& texture, Uint32& id, Uint32 fallback)
    {
        // The old reference must go before GetTexture writes over the slot, or it would be lost.
        FoundationRelease(texture);
        if (id == 0)
            return;
        if (textures->GetTexture(id, &texture) && texture)
            return;
        texture = nullptr;
        // A missing texture gives way to the default of its kind for the level, for good.
        id = level + fallback;
        if (!textures->GetTexture(id, &texture))
            texture = nullptr;
    };
    load(mpSideTexture, mSideTextureIds[level], kFoundationSideFallback);
    load(mpTopTexture, mTopTextureIds[level], kFoundationTopFallback);
}

bool cVYRFoundationModel::IsZoomPrepared(Sint8 zoomLevel) const
{
    return zoomLevel >= 0 && zoomLevel < static_cast<Sint8>(kZoomLevels) &&
           mZoomPrepared[zoomLevel];
}

bool cVYRFoundationModel::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // The clamp keeps the level within the five texture ids and the rotation within the four
    // walls.
    return Draw(static_cast<Sint8>(std::clamp(context.zoom, 0, 4)),
                static_cast<Uint8>(std::clamp(context.rotation, 0, 3)), pass != 0, &context);
}

bool cVYRFoundationModel::Draw(Sint8 zoomLevel, Uint8 viewRotation, bool skip,
                               cVYRDrawContext* context)
{
    // Comes before the updates below, so a skipped call leaves rotation, zoom and textures alone.
    if (skip)
        return true;
    // The stored rotation starts at -1, so the first call that is not skipped lights the vertices.
    if (static_cast<Sint8>(viewRotation) != mViewRotation)
    {
        mViewRotation = static_cast<Sint8>(viewRotation);
        _SetVisibleSides(viewRotation);
        BuildGeometry(false, true);
    }
    if (zoomLevel != mZoomLevel)
        SetZoom(mZoomLevel, zoomLevel, viewRotation);
    const bool prepared = IsZoomPrepared(mZoomLevel);
    // A null context still gets the updates above and only then ends the call. A level that is not
    // prepared can still show a top texture that is held.
    if (!context || !context->GetDriver() || (!prepared && !mpTopTexture))
        return true;
    context->FetchViewTransform();
    context->ApplyDrawState(FoundationDrawState());
    const Uint32 sideName = FoundationTextureName(mpSideTexture);
    if (prepared && (mVisibleSides[0] >= 0 || mVisibleSides[1] >= 0) && sideName != 0)
    {
        context->BindTexture(sideName, 0);
        for (const Sint32 side : mVisibleSides)
            if (side >= 0 && side < 4)
                context->DrawArrays(kKWGDriverPrimitive_TriangleFan, kFoundationVertexFormat, 4,
                                    &mSideVertices[side * 4]);
    }
    if (const Uint32 topName = FoundationTextureName(mpTopTexture))
    {
        context->BindTexture(topName, 0);
        context->DrawArrays(kKWGDriverPrimitive_TriangleFan, kFoundationVertexFormat, 4,
                            mTopVertices);
    }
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

// The side texture decides the key if it has a name, then the top texture; with neither, the class
// id stands in.
Uint32 cVYRFoundationModel::GetMaterialKey() const
{
    if (const Uint32 name = FoundationTextureName(mpSideTexture))
        return name | kFoundationMaterialBits;
    if (const Uint32 name = FoundationTextureName(mpTopTexture))
        return name | kFoundationMaterialBits;
    return kClassID;
}
