#pragma once

#include "audio/engine/cSndResourceDataSource.h"
#include "audio/engine/SndXADecoding.h"
#include "resdb/cIKWDBRecord.h"
#include "util/cKWRefPtr.h"

// An XA ADPCM sound resource. The predictor history is kept as unrounded floats and carries
// over from one block, one Rewind and one Open to the next; samples are rounded to even. The
// decoded size is what the header claims, cut to what the record's blocks can decode.
class cSndXAResourceDataSource final : public cSndResourceDataSource
{
public:
    enum eError : Uint32
    {
        kErrorNone = 0,
        kErrorBadHeader = kSndXAErrorBadHeader,
        kErrorCannotRead = kSndXAErrorCannotRead,
    };

    cSndXAResourceDataSource() = default;
    ~cSndXAResourceDataSource() override;

    bool Open() override;
    // Ends a lock first.
    bool Close() override;
    bool IsOpen() override { return mbOpen; }
    Uint32 GetDataSize() override { return mDecodedSize; }
    Uint32 Read(void* dest, Uint32 count) override;
    bool Rewind() override { return Open(); }
    const cSndFormat* GetFormat() override { return &mFormat; }

    Uint32 GetLastError() const { return mLastError; }

private:
    bool _LockWhole(void*& block, Uint32& size) override;
    bool _Probe() override;
    bool _Fail(eError error);
    void _CloseRecord();
    bool _Refill();
    bool _DecodeBlock();
    // Up to count decoded bytes from the stream; the bytes delivered.
    Uint32 _Decode(Uint8* dest, Uint32 count);

    float mHistory[4] = {}; // left previous, left before, right previous, right before
    Uint32 mInputIndex = kSndXAInputBytes;
    Uint32 mInputFill = 0;
    Uint32 mOutputIndex = 0;
    Uint32 mOutputCount = 0;
    cKWRefPtr<cIKWDBRecord> mpRecord;
    cSndFormat mFormat;
    bool mbOpen = false;
    Uint32 mRecordSize = 0;
    Uint32 mRecordOffset = 0;
    Uint32 mDecodedSize = 0;
    Uint32 mLastError = kErrorNone;
    Uint32 mDecodedRemaining = 0;
    Uint8 mOutput[kSndXABlockSamples * 4] = {};
    Uint8 mInput[kSndXAInputBytes] = {};
};
