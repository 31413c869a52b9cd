/*
 * Colours the underground view: each visible cell whose state asks for it becomes one or two
 * translucent triangles laid just over the ground mesh. The row and column limits come from volume
 * 0, so ComputeVolumeRows has to run for that volume first. For each cell, the water status
 * decides whether the network manager is asked for a buried piece, and the piece decides whether
 * the occupant manager is asked for a building. TRNUndergroundCell turns those answers into a
 * colour and a shape, and the collected triangles are drawn at the end under one draw state.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/TRNUndergroundOverlay.h"
#include "terrain/view/TRNViewData.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <vector>

namespace
{

// The end flags that a buried piece keeps among its network flags.
constexpr Uint32 kUndergroundEnd0 = 0x01000000;
// These two flags work in reverse: a set flag takes away one half of the piece, so a piece with
// neither flag shows both halves.
constexpr Uint32 kUndergroundEnd1Clear = 0x02000000;
constexpr Uint32 kUndergroundEnd2Clear = 0x04000000;
// Bit of the water value that must be set before a cell is looked up in the network manager at
// all.
constexpr Uint8 kUndergroundPipeStatus = 0x08;
// The overlay lies a little above the ground it colours.
constexpr Float32 kUndergroundLift = 0.2f;
// Position, colour and one texture coordinate pair: the 24 bytes of the driver's format 10.
struct sTRNUndergroundVertex
{
    Float32 x, y, z;
    Uint8 blue, green, red, alpha;
    Float32 u, v;
};
static_assert(sizeof(sTRNUndergroundVertex) == 24);
constexpr Uint32 kUndergroundVertexFormat = 10;
// Row 0 cuts the cell from corner 0 to corner 2, row 1 from corner 1 to corner 3. Indices 0 to 2
// are the first triangle and 3 to 5 the second; drawing half a cell relies on that split.
constexpr Uint16 kUndergroundCorners[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};

// A pipe takes precedence: when one is found the function returns without looking for any other
// underground occupant, so pipe and connection are not both set by it.
sTRNUndergroundPiece UndergroundPieceAt(cIVYRNetworkManager* networks, Sint32 x, Sint32 z)
{
    sTRNUndergroundPiece below;
    if (!networks)
        return below;
    cKWRefPtr<cIVYROccupant> found;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (networks->GetPipeOccupantAt(x, z, found.AsOutParam()) && found &&
        KWQuery(found.get(), kVYRNetworkOccupantIID, piece.AsOutParam()))
    {
        below.pipe = true;
        below.diagonal = piece->HasAnyFlag(kUndergroundEnd0);
        below.halfA = !piece->HasAnyFlag(kUndergroundEnd1Clear);
        below.halfB = !piece->HasAnyFlag(kUndergroundEnd2Clear);
        return below;
    }
    // The pipe lookup may have left an occupant that is no network occupant. Dropping it makes the
    // test of the reference below speak for the second lookup alone.
    found.Reset();
    below.connection = networks->GetUndergroundOccupantAt(x, z, found.AsOutParam()) && found;
    return below;
}

bool UndergroundBuildingAt(cIVYROccupantManager* occupants, Sint32 x, Sint32 z)
{
    if (!occupants)
        return false;
    // The same cell serves as both corners of the rectangle, which limits the search to a single
    // cell.
    const Sint32 cell[2] = {x, z};
    cVYROccupantRefList list;
    bool building = false;
    if (occupants->GetOccupantsInCellRect(list, cell, cell, nullptr, 0xffffffff))
        for (cIVYROccupant* occupant : list)
            building = building || occupant->GetOccupantType() == kVYROccupantTypeBuilding;
    // The list is released whether or not the search succeeded, and only after the last use of its
    // occupants.
    occupants->ReleaseOccupantList(list);
    return building;
}

} // namespace

void cTRNTerrainView::DrawUndergroundOverlay(cVYRDrawContext& context)
{
    const sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeRows& rows = mRows[0];
    const sTRNVolumeColumns& columns = data.volumes[0];
    // The corner indices below are worked out from the grid size, so a ground array of any other
    // length could be read past its end.
    if (!mpTerrain || data.ground.size() != data.vertexCount)
        return;
    auto* plumbing =
        VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    sTRNUndergroundColours colours;
    TRNReadUndergroundColours(colours);
    // Every coloured cell in one list of triangles.
    std::vector<sTRNUndergroundVertex> triangles;
    for (Sint32 z = std::max(rows.rowFirst, 0);
         z < rows.rowLast && z + 1 < static_cast<Sint32>(columns.groundVisible.size()); ++z)
    {
        const size_t zu = static_cast<size_t>(z);
        // Cell row z lies between vertex rows z and z + 1 and is skipped only if neither is
        // visible. The loop condition on z + 1 keeps the second read inside the array.
        if (!columns.groundVisible[zu] && !columns.groundVisible[zu + 1])
            continue;
        // colEnd is an exclusive vertex limit, and a cell needs the vertex to its right as well.
        // With colEnd 10 the last cell is 8, which uses vertices 8 and 9.
        const Sint32 x1 = std::min(columns.colEnd[zu] - 1, static_cast<Sint32>(data.cellsX));
        for (Sint32 x = std::max(columns.colFirst[zu], 0); x < x1; ++x)
        {
            const Uint32 ux = static_cast<Uint32>(x), uz = static_cast<Uint32>(z);
            if (mpTerrain->IsCellHidden(ux, uz))
                continue;
            // Without a plumbing simulator the status is 0, so no buried piece is looked up
            // either.
            const Uint8 status = plumbing ? plumbing->GetWaterValue(x, z) : 0;
            const sTRNUndergroundPiece below = (status & kUndergroundPipeStatus)
                                                   ? UndergroundPieceAt(networks, x, z)
                                                   : sTRNUndergroundPiece{};
            // Only a cell half shown by its piece asks whether a building stands on it.
            const bool building =
                below.halfA != below.halfB && UndergroundBuildingAt(occupants, x, z);
            const sTRNUndergroundCell cell = TRNUndergroundCell(
                status, mpTerrain->IsCellSplit(ux, uz), below, building, colours.showUnservedCells);
            if (!cell.drawn)
                continue;
            // Corners (x, z), (x, z + 1), (x + 1, z + 1), (x + 1, z).
            sTRNUndergroundVertex corners[4];
            // With 65 vertices in a row, cell (2, 3) has first = 3 * 65 + 2 = 197 and the corners
            // 197, 262, 263 and 198.
            const size_t first = zu * data.vertexCountX + ux;
            const size_t at[4] = {first, first + data.vertexCountX, first + data.vertexCountX + 1,
                                  first + 1};
            // The four bytes are copied in their stored order into blue, green, red and alpha.
            const Uint8(&colour)[4] = colours.colours[cell.colour];
            for (Uint32 k = 0; k < 4; ++k)
            {
                const sTRNRenderVertex& ground = data.ground[at[k]];
                corners[k] = {ground.x,  ground.y + kUndergroundLift,
                              ground.z,  colour[0],
                              colour[1], colour[2],
                              colour[3], 0.0f,
                              0.0f};
            }
            const Uint16(&order)[6] = kUndergroundCorners[cell.diagonal ? 1 : 0];
            // A half cell uses three of the six indices: secondOnly draws 3 to 5, firstOnly draws
            // 0 to 2.
            const Uint32 from = cell.secondOnly ? 3 : 0;
            const Uint32 to = cell.firstOnly ? 3 : 6;
            for (Uint32 i = from; i < to; ++i)
                triangles.push_back(corners[order[i]]);
        }
    }
    // Leaving here, before the context is touched, means there is no state to restore.
    if (triangles.empty())
        return;
    // Untextured colours blended over the ground, not lit, a little nearer than the ground.
    static const cVYRDrawStateBits colourState(
        true, false, true, false, true, 0, false, kKWGDriverCompare_LessOrEqual,
        kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha, cVYRDrawStateBits::kDontCare,
        cVYRDrawStateBits::kDontCareReference, cVYRDrawStateBits::kDontCare,
        cVYRDrawStateBits::kDontCare);
    // Depth offset and lighting are read before they are changed, so that the caller gets back its
    // own values after the draws.
    const Sint32 depthOffset = context.GetDepthOffset();
    const bool lit = context.IsLightingOn();
    context.SetDepthOffset(-2);
    context.SetLighting(false);
    context.OverrideAmbientColour({1.0f, 1.0f, 1.0f});
    context.FetchViewTransform();
    context.ApplyDrawState(colourState);
    // The driver takes a few thousand vertices in one draw: the cells go in runs of 256.
    constexpr size_t kRun = 6 * 256;
    // A run is 1536 vertices, a multiple of three, so no triangle is cut between two draws even
    // when half cells are mixed in. For example, 3000 vertices go out as 1536 and then 1464.
    for (size_t first = 0; first < triangles.size(); first += kRun)
        context.DrawArrays(kKWGDriverPrimitive_Triangles, kUndergroundVertexFormat,
                           static_cast<Uint32>(std::min(kRun, triangles.size() - first)),
                           &triangles[first]);
    context.RestoreAmbientColour();
    context.SetLighting(lit);
    context.SetDepthOffset(depthOffset);
}
