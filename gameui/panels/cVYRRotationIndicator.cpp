/*
 * Shows the one child window that matches the camera's rotation. The attach message stores the
 * window and subscribes to two messages of the message server; both can lead to UpdateRotation,
 * which reads the rotation from the city view. The detach message undoes both steps, so the plain
 * window pointer is used only between the two.
 */
#include "gameui/panels/cVYRRotationIndicator.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/camera/cVYRCameraControl.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"

namespace
{
constexpr Uint32 kRotationPostCityInit = 0x26d31ec1;
} // namespace

// The two interface bases lie at different addresses within the object, so each id needs the cast
// to its own base.
bool cVYRRotationIndicator::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWMessageTargetIID)
    {
        *out = static_cast<cIKWMessageTarget*>(this);
        AddRef();
        return true;
    }
    if (iid != kKWWinGenHandlerIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinGenHandler*>(this);
    AddRef();
    return true;
}

Uint32 cVYRRotationIndicator::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// Adding and removing walk the same list, so a type added here is also removed on detach.
void cVYRRotationIndicator::_Listen(bool on)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : {kRotationPostCityInit, kVYRMessageViewZRChange3})
        on ? server->AddNotification(this, type) : server->RemoveTarget(this, type);
}

bool cVYRRotationIndicator::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    if (!msg)
        return false;
    if (msg->type == kKWWinGenMsgAttached)
    {
        mpWindow = window ? window->GetWindow() : nullptr;
        _Listen(true);
        return true;
    }
    if (msg->type == kKWWinGenMsgDetached)
    {
        mpWindow = nullptr;
        _Listen(false);
        return true;
    }
    return false;
}

bool cVYRRotationIndicator::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    if (message->GetType() == kRotationPostCityInit)
    {
        UpdateRotation();
        return true;
    }
    if (message->GetType() != kVYRMessageViewZRChange3)
        return false;
    // Pointers 1 and 2 hold the view's state before and after the change. If either is missing,
    // the indicator stays as it is, yet the message counts as handled.
    const auto* before = static_cast<const VYRZoomRotation*>(message->GetDataPointer(1));
    const auto* after = static_cast<const VYRZoomRotation*>(message->GetDataPointer(2));
    // A zoom alone leaves the indicator as it is.
    if (before && after && before->rotation != after->rotation)
        UpdateRotation();
    return true;
}

// Child ids must follow the window's own id without a gap, as the loop stops at the first one
// missing. With the window id 0xea8cad14 and rotation 2, child 0xea8cad17 is shown and the others
// found are hidden. Without a city view rotation 0 is used.
void cVYRRotationIndicator::UpdateRotation()
{
    if (!mpWindow)
        return;
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    const Uint32 rotation = view ? view->GetCameraRotation() : 0;
    const Uint32 base = mpWindow->GetID();
    for (Uint32 i = 0;; ++i)
    {
        cIKWWin* child = mpWindow->FindWindowByID(base + 1 + i);
        if (!child)
            break;
        i == rotation ? child->Show() : child->Hide();
    }
}
