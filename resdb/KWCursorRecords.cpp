/*
 * Reads the first picture of a Windows cursor or icon record and turns it into mask planes or a
 * painted surface. KWReadCursorRecord must come first: it fills a cKWCursorPicture, and the other
 * two functions work from that alone, without the record. The masks are kept in their stored
 * order, bottom row first, so both users turn the rows over themselves.
 */
#include "resdb/KWCursorRecords.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPixelSurface.h"

#include <cstring>

namespace
{

constexpr Uint32 kRowBytes = 4;

// The 32 pixels of a stored mask row, leftmost first in the top bit.
Uint32 _MaskRow(const Uint8* row)
{
    return Uint32(row[0]) << 24 | Uint32(row[1]) << 16 | Uint32(row[2]) << 8 | row[3];
}

} // namespace

bool KWReadCursorRecord(cIKWDBTypedRecord& record, cKWCursorPicture& picture)
{
    picture = cKWCursorPicture();
    Uint16 reserved = 1, count = 0;
    Uint8 width = 0, height = 0, colors = 0;
    if (!record.ReadUint16(&reserved) || !record.ReadUint16(&picture.kind) ||
        !record.ReadUint16(&count) || reserved != 0 ||
        (picture.kind != kKWCursorKindIcon && picture.kind != kKWCursorKindCursor) || count == 0)
        return false;
    if (!record.ReadUint8(&width) || !record.ReadUint8(&height) || !record.ReadUint8(&colors) ||
        !record.SeekRelative(1))
        return false;
    Uint16 hotX = 0, hotY = 0;
    // A cursor entry keeps its hot spot in the four bytes where an icon entry has its planes and
    // bit count, so icons step over them.
    if (picture.kind == kKWCursorKindCursor ? !record.ReadUint16(&hotX) || !record.ReadUint16(&hotY)
                                            : !record.SeekRelative(4))
        return false;
    picture.width = width;
    picture.height = height;
    picture.colors = colors;
    // A hot spot on the far edge is as outside the picture as one beyond it.
    picture.hotX = hotX < width ? hotX : 0;
    picture.hotY = hotY < height ? hotY : 0;
    Uint32 dataSize = 0, dataOffset = 0;
    // Whatever the count says, only the first entry is used. Its offset counts from the start of
    // the record.
    if (!record.ReadUint32(&dataSize) || !record.ReadUint32(&dataOffset) ||
        !record.Seek(dataOffset))
        return false;
    // Still a success: the size and hot spot are valid, and hasMasks stays false to say that there
    // is nothing to paint.
    if (colors >= 3 || width != cKWCursorPicture::kSide || height != cKWCursorPicture::kSide)
        return true;
    // Two masks of 128 bytes and 8 bytes of palette make 264. These are taken from the end of the
    // data, which skips the header in front whatever its length: with 304 bytes of data, 40 are
    // skipped.
    const Uint32 masksAndPalette = width * height / 4 + sizeof picture.palette;
    if (dataSize < masksAndPalette ||
        !record.SeekRelative(static_cast<Sint32>(dataSize - masksAndPalette)) ||
        !record.ReadBytes(picture.palette, sizeof picture.palette) ||
        !record.ReadBytes(picture.colorMask, sizeof picture.colorMask) ||
        !record.ReadBytes(picture.transparencyMask, sizeof picture.transparencyMask))
        return false;
    picture.hasMasks = true;
    return true;
}

void KWGetCursorPlanes(const cKWCursorPicture& picture, Uint8 (&transparency)[32 * 4],
                       Uint8 (&color)[32 * 4])
{
    for (Uint32 row = 0; row < cKWCursorPicture::kSide; ++row)
    {
        // Row 0 of the result comes from stored row 31, at byte 124, and row 31 from byte 0.
        const Uint32 stored = (cKWCursorPicture::kSide - 1 - row) * kRowBytes;
        std::memcpy(transparency + row * kRowBytes, picture.transparencyMask + stored, kRowBytes);
        std::memcpy(color + row * kRowBytes, picture.colorMask + stored, kRowBytes);
    }
}

bool KWDrawCursorPicture(const cKWCursorPicture& picture, cIKWPixelSurface& surface)
{
    cKWPixelArea area;
    if (!surface.Create(picture.width, picture.height, cKWPixelFormat(kKWPixelFormat_Default16)) ||
        !surface.Lock(kKWPixelLockWrite, area))
        return false;
    // The colour is mapped through the locked area, so the surface gets magenta as a pixel value
    // of its own format.
    const Uint32 transparent = area.MapRGB(255, 0, 255);
    surface.SetTransparentColor(transparent);
    if (picture.hasMasks)
    {
        const Uint8* p = picture.palette;
        const Uint32 colors[2] = {area.MapRGB(p[2], p[1], p[0]), area.MapRGB(p[6], p[5], p[4])};
        for (Uint32 row = 0; row < cKWCursorPicture::kSide; ++row)
        {
            const Uint32 y = cKWCursorPicture::kSide - 1 - row;
            const Uint32 color = _MaskRow(picture.colorMask + row * kRowBytes);
            const Uint32 mask = _MaskRow(picture.transparencyMask + row * kRowBytes);
            for (Uint32 x = 0; x < cKWCursorPicture::kSide; ++x)
            {
                const Uint32 bit = 31 - x;
                // The transparency bit wins: where it is set, the colour bit is ignored.
                area.SetPixel(x, y, (mask >> bit) & 1 ? transparent : colors[(color >> bit) & 1]);
            }
        }
    }
    surface.Unlock(kKWPixelLockWrite);
    return true;
}
