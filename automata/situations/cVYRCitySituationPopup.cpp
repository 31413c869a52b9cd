// The one pop-up of the situations: the briefing, the notice that a situation cannot be set up,
// and the outcome. The manager builds its page and answers its buttons.
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/cIVYROccupant.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/markers/cVYRMarkerManager.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cPXString.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/window/cIKWHTMLWindow.h"

#include <cstdio>
#include <string>

namespace
{

// ShowPopup hides the markers of this kind before it builds its page.
constexpr Uint32 kPopupOfferMarkerKind = 4;
constexpr Uint32 kPopupLayoutGroup = 0x96a006b0;
constexpr Uint32 kPopupHeaderFontStyle = 0x4a809914;
constexpr Uint32 kPopupBodyFontStyle = 0x4a809915;
constexpr Uint32 kPopupBoldStyle = 0x1;
constexpr Uint32 kPopupShown = 0xa2bf8ad5;
constexpr Uint32 kPopupHidden = 0xa2bf8ad6;
constexpr const char* kPopupGap = "&nbsp;<BR>&nbsp;<BR>";
// The arguments in BuildPopupPage's fill must follow this order exactly: three colours of three
// bytes each, then for header and body in turn the face, size, opening bold tag, text and closing
// bold tag. A placeholder added here without its argument there is undefined behaviour.
constexpr const char* kPopupTemplate =
    "<HTML><HEAD></HEAD><BODY TEXT=\"#%02x%02x%02x\" BGCOLOR=\"#%02x%02x%02x\" "
    "LINK=\"#%02x%02x%02x\"><P><FONT FACE=\"%s\" SIZE=%d>%s%s%s</FONT></P><P><FONT FACE=\"%s\" "
    "SIZE=%d>%s%s%s</FONT></P></BODY></HTML>";

// The localised strings of group 0x6a231ea4; the English ones stand in where the game's text
// files lack one.
enum ePopupString
{
    // These values index kPopupStrings, so both lists must keep the same order and length.
    kPopupTimeLabel,
    kPopupRewardLabel,
    kPopupNothingToShow,
    kPopupBriefingLeadIn,
    kPopupNotSetUp,
};
constexpr Uint32 kPopupTextGroup = 0x6a231ea4;
constexpr struct
{
    Uint32 instance;
    const char* english;
} kPopupStrings[] = {
    {0x2c34e0ac, "Time:"},
    {0x0c34e0b1, "Outcome:"},
    {0x4c16bd84, "There is no situation to show."},
    {0xec34d5ef, "Will you take the wheel?"},
    {0x2c16bcfe, "This situation cannot be set up right now."},
};
std::string PopupString(ePopupString which)
{
    const auto& entry = kPopupStrings[which];
    cPXString text;
    // A string that loads but is empty counts as missing, so a label never comes out blank.
    if (VYRLoadLocalizedText(text, kPopupTextGroup, entry.instance) && text.Strlen() > 0)
        return text.ToChar();
    return entry.english;
}

// A text of the scripts as page text: its lines joined by "<BR>".
std::string PopupLines(const char* text)
{
    // Carriage returns are dropped, so "a\r\nb" and "a\nb" both give "a<BR>b". A null text gives
    // an empty string.
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p == '\n')
            out += "<BR>";
        else if (*p != '\r')
            out += *p;
    return out;
}

std::string PopupText(const cIKWString* text)
{
    return PopupLines(text ? text->ToChar() : "");
}

std::string PopupSeconds(Float32 seconds)
{
    // Fractions are cut off, not rounded: 125.9 becomes 125 and prints as "2:05". There is no hour
    // field, so 3600 prints as "60:00".
    const Sint32 whole = static_cast<Sint32>(seconds);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", whole / 60, whole % 60);
    return buffer;
}

// HTML size of a point size: (points x 4 + 8) / 18.
Sint32 PopupHtmlSize(const sVYRSituationFontStyle* style, Sint32 fallback)
{
    // The division is cut to a whole number: 12 points give 56 / 18, hence size 3. Without a style
    // the caller's fallback size applies.
    return style ? static_cast<Sint32>((style->points * 4 + 8) / 18) : fallback;
}

} // namespace

// A null style only clears the flag and leaves the stored style as it was, so readers must check
// mbHeaderStyle or mbBodyStyle before using the style itself.
void cVYRCitySituationManager::SetFontStyle(bool header, const sVYRSituationFontStyle* style)
{
    (header ? mbHeaderStyle : mbBodyStyle) = style != nullptr;
    if (style)
        (header ? mHeaderStyle : mBodyStyle) = *style;
}

void cVYRCitySituationManager::_TakeFontStyles()
{
    // With no builder the styles set earlier stay in force, whereas a builder that lacks one font
    // clears that style and so brings back the default face and size.
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    if (!builder)
        return;
    for (const bool header : {true, false})
    {
        cIKWFont* font =
            builder->GetFontStyle(header ? kPopupHeaderFontStyle : kPopupBodyFontStyle);
        if (!font)
        {
            SetFontStyle(header, nullptr);
            continue;
        }
        cPXString face;
        font->GetFamilyName(face);
        const sVYRSituationFontStyle style{face.ToChar(), font->GetSize(),
                                           font->HasStyle(kPopupBoldStyle)};
        SetFontStyle(header, &style);
    }
}

// The colour reaches the page as its BGCOLOR the next time BuildPopupPage runs; a page already
// built keeps the old one.
void cVYRCitySituationManager::SetPopupBackground(Uint8 red, Uint8 green, Uint8 blue)
{
    mBackground[0] = red;
    mBackground[1] = green;
    mBackground[2] = blue;
}

// Turns mState, the font styles, the background and the situation's texts into HTML plus the
// layout and window ids that suit the state. It touches no window, so ShowPopup can call it twice.
// Its one side effect is on mState, when there is no situation.
sVYRSituationPopupPage cVYRCitySituationManager::BuildPopupPage(
    cIVYRCitySituationAdvice* situation, cIVYRAutomaton*)
{
    sVYRSituationPopupPage page;
    std::string header;
    std::string body;
    if (!situation)
    {
        // Set before the layout is chosen further down, so that the notice gets the frame that
        // belongs to it.
        mState = kVYRMissionNotSetUp;
        body = PopupString(kPopupNothingToShow);
    }
    // The agent simulator gives no agent whose script object would be published.
    auto timeLine = [&](Float32 seconds)
    {
        // Under one second the line is left out altogether. With the English label, 90 seconds
        // give "Time: 1:30".
        return seconds >= 1.0f ? std::string(PopupString(kPopupTimeLabel)) + " " +
                                     PopupSeconds(seconds)
                               : std::string();
    };
    // Gives an empty string when the mission has neither money nor aura. Otherwise money comes
    // first: 500 and a magnitude of 10 read "Outcome: 500 +10" with the English label. The radius
    // is fetched but not printed.
    auto outcomeLine = [&]()
    {
        Float32 radius = 0.0f;
        Float32 magnitude = 0.0f;
        Sint64 money = 0;
        const bool aura = GetOutcomeAura(&radius, &magnitude);
        const bool paid = GetOutcomeMoney(&money);
        if (!aura && !paid)
            return std::string();
        std::string line = PopupString(kPopupRewardLabel);
        char buffer[64];
        if (paid)
        {
            std::snprintf(buffer, sizeof buffer, " %lld", static_cast<long long>(money));
            line += buffer;
        }
        if (aura)
        {
            // The format always prints a sign, so a gain of 2.5 shows as "+2.5" and a loss of 3 as
            // "-3".
            std::snprintf(buffer, sizeof buffer, " %+g", static_cast<double>(magnitude));
            line += buffer;
        }
        return line;
    };
    // Empty lines are skipped, so a missing time or outcome leaves no blank row.
    auto appendLines = [&](const std::string& time, const std::string& outcome)
    {
        for (const std::string* line : {&time, &outcome})
            if (!line->empty())
                body += "<BR>" + *line;
    };
    if (situation)
    {
        switch (mState)
        {
            case kVYRMissionSucceeded:
            case kVYRMissionFailed:
            {
                const bool success = mState == kVYRMissionSucceeded;
                header = PopupText(success ? &situation->GetSuccessText()
                                           : &situation->GetFailureText());
                // The city view takes no mood picture.
                const std::string time = timeLine(mElapsed);
                const std::string outcome = outcomeLine();
                // A situation with a reward shows its progress text in place of the time and
                // outcome lines, not beside them.
                if (success && situation->GetRewardGUID() != 0)
                {
                    // The advisor system knows no rewards: the progress text stands for the reward.
                    body += kPopupGap + PopupText(&situation->GetRewardProgressText());
                }
                else if (!time.empty() || !outcome.empty())
                {
                    // The gap is added only when a line follows it; with neither time nor outcome
                    // the body stays empty.
                    body += kPopupGap;
                    appendLines(time, outcome);
                }
                break;
            }
            case kVYRMissionNotSetUp:
                body = PopupString(kPopupNotSetUp);
                break;
            default:
            {
                // The briefing, for states other than the three above. Without advice the title
                // and message are empty, but the lead-in question still appears. The time shown
                // here is the limit allowed, while the outcome page shows the time used.
                cIVYRAdvice* advice = situation->GetAdvice();
                header = PopupText(advice ? advice->GetTitle() : nullptr);
                body = PopupText(advice ? advice->GetMessage() : nullptr);
                body += std::string("<BR>") + PopupString(kPopupBriefingLeadIn) + kPopupGap;
                appendLines(timeLine(situation->GetTimeLimit()), outcomeLine());
                break;
            }
        }
    }
    // Success and the notice share a layout. Failure has its own layout, yet the window inside it
    // carries the same id.
    switch (mState)
    {
        case kVYRMissionSucceeded:
        case kVYRMissionNotSetUp:
            page.layoutInstance = 0x0bbc06b6;
            page.windowId = 0xebbc081e;
            break;
        case kVYRMissionFailed:
            page.layoutInstance = 0x4bbc080f;
            page.windowId = 0xebbc081e;
            break;
        default:
            page.layoutInstance = 0x2bb16d50;
            page.windowId = 0xebb16d71;
            break;
    }
    const sVYRSituationFontStyle* headerStyle = mbHeaderStyle ? &mHeaderStyle : nullptr;
    const sVYRSituationFontStyle* bodyStyle = mbBodyStyle ? &mBodyStyle : nullptr;
    const bool headerBold = headerStyle && headerStyle->bold;
    const bool bodyBold = bodyStyle && bodyStyle->bold;
    // Shared by the measuring and the writing pass, so both format the same values and arrive at
    // the same length.
    auto fill = [&](char* buffer, size_t capacity)
    {
        return std::snprintf(
            buffer, capacity, kPopupTemplate, 0x39, 0x44, 0x72, mBackground[0], mBackground[1],
            mBackground[2], 0x00, 0x00, 0xff, headerStyle ? headerStyle->face.c_str() : "Arta",
            PopupHtmlSize(headerStyle, 4), headerBold ? "<B>" : "", header.c_str(),
            headerBold ? "</B>" : "", bodyStyle ? bodyStyle->face.c_str() : "Arta",
            PopupHtmlSize(bodyStyle, 3), bodyBold ? "<B>" : "", body.c_str(),
            bodyBold ? "</B>" : "");
    };
    // With no buffer snprintf returns the length needed, not counting the terminator. For 500
    // characters the string grows to 501 to take the terminator and is then cut back to 500. A
    // negative result, a formatting error, leaves the page empty.
    const int size = fill(nullptr, 0);
    if (size > 0)
    {
        page.html.resize(static_cast<size_t>(size) + 1);
        fill(page.html.data(), page.html.size());
        page.html.resize(static_cast<size_t>(size));
    }
    return page;
}

// Builds the page, loads its window and runs it modally, so the call returns only after that run
// has ended. If no window could be loaded it returns early, with the automata not held and no
// modal run.
void cVYRCitySituationManager::ShowPopup(cIVYRCitySituationAdvice* situation,
                                         cIVYRAutomaton* automaton)
{
    if (mpMarkers)
        mpMarkers->SetKindHidden(kPopupOfferMarkerKind, true);
    if (!situation)
        mState = kVYRMissionNotSetUp;
    // Must come before the page is built, since the faces and sizes are written into the HTML.
    _TakeFontStyles();
    // This first build is needed for its layout and window ids. The control's colour is known only
    // once that window exists, so the HTML is built again below.
    mPopupPage = BuildPopupPage(situation, automaton);
    cIVYRView3DWin* view = VYRGetCachedView3DWin();
    cKWRefPtr<cIKWWinGen> window;
    LoadWindowFromLayout(cKWPersistResourceKey(0, kPopupLayoutGroup, mPopupPage.layoutInstance),
                         view ? view->GetWindow() : nullptr, mPopupPage.windowId, kKWWinGenIID,
                         window.AsPPVoid());
    cKWRefPtr<cIKWHTMLWindow> html;
    if (window)
    {
        cIKWWin* frame = window->GetWindow();
        // The first HTML child found is kept; later ones are passed over because the pointer is
        // already set.
        frame->EnumChildren(
            kKWHTMLWindowIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                auto& found = *static_cast<cKWRefPtr<cIKWHTMLWindow>*>(context);
                if (!found)
                    found = static_cast<cIKWHTMLWindow*>(child);
                return true;
            },
            &html);
        // The page is written in the colour the control is filled with.
        if (html)
        {
            Uint8 rgb[3] = {};
            html->GetWindow()->GetFillColorRGB(rgb[0], rgb[1], rgb[2]);
            SetPopupBackground(rgb[0], rgb[1], rgb[2]);
            // Without this second build the page would show the background left from an earlier
            // call.
            mPopupPage = BuildPopupPage(situation, automaton);
        }
    }
    // The city view takes no automaton's picture.
    mpPopupAutomaton = automaton;
    // Set before the window is checked, so the pop-up counts as open until ClosePopup even when no
    // window was loaded.
    mbPopupOpen = true;
    if (!window)
        return;
    // The local reference stays after ClosePopup clears the member. Comparing the two after the
    // modal run tells whether a button has already closed this pop-up.
    mpPopupWindow = window;
    cIKWWin* frame = window->GetWindow();
    window->SetMsgHandler(this);
    if (html)
    {
        // Its links come to the pop-up's events.
        html->GetWindow()->SetNotifyTarget(frame);
        html->LoadText(cPXString(mPopupPage.html.c_str()), cPXString("vyr://"));
    }
    // Centres the frame in its parent: a 400 wide frame in a 1024 wide parent goes to x = 312.
    if (cIKWWin* parent = frame->GetParent())
        frame->MoveTo((parent->GetWidth() - frame->GetWidth()) / 2,
                      (parent->GetHeight() - frame->GetHeight()) / 2);
    _HoldAutomataForPopup(true);
    // The pop-up's events close it, which ends the modal run.
    const cKWRefPtr<cVYRCitySituationManager> self(this);
    // The pointer is kept so that the begin and end calls around the modal run go to the same
    // application object.
    cIVYRApp* app = VYRGetCachedApp();
    if (app)
        app->BeginModalWindow(frame, true);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
        manager->DoModal(frame);
    if (app)
        app->EndModalWindow(frame);
    // A run ended by Escape or the close box, not by one of the pop-up's own buttons, is its
    // close: the outcome is dismissed with its mission, a briefing declined.
    if (mpPopupWindow == window)
        OnPopupEvent(sVYRSituationPopupEvent{});
}

void cVYRCitySituationManager::_HoldAutomataForPopup(bool hold)
{
    // A repeated call with the same value does nothing, which keeps suspensions and resumptions
    // paired.
    if (hold == mbPopupHoldsAutomata)
        return;
    // Updated before the countdown check, so the pop-up gives up its hold even when the automata
    // stay suspended. A second release from here would then do nothing.
    mbPopupHoldsAutomata = hold;
    // A countdown begun meanwhile holds them on until it ends.
    if (!hold && mCountdownMs > 0.0f)
        return;
    for (const auto& manager : mManagers)
        if (manager)
            hold ? manager->SuspendUpdates() : manager->ResumeUpdates();
}

// Can be called with no pop-up open: the hold is already off and there is no window to end.
void cVYRCitySituationManager::ClosePopup()
{
    _HoldAutomataForPopup(false);
    mpPopupAutomaton.Reset();
    mbPopupOpen = false;
    // The member is cleared first, so ShowPopup does not close the pop-up a second time, while
    // this reference keeps the window alive through the calls below.
    const cKWRefPtr<cIKWWinGen> window = mpPopupWindow;
    mpPopupWindow.Reset();
    if (!window)
        return;
    // Detached before the teardown, so messages sent while the window is being destroyed do not
    // come back to this manager.
    window->SetMsgHandler(nullptr);
    if (cIKWWinMgr* manager = KWGetCachedWinManager())
    {
        // Ends the run that ShowPopup is waiting in, and does so before the window is destroyed.
        manager->EndModal(window->GetWindow(), 0);
        manager->DestroyWindow(window->GetWindow());
    }
}

bool cVYRCitySituationManager::HandleMsg(cIKWWinGen*, KWWinMsg* msg)
{
    if (!msg)
        return false;
    // Handling the event can close the pop-up and end the mission, so the manager holds itself
    // until the call is done.
    const cKWRefPtr<cVYRCitySituationManager> self(this);
    sVYRSituationPopupEvent event;
    event.type = msg->type;
    event.control = static_cast<Uint32>(msg->word1);
    event.value = static_cast<Uint32>(msg->word2);
    if (msg->type == kKWHTMLWindowLinkMsg)
    {
        // For a link message the second word is a pointer to the link's text, not a button value.
        // OnPopupEvent ignores the value of a followed link for that reason.
        const auto* link = reinterpret_cast<const cIKWString*>(msg->word2);
        event.linkTaken = link && HandleVYRLink(*link);
    }
    return OnPopupEvent(event);
}

bool cVYRCitySituationManager::HandleMsgFields(cIKWWinGen* window, Uint32 type,
                                               std::uintptr_t word1, std::uintptr_t word2,
                                               std::uintptr_t word3)
{
    KWWinMsg msg{type, word1, word2, word3};
    return HandleMsg(window, &msg);
}

// Turns the situation down: removes what was made for it, withdraws its advice and abandons the
// mission. The last step runs even when there is no target or situation.
void cVYRCitySituationManager::_Decline()
{
    // Only a target created for the mission is dismissed; one that was already in the city is left
    // alone.
    if (mbTargetCreated && mpTarget)
    {
        cKWRefPtr<cIVYRAutomaton> spawned;
        if (KWQuery(mpTarget.get(), kVYRAutomatonIID, spawned.AsOutParam()))
            spawned->Dismiss(true);
    }
    if (mpSituation)
    {
        // Keeps the situation alive through both calls, whatever they do to mpSituation.
        cKWRefPtr<cIVYRCitySituationAdvice> situation = mpSituation;
        _RemoveAdvice(situation);
        _Withdraw(situation);
    }
    AbandonMission();
}

void cVYRCitySituationManager::_DriveOffered()
{
    // Copied first, so the automaton is still at hand after the decline. With none offered, this
    // is a plain decline.
    cKWRefPtr<cIVYRAutomaton> automaton = mpPopupAutomaton;
    _Decline();
    if (automaton)
        DriveAutomaton(automaton, true, nullptr);
}

// Returns true for an event dealt with here. Show and hide messages are accepted without action,
// and anything other than a button command or a followed link is refused.
bool cVYRCitySituationManager::OnPopupEvent(const sVYRSituationPopupEvent& event)
{
    if (event.type == kPopupShown || event.type == kPopupHidden)
        return true;
    const bool command = event.type == sVYRSituationPopupEvent::kCommand &&
                         event.control == sVYRSituationPopupEvent::kButtons;
    const bool link = event.type == sVYRSituationPopupEvent::kLinkFollowed;
    if (!command && !link)
        return false;
    // A followed link closes the pop-up just as the close button does.
    const Uint32 value = link ? sVYRSituationPopupEvent::kClose : event.value;
    switch (value)
    {
        case sVYRSituationPopupEvent::kClose:
            // A closed or left pop-up takes the situation window with it.
            if (cIVYRView3DWin* view = VYRGetCachedView3DWin())
                view->RemoveSituationTimer();
            if (mpSituation && IsFinished())
            {
                // ClosePopup runs before the message goes out, so receivers find the pop-up gone.
                // The local reference keeps the situation valid for the message.
                cKWRefPtr<cIVYRCitySituationAdvice> situation = mpSituation;
                ClosePopup();
                SendGameMessage(kVYRMessageCitySituationDismissed, 0, 0, 0, 0, situation);
            }
            else
            {
                _Decline();
                ClosePopup();
            }
            break;
        case sVYRSituationPopupEvent::kAccept:
            // Started before closing, because ClosePopup releases the automata unless a countdown
            // is already running. In the reverse order they would resume before the countdown
            // could hold them.
            StartMission();
            ClosePopup();
            break;
        case sVYRSituationPopupEvent::kDrive:
            // Must precede ClosePopup, which clears the automaton to be driven.
            _DriveOffered();
            ClosePopup();
            break;
        default:
            // An unknown button value closes the pop-up and leaves the situation and mission as
            // they are.
            ClosePopup();
            break;
    }
    // False is returned here only for a link that HandleVYRLink took; buttons and other links give
    // true.
    return !(link && event.linkTaken);
}
