#include "tests/audio/SndOutputFixture.h"

#include <gtest/gtest.h>

namespace
{
// The ring's bytes, read through a lock as the refills write them.
std::vector<Uint8> RingBytes(cPXSoundBuffer* ring)
{
    void* part = nullptr;
    Uint32 bytes = 0;
    std::vector<Uint8> out;
    if (ring->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole) != kPXSoundOk)
        return out;
    out.assign(static_cast<Uint8*>(part), static_cast<Uint8*>(part) + bytes);
    ring->Unlock(part, bytes, nullptr, 0);
    return out;
}

std::vector<Uint8> Counting(Uint32 bytes)
{
    std::vector<Uint8> data(bytes);
    for (Uint32 i = 0; i < bytes; ++i)
        data[i] = Uint8(1 + i % 251);
    return data;
}
} // namespace

TEST_F(SndOutputTest, RingAndChunkSizesFollowTheRate)
{
    InitDevice();
    auto source = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(400000), 16, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
    ASSERT_TRUE(sound->Play(1024, false, 0));
    const cSndStreamState* stream = sound->GetStreamState();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->chunkSize, 22048u);
    EXPECT_EQ(stream->ringSize, 132288u);
    EXPECT_EQ(sound->GetBufferBytes(), 132288u);
    EXPECT_TRUE(stream->loopRing);
    EXPECT_EQ(source->reads, 132288u);
    Uint32 status = 0;
    sound->GetVoice(0)->GetStatus(&status);
    EXPECT_EQ(status, kPXSoundStatusPlaying | kPXSoundStatusLooping);
    EXPECT_TRUE(sound->IsRegistered());

    cKWRefPtr<cISndSoundConfig> config;
    ASSERT_TRUE(sound->QueryInterface(kSndSoundConfigIID, config.AsPPVoid()));
    // A new length (clamped to 6) makes the next ring, after the stream stopped.
    config->SetStreamLength(9);
    ASSERT_TRUE(sound->Stop());
    ASSERT_TRUE(sound->Play(1024, false, 0));
    EXPECT_EQ(sound->GetStreamState()->ringSize, 132288u * 6);
}

TEST_F(SndOutputTest, RefillsOnlyOnceTheCursorLeftTheNextChunk)
{
    InitDevice();
    auto source = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(400000), 16, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
    ASSERT_TRUE(sound->Play(1024, false, 0));
    const cSndStreamState* stream = sound->GetStreamState();
    // 22048 bytes are 11024 frames at 22050 Hz, twice as many mixed frames.
    Mix(22000);
    mpService->Update(20);
    EXPECT_EQ(source->reads, 132288u);
    EXPECT_EQ(stream->writeOffset, 0u);
    Mix(100);
    mpService->Update(20);
    EXPECT_EQ(source->reads, 132288u + 22048u);
    EXPECT_EQ(stream->writeOffset, 22048u);
    EXPECT_EQ(stream->bytesPlayed, CursorOf(sound->GetVoice(0)));
    // The refilled chunk holds the data that follows the first fill.
    const std::vector<Uint8> ring = RingBytes(sound->GetVoice(0));
    EXPECT_EQ(ring[0], Uint8(1 + 132288 % 251));
    mpService->Update(20);
    EXPECT_EQ(source->reads, 132288u + 22048u);
}

TEST_F(SndOutputTest, AShortOneShotStreamPlaysOnceAndStopsWhenPlayedOut)
{
    InitDevice();
    const struct
    {
        Uint16 bits;
        Uint8 silence;
    } cases[] = {{16, 0x00}, {8, 0x80}};
    for (const auto& c : cases)
    {
        auto source =
            cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(30000), c.bits, 1, 22050));
        cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
        ASSERT_TRUE(sound->Play(1024, false, 0));
        const cSndStreamState* stream = sound->GetStreamState();
        EXPECT_FALSE(stream->loopRing);
        EXPECT_TRUE(stream->endWritten);
        EXPECT_EQ(stream->drainCount, 30000u / stream->chunkSize);
        Uint32 status = 0;
        sound->GetVoice(0)->GetStatus(&status);
        EXPECT_EQ(status, kPXSoundStatusPlaying);
        const std::vector<Uint8> ring = RingBytes(sound->GetVoice(0));
        EXPECT_EQ(ring[29999], Uint8(1 + 29999 % 251));
        EXPECT_EQ(std::count(ring.begin() + 30000, ring.end(), c.silence),
                  std::ptrdiff_t(ring.size() - 30000));
        EXPECT_EQ(source->rewinds, 0u);
        // Played past what was read, the stream stops at an update.
        Uint32 updates = 0;
        while (sound->IsStreamRunning() && updates < 200)
        {
            Mix(2000);
            mpService->Update(20);
            ++updates;
        }
        EXPECT_FALSE(sound->IsStreamRunning());
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_FALSE(sound->IsRegistered());
        EXPECT_GE(stream->bytesPlayed, 30000u);
        EXPECT_LT(stream->bytesPlayed, 30000u + 2 * stream->chunkSize);
    }
}

TEST_F(SndOutputTest, AShortLoopingStreamRepeatsWithinTheRing)
{
    InitDevice();
    auto source = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(50000), 16, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
    ASSERT_TRUE(sound->Play(1024, true, 0));
    const cSndStreamState* stream = sound->GetStreamState();
    EXPECT_TRUE(stream->loopRing);
    EXPECT_FALSE(stream->endWritten);
    EXPECT_EQ(source->rewinds, 2u);
    const std::vector<Uint8> ring = RingBytes(sound->GetVoice(0));
    EXPECT_EQ(ring[50000], ring[0]);
    EXPECT_EQ(ring[100000 + 123], ring[123]);
    cKWRefPtr<cISndNotify> notify;
    ASSERT_TRUE(sound->QueryInterface(kSndNotifyIID, notify.AsPPVoid()));
    EXPECT_EQ(notify->GetTimeRemaining(), 0xFFFFFFFFu);
    // Refills go on reading round the data without ever stopping.
    for (int i = 0; i < 40; ++i)
    {
        Mix(5000);
        mpService->Update(20);
    }
    EXPECT_TRUE(sound->IsStreamRunning());
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sound->Stop());
    EXPECT_FALSE(sound->IsStreamRunning());
    EXPECT_FALSE(sound->IsRegistered());
}

TEST_F(SndOutputTest, StreamSizesFromBadFormatsAreRefused)
{
    InitDevice();
    // A rate whose ring would pass the layer's maximum, or wrap in 32 bits.
    for (Uint32 rate : {0xfffffff0u, 0x2aaaaab0u, 7u})
    {
        auto source =
            cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(1000), 16, 1, 22050));
        source->mFormat.averageBytesPerSecond = rate;
        cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
        EXPECT_FALSE(sound->CreateStreamBuffer(true)) << rate;
        EXPECT_FALSE(sound->Prepare()) << rate;
        EXPECT_EQ(sound->GetVoice(0), nullptr) << rate;
    }
    auto odd = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(1000), 12, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(odd.get(), kSndStreamAlways);
    EXPECT_FALSE(sound->CreateStreamBuffer(true));
}

TEST_F(SndOutputTest, AStreamThatEndsInARefillPlaysItsLastDataThenSilenceAndStops)
{
    InitDevice();
    // The data runs out 30000 bytes into the ring's second pass, inside its second chunk.
    const Uint32 total = 132288 + 30000;
    auto source = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(Counting(total), 16, 1, 22050));
    cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
    ASSERT_TRUE(sound->Play(1024, false, 0));
    const cSndStreamState* stream = sound->GetStreamState();
    std::vector<Uint8> ringAtEnd;
    Uint32 updates = 0;
    while (sound->IsStreamRunning() && updates < 1000)
    {
        Mix(2000);
        mpService->Update(20);
        if (stream->endWritten && ringAtEnd.empty())
            ringAtEnd = RingBytes(sound->GetVoice(0));
        ++updates;
    }
    ASSERT_EQ(ringAtEnd.size(), 132288u);
    EXPECT_EQ(ringAtEnd[29999], Uint8(1 + (total - 1) % 251));
    EXPECT_EQ(std::count(ringAtEnd.begin() + 30000, ringAtEnd.begin() + 2 * 22048, 0),
              2 * 22048 - 30000);
    EXPECT_EQ(source->reads, total);
    EXPECT_EQ(source->rewinds, 0u);
    // Stopped once the cursor passed the last data, before it came round to old data.
    EXPECT_FALSE(sound->IsStreamRunning());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_GE(stream->bytesPlayed, total);
    EXPECT_LT(stream->bytesPlayed, total + 2 * stream->chunkSize);
}

namespace
{
// Stereo 16-bit frames whose every sample differs from its neighbours, so that a lost, repeated
// or shifted stretch shows in the comparison.
std::vector<Uint8> Distinct16(Uint32 frames)
{
    std::vector<Uint8> data(std::size_t(frames) * 4);
    for (Uint32 i = 0; i < frames * 2; ++i)
    {
        const Sint16 value = Sint16(Uint32(i) * 7919u % 60001u) - 30000;
        std::memcpy(&data[std::size_t(i) * 2], &value, 2);
    }
    return data;
}

// Mixes a one-shot stream through the output layer, an update after every step of mixed frames,
// until it stopped and a little after: what was heard.
std::vector<Sint16> PlayedWhole(cSndDSSound& sound, cSndEventService& service, Uint32 step)
{
    std::vector<Sint16> heard;
    Uint32 after = 0;
    for (Uint32 updates = 0; updates < 100000 && after < 4; ++updates)
    {
        std::vector<Sint16> out(std::size_t(step) * 2);
        PXSoundMix(out.data(), step);
        heard.insert(heard.end(), out.begin(), out.end());
        service.Update(20);
        if (!sound.IsStreamRunning())
            ++after;
    }
    return heard;
}
} // namespace

// Files several rings long, ending inside a chunk, at an update rate as the game's (a few
// hundred frames) and one slower than a tenth of a chunk: every sample comes out as the file
// holds it, then only silence.
TEST_F(SndOutputTest, AStreamLongerThanItsRingPlaysEverySampleOfItsData)
{
    InitDevice();
    // At 44,100 Hz the mix takes each frame as it is, so the output is the data itself.
    const struct
    {
        Uint32 frames;
        Uint32 step;
        Uint32 partial; // bytes of a last, cut-off frame
    } cases[] = {
        {44100 * 10 + 12345, 256, 0},
        {44100 * 9 + 22050, 3000, 0},
        {44100 * 9 + 1001, 735, 3},
        {44100 * 12 + 7, 256, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, steps of " << c.step);
        std::vector<Uint8> data = Distinct16(c.frames);
        for (Uint32 i = 0; i < c.partial; ++i)
            data.push_back(0x7f);
        auto source = cKWRefPtr<cSndMemorySource>(new cSndMemorySource(data, 16, 2, 44100));
        cKWRefPtr<cSndDSSound> sound = MakeSound(source.get(), kSndStreamAlways);
        ASSERT_TRUE(sound->Play(1024, false, 0));
        ASSERT_GT(c.frames * 4, 3 * sound->GetStreamState()->ringSize);
        const std::vector<Sint16> heard = PlayedWhole(*sound, *mpService, c.step);
        EXPECT_FALSE(sound->IsStreamRunning());
        ASSERT_GE(heard.size(), std::size_t(c.frames) * 2);
        Uint32 wrong = 0;
        Uint32 firstWrong = 0;
        for (Uint32 i = 0; i < c.frames * 2; ++i)
        {
            Sint16 value = 0;
            std::memcpy(&value, &data[std::size_t(i) * 2], 2);
            if (heard[i] != value && wrong++ == 0)
                firstWrong = i / 2;
        }
        EXPECT_EQ(wrong, 0u) << "first wrong frame " << firstWrong << " of " << c.frames;
        const auto tail = heard.begin() + std::ptrdiff_t(c.frames) * 2;
        EXPECT_EQ(std::count(tail, heard.end(), Sint16(0)), heard.end() - tail);
    }
}
