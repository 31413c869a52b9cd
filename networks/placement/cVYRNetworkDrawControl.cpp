#include "networks/placement/cVYRNetworkDrawControl.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/placement/cIVYRNetworkView.h"
#include "platform/PXPlatformKeyboard.h"

#include <algorithm>

namespace
{

// The left mouse button's virtual-key code.
constexpr Uint32 kNetworkDrawControlPrimaryButton = 1;

} // namespace

cVYRNetworkDrawControl::cVYRNetworkDrawControl(Uint32 networkType) : mNetworkType(networkType) {}

cVYRNetworkDrawControl::~cVYRNetworkDrawControl() = default;

bool cVYRNetworkDrawControl::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID)
        return cVYRNetworkInputControl::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget*>(this);
    AddRef();
    return true;
}

bool cVYRNetworkDrawControl::IsPrimaryButtonDown() const
{
    // Linux keeps no swapped-button setting: the primary button is the left one.
    return PXPlatformIsKeyDown(kNetworkDrawControlPrimaryButton);
}

bool cVYRNetworkDrawControl::Init()
{
    if (mbInitialized)
        return true;
    if (auto* networks =
            VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager))
        mpTool = networks->GetNetworkTool(mNetworkType, true);
    if (mpTool)
    {
        mpTool->Init();
        mpTool->CreateNetworkView(mpController.AsOutParam());
    }
    if (mpController)
    {
        mCursors[0] = mpController->GetRuleWord2();
        mCursors[1] = mpController->GetRuleWord5();
        mCursorId = mCursors[0];
    }
    const bool result = cVYRViewInputControl::Init();
    if (result && mpController)
    {
        mpController->SetView(GetView());
        mpController->Activate();
    }
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->AddNotification(this, kVYRMessageChangeInputControl);
    InitNetworkInput();
    return result;
}

bool cVYRNetworkDrawControl::Shutdown()
{
    if (!mbInitialized)
        return true;
    ClearTooltip(kTooltipId);
    ShutdownNetworkInput();
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        server->RemoveNotification(this, kVYRMessageChangeInputControl);
    if (mpController)
    {
        mpController->Deactivate();
        mpController->SetView(nullptr);
    }
    if (mpTool)
        mpTool->Shutdown();
    mpTool.Reset();
    if (mpController)
        mpController->Shutdown();
    mpController.Reset();
    return cVYRViewInputControl::Shutdown();
}

void cVYRNetworkDrawControl::_CancelDrag()
{
    if (mpController && mpController->IsDragging())
        mpController->Cancel();
}

bool cVYRNetworkDrawControl::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    Float32 point[3];
    bool moved = false;
    const bool picked = Snap(x, y, point, moved);
    if (!picked || HasMouseCapture())
    {
        StopOutline();
        HideCellOverlay();
    }
    else if (moved)
    {
        ShowOverlayAt(point);
        if (GetOutlineEffect())
        {
            Uint32 footprint = 1;
            Uint32 other = 0;
            if (mpController)
                mpController->GetExtents(footprint, other);
            footprint = std::max<Uint32>(footprint, 1);
            // The outline's square ends at the hovered cell.
            const Float32 shift = (footprint - 1) * mCellSize * 0.5f;
            point[0] -= shift;
            point[2] -= shift;
            PlaceOutline(point, footprint * mCellSize);
        }
    }
    const bool result = mpController && mpController->OnMouseMove(x, y, flags);
    if (picked && mbDragging && mpController)
    {
        const Uint32 cursorBase = mpController->GetRuleWord6();
        if (!(flags & kFlagLeftButton))
        {
            // The button went up where no release reached the control.
            _CancelDrag();
            return true;
        }
        const Sint32 direction = mpController->GetDragDirection();
        if (cursorBase != 0 && direction >= 0)
        {
            const cIVYRView3DWin* view = GetView();
            const Sint32 rotation = view ? static_cast<Sint32>(view->GetCameraRotation()) : 0;
            SetCursor(cursorBase + static_cast<Uint32>((direction - 2 * rotation) & 7));
        }
    }
    return result;
}

bool cVYRNetworkDrawControl::OnMouseDown(Sint32 x, Sint32 y, Uint32 flags)
{
    if (cIVYRView3DWin* view = GetView())
        view->StopKeyScroll();
    CaptureMouse();
    mbDragging = true;
    StopOutline();
    HideCellOverlay();
    if (!mpController)
        return false;
    const bool result = mpController->OnMouseDown(x, y, flags);
    SetCursor(mpController->GetRuleWord5());
    return result;
}

bool cVYRNetworkDrawControl::OnMouseUp(Sint32 x, Sint32 y, Uint32 flags)
{
    if (!mbDragging)
        return false;
    ReleaseMouse();
    mbDragging = false;
    StartOutline();
    if (!mpController)
        return false;
    const bool result = mpController->OnMouseUp(x, y, flags);
    SetCursor(mpController->GetRuleWord5());
    return result;
}

bool cVYRNetworkDrawControl::OnKeyDown(Uint32 key, Uint32)
{
    if (!IsCurrent() || key != kKeyEscape)
        return false;
    if (mpController && mpController->IsDragging())
        mpController->Cancel();
    else
        Deactivate();
    return true;
}

bool cVYRNetworkDrawControl::OnMouseLeave()
{
    ReleaseMouse();
    StopOutline();
    HideCellOverlay();
    ClearTooltip(kTooltipId);
    return true;
}

bool cVYRNetworkDrawControl::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageChangeInputControl)
        return false;
    auto* current = message->GetDataAs<cVYRViewInputControl>(2);
    if (current == this)
    {
        if (mbDragging && IsPrimaryButtonDown())
            CaptureMouse();
    }
    else if (current && current->GetId() != kKeepsDragControlId)
    {
        if (mpController)
            mpController->Cancel();
        OnMouseLeave();
        mbDragging = false;
    }
    return true;
}
