#pragma once

#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWSystemService.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/cIKWIMEProxy.h"
#include "ui/ime/cIKWIMEServer.h"
#include "util/cKWRefPtr.h"

#include <climits>

class cIKWTickMessageServer;
class cIKWWin;
class cIKWWinMgr;

// The system service that shows the composition and the candidates in windows of the game and,
// on idle passes, closes the system's input method while neither a text window has the focus nor
// anything outside the window tree claims text input.
class cKWIMEProxy final : public cKWSystemService, public cIKWIMEProxy, public cIKWWinMsgTarget
{
public:
    static cIKWUnknown* Create();
    cKWIMEProxy();
    ~cKWIMEProxy() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;
    bool DoMessage(KWTickMessage* record) override;

    bool IsCompositionWindowEnabled() override { return mbCompositionEnabled; }
    void SetCompositionWindowEnabled(bool on) override { mbCompositionEnabled = on; }
    IKWWinIMEComposition* GetCompositionWindow() override { return mpComposition.get(); }
    cIKWFont* GetCompositionFont() override { return mpCompositionFont.get(); }
    void SetCompositionFont(cIKWFont* font) override { mpCompositionFont = font; }
    bool IsCandidateWindowEnabled() override { return mbCandidatesEnabled; }
    void SetCandidateWindowEnabled(bool on) override { mbCandidatesEnabled = on; }
    IKWWinIMECandidates* GetCandidateWindow() override { return mpCandidates.get(); }
    cIKWFont* GetCandidateFont() override { return mpCandidateFont.get(); }
    void SetCandidateFont(cIKWFont* font) override { mpCandidateFont = font; }

private:
    void _Register(bool add);
    void _ShowComposition();
    void _ShowCandidates();
    // Hands the window to the manager's deferred destruction.
    void _Destroy(cIKWWin* window);
    void _EnsureFonts();
    // The focus a text window, or a receiver claimed the query.
    bool _TextInputWanted(cIKWWin* focus);

    bool mbInitialized = false;
    Uint32 mIdlePasses = 0;
    cKWRefPtr<cIKWTickMessageServer> mpNotifications;
    Sint32 mInputX = INT_MAX;
    Sint32 mInputY = INT_MAX;
    cKWRefPtr<cIKWIMEServer> mpServer;
    cKWRefPtr<cIKWWinMgr> mpWinMgr;
    cIKWWin* mpLastFocus = nullptr;
    bool mbCompositionEnabled = true;
    cKWRefPtr<IKWWinIMEComposition> mpComposition;
    cKWRefPtr<cIKWFont> mpCompositionFont;
    bool mbCandidatesEnabled = true;
    cKWRefPtr<IKWWinIMECandidates> mpCandidates;
    cKWRefPtr<cIKWFont> mpCandidateFont;
};
