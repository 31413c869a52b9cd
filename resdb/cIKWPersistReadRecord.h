#pragma once

#include "resdb/cKWPersistTypeInfo.h"

class cIKWPersistSerializableReferent;
class cIKWReadStream;

constexpr Uint32 kKWPersistReadRecordIID = 0xfb0c4344;
constexpr Uint32 kKWPersistReadRecordCID = 0x5b101e6b;

// Reads a serialised resource: its dependent resources, its object table and every object's
// body. The element reads act on the innermost ReadResource in progress and are called from the
// objects' Read; the names are for other records and ignored by the binary one.
class cIKWPersistReadRecord : public cIKWUnknown
{
public:
    virtual void ReadResource(cIKWPersistSerializableReferent* resource,
                              cIKWReadStream* stream) = 0;
    virtual bool ReadBool(const char* name) = 0;
    virtual Sint8 ReadSint8(const char* name) = 0;
    virtual Uint8 ReadUint8(const char* name) = 0;
    virtual Sint16 ReadSint16(const char* name) = 0;
    virtual Uint16 ReadUint16(const char* name) = 0;
    virtual Sint32 ReadSint32(const char* name) = 0;
    virtual Uint32 ReadUint32(const char* name) = 0;
    virtual Float32 ReadFloat32(const char* name) = 0;
    virtual Float64 ReadFloat64(const char* name) = 0;
    virtual void ReadBoolArray(const char* name, bool* out, Uint32 count) = 0;
    virtual void ReadSint8Array(const char* name, Sint8* out, Uint32 count) = 0;
    virtual void ReadUint8Array(const char* name, Uint8* out, Uint32 count) = 0;
    virtual void ReadSint16Array(const char* name, Sint16* out, Uint32 count) = 0;
    virtual void ReadUint16Array(const char* name, Uint16* out, Uint32 count) = 0;
    virtual void ReadSint32Array(const char* name, Sint32* out, Uint32 count) = 0;
    virtual void ReadUint32Array(const char* name, Uint32* out, Uint32 count) = 0;
    virtual void ReadFloat32Array(const char* name, Float32* out, Uint32 count) = 0;
    virtual void ReadFloat64Array(const char* name, Float64* out, Uint32 count) = 0;
    virtual void ReadString(const char* name, cIKWString& out) = 0;
    virtual void Skip(const char* name, Uint32 bytes) = 0;
    // An embedded object; out holds it only when it answers the interface.
    virtual void ReadObject(const char* name, Uint32 iid, void** out) = 0;
    // A reference into the object table or the dependent resources; null when absent.
    virtual void ReadObjectRef(const char* name, Uint32 iid, void** out) = 0;
    virtual cKWPersistTypeInfo ReadTypeInfo() = 0;
    // The stream of the read in progress, without a reference.
    virtual cIKWReadStream* GetStream() = 0;
};
