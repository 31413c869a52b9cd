#pragma once

#include "editors/properties/VYRPropertyEditorFactory.h"
#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cVYRResKeyList.h"
#include "editors/properties/cVYRWinEditorPanel.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

constexpr Uint32 kVYRResKeyTableEditorIID = 0x0787ecc4;

constexpr Uint32 kVYRKeyTableGridID = 0x3a0f0f21;
constexpr Uint32 kVYRKeyTableSaveID = 0xda0adbaa;
constexpr Uint32 kVYRKeyTableAddID = 0xda0adba8;
constexpr Uint32 kVYRKeyTableEditID = 0xda0adbad;
constexpr Uint32 kVYRKeyTableDeleteID = 0xda0adba9;

// The defaults that the editor configuration gives a key table property.
class cIVYRResKeyTableEditor : public cIKWUnknown
{
public:
    // The key that "Add Key" offers.
    virtual void SetDefaultKey(const cKWPersistResourceKey& key) = 0;
    // The property whose name and value text the rows show.
    virtual void SetDisplayPropertyID(Uint32 id) = 0;
};

// The value editor of a table of resource keys (three words a key, type, group, instance): a
// two-column grid of the keys with commands to add, edit, delete and save them.
class cVYRWinResKeyTableEditor final : public cVYRWinEditorPanel,
                                       public cIVYRPropertyValueEditor,
                                       public cIVYRResKeyTableEditor
{
public:
    cVYRWinResKeyTableEditor();
    // A new editor with a count of 0, through its editor interface.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    bool OnNotification(Uint32 code, Uint32 data) override;

    cIKWWin* GetWindow() override { return this; }
    void SetPropertyID(Uint32) override {}
    void GetPropertyID(Uint32&) override {}
    void SetValue(const cKWVariant& value) override;
    void StoreValue(cKWVariant& out) override;
    void Reserved() override {}

    void SetDefaultKey(const cKWPersistResourceKey& key) override { mDefaultKey = key; }
    void SetDisplayPropertyID(Uint32 id) override { mDisplayPropertyID = id; }

    // Uses the list instead of its own and shows it.
    void SetKeyList(cIVYRResKeyList* list);
    void SaveTable();
    void RevertTable();
    void RebuildRows();
    // True when the command was handled.
    bool OnCommand(Uint32 buttonId);

    bool IsModified() const { return mbModified; }
    cIVYRResKeyList* GetKeyList() const { return mKeyList.get(); }

private:
    ~cVYRWinResKeyTableEditor() override = default;
    void _SetModified(bool modified);
    void _AddRows();
    // Runs the key editor modally on the key; true, with the key it gives, on "Done".
    bool _RunKeyEditor(cKWPersistResourceKey& key);

    // The rows show no property until the configuration names one.
    Uint32 mDisplayPropertyID = 0;
    cKWPersistResourceKey mDefaultKey;
    cKWRefPtr<cIVYRResKeyList> mKeyList;
    cKWVariant mValue;
    bool mbModified = false;
};
