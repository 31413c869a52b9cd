#include "advisors/advice/cVYRAdvice.h"
#include "framework/cPXLanguageManager.h"
#include "gameui/common/cVYRWinAdviceList.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "gameui/panels/advice/cVYRAdviceListController.h"
#include "gameui/panels/advice/cVYRAdvicePopupController.h"
#include "advisors/cVYRAdviceHolder.h"
#include "app/VYRAppMessages.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWTickMessageServer.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/AdvisorViewStandIn.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/SoundSystemStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The layout service maps this key to the advice window's data, and AttachAdviceWindow loads the
// window by it; the two uses have to agree.
constexpr Uint32 kAdviceLayout = 0x2a2aed99;
// The line height the ticker font reports. The expected sizes follow from it: a ticker of 3 * 16 =
// 48 pixels, a viewport of 32, and a slide of 16 one-pixel steps.
constexpr Sint32 kTickerLine = 16;

// The window classes of the toolkit, the layouts, the HTML view and the game.
class cAdviceListCOM final : public cAdvisorTestCOM
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The first director that answers wins, and the fixture's own COM object is asked last.
        // The web director is consulted for the HTML window class alone, so a request for another
        // class never reaches it.
        return GetWinModuleDirector()->GetClassObject(classId, iid, out) ||
               KWGetMarkupCOMDirector()->GetClassObject(classId, iid, out) ||
               KWGetWinLayoutCOMDirector()->GetClassObject(classId, iid, out) ||
               (classId == kKWHTMLWindowCID &&
                KWGetWWWWDirector()->GetClassObject(classId, iid, out)) ||
               cAdvisorTestCOM::GetClassObject(classId, iid, out);
    }
};

class cAdviceListSounds final : public cSoundServiceStandInBase
{
public:
    bool PostEventData(Uint32 eventId, Uint32 sound, Uint32, Uint32, Uint32) override
    {
        // Sounds posted under another event id are accepted but not recorded, so a test comparing
        // the whole vector sees event 1 only.
        if (eventId == 1)
            played.push_back(sound);
        return true;
    }
    std::vector<Uint32> played;
};

// The ticker's text style, a fixed line pitch.
class cAdviceTickerFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return kTickerLine; }
};

// Hears messages of the message server and lets a test act on them.
class cAdviceListEar final : public cIKWMessageTarget
{
public:
    // The ear offers no interfaces and its reference counts are constants, because it lives on a
    // test's stack and must not be deleted by a Release. A test therefore has to remove it from
    // the message server before it goes out of scope.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The message is noted before the callback runs, so the record is complete even when the
        // callback changes the list that sent it. Messages without an object in slot 2 are noted
        // with null.
        heard.push_back({message->GetType(), message->GetData(1), message->GetData(2),
                         message->HasObject(2) ? message->GetObject(2) : nullptr});
        if (onMessage)
            onMessage(message);
        return true;
    }
    struct sHeard
    {
        Uint32 type;
        Uint32 word1;
        Uint32 word2;
        // A raw pointer that holds no reference: good for comparing, not for use after the message
        // has been handled.
        cIKWUnknown* object;
    };
    std::vector<sHeard> heard;
    std::function<void(cIKWMessage*)> onMessage;
};

// The advisors' advice records under the program's window manager and window builder, with the
// HTML view and the data set's layout of the advice window.
class AdviceLists : public cAdvisorFixture
{
protected:
    // The COM object is exchanged before the window manager, the builder and the controllers come
    // into being, since the window classes are looked up through it. The font style is in place
    // before a test attaches the controller, which takes the ticker's line height from it.
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        listCom.log = &log;
        KWSetCOM(&listCom);
        MakeSystem();
        VYRSetCachedView3DWin(&view);
        frameWork.AddSystemService(sounds.get());
        frameWork.AddSystemService(languages.get());
        manager = new cTestBaseWinMgr();
        manager->Init();
        // Pop-ups are centred in this area, so their expected positions are worked out from 800 by
        // 600.
        manager->GetMainWindow()->SetArea(0, 0, 800, 600);
        frameWork.AddSystemService(manager.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        builder->SetFontStyle(cVYRAdviceListController::kTickerFontStyle, new cAdviceTickerFont());
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
    }
    // Goes back through SetUp: the controller lets go first, while its windows and the message
    // server still exist, then the windows, then the services in the reverse of the order they
    // were added.
    void TearDown() override
    {
        // Tests of the bare list never attach a controller, hence the check. One test has already
        // shut its controller down, so Shutdown has to bear a second call.
        if (controller)
            controller->Shutdown();
        controller.Reset();
        manager->GetMainWindow()->DestroyAllChildren();
        // Whatever is still posted is handled here, while the manager is initialised and its
        // services are only about to be removed.
        manager->ProcessPostedMessages();
        frameWork.RemoveSystemService(layouts.get());
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(manager.get());
        manager->Shutdown();
        manager.Reset();
        frameWork.RemoveSystemService(languages.get());
        frameWork.RemoveSystemService(sounds.get());
        VYRSetCachedView3DWin(nullptr);
        // The base fixture's COM object has to be back before the base TearDown runs, because
        // listCom belongs to this fixture alone.
        KWSetCOM(&com);
        cAdvisorFixture::TearDown();
    }

    // Advice records of the scripts' list, shown, each with its title.
    struct sAdviceWanted
    {
        const char* title;
        Sint32 priority;
        Sint32 mood;
        // Records share advisor 7 unless a test says otherwise; the test that removes everything
        // of one advisor relies on this default.
        Uint32 advisor = 7;
    };
    // Priority and mood travel through the script, while title, message, advisor and the shown
    // flag are set on the loaded record. For example {"two", 40, 1} as second entry becomes a
    // table with priority 40 and mood 1, is loaded as number 2, and then gets the title "two" and
    // the message "about two". A second call assigns the script's list anew and numbers from 1
    // again, so records of two calls can share a number.
    std::vector<cKWRefPtr<cVYRAdvice>> MakeAdvice(const std::vector<sAdviceWanted>& list)
    {
        std::string chunk = "advices = {";
        for (const sAdviceWanted& wanted : list)
            chunk += "{priority = " + std::to_string(wanted.priority) +
                     ", mood = " + std::to_string(wanted.mood) + ", title = 't', message = 'm'},";
        EXPECT_TRUE(Run(chunk + "}"));
        std::vector<cKWRefPtr<cVYRAdvice>> out;
        for (size_t i = 0; i < list.size(); ++i)
        {
            cKWRefPtr<cVYRAdvice> advice(new cVYRAdvice());
            // Script lists count from one, the vector from zero.
            EXPECT_TRUE(advice->Load(static_cast<Uint32>(i + 1)));
            advice->SetAdvisorID(list[i].advisor);
            // Without this flag the ticker passes an advice over and opening the full list prunes
            // it.
            advice->SetFlags(kAdviceFlagShown, true);
            advice->GetTitle()->FromChar(list[i].title);
            advice->GetMessage()->FromChar((std::string("about ") + list[i].title).c_str());
            out.push_back(advice);
        }
        return out;
    }

    // A list window made by class id through the game's window classes, as a child of the
    // main window with the area.
    cKWRefPtr<IVYRWinAdviceList> MakeList(const KWRect& area)
    {
        cKWRefPtr<IVYRWinAdviceList> list;
        EXPECT_TRUE(GetWindowClassDirector()->GetClassObject(
            kVYRWinAdviceListClassID, kVYRWinAdviceListIID, list.AsPPVoid()));
        // The failed expectation has already marked the test; returning the empty pointer keeps
        // the lines below from using it.
        if (!list)
            return list;
        // Area and parent are set before Init, so the window is initialised at its final size and
        // place in the tree.
        list->GetWindow()->SetAreaRect(area);
        manager->GetMainWindow()->AddChild(list->GetWindow());
        EXPECT_TRUE(list->GetWindow()->Init());
        return list;
    }
    static cVYRWinAdviceList* Window(IVYRWinAdviceList* list)
    {
        // The downcast holds because MakeList and the advice layout put windows of this class
        // behind the interface. It gives access to the rows and the view, which the interface does
        // not offer here.
        return static_cast<cVYRWinAdviceList*>(list->GetWindow());
    }
    static std::string Source(IVYRWinAdviceList* list)
    {
        std::string html;
        // A list without a view gives an empty string, so a test looking for text fails by its
        // expectation instead of on a null pointer.
        if (cIKWHTMLWindow* view = Window(list)->GetHTMLView())
            view->GetSource(html);
        return html;
    }
    // The view follows the link; true when the list let it.
    static bool Follow(IVYRWinAdviceList* list, const char* url)
    {
        // Runs the path of a real click: the view asks the list first, and the answer is what the
        // tests compare. The list must already have its view.
        return Window(list)->GetHTMLView()->FollowLink(cPXString(url));
    }

    // The advice window of the data set's layout with its controller attached.
    cIKWWinGen* AttachAdviceWindow()
    {
        cKWRefPtr<cIKWWinGen> window;
        // A function that returns a value cannot use the ASSERT macros, so failure is noted by
        // EXPECT and told to the caller by a null result, which the tests assert on.
        EXPECT_TRUE(LoadWindowFromLayout(cKWPersistResourceKey(0, 0x96a006b0, kAdviceLayout),
                                         manager->GetMainWindow(),
                                         cVYRAdviceListController::kAdviceWindowID, kKWWinGenIID,
                                         window.AsPPVoid()));
        if (!window)
            return nullptr;
        controller = new cVYRAdviceListController();
        EXPECT_TRUE(controller->Attach(window.get()));
        // The local reference ends here; the window stays alive as a child of the main window, so
        // the pointer is good until TearDown destroys the children.
        return window.get();
    }
    IVYRWinAdviceList* ListOf(Uint32 id)
    {
        cKWRefPtr<IVYRWinAdviceList> list;
        // The answer is null when no window of that id offers the interface. As with the advice
        // window, the tree keeps the list alive after the local reference is gone.
        manager->GetMainWindow()->FindWindowByIDAs(id, kVYRWinAdviceListIID, list.AsPPVoid());
        return list.get();
    }
    cIKWWin* Find(Uint32 id) { return manager->GetMainWindow()->FindWindowByID(id); }
    void Announce(Uint32 type, cIKWUnknown* object)
    {
        // The object goes into slot 2, where the controllers and the ear look for it. Send
        // delivers before it returns, so a test may check a controller's list on the very next
        // line.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject(2, object);
        messages->Send(message.get());
    }
    void Announce(Uint32 type, cVYRAdvice* advice)
    {
        // The conversion goes by way of cIVYRAdvice to name the one cIKWUnknown base that is
        // meant; it is also what makes this call pick the other overload instead of calling
        // itself.
        Announce(type, static_cast<cIKWUnknown*>(static_cast<cIVYRAdvice*>(advice)));
    }
    void Tick()
    {
        // The tick goes straight to the controller instead of coming from its timer, so no test
        // waits three seconds. The timer's period can still be read to see what the controller
        // asked for.
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageAdviceTickerTick);
        controller->DoMessage(message.get());
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> out;
        for (const cKWRefPtr<cIVYRAdvice>& advice : controller->GetItems())
            out.emplace_back(advice->GetTitle()->ToChar());
        return out;
    }
    std::vector<std::string> TickerTitles() const
    {
        std::vector<std::string> out;
        for (Uint32 i = 0; i < 3; ++i)
        {
            // An empty slot shows as "-", which lets a test tell a free line from an advice with
            // an empty title.
            cIVYRAdvice* advice = controller->GetTickerSlot(i);
            out.emplace_back(advice ? advice->GetTitle()->ToChar() : "-");
        }
        return out;
    }

    cAdviceListCOM listCom;
    cAdvisorViewStandIn view;
    cKWRefPtr<cAdviceListSounds> sounds{new cAdviceListSounds()};
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
    cKWRefPtr<cTestBaseWinMgr> manager;
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kAdviceLayout, "city-advice.txt"},
                                {cVYRAdvicePopupController::kLayoutGloomy,
                                 "advice-popup-gloomy.txt"},
                                {cVYRAdvicePopupController::kLayoutCalm,
                                 "advice-popup-calm.txt"}})};
    cKWRefPtr<cVYRAdviceListController> controller;
};

// Fills the text columns of a row that a test does not look at.
const cPXString kNone;

TEST_F(AdviceLists, TheListAnswersItsInterfaceAndItsWindowAndTheViewFillsIt)
{
    const cKWRefPtr<IVYRWinAdviceList> list = MakeList({10, 20, 310, 220});
    ASSERT_TRUE(list);
    cKWRefPtr<cIKWUnknown> same;
    // Asking for id 1 must give the same cIKWUnknown pointer as the list itself, so that two
    // references can be compared for identity.
    EXPECT_TRUE(list->QueryInterface(1, same.AsPPVoid()));
    EXPECT_EQ(same.get(), static_cast<cIKWUnknown*>(list.get()));
    cKWRefPtr<cIKWWin> window;
    EXPECT_TRUE(list->QueryInterface(kKWWinIID, window.AsPPVoid()));
    EXPECT_EQ(window.get(), static_cast<cIKWWin*>(list->GetWindow()));
    void* target = nullptr;
    EXPECT_FALSE(list->QueryInterface(kKWWinMsgTargetIID, &target));
    EXPECT_EQ(target, nullptr) << "a refused id leaves the answer alone";

    cIKWHTMLWindow* view = Window(list.get())->GetHTMLView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->HasOption(kKWHTMLOptionFrame));
    KWRect area;
    view->GetWindow()->GetArea(area);
    // The view's area is relative to the list: (10, 20, 310, 220) is 300 by 200, so the view
    // covers (0, 0, 300, 200). The second area, (5, 5, 105, 45), shrinks it to 100 by 40 without a
    // rebuild.
    EXPECT_EQ(std::vector<Sint32>({area.left, area.top, area.right, area.bottom}),
              std::vector<Sint32>({0, 0, 300, 200}));
    list->GetWindow()->SetArea(5, 5, 105, 45);
    view->GetWindow()->GetArea(area);
    EXPECT_EQ(std::vector<Sint32>({area.left, area.top, area.right, area.bottom}),
              std::vector<Sint32>({0, 0, 100, 40}));
    list->HideVerticalScrollBar();
    EXPECT_FALSE(view->HasOption(kKWHTMLOptionVerticalBar));
}

// Compares the whole document for an empty list and for three kinds of row: closed, open, and
// without a body to open. The title cell takes the view's width less 61, so 300 gives 239 and 40
// gives -21; two side cells of 18 account for 36 of the 61. A background of 0 gives a plain
// colour, another value an image link with the number in hex.
TEST_F(AdviceLists, TheRowsBecomeOneTableOfIconTitleAndCloseCells)
{
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"a", 50, 3}, {"b", 50, 3}, {"c", 50, 3}});
    struct sCase
    {
        Sint32 width;
        Uint32 background;
        bool rows;
        const char* html;
    };
    const sCase cases[] = {
        {300, 0, false,
         "<HTML><HEAD></HEAD><BODY BGCOLOR=\"#dee8e3\"><FONT FACE=\"Arta\" SIZE=3>"
         "<TABLE BORDER=0></TABLE></FONT></BODY></HTML>"},
        {300, 0x14416264, true,
         "<HTML><HEAD></HEAD><BODY BACKGROUND=\"vyr://HTML/46a006b0/14416264\"><FONT FACE=\"Arta\" "
         "SIZE=3><TABLE BORDER=0>"
         "<TR><TD WIDTH=\"18\"><A NAME=\"item0\" HREF=\"vyr://action/toggle?item=0\">c0</A>"
         "</TD><TD WIDTH=\"239\"><A HREF=\"vyr://action/toggle?item=0\"><SPAN "
         "STYLE=\"text-decoration: none\">t0</SPAN></A></TD><TD WIDTH=\"18\"><A NAME=\"item0\" "
         "HREF=\"vyr://action/close?item=0\">x0</A></TD></TR>"
         "<TR><TD WIDTH=\"18\"><A NAME=\"item1\" HREF=\"vyr://action/toggle?item=1\">o1</A>"
         "</TD><TD WIDTH=\"239\"><A HREF=\"vyr://action/toggle?item=1\"><SPAN "
         "STYLE=\"text-decoration: none\">t1</SPAN></A><BR>b1</TD><TD WIDTH=\"18\"><A "
         "NAME=\"item1\" HREF=\"vyr://action/close?item=1\">x1</A></TD></TR>"
         "<TR><TD WIDTH=\"18\">c2</TD><TD WIDTH=\"239\">t2</TD><TD WIDTH=\"18\"><A NAME=\"item2\" "
         "HREF=\"vyr://action/close?item=2\">x2</A></TD></TR>"
         "</TABLE></FONT></BODY></HTML>"},
        // Fewer digits without leading zeros; a view narrower than the side cells keeps the sign.
        {40, 0xabc, false,
         "<HTML><HEAD></HEAD><BODY BACKGROUND=\"vyr://HTML/46a006b0/abc\"><FONT FACE=\"Arta\" "
         "SIZE=3><TABLE BORDER=0></TABLE></FONT></BODY></HTML>"},
    };
    for (const sCase& c : cases)
    {
        const cKWRefPtr<IVYRWinAdviceList> list = MakeList({0, 0, c.width, 100});
        if (c.rows)
            for (Uint32 i = 0; i < 3; ++i)
            {
                const auto text = [i](const char* kind)
                { return cPXString((kind + std::to_string(i)).c_str()); };
                // Row 1 starts open and so shows "o1" and its body "b1"; the others show the
                // closed icon. The flag set for row 2 drops its toggle links and its body but
                // leaves the close link.
                list->AddItem(text("o"), text("c"), text("b"), text("t"), i == 1,
                              advice[i].get(), text("x"), i == 2, 0);
            }
        list->SetBackgroundImage(c.background);
        list->Rebuild(false);
        EXPECT_EQ(Source(list.get()), c.html) << c.width;
        if (c.width == 40)
        {
            // The row is added after the source has been compared, and the HTML is built directly
            // for a width of 40, so the view's own document plays no part in this check.
            list->AddItem(kNone, kNone, kNone, kNone, false, advice[0].get(), kNone, false, 0);
            EXPECT_NE(Window(list.get())->BuildHtml(40).find("<TD WIDTH=\"-21\">"),
                      std::string::npos);
        }
        // The window leaves the tree before the next case makes its own, so one list at a time
        // sits in the main window.
        list->GetWindow()->GetParent()->DestroyChild(list->GetWindow());
    }
}

TEST_F(AdviceLists, AToggleLinkOpensItsRowAndTellsTheAdvisors)
{
    // Advisors and moods differ from row to row, so the two words of the message show which advice
    // was sent.
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"a", 50, 1, 11}, {"b", 50, 5, 12}, {"c", 50, 3, 13}});
    const cKWRefPtr<IVYRWinAdviceList> list = MakeList({0, 0, 300, 100});
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        list->AddItem(cPXString("O"), cPXString("C"), cPXString("B"), cPXString("T"), false,
                      a.get(), cPXString("X"), false, 0);
    list->Rebuild(false);
    // The view itself goes nowhere: only the list's answer counts here.
    Window(list.get())->GetHTMLView()->ClearOption(kKWHTMLOptionLinks);
    cAdviceListEar ear;
    messages->AddNotification(&ear, kMsgAdviceClickedChanged);

    struct sCase
    {
        const char* url;
        Sint32 toggled;
        bool followed;
    };
    // The number is read leniently: blanks before it and text after it are ignored, so "item= 2
    // and more" means row 2. A number outside the rows, one too large to hold, a differently
    // written key or an empty query changes no row, yet the link is still taken and the view does
    // not follow it.
    const sCase cases[] = {
        {"vyr://action/toggle?item=1", 1, false},
        {"vyr://action/toggle?item= 2 and more", 2, false},
        {"vyr://action/toggle?item=7", -1, false},
        {"vyr://action/toggle?item=-1", -1, false},
        {"vyr://action/toggle?item=99999999999999999999", -1, false},
        {"vyr://action/toggle?Item=1", -1, false},
        {"vyr://action/toggle?", -1, false},
        // No "?" after the action: not a toggle link, so the link handler has it, and it does
        // not take it.
        {"vyr://action/toggleitem=1", -1, true},
        {"vyr://elsewhere", -1, true},
    };
    for (const sCase& c : cases)
    {
        sounds->played.clear();
        ear.heard.clear();
        std::vector<bool> before;
        // The rows keep their state from case to case, so each case is measured against a
        // snapshot: after the first one row 1 stays open, and the second must open row 2 without
        // closing it.
        for (const cVYRWinAdviceList::sItem& item : Window(list.get())->GetItems())
            before.push_back(item.isOpen);
        EXPECT_EQ(Follow(list.get(), c.url), c.followed) << c.url;
        // The queue is run before the ear is read, so a message that was posted instead of sent
        // counts as well.
        messages->ProcessQueue(100);
        // One click sound belongs to each followed link, even when the link names no row or is not
        // the list's to handle.
        EXPECT_EQ(sounds->played, std::vector<Uint32>{0x2a5c322b}) << c.url;
        Uint32 i = 0;
        for (const cVYRWinAdviceList::sItem& item : Window(list.get())->GetItems())
        {
            // The inequality of two bools flips the old state for the toggled row and keeps it for
            // the rest: for row 1 in the first case, false != true gives open. With -1 no index
            // matches, so nothing may change.
            EXPECT_EQ(item.isOpen, before[i] != (static_cast<Sint32>(i) == c.toggled))
                << c.url << " row " << i;
            // Read and open agree throughout only because the table never toggles a row twice; a
            // case that closes a row again would need its own expectation.
            EXPECT_EQ(advice[i]->HasFlags(kAdviceFlagRead), item.isOpen) << c.url;
            ++i;
        }
        if (c.toggled < 0)
        {
            EXPECT_TRUE(ear.heard.empty()) << c.url;
            continue;
        }
        ASSERT_EQ(ear.heard.size(), 1u) << c.url;
        EXPECT_EQ(ear.heard[0].word1, advice[c.toggled]->GetAdvisorID());
        EXPECT_EQ(ear.heard[0].word2, static_cast<Uint32>(advice[c.toggled]->GetMood()));
        EXPECT_NE(Source(list.get()).find("</SPAN></A><BR>B</TD>"), std::string::npos)
            << "the row shows open";
    }
    messages->RemoveNotification(&ear, kMsgAdviceClickedChanged);
}

// The owners drop the advice and refill the list while the remove command is being sent; the
// list lets go of the old rows without touching them again.
TEST_F(AdviceLists, ACloseLinkAsksTheOwnersToRemoveTheAdviceAndTheyRefillTheList)
{
    const std::vector<cKWRefPtr<cVYRAdvice>> advice = MakeAdvice({{"a", 50, 1}, {"b", 50, 3}});
    const cKWRefPtr<IVYRWinAdviceList> list = MakeList({0, 0, 300, 100});
    // Plays the part of an owner that rebuilds the list from scratch. It runs inside the close
    // link's own handling, so the rows the list was working on are gone when the message returns.
    const auto fill = [&](std::vector<cVYRAdvice*> rows)
    {
        list->Clear();
        for (cVYRAdvice* a : rows)
            list->AddItem(kNone, kNone, kNone, cPXString(a->GetTitle()->ToChar()), false, a,
                          kNone, false, 0);
        list->Rebuild(true);
    };
    fill({advice[0].get(), advice[1].get()});
    cAdviceListEar owner;
    owner.onMessage = [&](cIKWMessage* message)
    {
        cKWRefPtr<cIVYRAdvice> gone;
        ASSERT_TRUE(message->GetObject(2, kVYRAdviceIID, gone.AsPPVoid()));
        // The refill leaves out the advice named by the message, so with "a" closed only "b" is
        // passed to fill and becomes row 0.
        std::vector<cVYRAdvice*> rest;
        for (const cKWRefPtr<cVYRAdvice>& a : advice)
            if (a.get() != gone.get())
                rest.push_back(a.get());
        fill(rest);
    };
    messages->AddNotification(&owner, kVYRMessageAdviseList_RemoveCommand);
    EXPECT_FALSE(Follow(list.get(), "vyr://action/close?item=0"));
    messages->RemoveNotification(&owner, kVYRMessageAdviseList_RemoveCommand);
    // The message queue has not been run since the link was followed, so having heard the command
    // proves that it was delivered directly.
    ASSERT_EQ(owner.heard.size(), 1u) << "sent at once, not posted";
    EXPECT_EQ(owner.heard[0].word1, kVYRMessageAdviseList_RemoveCommand);
    // The list marks the dismissed advice itself; the owner's callback sets no flag.
    EXPECT_TRUE(advice[0]->HasFlags(kAdviceFlagDismissed));
    EXPECT_FALSE(advice[1]->HasFlags(kAdviceFlagDismissed));
    ASSERT_EQ(Window(list.get())->GetItems().size(), 1u);
    EXPECT_EQ(Window(list.get())->GetItems().front().advice.get(), advice[1].get());
    EXPECT_EQ(Source(list.get()).find(">a<"), std::string::npos);
    EXPECT_NE(Source(list.get()).find(">b<"), std::string::npos);

    // A close link that names no row sends nothing.
    EXPECT_FALSE(Follow(list.get(), "vyr://action/close?item=1"));
    EXPECT_EQ(owner.heard.size(), 1u);
}

TEST_F(AdviceLists, AdviceIsListedByPriorityAndTheSituationsAreLeftOut)
{
    ASSERT_TRUE(AttachAdviceWindow());
    const std::vector<cKWRefPtr<cVYRAdvice>> advice = MakeAdvice(
        {{"low", 40, 3}, {"high", 70, 3}, {"later high", 70, 3}, {"situation", 90, 3}});
    advice[3]->SetFlags(kAdviceFlagSituation, true);
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    // Announcing "low" a second time must not list it twice. The expected order also shows that of
    // two advices with priority 70 the later one goes first, and that the situation is missing in
    // spite of its 90.
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[0].get());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"later high", "high", "low"}));

    // A removed advice stays until it is pruned; the remove command takes it at once.
    Announce(kVYRMessageAdvisors_AdviceRemoved, advice[1].get());
    EXPECT_EQ(Titles().size(), 3u);
    Announce(kVYRMessageAdviseList_RemoveCommand, advice[2].get());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"high", "low"}));

    // Everything of one advisor goes when that advisor lets all of its advice go.
    const std::vector<cKWRefPtr<cVYRAdvice>> others =
        MakeAdvice({{"other", 60, 3, 8}, {"mine", 55, 3, 9}});
    for (const cKWRefPtr<cVYRAdvice>& a : others)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    cKWRefPtr<cTestAdvisorObject> advisor(new cTestAdvisorObject(nullptr));
    // "high" and "low" carry the default advisor 7, the two new ones 8 and 9, so only the new ones
    // may remain.
    advisor->id = 7;
    Announce(kVYRMessageAdvisors_AdviceRemovedAll, static_cast<cIVYRAdvisor*>(advisor.get()));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"other", "mine"}));
    // The message is right but its object is an advice, which does not answer as an advisor, so
    // nothing may be removed.
    Announce(kVYRMessageAdvisors_AdviceRemovedAll, others[0].get());
    EXPECT_EQ(Titles().size(), 2u) << "an advice is no advisor";

    controller->Shutdown();
    EXPECT_FALSE(controller->IsRegistered());
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[2].get());
    // Shutting down empties the list as well, so the titles listed before it are gone, not just
    // the one announced after.
    EXPECT_TRUE(Titles().empty()) << "a controller that is shut down hears no more";
}

TEST_F(AdviceLists, AttachingSizesTheTickerToThreeLinesAndItsViewportToTwo)
{
    cIKWWinGen* window = AttachAdviceWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(controller->IsRegistered()) << "registered once it is the window's listener";
    // The layout's window stays hidden until Show is called.
    EXPECT_FALSE(window->GetWindow()->IsVisible());
    IVYRWinAdviceList* ticker = ListOf(cVYRAdviceListController::kTickerListID);
    ASSERT_NE(ticker, nullptr);
    ASSERT_NE(ListOf(cVYRAdviceListController::kFullListID), nullptr);
    cIKWHTMLWindow* view = Window(ticker)->GetHTMLView();
    EXPECT_FALSE(view->HasOption(kKWHTMLOptionVerticalBar));
    // The values start at 1 so that zeros can only come from GetMargins.
    Sint32 margins[4] = {1, 1, 1, 1};
    view->GetMargins(margins[0], margins[1], margins[2], margins[3]);
    EXPECT_EQ(std::vector<Sint32>(margins, margins + 4), std::vector<Sint32>({0, 0, 0, 0}));
    EXPECT_EQ(controller->GetLineHeight(), static_cast<Uint32>(kTickerLine));
    const KWRect& area = controller->GetTickerArea();
    EXPECT_EQ(area.bottom - area.top, 3 * kTickerLine);
    // The third line lies below the viewport while the ticker rests; sliding up by one line brings
    // it into sight.
    EXPECT_EQ(Find(cVYRAdviceListController::kViewportID)->GetHeight(), 2 * kTickerLine);
    // The buttons report to the advice window, where the controller listens, so a click sent to
    // that window reaches the controller.
    for (Uint32 button : {cVYRAdviceListController::kToggleButtonA,
                          cVYRAdviceListController::kToggleButtonB,
                          cVYRAdviceListController::kCloseButtonID})
        EXPECT_EQ(Find(button)->GetNotifyTarget(), window->GetWindow()) << std::hex << button;
    EXPECT_TRUE(controller->Attach(window)) << "a second attach changes nothing";

    controller->Show();
    EXPECT_TRUE(window->GetWindow()->IsVisible());
    controller->Hide();
    EXPECT_FALSE(window->GetWindow()->IsVisible());
}

// The ticker rests three seconds, slides up one line a pixel every 40 ms, and refills.
TEST_F(AdviceLists, TheTickerSlidesOneLineUpAPixelAtATimeAfterEachRest)
{
    ASSERT_TRUE(AttachAdviceWindow());
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"one", 50, 3}, {"two", 40, 1}, {"three", 30, 5}, {"four", 20, 0}});
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    IVYRWinAdviceList* ticker = ListOf(cVYRAdviceListController::kTickerListID);
    const Sint32 top = controller->GetTickerArea().top;
    // Counts how far the list stands above its resting place, so a slide upward gives growing
    // positive numbers.
    const auto offset = [&] { return top - ticker->GetWindow()->GetTop(); };

    // Each rest fills the next free line; while a line is free nothing shifts, so the next
    // tick moves the whole line at once.
    for (const std::vector<std::string>& shown :
         {std::vector<std::string>{"one", "-", "-"}, {"one", "two", "-"},
          {"one", "two", "three"}})
    {
        // The first tick of a round fills a line and puts the list back to offset 0, the second
        // moves it up 16 pixels. After "one" and "two" the third round shows all three, and only
        // then does the fine slide begin.
        Tick();
        EXPECT_EQ(TickerTitles(), shown);
        EXPECT_EQ(offset(), 0);
        EXPECT_EQ(controller->GetTimer().GetPeriod(), 3000u);
        Tick();
        EXPECT_EQ(offset(), kTickerLine);
        EXPECT_EQ(controller->GetScrollStep(), 0u);
    }
    // Full: the lines move up and the next advice comes in at the bottom, then the list slides.
    Tick();
    // With no free line, "one" leaves at the top and "four" enters at the bottom.
    EXPECT_EQ(TickerTitles(), (std::vector<std::string>{"two", "three", "four"}));
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(controller->GetTimer().GetPeriod(), 3000u);
    std::vector<Sint32> offsets;
    std::vector<Uint32> periods;
    for (Sint32 i = 0; i < kTickerLine; ++i)
    {
        Tick();
        offsets.push_back(offset());
        periods.push_back(controller->GetTimer().GetPeriod());
    }
    std::vector<Sint32> slide;
    for (Sint32 i = 1; i <= kTickerLine; ++i)
        slide.push_back(i);
    // Sixteen ticks must give the offsets 1, 2, up to 16, without a skipped or repeated pixel.
    EXPECT_EQ(offsets, slide);
    EXPECT_EQ(periods.front(), 40u);
    EXPECT_EQ(periods.back(), 3000u) << "a full line up rests again";
    EXPECT_EQ(controller->GetScrollStep(), 0u);
    Tick();
    // After the last advice the ticker starts over at the head of the list, so "one" follows
    // "four".
    EXPECT_EQ(TickerTitles(), (std::vector<std::string>{"three", "four", "one"}));

    const std::string html = Source(ticker);
    EXPECT_NE(html.find("vyr://HTML/46a006b0/14416265"), std::string::npos);
    // Mood chooses the colour: "three" has mood 5 and stands still, "four" has mood 0 and blinks.
    EXPECT_NE(html.find("<FONT COLOR=\"#095a22\" FACE=\"StocletITC TT\" SIZE=3><B>three</B>"
                        "</FONT>"),
              std::string::npos);
    EXPECT_NE(html.find("<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=3><B>four"
                        "</B></FONT></BLINK>"),
              std::string::npos);
}

TEST_F(AdviceLists, OnlyUrgentAdviceIsTickedWhileThereIsSome)
{
    ASSERT_TRUE(AttachAdviceWindow());
    // "fire" differs in both priority and mood, but mood 0 alone does not make an advice urgent:
    // in the slide test one of priority 20 shares the ticker with calmer ones.
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"calm", 20, 3}, {"fire", 80, 0}, {"quiet", 20, 3}});
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    for (int i = 0; i < 6; ++i)
    {
        // Six ticks are three rounds of filling and moving. The single urgent advice is not
        // repeated in the free lines, and the calm ones do not fill them.
        Tick();
        EXPECT_EQ(TickerTitles(), (std::vector<std::string>{"fire", "-", "-"})) << i;
    }
    // Once the urgent advice is no longer shown, the calm ones take their turn.
    advice[1]->SetFlags(kAdviceFlagShown, false);
    // Finishes a slide that may be under way, so that the next tick is one that fills a line.
    while (controller->GetScrollStep() != 0)
        Tick();
    Tick();
    // "fire" keeps the line it already has even though it is no longer shown; "quiet" takes the
    // next free one.
    EXPECT_EQ(TickerTitles(), (std::vector<std::string>{"fire", "quiet", "-"}))
        << "of equal priority the later one is listed first";
}

TEST_F(AdviceLists, TickerTitlesAreSmallerInLanguageFifteen)
{
    const std::vector<cKWRefPtr<cVYRAdvice>> advice = MakeAdvice({{"Fire", 50, 0}, {"Park", 50, 6}});
    struct sCase
    {
        Uint32 language;
        cIVYRAdvice* advice;
        const char* line;
    };
    // Only the size depends on the language: 2 for language 15, 3 for the others tried here. Mood
    // 0 blinks in both sizes, and a null advice gives an empty title in the same colour as mood 6.
    const sCase cases[] = {
        {1, advice[0].get(),
         "<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=3><B>Fire</B></FONT></BLINK>"},
        {15, advice[0].get(),
         "<BLINK><FONT COLOR=\"#f70a0b\" FACE=\"StocletITC TT\" SIZE=2><B>Fire</B></FONT></BLINK>"},
        {15, advice[1].get(),
         "<FONT COLOR=\"#3f4967\" FACE=\"StocletITC TT\" SIZE=2><B>Park</B></FONT>"},
        {14, nullptr, "<FONT COLOR=\"#3f4967\" FACE=\"StocletITC TT\" SIZE=3><B></B></FONT>"},
    };
    for (const sCase& c : cases)
    {
        languages->SetCurrentLanguage(c.language);
        EXPECT_STREQ(cVYRAdviceListController::TickerLine(c.advice).c_str(), c.line)
            << c.language;
    }
}

TEST_F(AdviceLists, TheButtonsOpenAndCloseTheFullListWhoseAlarmsDoNotBlink)
{
    cIKWWinGen* window = AttachAdviceWindow();
    ASSERT_TRUE(window);
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"Fire", 90, 0}, {"Gone", 50, 3}, {"Hello", 10, 7}});
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    // "Gone" is hidden after it was listed, so it is still among the items until the panel opens.
    advice[1]->SetFlags(kAdviceFlagShown, false);
    controller->Show();
    cIKWWin* panel = Find(cVYRAdviceListController::kExpandedPanelID);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->IsVisible());
    // Sends the notification a button would send on a click, with the button's id as the third
    // value.
    const auto press = [&](Uint32 id)
    { window->GetWindow()->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0}); };

    press(cVYRAdviceListController::kToggleButtonA);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_TRUE(controller->IsExpanded());
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Fire", "Hello"})) << "opening prunes";
    const std::string html = Source(ListOf(cVYRAdviceListController::kFullListID));
    // The title cell of 251 follows the list's rule of width less 61, so the layout's full list is
    // 312 wide. A change to its width there changes this text too.
    EXPECT_NE(html.find("<IMG SRC=\"vyr://HTML/46a006b0/14416251\"></A></TD><TD WIDTH=\"251\">"
                        "<A HREF=\"vyr://action/toggle?item=0\"><SPAN STYLE=\"text-decoration: "
                        "none\"><FONT COLOR=\"#b00000\" FACE=\"StocletITC TT\" SIZE=3><B>Fire</B>"
                        "</FONT></SPAN></A></TD><TD WIDTH=\"18\"><A NAME=\"item0\" "
                        "HREF=\"vyr://action/close?item=0\"><IMG "
                        "SRC=\"vyr://HTML/46a006b0/14416253\">"),
              std::string::npos)
        << html;
    // The same mood 0 that blinks in the ticker gets only another colour here.
    EXPECT_EQ(html.find("BLINK"), std::string::npos);
    EXPECT_NE(html.find("BACKGROUND=\"vyr://HTML/46a006b0/14416264\""), std::string::npos);
    EXPECT_NE(html.find("<IMG SRC=\"vyr://HTML/46a006b0/14416258\"></A></TD>"), std::string::npos)
        << "a title-only advice shows its first picture";

    // Both toggle buttons flip one shared state: what A opened, B closes and then opens again.
    press(cVYRAdviceListController::kToggleButtonB);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_FALSE(controller->IsExpanded());
    press(cVYRAdviceListController::kToggleButtonB);
    EXPECT_TRUE(panel->IsVisible());
    press(cVYRAdviceListController::kCloseButtonID);
    EXPECT_FALSE(panel->IsVisible());
    press(cVYRAdviceListController::kCloseButtonID);
    EXPECT_FALSE(panel->IsVisible()) << "the close button hides it in any case";
    EXPECT_FALSE(controller->IsExpanded());
}

// The application's switches for pop-ups, with its city; it notes the modal runs.
class cPopupApp final : public cAdvisorTestApp
{
public:
    cVYRPreferences* GetPreferences() override { return &preferences; }
    bool GetPopupModalDialogsFlag() const override { return popups; }
    cIVYRCity* GetCity() const override { return city; }
    // Beginnings and ends go into one vector, so a test sees that the first pop-up's modal run
    // ended before the second began.
    void BeginModalWindow(cIKWWin*, bool) override { runs.emplace_back("begin"); }
    void EndModalWindow(cIKWWin*) override { runs.emplace_back("end"); }
    cVYRPreferences preferences;
    bool popups = true;
    cIVYRCity* city = nullptr;
    std::vector<std::string> runs;
};

// A title style of the window builder.
class cPopupFont final : public cCountedFontStandIn
{
public:
    cPopupFont(const char* face, Uint32 points, Uint32 style)
        : mFace(face), mPoints(points), mStyle(style)
    {
    }
    void GetFamilyName(cIKWString& out) override { out.FromChar(mFace); }
    Uint32 GetSize() override { return mPoints; }
    Uint32 GetStyle() override { return mStyle; }

private:
    // The font keeps the pointer and not a copy, so the name must outlive it; a string literal
    // does.
    const char* mFace;
    Uint32 mPoints;
    Uint32 mStyle;
};

// The pop-up controller under a city, with the data set's pop-up layouts; the window manager's
// modal loop is the test's, which looks at the pop-up and presses its button.
class AdvicePopups : public AdviceLists
{
protected:
    void SetUp() override
    {
        AdviceLists::SetUp();
        frameWork.AddSystemService(ticks.get());
        popupApp.state = app.state;
        popupApp.city = &city;
        // CacheAppServices has to follow the change of application, or code that uses the cached
        // services would still see the earlier one. TearDown makes the same pair of calls on the
        // way back.
        KWSetApplication(static_cast<cIVYRApp*>(&popupApp));
        CacheAppServices();
        SetVYRCity(&city);
        popups = new cVYRAdvicePopupController();
        ASSERT_TRUE(popups->Register());
        messages->ProcessQueue(100);
        // Called where the manager would otherwise wait for the user. It notes the state of the
        // open pop-up and then has to cause its closing, by the button with id 5 unless a test
        // supplies its own press.
        manager->modalLoop = [this](cIKWWin* key)
        {
            sShown shown;
            cKWRefPtr<cIKWHTMLWindow> html;
            key->FindWindowByIDAs(2, kKWHTMLWindowIID, html.AsPPVoid());
            if (html)
                html->GetSource(shown.html);
            shown.height = key->GetHeight();
            shown.textHeight = html ? html->GetWindow()->GetHeight() : 0;
            shown.buttonTop = key->FindWindowByID(5)->GetTop();
            shown.left = key->GetLeft();
            shown.top = key->GetTop();
            cVYRAdviceHolder* face = popups->GetFace();
            shown.faceActive = face && face->IsActive();
            // The value 99 stands for a missing face, so a lost face fails the mood comparison
            // instead of passing as mood 0.
            shown.faceMood = face ? face->GetMood() : 99;
            shown.pending = popups->GetPendingCount();
            // The record is stored before the press, so a press function can tell from the size of
            // seen which pop-up it is handling.
            seen.push_back(shown);
            if (press)
                press(key);
            else
                key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 5, 0});
            return 0;
        };
    }
    void TearDown() override
    {
        // The loop captures the fixture, so it is taken away first. Unregister must bear a second
        // call, since one test has already made it.
        manager->modalLoop = nullptr;
        popups->Unregister();
        popups.Reset();
        ClearVYRCity(&city);
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        frameWork.RemoveSystemService(ticks.get());
        AdviceLists::TearDown();
    }
    void Drain()
    {
        // Handling one queue may put work into the other, and closing a pop-up makes way for the
        // next, so several rounds run instead of one.
        for (int i = 0; i < 5; ++i)
        {
            messages->ProcessQueue(100);
            manager->ProcessPostedMessages();
        }
    }
    struct sShown
    {
        std::string html;
        Sint32 height = 0;
        Sint32 textHeight = 0;
        Sint32 buttonTop = 0;
        Sint32 left = 0;
        Sint32 top = 0;
        bool faceActive = false;
        Uint32 faceMood = 0;
        size_t pending = 0;
    };

    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cPopupApp popupApp;
    cStartCity city;
    cKWRefPtr<cVYRAdvicePopupController> popups;
    std::vector<sShown> seen;
    // Left empty, the modal loop clicks the pop-up's button itself.
    std::function<void(cIKWWin*)> press;
};

TEST_F(AdvicePopups, ImportantAdviceComesUpOneAfterTheOtherColouredByItsMood)
{
    builder->SetFontStyle(cVYRAdvicePopupController::kHeaderStyle, new cPopupFont("Serif", 16, 1));
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"Fire!", 120, 2}, {"Parks", 100, 3}, {"Trifle", 60, 3}});
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[0].get());
    // All three wait, "Trifle" with priority 60 included: the threshold is applied when an
    // advice's turn comes, not when it is queued.
    EXPECT_EQ(popups->GetPendingCount(), 3u) << "one already queued is not queued twice";
    // Flag 0x4000 is set as long as an advice waits, and is what the later checks expect to be
    // cleared.
    EXPECT_TRUE(advice[0]->HasFlags(0x4000));
    Drain();

    ASSERT_EQ(seen.size(), 2u) << "below the advisors' threshold of 100 nothing comes up";
    // The gloomy layout's text control is filled with (238, 222, 214).
    EXPECT_EQ(seen[0].html,
              "<HTML><HEAD></HEAD><BODY TEXT=\"#723939\" BGCOLOR=\"#eeded6\" LINK=\"#ff0000\"><P>"
              "<FONT FACE=\"Serif\" SIZE=4><B>Fire!</B></FONT></P><P><FONT FACE=\"Arta\" SIZE=3>"
              "about Fire!</FONT></P></BODY></HTML>");
    EXPECT_NE(seen[1].html.find("<BODY TEXT=\"#394472\" BGCOLOR=\"#dce2f0\" LINK=\"#0000ff\">"),
              std::string::npos)
        << seen[1].html;
    // The advice on display is no longer counted, so 2 are left during the first pop-up and 1, the
    // unimportant one, during the second.
    EXPECT_EQ(seen[0].pending, 2u) << "the second waits for the first to close";
    EXPECT_EQ(seen[1].pending, 1u);
    for (const sShown& shown : seen)
    {
        // The pop-up is 360 wide, which puts its left edge at 220.
        EXPECT_EQ(shown.left, (800 - 360) / 2);
        EXPECT_EQ(shown.top, (600 - shown.height) / 2);
        EXPECT_TRUE(shown.faceActive);
    }
    EXPECT_EQ(seen[0].faceMood, 2u);
    EXPECT_EQ(seen[1].faceMood, 3u);
    EXPECT_EQ(popupApp.runs, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    EXPECT_EQ(popups->GetFace(), nullptr) << "the face goes with its pop-up";
    // The flag also goes from "Trifle", which was taken off the queue without being shown.
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        EXPECT_FALSE(a->HasFlags(0x4000)) << a->GetTitle()->ToChar();
    EXPECT_EQ(popups->GetPendingCount(), 0u);
    EXPECT_EQ(Find(cVYRAdvicePopupController::kWindowID), nullptr) << "each pop-up is destroyed";

    // The font sizes of the styles: points times four plus eight, over eighteen.
    for (const auto& [points, size] : {std::pair{12u, 3u}, {14u, 3u}, {16u, 4u}, {36u, 8u}})
        EXPECT_EQ(cVYRAdvicePopupController::HtmlSize(points), size) << points;
}

TEST_F(AdvicePopups, NothingComesUpWhilePopUpsAreOffAndSituationsNeverQueue)
{
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"Off", 150, 1}, {"Situation", 150, 1}});
    advice[1]->SetFlags(kAdviceFlagSituation, true);
    popupApp.preferences.SetOption4(false);
    for (const cKWRefPtr<cVYRAdvice>& a : advice)
        Announce(kVYRMessageAdvisors_AdviceAdded, a.get());
    // The preference does not keep "Off" out of the queue; it only decides what happens when its
    // turn comes. The situation never gets in.
    EXPECT_EQ(popups->GetPendingCount(), 1u);
    Drain();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(advice[0]->HasFlags(0x4000)) << "dropped, not kept queued";

    // A city shutting down forgets what waits.
    popupApp.preferences.SetOption4(true);
    popupApp.popups = false;
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[0].get());
    // The queue is not drained here, so the advice is still waiting when the city shuts down.
    EXPECT_EQ(popups->GetPendingCount(), 1u);
    Announce(kVYRMessagePreCityShutdown, static_cast<cIKWUnknown*>(nullptr));
    EXPECT_EQ(popups->GetPendingCount(), 0u);
    EXPECT_FALSE(advice[0]->HasFlags(0x4000)) << "what was let go may be queued again";
    // Nor does a controller that no longer listens keep any.
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[0].get());
    EXPECT_EQ(popups->GetPendingCount(), 1u);
    // Unregistering clears the flag along with the queue; otherwise the advice would look queued
    // and could not be queued again.
    popups->Unregister();
    EXPECT_EQ(popups->GetPendingCount(), 0u);
    EXPECT_FALSE(advice[0]->HasFlags(0x4000));
}

TEST_F(AdvicePopups, ALongMessageGrowsThePopUpUpToItsTallestAndALinkClosesIt)
{
    const std::vector<cKWRefPtr<cVYRAdvice>> advice =
        MakeAdvice({{"Tall", 200, 4}, {"Short", 200, 4}});
    // A picture 600 high needs more room than the tallest pop-up has, so the growth must stop at
    // the limit.
    advice[0]->GetMessage()->FromChar("<IMG SRC=\"tall.png\" WIDTH=10 HEIGHT=600 ALIGN=TOP>");
    advice[1]->GetMessage()->FromChar("<A HREF=\"vyr://nowhere\">more</A>");
    std::vector<std::string> links;
    // The function refers to this test's locals. That is sound because the modal loop alone calls
    // it, and TearDown removes that loop before anything else.
    press = [&](cIKWWin* key)
    {
        // The first record in seen is the tall pop-up, closed by its button; the second is closed
        // by its link.
        if (seen.size() == 1)
            key->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, 5, 0});
        else
        {
            cKWRefPtr<cIKWHTMLWindow> html;
            key->FindWindowByIDAs(2, kKWHTMLWindowIID, html.AsPPVoid());
            // Keeps the view from really going to the address while it still reports whether it
            // was let.
            html->ClearOption(kKWHTMLOptionLinks);
            links.push_back(html->FollowLink(cPXString("vyr://nowhere")) ? "followed" : "kept");
        }
    };
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[0].get());
    Announce(kVYRMessageAdvisors_AdviceAdded, advice[1].get());
    Drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].height, 450) << "grown from 200, and no further";
    // The pop-up grows by 450 - 200 = 250, and the text control and the button take up the same
    // amount: 128 becomes 378 high, and the button moves from 160 down to 410.
    EXPECT_EQ(seen[0].textHeight, 128 + 250);
    EXPECT_EQ(seen[0].buttonTop, 160 + 250);
    EXPECT_EQ(seen[1].height, 200) << "a short message leaves the layout's height";
    // The link handler does not take this link, so the view may follow it; the pop-up closes.
    EXPECT_EQ(links, std::vector<std::string>{"followed"});
    EXPECT_EQ(Find(cVYRAdvicePopupController::kWindowID), nullptr);
}

} // namespace
