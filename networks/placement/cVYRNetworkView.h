#pragma once

#include "audio/cISndEventService.h"
#include "networks/placement/VYRNetworkCellRecord.h"
#include "networks/placement/cIVYRNetworkView.h"
#include "networks/rules/NetworkTypeRules.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <vector>

class cIVYRNetworkPlacementTool;

// Drives one placement tool from the mouse: every cell the pointer reaches re-solves the drag as
// a preview, and button up builds it when it can be built and paid for.
class cVYRNetworkView : public cIVYRNetworkView
{
public:
    static constexpr Uint32 kPointerTextId = 0xe9c87f80;
    // How far the picked height may leave the height where the drag began.
    static constexpr Float32 kPickHeightLimit = 50.0f;
    static constexpr Uint32 kShiftKey = 0x10;

    cVYRNetworkView() = default;
    cVYRNetworkView(const cVYRNetworkView&) = delete;
    cVYRNetworkView& operator=(const cVYRNetworkView&) = delete;

    bool Init(cIVYRNetworkPlacementTool* tool, Uint32 networkType);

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
    Float32 mHeightOverride = -1.0f;
    Uint32 mNetworkType = 0;
    NetworkTuning mTuning;
};
