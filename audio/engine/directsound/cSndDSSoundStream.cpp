// Streaming playback: a looping ring refilled a chunk at a time behind the play cursor.

#include "audio/cISndEventService.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "framework/KWSystemServices.h"
#include "platform/PXSoundBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
// Samples of 8 bits are unsigned with their midpoint at 0x80, wider ones are signed around zero. A
// null or empty part is skipped, as a lock that does not wrap leaves its second part.
void SndFillSilence(Uint8* part, Uint32 bytes, const cSndFormat& format)
{
    if (part && bytes)
        std::memset(part, format.bitsPerSample == 8 ? 0x80 : 0x00, bytes);
}
} // namespace

// Builds the ring but leaves it unfilled, which is StartStream's work. A playing sound is refused
// unless force is set, and then it is stopped first.
bool cSndDSSound::CreateStreamBuffer(bool force)
{
    if (!IsDeviceInitialised())
        return false;
    if (IsPlaying())
    {
        if (!force)
            return false;
        Stop();
    }
    if (!mpStream)
        mpStream = std::make_unique<cSndStreamState>();
    cSndStreamState& stream = *mpStream;
    // The reader is carried over the reset of the state, so it is still held if no source can be
    // opened below.
    cKWRefPtr<cISndDataSource> keep = std::move(stream.reader);
    stream = cSndStreamState();
    stream.reader = std::move(keep);
    stream.endOfData = true;
    if (!mpSource && !OpenSource())
        return false;
    stream.reader = mpSource;
    // A source's format is known once it is open; a given one may not be yet.
    if (!mpSource->IsOpen() && !mpSource->Open())
        return false;
    if (const cSndFormat* format = mpSource->GetFormat())
        mFormat = *format;
    // An old buffer has its own size and format, so it is given up before slot 0 is used again.
    if (mVoices[0])
        ReleaseVoices();
    // Sizes come from the data: computed wide and checked against what the layer takes, so a
    // huge rate cannot wrap into a ring smaller than a chunk.
    const Uint64 chunk = Uint64(mFormat.averageBytesPerSecond / 8) * 4;
    // At 176400 bytes per second the chunk is 176400 / 8 * 4 = 88200, half a second, and with
    // mStreamLength 1 the ring is 529200 bytes, three seconds. Below 8 bytes per second the
    // division gives 0 and the ring is refused.
    const Uint64 ring = chunk * 6 * mStreamLength;
    if (chunk == 0 || ring > kPXSoundBufferMaxBytes)
        return false;
    stream.chunkSize = Uint32(chunk);
    const std::string file(mFileName.c_str(), mFileName.Strlen());
    if (file.size() >= 4)
    {
        std::string extension = file.substr(file.size() - 2);
        for (char& c : extension)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (extension == "XA" && stream.chunkSize % 4 != 0)
            stream.chunkSize += 4 - stream.chunkSize % 4;
    }
    stream.ringSize = Uint32(ring);
    mBufferBytes = stream.ringSize;
    cPXSoundBufferDesc desc;
    desc.flags = StreamRingFlags();
    desc.bytes = stream.ringSize;
    cPXSoundFormat format;
    format.formatTag = mFormat.formatTag;
    format.channels = mFormat.channels;
    format.samplesPerSecond = mFormat.samplesPerSecond;
    format.averageBytesPerSecond = mFormat.averageBytesPerSecond;
    format.blockAlign = mFormat.blockAlign;
    format.bitsPerSample = mFormat.bitsPerSample;
    format.extraSize = mFormat.extraSize;
    // The description only borrows this local, so format has to stay in scope until CreateBuffer
    // has returned.
    desc.format = &format;
    cPXSoundDevice* output = GetSharedDevice();
    cPXSoundBuffer* ringBuffer = nullptr;
    if (!output || output->CreateBuffer(desc, &ringBuffer) != kPXSoundOk)
        return false;
    mVoices[0] = ringBuffer;
    StreamRingMade(ringBuffer);
    return true;
}

// A priority of 63 or less adds the software flag; the default of 64 is the first value that does
// not.
Uint32 cSndDSSound::StreamRingFlags()
{
    return kSndSoundBufferFlags | (mPriority < 64 ? Uint32(kPXSoundBufferLocSoftware) : 0u);
}

// A short read is the data's end: a sample cut off there is left out, so that the silence after
// it, or the data read again from the start, keeps to whole samples.
Uint32 cSndDSSound::ReadWhole(Uint8* part, Uint32 bytes, bool& shortRead)
{
    cSndStreamState& stream = *mpStream;
    Uint32 filled = stream.reader->Read(part, bytes);
    shortRead = filled < bytes;
    // With a blockAlign of 4, a read of 1003 bytes counts as 1000. Only the kept bytes go into
    // bytesRead, which keeps it comparable with the distance played.
    if (shortRead && mFormat.blockAlign > 1)
        filled -= filled % mFormat.blockAlign;
    stream.bytesRead += filled;
    return filled;
}

// A looping source of 30000 bytes fills a part of 88200 with reads of 30000, 30000 and 28200.
// shortRead reports the first read only, so it can be true for a full part; callers therefore test
// mbLoopingStream along with it.
Uint32 cSndDSSound::FillPart(Uint8* part, Uint32 bytes, bool& shortRead)
{
    cSndStreamState& stream = *mpStream;
    Uint32 filled = ReadWhole(part, bytes, shortRead);
    if (!shortRead || !mbLoopingStream)
        return filled;
    while (filled < bytes)
    {
        stream.reader->Rewind();
        bool again = false;
        const Uint32 more = ReadWhole(part + filled, bytes - filled, again);
        if (more == 0)
        {
            // A source that gives nothing after a rewind would loop here for ever.
            SndFillSilence(part + filled, bytes - filled, mFormat);
            break;
        }
        filled += more;
    }
    return filled;
}

// Fills the whole ring from the source before playback. Without an initialised device it reports
// success and does nothing. After StopStream has dropped the reader, force is needed, since
// CreateStreamBuffer is what sets it again.
bool cSndDSSound::StartStream(bool force)
{
    if (!IsDeviceInitialised())
        return true;
    if (force && !CreateStreamBuffer(true))
        return false;
    if (!mpStream)
        return false;
    mbReloadPending = false;
    if (!mpSource)
        return false;
    if (!mpSource->IsOpen() && !mpSource->Open())
        return false;
    cSndStreamState& stream = *mpStream;
    stream.endOfData = false;
    stream.endWritten = false;
    stream.drainCount = 0;
    stream.loopRing = true;
    stream.bytesPlayed = 0;
    stream.bytesRead = 0;
    cPXSoundBuffer* ring = mVoices[0];
    if (!ring || !stream.reader)
        return false;
    void* part1 = nullptr;
    void* part2 = nullptr;
    Uint32 bytes1 = 0;
    Uint32 bytes2 = 0;
    // Locking the full size from offset 0 cannot wrap, so part1 is the entire ring and part2 has
    // nothing to fill.
    if (ring->Lock(0, stream.ringSize, &part1, &bytes1, &part2, &bytes2, 0) != kPXSoundOk)
    {
        stream.reader.Reset();
        return false;
    }
    Uint8* part = static_cast<Uint8*>(part1);
    bool shortRead = false;
    const Uint32 filled = FillPart(part, bytes1, shortRead);
    // Nothing could be read, so there is nothing to play. The lock is still given back before
    // leaving.
    if (stream.bytesRead == 0)
    {
        ring->Unlock(part1, bytes1, part2, bytes2);
        return false;
    }
    // The sound ends inside the first filling. With 200000 bytes and chunks of 88200, drainCount
    // becomes 2 and the rest of the ring is silenced, so old buffer contents are not heard.
    if (shortRead && !mbLoopingStream)
    {
        stream.loopRing = false;
        stream.endWritten = true;
        stream.drainCount = stream.bytesRead / stream.chunkSize;
        SndFillSilence(part + filled, bytes1 - filled, mFormat);
    }
    if (ring->Unlock(part1, bytes1, part2, bytes2) != kPXSoundOk)
    {
        stream.reader.Reset();
        return false;
    }
    // In a full ring the oldest chunk is the one at 0. Refill therefore waits until the cursor has
    // left the first chunk before it writes there.
    stream.writeOffset = 0;
    stream.lastPlayCursor = 0;
    stream.bytesPlayed = 0;
    stream.endOfData = false;
    mbStreamPrimed = true;
    return true;
}

// A disabled sound counts as played, so callers see no error. Otherwise the ring is filled if it
// is not primed, rewound and started.
bool cSndDSSound::PlayStream(bool loop, bool force)
{
    if (IsSoundDisabled())
        return true;
    // Has to come before StartStream, because FillPart reads this flag to decide whether a source
    // that ends is started again.
    if (loop)
        mbLoopingStream = true;
    if (mDefaultPlayMode == kSndPlayRestart)
        StopStream();
    if (!mbStreamPrimed)
        StartStream(force);
    if (mpStream)
        mpStream->playing = true;
    cPXSoundBuffer* ring = mVoices[0];
    if (!ring)
        return false;
    // The filled data begins at offset 0, and the cursor bookkeeping from StartStream also assumes
    // a start there.
    if (ring->SetCurrentPosition(0) != kPXSoundOk)
    {
        if (mpStream)
            mpStream->reader.Reset();
        return false;
    }
    // 1024 is the top of the volume scale and needs no attenuation; a lower stored volume has to
    // be applied to the ring.
    if (mVolume != 1024)
        SetVolume(mVolume);
    ring->Play(0, 0, mpStream && mpStream->loopRing ? kPXSoundPlayLooping : 0);
    // UpdateRegistration takes no argument, so the new state is stored before it is called.
    mbStreamRunning = true;
    UpdateRegistration();
    return true;
}

// Closes the source and clears mbStreamPrimed, so the next PlayStream fills the ring again. The
// playing flag limits the buffer's Stop to one call per start.
bool cSndDSSound::StopStream()
{
    mbStreamRunning = false;
    UpdateRegistration();
    if (mpSource && mpSource->IsOpen())
        mpSource->Close();
    mbStreamPrimed = false;
    if (mVoices[0] && mpStream)
    {
        mpStream->endOfData = true;
        if (mpStream->playing)
        {
            mpStream->playing = false;
            mVoices[0]->Stop();
        }
        mpStream->reader.Reset();
    }
    return true;
}

// Fills one locked part of the current chunk; second marks the part that follows a wrap. When a
// sound that does not loop runs out, the rest becomes silence and the countdown to the stop is
// set.
void cSndDSSound::RefillPart(Uint8* part, Uint32 bytes, bool second, Uint32 play)
{
    cSndStreamState& stream = *mpStream;
    if (!part || bytes == 0)
        return;
    if (stream.endOfData)
    {
        SndFillSilence(part, bytes, mFormat);
        return;
    }
    bool shortRead = false;
    const Uint32 before = stream.bytesRead;
    const Uint32 filled = FillPart(part, bytes, shortRead);
    if (second && stream.bytesRead == before)
    {
        stream.endOfData = true;
        return;
    }
    if (!shortRead || mbLoopingStream)
        return;
    stream.endWritten = true;
    if (!second || mFormat.bitsPerSample == 8 || mFormat.bitsPerSample == 16)
        SndFillSilence(part + filled, bytes - filled, mFormat);
    // Counts the whole chunks between the cursor and the chunk being written. With a ring of
    // 529200, writeOffset 88200 and play 180000, ahead is 617400, and 437400 / 88200 gives 4.
    // Without adding ringSize the unsigned subtraction would wrap.
    const Uint32 ahead = stream.writeOffset + (stream.writeOffset < play ? stream.ringSize : 0);
    stream.drainCount = (ahead - play) / stream.chunkSize;
}

// Does at most one step per call, so it has to be called more often than the cursor crosses a
// chunk. The busy flag turns away a call made while another is under way.
void cSndDSSound::Refill()
{
    RegistryBarrier();
    cPXCriticalSectionLock hold(mLock);
    if (!mpStream || mpStream->busy)
        return;
    cSndStreamState& stream = *mpStream;
    stream.busy = true;
    cPXSoundBuffer* ring = mVoices[0];
    Uint32 play = 0;
    // Nothing happens while the cursor is inside the chunk due for replacement, since writing
    // there would change audio that is being played.
    if (ring && ring->GetCurrentPosition(&play, nullptr) == kPXSoundOk &&
        (play < stream.writeOffset || play >= stream.writeOffset + stream.chunkSize))
    {
        // A cursor below the last one has wrapped: from 500000 to 10000 in a ring of 529200 adds
        // 39200. Whole laps between two calls cannot be seen.
        if (play >= stream.lastPlayCursor)
            stream.bytesPlayed += play - stream.lastPlayCursor;
        else
            stream.bytesPlayed += stream.ringSize - stream.lastPlayCursor + play;
        stream.lastPlayCursor = play;
        // One step per refill: the chunk that ends the data is written, and silence follows only
        // at later refills, into chunks the cursor has left, so that nothing still to be heard is
        // overwritten.
        if (!stream.endWritten && stream.reader)
        {
            void* part1 = nullptr;
            void* part2 = nullptr;
            Uint32 bytes1 = 0;
            Uint32 bytes2 = 0;
            if (ring->Lock(stream.writeOffset, stream.chunkSize, &part1, &bytes1, &part2, &bytes2,
                           0) != kPXSoundOk)
                stream.reader.Reset();
            else
            {
                RefillPart(static_cast<Uint8*>(part1), bytes1, false, play);
                RefillPart(static_cast<Uint8*>(part2), bytes2, true, play);
                const bool ended = part2 && bytes2 && stream.endOfData && !stream.endWritten;
                if (ring->Unlock(part1, bytes1, part2, bytes2) != kPXSoundOk)
                    stream.reader.Reset();
                if (ended)
                    StopStream();
                else
                    AdvanceWriteOffset();
            }
        }
        else if (stream.endWritten && stream.drainCount == 0)
        {
            // Stops only after the cursor has passed the last byte read, so the tail of the sound
            // is heard in full.
            if (!mbLoopingStream && stream.bytesRead < stream.bytesPlayed)
                StopStream();
        }
        else if (stream.endWritten)
        {
            --stream.drainCount;
            // From a count of 4, the next two steps (3 and 2) write silence after the data's end
            // and move on. The steps to 1 and 0 write nothing and leave writeOffset where it is.
            if (stream.drainCount > 1)
            {
                void* part1 = nullptr;
                void* part2 = nullptr;
                Uint32 bytes1 = 0;
                Uint32 bytes2 = 0;
                if (ring->Lock(stream.writeOffset, stream.chunkSize, &part1, &bytes1, &part2,
                               &bytes2, 0) == kPXSoundOk)
                {
                    SndFillSilence(static_cast<Uint8*>(part1), bytes1, mFormat);
                    SndFillSilence(static_cast<Uint8*>(part2), bytes2, mFormat);
                    ring->Unlock(part1, bytes1, part2, bytes2);
                    AdvanceWriteOffset();
                }
            }
        }
    }
    stream.busy = false;
}

// One subtraction is enough because a chunk is never larger than the ring: 441000 + 88200 reaches
// 529200 and becomes 0.
void cSndDSSound::AdvanceWriteOffset()
{
    cSndStreamState& stream = *mpStream;
    stream.writeOffset += stream.chunkSize;
    if (stream.writeOffset >= stream.ringSize)
        stream.writeOffset -= stream.ringSize;
}
