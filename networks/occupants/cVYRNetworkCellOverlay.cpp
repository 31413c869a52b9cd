/*
 * Keeps coloured and textured quads by cell and draws them over the city in two passes. Adding a
 * quad builds its four vertices once, with the corner order, colour and texture coordinates fixed
 * from then on; UpdateCellHeights later rewrites the heights alone. Init prepares the draw states
 * and creates the surface filter, and Draw takes the presence of that filter as the sign that the
 * states are ready. The quads do not depend on Init: they can be added before it and they outlast
 * Shutdown.
 */
#include "networks/occupants/cVYRNetworkCellOverlay.h"

#include "framework/KWSystemServices.h"

#include "city/VYRCityGlobals.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>

namespace
{

// The corners the four vertices take, by the terrain's split of the cell, so that the quad's
// diagonal is the terrain's.
constexpr Uint8 kCellOverlayCornerOrder[2][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}};

// Plain pass 0, plain pass 1, textured pass 0, textured pass 1; flag 4 is filled by Init.
constexpr VYRDrawStateArgs kCellOverlayDrawStates[cVYRNetworkCellOverlay::kDrawStateCount] = {
    {{1, 1, 1, 0, 0, 0, 1}, {3, 4, 5, -1}, -1.0f, {1, -1}},
    {{1, 1, 1, 0, 0, 0, 1}, {4, 4, 5, -1}, -1.0f, {1, -1}},
    {{1, 1, 1, 0, 0, 1, 1}, {3, 4, 5, -1}, -1.0f, {1, -1}},
    {{1, 1, 1, 0, 0, 1, 1}, {4, 4, 5, -1}, -1.0f, {1, -1}},
};
// An index into the flags array, not a bit mask.
constexpr Uint32 kCellOverlaySettingFlag = 4;

constexpr Uint8 kCellOverlayStageParams[8] = {2, 0, 3, 1, 1, 0, 3, 1};

constexpr Uint32 kCellOverlayVertexFormat = 10;
// The two triangles share the edge between vertices 0 and 2, so the corners given to those two
// vertices decide the diagonal.
constexpr Uint16 kCellOverlayQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// The second pass's depth offset, handed to the projection as it is.
constexpr Float32 kCellOverlaySecondPassOffset = 0.2f;
constexpr Sint32 kCellOverlayTextureScale = 4;

Uint32 _Field(Sint32 value)
{
    // Maps the -1 entries of the table to the value that leaves a field out.
    return value < 0 ? cVYRDrawStateBits::kDontCare : static_cast<Uint32>(value);
}

// No face culling, as for the network pieces: the quads' corners run the other way round for
// the city view's camera, so culled quads were never seen.
cVYRDrawStateBits _StateBits(const VYRDrawStateArgs& args)
{
    return cVYRDrawStateBits(args.flags[0] != 0, args.flags[1] != 0, args.flags[2] != 0,
                             args.flags[3] != 0, args.flags[4] != 0, args.flags[5], false,
                             _Field(args.fields[0]), _Field(args.fields[1]), _Field(args.fields[2]),
                             _Field(args.fields[3]), args.bias, _Field(args.lastFields[0]),
                             _Field(args.lastFields[1]));
}

} // namespace

// Held by references only, so the last Release deletes it.
cVYRNetworkCellOverlay::cVYRNetworkCellOverlay()
{
    mbHeap = true;
}

cVYRNetworkCellOverlay::~cVYRNetworkCellOverlay()
{
    Shutdown();
}

Uint32 cVYRNetworkCellOverlay::CellKey(Sint32 x, Sint32 z)
{
    // Cell (3, 2) gives 3 + 131072 = 131075. Keys are distinct while x and z both stay within 0 to
    // 65535; beyond that, x spills into the part that holds z.
    return static_cast<Uint32>(x) + (static_cast<Uint32>(z) << 16);
}

bool cVYRNetworkCellOverlay::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkCellOverlay::Init()
{
    // This also holds after an Init without a view: a later call returns here, and the states are
    // built only after a Shutdown and another Init.
    if (mbInitialized)
        return true;
    if (VYRGetCurrent3DRender())
    {
        // Opaque overlays are preferred on machines where blending is slow: no blending then.
        cIVYRApp* app = VYRRenderApp();
        cIVYRRenderSettings* settings = app ? app->GetRenderSettings() : nullptr;
        // A missing app or missing settings count as the setting being off, which leaves flag 4 at
        // 1.
        const bool overlaySetting =
            settings && settings->GetBool(cIVYRRenderSettings::kPreferOpaque);
        for (Uint32 i = 0; i < kDrawStateCount; ++i)
        {
            mDrawStates[i] = kCellOverlayDrawStates[i];
            mDrawStates[i].flags[kCellOverlaySettingFlag] = overlaySetting ? 0 : 1;
            // Packed after flag 4 is set, because the bits are a copy and would not follow a later
            // change of the arguments.
            mStateBits[i] = _StateBits(mDrawStates[i]);
        }
        std::copy(std::begin(kCellOverlayStageParams), std::end(kCellOverlayStageParams),
                  mStageParams);
        mSurfaceFilter = new cVYRNetworkOccupantFilter(kSurfaceNetworks);
    }
    mbInitialized = true;
    return true;
}

void cVYRNetworkCellOverlay::Shutdown()
{
    if (!mbInitialized)
        return;
    // The quads stay in their maps, but without the filter Draw returns before it reaches them.
    mSurfaceFilter.Reset();
    mbInitialized = false;
}

void cVYRNetworkCellOverlay::AddPlainQuad(Sint32 x, Sint32 z, Uint32 colour,
                                          const Float32* minHeights, Float32 heightOffset,
                                          bool flat)
{
    // The map allows several quads for one cell: a second one is added beside the first, not in
    // its place. Quads of one cell are drawn in the order they were added.
    mPlainQuads.emplace(CellKey(x, z),
                        _BuildQuad(x, z, colour, minHeights, 0, false, heightOffset, flat));
}

void cVYRNetworkCellOverlay::AddTexturedQuad(Sint32 x, Sint32 z, Uint32 colour,
                                             const Float32* minHeights,
                                             Uint32 textureId, Uint8 rotation, bool mirror,
                                             Float32 heightOffset, bool flat)
{
    cKWRefPtr<cVYRTexture> texture;
    cKWRefPtr<cIVYRTextureManager> textures;
    cVYRTexture* loaded = nullptr;
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures) &&
        textures->GetTexture(textureId, &loaded))
        texture.Attach(loaded);
    // The plain quad takes no rotation or mirror, as these matter to texture coordinates only.
    if (!texture)
    {
        AddPlainQuad(x, z, colour, minHeights, heightOffset, flat);
        return;
    }
    // The entry holds its own reference to the texture, so it lasts as long as the quad.
    mTexturedQuads.emplace(
        CellKey(x, z),
        sTexturedQuad{_BuildQuad(x, z, colour, minHeights, rotation, mirror, heightOffset, flat),
                      texture});
}

void cVYRNetworkCellOverlay::UpdateCellHeights(Sint32 x, Sint32 z, const Float32* minHeights,
                                               bool flat)
{
    // Positions along x and z, colours and the diagonal stay as built. If the terrain's split of
    // the cell has changed, the quad must be removed and added again to follow it.
    const Uint32 key = CellKey(x, z);
    for (auto [it, end] = mPlainQuads.equal_range(key); it != end; ++it)
        _SetHeights(it->second, x, z, minHeights, flat);
    for (auto [it, end] = mTexturedQuads.equal_range(key); it != end; ++it)
        _SetHeights(it->second.quad, x, z, minHeights, flat);
}

void cVYRNetworkCellOverlay::RemoveCell(Sint32 x, Sint32 z)
{
    // Erasing by key takes out every quad of the cell, however many were added.
    mPlainQuads.erase(CellKey(x, z));
    mTexturedQuads.erase(CellKey(x, z));
}

void cVYRNetworkCellOverlay::Clear()
{
    mPlainQuads.clear();
    mTexturedQuads.clear();
}

// Succeeds also when there is nothing to draw. The context's texture scale is put back and its
// depth offset returned to 0 at the end, so code added here must not leave early once they are
// changed.
bool cVYRNetworkCellOverlay::Draw(cVYRDrawContext* context)
{
    // The states are built only with a view; a context without a driver draws nothing.
    if (!context || !context->GetDriver() || !mSurfaceFilter ||
        (mPlainQuads.empty() && mTexturedQuads.empty()))
        return true;
    const Sint32 textureScale = context->GetTextureScale();
    context->SetTextureScale(kCellOverlayTextureScale);
    context->FetchViewTransform();
    // The vertices already hold city coordinates, so no placement of their own is applied.
    context->SetModelTransform(cVYRModelTransform());
    // The first pass draws the quads where they lie in front, the second, a little offset,
    // the parts that the ground or what stands on it hides.
    for (Uint32 pass = 0; pass < 2; ++pass)
    {
        if (pass == 0)
            context->SetDepthOffset(0);
        else
            context->SetDepthOffsetValue(kCellOverlaySecondPassOffset);
        // The states lie as plain 0, plain 1, textured 0, textured 1, so the pass number picks the
        // plain one and 2 + pass the textured one.
        context->ApplyDrawState(mStateBits[pass]);
        for (const auto& [key, quad] : mPlainQuads)
        {
            context->SetVertexStream(kCellOverlayVertexFormat, 0, quad.vertices);
            context->DrawIndexed(kKWGDriverPrimitive_Triangles, 6, kCellOverlayQuadIndices);
        }
        context->ApplyDrawState(mStateBits[2 + pass]);
        for (const auto& [key, textured] : mTexturedQuads)
        {
            const cVYRTexture* texture = textured.texture.get();
            // A texture without names binds 0 in place of a name.
            context->BindTexture(texture->nameCount > 0 ? texture->names[0] : 0, 0);
            context->SetVertexStream(kCellOverlayVertexFormat, 0, textured.quad.vertices);
            context->DrawIndexed(kKWGDriverPrimitive_Triangles, 6, kCellOverlayQuadIndices);
        }
    }
    context->SetDepthOffset(0);
    context->SetTextureScale(textureScale);
    return true;
}

VYRCellQuad cVYRNetworkCellOverlay::_BuildQuad(Sint32 x, Sint32 z, Uint32 colour,
                                               const Float32* minHeights, Uint8 rotation,
                                               bool mirror, Float32 heightOffset, bool flat)
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Serves as the row index of the corner table. Row 0 joins corners 0 and 2, row 1 corners 1
    // and 3; without a terrain row 0 is used.
    const bool split =
        terrain && terrain->IsCellSplit(static_cast<Uint32>(x), static_cast<Uint32>(z));
    VYRCellQuad quad;
    for (Uint32 k = 0; k < 4; ++k)
    {
        const Uint8 corner = kCellOverlayCornerOrder[split][k];
        VYRNetworkVertex& vertex = quad.vertices[k];
        vertex.x = 16.0f * static_cast<Float32>(x + kVYRNetworkCornerDX[corner]);
        vertex.z = 16.0f * static_cast<Float32>(z + kVYRNetworkCornerDZ[corner]);
        // The colour is packed with alpha in the top byte and blue in the lowest: 0x80ff0000 is
        // red with alpha 0x80.
        vertex.blue = static_cast<Uint8>(colour);
        vertex.green = static_cast<Uint8>(colour >> 8);
        vertex.red = static_cast<Uint8>(colour >> 16);
        vertex.alpha = static_cast<Uint8>(colour >> 24);
        Float32 u = static_cast<Float32>(kVYRNetworkCornerDX[corner]);
        Float32 v = static_cast<Float32>(kVYRNetworkCornerDZ[corner]);
        // Must come before the turns: mirroring after a quarter turn would flip the texture along
        // its other axis.
        if (mirror)
            u = 1.0f - u;
        // Bits 0 and 1 add up, so rotation 3 is three quarters. There (0, 0) becomes (0, 1) by the
        // quarter turn and (1, 0) by the half turn.
        if (rotation & 1)
        {
            const Float32 turned = 1.0f - u;
            u = v;
            v = turned;
        }
        if (rotation & 2)
        {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        vertex.u = u;
        vertex.v = v;
        quad.corners[k] = corner;
    }
    quad.heightOffset = heightOffset;
    // Comes last, because it reads the corners and the offset stored just above.
    _SetHeights(quad, x, z, minHeights, flat);
    return quad;
}

void cVYRNetworkCellOverlay::_SetHeights(VYRCellQuad& quad, Sint32 x, Sint32 z,
                                         const Float32* minHeights, bool flat)
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const bool onWater = terrain && terrain->IsWaterSurfaceEnabled();
    // Each height starts from the ground, or from 0 for a flat quad or without a terrain, is
    // raised to the minimum of its corner and then gets the quad's offset. With ground 18, minimum
    // 20 and offset 0.5 the vertex lies at 20.5.
    for (Uint32 k = 0; k < 4; ++k)
    {
        const Uint8 corner = quad.corners[k];
        const auto vx = static_cast<Uint32>(x + kVYRNetworkCornerDX[corner]);
        const auto vz = static_cast<Uint32>(z + kVYRNetworkCornerDZ[corner]);
        Float32 height = 0.0f;
        if (!flat && terrain)
        {
            height = terrain->GetVertexAltitude(vx, vz);
            if (onWater)
            {
                const Float32 offset = terrain->GetVertexWaterDepth(vx, vz);
                // Equals the larger of the offset and 0: 5 adds 5, while -3 adds nothing, so dry
                // ground is not lowered.
                height += (std::fabs(offset) + offset) / 2;
            }
        }
        // Indexed by cell corner, not by vertex: in a split cell vertex 0 sits on corner 1.
        if (minHeights && minHeights[corner] > height)
            height = minHeights[corner];
        quad.vertices[k].y = height + quad.heightOffset;
    }
}
