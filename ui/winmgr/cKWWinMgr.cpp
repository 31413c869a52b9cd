/*
 * Keeps the set of registered windows and decides which of them gets input, focus, capture, hover
 * and drawing. Mouse input goes to the capture window, else to the modal window, else down from
 * the main window; keys go to the focus window with filters and parents asked around it. Posted
 * messages wait in a locked queue that the idle pass drains. Plain window pointers are looked up
 * in the registered set before they are used, as a window may go while a handler runs. Destruction
 * asked for during a dispatch waits until the outermost one ends. Modal runs nest, each restoring
 * the modal window, the stacking and the focus it found.
 */
#include "ui/winmgr/cKWWinMgr.h"

#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/controls/KWWinMsgBox.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/services/cKWCursorManager.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinKeepInside.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "ui/winmgr/cIKWCursorManager.h"

#include <algorithm>

namespace
{

// Both shared by every manager of the process, as the program has one.
Sint32 gWinMgrBatchLeft = 0;
// Above zero while DestroyPendingWindows works, so that a call made from inside a destruction
// returns without starting a second pass.
Sint32 gWinMgrDestroyReentry = 0;

std::uintptr_t WinMgrWord(cIKWWin* window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// Goes through an unsigned 32-bit value so that a negative coordinate is not spread over a 64-bit
// word: -1 travels as 0xffffffff, and WinMgrCoord turns it back into -1.
std::uintptr_t WinMgrCoordWord(Sint32 value)
{
    return static_cast<Uint32>(value);
}

Sint32 WinMgrCoord(std::uintptr_t word)
{
    return static_cast<Sint32>(static_cast<Uint32>(word));
}

// A window that stood over a modal window in front of one of the modal window's line of
// parents, and was put right behind that one for the run.
struct sWinMgrLowered
{
    // Counted references, because any of the three may be destroyed during the run and is still
    // asked about when it ends.
    cKWRefPtr<cIKWWin> parent;
    cKWRefPtr<cIKWWin> window;
    cKWRefPtr<cIKWWin> line;
};

bool WinMgrCollectChild(cIKWWin*, Uint32, void* child, void* context)
{
    static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
    return true;
}

// Bringing a modal window to the front raises it only among its own siblings, and a parent that
// keeps its place (the city view behind every panel) leaves it under the panels of the levels
// above: those that take the mouse and cover part of it go behind its line for the run, in the
// order they stood, so that the player sees and reaches what the run waits for.
std::vector<sWinMgrLowered> WinMgrLowerWindowsOver(cIKWWin* modal)
{
    std::vector<sWinMgrLowered> lowered;
    KWRect area;
    modal->GetScreenArea(area);
    for (cIKWWin* line = modal; cIKWWin* parent = line->GetParent(); line = parent)
    {
        std::vector<cIKWWin*> children;
        // The children are listed before any is moved, since moving them changes the order being
        // walked. The loop relies on front windows coming first: it stops at the line itself.
        parent->EnumChildren(kKWWinIID, WinMgrCollectChild, &children);
        for (cIKWWin* child : children)
        {
            if (child == line)
                break;
            KWRect covered;
            child->GetScreenArea(covered);
            // Edges that only touch do not overlap: a window from 200 to 300 does not cover an
            // area from 100 to 200, and stays where it is.
            if (!child->IsVisible() || child->GetFlag(kKWWinFlagIgnoreMouse) ||
                child->GetFlag(kKWWinFlagMouseTransparent) || covered.right <= area.left ||
                area.right <= covered.left || covered.bottom <= area.top ||
                area.bottom <= covered.top)
                continue;
            // Only moves that worked are noted, so the raise afterwards undoes exactly those.
            if (parent->MoveChildRelativeTo(child, line, false))
                lowered.push_back({parent, child, line});
        }
    }
    return lowered;
}

// Each lowered window back in front of the line it was put behind, in the order they stood.
void WinMgrRaiseLowered(const std::vector<sWinMgrLowered>& lowered)
{
    // A window or its line may have left this parent during the run; such a pair is passed over.
    for (const sWinMgrLowered& entry : lowered)
        if (entry.parent->IsChild(entry.window.get()) && entry.parent->IsChild(entry.line.get()))
            entry.parent->MoveChildRelativeTo(entry.window.get(), entry.line.get(), true);
}

// Keeps the dispatch depth raised for a scope, so that destructions wait for its end.
class cWinMgrDispatchScope
{
public:
    explicit cWinMgrDispatchScope(cIKWWinMgr& manager) : mManager(manager)
    {
        mManager.BeginDispatch();
    }
    ~cWinMgrDispatchScope() { mManager.EndDispatch(); }
    cWinMgrDispatchScope(const cWinMgrDispatchScope&) = delete;
    cWinMgrDispatchScope& operator=(const cWinMgrDispatchScope&) = delete;

private:
    cIKWWinMgr& mManager;
};

} // namespace

cKWWinMgr::cKWWinMgr()
    : cKWSystemService(kKWWinMgrDefaultSysServiceID, kKWWinMgrPriority, kKWWinMgrIdlePriority)
{
}

cKWWinMgr::~cKWWinMgr()
{
    // Shutdown returns at once on a manager that is not initialized, so the references are dropped
    // once more below for that case.
    Shutdown();
    mInputFilters.clear();
    mpCapture.Reset();
    mpFocus.Reset();
    mpModal.Reset();
    mpHover.Reset();
    mpMain.Reset();
    mWindows.clear();
}

bool cKWWinMgr::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWWinMgrIID)
    {
        *out = static_cast<cIKWWinMgr*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

// Service life

bool cKWWinMgr::Init()
{
    if (mbInitialized)
        return true;
    // Set before anything is created, so that a call to Init made from within the steps below
    // returns at once.
    mbInitialized = true;
    if (!mpMain)
    {
        const cKWRefPtr<cIKWWin> main(new KWWin(this, &mKeyboardState));
        mpMain = main.get();
        mpMain->Init();
    }
    mpFrameWork = KWFrameWork();
    // The idle service is what delivers posted messages: each idle call runs
    // ProcessPostedMessages.
    if (mpFrameWork)
        mpFrameWork->AddIdleService(this);
    if (!mpCursorManager)
    {
        // A cursor manager registered with the class factory is preferred; the built-in one stands
        // in when there is none.
        if (cIKWCOM* com = KWGetCOM())
            com->GetClassObject(kKWCursorManagerCID, kKWCursorManagerIID,
                                mpCursorManager.AsPPVoid());
        if (!mpCursorManager)
            mpCursorManager = new cKWCursorManager;
        mpCursorManager->Init();
    }
    return true;
}

bool cKWWinMgr::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // Local references keep these windows alive until the function returns, although the members
    // are cleared on the way. Capture, modal and hover are cleared before main shuts down, so code
    // reached from there no longer finds them.
    const cKWRefPtr<cIKWWin> capture(mpCapture), focus(mpFocus), modal(mpModal), hover(mpHover),
        main(mpMain);
    mpCapture.Reset();
    mpModal.Reset();
    mpHover.Reset();
    if (mpMain)
        mpMain->Shutdown();
    mpMain.Reset();
    if (mpCursorManager)
        mpCursorManager->Shutdown();
    mpCursorManager.Reset();
    mpFocus.Reset();
    if (mpFrameWork)
        mpFrameWork->RemoveIdleService(this);
    mpFrameWork = nullptr;
    return true;
}

bool cKWWinMgr::OnIdle(Uint32)
{
    ProcessPostedMessages();
    return true;
}

// Main window and drawing

bool cKWWinMgr::QueryMainWindow(Uint32 iid, void** out)
{
    return mpMain && mpMain->QueryInterface(iid, out);
}

// Drawing works through a list that starts with the main window. DeferDraw accepts windows only
// while mbDrawing is set, so those that ask during a Redraw join the end and are drawn in the same
// pass.
void cKWWinMgr::DrawAll()
{
    if (!mbDrawingEnabled)
        return;
    mDeferredDraws.clear();
    mbDrawing = true;
    if (DeferDraw(mpMain.get()))
        DrawDeferred();
    mbDrawing = false;
}

bool cKWWinMgr::DeferDraw(cIKWWin* window)
{
    if (!window || !mbDrawing)
        return false;
    mDeferredDraws.push_back(window);
    return true;
}

bool cKWWinMgr::DrawDeferred()
{
    if (!mbDrawing)
        return false;
    while (!mDeferredDraws.empty())
    {
        cIKWWin* window = mDeferredDraws.front();
        // Taken off before the Redraw, which may add to the list or remove windows from it.
        mDeferredDraws.erase(mDeferredDraws.begin());
        // A window may go while the windows before it draw.
        if (IsWindow(window))
            window->Redraw();
    }
    return true;
}

void cKWWinMgr::InvalidateAllWindows()
{
    // Works on a copy, as Invalidate may lead to windows being registered or removed, and looks
    // each one up again before the call.
    const std::vector<cIKWWin*> windows(mWindows.begin(), mWindows.end());
    for (cIKWWin* window : windows)
        if (IsWindow(window))
            window->Invalidate();
}

// Messages

bool cKWWinMgr::PostMouseEvent(Uint32 type, Sint32 x, Sint32 y, Uint32 flags)
{
    // Packs y into the upper and x into the lower 16 bits. The mask keeps the sign bits of a
    // negative x out of y: x = -1 and y = 5 give 0x0005ffff.
    const Uint32 packed = (static_cast<Uint32>(y) << 16) | (static_cast<Uint32>(x) & 0xffff);
    return PostInputEvent(type, flags, packed);
}

bool cKWWinMgr::SendWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                           std::uintptr_t word3)
{
    return SendWinMsgRecord(window, {type, word1, word2, word3});
}

bool cKWWinMgr::SendWinMsgRecord(cIKWWin* window, const KWWinMsg& msg)
{
    // The pointer is compared with the registered set before it is used, so a window that is gone,
    // or null, gives false.
    return IsWindow(window) && window->DoWinMsg(msg);
}

void cKWWinMgr::PostWinMsg(cIKWWin* window, Uint32 type, std::uintptr_t word1, std::uintptr_t word2,
                           std::uintptr_t word3)
{
    PostWinMsgRecord(window, {type, word1, word2, word3});
}

// Only queues the message. A null window means every registered window; a window that is no longer
// registered at delivery gets nothing.
void cKWWinMgr::PostWinMsgRecord(cIKWWin* window, const KWWinMsg& msg)
{
    const cPXCriticalSectionLock lock(mQueueLock);
    mPosted.push_back({window, msg});
}

void cKWWinMgr::ProcessPostedMessages()
{
    // The batch size is fixed at the start, so messages posted by handlers wait for a later batch:
    // with three queued and one more posted by the first handler, three are delivered now. A
    // nested call from a handler finds the count above zero and carries on with the rest of the
    // same batch.
    if (gWinMgrBatchLeft <= 0)
    {
        const cPXCriticalSectionLock lock(mQueueLock);
        gWinMgrBatchLeft = static_cast<Sint32>(mPosted.size());
        if (gWinMgrBatchLeft == 0)
            return;
    }
    while (gWinMgrBatchLeft > 0)
    {
        --gWinMgrBatchLeft;
        sPostedEntry entry{};
        {
            // The lock covers only the removal, not the delivery, so other threads can post while
            // a handler runs.
            const cPXCriticalSectionLock lock(mQueueLock);
            if (mPosted.empty())
                break;
            entry = mPosted.front();
            mPosted.pop_front();
        }
        if (!entry.window)
        {
            // Holds back destructions while the message goes round. Windows can still unregister
            // in between, hence the copy and the lookup for each.
            const cWinMgrDispatchScope dispatch(*this);
            const std::vector<cIKWWin*> windows(mWindows.begin(), mWindows.end());
            for (cIKWWin* window : windows)
                if (IsWindow(window))
                    window->DoWinMsg(entry.msg);
        }
        else if (IsWindow(entry.window))
            entry.window->DoWinMsg(entry.msg);
    }
    --gWinMgrBatchLeft;
}

// Input

bool cKWWinMgr::HandleMouseInput(KWWinMsg& msg)
{
    Sint32 x = WinMgrCoord(msg.word1);
    Sint32 y = WinMgrCoord(msg.word2);
    mLastMouseX = x;
    mLastMouseY = y;
    // The modifiers travel in the upper half of word3: 0x00050001 gives 5.
    mLastModifiers = static_cast<Uint32>(msg.word3 >> 16) & 0xffff;
    if (mpCapture)
    {
        // Held for the whole delivery, because the handler may release the capture or destroy the
        // window.
        const cKWRefPtr<cIKWWin> capture(mpCapture);
        const bool move = msg.type == kKWWinMsgMouseMove;
        // A disabled capture window still gets moves. Other events are dropped, and the hover goes
        // to whatever lies under the pointer.
        if (!move && !capture->IsEnabled())
        {
            if (mpMain)
                SetHoverWindow(mpMain->WindowFromPoint(x, y));
            return false;
        }
        capture->ScreenToWindow(x, y);
        // Rewrites the caller's record, which holds coordinates relative to the capture window
        // from here on.
        msg.word1 = WinMgrCoordWord(x);
        msg.word2 = WinMgrCoordWord(y);
        if (msg.type == kKWWinMsgLButtonDown || msg.type == kKWWinMsgRButtonDown)
        {
            capture->BringToFront();
            SetFocus(capture.get());
        }
        SetHoverWindow(capture.get());
        return capture->DoWinMsg(msg);
    }
    // While a modal window runs, mouse input outside it is dropped and never reaches main. Inside
    // it, a disabled modal window still gets moves but no clicks.
    if (mpModal)
    {
        const cKWRefPtr<cIKWWin> modal(mpModal);
        if (modal->IsVisible() && modal->ContainsScreenPoint(x, y) &&
            (msg.type == kKWWinMsgMouseMove || modal->IsEnabled()))
            return modal->RouteMouseMsg(msg);
        return false;
    }
    if (mpMain)
    {
        const cKWRefPtr<cIKWWin> main(mpMain);
        return main->RouteMouseMsg(msg);
    }
    return false;
}

// Asks the target and then each parent until one handles the message. The window given as stopAt
// is still asked; null lets the walk go up to the root.
bool cKWWinMgr::_OfferUp(cIKWWin* target, const KWWinMsg& msg, cIKWWin* stopAt)
{
    for (cIKWWin* window = target; window; window = window->GetParent())
    {
        if (window->DoWinMsg(msg))
            return true;
        if (window == stopAt)
            break;
    }
    return false;
}

bool cKWWinMgr::HandleKeyInput(const KWWinMsg& msg)
{
    const Uint32 key = static_cast<Uint32>(msg.word1);
    // The key state is updated first, so it stays right even when no window can take the key or a
    // filter swallows it.
    if (msg.type == kKWWinMsgKeyDown)
        mKeyboardState.KeyDown(key);
    else if (msg.type == kKWWinMsgKeyUp)
        mKeyboardState.KeyUp(key);
    cKWRefPtr<cIKWWin> target;
    if (mpFocus && mpFocus->IsEnabled())
        target = mpFocus;
    else if (mpMain && mpMain->IsEnabled())
        target = mpMain;
    else
        return false;
    // Wraps the key for those asked ahead of the target: word1 names the target, word2 the
    // original type, and word3 points at the caller's record, which is valid only during this
    // call.
    KWWinMsg pre{kKWWinMsgPreKey, WinMgrWord(target.get()), msg.type,
                 reinterpret_cast<std::uintptr_t>(&msg)};
    if (FilterInput(pre))
        return true;
    if (_OfferUp(target.get(), pre, nullptr))
        return true;
    if (target->DoWinMsg(msg))
        return true;
    // The order is filters, target and parents with the pre-key message, the target with the key
    // itself, then parents and filters with the unhandled one. This second walk ends at the modal
    // window, so an unused key does not go on to the windows behind it.
    pre.type = kKWWinMsgUnhandledKey;
    if (_OfferUp(target.get(), pre, mpModal.get()))
        return true;
    return FilterInput(pre);
}

bool cKWWinMgr::FilterInput(const KWWinMsg& msg)
{
    // Over a copy: a filter may remove itself.
    const std::vector<cKWRefPtr<cIKWWinMsgFilter>> filters(mInputFilters);
    // The copy holds references, so a filter that removes itself lives until the loop is done. One
    // removed by another filter is still asked this time.
    for (const cKWRefPtr<cIKWWinMsgFilter>& filter : filters)
        if (filter->FilterWinMsg(nullptr, msg))
            return true;
    return false;
}

void cKWWinMgr::AddInputFilter(cIKWWinMsgFilter* filter)
{
    // A null filter or one already in the list is ignored, so a single removal is enough.
    if (filter &&
        std::find(mInputFilters.begin(), mInputFilters.end(), filter) == mInputFilters.end())
        mInputFilters.emplace_back(filter);
}

void cKWWinMgr::RemoveInputFilter(cIKWWinMsgFilter* filter)
{
    const auto found = std::find(mInputFilters.begin(), mInputFilters.end(), filter);
    if (found != mInputFilters.end())
        mInputFilters.erase(found);
}

// Registration and destruction

bool cKWWinMgr::RegisterWindow(cIKWWin* window)
{
    if (!window || mWindows.count(window))
        return false;
    // A window that already has a serial number keeps it when it registers again.
    if (window->GetSerialNumber() == 0)
        window->SetSerialNumber(mNextSerial++);
    mWindows.insert(window);
    return true;
}

bool cKWWinMgr::UnregisterWindow(cIKWWin* window)
{
    // Clears the queues and maps keyed by this pointer. Focus, capture and hover are not touched
    // here: WindowRemoved lets go of those, and DestroyWindowNow calls it first.
    if (mWindows.erase(window) == 0)
        return false;
    // Nothing may reach a later window that the allocator puts at the same address.
    {
        const cPXCriticalSectionLock lock(mQueueLock);
        mPosted.remove_if([window](const sPostedEntry& entry) { return entry.window == window; });
    }
    std::erase(mPendingDestroys, window);
    std::erase(mDeferredDraws, window);
    mModalResults.erase(window);
    if (mpFocusHome == window)
        mpFocusHome = nullptr;
    return true;
}

bool cKWWinMgr::IsWindow(cIKWWin* window)
{
    // Compares the pointer only and never reads through it, so it can be asked about a window
    // destroyed already.
    return window && mWindows.count(window) != 0;
}

bool cKWWinMgr::_IsOrInside(cIKWWin* window, cIKWWin* ancestor)
{
    // The window must be alive and not null, unless it equals the ancestor; callers check that
    // first.
    return window == ancestor || window->IsDescendantOf(ancestor);
}

void cKWWinMgr::_HandFocusOn(cIKWWin* window)
{
    // The notify target is a plain pointer, which may name a window destroyed already: it is
    // looked up before it is asked. While a modal window runs, the keys stay inside it. Main
    // is the last: keys that reach it reach no screen.
    cIKWWin* target = window ? window->GetNotifyTarget() : nullptr;
    if (!IsWindow(target) || target == mpMain.get())
        target = nullptr;
    // A modal window that cannot take the keys itself, or that lies inside the window being left,
    // does not confine the choice.
    cIKWWin* modal = _CanTakeKeys(mpModal.get(), window) ? mpModal.get() : nullptr;
    // Tried in order: notify target, modal window, focus home, main. Comparing the result of
    // SetFocus matters, as it may refuse or a handler may move the focus on.
    for (cIKWWin* next : {target, modal, GetFocusHome(), mpMain.get()})
        if (next && _CanTakeKeys(next, window) && (!modal || _IsOrInside(next, modal)) &&
            SetFocus(next) == next)
            return;
    // Nobody took it. The focus is cleared only if it still lies in the window being left, or if
    // no window was named.
    if (mpFocus && (!window || _IsOrInside(mpFocus.get(), window)))
        SetFocus(nullptr);
}

cIKWWin* cKWWinMgr::_OpenerOf(cIKWWin* window, cIKWWin* previousModal, cIKWWin* focus)
{
    // The dialog whose run goes on, else the window the player pressed, else the one with the
    // keys; a screen opens nothing beside itself.
    cIKWWin* hover = IsWindow(mpHover.get()) ? mpHover.get() : nullptr;
    for (cIKWWin* from : {previousModal, hover, focus})
    {
        cIKWWin* top = IsWindow(from) ? KWWinTopWindowOf(from) : nullptr;
        // Leaves out the window itself, anything inside it and anything that holds it, since it
        // could not stand beside those.
        if (top && !_IsOrInside(top, window) && !window->IsDescendantOf(top) && top->IsVisible())
            return top;
    }
    return nullptr;
}

bool cKWWinMgr::_CanHoldFocus(cIKWWin* window)
{
    return IsWindow(window) && window->GetFlag(kKWWinFlagInitialized) && !IsDestroyPending(window);
}

bool cKWWinMgr::_CanTakeKeys(cIKWWin* window, cIKWWin* leaving)
{
    // A window inside the one being left is no use, as it goes or hides together with it.
    if (!_CanHoldFocus(window) || !window->GetFlag(kKWWinFlagAcceptFocus) ||
        (leaving && _IsOrInside(window, leaving)))
        return false;
    if (window == mpMain.get())
        return true;
    if (!mpMain || !window->IsDescendantOf(mpMain.get()))
        return false;
    // One hidden or disabled parent is enough to refuse. Main itself is not tested, having been
    // accepted above on its flags alone.
    for (cIKWWin* at = window; at && at != mpMain.get(); at = at->GetParent())
        if (!at->IsVisible() || !at->IsEnabled())
            return false;
    return true;
}

void cKWWinMgr::PassFocusOn(cIKWWin* window)
{
    if (window && IsWindow(mpFocus.get()) && _IsOrInside(mpFocus.get(), window))
        _HandFocusOn(window);
}

void cKWWinMgr::WindowRemoved(cIKWWin* window)
{
    if (!window)
        return;
    // Runs while the window is still registered and in its tree, which the descendant tests need.
    if (IsWindow(mpCapture.get()) && _IsOrInside(mpCapture.get(), window))
        ReleaseCapture(mpCapture.get());
    // A focus window that is no longer registered cannot be asked for its parents, so the focus is
    // handed on without naming a window to leave.
    if (IsWindow(mpFocus.get()))
        PassFocusOn(window);
    else
        _HandFocusOn(nullptr);
    if (mpHover && (!IsWindow(mpHover.get()) || _IsOrInside(mpHover.get(), window)))
        mpHover.Reset();
}

bool cKWWinMgr::DestroyWindow(cIKWWin* window)
{
    // Inside a dispatch a handler further up the stack may still be using the window, so it is
    // only noted, once, and goes when the depth returns to zero. True then means accepted, not
    // destroyed.
    if (mDispatchDepth > 0)
    {
        if (!IsDestroyPending(window))
            mPendingDestroys.push_back(window);
        return true;
    }
    return DestroyWindowNow(window);
}

bool cKWWinMgr::DestroyWindowNow(cIKWWin* window)
{
    // A pointer the manager no longer knows may be gone already: it is not touched.
    if (!IsWindow(window))
        return false;
    // Handing the focus on may drop the last other reference to the window.
    const cKWRefPtr<cIKWWin> held(window);
    WindowRemoved(window);
    // Read only now, because handing on the focus runs handlers that may change the tree. A
    // registered parent does the destroying; a window without one is just shut down.
    cIKWWin* parent = window->GetParent();
    if (IsWindow(parent))
        return parent->DestroyChild(window);
    window->Shutdown();
    return true;
}

bool cKWWinMgr::IsDestroyPending(cIKWWin* window)
{
    // A window inside a pending one counts as pending too, since it goes with it. The lookup comes
    // before the descendant test so that a stale pointer is not read.
    for (cIKWWin* pending : mPendingDestroys)
        if (window == pending || (IsWindow(window) && window->IsDescendantOf(pending)))
            return true;
    return false;
}

Sint32 cKWWinMgr::EndDispatch()
{
    // An end without a matching begin leaves the depth at zero and destroys nothing.
    if (mDispatchDepth <= 0)
    {
        mDispatchDepth = 0;
        return 0;
    }
    if (--mDispatchDepth == 0)
        DestroyPendingWindows();
    return mDispatchDepth;
}

bool cKWWinMgr::DestroyPendingWindows()
{
    if (gWinMgrDestroyReentry > 0)
        return false;
    ++gWinMgrDestroyReentry;
    if (mDispatchDepth <= 0)
    {
        // Taken out as a whole, since destroying a window changes the member list. Destroying a
        // parent may take a later entry with it; DestroyWindowNow looks each one up and skips it.
        const std::vector<cIKWWin*> pending(std::move(mPendingDestroys));
        mPendingDestroys.clear();
        for (cIKWWin* window : pending)
            DestroyWindowNow(window);
    }
    --gWinMgrDestroyReentry;
    return true;
}

// Focus, capture and hover

cIKWWin* cKWWinMgr::WindowFromPoint(Sint32 x, Sint32 y)
{
    return mpMain ? mpMain->WindowFromPoint(x, y) : nullptr;
}

// Both messages go out before mpHover changes, so a handler that asks still finds the old window.
// The leave message names the next window, the enter message the old one. A window that is not
// registered counts as none.
bool cKWWinMgr::SetHoverWindow(cIKWWin* window)
{
    if (window == mpHover.get())
        return false;
    const cKWRefPtr<cIKWWin> next(IsWindow(window) ? window : nullptr);
    if (mpHover && !IsWindow(mpHover.get()))
        mpHover.Reset();
    const cKWRefPtr<cIKWWin> old(mpHover);
    if (old)
        old->DoWinMsg({kKWWinMsgMouseLeave, WinMgrWord(next.get())});
    if (next)
        next->DoWinMsg({kKWWinMsgMouseEnter, WinMgrWord(old.get())});
    mpHover = next;
    return true;
}

bool cKWWinMgr::SetCapture(cIKWWin* window)
{
    if (window == mpCapture.get())
        return true;
    const cKWRefPtr<cIKWWin> next(window);
    const cKWRefPtr<cIKWWin> old(mpCapture);
    // Changed before the messages, so both handlers already find the new holder. Each gets the
    // same pair, old and new.
    mpCapture = next;
    if (old)
        SendWinMsg(old.get(), kKWWinMsgCaptureChanged, WinMgrWord(old.get()),
                   WinMgrWord(next.get()), 0);
    if (next)
        SendWinMsg(next.get(), kKWWinMsgCaptureChanged, WinMgrWord(old.get()),
                   WinMgrWord(next.get()), 0);
    return true;
}

bool cKWWinMgr::ReleaseCapture(cIKWWin* window)
{
    // Only the holder can release, so a late call from a window that lost the capture does not
    // take it from the next one.
    if (!window || window != mpCapture.get())
        return false;
    SetCapture(nullptr);
    // A move at the last known position lets the window now under the pointer take the hover
    // without the player moving the mouse.
    PostMouseEvent(kKWWinMsgMouseMove, mLastMouseX, mLastMouseY, mLastModifiers);
    return true;
}

// Returns the window that has the focus afterwards, which may not be the one asked for: a refused
// window leaves it unchanged, and a handler may move it again. Null clears the focus.
cIKWWin* cKWWinMgr::SetFocus(cIKWWin* window)
{
    if (window == mpFocus.get())
        return mpFocus.get();
    // A window on its way out, or shut down, never takes the focus: it would keep the keys from
    // every window that is left.
    if (window && (!_CanHoldFocus(window) || !window->GetFlag(kKWWinFlagAcceptFocus)))
        return mpFocus.get();
    const cKWRefPtr<cIKWWin> next(window);
    const cKWRefPtr<cIKWWin> old(mpFocus);
    // The old window hears of the loss while mpFocus still names it; the new one is told after the
    // change.
    if (old)
        SendWinMsg(old.get(), kKWWinMsgKillFocus, WinMgrWord(next.get()), 0, 0);
    mpFocus = next;
    if (next)
        SendWinMsg(next.get(), kKWWinMsgSetFocus, WinMgrWord(old.get()), 0, 0);
    return mpFocus.get();
}

// Cursor

void cKWWinMgr::ShowCursor(bool show)
{
    if (cIKWGraphicSystem* system = KWGetCachedGraphicSystem())
        system->ShowSoftwareCursor(show);
}

void cKWWinMgr::GetCursorPos(Sint32& x, Sint32& y)
{
    // The position from the last mouse message handled, not a fresh reading of the device.
    x = mLastMouseX;
    y = mLastMouseY;
}

void cKWWinMgr::GetCursorPosInWindow(cIKWWin* window, Sint32& x, Sint32& y)
{
    x = mLastMouseX;
    y = mLastMouseY;
    if (window)
        window->ScreenToWindow(x, y);
}

// Modal runs

void cKWWinMgr::StoreModalResult(cIKWWin* key, Sint32 result)
{
    // A second result for the same window replaces the first.
    mModalResults[key] = result;
}

bool cKWWinMgr::TakeModalResult(cIKWWin* key, Sint32& out)
{
    const auto found = mModalResults.find(key);
    if (found == mModalResults.end())
        return false;
    out = found->second;
    // A result can be taken once only, so it cannot end a later run of the same window.
    mModalResults.erase(found);
    return true;
}

bool cKWWinMgr::EndModal(cIKWWin* window, Sint32 result)
{
    // Does not end the run here; the result is posted as input. The unsigned step keeps -1 as
    // 0xffffffff in a wider word.
    return PostInputEvent(kKWWinMsgEndModal, WinMgrWord(window),
                          static_cast<std::uintptr_t>(static_cast<Uint32>(result)));
}

Sint32 cKWWinMgr::DoModal(cIKWWin* window)
{
    if (!IsWindow(window))
        return kKWModalResultFailed;
    cIKWWin* parent = window->GetParent();
    const bool parented = IsWindow(parent);
    if (!parented && !IsWindow(mpMain.get()))
        return kKWModalResultFailed;
    cKWRefPtr<cIKWTickMessageServer> server;
    if (!KWGetSystemService(kKWTickMessageServerSysServiceID, kKWTickMessageServerIID, server))
        return kKWModalResultFailed;
    // What this run replaces is kept on the stack, which is what lets runs nest. The references
    // also keep the windows alive until it is put back.
    const cKWRefPtr<cIKWWin> rememberedFocus(mpFocus);
    const cKWRefPtr<cIKWWin> previousModal(mpModal);
    const cKWRefPtr<cIKWWin> held(window);
    // The begin and end notices carry the same depth, 0 for an outermost run, because it is raised
    // after the first and lowered before the second.
    KWTickMessage begin{kKWWinMsgModalBegin, window->GetID(), WinMgrWord(window),
                        static_cast<Uint32>(mModalDepth)};
    server->Send(&begin);
    Sint32 result = kKWModalResultFailed;
    if (!parent && !mpMain->AddChild(window))
    {
        // The begin notice has gone out already, so its end follows even though no run took place.
        KWTickMessage end{kKWWinMsgModalEnd, window->GetID(), WinMgrWord(window),
                          static_cast<Uint32>(mModalDepth)};
        server->Send(&end);
        return result;
    }
    // A dialog opened from another that would hide it stands beside it, where there is room;
    // a pop-up, which holds the mouse as its run starts, stays at its pointer. Else a window the
    // run adopts stands where the player can reach it.
    if (cIKWWin* opener = _OpenerOf(window, previousModal.get(), rememberedFocus.get());
        opener && mpCapture.get() != window && KWWinIsScreen(window->GetParent()) &&
        KWWinCoversMiddleOf(window, opener))
        KWWinPlaceBeside(window, opener);
    else if (!parent)
        KWWinKeepInsideParent(window);
    SetFocus(window);
    // Mouse input looks at the capture before the modal window, so a capture held elsewhere would
    // keep the mouse away from the dialog.
    if (mpCapture.get() != window)
        SetCapture(nullptr);
    window->Show();
    window->BringToFront();
    const std::vector<sWinMgrLowered> lowered = WinMgrLowerWindowsOver(window);
    // A window hidden until now handed the focus to its notify target: shown, it takes it.
    if (!mpFocus || !_IsOrInside(mpFocus.get(), window))
        SetFocus(window);
    mpModal = window;
    window->SetFlag(kKWWinFlagModal, true);
    ++mModalDepth;
    result = RunModalLoop(window, mpFrameWork, kKWModalResultFailed, kKWModalResultQuit);
    --mModalDepth;
    window->SetFlag(kKWWinFlagModal, false);
    WinMgrRaiseLowered(lowered);
    mpModal = previousModal;
    // A result stored for the outer window while this run lasted is posted again, now that the
    // outer run is the current one.
    Sint32 stored = 0;
    if (mpModal && TakeModalResult(mpModal.get(), stored))
        EndModal(mpModal.get(), stored);
    // A window that had no registered parent goes back out of the one it has now. The local
    // reference keeps it alive through the removal.
    if (!parented)
        if (cIKWWin* owner = window->GetParent())
            owner->RemoveChild(window);
    // The keys go back to the window that had them, when it can still take them, else to the
    // window whose run goes on; main counts as none, as keys that reach it reach no screen.
    if (rememberedFocus.get() != mpMain.get() && _CanTakeKeys(rememberedFocus.get(), window))
        SetFocus(rememberedFocus.get());
    else if (_CanTakeKeys(mpModal.get(), window))
        SetFocus(mpModal.get());
    else if (!mpFocus || mpFocus.get() == mpMain.get() || !IsWindow(mpFocus.get()) ||
             _IsOrInside(mpFocus.get(), window))
        _HandFocusOn(window);
    if (mpFrameWork)
        mpFrameWork->IdlePass();
    KWTickMessage end{kKWWinMsgModalEnd, window->GetID(), WinMgrWord(window),
                      static_cast<Uint32>(mModalDepth)};
    server->Send(&end);
    return result;
}

Sint32 cKWWinMgr::MessageBox(const cIKWString& text, const cIKWString& caption, Uint32 style)
{
    cKWRefPtr<cIKWWinMsgBox> box;
    cIKWCOM* com = KWGetCOM();
    // Falls back on the built-in message box when the class factory gives none.
    if (!com || !com->GetClassObject(kKWWinMsgBoxCID, kKWWinMsgBoxIID, box.AsPPVoid()) || !box)
        box = static_cast<cIKWWinMsgBox*>(new KWWinMsgBox(this, GetKeyboardState()));
    // A failed setup returns -1 before anything is shown.
    if (!box->Setup(text, caption, style))
        return -1;
    cIKWWin* window = box->GetWindow();
    const Sint32 result = DoModal(window);
    // DoModal leaves the window alive, so it is shut down here; the box reference holds it until
    // the return.
    window->Shutdown();
    return result;
}
