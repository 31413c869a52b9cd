#pragma once

#include "framework/cKWSystemService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"

#include <cstddef>
#include <list>
#include <map>
#include <unordered_set>
#include <vector>

constexpr Sint32 kKWWinMgrPriority = 1250000;
constexpr Sint32 kKWWinMgrIdlePriority = 5000001;

// The platform-neutral window manager: registration, routing of mouse and key records with
// capture, focus, hover and modal windows, the posted-message queue, deferred destruction and
// the draw pass. Binding to a canvas and running the modal loop are left to the subclass.
class cKWWinMgr : public cKWSystemService, public cIKWWinMgr
{
public:
    cKWWinMgr();
    ~cKWWinMgr() override;
    cKWWinMgr(const cKWWinMgr&) = delete;
    cKWWinMgr& operator=(const cKWWinMgr&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    // cIKWSystemService
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32 passCount) override;

    // cIKWWinMgr
    cIKWWin* GetMainWindow() override { return mpMain.get(); }
    bool QueryMainWindow(Uint32 iid, void** out) override;
    void DrawAll() override;
    bool DeferDraw(cIKWWin* window) override;
    bool DrawDeferred() override;
    bool PostMouseEvent(Uint32 type, Sint32 x, Sint32 y, Uint32 flags) override;
    bool PostInputEventRaw(Uint32 type, std::uintptr_t flags, std::uintptr_t packedXY) override
    {
        return PostInputEvent(type, flags, packedXY);
    }
    bool SendWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                    std::uintptr_t word3) override;
    bool SendWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) override;
    void PostWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                    std::uintptr_t word3) override;
    void PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg) override;
    void ProcessPostedMessages() override;
    bool HandleMouseInput(KWWinMsg& msg) override;
    bool HandleKeyInput(const KWWinMsg& msg) override;
    bool RegisterWindow(cIKWWin* window) override;
    bool UnregisterWindow(cIKWWin* window) override;
    void WindowRemoved(cIKWWin* window) override;
    bool DestroyWindow(cIKWWin* window) override;
    bool IsWindow(cIKWWin* window) override;
    cIKWWin* WindowFromPoint(Sint32 x, Sint32 y) override;
    bool SetHoverWindow(cIKWWin* window) override;
    cIKWWin* GetCapture() override { return mpCapture.get(); }
    bool SetCapture(cIKWWin* window) override;
    bool ReleaseCapture(cIKWWin* window) override;
    void ShowCursor(bool show) override;
    cIKWCursorManager* GetCursorManager() override { return mpCursorManager.get(); }
    void GetCursorPos(Sint32& x, Sint32& y) override;
    void GetCursorPosInWindow(cIKWWin* window, Sint32& x, Sint32& y) override;
    void SetCursorPos(Sint32, Sint32) override {}
    cIKWWin* GetFocus() override { return mpFocus.get(); }
    cIKWWin* SetFocus(cIKWWin* window) override;
    cKWKeyboardState* GetKeyboardState() override { return &mKeyboardState; }
    void AddInputFilter(cIKWWinMsgFilter* filter) override;
    void RemoveInputFilter(cIKWWinMsgFilter* filter) override;
    Sint32 DoModal(cIKWWin* window) override;
    bool IsModalRunning() override { return mModalDepth != 0; }
    Sint32 GetModalDepth() override { return mModalDepth; }
    Sint32 MessageBox(const cIKWString& text, const cIKWString& caption, Uint32 style) override;
    bool Reserved45(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved46(Uint32, Uint32, Uint32) override { return false; }
    bool Reserved47() override { return false; }
    void Reserved48(Uint32) override {}
    bool Reserved49() override { return false; }
    void Reserved50(Uint32) override {}
    bool Reserved51() override { return false; }
    void Reserved52(Uint32) override {}
    void Reserved53() override {}
    bool EndModal(cIKWWin* window, Sint32 result) override;
    void InvalidateAllWindows() override;
    bool DestroyWindowNow(cIKWWin* window) override;
    bool DestroyPendingWindows() override;
    bool IsDestroyPending(cIKWWin* window) override;
    Sint32 BeginDispatch() override { return ++mDispatchDepth; }
    Sint32 EndDispatch() override;
    bool FilterInput(const KWWinMsg& msg) override;
    void StoreModalResult(cIKWWin* key, Sint32 result) override;
    void SetFocusHome(cIKWWin* window) override { mpFocusHome = window; }
    cIKWWin* GetFocusHome() override { return IsWindow(mpFocusHome) ? mpFocusHome : nullptr; }
    void PassFocusOn(cIKWWin* window) override;

    // The result stored for a modal window, taken out; false when none is stored.
    bool TakeModalResult(cIKWWin* key, Sint32& out);

protected:
    // Hashed on the pointer without its alignment bits.
    struct sWindowHash
    {
        std::size_t operator()(cIKWWin* window) const
        {
            return reinterpret_cast<std::uintptr_t>(window) >> 2;
        }
    };
    struct sPostedEntry
    {
        cIKWWin* window;
        KWWinMsg msg;
    };

    // Offers a pre-key or unhandled-key record to the target and its ancestors, stopping after
    // stopAt when it is met.
    bool _OfferUp(cIKWWin* target, const KWWinMsg& msg, cIKWWin* stopAt);
    bool _IsOrInside(cIKWWin* window, cIKWWin* ancestor);
    // Moves the focus out of the window to the first that can take the keys of its notify
    // target, the focus home and main, else to none.
    void _HandFocusOn(cIKWWin* window);
    // The window a modal window is opened from, when it is not the screen itself.
    cIKWWin* _OpenerOf(cIKWWin* window, cIKWWin* previousModal, cIKWWin* focus);
    // Registered, initialised and not waiting for its destruction.
    bool _CanHoldFocus(cIKWWin* window);
    // Whether keys given to the window reach a player: it can hold the focus, takes it, lies
    // outside the window that leaves (when one does) and is shown and enabled up to main.
    bool _CanTakeKeys(cIKWWin* window, cIKWWin* leaving);

    bool mbInitialized = false;
    cPXCriticalSection mQueueLock;
    std::list<sPostedEntry> mPosted;
    cKWRefPtr<cIKWWin> mpCapture;
    cKWRefPtr<cIKWWin> mpFocus;
    cKWRefPtr<cIKWWin> mpModal;
    cKWRefPtr<cIKWWin> mpHover;
    cKWRefPtr<cIKWWin> mpMain;
    cIKWWin* mpFocusHome = nullptr;
    std::unordered_set<cIKWWin*, sWindowHash> mWindows;
    cKWFrameWork* mpFrameWork = nullptr;
    cKWKeyboardState mKeyboardState;
    cKWRefPtr<cIKWCursorManager> mpCursorManager;
    Sint32 mLastMouseX = 0;
    Sint32 mLastMouseY = 0;
    Uint32 mLastModifiers = 0;
    Sint32 mModalDepth = 0;
    bool mbDrawingEnabled = true;
    bool mbDrawing = false;
    std::vector<cIKWWin*> mDeferredDraws;
    Sint32 mDispatchDepth = 0;
    std::vector<cIKWWin*> mPendingDestroys;
    Uint32 mNextSerial = 1;
    std::map<cIKWWin*, Sint32> mModalResults;
    std::vector<cKWRefPtr<cIKWWinMsgFilter>> mInputFilters;
};
