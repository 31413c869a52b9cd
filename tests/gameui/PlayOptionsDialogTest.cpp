// The play options dialog built from the data set's layouts under the real window manager, over
// the application's settings record and the message server; the modal run is the test's.

#include "framework/KWServiceLookups.h"
#include "framework/cKWCOM.h"
#include "resdb/cKWPersistResourceKey.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/region/RegionFixture.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/window/cIKWWin.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRPreferences.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWMessageServer.h"
#include "gameui/panels/dialogs/cVYROptionsDialog.h"
#include "gameui/panels/dialogs/cVYRRegionDialogs.h"
#include "gameui/panels/dialogs/cVYRRegionScreenDialogs.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/www/cKWWWWDirector.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Counts its saves; a city is open when the test gives one.
class cOptionsApp final : public cFakeApp
{
public:
    // The count lets a test tell one save from several and from none. Returning true reports
    // success, so a run here does not exercise a failed save.
    bool SavePreferences() override
    {
        ++saves;
        return true;
    }
    cIVYRCity* GetCity() const override { return city; }
    bool GetPopupModalDialogsFlag() const override { return true; }
    int saves = 0;
    cIVYRCity* city = nullptr;
};

// A test scripts a dialog run by setting onFrame for the outer dialog and onNestedFrame for one
// opened from within it. The callbacks stay set until they are assigned again and often capture
// locals by reference, so a test that runs several dialogs sets them anew before each run.
class PlayOptionsDialog : public WinMgrServiceFixture
{
protected:
    // The base fixture goes first because manager and frameWork are used right after it. The
    // message server is registered and initialised before targets are added, and CacheAppServices
    // comes after the application and the services are in place, so that the cache is filled from
    // this fixture's objects.
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(messages.get());
        messages->Init();
        // The target is subscribed to these two types alone, so tests can compare its whole list:
        // a further announcement of either type makes the comparison fail.
        for (Uint32 type : {kVYRMessagePreferencesChanged, kVYRMessageRescanRegions})
            messages->AddTarget(announced.get(), type);
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        frameWork.AddSystemService(layouts.get());
        // A fatal failure here leaves SetUp before the application and the modal loop are set.
        // Google Test then skips the test body but still calls TearDown.
        ASSERT_TRUE(layouts->parser->Init());
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        manager->modalLoop = [this](cIKWWin* key)
        {
            // The old value of depth decides: the outer run sees 0 and is not nested, and a run
            // started from its callback sees 1 and is. The count is taken back at the end, so the
            // next outer run starts from 0 again.
            const bool nested = depth++ > 0;
            // An end message left over from an earlier run must not end this one. A nested run
            // clears the same list.
            manager->inputs.clear();
            Sint32 result = kKWModalResultQuit;
            // A dialog that nobody ends leaves after five frames with kKWModalResultQuit instead
            // of hanging the test. The loop also goes on when a dialog ends with that very value,
            // so a callback may be called again after it has closed the dialog.
            for (int frame = 0; frame < 5 && result == kKWModalResultQuit; ++frame)
            {
                // An empty std::function throws when called, hence the test first; a frame without
                // a callback just processes messages.
                if (nested ? onNestedFrame : onFrame)
                    (nested ? onNestedFrame : onFrame)(key);
                manager->ProcessPostedMessages();
                // The second word must be this run's window, so the end of a nested page cannot
                // end the options under it. The third word is the result, cut to 32 bits and read
                // as signed: 0xffffffff becomes -1. With several matches the last one counts.
                for (const auto& input : manager->inputs)
                    if (input[0] == kKWWinMsgEndModal && input[1] == Word(key))
                        result = Sint32(Uint32(input[2]));
            }
            --depth;
            return result;
        };
    }
    // Teardown undoes SetUp roughly backwards, with the cache cleared before the objects behind it
    // go. The application and COM pointers are global while app and com are members of the
    // fixture, so both are reset here, before the fixture is destroyed.
    void TearDown() override
    {
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(layouts.get());
        KWSetCOM(comBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        WinMgrServiceFixture::TearDown();
    }

    // Goes through the button's own click notification and then processes the posted messages, so
    // the effects have happened on return. If the click opens a modal dialog, that whole nested
    // run takes place inside this call. A missing button fails the test but returns from this
    // helper alone; the caller carries on.
    void Click(cIKWWin* dialog, Uint32 id)
    {
        auto* button = dynamic_cast<KWWinBtn*>(dialog->FindWindowByID(id));
        ASSERT_NE(button, nullptr) << std::hex << id;
        button->NotifyClick();
        manager->ProcessPostedMessages();
    }
    // A box that is missing reads as unchecked, so it takes a case with the setting on to show
    // that the box exists.
    static bool Checked(cIKWWin* dialog, Uint32 id)
    {
        cKWRefPtr<cIKWWinBtn> box;
        return dialog->FindWindowByIDAs(id, kKWWinBtnIID, box.AsPPVoid()) && box->IsChecked();
    }
    // Sets the state through the button interface, without the click notification that Click
    // sends.
    static void SetChecked(cIKWWin* dialog, Uint32 id, bool on)
    {
        cKWRefPtr<cIKWWinBtn> box;
        ASSERT_TRUE(dialog->FindWindowByIDAs(id, kKWWinBtnIID, box.AsPPVoid()));
        box->SetChecked(on);
    }
    // Reads the window's own flag; a window that is not there counts as not visible.
    static bool Visible(cIKWWin* dialog, Uint32 id)
    {
        cIKWWin* window = dialog->FindWindowByID(id);
        return window && window->GetFlag(kKWWinFlagVisible);
    }
    // The order is shared with SetOptions and kVYROptionsCheckIDs, tool tips last. The tests
    // compare these arrays element by element, so the three must change together.
    std::array<bool, 5> Options() const
    {
        const cVYRPreferences& p = app.preferences;
        return {p.GetOption1(), p.GetOption2(), p.GetOption3(), p.GetOption4(),
                p.GetExpandedToolTips()};
    }
    void SetOptions(const std::array<bool, 5>& on)
    {
        cVYRPreferences& p = app.preferences;
        p.SetOption1(on[0]);
        p.SetOption2(on[1]);
        p.SetOption3(on[2]);
        p.SetOption4(on[3]);
        p.SetExpandedToolTips(on[4]);
    }
    // What was announced once the queue is through.
    std::vector<Uint32> Announced()
    {
        // Queued messages are delivered here. A test that wants to prove a message was sent at
        // once reads announced->types without calling this. The list is not emptied, so tests with
        // several cases clear it themselves.
        messages->ProcessQueue(100);
        return announced->types;
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cTestTarget> announced{new cTestTarget()};
    // Requests for class objects are passed on to the WWW director, which is looked up at each
    // call and not when the fixture is built.
    cToolkitTestCOM com{nullptr, [](Uint32 c, Uint32 i, void** o)
                        { return KWGetWWWWDirector()->GetClassObject(c, i, o); }};
    cIKWCOM* comBefore = nullptr;
    // Maps layout keys to the text files they are read from. A dialog opened by a test needs its
    // layout here, or a script put in by the test itself.
    cKWRefPtr<cDataLayoutService> layouts{
        new cDataLayoutService({{kVYROptionsDialogLayout, "play-options.txt"},
                                {kVYROptionsTextLayout, "play-options-text.txt"},
                                {kVYRMessageDialogLayout, "dialog-message.txt"},
                                {kVYRQuestionDialogLayout, "dialog-question.txt"},
                                {kVYRConfirmDialogLayout, "region-confirm-dialog.txt"}})};
    cOptionsApp app;
    std::function<void(cIKWWin*)> onFrame;
    std::function<void(cIKWWin*)> onNestedFrame;
    int depth = 0;
};

} // namespace

// The boxes show the settings as they stand; OK writes each box back, announces the change once
// and saves once; Cancel after changing boxes leaves the settings alone and says nothing. The
// dialog covers its parent, shows the options pane, and is gone after either.
TEST_F(PlayOptionsDialog, OKKeepsTheBoxesAndCancelChangesNothing)
{
    // The callback flips the first and the last box in each case. With OK, {false, false, true,
    // false, false} therefore becomes {true, false, true, false, true}; with Cancel, after equals
    // before. The saves field is also the number of announcements expected.
    const struct
    {
        const char* name;
        Uint32 button;
        std::array<bool, 5> before;
        std::array<bool, 5> after;
        int saves;
    } cases[] = {
        {"ok",
         kVYROptionsOKID,
         {true, true, true, true, true},
         {false, true, true, true, false},
         1},
        {"ok from off",
         kVYROptionsOKID,
         {false, false, true, false, false},
         {true, false, true, false, true},
         1},
        {"cancel",
         kVYROptionsCancelID,
         {true, false, true, true, true},
         {true, false, true, true, true},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetOptions(c.before);
        app.saves = 0;
        announced->types.clear();
        std::array<bool, 5> shown{};
        // Both panes start at the opposite of what is expected, so the checks fail if the callback
        // was not run.
        bool paneB = false;
        bool paneA = true;
        Sint32 width = 0;
        onFrame = [&](cIKWWin* dialog)
        {
            // The boxes are read before any is flipped, so shown holds what the dialog opened
            // with.
            for (Uint32 i = 0; i < 5; ++i)
                shown[i] = Checked(dialog, kVYROptionsCheckIDs[i]);
            paneA = Visible(dialog, kVYROptionsPaneAID);
            paneB = Visible(dialog, kVYROptionsPaneBID);
            width = dialog->GetWidth();
            // Boxes 1 and 5 flipped.
            SetChecked(dialog, kVYROptionsCheckIDs[0], !shown[0]);
            SetChecked(dialog, kVYROptionsCheckIDs[4], !shown[4]);
            Click(dialog, c.button);
        };
        VYRRunPlayOptionsDialog();
        EXPECT_EQ(shown, c.before);
        EXPECT_TRUE(paneB);
        EXPECT_FALSE(paneA);
        EXPECT_EQ(width, 800) << "as wide as its parent";
        EXPECT_EQ(Options(), c.after);
        EXPECT_EQ(app.saves, c.saves);
        EXPECT_EQ(Announced(), c.saves ? std::vector<Uint32>{kVYRMessagePreferencesChanged}
                                       : std::vector<Uint32>{});
        EXPECT_FALSE(cVYROptionsDialog::IsOpen());
        EXPECT_EQ(manager->GetMainWindow()->FindWindowByID(kVYROptionsDialogID), nullptr);
    }
}

// Outside a city the regions pane opens and the options pane comes back; inside one the regions
// button is disabled. The rescan asks the nation to look again at once and closes the dialog.
TEST_F(PlayOptionsDialog, TheRegionsPaneIsOnlyForTheRegionScreenAndRescans)
{
    // Declared outside the loop because app keeps a bare pointer to it. That pointer is cleared at
    // the end, since app outlives this local.
    cRegionTestCity city;
    for (bool inCity : {false, true})
    {
        SCOPED_TRACE(inCity);
        app.city = inCity ? &city : nullptr;
        bool enabled = !inCity;
        std::vector<std::pair<bool, bool>> panes;
        onFrame = [&](cIKWWin* dialog)
        {
            enabled = dialog->FindWindowByID(kVYROptionsPaneAButtonID)->IsEnabled();
            if (inCity)
            {
                // With the regions button disabled there is nothing more to try inside a city, and
                // Cancel ends the run.
                Click(dialog, kVYROptionsCancelID);
                return;
            }
            Click(dialog, kVYROptionsPaneAButtonID);
            // Pairs of regions pane and options pane, taken after each switch. The whole list is
            // compared afterwards, so a second frame, which would add two more pairs, would be
            // noticed too.
            panes.emplace_back(Visible(dialog, kVYROptionsPaneAID),
                               Visible(dialog, kVYROptionsPaneBID));
            Click(dialog, kVYROptionsPaneBButtonID);
            panes.emplace_back(Visible(dialog, kVYROptionsPaneAID),
                               Visible(dialog, kVYROptionsPaneBID));
            Click(dialog, kVYROptionsPaneAButtonID);
            Click(dialog, kVYROptionsRescanID);
            // The message server's queue has not been processed at this point, so a message that
            // was merely queued would be missing from the list.
            EXPECT_EQ(announced->types, std::vector<Uint32>{kVYRMessageRescanRegions})
                << "sent at once";
        };
        VYRRunPlayOptionsDialog();
        EXPECT_EQ(enabled, !inCity);
        if (!inCity)
            EXPECT_EQ(panes, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
        EXPECT_FALSE(cVYROptionsDialog::IsOpen());
        EXPECT_EQ(app.saves, 0);
        announced->types.clear();
    }
    app.city = nullptr;
}

// While a dialog is open a second one loads nothing; a click on any other control of the
// dialog is taken without effect, and nothing from another window or a hidden dialog is.
TEST_F(PlayOptionsDialog, OneDialogAtATimeAndOtherClicksAreSwallowed)
{
    // Opened directly instead of through the modal run, so the test can hand messages to
    // OnWinMessage itself. The reference pointers keep both objects alive after Close.
    const cKWRefPtr<cVYROptionsDialog> first(new cVYROptionsDialog());
    first->Open(0);
    cIKWWin* window = first->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(cVYROptionsDialog::IsOpen());
    const cKWRefPtr<cVYROptionsDialog> second(new cVYROptionsDialog());
    second->Open(0);
    EXPECT_EQ(second->GetWindow(), nullptr);
    const KWWinMsg otherClick{kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYROptionsCheckIDs[2], 0};
    EXPECT_TRUE(first->OnWinMessage(window, otherClick));
    // Carries the OK button's id but another notification code. It is taken, yet must not act as
    // OK; the open dialog and the zero saves checked below prove that.
    EXPECT_TRUE(first->OnWinMessage(window, {kKWWinMsgNotify, 0x12345, kVYROptionsOKID, 0}))
        << "not a click";
    EXPECT_FALSE(first->OnWinMessage(manager->GetMainWindow(),
                                     {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYROptionsOKID, 0}));
    // The same OK click from the dialog's own window is refused once the window is hidden.
    window->SetFlag(kKWWinFlagVisible, false);
    EXPECT_FALSE(
        first->OnWinMessage(window, {kKWWinMsgNotify, kKWWinBtnMsgClicked, kVYROptionsOKID, 0}));
    EXPECT_TRUE(cVYROptionsDialog::IsOpen());
    EXPECT_EQ(app.saves, 0);
    first->Close();
    EXPECT_FALSE(cVYROptionsDialog::IsOpen());
    // A refused Open leaves the object usable: the same second dialog loads its window now.
    second->Open(0);
    EXPECT_NE(second->GetWindow(), nullptr) << "once the first is closed";
    second->Close();
}

// The About button shows the information text as HTML in a page of its own over the dialog,
// in place of the page's placeholder; its Close button ends it and the dialog stays open.
TEST_F(PlayOptionsDialog, TheInformationPageShowsTheTextAsHTML)
{
    // Replaces the file's layout for this test so that the numbers are known. Child areas are
    // relative to the page: the page stands at (100,100), yet the text is expected at left 12, not
    // 112.
    layouts->scripts[kVYROptionsTextLayout] =
        "<LEGACY clsid=KWWinGen id=0x0a592004 area=(100,100,500,400) winflag_visible=yes>\n"
        "<CHILDREN>\n"
        "<LEGACY clsid=KWWinText id=0x0a5d0e13 area=(12,12,388,250) caption=\"\">\n"
        "<LEGACY clsid=KWWinBtn id=0xea59207d area=(300,260,388,290) caption=\"Close\">\n"
        "</CHILDREN>\n";
    // The starting values are those of a page that did not appear, so the checks after the run
    // fail if the nested callback was not called.
    bool placeholder = true;
    cIKWWin* html = nullptr;
    KWRect area{};
    bool dialogOpenMeanwhile = false;
    onNestedFrame = [&](cIKWWin* page)
    {
        placeholder = page->FindWindowByID(kVYROptionsTextPlaceholderID) != nullptr;
        cKWRefPtr<cIKWHTMLWindow> text;
        // The child arrives as a pointer to the interface asked for, not as a window, hence the
        // cast to cIKWHTMLWindow before GetWindow. The area is copied while the page is up; after
        // the run the pointer is just compared with null.
        page->EnumChildren(
            kKWHTMLWindowIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                *static_cast<cIKWWin**>(context) = static_cast<cIKWHTMLWindow*>(child)->GetWindow();
                return false;
            },
            &html);
        if (html)
            area = {html->GetLeft(), html->GetTop(), html->GetRight(), html->GetBottom()};
        dialogOpenMeanwhile = cVYROptionsDialog::IsOpen();
        Click(page, kVYROptionsTextCloseID);
    };
    bool stillOpen = false;
    onFrame = [&](cIKWWin* dialog)
    {
        // Returns once the page's nested run is over, so stillOpen tells whether the dialog
        // survived the closing of the page.
        Click(dialog, kVYROptionsInfoID);
        stillOpen = cVYROptionsDialog::IsOpen() && dialog->IsVisible();
        Click(dialog, kVYROptionsCancelID);
    };
    VYRRunPlayOptionsDialog();
    EXPECT_FALSE(placeholder) << "the placeholder gives way";
    ASSERT_NE(html, nullptr) << "an HTML window in the page";
    EXPECT_EQ(area.left, 12);
    EXPECT_EQ(area.top, 12);
    EXPECT_EQ(area.right, 388);
    EXPECT_EQ(area.bottom, 250);
    EXPECT_TRUE(dialogOpenMeanwhile);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(manager->GetMainWindow()->FindWindowByID(kVYROptionsTextDialogID), nullptr);
}

// Escape on any modal dialog of the screen takes it down, however its caller ends the run: each
// is gone once its run returns, and the information page is gone while the options it stands
// over still run.
TEST_F(PlayOptionsDialog, EscapeTakesEachModalDialogDown)
{
    // The key goes to the manager and not to a chosen window, so finding the dialog that should
    // get it is part of the test.
    const auto escape = [this]
    {
        manager->HandleKeyInput({kKWWinMsgKeyDown, 0x1b, 0, 0});
        manager->ProcessPostedMessages();
    };
    bool pageGoneUnderTheOptions = false;
    const struct
    {
        const char* name;
        Uint32 id;
        std::function<void()> run;
    } cases[] = {
        {"the play options", kVYROptionsDialogID, [] { VYRRunPlayOptionsDialog(); }},
        {"the information page over them", kVYROptionsTextDialogID,
         [&]
         {
             // The run can call this callback again if the dialog ends with kKWModalResultQuit.
             // The flag keeps a later frame from opening the page a second time.
             bool first = true;
             onNestedFrame = [&](cIKWWin*) { escape(); };
             onFrame = [&](cIKWWin* dialog)
             {
                 if (!first)
                     return;
                 first = false;
                 Click(dialog, kVYROptionsInfoID);
                 // Checked between the two Escapes: the first has taken down the page, and a modal
                 // depth of 1 means that the options' run alone is left.
                 pageGoneUnderTheOptions =
                     !manager->GetMainWindow()->FindWindowByID(kVYROptionsTextDialogID) &&
                     manager->GetModalDepth() == 1;
                 escape();
             };
             VYRRunPlayOptionsDialog();
         }},
        {"a message", kVYRMessageDialogID,
         [] { ShowMessageDialog(cPXString("Caption"), cPXString("Message")); }},
        {"a question", kVYRQuestionDialogID,
         [] { ShowConfirmDialog(cPXString("Caption"), cPXString("Question"), nullptr, nullptr); }},
        {"the region's confirmation", kVYRConfirmDialogID,
         [this] { VYRRegionScreenDialogs().RunConfirmDialog(manager->GetMainWindow()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before run is called, so that the information page's case can put its own callbacks
        // in their place.
        onFrame = [&](cIKWWin*) { escape(); };
        onNestedFrame = nullptr;
        c.run();
        EXPECT_EQ(manager->GetMainWindow()->FindWindowByID(c.id), nullptr) << "still standing";
        EXPECT_EQ(manager->GetModalDepth(), 0);
        EXPECT_FALSE(cVYROptionsDialog::IsOpen());
    }
    EXPECT_TRUE(pageGoneUnderTheOptions);
}
