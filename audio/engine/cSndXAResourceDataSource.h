#pragma once

#include "audio/cISndDataSource.h"
#include "audio/engine/SndXADecoding.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <atomic>

// An XA ADPCM sound resource. The predictor history is kept as unrounded floats and carries
// over from one block, one Rewind and one Open to the next; samples are rounded to even. The
// decoded size is what the header claims, cut to what the record's blocks can decode.
class cSndXAResourceDataSource final : public cISndDataSource
{
public:
    enum eError : Uint32
    {
        kErrorNone = 0,
        kErrorBadHeader = 3,
        kErrorCannotRead = 4,
    };

    cSndXAResourceDataSource() = default;
    ~cSndXAResourceDataSource() override;
    cSndXAResourceDataSource(const cSndXAResourceDataSource&) = delete;
    cSndXAResourceDataSource& operator=(const cSndXAResourceDataSource&) = delete;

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
    bool IsOpen() override { return mbOpen; }
    Uint32 GetDataSize() override { return mDecodedSize; }
    bool Lock(void** data, Uint32* size) override;
    bool Unlock() override;
    bool IsLocked() override { return mLockCount != 0; }
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override { return Open(); }
    const cSndFormat* GetFormat() override { return &mFormat; }
    bool IsValid() override;
    bool SetValid(bool valid) override;
    Uint32 GetPosition() override { return mPosition; }
    // Moves the position counter only.
    bool SetPosition(Uint32 position) override;

    Uint32 GetLastError() const { return mLastError; }

private:
    bool _Fail(eError error);
    void _CloseRecord();
    bool _Refill();
    bool _DecodeBlock();
    // Up to count decoded bytes from the stream; the bytes delivered.
    Uint32 _Decode(Uint8* dest, Uint32 count);

    std::atomic<Uint32> mRefCount{0};
    float mHistory[4] = {}; // left previous, left before, right previous, right before
    Uint32 mInputIndex = kSndXAInputBytes;
    Uint32 mInputFill = 0;
    Uint32 mOutputIndex = 0;
    Uint32 mOutputCount = 0;
    cKWPersistResourceKey mKey;
    cKWRefPtr<cIKWDBRecord> mpRecord;
    cSndFormat mFormat;
    bool mbOpen = false;
    Uint32 mPosition = 0;
    void* mpLockBlock = nullptr;
    Uint32 mLockCount = 0;
    bool mbValid = false;
    bool mbValidKnown = false;
    Uint32 mRecordSize = 0;
    Uint32 mRecordOffset = 0;
    Uint32 mDecodedSize = 0;
    Uint32 mLastError = kErrorNone;
    Uint32 mDecodedRemaining = 0;
    Uint8 mOutput[kSndXABlockSamples * 4] = {};
    Uint8 mInput[kSndXAInputBytes] = {};
};
