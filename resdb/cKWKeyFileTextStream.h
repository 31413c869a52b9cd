#pragma once

#include "resdb/cKWKeyFileBinaryStream.h"

#include <string>

// The editable form of a key file: every entry a line "name[ id, type, count ]= " followed by
// its values, each ended by ", ". A ";" starts a comment that runs to the end of the line.
class cKWKeyFileTextStream final : public cKWKeyFileBinaryStream
{
public:
    using cKWKeyFileBinaryStream::cKWKeyFileBinaryStream;

    bool CanHold(Uint16 type, Uint16 count) const override;

    bool ReadTag(cKWKeyFileTag& tag) override;
    bool ReadKey(cKWPersistResourceKey& value) override;
    bool ReadString(cIKWString& value) override;
    bool ReadFloat64(Float64& value) override;
    bool ReadFloat32(Float32& value) override;
    bool ReadSint64(Sint64& value) override;
    bool ReadUint64(Uint64& value) override;
    bool ReadSint32(Sint32& value) override;
    bool ReadUint32(Uint32& value) override;
    bool ReadSint16(Sint16& value) override;
    bool ReadUint16(Uint16& value) override;
    bool ReadSint8(Sint8& value) override;
    bool ReadUint8(Uint8& value) override;

    bool WriteTag(const cIKWString& name, const cKWKeyFileTag& tag) override;
    bool WriteKey(const cKWPersistResourceKey& value) override;
    bool WriteString(const cIKWString& value) override;
    bool WriteFloat64(Float64 value) override;
    bool WriteFloat32(Float32 value) override;
    bool WriteSint64(Sint64 value) override;
    bool WriteUint64(Uint64 value) override;
    bool WriteSint32(Sint32 value) override;
    bool WriteUint32(Uint32 value) override;
    bool WriteSint16(Sint16 value) override;
    bool WriteUint16(Uint16 value) override;
    bool WriteSint8(Sint8 value) override;
    bool WriteUint8(Uint8 value) override;

private:
    bool _ReadChar(char& out);
    // The characters up to the terminator, comments and line feeds dropped, carriage returns
    // and tabs as spaces, without its leading blanks.
    bool _ReadToken(char terminator, std::string& token);
    // The next value token converted by the scan format, which must convert exactly one value;
    // a failed conversion stores 0.
    template <typename T>
    bool _ReadNumber(const char* format, T& value, char terminator = ',');
    bool _Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
