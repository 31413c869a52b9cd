/*
 * Translates the header, index, hole table and directory of a packed database between structs and
 * little-endian bytes, and checks them as they are read from a file. Offsets count from the
 * database's base, which is not the file's start when the database is embedded; a search for the
 * marker finds that base. The header must be read first, since the index and hole readers take
 * their offsets and counts from it. Checks and readers answer null for success and otherwise a
 * short text with the reason.
 */
#include "resdb/KWPackedFileFormat.h"

#include "util/cIPXFile.h"

#include <algorithm>
#include <cstring>

namespace
{

// The marker with its first byte inverted, so that the program's own image does not carry it.
constexpr Uint8 kScrambledMarker[kKWDBPFMarkerSize] = {0xA8, 'V', 'H', '4', 'e', 'm',  'b',  'e',
                                                       'd',  'D', 'B', 'P', 'F', 0x1B, 0x5E, 0xC3};

// The marker search reads this much at a time; blocks overlap by the marker's size.
constexpr Uint32 kSearchBlockSize = 65536;

// Built byte by byte, so the host's byte order and alignment do not matter: hex 78 56 34 12 gives
// 0x12345678. The casts come before the shifts because a high byte shifted by 24 may not fit a
// signed int.
Uint32 _Get32(const Uint8* in)
{
    return static_cast<Uint32>(in[0]) | static_cast<Uint32>(in[1]) << 8 |
           static_cast<Uint32>(in[2]) << 16 | static_cast<Uint32>(in[3]) << 24;
}

void _Put32(Uint8* out, Uint32 value)
{
    out[0] = static_cast<Uint8>(value);
    out[1] = static_cast<Uint8>(value >> 8);
    out[2] = static_cast<Uint8>(value >> 16);
    out[3] = static_cast<Uint8>(value >> 24);
}

bool _ReadAt(cIPXFile& file, Uint64 position, void* buffer, Uint32 count)
{
    // SeekTo is given 32 bits, so a larger position is refused first; merely cast, 0x100000010
    // would land at 0x10.
    if (position > 0xFFFFFFFFu || file.SeekTo(static_cast<Uint32>(position)) != position)
        return false;
    return file.ReadExact(buffer, count);
}

Uint64 _DatabaseLength(Uint32 base, Uint64 fileLength)
{
    // A base at or past the end gives 0 instead of wrapping to a huge length, and KWDBPFReadHeader
    // then reports the file as too short.
    return fileLength > base ? fileLength - base : 0;
}

} // namespace

sKWDBPFHeader KWDBPFMakeHeader(Uint32 ownerValue1, Uint32 ownerValue2, Uint32 now)
{
    sKWDBPFHeader header;
    header.ownerValue1 = ownerValue1;
    header.ownerValue2 = ownerValue2;
    header.creationTime = now;
    header.modificationTime = now;
    return header;
}

void KWDBPFEncodeHeader(const sKWDBPFHeader& header, Uint8* out)
{
    // Bytes 20 to 23 and those from 60 on have no field; clearing first makes them zero instead of
    // leftovers of the caller's buffer, which must hold kKWDBPFHeaderSize bytes.
    std::memset(out, 0, kKWDBPFHeaderSize);
    _Put32(out + 0, header.magic);
    _Put32(out + 4, header.majorVersion);
    _Put32(out + 8, header.minorVersion);
    _Put32(out + 12, header.ownerValue1);
    _Put32(out + 16, header.ownerValue2);
    _Put32(out + 24, header.creationTime);
    _Put32(out + 28, header.modificationTime);
    _Put32(out + 32, header.indexMajorVersion);
    _Put32(out + 36, header.indexEntryCount);
    _Put32(out + 40, header.indexOffset);
    _Put32(out + 44, header.indexSize);
    _Put32(out + 48, header.holeEntryCount);
    _Put32(out + 52, header.holeOffset);
    _Put32(out + 56, header.holeSize);
}

// Must stay in step with KWDBPFEncodeHeader, offset by offset. Bytes 20 to 23 are skipped, and no
// value is judged here; that is left to KWDBPFCheckHeader.
void KWDBPFDecodeHeader(const Uint8* in, sKWDBPFHeader& out)
{
    out.magic = _Get32(in + 0);
    out.majorVersion = _Get32(in + 4);
    out.minorVersion = _Get32(in + 8);
    out.ownerValue1 = _Get32(in + 12);
    out.ownerValue2 = _Get32(in + 16);
    out.creationTime = _Get32(in + 24);
    out.modificationTime = _Get32(in + 28);
    out.indexMajorVersion = _Get32(in + 32);
    out.indexEntryCount = _Get32(in + 36);
    out.indexOffset = _Get32(in + 40);
    out.indexSize = _Get32(in + 44);
    out.holeEntryCount = _Get32(in + 48);
    out.holeOffset = _Get32(in + 52);
    out.holeSize = _Get32(in + 56);
}

void KWDBPFEncodeIndexEntry(const sKWDBPFIndexEntry& entry, Uint8* out)
{
    _Put32(out + 0, entry.type);
    _Put32(out + 4, entry.group);
    _Put32(out + 8, entry.instance);
    _Put32(out + 12, entry.offset);
    _Put32(out + 16, entry.size);
}

void KWDBPFDecodeIndexEntry(const Uint8* in, sKWDBPFIndexEntry& out)
{
    out.type = _Get32(in + 0);
    out.group = _Get32(in + 4);
    out.instance = _Get32(in + 8);
    out.offset = _Get32(in + 12);
    out.size = _Get32(in + 16);
}

void KWDBPFEncodeHole(const sKWDBPFHole& hole, Uint8* out)
{
    _Put32(out + 0, hole.offset);
    _Put32(out + 4, hole.size);
}

void KWDBPFDecodeHole(const Uint8* in, sKWDBPFHole& out)
{
    out.offset = _Get32(in + 0);
    out.size = _Get32(in + 4);
}

void KWDBPFEncodeDirectoryEntry(const sKWDBPFDirectoryEntry& entry, Uint8* out)
{
    _Put32(out + 0, entry.type);
    _Put32(out + 4, entry.group);
    _Put32(out + 8, entry.instance);
    _Put32(out + 12, entry.uncompressedSize);
}

void KWDBPFDecodeDirectoryEntry(const Uint8* in, sKWDBPFDirectoryEntry& out)
{
    out.type = _Get32(in + 0);
    out.group = _Get32(in + 4);
    out.instance = _Get32(in + 8);
    out.uncompressedSize = _Get32(in + 12);
}

const char* KWDBPFCheckHeader(const sKWDBPFHeader& header, Uint64 length)
{
    if (header.magic != kKWDBPFMagic)
        return "not a packed database";
    if (header.majorVersion >= 2)
        return "unsupported major version";
    if (length < kKWDBPFHeaderSize)
        return "header runs past the end of the file";
    if (header.indexEntryCount >= kKWDBPFCountLimit)
        return "index entry count out of range";
    // The sum is formed in 64 bits, as a large offset and size would wrap to a small number in 32.
    // The index may end exactly at the length, but its offset must lie below it even when there
    // are no entries.
    if (header.indexOffset >= length ||
        static_cast<Uint64>(header.indexOffset) + header.indexSize > length)
        return "index lies outside the file";
    if (header.holeEntryCount >= kKWDBPFCountLimit)
        return "hole entry count out of range";
    // Offset 0 is let through, while any other offset inside the header is refused.
    if (header.holeOffset >= length ||
        (header.holeOffset != 0 && header.holeOffset < kKWDBPFHeaderSize) ||
        static_cast<Uint64>(header.holeOffset) + header.holeSize > length)
        return "hole table lies outside the file";
    // The division drops a remainder: with eight-byte holes, a size of 20 matches a count of 2.
    if (header.holeEntryCount != header.holeSize / kKWDBPFHoleEntrySize)
        return "hole entry count does not match the hole table size";
    return nullptr;
}

const char* KWDBPFCheckIndexEntry(const sKWDBPFIndexEntry& entry, Uint64 length)
{
    // For a length of 1000, an entry at 900 may have 100 bytes but not 101. An empty entry passes
    // as long as its offset lies inside.
    if (entry.offset < kKWDBPFHeaderSize || entry.offset >= length ||
        static_cast<Uint64>(entry.offset) + entry.size > length)
        return "index entry lies outside the file";
    return nullptr;
}

// KWDBPFReadHoles hands out its holes untested, so this is the check to make before a hole's space
// is used. Empty holes and those that reach into the header or past the end are refused.
bool KWDBPFIsUsableHole(const sKWDBPFHole& hole, Uint64 length)
{
    return hole.size != 0 && hole.offset >= kKWDBPFHeaderSize &&
           static_cast<Uint64>(hole.offset) + hole.size <= length;
}

void KWDBPFDecodeDirectory(const Uint8* data, Uint32 size, std::vector<sKWDBPFDirectoryEntry>& out)
{
    // An incomplete entry at the end is ignored: 40 bytes at 16 per entry give 2 entries.
    const Uint32 count = size / kKWDBPFDirectoryEntrySize;
    out.resize(count);
    for (Uint32 i = 0; i < count; ++i)
        KWDBPFDecodeDirectoryEntry(data + i * kKWDBPFDirectoryEntrySize, out[i]);
}

void KWDBPFEncodeDirectory(const std::vector<sKWDBPFDirectoryEntry>& entries,
                           std::vector<Uint8>& out)
{
    out.resize(entries.size() * kKWDBPFDirectoryEntrySize);
    for (size_t i = 0; i < entries.size(); ++i)
        KWDBPFEncodeDirectoryEntry(entries[i], out.data() + i * kKWDBPFDirectoryEntrySize);
}

bool KWDBPFIsCompressible(Uint32 plainSize, Uint32 type)
{
    // Both size limits are inclusive; the directory's own type is ruled out at any size.
    return plainSize >= kKWDBPFCompressMinSize && plainSize <= kKWDBPFCompressMaxSize &&
           type != kKWDBPFDirectoryType;
}

bool KWDBPFKeepsCompressed(Uint32 compressedSize, Uint32 plainSize)
{
    // The limit is the single-precision 0.8, a hair above 0.8, so exactly 80 % is kept.
    constexpr double kLimit = static_cast<double>(0.8f);
    // The zero test comes first to keep the division from a zero divisor. Of 1000 plain bytes, 800
    // compressed are kept and 801 are not.
    return plainSize != 0 &&
           static_cast<double>(compressedSize) / static_cast<double>(plainSize) < kLimit;
}

void KWDBPFGetEmbeddedMarker(Uint8* out)
{
    std::memcpy(out, kScrambledMarker, kKWDBPFMarkerSize);
    // Only the caller's copy gets the true first byte; the table stays inverted. The complement is
    // an int, and the cast keeps its low byte.
    out[0] = static_cast<Uint8>(~out[0]);
}

const char* KWDBPFReadHeader(cIPXFile& file, Uint32 base, Uint64 fileLength, sKWDBPFHeader& out)
{
    const Uint64 length = _DatabaseLength(base, fileLength);
    if (length < kKWDBPFHeaderSize)
        return "file too short for a header";
    Uint8 bytes[kKWDBPFHeaderSize];
    if (!_ReadAt(file, base, bytes, kKWDBPFHeaderSize))
        return "header cannot be read";
    KWDBPFDecodeHeader(bytes, out);
    return KWDBPFCheckHeader(out, length);
}

Sint64 KWDBPFFindEmbeddedBase(cIPXFile& file, Uint64 fileLength)
{
    if (fileLength <= kKWDBPFMarkerSize)
        return -1;
    Uint8 marker[kKWDBPFMarkerSize];
    KWDBPFGetEmbeddedMarker(marker);
    std::vector<Uint8> block(kSearchBlockSize);
    Uint64 start = 0;
    for (;;)
    {
        const Uint32 count =
            static_cast<Uint32>(std::min<Uint64>(kSearchBlockSize, fileLength - start));
        if (count < kKWDBPFMarkerSize || !_ReadAt(file, start, block.data(), count))
            return -1;
        const Uint8* const end = block.data() + count;
        for (const Uint8* at = block.data();
             (at = std::search(at, end, marker, marker + kKWDBPFMarkerSize)) != end; ++at)
        {
            // The database starts right after the marker: with a 16-byte marker at byte 100 of the
            // first block, base is 116.
            const Uint64 base = start + static_cast<Uint64>(at - block.data()) + kKWDBPFMarkerSize;
            Uint8 magic[4];
            // The marker alone is not enough, the magic must follow it. It is read from the file
            // because it may lie beyond this block; if it does not match, the search goes on one
            // byte further.
            if (base <= 0xFFFFFFFFu && base + 4 <= fileLength && _ReadAt(file, base, magic, 4) &&
                _Get32(magic) == kKWDBPFMagic)
                return static_cast<Sint64>(base);
        }
        if (count < kSearchBlockSize)
            return -1;
        // Stepping back by the marker's size lets a marker cut by the block's end appear whole in
        // the next block. It also keeps start at least that far before the file's end, so
        // fileLength - start cannot wrap.
        start += count - kKWDBPFMarkerSize;
    }
}

const char* KWDBPFReadIndex(cIPXFile& file, Uint32 base, Uint64 fileLength,
                            const sKWDBPFHeader& header, std::vector<sKWDBPFIndexEntry>& out)
{
    out.clear();
    const Uint64 length = _DatabaseLength(base, fileLength);
    const Uint64 bytes = static_cast<Uint64>(header.indexEntryCount) * kKWDBPFIndexEntrySize;
    // The count alone decides how much is read, so it must fit the file before anything is
    // allocated for it.
    if (header.indexOffset + bytes > length)
        return "index runs past the end of the file";
    if (bytes == 0)
        return nullptr;
    // The raw entries pass through a block of a fixed size: a buffer as large as the index
    // would be fresh memory on every open.
    static constexpr Uint32 kEntriesPerBlock = 512;
    Uint8 raw[kEntriesPerBlock * kKWDBPFIndexEntrySize];
    out.resize(header.indexEntryCount);
    for (Uint32 first = 0; first < header.indexEntryCount; first += kEntriesPerBlock)
    {
        // The last block may be shorter: 1300 entries are read as 512, 512 and 276.
        const Uint32 count = std::min(header.indexEntryCount - first, kEntriesPerBlock);
        if (!_ReadAt(file,
                     static_cast<Uint64>(base) + header.indexOffset +
                         static_cast<Uint64>(first) * kKWDBPFIndexEntrySize,
                     raw, count * kKWDBPFIndexEntrySize))
        {
            out.clear();
            return "index cannot be read";
        }
        for (Uint32 i = 0; i < count; ++i)
        {
            sKWDBPFIndexEntry& entry = out[first + i];
            KWDBPFDecodeIndexEntry(raw + static_cast<size_t>(i) * kKWDBPFIndexEntrySize, entry);
            if (const char* failure = KWDBPFCheckIndexEntry(entry, length))
            {
                // One bad entry rejects the whole index, and out is emptied so that no half-filled
                // list gets out.
                out.clear();
                return failure;
            }
        }
    }
    return nullptr;
}

const char* KWDBPFReadHoles(cIPXFile& file, Uint32 base, Uint64 fileLength,
                            const sKWDBPFHeader& header, std::vector<sKWDBPFHole>& out)
{
    out.clear();
    const Uint64 length = _DatabaseLength(base, fileLength);
    const Uint64 bytes = static_cast<Uint64>(header.holeEntryCount) * kKWDBPFHoleEntrySize;
    if (header.holeOffset + bytes > length)
        return "hole table runs past the end of the file";
    if (bytes == 0)
        return nullptr;
    std::vector<Uint8> raw(bytes);
    if (!_ReadAt(file, static_cast<Uint64>(base) + header.holeOffset, raw.data(),
                 static_cast<Uint32>(bytes)))
        return "hole table cannot be read";
    // Sized only after the read has worked, so out stays empty on every failure.
    out.resize(header.holeEntryCount);
    for (Uint32 i = 0; i < header.holeEntryCount; ++i)
        KWDBPFDecodeHole(raw.data() + static_cast<size_t>(i) * kKWDBPFHoleEntrySize, out[i]);
    return nullptr;
}
