#include "advisors/cIVYR24HourClock.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/ground/cVYRVehicleManager.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYROccupant.h"
#include "framework/cKWMessage.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRLightingManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/cTestLighting.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "util/cPXMersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// A kind built on the vehicle, larger than it.
class cLargerVehicle : public cVYRVehicle
{
public:
    // The array only adds bytes, which makes the object too large for a pool block sized for a
    // plain vehicle.
    Uint8 extra[64] = {};
};

// Sets the light state directly, without SetLights, so a test can start from a combination of
// lights and timer of its own choosing. No lamp models are made or dropped on this way.
class cTestVehicle : public cVYRVehicle
{
public:
    using cVYRVehicle::sDebugText;
    // Seconds, with the sign as the direction: above zero the lights go on when the time is up,
    // below zero they go off, and 0 means no switch is waiting.
    void SetLightTimer(Float32 seconds) { mLightTimer = seconds; }
    void SetLightsNow(bool on) { mLightsOn = on; }
};

// Installs a city over an empty ground map for the length of one test. Tests add pieces to the map
// as they need them, and the city stays reachable through the member so that a test can restore
// it.
class cVehicleTest : public ::testing::Test
{
protected:
    void SetUp() override { UseGroundCity(*city, map); }
    void TearDown() override { ClearVYRCity(city); }

    cGroundMap map;
    cKWRefPtr<cGroundCity> city{new cGroundCity()};
};

class cVehicleManagerTest : public cVehicleTest
{
protected:
    // The manager is a member and lives until the fixture is destroyed, which is after TearDown.
    // Its vehicles are therefore removed here first, while the city they were added in is still
    // installed.
    void TearDown() override
    {
        manager->RemoveAllAutomata();
        cVehicleTest::TearDown();
    }

    cKWRefPtr<cVYRVehicleManager> manager{new cVYRVehicleManager()};
};

} // namespace

TEST(VehiclePool, PagesHoldAsManyVehiclesAsFitAndRejoinAtThreeQuarters)
{
    const cVYRAutomataRecordPool& pool = cVYRVehicle::GetPool();
    // A page is a power of two in bytes and starts with a header up to kFirstBlockOffset. Whole
    // records fill the rest, and the integer division drops a tail too short for another one.
    const Uint32 fit = static_cast<Uint32>(
        ((Uint32{1} << kVYRAutomataRecordPageLog2) - cPXFixedSizePool::kFirstBlockOffset) /
        sizeof(cVYRVehicle));
    EXPECT_EQ(pool.GetBlockBytes(), sizeof(cVYRVehicle));
    EXPECT_EQ(pool.GetBlocksPerPage(), fit);
    // Integer arithmetic again: if 10 records fit, the return count is 30 / 4 = 7.
    EXPECT_EQ(pool.GetReturnCount(), fit * 3 / 4);
    if (pool.GetSource() == PXBlockSource::kPooled)
        EXPECT_NE(pool.GetCurrentPage(), nullptr) << "made before the first vehicle";

    // A pool of the test's own, so that vehicles allocated elsewhere in the program cannot shift
    // the counts below.
    cVYRAutomataRecordPool pages(sizeof(cVYRVehicle), PXBlockSource::kPooled);
    cPXFixedSizePool::Page* first = pages.GetCurrentPage();
    ASSERT_NE(first, nullptr) << "the first page comes with the pool";
    std::vector<void*> records;
    // The loop runs to fit inclusive, one record more than a page holds. The last allocation
    // therefore needs a second page, and the first one moves to the ring of full pages.
    for (Uint32 i = 0; i <= fit; ++i)
        records.push_back(pages.Allocate());
    EXPECT_EQ(pages.GetPage(records.front()), first) << "the first record from the first page";
    EXPECT_NE(pages.GetPage(records.back()), first);
    ASSERT_EQ(pages.GetFullRing(), first);
    const Uint32 rejoin = fit * 3 / 4;
    // Stops one record short of the threshold. With 10 to a page and a threshold of 7, this frees
    // 2 and leaves 8 in use; the single Free after the check leaves 7 and brings the page back.
    for (Uint32 i = 0; i < fit - rejoin - 1; ++i)
        pages.Free(records[i]);
    EXPECT_EQ(pages.GetFullRing(), first) << "one above three quarters stays full";
    pages.Free(records[fit - rejoin - 1]);
    EXPECT_EQ(pages.GetFullRing(), nullptr) << "rejoins at " << rejoin;
    // Returns what is left, the one record on the second page included, so the pool goes away with
    // nothing outstanding.
    for (Uint32 i = fit - rejoin; i <= fit; ++i)
        pages.Free(records[i]);
}

TEST(VehiclePool, LargerKindsUseTheProgramAllocator)
{
    cVYRAutomataRecordPool& pool = cVYRVehicle::GetPool();
    cKWRefPtr<cVYRVehicle> plain(new cVYRVehicle());
    cKWRefPtr<cLargerVehicle> larger(new cLargerVehicle());
    if (pool.GetSource() == PXBlockSource::kPooled)
    {
        // The full flag shares a word with the count, so it is masked off both sides before the
        // numbers are compared.
        EXPECT_EQ(pool.GetPage(plain.get())->mCount & ~cPXFixedSizePool::kFullFlag,
                  pool.GetCurrentPage()->mCount & ~cPXFixedSizePool::kFullFlag);
        EXPECT_NE(pool.GetPage(larger.get()), pool.GetPage(plain.get()));
    }
    // Under the sanitizers a pooled block freed as a heap block, or the reverse, is reported.
    plain.Reset();
    // Each object must go back to the allocator it came from. The two are released separately so
    // that both ways of freeing are taken.
    larger.Reset();
}

TEST(VehicleDraws, CruiseSpeedFromTheSortedRange)
{
    // The two ends may come in either order and the upper one is left out unless both are equal:
    // 40 and 50 give 40 to 49, 0 and 1 give only 0, and 100 twice gives 100.
    const struct
    {
        Uint32 range[2];
        Uint32 low, high;
    } cases[] = {
        {{100, 100}, 100, 100},
        {{40, 50}, 40, 49},
        {{50, 40}, 40, 49},
        {{0, 1}, 0, 0},
    };
    // A fixed seed gives the same draws on every run, so a failure can be repeated.
    cPXMersenneTwister random(7);
    for (const auto& c : cases)
        for (int i = 0; i < 50; ++i)
        {
            // The draw is a speed per second. Times 3600 it is per hour again, where it must be a
            // whole number apart from float rounding.
            const Float32 perHour = VYRDrawCruiseSpeed(c.range, random) * 3600.0f;
            EXPECT_GE(perHour, c.low - 0.01f) << c.range[0] << "-" << c.range[1];
            EXPECT_LE(perHour, c.high + 0.01f) << c.range[0] << "-" << c.range[1];
            EXPECT_NEAR(perHour, std::round(perHour), 0.01f) << "a whole speed per hour";
        }
}

TEST(VehicleDraws, LateralOffsetFromTheSortedFiniteRange)
{
    // An end that is not finite gives way to the other one, so NAN with 0.5 always yields 0.5.
    // With neither end finite the offset is 0. Unlike the cruise speed, the upper end is allowed
    // here.
    const struct
    {
        Float32 range[2];
        Float32 low, high;
    } cases[] = {
        {{-1.0f, 1.0f}, -1.0f, 1.0f},   {{2.0f, -0.5f}, -0.5f, 2.0f},
        {{NAN, 0.5f}, 0.5f, 0.5f},      {{0.25f, INFINITY}, 0.25f, 0.25f},
        {{NAN, -INFINITY}, 0.0f, 0.0f}, {{0.3f, 0.3f}, 0.3f, 0.3f},
    };
    cPXMersenneTwister random(11);
    for (const auto& c : cases)
        for (int i = 0; i < 50; ++i)
        {
            const Float32 offset = VYRDrawLateralOffset(c.range, random);
            EXPECT_TRUE(std::isfinite(offset));
            EXPECT_GE(offset, c.low) << c.range[0] << " " << c.range[1];
            EXPECT_LE(offset, c.high) << c.range[0] << " " << c.range[1];
        }
}

TEST_F(cVehicleTest, StartsAtItsCruisingSpeedAsARoadVehicle)
{
    // Equal ends leave the draw one outcome, 72 / 3600 = 0.02 per second. They are set before the
    // car is made because its speed is already fixed when the constructor returns.
    VYRGetGroundTuning().cruiseSpeedRange[0] = 72;
    VYRGetGroundTuning().cruiseSpeedRange[1] = 72;
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    EXPECT_NEAR(car->GetMaxSpeed(), 72.0f / 3600.0f, 1e-7f);
    EXPECT_NEAR(car->GetSpeed(), car->GetMaxSpeed(), 1e-7f);
    EXPECT_EQ(car->GetOccupantType(), kVYRVehicleOccupantType);
    // A new car has no path yet. Its point and heading hold a marker that IsUnset recognises, so
    // they cannot be mistaken for real coordinates.
    EXPECT_TRUE(cVYRVehicle::IsUnset(car->GetPathPoint()));
    EXPECT_TRUE(cVYRVehicle::IsUnset(car->GetPathHeading()));
    cKWRefPtr<cIKWUnknown> asked;
    ASSERT_TRUE(car->QueryInterface(kVYRVehicleCID, asked.AsPPVoid()));
    // Going through cIVYRAutomaton settles which cIKWUnknown base the address is taken from, so
    // the comparison is with the same base that QueryInterface answers.
    EXPECT_EQ(asked.get(), static_cast<cIKWUnknown*>(static_cast<cIVYRAutomaton*>(car.get())));
    EXPECT_EQ(car->GetClassID(), kVYRVehicleCID);
}

namespace
{

class cNightLighting final : public cTestLighting
{
public:
    bool IsNight() const override { return night; }
    bool night = false;
};

// A scene whose lighting manager may be null, which lets a test cover a scene without lighting as
// well as day and night.
class cLitScene final : public cTestRenderScene
{
public:
    cIVYRLightingManager* GetSceneLighting() override { return lighting; }
    cIVYRLightingManager* lighting = nullptr;
};

} // namespace

TEST_F(cVehicleTest, ACarMadeAtNightStartsWithItsLightsOn)
{
    cNightLighting lighting;
    cLitScene scene;
    // The scene has to be current before a car is made and initialised, since the starting state
    // of the lights depends on it.
    VYRSetCurrent3DRender(&scene);
    // Four combinations, of which only lighting together with night gives a lit car. A scene
    // without lighting leaves the car dark even when the night flag is set.
    for (const bool hasLighting : {false, true})
        for (const bool night : {false, true})
        {
            scene.lighting = hasLighting ? &lighting : nullptr;
            lighting.night = night;
            cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
            car->Init();
            EXPECT_EQ(car->AreLightsOn(), hasLighting && night) << hasLighting << night;
            EXPECT_EQ(car->GetLightTimer(), 0.0f) << "at once";
            car->Shutdown();
        }
    // The scene is a local, so the global pointer to it is cleared before the test returns.
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(cVehicleTest, LightsSwitchAtOnceOrAfterTheirTimer)
{
    // The columns are the state before, the two arguments of SetLights, the state right after the
    // call, and the range the timer must fall in. A delayed change leaves the lights alone and
    // draws 0.2 to 15 seconds, positive for on and negative for off. A change at once leaves the
    // timer at 0.
    const struct
    {
        bool lit, on, delayed;
        bool litAfter;
        Float32 timerLow, timerHigh;
    } cases[] = {
        {true, true, true, true, 0.0f, 0.0f},     // already so: nothing, no timer
        {false, false, true, false, 0.0f, 0.0f},  // already off
        {true, false, true, true, -15.0f, -0.2f}, // off later
        {false, true, true, false, 0.2f, 15.0f},  // on later
        {false, true, false, true, 0.0f, 0.0f},   // on at once
        {true, false, false, false, 0.0f, 0.0f},  // off at once
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cTestVehicle> car(new cTestVehicle());
        car->SetLightsNow(c.lit);
        car->SetLights(c.on, c.delayed);
        EXPECT_EQ(car->AreLightsOn(), c.litAfter) << c.lit << c.on << c.delayed;
        EXPECT_GE(car->GetLightTimer(), c.timerLow) << c.lit << c.on << c.delayed;
        EXPECT_LE(car->GetLightTimer(), c.timerHigh) << c.lit << c.on << c.delayed;
    }
}

TEST_F(cVehicleTest, LightTimerSwitchesWhenItReachesZero)
{
    cKWRefPtr<cTestVehicle> car(new cTestVehicle());
    car->SetLightsNow(true);
    // Update takes milliseconds while the timer holds seconds: 400 ms bring -0.5 to -0.1 and the
    // lights stay on, and the next 100 ms bring it to 0 and switch them off.
    car->SetLightTimer(-0.5f);
    car->Update(0, 400.0f);
    EXPECT_TRUE(car->AreLightsOn());
    car->Update(0, 100.0f);
    EXPECT_FALSE(car->AreLightsOn()) << "off at exactly 0";
    EXPECT_EQ(car->GetLightTimer(), 0.0f);

    // One long step may pass the end: 500 ms against 0.3 seconds still switches the lights on.
    car->SetLightTimer(0.3f);
    car->Update(0, 500.0f);
    EXPECT_TRUE(car->AreLightsOn());

    // A timer this close to zero counts as none. Even a full second neither switches the lights
    // nor changes the stored value.
    car->SetLightTimer(-0.00005f);
    car->Update(0, 1000.0f);
    EXPECT_TRUE(car->AreLightsOn()) << "a timer below 0.0001 switches nothing";
    EXPECT_EQ(car->GetLightTimer(), -0.00005f);
}

namespace
{

// Differs from the body's instance, 0x100, so lamps can be counted apart from the body.
constexpr Uint32 kLampInstance = 0x1a4;

// A car whose models are test parts; with a lamp key its exemplar names a headlight model.
class cLampVehicle : public cVYRVehicle
{
public:
    explicit cLampVehicle(bool withLamp)
    {
        // The lamp key is stored as three numbers with the instance last. It goes into the car's
        // own properties before Init, as does the body's key below.
        if (withLamp)
            SetPropertyUint32Array(GetPropertyHolder(), 0x09c80417,
                                   {0x5ad0e817, 0x1234, kLampInstance});
        AddModelKey({0x5ad0e817, 0x1234, 0x100});
    }
    size_t CountModels(Uint32 instance) const
    {
        size_t n = 0;
        // The cast holds because the parts of this car come from _LoadModelPart below, which makes
        // nothing but cTestModelInstance.
        for (const cIVYRAnimatedModel* part : mModels)
            n += static_cast<const cTestModelInstance*>(part)->modelInstance == instance;
        return n;
    }
    size_t ModelCount() const { return mModels.size(); }

protected:
    bool _LoadModelPart(const cKWPersistResourceKey& key, cIVYRAnimatedModel** out) override
    {
        auto* part = new cTestModelInstance(key.instance, {0, 0, 0, 1, 1, 1});
        // The new part is handed out with one reference already counted, which passes to the
        // caller with the pointer.
        part->AddRef();
        *out = part;
        return true;
    }
};

} // namespace

TEST_F(cVehicleTest, LightsOnCarryTwoLampModelsThatGoWhenTheyGoOff)
{
    cKWRefPtr<cLampVehicle> car(new cLampVehicle(true));
    ASSERT_TRUE(car->Init());
    // Only the body is loaded by Init; the lamps come when the lights go on.
    ASSERT_EQ(car->ModelCount(), 1u);
    car->SetLights(true, false);
    EXPECT_EQ(car->CountModels(kLampInstance), 2u);
    ASSERT_NE(car->GetHeadLight(0), nullptr);
    ASSERT_NE(car->GetHeadLight(1), nullptr);
    EXPECT_NE(car->GetHeadLight(0), car->GetHeadLight(1));
    car->SetLights(true, false);
    EXPECT_EQ(car->CountModels(kLampInstance), 2u) << "lit lights are not lit twice";

    // Off after its timer, as at daybreak.
    car->SetLights(false, true);
    // The longest delay is 15 seconds, so 15000 ms run out the timer whatever length was drawn.
    car->Update(0, 15000.0f);
    EXPECT_FALSE(car->AreLightsOn());
    EXPECT_EQ(car->CountModels(kLampInstance), 0u);
    EXPECT_EQ(car->GetHeadLight(0), nullptr);
    EXPECT_EQ(car->ModelCount(), 1u) << "the body stays";
    // The lamps are in the list of models but not in the list of keys, which still holds the body
    // alone.
    EXPECT_EQ(car->GetModelKeys().size(), 1u) << "a save brings no lamp back";

    // Lit when it goes, the lamps go with it.
    car->SetLights(true, false);
    EXPECT_EQ(car->CountModels(kLampInstance), 2u);
    car->Shutdown();
    EXPECT_EQ(car->GetHeadLight(0), nullptr);
    EXPECT_EQ(car->GetHeadLight(1), nullptr);

    // A car without a headlight model still switches, with nothing to show.
    cKWRefPtr<cLampVehicle> plain(new cLampVehicle(false));
    ASSERT_TRUE(plain->Init());
    plain->SetLights(true, false);
    EXPECT_TRUE(plain->AreLightsOn());
    EXPECT_EQ(plain->GetHeadLight(0), nullptr);
    EXPECT_EQ(plain->ModelCount(), 1u);
    plain->Shutdown();
}

TEST(DebugTextBuffer, MadeOnlyOnTheFirstCall)
{
    cVYRDebugTextBuffer buffer;
    EXPECT_FALSE(buffer.IsMade());
    // The first Take makes the string and later ones return that same string, so a reference taken
    // once stays good for as long as the buffer lives.
    cPXString& first = buffer.Take();
    EXPECT_TRUE(buffer.IsMade());
    EXPECT_EQ(&buffer.Take(), &first);
}

TEST_F(cVehicleTest, DebugTextNamesTheModelInOneSharedBuffer)
{
    cKWRefPtr<cVYRVehicle> plain(new cVYRVehicle());
    cKWRefPtr<cVYRVehicle> modelled(new cVYRVehicle(0, cKWPersistResourceKey(1, 0x22, 0x333)));
    const cPXString& a = plain->GetStateText();
    // Copied before the second car is asked, because that call writes its text over this one in
    // the shared buffer.
    const std::string first = a.c_str();
    // Each part of the key is printed in hexadecimal, padded with spaces to eight places, so the
    // spaces in the expected text count.
    EXPECT_NE(first.find(" model:0x       0 0x       0 0x       0"), std::string::npos) << first;
    EXPECT_EQ(first.find("layer: 7"), 0u) << "the ground text comes first";
    const cPXString& b = modelled->GetStateText();
    EXPECT_EQ(&a, &b);
    EXPECT_NE(std::string(b.c_str()).find("model:0x       1 0x      22 0x     333"),
              std::string::npos)
        << b.c_str();
    EXPECT_TRUE(cVYRVehicle::GetDebugTextBuffer().IsMade());
}

TEST_F(cVehicleTest, RecordDropsTheTrailAndTheHeading)
{
    cScratchSaveFile file;
    cGroundPiece piece{1, 1};
    map.Add(piece);
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    // Two entries, one on a real piece and one with no segment, so the record must cope with both.
    car->GetTrailHistory().push_back({&piece, 0x01000002});
    car->GetTrailHistory().push_back({nullptr, 7});
    const Float32 point[3] = {3, 4, 5};
    const Float32 heading[3] = {0, 0, 1};
    car->SetPathPoint(point);
    car->SetPathHeading(heading);
    const std::vector<Uint8> saved = file.SaveRecord(*car);
    // The record opens with a 16-bit version, low byte first, and it is 2.
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);

    cKWRefPtr<cVYRVehicle> back(new cVYRVehicle());
    ASSERT_TRUE(file.LoadRecord(*back, &saved, true));
    // The record carried two entries, yet the loaded car has none: they are read past and dropped.
    // The path point survives, while the heading comes back unset although the saved car had one.
    EXPECT_TRUE(back->GetTrailHistory().empty());
    EXPECT_EQ(back->GetPathPoint()[2], 5.0f);
    EXPECT_TRUE(cVYRVehicle::IsUnset(back->GetPathHeading()));
    // With the trail emptied, the save further down yields a record without entries, from which
    // the place of the count can be worked out.
    car->GetTrailHistory().clear();

    std::vector<Uint8> later = saved;
    later[0] = 3;
    EXPECT_FALSE(file.LoadRecord(*back, &later)) << "another version";
    // The count follows the ground record: where a record without a trail has it.
    const std::vector<Uint8> bare = file.SaveRecord(*car);
    // Counted back from the end: 4 + 4 + 24 + 4 = 36 bytes from the start of the count to the end
    // of a record without a trail. The bytes before it are the same with and without entries, so
    // the offset also fits the saved record, as the check for 2 confirms.
    const size_t at = bare.size() - 4 - 4 - 24 - 4;
    ASSERT_EQ(saved[at], 2u);
    std::vector<Uint8> longer = saved;
    // Sets the high byte of the little-endian count, which turns 2 into 0x40000002. The load must
    // refuse such a count instead of reading on past the data.
    longer[at + 3] = 0x40;
    EXPECT_FALSE(file.LoadRecord(*back, &longer)) << "more entries than bytes";
}

TEST(VehicleClass, ALoadedCityMakesItByItsClassId)
{
    cKWRefPtr<cIVYRAutomaton> made;
    // Only the class id goes in. The director has to know the class for this to work, and so does
    // any loaded record that names a vehicle by that id.
    ASSERT_TRUE(GetAutomataModuleDirector()->GetClassObject(kVYRVehicleCID, kVYRAutomatonIID,
                                                            made.AsPPVoid()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYRVehicleOccupantType);
}

TEST(VehicleLimit, TuningCountTimesMultiplierHalvesToEvenWithinTheCeiling)
{
    // Halves go to the even neighbour: 5 x 0.5 = 2.5 gives 2, while 7 x 0.5 = 3.5 gives 4. Results
    // above 5000 are cut to 5000, so 4000 x 2 ends there. A negative or non-finite multiplier
    // gives 0, and infinity is no exception: it does not give the ceiling.
    const struct
    {
        Uint32 count;
        Float32 multiplier;
        Sint32 limit;
    } cases[] = {
        {5, 0.5f, 2},     {7, 0.5f, 4},        {3, 0.5f, 2},       {300, 1.0f, 300},
        {300, 0.25f, 75}, {10000, 1.0f, 5000}, {4000, 2.0f, 5000}, {300, -1.0f, 0},
        {300, NAN, 0},    {300, INFINITY, 0},  {0, 1.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VYRVehicleLimit(c.count, c.multiplier), c.limit)
            << c.count << " x " << c.multiplier;
}

TEST_F(cVehicleManagerTest, MadeForCarsOverItsTrafficKinds)
{
    EXPECT_EQ(manager->GetExemplarType(), 22u);
    EXPECT_EQ(manager->GetDefaultGroup(), 0x00004002u);
    EXPECT_EQ(manager->GetDefaultClassId(), kVYRVehicleCID);
    EXPECT_EQ(manager->GetDefaultCategory(), 1u);
    EXPECT_EQ(manager->GetClassID(), kVYRVehicleManagerCID);
    std::vector<Uint32> kinds;
    for (const auto& layer : manager->GetSpawnLayers())
        kinds.push_back(layer.layer);
    // The comparison covers the order too, and it is not plain counting: 5 comes before 4 and 7
    // before 6.
    EXPECT_EQ(kinds, (std::vector<Uint32>{1, 2, 3, 5, 4, 7, 6, 8, 9, 10}));
}

TEST_F(cVehicleManagerTest, AddingWithoutAnAutomatonMakesAPlainVehicleBelowTheLimit)
{
    manager->ApplyVehicleLimit(0.0f);
    // Set after the tuned limit has been applied, so the 1 stands and the manager has room for
    // exactly one vehicle.
    manager->SetMaxAutomata(1);
    cVYRAutomataRecordPool& pool = cVYRVehicle::GetPool();
    ASSERT_TRUE(manager->AddAutomaton(nullptr));
    ASSERT_EQ(manager->GetAutomataCount(), 1u);
    cKWRefPtr<cIKWUnknown> vehicle;
    EXPECT_TRUE(manager->GetAutomata().front()->QueryInterface(kVYRVehicleCID, vehicle.AsPPVoid()));
    // Only a pooled source has a page whose count can be read; otherwise 0 stands in and the
    // comparison below is skipped. A refused call must leave the count as it was.
    const Uint32 inUse =
        pool.GetSource() == PXBlockSource::kPooled ? pool.GetCurrentPage()->mCount : 0;
    EXPECT_FALSE(manager->AddAutomaton(nullptr)) << "at the limit";
    EXPECT_EQ(manager->GetAutomataCount(), 1u);
    if (pool.GetSource() == PXBlockSource::kPooled)
        EXPECT_EQ(pool.GetCurrentPage()->mCount, inUse) << "nothing allocated";
}

TEST_F(cVehicleManagerTest, ACompletedBuildingAsksForItsGroupsOrTheDefaultSpawn)
{
    const Uint32 g1 = 0x00004301;
    const Uint32 g2 = 0x00004302;
    // Counts pair with groups by position and a missing one is 1, so {g1, g2} with {3} asks for
    // three of g1 and one of g2. Listed groups are requested even when the data word is 0. Without
    // any, only data word 1 leads to the default group, and then by probability, where 0 and NAN
    // give nothing. A limit of 0 stops both ways.
    const struct
    {
        std::vector<Uint32> groups;
        std::vector<Uint8> counts;
        bool listed;
        Uint32 limit;
        Uint32 dataWord;
        Float32 probability;
        std::vector<std::pair<Uint32, Uint32>> requests;
    } cases[] = {
        {{g1, g2}, {3}, true, 10, 1, 1.0f, {{g1, 3}, {g2, 1}}},
        {{g1, g2}, {}, true, 10, 0, 1.0f, {{g1, 1}, {g2, 1}}},
        {{g1}, {3}, true, 0, 1, 1.0f, {}},
        {{}, {}, false, 10, 2, 1.0f, {}},
        {{}, {}, false, 10, 1, 1.0f, {{0x00004206, 1}}},
        {{}, {}, true, 10, 1, 1.0f, {{0x00004206, 1}}},
        {{}, {}, false, 10, 1, 0.0f, {}},
        {{}, {}, false, 10, 1, NAN, {}},
        {{}, {}, false, 0, 1, 1.0f, {}},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        // A new manager for each row, since requests would otherwise pile up from one row to the
        // next.
        cKWRefPtr<cVYRVehicleManager> each(new cVYRVehicleManager());
        each->SetMaxAutomata(static_cast<Sint32>(c.limit));
        VYRGetGroundTuning().defaultSpawnProbability = c.probability;
        cKWRefPtr<cVYROccupant> building(new cVYROccupant());
        // The property can be present with an empty list, which must act like no property at all;
        // leaving it out is the other case.
        if (c.listed)
            SetPropertyUint32Array(building->GetPropertyHolder(), 0xe9aee3da, c.groups);
        if (!c.counts.empty())
            SetPropertyUint8Array(building->GetPropertyHolder(), 0xe9aee3db, c.counts);
        each->RequestBuildingVehicles(building.get(), c.dataWord);
        std::vector<std::pair<Uint32, Uint32>> made;
        for (const cVYRSpawnRequest& request : each->GetSpawnRequests())
            made.emplace_back(request.group, request.count);
        EXPECT_EQ(made, c.requests) << "case " << index;
        ++index;
    }
}

TEST_F(cVehicleManagerTest, LightsOfEveryVehicleSwitchTogether)
{
    // AddAutomaton refuses once the limit is reached, so room for all three is made first.
    manager->SetMaxAutomata(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager->AddAutomaton(nullptr));
    manager->SetAllLights(true, true);
    for (const auto& automaton : manager->GetAutomata())
    {
        // The cast is right because a null argument made the manager create plain vehicles itself.
        const auto* car = static_cast<const cVYRVehicle*>(automaton.get());
        EXPECT_FALSE(car->AreLightsOn());
        EXPECT_GE(car->GetLightTimer(), 0.2f);
        EXPECT_LE(car->GetLightTimer(), 15.0f);
    }
    // Switching at once does not wait for the timers that the delayed call has just started.
    manager->SetAllLights(true, false);
    for (const auto& automaton : manager->GetAutomata())
        EXPECT_TRUE(static_cast<const cVYRVehicle*>(automaton.get())->AreLightsOn());
}

TEST_F(cVehicleTest, TrailHistoryKeepsTheNewestSegments)
{
    cGroundPiece pieces[4] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    for (cGroundPiece& piece : pieces)
        map.Add(piece);
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    // Oldest first: entries are dropped from the front and the current segment is added at the
    // back.
    cVYRTrailHistory history = {{&pieces[0], 1}, {&pieces[1], 2}, {&pieces[2], 3}};
    car->TrimTrailHistory(history, 3);
    EXPECT_EQ(history.size(), 3u) << "no segment: nothing";
    car->SetPath(&pieces[3], PathKey(kGroundCar, 0, 2), nullptr, true);
    car->TrimTrailHistory(history, 0);
    EXPECT_EQ(history.size(), 3u) << "keep 0: nothing";
    // The current segment joins as the newest and the oldest goes to keep three: pieces 0, 1, 2
    // become 1, 2, 3.
    car->TrimTrailHistory(history, 3);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.front().segment.get(), &pieces[1]);
    EXPECT_EQ(history.back().segment.get(), &pieces[3]);
    EXPECT_EQ(history.back().lane, car->GetPathKey());
    // Trimming may run many times on one segment. It renews the last entry instead of adding
    // another, so pieces 1 and 2 are not pushed out.
    car->TrimTrailHistory(history, 3);
    EXPECT_EQ(history.size(), 3u) << "the same segment again replaces the newest";
    EXPECT_EQ(history[1].segment.get(), &pieces[2]);
    // Takes the car and then the history off the pieces, which are locals of this test.
    car->SetPath(nullptr, 0, nullptr, false);
    history.clear();
}

TEST_F(cVehicleTest, PointBehindFollowsTheTrailOrTheStraightLine)
{
    // Along +x: the history's piece from x 16 to 32, the current one from 32 to 48.
    cGroundPiece behind{1, 1};
    cGroundPiece current{2, 1};
    behind.Path(PathKey(kGroundCar, 0, 2), {{16, 0, 24}, {32, 0, 24}});
    const cVYRPathRecord& path =
        current.Path(PathKey(kGroundCar, 0, 2), {{32, 0, 24}, {48, 0, 24}});
    map.Add(behind);
    map.Add(current);
    cKWRefPtr<cVYRVehicle> car(new cVYRVehicle());
    car->SetPath(&current, PathKey(kGroundCar, 0, 2), &path, true);
    // Only the piece already left behind is in the history; the current one is known from the
    // car's path.
    const cVYRTrailHistory history = {{&behind, PathKey(kGroundCar, 0, 2)}};
    const Float32 from[3] = {40, 0, 24};
    // Starting at x 40. Going back 4 stays on the current piece, at 36. Going back 16 uses 8 to
    // reach its start at 32 and 8 more on the older piece, ending at 24. The trail ends at 16,
    // only 24 behind, so for 30 the answer is false and the point lies on the straight line at 40
    // - 30 = 10.
    const struct
    {
        Float32 distance;
        bool found;
        Float32 x;
    } cases[] = {{4, true, 36}, {16, true, 24}, {30, false, 10}};
    for (const auto& c : cases)
    {
        Float32 out[3] = {};
        EXPECT_EQ(car->GetPointBehind(from, out, c.distance, history), c.found) << c.distance;
        EXPECT_NEAR(out[0], c.x, 1e-3f) << c.distance;
        EXPECT_NEAR(out[2], 24.0f, 1e-3f) << c.distance;
    }
    car->SetPath(nullptr, 0, nullptr, false);
}

TEST_F(cVehicleManagerTest, DayAndNightMessagesSwitchTheLightsLater)
{
    cKWRefPtr<cTestVehicle> cars[2] = {cKWRefPtr<cTestVehicle>(new cTestVehicle()),
                                       cKWRefPtr<cTestVehicle>(new cTestVehicle())};
    for (auto& car : cars)
        ASSERT_TRUE(manager->AddAutomaton(car.get()));
    // Lights stay as they are when the message arrives; only the timer changes, positive at
    // nightfall and negative at daybreak.
    const struct
    {
        Uint32 type;
        bool lit;
        Float32 low, high;
    } cases[] = {
        {kVYRMessageNightBegins, false, 0.2f, 15.0f},
        {kVYRMessageDayBegins, true, -15.0f, -0.2f},
    };
    for (const auto& c : cases)
        for (auto& car : cars)
        {
            // State and timer are reset right before the message, because the message reaches both
            // cars and the earlier pass has already started this one's timer.
            car->SetLightsNow(c.lit);
            car->SetLightTimer(0.0f);
            manager->DoMessage(KWCreateMessage(c.type));
            EXPECT_EQ(car->AreLightsOn(), c.lit) << std::hex << c.type;
            EXPECT_GE(car->GetLightTimer(), c.low) << std::hex << c.type;
            EXPECT_LE(car->GetLightTimer(), c.high) << std::hex << c.type;
        }
}

TEST_F(cVehicleManagerTest, ACompletionMessageCarriesTheBuildingAndItsDataWord)
{
    // With no room for vehicles no request would be made, and a probability of 1 takes chance out
    // of the default spawn.
    manager->SetMaxAutomata(5);
    VYRGetGroundTuning().defaultSpawnProbability = 1.0f;
    cKWRefPtr<cVYROccupant> building(new cVYROccupant());
    // Word 2 goes first, so the single request found at the end can only have come from word 1.
    for (const Uint32 word : {2u, 1u})
    {
        cKWRefPtr<cKWMessage> completed = KWCreateMessage(0x2977ae2f);
        // The building travels in object slot 2, as a cIVYROccupant, and the word in the first
        // data field.
        completed->SetObject(2, static_cast<cIVYROccupant*>(building.get()));
        completed->SetData1(word);
        manager->DoMessage(completed);
    }
    ASSERT_EQ(manager->GetSpawnRequests().size(), 1u) << "only data word 1 spawns";
    EXPECT_EQ(manager->GetSpawnRequests()[0].group, 0x00004206u);
}

namespace
{

// A clock held in a mode, and a city that names it and a vehicle manager of the test's.
class cHeldClock final : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return 12; }
    Uint32 GetMinute() const override { return 0; }
    Uint32 GetMode() const override { return mode; }
    Uint32 mode = kVYRClockModeCycle;
};

// Counts the reloads and still performs them, so the manager behaves as it would without the
// counter.
class cTunedManager : public cVYRVehicleManager
{
public:
    bool ApplyTuning() override
    {
        ++tunings;
        return cVYRVehicleManager::ApplyTuning();
    }
    int tunings = 0;
};

class cClockCity : public cGroundCity
{
public:
    // Answers for two subsystems from the test's pointers and leaves the rest to the ground city.
    // A null pointer plays a city that lacks the subsystem.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystem24HourClock)
            return clock;
        if (which == kVYRSubsystemVehicleManager)
            return vehicles;
        return cGroundCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* clock = nullptr;
    cIVYRCitySubsystem* vehicles = nullptr;
};

} // namespace

TEST_F(cVehicleManagerTest, AClockHeldAtDayOrNightSwitchesTheLightsAtOnce)
{
    cHeldClock clock;
    cKWRefPtr<cClockCity> clocked(new cClockCity());
    // This city takes the fixture's place for a while but shares its map.
    clocked->map = &map;
    SetVYRCity(clocked);
    cKWRefPtr<cTestVehicle> car(new cTestVehicle());
    ASSERT_TRUE(manager->AddAutomaton(car.get()));
    // With a clock held at night the car ends lit, and held at day it ends dark, whichever word
    // the rows give. A clock that cycles, or no clock, leaves the lights as they were.
    const struct
    {
        bool hasClock;
        Uint32 mode, word;
        bool lit, litAfter;
    } cases[] = {
        {true, kVYRClockModeNightOnly, 0, false, true},
        {true, kVYRClockModeDayOnly, 1, true, false},
        {true, kVYRClockModeDayOnly, 0, false, false},
        {true, kVYRClockModeNightOnly, 1, true, true},
        {true, kVYRClockModeCycle, 0, false, false},
        {false, kVYRClockModeNightOnly, 0, false, false},
    };
    for (const auto& c : cases)
    {
        clock.mode = c.mode;
        clocked->clock = c.hasClock ? &clock : nullptr;
        car->SetLightsNow(c.lit);
        cKWRefPtr<cKWMessage> changed = KWCreateMessage(0x44778234);
        changed->SetData2(c.word);
        manager->DoMessage(changed);
        EXPECT_EQ(car->AreLightsOn(), c.litAfter) << c.mode << " " << c.word;
        EXPECT_EQ(car->GetLightTimer(), 0.0f) << "at once";
    }
    ClearVYRCity(clocked);
    // Puts the fixture's city back, since TearDown clears that one.
    SetVYRCity(city);
}

TEST_F(cVehicleManagerTest, TheTuningExemplarChangingReloadsEveryManager)
{
    cKWRefPtr<cTunedManager> vehicles(new cTunedManager());
    cKWRefPtr<cClockCity> managed(new cClockCity());
    managed->vehicles = static_cast<cIVYRAutomataManager*>(vehicles.get());
    SetVYRCity(managed);
    // The first group is unrelated and must be passed over; only the second one may cause a
    // reload, hence the count of 1 afterwards.
    for (const Uint32 group : {0x12345678u, kVYRAutomataTuningGroup})
    {
        cKWRefPtr<cKWMessage> changed = KWCreateMessage(0xc53d10aa);
        changed->SetData1(group);
        // The message goes to the fixture's manager, while the counter sits in the one the city
        // names. A count there shows that the receiver reaches managers through the city instead
        // of reloading only itself.
        manager->DoMessage(changed);
    }
    EXPECT_EQ(vehicles->tunings, 1) << "only the automata tuning's group";
    ClearVYRCity(managed);
    SetVYRCity(city);
}

TEST_F(cVehicleManagerTest, TurningTheViewStopsFollowingACarThePlayerDoesNotDrive)
{
    cKWRefPtr<cTestVehicle> car(new cTestVehicle());
    ASSERT_TRUE(manager->AddAutomaton(car.get()));
    // The followed automaton is read through a static call, so it belongs to no single manager. It
    // is set again before the second message, because the first has already cleared it.
    manager->SetFollowedAutomaton(car.get());
    manager->DoMessage(KWCreateMessage(0xa6b79611));
    EXPECT_EQ(cVYRAutomataManager::GetFollowedAutomaton(), nullptr);
    manager->SetFollowedAutomaton(car.get());
    manager->DoMessage(KWCreateMessage(0xa6b79601));
    EXPECT_EQ(cVYRAutomataManager::GetFollowedAutomaton(), nullptr);
}

TEST(VehicleManagerFunding, AServiceRunsOnlyWhileItsLineItemHasMoney)
{
    // Money means an amount above zero: 1 is enough, while 0 and -5 are not. A missing department
    // or a missing line item also counts as unfunded.
    const struct
    {
        bool department, item;
        Sint64 amount;
        bool funded;
    } cases[] = {
        {false, false, 0, false}, {true, false, 0, false}, {true, true, 0, false},
        {true, true, -5, false},  {true, true, 1, true},   {true, true, 250000, true},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRDepartmentBudget> department(new cVYRDepartmentBudget());
        if (c.item)
            department->CreateLineItem(0x77, false)->SetActualCost(c.amount);
        EXPECT_EQ(VYRIsLineItemFunded(c.department ? department.get() : nullptr, 0x77), c.funded)
            << c.department << c.item << " " << c.amount;
        // The item holds its department: taken out, both go.
        department->RemoveLineItem(0x77);
    }
}

namespace
{

class cFundingResidential final : public cResidentialStandIn
{
public:
    // Adds to the list without clearing it and ignores the filter, so a test gets back just the
    // buildings it put in.
    void GetHealthBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        out->insert(out->end(), health.begin(), health.end());
    }
    void GetSchoolBuildings(cVYROccupantRefList* out, const std::vector<Uint32>*) override
    {
        out->insert(out->end(), schools.begin(), schools.end());
    }
    // Hands back the caller's own variable unchanged.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    cVYROccupantRefList health, schools;
};

class cFundingBudget final : public cTestBudgetSimulator
{
public:
    cVYRDepartmentBudget* GetDepartmentBudget(Uint32 id) const override
    {
        const auto found = departments.find(id);
        return found == departments.end() ? nullptr : found->second.get();
    }
    // A line item holds its department: taken out, both go.
    ~cFundingBudget()
    {
        // Each department is asked to remove each line, including those it never had, so the test
        // need not record which line belongs to which department.
        for (const auto& [id, department] : departments)
            for (const Uint32 line : lines)
                department->RemoveLineItem(line);
    }
    std::map<Uint32, cKWRefPtr<cVYRDepartmentBudget>> departments;
    std::vector<Uint32> lines;
};

// One stand-in controller per building and name, made when the test asks for it.
class cFundingControllers final : public cAutomataControllersByName
{
public:
    cIVYRAutomataController* FindOccupantControllerByName(cIVYROccupant* building,
                                                          const char* name) const override
    {
        // The key holds the name as a string, so names match by their text and not by the address
        // of the literal.
        const auto found = attached.find({building, name});
        return found == attached.end() ? nullptr : found->second.get();
    }
    cAutomataControllerStandIn& Attach(cIVYROccupant* building, const char* name)
    {
        // Controllers sit behind unique pointers, so a reference stays valid as the map grows.
        // Attaching the same building and name again destroys the earlier controller and ends
        // references to it.
        auto& made = attached[{building, name}];
        made = std::make_unique<cAutomataControllerStandIn>();
        return *made;
    }
    std::map<std::pair<cIVYROccupant*, std::string>, std::unique_ptr<cAutomataControllerStandIn>>
        attached;
};

class cFundingCity final : public cGroundCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemBudgetSimulator:
                return budget;
            case kVYRSubsystemResidentialSimulator:
                return residential;
            case kVYRSubsystemAutomataControllerManager:
                return controllers;
            case kVYRSubsystemAutomataScriptSystem:
                return scripts;
            default:
                return cGroundCity::GetSubsystem(which);
        }
    }
    cIVYRCitySubsystem* budget = nullptr;
    cIVYRCitySubsystem* residential = nullptr;
    cIVYRCitySubsystem* controllers = nullptr;
    cIVYRCitySubsystem* scripts = nullptr;
};

} // namespace

TEST_F(cVehicleManagerTest, FundsChangingRunsTheServiceVehiclesOfFundedLinesOnly)
{
    constexpr Uint32 kHealthLine = 0x501;
    constexpr Uint32 kSchoolLine = 0x502;
    // Marks a department that gets no line item at all. It is not an amount, so the row for a
    // negative balance uses -3.
    const Sint64 kNoLine = -1;
    // Ambulances depend on the health line and buses on the school line, each on its own: with -3
    // and 1 the ambulances stop and the buses run. In the last row health has no money, so the
    // ambulance would be switched off if it were handled; staying enabled shows that it was
    // skipped.
    const struct
    {
        bool ambulanceTemplate;
        Sint64 healthAmount, schoolAmount;
        bool ambulanceBefore, ambulanceAfter, busesAfter;
    } cases[] = {
        {true, 100, 100, false, true, true},
        {true, 0, 0, true, false, false},
        {true, -3, 1, true, false, true},
        {true, kNoLine, kNoLine, true, false, false},
        // Without the template the ambulances stay as they are; the buses still switch.
        {false, 0, 100, true, true, true},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRAutomataScriptSystem> scripts(new cVYRAutomataScriptSystem());
        if (c.ambulanceTemplate)
            scripts->CreateControllerTemplate(cPXString("ambulance_out"), kVYRAutomataGeneratorCID);
        cFundingBudget budget;
        for (const auto& [department, line, amount] :
             {std::tuple{0xaa538cb3u, kHealthLine, c.healthAmount},
              std::tuple{0x4a538cc6u, kSchoolLine, c.schoolAmount}})
        {
            cKWRefPtr<cVYRDepartmentBudget> made(new cVYRDepartmentBudget());
            if (amount != kNoLine)
                made->CreateLineItem(line, false)->SetActualCost(amount);
            // Recorded even when no item was made, which does no harm when the budget removes its
            // lines at the end.
            budget.lines.push_back(line);
            budget.departments[department] = made;
        }
        cKWRefPtr<cVYROccupant> hospital(new cVYROccupant());
        cKWRefPtr<cVYROccupant> school(new cVYROccupant());
        // A building names the line that pays for it through a property, and that number must
        // match the line made in the department above.
        SetPropertyUint32(hospital->GetPropertyHolder(), 0xea56549e, kHealthLine);
        SetPropertyUint32(school->GetPropertyHolder(), 0x4a5654ba, kSchoolLine);
        cFundingResidential residential;
        residential.health.push_back(hospital.get());
        residential.schools.push_back(school.get());
        cFundingControllers controllers;
        cAutomataControllerStandIn& ambulance = controllers.Attach(hospital.get(), "ambulance_out");
        // Starts opposite to the expected result where a switch is due, and already enabled in the
        // row where nothing may happen.
        ambulance.flags = c.ambulanceBefore ? kVYRControllerEnabled : 0;
        std::vector<cAutomataControllerStandIn*> buses;
        // Each bus starts the other way round, so that every switch shows.
        for (const char* name : {"hs_bus_in", "hs_bus_out", "k6_bus_in", "k6_bus_out"})
        {
            buses.push_back(&controllers.Attach(school.get(), name));
            buses.back()->flags = c.busesAfter ? 0 : kVYRControllerEnabled;
        }
        cKWRefPtr<cFundingCity> funded(new cFundingCity());
        funded->budget = &budget;
        funded->residential = &residential;
        funded->controllers = &controllers;
        funded->scripts = scripts.get();
        SetVYRCity(funded);
        manager->DoMessage(KWCreateMessage(0x0772fad4));
        // Compares the whole flag word, so a switch that disturbed another bit would fail as well.
        EXPECT_EQ(ambulance.flags, c.ambulanceAfter ? kVYRControllerEnabled : 0u)
            << "case " << index;
        for (const cAutomataControllerStandIn* bus : buses)
            EXPECT_EQ(bus->flags, c.busesAfter ? kVYRControllerEnabled : 0u) << "case " << index;
        // The subsystems are locals of this pass, so the city that points to them is cleared
        // before they go and the fixture's takes over for the next row.
        ClearVYRCity(funded);
        SetVYRCity(city);
        ++index;
    }
}
