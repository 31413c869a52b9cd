/*
 * Turns a dragged rectangle, or a region grown from a press that stays on its cell, into a zoning
 * request. A press captures the mouse and starts animation ticks, moves set the end cell, and
 * ticks add up the hover time that triggers the flood fill. Evaluate rebuilds the preview from
 * mStart, mEnd and mpFill and asks the zone manager whether the region is accepted. A release
 * evaluates once more and, on acceptance, _Apply places the zone. Deactivate cancels an open drag
 * and clears the preview, and Shutdown runs it before letting the managers go.
 */
#include "gameui/tools/cVYRZoningTool.h"

#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRLocalGrid.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/cIVYRZoneDeveloperControl.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"
#include "util/PXFormat.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace
{

constexpr Uint32 kZoningCursors[kVYRZoneTypeCount] = {
    0x42e434f7, 0x62e4352b, 0x016c4e26, 0x02e43524, 0x82e4350c, 0xa16c4e2a,
    0xc2e43505, 0x42e43517, 0xc16c4e30, 0x22e43512, 0x02e43524, 0x42e434ff,
    0x62e43531, 0x02e43524, 0x02e4351e, 0x02e43524};
// Indexed by the status that PlaceZone reports, so the order of the entries has to follow the
// status values.
constexpr Uint32 kZoningStatusTexts[] = {0, 0x6a711976, 0x6a711a47, 0xaa711a4e, 0x8a711a54,
                                         0x6a711a59};
constexpr Uint32 kZoningHighlightMode = 4;
constexpr Uint32 kZoningRefusedColour = 0;
constexpr Uint8 kZoningBuildingHighlight = 5;

// Kinds 10 to 13 and 15 have no tool of their own and make no sound.
bool ZoningKindSounds(Uint32 kind)
{
    // The four sound getters share this test, so a kind has either the whole set of sounds or 0
    // for each of them.
    return kind <= kVYRZoneHeavyIndustrial || kind == kVYRZoneLandfill;
}

Sint32 ZoningCellOf(Float32 world, Float32 cellSize)
{
    // Truncated toward zero, kept inside the integers.
    const Float32 cell = world / cellSize;
    // Division can give infinity or NaN, and clamp would let NaN through to the cast. The clamp
    // then matters because converting a float outside the range of Sint32 is undefined. With cells
    // of 16, a world value of 40 gives 2.5 and so cell 2.
    if (!std::isfinite(cell))
        return 0;
    return static_cast<Sint32>(std::clamp(cell, -1.0e9f, 1.0e9f));
}

} // namespace

// A kind above kVYRZonePloppedBuilding is lowered to it, so mKind has an upper bound wherever it
// is used later.
cVYRZoningTool::cVYRZoningTool(Uint32 zoneKind) : mKind(std::min<Uint32>(zoneKind, kVYRZonePloppedBuilding))
{
    mControlId = kVYRZoningToolID;
    mCursorId = CursorForKind(mKind);
}

cVYRZoningTool::~cVYRZoningTool() = default;

Uint32 cVYRZoningTool::CursorForKind(Uint32 kind)
{
    return kind < kVYRZoneTypeCount ? kZoningCursors[kind] : 0;
}

Uint32 cVYRZoningTool::PressSound(Uint32 kind)
{
    return ZoningKindSounds(kind) ? 0xca5c328b : 0;
}

Uint32 cVYRZoningTool::AcceptedSound(Uint32 kind)
{
    return ZoningKindSounds(kind) ? 0x0a5c32ab : 0;
}

Uint32 cVYRZoningTool::RefusedSound(Uint32 kind)
{
    return ZoningKindSounds(kind) ? 0x495a6d86 : 0;
}

Uint32 cVYRZoningTool::ReleaseSound(Uint32 kind)
{
    if (!ZoningKindSounds(kind))
        return 0;
    return kind == kVYRZoneNone ? 0x8a5ec5b8 : 0x8a5c329d;
}

// ---- Life

bool cVYRZoningTool::Init()
{
    if (IsInitialized())
        return true;
    cVYRViewInputControl::Init();
    if (auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
    {
        const Float32 size = terrain->GetCellSize();
        // mCellSize is a divisor in _PickCell and OnMouseMove, so a size of zero, below zero or
        // not finite is ignored and the earlier value stays.
        if (size > 0.0f && std::isfinite(size))
            mCellSize = size;
        mpTerrainOverlay = terrain->GetCellOverlay();
    }
    VYRAcquireLocalGridOverlay(mpLocalGrid);
    if (!mpZones)
        mpZones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!mpRating)
        mpRating = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!mpDeveloper)
        mpDeveloper =
            VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloperControl>(kVYRSubsystemZoneDeveloper);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddTarget(GetMessageTarget(), kVYRMessageToggleTerrainGridDisplay);
    if (!mpTileOutline)
        if (auto* effects =
                VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager))
            effects->CreateEffect("local_tile_outline", mpTileOutline.AsOutParam());
    return true;
}

bool cVYRZoningTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Comes first because it still works with the overlay, the developer and the grid that are let
    // go below.
    Deactivate();
    if (cIVYRView3DWin* view = GetView())
    {
        view->RemoveToolTip(kToolTipId);
        view->FreezeCostLabel(false);
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveTarget(GetMessageTarget(), kVYRMessageToggleTerrainGridDisplay);
    mpDeveloper.Reset();
    mpRating.Reset();
    mpZones.Reset();
    mpTerrainOverlay.Reset();
    VYRReleaseOverlay(mpLocalGrid);
    if (mpTileOutline && mpTileOutline->IsRunning())
        mpTileOutline->Stop(0);
    mpTileOutline.Reset();
    return cVYRViewInputControl::Shutdown();
}

// ---- Helpers

void cVYRZoningTool::_SetPlacementOptions(Uint32 flags)
{
    // Shift works inverted: the second option is on while Shift is up. The press, move, release
    // and key handlers call this before they evaluate, so that the preview follows the modifier
    // keys held at that moment.
    if (mpDeveloper)
        mpDeveloper->SetLayoutOptions((flags & kFlagAlt) != 0, (flags & kFlagShift) == 0,
                                      (flags & kFlagControl) != 0);
}

bool cVYRZoningTool::_PickCell(Sint32 x, Sint32 y, Float32 (&point)[3], sCell& cell) const
{
    cIVYRView3DWin* view = GetView();
    if (!view || !view->PickWorldPoint(x, y, point, 0))
        return false;
    // The ground plane is x and z; point[1] is the height and plays no part in the cell. When the
    // pick fails, cell keeps what the caller put in it.
    cell.x = ZoningCellOf(point[0], mCellSize);
    cell.z = ZoningCellOf(point[2], mCellSize);
    return true;
}

bool cVYRZoningTool::_GridShown() const
{
    return mpTerrainOverlay && mpTerrainOverlay->HidesControlOverlay();
}

void cVYRZoningTool::_ShowLocalGrid(bool show)
{
    VYRSetOverlayVisible(mpLocalGrid, show);
}

void cVYRZoningTool::_ShowToolTip(const cPXString& text)
{
    // Evaluate runs often during a drag, so an unchanged text is not sent to the view again.
    // _HideToolTip empties mToolTip, which lets the same text be shown anew later.
    if (std::strcmp(text.ToChar(), mToolTip.ToChar()) == 0)
        return;
    mToolTip = text;
    if (cIVYRView3DWin* view = GetView())
        view->SetToolTip(kToolTipId, 0, nullptr, &mToolTip, 1);
}

void cVYRZoningTool::_HideToolTip()
{
    mToolTip = "";
    if (cIVYRView3DWin* view = GetView())
        view->RemoveToolTip(kToolTipId);
}

void cVYRZoningTool::_EndTicks(Uint32 bands)
{
    // mbTicking records whether the registration succeeded, so a second call, or one after a
    // failed registration, removes nothing.
    if (mbTicking)
        VYRRemoveAnimationTickTarget(GetMessageTarget(), bands);
    mbTicking = false;
}

// ---- Flood fill

bool cVYRZoningTool::_IsFillCandidate(Sint32 x, Sint32 z, Sint32 startX, Sint32 startZ,
                                      const std::vector<sCell>& listed)
{
    // The reach is exclusive and counted per axis from the start cell, which keeps the fill inside
    // a square of 2 * kFloodReach - 1 cells a side.
    if (!mpZones || std::abs(x - startX) >= kFloodReach || std::abs(z - startZ) >= kFloodReach)
        return false;
    // Refusing listed cells is what lets the fill end, since neighbours would otherwise add each
    // other for ever. The search is linear, so the cost grows with the square of the region's size
    // and a larger kFloodReach is felt quickly.
    for (const sCell& cell : listed)
        if (cell.x == x && cell.z == z)
            return false;
    const Sint32 zone = mpZones->GetZoneType(x, z);
    // Removing zones spreads across zoned cells of mixed kinds but spares airports, seaports and
    // plopped buildings. The other kinds spread over unzoned cells that are reported free as a 1
    // by 1 area, so without mpRating no cell qualifies for them.
    if (mKind == kVYRZoneNone)
        return zone != kVYRZoneNone && zone != kVYRZoneAirport && zone != kVYRZoneSeaport &&
               zone != kVYRZonePloppedBuilding;
    return zone == kVYRZoneNone && mpRating &&
           mpRating->GetAreaStatus(x, z, 1, 1, true, true, nullptr) == kVYRZoneCellFree;
}

// Grows the region breadth first over the four direct neighbours, with listed serving both as the
// queue and as the record of visited cells. Returns null without a city, or when the start cell is
// outside it or no candidate itself; otherwise the caller owns the grid.
std::unique_ptr<cPXRectBitGrid> cVYRZoningTool::FloodFill(Sint32 startX, Sint32 startZ)
{
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return nullptr;
    const Sint32 width = city->GetCellCountX();
    const Sint32 depth = city->GetCellCountZ();
    std::vector<sCell> listed;
    if (startX >= 0 && startZ >= 0 && startX < width && startZ < depth &&
        _IsFillCandidate(startX, startZ, startX, startZ, listed))
        listed.push_back({startX, startZ});
    if (listed.empty())
        return nullptr;
    KWRect box{startX, startZ, startX, startZ};
    // The list grows while it is walked, hence the index and the fresh size on each pass. The cell
    // is copied because push_back may move the storage.
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const sCell cell = listed[i];
        box.left = std::min(box.left, cell.x);
        box.top = std::min(box.top, cell.z);
        box.right = std::max(box.right, cell.x);
        box.bottom = std::max(box.bottom, cell.z);
        const sCell next[4] = {
            {cell.x, cell.z - 1}, {cell.x, cell.z + 1}, {cell.x - 1, cell.z}, {cell.x + 1, cell.z}};
        for (const sCell& n : next)
            if (n.x >= 0 && n.z >= 0 && n.x < width && n.z < depth &&
                _IsFillCandidate(n.x, n.z, startX, startZ, listed))
                listed.push_back(n);
    }
    // The grid needs the finished box and starts with its cells clear, since the box can hold
    // gaps: cells (3,4), (4,4) and (4,5) give a box of 3 to 4 by 4 to 5 in which (3,5) stays
    // clear.
    auto region = std::make_unique<cPXRectBitGrid>(box, false);
    for (const sCell& cell : listed)
        region->Set(cell.x, cell.z, true);
    return region;
}

void cVYRZoningTool::_UpdateHover()
{
    // The fill belongs to a press that is still on its start cell. Going to another cell drops the
    // region and starts the wait from zero, so the plain rectangle applies again.
    if (mEnd.x != mStart.x || mEnd.z != mStart.z)
    {
        mHoverMs = 0.0f;
        mpFill.reset();
        return;
    }
    // A region once found is kept and later ticks return here. If the fill or the layout gives
    // nothing, mpFill stays null and the next tick tries again.
    if (mHoverMs <= kFloodDelayMs || mpFill)
        return;
    mpFill = FloodFill(mStart.x, mStart.z);
    if (mpFill && mKind != kVYRZoneNone && mpDeveloper)
    {
        // The developer's layout of the region replaces it; it may lay out nothing.
        cPXRectBitGrid* laidOut = nullptr;
        const sVYRZoneCell seed{mStart.x, mStart.z};
        mpDeveloper->PreviewZone(*mpFill, static_cast<Sint32>(mKind), &seed, &laidOut);
        // mpFill takes ownership of the grid handed back. The old region is the input of
        // PreviewZone, so it may be freed only after that call.
        mpFill.reset(laidOut);
    }
    Evaluate();
}

// ---- Evaluation

bool cVYRZoningTool::Evaluate()
{
    // A drag may go in any direction, so the corners are sorted: start (9,4) and end (6,7) give 6,
    // 4, 9, 7.
    mRect[0] = std::min(mStart.x, mEnd.x);
    mRect[1] = std::min(mStart.z, mEnd.z);
    mRect[2] = std::max(mStart.x, mEnd.x);
    mRect[3] = std::max(mStart.z, mEnd.z);
    // Has to run before mAffected is filled again, or lots that the new region no longer covers
    // would keep their highlight.
    _ClearPreview();
    const KWRect rect{mRect[0], mRect[1], mRect[2], mRect[3]};
    // A copy, so that whatever PlaceZone does to its region leaves mpFill intact for the release.
    cPXRectBitGrid region = mpFill ? *mpFill : cPXRectBitGrid(rect, true);
    Sint64 cost = 0;
    Sint32 status = kVYRZoningSuccess;
    std::set<cIVYRLot*> lots;
    // The third argument is false here and true in _Apply: this call asks for the outcome, cost
    // and lots, that one carries the zoning out. Without a zone manager the result is false, so
    // the accepted branch can use mpZones unchecked.
    const bool accepted = mpZones && mpZones->PlaceZone(region, mKind, false, false, true,
                                                        mpFill != nullptr, mKind != kVYRZoneNone,
                                                        &cost, &status, &lots);
    // Lots with a building are counted one by one. Lots that have only a building type id count as
    // one together, and only if there are no others: two buildings and one such lot give 2, three
    // such lots give 1.
    Uint32 count = 0;
    bool touched = false;
    for (cIVYRLot* lot : lots)
    {
        // The reference keeps the lot alive until _ClearPreview has taken the highlight off again.
        mAffected.emplace_back(lot);
        if (cIVYRBuildingOccupant* building = lot->GetBuilding())
        {
            building->GetOccupant()->SetHighlight(kZoningBuildingHighlight, false);
            ++count;
        }
        else if (lot->GetBuildingTypeId(false) != 0)
            touched = true;
    }
    if (touched && count == 0)
        count = 1;

    cIVYRView3DWin* view = GetView();
    // The label takes 32 unsigned bits while the cost is signed with 64: a cost of -50 shows as 0,
    // and one above UINT32_MAX shows as that limit.
    const Uint32 shownCost = static_cast<Uint32>(std::clamp<Sint64>(cost, 0, UINT32_MAX));
    if (accepted)
    {
        const Uint8 value = mpZones->GetZoneOverlayAlpha();
        PlaySound(AcceptedSound(mKind));
        cKWPersistResourceKey key;
        mpZones->GetZoneOverlayKey(mKind, key);
        if (mpTerrainOverlay)
            mpTerrainOverlay->RefreshOverlayStates();
        if (view)
            view->ShowAmountLabel(shownCost);
        if (count != 0)
        {
            const cVYRLocalizedString format(kTextGroup, kTouchedFormat, false);
            cPXString text;
            text = PXFillCount(format.ToChar(), count).c_str();
            _ShowToolTip(text);
        }
        else
            _HideToolTip();
        // Uses mpTerrainOverlay without a test, so the branches that call it check the overlay
        // first.
        const auto highlight = [this, &key, value](Sint32 x, Sint32 z) {
            mpTerrainOverlay->SetCellDecal({x, z}, key, 0, false, kZoningHighlightMode, value,
                                           false);
        };
        if (mKind == kVYRZoneNone && mpTerrainOverlay)
        {
            // A filled region is walked by its bounding box, whose gaps are skipped by the IsSet
            // test below; a plain rectangle needs no such test.
            const KWRect& r = mpFill ? mpFill->GetRect() : rect;
            for (Sint32 x = r.left; x <= r.right; ++x)
                for (Sint32 z = r.top; z <= r.bottom; ++z)
                    if (!mpFill || mpFill->IsSet(x, z))
                        highlight(x, z);
        }
        else if (mKind == kVYRZoneLandfill && mpTerrainOverlay)
        {
            for (Sint32 x = rect.left; x <= rect.right; ++x)
                for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                    if (region.IsSet(x, z))
                        highlight(x, z);
        }
        else if (mKind != kVYRZoneNone && mKind != kVYRZoneLandfill && mpDeveloper)
            mpDeveloper->PreviewZone(region, static_cast<Sint32>(mKind), nullptr, nullptr);
    }
    else
    {
        PlaySound(RefusedSound(mKind));
        if (mpTerrainOverlay)
            mpTerrainOverlay->SetRectColour(rect, kZoningRefusedColour, true);
        // A status outside the table leaves the tool tip as it was, while 0 replaces it with an
        // empty text.
        if (status >= 0 && static_cast<size_t>(status) < std::size(kZoningStatusTexts))
        {
            cPXString text;
            if (status != 0)
                text = cVYRLocalizedString(kTextGroup, kZoningStatusTexts[status], false);
            _ShowToolTip(text);
        }
        if (view)
        {
            if (mKind == kVYRZoneNone && status == kVYRZoningNoFunds)
                view->ShowCostLabel(shownCost, 0);
            else
                view->FreezeCostLabel(false);
        }
    }
    return accepted;
}

void cVYRZoningTool::_ClearPreview()
{
    // The building is asked for again, because a lot may have lost it since it was highlighted.
    for (const cKWRefPtr<cIVYRLot>& lot : mAffected)
        if (cIVYRBuildingOccupant* building = lot->GetBuilding())
            building->GetOccupant()->SetHighlight(0, false);
    mAffected.clear();
    if (mpDeveloper)
    {
        // An empty region takes the developer's preview away.
        const cPXRectBitGrid nothing(KWRect{0, 0, 0, 0}, false);
        mpDeveloper->PreviewZone(nothing, static_cast<Sint32>(mKind), nullptr, nullptr);
    }
}

// A filled region comes in with strict set, a dragged rectangle without. While a tutorial task
// names a rectangle, marked by a left edge of 0 or more, a filled region is refused outright and a
// dragged one has to match on the four edges: 4, 4, 7, 8 fails against 4, 4, 7, 7.
bool cVYRZoningTool::_Apply(cPXRectBitGrid& region, bool strict, bool skipSizeCheck)
{
    const KWRect& r = region.GetRect();
    auto* tutorial = VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    const cVYRTutorialTask* task =
        tutorial && tutorial->IsTutorialRunning() ? tutorial->GetCurrentTask() : nullptr;
    if (task && task->GetRect().left >= 0)
    {
        const KWRect& wanted = task->GetRect();
        if (strict || r.left != wanted.left || r.top != wanted.top || r.right != wanted.right ||
            r.bottom != wanted.bottom)
        {
            tutorial->NotifyZoningRefused(1);
            return false;
        }
    }
    else if (strict)
    {
        // A fill has one cell as both start and end, so the two are widened to the box of the
        // region about to be placed.
        mStart = {r.left, r.top};
        mEnd = {r.right, r.bottom};
    }
    Sint64 cost = 0;
    Sint32 status = 0;
    return mpZones && mpZones->PlaceZone(region, mKind, true, false, true, skipSizeCheck,
                                         mKind != kVYRZoneNone, &cost, &status, nullptr);
}

// ---- Input

bool cVYRZoningTool::OnMouseDown(Sint32 x, Sint32 y, Uint32 flags)
{
    _SetPlacementOptions(flags);
    cIVYRView3DWin* view = GetView();
    if (!view)
        return false;
    if (mpTileOutline && mpTileOutline->IsRunning())
        mpTileOutline->Stop(0);
    Float32 point[3] = {};
    sCell cell;
    // A press that misses the ground is still reported as handled, but opens no drag and takes no
    // capture.
    if (!_PickCell(x, y, point, cell))
        return true;
    PlaySound(PressSound(mKind));
    mbDragging = true;
    view->StopKeyScroll();
    CaptureMouse();
    mStart = mEnd = cell;
    // The old flag is kept for OnMouseUp and Deactivate, which both hand it back to the overlay.
    if (mpTerrainOverlay)
        mbSavedOverlayFlag = mpTerrainOverlay->SetHighlightFlag(false);
    Evaluate();
    // A mouse at rest sends no moves, so the ticks are what measures the wait before the flood
    // fill.
    mbTicking = VYRAddAnimationTickTarget(GetMessageTarget(), kTickBands);
    mHoverMs = 0.0f;
    mpFill.reset();
    _ShowLocalGrid(false);
    return true;
}

bool cVYRZoningTool::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    _SetPlacementOptions(flags);
    Float32 point[3] = {};
    sCell cell;
    if (!_PickCell(x, y, point, cell))
    {
        _ShowLocalGrid(false);
        return false;
    }
    VYRDrawLocalGridOverlay(mpLocalGrid, point);
    _ShowLocalGrid(!_GridShown() && !mbDragging);
    if (mpTileOutline)
    {
        cVYRModelTransform placement;
        placement.kind = cVYRModelTransform::kTranslationSet;
        if (mCellSize != 1.0f)
            placement.kind |= cVYRModelTransform::kScaleSet;
        placement.serial = 2;
        // Moves the outline to the centre of the cell: with cells of 16, a point at 37 gives 2 *
        // 16 + 8 = 40.
        placement.translation[0] = std::floor(point[0] / mCellSize) * mCellSize + mCellSize * 0.5f;
        placement.translation[1] = point[1];
        placement.translation[2] = std::floor(point[2] / mCellSize) * mCellSize + mCellSize * 0.5f;
        placement.scale = mCellSize;
        mpTileOutline->Place(placement);
        // The outline runs between drags and rests during one. The IsRunning tests keep repeated
        // moves from starting or stopping it again.
        if (!mbDragging && !mpTileOutline->IsRunning())
            mpTileOutline->Start(0);
        else if (mbDragging && mpTileOutline->IsRunning())
            mpTileOutline->Stop(0);
    }
    if (!mbDragging)
        return false;
    if (!(flags & kFlagLeftButton))
    {
        // The button came up outside the view.
        Deactivate();
        return true;
    }
    // Evaluate plays sounds and queries the zone manager, so moves within one cell skip it.
    // _UpdateHover goes first, so that a region left over from the start cell is gone before
    // Evaluate chooses between fill and rectangle.
    if (cell.x != mEnd.x || cell.z != mEnd.z)
    {
        mEnd = cell;
        _UpdateHover();
        Evaluate();
    }
    return true;
}

bool cVYRZoningTool::OnMouseUp(Sint32 x, Sint32 y, Uint32 flags)
{
    _SetPlacementOptions(flags);
    if (!mbDragging)
        return false;
    Float32 point[3] = {};
    sCell cell;
    // A release that misses the ground keeps the last end cell.
    if (_PickCell(x, y, point, cell))
        mEnd = cell;
    cIVYRView3DWin* view = GetView();
    // Evaluated again because the end cell and the modifier keys may differ from the last preview.
    // It also brings mRect up to date, from which the plain rectangle is built below.
    if (Evaluate())
    {
        PlaySound(ReleaseSound(mKind));
        bool applied = false;
        if (mpFill)
            applied = _Apply(*mpFill, true, true);
        else
        {
            cPXRectBitGrid whole(KWRect{mRect[0], mRect[1], mRect[2], mRect[3]}, true);
            applied = _Apply(whole, false, false);
        }
        if (view)
            view->FreezeCostLabel(applied);
    }
    else
        PlaySound(RefusedSound(mKind));
    _HideToolTip();
    _ClearPreview();
    if (mpTileOutline && !mpTileOutline->IsRunning())
        mpTileOutline->Start(0);
    // mbDragging is still true at this point, so it is left out of the test that OnMouseMove
    // makes.
    _ShowLocalGrid(!_GridShown());
    if (mpTerrainOverlay)
    {
        mpTerrainOverlay->RefreshOverlayStates();
        mpTerrainOverlay->SetHighlightFlag(mbSavedOverlayFlag);
    }
    _EndTicks(kTickBands);
    mpFill.reset();
    ReleaseMouse();
    mbDragging = false;
    return true;
}

void cVYRZoningTool::Deactivate()
{
    // The capture, the ticks and the changed overlay flag exist only during a drag and are undone
    // only then. The steps after this block run without a drag as well, for instance when Shutdown
    // calls.
    if (mbDragging)
    {
        mbDragging = false;
        ReleaseMouse();
        _EndTicks(kVYRAllTickBands);
        // A cancelled drag leaves the overlay as the press found it, as a release does.
        if (mpTerrainOverlay)
            mpTerrainOverlay->SetHighlightFlag(mbSavedOverlayFlag);
    }
    mpFill.reset();
    cIVYRView3DWin* view = GetView();
    if (view)
        view->FreezeCostLabel(false);
    if (mToolTip.ToChar()[0] != '\0')
        _HideToolTip();
    _ClearPreview();
    _ShowLocalGrid(false);
    if (mpTerrainOverlay)
        mpTerrainOverlay->RefreshOverlayStates();
}

bool cVYRZoningTool::OnKeyDown(Uint32 key, Uint32 flags)
{
    if (!IsCurrent() || !mbDragging)
        return false;
    if (key == kKeyEscape)
    {
        Deactivate();
        return true;
    }
    // Keys other than Escape lead here because the modifiers in flags can change the layout
    // options and with them the preview. The key itself is reported as not handled.
    _SetPlacementOptions(flags);
    Evaluate();
    return false;
}

bool cVYRZoningTool::OnKeyUp(Uint32, Uint32 flags)
{
    if (IsCurrent() && mbDragging)
    {
        _SetPlacementOptions(flags);
        Evaluate();
    }
    return false;
}

bool cVYRZoningTool::OnMouseLeave()
{
    // The drag is not ended here: mbDragging stays set, and the next move over the ground checks
    // whether the left button is still down.
    ReleaseMouse();
    if (mpTileOutline && mpTileOutline->IsRunning())
        mpTileOutline->Stop(0);
    _ShowLocalGrid(false);
    _HideToolTip();
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(false);
    return true;
}

bool cVYRZoningTool::DoControlMessage(cIKWMessage* message)
{
    if (!IsInitialized() || !message)
        return false;
    const Uint32 type = message->GetType();
    if (type == kVYRMessageToggleTerrainGridDisplay)
        _ShowLocalGrid(!_GridShown() && !mbDragging);
    else if (type == kVYRMessageAnimationTick)
    {
        // The elapsed time arrives as the raw bits of a Float32, so the bytes are copied. For 16.0
        // the field holds 0x41800000, which a cast would turn into 1098907648.
        const Uint32 bits = message->GetData(3);
        Float32 elapsed = 0.0f;
        std::memcpy(&elapsed, &bits, sizeof(elapsed));
        // A NaN would stay in the sum and make the comparison with kFloodDelayMs false, which
        // would start the fill at once.
        if (std::isfinite(elapsed) && elapsed > 0.0f)
            mHoverMs += elapsed;
        _UpdateHover();
    }
    return true;
}
