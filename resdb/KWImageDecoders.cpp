/*
 * Decodes Windows bitmaps and Targa pictures from records, and bitmaps from files, into pixel
 * surfaces, and copies one surface to another. The decoders hold the sizes in a header against the
 * bytes that are there before they allocate, and expand run-length data in memory before the
 * surface is made. Uncompressed pixels of a record stay in it until _FillArea reads them, so the
 * record must then stand at the first pixel. The caller's dither scratch is handed down to the row
 * conversion.
 */
#include "resdb/KWImageDecoders.h"

#include "resdb/KWImageBytes.h"
#include "resdb/KWImageRows.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBMPLayout.h"
#include "util/cPXFile.h"
#include "util/cPXPixelFormat.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{

constexpr Uint32 kFileHeaderSize = 14;
constexpr Uint32 kInfoHeaderSize = 40;
// The information header and room for a palette of 256 colours, read at once from a file.
constexpr Uint32 kFileInfoRead = kInfoHeaderSize + 256 * 4;
// A run pair fills at most 255 bytes from 2 and a Targa packet at most 128 pixels, so larger
// pictures than these factors allow could never be filled by the data that is there.
constexpr Uint64 kRunLengthBytesPerByte = 256;
constexpr Uint64 kPacketPixelsPerByte = 128;
// Stored rows still in a record are read and converted about this many bytes at a time.
constexpr Uint32 kChunkBytes = 65536;

// The headers of a Windows bitmap and what follows from them.
struct sBMP : cKWBMPLayout
{
    Uint32 fileSize = 0;
    Uint32 dataOffset = 0;
    Uint32 imageSize = 0;
    Uint8 palette[256 * 4] = {};
};

// Needs 14 readable bytes at file and 40 at info. The palette is not read here: callers fetch it
// afterwards, once bmp.colors is known.
bool _ReadHeaders(const Uint8* file, const Uint8* info, sBMP& bmp)
{
    if (KWGetLe16(file) != 0x4D42)
        return false;
    bmp.fileSize = KWGetLe32(file + 2);
    bmp.dataOffset = KWGetLe32(file + 10);
    bmp.imageSize = KWGetLe32(info + 20);
    return bmp.Set(static_cast<Sint32>(KWGetLe32(info + 4)),
                   static_cast<Sint32>(KWGetLe32(info + 8)), KWGetLe16(info + 14),
                   KWGetLe32(info + 16), KWGetLe32(info + 32));
}

// Expands 8-bit run-length data into the zeroed pixels. Nothing is read past the data or
// written past the pixels.
void _ExpandRunLength(const Uint8* data, Uint32 size, Uint8* pixels, Uint64 pixelBytes,
                      Uint32 rowSize)
{
    // The write position is at, while rowStart remembers where the current row began. An end of
    // line counts from rowStart, so with rows of 8 bytes a row that stops at byte 3 continues at
    // byte 8, and the bytes between keep their zeros.
    Uint64 rowStart = 0, at = 0;
    Uint32 in = 0;
    // A line end or a move can carry at beyond the pixels. This test then ends the loop before
    // pixelBytes - at could wrap.
    while (in + 2 <= size && at < pixelBytes)
    {
        const Uint8 count = data[in], value = data[in + 1];
        in += 2;
        if (count > 0)
        {
            const Uint64 run = std::min<Uint64>(count, pixelBytes - at);
            std::memset(pixels + at, value, run);
            at += run;
        }
        else if (value == 0)
        {
            rowStart += rowSize;
            at = rowStart;
        }
        else if (value == 1)
            return;
        else if (value == 2)
        {
            if (in + 2 > size)
                return;
            // A move goes right by the first byte and down by the second. With rows of 8 bytes, 5
            // right and 2 down add 21 to at but only 16 to rowStart, so the next line end still
            // lands on a row boundary.
            const Uint64 down = Uint64(data[in + 1]) * rowSize;
            at += data[in] + down;
            rowStart += down;
            in += 2;
        }
        else
        {
            // Literal bytes are padded to an even count: 3 of them take up 4 bytes. When the data
            // ends without the padding, in steps one past size and the loop test stops there.
            const Uint32 literal = std::min<Uint32>(value, size - in);
            const Uint64 copied = std::min<Uint64>(literal, pixelBytes - at);
            std::memcpy(pixels + at, data + in, copied);
            at += copied;
            in += literal + (value & 1);
        }
    }
}

// Makes and fills the surface from the decoded rows.
// Fills a made and locked area from stored rows. Rows already in memory are converted at
// once; rows still in the record are read a chunk at a time and each chunk converted into its
// place, unless the whole picture is needed at once (the dither runs over all of it).
template <class tConvert>
bool _FillArea(cKWImageRows rows, const cKWPixelArea& area, cIKWDBTypedRecord* record,
               bool wholePicture, tConvert&& convert)
{
    // Owns the memory that rows.first points to, so it has to live until the last conversion is
    // done.
    std::unique_ptr<Uint8[]> block;
    if (record && wholePicture)
    {
        const Uint64 size = Uint64(rows.stride) * area.height;
        block = KWNewPixelBlock(size);
        if (!block || !record->ReadBytes(block.get(), static_cast<Uint32>(size)))
            return false;
        rows.first = block.get();
    }
    if (rows.first)
        return convert(rows, area);
    // At least one row is read at a time, even if it is longer than a chunk. A stride of 3000
    // gives 21 rows, a stride of 100000 gives 1. The inner maximum avoids a division by zero.
    const Uint32 chunkRows = std::max<Uint32>(1, kChunkBytes / std::max<Uint32>(rows.stride, 1));
    block = KWNewPixelBlock(Uint64(chunkRows) * rows.stride);
    if (!block)
        return false;
    rows.first = block.get();
    for (Uint32 done = 0; done < area.height;)
    {
        const Uint32 count = std::min(chunkRows, area.height - done);
        if (!record->ReadBytes(block.get(), count * rows.stride))
            return false;
        cKWPixelArea part = area;
        part.height = count;
        // Bottom-up data starts with the lowest rows, so the chunks fill the area from its end.
        // With 100 rows in chunks of 21, the first chunk goes to rows 79 to 99 and the next to
        // rows 58 to 78. The order within a chunk is left to the conversion, which sees part as a
        // whole picture.
        part.pixels = area.GetRow(rows.bottomUp ? area.height - done - count : done);
        if (!convert(rows, part))
            return false;
        done += count;
    }
    return true;
}

// Makes and fills the surface from the rows in memory, or from the record when there are none.
bool _Deliver(const sBMP& bmp, const Uint8* pixels, cIKWDBTypedRecord* record,
              cIKWPixelSurface& surface, const cKWPixelFormat& format, Uint32 rules,
              cKWDitherScratch& ditherScratch)
{
    cKWPixelArea area;
    if (!surface.Create(bmp.width, bmp.height, format) || !surface.Lock(kKWPixelLockFill, area))
        return false;
    cKWImageRows rows;
    rows.first = pixels;
    rows.stride = bmp.rowSize;
    rows.bits = bmp.bits;
    rows.palette = bmp.palette;
    // Looks at the format the surface really got, not the one asked for. The flag only makes
    // _FillArea load the whole picture; the conversion goes by the rules passed to it.
    const bool dithered =
        (rules & kKWRowsDither) && bmp.bits == 24 && area.format.code == kKWPixelFormat_A4R4G4B4;
    const bool converted =
        _FillArea(rows, area, record, dithered,
                  [&](const cKWImageRows& chunk, const cKWPixelArea& part)
                  { return KWConvertImageRows(chunk, part, rules, ditherScratch); });
    // Reached whether or not the conversion worked, so the lock is not left behind.
    surface.Unlock(kKWPixelLockFill);
    return converted;
}

Uint32 _ImageRules(const cKWPixelFormat& format)
{
    return kKWRowsPalette32 | (format.code == kKWPixelFormat_Display ? kKWRowsDither : 0);
}

// Targa pixels: 16-bit 5-5-5 with an optional alpha bit, 24-bit and 32-bit 8-8-8 with the
// descriptor's alpha bits on top.
cPXPixelFormat _TGALayout(Uint32 bytes, Uint32 alphaBits)
{
    if (bytes == 2)
        return cPXPixelFormat(16, alphaBits ? 0x8000 : 0, 0x7C00, 0x3E0, 0x1F);
    // The shift is done in 64 bits and cut to 32, leaving the mask at the top: 8 alpha bits give
    // 0xFF000000 and 1 gives 0x80000000. Only 4-byte pixels use it.
    const auto alpha = static_cast<Uint32>(alphaBits ? 0xFFFFFFFFull << (32 - alphaBits) : 0);
    return cPXPixelFormat(bytes * 8, bytes == 4 ? alpha : 0, 0xFF0000, 0xFF00, 0xFF);
}

// Expands Targa packets as one stream of pixels, so a packet may run on from one row into the
// next. Both at and pixelBytes stay multiples of the pixel size, which is why testing at alone is
// enough before a whole pixel is copied.
void _ExpandPackets(const Uint8* data, Uint32 size, Uint8* pixels, Uint64 pixelBytes, Uint32 bytes)
{
    Uint64 at = 0;
    Uint32 in = 0;
    while (in < size && at < pixelBytes)
    {
        const Uint8 header = data[in++];
        // The low seven bits hold the count less one and the top bit marks a repeat: 0x85 repeats
        // one pixel 6 times, 0x05 is followed by 6 separate pixels.
        const Uint32 count = (header & 0x7F) + 1u;
        if (header & 0x80)
        {
            if (size - in < bytes)
                return;
            for (Uint32 i = 0; i < count && at < pixelBytes; ++i, at += bytes)
                std::memcpy(pixels + at, data + in, bytes);
            in += bytes;
        }
        else
        {
            const Uint64 copied = std::min<Uint64>(
                std::min<Uint64>(Uint64(count) * bytes, size - in), pixelBytes - at);
            std::memcpy(pixels + at, data + in, copied);
            at += copied;
            in += static_cast<Uint32>(copied);
            // A short copy means that the data or the picture has ended. Going on could leave at
            // in the middle of a pixel.
            if (copied < Uint64(count) * bytes)
                return;
        }
    }
}

} // namespace

// Reads from the record's current position, unlike KWDecodeTGARecord, which goes to the start
// itself.
bool KWDecodeBMPRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                       const cKWPixelFormat& format, cKWDitherScratch& ditherScratch)
{
    Uint8 file[kFileHeaderSize], info[kInfoHeaderSize];
    sBMP bmp;
    if (!record.ReadBytes(file, sizeof file) || !record.ReadBytes(info, sizeof info) ||
        !_ReadHeaders(file, info, bmp))
        return false;
    if (!record.ReadBytes(bmp.palette, bmp.colors * 4))
        return false;
    if (Uint64(bmp.dataOffset) + kFileHeaderSize < kFileHeaderSize + kInfoHeaderSize)
        return false;

    if (bmp.compression == 0)
        return bmp.pixelBytes <= KWGetRemainingBytes(record) &&
               _Deliver(bmp, nullptr, &record, surface, format, _ImageRules(format), ditherScratch);
    // Without an image size, the length is what the file size leaves after the data offset. An
    // offset beyond the file size wraps to a huge value, which the first test below refuses
    // because it is not less than the file size.
    const Uint32 compressed = bmp.imageSize ? bmp.imageSize : bmp.fileSize - bmp.dataOffset;
    if (compressed >= bmp.fileSize || compressed > KWGetRemainingBytes(record) ||
        bmp.pixelBytes > compressed * kRunLengthBytesPerByte)
        return false;
    const std::unique_ptr<Uint8[]> data = KWNewPixelBlock(compressed);
    const std::unique_ptr<Uint8[]> pixels = KWNewZeroedPixelBlock(bmp.pixelBytes);
    if (!data || !pixels || !record.ReadBytes(data.get(), compressed))
        return false;
    _ExpandRunLength(data.get(), compressed, pixels.get(), bmp.pixelBytes, bmp.rowSize);
    return _Deliver(bmp, pixels.get(), nullptr, surface, format, _ImageRules(format),
                    ditherScratch);
}

bool KWDecodeTGARecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                       const cKWPixelFormat& format, cKWDitherScratch& ditherScratch)
{
    Uint8 idLength = 0, mapType = 0, imageType = 0, entryBits = 0, depth = 0, descriptor = 0;
    Uint16 mapFirst = 0, mapLength = 0, xOrigin = 0, yOrigin = 0, width = 0, height = 0;
    if (!record.Seek(0) || !record.ReadUint8(&idLength) || !record.ReadUint8(&mapType) ||
        !record.ReadUint8(&imageType) || !record.ReadUint16(&mapFirst) ||
        !record.ReadUint16(&mapLength) || !record.ReadUint8(&entryBits) ||
        !record.ReadUint16(&xOrigin) || !record.ReadUint16(&yOrigin) ||
        !record.ReadUint16(&width) || !record.ReadUint16(&height) || !record.ReadUint8(&depth) ||
        !record.ReadUint8(&descriptor))
        return false;
    // Steps over the picture's identification and its colour map, as only true-colour pictures are
    // accepted. Entry bits are rounded up to bytes: 256 entries of 15 bits take 512 bytes.
    const Sint32 skipped = idLength + mapLength * ((entryBits + 7) / 8);
    if (!record.SeekRelative(skipped))
        return false;
    const Uint32 bytes = (depth + 7u) / 8;
    // Clearing bit 8 lets type 2, uncompressed, and type 10, run-length, through the same test.
    if ((imageType & ~8) != 2 || (depth != 16 && depth != 24 && depth != 32) || width == 0 ||
        height == 0)
        return false;
    const Uint64 pixelBytes = Uint64(width) * height * bytes;
    const Uint32 remaining = KWGetRemainingBytes(record);
    const bool runLength = (imageType & 8) != 0;
    // Run-length data cannot be measured without expanding it, so it is held to the best possible
    // packing: 10 bytes left allow at most 1280 pixels.
    if (runLength ? Uint64(width) * height > remaining * kPacketPixelsPerByte
                  : pixelBytes > remaining)
        return false;
    std::unique_ptr<Uint8[]> pixels;
    if (runLength)
    {
        // Takes all the rest of the record, since the packed length is not stored. _ExpandPackets
        // stops when the picture is full, so anything behind the pixels is ignored.
        const std::unique_ptr<Uint8[]> data = KWNewPixelBlock(remaining);
        pixels = KWNewZeroedPixelBlock(pixelBytes);
        if (!data || !pixels || !record.ReadBytes(data.get(), remaining))
            return false;
        _ExpandPackets(data.get(), remaining, pixels.get(), pixelBytes, bytes);
    }

    cKWPixelArea area;
    if (!surface.Create(width, height, format) || !surface.Lock(kKWPixelLockWrite, area))
        return false;
    cKWImageRows rows;
    // Null for uncompressed pictures, which is what makes _FillArea read from the record.
    rows.first = pixels.get();
    rows.stride = width * bytes;
    rows.bits = depth;
    // Targa rows run from the bottom up unless descriptor bit 0x20 is set; the low four bits count
    // the alpha bits.
    rows.bottomUp = (descriptor & 0x20) == 0;
    rows.alphaBits = descriptor & 0xF;
    const bool dithered = depth == 32 && format.code == kKWPixelFormat_Display &&
                          area.format.code == kKWPixelFormat_A4R4G4B4;
    const cPXPixelFormat layout = _TGALayout(bytes, rows.alphaBits);
    const auto convert = [&](const cKWImageRows& chunk, const cKWPixelArea& part)
    {
        if (depth == 24)
            return KWConvertImageRows(chunk, part, 0, ditherScratch);
        if (dithered)
        {
            KWDitherRows(chunk, part, ditherScratch);
            return true;
        }
        const Uint8* first = chunk.GetSourceRow(0, part.height);
        // Bottom-up rows are walked backwards with a negative stride, so the target is still
        // filled from its top row down.
        const Sint32 stride = chunk.bottomUp ? -Sint32(chunk.stride) : Sint32(chunk.stride);
        return cPXPixelFormat::ConvertRow(part.format.GetChannels(), part.pixels, part.pitch,
                                          layout, first, stride, width, part.height);
    };
    const bool converted = _FillArea(rows, area, runLength ? nullptr : &record, dithered, convert);
    surface.Unlock(kKWPixelLockWrite);
    return converted;
}

bool KWDecodeImageRecord(cIKWDBTypedRecord& record, cIKWPixelSurface& surface,
                         const cKWPixelFormat& format, cKWDitherScratch& ditherScratch)
{
    // The bitmap goes first because it has a signature to test, while a Targa header has none at
    // its start.
    if (KWDecodeBMPRecord(record, surface, format, ditherScratch))
        return true;
    // A failed attempt may have made the surface; the second one starts from an empty one.
    surface.Free();
    return record.Seek(0) && KWDecodeTGARecord(record, surface, format, ditherScratch);
}

bool KWLoadBMPFile(const cPXString& path, cIKWPixelSurface& surface, const cKWPixelFormat& format)
{
    if (path.IsEmpty())
        return false;
    cPXFile file;
    if (!file.Open(path, kPXFileAccessRead))
        return false;
    Uint8 header[kFileHeaderSize], info[kFileInfoRead] = {};
    // Goes in as the room in info and comes back as the bytes read. A small file may hold fewer
    // than 1064, so only the header and the palette in use are required: 40 + 16 * 4 = 104 bytes
    // for 16 colours.
    Uint32 got = sizeof info;
    sBMP bmp;
    if (!file.ReadExact(header, sizeof header) || !file.Read(info, got) || got < kInfoHeaderSize ||
        !_ReadHeaders(header, info, bmp) || got < kInfoHeaderSize + bmp.colors * 4)
        return false;
    std::memcpy(bmp.palette, info + kInfoHeaderSize, sizeof bmp.palette);

    const Uint32 length = file.GetSize();
    // Here the pixels are found by the offset in the header. As it lies below the length, at least
    // one byte is available.
    if (bmp.dataOffset >= length || file.SeekTo(bmp.dataOffset) != bmp.dataOffset)
        return false;
    const Uint32 available = length - bmp.dataOffset;
    std::unique_ptr<Uint8[]> pixels;
    if (bmp.compression == 0)
    {
        // A header can claim gigabytes that a short file never holds: check before allocating.
        if (bmp.pixelBytes > available)
            return false;
        pixels = KWNewPixelBlock(bmp.pixelBytes);
        if (!pixels || !file.ReadExact(pixels.get(), static_cast<Uint32>(bmp.pixelBytes)))
            return false;
    }
    else
    {
        if (bmp.pixelBytes > available * kRunLengthBytesPerByte)
            return false;
        // Reads at most two bytes for each byte of pixels, and no more than the file has left. The
        // read then sets compressed to what it got, and only that much is expanded.
        Uint32 compressed = static_cast<Uint32>(std::min<Uint64>(bmp.pixelBytes * 2, available));
        const std::unique_ptr<Uint8[]> data = KWNewPixelBlock(compressed);
        pixels = KWNewZeroedPixelBlock(bmp.pixelBytes);
        if (!data || !pixels || !file.Read(data.get(), compressed) || compressed == 0)
            return false;
        _ExpandRunLength(data.get(), compressed, pixels.get(), bmp.pixelBytes, bmp.rowSize);
    }
    cKWDitherScratch ditherScratch;
    // Dithering is allowed whatever format was asked for; _Deliver and the conversion settle
    // whether it applies.
    return _Deliver(bmp, pixels.get(), nullptr, surface, format, kKWRowsPalette32 | kKWRowsDither,
                    ditherScratch);
}

// The target is made with the source's size and format, so the pixels need no conversion. The
// source stays locked until the copy is over, as from describes its locked pixels.
bool KWCopySurface(cIKWPixelSurface& source, cIKWPixelSurface& target)
{
    cKWPixelArea from, to;
    if (!source.Lock(kKWPixelLockRead, from))
        return false;
    bool copied = false;
    if (target.Create(from.width, from.height, from.format))
    {
        // A lock that fails leaves the target unfilled, which must not pass for a copy.
        if (target.Lock(kKWPixelLockCopy, to))
        {
            copied = KWCopyPixels(from, to);
            target.Unlock(kKWPixelLockCopy);
        }
    }
    source.Unlock(kKWPixelLockRead);
    return copied;
}
