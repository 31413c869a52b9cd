/*
 * Loads MP3 fixtures and turns them into PCM in two ways, so that a test can hold the project's
 * decoder against libmpg123. One path splits the bytes into frames and decodes each with
 * CMpegBase; the other feeds the same bytes to libmpg123, and both fill an sMpegPcm. The probe and
 * the code word lookup serve tests of single stages: zero a granule, set its fields, put bits into
 * the reservoir, then call one stage.
 */
#pragma once

#include "audio/engine/mpeg/CMpegBase.h"
#include "audio/engine/mpeg/MpegTables.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"

#include <mpg123.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The committed fixtures, made by tests/audio/mp3/make_fixtures.sh.
inline std::string MpegFixturePath(const std::string& name)
{
    return std::string(VH_SOURCE_DIR) + "/tests/audio/mp3/" + name;
}

inline std::vector<Uint8> MpegReadFixture(const std::string& name)
{
    // A file that cannot be opened yields an empty vector, so a wrong name shows up as missing
    // frames rather than as an error here.
    std::ifstream in(MpegFixturePath(name), std::ios::binary);
    return std::vector<Uint8>(std::istreambuf_iterator<char>(in), {});
}

struct sMpegFrame
{
    std::size_t offset;
    SndMP3FrameInfo info;
};

// The frames of a stream of back-to-back frame headers.
inline std::vector<sMpegFrame> MpegSplitFrames(const std::vector<Uint8>& bytes)
{
    std::vector<sMpegFrame> frames;
    std::size_t at = 0;
    SndMP3FrameInfo info;
    // The order matters: a header needs four bytes, and info is read only once it has been filled.
    // A length above 4 keeps the loop moving, and a last frame cut short is left out.
    while (at + 4 <= bytes.size() && SndMP3ReadFrameInfo(&bytes[at], info) &&
           info.frameLength > 4 && at + info.frameLength <= bytes.size())
    {
        frames.push_back({at, info});
        at += info.frameLength;
    }
    return frames;
}

struct sMpegPcm
{
    Uint32 channels = 0;
    std::vector<Sint16> samples[2];
};

// Decodes frame by frame as the MP3 source does, with the fixed-point or the float synthesis.
inline sMpegPcm MpegDecodeAll(const std::vector<Uint8>& bytes, bool fixedPoint)
{
    const Uint32 saved = gMpegUseMMX;
    gMpegUseMMX = fixedPoint ? 1 : 0;
    sMpegPcm pcm;
    auto decoder = std::make_unique<CMpegBase>();
    decoder->Reset();
    std::vector<Sint16> left(1152), right(1152);
    Sint16* out[2] = {left.data(), right.data()};
    for (const sMpegFrame& frame : MpegSplitFrames(bytes))
    {
        pcm.channels = frame.info.channels;
        if (decoder->SetInput(&bytes[frame.offset], static_cast<Sint32>(frame.info.frameLength),
                              -1) != 0)
            continue;
        const Sint32 got =
            decoder->DecodeSamples(out, static_cast<Sint32>(frame.info.samplesPerFrame));
        // The second vector grows for mono streams too, so compare only the first pcm.channels
        // vectors.
        for (Uint32 c = 0; c < 2; ++c)
            pcm.samples[c].insert(pcm.samples[c].end(), out[c], out[c] + got);
    }
    gMpegUseMMX = saved;
    return pcm;
}

// libmpg123's decoding of the same bytes, gapless decoding off, as 16-bit samples.
inline sMpegPcm MpegReferenceDecode(const std::vector<Uint8>& bytes)
{
    sMpegPcm pcm;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return pcm;
    // Gapless decoding would cut encoder delay and padding, and the sample counts would no longer
    // match a plain frame-by-frame decode.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clearing the formats first leaves only the 16-bit ones added below, which the cast to Sint16
    // relies on.
    mpg123_format_none(handle);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    std::vector<unsigned char> out(1 << 16);
    std::vector<Sint16> interleaved;
    size_t done = 0;
    // The first call hands over the whole input; the calls in the loop pass none and only drain
    // output until the result is neither OK nor a new format.
    int result = mpg123_decode(handle, bytes.data(), bytes.size(), out.data(), out.size(), &done);
    for (;;)
    {
        if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle, &rate, &channels, &encoding);
            pcm.channels = static_cast<Uint32>(channels);
        }
        const auto* samples = reinterpret_cast<const Sint16*>(out.data());
        // done counts bytes, two per sample. Appending before the exit test keeps output that
        // arrives with the final result.
        interleaved.insert(interleaved.end(), samples, samples + done / 2);
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
        result = mpg123_decode(handle, nullptr, 0, out.data(), out.size(), &done);
    }
    mpg123_delete(handle);
    // At least 1, since without a format report channels is 0 and the modulo below would divide by
    // zero.
    const Uint32 channels = std::max<Uint32>(pcm.channels, 1);
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        pcm.samples[i % channels].push_back(interleaved[i]);
    return pcm;
}

// The decoder's stages and state opened up, to drive one stage at a time.
struct cMpegProbe : CMpegBase
{
    using CMpegBase::Antialias;
    using CMpegBase::BitPosition;
    using CMpegBase::DecodeHuffman;
    using CMpegBase::Hybrid;
    using CMpegBase::mBitsLeft;
    using CMpegBase::mChannels;
    using CMpegBase::mGranules;
    using CMpegBase::mLowSampling;
    using CMpegBase::mMode;
    using CMpegBase::mModeExtension;
    using CMpegBase::mNonzero;
    using CMpegBase::mReadIndex;
    using CMpegBase::mReservoir;
    using CMpegBase::mScaleFactors;
    using CMpegBase::mScfsi;
    using CMpegBase::mSynthesis;
    using CMpegBase::mTableRow;
    using CMpegBase::ReadScaleFactors;
    using CMpegBase::Requantize;
    using CMpegBase::Stereo;

    // A granule of long blocks at 44.1 kHz with every field zero but the gain.
    void LongGranule(Uint32 globalGain = 210)
    {
        std::memset(mGranules, 0, sizeof mGranules);
        std::memset(mScaleFactors, 0, sizeof mScaleFactors);
        // Only granule 0 gets the gain; granule 1 stays zeroed.
        for (auto& channel : mGranules)
            channel[0].globalGain = globalGain;
        mTableRow = 3;
        mNonzero[0] = mNonzero[1] = 576;
    }
    // Bits written into the reservoir from its start, most significant first.
    void PutBits(const std::string& bits)
    {
        std::memset(mReservoir, 0, sizeof mReservoir);
        // Bit 9 of the string lands in byte 1 under mask 0x40.
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (bits[i] == '1')
                mReservoir[i / 8] |= static_cast<Uint8>(0x80 >> (i % 8));
        // With both at zero, BitPosition counts from the first bit of the string.
        mReadIndex = 0;
        mBitsLeft = 0;
    }
};

// The code word of a symbol of a Huffman table, found by walking its tree.
inline std::string MpegCodeOf(int table, int symbol)
{
    const Sint16* tree = kMpegHuffTables[table].tree;
    std::vector<std::pair<int, std::string>> open{{0, ""}};
    while (!open.empty())
    {
        auto [node, path] = open.back();
        open.pop_back();
        for (int bit = 0; bit < 2; ++bit)
        {
            // Each node has two entries, one per bit. A negative entry is a leaf holding the
            // complement of its symbol, -242 for 0xf1; a positive one is the next node; zero leads
            // nowhere and is skipped.
            const Sint16 child = tree[2 * node + bit];
            const std::string next = path + char('0' + bit);
            if (child < 0 && ~child == symbol)
                return next;
            if (child > 0)
                open.push_back({child, next});
        }
    }
    // Reached when the table has no such symbol.
    return "";
}
