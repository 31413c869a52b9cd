/*
 * Runs the tooltip service: requests arrive as tick messages in DoMessage, which changes the
 * manager's state and posts commands to the tooltip window. The timer callback only posts a tick
 * message, so delays are counted in _Tick along the same message path. mCurrentID names the tip
 * being handled, mbShown says whether it has been told to show, and mTicks counts periods since
 * the request. The window is looked up by id under the main window each time, so no pointer to it
 * is kept. Init must succeed with a main window present before messages arrive.
 */
#include "ui/winmgr/cKWToolTipManager.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "ui/winmgr/cKWToolTipWin.h"

#include <cstdint>

namespace
{

// The types the manager answers on the tick message server.
constexpr Uint32 kToolTipMessageTypes[] = {
    kMsgTypeToolTipTick,      kMsgTypeToolTipShow,      kMsgTypeToolTipUpdate,  kMsgTypeToolTipHide,
    kMsgTypeToolTipTextColor, kMsgTypeToolTipBackColor, kMsgTypeToolTipHideAll,
};

} // namespace

cIKWUnknown* cKWToolTipManager::Create()
{
    return static_cast<cIKWToolTipManager*>(new cKWToolTipManager());
}

cKWToolTipManager::~cKWToolTipManager()
{
    // Does nothing when Shutdown has already run, since it returns early once mbInitialized is
    // false.
    Shutdown();
}

bool cKWToolTipManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // All three ids get the same pointer, and a refused id leaves *out untouched.
    if (iid != 1 && iid != kKWToolTipManagerIID && iid != kKWWinMsgTargetIID)
        return false;
    *out = static_cast<cIKWToolTipManager*>(this);
    AddRef();
    return true;
}

Uint32 cKWToolTipManager::Release()
{
    // A count of 0 takes this path too, so a release without a matching AddRef deletes the object
    // rather than counting below zero.
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWToolTipManager::Init(cIKWFont* font, Sint8 marginX, Sint8 marginY)
{
    if (mbInitialized)
        return true;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    // mbInitialized stays false here, so a later Init can do the work once the main window exists.
    if (!main)
        return true;
    if (!GetNotificationService(mServer) || !mServer)
        return false;
    for (Uint32 type : kToolTipMessageTypes)
        mServer->AddTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    // Set before the window is attached, because Shutdown returns early without it and the failure
    // path below relies on Shutdown to remove the targets.
    mbInitialized = true;
    cKWRefPtr<cKWToolTipWin> window(new cKWToolTipWin(manager, manager->GetKeyboardState()));
    window->GetToolTipInterface()->SetStyle(font, marginX, marginY);
    window->SetID(kKWToolTipWinID);
    // Hidden before it joins the main window, so nothing appears until a show command arrives.
    window->Hide();
    if (!main->AddChild(window.get()))
    {
        Shutdown();
        return false;
    }
    mTimer.SetCallback(_OnTimer, this);
    mTimer.SetPeriod(kTickMs);
    return true;
}

bool cKWToolTipManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    // Stopped first because the callback uses mServer, which is cleared below.
    mTimer.Stop();
    if (mServer)
        for (Uint32 type : kToolTipMessageTypes)
            mServer->RemoveTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    if (cIKWWin* window = main ? main->GetChildByID(kKWToolTipWinID) : nullptr)
        main->DestroyChild(window);
    mServer = nullptr;
    mbInitialized = false;
    mbShown = false;
    mCurrentID = kNoTip;
    return true;
}

void cKWToolTipManager::_OnTimer(void* context)
{
    // On the timer thread: only the tick is posted.
    auto* self = static_cast<cKWToolTipManager*>(context);
    if (self->mServer)
        self->mServer->Post(KWTickMessage{kMsgTypeToolTipTick, 0, 0, 0}, false);
}

bool cKWToolTipManager::DoMessage(KWTickMessage* record)
{
    if (!record)
        return false;
    switch (record->type)
    {
        case kMsgTypeToolTipShow:
            _Request(reinterpret_cast<KWToolTipRequest*>(record->data1));
            return true;
        case kMsgTypeToolTipUpdate:
            _Update(reinterpret_cast<const KWToolTipRequest*>(record->data1));
            return true;
        case kMsgTypeToolTipHide:
            _Hide(Uint32(record->data1));
            return true;
        case kMsgTypeToolTipHideAll:
            // The id in the record is overwritten too, so whoever reads the record afterwards sees
            // kKWToolTipCurrent.
            record->data1 = kKWToolTipCurrent;
            _Hide(kKWToolTipCurrent);
            return true;
        case kMsgTypeToolTipTextColor:
        case kMsgTypeToolTipBackColor:
            // A colour message for a tip that has since been replaced is ignored.
            if (Uint32(record->data1) == mCurrentID)
                _Command(record->type == kMsgTypeToolTipTextColor ? kKWToolTipCmdTextColor
                                                                  : kKWToolTipCmdBackColor,
                         Uint32(record->data1));
            return true;
        case kMsgTypeToolTipTick:
            _Tick();
            return true;
        default:
            return false;
    }
}

cIKWToolTipWin* cKWToolTipManager::_FindWindow()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* main = manager ? manager->GetMainWindow() : nullptr;
    cIKWWin* window = main ? main->GetChildByID(kKWToolTipWinID) : nullptr;
    // A child the window manager no longer has registered counts as no window.
    if (!window || !manager->IsWindow(window))
        return nullptr;
    cKWRefPtr<cIKWToolTipWin> tip;
    if (!window->QueryInterface(kKWToolTipWinIID, tip.AsPPVoid()))
        return nullptr;
    // The main window holds it.
    return tip.get();
}

void cKWToolTipManager::_Command(Uint32 type, Uint32 data1)
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWToolTipWin* tip = _FindWindow();
    // The command is queued, so the window follows on the manager's next pass while mbShown and
    // mCurrentID change at once.
    if (manager && tip)
        manager->PostWinMsg(tip->GetWindow(), type, data1, 0, 0);
}

void cKWToolTipManager::_Request(KWToolTipRequest* request)
{
    cIKWToolTipWin* tip = _FindWindow();
    // On this early return tipID is not written and the tip already showing stays.
    if (!request || !KWGetCachedWinManager() || !tip)
        return;
    // Clears the previous tip's mbShown and stops its timer; otherwise the mbShown test below
    // could skip showing the new tip.
    _Hide(mCurrentID);
    tip->SetContent(*request);
    request->tipID = ++mLastID;
    mCurrentID = request->tipID;
    if (request->flags & kKWToolTipNoDelay)
        _Show(mCurrentID);
    // No timer will run for this tip, so it is shown now even without kKWToolTipNoDelay. It then
    // stays until it is hidden or replaced.
    if (request->flags & kKWToolTipNoTimeOut)
    {
        if (!mbShown)
            _Show(mCurrentID);
        mTimer.Stop();
        return;
    }
    // The tip shows on tick 1 and hides on tick 3, so it is up for about two periods. With
    // kKWToolTipNoDelay it is up from the request until tick 3.
    mTicks = 0;
    mShowAfter = 1;
    mHideAfter = 3;
    // The first tick comes a whole period after the request.
    mTimer.Stop();
    mTimer.Start(kTickMs, nullptr);
}

void cKWToolTipManager::_Update(const KWToolTipRequest* request)
{
    cIKWToolTipWin* tip = _FindWindow();
    // A tip still waiting for its first tick is not updated. mTicks is left alone, so an update
    // does not extend the time shown.
    if (!mbShown || !request || !tip)
        return;
    tip->SetContent(*request);
    _Show(request->tipID);
}

void cKWToolTipManager::_Show(Uint32 id)
{
    _Command(kKWToolTipCmdShow, 0);
    mCurrentID = id;
    mbShown = true;
}

void cKWToolTipManager::_Hide(Uint32 id)
{
    // A late hide for a replaced tip does nothing: once tip 6 is current, hiding 5 returns here.
    if (id != kKWToolTipCurrent && id != mCurrentID)
        return;
    mCurrentID = kNoTip;
    mTimer.Stop();
    mbShown = false;
    _Command(kKWToolTipCmdHide, 0);
}

void cKWToolTipManager::_Tick()
{
    ++mTicks;
    if (mbShown && mTicks >= mHideAfter)
    {
        // Saved first because _Hide resets mCurrentID to kNoTip. The shown and hidden notices are
        // posted only from this method, so tips shown at once or hidden by message send none.
        const Uint32 id = mCurrentID;
        _Hide(id);
        _Post(kMsgTypeToolTipHidden, id);
    }
    // A tick still queued when its tip went shows nothing.
    else if (!mbShown && mTicks >= mShowAfter && mCurrentID != kNoTip)
    {
        _Show(mCurrentID);
        _Post(kMsgTypeToolTipShown, mCurrentID);
    }
}

void cKWToolTipManager::_Post(Uint32 type, Uint32 data1)
{
    if (mServer)
        mServer->Post(KWTickMessage{type, data1, 0, 0}, false);
}
