#pragma once

#include "resdb/cIKWPersistObjectCollector.h"
#include "util/cKWRefPtr.h"

#include <vector>

// What the binary and the readable writers of serialised resources share: the reference count,
// the interface they answer and the stack of WriteResource calls in progress, whose innermost
// collector the element writes act on.
class cKWPersistWriteRecordBase : public cIKWPersistWriteRecord
{
public:
    cKWPersistWriteRecordBase(const cKWPersistWriteRecordBase&) = delete;
    cKWPersistWriteRecordBase& operator=(const cKWPersistWriteRecordBase&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    cIKWWriteStream* GetStream() override;

protected:
    cKWPersistWriteRecordBase() = default;
    ~cKWPersistWriteRecordBase() override = default;

    // The collector of the innermost WriteResource; null outside one.
    cIKWPersistObjectCollector* _Collector() const;

    std::vector<cKWRefPtr<cIKWPersistObjectCollector>> mFrames;

private:
    Uint32 mRefCount = 0;
};

// The element writes each writer declares, after its WriteResource.
#define KW_PERSIST_WRITE_RECORD_ELEMENTS                                                           \
    void WriteBool(const char* name, bool value) override;                                         \
    void WriteSint8(const char* name, Sint8 value) override;                                       \
    void WriteUint8(const char* name, Uint8 value) override;                                       \
    void WriteSint16(const char* name, Sint16 value) override;                                     \
    void WriteUint16(const char* name, Uint16 value) override;                                     \
    void WriteSint32(const char* name, Sint32 value) override;                                     \
    void WriteUint32(const char* name, Uint32 value) override;                                     \
    void WriteFloat32(const char* name, Float32 value) override;                                   \
    void WriteFloat64(const char* name, Float64 value) override;                                   \
    void WriteBoolArray(const char* name, const bool* data, Uint32 count) override;                \
    void WriteSint8Array(const char* name, const Sint8* data, Uint32 count) override;              \
    void WriteUint8Array(const char* name, const Uint8* data, Uint32 count) override;              \
    void WriteSint16Array(const char* name, const Sint16* data, Uint32 count) override;            \
    void WriteUint16Array(const char* name, const Uint16* data, Uint32 count) override;            \
    void WriteSint32Array(const char* name, const Sint32* data, Uint32 count) override;            \
    void WriteUint32Array(const char* name, const Uint32* data, Uint32 count) override;            \
    void WriteFloat32Array(const char* name, const Float32* data, Uint32 count) override;          \
    void WriteFloat64Array(const char* name, const Float64* data, Uint32 count) override;          \
    void WriteChars(const char* name, const char* text) override;                                  \
    void WriteString(const char* name, const cIKWString& text) override;                           \
    void WriteObject(const char* name, cIKWPersistSerializable* object) override;                  \
    void WriteObjectRef(const char* name, cIKWUnknown* object) override;                           \
    void WriteReferentRef(const char* name, cIKWPersistSerializableReferent* referent) override;   \
    void WriteTypeInfo(const cKWPersistTypeInfo& info) override;
