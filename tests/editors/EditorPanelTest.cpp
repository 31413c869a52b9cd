#include "editors/properties/VYREditorControls.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "framework/cKWCOM.h"
#include "framework/cKWCOMDirector.h"
#include "framework/cKWFrameWork.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "tests/ui/WindowTestSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinSpinner.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// A builder that hands out counted fonts by style id and makes real buttons and spinners.
class cEditorBuilder final : public cWinBuilderServiceStandIn
{
public:
    // Drops the one reference the builder took on each font. A font that a label still holds lives
    // on until that label lets go.
    ~cEditorBuilder() override
    {
        for (cCountedFontStandIn* font : fonts)
            font->Release();
    }
    // Makes a new font on every call, even for a repeated id, so the size of both lists equals the
    // number of requests. The builder keeps its own reference, which is why a count above 1 means
    // that somebody else holds the font.
    cIKWFont* GetFontStyle(Uint32 id) override
    {
        askedStyles.push_back(id);
        cCountedFontStandIn* font = new cCountedFontStandIn;
        font->AddRef();
        fonts.push_back(font);
        return font;
    }
    cIKWWinBtn* CreateStandardButton(Uint32 id, const cIKWString& caption, cIKWBitmap* image,
                                     const KWRect* rect, Uint32) override
    {
        // The smart pointer holds the object only while its button interface is fetched. The
        // reference that QueryInterface adds is the one handed to the caller.
        cKWRefPtr<cIKWUnknown> object(KWWinBtn::Create());
        cIKWWinBtn* button = nullptr;
        if (!object || !object->QueryInterface(kKWWinBtnIID, reinterpret_cast<void**>(&button)))
            return nullptr;
        button->SetStyle(kKWWinBtnStyleStandard, image, rect);
        button->GetWindow()->SetID(id);
        button->GetWindow()->SetCaption(caption);
        // Deliberately unlike the 26 by 16 of a panel button, so a test that finds that size knows
        // the panel set it.
        button->GetWindow()->SetSize(60, 22);
        return button;
    }
    // Passes the reference from QueryInterface to the caller, as the button maker does. The range
    // is set before the value, so the value is applied under its final limits.
    cIKWWinSpinner* CreateSpinner(Uint32 id, Uint32, Sint32 minimum, Sint32 maximum, Sint32 step,
                                  Sint32 value) override
    {
        cKWRefPtr<cIKWUnknown> object(KWWinSpinner::Create());
        cIKWWinSpinner* spinner = nullptr;
        if (!object ||
            !object->QueryInterface(kKWWinSpinnerIID, reinterpret_cast<void**>(&spinner)))
            return nullptr;
        spinner->SetRange(minimum, maximum);
        spinner->SetStepSize(step);
        spinner->SetValue(value);
        spinner->GetWindow()->SetID(id);
        return spinner;
    }

    std::vector<Uint32> askedStyles;
    std::vector<cCountedFontStandIn*> fonts;
};

// A dialog whose modal flag the test sets as the manager's modal run would.
class cTestDialog final : public cNotingWin
{
public:
    using cNotingWin::cNotingWin;
    void SetModal(bool on)
    {
        // Changes the modal bit alone and leaves the other flags of the word as they were.
        SetFlagsWord(on ? GetFlagsWord() | kKWWinFlagModal : GetFlagsWord() & ~kKWWinFlagModal);
    }
};

// Opens the two colours that Init fills in to the tests.
class cTestPanel final : public cVYRWinEditorPanel
{
public:
    Uint32 TextColor() const { return mTextColor; }
    Uint32 AccentColor() const { return mAccentColor; }
};

// The toolkit's classes in the object factory, a window manager and the builder, with a root
// window over the screen and a panel on it.
class EditorPanel : public ::testing::Test
{
protected:
    // Installs the framework, the two services and the object factory before the first window is
    // made, since panels look for them when they create their children.
    EditorPanel()
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(manager);
        frameWork.AddSystemService(builder);
        KWGetCOMDirector()->AddDirector(GetWinModuleDirector());
        KWSetCOM(&com);
        root = new cNotingWin(manager.get(), &log, "root");
        root->SetArea(0, 0, 400, 300);
        root->Init();
        manager->mainWindow = root.get();
        panel = new cTestPanel;
        // The edges are left, top, right, bottom, so the panel is 200 wide and 100 high; the
        // positions expected in the tests follow from that size.
        panel->SetArea(10, 10, 210, 110);
        root->AddChild(panel);
        // Routes the panel's key events to the root, which writes them to the log.
        panel->SetNotifyTarget(root);
    }
    ~EditorPanel() override
    {
        // Windows go first: the panel's reference, then the root after its Shutdown. Only then are
        // the factory, the services and the framework withdrawn.
        panel.Reset();
        root->Shutdown();
        root.Reset();
        KWSetCOM(nullptr);
        frameWork.RemoveSystemService(builder);
        frameWork.RemoveSystemService(manager);
        KWSetFrameWork(nullptr);
    }
    static size_t ChildCount(cIKWWin* window) { return window->GetChildCount(); }

    cKWFrameWork frameWork;
    cKWRefPtr<cWinMgrServiceStandIn> manager{new cWinMgrServiceStandIn};
    cKWRefPtr<cEditorBuilder> builder{new cEditorBuilder};
    cKWCOM com;
    // Declared before the root, which keeps a pointer to it, so it outlives the window that writes
    // to it.
    std::vector<std::string> log;
    cKWRefPtr<cNotingWin> root;
    cKWRefPtr<cTestPanel> panel;
};

} // namespace

TEST_F(EditorPanel, InitMakesTheFramedGreyPanelOnce)
{
    // A panel of its own without a parent, so that Init can be seen running for the first time.
    cKWRefPtr<cTestPanel> fresh(new cTestPanel);
    fresh->SetArea(0, 0, 200, 100);
    EXPECT_TRUE(fresh->Init());
    // The panel's Init reports success but does not set the initialised flag. A derived editor has
    // to call KWWin::Init itself, and until it does, a second Init would not be recognised as a
    // repeat.
    EXPECT_FALSE(fresh->GetFlag(kKWWinFlagInitialized)) << "left to KWWin::Init";
    EXPECT_TRUE(fresh->GetFlag(kKWWinFlagPixelBuffer));
    EXPECT_FALSE(fresh->GetFlag(kKWWinFlagSortable));
    EXPECT_EQ(fresh->TextColor(), fresh->MapColor(0, 0, 0));
    EXPECT_EQ(fresh->AccentColor(), fresh->MapColor(0, 0, 128));
    // The single child is the frame, which has id 0 and covers the panel's full 200 by 100.
    ASSERT_EQ(ChildCount(fresh), 1u);
    cIKWWin* frame = fresh->GetChildByID(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetWidth(), 200);
    EXPECT_EQ(frame->GetHeight(), 100);
    // The editor's own KWWin::Init marks it initialised; from then on Init changes nothing.
    fresh->KWWin::Init();
    EXPECT_TRUE(fresh->Init());
    EXPECT_EQ(ChildCount(fresh), 1u);
    fresh->Shutdown();
}

TEST_F(EditorPanel, LabelsTakeTheEditorsStyleUnlessGivenOne)
{
    panel->Init();
    // Init has already added the frame, so labels are counted from here and not from zero.
    const size_t before = ChildCount(panel);
    cIKWWin* label = panel->AddLabel(5, 7, cPXString("Name"), nullptr);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetLeft(), 5);
    EXPECT_EQ(label->GetTop(), 7);
    EXPECT_TRUE(label->GetFlag(kKWWinFlagPixelBuffer));
    EXPECT_EQ(builder->askedStyles, std::vector<Uint32>{kVYREditorTextStyle});
    ASSERT_EQ(builder->fonts.size(), 1u);
    EXPECT_GT(builder->fonts[0]->refs, 1u) << "the label keeps the style";
    // The test holds one reference of its own, so a count above 1 shows that the label took
    // another. It is given back at the end.
    cCountedFontStandIn* own = new cCountedFontStandIn;
    own->AddRef();
    ASSERT_TRUE(panel->AddLabel(5, 30, cPXString("Help"), own));
    EXPECT_GT(own->refs, 1u);
    // Still the one request from the first label: a font passed in means the builder is not asked.
    EXPECT_EQ(builder->askedStyles.size(), 1u);
    EXPECT_EQ(ChildCount(panel), before + 2);
    own->Release();
}

TEST_F(EditorPanel, AButtonWithoutItsPictureIsTwentySixBySixteenWithItsTip)
{
    panel->Init();
    // No picture can be found for this key here, so the button falls back to its fixed size and
    // uses the text both as tip and as caption.
    cIKWWin* window =
        panel->AddButton(40, 50, 0x2001, kVYREditorButtonImageGroup, 0x77, cPXString("Done"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetWidth(), 26);
    EXPECT_EQ(window->GetHeight(), 16);
    EXPECT_EQ(window->GetLeft(), 40);
    EXPECT_EQ(window->GetTop(), 50);
    EXPECT_EQ(window->GetID(), 0x77u);
    cKWRefPtr<cIKWWinBtn> button;
    ASSERT_TRUE(window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()));
    EXPECT_TRUE(button->GetBtnFlag(kKWWinBtnFlagTips));
    EXPECT_FALSE(button->GetBtnFlag(kKWWinBtnFlagNoTipDelay));
    cPXString tip;
    ASSERT_TRUE(button->GetTipText(tip));
    EXPECT_STREQ(tip.ToChar(), "Done");
    EXPECT_STREQ(window->GetCaption().ToChar(), "Done");
}

// The command buttons stand from the right along the panel's foot, 5 apart, each showing its
// caption; the one that no longer fits its row starts a row above it.
TEST_F(EditorPanel, CommandButtonsShowTheirCaptionsInRowsFromTheRight)
{
    panel->Init();
    // 200 wide: six buttons of 26 and their gaps fill a row.
    const Sint32 top = panel->AddCommandButtons({{1, 0x2001, "One"},
                                                 {2, 0x2002, "Two"},
                                                 {3, 0x2003, "Three"},
                                                 {4, 0x2004, "Four"},
                                                 {5, 0x2006, "Five"},
                                                 {6, 0x200a, "Six"},
                                                 {7, 0x200e, "Seven"}});
    const struct
    {
        Uint32 id;
        const char* caption;
        Sint32 right, bottom;
    } expected[] = {
        {1, "One", 195, 95}, {2, "Two", 164, 95}, {3, "Three", 133, 95}, {4, "Four", 102, 95},
        {5, "Five", 71, 95}, {6, "Six", 40, 95},  {7, "Seven", 195, 74},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.caption);
        cIKWWin* window = panel->GetChildByID(e.id);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->GetRight(), e.right);
        EXPECT_EQ(window->GetBottom(), e.bottom);
        EXPECT_STREQ(window->GetCaption().ToChar(), e.caption);
        cKWRefPtr<cIKWWinBtn> button;
        ASSERT_TRUE(window->QueryInterface(kKWWinBtnIID, button.AsPPVoid()));
        EXPECT_TRUE(button->GetBtnFlag(kKWWinBtnFlagShowCaption)) << "the caption is shown";
    }
    // The return value tells the caller where the buttons begin, here 58, so that other content
    // can end above them.
    EXPECT_EQ(top, 74 - 16) << "the top of the second row";
}

TEST_F(EditorPanel, KeysGoToTheNotifyTarget)
{
    panel->Init();
    panel->OnKeyDown(0x41, 2);
    panel->OnKeyUp(0x42, 1);
    // The log holds key codes in decimal, so 0x41 reads 65 and 0x42 reads 66; the second argument
    // is not written.
    EXPECT_EQ(log, (std::vector<std::string>{"root:keydown 65", "root:keyup 66"}));
    // Without a live target nothing takes the key.
    panel->SetNotifyTarget(nullptr);
    EXPECT_FALSE(panel->OnKeyDown(0x41, 0));
}

TEST_F(EditorPanel, HelperControlsHaveTheEditorsSizes)
{
    // The field reaches to 10 short of the parent's right edge, 200 - 10 = 190, and is 18 high.
    // The spinner keeps a fixed 48 by 20 whatever the parent's width.
    VYREditorCreateTextEdit(20, 30, panel, 5, cPXString("text"), 0);
    VYREditorCreateSpinner(20, 60, panel, 6, 0, 1000000, 12);
    // A parent narrower than the field's left edge plus 10 is not corrected for.
    cKWRefPtr<cNotingWin> narrow(new cNotingWin(manager.get(), &log, "narrow"));
    narrow->SetArea(0, 0, 25, 40);
    root->AddChild(narrow);
    VYREditorCreateTextEdit(20, 5, narrow, 7, cPXString(""), 0);
    // For the narrow parent the right edge is 25 - 10 = 15, left of the field's start at 20. The
    // inverted width of -5 is the expected result.
    const struct
    {
        cIKWWin* parent;
        Uint32 id;
        Sint32 left, top, right, bottom;
    } cases[] = {
        {panel, 5, 20, 30, 190, 48},
        {panel, 6, 20, 60, 68, 80},
        {narrow, 7, 20, 5, 15, 23},
    };
    for (const auto& c : cases)
    {
        cIKWWin* control = c.parent->GetChildByID(c.id);
        ASSERT_TRUE(control) << c.id;
        EXPECT_EQ(control->GetLeft(), c.left) << c.id;
        EXPECT_EQ(control->GetTop(), c.top) << c.id;
        EXPECT_EQ(control->GetRight(), c.right) << c.id;
        EXPECT_EQ(control->GetBottom(), c.bottom) << c.id;
    }
    cKWRefPtr<cIKWWinSpinner> spinner;
    ASSERT_TRUE(panel->GetChildByID(6)->QueryInterface(kKWWinSpinnerIID, spinner.AsPPVoid()));
    EXPECT_EQ(spinner->GetValue(), 12);
}

TEST_F(EditorPanel, HelperButtonsNeedBothPictureWordsAndHelperLabelsAreGrey)
{
    // One pair lacks the instance and one the group, while the last has both. All three must still
    // give a usable button with caption and tip, though without an image.
    const struct
    {
        Uint32 instance;
        Uint32 group;
    } pairs[] = {
        {0, kVYREditorButtonImageGroup}, {0x2001, 0}, {0x2001, kVYREditorButtonImageGroup}};
    for (const auto& p : pairs)
    {
        cKWRefPtr<cIKWWinBtn> button;
        VYREditorCreateButton(button.AsOutParam(), p.instance, p.group, 9, cPXString("Cancel"));
        ASSERT_TRUE(button);
        cIKWBitmap* image = nullptr;
        button->GetImage(image);
        EXPECT_EQ(image, nullptr);
        EXPECT_STREQ(button->GetWindow()->GetCaption().ToChar(), "Cancel");
        EXPECT_TRUE(button->GetBtnFlag(kKWWinBtnFlagTips));
    }
    cKWRefPtr<cIKWWinText> label;
    VYREditorCreateLabel(label.AsOutParam(), cPXString("Value"), 0, nullptr);
    ASSERT_TRUE(label);
    // Differs from the panel's AddLabel, whose labels do have a pixel buffer. This one is filled
    // with grey instead.
    EXPECT_FALSE(label->GetWindow()->GetFlag(kKWWinFlagPixelBuffer));
    EXPECT_EQ(label->GetWindow()->GetFillColorWord(), 0xE0E0E0u);
    // The buttons ask for styles of their own; the label asks for the editors' one once.
    EXPECT_EQ(
        std::count(builder->askedStyles.begin(), builder->askedStyles.end(), kVYREditorTextStyle),
        1);
}

TEST_F(EditorPanel, ClosingEndsAModalRunElseTheParentDestroysTheDialog)
{
    cKWRefPtr<cTestDialog> dialog(new cTestDialog(manager.get(), &log, "dialog"));
    root->AddChild(dialog);
    // With the modal flag set, closing must hand the result code to the manager to end the run.
    // The dialog keeps its parent, as whoever started the run still has to take it down.
    dialog->SetModal(true);
    VYREditorCloseDialog(dialog, 0x42b7c356);
    ASSERT_EQ(manager->endedModal.size(), 1u);
    EXPECT_EQ(manager->endedModal[0].first, dialog.get());
    EXPECT_EQ(manager->endedModal[0].second, static_cast<Sint32>(0x42b7c356));
    EXPECT_EQ(dialog->GetParent(), root.get());

    dialog->SetModal(false);
    // Earlier steps may have raised this counter, so it is compared with its value just before the
    // call.
    const int destroyed = manager->destroyed;
    VYREditorCloseDialog(dialog, 1);
    EXPECT_EQ(manager->endedModal.size(), 1u);
    EXPECT_GT(manager->destroyed, destroyed);
    // Readable only because the test holds its own reference to the dialog, which outlasts its
    // removal from the parent.
    EXPECT_EQ(dialog->GetParent(), nullptr);
}
