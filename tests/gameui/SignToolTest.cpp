#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cVYRSignpostOccupant.h"
#include "city/cVYRTextDecalOccupant.h"
#include "framework/KWTickMessage.h"
#include "framework/cKWTickMessageServer.h"
#include "gameui/tools/cVYRDemolishSignsTool.h"
#include "gameui/tools/cVYRSignTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/ui/ClipboardStandIn.h"
#include "ui/ime/cIKWIMEServer.h"
#include "util/PXText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The tools with the sounds they play kept.
class cHeardSignTool final : public cVYRSignTool
{
public:
    // Keeps the ids in the order they were asked for, so a test can check both which sound came
    // and how many.
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

class cHeardDemolishSignsTool final : public cVYRDemolishSignsTool
{
public:
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

constexpr Uint32 kEnter = 13;
constexpr Uint32 kBackspace = 8;

class SignTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        // The manager must be in the city's table and the cached subsystem pointers refreshed
        // before its Init and before a tool starts, since planting a sign goes through it.
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPropManagerCID, kVYRPropManagerIID,
                                                       props.AsPPVoid()));
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        CacheCitySubsystems();
        ASSERT_TRUE(props->Init());
        frameWork.AddSystemService(notifications.get());
        frameWork.AddSystemService(clipboard.get());
    }
    void TearDown() override
    {
        // The view's pointers to a sign and a tool are cleared before either can go away.
        view.pointed = nullptr;
        view.current = nullptr;
        // A tool still editing an empty sign removes it from the city when it shuts down, so this
        // has to happen while the prop manager is running.
        if (tool)
            tool->Shutdown();
        tool.Reset();
        if (demolish)
            demolish->Shutdown();
        demolish.Reset();
        frameWork.RemoveSystemService(clipboard.get());
        frameWork.RemoveSystemService(notifications.get());
        props->Shutdown();
        // The cache is refreshed with the entry empty, so no cached pointer is left when the
        // manager is released below.
        testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
        CacheCitySubsystems();
        props.Reset();
        cToolCityTest::TearDown();
    }
    // Uses EXPECT because ASSERT needs a function that returns void. A test that calls this again
    // must first shut the old tool down and clear view.current, as the loops below do.
    cHeardSignTool& Start()
    {
        tool = new cHeardSignTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // A new sign planted at the cell's centre, left in editing.
    cVYRSignpostOccupant* Plant(Sint32 cellX, Sint32 cellZ)
    {
        // The release at the same point leaves the new sign in editing, so typing can follow at
        // once. The result is null when no sign was planted.
        EXPECT_TRUE(tool->OnMouseDown(cToolView::At(cellX), cToolView::At(cellZ), 0x10));
        tool->OnMouseUp(cToolView::At(cellX), cToolView::At(cellZ), 0);
        return Current();
    }
    cVYRSignpostOccupant* Current() const
    {
        // Null when the tool has no current sign, as a cast of null gives null.
        return dynamic_cast<cVYRSignpostOccupant*>(tool->GetCurrentSign());
    }
    void Type(const std::string& bytes)
    {
        // Sends one byte per call, so a character of several bytes reaches the tool in pieces. The
        // cast keeps 0xC3 at 195; as a signed char it would turn into a huge unsigned value.
        for (const char byte : bytes)
            tool->OnChar(static_cast<Uint8>(byte));
    }
    static std::string TextOf(cIVYRSignpostOccupant* sign)
    {
        cPXString text;
        sign->GetText(text);
        return text.ToChar();
    }
    // What the input-method code is told of the typing point.
    KWTickMessage AskTextCursor()
    {
        // The message is sent by address, so a listener writes its answer into it. Tests read
        // data1: 1 while a sign is being edited, 0 otherwise.
        KWTickMessage query;
        query.type = kKWIMEMsgQueryInputPos;
        query.data2 = query.data3 = 2;
        notifications->Send(&query);
        return query;
    }

    cKWRefPtr<cIVYRPropManager> props;
    cKWRefPtr<cKWTickMessageServer> notifications{new cKWTickMessageServer()};
    cKWRefPtr<cClipboardStandIn> clipboard{new cClipboardStandIn()};
    // At most one of the two tools is in use in a test. TearDown shuts down whichever is set.
    cKWRefPtr<cHeardSignTool> tool;
    cKWRefPtr<cHeardDemolishSignsTool> demolish;
};

} // namespace

TEST_F(SignTool, PressesMovesAndReleasesWalkTheStates)
{
    cHeardSignTool& t = Start();
    // Keeps the planted sign alive and reachable for the checks after the tool has let go of it.
    cKWRefPtr<cVYRSignpostOccupant> sign;
    enum eAction
    {
        kPress,
        kMove,
        kRelease,
        kTypeHi,
        kEnterKey,
    };
    // What happens, where, whether the view reports the sign under the pointer, and what must hold
    // afterwards. A sound of 0 means that none may be played.
    struct sStep
    {
        const char* what;
        eAction action;
        Sint32 cell;
        bool onSign;
        Uint32 state;
        bool current;
        Uint32 sound;
    };
    using S = cVYRSignTool;
    // One continuous story, so rows can't be reordered or run alone. While editing, a press at
    // cell 20 only ends the editing: the state is idle but the sign is still current, and it takes
    // the move in the next row to let go. On release, a sign that was dragged lands and goes idle,
    // while one that was pressed without a move opens for editing.
    const sStep steps[] = {
        {"press on ground plants", kPress, 10, false, S::kStateEditing, true, S::kSoundPlanted},
        {"release keeps editing", kRelease, 10, false, S::kStateEditing, true, 0},
        {"typing", kTypeHi, 10, false, S::kStateEditing, true, 0},
        {"a press only commits", kPress, 20, false, S::kStateIdle, true, 0},
        {"hovering off lets go", kMove, 20, false, S::kStateIdle, false, 0},
        {"hovering on highlights", kMove, 10, true, S::kStateIdle, true, 0},
        {"press on the sign", kPress, 10, true, S::kStatePressed, true, S::kSoundPickedUp},
        {"a move drags", kMove, 12, true, S::kStateDragging, true, 0},
        {"a sign with text just lands", kRelease, 12, true, S::kStateIdle, true, S::kSoundPlanted},
        {"press again", kPress, 12, true, S::kStatePressed, true, S::kSoundPickedUp},
        {"a click edits", kRelease, 12, true, S::kStateEditing, true, 0},
        {"Enter lets go", kEnterKey, 12, true, S::kStateIdle, false, 0},
    };
    for (const sStep& step : steps)
    {
        // Before the first press there is no sign yet, so nothing is reported under the pointer.
        view.pointed = step.onSign && sign ? sign->GetOccupant() : nullptr;
        const size_t sounds = t.heard.size();
        const Sint32 at = cToolView::At(step.cell);
        switch (step.action)
        {
            case kPress:
                EXPECT_TRUE(t.OnMouseDown(at, at, 0x10)) << step.what;
                break;
            case kMove:
                EXPECT_TRUE(t.OnMouseMove(at, at, 0x10)) << step.what;
                break;
            case kRelease:
                EXPECT_TRUE(t.OnMouseUp(at, at, 0)) << step.what;
                break;
            case kTypeHi:
                Type("Hi");
                break;
            case kEnterKey:
                EXPECT_TRUE(t.OnChar(kEnter)) << step.what;
                break;
        }
        // Taken once, from the first step. Later steps may leave the tool without a current sign.
        if (!sign)
            sign = Current();
        EXPECT_EQ(t.GetState(), step.state) << step.what;
        EXPECT_EQ(t.GetCurrentSign() != nullptr, step.current) << step.what;
        if (step.sound)
        {
            // Exactly one new sound is allowed, so a sound played twice fails as well as a wrong
            // one.
            ASSERT_EQ(t.heard.size(), sounds + 1) << step.what;
            EXPECT_EQ(t.heard.back(), step.sound) << step.what;
        }
        else
            EXPECT_EQ(t.heard.size(), sounds) << step.what;
        ASSERT_TRUE(sign) << step.what;
        EXPECT_TRUE(Stands(sign->GetOccupant())) << step.what << ": a sign with text stays";
        // The highlight follows the tool's hold on the sign: on while it is current, off once it
        // is let go.
        EXPECT_EQ(sign->IsHighlighted(), step.current) << step.what;
    }
    // The drag moved the sign to the pointer's ground point.
    Float32 at[3] = {};
    // The release was at cell 12 on both axes. The height, at[1], is left unchecked.
    sign->GetPosition(at);
    EXPECT_EQ(at[0], cToolView::At(12));
    EXPECT_EQ(at[2], cToolView::At(12));
    EXPECT_EQ(TextOf(sign.get()), "Hi");
}

TEST_F(SignTool, AnEmptySignGoesWhenTheToolLetsGoOfIt)
{
    struct sCase
    {
        const char* what;
        void (*letGo)(cVYRSignTool&);
    };
    // Four ways to let go of a sign that has no text. In each the sign must leave the city and the
    // tool must hold nothing.
    const sCase cases[] = {
        {"Enter", [](cVYRSignTool& t) { t.OnChar(kEnter); }},
        {"hovering away after the commit",
         [](cVYRSignTool& t)
         {
             // The press commits the empty text but keeps the sign current; the move with nothing
             // under the pointer lets it go.
             t.OnMouseDown(cToolView::At(30), cToolView::At(30), 0x10);
             t.OnMouseMove(cToolView::At(30), cToolView::At(30), 0);
         }},
        {"the tool's end", [](cVYRSignTool& t) { t.Shutdown(); }},
        {"typed and rubbed out",
         [](cVYRSignTool& t)
         {
             // Text that was typed and fully erased counts as empty, just like text never typed.
             t.OnChar('x');
             t.OnChar(kBackspace);
             t.OnChar(kEnter);
         }},
    };
    for (const sCase& c : cases)
    {
        cHeardSignTool& t = Start();
        // The reference keeps the object valid after it has left the city, so Stands can still be
        // asked about it.
        const cKWRefPtr<cVYRSignpostOccupant> sign(Plant(5, 5));
        ASSERT_TRUE(sign) << c.what;
        ASSERT_TRUE(Stands(sign->GetOccupant())) << c.what;
        c.letGo(t);
        EXPECT_FALSE(Stands(sign->GetOccupant())) << c.what;
        EXPECT_EQ(t.GetCurrentSign(), nullptr) << c.what;
        // In the case of the tool's end this is the second Shutdown, which must do no harm. The
        // view forgets the tool before it is released.
        t.Shutdown();
        view.current = nullptr;
        tool.Reset();
    }
}

TEST_F(SignTool, TypedAndPastedTextKeepsWholeValidCharactersUpToTheLimit)
{
    // The steps are applied in the order before, backspaces, typed, pasted; text is what the sign
    // must hold at the end.
    struct sCase
    {
        const char* what;
        std::string before;
        std::string typed;
        std::string pasted;
        int backspaces;
        std::string text;
    };
    // The limit is 33 characters, not bytes, so forty overflows it by seven and the other string
    // fills it exactly.
    const std::string forty(40, 'a');
    const std::string thirtyThree(33, 'a');
    // A line feed uses up a place but is not kept: "ab", the feed and "cd" take 5 of 33 places, so
    // 28 of the 30 letters fit and the sign holds 32 characters. Incomplete or malformed sequences
    // are dropped while the valid characters around them stay. Some literals are split because a
    // "b" right after a hex escape would be read as part of it.
    const sCase cases[] = {
        {"forty typed", "", forty, "", 0, thirtyThree},
        {"forty pasted", "", "", forty, 0, thirtyThree},
        {"a full sign takes nothing", thirtyThree, "b", "b", 0, thirtyThree},
        {"one out, one in", thirtyThree, "", "bc", 1, std::string(32, 'a') + "b"},
        {"line feeds count but stay out", "", "", "ab\ncd" + std::string(30, 'e'), 0,
         "abcd" + std::string(28, 'e')},
        {"two bytes typed one by one", "", "\xc3\xa9", "", 0, "\xc3\xa9"},
        {"backspace takes the whole character", "x\xe2\x82\xac", "", "", 1, "x"},
        {"a four-byte character", "", "\xf0\x9f\x98\x80", "", 0, "\xf0\x9f\x98\x80"},
        {"lead bytes alone are dropped", "", std::string(20, 'z'), std::string(20, '\xc3'), 0,
         std::string(20, 'z')},
        {"33 two-byte characters", "", "",
         []
         {
             // Forty characters of two bytes each, 80 bytes in all.
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "\xc3\xa9";
             return s;
         }(),
         0,
         []
         {
             // The 33 characters that are kept take 66 bytes, which shows that the limit does not
             // count bytes.
             std::string s;
             for (int i = 0; i < 33; ++i)
                 s += "\xc3\xa9";
             return s;
         }()},
        {"a character cut off at the paste's end", "", "", "ab\xe2\x82", 0, "ab"},
        {"a lone continuation byte typed", "",
         "a\xa9"
         "b",
         "", 0, "ab"},
        {"a lead byte cut short by a plain one", "",
         "\xc3"
         "b",
         "", 0, "b"},
        {"an overlong form pasted", "", "",
         "a\xc0\xaf"
         "b",
         0, "ab"},
        {"five-byte leads are no character", "", "\xf8\x88\x80\x80\x80", "", 0, ""},
        {"control bytes typed are ignored", "", "a\tb", "", 0, "ab"},
    };
    for (const sCase& c : cases)
    {
        cHeardSignTool& t = Start();
        // Signs with text from earlier cases still stand in this cell. The view reports nothing
        // under the pointer, so the press plants a new sign and does not pick up an old one.
        cVYRSignpostOccupant* sign = Plant(3, 3);
        ASSERT_TRUE(sign) << c.what;
        Type(c.before);
        for (int i = 0; i < c.backspaces; ++i)
            t.OnChar(kBackspace);
        Type(c.typed);
        if (!c.pasted.empty())
        {
            clipboard->text = c.pasted;
            clipboard->hasText = true;
            // Pasting comes in as a key press with Control, not as a character, and must be
            // reported as used even if nothing fits.
            EXPECT_TRUE(t.OnKeyDown(cVYRSignTool::kKeyV, cVYRSignTool::kFlagControl)) << c.what;
        }
        // The sign shows the text while it is being typed, so it and the tool's edit text must
        // agree before Enter.
        EXPECT_EQ(TextOf(sign), c.text) << c.what;
        EXPECT_EQ(t.GetEditText().ToChar(), c.text) << c.what;
        // Checks the expected text itself. As the sign's text was just found equal to it, that is
        // valid UTF-8 too.
        EXPECT_TRUE(PXIsValidText(reinterpret_cast<const Uint8*>(c.text.data()),
                                  static_cast<Uint32>(c.text.size()), kPXEncodingUTF8))
            << c.what;
        t.OnChar(kEnter);
        t.Shutdown();
        view.current = nullptr;
        tool.Reset();
        // Keeps this case's clipboard from reaching the next one.
        clipboard->hasText = false;
    }
}

TEST_F(SignTool, KeysWhileEditingAndWhileIdle)
{
    cHeardSignTool& t = Start();
    cKWRefPtr<cVYRSignpostOccupant> sign(Plant(8, 8));
    Type("Old");
    t.OnChar(kEnter);
    // Editing again begins from "Old".
    view.pointed = sign->GetOccupant();
    // Press and release without a move in between count as a click, which opens the sign for
    // editing again.
    t.OnMouseDown(cToolView::At(8), cToolView::At(8), 0x10);
    t.OnMouseUp(cToolView::At(8), cToolView::At(8), 0);
    ASSERT_EQ(t.GetState(), cVYRSignTool::kStateEditing);
    Type("er");
    EXPECT_EQ(TextOf(sign.get()), "Older");

    clipboard->text = "pasted";
    clipboard->hasText = true;
    // The key sent, whether the tool must report it as used, and the text and state that must
    // follow.
    struct sKey
    {
        const char* what;
        Uint32 key;
        Uint32 flags;
        bool used;
        std::string text;
        Uint32 state;
    };
    using C = cVYRViewInputControl;
    // The rows share one editing session. Escape puts back "Old", the text from when this editing
    // began, and returns false so the view can act on it too, yet the tool stays in editing. That
    // is why the paste after it gives "Oldpasted" and not "Olderpasted".
    const sKey keys[] = {
        {"Ctrl+Shift+V pastes nothing", cVYRSignTool::kKeyV, C::kFlagControl | C::kFlagShift, true,
         "Older", cVYRSignTool::kStateEditing},
        {"V alone is a typed letter's key", cVYRSignTool::kKeyV, 0, true, "Older",
         cVYRSignTool::kStateEditing},
        {"a tool shortcut is swallowed", 'Z', 0, true, "Older", cVYRSignTool::kStateEditing},
        {"Delete does not remove while editing", cVYRSignTool::kKeyDelete, 0, true, "Older",
         cVYRSignTool::kStateEditing},
        {"Escape restores and goes on to the view", C::kKeyEscape, 0, false, "Old",
         cVYRSignTool::kStateEditing},
        {"Ctrl+V pastes", cVYRSignTool::kKeyV, C::kFlagControl, true, "Oldpasted",
         cVYRSignTool::kStateEditing},
    };
    for (const sKey& k : keys)
    {
        EXPECT_EQ(t.OnKeyDown(k.key, k.flags), k.used) << k.what;
        EXPECT_EQ(TextOf(sign.get()), k.text) << k.what;
        EXPECT_EQ(t.GetState(), k.state) << k.what;
    }
    // The Escape character itself changes nothing more.
    EXPECT_TRUE(t.OnChar(27));
    // The Escape key had already restored the text before the paste; its character is used up
    // without undoing the paste.
    EXPECT_EQ(TextOf(sign.get()), "Oldpasted");

    // Idle, the keys go to the view, and Delete takes the sign under the pointer.
    t.OnChar(kEnter);
    // Enter let go of the sign. Moving over it makes it current again, which Delete depends on.
    t.OnMouseMove(cToolView::At(8), cToolView::At(8), 0);
    ASSERT_EQ(t.GetCurrentSign(), sign.get());
    // False means not used: outside editing, keys and characters are left to the view.
    EXPECT_FALSE(t.OnKeyDown('Z', 0));
    EXPECT_FALSE(t.OnChar('a'));
    EXPECT_TRUE(t.OnKeyDown(cVYRSignTool::kKeyDelete, 0));
    EXPECT_FALSE(Stands(sign->GetOccupant()));
    EXPECT_EQ(t.GetCurrentSign(), nullptr);
    // With no current sign, Delete is not used and also goes to the view.
    EXPECT_FALSE(t.OnKeyDown(cVYRSignTool::kKeyDelete, 0)) << "nothing left to delete";
}

TEST_F(SignTool, ThePressOutsideTheGroundPlantsNothing)
{
    cHeardSignTool& t = Start();
    // A point off the ground gives no place to plant, so the press returns false and state,
    // current sign and sounds stay as they were.
    EXPECT_FALSE(t.OnMouseDown(-5, -5, 0x10));
    EXPECT_EQ(t.GetCurrentSign(), nullptr);
    EXPECT_EQ(t.GetState(), cVYRSignTool::kStateIdle);
    EXPECT_TRUE(t.heard.empty());
}

TEST_F(SignTool, TheInputMethodLearnsWhereTheTextIsOnlyWhileEditing)
{
    cHeardSignTool& t = Start();
    // The tool is running but no sign is being edited, so data1 stays 0.
    EXPECT_EQ(AskTextCursor().data1, 0u) << "nothing typed";
    cVYRSignpostOccupant* sign = Plant(4, 6);
    ASSERT_TRUE(sign);
    const KWTickMessage editing = AskTextCursor();
    EXPECT_EQ(editing.data1, 1u);
    Type("A");
    t.OnChar(kEnter);
    // Committing ends the answers, although the sign and its text remain in the city.
    EXPECT_EQ(AskTextCursor().data1, 0u) << "no longer editing";
    t.Shutdown();
    EXPECT_EQ(AskTextCursor().data1, 0u) << "the tool stopped listening";
}

TEST_F(SignTool, TheDemolitionToolTakesSignsAndLabelsUnderThePointer)
{
    cKWRefPtr<cIKWUnknown> madeSign(cVYRSignpostOccupant::Create());
    cKWRefPtr<cIVYRSignpostOccupant> sign;
    ASSERT_TRUE(madeSign->QueryInterface(kVYRSignpostOccupantIID, sign.AsPPVoid()));
    // Position and text are set before the sign goes into the prop manager, and the same holds for
    // the label below.
    sign->GetOccupant()->SetPosition(cToolView::At(2), 0, cToolView::At(2));
    sign->SetText(cPXString("Post"));
    ASSERT_TRUE(props->InsertProp(sign->GetOccupant()));
    cKWRefPtr<cIKWUnknown> madeLabel(cVYRTextDecalOccupant::Create());
    cKWRefPtr<cIVYRTextDecalOccupant> label;
    ASSERT_TRUE(madeLabel->QueryInterface(kVYRTextDecalOccupantIID, label.AsPPVoid()));
    label->GetOccupant()->SetPosition(cToolView::At(20), 0, cToolView::At(20));
    label->SetText(cPXString("Ground"));
    ASSERT_TRUE(props->InsertProp(label->GetOccupant()));
    // The concrete types are used to read the label's alpha and the sign's highlight.
    auto* decal = dynamic_cast<cVYRTextDecalOccupant*>(label.get());
    auto* post = dynamic_cast<cVYRSignpostOccupant*>(sign.get());
    ASSERT_TRUE(decal && post);

    demolish = new cHeardDemolishSignsTool();
    view.current = demolish.get();
    ASSERT_TRUE(demolish->Init());
    // The label has no render object: only the ground finds it.
    const Sint32 onLabel = cToolView::At(20), onSign = cToolView::At(2), away = cToolView::At(40);
    // The view reports nothing under the pointer here, so the label must be found from the ground
    // point alone.
    demolish->OnMouseMove(onLabel, onLabel, 0);
    ASSERT_NE(demolish->GetHovered(), nullptr);
    EXPECT_EQ(demolish->GetHovered()->GetOccupant(), label->GetOccupant());
    EXPECT_FLOAT_EQ(decal->GetAlpha(), cVYRDemolishSignsTool::kHoverAlpha);
    demolish->OnMouseMove(away, away, 0);
    EXPECT_EQ(demolish->GetHovered(), nullptr);
    // Leaving the label must undo the hover look, or it would stay drawn with the hover alpha.
    EXPECT_FLOAT_EQ(decal->GetAlpha(), cVYRDemolishSignsTool::kRestAlpha);
    // The sign is found the other way, through what the view reports under the pointer.
    view.pointed = sign->GetOccupant();
    demolish->OnMouseMove(onSign, onSign, 0);
    EXPECT_TRUE(post->IsHighlighted());
    // The release does the removing, on whatever the last move left hovered; no press is needed
    // before it.
    EXPECT_TRUE(demolish->OnMouseUp(onSign, onSign, 0));
    EXPECT_FALSE(Stands(sign->GetOccupant()));
    // Only the hovered object goes; the label, hovered earlier but left since, must stay.
    EXPECT_TRUE(Stands(label->GetOccupant()));
    ASSERT_EQ(demolish->heard.size(), 1u);
    EXPECT_EQ(demolish->heard[0], cVYRDemolishSignsTool::kSoundRemoved);
    // The removed sign must no longer be reported, or the next move would find it and not the
    // label.
    view.pointed = nullptr;
    demolish->OnMouseMove(onLabel, onLabel, 0);
    demolish->OnMouseUp(onLabel, onLabel, 0);
    EXPECT_FALSE(Stands(label->GetOccupant()));
    // A click over nothing removes nothing and plays nothing.
    demolish->OnMouseMove(away, away, 0);
    EXPECT_TRUE(demolish->OnMouseUp(away, away, 0));
    // One sound for the sign and one for the label make 2, so the click over empty ground added
    // none, though it still returned true.
    EXPECT_EQ(demolish->heard.size(), 2u);
}
