/*
 * Draws one level quad over the whole flat terrain. Each draw looks up the current terrain,
 * derives the quad's extent from its cell counts, fills four vertices and passes them to the draw
 * context as a triangle fan.
 */
#include "region/screen/cVYRRegionOverlay.h"

#include "gfx/driver/cIKWGDriver.h"
#include "region/screen/VYRRegionWorld.h"
#include "region/screen/cVYRRegionFlatTerrain.h"
#include "render/context/cVYRDrawContext.h"
#include "util/cKWRefPtr.h"

namespace
{
// Position and one colour: 16 bytes a vertex.
constexpr Uint32 kOverlayVertexFormat = 1;
// The bytes 00 00 40 ff in memory.
constexpr Uint32 kOverlayColour = 0xff400000;
} // namespace

// The blend factors zero and one weight the quad's own colour with nothing and the colour
// underneath fully, so the vertex colour never shows.
cVYRRegionOverlay::cVYRRegionOverlay()
    : mDrawState(true, true, true, false, true, 0, false, kKWGDriverCompare_Always,
                 kKWGDriverBlend_Zero, kKWGDriverBlend_One, cVYRDrawStateBits::kDontCare,
                 cVYRDrawStateBits::kDontCareReference, cVYRDrawStateBits::kDontCare,
                 cVYRDrawStateBits::kDontCare)
{
    // Held by references only: the last Release deletes it.
    mbHeap = true;
}

bool cVYRRegionOverlay::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

bool cVYRRegionOverlay::Draw(cVYRDrawContext& context)
{
    // The global carries no reference, so the query takes one that keeps the terrain alive to the
    // end of the draw.
    cKWRefPtr<cVYRRegionFlatTerrain> terrain;
    if (cIKWUnknown* global = VYRTerrainGlobal())
        global->QueryInterface(kVYRRegionFlatTerrainIID, terrain.AsPPVoid());
    if (!terrain)
        return true;
    context.ApplyDrawState(mDrawState);
    const Float32 h = terrain->GetAltitude();
    // Cells times cell size gives world units: 32 cells span 2048.
    const Float32 x = static_cast<Float32>(terrain->GetWidth()) * terrain->GetCellSize();
    const Float32 z = static_cast<Float32>(terrain->GetHeight()) * terrain->GetCellSize();
    // The corners go round the rectangle in order, as a fan needs to cover it with two triangles;
    // swapping two neighbours would leave part of it open.
    mVertices[0] = {0.0f, h, 0.0f, kOverlayColour};
    mVertices[1] = {0.0f, h, z, kOverlayColour};
    mVertices[2] = {x, h, z, kOverlayColour};
    mVertices[3] = {x, h, 0.0f, kOverlayColour};
    context.SetVertexStream(kOverlayVertexFormat, 0, mVertices);
    context.DrawArraysDirect(kKWGDriverPrimitive_TriangleFan, 0, 4);
    return true;
}

// Never reports a hit and leaves the hit point unwritten.
bool cVYRRegionOverlay::Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3])
{
    return false;
}
