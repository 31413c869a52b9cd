/*
 * Exercises one-shot pedestrians, riot officers and fire crews against test doubles of their
 * vehicle, their targets and their models. A crew takes its cue from the vehicle it was
 * constructed with: the tests set that car's dispatch state, place and destination, then call
 * Init, DeployAtVehicle, FindTarget or Update and read back positions, model keys, effects and
 * sent messages. Level and loadModels are set before Init wherever a test depends on them, since
 * Init picks and creates the models. Targets must be filed with the city before a crew can find
 * them, and the fixture unfiles them afterwards. Most cases are table rows that build a new crew
 * each time round, so state from one row does not reach the next through the crew.
 */
#include "automata/VYRAutomataGlobals.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/pedestrians/VYRCrowdMessages.h"
#include "automata/pedestrians/VYRPedestrianCrew.h"
#include "automata/pedestrians/VYRPedestrianTuning.h"
#include "automata/pedestrians/cVYRPedestrianOneShot.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/pedestrians/cVYRZurFireCrew.h"
#include "framework/cIKWCOMDirector.h"
#include "framework/cKWMessage.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/automata/ModelPointStandIns.h"
#include "tests/automata/PedestrianStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The car or truck that brought a crew: its dispatch state, road piece and destination are the
// test's.
class cCrewCar : public cVYRVehicle
{
public:
    Uint32 GetCategoryCode() const override { return dispatch; }
    // Height is fixed at 0 while the fixture's ground lies at 2.5, so a crew deployed from this
    // car and found at 2.5 took its height from the ground and not from the car.
    void Place(Float32 x, Float32 z, Float32 dx, Float32 dz)
    {
        mPosition[0] = x;
        mPosition[1] = 0.0f;
        mPosition[2] = z;
        mDirection[0] = dx;
        mDirection[1] = 0.0f;
        mDirection[2] = dz;
    }
    void Head(Float32 x, Float32 z)
    {
        mDestination[0] = x;
        mDestination[1] = 0.0f;
        mDestination[2] = z;
    }
    void OnPiece(cIVYRNetworkOccupant* piece) { mPiece = piece; }
    Uint32 dispatch = 0;
};

// An occupant whose cell rectangle the test gives: the road piece's lot.
class cCrewRect : public cPedWalker
{
public:
    void GetCellRect(Sint32 (&out)[4]) const override { std::copy(rect, rect + 4, out); }
    Sint32 rect[4] = {};
};

// A burning fire or a toxic spill, filed as its occupant type.
class cCrewTarget : public cPedWalker
{
public:
    cCrewTarget(bool toxic, Float32 x, Float32 z) : spill(toxic)
    {
        SetOccupantType(toxic ? kVYROccupantTypeToxic : kVYROccupantTypeFire);
        Place(x, 0.0f, z);
    }
    // A target answers for one face only: a fire asked for the toxic interface falls through to
    // the base class, and so does a spill asked for the fire one. The pointer handed out carries a
    // reference, hence the AddRef on that path alone; the base call does its own counting.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRFireOccupantIID && !spill)
            *out = static_cast<cIVYRFireOccupant*>(&fireFace);
        else if (iid == kVYRToxicOccupantIID && spill)
            *out = static_cast<cIVYRToxicOccupant*>(&spillFace);
        else
            return cPedWalker::QueryInterface(iid, out);
        AddRef();
        return true;
    }
    Uint32 Weigh(Sint32 delta)
    {
        // Taking back more than was given stops at 0 instead of wrapping round: weight 2 with
        // delta -3 gives 0. When there is enough, the negative delta is added as an unsigned
        // number and wraps to the right difference, so 5 with -2 gives 3.
        weight = delta < 0 && static_cast<Uint32>(-delta) > weight ? 0 : weight + delta;
        return weight;
    }

    // A face is a member of its target, so it has no reference count of its own. AddRef, Release
    // and QueryInterface go to the owner, which keeps the whole target alive while somebody holds
    // just the face. The plain reference to the owner cannot dangle, as both end together.
    class cFire final : public cIVYRFireOccupant
    {
    public:
        explicit cFire(cCrewTarget& o) : owner(o) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return owner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return owner.AddRef(); }
        Uint32 Release() override { return owner.Release(); }
        cIVYROccupant* GetOccupant() override { return &owner; }
        bool SetTarget(cIVYROccupant*) override { return true; }
        cIVYROccupant* GetTarget() const override { return nullptr; }
        Sint32 GetStage() const override { return 0; }
        Uint32 GetMaximumStage() const override { return 4; }
        void SetStage(Sint32) override {}
        Uint32 GetIntensity() const override { return owner.intensity; }
        void SetIntensity(Uint32 value) override { owner.intensity = value; }
        Uint32 GetResponderWeight() const override { return owner.weight; }
        Uint32 AdjustResponderWeight(Sint32 delta) override { return owner.Weigh(delta); }
        Uint32 GetOriginTag() const override { return 0; }
        void SetOriginTag(Uint32) override {}
        cCrewTarget& owner;
    };
    // Shares the owner's count and weight in the same way as cFire. A spill has no stages; it
    // counts as active as long as the owner's intensity is not 0, so a test ends a spill by the
    // same field that puts out a fire.
    class cSpill final : public cIVYRToxicOccupant
    {
    public:
        explicit cSpill(cCrewTarget& o) : owner(o) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return owner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return owner.AddRef(); }
        Uint32 Release() override { return owner.Release(); }
        cIVYROccupant* GetOccupant() override { return &owner; }
        Uint32 GetResponderWeight() const override { return owner.weight; }
        void AdjustResponderWeight(Sint32 delta) override { owner.Weigh(delta); }
        bool IsEffectActive() const override { return owner.intensity != 0; }
        cCrewTarget& owner;
    };

    bool spill;
    // Any value but 0 means still burning or still active. Tests write 0 here to make a crew let
    // go of the target at its next search or update.
    Uint32 intensity = 5;
    // The sum of what crews have added through either face. It should be back at 0 once no crew is
    // engaged, which is what the tests check after a release.
    Uint32 weight = 0;
    cFire fireFace{*this};
    cSpill spillFace{*this};
};

// Level 0: the value a fire truck gives when its station gives none.
constexpr Float32 kCrewFullLevel = 1.0f;

using cCrewOneShot = cPedPlaced<cVYRPedestrianOneShot>;
using cCrewOfficer = cPedPlaced<cVYRRiotPolice>;

class cCrewFire : public cPedPlaced<cVYRZurFireCrew>
{
public:
    // The level is given in the constructor, so it is in place before any Init. A test that needs
    // another level calls SetLevel again, as the record test does with 0.7.
    explicit cCrewFire(cIVYRAutomaton* vehicle = nullptr) : cPedPlaced<cVYRZurFireCrew>(vehicle)
    {
        SetLevel(&kCrewFullLevel);
    }
    // Replaces the whole list, one point per animation frame of the first model. Init can
    // overwrite it when the vehicle is at an event, so the moment of the call matters.
    void SetNozzle(std::vector<std::array<Float32, 3>> points)
    {
        mNozzlePoints = std::move(points);
    }
};

// Adds vehicles, filed occupants and a known ground height to the pedestrian fixture.
class cCrewTest : public cPedFixture
{
protected:
    void TearDown() override
    {
        // The occupants have to leave the city before the base class takes its own fixture down,
        // because the removal still goes through city->occupants.
        for (cIVYROccupant* occupant : filed)
            city->occupants->RemoveOccupant(occupant, false, 0);
        filed.clear();
        cPedFixture::TearDown();
    }
    // The list is extended only after a successful insert: a failed ASSERT returns from this
    // helper, so TearDown removes nothing that never went in. It does not end the calling test by
    // itself.
    void File(cIVYROccupant* occupant)
    {
        ASSERT_TRUE(city->occupants->InsertOccupant(occupant, 0));
        filed.push_back(occupant);
    }
    // The destination starts out equal to the car's own place, which gives no direction to an
    // event. A crew then falls back on the car's heading, here along +x, unless the test calls
    // Head.
    cKWRefPtr<cCrewCar> Car(Uint32 dispatch, Float32 x = 100, Float32 z = 100)
    {
        cKWRefPtr<cCrewCar> car(new cCrewCar());
        car->dispatch = dispatch;
        car->Place(x, z, 1, 0);
        car->Head(x, z);
        return car;
    }
    // The sideways position allows for rounding, but the height is compared exactly, which works
    // because 2.5 has an exact float form.
    static void ExpectAt(const cIVYRAutomaton& automaton, Float32 x, Float32 z)
    {
        Float32 at[3];
        automaton.GetPosition(at);
        EXPECT_NEAR(at[0], x, 1e-3f);
        EXPECT_NEAR(at[2], z, 1e-3f);
        EXPECT_EQ(at[1], 2.5f) << "on the ground";
    }
    void SetUp() override
    {
        cPedFixture::SetUp();
        map.ground = 2.5f;
    }
    // Plain pointers that hold no reference, kept in the order of filing.
    std::vector<cIVYROccupant*> filed;
};

} // namespace

TEST(CrewLevels, FirstThresholdReachedOrBelowAll)
{
    // Thresholds run downward and the level is the index of the first one the value reaches,
    // equality included: 0.6 misses 1.0 and meets 0.6, so it is level 1. A value below all three
    // gets 3. NaN fails every comparison and also ends at 3, which holds only if the code asks
    // whether the value is at least the threshold, not whether it is below.
    const Float32 thresholds[3] = {1.0f, 0.6f, 0.0f};
    const struct
    {
        Float32 value;
        Uint8 level;
    } cases[] = {{1.0f, 0}, {5.0f, 0}, {0.99f, 1}, {0.6f, 1},
                 {0.3f, 2}, {0.0f, 2}, {-0.1f, 3}, {std::numeric_limits<Float32>::quiet_NaN(), 3}};
    for (const auto& c : cases)
        EXPECT_EQ(VYRCrewLevel(c.value, thresholds), c.level) << c.value;
    EXPECT_EQ(VYRCrewEventValue(0), 0x29de8fd6u);
    EXPECT_EQ(VYRCrewEventValue(2), 0xc9de8ee4u);
}

TEST(OneShotDraws, PlaysFromTheRangeBothEndsIncludedInvertedSwapped)
{
    // The pair {5, 2} must be put in order before the draw. The pair {0, 255} covers 256 values, a
    // count that no longer fits in the Uint8 the ends are stored in.
    const struct
    {
        Uint8 range[2];
        Uint8 low, high;
    } cases[] = {
        {{1, 1}, 1, 1}, {{0, 0}, 0, 0}, {{3, 10}, 3, 10}, {{5, 2}, 2, 5}, {{0, 255}, 0, 255}};
    // A fixed seed makes the draws the same on every run, so a failure can be repeated.
    cPXMersenneTwister random(5);
    for (const auto& c : cases)
    {
        bool sawLow = false;
        bool sawHigh = false;
        for (int i = 0; i < 400; ++i)
        {
            const Uint8 plays = VYRDrawOneShotPlays(c.range, random);
            EXPECT_GE(plays, c.low);
            EXPECT_LE(plays, c.high);
            sawLow |= plays == c.low;
            sawHigh |= plays == c.high;
        }
        // Seeing both ends is demanded of narrow ranges only. With even draws, 400 tries over the
        // 8 values of 3 to 10 practically cannot skip an end, while over 256 values a given end
        // stays unseen about one time in five.
        if (c.high - c.low < 10)
        {
            EXPECT_TRUE(sawLow && sawHigh) << int{c.range[0]} << "-" << int{c.range[1]};
        }
    }
}

TEST_F(cCrewTest, OneShotTakesItsOwnRangeOnlyWithTwoValues)
{
    // The shared tuning supplies the range for pedestrians without a usable one of their own, so 4
    // to 6 in the table marks the fallback.
    VYRGetPedestrianTuning().oneShotPlays[0] = 4;
    VYRGetPedestrianTuning().oneShotPlays[1] = 6;
    const struct
    {
        // One value is not a range and is ignored, giving 4 to 6. With three values the first two
        // count and the rest are dropped, so {7, 8, 9} gives 7 to 8.
        std::vector<Uint8> own;
        Uint8 low, high;
    } cases[] = {{{}, 4, 6}, {{9}, 4, 6}, {{1, 2}, 1, 2}, {{7, 8, 9}, 7, 8}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cCrewOneShot> one(new cCrewOneShot());
        one->properties = new cKWExemplar();
        // For the empty row the property is not set at all, so that row covers a pedestrian whose
        // exemplar lacks it.
        if (!c.own.empty())
            SetPropertyUint8Array(one->properties->GetPropertySet(), 0xea958845, c.own);
        Uint8 range[2];
        one->GetPlayRange(range);
        EXPECT_EQ(range[0], c.low) << c.own.size();
        EXPECT_EQ(range[1], c.high) << c.own.size();
    }
}

TEST_F(cCrewTest, OneShotUsesAPlayEachTickItsModelEndsAndThenFadesOut)
{
    const struct
    {
        // Both ends of the range are set to this number, which takes chance out of the play count.
        // A range of 0 still lasts for one end of the animation, the same as 1.
        Uint8 range;
        int ticksAtEnd;
    } cases[] = {{1, 1}, {0, 1}, {3, 3}};
    for (const auto& c : cases)
    {
        VYRGetPedestrianTuning().oneShotPlays[0] = c.range;
        VYRGetPedestrianTuning().oneShotPlays[1] = c.range;
        cKWRefPtr<cCrewOneShot> one(new cCrewOneShot(0, cKWPersistResourceKey(1, 2, 3)));
        one->loadModels = true;
        one->Place(50, 0, 50);
        ASSERT_TRUE(one->Init());
        ASSERT_EQ(one->owned.size(), 1u);
        EXPECT_EQ(one->GetPlayCount(), c.range);
        EXPECT_EQ(one->owned[0]->rate, 0.01f);
        EXPECT_TRUE(one->Update(0, 10.0f)) << "not at its end yet";
        EXPECT_EQ(one->owned[0]->ticks, 1);
        // The frame stays here for the whole loop, so each tick finds the model at its end and
        // uses up a play. With 3 plays, ticks 1 and 2 return true and tick 3 returns false.
        one->owned[0]->current = 9;
        for (int tick = 1; tick <= c.ticksAtEnd; ++tick)
        {
            const bool last = tick == c.ticksAtEnd;
            // The tick that uses the last play both returns false and marks the pedestrian for
            // removal; there is no extra tick in between.
            EXPECT_EQ(one->Update(0, 10.0f), !last) << int{c.range} << " tick " << tick;
            EXPECT_EQ(one->IsRemoving(), last);
        }
        // Also true for the range of 0: the count must stay at 0 and not step below it.
        EXPECT_EQ(one->GetPlayCount(), 0);
        cKWRefPtr<cIKWUnknown> asked;
        EXPECT_TRUE(one->QueryInterface(kVYRPedestrianCID, asked.AsPPVoid()));
        EXPECT_TRUE(one->QueryInterface(kVYRPedestrianOneShotCID, asked.AsPPVoid()));
        one->Shutdown();
    }
}

TEST_F(cCrewTest, OfficerLevelPicksItsModelAndTheCrowdEventAtAnEvent)
{
    // Levels 0 and 1 share a model, level 2 has its own and is the only one to send a crowd event
    // from Init. Level 3 still has one model key, but its instance is 0.
    const struct
    {
        Float32 value;
        Uint8 level;
        Uint32 model;
        bool crowd;
    } cases[] = {{1.0f, 0, 0x04600000, false},
                 {0.7f, 1, 0x04600000, false},
                 {0.3f, 2, 0x07300000, true},
                 {-1.0f, 3, 0, false}};
    for (const auto& c : cases)
    {
        cKWRefPtr<cCrewCar> car = Car(5);
        cKWRefPtr<cCrewOfficer> officer(new cCrewOfficer(car.get()));
        officer->SetLevel(&c.value);
        // Listening starts before Init, because Init is what sends the crowd event. Take is then
        // called once before Shutdown, so the second Take should hold nothing but the ending.
        cPedHeard heard({kVYRMessageCrowdReactionEvent});
        officer->Init();
        EXPECT_EQ(officer->GetLevel(), c.level) << c.value;
        ASSERT_EQ(officer->GetModelKeys().size(), 1u);
        EXPECT_EQ(officer->GetModelKeys()[0].instance, c.model);
        EXPECT_EQ(officer->GetModelKeys()[0].type, 0x29a5d1ecu);
        EXPECT_TRUE(officer->TestFlag(kVYRGroundFlagIgnorePaths));
        EXPECT_TRUE(officer->TestFlag(kVYRAutomatonFlagIgnoreAttractors));
        const auto events = heard.Take();
        ASSERT_EQ(events.size(), c.crowd ? 1u : 0u) << c.value;
        if (c.crowd)
        {
            EXPECT_EQ(events[0].data1, 0xffffffffu);
            EXPECT_EQ(events[0].data2, 64u);
        }
        officer->Shutdown();
        const auto ended = heard.Take();
        // Shutdown sends an event with data2 of 0 at all four levels, even those whose Init sent
        // none.
        ASSERT_EQ(ended.size(), 1u) << "the officer's event ends";
        EXPECT_EQ(ended[0].data2, 0u);
    }
    EXPECT_EQ(controllers.log.front(), "make riot_police_repulsor");
}

TEST_F(cCrewTest, OfficerBesideABlockedCarGesturesAndOtherwiseHasNoModel)
{
    // Dispatch state 1 is the blocked car here: the officer gets a gesture model instead of one
    // chosen by level.
    cKWRefPtr<cCrewCar> blocked = Car(1);
    cKWRefPtr<cCrewOfficer> officer(new cCrewOfficer(blocked.get()));
    officer->loadModels = true;
    officer->Init();
    ASSERT_EQ(officer->GetModelKeys().size(), 1u);
    const Uint32 set = officer->GetGestureSet();
    EXPECT_LT(set, 6u);
    // Gestures are numbered in groups of three per set, so set 2 starts at gesture 6. The officer
    // must stay within the group it drew, which the bound of 0x200 above the first instance
    // expresses.
    const Uint32 first = cVYRRiotPolice::GetGestureModel(set * 3).instance;
    const Uint32 instance = officer->GetModelKeys()[0].instance;
    EXPECT_TRUE(instance >= first && instance <= first + 0x200) << std::hex << instance;
    ASSERT_EQ(officer->owned.size(), 1u);
    cVYRViewTransform camera;
    // Without its y part this direction already has length 1, since 0.36 + 0.64 = 1. The expected
    // facing is therefore just the negated x and z, and a result that kept the downward tilt would
    // show up in facing[1].
    camera.forward.x = 0.6f;
    camera.forward.y = -0.5f;
    camera.forward.z = 0.8f;
    VYRSetCurrentViewTransform(&camera);
    officer->Update(0, 10.0f);
    Float32 facing[3];
    officer->GetDirection(facing);
    EXPECT_NEAR(facing[0], -0.6f, 1e-5f) << "facing the camera, level";
    EXPECT_NEAR(facing[2], -0.8f, 1e-5f);
    EXPECT_EQ(facing[1], 0.0f);
    // The camera is a local variable, so the global pointer is cleared before it can go stale. The
    // updates that follow run with no current view.
    VYRSetCurrentViewTransform(nullptr);
    officer->owned[0]->current = 9;
    // The same gesture drawn again goes on as it is; another one replaces it.
    for (int tick = 0; tick < 40 && officer->loaded.size() < 2; ++tick)
        officer->Update(0, 10.0f);
    // The first model counts too, so 2 means one replacement. A draw may pick the running gesture
    // again, which is why the loop above allows up to 40 ticks.
    ASSERT_EQ(officer->loaded.size(), 2u) << "another gesture when one ends";
    EXPECT_GE(officer->loaded[1], first);
    EXPECT_LE(officer->loaded[1], first + 0x200);
    officer->Shutdown();

    // With dispatch state 0 the key list is empty, unlike level 3 at an event, which has one key
    // with instance 0.
    cKWRefPtr<cCrewCar> home = Car(0);
    cKWRefPtr<cCrewOfficer> idle(new cCrewOfficer(home.get()));
    idle->Init();
    EXPECT_TRUE(idle->GetModelKeys().empty());
    idle->Shutdown();
}

TEST_F(cCrewTest, OfficerDeploysByTheCarsDispatchState)
{
    cGroundPiece piece(6, 6);
    cKWRefPtr<cCrewRect> lot(new cCrewRect());
    piece.occupant = lot.get();
    // At an event (5) the officer stands 8 units toward the destination: z 100 becomes 108. With
    // the destination at the car itself, the car's heading is used and x becomes 108. From x 250
    // the result would be 258, which is held at 255. Blocked (1), he stands 6 units to one side in
    // z, 106 or 94, depending on the lot's cells, and without a road piece he is removed. State 3
    // changes nothing.
    const struct
    {
        Uint32 dispatch;
        Float32 car[2];
        Float32 destination[2];
        bool onPiece;
        Sint32 rect[4];
        Float32 at[2];
        bool removed;
    } cases[] = {
        {5, {100, 100}, {100, 140}, true, {}, {100, 108}, false},
        {5, {100, 100}, {100, 100}, true, {}, {108, 100}, false},
        {5, {250, 100}, {300, 100}, true, {}, {255, 100}, false},
        {1, {100, 100}, {}, true, {6, 6, 6, 6}, {100, 106}, false},
        {1, {100, 100}, {}, true, {6, 5, 6, 5}, {100, 94}, false},
        {1, {100, 100}, {}, false, {}, {10, 10}, true},
        {3, {100, 100}, {}, true, {}, {10, 10}, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cCrewCar> car = Car(c.dispatch, c.car[0], c.car[1]);
        car->Head(c.destination[0], c.destination[1]);
        if (c.onPiece)
            car->OnPiece(&piece);
        std::copy(c.rect, c.rect + 4, lot->rect);
        cKWRefPtr<cCrewOfficer> officer(new cCrewOfficer(car.get()));
        // A place no deployment leads to, so a row expecting (10, 10) shows the officer was not
        // moved. The height already matches the ground because ExpectAt checks it for those rows
        // as well.
        officer->Place(10, 2.5f, 10);
        cPedHeard heard({kVYRMessageCrewDeployed});
        officer->DeployAtVehicle();
        ExpectAt(*officer, c.at[0], c.at[1]);
        EXPECT_EQ(officer->IsRemoving(), c.removed) << c.dispatch;
        const auto deployed = heard.Take();
        ASSERT_EQ(deployed.size(), c.dispatch == 5 ? 1u : 0u);
        if (c.dispatch == 5)
        {
            // The pointers match only if both sides reach cIKWUnknown by the same base class,
            // hence the cast by way of cIVYROccupant.
            EXPECT_EQ(deployed[0].object,
                      static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(car.get())));
        }
        // The piece is a local of this test, so the car drops its pointer while the piece still
        // exists.
        car->OnPiece(nullptr);
    }
    piece.occupant = nullptr;
}

TEST_F(cCrewTest, OfficerMarkedForRemovalReportsUnlessAtTheEvent)
{
    // State 5 is at the event, where a dismissed officer leaves silently; in state 6 he reports
    // one withdrawal. The first Update, before Dismiss, shows that an officer who stays sends
    // nothing in either state.
    for (const Uint32 dispatch : {5u, 6u})
    {
        cKWRefPtr<cCrewCar> car = Car(dispatch);
        cKWRefPtr<cCrewOfficer> officer(new cCrewOfficer(car.get()));
        cPedHeard heard({kVYRMessageCrewWithdrawn});
        officer->Update(0, 10.0f);
        EXPECT_TRUE(heard.Take().empty());
        officer->Dismiss(false);
        officer->Update(0, 10.0f);
        EXPECT_EQ(heard.Take().size(), dispatch == 5 ? 0u : 1u) << dispatch;
    }
}

TEST_F(cCrewTest, OfficerRecordKeepsItsLevelAndRefusesOtherVersions)
{
    cScratchSaveFile file;
    cKWRefPtr<cCrewOfficer> officer(new cCrewOfficer());
    const Float32 value = 0.3f;
    officer->SetLevel(&value);
    const std::vector<Uint8> saved = file.SaveRecord(*officer);
    ASSERT_GE(saved.size(), 2u);
    // The record opens with its version, low byte first. The shift binds tighter than the or, so
    // bytes 2 and 0 give 2 + 0 * 256 = 2.
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    cKWRefPtr<cCrewOfficer> back(new cCrewOfficer());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    EXPECT_FLOAT_EQ(back->GetLevelValue(), 0.3f);
    EXPECT_EQ(back->GetLevel(), 1);
    EXPECT_EQ(back->GetVehicle(), nullptr);
    for (const Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = saved;
        // Only the low byte changes, which gives the versions directly below and above the current
        // one. Older records are refused just like newer ones.
        other[0] = version;
        cKWRefPtr<cCrewOfficer> refused(new cCrewOfficer());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << int{version};
        // A refused load leaves the level value at its initial 0, so the 0.3 in the record was not
        // taken over.
        EXPECT_EQ(refused->GetLevelValue(), 0.0f);
    }
}

TEST_F(cCrewTest, FireCrewStandsBesideTheTruckTowardItsEvent)
{
    const struct
    {
        Float32 destination[2];
        Float32 first[2];
        Float32 heading[2];
    } cases[] = {
        {{100, 140}, {100, 107}, {0, 1}},
        {{100, 100}, {107, 100}, {1, 0}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cCrewCar> truck = Car(5);
        truck->Head(c.destination[0], c.destination[1]);
        cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
        // The second fire fighter exists only as a model of the crew, so his place cannot be
        // checked unless models are loaded.
        crew->loadModels = true;
        cPedHeard heard({kVYRMessageCrewDeployed});
        crew->Init();
        ASSERT_EQ(crew->owned.size(), 2u) << "two fire fighters";
        EXPECT_EQ(crew->owned[0]->modelInstance, 0x21010000u);
        EXPECT_EQ(crew->owned[1]->modelInstance, 0x21020000u);
        crew->DeployAtVehicle();
        ExpectAt(*crew, c.first[0], c.first[1]);
        Float32 heading[3];
        crew->GetDirection(heading);
        EXPECT_NEAR(heading[0], c.heading[0], 1e-5f);
        EXPECT_NEAR(heading[2], c.heading[1], 1e-5f);
        // The second one, 6 away at 45 degrees from the first's direction.
        const Float32 s = std::sqrt(0.5f);
        // Turns the heading by 45 degrees. Heading (0, 1) becomes (0.707, 0.707) and puts the
        // second one at about (104.24, 104.24); heading (1, 0) becomes (0.707, -0.707) and gives
        // (104.24, 95.76). Both fire fighters are measured from the truck, not from each other.
        const Float32 turned[2] = {c.heading[0] * s + c.heading[1] * s,
                                   c.heading[1] * s - c.heading[0] * s};
        const cPedModel& second = *crew->owned[1];
        EXPECT_NEAR(second.position[0], 100 + 6 * turned[0], 1e-3f);
        EXPECT_NEAR(second.position[2], 100 + 6 * turned[1], 1e-3f);
        EXPECT_NEAR(second.forward[0], turned[0], 1e-5f);
        EXPECT_NEAR(crew->GetAimPoint()[2], c.destination[1], 1e-5f);
        EXPECT_EQ(heard.Take().size(), 1u);
        crew->Shutdown();
    }
}

TEST_F(cCrewTest, FireCrewTakesTheNearestFireAheadBeforeAnySpill)
{
    // The truck looks along +x toward its destination, which defines ahead. Seen from the crew at
    // x 100, the fire behind is 5 units away, the spill 10 and the fire ahead 30, so choosing by
    // distance alone would fail this test.
    cKWRefPtr<cCrewCar> truck = Car(5, 90, 100);
    truck->Head(200, 100);
    cKWRefPtr<cCrewTarget> behind(new cCrewTarget(false, 95, 100));
    cKWRefPtr<cCrewTarget> ahead(new cCrewTarget(false, 130, 100));
    cKWRefPtr<cCrewTarget> spill(new cCrewTarget(true, 110, 100));
    File(behind.get());
    File(ahead.get());
    File(spill.get());
    cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
    crew->Init();
    crew->Place(100, 0, 100);

    ASSERT_TRUE(crew->FindTarget(nullptr));
    EXPECT_EQ(crew->GetFireTarget(), &ahead->fireFace)
        << "a fire ahead before a nearer spill, and not the nearer fire behind";
    // The crew adds its weight to the target when it takes it on. The second FindTarget call must
    // neither add it again nor count another engagement.
    EXPECT_EQ(ahead->weight, 2u);
    EXPECT_EQ(crew->GetTargetsEngaged(), 1u);
    EXPECT_TRUE(crew->FindTarget(nullptr)) << "kept while it burns";
    EXPECT_EQ(crew->GetTargetsEngaged(), 1u);

    // A target that has gone out is dropped inside the next FindTarget, which gives back the
    // weight before it looks for a new one.
    ahead->intensity = 0;
    ASSERT_TRUE(crew->FindTarget(nullptr));
    EXPECT_EQ(ahead->weight, 0u) << "let go once it is out";
    EXPECT_EQ(crew->GetToxicTarget(), &spill->spillFace);
    EXPECT_EQ(crew->GetFireTarget(), nullptr);

    spill->intensity = 0;
    EXPECT_FALSE(crew->FindTarget(nullptr)) << "the fire behind needs a hose point";
    EXPECT_EQ(spill->weight, 0u);
    const Float32 hose[3] = {100, 0, 100};
    // The hose point lifts the limit to targets ahead, and the weight given is 3 in place of 2.
    // The crew has to remember which it gave, so that Shutdown takes back the same amount.
    ASSERT_TRUE(crew->FindTarget(hose));
    EXPECT_EQ(crew->GetFireTarget(), &behind->fireFace);
    EXPECT_EQ(behind->weight, 3u) << "taken on at the hose point";
    crew->Shutdown();
    EXPECT_EQ(behind->weight, 0u) << "the weight it gave is taken back";
}

TEST_F(cCrewTest, FireCrewSpraysItsTargetAndTheSplashFollows)
{
    cKWRefPtr<cCrewCar> truck = Car(5, 90, 100);
    truck->Head(200, 100);
    cKWRefPtr<cCrewTarget> fire(new cCrewTarget(false, 120, 100));
    File(fire.get());
    cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
    crew->loadModels = true;
    crew->Init();
    crew->Place(100, 0, 100);
    crew->Face(1, 0, 0);
    // Set after Init, as Init at an event may replace the points with those of the model. A single
    // point at the origin keeps the stream exactly 20 units long, from x 100 to x 120.
    crew->SetNozzle({{0, 0, 0}});
    cPedHeard heard({kVYRMessageCrowdReactionEvent});

    crew->Update(0, 10.0f);
    // The stream exists only once a target has been taken on, so it is checked before the casts
    // below use it.
    ASSERT_NE(crew->GetStream(), nullptr);
    auto* stream = static_cast<cPedEffect*>(crew->GetStream());
    auto* splash = static_cast<cPedEffect*>(crew->GetSplash());
    EXPECT_EQ(stream->name, "water_stream");
    EXPECT_EQ(splash->name, "water_splash");
    EXPECT_TRUE(stream->running);
    EXPECT_FLOAT_EQ(stream->transform.scale, 5.0f) << "a 20-unit stream";
    EXPECT_EQ(stream->parameter, 5u);
    EXPECT_FLOAT_EQ(stream->point[0], 120.0f);
    EXPECT_FALSE(splash->running);
    crew->Update(0, 500.0f);
    // The 10 ms of the update that started the stream are not counted: 500 ms later the time is
    // 0.5 and not 0.51. Another 300 ms bring it to 0.8, where the splash starts.
    EXPECT_FLOAT_EQ(crew->GetStreamTime(), 0.5f);
    EXPECT_FALSE(splash->running);
    crew->Update(0, 300.0f);
    EXPECT_TRUE(splash->running) << "0.8 seconds after the stream";
    EXPECT_FLOAT_EQ(splash->transform.translation[0], 120.0f);

    // One update notices the dead fire, stops both effects and sends the event. The update after
    // it must stay silent, so the crew has to remember that it has already reported.
    fire->intensity = 0;
    crew->Update(0, 10.0f);
    EXPECT_FALSE(stream->running);
    EXPECT_FALSE(splash->running);
    auto events = heard.Take();
    ASSERT_EQ(events.size(), 1u) << "the job-done event, once";
    EXPECT_EQ(events[0].data1, 1u);
    EXPECT_EQ(events[0].data2, 80u);
    crew->Update(0, 10.0f);
    EXPECT_TRUE(heard.Take().empty());
    crew->Shutdown();
}

TEST_F(cCrewTest, FireCrewWithNothingInRangeReportsWithoutAJobDoneEvent)
{
    cKWRefPtr<cCrewCar> truck = Car(5);
    cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
    crew->Init();
    cPedHeard heard({kVYRMessageCrowdReactionEvent, kVYRMessageCrewWithdrawn});
    crew->Update(0, 10.0f);
    EXPECT_EQ(crew->GetStream(), nullptr);
    EXPECT_TRUE(heard.Take().empty()) << "no target was ever taken on";

    // Leaving the event makes the next update report the withdrawal. Both message types are being
    // listened to, so the single message also shows that no job-done event was sent.
    truck->dispatch = 6;
    crew->Update(0, 10.0f);
    const auto withdrawn = heard.Take();
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(withdrawn[0].type, kVYRMessageCrewWithdrawn);
    crew->Shutdown();

    // No Init is needed for this: the first Update of a crew without a vehicle marks it for
    // removal.
    cKWRefPtr<cCrewFire> alone(new cCrewFire());
    alone->Update(0, 10.0f);
    EXPECT_TRUE(alone->IsRemoving()) << "a crew loaded without its truck leaves";
}

TEST_F(cCrewTest, FireCrewLetsGoOfARemovedTarget)
{
    cKWRefPtr<cCrewCar> truck = Car(5, 90, 100);
    truck->Head(200, 100);
    cKWRefPtr<cCrewTarget> fire(new cCrewTarget(false, 120, 100));
    File(fire.get());
    cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
    // Models are not loaded here, yet the stream is still created, as it does not depend on them.
    crew->Init();
    crew->Place(100, 0, 100);
    crew->Update(0, 10.0f);
    ASSERT_NE(crew->GetFireTarget(), nullptr);
    auto* stream = static_cast<cPedEffect*>(crew->GetStream());
    cKWRefPtr<cKWMessage> removed = KWCreateMessage(0x99ef1143);
    cKWRefPtr<cCrewTarget> other(new cCrewTarget(false, 0, 0));
    // The occupant in slot 2 decides whether the message concerns this crew. The other target is
    // never filed with the city; it serves only as a different pointer.
    removed->SetObject(2, static_cast<cIVYROccupant*>(other.get()));
    EXPECT_TRUE(crew->DoMessage(removed));
    EXPECT_NE(crew->GetFireTarget(), nullptr) << "another occupant";
    removed->SetObject(2, static_cast<cIVYROccupant*>(fire.get()));
    EXPECT_TRUE(crew->DoMessage(removed));
    // Everything is released within DoMessage, with no Update in between, so the crew does not
    // hold a removed occupant until its next tick.
    EXPECT_EQ(crew->GetFireTarget(), nullptr);
    EXPECT_EQ(fire->weight, 0u);
    EXPECT_FALSE(stream->running);
    EXPECT_EQ(stream->stops.back(), 0u) << "the stream stops at once";
    crew->Shutdown();
}

TEST_F(cCrewTest, NozzleFollowsTheFrameCappedAtTheLastPoint)
{
    // A crew without a truck is enough here, because the test never calls Update, which would mark
    // it for removal.
    cKWRefPtr<cCrewFire> crew(new cCrewFire());
    crew->loadModels = true;
    crew->Init();
    crew->Place(10, 0, 20);
    crew->Face(0, 0, 1);
    cVYRModelTransform transform;
    crew->GetNozzleTransform(transform);
    EXPECT_EQ(transform.translation[0], 0.0f) << "no points leave the transform";
    EXPECT_EQ(transform.kind, 0);
    crew->SetNozzle({{1, 2, 3}, {0, 5, 0}});
    ASSERT_FALSE(crew->owned.empty());
    // The frame of the first model indexes the points and is capped at the last one: frame 7 with
    // two points uses point 1, so y is 5. The largest Uint32 guards against a cap that adds 1 to
    // the frame first, which would wrap to 0. Only the height is compared, as the crew stands at y
    // 0 and its turn to +z leaves heights alone.
    const struct
    {
        Uint32 frame;
        Float32 y;
    } cases[] = {{0, 2.0f}, {1, 5.0f}, {7, 5.0f}, {0xffffffff, 5.0f}};
    for (const auto& c : cases)
    {
        crew->owned[0]->current = c.frame;
        cVYRModelTransform t;
        crew->GetNozzleTransform(t);
        EXPECT_FLOAT_EQ(t.translation[1], c.y) << c.frame;
        EXPECT_TRUE(t.kind & cVYRModelTransform::kTranslationSet);
    }
    crew->Shutdown();
}

TEST_F(cCrewTest, FireCrewRecordKeepsItsFieldsAndRefusesOtherVersions)
{
    cScratchSaveFile file;
    cKWRefPtr<cCrewFire> crew(new cCrewFire());
    const Float32 value = 0.7f;
    crew->SetLevel(&value);
    const std::vector<Uint8> saved = file.SaveRecord(*crew);
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    cKWRefPtr<cCrewFire> back(new cCrewFire());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    // The constructor gives level 0, so a 1 here can only have come from the saved 0.7.
    EXPECT_EQ(back->GetLevel(), 1);
    for (const Uint8 version : {1, 3})
    {
        std::vector<Uint8> other = saved;
        other[0] = version;
        cKWRefPtr<cCrewFire> refused(new cCrewFire());
        EXPECT_FALSE(file.LoadRecord(*refused, &other)) << int{version};
    }
}

TEST_F(cCrewTest, EachKindIsMadeByItsClassIdAndAnswersAsAPedestrian)
{
    const struct
    {
        Uint32 classId;
        // Officers and fire crews answer QueryInterface as pedestrians but not under their own
        // class id. Code that has to tell them apart needs GetClassID, which returns the exact
        // kind for all four.
        bool ownId;
    } cases[] = {
        {kVYRPedestrianCID, true},
        {kVYRPedestrianOneShotCID, true},
        {kVYRRiotPoliceCID, false},
        {kVYRFireCrewCID, false},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIVYRAutomaton> automaton;
        ASSERT_TRUE(GetAutomataModuleDirector()->GetClassObject(c.classId, kVYRAutomatonIID,
                                                                automaton.AsPPVoid()))
            << std::hex << c.classId;
        cKWRefPtr<cIKWUnknown> asked;
        EXPECT_TRUE(automaton->QueryInterface(kVYRPedestrianCID, asked.AsPPVoid()))
            << std::hex << c.classId;
        EXPECT_EQ(automaton->QueryInterface(c.classId, asked.AsPPVoid()), c.ownId)
            << std::hex << c.classId;
        // The cast is unchecked and relies on every class id in the table producing a class
        // derived from cVYRPedestrian.
        EXPECT_EQ(static_cast<cVYRPedestrian*>(automaton.get())->GetClassID(), c.classId);
    }
}

TEST_F(cCrewTest, AFireCrewAtAnEventReadsItsNozzleFromTheFirstModel)
{
    const struct
    {
        Uint32 dispatch;
        bool named;
        std::vector<std::array<Float32, 3>> points;
    } cases[] = {
        {5, true, {{1, 2, 3}, {1, 2.5f, 3}, {1, 3, 3.5f}}},
        {5, false, {{7, 7, 7}}}, // kept without the point
        {6, true, {{7, 7, 7}}},  // idle: not read
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cPointModel> model(new cPointModel());
        if (c.named)
            model->Name("regpoint01", {{1, 2, 3}, {1, 2.5f, 3}, {1, 3, 3.5f}});
        // Present in every row to show that a point of another name is not picked up. In the
        // second row it is the only name the model has.
        model->Name("regpoint02", {{9, 9, 9}});
        cKWRefPtr<cCrewCar> truck = Car(c.dispatch);
        cKWRefPtr<cCrewFire> crew(new cCrewFire(truck.get()));
        crew->loadModels = true;
        crew->sourceModel = model.get();
        // Set before Init on purpose: a result still at (7, 7, 7) proves that Init left the points
        // alone, while a successful read replaces the whole list with the model's three.
        crew->SetNozzle({{7, 7, 7}});
        crew->Init();
        EXPECT_EQ(crew->GetNozzlePoints(), c.points) << c.dispatch << " " << c.named;
        crew->Shutdown();
    }
}
