#pragma once

#include "audio/cISndEventService.h"
#include "framework/cIKWMessageTarget.h"
#include "networks/placement/VYRNetworkCellRecord.h"
#include "networks/placement/cIVYRNetworkView.h"
#include "networks/rules/NetworkTypeRules.h"
#include "ui/window/cIKWWinGen.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIKWWin;
class cIVYRNetworkPlacementTool;

// Drives one placement tool from the mouse: every cell the pointer reaches re-solves the drag as
// a preview, and button up builds it when it can be built and paid for. Where the tool offers
// bridges for the drag, button up opens the bridge chooser instead, in which the player picks a
// bridge and its height, then builds or cancels; the chooser reports to the view's window
// handler, and a height change is solved again at the next animation tick.
class cVYRNetworkView : public cIVYRNetworkView, public cIKWWinGenHandler, public cIKWMessageTarget
{
public:
    static constexpr Uint32 kPointerTextId = 0xe9c87f80;
    // How far the picked height may leave the height where the drag began.
    static constexpr Float32 kPickHeightLimit = 50.0f;
    static constexpr Uint32 kShiftKey = 0x10;

    // The chooser's layouts and controls.
    static constexpr Uint32 kChooserLayout = 0xebd0d36c;
    static constexpr Uint32 kChooserEntryLayout = 0xebd0d36d;
    static constexpr Uint32 kChooserWindowID = 0x0c525b9e;
    static constexpr Uint32 kChooserEntryWindowID = 0xa0000;
    static constexpr Uint32 kChooserListFrameID = 0x1000;
    static constexpr Uint32 kChooserListID = 0x1001;
    static constexpr Uint32 kChooserBuildID = 0x2000;
    static constexpr Uint32 kChooserCancelID = 0x2001;
    static constexpr Uint32 kChooserHeightID = 0x3000;
    static constexpr Uint32 kChooserScrollID = 0x3001;
    static constexpr Uint32 kChooserNameID = 0x3002;
    static constexpr Uint32 kChooserCostID = 0x3003;
    static constexpr Uint32 kChooserHeightLabelID = 0x3004;
    static constexpr Uint32 kChooserClearsID = 0x4000;
    static constexpr Uint32 kChooserTooLowID = 0x4001;
    static constexpr Uint32 kChooserEntryButtonID = 0xa0002;
    static constexpr Uint32 kChooserEntryTextID = 0xa0003;
    // Entry i's button takes this id plus i.
    static constexpr Uint32 kChooserFirstChoiceID = 0xa1000;
    // How far above the water a deck must stand to clear it.
    static constexpr Float32 kChooserWaterClearance = 30.0f;

    struct sChoice
    {
        Uint32 entry = 0;
        Float32 baseHeight = 0.0f;
    };

    cVYRNetworkView() = default;
    cVYRNetworkView(const cVYRNetworkView&) = delete;
    cVYRNetworkView& operator=(const cVYRNetworkView&) = delete;

    bool Init(cIVYRNetworkPlacementTool* tool, Uint32 networkType);

    // 1 and the view's id give the view; the window handler and the message target answer
    // their own ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Shutdown() override;
    Uint32 GetRuleWord2() const override;
    Uint32 GetRuleWord5() const override;
    void GetExtents(Uint32& a, Uint32& b) const override;
    void Activate() override;
    void Deactivate() override;
    bool OnMouseDown(Sint32 screenX, Sint32 screenY, Uint32 flags) override;
    bool OnMouseUp(Sint32 screenX, Sint32 screenY, Uint32 flags) override;
    bool OnMouseMove(Sint32 screenX, Sint32 screenY, Uint32 flags) override;
    void Cancel() override;
    bool IsDragging() const override { return mbDragging; }
    Uint32 GetRuleWord6() const override;
    Sint32 GetDragDirection() const override;
    void SetView(cIVYRView3DWin* view) override;

    // Builds the drag when the city can pay for it.
    void Commit();

    // The bridge chooser: one entry of the list; a command of the chooser (build, cancel or an
    // entry's button); the water indicators and the build button after a solve.
    void AddChoice(const cIKWString& name, Sint64 cost, Uint32 entry, Float32 height);
    void SelectChoice(Uint32 controlId);
    void UpdateChooser(bool ok);
    // The chooser's notifications: its commands, the height slider and the list's scroll bar.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }
    // The animation tick solves a changed height again.
    bool DoMessage(cIKWMessage* message) override;

    cIKWWinGen* GetChooser() const { return mpChooser; }
    const std::vector<sChoice>& GetChoices() const { return mChoices; }
    Sint32 GetPieceOverride() const { return mPieceOverride; }
    Float32 GetHeightOffset() const { return mHeightOffset; }
    Float32 GetHeightOverride() const { return mHeightOverride; }
    const std::vector<VYRNetworkCell>& GetDragPoints() const { return mDragPoints; }
    const cPXString& GetFailureText() const { return mFailureText; }
    bool GetAllowDiagonal() const { return mbAllowDiagonal; }

protected:
    ~cVYRNetworkView();
    // Shift held at button down keeps the whole drag straight.
    virtual bool IsStraightDragKeyDown() const;

private:
    bool _PickCell(Sint32 screenX, Sint32 screenY, VYRNetworkCell& cell, Float32& height,
                   bool limit, Float32 fallbackHeight, Float32 minHeight, Float32 maxHeight);
    bool _Resolve(bool showFeedback);
    bool _UpdatePreview();
    void _SolveDrag(bool commit, bool allowExtension);
    void _PlaySound(Uint32 soundId);
    void _OpenChooser(std::vector<Uint32> entries);
    void _CloseChooser();
    cIKWWin* _ChooserControl(Uint32 id) const;
    void _SetChooserText(Uint32 id, const cIKWString& text, bool red = false) const;

    Uint32 mRefCount = 0;
    cKWRefPtr<cIVYRNetworkPlacementTool> mpTool;
    cKWRefPtr<cISndEventService> mpSoundSystem;
    cIVYRView3DWin* mpView = nullptr;
    bool mbInitialized = false;
    bool mbDragging = false;
    bool mbButtonDown = false;
    bool mbAutoAnchor = false;
    bool mbAllowDiagonal = true;
    Float32 mStartHeight = 0.0f;
    Float32 mPointerHeight = 0.0f;
    VYRNetworkCell mCurrentCell = {-1, -1};
    VYRNetworkCell mStartCell;
    std::vector<VYRNetworkCell> mDragPoints;
    cPXString mFailureText;
    Sint32 mPieceOverride = -1;
    Float32 mBaseHeight = 0.0f;
    Float32 mHeightOffset = 0.0f;
    Float32 mHeightOverride = -1.0f;
    bool mbPreviewPending = false;
    bool mbFixedBridgeHeight = false;
    std::vector<sChoice> mChoices;
    Uint32 mNetworkType = 0;
    NetworkTuning mTuning;
    cKWRefPtr<cIKWWinGen> mpChooser;
    bool mbTickTarget = false;
};
