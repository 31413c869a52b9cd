/*
 * Builds reverb rooms byte by byte, selects them through SoundEngineSetEnvironment and judges them
 * by the mixer's state and by the samples that come out. The fixture starts the engine and then
 * stops its mixer thread, so time passes only when a test calls Mix. Rooms are handed over as the
 * integer address of a vector's bytes, so each test keeps those vectors as locals for as long as
 * the room is in use. Click supplies the sound and Peak measures a stretch of the result. The last
 * test goes through a control bank and an event instead of playing a sound directly.
 */
#include "audio/soundengine/SoundEngineReverb.h"
#include "audio/soundengine/SoundEngineMixer.h"
#include "audio/soundengine/SoundEngineOutput.h"
#include "audio/soundengine/SoundEngineVoice.h"
#include "platform/PXSoundBuffer.h"
#include "tests/audio/SoundControlFixture.h"
#include "tests/audio/SoundEngineRunning.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using namespace SoundControl;

namespace
{

// The engine on its own output at 22050 Hz in stereo, every block mixed by the test.
class SoundEngineReverbTest : public SoundEngineRunningTest
{
protected:
    // The base SetUp installs its recording output, so it is cleared again before Start. The test
    // switch must also be set before Start, and the mixer thread stopped after it, or blocks would
    // be mixed behind the test's back. Speaker count and rate are asserted because later frame
    // numbers rest on them: 100 ms is 2205 frames.
    void SetUp() override
    {
        SoundEngineRunningTest::SetUp();
        gSoundEngine.voiceOutput = nullptr;
        PXSoundTestSwitch() = cPXSoundTestSwitch{};
        PXSoundTestSwitch().holdCallback = true;
        ASSERT_EQ(Start(4), kSoundEngineOK);
        SoundEngineStopMixerThread();
        ASSERT_EQ(gSndMixer.speakers, 2);
        ASSERT_EQ(gSndMixer.rate, 22050);
    }
    // The bank and the sounds are let go while the engine still runs, since the base TearDown
    // shuts it down. The switch is reset last, so that it still holds during the shutdown.
    void TearDown() override
    {
        SoundEngineDetachControlBank();
        SoundEngineUnloadBank(-1);
        SoundEngineRunningTest::TearDown();
        PXSoundTestSwitch() = cPXSoundTestSwitch{};
    }
    // Interleaved frames: left (speaker 1) first.
    std::vector<Sint16> Mix(Sint32 frames)
    {
        std::vector<Sint16> out(std::size_t(frames) * 2);
        // One interleaved buffer serves both speakers; the remaining entries are null.
        Sint16* outputs[kSndMaxSpeakers] = {out.data()};
        cPXCriticalSectionLock hold(gSoundEngine.lock);
        SoundEngineMix(outputs, frames);
        return out;
    }
    // A click of one sample, at full send.
    Sint32 Click()
    {
        std::vector<Sint16> samples(64, 0);
        samples[0] = 16000;
        // The bytes stay in mBanks until the fixture is destroyed, so the address given to the
        // loader outlasts this call and any later click.
        mBanks.push_back(SoundControlToneBank(samples, 22050));
        Sint32 slot = -1;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Callers check the returned handle instead.
        EXPECT_GE(SoundEngineLoadBank(&slot, mBanks.back().data()), 0);
        SndPlayRequest request;
        return SoundEnginePlaySound(slot, 0, &request);
    }
    // Bounds are in frames, and both speakers count. An end past the buffer is cut to its size,
    // and an empty range gives 0.
    static Sint32 Peak(const std::vector<Sint16>& frames, std::size_t from, std::size_t to)
    {
        Sint32 peak = 0;
        for (std::size_t i = from * 2; i < to * 2 && i < frames.size(); ++i)
            peak = std::max<Sint32>(peak, std::abs(frames[i]));
        return peak;
    }

    cSoundControlData mData;
    std::list<std::vector<Uint8>> mBanks;
};

// High byte first: 100 is written as 0, 100.
void ReverbPut16(std::vector<Uint8>& bytes, Uint16 value)
{
    bytes.push_back(Uint8(value >> 8));
    bytes.push_back(Uint8(value));
}
void ReverbPut32(std::vector<Uint8>& bytes, Uint32 value)
{
    ReverbPut16(bytes, Uint16(value >> 16));
    ReverbPut16(bytes, Uint16(value));
}

// A simple room: lines per group as {delay ms, gain, damping}.
std::vector<Uint8> ReverbSimpleRoom(const std::vector<std::vector<std::array<int, 3>>>& groups)
{
    // Bytes 4 to 7 hold the line count of each group, so at most four groups fit, and a fourth
    // replaces the 150.
    std::vector<Uint8> bytes = {'F', 'X', 0, 0, 0, 0, 0, 150};
    for (size_t g = 0; g < groups.size(); ++g)
        bytes[4 + g] = Uint8(groups[g].size());
    // Lines follow without separators, so only the counts tell where a group ends. Two groups of
    // one line each make 8 + 2 x 4 = 16 bytes.
    for (const auto& group : groups)
    {
        for (const auto& line : group)
        {
            ReverbPut16(bytes, Uint16(line[0]));
            bytes.push_back(Uint8(line[1]));
            bytes.push_back(Uint8(line[2]));
        }
    }
    return bytes;
}

struct sReverbNode
{
    Uint8 type, speaker;
    std::vector<Uint16> parameters;
};
// Source and target are indexes into the node list, and the port belongs to the target.
struct sReverbConnection
{
    Uint32 source, target;
    Uint8 port;
};

// A graph room with one layout for the given speaker count and none for the others.
std::vector<Uint8> ReverbGraphRoom(Uint32 speakers, const std::vector<sReverbNode>& nodes,
                                   const std::vector<sReverbConnection>& connections)
{
    // The third byte is 10 here and 0 in a simple room.
    std::vector<Uint8> bytes = {'F', 'X', 10, 0, 0, 0, 0, 0};
    for (Uint32 l = 1; l <= 4; ++l)
        ReverbPut32(bytes, l == speakers ? Uint32(nodes.size()) : 0);
    for (Uint32 l = 1; l <= 4; ++l)
        ReverbPut32(bytes, l == speakers ? Uint32(connections.size()) : 0);
    // The header and the two tables of four counts take 8 + 16 + 16 = 40 bytes; zeros fill up to
    // 56, where the nodes begin.
    bytes.resize(56, 0);
    for (const sReverbNode& node : nodes)
    {
        bytes.push_back(node.type);
        bytes.push_back(node.speaker);
        // The size includes the type and speaker bytes already written, hence the start two bytes
        // back. A type 7 node with three parameters fills its 8 bytes exactly, while a type 9 node
        // with none is padded from 2 to 4. Parameters beyond the size would be cut off.
        const size_t size =
            (node.type == 1 || node.type == 4 || node.type == 5 || node.type == 7) ? 8 : 4;
        const size_t start = bytes.size() - 2;
        for (Uint16 p : node.parameters)
            ReverbPut16(bytes, p);
        bytes.resize(start + size, 0);
    }
    // Each connection takes twelve bytes. The echo room comes to 56 + 24 + 4 x 12 = 128.
    for (const sReverbConnection& c : connections)
    {
        ReverbPut32(bytes, c.source);
        ReverbPut32(bytes, c.target);
        bytes.push_back(c.port);
        bytes.push_back(1);
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

// Bus, a 100 ms delay, a tee, and full and half gains out to speakers 1 and 2.
std::vector<Uint8> ReverbEchoRoom(std::vector<sReverbConnection> extra = {}, Uint8 badType = 6)
{
    // Node 2 feeds both 3 and 4. Extra links go after these four, and badType replaces the type of
    // node 4, so a caller can spoil one thing in a room that otherwise works.
    std::vector<sReverbConnection> connections = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {2, 4, 1}};
    connections.insert(connections.end(), extra.begin(), extra.end());
    return ReverbGraphRoom(
        2, {{0, 0, {}}, {7, 0, {100, 0, 0}}, {9, 0, {}}, {6, 1, {256}}, {badType, 2, {128}}},
        connections);
}

} // namespace

TEST_F(SoundEngineReverbTest, EnvironmentsSelectRecordsRoomsAndSends)
{
    // At 22050 Hz 10 ms is 220.5 samples and the next prime is 223; 20 ms is 441 and gives 443.
    const std::vector<Uint8> custom = ReverbSimpleRoom({{{10, 64, 0}}, {{20, 64, 0}}});
    const std::vector<Uint8> crowded =
        ReverbSimpleRoom({std::vector<std::array<int, 3>>(7, {10, 64, 0})});
    const std::vector<Uint8> echo = ReverbEchoRoom();
    // Node 1 feeds its own second port.
    const std::vector<Uint8> cycle =
        ReverbGraphRoom(2, {{0, 0, {}}, {8, 1, {}}}, {{0, 1, 1}, {1, 1, 2}});
    // Port 1 of node 3 is already fed by node 2, so this link is the second one.
    const std::vector<Uint8> twice = ReverbEchoRoom({{0, 3, 1}});
    const std::vector<Uint8> unknown = ReverbEchoRoom({}, 12);
    // The nodes are numbered 0 to 4, so source 9 does not exist.
    const std::vector<Uint8> pastLayout = ReverbEchoRoom({{9, 1, 1}});
    // The only layout is for three speakers, and the output has two.
    const std::vector<Uint8> noLayout = ReverbGraphRoom(3, {{0, 3, {}}}, {});
    const auto at = [](const std::vector<Uint8>& bytes) { return std::intptr_t(bytes.data()); };
    const struct
    {
        const char* what;
        Uint32 selector;
        Sint32 level, environment;
        std::intptr_t room;
        // 0 is no room, 1 a graph and 2 groups of lines. A room that cannot be built gives mode 0,
        // yet the sends are still set.
        Uint8 mode;
        std::vector<Sint32> group0, group1;
        Uint8 softwareSend, hardwareSend;
    } cases[] = {
        {"the built-in room", 0, 100, 37, 0, 2, {2207, 1543, 1087, 751}, {}, 100, 100},
        {"environment 0: both off", 0, 100, 0, 0, 0, {}, {}, 0, 0},
        {"the software record only", 0x10, 50, 37, 0, 2, {2207, 1543, 1087, 751}, {}, 50, 0},
        {"the hardware record only", 0x80, 60, 37, 0, 0, {}, {}, 0, 60},
        {"a group other than 0", 0x11, 60, 37, 0, 0, {}, {}, 0, 0},
        {"a custom room", 0, 90, 1, at(custom), 2, {223}, {443}, 90, 90},
        {"the custom room missing", 0, 90, 1, 0, 0, {}, {}, 90, 90},
        {"a group of seven lines", 0, 90, 1, at(crowded), 0, {}, {}, 90, 90},
        {"a graph room", 0, 90, 1, at(echo), 1, {}, {}, 90, 90},
        {"a graph with a cycle", 0, 90, 1, at(cycle), 0, {}, {}, 90, 90},
        {"a port linked twice", 0, 90, 1, at(twice), 0, {}, {}, 90, 90},
        {"an unknown node type", 0, 90, 1, at(unknown), 0, {}, {}, 90, 90},
        {"a node past the layout", 0, 90, 1, at(pastLayout), 0, {}, {}, 90, 90},
        {"no layout up to the speakers", 0, 90, 1, at(noLayout), 0, {}, {}, 90, 90},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Environment 0 clears what the previous case left. Without it the 0x11 case, which
        // changes nothing, would still show the hardware send of 60 from the case before.
        ASSERT_EQ(SoundEngineSetEnvironment(0, 0, 0, 0, 0), kSoundEngineOK);
        ASSERT_EQ(SoundEngineSetEnvironment(c.selector, c.level, c.environment, c.room, 0),
                  kSoundEngineOK);
        EXPECT_EQ(gSndMixer.reverbMode, c.mode);
        Sint32 lengths[6] = {};
        const Sint32 count0 = SoundEngineReverbLineLengths(0, lengths, 6);
        EXPECT_EQ(std::vector<Sint32>(lengths, lengths + count0), c.group0);
        const Sint32 count1 = SoundEngineReverbLineLengths(1, lengths, 6);
        EXPECT_EQ(std::vector<Sint32>(lengths, lengths + count1), c.group1);
        EXPECT_EQ(SoundEngineReverbNodeCount(), c.mode == 1 ? 5 : 0);
        EXPECT_EQ(gSndMixer.reverbMode == 0, SoundEngineReverbNodeCount() == 0 && count0 == 0)
            << "nothing is kept of a room that was not built";
        EXPECT_EQ(gSoundEngine.environmentSend[0], c.softwareSend);
        EXPECT_EQ(gSoundEngine.environmentSend[1], c.hardwareSend);
    }
}

// A click through the built-in room leaves a tail past 100 ms; without a room nothing follows
// it. Once 3000 blocks pass without a send the room rests until a voice sends again.
TEST_F(SoundEngineReverbTest, AClickLeavesItsTailAndTheRoomRestsWhenNothingSends)
{
    // The room comes second so that it is still selected for the idle check below.
    for (const Sint32 environment : {0, 37})
    {
        SCOPED_TRACE(environment);
        ASSERT_EQ(SoundEngineSetEnvironment(0, 127, environment, 0, 0), kSoundEngineOK);
        const Sint32 handle = Click();
        ASSERT_GE(handle, 0);
        const std::vector<Sint16> heard = Mix(22050 / 2);
        EXPECT_GT(Peak(heard, 0, 4), 8000) << "the dry click";
        // The click's bank is 64 samples long, so from frame 100 on only a room can be heard.
        if (environment == 0)
            EXPECT_EQ(Peak(heard, 100, heard.size() / 2), 0);
        else
            EXPECT_GT(Peak(heard, 2205 + 100, heard.size() / 2), 100) << "the tail";
    }
    for (int block = 0; block < 3000; ++block)
        Mix(kSndMixBlock);
    EXPECT_EQ(gSndMixer.reverbIdle, 3000);
    EXPECT_EQ(Peak(Mix(kSndMixBlock), 0, kSndMixBlock), 0);
    // One more silent block leaves the count at 3000: it stops there instead of running on.
    EXPECT_EQ(gSndMixer.reverbIdle, 3000);
    ASSERT_GE(Click(), 0);
    const std::vector<Sint16> again = Mix(22050 / 2);
    EXPECT_GT(Peak(again, 2205 + 100, again.size() / 2), 100);
}

// The graph room's delay is pulled once per block through its tee: its one echo comes after the
// delay's length, full on speaker 1 (the right), half on speaker 2 (the left).
TEST_F(SoundEngineReverbTest, TheGraphRoomEchoesThroughItsTee)
{
    const std::vector<Uint8> echo = ReverbEchoRoom();
    ASSERT_EQ(SoundEngineSetEnvironment(0, 127, 1, std::intptr_t(echo.data()), 0), kSoundEngineOK);
    ASSERT_EQ(gSndMixer.reverbMode, 1);
    ASSERT_GE(Click(), 0);
    const std::vector<Sint16> heard = Mix(4096);
    // 100 ms is 2205 samples, in 16-sample steps the first prime above: 16 x 139.
    std::size_t dry = 0;
    // The loudest frame marks the dry click; on a tie the earliest stays. The echo is then placed
    // relative to it, not to the start of the buffer.
    for (std::size_t i = 0; i < 64; ++i)
    {
        if (std::abs(heard[2 * i + 1]) > std::abs(heard[2 * dry + 1]))
            dry = i;
    }
    // 2205 / 16 is 137.8, and 138 is not prime, so the echo is due 2224 frames after the click.
    const std::size_t echoAt = dry + 16 * 139;

    // The silence is checked from after the click's 64 samples to just before the echo.
    EXPECT_EQ(Peak(heard, 100, echoAt - 8), 0);
    const Sint32 right = heard[2 * echoAt + 1], left = heard[2 * echoAt];
    EXPECT_GT(right, 5000);
    EXPECT_NEAR(left, right / 2, 2);

    // A layout whose second speaker has no output takes the first's.
    const std::vector<Uint8> mono = ReverbGraphRoom(
        2, {{0, 0, {}}, {7, 0, {100, 0, 0}}, {6, 1, {256}}}, {{0, 1, 1}, {1, 2, 1}});
    ASSERT_EQ(SoundEngineSetEnvironment(0, 127, 1, std::intptr_t(mono.data()), 0), kSoundEngineOK);
    ASSERT_GE(Click(), 0);
    const std::vector<Sint16> shared = Mix(4096);
    // echoAt still holds, since this click also starts with its buffer and the delay is again 100
    // ms.
    EXPECT_GT(shared[2 * echoAt + 1], 5000);
    EXPECT_EQ(shared[2 * echoAt], shared[2 * echoAt + 1]);
}

// A started event is mixed into the speakers through the real engine, and its volume input
// steers the voice while it plays.
TEST_F(SoundEngineReverbTest, AnEventIsMixedAndSteeredThroughTheEngine)
{
    cBlockWriter block(9, 7);
    block.Event(1, 2, 1, 0);
    block.Module(1000, 2, 0);
    const size_t mode = block.Module(301, 1, 0);
    const size_t volume = block.Module(302, 1, 0);
    const size_t unity = block.Module(20, 20, 0, Words({4096}));
    const size_t open = block.Module(21, 20, 0, Words({65535}));
    const size_t player = block.Module(400, 4, 10);
    block.Sounds(player, {0x4000});
    // The bank's arguments reach only modules 301 and 302, which feed inputs 7 and 2. The other
    // inputs stay as they are, so a change in level comes from the volume alone.
    block.Connect(unity, 0, player, 0);
    block.Connect(unity, 0, player, 1);
    block.Connect(volume, 0, player, 2);
    block.Connect(mode, 0, player, 7);
    block.Connect(open, 0, player, 8);
    // 4410 samples outlast the three mixes of 1024 frames, so the silence at the end is due to the
    // stop and not to the sample running out.
    block.SampleBank(0, SoundControlToneBank(std::vector<Sint16>(4410, 8000), 22050));
    cBankWriter bank;
    bank.Event({{bank.Argument(0, 2, 7, 1, 301)}, {bank.Argument(0, 32767, 7, 1, 302)}},
               {bank.Trigger(7, 1, 1000)});
    ASSERT_EQ(mData.Attach(bank.Finish()), kSoundEngineOK);
    ASSERT_EQ(mData.Load(block.Finish()), 0);

    const std::vector<Sint32> start = {0, 1, 32767};
    const Sint32 n = SoundEngineStartEvent(start.data(), 3);
    ASSERT_GE(n, 0);
    const std::vector<Sint16> full = Mix(1024);
    // Straight ahead: 95/127 of the sample on each side.
    EXPECT_NEAR(full[2 * 500], 8000 * 95 / 127, 60);
    // 8000 x 95 / 127 is 5984, give or take 60.
    EXPECT_NEAR(full[2 * 500 + 1], 8000 * 95 / 127, 60);

    const std::vector<Sint32> quieter = {0, 1, 16384};
    ASSERT_EQ(SoundEngineUpdateEvent(n, quieter.data(), 3), kSoundEngineOK);
    const std::vector<Sint16> half = Mix(1024);
    // Dividing by the first mix cancels the pan and leaves the volume step, 64 / 127 or about
    // 0.504. Without the cast the integer division would give 0.
    EXPECT_NEAR(double(half[2 * 500]) / full[2 * 500], 64.0 / 127, 0.02);

    const std::vector<Sint32> stop = {0, 0};
    ASSERT_EQ(SoundEngineUpdateEvent(n, stop.data(), 2), kSoundEngineOK);
    // The first 64 frames after the stop are left unchecked.
    EXPECT_EQ(Peak(Mix(1024), 64, 1024), 0);
}
