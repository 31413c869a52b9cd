/*
 * Turns pointer moves and drags into a demolition with a running preview. A move or press picks a
 * target; _UpdatePreview builds the area from that target or from the dragged rectangle and makes
 * a dry run, whose cost and verdict set the label, colours and sounds. Releasing the button
 * repeats the dry run, then pays and demolishes if it was possible. mStart and mCurrent are the
 * ends of the drag and are equal for a single target, which mTarget, mpPicked and mbPickedSignpost
 * describe.
 */
#include "gameui/tools/cVYRDemolishTool.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/tools/cVYRDemolishOccupantFilter.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "render/overlays/cVYRGridOverlay.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace
{

// Lot states whose lot a click takes whole: built, being built, empty of tenants, burnt down.
bool DemolishTakesLotWhole(Uint8 state)
{
    return state == kVYRLotStateConstructing || state == kVYRLotStateOccupied ||
           state == kVYRLotStateVacant || state == kVYRLotStateDestroyed;
}

Uint32 DemolishCostLabel(Sint64 cost)
{
    // The label takes an unsigned 32-bit number: a cost of -50 is shown as 0, and one beyond the
    // range as the largest value instead of wrapping round.
    return static_cast<Uint32>(std::clamp<Sint64>(cost, 0, UINT32_MAX));
}

// Counts the cells of the bounding rectangle, set or not. Both ends are included, so columns 3 to
// 5 by rows 7 to 8 make 3 * 2 = 6 cells; no area counts as 0.
Sint64 DemolishCellCount(const cPXRectBitGrid* area)
{
    if (!area)
        return 0;
    const KWRect& r = area->GetRect();
    return static_cast<Sint64>(r.right - r.left + 1) * (r.bottom - r.top + 1);
}

} // namespace

cVYRDemolishTool::cVYRDemolishTool()
{
    mControlId = kVYRDemolishToolID;
    mCursorId = kCursorId;
}

cVYRDemolishTool::~cVYRDemolishTool() = default;

cITRNCellOverlay* cVYRDemolishTool::_TerrainOverlay() const
{
    auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain ? terrain->GetCellOverlay() : nullptr;
}

bool cVYRDemolishTool::Init()
{
    if (IsInitialized())
        return true;
    SetId(kVYRDemolishToolID);
    cVYRViewInputControl::Init();
    cITRNCellOverlay* cells = _TerrainOverlay();
    if (!mpGridOverlay)
    {
        mpGridOverlay = new cVYRGridOverlay();
        mpGridOverlay->SetDrawFlag(false);
        mpGridOverlay->GetCellScale().Set(16.0f, 16.0f);
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->AddRenderHook(mpGridOverlay, kVYRRenderHookAfterDynamic, 1000);
        if (cells)
            cells->SetHighlightFlag(false);
    }
    // Each pointer may stay null if the city lacks the subsystem, and the methods below test for
    // that before use.
    if (!mpCity)
        mpCity = VYRGetCity();
    if (!mpBudget)
        mpBudget =
            VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (!mpDemolition)
        mpDemolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!mpLots)
        mpLots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!mpOccupants)
        mpOccupants =
            VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    if (!mpFilter)
        mpFilter = new cVYRDemolishOccupantFilter();
    // The preview takes its colours from the renderer's table, which the data set may change.
    const cVYRDrawContext* context =
        VYRGetCurrent3DRender() ? VYRGetCurrent3DRender()->GetDrawContext() : nullptr;
    // Pairs a palette entry with the four floats it fills. Without a renderer, a context or the
    // entry, the colour keeps the value it had.
    const std::pair<Uint32, Float32*> colours[] = {
        {5, mOkOutline}, {6, mRefusedOutline}, {9, mOkFill}, {10, mRefusedFill}};
    for (const auto& [entry, colour] : colours)
        if (const Float32* rgba = context ? context->GetPaletteColour(entry) : nullptr)
            std::copy(rgba, rgba + 4, colour);
    return true;
}

bool cVYRDemolishTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    // The drag and the preview end first, while the highlighted occupant and the overlay are still
    // held; the highlight could not be put back after the references are dropped.
    Deactivate();
    _ClearPreview();
    if (mpGridOverlay)
    {
        if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
            renderer->RemoveRenderHook(mpGridOverlay);
        mpGridOverlay->ReleaseCachedInterface();
        mpGridOverlay.Reset();
    }
    mpBudget.Reset();
    mpCity.Reset();
    mpDemolition.Reset();
    mpLots.Reset();
    mpFilter.Reset();
    mpOccupants.Reset();
    mpPicked.Reset();
    mpHighlighted.Reset();
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(false);
    return cVYRViewInputControl::Shutdown();
}

// Writes the cell only on success, so callers that ignore the result keep their earlier one.
bool cVYRDemolishTool::_PickCell(Sint32 x, Sint32 y, sCell& out) const
{
    cIVYRView3DWin* view = GetView();
    if (!view || !mpCity)
        return false;
    const cITRNCellOverlay* cells = _TerrainOverlay();
    Float32 point[3] = {};
    if (!view->PickWorldPoint(x, y, point, cells && cells->HidesControlOverlay() ? 1 : 0))
        return false;
    mpCity->WorldToCell(point[0], point[2], out.x, out.z);
    return true;
}

// A lot without a building counts, as there is nothing the view could hide; otherwise the view's
// filter decides on the building. The lot must not be null.
bool cVYRDemolishTool::_LotCounts(cIVYRLot* lot, cIVYROccupantFilter* viewFilter)
{
    cIVYRBuildingOccupant* building = lot->GetBuilding();
    return !building || !viewFilter || viewFilter->IsOccupantIncluded(building->GetOccupant());
}

// Finds what a click without a drag would take and leaves its cells in mTarget as left, top, right
// and bottom, ends included. A whole lot comes first, then the picked occupant's cells, then the
// bare cell. When it returns false, mTarget still holds the previous target.
bool cVYRDemolishTool::_PickTarget(Sint32 x, Sint32 y)
{
    mpPicked.Reset();
    mbPickedSignpost = false;
    cIVYRView3DWin* view = GetView();
    if (!view || !mpCity)
        return false;
    cKWRefPtr<cIVYROccupant> picked;
    if (view->PickOccupant(x, y, mpFilter, picked.AsOutParam()) && picked)
    {
        mpPicked = picked;
        mbPickedSignpost = picked->GetOccupantType() == kVYROccupantTypeProp;
    }
    sCell cell;
    if (mpPicked)
    {
        // With an occupant picked, the cell comes from where it stands and not from the ground
        // behind the pointer, which may be another cell when a tall object is hit.
        Float32 position[3] = {};
        mpPicked->GetPosition(position);
        mpCity->WorldToCell(position[0], position[2], cell.x, cell.z);
    }
    else if (!_PickCell(x, y, cell))
        return false;

    cKWRefPtr<cIVYROccupantFilter> viewFilter;
    view->GetViewFilter(viewFilter);
    cIVYRLot* lot = mpLots ? mpLots->GetLot(cell.x, cell.z, false) : nullptr;
    if (lot && DemolishTakesLotWhole(lot->GetState()) && _LotCounts(lot, viewFilter))
    {
        lot->GetCellRect(mTarget[0], mTarget[1], mTarget[2], mTarget[3]);
        return true;
    }
    if (mpPicked)
    {
        cKWRefPtr<cIVYRPowerPoleOccupant> pole;
        if (mpPicked->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()))
        {
            pole->GetCell(mTarget[0], mTarget[1]);
            mTarget[2] = mTarget[0];
            mTarget[3] = mTarget[1];
        }
        else
            mpPicked->GetCellRect(mTarget);
        // An occupant's rectangle is kept to the city; one with no cells there (a prop
        // without a footprint) is the cell it stands on.
        const Sint32 last[2] = {mpCity->GetCellCountX() - 1, mpCity->GetCellCountZ() - 1};
        mTarget[0] = std::max(mTarget[0], 0);
        mTarget[1] = std::max(mTarget[1], 0);
        mTarget[2] = std::min(mTarget[2], last[0]);
        mTarget[3] = std::min(mTarget[3], last[1]);
        // An empty rectangle shows as crossed ends after the clamping: in a city 64 cells wide,
        // columns 70 to 72 become 70 to 63.
        if (mTarget[0] > mTarget[2] || mTarget[1] > mTarget[3])
        {
            mTarget[0] = mTarget[2] = cell.x;
            mTarget[1] = mTarget[3] = cell.z;
        }
        return true;
    }
    mTarget[0] = mTarget[2] = cell.x;
    mTarget[1] = mTarget[3] = cell.z;
    return true;
}

// Makes mpArea from the rectangle, widened where a lot that counts sticks out of it, so that such
// a lot is taken whole. The first pass finds the bounding rectangle, the second decides cell by
// cell which of it is set.
void cVYRDemolishTool::_BuildArea(const Sint32 (&rect)[4], cIVYROccupantFilter* viewFilter)
{
    // The dragged rectangle must have its corners in order, left to right and top to bottom, or
    // the loops below would visit nothing.
    const KWRect dragged{rect[0], rect[1], rect[2], rect[3]};
    const auto inside = [&dragged](const Sint32 (&r)[4]) {
        return r[0] >= dragged.left && r[1] >= dragged.top && r[2] <= dragged.right &&
               r[3] <= dragged.bottom;
    };
    const auto counts = [viewFilter](cIVYRLot* lot) {
        return lot && lot->GetState() > kVYRLotStateEmpty && _LotCounts(lot, viewFilter);
    };
    KWRect whole = dragged;
    bool reachesOut = false;
    if (mpLots)
        for (Sint32 x = dragged.left; x <= dragged.right; ++x)
            for (Sint32 z = dragged.top; z <= dragged.bottom; ++z)
            {
                cIVYRLot* lot = mpLots->GetLot(x, z, false);
                if (!counts(lot))
                    continue;
                Sint32 r[4];
                lot->GetCellRect(r[0], r[1], r[2], r[3]);
                if (inside(r))
                    continue;
                // Dragging columns 2 to 4 of row 5 over a lot at columns 4 to 6, rows 5 to 7,
                // widens the area to columns 2 to 6, rows 5 to 7.
                reachesOut = true;
                whole.left = std::min(whole.left, r[0]);
                whole.top = std::min(whole.top, r[1]);
                whole.right = std::max(whole.right, r[2]);
                whole.bottom = std::max(whole.bottom, r[3]);
            }
    if (!reachesOut)
    {
        mpArea = std::make_unique<cPXRectBitGrid>(dragged, true);
        return;
    }
    // The bits start clear because the wider rectangle can hold cells that belong to neither the
    // drag nor a lot. In the example above, cell (2, 6) stays clear if it has no lot.
    mpArea = std::make_unique<cPXRectBitGrid>(whole, false);
    for (Sint32 x = whole.left; x <= whole.right; ++x)
        for (Sint32 z = whole.top; z <= whole.bottom; ++z)
        {
            bool set = x >= dragged.left && x <= dragged.right && z >= dragged.top &&
                       z <= dragged.bottom;
            if (!set)
            {
                // mpLots needs no test here, since reachesOut is only set after a lot was found
                // through it.
                cIVYRLot* lot = mpLots->GetLot(x, z, false);
                Sint32 r[4] = {};
                if (counts(lot))
                    lot->GetCellRect(r[0], r[1], r[2], r[3]);
                set = counts(lot) && !inside(r);
            }
            mpArea->Set(x, z, set);
        }
}

// Expects mStart, mCurrent and, for a single target, mTarget to be up to date. It leaves mCost and
// mbPossible for OnMouseUp to act on.
void cVYRDemolishTool::_UpdatePreview()
{
    cIVYRView3DWin* view = GetView();
    const bool single = mStart == mCurrent;
    Sint32 rect[4] = {mTarget[0], mTarget[1], mTarget[2], mTarget[3]};
    if (!single)
    {
        // A drag may run in either direction, so the corners are sorted: from (8, 3) to (5, 6)
        // gives columns 5 to 8 and rows 3 to 6.
        rect[0] = std::min(mStart.x, mCurrent.x);
        rect[1] = std::min(mStart.z, mCurrent.z);
        rect[2] = std::max(mStart.x, mCurrent.x);
        rect[3] = std::max(mStart.z, mCurrent.z);
    }
    // Taken before the old area is dropped, as the sounds at the end depend on whether the size
    // has changed.
    const Sint64 oldCount = DemolishCellCount(mpArea.get());
    mpArea.reset();
    cKWRefPtr<cIVYROccupantFilter> viewFilter;
    if (view)
        view->GetViewFilter(viewFilter);
    _BuildArea(rect, viewFilter);

    // The first argument of the demolition calls is false here and true in OnMouseUp, which
    // separates the dry run from the real thing.
    mCost = 0;
    if (!mpDemolition)
        mbPossible = false;
    else if (mbPickedSignpost && mpPicked)
        mbPossible = mpDemolition->DemolishOccupant(false, mpPicked, 1, 1, &mCost, false, nullptr);
    else
        mbPossible = mpDemolition->DemolishCells(false, mpArea.get(), 1, 1, false, nullptr, &mCost,
                                                 nullptr, nullptr, 0, 0);

    // The old highlight must go before a new one is set: only one earlier state is remembered, and
    // it would be overwritten.
    _EndHighlight();
    if (single)
        _HighlightTarget();

    if (mpGridOverlay)
    {
        mpGridOverlay->SetColour(mbPossible ? mOkFill : mRefusedFill);
        mpGridOverlay->SetOutlineColour(mbPossible ? mOkOutline : mRefusedOutline);
        mpGridOverlay->ClearCells();
        const KWRect& r = mpArea->GetRect();
        // The area can reach below 0, and AddCell takes unsigned numbers, so a cell at -1 would
        // turn into a huge index if it were not left out.
        for (Sint32 x = r.left; x <= r.right; ++x)
            for (Sint32 z = r.top; z <= r.bottom; ++z)
                if (mpArea->IsSet(x, z) && x >= 0 && z >= 0)
                    mpGridOverlay->AddCell(static_cast<Uint32>(x), static_cast<Uint32>(z));
    }
    if (view)
        view->ShowCostLabel(DemolishCostLabel(mCost), 0);
    // Sizes are compared, not shapes, so going from 2 by 3 cells to 3 by 2 makes no sound. A
    // refusal is heard while hovering too, a change only during a drag.
    if (DemolishCellCount(mpArea.get()) != oldCount)
    {
        if (!mbPossible)
            PlaySound(kSoundAreaRefused);
        else if (mbDragging)
            PlaySound(kSoundAreaChanged);
    }
}

// Chooses one occupant to light up: the signpost, else the building of the lot at the target's
// first corner, else the first network there that the filter accepts. A lot without a building
// ends the search with nothing lit.
void cVYRDemolishTool::_HighlightTarget()
{
    cKWRefPtr<cIVYROccupant> target;
    if (mbPickedSignpost)
        target = mpPicked;
    else if (cIVYRLot* lot = mpLots ? mpLots->GetLot(mTarget[0], mTarget[1], false) : nullptr)
    {
        if (cIVYRBuildingOccupant* building = lot->GetBuilding())
            target = building->GetOccupant();
    }
    else if (mpOccupants)
    {
        cVYROccupantRefList networks;
        const Sint32 cell[2] = {mTarget[0], mTarget[1]};
        mpOccupants->GetOccupantsInCellRectOfType(networks, cell, cell, kVYROccupantTypeNetwork,
                                                 0xffffffff);
        for (const cKWRefPtr<cIVYROccupant>& network : networks)
            if (mpFilter->IsOccupantIncluded(network))
            {
                target = network;
                break;
            }
        mpOccupants->ReleaseOccupantList(networks);
    }
    if (!target)
        return;
    // The occupant is kept together with its earlier highlight so that _EndHighlight can put back
    // exactly that state.
    mpHighlighted = target;
    mPreviousHighlight = target->GetHighlight();
    target->SetHighlight(kTargetHighlight, false);
}

void cVYRDemolishTool::_EndHighlight()
{
    if (!mpHighlighted)
        return;
    mpHighlighted->SetHighlight(mPreviousHighlight, false);
    mpHighlighted.Reset();
}

void cVYRDemolishTool::_ClearPreview()
{
    _EndHighlight();
    if (mpGridOverlay)
        mpGridOverlay->ClearCells();
    mpArea.reset();
}

bool cVYRDemolishTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    sCell cell;
    if (!_PickCell(x, y, cell))
        return true;
    // Tells that the target has changed although the pointer's cell has not. After a drag from
    // column 2 to 5, a move within column 5 finds mCurrent equal but mStart still at 2, and the
    // preview has to be redrawn for the single cell.
    bool due = false;
    if (!mbDragging)
    {
        // The target follows the pointer on every move, also when the cell changes.
        const cIVYROccupant* before = mpPicked.get();
        const bool picked = _PickTarget(x, y);
        // The old pointer is only compared, never followed, since _PickTarget has already let go
        // of its reference. During a drag this block is skipped and mStart stays where the button
        // went down.
        if (!(cell == mStart) || (picked && mpPicked.get() != before))
        {
            mStart = cell;
            due = true;
        }
    }
    if (!(cell == mCurrent))
    {
        mCurrent = cell;
        _UpdatePreview();
    }
    else if (due)
        _UpdatePreview();
    return true;
}

bool cVYRDemolishTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    // A press that hits no ground starts no drag and captures nothing, so the release that follows
    // is passed on unhandled.
    mbDragging = _PickCell(x, y, mStart);
    if (mbDragging)
    {
        CaptureMouse();
        _PickTarget(x, y);
        mCurrent = mStart;
        _UpdatePreview();
    }
    PlaySound(kSoundPress);
    return true;
}

bool cVYRDemolishTool::OnMouseUp(Sint32 x, Sint32 y, Uint32)
{
    if (!mbDragging)
        return false;
    // If the pointer is off the ground at release, mCurrent keeps the last cell reached and the
    // drag ends there.
    _PickCell(x, y, mCurrent);
    // The dry run is repeated so that the price and verdict used below belong to the final area
    // and to the city as it is now.
    _UpdatePreview();
    cIVYRView3DWin* view = GetView();
    if (mbPossible && mpDemolition)
    {
        // The dry run's price is paid; the demolition's own report only picks the sound.
        if (mpBudget)
            mpBudget->SetTotalFunds(mpBudget->GetTotalFunds() - mCost);
        Sint64 reported = 0;
        // A single signpost is removed as an occupant, without the area. Another single occupant
        // is passed along with its cells and the pixel clicked; a drag, or a click that picked
        // nothing, passes the cells alone.
        if (mStart == mCurrent && mpPicked && mbPickedSignpost)
            mpDemolition->DemolishOccupant(true, mpPicked, 1, 1, &reported, false, nullptr);
        else if (mStart == mCurrent && mpPicked)
            mpDemolition->DemolishCells(true, mpArea.get(), 1, 1, false, nullptr, &reported,
                                        nullptr, mpPicked, static_cast<Uint32>(x),
                                        static_cast<Uint32>(y));
        else
            mpDemolition->DemolishCells(true, mpArea.get(), 1, 1, false, nullptr, &reported,
                                        nullptr, nullptr, 0, 0);
        // The label stays frozen until the pointer leaves, a later release is refused or
        // Deactivate runs.
        if (view)
            view->FreezeCostLabel(true);
        if (reported == 0)
            PlaySound(kSoundFree);
    }
    else
    {
        if (view)
            view->FreezeCostLabel(false);
        PlaySound(kSoundRefused);
    }
    // Only now may the area go, as the demolition above still reads it.
    _ClearPreview();
    mbDragging = false;
    ReleaseMouse();
    return true;
}

// Drops a running drag without demolishing anything. A preview shown by hovering alone is left in
// place, which is why Shutdown clears it separately.
void cVYRDemolishTool::Deactivate()
{
    if (mbDragging)
    {
        mbDragging = false;
        ReleaseMouse();
        _ClearPreview();
    }
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(false);
}

bool cVYRDemolishTool::OnKeyDown(Uint32 key, Uint32)
{
    // Escape is taken only during a drag; at other times it is left for others to handle.
    if (!IsCurrent() || key != kKeyEscape || !mbDragging)
        return false;
    Deactivate();
    return true;
}

bool cVYRDemolishTool::OnMouseLeave()
{
    if (cIVYRView3DWin* view = GetView())
        view->FreezeCostLabel(false);
    // A drag survives this: mbDragging and mStart are kept, and the next move to another cell
    // builds the area anew.
    _ClearPreview();
    return false;
}
