#include "networks/placement/cVYRNetworkView.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXKeyboard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr Uint32 kNetworkViewDragSound = 0x495a6c6e;
constexpr Uint32 kNetworkViewBlockedSound = 0x495a6d86;
constexpr Uint32 kNetworkViewRefusedSound = 0xaa62c9d5;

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

bool cVYRNetworkView::Init(cIVYRNetworkPlacementTool* tool, Uint32 networkType)
{
    mbInitialized = true;
    mpTool = tool;
    mNetworkType = networkType;
    GetSoundSystemService(mpSoundSystem);
    tool->GetTuning(mTuning);
    mbAutoAnchor = mTuning.tuningFlag1 != 0;
    // Waits for app/: the view joins the animation tick manager (0xff) for the bridge chooser.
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

bool cVYRNetworkView::QueryInterface(Uint32 iid, void** out)
{
    if (iid != 1 && iid != kVYRNetworkViewIID)
        return false;
    *out = static_cast<cIVYRNetworkView*>(this);
    AddRef();
    return true;
}

Uint32 cVYRNetworkView::Release()
{
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRNetworkView::Shutdown()
{
    if (!mbInitialized)
        return true;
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
    // Waits for framework/: a non-zero rule word 4 goes to operation 4 of CallServiceSlot6.
}

void cVYRNetworkView::Deactivate()
{
    // Waits for framework/: a non-zero rule word 4 goes to operation 5 of CallServiceSlot6.
}

bool cVYRNetworkView::_PickCell(Sint32 screenX, Sint32 screenY, VYRNetworkCell& cell,
                                Float32& height, bool limit, Float32 fallbackHeight,
                                Float32 minHeight, Float32 maxHeight)
{
    if (!mpView)
        return false;
    Float32 point[3] = {};
    if (mpView->Pick(screenX, screenY, point, 1))
    {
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
    if (mbDragging)
        Cancel();
    mbAutoAnchor = false;
    mbAllowDiagonal = !IsStraightDragKeyDown();
    VYRNetworkCell cell;
    if (!_PickCell(screenX, screenY, cell, mStartHeight, false, 0, 0, 0))
        return true;
    mbDragging = mbButtonDown = true;
    mPieceOverride = -1;
    mHeightOverride = -1.0f;
    // The city holds back pop-up dialogs while the drag lasts.
    if (cIVYRCity* city = VYRGetCity())
        city->PushModalLock();
    mpTool->SetDirty();
    _PlaySound(kNetworkViewDragSound);
    mCurrentCell = mStartCell = cell;
    // Waits for terrain/: the terrain display switch is saved and turned off.
    mDragPoints = {cell, cell};
    mpTool->SetDragPoints(mDragPoints);
    mFailureText.FromChar("", 0);
    mCurrentCell = {-1, -1};
    OnMouseMove(screenX, screenY, flags);
    return true;
}

bool cVYRNetworkView::OnMouseMove(Sint32 screenX, Sint32 screenY, Uint32)
{
    if (!mpView || !mbButtonDown)
        return false;
    VYRNetworkCell cell;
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

bool cVYRNetworkView::_Resolve(bool showFeedback)
{
    Uint32 a = 0, b = 0;
    mpTool->GetExtents(a, b);
    if (a > 1 && !mDragPoints.empty())
    {
        const Sint32 dx = mCurrentCell.x - mDragPoints.front().x;
        const Sint32 dz = mCurrentCell.z - mDragPoints.front().z;
        mDragPoints.front() = mStartCell;
        if (mDragPoints.size() == 2)
        {
            VYRNetworkCell& first = mDragPoints.front();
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
        mDragPoints.back() = end;
        mpTool->SetDragPoints(mDragPoints);
        mpTool->SolveAndBuild(false, mbAllowDiagonal, false, mNetworkType);
    }
    mpTool->SetShowFeedback(true);
    return !mpTool->HasFailureReason();
}

bool cVYRNetworkView::_UpdatePreview()
{
    bool ok = _Resolve(true);
    cPXString text;
    mpTool->GetFailureReasonText(text);
    if (!text.IsEqual(mFailureText, true))
    {
        mFailureText = text;
        mpView->SetPointerText(kPointerTextId, 0, 0, mFailureText, 1);
    }
    if (!ok)
    {
        mpView->SetCostDisplay(false);
        mpTool->SetSolvedCount(0);
        return false;
    }
    const Sint64 cost = mpTool->EstimateCost();
    mpView->ShowCost(cost);
    const auto* budget =
        VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    if (budget && budget->GetTotalFunds() < cost)
        ok = false;
    return ok;
}

bool cVYRNetworkView::OnMouseUp(Sint32, Sint32, Uint32)
{
    if (!mpView || !mbButtonDown)
        return false;
    mbButtonDown = false;
    if (mpTool->HasFailureReason())
    {
        _PlaySound(kNetworkViewRefusedSound);
        Cancel();
        return true;
    }
    std::vector<Uint32> offered;
    mpTool->GetResultIds(offered);
    // Waits for ui/: when bridges are offered, the bridge chooser lets the player pick one
    // before the build; until then the drag builds at once.
    Commit();
    return true;
}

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

void cVYRNetworkView::Commit()
{
    if (!mbDragging)
        return;
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // The city pays for what it builds: only a drag whose cost is taken is built.
    const bool affordable = budget && budget->SpendFunds(mpTool->EstimateCost());
    if (mpView)
        mpView->SetCostDisplay(affordable);
    mbDragging = false;
    if (affordable)
    {
        _SolveDrag(false, true);
        bool neighbour = false;
        VYREdgeConnectionInfo connection;
        if (mpTool->GetFirstEdgeConnection(connection) && !mpTool->HasFailureReason())
            if (auto* neighbours = VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(
                    kVYRSubsystemNeighborsSimulator))
                neighbour = neighbours->CheckConnection(connection.kind, connection.x, connection.z,
                                                        connection.flag);
        _SolveDrag(true, neighbour);
        _PlaySound(NetworkViewBuiltSound(mNetworkType));
    }
    mpTool->ClearHighlights();
    mpTool->RemovePreviewOccupants();
    // Waits for terrain/: the terrain display switch is restored.
    if (mpView)
        mpView->ClearPointerText(kPointerTextId);
    if (affordable)
        mpTool->RunIntersectionQueries();
    mpTool->Reset();
    if (cIVYRCity* city = VYRGetCity())
        city->PopModalLock();
}

void cVYRNetworkView::Cancel()
{
    if (!mbDragging)
        return;
    mbDragging = mbButtonDown = false;
    mpTool->Reset();
    mpTool->RemovePreviewOccupants();
    mpTool->ClearHighlights();
    // Waits for terrain/: the terrain display switch is restored and refreshed.
    if (mpView)
    {
        mpView->SetCostDisplay(false);
        mpView->ClearPointerText(kPointerTextId);
    }
    if (cIVYRCity* city = VYRGetCity())
        city->PopModalLock();
}

Sint32 cVYRNetworkView::GetDragDirection() const
{
    std::vector<VYRNetworkCell> cells;
    mpTool->GetPathCells(cells);
    if (cells.size() < 3)
        return -1;
    const VYRNetworkCell& last = cells.back();
    const VYRNetworkCell& before = cells[cells.size() - 3];
    const Sint32 dx = last.x - before.x, dz = last.z - before.z;
    if (dx == 0 && dz == 0)
        return -1;
    const long eighth = std::lround(std::atan2(static_cast<double>(dx), static_cast<double>(-dz)) *
                                    4.0 / std::numbers::pi);
    return static_cast<Sint32>(((eighth % 8) + 8) % 8);
}

void cVYRNetworkView::SetView(cIVYRView3DWin* view)
{
    Cancel();
    mpView = view;
}
