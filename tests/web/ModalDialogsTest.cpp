#include "tests/ui/WinMgrSupport.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRAnimationTickManager.h"
#include "app/cVYRWindowPositionStore.h"
#include "gameui/VYRGameDialogs.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gameui/panels/dialogs/cVYRRegionScreenDialogs.h"
#include "simulation/driver/cVYRSimulator.h"
#include "tests/city/FakeApp.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinText.h"
#include "ui/window/KWWinGen.h"
#include "util/cPXString.h"
#include "web/dialogs/VYRModalDialogs.h"
#include "web/dialogs/cVYRQuestionDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// An application whose pop-up switch and window positions the test holds.
class cDialogsApp final : public cFakeAppBase
{
public:
    bool GetPopupModalDialogsFlag() const override { return popups; }
    // Hands out the address of the member below, which stays the same when a test assigns a new
    // store over it to forget the saved positions.
    cVYRWindowPositionStore* GetWindowPositionStore() override { return &positions; }

    bool popups = true;
    cVYRWindowPositionStore positions;
};

// Ids for dialogs run by layout and id alone. The button ids must not be 0, because
// VYRRunModalDialog returns 0 when it shows nothing and a press has to be told apart from that.
constexpr Uint32 kPlainLayout = 0x7e570001;
constexpr Uint32 kPlainDialog = 0x7e570002;
constexpr Uint32 kPlainButtons[] = {0x7e570010, 0x7e570011, 0x7e570012};

// The real generic window, texts and buttons under the real window manager, handed out by the
// layout stand-in as a layout would build them. The modal loop runs the frames the test gives
// it, delivering what the windows posted, until a result for the run is posted.
class ModalDialogs : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(layouts.get());
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        // A frame first lets the test act, then delivers the posted messages, and only then looks
        // for a result, so a click made in onFrame can end the run in the same frame.
        manager->modalLoop = [this](cIKWWin* key)
        {
            running = key;
            // Five frames bound a run in which nothing is pressed; it then returns kNone, which
            // must match no button.
            for (int frame = 0; frame < 5; ++frame)
            {
                if (onFrame)
                    onFrame(key);
                manager->ProcessPostedMessages();
                const Sint32 result = PostedModalResult(kNone);
                if (result != kNone)
                    return result;
            }
            return kNone;
        };
    }
    void TearDown() override
    {
        // The offered windows were built on this manager, so they are let go while the fixture
        // still has it.
        layouts->windows.clear();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(layouts.get());
        WinMgrServiceFixture::TearDown();
    }

    // A dialog of the size, with a text or a button for each id, offered under the layout.
    KWWinGen* Dialog(Uint32 layout, Uint32 id, Sint32 width, Sint32 height,
                     const std::vector<Uint32>& texts, const std::vector<Uint32>& buttons)
    {
        cKWRefPtr<KWWinGen> dialog(new KWWinGen(manager.get(), manager->GetKeyboardState()));
        dialog->SetID(id);
        dialog->SetArea(0, 0, width, height);
        // Children are stacked from the top, texts 20 apart and then buttons 24 apart: the
        // question's two texts start at 0 and 20, its buttons at 40 and 64.
        Sint32 top = 0;
        for (Uint32 textId : texts)
        {
            cKWRefPtr<KWWinText> text(new KWWinText(manager.get(), manager->GetKeyboardState()));
            text->SetID(textId);
            text->SetArea(4, top, 200, top + 16);
            text->SetCaption(cPXString("layout text"));
            dialog->AddChild(text.get());
            top += 20;
        }
        for (Uint32 buttonId : buttons)
        {
            cKWRefPtr<KWWinBtn> button(new KWWinBtn(manager.get(), manager->GetKeyboardState()));
            button->SetID(buttonId);
            button->SetArea(4, top, 80, top + 20);
            button->SetCaption(cPXString("layout label"));
            dialog->AddChild(button.get());
            top += 24;
        }
        // The local reference ends with the function, so the raw pointer returned relies on this
        // entry. A second call with the same layout and id replaces it.
        layouts->windows[{layout, id}] = static_cast<cIKWWin*>(dialog.get());
        return dialog.get();
    }
    KWWinGen* Question()
    {
        return Dialog(kVYRQuestionDialogLayout, kVYRQuestionDialogID, 300, 200,
                      {kVYRQuestionDialogCaptionID, kVYRQuestionDialogTextID},
                      {kVYRQuestionDialogYesID, kVYRQuestionDialogNoID});
    }
    // Presses the button of the running dialog on the first frame.
    void PressOnFirstFrame(Uint32 buttonId)
    {
        // The flag lives inside the closure, so a copy of onFrame taken before the press carries
        // its own unpressed flag. The tests build on this: they copy the function, put a wrapper
        // in onFrame and call the copy from it.
        onFrame = [buttonId, pressed = false](cIKWWin* key) mutable
        {
            if (pressed)
                return;
            pressed = true;
            auto* button = dynamic_cast<KWWinBtn*>(key->FindWindowByID(buttonId));
            ASSERT_NE(button, nullptr);
            button->NotifyClick();
        };
    }
    static std::string Caption(cIKWWin* dialog, Uint32 id)
    {
        // A missing child gives a text that no test expects, so the comparison fails readably
        // where a null pointer would crash. The caption is copied, since the tests compare it
        // after the run.
        cIKWWin* child = dialog->FindWindowByID(id);
        return child ? child->GetCaption().ToChar() : "(none)";
    }

    // Means no result yet. It has to differ from 0 and from the button ids, or a real result would
    // be taken for an unfinished run.
    static constexpr Sint32 kNone = -1000;
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cDialogsApp app;
    std::function<void(cIKWWin*)> onFrame;
    // The window last given to the modal loop; still null means that the loop was not entered.
    cIKWWin* running = nullptr;
};

} // namespace

TEST_F(ModalDialogs, TheQuestionAnswersYesOnlyForItsYesButton)
{
    const struct
    {
        const char* name;
        Sint32 press; // 0: no button, the run ends otherwise
        bool answer;
    } cases[] = {
        {"yes", Sint32(kVYRQuestionDialogYesID), true},
        {"no", Sint32(kVYRQuestionDialogNoID), false},
        {"no button", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties what the manager recorded in earlier cases, so that an old result cannot end
        // this run.
        manager->inputs.clear();
        KWWinGen* dialog = Question();
        if (c.press)
            PressOnFirstFrame(Uint32(c.press));
        else
            onFrame = nullptr;
        std::string caption, message, yes, no;
        // Empty in the "no button" case: the loop then runs out of frames, and the kNone it
        // returns has to count as a no.
        const auto fill = onFrame;
        onFrame = [&](cIKWWin* key)
        {
            caption = Caption(key, kVYRQuestionDialogCaptionID);
            message = Caption(key, kVYRQuestionDialogTextID);
            yes = Caption(key, kVYRQuestionDialogYesID);
            no = Caption(key, kVYRQuestionDialogNoID);
            if (fill)
                fill(key);
        };
        const cPXString yesLabel("Leave");
        EXPECT_EQ(ShowConfirmDialog(cPXString("The city"), cPXString("Leave it?"), &yesLabel,
                                    nullptr),
                  c.answer);
        EXPECT_EQ(running, static_cast<cIKWWin*>(dialog));
        EXPECT_EQ(caption, "The city");
        EXPECT_EQ(message, "Leave it?");
        EXPECT_EQ(yes, "Leave");
        EXPECT_EQ(no, "layout label") << "a label not given keeps the layout's";
        cKWRefPtr<cIKWWinGen> gen;
        ASSERT_TRUE(dialog->QueryInterface(kKWWinGenIID, gen.AsPPVoid()));
        EXPECT_EQ(gen->GetMsgHandler(), nullptr) << "the handler goes with the run";
        EXPECT_FALSE(manager->GetMainWindow()->IsChild(dialog)) << "the dialog is taken down";
    }
}

// The services' question is the same dialog.
TEST_F(ModalDialogs, TheServicesQuestionIsTheQuestionDialog)
{
    Question();
    PressOnFirstFrame(kVYRQuestionDialogYesID);
    EXPECT_TRUE(VYRGetQuestionDialog()->ShowConfirmDialog(cPXString("c"), cPXString("m"), nullptr,
                                                          nullptr));
}

// The screens' question, through the dialogs the game installs for them, is the question dialog
// with its caption, its message and the yes button's label in their places.
TEST_F(ModalDialogs, TheScreensQuestionPutsItsTextsInTheirPlaces)
{
    Question();
    PressOnFirstFrame(kVYRQuestionDialogYesID);
    const auto press = onFrame;
    std::string caption, message, yes;
    onFrame = [&](cIKWWin* key)
    {
        caption = Caption(key, kVYRQuestionDialogCaptionID);
        message = Caption(key, kVYRQuestionDialogTextID);
        yes = Caption(key, kVYRQuestionDialogYesID);
        press(key);
    };
    const cPXString replace("Replace");
    EXPECT_TRUE(VYRRegionScreenDialogs().ShowConfirmDialog(
        cPXString("Place a city"), cPXString("A city stands here."), &replace, nullptr));
    EXPECT_EQ(caption, "Place a city");
    EXPECT_EQ(message, "A city stands here.");
    EXPECT_EQ(yes, "Replace");
}

TEST_F(ModalDialogs, AnyButtonEndsALayoutDialogWithItsId)
{
    for (const Uint32 id : kPlainButtons)
    {
        SCOPED_TRACE(id);
        manager->inputs.clear();
        Dialog(kPlainLayout, kPlainDialog, 300, 200, {},
               std::vector<Uint32>(std::begin(kPlainButtons), std::end(kPlainButtons)));
        PressOnFirstFrame(id);
        EXPECT_EQ(VYRRunModalDialog(kPlainLayout, kPlainDialog), id);
        // The requests pile up over the cases, so the last one belongs to this run.
        ASSERT_FALSE(layouts->requests.empty());
        const cKWPersistResourceKey& key = layouts->requests.back().key;
        EXPECT_EQ(key.type, 0u);
        EXPECT_EQ(key.group, kVYRDialogLayoutGroup);
        EXPECT_EQ(layouts->requests.back().parent, manager->GetMainWindow());
    }
}

TEST_F(ModalDialogs, NothingIsShownWithPopupsOffOrWithoutTheLayout)
{
    Question();
    Dialog(kPlainLayout, kPlainDialog, 300, 200, {}, {kPlainButtons[0]});
    // Ready to end a run if one began. The modal loop alone sets running, so the null at the end
    // shows that none of these calls entered it.
    PressOnFirstFrame(kPlainButtons[0]);
    app.popups = false;
    EXPECT_FALSE(ShowConfirmDialog(cPXString("c"), cPXString("m"), nullptr, nullptr));
    EXPECT_EQ(VYRRunModalDialog(kPlainLayout, kPlainDialog), 0u);
    ShowMessageDialog(cPXString("c"), cPXString("m"));
    EXPECT_TRUE(layouts->requests.empty()) << "no layout is even built";
    app.popups = true;
    EXPECT_EQ(VYRRunModalDialog(kPlainLayout, 0x7e57ffff), 0u) << "a window the layout lacks";
    EXPECT_EQ(running, nullptr);
}

// 300 x 200 over 800 x 600 stands at (250, 133); a later run comes back where the last one
// left it, unless less than 8 pixels of it would show inside the main window.
TEST_F(ModalDialogs, ADialogIsCentredThenComesBackWhereItWasLeft)
{
    const struct
    {
        const char* name;
        // Where the first run leaves the dialog. At x = 793 only 800 - 793 = 7 columns would show,
        // at x = -293 only 300 - 293 = 7, and at y = 593 only 7 rows, so the later run falls back
        // to (8, 8) on both axes, even if just one was out of range. At (792, 592) exactly 8 show
        // each way and the place is kept.
        Sint32 leftAtX, leftAtY;
        Sint32 backX, backY;
    } cases[] = {
        {"inside", 100, 50, 100, 50},
        {"right edge", 793, 50, 8, 8},
        {"left edge", -293, 50, 8, 8},
        {"bottom edge", 10, 593, 8, 8},
        {"just inside", 792, 592, 792, 592},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh store has no place for the dialog, so the first run has to centre it.
        app.positions = cVYRWindowPositionStore();
        Sint32 x = 0, y = 0;
        Dialog(kPlainLayout, kPlainDialog, 300, 200, {}, {kPlainButtons[0]});
        PressOnFirstFrame(kPlainButtons[0]);
        const auto press = onFrame;
        onFrame = [&](cIKWWin* key)
        {
            x = key->GetLeft();
            y = key->GetTop();
            // Moved before the press, because the place to remember is the one the dialog has when
            // the run ends.
            key->MoveTo(c.leftAtX, c.leftAtY);
            press(key);
        };
        manager->inputs.clear();
        EXPECT_EQ(VYRRunModalDialog(kPlainLayout, kPlainDialog), kPlainButtons[0]);
        // Half of the 800 - 300 = 500 spare columns, but a third of the 600 - 200 = 400 spare
        // rows, rounded down.
        EXPECT_EQ(x, 250);
        EXPECT_EQ(y, 133);
        // A new window with its corner at (0, 0), so the place it comes up at cannot be left over
        // from the first window.
        Dialog(kPlainLayout, kPlainDialog, 300, 200, {}, {kPlainButtons[0]});
        PressOnFirstFrame(kPlainButtons[0]);
        const auto again = onFrame;
        onFrame = [&](cIKWWin* key)
        {
            x = key->GetLeft();
            y = key->GetTop();
            again(key);
        };
        manager->inputs.clear();
        EXPECT_EQ(VYRRunModalDialog(kPlainLayout, kPlainDialog), kPlainButtons[0]);
        EXPECT_EQ(x, c.backX);
        EXPECT_EQ(y, c.backY);
    }
}

TEST_F(ModalDialogs, TheFocusGoesBackUnlessItsWindowWentMeanwhile)
{
    for (const bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed ? "destroyed" : "kept");
        // Held by the main window alone, so that its destruction takes it.
        cIKWWin* field = nullptr;
        {
            cKWRefPtr<cHookWin> made(new cHookWin(manager.get(), &log, "field"));
            made->SetArea(0, 0, 50, 20);
            manager->GetMainWindow()->AddChild(made.get());
            field = made.get();
        }
        manager->SetFocus(field);
        Question();
        PressOnFirstFrame(kVYRQuestionDialogNoID);
        const auto press = onFrame;
        onFrame = [&](cIKWWin* key)
        {
            // The dialog takes the focus first; otherwise the field would simply still have it,
            // and the check after the run would prove nothing.
            manager->SetFocus(key);
            if (destroyed)
            {
                // From here on field points to a window that is gone; it is compared as an address
                // and not followed.
                manager->DestroyWindow(field);
                ASSERT_FALSE(manager->IsWindow(field));
            }
            press(key);
        };
        manager->inputs.clear();
        EXPECT_FALSE(ShowConfirmDialog(cPXString("c"), cPXString("m"), nullptr, nullptr));
        if (destroyed)
            EXPECT_NE(manager->GetFocus(), field);
        else
            EXPECT_EQ(manager->GetFocus(), field);
    }
}

// While a dialog is up the simulation and the city view hold, and the animation ticks go on;
// the end of the run lets both go again, whichever way it ended. A simulation the player had
// paused stays paused.
TEST_F(ModalDialogs, ADialogHoldsTheSimulationAndTheViewButNotTheAnimation)
{
    const cKWRefPtr<cVYRSimulator> simulator(new cVYRSimulator());
    const cKWRefPtr<cVYRAnimationTickManager> ticks(new cVYRAnimationTickManager());
    ASSERT_TRUE(frameWork.AddSystemService(simulator.get()));
    ASSERT_TRUE(frameWork.AddSystemService(ticks.get()));
    const cKWRefPtr<cVYRView3DWin> view(
        new cVYRView3DWin(manager.get(), manager->GetKeyboardState()));
    ASSERT_EQ(cVYRView3DWin::GetCurrent(), view.get());
    const struct
    {
        const char* name;
        Uint32 press; // 0: the run ends without a button
        bool pausedBefore;
    } cases[] = {
        {"a button", kVYRQuestionDialogYesID, false},
        {"no button", 0, false},
        {"paused by the player", kVYRQuestionDialogNoID, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->inputs.clear();
        if (c.pausedBefore)
            simulator->Pause();
        Question();
        if (c.press)
            PressOnFirstFrame(c.press);
        else
            onFrame = nullptr;
        const auto press = onFrame;
        // The starting values are the opposite of what is expected, so a run that does not reach
        // onFrame fails the checks.
        bool simulationHeld = false, viewHeld = false, ticksHeld = true;
        onFrame = [&](cIKWWin* key)
        {
            simulationHeld = simulator->IsPaused();
            viewHeld = view->IsSuspended();
            ticksHeld = ticks->IsPaused();
            if (press)
                press(key);
        };
        ShowConfirmDialog(cPXString("c"), cPXString("m"), nullptr, nullptr);
        EXPECT_TRUE(simulationHeld);
        EXPECT_TRUE(viewHeld);
        EXPECT_FALSE(ticksHeld);
        EXPECT_EQ(simulator->IsPaused(), c.pausedBefore);
        EXPECT_FALSE(view->IsSuspended());
        EXPECT_FALSE(ticks->IsPaused());
        // Undoes the pause made for this case, since the last part expects a running simulation
        // once its dialog is down.
        if (c.pausedBefore)
            simulator->Unpause();
    }
    // The layout's own dialog runs in the same hold.
    Dialog(kPlainLayout, kPlainDialog, 300, 200, {}, {kPlainButtons[0]});
    PressOnFirstFrame(kPlainButtons[0]);
    const auto press = onFrame;
    bool held = false;
    onFrame = [&](cIKWWin* key)
    {
        held = simulator->IsPaused() && view->IsSuspended() && !ticks->IsPaused();
        press(key);
    };
    manager->inputs.clear();
    EXPECT_EQ(VYRRunModalDialog(kPlainLayout, kPlainDialog), kPlainButtons[0]);
    EXPECT_TRUE(held);
    EXPECT_FALSE(simulator->IsPaused());
    // Taken out before the local references go, in the reverse order of adding.
    frameWork.RemoveSystemService(ticks.get());
    frameWork.RemoveSystemService(simulator.get());
}
