// The Targa row: colour-mapped, true-colour and greyscale pictures, plain or run-length, with
// either row order and either horizontal direction on reading.

#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetCodecs.h"

#include <algorithm>
#include <vector>

namespace PixmetTarga
{
namespace
{

// The file's 18 header bytes as values. imageType is 1 for mapped, 2 for true-colour and 3 for
// grey pixels, plus 8 when run-length coded. In descriptor the low four bits count alpha bits,
// 0x10 means right to left and 0x20 means top row first.
struct sHeader
{
    Uint8 idLength = 0;
    Uint8 mapType = 0;
    Uint8 imageType = 0;
    Uint16 mapOrigin = 0;
    Uint16 mapLength = 0;
    Uint8 entrySize = 0;
    Sint16 xOrigin = 0;
    Sint16 yOrigin = 0;
    Uint16 width = 0;
    Uint16 height = 0;
    Uint8 bits = 0;
    Uint8 descriptor = 0;
};

// Seeks to the start itself, so _Probe, _Info and _Read may call it wherever the stream stands; on
// success the stream is left just past the header. On failure out keeps its old values.
bool _ReadHeader(void* stream, sHeader& out)
{
    Uint8 bytes[18];
    if (!PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, bytes, 18))
        return false;
    out.idLength = bytes[0];
    out.mapType = bytes[1];
    out.imageType = bytes[2];
    out.mapOrigin = PixmetLE16(bytes + 3);
    out.mapLength = PixmetLE16(bytes + 5);
    out.entrySize = bytes[7];
    out.xOrigin = static_cast<Sint16>(PixmetLE16(bytes + 8));
    out.yOrigin = static_cast<Sint16>(PixmetLE16(bytes + 10));
    out.width = PixmetLE16(bytes + 12);
    out.height = PixmetLE16(bytes + 14);
    out.bits = bytes[16];
    out.descriptor = bytes[17];
    return true;
}

bool _KnownBits(Uint32 bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Maps 0 to 31 onto the full 0 to 255: 31 gives 255 and 16 gives 131. A plain shift by three would
// stop at 248.
Uint32 _FiveToEight(Uint32 channel)
{
    return channel * 255 / 31;
}

PixmetCodecAbout* _About()
{
    PixmetCodecAbout* about = PixmetNewAbout(kPixmetTagTarga, 0x93D7, 100);
    if (!about)
        return nullptr;
    about->fileType = 0x54504943;
    std::strcpy(about->extensions[0], ".tga");
    std::strcpy(about->extensions[1], ".vda");
    std::strcpy(about->extensions[2], ".icb");
    std::strcpy(about->extensions[3], ".vst");
    std::strcpy(about->author, "Varnholt");
    std::strcpy(about->versionText, "1.38");
    std::strcpy(about->shortName, "TGA");
    std::strcpy(about->secondName, "Targa");
    std::strcpy(about->longName, "Targa");
    return about;
}

// A Targa file begins with no signature, so the header is judged by its values. An unsupported
// type or pixel size gives 0, a supported header with ordinary sizes 100, and one with unusual
// sizes 60, such as a width of 5000.
int _Probe(void* stream)
{
    sHeader header;
    if (!_ReadHeader(stream, header))
        return 0;
    const Uint32 type = header.imageType;
    if (header.mapType > 1 || !((type >= 1 && type <= 3) || (type >= 9 && type <= 11)) ||
        !_KnownBits(header.bits))
        return 0;
    // The origins are compared unsigned, so a negative one such as -1 counts as 65535 and lowers
    // the score.
    const bool plausible =
        header.width >= 1 && header.width <= 4096 && header.height >= 1 && header.height <= 2048 &&
        header.mapOrigin <= 255 && header.mapLength <= 256 && header.entrySize <= 32 &&
        static_cast<Uint16>(header.xOrigin) <= 4096 && static_cast<Uint16>(header.yOrigin) <= 2048;
    return plausible ? 100 : 60;
}

// The header is not parsed here: _Info and _Read each read it afresh, so the file carries no codec
// state.
int _Open(PixmetFile** out, void* stream, const char*, Uint8)
{
    return PixmetNewFile(out, kPixmetTagTarga, 1, stream);
}

// Sixteen-bit pixels or map entries have an alpha bit only if the descriptor says exactly 1.
// Otherwise the pixel size decides: 32 gives 8, while 24 and 8 clamp to 0.
Sint32 _AlphaBits(const sHeader& header)
{
    const bool sixteen =
        header.bits == 15 || header.bits == 16 ||
        (header.bits == 8 && header.mapType && (header.entrySize == 15 || header.entrySize == 16));
    if (sixteen)
        return (header.descriptor & 0x0F) == 1 ? 1 : 0;
    return std::clamp(static_cast<Sint32>(header.bits) - 24, 0, 8);
}

// Reads the colour map's entries; those whose index passes the record's 256 are dropped.
bool _ReadPalette(void* stream, const sHeader& header, Uint32 count, Sint32 alphaBits,
                  PixmetImageInfo& info)
{
    const Uint32 entryBytes = header.entrySize == 32 ? 4 : header.entrySize == 24 ? 3 : 2;
    std::vector<Uint8> bytes(std::size_t{count} * entryBytes);
    if (!PixmetReadAll(stream, bytes.data(), static_cast<Sint64>(bytes.size())))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        const Uint32 index = header.mapOrigin + i;
        // The index only grows, so the rest can go too: origin 250 with 10 entries fills 250 to
        // 255 and drops four.
        if (index >= 256)
            break;
        const Uint8* entry = bytes.data() + std::size_t{i} * entryBytes;
        Uint32 word = 0;
        if (entryBytes == 4)
            word =
                Uint32{entry[3]} << 24 | Uint32{entry[2]} << 16 | Uint32{entry[1]} << 8 | entry[0];
        else if (entryBytes == 3)
            word = 0xFF000000 | Uint32{entry[2]} << 16 | Uint32{entry[1]} << 8 | entry[0];
        else
        {
            const Uint32 w = PixmetLE16(entry);
            // The top bit counts as alpha only when the header claims an alpha bit; otherwise it
            // is ignored and the entry is opaque.
            const Uint32 alpha = alphaBits ? 255 * (w >> 15) : 255;
            word = alpha << 24 | _FiveToEight(w >> 10 & 31) << 16 | _FiveToEight(w >> 5 & 31) << 8 |
                   _FiveToEight(w & 31);
        }
        info.palette[index] = word;
    }
    return true;
}

PixmetImageInfo* _Info(PixmetFile* file, int)
{
    if (!file)
        return nullptr;
    void* stream = file->stream;
    sHeader header;
    const int length = PixmetStreamLength(stream);
    // A header no Targa can have is refused rather than decoded as noise.
    if (!_ReadHeader(stream, header) || !_KnownBits(header.bits) || header.mapType > 1 ||
        !((header.imageType & 7) >= 1 && (header.imageType & 7) <= 3) || (header.imageType & ~11))
        return nullptr;
    Sint32 x = header.xOrigin;
    Sint32 y = header.yOrigin;
    // The record's positions are for a picture running left to right and top down, so an axis the
    // file runs the other way has its origin negated. _Write stores rows bottom up and negates
    // positionY in turn, which brings the same value back.
    if (header.descriptor & 0x10)
        x = -x;
    if (!(header.descriptor & 0x20))
        y = -y;
    const Sint32 alphaBits = _AlphaBits(header);
    // The pixels must fit in what follows the header and map: plain ones whole, run-length ones
    // as a packet of 128 pixels at best, packets never spanning rows.
    const Sint64 pixelBytes = (header.bits + 7) / 8;
    const Sint64 start =
        18 + header.idLength +
        (header.mapType ? Sint64{header.mapLength} * ((header.entrySize + 7) / 8) : 0);
    const Sint64 width = header.width;
    // For 200 pixels of 24 bits a plain row needs 600 bytes, a run-length row at least two packets
    // of 1 + 3 bytes, so 8.
    const Sint64 needed = header.imageType & 8
                              ? (width + 127) / 128 * (1 + pixelBytes) * header.height
                              : width * header.height * pixelBytes;
    if (width * header.height > kPixmetMaxPixels || !PixmetStreamHolds(stream, start, needed))
        return nullptr;
    // A failed seek is acted on at the end, together with a failed map read, where the record is
    // freed. On success the stream stands at the colour map, where _ReadPalette expects it.
    bool ok = PixmetStreamSeek(stream, 18 + header.idLength, 0) != 0;
    const Uint32 type = header.imageType & 7;
    Uint32 colours = type == 1 ? header.mapLength : type == 3 ? 256 : 0;

    PixmetImageInfo* info = PixmetNewInfo(kPixmetTagTarga);
    if (!info)
        return nullptr;
    info->width = header.width;
    info->height = header.height;
    info->dataSize = length;
    info->packed = header.imageType & 8 ? 1 : 0;
    info->quality = 100;
    info->positionX = x;
    info->positionY = y;
    info->paletteOrigin = header.mapOrigin;
    if (header.bits >= 15)
    {
        info->bitsPerPixel = 32;
        const bool sixteen = header.bits == 15 || header.bits == 16;
        // Both two-byte forms are recorded as 15; _PixelBytes gives two bytes for either and
        // _DecodePixel treats them the same.
        info->sourceDepth = sixteen ? 15 : header.bits;
        info->redBits = info->greenBits = info->blueBits = sixteen ? 5 : 8;
        info->alphaBits = header.bits == 32 ? alphaBits : 0;
    }
    else
    {
        info->bitsPerPixel = 8;
        info->sourceDepth = header.bits;
        if (colours == 0)
            colours = 256;
        // Every entry of the map is read; the record holds 256 of them.
        info->paletteCount = static_cast<Sint32>(std::min<Uint32>(colours, 256));
        info->redBits = info->greenBits = info->blueBits = 8;
        if (!header.mapType)
        {
            for (Uint32 i = 0; i < 256; ++i)
                info->palette[i] = 0xFF000000 | i << 16 | i << 8 | i;
        }
        else if (header.entrySize == 32 || header.entrySize == 24 || header.entrySize == 15 ||
                 header.entrySize == 16)
        {
            ok = ok && _ReadPalette(stream, header, colours, alphaBits, *info);
            // Map entries of 15 or 16 bits set the colour bits to 5, which is what lets _Write
            // store a map in two-byte entries again.
            if (header.entrySize == 32)
                info->alphaBits = 8;
            else if (header.entrySize != 24)
                info->redBits = info->greenBits = info->blueBits = 5;
        }
        else
            info->alphaBits = alphaBits;
    }
    if (!ok)
    {
        PixmetFree(info);
        return nullptr;
    }
    return info;
}

Uint32 _PixelBytes(Sint32 depth)
{
    return static_cast<Uint32>((depth + 7) & ~7) / 8;
}

// File pixels are little-endian, blue first: the hex bytes 30, 20, 10 become FF102030, while depth
// 8 gives the bare index. The caller must hold depth to the _KnownBits values, since whatever has
// no case of its own is read as four bytes.
Uint32 _DecodePixel(const Uint8* bytes, Sint32 depth, bool alpha)
{
    switch (depth)
    {
        case 8:
            return bytes[0];
        case 15:
        case 16:
        {
            const Uint32 w = PixmetLE16(bytes);
            const Uint32 a = alpha ? (w & 0x8000 ? 255 : 0) : 255;
            return a << 24 | _FiveToEight(w >> 10 & 31) << 16 | _FiveToEight(w >> 5 & 31) << 8 |
                   _FiveToEight(w & 31);
        }
        case 24:
            return 0xFF000000 | Uint32{bytes[2]} << 16 | Uint32{bytes[1]} << 8 | bytes[0];
        default:
            return Uint32{bytes[3]} << 24 | Uint32{bytes[2]} << 16 | Uint32{bytes[1]} << 8 |
                   bytes[0];
    }
}

void _Put(Uint8* row, Sint64 x, bool words, Uint32 value)
{
    if (words)
        PixmetPutPixel(row, x, value);
    else
        row[x] = static_cast<Uint8>(value);
}

// Fills one row from the stream's current place and, on success, leaves the stream at the next
// row. buffer must hold a full plain row; _Read sizes it once for the whole picture. When the
// stream runs short the result is false and the row may be partly filled.
bool _ReadRow(void* stream, const PixmetImageInfo& info, Uint8* row, std::vector<Uint8>& buffer)
{
    const Sint32 depth = info.sourceDepth;
    const Uint32 bytes = _PixelBytes(depth);
    const bool words = info.bitsPerPixel == 32;
    const bool alpha = info.alphaBits != 0;
    const Sint64 width = info.width;
    if (!info.packed)
    {
        if (!PixmetReadAll(stream, buffer.data(), width * bytes))
            return false;
        for (Sint64 x = 0; x < width; ++x)
            _Put(row, x, words, _DecodePixel(buffer.data() + x * bytes, depth, alpha));
        return true;
    }
    Sint64 x = 0;
    while (x < width)
    {
        Uint8 packet = 0;
        if (!PixmetReadAll(stream, &packet, 1))
            return false;
        // The low seven bits hold the count less one: 0x83 is one pixel repeated 4 times, 0x03 is
        // 4 pixels as they stand.
        const Sint64 n = (packet & 0x7F) + 1;
        // A packet reaching past the row keeps what fits; a raw packet's excess is read too.
        const Sint64 fits = std::min(n, width - x);
        if (packet & 0x80)
        {
            Uint8 pixel[4] = {};
            if (!PixmetReadAll(stream, pixel, bytes))
                return false;
            const Uint32 value = _DecodePixel(pixel, depth, alpha);
            for (Sint64 i = 0; i < fits; ++i)
                _Put(row, x + i, words, value);
        }
        else
        {
            // Room for the longest packet, 128 pixels of four bytes, so n * bytes always fits.
            Uint8 raw[128 * 4];
            if (!PixmetReadAll(stream, raw, n * bytes))
                return false;
            for (Sint64 i = 0; i < fits; ++i)
                _Put(row, x + i, words, _DecodePixel(raw + i * bytes, depth, alpha));
        }
        x += fits;
    }
    return true;
}

int _Read(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch)
{
    if (!file || !info || !pixels || info->width <= 0 || info->height <= 0)
        return 0;
    const Sint32 depth = info->sourceDepth;
    const bool words = info->bitsPerPixel == 32;
    // The record must be consistent: one byte per pixel for depth 8, words for the deeper ones.
    // _ReadRow relies on this when it chooses how to store a pixel.
    if (!_KnownBits(static_cast<Uint32>(depth)) || words != (depth > 8) ||
        (!words && info->bitsPerPixel != 8))
        return 0;
    void* stream = file->stream;
    sHeader header;
    if (!_ReadHeader(stream, header))
        return 0;
    // Steps over what lies between header and pixels. That is at most 18 + 255 + 65535 * 32 bytes,
    // so the offset fits an int.
    Sint64 start = 18 + header.idLength;
    if (header.mapType)
        start += Sint64{header.mapLength} * ((header.entrySize + 7) / 8);
    if (!PixmetStreamSeek(stream, static_cast<int>(start), 0))
        return 0;
    const Sint64 width = info->width;
    const Sint64 height = info->height;
    std::vector<Uint8> buffer(static_cast<std::size_t>(width * _PixelBytes(depth)));
    const bool topDown = header.descriptor & 0x20;
    const bool rightToLeft = header.descriptor & 0x10;
    Uint8* base = static_cast<Uint8*>(pixels);
    for (Sint64 y = 0; y < height; ++y)
    {
        // Rows come in file order and land top down: in a bottom-up file of 3 rows the first one
        // read goes to row 2.
        Uint8* row = base + (topDown ? y : height - 1 - y) * pitch;
        if (!_ReadRow(stream, *info, row, buffer))
            return 0;
        // Mirrors the row in place after decoding, since packets have to be unpacked in file
        // order.
        if (rightToLeft)
        {
            if (words)
                for (Sint64 a = 0, b = width - 1; a < b; ++a, --b)
                {
                    const Uint32 left = PixmetGetPixel(row, a);
                    PixmetPutPixel(row, a, PixmetGetPixel(row, b));
                    PixmetPutPixel(row, b, left);
                }
            else
                std::reverse(row, row + width);
        }
    }
    return 1;
}

// The byte layout of Write.
struct sWriter
{
    Uint32 depth = 0;
    bool grey = false;
    // Whether the top bit of a 16-bit pixel carries alpha rather than a constant 1.
    bool alphaBit = false;
    Uint8 greyMap[256] = {};
};

void _EncodePixel(const sWriter& w, const Uint8* source, Sint64 x, std::vector<Uint8>& out)
{
    if (w.depth == 8)
    {
        out.push_back(w.grey ? w.greyMap[source[x]] : source[x]);
        return;
    }
    const Uint32 p = PixmetGetPixel(source, x);
    const Uint8 a = static_cast<Uint8>(p >> 24), r = static_cast<Uint8>(p >> 16),
                g = static_cast<Uint8>(p >> 8), b = static_cast<Uint8>(p);
    if (w.depth == 16)
    {
        // Alpha survives as one bit, set from 128 up. Opaque red, FFFF0000, gives the word 0xFC00
        // and is stored as 00, FC.
        const Uint32 top = w.alphaBit ? a >> 7 : 1;
        const Uint32 word = top << 15 | Uint32{r} >> 3 << 10 | Uint32{g} >> 3 << 5 | Uint32{b} >> 3;
        out.push_back(static_cast<Uint8>(word));
        out.push_back(static_cast<Uint8>(word >> 8));
        return;
    }
    out.push_back(b);
    out.push_back(g);
    out.push_back(r);
    if (w.depth == 32)
        out.push_back(a);
}

// Compares source pixels, not what gets stored: two that differ only in bits the file drops count
// as different, which costs space but does not change the picture.
bool _Same(const sWriter& w, const Uint8* source, Sint64 a, Sint64 b)
{
    return w.depth == 8 ? source[a] == source[b]
                        : PixmetGetPixel(source, a) == PixmetGetPixel(source, b);
}

// Counts equal pixels from position, at most 128, the longest a packet can hold, and gives 0 at
// the end of the row. _EncodeRow needs that 0 when it looks past the last run.
Sint64 _Run(const sWriter& w, const Uint8* source, Sint64 position, Sint64 end)
{
    Sint64 run = 0;
    while (position + run < end && run < 128 && _Same(w, source, position + run, position))
        ++run;
    return run;
}

void _EncodeRow(const sWriter& w, bool packed, const Uint8* source, Sint64 width,
                std::vector<Uint8>& out)
{
    out.clear();
    if (!packed)
    {
        for (Sint64 x = 0; x < width; ++x)
            _EncodePixel(w, source, x, out);
        return;
    }
    Sint64 position = 0;
    while (position < width)
    {
        const Sint64 r = width - position;
        const Sint64 a = _Run(w, source, position, width);
        const Sint64 b = _Run(w, source, position + a, width);
        // Chooses a raw packet for a lone pixel and, at one byte per pixel, also for a pair with
        // no run after it: A A B C starts raw, because a run packet for the pair would take two
        // bytes, as many as the pair itself. Wider pixels gain from two equal ones on.
        if (a < 3 && (a < 2 || (b < 2 && w.depth == 8)))
        {
            // The raw packet grows until a run long enough to pay begins: 3 pixels at depth 8, 2
            // above it. _Run answers 0 at the row's end, so k < r is what stops the search there.
            const Sint64 shorter = w.depth > 8 ? 2 : 3;
            Sint64 k = 1;
            while (_Run(w, source, position + k, width) < shorter && k < r && k < 128)
                ++k;
            // A tail of up to three pixels joins the raw packet: with 10 pixels to go and k at 7,
            // all 10 go raw. The cap of 128 comes afterwards, and what it cuts off is taken up by
            // the next pass of the loop.
            if (k >= r - 3)
                k = r;
            k = std::min<Sint64>(k, 128);
            out.push_back(static_cast<Uint8>(k - 1));
            for (Sint64 i = 0; i < k; ++i)
                _EncodePixel(w, source, position + i, out);
            position += k;
            continue;
        }
        out.push_back(static_cast<Uint8>(0x80 | (a - 1)));
        _EncodePixel(w, source, position, out);
        position += a;
    }
}

int _Write(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch)
{
    if (!file || !info || !pixels || info->width <= 0 || info->height <= 0 ||
        info->width > 0xFFFF || info->height > 0xFFFF)
        return 0;
    if (info->bitsPerPixel != 8 && info->bitsPerPixel != 32)
        return 0;
    sWriter w;
    Sint32 alphaBits = info->alphaBits;
    // The buffer's layout decides between indices and colour words.
    if (info->bitsPerPixel == 8)
        w.depth = 8;
    else if (alphaBits <= 1 && info->redBits <= 5 && info->greenBits <= 5 && info->blueBits <= 5)
        w.depth = 16;
    else if (alphaBits == 0)
        w.depth = 24;
    else
        w.depth = 32;
    if (w.depth == 24)
        alphaBits = 0;
    w.alphaBit = alphaBits != 0;
    // The map covers the record's 256 entries at most.
    const Uint32 origin = static_cast<Uint32>(std::clamp(info->paletteOrigin, 0, 255));
    // Origin plus count stays within 256: origin 16 with 256 colours leaves 240 entries to write.
    const Uint32 count =
        w.depth == 8 ? std::min<Uint32>(static_cast<Uint32>(std::clamp(info->paletteCount, 0, 256)),
                                        256 - origin)
                     : 0;
    Uint8 mapType = count ? 1 : 0;
    Uint8 imageType = w.depth == 8 ? 1 : 2;
    Uint8 entrySize = 32;
    if (w.depth == 8)
    {
        // An indexed picture whose colours are all opaque greys needs no map: greyMap turns each
        // index into its level as it is written. An empty palette counts as grey too.
        bool grey = true;
        const Uint32 entries = static_cast<Uint32>(std::clamp(info->paletteCount, 0, 256));
        for (Uint32 i = 0; i < entries && grey; ++i)
        {
            const Uint32 p = info->palette[i];
            grey = (p >> 24) == 255 && (p >> 16 & 0xFF) == (p >> 8 & 0xFF) &&
                   (p >> 8 & 0xFF) == (p & 0xFF);
        }
        if (grey)
        {
            w.grey = true;
            imageType = 3;
            mapType = 0;
            for (Uint32 i = 0; i < 256; ++i)
                w.greyMap[i] = static_cast<Uint8>(info->palette[i]);
        }
    }
    if (info->packed)
        imageType = static_cast<Uint8>(imageType + 8);
    std::vector<Uint8> map;
    if (mapType)
    {
        const bool fives = info->redBits == 5 && info->greenBits == 5 && info->blueBits == 5;
        for (Uint32 i = origin; i < origin + count; ++i)
        {
            const Uint32 p = info->palette[i];
            if (fives && alphaBits <= 1)
            {
                entrySize = 16;
                const Uint32 top = alphaBits ? p >> 31 : 1;
                const Uint32 word =
                    top << 15 | (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
                map.push_back(static_cast<Uint8>(word));
                map.push_back(static_cast<Uint8>(word >> 8));
                continue;
            }
            entrySize = alphaBits == 8 ? 32 : 24;
            map.push_back(static_cast<Uint8>(p));
            map.push_back(static_cast<Uint8>(p >> 8));
            map.push_back(static_cast<Uint8>(p >> 16));
            if (entrySize == 32)
                map.push_back(static_cast<Uint8>(p >> 24));
        }
    }
    Uint8 header[18] = {};
    header[1] = mapType;
    header[2] = imageType;
    PixmetPutLE16(header + 3, mapType ? origin : 0);
    PixmetPutLE16(header + 5, mapType ? count : 0);
    header[7] = entrySize;
    PixmetPutLE16(header + 8, static_cast<Uint32>(info->positionX));
    // Widened before negating, so that the lowest 32-bit value does not overflow.
    PixmetPutLE16(header + 10, static_cast<Uint32>(-static_cast<Sint64>(info->positionY)));
    PixmetPutLE16(header + 12, static_cast<Uint32>(info->width));
    PixmetPutLE16(header + 14, static_cast<Uint32>(info->height));
    header[16] = static_cast<Uint8>(w.depth);
    // The clamp keeps the alpha count out of bits 0x10 and 0x20. Both stay clear, which declares
    // left to right and bottom row first, so the loop below starts with the last row.
    header[17] = static_cast<Uint8>(std::clamp(alphaBits, 0, 15));
    int written = PixmetStreamWrite(file->stream, header, 18);
    if (written != 18)
        return 0;
    if (!map.empty())
    {
        written = PixmetStreamWrite(file->stream, map.data(), static_cast<int>(map.size()));
        if (written != static_cast<int>(map.size()))
            return 0;
    }
    std::vector<Uint8> row;
    row.reserve(static_cast<std::size_t>(3 * (w.depth / 8) * info->width + 16));
    const Uint8* base = static_cast<const Uint8*>(pixels);
    for (Sint64 y = info->height - 1; y >= 0; --y)
    {
        _EncodeRow(w, info->packed != 0, base + y * pitch, info->width, row);
        written = PixmetStreamWrite(file->stream, row.data(), static_cast<int>(row.size()));
        if (written <= 0)
            return 0;
    }
    return written > 0 ? 1 : 0;
}

} // namespace
} // namespace PixmetTarga

// The plain close serves reading as well, since the functions here put nothing in the file's
// codecWord.
const PixmetCodec kPixmetTargaRow = {PixmetTarga::_About,  PixmetTarga::_Probe, PixmetTarga::_Open,
                                     PixmetTarga::_Info,   PixmetTarga::_Read,  PixmetPlainClose,
                                     PixmetPlainOpenWrite, PixmetTarga::_Write, PixmetPlainClose};
