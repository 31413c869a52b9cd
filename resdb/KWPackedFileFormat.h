#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIPXFile;

// The byte layout of a packed database file ("DBPF"): a 96-byte header at the database's base,
// then records, an index of 20-byte entries, a table of 8-byte free ranges and, when records are
// stored compressed, a directory record of 16-byte entries. Every field is an unsigned 32-bit
// little-endian value and every offset counts from the base. The checks take the length of the
// database, which is the file's length less the base.

constexpr Uint32 kKWDBPFMagic = 0x46504244; // "DBPF"
constexpr Uint32 kKWDBPFMajorVersion = 1;
constexpr Uint32 kKWDBPFMinorVersion = 0;
constexpr Uint32 kKWDBPFIndexMajorVersion = 7;
constexpr Uint32 kKWDBPFHeaderSize = 96;
constexpr Uint32 kKWDBPFIndexEntrySize = 20;
constexpr Uint32 kKWDBPFHoleEntrySize = 8;
constexpr Uint32 kKWDBPFDirectoryEntrySize = 16;
constexpr Uint32 kKWDBPFMarkerSize = 16;
// Index and hole counts must stay below this.
constexpr Uint32 kKWDBPFCountLimit = 0x7FFFFFF;

// The key of the compression directory record.
constexpr Uint32 kKWDBPFDirectoryType = 0xE86B1EEF;
constexpr Uint32 kKWDBPFDirectoryGroup = 0xE86B1EEF;
constexpr Uint32 kKWDBPFDirectoryInstance = 0x286B1F03;

// Records of these plain sizes, inclusive, are tried compressed.
constexpr Uint32 kKWDBPFCompressMinSize = 50;
constexpr Uint32 kKWDBPFCompressMaxSize = 16000000;

struct sKWDBPFHeader
{
    Uint32 magic = kKWDBPFMagic;
    Uint32 majorVersion = kKWDBPFMajorVersion;
    Uint32 minorVersion = kKWDBPFMinorVersion;
    Uint32 ownerValue1 = 0;
    Uint32 ownerValue2 = 0;
    Uint32 creationTime = 0;
    Uint32 modificationTime = 0;
    Uint32 indexMajorVersion = kKWDBPFIndexMajorVersion;
    Uint32 indexEntryCount = 0;
    Uint32 indexOffset = 0;
    Uint32 indexSize = 0;
    Uint32 holeEntryCount = 0;
    Uint32 holeOffset = 0;
    Uint32 holeSize = 0;
};

struct sKWDBPFIndexEntry
{
    Uint32 type = 0;
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 offset = 0;
    Uint32 size = 0;
};

struct sKWDBPFHole
{
    Uint32 offset = 0;
    Uint32 size = 0;
};

struct sKWDBPFDirectoryEntry
{
    Uint32 type = 0;
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 uncompressedSize = 0;
};

// A new header: version 1.0, index version 7, both times now, no index and no holes.
sKWDBPFHeader KWDBPFMakeHeader(Uint32 ownerValue1, Uint32 ownerValue2, Uint32 now);

// The reserved fields are written as zeros and skipped when read.
void KWDBPFEncodeHeader(const sKWDBPFHeader& header, Uint8* out);
void KWDBPFDecodeHeader(const Uint8* in, sKWDBPFHeader& out);
void KWDBPFEncodeIndexEntry(const sKWDBPFIndexEntry& entry, Uint8* out);
void KWDBPFDecodeIndexEntry(const Uint8* in, sKWDBPFIndexEntry& out);
void KWDBPFEncodeHole(const sKWDBPFHole& hole, Uint8* out);
void KWDBPFDecodeHole(const Uint8* in, sKWDBPFHole& out);
void KWDBPFEncodeDirectoryEntry(const sKWDBPFDirectoryEntry& entry, Uint8* out);
void KWDBPFDecodeDirectoryEntry(const Uint8* in, sKWDBPFDirectoryEntry& out);

// What makes the header unacceptable for a database of the given length, or null when it is
// acceptable.
const char* KWDBPFCheckHeader(const sKWDBPFHeader& header, Uint64 length);
// An entry must lie inside the database, after the header; null when it does.
const char* KWDBPFCheckIndexEntry(const sKWDBPFIndexEntry& entry, Uint64 length);
// Free ranges that are empty or do not lie inside the database after the header are not listed.
bool KWDBPFIsUsableHole(const sKWDBPFHole& hole, Uint64 length);

// The whole entries of a directory record; a partial last entry is ignored.
void KWDBPFDecodeDirectory(const Uint8* data, Uint32 size, std::vector<sKWDBPFDirectoryEntry>& out);
void KWDBPFEncodeDirectory(const std::vector<sKWDBPFDirectoryEntry>& entries,
                           std::vector<Uint8>& out);

// Whether a record of this plain size and type is tried compressed when the segment's rules
// (compress everything, or its type or group listed) ask for it.
bool KWDBPFIsCompressible(Uint32 plainSize, Uint32 type);
// The compressed form is kept below 80 % of the plain size, exactly 80 % included.
bool KWDBPFKeepsCompressed(Uint32 compressedSize, Uint32 plainSize);

// The 16 bytes that precede a database embedded in a larger file.
void KWDBPFGetEmbeddedMarker(Uint8* out);

// Reading from a file. Each answers null on success, or what failed.

// Reads and checks the header at base; length is the file's length.
const char* KWDBPFReadHeader(cIPXFile& file, Uint32 base, Uint64 fileLength, sKWDBPFHeader& out);
// The base of the first embedded database (its marker followed by "DBPF"), or -1.
Sint64 KWDBPFFindEmbeddedBase(cIPXFile& file, Uint64 fileLength);
// The index as the header describes it, every entry checked; nothing is allocated for entries
// that the file cannot hold.
const char* KWDBPFReadIndex(cIPXFile& file, Uint32 base, Uint64 fileLength,
                            const sKWDBPFHeader& header, std::vector<sKWDBPFIndexEntry>& out);
const char* KWDBPFReadHoles(cIPXFile& file, Uint32 base, Uint64 fileLength,
                            const sKWDBPFHeader& header, std::vector<sKWDBPFHole>& out);
