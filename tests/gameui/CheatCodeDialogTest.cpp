/*
 * Drives the cheat-code dialog with key messages sent to its input line and checks the posted
 * modal result, the text left in the line, the history and the caret. The fixture joins a real
 * cheat-code manager and command server to one listener, so what the listener heard shows which of
 * them took a typed line. The manager reaches the dialog through the service cache, and the
 * history is static to the dialog class, so both are reset around each test.
 */
#include "gameui/common/cVYRWinCheatCodeDialog.h"

#include "app/VYRServiceCache.h"
#include "app/cVYRCheatCodeManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWMessageServer.h"
#include "tests/city/FakeApp.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinKeys.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/cIKWString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr Uint32 kDialogLevyCode = 0x10;
constexpr Uint32 kDialogEchoCommand = 0x7e570001;
// Stands for "nothing posted"; it must differ from 0 and 1, the results the dialog does post.
constexpr Sint32 kDialogNoEnd = -99;

// Notes the typed lines of the codes and the commands it hears.
class cDialogListener final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant because the listener is a member of the fixture: releasing a reference
    // must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The type is tested before the text is used, so a command is noted as "command" whatever
        // its data holds, and a message without text as an empty string.
        const auto* text = message->GetDataAs<cIKWString>(2);
        heard.push_back(message->GetType() == kDialogEchoCommand ? "command"
                        : text                                   ? text->ToChar()
                                                                 : "");
        return true;
    }
    std::vector<std::string> heard;
};

// The dialog under the real window manager, with the real cheat-code manager knowing "levy" and
// the command server knowing "Echo".
class CheatCodeDialog : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(messages.get());
        frameWork.AddSystemService(commands.get());
        messages->Init();
        commands->Init();
        ASSERT_TRUE(commands->RegisterCommand(kDialogEchoCommand, "Echo", nullptr));
        messages->AddTarget(&listener, kDialogEchoCommand);
        ASSERT_TRUE(cheats->RegisterCheatCode(kDialogLevyCode, cPXString("levy")));
        cheats->AddNotificationTarget(&listener, kDialogLevyCode);
        VYRSetCachedCheatCodeManager(cheats.get());
        // Lines left by an earlier test in the same process would shift the cursors and counts
        // expected here.
        cVYRWinCheatCodeDialog::History().clear();
    }
    void TearDown() override
    {
        // The dialogs go first, while the window manager and both servers still exist; the base
        // fixture is torn down last.
        for (const cKWRefPtr<cVYRWinCheatCodeDialog>& dialog : dialogs)
        {
            dialog->Shutdown();
            manager->GetMainWindow()->RemoveChild(dialog.get());
        }
        dialogs.clear();
        cVYRWinCheatCodeDialog::History().clear();
        VYRSetCachedCheatCodeManager(nullptr);
        messages->RemoveTarget(&listener, kDialogEchoCommand);
        commands->Shutdown();
        messages->Shutdown();
        frameWork.RemoveSystemService(commands.get());
        frameWork.RemoveSystemService(messages.get());
        WinMgrServiceFixture::TearDown();
    }
    // The reference returned stays valid until TearDown, even after another Open: the vector holds
    // counted pointers, so its growth moves those and not the dialogs.
    cVYRWinCheatCodeDialog& Open()
    {
        cKWRefPtr<cVYRWinCheatCodeDialog> dialog(
            new cVYRWinCheatCodeDialog(manager.get(), manager->GetKeyboardState()));
        manager->GetMainWindow()->AddChild(dialog.get());
        EXPECT_TRUE(dialog->Init());
        dialogs.push_back(dialog);
        return *dialog;
    }
    // The key as the input line receives it: its filter, the dialog, sees it first.
    static void Press(cVYRWinCheatCodeDialog& dialog, Uint32 key, Uint32 modifiers = 0)
    {
        dialog.GetInputLine()->GetWindow()->DoWinMsg({kKWWinMsgKeyDown, key, modifiers, 0});
    }
    static std::string Line(cVYRWinCheatCodeDialog& dialog)
    {
        cPXString text;
        dialog.GetInputLine()->GetText(text);
        return text.ToChar();
    }
    // Types the line and presses Enter; the modal result posted, or kDialogNoEnd.
    Sint32 Enter(cVYRWinCheatCodeDialog& dialog, const char* text)
    {
        // Without this, a result posted for an earlier line could be taken for this one's.
        manager->inputs.clear();
        dialog.GetInputLine()->SetText(text, 0, false);
        Press(dialog, kKWWinKeyReturn);
        return PostedModalResult(kDialogNoEnd);
    }
    static std::vector<std::string> History()
    {
        std::vector<std::string> lines;
        for (const cPXString& line : cVYRWinCheatCodeDialog::History())
            lines.push_back(line.ToChar());
        return lines;
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cVYRCheatCodeManager> cheats{new cVYRCheatCodeManager()};
    cDialogListener listener;
    std::vector<cKWRefPtr<cVYRWinCheatCodeDialog>> dialogs;
};

} // namespace

TEST_F(CheatCodeDialog, OneLineTakesTheKeysAndCoversTheDefaultArea)
{
    cVYRWinCheatCodeDialog& dialog = Open();
    ASSERT_NE(dialog.GetInputLine(), nullptr);
    cIKWWin* line = dialog.GetInputLine()->GetWindow();
    EXPECT_EQ(manager->GetFocus(), line);
    EXPECT_EQ(dialog.GetLeft(), 8);
    EXPECT_EQ(dialog.GetTop(), 8);
    EXPECT_EQ(dialog.GetWidth(), line->GetWidth() + 8);
    EXPECT_EQ(dialog.GetHeight(), line->GetHeight() + 8);
    EXPECT_EQ(dialog.GetInputLine()->GetFlags(), 0x17c1u);
    // With the 8 added in each direction, the line itself comes to 304 by 20.
    EXPECT_EQ(dialog.GetWidth(), 312);
    EXPECT_EQ(dialog.GetHeight(), 28);
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(line->IsVisible());
}

TEST_F(CheatCodeDialog, EnterGivesTheLineToTheCodesThenToTheCommands)
{
    // One dialog serves the whole test, since a posted result is only read here and no modal loop
    // acts on it.
    cVYRWinCheatCodeDialog& dialog = Open();
    EXPECT_EQ(Enter(dialog, ""), 0) << "an empty line closes";
    EXPECT_TRUE(History().empty());

    EXPECT_EQ(Enter(dialog, "nonsense here"), kDialogNoEnd) << "neither code nor command";
    EXPECT_EQ(Line(dialog), "nonsense here") << "left to be corrected";
    EXPECT_TRUE(History().empty());

    // The code was registered as "levy", so the match ignores case and allows text after the word,
    // while listener and history get the line as typed.
    EXPECT_EQ(Enter(dialog, "LEVY 5"), 1);
    EXPECT_EQ(Enter(dialog, "Echo hello"), 1);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"LEVY 5", "command"}));
    EXPECT_EQ(History(), (std::vector<std::string>{"LEVY 5", "Echo hello"}));
    EXPECT_EQ(dialog.GetHistoryCursor(), 2u);

    // With Shift or Control held the dialog stays for the next line.
    for (Uint32 held : {0x10u, 0x11u})
    {
        // The held key is read from the keyboard state, not from the key message, whose modifiers
        // are 0 here.
        manager->GetKeyboardState()->KeyDown(held);
        EXPECT_EQ(Enter(dialog, "levy"), kDialogNoEnd);
        // An accepted line is emptied, which tells it from a refused one: both post nothing, but
        // the refused text stays.
        EXPECT_EQ(Line(dialog), "");
        // A key left down would keep the dialog open in the last check, which expects 0.
        manager->GetKeyboardState()->KeyUp(held);
    }
    // Repeated lines are kept: two different ones and "levy" twice make four.
    EXPECT_EQ(History().size(), 4u);

    VYRSetCachedCheatCodeManager(nullptr);
    EXPECT_EQ(Enter(dialog, "levy"), 0) << "without a manager nothing is accepted";
    EXPECT_EQ(History().size(), 4u);
}

TEST_F(CheatCodeDialog, UpAndDownWalkTheHistorySharedByEveryDialog)
{
    cVYRWinCheatCodeDialog& empty = Open();
    Press(empty, kKWWinKeyUp);
    Press(empty, kKWWinKeyDown);
    EXPECT_EQ(Line(empty), "") << "nothing to walk";
    Enter(empty, "levy 1");
    Enter(empty, "levy 2");

    cVYRWinCheatCodeDialog& dialog = Open();
    EXPECT_EQ(dialog.GetHistoryCursor(), 2u) << "a later dialog starts past the newest";
    // The cursor runs from 0 to the history size, and the size itself means an empty line. From 2,
    // Up gives 1, then 0, and stays there; Down gives 1, then 2, and stays there.
    const struct
    {
        Uint32 key;
        const char* line;
        Uint32 cursor;
    } steps[] = {
        {kKWWinKeyUp, "levy 2", 1},   {kKWWinKeyUp, "levy 1", 0}, {kKWWinKeyUp, "levy 1", 0},
        {kKWWinKeyDown, "levy 2", 1}, {kKWWinKeyDown, "", 2},     {kKWWinKeyDown, "", 2},
    };
    for (const auto& step : steps)
    {
        Press(dialog, step.key);
        EXPECT_EQ(Line(dialog), step.line);
        EXPECT_EQ(dialog.GetHistoryCursor(), step.cursor);
    }
    Press(dialog, kKWWinKeyUp);
    Uint32 caret = 0;
    dialog.GetInputLine()->GetInsertIndex(caret);
    EXPECT_EQ(caret, 6u) << "the caret at the end of the line shown";
}

TEST_F(CheatCodeDialog, EscapeAndAltF4EndWithNothing)
{
    cVYRWinCheatCodeDialog& dialog = Open();
    // 0x73 is F4, which ends the dialog only together with Alt.
    const struct
    {
        Uint32 key;
        Uint32 modifiers;
        Sint32 result;
    } cases[] = {
        {kKWWinKeyEscape, 0, 0},
        {0x73, kKWWinModAlt, 0},
        {0x73, 0, kDialogNoEnd},
    };
    for (const auto& c : cases)
    {
        manager->inputs.clear();
        Press(dialog, c.key, c.modifiers);
        EXPECT_EQ(PostedModalResult(kDialogNoEnd), c.result) << std::hex << c.key;
    }
    EXPECT_TRUE(History().empty());
}

namespace
{
class cDialogApp final : public cFakeAppBase
{
public:
    bool GetDeveloperFlag() const override { return developer; }
    bool developer = false;
};
} // namespace

// F1 and the right button list the code words, sorted, for the developer only; the word picked
// goes into the line.
TEST_F(CheatCodeDialog, TheCodeWordsAreListedForPickingWhenCheatsAreAllowed)
{
    // The expected pick depends on sorting without regard to case: by character code "Bravo" would
    // precede "alpha", and index 1 would be "alpha".
    ASSERT_TRUE(cheats->RegisterCheatCode(0x20, cPXString("Bravo")));
    ASSERT_TRUE(cheats->RegisterCheatCode(0x30, cPXString("alpha")));
    cDialogApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    CacheAppServices();
    VYRSetCachedCheatCodeManager(cheats.get());
    cVYRWinCheatCodeDialog& dialog = Open();
    int runs = 0;
    Sint32 pick = 1;
    // Stands in for the list's modal loop: its return value is the zero-based index picked, or -1
    // for none.
    manager->modalLoop = [&](cIKWWin*)
    {
        ++runs;
        return pick;
    };
    Press(dialog, 0x70);
    EXPECT_EQ(runs, 0) << "cheats are not allowed";
    // The same open dialog obeys the change, so the flag is read at each key press.
    app.developer = true;
    Press(dialog, 0x70);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Line(dialog), "Bravo") << "alpha, Bravo, levy: the second";
    pick = -1;
    dialog.GetInputLine()->GetWindow()->DoWinMsg({kKWWinMsgRButtonDown, 0, 0, 0});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Line(dialog), "Bravo") << "nothing picked";
    // The loop captures locals and the application is one, so both are detached before the test
    // body ends.
    manager->modalLoop = nullptr;
    KWSetApplication(nullptr);
    VYRClearServiceCache();
}
