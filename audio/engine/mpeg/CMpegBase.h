#pragma once

#include "util/PXTypes.h"

// Whether the processor reports MMX (CPUID leaf 1), which every x86_64 processor does.
Uint8 MpegDetectMMX();
// Whether synthesis runs in 16-bit fixed point: set from MpegDetectMMX while the program starts.
// Tests switch it to check the floating-point form.
extern Uint32 gMpegUseMMX;

// The MPEG audio decoder: MPEG-1 and MPEG-2 Layer III frames in, 16-bit PCM out. Layer II frames
// pass the header checks and give silence; Layer I, free-format and MPEG 2.5 frames are refused.
// All storage is embedded; nothing is allocated while decoding.
class CMpegBase
{
public:
    static constexpr int kPcmSamples = 2304;
    static constexpr int kReservoirBytes = 4096;

    CMpegBase();
    virtual ~CMpegBase();
    CMpegBase(const CMpegBase&) = delete;
    CMpegBase& operator=(const CMpegBase&) = delete;

    virtual Uint32 ReadHeader();
    virtual Uint32 GetHeader();

    // -1 while earlier input is unread, -2 for a length below 4 or a refused first header.
    Sint32 SetInput(const Uint8* data, Sint32 length, Sint32 sampleLimit);
    // Up to count samples into each channel's array (a null channel is skipped); the number
    // written per channel.
    Sint32 DecodeSamples(Sint16** channels, Sint32 count);
    void Reset();
    Sint32 Open(const Uint8* data, Sint32 position);
    Sint32 Close();
    Sint32 ProcessHeader(Uint32 header);
    Sint32 DecodeFrame(Sint16* pcm);

    Uint8 GetLayer() const { return mLayer; }
    Uint32 GetChannels() const { return mChannels; }
    Uint32 GetSampleRate() const { return mSampleRate; }
    Uint32 GetBitRate() const { return mBitRate; }

    // The synthesis of one time slot of 32 subband samples per channel into out (channels
    // interleaved); a null out only advances the ring.
    void SynthesisFloat(Sint16* out, const float* input);
    void SynthesisMMX(Sint16* out, const Sint16* input);
    Uint8 GetRingPosition() const { return mRingPosition; }

protected:
    struct sGranule
    {
        Uint32 part23Length;
        Uint32 bigValues;
        Uint32 globalGain;
        Uint32 scalefacCompress;
        Uint32 windowSwitching;
        Uint32 blockType;
        Uint32 mixedBlock;
        Uint32 tableSelect[3];
        Uint32 subblockGain[3];
        Uint32 region0Count;
        Uint32 region1Count;
        Uint32 preflag;
        Uint32 scalefacScale;
        Uint32 count1Table;
    };

    struct sScaleFactors
    {
        Uint8 longBands[23];
        Uint8 shortBands[3][13];
    };

    void InitFrameInfo();
    void ResetPositions();
    void ClearSynthesis();

    Sint32 DecodeLayer3(Sint16* pcm);
    bool ReadSideInfo();
    void ReadScaleFactors(int channel, int granule);
    void ReadLsfScaleFactors(int channel, int granule);
    void DecodeHuffman(int channel, int granule, Sint32* spectrum, Uint32 part2Start);

    void Requantize(float* out, int channel, int granule, const Sint32* spectrum);
    void Stereo(int granule, float (*in)[576], float (*out)[576]);
    void Reorder(const float* in, int channel, int granule, float* out);
    void Antialias(int channel, int granule, float* spectrum);
    void Hybrid(int channel, int granule, float* spectrum);

    Uint32 GetBits(int count);
    Uint32 Get1Bit();
    void UngetBits(Uint32 count);
    void UngetBytes(Uint32 count);
    Uint32 BitPosition() const { return mReadIndex * 8 - mBitsLeft; }

    // The frame's own bits from the bit cursor on, for the side information.
    Uint32 FrameBits(int count);

    union
    {
        Sint16 fixedRing[2][2][18][16];
        float floatRing[2][2][18][16];
    } mSynthesis;
    Sint16 mPcm[kPcmSamples];
    Uint32 mSampleRate = 0;
    Uint32 mPcmBytesPerFrame = 0;
    Uint8 mLayer = 0;
    Uint32 mBitRate = 0;
    Uint32 mPayloadLength = 0;
    const Uint8* mpInput = nullptr;
    Uint32 mBitCursor = 0;
    Uint32 mNextFrameOffset = 0;

    Uint32 mWriteIndex = 0;
    Uint32 mReadIndex = 0;
    Uint32 mBitsLeft = 0;
    Uint32 mCurrentByte = 0;
    Uint8 mReservoir[kReservoirBytes];
    Uint32 mMainDataBegin = 0;
    Uint32 mPrivateBits = 0;
    Uint32 mScfsi[2][4];
    sGranule mGranules[2][2];
    sScaleFactors mScaleFactors[2];
    float mOverlap[2][576];

    Uint16 mNonzero[2];
    Uint32 mReservoirBytes = 0;
    Uint8 mRingPosition = 0;

    Uint8 mLowSampling = 0;
    Uint8 mTableRow = 0;
    Uint8 mGranuleCount = 0;
    Uint8 mVersion = 0;
    Uint8 mProtection = 0;
    Uint8 mBitRateIndex = 0;
    Uint8 mSampleRateIndex = 0;
    Uint8 mPadding = 0;
    Uint8 mMode = 0;
    Uint8 mModeExtension = 0;
    Uint32 mSlotSamples = 0;
    Uint8 mOpen = 0;
    Uint32 mChannels = 0;

    const Uint8* mpFeed = nullptr;
    Sint32 mFeedLeft = 0;
    Sint32 mSampleLimit = -1;
    Sint32 mBuffered = 0;
    Sint32 mReadPosition = 0;
    Sint32 mSkip = 0;
    Uint8 mReopen = 0;
    // The channels of the frame in the PCM buffer.
    Uint32 mPcmChannels = 1;
    // The input bytes of the frame in hand, so that no frame is read past its buffer.
    Sint32 mFrameBytes = 0;
};
