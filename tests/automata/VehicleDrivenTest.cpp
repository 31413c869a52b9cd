/*
 * Exercises the vehicle while the player drives it: throttle, steering, contacts, damage,
 * disasters, open ground and the walls met there. The test car replaces the lookups for drive
 * table, cells and contacts, so a rule can be tried alone, and a fixture lays out a street of four
 * pieces for it. Tests push the controlled state and write pedals and values straight into its
 * record, then call UpdateDriven for a whole tick or one of the smaller functions. Speeds are in
 * units per ms, and a control counts as held while its mOnTime is not negative.
 */
#include "tests/effects/DisasterLayerDefaults.h"
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupantManager.h"
#include "effects/cIVYRDisasterLayer.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/VehicleKindsStandIns.h"
#include "tests/effects/DisasterManagerDefaults.h"
#include "tests/simulation/EffectsStandIn.h"

#include "effects/cIVYRDisasterLayer.h"
#include "tests/city/StandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace
{

constexpr Float32 kPlayerPi = 3.14159265f;
// A ground-level highway piece: on the surface networks and a piece the road test stands on.
constexpr Uint32 kPlayerStreet = 1u << kVYRNetworkHighway;

// A road vehicle whose drive table, blocked cells and contacts the test gives.
class cPlayerCar : public cVYRVehicle
{
public:
    cVYRGroundAutomataManager* GetManager() const override { return manager; }
    void Place(Float32 x, Float32 z, const Float32 (&heading)[3])
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
        std::copy(heading, heading + 3, mDirection);
    }
    void SetLength(Float32 length) { mRadius = length; }
    void SetRampSpeed(Float32 v) { mSpeed = cVYRFader{v, v, 0.0f, 0.0f}; }
    void SetMeasured(Float32 v) { mMeasuredSpeed = v; }
    // A body of the length and width centred on its position.
    void SetBody(Float32 length, Float32 width)
    {
        // The box is computed from the position at this moment and does not follow it, so Place
        // has to be called first. It reaches length / 2 along x and width / 2 along z, whatever
        // the heading.
        const Float32 half[3] = {length * 0.5f, 1.0f, width * 0.5f};
        for (int i = 0; i < 3; ++i)
        {
            mBoundsMin[i] = mPosition[i] - half[i];
            mBoundsMax[i] = mPosition[i] + half[i];
        }
    }
    bool OnCollision(cIVYRAutomaton* other, Uint32) override
    {
        hitBy.push_back(other);
        return true;
    }
    bool TestRealContacts(Float32 (&push)[3], Float32& ratio)
    {
        return cVYRVehicle::TestVehicleContacts(push, ratio);
    }
    // Puts the unset marker into the path point, so the next move derives the front from position
    // and heading instead of going on from a former place.
    void UnsetPathPoint() { std::copy(kUnsetPoint, kUnsetPoint + 3, mPathPoint); }
    cVYRAutomatonControlledState* Drive() const
    {
        return static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    }
    const cVYRPlayerDriveParams* _FindDriveTable() const override
    {
        return hasTable ? &table : nullptr;
    }
    // By default just the listed cells block and the world coordinates are ignored; with cityCells
    // set the vehicle's own rule decides.
    bool _IsCellFreeForDriving(Sint32 x, Sint32 z, Float32 wx, Float32 wz) const override
    {
        if (cityCells)
            return cVYRVehicle::_IsCellFreeForDriving(x, z, wx, wz);
        return !blocked.count({x, z});
    }
    bool IsCellFree(Sint32 x, Sint32 z, Float32 wx, Float32 wz) const
    {
        return _IsCellFreeForDriving(x, z, wx, wz);
    }
    bool TestVehicleContacts(Float32 (&push)[3], Float32& ratio) override
    {
        // UpdateDriven asks once per sub-step, so this count doubles as the number of sub-steps
        // run.
        ++contactTests;
        if (!contact)
            return false;
        std::copy(contactPush, contactPush + 3, push);
        ratio = contactRatio;
        return true;
    }

    cVYRGroundAutomataManager* manager = nullptr;
    bool hasTable = true;
    cVYRPlayerDriveParams table;
    std::set<std::pair<Sint32, Sint32>> blocked;
    // The city's own cell test instead of the blocked set.
    bool cityCells = false;
    std::vector<cIVYRAutomaton*> hitBy;
    int contactTests = 0;
    bool contact = false;
    Float32 contactPush[3] = {};
    Float32 contactRatio = 1.0f;
};

// The two pedal rates are divided by 1000, while decay and turning are given per second: a decay
// of 0.01 takes 0.001 off in a 100 ms tick. The exit threshold of 10.0 lies above the steering
// limits, so a test that wants an exit has to lower it.
cVYRPlayerDriveParams PlayerTable()
{
    cVYRPlayerDriveParams t;
    t.MaxSpeed = 0.05f;
    t.MinSpeed = -0.01f;
    t.AccelPerSecond = 0.02f / 1000.0f;
    t.DecelPerSecond = 0.04f / 1000.0f;
    t.OffRoadSpeedModifier = 0.5f;
    t.DecaySpeedPerSec = 0.01f;
    t.MaxTurnAngle = 0.6f;
    t.OffRoadTurnAngleMin = 1.0f;
    t.OffRoadTurnAngleMax = 0.2f;
    t.TurnPerSec = 4.0f;
    t.RestoreTurnPerSec = 2.0f;
    t.TurnAngleThreshhold = 10.0f;
    t.GripPercentage = 0.5f;
    t.RelativeDensity = 1.0f;
    t.HitPoints = 100.0f;
    return t;
}

// A street along +x on the cells (1, 1) to (4, 1), one lane at z 24; the car drives on it.
class cVehicleDrivenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundCity(*city, map);
        // Piece i spans x 16 (i + 1) to 16 (i + 2), so the last lane ends at x 80. Neighbouring
        // lanes share an end point, where the car passes from one to the next.
        for (size_t i = 0; i < 4; ++i)
        {
            const Float32 x = 16.0f * static_cast<Float32>(i + 1);
            street[i].Path(PathKey(kGroundCar, 0, 2), {{x, 0, 24}, {x + 16, 0, 24}});
            map.Add(street[i]);
        }
        car->manager = manager.get();
        car->SetLength(4.0f);
        car->table = PlayerTable();
        car->AddListener(&events);
    }
    void TearDown() override
    {
        // The path is dropped while the pieces still exist, and the listener is removed because
        // events is declared after the car and is therefore destroyed before it.
        car->SetPath(nullptr, 0, nullptr, false);
        car->RemoveListener(&events);
        manager->RemoveAllAutomata();
        ClearVYRCity(city);
    }
    // On the street's first lane, then taken over by the player.
    cVYRAutomatonControlledState& DriveOnStreet()
    {
        car->SetPath(&street[0], PathKey(kGroundCar, 0, 2), nullptr, false);
        return Take();
    }
    cVYRAutomatonControlledState& Take()
    {
        EXPECT_TRUE(car->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        return *car->Drive();
    }
    // Picks the values of one event kind in the order they were recorded. The tests read kind 10
    // for the road, where 0 means back on it, and kind 11 for a wreck.
    std::vector<Uint32> EventValues(Uint32 kind) const
    {
        std::vector<Uint32> values;
        for (const auto& [who, k, value] : events.events)
            if (k == kind)
                values.push_back(value);
        return values;
    }

    cGroundMap map;
    cGroundPiece street[4] = {
        {1, 1, kPlayerStreet}, {2, 1, kPlayerStreet}, {3, 1, kPlayerStreet}, {4, 1, kPlayerStreet}};
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
    cKWRefPtr<cVYRGroundAutomataManager> manager{new cVYRGroundAutomataManager()};
    cKWRefPtr<cPlayerCar> car{new cPlayerCar()};
    cAutomataEventRecorder events;
};

} // namespace

TEST_F(cVehicleDrivenTest, TheDriveRecordGetsTheThrottleRangeOfTheTable)
{
    EXPECT_FLOAT_EQ(Take().mThrottle[2], 0.05f);
    EXPECT_FLOAT_EQ(car->Drive()->mThrottle[1], 0.0f);
    // The range is taken from the table when the state is pushed, so the record has to be popped
    // and made anew before a change in the table shows.
    car->PopState();
    car->hasTable = false;
    EXPECT_FLOAT_EQ(Take().mThrottle[2], 1.0f) << "without a table";
    EXPECT_FALSE(car->UpdateDriven(10.0f)) << "nothing to drive by";
}

TEST_F(cVehicleDrivenTest, ATickIsCutIntoSubStepsOfAtMostThirtyThreeMilliseconds)
{
    // The number of steps is the elapsed time divided by 33, rounded up: 33 ms fit into one, 34 ms
    // need two, and 0 ms run none. UpdateDriven still returns true in that last case.
    const struct
    {
        Float32 elapsedMs;
        int steps;
    } cases[] = {{10.0f, 1}, {50.0f, 2}, {0.0f, 0}, {33.0f, 1}, {34.0f, 2}};
    cVYRAutomatonControlledState& record = DriveOnStreet();
    for (const auto& c : cases)
    {
        car->contactTests = 0;
        record.mThrottle[0] = 0.01f;
        record.mControls[0].mOnTime = 0.0f;
        EXPECT_TRUE(car->UpdateDriven(c.elapsedMs));
        EXPECT_EQ(car->contactTests, c.steps) << c.elapsedMs << " ms";
    }
}

TEST_F(cVehicleDrivenTest, ReleasedPedalsDecayTheSpeedToZeroAndNoFurther)
{
    cVYRAutomatonControlledState& record = Take();
    const cVYRPlayerDriveParams table = car->table;
    record.mControls[4].mOnTime = -1.0f;
    record.mThrottle[0] = 0.02f;
    const struct
    {
        int ticks;
        Float32 speed;
    } checks[] = {{10, 0.01f}, {10, 0.0f}, {5, 0.0f}};
    // A tick takes off 0.01 x 0.1 s = 0.001. Ten ticks bring 0.02 to 0.01, ten more to 0, and the
    // last five must leave it there. The separate check for >= 0 catches a tiny negative speed
    // that the tolerance would let through.
    for (const auto& check : checks)
    {
        for (int i = 0; i < check.ticks; ++i)
            car->UpdateDrivenSpeed(record, table, false, true, 100.0f);
        EXPECT_NEAR(record.mThrottle[0], check.speed, 1e-6f);
        EXPECT_GE(record.mThrottle[0], 0.0f);
        EXPECT_NEAR(car->GetSpeed(), check.speed, 1e-6f) << "the ramp takes it at once";
    }
}

TEST_F(cVehicleDrivenTest, PedalsSetTheCommandAndTheSpeedStaysInItsRange)
{
    cVYRAutomatonControlledState& record = Take();
    const cVYRPlayerDriveParams table = car->table;
    // The command is a rate times the elapsed seconds. Forward while moving gives 0.02 / 1000 x
    // 0.1 = 0.000002; from a standstill the braking rate is used, which gives twice that. For the
    // back pedal the sign of the ramp speed decides between braking and accelerating in reverse.
    const struct
    {
        const char* what;
        Float32 ramp;
        bool forward;
        bool back;
        Float32 command;
    } cases[] = {
        {"forward while moving on accelerates", 0.01f, true, false, 0.02f / 1000.0f * 0.1f},
        {"forward from standing uses the other rate", 0.0f, true, false, 0.04f / 1000.0f * 0.1f},
        {"back while moving on brakes", 0.01f, false, true, -0.04f / 1000.0f * 0.1f},
        {"back while reversing accelerates", -0.01f, false, true, -0.02f / 1000.0f * 0.1f},
        {"no pedal gives no command", 0.01f, false, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        car->SetRampSpeed(c.ramp);
        record.mControls[0].mOnTime = c.forward ? 5.0f : -1.0f;
        record.mControls[1].mOnTime = c.back ? 5.0f : -1.0f;
        car->ProcessDriveInput(record, 100.0f);
        EXPECT_FLOAT_EQ(record.mExtra, c.command) << c.what;
    }
    // 0.049 + 0.01 would be 0.059, so the first call is held at 0.05 and the second, with the
    // on-road argument false, at 0.05 x 0.5 = 0.025. The speed is set again between them because
    // the call writes it back.
    record.mThrottle[0] = 0.049f;
    record.mExtra = 0.01f;
    record.mControls[0].mOnTime = 5.0f;
    EXPECT_FLOAT_EQ(car->UpdateDrivenSpeed(record, table, false, true, 100.0f), 0.05f);
    record.mThrottle[0] = 0.049f;
    EXPECT_FLOAT_EQ(car->UpdateDrivenSpeed(record, table, false, false, 100.0f), 0.025f)
        << "off the road the top speed is scaled";
    record.mThrottle[0] = 0.0f;
    record.mExtra = -0.01f;
    EXPECT_FLOAT_EQ(car->UpdateDrivenSpeed(record, table, false, true, 100.0f), 0.0f)
        << "no reverse on a road";
    // Off the road and reversing, the speed may go below zero: the command of -0.01 is held at
    // -0.01 x 0.5 = -0.005, where the same command on the road ended at 0.
    record.mOffRoad = 1;
    record.mThrottle[0] = 0.0f;
    EXPECT_FLOAT_EQ(car->UpdateDrivenSpeed(record, table, true, false, 100.0f), -0.005f)
        << "off the road, reversing down to the scaled minimum";
}

TEST_F(cVehicleDrivenTest, SteeringStaysWithinItsLimitOnAndOffTheRoad)
{
    cVYRAutomatonControlledState& record = Take();
    const struct
    {
        const char* what;
        bool offRoad;
        Uint32 key;
        Float32 limit;
    } cases[] = {
        {"on the road, positive", false, 2, kPlayerPi / 2.0f},
        {"on the road, negative", false, 3, -kPlayerPi / 2.0f},
        {"off the road, positive", true, 2, 0.6f},
        {"off the road, negative", true, 3, -0.6f},
    };
    for (const auto& c : cases)
    {
        car->SetFlag(kVYRGroundFlagIgnorePaths, c.offRoad);
        record.mSteeringAngle = 0.0f;
        for (Uint32 key : {2u, 3u})
            record.mControls[key].mOnTime = key == c.key ? 0.0f : -1.0f;
        // Twenty ticks of 100 ms are long enough to meet the limit and be held there. The same
        // time with both keys released must bring the angle to 0 and not past it.
        for (int i = 0; i < 20; ++i)
            car->ProcessDriveInput(record, 100.0f);
        EXPECT_FLOAT_EQ(record.mSteeringAngle, c.limit) << c.what;
        record.mControls[c.key].mOnTime = -1.0f;
        for (int i = 0; i < 20; ++i)
            car->ProcessDriveInput(record, 100.0f);
        EXPECT_FLOAT_EQ(record.mSteeringAngle, 0.0f) << c.what << ": back to straight";
    }
    // Off the road the turn rate falls from the first value to the second with the speed.
    car->SetFlag(kVYRGroundFlagIgnorePaths, true);
    // 0.025 is half of MaxSpeed, so the rate lies halfway between 1.0 and 0.2 at 0.6 per second,
    // and a 100 ms tick turns by 0.06.
    car->SetMeasured(0.025f);
    record.mSteeringAngle = 0.0f;
    record.mControls[2].mOnTime = 0.0f;
    car->ProcessDriveInput(record, 100.0f);
    EXPECT_FLOAT_EQ(record.mSteeringAngle, 0.06f);
}

TEST_F(cVehicleDrivenTest, ContactsDamageAndSlowTheVehicle)
{
    // The expected damage agrees with (|push| - 0.01) x 2000, cut off at 0: 0.02 gives 20, 0.015
    // gives 10 and 0.005 none. Ratio over density multiplies it when large: 6.0 / 1 turns 10 into
    // 60, while 6.0 / 2 leaves it at 10. The speed loses push x ratio and stops at 0, as in 0.02 -
    // 0.005 x 1.5 = 0.0125.
    const struct
    {
        const char* what;
        Float32 push;
        Float32 ratio;
        Float32 density;
        Uint32 damage;
        Float32 speed;
    } cases[] = {
        {"a light touch only slows", -0.005f, 1.5f, 1.0f, 0, 0.02f - 0.0075f},
        {"a push damages", -0.02f, 1.0f, 1.0f, 20, 0.0f},
        {"a much larger vehicle multiplies", -0.015f, 6.0f, 1.0f, 60, 0.0f},
        {"a large but dense one does not", -0.015f, 6.0f, 2.0f, 10, 0.0f},
        {"density 0 counts as equal", -0.015f, 1.0f, 0.0f, 10, 0.005f},
        {"a push from behind never speeds up", 0.03f, 1.0f, 1.0f, 40, 0.02f},
    };
    cVYRAutomatonControlledState& record = Take();
    const Float32 ahead[3] = {1, 0, 0};
    car->Place(40, 24, ahead);
    for (const auto& c : cases)
    {
        cVYRPlayerDriveParams table = car->table;
        table.RelativeDensity = c.density;
        table.HitPoints = 1000.0f;
        record.mDamage = 0;
        record.mExtra = 0.001f;
        car->SetRampSpeed(0.02f);
        const Float32 push[3] = {c.push, 0.0f, 0.0f};
        car->ContactResponse(push, c.ratio, record, table);
        EXPECT_EQ(record.mDamage, c.damage) << c.what;
        EXPECT_NEAR(car->GetSpeed(), c.speed, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(record.mThrottle[0], car->GetSpeed()) << c.what;
        // The command of 0.001 survives a contact that leaves some speed and is cleared when the
        // car has come to a stop.
        EXPECT_EQ(record.mExtra == 0.0f, c.speed == 0.0f) << c.what << ": command at a stop";
    }
    // Only 5 below the largest value, so the damage of this push would wrap round to a smaller
    // number if it were simply added.
    record.mDamage = std::numeric_limits<Uint32>::max() - 5;
    const Float32 hard[3] = {-1000.0f, 0.0f, 0.0f};
    car->ContactResponse(hard, 1.0f, record, car->table);
    EXPECT_EQ(record.mDamage, std::numeric_limits<Uint32>::max()) << "saturates";
}

TEST_F(cVehicleDrivenTest, DamageFromHalfTheHitPointsOnInjuresAndFromAllWrecks)
{
    const struct
    {
        Uint32 damage;
        bool wreck;
    } cases[] = {{49, false}, {50, false}, {99, false}, {100, true}};
    cVYRAutomatonControlledState& record = Take();
    // Without the effects manager the damage still counts.
    record.mDamage = 50;
    car->ShowDamage(record, car->table);
    EXPECT_FALSE(record.mDamageEffect);
    cKindsEffects effects;
    city->effects = &effects;
    const Float32 heading[3] = {0, 0, 1};
    car->Place(40, 24, heading);
    for (const auto& c : cases)
    {
        // Names, events and the wreck flag are cleared so that a case sees just what its own
        // damage sets off: nothing below 50, the injured effect from half of the 100 hit points,
        // and the crash effect with event 11 at 100.
        events.events.clear();
        effects.names.clear();
        car->SetFlag(0x08000000, false);
        record.mDamage = c.damage;
        car->ShowDamage(record, car->table);
        EXPECT_EQ(car->TestFlag(0x08000000), c.wreck) << c.damage;
        EXPECT_EQ(EventValues(11), c.wreck ? std::vector<Uint32>{1} : std::vector<Uint32>{})
            << c.damage;
        std::vector<std::string> shown;
        if (c.damage >= 50)
            shown.push_back(c.wreck ? "uflyaway_crash" : "uflyaway_injured");
        EXPECT_EQ(effects.names, shown) << c.damage;
    }
    // The last one is kept, running at the vehicle and turned along its heading.
    EXPECT_EQ(record.mDamageEffect.get(), &effects.effect);
    EXPECT_TRUE(effects.effect.running);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[0], 40.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[2], 24.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.rotation[2][2], 1.0f);
    // The record refers to the effect inside the local effects object, so both it and the city's
    // pointer have to be let go before that object ends.
    record.mDamageEffect.Reset();
    city->effects = nullptr;
    // Beyond the hit points the wreck stands still.
    record.mDamage = 101;
    // Pedal and speed are both set to drive, so it is the damage that has to keep the position
    // unchanged. The contact count of 0 shows that no sub-step was run.
    record.mControls[0].mOnTime = 0.0f;
    car->SetRampSpeed(0.02f);
    Float32 before[3];
    car->GetPosition(before);
    EXPECT_TRUE(car->UpdateDriven(100.0f));
    Float32 after[3];
    car->GetPosition(after);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(car->contactTests, 0);
}

namespace
{

// A disaster whose intensity is the test's at one cell and 0 elsewhere.
class cCellDisaster final : public cDisasterManagerDefaults, public cIVYRDisasterCellIntensity
{
public:
    // Answers for one interface. The cast matters because the object has two bases: the caller
    // gets a void pointer back and needs the address of the cell intensity part.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRDisasterCellIntensityIID)
            return false;
        *out = static_cast<cIVYRDisasterCellIntensity*>(this);
        return true;
    }
    // The object lives as a plain member of the layer below, so counting does nothing and Release
    // never deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool StartDisasterAt(Sint32, Sint32) override { return false; }
    Float32 GetIntensityAt(Sint32 x, Sint32 z) override
    {
        return x == cellX && z == cellZ ? intensity : 0.0f;
    }
    // With cells of 16 units, (2, 1) covers x 32 to 48 and z 16 to 32: a car at x 40, z 24 stands
    // in it, one at x 56 is a cell further on.
    Sint32 cellX = 2;
    Sint32 cellZ = 1;
    Float32 intensity = 0.0f;
};

class cDamagingDisasters final : public cStandIn<cDisasterLayerDefaults>
{
public:
    cIVYRDisasterManager* GetDisasterManager(Uint32 kind) override
    {
        return kind == kVYRDisasterKindCellIntensity ? &disaster : nullptr;
    }
    bool IsDisasterInProgress() const override { return active; }
    cCellDisaster disaster;
    bool active = true;
};

} // namespace

TEST_F(cVehicleDrivenTest, ADisasterAtTheVehiclesCellDamagesItByThreeTimesItsIntensity)
{
    cDamagingDisasters disasters;
    city->disasters = &disasters;
    const Float32 heading[3] = {1, 0, 0};
    // Three times the intensity is cut to a whole number, so 2.5 gives 7 and 0.2 gives 0; a
    // negative intensity repairs nothing. With 1e30 the sum stops at the largest value, which is
    // why the expected gain is that value less the 10 already there.
    const struct
    {
        bool active;
        Float32 x;
        Float32 intensity;
        Uint32 damage;
    } cases[] = {
        {true, 40, 2.5f, 7},      {true, 40, 0.2f, 0},   {true, 40, -4.0f, 0},
        {true, 56, 9.0f, 0},      {false, 40, 9.0f, 0},  {true, 40, 1e30f, 0xffffffffu - 10},
    };
    for (const auto& c : cases)
    {
        cVYRAutomatonControlledState& record = Take();
        car->Place(c.x, 24, heading);
        record.mDamage = 10;
        disasters.active = c.active;
        disasters.disaster.intensity = c.intensity;
        // An elapsed time of 0 runs no sub-step, so the damage found here comes from the disaster
        // alone, counted once for the call.
        car->UpdateDriven(0.0f);
        EXPECT_EQ(record.mDamage, 10 + c.damage) << c.x << " " << c.intensity;
        car->PopState();
    }
    city->disasters = nullptr;
}

TEST_F(cVehicleDrivenTest, AContactStopsTheSubStepsOfTheTick)
{
    cVYRAutomatonControlledState& record = DriveOnStreet();
    record.mThrottle[0] = 0.01f;
    record.mControls[0].mOnTime = 0.0f;
    // 100 ms would be cut into four sub-steps. With a contact on the first, one test and one
    // portion of damage, 20 for a push of 0.02, are expected.
    car->contact = true;
    car->contactPush[0] = -0.02f;
    EXPECT_TRUE(car->UpdateDriven(100.0f));
    EXPECT_EQ(car->contactTests, 1);
    EXPECT_EQ(record.mDamage, 20u);
}

TEST_F(cVehicleDrivenTest, DrivingAlongTheStreetCrossesPiecesAndEndsAtADeadEnd)
{
    cVYRAutomatonControlledState& record = DriveOnStreet();
    record.mThrottle[0] = 0.02f;
    record.mControls[0].mOnTime = 0.0f;
    car->SetRampSpeed(0.02f);
    Float32 at[3];
    for (int i = 0; i < 10 && car->GetNetworkOccupant() == &street[0]; ++i)
        car->UpdateDriven(100.0f);
    EXPECT_EQ(car->GetNetworkOccupant(), &street[1]) << "on to the next piece";
    car->GetPosition(at);
    EXPECT_NEAR(at[2], 24.0f, 1e-4f) << "on its lane";
    EXPECT_TRUE(EventValues(10).empty()) << "it never left the road";
    EXPECT_FALSE(car->IsRemoving());
    // The street ends at x 80 with nothing joined to it, so the car is marked for removal there.
    // The limit of 100 ticks stops the loop if that never happens.
    for (int i = 0; i < 100 && !car->IsRemoving(); ++i)
        car->UpdateDriven(100.0f);
    EXPECT_TRUE(car->IsRemoving()) << "beyond the last piece";
    car->GetPosition(at);
    EXPECT_GT(at[0], 70.0f);
}

TEST_F(cVehicleDrivenTest, LeavingAndRejoiningTheRoadIsAnnounced)
{
    cVYRAutomatonControlledState& record = DriveOnStreet();
    // Turned towards -z and driving off the street onto open ground.
    const Float32 across[3] = {0.6f, 0, -0.8f};
    // The street's cells end at z 32. The front point lies 2 units ahead of the centre at z 34 -
    // 0.8 x 2 = 32.4, still outside, and a 30 ms tick at 0.01 brings it about 0.24 nearer, so the
    // first tick stays off the road and a later one joins it.
    car->Place(24, 34, across);
    car->UnsetPathPoint();
    // Being off the road is kept in two places, the vehicle's flag and the record's mOffRoad. Both
    // are set here to start the case, and both are expected clear after joining the street.
    car->SetFlag(kVYRGroundFlagIgnorePaths, true);
    record.mOffRoad = 1;
    const Float32 rear[3] = {24.0f - 1.2f, 0.0f, 34.0f + 1.6f};
    std::copy(rear, rear + 3, record.mRearPoint);
    std::copy(across, across + 3, record.mHeading);
    record.mThrottle[0] = 0.01f;
    car->SetRampSpeed(0.01f);
    record.mControls[0].mOnTime = 0.0f;
    cRecordingEffects effects;
    city->effects = &effects;
    car->UpdateDriven(30.0f);
    EXPECT_TRUE(EventValues(10).empty()) << "still off the road at first";
    // Moving over open ground raises dust, made once however long it lasts.
    ASSERT_NE(car->FindEffect("haze"), nullptr);
    EXPECT_TRUE(car->FindEffect("haze")->IsRunning());
    for (int i = 0; i < 40 && EventValues(10).empty(); ++i)
        car->UpdateDriven(30.0f);
    EXPECT_EQ(EventValues(10), std::vector<Uint32>{0}) << "back on the street";
    EXPECT_EQ(record.mOffRoad, 0);
    EXPECT_FALSE(car->TestFlag(kVYRGroundFlagIgnorePaths));
    EXPECT_EQ(effects.names, std::vector<std::string>{"haze"});
    EXPECT_EQ(car->FindEffect("haze"), nullptr) << "the street takes the dust off";
    ASSERT_EQ(effects.made.size(), 1u);
    EXPECT_FALSE(effects.made[0]->running);
    city->effects = nullptr;
}

TEST_F(cVehicleDrivenTest, AVehicleStandingOnOpenGroundRaisesNoDust)
{
    cVYRAutomatonControlledState& record = DriveOnStreet();
    const Float32 across[3] = {0.6f, 0, -0.8f};
    car->Place(24, 34, across);
    car->UnsetPathPoint();
    car->SetFlag(kVYRGroundFlagIgnorePaths, true);
    record.mOffRoad = 1;
    std::copy(across, across + 3, record.mHeading);
    car->SetRampSpeed(0.0f);
    cRecordingEffects effects;
    city->effects = &effects;
    car->UpdateDriven(30.0f);
    EXPECT_TRUE(effects.names.empty());
    EXPECT_EQ(car->FindEffect("haze"), nullptr);
    city->effects = nullptr;
}

TEST_F(cVehicleDrivenTest, TheFirstBlockedCellOnTheWayGivesItsWall)
{
    using tCells = std::set<std::pair<Sint32, Sint32>>;
    // A wall is reported when the start cell is free and the target cell blocked. Going up, the
    // crossing is pulled back 0.1 from the border, since 16 already belongs to the blocked cell;
    // going down, 32 still belongs to the free cell and is kept. On the slant x 16 is met a
    // quarter of the way along, at z 8 + 16 / 4 = 12, and only x is pulled back.
    const struct
    {
        const char* what;
        Float32 from[2];
        Float32 to[2];
        tCells blocked;
        bool blocks;
        Float32 crossing[2];
        Float32 normal[2];
    } cases[] = {
        {"into +x, moved back off the wall",
         {8, 8},
         {40, 8},
         {{1, 0}, {2, 0}},
         true,
         {15.9f, 8},
         {-1, 0}},
        {"into -x", {40, 8}, {8, 8}, {{1, 0}, {0, 0}}, true, {32, 8}, {1, 0}},
        {"into +z", {8, 8}, {8, 40}, {{0, 1}, {0, 2}}, true, {8, 15.9f}, {0, -1}},
        {"past a free cell", {8, 8}, {40, 8}, {{2, 0}}, true, {31.9f, 8}, {-1, 0}},
        {"a corner at equal t steps in z",
         {8, 8},
         {24, 24},
         {{0, 1}, {1, 1}},
         true,
         {16, 15.9f},
         {0, -1}},
        {"along a slant", {8, 8}, {40, 24}, {{1, 0}, {2, 1}}, true, {15.9f, 12}, {-1, 0}},
        {"the same cell", {8, 8}, {12, 8}, {{0, 0}}, false, {}, {}},
        {"starting in a blocked cell", {8, 8}, {40, 8}, {{0, 0}, {2, 0}}, false, {}, {}},
        {"the target cell is free", {8, 8}, {40, 8}, {{1, 0}}, false, {}, {}},
    };
    for (const auto& c : cases)
    {
        car->blocked = c.blocked;
        const Float32 from[3] = {c.from[0], 0, c.from[1]};
        const Float32 to[3] = {c.to[0], 0, c.to[1]};
        Float32 crossing[3] = {};
        Float32 normal[3] = {};
        ASSERT_EQ(car->FindBlockingCell(from, to, crossing, normal), c.blocks) << c.what;
        if (!c.blocks)
            continue;
        EXPECT_NEAR(crossing[0], c.crossing[0], 1e-4f) << c.what;
        EXPECT_NEAR(crossing[2], c.crossing[1], 1e-4f) << c.what;
        EXPECT_EQ(normal[0], c.normal[0]) << c.what;
        EXPECT_EQ(normal[2], c.normal[1]) << c.what;
    }
}

TEST_F(cVehicleDrivenTest, OffTheRoadTheBodyFollowsItsFrontPointAndSlidesAlongWalls)
{
    cVYRAutomatonControlledState& record = Take();
    const cVYRPlayerDriveParams table = car->table;
    // The wall is the cell (1, 4), beyond x 16.
    const struct
    {
        const char* what;
        Float32 x;
        Float32 heading[3];
        bool wall;
        Float32 speed;
        Float32 headingAfter[3];
        Float32 frontX;
    } cases[] = {
        {"straight ahead on open ground", 12.0f, {1, 0, 0}, false, 0.01f, {1, 0, 0}, 17.0f},
        {"head on into a wall stops", 12.0f, {1, 0, 0}, true, 0.0f, {1, 0, 0}, 15.9f},
        // (0.2, 0.98) - 1.1 x (-0.2) x (-1, 0): (-0.02, 0.98), of length 0.98.
        {"a glancing wall is slid along",
         15.2f,
         {0.2f, 0, 0.9797959f},
         true,
         0.0098f,
         {-0.0204082f, 0, 0.9997917f},
         15.9f},
    };
    for (const auto& c : cases)
    {
        car->blocked.clear();
        if (c.wall)
            car->blocked.insert({1, 4});
        car->Place(c.x, 72, c.heading);
        car->UnsetPathPoint();
        // Half the length of 4.0 behind the centre. The unset front starts 2 ahead, so straight on
        // from 12 it gets to 12 + 2 + 3 = 17, and with the wall it is stopped at 15.9.
        const Float32 rear[3] = {c.x - c.heading[0] * 2, 0, 72 - c.heading[2] * 2};
        std::copy(rear, rear + 3, record.mRearPoint);
        std::copy(c.heading, c.heading + 3, record.mHeading);
        record.mSteeringAngle = 0.0f;
        car->SetRampSpeed(0.01f);
        EXPECT_TRUE(car->UpdateDrivenMove(table, record, 3.0f)) << c.what;
        EXPECT_NEAR(car->GetSpeed(), c.speed, 1e-5f) << c.what;
        // The move puts the speed into the record when it meets a wall. The record is shared by
        // all cases, so the open one has to come first, while the value is still 0.
        EXPECT_FLOAT_EQ(record.mThrottle[0], c.wall ? c.speed : 0.0f) << c.what;
        Float32 direction[3];
        car->GetDirection(direction);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(direction[i], c.headingAfter[i], 1e-4f) << c.what << " " << i;
        EXPECT_NEAR(car->GetPathPoint()[0], c.frontX, 1e-4f) << c.what;
        Float32 at[3];
        car->GetPosition(at);
        EXPECT_NEAR(at[0], (car->GetPathPoint()[0] + record.mRearPoint[0]) * 0.5f, 1e-4f)
            << c.what << ": the body between its two points";
    }
    EXPECT_TRUE(car->UpdateDrivenMove(table, record, 0.0f)) << "no distance, no move";
}

TEST_F(cVehicleDrivenTest, CellsOutsideTheCityAndUnderRaisedPiecesBlock)
{
    // The two pieces differ in the raised flag as well as in height: the bridge at 12.0 blocks its
    // cell, while the ramp at 1.0 still counts as ground.
    cGroundPiece bridge{6, 6, (1u << kVYRNetworkHighway) | kVYRNetworkFlagRaised};
    bridge.height = 12.0f;
    cGroundPiece ramp{7, 6, 1u << kVYRNetworkHighway};
    ramp.height = 1.0f;
    map.Add(bridge);
    map.Add(ramp);
    car->cityCells = true;
    const struct
    {
        const char* what;
        Sint32 cell[2];
        bool free;
    } cases[] = {
        {"outside the city", {-1, 3}, false},
        {"beyond its far side", {16, 3}, false},
        {"open ground", {5, 5}, true},
        {"a street at ground level", {1, 1}, true},
        {"under a raised highway", {6, 6}, false},
        {"a highway within 1.0 of the ground", {7, 6}, true},
    };
    for (const auto& c : cases)
    {
        const Float32 x = static_cast<Float32>(c.cell[0]) * 16.0f + 8.0f;
        const Float32 z = static_cast<Float32>(c.cell[1]) * 16.0f + 8.0f;
        EXPECT_EQ(car->IsCellFree(c.cell[0], c.cell[1], x, z), c.free) << c.what;
    }
}

TEST_F(cVehicleDrivenTest, SteeringTakesAJunctionsExitAndRequestsChangeLanes)
{
    // On the second piece: a turn towards +z, and a second lane 5.0 towards +z.
    street[1].Path(PathKey(kGroundCar, 0, 3), {{32, 0, 24}, {40, 0, 24}, {40, 0, 32}});
    street[1].Path(PathKey(kGroundCar, 0, 2, 1), {{32, 0, 29}, {48, 0, 29}});
    // With the car heading +x a negative angle steers towards +z, where the exit lies, so -1.2
    // passes the threshold of 0.5 and -0.4 does not. The second request asks for the lane on that
    // same side; the first finds none on the other and leaves the path as it was.
    const struct
    {
        const char* what;
        Float32 steering;
        Uint8 requests[2];
        Uint32 key;
    } cases[] = {
        {"steering past the threshold takes the exit", -1.2f, {0, 0}, PathKey(kGroundCar, 0, 3)},
        {"below it the lane stays", -0.4f, {0, 0}, PathKey(kGroundCar, 0, 2)},
        {"the lane beside on request", 0.0f, {0, 1}, PathKey(kGroundCar, 0, 2, 1)},
        {"no lane on the other side", 0.0f, {1, 0}, PathKey(kGroundCar, 0, 2)},
    };
    car->table.TurnAngleThreshhold = 0.5f;
    for (const auto& c : cases)
    {
        car->SetPath(&street[1], PathKey(kGroundCar, 0, 2), nullptr, false);
        cVYRAutomatonControlledState& record = Take();
        record.mSteeringAngle = c.steering;
        // The key matching the angle's sign is held, or the steering would run back towards
        // straight during the tick.
        record.mControls[c.steering < 0.0f ? 3 : 2].mOnTime = c.steering != 0.0f ? 0.0f : -1.0f;
        std::copy(c.requests, c.requests + 2, record.mLaneChange);
        record.mThrottle[0] = 0.01f;
        record.mControls[0].mOnTime = 0.0f;
        car->UpdateDriven(10.0f);
        EXPECT_EQ(car->GetPathKey(), c.key) << c.what;
        EXPECT_EQ(car->GetNetworkOccupant(), &street[1]) << c.what;
        car->PopState();
    }
}

TEST_F(cVehicleDrivenTest, TableValuesThatAreNotNumbersDriveNoNumbersIntoTheVehicle)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    const Float32 endless = std::numeric_limits<Float32>::infinity();
    car->table.MaxSpeed = nan;
    car->table.AccelPerSecond = endless;
    car->table.DecelPerSecond = nan;
    car->table.TurnPerSec = nan;
    car->table.DecaySpeedPerSec = -endless;
    car->table.GripPercentage = nan;
    car->table.HitPoints = nan;
    // Taken after the table is filled with these values, because the record reads its range at the
    // push.
    cVYRAutomatonControlledState& record = DriveOnStreet();
    EXPECT_FLOAT_EQ(record.mThrottle[2], 1.0f) << "MaxSpeed falls back to 1.0";
    record.mThrottle[0] = 0.01f;
    record.mControls[0].mOnTime = 0.0f;
    record.mControls[2].mOnTime = 0.0f;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(car->UpdateDriven(50.0f));
    Float32 at[3];
    car->GetPosition(at);
    for (const Float32 each : at)
        EXPECT_TRUE(std::isfinite(each));
    EXPECT_TRUE(std::isfinite(record.mThrottle[0]));
    EXPECT_TRUE(std::isfinite(record.mSteeringAngle));
    EXPECT_TRUE(std::isfinite(car->GetSpeed()));

    // A table without a top speed turns off the road at its first rate and divides by nothing.
    car->table = PlayerTable();
    // Off the road the turn rate depends on speed over MaxSpeed. With 0 there the first rate, 1.0
    // per second, applies and 100 ms give 0.1; a MaxSpeed of 0.05 would give 0.068 at this speed.
    car->table.MaxSpeed = 0.0f;
    car->SetFlag(kVYRGroundFlagIgnorePaths, true);
    car->SetMeasured(0.02f);
    record.mSteeringAngle = 0.0f;
    car->ProcessDriveInput(record, 100.0f);
    EXPECT_FLOAT_EQ(record.mSteeringAngle, 0.1f);
}

namespace
{

// The street's city with an occupant manager that files the vehicles.
class cPlayerContactCity : public cGroundCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemOccupantManager ? occupants.get()
                                                     : cGroundCity::GetSubsystem(which);
    }
    cKWRefPtr<cVYROccupantManager> occupants;
};

} // namespace

TEST_F(cVehicleDrivenTest, ContactsAreTheOverlappingVehiclesThatMayBeHit)
{
    cKWRefPtr<cPlayerContactCity> contactCity(new cPlayerContactCity());
    UseGroundCity(*contactCity, map);
    contactCity->occupants = static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
    contactCity->occupants->SetSize(256.0f, 256.0f);
    contactCity->occupants->Init();
    const Float32 ahead[3] = {1, 0, 0};
    car->Place(40, 24, ahead);
    car->SetBody(8.0f, 4.0f);
    car->SetRampSpeed(0.02f);
    ASSERT_TRUE(contactCity->occupants->InsertOccupant(car.get(), 0));
    // The expected results agree with boxes made 0.5 smaller on each side. The car then covers x
    // 36.5 to 43.5, and one at 47.5 starts at 44, so their raw overlap of 0.5 does not count. The
    // bus ratio follows from the same trimming, (8 - 0.5) / (4 - 0.5). The bus is a contact but is
    // not told of the hit.
    const struct
    {
        const char* what;
        Float32 x;
        Float32 z;
        Float32 length;
        bool collide;
        bool removing;
        bool contact;
        Float32 ratio;
        bool hit;
    } cases[] = {
        {"a car of the same size in front", 46, 24, 8, true, false, true, 1.0f, true},
        {"a long bus in front", 48, 24, 16, true, false, true, 7.5f / 3.5f, false},
        {"a car further on", 56, 24, 8, true, false, false, 0, false},
        {"boxes that barely touch", 47.5f, 27.5f, 8, true, false, false, 0, false},
        {"a car that does not collide", 46, 24, 8, false, false, false, 0, false},
        {"a car being removed", 46, 24, 8, true, true, false, 0, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cPlayerCar> other(new cPlayerCar());
        other->Place(c.x, c.z, ahead);
        other->SetBody(c.length, 4.0f);
        other->SetMeasured(0.005f);
        ASSERT_TRUE(contactCity->occupants->InsertOccupant(other.get(), 0)) << c.what;
        // Set after filing, so the vehicle is already in the manager and has to be passed over
        // because of its flags.
        other->SetFlag(kVYRAutomatonFlagCollide, c.collide);
        other->SetRemoving(c.removing);
        Float32 push[3] = {};
        Float32 ratio = 0.0f;
        EXPECT_EQ(car->TestRealContacts(push, ratio), c.contact) << c.what;
        if (c.contact)
        {
            EXPECT_FLOAT_EQ(push[0], 0.005f - 0.02f) << c.what << ": their velocity less ours";
            EXPECT_NEAR(ratio, c.ratio, 1e-5f) << c.what;
        }
        EXPECT_EQ(other->hitBy,
                  c.hit ? std::vector<cIVYRAutomaton*>{car.get()} : std::vector<cIVYRAutomaton*>{})
            << c.what;
        contactCity->occupants->RemoveOccupant(other.get(), false, 0);
    }
    // The car leaves the manager before that is shut down, and the contact city is cleared last.
    // The fixture's own city is then put back, since TearDown expects to clear that one.
    contactCity->occupants->RemoveOccupant(car.get(), false, 0);
    contactCity->occupants->Shutdown();
    ClearVYRCity(contactCity);
    UseGroundCity(*city, map);
}
