/*
 * Checks the 3D part of the sound mixer, mainly by what comes out of it. The audible tests play a
 * tone of constant level, place it and the listener, call PXSoundMix themselves and compare the
 * first left and right samples, or the distance the play cursor has covered. The listener comes
 * from a primary buffer made with the 3D flag and acts on the buffers of the same device, so
 * device, primary and listener are made in that order before a tone. PXSoundTestSwitch hands out
 * one shared switch, which the fixture puts back to its defaults before and after a test.
 */
#include "platform/PXSoundBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// At full gain and centred the mixer gives this level on both sides, so the expected numbers read
// as gains: 5000 is a half, 0 is silence.
constexpr Sint16 kLevel = 10000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Has the mixer's own rate, so an unshifted tone advances one frame for each frame mixed. One
// channel of 16 bits makes 2 bytes a frame.
cPXSoundFormat Mono16()
{
    cPXSoundFormat format;
    format.channels = 1;
    format.samplesPerSecond = kPXSoundMixRate;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.averageBytesPerSecond = kPXSoundMixRate * 2;
    return format;
}

class SoundBuffer3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PXSoundTestSwitch() = cPXSoundTestSwitch();
        PXSoundTestSwitch().holdCallback = true;
        mpDevice = MakeDevice();
        ASSERT_NE(mpDevice, nullptr);
        mpPrimary = MakePrimary(mpDevice);
        ASSERT_NE(mpPrimary, nullptr);
        ASSERT_EQ(mpPrimary->GetListener(&mpListener), kPXSoundOk);
    }
    void TearDown() override
    {
        // Release runs in the reverse order of making. Tones still in mBuffers are released here,
        // so a test that releases one itself has to take it out of the list.
        for (cPXSoundBuffer* buffer : mBuffers)
            buffer->Release();
        if (mpListener)
            mpListener->Release();
        mpPrimary->Release();
        mpDevice->Release();
        PXSoundTestSwitch() = cPXSoundTestSwitch();
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a pointer. If creation fails the caller gets null and has to check for
    // it.
    static cPXSoundDevice* MakeDevice()
    {
        cPXSoundDevice* device = nullptr;
        EXPECT_EQ(PXSoundCreateDevice(nullptr, &device), kPXSoundOk);
        if (device)
            EXPECT_EQ(device->SetCooperativeLevel(nullptr, 2), kPXSoundOk);
        return device;
    }
    static cPXSoundBuffer* MakePrimary(cPXSoundDevice* device)
    {
        cPXSoundBufferDesc desc;
        desc.flags = kPXSoundBufferPrimary | kPXSoundBufferCtrl3D;
        cPXSoundBuffer* primary = nullptr;
        EXPECT_EQ(device->CreateBuffer(desc, &primary), kPXSoundOk);
        return primary;
    }
    // A looping 3D tone of one level, a second long, playing.
    cPXSoundBuffer* Tone(Uint32 extraFlags = 0, cPXSoundDevice* device = nullptr)
    {
        const cPXSoundFormat format = Mono16();
        cPXSoundBufferDesc desc;
        desc.flags = kPXSoundBufferCtrl3D | kPXSoundBufferCtrlVolume | kPXSoundBufferCtrlFrequency |
                     extraFlags;
        desc.bytes = kPXSoundMixRate * 2;
        desc.format = &format;
        cPXSoundBuffer* buffer = nullptr;
        EXPECT_EQ((device ? device : mpDevice)->CreateBuffer(desc, &buffer), kPXSoundOk);
        if (!buffer)
            return nullptr;
        mBuffers.push_back(buffer);
        void* part = nullptr;
        Uint32 bytes = 0;
        EXPECT_EQ(buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, kPXSoundLockWhole),
                  kPXSoundOk);
        for (Uint32 i = 0; i < bytes; i += 2)
            std::memcpy(static_cast<Uint8*>(part) + i, &kLevel, 2);
        EXPECT_EQ(buffer->Unlock(part, bytes, nullptr, 0), kPXSoundOk);
        EXPECT_EQ(buffer->Play(0, 0, kPXSoundPlayLooping), kPXSoundOk);
        return buffer;
    }
    // The left and right level of the first mixed frame.
    static std::pair<int, int> Heard()
    {
        // 64 stereo frames are 128 samples, left and right in turn, so the first two make up the
        // first frame. Mixing also moves the play cursors on, which does not matter for a tone of
        // one level.
        std::vector<Sint16> out(64 * 2);
        PXSoundMix(out.data(), 64);
        return {out[0], out[1]};
    }

    cPXSoundDevice* mpDevice = nullptr;
    cPXSoundBuffer* mpPrimary = nullptr;
    cPXSoundListener* mpListener = nullptr;
    std::vector<cPXSoundBuffer*> mBuffers;
};
} // namespace

// Full gain up to the minimum distance, then min / (min + roll-off x (d - min)), held at the
// maximum, or silent past it when the buffer was made to mute there.
TEST_F(SoundBuffer3DTest, GainFallsWithDistanceAndHoldsOrMutesPastTheMaximum)
{
    struct sCase
    {
        const char* what;
        float z;
        float minDistance;
        float maxDistance;
        float rolloff;
        bool mute;
        int expected;
    };
    // With roll-off 2 at 4 units the gain is 1 / (1 + 2 x 3) = 1/7, or 1429 after rounding. Past a
    // maximum of 4 the distance counts as 4, hence 2500 at 8 units. Muting begins beyond the
    // maximum, not at it. A maximum of 1 under a minimum of 2 counts as 2, so with muting a source
    // at 1.5 is heard in full and one at 8 is silent.
    const sCase cases[] = {
        {"inside the minimum", 0.5f, 1, kPXSoundDefaultMaxDistance, 1, false, 10000},
        {"twice the minimum is -6 dB", 2, 1, kPXSoundDefaultMaxDistance, 1, false, 5000},
        {"four times", 4, 1, kPXSoundDefaultMaxDistance, 1, false, 2500},
        {"wider minimum", 4, 2, kPXSoundDefaultMaxDistance, 1, false, 5000},
        {"double roll-off", 4, 1, kPXSoundDefaultMaxDistance, 2, false, 1429},
        {"no roll-off", 100, 1, kPXSoundDefaultMaxDistance, 0, false, 10000},
        {"held past the maximum", 8, 1, 4, 1, false, 2500},
        {"at the maximum with the flag", 4, 1, 4, 1, true, 2500},
        {"past the maximum with the flag", 8, 1, 4, 1, true, 0},
        {"maximum below minimum counts as minimum", 8, 2, 1, 1, false, 10000},
        {"below minimum, muted past it", 8, 2, 1, 1, true, 0},
        {"below minimum, inside it", 1.5f, 2, 1, 1, true, 10000},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The flag is fixed when the buffer is made, so each case needs a tone of its own.
        cPXSoundBuffer* tone = Tone(c.mute ? Uint32(kPXSoundBufferMute3DAtMax) : 0u);
        ASSERT_NE(tone, nullptr);
        // Roll-off belongs to the listener, which lasts through the loop, so it is set again for
        // each case.
        ASSERT_EQ(mpListener->SetRolloffFactor(c.rolloff, kPXSound3DImmediate), kPXSoundOk);
        ASSERT_EQ(tone->Set3DMinDistance(c.minDistance), kPXSoundOk);
        ASSERT_EQ(tone->Set3DMaxDistance(c.maxDistance), kPXSoundOk);
        // Straight ahead, so that direction plays no part and both sides show the gain alone.
        ASSERT_EQ(tone->Set3DPosition(0, 0, c.z), kPXSoundOk);
        const auto [left, right] = Heard();
        EXPECT_EQ(left, c.expected);
        EXPECT_EQ(right, c.expected);
        tone->Stop();
    }
}

// Balance comes from the direction in the listener's frame; head-relative buffers are already in
// it. Sources ahead, behind, above or at the listener are centred.
TEST_F(SoundBuffer3DTest, BalanceFollowsTheDirectionInTheListenersFrame)
{
    struct sCase
    {
        const char* what;
        cPXSoundVector listener;
        cPXSoundVector front;
        cPXSoundVector source;
        Uint32 mode;
        int left;
        int right;
    };
    const cPXSoundVector ahead{0, 0, 1};
    const cPXSoundVector east{1, 0, 0};
    // The near side stays at full level and the far one loses the sideways part of the direction:
    // {0.6, 0, 0.8} has length 1, so the left gets 1 - 0.6 = 0.4, or 4000. With the top on y and
    // the front on x, right points to -z, which puts a source at +z on the left. The listener
    // moved to 5 finds the source at 4 one unit to its left.
    const sCase cases[] = {
        {"right", {}, ahead, {1, 0, 0}, kPXSound3DModeNormal, 0, 10000},
        {"left", {}, ahead, {-1, 0, 0}, kPXSound3DModeNormal, 10000, 0},
        {"ahead", {}, ahead, {0, 0, 1}, kPXSound3DModeNormal, 10000, 10000},
        {"behind", {}, ahead, {0, 0, -1}, kPXSound3DModeNormal, 10000, 10000},
        {"above", {}, ahead, {0, 1, 0}, kPXSound3DModeNormal, 10000, 10000},
        {"at the listener", {}, ahead, {0, 0, 0}, kPXSound3DModeNormal, 10000, 10000},
        {"ahead and to the right", {}, ahead, {0.6f, 0, 0.8f}, kPXSound3DModeNormal, 4000, 10000},
        {"listener turned east hears north on the left",
         {},
         east,
         {0, 0, 1},
         kPXSound3DModeNormal,
         10000,
         0},
        {"listener turned east hears east ahead",
         {},
         east,
         {1, 0, 0},
         kPXSound3DModeNormal,
         10000,
         10000},
        {"listener moved", {5, 0, 0}, ahead, {4, 0, 0}, kPXSound3DModeNormal, 10000, 0},
        {"head-relative ignores the listener's place and turn",
         {5, 0, 0},
         east,
         {1, 0, 0},
         kPXSound3DModeHeadRelative,
         0,
         10000},
        {"disabled plays as placed nowhere",
         {},
         ahead,
         {1, 0, 0},
         kPXSound3DModeDisabled,
         10000,
         10000},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        cPXSoundBuffer* tone = Tone();
        ASSERT_NE(tone, nullptr);
        ASSERT_EQ(
            mpListener->SetPosition(c.listener.x, c.listener.y, c.listener.z, kPXSound3DImmediate),
            kPXSoundOk);
        ASSERT_EQ(mpListener->SetOrientation(c.front.x, c.front.y, c.front.z, 0, 1, 0,
                                             kPXSound3DImmediate),
                  kPXSoundOk);
        ASSERT_EQ(tone->Set3DMode(c.mode), kPXSoundOk);
        ASSERT_EQ(tone->Set3DPosition(c.source.x, c.source.y, c.source.z), kPXSoundOk);
        const auto [left, right] = Heard();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        tone->Stop();
    }
}

// The play cursor moves at the rate heard: velocities along the line between listener and source,
// scaled by the Doppler and distance factors, shift it; velocities across the line do not.
TEST_F(SoundBuffer3DTest, DopplerShiftsTheRateByTheVelocitiesAlongTheLine)
{
    struct sCase
    {
        const char* what;
        cPXSoundVector listenerVelocity;
        cPXSoundVector sourceVelocity;
        float doppler;
        float distanceFactor;
        double ratio;
    };
    const float tenth = kPXSoundSpeedOfSound / 10;
    // With the source ahead on z, the ratio is (1 + listener's speed toward the source) / (1 +
    // source's speed away), in parts of the speed of sound. A source coming at a tenth gives 1 /
    // 0.9 = 10/9, one leaving 1 / 1.1. A Doppler factor of 2 and a distance factor of 2 each
    // double that tenth, so both give 1 / 1.2 = 10/12.
    const sCase cases[] = {
        {"at rest", {}, {}, 1, 1, 1.0},
        {"source approaching", {}, {0, 0, -tenth}, 1, 1, 10.0 / 9.0},
        {"source receding", {}, {0, 0, tenth}, 1, 1, 10.0 / 11.0},
        {"listener approaching", {0, 0, tenth}, {}, 1, 1, 1.1},
        {"both moving alike", {0, 0, tenth}, {0, 0, tenth}, 1, 1, 1.1 / 1.1},
        {"across the line", {}, {tenth, 0, 0}, 1, 1, 1.0},
        {"no Doppler", {}, {0, 0, tenth}, 0, 1, 1.0},
        {"double Doppler", {}, {0, 0, tenth}, 2, 1, 10.0 / 12.0},
        {"two metres a unit", {}, {0, 0, tenth}, 1, 2, 10.0 / 12.0},
    };
    constexpr Uint32 kFrames = 4410;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        cPXSoundBuffer* tone = Tone();
        ASSERT_NE(tone, nullptr);
        // Away from the listener, because two points that coincide have no line between them to
        // measure speeds along.
        ASSERT_EQ(tone->Set3DPosition(0, 0, 10), kPXSoundOk);
        ASSERT_EQ(tone->Set3DVelocity(c.sourceVelocity.x, c.sourceVelocity.y, c.sourceVelocity.z),
                  kPXSoundOk);
        const cPXSoundVector& v = c.listenerVelocity;
        ASSERT_EQ(mpListener->SetVelocity(v.x, v.y, v.z, kPXSound3DImmediate), kPXSoundOk);
        ASSERT_EQ(mpListener->SetDopplerFactor(c.doppler, kPXSound3DImmediate), kPXSoundOk);
        ASSERT_EQ(mpListener->SetDistanceFactor(c.distanceFactor, kPXSound3DImmediate), kPXSoundOk);
        std::vector<Sint16> out(kFrames * 2);
        PXSoundMix(out.data(), kFrames);
        Uint32 play = 0;
        ASSERT_EQ(tone->GetCurrentPosition(&play, nullptr), kPXSoundOk);
        // The cursor counts bytes, 2 to a frame. At 10/9 it should reach 4410 x 10 / 9 = 4900
        // frames, against 4851 for 1.1, so a tolerance of 2 frames still tells an approaching
        // source from an approaching listener.
        EXPECT_NEAR(play / 2.0, kFrames * c.ratio, 2.0);
        tone->Stop();
    }
}

// Deferred settings of the listener and of its buffers wait for the commit; an immediate one made
// after a deferred one is not undone by it.
TEST_F(SoundBuffer3DTest, DeferredSettingsWaitForTheCommit)
{
    cPXSoundBuffer* tone = Tone();
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->Set3DPosition(1, 0, 0, kPXSound3DDeferred), kPXSoundOk);
    EXPECT_EQ(Heard(), std::make_pair(10000, 10000));
    float x = 9, y = 9, z = 9;
    ASSERT_EQ(tone->Get3DPosition(&x, &y, &z), kPXSoundOk);
    // The getter reports the setting in force, not the one waiting; x starts at 9 so that a call
    // that wrote nothing would show.
    EXPECT_EQ(x, 0.0f);
    ASSERT_EQ(mpListener->SetOrientation(0, 0, -1, 0, 1, 0, kPXSound3DDeferred), kPXSoundOk);
    // One commit through the listener has to apply both waiting settings: the position alone would
    // give 0 and 10000, the turn alone 10000 on both sides.
    ASSERT_EQ(mpListener->CommitDeferredSettings(), kPXSoundOk);
    // Turned round, the source on the east is now on the left.
    EXPECT_EQ(Heard(), std::make_pair(10000, 0));

    ASSERT_EQ(mpListener->SetPosition(0, 0, 50, kPXSound3DDeferred), kPXSoundOk);
    ASSERT_EQ(mpListener->SetPosition(0, 0, 0, kPXSound3DImmediate), kPXSoundOk);
    // The immediate 0 has to discard the waiting 50. If the commit still applied it, the source
    // would be some 50 units off and the tone would drop to about 200.
    ASSERT_EQ(mpListener->CommitDeferredSettings(), kPXSoundOk);
    cPXSoundVector at{9, 9, 9};
    ASSERT_EQ(mpListener->GetPosition(&at), kPXSoundOk);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_EQ(Heard(), std::make_pair(10000, 0));
}

// Each device object has its own listener: turning one never moves another's buffers.
TEST_F(SoundBuffer3DTest, EachDeviceObjectHearsThroughItsOwnListener)
{
    cPXSoundDevice* other = MakeDevice();
    ASSERT_NE(other, nullptr);
    cPXSoundBuffer* otherPrimary = MakePrimary(other);
    ASSERT_NE(otherPrimary, nullptr);
    cPXSoundBuffer* tone = Tone(0, other);
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->Set3DPosition(1, 0, 0), kPXSoundOk);
    ASSERT_EQ(mpListener->SetOrientation(0, 0, -1, 0, 1, 0, kPXSound3DImmediate), kPXSoundOk);
    // The tone sits to the right of its own listener, which still faces ahead. Had the turn of the
    // fixture's listener reached it, left and right would be swapped.
    EXPECT_EQ(Heard(), std::make_pair(0, 10000));
    cPXSoundListener* otherListener = nullptr;
    ASSERT_EQ(otherPrimary->GetListener(&otherListener), kPXSoundOk);
    cPXSoundVector front, top;
    ASSERT_EQ(otherListener->GetOrientation(&front, &top), kPXSoundOk);
    EXPECT_EQ(front.z, 1.0f);
    EXPECT_EQ(top.y, 1.0f);
    otherListener->Release();
    tone->Stop();
    // The fixture releases the tone after its device; the tone keeps its share of the listener.
    otherPrimary->Release();
    other->Release();
}

// Values from data that would poison the mix are refused and the previous one kept.
TEST_F(SoundBuffer3DTest, RefusesBadValuesAndKeepsThePreviousOnes)
{
    cPXSoundBuffer* tone = Tone();
    ASSERT_NE(tone, nullptr);
    ASSERT_EQ(tone->Set3DPosition(2, 0, 0), kPXSoundOk);
    ASSERT_EQ(tone->Set3DMinDistance(3), kPXSoundOk);
    ASSERT_EQ(tone->Set3DMaxDistance(30), kPXSoundOk);
    struct sCase
    {
        const char* what;
        Uint32 result;
    };
    // The setters run here, in the order listed, while the array is filled; the loop below only
    // compares their results. Top along front is refused because two parallel vectors leave the
    // sideways direction open. The NaN cases matter beside the range cases because NaN compares
    // false with both ends of a range.
    const sCase cases[] = {
        {"NaN position", tone->Set3DPosition(kNaN, 0, 0)},
        {"infinite position", tone->Set3DPosition(0, -kInf, 0)},
        {"infinite velocity", tone->Set3DVelocity(0, 0, kInf)},
        {"zero minimum", tone->Set3DMinDistance(0)},
        {"negative minimum", tone->Set3DMinDistance(-1)},
        {"NaN maximum", tone->Set3DMaxDistance(kNaN)},
        {"unknown mode", tone->Set3DMode(3)},
        {"unknown apply", tone->Set3DPosition(0, 0, 0, 2)},
        {"NaN listener position", mpListener->SetPosition(kNaN, 0, 0, kPXSound3DImmediate)},
        {"infinite listener velocity", mpListener->SetVelocity(kInf, 0, 0, kPXSound3DImmediate)},
        {"zero front", mpListener->SetOrientation(0, 0, 0, 0, 1, 0, kPXSound3DImmediate)},
        {"top along front", mpListener->SetOrientation(0, 1, 0, 0, 2, 0, kPXSound3DImmediate)},
        {"NaN top", mpListener->SetOrientation(0, 0, 1, kNaN, 1, 0, kPXSound3DImmediate)},
        {"zero distance factor", mpListener->SetDistanceFactor(0, kPXSound3DImmediate)},
        {"negative distance factor", mpListener->SetDistanceFactor(-1, kPXSound3DImmediate)},
        {"NaN distance factor", mpListener->SetDistanceFactor(kNaN, kPXSound3DImmediate)},
        {"roll-off above range", mpListener->SetRolloffFactor(10.5f, kPXSound3DImmediate)},
        {"negative roll-off", mpListener->SetRolloffFactor(-0.1f, kPXSound3DImmediate)},
        {"Doppler above range", mpListener->SetDopplerFactor(11, kPXSound3DImmediate)},
        {"NaN Doppler", mpListener->SetDopplerFactor(kNaN, kPXSound3DDeferred)},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, kPXSoundErrInvalidParam);
    }
    float x = 0, y = 0, z = 0, nearest = 0, farthest = 0, factor = 0;
    ASSERT_EQ(tone->Get3DPosition(&x, &y, &z), kPXSoundOk);
    EXPECT_EQ(x, 2.0f);
    ASSERT_EQ(tone->Get3DMinDistance(&nearest), kPXSoundOk);
    ASSERT_EQ(tone->Get3DMaxDistance(&farthest), kPXSoundOk);
    EXPECT_EQ(nearest, 3.0f);
    EXPECT_EQ(farthest, 30.0f);
    ASSERT_EQ(mpListener->GetDistanceFactor(&factor), kPXSoundOk);
    EXPECT_EQ(factor, 1.0f);
    // The NaN Doppler was sent as deferred. Committing here shows that it was turned down at the
    // call and not left waiting to take effect now.
    ASSERT_EQ(mpListener->CommitDeferredSettings(), kPXSoundOk);
    ASSERT_EQ(mpListener->GetDopplerFactor(&factor), kPXSoundOk);
    EXPECT_EQ(factor, 1.0f);
    // Still mixed as set: inside the minimum and entirely right.
    EXPECT_EQ(Heard(), std::make_pair(0, 10000));
}

// Only buffers made with the 3D flag answer 3D settings, only a 3D primary gives a listener, and
// the test switch refuses 3D as an output without it would.
TEST_F(SoundBuffer3DTest, ThreeDAnswersOnlyWhereMadeAndNotWhenRefused)
{
    const cPXSoundFormat format = Mono16();
    cPXSoundBufferDesc desc;
    desc.flags = kPXSoundBufferCtrlVolume;
    desc.bytes = 64;
    desc.format = &format;
    cPXSoundBuffer* flat = nullptr;
    ASSERT_EQ(mpDevice->CreateBuffer(desc, &flat), kPXSoundOk);
    mBuffers.push_back(flat);
    EXPECT_EQ(flat->Set3DPosition(1, 0, 0), kPXSoundErrUnsupported);
    EXPECT_EQ(flat->Set3DMinDistance(2), kPXSoundErrUnsupported);

    cPXSoundDevice* other = MakeDevice();
    ASSERT_NE(other, nullptr);
    cPXSoundBufferDesc primaryDesc;
    primaryDesc.flags = kPXSoundBufferPrimary;
    cPXSoundBuffer* flatPrimary = nullptr;
    ASSERT_EQ(other->CreateBuffer(primaryDesc, &flatPrimary), kPXSoundOk);
    cPXSoundListener* none = nullptr;
    EXPECT_EQ(flatPrimary->GetListener(&none), kPXSoundErrUnsupported);
    // A refusal leaves the pointer null, so there is no listener to release here.
    EXPECT_EQ(none, nullptr);
    flatPrimary->Release();
    other->Release();

    cPXSoundBuffer* tone = Tone();
    ASSERT_NE(tone, nullptr);
    float nearest = 0, farthest = 0;
    ASSERT_EQ(tone->Get3DMinDistance(&nearest), kPXSoundOk);
    ASSERT_EQ(tone->Get3DMaxDistance(&farthest), kPXSoundOk);
    // The balance cases rely on this default minimum of 1: their sources, one unit away or less,
    // keep full gain.
    EXPECT_EQ(nearest, 1.0f);
    EXPECT_EQ(farthest, kPXSoundDefaultMaxDistance);
    PXSoundTestSwitch().refuse3D = true;
    // The switch is looked at on the call, so it also stops a buffer that was made with 3D before
    // the refusal was turned on.
    EXPECT_EQ(tone->Set3DPosition(1, 0, 0), kPXSoundErrUnsupported);
    Uint32 mode = 9;
    EXPECT_EQ(tone->Get3DMode(&mode), kPXSoundErrUnsupported);
    PXSoundTestSwitch().refuse3D = false;
    ASSERT_EQ(tone->Get3DMode(&mode), kPXSoundOk);
    EXPECT_EQ(mode, kPXSound3DModeNormal);
}

// Every 3D buffer made takes one of the free hardware 3D voices, of each kind, until released.
TEST_F(SoundBuffer3DTest, CapsCountTheFreeThreeDVoices)
{
    cPXSoundCaps before;
    ASSERT_EQ(mpDevice->GetCaps(before), kPXSoundOk);
    EXPECT_EQ(before.maxHw3DStatic, before.maxHw3DAll);
    EXPECT_EQ(before.maxHw3DStreaming, before.maxHw3DAll);
    cPXSoundBuffer* tone = Tone();
    ASSERT_NE(tone, nullptr);
    cPXSoundCaps during;
    ASSERT_EQ(mpDevice->GetCaps(during), kPXSoundOk);
    EXPECT_EQ(during.freeHw3DAll, before.freeHw3DAll - 1);
    EXPECT_EQ(during.freeHw3DStatic, before.freeHw3DStatic - 1);
    EXPECT_EQ(during.freeHw3DStreaming, before.freeHw3DStreaming - 1);
    tone->Release();
    // The tone was released by hand, so it must leave the list; otherwise TearDown would release
    // it a second time.
    mBuffers.clear();
    cPXSoundCaps after;
    ASSERT_EQ(mpDevice->GetCaps(after), kPXSoundOk);
    EXPECT_EQ(after.freeHw3DAll, before.freeHw3DAll);
}
