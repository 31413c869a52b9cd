/*
 * Turns the tool's clicks and messages into query output. A click ends the hover and leads to the
 * routes in mode 1, otherwise to RunCellQuery, which may open a modal window. Messages drive the
 * rest: the hover timer builds the tip from the pick and position that mouse moves left behind,
 * and camera changes replay a mouse move. While a query window is open, its ticks refresh the
 * view's modes and its fields are renewed through the shared dialog registry.
 */
#include "gameui/query/cVYRQueryTool.h"

#include "app/VYRAppMessages.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "gameui/query/VYRLotEvaluators.h"
#include "render/camera/VYRCameraMessages.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIPXDate.h"
#include "util/cPXString.h"

namespace
{

// The group of the hover icons' image resources.
constexpr Uint32 kQueryHoverIconGroup = 0x46a006b0;
constexpr Uint32 kQueryPowerPoleTitle = 0x0a5bb9fd;
constexpr Uint32 kQueryLandfillTitle = 0x4a5bba21;

// EnumChildren passes on a single context pointer, so the walk function and its data travel
// together in this struct. It lives on the caller's stack for the length of the enumeration.
struct sQueryWalkContext
{
    tVYRQueryFieldWalk walk;
    void* data;
};

bool QueryWalkChild(cIKWWin*, Uint32 id, void* child, void* context)
{
    auto* walk = static_cast<sQueryWalkContext*>(context);
    auto* window = static_cast<cIKWWin*>(child);
    return walk->walk(window, id, window, walk->data);
}

} // namespace

// Shift adds its own actions before the ordinary click, which still follows unless an automaton
// was picked.
bool cVYRQueryTool::OnMouseDown(Sint32 x, Sint32 y, Uint32 flags)
{
    mHoverTimer.Stop();
    _HideTip();
    bool pickedAutomaton = false;
    if (flags & kFlagShift)
    {
        cKWRefPtr<cIKWUnknown> automaton;
        if (PickAutomaton(x, y, automaton.AsOutParam()))
        {
            pickedAutomaton = true;
            // The vehicle manager has no query of a picked automaton.
        }
        else if (cIKWMessageServer* server = KWGetCachedMessageServer())
            if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageQueryClickPoint))
            {
                // The coordinates are sent as unsigned words, so -1 travels as 4294967295 and has
                // to be cast back to Sint32.
                message->SetData(1, static_cast<Uint32>(x));
                message->SetData(2, static_cast<Uint32>(y));
                server->Send(message.get());
            }
        // This pick does not depend on the one above: a junction can switch even when an automaton
        // was hit or the click point was sent.
        cKWRefPtr<cIKWUnknown> prop;
        auto* map =
            VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
        // A shift-click on a traffic light or a crossing barrier switches its junction.
        if (PickGroupProp(x, y, prop.AsOutParam()) && map)
            map->SwitchSignalsAt(static_cast<cIVYRPropOccupant*>(prop.get())->GetOccupant());
    }
    // Suppression starts here and is lifted again only for a cell query. After a click in mode 1
    // or on an automaton it stays, and OnMouseMove starts no new hover delay.
    mbHoverSuppressed = true;
    if (mMode == 1)
    {
        ShowRoutesOfPick();
        return true;
    }
    if (!pickedAutomaton)
    {
        // Lifted before the query and not after it, so hovering is already allowed while
        // RunCellQuery waits in a modal window.
        mbHoverSuppressed = false;
        RunCellQuery(x, y, IsDebugClick());
    }
    return true;
}

// Gathers title, body and icons for the current pick, then shows them in one of two places: the
// tip window when there is a main icon, otherwise the view's own tooltip.
void cVYRQueryTool::_ShowHoverText()
{
    cPXString title;
    cPXString body;
    Uint32 mainIcon = 0;
    Uint32 meterIcon = 0;
    // The meter's value if BuildBuildingTip leaves it alone.
    Float32 meterValue = 0.5f;
    if (!mpPicked)
    {
        // With neither pick nor target there is nothing to say, and whatever is displayed stays as
        // it is. If the position is wanted, the code goes on and shows the coordinates alone.
        if (mbHasTarget)
            BuildZoneTip(title, body);
        else if (!mbUpdateWorldPosition)
            return;
    }
    else if (mMode == 1)
    {
        // Other types leave both texts empty, which clears the view's tooltip at the end unless
        // the position is added.
        const Uint32 type = mpPicked->GetOccupantType();
        if (type == kVYROccupantTypeBuilding)
            GetBuildingTrafficQueryText(title, body, mainIcon);
        else if (type == kVYROccupantTypeNetwork)
            GetNetworkTrafficQueryText(title, body);
    }
    else
    {
        switch (mpPicked->GetOccupantType())
        {
            case kVYROccupantTypeBuilding:
                BuildBuildingTip(title, body, mainIcon, meterIcon, meterValue);
                break;
            case kVYROccupantTypeNetwork:
                GetNetworkQueryText(title, body);
                break;
            case kVYROccupantTypeFlora:
            case kVYROccupantTypeProp:
                GetPickedOccupantName(title);
                break;
            case kVYROccupantTypePowerPole:
                cVYRLocalizedString::Load(title, kVYRQueryTextGroup, kQueryPowerPoleTitle,
                                          nullptr);
                break;
            case kVYROccupantTypeLandfill:
                cVYRLocalizedString::Load(title, kVYRQueryTextGroup, kQueryLandfillTitle,
                                          nullptr);
                break;
            default:
                break;
        }
    }
    if (mbUpdateWorldPosition)
    {
        if (title.Strlen() == 0)
            title.FromChar("Terrain");
        if (body.Strlen() != 0)
            body.Append("\n");
        cPXString line;
        // Multiplying by 0.0625 divides by a cell size of 16: a point at x=48 gives cell 3. The
        // values come from the last mouse move that stored a position.
        line.Sprintf("x=%.1f y=%.1f z=%.1f\ncell x=%d cell z=%d",
                     static_cast<double>(mLastWorld[0]), static_cast<double>(mLastWorld[1]),
                     static_cast<double>(mLastWorld[2]),
                     VYRTruncateSaturating(mLastWorld[0] * 0.0625),
                     VYRTruncateSaturating(mLastWorld[2] * 0.0625));
        body.Append(line);
    }
    cIVYRView3DWin* view = GetView();
    if (mpTip && mainIcon != 0)
    {
        cKWRefPtr<cIKWBitmap> icon;
        icon.Attach(LoadLayoutImage(kQueryHoverIconGroup, mainIcon));
        mpTip->SetIcon(icon.get());
        // The tip window is reused, so a building without a meter must clear the one an earlier
        // building left.
        if (meterIcon != 0)
        {
            cKWRefPtr<cIKWBitmap> meter;
            meter.Attach(LoadLayoutImage(kQueryHoverIconGroup, meterIcon));
            // A row of five meter icons.
            mpTip->SetMeter(meter.get(), 5, meterValue);
        }
        else
            mpTip->SetMeter(nullptr, 0, 0.0f);
        ShowHoverTip(title, body);
        // Only one of the two displays may show at a time; the branch below hides the tip window
        // for the same reason.
        if (view)
            view->RemoveToolTip(kVYRQueryOverlayTextID);
        return;
    }
    if (mpTip)
        mpTip->Hide();
    if (view)
    {
        // Null texts are passed only when both are empty. A title alone is still shown, with an
        // empty body.
        const bool empty = title.Strlen() == 0 && body.Strlen() == 0;
        view->SetToolTip(kVYRQueryOverlayTextID, 0, empty ? nullptr : &title,
                         empty ? nullptr : &body, 0);
    }
}

// Returns false for handled messages too, so the result does not tell whether anything was done.
bool cVYRQueryTool::DoControlMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kVYRMessageQueryHoverTimer:
            // The timer's message can arrive after the hover was called off, for example by the
            // city's shutdown below, so the flag decides.
            if (mbHoverArmed)
                _ShowHoverText();
            break;
        case kVYRMessageQueryDialogTick:
            // Posted by QueryDialogTick while a query window with coverage is open.
            if (cIVYRView3DWin* view = GetView())
                if (cVYRPlopModeRegistry* modes = view->GetPlopModeRegistry())
                    modes->RefreshPlopModes();
            break;
        case kVYRMessagePreCityShutdown:
            mbHoverArmed = false;
            break;
        case kVYRMessageViewZRChange3:
        {
            cIVYRView3DWin* view = GetView();
            cIKWWin* window = view ? view->GetWindow() : nullptr;
            cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
            if (manager)
            {
                // The camera moved under a cursor that may be resting, so a mouse move is replayed
                // at its present place. Without it the highlight would stay on what was there
                // before.
                Sint32 x = 0, y = 0;
                manager->GetCursorPosInWindow(window, x, y);
                OnMouseMove(x, y, 0);
            }
            break;
        }
        case kVYRMessageZurNewDay:
        {
            const auto* simulator =
                VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
            const sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
            // Fields are renewed on every tenth day: day number 120 passes, 121 to 129 do not.
            // With no query window open the registry is empty and nothing happens.
            if (!simulator || simulator->GetDate().GetDayNumber() % 10 != 0 ||
                !registry.window || !registry.walk)
                break;
            // Each data pointer gets a full walk over the window's children. VYROpenQueryWindow
            // sets only the first, so its second is null and skipped.
            for (void* data : {registry.firstData, registry.secondData})
            {
                if (!data)
                    continue;
                sQueryWalkContext context{registry.walk, data};
                registry.window->EnumChildren(kKWWinIID, &QueryWalkChild, &context);
            }
            break;
        }
        case kMsgTrafficMapChanged:
            // The routes follow the traffic as it changes.
            RefreshRouteOverlay();
            break;
        default:
            break;
    }
    return false;
}
