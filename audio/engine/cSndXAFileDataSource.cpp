/*
 * Decodes an XA ADPCM file to interleaved 16-bit samples on demand. Open checks the header, works
 * out format and decoded size, and only then keeps the file, so holding a file means being open.
 * Read runs whole decoding steps, whose bytes come one at a time from a buffer that refills itself
 * from the file. Open and Rewind mark that buffer as used up instead of reading ahead. Lock sends
 * the rest of the sound through Read into one allocated block.
 */
#include "audio/engine/cSndXAFileDataSource.h"

#include "util/PXMemory.h"
#include "util/cIKWString.h"
#include "util/cPXFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

cSndXAFileDataSource::cSndXAFileDataSource() = default;

cSndXAFileDataSource::~cSndXAFileDataSource()
{
    Close();
}

cIKWUnknown* cSndXAFileDataSource::Create()
{
    return static_cast<cISndDataSource*>(new cSndXAFileDataSource());
}

bool cSndXAFileDataSource::_Fail(eError error)
{
    mLastError = error;
    return false;
}

bool cSndXAFileDataSource::Open()
{
    if (mpFile)
        return true;
    auto file = std::make_unique<cPXFile>();
    file->SetPath(mFileName);
    if (!file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return _Fail(kErrorCannotOpen);
    cSndXAStreamHeader stream;
    if (const Uint32 error = SndXAReadHeader(
            [&](Uint8* bytes, Uint32 count) { return file->ReadExact(bytes, count); }, stream))
        return _Fail(static_cast<eError>(error));
    mFormat = SndXAFormat(stream);
    const Uint32 fileSize = file->GetSize();
    mDecodedSize = SndXADecodableSize(stream.decodedSize, stream.channels,
                                      fileSize - std::min(fileSize, kSndXAHeaderBytes));
    mDecodedRemaining = mDecodedSize;
    // An index at the buffer's end makes the first _NextByte read a block; index 0 would look like
    // the end of a short block and fail.
    mInputIndex = kSndXAInputBytes;
    mInputFill = 0;
    mLastError = kErrorNone;
    mpFile = std::move(file);
    return true;
}

bool cSndXAFileDataSource::Close()
{
    mLastError = kErrorNone;
    if (!mpFile)
        return false;
    mpFile->Close();
    mpFile.reset();
    return true;
}

bool cSndXAFileDataSource::_NextByte(Uint8& out)
{
    if (mInputIndex >= mInputFill)
    {
        // The file gives what it still has; what comes short of a block ends the sound.
        Uint32 got = kSndXAInputBytes;
        // After a fill of n bytes, fewer than kSndXAInputBytes, the index stops at n, and the
        // sound ends here without another read.
        if (mInputIndex < kSndXAInputBytes || !mpFile->Read(mInput, got) || got == 0)
            return _Fail(kErrorCannotRead);
        mInputIndex = 0;
        mInputFill = got;
    }
    out = mInput[mInputIndex++];
    return true;
}

Sint16 cSndXAFileDataSource::_Sample(sChannel& channel, Uint8 nibble)
{
    const float s = static_cast<float>(channel.previous) * channel.first +
                    static_cast<float>(channel.before) * channel.second +
                    SndXAStep(channel.header, nibble);
    // The format's predictors keep s far inside 32 bits; the bound only keeps the conversion
    // defined.
    const float floored = std::clamp(std::floor(s), -2147483520.0f, 2147483520.0f);
    channel.before = channel.previous;
    channel.previous = static_cast<Sint32>(floored);
    // Only the low 16 bits go out, so a sample out of range wraps instead of saturating: 40000
    // becomes -25536, while the history keeps 40000.
    return static_cast<Sint16>(static_cast<Uint16>(static_cast<Uint32>(channel.previous)));
}

bool cSndXAFileDataSource::_Step(Sint16* out)
{
    const Uint32 channels = mFormat.channels;
    const Uint32 blockBytes = channels == 1 ? kSndXAMonoBlockBytes : kSndXAStereoBlockBytes;
    // A block opens with one header byte per channel. The test must also hold for the initial
    // index, so kSndXAInputBytes has to be a multiple of both block sizes.
    if (mInputIndex % blockBytes == 0)
    {
        for (Uint32 c = 0; c < channels; ++c)
        {
            Uint8 header = 0;
            if (!_NextByte(header))
                return false;
            mChannels[c].header = header;
            mChannels[c].first = SndXAFirstCoefficient(header);
            mChannels[c].second = SndXASecondCoefficient(header);
        }
    }
    for (Uint32 c = 0; c < channels; ++c)
    {
        Uint8 data = 0;
        if (!_NextByte(data))
            return false;
        // The high nibble is the earlier sample; two channels come out in the order 0, 1, 0, 1.
        out[c] = _Sample(mChannels[c], data >> 4);
        out[channels + c] = _Sample(mChannels[c], data & 0x0f);
    }
    return true;
}

Uint32 cSndXAFileDataSource::Read(void* dest, Uint32 count)
{
    if (!mpFile || !dest || mDecodedRemaining == 0)
        return 0;
    const Uint32 channels = mFormat.channels;
    if (channels != 1 && channels != 2)
        return 0;
    const Uint32 n = std::min(count, mDecodedRemaining);
    // Two samples of two bytes per channel. A stereo request for 10 bytes takes one step of 8; the
    // 2 left are less than a 4-byte frame, so 8 is returned.
    const Uint32 stepBytes = 4 * channels;
    Uint8* const out = static_cast<Uint8*>(dest);
    Uint32 written = 0;
    Sint16 step[4];
    while (written < n)
    {
        const Uint32 wanted = n - written;
        // A step's second sample frame is dropped when only its first is asked for.
        const Uint32 keep = wanted >= stepBytes      ? stepBytes
                            : wanted >= 2 * channels ? 2 * channels
                                                     : 0;
        if (keep == 0)
            break;
        if (!_Step(step))
        {
            // With nothing remaining, later reads return 0 until a Rewind or a new Open.
            mDecodedRemaining = 0;
            return written;
        }
        std::memcpy(out + written, step, keep);
        written += keep;
    }
    mDecodedRemaining -= written;
    return written;
}

bool cSndXAFileDataSource::Rewind()
{
    if (!mpFile)
        return false;
    mInputIndex = kSndXAInputBytes;
    mInputFill = 0;
    mDecodedRemaining = mDecodedSize;
    if (mpFile->SeekTo(kSndXAHeaderBytes) != kSndXAHeaderBytes)
        return _Fail(kErrorCannotSeek);
    return true;
}

bool cSndXAFileDataSource::Lock(void** data, Uint32* size)
{
    const Uint32 wanted = mDecodedRemaining;
    // An empty remainder still gets a block, and a failed allocation leaves the earlier block in
    // place.
    void* block = PXAlloc(wanted ? wanted : 1);
    if (!block)
        return false;
    PXFree(mpLockBlock);
    mpLockBlock = block;
    // Read moves the stream on, so the block starts at the current position; got falls short of
    // wanted when the stream breaks.
    const Uint32 got = Read(block, wanted);
    if (data)
        *data = mpLockBlock;
    if (size)
        *size = got;
    return true;
}
