#pragma once

#include "resdb/cIKWDBRecord.h"

class cIKWReadStream;
class cIKWString;
class cIKWWriteStream;
class cKWVariant;

constexpr Uint32 kKWDBTypedRecordIID = 0xc56b8f08;

// Typed access to a record: integers of 8 to 64 bits in the byte order chosen when the record
// was made, floats in memory order, strings, resource keys and variant values, singly or as
// arrays. Every read and write answers false when the record's raw read or write fails.
class cIKWDBTypedRecord : public cIKWUnknown
{
public:
    // The record part of the object, without a new reference.
    virtual cIKWDBRecord* GetRecord() = 0;

    virtual bool ReadUint8Array(Uint8* values, Uint32 count) = 0;
    virtual bool ReadUint8(Uint8* value) = 0;
    virtual bool ReadSint8Array(Sint8* values, Uint32 count) = 0;
    virtual bool ReadSint8(Sint8* value) = 0;
    virtual bool ReadUint16Array(Uint16* values, Uint32 count) = 0;
    virtual bool ReadUint16(Uint16* value) = 0;
    virtual bool ReadSint16Array(Sint16* values, Uint32 count) = 0;
    virtual bool ReadSint16(Sint16* value) = 0;
    virtual bool ReadUint32Array(Uint32* values, Uint32 count) = 0;
    virtual bool ReadUint32(Uint32* value) = 0;
    virtual bool ReadSint32Array(Sint32* values, Uint32 count) = 0;
    virtual bool ReadSint32(Sint32* value) = 0;
    virtual bool ReadUint64Array(Uint64* values, Uint32 count) = 0;
    virtual bool ReadUint64(Uint64* value) = 0;
    virtual bool ReadSint64Array(Sint64* values, Uint32 count) = 0;
    virtual bool ReadSint64(Sint64* value) = 0;
    virtual bool ReadFloat32Array(Float32* values, Uint32 count) = 0;
    virtual bool ReadFloat32(Float32* value) = 0;
    virtual bool ReadFloat64Array(Float64* values, Uint32 count) = 0;
    virtual bool ReadFloat64(Float64* value) = 0;
    virtual bool ReadString(cIKWString& text) = 0;
    virtual bool ReadKey(cKWPersistResourceKey* key) = 0;
    // On success out holds a new variant with one reference; on failure nothing is handed out.
    virtual bool ReadVariant(cKWVariant** out) = 0;
    virtual bool ReadBytes(void* buffer, Uint32 size) = 0;

    virtual bool WriteUint8Array(const Uint8* values, Uint32 count) = 0;
    virtual bool WriteUint8(Uint8 value) = 0;
    virtual bool WriteSint8Array(const Sint8* values, Uint32 count) = 0;
    virtual bool WriteSint8(Sint8 value) = 0;
    virtual bool WriteUint16Array(const Uint16* values, Uint32 count) = 0;
    virtual bool WriteUint16(Uint16 value) = 0;
    virtual bool WriteSint16Array(const Sint16* values, Uint32 count) = 0;
    virtual bool WriteSint16(Sint16 value) = 0;
    virtual bool WriteUint32Array(const Uint32* values, Uint32 count) = 0;
    virtual bool WriteUint32(Uint32 value) = 0;
    virtual bool WriteSint32Array(const Sint32* values, Uint32 count) = 0;
    virtual bool WriteSint32(Sint32 value) = 0;
    virtual bool WriteUint64Array(const Uint64* values, Uint32 count) = 0;
    virtual bool WriteUint64(Uint64 value) = 0;
    virtual bool WriteSint64Array(const Sint64* values, Uint32 count) = 0;
    virtual bool WriteSint64(Sint64 value) = 0;
    virtual bool WriteFloat32Array(const Float32* values, Uint32 count) = 0;
    virtual bool WriteFloat32(Float32 value) = 0;
    virtual bool WriteFloat64Array(const Float64* values, Uint32 count) = 0;
    virtual bool WriteFloat64(Float64 value) = 0;
    virtual bool WriteString(const cIKWString& text) = 0;
    virtual bool WriteKey(const cKWPersistResourceKey& key) = 0;
    virtual bool WriteVariant(const cKWVariant& value) = 0;
    virtual bool WriteBytes(const void* data, Uint32 size) = 0;

    virtual Uint32 GetSize() = 0;
    virtual bool SetSize(Uint32 size) = 0;
    virtual Uint32 GetPosition() = 0;
    virtual bool Seek(Uint32 position) = 0;
    virtual bool SeekRelative(Sint32 offset) = 0;
    // count elements of elementSize bytes each, never swapped.
    virtual bool ReadElements(void* buffer, Uint32 count, Uint32 elementSize) = 0;
    virtual bool WriteElements(const void* data, Uint32 count, Uint32 elementSize) = 0;

    // The record as a write stream and as a read stream (also answered to their interface ids),
    // without a new reference; null when the stream cannot be made.
    virtual cIKWWriteStream* WriteStringToStream(const cIKWString& text) = 0;
    virtual cIKWWriteStream* GetWriteStream() = 0;
    virtual cIKWReadStream* ReadStringFromStream(cIKWString& text) = 0;
};
