/*
 * Turns MPEG audio frames into 16-bit PCM in whatever portions the caller asks for. SetInput
 * checks the first header and keeps the caller's pointer without copying, so the bytes must stay
 * valid until DecodeSamples has used them up. DecodeSamples decodes one frame at a time into mPcm
 * and hands that buffer out before it reads the next frame. ProcessHeader fills the format fields
 * that size the frame, its PCM and the Layer III stages, so it has to succeed before they run.
 * Reset only marks the decoder: the next frame decoded goes through Open, which clears the history
 * of the old stream.
 */
#include "audio/engine/mpeg/CMpegBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

Uint8 MpegDetectMMX()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid gives 0 where the leaf is not supported, and the result is then 0, as on other
    // processors. Bit 23 of EDX is the MMX flag.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return (edx >> 23) & 1;
#endif
    return 0;
}

// ClearSynthesis and DecodeLayer3 read this on each call, and the fixed and float rings share one
// union. A switch therefore belongs before Open, not in the middle of a stream.
Uint32 gMpegUseMMX = MpegDetectMMX();

namespace
{
// Kilobits per second by version (0 MPEG-2, 1 MPEG-1), layer (1..3) and index.
constexpr Uint16 kMpegBitRates[2][3][16] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
};

// By the sample-rate table index: MPEG-1 first, then MPEG-2.
constexpr Uint32 kMpegSampleRates[6] = {44100, 48000, 32000, 22050, 24000, 16000};

// Samples per channel dropped after the decoder opens, by layer.
constexpr Sint32 kMpegStartDelay[4] = {0, 481, 481, 1105};

// Built byte by byte, so neither alignment nor host byte order matters; four bytes must be
// readable. FF FB 90 00 gives 0xFFFB9000.
Uint32 MpegBigEndian(const Uint8* bytes)
{
    return Uint32{bytes[0]} << 24 | Uint32{bytes[1]} << 16 | Uint32{bytes[2]} << 8 | bytes[3];
}
} // namespace

CMpegBase::CMpegBase()
{
    mWriteIndex = 0;
    mReadIndex = 0;
    mBitsLeft = 0;
    mOpen = 0;
    std::memset(&mSynthesis, 0, sizeof mSynthesis);
    std::memset(mPcm, 0, sizeof mPcm);
    std::memset(mReservoir, 0, sizeof mReservoir);
    std::memset(mScfsi, 0, sizeof mScfsi);
    std::memset(mGranules, 0, sizeof mGranules);
    std::memset(mScaleFactors, 0, sizeof mScaleFactors);
    std::memset(mOverlap, 0, sizeof mOverlap);
    mNonzero[0] = mNonzero[1] = 0;
}

CMpegBase::~CMpegBase()
{
    if (mOpen)
        Close();
}

Sint32 CMpegBase::SetInput(const Uint8* data, Sint32 length, Sint32 sampleLimit)
{
    // The count can end below zero after a last frame that was cut short, so anything not above
    // zero means the input is used up.
    if (mFeedLeft > 0)
        return -1;
    if (!data || length < 4 || ProcessHeader(MpegBigEndian(data)) != 0)
        return -2;
    mpFeed = data;
    mSampleLimit = sampleLimit;
    mFeedLeft = length;
    return 0;
}

Sint32 CMpegBase::DecodeSamples(Sint16** channels, Sint32 count)
{
    // A negative limit means no limit. A limit of zero ends the output even while input or decoded
    // samples remain.
    if (mSampleLimit >= 0)
    {
        if (mSampleLimit == 0)
            return 0;
        count = std::min(count, mSampleLimit);
    }
    Sint32 written = 0;
    while (written < count)
    {
        if (mBuffered <= 0)
        {
            if (mFeedLeft <= 0)
                return written;
            if (mReopen)
            {
                // Open resets the frame offsets itself, while the other branch has to do so by
                // hand because each frame is decoded from the start of its own data.
                Open(mpFeed, 0);
                mSkip = kMpegStartDelay[mLayer & 3];
                mReopen = 0;
            }
            else
            {
                mpInput = mpFeed;
                mNextFrameOffset = 0;
            }
            mFrameBytes = mFeedLeft;
            // A frame that fails is played as silence instead of being left out, so the output
            // keeps its timing.
            if (DecodeFrame(mPcm) < 0)
                std::memset(mPcm, 0, mPcmBytesPerFrame);
            // The payload length leaves out the four header bytes. The pointer stops at the end of
            // the input while the count may go negative, which the test above takes as empty.
            const Sint32 step = static_cast<Sint32>(mPayloadLength) + 4;
            mpFeed += std::min(step, mFeedLeft);
            mFeedLeft -= step;
            mReadPosition = 0;
            mPcmChannels = mChannels;
            // Two bytes per sample and channel: an MPEG-1 stereo frame has 4608 / 4 = 1152 samples
            // per channel, an MPEG-2 Layer III one 2304 / 4 = 576.
            mBuffered = static_cast<Sint32>(mPcmBytesPerFrame / (2 * mChannels));
        }
        // The start delay may span frames. A skip of 1105 leaves 47 samples of a 1152-sample
        // frame, but takes a whole 576-sample frame and 529 samples of the next.
        if (mSkip > 0)
        {
            if (mSkip < mBuffered)
            {
                mReadPosition += mSkip;
                mBuffered -= mSkip;
                mSkip = 0;
            }
            else
            {
                mSkip -= mBuffered;
                mBuffered = 0;
            }
        }
        if (mBuffered > 0)
        {
            const Sint32 n = std::min(mBuffered, count - written);
            for (Uint32 channel = 0; channel < 2; ++channel)
            {
                Sint16* to = channels[channel];
                if (!to)
                    continue;
                // A mono frame has one channel to copy from; its second array gets the same.
                // The buffer keeps the layout of the frame decoded into it, whatever header
                // SetInput has read since.
                const Uint32 from = std::min(channel, mPcmChannels - 1);
                for (Sint32 i = 0; i < n; ++i)
                    to[written + i] = mPcm[(mReadPosition + i) * mPcmChannels + from];
            }
            mReadPosition += n;
            mBuffered -= n;
            // Samples dropped by the skip do not count against the limit, as only copied ones are
            // subtracted.
            if (mSampleLimit >= 0)
                mSampleLimit -= n;
            written += n;
        }
    }
    return written;
}

// Drops unread input and buffered PCM, so that SetInput accepts new data at once. The sample limit
// stays until SetInput replaces it.
void CMpegBase::Reset()
{
    mFeedLeft = 0;
    mBuffered = 0;
    mReopen = 1;
}

Sint32 CMpegBase::Open(const Uint8* data, Sint32 position)
{
    if (mOpen)
        Close();
    mOpen = 1;
    mpInput = data;
    if (!data)
    {
        std::printf("CMpegBase::Open(%p, %d) : ERROR! invalid mpeg header\n",
                    static_cast<const void*>(data), position);
        return -1;
    }
    // The header comes first because InitFrameInfo works from the layer, channel count and version
    // it sets.
    if (GetHeader() != 0)
    {
        std::printf("CMpegBase::Open GetHeader() failed");
        return -1;
    }
    ClearSynthesis();
    InitFrameInfo();
    ResetPositions();
    return 0;
}

Sint32 CMpegBase::Close()
{
    mOpen = 0;
    return 0;
}

Sint32 CMpegBase::ProcessHeader(Uint32 header)
{
    // Twelve sync bits are required. MPEG 2.5 clears the lowest of them and so fails here.
    if ((header >> 20) != 0xfff)
        return -1;
    // Reserved values would index past the rate tables.
    const Uint32 layerField = (header >> 17) & 3;
    const Uint32 bitRateIndex = (header >> 12) & 15;
    const Uint32 sampleRateIndex = (header >> 10) & 3;
    if (layerField == 0 || bitRateIndex == 15 || sampleRateIndex == 3)
        return -1;
    mLayer = static_cast<Uint8>(4 - layerField);
    mPadding = (header >> 9) & 1;
    mMode = (header >> 6) & 3;
    mModeExtension = (header >> 4) & 3;
    mProtection = (header >> 16) & 1;
    mVersion = (header >> 19) & 1;
    mBitRateIndex = static_cast<Uint8>(bitRateIndex);
    mLowSampling = mVersion ? 0 : 1;
    mSampleRateIndex = static_cast<Uint8>(3 * mLowSampling + sampleRateIndex);
    // The band tables hold the MPEG-2 rates in rows 0 to 2 and MPEG-1 in 3 to 5, the reverse of
    // kMpegSampleRates: 44100 Hz is rate index 0 but row 3.
    mTableRow = static_cast<Uint8>(sampleRateIndex + (mVersion ? 3 : 0));
    mChannels = mMode == 3 ? 1 : 2;
    mSlotSamples = mChannels * 32;
    mSampleRate = kMpegSampleRates[mSampleRateIndex];
    // Index 0 is free format, whose table rate of 0 would make the payload length below wrap
    // round.
    if (bitRateIndex == 0)
    {
        std::printf("CMpegBase::ProcessHeader returning -1");
        return -1;
    }
    mBitRate = kMpegBitRates[mVersion][mLayer - 1][bitRateIndex];
    if (layerField == 3)
        return -1;
    // 128 kbit/s at 44100 Hz gives 417 bytes, so a payload of 413, or 414 with padding. MPEG-2
    // Layer III frames carry half the samples and so take half the bytes.
    Uint32 length = 144000 * mBitRate / mSampleRate;
    if (mLayer == 3 && mLowSampling)
        length /= 2;
    mPayloadLength = length + mPadding - 4;
    return 0;
}

Uint32 CMpegBase::GetHeader()
{
    return ProcessHeader(MpegBigEndian(mpInput)) != 0 ? 1 : 0;
}

// Unlike GetHeader, moves the cursors: past the 32 header bits for the side information, and to
// the end of the payload for the next frame. Both count bits.
Uint32 CMpegBase::ReadHeader()
{
    const Uint32 offset = mNextFrameOffset / 8;
    if (mFrameBytes < static_cast<Sint32>(offset) + 4 ||
        ProcessHeader(MpegBigEndian(mpInput + offset)) != 0)
        return static_cast<Uint32>(-1);
    mBitCursor = offset * 8 + 32;
    mNextFrameOffset = mBitCursor + 8 * mPayloadLength;
    return 0;
}

Sint32 CMpegBase::DecodeFrame(Sint16* pcm)
{
    if (ReadHeader() != 0)
        return -1;
    // Each frame is sized by its own header, so that a stream whose format changes keeps all of
    // every frame.
    mPcmBytesPerFrame = mChannels * kPcmSamples;
    if (mLayer == 3 && mLowSampling)
        mPcmBytesPerFrame /= 2;
    mGranuleCount = mLowSampling ? 1 : 2;
    if (mLayer != 3)
    {
        // Layer II is not decoded: its frame is silence rather than whatever the buffer held.
        std::memset(pcm, 0, mPcmBytesPerFrame);
        return 0;
    }
    return DecodeLayer3(pcm);
}

void CMpegBase::ClearSynthesis()
{
    std::memset(&mSynthesis, 0, gMpegUseMMX ? sizeof mSynthesis.fixedRing : sizeof mSynthesis);
}

void CMpegBase::InitFrameInfo()
{
    mPcmBytesPerFrame = mChannels * kPcmSamples;
    if (mLayer == 3 && mLowSampling)
        mPcmBytesPerFrame /= 2;
    mRingPosition = 1;
    if (mLayer == 3)
    {
        mGranuleCount = mLowSampling ? 1 : 2;
        // With no bytes counted as held, a first frame that points back to earlier main data fails
        // in DecodeLayer3 instead of decoding stale bytes.
        mReservoirBytes = 0;
        mNonzero[0] = mNonzero[1] = 576;
        mWriteIndex = 0;
        mReadIndex = 0;
        mBitsLeft = 0;
        // Hybrid adds this to the next granule, so the tail of an old stream would sound in the
        // new one.
        std::memset(mOverlap, 0, sizeof mOverlap);
    }
}

void CMpegBase::ResetPositions()
{
    mBitCursor = 0;
    mNextFrameOffset = 0;
}
