/*
 * Exercises the automata manager's population handling: limits and eviction, removal and fading,
 * tracked groups, occupant counters, the saved record, ticks, view and city messages, locations
 * and waiting automata. A derived manager with setters for inherited state works on a small city
 * whose subsystems are fakes, while a derived automaton records the calls that reach it. Creation
 * runs from the manager through the installed COM object to that automaton class, so the fixture
 * sets up COM, city and templates before a test adds anything. Tests that point the city or a
 * global at an object on their own stack reset that pointer before they return.
 */
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/cVYRAutomatonLocation.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "city/cVYROccupantManager.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "automata/cIVYRCitySituationManager.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "tests/automata/AutomataStandIns.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/city/FakeApp.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/TestCityView.h"
#include "tests/simulation/LandfillDeveloperDefaults.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{

// Goes both into the manager's mExemplarType and into property 0x10 of the fixture's exemplars, so
// the two sides stay in step through this one constant.
constexpr Uint32 kPopulationType = 0x16;
constexpr Uint32 kPopulationGroup = 0x4002;
// The manager's default class id and the one id cPopulationCOM answers to; a request for another
// id fails there.
constexpr Uint32 kPopulationKindCID = 0x7e5a7001;

// A kind that keeps its occupant shown and tells what the manager did to it.
class cPopulationKind : public cVYRAutomatonBase
{
public:
    // Starts visible because the tick updates shown automata; a test that wants a hidden one
    // clears this flag itself.
    cPopulationKind() : cVYRAutomatonBase(7, {}) { SetFlags(kVYROccupantFlagVisible); }
    // Counts before passing on to the base class, so the ordinary shutdown still takes place and a
    // test can tell one shutdown from none or two.
    bool Shutdown() override
    {
        ++shutdowns;
        return cVYRAutomatonBase::Shutdown();
    }
    // Returns keepsGoing to the manager: with false the tick starts to fade this automaton out,
    // although the call is still counted and its arguments kept.
    bool Update(Uint32 context, Float32 dt) override
    {
        ++updates;
        lastContext = context;
        lastDt = dt;
        return keepsGoing;
    }
    // Stores the pointer for comparison and never dereferences it.
    void DetachController(cIVYRAutomataController* controller) override { detached = controller; }
    // With resolves set to false the tick fades the automaton out without calling Update on it.
    bool ResolveTemplate() override { return resolves; }
    // Appends instead of overwriting, so a test sees how many notices arrived as well as their
    // values.
    void OnViewChanged(Uint32 zoom, Uint32 rotation) override { views.push_back({zoom, rotation}); }
    // A model's box, so that the occupant manager files it.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        Float32 at[3];
        GetPosition(at);
        for (int i = 0; i < 3; ++i)
        {
            // The box reaches one unit from the position on each axis: an automaton at x = 12
            // spans 11 to 13. It is never empty, wherever the automaton stands.
            minimum[i] = at[i] - 1.0f;
            maximum[i] = at[i] + 1.0f;
        }
    }
    Uint32 shutdowns = 0;
    Uint32 updates = 0;
    Uint32 lastContext = 0;
    Float32 lastDt = 0.0f;
    bool keepsGoing = true;
    bool resolves = true;
    cIVYRAutomataController* detached = nullptr;
    std::vector<std::pair<Uint32, Uint32>> views;
};

// Makes the test kind for its class id, as the game's factory would.
class cPopulationCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constant because the object is a fixture member; its lifetime ends with the
    // fixture and not with a last Release.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Noted before the check, so a refused id can be read back as well.
        asked = classId;
        if (classId != kPopulationKindCID)
            return false;
        return (new cPopulationKind())->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
    Uint32 asked = 0;
};

// Opens inherited settings to the tests. The constructor supplies the three values that the
// manager otherwise has no source for here: the exemplar type, the default group and the default
// class.
class cPopulationManager : public cVYRAutomataManager
{
public:
    cPopulationManager()
    {
        mExemplarType = kPopulationType;
        mDefaultGroup = kPopulationGroup;
        mDefaultClassId = kPopulationKindCID;
    }
    // Sets the counter to a value rather than adding to it, and makes the entry if there is none.
    // The entry itself matters, because the manager counts just those groups that already have
    // one.
    void Count(Uint32 group, Uint32 value) { mGroupCounters[group] = value; }
    void SetVisible(bool visible) { mAutomataVisible = visible; }
    void Suspend(bool on) { mUpdatesSuspended = on; }
    void MinVisibleZoom(Uint8 zoom) { mMinVisibleZoom = zoom; }
};

// Adds emergency pause and speed to the fake simulator; the ordinary pause is the paused member of
// the base class.
class cPopulationSimulator : public cFakeSimulator
{
public:
    bool IsEmergencyPaused() const override { return emergency; }
    Sint32 GetZurSpeed() const override { return speed; }
    bool emergency = false;
    Sint32 speed = 1;
};

// Counts the refreshes of the view bounds.
class cPopulationView : public cTestCityView
{
public:
    Uint32 GetZoom() const override { return zoom; }
    bool GetCameraPoint(Float32 (&point)[3]) const override
    {
        std::copy(camera, camera + 3, point);
        return true;
    }
    bool GetVisibleGroundRect(Float32 (&rect)[4]) const override
    {
        // The method is const, hence the mutable counter. One call stands for one refresh of the
        // view bounds, and the rectangle returned is always 0 to 100 on both axes.
        ++refreshes;
        rect[0] = rect[1] = 0.0f;
        rect[2] = rect[3] = 100.0f;
        return true;
    }
    Uint32 zoom = 5;
    Float32 camera[3] = {0, 0, 0};
    mutable Uint32 refreshes = 0;
};

// A city with an occupant manager and, when given, a simulator.
class cPopulationCity : public cVYRCity
{
public:
    // Subsystems that a test has not set come back as null, and so does every kind not named here.
    // That lets a test check how the manager behaves without a simulator, landfill developer or
    // situation manager.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        if (which == kVYRSubsystemSimulator)
            return simulator;
        if (which == kVYRSubsystemLandfillDeveloper)
            return landfill;
        if (which == kVYRSubsystemCitySituationManager)
            return situations;
        return which == kVYRSubsystemOccupantManager ? occupants.get() : nullptr;
    }
    cKWRefPtr<cVYROccupantManager> occupants;
    // These three pointers are borrowed, unlike the counted reference to the occupant manager: the
    // tests aim them at local objects and set them to null again before those objects go.
    cPopulationSimulator* simulator = nullptr;
    cIVYRCitySubsystem* landfill = nullptr;
    cIVYRCitySubsystem* situations = nullptr;
};

// Keeps a count for the landfill's groups.
class cPopulationLandfill : public cStandIn<cLandfillDeveloperDefaults>
{
public:
    Sint64 EstimateLevellingCost(const cPXRectBitGrid&) override { return 0; }
    // Different answers for 0x1402 and the rest show that the manager passes on the group it was
    // asked about.
    Uint32 GetOccupantGroupCount(Uint32 group) override { return group == 0x1402 ? 11 : 13; }
};

// Situations that start from one group and offer some automata now.
class cPopulationSituations : public cStandIn<cCitySituationManagerDefaults>
{
public:
    cIVYRCitySituationAdvice* GetCurrentMission() override { return nullptr; }
    Sint32 GetCurrentTargetIndex() override { return 0; }
    Sint32 GetTargetCount() override { return 0; }
    Sint32 GetRemainingTargetCount() override { return 0; }
    void GetCurrentTargetName(cIKWString&) override {}
    void GetSuccessAura(Float32& radius, Float32& magnitude) override { radius = magnitude = 0; }
    Sint64 GetSuccessMoney() override { return 0; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    // One kind at a time counts as a source; with source left at 0 the fixture's group is not one.
    bool IsSourceKind(Uint32 kind) const override { return kind == source; }
    Uint32 GetOfferCount() const override { return offered; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override
    {
        return false;
    }
    Uint32 source = 0;
    Uint32 offered = 0;
};

class cAutomataPopulation : public ::testing::Test
{
protected:
    // Keeps the previous COM object for TearDown, and makes the city current only once its
    // occupant manager has a size and is initialised. The templates follow, since an automaton can
    // be created only for a group that the manager knows.
    void SetUp() override
    {
        mpBefore = KWGetCOM();
        KWSetCOM(&com);
        city->occupants = static_cast<cVYROccupantManager*>(
            static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create()));
        city->occupants->SetSize(256.0f, 256.0f);
        city->occupants->Init();
        SetVYRCity(city);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        SetPropertyUint32(exemplar->GetPropertySet(), 0x10, kPopulationType);
        SetPropertyUint32Array(exemplar->GetPropertySet(), 0xaa1dd396, {kPopulationGroup});
        manager->AddTemplate(exemplar);
        // A group of the manager that the automata made for kPopulationGroup only join later.
        cKWRefPtr<cKWExemplar> other(new cKWExemplar());
        SetPropertyUint32(other->GetPropertySet(), 0x10, kPopulationType);
        SetPropertyUint32Array(other->GetPropertySet(), 0xaa1dd396, {0x1500});
        manager->AddTemplate(other);
        // Gives a hard limit of 125, far above what the tests add, so that only tests which set a
        // lower limit themselves run into it.
        manager->SetMaxAutomata(100);
    }
    void TearDown() override
    {
        // The automata go first, while the occupant manager that files them and the current city
        // still exist; COM is restored last.
        manager->RemoveAllAutomata();
        city->occupants->Shutdown();
        ClearVYRCity(city);
        KWSetCOM(mpBefore);
    }
    // Added with the priority; the manager's list holds it.
    cPopulationKind* Add(Uint8 priority, Float32 x = 0.0f)
    {
        // The result is null when the manager refuses to create. Otherwise it is a bare pointer
        // that lasts as long as the manager lists the automaton, so tests that remove automata and
        // look at them afterwards wrap it in a cKWRefPtr.
        const Float32 at[3] = {x, 0.0f, 0.0f};
        // The downcast holds because the installed COM object makes no class other than
        // cPopulationKind.
        auto* automaton = static_cast<cPopulationKind*>(manager->CreateAndAddAutomaton(
            kPopulationGroup, at, 0, {}, nullptr, priority, nullptr));
        return automaton;
    }

    cPopulationCOM com;
    cIKWCOM* mpBefore = nullptr;
    cKWRefPtr<cPopulationCity> city{new cPopulationCity()};
    cKWRefPtr<cPopulationManager> manager{new cPopulationManager()};
};

} // namespace

TEST_F(cAutomataPopulation, LimitsClampAndTheHardLimitIsAQuarterMore)
{
    // The request is clamped to 0 through 5000, and the hard limit adds a quarter in whole
    // numbers: 7 gives 7 + 7 / 4 = 8, and 9000 becomes 5000 and then 6250.
    const struct
    {
        Sint32 asked;
        Uint32 limit;
        Uint32 hard;
    } cases[] = {{-5, 0, 0}, {9000, 5000, 6250}, {5000, 5000, 6250}, {7, 7, 8}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        manager->SetMaxAutomata(c.asked);
        EXPECT_EQ(manager->GetMaxAutomata(), c.limit) << c.asked;
        EXPECT_EQ(manager->GetHardLimit(), c.hard) << c.asked;
    }
}

TEST_F(cAutomataPopulation, CreationMakesTheDefaultClassAndAddsIt)
{
    cPopulationKind* automaton = Add(40, 12.0f);
    ASSERT_NE(automaton, nullptr);
    EXPECT_EQ(com.asked, kPopulationKindCID) << "no occupant group record: the default class";
    EXPECT_EQ(manager->GetAutomataCount(), 1u);
    EXPECT_EQ(automaton->GetPriority(), 40u);
    Float32 at[3];
    automaton->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], 12.0f);
    EXPECT_EQ(manager->GetAutomata().front().get(), automaton);

    // Hiding affects creation at priority 0 alone; priority 1 still gets through. The null
    // automaton is accepted without being listed, so the count ends at two: the first one and the
    // one with priority 1.
    manager->SetVisible(false);
    EXPECT_EQ(Add(0), nullptr) << "priority 0 is refused while the automata are hidden";
    EXPECT_NE(Add(1), nullptr);
    EXPECT_TRUE(manager->AddAutomaton(nullptr));
    EXPECT_EQ(manager->GetAutomataCount(), 2u);
}

TEST_F(cAutomataPopulation, AtTheHardLimitOnlyTheFlagOrTheTopPriorityCreate)
{
    // A limit of 4 gives a hard limit of 4 + 1 = 5, which the five automata below fill exactly.
    manager->SetMaxAutomata(4);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(Add(255), nullptr) << i;
    ASSERT_EQ(manager->GetAutomataCount(), manager->GetHardLimit());
    // At the hard limit priority 200 is refused unless flag 0x80 is passed, while priority 255
    // needs no flag. Both exceptions go past the limit, hence 5 + 1 + 1 = 7 at the end.
    const Float32 at[3] = {0, 0, 0};
    EXPECT_EQ(manager->CreateAndAddAutomaton(kPopulationGroup, at, 0, {}, nullptr, 200, nullptr),
              nullptr);
    EXPECT_NE(manager->CreateAndAddAutomaton(kPopulationGroup, at, 0x80, {}, nullptr, 200, nullptr),
              nullptr);
    EXPECT_NE(Add(255), nullptr);
    EXPECT_EQ(manager->GetAutomataCount(), 7u);
}

TEST_F(cAutomataPopulation, EvictionFadesTheFirstLowerPriorityAndNeverTheTop)
{
    // Nine automata exceed the limit of 8 but stay below the hard limit of 10, so all of them can
    // be created and there is still a reason to evict.
    manager->SetMaxAutomata(8);
    std::vector<cPopulationKind*> automata;
    for (Uint8 priority : {255, 255, 30, 10, 255, 255, 255, 255, 255})
        automata.push_back(Add(priority));
    ASSERT_EQ(manager->GetAutomataCount(), 9u);
    // Nothing ranks below 0, and the lowest priority in the list is 10, which does not rank below
    // itself; both calls therefore find nobody to fade.
    EXPECT_FALSE(manager->EvictForPriority(0));
    EXPECT_FALSE(manager->EvictForPriority(10)) << "only a lower priority gives way";
    // Priorities 30 and 10 both rank below 200. The 30 comes earlier in the list and is the one
    // that fades, so list order decides and not the lowest priority.
    EXPECT_TRUE(manager->EvictForPriority(200));
    EXPECT_TRUE(automata[2]->IsRemoving()) << "the first in list order below 200";
    EXPECT_FALSE(automata[3]->IsRemoving());
    // Accepts either return value as long as the first top-priority automaton is not fading; the
    // loop after it checks the others with priority 255.
    EXPECT_FALSE(manager->EvictForPriority(255) && automata[0]->IsRemoving());
    for (cPopulationKind* automaton : automata)
        if (automaton->GetPriority() == 255)
            EXPECT_FALSE(automaton->IsRemoving());
}

TEST_F(cAutomataPopulation, ALowerLimitWithdrawsAllButTheKeptAndTheTopPriority)
{
    cPopulationKind* plain = Add(10);
    cPopulationKind* top = Add(255);
    cPopulationKind* kept = Add(10);
    // This flag protects an automaton of ordinary priority: it differs from the plain one in
    // nothing else, yet stays filed when the limit drops.
    kept->SetFlag(0x200000, true);
    for (cPopulationKind* automaton : {plain, top, kept})
        ASSERT_TRUE(automaton->TestFlags(kVYROccupantFlagFiled)) << "placed in the city";
    // Withdrawing takes the automaton out of the city's occupants but not out of the manager's
    // list, so the count stays at three even though the limit is now one.
    manager->SetMaxAutomata(1);
    EXPECT_FALSE(plain->TestFlags(kVYROccupantFlagFiled));
    EXPECT_TRUE(top->TestFlags(kVYROccupantFlagFiled));
    EXPECT_TRUE(kept->TestFlags(kVYROccupantFlagFiled));
    EXPECT_EQ(manager->GetAutomataCount(), 3u) << "withdrawn automata stay listed";
}

TEST_F(cAutomataPopulation, RemovalAtOnceOrByFading)
{
    cAutomataEventRecorder events;
    // The references keep both objects alive after the manager drops them, so that flags and
    // shutdown counts can still be read.
    cKWRefPtr<cPopulationKind> faded(Add(10));
    cKWRefPtr<cPopulationKind> gone(Add(10));
    faded->AddListener(&events);
    gone->AddListener(&events);
    manager->TrackGroup(0x1500, true);
    gone->AddToGroup(0x1500);
    manager->TrackGroup(kPopulationGroup, true);

    EXPECT_TRUE(manager->RemoveAutomaton(faded.get(), false));
    EXPECT_TRUE(faded->IsRemoving());
    EXPECT_EQ(manager->GetAutomataCount(), 2u) << "the update removes it once faded";
    EXPECT_TRUE(manager->RemoveAutomaton(gone.get(), true));
    EXPECT_EQ(manager->GetAutomataCount(), 1u);
    EXPECT_EQ(gone->shutdowns, 1u);
    EXPECT_FALSE(gone->TestFlags(kVYROccupantFlagFiled));
    // Event 2 comes from the start of the fade and event 3 from the removal at once. The second
    // entry names its sender, which shows that the 3 belongs to the automaton removed without a
    // fade.
    ASSERT_EQ(events.Kinds(), (std::vector<Uint32>{2, 3}));
    EXPECT_EQ(std::get<0>(events.events[1]), gone.get());
    EXPECT_TRUE(manager->RemoveAutomaton(gone.get(), true)) << "no longer listed: still true";
    EXPECT_EQ(manager->GetAutomataCount(), 1u);
    EXPECT_TRUE(manager->RemoveAutomaton(nullptr, true));
    // The fading one is still listed, and its shutdown at tear-down must not reach the recorder,
    // which lives on this stack frame.
    faded->RemoveListener(&events);
}

TEST_F(cAutomataPopulation, TrackedGroupsHoldTheirMembers)
{
    cKWRefPtr<cPopulationKind> in(Add(10));
    cKWRefPtr<cPopulationKind> out(Add(10));
    // This one joins before the group is tracked, so TrackGroup itself has to pick up automata
    // that are already members. The one added afterwards needs AddToTrackedGroups, and passing it
    // twice must not give it two entries.
    in->AddToGroup(0x1500);
    EXPECT_TRUE(manager->TrackGroup(0x9999, true)) << "a group no template lists";
    EXPECT_TRUE(manager->TrackGroup(0x1500, true));
    cKWRefPtr<cPopulationKind> later(Add(10));
    later->AddToGroup(0x1500);
    manager->AddToTrackedGroups(later.get());
    manager->AddToTrackedGroups(later.get());

    std::set<cIVYRAutomaton*> found;
    EXPECT_TRUE(manager->GetAutomataInGroup(0x1500, found));
    EXPECT_EQ(found, (std::set<cIVYRAutomaton*>{in.get(), later.get()}));
    // The flag takes effect at the next query: the set filled earlier still holds the automaton,
    // the new one leaves it out although its group has not changed.
    in->SetFlag(kVYRAutomatonFlagRemove, true);
    std::set<cIVYRAutomaton*> again;
    manager->GetAutomataInGroup(0x1500, again);
    EXPECT_EQ(again, (std::set<cIVYRAutomaton*>{later.get()})) << "flagged for removal";
    // Sets filled by GetAutomataInGroup are handed back here, which also empties them.
    manager->ReleaseAutomatonSet(found);
    manager->ReleaseAutomatonSet(again);
    EXPECT_TRUE(found.empty());

    std::set<cIVYRAutomaton*> untracked;
    EXPECT_FALSE(manager->GetAutomataInGroup(0x7777, untracked));
    EXPECT_TRUE(manager->TrackGroup(0x1500, false));
}

TEST_F(cAutomataPopulation, TheNearestGapWinsAndTheLastOfEqualGaps)
{
    // The two at -10 and 10 are equally far from the one at 0, and the later one in the list wins.
    // With a reach of 9 neither counts, and the one at 30 loses to both at a reach of 50.
    cPopulationKind* self = Add(10, 0.0f);
    cPopulationKind* far = Add(10, 30.0f);
    cPopulationKind* near = Add(10, -10.0f);
    cPopulationKind* twin = Add(10, 10.0f);
    for (cPopulationKind* other : {far, near, twin})
        other->SetFlag(kVYRAutomatonFlagCollide, true);
    EXPECT_EQ(manager->FindNearestAutomaton(self, 50.0f), twin);
    EXPECT_EQ(manager->FindNearestAutomaton(self, 9.0f), nullptr);
    twin->SetFlag(kVYRAutomatonFlagCollide, false);
    EXPECT_EQ(manager->FindNearestAutomaton(self, 50.0f), near) << "it cannot collide with twin";
    EXPECT_EQ(manager->FindNearestAutomaton(nullptr, 50.0f), nullptr);
}

TEST_F(cAutomataPopulation, CountersFollowCompleteBuildingsAndRemovals)
{
    // Three cases in one occupant: a counter already at 0, one with room to fall, and 0x1777
    // without a counter.
    manager->Count(0x1503, 0);
    manager->Count(0x1504, 2);
    cKWRefPtr<cTestOccupant> house(new cTestOccupant());
    house->AddToGroup(0x1503);
    house->AddToGroup(0x1504);
    house->AddToGroup(0x1777);
    // Removal lowers 0x1504 from 2 to 1 and leaves 0x1503 at 0; a plain subtraction on the
    // unsigned counter would wrap to a huge number.
    manager->OnOccupantRemoved(house.get());
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1503), 0u) << "no counter goes below 0";
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1504), 1u);
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1777), 0u) << "groups without a counter";
    manager->OnOccupantInserted(house.get());
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1504), 1u) << "not a building";
    // Counting directly skips the building test that OnOccupantInserted applies, so the same
    // occupant now raises both existing counters.
    manager->CountOccupantGroups(house.get());
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1503), 1u);
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1504), 2u);
    // Looks in the map with count, because indexing it would create the very entry whose absence
    // is being checked.
    EXPECT_EQ(manager->GetGroupCounters().count(0x1777), 0u) << "counting makes no entry";
}

TEST_F(cAutomataPopulation, TheRecordReadsBackAndAnOldOneRecountsAfterCityInit)
{
    cScratchSaveFile file;
    manager->Count(0x1503, 4);
    manager->Count(0x1404, 9);
    cKWRefPtr<cPopulationManager> back(new cPopulationManager());
    const std::vector<Uint8> saved = file.SaveRecord(*manager);
    ASSERT_TRUE(file.LoadRecord(*back, nullptr, true));
    // The hard limit follows from the limit that was read: 100 + 100 / 4 = 125.
    EXPECT_EQ(back->GetMaxAutomata(), 100u);
    EXPECT_EQ(back->GetHardLimit(), 125u);
    EXPECT_EQ(back->GetGroupCounters(), manager->GetGroupCounters());
    EXPECT_FALSE(back->AreCountersStale());
    // Saving the loaded manager must give the same bytes, which also covers fields that have no
    // getter checked above.
    EXPECT_EQ(file.SaveRecord(*back), saved);

    // Two occupants in 0x1503 and one in 0x1404 differ on purpose from the saved 4 and 9, so each
    // result shows whether it was read from the record or counted in the city.
    for (Uint32 i = 0; i < 3; ++i)
    {
        cKWRefPtr<cTestOccupant> house(new cTestOccupant(i * 16.0f, 0, i * 16.0f + 16, 16));
        house->AddToGroup(i < 2 ? 0x1503 : 0x1404);
        city->occupants->InsertOccupant(house.get(), 0);
    }
    const struct
    {
        Uint16 version;
        size_t cut;
        bool stale;
        Uint32 count1503;
    } cases[] = {{6, 0, false, 4}, {5, 0, true, 2}, {4, 20, true, 2}};
    // Version 6 keeps its counters. Version 5 still has them in the record but marks them stale,
    // so 4 becomes 2 after the city's init. Version 4 is cut by 20 bytes, which takes off the
    // counter count at offset 12 and the two counters behind it.
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        // Changing the low byte is enough, as the version is stored low byte first and stays below
        // 256.
        bytes[0] = Uint8(c.version);
        bytes.resize(bytes.size() - c.cut);
        cKWRefPtr<cPopulationManager> old(new cPopulationManager());
        // Leaves an entry for 0x1503 in the manager before loading. The version 4 record brings no
        // counters, so this entry is what the recount fills, and the 77 must not survive.
        old->Count(0x1503, 77);
        ASSERT_TRUE(file.LoadRecord(*old, &bytes, true)) << c.version;
        EXPECT_EQ(old->AreCountersStale(), c.stale) << c.version;
        old->OnPostCityInit();
        EXPECT_EQ(old->GetOccupantGroupCount(0x1503), c.count1503) << c.version;
        // A recount makes no new entries: after version 4 there is none for 0x1404, so it reads 0,
        // while version 5 brought one along and the recount sets it to 1.
        if (c.stale)
            EXPECT_EQ(old->GetOccupantGroupCount(0x1404), c.version == 4 ? 0u : 1u) << c.version;
    }
}

TEST_F(cAutomataPopulation, ADamagedRecordIsRefusedOrClamped)
{
    cScratchSaveFile file;
    manager->Count(0x1503, 4);
    // By the layout noted below, the version is at byte 0, the maximum at 2, the flags at 6 and 7,
    // the automata count at 8 and the counter count at 12. A maximum out of range is clamped, with
    // 0xfffffffb read as -5 and raised to 0, whereas an unknown version or a count the record
    // cannot satisfy fails the load.
    const std::vector<Uint8> saved = file.SaveRecord(*manager);
    // version, maximum, two flags, automata count, counter count, one counter
    const struct
    {
        size_t at;
        Uint32 value;
        size_t width;
        bool reads;
        Uint32 limit;
    } cases[] = {
        {0, 7, 2, false, 0},           {2, 9000, 4, true, 5000},     {2, 0xfffffffb, 4, true, 0},
        {8, 1, 4, false, 0},           {8, 0x40000000, 4, false, 0}, {12, 2, 4, false, 0},
        {12, 0xffffffff, 4, false, 0},
    };
    for (const auto& c : cases)
    {
        // Each case starts from the intact record, so exactly one field is wrong at a time.
        std::vector<Uint8> bytes = saved;
        // Writes the value low byte first: 9000 is 0x2328 and goes in as 28 23 00 00. The checked
        // at() would throw if an offset no longer fitted the record.
        for (size_t i = 0; i < c.width; ++i)
            bytes.at(c.at + i) = Uint8(c.value >> (8 * i));
        cKWRefPtr<cPopulationManager> read(new cPopulationManager());
        EXPECT_EQ(file.LoadRecord(*read, &bytes), c.reads) << c.at << " " << c.value;
        if (c.reads)
            EXPECT_EQ(read->GetMaxAutomata(), c.limit) << c.value;
    }
}

TEST_F(cAutomataPopulation, TheTickUpdatesShownAutomataAndRemovesTheFaded)
{
    // Each automaton takes its own way through the tick: updated, refusing its update, hidden,
    // hidden but kept by a flag, and without a usable template.
    cKWRefPtr<cPopulationKind> shown(Add(10));
    cKWRefPtr<cPopulationKind> quitting(Add(10));
    cKWRefPtr<cPopulationKind> hidden(Add(10));
    cKWRefPtr<cPopulationKind> hiddenKept(Add(10));
    cKWRefPtr<cPopulationKind> unresolved(Add(10));
    quitting->keepsGoing = false;
    unresolved->resolves = false;
    // Completes the fade-in by hand. An automaton that starts to fade out from full level is still
    // listed after the first tick, which keeps the two stages of removal apart.
    for (cPopulationKind* automaton :
         {shown.get(), quitting.get(), hidden.get(), hiddenKept.get(), unresolved.get()})
        automaton->UpdateFade(5000.0f);
    ASSERT_FLOAT_EQ(quitting->GetFadeLevel(), 1.0f) << "faded in";
    for (cPopulationKind* automaton : {hidden.get(), hiddenKept.get()})
        automaton->ClearFlags(kVYROccupantFlagVisible);
    hiddenKept->SetFlag(0x10000, true);

    cKWRefPtr<cKWMessage> tick = KWCreateMessage(kVYRMessageAnimationTick);
    tick->SetData2(33000);
    // Carries the bit pattern of the float in an integer field; a numeric conversion would store
    // 33, which does not read back as 33.0f.
    tick->SetData3(std::bit_cast<Uint32>(33.0f));
    manager->Suspend(true);
    manager->DoMessage(tick);
    EXPECT_EQ(shown->updates, 0u) << "suspended";
    manager->Suspend(false);
    manager->DoMessage(tick);
    EXPECT_EQ(shown->updates, 1u);
    EXPECT_EQ(shown->lastContext, 33000u);
    EXPECT_FLOAT_EQ(shown->lastDt, 33.0f);
    EXPECT_TRUE(shown->TestFlag(0x4000000)) << "its first update";
    EXPECT_EQ(hidden->updates, 0u) << "not shown and none of the keeping flags";
    EXPECT_EQ(hiddenKept->updates, 1u);
    EXPECT_TRUE(quitting->IsRemoving()) << "a refused update fades it out";
    EXPECT_EQ(unresolved->updates, 0u);
    EXPECT_TRUE(unresolved->IsRemoving()) << "a template it cannot take fades it out first";
    // Taken out by hand so that the second tick concerns the others only; five automata become
    // four.
    manager->RemoveAutomaton(unresolved.get(), true);
    EXPECT_EQ(manager->GetAutomataCount(), 4u);

    // The second tick must remove two: one that is hidden, whatever its fade level, and one whose
    // fade has been run down by hand. The shown one and the kept one remain.
    hidden->SetRemoving(true);
    quitting->StartFade(0.0f, 0.0f);
    quitting->UpdateFade(1000.0f);
    ASSERT_LT(quitting->GetFadeLevel(), 0.1f);
    manager->DoMessage(tick);
    EXPECT_EQ(hidden->shutdowns, 1u) << "hidden and removing: removed at once";
    EXPECT_EQ(quitting->shutdowns, 1u) << "faded out";
    EXPECT_EQ(manager->GetAutomataCount(), 2u);
}

TEST_F(cAutomataPopulation, CityMessagesReachThePopulation)
{
    cKWRefPtr<cPopulationKind> automaton(Add(10));
    cAutomataControllerStandIn controller;
    cKWRefPtr<cKWMessage> removed = KWCreateMessage(0xea298d50);
    // The cast fixes which base the stored address refers to. The message carries an untyped
    // pointer, so sender and receiver have to agree on the type.
    removed->SetDataPointer(1, static_cast<cIVYRAutomataController*>(&controller));
    manager->DoMessage(removed);
    EXPECT_EQ(automaton->detached, &controller);

    cKWRefPtr<cKWMessage> pause = KWCreateMessage(0x4a7fb807);
    pause->SetData1(1);
    manager->DoMessage(pause);
    EXPECT_TRUE(manager->IsEmergencyPaused());
    pause->SetData1(0);
    manager->DoMessage(pause);
    EXPECT_FALSE(manager->IsEmergencyPaused());

    cKWRefPtr<cKWMessage> shutdown = KWCreateMessage(0x26d31ec2);
    EXPECT_TRUE(manager->DoMessage(shutdown));
    EXPECT_EQ(manager->GetAutomataCount(), 0u);
    EXPECT_EQ(automaton->shutdowns, 1u);
}

TEST_F(cAutomataPopulation, TheSpeedFactorFollowsPauseAndSpeedAlsoWhileSuspended)
{
    cPopulationSimulator simulator;
    city->simulator = &simulator;
    // Stays suspended throughout, which shows that Update works out the speed factor even when the
    // automata themselves stand still.
    manager->Suspend(true);
    // The player's preferences may untie the automata from the simulation: they then go on at
    // the first speed, paused or not.
    cFakeApp app;
    KWSetApplication(static_cast<cIVYRApp*>(&app));
    // Has to follow KWSetApplication, so that the cached services are those of the fake
    // application and its preferences.
    CacheAppServices();
    const struct
    {
        bool emergency;
        bool paused;
        Sint32 speed;
        bool tied;
        Float32 factor;
        bool simulationPaused;
    } cases[] = {
        {false, false, 0, true, 0.25f, false}, {false, false, 1, true, 1.0f, false},
        {false, false, 2, true, 2.0f, false},  {false, false, 3, true, 1.0f, false},
        {false, true, 2, true, 0.0f, true},    {true, true, 2, true, 0.25f, false},
        {false, true, 2, false, 0.25f, false}, {false, false, 2, false, 0.25f, false},
    };
    // While tied, speeds 0, 1 and 2 give 0.25, 1 and 2, and speed 3 gives 1. A pause gives 0, but
    // an emergency pause wins over it, with 0.25 and no simulation pause reported. Untied automata
    // get 0.25 in every case here.
    for (const auto& c : cases)
    {
        simulator.emergency = c.emergency;
        simulator.paused = c.paused;
        simulator.speed = c.speed;
        app.preferences.SetAutomataTiedToSimulation(c.tied);
        manager->Update(0, 0.0f);
        EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), c.factor)
            << c.speed << c.paused << c.tied;
        EXPECT_EQ(cVYRAutomataManager::IsSimulationPaused(), c.simulationPaused);
    }
    // The cache is emptied before the application pointer, since its entries lead into the local
    // application. The simulator keeps speed 2 from the last case, so the factor of 2 shows that
    // missing preferences count as tied.
    VYRClearServiceCache();
    KWSetApplication(nullptr);
    manager->Update(0, 0.0f);
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 2.0f) << "tied without preferences";
    city->simulator = nullptr;
    manager->Update(0, 0.0f);
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 1.0f) << "no simulator";
}

TEST_F(cAutomataPopulation, CameraMovesRefreshTheViewPastTheZoomsDistanceAndNotWhileScrolling)
{
    cPopulationView view;
    VYRSetCachedView3DWin(&view);
    // The message is delivered straight to the manager, so its effect on the refresh count is
    // complete when the call returns.
    const auto send = [&](Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        manager->DoMessage(message);
    };
    const struct
    {
        Uint32 zoom;
        Float32 move;
        bool refreshes;
    } cases[] = {{5, 7.0f, false}, {5, 9.0f, true},    {3, 55.0f, false},
                 {3, 57.0f, true}, {0, 465.0f, false}, {0, 466.0f, true}};
    // Each pair of moves brackets the distance for one zoom: between 7 and 9 at zoom 5, 55 and 57
    // at zoom 3, 465 and 466 at zoom 0. The distance shrinks as the zoom number grows.
    for (const auto& c : cases)
    {
        view.zoom = c.zoom;
        view.camera[0] = 0.0f;
        // Sent with the camera at 0, so that the manager stores this point for this zoom; the
        // count is taken afterwards and covers the camera move alone.
        send(0xa6b79602);
        const Uint32 before = view.refreshes;
        view.camera[0] = c.move;
        send(0xa6b79612);
        EXPECT_EQ(view.refreshes - before, c.refreshes ? 1u : 0u) << c.zoom << " " << c.move;
        // Back to the stored point.
        view.camera[0] = 0.0f;
        send(0xa6b79612);
    }
    view.zoom = 5;
    // From this message until 0xead61e16 camera moves refresh nothing, not even one of 500 where 9
    // would be enough. The closing message then refreshes without another camera move.
    send(0xcad61e00);
    const Uint32 before = view.refreshes;
    view.camera[0] = 500.0f;
    send(0xa6b79612);
    EXPECT_EQ(view.refreshes, before) << "scrolling";
    send(0xead61e16);
    EXPECT_EQ(view.refreshes, before + 1) << "the end of scrolling refreshes once";
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(cAutomataPopulation, TheViewsZoomAndRotationReachEveryAutomatonWhileTheyAreShown)
{
    cPopulationView view;
    VYRSetCachedView3DWin(&view);
    cPopulationKind* first = Add(10);
    cPopulationKind* second = Add(10);
    // Zoom 4 lies above this minimum and zoom 2 below it. ApplyZoomVisibility returns true both
    // times, so visibility has to be read through its own getter.
    manager->MinVisibleZoom(3);
    view.zoom = 4;
    view.cameraRotation = 2;
    EXPECT_TRUE(manager->ApplyZoomVisibility());
    EXPECT_TRUE(manager->GetAutomataVisible());
    for (cPopulationKind* automaton : {first, second})
        EXPECT_EQ(automaton->views, (std::vector<std::pair<Uint32, Uint32>>{{4, 2}}));

    view.zoom = 2;
    EXPECT_TRUE(manager->ApplyZoomVisibility());
    EXPECT_FALSE(manager->GetAutomataVisible()) << "below the manager's zoom";
    EXPECT_EQ(first->views.size(), 1u) << "hidden automata hear nothing";
    VYRSetCachedView3DWin(nullptr);
}

TEST_F(cAutomataPopulation, TheLandfillsGroupsAreCountedByTheLandfillDeveloper)
{
    // This counter must have no effect: 0x1402 belongs to the landfill developer, and without one
    // the answer is 0 and not the 2 stored here.
    manager->Count(0x1402, 2);
    manager->Count(0x1503, 3);
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1402), 0u) << "no landfill developer";
    cPopulationLandfill landfill;
    city->landfill = &landfill;
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1402), 11u);
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1406), 13u);
    EXPECT_EQ(manager->GetOccupantGroupCount(0x1503), 3u) << "the others are the manager's";
    city->landfill = nullptr;
}

TEST_F(cAutomataPopulation, ASituationsGroupBelowItsQuotaIsKeptBeforeTraffic)
{
    cPopulationSituations situations;
    situations.source = kPopulationGroup;
    city->situations = &situations;
    const struct
    {
        Uint32 offered;
        Uint8 asked;
        Uint8 given;
    } cases[] = {{0, 10, 254}, {4, 0, 254}, {5, 10, 10}, {9, 10, 10}, {0, 255, 255}};
    // Fewer than five offers raise the priority to 254, whatever was asked: 4 offers turn 0 into
    // 254. From five on the asked value stands, and 255 is never lowered to 254.
    for (const auto& c : cases)
    {
        situations.offered = c.offered;
        cKWRefPtr<cIVYRAutomaton> made;
        // Attach takes over the reference that CreateAutomaton returns instead of adding one, so
        // the automaton is released at the end of each pass.
        made.Attach(manager->CreateAutomaton(kPopulationGroup, 0, {}, nullptr, c.asked));
        ASSERT_TRUE(made) << c.offered;
        EXPECT_EQ(made->GetPriority(), c.given) << c.offered << " " << int(c.asked);
    }
    situations.source = 0x9999;
    situations.offered = 0;
    cKWRefPtr<cIVYRAutomaton> other;
    other.Attach(manager->CreateAutomaton(kPopulationGroup, 0, {}, nullptr, 10));
    EXPECT_EQ(other->GetPriority(), 10u) << "a group no situation starts from";
    city->situations = nullptr;
}

TEST_F(cAutomataPopulation, LocationsOfEveryKindGiveAPositionAndACellRectangle)
{
    // Cells are 16 units wide, so the position 48, 50 lies in cell 3, 3 and 33, 70 in cell 2, 4. A
    // cell gives its corner, 5 * 16 = 80 and 6 * 16 = 96, and a rectangle the corner of its middle
    // cell: 2 to 6 and 4 to 8 give cell 4, 6, at 64 and 96.
    city->SetCitySize(256.0f, 256.0f);
    // Its bounds of 40 to 56 touch cells 2 and 3, but the expected rectangle is cell 3 alone, as
    // it comes from the position and not from the extent.
    cKWRefPtr<cTestOccupant> thing(new cTestOccupant(40, 40, 56, 56));
    thing->SetPosition(48.0f, 3.0f, 50.0f);
    const Float32 point[3] = {33.0f, 1.0f, 70.0f};
    const struct
    {
        cVYRAutomatonLocation where;
        Float32 position[3];
        Sint32 rect[4];
    } cases[] = {
        {cVYRAutomatonLocation(thing.get()), {48, 3, 50}, {3, 3, 3, 3}},
        {cVYRAutomatonLocation(point), {33, 1, 70}, {2, 4, 2, 4}},
        {cVYRAutomatonLocation::Cell(5, 6), {80, 0, 96}, {5, 6, 5, 6}},
        {cVYRAutomatonLocation::CellRect(2, 4, 6, 8), {64, 0, 96}, {2, 4, 6, 8}},
    };
    for (const auto& c : cases)
    {
        Float32 position[3] = {};
        Sint32 rect[4] = {};
        ASSERT_TRUE(manager->GetLocationPosition(c.where, position)) << c.where.kind;
        ASSERT_TRUE(manager->GetLocationCellRect(c.where, rect)) << c.where.kind;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(position[i], c.position[i]) << c.where.kind << " " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rect[i], c.rect[i]) << c.where.kind << " " << i;
    }
    // A location left at its defaults and one of an unknown kind must both be refused by both
    // methods.
    cVYRAutomatonLocation nobody;
    cVYRAutomatonLocation strange;
    strange.kind = 7;
    for (const cVYRAutomatonLocation& where : {nobody, strange})
    {
        Float32 position[3];
        Sint32 rect[4];
        EXPECT_FALSE(manager->GetLocationPosition(where, position));
        EXPECT_FALSE(manager->GetLocationCellRect(where, rect));
    }
}

TEST_F(cAutomataPopulation, RandomPointsLieInTheRingAndOnlyForTheManagersGroups)
{
    city->SetCitySize(256.0f, 256.0f);
    const Float32 center[3] = {100.0f, 5.0f, 100.0f};
    Float32 point[3];
    // No template of this manager lists 0x9999, so the call fails although center and radii are
    // valid.
    EXPECT_FALSE(manager->GetRandomPointAround(0x9999, center, 10, 20, point, 0, 0));
    const struct
    {
        Float32 minimum;
        Float32 maximum;
        Uint32 flags;
        Float32 lowest;
        Float32 highest;
    } cases[] = {
        {10, 20, 0, 10, 20},
        // A maximum below the minimum is the minimum.
        {30, 5, 0, 30, 30},
        // No farther than the city is wide.
        {100, 5000, 0, 100, 256},
        {10, 20, 0x40000, 10, 20},
    };
    // The points are random, so each case draws fifty and checks bounds instead of exact places.
    for (const auto& c : cases)
        for (int i = 0; i < 50; ++i)
        {
            ASSERT_TRUE(manager->GetRandomPointAround(kPopulationGroup, center, c.minimum,
                                                      c.maximum, point, c.flags, 0));
            const Float32 d[3] = {point[0] - center[0], point[1] - center[1],
                                  point[2] - center[2]};
            // Measured in all three dimensions: the height of a lifted point counts towards the
            // ring as well. The margin of 0.01 below absorbs rounding.
            const Float32 distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            EXPECT_GE(distance, c.lowest - 0.01f) << c.minimum;
            EXPECT_LE(distance, c.highest + 0.01f) << c.maximum;
            if (c.flags == 0)
                EXPECT_EQ(point[1], center[1]) << "on the ground; the city here has no terrain";
            else
                EXPECT_GE(point[1], center[1]) << "lifted";
        }
}

TEST_F(cAutomataPopulation, AutomataNearTheTargetWaitForItAndHearItsEvents)
{
    cKWRefPtr<cPopulationKind> target(Add(10, 0.0f));
    cKWRefPtr<cPopulationKind> near(Add(10, 5.0f));
    cKWRefPtr<cPopulationKind> nearer(Add(10, 3.0f));
    cKWRefPtr<cPopulationKind> far(Add(10, 50.0f));
    for (cPopulationKind* automaton : {target.get(), near.get(), nearer.get(), far.get()})
        automaton->AddToGroup(0x1500);

    EXPECT_FALSE(manager->AttachAutomataNear(0x1500, 10.0f, nullptr, true));
    EXPECT_FALSE(manager->AttachAutomataNear(0x7777, 10.0f, target.get(), true)) << "no members";
    // With false only the closest member inside the radius attaches: the one at 3, not the one at
    // 5. The target is a member of the group too and must not choose itself.
    EXPECT_TRUE(manager->AttachAutomataNear(0x1500, 10.0f, target.get(), false));
    EXPECT_EQ(nearer->GetCurrentStateId(), kVYRStateWaitForAutomaton) << "the nearest alone";
    EXPECT_EQ(near->GetCurrentStateId(), 0u);
    EXPECT_EQ(target->GetCurrentStateId(), 0u) << "not itself";

    EXPECT_TRUE(manager->AttachAutomataNear(0x1500, 10.0f, target.get(), true));
    EXPECT_EQ(near->GetCurrentStateId(), kVYRStateWaitForAutomaton);
    EXPECT_EQ(far->GetCurrentStateId(), 0u) << "outside the radius";
    // This cast relies on the state id checked just above, which says that the current state is
    // the waiting one.
    const auto* waiting = static_cast<const cVYRAutomatonWaitState*>(near->GetCurrentState());
    Float32 offset[3];
    ASSERT_TRUE(near->GetOffsetToOther(offset));
    // The offset runs from the waiting automaton to its target: 0 - 5 = -5.
    EXPECT_FLOAT_EQ(offset[0], -5.0f);
    EXPECT_EQ(waiting->mOther.get(), target.get());

    // The target fading out lets its waiters go.
    target->SendEvent(2, 0);
    EXPECT_EQ(near->GetCurrentStateId(), 0u);
    EXPECT_EQ(nearer->GetCurrentStateId(), 0u);

    // Refused: the same automaton, one on a special route, one being removed.
    EXPECT_FALSE(manager->AttachAutomatonTo(near.get(), near.get()));
    // Each flag is cleared again before the next attempt, so every refusal has a single cause; the
    // success that follows shows that nothing else stood in the way.
    near->SetFlag(kVYRAutomatonFlagSpecialRoute, true);
    EXPECT_FALSE(manager->AttachAutomatonTo(near.get(), target.get()));
    near->SetFlag(kVYRAutomatonFlagSpecialRoute, false);
    near->SetFlag(kVYRAutomatonFlagRemove, true);
    EXPECT_FALSE(manager->AttachAutomatonTo(near.get(), target.get()));
    near->SetFlag(kVYRAutomatonFlagRemove, false);
    EXPECT_TRUE(manager->AttachAutomatonTo(near.get(), target.get()));
    // An automaton that already waits for one target is not moved to another.
    EXPECT_FALSE(manager->AttachAutomatonTo(near.get(), far.get())) << "already waiting";
    // One member waits already and another stands at 50, outside the radius of 10, so the call has
    // just one automaton left to attach.
    EXPECT_TRUE(manager->SendAutomataAfter(0x1500, target.get(), 10.0f)) << "nearer joins";
    EXPECT_EQ(nearer->GetCurrentStateId(), kVYRStateWaitForAutomaton);
}
