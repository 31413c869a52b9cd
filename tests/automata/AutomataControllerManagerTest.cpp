/*
 * Runs the controller manager, its attractors and its generators against a small fake city and
 * checks the results. A shared fixture swaps the global framework, COM, city and cached lot
 * manager for its own objects and undoes that after the test, so the order of setup and teardown
 * matters. Game time moves by a hand-set clock and tick messages given straight to the manager,
 * while generators can also be stepped directly. Controllers come from script templates that the
 * tests adjust, and a recorder on the message server hears of removals.
 */
#include "advisors/cIVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/cVYRAutomataModuleDirector.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerManager.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/controllers/cVYRAutomataGenerator.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYRLot.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/automata/RecordingCheats.h"
#include "tests/city/FakeApp.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/StandIn.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/terrain/cBridgeMap.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <vector>

namespace
{

// Time stands still until a test changes the fields, so the hour the manager reads depends on the
// test alone and not on how long it runs.
class cHandClock : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return hour; }
    Uint32 GetMinute() const override { return minute; }
    Uint32 hour = 0;
    Uint32 minute = 0;
};

// The developer flag can be switched per test, which decides whether the manager registers its
// cheat code word.
class cControllersApp : public cFakeApp
{
public:
    bool GetDeveloperFlag() const override { return cheatsOn; }
    bool cheatsOn = false;
};

// Lots handed out by occupant.
class cLotsByOccupant : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    // Hands out a plain pointer while the map keeps the reference, so a lot lasts as long as its
    // entry. An occupant without an entry gets null, which stands for having no lot.
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        const auto it = lots.find(occupant);
        return it == lots.end() ? nullptr : it->second.get();
    }
    // Keyed by the occupant's address without holding the occupant. An entry that outlives its
    // occupant could be found again for a new one at the same address.
    std::map<cIVYROccupant*, cKWRefPtr<cVYRLot>> lots;
};

// Ties three places together: the spawn manager's default class, the branch in GetClassObject that
// builds a cSpawnKind, and so the automata that generators receive.
constexpr Uint32 kSpawnKindCID = 0x7e5a7101;
constexpr Uint32 kSpawnGroup = 0x4002;

class cSpawnKind : public cVYRAutomatonBase
{
public:
    cSpawnKind() : cVYRAutomatonBase(7, {}) {}
};

class cSpawnManager : public cVYRAutomataManager
{
public:
    // The exemplar repeats in its properties what the manager holds in its fields: the type 0x16
    // and the group kSpawnGroup. Generator templates name the same group, so a change to one of
    // these has to be made in all. The limit of 1000 lies far above the numbers made here, which
    // leaves the generators' own limits to decide the counts.
    cSpawnManager()
    {
        mExemplarType = 0x16;
        mDefaultGroup = kSpawnGroup;
        mDefaultClassId = kSpawnKindCID;
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        SetPropertyUint32(exemplar->GetPropertySet(), 0x10, 0x16);
        SetPropertyUint32Array(exemplar->GetPropertySet(), 0xaa1dd396, {kSpawnGroup});
        AddTemplate(exemplar);
        SetMaxAutomata(1000);
    }
};

// Makes controllers through the automata module and test occupants, as a load does.
class cControllersCOM : public cIKWCOM
{
public:
    // The object is a member of the fixture and not on the heap, so the reference calls return a
    // constant and no Release can delete it.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Test classes are picked out first and any other class id goes on to the automata module,
        // so real controllers are built by the real code when a saved record is loaded.
        if (classId == kSpawnKindCID)
            return (new cSpawnKind())->QueryInterface(iid, out);
        if (classId != kTestOccupantCID)
            return GetAutomataModuleDirector()->GetClassObject(classId, iid, out);
        // The smart pointer holds the occupant during the query and drops its own reference on
        // return. What remains is the reference given out through the out pointer; if the
        // interface is refused, the occupant goes away here.
        cKWRefPtr<cIVYROccupant> made(new cTestOccupant());
        return made->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// Hears the removal message and what the controller still was then.
class cRemovalRecorder : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // The template has to be read while the message is being handled, since the controller may
        // be gone afterwards. The stored pointers hold no reference, so tests compare them as
        // addresses and must not look into them.
        auto* controller = message->GetDataAs<cIVYRAutomataController>(1);
        removed.push_back(controller);
        stillBound.push_back(controller && controller->GetTemplate() != nullptr);
        return true;
    }
    std::vector<cIVYRAutomataController*> removed;
    std::vector<bool> stillBound;
};

// A traffic map with one piece at a cell, in place of the city's while it lives.
struct cRoadAt
{
    // The old entry is saved in the initialiser list, before the body overwrites the slot. Tests
    // may move the road later by changing map.cellX and map.cellZ, because the slot points at this
    // map itself.
    cRoadAt(Sint32 x, Sint32 z) : before(gVYRCachedCitySubsystems[kVYRSubsystemTrafficNetworkMap])
    {
        gVYRCachedCitySubsystems[kVYRSubsystemTrafficNetworkMap] = &map;
        // Never looked into: the records only ask whether a cell has a piece.
        map.piece = reinterpret_cast<cIVYRNetworkOccupant*>(&marker);
        map.cellX = x;
        map.cellZ = z;
    }
    ~cRoadAt() { gVYRCachedCitySubsystems[kVYRSubsystemTrafficNetworkMap] = before; }
    // The global slot points into this object and the destructor writes the old entry back. A copy
    // would restore it a second time, possibly while another road was still in use.
    cRoadAt(const cRoadAt&) = delete;
    cRoadAt& operator=(const cRoadAt&) = delete;

    cBridgeMap map;
    cIVYRCitySubsystem* before;
    int marker = 0;
};

class cControllerCity : public cVYRCity
{
public:
    // A subsystem that was not entered comes back as null, as in a city without it. The map holds
    // plain pointers; the fixture's own smart pointers keep the two entered subsystems alive.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        const auto it = subsystems.find(which);
        return it == subsystems.end() ? nullptr : it->second;
    }
    std::map<eVYRCitySubsystem, cIVYRCitySubsystem*> subsystems;
};

class cControllerManagerTest : public ::testing::Test
{
protected:
    // The manager comes last: framework, message server, COM, lots and city all stand before it
    // gets its clock and scripts through Use and then starts with Init. The old COM object and the
    // old lot manager are saved before they are replaced, for TearDown to put back.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        messages->AddTarget(&removals, kVYRMessageRemoveAutomataController);
        mpBefore = KWGetCOM();
        KWSetCOM(&com);
        mpLotsBefore = gVYRCachedCitySubsystems[kVYRSubsystemLotManager];
        gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &lots;
        city->SetCitySize(1024.0f, 1024.0f);
        city->subsystems[kVYRSubsystemVehicleManager] = vehicles.get();
        city->subsystems[kVYRSubsystemAutomataControllerManager] = manager.get();
        SetVYRCity(city);
        manager->Use(&clock, scripts);
        manager->Init();
    }
    // Starts with the manager, while the message server, the recorder, the lots and the city are
    // still reachable, so that its shutdown can use them. The automata go next, and then the
    // globals are undone in the reverse order of SetUp. The framework is set to null instead of to
    // an earlier one.
    void TearDown() override
    {
        manager->Shutdown();
        vehicles->RemoveAllAutomata();
        ClearVYRCity(city);
        gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = mpLotsBefore;
        KWSetCOM(mpBefore);
        messages->RemoveTarget(&removals, kVYRMessageRemoveAutomataController);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    // The cast is unchecked, so a caller who names another template class must pass the matching
    // type id too, as Generator does. Tests add further flags with |=, because a plain assignment
    // would drop the enabled and visible flags set here.
    template <typename tTemplate = cVYRAutomataAttractorTemplate>
    tTemplate* Template(const char* name, Uint32 type = kVYRAutomataAttractorCID)
    {
        auto* made =
            static_cast<tTemplate*>(scripts->CreateControllerTemplate(cPXString(name), type));
        made->mFlags = kVYRControllerEnabled | kVYRControllerVisible;
        made->mRadius = 100.0f;
        return made;
    }
    // Builds a box 16 by 16 units around the point, one city cell in size: the occupant at 168
    // covers 160 to 176, which is cell 10. It belongs to no lot until a test enters it in lots.
    cKWRefPtr<cTestOccupant> Occupant(Float32 x, Float32 z)
    {
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant(x - 8, z - 8, x + 8, z + 8));
        occupant->SetPosition(x, 0.0f, z);
        return occupant;
    }
    // Sets the clock first, since the manager reads it while handling the tick. The message goes
    // straight to the manager and not through the server, so the tick is finished when this
    // returns.
    void Tick(Uint32 hour, Uint32 minute)
    {
        clock.hour = hour;
        clock.minute = minute;
        cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
        // The float travels as its bit pattern in an integer slot. An ordinary conversion would
        // store the integer 33, whose bits mean a quite different float.
        tick->SetData3(std::bit_cast<Uint32>(33.0f));
        manager->DoMessage(tick);
    }
    // Adds up the lists of the occupant entries, including the one under the null occupant, where
    // controllers placed by position are kept. An entry with an empty list adds nothing.
    size_t ControllerCount() const
    {
        size_t count = 0;
        for (const auto& [occupant, controllers] : manager->GetOccupantEntries())
            count += controllers.size();
        return count;
    }

    // Members are destroyed from the last to the first, so the automata manager and the controller
    // manager are released before the scripts, city, clock and message server that they work with.
    // Keep that order when adding members.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cRemovalRecorder removals;
    cControllersCOM com;
    cIKWCOM* mpBefore = nullptr;
    cLotsByOccupant lots;
    cIVYRCitySubsystem* mpLotsBefore = nullptr;
    cHandClock clock;
    cKWRefPtr<cControllerCity> city{new cControllerCity()};
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cKWRefPtr<cVYRAutomataControllerManager> manager{static_cast<cVYRAutomataControllerManager*>(
        static_cast<cIVYRAutomataControllerManager*>(cVYRAutomataControllerManager::Create()))};
    cKWRefPtr<cSpawnManager> vehicles{new cSpawnManager()};
};

// A generator of the spawn group at (300, 300), on every day, at a factor of 1 all day.
class cGeneratorTest : public cControllerManagerTest
{
protected:
    // With a null occupant the generator stands at the given position. The fixed seed makes its
    // random choices the same in each run. Use a new name for each generator, so that its template
    // can be changed through TemplateOf without touching another's.
    cVYRAutomataGenerator* Generator(const char* name, Float32 amount, Float32 rate, Uint32 scale)
    {
        auto* t = Template<cVYRAutomataGeneratorTemplate>(name, kVYRAutomataGeneratorCID);
        t->mFlags |= kVYRControllerIgnoreLot;
        t->mGroupIds = {kSpawnGroup};
        t->mAmount = amount;
        t->mRate = rate;
        t->mRateScale = scale;
        t->mRadius = 10.0f;
        t->mMaxRadius = 20.0f;
        t->mTimeOfDay.SetPoints({{0.0f, 1.0f}});
        const Float32 at[3] = {300.0f, 0.0f, 300.0f};
        auto* made = static_cast<cVYRAutomataGenerator*>(manager->CreateController(nullptr, t, at));
        made->GetRandom().Seed(7);
        return made;
    }
    // Holds while the controller is bound to its template. The cast relies on the generator having
    // been made from a generator template, as Generator does.
    cVYRAutomataGeneratorTemplate* TemplateOf(cVYRAutomataGenerator* generator)
    {
        return static_cast<cVYRAutomataGeneratorTemplate*>(generator->GetTemplate());
    }
    // The automata it made over the steps of the elapsed game hours.
    std::vector<size_t> Run(cVYRAutomataGenerator* generator, Float32 hours, int steps)
    {
        std::vector<size_t> owned;
        for (int i = 0; i < steps; ++i)
        {
            // Steps the generator alone, past the manager, so the manager's hour and weekday stay
            // where the last Tick left them. The third argument is elapsed game time in hours and
            // days, not a time of day. The recorded sizes are running totals: one new automaton a
            // step reads 1, 2, 3.
            generator->Update(33.0f, nullptr, cVYRDayTime{hours, 0});
            owned.push_back(generator->GetAutomata().size());
        }
        return owned;
    }
};

} // namespace

// Covers the arithmetic on hours and weekdays that the manager and generators rest on: wrapping,
// adding, subtracting and comparing.
TEST(ControllerDayTime, HoursWrapIntoTheWeek)
{
    const struct
    {
        Float32 hour;
        Sint16 day;
        Float32 wantHour;
        Uint16 wantDay;
    } cases[] = {{25.0f, 6, 1.0f, 0}, {-1.0f, 0, 23.0f, 6}, {49.5f, 1, 1.5f, 3},
                 {NAN, 3, 0.0f, 3},   {24.0f, -8, 0.0f, 0}, {0.0f, 7, 0.0f, 0}};
    for (const auto& c : cases)
    {
        // The day is stored unsigned but wrapped as a signed number. With day -8 and hour 24 the
        // extra day gives -7, which wraps to 0; taken as the unsigned 65528 it would give 2. An
        // hour of NaN becomes 0 and leaves the day alone.
        cVYRDayTime time{c.hour, static_cast<Uint16>(c.day)};
        time.Normalise();
        EXPECT_FLOAT_EQ(time.mHour, c.wantHour) << c.hour << " " << c.day;
        EXPECT_EQ(time.mDay, c.wantDay) << c.hour << " " << c.day;
    }
    cVYRDayTime added{23.0f, 2};
    // Whole days go to the day and the rest to the hour: 50 hours are two days and 2 hours, so day
    // 2 becomes 4 and hour 23 becomes 25. Call Normalise afterwards where an hour below 24 is
    // needed.
    added.AddHours(50.0f);
    EXPECT_FLOAT_EQ(added.mHour, 25.0f) << "the rest is added without wrapping";
    EXPECT_EQ(added.mDay, 4u);
    const cVYRDayTime late{0.0f, 7};
    const cVYRDayTime earlier{23.5f, 6};
    // Subtracts hour from hour and day from day without borrowing: 0 - 23.5 gives -23.5 hours, and
    // 7 - 6 gives 1 day. Together that is half an hour, and AtLeast accepts it as such, so the
    // negative hour must not be read by itself.
    const cVYRDayTime gap = cVYRDayTime::Difference(late, earlier);
    EXPECT_FLOAT_EQ(gap.mHour, -23.5f);
    EXPECT_EQ(gap.mDay, 1u);
    EXPECT_TRUE(cVYRDayTime::AtLeast(gap, {0.5f, 0}));
    // Days count as 24 hours in the comparison, so 5 hours fall short of one day. Equal times do
    // count as at least.
    EXPECT_FALSE(cVYRDayTime::AtLeast({5.0f, 0}, {0.0f, 1}));
    EXPECT_TRUE(cVYRDayTime::AtLeast({5.0f, 2}, {5.0f, 2}));
    cVYRDayTime endless{0.0f, 0};
    endless.AddHours(INFINITY);
    EXPECT_EQ(endless.mDay, 0u) << "an infinite step leaves the day and does not loop";
}

// The clock gives no date, so the manager has to infer a new day from the hour falling back, here
// from 23:59 to 0:00. Going forward from 0:00 to 23:59 leaves the day as it is. Seven nights lead
// from day 0 through 6 back to 0.
TEST_F(cControllerManagerTest, MidnightAdvancesTheWeekdayAndTheWeekWraps)
{
    for (Uint16 day = 1; day <= 7; ++day)
    {
        Tick(23, 59);
        Tick(0, 0);
        EXPECT_EQ(manager->GetDayTime()->mDay, day % 7) << day;
        EXPECT_FLOAT_EQ(manager->GetDayTime()->mHour, 0.0f);
    }
    Tick(6, 30);
    EXPECT_FLOAT_EQ(manager->GetDayTime()->mHour, 6.5f);
    EXPECT_EQ(manager->GetDayTime()->mDay, 0u);
}

// The limit is per template and lot, not per occupant: second is refused the picket because first,
// on the same lot, has it. The four that remain are picket on first and elsewhere, and free on
// first and second. An unknown template name gives null and adds nothing.
TEST_F(cControllerManagerTest, OneTemplatePerLotUnlessItIgnoresTheLot)
{
    auto* picket = Template("picket");
    auto* free = Template("free");
    free->mFlags |= kVYRControllerIgnoreLot;
    cKWRefPtr<cVYRLot> lot(new cVYRLot(10, 10, 2, 2, 0));
    cKWRefPtr<cTestOccupant> first = Occupant(168.0f, 168.0f);
    cKWRefPtr<cTestOccupant> second = Occupant(184.0f, 184.0f);
    cKWRefPtr<cTestOccupant> elsewhere = Occupant(600.0f, 600.0f);
    lots.lots[first.get()] = lot;
    lots.lots[second.get()] = lot;
    lots.lots[elsewhere.get()] = new cVYRLot(37, 37, 1, 1, 0);
    EXPECT_NE(manager->CreateController(first.get(), picket, nullptr), nullptr);
    EXPECT_EQ(manager->CreateController(second.get(), picket, nullptr), nullptr);
    EXPECT_NE(manager->CreateController(elsewhere.get(), picket, nullptr), nullptr);
    EXPECT_NE(manager->CreateController(first.get(), free, nullptr), nullptr);
    EXPECT_NE(manager->CreateController(second.get(), free, nullptr), nullptr);
    EXPECT_EQ(manager->CreateControllerByName(first.get(), "nothing", nullptr), nullptr);
    EXPECT_EQ(ControllerCount(), 4u);
}

// Below a radius of 1 the rule is off, so two controllers may share one spot. From 1 on, a second
// one within the radius is refused: at radius 50, one 40 units away is too near and one 400 units
// away is accepted.
TEST_F(cControllerManagerTest, TheExclusiveRadiusAppliesFromOne)
{
    const struct
    {
        Float32 radius;
        Float32 secondX;
        bool secondMade;
    } cases[] = {
        {0.5f, 300.0f, true}, {1.0f, 300.0f, false}, {50.0f, 340.0f, false}, {50.0f, 700.0f, true}};
    int n = 0;
    for (const auto& c : cases)
    {
        // A new template for each case, because the radius is checked among controllers of the
        // same template. The earlier crowds also stand at 300, and yet the first creation of each
        // case must succeed.
        auto* crowd = Template(("crowd" + std::to_string(n++)).c_str());
        crowd->mFlags |= kVYRControllerIgnoreLot;
        crowd->mExclusiveRadius = c.radius;
        const Float32 at[3] = {300.0f, 0.0f, 300.0f};
        const Float32 next[3] = {c.secondX, 0.0f, 300.0f};
        ASSERT_NE(manager->CreateController(nullptr, crowd, at), nullptr) << c.radius;
        EXPECT_EQ(manager->CreateController(nullptr, crowd, next) != nullptr, c.secondMade)
            << c.radius << " " << c.secondX;
    }
}

// Detaching one controller must leave the other's entry in place. Repeating a removal reports
// false and sends no second message. Once both are gone there is nothing left for
// OnOccupantRemoved to do, so it reports false and the count of messages stays at two.
TEST_F(cControllerManagerTest, RemovalTellsTheAutomataManagersFirstAndEmptiesTheEntry)
{
    auto* picket = Template("picket");
    auto* other = Template("other");
    cKWRefPtr<cTestOccupant> station = Occupant(200.0f, 200.0f);
    cIVYRAutomataController* a = manager->CreateController(station.get(), picket, nullptr);
    cIVYRAutomataController* b = manager->CreateController(station.get(), other, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(manager->FindOccupantControllerByName(station.get(), "other"), b);
    EXPECT_TRUE(manager->DetachControllerByName(station.get(), "picket"));
    ASSERT_EQ(removals.removed, (std::vector<cIVYRAutomataController*>{a}));
    EXPECT_TRUE(removals.stillBound.at(0)) << "sent before the controller is shut down";
    EXPECT_FALSE(manager->DetachControllerByName(station.get(), "picket"));
    EXPECT_EQ(manager->GetOccupantEntries().count(station.get()), 1u);
    EXPECT_TRUE(manager->RemoveController(b));
    EXPECT_FALSE(manager->RemoveController(b));
    EXPECT_TRUE(manager->OnOccupantRemoved(station.get()) == false);
    EXPECT_EQ(removals.removed.size(), 2u);
}

// A percentage of 1 attaches the group's controller and -1 keeps it from being attached. The third
// id has no group at all: the message is still accepted, but nothing is made.
TEST_F(cControllerManagerTest, GroupChangesAttachByTheGroupsPercentage)
{
    auto* picket = Template("picket");
    const struct
    {
        Float32 percentage;
        Uint32 groupId;
        size_t made;
    } cases[] = {{1.0f, 0x1501, 1}, {-1.0f, 0x1502, 0}, {1.0f, 0x1503, 0}};
    cVYROccupantGroup* full = scripts->CreateOccupantGroup(cPXString("full"), 0x1501, false);
    cVYROccupantGroup* never = scripts->CreateOccupantGroup(cPXString("never"), 0x1502, false);
    full->mControllers.push_back(picket);
    never->mControllers.push_back(picket);
    for (const auto& c : cases)
    {
        if (cVYROccupantGroup* group = scripts->FindOccupantGroupById(c.groupId))
            group->mPercentage = c.percentage;
        // The last digit of the group id spreads the occupants out: 0x1501 stands at 250, 0x1502
        // at 400 and 0x1503 at 550. They have no lot, so sharing the picket template does not run
        // into the limit per lot.
        cKWRefPtr<cTestOccupant> occupant = Occupant(100.0f + c.groupId % 16 * 150.0f, 100.0f);
        cKWRefPtr<cKWMessage> changed = KWCreateMessage(kVYRMessageOccupantGroupChanged);
        // The cast to the interface comes before the pointer loses its type. The receiver takes
        // the slot as a cIVYROccupant pointer, and the address of the whole object may differ from
        // that of its interface part.
        changed->SetDataPointer(1, static_cast<cIVYROccupant*>(occupant.get()));
        changed->SetData4(c.groupId);
        // Counted anew in each case, since controllers made by earlier cases may still be there.
        const size_t before = ControllerCount();
        EXPECT_TRUE(manager->DoMessage(changed));
        EXPECT_EQ(ControllerCount() - before, c.made) << c.groupId;
    }
}

TEST_F(cControllerManagerTest, TheCodeWordSwitchesOnlyOnItsExactWords)
{
    auto* picket = Template("picket");
    const Float32 at[3] = {300.0f, 0.0f, 300.0f};
    ASSERT_NE(manager->CreateController(nullptr, picket, at), nullptr);
    // The message carries the address of a local string. That works because ProcessCheat is called
    // directly and is done with the text before the lambda returns.
    const auto type = [&](const char* text)
    {
        cKWRefPtr<cKWMessage> cheat = KWCreateMessage(kVYRMessageCheatCode);
        cheat->SetData1(0xaba2b5bb);
        cPXString line(text);
        cheat->SetDataPointer(2, static_cast<cIKWString*>(&line));
        return manager->ProcessCheat(cheat);
    };
    // The order of the cases matters, as the state carries over from one to the next. The word
    // alone and the wrong capitals leave it as it was: "Regulations On" stays off after off, and
    // "Regulations OFF" stays on after on. ProcessCheat reports true for these too, because the
    // code is its own even if the words switch nothing.
    const struct
    {
        const char* text;
        bool enabled;
    } cases[] = {{"Regulations off", false}, {"Regulations", false},    {"Regulations On", false},
                 {"Regulations on", true},   {"Regulations OFF", true}, {"Regulations off", false}};
    std::vector<cIVYRAutomataController*> found;
    for (const auto& c : cases)
    {
        EXPECT_TRUE(type(c.text));
        EXPECT_EQ(manager->IsEnabled(), c.enabled) << c.text;
        // While switched off the manager finds nothing, although the controller still exists:
        // switching on makes the same one turn up again without creating it anew.
        EXPECT_EQ(manager->CollectAt(300.0f, 300.0f, kVYRAutomataAttractorCID, found), c.enabled)
            << c.text;
        // The list is given back through its release call before the next pass fills it again.
        cVYRAutomataControllerManager::ReleaseControllerList(found);
    }
    cKWRefPtr<cKWMessage> otherCode = KWCreateMessage(kVYRMessageCheatCode);
    otherCode->SetData1(0x1234);
    EXPECT_FALSE(manager->ProcessCheat(otherCode));
}

// Registration happens in Init, so the manager is stopped and started again with the app and the
// cheat manager of each case. With no app at all the code word is not registered either.
TEST_F(cControllerManagerTest, RegistersTheCodeWordOnlyWhileTheAppAllowsCheats)
{
    const struct
    {
        bool withApp;
        bool cheatsOn;
        bool registered;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        manager->Shutdown();
        cControllersApp app;
        app.cheatsOn = c.cheatsOn;
        cRecordingCheats cheats;
        if (c.withApp)
            KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        // Put in after the cache has been filled, so that the recorder is what Init finds there.
        VYRSetCachedCheatCodeManager(&cheats);
        manager->Init();
        using tWords = std::vector<std::pair<Uint32, std::string>>;
        const tWords expected = c.registered ? tWords{{0xaba2b5bb, "Regulations"}} : tWords{};
        EXPECT_EQ(cheats.registered, expected) << c.withApp << c.cheatsOn;
        EXPECT_EQ(cheats.target != nullptr, c.registered) << c.withApp << c.cheatsOn;
        // The app and the cheat recorder are locals of this pass, so the manager stops before they
        // go and the global pointers to them are cleared. The last Init leaves it running, as the
        // next pass and TearDown expect.
        manager->Shutdown();
        VYRSetCachedCheatCodeManager(nullptr);
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        manager->Init();
    }
}

// Strength falls in a straight line from the full value at the attractor to 0 at the radius, and a
// negative strength pushes away. The attractor returned is the one with the largest size
// regardless of sign, while the pull adds up those in reach.
TEST_F(cControllerManagerTest, AttractorsPullByStrengthAndTheStrongestAnswers)
{
    auto* strong = Template("strong");
    auto* weak = Template("weak");
    for (auto* t : {strong, weak})
    {
        t->mFlags |= kVYRControllerIgnoreLot;
        t->mGroupIds = {0x4001};
        t->mTimeOfDay.SetPoints({{0.0f, 1.0f}});
    }
    strong->mStrength.SetPoints({{0.0f, -3.0f}});
    weak->mStrength.SetPoints({{0.0f, 2.0f}});
    const Float32 west[3] = {200.0f, 0.0f, 300.0f};
    const Float32 east[3] = {400.0f, 0.0f, 300.0f};
    cIVYRAutomataController* first = manager->CreateController(nullptr, strong, west);
    manager->CreateController(nullptr, weak, east);
    cKWRefPtr<cTestOccupant> walker = Occupant(300.0f, 300.0f);
    walker->AddToGroup(0x4001);
    Float32 pull[3];
    Float32 distance = 0.0f;
    Float32 strength = 0.0f;
    EXPECT_EQ(manager->FindAttractor(walker.get(), pull, distance, strength), nullptr)
        << "at the radius both strengths have fallen to 0";

    // The walker is 50 units from the west attractor, half its radius of 100, so -3 becomes -1.5.
    // The direction to it is -x, and times -1.5 that gives +1.5. The east one is 150 units away
    // and adds nothing. The total attraction is positive, unlike the strength.
    walker->SetPosition(250.0f, 0.0f, 300.0f);
    EXPECT_EQ(manager->FindAttractor(walker.get(), pull, distance, strength), first);
    EXPECT_FLOAT_EQ(strength, -1.5f) << "-3 at half the radius";
    EXPECT_FLOAT_EQ(pull[0], 1.5f) << "pushed away from the west one, the east one too far";
    EXPECT_FLOAT_EQ(manager->GetTotalAttraction(walker.get()), 1.5f);

    walker->SetPosition(300.0f, 0.0f, 300.0f);
    // Live controllers read the radius from the template, so the change counts at once. Both are
    // now at half their radius: west gives -1.5 and pushes towards +x, east gives 1 and pulls the
    // same way. West still answers, since 1.5 is larger than 1.
    strong->mRadius = weak->mRadius = 200.0f;
    EXPECT_EQ(manager->FindAttractor(walker.get(), pull, distance, strength), first);
    EXPECT_FLOAT_EQ(strength, -1.5f);
    EXPECT_FLOAT_EQ(pull[0], 1.5f + 1.0f) << "the sum of both contributions";

    cKWRefPtr<cTestOccupant> stranger = Occupant(300.0f, 300.0f);
    EXPECT_EQ(manager->FindAttractor(stranger.get(), pull, distance, strength), nullptr)
        << "not of the attractors' groups";
}

// Saves, loads into fresh managers and sends the message after which controllers are looked up by
// template name. The first manager shares the scripts and finds the template again; the second has
// scripts without it and must drop the controller.
TEST_F(cControllerManagerTest, OnlyLastingControllersAreSavedAndAGoneTemplateIsDroppedAtLoad)
{
    auto* picket = Template("picket");
    auto* passing = Template("passing");
    passing->mFlags |= kVYRControllerTransient;
    const Float32 at[3] = {300.0f, 0.0f, 300.0f};
    cKWRefPtr<cTestOccupant> station = Occupant(500.0f, 500.0f);
    manager->CreateController(station.get(), passing, nullptr);
    cScratchSaveFile file;
    const std::vector<Uint8> onlyTransient = file.SaveRecord(*manager);
    // version, clock reference, two day times, then E.
    ASSERT_EQ(onlyTransient.size(), 26u);
    // E fills bytes 18 to 21 and a last count fills the four after it, which makes 26. The
    // transient controller is attached to the station at this point, yet not even its occupant is
    // written.
    EXPECT_EQ(onlyTransient.at(18), 0u) << "E = 0";

    manager->CreateController(nullptr, picket, at);
    Tick(7, 30);
    const std::vector<Uint8> saved = file.SaveRecord(*manager);
    cKWRefPtr<cVYRAutomataControllerManager> back(static_cast<cVYRAutomataControllerManager*>(
        static_cast<cIVYRAutomataControllerManager*>(cVYRAutomataControllerManager::Create())));
    // The scripts must be given before the load is completed, because the record refers to the
    // controller's template and does not bring the template with it.
    back->Use(&clock, scripts);
    ASSERT_TRUE(file.LoadRecord(*back, nullptr, true));
    // The saved day time is there straight after the load, before Init and without a tick.
    EXPECT_FLOAT_EQ(back->GetDayTime()->mHour, 7.5f);
    ASSERT_EQ(back->GetOccupantEntries().size(), 1u);
    EXPECT_EQ(back->GetOccupantEntries().begin()->first, nullptr) << "placed by position";
    back->Init();
    cKWRefPtr<cKWMessage> init = KWCreateMessage(0x26d31ec1);
    back->DoMessage(init);
    EXPECT_NE(back->FindController(300.0f, 0.0f, 300.0f, "picket", 1.0f), nullptr);
    back->Shutdown();

    cKWRefPtr<cVYRAutomataControllerManager> stale(static_cast<cVYRAutomataControllerManager*>(
        static_cast<cIVYRAutomataControllerManager*>(cVYRAutomataControllerManager::Create())));
    cKWRefPtr<cVYRAutomataScriptSystem> otherScripts(static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create())));
    stale->Use(&clock, otherScripts);
    ASSERT_TRUE(file.LoadRecord(*stale, &saved, true));
    stale->Init();
    // Taken after the first loaded manager has shut down, so messages from that do not count here.
    // The entry under the null occupant stays, with an empty list.
    const size_t before = removals.removed.size();
    stale->DoMessage(init);
    EXPECT_TRUE(stale->GetOccupantEntries().begin()->second.empty());
    EXPECT_EQ(removals.removed.size(), before) << "dropped without the removal message";
    stale->Shutdown();
}

// The approach point lies one unit outside the middle of the lot side that has a road next to it.
// The lot covers 160 to 192, so its middle is 176, and the points fall at 159 or 193. A road that
// touches no side leaves a record that is not valid and holds zeros.
TEST_F(cControllerManagerTest, ApproachRecordsFindTheSideByTheRoadAndKeepTheQueue)
{
    cRoadAt road(0, 0);
    // The lot spans cells 10 and 11 both ways and faces 0: side 1 is tried first.
    const struct
    {
        Sint32 cellX;
        Sint32 cellZ;
        bool valid;
        Float32 point[3];
        Float32 direction[3];
    } cases[] = {{11, 9, true, {176, 0, 159}, {1, 0, 0}},
                 {12, 11, true, {193, 0, 176}, {0, 0, 1}},
                 {9, 11, true, {159, 0, 176}, {0, 0, -1}},
                 {30, 30, false, {0, 0, 0}, {0, 0, 0}}};
    for (const auto& c : cases)
    {
        road.map.cellX = c.cellX;
        road.map.cellZ = c.cellZ;
        cKWRefPtr<cTestOccupant> shop = Occupant(176.0f, 176.0f);
        lots.lots[shop.get()] = new cVYRLot(10, 10, 2, 2, 0);
        // With true a missing record is made, even if no road is found; with false it is just
        // looked up. The later call must therefore return this same record, and an occupant that
        // was never asked about with true gets null.
        cVYROccupantApproach* approach = manager->GetOccupantApproach(shop.get(), true);
        ASSERT_NE(approach, nullptr);
        EXPECT_EQ(approach->valid, c.valid) << c.cellX << " " << c.cellZ;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(approach->point[i], c.point[i]) << c.cellX;
            EXPECT_FLOAT_EQ(approach->direction[i], c.direction[i]) << c.cellX;
        }
        EXPECT_EQ(manager->GetOccupantApproach(shop.get(), false), approach);
        // The shop is released at the end of this pass, and its address must not stay behind as a
        // key in the map.
        lots.lots.erase(shop.get());
    }
    cKWRefPtr<cTestOccupant> none = Occupant(700.0f, 700.0f);
    EXPECT_EQ(manager->GetOccupantApproach(none.get(), false), nullptr);

    cVYROccupantApproach queue;
    cKWRefPtr<cSpawnKind> first(new cSpawnKind());
    cKWRefPtr<cSpawnKind> second(new cSpawnKind());
    cKWRefPtr<cSpawnKind> third(new cSpawnKind());
    // The second automaton is put in twice and the repeat is ignored, so three remain. Each
    // follows the one ahead of it, and the head follows none. Taking one out must link the next
    // one to its leader, or it would follow an automaton that has left the queue.
    for (cSpawnKind* automaton : {first.get(), second.get(), third.get(), second.get()})
        queue.Enqueue(automaton);
    ASSERT_EQ(queue.queue.size(), 3u);
    EXPECT_EQ(second->GetLinkedAutomaton(), first.get());
    EXPECT_EQ(third->GetLinkedAutomaton(), second.get());
    queue.Dequeue(second.get());
    EXPECT_EQ(third->GetLinkedAutomaton(), first.get()) << "it follows the removed one's leader";
    queue.Dequeue(first.get());
    EXPECT_EQ(third->GetLinkedAutomaton(), nullptr);
}

// The road at cell (11, 9) puts the approach at (176, 0, 159) with the queue running towards +x.
// From z = 140 it is 19 units away and within the state's 50; from z = 100 it is 59 units away, so
// no state is chosen.
TEST_F(cControllerManagerTest, AutomataQueueAtTheApproachOfTheControllersOccupant)
{
    cRoadAt road(11, 9);
    auto* shopTemplate = Template("shop");
    cVYRAutomataStateTemplate queueing;
    queueing.mStateId = 4;
    queueing.mRadius = 50.0f;
    shopTemplate->mStates.push_back(queueing);
    cKWRefPtr<cTestOccupant> shop = Occupant(176.0f, 176.0f);
    lots.lots[shop.get()] = new cVYRLot(10, 10, 2, 2, 0);
    cIVYRAutomataController* controller =
        manager->CreateController(shop.get(), shopTemplate, nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(controller->ChooseStateTemplate(10.0f, {176.0f, 0.0f, 140.0f}), nullptr);
    EXPECT_EQ(controller->ChooseStateTemplate(10.0f, {176.0f, 0.0f, 100.0f}), nullptr)
        << "the approach point is out of the state's reach";

    cKWRefPtr<cSpawnKind> first(new cSpawnKind());
    cKWRefPtr<cSpawnKind> second(new cSpawnKind());
    // Places are given by the order of entering: the first waits at x = 176 and the second one
    // unit further, at 177. The destinations are set by OnStateUpdate, so that has to run before
    // they are read.
    controller->OnStateEntered(first.get(), 4);
    controller->OnStateEntered(second.get(), 4);
    EXPECT_FALSE(controller->OnStateUpdate(first.get(), 4, 0.1f));
    EXPECT_FALSE(controller->OnStateUpdate(second.get(), 4, 0.1f));
    Float32 at[3];
    first->GetDestination(at);
    EXPECT_FLOAT_EQ(at[0], 176.0f);
    EXPECT_FLOAT_EQ(at[2], 159.0f);
    second->GetDestination(at);
    EXPECT_FLOAT_EQ(at[0], 177.0f) << "one unit along the queue behind the first";
    // An automaton that disappears must leave the queue as well as one that leaves the state. The
    // second loses its leader at once, and its next update moves its destination up to 176.
    controller->OnAutomatonGone(first.get());
    EXPECT_EQ(second->GetLinkedAutomaton(), nullptr);
    EXPECT_FALSE(controller->OnStateUpdate(second.get(), 4, 0.1f));
    second->GetDestination(at);
    EXPECT_FLOAT_EQ(at[0], 176.0f) << "now the first";
    controller->OnStateLeft(second.get(), 4);
    EXPECT_TRUE(manager->GetOccupantApproach(shop.get(), false)->queue.empty());
}

// Each case overwrites four bytes of a good record. A count that promises more than the bytes hold
// must make the load fail, however large the count is. The first case writes the value that was
// there already and shows that patching by itself does no harm.
TEST_F(cControllerManagerTest, DamagedRecordsAreRefused)
{
    auto* picket = Template("picket");
    const Float32 at[3] = {300.0f, 0.0f, 300.0f};
    manager->CreateController(nullptr, picket, at);
    cScratchSaveFile file;
    const std::vector<Uint8> saved = file.SaveRecord(*manager);
    const size_t size = saved.size();
    // E at 18, then the null occupant, the controller count, one reference, then A.
    const struct
    {
        size_t at;
        Uint32 value;
        bool reads;
    } cases[] = {{18, 1, true},           {18, 2, false},       {18, 0xffffffff, false},
                 {26, 0x10000000, false}, {size - 4, 1, false}, {size - 4, 0xffffffff, false}};
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        // The lowest byte goes first, as in the record: 0x10000000 becomes 0, 0, 0, 16.
        for (size_t i = 0; i < 4; ++i)
            bytes.at(c.at + i) = Uint8(c.value >> (8 * i));
        cKWRefPtr<cVYRAutomataControllerManager> read(static_cast<cVYRAutomataControllerManager*>(
            static_cast<cIVYRAutomataControllerManager*>(cVYRAutomataControllerManager::Create())));
        EXPECT_EQ(file.LoadRecord(*read, &bytes), c.reads) << c.at << " " << c.value;
    }
}

// The first update makes an attempt at once and later ones wait for the interval. At 2 per hour
// that is half an hour, so quarter-hour steps give 1, 1, 2, 2, 3. Scale 0 counts per minute, hence
// one for each sixtieth of an hour. A rate of 0 makes nothing, and the scale 9 still gives one per
// hourly step.
TEST_F(cGeneratorTest, AttemptsFollowTheRateInGameTime)
{
    const struct
    {
        Float32 rate;
        Uint32 scale;
        Float32 step;
        std::vector<size_t> owned;
    } cases[] = {
        {2.0f, 1, 0.25f, {1, 1, 2, 2, 3}},
        {1.0f, 0, 1.0f / 60.0f, {1, 2, 3, 4, 5}},
        {0.0f, 1, 1.0f, {0, 0, 0, 0, 0}},
        {1.0f, 9, 1.0f, {1, 2, 3, 4, 5}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        cVYRAutomataGenerator* generator =
            Generator(("rate" + std::to_string(n++)).c_str(), 1.0f, c.rate, c.scale);
        EXPECT_EQ(Run(generator, c.step, 5), c.owned) << c.rate << " " << c.scale;
    }
}

// The product is rounded to the nearest whole number, with halves going to the even one: 1.5 gives
// 2, 2.5 also gives 2 and 3.5 gives 4. A product of 0.3 still makes one, and 40 is cut to 25 for a
// single attempt.
TEST_F(cGeneratorTest, TheAmountFollowsTheTimeOfDayAndIsCapped)
{
    const struct
    {
        Float32 amount;
        Float32 factor;
        size_t made;
    } cases[] = {
        {3.0f, 0.5f, 2}, {3.0f, 0.1f, 1}, {5.0f, 0.5f, 2}, {40.0f, 1.0f, 25}, {7.0f, 0.5f, 4}};
    int n = 0;
    for (const auto& c : cases)
    {
        cVYRAutomataGenerator* generator =
            Generator(("amount" + std::to_string(n++)).c_str(), c.amount, 1.0f, 1);
        // Replaces the constant factor set by Generator. The generator reads its template at each
        // attempt, so this works although it has been made already.
        TemplateOf(generator)->mTimeOfDay.SetPoints({{0.0f, c.factor}});
        EXPECT_EQ(Run(generator, 1.0f, 1).back(), c.made) << c.amount << " x " << c.factor;
    }
}

// Both limits cut the last batch short instead of skipping it. With a maximum of 4 the second
// attempt adds one of its three; with a lifetime count of 5 it adds two. Using up the lifetime
// count also makes the generator expire, which the maximum is not tested for.
TEST_F(cGeneratorTest, TheMaximumCountAndTheLifetimeCountStopIt)
{
    cVYRAutomataGenerator* limited = Generator("limited", 3.0f, 1.0f, 1);
    TemplateOf(limited)->mMaxCount = 4;
    EXPECT_EQ(Run(limited, 1.0f, 3), (std::vector<size_t>{3, 4, 4}));

    cVYRAutomataGenerator* counted = Generator("counted", 3.0f, 1.0f, 1);
    counted->SetLifetimeCount(5);
    EXPECT_EQ(Run(counted, 1.0f, 3), (std::vector<size_t>{3, 5, 5}));
    EXPECT_TRUE(counted->IsExpired());
    // Run does not go through the manager, so the expired generator is still listed here and goes
    // at the next tick. It may be destroyed by then, so the last check compares its address alone.
    const size_t before = ControllerCount();
    Tick(1, 0);
    EXPECT_EQ(ControllerCount(), before - 1) << "an expired generator is removed at the tick";
    EXPECT_EQ(removals.removed.back(), static_cast<cIVYRAutomataController*>(counted));
}

// The flag is set on this one controller and not on its template. The two hours spent switched off
// are not made up for: the first step afterwards makes one automaton.
TEST_F(cGeneratorTest, OneSwitchedOffMakesNothingUntilSwitchedOnAgain)
{
    cVYRAutomataGenerator* bus = Generator("bus", 1.0f, 1.0f, 1);
    bus->SetFlag(kVYRControllerEnabled, false);
    EXPECT_EQ(Run(bus, 1.0f, 2), (std::vector<size_t>{0, 0}));
    bus->SetFlag(kVYRControllerEnabled, true);
    EXPECT_EQ(Run(bus, 1.0f, 1).back(), 1u);
}

TEST_F(cGeneratorTest, TheCalendarKeepsItToItsWeekdays)
{
    cVYRAutomataGenerator* weekdays = Generator("weekdays", 1.0f, 1.0f, 1);
    // Bit n stands for weekday n: 0x3e has bits 1 to 5 set, which leaves out days 0 and 6. The day
    // is the manager's own, so the two ticks across midnight are needed; stepping the generator by
    // hours would not change it.
    TemplateOf(weekdays)->mCalendar = 0x3e;
    EXPECT_EQ(Run(weekdays, 1.0f, 2), (std::vector<size_t>{0, 0})) << "day 0";
    Tick(23, 59);
    Tick(0, 0);
    ASSERT_EQ(manager->GetDayTime()->mDay, 1u);
    EXPECT_EQ(Run(weekdays, 1.0f, 1).back(), 1u);
}

// Strength is the curve's value, times what the distance leaves, times the factor for the hour. At
// noon and half the radius that is 1 x 0.5 x 2 = 1, and at midnight 1 x 0.5 x 0.5 = 0.25.
TEST(AttractorStrength, FallsOffToTheRadiusTimesTheTimeOfDay)
{
    cVYRAutomataAttractorTemplate square(cPXString("square"));
    square.mRadius = 100.0f;
    square.mStrength.SetPoints({{0.0f, 1.0f}});
    square.mTimeOfDay.SetPoints({{0.0f, 0.5f}, {12.0f, 2.0f}});
    // Bits 1 to 6 are set, so day 0 gives no strength. Day 40 lies outside the week and must give
    // 0 as well, not the answer of some day it might wrap to.
    square.mCalendar = 0x7e;
    cKWRefPtr<cVYRAutomataAttractor> attractor(new cVYRAutomataAttractor());
    // The template is a local declared before the attractor and so outlives it. The attractor
    // needs it from Init to Shutdown.
    attractor->SetTemplate(&square);
    attractor->Init();
    const struct
    {
        Float32 hour;
        Uint16 day;
        Float32 distance;
        Float32 strength;
    } cases[] = {{12.0f, 1, 0.0f, 2.0f},  {12.0f, 1, 50.0f, 1.0f}, {12.0f, 1, 100.0f, 0.0f},
                 {0.0f, 1, 50.0f, 0.25f}, {12.0f, 0, 0.0f, 0.0f},  {12.0f, 40, 0.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(attractor->GetStrength({c.hour, c.day}, c.distance), c.strength)
            << c.hour << " " << c.day << " " << c.distance;
    attractor->Shutdown();
}
