/*
 * Shows a tip balloon at the pointer in answer to tooltip messages. Init registers for the
 * messages, builds the hidden window and starts a repeating timer, whose callback does no more
 * than post a tick. A show or update request fills the balloon and marks it pending; the next
 * delivered tick places it and makes it visible, and a hide request clears the mark. Shutdown
 * undoes Init and runs before the object goes.
 */
#include "gameui/common/cVYRStartupNotice.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "gameui/common/cVYRWinCommonWindow.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cIKWString.h"
#include "util/cPXString.h"

#include <string_view>

namespace
{

// Init and Shutdown both walk this list, so a type added here is registered and removed alike; it
// also needs a case in DoMessage to have an effect.
constexpr Uint32 kNoticeMessages[] = {
    kVYRStartupNoticeTick,  kMsgTypeToolTipShow,      kMsgTypeToolTipUpdate,    kMsgTypeToolTipHide,
    kMsgTypeToolTipHideAll, kMsgTypeToolTipTextColor, kMsgTypeToolTipBackColor,
};
constexpr Uint32 kNoticePictureGroup = 0x46a006b0;
constexpr Uint32 kNoticeTitleStyle = 0xa85f1a83;
constexpr Uint32 kNoticeTextStyle = 0xe9c86c9d;

} // namespace

cVYRStartupNotice::~cVYRStartupNotice()
{
    Shutdown();
}

bool cVYRStartupNotice::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWToolTipManagerIID))
        return false;
    *out = static_cast<cIKWToolTipManager*>(this);
    AddRef();
    return true;
}

Uint32 cVYRStartupNotice::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Runs while the count is still 1, so an AddRef and Release pair during the shutdown goes to 2
    // and back instead of deleting the object a second time.
    Shutdown();
    mRefCount = 0;
    delete this;
    return 0;
}

bool cVYRStartupNotice::Init(cIKWFont*, Sint8, Sint8)
{
    if (mbStarted)
        return true;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    cIKWWin* root = manager ? manager->GetMainWindow() : nullptr;
    // What can make Init fail is tested before the first registration, so after a failure no
    // target is left behind and Init can be called again.
    if (!root || !GetNotificationService(mpServer) || !mpServer)
        return false;
    mbStarted = true;
    for (Uint32 type : kNoticeMessages)
        mpServer->AddTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    mpStyledFrame.Attach(LoadLayoutImage(kNoticePictureGroup, kVYRStartupNoticeStyledFrame));
    mpPlainFrame.Attach(LoadLayoutImage(kNoticePictureGroup, kVYRStartupNoticePlainFrame));
    mpWindow = new cVYRWinCommonWindow(manager, manager->GetKeyboardState());
    mpWindow->SetTitleFont(kNoticeTitleStyle);
    mpWindow->SetTextFont(kNoticeTextStyle);
    mpWindow->Hide();
    root->AddChild(mpWindow.get());
    mTimer.SetCallback(_OnTimer, this);
    mTimer.SetPeriod(kTickMs);
    mTimer.Start(kTickMs, nullptr);
    return true;
}

bool cVYRStartupNotice::Shutdown()
{
    if (!mbStarted)
        return true;
    mbStarted = false;
    mbPending = false;
    // The timer stops before mpServer is released, because its callback reads that pointer on the
    // timer thread.
    mTimer.Stop();
    if (mpServer)
        for (Uint32 type : kNoticeMessages)
            mpServer->RemoveTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    mpServer.Reset();
    // The window was added to the main window as a child, so it is taken out there before its
    // reference is dropped.
    if (mpWindow)
        if (cIKWWin* parent = mpWindow->GetParent())
            parent->RemoveChild(mpWindow.get());
    mpWindow.Reset();
    mpStyledFrame.Reset();
    mpPlainFrame.Reset();
    return true;
}

void cVYRStartupNotice::_OnTimer(void* context)
{
    // On the timer thread: only the tick is posted.
    auto* self = static_cast<cVYRStartupNotice*>(context);
    if (cIKWTickMessageServer* server = self->mpServer.get())
        server->Post(KWTickMessage{kVYRStartupNoticeTick, 0, 0, 0}, false);
}

bool cVYRStartupNotice::DoMessage(KWTickMessage* record)
{
    if (!record || !mbStarted)
        return false;
    switch (record->type)
    {
        case kMsgTypeToolTipShow:
        case kMsgTypeToolTipUpdate:
        {
            // The controls' requests carry the tip's text in the record they point at.
            const auto* request = reinterpret_cast<const KWToolTipRequest*>(record->data1);
            if (request && request->text)
                _Show(*request->text);
            return true;
        }
        case kMsgTypeToolTipHide:
        case kMsgTypeToolTipHideAll:
            _Hide();
            return true;
        case kVYRStartupNoticeTick:
            _Tick();
            return true;
        default:
            return false;
    }
}

void cVYRStartupNotice::_Show(const cIKWString& text)
{
    if (!mpWindow)
        return;
    const std::string_view whole(text.ToChar() ? text.ToChar() : "", text.Strlen());
    // Only the first bar splits the text: "Road|Cheap" gives "Road" and "Cheap". Without a bar,
    // find returns npos, substr then takes the whole text as the first part, and the second stays
    // empty.
    const size_t bar = whole.find('|');
    const std::string_view first = whole.substr(0, bar);
    const std::string_view second =
        bar == std::string_view::npos ? std::string_view() : whole.substr(bar + 1);
    const cVYRPreferences* preferences = VYRGetCachedPreferences();
    const bool styled =
        preferences && preferences->GetExpandedToolTips() && !first.empty() && !second.empty();
    cPXString title, body;
    if (styled)
    {
        title.FromChar(first.data(), static_cast<Uint32>(first.size()));
        body.FromChar(second.data(), static_cast<Uint32>(second.size()));
        mpWindow->SetSkin(mpStyledFrame.get(), 8, 8);
        // One window serves both styles, so skin and gap are set together on each request;
        // otherwise the gap of the previous tip's style would remain.
        mpWindow->SetAnchorGap({-28, -28, 28, 28});
    }
    else
    {
        // The plain frame shows one part only: "Road|Cheap" appears as "Road", and "|Cheap", whose
        // first part is empty, as "Cheap".
        const std::string_view only = first.empty() ? second : first;
        body.FromChar(only.data(), static_cast<Uint32>(only.size()));
        mpWindow->SetSkin(mpPlainFrame.get(), 5, 3);
        mpWindow->SetAnchorGap({-4, -4, 20, 20});
    }
    mpWindow->SetTitle(title);
    mpWindow->SetText(body);
    mbPending = true;
    if (whole.find("ESRB") != std::string_view::npos)
    {
        // The rating's tip does not wait for the timer: the next delivery shows it.
        if (mpServer)
            mpServer->Post(KWTickMessage{kVYRStartupNoticeTick, 0, 0, 0}, false);
        return;
    }
    // Restarting makes the wait count from this request. With the old period left running, a
    // request 700 ms into it would show its tip after only 50 ms.
    mTimer.Stop();
    mTimer.Start(kTickMs, nullptr);
}

void cVYRStartupNotice::_Hide()
{
    mTimer.Stop();
    mbPending = false;
    if (!mpWindow)
        return;
    mpWindow->Hide();
    mpWindow->Invalidate();
}

void cVYRStartupNotice::_Tick()
{
    // The mark stays set after the balloon is shown, so each later tick moves it to the pointer
    // again until a hide request comes.
    if (!mbPending || !mpWindow)
        return;
    cIKWWinMgr* manager = KWGetCachedWinManager();
    if (!manager)
        return;
    Sint32 x = 0, y = 0;
    manager->GetCursorPos(x, y);
    if (cIKWWin* parent = mpWindow->GetParent())
    {
        KWRect area{};
        parent->GetArea(area);
        // The bounds are relative to the parent and start at 0: an area of (100, 50, 900, 650)
        // gives {0, 0, 800, 600}. They are read on each tick, so a resized parent is followed.
        mpWindow->SetBounds({0, 0, area.right - area.left, area.bottom - area.top});
    }
    mpWindow->SetAnchor({x, y});
    mpWindow->BringToFront();
    if (!mpWindow->IsVisible())
        mpWindow->Show();
}
