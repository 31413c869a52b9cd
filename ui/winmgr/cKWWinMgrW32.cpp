/*
 * Binds the window manager to the canvas and the message pump. Init takes the canvas from the
 * graphic system and adds three listeners to its message server; each listener turns a platform
 * message into a call on the manager, until Shutdown removes them. Synthetic input takes the
 * opposite way: PostInputEvent translates a record into three 32-bit words and posts them to the
 * canvas window. An end-modal record posted like this is picked out of the pump by RunModalLoop,
 * which matches it to its window by serial number.
 */
#include "ui/winmgr/cKWWinMgrW32.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasMessage.h"
#include "gfx/platform/cIKWCanvasMessageSource.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/platform/cIKWKeyboardMessage.h"
#include "gfx/platform/cIKWMouseMessage.h"
#include "platform/PXMessagePump.h"
#include "platform/PXPlatformInputState.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWVariant.h"

#include <sched.h>

namespace
{

// Platform messages of the synthetic input records.
struct sWinMgrPlatformMessage
{
    Uint32 type;
    Uint32 message;
};
// A record type that PostInputEvent is to send needs an entry here, since its lookup leaves the
// message at 0 for any other.
constexpr sWinMgrPlatformMessage kWinMgrPlatformMessages[] = {
    {kKWWinMsgKeyDown, 0x100},      {kKWWinMsgKeyUp, 0x101},
    {kKWWinMsgLButtonDown, 0x201},  {kKWWinMsgRButtonDown, 0x204},
    {kKWWinMsgLButtonUp, 0x202},    {kKWWinMsgRButtonUp, 0x205},
    {kKWWinMsgMouseMove, 0x200},    {kKWWinMsgMouseWheel, 0x20a},
    {kKWWinMsgEndModal, kKWWinMgrEndModalMessage}, {kMessageTypeAppGainLoseFocus, 0x1c},
};

// Record modifier flags as the platform's mouse-key flags; Alt has none.
Uint32 WinMgrMouseKeyFlags(Uint32 flags)
{
    Uint32 keys = 0;
    if (flags & kKWWinModShift)
        keys |= 0x4;
    if (flags & kKWWinModControl)
        keys |= 0x8;
    if (flags & kKWWinModLButton)
        keys |= 0x1;
    if (flags & kKWWinModRButton)
        keys |= 0x2;
    if (flags & kKWWinModMButton)
        keys |= 0x10;
    return keys;
}

} // namespace

cIKWUnknown* cKWWinMgrW32::Create()
{
    // The class has two bases, so the cast settles which base's address the caller receives.
    return static_cast<cIKWSystemService*>(new cKWWinMgrW32());
}

cKWWinMgrW32::cKWWinMgrW32()
    : mCanvasListener(*this, kCanvasMessageType), mMouseListener(*this, kMouseMessageType),
      mKeyboardListener(*this, kKeyboardMessageType)
{
}

cKWWinMgrW32::~cKWWinMgrW32()
{
    // Inside a destructor the virtual call resolves to this class's own Shutdown, which returns at
    // once when the manager is not initialized.
    Shutdown();
}

// The type given at construction selects the interface to ask for; a message that lacks it is
// refused with false. Once converted, the message counts as handled, whatever the manager's
// handler returns.
bool cKWWinMgrW32::cListener::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    if (mType == kCanvasMessageType)
    {
        cKWRefPtr<cIKWCanvasMessage> canvas;
        if (!message->QueryInterface(kKWIIDCanvasMessage, canvas.AsPPVoid()))
            return false;
        mManager.OnCanvasMessage(canvas->GetCode());
        return true;
    }
    if (mType == kMouseMessageType)
    {
        cKWRefPtr<cIKWMouseMessage> mouse;
        if (!message->QueryInterface(kKWIIDMouseMessage, mouse.AsPPVoid()))
            return false;
        KWPoint point;
        mouse->GetPoint(&point);
        // The last word packs the flags into the high 16 bits and the wheel delta into the low 16.
        // Flags 0x0005 with delta -120 give 0x0005ff88, so a reader must sign-extend the low half
        // to get -120 back.
        KWWinMsg record{mouse->GetCode(), static_cast<Uint32>(point.x),
                        static_cast<Uint32>(point.y),
                        ((mouse->GetFlags() & 0xffff) << 16) |
                            (static_cast<Uint32>(mouse->GetDelta()) & 0xffff)};
        mManager.HandleMouseInput(record);
        return true;
    }
    cKWRefPtr<cIKWKeyboardMessage> key;
    if (!message->QueryInterface(kKWIIDKeyboardMessage, key.AsPPVoid()))
        return false;
    mManager.HandleKeyInput({key->GetCode(), static_cast<Uint32>(key->GetKey()), key->GetFlags(),
                             key->GetCount()});
    return true;
}

void cKWWinMgrW32::OnCanvasMessage(Uint32 code)
{
    switch (code)
    {
        case kKWCanvasCodeStarted:
        case kKWCanvasCodeSizeMoveDone:
        case kKWCanvasCodeResumed:
            _SizeMainToCanvas(mpMain.get());
            break;
        case kKWCanvasCodeActivated:
        case kKWCanvasCodeDeactivated:
        {
            const bool active = code == kKWCanvasCodeActivated;
            // Before windows hear of it, so that none keeps the mouse while the program is away.
            if (!active)
                SetCapture(nullptr);
            PostWinMsgRecord(nullptr, {kMessageTypeAppGainLoseFocus, active ? 1u : 0u, 0, 0});
            break;
        }
        case kKWCanvasCodePaint:
            DrawAll();
            break;
        default:
            break;
    }
}

void cKWWinMgrW32::_SizeMainToCanvas(cIKWWin* window)
{
    // Does nothing until both canvas and window exist, so Init and SetMainWindow may come in
    // either order.
    if (mpCanvas && window)
        window->SetArea(0, 0, mpCanvas->GetWidth(), mpCanvas->GetHeight());
}

// Service life

bool cKWWinMgrW32::Init()
{
    if (mbInitialized)
        return true;
    cKWWinMgr::Init();
    // Without a graphic system Init still returns true, but there is no canvas, no listener is
    // added and PostInputEvent returns false.
    if (!mpCanvas)
        if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        {
            mpCanvas = system->GetCanvas();
            cKWRefPtr<cIKWCanvasMessageSource> source;
            if (mpCanvas &&
                mpCanvas->QueryInterface(kKWCanvasMessageSourceIID, source.AsPPVoid()) &&
                !mpMessageServer)
            {
                mpMessageServer = source->GetMessageServer();
                if (mpMessageServer)
                    for (cListener* listener :
                         {&mCanvasListener, &mMouseListener, &mKeyboardListener})
                        mpMessageServer->AddTarget(listener, listener->Type());
            }
        }
    // A canvas started before the manager sends no start message any more.
    _SizeMainToCanvas(mpMain.get());
    mbInitialized = true;
    return true;
}

bool cKWWinMgrW32::Shutdown()
{
    if (!mbInitialized)
        return true;
    mpCanvas.Reset();
    if (mpMessageServer)
    {
        // The listeners are members whose AddRef and Release count nothing, so a registration
        // cannot keep them alive. They have to leave the server before the manager is destroyed,
        // and they do so here before the base class shuts down.
        for (cListener* listener : {&mCanvasListener, &mMouseListener, &mKeyboardListener})
            mpMessageServer->RemoveTarget(listener, listener->Type());
        mpMessageServer.Reset();
    }
    cKWWinMgr::Shutdown();
    mbInitialized = false;
    return true;
}

// Operations of the platform

bool cKWWinMgrW32::SetMainWindow(cIKWWin* window)
{
    if (window == mpMain.get())
        return true;
    if (mbInitialized)
    {
        SetFocus(nullptr);
        ReleaseCapture(mpCapture.get());
    }
    mpMain = window;
    if (mbInitialized && window)
    {
        _SizeMainToCanvas(window);
        window->Init();
        SetFocus(window);
    }
    return true;
}

bool cKWWinMgrW32::PostInputEvent(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY)
{
    Uint32 message = 0;
    for (const sWinMgrPlatformMessage& entry : kWinMgrPlatformMessages)
        if (entry.type == type)
            message = entry.message;
    Uint32 first = static_cast<Uint32>(flags);
    // The range test relies on the mouse record types being numbered without other kinds between
    // the left button press and the wheel.
    if (type >= kKWWinMsgLButtonDown && type <= kKWWinMsgMouseWheel)
        first = WinMgrMouseKeyFlags(first);
    else if (type == kKWWinMsgEndModal)
    {
        // The platform's words are 32 bits wide: the window travels as its serial number.
        cIKWWin* window = reinterpret_cast<cIKWWin*>(flags);
        // A window that is not registered is sent as 0 and is never dereferenced, as IsWindow is
        // asked first.
        first = IsWindow(window) ? window->GetSerialNumber() : 0;
    }
    if (!mpCanvas)
        return false;
    const Uint32 words[3] = {message, first, static_cast<Uint32>(packedXY)};
    cKWVariant variant;
    variant.SetUint32Array(words, 3);
    return mpCanvas->PostWindowMessage(&variant);
}

Uint32 cKWWinMgrW32::CoalescePendingInput()
{
    // The canvas drops the keys that were pressed and released while the input waited.
    return mpCanvas ? mpCanvas->FlushKeyboardInput() : 0;
}

void cKWWinMgrW32::ShowCursor(bool show)
{
    PXPlatformShowCursorCounted(show);
    cKWWinMgr::ShowCursor(show);
}

void cKWWinMgrW32::SetCursorPos(Sint32 x, Sint32 y)
{
    // The stored position changes at once, without waiting for a mouse message to report the warp.
    mLastMouseX = x;
    mLastMouseY = y;
    PXPlatformWarpCursorInWindow(x, y);
}

cIKWWin* cKWWinMgrW32::_WindowBySerial(Uint32 serial)
{
    for (cIKWWin* window : mWindows)
        if (window->GetSerialNumber() == serial)
            return window;
    return nullptr;
}

// Pumps messages until the run for key ends or a quit arrives, with one idle pass after each
// emptied queue. Runs can nest: the innermost loop reads the end messages of outer runs too and
// must keep their results for them.
Sint32 cKWWinMgrW32::RunModalLoop(cIKWWin* key, cKWFrameWork* idle, Sint32 defaultResult,
                                  Sint32 quitResult)
{
    Sint32 result = defaultResult;
    // Without a pump nothing could ever end the run.
    if (!PXMessagePumpIsRunning())
        return result;
    // A null key makes the run wait for serial 0.
    const Uint32 keySerial = key ? key->GetSerialNumber() : 0;
    Uint32 counter = 0;
    bool running = true;
    while (running)
    {
        PXMessage message;
        while (PXPeekMessage(message))
        {
            if (message.type == kPXMessageQuit)
            {
                // Taking the quit message removed it from the queue, so it is posted again for the
                // loops further out, which then end as well.
                PXPostQuitMessage(static_cast<std::int32_t>(message.param));
                result = quitResult;
                running = false;
                break;
            }
            Uint32 type = 0;
            std::uintptr_t first = 0, second = 0;
            if (PXReadPostedWindowMessage(message, type, first, second) &&
                type == kKWWinMgrEndModalMessage)
            {
                // The result travels as an unsigned word and regains its sign here: 0xffffffff
                // becomes -1.
                const Sint32 value = static_cast<Sint32>(static_cast<Uint32>(second));
                if (first == keySerial)
                {
                    result = value;
                    running = false;
                    // This leaves only the inner loop; one more idle pass runs before the outer
                    // condition sees that running is false.
                    break;
                }
                // The end of another window's run is stored under that window, where
                // TakeModalResult can fetch it. If no registered window has the serial any more,
                // the message is dropped.
                if (cIKWWin* outer = _WindowBySerial(static_cast<Uint32>(first)))
                    StoreModalResult(outer, value);
                continue;
            }
            PXDispatchMessage(message);
        }
        if (idle)
            idle->IdlePass();
        // Gives up the processor on passes 0, 4, 8 and so on.
        if (counter % 4 == 0)
            sched_yield();
        ++counter;
    }
    return result;
}
