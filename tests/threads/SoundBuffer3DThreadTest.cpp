/*
 * Stresses the mixer's lock by changing 3D sound state from two threads while sound is being
 * mixed, then checks one mix with known positions. A mover thread shifts a looping tone and makes
 * and drops further buffers, while the test's thread turns and moves the listener and commits
 * deferred settings. After the mover is joined, the test holds the callback, puts everything at
 * fixed places and mixes 32 frames itself.
 */
#include "platform/PXSoundBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// The SDL thread mixes 3D buffers while the game moves the listener and the sources, commits
// deferred settings and makes and drops 3D buffers; everything it reads is behind the mixer's lock.
TEST(SoundBuffer3DThreadTest, TheMixerReadsThreeDStateWhileItIsMoved)
{
    // The switch is shared state reached by reference, so it is set to its defaults here and again
    // at the end.
    PXSoundTestSwitch() = cPXSoundTestSwitch{};
    cPXSoundDevice* device = nullptr;
    ASSERT_EQ(PXSoundCreateDevice(nullptr, &device), kPXSoundOk);
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, 2), kPXSoundOk);
    cPXSoundBufferDesc primaryDesc;
    primaryDesc.flags = kPXSoundBufferPrimary | kPXSoundBufferCtrl3D;
    cPXSoundBuffer* primary = nullptr;
    ASSERT_EQ(device->CreateBuffer(primaryDesc, &primary), kPXSoundOk);
    cPXSoundListener* listener = nullptr;
    ASSERT_EQ(primary->GetListener(&listener), kPXSoundOk);

    cPXSoundFormat format;
    format.channels = 1;
    format.samplesPerSecond = kPXSoundMixRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.averageBytesPerSecond = kPXSoundMixRate * 2;
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferCtrl3D | kPXSoundBufferMute3DAtMax;
    desc.bytes = 8192;
    desc.format = &format;
    // Called from both threads. Fills 8192 bytes with 4096 samples of the same level, so a mix
    // gives the same value wherever the play cursor stands.
    auto makeTone = [&]
    {
        cPXSoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateBuffer(desc, &buffer), kPXSoundOk);
        void* part = nullptr;
        Uint32 bytes = 0;
        buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole);
        const Sint16 level = 6000;
        for (Uint32 i = 0; i < bytes; i += 2)
            std::memcpy(static_cast<Uint8*>(part) + i, &level, 2);
        buffer->Unlock(part, bytes, nullptr, 0);
        buffer->Play(0, 0, kPXSoundPlayLooping);
        return buffer;
    };
    cPXSoundBuffer* tone = makeTone();

    std::atomic<bool> stop{false};
    std::thread mover(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                const float turn = (i % 2) ? 1.0f : -1.0f;
                tone->Set3DPosition(turn * 2.0f, 0, float(i % 7), kPXSound3DDeferred);
                tone->Set3DVelocity(0, 0, turn * 30.0f, kPXSound3DDeferred);
                // The limit runs from 1 to 5 while the tone's z runs from 0 to 6, so with the mute
                // flag the tone keeps crossing its audible range.
                tone->Set3DMaxDistance(float(1 + i % 5));
                cPXSoundBuffer* extra = makeTone();
                extra->Set3DPosition(0, 0, 3);
                // Dropped while still looping, so the mixer can meet a buffer that is on its way
                // out.
                extra->Release();
            }
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i)
    {
        listener->SetOrientation(i % 2 ? 1.0f : 0.0f, 0, i % 2 ? 0.0f : 1.0f, 0, 1, 0,
                                 kPXSound3DDeferred);
        listener->SetVelocity(float(i % 3), 0, 0, kPXSound3DImmediate);
        listener->SetPosition(0, 0, float(i % 4), kPXSound3DDeferred);
        listener->CommitDeferredSettings();
        std::this_thread::yield();
    }
    stop = true;
    // Joined before the fixed positions are set, or the mover could overwrite them.
    mover.join();

    // Settled, the tone is where it was last put.
    // The SDL thread reads the hold under the lock: set it so too.
    PXSoundSetHoldCallback(true);
    ASSERT_EQ(listener->SetPosition(0, 0, 0, kPXSound3DImmediate), kPXSoundOk);
    ASSERT_EQ(listener->SetOrientation(0, 0, 1, 0, 1, 0, kPXSound3DImmediate), kPXSoundOk);
    // A limit of 100 keeps the tone, one unit away, from being muted.
    ASSERT_EQ(tone->Set3DMaxDistance(100), kPXSoundOk);
    // Facing +z with +y up puts +x on the right, so the left sample is 0 and the right one has the
    // full 6000.
    ASSERT_EQ(tone->Set3DPosition(1, 0, 0), kPXSoundOk);
    // 32 stereo frames take 64 samples, left first.
    std::vector<Sint16> out(64);
    PXSoundMix(out.data(), 32);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 6000);

    tone->Release();
    listener->Release();
    primary->Release();
    device->Release();
    PXSoundTestSwitch() = cPXSoundTestSwitch{};
}
