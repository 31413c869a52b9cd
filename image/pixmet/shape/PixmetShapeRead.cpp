// Loading a shape file into an entry table, and decoding an entry's image.

#include "image/pixmet/shape/PixmetShape.h"

#include "image/pixmet/blocks/PixmetBlocks.h"
#include "image/pixmet/lossy/PixmetLossy.h"
#include "image/pixmet/PixmetBytes.h"
#include "image/pixmet/PixmetLz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// The result of one fetch. A null copy with size 0 means the block was refused; otherwise whoever
// holds this owns copy until _File hands it to an entry or _ReadFree releases it.
struct sFetched
{
    Uint8* copy = nullptr;
    Uint32 size = 0;
};

// The largest copy a fetch makes: the library's largest picture at four bytes a pixel.
constexpr Uint64 kReadMaxCopy = 0x7FFFFFFF;

// The block comes back zeroed, and callers lean on that: a short payload or a truncated level
// leaves zeros behind it instead of stray memory.
Uint8* _ReadAlloc(Uint64 bytes)
{
    // Zero bytes is refused like an oversized request, so null covers both. The upper limit also
    // keeps each granted size within the 32-bit size fields of an entry.
    if (bytes == 0 || bytes > kReadMaxCopy)
        return nullptr;
    auto* block = static_cast<Uint8*>(PixmetMalloc(static_cast<std::size_t>(bytes)));
    if (block)
        std::memset(block, 0, static_cast<std::size_t>(bytes));
    return block;
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing.
void _ReadFree(Uint8*& block)
{
    if (block)
        PixmetFree(block);
    block = nullptr;
}

// Copies one block out of the file buffer, unpacking LZ and video images on the way. The size
// reported is the size of the allocation, which for packed images can exceed the data really
// present.
sFetched _FetchBlock(const Uint8* block, const Uint8* end)
{
    sFetched out;
    const std::size_t available = static_cast<std::size_t>(end - block);
    Uint64 n = PixmetShapeBlockSize(block, available);
    if (n == 0)
        return out;
    // Bit 7 of the first byte counts as a packing mark on image blocks alone; a block of another
    // kind is copied plain even with that bit set.
    const bool packed = (block[0] & 0x80) && PixmetShapeBlockKind(block) == kPixmetShapeKindImage;
    const Uint32 payload = packed ? PixmetShapePayloadKind(block, available) : 0;
    const bool lz = packed && payload == kPixmetShapePackedLz;
    const bool video = packed && payload == kPixmetShapePackedVideo;
    if (lz)
    {
        // An LZ command gives at most 257 bytes a byte: a plain size the payload cannot reach
        // is refused before allocating.
        if (n - 16 > 257 * Uint64{available - 16})
            return out;
        // Slack on top of the plain size. With n = 4112 the payload must give 4096 bytes, so it
        // needs at least 16 bytes (15 * 257 = 3855 is too few); the copy is then 5136 bytes, with
        // 5120 of them as room for the output.
        n += 1024;
    }
    else if (video)
        n = std::max<Uint64>(std::min<Uint64>(5 * n + 1024, available),
                             16 + kPixmetShapeVideoBytes);
    else if (packed)
        n = std::min<Uint64>(n * 3 / 2 + 1024, available);
    else if (n > available)
        return out;
    // For a packed image that is not unpacked here, n is only an estimate capped by what the
    // buffer holds: a plain size of 1000 asks for 2524 bytes or whatever is available, if less.
    Uint8* copy = _ReadAlloc(n);
    if (!copy)
        return out;
    if (lz)
    {
        // The 16-byte header is kept as it stands, bit 7 included, although the bytes after it are
        // now unpacked.
        std::memcpy(copy, block, 16);
        PixmetLzDecompress(copy + 16, static_cast<std::size_t>(n - 16), block + 16, available - 16,
                           nullptr);
    }
    else if (video)
    {
        // The video call is given no output size. Its room comes from the lower bound of 16 +
        // kPixmetShapeVideoBytes put on n above.
        std::memcpy(copy, block, 16);
        PixmetShapeVideoDecompress(copy + 16, block + 16);
    }
    else
        std::memcpy(copy, block, static_cast<std::size_t>(std::min<Uint64>(n, available)));
    out.copy = copy;
    out.size = static_cast<Uint32>(n);
    return out;
}

// The field a block of kind goes to.
bool _File(PixmetShapeEntry& entry, int kind, Uint8* copy, Uint32 size)
{
    // The pointer and its size field are chosen as a pair, so the store at the end is the same for
    // each kind.
    Uint8** field = nullptr;
    Uint32* sizeField = nullptr;
    switch (kind)
    {
    case kPixmetShapeKindImage:
        field = &entry.image;
        sizeField = &entry.imageSize;
        break;
    case kPixmetShapeKindPalette:
        field = &entry.palette;
        sizeField = &entry.paletteSize;
        break;
    case kPixmetShapeKindPairs:
        field = &entry.pairs;
        sizeField = &entry.pairsSize;
        break;
    case kPixmetShapeKindComment:
        field = &entry.comment;
        sizeField = &entry.commentSize;
        break;
    case kPixmetShapeKindQuads:
        field = &entry.quads;
        sizeField = &entry.quadsSize;
        break;
    case kPixmetShapeKindExtra:
        field = &entry.extra;
        sizeField = &entry.extraSize;
        break;
    case kPixmetShapeKindLongName:
        field = &entry.longName;
        sizeField = &entry.longNameSize;
        break;
    case kPixmetShapeKindMetalBin:
        field = &entry.metalBin;
        sizeField = &entry.metalBinSize;
        break;
    default:
        // False leaves ownership with the caller, which must free the copy.
        return false;
    }
    // The first block of a kind wins. A later one in the same chain is turned down, since
    // overwriting the field would lose the earlier copy.
    if (*field)
        return false;
    *field = copy;
    *sizeField = size;
    return true;
}

// Tells whether room bytes starting at offset lie between start and end. It compares by
// subtraction, so no pointer past the buffer is ever formed: in a buffer of 100 bytes, offset 96
// with room 4 passes and offset 97 fails.
bool _Inside(const Uint8* start, const Uint8* end, Sint64 offset, Sint64 room)
{
    return offset >= 0 && room >= 0 && offset <= end - start && end - start - offset >= room;
}

// Follows the linked blocks from first and files a copy of each in entry, then fills in a missing
// palette or image. It returns 0 when the chain gave no block at all, and 1 otherwise. first must
// lie in the buffer with at least 4 bytes after it.
int _ParseChain(const Uint8* first, const Uint8* start, const Uint8* end, const Uint8* shared,
                PixmetShapeEntry& entry)
{
    // Clears the entry from its image member to its end; members declared before image keep their
    // values. The directory loader offers the same slot again after a chain that gave nothing, so
    // old totals must not carry over.
    std::memset(&entry.image, 0, sizeof(PixmetShapeEntry) - offsetof(PixmetShapeEntry, image));
    std::vector<const Uint8*> visited;
    const Uint8* b = first;
    for (;;)
    {
        visited.push_back(b);
        sFetched fetched = _FetchBlock(b, end);
        // Duplicates that are freed below still count towards the total; refused blocks add 0.
        entry.totalSize += fetched.size;
        const int kind = PixmetShapeBlockKind(b);
        if (fetched.copy)
        {
            if (_File(entry, kind, fetched.copy, fetched.size))
            {
                // The payload kind is read from the block in the file, not from the copy, because
                // the copy of an LZ or video image is already unpacked.
                if (kind == kPixmetShapeKindImage)
                    entry.compression =
                        PixmetShapePayloadKind(b, static_cast<std::size_t>(end - b));
            }
            else
                _ReadFree(fetched.copy);
        }
        // Links are signed and count from the block that holds them: a block at 0x200 with a link
        // of -0x100 leads to 0x100. A link of 0 ends the chain, and so does one that lands on the
        // buffer's start or before it.
        const Sint32 next = PixmetShapeNextOffset(b);
        const Sint64 at = (b - start) + next;
        if (next == 0 || kind == kPixmetShapeKindNone || at <= 0 || !_Inside(start, end, at, 4))
            break;
        const Uint8* s = start + at;
        if (PixmetShapeBlockKind(s) == kPixmetShapeKindNone)
            break;
        // A backward link can close a loop: no block is visited twice.
        if (std::find(visited.begin(), visited.end(), s) != visited.end())
            break;
        // Looks one link ahead: a block whose own link leaves the buffer is not fetched, and the
        // chain ends before it.
        const Sint32 after = PixmetShapeNextOffset(s);
        const Sint64 beyond = at + after;
        if (after != 0 && !(beyond > 0 && beyond < end - start))
            break;
        b = s;
    }
    if (!entry.image && !entry.palette && !entry.pairs && !entry.extra && !entry.metalBin &&
        !entry.quads && !entry.longName && !entry.comment)
        return 0;
    if (!entry.palette)
    {
        // Set before the shared palette is tried, so the flag says that the entry's own chain had
        // no palette, even if a shared one is filled in next. Code 0x64 is exempt.
        if (entry.image && entry.image[0] != 0x64)
            entry.flags |= kPixmetShapeNoPalette;
        if (shared)
        {
            // Each entry gets its own copy of the shared palette, because freeing the table frees
            // the palette of every entry separately.
            sFetched fetched = _FetchBlock(shared, end);
            if (fetched.copy)
            {
                entry.palette = fetched.copy;
                entry.paletteSize = fetched.size;
            }
        }
    }
    if (!entry.image)
    {
        // Without an image the entry gets a one-row picture that shows its palette. The palette
        // may be the shared one just copied; with none at all the row has 256 pixels.
        const Uint32 count =
            entry.palette ? PixmetShapePaletteRange(entry.palette, nullptr) : 256;
        entry.flags |= kPixmetShapeNoImage;
        Uint8* strip = _ReadAlloc(16 + count);
        if (strip)
        {
            // For a count of 256 the record is 272 bytes: the 16-byte header with width 256 and
            // height 1, then the pixel values 0 to 255 in order.
            strip[0] = 0x7B;
            PixmetShapeWriteInt(strip + 4, count, 2);
            PixmetShapeWriteInt(strip + 6, 1, 2);
            for (Uint32 i = 0; i < count; ++i)
                strip[16 + i] = static_cast<Uint8>(i);
            entry.image = strip;
            entry.imageSize = 16 + count;
        }
    }
    // The code byte with bit 7: block data that came as a stream payload.
    if (entry.compression == kPixmetShapePackedBlocks && entry.image &&
        ((entry.image[0] & 0x80) || !PixmetShapeIsBlockCode(entry.image[0])))
        entry.flags |= kPixmetShapeBlockStream;
    return 1;
}

Uint32 _Width(const Uint8* record)
{
    return PixmetShapeReadInt(record + 4, 2);
}

Uint32 _Height(const Uint8* record)
{
    return PixmetShapeReadInt(record + 6, 2);
}

// The bytes before the first level: a block stream payload keeps its header there.
Uint32 _StreamHeader(const PixmetShapeEntry& entry)
{
    // Dereferences the image, so a null one must be ruled out first; _UsableLevels does that
    // before it calls, and a level count above 1 proves it for the others.
    return (entry.image[0] & 0x80) && entry.compression == kPixmetShapePackedBlocks &&
                   !PixmetShapeIsBlockCode(entry.image[0])
               ? 8
               : 0;
}

// Levels a record holds whole; a record too short for its levels counts as one.
Uint32 _UsableLevels(const PixmetShapeEntry& entry)
{
    // Only an entry without an image counts as 0 levels, and _SplitLevels then gives it no place
    // in a new table.
    if (!entry.image)
        return 0;
    const Uint8* record = entry.image;
    const Uint32 levels = PixmetShapeLevelCount(record);
    // Lossy and video payloads count as one level whatever the header says, as the size sum below
    // works from dimensions and bits per pixel and cannot place levels in them.
    if (levels <= 1 || entry.compression == kPixmetShapePackedLossy ||
        entry.compression == kPixmetShapePackedVideo)
        return 1;
    const Uint32 blockBits = PixmetShapeBlockBitsOf(record, entry.imageSize);
    const Uint64 needed = 16 + _StreamHeader(entry) +
                          PixmetShapeLevelsBytes(record[0], blockBits, _Width(record),
                                                 _Height(record), levels);
    // All or nothing: if even the last level is cut short, the record is treated as a single
    // picture and is not split.
    return needed <= entry.imageSize ? levels : 1;
}

bool _IsCube(const PixmetShapeEntry& entry)
{
    // The size test must come first, since the flag word takes up bytes 6 and 7 of the block.
    return entry.metalBin && entry.metalBinSize >= 8 &&
           (PixmetShapeReadInt(entry.metalBin + 6, 2) & 4) != 0;
}

// Reorders cube images from face by face, each with all its levels, to level by level, each with
// its six faces. This must run before _SplitLevels, which cuts every level out as one unbroken run
// of bytes.
void _CubeToLevelMajor(PixmetShapeEntryTable* table)
{
    PixmetShapeEntry* entries = table->Entries();
    for (Uint32 e = 0; e < table->count; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        if (!_IsCube(entry) || _UsableLevels(entry) <= 1)
            continue;
        const Uint8* record = entry.image;
        const Uint32 code = record[0];
        const Uint32 levels = PixmetShapeLevelCount(record);
        const Uint32 blockBits = PixmetShapeBlockBitsOf(record, entry.imageSize);
        const Uint32 bits = blockBits ? blockBits : PixmetShapeCodeBits(code);
        const Uint32 header = 16 + _StreamHeader(entry);
        Uint8* made = _ReadAlloc(entry.imageSize);
        // Out of memory ends the pass: this entry and the ones after it keep their face order.
        if (!made)
            return;
        std::memcpy(made, record, header);
        // The source is read straight through with from, while the target position is worked out
        // anew for each face and level.
        Uint64 from = header;
        bool whole = true;
        for (Uint32 face = 0; face < 6 && whole; ++face)
        {
            Uint32 w = _Width(record);
            Uint32 h = _Height(record);
            for (Uint32 level = 0; level < levels; ++level)
            {
                // The height covers six stacked faces. At 64 by 384 and 32 bits a face is 64 by
                // 64, or 16384 bytes, at level 0 and 4096 bytes at level 1. Level 0 of face 1
                // therefore goes to header + 16384, although in the source all the smaller levels
                // of face 0 come before it.
                const Uint64 faceBytes = Uint64{w} * (h / 6) * bits / 8;
                const Uint64 to = header +
                                  PixmetShapeLevelOffset(code, blockBits, _Width(record),
                                                         _Height(record), level) +
                                  face * faceBytes;
                if (from + faceBytes > entry.imageSize || to + faceBytes > entry.imageSize)
                {
                    whole = false;
                    break;
                }
                std::memcpy(made + to, record + from, static_cast<std::size_t>(faceBytes));
                from += faceBytes;
                w = w > 1 ? w / 2 : 1;
                h = h > 1 ? h / 2 : 1;
            }
        }
        // A record too short for its faces stays as it is.
        if (!whole)
        {
            _ReadFree(made);
            continue;
        }
        // The old record is dropped only once every face is copied. The size stays the same, so
        // imageSize needs no change.
        _ReadFree(entry.image);
        entry.image = made;
    }
}

// Gives every level of a multi-level image an entry of its own, placed right after the entry of
// level 0. It returns either the table it was given or a new one that replaces it, so the caller
// must go on with the result and forget its own pointer.
PixmetShapeEntryTable* _SplitLevels(PixmetShapeEntryTable* table)
{
    PixmetShapeEntry* entries = table->Entries();
    Uint64 total = 0;
    for (Uint32 e = 0; e < table->count; ++e)
        total += _UsableLevels(entries[e]);
    if (total == table->count)
        return table;
    PixmetShapeEntryTable* split = PixmetShapeNewTable(total);
    // If the new table cannot be made, the old one is returned untouched and its images keep all
    // their levels.
    if (!split)
        return table;
    PixmetShapeEntry* out = split->Entries();
    for (Uint32 e = 0; e < table->count; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        const Uint32 levels = _UsableLevels(entry);
        if (levels == 0)
            continue;
        // An entry of one level keeps its record as it is.
        if (levels == 1)
        {
            *out++ = entry;
            continue;
        }
        const Uint8* record = entry.image;
        const Uint32 code = record[0];
        const Uint32 blockBits = PixmetShapeBlockBitsOf(record, entry.imageSize);
        const Uint32 header = _StreamHeader(entry);
        // The name that later levels build on: the text of the long name after its 4-byte header,
        // or else the four name characters. Neither is sure to end in a zero, so one is added.
        std::vector<char> base;
        if (entry.longName && entry.longNameSize > 4)
        {
            const char* text = reinterpret_cast<const char*>(entry.longName + 4);
            base.assign(text, text + strnlen(text, entry.longNameSize - 4));
        }
        else
            base.assign(entry.name, entry.name + 4);
        base.push_back(0);
        const Uint32 width = _Width(record);
        const Uint32 height = _Height(record);
        Uint32 w = width;
        Uint32 h = height;
        for (Uint32 k = 0; k < levels; ++k, ++out)
        {
            *out = entry;
            if (k > 0)
            {
                // Builds a four-character name such as mm03 for level 3. snprintf leaves its zero
                // at index 2, and the two digits then replace it, so the name fills all four bytes
                // with no terminator.
                std::snprintf(out->name, 4, "mm");
                out->name[2] = static_cast<char>('0' + k / 10 % 10);
                out->name[3] = static_cast<char>('0' + k % 10);
                // The 18 holds the 4-byte header, "_mm", up to ten digits and the final zero. For
                // the base "tree" and level 2 that makes 22 bytes, of which "tree_mm02" and its
                // zero use 10 after the header.
                const Uint32 nameSize = static_cast<Uint32>(base.size() - 1 + 18);
                out->longName = _ReadAlloc(nameSize);
                out->longNameSize = out->longName ? nameSize : 0;
                if (out->longName)
                {
                    out->longName[0] = 0x70;
                    std::snprintf(reinterpret_cast<char*>(out->longName + 4), nameSize - 4,
                                  "%s_mm%02u", base.data(), k);
                }
                // The struct copy above shared the palette pointer. Later levels need a palette of
                // their own, or freeing the table would release the same memory twice.
                if (entry.palette)
                {
                    out->palette = _ReadAlloc(entry.paletteSize);
                    if (out->palette)
                        std::memcpy(out->palette, entry.palette, entry.paletteSize);
                    else
                        out->paletteSize = 0;
                }
                // These blocks stay with level 0 alone; leaving the copied pointers here would
                // have them freed once for each level.
                out->pairs = out->comment = out->quads = out->extra = out->metalBin = nullptr;
                out->pairsSize = out->commentSize = out->quadsSize = out->extraSize =
                    out->metalBinSize = 0;
            }
            // Level 0 of a block stream brings its header along; later levels get a copy.
            const Uint64 bytes = PixmetShapeLevelBytes(code, blockBits, w, h);
            const Uint64 from = 16 + header + PixmetShapeLevelOffset(code, blockBits, width,
                                                                     height, k);
            // Each level becomes a full record: the 16-byte header, the stream header if there is
            // one, and the bytes of that level.
            const Uint64 size = 16 + header + bytes;
            out->image = _ReadAlloc(size);
            out->imageSize = out->image ? static_cast<Uint32>(size) : 0;
            if (out->image)
            {
                std::memcpy(out->image, record, 16 + header);
                // The copied header still holds the size of level 0, so width and height are
                // overwritten with those of this level.
                PixmetShapeWriteInt(out->image + 4, w, 2);
                PixmetShapeWriteInt(out->image + 6, h, 2);
                // Bytes the record does not have are not read, and the rest of the level stays
                // zero from the allocation.
                const Uint64 left = entry.imageSize > from ? entry.imageSize - from : 0;
                std::memcpy(out->image + 16 + header, record + from,
                            static_cast<std::size_t>(std::min(bytes, left)));
            }
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        // Every level, level 0 included, now has its own image, so nothing in the new table points
        // at the old record.
        _ReadFree(entry.image);
    }
    // Frees the table block alone; the blocks its entries pointed to have passed to the new table.
    PixmetFree(table);
    return split;
}

// Decodes block-compressed data to 32-bit pixels. Raw blocks get a stream header built for them,
// while a stream payload has its own header patched. The decompressed blocks are then laid out in
// rows and clipped to the picture.
void _DecodeBlocks(const Uint8* record, std::size_t bytes, Uint8* destination, Sint64 pitch)
{
    const Uint32 code = record[0] & 0x7F;
    const bool raw = !(record[0] & 0x80);
    const Uint8* data = record + 16;
    const std::size_t left = bytes - 16;
    const Uint32 w = _Width(record);
    const Uint32 h = _Height(record);
    const bool tiled = raw ? code == 0x1E : PixmetIsBlockStreamSwapped(data) != 0;
    // Tiled data comes in groups of 2 by 2 blocks, so its sides round up to 8 pixels instead of 4:
    // a width of 10 becomes 16 when tiled and 12 when not.
    const Uint64 step = tiled ? 8 : 4;
    const Uint64 W = (w + step - 1) / step * step;
    const Uint64 H = (h + step - 1) / step * step;
    const Uint64 S = W * H * 4;
    // An empty or oversized picture is left undrawn, which also bounds the two buffers sized from
    // these dimensions below.
    if (S == 0 || S > 4 * static_cast<Uint64>(kPixmetMaxPixels))
        return;
    // Decides whether the size field of the stream header takes 4 bytes or 3, which shifts the
    // fields after it.
    const bool longForm = S > kPixmetBlockShortLimit;
    const Uint64 blockBytes = code == 0x61 || code == 0x62 ? 16 : 8;
    std::vector<Uint8> stream;
    if (raw)
    {
        // For code 0x60 at 64 by 32 this is 16 * 8 blocks of 8 bytes, so 1024. If the record holds
        // less, the missing blocks stay zero.
        const Uint64 payload = (W / 4) * (H / 4) * blockBytes;
        stream.assign(static_cast<std::size_t>(8 + payload), 0);
        std::memcpy(stream.data() + 8, data, static_cast<std::size_t>(std::min<Uint64>(payload, left)));
        stream[0] = static_cast<Uint8>(code == 0x60 ? 0x18 : code == 0x61 ? 0x1A : code == 0x62 ? 0x1C : 0x28);
        if (longForm)
            stream[0] = static_cast<Uint8>(stream[0] + 0x80);
    }
    else
    {
        if (left < 8)
            return;
        // Works on a copy, because the header bytes are rewritten and the record is const.
        stream.assign(data, data + left);
        // The size field takes the form the size needs.
        stream[0] = static_cast<Uint8>((stream[0] & 0x7F) | (longForm ? 0x80 : 0));
    }
    stream[1] = 0xFB;
    if (longForm)
    {
        PixmetPutLE32(stream.data() + 2, 0);
        for (int i = 0; i < 4; ++i)
            stream[2 + i] = static_cast<Uint8>(S >> (24 - 8 * i));
        if (raw)
        {
            stream[6] = 0;
            stream[7] = static_cast<Uint8>(W / 4);
        }
    }
    else
    {
        // The size is stored with its highest byte first, so 64 by 32 pixels, 8192 bytes, gives 00
        // 20 00. The long form does the same with four bytes.
        for (int i = 0; i < 3; ++i)
            stream[2 + i] = static_cast<Uint8>(S >> (16 - 8 * i));
        if (raw)
        {
            stream[5] = 0;
            stream[6] = static_cast<Uint8>(W / 4);
            stream[7] = static_cast<Uint8>(H / 4);
        }
    }
    std::vector<Uint8> pixels(static_cast<std::size_t>(S), 0);
    PixmetBlockDecompress(pixels.data(), pixels.size(), stream.data(), stream.size(), nullptr);
    const Uint64 across = W / 4;
    const Uint64 blocks = across * (H / 4);
    // The output is in block order: block b holds its 16 pixels row by row in the 64 bytes at b *
    // 64.
    for (Uint64 b = 0; b < blocks; ++b)
    {
        Uint64 bx = b % across;
        Uint64 by = b / across;
        if (tiled)
        {
            // Every four blocks fill one 2 by 2 group. With W = 16 there are two groups a row, so
            // block 6 is quarter 2 of group 1 and lands at bx = 2, by = 1.
            const Uint64 group = b / 4;
            const Uint64 quarter = b % 4;
            bx = group % (W / 8) * 2 + (quarter & 1);
            by = group / (W / 8) * 2 + quarter / 2;
        }
        for (Uint64 j = 0; j < 4; ++j)
            for (Uint64 i = 0; i < 4; ++i)
            {
                const Uint64 x = bx * 4 + i;
                const Uint64 y = by * 4 + j;
                // Pixels that exist only through the rounding up are dropped, so the destination
                // needs room for the real width and height alone.
                if (x < w && y < h)
                    std::memcpy(destination + y * pitch + x * 4, pixels.data() + b * 64 + (j * 4 + i) * 4, 4);
            }
    }
}

// The stored pixels of a swizzled level in row order.
std::vector<Uint8> _Unswizzle(const Uint8* data, std::size_t bytes, Uint64 rowBytes, Uint32 bits,
                              Uint32 code, Uint32 w, Uint32 h)
{
    std::vector<Uint8> out(static_cast<std::size_t>(rowBytes * h), 0);
    // Bytes a stored pixel takes. Four-bit codes do not use it, as they go through the nibble
    // path.
    const Uint32 p = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
    const bool nibbles = bits == 4 && (code == 0x79 || code == 0x40 || code == 0x7A);
    const Uint64 count = Uint64{w} * h;
    // n counts pixels in stored order, and the Morton lookup tells where each belongs in the
    // picture.
    for (Uint64 n = 0; n < count; ++n)
    {
        Uint64 x = 0;
        Uint64 y = 0;
        // Positions outside the level are dropped.
        if (!PixmetShapeMortonXY(n, w, h, &x, &y))
            continue;
        if (nibbles)
        {
            if (n / 2 >= bytes)
                break;
            // Code 0x7A keeps the even pixel in the high nibble, the other two codes in the low
            // one. For code 0x79, pixel n = 5 is the high nibble of byte 2; if it belongs at x =
            // 4, it goes to the low nibble of byte 2 in its row.
            const bool high = (code == 0x7A) == (n % 2 == 0);
            const Uint8 nibble = high ? data[n / 2] >> 4 : data[n / 2] & 15;
            const bool targetHigh = (code == 0x7A) == (x % 2 == 0);
            // Two pixels share a byte, so the nibble is ORed in; this relies on the output
            // starting as zeros.
            out[static_cast<std::size_t>(y * rowBytes + x / 2)] |=
                static_cast<Uint8>(targetHigh ? nibble << 4 : nibble);
            continue;
        }
        if ((n + 1) * p > bytes)
            break;
        if (x * p + p <= rowBytes)
            std::memcpy(out.data() + y * rowBytes + x * p, data + n * p, p);
    }
    return out;
}

} // namespace

// Writes one byte a pixel for codes of up to 8 bits and four bytes for the rest. The result is 1
// on every path, even when the arguments are refused and nothing is drawn, so it does not tell
// whether pixels were written.
int PixmetShapeDecodeImage(const Uint8* record, std::size_t bytes, Uint8* destination,
                           Sint64 pitch, int)
{
    if (!record || bytes < 16 || !destination)
        return 1;
    const Uint32 code = record[0] & 0x7F;
    const Uint32 w = _Width(record);
    const Uint32 h = _Height(record);
    const Uint32 bits = PixmetShapeCodeBits(code);
    const Uint64 rowBytes = PixmetShapeRowBytes(w, bits);
    const Uint8* data = record + 16;
    const std::size_t left = bytes - 16;
    const Uint32 kind = PixmetShapePayloadKind(record, bytes);
    // Block codes must be caught first, since the row and pixel reading further down does not
    // unpack blocks. They come either raw, without bit 7, or as a stream payload.
    if (PixmetShapeIsBlockCode(code) && (!(record[0] & 0x80) || kind == kPixmetShapePackedBlocks))
    {
        _DecodeBlocks(record, bytes, destination, pitch);
        return 1;
    }
    // Block and lossy payloads decode to 32-bit pixels: an indexed code's one-byte pixels
    // take its bytes as they stand.
    const bool wide = bits > 8;
    if ((record[0] & 0x80) && kind == kPixmetShapePackedBlocks && wide)
    {
        _DecodeBlocks(record, bytes, destination, pitch);
        return 1;
    }
    if ((record[0] & 0x80) && kind == kPixmetShapePackedLossy && wide)
    {
        PixmetLossyDecode(destination, static_cast<Sint32>(pitch), data, left,
                          static_cast<Sint32>(w), static_cast<Sint32>(h), 0);
        return 1;
    }
    if (code == 0x1C || code == 0x6C)
    {
        PixmetShapeDecodeYuv420(data, left, w, h, PixmetShapeIsSwizzled(record), destination,
                                pitch);
        return 1;
    }
    if (code == 0x63 || code == 0x68)
    {
        PixmetShapeDecodeYuv422(data, left, w, h, destination, pitch);
        return 1;
    }
    // Declared outside the if because source may point into it until the last row is read.
    std::vector<Uint8> unswizzled;
    const Uint8* source = data;
    std::size_t sourceBytes = left;
    if (PixmetShapeIsSwizzled(record))
    {
        unswizzled = _Unswizzle(data, left, rowBytes, bits, code, w, h);
        source = unswizzled.data();
        sourceBytes = unswizzled.size();
    }
    const Uint64 outBytes = bits <= 8 ? 1 : 4;
    for (Uint64 y = 0; y < h; ++y)
    {
        const Uint64 at = y * rowBytes;
        // When the data ends early, the remaining rows of the destination keep what they held.
        if (at >= sourceBytes)
            break;
        // The last row may be cut short, so the pixel reader is told how many bytes of it exist.
        const std::size_t rowLeft =
            static_cast<std::size_t>(std::min<Uint64>(rowBytes, sourceBytes - at));
        Uint8* out = destination + static_cast<Sint64>(y) * pitch;
        for (Uint32 x = 0; x < w; ++x)
            PixmetShapeDecodePixel(code, source + at, rowLeft, x, out + x * outBytes);
    }
    return 1;
}

// Loads either of two layouts: a run of tagged blocks when the first four bytes match scanMagic,
// or else a 16-byte header with a directory. On success it returns 1 and the caller owns the
// table, to be released with PixmetShapeFreeEntries. On failure it returns 0, and *out is null if
// out was given.
int PixmetShapeLoad(void* stream, PixmetShapeEntryTable** out, int, int, Uint32,
                    Uint32 scanMagic, int)
{
    if (!out)
        return 0;
    *out = nullptr;
    const Sint64 length = PixmetStreamLength(stream);
    Uint8 header[16];
    if (length < 16 || !PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, header, 16))
        return 0;
    Uint8 scan[4];
    // Written low byte first and then reversed, so the bytes stand highest first on any machine:
    // 0x53485049 compares as 53 48 50 49.
    PixmetPutLE32(scan, scanMagic);
    std::swap(scan[0], scan[3]);
    std::swap(scan[1], scan[2]);
    PixmetShapeEntryTable* table = nullptr;
    if (std::memcmp(header, scan, 4) == 0)
    {
        // Scan mode: tagged blocks, each an entry's first record, one after the other.
        Uint8* file = _ReadAlloc(static_cast<Uint64>(length));
        if (!file || !PixmetStreamSeek(stream, 0, 0) || !PixmetReadAll(stream, file, length))
        {
            _ReadFree(file);
            return 0;
        }
        const Uint8* end = file + length;
        // Run twice over the same unchanged buffer, first to count and then to fill. Both passes
        // take the same steps, so the index cannot pass the size of the table.
        const auto walk = [&](auto&& visit) {
            for (Sint64 at = 0; at >= 0 && at < length - 8;)
            {
                const bool shape = std::memcmp(file + at, "SHPI", 4) == 0;
                const bool font = std::memcmp(file + at, "FNTF", 4) == 0;
                if (shape || font)
                    visit(at, shape);
                // Read as signed, so a size with its top bit set comes out negative and ends the
                // walk too.
                const Sint32 step = static_cast<Sint32>(PixmetLE32(file + at + 4));
                // A step of 0 would repeat the block for ever.
                if (step < 8)
                    break;
                at += step;
            }
        };
        Uint64 count = 0;
        walk([&](Sint64, bool) { ++count; });
        table = PixmetShapeNewTable(count);
        if (!table)
        {
            _ReadFree(file);
            return 0;
        }
        Uint32 index = 0;
        walk([&](Sint64 at, bool shape) {
            // Each tagged block uses up a slot even if its chain gives nothing, unlike the
            // directory layout, which closes such gaps.
            PixmetShapeEntry& entry = table->Entries()[index++];
            Sint64 first = at + 8;
            // A shape's first record follows its 8-byte tag and size. A font stores the offset at
            // byte 28, counted from its tag; -1 makes the test below fail when that field lies
            // outside the file.
            if (!shape)
                first = _Inside(file, end, at + 28, 4) ? at + PixmetLE32(file + at + 28) : -1;
            if (_Inside(file, end, first, 4))
                _ParseChain(file + first, file, end, nullptr, entry);
        });
        // The entries hold copies of their blocks, so the file buffer can go.
        _ReadFree(file);
    }
    else
    {
        const Sint64 bodyBytes = length - 16;
        // The extra byte keeps the request above zero for a file that is only a header, because
        // _ReadAlloc gives null for zero bytes.
        Uint8* body = _ReadAlloc(static_cast<Uint64>(bodyBytes) + 1);
        if (!body || !PixmetStreamSeek(stream, 16, 0) || !PixmetReadAll(stream, body, bodyBytes))
        {
            _ReadFree(body);
            return 0;
        }
        const Uint8* end = body + bodyBytes;
        // Only directory slots that lie in the file name entries.
        const Uint64 count = std::min<Uint64>(PixmetLE32(header + 8), Uint64(bodyBytes) / 8);
        table = PixmetShapeNewTable(count);
        if (!table)
        {
            _ReadFree(body);
            return 0;
        }
        // The table has room for every slot, but its count grows only with entries that parsed.
        table->count = 0;
        const auto recordOf = [&](Uint64 i) -> const Uint8* {
            // Directory offsets count from the start of the file and the body begins 16 bytes in,
            // so 0x90 means body + 0x80. The 64-bit signed type lets an offset below 16 go
            // negative and be refused.
            const Sint64 offset = Sint64{PixmetLE32(body + i * 8 + 4)} - 16;
            return offset >= 0 && _Inside(body, end, offset, 4) ? body + offset : nullptr;
        };
        // This first pass ends on the last '!' palette of the directory, which serves entries
        // placed before any such palette. The main loop then moves on to each one it meets, so
        // later entries use the nearest one before them.
        const Uint8* shared = nullptr;
        for (Uint64 i = 0; i < count; ++i)
            if (body[i * 8] == '!' && recordOf(i) &&
                PixmetShapeBlockKind(recordOf(i)) == kPixmetShapeKindPalette)
                shared = recordOf(i);
        for (Uint64 i = 0; i < count; ++i)
        {
            const Uint8* record = recordOf(i);
            if (!record)
                continue;
            if (body[i * 8] == '!' && PixmetShapeBlockKind(record) == kPixmetShapeKindPalette)
                shared = record;
            PixmetShapeEntry& entry = table->Entries()[table->count];
            if (_ParseChain(record, body, end, shared, entry))
            {
                // Copied after the parse, which clears much of the entry. The four bytes have no
                // terminator.
                std::memcpy(entry.name, body + i * 8, 4);
                ++table->count;
            }
        }
        _ReadFree(body);
    }
    _CubeToLevelMajor(table);
    *out = _SplitLevels(table);
    return *out ? 1 : 0;
}

// Releases the table with all its blocks; null is accepted. It relies on no two entries sharing a
// block. A new block pointer in the entry needs a place in the list below, in _File and in the
// reset in _SplitLevels.
void PixmetShapeFreeEntries(PixmetShapeEntryTable* table)
{
    if (!table)
        return;
    PixmetShapeEntry* entries = table->Entries();
    for (Uint32 e = 0; e < table->count; ++e)
    {
        PixmetShapeEntry& entry = entries[e];
        for (Uint8** block : {&entry.image, &entry.palette, &entry.pairs, &entry.comment,
                              &entry.longName, &entry.quads, &entry.extra, &entry.metalBin})
            _ReadFree(*block);
    }
    PixmetFree(table);
}

// Copies the pairs of an entry into info. An entry without them returns 1 and leaves info alone.
// The caller must keep index below the table's count, here and in the getters that follow.
int PixmetShapeGetPairList(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    if (!entry.pairs || entry.pairsSize < 8)
        return 1;
    const Uint32 count = PixmetLE32(entry.pairs + 4);
    // Too many pairs is an error and copies nothing, whereas the quad list is merely cut to its
    // limit.
    if (count > 1024)
        return 0;
    Uint32 copied = 0;
    // Stops at the end of the block as well as at the count: 40 bytes that claim 10 pairs give 4,
    // and pairCount reports those 4.
    for (; copied < count && 8 + Uint64{copied} * 8 + 8 <= entry.pairsSize; ++copied)
    {
        info->base.pairs[copied][0] = static_cast<Sint32>(PixmetLE32(entry.pairs + 8 + copied * 8));
        info->base.pairs[copied][1] =
            static_cast<Sint32>(PixmetLE32(entry.pairs + 12 + copied * 8));
    }
    info->base.pairCount = static_cast<Sint32>(copied);
    return 1;
}

int PixmetShapeGetQuadList(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    if (!entry.quads || entry.quadsSize < 8)
        return 1;
    const Uint32 count = std::min<Uint32>(PixmetLE32(entry.quads + 4), 32);
    Uint32 copied = 0;
    for (; copied < count && 8 + Uint64{copied} * 4 + 4 <= entry.quadsSize; ++copied)
    {
        const Uint8* quad = entry.quads + 8 + copied * 4;
        // The first two values are signed and the last two are not: a byte of 0xFF reads as -1
        // here and as 255 in the others.
        info->quads[copied][0] = static_cast<Sint8>(quad[0]);
        info->quads[copied][1] = static_cast<Sint8>(quad[1]);
        info->quads[copied][2] = quad[2];
        info->quads[copied][3] = quad[3];
    }
    info->quadCount = static_cast<Sint32>(copied);
    return 1;
}

namespace
{
// Copies the text that starts at byte at of a block, cut to fit room with its final zero; room
// must be at least 1. The text need not end in a zero inside the block. A block with nothing after
// at leaves the target as it was.
void _CopyText(char* into, std::size_t room, const Uint8* block, Uint32 size, Uint32 at)
{
    if (size <= at)
        return;
    const std::size_t length =
        strnlen(reinterpret_cast<const char*>(block + at), std::min<std::size_t>(size - at, room - 1));
    std::memcpy(into, block + at, length);
    into[length] = 0;
}
} // namespace

int PixmetShapeGetLongName(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    // Without a long name, whatever info already holds as its name stays.
    if (entry.longName)
        _CopyText(info->base.name, kPixmetShapeLongNameRoom, entry.longName, entry.longNameSize, 4);
    return 1;
}

int PixmetShapeGetComment(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    // The comment shares the buffer of the name, starting at a fixed place in it. It is emptied
    // first, so an entry without a comment gives an empty string.
    char* comment = info->base.name + kPixmetShapeCommentAt;
    comment[0] = 0;
    if (entry.comment)
        _CopyText(comment, kPixmetShapeCommentRoom, entry.comment, entry.commentSize, 8);
    return 1;
}

int PixmetShapeGetExtraValues(PixmetShapeEntryTable* table, Uint32 index,
                              PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    // Ten bytes are required although the last one read is byte 8; a shorter block leaves the
    // three values unchanged.
    if (!entry.extra || entry.extraSize < 10)
        return 1;
    info->extra1 = static_cast<Sint32>(PixmetLE16(entry.extra + 4));
    info->extra2 = entry.extra[6];
    info->extra3 = entry.extra[8];
    return 1;
}

int PixmetShapeGetMetalBinFlags(PixmetShapeEntryTable* table, Uint32 index,
                                PixmetShapeInfoExt* info)
{
    const PixmetShapeEntry& entry = table->Entries()[index];
    if (!entry.metalBin || entry.metalBinSize < 8)
        return 1;
    // A table and not a shift, because the targets are not consecutive: bit 3 gives 0x80000 but
    // bit 4 gives 0x200000. A word of 0x14, bits 2 and 4, adds 0x240000.
    static constexpr Uint32 kFlags[8] = {0x10000,  0x20000,   0x40000,   0x80000,
                                         0x200000, 0x1000000, 0x2000000, 0x4000000};
    const Uint32 word = PixmetLE16(entry.metalBin + 6);
    // The flags are ORed into variant, so bits already set there survive.
    for (int bit = 0; bit < 8; ++bit)
        if (word & (1u << bit))
            info->base.variant = static_cast<Sint32>(static_cast<Uint32>(info->base.variant) | kFlags[bit]);
    return 1;
}
