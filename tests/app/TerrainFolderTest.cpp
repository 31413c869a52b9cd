// The terrain folder setting: the application's handling of the terrain folder dialog's buttons,
// with the real image chooser and file browser under the window manager, and the setting in a
// real settings file.

#include "app/cVYRApp.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Passes requests for class objects on to the window module director and refuses the rest. The
// counts are constant because the fixture owns the object as a member, so no Release may delete
// it.
class cFolderCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetWinModuleDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Also a member of the fixture, so its Release never answers 0 and its lifetime does not hang on a
// count.
class cFolderFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};

// The application with its settings file where the test keeps it.
class cFolderApp final : public cVYRApp
{
public:
    using cVYRApp::_OnTerrainLocationEvent;
    bool GetIniFilePath(cIKWString& out) override
    {
        out.FromChar(iniPath.c_str());
        return true;
    }
    std::string iniPath;
};

constexpr Uint32 kDialogID = 0x27df05be;

class TerrainFolder : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        builder->SetFontStyle(kKWFontStyleDefault, &font);
        // The process number keeps test processes running side by side apart; remove_all then
        // clears what an earlier process with the same number may have left.
        root = fs::temp_directory_path() / ("vh-terrain-folder-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "maps");
        std::ofstream(root / "maps" / "hills.png") << "x";
        app = std::make_unique<cFolderApp>();
        app->iniPath = (root / "Varnholt 4.ini").string();
        dialog = Make("dialog", 100, 100, 300, 200);
        dialog->SetID(kDialogID);
        // The player's part of the run: what the chooser shows first is noted, then the
        // test's action runs and the run ends as the chooser asked.
        manager->modalLoop = [this](cIKWWin* key) -> Sint32
        {
            ++runs;
            auto* chooser = dynamic_cast<cVYRWinImageFileChooser*>(key);
            // A run for any other window ends at once with -1, but it has been counted in runs
            // already.
            if (!chooser || !chooser->GetBrowser())
                return -1;
            cPXString start;
            chooser->GetFolder(start);
            // The starting folder and the place are noted before the player acts, since choosing a
            // file changes the folder.
            startFolder = start.ToChar();
            KWRect area;
            chooser->GetArea(area);
            chooserPlace = std::to_string(area.left) + "," + std::to_string(area.top);
            // This reference keeps the chooser alive after its run, so a test can still ask for
            // its parent.
            lastChooser = chooser;
            // Older messages are dropped, so the result read below comes from what the player does
            // now.
            manager->inputs.clear();
            player(*chooser);
            return PostedModalResult(-1);
        };
    }
    void TearDown() override
    {
        // The chooser and the application go first, while the window manager, the font and the COM
        // object they may use are still in place.
        lastChooser.Reset();
        app.reset();
        manager->ProcessPostedMessages();
        // The font and the COM object are members of this class and are destroyed before the base
        // fixture's members, so the builder and the global pointer must let go of them here.
        builder->SetFontStyle(kKWFontStyleDefault, nullptr);
        KWSetCOM(comBefore);
        WinMgrServiceFixture::TearDown();
        fs::remove_all(root);
    }
    static std::string Dir(const fs::path& folder) { return folder.string() + "/"; }
    // The player picks a file of the folder and presses OK.
    static std::function<void(cVYRWinImageFileChooser&)> PickIn(const std::string& folder,
                                                                const std::string& file)
    {
        return [folder, file](cVYRWinImageFileChooser& chooser)
        {
            chooser.SetFolder(cPXString(folder.c_str()));
            // A failed ASSERT leaves only this lambda: OK is then not pressed, and the test goes
            // on with its own checks.
            ASSERT_TRUE(chooser.GetBrowser()->SetSelectedFile(cPXString((folder + file).c_str())));
            chooser.DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
        };
    }
    bool Press(Uint32 button)
    {
        return app->_OnTerrainLocationEvent(dialog,
                                            {kKWWinMsgNotify, kKWWinBtnMsgClicked, button, 0});
    }
    std::string Setting()
    {
        cPXIniFile settings(cPXString(app->iniPath.c_str()));
        cPXString value;
        if (!settings.GetValue(cPXString("Settings"), cPXString("Terrain Load/Save Location"),
                               value))
            return "<none>";
        return value.ToChar();
    }
    std::string Buffer() const { return app->GetTerrainFilePathBuffer(); }

    cFolderFont font;
    cFolderCOM com;
    cIKWCOM* comBefore = nullptr;
    fs::path root;
    std::unique_ptr<cFolderApp> app;
    cHookWin* dialog = nullptr;
    // Must be set before the chooser runs, as calling an empty std::function throws.
    std::function<void(cVYRWinImageFileChooser&)> player;
    int runs = 0;
    std::string startFolder;
    std::string chooserPlace;
    cKWRefPtr<cVYRWinImageFileChooser> lastChooser;
};

} // namespace

TEST_F(TerrainFolder, AChosenFolderIsRememberedAndOfferedNextTime)
{
    EXPECT_EQ(Buffer(), "");
    // The default folder can differ between machines, so it is taken from a chooser that was given
    // none and compared with the first run.
    cPXString otherStart;
    {
        // What the chooser shows when it is given no folder.
        cKWRefPtr<cVYRWinImageFileChooser> bare(
            new cVYRWinImageFileChooser(manager.get(), manager->GetKeyboardState()));
        ASSERT_TRUE(manager->GetMainWindow()->AddChild(bare.get()));
        bare->GetFolder(otherStart);
        manager->GetMainWindow()->DestroyChild(bare.get());
    }

    player = PickIn(Dir(root / "maps"), "hills.png");
    EXPECT_TRUE(Press(0x30));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(startFolder, otherStart.ToChar()) << "no setting yet: no starting folder";
    // A chooser about 404 wide and 268 high starts at (800 - 404) / 2 = 198 and (600 - 268) / 2 =
    // 166, so a change of its size changes both numbers.
    EXPECT_EQ(chooserPlace, "198,166") << "centred on the 800 x 600 main window";
    EXPECT_EQ(Setting(), Dir(root / "maps"));
    EXPECT_EQ(Buffer(), Dir(root / "maps"));
    ASSERT_TRUE(lastChooser);
    EXPECT_EQ(lastChooser->GetParent(), nullptr) << "the chooser is gone after its run";

    // The next time it starts where it was left; cancelling then changes nothing.
    for (const char* how : {"cancel", "escape"})
    {
        player = [how](cVYRWinImageFileChooser& chooser)
        {
            if (std::string(how) == "cancel")
                chooser.DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserCancelID, 0});
            else
                chooser.OnKeyDown(0x1b, 0);
        };
        // Otherwise the folder noted in the run before could pass for this one's.
        startFolder.clear();
        EXPECT_TRUE(Press(0x30)) << how;
        EXPECT_EQ(startFolder, Dir(root / "maps")) << how;
        EXPECT_EQ(Setting(), Dir(root / "maps")) << how;
        EXPECT_EQ(Buffer(), Dir(root / "maps")) << how;
    }
}

TEST_F(TerrainFolder, AFolderPathOverTheBufferIsCut)
{
    fs::path deep = root;
    // Each name stays under the usual limit of 255 bytes, yet three of them with their slashes add
    // 603, which is over 511 wherever the root lies.
    for (char c : {'a', 'b', 'c'})
        deep /= std::string(200, c);
    fs::create_directories(deep);
    std::ofstream(deep / "hills.png") << "x";
    const std::string full = Dir(deep);
    ASSERT_GT(full.size(), 511u);

    player = PickIn(full, "hills.png");
    EXPECT_TRUE(Press(0x30));
    EXPECT_EQ(Setting(), full) << "the setting keeps the whole path";
    // Only the copy in memory is cut. With a root of 28 characters the whole path has 632, and the
    // cut falls inside the run of c.
    EXPECT_EQ(Buffer(), full.substr(0, 511));
}

TEST_F(TerrainFolder, OnlyTheDialogsButtonsAreHandled)
{
    cHookWin* other = Make("other", 0, 0, 50, 50);
    other->SetID(kDialogID + 1);
    // No case should run the chooser, but with a player set a wrong run would be counted and
    // reported instead of throwing.
    player = PickIn(Dir(root / "maps"), "hills.png");
    const struct
    {
        const char* name;
        cIKWWin* window;
        KWWinMsg event;
        bool handled;
        Sint32 ended; // the end of the dialog's run posted, or -1
    } cases[] = {
        {"close", dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x20, 0}, true, 0x20},
        {"another button", dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x31, 0}, true, -1},
        {"another window", other, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x30, 0}, false, -1},
        {"no window", nullptr, {kKWWinMsgNotify, kKWWinBtnMsgClicked, 0x30, 0}, false, -1},
        {"another notice", dialog, {kKWWinMsgNotify, kKWWinBtnMsgClicked + 1, 0x30, 0}, false, -1},
        {"a key", dialog, {kKWWinMsgKeyDown, kKWWinBtnMsgClicked, 0x30, 0}, false, -1},
    };
    for (const auto& k : cases)
    {
        // An end posted in the case before would otherwise be found again.
        manager->inputs.clear();
        EXPECT_EQ(app->_OnTerrainLocationEvent(k.window, k.event), k.handled) << k.name;
        Sint32 ended = -1;
        // Only an end meant for this dialog counts; the third word carries the result and is
        // brought back to 32 bits before it is compared.
        for (const auto& input : manager->inputs)
            if (input[0] == kKWWinMsgEndModal && input[1] == Word(dialog))
                ended = Sint32(Uint32(input[2]));
        EXPECT_EQ(ended, k.ended) << k.name;
    }
    EXPECT_EQ(runs, 0) << "no case ran the chooser";
    EXPECT_EQ(Setting(), "<none>");
    EXPECT_EQ(Buffer(), "");
}
