/*
 * Runs the query window while it is modal. Notifications arrive through HandleMsg: a close code
 * goes to EndQueryWindow, which ends the modal run and then lets go of the window and the held
 * occupant, and a slider change updates the funding label, calls the slider's filler and then
 * refills its dependent fields. The cost, filler and field list are read from variants attached to
 * the slider control. A separate filter draws a field as a bar from a fill attached in the same
 * way.
 */
#include "gameui/query/cVYRQueryWindowController.h"

#include "gameui/query/VYRQueryFields.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// What the window attached under the key, as a variant.
cKWRefPtr<cKWVariant> ControllerAttached(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> held;
    cKWRefPtr<cKWVariant> variant;
    if (window && window->GetAttachedObject(key, held.AsOutParam()) && held)
        held->QueryInterface(kKWVariantIID, variant.AsPPVoid());
    return variant;
}

} // namespace

cVYRQueryWindowController::cVYRQueryWindowController(cIKWWin* window) : mpWindow(window)
{
    if (mpWindow)
    {
        // The two references are given back together in _DropWindow.
        mpWindow->AddRef();
        mpWindow->AddRef();
    }
}

cVYRQueryWindowController::~cVYRQueryWindowController()
{
    _DropWindow();
    SetHeldObject(nullptr);
}

void cVYRQueryWindowController::_DropWindow()
{
    if (cIKWWin* window = mpWindow)
    {
        // Cleared before the releases, so that a call coming back in while the window goes finds
        // no window.
        mpWindow = nullptr;
        window->Release();
        window->Release();
    }
}

bool cVYRQueryWindowController::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return cKWRefCount::QueryInterface(iid, out);
    AddRef();
    return true;
}

bool cVYRQueryWindowController::SetHeldObject(cIKWUnknown* object)
{
    // Taken before the old one is released: setting the object already held must not drop its last
    // reference.
    if (object)
        object->AddRef();
    if (mpHeld)
        mpHeld->Release();
    mpHeld = object;
    return object != nullptr;
}

void cVYRQueryWindowController::EndQueryWindow(Sint32 result)
{
    // EndModal needs the window, so it comes before _DropWindow. After that mpWindow is null and
    // later notifications are ignored.
    cIKWWinMgr* manager = mpWindow ? mpWindow->GetWinMgr() : nullptr;
    if (manager)
        manager->EndModal(mpWindow, result);
    _DropWindow();
    SetHeldObject(nullptr);
}

bool cVYRQueryWindowController::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    return window && msg && OnQueryWindowNotification(window->GetWindow(), *msg);
}

bool cVYRQueryWindowController::OnQueryWindowNotification(cIKWWin* window, const KWWinMsg& msg)
{
    if (!mpWindow || window != mpWindow || msg.type != kKWWinMsgNotify)
        return false;
    if (msg.word1 == kKWWinBtnMsgClicked)
    {
        // Only 0 and 1 end the window; a click with another code is left unhandled.
        if (msg.word2 > 1)
            return false;
        EndQueryWindow(static_cast<Sint32>(msg.word2));
        return true;
    }
    if (msg.word1 != kKWSliderChanged)
        return false;
    const Uint32 id = static_cast<Uint32>(msg.word2);
    cKWRefPtr<cIKWWinSlider> slider;
    if (!window->FindWindowByIDAs(id, kKWWinSliderIID, slider.AsPPVoid()) || !slider ||
        !slider->GetWindow())
        return false;
    cIKWWin* control = slider->GetWindow();
    Sint64 cost = 0;
    // With no cost attached, cost stays 0 and the label shows 0.
    if (const cKWRefPtr<cKWVariant> attached = ControllerAttached(control, kVYRQuerySliderCostKey))
        attached->GetSint64(cost);
    // The slider counts in percent and the fraction is cut: 75 on a cost of 1250 gives 937.5,
    // shown as 937.
    const Float64 amount = std::trunc(slider->GetValue() * 0.01 * static_cast<Float64>(cost));
    const Float64 limit = static_cast<Float64>(std::numeric_limits<Sint64>::max());
    SetFieldCurrencyLabel(window, id, static_cast<Sint64>(std::clamp(amount, -limit, limit)));
    // The window may end while the filler runs: the occupant is held for the call.
    const cKWRefPtr<cIKWUnknown> occupant(mpHeld);
    const cKWRefPtr<cKWVariant> filler = ControllerAttached(control, kVYRQuerySliderFillerKey);
    // The filler runs with false for the moved slider itself, before the listed fields get true
    // and are refilled.
    if (filler && occupant && filler->GetPointerAddress())
        if (const auto call = reinterpret_cast<tVYRQueryFiller>(*filler->GetPointerAddress()))
            call(window, id, false, occupant.get());
    if (const cKWRefPtr<cKWVariant> list = ControllerAttached(control, kVYRQuerySliderListKey))
        if (occupant && list->GetUint32Array())
            for (Uint32 i = 0; i < list->GetCount(); ++i)
                CallQueryFieldFiller(window, list->GetUint32Array()[i], true, occupant.get());
    return false;
}

bool cVYRQueryBarFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWWinMsgFilterIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIKWWinMsgFilter*>(this);
    AddRef();
    return true;
}

bool cVYRQueryBarFilter::FilterWinMsg(cIKWWin* window, const KWWinMsg& msg)
{
    if (msg.type != kKWWinMsgDraw || !window)
        return false;
    // Without an attached fill, or on a window that is no bitmap control, nothing is drawn here.
    const cKWRefPtr<cKWVariant> value = ControllerAttached(window, kVYRQueryBarValueKey);
    cKWRefPtr<cIKWWinBMP> bar;
    Float32 fill = 0.0f;
    if (!value || !value->GetFloat32(fill) ||
        !window->QueryInterface(kKWWinBMPIID, bar.AsPPVoid()) || !bar)
        return false;
    return DrawFieldBar(bar.get(), fill);
}
