#pragma once

#include "city/cIVYRLot.h"
#include "gameui/cVYRViewInputControl.h"
#include "util/cPXString.h"

#include <memory>

class cITRNCellOverlay;
class cIVYREffect;
class cIVYRZoneDeveloper;
class cIVYRZoneDeveloperControl;
class cIVYRZoneManager;
class cPXRectBitGrid;

constexpr Uint32 kVYRZoningToolID = 0xa766c101;

// Zones land, or with kind 0 takes zoning away. A press on a cell and a drag span a rectangle
// that is priced and previewed on every cell change; holding the pointer still on the press
// cell for a while floods the neighbouring cells that can take the zone instead. The release
// hands the rectangle, or the flooded region, to the zone manager.
class cVYRZoningTool : public cVYRViewInputControl
{
public:
    static constexpr Uint32 kToolTipId = 0xa9c87cf4;
    static constexpr Uint32 kTextGroup = 0x0a419226;
    static constexpr Uint32 kTouchedFormat = 0xca711a5e;
    static constexpr Float32 kFloodDelayMs = 750.0f;
    static constexpr Sint32 kFloodReach = 8;
    static constexpr Uint32 kTickBands = 0xc0;

    // Zone kinds 0 to 15; a larger kind is kept to 15.
    explicit cVYRZoningTool(Uint32 zoneKind);

    bool Init() override;
    bool Shutdown() override;
    bool OnKeyDown(Uint32 key, Uint32 flags) override;
    bool OnKeyUp(Uint32 key, Uint32 flags) override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    // Cancels a drag; the tool stays installed.
    void Deactivate() override;
    bool DoControlMessage(cIKWMessage* message) override;

    // The cursor and sounds of a zone kind; 0 for none.
    static Uint32 CursorForKind(Uint32 kind);
    static Uint32 PressSound(Uint32 kind);
    static Uint32 AcceptedSound(Uint32 kind);
    static Uint32 RefusedSound(Uint32 kind);
    static Uint32 ReleaseSound(Uint32 kind);

    Uint32 GetZoneKind() const { return mKind; }
    bool IsDragging() const { return mbDragging; }
    // Null while the rectangle is not replaced by a flooded region.
    const cPXRectBitGrid* GetFillRegion() const { return mpFill.get(); }
    const cPXString& GetToolTipText() const { return mToolTip; }
    Uint32 GetAffectedLotCount() const { return static_cast<Uint32>(mAffected.size()); }
    Float32 GetHoverTime() const { return mHoverMs; }

    // The flooded region around the start cell, or null when the start cell cannot take it.
    std::unique_ptr<cPXRectBitGrid> FloodFill(Sint32 startX, Sint32 startZ);
    // Prices the rectangle or the flooded region and shows the outcome; whether it is accepted.
    bool Evaluate();

protected:
    ~cVYRZoningTool() override;

private:
    struct sCell
    {
        Sint32 x = 0;
        Sint32 z = 0;
    };
    void _SetPlacementOptions(Uint32 flags);
    bool _PickCell(Sint32 x, Sint32 y, Float32 (&point)[3], sCell& cell) const;
    void _UpdateHover();
    bool _IsFillCandidate(Sint32 x, Sint32 z, Sint32 startX, Sint32 startZ,
                          const std::vector<sCell>& listed);
    bool _Apply(cPXRectBitGrid& region, bool strict, bool skipSizeCheck);
    void _ClearPreview();
    void _ShowToolTip(const cPXString& text);
    void _HideToolTip();
    void _ShowLocalGrid(bool show);
    bool _GridShown() const;
    void _EndTicks(Uint32 bands);

    cKWRefPtr<cITRNCellOverlay> mpTerrainOverlay;
    cKWRefPtr<cIVYRZoneManager> mpZones;
    cKWRefPtr<cIVYRZoneDeveloper> mpRating;
    cKWRefPtr<cIVYRZoneDeveloperControl> mpDeveloper;
    Uint32 mKind;
    bool mbDragging = false;
    sCell mStart;
    sCell mEnd;
    Float32 mHoverMs = 0.0f;
    std::unique_ptr<cPXRectBitGrid> mpFill;
    Sint32 mRect[4] = {0, 0, 0, 0};
    // Positive and finite: the picks divide by it.
    Float32 mCellSize = 16.0f;
    cPXString mToolTip;
    cVYRLotRefList mAffected;
    cKWRefPtr<cIVYREffect> mpLocalGrid;
    cKWRefPtr<cIVYREffect> mpTileOutline;
    bool mbSavedOverlayFlag = true;
    bool mbTicking = false;
};
