/*
 * Turns the tags and typed values of a binary key file into reads and writes on one record.
 * Fixed-size reads first claim their bytes through _Advance, which counts the bytes used apart
 * from the record's own cursor, and touch the record only when the claim succeeds; strings are
 * measured afterwards. Count and cursor must stay in step, so the record has to stand just past
 * its four magic bytes when reading starts. Writes go straight to the record and leave the count
 * alone.
 */
#include "resdb/cKWKeyFileBinaryStream.h"

#include "resdb/cIKWDBTypedRecord.h"

namespace
{

// The least bytes one value of the type takes in the binary form.
Uint32 _ElementBytes(Uint16 type)
{
    // A string counts as one byte because its length is known only once it is read. The default
    // covers the 32-bit integers and Float32.
    switch (type)
    {
        case kKWKeyFileUint8:
        case kKWKeyFileSint8:
        case kKWKeyFileString:
            return 1;
        case kKWKeyFileUint16:
        case kKWKeyFileSint16:
            return 2;
        case kKWKeyFileSint64:
        case kKWKeyFileUint64:
        case kKWKeyFileFloat64:
            return 8;
        case kKWKeyFileKey:
            return 12;
        default:
            return 4;
    }
}

} // namespace

cKWKeyFileBinaryStream::cKWKeyFileBinaryStream(cIKWDBTypedRecord& record)
    : mRecord(record), mSize(record.GetSize())
{
}

bool cKWKeyFileBinaryStream::CanHold(Uint16 type, Uint16 count) const
{
    // A position past the size counts as nothing left instead of wrapping. With 8 bytes left, one
    // 4-byte value is accepted (4 < 8) but two are not (8 < 8 fails), the same strict test as in
    // _Advance.
    const Uint64 left = mSize > mPosition ? mSize - mPosition : 0;
    return static_cast<Uint64>(count) * _ElementBytes(type) < left;
}

bool cKWKeyFileBinaryStream::_Advance(Uint32 size)
{
    // The first comparison keeps mSize - size from wrapping below zero. In a 20-byte record at
    // position 4, a claim of 8 passes (4 < 12) and moves to 12; a second claim of 8 fails (12 >=
    // 12).
    if (size >= mSize || mPosition >= mSize - size)
        return false;
    mPosition += size;
    return true;
}

bool cKWKeyFileBinaryStream::ReadTag(cKWKeyFileTag& tag)
{
    // Read into a local, so the caller's tag keeps its old value when any part fails. The 8 bytes
    // are a 32-bit id, a 16-bit type and a 16-bit count.
    cKWKeyFileTag read;
    if (!_Advance(8) || !mRecord.ReadUint32(&read.id) || !mRecord.ReadUint16(&read.type) ||
        !mRecord.ReadUint16(&read.count))
        return false;
    tag = read;
    return true;
}

bool cKWKeyFileBinaryStream::ReadKey(cKWPersistResourceKey& value)
{
    return _Advance(12) && mRecord.ReadKey(&value);
}

bool cKWKeyFileBinaryStream::ReadString(cIKWString& value)
{
    const Uint32 start = mRecord.GetPosition();
    if (!mRecord.ReadString(value))
        return false;
    // The position follows the bytes the string took, whatever its encoding.
    const Uint32 end = mRecord.GetPosition();
    // If the cursor moved backwards this unsigned difference wraps; the end >= start test below
    // refuses that case.
    mPosition += end - start;
    return end >= start && mPosition <= mSize;
}

bool cKWKeyFileBinaryStream::ReadFloat64(Float64& value)
{
    return _Advance(8) && mRecord.ReadFloat64(&value);
}

bool cKWKeyFileBinaryStream::ReadFloat32(Float32& value)
{
    return _Advance(4) && mRecord.ReadFloat32(&value);
}

bool cKWKeyFileBinaryStream::ReadSint64(Sint64& value)
{
    return _Advance(8) && mRecord.ReadSint64(&value);
}

bool cKWKeyFileBinaryStream::ReadUint64(Uint64& value)
{
    return _Advance(8) && mRecord.ReadUint64(&value);
}

bool cKWKeyFileBinaryStream::ReadSint32(Sint32& value)
{
    return _Advance(4) && mRecord.ReadSint32(&value);
}

bool cKWKeyFileBinaryStream::ReadUint32(Uint32& value)
{
    return _Advance(4) && mRecord.ReadUint32(&value);
}

bool cKWKeyFileBinaryStream::ReadSint16(Sint16& value)
{
    return _Advance(2) && mRecord.ReadSint16(&value);
}

bool cKWKeyFileBinaryStream::ReadUint16(Uint16& value)
{
    return _Advance(2) && mRecord.ReadUint16(&value);
}

bool cKWKeyFileBinaryStream::ReadSint8(Sint8& value)
{
    return _Advance(1) && mRecord.ReadSint8(&value);
}

bool cKWKeyFileBinaryStream::ReadUint8(Uint8& value)
{
    return _Advance(1) && mRecord.ReadUint8(&value);
}

bool cKWKeyFileBinaryStream::WriteTag(const cIKWString&, const cKWKeyFileTag& tag)
{
    // Order and widths must match ReadTag. An entry of three Uint16 values takes 8 + 6 = 14 bytes.
    return mRecord.WriteUint32(tag.id) && mRecord.WriteUint16(tag.type) &&
           mRecord.WriteUint16(tag.count);
}

bool cKWKeyFileBinaryStream::WriteKey(const cKWPersistResourceKey& value)
{
    return mRecord.WriteKey(value);
}

bool cKWKeyFileBinaryStream::WriteString(const cIKWString& value)
{
    return mRecord.WriteString(value);
}

bool cKWKeyFileBinaryStream::WriteFloat64(Float64 value)
{
    return mRecord.WriteFloat64(value);
}

bool cKWKeyFileBinaryStream::WriteFloat32(Float32 value)
{
    return mRecord.WriteFloat32(value);
}

bool cKWKeyFileBinaryStream::WriteSint64(Sint64 value)
{
    return mRecord.WriteSint64(value);
}

bool cKWKeyFileBinaryStream::WriteUint64(Uint64 value)
{
    return mRecord.WriteUint64(value);
}

bool cKWKeyFileBinaryStream::WriteSint32(Sint32 value)
{
    return mRecord.WriteSint32(value);
}

bool cKWKeyFileBinaryStream::WriteUint32(Uint32 value)
{
    return mRecord.WriteUint32(value);
}

bool cKWKeyFileBinaryStream::WriteSint16(Sint16 value)
{
    return mRecord.WriteSint16(value);
}

bool cKWKeyFileBinaryStream::WriteUint16(Uint16 value)
{
    return mRecord.WriteUint16(value);
}

bool cKWKeyFileBinaryStream::WriteSint8(Sint8 value)
{
    return mRecord.WriteSint8(value);
}

bool cKWKeyFileBinaryStream::WriteUint8(Uint8 value)
{
    return mRecord.WriteUint8(value);
}
