#pragma once

#include "framework/cIKWReadStream.h"
#include "resdb/cIKWPersistReadRecord.h"
#include "resdb/cIKWPersistSerializableReferent.h"
#include "util/cKWRefPtr.h"

#include <vector>

// The binary reader of serialised resources. It loads the dependent resources, makes every
// object of the table before the first body is read (so forward references and cycles keep
// their sharing) and lets each object read its body. Records come from data and plug-in
// folders, so counts are checked against the bytes left, nesting is bounded, and a read that
// cannot go on stops, leaving later values 0.
class cKWPersistReadRecord final : public cIKWPersistReadRecord
{
public:
    // How deep ReadResource calls and embedded objects may nest.
    static constexpr Uint32 kMaxNesting = 64;

    cKWPersistReadRecord() = default;
    cKWPersistReadRecord(const cKWPersistReadRecord&) = delete;
    cKWPersistReadRecord& operator=(const cKWPersistReadRecord&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void ReadResource(cIKWPersistSerializableReferent* resource, cIKWReadStream* stream) override;
    bool ReadBool(const char* name) override;
    Sint8 ReadSint8(const char* name) override;
    Uint8 ReadUint8(const char* name) override;
    Sint16 ReadSint16(const char* name) override;
    Uint16 ReadUint16(const char* name) override;
    Sint32 ReadSint32(const char* name) override;
    Uint32 ReadUint32(const char* name) override;
    Float32 ReadFloat32(const char* name) override;
    Float64 ReadFloat64(const char* name) override;
    void ReadBoolArray(const char* name, bool* out, Uint32 count) override;
    void ReadSint8Array(const char* name, Sint8* out, Uint32 count) override;
    void ReadUint8Array(const char* name, Uint8* out, Uint32 count) override;
    void ReadSint16Array(const char* name, Sint16* out, Uint32 count) override;
    void ReadUint16Array(const char* name, Uint16* out, Uint32 count) override;
    void ReadSint32Array(const char* name, Sint32* out, Uint32 count) override;
    void ReadUint32Array(const char* name, Uint32* out, Uint32 count) override;
    void ReadFloat32Array(const char* name, Float32* out, Uint32 count) override;
    void ReadFloat64Array(const char* name, Float64* out, Uint32 count) override;
    void ReadString(const char* name, cIKWString& out) override;
    void Skip(const char* name, Uint32 bytes) override;
    // A class that cannot be made stops the read: its body cannot be skipped.
    void ReadObject(const char* name, Uint32 iid, void** out) override;
    // An index beyond its table reads null.
    void ReadObjectRef(const char* name, Uint32 iid, void** out) override;
    cKWPersistTypeInfo ReadTypeInfo() override;
    // Null once the read has stopped.
    cIKWReadStream* GetStream() override;

private:
    struct sFrame
    {
        std::vector<cKWRefPtr<cIKWUnknown>> dependents;
        std::vector<cKWRefPtr<cIKWPersistSerializableReferent>> objects;
        cKWRefPtr<cIKWReadStream> stream;
        Uint32 objectDepth = 0;
        bool stopped = false;
    };

    ~cKWPersistReadRecord() override = default;

    void _ReadDependents();
    // The object table; false when the read must stop after the bodies read so far.
    bool _ReadObjectTable(sFrame& frame, cIKWPersistSerializableReferent* resource);
    // Whether the bytes left in the stream, when it can tell, hold count items of size bytes.
    bool _Fits(cIKWReadStream* stream, Uint32 count, Uint32 size, const char* what);
    void _Stop(const char* what, Uint32 value);
    template <typename T, typename R>
    T _Read(R read);
    template <typename T, typename R>
    void _ReadEach(T* out, Uint32 count, R read);

    Uint32 mRefCount = 0;
    std::vector<sFrame> mFrames;
};
