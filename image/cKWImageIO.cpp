/*
 * Moves pictures between codecs and bitmaps through one work buffer, mWork, which reads and writes
 * share, so two transfers on one object must not overlap. Paths, streams, objects and resource
 * records are each reduced to a reader or writer with its source set, and _Read or _Write then
 * does the transfer. _Read decodes frame 0 into mWork and converts it into a freshly created
 * bitmap; _Write expands a rectangle of the bitmap to 32-bit words in mWork and encodes those. The
 * class is also a resource factory that loads and saves image resources by the same routes.
 */
#include "image/cKWImageIO.h"

#include "gfx/2d/cIKWBitmap.h"
#include "image/cKWImageReader.h"
#include "image/pixmet/Pixmet.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cTRHBuffer.h"
#include "util/KWRect.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace
{

// Larger pictures are refused before anything is allocated for them.
constexpr Sint64 kMaxPixels = kPixmetMaxPixels;
// _Read holds the surface lock around a whole conversion; the routine that touches the pixels
// takes the convert lock inside it. Each Unlock passes the flags of its Lock.
constexpr Uint32 kLockSurface = 0x8080;
constexpr Uint32 kLockConvert = 0x8040;

Uint32 _Expand5(Uint32 v)
{
    // Scales so that 31 becomes a full 255; 16 gives 4080 / 31 = 131. Shifting right by 3 returns
    // the 5-bit value (131 >> 3 = 16), so expanding and packing again loses nothing.
    return v * 255 / 31;
}

Uint32 _Expand6(Uint32 v)
{
    // Likewise for six bits: 32 gives 8160 / 63 = 129, and 129 >> 2 is 32 again.
    return v * 255 / 63;
}

Uint32 _Code(const cIKWBitmap& bitmap)
{
    cKWPixelFormat format;
    bitmap.GetPixelFormat(format);
    return format.code;
}

} // namespace

cIKWUnknown* cKWImageIO::Create()
{
    // The cast names the cIKWImageIO base because the class also derives from the resource factory
    // base. Null when memory runs out.
    return static_cast<cIKWImageIO*>(new (std::nothrow) cKWImageIO);
}

bool cKWImageIO::QueryInterface(Uint32 iid, void** out)
{
    // The unknown interface is answered from the same base as the image IO, so repeated queries
    // give one identity; other ids go to the factory base.
    if (iid == kKWImageIOIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWImageIO*>(this);
        AddRef();
        return true;
    }
    return cKWPersistResourceFactoryBase::QueryInterface(iid, out);
}

// Shared by the calls that return a new bitmap: the callback does the reading, and the caller gets
// the reference only if it succeeds. On failure *out stays null and the bitmap is released here.
bool cKWImageIO::_ReadNew(cIKWBitmap** out, const std::function<bool(cIKWBitmap*)>& read)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWBitmap> bitmap = KWNewBitmap();
    if (!bitmap)
        bitmap = KWNewImageBitmap();
    if (!bitmap || !read(bitmap.get()))
        return false;
    *out = bitmap.Detach();
    return true;
}

// Reading

bool cKWImageIO::_Read(cIKWImageReader* reader, Uint32 selector, cIKWBitmap* bitmap, Uint32 format)
{
    if (!reader || !bitmap)
        return false;
    bool opened = false;
    if (!reader->Open(selector, opened) || !opened)
    {
        // Closes here too, so that a failed open leaves no picture behind in the reader.
        reader->Close();
        return false;
    }
    bool ok = false;
    PixmetImageInfo* info = reader->GetInfo(0);
    if (info)
    {
        // Widened to 64 bits so that the pixel count tested below cannot overflow.
        const Sint64 width = info->width;
        const Sint64 height = info->height;
        const Sint32 bits = info->bitsPerPixel;
        // The work buffer is sized from the file's header: refuse what cannot be a picture.
        if (width > 0 && height > 0 && (bits == 8 || bits == 32) && width * height <= kMaxPixels)
        {
            const Sint64 rowBytes = bits / 8 * width;
            // Rows are packed without padding, as the converters expect: 100 pixels take 100 bytes
            // at 8 bits and 400 at 32. Zero filling gives a defined value to bytes the codec
            // leaves unwritten.
            mWork.assign(static_cast<std::size_t>(rowBytes * height), 0);
            ok = reader->Read(info, mWork.data(), static_cast<Sint32>(rowBytes));
        }
        if (ok)
        {
            // The old picture is destroyed only after the decode has succeeded, so an unreadable
            // file leaves the bitmap as it was. A failure from here on does not.
            if (bitmap->IsCreated())
                bitmap->Destroy();
            ok = bitmap->Create(static_cast<Uint32>(width), static_cast<Uint32>(height),
                                cKWPixelFormat(format)) &&
                 bitmap->Lock(kLockSurface);
            if (ok)
            {
                // Depth 32 means mWork holds colour words, depth 8 palette indices; the size test
                // above let no other depth through.
                ok = bits == 32 ? _ConvertWords(*info, *bitmap) : _ConvertIndices(*info, *bitmap);
                bitmap->Unlock(kLockSurface);
            }
        }
        // Freed only now, since the converters take the size and palette from it.
        reader->FreeInfo(info);
    }
    reader->Close();
    return ok;
}

bool cKWImageIO::_ConvertWords(const PixmetImageInfo& info, cIKWBitmap& bitmap)
{
    const Uint32 code = _Code(bitmap);
    // Relies on the order of the format codes: the 16-bit formats lie before X8R8G8B8, so one
    // comparison below separates them from the 32-bit ones. A 32-bit picture requested in a format
    // outside this range fails here.
    if (code < kKWPixelFormat_X1R5G5B5 || code > kKWPixelFormat_A8R8G8B8 ||
        !bitmap.Lock(kLockConvert))
        return false;
    const Sint64 width = info.width;
    const Sint64 height = info.height;
    Uint8* bits = static_cast<Uint8*>(bitmap.GetBits());
    const Uint32 pitch = bitmap.GetPitch();
    const bool dither = mbDither && mSetting == 1 && code == kKWPixelFormat_A4R4G4B4;
    Uint32* current = nullptr;
    Uint32* next = nullptr;
    if (dither)
    {
        // Two rows of width + 2 words, pixel x at index x + 1. For width 4 that makes 12 words,
        // with next starting at index 6. The guard words let the dither write one step past either
        // edge without a test.
        mErrors.assign(static_cast<std::size_t>(2 * width + 4), 0);
        current = mErrors.data();
        next = mErrors.data() + width + 2;
        // The top row has no row above to receive errors from, so it starts with 0x48 in each
        // field, which counts as 4 once shifted down and, less the offset of 8, lowers a channel
        // by 4.
        std::fill(current + 1, current + 1 + width, 0x48484848u);
    }
    for (Sint64 y = 0; y < height; ++y)
    {
        const Uint32* source = reinterpret_cast<const Uint32*>(mWork.data()) + y * width;
        Uint8* row = bits + y * pitch;
        if (code >= kKWPixelFormat_X8R8G8B8)
        {
            // The decoded words already have the layout of both 32-bit formats. For X8R8G8B8 the
            // alpha byte is copied along, not cleared.
            std::memcpy(row, source, static_cast<std::size_t>(width * 4));
            continue;
        }
        Uint16* target = reinterpret_cast<Uint16*>(row);
        if (dither)
        {
            _DitherRow(source, target, width, y % 2 == 0, current, next);
            // What this row passed downwards becomes the input of the next one, which runs in the
            // opposite direction.
            std::swap(current, next);
            continue;
        }
        for (Sint64 x = 0; x < width; ++x)
        {
            const Uint32 p = source[x];
            Uint32 v = 0;
            switch (code)
            {
                case kKWPixelFormat_X1R5G5B5:
                    // The unused top bit is always set, whatever the alpha of the source.
                    v = (p >> 9 & 0x7C00) | (p >> 6 & 0x3E0) | (p >> 3 & 0x1F) | 0x8000;
                    break;
                case kKWPixelFormat_R5G6B5:
                    // Keeps the top 5, 6 and 5 bits: 0xFF8040C0 becomes 0x8000 | 0x0200 | 0x0018 =
                    // 0x8218.
                    v = (p >> 8 & 0xF800) | (p >> 5 & 0x7E0) | (p >> 3 & 0x1F);
                    break;
                case kKWPixelFormat_A1R5G5B5:
                    // The top bit of alpha decides: 0x80 and above set the single alpha bit, 0x7F
                    // and below clear it.
                    v = (p >> 9 & 0x7C00) | (p >> 6 & 0x3E0) | (p >> 3 & 0x1F) | (p >> 16 & 0x8000);
                    break;
                default:
                    v = (p >> 16 & 0xF000) | (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) |
                        (p >> 4 & 0x000F);
                    break;
            }
            target[x] = static_cast<Uint16>(v);
        }
    }
    bitmap.Unlock(kLockConvert);
    return true;
}

// Error diffusion in four 8-bit fields a word (blue lowest), serpentine. Each of the two error
// rows is framed by guard words; after a row they change places.
void cKWImageIO::_DitherRow(const Uint32* source, Uint16* target, Sint64 width, bool leftToRight,
                            Uint32* current, Uint32* next)
{
    // Both helpers mask each byte separately, so a carry never spills into the neighbouring
    // channel. A remainder is at most 15, so even 15 * 7 = 105 fits its field.
    const auto times = [](Uint32 word, Uint32 factor)
    {
        Uint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out |= ((word >> (8 * c) & 0xFF) * factor & 0xFF) << (8 * c);
        return out;
    };
    const auto add = [](Uint32 a, Uint32 b)
    {
        Uint32 out = 0;
        for (int c = 0; c < 4; ++c)
            out |= (((a >> (8 * c)) + (b >> (8 * c))) & 0xFF) << (8 * c);
        return out;
    };
    const Sint64 step = leftToRight ? 1 : -1;
    Sint64 x = leftToRight ? 0 : width - 1;
    // Seeds the row as if a pixel with the same low bits stood just before the first one: 7 parts
    // go to the first cell and 1 part to the cell below it.
    const Uint32 first = source[x] & 0x0F0F0F0F;
    current[1 + x] = add(current[1 + x], times(first, 7));
    next[1 + x] = add(next[1 + x], first);
    Uint32 remainder = 0;
    Sint64 last = x;
    for (Sint64 n = 0; n < width; ++n, x += step)
    {
        const Uint32 p = source[x];
        const Uint32 error = current[1 + x];
        Uint32 out = 0;
        remainder = 0;
        for (int c = 0; c < 4; ++c)
        {
            // The stored error is in sixteenths, hence the shift by 4. Taking off 8 centres the
            // correction, which runs from -8 to 7, and the clamp stops it wrapping at black or
            // white.
            const Sint32 value = static_cast<Sint32>(p >> (8 * c) & 0xFF) +
                                 static_cast<Sint32>((error >> (8 * c) & 0xFF) >> 4 & 15) - 8;
            const Uint32 v = static_cast<Uint32>(std::clamp(value, 0, 255));
            out |= (v >> 4) << (4 * c);
            // The low four bits that the target cannot hold are passed on in shares of 7, 1, 5 and
            // 3, sixteen in all. A channel of 156 with error 0x80 stays 156, stores 9 and leaves
            // 12, which is spread as 84, 12, 60 and 36.
            remainder |= (v & 0x0F) << (8 * c);
        }
        target[x] = static_cast<Uint16>(out);
        const Sint64 ahead = 1 + x + step;
        current[ahead] = add(current[ahead], times(remainder, 7));
        // Assigned, not added: the cell ahead still holds a value from the array's turn as the
        // current row. The additions for the following pixels build on this one, so the order
        // matters.
        next[ahead] = remainder;
        next[1 + x] = add(next[1 + x], times(remainder, 5));
        next[1 + x - step] = add(next[1 + x - step], times(remainder, 3));
        last = x;
    }
    // Matches the seeding at the start: the share that a pixel beyond the edge with the same
    // remainder would have sent back goes to the last cell.
    next[1 + last] = add(next[1 + last], times(remainder, 3));
}

bool cKWImageIO::_ConvertIndices(const PixmetImageInfo& info, cIKWBitmap& bitmap)
{
    const Uint32 code = _Code(bitmap);
    const Uint32 bitsPerPixel = bitmap.GetBitsPerPixel();
    // Decided by depth, not by format code, so unlike _ConvertWords this also fills 8-bit bitmaps.
    if ((bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) ||
        !bitmap.Lock(kLockConvert))
        return false;
    const Sint64 width = info.width;
    const Sint64 height = info.height;
    Uint8* bits = static_cast<Uint8*>(bitmap.GetBits());
    const Uint32 pitch = bitmap.GetPitch();
    // Each index is converted once.
    Uint32 cache[256];
    // Only the flags are cleared; a cache entry has no meaning until its flag is set.
    bool cached[256] = {};
    // The entries the file gave; an index past them reads as transparent, never as a stale or
    // unset entry of the table.
    const Sint32 origin = std::clamp(info.paletteOrigin, 0, 256);
    // One past the last usable index, capped at the table's size: origin 0 with 16 entries gives
    // 16, so index 20 yields 0, while origin 250 with 10 entries gives 256, not 260.
    const Sint32 end = std::min(256, origin + std::clamp(info.paletteCount, 0, 256));
    for (Sint64 y = 0; y < height; ++y)
    {
        const Uint8* source = mWork.data() + y * width;
        Uint8* row = bits + y * pitch;
        if (bitsPerPixel == 8)
        {
            // The indices go through unchanged, and the palette is not consulted.
            std::memcpy(row, source, static_cast<std::size_t>(width));
            continue;
        }
        for (Sint64 x = 0; x < width; ++x)
        {
            const Uint8 index = source[x];
            if (!cached[index])
            {
                const Uint32 entry = index < end ? info.palette[index] : 0;
                const Uint32 red = entry >> 16 & 0xFF, green = entry >> 8 & 0xFF,
                             blue = entry & 0xFF;
                Uint32 v = 0;
                if (index >= end)
                    v = 0;
                else if (bitsPerPixel == 32)
                    // The entry's 0xAARRGGBB word, as 32-bit pictures are laid out in both
                    // 32-bit formats.
                    v = entry;
                else if (code == kKWPixelFormat_X1R5G5B5 || code == kKWPixelFormat_A1R5G5B5)
                    v = (red & 0xF8) << 7 | (green & 0xF8) << 2 | blue >> 3;
                else if (code == kKWPixelFormat_R5G6B5)
                    v = (red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3;
                else if (code == kKWPixelFormat_A4R4G4B4)
                    v = 0xF000 | (red & 0xF0) << 4 | (green & 0xF0) | blue >> 4;
                else
                    v = 0xFFFF;
                // Stored already packed for the target. In R5G6B5, entry 0xFF8040C0 gives 0x8218,
                // the same as _ConvertWords makes of that word.
                cache[index] = v;
                cached[index] = true;
            }
            if (bitsPerPixel == 16)
                reinterpret_cast<Uint16*>(row)[x] = static_cast<Uint16>(cache[index]);
            else
                reinterpret_cast<Uint32*>(row)[x] = cache[index];
        }
    }
    bitmap.Unlock(kLockConvert);
    return true;
}

bool cKWImageIO::ReadFromStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                                Uint32 format)
{
    cKWRefPtr<cKWImageReader> reader(static_cast<cKWImageReader*>(cKWImageReader::Create()));
    // The && order is the required call order: the reader must accept the stream before _Read
    // opens a codec on it. A null, closed or unreadable stream stops here, with the bitmap
    // untouched.
    return reader && reader->SetStream(stream) && _Read(reader.get(), selector, bitmap, format);
}

bool cKWImageIO::ReadFromPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 format)
{
    cKWRefPtr<cPXFile> file(cPXFile::Create());
    if (!file)
        return false;
    file->SetPath(path);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    // The extension is consulted before the content, as the selector's name in the reader header
    // says; callers who know the codec use ReadFromStream with their own selector.
    const bool read =
        ReadFromStream(file.get(), kKWImageSelectByExtensionThenContent, bitmap, format);
    // The outcome of this close is ignored, as the picture is already in the bitmap;
    // WriteToPathRect does count it.
    if (file->IsOpen())
        file->Close();
    return read;
}

bool cKWImageIO::ReadFromPathNew(const cPXString& path, cIKWBitmap** out, Uint32 format)
{
    return _ReadNew(out, [&](cIKWBitmap* bitmap) { return ReadFromPath(path, bitmap, format); });
}

bool cKWImageIO::ReadFromStreamNew(cIPXFile* stream, cIKWBitmap** out, Uint32 format)
{
    return _ReadNew(
        out, [&](cIKWBitmap* bitmap)
        { return ReadFromStream(stream, kKWImageSelectByExtensionThenContent, bitmap, format); });
}

bool cKWImageIO::ReadFromObject(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                                Uint32 format)
{
    cKWRefPtr<cKWImageReader> reader(static_cast<cKWImageReader*>(cKWImageReader::Create()));
    return reader && reader->SetSource(object) && _Read(reader.get(), selector, bitmap, format);
}

bool cKWImageIO::ReadFromObjectNew(cIKWUnknown* object, cIKWBitmap** out, Uint32 format)
{
    return _ReadNew(
        out, [&](cIKWBitmap* bitmap)
        { return ReadFromObject(object, kKWImageSelectByExtensionThenContent, bitmap, format); });
}

bool cKWImageIO::ReadFromResourceToBitmap(const cKWPersistResourceKey& key, Uint32 selector,
                                          cIKWBitmap* bitmap, Uint32 format)
{
    // Without a manager nothing is opened. Past the check below, each path must reach CloseRecord
    // with the same key and record.
    cKWPersistResourceManagerPtr manager;
    cIKWDBRecord* record = nullptr;
    if (!manager || !manager->OpenRecord(key, &record, false) || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    bool read = false;
    if (record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()))
        read = ReadFromObject(typed.get(), selector, bitmap, format);
    // Let go before the record is closed, so that no reference taken here outlives the close. The
    // reader, with its own hold on the object, is already gone when ReadFromObject returns.
    typed = nullptr;
    manager->CloseRecord(key, record);
    return read;
}

bool cKWImageIO::ReadFromResourceNew(const cKWPersistResourceKey& key, Uint32 selector,
                                     cIKWBitmap** out, Uint32 format)
{
    return _ReadNew(out, [&](cIKWBitmap* bitmap)
                    { return ReadFromResourceToBitmap(key, selector, bitmap, format); });
}

// Writing

bool cKWImageIO::_CopyOut(cIKWBitmap& bitmap, const KWRect& rect, Uint32 width, Uint32 height)
{
    // Fills mWork with packed 0xAARRGGBB words, width to a row. It does no bounds check of its
    // own: _Write must first have checked the rectangle against the bitmap and sized mWork for it.
    const Uint32 code = _Code(bitmap);
    if (code < kKWPixelFormat_X1R5G5B5 || code > kKWPixelFormat_A8R8G8B8 ||
        !bitmap.Lock(kLockConvert))
        return false;
    const Uint8* bits = static_cast<const Uint8*>(bitmap.GetBits());
    const Uint32 pitch = bitmap.GetPitch();
    Uint32* out = reinterpret_cast<Uint32*>(mWork.data());
    for (Uint32 y = 0; y < height; ++y)
    {
        // Widened to 64 bits so that neither the signed rectangle edge nor the product with the
        // pitch goes through 32-bit unsigned arithmetic.
        const Uint8* row = bits + (Sint64{rect.top} + y) * pitch;
        for (Uint32 x = 0; x < width; ++x)
        {
            const Sint64 column = Sint64{rect.left} + x;
            Uint32 word = 0;
            if (code >= kKWPixelFormat_X8R8G8B8)
                std::memcpy(&word, row + column * 4, 4);
            else
            {
                Uint16 p;
                // memcpy reads the pixel without assuming anything about the alignment of the row.
                std::memcpy(&p, row + column * 2, 2);
                switch (code)
                {
                    case kKWPixelFormat_X1R5G5B5:
                    case kKWPixelFormat_A1R5G5B5:
                    {
                        // X1R5G5B5 pixels are opaque whatever their top bit; for A1R5G5B5 that bit
                        // selects 255 or 0.
                        const Uint32 alpha =
                            code == kKWPixelFormat_X1R5G5B5 || (p & 0x8000) ? 255 : 0;
                        word = alpha << 24 | _Expand5(p >> 10 & 31) << 16 |
                               _Expand5(p >> 5 & 31) << 8 | _Expand5(p & 31);
                        break;
                    }
                    case kKWPixelFormat_R5G6B5:
                        word = 0xFF000000 | _Expand5(p >> 11 & 31) << 16 |
                               _Expand6(p >> 5 & 63) << 8 | _Expand5(p & 31);
                        break;
                    default:
                        // Each 4-bit field goes to the upper half of its byte and the lower half
                        // stays 0: 0xF8C4 becomes 0xF080C040. Packing that word to A4R4G4B4
                        // without dither gives 0xF8C4 back.
                        word = Uint32{p} >> 12 << 28 | (Uint32{p} >> 8 & 15) << 20 |
                               (Uint32{p} >> 4 & 15) << 12 | (Uint32{p} & 15) << 4;
                        break;
                }
            }
            out[Sint64{y} * width + x] = word;
        }
    }
    bitmap.Unlock(kLockConvert);
    return true;
}

bool cKWImageIO::_Write(cIKWImageWriter* writer, Uint32 selector, cIKWBitmap* bitmap,
                        const KWRect& rect, Uint32 quality)
{
    // The writer is opened before the rectangle is checked, so each refusal below has to close it
    // again.
    if (!writer || !bitmap || !writer->Open(selector, 1))
        return false;
    // Right and bottom are exclusive: left 10 and right 42 make a width of 32. The 64-bit
    // subtraction cannot overflow even for extreme edges.
    const Sint64 width = Sint64{rect.right} - rect.left;
    const Sint64 height = Sint64{rect.bottom} - rect.top;
    // Only a rectangle inside the bitmap is copied out.
    if (width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 ||
        rect.right > static_cast<Sint64>(bitmap->GetWidth()) ||
        rect.bottom > static_cast<Sint64>(bitmap->GetHeight()) || width * height > kMaxPixels)
    {
        writer->Close();
        return false;
    }
    PixmetImageInfo* info = PixmetNewInfo(0);
    if (!info)
    {
        writer->Close();
        return false;
    }
    info->version = 343;
    info->width = static_cast<Sint32>(width);
    info->height = static_cast<Sint32>(height);
    // Fixed at 32 whatever the bitmap's depth, as _CopyOut expands each pixel to a full word.
    info->bitsPerPixel = 32;
    info->sourceDepth = 32;
    info->quality = static_cast<Sint32>(quality);
    info->dataSize = static_cast<Sint32>(width * height * 4);
    info->redBits = info->greenBits = info->blueBits = 8;
    const Uint32 code = _Code(*bitmap);
    // Eight bits even for the 1-bit and 4-bit alpha formats, because the copied words carry alpha
    // in a whole byte. Formats without alpha announce none, although their words may hold 255
    // there.
    info->alphaBits = code == kKWPixelFormat_A1R5G5B5 || code == kKWPixelFormat_A4R4G4B4 ||
                              code == kKWPixelFormat_A8R8G8B8
                          ? 8
                          : 0;
    // Four bytes a pixel without padding, which is the pitch handed to Write below.
    mWork.assign(static_cast<std::size_t>(width * height * 4), 0);
    bool ok = _CopyOut(*bitmap, rect, static_cast<Uint32>(width), static_cast<Uint32>(height)) &&
              writer->Write(info, mWork.data(), static_cast<Sint32>(width * 4));
    PixmetFree(info);
    // Close comes first in the expression so that it runs even after a failed write. Its own
    // failure also fails the call.
    ok = writer->Close() && ok;
    return ok;
}

bool cKWImageIO::WriteToStream(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                               const KWRect& rect, Uint32 quality)
{
    cKWRefPtr<cKWImageWriter> writer(static_cast<cKWImageWriter*>(cKWImageWriter::Create()));
    return writer && writer->SetStream(stream) &&
           _Write(writer.get(), selector, bitmap, rect, quality);
}

bool cKWImageIO::WriteToStreamRect(cIPXFile* stream, Uint32 selector, cIKWBitmap* bitmap,
                                   Uint32 quality)
{
    // Tested here because GetBounds is called before _Write could reject a null bitmap.
    if (!bitmap)
        return false;
    KWRect rect;
    bitmap->GetBounds(rect);
    return WriteToStream(stream, selector, bitmap, rect, quality);
}

bool cKWImageIO::WriteToPathRect(const cPXString& path, cIKWBitmap* bitmap, const KWRect& rect,
                                 Uint32 quality)
{
    cKWRefPtr<cPXFile> file(cPXFile::Create());
    if (!file)
        return false;
    file->SetPath(path);
    if (!file->Open(kPXFileAccessWrite, kPXFileCreateAlways, kPXFileShareRead))
        return false;
    // A file just created has no content to probe, so the codec can come only from the path's
    // extension.
    const bool written =
        WriteToStream(file.get(), kKWImageSelectByExtension, bitmap, rect, quality);
    // Closed before the result is looked at, so a failed write does not leave the file open, and a
    // failed close counts as a failed write.
    return file->Close() && written;
}

bool cKWImageIO::WriteToPath(const cPXString& path, cIKWBitmap* bitmap, Uint32 quality)
{
    if (!bitmap)
        return false;
    KWRect rect;
    bitmap->GetBounds(rect);
    return WriteToPathRect(path, bitmap, rect, quality);
}

bool cKWImageIO::WriteToSource(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                               const KWRect& rect, Uint32 quality)
{
    // Same route as WriteToStream, except that SetSource shows the object as a file first.
    cKWRefPtr<cKWImageWriter> writer(static_cast<cKWImageWriter*>(cKWImageWriter::Create()));
    return writer && writer->SetSource(object) &&
           _Write(writer.get(), selector, bitmap, rect, quality);
}

bool cKWImageIO::WriteToSourceRect(cIKWUnknown* object, Uint32 selector, cIKWBitmap* bitmap,
                                   Uint32 quality)
{
    if (!bitmap)
        return false;
    KWRect rect;
    bitmap->GetBounds(rect);
    return WriteToSource(object, selector, bitmap, rect, quality);
}

bool cKWImageIO::WriteToResource(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                                 Uint32 selector, cIKWBitmap* bitmap, const KWRect& rect,
                                 Uint32 quality)
{
    cIKWDBRecord* record = nullptr;
    cKWPersistResourceManagerPtr manager;
    // A given segment takes precedence and the manager is then not used. The manager is tested
    // only when there is no segment, and whichever of the two opened the record must also close
    // it.
    const bool opened = segment ? segment->OpenRecord(key, &record, 2)
                                : manager && manager->OpenRecord(key, &record, true);
    if (!opened || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    bool written = false;
    if (record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()))
        written = WriteToSource(typed.get(), selector, bitmap, rect, quality);
    // As when reading, the typed interface is dropped before the record is closed.
    typed = nullptr;
    if (segment)
        segment->CloseRecord(record);
    else
        manager->CloseRecord(key, record);
    return written;
}

bool cKWImageIO::WriteToResourceRect(const cKWPersistResourceKey& key, cIKWDBSegment* segment,
                                     cIKWBitmap* bitmap, Uint32 quality)
{
    if (!bitmap)
        return false;
    KWRect rect;
    bitmap->GetBounds(rect);
    // Image resources are kept in PNG form.
    return WriteToResource(key, segment, kPixmetCodecPNG, bitmap, rect, quality);
}

// The resource factory

bool cKWImageIO::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    // The short form hands on this factory's own setting as the first hint.
    return CreateInstance(type, iid, out, mSetting, 0);
}

bool cKWImageIO::CreateInstance(Uint32 type, Uint32 iid, void** out, Uint32 hint1, Uint32)
{
    // Only the first hint counts; the second is ignored.
    return KWCreateImageResource(type, iid, out, hint1);
}

bool cKWImageIO::ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    if (!resource || !record || resource->GetType() != kKWImageResourceType)
        return false;
    // The resource must offer the buffer interface, through which its bitmap is reached and filled
    // in place.
    cKWRefPtr<cIKWBuffer> buffer;
    if (!resource->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
        return false;
    cKWRefPtr<cIKWBitmap> bitmap;
    bitmap.Attach(buffer->GetBitmap());
    if (!bitmap)
        return false;
    // The resource manager hands a factory only the resources it made: this one's buffers.
    const Uint32 format = static_cast<cTRHBuffer*>(buffer.get())->GetFormat().code;
    // Chosen by content, so the result does not depend on a name. The buffer's own format wins; if
    // it has none, the low 16 bits of the setting serve as the format code.
    return ReadFromObject(record, kKWImageSelectByContent, bitmap.get(),
                          format != kKWPixelFormat_None ? format : mSetting & 0xffff);
}

bool cKWImageIO::WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record)
{
    if (!resource || !record || resource->GetType() != kKWImageResourceType)
        return false;
    cKWRefPtr<cIKWBuffer> buffer;
    if (!resource->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
        return false;
    cKWRefPtr<cIKWBitmap> bitmap;
    bitmap.Attach(buffer->GetBitmap());
    // Saves the whole bitmap as PNG with quality 100, whatever codec it was loaded with;
    // ReadResourceData finds the codec again by content.
    return bitmap && WriteToSourceRect(record, kPixmetCodecPNG, bitmap.get(), 100);
}
