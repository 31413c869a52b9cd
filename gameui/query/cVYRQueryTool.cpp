/*
 * Sets up the query tool and provides its hover balloon, route legend, picking and query sound.
 * Init picks the ids by mode, registers the messages and creates the balloon and, in mode 1, the
 * legend, both placed in the view's window. The hover timer does no work of its own but posts a
 * message back to the tool. The picks all go through PickOccupant, with a filter that says which
 * occupants count, and hand the caller a reference to release.
 */
#include "gameui/query/cVYRQueryTool.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/cVYRQueryPickFilter.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"

#include <limits>

namespace
{

// The messages the tool listens to, in the order they are registered.
constexpr Uint32 kQueryToolMessages[] = {
    kVYRMessageQueryHoverTimer, kVYRMessageQueryDialogTick, kVYRMessagePreCityShutdown,
    kVYRMessageViewZRChange3,   kVYRMessageZurNewDay,       kMsgTrafficMapChanged,
};

// The layout of the traffic query's route legend.
const cKWPersistResourceKey kQueryLegendLayout(0x00000000, 0x96a006b0, 0xabb0120f);

// Sound properties of an occupant by its lot's condition.
constexpr Uint32 kQuerySoundAbandoned = 0x0a902434;
constexpr Uint32 kQuerySoundDistressed = 0xaa905ab9;
constexpr Uint32 kQuerySoundDefault = 0xaa1dd397;

} // namespace

// The registry is built on the first call and every caller shares that one object. Its pointers
// are plain ones that keep nothing alive, so whoever sets them must clear them before the window
// or data goes.
sVYRQueryDialogRegistry& VYRQueryDialogRegistry()
{
    static sVYRQueryDialogRegistry registry;
    return registry;
}

// NaN marks that no world position is known yet. Messages, ids and windows wait for Init.
cVYRQueryTool::cVYRQueryTool(Uint32 mode, Uint32 hoverDelayMs)
    : mMode(mode), mHoverDelay(hoverDelayMs)
{
    const Float32 none = std::numeric_limits<Float32>::quiet_NaN();
    mLastWorld[0] = mLastWorld[1] = mLastWorld[2] = none;
}

cVYRQueryTool::~cVYRQueryTool()
{
    // The timer's callback holds a plain pointer to this tool, so the timer is stopped before the
    // windows are released.
    _DropRouteOverlay();
    mHoverTimer.Stop();
    mpCollapsedLegend.Reset();
    mpRouteLegend.Reset();
    mpTip.Reset();
}

bool cVYRQueryTool::IsNoPosition(const Float32 (&point)[3])
{
    // NaN is the only value that differs from itself, so testing x is enough as long as the three
    // coordinates are set together. A build that lets the compiler assume there are no NaNs would
    // turn this into a constant false.
    return point[0] != point[0];
}

bool cVYRQueryTool::QueryInterface(Uint32 iid, void** out)
{
    return cVYRViewInputControl::QueryInterface(iid, out);
}

// Adding and removing walk the same list, so a message added to the list is also unregistered.
// Without a message server nothing happens.
void cVYRQueryTool::_RegisterMessages(bool on)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (const Uint32 id : kQueryToolMessages)
    {
        if (on)
            server->AddTarget(GetMessageTarget(), id);
        else
            server->RemoveTarget(GetMessageTarget(), id);
    }
}

bool cVYRQueryTool::Init()
{
    // A repeated call must not register the messages or build the windows a second time.
    if (IsInitialized())
        return true;
    if (mMode == 1)
    {
        SetId(kVYRTrafficQueryControlID);
        mCursorId = kVYRTrafficQueryCursorID;
    }
    else
    {
        SetId(kVYRQueryControlID);
        mCursorId = kVYRQueryCursorID;
    }
    cVYRViewInputControl::Init();
    _RegisterMessages(true);
    // This only names the callback; the timer is not started here.
    mHoverTimer.SetCallback(&cVYRQueryTool::_OnHoverTimer, this);
    mbHoverArmed = true;
    cIVYRView3DWin* view = GetView();
    mbUpdateWorldPosition = view && view->GetGroundProbeFlag();
    _CreateHoverTip();
    if (mMode == 1)
        _LoadLegend();
    return true;
}

// Creates the balloon hidden. Without a view window it still exists, but with no parent, so later
// code can rely on the pointer being set after Init.
void cVYRQueryTool::_CreateHoverTip()
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    // The balloon joins the window manager of the view it lives in.
    mpTip = window ? new cVYRWinCommonWindow(window->GetWinMgr(), window->GetWinMgrContext())
                   : new cVYRWinCommonWindow();
    mpTip->SetTitleFont(kTipTitleStyle);
    mpTip->SetTextFont(kTipTextStyle);
    mpTip->SetAnchorGap({-40, -40, 40, 40});
    mpTip->Hide();
    if (window)
        window->AddChild(mpTip.get());
}

// The loaded root is only a carrier: AdoptLegend takes the two legends out of it and has it
// destroyed. If the layout does not load, the tool runs on without a legend.
void cVYRQueryTool::_LoadLegend()
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cKWRefPtr<cIKWWin> root;
    if (window &&
        LoadWindowFromLayout(kQueryLegendLayout, window, kVYRQueryLegendRootID, kKWWinIID,
                             root.AsPPVoid()) &&
        root)
        AdoptLegend(root.get());
}

// Both legends are moved from the root to the view's window, where they share one listener.
// Legends adopted earlier are released first, but only once the window and root are known to
// exist.
void cVYRQueryTool::AdoptLegend(cIKWWin* root)
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    if (!window || !root)
        return;
    const cKWRefPtr<cVYRQueryLegendListener> listener(new cVYRQueryLegendListener(this));
    const auto listen = [&listener](cIKWWin* legend) {
        cKWRefPtr<cIKWWinGen> generic;
        if (legend->QueryInterface(kKWWinGenIID, generic.AsPPVoid()) && generic)
            generic->SetMsgHandler(listener.get());
    };
    mpRouteLegend.Reset();
    mpCollapsedLegend.Reset();
    root->GetChildByIDAs(kVYRQueryRouteLegendID, kKWWinIID, mpRouteLegend.AsPPVoid());
    root->GetChildByIDAs(kVYRQueryCollapsedLegendID, kKWWinIID, mpCollapsedLegend.AsPPVoid());
    if (mpRouteLegend)
    {
        // The tool's own reference keeps the legend alive between leaving the root and joining the
        // window.
        root->RemoveChild(mpRouteLegend.get());
        window->AddChild(mpRouteLegend.get());
        // Puts the legend in the top right corner with a margin of 2: in a window 1024 wide, a
        // legend 200 wide goes to x 822.
        mpRouteLegend->MoveTo(window->GetWidth() - mpRouteLegend->GetWidth() - 2, 2);
        listen(mpRouteLegend.get());
        mpRouteLegend->BringToFront();
        mpRouteLegend->Show();
    }
    if (mpCollapsedLegend)
    {
        root->RemoveChild(mpCollapsedLegend.get());
        window->AddChild(mpCollapsedLegend.get());
        const Sint32 right = mpRouteLegend ? mpRouteLegend->GetRight() : 0;
        const Sint32 top = mpRouteLegend ? mpRouteLegend->GetTop() : 0;
        // Lines up the right edges: with the route legend's right edge at 1022, a collapsed legend
        // 40 wide goes to x 982. It starts hidden, as the full legend is the one shown first.
        mpCollapsedLegend->MoveTo(right - mpCollapsedLegend->GetWidth(), top);
        listen(mpCollapsedLegend.get());
        mpCollapsedLegend->BringToFront();
        mpCollapsedLegend->Hide();
    }
    // This must come last, since the root is destroyed together with whatever children it still
    // has.
    window->DestroyWindow(root);
}

// Shows one legend and hides the other. It needs both, so that a legend is never hidden with
// nothing to bring it back.
void cVYRQueryTool::SetLegendCollapsed(bool collapsed)
{
    if (!mpRouteLegend || !mpCollapsedLegend)
        return;
    if (collapsed)
    {
        mpRouteLegend->Hide();
        mpCollapsedLegend->Show();
        // The place is worked out again on each collapse, so the small legend follows the full one
        // if that has moved.
        mpCollapsedLegend->MoveTo(mpRouteLegend->GetRight() - mpCollapsedLegend->GetWidth(),
                                  mpRouteLegend->GetTop());
    }
    else
    {
        mpRouteLegend->Show();
        mpCollapsedLegend->Hide();
    }
}

bool cVYRQueryTool::PickOccupant(Sint32 x, Sint32 y, cIVYROccupant** out,
                                 cIVYROccupantFilter* filter)
{
    *out = nullptr;
    cIVYRView3DWin* view = GetView();
    // Owns the hit until Detach passes its reference to the caller; on every failing path the
    // pointer releases it and out stays null.
    cKWRefPtr<cIVYROccupant> hit;
    if (!view || !view->PickOccupant(x, y, filter, hit.AsOutParam()) || !hit)
        return false;
    *out = hit.Detach();
    return true;
}

// The filter takes only pedestrians and vehicles. QueryInterface gives the caller a reference of
// its own, so the hit can be released on return.
bool cVYRQueryTool::PickAutomaton(Sint32 x, Sint32 y, cIKWUnknown** out)
{
    *out = nullptr;
    const cKWRefPtr<cVYRQueryPickFilter> filter(
        new cVYRQueryPickFilter(cVYRQueryPickFilter::kAutomaton));
    cKWRefPtr<cIVYROccupant> hit;
    if (!PickOccupant(x, y, hit.AsOutParam(), filter.get()))
        return false;
    return hit->QueryInterface(kVYRAutomatonIID, reinterpret_cast<void**>(out));
}

// Works as PickAutomaton does, for props in one of the two groups the filter asks for.
bool cVYRQueryTool::PickGroupProp(Sint32 x, Sint32 y, cIKWUnknown** out)
{
    *out = nullptr;
    const cKWRefPtr<cVYRQueryPickFilter> filter(
        new cVYRQueryPickFilter(cVYRQueryPickFilter::kGroupProp));
    cKWRefPtr<cIVYROccupant> hit;
    if (!PickOccupant(x, y, hit.AsOutParam(), filter.get()))
        return false;
    return hit->QueryInterface(kVYRPropOccupantIID, reinterpret_cast<void**>(out));
}

void cVYRQueryTool::ShowHoverTip(const cIKWString& title, const cIKWString& body)
{
    cIVYRView3DWin* view = GetView();
    // One empty text is not enough to hide the balloon: a title without a body is still shown.
    if (title.Strlen() == 0 && body.Strlen() == 0)
    {
        if (view)
            view->RemoveToolTip(kVYRQueryOverlayTextID);
        if (mpTip)
            mpTip->Hide();
        return;
    }
    if (!mpTip)
        return;
    mpTip->SetTitle(title);
    mpTip->SetText(body);
    // A balloon already on screen gets the new texts but keeps its place; the cursor is read only
    // when it goes from hidden to shown.
    if (mpTip->IsVisible())
        return;
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (manager)
    {
        Sint32 x = 0, y = 0;
        manager->GetCursorPosInWindow(window, x, y);
        mpTip->SetAnchor({x, y});
    }
    mpTip->Show();
    mpTip->BringToFront();
}

// Tries three sources in turn and stops at the first that gives a name. False when nothing is
// picked or no source answers.
bool cVYRQueryTool::GetPickedOccupantName(cIKWString& out) const
{
    const cIKWPropertyHolder* properties = mpPicked ? mpPicked->GetPropertyHolder() : nullptr;
    if (!properties)
        return false;
    if (GetPropertyString(properties, 0x899afbad, out))
        return true;
    // A key that is present but cannot be loaded falls through to the last property instead of
    // ending the search.
    if (properties->GetProperty(kVYRPropertyNameKey) &&
        cVYRLocalizedString::LoadFromProperty(out, properties, kVYRPropertyNameKey, nullptr))
        return true;
    return GetPropertyString(properties, 0x20, out);
}

bool cVYRQueryTool::IsDebugClick() const
{
    const cIVYRApp* app = VYRGetCachedApp();
    if (!app || !app->IsDebugMode())
        return false;
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cKWKeyboardState* keys = window ? window->GetWinMgrContext() : nullptr;
    if (!keys)
        return false;
    // These are the key codes of Shift, Control and Alt; one that is not held makes the answer
    // false.
    for (const Uint32 key : {0x10u, 0x11u, 0x12u})
        if (!keys->IsKeyDown(key))
            return false;
    return true;
}

cIVYRLot* cVYRQueryTool::_LotOf(cIVYROccupant* occupant)
{
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
}

void cVYRQueryTool::PlayQuerySound(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    if (!properties)
        return;
    Uint32 chosen = 0;
    if (const cIVYRLot* lot = _LotOf(occupant))
    {
        const Uint8 condition = lot->GetCondition();
        // Zero means that the condition has no sound of its own, as for an occupant without a lot.
        chosen = condition == 4                      ? kQuerySoundAbandoned
                 : condition == 2 || condition == 3 ? kQuerySoundDistressed
                                                     : 0;
    }
    Uint32 sound = 0;
    // The default is used when no special sound was chosen or the occupant lacks it: a lot in
    // condition 3 whose building has no distressed sound plays the default one. With neither
    // property there is silence.
    if ((chosen == 0 || !GetPropertyUint32(properties, chosen, sound)) &&
        !GetPropertyUint32(properties, kQuerySoundDefault, sound))
        return;
    // The sound comes from the occupant's place; without the sound system's events it plays
    // as the interface's sounds do.
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    occupant->GetPosition(position);
    if (!VYRPlaySoundAt(sound, position))
        PlaySound(sound);
}

// Clears both places where hover text can stand, the view's text list and the balloon, as
// ShowHoverTip does for two empty texts.
void cVYRQueryTool::_HideTip()
{
    if (cIVYRView3DWin* view = GetView())
        view->RemoveToolTip(kVYRQueryOverlayTextID);
    if (mpTip)
        mpTip->Hide();
}

bool cVYRQueryTool::OnMouseUp(Sint32, Sint32, Uint32)
{
    // The timer is stopped first, so that a delay still running does not bring the balloon back
    // after it is hidden. Releasing the button also ends the suppression of hovering.
    mHoverTimer.Stop();
    _HideTip();
    mbHoverSuppressed = false;
    return true;
}

// The context is the tool that Init gave to SetCallback. Posting leaves the hover work to the
// tool's message handling, and only this tool's target receives the message.
void cVYRQueryTool::_OnHoverTimer(void* context)
{
    auto* tool = static_cast<cVYRQueryTool*>(context);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!tool || !server)
        return;
    if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageQueryHoverTimer))
        server->PostToTarget(message.get(), tool->GetMessageTarget());
}
