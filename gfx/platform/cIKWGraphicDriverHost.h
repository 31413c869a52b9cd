#pragma once

#include "util/KWRect.h"
#include "util/cIKWUnknown.h"

class cIKWBitmap;
class cIKWGDriver;
class cIKWString;
struct KWDisplayMode;

constexpr Uint32 kKWGraphicDriverHostIID = 0xc47b747c;

// The display's pixel layout: the flags word holds the display's bits per pixel in bits 0 to 5,
// then the alpha, red, green and blue masks.
struct KWDisplayPixelLayout
{
    Uint32 flags = 0;
    Uint32 masks[4] = {};
    Uint32 reserved[3] = {};
};

// The graphics system's second face, towards the graphics drivers: the current driver, the
// drivers it could open, and the display modes they offer.
class cIKWGraphicDriverHost : public cIKWUnknown
{
public:
    // The active driver; no reference added.
    virtual cIKWGDriver* GetDriver() = 0;
    virtual Uint32 GetDriverCount() = 0;
    // In ascending order of class id; null past the last.
    virtual cIKWGDriver* GetDriverAt(Uint32 index) = 0;
    virtual cIKWGDriver* FindDriver(Uint32 classId) = 0;
    // The canvas window belongs to the current driver: it is closed with the old driver and
    // opened again through the new one.
    virtual void SetDriver(cIKWGDriver* driver) = 0;
    // The wanted driver, when set before start-up.
    virtual void SetDriverID(Uint32 classId) = 0;
    // The driver configuration file.
    virtual void SetConfigPath(const cIKWString& path) = 0;
    // Whether the current driver offers the mode at the full-screen setting; a class id other
    // than 0 must name a driver that could be opened.
    virtual bool HasMode(const KWDisplayMode* mode, Uint32 classId) = 0;
    // Lowers the mode step by step (depth to 16 bits, then the next smaller standard size) until
    // the current driver offers it; the mode holds the size found, and is left as it was when
    // none is.
    virtual bool FindFallbackMode(KWDisplayMode* mode, Uint32 classId) = 0;
    virtual void Set2DRenderState() = 0;
    virtual bool DrawBitmap(cIKWBitmap* bitmap, const KWRect* source,
                            const KWRect* destination) = 0;
    // Before start-up only: 2D drawing does not go into the display bitmap.
    virtual void DisableDisplayBitmap() = 0;
    virtual void GetDisplayPixelLayout(KWDisplayPixelLayout& out) = 0;
    // The next frame is presented.
    virtual void MarkScreenDirty() = 0;
    virtual void Reserved17(Uint32 value) = 0;
    // Bitmaps drawn through the driver test alpha against the reference, and blend unless only
    // tested.
    virtual void SetAlphaMode(bool alphaTestOnly, float reference) = 0;
    virtual bool IsBlendingEnabled() = 0;
    virtual float GetAlphaReference() = 0;
    virtual void HideSystemCursor(bool hide) = 0;
    // Handed to the driver when the canvas creates its window.
    virtual void SetModeFlag(bool flag) = 0;
    virtual bool GetModeFlag() = 0;
};
