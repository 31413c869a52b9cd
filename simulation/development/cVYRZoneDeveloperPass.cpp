/*
 * Runs a zoning pass over a painted area, either for real or as a preview with mbCommit off. A
 * developing pass cuts the area down to usable cells, chooses a lot size, adds streets if asked,
 * splits the rest into connected blocks and lays lots out block by block. mCurrentZoneType holds
 * for the whole pass, while mpCurrentArea points to the grid in work and must be cleared before
 * that grid dies. A commit ends by settling the cells' zones; a preview draws the planned cells as
 * decals. Committing a type that does not develop clears the area instead.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/development/cVYRZoneDeveloper.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kPassSurfaceNetworks = 0x1f4f;
// The order matters: dead ends are extended type by type in this sequence, and edge streets then
// go through it again.
constexpr Uint32 kPassStreetTypes[] = {11, 3, 10, 0, 6};
constexpr Uint32 kPassPreviewTextureType = 0x7ab50e44;
constexpr Uint32 kPassPreviewTextureGroup = 0x0986135e;

// (s0 s1 s2 s3 code, piece, rotation, flip) of the planned layout's decals.
struct sPassPreviewRow
{
    Uint16 code;
    Uint16 piece;
    Uint8 rotation;
    Uint8 flip;
};
// Rows that share a piece are turns of one another. Without flip, moving the code one digit to the
// right adds one to the rotation: 0x2001 is rotation 0 of 0x2400 and 0x1200 is rotation 1. Flipped
// rows are the mirror images and turn the other way, from 0x2100 to 0x1002.
constexpr sPassPreviewRow kPassPreviewRows[] = {
    {0x0000, 0x3000, 0, 0}, {0x1000, 0x2000, 0, 0}, {0x0100, 0x2000, 1, 0}, {0x0010, 0x2000, 2, 0},
    {0x0001, 0x2000, 3, 0}, {0x2000, 0x2600, 0, 0}, {0x0200, 0x2600, 1, 0}, {0x0020, 0x2600, 2, 0},
    {0x0002, 0x2600, 3, 0}, {0x1001, 0x2100, 0, 0}, {0x1100, 0x2100, 1, 0}, {0x0110, 0x2100, 2, 0},
    {0x0011, 0x2100, 3, 0}, {0x2001, 0x2400, 0, 0}, {0x1200, 0x2400, 1, 0}, {0x0120, 0x2400, 2, 0},
    {0x0012, 0x2400, 3, 0}, {0x2100, 0x2400, 0, 1}, {0x1002, 0x2400, 1, 1}, {0x0021, 0x2400, 2, 1},
    {0x0210, 0x2400, 3, 1}, {0x1010, 0x2500, 0, 0}, {0x0101, 0x2500, 1, 0}, {0x2010, 0x2900, 0, 0},
    {0x0201, 0x2900, 1, 0}, {0x1020, 0x2900, 2, 0}, {0x0102, 0x2900, 3, 0}, {0x1101, 0x2200, 0, 0},
    {0x1110, 0x2200, 1, 0}, {0x0111, 0x2200, 2, 0}, {0x1011, 0x2200, 3, 0}, {0x2011, 0x2700, 0, 0},
    {0x1201, 0x2700, 1, 0}, {0x1120, 0x2700, 2, 0}, {0x0112, 0x2700, 3, 0}, {0x2110, 0x2700, 0, 1},
    {0x1102, 0x2700, 1, 1}, {0x1021, 0x2700, 2, 1}, {0x0211, 0x2700, 3, 1}, {0x2101, 0x2800, 0, 0},
    {0x1210, 0x2800, 1, 0}, {0x0121, 0x2800, 2, 0}, {0x1012, 0x2800, 3, 0}, {0x2111, 0x2300, 0, 0},
    {0x1211, 0x2300, 1, 0}, {0x1121, 0x2300, 2, 0}, {0x1112, 0x2300, 3, 0},
};

} // namespace

void cVYRZoneDeveloper::_FillPreviewPieces()
{
    for (const sPassPreviewRow& row : kPassPreviewRows)
        mPreviewPieces[row.code] = {row.piece, row.rotation, row.flip};
}

// A code without a row falls back to the piece for code 0, and to a value-initialised piece while
// _FillPreviewPieces has not run.
cVYRZoneDeveloper::sPreviewPiece cVYRZoneDeveloper::LookupPreviewPiece(Uint32 code) const
{
    auto it = mPreviewPieces.find(code);
    if (it == mPreviewPieces.end())
        it = mPreviewPieces.find(0);
    return it == mPreviewPieces.end() ? sPreviewPiece{} : it->second;
}

// The options stay in force for later passes until they are set again, so they have to be set
// before DevelopZone or PreviewZone.
void cVYRZoneDeveloper::SetLayoutOptions(bool swapOrientation, bool autoStreets, bool singleLot)
{
    mbSwapOrientation = swapOrientation;
    mbAutoStreets = autoStreets;
    mbSingleLot = singleLot;
}

// ---- Entry points

void cVYRZoneDeveloper::DevelopZone(const cPXRectBitGrid& area, Sint32 zoneType, bool removeStreets)
{
    mCurrentZoneType = zoneType;
    // The sign test comes first because the cast would turn -1 into a huge unsigned type.
    if (mpZoneManager && zoneType >= 0 &&
        mpZoneManager->IsRCIZoneType(static_cast<Uint32>(zoneType)))
    {
        ClearPlanning();
        DevelopArea(area, nullptr);
    }
    else
        ClearArea(area, removeStreets);
    mCurrentZoneType = 0;
}

void cVYRZoneDeveloper::PreviewZone(const cPXRectBitGrid& area, Sint32 zoneType,
                                    const sVYRZoneCell* seedCell, cPXRectBitGrid** outArea)
{
    if (outArea)
        *outArea = nullptr;
    mpSeedCell = seedCell;
    // From here PlaceLot and RemoveLot record cells and leave the lots alone. The members are put
    // back at the end because DevelopZone does not set mbCommit or mpSeedCell itself. Drawing
    // comes before that, as it still reads mCurrentZoneType.
    mbCommit = false;
    mCurrentZoneType = zoneType;
    if (mpZoneManager && zoneType >= 0 &&
        mpZoneManager->IsRCIZoneType(static_cast<Uint32>(zoneType)))
    {
        ClearPlanning();
        DevelopArea(area, outArea);
        DrawLayoutPreview(area);
    }
    mbCommit = true;
    mCurrentZoneType = 0;
    mpSeedCell = nullptr;
}

// Runs ahead of previews and commits alike, so a commit also drops the plan and decal list left by
// the last preview.
void cVYRZoneDeveloper::ClearPlanning()
{
    mPlannedCells.clear();
    mFreedCells.clear();
    mPreviewDecals.clear();
    if (mpStreetTool)
        mpStreetTool->Reset();
    if (mpRoadTool)
        mpRoadTool->Reset();
    if (cITRNCellOverlay* overlay = mpTerrain ? mpTerrain->GetCellOverlay() : nullptr)
        overlay->RefreshOverlayStates();
}

// ---- The pass

void cVYRZoneDeveloper::DevelopArea(const cPXRectBitGrid& area, cPXRectBitGrid** outArea)
{
    const KWRect& rect = area.GetRect();
    // One lot takes the whole rectangle, with no mask, blocks or street steps. ScoreAreaSides
    // supplies the facings to try, followed by their opposites: first 1 and second 0 give the
    // order 1, 0, 3, 2. outArea receives a copy of the area only when the lot could not be placed.
    if (mbSingleLot)
    {
        cPXRectBitGrid whole(area);
        mpCurrentArea = &whole;
        ScoreAreaSides();
        mpCurrentArea = nullptr;
        cIVYRLot* lot = nullptr;
        const bool placed = PlaceLotFacingNetwork(
            rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
            {mFirstFacing, mSecondFacing, (mFirstFacing + 2) & 3, (mSecondFacing + 2) & 3}, &lot);
        // Gives back the caller's reference from CreateLot; the grid's own keeps the lot alive. A
        // preview leaves lot null.
        if (lot)
            lot->Release();
        if (!placed && outArea)
            *outArea = new cPXRectBitGrid(area);
        return;
    }

    _PostDefer(1);
    std::unique_ptr<cPXRectBitGrid> working = CropMask(MakeWorkingMask(area));
    // Takes the cropped mask because desirability is sampled at the centre of its rectangle, and
    // comes ahead of streets and lots because it sets the lot size and street spacing.
    ChooseLotSize(*working);
    if (mbAutoStreets)
    {
        mpCurrentArea = working.get();
        for (Uint32 type : kPassStreetTypes)
            ExtendDeadEndStreets(*working, type);
        const KWRect& cropped = working->GetRect();
        if (cropped.right - cropped.left + 1 > 2 && cropped.bottom - cropped.top + 1 > 2)
            for (Uint32 type : kPassStreetTypes)
                EdgeStreets(*working, type);
        mpCurrentArea = nullptr;
    }
    std::vector<std::unique_ptr<cPXRectBitGrid>> blocks;
    SplitIntoBlocks(*working, blocks);
    working.reset();
    if (outArea)
        *outArea = new cPXRectBitGrid(area);

    for (std::unique_ptr<cPXRectBitGrid>& block : blocks)
    {
        // Without a seed cell each block is developed. With one, a block must contain the seed or
        // one of its four neighbours, so a seed that the mask left out, for instance because it
        // carries a network, still selects the blocks beside it.
        bool develop = !mpSeedCell;
        if (mpSeedCell)
        {
            const Sint32 x = mpSeedCell->x, z = mpSeedCell->z;
            develop = block->IsSet(x, z) || (x > 0 && block->IsSet(x - 1, z)) ||
                      (x < mCellsX - 1 && block->IsSet(x + 1, z)) ||
                      (z > 0 && block->IsSet(x, z - 1)) || block->IsSet(x, z + 1);
        }
        mpCurrentArea = block.get();
        if (develop)
        {
            ScoreAreaSides();
            // Types 1 to 6 are laid out in strips. Type 7 gets small lots with 16, and types above
            // it get small lots with 6.
            if (mCurrentZoneType <= 0 || mCurrentZoneType > 7)
                LayoutSmallLots(6);
            else if (mCurrentZoneType <= 6)
                LayoutStripLots();
            else
                LayoutSmallLots(16);
        }
        else if (outArea && *outArea)
        {
            const KWRect& b = block->GetRect();
            for (Sint32 x = b.left; x <= b.right; ++x)
                for (Sint32 z = b.top; z <= b.bottom; ++z)
                    if (block->IsSet(x, z))
                        (*outArea)->Set(x, z, false);
        }
        mpCurrentArea = nullptr;
    }

    if (mpSeedCell && outArea && *outArea)
    {
        // Takes the grid over from the caller's pointer, so it is freed at the end of this scope.
        // What goes back is the cropped connected part around the seed, or null when the seed's
        // own cell is clear. ExtractRegion wants coordinates relative to the rectangle's corner,
        // hence the subtraction.
        std::unique_ptr<cPXRectBitGrid> mask(*outArea);
        *outArea = nullptr;
        if (mask->IsSet(mpSeedCell->x, mpSeedCell->z))
        {
            const KWRect& m = mask->GetRect();
            *outArea = CropMask(ExtractRegion(*mask, mpSeedCell->x - m.left, mpSeedCell->z - m.top))
                           .release();
        }
    }
    if (mbCommit)
        AssignZonesAfterLayout(area);
    _PostDefer(0);
}

// Collects the cells open to new lots. In a commit this also changes the city: an unsuitable lot
// is removed at the first of its cells met, after which its other cells count as free. A preview
// removes nothing and leaves out the cells that IsCellTaken reports.
std::unique_ptr<cPXRectBitGrid> cVYRZoneDeveloper::MakeWorkingMask(const cPXRectBitGrid& area)
{
    const KWRect& rect = area.GetRect();
    auto mask = std::make_unique<cPXRectBitGrid>(rect, false);
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            if (!area.IsSet(x, z))
                continue;
            if (mCurrentZoneType != 0 && HasNetwork(x, z, kPassSurfaceNetworks))
                continue;
            if (CellHasWater(x, z))
                continue;
            if (!mbCommit)
            {
                if (!IsCellTaken(x, z))
                    mask->Set(x, z, true);
                continue;
            }
            if (cIVYRLot* lot = GetLot(x, z, false))
            {
                const cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
                const Sint32 zone = lot->GetZoneType();
                // A lot with a configuration stays if that allows the new type; one without stays
                // if the old and new types both lie in 1 to 6. Without a configuration, a lot of
                // type 2 survives painting type 5 but not type 7.
                const bool stays =
                    configuration
                        ? configuration->HasZoneKind(static_cast<Uint32>(mCurrentZoneType))
                        : mCurrentZoneType >= 1 && mCurrentZoneType <= 6 && zone >= 1 && zone <= 6;
                if (stays)
                    continue;
                RemoveLot(lot);
            }
            mask->Set(x, z, true);
        }
    return mask;
}

std::unique_ptr<cPXRectBitGrid> cVYRZoneDeveloper::CropMask(std::unique_ptr<cPXRectBitGrid> mask)
{
    const KWRect& rect = mask->GetRect();
    // The bounds start inside out, so left is still greater than right when no cell is set. An
    // empty mask then becomes a single clear cell at the old corner, which gives callers a valid
    // rectangle. Cells (3,4) and (5,4) alone would give a grid of 3 by 1.
    KWRect bounds{0x7FFFFFFF, 0x7FFFFFFF, static_cast<Sint32>(0x80000000),
                  static_cast<Sint32>(0x80000000)};
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (mask->IsSet(x, z))
            {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, z);
                bounds.right = std::max(bounds.right, x);
                bounds.bottom = std::max(bounds.bottom, z);
            }
    if (bounds.left > bounds.right)
        return std::make_unique<cPXRectBitGrid>(KWRect{rect.left, rect.top, rect.left, rect.top},
                                                false);
    if (KWRectEquals(bounds, rect))
        return mask;
    auto cropped = std::make_unique<cPXRectBitGrid>(bounds, false);
    for (Sint32 x = bounds.left; x <= bounds.right; ++x)
        for (Sint32 z = bounds.top; z <= bounds.bottom; ++z)
            cropped->Set(x, z, mask->IsSet(x, z));
    return cropped;
}

// Flood fill over the four direct neighbours, so cells touching only at a corner fall into
// different regions. The region is flipped in the mask passed in, which keeps a cell from being
// queued twice and lets SplitIntoBlocks carry on with what is left.
std::unique_ptr<cPXRectBitGrid> cVYRZoneDeveloper::ExtractRegion(cPXRectBitGrid& mask,
                                                                 Sint32 localX, Sint32 localZ)
{
    const KWRect& rect = mask.GetRect();
    const Sint32 sx = rect.left + localX, sz = rect.top + localZ;
    const bool value = mask.IsSet(sx, sz);
    // A region of clear cells is recorded as clear cells of an all-set copy.
    auto region = std::make_unique<cPXRectBitGrid>(rect, !value);
    std::deque<std::pair<Sint32, Sint32>> open{{sx, sz}};
    mask.Set(sx, sz, !value);
    region->Set(sx, sz, value);
    const Sint32 steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    while (!open.empty())
    {
        // Copies the pair, since a reference into the queue would dangle after pop_front.
        const auto [x, z] = open.front();
        open.pop_front();
        for (const auto& step : steps)
        {
            const Sint32 nx = x + step[0], nz = z + step[1];
            if (nx < rect.left || nx > rect.right || nz < rect.top || nz > rect.bottom ||
                mask.IsSet(nx, nz) != value)
                continue;
            mask.Set(nx, nz, !value);
            region->Set(nx, nz, value);
            open.emplace_back(nx, nz);
        }
    }
    return region;
}

void cVYRZoneDeveloper::SplitIntoBlocks(const cPXRectBitGrid& area,
                                        std::vector<std::unique_ptr<cPXRectBitGrid>>& blocks)
{
    // The mask is built afresh because streets may have been added since the first one, and cells
    // that now carry a network must not join a block.
    std::unique_ptr<cPXRectBitGrid> working = MakeWorkingMask(area);
    const KWRect rect = working->GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
            if (working->IsSet(x, z))
                blocks.push_back(CropMask(ExtractRegion(*working, x - rect.left, z - rect.top)));
    // Hands on one block even when no cell is left, so the caller gets at least one grid, here a
    // single clear cell.
    if (blocks.empty())
        blocks.push_back(CropMask(std::move(working)));
}

// Adds one cell to a side's score; kind can only rise, and the first matching group in the chain
// counts. A plain cell adds 1 only while kind is 0: plain, 0x40, plain gives 1 + 400 + 0 = 401. If
// kind starts at 1, the same cells give 400.
void cVYRZoneDeveloper::_ScoreSideCell(Sint32 x, Sint32 z, Sint32& score, Sint32& kind)
{
    if (HasNetwork(x, z, kPassSurfaceNetworks))
    {
        if (HasNetwork(x, z, 0x104))
            kind = 2, score += 5;
        else if (HasNetwork(x, z, 0x808))
            kind = std::max(kind, 1), score += 30;
        else if (HasNetwork(x, z, 0x401))
            kind = std::max(kind, 1), score += 100;
        else if (HasNetwork(x, z, 0x40))
            kind = std::max(kind, 1), score += 400;
        else if (HasNetwork(x, z, 2))
            kind = 2, score += 5;
    }
    else
    {
        bool blocked = GetLot(x, z, false) || CellHasWater(x, z);
        // Lookups stop having an effect once the cell is blocked, so a cell holding several
        // obstacles still adds 5 once.
        for (Uint32 type : {kVYROccupantTypeBuilding, kVYROccupantTypePowerPole})
        {
            cKWRefPtr<cIVYROccupant> found;
            if (!blocked && mpOccupantManager &&
                mpOccupantManager->GetOccupantInCellOfType(found.AsOutParam(), x, z, type))
                blocked = found != nullptr;
        }
        if (blocked)
            kind = 2, score += 5;
    }
    if (kind == 0)
        score += 1;
}

void cVYRZoneDeveloper::ScoreAreaSides()
{
    if (!mpCurrentArea)
        return;
    const KWRect& r = mpCurrentArea->GetRect();
    for (int s = 0; s < 4; ++s)
    {
        mSideScore[s] = 0;
        mSideKind[s] = mbAutoStreets ? 0 : 1;
    }
    // At the city's edge the cell outside the area does not exist, so the nearest one inside is
    // scored: with r.top at 0, side 0 looks at row 0 itself.
    const auto clampX = [this](Sint32 x) { return std::clamp(x, 0, std::max(mCellsX - 1, 0)); };
    const auto clampZ = [this](Sint32 z) { return std::clamp(z, 0, std::max(mCellsZ - 1, 0)); };
    for (Sint32 x = r.left; x <= r.right; ++x)
    {
        if (mpCurrentArea->IsSet(x, r.top))
            _ScoreSideCell(clampX(x), clampZ(r.top - 1), mSideScore[0], mSideKind[0]);
        if (mpCurrentArea->IsSet(x, r.bottom))
            _ScoreSideCell(clampX(x), clampZ(r.bottom + 1), mSideScore[2], mSideKind[2]);
    }
    for (Sint32 z = r.top; z <= r.bottom; ++z)
    {
        if (mpCurrentArea->IsSet(r.left, z))
            _ScoreSideCell(clampX(r.left - 1), clampZ(z), mSideScore[3], mSideKind[3]);
        if (mpCurrentArea->IsSet(r.right, z))
            _ScoreSideCell(clampX(r.right + 1), clampZ(z), mSideScore[1], mSideKind[1]);
    }
    Sint32 best = 0;
    // Ties keep the lower side number. The second facing is then taken from the two sides at right
    // angles to the first: scores 401, 30, 5, 30 give first 0 and, as a tie there goes to side 3,
    // second 3.
    for (Sint32 s = 1; s < 4; ++s)
        if (mSideScore[s] > mSideScore[best])
            best = s;
    mFirstFacing = best;
    if (best == 0 || best == 2)
        mSecondFacing = mSideScore[1] <= mSideScore[3] ? 3 : 1;
    else
        mSecondFacing = mSideScore[0] > mSideScore[2] ? 0 : 2;
    mbFacingFlag = true;
    // Needs at least three cells each way. If mbSwapOrientation is set as well, the two swaps
    // cancel out and mbFacingFlag is true again.
    if (mbAutoStreets && (mCurrentZoneType == 1 || mCurrentZoneType == 2) &&
        r.right - r.left >= 2 && r.bottom - r.top >= 2)
    {
        mbFacingFlag = false;
        std::swap(mFirstFacing, mSecondFacing);
    }
    if (mbSwapOrientation)
    {
        mbFacingFlag = !mbFacingFlag;
        std::swap(mFirstFacing, mSecondFacing);
    }
}

void cVYRZoneDeveloper::ClearArea(const cPXRectBitGrid& area, bool removeStreets)
{
    _PostDefer(1);
    const KWRect& rect = area.GetRect();
    cPXRectBitGrid streets(rect, false);
    bool flagged = false;
    for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        for (Sint32 x = rect.left; x <= rect.right; ++x)
        {
            if (!area.IsSet(x, z))
                continue;
            if (cIVYRLot* lot = GetLot(x, z, false))
            {
                // Rectangle, facing and zone are read before RemoveLot, after which the lot may be
                // gone. The strips that refill its rectangle are laid under the lot's own type, so
                // mCurrentZoneType is switched for them and set back to 0.
                Sint32 x1, z1, x2, z2;
                lot->GetCellRect(x1, z1, x2, z2);
                const Sint32 orientation = lot->GetFacing();
                const Sint32 zone = lot->GetZoneType();
                mCurrentZoneType = zone;
                if ((mpZoneManager && mpZoneManager->IsRCIZoneType(static_cast<Uint32>(zone))) ||
                    zone == 11 || zone == 12)
                {
                    RemoveLot(lot);
                    // Cells now carrying another zone refuse the strips: only the rest refills.
                    FillStrips(x1, z1, x2 - x1 + 1, z2 - z1 + 1, orientation);
                }
                mCurrentZoneType = 0;
            }
            // The two masks together make up kPassSurfaceNetworks, 0x808 | 0x1747 being 0x1f4f, so
            // a cell that also carries some other surface network is kept. Cells are only
            // collected here and go to demolition in one call after the scan.
            if (removeStreets && HasNetwork(x, z, 0x808) && !HasNetwork(x, z, 0x1747))
            {
                streets.Set(x, z, true);
                flagged = true;
            }
        }
    if (flagged)
        if (auto* demolition =
                VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition))
            demolition->DemolishCells(true, &streets, 1, 1, true, nullptr, nullptr, nullptr,
                                      nullptr, 0, 0);
    _PostDefer(0);
}

void cVYRZoneDeveloper::AssignZonesAfterLayout(const cPXRectBitGrid& area)
{
    const bool always = mpLotDeveloper && mpLotDeveloper->RedevelopsRezonedLots();
    const KWRect& rect = area.GetRect();
    cPXRectBitGrid unzone(rect, false);
    bool flagged = false;
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            if (!area.IsSet(x, z))
                continue;
            if (cIVYRLot* lot = GetLot(x, z, true))
            {
                // The old type has to be saved before the refresh to see whether it changed. The
                // lot developer hears of a change only for lots in a state below 2, unless it
                // redevelops rezoned lots.
                const Uint8 zone = lot->GetZoneType();
                lot->RefreshZoneType();
                if (zone != lot->GetZoneType() && (always || lot->GetState() < 2) && mpLotDeveloper)
                    mpLotDeveloper->OnLotZoneChanged(lot);
            }
            else if (!GetLot(x, z, false))
            {
                unzone.Set(x, z, true);
                flagged = true;
            }
        }
    // Painted cells that received no lot lose their zone.
    if (flagged && mpZoneManager)
        mpZoneManager->PlaceZone(unzone, 0, true, true, false, true, false, nullptr, nullptr,
                                 nullptr);
}

void cVYRZoneDeveloper::_PreviewCell(Sint32 x, Sint32 z, Uint32 code, Uint32 colour)
{
    // The zoom level is added to the piece number to form the decal's instance: 0x2400 at zoom 3
    // becomes 0x2403. The decal is recorded even when there is no overlay to draw it.
    const sPreviewPiece piece = LookupPreviewPiece(code);
    mPreviewDecals.push_back({x, z, kPassPreviewTextureType, kPassPreviewTextureGroup,
                              piece.piece + static_cast<Uint32>(mZoomLevel), piece.rotation,
                              piece.flip, colour});
    // The terrain's cell overlay draws the planned layout as decals of the zone's colour.
    if (cITRNCellOverlay* overlay = mpTerrain ? mpTerrain->GetCellOverlay() : nullptr)
    {
        const sPreviewDecal& decal = mPreviewDecals.back();
        overlay->SetCellDecalColour({x, z}, {decal.type, decal.group, decal.instance},
                                    decal.rotation, decal.flip != 0, colour, 3, false);
    }
}

void cVYRZoneDeveloper::DrawLayoutPreview(const cPXRectBitGrid& area)
{
    const Uint32 colour =
        mpZoneManager ? mpZoneManager->GetZoneOverlayColor(static_cast<Uint32>(mCurrentZoneType))
                      : 0;
    // Types 7 to 9 keep code 0 in each cell, so their lots are drawn without borders or a front.
    const bool sideCodes = mCurrentZoneType < 7 || mCurrentZoneType > 9;
    const Sint32 steps[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const auto& [cell, planned] : mPlannedCells)
    {
        Uint32 code = 0;
        if (sideCodes)
            for (Sint32 k = 0; k < 4; ++k)
            {
                const auto other =
                    mPlannedCells.find({cell.first + steps[k][0], cell.second + steps[k][1]});
                const bool same = other != mPlannedCells.end() &&
                                  other->second.anchorX == planned.anchorX &&
                                  other->second.anchorZ == planned.anchorZ;
                // A side gets 0 towards the same lot, 2 at the lot's front and 1 at its other
                // borders, with side 0 in the top digit. A lot one wide and two deep facing side 0
                // gives 0x2101 for its front cell and 0x0111 for the one behind.
                const Uint32 value = same ? 0 : planned.orientation == k ? 2 : 1;
                code |= value << (4 * (3 - k));
            }
        _PreviewCell(cell.first, cell.second, code, colour);
    }
    const KWRect& rect = area.GetRect();
    for (Sint32 x = rect.left; x <= rect.right; ++x)
        for (Sint32 z = rect.top; z <= rect.bottom; ++z)
        {
            cIVYRLot* lot = area.IsSet(x, z) ? GetLot(x, z, false) : nullptr;
            // Standing lots of another type inside the area are drawn with colour 0, except where
            // a planned lot or a surface network has the cell. Here neighbours are compared by lot
            // pointer, as these cells have no planned anchor.
            if (!lot || lot->GetZoneType() == mCurrentZoneType || mPlannedCells.count({x, z}) ||
                HasNetwork(x, z, kPassSurfaceNetworks))
                continue;
            Uint32 code = 0;
            if (sideCodes)
                for (Sint32 k = 0; k < 4; ++k)
                {
                    const bool same = GetLot(x + steps[k][0], z + steps[k][1], false) == lot;
                    const Uint32 value = same ? 0 : lot->GetFacing() == k ? 2 : 1;
                    code |= value << (4 * (3 - k));
                }
            _PreviewCell(x, z, code, 0);
        }
}
