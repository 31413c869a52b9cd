#pragma once

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWDBRecord.h"

#include <memory>

// The base of every record kind: typed access over the raw ReadBytes and WriteBytes that each
// kind supplies, with GetSize, SetSize and GetPosition (and Seek and SeekRelative where it can).
// With the little-endian flag integers are stored least significant byte first, else most
// significant first; floats always in memory order. Counts read from a record are checked
// against the bytes that remain before anything is allocated. The record also serves as a read
// and a write stream, each with its own copy of the byte order; both count with the record.
class cKWDBTypedRecord : public cIKWDBTypedRecord, public cKWDBRecord
{
public:
    cKWDBTypedRecord(const cKWPersistResourceKey& key, cIKWDBSegment* segment, bool littleEndian);
    cKWDBTypedRecord(cIKWDBSegment* segment, bool littleEndian);

    // Its own id and the two stream ids here; every other id is the record part's.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    cIKWDBRecord* GetRecord() override { return this; }

    bool ReadUint8Array(Uint8* values, Uint32 count) override;
    bool ReadUint8(Uint8* value) override;
    bool ReadSint8Array(Sint8* values, Uint32 count) override;
    bool ReadSint8(Sint8* value) override;
    bool ReadUint16Array(Uint16* values, Uint32 count) override;
    bool ReadUint16(Uint16* value) override;
    bool ReadSint16Array(Sint16* values, Uint32 count) override;
    bool ReadSint16(Sint16* value) override;
    bool ReadUint32Array(Uint32* values, Uint32 count) override;
    bool ReadUint32(Uint32* value) override;
    bool ReadSint32Array(Sint32* values, Uint32 count) override;
    bool ReadSint32(Sint32* value) override;
    bool ReadUint64Array(Uint64* values, Uint32 count) override;
    bool ReadUint64(Uint64* value) override;
    bool ReadSint64Array(Sint64* values, Uint32 count) override;
    bool ReadSint64(Sint64* value) override;
    bool ReadFloat32Array(Float32* values, Uint32 count) override;
    bool ReadFloat32(Float32* value) override;
    bool ReadFloat64Array(Float64* values, Uint32 count) override;
    bool ReadFloat64(Float64* value) override;
    // A 32-bit header (encoding in the top byte: 0 for 8-bit text, 0x10 for UTF-16; the length
    // in characters below), then the text. A record that starts with no such header is read
    // whole as bare text.
    bool ReadString(cIKWString& text) override;
    bool ReadKey(cKWPersistResourceKey* key) override;
    bool ReadVariant(cKWVariant** out) override;

    bool WriteUint8Array(const Uint8* values, Uint32 count) override;
    bool WriteUint8(Uint8 value) override;
    bool WriteSint8Array(const Sint8* values, Uint32 count) override;
    bool WriteSint8(Sint8 value) override;
    bool WriteUint16Array(const Uint16* values, Uint32 count) override;
    bool WriteUint16(Uint16 value) override;
    bool WriteSint16Array(const Sint16* values, Uint32 count) override;
    bool WriteSint16(Sint16 value) override;
    bool WriteUint32Array(const Uint32* values, Uint32 count) override;
    bool WriteUint32(Uint32 value) override;
    bool WriteSint32Array(const Sint32* values, Uint32 count) override;
    bool WriteSint32(Sint32 value) override;
    bool WriteUint64Array(const Uint64* values, Uint32 count) override;
    bool WriteUint64(Uint64 value) override;
    bool WriteSint64Array(const Sint64* values, Uint32 count) override;
    bool WriteSint64(Sint64 value) override;
    bool WriteFloat32Array(const Float32* values, Uint32 count) override;
    bool WriteFloat32(Float32 value) override;
    bool WriteFloat64Array(const Float64* values, Uint32 count) override;
    bool WriteFloat64(Float64 value) override;
    // 8-bit text of fewer than 2^24 bytes; a longer one cannot be stored and fails. Text whose
    // second byte is zero would be read as 16-bit text, so it goes in the 16-bit form.
    bool WriteString(const cIKWString& text) override;
    bool WriteKey(const cKWPersistResourceKey& key) override;
    // False for a value that has no stored form (pointers, objects); nothing is written then.
    bool WriteVariant(const cKWVariant& value) override;

    // Both interfaces name these; the record kind supplies them once for both.
    Uint32 GetSize() override = 0;
    bool SetSize(Uint32 size) override = 0;
    Uint32 GetPosition() override = 0;
    bool Seek(Uint32 position) override;
    bool SeekRelative(Sint32 offset) override;
    bool ReadElements(void* buffer, Uint32 count, Uint32 elementSize) override;
    bool WriteElements(const void* data, Uint32 count, Uint32 elementSize) override;
    // The write's result is dropped, as the stream is handed out for more output.
    cIKWWriteStream* WriteStringToStream(const cIKWString& text) override;
    cIKWWriteStream* GetWriteStream() override;
    cIKWReadStream* ReadStringFromStream(cIKWString& text) override;

    // The record part's raw operations are the typed ones.
    bool Read(void* buffer, Uint32 size) override { return ReadBytes(buffer, size); }
    bool Write(const void* data, Uint32 size) override { return WriteBytes(data, size); }

protected:
    ~cKWDBTypedRecord() override;

    // The bytes between the position and the end; 0 when the position lies past it.
    Uint32 _RemainingBytes();

private:
    class cReadStream;
    class cWriteStream;

    cReadStream* _ReadStream();
    cWriteStream* _WriteStream();

    template <typename T>
    bool _ReadIntegers(T* values, Uint32 count);
    template <typename T>
    bool _WriteIntegers(const T* values, Uint32 count);
    bool _ReadBareText(cIKWString& text, Uint32 header);
    // Text in the 16-bit form; bytes that are not UTF-8 go as surrogates of their own.
    bool _WriteWideString(const cIKWString& text);
    bool _ReadVariantValue(Uint32 code, cKWVariant& value);
    bool _WriteVariantValue(Uint32 code, const cKWVariant& value);
    void _LogBadData(const char* operation, const char* what, Uint32 value) const;

    const bool mbLittleEndian;
    // Made when first asked for.
    std::unique_ptr<cReadStream> mpReadStream;
    std::unique_ptr<cWriteStream> mpWriteStream;
};
