#pragma once

#include "editors/properties/cIVYRPropertyValueEditor.h"
#include "editors/properties/cIVYRResourceBrowser.h"
#include "editors/properties/cVYRWinExemplarEditor.h"
#include "ui/window/KWWin.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

class cIKWWinGrid;

constexpr Uint32 kVYRBrowserCategoryComboID = 0x04c9303e;
constexpr Uint32 kVYRBrowserInstanceGridID = 0x04c9303f;
constexpr Uint32 kVYRBrowserInstancesLabelID = 0x099b7a0e;
constexpr Uint32 kVYRBrowserFileNameLabelID = 0xc99b85f5;

constexpr Uint32 kVYRBrowserDoneID = 0x24c93018;
constexpr Uint32 kVYRBrowserAddResourceID = 0x24c93019;
constexpr Uint32 kVYRBrowserCancelID = 0x24c9301a;
constexpr Uint32 kVYRBrowserRemoveResourceID = 0x24c9301b;

// One category of the browser: the resources of one type and group, shown in its own property
// list window.
struct sVYRResourceCategory
{
    Uint32 type = 0;
    Uint32 group = 0;
    cPXString name;
    cKWRefPtr<cVYRWinExemplarEditor> window;
};

// The developer window that browses exemplars and cohorts by the categories of the editor
// configuration: a category list and its instances at the left, the chosen resource's
// properties at the right, and commands to add a resource and, as a dialog, to end.
class cVYRWinResourceBrowser : public cIVYRResourceBrowser, public KWWin
{
public:
    cVYRWinResourceBrowser() = default;
    // A new browser with a count of 0, through its base interface.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnDraw() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnNotification(Uint32 code, Uint32 data) override;

    void ShowDoneAndCancel(bool show) override { mbShowDoneCancel = show; }
    void SetReadOnly(bool readOnly) override { mbReadOnly = readOnly; }
    void SetTypeFilter(Uint32 type) override { mTypeFilter = type; }
    void SetGroupFilter(Uint32 group) override { mGroupFilter = group; }
    bool GetSelectedKey(cKWPersistResourceKey& out) override;
    void RefreshInstances() override;
    cIKWWin* GetWindow() override { return this; }

    // True when the command was handled.
    bool OnCommand(Uint32 commandId);
    const std::vector<sVYRResourceCategory>& GetCategories() const { return mCategories; }
    Uint32 GetCurrentCategory() const { return mCurrentCategory; }
    // The category window shown at the right, or null.
    cVYRWinExemplarEditor* GetShownWindow() const { return mpShownWindow; }

protected:
    ~cVYRWinResourceBrowser() override;

private:
    void _LoadCategories();
    bool _HasCurrentCategory() const { return mCurrentCategory < mCategories.size(); }
    // Refills the instance list and shows the row of the key, or the first row.
    void _FillInstances(const cKWPersistResourceKey* select);
    void _ShowKey(const cKWPersistResourceKey& key);
    void _AddNewResource();
    void _EndDialog(Sint32 result);
    cIKWWin* _AddLabel(const char* text, Sint32 x, Sint32 y, Uint32 id);

    bool mbReadOnly = false;
    bool mbShowDoneCancel = true;
    Uint32 mTypeFilter = 0;
    Uint32 mGroupFilter = 0;
    std::map<Uint32, Uint32> mComboToCategory;
    Uint32 mCurrentCategory = 0;
    Sint32 mDragOffsetX = 0;
    Sint32 mDragOffsetY = 0;
    std::vector<sVYRResourceCategory> mCategories;
    cVYRWinExemplarEditor* mpShownWindow = nullptr;
    cKWRefPtr<cIKWWinGrid> mInstanceGrid;
    // The keys of the instance rows; each row's data is its index here.
    std::vector<cKWPersistResourceKey> mRowKeys;
};

constexpr Uint32 kVYRResourceKeyEditorCID = 0x671e9725;

// The value editor of a resource key property: the browser, without "Done" and "Cancel", over
// the categories of the key's type and group; it stores the selected key. The value's words
// are type, group and instance.
class cVYRWinResourceKeyEditor final : public cVYRWinResourceBrowser,
                                       public cIVYRPropertyValueEditor
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWin::AddRef(); }
    Uint32 Release() override { return KWWin::Release(); }
    cIKWWin* GetWindow() override { return this; }

    void SetPropertyID(Uint32) override {}
    void GetPropertyID(Uint32& out) override { out = 0xffffffff; }
    void SetValue(const cKWVariant& value) override;
    void StoreValue(cKWVariant& out) override;
    void Reserved() override {}

private:
    ~cVYRWinResourceKeyEditor() override = default;

    cKWVariant mValue;
};
