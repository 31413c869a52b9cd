#pragma once

#include "framework/cIKWWriteStream.h"
#include "util/cKWRefPtr.h"

// The base write stream: it turns every typed write into bytes in the stream's byte order and
// hands them to WriteBytes, which here accepts and drops them; a concrete stream supplies its
// own WriteBytes. The count starts at 0 and is not atomic: a stream belongs to one thread at a
// time.
class cKWWriteStreamBase : public cIKWWriteStream
{
public:
    cKWWriteStreamBase() = default;
    ~cKWWriteStreamBase() override = default;
    cKWWriteStreamBase(const cKWWriteStreamBase&) = delete;
    cKWWriteStreamBase& operator=(const cKWWriteStreamBase&) = delete;

    // Answers the base id and kKWWriteStreamIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Flush() override { return true; }
    bool WriteSint8(Sint8 value) override;
    bool WriteUint8(Uint8 value) override;
    bool WriteSint16(Sint16 value) override;
    bool WriteUint16(Uint16 value) override;
    bool WriteSint32(Sint32 value) override;
    bool WriteUint32(Uint32 value) override;
    bool WriteSint64(Sint64 value) override;
    bool WriteUint64(Uint64 value) override;
    bool WriteFloat32(Float32 value) override;
    bool WriteFloat64(Float64 value) override;
    bool WriteChars(const char* text) override;
    bool WriteString(const cIKWString& text) override;
    bool WriteObject(cIKWSerializableObject* object) override;
    bool WriteBytes(const void* data, Uint32 size) override;
    bool IsFailed() const override { return mbFailed; }
    void SetContextObject(cIKWUnknown* object) override { mpContext = object; }
    cIKWUnknown* GetContextObject() const override { return mpContext.get(); }
    void SetSwapBytes(bool swap) override { mbSwapBytes = swap; }
    bool IsOK() const override { return !IsFailed(); }

protected:
    // Writes through WriteBytes unless the stream has failed, and marks it failed when the
    // bytes are refused.
    bool _Put(const void* data, Uint32 size);
    bool _PutInteger(Uint64 value, Uint32 bytes, bool leastFirst);
    bool _PutText(const char* text, Uint32 length);

    bool mbSwapBytes = false;
    bool mbFailed = false;

private:
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWUnknown> mpContext;
};
