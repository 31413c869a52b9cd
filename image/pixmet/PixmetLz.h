#pragma once

// The picture library's lossless compression of shape-file payloads: an LZ77 stream of
// byte-aligned commands behind a header that states the plain size. The commands are those of
// the resource database's record compression, so its decoder expands ours.

#include "util/PXTypes.h"

#include <cstddef>

// The largest input the encoder takes: its tables hold positions as signed 32-bit values.
constexpr Uint32 kPixmetLzMaxInput = 0x7FFFFFFF;

// The room PixmetLzCompress needs for size bytes: the header, one run command per 112 literal
// bytes and the end command (a match never costs more than the bytes it stands for).
constexpr std::size_t PixmetLzBound(std::size_t size)
{
    return 6 + size + size / 112 + 2;
}

// Writes the header for size and the commands; the header length (5 or 6) plus the command
// bytes, or 0 with nothing written when the match tables cannot be had.
Uint32 PixmetLzCompress(void* out, const void* in, Uint32 size);
// The commands alone; their length, or 0 with nothing written when a table cannot be had.
// matchStartsOnly enters only the first position of each match into the chains.
Uint32 PixmetLzEncode(const void* in, Uint32 size, void* out, bool matchStartsOnly);
// The count of equal leading bytes of a and b, at most limit.
Uint32 PixmetLzMatchLength(const Uint8* a, const Uint8* b, Uint32 limit);
// Expands a stream of inSize bytes into out, which holds room bytes. The size the header states,
// or 0 with consumedOut 0 when in is null, the header is not whole, the stated size exceeds the
// room or the commands are malformed (nothing is written past the room). consumedOut, when not
// null, receives the input bytes read, header and end command included.
Uint32 PixmetLzDecompress(void* out, std::size_t room, const void* in, std::size_t inSize,
                          std::size_t* consumedOut);
// The first two bytes, big-endian, are 0x10FB, 0x11FB, 0x90FB or 0x91FB (false below two bytes).
bool PixmetIsLzStream(const void* in, std::size_t inSize);
