#pragma once

#include "audio/cISndDataSource.h"
#include "audio/engine/SndSpeechDecoder.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <atomic>

// A "UTM0" speech resource: its compressed bits are held in memory and decoded a frame at a
// time. The sound ends when the data runs out or a sample leaves the 16-bit range, not at the
// header's decoded size.
class cSndSpeechResourceDataSource final : public cISndDataSource
{
public:
    cSndSpeechResourceDataSource() = default;
    ~cSndSpeechResourceDataSource() override;
    cSndSpeechResourceDataSource(const cSndSpeechResourceDataSource&) = delete;
    cSndSpeechResourceDataSource& operator=(const cSndSpeechResourceDataSource&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    bool GetResourceKey(cKWPersistResourceKey& out) override;
    bool Open() override;
    // Ends a lock first.
    bool Close() override;
    bool IsOpen() override { return mpCompressed != nullptr; }
    // The decoded size the header gives.
    Uint32 GetDataSize() override { return mDecodedSize; }
    bool Lock(void** data, Uint32* size) override;
    bool Unlock() override;
    bool IsLocked() override { return mLockCount != 0; }
    // Whole frames are decoded; what a request leaves of its last frame is dropped. Once the
    // sound has ended every request is zeros.
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override { return Open(); }
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override;
    bool SetValid(bool valid) override;
    Uint32 GetPosition() override { return mPosition; }
    bool SetPosition(Uint32 position) override;

    bool HasEnded() const { return mbEnded; }

private:
    bool _CheckHeader();
    void _ReleaseRecord();
    void _Unload();
    void _Restart();

    std::atomic<Uint32> mRefCount{0};
    cKWPersistResourceKey mKey;
    cKWRefPtr<cIKWDBRecord> mpRecord;
    cSndFormat mFormat;
    Uint32 mPosition = 0;
    void* mpLockBlock = nullptr;
    Uint32 mLockCount = 0;
    Uint8* mpCompressed = nullptr;
    Uint32 mCompressedSize = 0;
    Uint32 mDecodedSize = 0;
    bool mbValid = false;
    bool mbValidKnown = false;
    bool mbEnded = false;
    SndSpeechDecoder mDecoder;
};
