#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCallbackClient.h"
#include "ui/window/KWWin.h"
#include "util/cKWRefPtr.h"

class cIKWGraphicDriverHost;
class cIKWGraphicSystem;

constexpr Uint32 kVYRWinSplashScreenClassID = 0xaa38326e;
constexpr Uint32 kVYRWinSplashScreenIID = 0xe98b2f57;
constexpr Uint32 kSplashScreenDoneMessage = 0x09dc338f;
// The layout of the splash picture, and the id of its window.
constexpr Uint32 kVYRSplashLayoutGroup = 0x96a006b0;
constexpr Uint32 kVYRSplashLayoutInstance = 0x8aa9aa14;
constexpr Uint32 kVYRSplashWindowID = 0xaaa9c9d9;
constexpr Uint32 kVYRSplashHandOverMs = 3000;

// The full-screen picture the game opens with when the intro is switched off: black around the
// layout's window, centred, until three seconds after the first draw or a left click, when the
// application window goes on to the region screen.
class cVYRWinSplashScreen : public KWWin
{
public:
    cVYRWinSplashScreen();
    cVYRWinSplashScreen(cIKWWinMgr* manager, cKWKeyboardState* context);
    // Made by the class registry, with the window's reference.
    static cIKWUnknown* Create();

    // Ids 1 and the message target give the message target; the class id, the window and the
    // splash's own id give the window.
    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;

    // Goes on to the region screen, once.
    bool DoMessage(cIKWMessage* message);
    bool IsTimerStarted() const { return mbTimerStarted; }
    bool IsHandOverTimerRunning() const { return mHandOverTimer.IsRunning(); }
    cIKWMessageTarget* GetMessageTarget() { return &mMessageTarget; }

    // Posts the hand-over message to the splash; the timer calls it.
    static void HandOver(void* context);

protected:
    ~cVYRWinSplashScreen() override;

private:
    class cMessageTarget final : public cIKWMessageTarget
    {
    public:
        explicit cMessageTarget(cVYRWinSplashScreen& window) : mWindow(window) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mWindow.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mWindow.AddRef(); }
        Uint32 Release() override { return mWindow.Release(); }
        bool DoMessage(cIKWMessage* message) override { return mWindow.DoMessage(message); }

    private:
        cVYRWinSplashScreen& mWindow;
    };

    cMessageTarget mMessageTarget{*this};
    cKWRefPtr<cIKWGraphicSystem> mpGraphicSystem;
    cKWRefPtr<cIKWGraphicDriverHost> mpDriverHost;
    // Frames run on the main thread, and so does the hand-over.
    cKWCallbackClient mHandOverTimer{cKWCallbackClient::eThread::kMain};
    bool mbTimerStarted = false;
    bool mbHandedOver = false;
    Uint32 mRedrawCountdown = 0;
};
