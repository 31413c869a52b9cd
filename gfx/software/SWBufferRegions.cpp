/*
 * Saves rectangles of the software frame's colour or depth plane into buffers owned by the driver,
 * copies them back later, and captures the colour plane into a bitmap. A region handle is its slot
 * number in regions plus one, which leaves 0 to mean failure. A region gets its pixel memory at
 * its first save, and restores read from that copy. Save, restore and capture all draw the queued
 * triangles first and then move rows through SWCopyRect. Restoring colour also rewrites the words
 * of the 16 by 16 pixel tiles it touches.
 */
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "gfx/software/SWBulk.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "util/cKWRefPtr.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr Uint32 kSWRegionGrowth = 16;
constexpr Uint32 kSWCaptureLockFlags = 0x8040;

// One serial per buffer ever made, so a restored tile never matches another buffer's.
Uint32 gSWRegionSerial = 0;

void SWCopyRect(Sint64 rowBytes, const Uint8* source, Uint8* destination, Sint64 destinationPitch,
                Sint64 sourcePitch, Sint64 rows)
{
    if (rowBytes <= 0 || rows <= 0)
        return;
    const SWBulkRoutines& bulk = SWGetBulkRoutines();
    // Without gaps between rows the rectangle is one run: 480 rows of 2560 bytes go as a single
    // copy of 1228800 bytes. Any other pitch on either side needs a copy per row.
    if (destinationPitch == rowBytes && sourcePitch == rowBytes)
        bulk.copyBytes(destination, source, std::size_t(rowBytes * rows));
    else
        for (Sint64 row = 0; row < rows; ++row)
            bulk.copyBytes(destination + row * destinationPitch, source + row * sourcePitch,
                           std::size_t(rowBytes));
    SWFinishBulk();
}

} // namespace

bool cKWGDriverSoftware::IsBufferRegionSupported()
{
    return true;
}

bool cKWGDriverSoftware::BufferRegionQueryA()
{
    return true;
}

bool cKWGDriverSoftware::BufferRegionQueryB()
{
    return true;
}

// A full table grows before the search, so a free slot is found as long as liveRegions equals the
// number of slots in use. Kind 0 is colour at 4 bytes a pixel, kind 1 depth at 2.
Uint32 cKWGDriverSoftware::CreateBufferRegion(Uint32 kind)
{
    if (kind > 1)
        return 0;
    if (liveRegions == regions.size())
        regions.resize(regions.size() + kSWRegionGrowth);
    for (std::size_t i = 0; i < regions.size(); ++i)
    {
        SWBufferRegion& region = regions[i];
        if (region.inUse)
            continue;
        region = SWBufferRegion();
        region.inUse = true;
        region.kind = static_cast<Sint32>(kind);
        region.serial = ++gSWRegionSerial;
        region.bytesPerPixel = kind == 0 ? 4 : 2;
        ++liveRegions;
        return static_cast<Uint32>(i + 1);
    }
    return 0;
}

bool cKWGDriverSoftware::IsBufferRegionValid(Uint32 handle)
{
    return handle >= 1 && handle <= regions.size() && regions[handle - 1].inUse;
}

void cKWGDriverSoftware::DeleteBufferRegion(Uint32 handle)
{
    if (!IsBufferRegionValid(handle))
        return;
    // Assigning an empty region releases the pixels and frees the slot. The next region to take
    // the slot gets the same handle number.
    regions[handle - 1] = SWBufferRegion();
    --liveRegions;
}

void cKWGDriverSoftware::FreeAllBufferRegions()
{
    // Deleting one by one brings liveRegions down to 0. If it stayed above 0 with an empty table,
    // CreateBufferRegion would neither grow the table nor find a slot.
    for (std::size_t i = 0; i < regions.size(); ++i)
        DeleteBufferRegion(static_cast<Uint32>(i + 1));
    regions.clear();
    regions.shrink_to_fit();
}

bool cKWGDriverSoftware::SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                          Sint32 height, Sint32 frameX, Sint32 frameY)
{
    if (!IsBufferRegionValid(handle) || !colourBase)
        return false;
    SWBufferRegion& region = regions[handle - 1];
    // Sums in 64 bits: a size near 2^31 must not wrap back inside the frame.
    const Sint64 w = width, h = height;
    if (x < 0 || y < 0 || frameX < 0 || frameY < 0 || w < 0 || h < 0 || x + w > frameWidth ||
        frameX + w > frameWidth || y + h > frameHeight || frameY + h > frameHeight)
        return false;
    // The region keeps the frame size of its first save, so after a change of frame size a
    // rectangle can fit the frame and still miss the buffer.
    if (!region.pixels.empty() && (x + w > region.width || y + h > region.height))
        return false;
    // Triangles still in the ring belong to the picture being saved, so they must reach the frame
    // before it is copied.
    _FlushTriangles();
    if (region.pixels.empty())
    {
        region.width = static_cast<Sint32>(frameWidth);
        region.height = static_cast<Sint32>(frameHeight);
        region.pitch = region.width * region.bytesPerPixel;
        region.pixels.assign(std::size_t(region.pitch) * region.height + 8, 0);
        region.saveCount = 0;
    }
    ++region.saveCount;
    const Uint8* base = region.kind == 0 ? colourBase : depthBase;
    const Sint64 pitch = region.kind == 0 ? colourPitch : depthPitch;
    const Sint64 bpp = region.bytesPerPixel;
    SWCopyRect(w * bpp, base + frameY * pitch + frameX * bpp,
               region.pixels.data() + y * Sint64(region.pitch) + x * bpp, region.pitch, pitch, h);
    return true;
}

bool cKWGDriverSoftware::RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                             Sint32 height, Sint32 frameX, Sint32 frameY)
{
    if (!IsBufferRegionValid(handle) || !colourBase)
        return false;
    SWBufferRegion& region = regions[handle - 1];
    const Sint64 w = width, h = height;
    // The frame rectangle is also measured from the region's origin, and must lie inside the saved
    // area just as the source rectangle does.
    const Sint64 fx = Sint64(frameX) - region.originX, fy = Sint64(frameY) - region.originY;
    if (frameX < 0 || frameY < 0 || w < 0 || h < 0 || frameX + w > frameWidth ||
        frameY + h > frameHeight || fx < 0 || fy < 0 || fx + w > region.width ||
        fy + h > region.height || x < 0 || y < 0 || x + w > region.width || y + h > region.height)
        return false;
    // Leaving here keeps the tile words intact. With w 0 and frameX 8, left and right would both
    // be 0 and tile column 0 would be rewritten although no pixel changed.
    if (w == 0 || h == 0)
        return true;
    // Queued triangles were issued before the restore; drawn later, they would cover the restored
    // pixels.
    _FlushTriangles();
    if (region.kind == 0)
    {
        // The word packs 4 bits of serial, 10 bits of each offset between frame and region, and 8
        // bits of save count. Serial 3, offsets 32 and 16 and save count 1 give 0x30801001.
        const Uint32 signature = (region.serial & 0xF) << 28 |
                                 (Uint32(frameX - x) & 0x3FF) << 18 |
                                 (Uint32(frameY - y) & 0x3FF) << 8 | (region.saveCount & 0xFF);
        const Sint64 left = frameX >> 4, right = (frameX + w - 1) >> 4;
        const Sint64 top = frameY >> 4, bottom = (frameY + h - 1) >> 4;
        auto word = [&](Sint64 column, Sint64 row) -> Uint32&
        { return tileWords[std::size_t(row * tilesPerRow + column)]; };
        for (Sint64 row = top; row <= bottom; ++row)
            for (Sint64 column = left; column <= right; ++column)
                word(column, row) = signature;
        // Partly covered tiles hold more than the saved image.
        for (Sint64 row = top; row <= bottom; ++row)
        {
            // With frameX 8 and w 40, tiles 0 to 2 are touched; tile 0 is reset because 8 is no
            // multiple of 16, while tile 2 keeps the signature because the rectangle ends at 48.
            if (frameX % 16)
                word(left, row) = 0;
            if ((frameX + w) % 16)
                word(right, row) = 0;
        }
        for (Sint64 column = left; column <= right; ++column)
        {
            if (frameY % 16)
                word(column, top) = 0;
            if ((frameY + h) % 16)
                word(column, bottom) = 0;
        }
    }
    Uint8* base = region.kind == 0 ? colourBase : depthBase;
    const Sint64 pitch = region.kind == 0 ? colourPitch : depthPitch;
    const Sint64 bpp = region.bytesPerPixel;
    SWCopyRect(w * bpp, region.pixels.data() + y * Sint64(region.pitch) + x * bpp,
               base + frameY * pitch + frameX * bpp, pitch, region.pitch, h);
    return true;
}

cIKWBitmap* cKWGDriverSoftware::CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                              cIKWBitmap* target)
{
    if (!colourBase)
        return nullptr;
    // The rectangle is cut to the frame: x -10 with width 100 leaves columns 0 to 89, and frame
    // column 0 lands in the bitmap's column 0.
    const Sint64 right = std::min<Sint64>(Sint64(x) + width, frameWidth);
    const Sint64 bottom = std::min<Sint64>(Sint64(y) + height, frameHeight);
    const Sint64 left = std::max(x, 0), top = std::max(y, 0);
    Sint64 w = std::max<Sint64>(right - left, 0), h = std::max<Sint64>(bottom - top, 0);
    _FlushTriangles();
    cKWRefPtr<cIKWBitmap> made;
    if (target && target->IsCreated())
    {
        if (target->GetBitsPerPixel() != 32)
            return nullptr;
        w = std::min<Sint64>(w, target->GetWidth());
        h = std::min<Sint64>(h, target->GetHeight());
    }
    if (!target)
    {
        cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
        cIKWBitmap* fresh = nullptr;
        if (!system || !system->CreateBitmap(&fresh) || !fresh)
            return nullptr;
        made.Attach(fresh);
        target = fresh;
    }
    // Only a surface made here is given up on failure; the caller's stays the caller's.
    if (!target->IsCreated() &&
        !target->Create(Uint32(w), Uint32(h), cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
        return nullptr;
    if (!target->Lock(kSWCaptureLockFlags))
        return nullptr;
    SWCopyRect(w * 4, colourBase + top * colourPitch + left * 4,
               static_cast<Uint8*>(target->GetBits()), target->GetPitch(), colourPitch, h);
    target->Unlock(kSWCaptureLockFlags);
    // Detach passes the reference to a bitmap made here to the caller; on the earlier failure
    // returns, made still holds it and releases it.
    return made ? made.Detach() : target;
}
