#include "advisors/tutorial/cVYRTutorialController.h"

#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRTutorialRegistry.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRZoneManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerLineOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "script/cIKWLuaState.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "util/KWRect.h"
#include "util/cIKWString.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>

namespace
{
constexpr Uint32 kControllerMessages[] = {kVYRMessageZoningChange,   kVYRMessageInsertOccupant,
                                          kMessageTypeDispatchBegin, kMessageTypeDispatchEnd,
                                          kVYRMessageZurNewMonth,    kVYRMessageRemoveOccupant,
                                          kMessageStateChanged};
constexpr Uint32 kControllerWindowNotificationIID = 0x22e85d8e;
constexpr Uint32 kControllerIgnoredZone = 15;
constexpr Uint32 kControllerFireDispatch = 1;
constexpr Uint8 kControllerLotStateDone = 6;
constexpr Sint32 kControllerClockNoon = 1;
// Network pieces that are only previews or in removal.
constexpr Uint32 kControllerSkippedPieceFlags = 0x80000000u | 0x200000u;

enum : Sint32
{
    kControllerZoning = 1,
    kControllerLine = 2,
    kControllerBuilding = 3,
    kControllerButton = 4,
    kControllerState = 5,
    kControllerHighlight = 8,
    kControllerFireOut = 12,
    kControllerPopulation = 13,
    kControllerPowerLine = 17,
};

bool _ControllerHoldsPointer(Sint32 action)
{
    return action == kControllerZoning || action == kControllerLine ||
           action == kControllerBuilding || action == kControllerState ||
           action == kControllerPowerLine;
}

cIVYRTutorialRegistry* _ControllerRegistry()
{
    cIVYRApp* app = VYRGetCachedApp();
    return app ? app->GetTutorialRegistry() : nullptr;
}
} // namespace

cVYRTutorialController::cVYRTutorialController(cVYRTutorialSystem& system) : mSystem(system) {}

cVYRTutorialController::~cVYRTutorialController()
{
    if (mbRegistered)
        _RegisterMessages(false);
}

bool cVYRTutorialController::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    // Waits for ui/: the window-notification target interface (0x22e85d8e).
    (void)kControllerWindowNotificationIID;
    AddRef();
    return true;
}

Uint32 cVYRTutorialController::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 1000;
    delete this;
    return 0;
}

void cVYRTutorialController::_RegisterMessages(bool add)
{
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (add)
        KWAddNotifications(kControllerMessages, target);
    else
        KWRemoveNotifications(kControllerMessages, target);
    mbRegistered = add;
}

bool cVYRTutorialController::_Range(Uint32 tutorialId, Sint64& base, Sint64& limit) const
{
    const cIVYRTutorialRegistry* registry = _ControllerRegistry();
    const cVYRTutorialEntry* entry = registry ? registry->FindTutorial(tutorialId) : nullptr;
    if (!entry)
        return false;
    base = Sint64{entry->taskFirst} - 1;
    limit = Sint64{entry->taskFirst} + entry->taskCount - 1;
    // A range that overflows 32 bits or reaches past tutorialtasks plays no task.
    const Sint64 end = Sint64{entry->taskFirst} + entry->taskCount;
    return entry->taskFirst >= 1 && entry->taskCount >= 0 && end <= 0x7FFFFFFF &&
           end - 1 <= static_cast<Sint64>(mTasks.size());
}

bool cVYRTutorialController::Init()
{
    // Waits for ui/: load the tutorial window (0x00000000, 0x96a006b0, 0x0a2dd355), window
    // 0x4a35b0f2, under the root with this as its notification target, note its left and top,
    // and put the HTML view into its window 0x0a35f767; load arrows A and B hidden and deaf to
    // the mouse.
    mpLua = mSystem.GetLuaState();
    if (LoadTasks())
    {
        Sint64 base = 0;
        Sint64 limit = 0;
        // A saved step outside the tutorial starts no task.
        if (_Range(mSystem.GetTutorialID(), base, limit) &&
            Sint64{mSystem.GetStep()} + base < limit)
            mCurrent = Sint64{mSystem.GetStep()} + base;
        else
            mCurrent = -1;
        _NoteLastTask(limit);
    }
    _RegisterMessages(true);
    StartCurrentTask();
    return true;
}

bool cVYRTutorialController::LoadTasks()
{
    cIKWLuaState* state = mpLua.get();
    if (!state)
        return false;
    const int top = state->GetTop();
    state->GetGlobal("tutorialtasks");
    if (!state->IsTable(-1))
    {
        state->SetTop(top);
        return false;
    }
    const int count = state->GetN(-1);
    state->SetTop(top);
    mTasks.clear();
    mTasks.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 1; i <= count; ++i)
    {
        cKWRefPtr<cVYRTutorialTask> task(new cVYRTutorialTask());
        task->Load(state, static_cast<Uint32>(i));
        mTasks.push_back(task);
    }
    return true;
}

cVYRTutorialTask* cVYRTutorialController::GetCurrentTask() const
{
    if (mCurrent < 0 || mCurrent >= static_cast<Sint64>(mTasks.size()))
        return nullptr;
    return mTasks[static_cast<size_t>(mCurrent)].get();
}

bool cVYRTutorialController::TaskAllowsEdgeScroll(const cVYRTutorialTask* task)
{
    return task->IsEdgeScrollAllowed();
}

bool cVYRTutorialController::StartCurrentTask()
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return false;
    SetHTMLText(task->GetInstructionText());
    task->BeginTask();
    RefreshWindowStates();
    if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
        simulator && simulator->IsPaused())
        simulator->Unpause();
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        view->SetZoom(task->GetZoomLevel());
    // Waits for ui/: the tutorial window moves to the city view's right edge, top 0.
    if (auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock))
        clock->SetDisplayMode(kControllerClockNoon);
    return true;
}

Sint32 cVYRTutorialController::SetTask(Uint32 tutorialId, Uint32 step)
{
    Sint64 base = 0;
    Sint64 limit = 0;
    if (!_Range(tutorialId, base, limit))
        return -1;
    const Sint64 index = Sint64{step} + base;
    cVYRTutorialTask* current = GetCurrentTask();
    if (index < 0 || index >= static_cast<Sint64>(mTasks.size()) || index >= limit || !current)
        return -1;
    // Waits for ui/: hide the shown arrow.
    current->EndTask();
    mCurrent = index;
    _NoteLastTask(limit);
    StartCurrentTask();
    return static_cast<Sint32>(step);
}

void cVYRTutorialController::NextTask()
{
    cVYRTutorialTask* current = GetCurrentTask();
    if (!current)
        return;
    // Waits for ui/: hide the shown arrow.
    Sint64 base = 0;
    Sint64 limit = 0;
    const bool range = _Range(mSystem.GetTutorialID(), base, limit);
    const Sint64 next = Sint64{mSystem.GetStep()} + base + 1;
    const Sint64 size = static_cast<Sint64>(mTasks.size());
    if (!range || next <= 0 || next >= size || next >= limit)
    {
        PostEndTutorial(true);
        return;
    }
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin();
        view && current->GetAction() != kControllerHighlight)
        view->PopInputControl(false);
    // Waits for gameui/: stop the flashing item menu's items.
    current->EndTask();
    mSystem.IncrementStep();
    mCurrent = Sint64{mSystem.GetStep()} + base;
    if (cVYRTutorialTask* task = GetCurrentTask())
    {
        SetHTMLText(task->GetInstructionText());
        if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
            view->SetZoom(task->GetZoomLevel());
        task->BeginTask();
        // Waits for ui/: move the tutorial window to the base point plus the task's offsets,
        // each at least 0.
    }
    PostSelfMessage(kSelfRefresh);
    _NoteLastTask(limit);
}

void cVYRTutorialController::_NoteLastTask(Sint64 limit)
{
    // Also after a start or a jump: quitting on the last task counts as finishing it.
    mbLastTask = mCurrent >= 0 &&
                 !(mCurrent + 1 < limit && mCurrent + 1 < static_cast<Sint64>(mTasks.size()));
}

void cVYRTutorialController::PostEndTutorial(bool completed)
{
    if (cVYRTutorialTask* task = GetCurrentTask())
        task->EndTask();
    SendGameMessage(kVYRMessageTutorial_EndTutorial, completed ? 0 : 1);
}

void cVYRTutorialController::Detach()
{
    // Waits for ui/: clear the visit map and walk the city view's windows with the enable walk.
    mbDetached = true;
    if (cVYRTutorialTask* task = GetCurrentTask())
        task->EndTask();
    if (mbRegistered)
        _RegisterMessages(false);
    // Waits for ui/: destroy the tutorial window and the arrows, stop the highlighted window's
    // blinking.
    mbDispatchRunning = false;
}

void cVYRTutorialController::RefreshWindowStates()
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return;
    // Waits for ui/: the restrict walk over the city view window.
    if (mbSkipNextHighlight)
    {
        mbSkipNextHighlight = false;
        return;
    }
    // Waits for ui/: by action, stop the blinking (11, 12, 13), point the arrow at the target
    // guid's window (16) or make the task's first shown target blink and point at it.
}

void cVYRTutorialController::OnItemMenuShown(cIKWUnknown*)
{
    mbDragInRect = false;
    // Waits for gameui/: the item menu's window, item highlight and flashing, and the arrow.
}

void cVYRTutorialController::OnCommand(Uint32 id)
{
    mbDragInRect = false;
    cVYRTutorialTask* task = GetCurrentTask();
    if (!mTasks.empty() && task && task->GetAction() == kControllerButton && task->IsTargetGuid(id))
        NextTask();
}

void cVYRTutorialController::OnZoningRefused(Uint32 code)
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (code == 1 && task && task->GetAction() == kControllerZoning)
        _TryAgain(true);
}

void cVYRTutorialController::_TryAgain(bool highlight)
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return;
    if (highlight)
        task->HighlightArea();
    SetHTMLText(task->GetTryAgainText());
}

void cVYRTutorialController::SetHTMLText(const cIKWString& text)
{
    mShownText = cPXString(text.ToChar());
    // Waits for web/: the HTML view shows the text with the base address "vyr://tutorial".
    ApplyLegacyComments(text);
}

void cVYRTutorialController::ApplyLegacyComments(const cIKWString& text)
{
    mLegacySettings = VYRParseLegacyComments(text.ToChar());
    // Waits for ui/: apply the settings to the tutorial window's descendants in order: "id"
    // picks the window, "winflag_visible" and "winflag_enabled" set its flags for "yes", "href"
    // attaches the link under key 0x0a8fe6cb.
}

bool cVYRTutorialController::OnButtonClicked(Uint32 buttonId)
{
    if (!GetCurrentTask())
        return false;
    switch (buttonId)
    {
        case kCloseButton:
            // Waits for ui/: the quit dialog (0x00000000, 0x96a006b0, 0xeaaeec1b), run modally.
            break;
        case kQuitLeaveButton:
        {
            // Waits for ui/: end the quit dialog's modal run and hide it.
            GetCurrentTask()->EndTask();
            SendGameMessageNow(kVYRMessageTutorial_EndTutorial, mbLastTask ? 0 : 1);
            if (auto* simulator =
                    VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
                simulator->Pause();
            if (cIVYRApp* app = VYRGetCachedApp())
                app->ExitToRegion(false);
            break;
        }
        case kQuitEndButton:
            PostEndTutorial(mbLastTask);
            break;
        case kQuitCancelButton:
            break;
        default:
            // Waits for web/: the HTML view opens the link a legacy comment attached to the
            // button.
            break;
    }
    return true;
}

bool cVYRTutorialController::OnLinkFollowed(const char* link)
{
    if (link && cPXString(link).IsEqual(cPXString(kVYRTutorialNextLink), false))
    {
        NextTask();
        return false;
    }
    // Waits for web/: hand the link to the game's link handler; true when it does not take it.
    return true;
}

void cVYRTutorialController::PostSelfMessage(Uint32 kind, Uint32 word2, Uint32 word3, Uint32 word4,
                                             cIKWUnknown* object)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRTutorialSelfMessageType));
    message->SetData(1, kind);
    message->SetData(2, word2);
    message->SetData(3, word3);
    message->SetData(4, word4);
    if (object)
        message->SetObject(2, object);
    server->PostToTarget(message.get(), static_cast<cIKWMessageTarget*>(this));
}

bool cVYRTutorialController::FilterCityPointer(Sint32& x, Sint32& y, Sint32 phase)
{
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (!view)
        return false;
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    if (!view->Pick(x, y, point, 0))
    {
        if (phase == kPointerRelease)
            mbDragInRect = false;
        return true;
    }
    cIVYRCity* city = VYRGetCity();
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    if (city)
        city->WorldToCell(point[0], point[2], cellX, cellZ);
    const cVYRTutorialTask* task = GetCurrentTask();
    if (!task || !_ControllerHoldsPointer(task->GetAction()))
        return true;
    const bool inside = KWRectContainsPoint(task->GetRect(), cellX, cellZ);
    if (phase == kPointerPress)
    {
        if (!mbDragInRect)
            mbDragInRect = inside;
        return mbDragInRect;
    }
    if (phase == kPointerDrag)
        return mbDragInRect && task->GetAction() != kControllerBuilding ? inside : true;
    if (mbDragInRect)
    {
        mbDragInRect = false;
        // Waits for gameui/: on a release outside, the far corner cell (x2 - 1, z2 - 1) goes
        // into the point, once the city view says how it reads it.
    }
    return true;
}

void cVYRTutorialController::_OnSelfMessage(cIKWMessage* message)
{
    switch (message->GetData(1))
    {
        case kSelfFireWatch:
        {
            cVYRTutorialTask* task = GetCurrentTask();
            if (!mbDispatchRunning || !task || task->GetAction() != kControllerFireOut)
                break;
            const cKWRefPtr<cIVYRFireDisasterManager> fires = VYRGetFireDisasterManager(
                VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
            if (fires && fires->GetBurningFireCount() > 0)
                PostSelfMessage(kSelfFireWatch);
            else
            {
                mbDispatchRunning = false;
                NextTask();
            }
            break;
        }
        case kSelfRefresh:
            RefreshWindowStates();
            break;
        case kSelfFlashItem:
            if (message->GetData(3) != 0)
                PostSelfMessage(kSelfFlashItem, message->GetData(2), message->GetData(3) - 1,
                                message->GetData(4), message->GetObject(2));
            // Waits for gameui/: at 0 flash the item, keep the menu and point the arrow at it.
            break;
        case kSelfPointAtWindow:
            // Waits for ui/: point the arrow at the window.
            break;
        default:
            break;
    }
}

void cVYRTutorialController::_OnInsertOccupant(cIKWMessage* message)
{
    cVYRTutorialTask* task = GetCurrentTask();
    cIKWUnknown* occupant = message->GetObject(2);
    if (!task || !occupant)
        return;
    const Sint32 action = task->GetAction();
    if (action == kControllerLine)
    {
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (!occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()) ||
            piece->HasAnyFlag(kControllerSkippedPieceFlags))
            return;
        const Uint8 type = static_cast<Uint8>(task->GetExtraData());
        if (!piece->CarriesNetworkType(type))
            return;
        const bool vertical = task->IsVertical();
        const bool joined = piece->HasConnectionOnSide(vertical ? 1 : 0, type) &&
                            piece->HasConnectionOnSide(vertical ? 3 : 2, type);
        Sint32 x = 0;
        Sint32 z = 0;
        piece->GetCell(x, z);
        if (joined && task->CoverCell(x, z))
            NextTask();
        else
            _TryAgain(false);
    }
    else if (action == kControllerPowerLine)
    {
        // A wire or a pole; the line tool's previews do not count.
        Sint32 x = 0;
        Sint32 z = 0;
        cKWRefPtr<cIVYRPowerLineOccupant> line;
        cKWRefPtr<cIVYRPowerPoleOccupant> pole;
        if (occupant->QueryInterface(kVYRPowerLineOccupantIID, line.AsPPVoid()))
        {
            if (line->IsExcludedFromPower())
                return;
            line->GetCell(x, z);
        }
        else if (occupant->QueryInterface(kVYRPowerPoleOccupantIID, pole.AsPPVoid()))
        {
            if (pole->IsExcludedFromPower())
                return;
            pole->GetCell(x, z);
        }
        else
            return;
        if (task->CoverCell(x, z))
            NextTask();
        else
            _TryAgain(false);
    }
    else if (action == kControllerBuilding)
    {
        cKWRefPtr<cIVYRBuildingOccupant> building;
        if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) ||
            building->GetBuildingKey() != task->GetTargetGuid())
            return;
        cIVYROccupant* placed = building->GetOccupant();
        if (!placed)
            return;
        Float32 position[3] = {0.0f, 0.0f, 0.0f};
        placed->GetPosition(position);
        cIVYRCity* city = VYRGetCity();
        Sint32 x = 0;
        Sint32 z = 0;
        if (city)
            city->WorldToCell(position[0], position[2], x, z);
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
        KWRect lotRect;
        if (lot)
            lot->GetCellRect(lotRect.left, lotRect.top, lotRect.right, lotRect.bottom);
        if (lot && KWRectEquals(lotRect, task->GetRect()))
        {
            NextTask();
            return;
        }
        // Placed elsewhere: it goes at once.
        Sint32 cells[4] = {0, 0, 0, 0};
        placed->GetCellRect(cells);
        const KWRect rect{cells[0], cells[1], cells[2], cells[3]};
        if (auto* demolition =
                VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition))
        {
            const cPXRectBitGrid mask(rect, true);
            demolition->DemolishCells(true, &mask, 0, 1, false, nullptr, nullptr, nullptr, nullptr,
                                      0, 0);
        }
        _TryAgain(false);
    }
}

void cVYRTutorialController::_OnDispatchBegin(cIKWMessage* message)
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task || message->GetData(1) != kControllerFireDispatch)
        return;
    auto* dispatches =
        VYRGetCachedCitySubsystemAs<cIVYRDispatchManager>(kVYRSubsystemDispatchManager);
    cVYRDispatchRecord record;
    cIVYRCity* city = VYRGetCity();
    Sint32 x = -1;
    Sint32 z = -1;
    const bool known =
        dispatches && city && dispatches->GetDispatchInfo(message->GetData(2), record);
    if (known)
        city->WorldToCell(record.target[0], record.target[2], x, z);
    if (known && KWRectContainsPoint(task->GetRect(), x, z))
    {
        mbDispatchRunning = true;
        PostSelfMessage(kSelfFireWatch);
        NextTask();
    }
    else
        _TryAgain(true);
}

bool cVYRTutorialController::DoMessage(cIKWMessage* message)
{
    // A self message posted before the detach still arrives: the tutorial is over by then.
    if (!message || mbDetached)
        return true;
    if (message->GetType() == kVYRTutorialSelfMessageType)
    {
        _OnSelfMessage(message);
        return true;
    }
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return true;
    const Sint32 action = task->GetAction();
    switch (message->GetType())
    {
        case kVYRMessageZoningChange:
        {
            const Uint32 zone = message->GetData(3);
            if (action != kControllerZoning || zone == 0)
                break;
            const auto* mask = static_cast<const cPXRectBitGrid*>(message->GetDataPointer(2));
            if (mask && KWRectContainsRect(task->GetRect(), mask->GetRect()) &&
                static_cast<Sint64>(zone) == task->GetExtraData())
                NextTask();
            else if (zone != kControllerIgnoredZone)
                _TryAgain(true);
            break;
        }
        case kVYRMessageInsertOccupant:
            _OnInsertOccupant(message);
            break;
        case kMessageTypeDispatchBegin:
            _OnDispatchBegin(message);
            break;
        case kMessageTypeDispatchEnd:
            if (mbDispatchRunning && message->GetData(1) == kControllerFireDispatch)
            {
                if (action == kControllerFireOut)
                    NextTask();
                mbDispatchRunning = false;
            }
            break;
        case kVYRMessageZurNewMonth:
        {
            auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                kVYRSubsystemResidentialSimulator);
            if (action == kControllerPopulation && residential &&
                residential->GetPopulation() > task->GetExtraData())
                NextTask();
            break;
        }
        case kMessageStateChanged:
        {
            cIKWUnknown* object = message->GetObject(2);
            cKWRefPtr<cIVYRLot> lot;
            if (action != kControllerState || !object ||
                message->GetData(2) != kControllerLotStateDone ||
                !object->QueryInterface(kVYRLotIID, lot.AsPPVoid()))
                break;
            KWRect rect;
            lot->GetCellRect(rect.left, rect.top, rect.right, rect.bottom);
            if (KWRectEquals(rect, task->GetRect()))
                NextTask();
            else
                _TryAgain(false);
            break;
        }
        default:
            break;
    }
    return true;
}
