#pragma once

#include "framework/cIKWTickMessageServer.h"
#include "framework/cKWCallbackClient.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "ui/winmgr/cIKWToolTipManager.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cIKWString;

// The notice's own tick, posted by its timer.
constexpr Uint32 kVYRStartupNoticeTick = 0xca56dd76;
// Its two frames: the styled one of a tip with a title and a body, and the plain one.
constexpr Uint32 kVYRStartupNoticeStyledFrame = 0x14416190;
constexpr Uint32 kVYRStartupNoticePlainFrame = 0x14416192;

// The game's tip balloon that follows the pointer: the tooltip requests of the controls show it
// a tick after they come, and a tip about the content rating shows at once. A text "title|body"
// is shown as title and body in the styled frame when the player has expanded tips on.
class cVYRStartupNotice final : public cIKWToolTipManager
{
public:
    static constexpr Uint32 kTickMs = 750;

    cVYRStartupNotice() = default;
    cVYRStartupNotice(const cVYRStartupNotice&) = delete;
    cVYRStartupNotice& operator=(const cVYRStartupNotice&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last reference shuts the notice down first.
    Uint32 Release() override;
    bool DoMessage(KWTickMessage* record) override;
    // Once; the balloon keeps its own fonts, so the arguments are not used.
    bool Init(cIKWFont* font, Sint8 marginX, Sint8 marginY) override;
    bool Init() { return Init(nullptr, 0, 0); }
    bool Shutdown() override;

    // Without a reference; null before Init.
    cVYRWinCommonWindow* GetWindow() const { return mpWindow.get(); }
    bool IsPending() const { return mbPending; }
    bool IsTimerRunning() const { return mTimer.IsRunning(); }

private:
    ~cVYRStartupNotice();
    static void _OnTimer(void* context);
    void _Show(const cIKWString& text);
    void _Hide();
    void _Tick();

    Uint32 mRefCount = 0;
    bool mbStarted = false;
    bool mbPending = false;
    cKWRefPtr<cVYRWinCommonWindow> mpWindow;
    cKWRefPtr<cIKWBitmap> mpStyledFrame;
    cKWRefPtr<cIKWBitmap> mpPlainFrame;
    cKWRefPtr<cIKWTickMessageServer> mpServer;
    cKWCallbackClient mTimer{cKWCallbackClient::eThread::kTimer};
};
