#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinPropertyChooser.h"
#include "editors/properties/cVYRWinResourceBrowser.h"
#include "editors/properties/cVYRWinResourceKeyForm.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr const char* kBrowserConfig = R"([Properties]
0x20 = STRING, 1, "", 1, Name, "The name", 0x671E972A, 0,

[ExemplarCategories]
Parks = 0x100, 0x200
Trees = 0x300
Roads = 0x400, 0
Empty = 0x500
)";

constexpr Uint32 kFolderGroup = 0x500;

// The browser over the configuration file in the data folder's "Sys", the in-memory segment
// of the exemplar fixture and a folder segment of the last category's group.
class ResourceBrowser : public cPropertyEditorWorld
{
protected:
    ResourceBrowser() : cPropertyEditorWorld(kBrowserConfig)
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(::testing::TempDir()) / ("vh_browser_" + std::string(info->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Sys");
        fs::create_directories(folder / "Parks");
        std::ofstream(folder / "Sys" / "Ingred.ini") << kBrowserConfig;
        files->dataDirectory = folder.string() + "/";
        frameWork.AddSystemService(files);
    }
    ~ResourceBrowser() override
    {
        if (browser)
            browser->Shutdown();
        browser.Reset();
        if (loose)
            resources->manager->RemoveSegment(loose);
        loose.Reset();
        frameWork.RemoveSystemService(files);
        fs::remove_all(folder);
    }

    cKWRefPtr<cVYRWinResourceBrowser> Open(Sint32 width, Sint32 height, Uint32 typeFilter = 0,
                                           Uint32 groupFilter = 0, bool doneCancel = true)
    {
        browser.Attach(static_cast<cVYRWinResourceBrowser*>(
            static_cast<cIVYRResourceBrowser*>(cVYRWinResourceBrowser::Create())));
        browser->AddRef();
        browser->SetTypeFilter(typeFilter);
        browser->SetGroupFilter(groupFilter);
        browser->ShowDoneAndCancel(doneCancel);
        browser->SetArea(0, 0, width, height);
        EXPECT_TRUE(root->AddChild(browser));
        return browser;
    }
    void Named(const cKWPersistResourceKey& key, const char* name)
    {
        void* raw = nullptr;
        ASSERT_TRUE(resources->manager->CreateResourceWithKey(key, kKWExemplarIID, &raw, 0, 0));
        cKWRefPtr<cIKWExemplar> exemplar;
        exemplar.Attach(static_cast<cIKWExemplar*>(raw));
        if (name)
        {
            const cKWVariant text(name);
            exemplar->GetPropertySet()->AddPropertyValue(0x20, &text, false);
        }
        ASSERT_TRUE(resources->manager->SaveResourceByKey(key, resources->segment));
    }
    std::vector<std::string> Instances()
    {
        std::vector<std::string> rows;
        cKWRefPtr<cIKWWinGrid> grid;
        browser->GetChildByIDAs(kVYRBrowserInstanceGridID, kKWWinGridIID, grid.AsPPVoid());
        cPXString text;
        for (Sint32 row = 0; grid->GetCellText(0, row, text) && text.Strlen(); ++row)
            rows.push_back(text.ToChar());
        return rows;
    }
    cKWPersistResourceKey Selected()
    {
        cKWPersistResourceKey key;
        browser->GetSelectedKey(key);
        return key;
    }
    void ChooseCategory(Sint32 item)
    {
        cKWRefPtr<cIKWWinCombo> combo;
        ASSERT_TRUE(
            browser->GetChildByIDAs(kVYRBrowserCategoryComboID, kKWWinComboIID, combo.AsPPVoid()));
        combo->SetSelection(item, false);
        browser->OnNotification(kKWWinComboSelectionNotification, kVYRBrowserCategoryComboID);
    }
    // Files named with their key at the end, as the browser names new ones, or at the start.
    void AddFolderSegment(bool keyAtEnd = true)
    {
        loose = new cKWDBSegmentDirectoryFiles;
        const cPXString path((folder / "Parks").string() + "/");
        ASSERT_TRUE(loose->Init(kFolderGroup, &path, 0));
        loose->AddTypeRule(kKWExemplarType, cPXString("xmpl"));
        loose->SetHexNameMode(!keyAtEnd, keyAtEnd);
        ASSERT_TRUE(loose->Open(true, true));
        resources->manager->AddSegment(loose);
    }

    fs::path folder;
    cKWRefPtr<cFakeFileSystemService> files{new cFakeFileSystemService};
    cKWRefPtr<cVYRWinResourceBrowser> browser;
    cKWRefPtr<cKWDBSegmentDirectoryFiles> loose;
};

} // namespace

TEST_F(ResourceBrowser, CategoriesComeFromTheFileAndPassTheFilters)
{
    Open(900, 500);
    const std::vector<sVYRResourceCategory>& categories = browser->GetCategories();
    ASSERT_EQ(categories.size(), 5u);
    const struct
    {
        const char* name;
        Uint32 type;
        Uint32 group;
    } expected[] = {
        {"Parks", kKWExemplarType, 0x100}, {"Parks Cohort", kKWCohortType, 0x200},
        {"Trees", kKWExemplarType, 0x300}, {"Roads", kKWExemplarType, 0x400},
        {"Empty", kKWExemplarType, 0x500},
    };
    for (size_t i = 0; i < categories.size(); ++i)
    {
        EXPECT_STREQ(categories[i].name.ToChar(), expected[i].name);
        EXPECT_EQ(categories[i].type, expected[i].type) << i;
        EXPECT_EQ(categories[i].group, expected[i].group) << i;
        EXPECT_EQ(categories[i].window->GetParent(), browser.get()) << "every category listed";
    }
    cKWRefPtr<cIKWWinGrid> grid;
    browser->GetChildByIDAs(kVYRBrowserInstanceGridID, kKWWinGridIID, grid.AsPPVoid());
    EXPECT_EQ(grid->GetWin()->GetRight(), 205) << "a 200-pixel column for 900 pixels";
    EXPECT_EQ(categories[0].window->GetLeft(), 210);
    EXPECT_EQ(categories[0].window->GetRight(), 890);
    browser->Shutdown();
    root->RemoveChild(browser);

    // Cohorts of one group only: the one category, in a 150-pixel column.
    Open(450, 350, kKWCohortType, 0x200);
    cKWRefPtr<cIKWWinCombo> combo;
    ASSERT_TRUE(
        browser->GetChildByIDAs(kVYRBrowserCategoryComboID, kKWWinComboIID, combo.AsPPVoid()));
    cPXString item;
    ASSERT_TRUE(combo->GetItemText(0, item));
    EXPECT_STREQ(item.ToChar(), "Parks Cohort");
    EXPECT_FALSE(combo->GetItemText(1, item));
    EXPECT_EQ(browser->GetCurrentCategory(), 1u);
    EXPECT_EQ(browser->GetCategories()[0].window->GetParent(), nullptr);
    browser->GetChildByIDAs(kVYRBrowserInstanceGridID, kKWWinGridIID, grid.AsPPVoid());
    EXPECT_EQ(grid->GetWin()->GetRight(), 155);
    browser->Shutdown();
    root->RemoveChild(browser);

    // No category passes: nothing is listed, not the file's first category.
    Named(ExemplarKey(1), "Oak");
    Open(450, 350, kKWCohortType, 0x999);
    EXPECT_TRUE(Instances().empty());
    EXPECT_EQ(browser->GetShownWindow(), nullptr);
}

TEST_F(ResourceBrowser, InstancesAreNamedSortedAndShownOnTheRight)
{
    Named(ExemplarKey(3), "Zoo");
    Named(ExemplarKey(2), "Meadow");
    Named(ExemplarKey(0x1f), nullptr);
    Named(ExemplarKey(0x0a), nullptr);
    Named(ExemplarKey(4, 0x300), "Oak");
    Open(900, 500);
    EXPECT_EQ(Instances(), (std::vector<std::string>{"0x0000000A", "0x0000001F", "Meadow", "Zoo"}));
    EXPECT_EQ(Selected(), ExemplarKey(0x0a));
    cVYRWinExemplarEditor* shown = browser->GetShownWindow();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_EQ(shown->GetResourceKey(), ExemplarKey(0x0a));

    cKWRefPtr<cIKWWinGrid> grid;
    browser->GetChildByIDAs(kVYRBrowserInstanceGridID, kKWWinGridIID, grid.AsPPVoid());
    grid->SelectOnly(0, 2);
    browser->DoWinMsg(
        {kKWWinGridNotifySelChange, reinterpret_cast<std::uintptr_t>(grid.get()), 0, 0});
    EXPECT_EQ(shown->GetResourceKey(), ExemplarKey(2));
    // A refresh keeps the selected key; one whose key is gone selects the first row.
    browser->RefreshInstances();
    EXPECT_EQ(Selected(), ExemplarKey(2));
    resources->manager->RemoveResource(ExemplarKey(2));
    resources->segment->records.erase(ExemplarKey(2));
    browser->RefreshInstances();
    EXPECT_EQ(Selected(), ExemplarKey(0x0a));

    // An empty category empties the list but keeps the right side.
    ChooseCategory(4);
    EXPECT_TRUE(Instances().empty());
    EXPECT_EQ(browser->GetShownWindow(), shown);
    EXPECT_EQ(shown->GetResourceKey(), ExemplarKey(0x0a));
    ChooseCategory(2);
    EXPECT_EQ(Instances(), std::vector<std::string>{"Oak"});
    EXPECT_NE(browser->GetShownWindow(), shown);
    EXPECT_FALSE(shown->IsVisible());
}

TEST_F(ResourceBrowser, DoneAndCancelEndTheDialogAndTheRowOfButtonsHugsTheRight)
{
    Open(900, 500);
    const Uint32 order[] = {kVYRBrowserCancelID, kVYRBrowserRemoveResourceID,
                            kVYRBrowserAddResourceID, kVYRBrowserDoneID};
    Sint32 right = 0;
    for (Uint32 id : order)
    {
        cIKWWin* button = browser->GetChildByID(id);
        ASSERT_TRUE(button) << std::hex << id;
        if (right)
            EXPECT_EQ(button->GetLeft(), right + 5);
        right = button->GetRight();
    }
    EXPECT_EQ(right, 895);
    SetModal(browser);
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserRemoveResourceID));
    EXPECT_FALSE(browser->OnCommand(kVYRBrowserDoneID));
    EXPECT_FALSE(browser->OnCommand(kVYRBrowserCancelID));
    ASSERT_EQ(manager->endedModal.size(), 2u);
    EXPECT_EQ(manager->endedModal[0].second, 1);
    EXPECT_EQ(manager->endedModal[1].second, 0);
    browser->Shutdown();
    root->RemoveChild(browser);

    Open(900, 500, 0, 0, false);
    EXPECT_FALSE(browser->GetChildByID(kVYRBrowserDoneID));
    EXPECT_FALSE(browser->GetChildByID(kVYRBrowserCancelID));
    EXPECT_EQ(browser->GetChildByID(kVYRBrowserAddResourceID)->GetRight(), 895);
    EXPECT_EQ(browser->GetChildByID(kVYRBrowserRemoveResourceID)->GetRight(),
              browser->GetChildByID(kVYRBrowserAddResourceID)->GetLeft() - 5);

    // Dragged by the left button.
    browser->MoveTo(10, 20);
    browser->OnMouseDownL(50, 60, 0);
    browser->OnMouseMove(80, 65, 0);
    EXPECT_EQ(browser->GetLeft(), 40);
    EXPECT_EQ(browser->GetTop(), 25);
    browser->OnMouseUpL(80, 65, 0);
    EXPECT_FALSE(browser->HasMouseCapture());
}

// The data set's layout makes the browser through the layout reader. A layout window's buffer is
// colour-keyed unless its layout says otherwise, and the key would let the city show through
// every black pixel the browser's grids and bars draw (a selected row, a bar's arrows): the
// browser's buffer keeps no key.
TEST_F(ResourceBrowser, TheDataSetsLayoutMakesTheBrowserWithAnUnkeyedBuffer)
{
    KWGetCOMDirector()->AddDirector(KWGetMarkupCOMDirector());
    KWGetCOMDirector()->AddDirector(KWGetWinLayoutCOMDirector());
    const cKWRefPtr<cKWWinLayoutService> reader(new cKWWinLayoutService());
    ASSERT_TRUE(reader->Init());
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/layouts/resource-browser.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    reader->SetParentWindow(root.get());
    cKWRefPtr<cIKWWinLayoutDocument> document;
    document.Attach(reader->ParseLayoutText(cPXString(text.c_str())));
    ASSERT_TRUE(document);
    cIKWWin* window = document->GetWindowByWindowId(0x0a368ed1);
    ASSERT_TRUE(window);
    EXPECT_TRUE(dynamic_cast<cVYRWinResourceBrowser*>(window));
    EXPECT_TRUE(window->GetFlag(kKWWinFlagPixelBuffer));
    EXPECT_FALSE(window->GetFlag(kKWWinFlagPixelBufferTransparent));
    EXPECT_EQ(window->GetWidth(), 600);
    window->Shutdown();
    root->RemoveChild(window);
    reader->Shutdown();
}

TEST_F(ResourceBrowser, ANewResourceGetsItsFileNamedInItsFolder)
{
    AddFolderSegment();
    Open(900, 500);
    ChooseCategory(4);
    // The form is answered as a developer would: a name, then the first button.
    std::string typed = "My park 2";
    manager->onModal = [this, &typed](cIKWWin* window) -> Sint32
    {
        root->AddChild(window);
        auto* form = static_cast<cVYRWinResourceKeyForm*>(window);
        cKWRefPtr<cIKWWinTextEdit> name;
        form->GetChildByIDAs(kVYRKeyFormNameEditID, kKWWinTextEditIID, name.AsPPVoid());
        name->SetTextString(cPXString(typed.c_str()), false);
        form->DoWinMsg({kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(name.get())});
        const cKWRefPtr<cIKWWin> hold(window);
        root->RemoveChild(window);
        return 0;
    };
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    const cKWPersistResourceKey first(kKWExemplarType, kFolderGroup, 1);
    EXPECT_TRUE(resources->manager->DoesRecordExist(first));
    EXPECT_TRUE(fs::exists(folder / "Parks" / "My_park___00000001.xmpl"));
    EXPECT_FALSE(fs::exists(folder / "Parks" / "00000001.xmpl"));
    EXPECT_EQ(Selected(), first) << "the list refilled with the new key";

    // A name made to leave the folder stays in it; a taken file name is never replaced.
    typed = "../x";
    manager->onModal = [this, &typed](cIKWWin* window) -> Sint32
    {
        root->AddChild(window);
        auto* form = static_cast<cVYRWinResourceKeyForm*>(window);
        form->DoWinMsg({kKWSpinnerChanged, kVYRKeyFormInstanceSpinnerID, 2, 0});
        cKWRefPtr<cIKWWinTextEdit> name;
        form->GetChildByIDAs(kVYRKeyFormNameEditID, kKWWinTextEditIID, name.AsPPVoid());
        name->SetTextString(cPXString(typed.c_str()), false);
        form->DoWinMsg({kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(name.get())});
        const cKWRefPtr<cIKWWin> hold(window);
        root->RemoveChild(window);
        return 0;
    };
    std::ofstream(folder / "Parks" / "___x_00000003.xmpl") << "kept";
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    EXPECT_TRUE(fs::exists(folder / "Parks" / "___x_00000002.xmpl"));
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_FALSE(fs::exists(folder / "x_00000002.xmpl"));
    typed = "../x";
    manager->onModal = [this](cIKWWin* window) -> Sint32
    {
        root->AddChild(window);
        auto* form = static_cast<cVYRWinResourceKeyForm*>(window);
        form->DoWinMsg({kKWSpinnerChanged, kVYRKeyFormInstanceSpinnerID, 3, 0});
        cKWRefPtr<cIKWWinTextEdit> name;
        form->GetChildByIDAs(kVYRKeyFormNameEditID, kKWWinTextEditIID, name.AsPPVoid());
        name->SetTextString(cPXString("../x"), false);
        form->DoWinMsg({kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(name.get())});
        const cKWRefPtr<cIKWWin> hold(window);
        root->RemoveChild(window);
        return 0;
    };
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    std::ifstream kept(folder / "Parks" / "___x_00000003.xmpl");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "kept");
    EXPECT_TRUE(fs::exists(folder / "Parks" / "00000003.xmpl")) << "the move was refused";

    // Cancelled, or for a taken key, nothing is made.
    manager->onModal = [](cIKWWin*) -> Sint32 { return 1; };
    const size_t before =
        std::distance(fs::directory_iterator(folder / "Parks"), fs::directory_iterator());
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Parks"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(before));
    EXPECT_TRUE(manager->boxes.empty()) << "a cancelled form says nothing";

    // A form that cannot lead to a resource says why: the key is taken, or the category's
    // group has no developer folder.
    manager->onModal = [](cIKWWin*) -> Sint32 { return 0; };
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    ChooseCategory(0);
    EXPECT_TRUE(browser->OnCommand(kVYRBrowserAddResourceID));
    ASSERT_EQ(manager->boxes.size(), 2u);
    EXPECT_EQ(manager->boxes[0].text.rfind("A resource with this key exists already.", 0), 0u)
        << manager->boxes[0].text;
    EXPECT_EQ(manager->boxes[1].text.rfind("No developer folder takes resources of this group.", 0),
              0u)
        << manager->boxes[1].text;
    EXPECT_EQ(manager->boxes[1].caption, "Add New Resource");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Parks"), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(before));
}

// A resource that a developer folder holds beside the packed data (its editable copy) is listed
// once.
TEST_F(ResourceBrowser, AKeyThatTwoSegmentsHoldIsListedOnce)
{
    AddFolderSegment();
    const cKWPersistResourceKey pond(kKWExemplarType, kFolderGroup, 7);
    Named(pond, "Pond");
    ASSERT_TRUE(resources->manager->SaveResourceByKey(pond, loose->GetDBSegment()));
    Open(900, 500);
    ChooseCategory(4);
    EXPECT_EQ(Instances(), std::vector<std::string>{"Pond"});
}

TEST_F(ResourceBrowser, TheShownWindowAssignsACohortInASecondBrowserAndAddsChosenProperties)
{
    Named(ExemplarKey(1), "Meadow");
    void* raw = nullptr;
    ASSERT_TRUE(resources->manager->CreateResourceWithKey(CohortKey(5), kKWCohortIID, &raw, 0, 0));
    cKWRefPtr<cIKWCohort> shade;
    shade.Attach(static_cast<cIKWCohort*>(raw));
    const cKWVariant name("Shade");
    shade->GetPropertySet()->AddPropertyValue(0x20, &name, false);
    ASSERT_TRUE(resources->manager->SaveResourceByKey(CohortKey(5), resources->segment));
    Open(900, 500);
    cVYRWinExemplarEditor* shown = browser->GetShownWindow();
    ASSERT_TRUE(shown);

    // The picker lists the cohorts of the window's cohort group only, read-only.
    std::vector<std::string> offered;
    manager->onModal = [this, &offered](cIKWWin* window) -> Sint32
    {
        const cKWRefPtr<cIKWWin> hold(window);
        root->AddChild(window);
        EXPECT_EQ(window->GetWidth(), 500);
        EXPECT_EQ(window->GetHeight(), 350);
        auto* picker = static_cast<cVYRWinResourceBrowser*>(window);
        for (const sVYRResourceCategory& category : picker->GetCategories())
            if (category.window->GetParent() == window)
                offered.push_back(category.name.ToChar());
        EXPECT_FALSE(window->GetChildByID(kVYRBrowserRemoveResourceID) == nullptr);
        if (picker->GetShownWindow())
            EXPECT_FALSE(picker->GetShownWindow()->GetChildByID(kVYRExemplarSaveID));
        root->RemoveChild(window);
        return 1;
    };
    shown->OnCommand(kVYRExemplarAssignCohortID);
    EXPECT_EQ(offered, std::vector<std::string>{"Parks Cohort"});
    cKWPersistResourceKey parent;
    ASSERT_TRUE(resources->GetExemplar(ExemplarKey(1))->GetParentCohort());
    resources->GetExemplar(ExemplarKey(1))->GetParentCohort()->GetResourceKey(parent);
    EXPECT_EQ(parent, CohortKey(5));
    EXPECT_TRUE(shown->IsModified());
    cKWRefPtr<cIKWWinText> parentText;
    shown->GetChildByIDAs(kVYRParentCohortTextID, kKWWinTextIID, parentText.AsPPVoid());
    EXPECT_STREQ(parentText->GetWindow()->GetCaption().ToChar(), "Shade");

    // "Add New Property" takes what the chooser wrote.
    manager->onModal = [this](cIKWWin* window) -> Sint32
    {
        const cKWRefPtr<cIKWWin> hold(window);
        root->AddChild(window);
        auto* chooser = static_cast<cVYRWinPropertyChooser*>(window);
        cKWRefPtr<cIKWWinTextEdit> field;
        chooser->GetCurrentEditor()->GetWindow()->GetChildByIDAs(0xf9e2e9e4, kKWWinTextEditIID,
                                                                 field.AsPPVoid());
        field->SetTextString(cPXString("Glade"), false);
        chooser->OnButton(kVYRChooserDoneID);
        root->RemoveChild(window);
        return 0;
    };
    shown->OnCommand(kVYRExemplarAddPropertyID);
    cPXString text;
    ASSERT_TRUE(VYRGetExemplarName(ExemplarKey(1), text));
    EXPECT_STREQ(text.ToChar(), "Glade");
    EXPECT_TRUE(resources->GetExemplar(ExemplarKey(1))->HasLocalProperty(0x20));
}

TEST_F(ResourceBrowser, TheKeyEditorListsTheKeysCategoryAndStoresTheSelectedKey)
{
    Named(ExemplarKey(4, 0x300), "Oak");
    Named(ExemplarKey(9, 0x300), "Ash");
    const struct
    {
        std::vector<Uint32> words;
        std::vector<std::string> categories;
        std::vector<Uint32> stored;
    } cases[] = {
        // The first row, not the key's own instance.
        {{kKWExemplarType, 0x300, 4}, {"Trees"}, {kKWExemplarType, 0x300, 9}},
        // A value shorter than a key is padded before its words are read or written.
        {{kKWExemplarType}, {"Parks", "Trees", "Roads", "Empty"}, {0, 0, 0}},
        {{}, {"Parks", "Parks Cohort", "Trees", "Roads", "Empty"}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.size());
        cKWRefPtr<cIVYRPropertyValueEditor> editor;
        ASSERT_TRUE(com.GetClassObject(kVYRResourceKeyEditorCID, kVYRPropertyValueEditorIID,
                                       editor.AsPPVoid()));
        cKWVariant value;
        value.SetUint32Array(c.words.data(), static_cast<Uint32>(c.words.size()));
        editor->SetPropertyID(0x30);
        Uint32 id = 0;
        editor->GetPropertyID(id);
        EXPECT_EQ(id, 0xffffffffu);
        editor->SetValue(value);
        cIKWWin* window = editor->GetWindow();
        window->SetArea(0, 0, 600, 300);
        ASSERT_TRUE(root->AddChild(window));
        EXPECT_FALSE(window->GetChildByID(kVYRBrowserDoneID));
        std::vector<std::string> listed;
        cKWRefPtr<cIKWWinCombo> combo;
        window->GetChildByIDAs(kVYRBrowserCategoryComboID, kKWWinComboIID, combo.AsPPVoid());
        cPXString item;
        for (Sint32 i = 0; combo->GetItemText(i, item); ++i)
            listed.push_back(item.ToChar());
        EXPECT_EQ(listed, c.categories);
        cKWVariant stored;
        editor->StoreValue(stored);
        ASSERT_EQ(stored.GetType(), 0x8006);
        ASSERT_EQ(stored.GetCount(), 3u);
        if (c.words.size() == 3)
            EXPECT_EQ(std::vector<Uint32>(stored.GetUint32Array(), stored.GetUint32Array() + 3),
                      c.stored);
        window->Shutdown();
        root->RemoveChild(window);
    }
}

TEST_F(ResourceBrowser, SavingWritesTheFolderFileAndNamesItOnTheFileLine)
{
    AddFolderSegment();
    Open(900, 500);
    ChooseCategory(4);
    manager->onModal = [this](cIKWWin* window) -> Sint32
    {
        const cKWRefPtr<cIKWWin> hold(window);
        root->AddChild(window);
        auto* form = static_cast<cVYRWinResourceKeyForm*>(window);
        cKWRefPtr<cIKWWinTextEdit> name;
        form->GetChildByIDAs(kVYRKeyFormNameEditID, kKWWinTextEditIID, name.AsPPVoid());
        name->SetTextString(cPXString("Pond"), false);
        form->DoWinMsg({kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(name.get())});
        root->RemoveChild(window);
        return 0;
    };
    browser->OnCommand(kVYRBrowserAddResourceID);
    const cKWPersistResourceKey key(kKWExemplarType, kFolderGroup, 1);
    cVYRWinExemplarEditor* shown = browser->GetShownWindow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetResourceKey(), key);
    // The shown window lies over the hidden ones: its buttons are the ones found by id.
    cIKWWin* save = browser->FindWindowByID(kVYRExemplarSaveID);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->GetParent(), static_cast<cIKWWin*>(shown));

    const cKWVariant depth(Uint32{12});
    resources->GetExemplar(key)->GetPropertySet()->AddPropertyValue(0x70, &depth, false);
    shown->OnCommand(kVYRExemplarSaveID);
    EXPECT_TRUE(manager->boxes.empty());
    // The file holds the property: a fresh copy read past the cache has it.
    void* raw = nullptr;
    ASSERT_TRUE(resources->manager->LoadResource(key, kKWExemplarIID, &raw, 0, 0));
    cKWRefPtr<cIKWExemplar> stored;
    stored.Attach(static_cast<cIKWExemplar*>(raw));
    Uint32 value = 0;
    EXPECT_TRUE(stored->GetPropertySet()->GetPropertyUint32(0x70, value));
    EXPECT_EQ(value, 12u);
    // The file line names the resource's file in its folder.
    cKWRefPtr<cIKWWinText> line;
    ASSERT_TRUE(root->FindWindowByIDAs(kVYRBrowserFileNameTextID, kKWWinTextIID, line.AsPPVoid()));
    cPXString file;
    loose->GetFileName(key, file);
    EXPECT_STREQ(line->GetWindow()->GetCaption().ToChar(), file.ToChar());
    EXPECT_STREQ(file.ToChar(), "Pond_00000001.xmpl");
}

TEST_F(ResourceBrowser, AFolderThatWouldLoseTheKeyByTheNewNameKeepsTheFilesOwn)
{
    AddFolderSegment(false);
    Open(900, 500);
    ChooseCategory(4);
    manager->onModal = [this](cIKWWin* window) -> Sint32
    {
        const cKWRefPtr<cIKWWin> hold(window);
        root->AddChild(window);
        auto* form = static_cast<cVYRWinResourceKeyForm*>(window);
        cKWRefPtr<cIKWWinTextEdit> name;
        form->GetChildByIDAs(kVYRKeyFormNameEditID, kKWWinTextEditIID, name.AsPPVoid());
        name->SetTextString(cPXString("Pond"), false);
        form->DoWinMsg({kKWMsgTextEditChanged, reinterpret_cast<std::uintptr_t>(name.get())});
        root->RemoveChild(window);
        return 0;
    };
    browser->OnCommand(kVYRBrowserAddResourceID);
    EXPECT_TRUE(fs::exists(folder / "Parks" / "00000001.xmpl"));
    EXPECT_FALSE(fs::exists(folder / "Parks" / "Pond_00000001.xmpl"));
    browser->GetShownWindow()->OnCommand(kVYRExemplarSaveID);
    EXPECT_TRUE(manager->boxes.empty()) << "the new resource saves again";
}
