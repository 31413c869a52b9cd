#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/winmgr/cKWWinMgr.h"

class cIKWMessageServer;

constexpr Uint32 kKWWinMgrW32CID = 0x84174448;

// The platform message that carries the end of a modal run: a private number of this layer that
// PostInputEvent and RunModalLoop share. Its first word is the modal window's serial number.
constexpr Uint32 kKWWinMgrEndModalMessage = 0x700;

// The window manager that runs: bound to the canvas, whose canvas, mouse and keyboard messages
// it listens to, and to the platform's message pump, which its modal loop drives. Synthetic
// input goes out as platform messages to the canvas window and comes back the same way.
class cKWWinMgrW32 : public cKWWinMgr
{
public:
    // As its system-service interface, with a count of 0.
    static cIKWUnknown* Create();
    cKWWinMgrW32();
    ~cKWWinMgrW32() override;

    bool Init() override;
    bool Shutdown() override;

    bool SetMainWindow(cIKWWin* window) override;
    bool PostInputEvent(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY) override;
    Uint32 CoalescePendingInput() override;
    cIKWCanvas* GetCanvas() override { return mpCanvas.get(); }
    void ShowCursor(bool show) override;
    void SetCursorPos(Sint32 x, Sint32 y) override;
    Sint32 RunModalLoop(cIKWWin* key, cKWFrameWork* idle, Sint32 defaultResult,
                        Sint32 quitResult) override;

    // The listeners' work, by message kind.
    void OnCanvasMessage(Uint32 code);

private:
    class cListener : public cIKWMessageTarget
    {
    public:
        cListener(cKWWinMgrW32& manager, Uint32 type) : mManager(manager), mType(type) {}
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool DoMessage(cIKWMessage* message) override;
        Uint32 Type() const { return mType; }

    private:
        cKWWinMgrW32& mManager;
        Uint32 mType;
    };

    void _SizeMainToCanvas(cIKWWin* window);
    // The registered window with that serial number, or null.
    cIKWWin* _WindowBySerial(Uint32 serial);

    cKWRefPtr<cIKWCanvas> mpCanvas;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
    cListener mCanvasListener;
    cListener mMouseListener;
    cListener mKeyboardListener;
};
