/*
 * Keeps marks for single terrain cells in two maps, one of translucent colours and one of textured
 * decals, and draws them over the ground. The setters store plain records keyed by a vertex index,
 * and Draw builds the geometry from those records anew, so a mark follows later changes in
 * altitude or in a cell's split. Init must run before marks are set, because it fixes the row
 * stride that both packs and unpacks the keys. Draw lays the colours down first and the decals
 * after them, and puts the depth offset and lighting back before it returns.
 */
#include "terrain/view/cTRNTerrainCellOverlay.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNViewData.h"

#include <algorithm>
#include <cmath>

namespace
{

// Red, green and blue for the index that SetCellDecal takes; alpha is added there as 1.0.
constexpr Float32 kTRNDecalColours[5][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.4f, 0.3f, 0.0f}, {0, 0, 0}};
// The unsplit cell is cut along corners 0 and 2, the split one along 1 and 3. Colour and decal
// vertices run round the cell in opposite directions, but that only trades corners 1 and 3, so the
// same two tables give the same diagonal for both.
constexpr Uint16 kTRNOverlayUnsplit[6] = {0, 3, 2, 0, 2, 1};
constexpr Uint16 kTRNOverlaySplit[6] = {0, 3, 1, 1, 3, 2};
// Texture coordinates in the order of the decal corners: without rotation u grows with x and v
// grows with z.
constexpr Float32 kTRNDecalU[4] = {0, 0, 1, 1};
constexpr Float32 kTRNDecalV[4] = {0, 1, 1, 0};
// The driver's vertex formats of a coloured corner and of a textured one.
constexpr Uint32 kTRNColourVertexFormat = 1;
constexpr Uint32 kTRNDecalVertexFormat = 10;

// Tells the modes in which the vertex colour shows. In other modes BuildDecalCell makes the
// corners white.
bool TRNTintsByColour(Uint32 mode)
{
    return mode == kKWGDriverEnvMode_Modulate || mode == kKWGDriverEnvMode_Blend;
}

} // namespace

// Scales by 256 and not 255, so 0.5 becomes 128; 1.0 gives 256 and relies on the clamp to come out
// as 255.
Uint8 TRNColourByte(Float32 component)
{
    return static_cast<Uint8>(TRNClampToInt(std::round(component * 256.0f), 0, 255));
}

// Answers to the base interface alone. On success the caller owns one reference; on failure the
// output pointer is left untouched.
bool cTRNTerrainCellOverlay::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

// The count starts at 0, so an object that nobody has referenced is deleted by its first Release,
// just like one with a single reference.
Uint32 cTRNTerrainCellOverlay::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// The stride is one more than the cells in a row, because keys number vertices. A null terrain
// gives a stride of 1, which keeps the divisions by it valid. Marks already set are not cleared or
// given new keys, so they suit the new terrain only if its width is the same.
bool cTRNTerrainCellOverlay::Init(cTRNTerrain* terrain)
{
    mpTerrain = terrain;
    mCellsX = terrain ? terrain->GetCellCountX() : 0;
    mCellsZ = terrain ? terrain->GetCellCountZ() : 0;
    mStride = mCellsX + 1;
    mpTextures =
        KWGetCachedService<cIVYRTextureManager, kVYRTextureManagerServiceID, kVYRTextureManagerIID>();
    return true;
}

// The marks stay in their maps. Without the texture manager Draw skips the decals, and without a
// terrain GetCellIndices takes each cell as unsplit.
void cTRNTerrainCellOverlay::Shutdown()
{
    mpTerrain = nullptr;
    mpTextures = nullptr;
}

// Follows the grid flag that the terrain views share, not the marks held here.
bool cTRNTerrainCellOverlay::HidesControlOverlay() const
{
    return TRNGetViewData().gridDisplayed;
}

// Returns the former value so that a caller can put it back later.
bool cTRNTerrainCellOverlay::SetHighlightFlag(bool on)
{
    const bool previous = mbHighlightFlag;
    mbHighlightFlag = on;
    return previous;
}

// With 64 cells in a row the stride is 65, so cell (3, 2) gives 2 * 65 + 3 = 133, and 133 % 65 and
// 133 / 65 give 3 and 2 back. The cell must lie on the map: an x of 65 would yield the key of the
// first cell in the next row.
Uint32 cTRNTerrainCellOverlay::GetCellIndex(const KWPoint& cell) const
{
    return mStride * static_cast<Uint32>(cell.y) + static_cast<Uint32>(cell.x);
}

// Empties both maps, so a decal set with clearFirst also removes the colours, and a colour set
// that way also removes the decals.
void cTRNTerrainCellOverlay::_Clear()
{
    mDecals.clear();
    mColours.clear();
}

// Common end of both decal setters. A cell holds one decal at most, and a later one replaces it.
bool cTRNTerrainCellOverlay::_PutDecal(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                       Uint8 rotation, bool flip, Uint8 brightness,
                                       const Float32 (&colour)[4], Uint32 mode, bool clearFirst)
{
    if (clearFirst)
        _Clear();
    // The lookup creates the entry if the cell has none. All fields are assigned below, so nothing
    // of an earlier decal survives.
    sTRNCellDecal& decal = mDecals[GetCellIndex(cell)];
    decal.textureKey = texture;
    decal.rotation = rotation;
    decal.flip = flip ? 1 : 0;
    decal.brightness = brightness;
    std::copy(std::begin(colour), std::end(colour), decal.colour);
    decal.mode = mode;
    return true;
}

bool cTRNTerrainCellOverlay::SetCellDecalColour(const KWPoint& cell,
                                                const cKWPersistResourceKey& texture,
                                                Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                                                bool clearFirst)
{
    // The low byte is brightness, not alpha. For 0xFF800040 red is 1.0, green 128 / 255 or about
    // 0.502, blue 0, and the brightness 64 scales the light to about 0.251.
    Float32 colour[4] = {static_cast<Float32>((rgba >> 24) & 0xFF) / 255.0f,
                         static_cast<Float32>((rgba >> 16) & 0xFF) / 255.0f,
                         static_cast<Float32>((rgba >> 8) & 0xFF) / 255.0f, 1.0f};
    // The replacement happens when the decal is stored, so changing the graphics option later does
    // not alter decals already set.
    if (mode == 3 && TRNGetViewData().graphics.alternativeCombine)
    {
        mode = 1;
        colour[3] = 0.5f;
    }
    return _PutDecal(cell, texture, rotation, flip, static_cast<Uint8>(rgba & 0xFF), colour, mode,
                     clearFirst);
}

// Takes its colour from the table and fixes the mode at 2, whereas SetCellDecalColour lets the
// caller choose both.
bool cTRNTerrainCellOverlay::SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                          Uint8 rotation, bool flip, Uint32 colourIndex,
                                          Uint8 brightness, bool clearFirst)
{
    // An index past the table takes its last colour rather than reading beyond it.
    const Float32(&table)[3] = kTRNDecalColours[std::min<Uint32>(colourIndex, 4)];
    const Float32 colour[4] = {table[0], table[1], table[2], 1.0f};
    return _PutDecal(cell, texture, rotation, flip, brightness, colour, 2, clearFirst);
}

// The index is stored as given; BuildColourCell limits it to the table when the cell is drawn.
bool cTRNTerrainCellOverlay::SetCellColour(const KWPoint& cell, Uint32 colourIndex,
                                           bool clearFirst)
{
    if (clearFirst)
        _Clear();
    mColours[GetCellIndex(cell)] = colourIndex;
    return true;
}

// Right and bottom belong to the rectangle: left 2, right 4, top and bottom 5 mark three cells. A
// rectangle with its sides reversed marks none, yet clearFirst still empties the maps.
bool cTRNTerrainCellOverlay::SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst)
{
    if (clearFirst)
        _Clear();
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            mColours[GetCellIndex({x, z})] = colourIndex;
    return true;
}

// A cell listed twice is stored once. An empty list with clearFirst simply removes the marks.
bool cTRNTerrainCellOverlay::SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                                            bool clearFirst)
{
    if (clearFirst)
        _Clear();
    for (const KWPoint& cell : cells)
        mColours[GetCellIndex(cell)] = colourIndex;
    return true;
}

// Drops the marks without building new ones; whoever wants them shown must set them again.
void cTRNTerrainCellOverlay::RefreshOverlayStates()
{
    _Clear();
}

// ---- Drawing

Float32 cTRNTerrainCellOverlay::_CornerAltitude(Uint32 ix, Uint32 iz) const
{
    const sTRNViewData& data = TRNGetViewData();
    const size_t index = static_cast<size_t>(data.vertexCountX) * iz + ix;
    // The test on ix is needed besides the size tests, since a column past the row's end would
    // otherwise read a vertex of the next row. Corners outside the grid get altitude 0.
    if (ix >= data.vertexCountX || index >= data.ground.size() || index >= data.water.size())
        return 0.0f;
    return std::max(data.ground[index].y, data.water[index].y);
}

// Uses the terrain's own split for the cell, so the mark bends along the same diagonal as the
// ground beneath it.
const Uint16 (&cTRNTerrainCellOverlay::GetCellIndices(Uint32 cellIndex) const)[6]
{
    const Uint32 x = cellIndex % mStride, z = cellIndex / mStride;
    return mpTerrain && mpTerrain->IsCellSplit(x, z) ? kTRNOverlaySplit : kTRNOverlayUnsplit;
}

// Builds the corners from the key alone. Key 133 at a stride of 65 is cell (3, 2), so its first
// corner lies at x 48 and z 32. Colour components are passed in reverse, as the vertex stores blue
// first.
void cTRNTerrainCellOverlay::BuildColourCell(Uint32 cellIndex, Uint32 colourIndex,
                                             sTRNColourVertex (&out)[4]) const
{
    const Uint32 x = cellIndex % mStride, z = cellIndex / mStride;
    const Uint32 corners[4][2] = {{x, z}, {x + 1, z}, {x + 1, z + 1}, {x, z + 1}};
    const Float32(&colour)[4] = kTRNOverlayColours[std::min<Uint32>(colourIndex, 4)];
    for (Uint32 k = 0; k < 4; ++k)
        out[k] = {16.0f * static_cast<Float32>(corners[k][0]),
                  _CornerAltitude(corners[k][0], corners[k][1]),
                  16.0f * static_cast<Float32>(corners[k][1]),
                  TRNColourByte(colour[2]),
                  TRNColourByte(colour[1]),
                  TRNColourByte(colour[0]),
                  TRNColourByte(colour[3])};
}

// Positions come from the cell, while rotation and flip change nothing but the texture
// coordinates, so the triangles keep to the ground in any orientation.
void cTRNTerrainCellOverlay::BuildDecalCell(Uint32 cellIndex, const sTRNCellDecal& decal,
                                            bool tinted, sTRNDecalCorner (&out)[4]) const
{
    const Uint32 x = cellIndex % mStride, z = cellIndex / mStride;
    const Uint32 corners[4][2] = {{x, z}, {x, z + 1}, {x + 1, z + 1}, {x + 1, z}};
    const bool coloured = tinted && TRNTintsByColour(decal.mode);
    // The colour came from bytes, and goes back to the same bytes.
    const auto component = [&](Uint32 k)
    {
        // Multiplying by 255 undoes the division in SetCellDecalColour: byte 128 comes back as
        // 128, where TRNColourByte would give 129.
        return coloured
                   ? static_cast<Uint8>(std::lround(std::clamp(decal.colour[k], 0.0f, 1.0f) * 255))
                   : Uint8{255};
    };
    for (Uint32 k = 0; k < 4; ++k)
    {
        // Rotation shifts the corners through the coordinate table. With rotation 1 corner 0 takes
        // (0, 1) and corner 3 wraps round to (0, 0).
        const Uint32 turn = (decal.rotation + k) % 4;
        out[k] = {16.0f * static_cast<Float32>(corners[k][0]),
                  _CornerAltitude(corners[k][0], corners[k][1]),
                  16.0f * static_cast<Float32>(corners[k][1]),
                  component(2),
                  component(1),
                  component(0),
                  component(3),
                  kTRNDecalU[turn],
                  kTRNDecalV[turn]};
    }
    if (!decal.flip)
        return;
    // The flip mirrors the picture along the ground's x axis. With an even rotation u is what
    // differs between the corners on either side in x; an odd rotation turns the picture a
    // quarter, and there v differs instead.
    if (decal.rotation % 2 == 0)
    {
        std::swap(out[0].u, out[3].u);
        std::swap(out[1].u, out[2].u);
    }
    else
    {
        std::swap(out[0].v, out[3].v);
        std::swap(out[1].v, out[2].v);
    }
}

// Reports success even when there is nothing to draw or no driver to draw with.
bool cTRNTerrainCellOverlay::Draw(cVYRDrawContext& context)
{
    if ((mColours.empty() && mDecals.empty()) || !context.GetDriver())
        return true;
    // Kept so that the layers drawn later find the offset they had set.
    const Sint32 depthOffset = context.GetDepthOffset();
    context.SetDepthOffset(4);
    // Colours blended by their alpha over the ground, at the ground's own depth or nearer.
    static const cVYRDrawStateBits colourState(
        true, false, true, false, true, 0, false, kKWGDriverCompare_LessOrEqual,
        kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha, cVYRDrawStateBits::kDontCare,
        cVYRDrawStateBits::kDontCareReference, cVYRDrawStateBits::kDontCare,
        cVYRDrawStateBits::kDontCare);
    static const cVYRDrawStateBits decalState(
        true, false, true, false, true, 1, false, kKWGDriverCompare_LessOrEqual,
        kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha, cVYRDrawStateBits::kDontCare,
        cVYRDrawStateBits::kDontCareReference, kKWGDriverEnvMode_Modulate,
        cVYRDrawStateBits::kDontCare);
    if (!mColours.empty())
    {
        // Lighting is turned off and the ambient colour made white for these cells; both are put
        // back after the loop.
        const bool lit = context.IsLightingOn();
        context.SetLighting(false);
        context.OverrideAmbientColour({1.0f, 1.0f, 1.0f});
        context.FetchViewTransform();
        context.ApplyDrawState(colourState);
        for (const auto& [cell, colour] : mColours)
        {
            // The stream points at this local array, so the draw call has to follow within the
            // same pass of the loop.
            sTRNColourVertex vertices[4];
            BuildColourCell(cell, colour, vertices);
            context.SetVertexStream(kTRNColourVertexFormat, 0, vertices);
            context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6, GetCellIndices(cell));
        }
        context.RestoreAmbientColour();
        context.SetLighting(lit);
    }
    if (!mDecals.empty() && mpTextures)
    {
        // The corners' colours are the decals' tints: the scene's light would replace them.
        const bool lit = context.IsLightingOn();
        context.SetLighting(false);
        context.FetchViewTransform();
        context.ApplyDrawState(decalState);
        const cKWPersistResourceKey none;
        // Points at the key inside the map's entry, which stays valid because the loop does not
        // change the map. A decal whose key equals the default one is never looked up and is
        // skipped.
        const cKWPersistResourceKey* heldKey = &none;
        cVYRTexture* held = nullptr;
        // A driver that combines texture stages takes each decal's colour and combine mode.
        const bool textureColours = context.HasTextureCombine();
        // Stored components lie between 0 and 1, so -1 matches none of them and the first decal
        // drawn sets the environment colour.
        Float32 lastColour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        for (const auto& [cell, decal] : mDecals)
        {
            context.SetLightScale(static_cast<Float32>(decal.brightness) / 255.0f);
            // Neighbours in the map that share a key reuse the texture held. The map has no order
            // by texture, so the same one may be looked up again later in the loop.
            if (!(decal.textureKey == *heldKey))
            {
                if (held)
                    held->Release();
                held = nullptr;
                heldKey = &decal.textureKey;
                mpTextures->GetTextureByKey(&decal.textureKey, &held);
            }
            // A texture that was not found leaves its key as the current one, so a following decal
            // with that key is skipped without another lookup.
            if (!held)
                continue;
            context.BindTexture(held->nameCount > 0 ? held->names[0] : 0, 0);
            context.SetTextureAddressing(kKWGDriverTextureValue_Clamp, kKWGDriverTextureValue_Clamp,
                                         0);
            if (textureColours)
            {
                // The tolerance is far below one byte step, 1 / 255 or about 0.0039, so two
                // colours that differ in a byte are still told apart.
                if (!std::equal(std::begin(lastColour), std::end(lastColour),
                                std::begin(decal.colour),
                                [](Float32 a, Float32 b) { return std::fabs(a - b) < 0.0001f; }))
                {
                    std::copy(std::begin(decal.colour), std::end(decal.colour), lastColour);
                    context.SetTexEnvColour(lastColour);
                }
                // A blend by the environment colour is drawn as the texture modulated by the
                // colour its corners carry: the DirectX driver turns a stage of that mode off, so
                // a tinted piece showed plain white, without its colour or its edges.
                if (decal.mode != 0)
                    context.SetTextureEnvMode(decal.mode == kKWGDriverEnvMode_Blend
                                                  ? kKWGDriverEnvMode_Modulate
                                                  : decal.mode,
                                              0);
            }
            sTRNDecalCorner corners[4];
            BuildDecalCell(cell, decal, textureColours, corners);
            context.SetVertexStream(kTRNDecalVertexFormat, 0, corners);
            context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6, GetCellIndices(cell));
        }
        // The loop releases a texture when the key changes, which leaves the last one to be
        // released here.
        if (held)
            held->Release();
        context.ResetLightScale();
        context.SetLighting(lit);
    }
    context.SetDepthOffset(depthOffset);
    return true;
}
