/*
 * Drives an automaton's loop sound by feeding UpdateLoopSound tick lengths and comparing the
 * commands that reach a recording sound service. The fixture sets up the service, a view and a
 * list of two sounds; the tests then enable the loop, tick it and drain the commands through
 * Sent(). The service and the view are reached through globals, so both are set before the first
 * tick and taken away only after TearDown has shut the automaton down.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/effects/SoundCommandsStandIn.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

constexpr Uint32 kLoopStart = 0xea451903;
constexpr Uint32 kLoopMove = 0xca45190f;
constexpr Uint32 kLoopStop = 0x6a451908;
constexpr Uint32 kLoopSoundsProperty = 0x6c044bb5;

using tLoopCommand = std::array<Uint32, 5>;

class cLoopSoundKind final : public cVYRAutomatonBase
{
public:
    cLoopSoundKind() : cVYRAutomatonBase(0, {}) {}
    ~cLoopSoundKind() override { Shutdown(); }
    Uint32 LoopHandle() const { return mLoopSoundHandle; }
};

class cAutomatonLoopSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(sounds);
        VYRSetCurrentViewTransform(&view);
        automaton->SetPosition(120.7f, 8.0f, -3.9f);
        automaton->Init();
        // The list can be set after Init because it is read when the loop is enabled, not before.
        SetPropertyUint32Array(automaton->GetPropertyHolder(), kLoopSoundsProperty, {11, 22});
    }
    void TearDown() override
    {
        // Runs while the sound service is still registered, so that a playing loop can send its
        // stop. The destructor calls Shutdown again later, without a framework, so repeated calls
        // have to be harmless.
        automaton->Shutdown();
        VYRSetCurrentViewTransform(nullptr);
        frameWork.RemoveSystemService(sounds);
        KWSetFrameWork(nullptr);
    }
    // The commands sent since the last call.
    std::vector<tLoopCommand> Sent()
    {
        std::vector<tLoopCommand> out;
        out.swap(sounds->commands);
        return out;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cSoundCommandsStandIn> sounds{new cSoundCommandsStandIn()};
    cVYRViewTransform view;
    cKWRefPtr<cLoopSoundKind> automaton{new cLoopSoundKind()};
};

} // namespace

TEST_F(cAutomatonLoopSound, TheLoopOfTheZoomPlaysAtMostEveryHundredMilliseconds)
{
    automaton->UpdateLoopSound(500.0f);
    EXPECT_TRUE(Sent().empty()) << "no loop sounds before it is enabled";

    automaton->EnableLoopSound(true);
    // The 500 ms spent disabled do not count, or this tick would already play. Only 60 + 50 = 110
    // ms passes the limit.
    automaton->UpdateLoopSound(60.0f);
    EXPECT_TRUE(Sent().empty());
    automaton->UpdateLoopSound(50.0f);
    const Uint32 first = automaton->LoopHandle();
    ASSERT_NE(first, 0u);
    // Coordinates are cut towards zero: 120.7 is sent as 120 and -3.9 as -3, not -4. The negative
    // value travels as its unsigned wrap.
    const Uint32 x = static_cast<Uint32>(120), y = 8, z = static_cast<Uint32>(-3);
    EXPECT_EQ(Sent(), (std::vector<tLoopCommand>{{kLoopStart, 11, first, 0, 0},
                                                 {kLoopMove, first, x, y, z}}));
    // The count restarts from zero after a play. Had the 10 ms above the limit been carried over,
    // this tick would reach 110 and send a move.
    automaton->UpdateLoopSound(100.0f);
    EXPECT_TRUE(Sent().empty()) << "100 ms is not more than 100";
    automaton->UpdateLoopSound(1.0f);
    EXPECT_EQ(Sent(), (std::vector<tLoopCommand>{{kLoopMove, first, x, y, z}}));

    // Zoom 4 with two loop sounds plays the second.
    view.zoomIndex = 4;
    automaton->UpdateLoopSound(101.0f);
    const Uint32 second = automaton->LoopHandle();
    EXPECT_NE(second, first);
    EXPECT_EQ(Sent(), (std::vector<tLoopCommand>{{kLoopStop, first, 0, 0, 0},
                                                 {kLoopStart, 22, second, 0, 0},
                                                 {kLoopMove, second, x, y, z}}));

    automaton->EnableLoopSound(false);
    automaton->UpdateLoopSound(101.0f);
    EXPECT_EQ(Sent(), (std::vector<tLoopCommand>{{kLoopStop, second, 0, 0, 0}}));
    EXPECT_EQ(automaton->LoopHandle(), 0u);
    automaton->UpdateLoopSound(101.0f);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(cAutomatonLoopSound, EnablingRereadsTheListOnlyWhenItWasOff)
{
    automaton->EnableLoopSound(true);
    SetPropertyUint32Array(automaton->GetPropertyHolder(), kLoopSoundsProperty, {33});
    automaton->EnableLoopSound(true);
    automaton->UpdateLoopSound(101.0f);
    ASSERT_FALSE(sounds->commands.empty());
    EXPECT_EQ(Sent()[0][1], 11u) << "still the list read first";

    automaton->EnableLoopSound(false);
    automaton->EnableLoopSound(true);
    automaton->UpdateLoopSound(101.0f);
    const std::vector<tLoopCommand> sent = Sent();
    // The loop of sound 11 was still playing, so its stop comes first and the new start stands at
    // index 1, followed by the move.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1][0], kLoopStart);
    EXPECT_EQ(sent[1][1], 33u);
}

TEST_F(cAutomatonLoopSound, ANaNTickNeitherPlaysNorStallsTheLoop)
{
    automaton->EnableLoopSound(true);
    // A NaN added to the elapsed time would stay there and make each later comparison false, so
    // the 101 ms tick below proves that it was not kept.
    automaton->UpdateLoopSound(NAN);
    EXPECT_TRUE(Sent().empty());
    automaton->UpdateLoopSound(101.0f);
    EXPECT_NE(automaton->LoopHandle(), 0u);
}

TEST_F(cAutomatonLoopSound, ShutdownStopsThePlayingLoop)
{
    automaton->EnableLoopSound(true);
    automaton->UpdateLoopSound(101.0f);
    const Uint32 handle = automaton->LoopHandle();
    // Drops the start and the move, so that only what Shutdown sends is compared.
    Sent();
    automaton->Shutdown();
    EXPECT_EQ(Sent(), (std::vector<tLoopCommand>{{kLoopStop, handle, 0, 0, 0}}));
    EXPECT_EQ(automaton->LoopHandle(), 0u);
}
