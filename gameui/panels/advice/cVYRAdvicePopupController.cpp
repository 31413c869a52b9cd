/*
 * Queues advice announced by the advisors and brings it up one piece at a time in a modal window.
 * DoMessage puts each new advice on the pending list and posts a message to the controller itself;
 * when that arrives, _ShowNext takes the front entry, checks the conditions for showing it and
 * runs the window. RenderAdvice fills the window and ties the advice to it, and OnWinMessage reads
 * that tie back on incoming messages to decide whether the window must close. The queued flag on
 * an advice goes with its place in the list, so whoever takes an entry off must clear the flag
 * too.
 */
#include "gameui/panels/advice/cVYRAdvicePopupController.h"

#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/cVYRAdviceHolder.h"
#include "advisors/cVYRAdvisor.h"
#include "app/VYRAppMessages.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "app/cVYRSuspendScope.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/window/cIKWHTMLWindow.h"

#include <algorithm>

namespace
{
constexpr Uint32 kPopupLayoutGroup = 0x96a006b0;
constexpr Uint32 kPopupQueued = 0x4000;
constexpr Uint32 kPopupNotQueued = 0x6000;
constexpr Uint32 kPopupReward = 0x1000;
constexpr Uint32 kPopupDismissed = 0x8;
constexpr Uint32 kPopupActive = 0x2;
constexpr Uint32 kPopupDriveControl = 0x2b709676;
// Register and Unregister both walk this list, so a type added here is subscribed and released as
// a pair; it also needs its case in DoMessage.
constexpr Uint32 kPopupMessages[] = {kVYRMessageAdvisors_AdviceAdded, kVYRMessageAdvicePopupNext,
                                     kVYRMessagePreCityShutdown};

struct sPopupFont
{
    cPXString face{"Arta"};
    bool bold = false;
    Uint32 size = 3;
};

// Starts from the default face and the caller's size, and replaces them only when the builder
// knows the style. The found size is in points and goes through HtmlSize: 12 points give (48 + 8)
// / 18 = 3.
sPopupFont PopupFont(Uint32 style, Uint32 fallbackSize)
{
    sPopupFont font;
    font.size = fallbackSize;
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (cIKWFont* found = builder ? builder->GetFontStyle(style) : nullptr)
    {
        found->GetFamilyName(font.face);
        font.bold = (found->GetStyle() & 1) != 0;
        font.size = cVYRAdvicePopupController::HtmlSize(found->GetSize());
    }
    return font;
}

// Never returns null, because the result goes to a %s. The pointer belongs to the string passed in
// and is good only as long as that string lives.
const char* PopupText(const cIKWString* text)
{
    return text && text->ToChar() ? text->ToChar() : "";
}

// Reads back what RenderAdvice attached; the result is empty before that call and after
// ClosePopup. The reference from GetAttachedObject is given back here, while the returned pointer
// holds its own through QueryInterface.
cKWRefPtr<cIVYRAdvice> PopupAdviceOf(cIKWWin* window)
{
    cKWRefPtr<cIVYRAdvice> advice;
    cIKWUnknown* held = nullptr;
    if (window && window->GetAttachedObject(cVYRAdvicePopupController::kAdviceKey, &held) && held)
    {
        held->QueryInterface(kVYRAdviceIID, advice.AsPPVoid());
        held->Release();
    }
    return advice;
}
} // namespace

cVYRAdvicePopupController::cVYRAdvicePopupController() = default;

cVYRAdvicePopupController::~cVYRAdvicePopupController()
{
    mpFace.Reset();
    mPending.clear();
}

// A request for the window handler gets the mListener member, while the reference is counted on
// the controller. An unknown id leaves *out untouched.
bool cVYRAdvicePopupController::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kVYRAdvicePopupControllerIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWWinGenHandlerIID)
        *out = static_cast<cIKWWinGenHandler*>(&mListener);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAdvicePopupController::Release()
{
    // Testing for one or less also covers an object released at count zero, where a plain
    // decrement would wrap the unsigned count.
    if (mRefCount <= 1)
    {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The message goes through the server's queue, so _ShowNext runs when it arrives and not inside
// the caller. Without a server nothing is posted and the list stays as it is.
void cVYRAdvicePopupController::_PostNext()
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    const cKWRefPtr<cKWMessage> next = KWCreateMessage(kVYRMessageAdvicePopupNext);
    server->PostToTarget(next.get(), this);
}

// May be called again at no cost. Without a message server it returns false and leaves
// mbRegistered clear, so a later call can still succeed.
bool cVYRAdvicePopupController::Register()
{
    if (!mbRegistered)
    {
        cIKWMessageServer* server = KWGetCachedMessageServer();
        if (!server)
            return false;
        for (Uint32 type : kPopupMessages)
            server->AddNotification(this, type);
        mbRegistered = true;
        // Picks up advice that may already be waiting; with an empty list _ShowNext returns at
        // once.
        _PostNext();
    }
    return mbRegistered;
}

// The pending list is dropped even if the controller was not registered, and the flag is cleared
// even if the server is already gone.
bool cVYRAdvicePopupController::Unregister()
{
    if (mbRegistered)
    {
        if (cIKWMessageServer* server = KWGetCachedMessageServer())
            for (Uint32 type : kPopupMessages)
                server->RemoveNotification(this, type);
        mbRegistered = false;
    }
    _DropPending();
    return true;
}

void cVYRAdvicePopupController::_DropPending()
{
    // Nothing of it can come up any more: the waiting advice is let go, free to be queued again.
    for (const cKWRefPtr<cIVYRAdvice>& advice : mPending)
        advice->SetFlags(kPopupQueued, false);
    mPending.clear();
}

bool cVYRAdvicePopupController::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    // Keeps the controller alive to the end of the call: _ShowNext runs a modal window, and other
    // holders may let go of the controller meanwhile.
    const cKWRefPtr<cVYRAdvicePopupController> self(this);
    switch (message->GetType())
    {
        case kVYRMessagePreCityShutdown:
            _DropPending();
            break;
        case kVYRMessageAdvisors_AdviceAdded:
        {
            cKWRefPtr<cIVYRAdvice> advice;
            if (message->HasObject(2))
                message->GetObject(2, kVYRAdviceIID, advice.AsPPVoid());
            // Each bit alone keeps it out: HasFlags asks for every bit of its mask.
            if (advice && !advice->HasFlags(kPopupQueued) && !advice->HasFlags(0x2000))
            {
                mPending.push_back(advice);
                // Set from here until _ShowNext is done with the advice, so the same advice
                // announced again while it waits or is on screen is not queued twice.
                advice->SetFlags(kPopupQueued, true);
                _PostNext();
            }
            break;
        }
        case kVYRMessageAdvicePopupNext:
            _ShowNext();
            break;
        default:
            break;
    }
    return true;
}

// Each condition can refuse alone. The priority limit itself passes: with a limit of 50, an advice
// of 50 is shown and one of 49 is not.
bool cVYRAdvicePopupController::_MayShow(cIVYRAdvice* advice) const
{
    cIVYRApp* app = VYRGetCachedApp();
    const cVYRPreferences* preferences = app ? app->GetPreferences() : nullptr;
    cIVYRAdvisorSystem* advisors = VYRGetAdvisorSystem();
    if (!IsPopupModalDialogsEnabled() || !preferences || !preferences->GetOption4() || !advisors)
        return false;
    if (advice->GetPriority() < static_cast<Sint32>(advisors->GetPopupPriority()))
        return false;
    const auto* tutorial =
        VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    if (tutorial && tutorial->IsTutorialRunning())
        return false;
    // Not while the player drives a vehicle through the city.
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    return VYRCurrentInputControlId(view) != kPopupDriveControl;
}

void cVYRAdvicePopupController::_ShowNext()
{
    // No new message is posted on this path, so waiting entries stay until the next advice or
    // registration posts one.
    if (mPending.empty() || !VYRGetCity() || !VYRGetAdvisorSystem())
        return;
    if (!ArePopupModalDialogsSafe())
    {
        // The entry stays at the front and the message goes round again until dialogs are
        // possible.
        _PostNext();
        return;
    }
    // This reference keeps the advice alive once pop_front has dropped the one held by the list.
    const cKWRefPtr<cIVYRAdvice> advice = mPending.front();
    mPending.pop_front();
    // An advice that is refused is not kept for later: it is already off the list, and only its
    // queued flag is cleared below.
    if (_MayShow(advice.get()))
    {
        // The same limit as in BuildDocument, so that the layout and the text colours agree: mood
        // 2 is gloomy in both, mood 3 calm.
        const Uint32 layout = advice->GetMood() < 3 ? kLayoutGloomy : kLayoutCalm;
        cKWRefPtr<cIKWWinGen> window;
        LoadWindowFromLayout(cKWPersistResourceKey(0, kPopupLayoutGroup, layout), nullptr,
                             kWindowID, kKWWinGenIID, window.AsPPVoid());
        if (window)
        {
            // Lives to the end of this block, so it covers the filling, the modal run and the
            // return of the focus.
            cVYRSuspendScope suspend(false, false, true, true);
            window->SetMsgHandler(&mListener);
            RenderAdvice(window.get(), advice.get());
            cIVYRApp* app = VYRGetCachedApp();
            cIKWWinMgr* manager = KWGetCachedWinManager();
            if (app)
                app->BeginModalWindow(window->GetWindow(), true);
            if (manager)
                manager->DoModal(window->GetWindow());
            if (app)
                app->EndModalWindow(window->GetWindow());
            if (cIVYRView3DWin* view = VYRGetCachedView3DWin(); view && manager)
                if (cIKWWin* viewWindow = view->GetWindow())
                    manager->SetFocus(viewWindow);
            // Set only after the modal run, because OnWinMessage closes the window at the next
            // message once this flag is on.
            if (advice->HasFlags(kPopupReward))
                advice->SetFlags(kPopupDismissed, true);
        }
    }
    // Done whether the advice was shown, refused or had no window; otherwise it could never be
    // queued again.
    advice->SetFlags(kPopupQueued, false);
    if (!mPending.empty())
        _PostNext();
}

// Writes the title and the message as two paragraphs, each in its own font.
cPXString cVYRAdvicePopupController::BuildDocument(cIVYRAdvice* advice, Uint32 backgroundRGB)
{
    const sPopupFont title = PopupFont(kHeaderStyle, 4);
    const sPopupFont body = PopupFont(kBodyStyle, 3);
    const bool gloomy = advice->GetMood() < 3;
    const Uint32 text = gloomy ? 0x723939 : 0x394472;
    const Uint32 link = gloomy ? 0xFF0000 : 0x0000FF;
    // The three helpers cut a colour into bytes for the %02x fields: 0x723939 gives 72, 39 and 39,
    // written as #723939.
    const auto r = [](Uint32 c) { return static_cast<unsigned>(c >> 16 & 0xff); };
    const auto g = [](Uint32 c) { return static_cast<unsigned>(c >> 8 & 0xff); };
    const auto b = [](Uint32 c) { return static_cast<unsigned>(c & 0xff); };
    cPXString document;
    // The arguments must follow the format exactly: nine colour bytes for text, background and
    // link, then face, size, opening tag, text and closing tag for each paragraph.
    document.Sprintf("<HTML><HEAD></HEAD><BODY TEXT=\"#%02x%02x%02x\" BGCOLOR=\"#%02x%02x%02x\" "
                     "LINK=\"#%02x%02x%02x\"><P><FONT FACE=\"%s\" SIZE=%d>%s%s%s</FONT></P><P>"
                     "<FONT FACE=\"%s\" SIZE=%d>%s%s%s</FONT></P></BODY></HTML>",
                     r(text), g(text), b(text), r(backgroundRGB), g(backgroundRGB),
                     b(backgroundRGB), r(link), g(link), b(link), title.face.c_str(),
                     static_cast<int>(title.size), title.bold ? "<B>" : "",
                     PopupText(advice->GetTitle()), title.bold ? "</B>" : "", body.face.c_str(),
                     static_cast<int>(body.size), body.bold ? "<B>" : "",
                     PopupText(advice->GetMessage()), body.bold ? "</B>" : "");
    return document;
}

// Fills the window, sizes it to the text, centres it and gives it its face. It has to run before
// DoModal, which does not return until the window is closed.
void cVYRAdvicePopupController::RenderAdvice(cIKWWinGen* popup, cIVYRAdvice* advice)
{
    if (!popup || !advice)
        return;
    cIKWWin* window = popup->GetWindow();
    cKWRefPtr<cIKWHTMLWindow> html;
    if (window->FindWindowByIDAs(kTextID, kKWHTMLWindowIID, html.AsPPVoid()) && html)
    {
        cIKWWin* control = html->GetWindow();
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        control->GetFillColorRGB(red, green, blue);
        // Its links come to the pop-up's listener.
        control->SetNotifyTarget(window);
        html->SetOption(kKWHTMLOptionFrame);
        // Packs the control's own fill colour so that the page blends with it: 0x10, 0x20 and 0x30
        // become 0x102030.
        const Uint32 background = static_cast<Uint32>(red) << 16 |
                                  static_cast<Uint32>(green) << 8 | static_cast<Uint32>(blue);
        html->LoadText(BuildDocument(advice, background), cPXString("vyr://"));

        // The height can be measured only after the text is loaded; 20 is added below as spare
        // room.
        Sint32 size[2] = {0, 0};
        html->GetDocumentSize(size);
        const Sint32 needed = size[1] + 20;
        if (needed > control->GetHeight())
        {
            // With a window of 400, a control of 300 and a need of 365, delta is 65; 465 would
            // pass kTallest, so delta becomes 50. The window ends at 450, the control at 350 and
            // the buttons move down by 50.
            Sint32 delta = needed - control->GetHeight();
            if (window->GetHeight() + delta > kTallest)
                delta = kTallest - window->GetHeight();
            // A window already past the limit is left as it is, not shrunk.
            delta = std::max(delta, 0);
            window->SetSize(window->GetWidth(), window->GetHeight() + delta);
            control->SetSize(control->GetWidth(), control->GetHeight() + delta);
            if (cIKWWin* buttons = window->FindWindowByID(kButtonRowID))
                buttons->MoveBy(0, delta);
        }
    }
    // Comes after the resizing because it uses the final size: a window 400 wide in a parent of
    // 1024 starts at 312.
    if (cIKWWin* parent = window->GetParent())
        window->MoveTo((parent->GetWidth() - window->GetWidth()) / 2,
                       (parent->GetHeight() - window->GetHeight()) / 2);
    // From here on OnWinMessage can find the advice and close the window when the advice is no
    // longer active.
    window->SetAttachedObject(kAdviceKey, advice);

    cKWRefPtr<cIKWWinGen> face;
    if (window->FindWindowByIDAs(kFaceID, kKWWinGenIID, face.AsPPVoid()) && face)
    {
        // mpFace holds the face's message handler for as long as the window is up; ClosePopup
        // switches it off and lets it go.
        mpFace = new cVYRAdviceHolder(advice->GetSubject());
        mpFace->SetActive(true);
        mpFace->SetMood(static_cast<Uint32>(advice->GetMood()));
        face->SetMsgHandler(mpFace.get());
    }
}

// The face is released even when no window is passed.
void cVYRAdvicePopupController::ClosePopup(cIKWWinGen* popup)
{
    if (mpFace)
        mpFace->SetActive(false);
    mpFace.Reset();
    if (!popup)
        return;
    cIKWWin* window = popup->GetWindow();
    // Cleared before the window is taken down, so that messages sent during the closing find no
    // advice and do not lead back into ClosePopup.
    window->SetAttachedObject(kAdviceKey, nullptr);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
    {
        // Ends the modal run that _ShowNext is waiting in, and only then destroys the window.
        manager->EndModal(window, 0);
        manager->DestroyWindow(window);
    }
}

bool cVYRAdvicePopupController::OnWinMessage(cIKWWinGen* source, KWWinMsg* msg)
{
    if (!source || !msg)
        return false;
    const cKWRefPtr<cVYRAdvicePopupController> self(this);
    // Checked on every message, whatever its type, so an advice that ends or is dismissed while on
    // screen takes its window with it. With no advice attached the check is passed over.
    if (const cKWRefPtr<cIVYRAdvice> advice = PopupAdviceOf(source->GetWindow());
        advice && (!advice->HasFlags(kPopupActive) || advice->HasFlags(kPopupDismissed)))
    {
        ClosePopup(source);
        return true;
    }
    switch (msg->type)
    {
        case kKWWinGenMsgAttached:
        case kKWWinGenMsgDetached:
            return true;
        case kKWWinMsgNotify:
            // The button's id is not looked at: a click on any button closes the window.
            if (msg->word1 == kKWWinBtnMsgClicked)
            {
                ClosePopup(source);
                return true;
            }
            return false;
        case kKWHTMLWindowLinkMsg:
        {
            // word2 carries a pointer to the link's text. It is used before ClosePopup, which
            // destroys the window the message came from.
            const auto* link = reinterpret_cast<const cIKWString*>(msg->word2);
            const bool handled = link && HandleVYRLink(*link);
            ClosePopup(source);
            // The window closes either way; the result is false for a link that HandleVYRLink took
            // and true for the others.
            return !handled;
        }
        default:
            return false;
    }
}
