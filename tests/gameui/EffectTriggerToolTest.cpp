/*
 * Drives the effect trigger tool with mouse events over a test city and checks which effects it
 * makes, starts, aims and stops. A test describes effects by name, or by id and variant, in a real
 * effects manager, starts the tool and hands it the base name or id. The effects made this way
 * have a part that writes down its starts, place and parameters, and the kind behind the
 * description keeps these parts. The tests read them after the presses, drags and releases.
 */
#include "effects/cVYREffect.h"
#include "effects/cVYREffectsManager.h"
#include "gameui/tools/cVYRDisasterTool.h"
#include "tests/gameui/ToolCityFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

using Trigger = cVYREffectTriggerTool;

// A component that keeps what its effect hands it.
class cAimedPart final : public cIVYREffectInstance
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        const Uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    void Start(Uint32) override { ++starts; }
    void Stop(Uint32) override {}
    bool IsActive() const override { return true; }
    // Keeps x and z of the local translation and drops the height at index 1. A press at pixel
    // (90, 7) thus ends up as at = {90, 7}.
    void SetTransform(const cVYREffectTransform& local, const cVYREffectTransform&) override
    {
        at[0] = local.translation[0];
        at[1] = local.translation[2];
    }
    void Update(Float32) override {}
    bool SetParameter(Uint32 id, const Uint32* values, Uint32 count) override
    {
        // The values arrive as 32-bit words that hold float bits, so they are copied as they are
        // and not converted: the word 0x3f800000 becomes 1.0. A later call with the same id
        // replaces the earlier values.
        std::vector<Float32> v(count);
        std::memcpy(v.data(), values, count * sizeof(Uint32));
        parameters[id] = v;
        return true;
    }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }
    Uint32 refs = 0;
    int starts = 0;
    Float32 at[2] = {-1, -1};
    std::map<Uint32, std::vector<Float32>> parameters;
};

// The kind of one description: every effect made from it gets a part the test can look at.
class cAimedKind final : public cIVYREffectDescription
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        const Uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    Uint32 GetKind() const override { return 98; }
    cIVYREffectInstance* CreateInstance() override
    {
        auto* part = new cAimedPart();
        // One reference goes to the caller with the returned pointer, and made holds another. The
        // part therefore outlives its effect, and a test can still read it when the tool has let
        // the effect go.
        part->AddRef();
        made.push_back(part);
        return part;
    }
    bool Read(cIKWReadStream&) override { return true; }
    bool Write(cIKWWriteStream&) const override { return true; }
    Uint32 refs = 0;
    std::vector<cKWRefPtr<cAimedPart>> made;
};

// Counts the switches of the control and passes each on, so the tool behaves as usual. The count
// tells a control that was left running from one that was switched on again, which look alike by
// their state.
class cHeldTriggerTool final : public cVYREffectTriggerTool
{
public:
    int controlCalls = 0;
    void SetControlActive(bool on) override
    {
        ++controlCalls;
        cVYREffectTriggerTool::SetControlActive(on);
    }
};

constexpr Uint32 kQuakeId = 0x5ab1e000;

class EffectTriggerTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        effects = new cVYREffectsManager();
        testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
        CacheCitySubsystems();
    }
    void TearDown() override
    {
        if (tool)
            tool->Shutdown();
        tool.Reset();
        effects->Shutdown();
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        effects.Reset();
        cToolCityTest::TearDown();
    }
    // A description of the name, or of the id and variant, with its own kind.
    cAimedKind& Describe(const std::string& name, Uint32 id = 0, Uint32 variant = 0)
    {
        sVYREffectDescription d;
        d.name = cPXString(name.c_str());
        d.id = id;
        d.variant = variant;
        cKWRefPtr<cAimedKind> kind(new cAimedKind());
        sVYREffectComponent part;
        part.description = kind.get();
        d.components.push_back(part);
        effects->AddDescription(d);
        // Tests look kinds up by name; describing a name again replaces the entry. The map also
        // keeps the returned reference alive.
        kinds[name] = kind;
        return *kind;
    }
    cHeldTriggerTool& Start()
    {
        tool = new cHeldTriggerTool();
        view.current = tool.get();
        EXPECT_TRUE(tool->Init());
        return *tool;
    }
    // Running and not winding down.
    static bool Plays(cIVYREffect* effect)
    {
        // A missing effect stays null through the cast and counts as not playing, so a false
        // result alone does not show that the effect exists.
        auto* own = static_cast<cVYREffect*>(effect);
        return own && own->IsRunning() && !own->IsStopping();
    }

    cKWRefPtr<cVYREffectsManager> effects;
    std::map<std::string, cKWRefPtr<cAimedKind>> kinds;
    cKWRefPtr<cHeldTriggerTool> tool;
};

TEST_F(EffectTriggerTool, TheTriggerPlaysOncePerPressAtTheAimPointWhenItIsDescribed)
{
    const struct
    {
        const char* name;
        bool described;
    } cases[] = {{"with a trigger description", true}, {"without one", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kinds.clear();
        Describe("quake_button");
        if (c.described)
            Describe("quake_trigger");
        cHeldTriggerTool& quake = Start();
        quake.SetEffectsByName("quake");
        EXPECT_TRUE(quake.HasEffects());
        EXPECT_EQ(quake.HasTrigger(), c.described);
        EXPECT_TRUE(Plays(quake.GetEffect(Trigger::kButton)));
        // Two presses at different places make two shots, each keeping its own position: 40 for
        // the first and 90 for the second. The pixel's y of 7 arrives as the world's z.
        for (const Sint32 x : {40, 90})
        {
            EXPECT_TRUE(quake.OnMouseDown(x, 7, 0));
            EXPECT_TRUE(quake.OnMouseUp(x, 7, 0));
        }
        // A press off the terrain sets nothing off.
        EXPECT_TRUE(quake.OnMouseDown(-4, -4, 0));
        // The press is consumed all the same, but it does not arm the tool, and the count of two
        // shots below includes none for it.
        EXPECT_FALSE(quake.IsArmed());
        if (c.described)
        {
            const auto& shots = kinds["quake_trigger"]->made;
            ASSERT_EQ(shots.size(), 2u);
            EXPECT_EQ(shots[0]->starts, 1);
            EXPECT_EQ(shots[0]->at[0], 40.0f);
            EXPECT_EQ(shots[1]->at[0], 90.0f);
            EXPECT_EQ(shots[1]->at[1], 7.0f);
        }
        // The manager is replaced along with the tool because descriptions stay in it: the
        // quake_trigger of the first case would otherwise be found in the second and make
        // HasTrigger true. TearDown then shuts down the fresh manager.
        tool->Shutdown();
        tool.Reset();
        effects->Shutdown();
        effects = new cVYREffectsManager();
        testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
        CacheCitySubsystems();
    }
}

TEST_F(EffectTriggerTool, TheIdFormTakesEachRoleByItsVariantAndItsTriggerByTheBareSuffix)
{
    const struct
    {
        Trigger::eRole role;
        Uint32 variant;
    } roles[] = {{Trigger::kButton, 5},
                 {Trigger::kSingle, 4},
                 {Trigger::kControl, 7},
                 {Trigger::kActive, 1},
                 {Trigger::kInactive, 2}};
    for (const auto& r : roles)
        Describe("role" + std::to_string(r.variant), kQuakeId, r.variant);
    Describe("shot", kQuakeId, 3);
    // The base name stays empty, so the trigger's presence is the bare suffix's.
    Describe("_trigger");
    cHeldTriggerTool& quake = Start();
    quake.SetEffectsByID(kQuakeId);
    EXPECT_TRUE(quake.HasTrigger());
    EXPECT_FALSE(quake.HasButtonTrigger());
    for (const auto& r : roles)
    {
        SCOPED_TRACE(r.variant);
        ASSERT_NE(quake.GetEffect(r.role), nullptr);
        EXPECT_EQ(kinds["role" + std::to_string(r.variant)]->made.size(), 1u);
    }
    // Setting the effects makes one for each role at once, but of these two only the button's
    // plays before a press. The single one waits for the press below.
    EXPECT_TRUE(Plays(quake.GetEffect(Trigger::kButton)));
    EXPECT_FALSE(Plays(quake.GetEffect(Trigger::kSingle)));
    quake.OnMouseDown(30, 12, 0);
    // The press plays variant 3 of the id. The _trigger description only answers whether there is
    // a trigger; no effect is made from it.
    ASSERT_EQ(kinds["shot"]->made.size(), 1u);
    EXPECT_EQ(kinds["shot"]->made[0]->at[0], 30.0f);
    EXPECT_TRUE(kinds["_trigger"]->made.empty());
    EXPECT_TRUE(Plays(quake.GetEffect(Trigger::kSingle)));
    EXPECT_TRUE(Plays(quake.GetEffect(Trigger::kActive)));
}

TEST_F(EffectTriggerTool, PressesAimTheControlAndReleasesSwitchIt)
{
    Describe("storm_button");
    Describe("storm_control");
    Describe("storm_active");
    Describe("storm_inactive");
    cHeldTriggerTool& storm = Start();
    storm.SetEffectsByName("storm");
    cAimedPart& control = *kinds["storm_control"]->made.at(0);
    cAimedPart& button = *kinds["storm_button"]->made.at(0);
    // The steps run in this order on one tool, each from the state the last one left: idle, then
    // running, then running until the release with the control key. controlCalls is the total so
    // far, hence 1, 1, 2.
    const struct
    {
        const char* name;
        Sint32 x;
        Uint32 releaseFlags;
        bool controlAfter;
        int controlCalls;
        // The strength and aim the control saw at the press; empty when it was idle.
        std::vector<Float32> pressStrength;
    } steps[] = {
        {"an idle control is switched on at the release", 20, 0, true, 1, {}},
        {"a running control is aimed and keeps running", 50, 0, true, 1, {1.0f}},
        {"with the control key the release stops it", 70, Trigger::kFlagControl, false, 2, {1.0f}},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        // Clears what the previous release wrote, so a strength found after the press comes from
        // this step.
        control.parameters.clear();
        button.parameters.clear();
        EXPECT_TRUE(storm.OnMouseMove(s.x - 5, 9, 0));
        EXPECT_TRUE(Plays(storm.GetEffect(Trigger::kInactive)));
        EXPECT_TRUE(storm.OnMouseDown(s.x, 9, 0));
        EXPECT_TRUE(storm.IsArmed());
        EXPECT_TRUE(Plays(storm.GetEffect(Trigger::kActive)));
        EXPECT_FALSE(Plays(storm.GetEffect(Trigger::kInactive)));
        if (s.pressStrength.empty())
            EXPECT_EQ(control.parameters.count(Trigger::kStrengthParameter), 0u);
        else
        {
            EXPECT_EQ(control.parameters[Trigger::kStrengthParameter], s.pressStrength);
            EXPECT_EQ(button.parameters[Trigger::kStrengthParameter], s.pressStrength);
            EXPECT_EQ(control.parameters[Trigger::kAimParameter],
                      (std::vector<Float32>{Float32(s.x), 0, 9}));
            // Dragging moves the aim.
            storm.OnMouseMove(s.x + 3, 9, Trigger::kFlagLeftButton);
            EXPECT_EQ(button.parameters[Trigger::kAimParameter],
                      (std::vector<Float32>{Float32(s.x + 3), 0, 9}));
        }
        EXPECT_TRUE(storm.OnMouseUp(s.x, 9, s.releaseFlags));
        EXPECT_FALSE(storm.IsArmed());
        // The release sets the strength to 0 in each step, also in the first, where the press gave
        // the idle control none.
        EXPECT_EQ(control.parameters[Trigger::kStrengthParameter], std::vector<Float32>{0.0f});
        EXPECT_EQ(Plays(storm.GetEffect(Trigger::kControl)), s.controlAfter);
        EXPECT_EQ(storm.controlCalls, s.controlCalls);
        EXPECT_TRUE(Plays(storm.GetEffect(Trigger::kInactive)));
    }
    // A release without a press is left to the controls beneath.
    EXPECT_FALSE(storm.OnMouseUp(1, 1, 0));
    storm.OnMouseLeave();
    EXPECT_FALSE(Plays(storm.GetEffect(Trigger::kInactive)));
}

} // namespace
