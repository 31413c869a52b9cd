#include "gameui/commands/cVYRWinAutomationCommands.h"

#include "framework/cKWCommandParameters.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessageServer.h"
#include "framework/cKWSystemService.h"
#include "gfx/platform/cIKWCanvas.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "gfx/platform/cIKWKeyboardMessage.h"
#include "gfx/platform/cIKWMouseMessage.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "util/cKWVariant.h"

#include <chrono>
#include <string>
#include <vector>

namespace
{

// The canvas as the commands read it: the cursor where the test puts it, and the input switch.
class cAutomationCanvas final : public cKWSystemService, public cIKWCanvas
{
public:
    cAutomationCanvas() : cKWSystemService(kKWCanvas_SystemServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only the canvas interface is answered here and every other id goes to the service base.
        // The pointer is handed out with a reference added, which the caller has to release.
        if (iid != kKWCanvasIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWCanvas*>(this);
        AddRef();
        return true;
    }
    // Both bases declare the counting methods, so these two send either path to the service's one
    // count. A reference taken as a canvas then keeps the same object alive as one taken as a
    // service.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool Open(Uint32, Uint32, Uint32) override { return true; }
    bool OpenRect(const KWRect*) override { return true; }
    bool IsOpen() override { return true; }
    bool Close() override { return true; }
    bool Suspend() override { return true; }
    bool Resume() override { return true; }
    void SetRect(Sint32, Sint32, Sint32, Sint32) override {}
    // The rectangle and the size and edge getters below describe the same 800 x 600 area, so they
    // have to change together.
    void GetRect(KWRect* out) override { *out = {0, 0, 800, 600}; }
    void ShowAndFocus() override {}
    void Show() override {}
    void SetTitle(const cIKWString&) override {}
    void Invalidate() override {}
    void RequestPaint() override {}
    // The position is whatever the test last stored. No canvas method writes it, so a synthetic
    // move leaves it unchanged, and the tests use that to tell the two cursor positions apart.
    Sint32 GetMouseX() override { return x; }
    Sint32 GetMouseY() override { return y; }
    Uint32 FlushKeyboardInput() override { return 0; }
    bool PostWindowMessage(cKWVariant*) override { return false; }
    sPXWindow** GetWindowHandleAddress() override { return nullptr; }
    void Destroy() override {}
    void CenterWindow(Uint32) override {}
    Sint32 GetWidth() override { return 800; }
    Sint32 GetHeight() override { return 600; }
    Sint32 GetLeft() override { return 0; }
    Sint32 GetTop() override { return 0; }
    Sint32 GetRight() override { return 800; }
    Sint32 GetBottom() override { return 600; }
    bool IsInputEnabled(Uint32) override { return true; }
    // Calls are kept in order instead of being acted on, and IsInputEnabled goes on answering
    // true. A test can thus count how often the commands really reached the canvas.
    void EnableInput(Uint32 kinds, bool enable) override { switches.push_back({kinds, enable}); }

    Sint32 x = 0;
    Sint32 y = 0;
    std::vector<std::pair<Uint32, bool>> switches;
};

// Every synthetic input message as (type, first word, second word, mask, extra).
class cInputRecorder final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Fixed counts, because the recorder is a plain member of the fixture: releasing it must never
    // delete it.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        cKWRefPtr<cIKWMouseMessage> mouse;
        cKWRefPtr<cIKWKeyboardMessage> key;
        if (message->QueryInterface(kKWIIDMouseMessage, mouse.AsPPVoid()))
        {
            KWPoint point;
            mouse->GetPoint(&point);
            // Mouse and key rows both have five numbers so that one table can compare them. A
            // wheel turn of -120 at 30, 40 is kept as {14, 30, 40, 0, -120}; a key row has 0 in
            // its third and fifth places.
            got.push_back({static_cast<Sint32>(mouse->GetCode()), point.x, point.y,
                           static_cast<Sint32>(mouse->GetFlags()), mouse->GetDelta()});
        }
        else if (message->QueryInterface(kKWIIDKeyboardMessage, key.AsPPVoid()))
            got.push_back({static_cast<Sint32>(key->GetCode()), key->GetKey(), 0,
                           static_cast<Sint32>(key->GetFlags()), 0});
        // A message that is neither mouse nor keyboard is accepted as well, but leaves no row.
        return true;
    }
    std::vector<std::vector<Sint32>> got;
};

class AutomationCommands : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the servers, the canvas and the recorder. The command
        // set registers last, when everything its commands use is in place.
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        messages->Init();
        commands->Init();
        ASSERT_TRUE(frameWork.AddSystemService(canvas));
        for (Uint32 type : {kMouseMessageType, kKeyboardMessageType})
            messages->AddTarget(&input, type);
        set = new cVYRWinAutomationCommands();
        ASSERT_TRUE(set->Register());
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the commands leave while their server still runs, and the
        // servers are shut down before they are taken out of the framework.
        set->Unregister();
        set.Reset();
        // The message server was given the bare address of a member whose counts keep nothing
        // alive. The member is also destroyed before the server reference declared above it, so it
        // must be unsubscribed here.
        for (Uint32 type : {kMouseMessageType, kKeyboardMessageType})
            messages->RemoveTarget(&input, type);
        frameWork.RemoveSystemService(canvas);
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands);
        frameWork.RemoveSystemService(messages);
        WinMgrServiceFixture::TearDown();
    }
    Sint32 Run(const std::string& line)
    {
        // Each line gets new output parameters, so nothing an earlier command wrote can be taken
        // for this one's answer.
        out.Reset();
        EXPECT_TRUE(commands->CreateParameters(out.AsOutParam()));
        return commands->ExecuteCommandLine(line.c_str(), -1, out);
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cAutomationCanvas> canvas{new cAutomationCanvas()};
    cInputRecorder input;
    cKWRefPtr<cVYRWinAutomationCommands> set;
    cKWRefPtr<cKWCommandParameters> out;
};

} // namespace

TEST(AutomationKeyNames, GiveTheirVirtualKeyCodes)
{
    // 0 stands for no key: an empty or unknown name, or a number that does not fit 32 bits.
    // 4294967295 is the largest that passes and 4294967296 gives 0. Function keys count up from
    // 0x70, so f10 is 0x79; f4294967295 must give 0 and not a sum that wrapped round. Case and
    // surrounding blanks do not matter.
    const struct
    {
        const char* name;
        Uint32 code;
    } cases[] = {
        {"A", 0x41},
        {"z", 0x5a},
        {"0x1B", 0x1b},
        {"13", 13},
        {"", 0},
        {"PageDown", 0x22},
        {" Enter ", 0x0d},
        {"numpad5", 5},
        {"numpad*", 0x6a},
        {"numpad 12", 12},
        {"numpad", 0},
        {"f10", 0x79},
        {"F1", 0x70},
        {"?", 0xbf},
        {"~", 0xc0},
        {"xyz", 0},
        {"0x100000000", 0},
        {"4294967296", 0},
        {"f4294967295", 0},
        {"numpad99999999999", 0},
        {"4294967295", 0xffffffffu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cVYRWinAutomationCommands::KeyNameToCode(c.name), c.code) << c.name;
}

TEST_F(AutomationCommands, WindowsAreFoundMovedShownNamedAndDestroyed)
{
    // The ids are 256 and 512 in decimal, so lines with 0x100 and 256 name the same window. The
    // field is the panel's child, which the lines with a parent id depend on.
    cHookWin* panel = Make("panel", 100, 100, 300, 200);
    panel->SetID(0x100);
    cHookWin* field = Make("field", 10, 10, 50, 30, panel);
    field->SetID(0x200);

    // The second number is the parent's id, and 0 there does the same as leaving it out. 2 means
    // no fitting window: an unknown id, a wrong parent, a window given as its own parent, or a
    // plain window where a button or list box is needed. 1 comes from a wait that has not found
    // its window yet.
    const struct
    {
        const char* line;
        Sint32 result;
    } cases[] = {
        {"KWWinIsWindowPresent 0x100", 0},     {"KWWinIsWindowPresent 256 0", 0},
        {"KWWinIsWindowPresent 512 256", 0},   {"KWWinIsWindowPresent 512", 0},
        {"KWWinIsWindowPresent 0 0", 2},       {"KWWinIsWindowPresent 999", 2},
        {"KWWinIsWindowPresent 512 999", 2},   {"KWWinIsWindowPresent 256 256", 2},
        {"KWWinWaitForWindow 999 0 false", 1}, {"KWWinWaitForWindow 256 0 true", 0},
        {"KWWinMoveWindow 999 0 1 1", 2},      {"KWWinShowWindow 999 0 1", 2},
        {"KWWinSetWindowText 999 0 x", 2},     {"KWWinClickButton 256", 2},
        {"KWWinSelectListboxItem 256 0 1", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.line), c.result) << c.line;

    EXPECT_EQ(Run("KWWinMoveWindow 256 0 40 50"), 0);
    EXPECT_EQ(panel->GetLeft(), 40);
    EXPECT_EQ(panel->GetTop(), 50);
    EXPECT_EQ(Run("KWWinShowWindow 512 256 false"), 0);
    EXPECT_FALSE(field->IsVisible());
    EXPECT_EQ(Run("KWWinShowWindow 512 256 1"), 0);
    EXPECT_TRUE(field->IsVisible());
    // The quotes make the two words one argument; the caption must arrive without them.
    EXPECT_EQ(Run("KWWinSetWindowText 512 0 \"two words\""), 0);
    EXPECT_STREQ(field->GetCaption().ToChar(), "two words");
    // Destroyed last, and checked by id alone, since the field pointer must not be used after
    // this.
    EXPECT_EQ(Run("KWWinDestroyWindow 512 256"), 0);
    EXPECT_EQ(Run("KWWinIsWindowPresent 512"), 2);
}

TEST_F(AutomationCommands, KeyAndCharacterEventsReachTheInputTarget)
{
    using T = std::vector<std::vector<Sint32>>;
    // A stroke is down, character, up: codes 5, 4, 6. Shift turns the character 0x61 into 0x41,
    // while the key code is 0x41 either way. Masks add up, so Control with ALT gives 6. A
    // character goes out as its UTF-8 bytes, each a signed number: 0xe9 is c3 a9, hence -61 and
    // -87. 55296 is a surrogate with no UTF-8 form and sends nothing. Unknown words send nothing
    // either, yet the result stays 0.
    const struct
    {
        const char* line;
        T got;
    } cases[] = {
        {"KWWinGenerateInputEvent key stroke a 0 shift",
         {{5, 0x41, 0, 1, 0}, {4, 0x41, 0, 1, 0}, {6, 0x41, 0, 1, 0}}},
        {"KWWinGenerateInputEvent key stroke a",
         {{5, 0x41, 0, 0, 0}, {4, 0x61, 0, 0, 0}, {6, 0x41, 0, 0, 0}}},
        {"KWWinGenerateInputEvent KEY down f1 0 Control ALT", {{5, 0x70, 0, 6, 0}}},
        {"KWWinGenerateInputEvent key up 27", {{6, 27, 0, 0, 0}}},
        {"KWWinGenerateInputEvent key move a", {}},
        {"KWWinGenerateInputEvent key what a", {}},
        {"KWWinGenerateInputEvent char any 0xe9", {{4, -61, 0, 0, 0}, {4, -87, 0, 0, 0}}},
        {"KWWinGenerateInputEvent char any 55296", {}},
        {"KWWinGenerateInputEvent cursorKey down left", {{7, 30, 40, 0, 0}}},
        {"KWWinGenerateInputEvent cursorKey stroke right 0 shift",
         {{7, 30, 40, 1, 0}, {10, 30, 40, 1, 0}}},
        {"KWWinGenerateInputEvent cursorWheel any -120", {{14, 30, 40, 0, -120}}},
        {"KWWinGenerateInputEvent nothing stroke a", {}},
    };
    // The switch is off in this test, so the cursor rows must carry this canvas position.
    canvas->x = 30;
    canvas->y = 40;
    for (const auto& c : cases)
    {
        input.got.clear();
        EXPECT_EQ(Run(c.line), 0) << c.line;
        EXPECT_EQ(input.got, c.got) << c.line;
    }
}

TEST_F(AutomationCommands, TheUserInputSwitchNestsAndTurnsCursorMovesSynthetic)
{
    // No device word: nothing at all.
    EXPECT_EQ(Run("KWWinEnableUserInput 0"), 0);
    EXPECT_EQ(set->GetInputEnableDepth(), 0);
    EXPECT_TRUE(canvas->switches.empty());

    EXPECT_EQ(Run("KWWinEnableUserInput 0 mouse keyboard"), 0);
    EXPECT_EQ(Run("KWWinEnableUserInput 0 cursor"), 0);
    EXPECT_EQ(set->GetInputEnableDepth(), 2);
    // Two openings but one call: only the step from depth 0 to 1 reaches the canvas, with the mask
    // 3 for mouse and keyboard together. The inner request for the cursor just raises the depth.
    EXPECT_EQ(canvas->switches, (std::vector<std::pair<Uint32, bool>>{{3, false}}));
    input.got.clear();
    EXPECT_EQ(Run("KWWinGenerateInputEvent cursorMove any 12 34"), 0);
    EXPECT_EQ(input.got, (std::vector<std::vector<Sint32>>{{13, 12, 34, 0, 0}}));

    EXPECT_EQ(Run("KWWinEnableUserInput 1 cursor"), 0);
    EXPECT_EQ(Run("KWWinEnableUserInput 1 mouse keyboard"), 0);
    EXPECT_EQ(set->GetInputEnableDepth(), 0);
    // Closing mirrors this: 2 to 1 is silent, and 1 to 0 makes the one call that turns input on
    // again.
    EXPECT_EQ(canvas->switches, (std::vector<std::pair<Uint32, bool>>{{3, false}, {3, true}}));
    // A closing request at 0 does nothing; moves go to the system cursor again.
    EXPECT_EQ(Run("KWWinEnableUserInput 1 mouse"), 0);
    EXPECT_EQ(set->GetInputEnableDepth(), 0);
    input.got.clear();
    Run("KWWinGenerateInputEvent cursorMove any 12 34");
    EXPECT_TRUE(input.got.empty());
}

TEST_F(AutomationCommands, APacedCursorMoveArrivesAtItsTarget)
{
    // With the switch open each step arrives as a message the recorder can see, instead of moving
    // the system cursor.
    Run("KWWinEnableUserInput 0 mouse");
    canvas->x = 100;
    canvas->y = 100;
    // Without wait one step at a time, at least 4 pixels a second even for a speed of 1 or NaN.
    EXPECT_EQ(Run("KWWinMoveCursorToPosition 101 100 1"), 1);
    const auto start = std::chrono::steady_clock::now();
    // One pixel at 4 pixels a second takes about a quarter of a second. The limit of 3 seconds
    // leaves ample room and ends the loop if the cursor never arrives.
    Sint32 result = 1;
    while (result == 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        result = Run("KWWinMoveCursorToPosition 101 100 nan");
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(input.got.empty());
    EXPECT_EQ(input.got.back(), (std::vector<Sint32>{13, 101, 100, 0, 0}));

    // With wait the loop follows the points it set, though the canvas still reads the start,
    // and ends on the target.
    input.got.clear();
    // The way from 100, 100 is 60 across and 80 down, so 100 pixels, or about a quarter of a
    // second at 400 a second.
    EXPECT_EQ(Run("KWWinMoveCursorToPosition 160 180 400 true"), 0);
    // At least two messages show that the cursor travelled and did not jump. The loop below then
    // checks that x never goes back, as it would if a step began again from the canvas position.
    ASSERT_GE(input.got.size(), 2u);
    EXPECT_EQ(input.got.back(), (std::vector<Sint32>{13, 160, 180, 0, 0}));
    for (size_t i = 1; i < input.got.size(); ++i)
        EXPECT_GE(input.got[i][1], input.got[i - 1][1]) << i;
    // A target far beyond 32-bit squares arrives without overflow.
    input.got.clear();
    // The square of 2000000000 is 4e18, far above what 32 bits hold, and the huge speed must still
    // stop exactly on the target.
    EXPECT_EQ(Run("KWWinMoveCursorToPosition 2000000000 -2000000000 1e30 true"), 0);
    EXPECT_EQ(input.got.back(), (std::vector<Sint32>{13, 2000000000, -2000000000, 0, 0}));
    Run("KWWinEnableUserInput 1 mouse");
}

TEST_F(AutomationCommands, ClickingAButtonPressesAndReleasesItAtItsCentre)
{
    cHookWin* panel = Make("panel", 100, 100, 300, 200);
    panel->SetID(0x100);
    std::vector<std::uintptr_t> clicked;
    // The panel hears its child's notifications, and the second word of a click is compared with
    // the button's id.
    panel->onMsg = [&](const KWWinMsg& msg)
    {
        if (msg.type == kKWWinMsgNotify && msg.word1 == kKWWinBtnMsgClicked)
            clicked.push_back(msg.word2);
    };
    cKWRefPtr<KWWinBtn> button(new KWWinBtn(manager.get(), manager->GetKeyboardState()));
    button->SetID(0x300);
    button->SetArea(20, 20, 100, 44);
    ASSERT_TRUE(panel->AddChild(button.get()));

    EXPECT_EQ(Run("KWWinClickButton 0x300"), 0);
    // The button posts its click, as it does for the player's.
    manager->ProcessPostedMessages();
    EXPECT_EQ(clicked, std::vector<std::uintptr_t>{0x300});
    EXPECT_FALSE(button->GetBtnFlag(kKWWinBtnFlagPressed)) << "the release followed the press";
    // No window may still hold the mouse after the click, or later mouse input would keep going to
    // it.
    EXPECT_EQ(manager->GetCapture(), nullptr);
    // The button found under its parent's id clicks again.
    EXPECT_EQ(Run("KWWinClickButton 768 256"), 0);
    manager->ProcessPostedMessages();
    EXPECT_EQ(clicked.size(), 2u);
    panel->RemoveChild(button.get());
}

// While scripted input plays the graphics system draws the cursor itself, the system cursor
// being hidden: from the outer opening request to the outer closing one.
TEST_F(AutomationCommands, TheGraphicsSystemDrawsTheCursorWhileTheSwitchIsOn)
{
    cKWRefPtr<cKWGraphicSystemW32> graphics(new cKWGraphicSystemW32);
    ASSERT_TRUE(frameWork.AddSystemService(graphics));
    ASSERT_TRUE(graphics->IsSystemCursorShown());
    // The depth runs 1, 2, 1, 0, 0. The cursor returns only at the step to 0, and the surplus
    // closing request at the end must not hide it again.
    const struct
    {
        const char* line;
        bool shown;
    } steps[] = {
        {"KWWinEnableUserInput 0 mouse", false},
        {"KWWinEnableUserInput 0 keyboard", false},
        {"KWWinEnableUserInput 1 keyboard", false},
        {"KWWinEnableUserInput 1 mouse", true},
        {"KWWinEnableUserInput 1 mouse", true},
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ(Run(step.line), 0) << step.line;
        EXPECT_EQ(graphics->IsSystemCursorShown(), step.shown) << step.line;
    }
    frameWork.RemoveSystemService(graphics);
}

// A replayed drag reaches the windows as a real one does: the button goes down where the
// synthetic moves put the cursor, which the canvas never hears of, and the moves between press
// and release say that the left button is held.
TEST_F(AutomationCommands, ASyntheticDragPressesWhereTheCursorWasMovedAndHoldsTheButton)
{
    // This place differs from every synthetic one below, so a press that read the canvas would
    // show up as 5, 6.
    canvas->x = 5;
    canvas->y = 6;
    Run("KWWinEnableUserInput 0 mouse");
    input.got.clear();
    for (const char* line :
         {"KWWinGenerateInputEvent cursorMove any 50 60", "KWWinGenerateInputEvent cursorKey down left",
          "KWWinGenerateInputEvent cursorMove any 70 60", "KWWinGenerateInputEvent cursorKey up left",
          "KWWinGenerateInputEvent cursorMove any 80 60"})
        EXPECT_EQ(Run(line), 0) << line;
    // Only the move to 70, 60 lies between press and release, so it alone has 0x10 in its mask.
    // The press and the release themselves carry 0.
    EXPECT_EQ(input.got, (std::vector<std::vector<Sint32>>{{13, 50, 60, 0, 0},
                                                           {7, 50, 60, 0, 0},
                                                           {13, 70, 60, 0x10, 0},
                                                           {10, 70, 60, 0, 0},
                                                           {13, 80, 60, 0, 0}}));
    Run("KWWinEnableUserInput 1 mouse");
    // Real input again: the press is where the canvas has the cursor.
    input.got.clear();
    // The last synthetic position was 80, 60; the row 7, 5, 6 shows that closing the switch made
    // the commands forget it.
    Run("KWWinGenerateInputEvent cursorKey down left");
    Run("KWWinGenerateInputEvent cursorKey up left");
    EXPECT_EQ(input.got, (std::vector<std::vector<Sint32>>{{7, 5, 6, 0, 0}, {10, 5, 6, 0, 0}}));
}
