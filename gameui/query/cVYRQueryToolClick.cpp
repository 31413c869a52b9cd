// The query tool's click: what lies under the cursor opens its query window.

#include "gameui/query/VYRQueryCellDialogs.h"
#include "gameui/query/VYRQueryFields.h"
#include "gameui/query/VYRQueryTexts.h"
#include "gameui/query/VYRQueryWindow.h"
#include "gameui/query/cVYRQueryPickFilter.h"
#include "gameui/query/cVYRQueryTool.h"
#include "gameui/query/cVYRQueryWindowController.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCallbackClient.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWRefPtr.h"

namespace
{

// The zones whose dialogs a click opens: airport, seaport and landfill.
bool ClickIsSpecialZone(Sint32 zone)
{
    return zone == 11 || zone == 12 || zone == 14;
}

// Without a zone manager the answer is 0, which ClickIsSpecialZone rejects, so callers need no
// test of their own.
Sint32 ClickZoneAt(Sint32 x, Sint32 z)
{
    const auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    return zones ? zones->GetZoneType(x, z) : 0;
}

// The building of the lot, when the lot has one.
cIVYROccupant* ClickBuildingOf(cIVYRLot* lot)
{
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    return building ? building->GetOccupant() : nullptr;
}

} // namespace

// Answers a click in two stages: first by the occupant found under the cursor, then by the zone of
// a ground cell. The stages share zoneChecked and ground. A network piece may show its connection
// dialog and after it a query window or a zone dialog, as the first does not end the click.
void cVYRQueryTool::RunCellQuery(Sint32 x, Sint32 y, bool writeReport)
{
    cIVYRView3DWin* view = GetView();
    const cIVYRCity* city = VYRGetCity();
    if (!view || !city)
        return;
    const cKWRefPtr<cVYRQueryPickFilter> filter(
        new cVYRQueryPickFilter(cVYRQueryPickFilter::kClick));
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    bool handled = false;
    bool zoneChecked = false;
    Float32 ground[3] = {};
    bool hasGround = false;

    cKWRefPtr<cIVYROccupant> occupant;
    if (PickOccupant(x, y, occupant.AsOutParam(), filter.get()))
    {
        // A hit on anything that stands on a lot becomes a hit on the lot's building, so a prop in
        // the yard answers like the house. On a lot without a building, or off any lot, the picked
        // occupant stays.
        if (cIVYROccupant* building = ClickBuildingOf(lots ? lots->GetLotAtOccupant(occupant.get())
                                                           : nullptr))
            occupant = building;
    }
    else if (view->PickWorldPoint(x, y, ground, 0))
    {
        // The pick hit no occupant, so the lot under the ground point is tried. When it has no
        // building, occupant stays null and only the zone stage below can answer.
        Sint32 cx = 0, cz = 0;
        city->WorldToCell(ground[0], ground[2], cx, cz);
        occupant = ClickBuildingOf(lots ? lots->GetLot(cx, cz, false) : nullptr);
    }

    if (occupant)
    {
        const Uint32 type = occupant->GetOccupantType();
        PlayQuerySound(occupant.get());
        cKWRefPtr<cIKWUnknown> piece;
        const bool network = occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid());
        cKWRefPtr<cIKWUnknown> poleInterface;
        // A network piece is never treated as a pole, even if it has the pole interface too.
        // Otherwise the type or the interface alone is enough.
        const bool pole = !network && (type == kVYROccupantTypePowerPole ||
                                       occupant->QueryInterface(kVYRPowerPoleOccupantIID,
                                                                poleInterface.AsPPVoid()));
        // Away from the city's edge this opens nothing.
        if (network || pole)
            ShowConnectionDialog(occupant.get());
        // A pole is done after its connection dialog: no window layout is looked up for it, and
        // the zone it stands in stays silent.
        if (pole)
            zoneChecked = true;
        else
        {
            // Only the presence of the property counts here. VYROpenQueryWindow reads it again for
            // the layout's instance.
            Uint32 layout = 0;
            if (GetPropertyUint32(occupant->GetPropertyHolder(), kVYRPropertyQueryWindowLayout,
                                  layout))
            {
                // This runs a modal window, so the lines below wait until the player has closed
                // it.
                VYROpenQueryWindow(occupant.get());
                zoneChecked = true;
            }
            else
            {
                // The zone is read at the occupant's own cell, not at the cursor's. A tall
                // building can cover pixels whose ground belongs to a cell farther back.
                Float32 position[3] = {};
                occupant->GetPosition(position);
                Sint32 cx = 0, cz = 0;
                city->WorldToCell(position[0], position[2], cx, cz);
                const Sint32 zone = ClickZoneAt(cx, cz);
                if (ClickIsSpecialZone(zone))
                {
                    // The zone's dialog is the click's whole answer.
                    ShowZoneDialog(static_cast<Uint32>(zone), cx, cz);
                    return;
                }
                PlaySound(kVYRQueryPlainSoundID);
            }
            if (type == kVYROccupantTypeBuilding || network)
            {
                handled = true;
                // From here on the click counts as one on the occupant's cell, so the report names
                // the cell of the building or piece and not the ground behind it.
                occupant->GetPosition(ground);
                hasGround = true;
            }
        }
        occupant.Reset();
    }
    // Poles, props and other occupants that set no ground use the point under the cursor. If the
    // cursor is off the terrain, the click ends here without a report.
    if (!hasGround && !handled && !view->PickWorldPoint(x, y, ground, 0))
        return;
    Sint32 cx = 0, cz = 0;
    city->WorldToCell(ground[0], ground[2], cx, cz);
    // Zone 0 stands in for a zone that must not be asked again. A window that was just opened is
    // thus not followed by a second dialog when it is closed.
    const Sint32 zone = zoneChecked ? 0 : ClickZoneAt(cx, cz);
    if (ClickIsSpecialZone(zone))
        ShowZoneDialog(static_cast<Uint32>(zone), cx, cz);
    if (writeReport)
        WriteCellQueryReport(cx, cz);
}

namespace
{
constexpr Uint32 kQueryDialogTickPeriod = 330;

// Only posts a message and leaves the work to cVYRQueryTool::DoControlMessage, which refreshes the
// view's modes when it arrives.
void QueryDialogTick(void*)
{
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageQueryDialogTick))
            server->Post(message.get(), false);
}
} // namespace

// Shows the occupant's window and returns once it is closed. True means it closed with result 0,
// the one case in which edited fields are applied. False covers any other result as well as a
// window that could not be opened.
bool VYROpenQueryWindow(cIVYROccupant* occupant)
{
    Uint32 instance = 0;
    if (!occupant ||
        !GetPropertyUint32(occupant->GetPropertyHolder(), kVYRPropertyQueryWindowLayout, instance))
        return false;
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(
        cKWPersistResourceKey(0, kVYRQueryWindowLayoutGroup, instance), nullptr,
        kVYRQueryWindowID));
    cIKWWinMgr* manager = window ? window->GetWinMgr() : nullptr;
    if (!manager)
        return false;
    // While the window is open the view shows the coverage of a police, fire, health or
    // education building, refreshed by the dialog tick.
    cIVYRView3DWin* coverageView = VYRGetCachedView3DWin();
    cVYRPlopModeRegistry* modes = coverageView ? coverageView->GetPlopModeRegistry() : nullptr;
    // The modes must be read before they are changed below, as they are put back when the window
    // closes.
    const Uint32 keptModes = modes ? modes->GetPlopModes() : 0;
    const Uint32 coverage = modes ? cVYRPlopModeRegistry::GetPlopModesForOccupant(occupant) : 0;
    cKWCallbackClient dialogTimer(cKWCallbackClient::eThread::kMain);
    // A coverage other than 0 implies that modes is not null, because it stays 0 without a
    // registry. The same test guards the restoring at the end.
    if (coverage != 0)
    {
        modes->SetPlopModes(coverage);
        modes->RefreshPlopModes();
        dialogTimer.SetCallback(&QueryDialogTick, nullptr);
        dialogTimer.Start(kQueryDialogTickPeriod, nullptr);
    }
    window->BringToFront();
    cKWRefPtr<cVYRQueryWindowController> controller;
    cKWRefPtr<cIKWWinGen> generic;
    if (window->QueryInterface(kKWWinGenIID, generic.AsPPVoid()) && generic)
    {
        controller = new cVYRQueryWindowController(window.get());
        controller->SetHeldObject(occupant);
        generic->SetMsgHandler(controller.get());
    }
    const cKWRefPtr<cVYRQueryBarFilter> bars(new cVYRQueryBarFilter());
    AttachFieldFilter(window.get(), bars.get());

    sVYRQueryDialogRegistry& registry = VYRQueryDialogRegistry();
    // The registry stores plain pointers, so these two references keep the window and the occupant
    // alive while the daily refresh in DoControlMessage may use them.
    window->AddRef();
    occupant->AddRef();
    registry = {window.get(), &RefreshQueryFields, occupant, nullptr};
    // The fields are filled once before the window is shown; later updates come from
    // RefreshQueryFields through the registry.
    VYRWalkQueryFields(window.get(), &FillQueryFields, occupant);

    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(window.get(), true);
    const Sint32 result = manager->DoModal(window.get());
    if (app)
        app->EndModalWindow(window.get());

    // The registry is emptied before the references go, so no daily refresh can reach a window or
    // occupant that is no longer held.
    registry = {};
    occupant->Release();
    window->Release();
    // The edits are read from the window's controls, so this has to come before DestroyWindow.
    if (result == 0)
        VYRWalkQueryFields(window.get(), &ApplyQueryFields, occupant);
    ClearFieldState(window.get(), bars.get());
    // The handler is detached and its object let go before the window is destroyed, so the
    // controller gets no messages from the window's teardown.
    if (generic)
        generic->SetMsgHandler(nullptr);
    if (controller)
        controller->SetHeldObject(nullptr);
    manager->DestroyWindow(window.get());
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        if (cIKWWin* viewWindow = view->GetWindow())
            manager->SetFocus(viewWindow);
    if (coverage != 0)
    {
        // The timer stops before the old modes return, which ends the ticks that only the coverage
        // display needs.
        dialogTimer.Stop();
        modes->SetPlopModes(keptModes);
        modes->RefreshPlopModes();
    }
    return result == 0;
}
