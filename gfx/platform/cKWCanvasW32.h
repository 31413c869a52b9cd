#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cIKWCanvasMessageSource.h"
#include "gfx/platform/cIKWCanvasW32.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class cIKWCanvasMessage;
class cIKWGraphicSystem;
class cIKWKeyboardMessage;
class cIKWMessageServer;
class cIKWMouseMessage;
struct sPXWindowMessage;

constexpr Uint32 kKWCLSIDCanvasW32 = 0x445fabbb;
// Started after the graphics system, whose driver makes the window.
constexpr Sint32 kKWCanvasPriority = 1249999;

// The system service that owns the program's one window. The current graphics driver makes the
// window in the display mode of the canvas's size and hands its messages to the canvas's window
// procedure, which turns them into canvas, mouse and keyboard messages sent at once through the
// framework's message server. Main thread only.
class cKWCanvasW32 : public cKWSystemService,
                     public cIKWCanvas,
                     public cIKWCanvasW32,
                     public cIKWCanvasMessageSource
{
public:
    static cIKWUnknown* Create();
    cKWCanvasW32();
    ~cKWCanvasW32() override;
    cKWCanvasW32(const cKWCanvasW32&) = delete;
    cKWCanvasW32& operator=(const cKWCanvasW32&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    // The last reference destroys the canvas through Destroy.
    Uint32 Release() override;

    // cIKWSystemService
    bool Init() override;
    bool Shutdown() override { return Close(); }

    // cIKWCanvas
    bool Open(Uint32 unused, Uint32 width, Uint32 height) override;
    bool OpenRect(const KWRect* rect) override;
    bool IsOpen() override { return mbOpen; }
    bool Close() override;
    bool Suspend() override;
    bool Resume() override;
    void SetRect(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom) override;
    void GetRect(KWRect* out) override { *out = mRect; }
    void ShowAndFocus() override;
    void Show() override;
    void SetTitle(const cIKWString& text) override;
    void Invalidate() override { RequestPaint(); }
    void RequestPaint() override;
    Sint32 GetMouseX() override { return mMouseX; }
    Sint32 GetMouseY() override { return mMouseY; }
    Uint32 FlushKeyboardInput() override;
    bool PostWindowMessage(cKWVariant* message) override;
    sPXWindow** GetWindowHandleAddress() override { return &mpWindow; }
    void Destroy() override;
    void CenterWindow(Uint32 unused) override;
    Sint32 GetWidth() override { return mRect.right - mRect.left; }
    Sint32 GetHeight() override { return mRect.bottom - mRect.top; }
    Sint32 GetLeft() override { return mRect.left; }
    Sint32 GetTop() override { return mRect.top; }
    Sint32 GetRight() override { return mRect.right; }
    Sint32 GetBottom() override { return mRect.bottom; }
    bool IsInputEnabled(Uint32 kind) override;
    void EnableInput(Uint32 kinds, bool enable) override;

    // cIKWCanvasW32
    cIKWCanvas* GetCanvas() override { return this; }
    sPXWindow* GetWindowHandle() override { return mpWindow; }
    Uint16 GetReserved() override { return 0; }
    bool SetWindowMessageFilter(cIKWWindowMessageFilter* filter, bool add) override;

    // cIKWCanvasMessageSource: also before start-up, the server the canvas will send through.
    cIKWMessageServer* GetMessageServer() override;

    // What the driver's window gets; forwards to the one canvas.
    static std::intptr_t WindowProcedure(sPXWindow* window, const sPXWindowMessage& message);
    std::intptr_t WindowProc(sPXWindow* window, const sPXWindowMessage& message);

private:
    // Keeps the mouse position current while the canvas ignores mouse input.
    class cMousePositionListener : public cIKWMessageTarget
    {
    public:
        explicit cMousePositionListener(cKWCanvasW32& canvas) : mCanvas(canvas) {}
        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override { return mCanvas.AddRef(); }
        Uint32 Release() override { return mCanvas.Release(); }
        bool DoMessage(cIKWMessage* message) override;

    private:
        cKWCanvasW32& mCanvas;
    };

    bool _CreateWindow();
    bool _ReleaseWindow();
    void _SendCanvasMessage(Uint32 code);
    void _SendMouseMessage(Uint32 code, const KWPoint& point, Uint32 flags, Sint32 delta);
    void _SendKeyboardMessage(Uint32 code, Sint32 key, Uint32 flags, Uint32 count);
    // The rectangle from the window system, told to the display surface too.
    void _StoreRect(const KWRect& rect);
    void _OnKey(Uint32 code, const sPXWindowMessage& message);
    void _OnText(const sPXWindowMessage& message);
    void _OnMouse(Uint32 code, sPXWindow* window, const sPXWindowMessage& message);
    void _OnWheel(sPXWindow* window, const sPXWindowMessage& message);
    // Client coordinates limited to the canvas.
    KWPoint _ClampToCanvas(Sint32 x, Sint32 y) const;

    static cKWCanvasW32* sInstance;

    bool mbDestroying = false;
    bool mbOpen = false;
    std::string mTitle;
    Sint32 mMouseX = 0;
    Sint32 mMouseY = 0;
    Uint32 mWheelMessage = 0xffffffff;
    sPXWindow* mpWindow = nullptr;
    KWRect mRect;
    Sint32 mKeyboardOffCount = 0;
    Sint32 mMouseOffCount = 0;
    cKWRefPtr<cIKWGraphicSystem> mpGraphicSystem;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cKWRefPtr<cIKWCanvasMessage> mpCanvasTemplate;
    cKWRefPtr<cIKWMouseMessage> mpMouseTemplate;
    cKWRefPtr<cIKWKeyboardMessage> mpKeyboardTemplate;
    std::vector<cKWRefPtr<cIKWWindowMessageFilter>> mFilters;
    cMousePositionListener mMousePositionListener;
};
