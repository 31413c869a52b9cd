/*
 * Checks the helicopter apart from the player's drive: Init and Shutdown, the saved record,
 * heading, dispatch events, random placement, script parameters, the flight step and the pad point
 * of its model. Tests set the flight record or the controls by hand, advance time through
 * StepFlight in seconds or Update in milliseconds, and read back position, phase and effects.
 * Positions are in metres, while the flight record uses units of 0.3 m, so expected flight values
 * carry a factor of 3.3333. The flight record exists only between Init and Shutdown, which bounds
 * the use of Flight() and PlaceBody.
 */
#include "automata/aircraft/VYRAircraftRandom.h"
#include "automata/script/cVYRDriveParams.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/HelicopterStandIns.h"
#include "tests/automata/ModelPointStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/render/RenderTestSupport.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace
{

constexpr Float32 kHeliNaN = std::numeric_limits<Float32>::quiet_NaN();

// Logs the removal of an occupant's controllers as well.
class cHeliControllers final : public cAutomataControllersByName
{
public:
    void RemoveAttractors(cIVYROccupant*) override { log.emplace_back("remove all"); }
};

// A helicopter with a main model, on which the rotor looks sit.
class cBladedHelicopter final : public cTestHelicopter
{
public:
    // Adding the key in the constructor gives the helicopter its main model before a test can call
    // Init.
    cBladedHelicopter() { AddModelKey({kVYRModelResourceType, 0x77, 0x300}); }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        auto* part = new cTestModelInstance(key.instance, {-2, 0, -2, 2, 2, 2});
        // The out pointer carries a reference of its own, which the caller then has to release.
        part->AddRef();
        *out = part;
        return true;
    }
};

// A helicopter whose main model comes from a model with named points.
class cPadHelicopter final : public cTestHelicopter
{
public:
    cPadHelicopter() { AddModelKey({kVYRModelResourceType, 0x77, 0x300}); }
    // Shared by the parts this helicopter loads. A test must name the points on it before Init,
    // which reads the pad point and settles the home.
    cKWRefPtr<cPointModel> model{new cPointModel()};

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        auto* part = new cPointPart(key.instance, model.get());
        part->AddRef();
        *out = part;
        return true;
    }
};

// Every test gets a new scope. Its constructor and destructor both release the reserved points,
// which belong to the class cVYRHelicopter and would otherwise outlive the helicopter that
// reserved them.
class cHelicopterTest : public ::testing::Test
{
protected:
    cHelicopterScope scope;
};

} // namespace

TEST_F(cHelicopterTest, InitTakesItsPadAsHomeAndMakesItsEffects)
{
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
    EXPECT_EQ(heli->GetClassID(), 0x8ba98edau);
    EXPECT_EQ(heli->GetKindID(), 0x10c10000u);
    ASSERT_NE(heli->GetFlight(), nullptr);
    ASSERT_NE(heli->GetControls(), nullptr);
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseParked);
    Float32 home[3];
    heli->GetHome(home);
    EXPECT_FLOAT_EQ(home[0], 300.0f);
    EXPECT_FLOAT_EQ(home[2], 200.0f);
    EXPECT_FLOAT_EQ(heli->GetHoldAltitude(), 10.0f);
    Float32 beam[3];
    heli->GetSpotlightDirection(beam);
    // The rest beam is (0, -0.7071, 0.7071), 45 degrees down and forward.
    EXPECT_NEAR(beam[1], -0.7071f, 1e-4f);
    EXPECT_NEAR(beam[2], 0.7071f, 1e-4f);
    for (const char* name : {"copter_spotlight", "heli_closetoground", "aircraftindicate"})
        EXPECT_EQ(scope.effects.made[name].refs, 1u) << name;
    EXPECT_TRUE(heli->Init()) << "a second Init changes nothing";
    // Another pass through the effect creation would have raised this count to 2.
    EXPECT_EQ(scope.effects.made["copter_spotlight"].refs, 1u);

    const Float32 target[3] = {50.0f, 0.0f, 60.0f};
    // The raw setter stores the target without reserving it, so the reservation is made by hand on
    // the next line. Shutdown must then find it through the stored destination and release it.
    heli->SetDestinationRaw(target);
    cVYRHelicopter::ReservePoint(target);
    EXPECT_TRUE(heli->Shutdown());
    // From here on Flight() would dereference null, so what follows looks only at the reserved
    // points and the effects.
    EXPECT_EQ(heli->GetFlight(), nullptr);
    EXPECT_FALSE(cVYRHelicopter::IsPointReserved(target)) << "its target is given back";
    for (const char* name : {"copter_spotlight", "heli_closetoground", "aircraftindicate"})
    {
        EXPECT_EQ(scope.effects.made[name].refs, 0u) << name;
        EXPECT_EQ(scope.effects.made[name].stops, 1u) << name;
    }
}

TEST_F(cHelicopterTest, SavedHomeIsKeptAndLaterVersionsAreRefused)
{
    cScratchSaveFile file;
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
    // Moves the body but not the home, so the two can be told apart after loading.
    heli->PlaceBody(500.0f, 80.0f, 400.0f);
    std::vector<Uint8> saved;
    cKWRefPtr<cTestHelicopter> back = file.RoundTrip(*heli, &saved);
    ASSERT_TRUE(back);
    // The version checks below index the first four bytes.
    ASSERT_GE(saved.size(), 4u);
    // Versions are 16-bit with the low byte first; the aircraft's record is nested directly after
    // the helicopter's own.
    EXPECT_EQ(saved[0] | (saved[1] << 8), 1) << "its own version";
    EXPECT_EQ(saved[2] | (saved[3] << 8), 1) << "then the aircraft's";
    back->Init();
    Float32 at[3];
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 300.0f) << "back on its saved pad, not where it was flying";
    EXPECT_FLOAT_EQ(at[2], 200.0f);
    back->Shutdown();

    // A later version of its own, or of the aircraft part inside it, is refused.
    for (size_t at : {size_t(0), size_t(2)})
    {
        std::vector<Uint8> later = saved;
        // Raises the low byte of one version from 1 to 2 and leaves the other at 1, so each check
        // has to refuse the record by itself.
        later[at] = 2;
        // A fresh helicopter has a zero home, which shows whether a refused load wrote anything.
        cKWRefPtr<cTestHelicopter> refused(new cTestHelicopter());
        EXPECT_FALSE(file.LoadRecord(*refused, &later)) << at;
        Float32 home[3];
        refused->GetHome(home);
        EXPECT_FLOAT_EQ(home[0], 0.0f) << "no home read";
    }
    // A home height that is no number is refused too.
    std::vector<Uint8> broken = saved;
    const Uint8 nan[4] = {0x00, 0x00, 0xc0, 0x7f};
    // Only the last four bytes of the record change. Both versions stay valid, so the refusal must
    // come from the value.
    std::copy(nan, nan + 4, broken.end() - 4);
    cKWRefPtr<cTestHelicopter> refused(new cTestHelicopter());
    EXPECT_FALSE(file.LoadRecord(*refused, &broken));
    Float32 home[3];
    refused->GetHome(home);
    EXPECT_FLOAT_EQ(home[2], 0.0f) << "the home stays unset";
    heli->Shutdown();
}

TEST_F(cHelicopterTest, DirectionSetsTheHeadingInTenths)
{
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
    // The heading is the angle from +z toward +x in tenths of a degree: (1, 0, 0) is 90 degrees,
    // so 900. It is signed, with -x giving -900 and not 2700, and the vector need not be of unit
    // length, as (1, 0, 1) shows.
    const struct
    {
        Float32 direction[3];
        Float32 heading;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f}, 0.0f},     {{1.0f, 0.0f, 0.0f}, 900.0f},
        {{-1.0f, 0.0f, 0.0f}, -900.0f}, {{0.0f, 0.0f, -1.0f}, 1800.0f},
        {{1.0f, 0.0f, 1.0f}, 450.0f},
    };
    for (const auto& c : cases)
    {
        heli->SetDirection(c.direction);
        EXPECT_NEAR(heli->Flight().heading, c.heading, 0.05f) << c.direction[0];
    }
    heli->Shutdown();
}

TEST_F(cHelicopterTest, DispatchStateFiresOnChangeAndCallsTheRepulsorOverACrime)
{
    cHeliControllers controllers;
    // The city keeps only the address, so the controllers are declared before the helicopter and
    // outlive it.
    scope.city.city->extra[kVYRSubsystemAutomataControllerManager] = &controllers;
    cAutomataEventRecorder events;
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
    heli->AddListener(&events);

    heli->SetCategoryCode(5);
    EXPECT_EQ(heli->GetCategoryCode(), 5u);
    EXPECT_TRUE(controllers.log.empty()) << "no crime state: no repulsor";
    heli->SetCategoryCode(5);
    // Two calls with code 5 leave one event: number 7, carrying the new code as its value.
    ASSERT_EQ(events.events.size(), 1u) << "the same state again fires nothing";
    EXPECT_EQ(std::get<1>(events.events[0]), 7u);
    EXPECT_EQ(std::get<2>(events.events[0]), 5u);

    // Parked with no crime simulator, the pick returns to base on top of its state 54.
    heli->PushState(kVYRHeliStatePickCrime, nullptr, -1.0f, false, 0, 0, nullptr);
    // The code is still 5 from above, and setting 5 again would count as no change. Going through
    // 3 makes the next call a real one.
    heli->SetCategoryCode(3);
    heli->SetCategoryCode(5);
    // The old controllers are removed before the repulsor is made, and the two changes together
    // cause this only once.
    EXPECT_EQ(controllers.log,
              (std::vector<std::string>{"remove all", "make riot_police_repulsor"}));
    heli->SetDispatchID(42);
    EXPECT_EQ(heli->GetShortCode(), 42u);
    heli->Shutdown();
}

TEST_F(cHelicopterTest, RandomPlacementIsForSelfControlledOnly)
{
    cPXMersenneTwister random(5);
    // A fixed seed makes the draws repeatable. The global keeps a pointer to this local generator,
    // so it is set back to null before the test ends.
    VYRSetAircraftRandom(&random);
    cKWRefPtr<cTestHelicopter> heli(new cTestHelicopter());
    heli->SetPosition(1.0f, 2.0f, 3.0f);
    // Refusal must also leave the position untouched.
    EXPECT_FALSE(heli->PlaceAtRandomPosition());
    Float32 at[3];
    heli->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 1.0f);
    heli->SetSelfControlled(true);
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(heli->PlaceAtRandomPosition());
        heli->GetPosition(at);
        // The city measures 1024 by 512 m, and placement falls between half and three quarters of
        // each side: 512 to 768 in x and 256 to 384 in z.
        EXPECT_GE(at[0], 512.0f);
        EXPECT_LT(at[0], 768.0f);
        EXPECT_GE(at[2], 256.0f);
        EXPECT_LT(at[2], 384.0f);
        EXPECT_FLOAT_EQ(at[1], scope.city.terrain.altitude + 200.0f);

        Float32 toward[3];
        heli->PickRandomDirection(at, toward);
        EXPECT_NEAR(
            std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]), 1.0f,
            1e-5f);
        EXPECT_GE(toward[1], 0.0f) << "never below the height it starts from";
    }
    VYRSetAircraftRandom(nullptr);
}

TEST(HelicopterFlightParams, ScriptValuesReplaceOnlyRealNonZeroWords)
{
    const Float32 nan = kHeliNaN;
    // Zero, NaN and infinity all count as not given and leave the defaults. A bank of 2 radians is
    // stored in tenths of a degree, 2 * 572.9578 = 1145.9, while the default 300 is 30 degrees.
    const struct
    {
        Float32 given;
        Float32 massAfter;
        Float32 bankMaxAfter; // from the same value as BankMax, in radians
    } cases[] = {
        {0.0f, 1.5f, 300.0f},
        {nan, 1.5f, 300.0f},
        {std::numeric_limits<Float32>::infinity(), 1.5f, 300.0f},
        {2.0f, 2.0f, 2.0f * 572.9578f},
    };
    for (const auto& c : cases)
    {
        cVYRHelicopterParams params;
        cVYRHelicopterDriveParams drive;
        drive.Mass = c.given;
        drive.BankMax = c.given;
        params.Apply(drive);
        EXPECT_FLOAT_EQ(params.mass, c.massAfter) << c.given;
        EXPECT_FLOAT_EQ(params.bankMax, c.bankMaxAfter) << c.given;
        EXPECT_FLOAT_EQ(params.power, 240.0f) << "a word not given stays";
    }
    // New parameters, so the load factor below comes from defaults and not from a mass set in the
    // loop.
    cVYRHelicopterParams params;
    cVYRHelicopterDriveParams drive;
    drive.MaxSpeed = 0.05f; // metres per millisecond
    params.Apply(drive);
    // 0.05 m/ms is 50 m/s, or about 166.7 flight units per second.
    EXPECT_NEAR(params.maxSpeed, 0.05f * 1000.0f * 3.3333333f, 1e-3f);
    EXPECT_NEAR(params.LoadFactor(), 0.8410596f, 1e-6f);
}

TEST(HelicopterFlightParams, HeadingWrapsOnceEachWay)
{
    // Both 0 and 3600 are left alone; only values beyond them wrap. Each case lies within one turn
    // of the range, so a single addition or subtraction is enough.
    const Float32 cases[][2] = {
        {3600.0f, 3600.0f}, {3600.5f, 0.5f}, {-0.5f, 3599.5f}, {0.0f, 0.0f}, {1800.0f, 1800.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VYRHeliWrapHeading(c[0]), c[1]) << c[0];
}

TEST_F(cHelicopterTest, EngineStartSpinsTheRotorForFourSecondsBeforeItRises)
{
    // On its pad at the 2 m floor that holds over its own lot.
    cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 12.0f, 200.0f);
    heli->StartEngine();
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseSpinningUp);
    // Full collective is set from the start, so only the slow rotor can be what keeps the
    // helicopter down.
    heli->Controls().collective = 100.0f;
    Float32 at[3];
    // The rotor gains 100 per second, or 20 a step. Nineteen steps reach 380, one short of the 400
    // needed for lift.
    for (int step = 1; step <= 19; ++step)
    {
        heli->StepFlight(0.2f);
        heli->GetPosition(at);
        EXPECT_FLOAT_EQ(at[1], 12.0f) << "no rise before the rotor is at speed, step " << step;
        EXPECT_NEAR(heli->Flight().rotor, 20.0f * static_cast<Float32>(step), 1e-3f);
    }
    for (int step = 0; step < 10; ++step)
        heli->StepFlight(0.2f);
    // The first of the ten extra steps reaches 400 and the other nine must not exceed it;
    // unchecked, the rotor would be at 580.
    EXPECT_FLOAT_EQ(heli->Flight().rotor, 400.0f);
    heli->GetPosition(at);
    EXPECT_GT(at[1], 12.0f) << "full collective lifts it once the rotor is at speed";
    // A second start must not throw a helicopter with its rotor at speed back into the spin-up.
    heli->StartEngine();
    EXPECT_EQ(heli->Flight().phase, kVYRHeliPhaseFlying);
    heli->Shutdown();
}

TEST_F(cHelicopterTest, TheEngineSwitchesTheRotorFromStillToSpinningBlades)
{
    cKWRefPtr<cBladedHelicopter> heli(new cBladedHelicopter());
    heli->SetPosition(300.0f, 12.0f, 200.0f);
    heli->Init();
    // Map entries do not move when others are added, so these references stay good through the
    // engine start and Shutdown.
    cHeliTestEffect& still = scope.effects.made["helibladestill"];
    cHeliTestEffect& spinning = scope.effects.made["heliblade"];
    EXPECT_TRUE(still.running);
    EXPECT_FALSE(spinning.running);
    EXPECT_EQ(still.refs, 1u);

    heli->StartEngine();
    EXPECT_TRUE(spinning.running);
    EXPECT_FALSE(still.running);

    heli->Shutdown();
    EXPECT_FALSE(spinning.running);
    EXPECT_EQ(still.refs, 0u);
    EXPECT_EQ(spinning.refs, 0u);
}

TEST(HelicopterFlight, StepCases)
{
    enum eSetUp
    {
        kParkedEngineOnSinking,
        kRoofUnderneath,
        kHugePedal,
        kNaNPosition,
        kFarOutsideTheCity,
    };
    const struct
    {
        eSetUp setUp;
        const char* what;
    } cases[] = {
        {kParkedEngineOnSinking, "a parked helicopter with its engine on does not sink"},
        {kRoofUnderneath, "the roof under it is its landing surface"},
        {kHugePedal, "a yaw rate lost to overflow keeps its old value"},
        {kNaNPosition, "a position gone wrong resets it at home"},
        {kFarOutsideTheCity, "the flight box reaches 1000 m beyond the city"},
    };
    for (const auto& c : cases)
    {
        // A scope for each case keeps the roof of one case out of the ground search of another.
        cHelicopterScope local;
        cKWRefPtr<cTestHelicopter> heli = local.Parked(300.0f, 10.0f, 200.0f);
        cVYRHelicopterFlight& f = heli->Flight();
        Float32 at[3];
        switch (c.setUp)
        {
            case kParkedEngineOnSinking:
                // Set directly, without StartEngine, so the phase stays parked while the engine is
                // on and the body has a downward speed. The step must cancel that speed as well as
                // hold the height.
                f.engineOn = 1;
                f.rotor = 400.0f;
                f.velocity[1] = -50.0f;
                heli->StepFlight(0.2f);
                heli->GetPosition(at);
                EXPECT_FLOAT_EQ(at[1], 10.0f) << c.what;
                EXPECT_FLOAT_EQ(f.velocity[1], 0.0f) << c.what;
                break;
            case kRoofUnderneath:
            {
                cKWRefPtr<cTestOccupant> roof =
                    local.Building(280.0f, 180.0f, 320.0f, 220.0f, 45.0f);
                heli->PlaceBody(300.0f, 60.0f, 200.0f);
                heli->StepFlight(0.2f);
                // The roof at 45 m is 150 flight units. Away from the building the surface falls
                // back to the terrain at 10 m, 33.3 units.
                EXPECT_NEAR(f.landingSurface, 45.0f * 3.3333333f, 1e-3f) << c.what;
                heli->PlaceBody(500.0f, 60.0f, 400.0f);
                heli->StepFlight(0.2f);
                EXPECT_NEAR(f.landingSurface, 10.0f * 3.3333333f, 1e-3f) << "the ground elsewhere";
                break;
            }
            case kHugePedal:
                heli->SetFlightPhase(kVYRHeliPhaseFlying);
                heli->PlaceBody(300.0f, 100.0f, 200.0f);
                f.yawRate = 12.0f;
                // 1e30 is still a finite Float32, so the overflow arises in the step's own
                // arithmetic and not in the input.
                heli->Controls().pedal = 1e30f;
                heli->StepFlight(0.2f);
                EXPECT_TRUE(std::isfinite(f.yawRate)) << c.what;
                EXPECT_FLOAT_EQ(f.yawRate, 12.0f) << c.what;
                break;
            case kNaNPosition:
                heli->SetFlightPhase(kVYRHeliPhaseFlying);
                // Only the flight record is spoiled, since PlaceBody would write the automaton's
                // position too. Recovery covers place, phase and facing, which returns to +z.
                f.bodyPosition[0] = kHeliNaN;
                heli->StepFlight(0.2f);
                heli->GetPosition(at);
                EXPECT_FLOAT_EQ(at[0], 300.0f) << c.what;
                EXPECT_FLOAT_EQ(at[2], 200.0f) << c.what;
                EXPECT_EQ(f.phase, kVYRHeliPhaseParked) << c.what;
                heli->GetDirection(at);
                EXPECT_FLOAT_EQ(at[2], 1.0f) << c.what;
                break;
            case kFarOutsideTheCity:
                heli->SetFlightPhase(kVYRHeliPhaseFlying);
                heli->PlaceBody(-5000.0f, 200.0f, 9000.0f);
                heli->StepFlight(0.2f);
                heli->GetPosition(at);
                // Each side is limited separately: x = -5000 stops at -1000, and z = 9000 at the
                // city's 512 m plus 1000.
                EXPECT_FLOAT_EQ(at[0], -1000.0f) << c.what;
                EXPECT_FLOAT_EQ(at[2], 512.0f + 1000.0f) << c.what;
                EXPECT_FALSE(heli->IsRemoving()) << "kept, not removed";
                break;
        }
        heli->Shutdown();
    }
}

TEST_F(cHelicopterTest, AStalledFrameIsCutToAFifthOfASecond)
{
    const Float32 frames[][2] = {{5000.0f, 200.0f}, {200.0f, 200.0f}, {100.0f, 100.0f}};
    for (const auto& frame : frames)
    {
        cKWRefPtr<cTestHelicopter> heli = scope.Parked(300.0f, 10.0f, 200.0f);
        // Flying away, so that it does not settle back on its pad.
        const Float32 away[3] = {600.0f, 0.0f, 400.0f};
        heli->SetDestinationRaw(away);
        heli->PushState(kVYRHeliStateFlyTo, nullptr, -1.0f, false, 0, 0, nullptr);
        heli->StartEngine();
        heli->Update(0, frame[0]);
        // The rotor's gain of 100 per second reveals the time used: a 5000 ms frame gives 20, the
        // same as 200 ms, while 100 ms passes uncut and gives 10.
        EXPECT_NEAR(heli->Flight().rotor, 100.0f * frame[1] * 0.001f, 1e-3f) << frame[0];
        heli->Shutdown();
    }
}

TEST_F(cHelicopterTest, AModelPadPointMovesTheNewHelicopterOntoItsPad)
{
    // Home is the position minus the pad point turned to the facing. With the point (2, 1, 3),
    // facing +z gives (300 - 2, 10 - 1, 200 - 3) = (298, 9, 197). Facing +x turns the point into
    // (3, 1, -2), giving (297, 9, 202). The direction of length 4 shows that length does not
    // matter.
    const struct
    {
        const char* what;
        bool named;
        Float32 direction[3];
        Float32 home[3];
    } cases[] = {
        {"no pad point", false, {0, 0, 1}, {300, 10, 200}},
        {"facing +z the point is taken as it is", true, {0, 0, 1}, {298, 9, 197}},
        {"facing -z it is turned about the vertical", true, {0, 0, -1}, {302, 9, 203}},
        {"facing +x, model z becomes x", true, {1, 0, 0}, {297, 9, 202}},
        {"facing -x", true, {-4, 0, 0}, {303, 9, 198}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cPadHelicopter> heli(new cPadHelicopter());
        // Two points share the name and the first one counts; the other name below must be
        // ignored.
        if (c.named)
            heli->model->Name("fx_00_helipad", {{2, 1, 3}, {9, 9, 9}});
        heli->model->Name("fx_00_other", {{50, 50, 50}});
        heli->SetPosition(300.0f, 10.0f, 200.0f);
        // The facing has to be set before Init, because the pad point is turned by it there.
        heli->SetDirection(c.direction);
        ASSERT_TRUE(heli->Init()) << c.what;
        Float32 home[3];
        heli->GetHome(home);
        Float32 at[3];
        heli->GetPosition(at);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(home[i], c.home[i], 1e-4f) << c.what << " " << i;
            EXPECT_NEAR(at[i], c.home[i], 1e-4f) << c.what << " " << i;
        }
        heli->Shutdown();
    }
    // A known home wins over the pad point.
    cKWRefPtr<cPadHelicopter> back(new cPadHelicopter());
    back->model->Name("fx_00_helipad", {{2, 1, 3}});
    const Float32 saved[3] = {100.0f, 20.0f, 50.0f};
    back->SetHome(saved);
    // This flag is what makes Init keep the stored home. The pad point is still present, and
    // applying it would shift x away from 100.
    back->SetHomeKnown(true);
    ASSERT_TRUE(back->Init());
    Float32 at[3];
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 100.0f);
    EXPECT_FLOAT_EQ(at[2], 50.0f);
    back->Shutdown();
}
