#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/cVYRTank.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/script/cVYRDriveParams.h"
#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "networks/VYRNetworkTypes.h"
#include "render/VYRCurrentView.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/EffectDefaults.h"
#include "tests/effects/EffectsManagerStandIn.h"
#include "tests/networks/TestCityView.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/ViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr Float32 kPi = 3.14159265f;
constexpr Float32 kTwoPi = 6.28318531f;
constexpr Uint32 kTankModelType = 0x5ad0e817;

// A model part that keeps the orientation it was given last.
class cPosedPart : public cTestModelInstance
{
public:
    using cTestModelInstance::cTestModelInstance;
    // Counts the calls as well as keeping the vectors, so a test can tell a part that was never
    // posed from one posed the same way again.
    Uint32 SetOrientation(const Float32 (&f)[3], const Float32 (&u)[3]) override
    {
        std::copy(f, f + 3, forward);
        std::copy(u, u + 3, up);
        ++poses;
        return 2;
    }
    Float32 forward[3] = {};
    Float32 up[3] = {};
    int poses = 0;
};

// A tank with a drive table of its own whose models are test parts, one per key.
class cTestTank : public cVYRTank
{
public:
    // The number of keys decides the parts: index 0 is the hull, 1 the turret and 2 the barrel.
    // Two keys make a tank without a barrel, and none leaves the keys to a loaded record.
    explicit cTestTank(Uint32 models = 3)
    {
        table.MaxSpeed = 0.05f;
        table.HitPoints = 100.0f;
        // Radians for each millisecond of steering held, so 100 ms turn the hull by 0.1.
        table.TankTurnInPlace = 0.001f;
        for (Uint32 i = 0; i < models; ++i)
            AddModelKey({kTankModelType, 0x77, 0x100 + i});
    }
    // Shutting down while the object is still a cTestTank lets virtual calls reach the overrides
    // of this class; in a base destructor they no longer would. Some tests call Shutdown
    // themselves, so it has to bear a second run.
    ~cTestTank() override { Shutdown(); }
    const cVYRPlayerDriveParams* _FindDriveTable() const override
    {
        // Null stands for a tank without drive values, for which UpdateDriven has to return false.
        return hasTable ? &table : nullptr;
    }
    cVYRAutomatonControlledState* Drive() const
    {
        return static_cast<cVYRAutomatonControlledState*>(FindState(kVYRStateControlled));
    }
    void Place(Float32 x, Float32 z, const Float32 (&heading)[3])
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
        std::copy(heading, heading + 3, mDirection);
    }
    // The cast relies on _LoadModelPart having made the part. Use it only after Init and with an
    // index below the number of keys, as nothing is checked here.
    cPosedPart* Part(size_t i) const { return static_cast<cPosedPart*>(mModels[i]->GetDrawable()); }
    void SetLength(Float32 length) { mRadius = length; }
    void MarkRestored() { mLoadedFromSave = true; }

    cVYRPlayerDriveParams table;
    bool hasTable = true;

protected:
    // Makes the part in memory instead of loading it. The part keeps the key's instance number, by
    // which the overlay test knows which key a copy came from, and its box is one unit high, which
    // sets how far the copies are moved.
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        auto* part = new cPosedPart(key.instance, {0, 0, 0, 1, 1, 1});
        // This reference goes to the caller along with the pointer.
        part->AddRef();
        *out = part;
        return true;
    }
};

// The shot effect: where it was placed, what it was given and whether it runs.
class cShotEffect : public cEffectDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Only counts and never deletes, because the effect is a member of cShotEffects. A count of
    // zero shows that the tank has let it go.
    Uint32 Release() override { return --refs; }
    void Start(Uint32) override
    {
        running = true;
        ++starts;
    }
    void Stop(Uint32) override { running = false; }
    bool IsRunning() const override { return running; }
    void SetTransform(const cVYRModelTransform& transform) override { placed = transform; }
    bool GetPosition(Float32 (&)[3]) const override { return false; }
    void Place(const cVYRModelTransform&) override {}
    void SetParameter(Uint32 id, const Float32* values, Uint32 count) override
    {
        // Replaces the values of an earlier call with the same id, so a test reads those given
        // last.
        parameters[id].assign(values, values + count);
    }
    bool running = false;
    int starts = 0;
    cVYRModelTransform placed;
    std::map<Uint32, std::vector<Float32>> parameters;
    Uint32 refs = 0;
};

// Hands out the same single effect on every request and writes down each name asked for, even when
// the request fails.
class cShotEffects final : public cEffectsManagerStandIn
{
public:
    using cEffectsManagerStandIn::CreateEffect;
    bool CreateEffect(const char* name, cIVYREffect** out) override
    {
        names.emplace_back(name);
        // A failed request takes no reference and leaves the out pointer untouched.
        if (!known)
            return false;
        effect.AddRef();
        *out = &effect;
        return true;
    }
    bool known = true;
    std::vector<std::string> names;
    cShotEffect effect;
};

// A vehicle manager whose player-drive tool the test switches.
class cDrivingManager : public cVYRVehicleManager
{
public:
    bool IsDriveToolActive() const override { return driving; }
    bool driving = false;
};

// The ground city with an effects manager and, when a test gives one, a vehicle manager.
class cTankCity : public cGroundCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // Null unless a test sets it, so the tank also has to run in a city without a vehicle
        // manager.
        if (which == kVYRSubsystemVehicleManager)
            return vehicles;
        return which == kVYRSubsystemEffectsManager ? effects : cGroundCity::GetSubsystem(which);
    }
    // Neither pointer is owned; a test that points one at a local object has to reset it before
    // that object ends.
    cIVYRCitySubsystem* effects = nullptr;
    cIVYRCitySubsystem* vehicles = nullptr;
};

// Reads three values whatever the list holds, so the list must have at least three.
void ExpectVector(const Float32* got, std::initializer_list<Float32> want, const char* what)
{
    const Float32* w = want.begin();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], w[i], 1e-4f) << what << " [" << i << "]";
}

// The tank starts at (40, 40) facing +z with no road under it, a barrel angle of 0.2 and a shot
// velocity of 65, from which the expected numbers below are worked out.
class cTankTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseGroundCity(*city, map);
        city->effects = &effects;
        VYRSetCachedView3DWin(&view);
        const Float32 north[3] = {0.0f, 0.0f, 1.0f};
        tank->Place(40.0f, 40.0f, north);
        ASSERT_TRUE(tank->Init());
        // Half of this, 2 units, is the distance from the middle to the front and rear points
        // checked after turning in place.
        tank->SetLength(4.0f);
    }
    void TearDown() override
    {
        VYRSetCachedView3DWin(nullptr);
        // The tank goes before the city is cleared, so its shutdown still finds the city and the
        // effects in place.
        tank.Reset();
        ClearVYRCity(city);
    }
    // Starts a drive and returns its record, which belongs to the tank. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value. Tests that pop the state
    // take the record anew.
    cVYRAutomatonControlledState& Take()
    {
        EXPECT_TRUE(tank->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        return *tank->Drive();
    }
    // One input of the drive with the mouse on the world point (x, z).
    void Aim(cVYRAutomatonControlledState& record, Float32 x, Float32 z, Float32 elapsedMs)
    {
        // The cast drops fractions, so the cases use whole coordinates.
        record.mMouse[0] = static_cast<Sint32>(x);
        record.mMouse[1] = static_cast<Sint32>(z);
        record.mControls[8].mOnTime = 0.0f;
        tank->UpdateControls(&record, elapsedMs);
    }

    cGroundMap map;
    // Only the road test adds these to the map; in the others the tank stands on open ground.
    cGroundPiece street[2] = {{2, 1, 1u << kVYRNetworkHighway}, {3, 1, 1u << kVYRNetworkHighway}};
    cShotEffects effects;
    cKWRefPtr<cTankCity> city{new cTankCity()};
    cTestCityView view;
    cKWRefPtr<cTestTank> tank{new cTestTank()};
};

} // namespace

// The turret angle turns the heading about the vertical, from +z towards +x, so a quarter turn
// takes +x to -z as in the last case. The barrel takes the whole barrel angle as its pitch but the
// turret only half: 0.4 lifts the turret by 0.2 in the first case. Up stays vertical whatever the
// pitch.
TEST(TankAim, TurretAndBarrelForwardsTurnAboutUpAfterPitchingAboutTheSide)
{
    const struct
    {
        Float32 heading[3];
        Float32 turret;
        Float32 barrel;
        Float32 turretForward[3];
        Float32 barrelForward[3];
    } cases[] = {
        {{1, 0, 0},
         0.0f,
         0.4f,
         {std::cos(0.2f), std::sin(0.2f), 0},
         {std::cos(0.4f), std::sin(0.4f), 0}},
        {{0, 0, 1},
         0.3f,
         0.2f,
         {std::cos(0.1f) * std::sin(0.3f), std::sin(0.1f), std::cos(0.1f) * std::cos(0.3f)},
         {0.2896f, 0.1987f, 0.9363f}},
        {{1, 0, 0}, kPi / 2.0f, 0.0f, {0, 0, -1}, {0, 0, -1}},
    };
    for (const auto& c : cases)
    {
        Float32 turret[3];
        Float32 barrel[3];
        Float32 up[3];
        cVYRTank::ComputeAim(c.heading, c.turret, c.barrel, turret, barrel, up);
        ExpectVector(turret, {c.turretForward[0], c.turretForward[1], c.turretForward[2]},
                     "turret");
        ExpectVector(barrel, {c.barrelForward[0], c.barrelForward[1], c.barrelForward[2]},
                     "barrel");
        ExpectVector(up, {0, 1, 0}, "a level hull's up");
    }
}

// The angle lies between zero and a full turn, so from +z a target towards -x gives three quarters
// of a turn and not minus one quarter. Height does not count: the first target is 5 units up and
// still straight ahead.
TEST(TankAim, TheTargetAngleTurnsTheHeadingOntoTheTarget)
{
    const Float32 north[3] = {0, 0, 1};
    const Float32 at[3] = {10, 0, 10};
    const struct
    {
        Float32 target[3];
        Float32 angle;
    } cases[] = {{{10, 5, 30}, 0.0f},
                 {{30, 0, 10}, kPi / 2.0f},
                 {{-5, 0, 10}, 3.0f * kPi / 2.0f},
                 {{20, 0, 20}, kPi / 4.0f}};
    for (const auto& c : cases)
    {
        Float32 angle = -1.0f;
        ASSERT_TRUE(cVYRTank::ComputeTargetAngle(north, at, c.target, angle)) << c.angle;
        EXPECT_NEAR(angle, c.angle, 1e-4f);
        Float32 turret[3];
        Float32 barrel[3];
        Float32 up[3];
        // Putting the angle back through ComputeAim shows that both functions turn the same way
        // round. Without pitch the barrel must be the unit vector to the target.
        cVYRTank::ComputeAim(north, angle, 0.0f, turret, barrel, up);
        const Float32 dx = c.target[0] - at[0];
        const Float32 dz = c.target[2] - at[2];
        const Float32 length = std::sqrt(dx * dx + dz * dz);
        ExpectVector(barrel, {dx / length, 0.0f, dz / length}, "points at the target");
    }
    // Headings and targets whose unit product rounds past 1 must not give NaN.
    for (int i = 1; i < 200; ++i)
    {
        // The 199 steps end at 6.169, just short of a full turn, so the headings go nearly all the
        // way round.
        const Float32 a = 0.031f * static_cast<Float32>(i);
        const Float32 heading[3] = {std::sin(a), 0, std::cos(a)};
        const Float32 target[3] = {at[0] + 7.3f * heading[0], 0, at[2] + 7.3f * heading[2]};
        Float32 angle = -1.0f;
        ASSERT_TRUE(cVYRTank::ComputeTargetAngle(heading, at, target, angle));
        EXPECT_TRUE(std::isfinite(angle)) << a;
        // Rounding can put straight ahead a hair below zero, which then reads as almost a full
        // turn, so both ends are accepted.
        EXPECT_TRUE(angle < 1e-3f || angle > kTwoPi - 1e-3f) << a << " straight ahead";
    }
    // A call that fails must leave the caller's angle alone, which the 1.5 shows after both
    // failures. Neither a target at the tank's own place nor a heading straight up gives a
    // direction on the ground.
    Float32 angle = 1.5f;
    EXPECT_FALSE(cVYRTank::ComputeTargetAngle(north, at, at, angle)) << "a target under the tank";
    const Float32 vertical[3] = {0, 1, 0};
    const Float32 target[3] = {20, 0, 20};
    EXPECT_FALSE(cVYRTank::ComputeTargetAngle(vertical, at, target, angle));
    EXPECT_FLOAT_EQ(angle, 1.5f);
}

TEST_F(cTankTest, EnteringTheDriveArmsTheGunAndItsDials)
{
    tank->SetTurretAngle(1.0f);
    cVYRAutomatonControlledState& record = Take();
    // Each row holds the lowest, highest and current value, for barrel angle, turret angle and
    // shot velocity in turn. The turret's dial runs backwards, so an angle of 1 reads as a full
    // turn less 1.
    const Float32 dials[3][3] = {
        {0.0f, 0.4f, 0.2f}, {0.0f, kTwoPi, kTwoPi - 1.0f}, {30.0f, 100.0f, 65.0f}};
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(record.mPanelDials[d + 1][i], dials[d][i], 1e-5f) << d << "," << i;
    EXPECT_EQ(record.mControls[7].mLimit, 12);
    EXPECT_EQ(record.mControls[7].mCount, 0);
    // The least time in milliseconds between two shots while the fire control stays held.
    EXPECT_FLOAT_EQ(record.mControls[7].mHoldThreshold, 2000.0f);
    EXPECT_EQ(record.mControls[6].mLimit, -1) << "only the fire control is limited";
    EXPECT_EQ(record.mAimCursor, 0xac0ece77u);
    // This is the MaxSpeed of the test's drive table.
    EXPECT_FLOAT_EQ(record.mThrottle[2], 0.05f) << "the vehicle's part still runs";
}

// Whole turns are added or taken off: 20 less three turns is about 1.15. NaN has to become 0,
// since no number of turns would bring it into range. Aim is not held here, so nothing else moves
// the turret.
TEST_F(cTankTest, TheTurretIsBroughtIntoOneTurnBeforeAiming)
{
    const struct
    {
        Float32 before;
        Float32 after;
    } cases[] = {{7.0f, 7.0f - kTwoPi},
                 {-0.5f, kTwoPi - 0.5f},
                 {3.0f, 3.0f},
                 {20.0f, 20.0f - 3 * kTwoPi},
                 {std::nanf(""), 0.0f}};
    cVYRAutomatonControlledState& record = Take();
    for (const auto& c : cases)
    {
        tank->SetTurretAngle(c.before);
        tank->UpdateControls(&record, 16.0f);
        EXPECT_NEAR(tank->GetTurretAngle(), c.after, 1e-4f) << c.before;
        // The dial has to use the angle already brought into range: 7 becomes 0.717 and reads as
        // 5.566.
        EXPECT_NEAR(record.mPanelDials[2][2], kTwoPi - c.after, 1e-4f) << c.before;
    }
}

// The rate is a full turn in three seconds, so 16 ms give 0.0335. From 1.55 only 0.0208 is left to
// the quarter turn, and the turret stops there instead of passing it. The third case ends below
// zero because the angle is brought into one turn before the turning, not after it. No time or
// negative time turns nothing.
TEST_F(cTankTest, TheTurretTurnsTheShorterWayAtItsRate)
{
    // Heading +z from (40, 40): a target at +x is a quarter turn, one at -x three quarters.
    const struct
    {
        Float32 from;
        Float32 x, z;
        Float32 elapsed;
        Float32 to;
    } cases[] = {
        {0.0f, 80, 40, 16.0f, 0.0335103f},
        {1.55f, 80, 40, 16.0f, kPi / 2.0f},
        {0.0f, 0, 40, 16.0f, -0.0335103f},
        {kPi / 2.0f, 40, 80, 16.0f, kPi / 2.0f - 0.0335103f},
        // Exactly half a turn away turns by +s.
        {kPi / 2.0f, 0, 40, 16.0f, kPi / 2.0f + 0.0335103f},
        {0.1f, 40, 80, 1000.0f, 0.0f},
        {0.5f, 80, 40, 0.0f, 0.5f},
        {0.5f, 80, 40, -16.0f, 0.5f},
    };
    cVYRAutomatonControlledState& record = Take();
    for (const auto& c : cases)
    {
        tank->SetTurretAngle(c.from);
        Aim(record, c.x, c.z, c.elapsed);
        EXPECT_NEAR(tank->GetTurretAngle(), c.to, 1e-5f) << c.from << " to " << c.x << "," << c.z;
    }
    view.picks = false;
    tank->SetTurretAngle(1.0f);
    Aim(record, 80, 40, 16.0f);
    EXPECT_FLOAT_EQ(tank->GetTurretAngle(), 1.0f) << "no ground under the mouse";
    view.picks = true;
    Aim(record, 40, 40, 16.0f);
    EXPECT_FLOAT_EQ(tank->GetTurretAngle(), 1.0f) << "the mouse on the tank itself";
    record.mControls[8].mOnTime = -1.0f;
    // Puts the mouse back on a target that would turn the turret, so only the released control can
    // explain that it stays.
    record.mMouse[0] = 80;
    tank->UpdateControls(&record, 16.0f);
    EXPECT_FLOAT_EQ(tank->GetTurretAngle(), 1.0f) << "aim released";
}

// A step adds 5, and a result above 100 starts again at 30: 95 goes to 100, while 98 would reach
// 103 and so goes to 30.
TEST_F(cTankTest, CyclingStepsTheVelocityAndWrapsAboveTheTop)
{
    const struct
    {
        Float32 from;
        Float32 to;
    } cases[] = {{65, 70}, {95, 100}, {98, 30}, {100, 30}, {30, 35}};
    cVYRAutomatonControlledState& record = Take();
    for (const auto& c : cases)
    {
        tank->SetBarrelVelocity(c.from);
        // One step costs 250 ms of holding and uses that time up, which is why the hold time is
        // back at 0 afterwards.
        record.mControls[9].mOnTime = 250.0f;
        tank->UpdateControls(&record, 0.0f);
        EXPECT_FLOAT_EQ(tank->GetBarrelVelocity(), c.to) << c.from;
        EXPECT_FLOAT_EQ(record.mControls[9].mOnTime, 0.0f);
        EXPECT_FLOAT_EQ(record.mPanelDials[3][2], c.to);
    }
    // Held through 50 ms ticks for a second: four steps.
    tank->SetBarrelVelocity(65.0f);
    record.mControls[9].mOnTime = 0.0f;
    for (int tick = 0; tick < 20; ++tick)
        tank->UpdateDriven(50.0f);
    EXPECT_FLOAT_EQ(tank->GetBarrelVelocity(), 85.0f);
}

// Controls 5 and 6 raise and lower the barrel by 0.00025 a millisecond, 11 and 12 the velocity by
// 0.02. Forty ticks are 2000 ms, enough for 0.5 and 40, so those cases end on the limits: 0 and
// 0.4 for the barrel, 30 and 100 for the velocity.
TEST_F(cTankTest, BarrelAndVelocityFollowTheTimeHeldWithinTheirRanges)
{
    const struct
    {
        Uint32 code;
        int ticks;
        Float32 barrel;
        Float32 velocity;
    } cases[] = {
        // The first step after the press counts one millisecond more than held.
        {5, 1, 0.2f + 51 * 0.00025f, 65.0f},
        {5, 40, 0.4f, 65.0f},
        {6, 1, 0.2f - 51 * 0.00025f, 65.0f},
        {6, 40, 0.0f, 65.0f},
        {11, 1, 0.2f, 65.0f + 51 * 0.02f},
        {11, 40, 0.2f, 100.0f},
        {12, 40, 0.2f, 30.0f},
    };
    for (const auto& c : cases)
    {
        // Each case needs a new drive, or the control held in the case before would go on moving
        // the gun. Barrel angle and velocity belong to the tank and not to the record, so they are
        // set back separately.
        tank->PopState();
        tank->SetBarrelAngle(0.2f);
        tank->SetBarrelVelocity(65.0f);
        cVYRAutomatonControlledState& record = Take();
        record.mControls[c.code].mOnTime = 0.0f;
        for (int tick = 0; tick < c.ticks; ++tick)
            tank->UpdateDriven(50.0f);
        EXPECT_NEAR(tank->GetBarrelAngle(), c.barrel, 1e-5f) << c.code << " x" << c.ticks;
        EXPECT_NEAR(tank->GetBarrelVelocity(), c.velocity, 1e-3f) << c.code << " x" << c.ticks;
        EXPECT_NEAR(record.mPanelDials[1][2], c.barrel, 1e-5f);
    }
}

// The 600 inputs last 30 s, while twelve shots 2 s apart need only 22 s. That leaves time for a
// thirteenth to show if the limit did not hold.
TEST_F(cTankTest, TwelveShotsADriveWithTheRepeatIntervalBetween)
{
    cVYRAutomatonControlledState& record = Take();
    record.mControls[7].mOnTime = 0.0f;
    std::vector<int> shots;
    for (int input = 0; input < 600; ++input)
    {
        // The control stays held throughout, so a shot shows only as a higher count after the
        // input.
        const Sint32 before = record.mControls[7].mCount;
        tank->UpdateDriven(50.0f);
        if (record.mControls[7].mCount != before)
            shots.push_back(input);
        if (input == 0)
        {
            EXPECT_EQ(record.mPanelCounters[0] - record.mPanelCounters[1], 11) << "shots left";
            // Right after a shot the gun is waiting out the interval.
            EXPECT_EQ(record.mPanelReady, 0);
        }
    }
    ASSERT_EQ(shots.size(), 12u);
    EXPECT_EQ(shots.front(), 0) << "the first shot goes at once";
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_GE((shots[i] - shots[i - 1]) * 50, 2000) << i;
    EXPECT_EQ(record.mPanelCounters[0] - record.mPanelCounters[1], 0);
    EXPECT_EQ(record.mPanelReady, 0);
}

// Two models leave out the barrel, and the flag set below makes the wreck. The barrel control is
// held too, to tell the cases apart: without a barrel model the angle still rises, but in a wreck
// it keeps its 0.2.
TEST_F(cTankTest, NoShotWithoutABarrelOrWhenWrecked)
{
    const struct
    {
        Uint32 models;
        bool wrecked;
    } cases[] = {{2, false}, {3, true}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestTank> other(new cTestTank(c.models));
        ASSERT_TRUE(other->Init());
        ASSERT_TRUE(other->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
        other->SetFlag(0x08000000, c.wrecked);
        cVYRAutomatonControlledState& record = *other->Drive();
        record.mControls[7].mOnTime = 0.0f;
        record.mControls[5].mOnTime = 100.0f;
        other->UpdateControls(&record, 50.0f);
        EXPECT_EQ(record.mControls[7].mCount, 0) << c.models;
        EXPECT_EQ(other->GetBarrel() != nullptr, c.models > 2);
        if (c.wrecked)
            EXPECT_FLOAT_EQ(other->GetBarrelAngle(), 0.2f) << "a wreck only takes the pedals";
        else
            EXPECT_GT(other->GetBarrelAngle(), 0.2f) << "the barrel still moves";
    }
}

TEST_F(cTankTest, TurretAndBarrelArePosedOnlyOnceTheDriveHasAimed)
{
    EXPECT_EQ(tank->GetTurret(), tank->Part(1));
    EXPECT_EQ(tank->GetBarrel(), tank->Part(2));
    tank->Update(0, 16.0f);
    EXPECT_EQ(tank->Part(1)->poses, 0);
    cVYRAutomatonControlledState& record = Take();
    tank->SetTurretAngle(kPi / 2.0f);
    tank->SetBarrelAngle(0.0f);
    // No time passes and aim is not held, so the angles set above stay, yet this counts as the
    // drive having aimed.
    tank->UpdateControls(&record, 0.0f);
    // Read after UpdateControls, so that only the pose made by the next Update is counted.
    const int before = tank->Part(1)->poses;
    tank->Update(0, 16.0f);
    EXPECT_EQ(tank->Part(1)->poses, before + 1);
    // Heading +z turned a quarter: +x, level.
    ExpectVector(tank->Part(1)->forward, {1, 0, 0}, "turret");
    ExpectVector(tank->Part(2)->forward, {1, 0, 0}, "barrel");
    ExpectVector(tank->Part(2)->up, {0, 1, 0}, "up");
    EXPECT_EQ(tank->Part(0)->poses, 0) << "the hull is never posed by the gun";
}

// The turn is the table's 0.001 times the hold time of the steering: 50 ms set here and the 50 ms
// tick make 0.1 radians. The 99 stands for no control. With either pedal held, the steering does
// not turn the hull on the spot.
TEST_F(cTankTest, TurningInPlaceOnlyOffTheRoadWithNoPedal)
{
    const struct
    {
        const char* what;
        Uint32 pedal;
        Uint32 steer;
        Float32 turn;
    } cases[] = {
        {"steer positive", 99, 2, 0.1f}, {"steer negative", 99, 3, -0.1f},
        {"forward held", 0, 2, 0.0f},    {"backward held", 1, 3, 0.0f},
        {"no steering", 99, 99, 0.0f},
    };
    for (const auto& c : cases)
    {
        tank->PopState();
        const Float32 north[3] = {0.0f, 0.0f, 1.0f};
        tank->Place(40.0f, 40.0f, north);
        cVYRAutomatonControlledState& record = Take();
        if (c.pedal != 99)
            record.mControls[c.pedal].mOnTime = 0.0f;
        if (c.steer != 99)
            record.mControls[c.steer].mOnTime = 50.0f;
        tank->UpdateDriven(50.0f);
        Float32 heading[3];
        Float32 at[3];
        tank->GetDirection(heading);
        tank->GetPosition(at);
        EXPECT_NEAR(std::atan2(heading[0], heading[2]), c.turn, 1e-4f) << c.what;
        if (c.turn == 0.0f)
            continue;
        // The turn uses the hold time up; if it were kept, the next tick would count the same time
        // again.
        EXPECT_FLOAT_EQ(record.mControls[c.steer].mOnTime, 0.0f) << c.what;
        // The path point in front and the rear point must move with the hull in the same tick,
        // each 2 units from the middle.
        ExpectVector(tank->GetPathPoint(), {at[0] + 2 * heading[0], at[1], at[2] + 2 * heading[2]},
                     c.what);
        ExpectVector(record.mRearPoint, {at[0] - 2 * heading[0], at[1], at[2] - 2 * heading[2]},
                     c.what);
        ExpectVector(record.mHeading, {heading[0], heading[1], heading[2]}, c.what);
        ExpectVector(record.mHeadingCopy, {heading[0], heading[1], heading[2]}, c.what);
    }
    // The last case's drive has not been popped, so Drive still finds a record for this check.
    tank->hasTable = false;
    {
        cVYRAutomatonControlledState& record = *tank->Drive();
        record.mControls[2].mOnTime = 50.0f;
        EXPECT_FALSE(tank->UpdateDriven(50.0f)) << "no drive table";
    }
}

TEST_F(cTankTest, NoTurningInPlaceOnARoad)
{
    for (size_t i = 0; i < 2; ++i)
    {
        // The pieces run from x 32 to 48 and from 48 to 64, so the tank at 40 stands on the first.
        const Float32 x = 16.0f * static_cast<Float32>(i + 2);
        street[i].Path(PathKey(kGroundCar, 0, 2), {{x, 0, 24}, {x + 16, 0, 24}});
        map.Add(street[i]);
    }
    const Float32 east[3] = {1.0f, 0.0f, 0.0f};
    tank->Place(40.0f, 24.0f, east);
    tank->SetPath(&street[0], PathKey(kGroundCar, 0, 2), nullptr, false);
    cVYRAutomatonControlledState& record = Take();
    record.mControls[2].mOnTime = 50.0f;
    tank->UpdateDriven(50.0f);
    ASSERT_EQ(record.mOffRoad, 0);
    ASSERT_NE(tank->GetNetworkOccupant(), nullptr);
    // The 50 ms set above and the 50 ms tick simply add up, where a turn in place would have set
    // the time back to 0.
    EXPECT_FLOAT_EQ(record.mControls[2].mOnTime, 100.0f) << "the hold time is not taken";
    tank->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cTankTest, TheRecordKeepsTurretAndBarrelPositions)
{
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*tank);
    ASSERT_GE(saved.size(), 4u);
    // The version takes two bytes; adding them gives 2 whichever byte order the record uses.
    EXPECT_EQ(saved[0] + saved[1], 2) << "version 2";
    // The record ends with the places of the turret and the barrel in the model list.
    EXPECT_EQ(saved[saved.size() - 2], 1);
    EXPECT_EQ(saved[saved.size() - 1], 2);
    // The parts are found when the two places differ, skip the hull at 0 and lie within the three
    // models; 2 and 1 swapped will do. One wrong place, such as 3 or 0x80, costs the tank both
    // parts. 0xFF for the turret still gives both.
    const struct
    {
        Uint8 turret;
        Uint8 barrel;
        bool parts;
    } cases[] = {{1, 2, true},  {2, 1, true},     {2, 2, false},  {0, 1, false},
                 {1, 3, false}, {0x80, 2, false}, {0xFF, 2, true}};
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        bytes[bytes.size() - 2] = c.turret;
        bytes[bytes.size() - 1] = c.barrel;
        cKWRefPtr<cTestTank> loaded(new cTestTank(0));
        // A wrong place fails neither the load nor Init; it shows only in the missing parts. The
        // tank starts without keys, so its models come from the record.
        ASSERT_TRUE(file.LoadRecord(*loaded, &bytes, true))
            << int(c.turret) << "," << int(c.barrel);
        ASSERT_TRUE(loaded->Init());
        EXPECT_EQ(loaded->GetTurret() != nullptr, c.parts) << int(c.turret) << "," << int(c.barrel);
        EXPECT_EQ(loaded->GetBarrel() != nullptr, c.parts) << int(c.turret) << "," << int(c.barrel);
        // 0xFF is no index into the model list, so Part cannot be asked for it.
        if (c.parts && c.turret != 0xFF)
        {
            EXPECT_EQ(loaded->GetTurret(), loaded->Part(c.turret));
            EXPECT_EQ(loaded->GetBarrel(), loaded->Part(c.barrel));
        }
    }
    std::vector<Uint8> later = saved;
    // Raises the version from 2 to 3 in whichever of the two bytes holds it.
    later[saved[0] == 2 ? 0 : 1] = 3;
    cKWRefPtr<cTestTank> refused(new cTestTank(0));
    EXPECT_FALSE(file.LoadRecord(*refused, &later)) << "a later version";
    // Drops the last byte, the barrel's place.
    std::vector<Uint8> shorter(saved.begin(), saved.end() - 1);
    cKWRefPtr<cTestTank> cut(new cTestTank(0));
    EXPECT_FALSE(file.LoadRecord(*cut, &shorter)) << "a short record";
}

TEST_F(cTankTest, LightsStayOffAndTheDebugLineShowsTheGun)
{
    tank->SetLights(true, false);
    tank->SetLights(true, true);
    EXPECT_FALSE(tank->AreLightsOn());
    EXPECT_FLOAT_EQ(tank->GetLightTimer(), 0.0f);
    cVYRAutomatonControlledState& record = Take();
    record.mMouse[0] = 12;
    record.mMouse[1] = 345;
    tank->UpdateControls(&record, 0.0f);
    const cPXString& text = tank->GetStateText();
    // The velocity is printed as its setting times 0.01, so 65 reads 0.65, and the mouse numbers
    // are padded to three places.
    EXPECT_EQ(std::string(text.c_str()),
              "Firing: 0, Mouse( 12,345), Orientation<0.00,0.00,1.00>, TurretAngle 0.00, "
              "BarrelAngle 0.20, BarrelVelocity 0.65");
    // Each call returns the same object, so a caller who needs the text for longer has to copy it.
    EXPECT_EQ(&text, &tank->GetStateText()) << "one buffer";
}

TEST_F(cTankTest, ARunningShotFollowsTheBarrel)
{
    cVYRAutomatonControlledState& record = Take();
    record.mControls[7].mOnTime = 0.0f;
    tank->UpdateControls(&record, 50.0f);
    ASSERT_TRUE(effects.effect.running);
    // Moves the barrel part alone and then runs Update, the step that carries a running effect
    // along.
    const auto moveBarrel = [this](Float32 x)
    {
        cVYRModelTransform at;
        at.kind = cVYRModelTransform::kTranslationSet;
        at.translation[0] = x;
        at.translation[2] = 41.0f;
        tank->Part(2)->SetTransform(at);
        tank->Update(0, 16.0f);
    };
    moveBarrel(44.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[0], 44.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[2], 41.0f);
    // A finished shot stays where it was.
    effects.effect.running = false;
    moveBarrel(60.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[0], 44.0f);
    EXPECT_EQ(effects.effect.starts, 1) << "nothing starts it but the trigger";
}

TEST_F(cTankTest, AShotStartsTheEffectAtTheMuzzleWithTheVelocities)
{
    // Just one name, as the effect is made once at Init and a shot only starts it.
    ASSERT_EQ(effects.names, std::vector<std::string>{"tankshot"});
    ASSERT_EQ(tank->GetShotEffect(), &effects.effect);
    cVYRAutomatonControlledState& record = Take();
    tank->SetBarrelVelocity(80.0f);
    record.mControls[7].mOnTime = 0.0f;
    tank->UpdateControls(&record, 50.0f);
    EXPECT_EQ(effects.effect.starts, 1);
    EXPECT_EQ(effects.effect.placed.kind, cVYRModelTransform::kTranslationSet);
    ASSERT_EQ(effects.effect.parameters[0].size(), 1u);
    EXPECT_NEAR(effects.effect.parameters[0][0], 0.8f, 1e-6f) << "the velocity setting x 0.01";
    const Float32 speed = tank->GetSpeed();
    ASSERT_EQ(effects.effect.parameters[15].size(), 3u);
    ExpectVector(effects.effect.parameters[15].data(), {0.0f, 0.0f, speed}, "along the heading");
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(std::string(tank->GetStateText().c_str()).rfind("Firing: 1,", 0), 0u);
    // The fire control is still held, but another 50 ms are far short of the 2000 ms interval.
    tank->UpdateControls(&record, 50.0f);
    EXPECT_EQ(effects.effect.starts, 1) << "not ready again yet";

    tank->Shutdown();
    EXPECT_FALSE(effects.effect.running) << "stopped at once";
    EXPECT_EQ(effects.effect.refs, 0u) << "and let go";
    EXPECT_EQ(tank->GetTurret(), nullptr);

    // Without the description the shots are still counted.
    effects.known = false;
    // The effect is asked for at Init, so this takes a new tank, made after the name has become
    // unknown.
    cKWRefPtr<cTestTank> plain(new cTestTank());
    ASSERT_TRUE(plain->Init());
    EXPECT_EQ(plain->GetShotEffect(), nullptr);
    ASSERT_TRUE(plain->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    cVYRAutomatonControlledState& drive = *plain->Drive();
    drive.mControls[7].mOnTime = 0.0f;
    plain->UpdateControls(&drive, 50.0f);
    EXPECT_EQ(drive.mControls[7].mCount, 1);
    EXPECT_EQ(std::string(plain->GetStateText().c_str()).rfind("Firing: 0,", 0), 0u);
}

TEST_F(cTankTest, SeeThroughCopiesOfTurretAndBarrelComeTowardsTheCameraWhileThePlayerDrives)
{
    cViewFixture fixture(1, 2);
    VYRSetCurrent3DRender(&fixture.scene);
    VYRSetCurrentViewTransform(&fixture.transform);
    cKWRefPtr<cDrivingManager> vehicles(new cDrivingManager());
    city->vehicles = vehicles.get();
    ASSERT_NE(tank->GetTurretOverlay(), nullptr) << "made at Init";
    ASSERT_NE(tank->GetBarrelOverlay(), nullptr);
    // SetUp ran Init before this scene was current, so the copies are asked for again and the
    // scene must then hold them.
    tank->CreateTurretOverlay();
    tank->CreateBarrelOverlay();

    const struct
    {
        size_t index;
        Float32 lift;
    } parts[] = {{1, 1.15f}, {2, 1.25f}};
    const auto copyOf = [&](size_t index)
    {
        cIVYRAnimatedModel* copy = index == 1 ? tank->GetTurretOverlay() : tank->GetBarrelOverlay();
        return copy ? static_cast<cTestModelInstance*>(copy->GetDrawable()) : nullptr;
    };
    for (const auto& p : parts)
    {
        cTestModelInstance* copy = copyOf(p.index);
        ASSERT_NE(copy, nullptr) << p.index;
        EXPECT_NE(copy, tank->Part(p.index)) << "a copy of its own";
        EXPECT_EQ(copy->modelInstance, 0x100u + p.index) << "from the part's own key";
        EXPECT_TRUE(copy->drawInfo.bits & 0x20);
        EXPECT_EQ(std::vector<Float32>(copy->drawInfo.colour, copy->drawInfo.colour + 4),
                  (std::vector<Float32>{0.6f, 1.0f, 0.6f, 0.5f}));
        // Until the player drives, a copy stands exactly where its part does.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(copy->transform.translation[k],
                      tank->Part(p.index)->transform.translation[k]);
        EXPECT_TRUE(fixture.scene.held.count(copy)) << p.index;
    }

    // While the player drives, each copy stands its part's height times the lift nearer the
    // camera; the parts are one unit high.
    vehicles->driving = true;
    // Emptied so that only the coming Update is counted; it must report each copy to the scene
    // once.
    fixture.scene.updates.clear();
    tank->Update(0, 16.0f);
    const Vec3 look = fixture.transform.forward;
    for (const auto& p : parts)
    {
        cTestModelInstance* copy = copyOf(p.index);
        ASSERT_NE(copy, nullptr) << p.index;
        const Float32* part = tank->Part(p.index)->transform.translation;
        // The view's forward points away from the camera, so subtracting it brings the copy
        // nearer, by 1.15 for the turret and 1.25 for the barrel.
        const Float32 want[3] = {part[0] - p.lift * look.x, part[1] - p.lift * look.y,
                                 part[2] - p.lift * look.z};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(copy->transform.translation[k], want[k], 1e-3f) << p.index << " " << k;
        EXPECT_EQ(std::count(fixture.scene.updates.begin(), fixture.scene.updates.end(), copy), 1)
            << p.index;
    }

    // Once the player stops driving, the copies go.
    vehicles->driving = false;
    // The drive tool is asked during Update, so the copies last until the first one after the
    // switch.
    tank->Update(0, 16.0f);
    EXPECT_EQ(tank->GetTurretOverlay(), nullptr);
    EXPECT_EQ(tank->GetBarrelOverlay(), nullptr);
    EXPECT_TRUE(fixture.scene.held.empty());

    // Without a third model key there is no barrel copy; shutting down takes the copies away.
    cKWRefPtr<cTestTank> light(new cTestTank(2));
    const Float32 east[3] = {1.0f, 0.0f, 0.0f};
    light->Place(60.0f, 40.0f, east);
    // The scene is already current here, so the copy made at Init is held without a further call.
    ASSERT_TRUE(light->Init());
    EXPECT_NE(light->GetTurretOverlay(), nullptr);
    EXPECT_EQ(light->GetBarrelOverlay(), nullptr);
    EXPECT_EQ(fixture.scene.held.size(), 1u);
    light->Shutdown();
    EXPECT_EQ(light->GetTurretOverlay(), nullptr);
    EXPECT_TRUE(fixture.scene.held.empty());

    // The manager and the view fixture are locals of this test, while the city and the current
    // view pointers live on into TearDown, so all three are reset before the locals end.
    city->vehicles = nullptr;
    VYRSetCurrentViewTransform(nullptr);
    VYRSetCurrent3DRender(nullptr);
}
