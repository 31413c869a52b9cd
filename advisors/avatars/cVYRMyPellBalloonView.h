#pragma once

#include "framework/cIKWMessageTarget.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXTimer.h"

#include <vector>

class cIKWBitmap;
class cIKWWin;
class cIVYRMyPell;
class cIVYRMyPellBalloonAdvice;

constexpr Uint32 kMyPellBalloonTick = 0xcb7cb509;
constexpr Uint32 kMyPellBalloonWindowID = 0x4c30e4fa;

// The small window that floats over an avatar's head and shows its balloons one after another:
// it fades a balloon in, keeps it, fades it out and waits before the next one, painting the
// balloon's icons into its own pixel buffer. It drives itself with a tick it posts to itself
// every frame.
class cVYRMyPellBalloonView final : public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    enum eState : Uint32
    {
        kStateFadingIn = 1,
        kStateFadingOut = 2,
        kStateShowing = 3,
        kStateWaiting = 4,
        kStateInactive = 5,
    };

    // Holds the avatar until Shutdown.
    explicit cVYRMyPellBalloonView(cIVYRMyPell* avatar);
    ~cVYRMyPellBalloonView() override;
    cVYRMyPellBalloonView(const cVYRMyPellBalloonView&) = delete;
    cVYRMyPellBalloonView& operator=(const cVYRMyPellBalloonView&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Makes the window once and starts the tick.
    bool Init();
    // Neither the sound nor the tick ends here: the tick goes on doing nothing.
    bool Shutdown();
    void SetPauseTime(Uint32 ms) { mPauseTime = ms; }
    void SetDisplayTime(Uint32 ms) { mShowTime = ms; }
    // The window keeps the fade times it was given at Init.
    void SetFadeTime(Uint32 ms) { mFadeTime = ms; }

    bool DoMessage(cIKWMessage* message) override;
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

    Uint32 GetState() const { return mState; }
    // Without a reference; null before the first balloon.
    cIVYRMyPellBalloonAdvice* GetCurrentBalloon() const { return mpCurrent.get(); }
    cIKWWinGen* GetWindow() const { return mpWindow.get(); }
    Uint32 GetPauseTime() const { return mPauseTime; }
    Uint32 GetDisplayTime() const { return mShowTime; }
    Uint32 GetFadeTime() const { return mFadeTime; }

private:
    cIKWWin* _Win() const;
    void _PostTick(cIKWMessage* message);
    bool _UpdateActive();
    void _PlaceWindow();
    void _RestartStopwatch() { mStopwatch.Start(); }
    bool _ChooseNextBalloon();
    // The balloon's icons into the list; false when it has none.
    bool _TakeIcons(cIVYRMyPellBalloonAdvice* balloon);
    void _DrawIcons();
    void _PlayBalloonSound();
    void _StopSound(bool fade);

    Uint32 mRefCount = 0;
    Uint32 mState = kStateInactive;
    cKWRefPtr<cIVYRMyPellBalloonAdvice> mpCurrent;
    cKWRefPtr<cIVYRMyPell> mpAvatar;
    cKWRefPtr<cIKWWinGen> mpWindow;
    std::vector<cKWRefPtr<cIKWBitmap>> mIcons;
    bool mbRedraw = false;
    cPXTimer mStopwatch{cPXTimer::kMilliseconds};
    Uint32 mFadeTime = 300;
    Uint32 mShowTime = 2500;
    Uint32 mPauseTime = 300;
    bool mbWindowCreated = false;
    bool mbSoundPlaying = false;
};
