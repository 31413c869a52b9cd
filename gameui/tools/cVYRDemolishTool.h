#pragma once

#include "gameui/cVYRViewInputControl.h"

#include <memory>

class cITRNCellOverlay;
class cIVYRBudgetSimulator;
class cIVYRCity;
class cIVYRDemolition;
class cIVYRLot;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYROccupantManager;
class cIVYRZoneDeveloper;
class cPXRectBitGrid;
class cVYRDemolishOccupantFilter;
class cVYRGridOverlay;

constexpr Uint32 kVYRDemolishToolID = 0x46ddb5f1;

// The bulldozer. Hovering shows what one click would take; a press and drag spans a rectangle
// of cells. The preview marks the cells, highlights the single target and shows the price; the
// release pays the price and hands the cells (or the one object) to the demolition service.
class cVYRDemolishTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kCursorId = 0xe1855adc;
    static constexpr Uint32 kSoundPress = 0xca5c328b;
    static constexpr Uint32 kSoundAreaChanged = 0x0a5c32ab;
    static constexpr Uint32 kSoundAreaRefused = 0xaa62c9d5;
    static constexpr Uint32 kSoundFree = 0x8a5ec5b8;
    static constexpr Uint32 kSoundRefused = 0x495a6d86;
    static constexpr Uint8 kTargetHighlight = 5;
    static constexpr Sint32 kNoCell = static_cast<Sint32>(0x80000000u);

    cVYRDemolishTool();

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    // Cancels a drag; the tool stays installed.
    void Deactivate() override;

    bool IsDragging() const { return mbDragging; }
    bool IsPossible() const { return mbPossible; }
    Sint64 GetCost() const { return mCost; }
    // Null while nothing is previewed.
    const cPXRectBitGrid* GetArea() const { return mpArea.get(); }
    cVYRGridOverlay* GetGridOverlay() const { return mpGridOverlay.get(); }
    cIVYROccupant* GetHighlighted() const { return mpHighlighted.get(); }

protected:
    ~cVYRDemolishTool() override;

private:
    struct sCell
    {
        Sint32 x = kNoCell;
        Sint32 z = kNoCell;
        bool operator==(const sCell&) const = default;
    };
    bool _PickCell(Sint32 x, Sint32 y, sCell& out) const;
    bool _PickTarget(Sint32 x, Sint32 y);
    void _UpdatePreview();
    void _BuildArea(const Sint32 (&rect)[4], cIVYROccupantFilter* viewFilter);
    // The single target of a click: the signpost, the lot's building or the network piece.
    void _HighlightTarget();
    void _EndHighlight();
    void _ClearPreview();
    // A lot whose building the view shows, or that has none, goes whole.
    static bool _LotCounts(cIVYRLot* lot, cIVYROccupantFilter* viewFilter);
    cITRNCellOverlay* _TerrainOverlay() const;

    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYRDemolition> mpDemolition;
    cKWRefPtr<cIVYRZoneDeveloper> mpLots;
    cKWRefPtr<cIVYROccupantManager> mpOccupants;
    cKWRefPtr<cVYRDemolishOccupantFilter> mpFilter;
    bool mbDragging = false;
    Sint32 mTarget[4] = {0, 0, 0, 0};
    sCell mStart;
    sCell mCurrent;
    std::unique_ptr<cPXRectBitGrid> mpArea;
    bool mbPossible = true;
    cKWRefPtr<cIVYROccupant> mpPicked;
    cKWRefPtr<cIVYROccupant> mpHighlighted;
    Uint8 mPreviousHighlight = 0;
    Sint64 mCost = 0;
    cKWRefPtr<cVYRGridOverlay> mpGridOverlay;
    bool mbPickedSignpost = false;
    Float32 mOkOutline[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    Float32 mRefusedOutline[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    Float32 mOkFill[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    Float32 mRefusedFill[4] = {1.0f, 0.0f, 0.0f, 0.5f};
};
