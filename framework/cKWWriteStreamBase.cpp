/*
 * Encodes typed values as bytes and funnels them through _Put, which calls the virtual WriteBytes
 * and remembers the first refusal in mbFailed. Integers take the byte order chosen by the swap
 * flag, most significant byte first by default, and texts are preceded by their length. Nothing
 * here clears mbFailed, so after one refusal the later typed writes fail too. A direct call to
 * WriteBytes neither checks nor sets the flag.
 */
#include "framework/cKWWriteStreamBase.h"

#include "framework/cIKWSerializableObject.h"
#include "util/cIKWString.h"

#include <bit>
#include <cstring>

bool cKWWriteStreamBase::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWWriteStreamIID)
        return false;
    *out = static_cast<cIKWWriteStream*>(this);
    AddRef();
    return true;
}

Uint32 cKWWriteStreamBase::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWWriteStreamBase::Release()
{
    // Counts of 0 and 1 both end in deletion, so a stream that never had a reference added is
    // destroyed by a single Release.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

bool cKWWriteStreamBase::_Put(const void* data, Uint32 size)
{
    if (mbFailed)
        return false;
    if (WriteBytes(data, size))
        return true;
    mbFailed = true;
    return false;
}

bool cKWWriteStreamBase::_PutInteger(Uint64 value, Uint32 bytes, bool leastFirst)
{
    // Room for the widest integer; bytes must not exceed 8.
    Uint8 buffer[8];
    for (Uint32 i = 0; i < bytes; ++i)
    {
        // For the two-byte value 0x1234, most significant first shifts by 8 and then 0 and stores
        // 12 34; least significant first stores 34 12.
        const Uint32 shift = 8 * (leastFirst ? i : bytes - 1 - i);
        buffer[i] = static_cast<Uint8>(value >> shift);
    }
    return _Put(buffer, bytes);
}

bool cKWWriteStreamBase::_PutText(const char* text, Uint32 length)
{
    // The length goes out in groups of seven bits, lowest group first, and 32 bits need at most
    // five groups.
    Uint8 prefix[5];
    Uint32 used = 0;
    Uint32 rest = length;
    // The high bit says that another byte follows. Length 300 leaves 0x2c with a rest of 2, giving
    // ac 02; length 0 still writes one zero byte, because the test comes last.
    do
    {
        prefix[used] = static_cast<Uint8>(rest & 0x7f);
        rest >>= 7;
        if (rest)
            prefix[used] |= 0x80;
        ++used;
    } while (rest);
    return _Put(prefix, used) && (length == 0 || _Put(text, length));
}

bool cKWWriteStreamBase::WriteSint8(Sint8 value)
{
    return _PutInteger(static_cast<Uint8>(value), 1, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteUint8(Uint8 value)
{
    return _PutInteger(value, 1, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteSint16(Sint16 value)
{
    return _PutInteger(static_cast<Uint16>(value), 2, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteUint16(Uint16 value)
{
    return _PutInteger(value, 2, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteSint32(Sint32 value)
{
    return _PutInteger(static_cast<Uint32>(value), 4, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteUint32(Uint32 value)
{
    return _PutInteger(value, 4, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteSint64(Sint64 value)
{
    return _PutInteger(static_cast<Uint64>(value), 8, mbSwapBytes);
}

bool cKWWriteStreamBase::WriteUint64(Uint64 value)
{
    return _PutInteger(value, 8, mbSwapBytes);
}

// Floats keep the byte order of their memory image on the game's platform: least significant
// byte first, whatever the swap flag says.
bool cKWWriteStreamBase::WriteFloat32(Float32 value)
{
    // The bits are kept exactly: 1.0 is 0x3f800000 and goes out as 00 00 80 3f.
    return _PutInteger(std::bit_cast<Uint32>(value), 4, true);
}

bool cKWWriteStreamBase::WriteFloat64(Float64 value)
{
    return _PutInteger(std::bit_cast<Uint64>(value), 8, true);
}

bool cKWWriteStreamBase::WriteChars(const char* text)
{
    if (!text)
        return false;
    const std::size_t length = std::strlen(text);
    // The prefix carries a 32-bit length, so a longer text is refused before any byte is written,
    // and the stream stays usable.
    if (length > 0xffffffffu)
        return false;
    return _PutText(text, static_cast<Uint32>(length));
}

bool cKWWriteStreamBase::WriteString(const cIKWString& text)
{
    return _PutText(text.ToChar(), text.Strlen());
}

bool cKWWriteStreamBase::WriteObject(cIKWSerializableObject* object)
{
    // The object writes itself by calling back into this stream. Its own false answer is passed on
    // but does not mark the stream failed.
    return object && !mbFailed && object->Write(*this);
}

bool cKWWriteStreamBase::WriteBytes(const void*, Uint32)
{
    return true;
}
