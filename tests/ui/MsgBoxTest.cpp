#include "tests/ui/FontSamples.h"
#include "tests/ui/WinMgrSupport.h"

#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinMsgBox.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/fonts/cKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The manager as the framework's service, so that every window the box makes belongs to it, and
// a builder whose texts and buttons draw with DejaVu Sans 12.
class MsgBox : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        font->AddRef();
        font->SetFilePath(cPXString(FontSamples::kDejaVuSans));
        font->SetSize(12);
        font->SetEncoding(8);
        ASSERT_TRUE(font->Open());
        builder->SetFontStyle(kKWFontStyleDefault, font);
        builder->SetFontStyle(kKWFontStyleButton, font);
    }
    void TearDown() override
    {
        if (box)
        {
            box->Shutdown();
            if (cIKWWin* parent = box->GetParent())
                parent->RemoveChild(box.get());
        }
        box.Reset();
        font->Release();
        WinMgrServiceFixture::TearDown();
    }
    // A box set up and initialised under the parent (main when null), as DoModal would.
    bool Open(const char* text, const char* caption, Uint32 set, cIKWWin* parent = nullptr)
    {
        box = new KWWinMsgBox(manager.get(), manager->GetKeyboardState());
        box->Setup(cPXString(text), cPXString(caption), set);
        return (parent ? parent : manager->GetMainWindow())->AddChild(box.get());
    }
    std::vector<Uint32> ButtonIDs()
    {
        std::vector<Uint32> ids;
        box->EnumChildren(
            kKWWinBtnIID,
            [](cIKWWin*, Uint32 id, void*, void* context)
            {
                static_cast<std::vector<Uint32>*>(context)->insert(
                    static_cast<std::vector<Uint32>*>(context)->begin(), id);
                return true;
            },
            &ids);
        return ids;
    }
    // The result the box posted for the end of its run; 0 when none was posted.
    Sint32 Ended() { return PostedModalResult(0); }

    cKWFont* font = new cKWFont;
    cKWRefPtr<KWWinMsgBox> box;
};

TEST_F(MsgBox, ButtonSetsMakeTheirRowsAndSixFails)
{
    const struct
    {
        Uint32 set;
        std::vector<Uint32> ids;
        std::vector<std::string> labels;
        Sint32 rowWidth;
    } cases[] = {
        {kKWWinMsgBoxOK, {kKWWinMsgBoxIDOK}, {"OK"}, 100},
        {kKWWinMsgBoxOKCancel, {kKWWinMsgBoxIDOK, kKWWinMsgBoxIDCancel}, {"OK", "Cancel"}, 208},
        {kKWWinMsgBoxRetryCancel,
         {kKWWinMsgBoxIDRetry, kKWWinMsgBoxIDCancel},
         {"Retry", "Cancel"},
         208},
        {kKWWinMsgBoxYesNo, {kKWWinMsgBoxIDYes, kKWWinMsgBoxIDNo}, {"Yes", "No"}, 208},
        {kKWWinMsgBoxYesNoCancel,
         {kKWWinMsgBoxIDYes, kKWWinMsgBoxIDNo, kKWWinMsgBoxIDCancel},
         {"Yes", "No", "Cancel"},
         316},
        {kKWWinMsgBoxAbortRetryIgnore,
         {kKWWinMsgBoxIDAbort, kKWWinMsgBoxIDRetry, kKWWinMsgBoxIDIgnore},
         {"Abort", "Retry", "Ignore"},
         316},
        // Only the low half of the word counts.
        {0x10000 | kKWWinMsgBoxYesNo, {kKWWinMsgBoxIDYes, kKWWinMsgBoxIDNo}, {"Yes", "No"}, 208},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(Open("Sure?", "", c.set));
        EXPECT_EQ(ButtonIDs(), c.ids);
        // The row is centred in the width before the buttons widen it.
        Sint32 x = (std::max(c.rowWidth, 200) - c.rowWidth) / 2 + 8;
        for (size_t k = 0; k < c.ids.size(); ++k)
        {
            cIKWWin* button = box->GetChildByID(c.ids[k]);
            ASSERT_NE(button, nullptr);
            EXPECT_STREQ(button->GetCaption().ToChar(), c.labels[k].c_str());
            EXPECT_EQ(button->GetLeft(), x);
            EXPECT_EQ(button->GetWidth(), 100);
            x += 108;
        }
        EXPECT_EQ(box->GetFirstButton()->GetWindow()->GetID(), c.ids.front());
        EXPECT_EQ(box->GetLastButton()->GetWindow()->GetID(), c.ids.back());
        EXPECT_EQ(box->GetID(), kKWWinMsgBoxWindowID);
        box->Shutdown();
        manager->GetMainWindow()->RemoveChild(box.get());
    }
    EXPECT_FALSE(Open("Sure?", "", 6));
    box.Reset();
}

TEST_F(MsgBox, TheLayoutStepsBySixteenAndEight)
{
    ASSERT_TRUE(Open("Short", "", kKWWinMsgBoxOK));
    cIKWWin* text = box->GetMessageText()->GetWindow();
    cIKWWin* ok = box->GetFirstButton()->GetWindow();
    EXPECT_EQ(box->GetCaptionText(), nullptr);
    EXPECT_EQ(box->GetWidth(), 208) << "at least 200 and the frame";
    EXPECT_EQ(text->GetLeft(), 8);
    EXPECT_EQ(text->GetTop(), 8);
    EXPECT_EQ(text->GetWidth(), 208 - 16);
    EXPECT_EQ(ok->GetTop(), text->GetBottom() + 16);
    EXPECT_EQ(box->GetHeight(), ok->GetBottom() + 8);
    EXPECT_EQ(box->GetLeft(), (800 - box->GetWidth()) / 2) << "centred on the main window";
    EXPECT_EQ(box->GetTop(), (600 - box->GetHeight()) / 2);
    box->Shutdown();
    manager->GetMainWindow()->RemoveChild(box.get());

    ASSERT_TRUE(Open("Short", "Title", kKWWinMsgBoxOK));
    cIKWWin* caption = box->GetCaptionText()->GetWindow();
    text = box->GetMessageText()->GetWindow();
    ok = box->GetFirstButton()->GetWindow();
    EXPECT_EQ(caption->GetLeft(), 8);
    EXPECT_EQ(caption->GetTop(), 8);
    EXPECT_EQ(caption->GetWidth(), box->GetWidth() - 16);
    EXPECT_EQ(text->GetTop(), caption->GetBottom() + 8);
    EXPECT_EQ(ok->GetTop(), text->GetBottom() + 8);
    EXPECT_TRUE(box->GetCaptionText()->IsOpaque());
}

TEST_F(MsgBox, LongTextsAndWideCaptionsWidenTheBox)
{
    std::string words;
    for (int k = 0; k < 4; ++k)
        words += "The budget office reports that the city treasury cannot pay for the new power "
                 "plant this year unless taxes are raised or other departments are cut back. ";
    ASSERT_TRUE(Open(words.c_str(), "", kKWWinMsgBoxOK));
    const Sint32 content = box->GetWidth() - 8;
    EXPECT_GT(content, 200);
    EXPECT_EQ((content - 200) % 16, 0) << "widened in steps of 16";
    cIKWWin* text = box->GetMessageText()->GetWindow();
    EXPECT_LT(text->GetHeight() * 2, content);
    EXPECT_GT(text->GetHeight(), font->GetLineHeight()) << "still wrapped";
    box->Shutdown();
    manager->GetMainWindow()->RemoveChild(box.get());

    const char* title = "A caption wider than any row of buttons";
    cKWRefPtr<cIKWWinText> alone;
    alone.Attach(builder->CreateText(0, cPXString(title)));
    ASSERT_TRUE(alone);
    alone->AutoFit(false, false);
    ASSERT_GT(alone->GetWindow()->GetWidth() + 16, 208);
    ASSERT_TRUE(Open("Short", title, kKWWinMsgBoxOK));
    EXPECT_EQ(box->GetWidth(), alone->GetWindow()->GetWidth() + 16 + 8);
}

TEST_F(MsgBox, BuilderLabelsReplaceTheDefaults)
{
    cKWRefPtr<cPXString> label(cPXString::Create());
    label->FromChar("Gut");
    builder->SetText(kKWWinMsgBoxIDOK, label.get());
    ASSERT_TRUE(Open("Sure?", "", kKWWinMsgBoxOKCancel));
    EXPECT_STREQ(box->GetChildByID(kKWWinMsgBoxIDOK)->GetCaption().ToChar(), "Gut");
    EXPECT_STREQ(box->GetChildByID(kKWWinMsgBoxIDCancel)->GetCaption().ToChar(), "Cancel");
}

TEST_F(MsgBox, ARunEndsByKeysAndButtonsThroughDoModal)
{
    const struct
    {
        const char* name;
        std::function<void()> input;
        Sint32 result;
    } cases[] = {
        {"Enter means OK even without one",
         [&] { manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 13, 0, 0}); },
         Sint32(kKWWinMsgBoxIDOK)},
        {"Escape means Cancel",
         [&] { manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 27, 0, 0}); },
         Sint32(kKWWinMsgBoxIDCancel)},
        {"Alt+F4 means Cancel",
         [&] { manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 115, kKWWinModAlt, 0}); },
         Sint32(kKWWinMsgBoxIDCancel)},
        {"a click on No",
         [&]
         {
             cIKWWin* no = manager->GetMainWindow()->FindWindowByID(kKWWinMsgBoxIDNo);
             ASSERT_NE(no, nullptr);
             KWRect area;
             no->GetScreenArea(area);
             const Uint32 x = Uint32(area.left + 5);
             const Uint32 y = Uint32(area.top + 5);
             KWWinMsg press{kKWWinMsgLButtonDown, x, y, kKWWinModLButton << 16};
             manager->HandleMouseInput(press);
             KWWinMsg release{kKWWinMsgLButtonUp, x, y, 0};
             manager->HandleMouseInput(release);
             manager->ProcessPostedMessages();
         },
         Sint32(kKWWinMsgBoxIDNo)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->inputs.clear();
        manager->modalLoop = [&](cIKWWin*)
        {
            c.input();
            return Ended();
        };
        EXPECT_EQ(manager->MessageBox(cPXString("Build here?"), cPXString("Varnholt"),
                                      kKWWinMsgBoxYesNo),
                  c.result);
    }
    manager->modalLoop = nullptr;
    EXPECT_EQ(manager->MessageBox(cPXString("Build here?"), cPXString(""), 6),
              kKWModalResultFailed);
}

TEST_F(MsgBox, ItDragsAndKeepsKeysFromItsParent)
{
    cHookWin* owner = Make("owner", 0, 0, 800, 600);
    ASSERT_TRUE(Open("Drag me", "", kKWWinMsgBoxOK, owner));
    log.clear();
    const Sint32 left = box->GetLeft();
    const Sint32 top = box->GetTop();
    EXPECT_FALSE(box->OnMouseUpL(4, 4, 0)) << "not dragging";
    EXPECT_TRUE(box->OnMouseDownL(4, 4, kKWWinModLButton));
    EXPECT_EQ(manager->GetCapture(), box.get());
    EXPECT_TRUE(box->OnMouseMove(14, 1, kKWWinModLButton));
    EXPECT_EQ(box->GetLeft(), left + 10);
    EXPECT_EQ(box->GetTop(), top - 3);
    EXPECT_TRUE(box->OnMouseUpL(4, 1, 0));
    EXPECT_EQ(manager->GetCapture(), nullptr);
    EXPECT_TRUE(box->OnMouseMove(40, 40, 0));
    EXPECT_EQ(box->GetLeft(), left + 10) << "released: no longer moves";
    EXPECT_TRUE(box->DoWinMsg(KWWinMsg{kKWWinMsgChar, 'x', 0, 0}));
    EXPECT_TRUE(box->DoWinMsg(KWWinMsg{kKWWinMsgKeyUp, 65, 0, 0}));
    EXPECT_TRUE(box->DoWinMsg(KWWinMsg{kKWWinMsgKeyDown, 65, 0, 0}));
    EXPECT_TRUE(log.empty()) << "nothing reached the parent";
    EXPECT_EQ(Ended(), 0);
}

} // namespace

namespace
{

TEST_F(MsgBox, ADialogHandsAKeyToTheChildOfItsHotKeyAndClosesItself)
{
    cKWRefPtr<KWWinDialog> dialog(new KWWinDialog(manager.get(), manager->GetKeyboardState()));
    dialog->SetArea(0, 0, 100, 100);
    ASSERT_TRUE(manager->GetMainWindow()->AddChild(dialog.get()));
    cHookWin* hot = Make("hot", 0, 0, 10, 10, dialog.get());
    Make("other", 20, 0, 30, 10, dialog.get());
    hot->SetPosKey(hot->MakePosKey(65, kKWWinModControl));
    log.clear();
    EXPECT_TRUE(dialog->OnKeyDown(65, kKWWinModControl));
    EXPECT_EQ(manager->GetFocus(), hot);
    EXPECT_EQ(log, (std::vector<std::string>{"hot:focus", "hot:keydown 65"}));
    log.clear();
    EXPECT_FALSE(dialog->OnKeyDown(66, 0)) << "no child has that hot key";
    EXPECT_TRUE(dialog->OnChar('a'));
    EXPECT_TRUE(dialog->OnKeyUp(65, 0));
    EXPECT_TRUE(log.empty());
    cKWRefPtr<cIKWWinDialog> part;
    ASSERT_TRUE(dialog->QueryInterface(kKWWinDialogIID, part.AsPPVoid()));
    EXPECT_TRUE(part->Close(7));
    EXPECT_EQ(Ended(), 7);
    manager->GetMainWindow()->RemoveChild(dialog.get());
}

} // namespace
