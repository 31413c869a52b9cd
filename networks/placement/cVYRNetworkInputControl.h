#pragma once

#include "gameui/cVYRViewInputControl.h"

#include <string>

class cITRNCellOverlay;
class cIVYREffect;

// What the network tools' input controls share: the cell under the mouse, snapped to its centre,
// the outline effect marking it and the control's own cell overlay.
class cVYRNetworkInputControl : public cVYRViewInputControl
{
public:
    static constexpr const char* kOutlineEffectName = "local_tile_outline";
    // A point counts as moved from this distance on.
    static constexpr Float32 kMoveEpsilon = 0.0001f;

    cIVYREffect* GetOutlineEffect() const { return mpOutline.get(); }
    const Float32 (&GetLastPoint() const)[3] { return mLastPoint; }

protected:
    cVYRNetworkInputControl();
    ~cVYRNetworkInputControl() override;

    // The terrain point under the screen position, its x and z moved to the middle of the cell;
    // false without one. moved tells whether it differs from the last point, which it becomes.
    bool Snap(Sint32 x, Sint32 y, Float32 (&point)[3], bool& moved);
    // After the base Init: the cell size, the terrain's overlay object, the control's overlay
    // and the outline effect.
    void InitNetworkInput();
    void ShutdownNetworkInput();
    // The control's overlay at the point, unless the terrain asks to keep it hidden.
    void ShowOverlayAt(const Float32 (&point)[3]);
    // The outline at the point, scaled; started unless running.
    void PlaceOutline(const Float32 (&point)[3], Float32 scale);
    void StartOutline();
    void StopOutline();
    // Takes the control's tooltip and the cost display off the view.
    void ClearTooltip(Uint32 tooltipId);
    // The effect of the name from the city's effects manager; null without one.
    static cKWRefPtr<cIVYREffect> CreateEffect(const std::string& name);

    Float32 mCellSize = 16.0f;
    Float32 mLastPoint[3] = {-1.0f, -1.0f, -1.0f};

private:
    cKWRefPtr<cITRNCellOverlay> mpTerrainOverlay;
    cKWRefPtr<cIVYREffect> mpOutline;
};
