/*
 * Runs dialog frames through initialisation, dragging, notifications, control creation and
 * drawing. The first fixture wires a local framework with a test window manager, a display and the
 * real builder. Clicks of child buttons are posted to the manager's queue, and a test has to
 * deliver them before the dialog reacts by calling the note callback or ending the modal run. The
 * second fixture draws a dialog on a small screen and reads pixels back. Both fixtures destroy the
 * dialogs they hold before taking down the world around them.
 */
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/LayoutTestSupport.h"

#include "framework/cKWFrameWork.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/charts/cIKWWinBarGraph.h"
#include "ui/charts/cIKWWinLineGraph.h"
#include "ui/charts/cIKWWinXYGraph.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinDialogFrame.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinDialogFrame.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

cKWRefPtr<cIKWBitmap> DialogImage(Uint32 width, Uint32 height, Uint32 color)
{
    cKWRefPtr<cIKWBitmap> image(new cKWBitmap());
    image->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Clear(color, nullptr);
    return image;
}

// Native colours are 0x00RRGGBB, split back by the pixel format.
class cDialogDisplay final : public cGraphicSystemStandIn
{
public:
    cDialogDisplay() { format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8); }
    // Red 0x12, green 0x34 and blue 0x56 give 0x123456, the value the fill colour checks below
    // look for.
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    }
};

// The notifications a dialog hands on, as "code sender".
bool DialogNoteCallback(Uint32 code, Uint32 sender, void* context)
{
    // The cast is unchecked, so the context has to be the address of a vector of exactly this
    // type, such as the fixture's notes.
    static_cast<std::vector<std::pair<Uint32, Uint32>>*>(context)->emplace_back(code, sender);
    return true;
}

// A framework with a window manager service whose main window holds the dialogs, a display and
// the real window builder.
class DialogFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(windows.get());
        frameWork.AddSystemService(display.get());
        frameWork.AddSystemService(builder.get());
        builder->Init();
        builder->SetImage(kKWDialogFrameImageID, frame.get());
    }
    // Undoes SetUp in reverse. The windows are destroyed while the services are still registered,
    // and the dialogs vector keeps its references until every DestroyWindow call has returned. The
    // global framework pointer is cleared last, because the framework is a member and dies with
    // the fixture.
    void TearDown() override
    {
        for (const cKWRefPtr<KWWinDialogFrame>& dialog : dialogs)
            windows->root->DestroyWindow(dialog.get());
        dialogs.clear();
        builder->Shutdown();
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(display.get());
        frameWork.RemoveSystemService(windows.get());
        KWSetFrameWork(nullptr);
    }
    // A dialog at (100, 100) of 200 by 100 in the main window, initialised when it can be.
    KWWinDialogFrame* Make(Uint32 mode)
    {
        // The vector holds the reference and the caller gets a borrowed pointer, good until
        // TearDown. SetArea takes edges, not sizes, so 100 to 300 is a width of 200.
        dialogs.emplace_back(new KWWinDialogFrame(mode));
        KWWinDialogFrame* dialog = dialogs.back().get();
        dialog->SetArea(100, 100, 300, 200);
        windows->root->AddChild(dialog);
        return dialog;
    }
    cIKWWinDialogFrame* Part(KWWinDialogFrame* dialog) { return dialog->GetDialogInterface(); }
    // Delivers what the dialog's children posted to it.
    void Deliver(KWWinDialogFrame* dialog)
    {
        // The queue is emptied before delivery, so a message posted by a handler lands in the
        // fresh queue and cannot disturb the loop. It then waits for the next Deliver call.
        // Messages for other targets are dropped.
        const auto posted = std::move(windows->posted);
        windows->posted.clear();
        for (const auto& [target, msg] : posted)
        {
            if (target == dialog)
                dialog->DoWinMsg(msg);
        }
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cTestWinMgr> windows{new cTestWinMgr()};
    cKWRefPtr<cDialogDisplay> display{new cDialogDisplay()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
    cKWRefPtr<cIKWBitmap> frame = DialogImage(72, 72, 0x00336699);
    std::vector<cKWRefPtr<KWWinDialogFrame>> dialogs;
    std::vector<std::pair<Uint32, Uint32>> notes;
};

TEST_F(DialogFrame, ModesNeedTheirImageToInitialise)
{
    struct sCase
    {
        Uint32 mode;
        bool withImage;
        bool initialised;
        KWRect margins;
    };
    // Each row gives the mode, whether the builder has a frame image, the expected result of Init
    // and the expected margins. The framed mode reports its margins even when Init fails, so they
    // depend on the mode and not on the image.
    const sCase cases[] = {
        {kKWDialogFrameModeFramed, true, true, {6, 23, 6, 8}},
        {kKWDialogFrameModeFramed, false, false, {6, 23, 6, 8}},
        {kKWDialogFrameModeImage, false, false, {0, 0, 0, 0}},
        {kKWDialogFrameModePlain, false, true, {0, 0, 0, 0}},
    };
    for (const sCase& c : cases)
    {
        // The builder is shared between the rows, so its image is set or removed each time. The
        // last row leaves it without one, which means the image mode tested after the loop can
        // only use the image given to the dialog itself.
        builder->SetImage(kKWDialogFrameImageID, c.withImage ? frame.get() : nullptr);
        cKWRefPtr<KWWinDialogFrame> dialog(new KWWinDialogFrame(c.mode));
        dialog->SetSize(200, 100);
        EXPECT_EQ(dialog->Init(), c.initialised) << c.mode << " " << c.withImage;
        EXPECT_EQ(dialog->IsInitialized(), c.initialised);
        KWRect margins{};
        Part(dialog.get())->GetMargins(margins);
        EXPECT_EQ(margins.left, c.margins.left);
        EXPECT_EQ(margins.top, c.margins.top);
        EXPECT_EQ(margins.right, c.margins.right);
        EXPECT_EQ(margins.bottom, c.margins.bottom);
        EXPECT_EQ(Part(dialog.get())->GetDrawMode(), c.mode);
        dialog->Shutdown();
    }
    // An image set by the owner serves the image mode.
    cKWRefPtr<KWWinDialogFrame> dialog(new KWWinDialogFrame(kKWDialogFrameModeImage));
    // The image has to be set before Init, which fails in this mode when there is none, as the
    // third row shows.
    Part(dialog.get())->SetFrameImage(frame.get());
    EXPECT_TRUE(dialog->Init());
}

TEST_F(DialogFrame, StaysUninitialisedWithoutTheBuilder)
{
    frameWork.RemoveSystemService(builder.get());
    cKWRefPtr<KWWinDialogFrame> dialog(new KWWinDialogFrame(kKWDialogFrameModePlain));
    // Init returns true here although the dialog is not ready, so its result alone does not tell;
    // IsInitialized does.
    EXPECT_TRUE(dialog->Init());
    EXPECT_FALSE(dialog->IsInitialized());
    // Registered again because TearDown shuts the builder down and removes it like the other
    // services.
    frameWork.AddSystemService(builder.get());
}

TEST_F(DialogFrame, AnswersItsInterfaceForOneAndTheWindowForTheWindowIds)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    for (Uint32 iid : {kKWWinDialogFrameIID, kKWUnknownIID})
    {
        cKWRefPtr<cIKWUnknown> answer;
        ASSERT_TRUE(dialog->QueryInterface(iid, answer.AsPPVoid()));
        // Compared as cIKWUnknown pointers on both sides, since the bases of one object can have
        // different addresses. The unknown id leads to the dialog interface, not to the window.
        EXPECT_EQ(answer.get(), static_cast<cIKWUnknown*>(Part(dialog)));
    }
    cKWRefPtr<cIKWWin> window;
    // The way back: asked through the dialog interface, the window id yields the window object
    // that owns it.
    ASSERT_TRUE(Part(dialog)->QueryInterface(kKWWinIID, window.AsPPVoid()));
    EXPECT_EQ(window.get(), static_cast<cIKWWin*>(dialog));
}

TEST_F(DialogFrame, AMoveableDialogFollowsTheMouseWhileTheButtonIsHeld)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    ASSERT_TRUE(dialog->GetFlag(kKWWinFlagMoveable));
    EXPECT_TRUE(dialog->OnMouseDownL(5, 5, kKWWinModLButton));
    EXPECT_EQ(windows->GetCapture(), dialog);
    // Mouse positions are relative to the dialog. Pressed at (5, 5) and moved to (15, 8), the
    // pointer has gone 10 right and 3 down, which takes the corner from (100, 100) to (110, 103).
    EXPECT_TRUE(dialog->OnMouseMove(15, 8, kKWWinModLButton));
    EXPECT_EQ(dialog->GetLeft(), 110);
    EXPECT_EQ(dialog->GetTop(), 103);
    EXPECT_TRUE(dialog->OnMouseUpL(5, 5, 0));
    EXPECT_EQ(windows->GetCapture(), nullptr);
    // With the capture released the move is still answered with true but shifts nothing.
    EXPECT_TRUE(dialog->OnMouseMove(30, 30, 0));
    EXPECT_EQ(dialog->GetLeft(), 110);
    // A moveable dialog keeps mouse moves to itself, whether or not a drag is running; the fixed
    // dialog in the next test passes them up.
    EXPECT_EQ(windows->root->messages.size(), 0u);
}

TEST_F(DialogFrame, AFixedDialogHandsMouseMovesToItsParent)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    dialog->SetFlag(kKWWinFlagMoveable, false);
    // Drops whatever the parent received during setup, so that the count below covers the
    // forwarded move alone.
    windows->root->messages.clear();
    dialog->OnMouseDownL(5, 5, kKWWinModLButton);
    dialog->OnMouseMove(15, 8, kKWWinModLButton);
    EXPECT_EQ(dialog->GetLeft(), 100);
    ASSERT_EQ(windows->root->messages.size(), 1u);
    const KWWinMsg& forwarded = windows->root->messages.front();
    EXPECT_EQ(forwarded.type, kKWWinMsgMouseMove);
    // The position arrives in the parent's coordinates: the dialog's corner at (100, 100) plus
    // (15, 8) gives (115, 108).
    EXPECT_EQ(forwarded.word1, 115u);
    EXPECT_EQ(forwarded.word2, 108u);
    EXPECT_EQ(forwarded.word3, kKWWinModLButton);
    dialog->OnMouseUpL(15, 8, 0);
}

TEST_F(DialogFrame, HandsNotificationsOnWithTheSenderUnchanged)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    // Nothing to hand to yet.
    EXPECT_FALSE(dialog->OnNotification(0x1234, 0xdeadbeef));
    Part(dialog)->SetNotifyCallback(DialogNoteCallback, &notes);
    // The result stays false even though the callback returns true, so it does not tell whether
    // the notification was handed on. The notes do.
    EXPECT_FALSE(dialog->OnNotification(0x1234, 0xdeadbeef));
    // Sender 7 is no child of this dialog, yet the notification goes through. Only a click is
    // matched against the children, as the next test shows.
    EXPECT_FALSE(dialog->OnNotification(kKWWinBtnMsgCheckChanged, 7));
    EXPECT_EQ(notes, (std::vector<std::pair<Uint32, Uint32>>{{0x1234, 0xdeadbeef},
                                                             {kKWWinBtnMsgCheckChanged, 7}}));
}

TEST_F(DialogFrame, ClicksNameTheButtonsTheDialogMade)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    Part(dialog)->SetNotifyCallback(DialogNoteCallback, &notes);
    cIKWWin* ok = Part(dialog)->AddButton({10, 60, 60, 80}, cPXString("OK"));
    cIKWWin* cancel = Part(dialog)->AddButton({70, 60, 120, 80}, cPXString("Cancel"));
    ASSERT_TRUE(ok && cancel);
    // A nonzero, distinct id is what lets the callback tell which button was clicked.
    EXPECT_NE(ok->GetID(), 0u);
    EXPECT_NE(ok->GetID(), cancel->GetID());
    EXPECT_TRUE(dialog->IsChild(ok));
    EXPECT_EQ(ok->GetLeft(), 10);
    EXPECT_STREQ(cancel->GetCaption().ToChar(), "Cancel");

    // Clicked in the opposite order to their creation, so the notes must follow the clicks.
    // NotifyClick only posts a message, and nothing reaches the callback before Deliver.
    static_cast<KWWinBtn*>(cancel)->NotifyClick();
    static_cast<KWWinBtn*>(ok)->NotifyClick();
    Deliver(dialog);
    EXPECT_EQ(notes, (std::vector<std::pair<Uint32, Uint32>>{{kKWWinBtnMsgClicked, cancel->GetID()},
                                                             {kKWWinBtnMsgClicked, ok->GetID()}}));
    // A click on a button made by AddButton goes to the callback and leaves the modal run going.
    EXPECT_TRUE(windows->endedModal.empty());

    // A click from a window that is no child of the dialog does nothing.
    notes.clear();
    EXPECT_FALSE(dialog->OnNotification(kKWWinBtnMsgClicked, 0x7777));
    EXPECT_TRUE(notes.empty());
}

TEST_F(DialogFrame, AClickOfAnUntaggedChildEndsTheModalRunWithZero)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    Part(dialog)->SetNotifyCallback(DialogNoteCallback, &notes);
    // Made directly and attached with AddChild, so it never passes through AddButton. Its click
    // bypasses the callback and ends the dialog's modal run with result 0.
    const cKWRefPtr<KWWinBtn> plain(new KWWinBtn());
    ASSERT_TRUE(dialog->AddChild(plain.get()));
    plain->NotifyClick();
    Deliver(dialog);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(windows->endedModal.size(), 1u);
    EXPECT_EQ(windows->endedModal.front().first, dialog);
    EXPECT_EQ(windows->endedModal.front().second, 0);
}

TEST_F(DialogFrame, MakesTextsBehindTheOtherControlsWithTheBodyFont)
{
    const cKWRefPtr<cCountedFontStandIn> body(new cCountedFontStandIn());
    // Font and colour are set before any control is added, because the checks below expect the new
    // controls to carry them.
    builder->SetFontStyle(kKWFontStyleDefault, body.get());
    builder->SetColor(kKWDialogControlColorID, 0x12, 0x34, 0x56);
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    cIKWWin* button = Part(dialog)->AddButton({10, 10, 50, 30}, cPXString("Go"));
    cIKWWin* label = Part(dialog)->AddText({10, 40, 90, 55}, cPXString("Name"), 0, true);
    cIKWWin* check = Part(dialog)->AddCheckButton({10, 60, 90, 75}, cPXString("Sure"));
    ASSERT_TRUE(button && label && check);
    EXPECT_EQ(dialog->GetChildCount(), 3u);
    // Front to back: the last added first, the text at the back.
    std::vector<cIKWWin*> order;
    // The callback gets each child as a void pointer to the interface asked for, here the window,
    // which is why it can be cast straight back. Returning true continues the walk.
    dialog->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<cIKWWin*>*>(context)->push_back(static_cast<cIKWWin*>(child));
            return true;
        },
        &order);
    // The adding order was button, label, check. Each new control goes to the front except the
    // text, which goes behind the button that was there before it.
    EXPECT_EQ(order, (std::vector<cIKWWin*>{check, button, label}));
    EXPECT_FALSE(label->GetFlag(kKWWinFlagSortable));
    cKWRefPtr<cIKWWinText> text;
    ASSERT_TRUE(label->QueryInterface(kKWWinTextIID, text.AsPPVoid()));
    EXPECT_TRUE(text->GetFlag(kKWWinTextFlagNotify));
    EXPECT_FALSE(text->IsOpaque());
    // The mask leaves the top byte out of the comparison, so only red, green and blue count.
    EXPECT_EQ(label->GetFillColorWord() & 0xffffff, 0x123456u);
    // Starts at a value that is not expected, so the 0 below must have been written by
    // GetAlignment.
    Uint32 alignment = 9;
    text->GetAlignment(alignment);
    EXPECT_EQ(alignment, 0u);
    cKWRefPtr<cIKWWinBtn> asButton;
    ASSERT_TRUE(check->QueryInterface(kKWWinBtnIID, asButton.AsPPVoid()));
    EXPECT_EQ(asButton->GetStyle(), kKWWinBtnStyleRadioCheck);
    // The line input takes the control colour.
    cIKWWin* input = Part(dialog)->AddLineInput({0, 0, 10, 10});
    ASSERT_TRUE(input);
    EXPECT_EQ(dialog->GetChildCount(), 4u);
    EXPECT_EQ(input->GetFillColorWord() & 0xffffff, 0x123456u) << "the control colour";
    // Sliders and scroll bars come from the builder in the asked direction.
    cIKWWin* slider = Part(dialog)->AddSlider({0, 0, 60, 10}, 0, 10, 5, 1);
    ASSERT_NE(slider, nullptr);
    cKWRefPtr<cIKWWinSlider> asSlider;
    ASSERT_TRUE(slider->QueryInterface(kKWWinSliderIID, asSlider.AsPPVoid()));
    Sint32 direction = 0;
    asSlider->GetDirection(direction);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(asSlider->GetValue(), 5);
    // The third number after the area is the starting value and the fourth the direction: 30 and 2
    // here, 5 and 1 for the slider above.
    cIKWWin* bar = Part(dialog)->AddScrollbar({0, 20, 10, 80}, 0, 100, 30, 2);
    ASSERT_NE(bar, nullptr);
    cKWRefPtr<cIKWWinScrollbar> asBar;
    ASSERT_TRUE(bar->QueryInterface(kKWWinScrollbarIID, asBar.AsPPVoid()));
    EXPECT_EQ(asBar->GetDirection(), 2);
    EXPECT_EQ(asBar->GetValue(), 30);
    EXPECT_TRUE(dialog->IsChild(bar));
}

TEST_F(DialogFrame, MakesListsAndCombosWithTheBodyFontAndControlFill)
{
    const cKWRefPtr<cCountedFontStandIn> body(new cCountedFontStandIn());
    builder->SetFontStyle(kKWFontStyleDefault, body.get());
    builder->SetColor(kKWDialogControlColorID, 0x12, 0x34, 0x56);
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    cIKWWin* list = Part(dialog)->AddListBox({10, 10, 90, 50});
    // The 0 after the area asks for a combo whose text cannot be edited, which is checked below.
    cIKWWin* combo = Part(dialog)->AddCombo({10, 60, 90, 75}, 0);
    ASSERT_TRUE(list && combo);
    for (cIKWWin* control : {list, combo})
    {
        EXPECT_TRUE(dialog->IsChild(control));
        EXPECT_NE(control->GetID(), 0u) << "named for its notifications";
        EXPECT_EQ(control->GetFillColorWord() & 0xffffff, 0x123456u);
    }
    const KWRect& area = *list->GetAreaRef();
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 50);
    cKWRefPtr<cIKWWinCombo> asCombo;
    ASSERT_TRUE(combo->QueryInterface(kKWWinComboIID, asCombo.AsPPVoid()));
    EXPECT_FALSE(asCombo->IsEditable());
    EXPECT_GT(body->refs, 1u) << "both hold the body font";
}

TEST_F(DialogFrame, MakesTheChartKindsAsNamedChildren)
{
    KWWinDialogFrame* dialog = Make(kKWDialogFrameModePlain);
    // Lambdas without captures convert to plain function pointers, so three differently named
    // creation methods can run through one loop, each paired with the interface its chart must
    // answer to.
    const struct
    {
        cIKWWin* (*add)(cIKWWinDialogFrame*, const KWRect&);
        Uint32 iid;
    } kinds[] = {
        {[](cIKWWinDialogFrame* d, const KWRect& r) { return d->AddLineGraph(r); },
         kKWWinLineGraphIID},
        {[](cIKWWinDialogFrame* d, const KWRect& r) { return d->AddBarGraph(r); },
         kKWWinBarGraphIID},
        {[](cIKWWinDialogFrame* d, const KWRect& r) { return d->AddXYGraph(r); }, kKWWinXYGraphIID},
    };
    for (const auto& kind : kinds)
    {
        cIKWWin* chart = kind.add(Part(dialog), {10, 20, 150, 90});
        ASSERT_NE(chart, nullptr) << std::hex << kind.iid;
        EXPECT_TRUE(dialog->IsChild(chart));
        EXPECT_NE(chart->GetID(), 0u);
        EXPECT_EQ(chart->GetAreaRef()->right, 150);
        void* out = nullptr;
        ASSERT_TRUE(chart->QueryInterface(kind.iid, &out)) << std::hex << kind.iid;
        // A successful query hands out a reference. The raw pointer does not release it by itself,
        // so it is given back at once.
        static_cast<cIKWUnknown*>(out)->Release();
        EXPECT_TRUE(chart->GetFlag(kKWWinFlagPixelBuffer)) << "initialised as a child";
    }
}

// The dialog drawn on the 120 x 60 screen: frame image cells, plain fill and the image mode.
class DialogFrameDrawing : public cControlDrawWorld
{
protected:
    // Creates a dialog with edges (10, 4) and (110, 58), 100 wide and 54 high, and draws one
    // frame. An earlier dialog has to be destroyed first, since the member that TearDown relies on
    // is overwritten.
    KWWinDialogFrame* Show(Uint32 mode)
    {
        dialog = new KWWinDialogFrame(mode, &manager, manager.GetKeyboardState());
        dialog->SetArea(10, 4, 110, 58);
        dialog->SetFillColorWord(0x00204060);
        root->AddChild(dialog.get());
        Frame();
        return dialog.get();
    }
    // The dialog leaves its parent before the base class takes the world down. The pointer is null
    // when a test has already destroyed its own dialog.
    void TearDown() override
    {
        if (dialog)
            root->DestroyWindow(dialog.get());
        dialog.Reset();
        cControlDrawWorld::TearDown();
    }
    cKWRefPtr<KWWinDialogFrame> dialog;
};

TEST_F(DialogFrameDrawing, DrawsEachModeOverTheWholeWindow)
{
    // The frame image: its corner cells red, its centre cell blue.
    cKWRefPtr<cIKWBitmap> image = DialogImage(72, 72, 0x00ff0000);
    // The 72 by 72 image is treated as three by three cells of 24, so the centre cell runs from 24
    // to 48 in both directions.
    const KWRect centre{24, 24, 48, 48};
    image->FillRect(0x000000ff, &centre, nullptr);
    builder->builderImages[kKWDialogFrameImageID] = image;
    struct sCase
    {
        Uint32 mode;
        Uint32 corner, middle;
    };
    const sCase cases[] = {
        {kKWDialogFrameModeFramed, 0xff0000, 0x0000ff},
        {kKWDialogFrameModePlain, 0x204060, 0x204060},
    };
    for (const sCase& c : cases)
    {
        // Wipes what the previous mode drew, so that old pixels cannot satisfy the checks of this
        // one.
        system->screen->Clear(0, nullptr);
        Show(c.mode);
        ASSERT_TRUE(dialog->IsInitialized());
        // One pixel in from the dialog's corner at (10, 4), which falls in the red corner cell.
        // The next probe is the dialog's midpoint: (10 + 110) / 2 = 60 and (4 + 58) / 2 = 31.
        EXPECT_EQ(Pixel(11, 5), c.corner) << c.mode;
        EXPECT_EQ(Pixel(60, 31), c.middle) << c.mode;
        // Outside the dialog the screen is untouched.
        EXPECT_EQ(Pixel(5, 2), 0u) << c.mode;
        // The window has to go before the next round, because Show replaces the pointer held in
        // the member.
        root->DestroyWindow(dialog.get());
        dialog.Reset();
    }
}

// A title font 14 high that notes where it is asked to draw.
class cDialogTitleFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 14; }
    // Drawing is reported as successful although no pixel is touched, so the dialog goes through
    // its whole title path.
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawTextInRect(cIKWBitmap*, const KWRect* area, const void* text, Uint32 length,
                        Uint32 align, Uint32 color, Uint32, const KWRect*, KWPoint*) override
    {
        // Area and text are copied, because the pointers belong to the caller. The text is taken
        // by its length and needs no terminating zero.
        boxes.push_back(*area);
        texts.emplace_back(static_cast<const char*>(text), length);
        aligns.push_back(align);
        colors.push_back(color);
        return true;
    }
    // The lists grow together, one entry per draw call, so the same index describes the same call
    // in all of them.
    std::vector<KWRect> boxes;
    std::vector<std::string> texts;
    std::vector<Uint32> aligns, colors;
};

TEST_F(DialogFrameDrawing, CentresTheTitleInTheTitleBarOfTheFramedMode)
{
    builder->builderImages[kKWDialogFrameImageID] = DialogImage(72, 72, 0x00ff0000);
    const cKWRefPtr<cDialogTitleFont> font(new cDialogTitleFont());
    builder->fonts[kKWDialogTitleFontStyleID] = font.get();
    // Show is not used here because it draws at once, before a caption could be set. The dialog
    // still goes into the member, so TearDown destroys it.
    dialog = new KWWinDialogFrame(kKWDialogFrameModeFramed, &manager, manager.GetKeyboardState());
    dialog->SetArea(10, 4, 110, 58);
    dialog->SetCaption(cPXString("Title"));
    root->AddChild(dialog.get());
    Frame();
    // One frame draws the title exactly once; the checks on the first entries below rely on there
    // being one.
    ASSERT_EQ(font->boxes.size(), 1u);
    // In the dialog's own pixel buffer, from its corner.
    const KWRect& drawn = dialog->GetDrawRect();
    const KWRect& box = font->boxes.front();
    EXPECT_EQ(box.left, drawn.left);
    EXPECT_EQ(box.top, drawn.top + 4);
    // The box spans the dialog's full width of 100, so the side margins of 6 do not narrow it.
    EXPECT_EQ(box.right, drawn.left + 100);
    EXPECT_EQ(box.bottom, drawn.top + 23);
    EXPECT_EQ(font->texts.front(), "Title");
    EXPECT_EQ(font->aligns.front(), 1u);
    EXPECT_EQ(font->colors.front(), 0x8000000u);
    EXPECT_TRUE(dialog->GetPixelBuffer());
}

} // namespace
