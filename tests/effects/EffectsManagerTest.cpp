/*
 * Runs cVYREffectsManager against a small city, first with a hand-made component kind and then
 * with text descriptions written to a temporary folder. The fixture sets up the city before the
 * manager and takes them down in reverse. Describe registers an effect whose single component
 * counts down a given number of updates, so a test knows which Update ends it. The tests follow
 * effects from lookup by name or id, through Start and Update, to the follow-up, the pool and the
 * values they put in the city maps.
 */
#include "effects/cVYREffectsManager.h"

#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "effects/cVYRGameEffect.h"
#include "tests/city/FakeSimulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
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
        // The count is copied out first, because refs no longer exists once the object has deleted
        // itself.
        const Uint32 left = --refs;
        if (left == 0)
            delete this;
        return left;
    }
    // With zero updates the part stays inactive after Start. The count is not refilled here, so a
    // second Start carries on with whatever is left of it.
    void Start(Uint32) override { active = mUpdates > 0; }
    // Mode 0 leaves the part playing until its updates run out; any other mode ends it at once.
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
    // With two updates, the first call leaves 1 and the part stays active; the second leaves 0 and
    // ends it.
    void Update(Float32) override { active = --mUpdates > 0; }
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }
    // Starts at zero, so whoever creates the object has to take the first reference.
    Uint32 refs = 0;
    bool active = false;
    cVYREffectTransform local;

private:
    Uint32 mUpdates;
};

// Makes cManagedPart instances that share one update count and remembers each of them, so a test
// can look inside the effect the manager built.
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
        // The caller receives the part with one reference already counted for it.
        part->AddRef();
        made.push_back(part);
        return part;
    }
    bool Read(cIKWReadStream&) override { return true; }
    bool Write(cIKWWriteStream&) const override { return true; }
    Uint32 refs = 0;
    // Plain pointers that hold no reference: a part may be looked at just as long as something
    // else, such as its effect, keeps it alive.
    std::vector<cManagedPart*> made;

private:
    Uint32 mUpdates;
};

class EffectsManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The city is registered before the manager starts. At 16 units a cell it measures 8 by 4
        // cells, which the map set test expects to find again.
        city = new cVYRCity();
        city->SetCitySize(8 * 16, 4 * 16);
        SetVYRCity(city);
        manager = new cVYREffectsManager();
        manager->Init();
    }
    // Effects held in a test's local variables are released before this runs, since the test body
    // has returned by then. The manager goes before the city it was started with.
    void TearDown() override
    {
        manager->Shutdown();
        manager.Reset();
        ClearVYRCity(city);
        city.Reset();
    }
    // Registers an effect with one counting component, moved 3 along the first axis. Each call
    // replaces kind, so a test that describes two effects must keep the first kind itself.
    Sint32 Describe(const char* name, Uint32 updates, const char* followUp = "")
    {
        sVYREffectDescription d;
        d.name = cPXString(name);
        d.followUp = cPXString(followUp);
        sVYREffectComponent part;
        kind = new cManagedKind(updates);
        part.description = kind.get();
        part.offset.translation[0] = 3;
        // Marks the transform as carrying a translation, to go with the value set just above.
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
    // Starts as a non-null dummy, so the null check below proves that the failed call wrote to it.
    // The pointer is never followed.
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
    // The id matches but the variant differs by one, which is enough to find nothing.
    EXPECT_FALSE(manager->CreateEffect(0x6a3589a0, 0x111, &missing));
    EXPECT_EQ(missing, nullptr);
    // The anonymous description has exactly this id and variant, yet an id of zero does not count
    // as a match.
    EXPECT_FALSE(manager->CreateEffect(0, 0, &missing));
    // Both of these descriptions exist, so the refusal comes from the null out pointer alone.
    EXPECT_FALSE(manager->CreateEffect(0x6a3589a0, 0x110, nullptr));
    EXPECT_FALSE(manager->CreateEffect("crumble_small", nullptr));
}

TEST_F(EffectsManager, UpdatesStartedEffectsUntilTheyFinishThenPlaysTheFollowUp)
{
    Describe("after", 5);
    // The next Describe overwrites kind, and the follow-up's instances are checked through this
    // one.
    cKWRefPtr<cManagedKind> afterKind = kind;
    Describe("first", 2, "after");
    cKWRefPtr<cIVYREffect> effect;
    ASSERT_TRUE(manager->CreateEffect("first", effect.AsOutParam()));
    // The component has two updates: the effect still runs after the first and has finished after
    // the second, which is also when the follow-up is made.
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
    // Dropping the last outside reference is followed by an update before the pool is counted. The
    // follow-up has five updates and is still playing, so the count is 1 and not 2.
    manager->Update(0.1f);
    EXPECT_EQ(manager->GetPoolCount(), 1u);
    ASSERT_TRUE(manager->CreateEffect("first", effect.AsOutParam()));
    EXPECT_EQ(manager->GetPoolCount(), 0u);
}

// A data folder with the effects files the test writes into it; gone with the fixture.
class EffectsData
{
public:
    // The process id in the name keeps test processes that run at the same time apart. Within one
    // process the path is the same each time, so two of these objects must not be alive together.
    EffectsData()
        : mRoot(std::filesystem::temp_directory_path() /
                ("vh_effects_data_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mRoot / "Effects");
    }
    ~EffectsData() { std::filesystem::remove_all(mRoot); }
    void Write(const char* name, const char* text) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything loads it. Writing the same name again replaces the file.
        std::ofstream(mRoot / "Effects" / name) << text;
    }
    // Answers the root and not its Effects subfolder, which the manager finds by itself.
    cPXString Folder() const { return cPXString(mRoot.string()); }

private:
    std::filesystem::path mRoot;
};

TEST_F(EffectsManager, ReadsTheDataFolderDescriptionsAndPlaysAnEffectByName)
{
    EffectsData data;
    // The sequence that only waits keeps each effect playing while its map share holds.
    data.Write("main.fx", "sequence Linger\n  wait 5\nend\n"
                          "include scorch.fx\n"
                          "effect Smoulder\n  gameEffect -blob 3 5 0 0\n"
                          "  sequenceEffect linger\nend\n");
    data.Write("scorch.fx", "effect Scorch\n  gameEffect -blob 2 12 0 2\n"
                            "  sequenceEffect linger\nend\n");
    // The configuration file is read after the main one, and a name given again wins.
    data.Write("config.fx", "effect smoulder\n  gameEffect -blob 4 7 0 0\n"
                            "  sequenceEffect linger\nend\n");
    ASSERT_TRUE(manager->LoadDescriptions(data.Folder()));
    ASSERT_TRUE(manager->HasEffect("scorch"));

    cFakeSimulator simulator;
    // The simulator lives on this function's stack, so both slots have to be emptied again before
    // the test ends.
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = &simulator;
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = manager.get();
    cKWRefPtr<cIVYREffect> scorch;
    cKWRefPtr<cIVYREffect> smoulder;
    ASSERT_TRUE(manager->CreateEffect("Scorch", scorch.AsOutParam()));
    ASSERT_TRUE(manager->CreateEffect("smoulder", smoulder.AsOutParam()));
    cVYRModelTransform at;
    // The middle of cell (2, 1): 2 * 16 + 8 = 40 along x and 1 * 16 + 8 = 24 along z.
    at.translation[0] = 2 * 16 + 8;
    at.translation[2] = 1 * 16 + 8;
    at.kind = cVYRModelTransform::kTranslationSet;
    scorch->Place(at);
    smoulder->Place(at);
    scorch->Start(0);
    smoulder->Start(0);
    manager->Update(0.1f);
    EXPECT_TRUE(scorch->IsRunning());
    // Scorch adds 12 to map 2 at its own cell, and the share falls to 8 one cell further along x.
    EXPECT_FLOAT_EQ(manager->GetMaps().GetValue(2, 2, 1), 12.0f);
    EXPECT_FLOAT_EQ(manager->GetMaps().GetValue(2, 3, 1), 8.0f);
    // Map 3 belongs to the main file's smoulder. It stays at zero while map 4 holds 7, so the
    // configuration file's version replaced the first one and was not added to it.
    EXPECT_FLOAT_EQ(manager->GetMaps().GetValue(3, 2, 1), 0.0f);
    EXPECT_FLOAT_EQ(manager->GetMaps().GetValue(4, 2, 1), 7.0f);
    scorch->Stop(0);
    smoulder->Stop(0);
    // Stopping the effect takes its share of the map back.
    EXPECT_FLOAT_EQ(manager->GetMaps().GetValue(2, 2, 1), 0.0f);
    gVYRCachedCitySubsystems[kVYRSubsystemSimulator] = nullptr;
    gVYRCachedCitySubsystems[kVYRSubsystemEffectsManager] = nullptr;
}

TEST_F(EffectsManager, MissingOrBrokenDescriptionsLeaveTheEffectsEmpty)
{
    EffectsData data;
    // Neither file: nothing to read, and a second look is as quiet as the first was loud.
    EXPECT_FALSE(manager->LoadDescriptions(data.Folder()));
    EXPECT_FALSE(manager->LoadDescriptions(data.Folder()));
    EXPECT_FALSE(manager->HasEffect("scorch"));
    // Only the configuration file is there: it is read alone.
    data.Write("config.fx", "effect Scorch\n  gameEffect -blob 2 12 0 2\nend\n");
    EXPECT_TRUE(manager->LoadDescriptions(data.Folder()));
    EXPECT_TRUE(manager->HasEffect("scorch"));
    // A line that does not read fails the load and keeps no half-read effect.
    data.Write("main.fx", "effect Broken\n  gameEffect -blob 9 1 1\nend\n");
    EXPECT_FALSE(manager->LoadDescriptions(data.Folder()));
    EXPECT_FALSE(manager->HasEffect("broken"));
}

TEST_F(EffectsManager, AnswersTheMapSetSizedToTheCity)
{
    cKWRefPtr<cIVYREffectMapSet> maps;
    ASSERT_TRUE(manager->QueryInterface(kVYREffectMapSetIID, maps.AsPPVoid()));
    EXPECT_EQ(manager->GetMaps().GetCellsX(), 8u);
    EXPECT_EQ(manager->GetMaps().GetCellsZ(), 4u);
    // The area starts at the city's last cell, (7, 3), and reaches past the 8 by 4 grid. The cell
    // inside still gets its 2, and the value written through the interface is read back through
    // the manager's own maps.
    maps->AddToMap(8, 7, 3, 9, 9, 2.0f, 0);
    EXPECT_EQ(manager->GetMaps().GetValue(8, 7, 3), 2.0f);
}

} // namespace
