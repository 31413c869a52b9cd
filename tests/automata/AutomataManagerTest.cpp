/*
 * Checks the parts common to the automata managers: identity, interfaces, start and end of life,
 * templates, tuning and the view test. Most tests use cCountingManager, which opens protected
 * state and counts messages, while TemplateExemplar builds the property sets that AddTemplate
 * turns into records. Those records then feed the group lookups and the random choice among
 * templates. A count of initialised managers and a speed factor are shared by the class, so tests
 * that call Init also shut the manager down or release it.
 */
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/automata/FrontView.h"
#include "tests/terrain/cBridgeMap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{

// The type and group are those of the vehicle manager in the table of kinds below.
constexpr Uint32 kManagerTestType = 0x16;
constexpr Uint32 kManagerTestGroup = 0x4002;

// A manager that counts its messages and tells when it is shut down and destroyed.
class cCountingManager : public cVYRAutomataManager
{
public:
    // Both pointers name flags outside the object, so a test can still read them after the manager
    // has been deleted. Tests that don't care about its end leave them null.
    cCountingManager(bool* shutDown = nullptr, bool* destroyed = nullptr)
        : mShutDown(shutDown), mDestroyed(destroyed)
    {
        mExemplarType = kManagerTestType;
        mDefaultGroup = kManagerTestGroup;
    }
    ~cCountingManager() override
    {
        if (mDestroyed)
            *mDestroyed = true;
    }
    // Counts the message by type and stops there; the base class does not handle it.
    bool DoMessage(cIKWMessage* message) override
    {
        ++received[message->GetType()];
        return true;
    }
    bool Shutdown() override
    {
        // Has to read mInitialized before the base call. It reports true only while the destructor
        // has not yet run, or when no destroyed flag was given, and a shutdown of a manager that
        // is not initialised leaves the flag alone.
        if (mShutDown && mInitialized)
            *mShutDown = !mDestroyed || !*mDestroyed;
        return cVYRAutomataManager::Shutdown();
    }
    void UseMap(cIVYRTrafficNetworkMap* map) { mTrafficNetworkMap = map; }
    void UseScripts(cIVYRAutomataScriptSystem* scripts) { mScriptSystem = scripts; }
    // Changes the factor of the class, and so of every manager at once.
    static void SetSpeedFactor(Float32 factor) { sSpeedFactor = factor; }

    std::map<Uint32, Uint32> received;

private:
    bool* mShutDown;
    bool* mDestroyed;
};

class cCheatCodesStandIn : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32, const cIKWString&) override { return true; }
    bool UnregisterCheatCode(Uint32) override { return true; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32 code) override
    {
        // insert tells whether the pair was new, so adding the same target and code twice is
        // refused the second time.
        return targets.insert({target, code}).second;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32 code) override
    {
        // erase returns how many pairs went, so removing one that is not there gives false.
        return targets.erase({target, code}) != 0;
    }
    std::set<std::pair<cIKWMessageTarget*, Uint32>> targets;
};

class cAutomataManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework is set first and the message server joins it before its own Init; TearDown
        // undoes these steps in the opposite order.
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        VYRSetCachedCheatCodeManager(&cheats);
    }
    void TearDown() override
    {
        VYRSetCachedCheatCodeManager(nullptr);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    void Send(Uint32 type)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        messages->Send(message);
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cCheatCodesStandIn cheats;
};

// An exemplar of the manager's type with the given Uint32-array and Uint8-array properties.
cKWRefPtr<cKWExemplar>
TemplateExemplar(std::vector<std::pair<Uint32, std::vector<Uint32>>> words,
                 std::vector<std::pair<Uint32, std::vector<Uint8>>> bytes = {},
                 Uint32 type = kManagerTestType)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    // Property 0x10 holds the exemplar's type. AddTemplate refuses one that differs from the
    // manager's, which the type parameter lets a test try.
    SetPropertyUint32(set, 0x10, type);
    for (const auto& [id, values] : words)
        SetPropertyUint32Array(set, id, values);
    for (const auto& [id, values] : bytes)
        SetPropertyUint8Array(set, id, values);
    return exemplar;
}

constexpr Uint32 kGroups = 0xaa1dd396;
// The cell masks are lists of numbers counted from 1: number 1 sets bit 0 and number 32 sets bit
// 31. A 0 in the list sets all the bits.
constexpr Uint32 kCellMask1 = 0x696e88db;
constexpr Uint32 kCellMask2 = 0x296e88e9;
constexpr Uint32 kCellMask3 = 0x496e88f1;
// Counted from 0, unlike the cell masks: number 3 sets bit 3. Numbers above 31 wrap around, and 0
// itself is skipped.
constexpr Uint32 kFlagMask = 0xc973c9aa;
constexpr Uint32 kKey = 0x09c80416;
constexpr Uint32 kTag = 0x2a62d9f3;

} // namespace

TEST(AutomataManagerKinds, EachKindHasItsIdentity)
{
    const struct
    {
        cIKWUnknown* (*create)();
        Uint32 exemplarType;
        Uint32 defaultGroup;
        Uint32 defaultClassId;
        Uint32 classId; // the one the city's save recreates it by
    } kinds[] = {
        {VYRCreateAircraftManager, 0x18, 0x4003, 0xc96e75dc, 0xc98f9d4a},
        {VYRCreateWatercraftManager, 0x19, 0x4412, 0x096e75f5, 0xa98f9d28},
        {VYRCreateVehicleManager, 0x16, 0x4002, 0x896e714a, 0xa98f9d3b},
        {VYRCreatePedestrianManager, 0x17, 0x4001, 0x896e75af, 0xc98f9d17},
    };
    for (const auto& kind : kinds)
    {
        cIVYRAutomataManager* manager = nullptr;
        ASSERT_TRUE(KWQuery(kind.create(), kVYRAutomataManagerIID, &manager));
        // The cast down is unchecked; it relies on each of the four creators making a class built
        // on cVYRAutomataManager.
        auto* base = static_cast<cVYRAutomataManager*>(manager);
        EXPECT_EQ(base->GetExemplarType(), kind.exemplarType);
        EXPECT_EQ(base->GetDefaultGroup(), kind.defaultGroup);
        EXPECT_EQ(base->GetDefaultClassId(), kind.defaultClassId);
        EXPECT_EQ(base->GetClassID(), kind.classId);
        EXPECT_TRUE(manager->GetAutomataVisible());
        EXPECT_FALSE(manager->AreUpdatesSuspended());
        EXPECT_EQ(manager->GetAutomataCount(), 0u);
        EXPECT_TRUE(manager->ApplyTuning());
        // The reference from KWQuery is the only one left, so this release ends the manager.
        EXPECT_EQ(manager->Release(), 0u);
    }
}

TEST(AutomataManagerKinds, InterfacesAndTheirRefusals)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    void* out = nullptr;
    ASSERT_TRUE(manager->QueryInterface(1, &out));
    // The class has two message target bases. Id 1 has to give the one that serves cheat codes, so
    // its address must differ from both pointers compared here.
    EXPECT_NE(out, static_cast<cIVYRAutomataManager*>(manager.get()));
    EXPECT_NE(out, static_cast<cIKWMessageTarget*>(manager.get()))
        << "id 1 gives the cheat-code target, not the message target";
    // Released through the interface the pointer was given as. A cast to another type would call
    // through the wrong part of the object.
    static_cast<cIKWMessageTarget*>(out)->Release();
    ASSERT_TRUE(manager->QueryInterface(kVYRAutomataManagerIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRAutomataManager*>(manager.get()));
    manager->Release();
    ASSERT_TRUE(manager->QueryInterface(kKWMessageTargetIID, &out));
    EXPECT_EQ(out, static_cast<cIKWMessageTarget*>(manager.get()));
    manager->Release();
    for (Uint32 iid : {0u, 0x498f9cb5u, 0xa9b40f05u})
    {
        // The address of iid is just a marker: a refused query must leave the out pointer
        // unchanged.
        void* untouched = &iid;
        EXPECT_FALSE(manager->QueryInterface(iid, &untouched)) << std::hex << iid;
        EXPECT_EQ(untouched, &iid);
    }
}

TEST_F(cAutomataManagerTest, InitTwiceRegistersOnceAndShutdownUndoesIt)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    EXPECT_TRUE(manager->Init());
    // The second call succeeds but must add nothing; the count of 1 and the single cheat target
    // below show it.
    EXPECT_TRUE(manager->Init());
    EXPECT_EQ(cVYRAutomataManager::GetInstanceCount(), 1u);
    ASSERT_EQ(cheats.targets.size(), 1u);
    EXPECT_EQ(cheats.targets.begin()->second, 0u) << "the target hears every code";
    // Each type has to arrive exactly once. A second subscription from the repeated Init would
    // make the count 2.
    for (Uint32 type : {0xa6b79602u, 0x26d31ec2u, 0xc9f775bbu, 0xebff18a3u})
        Send(type);
    for (Uint32 type : {0xa6b79602u, 0x26d31ec2u, 0xc9f775bbu, 0xebff18a3u})
        EXPECT_EQ(manager->received[type], 1u) << std::hex << type;
    EXPECT_TRUE(manager->Shutdown());
    // Shutting down again also succeeds, and the instance count stops at 0.
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_TRUE(cheats.targets.empty());
    EXPECT_EQ(cVYRAutomataManager::GetInstanceCount(), 0u);
    manager->received.clear();
    Send(0x26d31ec1);
    EXPECT_TRUE(manager->received.empty());
}

// Without a message server, which would hold references of its own.
TEST(AutomataManagerKinds, TheLastReleaseOfAnInitialisedManagerShutsItDownFirst)
{
    bool shutDown = false;
    bool destroyed = false;
    // A plain pointer, so that the test decides when the only reference goes. The manager is still
    // initialised at that Release, and the two flags show that Shutdown ran before the destructor.
    cIVYRAutomataManager* manager = new cCountingManager(&shutDown, &destroyed);
    manager->AddRef();
    manager->Init();
    manager->Release();
    EXPECT_TRUE(shutDown) << "shut down while the object still lived";
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(cVYRAutomataManager::GetInstanceCount(), 0u);
}

TEST_F(cAutomataManagerTest, TheFirstManagerSetsUpTheSharedStateAndTheLastClearsIt)
{
    cKWRefPtr<cCountingManager> first(new cCountingManager());
    cKWRefPtr<cCountingManager> second(new cCountingManager());
    first->Init();
    second->Init();
    EXPECT_EQ(cVYRAutomataManager::GetInstanceCount(), 2u);
    // Differs from the default of 1, so it shows when the shared state is reset: not when the
    // first manager goes, only when the count reaches 0.
    cCountingManager::SetSpeedFactor(0.25f);
    first->Shutdown();
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 0.25f);
    second->Shutdown();
    EXPECT_EQ(cVYRAutomataManager::GetInstanceCount(), 0u);
    EXPECT_FLOAT_EQ(cVYRAutomataManager::GetSpeedFactor(), 1.0f);
    // Without the tuning exemplar every value keeps its default.
    const sVYRAutomataTuning& tuning = VYRGetAutomataTuning();
    EXPECT_EQ(tuning.vehicleLimit, 300u);
    EXPECT_TRUE(tuning.edgeDirectionFlag);
}

// ---- Templates

TEST(AutomatonTemplates, ReadTheRecordFromTheExemplar)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    // Each list tests one rule of reading: two groups, a full key of three values, and number
    // lists with a 0, with numbers past 32, and with one that wraps.
    auto exemplar = TemplateExemplar(
        {{kGroups, {0x4002, 0x1500}}, {kKey, {1, 2, 3}}, {0x2c23a3a1, {0x77}}, {kTag, {9}}},
        {{kCellMask1, {1, 3}},
         {kCellMask2, {2, 0, 5}},
         {kCellMask3, {33, 200}},
         {kFlagMask, {0, 1, 34}}});
    SetPropertyBool(exemplar->GetPropertySet(), 0xaa5a9633, true);
    ASSERT_TRUE(manager->AddTemplate(exemplar));
    // Refers to the entry in the manager's own list, which the search by key below is compared
    // with by address. Adding another template could move it.
    const sVYRAutomatonTemplateRecord& record = manager->GetTemplates().at(0);
    EXPECT_EQ(record.mGroupCount, 2u);
    EXPECT_EQ(record.mGroups[1], 0x1500u);
    EXPECT_EQ(record.mKey, cKWPersistResourceKey(1, 2, 3));
    EXPECT_EQ(record.mOccupantGroupId, 0x77u);
    EXPECT_EQ(record.mTag, 9u);
    EXPECT_TRUE(record.mSetsFlag100000);
    // Numbers 1 and 3 set bits 0 and 2, which makes 0x5.
    EXPECT_EQ(record.mCellMask1, 0x5u);
    EXPECT_EQ(record.mCellMask2, 0xffffffffu) << "a 0 among the numbers matches every cell";
    EXPECT_EQ(record.mCellMask3, 0u) << "numbers past 32 name no bit";
    EXPECT_EQ(record.mFlagMask, 0x6u) << "0 is skipped, 34 wraps to bit 2";
    EXPECT_EQ(record.mExemplar.get(), exemplar.get());
    EXPECT_TRUE(manager->HasGroup(0x1500));
    EXPECT_FALSE(manager->HasGroup(0x1501));
    EXPECT_EQ(manager->FindTemplateByKey({1, 2, 3}), &record);
    EXPECT_EQ(manager->FindTemplateByKey({1, 2, 4}), nullptr);
}

TEST(AutomatonTemplates, DefaultsLimitsAndRefusals)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    // A foreign type and a null exemplar are both refused and leave no entry, so the template
    // added next is number 0.
    EXPECT_FALSE(manager->AddTemplate(TemplateExemplar({{kGroups, {1}}}, {}, 0x17)));
    EXPECT_FALSE(manager->AddTemplate(nullptr));
    ASSERT_TRUE(manager->AddTemplate(
        TemplateExemplar({{kGroups, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {kKey, {1, 2}}})));
    const sVYRAutomatonTemplateRecord& record = manager->GetTemplates().at(0);
    // Twelve groups were listed; the first ten are kept, and the lookup by group knows no more
    // than those.
    EXPECT_EQ(record.mGroupCount, 10u);
    EXPECT_TRUE(manager->HasGroup(10));
    EXPECT_FALSE(manager->HasGroup(11));
    EXPECT_EQ(record.mKey, cKWPersistResourceKey()) << "a key needs exactly three values";
    // With no script records to choose from, the manager's default group drives the template.
    EXPECT_EQ(record.mOccupantGroupId, kManagerTestGroup);
    EXPECT_EQ(record.mCellMask1, 0xffffffffu);
    EXPECT_EQ(record.mFlagMask, 0u);
}

TEST(AutomatonTemplates, GroupsInheritTheirAncestorsAndTheMostDerivedDrives)
{
    cKWRefPtr<cVYRAutomataScriptSystem> scripts(static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create())));
    // The line of descent is taxi, plain, car, while bus stands alone. The middle record has id 0,
    // so it passes its parent on without adding a group itself.
    cVYROccupantGroup* car = scripts->CreateOccupantGroup(cPXString("car"), 0x4002, true);
    cVYROccupantGroup* plain = scripts->CreateOccupantGroup(cPXString("plain"), 0, true);
    cVYROccupantGroup* taxi = scripts->CreateOccupantGroup(cPXString("taxi"), 0x4210, true);
    cVYROccupantGroup* other = scripts->CreateOccupantGroup(cPXString("bus"), 0x4220, true);
    plain->mParent = car;
    taxi->mParent = plain;
    car->mSourceBuilding = 0x1777;
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    manager->UseScripts(scripts.get());
    // The first row gains 0x4002 from the taxi's ancestor. In the second it is already listed and
    // is not repeated, and the taxi drives although it comes later. In the third, of two unrelated
    // groups, the later one drives. In the fourth no record is known, so the default drives. The
    // fifth fills all ten places and leaves no room for the inherited group.
    const struct
    {
        std::vector<Uint32> listed;
        std::vector<Uint32> groups;
        Uint32 driving;
    } cases[] = {
        {{0x4210, 0x9}, {0x4210, 0x9, 0x4002}, 0x4210},
        {{0x4002, 0x4210}, {0x4002, 0x4210}, 0x4210},
        {{0x4210, 0x4220}, {0x4210, 0x4220, 0x4002}, 0x4220},
        {{0x9}, {0x9}, kManagerTestGroup},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x4210}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x4210}, 0x4210},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(manager->AddTemplate(TemplateExemplar({{kGroups, c.listed}})));
        // The templates pile up in one manager, so the newest is the last.
        const sVYRAutomatonTemplateRecord& record = manager->GetTemplates().back();
        EXPECT_EQ(std::vector<Uint32>(record.mGroups, record.mGroups + record.mGroupCount),
                  c.groups)
            << c.listed.front();
        EXPECT_EQ(record.mOccupantGroupId, c.driving) << c.listed.front();
    }
    EXPECT_TRUE(manager->HasGroup(0x4002)) << "a template is listed under its inherited groups";
    EXPECT_EQ(manager->GetGroupCounters().count(0x1777), 1u)
        << "the driving group's source building, inherited from the car group, is counted";
    // The counter exists as soon as the template is added and starts at 0, before any automaton is
    // made.
    EXPECT_EQ(manager->GetGroupCounters().at(0x1777), 0u);
    (void)other;
}

TEST(AutomatonTemplates, ChoicesFilterByFlagTagAndMasks)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    // 0: flag bits 3 and 31, tag 5. 1: flag bit 3, tag 6. 2: another group.
    manager->AddTemplate(TemplateExemplar({{kGroups, {kManagerTestGroup}}, {kTag, {5}}},
                                          {{kFlagMask, {3, 31}}, {kCellMask1, {1}}}));
    manager->AddTemplate(TemplateExemplar({{kGroups, {kManagerTestGroup}}, {kTag, {6}}},
                                          {{kFlagMask, {3}}, {kCellMask1, {2}}}));
    manager->AddTemplate(TemplateExemplar({{kGroups, {0x99}}}, {{kFlagMask, {3}}}));
    // Taken after the third template is added, so the positions worked out from it stay right.
    const auto& all = manager->GetTemplates();
    // Turns a record's address into its position in the list, with -1 for none.
    const auto index = [&](const sVYRAutomatonTemplateRecord* r) -> int
    { return r ? static_cast<int>(r - all.data()) : -1; };
    // A fixed seed makes the draws the same on every run.
    manager->GetRandom().Seed(7);
    // A group of 0 means the manager's default group, not any group: template 2 has flag bit 3 too
    // but does not come up. A tag of 0 lets every tag through. Bits 32 and 35 find nothing, so the
    // bit asked for does not wrap as the listed numbers do; 35 would otherwise match bit 3.
    const struct
    {
        Uint32 group;
        Uint32 tag;
        Uint32 bit;
        std::set<int> expected;
    } byFlag[] = {
        {0, 0, 3, {0, 1}}, {0, 5, 3, {0}},   {kManagerTestGroup, 6, 31, {}},
        {0, 0, 31, {0}},   {0, 0, 32, {}},   {0, 0, 35, {}},
        {0x99, 0, 3, {2}}, {0x98, 0, 3, {}},
    };
    for (const auto& c : byFlag)
    {
        std::set<int> seen;
        // Forty draws give each matching record the chance to appear. The sets must then be equal,
        // so a record wrongly let in fails the test just as one left out does.
        for (int draw = 0; draw < 40; ++draw)
            if (const auto* record = manager->ChooseTemplateByFlag(c.group, c.tag, c.bit))
                seen.insert(index(record));
        EXPECT_EQ(seen, c.expected) << c.group << " " << c.tag << " " << c.bit;
    }
    EXPECT_EQ(index(manager->ChooseTemplateByMasks(0, 1u << 31, ~0u, ~0u, ~0u)), 0);
    // The flag is given here as a word and not as a bit number. Both templates have bit 3, and
    // cell mask 0x2 stands for number 2, which only template 1 lists; 0x4 on the next line would
    // be number 3, which neither has.
    EXPECT_EQ(index(manager->ChooseTemplateByMasks(0, 1u << 3, 0x2, ~0u, ~0u)), 1);
    EXPECT_EQ(manager->ChooseTemplateByMasks(0, 1u << 3, 0x4, ~0u, ~0u), nullptr);
    EXPECT_EQ(index(manager->ChooseTemplate(0, 31, -2, 5)), 0);
    EXPECT_EQ(manager->ChooseTemplate(0, 32, -2, 5), nullptr);
    EXPECT_NE(manager->ChooseTemplate(0, 0, -2, 5), nullptr) << "flag bit 0 asks for none";
}

TEST(AutomatonTemplates, TheCellFilterAsksTheTrafficMap)
{
    cBridgeMap map;
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    manager->UseMap(&map);
    // Numbers past 32 leave the first mask empty: no cell record can match it.
    manager->AddTemplate(TemplateExemplar({{kGroups, {kManagerTestGroup}}}, {{kCellMask1, {40}}}));
    // The exemplar gives no second or third mask, so the empty first one alone turns the template
    // down.
    EXPECT_EQ(manager->ChooseTemplate(0, 0, -1, -1), nullptr)
        << "a cell without a record matches every mask that has a bit";
    EXPECT_NE(manager->ChooseTemplate(0, 0, -2, 5), nullptr) << "(-2, 5) skips the cell filter";
    manager->UseMap(nullptr);
}

TEST_F(cAutomataManagerTest, ShutdownDropsTheGroupsAndTheExemplars)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    manager->Init();
    manager->AddTemplate(TemplateExemplar({{kGroups, {kManagerTestGroup}}}));
    manager->Shutdown();
    EXPECT_FALSE(manager->HasGroup(kManagerTestGroup));
    // The record itself stays in the list and only its exemplar is let go, so after Shutdown an
    // entry can hold a null mExemplar.
    ASSERT_EQ(manager->GetTemplates().size(), 1u);
    EXPECT_EQ(manager->GetTemplates()[0].mExemplar.get(), nullptr);
}

// ---- Tuning

TEST(AutomataTuning, DefaultsWithoutTheExemplar)
{
    sVYRAutomataTuning tuning;
    // A null property set is allowed and leaves each value at its default.
    tuning.Read(nullptr);
    EXPECT_EQ(tuning.vehicleLimit, 300u);
    EXPECT_EQ(tuning.pedestrianLimit, 300u);
    EXPECT_EQ(tuning.watercraftLimit, 100u);
    EXPECT_EQ(tuning.driveVehicleLimit, 100u);
    EXPECT_FLOAT_EQ(tuning.fadeSeconds, 1.0f);
    EXPECT_EQ(tuning.vehicleMinZoom, 1u);
    EXPECT_EQ(tuning.pedestrianMinZoom, 2u);
    EXPECT_EQ(tuning.speedLimits[1], 120u);
    EXPECT_TRUE(tuning.timeOfDayOn);
    EXPECT_EQ(tuning.situationQuota, 5u);
    EXPECT_EQ(tuning.bitListA1, 0xffffffffu);
    EXPECT_EQ(tuning.bitListB, 0xffffffffu);
    // Each of these kinds starts with a curve that gives 0.5 at 13 hours, while a kind that has
    // none, such as 12, gets a factor of 1.
    for (Uint32 kind : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 11u})
        EXPECT_FLOAT_EQ(tuning.TimeOfDayFactor(kind, 13.0f), 0.5f) << kind;
    EXPECT_FLOAT_EQ(tuning.TimeOfDayFactor(12, 13.0f), 1.0f) << "a kind without a curve";
}

TEST(AutomataTuning, ReadsOverTheDefaults)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    cIKWPropertyHolder* set = exemplar->GetPropertySet();
    // Two of the factors are given; the others have to keep their defaults.
    SetPropertyFloat32Array(set, 0x6b42922c, {0.5f, 3.0f});
    SetPropertyUint8(set, 0x4998c918, 4);
    // Read as pairs of hour and factor: (0, 0) and (10, 1), with 99 left over. Between them the
    // factor rises in a line, so 5 gives 0.5.
    SetPropertyFloat32Array(set, 0x4998c90f, {0.0f, 0.0f, 10.0f, 1.0f, 99.0f});
    // One float is less than a point, so kind 1 has no usable curve here and stays with its
    // default.
    SetPropertyFloat32Array(set, 0x4998c90c, {5.0f});
    // Counted from 1: number 1 sets bit 0 and 32 sets bit 31, together 0x80000001, while 33 and
    // 255 are dropped.
    SetPropertyUint8Array(set, 0xa9af1e54, {1, 32, 33, 255});
    // The 0 makes the list match everything, whatever the 4 beside it says.
    SetPropertyUint8Array(set, 0xa9af1e55, {4, 0});
    // This list counts from 0 and wraps: 0 sets bit 0 and 33 sets bit 1, which makes 0x3.
    SetPropertyUint8Array(set, 0x4998c89d, {0, 33});
    SetPropertyBool(set, 0x49be9565, false);
    sVYRAutomataTuning tuning;
    // The second read must give the same values. The zoom is stored as 4 - 1 = 3, and lowering the
    // stored value again would make it 2.
    for (int read = 0; read < 2; ++read)
    {
        tuning.Read(set);
        EXPECT_FLOAT_EQ(tuning.speedFactors[0], 0.5f);
        EXPECT_FLOAT_EQ(tuning.speedFactors[1], 3.0f);
        EXPECT_FLOAT_EQ(tuning.speedFactors[2], 2.0f) << "only the entries given change";
        EXPECT_FLOAT_EQ(tuning.speedFactors[3], 0.0f);
        EXPECT_EQ(tuning.vehicleMinZoom, 3u) << "stored counting from 0 on every read";
        EXPECT_EQ(tuning.bitListA1, 0x80000001u) << "numbers past 32 set no bit";
        EXPECT_EQ(tuning.bitListA2, 0xffffffffu);
        EXPECT_EQ(tuning.bitListB, 0x3u);
        EXPECT_FALSE(tuning.edgeDirectionFlag);
        EXPECT_EQ(tuning.timeOfDayCurves.size(), 8u);
    }
    // Kinds 6, 9 and 10 use kind 4's curve; the odd last float is not a point.
    for (Uint32 kind : {4u, 6u, 9u, 10u})
        EXPECT_FLOAT_EQ(tuning.TimeOfDayFactor(kind, 5.0f), 0.5f) << kind;
    // 20 lies past the last point, where the factor stays at that point's 1.
    EXPECT_FLOAT_EQ(tuning.TimeOfDayFactor(9, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(tuning.TimeOfDayFactor(1, 20.0f), 0.5f) << "a single float keeps the default";
}

namespace
{

class cViewTestAutomaton : public cVYRAutomatonBase
{
public:
    cViewTestAutomaton() : cVYRAutomatonBase(0, {}) {}
};

} // namespace

TEST_F(cAutomataManagerTest, AnAutomatonIsInViewWhereTheViewTransformShowsItsPosition)
{
    cKWRefPtr<cCountingManager> manager(new cCountingManager());
    cKWRefPtr<cViewTestAutomaton> automaton(new cViewTestAutomaton());
    // Far to the side, a place the view below does not show. Without a view transform it still
    // counts as in view.
    automaton->SetPosition(500.0f, 0.0f, -50.0f);
    EXPECT_TRUE(manager->IsAutomatonInView(automaton.get())) << "no view";

    cVYRViewTransform view;
    SetFrontView(view);
    VYRSetCurrentViewTransform(&view);
    // The front view looks toward negative z. A position 99 off in x and y is shown, while 500 in
    // x or 150 in y is outside. A z of 20 lies behind the viewer and -0.5 is too near, though -999
    // is still in range.
    const struct
    {
        Float32 x, y, z;
        bool inView;
    } cases[] = {{10, 0, -50, true},   {500, 0, -50, false}, {-99, 99, -999, true},
                 {0, 150, -50, false}, {0, 0, 20, false},    {0, 0, -0.5f, false}};
    for (const auto& c : cases)
    {
        automaton->SetPosition(c.x, c.y, c.z);
        EXPECT_EQ(manager->IsAutomatonInView(automaton.get()), c.inView)
            << c.x << ", " << c.y << ", " << c.z;
    }
    // The view is a local, so the global pointer to it is cleared before it goes out of scope.
    VYRSetCurrentViewTransform(nullptr);
}
