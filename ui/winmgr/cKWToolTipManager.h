#pragma once

#include "framework/cKWCallbackClient.h"
#include "ui/winmgr/cIKWToolTipManager.h"
#include "util/cKWRefPtr.h"

class cIKWTickMessageServer;
class cIKWToolTipWin;
class cIKWWinMgr;

// The tooltip manager. A repeating 750 ms timer drives the delays: a requested tip shows on the
// first tick and goes on the third. The timer only posts a tick record; everything else runs on
// the user-interface thread as the tick message server delivers.
class cKWToolTipManager final : public cIKWToolTipManager
{
public:
    static constexpr Uint32 kTickMs = 750;
    static constexpr Uint32 kNoTip = 0xffffffff;

    // With a count of 0.
    static cIKWUnknown* Create();
    cKWToolTipManager() = default;
    cKWToolTipManager(const cKWToolTipManager&) = delete;
    cKWToolTipManager& operator=(const cKWToolTipManager&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    bool DoMessage(KWTickMessage* record) override;
    bool Init(cIKWFont* font, Sint8 marginX, Sint8 marginY) override;
    bool Shutdown() override;

    bool IsInitialized() const { return mbInitialized; }
    bool IsShown() const { return mbShown; }
    Uint32 GetCurrentID() const { return mCurrentID; }
    bool IsTimerRunning() const { return mTimer.IsRunning(); }

private:
    ~cKWToolTipManager();

    static void _OnTimer(void* context);
    cIKWToolTipWin* _FindWindow();
    void _Request(KWToolTipRequest* request);
    void _Update(const KWToolTipRequest* request);
    void _Show(Uint32 id);
    void _Hide(Uint32 id);
    void _Tick();
    void _Post(Uint32 type, Uint32 data1);
    void _Command(Uint32 type, Uint32 data1);

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    cKWCallbackClient mTimer{cKWCallbackClient::eThread::kTimer};
    Uint32 mShowAfter = 1;
    Uint32 mHideAfter = 3;
    Uint32 mTicks = 0;
    bool mbShown = false;
    Uint32 mLastID = 0;
    Uint32 mCurrentID = kNoTip;
    cKWRefPtr<cIKWTickMessageServer> mServer;
};
