/*
 * Checks how an automaton starts, places, stops and gives up the effects attached to its model,
 * and what a collision adds. The fixture sets up a city whose effects manager makes recording
 * effects and keeps them, so a test can still read one after the automaton has released it. Init
 * turns the fx_smoke point of the loaded part into the effect named smoke; the tests then move,
 * hide, dismiss or push states and read the recorded calls. The city and the cached subsystems
 * must stand before Init and stay until Shutdown.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/cVYRTrainCar.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/RecordingEffect.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr Uint32 kAutoFxGroup = 0x7100;
constexpr Uint32 kAutoFxMain = 0x610;

using cAutoFxEffect = cRecordingEffect;

// The component of a collision effect, keeping the objects it is handed by parameter.
class cCrashComponent final : public cIVYREffectInstance
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Fixed counts: the component belongs to the components vector of cAutoFxEffects, and a
    // Release from the code under test must not end its life.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    void Start(Uint32) override {}
    void Stop(Uint32) override {}
    bool IsActive() const override { return true; }
    void SetTransform(const cVYREffectTransform&, const cVYREffectTransform&) override {}
    void Update(Float32) override {}
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    // Keeps the address and not what lies behind it, which is enough since the test compares
    // identities. A second call with the same id replaces the first.
    bool SetDynamicParameter(Uint32 id, const void* values, Uint32) override
    {
        handed[id] = values;
        return true;
    }
    std::map<Uint32, const void*> handed;
};

class cAutoFxEffects final : public cEffectsManagerStandIn
{
public:
    // The object stays owned by made; the caller receives a raw pointer with one reference added.
    // That ownership lets the collision test read refs after the count has fallen to zero.
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        made.push_back(std::make_unique<cAutoFxEffect>());
        made.back()->name = name;
        if (withComponents)
        {
            components.push_back(std::make_unique<cCrashComponent>());
            made.back()->instance = components.back().get();
        }
        made.back()->AddRef();
        *out = made.back().get();
        return true;
    }
    using cIVYREffectsManager::CreateEffect;
    // The last effect of that name.
    cAutoFxEffect* Find(const std::string& name) const
    {
        // Searches from the back because a name can be made more than once: the collision cases
        // make vehicle_collide_fx in the first and the last round, and the last round has to get
        // its own.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if ((*it)->name == name)
                return it->get();
        return nullptr;
    }
    std::vector<std::unique_ptr<cAutoFxEffect>> made;
    // Effects made while this is set have a component each.
    bool withComponents = false;
    std::vector<std::unique_ptr<cCrashComponent>> components;
};


// A part of a model that has a smoke point one unit above its origin.
class cAutoFxPart final : public cTestModelInstance
{
public:
    explicit cAutoFxPart(Uint32 instance) : cTestModelInstance(instance, {-1, 0, -1, 1, 1, 1})
    {
        cVYRModelRegionPoint point;
        // This value is the height, so an automaton at y = 5 shows its smoke at 6.
        point.values[1] = 1.0f;
        point.values[4] = 1.0f;
        model->GetAnimInfo()->regions["fx_smoke"].push_back(point);
    }
    cIVYRModelResource* GetSourceModel() const override { return model.get(); }
    // Built by its initialiser before the constructor body runs, so the body can add the smoke
    // point although the member is declared below it.
    cKWRefPtr<cTestModelResource> model{new cTestModelResource({-1, 0, -1, 1, 1, 1})};
};

// Makes a part for whatever key is asked, which lets PlayAnimation swap the main part without
// model files. The added reference is the caller's.
bool AutoFxLoadPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out)
{
    auto* part = new cAutoFxPart(key.instance);
    part->AddRef();
    *out = part;
    return true;
}

class cAutoFxKind final : public cVYRAutomatonBase
{
public:
    cAutoFxKind() : cVYRAutomatonBase(0, {kVYRModelResourceType, 0x1234, kAutoFxMain}) {}
    // Shuts down here, while the members and overrides of this class still exist; from a base
    // destructor, virtual calls would no longer reach them. TearDown has by then called Shutdown
    // already, so a repeated call has to do no harm.
    ~cAutoFxKind() override { Shutdown(); }
    void SetGroup(Uint32 id) { mGroupId = id; }
    void SetMeasuredSpeed(Float32 speed) { mMeasuredSpeed = speed; }
    cIVYRModelDrawable* MainDrawable() const
    {
        return mModels.empty() ? nullptr : mModels[0]->GetDrawable();
    }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        return AutoFxLoadPart(key, out);
    }
};

// A train car with the model parts of the kind above, following the automaton it is given.
class cAutoFxCar final : public cVYRTrainCar
{
public:
    cAutoFxCar() : cVYRTrainCar(0, {kVYRModelResourceType, 0x1234, kAutoFxMain}) {}
    ~cAutoFxCar() override { Shutdown(); }
    void Follow(cIVYRAutomaton* leader) { mAutomatonAhead = leader; }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        return AutoFxLoadPart(key, out);
    }
};

class cAutoFxCity final : public cVYRCity
{
public:
    cAutoFxCity() { SetCitySize(512.0f, 512.0f); }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemEffectsManager)
            return effects;
        if (which == kVYRSubsystemAutomataScriptSystem)
            return scripts;
        return nullptr;
    }
    cIVYRCitySubsystem* effects = nullptr;
    cIVYRCitySubsystem* scripts = nullptr;
};

class cAutomatonEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->effects = &effects;
        city->scripts = scripts.get();
        SetVYRCity(city.get());
        CacheCitySubsystems();
        automaton->SetPosition(100.0f, 5.0f, 200.0f);
        ASSERT_TRUE(automaton->Init());
        smoke = effects.Find("smoke");
        ASSERT_NE(smoke, nullptr);
    }
    void TearDown() override
    {
        automaton->Shutdown();
        ClearCitySubsystemCache();
        ClearVYRCity(city.get());
    }
    // The group lists smoke as the key effect of command 5.
    void KeySmoke()
    {
        cVYROccupantGroup* group =
            scripts->CreateOccupantGroup(cPXString("smokers"), kAutoFxGroup, true);
        cVYRKeyFx key;
        // Spelled with a capital while the attached effect is called smoke; the key has to match
        // it all the same for the key effect test to hold.
        key.mEffect = cPXString("Smoke");
        key.mFlags = cVYRKeyFx::kHasEffect;
        group->InsertKeyEffect(5, key);
        automaton->SetGroup(kAutoFxGroup);
    }

    // Declared first and therefore destroyed last: the automaton's destructor calls Shutdown, and
    // the effects it releases live in here.
    cAutoFxEffects effects;
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cKWRefPtr<cAutoFxCity> city{new cAutoFxCity()};
    cKWRefPtr<cAutoFxKind> automaton{new cAutoFxKind()};
    cAutoFxEffect* smoke = nullptr;
};

} // namespace

TEST_F(cAutomatonEffects, InitStartsTheMainModelsEffectsAndTheyFollowTheAutomaton)
{
    EXPECT_EQ(automaton->GetEffects().GetOwner(), automaton->MainDrawable());
    EXPECT_TRUE(smoke->running);
    EXPECT_EQ(smoke->lastStart, 1u);
    EXPECT_FLOAT_EQ(smoke->placed.translation[1], 6.0f) << "one above the automaton";

    const Float32 to[3] = {110.0f, 5.0f, 200.0f};
    // The heading has length 2 and the speed is 0.5. The expected velocity of 0.5 along z shows
    // that the heading is normalised first; taken as it is, it would give 1.
    const Float32 heading[3] = {0.0f, 0.0f, 2.0f};
    automaton->SetMeasuredSpeed(0.5f);
    automaton->MoveTo(to, heading);
    EXPECT_FLOAT_EQ(smoke->placed.translation[0], 110.0f);
    EXPECT_EQ(smoke->parameters[kVYRAttachedEffectVelocityParameter],
              (std::vector<Float32>{0.0f, 0.0f, 0.5f}));

    // A NaN speed or heading never reaches the effect.
    const Float32 nowhere[3] = {NAN, 0.0f, 0.0f};
    automaton->SetMeasuredSpeed(NAN);
    automaton->MoveTo(to, nowhere);
    automaton->MoveTo(to, nullptr);
    for (Float32 v : smoke->parameters[kVYRAttachedEffectVelocityParameter])
        EXPECT_TRUE(std::isfinite(v));
    for (Float32 v : smoke->placed.translation)
        EXPECT_TRUE(std::isfinite(v));

    automaton->Shutdown();
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 1u) << "let finish";
    EXPECT_EQ(automaton->GetEffects().GetOwner(), nullptr);
}

TEST_F(cAutomatonEffects, HidingStopsTheEffectsAndShowingRefreshesThem)
{
    automaton->SetVisible(false);
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 1u);
    automaton->SetVisible(true);
    EXPECT_TRUE(smoke->running);
    EXPECT_EQ(smoke->lastStart, 1u);
}

TEST_F(cAutomatonEffects, DismissStopsTheEffectsAtOnceOrLetsThemFinishAndLeaves)
{
    // Dismiss(true) stops with 0, at once, and the effect set stays with the drawable;
    // Dismiss(false) below stops with 1, letting the effect finish, and detaches the set.
    automaton->Dismiss(true);
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 0u);
    EXPECT_EQ(automaton->GetEffects().GetOwner(), automaton->MainDrawable());

    smoke->Start(0);
    automaton->Dismiss(false);
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 1u);
    EXPECT_EQ(automaton->GetEffects().GetOwner(), nullptr);
}

TEST_F(cAutomatonEffects, AKeyEffectRunsOnlyWhileTheControlledStateEnablesIt)
{
    // Smoke has been running since SetUp. From here it is a key effect, so the refresh has to stop
    // it as long as state 16, the controlled one, is not on the stack.
    KeySmoke();
    automaton->RefreshEffects();
    EXPECT_FALSE(smoke->running) << "no state 16";
    EXPECT_EQ(smoke->lastStop, 0u);

    ASSERT_TRUE(automaton->PushState(kVYRStateControlled, nullptr, 0, false, 0, 0, nullptr));
    auto* controlled =
        static_cast<cVYRAutomatonControlledState*>(automaton->FindState(kVYRStateControlled));
    automaton->RefreshEffects();
    EXPECT_FALSE(smoke->running) << "not enabled";
    controlled->mEffectEnabled[5] = 1;
    automaton->RefreshEffects();
    EXPECT_TRUE(smoke->running);

    // Leaving the state disables the key effects and stops them, letting them finish.
    automaton->PopState();
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 1u);
}

TEST_F(cAutomatonEffects, AnEffectFlaggedToStayStillNeverRuns)
{
    // Bit 8 alone keeps the effect still. The later 0xff sets bits 0 to 7 and leaves bit 8 clear,
    // and the effect runs again.
    smoke->flags = 1u << 8;
    automaton->RefreshEffects();
    EXPECT_FALSE(smoke->running);
    EXPECT_EQ(smoke->lastStop, 0u) << "stopped at once";
    automaton->SetVisible(true);
    EXPECT_FALSE(smoke->running);
    // The other flags leave it running.
    smoke->flags = 0xffu;
    automaton->RefreshEffects();
    EXPECT_TRUE(smoke->running);
}

TEST_F(cAutomatonEffects, TheEffectSetMovesToANewMainPart)
{
    cIVYRModelDrawable* before = automaton->MainDrawable();
    automaton->PlayAnimation(2);
    // Fatal, because without a new part the following check would pass with nothing moved. The old
    // pointer is compared and not read, as its part may be gone.
    ASSERT_NE(automaton->MainDrawable(), before);
    EXPECT_EQ(automaton->GetEffects().GetOwner(), automaton->MainDrawable());
    EXPECT_EQ(automaton->FindEffect("fx_smoke"), smoke) << "the effects stay";

    automaton->Dismiss(false);
    automaton->PlayAnimation(0);
    EXPECT_EQ(automaton->GetEffects().GetOwner(), nullptr) << "a detached set stays detached";
}

TEST_F(cAutomatonEffects, TheCollisionStateShowsTheEffectOfTheVehicleKind)
{
    // The groups decide the name: 0x4005 alone gives the engine effect, 0x4005 with 0x4236 the car
    // effect, and 0x4236 without 0x4005 counts as a plain vehicle, like an empty list.
    const struct
    {
        std::vector<Uint32> groups;
        const char* effect;
    } cases[] = {{{}, "vehicle_collide_fx"},
                 {{0x4005}, "train_engine_collide_fx"},
                 {{0x4236, 0x4005}, "train_car_collide_fx"},
                 {{0x4236}, "vehicle_collide_fx"}};
    const Float32 heading[3] = {1.0f, 0.0f, 0.0f};
    automaton->SetDirection(heading);
    automaton->SetMeasuredSpeed(0.01f);
    for (const auto& c : cases)
    {
        SetPropertyUint32Array(automaton->GetPropertyHolder(), kVYROccupantGroupsProperty,
                               c.groups);
        // Set beforehand, so that IsRemoving being false further down shows that entering the
        // collision state clears it.
        automaton->SetFlag(kVYRAutomatonFlagRemove, true);
        ASSERT_TRUE(automaton->PushState(kVYRStateCollision, nullptr, 0, false, 0, 0, nullptr));
        auto* state = static_cast<cVYRAutomatonCollisionState*>(automaton->GetCurrentState());
        cAutoFxEffect* crash = effects.Find(c.effect);
        ASSERT_NE(crash, nullptr) << c.effect;
        EXPECT_EQ(state->mEffect.get(), crash);
        EXPECT_TRUE(crash->running);
        EXPECT_FLOAT_EQ(crash->placed.translation[0], 100.0f);
        // A speed of 0.01 along x arrives as 15, while the smoke in the first test gets its speed
        // of 0.5 passed on as it is.
        EXPECT_EQ(crash->parameters[kVYRAttachedEffectVelocityParameter],
                  (std::vector<Float32>{15.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(automaton->TestFlag(0x10000 | 0x2000 | 0x2000000));
        EXPECT_FALSE(automaton->IsRemoving());
        // An effect the collision effect cannot take over stays with the automaton.
        EXPECT_EQ(automaton->FindEffect("fx_smoke"), smoke);
        EXPECT_TRUE(smoke->running);

        automaton->PopState();
        EXPECT_FALSE(crash->running);
        EXPECT_EQ(crash->lastStop, 1u);
        EXPECT_EQ(crash->refs, 0u);
    }
}

TEST_F(cAutomatonEffects, ACollidedCarTellsItsCollisionEffectOfItselfAndOfACollidedLeader)
{
    cKWRefPtr<cAutoFxCar> leader(new cAutoFxCar());
    cKWRefPtr<cAutoFxCar> follower(new cAutoFxCar());
    follower->Follow(leader.get());
    for (cAutoFxCar* car : {leader.get(), follower.get()})
    {
        car->SetPosition(100.0f, 0.0f, 100.0f);
        ASSERT_TRUE(car->Init());
    }
    // Switched on after both Init calls, so their smoke effects have no component and the count
    // below rises for collision effects alone.
    effects.withComponents = true;
    const auto crash = [&](cAutoFxCar& car) -> const cCrashComponent*
    {
        // Returns null unless the push succeeds and makes exactly one component, so that back() is
        // the one of this collision.
        const size_t before = effects.components.size();
        if (!car.PushState(kVYRStateCollision, nullptr, 5000.0f, true, 0, 0, nullptr) ||
            effects.components.size() != before + 1)
            return nullptr;
        return effects.components.back().get();
    };
    // Taken through GetOccupant so that the addresses compare as occupants; a car pointer turned
    // into void* could differ where a class has several bases.
    const void* leaderOccupant = leader->GetOccupant();
    const void* followerOccupant = follower->GetOccupant();
    const cCrashComponent* first = crash(*follower);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->handed.at(16), followerOccupant);
    EXPECT_EQ(first->handed.count(17), 0u) << "its leader has not collided";
    follower->PopState();
    const cCrashComponent* ahead = crash(*leader);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(ahead->handed.at(16), leaderOccupant);
    EXPECT_EQ(ahead->handed.count(17), 0u) << "nothing ahead of it";
    const cCrashComponent* behind = crash(*follower);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->handed.at(16), followerOccupant);
    // Parameter 16 carries the car's own occupant and 17 that of the car ahead, which is handed
    // over only when that car is in its collision state.
    EXPECT_EQ(behind->handed.at(17), leaderOccupant);
    effects.withComponents = false;
    leader->Shutdown();
    follower->Shutdown();
}
