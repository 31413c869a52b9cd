/*
 * Works out which cells a lot would cover and which way it should face. ChooseOrientation tries
 * the four rotations: each gets its cells from ComputeLotCellRect, must pass the fit and clearing
 * tests, and is then scored by the roads along its front. SnapToNetworkPiece instead builds the
 * cells from the network piece under the point and lets IsNetworkPieceIsolated decide. Rects hold
 * cell indices as min x, min z, max x, max z, both ends included. The tool's own fields are read
 * but not changed; results leave through reference arguments, some of them written even when the
 * answer is false.
 */
#include "gameui/tools/cVYRPlopTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLotConfiguration.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <utility>

namespace
{

// These numbers are also bit positions in the network masks: bits 0, 3, 6 and 10 make
// kFrontageNetworks (0x449), and bits 0, 2, 6 and 12 make kPieceNetworks (0x1045). A changed
// number needs its masks changed too.
constexpr Uint32 kPlopRoad = 0;
constexpr Uint32 kPlopHighway = 2;
constexpr Uint32 kPlopStreet = 3;
constexpr Uint32 kPlopAvenue = 6;
constexpr Uint32 kPlopOneWayRoad = 10;
constexpr Uint32 kPlopGroundHighway = 12;
// Network types 0 to 12.
constexpr Uint32 kPlopAllNetworkTypes = 0x1fff;
// A piece flag that keeps a piece lot away as another network would.
constexpr Uint32 kPlopForeignPieceFlag = 0x400000;
// Direction i steps by (dx, dz): -x, -z, +x, +z.
constexpr Sint32 kPlopSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
// Cells further than this from the origin are off any map.
constexpr Float32 kPlopFarCells = 1.0e6f;

// One side of a lot: the cells it covers and the snapped coordinate. An odd side centres on the
// cell under the point, an even one on the nearest cell line.
bool PlopAxis(Uint32 cells, Float32 p, Float32 s, Float32& snapped, Sint32& first, Sint32& last)
{
    // The range test is written negated so that a NaN coordinate, for which both comparisons are
    // false, is turned away as well.
    const Float32 q = p / s;
    // Tested before the conversion, so that a far point never overflows.
    if (!(q > -kPlopFarCells && q < kPlopFarCells))
        return false;
    const Sint32 half = static_cast<Sint32>(cells / 2);
    if (cells % 2 == 1)
    {
        // With 3 cells, p = 40 and s = 16, q is 2.5 and c is 2, so the side snaps to 40 and covers
        // cells 1 to 3.
        const Sint32 c = static_cast<Sint32>(q);
        snapped = (static_cast<Float32>(c) + 0.5f) * s;
        first = c - half;
        last = c + half;
    }
    else
    {
        // Adding half a cell before truncating picks the nearest line. With 2 cells, p = 37 and s
        // = 16, c is 2, so the side snaps to 32 and covers cells 1 and 2, one on either side of
        // the line.
        const Sint32 c = static_cast<Sint32>((p + s / 2.0f) / s);
        snapped = static_cast<Float32>(c) * s;
        first = c - half;
        last = c + half - 1;
    }
    return true;
}

cITRNTerrain* PlopTerrain()
{
    return VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
}

cIVYRTrafficNetworkMap* PlopNetworkMap()
{
    return VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
}

} // namespace

bool cVYRPlopTool::ComputeLotCellRect(Uint32 rotation, Float32 x, Float32 z, Float32& snappedX,
                                      Float32& snappedZ, Sint32 (&rect)[4]) const
{
    const cIVYRLotConfiguration* configuration = _LotConfiguration();
    const cITRNTerrain* terrain = PlopTerrain();
    if (!configuration || !terrain)
        return false;
    Uint32 width = 0, depth = 0;
    configuration->GetSize(width, depth);
    // A quarter turn exchanges the sides: a lot 1 wide and 3 deep covers 3 cells in x and 1 in z
    // at rotation 1 or 3.
    if (rotation == 1 || rotation == 3)
        std::swap(width, depth);
    const Float32 s = terrain->GetCellSize();
    if (!(s > 0.0f))
        return false;
    // The snapped point and the cells are written before the map test below, so a lot hanging over
    // the map's edge still reports where it would stand, although the answer is false.
    if (!PlopAxis(width, x, s, snappedX, rect[0], rect[2]) ||
        !PlopAxis(depth, z, s, snappedZ, rect[1], rect[3]))
        return false;
    // A side of no cells is an inverted rectangle, which no map holds.
    return rect[0] >= 0 && rect[1] >= 0 && rect[0] <= rect[2] && rect[1] <= rect[3] &&
           rect[2] < static_cast<Sint32>(terrain->GetCellCountX()) &&
           rect[3] < static_cast<Sint32>(terrain->GetCellCountZ());
}

// The cells come from the tool's current lot while the fit test uses the configuration passed in,
// so the two must be the same lot. The height in position[1] is left alone.
bool cVYRPlopTool::ChooseOrientation(cIVYRLotConfiguration* configuration,
                                     Float32 (&position)[3], Uint32& rotation, Sint32 (&rect)[4])
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    // Lower than any score below, so the first pass always fills the best rotation and its cells.
    Sint32 best = -1000;
    bool feasible = false;
    Uint32 bestRotation = mSelectedRotation;
    Sint32 bestRect[4] = {};
    Float32 bestPoint[2] = {position[0], position[2]};
    Sint32 currentScore = -8;
    Sint32 currentRect[4] = {};
    Float32 currentPoint[2] = {position[0], position[2]};
    for (Uint32 r = 0; r < 4; ++r)
    {
        // Marks a rotation that does not fit. A fitting one scores 0 or more, so it always ranks
        // above this.
        Sint32 score = -8;
        Sint32 candidate[4] = {};
        Float32 point[2] = {position[0], position[2]};
        if (ComputeLotCellRect(r, position[0], position[2], point[0], point[1], candidate) &&
            lots &&
            lots->CheckLotConfigurationFit(candidate[0], candidate[1], candidate[2],
                                           candidate[3], static_cast<Sint32>(r),
                                           configuration) == kVYRZoneCellFree &&
            CanClearLotArea(candidate, nullptr))
        {
            score = ScoreRoadFrontage(candidate, r);
            feasible = true;
        }
        // A strict comparison, so among equal scores the lowest rotation is kept.
        if (score > best)
        {
            best = score;
            bestRotation = r;
            std::copy(std::begin(candidate), std::end(candidate), bestRect);
            bestPoint[0] = point[0];
            bestPoint[1] = point[1];
        }
        // SetSelectedRotation masks its value to 0 to 3, so one of the four passes matches here.
        if (r == mSelectedRotation)
        {
            currentScore = score;
            std::copy(std::begin(candidate), std::end(candidate), currentRect);
            currentPoint[0] = point[0];
            currentPoint[1] = point[1];
        }
    }
    // The margin keeps the lot from turning away from the player's choice for a small gain: a
    // selected score of 1 holds against 5 but yields to 6. A score of 0 yields to any road at all,
    // and an unfit -8 yields to any rotation that fits, since -8 is below 0 - 4.
    const bool takeBest = (currentScore == 0 && best > 0) || currentScore < best - 4;
    rotation = takeBest ? bestRotation : mSelectedRotation;
    // When nothing fits, all four scores are -8 and the selected rotation stays, with cells that
    // may lie off the map. Callers must look at the return value before using them.
    const Sint32* taken = takeBest ? bestRect : currentRect;
    std::copy(taken, taken + 4, rect);
    position[0] = takeBest ? bestPoint[0] : currentPoint[0];
    position[2] = takeBest ? bestPoint[1] : currentPoint[1];
    return feasible;
}

Sint32 cVYRPlopTool::ScoreRoadFrontage(const Sint32 (&rect)[4], Uint32 rotation) const
{
    const cIVYRTrafficNetworkMap* network = PlopNetworkMap();
    const cIVYRCity* city = VYRGetCity();
    if (!network || !city)
        return 0;
    // The front runs along x at rotations 0 and 2 and along z at 1 and 3; n is its length in
    // cells.
    const bool alongX = rotation == 0 || rotation == 2;
    const Sint32 n = alongX ? rect[2] - rect[0] + 1 : rect[3] - rect[1] + 1;
    Sint32 score = 0;
    for (Sint32 i = 0; i < n; ++i)
    {
        // Steps along the row of cells just outside the lot: below min z at rotation 0, beyond max
        // x at 1, beyond max z at 2 and below min x at 3.
        Sint32 x = 0, z = 0;
        switch (rotation)
        {
            case 0: x = rect[0] + i, z = rect[1] - 1; break;
            case 1: x = rect[2] + 1, z = rect[1] + i; break;
            case 2: x = rect[0] + i, z = rect[3] + 1; break;
            default: x = rect[0] - 1, z = rect[1] + i; break;
        }
        if (x < 0 || z < 0 || x >= city->GetCellCountX() || z >= city->GetCellCountZ())
            continue;
        const cIVYRNetworkOccupant* piece = network->FindOccupantAt(x, z, kFrontageNetworks, true);
        if (!piece)
            continue;
        // Each cell counts once, for the highest kind its piece carries. A front of three cells
        // facing an avenue, a street and nothing scores 4 + 1 + 0 = 5.
        if (piece->CarriesNetworkType(kPlopAvenue))
            score += 4;
        else if (piece->CarriesNetworkType(kPlopRoad))
            score += 2;
        else if (piece->CarriesNetworkType(kPlopStreet) ||
                 piece->CarriesNetworkType(kPlopOneWayRoad))
            score += 1;
    }
    return score;
}

bool cVYRPlopTool::CanClearLotArea(const Sint32 (&rect)[4], Sint64* cost) const
{
    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    // An inverted rect, as a lot side of no cells gives, is refused before a grid is built from
    // it.
    if (!demolition || rect[0] > rect[2] || rect[1] > rect[3])
        return false;
    const cPXRectBitGrid cells(KWRect{rect[0], rect[1], rect[2], rect[3]}, true);
    const Uint32 mode = mDisplayLayer == 242 ? kClearModeLayer242 : kClearMode;
    return demolition->DemolishCells(false, &cells, 1, mode, true, nullptr, cost, nullptr,
                                     nullptr, 0, 0);
}

bool cVYRPlopTool::SnapToNetworkPiece(Uint32& lotId, Uint32& rotation, Float32 (&position)[3],
                                      Sint32 (&rect)[4]) const
{
    // Lot id and rotation get these defaults before any test, so they are set even when the answer
    // is false.
    lotId = kRoadPieceLot;
    rotation = 2;
    const cIVYRCity* city = VYRGetCity();
    const cIVYRTrafficNetworkMap* network = PlopNetworkMap();
    const cITRNTerrain* terrain = PlopTerrain();
    if (!city || !network || !terrain)
        return false;
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(position[0], position[2], cx, cz);
    // From here on the position is the cell's centre, also when no usable piece is found.
    city->CellCenterToWorld(cx, cz, position[0], position[2]);
    const cIVYRNetworkOccupant* piece = network->FindOccupantAt(cx, cz, kPieceNetworks, true);
    if (!piece)
        return false;
    Uint32 type = 0;
    bool found = false;
    for (const Uint32 candidate : {kPlopRoad, kPlopHighway, kPlopAvenue, kPlopGroundHighway})
        if (!found && piece->CarriesNetworkType(candidate))
        {
            type = candidate;
            found = true;
        }
    // A piece carrying a second surface network is no place for a piece lot.
    if (!found || (piece->GetFlags() & kSurfaceNetworks) != (1u << type))
        return false;
    // For an avenue the test above wants exactly 0x40 among the surface bits; with a road as well
    // they would read 0x41 and the piece is refused.
    const Uint32 edges = piece->GetEdgeWord(static_cast<Uint8>(type));
    bool connected[4] = {};
    bool side[4] = {};
    if (!VYRReadTwoSidedEdges(edges, connected, side))
        return false;
    // Opposite edges must both be connected, which leaves out ends and bends.
    const bool alongX = connected[0] && connected[2];
    const bool alongZ = connected[1] && connected[3];
    if (!alongX && !alongZ)
        return false;
    rotation = alongX ? 1 : 2;
    switch (type)
    {
        case kPlopHighway: lotId = kHighwayPieceLot; break;
        case kPlopAvenue: lotId = kAvenuePieceLot; break;
        case kPlopGroundHighway: lotId = kGroundHighwayPieceLot; break;
        default: lotId = kRoadPieceLot; break;
    }
    if (type == kPlopRoad)
    {
        // A road lot is one cell wide and two long, running from the piece's cell towards higher x
        // or z.
        rect[0] = cx, rect[1] = cz;
        rect[2] = alongX ? cx + 1 : cx;
        rect[3] = alongX ? cz : cz + 1;
    }
    else if (alongX)
    {
        // The wide pieces lie on the side their flag names.
        rect[0] = cx, rect[2] = cx + 1;
        // With cz = 10 the lot covers rows 9 and 10 when side[1] is set, otherwise 10 and 11.
        rect[1] = side[1] ? cz - 1 : cz;
        rect[3] = side[1] ? cz : cz + 1;
    }
    else
    {
        rect[1] = cz, rect[3] = cz + 1;
        rect[0] = side[0] ? cx - 1 : cx;
        rect[2] = side[0] ? cx : cx + 1;
    }
    const Float32 s = terrain->GetCellSize();
    // The added 1 makes the inclusive range reach the far edge of its last cell. Cells 5 to 6 with
    // s = 16 give 12 * 16 * 0.5 = 96, the line between them; cell 5 alone gives 88, its centre.
    position[0] = static_cast<Float32>(rect[0] + rect[2] + 1) * s * 0.5f;
    position[2] = static_cast<Float32>(rect[1] + rect[3] + 1) * s * 0.5f;
    return IsNetworkPieceIsolated(rect, 2, type);
}

bool cVYRPlopTool::IsNetworkPieceIsolated(const Sint32 (&rect)[4], Uint32 maxSteps,
                                          Uint32 type) const
{
    const cIVYRTrafficNetworkMap* network = PlopNetworkMap();
    if (!network)
        return true;
    // For a road, type 0, this is 0x1ffe with the extra flag, 0x401ffe.
    const Uint32 foreign = (kPlopAllNetworkTypes & ~(1u << type)) | kPlopForeignPieceFlag;
    struct sStep
    {
        Sint32 x, z;
        Uint32 steps;
    };
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        {
            // Cells of the rect without a piece start no walk and do not count against the lot.
            if (!network->FindOccupantAt(x, z, kPieceNetworks, true))
                continue;
            // Cells may be met again; the step limit ends the walk.
            std::deque<sStep> queue{{x, z, 0}};
            while (!queue.empty())
            {
                const sStep at = queue.front();
                queue.pop_front();
                const cIVYRNetworkOccupant* piece =
                    network->FindOccupantAt(at.x, at.z, kPieceNetworks, true);
                if (!piece)
                    continue;
                // Tested before the step limit, so pieces exactly maxSteps away still count,
                // though the walk does not go on from them.
                if (piece->HasAnyFlag(foreign))
                    return false;
                if (at.steps >= maxSteps)
                    continue;
                // The walk follows links of the given type alone. With four links at most per
                // piece and a limit of 2, one starting cell queues at most 1 + 4 + 16 = 21
                // entries.
                const Uint8 links = piece->GetConnectionMask(static_cast<Uint8>(type));
                for (Uint32 d = 0; d < 4; ++d)
                    if (links & (1u << d))
                        queue.push_back(
                            {at.x + kPlopSteps[d][0], at.z + kPlopSteps[d][1], at.steps + 1});
            }
        }
    return true;
}
