#include "effects/cVYREffectsManager.h"

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "effects/cVYRGameEffect.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A component kind that plays for a set number of updates.
class cManagedPart final : public cIVYREffectInstance
{
public:
    explicit cManagedPart(Uint32 updates) : mUpdates(updates) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        const Uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    void Start(Uint32) override { active = mUpdates > 0; }
    void Stop(Uint32 mode) override
    {
        if (mode != 0)
            active = false;
    }
    bool IsActive() const override { return active; }
    void SetTransform(const cVYREffectTransform& l, const cVYREffectTransform&) override
    {
        local = l;
    }
    void Update(Float32) override { active = --mUpdates > 0; }
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }
    Uint32 refs = 0;
    bool active = false;
    cVYREffectTransform local;

private:
    Uint32 mUpdates;
};

class cManagedKind final : public cIVYREffectDescription
{
public:
    explicit cManagedKind(Uint32 updates) : mUpdates(updates) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        const Uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    Uint32 GetKind() const override { return 99; }
    cIVYREffectInstance* CreateInstance() override
    {
        auto* part = new cManagedPart(mUpdates);
        part->AddRef();
        made.push_back(part);
        return part;
    }
    bool Read(cIKWReadStream&) override { return true; }
    bool Write(cIKWWriteStream&) const override { return true; }
    Uint32 refs = 0;
    std::vector<cManagedPart*> made;

private:
    Uint32 mUpdates;
};

class EffectsManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city = new cVYRCity();
        city->SetCitySize(8 * 16, 4 * 16);
        SetVYRCity(city);
        manager = new cVYREffectsManager();
        manager->Init();
    }
    void TearDown() override
    {
        manager->Shutdown();
        manager.Reset();
        ClearVYRCity(city);
        city.Reset();
    }
    Sint32 Describe(const char* name, Uint32 updates, const char* followUp = "")
    {
        sVYREffectDescription d;
        d.name = cPXString(name);
        d.followUp = cPXString(followUp);
        sVYREffectComponent part;
        kind = new cManagedKind(updates);
        part.description = kind.get();
        part.offset.translation[0] = 3;
        part.offset.kind = cVYREffectTransform::kTranslationSet;
        d.components.push_back(part);
        return manager->AddDescription(d);
    }
    cKWRefPtr<cVYRCity> city;
    cKWRefPtr<cVYREffectsManager> manager;
    cKWRefPtr<cManagedKind> kind;
};

TEST_F(EffectsManager, CreatesEffectsByNameWithOneInstancePerComponent)
{
    Describe("Fire_Small", 2);
    EXPECT_TRUE(manager->HasEffect("fire_small"));
    EXPECT_FALSE(manager->HasEffect("fire_large"));
    cKWRefPtr<cIVYREffect> effect;
    ASSERT_TRUE(manager->CreateEffect("FIRE_SMALL", effect.AsOutParam()));
    ASSERT_EQ(kind->made.size(), 1u);
    EXPECT_EQ(kind->made[0]->local.translation[0], 3.0f);
    cIVYREffect* missing = reinterpret_cast<cIVYREffect*>(1);
    EXPECT_FALSE(manager->CreateEffect("none", &missing));
    EXPECT_EQ(missing, nullptr);
}

TEST_F(EffectsManager, CreatesEffectsByIdAndVariant)
{
    sVYREffectDescription d;
    d.name = cPXString("crumble_small");
    d.id = 0x6a3589a0;
    d.variant = 0x110;
    manager->AddDescription(d);
    // A description without an id is found by name only.
    d.name = cPXString("anonymous");
    d.id = 0;
    d.variant = 0;
    manager->AddDescription(d);
    cKWRefPtr<cIVYREffect> effect;
    ASSERT_TRUE(manager->CreateEffect(0x6a3589a0, 0x110, effect.AsOutParam()));
    EXPECT_EQ(static_cast<cVYREffect*>(effect.get())->GetName(), cPXString("crumble_small"));
    cIVYREffect* missing = reinterpret_cast<cIVYREffect*>(1);
    EXPECT_FALSE(manager->CreateEffect(0x6a3589a0, 0x111, &missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(manager->CreateEffect(0, 0, &missing));
    EXPECT_FALSE(manager->CreateEffect(0x6a3589a0, 0x110, nullptr));
    EXPECT_FALSE(manager->CreateEffect("crumble_small", nullptr));
}

TEST_F(EffectsManager, UpdatesStartedEffectsUntilTheyFinishThenPlaysTheFollowUp)
{
    Describe("after", 5);
    cKWRefPtr<cManagedKind> afterKind = kind;
    Describe("first", 2, "after");
    cKWRefPtr<cIVYREffect> effect;
    ASSERT_TRUE(manager->CreateEffect("first", effect.AsOutParam()));
    effect->Start(0);
    manager->Update(0.1f);
    EXPECT_TRUE(effect->IsRunning());
    manager->Update(0.1f);
    EXPECT_FALSE(effect->IsRunning());
    // The follow-up plays from where the first one stopped.
    ASSERT_EQ(afterKind->made.size(), 1u);
    EXPECT_TRUE(afterKind->made[0]->IsActive());
    // Once nobody holds an effect it goes back into the pool and is made again from there.
    effect.Reset();
    manager->Update(0.1f);
    EXPECT_EQ(manager->GetPoolCount(), 1u);
    ASSERT_TRUE(manager->CreateEffect("first", effect.AsOutParam()));
    EXPECT_EQ(manager->GetPoolCount(), 0u);
}

TEST_F(EffectsManager, AnswersTheMapSetSizedToTheCity)
{
    cKWRefPtr<cIVYREffectMapSet> maps;
    ASSERT_TRUE(manager->QueryInterface(kVYREffectMapSetIID, maps.AsPPVoid()));
    EXPECT_EQ(manager->GetMaps().GetCellsX(), 8u);
    EXPECT_EQ(manager->GetMaps().GetCellsZ(), 4u);
    maps->AddToMap(8, 7, 3, 9, 9, 2.0f, 0);
    EXPECT_EQ(manager->GetMaps().GetValue(8, 7, 3), 2.0f);
}

} // namespace
