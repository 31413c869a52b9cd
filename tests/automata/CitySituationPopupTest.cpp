/*
 * Drives a city situation manager through its briefing and outcome pop-ups and checks the page,
 * layout and window chosen, and what an answer does to the mission, its offer and the city's
 * automata. The usual path is to select a situation, call Deliver so that the pop-up opens, and
 * answer with Press, which hands an event straight to the manager. Tick then carries an accepted
 * mission through its countdown to a result, and another Deliver opens the outcome. Where a window
 * manager and layouts are registered the pop-up runs modal, and the answer has to come from inside
 * that run.
 */
#include "CitySituationStandIns.h"

#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "ui/window/KWWin.h"
#include "ui/window/KWWinGen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Builds the whole page the manager is expected to write. The font arguments are opening tags
// whose closing tags are added here. The background colour is fixed, so the result matches only a
// manager whose background was set to 0xf0, 0xe0, 0xd0.
std::string PopupPage(const std::string& headerFont, const std::string& header,
                      const std::string& bodyFont, const std::string& body)
{
    return "<HTML><HEAD></HEAD><BODY TEXT=\"#394472\" BGCOLOR=\"#f0e0d0\" LINK=\"#0000ff\"><P>" +
           headerFont + header + "</FONT></P><P>" + bodyFont + body +
           "</FONT></P></BODY></HTML>";
}

class CitySituationPopup : public cSituationFixture
{
protected:
    void SetUp() override
    {
        cSituationFixture::SetUp();
        // Has to stay the colour written into PopupPage, or the comparisons of whole pages fail.
        manager->SetPopupBackground(0xf0, 0xe0, 0xd0);
    }
    // Bypasses the message queue: the event goes directly to the manager, and the result tells
    // whether the manager answered it. With one argument it acts as a button command. The
    // linkTaken flag matters for followed links, where a link already taken is left unanswered.
    bool Press(Uint32 value, Uint32 type = sVYRSituationPopupEvent::kCommand,
               bool linkTaken = false)
    {
        sVYRSituationPopupEvent event;
        event.type = type;
        event.value = value;
        event.linkTaken = linkTaken;
        return manager->OnPopupEvent(event);
    }
    // A window manager and layouts that build the briefing's and the outcome's windows, so
    // that a shown pop-up runs modal; the run calls onModal.
    cWinMgrServiceStandIn& ShowPopupsModal()
    {
        windows = new cWinMgrServiceStandIn();
        layouts = new cLayoutServiceStandIn();
        EXPECT_TRUE(services.frameWork.AddSystemService(windows.get()));
        EXPECT_TRUE(services.frameWork.AddSystemService(layouts.get()));
        mainWindow = new KWWin(windows.get(), nullptr);
        windows->mainWindow = mainWindow.get();
        // The pairs are a layout instance and the id of the window in it, and a window is found by
        // both together. The first is the briefing's, the second the successful outcome's. The
        // failed outcome asks for layout 0x4bbc080f, which is not registered here, so a modal test
        // of a failure has to add it.
        for (const auto& [instance, id] :
             {std::pair<Uint32, Uint32>{0x2bb16d50, 0xebb16d71}, {0x0bbc06b6, 0xebbc081e}})
        {
            const cKWRefPtr<KWWinGen> window(new KWWinGen(windows.get(), nullptr));
            window->SetID(id);
            layouts->windows[{instance, id}] = window.get();
        }
        return *windows;
    }
    void TearDown() override
    {
        // The layouts pointer doubles as the sign that ShowPopupsModal ran; in the other tests it
        // is null and there is nothing to unregister. The services have to leave the framework
        // before the base fixture is taken down.
        if (layouts)
        {
            layouts->windows.clear();
            services.frameWork.RemoveSystemService(layouts.get());
            services.frameWork.RemoveSystemService(windows.get());
        }
        cSituationFixture::TearDown();
    }

    // Set by ShowPopupsModal alone. They are members so that the services and the main window
    // outlive the call that made them and last until the test ends.
    cKWRefPtr<cWinMgrServiceStandIn> windows;
    cKWRefPtr<cLayoutServiceStandIn> layouts;
    cKWRefPtr<KWWin> mainWindow;
};

// A font style of the window builder: its face, point size and whether the face is bold.
class cPopupFont final : public cFontStandIn
{
public:
    cPopupFont(const char* familyName, Uint32 points, bool bold)
        : family(familyName), size(points), style(bold ? 1u : 0u)
    {
    }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants because the tests keep these fonts on the stack: a balanced or
    // unbalanced Release must never delete one.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    void GetFamilyName(cIKWString& out) override { out.FromChar(family.c_str()); }
    // True when the whole mask is present, so a mask of several bits needs them all. Bold is bit 1
    // and the one style this font can carry.
    bool HasStyle(Uint32 mask) override { return (style & mask) == mask; }
    Uint32 GetStyle() override { return style; }
    Uint32 GetSize() override { return size; }
    std::string family;
    Uint32 size;
    Uint32 style;
};

// Stands for the window builder's style table. A member left null plays a style the builder lacks,
// which lets a test switch header and body separately between shows.
class cPopupFonts final : public cWinBuilderServiceStandIn
{
public:
    cIKWFont* GetFontStyle(Uint32 id) override
    {
        // Any id other than these two gives null, the same answer as for a style that is missing.
        return id == 0x4a809914 ? header : id == 0x4a809915 ? body : nullptr;
    }
    cIKWFont* header = nullptr;
    cIKWFont* body = nullptr;
};

// The tags expected where no style is set, or where a style is reset with a null pointer: size 4
// for the header and 3 for the body.
const std::string kArtaHeader = "<FONT FACE=\"Arta\" SIZE=4>";
const std::string kArtaBody = "<FONT FACE=\"Arta\" SIZE=3>";

} // namespace

// Follows one mission from briefing to success, then uses a fresh manager for each of the pages
// that this path does not reach.
TEST_F(CitySituationPopup, EachStateHasItsPageAndLayout)
{
    cTestSituation& situation = Situation(0x141);
    situation.successMoney = 2500;
    // Shown as minutes and seconds: 95 is 1 * 60 + 35, so the page reads 1:35.
    situation.timeLimit = 95.0f;
    // The line feed has to come out as a break tag, since HTML would show it as a mere space.
    situation.message = cPXString("First line\nSecond line");
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    // Only 4 units from the car, near enough that the mission succeeds as soon as the countdown is
    // over.
    cSituationAutomaton& target = Target(104.0f, 100.0f);
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    Deliver();
    ASSERT_TRUE(manager->IsPopupOpen());
    // The order is fixed: message, question, an empty line, then the time and the money. The last
    // two appear because the situation sets them; the tests that leave them unset expect a page
    // that stops after the empty line.
    const std::string briefing =
        "First line<BR>Second line<BR>Will you take the wheel?&nbsp;<BR>&nbsp;<BR><BR>Time: "
        "1:35<BR>Outcome: 2500";
    EXPECT_EQ(manager->GetPopupPage().html, PopupPage(kArtaHeader, "Title", kArtaBody, briefing));
    EXPECT_EQ(manager->GetPopupPage().layoutInstance, 0x2bb16d50u);
    EXPECT_EQ(manager->GetPopupPage().windowId, 0xebb16d71u);

    EXPECT_TRUE(Press(sVYRSituationPopupEvent::kAccept));
    EXPECT_FALSE(manager->IsPopupOpen());
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionRunning);
    // The short tick starts the countdown and the next one covers its 4000 milliseconds, after
    // which the mission is checked and found successful.
    Tick(16.0f);
    Tick(4000.0f);
    ASSERT_EQ(manager->GetMissionState(), kVYRMissionSucceeded);
    // The outcome does not open with the success itself: a further second and a Deliver come
    // first.
    Tick(1000.0f);
    Deliver();
    ASSERT_TRUE(manager->IsPopupOpen());
    // The money is repeated in the outcome but the time limit is not, although the situation still
    // has one.
    EXPECT_EQ(manager->GetPopupPage().html,
              PopupPage(kArtaHeader, "Well done", kArtaBody,
                        "&nbsp;<BR>&nbsp;<BR><BR>Outcome: 2500"));
    EXPECT_EQ(manager->GetPopupPage().layoutInstance, 0x0bbc06b6u);
    EXPECT_EQ(manager->GetPopupPage().windowId, 0xebbc081eu);

    // The failed page has an empty body even though the situation carries money and a time limit.
    // All three rows share one window id, and only the failure has a layout of its own.
    const struct
    {
        Uint32 state;
        cIVYRCitySituationAdvice* situation;
        Uint32 layout;
        Uint32 window;
        const char* header;
        const char* body;
    } pages[] = {
        {kVYRMissionFailed, &situation, 0x4bbc080f, 0xebbc081e, "Too bad", ""},
        {kVYRMissionNotSetUp, &situation, 0x0bbc06b6, 0xebbc081e, "",
         "This situation cannot be set up right now."},
        {kVYRMissionNone, nullptr, 0x0bbc06b6, 0xebbc081e, "", "There is no situation to show."},
    };
    for (const auto& p : pages)
    {
        // A new manager per row keeps the state of one row out of the next. The background has to
        // be set again, because SetUp did that for the fixture's manager only.
        cKWRefPtr<cVYRCitySituationManager> other(new cVYRCitySituationManager());
        other->Init();
        other->SetPopupBackground(0xf0, 0xe0, 0xd0);
        if (p.state == kVYRMissionFailed)
        {
            ASSERT_TRUE(other->SelectSituation(&situation, &car, false));
            other->StartMission();
            // An automata event that carries the mission's own car and the value 2 counts as its
            // loss, which fails the running mission without waiting for the time limit.
            cKWRefPtr<cKWMessage> fading(new cKWMessage(kVYRMessageAutomataEvent));
            fading->SetDataPointer(1, static_cast<cIVYRAutomaton*>(&car));
            fading->SetData2(2);
            other->DoMessage(fading);
        }
        // Without an automaton the selection is refused, and that refusal is what leaves the
        // manager in the state not set up.
        if (p.state == kVYRMissionNotSetUp)
            EXPECT_FALSE(other->SelectSituation(&situation, nullptr, true));
        const sVYRSituationPopupPage page = other->BuildPopupPage(p.situation, nullptr);
        // The row without a situation also expects the state not set up, so its kVYRMissionNone
        // serves to pick the expectation and is not compared as a state.
        EXPECT_EQ(other->GetMissionState(), p.state == kVYRMissionNone ? kVYRMissionNotSetUp
                                                                       : p.state);
        EXPECT_EQ(page.html, PopupPage(kArtaHeader, p.header, kArtaBody, p.body)) << p.state;
        EXPECT_EQ(page.layoutInstance, p.layout) << p.state;
        EXPECT_EQ(page.windowId, p.window) << p.state;
        other->Shutdown();
    }
    (void)target;
}

// Checks how point sizes become HTML sizes: 9 gives 2, 12 gives 3, 18 gives 4, and 40 gives 9.
TEST_F(CitySituationPopup, FontStylesGiveFaceSizeAndBoldOrTheDefaults)
{
    const struct
    {
        sVYRSituationFontStyle header;
        bool withHeader;
        sVYRSituationFontStyle body;
        bool withBody;
        std::string headerFont;
        std::string bodyFont;
        bool headerBold;
    } cases[] = {
        {{"Serif", 12, false}, true, {}, false, "<FONT FACE=\"Serif\" SIZE=3>", kArtaBody, false},
        {{"Serif", 18, true}, true, {"Sans", 9, false}, true, "<FONT FACE=\"Serif\" SIZE=4>",
         "<FONT FACE=\"Sans\" SIZE=2>", true},
        {{}, false, {"Sans", 40, false}, true, kArtaHeader, "<FONT FACE=\"Sans\" SIZE=9>", false},
    };
    cTestSituation& situation = Situation(0x142);
    situation.message = cPXString("Go");
    for (const auto& c : cases)
    {
        // A null pointer brings the default back. The rows share one manager, so the third one,
        // with no header style, also proves that the bold Serif of the second is gone.
        manager->SetFontStyle(true, c.withHeader ? &c.header : nullptr);
        manager->SetFontStyle(false, c.withBody ? &c.body : nullptr);
        // Bold is not part of the font tag; it wraps the title itself, inside the tag.
        const std::string header = c.headerBold ? "<B>Title</B>" : "Title";
        EXPECT_EQ(manager->BuildPopupPage(&situation, nullptr).html,
                  PopupPage(c.headerFont, header, c.bodyFont,
                            "Go<BR>Will you take the wheel?&nbsp;<BR>&nbsp;<BR>"))
            << c.header.points;
    }
}

TEST_F(CitySituationPopup, ClosingTheOutcomeDismissesTheMission)
{
    cTestSituation& situation = Situation(0x143);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(104.0f, 100.0f);
    Start(situation, car);
    Tick(1000.0f);
    Deliver();
    ASSERT_TRUE(manager->IsPopupOpen());
    // Drops the messages of the mission's start and end, so that the count below sees only what
    // closing causes.
    seen.clear();
    EXPECT_TRUE(Press(sVYRSituationPopupEvent::kClose));
    EXPECT_FALSE(manager->IsPopupOpen());
    Deliver();
    ASSERT_EQ(Count(kVYRMessageCitySituationDismissed), 1u);
    // The cast matters: the message holds the interface pointer, which may differ in address from
    // the pointer to the whole test object.
    EXPECT_EQ(seen.front().object, static_cast<cIVYRCitySituationAdvice*>(&situation));
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionNone);
}

TEST_F(CitySituationPopup, ClosingABriefingDeclinesTheSituation)
{
    manager->SetMaxOffers(1);
    cTestSituation& situation = Situation(0x144);
    // The flag together with a vehicle manager that may create makes the selection spawn a target,
    // although the test places none. That gives the decline something to clean up.
    situation.flags = kVYRMissionAlwaysCreateTarget;
    city->vehicles->creates = true;
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    EXPECT_TRUE(Send(0x8a09fa64, static_cast<cIVYRCitySituationAdvice*>(&situation)));
    ASSERT_EQ(manager->GetOfferCount(), 1u);
    ASSERT_TRUE(manager->SelectOfferedSituation(static_cast<cIVYRAutomaton*>(&car), nullptr));
    ASSERT_EQ(manager->GetCurrentSituation(), &situation);
    Deliver();
    ASSERT_TRUE(manager->IsPopupOpen());
    // The newest vehicle is taken to be the spawned target. Comparing it with the car catches the
    // case where nothing was spawned and the car is still the last one.
    auto* spawned = static_cast<cSituationAutomaton*>(city->vehicles->automata.back().get());
    ASSERT_NE(spawned, &car);
    // A followed link that was not taken works like the close button. Declining has to undo
    // everything the offer brought: the spawned target, the offer, the advisor's entry and the
    // current situation.
    EXPECT_TRUE(Press(0, sVYRSituationPopupEvent::kLinkFollowed, false));
    EXPECT_FALSE(manager->IsPopupOpen());
    EXPECT_TRUE(spawned->dismissed);
    EXPECT_EQ(manager->GetOffers().size(), 0u);
    EXPECT_EQ(manager->GetOfferCount(), 0u);
    EXPECT_EQ(city->advisors.advisor.removed, std::vector<Uint32>{0x144});
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
}

TEST_F(CitySituationPopup, ThePopupAnswersItsOwnEventsAndDrivesTheOfferedAutomaton)
{
    // No pop-up is open while these are sent, so only the kind of event decides. An unknown type
    // and a link already taken are refused, while a command is answered even with the unknown
    // value 9.
    const struct
    {
        Uint32 type;
        Uint32 value;
        bool linkTaken;
        bool answer;
    } events[] = {
        {0xa2bf8ad5, 0, false, true},
        {0xa2bf8ad6, 0, false, true},
        {0x12345678, 1, false, false},
        {sVYRSituationPopupEvent::kLinkFollowed, 0, true, false},
        {sVYRSituationPopupEvent::kCommand, 9, false, true},
    };
    for (const auto& e : events)
        EXPECT_EQ(Press(e.value, e.type, e.linkTaken), e.answer) << std::hex << e.type;

    cTestSituation& situation = Situation(0x145);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(300.0f, 100.0f);
    ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
    Deliver();
    // The selection has already announced itself by now; clearing leaves just the two changes that
    // the answer makes.
    seen.clear();
    EXPECT_TRUE(Press(sVYRSituationPopupEvent::kDrive));
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr);
    // Declined, then driven without a situation.
    ASSERT_EQ(Count(kVYRMessageCitySituationActivationChange), 2u);
    // These are read without a Deliver, so they must have arrived during Press. The last one has a
    // null object and a 1, which is driving with no situation.
    EXPECT_EQ(seen.back().data1, 1u);
    EXPECT_EQ(seen.back().object, nullptr);
    EXPECT_EQ(city->advisors.advisor.removed, std::vector<Uint32>{0x145});
}

// While a briefing asks the player the city's automata stand still, so that the car it names is
// still in the city, where it was, when the answer comes: taking the job or just driving lets
// them go into the countdown, which holds them for its four seconds; declining lets them go at
// once, and so does the outcome's OK.
TEST_F(CitySituationPopup, TheAutomataStandStillWhileThePopupAsksAndGoOnWithTheAnswer)
{
    ShowPopupsModal();
    // Reads the suspension counters, not flags. Comparing them with exactly 1 and 0 also catches a
    // manager that is suspended twice or released once too often.
    const auto held = [this]
    {
        std::vector<int> out;
        for (const auto& m : {city->vehicles, city->aircraft, city->pedestrians, city->boats})
            out.push_back(m->suspended);
        return out;
    };
    const std::vector<int> still(4, 1), moving(4, 0);
    Uint32 answer = 0;
    std::vector<std::vector<int>> whileAsked;
    // Both variables are captured by reference, so the test chooses the next answer by assigning
    // it before Deliver. The counters are read before Press, because the answer itself lets the
    // automata go.
    windows->onModal = [&](cIKWWin*)
    {
        whileAsked.push_back(held());
        Press(answer);
        return 0;
    };
    // A mission's outcome holds them until its OK.
    cTestSituation& reached = Situation(0x160);
    cSituationAutomaton& driven = Car(100.0f, 100.0f);
    Target(104.0f, 100.0f);
    answer = sVYRSituationPopupEvent::kAccept;
    ASSERT_TRUE(manager->SelectSituation(&reached, &driven, true));
    Deliver();
    Tick(16.0f);
    Tick(4000.0f);
    Tick(1000.0f);
    answer = sVYRSituationPopupEvent::kClose;
    // Forgets the briefing's reading, so the single entry expected next belongs to the outcome.
    whileAsked.clear();
    Deliver();
    ASSERT_EQ(whileAsked.size(), 1u);
    EXPECT_EQ(whileAsked[0], still);
    EXPECT_EQ(held(), moving);
    Deliver();
    // Each answer of a briefing.
    const struct
    {
        Uint32 answer;
        bool countdown;
    } answers[] = {{sVYRSituationPopupEvent::kAccept, true},
                   {sVYRSituationPopupEvent::kDrive, true},
                   {sVYRSituationPopupEvent::kClose, false}};
    Uint32 id = 0x150;
    for (const auto& a : answers)
    {
        SCOPED_TRACE(a.answer);
        cTestSituation& situation = Situation(id++);
        cSituationAutomaton& car = Car(100.0f, 100.0f);
        // 200 units away, so the mission cannot succeed and open an outcome while the counters are
        // being checked.
        Target(300.0f, 100.0f);
        answer = a.answer;
        whileAsked.clear();
        ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
        Deliver();
        ASSERT_EQ(whileAsked.size(), 1u);
        EXPECT_EQ(whileAsked[0], still) << "while the briefing asks";
        EXPECT_FALSE(manager->IsPopupOpen());
        EXPECT_EQ(held(), moving) << "the answer lets them go";
        // One short tick is enough to enter the countdown. Accepting and driving suspend the
        // automata again here, while declining starts no countdown and leaves the counters at 0.
        Tick(16.0f);
        EXPECT_EQ(held(), a.countdown ? still : moving) << "the countdown holds them";
        Tick(4000.0f);
        EXPECT_EQ(held(), moving);
        // Ends whatever the answer started, so the next row begins without a mission.
        manager->AbandonMission();
        Deliver();
    }
}

// A pop-up whose run the window manager ends without one of its buttons (Escape, the close
// box) is closed as by its close button: the outcome of a finished mission is dismissed with the
// mission, so that its frame goes, and a briefing is declined.
TEST_F(CitySituationPopup, APopupEndedByEscapeIsClosedAsByItsCloseButton)
{
    ShowPopupsModal();
    // The outcome: the mission taken, delivered, and its pop-up's run ended unanswered.
    Uint32 answer = sVYRSituationPopupEvent::kAccept;
    // An answer of 0 returns from the run without any event, which is what the manager sees when
    // the window is ended by Escape.
    windows->onModal = [&](cIKWWin*)
    {
        if (answer != 0)
            Press(answer);
        return 0;
    };
    cTestSituation& reached = Situation(0x170);
    cSituationAutomaton& driven = Car(100.0f, 100.0f);
    Target(104.0f, 100.0f);
    ASSERT_TRUE(manager->SelectSituation(&reached, &driven, true));
    Deliver();
    Tick(16.0f);
    Tick(4000.0f);
    Tick(1000.0f);
    answer = 0;
    seen.clear();
    Deliver();
    EXPECT_FALSE(manager->IsPopupOpen());
    // The pop-up closed within the previous Deliver; this one carries the dismissal that closing
    // caused.
    Deliver();
    EXPECT_EQ(Count(kVYRMessageCitySituationDismissed), 1u);
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr) << "the finished mission stayed current";
    EXPECT_EQ(manager->GetMissionState(), kVYRMissionNone);
    // A briefing ended unanswered.
    cTestSituation& offered = Situation(0x171);
    cSituationAutomaton& car = Car(100.0f, 100.0f);
    Target(300.0f, 100.0f);
    ASSERT_TRUE(manager->SelectSituation(&offered, &car, true));
    Deliver();
    EXPECT_FALSE(manager->IsPopupOpen());
    EXPECT_EQ(manager->GetCurrentSituation(), nullptr) << "the briefing left its job chosen";
    // Has to be an ASSERT: calling back on an empty vector is undefined, so the test must stop
    // here if nothing was declined.
    ASSERT_FALSE(city->advisors.advisor.removed.empty());
    EXPECT_EQ(city->advisors.advisor.removed.back(), 0x171u) << "the job was not declined";
}

// A pop-up that is shown takes the header and body styles of the window builder, a style the
// builder lacks falling back to the plain ones; without a builder the styles stay as set.
TEST_F(CitySituationPopup, AShownPopupTakesTheWindowBuildersFontStyles)
{
    cPopupFont serif("Serif", 18, true);
    cPopupFont sans("Sans", 9, false);
    const cKWRefPtr<cPopupFonts> fonts(new cPopupFonts());
    ASSERT_TRUE(services.frameWork.AddSystemService(fonts));
    cTestSituation& situation = Situation(0x144);
    const std::string body = "Message<BR>Will you take the wheel?&nbsp;<BR>&nbsp;<BR>";
    // Set before each show, so a page with the plain fonts proves that a style missing from the
    // builder replaced it and was not simply ignored.
    const sVYRSituationFontStyle stale{"Stale", 40, true};
    const struct
    {
        cIKWFont* header;
        cIKWFont* body;
        std::string headerFont, title, bodyFont;
    } cases[] = {
        {&serif, nullptr, "<FONT FACE=\"Serif\" SIZE=4>", "<B>Title</B>", kArtaBody},
        {nullptr, &sans, kArtaHeader, "Title", "<FONT FACE=\"Sans\" SIZE=2>"},
        {nullptr, nullptr, kArtaHeader, "Title", kArtaBody},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.headerFont + c.bodyFont);
        manager->SetFontStyle(true, &stale);
        manager->SetFontStyle(false, &stale);
        fonts->header = c.header;
        fonts->body = c.body;
        // The page is rebuilt at every show, so the fonts changed between the rows take effect
        // although the pop-up before was never closed.
        ASSERT_TRUE(Send(kVYRMessageShowSituationPopup,
                         static_cast<cIVYRCitySituationAdvice*>(&situation)));
        EXPECT_EQ(manager->GetPopupPage().html, PopupPage(c.headerFont, c.title, c.bodyFont, body));
    }
    services.frameWork.RemoveSystemService(fonts);
    manager->SetFontStyle(true, &stale);
    ASSERT_TRUE(
        Send(kVYRMessageShowSituationPopup, static_cast<cIVYRCitySituationAdvice*>(&situation)));
    // With the builder gone the style set by hand survives: 40 points give size 9, and bold opens
    // the title's tag.
    EXPECT_NE(manager->GetPopupPage().html.find("<FONT FACE=\"Stale\" SIZE=9><B>"),
              std::string::npos);
}

// The page's own words are the game's texts where its text files have them, the English ones
// where they lack one or hold an empty one.
TEST_F(CitySituationPopup, ThePagesWordsComeFromTheGamesTexts)
{
    const cKWRefPtr<cKWPersistResourceManager> resources(new cKWPersistResourceManager());
    const cKWRefPtr<cKWTextResourceFactory> factory(new cKWTextResourceFactory());
    const cKWRefPtr<cTestSegment> segment(new cTestSegment(1));
    ASSERT_TRUE(services.frameWork.AddSystemService(resources));
    ASSERT_TRUE(
        resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, factory));
    ASSERT_TRUE(resources->AddSegment(segment));
    // Replaces the question alone. The space and breaks after it still come from the page, and
    // words without a text here stay English.
    segment->Put({kKWTextResourceType, 0x6a231ea4, 0xec34d5ef}, TextBytes("Ready to roll?"));
    segment->Put({kKWTextResourceType, 0x6a231ea4, 0x2c34e0ac}, TextBytes(""));
    cTestSituation& situation = Situation(0x145);
    // 65 seconds give 1:05; the seconds are padded to two digits.
    situation.timeLimit = 65.0f;
    EXPECT_EQ(manager->BuildPopupPage(&situation, nullptr).html,
              PopupPage(kArtaHeader, "Title", kArtaBody,
                        "Message<BR>Ready to roll?&nbsp;<BR>&nbsp;<BR><BR>Time: 1:05"));
    services.frameWork.RemoveSystemService(resources);
}
