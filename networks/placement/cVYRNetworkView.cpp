/*
 * Turns mouse input in the 3D view into a network drag: it previews the path, offers a choice of
 * bridges when the tool reports any, then pays and builds or cancels. Button down starts the drag,
 * each move to a new cell solves it again, and button up commits it or opens the chooser. While
 * the chooser is open the drag stays active, and its clicks and slider changes alter the piece and
 * height overrides used by the next solve. Commit and Cancel both end the drag and release the
 * city's modal lock taken at its start.
 */
#include "networks/placement/cVYRNetworkView.h"

#include "app/VYRGameHelpers.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXKeyboard.h"
#include "web/dialogs/VYRWindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr Uint32 kNetworkViewDragSound = 0x495a6c6e;
constexpr Uint32 kNetworkViewBlockedSound = 0x495a6d86;
constexpr Uint32 kNetworkViewRefusedSound = 0xaa62c9d5;
// Passed both when the tick target is added and when it is removed, so that the two calls match.
constexpr Uint32 kNetworkViewTickPriority = 0xff;
constexpr Uint32 kNetworkViewLayoutGroup = 0x96a006b0;
constexpr Uint32 kNetworkViewRed = 0xff0000;

// The window of a control under the window, in the interface that buttons and texts share.
cKWRefPtr<cIKWWinBtn> NetworkViewButton(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinBtn> button;
    // A failed lookup resets the pointer, so callers need only test the result for null. A null
    // window gives the same empty result.
    if (window && !window->FindWindowByIDAs(id, kKWWinBtnIID, button.AsPPVoid()))
        button.Reset();
    return button;
}

cKWRefPtr<cIKWWinSlider> NetworkViewSlider(cIKWWin* window, Uint32 id)
{
    cKWRefPtr<cIKWWinSlider> slider;
    if (window && !window->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid()))
        slider.Reset();
    return slider;
}

void NetworkViewShow(cIKWWin* window, bool shown)
{
    if (window)
        shown ? window->Show() : window->Hide();
}

// Types without a case of their own share the default sound.
Uint32 NetworkViewBuiltSound(Uint32 type)
{
    switch (type)
    {
        case kVYRNetworkRail:
        case kVYRNetworkLightRail:
        case kVYRNetworkMonorail:
            return 0x6a5ec1ae;
        case kVYRNetworkPipe:
            return 0x8a5ec185;
        case kVYRNetworkPowerLine:
            return 0x0a5ec4f2;
        case kVYRNetworkSubway:
            return 0x0a5ec22a;
        default:
            return 0x6a5ec1d8;
    }
}

} // namespace

// Needs a valid tool, which is called at once for its tuning. The tick registration matters for
// the chooser, whose height slider is only acted on at a tick.
bool cVYRNetworkView::Init(cIVYRNetworkPlacementTool* tool, Uint32 networkType)
{
    mbInitialized = true;
    mpTool = tool;
    mNetworkType = networkType;
    GetSoundSystemService(mpSoundSystem);
    tool->GetTuning(mTuning);
    mbAutoAnchor = mTuning.tuningFlag1 != 0;
    // The result is kept so that Shutdown removes only a registration that succeeded. The cast
    // selects the message target base, and Shutdown makes the same cast to name the same pointer.
    mbTickTarget =
        VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kNetworkViewTickPriority);
    return true;
}

cVYRNetworkView::~cVYRNetworkView()
{
    Shutdown();
}

bool cVYRNetworkView::IsStraightDragKeyDown() const
{
    return PXIsKeyDown(kShiftKey);
}

// Each cast adjusts the pointer to the base the caller asked for, which matters with several
// bases. An unknown id returns false with out untouched and no reference added.
bool cVYRNetworkView::QueryInterface(Uint32 iid, void** out)
{
    if (iid == 1 || iid == kVYRNetworkViewIID)
        *out = static_cast<cIVYRNetworkView*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRNetworkView::Release()
{
    // The last reference deletes the object without lowering the count first; a count of 0, before
    // anyone has added a reference, is treated the same way.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// May be called repeatedly: after the first run mbInitialized is false and nothing more happens.
// The destructor relies on this when the owner has already shut the view down.
bool cVYRNetworkView::Shutdown()
{
    if (!mbInitialized)
        return true;
    if (mbTickTarget)
        VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this),
                                     kNetworkViewTickPriority);
    mbTickTarget = false;
    // An open drag is ended here too, so the city's modal lock does not outlive the view.
    Cancel();
    mbInitialized = false;
    return true;
}

Uint32 cVYRNetworkView::GetRuleWord2() const
{
    return mpTool ? mpTool->GetRuleWord2() : 0;
}

Uint32 cVYRNetworkView::GetRuleWord5() const
{
    return mpTool ? mpTool->GetRuleWord5() : 0;
}

Uint32 cVYRNetworkView::GetRuleWord6() const
{
    return mpTool ? mpTool->GetRuleWord6() : 0;
}

void cVYRNetworkView::GetExtents(Uint32& a, Uint32& b) const
{
    a = b = 0;
    if (mpTool)
        mpTool->GetExtents(a, b);
}

void cVYRNetworkView::Activate()
{
    // Nothing gives the service slot's operation 4, so rule word 4 goes nowhere.
}

void cVYRNetworkView::Deactivate()
{
    // Nothing gives the service slot's operation 5, so rule word 4 goes nowhere.
}

// Finds the cell and ground height under a screen point. Without limit a miss on the terrain
// fails; with limit the pick falls back to a level plane at fallbackHeight. The outputs are
// written only on success.
bool cVYRNetworkView::_PickCell(Sint32 screenX, Sint32 screenY, VYRNetworkCell& cell,
                                Float32& height, bool limit, Float32 fallbackHeight,
                                Float32 minHeight, Float32 maxHeight)
{
    if (!mpView)
        return false;
    Float32 point[3] = {};
    if (mpView->PickWorldPoint(screenX, screenY, point, 1))
    {
        // A hit above or below the allowed band is picked again on the plane at the nearer bound.
        // With a band of 90 to 110 and a hit at 130, the point is taken at height 110.
        if (limit && (point[1] < minHeight || point[1] > maxHeight) &&
            !mpView->PickAtHeight(screenX, screenY, point[1] < minHeight ? minHeight : maxHeight,
                                  point))
            return false;
    }
    else if (!limit || !mpView->PickAtHeight(screenX, screenY, fallbackHeight, point))
        return false;
    const cIVYRCity* city = VYRGetCity();
    if (!city)
        return false;
    // World units become cells by truncation: 40 / 16 is 2.5 and gives cell 2. Points outside the
    // city are clamped to its border cells, so the result is a valid index for a city that has
    // cells.
    const Float32 size = city->GetCellSizeX() > 0 ? city->GetCellSizeX() : 16.0f;
    const Sint32 lastX = std::max(city->GetCellCountX() - 1, 0);
    const Sint32 lastZ = std::max(city->GetCellCountZ() - 1, 0);
    cell.x = std::clamp(static_cast<Sint32>(point[0] / size), 0, lastX);
    cell.z = std::clamp(static_cast<Sint32>(point[2] / size), 0, lastZ);
    height = point[1];
    return true;
}

bool cVYRNetworkView::OnMouseDown(Sint32 screenX, Sint32 screenY, Uint32 flags)
{
    if (!mpView)
        return false;
    // A drag can still be open here because its chooser is showing. It is cancelled first, so that
    // each modal lock is released before the next is taken.
    if (mbDragging)
        Cancel();
    mbAutoAnchor = false;
    // The key is read once, at button down, and holds for the whole drag, including the solves
    // made by the chooser and on commit.
    mbAllowDiagonal = !IsStraightDragKeyDown();
    VYRNetworkCell cell;
    // A miss starts no drag, but the click still counts as handled.
    if (!_PickCell(screenX, screenY, cell, mStartHeight, false, 0, 0, 0))
        return true;
    mbDragging = mbButtonDown = true;
    mPieceOverride = -1;
    mHeightOverride = -1.0f;
    mHeightOffset = 0.0f;
    // The city holds back pop-up dialogs while the drag lasts.
    if (cIVYRCity* city = VYRGetCity())
        city->PushModalLock();
    mpTool->SetDirty();
    _PlaySound(kNetworkViewDragSound);
    mCurrentCell = mStartCell = cell;
    // The terrain has no display switch to save and turn off.
    mDragPoints = {cell, cell};
    mpTool->SetDragPoints(mDragPoints);
    mFailureText.FromChar("", 0);
    // No real cell is (-1, -1), so the move below sees a changed cell and solves the first preview
    // straight away, even though the pointer has not moved.
    mCurrentCell = {-1, -1};
    OnMouseMove(screenX, screenY, flags);
    return true;
}

// Ignores moves once the button is up, so the path stays fixed while the chooser is open. A failed
// pick or a move within the same cell keeps the last preview and plays no sound.
bool cVYRNetworkView::OnMouseMove(Sint32 screenX, Sint32 screenY, Uint32)
{
    if (!mpView || !mbButtonDown)
        return false;
    VYRNetworkCell cell;
    // Heights are limited to a band around the starting height, so a pointer passing over a
    // distant hill or drop does not throw the end cell far off.
    if (!_PickCell(screenX, screenY, cell, mPointerHeight, true, mStartHeight,
                   mStartHeight - kPickHeightLimit, mStartHeight + kPickHeightLimit) ||
        (cell.x == mCurrentCell.x && cell.z == mCurrentCell.z))
        return true;
    mCurrentCell = cell;
    _PlaySound(_UpdatePreview() ? kNetworkViewDragSound : kNetworkViewBlockedSound);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
        manager->InvalidateAllWindows();
    return true;
}

// Solves the drag to the current cell without building. Needs mDragPoints filled, as button down
// leaves it. Success is judged by the tool's failure reason, which is cleared beforehand so that
// an older failure does not count.
bool cVYRNetworkView::_Resolve(bool showFeedback)
{
    Uint32 a = 0, b = 0;
    mpTool->GetExtents(a, b);
    if (a > 1 && !mDragPoints.empty())
    {
        const Sint32 dx = mCurrentCell.x - mDragPoints.front().x;
        const Sint32 dz = mCurrentCell.z - mDragPoints.front().z;
        // Restored from the pressed cell on each pass, otherwise the shifts below would add up
        // from one move to the next.
        mDragPoints.front() = mStartCell;
        if (mDragPoints.size() == 2)
        {
            VYRNetworkCell& first = mDragPoints.front();
            // A wide network starts one cell earlier on each axis along which the drag clearly
            // increases. From (10,10) to (14,11), dx is 4 and dz is 1: 1 <= 8 shifts x, 4 <= 2
            // fails, and the start becomes (9,10). To (13,12) both tests pass, giving (9,9). Cells
            // at 0 are not shifted.
            if (first.x > 0 && std::abs(dz) <= 2 * dx)
                --first.x;
            if (first.z > 0 && std::abs(dx) <= 2 * dz)
                --first.z;
        }
    }
    VYRNetworkCell start =
        mDragPoints.size() >= 2 ? mDragPoints[mDragPoints.size() - 2] : mStartCell;
    VYRNetworkCell end = mCurrentCell;
    mpTool->Reset();
    mpTool->SetPieceOverride(mPieceOverride);
    mpTool->SetHeightOverride(mHeightOverride);
    mpTool->SetShowFeedback(showFeedback);
    mpTool->ClearFailureReason();
    if (mpTool->BuildPath(start, end, mbAllowDiagonal, mNetworkType))
    {
        // The end is stored only after a path was found; a failed path leaves the previous last
        // point in place.
        mDragPoints.back() = end;
        mpTool->SetDragPoints(mDragPoints);
        mpTool->SolveAndBuild(false, mbAllowDiagonal, false, mNetworkType);
    }
    // Feedback is switched back on because the chooser's trial solves turn it off.
    mpTool->SetShowFeedback(true);
    return !mpTool->HasFailureReason();
}

// Returns false when the solve fails or the city cannot pay. In the second case the preview and
// its cost remain visible, and the result only affects the caller's sound or build button.
bool cVYRNetworkView::_UpdatePreview()
{
    bool ok = _Resolve(true);
    cPXString text;
    mpTool->GetFailureReasonText(text);
    // The tooltip is touched only when the text changes, which includes the change to an empty
    // text once the failure is gone.
    if (!text.IsEqual(mFailureText, true))
    {
        mFailureText = text;
        mpView->SetToolTip(kPointerTextId, 0, &mFailureText, nullptr, 1);
    }
    if (!ok)
    {
        mpView->FreezeCostLabel(false);
        mpTool->SetSolvedCount(0);
        return false;
    }
    const Sint64 cost = mpTool->EstimateCost();
    mpView->ShowAmountLabel(VYRCostLabelAmount(cost));
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // Without a budget the preview counts as affordable, whereas Commit requires one.
    if (budget && budget->GetTotalFunds() < cost)
        ok = false;
    if (mpChooser)
    {
        cPXString money;
        VYRFormatMoney(cost, money);
        _SetChooserText(kChooserCostID, money);
    }
    return ok;
}

bool cVYRNetworkView::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (!mpView || !mbButtonDown)
        return false;
    // From here on only mbDragging marks the drag as open, which is what lets the chooser work on
    // it after the button is up.
    mbButtonDown = false;
    if (mpTool->HasFailureReason())
    {
        _PlaySound(kNetworkViewRefusedSound);
        Cancel();
        return true;
    }
    mChoices.clear();
    std::vector<Uint32> offered;
    mpTool->GetResultIds(offered);
    if (offered.empty())
        Commit();
    else
        _OpenChooser(std::move(offered));
    return true;
}

// Solves the stored drag points again without finding a new path, using the same overrides as the
// preview. With commit set the result is built.
void cVYRNetworkView::_SolveDrag(bool commit, bool allowExtension)
{
    mpTool->Reset();
    mpTool->SetPieceOverride(mPieceOverride);
    mpTool->SetHeightOverride(mHeightOverride);
    mpTool->SetDragPoints(mDragPoints);
    mpTool->SolveAndBuild(commit, mbAllowDiagonal, allowExtension, mNetworkType);
}

void cVYRNetworkView::_PlaySound(Uint32 soundId)
{
    if (mpSoundSystem)
        mpSoundSystem->PostEventData(1, soundId, 0, 0, 0);
}

// Runs in a fixed order: check funds, solve with the extension, ask about the neighbour, take the
// money, build, then clean up. When the city cannot pay, only the cleanup happens.
void cVYRNetworkView::Commit()
{
    if (!mbDragging)
        return;
    _CloseChooser();
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    bool affordable = budget && budget->CanSpendFunds(mpTool->EstimateCost());
    mbDragging = false;
    bool neighbour = false;
    if (affordable)
    {
        // The player is asked before the city pays: a connection turned down is neither built
        // nor paid for.
        _SolveDrag(false, true);
        VYREdgeConnectionInfo connection;
        if (mpTool->GetFirstEdgeConnection(connection) && !mpTool->HasFailureReason())
            if (auto* neighbours = VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(
                    kVYRSubsystemNeighborsSimulator))
            {
                neighbour = neighbours->CheckConnection(connection.kind, connection.x, connection.z,
                                                        connection.flag);
                // A refused connection is solved again without the extension, so the cost taken
                // below is that of the shorter build.
                if (!neighbour)
                    _SolveDrag(false, false);
            }
        // The city pays for what it builds: only a drag whose cost is taken is built.
        affordable = budget->SpendFunds(mpTool->EstimateCost());
    }
    if (mpView)
        mpView->FreezeCostLabel(affordable);
    if (affordable)
    {
        _SolveDrag(true, neighbour);
        _PlaySound(NetworkViewBuiltSound(mNetworkType));
    }
    mpTool->ClearHighlights();
    mpTool->RemovePreviewOccupants();
    // The terrain has no display switch to restore.
    if (mpView)
        mpView->RemoveToolTip(kPointerTextId);
    // Must come before Reset, while the tool still holds the solved network.
    if (affordable)
        mpTool->RunIntersectionQueries();
    mpTool->Reset();
    if (cIVYRCity* city = VYRGetCity())
        city->PopModalLock();
}

void cVYRNetworkView::Cancel()
{
    // The modal lock is popped only for an open drag, which keeps pushes and pops in balance
    // however often this is called.
    if (!mbDragging)
        return;
    mbDragging = mbButtonDown = mbPreviewPending = false;
    _CloseChooser();
    mpTool->Reset();
    mpTool->RemovePreviewOccupants();
    mpTool->ClearHighlights();
    // The terrain has no display switch to restore.
    if (mpView)
    {
        mpView->FreezeCostLabel(false);
        mpView->RemoveToolTip(kPointerTextId);
    }
    if (cIVYRCity* city = VYRGetCity())
        city->PopModalLock();
}

// Gives the heading at the end of the path in eighths of a turn: 0 is towards smaller z, 2 larger
// x, 4 larger z and 6 smaller x. Returns -1 for fewer than three cells or no net movement.
Sint32 cVYRNetworkView::GetDragDirection() const
{
    std::vector<VYRNetworkCell> cells;
    mpTool->GetPathCells(cells);
    if (cells.size() < 3)
        return -1;
    const VYRNetworkCell& last = cells.back();
    // Looking two steps back lets a staircase of single x and z steps read as a diagonal: dx 1 and
    // dz -1 give 1.
    const VYRNetworkCell& before = cells[cells.size() - 3];
    const Sint32 dx = last.x - before.x, dz = last.z - before.z;
    if (dx == 0 && dz == 0)
        return -1;
    const long eighth = std::lround(std::atan2(static_cast<double>(dx), static_cast<double>(-dz)) *
                                    4.0 / std::numbers::pi);
    // Brings negative eighths into 0 to 7: dx -2 with dz 0 gives -2, which becomes 6.
    return static_cast<Sint32>(((eighth % 8) + 8) % 8);
}

void cVYRNetworkView::SetView(cIVYRView3DWin* view)
{
    // Cancelled while mpView is still the old view, so that the labels and tooltip are removed
    // from the window that shows them.
    Cancel();
    mpView = view;
}

// Tries each entry with a solve of its own and lists only those that succeed, so a position in
// mChoices need not match one in entries.
void cVYRNetworkView::_OpenChooser(std::vector<Uint32> entries)
{
    _CloseChooser();
    cIKWWin* parent = mpView ? mpView->GetWindow() : nullptr;
    if (!parent ||
        !LoadWindowFromLayout({0, kNetworkViewLayoutGroup, kChooserLayout}, parent,
                              kChooserWindowID, kKWWinGenIID, mpChooser.AsPPVoid()) ||
        !mpChooser)
    {
        // The drag stays open with its preview until the next button down.
        mpChooser.Reset();
        return;
    }
    mpChooser->SetMsgHandler(static_cast<cIKWWinGenHandler*>(this));
    PlaceWindowByTag(kChooserWindowID, kVYRPlacementLocatorID, 0, parent);
    mbFixedBridgeHeight = mpTool->GetLastBridgeCandidateFlag() != 0;
    if (mbFixedBridgeHeight)
        for (Uint32 id : {kChooserHeightID, kChooserHeightLabelID})
            NetworkViewShow(_ChooserControl(id), false);
    // The bridge the solve chose comes first, offered or not.
    const Sint32 last = mpTool->GetLastBridgeCandidateEntry();
    if (last >= 0)
    {
        // Removing the entry before inserting it at the front keeps it from being listed twice.
        entries.erase(std::remove(entries.begin(), entries.end(), Uint32(last)), entries.end());
        entries.insert(entries.begin(), Uint32(last));
    }
    for (Uint32 entry : entries)
    {
        mPieceOverride = Sint32(entry);
        mHeightOverride = -1.0f;
        // Feedback stays off for these trials. Name, base height and cost must be read before the
        // next pass, since they describe the tool's latest solve.
        if (!_Resolve(false))
            continue;
        cPXString name;
        mpTool->VisitBridgeEntry(name, entry);
        Float32 height = 0.0f;
        mpTool->GetLastBridgeCandidateBaseHeight(height);
        AddChoice(name, mpTool->EstimateCost(), entry, height);
    }
    cIKWWin* frame = _ChooserControl(kChooserListFrameID);
    cIKWWin* list = _ChooserControl(kChooserListID);
    // A short list is stretched to the height of its frame.
    if (frame && list && list->GetHeight() < frame->GetHeight())
    {
        list->SetHeight(frame->GetHeight());
        frame->UpdateScreenArea();
    }
    // Clears the last trial's entry. Otherwise SelectChoice would take a first choice with that
    // same entry as already selected and skip its preview.
    mPieceOverride = -1;
    if (mChoices.empty())
    {
        // No bridge fits this crossing: the chooser says so, and only cancelling is left.
        cPXString text;
        mpTool->GetFailureReasonString(kVYRNetworkFailNoBridge, text);
        _SetChooserText(kChooserNameID, text, true);
        for (Uint32 id : {kChooserClearsID, kChooserTooLowID})
            NetworkViewShow(_ChooserControl(id), false);
        if (cIKWWin* build = _ChooserControl(kChooserBuildID))
            build->SetFlag(kKWWinFlagEnabled, false);
        return;
    }
    SelectChoice(kChooserFirstChoiceID);
}

// Clears the choices even when no window is open, and can be called twice: Commit calls it again
// after the build button already has.
void cVYRNetworkView::_CloseChooser()
{
    mChoices.clear();
    if (!mpChooser)
        return;
    // The local reference keeps the chooser alive through the teardown. The member is emptied and
    // the handler detached first, so nothing sent meanwhile reaches the view as a live chooser.
    const cKWRefPtr<cIKWWinGen> held(mpChooser);
    mpChooser.Reset();
    held->SetMsgHandler(nullptr);
    cIKWWin* window = held->GetWindow();
    window->Hide();
    // The chooser may be closed from its own button: the manager takes it down after the click.
    if (cIKWWinMgr* manager = window->GetWinMgr())
        manager->DestroyWindow(window);
    else if (cIKWWin* parent = window->GetParent())
        parent->DestroyChild(window);
}

cIKWWin* cVYRNetworkView::_ChooserControl(Uint32 id) const
{
    return mpChooser ? mpChooser->GetWindow()->FindWindowByID(id) : nullptr;
}

void cVYRNetworkView::_SetChooserText(Uint32 id, const cIKWString& text, bool red) const
{
    if (const cKWRefPtr<cIKWWinBtn> label =
            NetworkViewButton(mpChooser ? mpChooser->GetWindow() : nullptr, id))
    {
        if (red)
            label->SetColorRGB(0, kNetworkViewRed);
        label->GetWindow()->SetCaption(text);
    }
}

// Adds one entry to the grid. When the layout cannot be loaded nothing is recorded, so button ids
// and positions in mChoices stay in step.
void cVYRNetworkView::AddChoice(const cIKWString& name, Sint64 cost, Uint32 entry, Float32 height)
{
    cIKWWin* list = _ChooserControl(kChooserListID);
    cKWRefPtr<cIKWWin> item;
    if (!list ||
        !LoadWindowFromLayout({0, kNetworkViewLayoutGroup, kChooserEntryLayout}, list,
                              kChooserEntryWindowID, kKWWinIID, item.AsPPVoid()) ||
        !item)
        return;
    const Uint32 n = Uint32(mChoices.size());
    const Sint32 width = std::max(item->GetWidth(), 1);
    const Sint32 tall = std::max(item->GetHeight(), 1);
    const Sint32 columns = std::max(list->GetWidth() / width, 1);
    // Fills the grid row by row: with a list 200 wide and items 100 wide there are 2 columns, and
    // item 3 lands in column 1 of row 1. The minimum of 1 for width and columns avoids dividing by
    // zero.
    item->MoveTo(Sint32(n % Uint32(columns)) * width, Sint32(n / Uint32(columns)) * tall);
    KWRect area;
    list->GetArea(area);
    list->SetArea(area.left, area.top, area.right, area.top + item->GetBottom());
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    const bool red = budget && budget->GetTotalFunds() < cost;
    if (const cKWRefPtr<cIKWWinBtn> button = NetworkViewButton(item, kChooserEntryButtonID))
    {
        cIKWWin* window = button->GetWindow();
        // The id encodes the index in mChoices, which SelectChoice recovers by subtraction.
        // Notifications go to the chooser's window, whose handler is this view.
        window->SetID(kChooserFirstChoiceID + n);
        window->SetNotifyTarget(mpChooser->GetWindow());
        if (red)
            button->SetColorRGB(0, kNetworkViewRed);
        Uint32 group = 0, instance = 0;
        if (mpTool->GetBridgeEntryPair(entry, group, instance))
        {
            cKWRefPtr<cIKWBitmap> picture;
            picture.Attach(LoadLayoutImage(group, instance));
            if (picture)
                button->SetImage(picture);
        }
        window->SetCaption(name);
    }
    mChoices.push_back({entry, height});
    if (const cKWRefPtr<cIKWWinBtn> text = NetworkViewButton(item, kChooserEntryTextID))
    {
        cPXString money;
        VYRFormatMoney(cost, money);
        if (red)
            text->SetColorRGB(0, kNetworkViewRed);
        text->GetWindow()->SetCaption(money);
    }
    cIKWWin* frame = _ChooserControl(kChooserListFrameID);
    const cKWRefPtr<cIKWWinSlider> scroll =
        NetworkViewSlider(mpChooser->GetWindow(), kChooserScrollID);
    if (frame && scroll)
    {
        // The scroll range is the part of the list that does not fit: a list of 300 in a frame of
        // 200 scrolls by 100. When everything fits the slider is disabled.
        const Sint32 range = list->GetHeight() - frame->GetHeight();
        if (range > 0)
        {
            scroll->SetMinValue(0);
            scroll->SetMaxValue(range);
        }
        scroll->GetWindow()->SetFlag(kKWWinFlagEnabled, range > 0);
    }
}

// Handles every button of the chooser: build, cancel or one of the numbered choices. Other ids are
// ignored.
void cVYRNetworkView::SelectChoice(Uint32 controlId)
{
    if (controlId == kChooserBuildID)
    {
        // A build that reaches a disabled button, as a script's click may, builds nothing.
        if (cIKWWin* build = _ChooserControl(kChooserBuildID); build && !build->IsEnabled())
            return;
        _CloseChooser();
        Commit();
        return;
    }
    if (controlId == kChooserCancelID)
    {
        Cancel();
        return;
    }
    if (controlId < kChooserFirstChoiceID || controlId - kChooserFirstChoiceID >= mChoices.size())
        return;
    const Uint32 chosen = controlId - kChooserFirstChoiceID;
    for (Uint32 k = 0; k < mChoices.size(); ++k)
        if (const cKWRefPtr<cIKWWinBtn> button = NetworkViewButton(
                mpChooser ? mpChooser->GetWindow() : nullptr, kChooserFirstChoiceID + k))
            button->SetChecked(k == chosen);
    const sChoice choice = mChoices[chosen];
    // Clicking the current choice again changes nothing, so no new solve is made.
    if (Sint32(choice.entry) == mPieceOverride)
        return;
    mPieceOverride = Sint32(choice.entry);
    mBaseHeight = choice.baseHeight;
    // The slider's offset carries over to the newly chosen bridge, measured from that bridge's own
    // base height.
    mHeightOverride = mBaseHeight + mHeightOffset;
    cPXString name;
    mpTool->VisitBridgeEntry(name, choice.entry);
    _SetChooserText(kChooserNameID, name);
    UpdateChooser(_UpdatePreview());
}

void cVYRNetworkView::UpdateChooser(bool ok)
{
    Float32 deck = 0.0f;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    // Counts as clear only when a deck height and the terrain are both available and the deck is
    // at least the clearance above sea level. Otherwise the too-low notice shows, unless the
    // height is fixed, which hides both.
    const bool clears = mpTool->GetLastBridgeCandidateDeck(deck) && terrain &&
                        terrain->GetSeaLevel() + kChooserWaterClearance <= deck;
    NetworkViewShow(_ChooserControl(kChooserClearsID), !mbFixedBridgeHeight && clears);
    NetworkViewShow(_ChooserControl(kChooserTooLowID), !mbFixedBridgeHeight && !clears);
    if (cIKWWin* build = _ChooserControl(kChooserBuildID))
        build->SetFlag(kKWWinFlagEnabled, ok);
}

// Receives the chooser's notifications: word1 is the event and word2 the control that sent it.
bool cVYRNetworkView::HandleMsg(cIKWWinGen*, KWWinMsg* msg)
{
    if (!msg || msg->type != kKWWinMsgNotify)
        return false;
    const Uint32 control = Uint32(msg->word2);
    if (Uint32(msg->word1) == kKWWinBtnMsgClicked)
    {
        SelectChoice(control);
        return true;
    }
    if (Uint32(msg->word1) != kKWSliderChanged)
        return false;
    const cKWRefPtr<cIKWWinSlider> slider =
        NetworkViewSlider(mpChooser ? mpChooser->GetWindow() : nullptr, control);
    if (slider && control == kChooserHeightID)
    {
        // Solved once at the next tick, however often the slider moves before it.
        mbPreviewPending = true;
        // Each slider step is a tenth of a height unit, so a value of 25 adds 2.5. The override is
        // set at once, so a build clicked before the next tick already uses it.
        mHeightOffset = 0.1f * Float32(slider->GetValue());
        mHeightOverride = mBaseHeight + mHeightOffset;
    }
    else if (slider && control == kChooserScrollID)
        if (cIKWWin* list = _ChooserControl(kChooserListID))
        {
            // Scrolling moves the list upwards inside its frame by the slider's value.
            list->MoveTo(0, -slider->GetValue());
            if (cIKWWin* frame = _ChooserControl(kChooserListFrameID))
                frame->UpdateScreenArea();
        }
    return true;
}

bool cVYRNetworkView::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageAnimationTick)
        return false;
    if (mbPreviewPending && mpChooser && mpView)
    {
        // Lowered before the solve, so each batch of slider moves leads to one preview.
        mbPreviewPending = false;
        UpdateChooser(_UpdatePreview());
    }
    return true;
}
