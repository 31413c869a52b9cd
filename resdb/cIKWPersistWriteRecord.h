#pragma once

#include "resdb/cKWPersistTypeInfo.h"

class cIKWPersistSerializable;
class cIKWPersistSerializableReferent;
class cIKWWriteStream;

constexpr Uint32 kKWPersistWriteRecordIID = 0x1b0aab0e;
constexpr Uint32 kKWPersistWriteRecordCID = 0xbb100367;
constexpr Uint32 kKWPersistTextWriteRecordCID = 0x3b0ab2b4;

// Writes a resource whose content is a graph of objects. The element writes act on the innermost
// WriteResource in progress and are called from the objects' Write, each with the field's name.
class cIKWPersistWriteRecord : public cIKWUnknown
{
public:
    virtual void WriteResource(cIKWPersistSerializableReferent* resource,
                               cIKWWriteStream* stream) = 0;
    virtual void WriteBool(const char* name, bool value) = 0;
    virtual void WriteSint8(const char* name, Sint8 value) = 0;
    virtual void WriteUint8(const char* name, Uint8 value) = 0;
    virtual void WriteSint16(const char* name, Sint16 value) = 0;
    virtual void WriteUint16(const char* name, Uint16 value) = 0;
    virtual void WriteSint32(const char* name, Sint32 value) = 0;
    virtual void WriteUint32(const char* name, Uint32 value) = 0;
    virtual void WriteFloat32(const char* name, Float32 value) = 0;
    virtual void WriteFloat64(const char* name, Float64 value) = 0;
    virtual void WriteBoolArray(const char* name, const bool* data, Uint32 count) = 0;
    virtual void WriteSint8Array(const char* name, const Sint8* data, Uint32 count) = 0;
    virtual void WriteUint8Array(const char* name, const Uint8* data, Uint32 count) = 0;
    virtual void WriteSint16Array(const char* name, const Sint16* data, Uint32 count) = 0;
    virtual void WriteUint16Array(const char* name, const Uint16* data, Uint32 count) = 0;
    virtual void WriteSint32Array(const char* name, const Sint32* data, Uint32 count) = 0;
    virtual void WriteUint32Array(const char* name, const Uint32* data, Uint32 count) = 0;
    virtual void WriteFloat32Array(const char* name, const Float32* data, Uint32 count) = 0;
    virtual void WriteFloat64Array(const char* name, const Float64* data, Uint32 count) = 0;
    // Both texts are stored alike.
    virtual void WriteChars(const char* name, const char* text) = 0;
    virtual void WriteString(const char* name, const cIKWString& text) = 0;
    // Embeds the object (null allowed).
    virtual void WriteObject(const char* name, cIKWPersistSerializable* object) = 0;
    // A reference to any object that answers the referent interface (null allowed).
    virtual void WriteObjectRef(const char* name, cIKWUnknown* object) = 0;
    virtual void WriteReferentRef(const char* name, cIKWPersistSerializableReferent* referent) = 0;
    virtual void WriteTypeInfo(const cKWPersistTypeInfo& info) = 0;
    // The stream of the write in progress, without a reference.
    virtual cIKWWriteStream* GetStream() = 0;
};
