// The shape-file row: every entry of a file is a frame; writing collects one entry a Write and
// lays the file out at CloseWrite.

#include "image/pixmet/PixmetCodecs.h"

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/shape/PixmetShape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace PixmetShapeCodec
{
namespace
{

// The entry table hangs off the file's codecWord from the moment _Open or _OpenWrite stores it
// until _Close or _CloseWrite frees it. Info, read and write calls borrow it through here, and a
// null file or an unset word both come back as null, which the callers test for.
PixmetShapeEntryTable* _Table(PixmetFile* file)
{
    return file ? static_cast<PixmetShapeEntryTable*>(file->codecWord) : nullptr;
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kPixmetTagShape, 0x0400B7FF, 75);
    if (!about)
        return nullptr;
    about->codecCount = 504;
    about->fileType = 0x2E667368;
    std::strcpy(about->extensions[0], ".fsh");
    std::strcpy(about->author, "Ilse Varnholt");
    std::snprintf(about->versionText, sizeof(about->versionText), "%.2f", 3.54);
    std::strcpy(about->shortName, "FSH");
    std::strcpy(about->secondName, "FSH");
    std::strcpy(about->longName, "PC Shape File");
    return about;
}

// Rewinds first, so the score does not depend on where the stream stood. A stream with fewer than
// 16 bytes scores 0 even if its tag matches.
int _Probe(void* stream)
{
    Uint8 bytes[16];
    if (!PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, bytes, 16))
        return 0;
    // The tag is put together with its first byte highest, unlike the little-endian fields after
    // it, so the bytes 53 48 50 49 give 0x53485049.
    const Uint32 tag = Uint32{bytes[0]} << 24 | Uint32{bytes[1]} << 16 | Uint32{bytes[2]} << 8 |
                       bytes[3];
    // The main tag scores 100 and the scan tag 98, so the two can still be ranked.
    if (tag == kPixmetTagShape)
        return 100;
    return tag == kPixmetTagShapeScan ? 98 : 0;
}

// On success the result is the number of entries, each of which is one frame. The loader gets both
// tags, matching what _Probe accepts.
int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    PixmetShapeEntryTable* table = nullptr;
    if (!PixmetShapeLoad(stream, &table, 1, kPixmetShapePlatformPC, kPixmetTagShape,
                         kPixmetTagShapeScan, 0))
        return 0;
    PixmetFile* file = nullptr;
    if (!PixmetNewFile(&file, kPixmetTagShape, static_cast<Sint32>(table->count), stream))
    {
        // Until codecWord is set the table belongs to this function, so a failed file allocation
        // has to release it here.
        PixmetShapeFreeEntries(table);
        *out = nullptr;
        return 0;
    }
    file->codecWord = table;
    *out = file;
    return static_cast<int>(table->count);
}

Uint32 _Argb(Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// An entry of a palette record; 0 past the record's bytes.
Uint32 _PaletteInt(const PixmetShapeEntry& entry, Uint64 at, int width)
{
    // The sum is made in 64 bits, so a large offset cannot wrap round and pass the test. Entries
    // past the end read as 0, so a short palette fills up with zero values instead of failing.
    if (at + static_cast<Uint64>(width) > entry.paletteSize)
        return 0;
    return PixmetShapeReadInt(entry.palette + at, width);
}

// Turns the palette record into 0xAARRGGBB colours and reports the channel depths they were stored
// with. It reads the 16-byte palette header unchecked, so the caller must have made sure that
// paletteSize is at least 16.
void _FillFromPalette(PixmetShapeInfoExt& ext, const PixmetShapeEntry& entry)
{
    PixmetImageInfo& info = ext.base;
    Uint32 first = 0;
    const Uint32 n = PixmetShapePaletteRange(entry.palette, &first);
    // Colours land at first to first + n - 1, so the count covers the unused places below first,
    // which stay 0 from the clearing in _Info. With first 16 and n 32 the count is 48.
    info.paletteCount = static_cast<Sint32>(first + n);
    ext.paletteX = 0;
    ext.paletteY = 0;
    const Uint32 code = entry.palette[0] & 0x7F;
    const bool swap = (PixmetShapeReadInt(entry.palette + 12, 2) & 0x2000) != 0;
    // When the header's 0x2000 bit is set, codes 0x20 and 0x21 store the second and third group of
    // eight in each 32 entries swapped. Flipping both middle bits undoes it: 8 reads from 16, 23
    // reads from 15, while 0 to 7 and 24 to 31 stay put.
    const auto position = [&](Uint32 j) {
        return swap && (code == 0x20 || code == 0x21) && j % 32 >= 8 && j % 32 <= 23 ? j ^ 0x18
                                                                                    : j;
    };
    const auto setBits = [&](Sint32 a, Sint32 r, Sint32 g, Sint32 b) {
        info.alphaBits = a;
        info.redBits = r;
        info.greenBits = g;
        info.blueBits = b;
    };
    // The 24-bit palettes key their last entry when it is black.
    const auto blackLast = [&](Uint32 bytesPer) {
        // Looks at the three stored bytes of entry 255, at offset 781 for three bytes an entry,
        // and only for a full 256-colour palette. An entry past the record's end reads as 0 and so
        // counts as black.
        return n == 256 && _PaletteInt(entry, 16 + 255 * bytesPer, 3) == 0;
    };
    for (Uint32 j = 0; j < n; ++j)
    {
        const Uint64 p = position(j);
        Uint32 colour = 0;
        switch (code)
        {
        case 0x20:
            colour = PixmetShapeToArgbBgr1555(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x21:
        {
            const Uint32 v = _PaletteInt(entry, 16 + p * 4, 4);
            colour = _Argb(v >> 24, v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
            break;
        }
        case 0x22:
        case 0x24:
        {
            const Uint32 v = _PaletteInt(entry, 16 + p * 3, 3);
            Uint32 r = v & 0xFF;
            Uint32 g = v >> 8 & 0xFF;
            Uint32 b = v >> 16 & 0xFF;
            if (code == 0x22)
            {
                // Widens a 0 to 63 channel to 0 to 255 with rounding: 63 gives 255 and 32 gives
                // 130.
                r = (r * 255 + 32) / 63;
                g = (g * 255 + 32) / 63;
                b = (b * 255 + 32) / 63;
            }
            const bool keyed = j == 255 && blackLast(3);
            colour = _Argb(keyed ? 0 : 255, r, g, b);
            break;
        }
        case 0x23:
            colour = PixmetShapeToArgbBgr555Half(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x29:
        case 0x31:
            colour = PixmetShapeToArgb565(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x2A:
            colour = _PaletteInt(entry, 16 + p * 4, 4);
            break;
        case 0x2C:
        case 0x2E:
        {
            const Uint32 v = _PaletteInt(entry, 16 + p * 4, 4);
            const Uint32 c = code == 0x2C ? PixmetShapeToArgb565(v & 0xFFFF)
                                          : PixmetShapeToArgb1555(v & 0xFFFF);
            // The low 16 bits hold the colour and the top byte a full alpha, which replaces the
            // alpha that the 16-bit conversion made up.
            colour = (c & 0x00FFFFFF) | (v >> 24) << 24;
            break;
        }
        case 0x2D:
        case 0x39:
            colour = PixmetShapeToArgb1555(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x30:
            colour = PixmetShapeToArgbIA8(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x32:
            colour = PixmetShapeToArgb5A3(_PaletteInt(entry, 16 + p * 2, 2));
            break;
        case 0x33:
        {
            // This code keeps two planes: n alpha and red words, padded to a multiple of 32 bytes,
            // then n green and blue words. For n 16 the second plane starts at 48, for n 17 at 80.
            const Uint64 second = 16 + (Uint64{n} * 2 + 31) / 32 * 32;
            const Uint32 ar = _PaletteInt(entry, 16 + p * 2, 2);
            const Uint32 gb = _PaletteInt(entry, second + p * 2, 2);
            colour = _Argb(ar & 0xFF, ar >> 8, gb & 0xFF, gb >> 8);
            break;
        }
        case 0x38:
        {
            const Uint32 v = _PaletteInt(entry, 16 + p * 4, 4);
            colour = _Argb(v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24);
            break;
        }
        default:
            // An unknown code leaves the colours zero and keeps the channel depths _Info set
            // beforehand, though the count is already filled in.
            return;
        }
        info.palette[first + j] = colour;
    }
    // These are the depths of the stored entries, not of the expanded colours. The two 24-bit
    // codes report one alpha bit only when their last entry is keyed.
    switch (code)
    {
    case 0x20:
    case 0x23:
    case 0x2D:
    case 0x39:
        setBits(1, 5, 5, 5);
        break;
    case 0x21:
    case 0x2A:
    case 0x33:
    case 0x38:
        setBits(8, 8, 8, 8);
        break;
    case 0x22:
        setBits(blackLast(3) ? 1 : 0, 6, 6, 6);
        break;
    case 0x24:
        setBits(blackLast(3) ? 1 : 0, 8, 8, 8);
        break;
    case 0x29:
    case 0x31:
        setBits(0, 5, 6, 5);
        break;
    case 0x2C:
        setBits(8, 5, 6, 5);
        break;
    case 0x2E:
        setBits(8, 5, 5, 5);
        break;
    case 0x30:
        setBits(8, 8, 0, 0);
        break;
    case 0x32:
        setBits(3, 5, 5, 5);
        break;
    default:
        break;
    }
}

// Makes up a palette for indexed pixels that come without one, so that each index shows as a grey
// or an alpha value. At most 256 entries are made, whatever the depth.
void _FillWithoutPalette(PixmetImageInfo& info, Uint32 code, Uint32 depth)
{
    const Uint32 n = 1u << std::min<Uint32>(depth, 8);
    info.paletteCount = static_cast<Sint32>(n);
    const auto bits = [&](Sint32 a, Sint32 r, Sint32 g, Sint32 b) {
        info.alphaBits = a;
        info.redBits = r;
        info.greenBits = g;
        info.blueBits = b;
    };
    for (Uint32 i = 0; i < n; ++i)
    {
        Uint32 colour = 0;
        switch (code)
        {
        case 0x10:
        {
            // Spreads 16 steps over the whole range, 17 apart: index 10 gives 170.
            const Uint32 grey = i * 255 / 15;
            colour = _Argb(255, grey, grey, grey);
            break;
        }
        case 0x11:
            colour = _Argb(255, i, i, i);
            break;
        case 0x12:
        {
            // The low four bits are grey and the high four alpha, so index 0xA3 gives grey 51 and
            // alpha 170.
            const Uint32 grey = (i % 16) * 255 / 15;
            colour = _Argb((i / 16) * 255 / 15, grey, grey, grey);
            break;
        }
        case 0x64:
            colour = _Argb(i, 255, 255, 255);
            break;
        default:
        {
            // A single entry would make the divisor below zero. Otherwise the ramp runs from black
            // to white: two bits give 0, 85, 170 and 255.
            if (n < 2)
                return;
            const Uint32 grey = i * 255 / (n - 1);
            colour = _Argb(255, grey, grey, grey);
            break;
        }
        }
        info.palette[i] = colour;
    }
    switch (code)
    {
    case 0x10:
        bits(0, 4, 0, 0);
        break;
    case 0x11:
        bits(0, 8, 0, 0);
        break;
    case 0x12:
        bits(4, 4, 0, 0);
        break;
    case 0x64:
        bits(8, 0, 0, 0);
        break;
    default:
        // Only alpha is cleared; the colour channels keep the 8 bits set by _Info.
        info.alphaBits = 0;
        break;
    }
}

// Builds a fresh info record for one frame from its 16-byte header, its attachments and its
// palette. The file keeps no pointer to the record, so it passes to the caller. Null means a bad
// frame number, a missing or refused picture, or no memory.
PixmetImageInfo* _Info(PixmetFile* file, int frame)
{
    PixmetShapeEntryTable* table = _Table(file);
    if (!table || frame < 0 || static_cast<Uint32>(frame) >= table->count)
        return nullptr;
    PixmetShapeEntry& entry = table->Entries()[frame];
    const Uint8* record = entry.image;
    if (!record || entry.imageSize < 16)
        return nullptr;
    // Sign-extends the low 12 bits: 0x7FF stays 2047, 0x800 becomes -2048 and 0xFFF becomes -1.
    const auto signed12 = [](Uint32 word) {
        const Sint32 value = static_cast<Sint32>(word & 0xFFF);
        return value >= 0x800 ? value - 0x1000 : value;
    };
    // The top bits of the x word are flags. They are added to the table's own entry, not to a
    // copy, and must be there before info.variant is taken from it; repeated calls set the same
    // bits again.
    const Uint32 xWord = PixmetShapeReadInt(record + 12, 2);
    if (xWord & 0x8000)
        entry.flags |= kPixmetShapeFreeFlag15;
    if (xWord & 0x4000)
        entry.flags |= kPixmetShapeFreeFlag14;
    if (xWord & 0x2000)
        entry.flags |= kPixmetShapeSwizzle;
    const Uint32 depth = PixmetShapeBitsPerPixel(record);
    if (depth > 8)
        entry.flags &= ~kPixmetShapeNoPalette;
    // A picture its record cannot hold, even at the densest coding, is refused.
    const Sint64 pixels =
        Sint64{PixmetShapeReadInt(record + 4, 2)} * PixmetShapeReadInt(record + 6, 2);
    // The pixel count is kept in 64 bits because two 16-bit sides can multiply past 32 bits. The
    // division rounds up, so a partly used last byte counts as a whole one.
    if (frame >= file->frameCount || pixels > kPixmetMaxPixels ||
        (pixels + kPixmetMostPixelsPerByte - 1) / kPixmetMostPixelsPerByte >
            Sint64{entry.totalSize})
        return nullptr;
    auto* ext = static_cast<PixmetShapeInfoExt*>(PixmetMalloc(sizeof(PixmetShapeInfoExt)));
    if (!ext)
        return nullptr;
    // The clearing matters later: it ends the four-character name and leaves unset palette places
    // and absent attachments at zero.
    std::memset(ext, 0, sizeof(PixmetShapeInfoExt));
    PixmetImageInfo& info = ext->base;
    info.tag = kPixmetTagShape;
    info.size = kPixmetShapeInfoSize;
    info.version = kPixmetVersion;
    info.frame = frame;
    info.width = static_cast<Sint32>(PixmetShapeReadInt(record + 4, 2));
    info.height = static_cast<Sint32>(PixmetShapeReadInt(record + 6, 2));
    info.variant = static_cast<Sint32>(entry.flags);
    info.packed = static_cast<Sint32>(entry.compression);
    info.dataSize = static_cast<Sint32>(entry.totalSize);
    info.quality = 100;
    info.alphaBits = 1;
    info.redBits = info.greenBits = info.blueBits = 8;
    info.centreX = static_cast<Sint16>(PixmetShapeReadInt(record + 8, 2));
    info.centreY = static_cast<Sint16>(PixmetShapeReadInt(record + 10, 2));
    info.positionX = signed12(xWord);
    info.positionY = signed12(PixmetShapeReadInt(record + 14, 2));
    std::memcpy(info.name, entry.name, 4);
    // Strips trailing spaces only, so a space inside the name stays.
    for (int i = 3; i >= 0 && info.name[i] == ' '; --i)
        info.name[i] = 0;
    // Only the pair list can fail the whole call; the results of the other attachments are
    // ignored.
    if (!PixmetShapeGetPairList(table, static_cast<Uint32>(frame), ext))
    {
        PixmetFree(ext);
        return nullptr;
    }
    PixmetShapeGetLongName(table, static_cast<Uint32>(frame), ext);
    PixmetShapeGetComment(table, static_cast<Uint32>(frame), ext);
    PixmetShapeGetQuadList(table, static_cast<Uint32>(frame), ext);
    PixmetShapeGetExtraValues(table, static_cast<Uint32>(frame), ext);
    PixmetShapeGetMetalBinFlags(table, static_cast<Uint32>(frame), ext);
    const Uint32 code = record[0] & 0x7F;
    if (depth <= 8)
    {
        // A depth of 0 is treated as 8 bits, which gives a 256-entry ramp when there is no
        // palette.
        const Uint32 indexDepth = depth == 0 ? 8 : depth;
        info.bitsPerPixel = 8;
        info.sourceDepth = static_cast<Sint32>(indexDepth);
        if (entry.palette && entry.paletteSize >= 16)
            _FillFromPalette(*ext, entry);
        else
            _FillWithoutPalette(info, code, indexDepth);
        // base is the first field of the allocation, so this pointer is also the address of the
        // whole extended record and can be cast back to it or freed. It has to stay first.
        return &info;
    }
    // Everything deeper than 8 bits is reported as 32-bit pixels; sourceDepth and the channel bits
    // keep what the record stored.
    info.bitsPerPixel = 32;
    info.paletteCount = 0;
    info.sourceDepth = static_cast<Sint32>(depth);
    const auto bits = [&](Sint32 a, Sint32 r, Sint32 g, Sint32 b) {
        info.alphaBits = a;
        info.redBits = r;
        info.greenBits = g;
        info.blueBits = b;
    };
    if (depth == 12)
        bits(0, 2, 8, 2);
    else if (depth < 16)
        bits(1, 5, 5, 5);
    else if (depth == 16)
    {
        switch (code)
        {
        case 0x6D:
            bits(4, 4, 4, 4);
            break;
        case 0x67:
            bits(0, 6, 5, 5);
            break;
        case 0x65:
            bits(8, 8, 0, 0);
            break;
        case 0x68:
            bits(0, 4, 8, 4);
            break;
        default:
            bits(0, 5, 6, 5);
            break;
        }
    }
    else if (code == 0x66)
        bits(6, 6, 6, 6);
    else if (code == 0x6A)
        bits(2, 10, 10, 10);
    else
    {
        // Colour takes up to 8 bits a channel and alpha what is left: depth 24 gives 0 and 8, 8,
        // 8, depth 32 gives 8 and 8, 8, 8.
        const Sint32 c = std::min<Sint32>(static_cast<Sint32>(depth) / 3, 8);
        bits(static_cast<Sint32>(depth) - 3 * c, c, c, c);
    }
    // Bytes 16 and 17 are the first after the header, hence the size test of 18. The two block
    // tests below must come last, as they replace the bits chosen from the depth alone.
    const bool explicitStream = entry.imageSize >= 18 && record[16] == 0x1A && record[17] == 0xFB;
    if ((depth == 32 && entry.compression == kPixmetShapePackedBlocks) || code == 0x61 ||
        code == 0x62)
        bits(explicitStream || code == 0x61 ? 4 : 3, 5, 6, 5);
    if ((depth == 16 && entry.compression == kPixmetShapePackedBlocks) || code == 0x1E ||
        code == 0x60)
        bits(1, 5, 6, 5);
    return &info;
}

// The frame comes from the info record and no position is kept, so frames can be read in any order
// and more than once.
int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    PixmetShapeEntryTable* table = _Table(file);
    if (!table || !info || info->frame < 0 || static_cast<Uint32>(info->frame) >= table->count)
        return 0;
    const PixmetShapeEntry& entry = table->Entries()[info->frame];
    if (!entry.image)
        return 0;
    return PixmetShapeDecodeImage(entry.image, entry.imageSize, static_cast<Uint8*>(pixels),
                                  pitch, kPixmetShapePlatformPC);
}

int _Close(PixmetFile* file)
{
    if (!file)
        return 1;
    // The table goes first, since the file holds the only pointer to it.
    PixmetShapeFreeEntries(_Table(file));
    PixmetFree(file);
    return 1;
}

// The count fixes the table's size and so the most images that _Write will take; a negative one is
// treated as 0.
int _OpenWrite(PixmetFile** out, void* stream, const char*, int count)
{
    PixmetShapeEntryTable* table = PixmetShapeNewTable(static_cast<Uint64>(std::max(count, 0)));
    if (!table)
        return 0;
    PixmetFile* file = nullptr;
    if (!PixmetNewFile(&file, kPixmetTagShape, std::max(count, 0), stream))
    {
        PixmetShapeFreeWritten(table);
        return 0;
    }
    file->codecWord = table;
    *out = file;
    return 1;
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    PixmetShapeEntryTable* table = _Table(file);
    if (!table || file->frameCounter >= file->frameCount)
        return 0;
    // The counter moves on before the image is added, so an image that fails still uses up its
    // slot and is counted at the close.
    const Uint32 index = static_cast<Uint32>(file->frameCounter++);
    return PixmetShapeAddImage(table, info, pixels, pitch, index, kPixmetShapePlatformPC, 0);
}

int _CloseWrite(PixmetFile* file)
{
    if (!file)
        return 0;
    PixmetShapeEntryTable* table = _Table(file);
    int result = 0;
    if (table)
    {
        // The table was made for the announced count; lowering it to the slots used keeps the rest
        // out of the file. Opened for 10 and written 3 times, it lists 3 entries.
        table->count = static_cast<Uint32>(std::max(file->frameCounter, 0));
        result = PixmetShapeWriteFile(file->stream, table, kPixmetShapePlatformPC, 0, 1,
                                      kPixmetTagShape, 15, 15, 15, 0, 15);
        // Table and file are released whether or not the writing worked, so the file must not be
        // used after this call even when the result is 0.
        PixmetShapeFreeWritten(table);
    }
    PixmetFree(file);
    return result;
}

} // namespace
} // namespace PixmetShapeCodec

// The functions are matched by position, so the order must follow the members of PixmetCodec.
// _Close and _CloseWrite have the same signature, and swapping them would still compile.
const PixmetCodec kPixmetShapeRow = {
    PixmetShapeCodec::_About,     PixmetShapeCodec::_Probe, PixmetShapeCodec::_Open,
    PixmetShapeCodec::_Info,      PixmetShapeCodec::_Read,  PixmetShapeCodec::_Close,
    PixmetShapeCodec::_OpenWrite, PixmetShapeCodec::_Write, PixmetShapeCodec::_CloseWrite};
