/*
 * Lets scripts operate the user interface. DoCommand reads the words of a command, finds the
 * window they name with _FindTargetWindow and acts on it through the window manager, or plays
 * input through MoveCursorTo and GenerateInputEvent. OnRegister has to come first, since it
 * fetches the services and the root window that the commands use. The cursor code depends on the
 * depth kept by SetUserInputEnabled: above 0, moves are sent as messages and their last point is
 * remembered, while at 0 the platform's cursor itself is moved. Several commands let the game run
 * while they wait, so they watch for its quit.
 */
#include "gameui/commands/cVYRWinAutomationCommands.h"

#include "app/VYRGameHelpers.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "gfx/platform/KWInputModifiers.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cKWKeyboardMessage.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "platform/PXPlatformInputState.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/PXClock.h"
#include "util/PXText.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <thread>

namespace
{

constexpr Uint32 kAutoMoveCursorToPosition = 0x0ba11ef8;
constexpr Uint32 kAutoMoveCursorToWindow = 0x4ba12ce5;
constexpr Uint32 kAutoIsWindowPresent = 0xaba12ce8;
constexpr Uint32 kAutoWaitForWindow = 0x4ba6c540;
constexpr Uint32 kAutoCreateWindow = 0xabb17c0e;
constexpr Uint32 kAutoMoveWindow = 0x4bb151b8;
constexpr Uint32 kAutoShowWindow = 0xabb151c8;
constexpr Uint32 kAutoDestroyWindow = 0xebb151d7;
constexpr Uint32 kAutoEnableUserInput = 0x4ba12cee;
constexpr Uint32 kAutoGenerateInputEvent = 0x8ba12cf2;
constexpr Uint32 kAutoClickButton = 0xcba12cfa;
constexpr Uint32 kAutoSetWindowText = 0xeba12cfd;
constexpr Uint32 kAutoSelectListboxItem = 0x2ba12da6;
constexpr Uint32 kAutoMessageBox = 0x8ba12d0f;

// The base class keeps a span over this array and reads it again when unregistering, so the array
// has to live as long as the set does.
const KWCommandRecord kAutomationCommands[] = {
    {kAutoMoveCursorToPosition, "KWWinMoveCursorToPosition", "x:int y:int speed:float? wait:bool?"},
    {kAutoMoveCursorToWindow, "KWWinMoveCursorToWindow",
     "window:uint parent:uint speed:float? wait:bool?"},
    {kAutoIsWindowPresent, "KWWinIsWindowPresent", "window:uint parent:uint"},
    {kAutoWaitForWindow, "KWWinWaitForWindow", "window:uint parent:uint wait:bool?"},
    {kAutoCreateWindow, "KWWinCreateWindow",
     "window:uint parent:uint layout:uint option:word? option:word?"},
    {kAutoMoveWindow, "KWWinMoveWindow", "window:uint parent:uint x:int y:int"},
    {kAutoShowWindow, "KWWinShowWindow", "window:uint parent:uint show:bool"},
    {kAutoDestroyWindow, "KWWinDestroyWindow", "window:uint parent:uint"},
    {kAutoEnableUserInput, "KWWinEnableUserInput", "enable:bool device:word? device:word?"},
    {kAutoGenerateInputEvent, "KWWinGenerateInputEvent",
     "kind:word action:word code:int|word code2:int|word? modifier:word? modifier:word? "
     "modifier:word?"},
    {kAutoClickButton, "KWWinClickButton", "window:uint parent:uint"},
    {kAutoSetWindowText, "KWWinSetWindowText", "window:uint parent:uint text:text"},
    {kAutoSelectListboxItem, "KWWinSelectListboxItem",
     "window:uint parent:uint index:int index2:int?"},
    {kAutoMessageBox, "KWWinMessageBox", "text:text caption:text type:uint? flag:bool?"},
};

// MoveCursorTo pauses for the first time between two steps; KWWinWaitForWindow looks for its
// window again after the second.
constexpr Uint32 kAutoStepWaitMs = 50;
constexpr Uint32 kAutoWindowPollMs = 100;

// A decimal or hexadecimal number of at most 32 bits; none beyond.
bool _AutoParseNumber(std::string_view digits, Uint32 base, Uint32& out)
{
    // The sum is kept in 64 bits and checked after each digit, so it cannot wrap before the test:
    // 4294967295 is accepted and 4294967296 refused.
    Uint64 value = 0;
    for (const char c : digits)
    {
        Uint32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<Uint32>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<Uint32>(c - 'a' + 10);
        else
            break;
        value = value * base + digit;
        if (value > std::numeric_limits<Uint32>::max())
            return false;
    }
    // Reading stops at the first character that is no digit of the base, so "0x1bz" gives 0x1b,
    // and text without a leading digit gives 0 and still succeeds. Hexadecimal letters must be
    // lower case already, which KeyNameToCode sees to.
    out = static_cast<Uint32>(value);
    return true;
}

bool _AutoAllDigits(std::string_view text)
{
    // Empty text passes, so an empty key name is read as the number 0, which means no key.
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string_view _AutoTrim(std::string_view text)
{
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // bytes of UTF-8 text. The result is a view into the caller's characters and must not outlive
    // them.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

cVYRWinAutomationCommands::cVYRWinAutomationCommands() : cVYRScriptCommandSet(kAutomationCommands)
{
}

void cVYRWinAutomationCommands::OnRegister()
{
    // A service that is not there leaves its pointer null, and registration goes on; the commands
    // test the pointers they need. The main window is taken once, here, so one that appears later
    // is not noticed until the set is registered again.
    KWGetSystemService(kKWWinMgrDefaultSysServiceID, kKWWinMgrIID, mpWindowManager);
    if (mpWindowManager)
        mpRootWindow = mpWindowManager->GetMainWindow();
    KWGetSystemService(kKWCanvas_SystemServiceID, kKWCanvasIID, mpCanvas);
    GetMessageServer(mpInputTarget);
}

void cVYRWinAutomationCommands::OnUnregister()
{
    mpWindowManager.Reset();
    mpRootWindow.Reset();
    mpCanvas.Reset();
    mpInputTarget.Reset();
}

cIKWWin* cVYRWinAutomationCommands::_FindTargetWindow(const cKWCommandParameters* input) const
{
    if (!mpRootWindow)
        return nullptr;
    // Window commands share this layout: the window's id at key 0 and its parent's id at key 1. A
    // parent id of 0 stands for the root window.
    const Uint32 id = ArgUint32(input, 0);
    const Uint32 parentId = ArgUint32(input, 1);
    cIKWWin* parent = mpRootWindow.get();
    if (parentId != 0)
    {
        parent = mpRootWindow->FindWindowByID(parentId);
        // The root window is chosen with parent id 0, not with its own id; naming it by its id
        // makes the lookup fail.
        if (parent == mpRootWindow.get())
            parent = nullptr;
    }
    if (!parent)
        return nullptr;
    cIKWWin* window = parent->FindWindowByID(id);
    // The parent itself is not one of its windows.
    return window == parent ? nullptr : window;
}

void cVYRWinAutomationCommands::DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                                          cKWCommandParameters* output)
{
    // Handlers start from done and change the result when something fails or is left unfinished.
    // The handlers for creating a window and for selecting an item start from failed instead, so
    // that their early exits need no code of their own.
    Sint32 result = kResultDone;
    cPXString text;
    switch (commandId)
    {
        case kAutoMoveCursorToPosition:
            result = MoveCursorTo(ArgSint32(input, 0), ArgSint32(input, 1), ArgFloat32(input, 2),
                                  ArgBool(input, 3));
            break;
        case kAutoMoveCursorToWindow:
            if (cIKWWin* window = _FindTargetWindow(input))
            {
                // The centre is computed in the window's own coordinates and then converted,
                // because the cursor moves in screen coordinates. A window 200 wide and 40 high
                // gives (100, 20) before the conversion.
                Sint32 x = window->GetWidth() / 2;
                Sint32 y = window->GetHeight() / 2;
                window->WindowToScreen(x, y);
                MoveCursorTo(x, y, ArgFloat32(input, 2), ArgBool(input, 3));
            }
            else
                result = kResultFailed;
            break;
        case kAutoIsWindowPresent:
            result = _FindTargetWindow(input) ? kResultDone : kResultFailed;
            break;
        case kAutoWaitForWindow:
            // The game keeps running inside each delay; its quit ends the wait.
            while (!_FindTargetWindow(input) && ArgBool(input, 2) &&
                   VYRModalWait(kAutoWindowPollMs, true))
            {
            }
            // The window is looked up again rather than assumed, since the loop also ends without
            // a wait flag or when the delay is cut short. Not finished, unlike failed, tells the
            // script that it may ask again.
            result = _FindTargetWindow(input) ? kResultDone : kResultNotFinished;
            break;
        case kAutoCreateWindow:
        {
            result = kResultFailed;
            cIKWWin* parent = mpRootWindow.get();
            // A parent id of 0, or none given, puts the new window under the root window. An id
            // that is not found fails the command rather than falling back to the root.
            if (parent && ArgUint32(input, 1) != 0)
                parent = mpRootWindow->FindWindowByID(ArgUint32(input, 1));
            if (!parent)
                break;
            cKWRefPtr<cIKWWin> window;
            // Attach adopts the returned reference, which keeps the window object alive through
            // the modal loop and the destruction below.
            window.Attach(CreateWindowFromLayout(
                cKWPersistResourceKey(0, kKWWinLayoutResourceType, ArgUint32(input, 2)), parent,
                ArgUint32(input, 0)));
            if (!window)
                break;
            Sint32 modal = 0;
            // The option words may stand in either order, as the search covers all arguments.
            // Without "Modal" the window stays open, the command returns at once and the value at
            // key 0 is 0.
            if (ArgIs(input, kAnyArgument, "Modal") && mpWindowManager)
            {
                // Read before the modal loop, because the helper called after it needs the state
                // from before the wait. The message box below follows the same order.
                const bool quitting = VYRGameIsQuitting();
                modal = mpWindowManager->DoModal(window.get());
                VYRQuitCutsScriptWait(quitting);
                if (!ArgIs(input, kAnyArgument, "NoDestroy"))
                    mpWindowManager->DestroyWindow(window.get());
            }
            if (output)
                output->SetValue(0, cKWVariant(modal));
            result = kResultDone;
            break;
        }
        case kAutoMoveWindow:
            if (cIKWWin* window = _FindTargetWindow(input))
                window->MoveTo(ArgSint32(input, 2), ArgSint32(input, 3));
            else
                result = kResultFailed;
            break;
        case kAutoShowWindow:
            if (cIKWWin* window = _FindTargetWindow(input))
                ArgBool(input, 2) ? window->Show() : window->Hide();
            else
                result = kResultFailed;
            break;
        case kAutoDestroyWindow:
        {
            cIKWWin* window = _FindTargetWindow(input);
            if (!window || !mpWindowManager)
                result = kResultFailed;
            else
                mpWindowManager->DestroyWindow(window);
            break;
        }
        case kAutoEnableUserInput:
        {
            // The device words may come in either order at keys 1 and 2. With neither word
            // recognised, both flags are false and SetUserInputEnabled does nothing.
            const auto device = [input](const char* word)
            { return ArgIs(input, 1, word) || ArgIs(input, 2, word); };
            SetUserInputEnabled(ArgBool(input, 0), device("keyboard"),
                                device("cursor") || device("mouse"));
            break;
        }
        case kAutoGenerateInputEvent:
        {
            const char* const kinds[] = {"key", "cursorKey", "char", "cursorMove", "cursorWheel"};
            const char* const actions[] = {"stroke", "up", "down", "move"};
            Uint32 kind = kKindNone;
            Uint32 action = kActionNone;
            // The position in the array plus one becomes the constant, so both arrays must keep
            // the order of the kind and action constants. A word that matches nothing leaves the
            // value at none, and an event of no kind sends nothing.
            for (Uint32 i = 0; i < std::size(kinds) && kind == kKindNone; ++i)
                if (ArgIs(input, 0, kinds[i]))
                    kind = i + 1;
            for (Uint32 i = 0; i < std::size(actions) && action == kActionNone; ++i)
                if (ArgIs(input, 1, actions[i]))
                    action = i + 1;
            const bool keyed = kind == kKindKey || kind == kKindCursorKey || kind == kKindChar;
            cPXString word;
            // The key may be given as a number or as a name. A number that reads as nonzero is
            // used as it is; a word such as "enter" reads as 0 and goes to KeyNameToCode, which
            // gives 0x0d.
            Sint32 code = ArgSint32(input, 2);
            if (keyed && code == 0)
            {
                ArgText(input, 2, word);
                code = static_cast<Sint32>(KeyNameToCode(word.ToChar()));
            }
            Sint32 code2 = 0;
            if (keyed)
            {
                // ArgText empties the word when the argument is missing, so code2 becomes 0 and a
                // key stroke works out its character from the key code.
                ArgText(input, 3, word);
                code2 = static_cast<Sint32>(KeyNameToCode(word.ToChar()));
            }
            else if (kind == kKindCursorMove)
                code2 = ArgSint32(input, 3);
            Uint32 mask = 0;
            for (Uint32 key = 4; key <= 6; ++key)
            {
                ArgText(input, key, word);
                // Modifiers are known by their first three letters in any case, so "Control" and
                // "con" both set the control bit. Up to three can be combined, and unknown or
                // missing words add nothing.
                std::string lower(word.ToChar());
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (lower.rfind("con", 0) == 0)
                    mask |= kMaskControl;
                else if (lower.rfind("shi", 0) == 0)
                    mask |= kMaskShift;
                else if (lower.rfind("alt", 0) == 0)
                    mask |= kMaskAlt;
            }
            GenerateInputEvent(kind, action, code, code2, mask);
            break;
        }
        case kAutoClickButton:
        {
            cIKWWin* window = _FindTargetWindow(input);
            cKWRefPtr<cIKWWinBtn> button;
            // The interface is asked for just to make sure that the window is a button; the click
            // itself goes to the window as messages.
            if (!window || !mpWindowManager ||
                !window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()))
            {
                result = kResultFailed;
                break;
            }
            const Uint32 x = static_cast<Uint32>(window->GetWidth() / 2);
            const Uint32 y = static_cast<Uint32>(window->GetHeight() / 2);
            // Down and then up at the button's centre, in its own coordinates. The messages go
            // straight to the window, so neither the cursor's place nor the state of user input
            // matters.
            mpWindowManager->SendWinMsgRecord(window, {kKWWinMsgLButtonDown, x, y, 0});
            mpWindowManager->SendWinMsgRecord(window, {kKWWinMsgLButtonUp, x, y, 0});
            break;
        }
        case kAutoSetWindowText:
            if (cIKWWin* window = _FindTargetWindow(input))
            {
                ArgText(input, 2, text);
                window->SetCaption(text);
            }
            else
                result = kResultFailed;
            break;
        case kAutoSelectListboxItem:
        {
            result = kResultFailed;
            cIKWWin* window = _FindTargetWindow(input);
            cKWRefPtr<cIKWWinListBox> list;
            cKWRefPtr<cIKWWinGrid> grid;
            // A list box is tried before a grid. The grid gets its two indices in reverse order of
            // the command: the argument at key 3 first, then the one at key 2. A missing second
            // index reads as 0.
            if (window && window->QueryInterface(kKWWinListBoxIID, list.AsPPVoid()))
            {
                list->SetSelection(ArgSint32(input, 2), true);
                result = kResultDone;
            }
            else if (window && window->QueryInterface(kKWWinGridIID, grid.AsPPVoid()))
            {
                grid->SelectOnly(ArgSint32(input, 3), ArgSint32(input, 2));
                result = kResultDone;
            }
            break;
        }
        case kAutoMessageBox:
            if (mpWindowManager)
            {
                cPXString caption;
                ArgText(input, 0, text);
                ArgText(input, 1, caption);
                // The window manager's message box takes the style alone; argument 3 is not used.
                const bool quitting = VYRGameIsQuitting();
                mpWindowManager->MessageBox(text, caption, ArgUint32(input, 2));
                VYRQuitCutsScriptWait(quitting);
            }
            break;
        default:
            return;
    }
    // A finished command leaves the result code in the output set untouched.
    if (result != kResultDone)
        SetResult(output, result);
}

// The cursor

void cVYRWinAutomationCommands::_CursorPoint(Sint32& x, Sint32& y) const
{
    // The canvas hears only real input: while synthetic input plays, the cursor is where the
    // last synthetic move put it.
    if (mInputEnableDepth > 0 && mbSyntheticPoint)
    {
        x = mSyntheticX;
        y = mSyntheticY;
        return;
    }
    // Used while the player's input is on, and also after it was switched off until the first
    // synthetic move. Without a canvas the cursor counts as being at (0, 0).
    x = mpCanvas ? mpCanvas->GetMouseX() : 0;
    y = mpCanvas ? mpCanvas->GetMouseY() : 0;
}

Sint32 cVYRWinAutomationCommands::MoveCursorTo(Sint32 x, Sint32 y, Float32 speed, bool wait)
{
    // A speed that is not a number counts as too slow.
    if (!(speed >= kMinimumSpeed))
        speed = kMinimumSpeed;
    // The timer is a member and keeps running between calls. A script that calls without waiting
    // thus builds up travel time from one call to the next.
    if (!mMoveTimer.IsRunning())
        mMoveTimer.Resume();
    const bool quitting = VYRGameIsQuitting();
    Sint32 cx = 0, cy = 0;
    _CursorPoint(cx, cy);
    Float64 lastDistance = std::numeric_limits<Float64>::max();
    for (;;)
    {
        // The distance due is the elapsed time times the speed, divided by 1000: 50 at speed 500
        // gives 25. From (0, 0) to (30, 40), a distance of 50, such a step leads to (15, 20); the
        // next one covers the remaining 25 and ends the loop.
        const Float64 step = static_cast<Float64>(mMoveTimer.GetElapsed()) * speed * 0.001;
        // Shorter steps are left to build up. Points are cut to whole numbers, and a step of 2
        // moves the longer axis by at least 1.4, so the cut cannot hold the cursor in place.
        if (step >= 2.0)
        {
            mMoveTimer.Start();
            // In 64 bits: the squares of far targets overflow 32.
            const Sint64 dx = static_cast<Sint64>(x) - cx;
            const Sint64 dy = static_cast<Sint64>(y) - cy;
            const Float64 distance = std::sqrt(static_cast<Float64>(dx * dx + dy * dy));
            lastDistance = distance;
            // Also catches a distance of 0, which would otherwise be a divisor below.
            if (step >= distance)
                break;
            // The canvas hears no input while the loop waits: the next step starts from the
            // point this one set.
            cx = static_cast<Sint32>(cx + static_cast<Float64>(dx) * step / distance);
            cy = static_cast<Sint32>(cy + static_cast<Float64>(dy) * step / distance);
            _SetCursorPosition(cx, cy);
        }
        // Without the wait flag a call makes at most one step and reports that it is not finished;
        // the script repeats the command until it reports done.
        if (!wait)
            return kResultNotFinished;
        _WaitStep();
        // However far the target, the game's quit ends the move where it stands.
        if (VYRQuitCutsScriptWait(quitting))
            return kResultNotFinished;
        if (!(lastDistance > 1.0))
            break;
    }
    // The last jump goes to the exact target, so rounding in the steps before it does not add up.
    // Stopping the timer makes the next move begin its timing anew.
    _SetCursorPosition(x, y);
    mMoveTimer.Stop();
    return kResultDone;
}

void cVYRWinAutomationCommands::_WaitStep()
{
    // While scripted input plays the game goes on drawing its frames, so the cursor it draws is
    // seen to travel with the moves; the player's input is off, so nothing of it comes between.
    cKWFrameWork* frames = mInputEnableDepth > 0 ? KWFrameWork() : nullptr;
    // The loop yields instead of sleeping, so frames can be drawn throughout. Game code runs
    // inside IdlePass, so state read before this call may have changed after it; a single long
    // frame can also stretch the wait.
    const Uint32 start = PXTickCount();
    while (PXTickCount() - start < kAutoStepWaitMs)
    {
        if (frames)
            frames->IdlePass();
        std::this_thread::yield();
    }
}

void cVYRWinAutomationCommands::_SetCursorPosition(Sint32 x, Sint32 y)
{
    // The player's devices are off at this depth, so the move is sent as a message and its point
    // is kept for _CursorPoint.
    if (mInputEnableDepth > 0)
    {
        mbSyntheticPoint = true;
        mSyntheticX = x;
        mSyntheticY = y;
        // A move with the synthetic button held says so, as a real one does: a drag that sees
        // the button up ends.
        _SendMouse(kKWWinMsgMouseMove, x, y, mbSyntheticButtonDown ? kKWModifierLeftButton : 0, 0);
    }
    else
        PXPlatformWarpCursorInWindow(x, y);
}

// With the system cursor hidden the graphics system draws the cursor into its frames itself, so
// the replayed pointer stays in sight and in the pictures taken while scripted input plays.
void cVYRWinAutomationCommands::_SetGraphicsCursorHidden(bool hidden)
{
    cKWRefPtr<cIKWGraphicDriverHost> graphics;
    if (KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicDriverHostIID, graphics))
        graphics->HideSystemCursor(hidden);
}

void cVYRWinAutomationCommands::SetUserInputEnabled(bool enable, bool keyboard, bool pointer)
{
    // With no device named, the depth stays as it is, so such a call needs no counterpart.
    if (!keyboard && !pointer)
        return;
    const Uint32 devices =
        (keyboard ? kKWCanvasInputKeyboard : 0) | (pointer ? kKWCanvasInputMouse : 0);
    // The scripted drag switches the devices off before it plays its input.
    if (!enable)
    {
        // Calls nest, and the outermost pair alone switches anything: after two disabling calls
        // the first enabling one just lowers the depth to 1 and the second gives the input back.
        // The devices named by inner calls are not used.
        if (++mInputEnableDepth != 1)
            return;
        if (mpCanvas)
            mpCanvas->EnableInput(devices, enable);
        _SetGraphicsCursorHidden(true);
        PXPlatformShowCursorCounted(false);
        return;
    }
    // An enabling call without an earlier disabling one is ignored, so the depth never falls below
    // 0 and the platform's cursor is shown once for each time it was hidden.
    if (mInputEnableDepth < 1 || --mInputEnableDepth != 0)
        return;
    // Forgotten here so that the next scripted run starts from the real cursor with the button up,
    // even if a script left the button held.
    mbSyntheticPoint = false;
    mbSyntheticButtonDown = false;
    if (mpCanvas)
        mpCanvas->EnableInput(devices, enable);
    _SetGraphicsCursorHidden(false);
    PXPlatformShowCursorCounted(true);
}

// Synthetic input

void cVYRWinAutomationCommands::_SendKey(Uint32 type, Sint32 code, Uint32 mask)
{
    cKWRefPtr<cKWKeyboardMessage> message(new (std::nothrow) cKWKeyboardMessage());
    // With no message server or no memory the event is dropped, and the caller is not told.
    if (!message || !mpInputTarget)
        return;
    message->Set(type, code, mask, 1);
    mpInputTarget->Send(message.get());
}

void cVYRWinAutomationCommands::_SendMouse(Uint32 type, Sint32 x, Sint32 y, Uint32 mask,
                                           Sint32 extra)
{
    cKWRefPtr<cKWMouseMessage> message(new (std::nothrow) cKWMouseMessage());
    if (!message || !mpInputTarget)
        return;
    const KWPoint point{x, y};
    message->Set(type, &point, mask, extra);
    mpInputTarget->Send(message.get());
}

void cVYRWinAutomationCommands::_SendChar(Sint32 unit, Uint32 mask)
{
    const Uint16 utf16 = static_cast<Uint16>(unit & 0xffff);
    // A lone surrogate is no character: nothing invalid reaches a window.
    if (utf16 >= 0xd800 && utf16 <= 0xdfff)
        return;
    cPXString bytes;
    // The character is sent as its UTF-8 bytes, one message for each, with the byte's sign kept:
    // 0xe9 becomes 0xc3 and 0xa9, sent as -61 and -87. A receiver has to put the bytes together
    // again.
    PXTextToUTF8(&utf16, 1, kPXEncodingUTF16, bytes);
    for (const char byte : std::string(bytes.ToChar()))
        _SendKey(kKWWinMsgChar, static_cast<Sint32>(static_cast<signed char>(byte)), mask);
}

void cVYRWinAutomationCommands::GenerateInputEvent(Uint32 kind, Uint32 action, Sint32 code,
                                                   Sint32 code2, Uint32 mask)
{
    Sint32 x = 0, y = 0;
    switch (kind)
    {
        case kKindKey:
            if (action == kActionStroke)
            {
                // A stroke is played as a real key press: key down, character, key up. Key 0x41
                // without shift sends down 0x41, character 0x61 and up 0x41; with shift the
                // character is 0x41.
                GenerateInputEvent(kKindKey, kActionDown, code, 0, mask);
                Sint32 ch = code2;
                // Without a character of its own, the stroke uses the key code, in lower case
                // unless shift is held. Just the low byte goes through tolower, which takes values
                // in the range of an unsigned char; the higher bits are put back unchanged.
                if (ch == 0)
                    ch = (mask & kMaskShift) ? code : std::tolower(code & 0xff) | (code & ~0xff);
                GenerateInputEvent(kKindChar, kActionStroke, ch, 0, mask);
                GenerateInputEvent(kKindKey, kActionUp, code, 0, mask);
            }
            else if (action == kActionDown || action == kActionUp)
                _SendKey(action == kActionDown ? kKWWinMsgKeyDown : kKWWinMsgKeyUp, code, mask);
            break;
        case kKindCursorKey:
            if (action == kActionStroke)
            {
                GenerateInputEvent(kKindCursorKey, kActionDown, code, code2, mask);
                GenerateInputEvent(kKindCursorKey, kActionUp, code, code2, mask);
            }
            else if (action == kActionDown || action == kActionUp)
            {
                // Left-button messages whatever button the code names.
                _CursorPoint(x, y);
                // Remembered so that the moves between down and up carry the left button, which
                // makes down, move, up work as a drag.
                mbSyntheticButtonDown = action == kActionDown;
                _SendMouse(action == kActionDown ? kKWWinMsgLButtonDown : kKWWinMsgLButtonUp, x, y,
                           mask, 0);
            }
            break;
        case kKindChar:
            _SendChar(code, mask);
            break;
        case kKindCursorMove:
            _SetCursorPosition(code, code2);
            break;
        case kKindCursorWheel:
            _CursorPoint(x, y);
            // The wheel event happens at the current cursor point, and the code travels as the
            // message's extra value.
            _SendMouse(kKWWinMsgMouseWheel, x, y, mask, code);
            break;
        default:
            break;
    }
}

// Key names

Uint32 cVYRWinAutomationCommands::KeyNameToCode(std::string_view name)
{
    // The forms are tried in a fixed order: single letter, hexadecimal, decimal, name,
    // punctuation, function key, number pad. A name that fits none of them gives 0.
    std::string text(_AutoTrim(name));
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view t(text);
    Uint32 number = 0;
    // Letters give their upper-case code, so "a" and "A" both become 0x41. The test for a single
    // character keeps "f" a letter, while "f5" goes on to the function keys.
    if (t.size() == 1 && t[0] >= 'a' && t[0] <= 'z')
        return static_cast<Uint32>(t[0] - 'a' + 'A');
    if (t.size() >= 2 && t.substr(0, 2) == "0x")
        return _AutoParseNumber(t.substr(2), 16, number) ? number : 0;
    if (_AutoAllDigits(t))
        return _AutoParseNumber(t, 10, number) ? number : 0;
    static const struct
    {
        const char* name;
        Uint32 code;
    } kNames[] = {
        {"numlock", 0x90},     {"capslock", 0x14}, {"scrolllock", 0x91}, {"back", 0x08},
        {"tab", 0x09},         {"return", 0x0d},   {"enter", 0x0d},      {"pause", 0x13},
        {"break", 0x03},       {"cancel", 0x03},   {"esc", 0x1b},        {"space", 0x20},
        {"pageup", 0x21},      {"pagedown", 0x22}, {"end", 0x23},        {"home", 0x24},
        {"left", 0x25},        {"up", 0x26},       {"right", 0x27},      {"down", 0x28},
        {"printscreen", 0x2c}, {"insert", 0x2d},   {"delete", 0x2e},     {"help", 0x2f},
    };
    // A name matches anywhere in the text and the first entry wins, so the order of the table
    // matters. "pageup" has to precede "up", and "back" has to precede "space", or "backspace"
    // would become a blank. "numpad enter" also ends here, with 0x0d.
    for (const auto& entry : kNames)
        if (t.find(entry.name) != std::string_view::npos)
            return entry.code;
    static const struct
    {
        char plain, shifted;
        Uint32 code;
    } kPunctuation[] = {
        {'`', '~', 0xc0}, {'-', '_', 0xbd},  {'=', '+', 0xbb}, {'[', '{', 0xdb},
        {']', '}', 0xdd}, {'\\', '|', 0xdc}, {';', ':', 0xba}, {'\'', '"', 0xde},
        {',', '<', 0xbc}, {'.', '>', 0xbe},  {'/', '?', 0xbf},
    };
    if (!t.empty())
        for (const auto& entry : kPunctuation)
            if (t[0] == entry.plain || t[0] == entry.shifted)
                return entry.code;
    if (t.size() >= 2 && t[0] == 'f' && t[1] >= '0' && t[1] <= '9')
    {
        // The limit keeps the addition below from wrapping past 32 bits. "f1" gives 0x70 and "f12"
        // gives 0x7b.
        if (!_AutoParseNumber(t.substr(1), 10, number) || number > 0xffffffffu - 0x6f)
            return 0;
        return 0x6f + number;
    }
    if (t.find("numpad") != std::string_view::npos)
    {
        const std::string_view rest = _AutoTrim(t.size() > 6 ? t.substr(6) : std::string_view());
        if (rest.empty())
            return 0;
        if (rest[0] >= '0' && rest[0] <= '9')
            return _AutoParseNumber(rest, 10, number) ? number : 0;
        const struct
        {
            char sign;
            Uint32 code;
        } kSigns[] = {{'*', 0x6a}, {'+', 0x6b}, {'-', 0x6d}, {'.', 0x6e}, {'/', 0x6f}};
        // The number pad's signs have codes apart from the main keys: "numpad +" gives 0x6b, where
        // a plain "+" gives 0xbb.
        for (const auto& sign : kSigns)
            if (rest.find(sign.sign) != std::string_view::npos)
                return sign.code;
    }
    return 0;
}
