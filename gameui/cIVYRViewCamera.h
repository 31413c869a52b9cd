#pragma once

#include "util/cIKWUnknown.h"

// The city view's camera, as the automata's follow camera drives it and the path display draws
// through it.
class cIVYRViewCamera : public cIKWUnknown
{
public:
    // 0 (farthest) to 5.
    virtual Uint32 GetZoomLevel() const = 0;
    virtual void SetZoom(Uint32 level) = 0;
    // The point the camera looks at.
    virtual void GetTarget(Float32 (&point)[3]) const = 0;
    // Each coordinate is kept within the camera's bounds.
    virtual void SetTarget(const Float32 (&point)[3]) = 0;
    // World units per second; a velocity that is not finite is refused.
    virtual void SetVelocity(const Float32 (&velocity)[3]) = 0;
    // In pixels.
    virtual void GetScreenSize(Sint32& width, Sint32& height) const = 0;
    // Where the world point falls on the screen; false when it cannot be projected.
    virtual bool ProjectToScreen(const Float32 (&point)[3], Float32 (&screen)[2]) const = 0;
    // The ground point under the screen point; false when there is none.
    virtual bool GetGroundPoint(const Float32 (&screen)[2], Float32 (&point)[3]) const = 0;
    // Objects drawn with the camera's frame, with their two draw values.
    virtual bool AddDrawnObject(cIKWUnknown* object, Uint32 first, Uint32 second) = 0;
    virtual bool RemoveDrawnObject(cIKWUnknown* object) = 0;
};
