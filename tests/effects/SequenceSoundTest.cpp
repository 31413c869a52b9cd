#include "audio/cISndEventService.h"
#include "city/VYRCityGlobals.h"
#include "effects/VYREffectsGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "effects/cVYREffectSequence.h"
#include "effects/cVYRSoundEffect.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "script/KWCommandTokens.h"
#include "script/cParseError.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"
#include "util/cPXRandom.h"

#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/resdb/PersistObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Records the calls a sequence makes on its child. Its count is kept only as a number, since the
// manager's list owns the object.
class cSequenceChild final : public cEffectDefaults
{
public:
    explicit cSequenceChild(std::string name) : name(std::move(name)) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        // The test's list keeps every child alive.
        return --refs;
    }
    void Start(Uint32 mode) override
    {
        running = true;
        startMode = mode;
    }
    // Mode 0 is a soft stop: it is noted but the child goes on running, like an effect that is
    // still fading out, until the test clears the flag. Other modes end it at once.
    void Stop(Uint32 mode) override
    {
        stops.push_back(mode);
        if (mode != 0)
            running = false;
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& t) override { parent = t; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform& t) override { local = t; }
    std::string name;
    Uint32 refs = 0;
    bool running = false;
    // Starts at a value the tests never pass to Start, so a child that was not started cannot look
    // like one started with mode 0 or 1.
    Uint32 startMode = 99;
    std::vector<Uint32> stops;
    cVYRModelTransform parent;
    cVYRModelTransform local;
};

// The fixture owns the manager as a plain member, so the reference counts here are constants and
// destroy nothing.
class cSequenceManager final : public cEffectsManagerDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    using cEffectsManagerDefaults::CreateEffect;
    // Refuses the name "unknown" with a null result and makes a child for any other name. The
    // AddRef is the caller's reference.
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        *out = nullptr;
        if (std::string(name) == "unknown")
            return false;
        // Children are appended and stay after they stop, so the index gives the order of
        // creation. Holding them by pointer keeps a reference to one child valid when a later push
        // makes the vector grow.
        children.push_back(std::make_unique<cSequenceChild>(name));
        *out = children.back().get();
        (*out)->AddRef();
        return true;
    }
    std::vector<std::unique_ptr<cSequenceChild>> children;
};

class Sequence : public ::testing::Test
{
protected:
    void SetUp() override { gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = &manager; }
    void TearDown() override
    {
        // The instance goes first, while the manager it took its children from is still installed
        // and alive.
        instance.Reset();
        gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
    }
    // Each step lists its shortest gap, its longest gap and the effect name. A second call within
    // one test replaces both the description and the instance.
    void Make(Uint32 options, std::vector<cVYREffectSequenceDescription::sStep> steps)
    {
        description = new cVYREffectSequenceDescription();
        description->options = options;
        description->steps = std::move(steps);
        instance.Attach(static_cast<cVYREffectSequenceInstance*>(description->CreateInstance()));
    }
    cSequenceManager manager;
    cKWRefPtr<cVYREffectSequenceDescription> description;
    cKWRefPtr<cVYREffectSequenceInstance> instance;
};

TEST_F(Sequence, OnePlayStepPlaysAtOnceAndStopsAtTheNextStepTime)
{
    Make(0, {{3, 3, cPXString("flare")}});
    cVYREffectTransform at;
    at.translation[0] = 5;
    at.kind = 1;
    instance->SetTransform(at, cVYREffectTransform());
    instance->Start(0);
    instance->Update(0.0f);
    ASSERT_EQ(manager.children.size(), 1u);
    cSequenceChild& child = *manager.children[0];
    EXPECT_TRUE(child.running);
    EXPECT_EQ(child.startMode, 0u);
    EXPECT_EQ(child.local.translation[0], 5.0f);
    EXPECT_FLOAT_EQ(instance->GetNextTime(), 3.0f);
    instance->Update(2.9f);
    EXPECT_TRUE(instance->IsActive());
    // The clock reaches 2.9 + 0.2 = 3.1, past the step end at 3. The child has only had a soft
    // stop and still reports running, yet the sequence counts as finished.
    instance->Update(0.2f);
    EXPECT_FALSE(instance->IsActive());
    EXPECT_EQ(child.stops, std::vector<Uint32>{0});
    EXPECT_EQ(manager.children.size(), 1u);
}

TEST_F(Sequence, GapsAreDrawnFromTheSharedGeneratorWithinTheirRange)
{
    VYRReseedEffectsRandoms(1234);
    Make(cVYREffectSequenceDescription::kLoop, {{2, 5, cPXString()}});
    instance->Start(0);
    Float32 previous = 0;
    std::vector<Float32> gaps;
    for (int i = 0; i < 20; ++i)
    {
        // Six seconds is longer than any gap, so the next time is due on every call: after n calls
        // the clock stands at 6n and the next time below 5n. Each call then moves on by one draw,
        // and the difference between two next times is that draw.
        instance->Update(6.0f);
        const Float32 gap = instance->GetNextTime() - previous;
        previous = instance->GetNextTime();
        EXPECT_GE(gap, 2.0f);
        EXPECT_LT(gap, 5.0f);
        gaps.push_back(gap);
    }
    // Reseeding gives the same draws again.
    VYRReseedEffectsRandoms(1234);
    // A fresh instance is needed because the first one has already moved along its clock. Its
    // first gap starts from 0, just as gaps[0] did.
    cKWRefPtr<cVYREffectSequenceInstance> again;
    again.Attach(static_cast<cVYREffectSequenceInstance*>(description->CreateInstance()));
    again->Start(0);
    again->Update(6.0f);
    EXPECT_FLOAT_EQ(again->GetNextTime(), gaps[0]);
}

TEST_F(Sequence, OverlapKeepsLingeringChildrenUnlessNoOverlap)
{
    // The first round uses soft stops and lets children overlap; the second stops the old child
    // hard and starts the new one with mode 1.
    for (const Uint32 options : {0u, cVYREffectSequenceDescription::kNoOverlap |
                                         cVYREffectSequenceDescription::kHardStart})
    {
        // Clearing the list destroys the children, so the previous round must have reset its
        // instance by then.
        manager.children.clear();
        Make(options | cVYREffectSequenceDescription::kLoop,
             {{1, 1, cPXString("a")}, {1, 1, cPXString("b")}});
        instance->Start(0);
        instance->Update(0.0f);
        instance->Update(1.0f);
        ASSERT_EQ(manager.children.size(), 2u);
        cSequenceChild& first = *manager.children[0];
        const bool noOverlap = options != 0;
        EXPECT_EQ(first.stops, std::vector<Uint32>{noOverlap ? 1u : 0u});
        EXPECT_EQ(manager.children[1]->startMode, noOverlap ? 1u : 0u);
        EXPECT_EQ(instance->GetLingeringCount(), noOverlap ? 0u : 1u);
        // A soft stop keeps the sequence active for its lingering children.
        instance->Stop(0);
        // The second child still reports running here because a soft stop does not end it. It does
        // not keep the sequence active; the lingering first child does.
        EXPECT_EQ(instance->IsActive(), !noOverlap);
        // Stands for the end of the fade. The next Update notices it and lets go of the child.
        first.running = false;
        instance->Update(0.1f);
        EXPECT_FALSE(instance->IsActive());
        instance.Reset();
    }
}

TEST_F(Sequence, StartOneResumesAndStartZeroRestarts)
{
    Make(0, {{1, 1, cPXString("a")}, {1, 1, cPXString("b")}, {1, 1, cPXString("c")}});
    instance->Start(0);
    instance->Update(0.0f);
    instance->Update(1.0f);
    EXPECT_EQ(instance->GetStepIndex(), 1u);
    instance->Stop(1);
    // Mode 1 carries on where the hard stop left off: one more second leads from step 1 to step 2.
    // Starting with mode 0, further down, goes back to step 0 and creates a new child "a".
    instance->Start(1);
    instance->Update(1.0f);
    EXPECT_EQ(instance->GetStepIndex(), 2u);
    instance->Stop(1);
    instance->Start(0);
    instance->Update(0.0f);
    EXPECT_EQ(instance->GetStepIndex(), 0u);
    EXPECT_EQ(manager.children.back()->name, "a");
}

TEST_F(Sequence, EmptyNeverActiveAndUnknownNamesPlayNothing)
{
    Make(0, {});
    instance->Start(0);
    EXPECT_FALSE(instance->IsActive());
    Make(0, {{1, 1, cPXString("unknown")}});
    instance->Start(0);
    instance->Update(0.0f);
    // A step whose effect cannot be created still takes up its time, so the sequence is active
    // with a null child.
    EXPECT_TRUE(instance->IsActive());
    EXPECT_EQ(instance->GetChild(), nullptr);
}

TEST(SequenceRecord, RoundTripsAndStopsAtAnUntrustedCount)
{
    cKWRefPtr<cVYREffectSequenceDescription> d(new cVYREffectSequenceDescription());
    d->steps = {{1, 2, cPXString("one")}, {3, 3, cPXString()}};
    d->options = 0xff;
    cPersistBytesWriteStream out(false);
    ASSERT_TRUE(d->Write(out));
    cKWRefPtr<cVYREffectSequenceDescription> back(new cVYREffectSequenceDescription());
    cPersistBytesReadStream in(out.bytes, false);
    ASSERT_TRUE(back->Read(in));
    ASSERT_EQ(back->steps.size(), 2u);
    EXPECT_STREQ(back->steps[0].name.ToChar(), "one");
    EXPECT_EQ(back->steps[1].minimum, 3.0f);
    // Only the low three option bits survive the round trip: 0xff becomes 7.
    EXPECT_EQ(back->options, 7u);
    // A count of four billion steps in a short record makes only the steps that are there.
    std::vector<Uint8> lying = out.bytes;
    // Bytes 2 to 5 hold the step count. Setting all four to 0xff gives 4294967295 whichever way
    // the bytes are ordered.
    for (size_t i = 2; i < 6; ++i)
        lying[i] = 0xff;
    cPersistBytesReadStream bad(lying, false);
    EXPECT_FALSE(back->Read(bad));
    // Leaves room for the two real steps and one more that was begun before the read failed.
    EXPECT_LE(back->steps.size(), 3u);
}

// The framework must be installed before an effect looks for the sound service, and TearDown
// undoes the set-up in reverse order.
class SoundEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(sound);
    }
    void TearDown() override
    {
        frameWork.RemoveSystemService(sound);
        KWSetFrameWork(nullptr);
    }
    // Parses one line with a table that knows a single sound. A bad line leaves by cParseError, so
    // the caller gets either a complete description or an exception.
    cKWRefPtr<cVYRSoundEffectDescription> Parse(const char* line)
    {
        cKWTokenList tokens;
        Tokenize(tokens, cPXString(line));
        cKWRefPtr<cVYRSoundEffectDescription> d(new cVYRSoundEffectDescription());
        d->ParseSwitches(tokens, {{"siren", 0x51}});
        return d;
    }
    cKWFrameWork frameWork;
    cKWRefPtr<cSoundCommandsStandIn> sound{new cSoundCommandsStandIn()};
};

TEST_F(SoundEffect, SwitchesAndTheirErrors)
{
    // The rate is given in updates per second and stored as its reciprocal: 4 becomes 0.25.
    // Without the switch the interval is 0.5, and a negative rate gives 0. Sound names match
    // regardless of case.
    const struct
    {
        const char* line;
        Float32 interval;
        Float32 length;
    } cases[] = {{"soundEffect -name Siren", 0.5f, 0},
                 {"soundEffect -name siren -locationUpdateRate 4 -length 3", 0.25f, 3},
                 {"soundEffect -name siren -locationUpdateRate -1", 0, 0}};
    for (const auto& c : cases)
    {
        const auto d = Parse(c.line);
        EXPECT_EQ(d->soundId, 0x51u) << c.line;
        EXPECT_EQ(d->updateInterval, c.interval) << c.line;
        EXPECT_EQ(d->length, c.length) << c.line;
    }
    const struct
    {
        const char* line;
        const char* error;
    } errors[] = {
        {"soundEffect siren", "sound description unimplemented"},
        {"soundEffect -length 2", "Need at least -name for anonymous soundEffect"},
        {"soundEffect -name Horn", "Unknown sound Horn"},
        {"soundEffect -name siren -length", "Expecting at least 1 arguments for -length"}};
    for (const auto& e : errors)
    {
        try
        {
            Parse(e.line);
            // Reached only when Parse returns normally, which would otherwise let a missing error
            // pass unnoticed.
            ADD_FAILURE() << e.line;
        }
        catch (const cParseError& error)
        {
            EXPECT_STREQ(error.GetMessage(), e.error) << e.line;
        }
    }
}

TEST_F(SoundEffect, PlaysFollowsAndStopsAfterItsLength)
{
    const auto d = Parse("soundEffect -name siren -locationUpdateRate 4 -length 3");
    cKWRefPtr<cVYRSoundEffectInstance> instance;
    instance.Attach(static_cast<cVYRSoundEffectInstance*>(d->CreateInstance()));
    cVYREffectTransform at;
    at.translation[0] = 10.7f;
    at.translation[1] = 2.2f;
    at.translation[2] = -5.9f;
    at.kind = 1;
    instance->SetTransform(at, cVYREffectTransform());
    instance->Start(0);
    // A second Start while the sound is playing must not post a second play command; the list
    // below has just one.
    instance->Start(0);
    const Uint32 key = instance->GetOwnerKey();
    // The interval is 0.25, so the two short updates, 0.2 together, are not enough for another
    // move, while the long one is. It also takes the clock to 3.2, past the length of 3, which
    // brings the stop.
    instance->Update(0.1f);
    instance->Update(0.1f);
    instance->Update(3.0f);
    EXPECT_FALSE(instance->IsActive());
    using cCommand = std::array<Uint32, 5>;
    // Coordinates lose their fraction towards zero, so -5.9 is sent as -5 and not -6, and travel
    // as unsigned words. Play carries the sound id before the owner key; move and stop begin with
    // the key.
    EXPECT_EQ(sound->commands,
              (std::vector<cCommand>{{kVYRSoundCommandPlay, 0x51, key, 0, 0},
                                     {kVYRSoundCommandMove, key, 10, 2, static_cast<Uint32>(-5)},
                                     {kVYRSoundCommandMove, key, 10, 2, static_cast<Uint32>(-5)},
                                     {kVYRSoundCommandStop, key, 0, 0, 0}}));
}

TEST(SoundRecord, RoundTripsWithTheOptionsMasked)
{
    cKWRefPtr<cVYRSoundEffectDescription> d(new cVYRSoundEffectDescription());
    d->options = 3;
    d->soundId = 9;
    d->length = 2;
    cPersistBytesWriteStream out(false);
    ASSERT_TRUE(d->Write(out));
    cKWRefPtr<cVYRSoundEffectDescription> back(new cVYRSoundEffectDescription());
    cPersistBytesReadStream in(out.bytes, false);
    ASSERT_TRUE(back->Read(in));
    // Only the lowest option bit is kept, so 3 comes back as 1. The interval was not set and
    // returns as its default.
    EXPECT_EQ(back->options, 1u);
    EXPECT_EQ(back->soundId, 9u);
    EXPECT_EQ(back->updateInterval, 0.5f);
    EXPECT_EQ(back->length, 2.0f);
}

TEST(EffectsGlobals, GeneratorsDifferAndReseed)
{
    VYRReseedEffectsRandoms(42);
    const Uint32 a = VYRRiotRandom().NextRaw();
    const Uint32 b = VYRPipeBurstRandom().NextRaw();
    // Both generators are seeded from the same 42, yet they must not produce the same sequence.
    EXPECT_NE(a, b);
    VYRReseedEffectsRandoms(42);
    EXPECT_EQ(VYRRiotRandom().NextRaw(), a);
}

} // namespace
