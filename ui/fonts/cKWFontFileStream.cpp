/*
 * Reads a font file by payload offset, so that callers see the same bytes whether the file is
 * plain or wrapped. The constructor settles the header length, scrambled count and key, and ReadAt
 * applies them to each read.
 */
#include "ui/fonts/cKWFontFileStream.h"

#include <algorithm>
#include <cstring>

cKWFontFileStream::cKWFontFileStream(const cPXString& path)
{
    if (!Open(path, kPXFileAccessRead) || GetSize() <= kWrapperHeaderLength)
        return;
    Uint8 header[kWrapperHeaderLength];
    // Without the mark the three fields stay zero and the file counts as plain. The bytes read
    // here do no harm, as ReadAt seeks before it reads.
    if (!ReadExact(header, 4) || std::memcmp(header, "QDFN", 4) != 0 ||
        !ReadExact(header + 4, kWrapperHeaderLength - 4))
        return;
    mHeaderLength = kWrapperHeaderLength;
    mScrambledCount = (Uint32(header[4]) << 24) | (Uint32(header[5]) << 16) |
                      (Uint32(header[6]) << 8) | header[7];
    mKey = header[8];
}

Uint32 cKWFontFileStream::PayloadLength() const
{
    const Uint32 length = GetSize();
    return length > mHeaderLength ? length - mHeaderLength : 0;
}

bool cKWFontFileStream::ReadAt(Uint8* buffer, Uint32 offset, Uint32 count)
{
    // Added in 64 bits, so a large offset is refused instead of wrapping round to the file's
    // start.
    const Uint64 position = Uint64(mHeaderLength) + offset;
    if (position > 0xffffffffu || SeekTo(static_cast<Uint32>(position)) != position ||
        !ReadExact(buffer, count))
        return false;
    if (offset < mScrambledCount)
    {
        // Only the part of the read below the count is XORed: with a count of 100, reading 20
        // bytes at 90 changes the first 10.
        const Uint32 scrambled = std::min(mScrambledCount - offset, count);
        for (Uint32 i = 0; i < scrambled; ++i)
            buffer[i] ^= mKey;
    }
    return true;
}

bool cKWFontFileStream::ReadAll(std::vector<Uint8>& out, Uint32 max)
{
    out.clear();
    if (!IsOpen())
        return false;
    out.resize(std::min(PayloadLength(), max));
    return ReadAt(out.data(), 0, static_cast<Uint32>(out.size()));
}

int cKWFontFileStream::ReadCallback(void* file, Uint8* buffer, Uint32 offset, Sint32 count)
{
    // A negative count would become a huge unsigned one in the cast below.
    if (count < 0)
        return -1;
    return static_cast<cKWFontFileStream*>(file)->ReadAt(buffer, offset,
                                                          static_cast<Uint32>(count))
               ? 1
               : -1;
}
