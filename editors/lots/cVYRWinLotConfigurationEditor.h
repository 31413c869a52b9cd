#pragma once

#include "editors/lots/cVYRLotExemplarLocation.h"
#include "ui/window/KWWinGen.h"
#include "ui/window/cIKWWinMsgFilter.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWFont;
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

// The game's main view window, under which the lot editors build their windows and dialogs: the
// city view, or the window manager's root while there is none.
cIKWWin* VYRGetLotEditorsParent();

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
    std::vector<Uint32>& GetPendingIds() { return mPendingIds; }
    Uint8 GetLotCondition() const { return mLotCondition; }
    Uint32 GetSlopeDegrees() const { return mSlopeDegrees; }
    void SetCurrentItem(cVYRLotObject* object);

protected:
    ~cVYRWinLotConfigurationEditor() override;

private:
    bool _IsKeyDown(Uint32 key);
    // Save's own reports off, its failure report on: what closing does.
    bool _SaveForClose();

    bool mModified = false;
    cKWRefPtr<cIKWFont> mFont;
    cKWRefPtr<cIKWWinBMP> mLotView;
    cKWRefPtr<cIKWWinText> mReadout;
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
};
