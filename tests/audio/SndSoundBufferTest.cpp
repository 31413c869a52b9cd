/*
 * Drives sound buffers from creation to mixed output, with the tests themselves calling PXSoundMix
 * in place of the audio callback. Samples go in through Lock and Unlock, Play starts a buffer, and
 * the tests then compare the mixed stereo samples and the byte positions of the cursors. The
 * device, the buffers to release and the global test switch are the shared state; the fixture sets
 * the switch before a device exists and resets it after the device is gone. The device list and
 * the lifetime of the shared output are tested without the fixture.
 */
#include "platform/PXSoundBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Derives the two dependent fields so that they agree with the rest: 16-bit stereo at 22050 gives
// 2 * 16 / 8 = 4 bytes a frame and 88200 bytes a second. The format tag keeps its default, which
// CreateBuffer takes as PCM.
cPXSoundFormat Pcm(Uint16 bits, Uint16 channels, Uint32 rate = 22050)
{
    cPXSoundFormat format;
    format.channels = channels;
    format.samplesPerSecond = rate;
    format.bitsPerSample = bits;
    format.blockAlign = Uint16(channels * bits / 8);
    format.averageBytesPerSecond = rate * format.blockAlign;
    return format;
}

class SoundBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The switch outlives a test, so it is reset here and again in TearDown. Without that,
        // frozen cursors or refused buffers set by one test would still hold in the next.
        PXSoundTestSwitch() = cPXSoundTestSwitch();
        // The cursor checks expect exact byte positions, so nothing but the tests' own PXSoundMix
        // calls may move the buffers on.
        PXSoundTestSwitch().holdCallback = true;
        ASSERT_EQ(PXSoundCreateDevice(nullptr, &mpDevice), kPXSoundOk);
        ASSERT_EQ(mpDevice->SetCooperativeLevel(nullptr, 1), kPXSoundOk);
    }
    void TearDown() override
    {
        // Each pointer in the list stands for one reference still owed, so a buffer that a test
        // releases itself must not be put in it. The buffers go before the device that made them.
        for (cPXSoundBuffer* buffer : mBuffers)
            buffer->Release();
        mpDevice->Release();
        PXSoundTestSwitch() = cPXSoundTestSwitch();
    }
    // The buffer goes into mBuffers and is released by TearDown, so callers must not release it. A
    // failure is recorded but does not stop the test, and null comes back.
    cPXSoundBuffer* Make(Uint32 bytes, const cPXSoundFormat& format, Uint32 flags = 0xe0)
    {
        cPXSoundBufferDesc desc;
        desc.flags = flags;
        desc.bytes = bytes;
        desc.format = &format;
        cPXSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mpDevice->CreateBuffer(desc, &buffer), kPXSoundOk);
        if (buffer)
            mBuffers.push_back(buffer);
        return buffer;
    }
    // Fills a buffer of 16-bit samples with one value.
    static void Fill16(cPXSoundBuffer* buffer, Sint16 value)
    {
        void* part = nullptr;
        Uint32 bytes = 0;
        // With the whole-buffer flag, offset and size are passed as 0 and the real length comes
        // back in bytes. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole),
                  kPXSoundOk);
        for (Uint32 i = 0; i < bytes; i += 2)
            std::memcpy(static_cast<Uint8*>(part) + i, &value, 2);
        ASSERT_EQ(buffer->Unlock(part, bytes, nullptr, 0), kPXSoundOk);
    }
    // Mixes the next stretch of output, interleaved left then right: frame f is at out[2 * f] and
    // out[2 * f + 1]. Each call carries on where the last one left the playing buffers, so the
    // order and length of the calls matter.
    static std::vector<Sint16> Mix(Uint32 frames)
    {
        std::vector<Sint16> out(std::size_t(frames) * 2);
        PXSoundMix(out.data(), frames);
        return out;
    }

    cPXSoundDevice* mpDevice = nullptr;
    std::vector<cPXSoundBuffer*> mBuffers;
};
} // namespace

TEST_F(SoundBufferTest, RefusesWhatTheOutputCannotTake)
{
    struct sCase
    {
        const char* what;
        Uint32 bytes;
        cPXSoundFormat format;
        Uint32 expected;
    };
    // 16-bit stereo takes 4 bytes a frame; 2 would fit 16-bit mono, so the field contradicts the
    // others.
    cPXSoundFormat badAlign = Pcm(16, 2);
    badAlign.blockAlign = 2;
    cPXSoundFormat notPcm = Pcm(16, 1);
    notPcm.formatTag = 2;
    const sCase cases[] = {
        {"size 0", 0, Pcm(16, 1), kPXSoundErrInvalidParam},
        {"above the maximum", kPXSoundBufferMaxBytes + 1, Pcm(16, 1), kPXSoundErrInvalidParam},
        {"24-bit", 4096, Pcm(24, 1), kPXSoundErrBadFormat},
        {"three channels", 4096, Pcm(16, 3), kPXSoundErrBadFormat},
        {"block align of another layout", 4096, badAlign, kPXSoundErrBadFormat},
        {"not PCM", 4096, notPcm, kPXSoundErrBadFormat},
        {"8-bit stereo", 4096, Pcm(8, 2), kPXSoundOk},
    };
    for (const sCase& c : cases)
    {
        // Most rows expect a refusal, which Make would record as a failure, so the device is
        // called directly and an accepted buffer is released on the spot.
        cPXSoundBufferDesc desc;
        desc.bytes = c.bytes;
        desc.format = &c.format;
        cPXSoundBuffer* buffer = nullptr;
        EXPECT_EQ(mpDevice->CreateBuffer(desc, &buffer), c.expected) << c.what;
        EXPECT_EQ(buffer != nullptr, c.expected == kPXSoundOk) << c.what;
        if (buffer)
            buffer->Release();
    }
    cPXSoundBuffer* buffer = Make(1000, Pcm(16, 1));
    void* part1 = nullptr;
    void* part2 = nullptr;
    Uint32 bytes1 = 0;
    Uint32 bytes2 = 0;
    // Valid offsets in a 1000-byte buffer run from 0 to 999, so offset 1000 is refused rather than
    // wrapped to 0. A length of 1001 is more than the buffer holds.
    EXPECT_EQ(buffer->Lock(1000, 4, &part1, &bytes1, &part2, &bytes2, 0), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->Lock(0, 1001, &part1, &bytes1, &part2, &bytes2, 0), kPXSoundErrInvalidParam);
    // A lock past the end wraps to the start in a second part.
    ASSERT_EQ(buffer->Lock(900, 300, &part1, &bytes1, &part2, &bytes2, 0), kPXSoundOk);
    // Bytes 900 to 999 make the first part, 100 long; the other 200 of the 300 asked for are bytes
    // 0 to 199.
    EXPECT_EQ(bytes1, 100u);
    EXPECT_EQ(bytes2, 200u);
    std::memset(part1, 0x11, bytes1);
    std::memset(part2, 0x22, bytes2);
    EXPECT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), kPXSoundOk);
    // Unlocked once: the same parts are no longer the buffer's to write.
    EXPECT_EQ(buffer->Unlock(part1, bytes1, nullptr, 0), kPXSoundErrInvalidParam);
    // What was written lands at the end and, wrapped, at the start; the rest is untouched.
    ASSERT_EQ(buffer->Lock(0, 0, &part1, &bytes1, nullptr, nullptr, kPXSoundLockWhole), kPXSoundOk);
    ASSERT_EQ(bytes1, 1000u);
    const Uint8* whole = static_cast<const Uint8*>(part1);
    EXPECT_EQ(whole[0], 0x22);
    EXPECT_EQ(whole[199], 0x22);
    EXPECT_EQ(whole[200], 0);
    EXPECT_EQ(whole[899], 0);
    EXPECT_EQ(whole[900], 0x11);
    EXPECT_EQ(whole[999], 0x11);
    // A part longer than was locked is refused and writes nothing.
    EXPECT_EQ(buffer->Unlock(part1, bytes1 + 1, nullptr, 0), kPXSoundErrInvalidParam);
    // Each call lies one step outside a range: volume ends at 0 and -10000, pan at 10000,
    // frequency at 100 and 100000. Frequency 0 is the exception, accepted although it is below
    // 100. A position has to be less than the size, so 1000 is refused too.
    EXPECT_EQ(buffer->SetVolume(1), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->SetPan(10001), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(99), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(100001), kPXSoundErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(0), kPXSoundOk);
    EXPECT_EQ(buffer->SetCurrentPosition(1000), kPXSoundErrInvalidParam);
    EXPECT_EQ(mpDevice->SetCooperativeLevel(nullptr, 4), kPXSoundErrInvalidParam);
}

TEST_F(SoundBufferTest, MixesByRateVolumeAndPan)
{
    // One second of 16-bit mono at the mixing rate, so every output frame uses up exactly one
    // source frame of 2 bytes.
    cPXSoundBuffer* full = Make(44100 * 2, Pcm(16, 1, 44100));
    Fill16(full, 8000);
    ASSERT_EQ(full->Play(0, 0, 0), kPXSoundOk);
    std::vector<Sint16> out = Mix(kPXSoundMixPeriodFrames);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[1], 8000);
    EXPECT_EQ(out.back(), 8000);
    Uint32 play = 0;
    Uint32 write = 0;
    ASSERT_EQ(full->GetCurrentPosition(&play, &write), kPXSoundOk);
    // Cursors count bytes, not frames: one period of mono 16-bit frames is the period times 2. The
    // write cursor is expected one further period ahead of the play cursor.
    EXPECT_EQ(play, kPXSoundMixPeriodFrames * 2);
    EXPECT_EQ(write, play + kPXSoundMixPeriodFrames * 2);

    // Half the rate moves the cursor half as far; -600 hundredths of a decibel is half the level;
    // a pan to the right leaves the right channel whole.
    ASSERT_EQ(full->SetFrequency(22050), kPXSoundOk);
    // -602 hundredths is -6.02 dB, a factor of 10^(-6.02 / 20) = 0.50, so 8000 becomes 4000 on the
    // right. The pan of 602 takes the same factor off the left once more, giving 2000. The
    // tolerance of 5 covers rounding.
    ASSERT_EQ(full->SetVolume(-602), kPXSoundOk);
    ASSERT_EQ(full->SetPan(602), kPXSoundOk);
    out = Mix(kPXSoundMixPeriodFrames);
    EXPECT_NEAR(out[1], 4000, 5);
    EXPECT_NEAR(out[0], 2000, 5);
    ASSERT_EQ(full->GetCurrentPosition(&play, nullptr), kPXSoundOk);
    // The first period moved the cursor by 2 bytes a frame and this one, at half the rate, by 1 on
    // average: 2 + 1 = 3 periods' worth of bytes in all.
    EXPECT_EQ(play, kPXSoundMixPeriodFrames * 3);

    // The cursor stands still while the switch freezes it; the minimum volume is silence.
    PXSoundTestSwitch().freezeCursors = true;
    ASSERT_EQ(full->SetVolume(kPXSoundVolumeMin), kPXSoundOk);
    out = Mix(64);
    EXPECT_EQ(out[0], 0);
    ASSERT_EQ(full->GetCurrentPosition(&play, nullptr), kPXSoundOk);
    EXPECT_EQ(play, kPXSoundMixPeriodFrames * 3);
}

TEST_F(SoundBufferTest, PlaysOnceOrLoopsAndDuplicatesShareTheData)
{
    // 8-bit stereo, 100 frames at the mixing rate.
    cPXSoundBuffer* once = Make(200, Pcm(8, 2, kPXSoundMixRate));
    void* part = nullptr;
    Uint32 bytes = 0;
    ASSERT_EQ(once->Lock(0, 200, &part, &bytes, nullptr, nullptr, 0), kPXSoundOk);
    // 8-bit samples are unsigned with their middle at 0x80, so 0xa0 is 0x20 above it, and 0x20 *
    // 256 = 0x2000 in 16 bits.
    std::memset(part, 0xa0, bytes);
    once->Unlock(part, bytes, nullptr, 0);
    cPXSoundBuffer* copy = nullptr;
    ASSERT_EQ(mpDevice->DuplicateBuffer(once, &copy), kPXSoundOk);
    // The duplicate does not come from Make, so its reference is handed to TearDown here.
    mBuffers.push_back(copy);
    ASSERT_EQ(once->Play(0, 0, 0), kPXSoundOk);
    // Only the copy loops. The two share sample data, but each has its own cursor, status and play
    // mode.
    ASSERT_EQ(copy->Play(0, 0, kPXSoundPlayLooping), kPXSoundOk);
    Uint32 status = 0;
    copy->GetStatus(&status);
    EXPECT_EQ(status, kPXSoundStatusPlaying | kPXSoundStatusLooping);
    const std::vector<Sint16> out = Mix(150);
    // Both play 0x20 above the middle, 0x2000 as 16-bit, until the first one ends.
    EXPECT_EQ(out[2 * 99], 2 * 0x2000);
    // Frame 99 is the last of the 100 that the first buffer has; from frame 100 on only the
    // looping copy is heard, so the sum drops from 0x4000 to 0x2000.
    EXPECT_EQ(out[2 * 100], 0x2000);
    once->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // Starts at 1 so that a call which wrote nothing would not pass for a cursor that went back to
    // 0 at the end.
    Uint32 play = 1;
    once->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    copy->GetCurrentPosition(&play, nullptr);
    // 150 frames mixed less one full pass of 100 leaves the copy 50 frames into its second pass,
    // at 2 bytes a frame.
    EXPECT_EQ(play, 50u * 2);
}

TEST_F(SoundBufferTest, LostBuffersPlayOnlyAfterARestore)
{
    cPXSoundBuffer* buffer = Make(400, Pcm(16, 1));
    // The test does not clear this switch again: Play reports the loss, and after Restore the same
    // call has to succeed.
    PXSoundTestSwitch().loseBuffers = true;
    EXPECT_EQ(buffer->Play(0, 0, 0), kPXSoundErrBufferLost);
    Uint32 status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, kPXSoundStatusLost);
    EXPECT_EQ(buffer->Restore(), kPXSoundOk);
    EXPECT_EQ(buffer->Play(0, 0, 0), kPXSoundOk);
    PXSoundTestSwitch().refuseBuffers = true;
    cPXSoundBufferDesc desc;
    cPXSoundFormat format = Pcm(16, 1);
    desc.bytes = 400;
    desc.format = &format;
    cPXSoundBuffer* refused = nullptr;
    // Calls the device directly, since Make expects success. The error code is left open; what
    // counts is that the pointer stays null.
    EXPECT_NE(mpDevice->CreateBuffer(desc, &refused), kPXSoundOk);
    EXPECT_EQ(refused, nullptr);
}

TEST(SoundDeviceListTest, DefaultDeviceComesFirstThenSDLsOwn)
{
    std::vector<cPXSoundDeviceEntry> devices;
    // Both entries name SDL's dummy driver, so the expected names hold only when SDL runs with it.
    ASSERT_EQ(PXSoundEnumerate(devices), kPXSoundOk);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_FALSE(devices[0].hasId);
    EXPECT_EQ(devices[0].description, "Primary output");
    EXPECT_EQ(devices[0].module, "dummy");
    EXPECT_TRUE(devices[1].hasId);
    EXPECT_EQ(devices[1].description, "System audio output device");
    EXPECT_EQ(devices[1].module, "dummy");
}

TEST(SoundDeviceListTest, OneSDLDeviceServesEveryDeviceObjectAndClosesWithTheLast)
{
    // The last check needs every other device object to be gone, so it also depends on the other
    // tests releasing theirs.
    cPXSoundDevice* first = nullptr;
    cPXSoundDevice* second = nullptr;
    ASSERT_EQ(PXSoundCreateDevice(nullptr, &first), kPXSoundOk);
    ASSERT_EQ(PXSoundCreateDevice(nullptr, &second), kPXSoundOk);
    EXPECT_TRUE(PXSoundIsOutputOpen());
    first->Release();
    EXPECT_TRUE(PXSoundIsOutputOpen());
    second->Release();
    EXPECT_FALSE(PXSoundIsOutputOpen());
}

namespace
{
// The level of one frequency in the left channel of a stretch of mixed output, under a Hann
// window so that a strong tone elsewhere does not leak into it.
double LevelAt(const std::vector<Sint16>& out, double hertz)
{
    const std::size_t frames = out.size() / 2;
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(frames));
        // Time is counted in output frames at the mixing rate. Correlating with both cosine and
        // sine makes the result independent of the tone's phase.
        const double angle = 2.0 * M_PI * hertz * double(i) / kPXSoundMixRate;
        re += out[i * 2] * window * std::cos(angle);
        im += out[i * 2] * window * std::sin(angle);
    }
    // A tone of amplitude A sums to A * frames / 2 against a matching wave, and the window, whose
    // mean is one half, halves that again. Dividing by frames / 4 gives A back.
    return std::sqrt(re * re + im * im) / (double(frames) / 4.0);
}
} // namespace

// A tone at a lower rate is resampled to the mixing rate: its mirror images about each multiple
// of its rate (a nearest-sample mix leaves them 23 dB down) stay below -60 dB, and the tone keeps
// its level. The tones are the data set's click and hum, a high one and the mayor's theme.
TEST_F(SoundBufferTest, ResampledTonesLeaveNoMirrorImages)
{
    const struct
    {
        Uint32 rate;
        double tone;
    } cases[] = {{22050, 1400}, {22050, 160}, {22050, 5000}, {11025, 520}, {11025, 780}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tone << " Hz at " << c.rate << " Hz");
        const double amplitude = 16000.0;
        // Two seconds of 2-byte frames. The test mixes 1.1 seconds of it, so the tone does not run
        // out while it is measured.
        cPXSoundBuffer* buffer = Make(c.rate * 2 * 2, Pcm(16, 1, c.rate));
        void* part = nullptr;
        Uint32 bytes = 0;
        ASSERT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole),
                  kPXSoundOk);
        for (Uint32 i = 0; i < bytes / 2; ++i)
        {
            const Sint16 value =
                Sint16(std::lround(amplitude * std::sin(2.0 * M_PI * c.tone * i / c.rate)));
            std::memcpy(static_cast<Uint8*>(part) + i * 2, &value, 2);
        }
        ASSERT_EQ(buffer->Unlock(part, bytes, nullptr, 0), kPXSoundOk);
        ASSERT_EQ(buffer->Play(0, 0, 0), kPXSoundOk);
        // Throws away the first tenth of a second, so the start of the tone stays out of the
        // measured stretch.
        Mix(4410);
        const std::vector<Sint16> out = Mix(kPXSoundMixRate);
        // The buffer lives until TearDown and would otherwise sound on into the next case.
        ASSERT_EQ(buffer->Stop(), kPXSoundOk);
        const double level = LevelAt(out, c.tone);
        EXPECT_NEAR(20.0 * std::log10(level / amplitude), 0.0, 0.5);
        // For 520 Hz at 11025 Hz the first pair of images is 10505 and 11545 Hz, and further pairs
        // lie around 22050 and 33075 Hz.
        for (Uint32 multiple = c.rate; multiple < kPXSoundMixRate; multiple += c.rate)
        {
            for (const double image : {multiple - c.tone, multiple + c.tone})
            {
                // Output cannot hold a frequency at or above half the mixing rate. For 1400 Hz at
                // 22050 Hz that leaves 20650 Hz to check and skips 23450 Hz.
                if (image >= kPXSoundMixRate / 2.0)
                    continue;
                EXPECT_LT(20.0 * std::log10(LevelAt(out, image) / level), -60.0) << image << " Hz";
            }
        }
    }
}
