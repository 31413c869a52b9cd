// The region screen's dialogs over the real nation and its region folders, built from the data
// set's layouts under the real window manager; the modal run is the test's, which acts on the
// running dialog's controls and ends when the dialog posts its result.

#include "framework/KWServiceLookups.h"
#include "framework/cKWCOM.h"
#include "resdb/cKWPersistResourceKey.h"
#include "tests/gameui/DataLayoutService.h"
#include "tests/region/RegionFixture.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/window/cIKWWin.h"

#include "app/VYRServiceCache.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWMessageServer.h"
#include "gameui/VYRGameDialogs.h"
#include "gameui/panels/cVYRTokenExpander.h"
#include "gameui/panels/dialogs/cVYRImportCityDialog.h"
#include "gameui/panels/dialogs/cVYRRegionDialogs.h"
#include "gameui/panels/dialogs/cVYRRegionScreenDialogs.h"
#include "region/cIVYRRegion.h"
#include "region/cVYRNation.h"
#include "region/cVYRRegionCellMap.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinTreeView.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/PXFileSystem.h"
#include "util/cPXIniFile.h"
#include "web/dialogs/VYRModalDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The region folders' application, which shows the game's pop-up dialogs.
class cDialogsRegionApp final : public cRegionTestApp
{
public:
    bool GetPopupModalDialogsFlag() const override { return true; }
    cIVYRNation* GetNation() const override { return VYRNationSlot(); }
    cIVYRRegion* GetCurrentRegion() const override
    {
        return VYRNationSlot() ? VYRNationSlot()->GetCurrentRegion() : nullptr;
    }
    cIVYRTokenExpander* GetTokenExpander() const override { return tokens.get(); }
    cKWRefPtr<cVYRCityInfoTokens> tokens;
};

// A region's layout picture: one row of tiles, red for small and green for medium.
constexpr Uint32 kDialogSmall = 0xff0000;
constexpr Uint32 kDialogMedium = 0x00ff00;
constexpr Uint32 kDialogNone = 0x000000;

class RegionDialogs : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(messages.get());
        messages->Init();
        comBefore = KWGetCOM();
        KWSetCOM(&com);
        frameWork.AddSystemService(layouts.get());
        ASSERT_TRUE(layouts->parser->Init());
        PXRemoveDirectory(cPXString(RegionTestRoot()), true);
        app.user = RegionTestRoot() + "User/";
        app.install = RegionTestRoot() + "Install/";
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(Downloads())));
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(app.install)));
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        cVYRNation::ForgetProgramFolders();
        manager->modalLoop = [this](cIKWWin* key) { return _RunFrames(key); };
    }
    void TearDown() override
    {
        if (nation)
        {
            nation->Shutdown();
            nation.Reset();
        }
        VYRNationSlot() = nullptr;
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        frameWork.RemoveSystemService(layouts.get());
        KWSetCOM(comBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages.get());
        WinMgrServiceFixture::TearDown();
        PXRemoveDirectory(cPXString(RegionTestRoot()), true);
    }

    std::string Regions() const { return app.user + "Regions/"; }
    std::string Downloads() const { return Regions() + "Downloads/"; }
    std::string Folder(const std::string& region) const { return Regions() + region + "/"; }

    // A region folder under the name, its tiles in one row.
    void Region(const std::string& name, const std::vector<Uint32>& tiles)
    {
        ASSERT_TRUE(PXCreateDirectoryTree(cPXString(Folder(name))));
        ImageSamples::sBMP bmp;
        bmp.width = static_cast<Uint32>(tiles.size());
        bmp.height = 2;
        bmp.data = ImageSamples::Rows24({tiles, std::vector<Uint32>(tiles.size(), kDialogNone)});
        const ImageSamples::cBytes bytes = ImageSamples::MakeBMP(bmp);
        std::ofstream(Folder(name) + "config.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        std::ofstream(Folder(name) + "region.ini") << "[Regional Settings]\nName=" << name << "\n";
    }
    void City(const std::string& path, const char* name, Sint32 x, Sint32 size, Uint32 id)
    {
        cKWRefPtr<cVYRRegionalCity> city(static_cast<cVYRRegionalCity*>(
            static_cast<cIVYRRegionalCity*>(cVYRRegionalCity::Create())));
        city->SetCityName(cPXString(name));
        city->SetLocation(x, 0, false);
        city->SetSize(size, size);
        city->SetCityID(id);
        city->SetEstablished(1);
        cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(cPXString(path), true, false);
        ASSERT_TRUE(segment && VYRWriteRegionalCityRecord(segment, city) &&
                    VYRCloseSegment(segment));
    }
    // The nation over the folders written so far, the named region current.
    void StartNation(const char* current)
    {
        app.preferences.SetRegionName(current, static_cast<Uint32>(std::strlen(current)));
        nation = static_cast<cVYRNation*>(static_cast<cIVYRNation*>(cVYRNation::Create()));
        VYRNationSlot() = nation.get();
        ASSERT_TRUE(nation->Init());
        ASSERT_STREQ(nation->GetCurrentRegion()->GetName().ToChar(), current);
    }
    Sint32 IndexOf(const char* name) const
    {
        for (Uint32 i = 0; i < nation->GetRegionCount(); ++i)
            if (nation->GetRegion(Sint32(i))->GetName().IsEqual(cPXString(name), true))
                return Sint32(i);
        return -1;
    }
    // The data set's layout with one text of it replaced.
    void ReplaceInLayout(Uint32 instance, const std::string& from, const std::string& to)
    {
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/layouts/" + layouts->files[instance]);
        std::stringstream read;
        read << in.rdbuf();
        std::string text = read.str();
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        layouts->scripts[instance] = text.replace(at, from.size(), to);
    }

    // Each frame of a modal run: the step for the running dialog, then what was posted; the run
    // ends with the first result a dialog posts.
    Sint32 _RunFrames(cIKWWin* key)
    {
        if (running)
            return onNested ? onNested(key) : 0;
        running = true;
        manager->inputs.clear();
        Sint32 result = quitResult;
        for (int frame = 0; frame < 10 && result == quitResult; ++frame)
        {
            if (onFrame)
                onFrame(key, frame);
            manager->ProcessPostedMessages();
            for (const auto& input : manager->inputs)
                if (input[0] == kKWWinMsgEndModal)
                {
                    result = Sint32(Uint32(input[2]));
                    break;
                }
        }
        running = false;
        return result;
    }
    // The button's click, and what it posts delivered.
    void Click(cIKWWin* dialog, Uint32 id)
    {
        auto* button = dynamic_cast<KWWinBtn*>(dialog->FindWindowByID(id));
        ASSERT_NE(button, nullptr) << std::hex << id;
        button->NotifyClick();
        manager->ProcessPostedMessages();
    }
    // The text as the player's typing leaves it, and the field's notice delivered.
    void Type(cIKWWinTextEdit* field, const std::string& text)
    {
        field->SetTextString(cPXString(text.c_str()), true);
        manager->ProcessPostedMessages();
    }
    template <typename T>
    static cKWRefPtr<T> Child(cIKWWin* dialog, Uint32 id, Uint32 iid)
    {
        cKWRefPtr<T> child;
        dialog->FindWindowByIDAs(id, iid, child.AsPPVoid());
        return child;
    }
    static std::string Text(cIKWWinTextEdit* field)
    {
        cPXString text;
        field->GetText(text);
        return text.ToChar();
    }
    static bool Checked(cIKWWin* dialog, Uint32 id)
    {
        return Child<cIKWWinBtn>(dialog, id, kKWWinBtnIID)->IsChecked();
    }
    cIKWWin* Main() { return manager->GetMainWindow(); }

    cToolkitTestCOM com;
    cIKWCOM* comBefore = nullptr;
    cDialogsRegionApp app;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cDataLayoutService> layouts{new cDataLayoutService({
        {kVYRNewRegionDialogLayout, "region-new-dialog.txt"},
        {kVYRChooseRegionDialogLayout, "region-choose-dialog.txt"},
        {kVYRDeleteRegionDialogLayout, "region-delete-dialog.txt"},
        {kVYRConfirmDialogLayout, "region-confirm-dialog.txt"},
        {kVYRImportCityDialogLayout, "region-import-dialog.txt"},
        {kVYRMessageDialogLayout, "dialog-message.txt"},
    })};
    cKWRefPtr<cVYRNation> nation;
    std::function<void(cIKWWin*, int)> onFrame;
    // A dialog that the running one opens over itself.
    std::function<Sint32(cIKWWin*)> onNested;
    bool running = false;
    // What a run that no dialog ends answers: the game's end breaking it off.
    Sint32 quitResult = kKWModalResultQuit;
};

} // namespace

// The layout's name is numbered past every region's name whatever its letter case; the focus
// rests on the field; the second option makes the new region of the other terrain, written to
// its settings file when the dialog closes it.
TEST_F(RegionDialogs, ANewRegionTakesAFreeNameAndTheChosenTerrain)
{
    Region("Alpha", {kDialogSmall});
    Region("alpha 1", {kDialogSmall});
    StartNation("Alpha");
    ReplaceInLayout(kVYRNewRegionDialogLayout, "caption=\"New Region\"", "caption=\"Alpha\"");
    std::string proposed;
    bool focused = false;
    bool okEnabled = false;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame > 0)
            return;
        const auto field = Child<cIKWWinTextEdit>(dialog, kVYRNewRegionNameID, kKWWinTextEditIID);
        ASSERT_TRUE(field);
        proposed = Text(field.get());
        focused = manager->GetFocus() == field->GetWindow();
        okEnabled = dialog->FindWindowByID(kVYRModalDialogOKID)->IsEnabled();
        Click(dialog, kVYRNewRegionOptionIDs[1]);
        Click(dialog, kVYRModalDialogOKID);
    };
    const Sint32 index = VYRRegionScreenDialogs().RunNewRegionDialog(Main());
    EXPECT_EQ(proposed, "Alpha 2");
    EXPECT_TRUE(focused) << "the name field has the focus";
    EXPECT_TRUE(okEnabled);
    ASSERT_EQ(index, 2);
    ASSERT_EQ(nation->GetRegionCount(), 3u);
    EXPECT_STREQ(nation->GetRegion(index)->GetName().ToChar(), "Alpha 2");
    EXPECT_FALSE(nation->GetRegion(index)->IsOpen()) << "closed again after its settings";
    cPXIniFile ini{cPXString(Folder("Alpha 2") + "region.ini")};
    Sint32 terrain = -1;
    EXPECT_TRUE(
        ini.GetValueInt(cPXString("Regional Settings"), cPXString("Terrain type"), terrain));
    EXPECT_EQ(terrain, 1);
    EXPECT_EQ(Main()->FindWindowByID(kVYRNewRegionDialogID), nullptr) << "the dialog is gone";
}

// OK is offered only for a name that can name the region's folder, and pressed anyway it does
// nothing; a name a region has already, in any letter case, shows the message and keeps the
// dialog open; Cancel answers -1 and makes nothing.
TEST_F(RegionDialogs, ANewRegionNeedsAValidNameThatNoRegionHas)
{
    Region("Alpha", {kDialogSmall});
    StartNation("Alpha");
    // A long name is cut to the field's 128 characters, a name a folder can have.
    const struct
    {
        std::string name;
        bool valid;
    } names[] = {
        {"", false},       {"CON", false},  {"North/South", false},
        {"Coast?", false}, {"..", false},   {std::string(257, 'a'), true},
        {"Gamma", true},   {"ALPHA", true},
    };
    std::vector<std::string> messages;
    onNested = [&](cIKWWin* nested)
    {
        cIKWWin* caption = nested->FindWindowByID(kVYRMessageDialogCaptionID);
        messages.push_back(caption ? caption->GetCaption().ToChar() : "(no caption)");
        return 0;
    };
    bool endedEarly = false;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame > 0)
        {
            endedEarly = frame == 1;
            Click(dialog, kVYRModalDialogCancelID);
            return;
        }
        const auto field = Child<cIKWWinTextEdit>(dialog, kVYRNewRegionNameID, kKWWinTextEditIID);
        for (const auto& c : names)
        {
            SCOPED_TRACE(c.name.substr(0, 20));
            Type(field.get(), c.name);
            EXPECT_EQ(Text(field.get()), c.name.substr(0, 128));
            EXPECT_EQ(dialog->FindWindowByID(kVYRModalDialogOKID)->IsEnabled(), c.valid);
            if (!c.valid)
                Click(dialog, kVYRModalDialogOKID);
            EXPECT_TRUE(messages.empty()) << "an invalid name is not looked for";
        }
        // The taken name, OK pressed.
        Click(dialog, kVYRModalDialogOKID);
    };
    EXPECT_EQ(VYRRegionScreenDialogs().RunNewRegionDialog(Main()), -1);
    EXPECT_TRUE(endedEarly) << "nothing but Cancel ended the run";
    EXPECT_EQ(messages.size(), 1u) << "the taken name's message, once";
    EXPECT_EQ(nation->GetRegionCount(), 1u);
}

// The two options exclude each other, whichever is clicked and however often.
TEST_F(RegionDialogs, TheNewRegionsOptionsExcludeEachOther)
{
    Region("Alpha", {kDialogSmall});
    StartNation("Alpha");
    const struct
    {
        std::vector<Uint32> clicks;
        bool first;
        bool second;
    } cases[] = {
        {{0x1000}, true, false},
        {{0x1000, 0x1000}, true, false},
        {{0x1001}, false, true},
        {{0x1001, 0x1000}, true, false},
        {{0x1000, 0x1001, 0x1001}, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clicks.size());
        bool first = !c.first;
        bool second = !c.second;
        onFrame = [&](cIKWWin* dialog, int)
        {
            for (Uint32 id : c.clicks)
                Click(dialog, id);
            first = Checked(dialog, kVYRNewRegionOptionIDs[0]);
            second = Checked(dialog, kVYRNewRegionOptionIDs[1]);
            Click(dialog, kVYRModalDialogCancelID);
        };
        EXPECT_EQ(RunNewRegionDialog(Main()), -1);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// The chooser lists every region sorted, a name beginning with '#' shown with a second one, the
// current region selected and focused; each line answers its own region's index.
TEST_F(RegionDialogs, TheChooserAnswersTheIndexOfTheChosenLinesRegion)
{
    Region("Beta", {kDialogSmall});
    Region("#Hash", {kDialogSmall});
    Region("Alpha", {kDialogSmall});
    StartNation("Beta");
    for (const char* chosen : {"##Hash", "Alpha", "Beta"})
    {
        SCOPED_TRACE(chosen);
        std::vector<std::string> lines;
        std::string selected;
        bool focused = false;
        onFrame = [&](cIKWWin* dialog, int)
        {
            const auto list =
                Child<cIKWWinListBox>(dialog, kVYRChooseRegionListID, kKWWinListBoxIID);
            ASSERT_TRUE(list);
            focused = manager->GetFocus() == list->GetWindow();
            cPXString text;
            for (Sint32 i = 0; i < list->GetLineCount(); ++i)
                if (list->GetLineText(i, text))
                    lines.push_back(text.ToChar());
            if (list->GetLineText(list->GetSelection(), text))
                selected = text.ToChar();
            Sint32 line = -1;
            ASSERT_TRUE(list->FindLine(line, cPXString(chosen)));
            list->SetSelection(line, false);
            Click(dialog, kVYRModalDialogOKID);
        };
        const Sint32 index = RunChooseRegionDialog(Main());
        EXPECT_EQ(lines, (std::vector<std::string>{"##Hash", "Alpha", "Beta"}));
        EXPECT_EQ(selected, "Beta") << "the current region";
        EXPECT_TRUE(focused) << "the list has the focus";
        EXPECT_EQ(index, IndexOf(chosen[1] == '#' ? chosen + 1 : chosen));
    }
    onFrame = [&](cIKWWin* dialog, int) { Click(dialog, kVYRModalDialogCancelID); };
    EXPECT_EQ(RunChooseRegionDialog(Main()), -1);
}

// The two questions say yes only for their OK button: Cancel, and a run that the game's end
// breaks off, say no.
TEST_F(RegionDialogs, TheQuestionsSayYesOnlyForOK)
{
    Region("Alpha", {kDialogSmall});
    StartNation("Alpha");
    const struct
    {
        const char* name;
        bool (*run)(cIKWWin*);
        Uint32 windowId;
    } dialogs[] = {
        {"delete region", RunDeleteRegionDialog, kVYRDeleteRegionDialogID},
        {"confirm", RunConfirmDialog, kVYRConfirmDialogID},
    };
    const struct
    {
        Uint32 button; // 0: none, the run is broken off
        bool answer;
    } presses[] = {{kVYRModalDialogOKID, true}, {kVYRModalDialogCancelID, false}, {0, false}};
    for (const auto& d : dialogs)
        for (const auto& p : presses)
        {
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(p.button));
            Uint32 shown = 0;
            onFrame = [&](cIKWWin* dialog, int)
            {
                shown = dialog->GetID();
                if (p.button)
                    Click(dialog, p.button);
            };
            EXPECT_EQ(d.run(Main()), p.answer);
            EXPECT_EQ(shown, d.windowId);
        }
}

// Escape closes each dialog's frame, which answers as Cancel does: no region index, no yes and
// no city.
TEST_F(RegionDialogs, EscapeAnswersAsCancel)
{
    Region("Alpha", {kDialogSmall});
    StartNation("Alpha");
    const struct
    {
        const char* name;
        std::function<Sint32()> run;
        Sint32 answer;
    } dialogs[] = {
        {"new region", [this] { return RunNewRegionDialog(Main()); }, -1},
        {"choose region", [this] { return RunChooseRegionDialog(Main()); }, -1},
        {"delete region", [this] { return Sint32(RunDeleteRegionDialog(Main())); }, 0},
        {"confirm", [this] { return Sint32(RunConfirmDialog(Main())); }, 0},
        {"import",
         [this]
         {
             sVYRCityPick pick;
             return Sint32(VYRRegionScreenDialogs().RunImportCityDialog(Main(), 1, 1, pick));
         },
         0},
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.name);
        bool escaped = false;
        onFrame = [&](cIKWWin* dialog, int)
        {
            escaped = true;
            dialog->DoWinMsg({kKWWinMsgKeyDown, 0x1b, 0, 0});
        };
        EXPECT_EQ(d.run(), d.answer);
        EXPECT_TRUE(escaped);
        EXPECT_EQ(nation->GetRegionCount(), 1u);
    }
}

namespace
{

// Alpha, current, holds a small and a medium city; Beta a medium one; the downloads folder a
// medium and a small one.
class ImportCityDialog : public RegionDialogs
{
protected:
    void SetUp() override
    {
        RegionDialogs::SetUp();
        Region("Alpha", {kDialogSmall, kDialogNone, kDialogMedium, kDialogNone});
        Region("Beta", {kDialogMedium, kDialogNone});
        City(Folder("Alpha") + "City - Harbor.vyr", "Harbor", 0, 1, 11);
        City(Folder("Alpha") + "City - Mill.vyr", "Mill", 2, 2, 12);
        City(Folder("Beta") + "City - Ridge.vyr", "Ridge", 0, 2, 13);
        City(Downloads() + "Visitor.vyr", "Visitor", 5, 2, 14);
        City(Downloads() + "Tiny.vyr", "Tiny", 0, 1, 15);
        StartNation("Alpha");
    }

    // The tree as "folder: city, city" lines; every city leaf by its name.
    struct sTree
    {
        std::vector<std::string> lines;
        std::map<std::string, Uint32> leaves;
        std::map<std::string, Uint32> folders;
    };
    static sTree ReadTree(cIKWWinTreeView* tree)
    {
        sTree out;
        std::vector<Uint32> top(tree->GetChildCount(0));
        tree->GetChildIds(0, top.data());
        for (Uint32 folder : top)
        {
            std::string line = std::string(tree->GetNodeText(folder).ToChar()) + ":";
            out.folders[tree->GetNodeText(folder).ToChar()] = folder;
            std::vector<Uint32> cities(tree->GetChildCount(folder));
            tree->GetChildIds(folder, cities.data());
            for (Uint32 city : cities)
            {
                line += std::string(" ") + tree->GetNodeText(city).ToChar();
                out.leaves[tree->GetNodeText(city).ToChar()] = city;
            }
            out.lines.push_back(line);
        }
        return out;
    }
};

} // namespace

// A medium tile lists only the cities of its size, under a folder per region and the downloads
// folder, and shows the medium tile's note; the chosen city comes back as its region and place,
// or as its file; a folder chosen imports nothing. The current region stays open throughout and
// the other is closed again.
TEST_F(ImportCityDialog, TheTilesSizeListsTheCitiesAndTheChoiceSaysWhereToCopyFrom)
{
    const Sint32 beta = IndexOf("Beta");
    const struct
    {
        const char* choose; // a city or a folder
        bool answer;
        Sint32 regionIndex;
        Sint32 tileX;
        std::string path;
    } cases[] = {
        {"Ridge", true, beta, 0, ""},
        {"Mill", true, IndexOf("Alpha"), 2, ""},
        {"Visitor", true, -1, 5, Downloads() + "Visitor.vyr"},
        {"Beta", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.choose);
        sTree tree;
        std::vector<bool> notes;
        onFrame = [&](cIKWWin* dialog, int)
        {
            const auto view =
                Child<cIKWWinTreeView>(dialog, kVYRImportCityTreeID, kKWWinTreeViewIID);
            ASSERT_TRUE(view);
            tree = ReadTree(view.get());
            notes.clear();
            for (Uint32 id : kVYRImportCitySizeNoteIDs)
                notes.push_back(dialog->FindWindowByID(id)->IsVisible());
            const std::string choose = c.choose;
            if (tree.leaves.count(choose))
                view->SelectNode(tree.leaves[choose], true);
            else if (tree.folders.count(choose))
                view->SelectNode(tree.folders[choose], true);
            Click(dialog, kVYRModalDialogOKID);
        };
        sVYRCityPick pick;
        pick.regionIndex = 0;
        EXPECT_EQ(VYRRegionScreenDialogs().RunImportCityDialog(Main(), 2, 2, pick), c.answer);
        EXPECT_EQ(tree.lines,
                  (std::vector<std::string>{"Alpha: Mill", "Beta: Ridge", "Downloads: Visitor"}));
        EXPECT_EQ(notes, (std::vector<bool>{false, true, false}));
        EXPECT_EQ(pick.regionIndex, c.regionIndex);
        EXPECT_EQ(pick.tileX, c.tileX);
        EXPECT_EQ(pick.tileY, 0);
        EXPECT_EQ(pick.path.ToChar(), c.path);
        EXPECT_TRUE(nation->GetCurrentRegion()->IsOpen());
        EXPECT_NE(nation->GetCurrentRegion()->GetCityAt(0, 0), nullptr)
            << "the current region's cities stay placed";
        EXPECT_FALSE(nation->GetRegion(beta)->IsOpen());
    }
}

// Each tile size its own cities and note; Cancel imports nothing.
TEST_F(ImportCityDialog, ASmallTileListsTheSmallCitiesAndCancelImportsNothing)
{
    sTree tree;
    std::vector<bool> notes;
    onFrame = [&](cIKWWin* dialog, int)
    {
        const auto view = Child<cIKWWinTreeView>(dialog, kVYRImportCityTreeID, kKWWinTreeViewIID);
        tree = ReadTree(view.get());
        for (Uint32 id : kVYRImportCitySizeNoteIDs)
            notes.push_back(dialog->FindWindowByID(id)->IsVisible());
        view->SelectNode(tree.leaves["Tiny"], true);
        Click(dialog, kVYRModalDialogCancelID);
    };
    Sint32 region = 7;
    Sint32 x = 7;
    Sint32 y = 7;
    cPXString path("untouched");
    EXPECT_FALSE(RunImportCityDialog(Main(), 1, 1, region, x, y, path));
    EXPECT_EQ(tree.lines, (std::vector<std::string>{"Alpha: Harbor", "Beta:", "Downloads: Tiny"}));
    EXPECT_EQ(notes, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(region, 7);
    EXPECT_STREQ(path.ToChar(), "untouched");
}

// The delete question names the region it deletes, through the application's tokens; a text
// of the region's own is shown as it is.
TEST_F(RegionDialogs, TheDeleteQuestionNamesTheCurrentRegion)
{
    Region("Alpha & Co", {kDialogSmall});
    StartNation("Alpha & Co");
    std::vector<std::string> texts;
    onFrame = [&](cIKWWin* dialog, int)
    {
        texts.push_back(dialog->FindWindowByID(kVYRDeleteRegionTextID)->GetCaption().ToChar());
        Click(dialog, kVYRModalDialogCancelID);
    };
    EXPECT_FALSE(RunDeleteRegionDialog(Main()));
    app.tokens = new cVYRCityInfoTokens();
    app.tokens->Init();
    EXPECT_FALSE(RunDeleteRegionDialog(Main()));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "The region #Region# and every city in it will be gone for good.")
        << "without the application's tokens the text stays";
    EXPECT_EQ(texts[1], "The region Alpha & Co and every city in it will be gone for good.");
}
