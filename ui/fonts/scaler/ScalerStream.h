#pragma once

#include "util/PXTypes.h"

struct ScalerMemory;

// Reads count bytes at the absolute position into dst; a negative result is a failure.
using ScalerReadFunction = int (*)(void* readContext, Uint8* dst, Uint32 position, Sint32 count);

enum : Uint8
{
    kScalerStreamWhole = 1,
    kScalerStreamSub = 2,
    kScalerStreamMemory = 3,
    kScalerStreamCallback = 4
};

constexpr Sint32 kScalerStreamCacheSize = 512;

// The font's bytes as the readers see them: in memory, read piecewise through the caller's read
// function, or one byte range (a table) of another stream. Positions are absolute; start and
// end delimit the stream's own range, and bytes at or past end read as zero.
struct ScalerStream
{
    // Memory streams: the caller's bytes; cached callback streams: cache; loaded whole: the
    // loaded copy; null for an uncached callback stream.
    Uint8* base;
    ScalerReadFunction read;
    void* readContext;
    Uint8 byteBuffer;
    Uint8 cache[kScalerStreamCacheSize];
    // Bytes of the current sequential range not yet fetched into the cache.
    Sint32 pending;
    Uint32 cachedCount;
    Uint32 cacheStart;
    Uint32 position;
    Uint32 end;
    Uint32 start;
    Uint8 kind;
    ScalerMemory* memory;
    // Set by the Type 1 reader once it has decrypted the private part in place.
    Uint8 typeOneDecrypted;
};

// Each opener arms the error frame when error is non-null.
ScalerStream* StreamOpenMemory(ScalerMemory* memory, Uint8* data, Uint32 length, int* error);
ScalerStream* StreamOpenCallback(ScalerMemory* memory, void* readContext, ScalerReadFunction read,
                                 Uint32 length, int* error);
// The range offset .. offset + length of parent's own range, cut at parent's end; a range
// starting past that end raises 10025. The record is scratch buffer 2 when useScratch is set.
ScalerStream* StreamOpenSub(ScalerMemory* memory, ScalerStream* parent, Uint32 offset,
                            Uint32 length, int useScratch, int* error);
void StreamClose(ScalerStream* stream, int* error);

// The stream's first byte in memory; a stream read through a read function is loaded whole
// first.
Uint8* StreamMapWhole(ScalerStream* stream);

void StreamSeek(ScalerStream* stream, Uint32 offset);
void StreamRewind(ScalerStream* stream);
Uint32 StreamTell(const ScalerStream* stream);
Uint32 StreamLength(const ScalerStream* stream);
// Bytes from the position to the end; 0 when the position is at or past it.
Uint32 StreamRemaining(const ScalerStream* stream);

// Big-endian values.
Uint8 StreamReadU8(ScalerStream* stream);
Uint16 StreamReadU16(ScalerStream* stream);
Uint32 StreamReadU32(ScalerStream* stream);
// n bytes; those past the end are cleared, and a read starting past the end raises 10025.
void StreamReadBytes(ScalerStream* stream, void* dst, Sint32 n);
// 7 bits per byte, least significant group first, up to a byte with bit 7 clear.
Uint32 StreamReadVarUInt(ScalerStream* stream);
