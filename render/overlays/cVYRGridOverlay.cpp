/*
 * Draws a list of ground cells as coloured quads at terrain height, with an optional second pass
 * for their outlines. EnsureBuilt prepares the draw state that Draw applies; Draw then runs
 * _DrawCells for the fill and again in line mode for the outline. _DrawCells fills the shared
 * vertex and index arrays, and _Flush submits them whenever a batch is full. Cells, colours and
 * scale stay set from one draw to the next.
 */
#include "render/overlays/cVYRGridOverlay.h"

#include "city/cIVYRCity.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/VYRRenderApp.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/renderer/cVYR3DRender.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/VYRViewTypes.h"
#include "render/view/cVYRViewTransform.h"
#include "terrain/cITRNTerrain.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{

// Position and a packed colour.
constexpr Uint32 kGridVertexFormat = 1;

// Null when the app, city or terrain is absent, and then no cells are drawn. The returned pointer
// holds the terrain for the length of the pass.
cKWRefPtr<cITRNTerrain> GridTerrain()
{
    cKWRefPtr<cITRNTerrain> terrain;
    cIVYRApp* app = VYRRenderApp();
    cIVYRCity* city = app ? app->GetCity() : nullptr;
    if (city && city->GetTerrain())
        city->GetTerrain()->QueryInterface(kTRNTerrainIID, terrain.AsPPVoid());
    return terrain;
}

} // namespace

// From the top byte down the order is alpha, red, green, blue: opaque red is 0xFFFF0000.
Uint32 VYRPackOverlayColour(const Float32 (&rgba)[4])
{
    return static_cast<Uint32>(VYRColourComponentToByte(rgba[3])) << 24 |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[0])) << 16 |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[1])) << 8 |
           static_cast<Uint32>(VYRColourComponentToByte(rgba[2]));
}

// Neither size may be zero. Setting both here keeps the inverses in step: 16 gives 0.0625.
void cVYRGridScale::Set(Float32 x, Float32 z)
{
    sizeX = x;
    sizeZ = z;
    invX = 1.0f / x;
    invZ = 1.0f / z;
}

bool cVYRGridOverlay::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

void cVYRGridOverlay::SetCells(const tCells& cells)
{
    mCells.clear();
    AppendCells(cells);
}

void cVYRGridOverlay::AppendCells(const tCells& cells)
{
    mCells.insert(mCells.end(), cells.begin(), cells.end());
}

void cVYRGridOverlay::SetColour(const Float32 (&rgba)[4])
{
    mColour = VYRPackOverlayColour(rgba);
    // Colours per cell take precedence in _DrawCells, so they must go for the single colour to
    // show.
    mColours.clear();
}

void cVYRGridOverlay::SetOutlineColour(const Float32 (&rgba)[4])
{
    mbOutlineEnabled = true;
    mOutlineColour = VYRPackOverlayColour(rgba);
}

bool cVYRGridOverlay::EnsureBuilt()
{
    if (mbBuilt)
        return true;
    // The state takes mbDrawFlag as it is now; a later change shows only after
    // ReleaseCachedInterface and another build.
    if (VYRGetCurrent3DRender())
    {
        constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
        // No face culling: the cells lie flat on the ground and are seen from above only, and
        // the city view's camera turns their winding round, so culled cells never showed.
        mDrawState = cVYRDrawStateBits(true, false, !mbDrawFlag, false, true, 0, false,
                                       mbDrawFlag ? kAny : 3, 4, 5, kAny, -1.0f, 1, kAny);
        // Nothing reports a network piece at a cell through a filter, so no filter is made.
    }
    mbBuilt = true;
    return true;
}

void cVYRGridOverlay::ReleaseCachedInterface()
{
    // The old draw state stays in use until EnsureBuilt runs again.
    mbBuilt = false;
}

bool cVYRGridOverlay::Draw(cVYRDrawContext& context)
{
    if (mCells.empty())
        return true;
    const Sint32 textureScale = context.GetTextureScale();
    context.SetTextureScale(4);
    context.FetchViewTransform();
    context.ApplyDrawState(mDrawState);
    context.SetModelTransform(cVYRModelTransform());
    _DrawCells(context, false);
    cIVYRRenderSettings* settings = VYRRenderApp() ? VYRRenderApp()->GetRenderSettings() : nullptr;
    if (mbOutlineEnabled && !(settings && settings->GetBool(cIVYRRenderSettings::kPreferOpaque)))
    {
        context.SetLineDrawing(true);
        _DrawCells(context, true);
        // Line mode is switched off again so that it does not carry over to whatever is drawn
        // next.
        context.SetLineDrawing(false);
    }
    context.SetTextureScale(textureScale);
    return true;
}

// Indices count from the start of the batch, so both arrays are submitted and emptied together.
void cVYRGridOverlay::_Flush(cVYRDrawContext& context)
{
    if (mVertexCount == 0)
        return;
    context.SetVertexStream(kGridVertexFormat, 0, mVertices);
    context.DrawIndexed(kKWGDriverPrimitive_Triangles, mIndexCount, mIndices);
    mVertexCount = 0;
    mIndexCount = 0;
}

void cVYRGridOverlay::_DrawCells(cVYRDrawContext& context, bool outline)
{
    const cKWRefPtr<cITRNTerrain> terrain = GridTerrain();
    if (!terrain)
        return;
    const Uint32 nx = terrain->GetCellCountX();
    const Uint32 nz = terrain->GetCellCountZ();
    const cVYRViewTransform* view = context.GetViewTransform();
    // At this scale each overlay cell coincides with a terrain cell. Cells off the terrain are
    // then skipped, while at other scales their corners are clamped.
    const bool wholeCells = mScale.sizeX == 16.0f && mScale.sizeZ == 16.0f;
    mVertexCount = 0;
    mIndexCount = 0;
    for (size_t i = 0; i < mCells.size(); ++i)
    {
        const sCell& cell = mCells[i];
        Float32 corners[4][2];
        if (wholeCells)
        {
            if (cell.x >= nx || cell.z >= nz)
                continue;
            const Float32 x = 16.0f * static_cast<Float32>(cell.x);
            const Float32 z = 16.0f * static_cast<Float32>(cell.z);
            const Float32 fixed[4][2] = {{x, z}, {x, z + 16}, {x + 16, z + 16}, {x + 16, z}};
            std::copy(&fixed[0][0], &fixed[0][0] + 8, &corners[0][0]);
        }
        else
        {
            static constexpr Uint32 kSteps[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k = 0; k < 4; ++k)
            {
                // Cells beyond the terrain's far edge clamp to it.
                const Uint64 cx = std::min<Uint64>(static_cast<Uint64>(cell.x) + kSteps[k][0], nx);
                const Uint64 cz = std::min<Uint64>(static_cast<Uint64>(cell.z) + kSteps[k][1], nz);
                corners[k][0] = static_cast<Float32>(cx) * mScale.sizeX;
                corners[k][1] = static_cast<Float32>(cz) * mScale.sizeZ;
            }
        }
        // Cells that follow networks keep the ground's heights: nothing reports a piece at a cell.
        const Uint32 colour =
            outline ? mOutlineColour
                    : (mColours.empty() ? mColour : (i < mColours.size() ? mColours[i] : mColour));
        sVertex* v = mVertices + mVertexCount;
        for (int k = 0; k < 4; ++k)
        {
            const Float32 x = corners[k][0];
            const Float32 z = corners[k][1];
            Float32 y = terrain->GetAltitude(x, z);
            // Over water the cell is lifted to the surface; on dry ground the higher terrain wins.
            if (mbOnWater)
                y = std::max(y, terrain->GetWaterSurfaceAltitude(x, z));
            v[k] = {x, y, z, colour};
        }
        // Corners 0 and 2 are opposite each other. A skipped cell does not advance mVertexCount,
        // so the next cell overwrites its vertices.
        if (view && !view->IsPointInView({v[0].x, v[0].y, v[0].z}) &&
            !view->IsPointInView({v[2].x, v[2].y, v[2].z}))
            continue;
        const Uint16 base = static_cast<Uint16>(mVertexCount);
        // The quad is cut from corner 1 to 3 for a split cell and from 0 to 2 otherwise. Only
        // whole cells ask the terrain, since others do not line up with its cells.
        const bool split = wholeCells && terrain->IsCellSplit(cell.x, cell.z);
        const Uint16 first[6] = {0, 1, 2, 0, 2, 3};
        const Uint16 other[6] = {0, 1, 3, 3, 1, 2};
        // The third cell of a batch has base 8 and, when not split, gets the indices 8, 9, 10, 8,
        // 10, 11.
        for (Uint16 k : split ? other : first)
            mIndices[mIndexCount++] = static_cast<Uint16>(base + k);
        mVertexCount += 4;
        if (mVertexCount >= kBatchVertices)
            _Flush(context);
    }
    // Submits the last batch, which is usually not full.
    _Flush(context);
}
