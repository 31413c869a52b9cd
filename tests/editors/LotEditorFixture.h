/*
 * Builds and takes down the surroundings in which lot editor tests run. SetUp registers the
 * services and a fresh temporary folder; a test then calls OpenFolder, may write lots with Lot and
 * Write, and calls OpenCity, whose Init reads what the segment holds by then. Modal runs do not
 * wait for a user: they end in _Answer, which notes message boxes and takes their results from a
 * queue. TearDown undoes the steps in turn, windows first and the folder near the end, and copes
 * with tests that opened neither folder nor city.
 */
#pragma once

// The lot editor's world in small: the window manager with its builder, a resource manager over
// a folder segment of lot exemplars in a temporary folder, the city's real lot configuration
// manager in a city of that one subsystem, and the editor and chooser windows as their layouts
// make them.

#include "city/VYRCityGlobals.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRCity.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotConfigurationManager.h"
#include "editors/VYREditorWindows.h"
#include "editors/lots/cVYRWinLotConfigurationChooser.h"
#include "editors/lots/cVYRWinLotConfigurationEditor.h"
#include "framework/cKWLocationRegistry.h"
#include "framework/cPXLanguageManager.h"
#include "gfx/platform/cKWGraphicSystemW32.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWDBSegmentDirectoryFiles.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/city/StandIn.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinFlatRect.h"
#include "ui/controls/KWWinMsgBox.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/KWWinGrid.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <set>

// The buildings and retaining walls the city's data knows.
class cLotEditorBuildings final : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    // Answers from known alone. The sets and lists below are independent, so an ID put into
    // members or families is not thereby a known one; a test fills each that its code path reads.
    bool IsBuildingOrFamilyId(Uint32 id) const override { return known.count(id) > 0; }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    const sVYRBuildingRecord* FindBuildingRecord(Uint32) const override { return nullptr; }
    void ReleaseConstructionResources(Uint16) override {}
    bool GetType21ExemplarKey(Uint32 id, cKWPersistResourceKey& out) const override
    {
        // The key is made with the asked ID as its instance. For an ID that is not in walls, out
        // keeps its old value.
        if (!walls.count(id))
            return false;
        out = {0x6534284a, 0x1234, id};
        return true;
    }
    // A family's members, as the catalogue lists them.
    Uint32 AppendFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override
    {
        const auto found = members.find(id);
        if (found == members.end())
            return 0;
        // Appends, so that the members of several families can be gathered in one list; the count
        // returned is that of this family alone. The List methods below replace the list instead.
        out.insert(out.end(), found->second.begin(), found->second.end());
        return static_cast<Uint32>(found->second.size());
    }
    void ListFamilyIds(std::vector<Uint32>& out) const override { out = families; }
    void ListBuildingIds(std::vector<Uint32>& out) const override { out = exemplars; }
    Uint32 ListType21ExemplarIds(std::vector<Uint32>& out) const override
    {
        out = wallList;
        return static_cast<Uint32>(out.size());
    }
    Uint32 ListFoundationExemplarIds(std::vector<Uint32>& out) const override
    {
        out = foundations;
        return static_cast<Uint32>(out.size());
    }
    std::set<Uint32> known;
    std::set<Uint32> walls;
    std::vector<Uint32> families;
    std::vector<Uint32> exemplars;
    std::vector<Uint32> foundations;
    std::vector<Uint32> wallList;
    std::map<Uint32, std::vector<Uint32>> members;
};

// A city of the lot configuration manager and the building catalogue.
class cLotEditorCity final : public cVYRCity
{
public:
    // The two fixed pointers are looked at first, so an entry in others for either kind has no
    // effect. A subsystem that was not registered comes back as null.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemLotConfigurationManager)
            return lots;
        if (which == kVYRSubsystemBuildingDevelopmentSimulator)
            return buildings;
        const auto found = others.find(which);
        return found == others.end() ? nullptr : found->second;
    }
    // Plain pointers that the city does not own; whoever registers a subsystem has to keep it
    // alive until the city is gone.
    cIVYRCitySubsystem* lots = nullptr;
    cIVYRCitySubsystem* buildings = nullptr;
    // Filled by derived fixtures after OpenCity. As that has already cached the subsystems,
    // CacheCitySubsystems has to be called once more after each change that the editor is to see.
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> others;
};

// A message box the editors showed, and what the test answered.
struct sShownBox
{
    std::string text;
    std::string caption;
};

// Base for the editor tests. A derived SetUp calls this one first, and a derived TearDown calls it
// last, after letting go of its own windows.
class cLotEditorTest : public WinMgrServiceFixture
{
protected:
    // The group that LotKey uses too, so the lots written by a test belong to the segment that
    // OpenFolder makes.
    static constexpr Uint32 kSegmentGroup = kVYRLotExemplarGroup;

    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process ID keep runs that go on side by side out of each other's
        // folders. Whatever an earlier run left under the same name is removed before the folder
        // is made.
        root = fs::temp_directory_path() /
               ("vh_lotedit_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "lots");
        files->dataDirectory = root.string() + "/";
        for (cKWSystemService* service : Services())
            frameWork.AddSystemService(service);
        // Ties the exemplar type to its factory before a segment is opened, so that the lots can
        // be made from their files.
        resources->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, exemplarFactory);
        // The configurations are static and outlast a fixture. They are cleared here and again in
        // TearDown, so no test sees another's lots.
        cVYRLotConfigurationManager::ClearLotConfigurations();
        // From here on a modal run returns at once with the result of _Answer.
        manager->modalLoop = [this](cIKWWin* window) { return _Answer(window); };
    }
    void TearDown() override
    {
        // A test may have closed a window itself, so each is destroyed just if the manager still
        // knows it. This comes before the city is cleared, while the subsystems are still there
        // for a window that is closing.
        for (cKWRefPtr<cIKWWin>& window : made)
            if (window && manager->IsWindow(window))
                manager->DestroyWindowNow(window);
        made.clear();
        layouts->windows.clear();
        manager->DestroyPendingWindows();
        // The checks for null matter: a test need not have called OpenCity or OpenFolder, or one
        // of them may have stopped at a failed assertion.
        if (lots)
            lots->Shutdown();
        lots.Reset();
        cVYRLotConfigurationManager::ClearLotConfigurations();
        // The global city is cleared before the last reference held here is dropped, so that it
        // does not point to a city that is gone.
        if (city)
            ClearVYRCity(city);
        city.Reset();
        if (segment)
        {
            // Taken out of the resource manager before it shuts down, so that the manager does not
            // hold a closed segment.
            resources->RemoveSegment(segment->GetDBSegment());
            segment->Shutdown();
        }
        segment.Reset();
        resources->Shutdown();
        for (cKWSystemService* service : Services())
            frameWork.RemoveSystemService(service);
        // The folder goes after the segment that reads from it has been closed.
        std::filesystem::remove_all(root);
        WinMgrServiceFixture::TearDown();
    }

    // The folder "lots/" as a segment of the lot group, exemplars in ".dat" files.
    void OpenFolder()
    {
        segment = new cKWDBSegmentDirectoryFiles;
        const cPXString path((root / "lots").string() + "/");
        ASSERT_TRUE(segment->Init(kSegmentGroup, &path, 0));
        // The rule comes before the scan, and the segment joins the resource manager after it,
        // when its contents are known.
        segment->AddTypeRule(kKWExemplarType, cPXString("dat"));
        segment->ScanFolder();
        ASSERT_TRUE(resources->AddSegment(segment->GetDBSegment()));
    }
    static cKWPersistResourceKey LotKey(Uint32 instance)
    {
        return {kVYRLotExemplarType, kVYRLotExemplarGroup, instance};
    }
    // Writes a lot exemplar of the id into the folder segment; the set can be filled further
    // before Write.
    cIKWPropertyHolder* Lot(Uint32 id, const char* name, Uint8 sizeX, Uint8 sizeZ)
    {
        // One lot is under construction at a time: a second call before Write drops the first. The
        // returned set belongs to pending, so it must not be used after Write.
        pending = new cKWExemplar();
        pendingId = id;
        pending->SetKey(LotKey(id));
        cIKWPropertyHolder* set = pending->GetPropertySet();
        SetPropertyUint8(set, 0x88edc789, 2);
        SetPropertyUint8Array(set, 0x88edc790, {sizeX, sizeZ});
        SetPropertyString(set, 0x20, cPXString(name));
        return set;
    }
    void Write()
    {
        cKWRefPtr<cIKWPersistResource> resource;
        ASSERT_TRUE(pending->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()));
        // Saved under the ID given to Lot, which must have been called before. pending is let go
        // after a successful save, so the next lot starts afresh.
        ASSERT_TRUE(resources->SaveResource(resource, LotKey(pendingId), segment->GetDBSegment()));
        pending.Reset();
    }
    // The city with its lot configuration manager, which reads every lot of the segments.
    void OpenCity()
    {
        lots.Attach(static_cast<cVYRLotConfigurationManager*>(
            static_cast<cIVYRLotConfigurationManager*>(cVYRLotConfigurationManager::Create())));
        lots->AddRef();
        city = new cLotEditorCity();
        // Manager and catalogue are registered and cached before Init runs, so that Init can find
        // them. A subsystem added later that the manager takes at its start needs Shutdown and
        // Init again.
        city->lots = lots.get();
        city->buildings = &buildings;
        SetVYRCity(city);
        CacheCitySubsystems();
        ASSERT_TRUE(lots->Init());
    }

    // An editor as its layout makes it: made by its class id, with the plan view, the read-out
    // and the plan's frame.
    cKWRefPtr<cVYRWinLotConfigurationEditor> MakeEditor()
    {
        cKWRefPtr<cIKWWin> window;
        // EXPECT is used because ASSERT needs a function that returns nothing. If the window is
        // missing or of another class, the result is null and the caller has to check it.
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRWinLotConfigurationEditorCID, kKWWinIID,
                                                       window.AsPPVoid()));
        cKWRefPtr<cVYRWinLotConfigurationEditor> editor(
            dynamic_cast<cVYRWinLotConfigurationEditor*>(window.get()));
        if (!editor)
            return editor;
        editor->SetWinMgr(manager.get());
        editor->SetID(kVYRLotEditorWindowID);
        editor->SetArea(20, 20, 420, 380);
        cKWRefPtr<KWWinFlatRect> frame(new KWWinFlatRect());
        frame->SetID(kVYRLotEditorFrameID);
        frame->SetArea(8, 28, 200, 200);
        editor->AddChild(frame);
        cKWRefPtr<KWWinBMP> view(new KWWinBMP());
        view->SetID(kVYRLotEditorPlanID);
        // The size comes from planWidth and planHeight, which a test changes before this call.
        // With 207 and 127 the view reaches from (10, 30) to (217, 157).
        view->SetArea(10, 30, 10 + planWidth, 30 + planHeight);
        editor->AddChild(view);
        made.push_back(window);
        return editor;
    }
    // A chooser under the main window with its grid, set up; the editor layout hands out the
    // next editor that MakeEditor makes.
    cKWRefPtr<cVYRWinLotConfigurationChooser> OpenChooser()
    {
        cKWRefPtr<cIKWWin> window;
        EXPECT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRWinLotConfigurationChooserCID, kKWWinIID,
                                                       window.AsPPVoid()));
        cKWRefPtr<cVYRWinLotConfigurationChooser> chooser(
            dynamic_cast<cVYRWinLotConfigurationChooser*>(window.get()));
        if (!chooser)
            return chooser;
        chooser->SetWinMgr(manager.get());
        chooser->SetArea(450, 10, 790, 400);
        // The grid is added before the chooser joins the main window, so it is there for anything
        // the chooser does on joining or in the messages pumped below.
        cKWRefPtr<KWWinGrid> grid(new KWWinGrid());
        grid->GetWin()->SetID(kVYRLotChooserGridID);
        grid->SetArea(5, 30, 330, 300);
        chooser->AddChild(grid->GetWin());
        manager->GetMainWindow()->AddChild(chooser);
        made.push_back(window);
        Pump();
        return chooser;
    }
    void NextEditorFromLayout()
    {
        // made holds the editor after this local reference ends, so it is still there when the
        // layout is asked for it.
        cKWRefPtr<cVYRWinLotConfigurationEditor> editor = MakeEditor();
        layouts->windows[{kVYRLotEditorLayoutInstance, kVYRLotEditorWindowID}] = editor.get();
    }
    void Pump()
    {
        // Several rounds, so that a message posted while another is being handled gets its turn as
        // well.
        for (int i = 0; i < 3; ++i)
            manager->ProcessPostedMessages();
    }
    // Sends the click notice straight to the window with the button's ID. The button itself need
    // not exist, and the handler has run by the time this returns.
    static void Press(cIKWWin* window, Uint32 id)
    {
        window->DoWinMsg({kKWWinMsgNotify, kKWWinBtnMsgClicked, id, 0});
    }

    // Each message box is noted and answered with the next of answers (OK when they run out);
    // a modal run that is no message box goes to the browser hook.
    std::vector<Uint32> answers;
    // Grows over the whole test; one that compares step by step clears it in between.
    std::vector<sShownBox> boxes;
    // Left empty, it makes other modal runs end with 0.
    std::function<Sint32(cIKWWin*)> onOtherModal;

    std::filesystem::path root;
    Sint32 planWidth = 207;
    Sint32 planHeight = 127;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> exemplarFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWLocationRegistry> registry{new cKWLocationRegistry};
    cKWRefPtr<cFakeCallbackServer> timers{new cFakeCallbackServer};
    cKWRefPtr<cFakeFileSystemService> files{new cFakeFileSystemService};
    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager};
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn};
    cKWRefPtr<cKWGraphicSystemW32> graphics{new cKWGraphicSystemW32};
    cKWRefPtr<cKWDBSegmentDirectoryFiles> segment;
    cKWRefPtr<cKWExemplar> pending;
    Uint32 pendingId = 0;
    cKWRefPtr<cVYRLotConfigurationManager> lots;
    cKWRefPtr<cLotEditorCity> city;
    std::vector<cKWRefPtr<cIKWWin>> made;
    cLotEditorBuildings buildings;

    // The result the last EndModal posted, or the fallback.
    Sint32 PostedModalResult(Sint32 fallback)
    {
        // Goes from the newest input back, so that of several runs the last one counts. The result
        // is the third value; the step through Uint32 keeps its low 32 bits, so that 0xffffffff
        // comes out as -1.
        for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
            if ((*it)[0] == kKWWinMsgEndModal)
                return static_cast<Sint32>(static_cast<Uint32>((*it)[2]));
        return fallback;
    }

private:
    // SetUp and TearDown both go through this list, so a service added here is registered and
    // removed alike. The pointers are borrowed from the members above.
    std::vector<cKWSystemService*> Services()
    {
        return {resources.get(), registry.get(), timers.get(),  files.get(),
                languages.get(), layouts.get(),  graphics.get()};
    }
    Sint32 _Answer(cIKWWin* window)
    {
        cKWRefPtr<cIKWWinMsgBox> box;
        // The interface decides what counts as a message box; any other window goes to
        // onOtherModal and leaves no entry in boxes.
        if (!window->QueryInterface(kKWWinMsgBoxIID, box.AsPPVoid()) || !box)
            return onOtherModal ? onOtherModal(window) : 0;
        // A box without a message or caption control is noted all the same, with that string
        // empty.
        sShownBox shown;
        if (cIKWWinText* text = box->GetMessageText())
            shown.text = text->GetWindow()->GetCaption().ToChar();
        if (cIKWWinText* caption = box->GetCaptionText())
            shown.caption = caption->GetWindow()->GetCaption().ToChar();
        boxes.push_back(shown);
        if (answers.empty())
            return static_cast<Sint32>(kKWWinMsgBoxIDOK);
        // Answers are used up from the front: with two queued and three boxes shown, the third
        // gets OK.
        const Uint32 answer = answers.front();
        answers.erase(answers.begin());
        return static_cast<Sint32>(answer);
    }
};
