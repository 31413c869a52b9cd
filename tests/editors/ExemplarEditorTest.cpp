/*
 * Drives the exemplar editor window from stored resources to saved or discarded changes. Each test
 * writes exemplars and cohorts into a test segment, opens the window on one of them, sends it the
 * button commands and then reads the grid, the recorded message boxes and the live resource. Edits
 * act on the live object at once; saving writes it out and tells listeners, while declining to
 * save brings the stored state back. One test uses the demolition's cost tuning as a real listener
 * to follow a change through to its reader.
 */
#include "city/cVYRDemolition.h"
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRWinExemplarEditor.h"
#include "editors/properties/cVYRWinPropertyValueDialog.h"
#include "framework/cKWMessageServer.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/cIKWWinMsgBox.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "util/cIKWUnknownList.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Gives the property ids their types and display names. The grid sorts by these names, and an id
// left out here, such as 0x999 in a test below, is listed by its hex number instead.
constexpr const char* kExemplarEditorConfig = R"([Properties]
0x20 = STRING, 1, "", 1, Name, "The name", 0x671E972A, 0,
0x50 = UINT32, 1, 0, 1, Height, Help, 0xC71E972F, 0,
0x51 = UINT32, 1, 0, 1, Age, Help, 0xC71E972F, 0,
0x2AB845E7 = UINT32, 1, 0, 1, Lot Cell Cost, Help, 0xC71E972F, 0,
)";

// The demolition's cost tuning, which it reads again when an exemplar changes.
const cKWPersistResourceKey kCostTuning(kKWExemplarType, 0xe7e2c2db, 0xe8da7677);
// Has the same value as the Lot Cell Cost entry in the config above, so the dialog knows its type.
constexpr Uint32 kLotCellCost = 0x2ab845e7;

// Adds a message server and the window under test to the shared editor world, with helpers to
// store resources and to read the window's state.
class ExemplarEditor : public cPropertyEditorWorld
{
protected:
    ExemplarEditor() : cPropertyEditorWorld(kExemplarEditorConfig)
    {
        frameWork.AddSystemService(messages);
        messages->Init();
    }
    ~ExemplarEditor() override
    {
        // The window is shut down while the message server is still running, and the server leaves
        // the framework before the base class takes its own parts down.
        if (window)
            window->Shutdown();
        window.Reset();
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
    }

    // Writes a resource with the properties and parent into the segment and leaves no cached
    // copy, so the window loads the stored one.
    void Store(const cKWPersistResourceKey& key,
               const std::vector<std::pair<Uint32, cKWVariant>>& properties,
               const cKWPersistResourceKey* parent = nullptr)
    {
        const bool cohort = key.type == kKWCohortType;
        void* raw = nullptr;
        ASSERT_TRUE(resources->manager->CreateResourceWithKey(
            key, cohort ? kKWCohortIID : kKWExemplarIID, &raw, 0, 0));
        cKWRefPtr<cIKWUnknown> resource;
        // Takes over the reference that the create call handed out, without adding another. It is
        // dropped before the cached copy is removed.
        resource.Attach(static_cast<cIKWUnknown*>(raw));
        cKWRefPtr<cIKWCohort> parentCohort;
        // The parent is fetched by key, so a test has to store the cohort before the exemplar that
        // refers to it.
        if (parent)
            parentCohort = resources->GetCohort(*parent);
        // Cohorts and exemplars go through the same steps, but the raw pointer must be cast to the
        // interface that was asked for when it was created.
        cIKWPropertyHolder* set = nullptr;
        if (cohort)
        {
            auto* c = static_cast<cIKWCohort*>(raw);
            set = c->GetPropertySet();
            c->SetParentCohort(parentCohort, false);
        }
        else
        {
            auto* e = static_cast<cIKWExemplar*>(raw);
            set = e->GetPropertySet();
            e->SetParentCohort(parentCohort, false);
        }
        for (const auto& [id, value] : properties)
            set->AddPropertyValue(id, &value, false);
        // An assertion that fails in this helper ends the helper only; the calling test carries
        // on.
        ASSERT_TRUE(resources->manager->SaveResourceByKey(key, resources->segment));
        resource.Reset();
        resources->manager->RemoveResource(key);
    }
    // Opens a window of 600 by 400 on the root. The type, cohort group and read-only state are set
    // before AddChild because the window builds its headings and buttons as it joins the root. A
    // test that opens a second window shuts down and removes the first one itself, since only the
    // newest is remembered.
    cKWRefPtr<cVYRWinExemplarEditor> Open(Uint32 type, bool readOnly = false)
    {
        window = new cVYRWinExemplarEditor;
        window->SetResourceType(type);
        window->SetCohortGroup(0x200);
        window->SetReadOnly(readOnly);
        window->SetArea(0, 0, 600, 400);
        EXPECT_TRUE(root->AddChild(window));
        return window;
    }
    cIKWWinGrid* Grid()
    {
        // The local reference ends with this call, so the returned pointer is good only while the
        // window keeps its grid. Fetch it again after opening another window.
        cKWRefPtr<cIKWWinGrid> grid;
        window->GetChildByIDAs(kVYRExemplarGridID, kKWWinGridIID, grid.AsPPVoid());
        return grid.get();
    }
    // Each row's name, value text and remembered list position.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        cIKWWinGrid* grid = Grid();
        cPXString name, value;
        // Stops at the first row that is missing or has an empty name. A row reads as name, "=",
        // value, "@" and list position, so tests that care only about the name cut the text at the
        // "=".
        for (Sint32 row = 0; grid->GetCellText(0, row, name) && name.Strlen(); ++row)
        {
            grid->GetCellText(1, row, value);
            rows.push_back(std::string(name.ToChar()) + "=" + value.ToChar() + "@" +
                           std::to_string(grid->GetCellData(0, row)));
        }
        return rows;
    }
    Sint32 SelectedRow()
    {
        Sint32 col = 0, row = -1;
        // Gives -1 when nothing is selected, which no real row can have.
        return Grid()->GetFirstSelected(col, row) ? row : -1;
    }
    void Select(Sint32 row) { Grid()->SelectOnly(0, row); }
    std::string ParentText()
    {
        cKWRefPtr<cIKWWinText> text;
        window->GetChildByIDAs(kVYRParentCohortTextID, kKWWinTextIID, text.AsPPVoid());
        // A hidden text may still carry an old caption, so its visibility is checked first and
        // reported with a marker of its own.
        if (!text->GetWindow()->IsVisible())
            return "<hidden>";
        return text->GetWindow()->GetCaption().ToChar();
    }
    // Reads through the resource manager, so it sees the live object if one is cached and loads
    // the stored record otherwise. Inherited values count as well, and a property that is not
    // found gives 0.
    Uint32 LiveUint32(const cKWPersistResourceKey& key, Uint32 id)
    {
        Uint32 value = 0;
        resources->GetExemplar(key)->GetPropertySet()->GetPropertyUint32(id, value);
        return value;
    }

    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cVYRWinExemplarEditor> window;
};

cKWVariant _Word(Uint32 value)
{
    return cKWVariant(value);
}

} // namespace

TEST_F(ExemplarEditor, InitLaysTheButtonsRightToLeftAndHeadsByType)
{
    Open(kKWExemplarType);
    // Listed from left to right as they appear on screen: the button added first, Save, stands at
    // the far right.
    const Uint32 order[] = {kVYRExemplarUnassignCohortID, kVYRExemplarAssignCohortID,
                            kVYRExemplarDeletePropertyID, kVYRExemplarEditPropertyID,
                            kVYRExemplarAddPropertyID,    kVYRExemplarSaveID};
    // Zero means that no button has been passed yet, so the 5 pixel gap is checked from the second
    // one on. The last right edge must be 600 - 5 = 595, as the bottoms are 400 - 5 = 395.
    Sint32 right = 0;
    for (Uint32 id : order)
    {
        cIKWWin* button = window->GetChildByID(id);
        ASSERT_TRUE(button) << std::hex << id;
        if (right)
            EXPECT_EQ(button->GetLeft(), right + 5) << std::hex << id;
        EXPECT_EQ(button->GetBottom(), 395);
        right = button->GetRight();
    }
    EXPECT_EQ(right, 595);
    std::vector<std::string> captions;
    // The callback cannot capture, so the caption list travels as the context pointer. Returning
    // true keeps the enumeration going through all children.
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<std::string>*>(context)->push_back(
                static_cast<cIKWWin*>(child)->GetCaption().ToChar());
            return true;
        },
        &captions);
    for (const char* heading :
         {"Exemplar Properties", "Name", "Value", "Assigned Cohort Properties", "(none)"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), heading), captions.end()) << heading;
    // Taken down by hand because the next Open replaces the fixture's reference to this window.
    window->Shutdown();
    root->RemoveChild(window);

    // A cohort window heads as one; a read-only one has no buttons and selects nothing.
    Store(CohortKey(1), {{0x50, _Word(1)}});
    Open(kKWCohortType, true);
    // The callback appends, so captions of the first window would otherwise satisfy the checks on
    // the second.
    captions.clear();
    window->EnumChildren(
        kKWWinIID,
        [](cIKWWin*, Uint32, void* child, void* context)
        {
            static_cast<std::vector<std::string>*>(context)->push_back(
                static_cast<cIKWWin*>(child)->GetCaption().ToChar());
            return true;
        },
        &captions);
    for (const char* heading : {"Cohort Properties", "Parent Cohort Properties"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), heading), captions.end()) << heading;
    for (Uint32 id : order)
        EXPECT_FALSE(window->GetChildByID(id)) << std::hex << id;
    window->SetResourceKey(CohortKey(1));
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(SelectedRow(), -1);
}

TEST_F(ExemplarEditor, RowsAreSortedByNameRememberTheirPositionAndMarkInheritedOnes)
{
    // This cohort has no name property and holds both Age and Height. The exemplar below has its
    // own Height, which leaves Age as the only row it shows as inherited.
    Store(CohortKey(0xabcd, 0x1234), {{0x51, _Word(9)}, {0x50, _Word(1)}});
    Store(CohortKey(7), {{0x20, cKWVariant("Parks")}});
    const cKWPersistResourceKey unnamed = CohortKey(0xabcd, 0x1234);
    const cKWPersistResourceKey parks = CohortKey(7);
    Store(ExemplarKey(1), {{0x50, _Word(4)}, {0x999, _Word(5)}}, &unnamed);
    Store(ExemplarKey(2), {}, &parks);
    Store(ExemplarKey(3), {{0x50, _Word(2)}});
    Open(kKWExemplarType);
    window->SetResourceKey(ExemplarKey(1));
    // Local Height hides the cohort's; Age comes from the cohort.
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Sorted as text: the digit in "0x00000999" comes before the letters, then Age, then Height.
    EXPECT_EQ(rows[0].substr(0, rows[0].find('=')), "0x00000999");
    EXPECT_EQ(rows[1].substr(0, rows[1].find('=')), "Age (C)");
    EXPECT_EQ(rows[2].substr(0, rows[2].find('=')), "Height");
    // Each row's position names its own property in the list.
    cKWRefPtr<cIKWUnknownList> list;
    resources->GetExemplar(ExemplarKey(1))->GetPropertySet()->GetPropertyList(list.AsOutParam());
    // The number kept in a cell is an index into the property list, whose order differs from the
    // sorted rows. Commands need it to find the property behind a row, so it must survive the
    // sorting.
    for (Sint32 row = 0; row < 3; ++row)
    {
        cKWRefPtr<cIKWProperty> property;
        list->GetAt(Grid()->GetCellData(0, row))
            ->QueryInterface(kKWPropertyIID, property.AsPPVoid());
        const Uint32 expected[] = {0x999, 0x51, 0x50};
        EXPECT_EQ(property->GetPropertyID(), expected[row]) << row;
    }
    EXPECT_EQ(SelectedRow(), 0);
    // A cohort without a name is shown by its key with the group first, then the instance, each as
    // eight hex digits. One with property 0x20 is shown by that text, as Parks is below.
    EXPECT_EQ(ParentText(), "(0x00001234, 0x0000ABCD)");
    window->SetResourceKey(ExemplarKey(2));
    EXPECT_EQ(ParentText(), "Parks");
    window->SetResourceKey(ExemplarKey(3));
    EXPECT_EQ(ParentText(), "<hidden>");

    // An inherited row cannot be edited, and nothing changes.
    window->SetResourceKey(ExemplarKey(1));
    // Row 1 is "Age (C)", which belongs to the cohort.
    Select(1);
    window->OnCommand(kVYRExemplarEditPropertyID);
    ASSERT_EQ(manager->boxes.size(), 1u);
    EXPECT_EQ(manager->boxes[0].caption, "Cohort property");
    EXPECT_EQ(manager->boxes[0].style, kKWWinMsgBoxOK);
    EXPECT_EQ(manager->boxes[0].text,
              "You cannot edit this property because it is inherited from a cohort and is not "
              "local to this object.\rYou may go edit the cohort, or create a new property here "
              "with the same name to override it.\rCohort properties are indicated by the "
              "letter 'C' following their name.");
    EXPECT_TRUE(manager->modalRuns.empty());
    EXPECT_FALSE(window->IsModified());
    // Deleting it is refused too; deleting the last row selects the new last one.
    window->OnCommand(kVYRExemplarDeletePropertyID);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_FALSE(window->IsModified());
    // Row 2 is the exemplar's own Height. Deleting it uncovers the cohort's, so the row count
    // stays at three and only the mark changes.
    Select(2);
    window->OnCommand(kVYRExemplarDeletePropertyID);
    EXPECT_TRUE(window->IsModified());
    const std::vector<std::string> after = Rows();
    ASSERT_EQ(after.size(), 3u) << "the cohort's Height shows again";
    EXPECT_EQ(after[2].substr(0, after[2].find('=')), "Height (C)");
    Select(2);
    manager->boxes.clear();
    // The same row is now the inherited Height, so this second delete is refused.
    window->OnCommand(kVYRExemplarDeletePropertyID);
    EXPECT_EQ(Rows().size(), 3u);
    // Row 0 is property 0x999, which the cohort does not have, so this time a row really
    // disappears and two are left.
    Select(0);
    window->OnCommand(kVYRExemplarDeletePropertyID);
    ASSERT_EQ(Rows().size(), 2u);
    Select(1);
    // Reloading rebuilds the rows; with true passed, the selection stays on row 1 instead of
    // returning to the first row.
    window->Reload(true);
    EXPECT_EQ(SelectedRow(), 1);
}

TEST_F(ExemplarEditor, TheValueDialogChangesTheLiveExemplarAndSavingLetsTheListenersReadIt)
{
    // Stored before the demolition starts, because its Init reads the tuning and has to find the
    // 5.
    Store(kCostTuning, {{kLotCellCost, _Word(5)}});
    // The demolition is one of the landed listeners of changed exemplars.
    cKWRefPtr<cIVYRDemolition> held;
    {
        cKWRefPtr<cIKWUnknown> made(cVYRDemolition::Create());
        ASSERT_TRUE(made->QueryInterface(kVYRDemolitionIID, held.AsPPVoid()));
    }
    ASSERT_TRUE(held->Init());
    EXPECT_EQ(cVYRDemolition::GetTuning().lotCellCost, 5u);

    Open(kKWExemplarType);
    window->SetResourceKey(kCostTuning);
    // The developer types 8 into the dialog's field and presses "Okay".
    KWRect area;
    // Stands in for the modal run: the manager calls it with the dialog, and its return value is
    // the result of the run. The area is copied out here because the dialog is gone by the time
    // the checks are made.
    manager->onModal = [this, &area](cIKWWin* dialog) -> Sint32
    {
        dialog->GetArea(area);
        // As the manager's modal run does, the dialog joins the root for the run.
        root->AddChild(dialog);
        // Pressing Okay closes the dialog, which may release it. This reference keeps the pointer
        // valid until RemoveChild is done.
        const cKWRefPtr<cIKWWin> hold(dialog);
        auto* values = static_cast<cVYRWinPropertyValueDialog*>(dialog);
        cKWRefPtr<cIKWWinTextEdit> field;
        values->GetValueEditor()->GetWindow()->GetChildByIDAs(0x5a293904, kKWWinTextEditIID,
                                                              field.AsPPVoid());
        field->SetTextString(cPXString("8"), false);
        values->OnCommand(kVYRValueDialogOkayID);
        root->RemoveChild(dialog);
        return 1;
    };
    Select(0);
    window->OnCommand(kVYRExemplarEditPropertyID);
    ASSERT_EQ(manager->modalRuns.size(), 1u);
    EXPECT_EQ(area.right - area.left, 400);
    EXPECT_EQ(area.bottom - area.top, 350);
    // With a width of 400, a left edge of 120 leaves the same 120 on the right, for a root 640
    // wide.
    EXPECT_EQ(area.left, 120) << "centred on the root";
    EXPECT_EQ(LiveUint32(kCostTuning, kLotCellCost), 8u) << "the live object changed";
    EXPECT_TRUE(window->IsModified());
    // Changing the live object sends nothing to the demolition, which keeps its own copy of the
    // cost until a save is announced.
    EXPECT_EQ(cVYRDemolition::GetTuning().lotCellCost, 5u) << "not yet read again";

    window->OnCommand(kVYRExemplarSaveID);
    EXPECT_FALSE(window->IsModified());
    // The announcement waits in the message queue, so the demolition reads the new cost only once
    // the queue is processed.
    messages->ProcessQueue(100);
    EXPECT_EQ(cVYRDemolition::GetTuning().lotCellCost, 8u);
    // The written record holds the new value.
    resources->manager->RemoveResource(kCostTuning);
    EXPECT_EQ(LiveUint32(kCostTuning, kLotCellCost), 8u);
    // The demolition listens on the message server, so it is shut down before the fixture stops
    // that server.
    held->Shutdown();
}

TEST_F(ExemplarEditor, ARefusedSaveNamesTheFileAndKeepsTheChanges)
{
    const cKWPersistResourceKey key = ExemplarKey(0x12ab);
    Store(key, {{0x50, _Word(1)}});
    Open(kKWExemplarType);
    window->SetResourceKey(key);
    Select(0);
    window->OnCommand(kVYRExemplarDeletePropertyID);
    ASSERT_TRUE(window->IsModified());
    // Set only now, since Store needed the segment to accept a write.
    resources->segment->refuseOpen = true;
    window->OnCommand(kVYRExemplarSaveID);
    ASSERT_EQ(manager->boxes.size(), 1u);
    EXPECT_EQ(manager->boxes[0].caption, "Unable to Save");
    // The file is named by the instance as eight lower-case hex digits, so 0x12ab becomes
    // 000012ab.
    EXPECT_EQ(manager->boxes[0].text,
              "Save failed. You may need to open the file (000012ab) for edit in Perforce");
    // A failed save must leave the window marked as modified, so the user can try again or is
    // still asked before moving on.
    EXPECT_TRUE(window->IsModified());
}

TEST_F(ExemplarEditor, AnsweringNoRestoresTheStoredPropertiesAndParent)
{
    // The two cohorts give Age different values, 9 and 3, so a later read shows which of them is
    // the parent.
    Store(CohortKey(1), {{0x51, _Word(9)}});
    Store(CohortKey(2), {{0x51, _Word(3)}});
    const cKWPersistResourceKey stored = CohortKey(1);
    Store(ExemplarKey(1), {{0x50, _Word(4)}}, &stored);
    Store(ExemplarKey(2), {});
    Open(kKWExemplarType);
    window->SetResourceKey(ExemplarKey(1));
    window->SetResourceKey(ExemplarKey(1));
    EXPECT_TRUE(manager->boxes.empty()) << "the same key does not prompt";
    // Row 1 is the exemplar's own Height, after "Age (C)".
    Select(1);
    window->OnCommand(kVYRExemplarDeletePropertyID);
    cKWRefPtr<cIKWExemplar> live = resources->GetExemplar(ExemplarKey(1));
    // The parent and the extra property are changed directly on the live object, past the window.
    // The restore therefore has to undo a deleted property, an added one and a replaced parent.
    live->SetParentCohort(resources->GetCohort(CohortKey(2)), false);
    const cKWVariant added(Uint32{77});
    live->GetPropertySet()->AddPropertyValue(0x20, &added, false);
    ASSERT_TRUE(live->HasLocalProperty(0x20));
    // Setting the same key again does not prompt even with changes pending.
    window->SetResourceKey(ExemplarKey(1));
    EXPECT_TRUE(manager->boxes.empty());
    // The stand-in answers 0, which is not Yes.
    window->SetResourceKey(ExemplarKey(2));
    ASSERT_EQ(manager->boxes.size(), 1u);
    EXPECT_EQ(manager->boxes[0].caption, "Save it or lose it?");
    EXPECT_EQ(manager->boxes[0].text, "Do you want to save the current resource?");
    EXPECT_EQ(manager->boxes[0].style, kKWWinMsgBoxYesNo);
    EXPECT_FALSE(window->IsModified());
    // The stored state is put back into the existing object, so others that hold a reference to it
    // see the restored values too.
    EXPECT_EQ(live, resources->GetExemplar(ExemplarKey(1))) << "the same live object";
    EXPECT_EQ(LiveUint32(ExemplarKey(1), 0x50), 4u);
    EXPECT_EQ(LiveUint32(ExemplarKey(1), 0x51), 9u) << "inherited from the stored parent";
    EXPECT_TRUE(live->HasLocalProperty(0x50));
    // The restore must bring back local properties only. Copying the cohort's Age in as well would
    // cut it off from later changes to the cohort.
    EXPECT_FALSE(live->HasLocalProperty(0x51)) << "still the cohort's, not made local";
    EXPECT_FALSE(live->HasLocalProperty(0x20));
    cKWPersistResourceKey parent;
    // Asserted before use, as the next line calls through the parent pointer.
    ASSERT_TRUE(live->GetParentCohort());
    live->GetParentCohort()->GetResourceKey(parent);
    EXPECT_EQ(parent, CohortKey(1));
}
