// The lot compatibilities dialog and the network lot chooser, editor and compatibilities, through
// the real window manager, layout service and the data set's layouts, the city's real network
// manager with its placement tools and its real network lot manager over a folder of network lot
// exemplars.

#include "app/cVYRPopupListWin.h"
#include "city/cVYRLotObject.h"
#include "editors/lots/VYRLotCompatibilities.h"
#include "editors/lots/cVYRWinNetworkLotChooser.h"
#include "editors/lots/cVYRWinNetworkLotEditor.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/lots/cVYRNetworkLotManager.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "resdb/cIKWExemplar.h"
#include "tests/editors/LotEditorFixture.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/ToolkitTestCOM.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/filebrowser/cIKWWinFileBrowser.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cKWMarkupCOMDirector.h"
#include "ui/layout/cKWWinLayoutCOMDirector.h"
#include "ui/layout/cKWWinLayoutService.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "ui/winmgr/cKWKeyboardState.h"
#include "util/PXNumbers.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

// Also the ids of the dialogs' buttons: the layout check below looks kNetOK's number up as a child
// window. A hook that returns one of them answers the modal run as that button would.
constexpr Sint32 kNetOK = 0x42b7c356;
constexpr Sint32 kNetCancel = 0x42b7c357;
constexpr Uint32 kNetGroup = 0x89ac5643;
constexpr Uint32 kNetLotId = 0x0a4e9101;
constexpr Uint32 kNetOtherLotId = 0x0a4e9102;

// One piece the editor asked a tool to build.
struct sNetBuilt
{
    // The network type of the tool that was asked, so a test can tell a highway piece from a road
    // piece. It is apart from type below, which is the last argument of the call.
    Uint32 toolType;
    Sint32 x, z;
    Uint32 pieceId, usable, type;
    bool operator==(const sNetBuilt&) const = default;
};

// The real tool, whose single pieces are written down and built or refused as the test says:
// building one needs the whole city, which the network tests drive.
class cNetRecordingTool final : public cVYRNetworkPlacementTool
{
public:
    cNetRecordingTool(Uint32 type, std::vector<sNetBuilt>& log, const bool& builds)
        : cVYRNetworkPlacementTool(type), mLog(log), mBuilds(builds)
    {
    }
    bool PlaceSinglePiece(Sint32 x, Sint32 z, Uint32 pieceId, Uint32 usable, Uint32 type) override
    {
        // Logged before the answer, so a refused piece is in the list as well. Tests compare the
        // whole vector, which works through the defaulted operator==.
        mLog.push_back({GetNetworkType(), x, z, pieceId, usable, type});
        return mBuilds;
    }

private:
    // Both refer to members of the cNetManager that made the tool, which must outlive it. Because
    // mBuilds is a reference, a test that changes builds later alters the answer of tools that
    // exist already.
    std::vector<sNetBuilt>& mLog;
    const bool& mBuilds;
};

class cNetManager final : public cVYRNetworkManager
{
public:
    std::vector<sNetBuilt> built;
    bool builds = true;
    std::vector<Uint32> made;

protected:
    cIVYRNetworkPlacementTool* _MakeTool(Uint32 type) override
    {
        // The types are kept in the order the tools are asked for, which is how a test sees that
        // the highway tool comes before the road tool.
        made.push_back(type);
        return new cNetRecordingTool(type, built, builds);
    }
};

std::string _NetText(cIKWWinGrid* grid, Sint32 column, Sint32 row)
{
    cPXString text;
    grid->GetCellText(column, row, text);
    return text.ToChar();
}

std::vector<std::string> _NetRows(cIKWWinGrid* grid)
{
    // A missing or empty grid gives no rows, as used is read only once the grid has reported an
    // extent. The extent's bottom is itself a row, hence the <=. A row becomes text such as "4 |
    // Low Density Commercial".
    std::vector<std::string> rows;
    KWRect used;
    if (grid && grid->GetUsedExtent(used))
        for (Sint32 row = used.top; row <= used.bottom; ++row)
            rows.push_back(_NetText(grid, 0, row) + " | " + _NetText(grid, 1, row));
    return rows;
}

std::vector<Sint32> _NetSelectedRows(cIKWWinGrid* grid)
{
    std::vector<Sint32> rows;
    KWRect used;
    if (grid && grid->GetUsedExtent(used))
        for (Sint32 row = used.top; row <= used.bottom; ++row)
            if (grid->IsSelected(0, row))
                rows.push_back(row);
    return rows;
}

} // namespace

class NetworkLots : public cLotEditorTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since builder and manager below come from it. The layout
        // service is started after the COM object is in place, and its windows get the main window
        // as parent, which Layout later undoes.
        cLotEditorTest::SetUp();
        // The option group starts only with a font for its buttons and its title.
        for (const Uint32 style : {kKWFontStyleCheckButton, kKWFontStyleDefault})
            builder->SetFontStyle(style, font);
        KWSetCOM(&com);
        reader = new cKWWinLayoutService();
        ASSERT_TRUE(reader->Init());
        reader->SetParentWindow(manager->GetMainWindow());
    }
    void TearDown() override
    {
        // Goes first because the hook may hold references to a finished test's locals, and
        // destroying windows must not run it.
        onOtherModal = nullptr;
        // Windows a test has closed already are passed over by the IsWindow check. The map and the
        // documents that hold on to the windows are emptied before the layout service shuts down.
        for (cKWRefPtr<cIKWWin>& window : made)
            if (window && manager->IsWindow(window))
                manager->DestroyWindowNow(window);
        made.clear();
        layouts->windows.clear();
        documents.clear();
        reader->Shutdown();
        reader.Reset();
        // The managers go in the reverse of the order OpenWorld starts them. Each is tested first,
        // as a test that failed early may have none of them.
        if (networkLots)
            networkLots->Shutdown();
        networkLots.Reset();
        if (networks)
            networks->Shutdown();
        networks.Reset();
        if (netSegment)
        {
            resources->RemoveSegment(netSegment->GetDBSegment());
            netSegment->Shutdown();
        }
        netSegment.Reset();
        for (const Uint32 style : {kKWFontStyleCheckButton, kKWFontStyleDefault})
            builder->SetFontStyle(style, nullptr);
        cLotEditorTest::TearDown();
        // The COM object is a member of this fixture, so its registration has to end before the
        // fixture does, but after the base teardown has run.
        KWSetCOM(nullptr);
    }

    static cKWPersistResourceKey NetKey(Uint32 id) { return {kKWExemplarType, kNetGroup, id}; }
    // A network lot exemplar in the network lots' folder, as the manager writes one.
    void NetworkLotFile(Uint32 id, const char* name, Uint32 piece,
                        std::vector<cVYRLotObject> objects = {})
    {
        cKWRefPtr<cVYRNetworkLotConfiguration> lot(new cVYRNetworkLotConfiguration());
        lot->id = id;
        lot->name = cPXString(name);
        lot->pieceTextureId = piece;
        lot->lotObjects = std::move(objects);
        // A manager of its own does the writing, so the city's manager has not heard of the lot
        // and has to find it in the folder. netSegment must exist, which makes OpenWorld's files
        // callback the place to call this from.
        cVYRNetworkLotManager writer;
        ASSERT_TRUE(writer.SaveConfiguration(lot, netSegment->GetDBSegment()));
    }
    // The lot and network lot folders, the city with its lot configuration manager, network
    // manager and network lot manager.
    void OpenWorld(const std::function<void()>& files = {})
    {
        OpenFolder();
        netSegment = new cKWDBSegmentDirectoryFiles;
        std::filesystem::create_directories(root / "netlots");
        const cPXString path((root / "netlots").string() + "/");
        ASSERT_TRUE(netSegment->Init(kNetGroup, &path, 0));
        // Gives exemplars the extension dat, which is why a saved lot can be looked for as
        // 0a4e9200.dat. The rule is set before the folder is scanned.
        netSegment->AddTypeRule(kKWExemplarType, cPXString("dat"));
        netSegment->ScanFolder();
        ASSERT_TRUE(resources->AddSegment(netSegment->GetDBSegment()));
        // The callback runs once the folder is a resource segment and before the city and its
        // managers start, so the lots it writes are there when networkLots->Init fills its table.
        if (files)
            files();
        OpenCity();
        networks = new cNetManager();
        // Both managers are entered in the city before CacheCitySubsystems and started after it,
        // so the cached lookups already name them when their Init runs.
        city->others[kVYRSubsystemNetworkManager] =
            static_cast<cIVYRNetworkManager*>(networks.get());
        networkLots = new cVYRNetworkLotManager();
        city->others[kVYRSubsystemNetworkLotManager] =
            static_cast<cIVYRNetworkLotManager*>(networkLots.get());
        CacheCitySubsystems();
        ASSERT_TRUE(networks->Init());
        ASSERT_TRUE(networkLots->Init());
    }
    // Parses a layout of the data set; its window is what the layout service hands out next
    // for the instance and window id.
    cIKWWin* Layout(const char* file, Uint32 instance, Uint32 window)
    {
        // The file is read from the source tree, so a change to the data set's layout reaches
        // these tests without a copy. A file that cannot be opened leaves the text empty and fails
        // the next check.
        std::ifstream in(std::string(VH_SOURCE_DIR) + "/data/layouts/" + file);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << file;
        cKWRefPtr<cIKWWinLayoutDocument> document;
        document.Attach(reader->ParseLayoutText(cPXString(text.c_str())));
        EXPECT_TRUE(document) << file;
        if (!document)
            return nullptr;
        cIKWWin* made = document->GetWindowByWindowId(window);
        EXPECT_TRUE(made) << file;
        if (!made)
            return nullptr;
        // Parsing hangs the window under the main window, because SetUp named that as the parent.
        // It is detached so that whoever asks the layout service for it can add it where it
        // belongs.
        manager->GetMainWindow()->RemoveChild(made);
        // Keyed by instance and window id: parsing the same layout again replaces the window that
        // is handed out. The document is kept as well, and both go in TearDown.
        layouts->windows[{instance, window}] = made;
        documents.push_back(document);
        return made;
    }
    cKWRefPtr<cVYRWinNetworkLotEditor> NetworkEditorFromLayout()
    {
        cIKWWin* window = Layout("network-lot-editor.txt", kVYRNetworkLotEditorLayoutInstance,
                                 kVYRLotEditorWindowID);
        // The cast is null if the layout built a window of another class. The editor is recorded
        // in made for TearDown but gets no parent here, so the caller decides where it goes.
        cKWRefPtr<cVYRWinNetworkLotEditor> editor(dynamic_cast<cVYRWinNetworkLotEditor*>(window));
        if (editor)
        {
            editor->SetWinMgr(manager.get());
            made.push_back(cKWRefPtr<cIKWWin>(window));
        }
        return editor;
    }
    // An editor opened on the key, under the main window.
    cKWRefPtr<cVYRWinNetworkLotEditor> OpenNetworkEditor(const cKWPersistResourceKey& key)
    {
        cKWRefPtr<cVYRWinNetworkLotEditor> editor = NetworkEditorFromLayout();
        EXPECT_TRUE(editor);
        if (!editor)
            return editor;
        manager->GetMainWindow()->AddChild(editor);
        EXPECT_TRUE(editor->OpenLotConfiguration(key));
        return editor;
    }
    cKWRefPtr<cVYRWinNetworkLotChooser> OpenNetworkChooser()
    {
        cIKWWin* window = Layout("network-lot-chooser.txt", 0x89aad0f0, 0x09aad0f1);
        cKWRefPtr<cVYRWinNetworkLotChooser> chooser(
            dynamic_cast<cVYRWinNetworkLotChooser*>(window));
        if (!chooser)
            return chooser;
        chooser->SetWinMgr(manager.get());
        manager->GetMainWindow()->AddChild(chooser);
        made.push_back(cKWRefPtr<cIKWWin>(window));
        Pump();
        return chooser;
    }
    // Every pop-up list is answered with the pick; other modal runs go to the dialog hook.
    void Pick(Sint32 pick, std::function<Sint32(cIKWWin*)> dialog = {})
    {
        // Cleared here, so menus holds the lists shown since the last Pick. The hook keeps copies
        // of pick and dialog because it runs later, when ShowMainMenu or a dialog starts its modal
        // loop.
        menus.clear();
        onOtherModal = [this, pick, dialog](cIKWWin* window) -> Sint32
        {
            // The window's class tells a menu from a dialog. Pick counts rows from 0 with the
            // separators included: in the network editor's menu 6 is the compatibilities row and
            // 12 is Refresh 3D View. A dialog with no hook is answered with 0.
            auto* list = dynamic_cast<cVYRPopupListWin*>(window);
            if (!list)
                return dialog ? dialog(window) : 0;
            std::vector<std::string> rows;
            KWRect used;
            if (list->GetUsedExtent(used))
                for (Sint32 row = used.top; row <= used.bottom; ++row)
                {
                    cPXString text;
                    list->GetCellText(0, row, text);
                    rows.push_back(text.ToChar());
                }
            menus.push_back(rows);
            return pick;
        };
    }
    // Looks a control up by id and asks for one interface of it. The result is null when the id is
    // missing, so a caller that has removed windows has to test it before use.
    template <typename tControl>
    static cKWRefPtr<tControl> Control(cIKWWin* dialog, Uint32 id, Uint32 iid)
    {
        cKWRefPtr<tControl> control;
        dialog->FindWindowByIDAs(id, iid, control.AsPPVoid());
        return control;
    }
    static cKWRefPtr<cIKWWinBtn> Box(cIKWWin* dialog, Uint32 id)
    {
        return Control<cIKWWinBtn>(dialog, id, kKWWinBtnIID);
    }
    static cKWRefPtr<cIKWWinSpinner> Spinner(cIKWWin* dialog, Uint32 id)
    {
        return Control<cIKWWinSpinner>(dialog, id, kKWWinSpinnerIID);
    }
    static cKWRefPtr<cIKWWinGrid> Grid(cIKWWin* dialog, Uint32 id)
    {
        return Control<cIKWWinGrid>(dialog, id, kKWWinGridIID);
    }

    // Class requests go on to the application's own director, so a layout that names the chooser
    // or editor class gets the real one.
    cToolkitTestCOM com{nullptr, [](Uint32 c, Uint32 i, void** o)
                        { return VYRGetCOMDirector().GetClassObject(c, i, o); }};
    cKWRefPtr<cCountedFontStandIn> font{new cCountedFontStandIn};
    cKWRefPtr<cKWWinLayoutService> reader;
    std::vector<cKWRefPtr<cIKWWinLayoutDocument>> documents;
    cKWRefPtr<cKWDBSegmentDirectoryFiles> netSegment;
    cKWRefPtr<cNetManager> networks;
    cKWRefPtr<cVYRNetworkLotManager> networkLots;
    std::vector<std::vector<std::string>> menus;
};

// The layouts of the data set have the windows the editors look for.
TEST_F(NetworkLots, TheDataSetsLayoutsHaveTheControlsTheDialogsUse)
{
    OpenWorld();
    std::vector<Uint32> networkBoxes;
    // Sixteen cell boxes, numbered row by row as _NetCell counts them, come before the four
    // rotation boxes. With the seven single controls the dialog must have 27 windows.
    for (Uint32 i = 0; i < 16; ++i)
        networkBoxes.push_back(0x49d56570 + i);
    for (Uint32 i = 0; i < 4; ++i)
        networkBoxes.push_back(0x8c3bd6d9 + i);
    for (const Uint32 id : {0x2c3e4529u, 0xaa81ba76u, 0x49405340u, 0x49405342u, 0xaa11986eu,
                            0xaa11986fu, 0x42b7c356u})
        networkBoxes.push_back(id);
    const struct
    {
        const char* file;
        Uint32 instance, window;
        std::vector<Uint32> children;
    } layoutsOfTheSet[] = {
        {"lot-compatibilities.txt",
         0xe9263d4d,
         0xe9264b49,
         {0x294053db, 0x294053da, 0xe9b98665, 0xe9b98666, 0xc9b981c9, 0x49405340, 0x49405342,
          0x49405343, 0xca4a929a, 0xca4a929b, 0xca4a929c, 0xca4a929d, 0x42b7c356}},
        {"network-lot-chooser.txt",
         0x89aad0f0,
         0x09aad0f1,
         {0x091c91ba, 0x091c91bb, 0x091c91bc, 0x0942d1cb, 0x0942d1cc}},
        {"network-lot-editor.txt", 0xe9ab008c, 0xc9235387, {0x692352b5, 0x29235446, 0x6946da25}},
        {"network-lot-compatibilities.txt", 0x49d55c68, 0x49d55c68, networkBoxes},
    };
    for (const auto& l : layoutsOfTheSet)
    {
        SCOPED_TRACE(l.file);
        cIKWWin* window = Layout(l.file, l.instance, l.window);
        ASSERT_TRUE(window);
        for (const Uint32 child : l.children)
            EXPECT_TRUE(window->FindWindowByID(child)) << std::hex << child;
        made.push_back(cKWRefPtr<cIKWWin>(window));
    }
    // A layout could hold every child and still build a plain window, so the class of these two
    // top windows is checked too; the fixture's own helpers depend on the same casts.
    EXPECT_TRUE(
        dynamic_cast<cVYRWinNetworkLotChooser*>(layouts->windows[{0x89aad0f0, 0x09aad0f1}].get()));
    EXPECT_TRUE(
        dynamic_cast<cVYRWinNetworkLotEditor*>(layouts->windows[{0xe9ab008c, 0xc9235387}].get()));
}

namespace
{

// The numbers start at 1, as a lot's dialog offers no row for value 0. The second space before
// Landfill is part of the cell's text and the comparison is exact; the network lot dialog shows
// the same zone with one space.
const std::vector<std::string> kNetZoneRows = {"1 | Low Density Residential",
                                               "2 | Medium Density Residential",
                                               "3 | High Density Residential",
                                               "4 | Low Density Commercial",
                                               "5 | Medium Density Commercial",
                                               "6 | High Density Commercial",
                                               "7 | Resource Industrial",
                                               "8 | Light Industrial",
                                               "9 | Heavy Industrial",
                                               "10 | Military",
                                               "11 | Airport",
                                               "12 | Seaport",
                                               "13 | Spaceport",
                                               "14 |  Landfill",
                                               "15 | Plopped Building"};
const std::vector<std::string> kNetWealthRows = {"1 | Low Wealth", "2 | Medium Wealth",
                                                 "3 | High Wealth"};
const std::vector<std::string> kNetPurposeRows = {
    "1 | Residence",   "2 | Services",   "3 | Office",        "4 | Tourism",
    "5 | Agriculture", "6 | Processing", "7 | Manufacturing", "8 | High Tech"};

} // namespace

// A lot editor on a lot of the lots' folder with its compatibilities set; the dialog is the data
// set's layout, opened from the main menu's row.
class LotCompatibilities : public NetworkLots
{
protected:
    void OpenLot()
    {
        OpenWorld(
            [this]
            {
                cIKWPropertyHolder* set = Lot(0x5100, "Corner Shop", 2, 2);
                // The values are chosen to show a rule each: 0 in the zones and wealths has no row
                // in the lists, and the floats have fractions that whole-number spinners cannot
                // show. 0x0a is binary 1010, which sets edges 1 and 3.
                SetPropertyUint8Array(set, 0x88edc793, {0, 4, 5});
                SetPropertyUint8Array(set, 0x88edc795, {0, 3});
                SetPropertyUint8Array(set, 0x88edc796, {2, 8});
                SetPropertyFloat32(set, 0x88edc792, 5.5f);
                SetPropertyFloat32(set, 0xe99b068c, 40.9f);
                SetPropertyFloat32(set, 0x699b08a4, 2.5f);
                SetPropertyUint8(set, 0x27812837, 3);
                SetPropertyUint8(set, 0x89136440, 1);
                SetPropertyUint8(set, 0x4a4a88f0, 0x0a);
                Write();
            });
        editor = MakeEditor();
        manager->GetMainWindow()->AddChild(editor);
        ASSERT_TRUE(editor->OpenLotConfiguration(LotKey(0x5100)));
        lot = editor->GetLotConfiguration();
        ASSERT_TRUE(lot);
    }
    // The dialog built afresh for the next run, answered by the hook; what it showed is kept.
    void Run(const std::function<Sint32(cIKWWin*)>& answer, Sint32 menuRow = 8)
    {
        // A new window each time, because a run may remove controls from the dialog it gets. The
        // default row 8 opens this dialog in the city lot editor's menu; the network lot editor
        // has its own at row 6.
        ASSERT_TRUE(Layout("lot-compatibilities.txt", 0xe9263d4d, 0xe9264b49));
        Pick(menuRow,
             [this, answer](cIKWWin* dialog)
             {
                 ++runs;
                 // Read before the answer runs, since that may change the selection or take a grid
                 // away. The entries stand in the order zones, wealths, purposes and belong to the
                 // last run, while runs counts on.
                 shown.clear();
                 for (const Uint32 id : {0x49405340u, 0x49405342u, 0x49405343u})
                 {
                     shown.push_back(_NetRows(Grid(dialog, id)));
                     selected.push_back(_NetSelectedRows(Grid(dialog, id)));
                 }
                 return answer(dialog);
             });
        editor->ShowMainMenu(20, 20);
    }
    void TearDown() override
    {
        // The editor is released while the window manager and the city still exist, which the base
        // teardown ends.
        editor.Reset();
        NetworkLots::TearDown();
    }
    std::vector<bool> Edges()
    {
        std::vector<bool> edges;
        lot->GetRoadEdges(edges);
        return edges;
    }
    cKWRefPtr<cVYRWinLotConfigurationEditor> editor;
    // Points at the editor's lot without counting a reference, so it is for use between OpenLot
    // and the release of the editor in TearDown.
    cIVYRLotConfiguration* lot = nullptr;
    int runs = 0;
    std::vector<std::vector<std::string>> shown;
    std::vector<std::vector<Sint32>> selected;
};

TEST_F(LotCompatibilities, TheDialogShowsTheLotsSetsAndNumbersAndOKStoresThemBack)
{
    OpenLot();
    struct sShown
    {
        bool flag;
        Sint32 value, maxSlope, minSlope, count;
        bool edges[4];
        bool localized;
    } seen{};
    // The controls are read inside the run, while the dialog exists, and compared after it. seen
    // starts zeroed, which localized needs because the loop joins four answers with |=.
    Run(
        [&seen](cIKWWin* dialog) -> Sint32
        {
            seen.flag = Box(dialog, 0x294053db)->IsChecked();
            seen.value = Spinner(dialog, 0x294053da)->GetValue();
            seen.maxSlope = Spinner(dialog, 0xe9b98665)->GetValue();
            seen.minSlope = Spinner(dialog, 0xe9b98666)->GetValue();
            seen.count = Spinner(dialog, 0xc9b981c9)->GetValue();
            for (Uint32 i = 0; i < 4; ++i)
                seen.edges[i] = Box(dialog, 0xca4a929a + i)->IsChecked();
            for (const Uint32 id : {0x294053dau, 0xe9b98665u, 0xe9b98666u, 0xc9b981c9u})
                seen.localized |= Spinner(dialog, id)->GetStyleFlag(0x4000);
            return kNetOK;
        });
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(shown[0], kNetZoneRows);
    EXPECT_EQ(shown[1], kNetWealthRows);
    EXPECT_EQ(shown[2], kNetPurposeRows);
    // Rows count from value 1: position 0 of a set has none.
    EXPECT_EQ(selected[0], (std::vector<Sint32>{3, 4}));
    EXPECT_EQ(selected[1], (std::vector<Sint32>{2}));
    EXPECT_EQ(selected[2], (std::vector<Sint32>{1, 7}));
    EXPECT_TRUE(seen.flag);
    // Fractions are dropped, not rounded: 40.9 shows as 40 and 5.5 as 5.
    EXPECT_EQ(seen.value, 5);
    EXPECT_EQ(seen.maxSlope, 40);
    EXPECT_EQ(seen.minSlope, 2);
    EXPECT_EQ(seen.count, 3);
    EXPECT_FALSE(seen.edges[0]);
    EXPECT_TRUE(seen.edges[1]);
    EXPECT_FALSE(seen.edges[2]);
    EXPECT_TRUE(seen.edges[3]);
    EXPECT_FALSE(seen.localized);

    // OK without a change: position 0 goes, the floats lose their fractions.
    EXPECT_FALSE(lot->HasZoneKind(0));
    EXPECT_FALSE(lot->HasWealthKind(0));
    for (const Uint32 zone : {4u, 5u})
        EXPECT_TRUE(lot->HasZoneKind(zone)) << zone;
    EXPECT_TRUE(lot->HasWealthKind(3));
    EXPECT_TRUE(lot->HasPurposeKind(2));
    EXPECT_TRUE(lot->HasPurposeKind(8));
    EXPECT_FLOAT_EQ(lot->GetAngleLimit(), 5.0f);
    EXPECT_FLOAT_EQ(lot->GetMaxSlope(), 40.0f);
    EXPECT_FLOAT_EQ(lot->GetMinSlope(), 2.0f);
    EXPECT_EQ(lot->GetOptionByte(), 3);
    EXPECT_TRUE(lot->GetOptionFlagA());
    EXPECT_EQ(Edges(), (std::vector<bool>{false, true, false, true}));
    // Pressing OK marks the lot as modified even though the test changed nothing, and the caption
    // gains its star.
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(std::string(editor->GetCaption().ToChar()), "Lot Editor -- Corner Shop *");
}

TEST_F(LotCompatibilities, EditedRowsBoxesAndNumbersAreWhatTheLotKeeps)
{
    OpenLot();
    // The number is stored as one byte and zero becomes 1: 256 leaves a low byte of 0 and so gives
    // 1, while 511 leaves 255.
    const struct
    {
        Sint32 count;
        Uint8 stored;
    } counts[] = {{0, 1}, {256, 1}, {7, 7}, {511, 255}};
    for (const auto& c : counts)
    {
        Run(
            [&c](cIKWWin* dialog) -> Sint32
            {
                // The zone list is cleared first, so rows 0 and 14 leave exactly zones 1 and 15.
                // The purposes are not cleared: row 2 adds purpose 3 to the 2 and 8 the lot came
                // with.
                auto zones = Grid(dialog, 0x49405340);
                zones->ClearSelection();
                zones->SetCellSelected(0, 0, true);
                zones->SetCellSelected(0, 14, true);
                Grid(dialog, 0x49405342)->ClearSelection();
                auto purposes = Grid(dialog, 0x49405343);
                purposes->SetCellSelected(0, 2, true);
                auto count = Spinner(dialog, 0xc9b981c9);
                // The range is widened so that the spinner accepts 256 and 511.
                count->SetRange(0, 1000);
                count->SetValue(c.count);
                Spinner(dialog, 0xe9b98665)->SetValue(30);
                Box(dialog, 0x294053db)->SetChecked(false);
                Box(dialog, 0xca4a929a)->SetChecked(true);
                Box(dialog, 0xca4a929d)->SetChecked(false);
                return kNetOK;
            });
        EXPECT_EQ(lot->GetOptionByte(), c.stored) << c.count;
    }
    for (Uint32 zone = 0; zone < 16; ++zone)
        EXPECT_EQ(lot->HasZoneKind(zone), zone == 1 || zone == 15) << zone;
    for (Uint32 wealth = 0; wealth < 4; ++wealth)
        EXPECT_FALSE(lot->HasWealthKind(wealth)) << wealth;
    for (Uint32 purpose = 0; purpose < 9; ++purpose)
        EXPECT_EQ(lot->HasPurposeKind(purpose), purpose == 2 || purpose == 3 || purpose == 8)
            << purpose;
    EXPECT_FLOAT_EQ(lot->GetMaxSlope(), 30.0f);
    EXPECT_FALSE(lot->GetOptionFlagA()) << "the box is read back";
    EXPECT_EQ(Edges(), (std::vector<bool>{true, true, false, false}));
}

TEST_F(LotCompatibilities, CancelAndMissingControls)
{
    OpenLot();
    // Cancel keeps the lot and its unmodified mark.
    Run(
        [](cIKWWin* dialog) -> Sint32
        {
            Grid(dialog, 0x49405340)->ClearSelection();
            Spinner(dialog, 0xe9b98665)->SetValue(10);
            return kNetCancel;
        });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_TRUE(lot->HasZoneKind(4));
    EXPECT_FLOAT_EQ(lot->GetMaxSlope(), 40.9f);
    // A layout without the zone list and the last edge box: the zones stay, the edge is clear,
    // the rest is stored.
    Run(
        [](cIKWWin* dialog) -> Sint32
        {
            // Each window is taken from its direct parent, which need not be the dialog itself.
            // The ids are the zone list, the fourth edge box and the minimum slope.
            for (const Uint32 id : {0x49405340u, 0xca4a929du, 0xe9b98666u})
                if (cIKWWin* window = dialog->FindWindowByID(id))
                    window->GetParent()->RemoveChild(window);
            return kNetOK;
        });
    // Value 0 survives here though an OK with the list present drops it: with no list to read, the
    // zone set is not rebuilt. The maximum slope still went through its spinner and lost its
    // fraction.
    EXPECT_TRUE(lot->HasZoneKind(0)) << "a list that is missing leaves its whole set";
    EXPECT_TRUE(lot->HasZoneKind(4));
    EXPECT_FLOAT_EQ(lot->GetMinSlope(), 2.5f) << "a missing spinner leaves its value";
    EXPECT_FLOAT_EQ(lot->GetMaxSlope(), 40.0f);
    EXPECT_EQ(Edges(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(editor->IsModified());
    // Without the layout nothing is shown and nothing changes.
    layouts->windows.clear();
    editor->SetModified(false);
    Pick(8);
    editor->ShowMainMenu(20, 20);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_FALSE(editor->EditLotCompatibilities());
}

TEST(LotCompatibilityNumbers, FloatsOutsideAnIntAreHeldToItsEnds)
{
    // Converting a float beyond the range of int is undefined in C++, so the limits and NaN have
    // to be handled before a cast. The smallest int is written as a difference because 2147483648
    // does not fit an int.
    const struct
    {
        Float32 value;
        Sint32 whole;
    } cases[] = {{5.5f, 5},           {-2.7f, -2},
                 {1e30f, 2147483647}, {-1e30f, -2147483647 - 1},
                 {std::nanf(""), 0},  {INFINITY, 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRTruncateToWhole(c.value), c.whole) << c.value;
}

namespace
{

cVYRLotObject _NetProp(Float32 x, Float32 z, Uint32 id)
{
    // The prop covers 2 by 2 units around its centre and has one id, by which a test recognises it
    // after a save and reload.
    cVYRLotObject object;
    object.type = kVYRLotObjectProp;
    object.x = x;
    object.z = z;
    object.minX = x - 1;
    object.minZ = z - 1;
    object.maxX = x + 1;
    object.maxZ = z + 1;
    object.ids = {id};
    return object;
}

} // namespace

// The chooser lists the city's network lots and opens editors on them from the data set's
// editor layout.
class NetworkLotChooser : public NetworkLots
{
protected:
    void Open()
    {
        OpenWorld(
            [this]
            {
                // Written out of id order, so the sorted list is not just the order of writing.
                // Verge has the piece a new lot gets, 0x4b00, and one prop to find again in the
                // editor; Avenue verge has the piece that calls for the highway tool.
                NetworkLotFile(kNetLotId, "Verge", 0x4b00, {_NetProp(4, 8, 0x5a4e7001)});
                NetworkLotFile(kNetOtherLotId, "Avenue verge", 0x02004b00);
                NetworkLotFile(0x0a4e9100, "Corner verge", 0x0800);
            });
        chooser = OpenNetworkChooser();
        ASSERT_TRUE(chooser);
        grid = chooser->GetGrid();
        ASSERT_TRUE(grid);
    }
    void Select(Uint32 id)
    {
        grid->ClearSelection();
        cPXString text;
        // The grid shows ids as eight hexadecimal digits, so the row is found by the same text. If
        // none matches, the selection stays empty and the check at the end fails.
        text.Sprintf("0x%08x", id);
        KWRect used;
        if (grid->GetUsedExtent(used))
            for (Sint32 row = used.top; row <= used.bottom; ++row)
                if (_NetText(grid, 0, row) == text.ToChar())
                    grid->SetCellSelected(0, row, true);
        ASSERT_EQ(chooser->GetSelectedId(), id);
    }
    void TearDown() override
    {
        // Shutting down the chooser closes the editors it opened, which has to come before the
        // base teardown destroys windows and managers. The test on chooser covers an Open that
        // failed.
        if (chooser)
            chooser->Shutdown();
        chooser.Reset();
        NetworkLots::TearDown();
    }
    // The next editor the chooser builds.
    void Click(Uint32 button)
    {
        // A window is laid ready before each press, whether or not the button opens an editor. One
        // that is not taken is replaced at the next click, and made still holds it for TearDown.
        NetworkEditorFromLayout();
        Press(chooser, button);
    }
    cKWRefPtr<cVYRWinNetworkLotChooser> chooser;
    cIKWWinGrid* grid = nullptr;
};

TEST_F(NetworkLotChooser, TheListShowsEachLotsIdAndPieceAndSortsByEitherColumn)
{
    Open();
    const std::vector<std::string> byId = {"0x0a4e9100 | 0x00000800 - Corner verge",
                                           "0x0a4e9101 | 0x00004b00 - Verge",
                                           "0x0a4e9102 | 0x02004b00 - Avenue verge"};
    EXPECT_EQ(_NetRows(grid), byId);
    // Shift held down while a sort button is pressed turns the order round. The ids and pieces of
    // these lots rise together, so the two columns share their expected orders.
    const struct
    {
        Uint32 button;
        bool shift;
        std::vector<std::string> rows;
    } sorts[] = {
        {0x0942d1cc, false, {byId[0], byId[1], byId[2]}},
        {0x0942d1cc, true, {byId[2], byId[1], byId[0]}},
        {0x0942d1cb, true, {byId[2], byId[1], byId[0]}},
        {0x0942d1cb, false, byId},
    };
    for (const auto& sort : sorts)
    {
        if (sort.shift)
            manager->GetKeyboardState()->KeyDown(0x10);
        else
            manager->GetKeyboardState()->KeyUp(0x10);
        Press(chooser, sort.button);
        EXPECT_EQ(_NetRows(grid), sort.rows) << std::hex << sort.button << " " << sort.shift;
    }
    manager->GetKeyboardState()->KeyUp(0x10);
    // A save under a new id refreshes the list in the order it was sorted by.
    Press(chooser, 0x0942d1cc);
    cKWRefPtr<cVYRNetworkLotConfiguration> added(new cVYRNetworkLotConfiguration());
    // Both the id and the piece are below those of the other lots, so the new row comes first
    // whichever column is sorted by. It is saved through the city's own manager, unlike the lots
    // of NetworkLotFile.
    added->id = 0x0a4e9000;
    added->pieceTextureId = 0x0300;
    added->name = cPXString("Dead end");
    ASSERT_TRUE(networkLots->SaveConfiguration(added, netSegment->GetDBSegment()));
    chooser->RefreshList();
    EXPECT_EQ(_NetRows(grid).front(), "0x0a4e9000 | 0x00000300 - Dead end");
}

TEST_F(NetworkLotChooser, NewNeedsNoSelectionEditNeedsOneAndNoLotOpensTwice)
{
    Open();
    // open is the running count of editors, so the steps depend on their order: the second edit of
    // one lot leaves it at 2 and shows a box, while new adds an editor with a lot still selected.
    const struct
    {
        Uint32 select;
        Uint32 button;
        size_t open;
        std::vector<std::string> boxes;
    } steps[] = {
        // Without a selection edit does nothing and new opens an editor.
        {0, 0x091c91bc, 0, {}},
        {0, 0x091c91bb, 1, {}},
        {kNetLotId, 0x091c91bc, 2, {}},
        {kNetLotId, 0x091c91bc, 2, {"The lot you are trying to edit is already open for editing."}},
        // A new lot is no test of what is selected.
        {kNetLotId, 0x091c91bb, 3, {}},
        {kNetOtherLotId, 0x091c91bc, 4, {}},
    };
    for (const auto& step : steps)
    {
        boxes.clear();
        if (step.select)
            Select(step.select);
        else
            grid->ClearSelection();
        Click(step.button);
        EXPECT_EQ(chooser->GetOpenEditors().size(), step.open) << std::hex << step.button;
        std::vector<std::string> texts;
        for (const sShownBox& box : boxes)
            texts.push_back(box.text);
        EXPECT_EQ(texts, step.boxes) << std::hex << step.button;
    }
    std::vector<Uint32> open;
    for (cVYRWinNetworkLotEditor* editor : chooser->GetOpenEditors())
        open.push_back(editor->GetSource().id);
    // Sorted because the order of the open editors is not fixed by their ids. The two zeros are
    // the new lots, which have no source yet.
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<Uint32>{0, 0, kNetLotId, kNetOtherLotId}));
    // The edited lot is the one read from its exemplar.
    for (cVYRWinNetworkLotEditor* editor : chooser->GetOpenEditors())
        if (editor->GetSource().id == kNetLotId)
        {
            EXPECT_EQ(editor->GetNetworkLot()->pieceTextureId, 0x4b00u);
            ASSERT_EQ(editor->GetLotConfiguration()->GetObjects().size(), 1u);
            EXPECT_EQ(editor->GetLotConfiguration()->GetObjects()[0].ids,
                      (std::vector<Uint32>{0x5a4e7001}));
        }
    // A lot whose exemplar has gone since the list was filled cannot be opened.
    ASSERT_TRUE(netSegment->GetDBSegment()->DeleteRecord(NetKey(0x0a4e9100)));
    // The list is not refreshed, so the row can still be selected; opening then reads the
    // exemplar, which is gone.
    Select(0x0a4e9100);
    boxes.clear();
    Click(0x091c91bc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open the lot for editing.");
    EXPECT_EQ(boxes[0].caption, "No can do");
    EXPECT_EQ(chooser->GetOpenEditors().size(), 4u);
}

TEST_F(NetworkLotChooser, ClosingAllStopsAtACancelAndTheChoosersEndAsksNothing)
{
    Open();
    for (const Uint32 id : {kNetLotId, kNetOtherLotId})
    {
        Select(id);
        Click(0x091c91bc);
    }
    ASSERT_EQ(chooser->GetOpenEditors().size(), 2u);
    for (cVYRWinNetworkLotEditor* editor : chooser->GetOpenEditors())
        editor->SetModified(true);
    boxes.clear();
    answers = {kKWWinMsgBoxIDCancel};
    Press(chooser, kKWWinGenCloseID);
    EXPECT_EQ(boxes.size(), 1u) << "the first editor asked, the second was not reached";
    EXPECT_EQ(chooser->GetOpenEditors().size(), 2u);
    // An answer of No closes that editor without saving; the next asks again.
    boxes.clear();
    // Answers are used in turn. No closes the first editor and Cancel stops at the second, so two
    // boxes leave one of the two editors open.
    answers = {kKWWinMsgBoxIDNo, kKWWinMsgBoxIDCancel};
    Press(chooser, kKWWinGenCloseID);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(chooser->GetOpenEditors().size(), 1u);
    // The chooser's own end closes the rest with no question and no save.
    boxes.clear();
    cVYRWinNetworkLotEditor* last = *chooser->GetOpenEditors().begin();
    // The id is copied before Shutdown, which ends the editor that last points to. The new name
    // exists in memory and must not be found when the exemplar is read again from the resources.
    const Uint32 left = last->GetSource().id;
    last->GetLotConfiguration()->SetName(cPXString("Renamed"));
    chooser->Shutdown();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(chooser->GetOpenEditors().empty());
    cKWRefPtr<cIKWExemplar> exemplar;
    ASSERT_TRUE(resources->GetResource(NetKey(left), kKWExemplarIID, exemplar.AsPPVoid(), 0, 0));
    cPXString name;
    GetPropertyString(exemplar->GetPropertySet(), 0x20, name);
    EXPECT_STRNE(name.ToChar(), "Renamed");
}

// A network lot editor as the chooser opens it, on the city's real managers.
class NetworkLotEditor : public NetworkLotChooser
{
protected:
    cVYRWinNetworkLotEditor* Edit(Uint32 id)
    {
        // Id 0 asks for a new lot, which takes the new button and no selection; another id selects
        // its row and takes the edit button. The count from before the click shows that one more
        // editor came of it.
        if (id == 0)
            grid->ClearSelection();
        else
            Select(id);
        const size_t before = chooser->GetOpenEditors().size();
        Click(id == 0 ? 0x091c91bb : 0x091c91bc);
        EXPECT_EQ(chooser->GetOpenEditors().size(), before + 1);
        for (cVYRWinNetworkLotEditor* editor : chooser->GetOpenEditors())
            if (editor->GetSource().id == id && editor != last)
                last = editor;
        return last;
    }
    // The browser's modal run picks the path and presses its OK button.
    void ChooseFile(const std::string& path)
    {
        onOtherModal = [this, path](cIKWWin* window) -> Sint32
        {
            cKWRefPtr<cIKWWinFileBrowser> browser;
            if (!window->QueryInterface(kKWWinFileBrowserIID, browser.AsPPVoid()) || !browser)
                return 0;
            cPXString start;
            browser->GetDefaultPath(start);
            browsedFrom = start.ToChar();
            browser->SetSelectedFile(cPXString(path));
            cKWRefPtr<cIKWWinTextEdit> name;
            // The name field gets the part after the last slash, while the selection above got the
            // full path. With no slash, rfind gives npos and npos + 1 is 0, so the whole text is
            // used.
            if (window->FindWindowByIDAs(kKWFileBrowserNameEditID, kKWWinTextEditIID,
                                         name.AsPPVoid()) &&
                name)
                name->SetTextString(cPXString(path.substr(path.rfind('/') + 1)), false);
            window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, kKWFileBrowserOKID, 0});
            return PostedModalResult(0);
        };
    }
    // The piece id dialog of the data set, answered with the text typed and the button.
    void PieceIdDialog(const char* typed, Sint32 button)
    {
        ASSERT_TRUE(Layout("lot-input.txt", 0xe9263d4c, 0xc9264be2));
        onOtherModal = [this, typed, button](cIKWWin* dialog) -> Sint32
        {
            // The text is read before it is replaced, so shownText holds what the dialog offered.
            // typed is kept as a pointer and must still be valid when the dialog runs; the tests
            // pass string literals.
            cKWRefPtr<cIKWWinTextEdit> field =
                Control<cIKWWinTextEdit>(dialog, 0x89264d48, kKWWinTextEditIID);
            cPXString text;
            field->GetText(text);
            shownText = text.ToChar();
            field->SetTextString(cPXString(typed), false);
            return button;
        };
    }
    cVYRWinNetworkLotEditor* last = nullptr;
    std::string browsedFrom;
    std::string shownText;
};

TEST_F(NetworkLotEditor, ANewLotIsForAStraightRoadAndIsShownAtCellOneOne)
{
    Open();
    const size_t toolsBefore = networks->made.size();
    cVYRWinNetworkLotEditor* editor = Edit(0);
    ASSERT_TRUE(editor);
    // Its own highway tool, made with it; the road tool is the lot editor's.
    ASSERT_EQ(networks->made.size(), toolsBefore + 2);
    EXPECT_EQ(std::vector<Uint32>(networks->made.begin() + toolsBefore, networks->made.end()),
              (std::vector<Uint32>{kVYRNetworkHighway, kVYRNetworkRoad}));
    auto* highway = dynamic_cast<cVYRNetworkPlacementTool*>(editor->GetHighwayTool());
    ASSERT_TRUE(highway);
    EXPECT_EQ(highway->GetNetworkType(), static_cast<Uint32>(kVYRNetworkHighway));
    cVYRNetworkLotConfiguration* lot = editor->GetNetworkLot();
    EXPECT_EQ(lot->pieceTextureId, 0x4b00u);
    EXPECT_EQ(std::string(lot->name.c_str()), "New Lot");
    EXPECT_EQ(lot->GetId(), 0u);
    EXPECT_EQ(networks->built, (std::vector<sNetBuilt>{{kVYRNetworkRoad, 1, 1, 0x4b00, 1, 0}}));
    EXPECT_EQ(networkLots->GetNextConfiguration(), lot) << "the piece's lot is the edited one";
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(std::string(editor->GetCaption().ToChar()), "Lot Editor -- New Lot");
    cPXString folder;
    editor->GetLotTemplatesFolder(folder);
    const std::string text = folder.ToChar();
    // The ending is 23 characters long. A shorter folder would make the start position wrap round
    // and substr throw, so the path must be at least that long.
    EXPECT_EQ(text.substr(text.size() - 23), "Exemplar/Networks/Lots/");
}

TEST_F(NetworkLotEditor, TheMenuHasFifteenRowsAndRowTwelveBuildsThePieceAgain)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(kNetLotId);
    ASSERT_TRUE(editor);
    // Opening the editor has built the piece once, so the log is cleared. Row 12 of the list
    // below, counted from 0 with the three separators before it, is Refresh 3D View.
    networks->built.clear();
    Pick(12);
    editor->ShowMainMenu(20, 20);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{
                            "Save (Control-S)", "Save As... (Control-Shift-S)",
                            "Save a Copy As... (Control-Alt-S)", "---", "Set Lot Name...",
                            "Set Network Piece Id", "Set Lot Compatibilities...", "---",
                            "Add New Flora... (F)", "Add New Prop... (P)", "---",
                            "Go To 3D View (G)", "Refresh 3D View (R)", "---", "Help... (F1)"}));
    EXPECT_EQ(networks->built, (std::vector<sNetBuilt>{{kVYRNetworkRoad, 1, 1, 0x4b00, 1, 0}}));
    // The right button on the plan's ground opens it too.
    Pick(-1);
    // The point starts in the plan's coordinates and is turned into screen ones, which the mouse
    // input carries. Going through Uint32 keeps a negative coordinate to 32 bits instead of
    // spreading its sign over a 64-bit value.
    Sint32 x = 20, y = 20;
    editor->GetLotView()->GetWindow()->WindowToScreen(x, y);
    KWWinMsg click{kKWWinMsgRButtonDown, static_cast<std::uintptr_t>(static_cast<Uint32>(x)),
                   static_cast<std::uintptr_t>(static_cast<Uint32>(y)), 0};
    manager->HandleMouseInput(click);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].size(), 15u);
    // The mode rows begin their modes; the rows of the lot editor's menu are not there.
    Pick(8, [](cIKWWin*) { return kNetCancel; });
    editor->ShowMainMenu(20, 20);
    EXPECT_EQ(networks->built.size(), 1u);
}

TEST_F(NetworkLotEditor, ThePieceIdIsTypedInHexadecimalAndPicksTheTool)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(0);
    ASSERT_TRUE(editor);
    // The rows run on one editor and build on each other: shown is what the row before stored, as
    // 0x and no padding. Reading is hexadecimal with or without 0x and stops at the first other
    // character, so 12zz gives 0x12 and zz gives 0. The 0 in the cancelled row's tool is not
    // compared.
    const struct
    {
        const char* typed;
        Sint32 button;
        const char* shown;
        Uint32 stored;
        Uint32 tool;
    } cases[] = {
        {"4B01", kNetOK, "0x4b00", 0x4b01, kVYRNetworkRoad},
        {"0x02004b00", kNetOK, "0x4b01", 0x02004b00, kVYRNetworkHighway},
        {"0x4b00", kNetCancel, "0x2004b00", 0x02004b00, 0},
        {"12zz", kNetOK, "0x2004b00", 0x12, kVYRNetworkRoad},
        {"zz", kNetOK, "0x12", 0, kVYRNetworkRoad},
    };
    for (const auto& c : cases)
    {
        networks->built.clear();
        editor->SetModified(false);
        PieceIdDialog(c.typed, c.button);
        EXPECT_EQ(editor->SetNetworkPieceId(), c.button == kNetOK) << c.typed;
        EXPECT_EQ(shownText, c.shown) << c.typed;
        EXPECT_EQ(editor->GetNetworkLot()->pieceTextureId, c.stored) << c.typed;
        EXPECT_EQ(editor->IsModified(), c.button == kNetOK) << c.typed;
        if (c.button == kNetOK)
            EXPECT_EQ(networks->built, (std::vector<sNetBuilt>{{c.tool, 1, 1, c.stored, 1, 0}}))
                << c.typed;
        else
            EXPECT_TRUE(networks->built.empty()) << c.typed;
    }
    // Without the dialog's layout nothing is asked.
    layouts->windows.clear();
    EXPECT_FALSE(editor->SetNetworkPieceId());
}

TEST_F(NetworkLotEditor, APieceThatIsNotBuiltLeavesNoLotWaitingForTheNextPiece)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(kNetLotId);
    ASSERT_TRUE(editor);
    // The refusal comes between two successes, so it has a lot left from the first to clear. The
    // tool sees the change of builds at once through its reference.
    for (const bool builds : {true, false, true})
    {
        networks->builds = builds;
        editor->RebuildDisplayedLot();
        EXPECT_EQ(networkLots->GetNextConfiguration(), builds ? editor->GetNetworkLot() : nullptr)
            << builds;
    }
}

TEST_F(NetworkLotEditor, SavingWritesTheNetworkLotsExemplarAndTheNextLotOnItsPieceUsesIt)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(kNetLotId);
    ASSERT_TRUE(editor);
    editor->GetLotConfiguration()->GetObjects().push_back(_NetProp(12, 4, 0x5a4e7002));
    editor->SetModified(true);
    boxes.clear();
    ASSERT_TRUE(editor->Save(true, true));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Lot configuration saved.");
    EXPECT_FALSE(editor->IsModified());
    // Read back from the folder as the city reads it at its start.
    cKWRefPtr<cVYRNetworkLotManager> reader(new cVYRNetworkLotManager());
    ASSERT_TRUE(reader->Init());
    const auto& table = reader->GetConfigurationTable();
    ASSERT_TRUE(table.count(0x4b00));
    ASSERT_EQ(table.at(0x4b00).size(), 1u);
    const cVYRNetworkLotConfiguration& read = *table.at(0x4b00)[0];
    EXPECT_EQ(read.id, kNetLotId);
    ASSERT_EQ(read.lotObjects.size(), 2u);
    EXPECT_EQ(read.lotObjects[1].ids, (std::vector<Uint32>{0x5a4e7002}));
    reader->Shutdown();
    // The city's own manager took it as the lot of its id; no lot configuration was written.
    bool found = false;
    // Compared by address: the table holds the very object the editor works on, not a copy with
    // the same id.
    for (const auto& entry : networkLots->GetConfigurationTable().at(0x4b00))
        found |= entry.get() == editor->GetNetworkLot();
    EXPECT_TRUE(found);
    EXPECT_FALSE(lots->GetLotConfiguration(kNetLotId));
    EXPECT_TRUE(std::filesystem::is_empty(root / "lots"));
    for (const auto& entry : lots->GetLotConfigurationTable())
        EXPECT_NE(entry.first, kNetLotId);
}

TEST_F(NetworkLotEditor, SavingANewLotAsAFileRefreshesTheChoosersList)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(0);
    ASSERT_TRUE(editor);
    const std::string folder = (root / "netlots").string() + "/";
    // A new lot has no id, so saving asks for a file, and the id comes from the name: 0a4e9200.dat
    // gives 0x0a4e9200.
    ChooseFile(folder + "0a4e9200.dat");
    boxes.clear();
    ASSERT_TRUE(editor->Save(true, true));
    EXPECT_EQ(editor->GetSource().id, 0x0a4e9200u);
    EXPECT_TRUE(std::filesystem::exists(folder + "0a4e9200.dat"));
    const std::vector<std::string> rows = _NetRows(grid);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "0x0a4e9200 | 0x00004b00 - New Lot"), rows.end())
        << rows.size();
    EXPECT_FALSE(lots->GetLotConfiguration(0x0a4e9200)) << "a network lot is no city lot";
    // Closing takes it out of the chooser's editors.
    EXPECT_TRUE(editor->CloseEditor(false, false));
    // editor is compared as an address and not used any more, since closing may have ended the
    // object.
    for (cVYRWinNetworkLotEditor* open : chooser->GetOpenEditors())
        EXPECT_NE(open, editor);
}

namespace
{

Uint32 _NetCell(Uint32 c, Uint32 r)
{
    // Ids run along a row first, four to a row: column 1 of row 2 is 9 past the base, 0x49d56579.
    return 0x49d56570 + 4 * r + c;
}

} // namespace

class NetworkLotCompatibilities : public NetworkLotEditor
{
protected:
    // The dialog of the data set opened from the menu's row, answered by the hook.
    void Run(cVYRWinNetworkLotEditor* editor, const std::function<Sint32(cIKWWin*)>& answer)
    {
        cIKWWin* layout = Layout("network-lot-compatibilities.txt", 0x49d55c68, 0x49d55c68);
        ASSERT_TRUE(layout);
        // The option group is exchanged before the menu row opens the dialog, so the dialog meets
        // the test's buttons from its start.
        AddOptions(layout);
        Pick(6,
             [this, answer](cIKWWin* dialog)
             {
                 ++runs;
                 zones = _NetRows(Grid(dialog, 0x49405340));
                 wealths = _NetRows(Grid(dialog, 0x49405342));
                 selectedZones = _NetSelectedRows(Grid(dialog, 0x49405340));
                 return answer(dialog);
             });
        editor->ShowMainMenu(20, 20);
    }
    // The layout's option group gives way to one of options 0 to 3 and 0x200, which no layout
    // would offer, for the options that name no rule.
    void AddOptions(cIKWWin* dialog)
    {
        // The old group has to go, since the new one takes the same id and a lookup must find just
        // one.
        if (cIKWWin* layoutGroup = dialog->FindWindowByID(0x2c3e4529))
            layoutGroup->GetParent()->RemoveChild(layoutGroup);
        cKWRefPtr<cIKWWin> group;
        ASSERT_TRUE(com.GetClassObject(kKWWinOptGrpCID, kKWWinIID, group.AsPPVoid()));
        group->SetID(0x2c3e4529);
        group->SetArea(8, 264, 168, 336);
        // A button's id is the option it stands for: selecting button 2 selects option 2, which is
        // stored as rule 1.
        for (const Uint32 id : {0u, 1u, 2u, 3u, 0x200u})
        {
            cKWRefPtr<cIKWWin> button;
            ASSERT_TRUE(com.GetClassObject(kKWWinBtnCID, kKWWinIID, button.AsPPVoid()));
            button->SetID(id);
            group->AddChild(button);
        }
        ASSERT_TRUE(dialog->AddChild(group));
    }
    int runs = 0;
    std::vector<std::string> zones, wealths;
    std::vector<Sint32> selectedZones;
};

TEST_F(NetworkLotCompatibilities, AFreshLotShowsEveryCellAndTurnOnOptionOneAndItsNumbers)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(0);
    ASSERT_TRUE(editor);
    struct
    {
        std::vector<std::string> captions;
        std::vector<KWPoint> corners;
        // The start values must not pass by themselves: the slopes begin at -1 because 0 is an
        // expected reading. allOn begins true since each box is joined with &=.
        bool allOn = true;
        Uint32 option = 0;
        Sint32 period = 0, minSlope = -1, maxSlope = -1;
        bool localized = false;
        KWPoint origin{}, size{};
    } seen;
    Run(editor,
        [&seen](cIKWWin* dialog) -> Sint32
        {
            cIKWWin* corner = dialog->FindWindowByID(_NetCell(0, 0));
            seen.origin = {corner->GetLeft(), corner->GetTop()};
            seen.size = {corner->GetWidth(), corner->GetHeight()};
            for (Uint32 r = 0; r < 4; ++r)
                for (Uint32 c = 0; c < 4; ++c)
                {
                    cIKWWin* box = dialog->FindWindowByID(_NetCell(c, r));
                    seen.captions.push_back(box->GetCaption().ToChar());
                    seen.corners.push_back({box->GetLeft(), box->GetTop()});
                    seen.allOn &= Box(dialog, _NetCell(c, r))->IsChecked();
                }
            for (Uint32 i = 0; i < 4; ++i)
                seen.allOn &= Box(dialog, 0x8c3bd6d9 + i)->IsChecked();
            seen.option =
                Control<cIKWWinOptGrp>(dialog, 0x2c3e4529, kKWWinOptGrpIID)->GetSelection();
            seen.period = Spinner(dialog, 0xaa81ba76)->GetValue();
            seen.minSlope = Spinner(dialog, 0xaa11986e)->GetValue();
            seen.maxSlope = Spinner(dialog, 0xaa11986f)->GetValue();
            for (const Uint32 id : {0xaa81ba76u, 0xaa11986eu, 0xaa11986fu})
                seen.localized |= Spinner(dialog, id)->GetStyleFlag(0x4000);
            return kNetCancel;
        });
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(seen.allOn);
    EXPECT_EQ(seen.option, 1u);
    EXPECT_EQ(seen.period, 4);
    EXPECT_EQ(seen.minSlope, 0);
    EXPECT_EQ(seen.maxSlope, 64);
    EXPECT_FALSE(seen.localized);
    EXPECT_TRUE(selectedZones.empty());
    // Unlike the city lot's dialog this list begins at 0, so row and zone number are the same.
    ASSERT_EQ(zones.size(), 16u);
    EXPECT_EQ(zones[0], "0 | Unzoned");
    EXPECT_EQ(zones[14], "14 | Landfill");
    EXPECT_EQ(zones[15], "15 | Plopped Building");
    EXPECT_EQ(wealths, (std::vector<std::string>{"0 | No Wealth", "1 | Low Wealth",
                                                 "2 | Medium Wealth", "3 | High Wealth"}));
    // Row 2, column 1; every box on the grid of box (0, 0).
    EXPECT_EQ(seen.captions[4 * 2 + 1], "1:2");
    EXPECT_EQ(seen.captions[3], "3:0");
    for (Uint32 r = 0; r < 4; ++r)
        for (Uint32 c = 0; c < 4; ++c)
        {
            // The boxes stand edge to edge: column 3 begins three widths right of the first box
            // and row 2 two heights below it.
            const KWPoint& at = seen.corners[4 * r + c];
            EXPECT_EQ(at.x, seen.origin.x + static_cast<Sint32>(c) * seen.size.x) << c << r;
            EXPECT_EQ(at.y, seen.origin.y + static_cast<Sint32>(r) * seen.size.y) << c << r;
        }
    EXPECT_FALSE(editor->IsModified()) << "cancelled";
}

TEST_F(NetworkLotCompatibilities, OKStoresTheBoxesListsNumbersAndOption)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(kNetLotId);
    ASSERT_TRUE(editor);
    cVYRNetworkLotConfiguration* lot = editor->GetNetworkLot();
    // Set on the lot itself before the dialog opens: the fraction shows that it is cut on the way
    // back, and the rule shows as option 3, one more than its number.
    lot->minSlope = 12.7f;
    lot->mirrorRule = 2;
    Run(editor,
        [](cIKWWin* dialog) -> Sint32
        {
            Box(dialog, _NetCell(1, 2))->SetChecked(false);
            Box(dialog, _NetCell(3, 0))->SetChecked(false);
            Box(dialog, 0x8c3bd6d9 + 2)->SetChecked(false);
            auto zoneList = Grid(dialog, 0x49405340);
            zoneList->ClearSelection();
            zoneList->SetCellSelected(0, 1, true);
            zoneList->SetCellSelected(0, 3, true);
            Grid(dialog, 0x49405342)->SetCellSelected(0, 0, true);
            Spinner(dialog, 0xaa81ba76)->SetValue(2);
            Spinner(dialog, 0xaa11986f)->SetValue(45);
            return kNetOK;
        });
    // Each row is a mask with bit c for column c. All four begin as 0x0f, so clearing column 3 of
    // row 0 leaves 0x07 and column 1 of row 2 leaves 0x0d. Rotations work alike: without bit 2,
    // 0x0f becomes 0x0b.
    EXPECT_EQ(lot->cellPattern[0], 0x07);
    EXPECT_EQ(lot->cellPattern[1], 0x0f);
    EXPECT_EQ(lot->cellPattern[2], 0x0d);
    EXPECT_EQ(lot->cellPattern[3], 0x0f);
    EXPECT_EQ(lot->allowedRotations, 0x0b);
    EXPECT_EQ(lot->allowedZones.to_ulong(), (1ul << 1) | (1ul << 3));
    EXPECT_EQ(lot->allowedWealths.to_ulong(), 1ul);
    EXPECT_EQ(lot->patternPeriod, 2);
    EXPECT_FLOAT_EQ(lot->minSlope, 12.0f) << "shown as 12, stored as 12.0";
    EXPECT_FLOAT_EQ(lot->maxSlope, 45.0f);
    EXPECT_EQ(lot->mirrorRule, 2) << "option 3 shown, option 3 stored";
    EXPECT_TRUE(editor->IsModified());

    // Option 0, or one past a byte, names no rule, and neither does a selection the group does
    // not take (4): the rule stays.
    const struct
    {
        Uint32 option;
        Uint8 rule;
    } options[] = {{0, 2}, {2, 1}, {0x200, 1}, {1, 0}, {4, 0}};
    // The rule carries over from run to run. From 2, option 0 keeps 2, option 2 gives 1, 0x200
    // keeps 1, option 1 gives 0 and 4 keeps 0.
    for (const auto& o : options)
    {
        Run(editor,
            [&o](cIKWWin* dialog) -> Sint32
            {
                Control<cIKWWinOptGrp>(dialog, 0x2c3e4529, kKWWinOptGrpIID)->SetSelection(o.option);
                return kNetOK;
            });
        EXPECT_EQ(lot->mirrorRule, o.rule) << o.option;
    }
}

TEST_F(NetworkLotCompatibilities, CancelChangesNothingAndMissingBoxesGiveNoBits)
{
    Open();
    cVYRWinNetworkLotEditor* editor = Edit(kNetLotId);
    ASSERT_TRUE(editor);
    cVYRNetworkLotConfiguration* lot = editor->GetNetworkLot();
    Run(editor,
        [](cIKWWin* dialog) -> Sint32
        {
            Box(dialog, _NetCell(0, 0))->SetChecked(false);
            Spinner(dialog, 0xaa11986f)->SetValue(10);
            return kNetCancel;
        });
    EXPECT_EQ(lot->cellPattern[0], 0x0f);
    EXPECT_FLOAT_EQ(lot->maxSlope, 64.0f);
    EXPECT_FALSE(editor->IsModified());
    // Missing boxes count as off; missing fields, lists and options keep their values.
    lot->allowedZones.set(5);
    lot->patternPeriod = 3;
    Run(editor,
        [](cIKWWin* dialog) -> Sint32
        {
            for (const Uint32 id : {_NetCell(0, 0), _NetCell(2, 3), 0x8c3bd6d9u, 0x49405340u,
                                    0xaa81ba76u, 0x2c3e4529u})
                if (cIKWWin* window = dialog->FindWindowByID(id))
                    window->GetParent()->RemoveChild(window);
            return kNetOK;
        });
    // The removed cells are bit 0 of row 0 and bit 2 of row 3, so 0x0f becomes 0x0e and 0x0b. The
    // removed rotation box was the first, which also leaves 0x0e.
    EXPECT_EQ(lot->cellPattern[0], 0x0e);
    EXPECT_EQ(lot->cellPattern[3], 0x0b);
    EXPECT_EQ(lot->allowedRotations, 0x0e);
    EXPECT_TRUE(lot->allowedZones.test(5));
    EXPECT_EQ(lot->patternPeriod, 3);
    EXPECT_EQ(lot->mirrorRule, 0);
    EXPECT_TRUE(editor->IsModified());
}
