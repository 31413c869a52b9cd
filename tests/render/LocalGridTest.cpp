/*
 * Checks the functions that create, place, show, hide and release the local grid overlay held in a
 * caller's slot. The fixture installs an application whose city hands out a terrain with 16-unit
 * cells and a recording effects manager. That manager gives out one shared effect, which notes
 * starts and stops and keeps its last placement, so the tests read results from it even after the
 * slot is emptied.
 */
#include "CityStartStandIns.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerDefaults.h"

#include "effects/cIVYREffectsManager.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRLocalGrid.h"
#include "util/cKWRefCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class cGridEffect : public cKWRefCountOf<cEffectDefaults>
{
public:
    cGridEffect() { mbHeap = true; }
    bool QueryInterface(Uint32, void**) override { return false; }
    void Start(Uint32) override
    {
        running = true;
        log.push_back("start");
    }
    void Stop(Uint32) override
    {
        running = false;
        log.push_back("stop");
    }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform&) override { log.push_back("transform"); }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    // Place stores the transform without a log entry, so placing the grid cannot disturb the
    // sequence of starts and stops that the tests compare.
    void Place(const cVYRModelTransform& t) override { placed = t; }

    bool running = false;
    std::vector<std::string> log;
    cVYRModelTransform placed;
};

class cGridEffects : public cKWRefCountOf<cEffectsManagerDefaults>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    void Update(Float32) override {}
    using cEffectsManagerDefaults::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        // The name is noted before the check, so refused requests count too.
        names.push_back(name);
        if (!known)
            return false;
        *out = effect;
        // The caller receives a reference of its own while the manager keeps another. The effect
        // and its log therefore outlive VYRReleaseOverlay.
        effect->AddRef();
        return true;
    }
    bool known = true;
    cKWRefPtr<cGridEffect> effect{new cGridEffect()};
    std::vector<std::string> names;
};

class cGridTerrain : public cStartTerrain
{
public:
    Float32 GetCellSize() const override { return 16.0f; }
};

class cGridCity : public cStartCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Just the effects manager is replaced; requests for other subsystems go to the base city.
        if (which == kVYRSubsystemEffectsManager)
            return effects;
        return cStartCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* effects = nullptr;
};

// An application whose city has a terrain of 16-metre cells and an effects manager.
class LocalGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city.terrain = &terrain;
        city.effects = &effects;
        app.city = &city;
        KWSetApplication(static_cast<cIVYRApp*>(&app));
    }
    // The application is a member of the fixture, so the global pointer has to be cleared before
    // it is destroyed.
    void TearDown() override { KWSetApplication(nullptr); }

    cGridTerrain terrain;
    cGridEffects effects;
    cGridCity city;
    cStartApp app;
    cKWRefPtr<cIVYREffect> slot;
};

} // namespace

TEST_F(LocalGrid, TheGridSitsJustInsideTheCellUnderThePosition)
{
    VYRAcquireLocalGridOverlay(slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ(effects.names, std::vector<std::string>{"local_grid"});
    VYRAcquireLocalGridOverlay(slot);
    EXPECT_EQ(effects.names.size(), 1u) << "a full slot is kept";
    const Float32 position[3] = {37.5f, 10.0f, -3.0f};
    VYRDrawLocalGridOverlay(slot, position);
    const cVYRModelTransform& placed = effects.effect->placed;
    // In x, 37.5 lies in cell 2, which starts at 32, and one unit inside gives 33. In z, -3 lies
    // in cell -1, which starts at -16 and gives -15; rounding towards zero would pick cell 0 and
    // give 1. The height passes through unchanged.
    EXPECT_FLOAT_EQ(placed.translation[0], 33.0f);
    EXPECT_FLOAT_EQ(placed.translation[1], 10.0f);
    EXPECT_FLOAT_EQ(placed.translation[2], -15.0f);
    EXPECT_FLOAT_EQ(placed.scale, 256.0f);
    EXPECT_EQ(placed.serial, 2);
    EXPECT_EQ(placed.kind, cVYRModelTransform::kTranslationSet | cVYRModelTransform::kScaleSet);
}

TEST_F(LocalGrid, ShowingHidingAndReleasingOnlyChangeWhatNeedsIt)
{
    VYRAcquireLocalGridOverlay(slot);
    ASSERT_TRUE(slot);
    // A reference and not a copy, so it shows entries added later. It remains valid after the
    // release because the manager still holds the effect.
    std::vector<std::string>& log = effects.effect->log;
    VYRSetOverlayVisible(slot, false);
    EXPECT_TRUE(log.empty()) << "hiding a stopped grid";
    VYRSetOverlayVisible(slot, true);
    VYRSetOverlayVisible(slot, true);
    EXPECT_EQ(log, std::vector<std::string>{"start"}) << "showing a running grid";
    VYRReleaseOverlay(slot);
    // Releasing a running grid stops it first and then empties the slot.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(slot);

    // an unknown effect leaves the slot empty, and every function does nothing
    effects.known = false;
    VYRAcquireLocalGridOverlay(slot);
    EXPECT_FALSE(slot);
    const Float32 position[3] = {1.0f, 2.0f, 3.0f};
    VYRDrawLocalGridOverlay(slot, position);
    VYRSetOverlayVisible(slot, true);
    VYRReleaseOverlay(slot);
    // The log is the same as before, so none of the calls on the empty slot reached the old
    // effect.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "stop"}));
}
