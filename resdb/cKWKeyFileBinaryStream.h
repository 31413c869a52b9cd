#pragma once

#include "resdb/cIKWKeyFile.h"

class cIKWDBTypedRecord;
class cIKWString;

// Reads and writes the parts of a binary key file over its record, from just after the magic.
// A read fails unless at least one byte of the record follows what it reads.
class cKWKeyFileBinaryStream
{
public:
    explicit cKWKeyFileBinaryStream(cIKWDBTypedRecord& record);
    virtual ~cKWKeyFileBinaryStream() = default;
    cKWKeyFileBinaryStream(const cKWKeyFileBinaryStream&) = delete;
    cKWKeyFileBinaryStream& operator=(const cKWKeyFileBinaryStream&) = delete;

    // Whether the bytes left can hold count values of the type, so that a damaged count is
    // refused before its values are made.
    virtual bool CanHold(Uint16 type, Uint16 count) const;

    virtual bool ReadTag(cKWKeyFileTag& tag);
    virtual bool ReadKey(cKWPersistResourceKey& value);
    virtual bool ReadString(cIKWString& value);
    virtual bool ReadFloat64(Float64& value);
    virtual bool ReadFloat32(Float32& value);
    virtual bool ReadSint64(Sint64& value);
    virtual bool ReadUint64(Uint64& value);
    virtual bool ReadSint32(Sint32& value);
    virtual bool ReadUint32(Uint32& value);
    virtual bool ReadSint16(Sint16& value);
    virtual bool ReadUint16(Uint16& value);
    virtual bool ReadSint8(Sint8& value);
    virtual bool ReadUint8(Uint8& value);

    // The binary form has no names.
    virtual bool WriteTag(const cIKWString& name, const cKWKeyFileTag& tag);
    virtual bool WriteKey(const cKWPersistResourceKey& value);
    virtual bool WriteString(const cIKWString& value);
    virtual bool WriteFloat64(Float64 value);
    virtual bool WriteFloat32(Float32 value);
    virtual bool WriteSint64(Sint64 value);
    virtual bool WriteUint64(Uint64 value);
    virtual bool WriteSint32(Sint32 value);
    virtual bool WriteUint32(Uint32 value);
    virtual bool WriteSint16(Sint16 value);
    virtual bool WriteUint16(Uint16 value);
    virtual bool WriteSint8(Sint8 value);
    virtual bool WriteUint8(Uint8 value);

protected:
    // Moves the position over size bytes; false, reading nothing, when no byte would follow.
    bool _Advance(Uint32 size);

    cIKWDBTypedRecord& mRecord;
    Uint32 mPosition = 4;
    Uint32 mSize;
};
