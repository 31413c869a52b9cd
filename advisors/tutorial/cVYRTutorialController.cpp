/*
 * Plays a tutorial in the city as a run of tasks read from the script's tutorialtasks table. It
 * shows each task's text in a window, limits which buttons and cells the player can use, and moves
 * on when a city message, a command or a followed link fits the current task's action. Init loads
 * windows and tasks and starts the first one, NextTask and SetTask move the index mCurrent, and
 * Detach undoes it all. Arrow pointing, menu flashing, the fire watch and the refresh after a step
 * are posted as messages to itself and come back through DoMessage.
 */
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
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/common/IVYRWinButtonMenu.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "networks/power/cIVYRPowerLineOccupant.h"
#include "networks/power/cIVYRPowerPoleOccupant.h"
#include "resdb/cKWPersistResourceKey.h"
#include "script/cIKWLuaState.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/KWRect.h"
#include "util/PXNumbers.h"
#include "util/cIKWString.h"
#include "util/cKWVariant.h"
#include "util/cPXRectBitGrid.h"
#include "web/links/cVYRURLSchemeHandler.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
constexpr Uint32 kControllerMessages[] = {kVYRMessageZoningChange,   kVYRMessageInsertOccupant,
                                          kMessageTypeDispatchBegin, kMessageTypeDispatchEnd,
                                          kVYRMessageZurNewMonth,    kVYRMessageRemoveOccupant,
                                          kMessageStateChanged};
// A zoning change to this zone that does not fit the task is passed over without the try-again
// text.
constexpr Uint32 kControllerIgnoredZone = 15;
constexpr Uint32 kControllerFireDispatch = 1;
constexpr Uint8 kControllerLotStateDone = 6;
constexpr Sint32 kControllerClockNoon = 1;
// Button blinking: until stopped, stop, and the period of both.
constexpr Sint32 kControllerBlinkOn = 0x7FFFFFFF;
constexpr Sint32 kControllerBlinkOff = 0;
constexpr Uint32 kControllerBlinkPeriod = 200;
// The quit dialog's texts lose their style flag 1.
constexpr Uint32 kControllerQuitTexts[] = {0xca62395f, 0xca623979};
constexpr Uint32 kControllerQuitTextFlag = 1;
constexpr Sint32 kControllerQuitX = 50;
constexpr Sint32 kControllerQuitY = 120;
constexpr Sint32 kControllerModalEnd = 1;
// Network pieces that are only previews or in removal.
constexpr Uint32 kControllerSkippedPieceFlags = 0x80000000u | 0x200000u;

// The task actions this code treats specially. An action not listed here has no city event that
// completes it; the tutorial's next link still moves on from it.
enum : Sint32
{
    kControllerZoning = 1,
    kControllerLine = 2,
    kControllerBuilding = 3,
    kControllerButton = 4,
    kControllerState = 5,
    kControllerHighlight = 8,
    // Not among the task actions, but it stops the blinking as 12 and 13 do.
    kControllerAction11 = 11,
    kControllerFireOut = 12,
    kControllerPopulation = 13,
    kControllerPointedWindow = 16,
    kControllerPowerLine = 17,
};

// The actions that tie the player's presses in the city to the task's rectangle; FilterCityPointer
// lets the pointer through for the rest.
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

// Keyed as the region screen's layouts are: type 0, the layout word in the group.
cKWPersistResourceKey _ControllerLayout(Uint32 instance)
{
    return cKWPersistResourceKey(0, kKWWinLayoutResourceType, instance);
}

// The city view's own window, or null.
cKWRefPtr<cIKWWin> _ControllerViewWindow()
{
    cKWRefPtr<cIKWWin> window;
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        view->QueryInterface(kKWWinIID, window.AsPPVoid());
    return window;
}

// The base point moved by a task's offset, never left of or above the screen.
Sint32 _ControllerOffset(Sint32 base, Sint32 offset)
{
    // Summed in 64 bits so that two large values cannot overflow before the clamp. A base of 700
    // with an offset of -900 gives 0.
    return static_cast<Sint32>(std::clamp<Sint64>(Sint64{base} + offset, 0, 0x7FFFFFFF));
}

void _ControllerBlink(cIKWWin* window, Sint32 count)
{
    // A null window or one that is no button is passed over, so callers need not check what they
    // found.
    cKWRefPtr<cIKWWinBtn> button;
    if (window && window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()))
        button->Blink(count, kControllerBlinkPeriod);
}

// Every item of an item menu, for its operations that take one.
constexpr Uint32 kControllerAllItems = 0xFFFFFFFF;
constexpr Uint32 kControllerFlashForever = 0x7FFFFFFF;
constexpr Uint32 kControllerFlashPeriod = 200;

// Only the item is usable, or every item for kControllerAllItems. The item itself is enabled
// too, as an earlier task may have disabled it.
void _ControllerAllowOnly(IVYRWinButtonMenu& menu, Uint32 id)
{
    const bool all = id == kControllerAllItems;
    menu.SetOthersEnabled(id, all);
    if (cVYRButtonMenuItem* item = all ? nullptr : menu.FindItem(id))
        item->SetEnabled(true);
}

// Counts by window id across one walk of the window trees.
std::map<Uint32, Uint32>& _ControllerVisits()
{
    // Shared by the whole recursion, so it must be cleared before each walk starts. Counts left
    // from an earlier walk would use up the two visits an id has, and its buttons would keep their
    // old state.
    static std::map<Uint32, Uint32> visits;
    return visits;
}

// Declared ahead because the two functions call each other: the walk runs the callback on a
// window's children, and the callback walks below each child.
void _ControllerWalk(cIKWWin* window, const cVYRTutorialTask* task);

// The enable walk without a task: every button is enabled. The restrict walk with one: only the
// task's target buttons are, and all below a target window.
bool _ControllerWalkChild(cIKWWin*, Uint32, void* child, void* context)
{
    auto* window = static_cast<cIKWWin*>(child);
    const auto* task = static_cast<const cVYRTutorialTask*>(context);
    // Without a task there is no target, and the null task itself then enables the button below.
    const bool target = task && task->IsTargetID(window->GetID());
    // An id counted twice is left alone, but what lies below it is walked.
    if (++_ControllerVisits()[window->GetID()] <= 2)
    {
        cKWRefPtr<cIKWWinBtn> button;
        if (window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()))
            window->SetFlag(kKWWinFlagEnabled, !task || target);
        cKWRefPtr<IVYRWinButtonMenu> menu;
        if (window->QueryInterface(kVYRWinButtonMenuIID, menu.AsPPVoid()))
            _ControllerAllowOnly(*menu, task ? task->GetFirstTargetID() : kControllerAllItems);
    }
    // Passing no task below a target turns the restrict walk into the enable walk for that
    // subtree, so a target panel's own buttons stay usable.
    _ControllerWalk(window, target ? nullptr : task);
    return true;
}

void _ControllerWalk(cIKWWin* window, const cVYRTutorialTask* task)
{
    // The const is cast away only to fit the untyped context; the callback takes the pointer back
    // as const.
    window->EnumChildren(kKWWinIID, &_ControllerWalkChild, const_cast<cVYRTutorialTask*>(task));
}
} // namespace

cVYRTutorialController::cVYRTutorialController(cVYRTutorialSystem& system) : mSystem(system) {}

cVYRTutorialController::~cVYRTutorialController()
{
    // Covers a controller destroyed without Detach. After Detach the flag is false and nothing is
    // removed twice.
    if (mbRegistered)
        _RegisterMessages(false);
}

bool cVYRTutorialController::QueryInterface(Uint32 iid, void** out)
{
    // The controller has two interface bases, so the unknown interface must come from the same one
    // each time, or two pointers to one object would compare as different. An id not listed leaves
    // out unwritten and adds no reference.
    if (iid == kKWUnknownIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRTutorialController::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // The destructor hands this object to the message server's removal. The high count keeps a
    // reference taken and released during that from reaching the delete a second time.
    mRefCount = 1000;
    delete this;
    return 0;
}

void cVYRTutorialController::_RegisterMessages(bool add)
{
    // Adding and removing must pass the same base pointer, since the server knows the target by
    // it.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (add)
        KWAddNotifications(kControllerMessages, target);
    else
        KWRemoveNotifications(kControllerMessages, target);
    mbRegistered = add;
}

bool cVYRTutorialController::_Range(Uint32 tutorialId, Sint64& base, Sint64& limit) const
{
    // The registry counts tasks from 1 and mTasks from 0. With taskFirst 5 and taskCount 3, base
    // is 4 and limit is 7, so steps 0 to 2 play indexes 4 to 6, and mTasks must hold at least 7
    // tasks. An unknown tutorial leaves base and limit unwritten, which is why callers start them
    // at 0.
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

void cVYRTutorialController::_LoadWindows()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    if (LoadWindowFromLayout(_ControllerLayout(kWindowLayout), root, kWindowID, kKWWinGenIID,
                             mpWindow.AsPPVoid()) &&
        mpWindow)
    {
        // From here on the window's button and link notifications reach OnWindowNotification.
        // Detach has to clear the handler again.
        mpWindow->SetMsgHandler(static_cast<cIKWWinGenHandler*>(this));
        KWRect area;
        mpWindow->GetWindow()->GetArea(area);
        mBaseX = area.left;
        mBaseY = area.top;
        cIKWWin* holder = mpWindow->GetWindow()->FindWindowByID(kHTMLViewHolderID);
        cIKWCOM* com = KWGetCOM();
        if (holder && com &&
            com->GetClassObject(kKWHTMLWindowCID, kKWHTMLWindowIID, mpHTMLView.AsPPVoid()) &&
            mpHTMLView)
        {
            cIKWWin* view = mpHTMLView->GetWindow();
            // The view is fitted to its holder once, here, and its notifications are sent to the
            // tutorial window, whose handler is this controller.
            view->SetArea(0, 0, holder->GetWidth(), holder->GetHeight());
            mpHTMLView->SetOption(kKWHTMLOptionFrame);
            view->SetNotifyTarget(mpWindow->GetWindow());
            // A view that could not be placed is dropped. Text is then still noted and its legacy
            // comments applied, but not displayed.
            if (!holder->AddChild(view))
                mpHTMLView.Reset();
        }
    }
    // The entries hold references, so the loop below fills the members mpArrowA and mpArrowB
    // themselves.
    const struct
    {
        cKWRefPtr<cIKWWin>& arrow;
        Uint32 layout;
        Uint32 id;
    } arrows[] = {{mpArrowA, kArrowALayout, kArrowAID}, {mpArrowB, kArrowBLayout, kArrowBID}};
    for (const auto& made : arrows)
    {
        made.arrow.Attach(CreateWindowFromLayout(_ControllerLayout(made.layout), nullptr, made.id));
        if (made.arrow)
        {
            made.arrow->Hide();
            // The arrow lies close to the control it points at and must not catch clicks meant for
            // what is under it.
            made.arrow->SetFlag(kKWWinFlagIgnoreMouse, true);
        }
    }
}

bool cVYRTutorialController::Init()
{
    // Windows come first because starting a task writes its text into them, and the Lua state must
    // be set before LoadTasks uses it. The answer is true even without tasks: GetCurrentTask then
    // gives null and the event handlers have nothing to act on.
    _LoadWindows();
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
        // If the range was not found, mCurrent is -1 and the last-task mark stays false whatever
        // the limit holds.
        _NoteLastTask(limit);
    }
    _RegisterMessages(true);
    StartCurrentTask();
    return true;
}

bool cVYRTutorialController::LoadTasks()
{
    return mpLua && ReadTasks(*mpLua, mTasks);
}

bool cVYRTutorialController::ReadTasks(cIKWLuaState& state,
                                       std::vector<cKWRefPtr<cVYRTutorialTask>>& tasks)
{
    // Both ways out put the stack back to this height. When the global is no table, the caller's
    // task list is left as it was.
    const int top = state.GetTop();
    state.GetGlobal("tutorialtasks");
    if (!state.IsTable(-1))
    {
        state.SetTop(top);
        return false;
    }
    // The script's getn may answer any number (a field n of two billion): no more tasks than the
    // table has entries.
    const int table = state.GetTop();
    const int length = state.GetN(table);
    int count = 0;
    // Starts a traversal that only counts entries, up to the length the script claims. A claimed
    // length of two billion over a table of 12 entries ends at 12.
    state.PushNil();
    while (count < length && state.Next(table) != 0)
    {
        ++count;
        // Drops the value and leaves the key, which the next call needs to go on from.
        state.Pop(1);
    }
    // The counting loop can stop with a key still on the stack, when the length is reached first,
    // or without one, when the table runs out. Resetting the height covers both.
    state.SetTop(top);
    tasks.clear();
    tasks.reserve(static_cast<size_t>(count));
    // Script entries count from 1, so entry i ends up at index i - 1 of the list.
    for (int i = 1; i <= count; ++i)
    {
        cKWRefPtr<cVYRTutorialTask> task(new cVYRTutorialTask());
        task->Load(&state, static_cast<Uint32>(i));
        tasks.push_back(task);
    }
    return true;
}

cVYRTutorialTask* cVYRTutorialController::GetCurrentTask() const
{
    // Covers both the -1 of a tutorial that has not started and an index past the loaded tasks.
    // Callers must check for null, as this is the one test for whether a task is running.
    if (mCurrent < 0 || mCurrent >= static_cast<Sint64>(mTasks.size()))
        return nullptr;
    return mTasks[static_cast<size_t>(mCurrent)].get();
}

bool cVYRTutorialController::TaskAllowsEdgeScroll(const cVYRTutorialTask* task)
{
    // The task must not be null here; unlike most helpers of the controller this one does not
    // check.
    return task->IsEdgeScrollAllowed();
}

bool cVYRTutorialController::StartCurrentTask()
{
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return false;
    SetHTMLText(task->GetInstructionText());
    task->BeginTask();
    // Called directly here, while NextTask posts it. It restricts the buttons to the new task's
    // targets and posts the arrow.
    RefreshWindowStates();
    if (auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
        simulator && simulator->IsPaused())
        simulator->Unpause();
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
        view->SetZoom(task->GetZoomLevel());
    if (const cKWRefPtr<cIKWWin> view = _ControllerViewWindow(); view && mpWindow)
    {
        // Replaces the position read when the window was loaded by the top right corner of the
        // city view: a view 1024 wide and a window 300 wide give 724. NextTask adds each task's
        // offset to this point.
        mBaseX = view->GetWidth() - mpWindow->GetWindow()->GetWidth();
        mBaseY = 0;
        _MoveWindow(mBaseX, mBaseY);
    }
    if (auto* clock = VYRGetCachedCitySubsystemAs<cIVYR24HourClock>(kVYRSubsystem24HourClock))
        clock->SetDisplayMode(kControllerClockNoon);
    return true;
}

Sint32 cVYRTutorialController::SetTask(Uint32 tutorialId, Uint32 step)
{
    // Jumps to a step of a tutorial and answers that step, or -1 with nothing changed when the
    // step lies outside the range or no task is running. The system's own tutorial and step are
    // not written here, yet NextTask counts from them, so the caller has to keep them in line with
    // the jump.
    Sint64 base = 0;
    Sint64 limit = 0;
    if (!_Range(tutorialId, base, limit))
        return -1;
    const Sint64 index = Sint64{step} + base;
    cVYRTutorialTask* current = GetCurrentTask();
    if (index < 0 || index >= static_cast<Sint64>(mTasks.size()) || index >= limit || !current)
        return -1;
    _HideArrow();
    // The old task must end while mCurrent still points at it; StartCurrentTask then begins the
    // new one.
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
    // Done before the range is looked at, so the arrow is also gone when this was the last task.
    _HideArrow();
    Sint64 base = 0;
    Sint64 limit = 0;
    const bool range = _Range(mSystem.GetTutorialID(), base, limit);
    // With base 4 and limit 7, step 1 gives 6 and that task is played; step 2 gives 7, which
    // reaches the limit and ends the tutorial as completed. In that case the step is not raised,
    // and PostEndTutorial ends the current task.
    const Sint64 next = Sint64{mSystem.GetStep()} + base + 1;
    const Sint64 size = static_cast<Sint64>(mTasks.size());
    if (!range || next <= 0 || next >= size || next >= limit)
    {
        PostEndTutorial(true);
        return;
    }
    // Takes the tool of the finished task off the view, except after a highlight task, which
    // leaves the input control in place.
    if (cIVYRView3DWin* view = VYRGetCachedView3DWin();
        view && current->GetAction() != kControllerHighlight)
        view->PopInputControl(false);
    _StopFlashingMenu();
    current->EndTask();
    if (current->GetAction() == kControllerButton)
        _HideArrow();
    mSystem.IncrementStep();
    // Read back from the system after the increment, so index and stored step agree.
    mCurrent = Sint64{mSystem.GetStep()} + base;
    if (cVYRTutorialTask* task = GetCurrentTask())
    {
        SetHTMLText(task->GetInstructionText());
        if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
            view->SetZoom(task->GetZoomLevel());
        task->BeginTask();
        // Offsets count from the base point and not from where the window is now, so they do not
        // add up from task to task.
        _MoveWindow(_ControllerOffset(mBaseX, task->GetWindowOffsetX()),
                    _ControllerOffset(mBaseY, task->GetWindowOffsetY()));
    }
    // Posted so that the walk over the windows runs after the message or click that finished the
    // task has been dealt with.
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
    // The task is ended, but mCurrent is left where it is. The message carries 0 for a completed
    // tutorial and 1 for one broken off.
    if (cVYRTutorialTask* task = GetCurrentTask())
        task->EndTask();
    SendGameMessage(kVYRMessageTutorial_EndTutorial, completed ? 0 : 1);
}

void cVYRTutorialController::Detach()
{
    if (const cKWRefPtr<cIKWWin> view = _ControllerViewWindow())
    {
        // Gives back every button and menu item that the task's walk had disabled; without this
        // the city view would stay restricted after the tutorial.
        _ControllerVisits().clear();
        _ControllerWalk(view.get(), nullptr);
    }
    // Set before the rest is taken down, because self messages still in the queue would otherwise
    // act on windows that are gone.
    mbDetached = true;
    if (cVYRTutorialTask* task = GetCurrentTask())
        task->EndTask();
    if (mbRegistered)
        _RegisterMessages(false);
    if (mpWindow)
    {
        // The window holds its handler: letting go here ends the pair's hold on each other.
        cIKWWin* window = mpWindow->GetWindow();
        mpWindow->SetMsgHandler(nullptr);
        // The view is a child of the window destroyed next, so its reference is let go first.
        mpHTMLView.Reset();
        if (cIKWWinMgr* manager = window->GetWinMgr())
            manager->DestroyWindow(window);
        mpWindow.Reset();
    }
    mpQuitDialog.Reset();
    // This is a second reference to one of the two arrows destroyed below.
    mpShownArrow.Reset();
    for (cKWRefPtr<cIKWWin>* arrow : {&mpArrowA, &mpArrowB})
    {
        if (*arrow)
            if (cIKWWinMgr* manager = (*arrow)->GetWinMgr())
                manager->DestroyWindow(arrow->get());
        arrow->Reset();
    }
    // Blinking runs until it is told to stop, so a control highlighted by the last task has to be
    // switched off here.
    _StopHighlight();
    // A menu that outlives the tutorial must not flash on.
    _StopFlashingMenu();
    mbDispatchRunning = false;
}

void cVYRTutorialController::_HideArrow()
{
    if (mpShownArrow)
        mpShownArrow->Hide();
    mpShownArrow.Reset();
}

void cVYRTutorialController::_StopHighlight()
{
    // Nothing highlighted is fine: the blink helper passes over null.
    _ControllerBlink(mpHighlighted.get(), kControllerBlinkOff);
    mpHighlighted.Reset();
}

void cVYRTutorialController::_MoveWindow(Sint32 x, Sint32 y)
{
    if (mpWindow)
        mpWindow->GetWindow()->MoveTo(x, y);
}

void cVYRTutorialController::RefreshWindowStates()
{
    cVYRTutorialTask* task = GetCurrentTask();
    const cKWRefPtr<cIKWWin> root = _ControllerViewWindow();
    if (!task || !root)
        return;
    // The restrict walk disables all buttons but the targets, and the steps after it enable and
    // mark the one the player should use. The order matters, as the walk may have just disabled
    // that window.
    _ControllerVisits().clear();
    _ControllerWalk(root.get(), task);
    if (mbSkipNextHighlight)
    {
        // Set once by OnItemMenuShown, which has already chosen the menu item to flash. Marking
        // the task's window now would take highlight and arrow away from it. The walk above still
        // had to run.
        mbSkipNextHighlight = false;
        return;
    }
    const Sint32 action = task->GetAction();
    if (action == kControllerAction11 || action == kControllerFireOut ||
        action == kControllerPopulation)
    {
        // These three actions wait for something in the city, so no control is left blinking.
        _StopHighlight();
        return;
    }
    if (action == kControllerPointedWindow)
    {
        // The target guid serves as a window id here. The window gets an arrow but does not blink,
        // and an id not found leaves things as the walk set them.
        if (cIKWWin* window = root->FindWindowByID(task->GetTargetGuid()))
        {
            PostSelfMessage(kSelfPointAtWindow, 0, 0, 0, window);
            window->SetFlag(kKWWinFlagEnabled, true);
        }
        return;
    }
    cIKWWin* target = task->FindTargetWindow(root.get());
    if (!target)
        return;
    PostSelfMessage(kSelfPointAtWindow, 0, 0, 0, target);
    target->SetFlag(kKWWinFlagEnabled, true);
    // A target that is already blinking is left alone, so repeated refreshes do not restart it.
    if (target != mpHighlighted.get())
    {
        _StopHighlight();
        _ControllerBlink(target, kControllerBlinkOn);
        mpHighlighted = target;
    }
}

void cVYRTutorialController::PointArrowAt(Sint32 left, Sint32 top, Sint32 right, Sint32)
{
    // The old arrow goes even when the checks below decide that no new one is shown. Only a
    // pointed-window task, or a button task with extra data other than 0, gets an arrow.
    _HideArrow();
    const cVYRTutorialTask* task = GetCurrentTask();
    const bool points =
        task && (task->GetAction() == kControllerPointedWindow ||
                 (task->GetAction() == kControllerButton && task->GetExtraData() != 0));
    if (!mpArrowA || !mpArrowB || !points)
        return;
    KWRect screen;
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
        if (cIKWWin* root = manager->GetMainWindow())
            root->GetScreenArea(screen);
    // A target in the left half of the screen has the arrow on its right.
    const bool leftHalf = Sint64{left} + right < Sint64{screen.left} + screen.right;
    // Comparing the sums compares doubled centres without dividing. On a screen from 0 to 1023, a
    // target from 100 to 200 gives 300 against 1023 and takes arrow A at x 200; one from 800 to
    // 900 gives 1700 and takes arrow B, ending at x 800.
    cIKWWin* arrow = leftHalf ? mpArrowA.get() : mpArrowB.get();
    const Sint32 x = leftHalf ? right : left - arrow->GetWidth();
    // The arrow's lower edge meets the target's top, so the target itself stays uncovered.
    const Sint32 y = top - arrow->GetHeight();
    _ControllerBlink(arrow->FindWindowByID(leftHalf ? kArrowAButton : kArrowBButton),
                     kControllerBlinkOn);
    arrow->MoveTo(x, y);
    arrow->BringToFront();
    arrow->Show();
    mpShownArrow = arrow;
}

void cVYRTutorialController::PointArrowAtWindow(cIKWWin* window)
{
    if (!window)
        return;
    Sint32 left = 0;
    Sint32 top = 0;
    // The far corner is the last pixel inside: a width of 100 gives 99. Both corners start in the
    // window's own coordinates and are turned into screen ones.
    Sint32 right = window->GetWidth() - 1;
    Sint32 bottom = window->GetHeight() - 1;
    window->WindowToScreen(left, top);
    window->WindowToScreen(right, bottom);
    PointArrowAt(left, top, right, bottom);
}

void cVYRTutorialController::OnItemMenuShown(cIKWUnknown* shown)
{
    mbDragInRect = false;
    cKWRefPtr<IVYRWinButtonMenu> menu;
    if (!shown || !shown->QueryInterface(kVYRWinButtonMenuIID, menu.AsPPVoid()))
        return;
    cIKWWin* window = menu->GetWindow();
    // The same menu shown again keeps its highlight and its flashing.
    if (window == mpHighlighted.get())
        return;
    _StopHighlight();
    mpHighlighted = window;
    const cVYRTutorialTask* task = GetCurrentTask();
    const Uint32 id = task ? task->GetFirstTargetID() : 0;
    // Only one menu is remembered as flashing, so the earlier one must be stopped before the
    // posted message puts the new one in its place.
    _StopFlashingMenu();
    mbSkipNextHighlight = true;
    menu->SelectByID(id);
    // The 1 is the number of extra rounds through the message queue before the item flashes;
    // _OnSelfMessage counts it down.
    PostSelfMessage(kSelfFlashItem, id, 1, 0, menu.get());
}

void cVYRTutorialController::_StopFlashingMenu()
{
    if (!mpFlashingMenu)
        return;
    // A count of 0 for all items stops the flashing that was started with no practical end.
    mpFlashingMenu->FlashItem(kControllerAllItems, 0, kControllerFlashPeriod);
    mpFlashingMenu.Reset();
}

void cVYRTutorialController::OnCommand(Uint32 id)
{
    // Any command drops the mark of a press begun inside the task's rectangle, so the next press
    // is checked afresh.
    mbDragInRect = false;
    cVYRTutorialTask* task = GetCurrentTask();
    if (!mTasks.empty() && task && task->GetAction() == kControllerButton && task->IsTargetGuid(id))
        NextTask();
}

void cVYRTutorialController::OnZoningRefused(Uint32 code)
{
    cVYRTutorialTask* task = GetCurrentTask();
    // Refusals with another code, or during another kind of task, leave the text as it is.
    if (code == 1 && task && task->GetAction() == kControllerZoning)
        _TryAgain(true);
}

void cVYRTutorialController::_TryAgain(bool highlight)
{
    // The task stays current and can still be completed; only the text changes, and the area is
    // highlighted again if asked.
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return;
    if (highlight)
        task->HighlightArea();
    SetHTMLText(task->GetTryAgainText());
}

void cVYRTutorialController::SetHTMLText(const cIKWString& text)
{
    // Noted even when there is no HTML view. The legacy comments are applied after the text is
    // loaded and act on the tutorial window's own controls.
    mShownText = cPXString(text.ToChar());
    if (mpHTMLView)
        mpHTMLView->LoadText(text, cPXString(kHTMLViewBase));
    ApplyLegacyComments(text);
}

void cVYRTutorialController::ApplyLegacyComments(const cIKWString& text)
{
    if (!mpWindow)
        return;
    mLegacySettings = VYRParseLegacyComments(text.ToChar());
    cIKWWin* window = mpWindow->GetWindow();
    cIKWWin* current = nullptr;
    Uint32 comment = 0;
    // An id setting picks the window that the settings after it in the same comment act on. In
    // "legacy id=0x10 winflag_visible=no" window 0x10 is hidden; with the two words swapped the
    // flag would be skipped, as no window is chosen yet.
    for (const sVYRLegacySetting& setting : mLegacySettings)
    {
        if (setting.comment != comment)
            current = nullptr;
        comment = setting.comment;
        const char* key = setting.key.ToChar();
        // Only "yes" switches a flag on; any other value switches it off.
        const bool yes = std::strcmp(setting.value.ToChar(), "yes") == 0;
        if (std::strcmp(key, "id") == 0)
            current = window->FindWindowByID(PXHexToUint32(setting.value.ToChar()));
        else if (!current)
            continue;
        else if (std::strcmp(key, "winflag_visible") == 0)
            current->SetFlag(kKWWinFlagVisible, yes);
        else if (std::strcmp(key, "winflag_enabled") == 0)
            current->SetFlag(kKWWinFlagEnabled, yes);
        else if (std::strcmp(key, "href") == 0 && !setting.value.IsEmpty())
        {
            // The address travels with the button as an attached object, and OnButtonClicked reads
            // it back under the same key.
            const cKWRefPtr<cKWVariant> link(cKWVariant::Create());
            link->SetString(setting.value);
            current->SetAttachedObject(kLinkObjectKey, link.get());
        }
    }
}

bool cVYRTutorialController::OnButtonClicked(Uint32 buttonId)
{
    // Clicks count only while a task is running; after this check the answer is true even for a
    // button that does nothing.
    if (!GetCurrentTask())
        return false;
    switch (buttonId)
    {
        case kCloseButton:
            OpenQuitDialog();
            break;
        case kQuitLeaveButton:
        {
            // The modal run has to end before the tutorial is closed and the city left.
            _EndQuitDialog();
            GetCurrentTask()->EndTask();
            // Sent at once and not posted, so receivers learn of the end before the pause and the
            // exit below. The lines after it use no member of this controller, which matters if a
            // receiver detaches it meanwhile.
            SendGameMessageNow(kVYRMessageTutorial_EndTutorial, mbLastTask ? 0 : 1);
            if (auto* simulator =
                    VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator))
                simulator->Pause();
            if (cIVYRApp* app = VYRGetCachedApp())
                app->ExitToRegion(false);
            break;
        }
        case kQuitEndButton:
            _EndQuitDialog();
            // Ends the tutorial but stays in the city, so the end message can be posted.
            PostEndTutorial(mbLastTask);
            break;
        case kQuitCancelButton:
            _EndQuitDialog();
            break;
        default:
        {
            // A legacy comment may have given the button a link for the HTML view to open.
            cIKWWin* button = mpWindow ? mpWindow->GetWindow()->FindWindowByID(buttonId) : nullptr;
            cKWRefPtr<cIKWUnknown> object;
            cKWRefPtr<cKWVariant> link;
            cPXString address;
            if (button && mpHTMLView &&
                button->GetAttachedObject(kLinkObjectKey, object.AsOutParam()) && object &&
                object->QueryInterface(kKWVariantIID, link.AsPPVoid()) && link &&
                link->GetString(address) && !address.IsEmpty())
                mpHTMLView->FollowLink(address);
            break;
        }
    }
    return true;
}

void cVYRTutorialController::_EndQuitDialog()
{
    // Ends the modal run started in OpenQuitDialog. The dialog is hidden but kept, and the next
    // opening uses it again.
    if (!mpQuitDialog)
        return;
    if (cIKWWinMgr* manager = mpQuitDialog->GetWinMgr())
        manager->EndModal(mpQuitDialog.get(), kControllerModalEnd);
    mpQuitDialog->Hide();
}

void cVYRTutorialController::OpenQuitDialog()
{
    if (!mpWindow)
        return;
    cIKWWin* window = mpWindow->GetWindow();
    if (!mpQuitDialog)
    {
        mpQuitDialog.Attach(
            CreateWindowFromLayout(_ControllerLayout(kQuitLayout), window, kQuitID));
        if (!mpQuitDialog)
            return;
        mpQuitDialog->BringToFront();
        mpQuitDialog->MoveTo(kControllerQuitX, kControllerQuitY);
        // Dialog and buttons report to the tutorial window, so their clicks arrive in
        // OnWindowNotification like those of the window's own buttons. This is set up once, when
        // the dialog is first made.
        mpQuitDialog->SetNotifyTarget(window);
        for (const Uint32 id : {kQuitLeaveButton, kQuitCancelButton, kQuitEndButton})
            if (cIKWWin* button = mpQuitDialog->FindWindowByID(id))
                button->SetNotifyTarget(window);
        for (const Uint32 id : kControllerQuitTexts)
        {
            cKWRefPtr<cIKWWinTextEdit> text;
            if (mpQuitDialog->FindWindowByIDAs(id, kKWWinTextEditIID, text.AsPPVoid()))
                text->RemoveFlags(kControllerQuitTextFlag);
        }
    }
    // The choice made in the modal run may end the tutorial and let go of the dialog.
    const cKWRefPtr<cIKWWin> dialog = mpQuitDialog;
    dialog->Show();
    if (cIKWWinMgr* manager = dialog->GetWinMgr())
        manager->DoModal(dialog.get());
}

bool cVYRTutorialController::HandleMsg(cIKWWinGen* window, KWWinMsg* msg)
{
    return msg && OnWindowNotification(window, *msg);
}

bool cVYRTutorialController::OnWindowNotification(cIKWWinGen* window, const KWWinMsg& msg)
{
    // Answers true when the message is used up. Messages of other windows, or those coming after
    // Detach has let go of the window, are refused here.
    if (!mpWindow || window != mpWindow.get())
        return false;
    switch (msg.type)
    {
        case kKWWinMsgNotify:
            // For a notification, word 1 holds what happened and word 2 the button's id.
            return msg.word1 == kKWWinBtnMsgClicked &&
                   OnButtonClicked(static_cast<Uint32>(msg.word2));
        case kKWWinGenMsgAttached:
            if (cIKWWin* close = mpWindow->GetWindow()->FindWindowByID(kCloseButton))
                close->SetNotifyTarget(mpWindow->GetWindow());
            return false;
        case kLinkFollowedMsg:
        {
            // Word 2 carries a pointer to the link's text here, not a number.
            const auto* link = reinterpret_cast<const cIKWString*>(msg.word2);
            return !link || OnLinkFollowed(link->ToChar());
        }
        default:
            return false;
    }
}

bool cVYRTutorialController::OnLinkFollowed(const char* link)
{
    // False means the link has been dealt with here; true leaves it to the window.
    if (link && cPXString(link).IsEqual(cPXString(kVYRTutorialNextLink), false))
    {
        NextTask();
        return false;
    }
    // Any other link goes to the game's link handler; the window keeps the ones it does not take.
    return !(link && HandleVYRLink(cPXString(link)));
}

void cVYRTutorialController::PostSelfMessage(Uint32 kind, Uint32 word2, Uint32 word3, Uint32 word4,
                                             cIKWUnknown* object)
{
    // The message goes to this controller alone. Word 1 tells _OnSelfMessage the kind, and the
    // meaning of the other words and the object depends on it. Without a message server the
    // request is dropped.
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
    // True lets the pointer event go on to the city view, false holds it back. A press must fall
    // inside the task's rectangle, a drag begun there must stay inside, and a release is let
    // through.
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    if (!view)
        return false;
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    if (!view->PickWorldPoint(x, y, point, 0))
    {
        // The pointer is off the ground, so there is no cell to test. A release there must still
        // end the drag, or the next press outside the rectangle would pass.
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
        // Once a press has been accepted, another one before the release is accepted too, wherever
        // it falls.
        if (!mbDragInRect)
            mbDragInRect = inside;
        return mbDragInRect;
    }
    // For a zone drag begun inside the rectangle, each move outside is held back until the pointer
    // returns. A building task may move freely, as its final place is checked when the building is
    // inserted.
    if (phase == kPointerDrag)
        return mbDragInRect && task->GetAction() != kControllerBuilding ? inside : true;
    if (mbDragInRect)
    {
        mbDragInRect = false;
        // Nothing says how the city view reads a cell in its screen point, so it stays.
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
            // The watch ends by not posting itself again, so a dispatch that has ended or a change
            // of task stops it.
            if (!mbDispatchRunning || !task || task->GetAction() != kControllerFireOut)
                break;
            const cKWRefPtr<cIVYRFireDisasterManager> fires = VYRGetFireDisasterManager(
                VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
            // Polls by posting itself once more while a fire burns. Without a fire manager there
            // is no fire to wait for, and the task counts as done.
            if (fires && fires->GetBurningFireCount() > 0)
                PostSelfMessage(kSelfFireWatch);
            else
            {
                // Cleared before moving on, so the dispatch-end message that may follow does not
                // finish a second task.
                mbDispatchRunning = false;
                NextTask();
            }
            break;
        }
        case kSelfRefresh:
            RefreshWindowStates();
            break;
        case kSelfFlashItem:
        {
            if (message->GetData(3) != 0)
            {
                // Passes the same request round the queue with one round less: posted with 1, it
                // comes back with 0 and flashes then.
                PostSelfMessage(kSelfFlashItem, message->GetData(2), message->GetData(3) - 1,
                                message->GetData(4), message->GetObject(2));
                break;
            }
            cKWRefPtr<IVYRWinButtonMenu> menu;
            cIKWUnknown* object = message->GetObject(2);
            if (!object || !object->QueryInterface(kVYRWinButtonMenuIID, menu.AsPPVoid()))
                break;
            const Uint32 id = message->GetData(2);
            Sint32 x = 0;
            Sint32 y = 0;
            const bool placed = menu->GetItemAnchor(id, x, y);
            menu->FlashItem(id, kControllerFlashForever, kControllerFlashPeriod);
            mpFlashingMenu = menu;
            // The anchor is given as a rectangle without width, so the arrow points at that one
            // spot on either side of it.
            if (placed)
                PointArrowAt(x, y, x, y);
            break;
        }
        case kSelfPointAtWindow:
        {
            cKWRefPtr<cIKWWin> window;
            if (cIKWUnknown* object = message->GetObject(2))
                object->QueryInterface(kKWWinIID, window.AsPPVoid());
            PointArrowAtWindow(window.get());
            break;
        }
        default:
            break;
    }
}

void cVYRTutorialController::_OnInsertOccupant(cIKWMessage* message)
{
    // Compares something newly placed with what the task asks for. Things of the wrong kind are
    // passed over in silence; the right kind in the wrong place brings the try-again text.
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
        // For a line task the extra data names the network. Pieces of other networks are ignored.
        const Uint8 type = static_cast<Uint8>(task->GetExtraData());
        if (!piece->CarriesNetworkType(type))
            return;
        // A piece must connect on two opposite sides along the line: 1 and 3 for a vertical task,
        // 0 and 2 otherwise. If either is missing, CoverCell is not called at all and the cell
        // does not count.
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
        // The lot is found from the cell under the building's position. Its cells must equal the
        // task's rectangle exactly; a lot that is not found counts as wrong.
        auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
        cIVYRLot* lot = lots ? lots->GetLot(x, z, false) : nullptr;
        KWRect lotRect;
        if (lot)
            lot->GetCellRect(lotRect.left, lotRect.top, lotRect.right, lotRect.bottom);
        if (lot && KWRectEquals(lotRect, task->GetRect()))
        {
            // Returns at once, because NextTask has replaced the current task and the demolition
            // below is meant for misplaced buildings only.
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
    // Without a city or a dispatch record the place is unknown, and this is handled like a
    // dispatch sent outside the rectangle.
    if (known)
        city->WorldToCell(record.target[0], record.target[2], x, z);
    if (known && KWRectContainsPoint(task->GetRect(), x, z))
    {
        // The flag has to be set before the watch is handled, and the watch is posted before the
        // step. It is handled later, when a fire-out task that follows has already become current.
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
    // Handled before the task is looked up, since each kind of self message checks for itself
    // whether it needs a task.
    if (message->GetType() == kVYRTutorialSelfMessageType)
    {
        _OnSelfMessage(message);
        return true;
    }
    cVYRTutorialTask* task = GetCurrentTask();
    if (!task)
        return true;
    // Taken once, on arrival. The cases below test this action even if NextTask has changed the
    // current task by then.
    const Sint32 action = task->GetAction();
    switch (message->GetType())
    {
        case kVYRMessageZoningChange:
        {
            const Uint32 zone = message->GetData(3);
            if (action != kControllerZoning || zone == 0)
                break;
            // The whole zoned area must lie within the task's rectangle and its zone must equal
            // the task's extra data. A change to zone 0 was already passed over above.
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
                // Moves on if the fire-out task is still waiting. Clearing the flag afterwards
                // also stops a watch message that is still queued.
                if (action == kControllerFireOut)
                    NextTask();
                mbDispatchRunning = false;
            }
            break;
        case kVYRMessageZurNewMonth:
        {
            auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                kVYRSubsystemResidentialSimulator);
            // The population must exceed the goal: extra data of 500 needs at least 501, checked
            // once each month.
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
            // A lot that reaches the wanted state finishes the task only if its cells match the
            // rectangle exactly; one elsewhere brings the try-again text.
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
