/*
 * Runs the canvas service: it has the graphics driver make the program's window, tracks the
 * window's rectangle, and turns window messages into canvas, mouse and keyboard messages on the
 * message server. Init fetches the graphics system and the server, then opens the window at the
 * display rectangle. The window calls the static WindowProcedure, which finds the canvas through
 * sInstance; WindowProc normalises the message, offers it to the filters and hands it to the
 * handlers. Suspend gives up the window but keeps the services and message templates for Resume,
 * while Close gives those up too.
 */
#include "gfx/platform/cKWCanvasW32.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/KWInputModifiers.h"
#include "gfx/platform/KWKeyboardFlush.h"
#include "gfx/platform/cIKWDisplaySurface.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cIKWWindowMessageFilter.h"
#include "gfx/platform/cKWCanvasMessage.h"
#include "gfx/platform/cKWKeyboardMessage.h"
#include "gfx/platform/cKWMouseMessage.h"
#include "platform/PXPlatformCursor.h"
#include "platform/PXPlatformKeyboard.h"
#include "platform/PXPlatformWindow.h"
#include "util/PXMemory.h"
#include "util/cIKWString.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <memory>

namespace
{

// Registered by name, so its number is known at run time only; _CreateWindow keeps it in
// mWheelMessage.
constexpr char kCanvasWheelMessage[] = "MSWHEEL_ROLLMSG";
// A key the input method takes for its composition.
constexpr Uint32 kCanvasProcessKey = 0xe5;
// Upper bound for one flush; it sizes the buffer in FlushKeyboardInput.
constexpr Uint32 kCanvasMaxFlushedMessages = 1024;
constexpr Uint32 kCanvasVariantUint32Array = 0x8006;
constexpr Uint32 kCanvasMaxWheelLines = 10;

// The modifier flags of a keyboard message, from the keys as they are now.
Uint32 _CanvasKeyStateFlags(bool wasDown)
{
    struct sKeyFlag
    {
        Uint32 virtualKey;
        Uint32 flag;
    };
    constexpr sKeyFlag kKeyFlags[] = {
        {0x10, kKWModifierShift},       {0x11, kKWModifierControl},
        {0x12, kKWModifierAlt},         {0x01, kKWModifierLeftButton},
        {0x02, kKWModifierRightButton}, {0x04, kKWModifierMiddleButton},
    };
    Uint32 flags = wasDown ? kKWModifierWasDown : 0;
    // Asks for the keys at the time of the call. _OnText relies on this, so a modifier released
    // before the text is handled is missing from its flags.
    for (const sKeyFlag& key : kKeyFlags)
        if (PXPlatformIsKeyDown(key.virtualKey))
            flags |= key.flag;
    return flags;
}

// The modifier flags of a key message, from the modifiers its event was made with.
Uint32 _CanvasKeyMessageFlags(const sPXWindowMessage& message)
{
    const struct
    {
        Uint32 bit;
        Uint32 flag;
    } kKeyBits[] = {
        {kPXMouseKeyShift, kKWModifierShift},       {kPXMouseKeyControl, kKWModifierControl},
        {kPXMouseKeyAlt, kKWModifierAlt},           {kPXMouseKeyLeft, kKWModifierLeftButton},
        {kPXMouseKeyRight, kKWModifierRightButton}, {kPXMouseKeyMiddle, kKWModifierMiddleButton},
    };
    // A queued key keeps the modifiers it was pressed with. A repeated key with Shift held gives
    // 0x40000000 | 0x1 = 0x40000001.
    Uint32 flags = message.wasDown ? kKWModifierWasDown : 0;
    for (const auto& key : kKeyBits)
        if (message.keyState & key.bit)
            flags |= key.flag;
    return flags;
}

// The window system's own mouse messages carry no words; a posted one always has its point or
// keys in them (all zero is the top left corner with no keys, which the fields say as well).
bool _CanvasIsPostedMouse(const sPXWindowMessage& message)
{
    // Wheel messages fall to the default and keep their own fields, because they carry a screen
    // point and not a client point.
    switch (message.type)
    {
        case kPXWindowMessageMouseMove:
        case kPXWindowMessageLeftButtonDown:
        case kPXWindowMessageLeftButtonUp:
        case kPXWindowMessageRightButtonDown:
        case kPXWindowMessageRightButtonUp:
        case kPXWindowMessageMiddleButtonDown:
        case kPXWindowMessageMiddleButtonUp:
            return message.param1 != 0 || message.param2 != 0;
        default:
            return false;
    }
}

// The modifier flags of a mouse message, from its key state.
Uint32 _CanvasMouseKeyFlags(Uint32 keyState)
{
    Uint32 flags = 0;
    if (keyState & kPXMouseKeyShift)
        flags |= kKWModifierShift;
    if (keyState & kPXMouseKeyControl)
        flags |= kKWModifierControl;
    // Alt is read from the keyboard as it is now, not from keyState, so for a queued message it
    // may differ from the moment of the event.
    if (PXPlatformIsKeyDown(0x12))
        flags |= kKWModifierAlt;
    if (keyState & kPXMouseKeyLeft)
        flags |= kKWModifierLeftButton;
    if (keyState & kPXMouseKeyRight)
        flags |= kKWModifierRightButton;
    if (keyState & kPXMouseKeyMiddle)
        flags |= kKWModifierMiddleButton;
    return flags;
}

// Turns a freshly made message into a held pointer to its interface. Attach takes over the
// reference that KWQuery handed out. The result is empty when the query fails, and the _Send
// methods test for that.
template <typename T>
cKWRefPtr<T> _CanvasTemplate(cIKWUnknown* made, Uint32 iid)
{
    cKWRefPtr<T> held;
    T* answered = nullptr;
    if (KWQuery(made, iid, &answered))
        held.Attach(answered);
    return held;
}

} // namespace

// The canvas that the static WindowProcedure forwards to; the one constructed last takes the
// place.
cKWCanvasW32* cKWCanvasW32::sInstance = nullptr;

cIKWUnknown* cKWCanvasW32::Create()
{
    // The interfaces of this class each bring their own cIKWUnknown base, so the cast has to name
    // the one that is returned.
    return static_cast<cIKWCanvas*>(new cKWCanvasW32);
}

cKWCanvasW32::cKWCanvasW32()
    : cKWSystemService(kKWCanvas_SystemServiceID, kKWCanvasPriority), mMousePositionListener(*this)
{
    mpCanvasTemplate = _CanvasTemplate<cIKWCanvasMessage>(new (std::nothrow) cKWCanvasMessage,
                                                          kKWIIDCanvasMessage);
    mpMouseTemplate =
        _CanvasTemplate<cIKWMouseMessage>(new (std::nothrow) cKWMouseMessage, kKWIIDMouseMessage);
    mpKeyboardTemplate = _CanvasTemplate<cIKWKeyboardMessage>(new (std::nothrow) cKWKeyboardMessage,
                                                              kKWIIDKeyboardMessage);
    // Set last, so that window messages are not forwarded to a canvas whose templates are still
    // being made.
    sInstance = this;
}

cKWCanvasW32::~cKWCanvasW32()
{
    // Close has already turned the mouse back on, so this matters for a canvas that dies while it
    // is not open, such as a suspended one with the mouse off. The listener is a member, and the
    // server must not keep its address.
    if (mMouseOffCount > 0 && mpMessageServer)
        mpMessageServer->RemoveTarget(&mMousePositionListener, kMouseMessageType);
    mFilters.clear();
    if (sInstance == this)
        sInstance = nullptr;
}

bool cKWCanvasW32::QueryInterface(Uint32 iid, void** out)
{
    // Each interface lies at its own address inside the object and out is untyped, so the cast
    // before each store is needed for the caller to get the right one.
    switch (iid)
    {
        case kKWCanvasMessageSourceIID:
            *out = static_cast<cIKWCanvasMessageSource*>(this);
            break;
        case kKWCanvasIID:
            *out = static_cast<cIKWCanvas*>(this);
            break;
        case kKWCanvasW32IID:
            *out = static_cast<cIKWCanvasW32*>(this);
            break;
        default:
            return cKWSystemService::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// The last reference is not counted down: Destroy deletes the object, so no member may be touched
// after that call and the 0 is a constant.
Uint32 cKWCanvasW32::Release()
{
    // While Destroy runs, what it releases may count the canvas up and down again.
    if (mRefCount > 1 || mbDestroying)
        return PXAtomicAdd(&mRefCount, -1);
    Destroy();
    return 0;
}

// Start-up and the window's life

bool cKWCanvasW32::Init()
{
    mpGraphicSystem = KWGetCachedGraphicSystem();
    KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessageServer);
    if (!mpGraphicSystem || !mpMessageServer)
        return false;
    // The services must be there first: _CreateWindow looks for its mode through the graphics
    // system, and its messages need the server.
    KWRect rect;
    mpGraphicSystem->GetDisplayRect(&rect);
    if (OpenRect(&rect))
    {
        _SendCanvasMessage(kKWCanvasCodeStarted);
        return true;
    }
    // OpenRect marks the canvas open even when no window was made, so this Close does its full
    // work and gives the services back.
    Close();
    return false;
}

bool cKWCanvasW32::Open(Uint32, Uint32 width, Uint32 height)
{
    const KWRect rect{0, 0, static_cast<Sint32>(width), static_cast<Sint32>(height)};
    return OpenRect(&rect);
}

bool cKWCanvasW32::OpenRect(const KWRect* rect)
{
    if (mbOpen)
        return true;
    // Stored before the window is made, because _CreateWindow picks the display mode by the width
    // and height of this rectangle. The rect must not be null unless the canvas is open already.
    SetRect(rect->left, rect->top, rect->right, rect->bottom);
    mTitle.clear();
    const bool made = _CreateWindow();
    mbOpen = true;
    return made;
}

bool cKWCanvasW32::Close()
{
    if (!mbOpen)
        return true;
    // Sent while the window, the server and the template still exist, so listeners can still use
    // the window.
    _SendCanvasMessage(kKWCanvasCodeClosing);
    Show();
    _ReleaseWindow();
    mTitle.clear();
    // Undoes every nested disable. This has to run before the server is moved out below, since
    // EnableInput takes the position listener off through it.
    while (mKeyboardOffCount > 0)
        EnableInput(kKWCanvasInputKeyboard, true);
    while (mMouseOffCount > 0)
        EnableInput(kKWCanvasInputMouse, true);
    // Cleared before they go: releasing may reach back into the canvas.
    cKWRefPtr<cIKWGraphicSystem> system = std::move(mpGraphicSystem);
    cKWRefPtr<cIKWMessageServer> server = std::move(mpMessageServer);
    cKWRefPtr<cIKWCanvasMessage> canvasTemplate = std::move(mpCanvasTemplate);
    cKWRefPtr<cIKWMouseMessage> mouseTemplate = std::move(mpMouseTemplate);
    cKWRefPtr<cIKWKeyboardMessage> keyboardTemplate = std::move(mpKeyboardTemplate);
    // Cleared before the local pointers release their objects at the return, so a call back into
    // Close returns at once.
    mbOpen = false;
    return true;
}

bool cKWCanvasW32::Suspend()
{
    if (!mbOpen)
        return true;
    Show();
    // Listeners hear of it before the window goes. The input counters stay as they are, so input
    // that was off is still off after Resume.
    _SendCanvasMessage(kKWCanvasCodeSuspending);
    _ReleaseWindow();
    mbOpen = false;
    return true;
}

bool cKWCanvasW32::Resume()
{
    if (mbOpen)
        return true;
    bool made = false;
    if (mpGraphicSystem)
    {
        KWRect rect;
        mpGraphicSystem->GetDisplayRect(&rect);
        SetRect(rect.left, rect.top, rect.right, rect.bottom);
        made = _CreateWindow();
    }
    // Set before the failure test, because Close does nothing on a canvas that is not open.
    mbOpen = true;
    if (!made)
    {
        Close();
        return false;
    }
    _SendCanvasMessage(kKWCanvasCodeResumed);
    ShowAndFocus();
    return true;
}

bool cKWCanvasW32::_CreateWindow()
{
    if (mpWindow)
        return _ReleaseWindow();
    cKWFrameWork* frameWork = KWFrameWork();
    // The query is just a test that the framework offers this interface; the reference is given
    // back at once.
    cIKWFrameWorkW32* frameWorkW32 = nullptr;
    if (!KWQuery(frameWork, kKWIIDFrameWorkW32, &frameWorkW32))
        return false;
    frameWorkW32->Release();
    cIKWGraphicDriverHost* host = nullptr;
    if (!mpGraphicSystem || !KWQuery(mpGraphicSystem.get(), kKWGraphicDriverHostIID, &host))
        return false;
    cKWRefPtr<cIKWGraphicDriverHost> heldHost;
    heldHost.Attach(host);
    KWDisplayPixelLayout layout;
    host->GetDisplayPixelLayout(layout);
    cIKWGDriver* driver = host->GetDriver();
    if (!driver)
        return false;
    // Bits 0 to 5 hold the depth, so a 32-bit display gives 0x20 and the other flag bits are
    // masked off.
    const Uint32 depth = layout.flags & 0x3f;
    const bool fullScreen = mpGraphicSystem->IsFullScreen();
    const Uint32 count = driver->GetDisplayModeCount();
    // Takes the first mode that matches exactly in width, height, full-screen setting and depth. A
    // canvas of {0, 0, 800, 600} needs an 800 x 600 mode; no nearby size is tried here, and
    // without a match no window is made.
    for (Uint32 i = 0; i < count; ++i)
    {
        GDriverDisplayMode mode;
        driver->GetDisplayMode(i, &mode);
        if (static_cast<Sint32>(mode.width) != GetWidth() ||
            static_cast<Sint32>(mode.height) != GetHeight() ||
            (mode.fullScreen != 0) != fullScreen || mode.bitsPerPixel != depth)
            continue;
        driver->SetDisplayMode(static_cast<Sint32>(i), WindowProcedure, false, host->GetModeFlag());
        if (driver->GetError() != kKWGDriverError_None)
            return false;
        // Works if a message has reached WindowProc by now, since that is where mpWindow gets set;
        // otherwise it returns without moving anything.
        CenterWindow(0);
        const Uint32 wheel = PXRegisterWindowMessage(kCanvasWheelMessage);
        // A result of 0 is replaced, or else WindowProc would read a message of type 0 as a turn
        // of the wheel.
        mWheelMessage = wheel != 0 ? wheel : 0xffffffff;
        _SendCanvasMessage(kKWCanvasCodeWindowCreated);
        return true;
    }
    return false;
}

bool cKWCanvasW32::_ReleaseWindow()
{
    cIKWGraphicDriverHost* host = nullptr;
    if (mpGraphicSystem && KWQuery(mpGraphicSystem.get(), kKWGraphicDriverHostIID, &host))
    {
        // Index -1 with no window procedure has the driver drop the mode. Without a driver this is
        // skipped, and the canvas still forgets its window and reports the release.
        if (cIKWGDriver* driver = host->GetDriver())
            driver->SetDisplayMode(-1, nullptr, true, 1);
        host->Release();
    }
    mTitle.clear();
    // Cleared after the driver call. WindowProc adopts the sender's window whenever mpWindow is
    // null, so clearing it earlier would let a late message bring the old window back.
    mpWindow = nullptr;
    _SendCanvasMessage(kKWCanvasCodeWindowReleased);
    return true;
}

void cKWCanvasW32::Destroy()
{
    // Set first, so that a Release made from inside Close does not start a second Destroy. The
    // object is deleted whatever its count is.
    mbDestroying = true;
    if (mbOpen)
        Close();
    delete this;
}

// The window

void cKWCanvasW32::SetRect(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
{
    // Kept as given even when it is reversed; just the size passed to the window is held at 0 or
    // more. With left 100 and right 40 the width is -60 and the window gets 0.
    mRect = {left, top, right, bottom};
    if (mpWindow)
        PXSetWindowRect(mpWindow, left, top, static_cast<Uint32>(std::max(right - left, 0)),
                        static_cast<Uint32>(std::max(bottom - top, 0)));
}

void cKWCanvasW32::ShowAndFocus()
{
    if (!mpWindow)
        return;
    PXShowWindow(mpWindow);
    PXFocusWindow(mpWindow);
}

void cKWCanvasW32::Show()
{
    if (mpWindow)
        PXShowWindow(mpWindow);
}

void cKWCanvasW32::SetTitle(const cIKWString& text)
{
    // An empty text clears the stored title, though the window's own stays. Without a window the
    // text is stored and not shown.
    mTitle.clear();
    if (text.Strlen() == 0)
        return;
    mTitle.assign(text.ToChar(), text.Strlen());
    if (mpWindow)
        PXSetWindowTitle(mpWindow, mTitle.c_str());
}

void cKWCanvasW32::RequestPaint()
{
    // Listeners get the same code as for a paint message of the window itself; the window is not
    // asked to redraw.
    _SendCanvasMessage(kKWCanvasCodePaint);
}

void cKWCanvasW32::CenterWindow(Uint32)
{
    if (!mpWindow || (mpGraphicSystem && mpGraphicSystem->IsFullScreen()))
        return;
    // Measures the whole frame, borders included. With a work area from 0 to 1920 and a frame 816
    // wide, left is 0 + (1920 - 816) / 2 = 552. A frame larger than the area hangs over by about
    // half on each side.
    sPXRect work;
    sPXRect frame;
    if (!PXGetWorkArea(work) || !PXGetWindowFrameRect(mpWindow, frame))
        return;
    const Sint32 left = work.left + ((work.right - work.left) - (frame.right - frame.left)) / 2;
    const Sint32 top = work.top + ((work.bottom - work.top) - (frame.bottom - frame.top)) / 2;
    PXMoveWindow(mpWindow, left, top);
}

bool cKWCanvasW32::PostWindowMessage(cKWVariant* message)
{
    // Words past the third are ignored.
    if (!message || message->GetType() != kCanvasVariantUint32Array || message->GetCount() <= 2)
        return false;
    const Uint32* words = message->GetUint32Array();
    return words && PXPostWindowMessage(mpWindow, words[0], words[1], words[2]);
}

Uint32 cKWCanvasW32::FlushKeyboardInput()
{
    // Takes the waiting messages out, has KWMarkFinishedKeyPresses mark them and puts the unmarked
    // ones back. For A down, text "a", A up, B down, the first three are dropped, B down is
    // reposted and the answer is 3.
    const auto waiting = std::make_unique<sPXQueuedKeyMessage[]>(kCanvasMaxFlushedMessages);
    const Uint32 count = PXTakeKeyboardMessages(waiting.get(), kCanvasMaxFlushedMessages);
    const auto dropped = std::make_unique<bool[]>(count);
    const Uint32 droppedCount = KWMarkFinishedKeyPresses(waiting.get(), count, dropped.get());
    // Oldest first, so the kept messages stay in their order among themselves.
    for (Uint32 i = 0; i < count; ++i)
        if (!dropped[i])
            PXRepostKeyboardMessage(waiting[i]);
    return droppedCount;
}

// Input switches, filters and the message server

bool cKWCanvasW32::IsInputEnabled(Uint32 kind)
{
    // Compares the whole value, so a combination such as keyboard and mouse (0x3) answers false.
    if (kind == kKWCanvasInputKeyboard)
        return mKeyboardOffCount == 0;
    if (kind == kKWCanvasInputMouse)
        return mMouseOffCount == 0;
    return false;
}

void cKWCanvasW32::EnableInput(Uint32 kinds, bool enable)
{
    const bool keyboard = (kinds & kKWCanvasInputKeyboard) != 0;
    const bool mouse = (kinds & kKWCanvasInputMouse) != 0;
    if (!enable)
    {
        if (keyboard)
            ++mKeyboardOffCount;
        // The listener joins at the first disable alone; nested ones just count. While it is
        // registered, move messages that others send through the server set the mouse position.
        if (mouse && ++mMouseOffCount == 1 && mpMessageServer)
            mpMessageServer->AddTarget(&mMousePositionListener, kMouseMessageType);
        return;
    }
    // An enable without a matching disable is ignored, so the counters never drop below 0. After
    // two disables, one enable leaves the input off.
    if (keyboard && mKeyboardOffCount > 0)
        --mKeyboardOffCount;
    if (mouse && mMouseOffCount > 0 && --mMouseOffCount == 0 && mpMessageServer)
        mpMessageServer->RemoveTarget(&mMousePositionListener, kMouseMessageType);
}

bool cKWCanvasW32::SetWindowMessageFilter(cIKWWindowMessageFilter* filter, bool add)
{
    if (!filter)
        return false;
    // Filters are compared by address, so the same pointer that was added must be given to remove
    // it.
    const auto found = std::find_if(mFilters.begin(), mFilters.end(),
                                    [filter](const auto& held) { return held.get() == filter; });
    if (add)
    {
        if (found != mFilters.end())
            return false;
        // WindowProc asks the filters in list order, so the one added first has the first say.
        mFilters.emplace_back(filter);
        return true;
    }
    if (found == mFilters.end())
        return false;
    mFilters.erase(found);
    return true;
}

cIKWMessageServer* cKWCanvasW32::GetMessageServer()
{
    // The graphics system asks before the canvas starts; the server is the framework's then too.
    return mpMessageServer ? mpMessageServer.get() : KWGetCachedMessageServer();
}

void cKWCanvasW32::_SendCanvasMessage(Uint32 code)
{
    cIKWCanvasMessage* message = nullptr;
    // Without a server or template, as after Close, the event is dropped silently. Otherwise the
    // template makes a new message for each event.
    if (!mpMessageServer || !mpCanvasTemplate ||
        !mpCanvasTemplate->Create(kKWIIDCanvasMessage, reinterpret_cast<void**>(&message)))
        return;
    message->SetCode(code);
    mpMessageServer->Send(message);
    // Gives back the reference that came from Create; the message must not be used here
    // afterwards.
    message->Release();
}

void cKWCanvasW32::_SendMouseMessage(Uint32 code, const KWPoint& point, Uint32 flags, Sint32 delta)
{
    cIKWMouseMessage* message = nullptr;
    if (!mpMessageServer || !mpMouseTemplate ||
        !mpMouseTemplate->Create(kKWIIDMouseMessage, reinterpret_cast<void**>(&message)))
        return;
    message->Set(code, &point, flags, delta);
    mpMessageServer->Send(message);
    message->Release();
}

void cKWCanvasW32::_SendKeyboardMessage(Uint32 code, Sint32 key, Uint32 flags, Uint32 count)
{
    cIKWKeyboardMessage* message = nullptr;
    if (!mpMessageServer || !mpKeyboardTemplate ||
        !mpKeyboardTemplate->Create(kKWIIDKeyboardMessage, reinterpret_cast<void**>(&message)))
        return;
    message->Set(code, key, flags, count);
    mpMessageServer->Send(message);
    message->Release();
}

bool cKWCanvasW32::cMousePositionListener::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
        return false;
    *out = this;
    AddRef();
    return true;
}

bool cKWCanvasW32::cMousePositionListener::DoMessage(cIKWMessage* message)
{
    cIKWMouseMessage* mouse = nullptr;
    // Other messages are passed over. The answer is true in every case, whether or not the
    // position changed.
    if (!KWQuery(message, kKWIIDMouseMessage, &mouse))
        return true;
    if (mouse->GetCode() == kKWMouseCodeMove)
    {
        KWPoint point;
        mouse->GetPoint(&point);
        mCanvas.mMouseX = point.x;
        mCanvas.mMouseY = point.y;
    }
    mouse->Release();
    return true;
}

// The window procedure

std::intptr_t cKWCanvasW32::WindowProcedure(sPXWindow* window, const sPXWindowMessage& message)
{
    // The driver is given a plain function without an object, so sInstance supplies the canvas.
    // With no canvas alive, messages get the default handling.
    return sInstance ? sInstance->WindowProc(window, message)
                     : PXDefaultWindowProcedure(window, message);
}

std::intptr_t cKWCanvasW32::WindowProc(sPXWindow* window, const sPXWindowMessage& received)
{
    // The window's first message tells the canvas its handle, which may happen while the driver is
    // still making the window.
    if (!mpWindow)
        mpWindow = window;
    // Works on a copy, so that filters and handlers see the same rewritten fields while the
    // received words stay readable.
    sPXWindowMessage message = received;
    if (message.type == mWheelMessage)
    {
        // The registered wheel message carries the wheel word low in its first word, no keys,
        // and the screen point in its second.
        message.type = kPXWindowMessageWheel;
        // The cast keeps the sign: a low word of 0xff88 becomes -120.
        message.wheelDelta = static_cast<Sint16>(received.param1 & 0xffff);
        message.keyState = 0;
        // x is the low half and y the high half, both signed, so 0x00640032 is the point (50,
        // 100). Signed values are needed for points left of or above the origin.
        message.x = static_cast<Sint16>(received.param2 & 0xffff);
        message.y = static_cast<Sint16>((received.param2 >> 16) & 0xffff);
    }
    else if (_CanvasIsPostedMouse(received))
    {
        // A mouse message posted through PostWindowMessage carries its keys in its first word
        // and its client point in its second, as the window manager packs them.
        message.keyState = static_cast<Uint32>(received.param1);
        message.x = static_cast<Sint16>(received.param2 & 0xffff);
        message.y = static_cast<Sint16>((received.param2 >> 16) & 0xffff);
    }
    // Runs after the rewriting, so filters see finished wheel and mouse fields. The first one that
    // sets handled ends the work, and the canvas then sends nothing. A filter must not remove
    // itself from inside FilterMessage, since the loop still stands on its entry.
    for (const cKWRefPtr<cIKWWindowMessageFilter>& filter : mFilters)
    {
        bool handled = false;
        const std::intptr_t result = filter->FilterMessage(window, message, &handled);
        if (handled)
            return result;
    }
    switch (message.type)
    {
        case kPXWindowMessageMove:
        {
            sPXRect client;
            PXGetWindowClientRect(window, client);
            // The message gives the new corner and the client area gives the size: an 800 x 600
            // window moved to (100, 50) is stored as {100, 50, 900, 650}.
            _StoreRect({message.x, message.y, message.x + (client.right - client.left),
                        message.y + (client.bottom - client.top)});
            return 0;
        }
        case kPXWindowMessageSize:
        {
            sPXRect client;
            PXGetWindowClientRect(window, client);
            // Here the corner comes from the client rectangle and the size from the message.
            _StoreRect({client.left, client.top, client.left + message.width,
                        client.top + message.height});
            return 0;
        }
        case kPXWindowMessageActivate:
            _SendCanvasMessage(message.active ? kKWCanvasCodeActivated : kKWCanvasCodeDeactivated);
            return 0;
        case kPXWindowMessagePaint:
            // Paint messages of another window that shares this procedure are swallowed without a
            // report.
            if (window == mpWindow)
                _SendCanvasMessage(kKWCanvasCodePaint);
            return 0;
        case kPXWindowMessageClose:
            // Just reported: the default procedure is not called, so whether the window closes is
            // up to the listeners.
            _SendCanvasMessage(kKWCanvasCodeCloseRequest);
            return 0;
        case kPXWindowMessageKeyDown:
            _OnKey(kKWKeyboardCodeKeyDown, message);
            return 0;
        case kPXWindowMessageKeyUp:
            _OnKey(kKWKeyboardCodeKeyUp, message);
            return 0;
        case kPXWindowMessageText:
            _OnText(message);
            return 0;
        case kPXWindowMessageMouseMove:
            _OnMouse(kKWMouseCodeMove, window, message);
            return 0;
        case kPXWindowMessageLeftButtonDown:
            _OnMouse(kKWMouseCodeLeftDown, window, message);
            return 0;
        case kPXWindowMessageLeftButtonUp:
            _OnMouse(kKWMouseCodeLeftUp, window, message);
            return 0;
        case kPXWindowMessageRightButtonDown:
            _OnMouse(kKWMouseCodeRightDown, window, message);
            return 0;
        case kPXWindowMessageRightButtonUp:
            _OnMouse(kKWMouseCodeRightUp, window, message);
            return 0;
        case kPXWindowMessageWheel:
            _OnWheel(window, message);
            return 0;
        case kPXWindowMessageExitSizeMove:
        {
            sPXRect client;
            PXGetWindowClientRect(window, client);
            // Stored before the message goes out, so listeners already read the final rectangle.
            _StoreRect({client.left, client.top, client.right, client.bottom});
            _SendCanvasMessage(kKWCanvasCodeSizeMoveDone);
            return 0;
        }
        default:
            // Middle button messages end up here too: eKWMouseCode has no code for them, so
            // listeners see that button as a modifier flag.
            return PXDefaultWindowProcedure(window, message);
    }
}

void cKWCanvasW32::_StoreRect(const KWRect& rect)
{
    // Writes mRect directly, because SetRect would move the window again in answer to its own move
    // message. The display surface is told as well, so both agree on where the picture lies.
    mRect = rect;
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        if (cIKWDisplaySurface* surface = system->GetDisplaySurface())
            surface->SetRect(mRect);
}

void cKWCanvasW32::_OnKey(Uint32 code, const sPXWindowMessage& message)
{
    // Keys the input method is using are left out; what they produce arrives as text through
    // _OnText.
    if (mKeyboardOffCount > 0 || message.key == kCanvasProcessKey)
        return;
    _SendKeyboardMessage(code, static_cast<Sint32>(message.key), _CanvasKeyMessageFlags(message),
                         message.repeatCount & 0xffff);
}

void cKWCanvasW32::_OnText(const sPXWindowMessage& message)
{
    if (mKeyboardOffCount > 0 || !message.text)
        return;
    // The window system's text is UTF-8 already, the program's own encoding: one message a byte.
    const Uint32 flags = _CanvasKeyStateFlags(false);
    // A letter such as e with an acute accent is the bytes 0xc3 0xa9 and goes out as two messages,
    // with keys -61 and -87. Listeners must join the bytes themselves. The flags are read once, so
    // all bytes of one text agree.
    for (const char* byte = message.text; *byte; ++byte)
        _SendKeyboardMessage(kKWKeyboardCodeChar, static_cast<Sint8>(*byte), flags, 1);
}

KWPoint cKWCanvasW32::_ClampToCanvas(Sint32 x, Sint32 y) const
{
    // For a canvas 800 wide, -5 becomes 0 and 900 becomes 799. The lower bound is applied last, so
    // an empty canvas, whose upper bound is -1, still gives 0.
    return {std::max(0, std::min(x, mRect.right - mRect.left - 1)),
            std::max(0, std::min(y, mRect.bottom - mRect.top - 1))};
}

void cKWCanvasW32::_OnMouse(Uint32 code, sPXWindow* window, const sPXWindowMessage& message)
{
    // Recorded before the input test and without clamping, so GetMouseX and GetMouseY follow the
    // mouse while its messages are off and may lie outside the canvas.
    mMouseX = message.x;
    mMouseY = message.y;
    if (mMouseOffCount > 0)
        return;
    if (code == kKWMouseCodeLeftDown || code == kKWMouseCodeRightDown)
    {
        // With the capture held, a drag that leaves the window still delivers its moves and its
        // button up here.
        if (PXGetCapture() != window)
            PXSetCapture(window);
    }
    else if (code == kKWMouseCodeLeftUp || code == kKWMouseCodeRightUp)
    {
        // The capture stays until both buttons are up: with left and right down, letting go of
        // left keeps it because keyState still shows right.
        if (PXGetCapture() == window && !(message.keyState & (kPXMouseKeyLeft | kPXMouseKeyRight)))
            PXReleaseCapture();
    }
    _SendMouseMessage(code, _ClampToCanvas(message.x, message.y),
                      _CanvasMouseKeyFlags(message.keyState), 0);
}

void cKWCanvasW32::_OnWheel(sPXWindow* window, const sPXWindowMessage& message)
{
    if (mMouseOffCount > 0)
        return;
    Sint32 x = message.x;
    Sint32 y = message.y;
    // Wheel points come in screen coordinates and must be converted before they are clamped to the
    // canvas. Unlike _OnMouse, this leaves the stored mouse position alone.
    PXScreenToClient(window, x, y);
    Sint32 delta = message.wheelDelta * 100 / 120;
    if (delta >= 1000)
        delta = 100;
    // One notch of 120 becomes 100, and at 3 lines a notch the message carries 300, or -300 the
    // other way. The cap at 10 lines keeps a very large setting from blowing up the product.
    delta *= static_cast<Sint32>(std::min(PXGetWheelScrollLines(), kCanvasMaxWheelLines));
    _SendMouseMessage(kKWMouseCodeWheel, _ClampToCanvas(x, y),
                      _CanvasMouseKeyFlags(message.keyState & 0xffff), delta);
}
