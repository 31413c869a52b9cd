#pragma once

#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cPXString;

constexpr Uint32 kVYRPictureViewIID = 0x841471b9;

// The picture view's own interface: zoom, scroll and the picture it shows.
class cIVYRPictureView : public cIKWUnknown
{
public:
    // Clamped into the limits; the picture point under the window's centre stays there.
    virtual bool SetZoom(float zoom) = 0;
    virtual bool ZoomIn(float factor) = 0;
    // False, with nothing changed, for a factor below the minimum zoom.
    virtual bool ZoomOut(float factor) = 0;
    // The minimum is at least 0.25 and the maximum at most 256.
    virtual bool SetZoomLimits(float minimum, float maximum) = 0;
    // In pixels of the zoomed picture, clamped by the layout.
    virtual bool SetScroll(Sint32 x, Sint32 y) = 0;
    // A point of the picture at the window's centre (or as near as the edges allow); false for a
    // point outside the picture or a picture smaller than the window both ways.
    virtual bool CenterOn(Sint32 x, Sint32 y) = 0;
    virtual bool ClickAt(Sint32 x, Sint32 y) = 0;
    // The picture pixel under a window point; false outside the picture, the outputs still set.
    virtual bool WindowToImage(Sint32 x, Sint32 y, Sint32& px, Sint32& py) = 0;
    // +1 and -1 are one step of a thirty-second of the picture; other values are pixels.
    virtual bool Scroll(Sint32 dx, Sint32 dy) = 0;
    virtual bool SetScrollInterval(Uint32 milliseconds) = 0;
    // Without a reference.
    virtual bool GetImage(cIKWBitmap** out) = 0;
    virtual bool SetImage(cIKWBitmap* image) = 0;
    // False, leaving the view empty, when the file cannot be read.
    virtual bool LoadImageFile(const cPXString& path) = 0;
    virtual bool FreeMemory(void* block) = 0;
    virtual Uint32 GetImageWidth() = 0;
    virtual Uint32 GetImageHeight() = 0;
};
