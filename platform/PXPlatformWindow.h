#pragma once

#include <cstdint>

// Windows that draw with OpenGL, one context per window. A window belongs to a registered
// window class whose procedure receives the window's messages as the message pump dispatches
// them. Main thread only.

struct sPXWindow;
struct sPXGLContext;

// Messages carry the numbers of the Windows messages they stand for, so that code written
// against those numbers reads them unchanged.
enum ePXWindowMessageType : std::uint32_t
{
    // Any other window-system event, kept whole in native.
    kPXWindowMessageNative = 0,
    // The first message of a window, sent while PXCreateWindow makes it.
    kPXWindowMessageCreate = 0x1,
    // The last message of a window, sent while PXDestroyWindow takes it down.
    kPXWindowMessageDestroy = 0x2,
    // The client area moved: x, y is its new top-left corner on the screen.
    kPXWindowMessageMove = 0x3,
    // The client area has a new size (width, height); a window also gets one when first shown.
    kPXWindowMessageSize = 0x5,
    // The window gained (active) or lost the keyboard focus.
    kPXWindowMessageActivate = 0x6,
    kPXWindowMessagePaint = 0xf,
    // The player asked to close the window; it stays open.
    kPXWindowMessageClose = 0x10,
    // A key by its virtual-key code; wasDown on the repeats of a held key.
    kPXWindowMessageKeyDown = 0x100,
    kPXWindowMessageKeyUp = 0x101,
    // Typed text as UTF-8 in text.
    kPXWindowMessageText = 0x102,
    // The input method's text being composed in text, param1 the cursor, param2 the length.
    kPXWindowMessageComposition = 0x10f,
    // A timer of the window ran out; param1 is its id.
    kPXWindowMessageTimer = 0x113,
    // The mouse at x, y in client coordinates, keyState the buttons and modifiers after the event.
    kPXWindowMessageMouseMove = 0x200,
    kPXWindowMessageLeftButtonDown = 0x201,
    kPXWindowMessageLeftButtonUp = 0x202,
    kPXWindowMessageRightButtonDown = 0x204,
    kPXWindowMessageRightButtonUp = 0x205,
    kPXWindowMessageMiddleButtonDown = 0x207,
    kPXWindowMessageMiddleButtonUp = 0x208,
    // wheelDelta in 120ths of a notch, away from the player positive; x, y the mouse on the screen.
    kPXWindowMessageWheel = 0x20a,
    // The player finished resizing the window.
    kPXWindowMessageExitSizeMove = 0x232,
    // The window may realise its palette, or (param1) another window changed the palette. No
    // display here has a palette, so the layer sends neither; they arrive only when posted.
    kPXWindowMessageQueryNewPalette = 0x30f,
    kPXWindowMessagePaletteChanged = 0x311,
};

// Messages registered by name are numbered from here.
constexpr std::uint32_t kPXFirstRegisteredWindowMessage = 0xc000;

// keyState bits of the mouse and key messages: the buttons and modifiers as they were when the
// event happened, which the keyboard's state at handling time may no longer be.
enum : std::uint32_t
{
    kPXMouseKeyLeft = 0x1,
    kPXMouseKeyRight = 0x2,
    kPXMouseKeyShift = 0x4,
    kPXMouseKeyControl = 0x8,
    kPXMouseKeyMiddle = 0x10,
    kPXMouseKeyAlt = 0x20,
};

// One message to a window procedure. Fields a type does not name are 0. A message posted with
// PXPostWindowMessage carries its two words in param1 and param2.
struct sPXWindowMessage
{
    std::uint32_t type = kPXWindowMessageNative;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t wheelDelta = 0;
    std::uint32_t keyState = 0;
    std::uint32_t key = 0;
    std::uint32_t repeatCount = 0;
    bool wasDown = false;
    bool active = false;
    // Valid while the message is handled.
    const char* text = nullptr;
    std::uintptr_t param1 = 0;
    std::uintptr_t param2 = 0;
    // The window system's event; null for messages the layer makes itself.
    const void* native = nullptr;
};

using PXWindowProcedure = std::intptr_t (*)(sPXWindow* window, const sPXWindowMessage& message);

// The procedure of windows that handle nothing themselves: answers 0.
std::intptr_t PXDefaultWindowProcedure(sPXWindow* window, const sPXWindowMessage& message);

// False when a class of that name is registered already.
bool PXRegisterWindowClass(const char* name, PXWindowProcedure procedure);
// False when no class of that name is registered.
bool PXUnregisterWindowClass(const char* name);
bool PXIsWindowClassRegistered(const char* name);

// What a window's OpenGL contexts draw into; sizes are the least asked for.
struct sPXGLPixelFormat
{
    std::uint32_t colorBits = 32;
    std::uint32_t depthBits = 16;
    std::uint32_t stencilBits = 0;
    bool doubleBuffered = true;
};

enum : std::uint32_t
{
    // Covers the screen, shown at the window's own size.
    kPXWindowStyleFullScreen = 0x1,
    // A title bar and a frame around the client area.
    kPXWindowStyleFramed = 0x2,
    // Shown as soon as it is made, right after its creation message.
    kPXWindowStyleVisible = 0x4,
};

struct sPXWindowDesc
{
    const char* className = "";
    const char* title = "";
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The client area; the frame of a framed window comes on top.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t style = 0;
    sPXGLPixelFormat pixelFormat;
};

// A window of a registered class, hidden unless its style asks otherwise; null when the class
// is unknown or the window system cannot make it. Its procedure gets kPXWindowMessageCreate
// (and, for a visible one, the size message of its showing) before this returns.
sPXWindow* PXCreateWindow(const sPXWindowDesc& desc);
void PXDestroyWindow(sPXWindow* window);
void PXShowWindow(sPXWindow* window);
void PXGetWindowClientSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height);
void PXSetWindowUserData(sPXWindow* window, void* data);
void* PXGetWindowUserData(sPXWindow* window);

// Screen rectangles, right and bottom exclusive.
struct sPXRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The screen less the desktop's panels; false without a display.
bool PXGetWorkArea(sPXRect& out);

void PXSetWindowTitle(sPXWindow* window, const char* title);
// The client area at x, y on the screen, of that size; the window's procedure gets a move and a
// size message before this returns.
void PXSetWindowRect(sPXWindow* window, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height);
// The client area in screen coordinates.
void PXGetWindowClientRect(sPXWindow* window, sPXRect& out);
// The whole window with its frame; false when the window system cannot say.
bool PXGetWindowFrameRect(sPXWindow* window, sPXRect& out);
// Moves the whole window, frame included, to x, y; the size stays.
void PXMoveWindow(sPXWindow* window, std::int32_t x, std::int32_t y);
bool PXIsWindowVisible(sPXWindow* window);
// Raises the window and gives it the keyboard.
void PXFocusWindow(sPXWindow* window);
// Minimised as the window system last reported it.
bool PXIsWindowMinimized(sPXWindow* window);
// The size of the window, frame included, once it is restored.
void PXGetWindowRestoredSize(sPXWindow* window, std::uint32_t& width, std::uint32_t& height);
void PXScreenToClient(sPXWindow* window, std::int32_t& x, std::int32_t& y);

// The window that gets the mouse while a button is held; null when none has it.
void PXSetCapture(sPXWindow* window);
sPXWindow* PXGetCapture();
void PXReleaseCapture();

// One number per name for the life of the process, from kPXFirstRegisteredWindowMessage on; 0
// when no more can be had.
std::uint32_t PXRegisterWindowMessage(const char* name);
// Queues a message for the window's procedure; it arrives with the pump's next messages. False
// without a window or a running pump.
bool PXPostWindowMessage(sPXWindow* window, std::uint32_t type, std::uintptr_t param1,
                         std::uintptr_t param2);

// From the running pump, the window gets kPXWindowMessageTimer with param1 id every
// milliseconds until the timer is killed or the window destroyed; setting a running id again
// starts its period anew. False without a running pump or when the timer cannot be made.
bool PXSetWindowTimer(sPXWindow* window, std::uint32_t id, std::uint32_t milliseconds);
// False when the window has no such timer. A message already queued is dropped.
bool PXKillWindowTimer(sPXWindow* window, std::uint32_t id);
// Whether the window has the keyboard focus.
bool PXIsForegroundWindow(sPXWindow* window);

// A keyboard message taken out of the queue, of any window: type kPXWindowMessageKeyDown,
// kPXWindowMessageKeyUp, kPXWindowMessageText or kPXWindowMessageComposition, with the
// virtual key of the key messages.
struct sPXQueuedKeyMessage
{
    std::uint32_t type = kPXWindowMessageNative;
    std::uint32_t key = 0;
    alignas(8) unsigned char native[64] = {};
};

// Removes every waiting keyboard message and keeps the first max of them in out, in arrival
// order; answers how many it kept.
std::uint32_t PXTakeKeyboardMessages(sPXQueuedKeyMessage* out, std::uint32_t max);
// Puts a taken message back at the end of the queue.
bool PXRepostKeyboardMessage(const sPXQueuedKeyMessage& message);

// A context in the window's pixel format; null when none can be made.
sPXGLContext* PXCreateGLContext(sPXWindow* window);
// A null context leaves no context current.
bool PXMakeGLContextCurrent(sPXWindow* window, sPXGLContext* context);
void PXDeleteGLContext(sPXGLContext* context);
// Shows the back buffer of a double-buffered window.
void PXSwapGLBuffers(sPXWindow* window);
// An OpenGL entry point by name, for the current context; null when there is none.
void* PXGetGLProcAddress(const char* name);
