/*
 * Moves pictures between database records and surfaces, either as one block of packed rows, raw or
 * compressed, or as one 32-bit value per pixel. When a picture is read, its form word picks the
 * path: a block passes its size checks, fills a locked surface and is then converted to the stored
 * format. Writing locks the surface, packs and perhaps compresses its rows, then puts out the
 * fields in the order the reader takes them. The readers start at the record's current position,
 * and failures are told only by a false answer.
 */
#include "resdb/KWImageRecords.h"

#include "resdb/KWImageBytes.h"
#include "resdb/KWImageRows.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWRecordCompressor.h"
#include "util/PXMemory.h"

#include <cstring>
#include <memory>
#include <new>

namespace
{

// The bytes of a picture's rows without padding; 0 for sizes no record can hold.
Uint32 _PackedSize(Uint32 width, Uint32 height, const cKWPixelFormat& format)
{
    // The product is formed in 64 bits because 32 are soon exceeded; 100 x 50 at two bytes per
    // pixel gives 10000. A width or height of 0 gives 0 too, and callers take 0 as a refusal.
    const Uint64 size = Uint64(width) * height * format.GetBytesPerPixel();
    return size <= 0x7FFFFFFF ? static_cast<Uint32>(size) : 0;
}

// Copies packed rows into the area or back.
void _Unpack(const Uint8* packed, const cKWPixelArea& area)
{
    const Uint32 rowBytes = area.GetRowBytes();
    for (Uint32 y = 0; y < area.height; ++y)
        std::memcpy(area.GetRow(y), packed + std::size_t(y) * rowBytes, rowBytes);
}

void _Pack(const cKWPixelArea& area, Uint8* packed)
{
    const Uint32 rowBytes = area.GetRowBytes();
    for (Uint32 y = 0; y < area.height; ++y)
        std::memcpy(packed + std::size_t(y) * rowBytes, area.GetRow(y), rowBytes);
}

} // namespace

bool KWReadPixelBlock(cIKWDBTypedRecord& record, Uint32 form, Uint32 dataSize,
                      cIKWPixelSurface& surface, cKWPixelFormat& stored)
{
    Uint32 width = 0, height = 0;
    Sint32 code = 0;
    if (!record.ReadUint32(&width) || !record.ReadUint32(&height) || !record.ReadSint32(&code))
        return false;
    const cKWPixelFormat format(static_cast<Uint32>(code));
    stored = format;
    const Uint32 size = _PackedSize(width, height, format);
    // The stated data must be the picture itself (form 1) or expand to exactly it (form 2).
    if (size == 0 || dataSize > KWGetRemainingBytes(record) ||
        (form == kKWImageFormRaw && dataSize != size))
        return false;
    std::unique_ptr<Uint8[]> data;
    if (form == kKWImageFormCompressed)
    {
        // The compressed bytes are read and the size they state is compared before the surface is
        // made, so a bad block is refused while the surface is still untouched.
        const cKWRecordCompressor compressor;
        data = KWNewPixelBlock(dataSize);
        if (!data || !record.ReadBytes(data.get(), dataSize) ||
            !compressor.IsValidRecord(data.get(), dataSize) ||
            compressor.GetUncompressedSize(data.get()) != size)
            return false;
    }

    cKWPixelArea area;
    if (!surface.Create(width, height, format) || !surface.Lock(kKWPixelLockFill, area))
        return false;
    // A placeholder code may come out as another format of the same pixel size.
    bool read = area.format.bits == format.bits;
    if (read)
    {
        // Without row padding the data can go straight into the surface; otherwise it takes a
        // packed buffer that _Unpack spreads over the rows. If that buffer cannot be had, into is
        // null and read turns false.
        const bool direct = area.pitch == static_cast<Sint32>(area.GetRowBytes());
        std::unique_ptr<Uint8[]> rows = direct ? nullptr : KWNewPixelBlock(size);
        Uint8* into = direct ? area.pixels : rows.get();
        void* expanded = into;
        Uint32 expandedSize = size;
        read = into && (form == kKWImageFormCompressed
                            ? KWDecompressRecord(data.get(), dataSize, expanded, expandedSize) &&
                                  expandedSize == size
                            : record.ReadBytes(into, size));
        if (read && !direct)
            _Unpack(into, area);
    }
    // Reached on success and failure alike once the lock is held, so no path leaves the surface
    // locked.
    surface.Unlock(kKWPixelLockFill);
    return read;
}

bool KWWritePixelBlock(cIKWPixelSurface& surface, cIKWDBTypedRecord& record, bool compress,
                       bool rawFallback)
{
    cKWPixelArea area;
    if (!surface.Lock(kKWPixelLockRead, area))
        return false;
    const Uint32 size = _PackedSize(area.width, area.height, area.format);
    std::unique_ptr<Uint8[]> rows;
    const Uint8* raw = area.pixels;
    // Padded rows are packed first because the record holds no padding. If the buffer cannot be
    // had, raw becomes null, which skips compression and ends in false.
    if (size && area.pitch != static_cast<Sint32>(area.GetRowBytes()))
    {
        rows = KWNewPixelBlock(size);
        if (rows)
            _Pack(area, rows.get());
        raw = rows.get();
    }
    std::unique_ptr<Uint8[]> packed;
    Uint32 packedSize = 0;
    if (raw && compress)
    {
        // Room for data that grows when compressed: half as much again plus 1024 bytes, so 10000
        // bytes get 16024.
        packedSize = static_cast<Uint32>(Uint64(size) * 15 / 10 + 1024);
        packed = KWNewPixelBlock(packedSize);
        void* destination = packed.get();
        if (!packed || !KWCompressRecord(raw, size, destination, packedSize))
            packed.reset();
    }
    const bool compressed = packed != nullptr;
    // Decided before the first write, so a failed compression without rawFallback adds nothing to
    // the record.
    bool written = size && raw && (compressed || !compress || rawFallback);
    if (written)
    {
        const Uint32 dataSize = compressed ? packedSize : size;
        // The order is the one KWReadImage and KWReadPixelBlock read in; the chain stops at the
        // first field that fails.
        written = record.WriteUint32(compressed ? kKWImageFormCompressed : kKWImageFormRaw) &&
                  record.WriteUint32(dataSize) && record.WriteUint32(area.width) &&
                  record.WriteUint32(area.height) &&
                  record.WriteSint32(static_cast<Sint32>(area.format.code)) &&
                  record.WriteBytes(compressed ? packed.get() : raw, dataSize);
    }
    surface.Unlock(kKWPixelLockRead);
    return written;
}

bool KWReadPixelValues(cIKWDBTypedRecord& record, Uint32 width, Uint32 height,
                       const cKWPixelFormat& format, cIKWPixelSurface& surface)
{
    const Uint64 count = Uint64(width) * height;
    if (count == 0 || count * 4 > KWGetRemainingBytes(record))
        return false;
    const std::unique_ptr<Uint32[]> values(new (std::nothrow) Uint32[count]);
    cKWPixelArea area;
    // The values are read before the surface is made, so a short record leaves the old surface as
    // it was.
    if (!values || !record.ReadUint32Array(values.get(), static_cast<Uint32>(count)) ||
        !surface.Create(width, height, format) || !surface.Lock(kKWPixelLockWrite, area))
        return false;
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            area.SetPixel(x, y, values[std::size_t(y) * width + x]);
    surface.Unlock(kKWPixelLockWrite);
    return true;
}

bool KWConvertSurface(cIKWPixelSurface& surface, const cKWPixelFormat& format)
{
    cKWPixelArea area;
    if (!surface.Lock(kKWPixelLockRead, area))
        return false;
    const cKWPixelArea old = area;
    surface.Unlock(kKWPixelLockRead);
    if (old.format == format)
        return true;
    // The old pixels are kept aside while the surface is made anew.
    const Uint32 size = static_cast<Uint32>(old.pitch) * old.height;
    const std::unique_ptr<Uint8[]> copy = KWNewPixelBlock(size);
    if (!copy)
        return false;
    std::memcpy(copy.get(), old.pixels, size);
    // Describes the copy with the old size, pitch and format, so KWCopyPixels can step through it
    // row by row.
    cKWPixelArea kept = old;
    kept.pixels = copy.get();
    surface.Free();
    const bool made = surface.Create(old.width, old.height, format);
    // If the new format cannot be made, the old one is, and the copy below puts the pixels back
    // unconverted. made stays false, so the caller still hears of the failure.
    if (!made && !surface.Create(old.width, old.height, old.format))
        return false;
    if (!surface.Lock(kKWPixelLockWrite, area))
        return false;
    const bool converted = KWCopyPixels(kept, area);
    surface.Unlock(kKWPixelLockWrite);
    return made && converted;
}

bool KWWriteImage(cIKWPixelSurface& surface, cIKWDBTypedRecord& record, bool compress)
{
    return KWWritePixelBlock(surface, record, compress, true);
}

bool KWReadImage(cIKWPixelSurface& surface, cIKWDBTypedRecord& record)
{
    Uint32 form = 0;
    if (!record.ReadUint32(&form))
        return false;
    if (form == kKWImageFormRaw || form == kKWImageFormCompressed)
    {
        Uint32 dataSize = 0;
        cKWPixelFormat stored;
        // KWReadPixelBlock leaves the surface in the format Create gave it, which may differ from
        // the stored one, hence the conversion as the last step.
        return record.ReadUint32(&dataSize) &&
               KWReadPixelBlock(record, form, dataSize, surface, stored) &&
               KWConvertSurface(surface, stored);
    }
    Uint32 width = 0, height = 0;
    // Any other form word ends here with false, kKWBitmapFormARGB among them, before width and
    // height are read.
    return form == kKWImageFormARGB && record.ReadUint32(&width) && record.ReadUint32(&height) &&
           KWReadPixelValues(record, width, height, cKWPixelFormat(kKWPixelFormat_Default16),
                             surface);
}
