/*
 * Exercises the set that binds effects to a model's named points, against a city whose effects
 * manager records what it is asked for. The manager owns the effects it makes, so a test can still
 * read starts, stops, references and placements after the set has let an effect go. The owner
 * supplies the point tables, the current frame and the transform from which the set works out
 * placements. The usual path is to set the owner, fill the set by refreshing or by name, start
 * effects and then update, since an update passes over effects that are not running.
 */
#include "city/cVYREffectAttachmentSet.h"

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "effects/cIVYREffectsManager.h"
#include "tests/city/RecordingEffect.h"
#include "tests/city/StandIn.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using cFxEffect = cRecordingEffect;

// Keeps every effect it made; names in refused cannot be made.
class cFxEffects final : public cEffectsManagerStandIn
{
public:
    // The caller receives one reference, while the memory stays with made, so a count of zero can
    // be checked without touching a freed object.
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        *out = nullptr;
        // Noted before the refusal, so names lists failed requests too, whereas made holds only
        // the successes.
        names.push_back(name);
        if (refused.count(name))
            return false;
        made.push_back(std::make_unique<cFxEffect>());
        made.back()->name = name;
        made.back()->AddRef();
        *out = made.back().get();
        return true;
    }
    using cIVYREffectsManager::CreateEffect;
    // The effect made last. It is needed where two effects share a name, because the fixture's
    // lookup finds the older one.
    cFxEffect* Last() const { return made.empty() ? nullptr : made.back().get(); }

    std::vector<std::string> names;
    std::set<std::string> refused;
    // Holding the effects by pointer keeps their addresses good while the vector grows during a
    // test.
    std::vector<std::unique_ptr<cFxEffect>> made;
};

class cFxCity : public cVYRCity
{
public:
    // The effects manager is the one subsystem this city has; a request for another gets null.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemEffectsManager ? effects : nullptr;
    }
    // Borrowed from the fixture. Null makes a city without an effects manager, which the last test
    // uses.
    cIVYRCitySubsystem* effects = nullptr;
};

// A model with a frame and model data; without the frame interface when told so.
class cFxOwner final : public cTestModelInstance
{
public:
    cFxOwner() : cTestModelInstance(1, {-1, -1, -1, 1, 1, 1}) {}
    // A refusal returns before *out is written, so the caller has to go by the result and not by
    // the pointer.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRAnimatedModelIID && !hasFrameInterface)
            return false;
        return cTestModelInstance::QueryInterface(iid, out);
    }
    Uint32 GetFrame() override { return currentFrame; }
    // Lends the pointer without adding a reference; the member below keeps the model alive.
    cIVYRModelResource* GetSourceModel() const override { return model.get(); }
    // A point whose records are the given positions, without rotation.
    void AddPoint(const std::string& name, std::vector<std::array<Float32, 7>> records)
    {
        // A second call with the same name adds to the table already there instead of replacing
        // it. A record's index is the frame it belongs to.
        auto& table = model->GetAnimInfo()->regions[name];
        for (const auto& values : records)
        {
            // The seven values are the position x, y, z, then a rotation axis x, y, z, then the
            // angle in radians. An angle of zero gives a point without rotation.
            cVYRModelRegionPoint point;
            std::copy(values.begin(), values.end(), point.values);
            table.push_back(point);
        }
    }

    bool hasFrameInterface = true;
    // Index of the record to use; it may lie past the end of a table.
    Uint32 currentFrame = 0;
    cKWRefPtr<cTestModelResource> model{new cTestModelResource({-1, -1, -1, 1, 1, 1})};
};

// Members are destroyed in reverse order, so the set goes before the owner and the city, and the
// recording manager goes last. Keep effects declared first, since the others refer to it or to
// what it made.
class EffectAttachmentSetTest : public ::testing::Test
{
protected:
    EffectAttachmentSetTest()
    {
        // The manager is put in place before the city becomes the current one, so the set never
        // meets this city half built.
        city->effects = &effects;
        SetVYRCity(city.get());
    }
    ~EffectAttachmentSetTest() override
    {
        // Emptying the set first lets it stop and release its effects while the city and its
        // manager can still be reached.
        set.Clear();
        ClearVYRCity(city.get());
    }
    // Finds the first effect made under that name, even one already released, and null when none
    // was made.
    cFxEffect* Made(const std::string& name) const
    {
        for (const auto& effect : effects.made)
            if (effect->name == name)
                return effect.get();
        return nullptr;
    }

    cFxEffects effects;
    cKWRefPtr<cFxCity> city{new cFxCity()};
    cKWRefPtr<cFxOwner> owner{new cFxOwner()};
    cVYREffectAttachmentSet set;
};

// The tolerance is absolute. Around 103, the largest value compared here, neighbouring floats lie
// about 7.6e-6 apart, so 1e-5 leaves room for a single step.
void ExpectPoint(const Float32 (&got)[3], Float32 x, Float32 y, Float32 z)
{
    EXPECT_NEAR(got[0], x, 1e-5f);
    EXPECT_NEAR(got[1], y, 1e-5f);
    EXPECT_NEAR(got[2], z, 1e-5f);
}

} // namespace

TEST_F(EffectAttachmentSetTest, NumberedAndPlainPointsCarryTheSameEffectAndOthersNone)
{
    owner->AddPoint("fx_smoke", {{1, 2, 3, 0, 1, 0, 0}});
    owner->AddPoint("fx_2_smoke", {{4, 5, 6, 0, 1, 0, 0}});
    owner->AddPoint("wheel", {{0, 0, 0, 0, 1, 0, 0}});
    set.SetOwner(owner.get());
    EXPECT_TRUE(set.Refresh());
    // Entries are keyed by the whole point name, so two points with one effect name stay two
    // entries. The wheel point lacks the prefix and is skipped.
    EXPECT_EQ(set.GetEntryCount(), 2u);
    ASSERT_EQ(set.GetEntries().size(), 2u);
    EXPECT_EQ(set.GetEntries().at("fx_smoke").effectName, "smoke");
    EXPECT_EQ(set.GetEntries().at("fx_2_smoke").effectName, "smoke");
    EXPECT_EQ(set.FindEffect("wheel"), nullptr);
    // Two requests for the same name: each point gets an effect of its own, none is shared.
    EXPECT_EQ(effects.names, (std::vector<std::string>{"smoke", "smoke"}));
}

// After "fx_", digits are dropped only when an underscore follows them. So "fx_12_a_b" loses "12_"
// and gives "a_b", while "fx_2" has nothing after its digit and gives "2". Later underscores
// belong to the name.
TEST_F(EffectAttachmentSetTest, ADigitWithoutAFurtherUnderscoreIsTheEffectName)
{
    std::string name;
    ASSERT_TRUE(cVYREffectAttachmentSet::EffectNameOfPoint("fx_2", name));
    EXPECT_EQ(name, "2");
    ASSERT_TRUE(cVYREffectAttachmentSet::EffectNameOfPoint("fx_12_a_b", name));
    EXPECT_EQ(name, "a_b");
    ASSERT_TRUE(cVYREffectAttachmentSet::EffectNameOfPoint("fx_a_b", name));
    EXPECT_EQ(name, "a_b");
    // The prefix is matched with its case, unlike effect names, and it includes the underscore, so
    // "fx" alone fails.
    EXPECT_FALSE(cVYREffectAttachmentSet::EffectNameOfPoint("FX_smoke", name));
    EXPECT_FALSE(cVYREffectAttachmentSet::EffectNameOfPoint("fx", name));

    owner->AddPoint("fx_2", {{0, 0, 0, 0, 1, 0, 0}});
    set.SetOwner(owner.get());
    set.Refresh();
    ASSERT_NE(set.FindEffect("fx_2"), nullptr);
    EXPECT_EQ(set.GetEntries().at("fx_2").effectName, "2");
}

TEST_F(EffectAttachmentSetTest, StartNamedCreatesOnlyWhenAsked)
{
    owner->AddPoint("siren", {{0, 7, 0, 0, 1, 0, 0}});
    set.SetOwner(owner.get());
    // The model has a point of this name, but without the create flag no effect is requested and
    // the call reports false.
    EXPECT_FALSE(set.StartNamed("siren", 1, false));
    EXPECT_EQ(set.GetEntryCount(), 0u);
    EXPECT_TRUE(effects.names.empty());

    EXPECT_TRUE(set.StartNamed("siren", 1, true));
    ASSERT_EQ(set.GetEntryCount(), 1u);
    cFxEffect* siren = Made("siren");
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(set.FindEffect("siren"), siren);
    EXPECT_TRUE(siren->running);
    // The second argument reaches the effect as its start mode.
    EXPECT_EQ(siren->lastStart, 1u);
    // The model's point of that name places it.
    EXPECT_EQ(set.GetEntries().at("siren").frames, &owner->model->GetAnimInfo()->regions["siren"]);

    // Matching ignores case and does not create a second.
    EXPECT_TRUE(set.StartNamed("SIREN", 0, true));
    EXPECT_EQ(effects.made.size(), 1u);
    // The second call starts the same effect again, although it was already running.
    EXPECT_EQ(siren->starts, 2u);

    // Without a point of the name, the effect is kept without a frame table.
    set.StartNamed("horn", 0, true);
    ASSERT_NE(set.FindEffect("horn"), nullptr);
    EXPECT_EQ(set.GetEntries().at("horn").frames, nullptr);
    EXPECT_TRUE(Made("horn")->running);
}

TEST_F(EffectAttachmentSetTest, ToggleTwiceLeavesARunningEffectRunning)
{
    set.SetOwner(owner.get());
    set.StartNamed("beacon", 0, true);
    cFxEffect* beacon = Made("beacon");
    ASSERT_NE(beacon, nullptr);
    ASSERT_TRUE(beacon->running);
    // The create flag matters only when nothing matches; an existing entry is toggled either way.
    set.ToggleNamed("beacon", 0, false);
    EXPECT_FALSE(beacon->running);
    set.ToggleNamed("beacon", 0, false);
    EXPECT_TRUE(beacon->running);
    EXPECT_EQ(effects.made.size(), 1u);

    // None matched: create false does nothing, create true attaches and starts.
    set.ToggleNamed("flare", 0, false);
    EXPECT_EQ(Made("flare"), nullptr);
    set.ToggleNamed("flare", 0, true);
    ASSERT_NE(Made("flare"), nullptr);
    EXPECT_TRUE(Made("flare")->running);
}

TEST_F(EffectAttachmentSetTest, AnOwnerWithoutTheFrameInterfaceUsesRecordZero)
{
    // Two records told apart by x: frame 0 gives 1 and frame 1 gives 2.
    owner->AddPoint("fx_smoke", {{1, 0, 0, 0, 1, 0, 0}, {2, 0, 0, 0, 1, 0, 0}});
    owner->currentFrame = 1;
    set.SetOwner(owner.get());
    set.Refresh();
    set.StartAll(0);
    cFxEffect* smoke = Made("smoke");
    ASSERT_NE(smoke, nullptr);

    set.UpdateEffects();
    ExpectPoint(smoke->placed.translation, 2, 0, 0);
    EXPECT_EQ(smoke->placed.kind, 5);

    // The owner still stands at frame 1, so a result of x = 1 shows that its frame was not used.
    owner->hasFrameInterface = false;
    set.UpdateEffects();
    ExpectPoint(smoke->placed.translation, 1, 0, 0);

    // A frame past the table takes its last record.
    owner->hasFrameInterface = true;
    // Frame 9 of a table with two records is held to index 1, hence x = 2 again.
    owner->currentFrame = 9;
    set.UpdateEffects();
    ExpectPoint(smoke->placed.translation, 2, 0, 0);
}

TEST_F(EffectAttachmentSetTest, CreateEffectStopsAndReleasesTheOldEffectFirst)
{
    set.SetOwner(owner.get());
    // The arguments are the entry's key, the effect's name and the frame table, here none.
    cIVYREffect* first = set.CreateEffect("fx_a", "spark", nullptr);
    ASSERT_NE(first, nullptr);
    cFxEffect* old = Made("spark");
    // The set keeps the reference the manager handed out and adds no second one.
    EXPECT_EQ(old->refs, 1u);
    cIVYREffect* second = set.CreateEffect("fx_a", "dust", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(old->stops, 1u);
    // Replacing an effect stops it with mode 1 before its reference is given up.
    EXPECT_EQ(old->lastStop, 1u);
    EXPECT_EQ(old->refs, 0u);
    EXPECT_EQ(set.FindEffect("fx_a"), second);
    EXPECT_EQ(set.GetEntries().at("fx_a").effectName, "dust");
    EXPECT_EQ(set.GetEntryCount(), 1u);

    // An effect that cannot be made leaves no entry, even where one was.
    effects.refused.insert("nothing");
    EXPECT_EQ(set.CreateEffect("fx_a", "nothing", nullptr), nullptr);
    EXPECT_EQ(set.GetEntryCount(), 0u);
    EXPECT_EQ(set.FindEffect("fx_a"), nullptr);
    // The old effect is released although nothing could take its place.
    EXPECT_EQ(Made("dust")->refs, 0u);
}

TEST_F(EffectAttachmentSetTest, PointPlacementTurnsAndMovesWithTheOwner)
{
    // A quarter turn about y in the record, at (1, 0, 0).
    const Float32 quarter = 3.14159265f * 0.5f;
    // The axis (0, 2, 0) is not of unit length, yet the turn expected below is exactly a quarter,
    // so the length must drop out of the result.
    owner->AddPoint("fx_smoke", {{1, 0, 0, 0, 2, 0, quarter}});
    // The owner: a quarter turn about z (x to y), scale 2, at (10, 20, 30).
    owner->transform.SetIdentity();
    owner->transform.rotation[0][0] = 0;
    owner->transform.rotation[0][1] = -1;
    owner->transform.rotation[1][0] = 1;
    owner->transform.rotation[1][1] = 0;
    owner->transform.translation[0] = 10;
    owner->transform.translation[1] = 20;
    owner->transform.translation[2] = 30;
    owner->transform.scale = 2;
    owner->transform.kind = 7;
    set.SetOwner(owner.get());
    set.Refresh();
    set.StartAll(0);
    cFxEffect* smoke = Made("smoke");
    ASSERT_NE(smoke, nullptr);

    cVYRModelTransform local;
    cVYREffectAttachmentSet::LocalTransformOfRecord(
        owner->model->GetAnimInfo()->regions["fx_smoke"][0], local);
    // The quaternion of the negated angle: a quarter turn about y takes x to z.
    EXPECT_NEAR(local.rotation[2][0], 1.0f, 1e-5f);
    // An ordinary right-handed quarter turn about y would put -1 in [2][0] and +1 in [0][2]; the
    // negated angle swaps both signs.
    EXPECT_NEAR(local.rotation[0][2], -1.0f, 1e-5f);
    EXPECT_NEAR(local.rotation[1][1], 1.0f, 1e-5f);

    set.UpdateEffects();
    const cVYRModelTransform& placed = smoke->placed;
    // Translation: owner + 2 * (owner rotation * (1, 0, 0)) = (10, 22, 30).
    ExpectPoint(placed.translation, 10, 22, 30);
    EXPECT_FLOAT_EQ(placed.scale, 2.0f);
    EXPECT_EQ(placed.kind, 7);
    // Rotation = owner * local: x goes to z (local) and stays there; y goes to -x.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Entry (i, j) of the matrix product, with the owner on the left. For (0, 1) only k =
            // 1 counts: -1 * 1 = -1. The reverse order would give another matrix.
            Float32 expected = 0;
            for (int k = 0; k < 3; ++k)
                expected += owner->transform.rotation[i][k] * local.rotation[k][j];
            EXPECT_NEAR(placed.rotation[i][j], expected, 1e-5f) << i << "," << j;
        }
    EXPECT_NEAR(placed.rotation[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(placed.rotation[0][1], -1.0f, 1e-5f);

    // The local transforms leave the owner out.
    cVYREffectAttachmentSet::EffectTransforms list;
    // Hands out each effect with the transform from its record alone, so the position is (1, 0, 0)
    // and not the (10, 22, 30) of the update.
    ASSERT_TRUE(set.GetEffectTransforms(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first.get(), smoke);
    ExpectPoint(list[0].second.translation, 1, 0, 0);
}

TEST_F(EffectAttachmentSetTest, AnIdentityOwnerGivesTheLocalPlacementAndNoTableTheOwners)
{
    owner->AddPoint("fx_smoke", {{3, 4, 5, 0, 0, 0, 1.0f}});
    set.SetOwner(owner.get());
    set.Refresh();
    // Null as the frame table means there is no local placement, so this effect follows the
    // owner's own transform.
    set.CreateEffect("loose", "dust", nullptr);
    set.StartAll(0);
    set.UpdateEffects();
    // A zero axis turns nothing.
    ExpectPoint(Made("smoke")->placed.translation, 3, 4, 5);
    EXPECT_FLOAT_EQ(Made("smoke")->placed.rotation[0][0], 1.0f);
    EXPECT_EQ(Made("smoke")->placed.kind, 5);
    EXPECT_EQ(Made("dust")->placed.kind, 0);

    owner->transform.translation[0] = 100;
    owner->transform.kind = 1;
    set.UpdateEffects();
    ExpectPoint(Made("dust")->placed.translation, 100, 0, 0);
    EXPECT_EQ(Made("dust")->placed.kind, 1);
    // The owner has no rotation here, so the positions simply add up: 100 + 3 = 103 in x, with y
    // and z unchanged.
    ExpectPoint(Made("smoke")->placed.translation, 103, 4, 5);
}

TEST_F(EffectAttachmentSetTest, OnlyRunningEffectsArePlacedAndGetTheScaledVector)
{
    set.SetOwner(owner.get());
    set.CreateEffect("a", "one", nullptr);
    set.CreateEffect("b", "two", nullptr);
    // Names are matched against the effect name "one" and not against the entry's key "a".
    set.StartNamed("one", 0, false);
    const Float32 heading[3] = {0, 0, 1};
    EXPECT_TRUE(set.UpdateEffectsWithVector(nullptr, heading, 3.0f));
    EXPECT_EQ(Made("one")->placements, 1u);
    EXPECT_EQ(Made("two")->placements, 0u);
    // The vector is multiplied by the factor before it is passed on: (0, 0, 1) * 3 = (0, 0, 3).
    EXPECT_EQ(Made("one")->parameters[kVYRAttachedEffectVelocityParameter],
              (std::vector<Float32>{0, 0, 3}));
    // A component that is not a number becomes zero while the others are kept, so a factor of 2
    // gives (0, 0, 2).
    const Float32 bad[3] = {NAN, 0, 1};
    set.UpdateEffectsWithVector(nullptr, bad, 2.0f);
    EXPECT_EQ(Made("one")->parameters[kVYRAttachedEffectVelocityParameter],
              (std::vector<Float32>{0, 0, 2}));

    set.StopAll(1);
    EXPECT_FALSE(Made("one")->running);
    EXPECT_EQ(Made("one")->lastStop, 1u);
    // StopAll passes over effects that are not running; this one was never started.
    EXPECT_EQ(Made("two")->stops, 0u);
    set.StartAll(2);
    EXPECT_EQ(Made("two")->lastStart, 2u);
}

TEST_F(EffectAttachmentSetTest, RestartRemoveAndClear)
{
    set.SetOwner(owner.get());
    set.CreateEffect("a", "spark", nullptr);
    cFxEffect* old = Made("spark");
    // The effect is made anew under its stored name instead of being started again, so the manager
    // gets a second request for "spark".
    set.RestartNamed("SPARK", 1, false);
    ASSERT_EQ(effects.made.size(), 2u);
    EXPECT_EQ(old->refs, 0u);
    // Looking up "spark" by name would still find the released effect, hence the last one made.
    cFxEffect* renewed = effects.Last();
    EXPECT_EQ(set.FindEffect("a"), renewed);
    EXPECT_TRUE(renewed->running);

    // A renewal that fails leaves the entry without an effect.
    effects.refused.insert("spark");
    set.RestartNamed("spark", 1, false);
    // Unlike a failed CreateEffect, which drops its entry, a failed restart keeps the entry with a
    // null effect.
    EXPECT_EQ(set.GetEntryCount(), 1u);
    EXPECT_EQ(set.FindEffect("a"), nullptr);
    EXPECT_EQ(renewed->refs, 0u);

    set.CreateEffect("b", "dust", nullptr);
    cFxEffect* dust = Made("dust");
    // Removal goes by the entry's key, here "b", not by the effect name "dust".
    set.RemoveEffect("b");
    EXPECT_EQ(dust->lastStop, 1u);
    EXPECT_EQ(dust->refs, 0u);
    EXPECT_EQ(set.GetEntryCount(), 1u);

    set.CreateEffect("c", "ash", nullptr);
    EXPECT_TRUE(set.Clear());
    // Reads 0 after Clear, where removal left 1.
    EXPECT_EQ(Made("ash")->lastStop, 0u);
    EXPECT_EQ(Made("ash")->refs, 0u);
    // This covers the entry "a" as well, which had no effect left to release.
    EXPECT_EQ(set.GetEntryCount(), 0u);
    EXPECT_EQ(set.GetOwner(), nullptr);
}

TEST_F(EffectAttachmentSetTest, NothingHappensWithoutOwnerOrEffectsManager)
{
    // A missing owner is not a failure for Refresh or UpdateEffects; they report true and do
    // nothing. Asking for the transforms does fail.
    EXPECT_TRUE(set.Refresh());
    EXPECT_TRUE(set.UpdateEffects());
    cVYREffectAttachmentSet::EffectTransforms list;
    EXPECT_FALSE(set.GetEffectTransforms(list));
    // Without an owner, AttachEffect makes the effect without a frame table.
    ASSERT_NE(set.AttachEffect("fx_smoke", "smoke"), nullptr);
    EXPECT_EQ(set.GetEntries().at("fx_smoke").frames, nullptr);
    // An entry is there now, but without an owner the transforms are still refused.
    EXPECT_FALSE(set.GetEffectTransforms(list));

    set.SetOwner(owner.get());
    // Setting the same owner again must keep it, and not release it on the way.
    set.SetOwner(owner.get());
    EXPECT_EQ(set.GetOwner(), owner.get());

    city->effects = nullptr;
    EXPECT_EQ(set.CreateEffect("x", "y", nullptr), nullptr);
    // Even with the create flag nothing is made, because there is no manager to ask; the count
    // stays at the one effect attached above.
    set.RestartNamed("smoke", 0, true);
    EXPECT_EQ(effects.made.size(), 1u);
}
