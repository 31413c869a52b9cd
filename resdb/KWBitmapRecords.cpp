/*
 * Loads a bitmap record into a pixel surface and writes a surface back out as one. Loading
 * consumes eight bytes, picks a path from them, and lets that path read on from there, so the
 * record is never rewound. A Windows bitmap is read into memory in full before the surface is
 * replaced, while the other two forms free the surface first and fill it as they read. Writing
 * either hands the surface to the block writer or locks it and streams 24-bit rows.
 */
#include "resdb/KWBitmapRecords.h"

#include "resdb/KWImageBytes.h"
#include "resdb/KWImageRecords.h"
#include "resdb/KWImageRows.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBMPLayout.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{

// A 14-byte file header and a 40-byte information header: 54 bytes, which is also where the pixels
// start, as no palette is written.
constexpr Uint32 kBMPHeadersSize = 0x36;

// An uncompressed Windows bitmap after the first 8 bytes of its file header.
bool _LoadBMP(cIKWDBTypedRecord& record, cIKWPixelSurface& surface, const cKWPixelFormat& format)
{
    // KWLoadBitmapRecord has taken 8 of the file header's 14 bytes. These 6 hold the pixel offset,
    // which is not used: the pixels are read from directly behind the palette.
    Uint8 rest[6];
    Uint32 infoSize = 0, compression = 0, imageSize = 0, colorsUsed = 0, unused[3] = {};
    Sint32 width = 0, height = 0;
    Uint16 planes = 0, bits = 0;
    cKWBMPLayout layout;
    if (!record.ReadBytes(rest, sizeof rest) || !record.ReadUint32(&infoSize) ||
        !record.ReadSint32(&width) || !record.ReadSint32(&height) || !record.ReadUint16(&planes) ||
        !record.ReadUint16(&bits) || !record.ReadUint32(&compression) ||
        !record.ReadUint32(&imageSize) || !record.ReadUint32Array(unused, 2) ||
        !record.ReadUint32(&colorsUsed) || !record.ReadUint32Array(unused, 1) || compression != 0 ||
        !layout.Set(width, height, bits, compression, colorsUsed))
        return false;
    Uint8 palette[256 * 4] = {};
    if (bits <= 8 && !record.ReadBytes(palette, layout.colors * 4))
        return false;
    // Tested before allocating, so a header cannot ask for more memory than the record can fill.
    // It also keeps the cast to Uint32 below lossless.
    if (layout.pixelBytes > KWGetRemainingBytes(record))
        return false;
    const std::unique_ptr<Uint8[]> pixels(new (std::nothrow) Uint8[layout.pixelBytes]);
    if (!pixels || !record.ReadBytes(pixels.get(), static_cast<Uint32>(layout.pixelBytes)))
        return false;

    // Up to here the surface is untouched, so a refused header or a short record leaves the
    // caller's picture as it was.
    cKWPixelArea area;
    surface.Free();
    if (!surface.Create(layout.width, layout.height, format) ||
        !surface.Lock(kKWPixelLockWrite, area))
        return false;
    cKWImageRows rows;
    rows.first = pixels.get();
    rows.stride = layout.rowSize;
    rows.bits = layout.bits;
    rows.palette = palette;
    cKWDitherScratch noDither;
    const bool converted = KWConvertImageRows(rows, area, 0, noDither);
    surface.Unlock(kKWPixelLockWrite);
    return converted;
}

// A 16-bit surface as a 24-bit Windows bitmap: rows from the bottom, blue, green, red.
bool _WriteBMP(cIKWDBTypedRecord& record, const cKWPixelArea& area)
{
    if (area.format.bits != 16)
        return false;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3) &
    // ~3 = 16.
    const Uint64 rowSize = (Uint64(area.width) * 3 + 3) & ~3ull;
    const Uint64 imageSize = rowSize * area.height;
    if (imageSize + kBMPHeadersSize > 0x7FFFFFFF)
        return false;
    Uint8 file[14] = {'B', 'M'};
    KWPutLe32(file + 2, static_cast<Uint32>(imageSize + kBMPHeadersSize));
    KWPutLe32(file + 10, kBMPHeadersSize);
    const Uint32 zeros[4] = {};
    if (!record.WriteBytes(file, sizeof file) || !record.WriteUint32(40) ||
        !record.WriteSint32(static_cast<Sint32>(area.width)) ||
        !record.WriteSint32(static_cast<Sint32>(area.height)) || !record.WriteUint16(1) ||
        !record.WriteUint16(24) || !record.WriteUint32(0) ||
        !record.WriteUint32(static_cast<Uint32>(imageSize)) || !record.WriteUint32Array(zeros, 4))
        return false;
    // One buffer serves all rows. The loop writes only width * 3 bytes of it, so the padding keeps
    // its zeros.
    std::vector<Uint8> row(rowSize, 0);
    for (Uint32 y = area.height; y-- > 0;)
    {
        Uint8* out = row.data();
        for (Uint32 x = 0; x < area.width; ++x, out += 3)
            area.UnmapRGB(area.GetPixel(x, y), out[2], out[1], out[0]);
        if (!record.WriteBytes(row.data(), static_cast<Uint32>(rowSize)))
            return false;
    }
    return true;
}

} // namespace

bool KWLoadBitmapRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                        const cKWPixelFormat& format)
{
    Uint8 head[8];
    if (!record.ReadBytes(head, sizeof head))
        return false;
    // The bytes 'B' (0x42) and 'M' (0x4D) read as a little-endian 0x4D42.
    if ((head[0] | head[1] << 8) == 0x4D42)
        return _LoadBMP(record, surface, format);
    const Uint32 form = KWGetLe32(head), second = KWGetLe32(head + 4);
    if (form == kKWImageFormRaw || form == kKWImageFormCompressed)
    {
        cKWPixelFormat stored;
        surface.Free();
        // The block is read in its own format first; the conversion to the requested one runs only
        // when that succeeded.
        return KWReadPixelBlock(record, form, second, surface, stored) &&
               KWConvertSurface(surface, format);
    }
    Uint32 height = 0;
    if (form != kKWBitmapFormARGB || !record.ReadUint32(&height))
        return false;
    surface.Free();
    return KWReadPixelValues(record, second, height, format, surface);
}

bool KWWriteBitmapRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface, Uint32 format)
{
    if (format == kKWImageFormCompressed)
        return KWWritePixelBlock(surface, record, true, false);
    cKWPixelArea area;
    // The format is tested before the lock is tried, so a refused format leaves no lock to
    // release.
    if (format != kKWBitmapWriteFormatBMP || !surface.Lock(kKWPixelLockRead, area))
        return false;
    const bool written = _WriteBMP(record, area);
    surface.Unlock(kKWPixelLockRead);
    return written;
}
