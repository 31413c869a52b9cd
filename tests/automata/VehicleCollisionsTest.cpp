#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "city/VYRCityGlobals.h"
#include "render/VYRCurrentView.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/VehicleKindsStandIns.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using cCollidingCar = tKindsHandle<cVYRVehicle>;

class cVehicleCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(1024.0f, 1024.0f);
        city->subsystems[kVYRSubsystemTerrain] = &terrain;
        city->subsystems[kVYRSubsystemEffectsManager] = &effects;
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = &map;
        SetVYRCity(city);
        VYRGetGroundTuning() = sVYRGroundTuning{};
        car->Place(100.0f, 0.0f, 100.0f);
        car->Face(1.0f, 0.0f, 0.0f);
        car->SetSize(4.0f);
    }
    void TearDown() override { ClearVYRCity(city); }

    cKindsMessages messages{{kVYRMessageAutomataCollision}};
    cKindsTerrain terrain;
    cKindsEffects effects;
    cGroundMap map;
    cKWRefPtr<cKindsCity> city{new cKindsCity()};
    cKWRefPtr<cCollidingCar> car{new cCollidingCar()};
};

} // namespace

TEST_F(cVehicleCollisionTest, AHitTurnsAndHoldsTheVehicleForFiveSecondsOnce)
{
    cKWRefPtr<cCollidingCar> other(new cCollidingCar());
    EXPECT_TRUE(car->OnCollision(nullptr, 0));
    EXPECT_EQ(messages.counts[kVYRMessageAutomataCollision], 0) << "no other, no message";

    EXPECT_TRUE(car->OnCollision(other.get(), 0));
    EXPECT_EQ(messages.counts[kVYRMessageAutomataCollision], 1);
    ASSERT_EQ(car->GetCurrentStateId(), kVYRStateCollision);
    EXPECT_FLOAT_EQ(car->GetCurrentState()->mDuration, 5000.0f);
    EXPECT_TRUE(car->TestFlag(0x10000000));
    const Float32* h = car->Heading();
    // Adding a vector of length 0.5 to a unit vector can turn it by at most asin 0.5, which is 30
    // degrees or 0.5236 radians, so after normalising h[0] cannot fall below about 0.866.
    EXPECT_NEAR(std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]), 1.0f, 1e-5f);
    // The push is half a unit: the heading moves off (1, 0, 0) by at most 30 degrees.
    EXPECT_GE(h[0], std::cos(0.5236f) - 1e-4f);
    // The values are copied because Heading() hands out a pointer: a later comparison through it
    // could compare the heading with itself and miss a second turn.
    const Float32 turned[3] = {h[0], h[1], h[2]};

    // Uses up 1000 of the 5000 ms, so that a restarted timer would show as 5000 instead of 4000.
    // The 3900 ms further down bring the total to 4900, still inside the hold, and the last 200
    // end it.
    car->UpdateState(1000.0f);
    EXPECT_TRUE(car->OnCollision(other.get(), 0));
    EXPECT_EQ(messages.counts[kVYRMessageAutomataCollision], 2) << "a second hit still tells";
    EXPECT_FLOAT_EQ(car->GetCurrentState()->mDuration, 4000.0f) << "and does not extend";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(car->Heading()[i], turned[i]) << "nor turn";

    EXPECT_TRUE(car->UpdateState(3900.0f)) << "the collided vehicle holds the tick";
    EXPECT_FLOAT_EQ(car->Position()[0], 100.0f);
    EXPECT_EQ(car->GetCurrentStateId(), kVYRStateCollision);
    car->UpdateState(200.0f);
    // The state was pushed locked: when it runs out the vehicle is dismissed above it.
    EXPECT_NE(car->GetCurrentStateId(), kVYRStateCollision) << "over after 5000 ms";
    EXPECT_TRUE(car->IsRemoving());
}

TEST_F(cVehicleCollisionTest, ATakenPieceDropsOnlyASelfControlledVehicleHighAboveTheSurface)
{
    // What counts is the distance from y to the higher of ground and water, without its sign, and
    // it has to exceed 5.0. With ground 0, water 8 and y 12 it is 4.0 and not 12.0, so the vehicle
    // is removed; at y 14 it is 6.0 and the vehicle falls.
    const struct
    {
        bool selfControlled;
        Float32 x, y, ground, water;
        bool falls;
    } cases[] = {
        {false, 100.0f, 30.0f, 0.0f, 0.0f, false}, // without self control always removed
        {true, 100.0f, 15.0f, 10.0f, 0.0f, false}, // exactly 5.0 above the ground
        {true, 100.0f, 15.01f, 10.0f, 0.0f, true},
        {true, 100.0f, 4.99f, 10.0f, 0.0f, true},   // 5.01 below it counts too
        {true, 100.0f, 12.0f, 0.0f, 8.0f, false},   // 4.0 above the water surface
        {true, 100.0f, 14.0f, 0.0f, 8.0f, true},    // 6.0 above it
        {true, -20.0f, 50.0f, 0.0f, 0.0f, false},   // outside the city
    };
    for (const auto& c : cases)
    {
        // A new vehicle per case, because EndTrip leaves the old one either in state 14 or marked
        // for removal. The two checks below expect opposite answers, so a vehicle that does both
        // or neither fails.
        cKWRefPtr<cCollidingCar> one(new cCollidingCar());
        one->Place(c.x, c.y, 100.0f);
        one->SetSelfControlled(c.selfControlled);
        terrain.ground = c.ground;
        terrain.water = c.water;
        one->EndTrip();
        EXPECT_EQ(one->GetCurrentStateId() == 14, c.falls) << c.selfControlled << " " << c.y;
        EXPECT_EQ(one->IsRemoving(), !c.falls) << c.selfControlled << " " << c.y;
        if (c.falls)
        {
            EXPECT_LT(one->GetCurrentState()->mDuration, 0.0f) << "falls until it is removed";
        }
    }
}

TEST_F(cVehicleCollisionTest, AFallingVehicleTeetersThenIsRemovedOnTheTickItReachesTheGround)
{
    car->Place(100.0f, 40.0f, 100.0f);
    car->Face(0.8f, 0.6f, 0.0f);
    car->SetSelfControlled(true);
    car->EndTrip();
    // The cast is unchecked; the id test after it confirms which record this is. In it mValues[2]
    // is the centre of the teetering, mValues[3] the teeter time left in ms and mValues[0] the
    // vertical speed per ms.
    auto* fall = static_cast<cVYRAutomatonState14*>(car->GetCurrentState());
    ASSERT_EQ(fall->mStateId, 14u);
    const Float32 centre = fall->mValues[2];
    EXPECT_FLOAT_EQ(centre, 0.6f);
    EXPECT_GE(fall->mValues[3], 1000.0f);
    EXPECT_LT(fall->mValues[3], 2500.0f);
    while (fall->mValues[3] > 0.0f)
    {
        const Float32 before = car->Heading()[1];
        car->UpdateState(50.0f);
        EXPECT_FLOAT_EQ(car->Position()[1], 40.0f) << "no fall while it teeters";
        // Renormalising after the clamp may move y a little inside the band.
        EXPECT_LE(std::fabs(car->Heading()[1] - centre), 0.05f + 1e-3f);
        EXPECT_NE(car->Heading()[1], before);
    }
    int ticks = 0;
    while (!car->IsRemoving() && ticks < 1000)
    {
        // The next height is worked out from the speed as it stands before the tick. Removal has
        // to come on the very tick whose step reaches 0 or less, so one tick early or late fails.
        const Float32 next = car->Position()[1] + 50.0f * fall->mValues[0];
        car->UpdateState(50.0f);
        ++ticks;
        EXPECT_EQ(car->IsRemoving(), next <= 0.0f) << "at " << next;
    }
    EXPECT_TRUE(car->IsRemoving());
    EXPECT_TRUE(effects.names.empty()) << "no splash on land";
}

TEST_F(cVehicleCollisionTest, AVehicleLandingInWaterSplashesAndSinksForItsDrawnTime)
{
    terrain.ground = -30.0f;
    terrain.water = 0.0f;
    car->Place(100.0f, 10.0f, 100.0f);
    car->SetSelfControlled(true);
    car->EndTrip();
    auto* fall = static_cast<cVYRAutomatonState14*>(car->GetCurrentState());
    // Clearing the teeter time lets the fall begin without the drawn delay. The loop below stops
    // at the first effect or at a removal, and the count of 1 tells that it was the splash.
    fall->mValues[3] = 0.0f;
    while (effects.names.empty() && !car->IsRemoving())
        car->UpdateState(100.0f);
    ASSERT_EQ(effects.names.size(), 1u);
    EXPECT_EQ(effects.names[0], "car_splash");
    EXPECT_TRUE(effects.effect.running);
    EXPECT_FLOAT_EQ(effects.effect.placed.translation[0], 100.0f);
    EXPECT_FLOAT_EQ(effects.effect.placed.scale, 1.0f);
    EXPECT_FALSE(car->IsRemoving());
    const Float32 sink = fall->mValues[4];
    EXPECT_GE(sink, 0.0f);
    EXPECT_LT(sink, 1000.0f);

    Float32 sunk = 0.0f;
    while (!car->IsRemoving())
    {
        // Removal may overshoot the drawn time by at most one tick: a sink time of 437 ms is used
        // up by the 44th tick at 440, and the limit is 447. The assertion also ends the loop,
        // which would otherwise run forever with a car that is never removed.
        car->UpdateState(10.0f);
        sunk += 10.0f;
        ASSERT_LE(sunk, sink + 10.0f);
    }
    EXPECT_EQ(effects.names.size(), 1u) << "one splash";
    EXPECT_FALSE(effects.effect.running) << "stopped at the removal";
}

TEST_F(cVehicleCollisionTest, AWaterLandingWithoutSinkTimeIsRemovedOnTheNextTick)
{
    terrain.ground = -30.0f;
    car->Place(100.0f, 8.0f, 100.0f);
    car->SetSelfControlled(true);
    car->EndTrip();
    auto* fall = static_cast<cVYRAutomatonState14*>(car->GetCurrentState());
    fall->mValues[3] = 0.0f;
    // At -1.0 per ms a tick of 10 ms covers 10 units, more than the height of 8, so the car meets
    // the water in a single update.
    fall->mValues[0] = -1.0f;
    car->UpdateState(10.0f);
    ASSERT_EQ(effects.names.size(), 1u);
    // As if r were 0: faded at once, nothing left to sink.
    fall->mValues[4] = 0.0f;
    car->StartFade(0.0f, 0.0f);
    car->UpdateState(10.0f);
    EXPECT_TRUE(car->IsRemoving());
    EXPECT_EQ(effects.names.size(), 1u) << "not splashed again";
}

TEST_F(cVehicleCollisionTest, PullingOverMovesAwayFromTheControllersOwnerForOneSecond)
{
    // Heading +x: the side is +z; the owner on one side or the other decides the way.
    const struct
    {
        // An owner at z 90 lies on the -z side of the car at 100, so the car moves towards +z; one
        // at 110 sends it the other way.
        Float32 ownerZ;
        Float32 way;
    } cases[] = {{90.0f, 1.0f}, {110.0f, -1.0f}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cCollidingCar> one(new cCollidingCar());
        one->Place(100.0f, 0.0f, 100.0f);
        one->Face(1.0f, 0.0f, 0.0f);
        one->SetSize(4.0f);
        cKWRefPtr<cCollidingCar> owner(new cCollidingCar());
        owner->Place(100.0f, 0.0f, c.ownerZ);
        cKindsController controller;
        controller.owner = owner->GetOccupant();
        map.ground = 2.0f;
        ASSERT_TRUE(one->PushState(21, &controller, -1.0f, false, 0, 0, nullptr));
        one->UpdateState(100.0f);
        EXPECT_NEAR(one->GetCurrentState()->mDuration, -1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(one->Position()[2], 100.0f) << "the first tick only sets up";
        Float32 z = 100.0f;
        // One set-up tick and nine moving ticks make 1000 ms, so the motion seen lasts 0.9 s and
        // covers 4.0 x 1.5 x 0.9 = 5.4 units. The tick after the loop finds the second used up and
        // restores the heading.
        for (int i = 0; i < 9; ++i)
        {
            one->UpdateState(100.0f);
            EXPECT_GT((one->Position()[2] - z) * c.way, 0.0f) << c.ownerZ << " tick " << i;
            z = one->Position()[2];
            EXPECT_FLOAT_EQ(one->Position()[1], 2.0f) << "on the road's height";
            EXPECT_EQ(one->GetMeasuredSpeed(), 0.0f);
        }
        // Sideways S x 1.5 per second: about 6 units over the second.
        EXPECT_NEAR((z - 100.0f) * c.way, 4.0f * 1.5f * 0.9f, 0.01f);
        one->UpdateState(100.0f);
        EXPECT_EQ(one->GetCurrentStateId(), 21u) << "kept while the controller covers it";
        EXPECT_FLOAT_EQ(one->Heading()[0], 1.0f) << "the heading restored";
        controller.covers = false;
        one->UpdateState(100.0f);
        EXPECT_EQ(one->FindState(21), nullptr) << "left once uncovered";
    }
}

TEST(VehicleMotionTrail, NewestCopyHasTheFadeAndEachOlderOneAThirdLess)
{
    // The level starts as the fade capped at 1.0, loses a third for each step of age and stops at
    // 0. Age counts backwards round the four slots: with newest 2, slot 1 is one step old at 2/3,
    // slot 0 two steps at 1/3 and slot 3 three steps at 0.
    const struct
    {
        Float32 fade;
        Uint8 newest;
        Float32 alphas[4];
    } cases[] = {
        {1.0f, 0, {1.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f}},
        {1.0f, 2, {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.0f}},
        {1.5f, 3, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}}, // capped at 1.0
        {0.5f, 1, {1.0f / 6.0f, 0.5f, 0.0f, 0.0f}},        // clamped at 0
    };
    for (const auto& c : cases)
    {
        Float32 alphas[4] = {-1, -1, -1, -1};
        cVYRVehicle::GetMotionTrailAlphas(c.fade, c.newest, alphas);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(alphas[i], c.alphas[i], 1e-6f) << c.fade << " " << int(c.newest) << " " << i;
    }
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    EXPECT_TRUE(car->SetMotionTrail(true));
    EXPECT_TRUE(car->TestFlag(0x80000));
    for (int i = 1; i <= 5; ++i)
    {
        car->UpdateMotionTrail(16.0f);
        EXPECT_EQ(car->GetTrailIndex(), i % 4);
    }
    EXPECT_TRUE(car->SetMotionTrail(false));
    EXPECT_FALSE(car->TestFlag(0x80000));
}

namespace
{

// A trail copy that keeps the alpha it was given last.
class cTrailPart : public cTestModelInstance
{
public:
    using cTestModelInstance::cTestModelInstance;
    // -1.0 marks a call that switched alpha off and -2.0 a part that was never given one, so
    // neither can pass for a real level.
    Uint32 SetAlpha(Uint8 enable, Float32 level) override
    {
        alpha = enable ? level : -1.0f;
        return 2;
    }
    Float32 alpha = -2.0f;
};

// A car whose models are test parts, placed by the test.
class cTrailCar : public cVYRVehicle
{
public:
    // Not initialised, the car only keeps the key.
    cTrailCar() { AddModelKey({0x5ad0e817, 0x1234, 0x100}); }
    void Place(const Float32 (&position)[3], const Float32 (&heading)[3])
    {
        std::copy(position, position + 3, mPosition);
        std::copy(heading, heading + 3, mDirection);
    }
    cTrailPart* Ghost(Uint8 index) const
    {
        cIVYRAnimatedModel* ghost = GetTrailGhost(index);
        return ghost ? static_cast<cTrailPart*>(ghost->GetDrawable()) : nullptr;
    }
    Uint32 loads = 0;
    bool loadFails = false;

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        *out = nullptr;
        if (loadFails)
            return false;
        ++loads;
        // The reference taken here passes to the caller with out. The trail has to give it back
        // later, or the count checked once the trail is off would be too high.
        auto* part = new cTrailPart(key.instance, {-1, 0, -2, 1, 1, 2});
        part->AddRef();
        *out = part;
        return true;
    }
};

// The renderer stands in the current view for the test's length.
class cTrailScene : public cTestRenderScene
{
public:
    cTrailScene() { VYRSetCurrent3DRender(this); }
    ~cTrailScene() { VYRSetCurrent3DRender(nullptr); }
};

} // namespace

TEST(VehicleMotionTrail, CopiesArePosedInTurnFadedBehindTheNewestAndLetGoWhenOff)
{
    // The scene is declared before the car, so the car is destroyed first, while the renderer it
    // was drawn by still exists.
    cTrailScene scene;
    cKWRefPtr<cTrailCar> car(new cTrailCar());
    ASSERT_TRUE(car->SetMotionTrail(true));
    const Float32 places[4][3] = {{10, 0, 20}, {12, 0, 20}, {14, 0, 21}, {15, 0, 23}};
    const Float32 headings[4][3] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (Uint8 i = 0; i < 4; ++i)
    {
        car->Place(places[i], headings[i]);
        car->UpdateMotionTrail(16.0f);
        ASSERT_NE(car->Ghost(i), nullptr) << int(i);
        EXPECT_TRUE(scene.held.count(car->Ghost(i))) << int(i);
        EXPECT_EQ(car->Ghost(i)->modelInstance, 0x100u) << int(i);
    }
    EXPECT_EQ(car->loads, 4u) << "each from the car's model key";
    EXPECT_TRUE(scene.updates.empty()) << "new copies are added, not moved";
    for (Uint8 i = 0; i < 4; ++i)
    {
        const cVYRModelTransform& t = car->Ghost(i)->transform;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(t.translation[k], places[i][k]) << int(i) << " " << k;
            // The model looks along its z axis, as the car's own model does.
            EXPECT_NEAR(t.rotation[k][2], headings[i][k], 1e-6f) << int(i) << " " << k;
            EXPECT_NEAR(t.rotation[k][1], k == 1 ? 1.0f : 0.0f, 1e-6f) << int(i) << " " << k;
        }
        EXPECT_EQ(t.scale, 1.0f);
    }
    const Float32 faded[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (Uint8 i = 0; i < 4; ++i)
        EXPECT_NEAR(car->Ghost(i)->alpha, faded[i], 1e-6f) << "the newest is the last" << int(i);

    // The fifth tick moves the oldest copy to the car instead of making one.
    cTrailPart* const oldest = car->Ghost(0);
    // Four ticks have filled the slots, so slot 0 holds the oldest copy. It is moved and becomes
    // the newest with alpha 1.0, which makes slot 1 the oldest, at 0.
    const Float32 fifth[3] = {16, 0, 26};
    car->Place(fifth, headings[0]);
    car->UpdateMotionTrail(16.0f);
    EXPECT_EQ(car->Ghost(0), oldest);
    EXPECT_EQ(car->loads, 4u);
    EXPECT_EQ(scene.updates, std::vector<cIVYRModelDrawable*>{oldest});
    EXPECT_EQ(oldest->transform.translation[2], 26.0f);
    EXPECT_EQ(oldest->alpha, 1.0f);
    EXPECT_NEAR(car->Ghost(1)->alpha, 0.0f, 1e-6f);

    // Switched off, every copy leaves the scene and is released.
    const cKWRefPtr<cIVYRModelDrawable> kept(oldest);
    EXPECT_TRUE(car->SetMotionTrail(false));
    EXPECT_TRUE(scene.held.empty());
    for (Uint8 i = 0; i < 4; ++i)
        EXPECT_EQ(car->GetTrailGhost(i), nullptr) << int(i);
    // AddRef returns the new count: 1 for kept plus this one gives 2. A larger number would mean
    // that a reference was left behind. The Release after it undoes the probe.
    EXPECT_EQ(kept->AddRef(), 2u) << "only the test holds it now";
    kept->Release();

    // A copy that cannot be loaded is skipped; the index moves on.
    car->SetMotionTrail(true);
    car->loadFails = true;
    // Read before the update, which advances the index and would make the check look at the wrong
    // slot.
    const Uint8 index = car->GetTrailIndex();
    car->UpdateMotionTrail(16.0f);
    EXPECT_EQ(car->GetTrailGhost(index), nullptr);
    EXPECT_EQ(car->GetTrailIndex(), (index + 1) % 4);
    EXPECT_TRUE(scene.held.empty());

    // Shutting down lets go of the copies too.
    car->loadFails = false;
    car->UpdateMotionTrail(16.0f);
    EXPECT_EQ(scene.held.size(), 1u);
    car->Shutdown();
    EXPECT_TRUE(scene.held.empty());
}
