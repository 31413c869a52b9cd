/*
 * Checks automata attractors and generators through their public calls: range tests, timing,
 * triggers, ownership, sounds, visibility, save records and creation by class id. A test usually
 * fills a template on the stack, has MakeController build a controller around it, calls Init where
 * the behaviour needs it, and then drives the controller by hand. The template stays the caller's
 * object, so it is declared before the controller and outlives it. Ground, framework and current
 * view are process-wide pointers; tests that set them put them back before the objects behind them
 * die.
 */
#include "automata/aircraft/cVYRAircraft.h"
#include "automata/aircraft/cVYRHelicopter.h"
#include "automata/base/VYRAutomatonSounds.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/ground/cVYRMayorLimo.h"
#include "automata/ground/cVYRTank.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/pedestrians/cVYRPedestrian.h"
#include "automata/pedestrians/cVYRRiotPolice.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/vehicles/cVYRFireTruck.h"
#include "automata/vehicles/cVYRPatrolCar.h"
#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/automata/FrontView.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/effects/SoundCommandsStandIn.h"
#include "tests/networks/TestCityView.h"
#include "tests/terrain/cTestTerrain.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

// A kind small enough to be owned and dismissed.
class cControllerTestKind : public cVYRAutomatonBase
{
public:
    cControllerTestKind() : cVYRAutomatonBase(0, {}) {}
};

// Triggers switched on by id.
class cTriggerView : public cTestCityView
{
public:
    // An id missing from the set counts as off, so an empty set switches off every trigger.
    bool HasViewTag(Uint32 id) const override { return on.count(id) != 0; }
    std::set<Uint32> on;
};

// Ground at a height of its own everywhere, in place of the city's terrain.
class cControllerGround : public cTestTerrain
{
public:
    // Construction installs the object as the city's terrain at once, so a local variable is
    // enough to give a test ground. The former entry is kept for the destructor; nested instances
    // must therefore end in reverse order of creation.
    explicit cControllerGround(Float32 height) : mHeight(height)
    {
        mpBefore = gVYRCachedCitySubsystems[kVYRSubsystemTerrain];
        gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = this;
    }
    // Putting the former entry back keeps the table from pointing at a stack object that is gone.
    ~cControllerGround() override { gVYRCachedCitySubsystems[kVYRSubsystemTerrain] = mpBefore; }
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object lives on the stack, so the count is a constant: no Release ever reaches zero or
    // deletes it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Float32 GetAltitude(Float32, Float32) const override { return mHeight; }

private:
    Float32 mHeight;
    cIVYRCitySubsystem* mpBefore;
};

// Builds a controller with its template and position set but does not call Init, which leaves the
// caller room to set flags, a view or an occupant first. The template may be null. It is held by
// pointer, so it must stay alive while the controller uses it.
template <typename tController>
cKWRefPtr<tController> MakeController(cVYRAutomataControllerTemplate* controllerTemplate,
                                      const Float32 (&at)[3] = {50.0f, 0.0f, 60.0f})
{
    cKWRefPtr<tController> controller(new tController());
    controller->SetTemplate(controllerTemplate);
    controller->SetPosition(at);
    return controller;
}

using cAttractorRef = cKWRefPtr<cVYRAutomataAttractor>;
using cGeneratorRef = cKWRefPtr<cVYRAutomataGenerator>;

// Overwrites size bytes at offset at with the value, lowest byte first: 0x40000000 with size 4
// becomes 00 00 00 40. Size must not exceed 4, since shifting a 32-bit value by 32 or more is
// undefined. An offset past the end throws from at() instead of writing outside the record.
void SetRecordWord(std::vector<Uint8>& bytes, size_t at, Uint32 value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.at(at + i) = Uint8(value >> (8 * i));
}

} // namespace

TEST(AutomataControllers, IdentityInterfacesAndTemplateName)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    cGeneratorRef generator(new cVYRAutomataGenerator());
    EXPECT_EQ(attractor->GetClassID(), kVYRAutomataAttractorCID);
    EXPECT_EQ(generator->GetClassID(), kVYRAutomataGeneratorCID);
    EXPECT_STREQ(attractor->GetTemplateName(), "picket");
    // Without a template the name is an empty string and not null; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(generator->GetTemplateName(), "");
    // The loop deduces one element type from the braces, so the plain 1 has to be written as a
    // Uint32.
    for (Uint32 iid : {kVYRAutomataControllerIID, Uint32(1), kKWSerializableObjectIID})
    {
        cKWRefPtr<cIKWUnknown> asked;
        ASSERT_TRUE(attractor->QueryInterface(iid, asked.AsPPVoid())) << std::hex << iid;
    }
    void* out = nullptr;
    EXPECT_FALSE(attractor->QueryInterface(kVYROccupantIID, &out));
    EXPECT_EQ(out, nullptr);
}

// With no occupant the area shrinks to the position: both corners and the lot front fall on (50,
// 60), and range is measured from there.
TEST(AutomataControllers, WithoutAnOccupantEverythingIsItsOwnPoint)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mRadius = 10.0f;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    Float32 at[3];
    Float32 low[3];
    Float32 high[3];
    attractor->GetPosition(at);
    EXPECT_EQ(std::vector<Float32>(at, at + 3), (std::vector<Float32>{50, 0, 60}));
    attractor->GetArea(low, high);
    EXPECT_EQ(std::vector<Float32>(low, low + 3), std::vector<Float32>(at, at + 3));
    EXPECT_EQ(std::vector<Float32>(high, high + 3), std::vector<Float32>(at, at + 3));
    attractor->GetLotFrontPoint(at);
    EXPECT_FLOAT_EQ(at[2], 60.0f);
    // A negative start value shows that IsInRange really wrote the distance.
    Float32 distance = -1.0f;
    // The offset is 6 in x and 8 in z, so the distance is exactly 10. That equals the radius and
    // still counts as in range.
    EXPECT_TRUE(attractor->IsInRange({56.0f, 0.0f, 68.0f}, &distance));
    EXPECT_FLOAT_EQ(distance, 10.0f);
    // An offset of 11 is past the radius of 10. The distance argument is optional and may be null.
    EXPECT_FALSE(attractor->IsInRange({61.0f, 0.0f, 60.0f}, nullptr));
}

// With an occupant, distance is taken from the edge of its area and not from its centre or the
// controller's position. The 16 by 16 building centred on (8, 8) covers 0 to 16 on both axes.
TEST(AutomataControllers, TheDistanceIsToWhereTheWayLeavesTheArea)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mRadius = 20.0f;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    cKWRefPtr<cTestOccupant> building(new cTestOccupant(0, 0, 16, 16));
    building->SetPosition(8, 0, 8);
    attractor->SetOccupant(building.get());
    Float32 distance = 0.0f;
    // From x 30 the edge at 16 is 14 away. Measured from the centre it would be 22, beyond the
    // radius of 20.
    ASSERT_TRUE(attractor->IsInRange({30.0f, 0.0f, 8.0f}, &distance));
    EXPECT_FLOAT_EQ(distance, 14.0f) << "across the high-x edge at x 16";
    ASSERT_TRUE(attractor->IsInRange({8.0f, 0.0f, -4.0f}, &distance));
    EXPECT_FLOAT_EQ(distance, 4.0f) << "across the low-z edge";
    // 37 - 16 = 21, one more than the radius.
    EXPECT_FALSE(attractor->IsInRange({37.0f, 0.0f, 8.0f}, &distance));
    // The point that was 14 from the building's edge is refused once the lot no longer counts.
    attractor->SetFlag(kVYRControllerIgnoreLot, true);
    EXPECT_FALSE(attractor->IsInRange({30.0f, 0.0f, 8.0f}, &distance))
        << "ignore_lot makes the area the position alone";
}

// The points share the attractor's x and z, so the horizontal distance is 0 and height alone
// decides the result.
TEST(AutomataControllers, GroundOnlyKeepsHighPointsOutOfRange)
{
    const cControllerGround ground(10.0f);
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mRadius = 10.0f;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    // The ground is at 10. A point at 15 passes and one at 16 fails, so the limit is 5 above
    // ground, inclusive. There is no matching limit below, as -40 shows. Without the flag height
    // is ignored altogether, even at 100 with a radius of 10.
    const struct
    {
        Float32 height;
        bool groundOnly;
        bool inRange;
    } cases[] = {
        {16.0f, true, false}, {15.0f, true, true}, {-40.0f, true, true}, {100.0f, false, true}};
    for (const auto& c : cases)
    {
        attractor->SetFlag(kVYRControllerGroundOnly, c.groundOnly);
        EXPECT_EQ(attractor->IsInRange({50.0f, c.height, 60.0f}, nullptr), c.inRange) << c.height;
    }
}

// Update takes milliseconds while the template's delay and lifetime are in seconds. The delay is
// used up first and the age grows only after that.
TEST(AutomataControllers, ADelayKeepsItWaitingAndALifetimeEndsIt)
{
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    traffic.mDelay = 2.0f;
    traffic.mLifetime = 10.0f;
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    EXPECT_FALSE(generator->IsActive());
    generator->SetActive(true);
    EXPECT_FALSE(generator->IsActive()) << "nothing happens before Init";
    ASSERT_TRUE(generator->Init());
    // UpdateVisibility leaves this flag unchanged when there is no view, so the test sets it by
    // hand.
    generator->SetFlag(kVYRControllerVisible, true);
    EXPECT_TRUE(generator->IsActive());
    EXPECT_TRUE(generator->HasFlag(kVYRControllerWaiting));
    const cVYRDayTime elapsed;
    // One of the two seconds of delay is used; the controller is active but still waiting.
    generator->Update(1000.0f, nullptr, elapsed);
    EXPECT_FALSE(generator->IsRunning());
    EXPECT_FLOAT_EQ(generator->GetAge(), 0.0f) << "the age waits with the delay";
    generator->Update(1000.0f, nullptr, elapsed);
    EXPECT_TRUE(generator->IsRunning());
    EXPECT_FLOAT_EQ(generator->GetAge(), 1.0f) << "the tick that ends the wait counts";
    // Steps whose seconds add up exactly.
    for (Float32 ms : {4000.0f, 4000.0f})
        generator->Update(ms, nullptr, elapsed);
    // The age is now 1 + 4 + 4 = 9 seconds, one short of the lifetime.
    EXPECT_FALSE(generator->IsExpired());
    generator->Update(1000.0f, nullptr, elapsed);
    EXPECT_TRUE(generator->IsExpired()) << "in the tick the age reaches the lifetime";
    EXPECT_TRUE(generator->IsActive());
    // Expiry and switching off are one tick apart: the tick that reaches 10 seconds leaves the
    // controller expired yet active, and the next one turns it off, however short it is.
    generator->Update(1.0f, nullptr, elapsed);
    EXPECT_FALSE(generator->IsActive());
}

TEST(AutomataControllers, ASoundOfTheTemplatePlaysAtTheControllerWhileItIsActive)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cSoundCommandsStandIn> sounds(new cSoundCommandsStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(sounds));
    constexpr Uint32 kStart = 0xea451903, kMove = 0xca45190f, kStop = 0x6a451908;

    cVYRAutomataAttractorTemplate fair(cPXString("fair"));
    // Either id may be picked at a start, so the check below accepts both.
    fair.mSounds = {0x51, 0x52};
    // The fractions show how a position becomes whole numbers: 50.7 is sent as 50 and -2.5 as -2,
    // cut towards zero and not rounded down to -3.
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&fair, {50.7f, -2.5f, 60.0f});
    // The key has to be made from the same base class pointer the controller uses; a pointer to
    // the derived class can hold a different address when there are several bases.
    const Uint32 key = VYRSoundOwnerKey(static_cast<cVYRAutomataController*>(attractor.get()));
    ASSERT_TRUE(attractor->Init());
    // Started on activation and once more at the end of Init.
    ASSERT_EQ(sounds->commands.size(), 4u);
    // Commands come in pairs, a start followed by a move with the same key, so starts sit at 0 and
    // 2 and moves at 1 and 3.
    for (size_t i : {0u, 2u})
    {
        const auto& start = sounds->commands[i];
        EXPECT_EQ(start[0], kStart);
        EXPECT_TRUE(start[1] == 0x51 || start[1] == 0x52) << std::hex << start[1];
        EXPECT_EQ(std::vector<Uint32>(start.begin() + 2, start.end()),
                  (std::vector<Uint32>{key, 0, 0}));
        // The cast gives the unsigned form of -2 and avoids a narrowing conversion, which braces
        // do not allow.
        EXPECT_EQ(sounds->commands[i + 1],
                  (std::array<Uint32, 5>{kMove, key, 50, static_cast<Uint32>(-2), 60}));
    }
    sounds->commands.clear();
    attractor->SetActive(false);
    EXPECT_EQ(sounds->commands, (std::vector<std::array<Uint32, 5>>{{kStop, key, 0, 0, 0}}));
    attractor->Shutdown();

    // A template without sounds starts none and has none to stop.
    sounds->commands.clear();
    cVYRAutomataAttractorTemplate quiet(cPXString("quiet"));
    cAttractorRef silent = MakeController<cVYRAutomataAttractor>(&quiet);
    ASSERT_TRUE(silent->Init());
    silent->SetActive(false);
    EXPECT_TRUE(sounds->commands.empty());
    silent->Shutdown();
    // Both controllers are shut down by now, though their references last until the end of the
    // test. The global pointer must be cleared before the local framework is destroyed.
    frameWork.RemoveSystemService(sounds);
    KWSetFrameWork(nullptr);
}

TEST(AutomataControllers, GeneratorsExpireWithTheirLifetimeCountAndReachTheirMaximumRadius)
{
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    traffic.mRadius = 5.0f;
    traffic.mMaxRadius = 40.0f;
    // SetTemplate takes this word as the controller's whole flag set, so flags the controller had
    // by default, such as active, are lost unless the template includes them.
    traffic.mFlags = 0x0a;
    traffic.mLifetime = 3.0f;
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    EXPECT_FLOAT_EQ(generator->GetRadius(), 40.0f);
    // The word 0x0a has just two bits set, yet the full mask answers true: HasFlag asks whether
    // any bit of the mask is set, not whether all are.
    EXPECT_EQ(generator->HasFlag(0xFFFFFFFF), true);
    EXPECT_TRUE(generator->HasFlag(kVYRControllerTransient));
    EXPECT_FALSE(generator->HasFlag(kVYRControllerActive)) << "the template's word replaces all";
    EXPECT_FALSE(generator->IsExpired());
    generator->SetLifetimeCount(0);
    EXPECT_FALSE(generator->IsExpired());
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mRadius = 5.0f;
    // A generator may be given an attractor's template. That one has no maximum radius, so the
    // plain radius of 5 is used.
    EXPECT_FLOAT_EQ(MakeController<cVYRAutomataGenerator>(&picket)->GetRadius(), 5.0f);
}

// Activation needs both effect triggers on and the deactivating one off. EvaluateTriggers applies
// the result in both directions, so a controller that was switched off comes back when the set
// fits again.
TEST(AutomataControllers, TriggersSwitchItOnlyWhenTheTemplateHasSome)
{
    constexpr Uint32 kA = 0xa;
    constexpr Uint32 kB = 0xb;
    constexpr Uint32 kC = 0xc;
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mEffectTriggers = {kA, kB};
    picket.mDeactivateTriggers = {kC};
    cTriggerView view;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    // The view has to be set before Init, which already evaluates the triggers.
    attractor->SetView(&view);
    attractor->Init();
    EXPECT_FALSE(attractor->IsActive()) << "no trigger is on at Init";
    // The cases run in order on one attractor, so each starts from the state the last one left. A
    // alone is not enough, and C wins even with A and B on.
    const struct
    {
        std::set<Uint32> on;
        bool active;
    } cases[] = {
        {{kA, kB}, true}, {{kA}, false}, {{kA, kB, kC}, false}, {{kB, kA}, true}, {{}, false}};
    for (const auto& c : cases)
    {
        view.on = c.on;
        attractor->EvaluateTriggers();
        EXPECT_EQ(attractor->IsActive(), c.active) << c.on.size();
    }
    cVYRAutomataAttractorTemplate plain(cPXString("plain"));
    cAttractorRef untriggered = MakeController<cVYRAutomataAttractor>(&plain);
    untriggered->SetView(&view);
    untriggered->Init();
    // Switched off by hand first, so that an evaluation that wrongly turned it on would show.
    untriggered->SetActive(false);
    view.on = {kA, kB};
    untriggered->EvaluateTriggers();
    EXPECT_FALSE(untriggered->IsActive()) << "empty trigger lists change nothing";
}

// Entering a state puts the automaton on the attractor's list, and leaving it takes it off. The
// test's own references keep both automata alive, so they can still be asked after the attractor
// lets go.
TEST(AutomataControllers, AttractorsOwnTheAutomataOfTheirStatesUpToTheLimit)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mMaxCount = 2;
    // Added with an or, so that the template's default flags stay in place.
    picket.mFlags |= kVYRControllerDestroyAutomata;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    ASSERT_TRUE(attractor->Init());
    cKWRefPtr<cControllerTestKind> first(new cControllerTestKind());
    cKWRefPtr<cControllerTestKind> second(new cControllerTestKind());
    attractor->OnStateEntered(first.get(), 7);
    attractor->OnStateEntered(first.get(), 8);
    EXPECT_EQ(attractor->GetAutomata().size(), 1u) << "an automaton is owned once";
    EXPECT_FALSE(attractor->IsFull());
    attractor->OnStateEntered(second.get(), 7);
    EXPECT_TRUE(attractor->IsFull());
    // Leaving state 7 frees the slot although the same automaton entered state 8 afterwards: the
    // list holds automata, not pairs of automaton and state.
    attractor->OnStateLeft(first.get(), 7);
    EXPECT_FALSE(attractor->IsFull());
    // The first automaton is already off the list. Reporting it gone still returns true and leaves
    // the second one's entry alone.
    EXPECT_TRUE(attractor->OnAutomatonGone(first.get()));
    EXPECT_EQ(attractor->GetAutomata().size(), 1u);
    // Shutdown empties the list and drops the template. Only what is still owned is dismissed, so
    // the first automaton stays untouched.
    attractor->Shutdown();
    EXPECT_TRUE(attractor->GetAutomata().empty());
    EXPECT_TRUE(second->IsRemoving()) << "destroy_automata fades them out";
    EXPECT_FALSE(first->IsRemoving());
    EXPECT_EQ(attractor->GetTemplate(), nullptr);

    cVYRAutomataAttractorTemplate unlimited(cPXString("open"));
    cAttractorRef open = MakeController<cVYRAutomataAttractor>(&unlimited);
    open->OnStateEntered(first.get(), 7);
    EXPECT_TRUE(open->GetAutomata().empty()) << "without a limit nothing is owned";
}

// For a generator SetActive(false) is enough to release and dismiss its automata; no Shutdown is
// needed.
TEST(AutomataControllers, AGeneratorTurnedOffLetsItsAutomataGo)
{
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    traffic.mFlags |= kVYRControllerDestroyAutomata;
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    cKWRefPtr<cControllerTestKind> car(new cControllerTestKind());
    ASSERT_TRUE(generator->Init());
    generator->AddAutomaton(car.get());
    generator->SetActive(false);
    EXPECT_TRUE(generator->GetAutomata().empty());
    EXPECT_TRUE(car->IsRemoving());
}

// The result points into the template's own table, so it holds only while mStates is not resized.
// At 5 the entry with radius 5 matches, its limit being inclusive; at 6 the choice moves on to the
// last entry. Entry 0 is passed over both times, and its id is all that sets it apart from entry
// 2.
TEST(AutomataControllers, StatesAreChosenByRadiusInTableOrder)
{
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mStates.resize(3);
    picket.mStates[0].mStateId = 4;
    picket.mStates[1].mStateId = 7;
    picket.mStates[1].mRadius = 5.0f;
    picket.mStates[2].mStateId = 8;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    const Float32 point[3] = {};
    EXPECT_EQ(attractor->ChooseStateTemplate(5.0f, point), &picket.mStates[1]);
    EXPECT_EQ(attractor->ChooseStateTemplate(6.0f, point), &picket.mStates[2]);
    EXPECT_EQ(MakeController<cVYRAutomataAttractor>(nullptr)->ChooseStateTemplate(1.0f, point),
              nullptr);
}

TEST(AutomataControllerRecords, WrittenAndReadBackEqual)
{
    cScratchSaveFile file;
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    picket.mStrength.SetPoints({{0.0f, 1.0f}, {30.0f, 0.25f}});
    picket.mLifetime = 12.0f;
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    attractor->Init();
    cKWRefPtr<cVYRAutomataAttractor> back = file.RoundTrip(*attractor);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->GetTemplateName(), "picket");
    // 15 lies halfway between the points at 0 and 30, so the curve gives (1 + 0.25) / 2 = 0.625.
    EXPECT_FLOAT_EQ(back->GetStrengthCurve().Evaluate(15.0f), 0.625f);
    Float32 at[3];
    back->GetPosition(at);
    EXPECT_FLOAT_EQ(at[2], 60.0f);
    // Comparing the two saved records also covers saved fields that have no check of their own
    // here.
    EXPECT_EQ(file.SaveRecord(*back), file.SaveRecord(*attractor));

    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    std::vector<Uint8> bytes;
    cKWRefPtr<cVYRAutomataGenerator> again = file.RoundTrip(*generator, &bytes);
    ASSERT_TRUE(again);
    EXPECT_EQ(file.SaveRecord(*again), bytes);
    // A generator's record opens with two 16-bit versions, its own at offset 0 and the base
    // record's at offset 2. The low byte comes first, so one byte is enough to check each.
    EXPECT_EQ(bytes.at(0), 4u) << "the generator's own version comes first";
    EXPECT_EQ(bytes.at(2), 5u);
}

// Damages one field at a time in a copy of a good record and checks whether loading accepts it.
TEST(AutomataControllerRecords, LaterVersionsAndCountsBeyondTheRecordAreRefused)
{
    cScratchSaveFile file;
    cVYRAutomataAttractorTemplate picket(cPXString("picket"));
    cAttractorRef attractor = MakeController<cVYRAutomataAttractor>(&picket);
    const std::vector<Uint8> saved = file.SaveRecord(*attractor);
    // Offsets are counted back from the end: the automata count takes 4 bytes at size - 10, the
    // attractor's own version 2 bytes at size - 6 and the point count the last 4 bytes. This holds
    // only while the curve is empty, since points would follow their count.
    const size_t size = saved.size();
    // An empty curve ends the record: automata count, own version, point count.
    const struct
    {
        size_t at;
        Uint32 value;
        size_t width;
        bool reads;
    } cases[] = {
        {0, 4, 2, true},          {0, 6, 2, false},
        {size - 6, 0, 2, true},   {size - 6, 2, 2, false},
        {size - 10, 1, 4, false}, {size - 10, 0x40000000, 4, false},
        {size - 4, 1, 4, false},  {size - 4, 0xFFFFFFFF, 4, false},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        SetRecordWord(bytes, c.at, c.value, c.width);
        // A new controller for each case, so nothing left by a refused load reaches the next one.
        cAttractorRef read(new cVYRAutomataAttractor());
        EXPECT_EQ(file.LoadRecord(*read, &bytes), c.reads) << c.at << " " << c.value;
    }

    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    const std::vector<Uint8> generated = file.SaveRecord(*generator);
    // The generator's own version must be exactly 4: 3 is refused as well as 5. The base record is
    // more lenient and also reads its version 4.
    for (Uint32 version : {3u, 5u})
    {
        std::vector<Uint8> bytes = generated;
        SetRecordWord(bytes, 0, version, 2);
        cGeneratorRef read(new cVYRAutomataGenerator());
        EXPECT_FALSE(file.LoadRecord(*read, &bytes)) << version;
    }
    std::vector<Uint8> later = generated;
    SetRecordWord(later, 2, 6, 2);
    cGeneratorRef read(new cVYRAutomataGenerator());
    EXPECT_FALSE(file.LoadRecord(*read, &later)) << "the base record's version is checked too";
}

// GetClassObject must know the class id and the object must also answer the interface id. The
// generator asked for the script system's interface covers the second condition, and class id 0
// the first.
TEST(AutomataModuleDirector, MakesTheModuleClassesById)
{
    cVYRAutomataModuleDirector* director = GetAutomataModuleDirector();
    EXPECT_EQ(GetAutomataModuleDirector(), director);
    EXPECT_EQ(director->GetDirectorID(), 0xa9791441u);
    const struct
    {
        Uint32 classId;
        Uint32 iid;
        bool made;
    } cases[] = {
        {kVYRAutomataScriptSystemCID, kVYRAutomataScriptSystemIID, true},
        {kVYRAutomataAttractorCID, kVYRAutomataControllerIID, true},
        {kVYRAutomataGeneratorCID, kKWSerializableObjectIID, true},
        {kVYRAutomataGeneratorCID, kVYRAutomataScriptSystemIID, false},
        {kVYRVehicleCID, kKWSerializableObjectIID, true},
        {kVYRMayorLimoCID, kVYRAutomatonIID, true},
        {kVYRTankCID, kKWSerializableObjectIID, true},
        {kVYRPedestrianCID, kKWSerializableObjectIID, true},
        {kVYRRiotPoliceCID, kVYRAutomatonIID, true},
        {0, kKWSerializableObjectIID, false},
        {kVYRAircraftCID, kVYRAutomatonIID, true},
        {kVYRHelicopterCID, kVYRAutomatonIID, true},
        {kVYRPatrolCarCID, kKWSerializableObjectIID, true},
        {kVYRFireTruckCID, kVYRAutomatonIID, true},
    };
    for (const auto& c : cases)
    {
        void* out = nullptr;
        ASSERT_EQ(director->GetClassObject(c.classId, c.iid, &out), c.made)
            << std::hex << c.classId;
        // A refused request has no object to count references on.
        if (!c.made)
            continue;
        // A cast from void* adjusts no address, so this relies on the returned interface having
        // cIKWUnknown at its very start.
        auto* made = static_cast<cIKWUnknown*>(out);
        // The object arrives with one reference, owned by the caller. AddRef makes it 2, and the
        // two releases bring it to 0.
        EXPECT_EQ(made->AddRef(), 2u);
        made->Release();
        EXPECT_EQ(made->Release(), 0u);
    }
    director->AddRef();
    // The count returns to 0, so the getter holds no reference of its own, and reaching 0 does not
    // end the director as it would a counted object.
    EXPECT_EQ(director->Release(), 0u);
    EXPECT_EQ(GetAutomataModuleDirector()->GetDirectorID(), 0xa9791441u) << "never destroyed";
}

using cControllerOccupantRecords = cOccupantTest;

TEST_F(cControllerOccupantRecords, TheOccupantComesBackWithTheRecord)
{
    cScratchSaveFile file;
    cKWRefPtr<cTestOccupant> building(new cTestOccupant());
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cGeneratorRef generator = MakeController<cVYRAutomataGenerator>(&traffic);
    generator->SetOccupant(building.get());
    cKWRefPtr<cVYRAutomataGenerator> back = file.RoundTrip(*generator);
    ASSERT_TRUE(back);
    // The cast checks the kind of the occupant, not its identity with the saved one. It gives null
    // for a missing occupant too, so both failures are caught.
    EXPECT_NE(dynamic_cast<cTestOccupant*>(back->GetOccupant()), nullptr);
    EXPECT_STREQ(back->GetTemplateName(), "traffic");
}

// Without a view or without ground UpdateVisibility returns true and leaves the flag as it was.
// With both, the return value and the flag agree.
TEST(AutomataControllers, AControllerRunsOnlyWhileTheViewShowsItUnlessItPersistsOffscreen)
{
    cVYRAutomataGeneratorTemplate traffic(cPXString("traffic"));
    cGeneratorRef generator =
        MakeController<cVYRAutomataGenerator>(&traffic, {10.0f, 0.0f, -50.0f});
    EXPECT_TRUE(generator->UpdateVisibility()) << "no view";
    EXPECT_FALSE(generator->HasFlag(kVYRControllerVisible)) << "and no change";

    cVYRViewTransform view;
    SetFrontView(view);
    VYRSetCurrentViewTransform(&view);
    EXPECT_TRUE(generator->UpdateVisibility()) << "no ground";
    EXPECT_FALSE(generator->HasFlag(kVYRControllerVisible));
    {
        // The inner scope limits the ground to these cases; the checks above need the terrain
        // entry to be empty.
        const cControllerGround ground(0.0f);
        const struct
        {
            Float32 x;
            bool persists;
            // At x 500 the controller is out of view, and persisting offscreen makes it count as
            // visible there, flag included.
            bool visible;
        } cases[] = {{10.0f, false, true}, {500.0f, false, false}, {500.0f, true, true}};
        for (const auto& c : cases)
        {
            generator->SetPosition({c.x, 0.0f, -50.0f});
            generator->SetFlag(kVYRControllerPersistOffscreen, c.persists);
            EXPECT_EQ(generator->UpdateVisibility(), c.visible) << c.x << " " << c.persists;
            EXPECT_EQ(generator->HasFlag(kVYRControllerVisible), c.visible);
        }
    }
    // The global pointer is cleared before the local view goes out of scope.
    VYRSetCurrentViewTransform(nullptr);
}
