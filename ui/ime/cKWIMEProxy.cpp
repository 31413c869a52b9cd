/*
 * Links the input-method server to the game's windows. Init looks up the services, switches the
 * server on and registers for four notifications, which DoMessage turns into opening or destroying
 * the composition and candidate windows. Separately, OnIdle checks now and then whether text input
 * is wanted and opens or closes the server to match. Both paths share the input position: OnIdle
 * records it and _ShowComposition places the window there. Services that are not found stay null,
 * so the methods test for them before use.
 */
#include "ui/ime/cKWIMEProxy.h"

#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/KWServiceLookups.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/cIKWFontManager.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/ime/KWWinIMECandidates.h"
#include "ui/ime/KWWinIMEComposition.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"

#include <new>

namespace
{

// Each type listed here has its case in DoMessage; a type added to one needs adding to the other.
constexpr Uint32 kProxyNotifications[] = {kKWIMEMsgStartComposition, kKWIMEMsgEndComposition,
                                          kKWIMEMsgCandidatesChanged, kKWIMEMsgCandidatesClosed};
constexpr Uint32 kProxyFontSize = 18;

// The window by its class id, or made here when no class answers.
template <typename tInterface, typename tWindow>
cKWRefPtr<tInterface> _ProxyCreateWindow(Uint32 classId, Uint32 iid)
{
    // A registered class takes precedence, so another implementation of the window can replace the
    // built-in one.
    cKWRefPtr<tInterface> window;
    if (cIKWCOM* com = KWGetCOM())
        if (com->GetClassObject(classId, iid, window.AsPPVoid()) && window)
            return window;
    // A failed lookup may have left something in the pointer, so it is emptied before the fallback
    // fills it.
    window.Reset();
    // This reference holds the new window while QueryInterface gives the result its own. If the
    // allocation fails, the result stays null, which the callers test for.
    const cKWRefPtr<cIKWWin> made(static_cast<cIKWWin*>(new (std::nothrow) tWindow()));
    if (made)
        made->QueryInterface(iid, window.AsPPVoid());
    return window;
}

} // namespace

// The cast picks the same base that QueryInterface answers for kKWUnknownIID, so both give one
// identity pointer.
cIKWUnknown* cKWIMEProxy::Create()
{
    return static_cast<cIKWIMEProxy*>(new cKWIMEProxy());
}

cKWIMEProxy::cKWIMEProxy() : cKWSystemService(kKWIMEProxyDefaultServiceID, kKWIMEProxyServicePriority)
{
}

cKWIMEProxy::~cKWIMEProxy() = default;

bool cKWIMEProxy::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWIMEProxyIID)
        *out = static_cast<cIKWIMEProxy*>(this);
    else if (iid == kKWWinMsgTargetIID)
        *out = static_cast<cIKWWinMsgTarget*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    // Reached only by the two interfaces answered here; the base class's answer has already
    // returned.
    AddRef();
    return true;
}

// Adding and removing use the same base pointer, so the server is given the same target both
// times. Without a notification server nothing happens.
void cKWIMEProxy::_Register(bool add)
{
    if (!mpNotifications)
        return;
    for (Uint32 type : kProxyNotifications)
    {
        if (add)
            mpNotifications->AddTarget(static_cast<cIKWWinMsgTarget*>(this), type);
        else
            mpNotifications->RemoveTarget(static_cast<cIKWWinMsgTarget*>(this), type);
    }
}

bool cKWIMEProxy::Init()
{
    if (mbInitialized)
        return true;
    // Set before the services are looked up, and a missing service does not fail Init: the result
    // is true in either case.
    mbInitialized = true;
    GetNotificationService(mpNotifications);
    if (GetIMEServer(mpServer))
        mpServer->SetActive(true);
    KWGetSystemService(kKWWinMgrDefaultSysServiceID, kKWWinMgrIID, mpWinMgr);
    _Register(true);
    // The idle check is needed only with a working system input method. The plain server reports
    // false here, so no idle passes are requested for it.
    if (mpServer && mpServer->IsOperational())
        if (cKWFrameWork* frameWork = KWFrameWork())
            frameWork->AddIdleService(this);
    return true;
}

bool cKWIMEProxy::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveIdleService(this);
    // Has to come before mpNotifications is reset, because _Register does nothing once that
    // pointer is null and the targets would stay registered.
    _Register(false);
    mpNotifications.Reset();
    mpServer.Reset();
    mpWinMgr.Reset();
    mpLastFocus = nullptr;
    // Fonts set from outside are dropped too; after another Init, _EnsureFonts creates default
    // ones.
    mpCompositionFont.Reset();
    mpCandidateFont.Reset();
    // The member reference was released above, so the server is looked up once more to be switched
    // off.
    cKWRefPtr<cIKWIMEServer> server;
    if (GetIMEServer(server))
        server->SetActive(false);
    return true;
}

// Asks the focused window first and sends the query only if it is no text window; a null focus
// goes straight to the query. The input position is therefore written only when a receiver outside
// the window tree claims the input. The caller must have checked mpNotifications. The input
// method's own windows count as text windows, so focus on them does not close it.
bool cKWIMEProxy::_TextInputWanted(cIKWWin* focus)
{
    // The line input takes typed text as the text edit does, so it counts as a text window.
    for (Uint32 iid : {kKWWinTextEditIID, kKWWinIMECompositionIID, kKWWinIMECandidatesIID,
                       kKWWinLineInputIID})
    {
        cKWRefPtr<cIKWUnknown> answer;
        if (focus && focus->QueryInterface(iid, answer.AsPPVoid()))
            return true;
    }
    KWTickMessage query;
    query.type = kKWIMEMsgQueryInputPos;
    query.data2 = 2;
    query.data3 = 2;
    // The answer is read from the same record right after the call, so the receiver has to fill it
    // in during Send.
    mpNotifications->Send(&query);
    if (query.data1 == 0)
        return false;
    mInputX = static_cast<Sint32>(query.data2);
    mInputY = static_cast<Sint32>(query.data3);
    return true;
}

bool cKWIMEProxy::OnIdle(Uint32)
{
    ++mIdlePasses;
    // The focus is looked at on every fourth pass. A change is acted on at once, while an
    // unchanged focus is checked again only on every eighth, which picks up a receiver that starts
    // or stops claiming input. A focus that changes at pass 9 is noticed at 12; if it then stays,
    // pass 20 is skipped and 16 and 24 check again.
    if (mIdlePasses % 4 != 0 || !mpWinMgr || !mpServer || !mpNotifications)
        return true;
    cIKWWin* focus = mpWinMgr->GetFocus();
    if (focus == mpLastFocus && mIdlePasses % 8 != 0)
        return true;
    mpLastFocus = focus;
    // INT_MAX stands for no position. Without this reset, a position from an earlier claim would
    // still move the next composition window.
    mInputX = mInputY = INT_MAX;
    const bool wanted = _TextInputWanted(focus);
    // A stopped text input also stops plain typed characters here, so it is opened again as
    // soon as text is wanted.
    if (wanted != mpServer->IsOpen())
        mpServer->SetOpen(wanted);
    return true;
}

bool cKWIMEProxy::DoMessage(KWTickMessage* record)
{
    if (!record)
        return true;
    switch (record->type)
    {
        case kKWIMEMsgStartComposition:
            _ShowComposition();
            break;
        case kKWIMEMsgEndComposition:
            // No window exists if it was disabled or could not be created. Where there is one, it
            // is destroyed before the reference goes, since the reference is what leads to it.
            if (mpComposition)
                _Destroy(mpComposition->GetWindow());
            mpComposition.Reset();
            break;
        case kKWIMEMsgCandidatesChanged:
            _ShowCandidates();
            break;
        case kKWIMEMsgCandidatesClosed:
            if (mpCandidates)
                _Destroy(mpCandidates->GetWindow());
            mpCandidates.Reset();
            break;
        default:
            break;
    }
    return true;
}

// An existing window is kept, so a repeated start does not create a second one. Nothing is shown
// without a window manager or a main window.
void cKWIMEProxy::_ShowComposition()
{
    if (!mbCompositionEnabled || mpComposition || !mpWinMgr)
        return;
    cIKWWin* root = mpWinMgr->GetMainWindow();
    if (!root)
        return;
    mpComposition = _ProxyCreateWindow<IKWWinIMEComposition, KWWinIMEComposition>(
        kKWWinIMECompositionClassID, kKWWinIMECompositionIID);
    if (!mpComposition)
        return;
    _EnsureFonts();
    mpComposition->SetFontStyle(mpCompositionFont.get());
    cIKWWin* window = mpComposition->GetWindow();
    root->AddChild(window);
    window->BringToFront();
    if (mInputX != INT_MAX && mInputY != INT_MAX)
        window->MoveTo(mInputX, mInputY);
    window->SetFlag(kKWWinFlagSortable, false);
}

// Follows the same steps as _ShowComposition but sets no position; the input position is not used
// for the candidates.
void cKWIMEProxy::_ShowCandidates()
{
    if (!mbCandidatesEnabled || mpCandidates || !mpWinMgr)
        return;
    cIKWWin* root = mpWinMgr->GetMainWindow();
    if (!root)
        return;
    mpCandidates = _ProxyCreateWindow<IKWWinIMECandidates, KWWinIMECandidates>(
        kKWWinIMECandidatesClassID, kKWWinIMECandidatesIID);
    if (!mpCandidates)
        return;
    _EnsureFonts();
    mpCandidates->SetFontStyle(mpCandidateFont.get());
    cIKWWin* window = mpCandidates->GetWindow();
    root->AddChild(window);
    window->BringToFront();
    window->SetFlag(kKWWinFlagSortable, false);
}

void cKWIMEProxy::_Destroy(cIKWWin* window)
{
    if (window && mpWinMgr)
        mpWinMgr->DestroyWindow(window);
}

// Fills only the empty slots, so a font set through SetCompositionFont or SetCandidateFont is
// kept. With only the composition font set, just the candidate font is created. If a service is
// missing the slots stay empty and the next window shown tries again.
void cKWIMEProxy::_EnsureFonts()
{
    if (mpCompositionFont && mpCandidateFont)
        return;
    cKWRefPtr<cIKWFontManager> fonts;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder || !KWGetSystemService(kKWFontManagerSysServiceID, kKWIIDFontManager, fonts))
        return;
    cPXString face;
    if (cIKWFont* style = builder->GetFontStyle(kKWFontStyleDefault))
        style->GetFamilyName(face);
    for (cKWRefPtr<cIKWFont>* slot : {&mpCompositionFont, &mpCandidateFont})
    {
        if (*slot)
            continue;
        cIKWFont* font = fonts->CreateFont(face, 0, kProxyFontSize, 0, true);
        // Attach takes over the reference that came with the created font instead of adding
        // another.
        slot->Attach(font);
    }
}
