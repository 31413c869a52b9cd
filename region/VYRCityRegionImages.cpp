/*
 * Holds the arithmetic and pixel work for a city's region pictures and the loop that takes them
 * again after a lost focus. The rectangle, ring and triangle functions work on numbers alone;
 * averaging, bounding and cropping work on locked surfaces and unlock whatever they locked on
 * every path. GenerateCityImages drives a cIVYRCityImageCapture, listens for focus messages
 * through a watcher and calls itself for another attempt, with a file-wide nesting count to bound
 * the attempts. The capture object is registered separately and is not owned here.
 */
#include "region/VYRCityRegionImages.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWPixelArea.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{
// Picture width in pixels by size index; the depth below is how far the picture reaches under the
// middle of the view.
constexpr Sint32 kCityPictureWidth[3] = {128, 256, 512};
constexpr Sint32 kCityPictureDepth[3] = {32, 64, 128};
// Two triangles each: the split order shares the edge from corner 1 to 2, the plain order the edge
// from 0 to 3.
constexpr Uint16 kCellSplitIndices[6] = {0, 2, 1, 1, 2, 3};
constexpr Uint16 kCellPlainIndices[6] = {0, 2, 3, 0, 3, 1};

// Calls of GenerateCityImages running, the outermost included.
Sint32 gCityImagesNesting = 0;
// Held without ownership: whoever sets it must set null before the object goes.
cIVYRCityImageCapture* gCityImageCapture = nullptr;
} // namespace

Uint32 VYRCityImageSizeIndex(Sint32 cellsWide)
{
    return cellsWide == 64 ? 0 : (cellsWide == 128 ? 1 : 2);
}

void VYRGetCaptureRect(Sint32 viewWidth, Sint32 viewHeight, Uint32 sizeIndex, sVYRIntRect& out)
{
    // An index above 2 is treated as 2. In a 1024 by 768 view, index 0 gives left 512 - 64 - 1 =
    // 447, right 447 + 130 = 577 and bottom 384 + 32 = 416: the picture's width with one pixel to
    // spare on each side.
    const Uint32 s = std::min<Uint32>(sizeIndex, 2);
    out.left = viewWidth / 2 - kCityPictureWidth[s] / 2 - 1;
    out.top = 0;
    out.right = out.left + kCityPictureWidth[s] + 2;
    out.bottom = viewHeight / 2 + kCityPictureDepth[s];
}

Sint32 VYRCityEdgeRing(Sint32 x, Sint32 z, Sint32 cellsX, Sint32 cellsZ)
{
    // The distance to the nearest edge. In a city of 64 by 64, cell (62, 5) gives 64 - 1 - 62 = 1;
    // a cell outside the city gives a negative ring, which has the colour 0.
    return std::min({x, z, cellsX - 1 - x, cellsZ - 1 - z});
}

Uint32 VYRCityEdgeRingColour(Sint32 ring)
{
    return ring == 0 ? kVYREdgeRing0Colour : (ring == 1 ? kVYREdgeRing1Colour : 0);
}

const Uint16* VYRCellQuadIndices(bool alternateSplit)
{
    return alternateSplit ? kCellSplitIndices : kCellPlainIndices;
}

std::shared_ptr<cIKWPixelSurface> VYRAverageImages4(cIKWPixelSurface* const images[4],
                                                    const VYRImageMaker& makeImage)
{
    cKWPixelArea sources[4];
    // Counts the locks that succeeded. If the third image fails, locked is 2 and the last loop
    // unlocks only the first two.
    Uint32 locked = 0;
    for (; locked < 4; ++locked)
        if (!images[locked] || !images[locked]->Lock(kKWPixelLockRead, sources[locked]))
            break;
    std::shared_ptr<cIKWPixelSurface> result;
    cKWPixelArea to;
    // No image is made unless all four sources are locked, and one that cannot be created or
    // locked is dropped, so the caller gets null.
    if (locked == 4 && makeImage)
        result = makeImage();
    if (result && (!result->Create(sources[0].width, sources[0].height,
                                   cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) ||
                   !result->Lock(kKWPixelLockWrite, to)))
        result.reset();
    if (result)
    {
        for (Uint32 y = 0; y < to.height; ++y)
            for (Uint32 x = 0; x < to.width; ++x)
            {
                // Samples of another size read as 0 outside their area.
                Uint32 high = 0;
                Uint32 low = 0;
                for (const cKWPixelArea& source : sources)
                {
                    const Uint32 p = x < source.width && y < source.height ? source.GetPixel(x, y)
                                                                           : 0;
                    // The lowest two bits of every byte are summed apart, so no byte carries.
                    high += (p >> 2) & 0x003F3F3F;
                    // The high parts of four bytes sum to at most 252 and the low parts to 12, so
                    // both stay within their byte.
                    low += p & 0x00030303;
                }
                // Adding 2 before the shift rounds to nearest: bytes 1, 2, 2, 2 have the low sum
                // 7, and (7 + 2) >> 2 = 2. Four times 255 gives 252 + 3 = 255. The mask 07 removes
                // bits shifted down from the byte above.
                to.SetPixel(x, y, (high + (((low + 0x00020202) >> 2) & 0x00070707)) & 0x00FFFFFF);
            }
        result->Unlock(kKWPixelLockWrite);
    }
    for (Uint32 k = 0; k < locked; ++k)
        images[k]->Unlock(kKWPixelLockRead);
    return result;
}

bool VYRFindOpaqueBounds(cIKWPixelSurface& image, sVYRIntRect& out)
{
    // An image without a pixel bright enough returns true and leaves this empty rectangle, so true
    // alone does not mean that anything was found.
    out = sVYRIntRect();
    cKWPixelArea area;
    if (!image.Lock(kKWPixelLockWrite, area))
        return false;
    bool any = false;
    for (Uint32 y = 0; y < area.height; ++y)
        for (Uint32 x = 0; x < area.width; ++x)
        {
            const Uint32 p = area.GetPixel(x, y);
            // Skips a pixel whose three colour bytes are all below 4: 1, 2 and 0 OR to 3 and are
            // skipped. Its top byte stays as it was.
            if (((p | p >> 8 | p >> 16) & 0xFF) < 4)
                continue;
            area.SetPixel(x, y, p | 0xFF000000);
            const Sint32 sx = static_cast<Sint32>(x);
            const Sint32 sy = static_cast<Sint32>(y);
            // The first pixel starts the box; growing it from the empty rectangle would keep 0, 0
            // inside. Right and bottom are exclusive, so a lone pixel at (5, 7) gives 5, 7, 6, 8.
            if (!any)
                out = {sx, sy, sx + 1, sy + 1};
            out.left = std::min(out.left, sx);
            out.top = std::min(out.top, sy);
            out.right = std::max(out.right, sx + 1);
            out.bottom = std::max(out.bottom, sy + 1);
            any = true;
        }
    image.Unlock(kKWPixelLockWrite);
    return true;
}

std::shared_ptr<cIKWPixelSurface> VYRCropImage(const std::shared_ptr<cIKWPixelSurface>& image,
                                               const sVYRIntRect& rect,
                                               const VYRImageMaker& makeImage)
{
    cKWPixelArea from;
    if (!image || !image->Lock(kKWPixelLockRead, from))
        return nullptr;
    const bool whole = rect.left == 0 && rect.top == 0 &&
                       rect.right == static_cast<Sint32>(from.width) &&
                       rect.bottom == static_cast<Sint32>(from.height);
    // The caller then shares the surface with the original, so a change to one shows in the other.
    if (whole)
    {
        image->Unlock(kKWPixelLockRead);
        return image;
    }
    std::shared_ptr<cIKWPixelSurface> result;
    cKWPixelArea to;
    // A rectangle that is empty or reaches outside the image gives null; it is not clipped.
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.right > rect.left &&
                        rect.bottom > rect.top && rect.right <= static_cast<Sint32>(from.width) &&
                        rect.bottom <= static_cast<Sint32>(from.height);
    if (inside && makeImage)
        result = makeImage();
    if (result && (!result->Create(static_cast<Uint32>(rect.right - rect.left),
                                   static_cast<Uint32>(rect.bottom - rect.top), from.format) ||
                   !result->Lock(kKWPixelLockCopy, to)))
        result.reset();
    if (result)
    {
        for (Uint32 y = 0; y < to.height; ++y)
            for (Uint32 x = 0; x < to.width; ++x)
                to.SetPixel(x, y, from.GetPixel(x + static_cast<Uint32>(rect.left),
                                                y + static_cast<Uint32>(rect.top)));
        result->Unlock(kKWPixelLockCopy);
    }
    image->Unlock(kKWPixelLockRead);
    return result;
}

bool cVYRAppFocusWatcher::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYRAppFocusWatcherIID)
        return false;
    *out = static_cast<cIKWMessageTarget*>(this);
    // The pointer handed out carries a reference that the caller must release.
    AddRef();
    return true;
}

bool cVYRAppFocusWatcher::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kMessageTypeAppGainLoseFocus)
        SetHasFocus(message->GetData(1) != 0);
    return true;
}

void cVYRAppFocusWatcher::SetHasFocus(bool hasFocus)
{
    // The loss is remembered: a focus regained later sets mbHasFocus but leaves mbFocusLost, so a
    // short loss during the capture still counts.
    mbHasFocus = hasFocus;
    if (!hasFocus)
        mbFocusLost = true;
}

bool GenerateCityImages(cIKWDBSegment* segment, cIVYRCityImageCapture& capture)
{
    // 1 in the outermost call, 2 and 3 in the repeats; each return goes past the decrement at the
    // end.
    ++gCityImagesNesting;
    cKWRefPtr<cVYRAppFocusWatcher> watcher(new cVYRAppFocusWatcher());
    // Only a focus lost while the pictures are taken is waited for: a game in the background
    // (or on a display without a window manager) from the start takes its pictures as they come,
    // and its save never waits for a focus it never had.
    const bool hadFocus = capture.IsAppForeground();
    watcher->SetHasFocus(hadFocus);
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (server)
        server->AddTarget(watcher.get(), kMessageTypeAppGainLoseFocus);
    bool result = capture.CaptureAndStorePictures(segment);
    if (!result)
    {
        KWLogError("Error: GenerateCityImages : The city's pictures could not be taken; the "
                   "default pictures are saved instead\n");
        // The call still answers false here, even when the default pictures are stored.
        capture.StoreDefaultPictures(segment);
    }
    // Looks at the window itself as well, to catch a loss that no message has reported to the
    // watcher.
    watcher->SetHasFocus(capture.IsAppForeground());
    // A capture that failed (no window, a driver that cannot read its frame back) is not waited
    // for: the default pictures are already stored, and a save on quitting must not hang on them.
    if (result && hadFocus && watcher->FocusLost())
    {
        const Uint64 start = capture.GetMilliseconds();
        bool focus = capture.IsAppForeground();
        // With a poll every 500 ms and a limit of 10000 ms this looks about twenty times before it
        // gives up.
        while (!focus && capture.GetMilliseconds() - start < kVYRFocusWaitMs)
        {
            capture.SleepMilliseconds(kVYRFocusPollMs);
            focus = capture.IsAppForeground();
        }
        // A third attempt that lost the focus too, or a focus that does not return, ends with the
        // default pictures. Otherwise the repeat runs with a new watcher, which has seen no loss
        // yet.
        if (!focus || gCityImagesNesting > 2)
            result = capture.StoreDefaultPictures(segment);
        else
            result = GenerateCityImages(segment, capture);
    }
    // The server must drop the watcher before the reference held here goes.
    if (server)
        server->RemoveTarget(watcher.get(), kMessageTypeAppGainLoseFocus);
    --gCityImagesNesting;
    return result;
}

cIVYRCityImageCapture* VYRGetCityImageCapture()
{
    return gCityImageCapture;
}

void VYRSetCityImageCapture(cIVYRCityImageCapture* capture)
{
    gCityImageCapture = capture;
}
