#pragma once

// Making a city's region-view pictures while it is saved: the camera is placed over the city and
// four sub-pixel samples are rendered and read back in two display settings, averaged, cut below
// the empty sky and stored. When the game lost the focus meanwhile another window may have covered
// the frames, so the pictures are taken again, three attempts in all.

#include "framework/cIKWMessageTarget.h"
#include "region/screen/VYRRegionTileImages.h"
#include "util/cKWRefCount.h"

#include <memory>

class cIKWDBSegment;
class cIKWPixelSurface;

constexpr Uint32 kVYRAppFocusWatcherIID = 0x452294A9;
// Ring 0 of a city's edge in the mask frames, and ring 1.
constexpr Uint32 kVYREdgeRing0Colour = 0xFFFFFFFF;
constexpr Uint32 kVYREdgeRing1Colour = 0xFF00FFFF;
// How long the focus is waited for, and how often it is looked at.
constexpr Uint32 kVYRFocusWaitMs = 10000;
constexpr Uint32 kVYRFocusPollMs = 500;

// 0 for a city 64 cells wide, 1 for 128, 2 otherwise.
Uint32 VYRCityImageSizeIndex(Sint32 cellsWide);
// The part of the rendered frame that is read back, as left, top, right and bottom.
void VYRGetCaptureRect(Sint32 viewWidth, Sint32 viewHeight, Uint32 sizeIndex, sVYRIntRect& out);
// The ring of a cell counted from the city's edge, and its colour word (0 when not drawn).
Sint32 VYRCityEdgeRing(Sint32 x, Sint32 z, Sint32 cellsX, Sint32 cellsZ);
Uint32 VYRCityEdgeRingColour(Sint32 ring);
// The two triangles of a cell's quad (corners 0 to 3) for the terrain's split of the cell.
const Uint16* VYRCellQuadIndices(bool alternateSplit);

// The rounded average of the colour bytes of four images of the first one's size; top byte 0.
std::shared_ptr<cIKWPixelSurface> VYRAverageImages4(cIKWPixelSurface* const images[4],
                                                    const VYRImageMaker& makeImage);
// Makes every pixel whose colour bytes OR to 4 or more opaque and bounds them.
bool VYRFindOpaqueBounds(cIKWPixelSurface& image, sVYRIntRect& out);
// The image itself when the rectangle is its whole area, else a copy of the rectangle.
std::shared_ptr<cIKWPixelSurface> VYRCropImage(const std::shared_ptr<cIKWPixelSurface>& image,
                                               const sVYRIntRect& rect,
                                               const VYRImageMaker& makeImage);

// Watches the application's focus for one picture-making call.
class cVYRAppFocusWatcher final : public cKWRefCountOf<cIKWMessageTarget>
{
public:
    cVYRAppFocusWatcher() { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override;
    bool DoMessage(cIKWMessage* message) override;
    // A focus state seen by looking at the foreground window.
    void SetHasFocus(bool hasFocus);

    bool HasFocus() const { return mbHasFocus; }
    bool FocusLost() const { return mbFocusLost; }

private:
    bool mbHasFocus = true;
    bool mbFocusLost = false;
};

// What the picture making needs of the running game.
class cIVYRCityImageCapture
{
public:
    // Places the camera, renders and reads the samples, stores the pictures and puts the view
    // back; false when any step failed.
    virtual bool CaptureAndStorePictures(cIKWDBSegment* segment) = 0;
    virtual bool StoreDefaultPictures(cIKWDBSegment* segment) = 0;
    virtual bool IsAppForeground() = 0;
    virtual Uint64 GetMilliseconds() = 0;
    virtual void SleepMilliseconds(Uint32 milliseconds) = 0;

protected:
    ~cIVYRCityImageCapture() = default;
};

bool GenerateCityImages(cIKWDBSegment* segment, cIVYRCityImageCapture& capture);

// The running city view's picture maker, without a reference; null while no view runs.
cIVYRCityImageCapture* VYRGetCityImageCapture();
void VYRSetCityImageCapture(cIVYRCityImageCapture* capture);
