// What the city's other subsystems ask of the vehicle and pedestrian managers.
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/managers/VYRAutomataTuning.h"
#include "automata/vehicles/VYREmergencyTuning.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/KWRect.h"

#include <gtest/gtest.h>

namespace
{

// A vehicle manager whose player-drive tool the test switches.
class cDrivingViewManager : public cVYRVehicleManager
{
public:
    bool IsDriveToolActive() const override { return driving; }
    bool driving = false;
};

// The manager stands in the city's cache for the test's length.
class cCachedManager
{
public:
    // The guard takes no reference itself, so the manager has to be declared before it and outlive
    // it.
    cCachedManager(eVYRCitySubsystem which, cIVYRAutomataManager* manager) : mWhich(which)
    {
        gVYRCachedCitySubsystems[which] = manager;
    }
    // Puts null back, not what was there before. Two guards for one slot must therefore not
    // overlap, or the inner one leaves the slot empty for the outer.
    ~cCachedManager() { gVYRCachedCitySubsystems[mWhich] = nullptr; }

private:
    eVYRCitySubsystem mWhich;
};

} // namespace

TEST(AutomataWiring, TheModelLoaderTakesTheDrivingTuningWhileThePlayerDrives)
{
    cExemplarServices services;
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284A, 0x7A4A8458, 0xB579C23);
    exemplar->SetKey(key);
    ASSERT_TRUE(services.manager->AddResourceWithKey(key, exemplar));
    ASSERT_TRUE(SetPropertyUint32Array(exemplar->GetPropertySet(), 0xB579C28, {1, 2}));
    ASSERT_TRUE(SetPropertyFloat32Array(exemplar->GetPropertySet(), 0xB579C29, {1e-12f}));

    cKWRefPtr<cDrivingViewManager> vehicles(new cDrivingViewManager());
    const cCachedManager cached(kVYRSubsystemVehicleManager, vehicles.get());
    cKWRefPtr<cVYRModelBackgroundLoader> loader(new cVYRModelBackgroundLoader());
    const struct
    {
        bool driving;
        // How far the left edge moves out: 10 - 8 = 2 without driving, 10 - 1 = 9 with it. The
        // last row repeats the first to show that the driving margin does not stick to the loader,
        // which all rows share.
        Sint32 margin;
    } cases[] = {{false, 8}, {true, 1}, {false, 8}};
    for (const auto& c : cases)
    {
        vehicles->driving = c.driving;
        // Made after the flag is switched and before the rectangle is widened, so each row is
        // measured on a request begun under its own setting.
        loader->NewRequest(0, 0, KWRect{10, 20, 30, 40}, 20, 30);
        KWRect cells{10, 20, 30, 40};
        loader->ExpandRectangle(cells, 0);
        EXPECT_EQ(cells.left, 10 - c.margin) << c.driving;
    }
}

TEST(AutomataWiring, TheTrafficMapSwitchesItsLightsOnlyWhileAManagerRuns)
{
    cKWRefPtr<cVYRVehicleManager> vehicles(new cVYRVehicleManager());
    // The cache slot is filled through the common manager interface, so a second vehicle manager
    // can take the pedestrian place.
    cKWRefPtr<cVYRVehicleManager> walkers(new cVYRVehicleManager());
    const struct
    {
        // The last two rows differ in the walkers: a suspended vehicle manager alone leaves the
        // clock still, while a running manager in the other slot is enough to move it.
        bool vehicles, walkers, vehiclesSuspended;
        bool advances;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, true},
        {true, false, true, false},   {true, true, true, true},
    };
    for (const auto& c : cases)
    {
        // Both guards end with the row and clear their slots, so no row sees the managers of the
        // one before.
        const cCachedManager a(kVYRSubsystemVehicleManager, c.vehicles ? vehicles.get() : nullptr);
        const cCachedManager b(kVYRSubsystemPedestrianManager, c.walkers ? walkers.get() : nullptr);
        // Set in every row, even when the manager is not cached, because the object is shared and
        // a suspension would otherwise carry over.
        c.vehiclesSuspended ? vehicles->SuspendUpdates() : vehicles->ResumeUpdates();
        cKWRefPtr<cVYRTrafficNetworkMap> map(new cVYRTrafficNetworkMap());
        sVYRSignalTuning tuning = map->GetSignalTuning();
        tuning.roadSignalTime = 10.0f;
        map->SetSignalTuning(tuning);
        // The tick is given in milliseconds and the clock counts seconds: 250 / 1000 = 0.25. The
        // map is new in each row, so nothing adds up between rows.
        map->OnAnimationTick(0, 250.0f);
        EXPECT_FLOAT_EQ(map->GetRoadClock().elapsed, c.advances ? 0.25f : 0.0f)
            << c.vehicles << c.walkers << c.vehiclesSuspended;
    }
}

TEST(AutomataWiring, TheVehicleManagerReadsTheEmergencyTuning)
{
    cExemplarServices services;
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    const cKWPersistResourceKey key(0x6534284A, kVYRAutomataTuningGroup,
                                    kVYRAutomataTuningInstance);
    exemplar->SetKey(key);
    ASSERT_TRUE(services.manager->AddResourceWithKey(key, exemplar));
    ASSERT_TRUE(SetPropertyUint8(exemplar->GetPropertySet(), 0x89aec88d, 7));
    // A copy, not a reference: the getter gives access to tuning that outlives this test and that
    // Init changes. The copy serves both the comparison and the restoring at the end.
    const sVYREmergencyTuning before = VYRGetEmergencyTuning();
    cKWRefPtr<cVYRVehicleManager> vehicles(new cVYRVehicleManager());
    vehicles->Init();
    EXPECT_EQ(VYRGetEmergencyTuning().maxRepathAttempts, 7);
    EXPECT_FLOAT_EQ(VYRGetEmergencyTuning().routeBlockedWaitSeconds, before.routeBlockedWaitSeconds)
        << "a missing value keeps its default";
    vehicles->Shutdown();
    // Undoes the change for tests that run later. The checks above are EXPECTs, so a mismatch
    // still lets the test reach this line.
    VYRGetEmergencyTuning() = before;
}
