/*
 * Builds and draws the textured ground square of one city cell, keeping its texture, corner
 * positions, colours and bounds between frames. SetCell takes new cell data and loads the texture,
 * while Update computes heights and bounds first and then the colours that depend on them. The
 * renderer's Draw lets the inner Draw refresh whatever a new zoom or rotation makes stale and
 * choose between drawing now and waiting for another round, then hands over to _DrawSquare. There
 * the draw mode and the flat flag decide whether the square goes out from its own vertices or
 * through the terrain view.
 */
#include "city/cVYRLotBaseTextureModel.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"

#include <algorithm>

namespace
{

constexpr Float32 kLotBaseTextureCellSize = 16.0f;
constexpr Float32 kLotBaseTextureInset = 0.1f;
constexpr Float32 kLotBaseTextureHeightMargin = 2.0f;
// Bit 0 of the lot's flags, the same bit as kFlagLevelled in cVYRLot.
constexpr Uint8 kLotBaseTextureLevelled = 1;

// u, v of the four corners in vertex order, per quarter turn.
constexpr Float32 kLotBaseTextureCoordinates[4][8] = {
    {0, 0, 1, 0, 0, 1, 1, 1},
    {0, 1, 0, 0, 1, 1, 1, 0},
    {1, 1, 0, 1, 1, 0, 0, 0},
    {1, 0, 1, 1, 0, 0, 0, 1},
};

constexpr Uint32 kLotBaseTextureVertexFormat = 10;
constexpr Uint8 kLotBaseTextureAddSigned = 3;

// The draw states of the three modes: plain, translucent and blended over the ground.
const cVYRDrawStateBits& LotBaseTextureState(cVYRLotBaseTextureModel::eMode mode)
{
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    constexpr Float32 kAnyReference = cVYRDrawStateBits::kDontCareReference;
    // The rows stand in the order of eMode, which indexes them directly, so a new or moved mode
    // needs its row moved too.
    static const cVYRDrawStateBits states[3] = {
        {true, true, true, false, false, 1, false, 3, kAny, kAny, kAny, kAnyReference, 1, kAny},
        {true, true, true, true, true, 1, false, 3, 4, 5, 4, 0.0f, 1, kAny},
        // Less or equal where the blended square asks for less: it lies on the ground's own
        // triangles, at the very depth the ground left, and would never pass.
        {true, false, true, false, true, 1, false, 3, 4, 5, kAny, kAnyReference, kAny, kAny},
    };
    return states[mode];
}

} // namespace

bool cVYRLotBaseTextureModel::Draw(cVYRDrawContext& context, Uint32 pass)
{
    // Clamping comes before the narrowing cast: a zoom of -1 would otherwise become 255, which is
    // kNone, and would look like a model that was never set up. The round within the pass goes in
    // as the inner pass number; the outer pass only decides whether to skip.
    const Uint32 result =
        Draw(static_cast<Uint8>(std::clamp(context.zoom, 0, 4)),
             static_cast<Uint8>(std::clamp(context.rotation, 0, 3)), context.subPass, pass != 0);
    if (result == kDrawLater)
        context.RequestDrawAgain();
    else if (result == kDrawn && pass == 0 && mpTexture && context.GetDriver())
        _DrawSquare(context);
    return true;
}

void cVYRLotBaseTextureModel::_DrawSquare(cVYRDrawContext& context)
{
    context.FetchViewTransform();
    context.RestoreAmbientColour();
    // A variant beyond the texture's names falls back to the first one, and a texture without
    // names binds 0.
    const Uint32 variant = mCell.variant < mpTexture->nameCount ? mCell.variant : 0;
    context.BindTexture(mpTexture->nameCount > 0 ? mpTexture->names[variant] : 0, 0);
    const eMode mode = GetDrawMode();
    context.ApplyDrawState(LotBaseTextureState(mode));
    context.SetTextureAddressing(kKWGDriverTextureValue_Clamp, kKWGDriverTextureValue_Clamp, 0);
    if (mode == kModeBlended)
    {
        context.SetTextureFiltering(kKWGDriverTextureValue_Linear, kKWGDriverTextureValue_Linear,
                                    0);
        // The cell's colour, as the scene's light leaves it, is laid over the texture. The
        // square carries it in its own corner colours, which follow the ground's heights: the
        // terrain's cell is drawn with the ground's colours, and the texture combiner's
        // constant colour never reached the screen, so a painted lot showed bare grey.
        Float32 light[3] = {1.0f, 1.0f, 1.0f};
        if (const cIVYRLightingManager* lighting = context.GetLighting())
            lighting->GetLightColour(light);
        Uint8 alpha = mCell.opacity;
        // Without texture combining this blend mode is laid on at half strength, so an opacity of
        // 255 becomes 127.
        if (mCell.blendMode == kLotBaseTextureAddSigned && !context.HasTextureCombine())
            alpha = static_cast<Uint8>(alpha / 2);
        // The upper clamp keeps a bright light from spilling into the neighbouring channel when
        // the bytes are packed: 200 under a light of 1.5 gives 300 and is held at 255.
        const auto scaled = [&light](Uint8 value)
        { return static_cast<Uint32>(std::clamp(value * light[0], 0.0f, 255.0f)); };
        const Uint32 colour = static_cast<Uint32>(alpha) << 24 | scaled(mCell.red) << 16 |
                              scaled(mCell.green) << 8 | scaled(mCell.blue);
        // The colour goes into a copy, so the lit colours that Update left in mVertices survive
        // this draw.
        sVertex square[4];
        std::copy(std::begin(mVertices), std::end(mVertices), square);
        for (sVertex& vertex : square)
            vertex.colour = colour;
        // The corners carry the light already; the scene's light would take their colour away.
        const bool lit = context.IsLightingOn();
        context.SetLighting(false);
        context.SetTextureEnvMode(kKWGDriverEnvMode_Modulate, 0);
        context.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kLotBaseTextureVertexFormat, 4,
                           square);
        context.SetLighting(lit);
        return;
    }
    // A square that follows the ground is drawn by the terrain view on the terrain's own cell,
    // using only the corner coordinates and the opacity. Without a view nothing is drawn.
    if (!mbFlat)
    {
        const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        cKWRefPtr<cITRNTerrainView> view;
        if (cIKWUnknown* object = terrain ? terrain->GetViewInterface() : nullptr)
            object->QueryInterface(kTRNTerrainViewIID, view.AsPPVoid());
        if (view)
            view->DrawCellWithCorners(context, mCell.x, mCell.z, mCornerCoordinates,
                                      mCell.opacity / 255.0f, context.passCode == 8);
    }
    else
        context.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kLotBaseTextureVertexFormat, 4,
                           mVertices);
}

bool cVYRLotBaseTextureModel::QueryInterface(Uint32 iid, void** out)
{
    // The explicit cast picks the interface's own base subobject, whose address can differ from
    // that of the model owner. Other ids are left to the base class.
    if (iid != kVYRLotBaseTextureModelIID)
        return cVYRModelOwner::QueryInterface(iid, out);
    *out = static_cast<cIVYRLotBaseTextureModel*>(this);
    AddRef();
    return true;
}

// Heights, bounds and vertex colours stay as they were; a caller that moves the cell or changes
// its opacity also has to run Update. The stored zoom level is not touched, so a later Draw at
// another zoom still reloads the texture.
void cVYRLotBaseTextureModel::SetCell(Uint8 zoomLevel, const cVYRLotBaseTextureCell& cell)
{
    mCell = cell;
    _LoadTexture(zoomLevel);
    _SetTextureCoordinates();
}

// Geometry runs before colours because the colour step reads the flat flag and the corner
// positions set there. A null terrain means the city's own, and without that either the heights
// are 0.
bool cVYRLotBaseTextureModel::Update(bool geometry, bool colours, const cITRNTerrain* terrain)
{
    if (geometry)
    {
        if (!terrain)
            terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        // The lot developer's generic textures follow the ground even on levelled lots.
        const auto* developer =
            VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
        const auto* lotMap =
            VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        const cIVYRLot* lot = lotMap ? lotMap->GetLot(mCell.x, mCell.z, false) : nullptr;
        // Flat implies a lot was found, which is why the corner loop can read its elevation
        // without another null test.
        mbFlat = !(developer && developer->AreGenericBaseTextures()) && lot &&
                 (lot->GetFlags() & kLotBaseTextureLevelled) != 0;
        // Bit 0 of the corner number steps along x and bit 1 along z, the order a triangle strip
        // needs. For cell (5, 7), corner 2 is grid vertex (5, 8), at x 80 and z 128.
        for (Uint32 corner = 0; corner < 4; ++corner)
        {
            const Uint32 vx = mCell.x + (corner & 1);
            const Uint32 vz = mCell.z + (corner >> 1);
            sVertex& vertex = mVertices[corner];
            vertex.x = kLotBaseTextureCellSize * static_cast<Float32>(vx);
            vertex.z = kLotBaseTextureCellSize * static_cast<Float32>(vz);
            if (mbFlat)
                vertex.y = lot->GetElevation();
            else
                vertex.y = terrain ? terrain->GetVertexAltitude(vx, vz) : 0.0f;
        }
        _SetTextureCoordinates();
        Float32 low = mVertices[0].y;
        Float32 high = mVertices[0].y;
        for (const sVertex& vertex : mVertices)
        {
            low = std::min(low, vertex.y);
            high = std::max(high, vertex.y);
        }
        // The box is drawn in by 0.1 on each side so that neighbouring cells do not touch: cell 5
        // spans 80.1 to 95.9. Its height is widened by 2 both ways, so a flat square at 20 still
        // has a box from 18 to 22.
        mMinimum[0] = kLotBaseTextureCellSize * mCell.x + kLotBaseTextureInset;
        mMinimum[1] = low - kLotBaseTextureHeightMargin;
        mMinimum[2] = kLotBaseTextureCellSize * mCell.z + kLotBaseTextureInset;
        mMaximum[0] =
            kLotBaseTextureCellSize * mCell.x + kLotBaseTextureCellSize - kLotBaseTextureInset;
        mMaximum[1] = high + kLotBaseTextureHeightMargin;
        mMaximum[2] =
            kLotBaseTextureCellSize * mCell.z + kLotBaseTextureCellSize - kLotBaseTextureInset;
        if (!(mMaximum[1] > mMinimum[1]))
            mMaximum[1] = mMinimum[1] + kLotBaseTextureInset;
    }
    // Only flat squares draw from these colours in the plain and translucent modes, so the others
    // skip the lighting work.
    if (colours && mbFlat)
    {
        const cIVYRLightingManager* lighting = VYRGetSceneLighting();
        for (sVertex& vertex : mVertices)
        {
            // Without lighting the former red, green and blue are kept, and only the alpha is
            // renewed from the cell's opacity.
            Uint32 rgb = vertex.colour & 0xFFFFFF;
            if (lighting)
            {
                Uint8 lit[3];
                // A flat square faces straight up, so one fixed normal serves all four corners.
                lighting->GetShadedColourBytes(lit, {0.0f, 1.0f, 0.0f},
                                               {vertex.x, vertex.y, vertex.z});
                rgb = static_cast<Uint32>(lit[0]) << 16 | static_cast<Uint32>(lit[1]) << 8 | lit[2];
            }
            vertex.colour = (static_cast<Uint32>(mCell.opacity) << 24) | rgb;
        }
    }
    return true;
}

// A skipped call returns before any refresh, so a new zoom or rotation is picked up by the next
// call that is not skipped. Both stored values start as kNone, which makes the first real draw
// load the texture and compute the geometry.
Uint32 cVYRLotBaseTextureModel::Draw(Uint8 zoomLevel, Uint8 viewRotation, Uint32 pass, bool skip)
{
    if (skip)
        return kDrawn;
    if (zoomLevel != mZoomLevel)
        _SetZoomLevel(zoomLevel);
    if (viewRotation != mViewRotation)
    {
        // Turning the view changes only the shading; the corners stay in place.
        Update(false, true, nullptr);
        mViewRotation = viewRotation;
    }
    if (!mpTexture)
        return kDrawn;
    // Squares that let the ground show through wait until round 0 is over. The texture test above
    // comes first, so a square without one never asks for another round.
    if (GetDrawMode() != kModePlain && pass == 0)
        return kDrawLater;
    // The square itself is drawn by the renderer's Draw, which has the draw context.
    return kDrawn;
}

// Blending wins over translucency: a blend mode of 0xFF means none, and only then do the texture's
// alpha and the opacity count. An opaque texture at opacity 200 is therefore translucent.
cVYRLotBaseTextureModel::eMode cVYRLotBaseTextureModel::GetDrawMode() const
{
    if (mCell.blendMode != 0xFF)
        return kModeBlended;
    if (mbHasAlpha || mCell.opacity < 0xFF)
        return kModeTranslucent;
    return kModePlain;
}

void cVYRLotBaseTextureModel::GetWorldBounds(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy_n(mMinimum, 3, minimum);
    std::copy_n(mMaximum, 3, maximum);
}

void cVYRLotBaseTextureModel::GetWorldBounds(Float32 (&box)[6]) const
{
    std::copy_n(mMinimum, 3, box);
    std::copy_n(mMaximum, 3, box + 3);
}

// Without a loaded texture name the cell's texture id stands in, so the key can come from either
// of two number ranges.
Uint32 cVYRLotBaseTextureModel::GetMaterialKey() const
{
    if (mpTexture && mpTexture->names && mpTexture->nameCount > 0)
        return mpTexture->names[0];
    return mCell.texture;
}

bool cVYRLotBaseTextureModel::_LoadTexture(Uint8 zoomLevel)
{
    if (mCell.texture == 0)
        return true;
    // The old texture and its alpha flag go first, so a failed load leaves no texture rather than
    // a stale one.
    _ReleaseTexture();
    mbHasAlpha = false;
    cKWRefPtr<cIVYRTextureManager> manager;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, manager) ||
        !manager)
        return false;
    // The zoom level's own texture first, then the texture itself.
    for (const Uint32 instance : {mCell.texture + zoomLevel, mCell.texture})
    {
        const cKWPersistResourceKey key(kVYRTextureResourceType, kVYRLotTextureGroup, instance);
        cVYRTexture* found = nullptr;
        if (!manager->GetTextureByKey(&key, &found) || !found)
            continue;
        // The reference obtained here is held until _ReleaseTexture gives it back.
        mpTexture = found;
        cVYRTextureInfo info;
        manager->GetTextureInfo(found, &info);
        mbHasAlpha = info.alphaBits > 0;
        return true;
    }
    return false;
}

// Clearing the pointer makes a second call harmless, as when the destructor follows a failed load.
void cVYRLotBaseTextureModel::_ReleaseTexture()
{
    if (mpTexture)
        mpTexture->Release();
    mpTexture = nullptr;
}

cVYRLotBaseTextureModel::~cVYRLotBaseTextureModel()
{
    _ReleaseTexture();
}

void cVYRLotBaseTextureModel::_SetTextureCoordinates()
{
    // The table has four rows; a larger orientation leaves the former coordinates in place.
    if (mCell.orientation > 3)
        return;
    const Float32(&uv)[8] = kLotBaseTextureCoordinates[mCell.orientation];
    for (Uint32 corner = 0; corner < 4; ++corner)
    {
        Float32 u = uv[2 * corner];
        // Mirroring flips u after the turn: orientation 1 gives corner 0 the pair (0, 1), which
        // becomes (1, 1).
        if (mCell.mirror)
            u = 1.0f - u;
        mVertices[corner].u = u;
        mVertices[corner].v = uv[2 * corner + 1];
        // The same pairs are kept as a plain array for the terrain view, which draws the squares
        // that are not flat.
        mCornerCoordinates[2 * corner] = u;
        mCornerCoordinates[2 * corner + 1] = uv[2 * corner + 1];
    }
}

void cVYRLotBaseTextureModel::_SetZoomLevel(Uint8 zoomLevel)
{
    // This must come before the new level is stored, since kNone marks the first call, the only
    // one that computes geometry here. Later zoom changes renew just the colours and the texture.
    Update(mZoomLevel == kNone, true, nullptr);
    mZoomLevel = zoomLevel;
    _LoadTexture(zoomLevel);
}
