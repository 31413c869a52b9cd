#pragma once

#include "util/cIKWUnknown.h"

struct GDriverDisplayMode;
struct sPXRect;
struct sPXWindow;

constexpr Uint32 kKWSoftPresenterIID = 0xEA9DAB44;

// Pixel memory of a presenter as Lock hands it out: the top row's first pixel and the signed
// distance from a row to the row below it.
struct KWSoftSurfaceLock
{
    Uint8* bits = nullptr;
    Sint32 pitch = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint32 bitsPerPixel = 0;
    Uint32 redMask = 0;
    Uint32 greenMask = 0;
    Uint32 blueMask = 0;
    Uint32 alphaMask = 0;
};

// Create's results.
constexpr Uint32 kKWSoftPresenterCreated = 0;
constexpr Uint32 kKWSoftPresenterTryLater = 1;
constexpr Uint32 kKWSoftPresenterCannotServe = 2;

// The rectangle Present is given, its far edges held inside 32 bits so that a huge size cannot
// wrap round.
sPXRect KWSoftPresenterRect(Sint32 x, Sint32 y, Sint32 width, Sint32 height);

// Where the software driver's frames are shown: lists the display modes, makes the surfaces
// for a mode (switching the screen in full screen) and brings rectangles of them to the window.
class cIKWSoftPresenter : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual void DisableFlipping() = 0;
    virtual bool EnumerateModes() = 0;
    virtual Uint32 GetModeCount() const = 0;
    // The caller keeps index below GetModeCount.
    virtual void GetMode(Uint32 index, GDriverDisplayMode* out) const = 0;
    // The display object of a presenter that draws through one; null for the window surface.
    virtual void* GetDirectDraw() const = 0;
    virtual Uint32 Create(sPXWindow* window, Uint32 width, Uint32 height, Uint32 bitsPerPixel,
                          bool fullScreen) = 0;
    virtual void Destroy() = 0;
    virtual bool IsCreated() const = 0;
    virtual bool IsFlipping() const = 0;
    virtual Uint32 GetBufferCount() const = 0;
    virtual bool Lock(KWSoftSurfaceLock* out) = 0;
    virtual void Unlock() = 0;
    virtual bool RealizePalette(bool background) = 0;
    virtual bool Restore() = 0;
    virtual bool Present(Sint32 x, Sint32 y, Sint32 width, Sint32 height) = 0;
    virtual bool PresentAll() = 0;
};
