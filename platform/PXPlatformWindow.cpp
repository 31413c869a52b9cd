/*
 * Puts an interface of window classes, procedures and messages over SDL. Events from the message
 * pump reach _DispatchWindowEvent, which finds the window by its SDL id, lets _TranslateEvent fill
 * a message and calls the window's procedure; calls such as PXSetWindowRect send messages directly
 * before they return. Posted messages and timers travel through SDL's queue as one registered user
 * event type, so they need the pump running. The maps and globals have no lock; the timer callback
 * runs on another thread and therefore carries ids instead of a window pointer.
 */
#include "platform/PXPlatformWindow.h"

#include "platform/PXMessagePump.h"
#include "platform/PXPlatformKeyboard.h"
#include "platform/PXPlatformVideo.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

// What a window handle points to: PXCreateWindow allocates it and PXDestroyWindow frees it, so the
// handle is dead after that call.
struct sPXWindow
{
    SDL_Window* window = nullptr;
    // Copied from the class at creation, so unregistering the class leaves open windows working.
    PXWindowProcedure procedure = nullptr;
    // The caller's pointer; it is kept here but not freed with the window.
    void* userData = nullptr;
    bool shown = false;
    // Follows the events as they are dispatched, so it can lag behind SDL's own flag.
    bool minimized = false;
    // From the caller's timer id to SDL's. A timer message whose id is missing here is dropped at
    // dispatch.
    std::map<std::uint32_t, SDL_TimerID> timers;
};

struct sPXGLContext
{
    SDL_GLContext context = nullptr;
};

namespace
{

// How long a named display that does not answer is asked again: twenty times, a quarter of a
// second apart.
constexpr int kVideoStartAttempts = 20;
constexpr Uint32 kVideoStartRetryMilliseconds = 250;

std::map<std::string, PXWindowProcedure> gWindowClasses;
// Keyed by SDL's window id, so an event still queued for a destroyed window finds nothing and is
// dropped.
std::map<Uint32, sPXWindow*> gWindows;
std::map<std::string, std::uint32_t> gRegisteredMessages;
// Only a record of who asked for the mouse; event dispatch does not consult it.
sPXWindow* gCapture = nullptr;
// The buttons as the dispatched events left them: events pushed into the queue do not reach the
// window system's own record.
std::uint32_t gMouseButtons = 0;
// Registered on the first post; SDL hands out user event types from a counter of its own.
Uint32 gPostedEventType = static_cast<Uint32>(-1);

bool _RegisterPostedEventType()
{
    // SDL_RegisterEvents answers this same all-ones value when it has no types left, so a failure
    // leaves the type unregistered and the next call tries again.
    if (gPostedEventType == static_cast<Uint32>(-1))
        gPostedEventType = SDL_RegisterEvents(1);
    return gPostedEventType != static_cast<Uint32>(-1);
}

static_assert(sizeof(std::uintptr_t) >= 8, "a timer's window and id share one word");

// Runs on the window system's timer thread: the window and the timer travel in the one word
// the callback gets, so that nothing it reads can go away under it.
Uint32 _TimerExpired(Uint32 interval, void* packed)
{
    // Window 3 with timer 7 arrives as 0x0000000300000007: the window id in the upper half, the
    // timer id in the lower.
    const auto word = reinterpret_cast<std::uintptr_t>(packed);
    SDL_Event event;
    SDL_zero(event);
    event.type = gPostedEventType;
    event.user.windowID = static_cast<Uint32>(static_cast<std::uint64_t>(word) >> 32);
    event.user.code = static_cast<Sint32>(kPXWindowMessageTimer);
    event.user.data1 = reinterpret_cast<void*>(static_cast<std::uintptr_t>(word & 0xffffffffu));
    SDL_PushEvent(&event);
    // Returning the interval makes SDL run the timer again; 0 would end it.
    return interval;
}

std::intptr_t _SendWindowMessage(sPXWindow* window, const sPXWindowMessage& message)
{
    return window->procedure(window, message);
}

sPXWindow* _FindWindow(Uint32 windowId)
{
    const auto found = gWindows.find(windowId);
    return found == gWindows.end() ? nullptr : found->second;
}

// The window an event belongs to; 0 for events of no window.
Uint32 _EventWindowId(const SDL_Event& event)
{
    // Tested outside the switch because the type is known only at run time. Until it is registered
    // it is all ones, which lies beyond SDL's range of event types.
    if (event.type == gPostedEventType)
        return event.user.windowID;
    switch (event.type)
    {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        case SDL_TEXTEDITING:
            return event.edit.windowID;
        case SDL_TEXTEDITING_EXT:
            return event.editExt.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        default:
            // SDL numbers its windows from 1, so 0 finds no window in gWindows.
            return 0;
    }
}

std::uint32_t _ButtonBit(Uint8 button)
{
    switch (button)
    {
        case SDL_BUTTON_LEFT:
            return kPXMouseKeyLeft;
        case SDL_BUTTON_RIGHT:
            return kPXMouseKeyRight;
        case SDL_BUTTON_MIDDLE:
            return kPXMouseKeyMiddle;
        default:
            return 0;
    }
}

std::uint32_t _KeyState(Uint16 modifiers)
{
    // Starts from the tracked buttons: with the left button held, a Ctrl modifier gives
    // kPXMouseKeyLeft and kPXMouseKeyControl together.
    std::uint32_t state = gMouseButtons;
    if (modifiers & KMOD_SHIFT)
        state |= kPXMouseKeyShift;
    if (modifiers & KMOD_CTRL)
        state |= kPXMouseKeyControl;
    if (modifiers & KMOD_ALT)
        state |= kPXMouseKeyAlt;
    return state;
}

std::uint32_t _MouseKeyState()
{
    // SDL's mouse events carry no modifiers of their own, so the state at dispatch is taken.
    return _KeyState(static_cast<Uint16>(SDL_GetModState()));
}

std::uint32_t _ButtonMessage(Uint8 button, bool down)
{
    switch (button)
    {
        case SDL_BUTTON_LEFT:
            return down ? kPXWindowMessageLeftButtonDown : kPXWindowMessageLeftButtonUp;
        case SDL_BUTTON_RIGHT:
            return down ? kPXWindowMessageRightButtonDown : kPXWindowMessageRightButtonUp;
        case SDL_BUTTON_MIDDLE:
            return down ? kPXWindowMessageMiddleButtonDown : kPXWindowMessageMiddleButtonUp;
        default:
            // Other buttons, such as the side ones, have no message. The caller stops at this
            // value before it touches gMouseButtons.
            return kPXWindowMessageNative;
    }
}

void _TranslateWindowEvent(sPXWindow* window, const SDL_WindowEvent& event,
                           sPXWindowMessage& message)
{
    switch (event.event)
    {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message.type = kPXWindowMessageSize;
            message.width = event.data1;
            message.height = event.data2;
            break;
        case SDL_WINDOWEVENT_MOVED:
            message.type = kPXWindowMessageMove;
            message.x = event.data1;
            message.y = event.data2;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message.type = kPXWindowMessageActivate;
            message.active = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            message.type = kPXWindowMessagePaint;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            message.type = kPXWindowMessageClose;
            break;
        // SDL sends RESIZED after SIZE_CHANGED, and only when the user or the window system
        // changed the size, not for a size set by the program. It therefore stands for the end of
        // a resize.
        case SDL_WINDOWEVENT_RESIZED:
            message.type = kPXWindowMessageExitSizeMove;
            break;
        // Minimising and restoring are only recorded for PXIsWindowMinimized; the message keeps
        // the type it came with.
        case SDL_WINDOWEVENT_MINIMIZED:
            window->minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            window->minimized = false;
            break;
        default:
            break;
    }
}

// The event as the message its window procedure gets; native when it stands for none.
void _TranslateEvent(sPXWindow* window, const SDL_Event& event, sPXWindowMessage& message)
{
    if (event.type == gPostedEventType)
    {
        // Undoes the casts of PXPostWindowMessage: the 32-bit type survives the signed code field
        // unchanged. For a timer, param1 is the timer id.
        message.type = static_cast<std::uint32_t>(event.user.code);
        message.param1 = reinterpret_cast<std::uintptr_t>(event.user.data1);
        message.param2 = reinterpret_cast<std::uintptr_t>(event.user.data2);
        return;
    }
    switch (event.type)
    {
        case SDL_WINDOWEVENT:
            _TranslateWindowEvent(window, event.window, message);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            message.key = PXPlatformVirtualKeyOfScancode(event.key.keysym.scancode);
            // A key without a virtual code leaves the message type as it was, so it is not
            // reported as a key message.
            if (message.key == 0)
                break;
            message.type =
                event.type == SDL_KEYDOWN ? kPXWindowMessageKeyDown : kPXWindowMessageKeyUp;
            message.repeatCount = 1;
            // True for the key downs SDL repeats while a key is held.
            message.wasDown = event.key.repeat != 0;
            // A chord is the modifiers of its own event: by the time the key is handled, the
            // modifier may have been let go.
            message.keyState = _KeyState(event.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            message.type = kPXWindowMessageText;
            // Points into the event being dispatched, so a procedure must copy text it wants to
            // keep after it returns.
            message.text = event.text.text;
            break;
        case SDL_TEXTEDITING:
            message.type = kPXWindowMessageComposition;
            message.text = event.edit.text;
            message.param1 = static_cast<std::uintptr_t>(event.edit.start);
            message.param2 = static_cast<std::uintptr_t>(event.edit.length);
            break;
        case SDL_TEXTEDITING_EXT:
            message.type = kPXWindowMessageComposition;
            message.text = event.editExt.text;
            message.param1 = static_cast<std::uintptr_t>(event.editExt.start);
            message.param2 = static_cast<std::uintptr_t>(event.editExt.length);
            break;
        case SDL_MOUSEMOTION:
            // A motion event holds the state of all buttons, so it replaces the record instead of
            // adding to it, which also corrects a press or release that was never dispatched here.
            gMouseButtons =
                (event.motion.state & SDL_BUTTON_LMASK ? std::uint32_t{kPXMouseKeyLeft} : 0u) |
                (event.motion.state & SDL_BUTTON_RMASK ? std::uint32_t{kPXMouseKeyRight} : 0u) |
                (event.motion.state & SDL_BUTTON_MMASK ? std::uint32_t{kPXMouseKeyMiddle} : 0u);
            message.type = kPXWindowMessageMouseMove;
            message.x = event.motion.x;
            message.y = event.motion.y;
            message.keyState = _MouseKeyState();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            message.type = _ButtonMessage(event.button.button, down);
            if (message.type == kPXWindowMessageNative)
                break;
            const std::uint32_t bit = _ButtonBit(event.button.button);
            // Updated before the key state is read: a button-down message therefore lists its own
            // button, and a button-up message no longer does.
            gMouseButtons = down ? gMouseButtons | bit : gMouseButtons & ~bit;
            message.x = event.button.x;
            message.y = event.button.y;
            message.keyState = _MouseKeyState();
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            // Whole notches come as y, a touch pad's fractions only in preciseY.
            const double notches = event.wheel.y != 0 ? event.wheel.y : event.wheel.preciseY;
            // A flipped wheel reports its values reversed, and the sign turns them back. At 120 to
            // the notch, a y of 1 gives 120, a preciseY of 0.25 gives 30, and a flipped y of 1
            // gives -120.
            const double sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
            message.type = kPXWindowMessageWheel;
            // Held to the signed 16-bit wheel word, so that scaling it cannot overflow.
            const double delta = std::round(sign * notches * 120.0);
            // NaN is sorted out first, because clamp would pass it on and converting it to an
            // integer is undefined. A delta of 36000 is held to 32767.
            message.wheelDelta =
                std::isnan(delta) ? 0
                                  : static_cast<std::int32_t>(std::clamp(delta, -32768.0, 32767.0));
            int left = 0;
            int top = 0;
            // Wheel messages carry screen coordinates, unlike the move and button messages, so the
            // window's position is added. PXScreenToClient takes it off again.
            SDL_GetWindowPosition(window->window, &left, &top);
            message.x = event.wheel.mouseX + left;
            message.y = event.wheel.mouseY + top;
            message.keyState = _MouseKeyState();
            break;
        }
        default:
            break;
    }
}

void _DispatchWindowEvent(const PXMessage& pumped, void*)
{
    SDL_Event event;
    // The pump must hand over the bytes of a whole SDL_Event. The message points into this copy,
    // which therefore has to live until the procedure returns.
    std::memcpy(&event, pumped.native, sizeof(event));
    // A long composition's text is the receiver's to free.
    struct sEditTextOwner
    {
        // Freed on the early returns too, so a composition for a window that is gone does not
        // leak. For other events it is null, which SDL_free ignores.
        char* text;
        ~sEditTextOwner() { SDL_free(text); }
    } owner{event.type == SDL_TEXTEDITING_EXT ? event.editExt.text : nullptr};
    sPXWindow* window = _FindWindow(_EventWindowId(event));
    if (!window)
        return;
    sPXWindowMessage message;
    message.native = &event;
    _TranslateEvent(window, event, message);
    // A timer killed after its message was queued says nothing more.
    if (event.type == gPostedEventType && message.type == kPXWindowMessageTimer &&
        window->timers.count(static_cast<std::uint32_t>(message.param1)) == 0)
        return;
    // Nothing here touches the window after this call, so a procedure may destroy its window while
    // handling a dispatched message.
    _SendWindowMessage(window, message);
}

} // namespace

bool PXPlatformStartVideo()
{
    // Started once and never stopped: the OpenGL libraries under the window system keep state
    // that does not survive being unloaded and loaded again.
    static const bool started = []
    {
        // Set before SDL starts, since SDL would otherwise put handlers of its own on SIGINT and
        // SIGTERM and turn them into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A display that is named but does not answer yet (a server still starting, or a busy
        // machine slow to take a client) is asked again for a few seconds before the run gives
        // up, and the window library's reason is said.
        const char* named = std::getenv("DISPLAY");
        // The twentieth failure gives up without another wait, so at most 19 pauses of 250 ms,
        // 4.75 seconds, are added to the attempts themselves. Without a named display the first
        // failure is final.
        for (int attempt = 1; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; ++attempt)
        {
            if (!named || !*named || attempt >= kVideoStartAttempts)
            {
                std::fprintf(stderr, "The window library cannot start its video: %s\n",
                             SDL_GetError());
                // The failure is kept as well: later calls answer false without trying again.
                return false;
            }
            SDL_Delay(kVideoStartRetryMilliseconds);
        }
        // Held so that the library stays while no window is open.
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    return started;
}

SDL_Window* PXPlatformNativeWindow(sPXWindow* window)
{
    return window ? window->window : nullptr;
}

std::intptr_t PXDefaultWindowProcedure(sPXWindow*, const sPXWindowMessage&)
{
    // Handles nothing. A close message, for one, does not destroy the window by itself; that is
    // left to the window's own procedure.
    return 0;
}

bool PXRegisterWindowClass(const char* name, PXWindowProcedure procedure)
{
    if (!name || !procedure)
        return false;
    // A name already taken keeps its first procedure, and the call answers false.
    return gWindowClasses.emplace(name, procedure).second;
}

bool PXUnregisterWindowClass(const char* name)
{
    return name && gWindowClasses.erase(name) == 1;
}

bool PXIsWindowClassRegistered(const char* name)
{
    return name && gWindowClasses.count(name) == 1;
}

sPXWindow* PXCreateWindow(const sPXWindowDesc& desc)
{
    const auto found = gWindowClasses.find(desc.className ? desc.className : "");
    // The class and the size are checked first, so a request that cannot succeed does not start
    // the video.
    if (found == gWindowClasses.end() || desc.width == 0 || desc.height == 0 ||
        !PXPlatformStartVideo())
        return nullptr;
    const sPXGLPixelFormat& format = desc.pixelFormat;
    // More than 16 colour bits asks for 8 bits a channel, anything else for 5, 6 and 5. SDL reads
    // these attributes when it creates an OpenGL window, so they must be set before that.
    const bool deep = format.colorBits > 16;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, static_cast<int>(format.depthBits));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, static_cast<int>(format.stencilBits));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffered ? 1 : 0);
    // Created hidden, so the procedure gets its create message before the window can be seen.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc.style & kPXWindowStyleFullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (!(desc.style & (kPXWindowStyleFramed | kPXWindowStyleFullScreen)))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdlWindow =
        SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, static_cast<int>(desc.width),
                         static_cast<int>(desc.height), flags);
    if (!sdlWindow)
        return nullptr;
    PXPlatformWatchDisplay(sdlWindow);
    if (desc.style & kPXWindowStyleFullScreen)
    {
        SDL_DisplayMode mode;
        // The format and refresh rate stay zero, which leaves their choice to SDL; only the size
        // is asked for.
        SDL_zero(mode);
        mode.w = static_cast<int>(desc.width);
        mode.h = static_cast<int>(desc.height);
        SDL_SetWindowDisplayMode(sdlWindow, &mode);
    }
    auto* window = new sPXWindow;
    window->window = sdlWindow;
    window->procedure = found->second;
    // The first window installs the dispatcher and the last one destroyed takes it out. The test
    // has to come before the insertion, after which the map is no longer empty.
    if (gWindows.empty())
        PXSetMessageDispatcher(_DispatchWindowEvent, nullptr);
    gWindows[SDL_GetWindowID(sdlWindow)] = window;
    sPXWindowMessage created;
    created.type = kPXWindowMessageCreate;
    // The window is used again below and returned, so a procedure must not destroy it while
    // handling the create message.
    _SendWindowMessage(window, created);
    if (desc.style & kPXWindowStyleVisible)
        PXShowWindow(window);
    return window;
}

void PXDestroyWindow(sPXWindow* window)
{
    if (!window)
        return;
    sPXWindowMessage destroyed;
    destroyed.type = kPXWindowMessageDestroy;
    // Sent while the window, its timers and its map entry still exist, so the procedure can use
    // the handle for its own clean-up.
    _SendWindowMessage(window, destroyed);
    for (const auto& timer : window->timers)
        SDL_RemoveTimer(timer.second);
    // The id can be read only from a living SDL window, so this comes before SDL_DestroyWindow.
    gWindows.erase(SDL_GetWindowID(window->window));
    // Otherwise gCapture would go on pointing at the deleted window.
    if (gCapture == window)
        PXReleaseCapture();
    if (gWindows.empty())
        PXSetMessageDispatcher(nullptr, nullptr);
    SDL_DestroyWindow(window->window);
    delete window;
}

void PXShowWindow(sPXWindow* window)
{
    SDL_ShowWindow(window->window);
    if (window->shown)
        return;
    // Set before the message goes out, so a procedure that shows the window again while handling
    // it does not get a second one. Later calls only show the window.
    window->shown = true;
    sPXWindowMessage message;
    message.type = kPXWindowMessageSize;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PXGetWindowClientSize(window, width, height);
    message.width = static_cast<std::int32_t>(width);
    message.height = static_cast<std::int32_t>(height);
    _SendWindowMessage(window, message);
}

void PXGetWindowClientSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height)
{
    int w = 0;
    int h = 0;
    // Measured in drawable pixels, the unit OpenGL viewports use, whereas PXGetWindowClientRect
    // uses SDL's window units.
    SDL_GL_GetDrawableSize(window->window, &w, &h);
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
}

void PXSetWindowUserData(sPXWindow* window, void* data)
{
    window->userData = data;
}

void* PXGetWindowUserData(sPXWindow* window)
{
    return window->userData;
}

bool PXGetWorkArea(sPXRect& out)
{
    SDL_Rect area;
    if (!PXPlatformStartVideo() || SDL_GetDisplayUsableBounds(0, &area) != 0)
        return false;
    // Right and bottom lie just past the area: 1920 by 1053 at 0, 27 gives a right of 1920 and a
    // bottom of 1080. Only display 0 is asked.
    out = {area.x, area.y, area.x + area.w, area.y + area.h};
    return true;
}

void PXSetWindowTitle(sPXWindow* window, const char* title)
{
    SDL_SetWindowTitle(window->window, title ? title : "");
}

void PXSetWindowRect(sPXWindow* window, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height)
{
    // The position is that of the client area, not of the frame as in PXMoveWindow. A zero width
    // or height leaves the size as it is.
    SDL_SetWindowPosition(window->window, x, y);
    if (width > 0 && height > 0)
        SDL_SetWindowSize(window->window, static_cast<int>(width), static_cast<int>(height));
    // The procedure learns the new place and size before this returns, as the window system's
    // own events may come late or, for a hidden window, not at all.
    sPXWindowMessage moved;
    moved.type = kPXWindowMessageMove;
    moved.x = x;
    moved.y = y;
    _SendWindowMessage(window, moved);
    std::uint32_t clientWidth = 0;
    std::uint32_t clientHeight = 0;
    // The size is read back instead of taken from the arguments, which may be zero or may not be
    // what the window was given.
    PXGetWindowClientSize(window, clientWidth, clientHeight);
    sPXWindowMessage sized;
    sized.type = kPXWindowMessageSize;
    sized.width = static_cast<std::int32_t>(clientWidth);
    sized.height = static_cast<std::int32_t>(clientHeight);
    _SendWindowMessage(window, sized);
}

void PXGetWindowClientRect(sPXWindow* window, sPXRect& out)
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window->window, &x, &y);
    SDL_GetWindowSize(window->window, &w, &h);
    out = {x, y, x + w, y + h};
}

// Widens the client rectangle by the borders: 100, 100 to 740, 580 with 30 on top and 4 on the
// other sides becomes 96, 70 to 744, 584. With unknown borders it stays the client rectangle, and
// the answer is true either way.
bool PXGetWindowFrameRect(sPXWindow* window, sPXRect& out)
{
    PXGetWindowClientRect(window, out);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // A window system that cannot tell the frame draws none the layer knows of.
    if (SDL_GetWindowBordersSize(window->window, &top, &left, &bottom, &right) == 0)
        out = {out.left - left, out.top - top, out.right + right, out.bottom + bottom};
    return true;
}

// The position names the frame's corner while SDL places the client area, so the borders are
// added: with 4 on the left and 30 on top, 96, 70 puts the client area at 100, 100. Unknown
// borders count as zero.
void PXMoveWindow(sPXWindow* window, std::int32_t x, std::int32_t y)
{
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window->window, &top, &left, nullptr, nullptr) != 0)
        top = left = 0;
    SDL_SetWindowPosition(window->window, x + left, y + top);
}

bool PXIsWindowVisible(sPXWindow* window)
{
    return (SDL_GetWindowFlags(window->window) & SDL_WINDOW_SHOWN) != 0;
}

void PXFocusWindow(sPXWindow* window)
{
    SDL_RaiseWindow(window->window);
}

bool PXIsWindowMinimized(sPXWindow* window)
{
    // Either record is enough. After a restore this can stay true until the event has been
    // dispatched, even if SDL's flag is already clear.
    return window->minimized || (SDL_GetWindowFlags(window->window) & SDL_WINDOW_MINIMIZED) != 0;
}

void PXGetWindowRestoredSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height)
{
    // The window system keeps the windowed size while the window is minimised.
    sPXRect frame;
    // The size includes the borders, unlike that of PXGetWindowClientSize.
    PXGetWindowFrameRect(window, frame);
    width = static_cast<std::uint32_t>(frame.right - frame.left);
    height = static_cast<std::uint32_t>(frame.bottom - frame.top);
}

void PXScreenToClient(sPXWindow* window, std::int32_t& x, std::int32_t& y)
{
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(window->window, &left, &top);
    x -= left;
    y -= top;
}

void PXSetCapture(sPXWindow* window)
{
    // SDL is told only whether to capture; which window asked is remembered here.
    gCapture = window;
    // Best effort: some window systems cannot hold the mouse outside the window.
    SDL_CaptureMouse(window ? SDL_TRUE : SDL_FALSE);
}

sPXWindow* PXGetCapture()
{
    return gCapture;
}

void PXReleaseCapture()
{
    PXSetCapture(nullptr);
}

std::uint32_t PXRegisterWindowMessage(const char* name)
{
    if (!name)
        return 0;
    const auto found = gRegisteredMessages.find(name);
    if (found != gRegisteredMessages.end())
        return found->second;
    // Numbers run on from the first one by the count of names, so the third new name gets the
    // first number plus 2. Names are not removed from the map, so no number is given twice; above
    // 0xffff the answer is 0.
    const std::uint32_t next =
        kPXFirstRegisteredWindowMessage + static_cast<std::uint32_t>(gRegisteredMessages.size());
    if (next > 0xffff)
        return 0;
    gRegisteredMessages.emplace(name, next);
    return next;
}

bool PXPostWindowMessage(sPXWindow* window, std::uint32_t type, std::uintptr_t param1,
                         std::uintptr_t param2)
{
    if (!window || !PXMessagePumpIsRunning() || !_RegisterPostedEventType())
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = gPostedEventType;
    event.user.windowID = SDL_GetWindowID(window->window);
    event.user.code = static_cast<Sint32>(type);
    // The two words travel as they are: if one holds a pointer, what it points to must live until
    // the message is dispatched.
    event.user.data1 = reinterpret_cast<void*>(param1);
    event.user.data2 = reinterpret_cast<void*>(param2);
    // SDL answers 1 only when the event was queued; 0 means an event filter dropped it, a negative
    // value that it failed.
    return SDL_PushEvent(&event) == 1;
}

bool PXSetWindowTimer(sPXWindow* window, std::uint32_t id, std::uint32_t milliseconds)
{
    static const bool timers = SDL_InitSubSystem(SDL_INIT_TIMER) == 0;
    // The event type must be registered before the timer is added, because the callback reads it
    // on its own thread.
    if (!window || !timers || !PXMessagePumpIsRunning() || !_RegisterPostedEventType())
        return false;
    // Setting an id again replaces its timer, so an id has one SDL timer at most.
    PXKillWindowTimer(window, id);
    const std::uint64_t packed =
        static_cast<std::uint64_t>(SDL_GetWindowID(window->window)) << 32 | id;
    // An interval of 0 is raised to 1, since _TimerExpired returns the interval and 0 would stop
    // the timer after its first run.
    const SDL_TimerID timer =
        SDL_AddTimer(std::max<Uint32>(milliseconds, 1), _TimerExpired,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(packed)));
    if (timer == 0)
        return false;
    window->timers[id] = timer;
    return true;
}

bool PXKillWindowTimer(sPXWindow* window, std::uint32_t id)
{
    if (!window)
        return false;
    const auto found = window->timers.find(id);
    if (found == window->timers.end())
        return false;
    SDL_RemoveTimer(found->second);
    // Removing the id is what makes _DispatchWindowEvent drop a message the timer had already
    // queued.
    window->timers.erase(found);
    return true;
}

bool PXIsForegroundWindow(sPXWindow* window)
{
    return window && SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetKeyboardFocus() == window->window;
}

std::uint32_t PXTakeKeyboardMessages(sPXQueuedKeyMessage* out, std::uint32_t max)
{
    static_assert(sizeof(SDL_Event) <= sizeof(sPXQueuedKeyMessage::native));
    if (!PXMessagePumpIsRunning())
        return 0;
    // SDL_PeepEvents looks only at the queue, so fresh input has to be gathered into it first.
    SDL_PumpEvents();
    std::uint32_t kept = 0;
    SDL_Event event;
    // The key, editing and text events are one range of event types.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) == 1)
    {
        // Once out is full the loop goes on, so further events of the range are taken off the
        // queue without being handed over.
        if (kept == max)
            continue;
        sPXQueuedKeyMessage& message = out[kept++];
        // The whole event is kept as bytes, so PXRepostKeyboardMessage can put it back unchanged.
        std::memcpy(message.native, &event, sizeof(event));
        message.key = 0;
        switch (event.type)
        {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                message.type =
                    event.type == SDL_KEYDOWN ? kPXWindowMessageKeyDown : kPXWindowMessageKeyUp;
                message.key = PXPlatformVirtualKeyOfScancode(event.key.keysym.scancode);
                break;
            case SDL_TEXTINPUT:
                message.type = kPXWindowMessageText;
                break;
            // Of the range taken, only SDL_TEXTEDITING is left here.
            default:
                message.type = kPXWindowMessageComposition;
                break;
        }
    }
    return kept;
}

bool PXRepostKeyboardMessage(const sPXQueuedKeyMessage& message)
{
    SDL_Event event;
    std::memcpy(&event, message.native, sizeof(event));
    // Only the native bytes count; changes to type or key are not sent. The event joins the end of
    // the queue, so several must be put back in the order they were taken.
    return PXMessagePumpIsRunning() && SDL_PushEvent(&event) == 1;
}

sPXGLContext* PXCreateGLContext(sPXWindow* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window->window);
    if (!context)
        return nullptr;
    auto* result = new sPXGLContext;
    result->context = context;
    return result;
}

bool PXMakeGLContextCurrent(sPXWindow* window, sPXGLContext* context)
{
    // A null context releases the one current on the calling thread.
    return SDL_GL_MakeCurrent(window ? window->window : nullptr,
                              context ? context->context : nullptr) == 0;
}

void PXDeleteGLContext(sPXGLContext* context)
{
    if (!context)
        return;
    SDL_GL_DeleteContext(context->context);
    delete context;
}

void PXSwapGLBuffers(sPXWindow* window)
{
    SDL_GL_SwapWindow(window->window);
}

void* PXGetGLProcAddress(const char* name)
{
    // Function addresses can depend on the context, so without a current one the answer is null.
    if (!SDL_GL_GetCurrentContext())
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}
