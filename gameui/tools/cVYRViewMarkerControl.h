#pragma once

#include "gameui/cVYRViewInputControl.h"

class cIVYRCitySituationManager;
class cIVYRDispatchManager;
class cVYRMarkerManager;

constexpr Uint32 kVYRViewMarkerControlID = 0xabec6cfe;

// The resident control that makes the markers over the city's objects clickable whatever tool
// is active: the marker under the pointer is highlighted, shown pressed while the left button
// is held on it, and a release over the same marker starts the situation its object offers.
class cVYRViewMarkerControl : public cVYRViewInputControl
{
public:
    // The marker states of the marker manager.
    static constexpr Uint8 kStateNormal = 1;
    static constexpr Uint8 kStatePressed = 2;
    static constexpr Uint8 kStateHovered = 3;
    static constexpr Uint32 kCursorId = 0x43401c71;

    cVYRViewMarkerControl();

    bool Init() override;
    bool Shutdown() override;
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    // A zoom, turn or move of the camera, or a new view filter, moves the markers on the
    // screen: hover and press are forgotten.
    bool DoControlMessage(cIKWMessage* message) override;

    Uint32 GetHoveredMarker() const { return mHovered; }
    Uint32 GetPressedMarker() const { return mPressed; }

protected:
    ~cVYRViewMarkerControl() override;

private:
    cVYRMarkerManager* _Markers() const;
    static bool _AtMarkerLevel();

    cKWRefPtr<cIVYRCitySituationManager> mpSituations;
    cKWRefPtr<cIVYRDispatchManager> mpDispatch;
    Uint32 mHovered = 0;
    Uint32 mPressed = 0;
};
