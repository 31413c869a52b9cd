#pragma once

// The picture import and export library: a fixed table of codecs, each a row of nine plain
// functions, driven through the current codec. Every byte read or written and every block
// allocated goes through the callbacks at the end of this header, so a codec works the same over
// any stream of the game. The records are plain structures with fixed field widths; their size
// words say 256, 10864 and 24 bytes whatever the pointer width of the stream and codec words.

#include "util/PXTypes.h"

#include <cstddef>

class cPXCriticalSection;

constexpr Uint32 kPixmetVersion = 345;
constexpr Uint32 kPixmetAboutSize = 256;
constexpr Uint32 kPixmetInfoSize = 10864;
constexpr Uint32 kPixmetFileSize = 24;
constexpr Sint32 kPixmetRowCount = 50;
// The largest picture a codec decodes or encodes: the image IO's bound, so no codec makes a
// buffer for a picture the game would refuse anyway. The game's largest pictures are a few
// thousand pixels a side; 4096 x 4096 takes 64 MB as words.
constexpr Sint64 kPixmetMaxPixels = Sint64{1} << 24;
constexpr Uint32 kPixmetMaxSide = 1u << 16;
// The most pixels one byte of a coded picture can stand for: a 12-bit LZW code of 4096 pixels,
// which no coding of the library's packs tighter. A header whose picture would need more than
// its file holds is refused before anything is allocated for it.
constexpr Sint64 kPixmetMostPixelsPerByte = 4096 * 8 / 12;

// Codec rows the game selects by number.
constexpr Sint32 kPixmetCodecNull = 0;
constexpr Sint32 kPixmetCodecShape = 1;
constexpr Sint32 kPixmetCodecJPEG = 2;
constexpr Sint32 kPixmetCodecIntelJPEG = 3;
constexpr Sint32 kPixmetCodecPNG = 4;
constexpr Sint32 kPixmetCodecBMP = 5;
constexpr Sint32 kPixmetCodecTarga = 6;
constexpr Sint32 kPixmetCodecGIF = 7;
constexpr Sint32 kPixmetCodecJPEG2000 = 8;

// Four-character codes, the first character in the most significant byte.
constexpr Uint32 kPixmetTagNull = 0x4E554C4C;
constexpr Uint32 kPixmetTagBMP = 0x2E424D50;
constexpr Uint32 kPixmetTagTarga = 0x2E544741;
constexpr Uint32 kPixmetTagPNG = 0x00504E47;
constexpr Uint32 kPixmetTagJPEG = 0x4A504547;
constexpr Uint32 kPixmetTagGIF = 0x2E474946;
constexpr Uint32 kPixmetTagJPEG2000 = 0x2E4A5032;

struct PixmetCodecAbout
{
    Uint32 tag;
    Uint32 size;
    Uint32 version;
    Uint32 flags;
    Uint32 reserved0;
    Sint32 codecCount;
    Sint32 quality;
    Uint32 fileType;
    Uint32 secondType;
    Uint32 reserved1[6];
    char extensions[8][8];
    char author[32];
    char versionText[8];
    char shortName[8];
    char secondName[16];
    char longName[32];
    Uint8 channelDepths[4];
    Uint8 reserved2[32];
};
static_assert(sizeof(PixmetCodecAbout) == kPixmetAboutSize);

struct PixmetImageInfo
{
    Uint32 tag;
    Uint32 size;
    Uint32 version;
    Sint32 frame;
    Sint32 width;
    Sint32 height;
    // 8: a palette index a byte; 32: a word a pixel, 0xAARRGGBB.
    Sint32 bitsPerPixel;
    Sint32 sourceDepth;
    Sint32 paletteOrigin;
    Sint32 paletteCount;
    Uint32 palette[256];
    Sint32 variant;
    Sint32 packed;
    Sint32 quality;
    Sint32 dataSize;
    Sint32 alphaBits;
    Sint32 redBits;
    Sint32 greenBits;
    Sint32 blueBits;
    Sint32 centreX;
    Sint32 centreY;
    Sint32 positionX;
    Sint32 positionY;
    Sint32 pairCount;
    char name[1536];
    Sint32 pairs[1024][2];
    Float32 resolution;
    Float32 frameRate;
    Uint32 reserved[3];
};
static_assert(sizeof(PixmetImageInfo) == kPixmetInfoSize);

struct PixmetFile
{
    Uint32 tag;
    Uint32 size;
    Sint32 frameCount;
    Sint32 frameCounter;
    // The callbacks' handle of the stream; the stream stays the caller's.
    void* stream;
    // The codec's own state, freed by its Close or CloseWrite.
    void* codecWord;
};

// One row of the codec table.
struct PixmetCodec
{
    PixmetCodecAbout* (*about)();
    int (*probe)(void* stream);
    int (*open)(PixmetFile** out, void* stream, const char* name, Uint8 word);
    PixmetImageInfo* (*info)(PixmetFile* file, int frame);
    int (*read)(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch);
    int (*close)(PixmetFile* file);
    int (*openWrite)(PixmetFile** out, void* stream, const char* name, int word);
    int (*write)(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch);
    int (*closeWrite)(PixmetFile* file);
};

// The library, acting on the current codec.
int PixmetCodecCount();
int PixmetSelectCodec(int codec);
int PixmetCurrentCodec();
PixmetCodecAbout* PixmetAbout();
int PixmetProbe(void* stream);
int PixmetOpen(PixmetFile** out, void* stream, const char* name, int word);
PixmetImageInfo* PixmetInfo(PixmetFile* file, int frame);
int PixmetRead(PixmetFile* file, PixmetImageInfo* info, void* pixels, int pitch);
int PixmetClose(PixmetFile* file);
int PixmetOpenWrite(PixmetFile** out, void* stream, const char* name, int word);
int PixmetWrite(PixmetFile* file, const PixmetImageInfo* info, const void* pixels, int pitch);
int PixmetCloseWrite(PixmetFile* file);
// The best codec for a file extension ("bmp", ".bmp", "-BMP"); selects it. 0 when none lists it.
int PixmetFindCodecByExtension(const char* extension, int* outIndex = nullptr);

// The lock that serialises every choice of codec with the calls that follow it (re-entrant).
cPXCriticalSection& PixmetLibraryLock();

// Shared rows' operations.
int PixmetPlainOpenWrite(PixmetFile** out, void* stream, const char* name, int word);
int PixmetPlainClose(PixmetFile* file);
// A zero-filled About record with the fields every codec sets alike; null when out of memory.
PixmetCodecAbout* PixmetNewAbout(Uint32 tag, Uint32 flags, Sint32 quality);
// A zero-filled info record with its tag, size and version; null when out of memory.
PixmetImageInfo* PixmetNewInfo(Uint32 tag);
// A zero-filled file record for reading: the tag, size 24, the frame count and the stream.
int PixmetNewFile(PixmetFile** out, Uint32 tag, Sint32 frameCount, void* stream);

// The callbacks, over the game's allocator and its file interface (the stream is a cIPXFile*).
void* PixmetMalloc(std::size_t bytes);
int PixmetFree(void* block);
int PixmetStreamRead(void* stream, void* buffer, int count);
int PixmetStreamWrite(void* stream, const void* buffer, int count);
int PixmetStreamSeek(void* stream, int offset, int origin);
int PixmetStreamLength(void* stream);
int PixmetStreamTell(void* stream);
int PixmetStreamClose(void* stream);
// Whether the stream holds `bytes` bytes from the position `from` on.
bool PixmetStreamHolds(void* stream, Sint64 from, Sint64 bytes);
// Whether the stream, from `from` on, can hold a picture of `pixels` pixels coded at the densest
// the library knows, and the picture stays within kPixmetMaxPixels.
bool PixmetStreamCanHoldPicture(void* stream, Sint64 from, Sint64 pixels);
// The game opens no stream by name: null unless an opener is installed, which only tests do.
// A stream so opened holds a reference of its own and ends with PixmetStreamCloseByName.
void* PixmetStreamOpenByName(const char* name);
int PixmetStreamCloseByName(void* stream);
using PixmetOpenByName = void* (*)(const char* name);
void PixmetSetOpenByName(PixmetOpenByName opener);
