#pragma once

#include "resdb/cIKWPersistObjectCollector.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWPersistResource;

// A readable listing of what a resource would store: its key, its dependent resources, its
// object table and every object's fields by name, embedded objects indented. Labels go through
// the stream's WriteChars and values through its typed writes, so a text write stream renders
// the numbers.
class cKWPersistTextWriteRecord final : public cIKWPersistWriteRecord
{
public:
    cKWPersistTextWriteRecord() = default;
    cKWPersistTextWriteRecord(const cKWPersistTextWriteRecord&) = delete;
    cKWPersistTextWriteRecord& operator=(const cKWPersistTextWriteRecord&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    // Writes nothing when no collector can be made.
    void WriteResource(cIKWPersistSerializableReferent* resource, cIKWWriteStream* stream) override;
    void WriteBool(const char* name, bool value) override;
    void WriteSint8(const char* name, Sint8 value) override;
    void WriteUint8(const char* name, Uint8 value) override;
    void WriteSint16(const char* name, Sint16 value) override;
    void WriteUint16(const char* name, Uint16 value) override;
    void WriteSint32(const char* name, Sint32 value) override;
    void WriteUint32(const char* name, Uint32 value) override;
    void WriteFloat32(const char* name, Float32 value) override;
    void WriteFloat64(const char* name, Float64 value) override;
    void WriteBoolArray(const char* name, const bool* data, Uint32 count) override;
    void WriteSint8Array(const char* name, const Sint8* data, Uint32 count) override;
    void WriteUint8Array(const char* name, const Uint8* data, Uint32 count) override;
    void WriteSint16Array(const char* name, const Sint16* data, Uint32 count) override;
    void WriteUint16Array(const char* name, const Uint16* data, Uint32 count) override;
    void WriteSint32Array(const char* name, const Sint32* data, Uint32 count) override;
    void WriteUint32Array(const char* name, const Uint32* data, Uint32 count) override;
    void WriteFloat32Array(const char* name, const Float32* data, Uint32 count) override;
    void WriteFloat64Array(const char* name, const Float64* data, Uint32 count) override;
    void WriteChars(const char* name, const char* text) override;
    void WriteString(const char* name, const cIKWString& text) override;
    void WriteObject(const char* name, cIKWPersistSerializable* object) override;
    void WriteObjectRef(const char* name, cIKWUnknown* object) override;
    void WriteReferentRef(const char* name, cIKWPersistSerializableReferent* referent) override;
    void WriteTypeInfo(const cKWPersistTypeInfo& info) override;
    cIKWWriteStream* GetStream() override;

private:
    ~cKWPersistTextWriteRecord() override = default;

    // The line head "      <label> <name> = " of a field.
    bool _Field(const char* label, const char* name);
    void _Chars(const char* text);
    void _Hex(Uint32 value);
    void _Key(cIKWPersistResource* resource);
    void _TypeName(cIKWPersistSerializable* object);
    template <typename T, typename W>
    void _Value(const char* label, const char* name, T value, W write);
    template <typename T, typename W>
    void _Array(const char* label, const char* name, const T* data, Uint32 count, W write);

    Uint32 mRefCount = 0;
    std::vector<cKWRefPtr<cIKWPersistObjectCollector>> mFrames;
};
