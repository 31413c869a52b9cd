/*
 * Turns an MPEG audio file into interleaved 16-bit PCM, one frame at a time. SetFileName and
 * SetResourceKey both end in Open, which creates the decoder and sample buffers, passes a leading
 * ID3 tag through Rewind and decodes a trial sample. Read then takes a header, decodes that frame
 * into separate left and right buffers and interleaves them for the caller. Samples that do not
 * fit stay in the buffers and are served first by the next Read, so no new frame may be decoded
 * while any remain.
 */
#include "audio/engine/mpeg/cSndMP3DataSource.h"

#include "audio/engine/mpeg/CMpegBase.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXPath.h"
#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"

#include <algorithm>

namespace
{
// Kilobits per second: MPEG-1 by layer (1..3), then MPEG-2 and 2.5 for Layer I and for II/III.
constexpr Uint16 kMP3BitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};

// By the version field: MPEG 2.5, reserved, MPEG-2, MPEG-1.
constexpr Uint32 kMP3SampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr Uint32 kMP3ID3HeaderBytes = 10;
} // namespace

// Worked example: ff fb 90 00 gives version 3 (MPEG-1), layer field 1 (Layer III), bit rate index
// 9 and sample rate index 0. That is 128 kbit/s at 44100 Hz, and 144000 * 128 / 44100 makes a
// frame of 417 bytes, or 418 with padding.
bool SndMP3ReadFrameInfo(const Uint8* header, SndMP3FrameInfo& info)
{
    info = SndMP3FrameInfo{};
    if (header[0] != 0xff || (header[1] & 0xe0) != 0xe0)
        return false;
    const Uint32 version = (header[1] >> 3) & 3;
    const Uint32 layerField = (header[1] >> 1) & 3;
    const Uint32 bitRateIndex = header[2] >> 4;
    const Uint32 sampleRateIndex = (header[2] >> 2) & 3;
    // Refusing these values keeps the lookups below in range (the sample rate table has three
    // columns) and the divisor non-zero (the row of version 1 is all zeros). Bit rate index 0,
    // free format, passes with a bit rate of 0, and Read turns it away.
    if (version == 1 || layerField == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return false;
    // The field counts down: 3 is Layer I, 1 is Layer III.
    const Uint32 layer = 4 - layerField;
    const bool mpeg1 = version == 3;
    const Uint32 table = mpeg1 ? layer - 1 : layer == 1 ? 3 : 4;
    const Uint32 bitRate = kMP3BitRates[table][bitRateIndex];
    const Uint32 sampleRate = kMP3SampleRates[version][sampleRateIndex];
    const Uint32 padding = (header[2] >> 1) & 1;
    Uint32 length = 0;
    if (layer == 1)
        length = (12000 * bitRate / sampleRate + padding) * 4;
    else
    {
        length = 144000 * bitRate / sampleRate;
        // These frames hold 576 samples instead of 1152, hence half the bytes. The padding byte is
        // added after the halving so that it still counts as a whole one.
        if (layer == 3 && !mpeg1)
            length /= 2;
        length += padding;
    }
    info.layer = layer;
    info.frameLength = length;
    info.samplesPerFrame = layer == 1 ? 384 : layer == 3 && !mpeg1 ? 576 : 1152;
    info.channels = (header[3] >> 6) == 3 ? 1 : 2;
    info.sampleRate = sampleRate;
    info.bitRate = bitRate;
    return true;
}

cSndMP3DataSource::cSndMP3DataSource()
{
    mFormat.formatTag = 1;
    mFormat.channels = 2;
    mFormat.samplesPerSecond = 44100;
    mFormat.averageBytesPerSecond = 176400;
    mFormat.blockAlign = 4;
    mFormat.bitsPerSample = 16;
    mFormat.extraSize = 0;
}

cSndMP3DataSource::~cSndMP3DataSource()
{
    Close();
}

cIKWUnknown* cSndMP3DataSource::Create()
{
    return static_cast<cISndDataSource*>(new cSndMP3DataSource());
}

bool cSndMP3DataSource::SetFileName(const char* path)
{
    // Drops the verdict on the previous file, so that Open tries the new one.
    mValidSet = false;
    mPath.FromChar(path ? path : "");
    return Open();
}

// Works only for a resource whose segment offers the directory-files interface, since the decoder
// reads from a path on disk.
bool cSndMP3DataSource::SetResourceKey(const cKWPersistResourceKey& key)
{
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    if (!resources)
        return false;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!resources->FindSegmentForKey(key, segment.AsOutParam()) || !segment)
        return false;
    cKWRefPtr<cIKWDBSegmentDirectoryFiles> files;
    if (!segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, files.AsPPVoid()) || !files)
        return false;
    cPXString path;
    if (!files->GetFilePath(key, path))
        return false;
    return SetFileName(path.ToChar());
}

bool cSndMP3DataSource::Open()
{
    cPXString extension;
    PXGetPathExtension(mPath, extension);
    extension.MakeLower();
    if (extension != cPXString(".mp3"))
    {
        mValid = false;
        mValidSet = true;
        return false;
    }
    if (mOpen)
        return true;
    mOpen = true;
    mpDecoder = std::make_unique<CMpegBase>();
    mpDecoder->Reset();
    mpLeft = std::make_unique<Sint16[]>(kPcmBufferSamples);
    mpRight = std::make_unique<Sint16[]>(kPcmBufferSamples);
    mOutput[0] = mpLeft.get();
    mOutput[1] = mpRight.get();
    mLeftover = 0;
    mDelivered = 0;
    mFile.SetPath(mPath);
    if (!mFile.Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead))
        return false;
    Rewind();
    if (!mValidSet)
    {
        // Four bytes are one stereo sample frame, enough to prove that something decodes. The
        // trial also fills mFrameInfo and mFormat, which the length estimate below needs; Rewind
        // then puts the sample back. A file that fails still opens, and IsValid tells the
        // difference.
        Uint8 trial[4];
        mValid = Read(trial, sizeof trial) != 0;
        mValidSet = true;
        Rewind();
    }
    // 1024 bits to the kilobit, as the length has always been worked out; the file's tags count.
    const float size = static_cast<float>(mFile.GetSize());
    const float bitRate = static_cast<float>(mFrameInfo.bitRate);
    // A file of 1048576 bytes at 128 kbit/s, 44100 Hz stereo: 8388608 / 131072 = 64 seconds, times
    // 176400 is 11289600 bytes.
    const float estimate = bitRate == 0.0f ? 0.0f
                                           : size * 8.0f / (bitRate * 1024.0f) *
                                                 static_cast<float>(mFormat.averageBytesPerSecond);
    // Converting a float beyond the Uint32 range is undefined, so large estimates are capped
    // first.
    mLengthEstimate = estimate >= 4294967295.0f ? 0xffffffffu : static_cast<Uint32>(estimate);
    return true;
}

// The verdict outlives the close, so a later Open of the same path skips the trial.
bool cSndMP3DataSource::Close()
{
    if (mOpen)
    {
        mFile.Close();
        mpLeft.reset();
        mpRight.reset();
        mOutput[0] = mOutput[1] = nullptr;
        mpDecoder.reset();
        mOpen = false;
    }
    return true;
}

bool cSndMP3DataSource::Rewind()
{
    mLeftover = 0;
    mDelivered = 0;
    if (!mFile.IsOpen())
        return false;
    mFile.SeekToStart();
    Uint32 got = kMP3ID3HeaderBytes;
    if (!mFile.Read(mFrame, got) || got < kMP3ID3HeaderBytes)
        return false;
    if (mFrame[0] == 'I' && mFrame[1] == 'D' && mFrame[2] == '3')
    {
        // The tag size is stored in four bytes of seven bits, highest first, without the tag's own
        // header. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, plus 10 makes 267.
        mTagLength =
            static_cast<Sint32>(((Uint32{mFrame[6]} * 128 + mFrame[7]) * 128 + mFrame[8]) * 128 +
                                mFrame[9] + kMP3ID3HeaderBytes);
        // A tag that claims more than the file holds leaves nothing to play.
        if (static_cast<Uint32>(mTagLength) > mFile.GetSize())
        {
            mFile.SeekToEnd();
            return false;
        }
        mFile.SeekTo(static_cast<Uint32>(mTagLength));
    }
    else
    {
        // Without a tag the ten bytes just read are already audio, so the file goes back to its
        // start.
        mTagLength = 0;
        mFile.SeekToStart();
    }
    return true;
}

void cSndMP3DataSource::_Deliver(Sint16*& to, Uint32 wanted, Uint32 channels, Uint32& room)
{
    // The room keeps a stream that turns from mono to stereo inside the caller's buffer.
    while (mLeftover > 0 && mDelivered < wanted && room >= 2 * channels)
    {
        room -= 2 * channels;
        *to++ = *mpLeftRead++;
        if (channels == 2)
            *to++ = *mpRightRead++;
        --mLeftover;
        ++mDelivered;
    }
}

// Returns the bytes written, fewer than count at the end of the stream. With 1152 stereo sample
// frames decoded, a request for 1000 bytes takes 250 and leaves 902 for the next call.
Uint32 cSndMP3DataSource::Read(void* dest, Uint32 count)
{
    mDelivered = 0;
    const Uint32 frameBytes = Uint32{mFormat.bitsPerSample} * mFormat.channels / 8;
    Uint32 wanted = frameBytes == 0 ? 0 : count / frameBytes;
    auto* to = static_cast<Sint16*>(dest);
    Uint32 room = count;
    _Deliver(to, wanted, mFormat.channels, room);
    // Leftovers after this point mean the request is met; lowering wanted skips the loop, which
    // would decode over them.
    if (mLeftover > 0)
        wanted = mDelivered;
    // A refused header zeroes mFrameInfo, so the last good one is kept apart for the format below.
    SndMP3FrameInfo last = mFrameInfo;
    while (mDelivered < wanted && mpDecoder)
    {
        Uint32 got = 4;
        if (!mFile.Read(mFrame, got) || got < 4 || !SndMP3ReadFrameInfo(mFrame, mFrameInfo))
            break;
        // A free-format header gives no length to read by.
        if (mFrameInfo.bitRate == 0 || mFrameInfo.frameLength <= 4 ||
            mFrameInfo.frameLength > kFrameBufferBytes)
            break;
        last = mFrameInfo;
        const Uint32 payload = mFrameInfo.frameLength - 4;
        got = payload;
        if (!mFile.Read(mFrame + 4, got) || got < payload)
            break;
        mpDecoder->SetInput(mFrame, static_cast<Sint32>(mFrameInfo.frameLength), -1);
        // A negative result counts as no samples, and the loop then moves on to the next frame.
        mLeftover = static_cast<Uint32>(std::max(
            0, mpDecoder->DecodeSamples(mOutput, static_cast<Sint32>(mFrameInfo.samplesPerFrame))));
        mpLeftRead = mpLeft.get();
        mpRightRead = mFrameInfo.channels == 2 ? mpRight.get() : mpLeft.get();
        _Deliver(to, wanted, mFrameInfo.channels, room);
        // Samples left over mean the count or the room is reached.
        if (mLeftover > 0)
            break;
    }
    // The format follows the last frame that could be read; a refused header says nothing.
    if (last.channels != 0)
    {
        mFormat.formatTag = 1;
        mFormat.channels = static_cast<Uint16>(last.channels);
        mFormat.samplesPerSecond = last.sampleRate;
        mFormat.bitsPerSample = 16;
        mFormat.blockAlign = static_cast<Uint16>(2 * last.channels);
        mFormat.averageBytesPerSecond = mFormat.blockAlign * last.sampleRate;
        mFormat.extraSize = 0;
    }
    return count - room;
}

bool cSndMP3DataSource::SetValid(bool valid)
{
    mValid = valid;
    mValidSet = true;
    return true;
}

// A byte offset in the compressed file, not in the PCM; it lies past the whole frame last read,
// even while samples of it are still waiting.
Uint32 cSndMP3DataSource::GetPosition()
{
    return mFile.IsOpen() ? mFile.GetPosition() : 0xffffffffu;
}

// Position 0 means the first byte after the tag. Any other offset must fall on a frame header,
// because Read stops at a refused header and does not search for the next.
bool cSndMP3DataSource::SetPosition(Uint32 position)
{
    if (position == 0)
        return Rewind();
    if (!mFile.IsOpen())
        return false;
    return mFile.SeekTo(position) == position;
}

cIKWUnknown* cSndMP3DataSourceCreator::Create()
{
    return static_cast<cISndFileDataSourceCreator*>(new cSndMP3DataSourceCreator());
}

bool cSndMP3DataSourceCreator::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndFileDataSourceCreatorIID))
        return false;
    *out = static_cast<cISndFileDataSourceCreator*>(this);
    AddRef();
    return true;
}

Uint32 cSndMP3DataSourceCreator::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

// The decision rests on the value fetch_sub returns, so when two threads release together just one
// of them sees 1 and deletes.
Uint32 cSndMP3DataSourceCreator::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

bool cSndMP3DataSourceCreator::CreateDataSource(const cIKWString& path, Uint32 iid, void** out)
{
    cPXString name;
    name.Copy(path);
    cKWRefPtr<cSndMP3DataSource> source(new cSndMP3DataSource());
    // The result is not passed on: a source is handed out even when the file does not open, and
    // the caller can ask IsValid.
    source->SetFileName(name.ToChar());
    return source->QueryInterface(iid, out);
}

cSndMP3COMDirector::cSndMP3COMDirector()
{
    RegisterClass(kSndMP3DataSourceClassID, cSndMP3DataSource::Create);
    RegisterClass(kSndMP3DataSourceCreatorClassID, cSndMP3DataSourceCreator::Create);
}

cSndMP3COMDirector* GetSndMP3COMDirector()
{
    static cSndMP3COMDirector director;
    return &director;
}
