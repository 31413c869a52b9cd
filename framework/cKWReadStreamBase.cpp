/*
 * Decodes numbers, length-prefixed text and objects from the raw bytes that ReadBytes supplies.
 * Numbers, lengths and text all draw their bytes through _Get, which remembers the first failure
 * in mbFailed; nothing here clears it, so a caller can make a run of reads and check the last
 * result.
 */
#include "framework/cKWReadStreamBase.h"

#include "framework/cIKWSerializableObject.h"
#include "util/cPXString.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

// What ReadString appends at a time.
constexpr Uint32 kTextPiece = 255;
// Five 7-bit groups cover 32 bits.
constexpr Uint32 kMaxLengthBytes = 5;

} // namespace

bool cKWReadStreamBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWReadStreamIID)
        return false;
    *out = static_cast<cIKWReadStream*>(this);
    // The caller receives a reference of its own and has to Release it.
    AddRef();
    return true;
}

Uint32 cKWReadStreamBase::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWReadStreamBase::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWReadStreamBase::_Get(void* data, Uint32 size)
{
    // After a failure the position in the data is unknown, so later reads are refused without
    // calling ReadBytes.
    if (mbFailed)
        return false;
    if (ReadBytes(data, size))
        return true;
    mbFailed = true;
    return false;
}

// The buffer limits bytes to 8; value stays untouched when the read fails.
bool cKWReadStreamBase::_GetInteger(Uint64& value, Uint32 bytes, bool leastFirst)
{
    Uint8 buffer[8];
    if (!_Get(buffer, bytes))
        return false;
    value = 0;
    for (Uint32 i = 0; i < bytes; ++i)
    {
        // The bytes 12 34 (hex) give 0x3412 with leastFirst and 0x1234 without.
        const Uint32 shift = 8 * (leastFirst ? i : bytes - 1 - i);
        value |= Uint64{buffer[i]} << shift;
    }
    return true;
}

bool cKWReadStreamBase::ReadSint8(Sint8* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadUint8(Uint8* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadSint16(Sint16* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadUint16(Uint16* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadSint32(Sint32* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadUint32(Uint32* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadSint64(Sint64* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadUint64(Uint64* out)
{
    return _ReadInteger(out);
}

bool cKWReadStreamBase::ReadFloat32(Float32* out)
{
    Uint64 value = 0;
    // A null out fails before any byte is consumed and does not set mbFailed.
    if (!out || !_GetInteger(value, 4, true))
        return false;
    *out = std::bit_cast<Float32>(static_cast<Uint32>(value));
    return true;
}

bool cKWReadStreamBase::ReadFloat64(Float64* out)
{
    Uint64 value = 0;
    if (!out || !_GetInteger(value, 8, true))
        return false;
    *out = std::bit_cast<Float64>(value);
    return true;
}

bool cKWReadStreamBase::_GetLength(Uint32& length)
{
    Uint64 value = 0;
    for (Uint32 i = 0; i < kMaxLengthBytes; ++i)
    {
        Uint8 byte = 0;
        if (!_Get(&byte, 1))
            return false;
        // Low groups come first, and a set high bit announces another byte: AC 02 (hex) gives 0x2c
        // + (2 << 7) = 300.
        value |= Uint64{byte & 0x7fu} << (7 * i);
        if ((byte & 0x80) == 0)
        {
            // The fifth group starts at bit 28, so a payload above 0x0f there exceeds 32 bits.
            if (value > 0xffffffffu)
                break;
            length = static_cast<Uint32>(value);
            return true;
        }
    }
    // Also reached when the fifth byte still announces another one.
    mbFailed = true;
    return false;
}

bool cKWReadStreamBase::ReadString(cIKWString& out)
{
    out.Resize(0);
    Uint32 remaining = 0;
    if (!_GetLength(remaining))
        return false;
    char piece[kTextPiece];
    while (remaining > 0)
    {
        // Going piece by piece, the text grows only as data really arrives, whatever length was
        // announced. A failure midway leaves the earlier pieces in out.
        const Uint32 size = std::min(remaining, kTextPiece);
        if (!_Get(piece, size))
            return false;
        out.Append(piece, size);
        remaining -= size;
    }
    return true;
}

bool cKWReadStreamBase::ReadCString(char* buffer, Uint32 size)
{
    cPXString text;
    // The whole string is consumed even when the buffer is null or too small, so the next read
    // starts behind it.
    const bool read = ReadString(text);
    if (!read)
        text.Clear();
    if (buffer && size > 0)
    {
        // One place is kept for the terminator: size 5 takes 4 characters of a longer text, and
        // the result is still true.
        const Uint32 copied = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.c_str(), copied);
        buffer[copied] = '\0';
    }
    return read;
}

bool cKWReadStreamBase::ReadObject(cIKWSerializableObject* object)
{
    // A false from the object's own Read is passed on but not recorded in mbFailed here.
    return object && !mbFailed && object->Read(*this);
}
