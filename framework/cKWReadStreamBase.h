#pragma once

#include "framework/cIKWReadStream.h"
#include "util/cKWRefPtr.h"

// The base read stream: every typed read takes its bytes from ReadBytes and undoes the byte
// order of cKWWriteStreamBase. A concrete stream supplies ReadBytes and Skip, each checking the
// count against what it still holds. The first refused read marks the stream failed, and a
// failed stream reads nothing more. Stored lengths are never trusted: a text is read in pieces
// as its bytes arrive.
class cKWReadStreamBase : public cIKWReadStream
{
public:
    cKWReadStreamBase() = default;
    ~cKWReadStreamBase() override = default;
    cKWReadStreamBase(const cKWReadStreamBase&) = delete;
    cKWReadStreamBase& operator=(const cKWReadStreamBase&) = delete;

    // Answers the base id and kKWReadStreamIID.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool ReadSint8(Sint8* out) override;
    bool ReadUint8(Uint8* out) override;
    bool ReadSint16(Sint16* out) override;
    bool ReadUint16(Uint16* out) override;
    bool ReadSint32(Sint32* out) override;
    bool ReadUint32(Uint32* out) override;
    bool ReadSint64(Sint64* out) override;
    bool ReadUint64(Uint64* out) override;
    bool ReadFloat32(Float32* out) override;
    bool ReadFloat64(Float64* out) override;
    bool ReadCString(char* buffer, Uint32 size) override;
    bool ReadString(cIKWString& out) override;
    bool ReadObject(cIKWSerializableObject* object) override;
    bool IsFailed() const override { return mbFailed; }
    void SetContextObject(cIKWUnknown* object) override { mpContext = object; }
    cIKWUnknown* GetContextObject() const override { return mpContext.get(); }
    void SetSwapBytes(bool swap) override { mbSwapBytes = swap; }
    bool IsOK() const override { return !IsFailed(); }

protected:
    // Reads through ReadBytes unless the stream has failed, and marks it failed when the bytes
    // cannot be had.
    bool _Get(void* data, Uint32 size);
    bool _GetInteger(Uint64& value, Uint32 bytes, bool leastFirst);
    template <typename T>
    bool _ReadInteger(T* out)
    {
        Uint64 value = 0;
        if (!out || !_GetInteger(value, sizeof(T), mbSwapBytes))
            return false;
        *out = static_cast<T>(value);
        return true;
    }
    // The length of a text; a prefix longer than 32 bits marks the stream failed.
    bool _GetLength(Uint32& length);

    bool mbSwapBytes = false;
    bool mbFailed = false;

private:
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWUnknown> mpContext;
};
