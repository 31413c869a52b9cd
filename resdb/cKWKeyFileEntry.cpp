/*
 * Stores the values of one key file entry and moves them between memory and a stream. The tag's
 * type picks one of three vectors when the entry is made, and later picks the stream call for each
 * value. Numbers of every width share one vector of 64-bit slots, so reading widens them and
 * writing narrows them back. The stream's methods are virtual, so the same code serves the binary
 * and the text form.
 */
#include "resdb/cKWKeyFileEntry.h"

#include "resdb/cKWKeyFileBinaryStream.h"

#include <bit>

namespace
{

// Reads one value of type T through the stream and keeps its bits.
template <typename T>
bool _Read(bool (cKWKeyFileBinaryStream::*read)(T&), cKWKeyFileBinaryStream& stream, Uint64& bits)
{
    T value{};
    if (!(stream.*read)(value))
        return false;
    // Floats keep their bit pattern, so 1.0f is stored as 0x3F800000, not as the integer 1. Signed
    // integers are sign-extended: a Sint8 of -1 fills all 64 bits, and the cast in _WriteValue
    // brings -1 back.
    if constexpr (std::is_same_v<T, Float32>)
        bits = std::bit_cast<Uint32>(value);
    else if constexpr (std::is_same_v<T, Float64>)
        bits = std::bit_cast<Uint64>(value);
    else
        bits = static_cast<Uint64>(value);
    return true;
}

} // namespace

bool cKWKeyFileEntry::IsValidTag(const cKWKeyFileTag& tag)
{
    // The range test needs kKWKeyFileUint8 and kKWKeyFileFloat64 to stay the lowest and highest
    // type codes.
    return tag.count > 0 && tag.type >= kKWKeyFileUint8 && tag.type <= kKWKeyFileFloat64;
}

cKWKeyFileEntry::cKWKeyFileEntry(const cKWKeyFileTag& tag) : mTag(tag)
{
    // One vector is sized and the other two stay empty; _ReadValue and _WriteValue rely on an
    // empty mNumbers for strings and keys.
    if (tag.type == kKWKeyFileString)
        mStrings.resize(tag.count);
    else if (tag.type == kKWKeyFileKey)
        mKeys.resize(tag.count);
    else
        mNumbers.resize(tag.count);
}

bool cKWKeyFileEntry::ReadValues(cKWKeyFileBinaryStream& stream)
{
    // Stops at the first failure, with the values already read kept and the later ones unchanged.
    for (Uint32 i = 0; i < mTag.count; ++i)
    {
        if (!_ReadValue(stream, i))
            return false;
    }
    return true;
}

bool cKWKeyFileEntry::WriteValues(cKWKeyFileBinaryStream& stream) const
{
    for (Uint32 i = 0; i < mTag.count; ++i)
    {
        if (!_WriteValue(stream, i))
            return false;
    }
    return true;
}

bool cKWKeyFileEntry::_ReadValue(cKWKeyFileBinaryStream& stream, Uint32 index)
{
    using cStream = cKWKeyFileBinaryStream;
    // Strings and keys keep no bits.
    Uint64 unused = 0;
    // A string or key entry has no slot in mNumbers to refer to, so bits is bound to the dummy
    // there.
    Uint64& bits = mNumbers.empty() ? unused : mNumbers[index];
    switch (mTag.type)
    {
        case kKWKeyFileUint8:
            return _Read(&cStream::ReadUint8, stream, bits);
        case kKWKeyFileUint16:
            return _Read(&cStream::ReadUint16, stream, bits);
        case kKWKeyFileUint32:
            return _Read(&cStream::ReadUint32, stream, bits);
        case kKWKeyFileSint32:
            return _Read(&cStream::ReadSint32, stream, bits);
        case kKWKeyFileFloat32:
            return _Read(&cStream::ReadFloat32, stream, bits);
        case kKWKeyFileSint64:
            return _Read(&cStream::ReadSint64, stream, bits);
        case kKWKeyFileString:
            return stream.ReadString(mStrings[index]);
        case kKWKeyFileKey:
            return stream.ReadKey(mKeys[index]);
        case kKWKeyFileSint8:
            return _Read(&cStream::ReadSint8, stream, bits);
        case kKWKeyFileSint16:
            return _Read(&cStream::ReadSint16, stream, bits);
        case kKWKeyFileUint64:
            return _Read(&cStream::ReadUint64, stream, bits);
        case kKWKeyFileFloat64:
            return _Read(&cStream::ReadFloat64, stream, bits);
        default:
            return false;
    }
}

bool cKWKeyFileEntry::_WriteValue(cKWKeyFileBinaryStream& stream, Uint32 index) const
{
    const Uint64 bits = mNumbers.empty() ? 0 : mNumbers[index];
    switch (mTag.type)
    {
        case kKWKeyFileUint8:
            return stream.WriteUint8(static_cast<Uint8>(bits));
        case kKWKeyFileUint16:
            return stream.WriteUint16(static_cast<Uint16>(bits));
        case kKWKeyFileUint32:
            return stream.WriteUint32(static_cast<Uint32>(bits));
        case kKWKeyFileSint32:
            return stream.WriteSint32(static_cast<Sint32>(bits));
        case kKWKeyFileFloat32:
            // The pattern sits in the low 32 bits, so the slot is cut to Uint32 first. A numeric
            // cast to float would turn a stored 1.0f into 1065353216.
            return stream.WriteFloat32(std::bit_cast<Float32>(static_cast<Uint32>(bits)));
        case kKWKeyFileSint64:
            return stream.WriteSint64(static_cast<Sint64>(bits));
        case kKWKeyFileString:
            return stream.WriteString(mStrings[index]);
        case kKWKeyFileKey:
            return stream.WriteKey(mKeys[index]);
        case kKWKeyFileSint8:
            return stream.WriteSint8(static_cast<Sint8>(bits));
        case kKWKeyFileSint16:
            return stream.WriteSint16(static_cast<Sint16>(bits));
        case kKWKeyFileUint64:
            return stream.WriteUint64(bits);
        case kKWKeyFileFloat64:
            return stream.WriteFloat64(std::bit_cast<Float64>(bits));
        default:
            return false;
    }
}
