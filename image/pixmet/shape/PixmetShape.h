#pragma once

// Shape files: named images with their mip levels, palettes and small attachments, in a
// directory of block chains. Every multi-byte field is little-endian. The reader copies each
// entry's blocks out of the file (unpacking LZ and video payloads) into an entry table; the
// writer builds the same table from images and lays it out as a file. Shape files come from
// the data, plug-ins, image resources and the player's folders, so the reader bounds every size,
// offset and link by the bytes it holds.

#include "image/pixmet/Pixmet.h"

#include <cstddef>

constexpr Uint32 kPixmetTagShape = 0x53485049;     // "SHPI"
constexpr Uint32 kPixmetTagShapeScan = 0x464E5446; // "FNTF"
constexpr Uint32 kPixmetShapeInfoSize = 11404;
constexpr Sint32 kPixmetShapePlatformPC = 2;

// Record flags of the x position word.
constexpr Uint32 kPixmetShapeSwizzled = 0x2000;
constexpr Uint32 kPixmetShapeNotSwizzled = 0x1000;

// Entry flags (the info's variant word).
constexpr Uint32 kPixmetShapeNoPalette = 0x1;
constexpr Uint32 kPixmetShapeNoImage = 0x2;
constexpr Uint32 kPixmetShapeNoPairs = 0x4;
constexpr Uint32 kPixmetShapeNoComment = 0x8;
constexpr Uint32 kPixmetShapeNoQuads = 0x10;
constexpr Uint32 kPixmetShapeTwoNames = 0x100;
constexpr Uint32 kPixmetShapeKeepLevels = 0x200;
constexpr Uint32 kPixmetShapeFreeFlag15 = 0x800;
constexpr Uint32 kPixmetShapeFreeFlag14 = 0x1000;
constexpr Uint32 kPixmetShapeSwizzle = 0x2000;
constexpr Uint32 kPixmetShapeNoLongName = 0x8000;
constexpr Uint32 kPixmetShapeCubeMap = 0x40000;
constexpr Uint32 kPixmetShapeBlockStream = 0x100000;
constexpr Uint32 kPixmetShapeAlternate = 0x400000;

// Compression kinds (the info's packed word).
constexpr Uint32 kPixmetShapePackedLz = 2;
constexpr Uint32 kPixmetShapePackedBlocks = 3;
constexpr Uint32 kPixmetShapePackedLossy = 4;
constexpr Uint32 kPixmetShapePackedBlocksFast = 5;
constexpr Uint32 kPixmetShapePackedVideo = 0x51484E57; // "QHNW"

// Block kinds.
enum : int
{
    kPixmetShapeKindNone = 0,
    kPixmetShapeKindImage = 1,
    kPixmetShapeKindPalette = 2,
    kPixmetShapeKindPairs = 3,
    kPixmetShapeKindComment = 4,
    kPixmetShapeKindQuads = 5,
    kPixmetShapeKindExtra = 6,
    kPixmetShapeKindLongName = 7,
    kPixmetShapeKindMetalBin = 8,
};

// The codec's image info: the library's record followed by the shape file's own fields. The
// long name sits in the first 512 bytes of the name field, the comment in the rest.
struct PixmetShapeInfoExt
{
    PixmetImageInfo base;
    Sint32 paletteX;
    Sint32 paletteY;
    Sint32 quadCount;
    Sint32 quads[32][4];
    Sint32 extra1;
    Uint8 extra2;
    Uint8 extra3;
    Uint8 reserved[6];
    Sint32 alignment;
};
static_assert(sizeof(PixmetShapeInfoExt) == kPixmetShapeInfoSize);
constexpr std::size_t kPixmetShapeLongNameRoom = 512;
constexpr std::size_t kPixmetShapeCommentAt = 512;
constexpr std::size_t kPixmetShapeCommentRoom = 1024;

struct PixmetShapeEntry
{
    char name[4];
    Uint8* image;
    Uint32 imageSize;
    char secondName[4];
    Uint8* palette;
    Uint32 paletteSize;
    Uint8* pairs;
    Uint32 pairsSize;
    Uint8* comment;
    Uint32 commentSize;
    Uint8* longName;
    Uint32 longNameSize;
    Uint8* quads;
    Uint32 quadsSize;
    Uint8* extra;
    Uint32 extraSize;
    Uint8* metalBin;
    Uint32 metalBinSize;
    Uint32 flags;
    Uint32 compression;
    Uint32 totalSize;
    Uint32 alignment;
};

// One allocation: the header, then count entries.
struct PixmetShapeEntryTable
{
    Uint32 count;
    Uint32 reserved;
    PixmetShapeEntry* Entries() { return reinterpret_cast<PixmetShapeEntry*>(this + 1); }
};
static_assert(sizeof(PixmetShapeEntryTable) % alignof(PixmetShapeEntry) == 0);

// A zero-filled table of count entries, count set; null when out of memory or too large.
PixmetShapeEntryTable* PixmetShapeNewTable(Uint64 count);

// Format.
Uint32 PixmetShapeReadInt(const Uint8* bytes, int width);
void PixmetShapeWriteInt(Uint8* bytes, Uint32 value, int width);
int PixmetShapeKindOfCode(Uint32 code);
int PixmetShapeBlockKind(const Uint8* block);
Sint32 PixmetShapeNextOffset(const Uint8* block);
void PixmetShapeSetNextOffset(Uint8* block, Sint32 next);
Uint32 PixmetShapeCodeBits(Uint32 code);
Uint32 PixmetShapeBitsPerPixel(const Uint8* record);
Uint64 PixmetShapeRowBytes(Uint64 width, Uint32 bits);
bool PixmetShapeIsBlockCode(Uint32 code);
// Levels by the header alone: width, L and the rule that a level must exist.
Uint32 PixmetShapeLevelCountOf(Uint32 width, Uint32 levelField);
Uint32 PixmetShapeLevelCount(const Uint8* record);
void PixmetShapeSetLevelCount(Uint8* record, Uint32 extraLevels);
// Bytes of one level of a code; blockBits 4 or 8 for block data (PixmetShapeBlockBitsOf).
Uint64 PixmetShapeLevelBytes(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height);
// Levels after the first start 16 bytes on from the one before, as the texture image reads them.
Uint64 PixmetShapeLevelOffset(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height,
                              Uint32 level);
Uint64 PixmetShapeLevelsBytes(Uint32 code, Uint32 blockBits, Uint32 width, Uint32 height,
                              Uint32 levels);
// 4 or 8 for block data (a raw block code or a block stream payload), else 0.
Uint32 PixmetShapeBlockBitsOf(const Uint8* record, std::size_t bytes);
bool PixmetShapeIsSwizzled(const Uint8* record);
Uint32 PixmetShapePaletteRange(const Uint8* palette, Uint32* firstOut);
Uint32 PixmetShapePaletteEntryBits(Uint32 code);
// Compression kind of a record by its code and payload; bytes is what the record holds.
Uint32 PixmetShapePayloadKind(const Uint8* record, std::size_t bytes);
// The block's size by its header; 0 for kind 0 or when its header does not fit available.
Uint64 PixmetShapeBlockSize(const Uint8* block, std::size_t available);
// Plain index of the n-th stored pixel of a swizzled level.
Uint64 PixmetShapeMortonIndex(Uint64 n, Uint32 width, Uint32 height);
// The position of the n-th stored pixel; false when it lies outside the level (sides that are
// not powers of two leave holes in the order).
bool PixmetShapeMortonXY(Uint64 n, Uint32 width, Uint32 height, Uint64* x, Uint64* y);

// Pixel formats.
Uint32 PixmetShapeExpand(Uint32 value, int bits);
Uint32 PixmetShapeToArgb1555(Uint32 v);
Uint32 PixmetShapeToArgbBgr1555(Uint32 v);
Uint32 PixmetShapeToArgb565(Uint32 v);
Uint32 PixmetShapeToArgb655(Uint32 v);
Uint32 PixmetShapeToArgbBgr555Half(Uint32 v);
Uint32 PixmetShapeToArgb5A3(Uint32 v);
Uint32 PixmetShapeToArgb4444(Uint32 v);
Uint32 PixmetShapeToArgb6666(Uint32 v);
Uint32 PixmetShapeToArgb2101010(Uint32 v);
Uint32 PixmetShapeToArgbIA8(Uint32 v);
// From the four bytes blue, green, red, alpha.
Uint32 PixmetShapeFrom1555(const Uint8* bgra);
Uint32 PixmetShapeFromBgr1555(const Uint8* bgra);
Uint32 PixmetShapeFrom565Key(const Uint8* bgra);
Uint32 PixmetShapeFrom655Key(const Uint8* bgra);
Uint32 PixmetShapeFromBgr555Half(const Uint8* bgra);
Uint32 PixmetShapeFrom5551(const Uint8* bgra);
Uint32 PixmetShapeFrom4444(const Uint8* bgra);
Uint32 PixmetShapeFrom6666(const Uint8* bgra);
Uint32 PixmetShapeFrom2101010(const Uint8* bgra);
Uint32 PixmetShapeFrom5A3(const Uint8* bgra);
Uint32 PixmetShapeFromIA8(const Uint8* bgra);
Uint32 PixmetShapeFromIA4(const Uint8* bgra);
Uint32 PixmetShapeFromI8(const Uint8* bgra);
Uint32 PixmetShapeLuminance(const Uint8* bgra);
// One pixel x of a row of code into out (one byte, or four B, G, R, A); the bytes the row holds
// bound the read (a pixel beyond them leaves out as it is).
void PixmetShapeDecodePixel(Uint32 code, const Uint8* row, std::size_t rowBytes, Uint32 x,
                            Uint8* out);
struct PixmetShapeEncodeInfo
{
    Sint32 redBits;
    Sint32 greenBits;
    Sint32 blueBits;
    const Uint32* palette; // 0xAARRGGBB, for indexed sources
    Sint32 paletteCount;
};
// One pixel x of a row into out at its layout's place (0x79 ORs a nibble into out).
void PixmetShapeEncodePixel(Uint32 code, const Uint8* source, bool indexed, Uint32 x,
                            const PixmetShapeEncodeInfo& info, Uint8* out);
Uint32 PixmetShapeChoosePaletteCode(Sint32 a, Sint32 r, Sint32 g, Sint32 b);
Uint32 PixmetShapeChoosePaletteCodeAlt(Sint32 a, Sint32 r, Sint32 g, Sint32 b);
// A palette entry of code from colour 0xAARRGGBB; its bytes.
int PixmetShapeEncodePaletteEntry(Uint32 code, Uint32 colour, Uint8* out);
void PixmetShapeDecodeYuv422(const Uint8* data, std::size_t bytes, Uint32 width, Uint32 height,
                             Uint8* destination, Sint64 pitch);
void PixmetShapeDecodeYuv420(const Uint8* data, std::size_t bytes, Uint32 width, Uint32 height,
                             bool swizzled, Uint8* destination, Sint64 pitch);
// The bytes written.
Uint64 PixmetShapeEncodeYuv422(const Uint8* pixels, Sint64 pitch, Uint32 width, Uint32 height,
                               Uint8* out);
Uint64 PixmetShapeEncodeYuv420(const Uint8* pixels, Sint64 pitch, Uint32 width, Uint32 height,
                               bool swizzle, Uint8* out);
// Stored pixel n of out from the plain pixel at its Morton index; bytes per pixel 1 to 4.
void PixmetShapeSwizzle(Uint8* out, const Uint8* plain, Uint32 width, Uint32 height,
                        Uint32 bytesPerPixel);

// Video payloads.
constexpr std::size_t kPixmetShapeVideoBytes = 262144;
int PixmetShapeVideoDecompress(Uint8* destination, const Uint8* payload);
int PixmetShapeDibToArgb(Uint8* destination, const Uint8* source, Sint32 width, Sint32 height,
                         Sint32 bits, Sint32 pitch);

// Reading.
int PixmetShapeLoad(void* stream, PixmetShapeEntryTable** out, int directory, int platform,
                    Uint32 magic, Uint32 scanMagic, int alignment);
void PixmetShapeFreeEntries(PixmetShapeEntryTable* table);
// Level 0 of a record of bytes bytes into the destination; 1.
int PixmetShapeDecodeImage(const Uint8* record, std::size_t bytes, Uint8* destination,
                           Sint64 pitch, int platform);
int PixmetShapeGetPairList(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info);
int PixmetShapeGetQuadList(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info);
int PixmetShapeGetLongName(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info);
int PixmetShapeGetComment(PixmetShapeEntryTable* table, Uint32 index, PixmetShapeInfoExt* info);
int PixmetShapeGetExtraValues(PixmetShapeEntryTable* table, Uint32 index,
                              PixmetShapeInfoExt* info);
int PixmetShapeGetMetalBinFlags(PixmetShapeEntryTable* table, Uint32 index,
                                PixmetShapeInfoExt* info);

// Writing.
int PixmetShapeAddImage(PixmetShapeEntryTable* table, const PixmetImageInfo* info,
                        const void* pixels, int pitch, Uint32 index, int platform, int unused);
int PixmetShapeWriteFile(void* stream, PixmetShapeEntryTable* table, int platform, int dataOnly,
                         int writeDirectory, Uint32 magic, Uint32 entryAlignment,
                         Uint32 imagePadding, Uint32 levelAlignment, Uint32 cubeLevelAlignment,
                         Uint32 compressedAlignment);
bool PixmetShapeIsMipName(const char* name, std::size_t length);
void PixmetShapeFreeWritten(PixmetShapeEntryTable* table);
