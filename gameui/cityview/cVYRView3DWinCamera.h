#pragma once

#include "gameui/cIVYRViewCamera.h"
#include "util/cKWRefCount.h"

class cVYRView3DWin;

// The city view's camera as the automata's follow camera, the path display and the tutorials
// drive it: the view's zoom, its camera control's target and velocity, its renderer's view
// transform and drawn layers, and the ground under a screen point as the view picks it. It
// lives as long as the view, which it does not hold.
class cVYRView3DWinCamera final : public cKWRefCountOf<cIVYRViewCamera>
{
public:
    explicit cVYRView3DWinCamera(cVYRView3DWin& view) : mView(view) { mbHeap = true; }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 GetZoomLevel() const override;
    void SetZoom(Uint32 level) override;
    void GetTarget(Float32 (&point)[3]) const override;
    void SetTarget(const Float32 (&point)[3]) override;
    void SetVelocity(const Float32 (&velocity)[3]) override;
    void GetScreenSize(Sint32& width, Sint32& height) const override;
    bool ProjectToScreen(const Float32 (&point)[3], Float32 (&screen)[2]) const override;
    bool GetGroundPoint(const Float32 (&screen)[2], Float32 (&point)[3]) const override;
    // The object is a render layer, drawn in the phase (first) at the order (second).
    bool AddDrawnObject(cIKWUnknown* object, Uint32 first, Uint32 second) override;
    bool RemoveDrawnObject(cIKWUnknown* object) override;

private:
    cVYRView3DWin& mView;
};
