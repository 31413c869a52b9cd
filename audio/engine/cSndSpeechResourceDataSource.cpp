#include "audio/engine/cSndSpeechResourceDataSource.h"

#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXMemory.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr Uint32 kSpeechTag = 0x304d5455; // "UTM0"
constexpr Uint32 kSpeechFormatBytes = 20;
constexpr Uint32 kSpeechHeaderBytes = 12 + kSpeechFormatBytes;

Uint32 SpeechWord(const Uint8* bytes)
{
    return Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
           Uint32{bytes[3]} << 24;
}

Uint16 SpeechHalf(const Uint8* bytes)
{
    return static_cast<Uint16>(bytes[0] | bytes[1] << 8);
}
} // namespace

cSndSpeechResourceDataSource::~cSndSpeechResourceDataSource()
{
    Close();
}

void cSndSpeechResourceDataSource::_ReleaseRecord()
{
    if (mpRecord)
        mpRecord->Close();
    mpRecord.Reset();
}

bool cSndSpeechResourceDataSource::_CheckHeader()
{
    if (mpCompressed)
        return true;
    if (_OpenKeyRecord(mpRecord))
    {
        Uint8 header[kSpeechHeaderBytes];
        const Uint32 recordSize = mpRecord->GetSize();
        // A record too short for its header has no stream behind it.
        if (recordSize >= kSpeechHeaderBytes && mpRecord->Read(header, sizeof header) &&
            SpeechWord(header) == kSpeechTag && SpeechWord(header + 8) == kSpeechFormatBytes)
        {
            mDecodedSize = SpeechWord(header + 4);
            const Uint8* format = header + 12;
            mFormat.formatTag = SpeechHalf(format);
            mFormat.channels = SpeechHalf(format + 2);
            mFormat.samplesPerSecond = SpeechWord(format + 4);
            mFormat.averageBytesPerSecond = SpeechWord(format + 8);
            mFormat.blockAlign = SpeechHalf(format + 12);
            mFormat.bitsPerSample = SpeechHalf(format + 14);
            mFormat.extraSize = SpeechHalf(format + 16);
            mFormat.reserved = SpeechHalf(format + 18);
            mCompressedSize = recordSize - kSpeechHeaderBytes;
            return true;
        }
    }
    _ReleaseRecord();
    mDecodedSize = mCompressedSize = 0;
    return false;
}

void cSndSpeechResourceDataSource::_Restart()
{
    mbEnded = !SndSpeechStart(mDecoder, mpCompressed, mCompressedSize);
}

bool cSndSpeechResourceDataSource::Open()
{
    if (mpCompressed)
    {
        _Restart();
        return true;
    }
    mDecodedSize = 0;
    if (!_CheckHeader())
        return false;
    Uint8* data = mCompressedSize ? static_cast<Uint8*>(PXAlloc(mCompressedSize)) : nullptr;
    if (!data || !mpRecord->Read(data, mCompressedSize))
    {
        PXFree(data);
        _ReleaseRecord();
        mDecodedSize = mCompressedSize = 0;
        return false;
    }
    // Everything the decoder needs is in memory now.
    _ReleaseRecord();
    mpCompressed = data;
    _Restart();
    SetValid(true);
    return true;
}

void cSndSpeechResourceDataSource::_Unload()
{
    PXFree(mpCompressed);
    mpCompressed = nullptr;
    _ReleaseRecord();
    mCompressedSize = mDecodedSize = 0;
    mDecoder = SndSpeechDecoder{};
    mbEnded = true;
}

bool cSndSpeechResourceDataSource::Close()
{
    if (mLockCount != 0)
        Unlock();
    _Unload();
    return true;
}

Uint32 cSndSpeechResourceDataSource::Read(void* dest, Uint32 count)
{
    if (!dest)
        return 0;
    Uint8* const out = static_cast<Uint8*>(dest);
    Uint32 written = 0;
    if (!mpCompressed)
        mbEnded = true;
    // Where the silence of an ended sound starts: the whole request for a broken sample, only
    // what was not decoded when the data runs out.
    Uint32 silentFrom = 0;
    while (!mbEnded && count - written >= 2)
    {
        if (!SndSpeechDecodeFrame(mDecoder))
        {
            mbEnded = true;
            silentFrom = written;
            break;
        }
        const float* frame = SndSpeechFrame(mDecoder);
        for (Uint32 i = 0; i < kSndSpeechFrameSamples && count - written >= 2; ++i)
        {
            // A value past 16 bits, or one that is no number at all, ends the sound.
            const float value = frame[i];
            if (!(value >= -32768.0f && value <= 32767.0f))
            {
                mbEnded = true;
                break;
            }
            const Uint16 sample = static_cast<Uint16>(static_cast<Sint16>(value));
            out[written] = static_cast<Uint8>(sample & 0xff);
            out[written + 1] = static_cast<Uint8>(sample >> 8);
            written += 2;
        }
    }
    if (mbEnded)
        std::memset(out + silentFrom, 0, count - silentFrom);
    return written;
}

bool cSndSpeechResourceDataSource::_LockWhole(void*& block, Uint32& size)
{
    bool locked = Open();
    // Every frame takes at least its indexes and subframe headers: a decoded size beyond what
    // the bits can hold is a broken header, not a long sound.
    const Uint64 frames = Uint64(mCompressedSize) * 8 / kSndSpeechLeastFrameBits;
    locked = locked && mDecodedSize <= frames * kSndSpeechFrameSamples * 2;
    block = locked ? PXAlloc(mDecodedSize ? mDecodedSize : 1) : nullptr;
    if (block)
    {
        // Frames are decoded whole; the part of the block the sound does not reach is silence.
        Uint8* const bytes = static_cast<Uint8*>(block);
        // A header's odd size leaves a byte that no sample fills: a read that gives nothing
        // ends the filling, or it would be asked for forever.
        Uint32 filled = 0;
        for (Uint32 got = 1; filled < mDecodedSize && !mbEnded && got; filled += got)
            got = Read(bytes + filled,
                       std::min<Uint32>(mDecodedSize - filled, kSndSpeechFrameSamples * 2));
        if (filled < mDecodedSize)
            std::memset(bytes + filled, 0, mDecodedSize - filled);
    }
    const Uint32 decodedSize = mDecodedSize;
    _Unload();
    mDecodedSize = block ? decodedSize : 0;
    size = mDecodedSize;
    return block != nullptr;
}

bool cSndSpeechResourceDataSource::_Probe()
{
    const bool valid = _CheckHeader();
    _ReleaseRecord();
    return valid;
}

