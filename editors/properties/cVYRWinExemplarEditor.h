#pragma once

#include "city/cIVYRBuildingOccupant.h"
#include "editors/properties/cIVYRWinExemplarEditor.h"
#include "editors/properties/cVYRWinEditorPanel.h"

class cIKWCohort;
class cIKWProperty;
class cIKWWinGrid;
class cIKWString;

constexpr Uint32 kVYRExemplarGridID = 0x3a0f0f21;
constexpr Uint32 kVYRParentCohortTextID = 0x3a0f0f23;
// The resource browser's file name line, which the window fills in.
constexpr Uint32 kVYRBrowserFileNameTextID = 0x090f3852;

// The property list window's buttons; their ids are the commands they report.
constexpr Uint32 kVYRExemplarAddPropertyID = 0xda0adba8;
constexpr Uint32 kVYRExemplarDeletePropertyID = 0xda0adba9;
constexpr Uint32 kVYRExemplarSaveID = 0xda0adbaa;
constexpr Uint32 kVYRExemplarAssignCohortID = 0xda0adbab;
constexpr Uint32 kVYRExemplarUnassignCohortID = 0xda0adbac;
constexpr Uint32 kVYRExemplarEditPropertyID = 0xda0adbad;

// The name property of exemplars and cohorts is the city's kVYRExemplarNameProperty.

// The text of the resource's name property (inherited ones included); false for a key that is
// neither an exemplar nor a cohort, a resource that cannot be had or one without a name.
bool VYRGetExemplarName(const cKWPersistResourceKey& key, cIKWString& out);

// The editor of one exemplar's or cohort's properties: a sorted list of names and value texts,
// inherited rows marked, the parent cohort's name, and the commands that add, edit and delete
// properties, assign the parent and save the resource. It edits the resource manager's live
// object, so every change is seen by the game at once; picking another resource with unsaved
// changes asks whether to save or to revert them.
class cVYRWinExemplarEditor : public cVYRWinEditorPanel, public cIVYRWinExemplarEditor
{
public:
    cVYRWinExemplarEditor() = default;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnNotification(Uint32 code, Uint32 data) override;

    cIKWWin* GetWindow() override { return this; }
    void SetResourceKey(const cKWPersistResourceKey& key) override;
    void PromptSave() override;
    void SetReadOnly(bool readOnly) override { mbReadOnly = readOnly; }

    void SetResourceType(Uint32 type) { mResourceType = type; }
    void SetCohortGroup(Uint32 group) { mCohortGroup = group; }
    void SaveResource();
    void RevertResource();
    void Reload(bool keepSelection);
    // Runs a button's command; false for an id that is none of them.
    bool OnCommand(Uint32 buttonId);

    const cKWPersistResourceKey& GetResourceKey() const { return mKey; }
    bool IsModified() const { return mbModified; }

protected:
    ~cVYRWinExemplarEditor() override = default;

private:
    bool _IsCohort() const;
    cIKWWinGrid* _Grid();
    void _UpdateStatusText();
    // The property of the selected row, or null.
    cKWRefPtr<cIKWProperty> _SelectedProperty(bool& local);
    void _AddNewProperty();
    void _EditSelectedProperty();
    void _DeleteSelectedProperty();
    void _AssignCohort();
    void _SetParentCohort(cIKWCohort* cohort);
    Sint32 _MessageBox(const char* text, const char* caption, Uint32 buttons);

    Uint32 mResourceType = 0;
    Uint32 mCohortGroup = 0;
    cKWPersistResourceKey mKey;
    bool mbReadOnly = false;
    bool mbModified = false;
};
