/*
 * Reads big-endian values and byte runs from a font held in memory or reached through a caller's
 * read function. An opener makes the record in the font's memory and sets its range; a sub stream
 * shares its parent's source but has its own position and cache. Value reads go through
 * _StreamReadValue, which picks cache, memory or a direct call by whether base and read are set.
 * StreamMapWhole turns a callback source into a loaded copy, and later reads come from that.
 * Positions are absolute, so start is added on seeking and subtracted on telling.
 */
#include "ui/fonts/scaler/ScalerStream.h"

#include "ui/fonts/scaler/ScalerMemory.h"

#include <algorithm>
#include <cstring>

namespace
{

// Value-initialisation clears the whole record, which matters for a scratch buffer still holding
// its last use. The openers then set just the fields they need.
ScalerStream* _StreamNew(ScalerMemory* memory, Uint8 kind, bool useScratch)
{
    void* record = useScratch
                       ? ScalerScratchAlloc(memory, sizeof(ScalerStream), kScalerScratchStream)
                       : ScalerAlloc(memory, sizeof(ScalerStream));
    auto* stream = new (record) ScalerStream{};
    stream->kind = kind;
    stream->memory = memory;
    return stream;
}

// count is narrowed to a signed 32-bit value, so callers keep it at or below 0x7FFFFFFF.
void _StreamCall(ScalerStream* stream, Uint8* dst, Uint64 position, Uint64 count)
{
    if (stream->read(stream->readContext, dst, Uint32(position), Sint32(count)) < 0)
        ScalerThrow(stream->memory, kScalerErrorRead);
}

// Fetches the next chunk of a sequential range into the cache.
void _StreamFill(ScalerStream* stream, Sint64 count)
{
    // Without a read function base already points at the bytes, and there is nothing to cache.
    if (!stream->read)
        return;
    // A range of 1300 bytes fetches 512 and leaves 788 pending; if reads line up with the chunk
    // ends, the next fills fetch 512 and 276.
    const Sint64 chunk = std::clamp<Sint64>(count, 0, kScalerStreamCacheSize);
    stream->pending = Sint32(std::min<Sint64>(count - chunk, 0x7FFFFFFF));
    // A non-null base together with a read function is what marks the stream as cached.
    stream->base = stream->cache;
    if (chunk > 0)
        _StreamCall(stream, stream->cache, stream->position, Uint64(chunk));
    stream->cachedCount = Uint32(chunk);
    stream->cacheStart = stream->position;
}

// Bytes past the end stay zero in the low places: a 16-bit read with one byte 0x12 left gives
// 0x1200. The position still moves by the full size, and so may pass the end.
Uint32 _StreamReadValue(ScalerStream* stream, Uint32 size)
{
    Uint8 bytes[4] = {};
    const Uint64 position = stream->position;
    const Uint64 left = StreamRemaining(stream);
    const Uint64 count = std::min<Uint64>(size, left);
    if (count > 0)
    {
        if (stream->base && stream->read)
        {
            // Refills unless the whole value is cached. The request is at least 8 bytes or
            // whatever is left, which covers the value sizes of 1, 2 and 4, and larger while a
            // sequential range is pending.
            if (position < stream->cacheStart ||
                position - stream->cacheStart + size > stream->cachedCount)
                _StreamFill(stream, Sint64(std::min<Uint64>(
                                        std::max<Sint64>(Sint64(std::min<Uint64>(left, 8)),
                                                         stream->pending),
                                        left)));
            std::memcpy(bytes, stream->cache + (position - stream->cacheStart), count);
        }
        else if (stream->base)
            std::memcpy(bytes, stream->base + position, count);
        else if (size == 1)
        {
            _StreamCall(stream, &stream->byteBuffer, position, 1);
            bytes[0] = stream->byteBuffer;
        }
        else
            _StreamCall(stream, bytes, position, count);
    }
    stream->position = Uint32(position + size);
    Uint32 value = 0;
    for (Uint32 i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

ScalerStream* _StreamMakeSub(ScalerMemory* memory, ScalerStream* parent, Uint32 offset,
                             Uint32 length, bool useScratch)
{
    // A directory entry is outside input: the range never reaches past the parent's bytes.
    const Uint64 start = Uint64(parent->start) + offset;
    // A start exactly at the parent's end is accepted and gives an empty stream.
    if (start > parent->end)
        ScalerThrow(memory, kScalerErrorBadData);
    // The sum is taken in 64 bits, so a large length cannot wrap. In a parent of 100 to 1000,
    // offset 800 and length 500 give 900 to 1000.
    const Uint64 end = std::min<Uint64>(start + length, parent->end);
    ScalerStream* stream = _StreamNew(memory, kScalerStreamSub, useScratch);
    stream->base = parent->base;
    stream->read = parent->read;
    stream->readContext = parent->readContext;
    stream->start = stream->position = Uint32(start);
    stream->end = Uint32(end);
    // For a callback source this replaces the base copied from the parent with the new record's
    // own cache, and reads the first chunk at once.
    _StreamFill(stream, Sint64(end - start));
    return stream;
}

void _StreamFree(ScalerStream* stream)
{
    ScalerMemory* memory = stream->memory;
    // The copy made by StreamMapWhole belongs to the stream, while the other kinds borrow their
    // base. Sub streams opened on that copy must not be read after this.
    if (stream->kind == kScalerStreamWhole)
        ScalerFree(memory, stream->base);
    ScalerScratchGiveBack(memory, stream, kScalerScratchStream);
}

} // namespace

ScalerStream* StreamOpenMemory(ScalerMemory* memory, Uint8* data, Uint32 length, int* error)
{
    ScalerStream* stream = ScalerRunGuarded<ScalerStream*>(
        memory, error, nullptr, [&] { return _StreamNew(memory, kScalerStreamMemory, false); });
    // Null here means a caught error, and by then the memory record is gone.
    if (stream)
    {
        stream->base = data;
        stream->end = length;
    }
    return stream;
}

ScalerStream* StreamOpenCallback(ScalerMemory* memory, void* readContext, ScalerReadFunction read,
                                 Uint32 length, int* error)
{
    ScalerStream* stream = ScalerRunGuarded<ScalerStream*>(
        memory, error, nullptr, [&] { return _StreamNew(memory, kScalerStreamCallback, false); });
    // base stays null, so each value read calls the read function directly; caching begins with a
    // sub stream.
    if (stream)
    {
        stream->read = read;
        stream->readContext = readContext;
        stream->end = length;
    }
    return stream;
}

ScalerStream* StreamOpenSub(ScalerMemory* memory, ScalerStream* parent, Uint32 offset,
                            Uint32 length, int useScratch, int* error)
{
    return ScalerRunGuarded<ScalerStream*>(
        memory, error, nullptr,
        [&] { return _StreamMakeSub(memory, parent, offset, length, useScratch != 0); });
}

void StreamClose(ScalerStream* stream, int* error)
{
    if (!stream)
    {
        if (error)
            *error = 0;
        return;
    }
    ScalerRunGuarded(stream->memory, error, [&] { _StreamFree(stream); });
}

Uint8* StreamMapWhole(ScalerStream* stream)
{
    if (stream->read)
    {
        if (stream->end > 0x7FFFFFFF)
            ScalerThrow(stream->memory, kScalerErrorOutOfMemory);
        // Loads from absolute position 0, so that positions index the copy unchanged: a range of
        // 900 to 1000 loads 1000 bytes and returns copy + 900.
        auto* copy = static_cast<Uint8*>(ScalerAlloc(stream->memory, stream->end));
        _StreamCall(stream, copy, 0, stream->end);
        // The copy serves every later read.
        stream->kind = kScalerStreamWhole;
        stream->base = copy;
        stream->read = nullptr;
        stream->cachedCount = 0;
        stream->cacheStart = 0;
    }
    return stream->base + stream->start;
}

void StreamSeek(ScalerStream* stream, Uint32 offset)
{
    stream->position = stream->start + offset;
    // A forward seek needs nothing here, because the next value read compares the position with
    // the cache.
    if (stream->position < stream->cacheStart)
    {
        stream->cachedCount = 0;
        stream->cacheStart = 0;
    }
}

void StreamRewind(ScalerStream* stream)
{
    StreamSeek(stream, 0);
}

Uint32 StreamTell(const ScalerStream* stream)
{
    return stream->position - stream->start;
}

Uint32 StreamLength(const ScalerStream* stream)
{
    return stream->end - stream->start;
}

Uint32 StreamRemaining(const ScalerStream* stream)
{
    return stream->position < stream->end ? stream->end - stream->position : 0;
}

Uint8 StreamReadU8(ScalerStream* stream)
{
    return Uint8(_StreamReadValue(stream, 1));
}

Uint16 StreamReadU16(ScalerStream* stream)
{
    return Uint16(_StreamReadValue(stream, 2));
}

Uint32 StreamReadU32(ScalerStream* stream)
{
    return _StreamReadValue(stream, 4);
}

void StreamReadBytes(ScalerStream* stream, void* dst, Sint32 n)
{
    if (n <= 0)
        return;
    auto* bytes = static_cast<Uint8*>(dst);
    Sint64 count = n;
    // With position 90, end 100 and n 16, 10 bytes are read and the last 6 cleared. The position
    // then stops at the end, unlike after a value read.
    if (Uint64(stream->position) + Uint64(n) > stream->end)
    {
        const Sint64 available = Sint64(stream->end) - Sint64(stream->position);
        if (available < 0)
            ScalerThrow(stream->memory, kScalerErrorBadData);
        std::memset(bytes + available, 0, size_t(n - available));
        count = available;
    }
    if (count > 0)
    {
        // Goes round the cache, which stays valid for the range it holds.
        if (stream->read)
            _StreamCall(stream, bytes, stream->position, Uint64(count));
        else
            std::memcpy(bytes, stream->base + stream->position, size_t(count));
    }
    stream->position += Uint32(count);
}

// The bytes 0x85 0x01 give 5 + 128 = 133. Groups after the fifth are consumed but ignored, since
// their shift would reach 35 in a 32-bit value. Input that runs out reads as zero, which ends the
// loop.
Uint32 StreamReadVarUInt(ScalerStream* stream)
{
    Uint32 value = 0;
    for (Uint32 rank = 0;; ++rank)
    {
        const Uint8 byte = StreamReadU8(stream);
        if (rank < 5)
            value += Uint32(byte & 0x7F) << (7 * rank);
        if (!(byte & 0x80))
            return value;
    }
}
