#pragma once

#include "city/cIVYRLotConfiguration.h"
#include "editors/lots/cVYRLotExemplarLocation.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <utility>
#include <vector>

class cIKWBitmap;
class cIKWCursor;
class cIKWFont;
struct KWWinGridCell;
class cIKWWinBMP;
class cIKWWinText;
class cIVYRLotConfiguration;
class cIVYRLotConfigurationManager;
class cIVYRNetworkPlacementTool;
class cVYRWinLotConfigurationChooser;
struct cVYRLotObject;

// Window ids of the editor's layout.
constexpr Uint32 kVYRLotEditorLayoutGroup = 0x96a006b0;
constexpr Uint32 kVYRLotEditorLayoutInstance = 0x9234182;
constexpr Uint32 kVYRLotEditorWindowID = 0xc9235387;
constexpr Uint32 kVYRLotEditorPlanID = 0x692352b5;
constexpr Uint32 kVYRLotEditorReadoutID = 0x29235446;
constexpr Uint32 kVYRLotEditorFrameID = 0x6946da25;
// What the editor posts to itself to find and fill its children once the layout has made them.
constexpr Uint32 kVYRLotEditorSetupMsg = 0x920b687;
// The exemplars of lot configurations.
constexpr Uint32 kVYRLotExemplarType = 0x6534284a;
constexpr Uint32 kVYRLotExemplarGroup = 0xa8fbd372;

// The editing modes' cursors: resources of the cursor type in this group, by instance.
constexpr Uint32 kVYRLotEditorCursorGroup = 0x46a006b0;
constexpr Uint32 kVYRLotEditorCursors[7] = {0x4a5cdc3f, 0x4a5cdc3a, 0x4a5cdc3c, 0x4a5cdc3e,
                                            0x4a5cdc40, 0x4a5cdc3d, 0x4a5cdc3b};

// The row order of the lot texture list: the ids' fourth hexadecimal digit first, then the whole
// id; equal ids give -1.
Sint32 VYRCompareHexNames(Uint32 a, Uint32 b);
// Sorts the ids and keeps one of every run whose members lie less than 5 apart.
void VYRThinLotTextureIds(std::vector<Uint32>& ids);
// The occupant types that a lot object can place.
bool VYRIsLotObjectOccupantType(Uint32 type);

// Matches a pair of words against the pair it was made with.
struct sVYRKeyPairMatch
{
    Uint32 first = 0;
    Uint32 second = 0;
    bool operator()(const std::pair<Uint32, Uint32>& pair) const
    {
        return pair.first == first && pair.second == second;
    }
};

// Switches off what it switched on: while its flag is set, an object that still answers active
// is set inactive, and the flag is cleared; always true. The object is anything with IsActive
// and SetActive.
template <typename tObject>
struct sVYRDeactivateIfActive
{
    tObject* object = nullptr;
    bool active = false;
    bool operator()()
    {
        if (active)
        {
            if (object && object->IsActive())
                object->SetActive(false);
            active = false;
        }
        return true;
    }
};

// Runs the window modally inside the application's list of modal windows.
Sint32 VYRRunLotEditorModal(cIKWWin* window);

// The id after id among the candidates; the first after the last one and for an id that is not
// among them; 0 for none.
Uint32 VYRNextLotVariant(const std::vector<Uint32>& candidates, Uint32 id);

// The game's main view window, under which the lot editors build their windows and dialogs: the
// city view, or the window manager's root while there is none.
cIKWWin* VYRGetLotEditorsParent();
// The window the lot editors build their modal dialogs under: the window manager's root, so that
// a dialog is in front of every window, the lot choosers too.
cIKWWin* VYRGetLotDialogsParent();

// The developer window that edits one lot configuration: a plan of it in a bitmap child, and
// the lot itself built at the city's corner. A chooser opens it and keeps it in its set of open
// editors until it closes. It edits a loaded copy; saving writes the copy into the exemplar's
// folder file and has the city's manager read it again.
class cVYRWinLotConfigurationEditor : public KWWinGen, public cIKWWinMsgFilter
{
public:
    static constexpr Uint32 kSaveQuestion = 4;
    // Message box styles the editor passes on.
    static constexpr Uint32 kNotice = 0;
    static constexpr Uint32 kNoCanDo = 0x10000;

    cVYRWinLotConfigurationEditor();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return KWWinGen::AddRef(); }
    Uint32 Release() override { return KWWinGen::Release(); }
    bool DoWinMsg(const KWWinMsg& msg) override;
    bool Init() override;
    bool Shutdown() override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    // Every key is taken, also those that name no command.
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    // Points over the plan go to the plan handlers, others to the window's frame.
    bool OnMouseDownL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUpL(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseDownR(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;

    bool FilterWinMsg(cIKWWin* window, const KWWinMsg& msg) override;

    // Chooses a file and saves into it; copy keeps editing under the old key.
    virtual bool SaveLotConfigurationAs(bool copy, bool reportSuccess, bool reportFailure);
    // False while the editor stays open (the save question was cancelled or the save failed).
    virtual bool CloseEditor(bool askToSave, bool saveIfModified);
    // Has the manager write the copy into the exemplar of mSource's key in its segment.
    virtual bool WriteLotConfiguration();
    virtual bool NewLot();
    // A fresh copy of the key's configuration, checked against the city's data; mSource is
    // left to the caller.
    virtual bool LoadLotConfiguration(const cKWPersistResourceKey& key);
    virtual void GetLotTemplatesFolder(cIKWString& out);
    virtual void RebuildDisplayedLot();

    // A key of type 0 opens a new lot.
    bool OpenLotConfiguration(const cKWPersistResourceKey& key);
    // Saves under the current key, or asks for a file when there is none.
    bool Save(bool reportSuccess, bool reportFailure);
    // Points the city's camera at the displayed lot.
    void GoTo3DView();
    // Fits the plan to a lot of the size; modify marks the change.
    void SetLotSize(Uint32 sizeX, Uint32 sizeZ, bool modify);
    // Drops every building, prop and flora object wholly outside the lot; true when one went.
    bool RemoveItemsOutsideLot();
    void PrepareDisplayArea();
    void CycleLotCondition();
    // Shows the current building or plant's next family member in the displayed lot.
    void CycleItemVariant();
    // Asks for the displayed lot's slope in whole degrees and shapes the ground by it.
    void SetDisplaySlope();

    void UpdateTitle();
    void SetModified(bool modified);
    bool IsModified() const { return mModified; }
    // Through the window manager with the lot's name as caption; -1 when no box could be shown.
    Uint32 MessageBox(const char* text, Uint32 style);
    bool ShowHelp();
    void SetChooser(cVYRWinLotConfigurationChooser* chooser);
    // Switches to placing water (6) or terrain (7) constraints.
    void SetConstraintMode(Uint32 mode);
    void DrawPlan();
    void RefreshPlan();
    void RunFirstShowSetup();

    // Without references.
    const cVYRLotExemplarLocation& GetSource() const { return mSource; }
    cIVYRLotConfiguration* GetLotConfiguration() const { return mLotConfiguration.get(); }
    cIKWWinBMP* GetLotView() const { return mLotView.get(); }
    Float32 GetScale() const { return mScale; }
    Uint32 GetMode() const { return mMode; }
    // Sets the editing mode and shows its cursor at once.
    void SetMode(Uint32 mode);
    // The cursor of an editing mode, without a reference; null when it was not loaded.
    cIKWCursor* GetModeCursor(Uint32 mode) const;
    std::vector<Uint32>& GetPendingIds() { return mPendingIds; }
    Uint8 GetLotCondition() const { return mLotCondition; }
    Uint32 GetSlopeDegrees() const { return mSlopeDegrees; }
    void SetCurrentItem(cVYRLotObject* object);
    cVYRLotObject* GetCurrentItem() const { return mCurrentItem; }
    Sint32 GetCurrentItemIndex() const { return mCurrentItemIndex; }
    bool IsDragging() const { return mDragging; }
    Uint32 GetPreviewBuildingId() const { return mPreviewBuildingId; }

    // Plan pixels from the lot's corner to lot units.
    void PixelToLot(Sint32 x, Sint32 y, Float32& outX, Float32& outZ) const;
    // Edges included.
    bool DoesObjectTouchLot(const cVYRLotObject& object) const;
    bool IsObjectInsideLot(const cVYRLotObject& object) const;
    // At the first building, prop or flora that fails, asks whether to go on when ask is set.
    bool CheckObjectsInBounds(bool requireInside, bool ask);
    // Shifts the object 0.05 units inside the lot's edges: its rectangle, or its centre.
    void KeepObjectInsideLot(cVYRLotObject& object, bool byRectangle) const;
    void ToggleFence(const cVYRLotExtraEntry& segment);
    void DeleteLotObject(cVYRLotObject* object, bool ask);
    Uint32 GetLotFoundationId() const;

    // The item commands on a lot object.
    void PlaceItem(Sint32 x, Sint32 y);
    void ToggleFenceSegment(Sint32 x, Sint32 y);
    void SetLotFoundation(Uint32 id, bool set);
    void RotateItem(cVYRLotObject* object);
    void ToggleTextureMirroring(cVYRLotObject* object);
    void DuplicateItem(cVYRLotObject* object);
    void NudgeItem(cVYRLotObject* object, Uint32 key, Uint32 modifiers);
    void MoveItemTo(cVYRLotObject* object, Float32 x, Float32 z);
    // 100 + the object's index, 3 a cell border, 2 the slab edge, 1 the lot, 0 nothing.
    Sint32 HitTest(Sint32 x, Sint32 y, Uint32 modifiers, cVYRLotObject*& out);

    // The names the lists and questions show: a kind's name, capitalised in a label; a building
    // or prop by its name, "<Building>" or "<Prop>" when it has none; a family by its name in the
    // family names, else its members' names (at most eight, then ", ..."), "<Family>" for none;
    // a flora family by its name or "<Flora>".
    static void GetKindName(const cVYRLotObject& object, cIKWString& out, bool capitalise);
    void GetBuildingLabel(Uint32 id, cIKWString& out);
    void GetBuildingFamilyLabel(Uint32 familyId, cIKWString& out);
    void GetPropLabel(Uint32 id, cIKWString& out);
    void GetPropFamilyLabel(Uint32 familyId, cIKWString& out);
    void GetFloraFamilyLabel(Uint32 familyId, cIKWString& out);

    // The choosers append the confirmed ids to out; preselected rows show selected.
    bool ChooseBuildingsAndFamilies(std::vector<Uint32>& out,
                                    const std::vector<Uint32>* preselected);
    bool ChooseFlora(std::vector<Uint32>& out, const std::vector<Uint32>* preselected);
    bool ChooseProps(std::vector<Uint32>& out, const std::vector<Uint32>* preselected,
                     bool families, bool props);
    bool ChooseLotTextures(std::vector<Uint32>& out, const std::vector<Uint32>* preselected);
    void FillLotTextureList(std::vector<Uint32>& out);
    bool RunLotTextureDialog(std::vector<Uint32>& out, const std::vector<Uint32>* preselected,
                             Sint32 (*compare)(const KWWinGridCell*, const KWWinGridCell*));
    // An empty name becomes "<unnamed>"; true when confirmed.
    bool SetLotName();
    // The node's fourth id, its list grown to four.
    void SetConnectionPathId(cVYRLotObject* object);
    void SetRetainingWalls();
    // At a point of the plan.
    void ShowFenceMenu(Sint32 x, Sint32 y);
    // At a point of the editor window.
    void ShowSaveMenu(Sint32 x, Sint32 y);
    // The others at a point of the plan.
    virtual void ShowMainMenu(Sint32 x, Sint32 y);
    void ShowLotFoundationMenu(Sint32 x, Sint32 y);
    // The menu of the object's kind; terrain constraints have none.
    void ShowItemMenu(Sint32 x, Sint32 y, cVYRLotObject* object);
    bool ShowLotSizeDialog();
    // The lot's zones, wealths, purposes, road edges and numbers; true when confirmed.
    bool EditLotCompatibilities();
    // A null object chooses the lot's own foundation.
    bool ChooseFoundation(Uint32 currentId, cVYRLotObject* object);
    // The mode commands: nothing in their own mode; a cancelled chooser keeps the mode.
    void BeginPlacingBuildings();
    void BeginPlacingFlora();
    void BeginPlacingProps(bool families, bool props);
    void BeginPlacingLotTextures();
    // Placing network nodes (4) and editing fences (8).
    void BeginPlacingNetworkNodes();
    void BeginEditingFences();
    const std::vector<Uint32>& GetTextureIds() const { return mTextureIds; }

    // Plan pixels.
    bool OnPlanLeftButtonDown(Sint32 x, Sint32 y, Uint32 modifiers);
    bool OnPlanRightButtonDown(Sint32 x, Sint32 y, Uint32 modifiers);
    bool OnPlanMouseMove(Sint32 x, Sint32 y, Uint32 modifiers);

protected:
    ~cVYRWinLotConfigurationEditor() override;
    // Whether what is edited is one of the city's lot configurations, which its manager reads
    // again once saved; an editor of another kind of record keeps the manager out of it.
    virtual bool IsCityLotConfiguration() const { return true; }
    cIVYRNetworkPlacementTool* GetRoadTool() const { return mRoadTool.get(); }

    bool _IsKeyDown(Uint32 key);
    // Save's own reports off, its failure report on: what closing does.
    bool _SaveForClose();
    void _EndDrag();
    // The window point in the plan's pixels; false outside the plan.
    bool _ToPlan(Sint32& x, Sint32& y);
    // Runs a two-column grid chooser of (id, label) rows.
    bool _RunGridChooser(Uint32 instance, Uint32 windowId, Uint32 gridId,
                         const std::vector<std::pair<Uint32, cPXString>>& rows,
                         const std::vector<Uint32>* preselected, std::vector<Uint32>& out);
    // Builds a dialog of the editors' layout group under the game's main view.
    cIKWWin* _MakeDialog(Uint32 instance, Uint32 windowId);
    // Runs it modally and gives the focus back; the ending button.
    Sint32 _RunDialog(cIKWWin* dialog, bool filter);
    void _EndDialog(cIKWWin* dialog);
    // The lot object at the index, or null.
    cVYRLotObject* _ObjectAt(Sint32 index) const;
    Sint32 _IndexOf(const cVYRLotObject* object) const;
    void _ItemChanged(bool redraw);
    // The chosen row at a point of the editor window, or -1 for none or a separator; the
    // focus comes back to the editor.
    Sint32 _ShowMenu(Sint32 x, Sint32 y, const std::vector<cPXString>& rows);
    Sint32 _ShowPlanMenu(Sint32 x, Sint32 y, const std::vector<cPXString>& rows);
    // Row 0 of the building, prop and flora menus, and of the lot texture menu.
    void _ChangeFamily(Sint32 index);
    void _ChangeTextures(Sint32 index);
    void _ItemMenuDelete(cVYRLotObject* object);
    void _ShowNetworkNodeMenu(Sint32 x, Sint32 y, Sint32 index);

private:
    bool mModified = false;
    cKWRefPtr<cIKWFont> mFont;
    cKWRefPtr<cIKWWinBMP> mLotView;
    cKWRefPtr<cIKWWinText> mReadout;
    // In the order of their instances in kVYRLotEditorCursors.
    cKWRefPtr<cIKWCursor> mCursors[7];
    cKWRefPtr<cVYRWinLotConfigurationChooser> mChooser;
    cKWRefPtr<cIVYRLotConfigurationManager> mLotConfigurationManager;
    cVYRLotExemplarLocation mSource;
    cKWRefPtr<cIVYRLotConfiguration> mLotConfiguration;
    cKWRefPtr<cIVYRNetworkPlacementTool> mRoadTool;
    Uint32 mMode = 0;
    std::vector<Uint32> mPendingIds;
    Float32 mScale = 1.0f;
    cVYRLotObject* mCurrentItem = nullptr;
    Sint32 mCurrentItemIndex = 0;
    Uint8 mLotCondition = 0;
    Uint32 mSlopeDegrees = 0;
    Uint32 mPreviewBuildingId = 0;
    std::vector<Uint32> mTextureIds;
    std::vector<cKWRefPtr<cIKWBitmap>> mTextureImages;
    bool mDragging = false;
    Float32 mGrabOffsetX = 0.0f;
    Float32 mGrabOffsetZ = 0.0f;
};
