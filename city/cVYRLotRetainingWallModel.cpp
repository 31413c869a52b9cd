/*
 * Builds, lights and draws the wall along one side of a lot where the terrain stands higher than
 * the lot. BuildForSide turns world bounds into an edge between two cell corners and has
 * BuildGeometry make the triangles, bounds and colours. Draw reuses that vertex list, recolouring
 * it when the view rotates and changing the texture when the zoom level does. mSegmentCount, the
 * number of cells with a wall, decides whether there is anything to draw. SetTextures must run
 * before the zoom change that is to pick up its ids.
 */
#include "city/cVYRLotRetainingWallModel.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "framework/KWSystemServices.h"
#include "render/cIVYRLightingManager.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Uint32 kRetainingWallVertexFormat = 10;
constexpr Float32 kRetainingWallCell = 16.0f;
// The wall reaches this far below the lot and above the terrain line, so it does not end flush
// with either surface.
constexpr Float32 kRetainingWallMargin = 0.2f;
constexpr Float32 kRetainingWallEdge = 0.001f;
constexpr Float32 kRetainingWallTolerance = 0.0001f;
constexpr Uint8 kRetainingWallLevelled = 1;

Sint32 RetainingWallRound(Float32 value)
{
    return static_cast<Sint32>(std::nearbyint(value));
}

bool RetainingWallLevelledLotAt(const cIVYRZoneDeveloper* lotMap, Sint32 x, Sint32 z)
{
    const cIVYRLot* lot = lotMap ? lotMap->GetLot(x, z, false) : nullptr;
    return lot && (lot->GetFlags() & kRetainingWallLevelled) != 0;
}

} // namespace

bool cVYRLotRetainingWallModel::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRLotRetainingWallModelIID)
        return cVYRModelOwner::QueryInterface(iid, out);
    *out = static_cast<cIVYRLotRetainingWallModel*>(this);
    AddRef();
    return true;
}

void cVYRLotRetainingWallModel::SetTextures(const Uint32 (&ids)[kZoomLevels], Float32 repeatLength)
{
    // Only stores the ids. The texture in use stays until SetZoom sees another level.
    std::copy_n(ids, kZoomLevels, mTextureIds);
    mRepeatLength = repeatLength;
}

bool cVYRLotRetainingWallModel::BuildForSide(const Float32 (&minimum)[3],
                                             const Float32 (&maximum)[3], Sint32 side,
                                             bool& wallsExist)
{
    const Sint32 x0 = RetainingWallRound(minimum[0] / kRetainingWallCell);
    const Sint32 z0 = RetainingWallRound(minimum[2] / kRetainingWallCell);
    // The far corner is one past the last cell. A maximum of 48 gives 3 - 0.9 = 2.1, rounded to 2,
    // plus 1 is 3; 47.9, just short of the border, also gives 3.
    const Sint32 x1 = RetainingWallRound(maximum[0] / kRetainingWallCell - 0.9f) + 1;
    const Sint32 z1 = RetainingWallRound(maximum[2] / kRetainingWallCell - 0.9f) + 1;
    // Sides in order: low z, high x, high z, low x. Each edge runs towards the greater index, as
    // the loop from first to last in BuildGeometry needs.
    const Sint32 ends[4][4] = {
        {x0, z0, x1, z0},
        {x1, z0, x1, z1},
        {x0, z1, x1, z1},
        {x0, z0, x0, z1},
    };
    mSide = static_cast<Sint8>(side);
    mbBuilt = true;
    if (side >= 0 && side < 4)
    {
        mStart[0] = ends[side][0];
        mStart[1] = ends[side][1];
        mEnd[0] = ends[side][2];
        mEnd[1] = ends[side][3];
    }
    BuildGeometry(true, true, wallsExist, nullptr, nullptr);
    return true;
}

bool cVYRLotRetainingWallModel::BuildGeometry(bool positions, bool colours, bool& wallsExist,
                                              const cIVYRZoneDeveloper* lotMap,
                                              const cITRNTerrain* terrain)
{
    // Null arguments fall back to the city's own subsystems. Without a terrain the heights are 0;
    // without a lot map no lot is found.
    if (!lotMap)
        lotMap = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!terrain)
        terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const auto height = [terrain](Sint32 x, Sint32 z)
    {
        // The signs are checked before the cast to unsigned, where -1 would become a huge index.
        return terrain && x >= 0 && z >= 0
                   ? terrain->GetVertexAltitude(static_cast<Uint32>(x), static_cast<Uint32>(z))
                   : 0.0f;
    };
    bool boundsChanged = false;
    if (positions)
    {
        mSegmentCount = 0;
        // On the high sides the edge index is one past the lot's last cell: with cells 2 to 4,
        // side 1 starts at x = 5 and the lot is looked up in cell 4.
        const Sint32 cellX = mStart[0] - (mSide == 1 ? 1 : 0);
        const Sint32 cellZ = mStart[1] - (mSide == 2 ? 1 : 0);
        const cIVYRLot* lot = lotMap ? lotMap->GetLot(cellX, cellZ, false) : nullptr;
        // Leaves wallsExist and the bounds as they were, so a caller sets wallsExist beforehand.
        // Old vertices stay too, but the segment count of 0 keeps Draw from using them.
        if (!lot)
            return false;
        const Float32 elevation = lot->GetElevation();
        const Float32 low = elevation - kRetainingWallMargin;
        const bool alongX = mSide == 0 || mSide == 2;
        const Sint32 fixed = alongX ? mStart[1] : mStart[0];
        const Sint32 first = alongX ? mStart[0] : mStart[1];
        const Sint32 last = alongX ? mEnd[0] : mEnd[1];
        const Float32 across = kRetainingWallCell * static_cast<Float32>(fixed);
        mVertices.clear();
        Float32 alongMin = 0, alongMax = 0, yMin = elevation, yMax = elevation;
        const auto add = [&](Float32 along, Float32 y)
        {
            sVYRLitVertex vertex;
            vertex.x = alongX ? along : across;
            vertex.y = y;
            vertex.z = alongX ? across : along;
            // Texture coordinates come from the world position, so the pattern runs on from cell
            // to cell.
            vertex.u = along * mTextureFactor;
            vertex.v = y * mTextureFactor;
            mVertices.push_back(vertex);
        };
        for (Sint32 i = first; i < last; ++i)
        {
            const Float32 h0 = alongX ? height(i, fixed) : height(fixed, i);
            const Float32 h1 = alongX ? height(i + 1, fixed) : height(fixed, i + 1);
            // A cell needs a wall when the terrain at either end is above the lot. Past this test
            // at least one of h0 and h1 is therefore above low, and the three cases below are
            // enough.
            if (!(elevation < h0 || elevation < h1))
                continue;
            // The cell across the edge, by side. A levelled lot there means no wall on this cell.
            const Sint32 neighbour[4][2] = {{i, fixed - 1}, {fixed, i}, {i, fixed}, {fixed - 1, i}};
            if (RetainingWallLevelledLotAt(lotMap, neighbour[mSide][0], neighbour[mSide][1]))
                continue;
            const Float32 a = kRetainingWallCell * static_cast<Float32>(i);
            const Float32 b = a + kRetainingWallCell;
            if (h0 > low && h1 > low)
            {
                add(a, low);
                add(b, low);
                add(a, h0 + kRetainingWallMargin);
                add(a, h0 + kRetainingWallMargin);
                add(b, low);
                add(b, h1 + kRetainingWallMargin);
            }
            else if (h0 <= low)
            {
                // The terrain at a lies at or below the wall's foot, so one triangle is enough.
                // With the lot at 10, h0 = 9 and h1 = 12, its corners are at 8.8, 9.8 and 12.2.
                add(a, h0 - kRetainingWallMargin);
                add(b, low);
                add(b, h1 + kRetainingWallMargin);
                yMin = std::min(yMin, h0);
            }
            else
            {
                add(a, low);
                add(b, h1 - kRetainingWallMargin);
                add(a, h0 + kRetainingWallMargin);
                yMin = std::min(yMin, h1);
            }
            if (mSegmentCount == 0)
                alongMin = a;
            alongMax = b;
            yMax = std::max({yMax, h0, h1});
            ++mSegmentCount;
        }
        Float32 minimum[3];
        Float32 maximum[3];
        if (mSegmentCount > 0)
        {
            const Sint32 alongAxis = alongX ? 0 : 2;
            const Sint32 acrossAxis = alongX ? 2 : 0;
            // Pulled in at both ends and given a thickness of 0.001, so the box stops short of the
            // next cells and has some depth.
            minimum[alongAxis] = alongMin + kRetainingWallEdge;
            maximum[alongAxis] = alongMax - kRetainingWallEdge;
            minimum[acrossAxis] = across + kRetainingWallEdge;
            maximum[acrossAxis] = across + 2 * kRetainingWallEdge;
            minimum[1] = yMin;
            maximum[1] = yMax;
        }
        else
        {
            // Without a wall, a box one unit wide at the start corner is used, so the bounds are
            // still set.
            minimum[0] = kRetainingWallCell * static_cast<Float32>(mStart[0]);
            minimum[1] = height(mStart[0], mStart[1]);
            minimum[2] = kRetainingWallCell * static_cast<Float32>(mStart[1]);
            for (Uint32 axis = 0; axis < 3; ++axis)
                maximum[axis] = minimum[axis] + 1;
        }
        // Smaller shifts are not reported to the caller, but the new bounds are stored either way.
        for (Uint32 axis = 0; axis < 3; ++axis)
            if (std::fabs(minimum[axis] - mMinimum[axis]) > kRetainingWallTolerance ||
                std::fabs(maximum[axis] - mMaximum[axis]) > kRetainingWallTolerance)
                boundsChanged = true;
        std::copy_n(minimum, 3, mMinimum);
        std::copy_n(maximum, 3, mMaximum);
        wallsExist = mSegmentCount > 0;
    }
    if (colours)
    {
        // The wall faces away from the lot: side 0 faces +z, 1 -x, 2 -z, 3 +x.
        static constexpr Float32 kFaces[4][3] = {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}};
        const cIVYRLightingManager* lighting = VYRGetSceneLighting();
        // The normals point from the edge over the lot's own cells: side 0, on the low z edge,
        // gets +z. Without lighting the colours stay as they are and only alpha is set.
        for (sVYRLitVertex& vertex : mVertices)
        {
            if (lighting && mSide >= 0)
            {
                Uint8 rgb[3];
                lighting->GetShadedColourBytes(rgb, kFaces[mSide & 3],
                                               {vertex.x, vertex.y, vertex.z});
                vertex.red = rgb[0], vertex.green = rgb[1], vertex.blue = rgb[2];
            }
            vertex.alpha = 255;
        }
    }
    return boundsChanged;
}

void cVYRLotRetainingWallModel::SetZoom(Uint8 previous, Uint8 zoomLevel)
{
    mZoomLevel = zoomLevel;
    if (previous == zoomLevel)
        return;
    // The old texture goes even when the new level has none; mpTexture is then null and the wall
    // is not drawn.
    _ReleaseTexture();
    if (zoomLevel >= kZoomLevels || mTextureIds[zoomLevel] == 0)
        return;
    cKWRefPtr<cIVYRTextureManager> manager;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, manager) ||
        !manager)
        return;
    const auto ask = [&](Uint32 id)
    {
        const cKWPersistResourceKey key(kVYRTextureResourceType, kRetainingWallTextureGroup, id);
        cVYRTexture* found = nullptr;
        // Held as a raw pointer, with its Release left to _ReleaseTexture at the next level change
        // or in the destructor.
        if (manager->GetTextureByKey(&key, &found) && found)
            mpTexture = found;
        return mpTexture != nullptr;
    };
    if (ask(mTextureIds[zoomLevel]))
        return;
    // The level's standard wall texture stands in for a missing one, from now on.
    mTextureIds[zoomLevel] = zoomLevel + kRetainingWallFallbackTexture;
    ask(mTextureIds[zoomLevel]);
}

void cVYRLotRetainingWallModel::_ReleaseTexture()
{
    if (mpTexture)
        mpTexture->Release();
    mpTexture = nullptr;
}

cVYRLotRetainingWallModel::~cVYRLotRetainingWallModel()
{
    _ReleaseTexture();
}

bool cVYRLotRetainingWallModel::FacesView(Uint8 viewRotation) const
{
    // Two neighbouring sides show at each rotation: 3 and 0 at rotation 0, 0 and 1 at rotation 1.
    return mSide == (viewRotation + 3) % 4 || mSide == viewRotation;
}

bool cVYRLotRetainingWallModel::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // Walls draw in pass 0 only; another pass returns before zoom or rotation is looked at.
    return Draw(static_cast<Uint8>(std::clamp(context.zoom, 0, 4)),
                static_cast<Uint8>(std::clamp(context.rotation, 0, 3)), pass != 0, &context);
}

bool cVYRLotRetainingWallModel::Draw(Uint8 zoomLevel, Uint8 viewRotation, bool skip,
                                     cVYRDrawContext* context)
{
    if (skip)
        return true;
    if (zoomLevel != mZoomLevel)
        SetZoom(mZoomLevel, zoomLevel);
    if (viewRotation != mViewRotation)
    {
        mViewRotation = viewRotation;
        bool wallsExist = false;
        // Colours only: the vertices keep their places, and wallsExist is not set.
        BuildGeometry(false, true, wallsExist, nullptr, nullptr);
    }
    const Uint32 name = mpTexture && mpTexture->names && mpTexture->nameCount > 0
                            ? mpTexture->names[0]
                            : 0;
    if (!context || !context->GetDriver() || mSegmentCount == 0 || mVertices.empty() ||
        !FacesView(viewRotation) || name == 0)
        return true;
    // One state for every wall: opaque, depth-tested and written, lit.
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    static const cVYRDrawStateBits state{true, true, true, false, false, 1, false, 3,
                                         kAny, kAny, kAny, cVYRDrawStateBits::kDontCareReference,
                                         1, kAny};
    context->FetchViewTransform();
    context->ApplyDrawState(state);
    context->BindTexture(name, 0);
    context->DrawArrays(kKWGDriverPrimitive_Triangles, kRetainingWallVertexFormat,
                        static_cast<Uint32>(mVertices.size()), mVertices.data());
    return true;
}

void cVYRLotRetainingWallModel::GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mMinimum, 3, minimum);
    std::copy_n(mMaximum, 3, maximum);
}

void cVYRLotRetainingWallModel::GetWorldBounds(Float32 (&box)[6]) const
{
    std::copy_n(mMinimum, 3, box);
    std::copy_n(mMaximum, 3, box + 3);
}

Uint32 cVYRLotRetainingWallModel::GetMaterialKey() const
{
    // Walls using the same texture share a key, which can therefore change with the zoom level.
    if (mpTexture && mpTexture->names && mpTexture->nameCount > 0)
        return mpTexture->names[0] | 0x2a86;
    return kClassID;
}

void cVYRLotRetainingWallModel::GetEndVertices(Sint32 (&start)[2], Sint32 (&end)[2]) const
{
    // Cell corner indices, not world coordinates; times 16 they give the world position.
    std::copy_n(mStart, 2, start);
    std::copy_n(mEnd, 2, end);
}
