/*
 * Decodes an XA ADPCM record of the resource database to 16-bit samples, block by block. _Refill
 * brings record bytes into the input buffer, _DecodeBlock turns one block of them into output, and
 * _Decode copies that out in any byte count. Read takes this path, opening the record when needed,
 * unless a lock is held; then it copies from the block that _LockWhole decoded in full. Closing
 * the record keeps format, decoded size and predictor history, so a locked sound needs no open
 * record.
 */
#include "audio/engine/cSndXAResourceDataSource.h"

#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
// The nearest integer, ties to even, as the low 16 bits of the sum's bit pattern: exact while
// |s| stays below 2^22, which the format's predictors keep it to.
Uint16 XAResourceRound(float s)
{
    // 12582912 is 1.5 * 2^23, where floats lie exactly 1 apart, so the addition rounds and leaves
    // the integer in the low mantissa bits. 2.5 gives 12582914, bits 0x4b400002, hence 2; -1 gives
    // 0x4b3fffff, whose low half 0xffff is -1.
    const float shifted = s + 12582912.0f;
    Uint32 bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<Uint16>(bits & 0xffff);
}

void XAResourcePut(Uint8* out, Uint16 sample)
{
    // Low byte first whatever the host's byte order.
    out[0] = static_cast<Uint8>(sample & 0xff);
    out[1] = static_cast<Uint8>(sample >> 8);
}
} // namespace

cSndXAResourceDataSource::~cSndXAResourceDataSource()
{
    Close();
}

bool cSndXAResourceDataSource::_Fail(eError error)
{
    mLastError = error;
    _CloseRecord();
    return false;
}

bool cSndXAResourceDataSource::Open()
{
    if (mbOpen)
    {
        // Position 0 counts as being at the start already; from anywhere else the record is opened
        // afresh, which is how Rewind works.
        if (mPosition == 0)
            return true;
        // Only the record: a lock's block outlives a rewind.
        _CloseRecord();
    }
    if (!_OpenKeyRecord(mpRecord))
        return false;
    // Set before the header is read; _Fail clears it again through _CloseRecord.
    mbOpen = true;

    cSndXAStreamHeader stream;
    if (const Uint32 error = SndXAReadHeader(
            [&](Uint8* bytes, Uint32 count) { return mpRecord->Read(bytes, count); }, stream))
        return _Fail(static_cast<eError>(error));
    mFormat = SndXAFormat(stream);

    mRecordSize = mpRecord->GetSize();
    mRecordOffset = kSndXAHeaderBytes;
    mDecodedSize = SndXADecodableSize(stream.decodedSize, stream.channels,
                                      mRecordSize - std::min(mRecordSize, kSndXAHeaderBytes));
    mDecodedRemaining = mDecodedSize;
    mPosition = 0;
    mOutputIndex = mOutputCount = 0;
    mInputIndex = kSndXAInputBytes;
    mInputFill = 0;
    mLastError = kErrorNone;
    return true;
}

void cSndXAResourceDataSource::_CloseRecord()
{
    if (mpRecord)
        mpRecord->Close();
    mpRecord.Reset();
    mbOpen = false;
}

bool cSndXAResourceDataSource::Close()
{
    if (mLockCount != 0)
        Unlock();
    _CloseRecord();
    return true;
}

bool cSndXAResourceDataSource::_Refill()
{
    // The inner min keeps the unsigned subtraction from wrapping when the record is shorter than
    // the header.
    const Uint32 left = mRecordSize - std::min(mRecordSize, mRecordOffset);
    const Uint32 take = std::min(kSndXAInputBytes, left);
    if (!mpRecord || take == 0 || !mpRecord->Read(mInput, take))
    {
        mLastError = kErrorCannotRead;
        return false;
    }
    mRecordOffset += take;
    mInputIndex = 0;
    mInputFill = take;
    return true;
}

bool cSndXAResourceDataSource::_DecodeBlock()
{
    const Uint32 channels = mFormat.channels;
    const Uint32 blockBytes = channels == 1 ? kSndXAMonoBlockBytes : kSndXAStereoBlockBytes;
    if (mInputIndex >= mInputFill && !_Refill())
        return false;
    // A block cut off by the end of the record does not decode.
    if (mInputFill - mInputIndex < blockBytes)
    {
        mLastError = kErrorCannotRead;
        return false;
    }
    const Uint8* block = mInput + mInputIndex;
    for (Uint32 channel = 0; channel < channels; ++channel)
    {
        const Uint8 header = block[channel];
        const float c1 = SndXAFirstCoefficient(header);
        const float c2 = SndXASecondCoefficient(header);
        float& previous = mHistory[channel * 2];
        float& before = mHistory[channel * 2 + 1];
        for (Uint32 i = 0; i < kSndXABlockSamples; ++i)
        {
            // Behind one header byte per channel, the data bytes alternate between channels, two
            // samples to a byte. In stereo, sample 5 of channel 1 is the low nibble of byte 2 + 2
            // * 2 + 1 = 7 and goes to output byte (5 * 2 + 1) * 2 = 22.
            const Uint8 data = block[channels + (i / 2) * channels + channel];
            const Uint8 nibble = (i & 1) ? (data & 0x0f) : (data >> 4);
            const float s = previous * c1 + before * c2 + SndXAStep(header, nibble);
            XAResourcePut(mOutput + (i * channels + channel) * 2, XAResourceRound(s));
            before = previous;
            previous = s;
        }
    }
    mInputIndex += blockBytes;
    mOutputIndex = 0;
    mOutputCount = kSndXABlockSamples * 2 * channels;
    return true;
}

Uint32 cSndXAResourceDataSource::_Decode(Uint8* dest, Uint32 count)
{
    if (mDecodedRemaining == 0 || (mFormat.channels != 1 && mFormat.channels != 2))
        return 0;
    const Uint32 wanted = std::min(count, mDecodedRemaining);
    Uint32 done = 0;
    while (done < wanted)
    {
        if (mOutputIndex >= mOutputCount && !_DecodeBlock())
        {
            // A broken stream ends the sound.
            mDecodedRemaining = 0;
            return done;
        }
        // What a request leaves in mOutput serves the next one, so odd counts lose nothing.
        const Uint32 take = std::min(wanted - done, mOutputCount - mOutputIndex);
        std::memcpy(dest + done, mOutput + mOutputIndex, take);
        mOutputIndex += take;
        done += take;
    }
    mDecodedRemaining -= done;
    return done;
}

Uint32 cSndXAResourceDataSource::Read(void* dest, Uint32 count)
{
    if (!dest)
        return 0;
    if (mLockCount == 0 && !mbOpen && !Open())
        return 0;
    // A position set past the decoded size delivers nothing.
    const Uint32 left = mDecodedSize - std::min(mDecodedSize, mPosition);
    const Uint32 n = std::min(count, left);
    if (n == 0)
        return 0;
    Uint32 delivered = n;
    if (mLockCount != 0)
        std::memcpy(dest, static_cast<const Uint8*>(mpLockBlock) + mPosition, n);
    else
        delivered = _Decode(static_cast<Uint8*>(dest), n);
    mPosition += delivered;
    return delivered;
}

bool cSndXAResourceDataSource::_LockWhole(void*& block, Uint32& size)
{
    // Decoded from the start into a block that outlives the record.
    _CloseRecord();
    // With the record just closed, Open has to start afresh and cannot take its shortcut for
    // position 0.
    bool locked = Open();
    block = locked ? PXAlloc(mDecodedSize ? mDecodedSize : 1) : nullptr;
    // All or nothing: a stream that breaks early gives up both the lock and the block.
    locked = block && _Decode(static_cast<Uint8*>(block), mDecodedSize) == mDecodedSize;
    _CloseRecord();
    if (!locked)
    {
        PXFree(block);
        block = nullptr;
        return false;
    }
    size = mDecodedSize;
    mPosition = 0;
    return true;
}

bool cSndXAResourceDataSource::_Probe()
{
    // A successful probe leaves the format and decoded size filled in after the record is closed.
    const bool opened = Open();
    _CloseRecord();
    return opened;
}

