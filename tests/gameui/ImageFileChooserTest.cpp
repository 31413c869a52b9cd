// The image file chooser over the toolkit's real file browser and real folders, under the window
// manager: what it offers, how its modal run ends, and the folder it leaves behind.

#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "gameui/common/cVYRWinImageFileChooser.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Stands in for the process-wide COM object while a chooser is tested. Its one working method is
// GetClassObject, which passes the request on to the toolkit's window module director. The
// reference counts are constants because the object is a plain member of the fixture, so no
// Release may ever delete it.
class cChooserCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // The flag is tested first, so with refuseBrowser set the director is not asked and out
        // stays as the caller left it.
        return !refuseBrowser && GetWinModuleDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    bool refuseBrowser = false;
};

// The counts are constant here too: the fixture owns the font by value, and the builder may add
// and release references without freeing it.
class cChooserFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
};

class ImageFileChooser : public WinMgrServiceFixture
{
protected:
    // The base fixture goes first because the builder and manager used below come from it. The
    // previous COM object is remembered so that TearDown can put it back.
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        builder->SetFontStyle(kKWFontStyleDefault, &font);
        // The process id keeps test processes running side by side out of each other's folders. An
        // earlier process may have had the same id, so whatever is there is removed before the
        // tree is built.
        root = fs::temp_directory_path() / ("vh-chooser-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "maps" / "old");
        // Three picture names, one with its extension in capitals, and one text file. Each holds a
        // single byte, so the tests rest on names and never on image data.
        for (const char* name : {"hills.png", "coast.BMP", "notes.txt", "flat.tga"})
            std::ofstream(root / "maps" / name) << "x";
    }
    void TearDown() override
    {
        // A test may have taken the chooser out of its parent already, or never have opened one,
        // so both pointers are checked.
        if (chooser && chooser->GetParent())
            chooser->GetParent()->DestroyChild(chooser.get());
        chooser.Reset();
        manager->ProcessPostedMessages();
        builder->SetFontStyle(kKWFontStyleDefault, nullptr);
        KWSetCOM(comBefore);
        WinMgrServiceFixture::TearDown();
        fs::remove_all(root);
    }
    // The closing slash is part of the result: callers append file names directly, and GetFolder
    // is compared with this very string.
    std::string Maps() const { return (root / "maps").string() + "/"; }
    // The folder is set before AddChild because adding the window is what starts it and creates
    // its browser. A second call replaces the fixture's reference, so a test that still needs the
    // earlier chooser must hold its own.
    cVYRWinImageFileChooser& Open(const std::string& folder)
    {
        chooser = new cVYRWinImageFileChooser(manager.get(), manager->GetKeyboardState());
        chooser->SetFolder(cPXString(folder.c_str()));
        manager->GetMainWindow()->AddChild(chooser.get());
        return *chooser;
    }
    // One string for the four edges, so that a mismatch prints the whole rectangle at once.
    static std::string Area(cIKWWin* window)
    {
        KWRect r;
        window->GetArea(r);
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    }
    // The end of the modal run posted since the last look, or -1.
    Sint32 TakeResult()
    {
        const Sint32 result = PostedModalResult(-1);
        // Emptying the record makes the next call see just what was posted after this one.
        manager->inputs.clear();
        return result;
    }

    cChooserFont font;
    cChooserCOM com;
    cIKWCOM* comBefore = nullptr;
    fs::path root;
    cKWRefPtr<cVYRWinImageFileChooser> chooser;
};

} // namespace

TEST_F(ImageFileChooser, HostsTheBrowserWithTheSixPicturePatterns)
{
    cVYRWinImageFileChooser& c = Open(Maps());
    EXPECT_EQ(c.GetID(), kVYRWinImageFileChooserID);
    // The chooser is 404 wide and 268 high. The browser's area below is relative to it, so
    // 8,8,396,260 leaves a margin of 8 on all four sides: 404 - 396 and 268 - 260 are both 8.
    EXPECT_EQ(Area(&c), "20,20,424,288");
    cIKWWinFileBrowser* browser = c.GetBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->AsWin()->GetParent(), &c);
    EXPECT_EQ(browser->AsWin()->GetID(), kVYRImageChooserBrowserID);
    EXPECT_EQ(Area(browser->AsWin()), "8,8,396,260");
    const char* const patterns[] = {"*.bmp", "*.png", "*.gif", "*.jpg", "*.jpeg", "*.tga"};
    for (Uint32 i = 0; i < 6; ++i)
    {
        cPXString pattern;
        cIKWUnknown* caption = nullptr;
        Uint32 number = 99;
        ASSERT_TRUE(browser->GetFilter(i, pattern, caption, number, 0)) << i;
        EXPECT_STREQ(pattern.ToChar(), patterns[i]);
    }
    cPXString extra;
    cIKWUnknown* caption = nullptr;
    Uint32 number = 0;
    EXPECT_FALSE(browser->GetFilter(6, extra, caption, number, 0)) << "no seventh pattern";
    Uint32 a = 0, b = 0, d = 0;
    browser->GetExtraValues(a, b, d);
    // The sum is compared, not the three values, so the test leaves open how the 12 is divided
    // among them.
    EXPECT_EQ(a + b + d, 12u);
    cPXString folder;
    c.GetFolder(folder);
    EXPECT_EQ(folder.ToChar(), Maps());

    // Through the game's class director under its id.
    cKWRefPtr<cIKWWin> made;
    // The same constant serves as class id and as window id. The cast below shows that the
    // director made this very class and not some other window.
    ASSERT_TRUE(GetWindowClassDirector()->GetClassObject(kVYRWinImageFileChooserID, kKWWinIID,
                                                         made.AsPPVoid()));
    EXPECT_NE(dynamic_cast<cVYRWinImageFileChooser*>(made.get()), nullptr);
    EXPECT_EQ(made->GetID(), kVYRWinImageFileChooserID);
}

TEST_F(ImageFileChooser, EndsItsRunOnlyForAFileOrACancel)
{
    cVYRWinImageFileChooser& c = Open(Maps());
    cIKWWinFileBrowser* browser = c.GetBrowser();
    ASSERT_TRUE(browser);
    // Hands the chooser the notification a clicked button sends, so no mouse input or button
    // position is involved.
    const auto click = [&](Uint32 id) { c.DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0}); };
    // A result of -1 means that no end of the modal run was posted. OK with nothing or a folder
    // selected keeps the run going, and so does activating a folder; the cancel button and Escape
    // end it even with a file selected.
    const struct
    {
        const char* selected;
        const char* action;
        Sint32 result;
    } cases[] = {
        {"", "ok", -1},
        {"old", "ok", -1},
        {"hills.png", "ok", kVYRImageChooserChosen},
        {"hills.png", "cancel", kVYRImageChooserCancelled},
        {"hills.png", "escape", kVYRImageChooserCancelled},
        {"old", "activate", -1},
        {"coast.BMP", "activate", kVYRImageChooserChosen},
        {"", "other key", -1},
    };
    for (const auto& k : cases)
    {
        manager->inputs.clear();
        // Each case starts from the same folder, whatever the case before did to the browser.
        browser->SetPath(cPXString(Maps().c_str()));
        if (std::string(k.selected) == "old")
        {
            // The folder's row of the list, as a click picks it.
            bool found = false;
            // The folder's row number is not assumed. The maps folder has five entries, so eight
            // tries cover it, and the loop stops at the first row whose name is "old/", since the
            // browser gives folder names with a slash.
            for (Uint32 row = 0; row < 8 && !found; ++row)
            {
                KWFileBrowserSelection entry;
                found = browser->SelectEntry(row) && browser->GetSelection(entry) && entry.name &&
                        std::string(entry.name->ToChar()) == "old/";
            }
            ASSERT_TRUE(found);
            // This also empties the record, so the check at the end of the case sees the action
            // alone.
            EXPECT_EQ(TakeResult(), -1) << "picking a row does not end the run";
        }
        else if (*k.selected)
            ASSERT_TRUE(browser->SetSelectedFile(cPXString((Maps() + k.selected).c_str())))
                << k.selected;
        const std::string action = k.action;
        if (action == "ok")
            click(kKWFileBrowserOKID);
        else if (action == "cancel")
            click(kKWFileBrowserCancelID);
        else if (action == "escape")
            EXPECT_TRUE(c.OnKeyDown(0x1b, 0));
        else if (action == "other key")
            EXPECT_FALSE(c.OnKeyDown('A', 0));
        else
            EXPECT_TRUE(c.DoWinMsg({kKWFileBrowserActivated, kVYRImageChooserBrowserID, 0, 0}));
        EXPECT_EQ(TakeResult(), k.result) << k.selected << " " << k.action;
    }
    // The last case selected nothing, so a file is chosen again here. The selection must give the
    // full path and the bare name separately.
    sVYRImageChooserSelection chosen;
    browser->SetSelectedFile(cPXString((Maps() + "hills.png").c_str()));
    ASSERT_TRUE(c.GetSelectedFile(chosen));
    EXPECT_EQ(chosen.kind, kKWFileBrowserSelFile);
    EXPECT_EQ(std::string(chosen.fullPath.ToChar()), Maps() + "hills.png");
    EXPECT_EQ(std::string(chosen.name.ToChar()), "hills.png");
}

TEST_F(ImageFileChooser, TheFolderItWasLeftInOutlivesIt)
{
    cVYRWinImageFileChooser& c = Open(Maps());
    ASSERT_TRUE(c.GetBrowser());
    // Set without a closing slash, yet read back below as "old/" with one.
    c.SetFolder(cPXString((Maps() + "old").c_str()));
    // An own reference keeps the object alive after it leaves the window tree, and also when the
    // next Open overwrites the fixture's reference.
    cKWRefPtr<cVYRWinImageFileChooser> keep(&c);
    manager->GetMainWindow()->DestroyChild(&c);
    // With the browser gone, the folder read next can only come from what the chooser itself kept.
    EXPECT_EQ(keep->GetBrowser(), nullptr);
    cPXString folder;
    keep->GetFolder(folder);
    EXPECT_EQ(folder.ToChar(), Maps() + "old/");
    sVYRImageChooserSelection none;
    EXPECT_FALSE(keep->GetSelectedFile(none)) << "no browser, no selection";

    // A folder that is not there leaves the browser on its own root.
    cVYRWinImageFileChooser& other = Open((root / "missing").string());
    cPXString start;
    other.GetFolder(start);
    EXPECT_EQ(start.ToChar(), std::string("/"));

    // Without a browser the chooser does not start.
    com.refuseBrowser = true;
    cKWRefPtr<cVYRWinImageFileChooser> bare(
        new cVYRWinImageFileChooser(manager.get(), manager->GetKeyboardState()));
    // AddChild reports the failed start. The window then has no parent, so the local reference is
    // enough to clean it up.
    EXPECT_FALSE(manager->GetMainWindow()->AddChild(bare.get()));
    EXPECT_FALSE(bare->OnKeyDown('A', 0));
}
