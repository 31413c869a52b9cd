#pragma once

#include "audio/cISndDataSource.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <atomic>

// A RIFF WAVE image stored as a sound resource. Chunks are found by scanning the record word by
// word; the sizes found are trusted only as far as the record reaches behind them.
class cSndWaveResourceDataSource final : public cISndDataSource
{
public:
    cSndWaveResourceDataSource() = default;
    ~cSndWaveResourceDataSource() override;
    cSndWaveResourceDataSource(const cSndWaveResourceDataSource&) = delete;
    cSndWaveResourceDataSource& operator=(const cSndWaveResourceDataSource&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool SetFileName(const char*) override { return false; }
    bool GetFileName(cIKWString&) override { return false; }
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    bool GetResourceKey(cKWPersistResourceKey& out) override;
    bool Open() override;
    bool Close() override;
    bool IsOpen() override { return mbOpen; }
    // The size of the "data" chunk.
    Uint32 GetDataSize() override { return mDataSize; }
    bool Lock(void** data, Uint32* size) override;
    bool Unlock() override;
    bool IsLocked() override { return mLockCount != 0; }
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override;
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override;
    bool SetValid(bool valid) override;
    Uint32 GetPosition() override { return mPosition; }
    // Moves the position counter only.
    bool SetPosition(Uint32 position) override;

    // Close, and let go of a lock however deep.
    void CloseAndDiscard();

private:
    bool _FindChunk(Uint32 id, Uint32& size);

    std::atomic<Uint32> mRefCount{0};
    Uint32 mLockCount = 0;
    cKWPersistResourceKey mKey;
    cKWRefPtr<cIKWDBRecord> mpRecord;
    bool mbValid = false;
    bool mbValidKnown = false;
    Uint32 mDataSize = 0;
    Uint32 mPosition = 0;
    cSndFormat mFormat;
    bool mbOpen = false;
    void* mpLockBlock = nullptr;
};
