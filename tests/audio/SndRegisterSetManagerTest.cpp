#include "audio/cISndCreator.h"
#include "audio/cISndGroupTable.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndDataSourceManager.h"
#include "audio/engine/cSndEventCOMDirector.h"
#include "audio/engine/cSndRegisterSet.h"
#include "audio/engine/cSndRegisterSetManager.h"
#include "audio/engine/cSndStandardEventHandler.h"
#include "framework/cKWCOM.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/audio/SndEventFixture.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace
{
constexpr Uint32 kRegisterFactoryClassID = 0x0c0ffe26;

// Register sets stored as pairs of words, register id and unsigned value, for the tests only.
class cRegisterSetFactoryStandIn final : public cKWPersistResourceFactoryBase
{
public:
    using cKWPersistResourceFactoryBase::CreateInstance;
    // The local reference keeps the new set alive across QueryInterface. On success the caller
    // holds a reference of its own when the local one goes; on a refused iid the set goes with it.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override
    {
        if (type != kSndRegisterSetResourceType)
            return false;
        cKWRefPtr<cSndRegisterSetResource> set(new cSndRegisterSetResource());
        return set->QueryInterface(iid, out);
    }
    // Fills the set pair by pair. A tail shorter than 8 bytes is ignored, so 20 bytes give two
    // registers and 4 unread bytes. If a read fails, the pairs already set stay in the resource
    // although the result is false.
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override
    {
        cKWRefPtr<cISndRegisterSet> set;
        if (!resource->QueryInterface(kSndRegisterSetIID, set.AsPPVoid()))
            return false;
        // The count is unsigned, so it is compared with 8 before each pass; at 8 one pair is read,
        // it drops to 0 and the loop ends without wrapping.
        for (Uint32 left = record->GetSize(); left >= 8; left -= 8)
        {
            // The bytes are read straight into words in the host's own order, which matches
            // RegisterRecord on a little-endian machine.
            Uint32 pair[2] = {};
            if (!record->ReadBytes(pair, sizeof pair))
                return false;
            set->SetValue(pair[0], AnyUint32(pair[1]));
        }
        return true;
    }
    // Records here come from RegisterRecord and not from a set, so writing one back is refused.
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }
};

// Builds the bytes ReadResourceData expects, each word with its lowest byte first: {0x10, 7}
// becomes 10 00 00 00 07 00 00 00. An empty list gives an empty record, which still loads, as a
// set without registers.
cBytes RegisterRecord(std::initializer_list<std::pair<Uint32, Uint32>> values)
{
    cBytes bytes;
    for (const auto& [id, value] : values)
        for (Uint32 word : {id, value})
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<Uint8>(word >> shift));
    return bytes;
}

// The object factory of the sound event module's director.
class cEventModuleCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The object is a member of the fixture, so its life is not counted; the fixed result means
    // Release does not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndEventCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// A sound that notes how it is played and stopped.
class cNotedSound : public cKWRefCountOf<cSndSoundDefaults>
{
public:
    // The journal is kept by reference and has to outlive the sound.
    cNotedSound(tSndJournal& journal, Uint32 id) : mJournal(journal), mId(id) { mbHeap = true; }
    // The pointer is cast to the interface before it becomes void*, since the caller reads it back
    // as that interface. The added reference belongs to the caller; on refusal out is left
    // untouched.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndSoundIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndSound*>(this);
        AddRef();
        return true;
    }
    // The line holds id, volume, loop and mode in that order, so "play 12 1024 0 1" is sound 12 at
    // volume 1024, not looped, in mode 1.
    bool Play(Uint32 volume, bool loop, Uint32 mode) override
    {
        mJournal.push_back("play " + std::to_string(mId) + " " + std::to_string(volume) + " " +
                           std::to_string(loop) + " " + std::to_string(mode));
        return true;
    }
    // A noted sound reports that it is playing even after a stop, so nothing that polls it sees it
    // end.
    bool IsPlaying() override { return true; }
    bool Stop() override
    {
        mJournal.push_back("stop " + std::to_string(mId));
        return true;
    }
    // Worded differently from Stop, so that the journal tells which of the two a handler called.
    bool StopNow() override
    {
        mJournal.push_back("stop now " + std::to_string(mId));
        return true;
    }

private:
    tSndJournal& mJournal;
    Uint32 mId;
};

class cNotedSoundCreator : public cKWRefCountOf<cISndCreator>
{
public:
    explicit cNotedSoundCreator(tSndJournal& journal) : mJournal(journal) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kSndCreatorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cISndCreator*>(this);
        AddRef();
        return true;
    }
    // Sounds 1 to 99 exist.
    bool CreateSound(Uint32 id, Uint32, Uint32, Uint32 iid, void** out) override
    {
        // The handler test relies on both ends of the range: ids 0 and 100 make no sound, and
        // their play events go on unhandled.
        if (id == 0 || id > 99)
            return false;
        cKWRefPtr<cNotedSound> sound(new cNotedSound(mJournal, id));
        return sound->QueryInterface(iid, out);
    }

private:
    tSndJournal& mJournal;
};

// The event service with its companions made through the event module's classes, over a real
// resource manager whose register sets come from the stand-in factory, and the data-source
// manager; a noting handler behind the others sees every event they leave.
class SndRegistersTest : public SndEventTest
{
protected:
    // The object factory and the resource manager with its segment and factory are in place before
    // the event service starts, because the service's companions are made through the one and the
    // register sets are read through the other. The manager is fetched last, from the running
    // service.
    void SetUp() override
    {
        SndEventTest::SetUp();
        KWSetCOM(&mCOM);
        ASSERT_TRUE(mFrameWork.AddSystemService(mpResources));
        ASSERT_TRUE(mpResources->AddSegment(mpSegment));
        ASSERT_TRUE(mpResources->RegisterFactory(kRegisterFactoryClassID,
                                                 kSndRegisterSetResourceType,
                                                 new cRegisterSetFactoryStandIn()));
        ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
        StartService();
        ASSERT_TRUE(mFrameWork.AddSystemService(mpSounds.get()));
        ASSERT_TRUE(mpSounds->Init());
        mpSounds->AddSoundCreator(mpCreator.get());
        mpService->AddOutput(mpOutput.get());
        // Being added first does not put this handler in front: in the standard handler test a
        // handler added later takes a play event, and no noted line appears.
        mpService->AddEventHandler(mpNoted.get());
        ASSERT_TRUE(mpService->GetRegisterSetManager(mpRegisters.AsOutParam()));
    }
    // Undoes SetUp from the end: the manager reference goes first, then each service is shut down
    // before it leaves the framework. The global factory pointer is cleared last, after the
    // services are gone and before mCOM is destroyed with the fixture.
    void TearDown() override
    {
        mpRegisters.Reset();
        mpSounds->Shutdown();
        mFrameWork.RemoveSystemService(mpSounds.get());
        mpService->Shutdown();
        mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
        mpResources->Shutdown();
        mFrameWork.RemoveSystemService(mpResources);
        KWSetCOM(nullptr);
        SndEventTest::TearDown();
    }
    // Only the record changes. IsRegisterSetLoaded stays false for the instance until the manager
    // loads it.
    void PutSet(Uint32 instance, std::initializer_list<std::pair<Uint32, Uint32>> values)
    {
        mpSegment->Put(cSndRegisterSetManager::KeyOf(instance), RegisterRecord(values));
    }
    Uint32 Value(Uint32 instance, Uint32 id)
    {
        // The start value makes a failed read stand out: besides the failed expectation the caller
        // gets 0xdead and not a plausible 0.
        AnyUint32 value(0xdead);
        EXPECT_TRUE(mpRegisters->GetRegister(instance, id, value)) << std::hex << id;
        return value.Get();
    }
    // The posted events, as the noting handler saw them when the queue was drained.
    tSndJournal Posted()
    {
        // Clearing first leaves only the lines written by this drain. Some tests call Posted and
        // drop the result, just to empty the queue before the step they check.
        mJournal.clear();
        mpService->Update(20);
        return mJournal;
    }

    cEventModuleCOM mCOM;
    cKWRefPtr<cKWPersistResourceManager> mpResources{new cKWPersistResourceManager};
    cKWRefPtr<cTestSegment> mpSegment{new cTestSegment(1)};
    cKWRefPtr<cSndDataSourceManager> mpSounds{new cSndDataSourceManager()};
    // The journal comes from the base fixture, which is built before these members and destroyed
    // after them, so the references they keep stay valid.
    cKWRefPtr<cNotedSoundCreator> mpCreator{new cNotedSoundCreator(mJournal)};
    cKWRefPtr<cSndOutputStandIn> mpOutput{new cSndOutputStandIn(mJournal)};
    cKWRefPtr<cSndHandlerStandIn> mpNoted{new cSndHandlerStandIn(mJournal, "noted", false)};
    cKWRefPtr<cISndRegisterSetManager> mpRegisters;
};

// Event ids as the noting handler writes them.
std::string Id(Uint32 value)
{
    return std::to_string(value);
}
} // namespace

TEST_F(SndRegistersTest, SetsLoadByInstanceAndTheirRegistersAreReadAndWritten)
{
    PutSet(5, {{0x10, 7}});
    EXPECT_FALSE(mpRegisters->IsRegisterSetLoaded(5));
    ASSERT_TRUE(mpRegisters->LoadRegisterSet(5));
    EXPECT_TRUE(mpRegisters->IsRegisterSetLoaded(5)) << "held in the resource manager's cache";
    EXPECT_EQ(Value(5, 0x10), 7u);
    EXPECT_FALSE(mpRegisters->HasRegister(5, 0x11));
    // Register 0x11 is not in the record; setting it adds it to the loaded set.
    EXPECT_TRUE(mpRegisters->SetRegisterU32(5, 0x11, 9));
    EXPECT_TRUE(mpRegisters->HasRegister(5, 0x11));
    EXPECT_EQ(Value(5, 0x11), 9u) << "the cached set was changed";
    AnyFloat32 other;
    EXPECT_FALSE(mpRegisters->GetRegister(5, 0x11, other)) << "values keep their type";
    // Writing may change a register's type where reading may not: the float replaces the stored
    // unsigned value, and the same read that failed above now succeeds.
    EXPECT_TRUE(mpRegisters->SetRegister(5, 0x11, AnyFloat32(1.5f)));
    EXPECT_TRUE(mpRegisters->GetRegister(5, 0x11, other));

    EXPECT_TRUE(mpRegisters->UnloadRegisterSet(5));
    EXPECT_FALSE(mpRegisters->IsRegisterSetLoaded(5));
    EXPECT_FALSE(mpRegisters->UnloadRegisterSet(5)) << "nothing cached to drop";

    // A set the database does not have.
    EXPECT_FALSE(mpRegisters->LoadRegisterSet(6));
    EXPECT_FALSE(mpRegisters->IsRegisterSetLoaded(6));
    // Setting a register does not create the missing set; all calls on instance 6 fail alike.
    EXPECT_FALSE(mpRegisters->SetRegisterU32(6, 1, 1));
    AnyUint32 value;
    EXPECT_FALSE(mpRegisters->GetRegister(6, 1, value));
    EXPECT_FALSE(mpRegisters->HasRegister(6, 1));
}

TEST_F(SndRegistersTest, RemovalsAndGlobalChangesArePostedWithTheManager)
{
    PutSet(5, {{0x10, 7}});
    ASSERT_TRUE(mpRegisters->LoadRegisterSet(5));
    Posted();
    EXPECT_TRUE(mpRegisters->RemoveRegister(5, 0x10));
    EXPECT_FALSE(mpRegisters->HasRegister(5, 0x10));
    EXPECT_FALSE(mpRegisters->RemoveRegister(5, 0x10)) << "gone already";
    // Two lines for one register: the second removal returned false but was posted too. The number
    // after the slash is the event's first data word, here the set's instance and not the register
    // id.
    EXPECT_THAT(Posted(), ElementsAre("noted:" + Id(kSndEventRegisterRemoved) + "/5",
                                      "noted:" + Id(kSndEventRegisterRemoved) + "/5"));

    // Without the global set the changes are still announced.
    EXPECT_FALSE(mpRegisters->SetGlobalRegisterU32(0x20, 3));
    EXPECT_TRUE(mpRegisters->RemoveGlobalRegister(0x20));
    // Setting posts one event with the register id, 0x20 being 32. Removing posts two: first the
    // plain removal with the global set's instance, then the global one with the register id.
    // RemoveGlobalRegister returns true even though no global set is loaded.
    EXPECT_THAT(Posted(), ElementsAre("noted:" + Id(kSndEventGlobalRegisterSet) + "/32",
                                      "noted:" + Id(kSndEventRegisterRemoved) + "/" +
                                          Id(kSndGlobalRegisterSetInstance),
                                      "noted:" + Id(kSndEventGlobalRegisterRemoved) + "/32"));

    PutSet(kSndGlobalRegisterSetInstance, {{0x21, 1}});
    ASSERT_TRUE(mpRegisters->LoadRegisterSet(kSndGlobalRegisterSetInstance));
    EXPECT_TRUE(mpRegisters->SetGlobalRegisterU32(0x20, 3));
    AnyUint32 value;
    EXPECT_TRUE(mpRegisters->GetGlobalRegister(0x20, value));
    EXPECT_EQ(value.Get(), 3u);
    EXPECT_TRUE(mpRegisters->HasGlobalRegister(0x21));
    EXPECT_TRUE(mpRegisters->RemoveGlobalRegister(0x21));
    EXPECT_FALSE(mpRegisters->HasGlobalRegister(0x21));
    // One event for the setting and two for the removal; loading the set and reading from it post
    // nothing.
    EXPECT_EQ(Posted().size(), 3u);

    // The event carries the manager as its object.
    cISndRegisterSetManager* seen = nullptr;
    class cObjectHandler : public cKWRefCountOf<cISndEventHandler>
    {
    public:
        explicit cObjectHandler(cISndRegisterSetManager*& seen) : mSeen(seen) { mbHeap = true; }
        bool QueryInterface(Uint32, void**) override { return false; }
        bool HandleEvent(cISndEventMessage* event) override
        {
            // The test does not depend on which of the three object slots holds the manager; a
            // slot without it leaves mSeen as it is.
            for (Uint32 slot = 1; slot <= 3; ++slot)
            {
                // This reference ends with each pass. Only the bare address is kept, for a
                // comparison, while mpRegisters keeps the manager alive.
                cKWRefPtr<cISndRegisterSetManager> object;
                if (event->GetMessage()->GetObject(slot, kSndRegisterSetManagerIID,
                                                   object.AsPPVoid()))
                    mSeen = object.get();
            }
            return true;
        }

    private:
        cISndRegisterSetManager*& mSeen;
    };
    cKWRefPtr<cObjectHandler> objects(new cObjectHandler(seen));
    mpService->AddEventHandler(objects.get());
    mpRegisters->SetGlobalRegisterU32(0x22, 1);
    // The handler runs during this drain, so seen is still null before it.
    Posted();
    EXPECT_EQ(seen, mpRegisters.get());
    // The handler writes through a reference to the local variable seen, so it has to leave the
    // service before the test returns.
    mpService->RemoveEventHandler(objects.get());
}

// A manager made by one service posts to the service that is there when it posts.
TEST_F(SndRegistersTest, ChangesGoToTheServiceOfTheMomentAfterARestart)
{
    // Holds the manager obtained from the first service while that service is shut down and
    // replaced.
    cKWRefPtr<cISndRegisterSetManager> kept = mpRegisters;
    mpService->Shutdown();
    mFrameWork.RemoveSystemService(static_cast<cIKWSystemService*>(mpService.get()));
    mpService = cKWRefPtr<cSndEventService>(new cSndEventService());
    ASSERT_TRUE(mFrameWork.AddSystemService(mpService.get()));
    StartService();
    // The output and the noting handler were attached to the old service, so the new one needs
    // them again before its events can be seen.
    mpService->AddOutput(mpOutput.get());
    mpService->AddEventHandler(mpNoted.get());
    kept->SetGlobalRegisterU32(0x30, 1);
    // 0x30 is 48. No global set is loaded, so the setting itself fails, but the event still
    // reaches the new service.
    EXPECT_THAT(Posted(), ElementsAre("noted:" + Id(kSndEventGlobalRegisterSet) + "/48"));
}

TEST_F(SndRegistersTest, GroupTableKeepsOrderedMembersByGroup)
{
    cKWRefPtr<cISndGroupTable> table;
    ASSERT_TRUE(mpService->GetGroupTable(table.AsOutParam()));
    EXPECT_EQ(mpService->GetGroupTableRaw(), table.get());

    EXPECT_TRUE(table->AddMember(7, 3));
    // Adding a member again reports success and changes nothing: group 7 stays 3, 1 and the
    // repeated 3 does not move.
    EXPECT_TRUE(table->AddMember(7, 3));
    EXPECT_TRUE(table->AddMember(7, 1));
    ASSERT_NE(table->GetMembers(7), nullptr);
    EXPECT_THAT(*table->GetMembers(7), ElementsAre(3u, 1u)) << "a member once, in order";
    EXPECT_TRUE(table->AddGroup(7));
    EXPECT_THAT(*table->GetMembers(7), ElementsAre(3u, 1u)) << "an existing group stays";
    EXPECT_TRUE(table->RemoveFirstMember(7));
    EXPECT_THAT(*table->GetMembers(7), ElementsAre(1u));

    EXPECT_TRUE(table->AddGroup(8));
    EXPECT_TRUE(table->HasGroup(8));
    EXPECT_FALSE(table->HasMembers(8));
    EXPECT_TRUE(table->RemoveFirstMember(8)) << "an empty group exists";
    EXPECT_FALSE(table->RemoveFirstMember(99));
    EXPECT_EQ(table->GetMembers(99), nullptr);

    // Group 9 gets member 3 before group 4 does, and FindGroupOf still answers 4, so the id
    // decides and not the order of adding.
    table->AddMember(9, 3);
    table->AddMember(4, 3);
    Uint32 group = 0;
    ASSERT_TRUE(table->FindGroupOf(3, group));
    EXPECT_EQ(group, 4u) << "the lowest group id";
    EXPECT_TRUE(table->RemoveMemberEverywhere(3));
    EXPECT_FALSE(table->FindGroupOf(3, group));
    EXPECT_TRUE(table->HasGroup(9)) << "the groups stay";
    EXPECT_TRUE(table->RemoveGroup(9));
    EXPECT_FALSE(table->HasGroup(9));
}

TEST_F(SndRegistersTest, TheStandardHandlerPlaysAndStopsAndPassesTheRestOn)
{
    cKWRefPtr<cISndEventHandler> handler;
    ASSERT_TRUE(mCOM.GetClassObject(kSndStandardEventHandlerClassID, kSndEventHandlerIID,
                                    handler.AsPPVoid()));
    mpService->AddEventHandler(handler.get());
    // The set exists but is empty, so register 0x40, read after the loop, can only come from the
    // event.
    PutSet(5, {});

    struct sCase
    {
        Uint32 eventId;
        Uint32 d1, d2, d3;
        // The expected result of SendEventData: true when a handler took the event, false when it
        // went through all of them.
        bool handled;
        std::vector<std::string> journal;
    };
    const std::string noted = "noted:";
    // Rows run in order on one service: sound 12 is played before the stop rows name it, and set 5
    // is loaded before its register is set. The play event carries only the id, so 1024, 0 and 1
    // come from the handler. Stops act and still pass the event on, which gives two lines. For the
    // set-register event the data words are instance, register and value.
    const sCase cases[] = {
        {1, 12, 0, 0, true, {"play 12 1024 0 1"}},
        {1, 0, 0, 0, false, {noted + "1/0"}},
        {1, 100, 0, 0, false, {noted + "1/100"}}, // no creator makes it
        {2, 12, 0, 0, false, {"stop 12", noted + "2/12"}},
        {4, 12, 0, 0, false, {"stop now 12", noted + "4/12"}},
        {3, 12, 0, 0, false, {noted + "3/12"}},
        {kSndEventLoadRegisterSet, 5, 0, 0, false, {noted + Id(kSndEventLoadRegisterSet) + "/5"}},
        {kSndEventSetRegister, 5, 0x40, 6, false, {noted + Id(kSndEventSetRegister) + "/5"}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.eventId);
        mJournal.clear();
        EXPECT_EQ(mpService->SendEventData(c.eventId, c.d1, c.d2, c.d3, 0), c.handled);
        EXPECT_EQ(mJournal, c.journal);
    }
    // The journal shows only that the register events were passed on; these checks show that they
    // also took effect.
    EXPECT_TRUE(mpRegisters->IsRegisterSetLoaded(5));
    EXPECT_EQ(Value(5, 0x40), 6u);
    mpService->SendEventData(kSndEventRemoveRegister, 5, 0x40, 0, 0);
    EXPECT_FALSE(mpRegisters->HasRegister(5, 0x40));

    PutSet(kSndGlobalRegisterSetInstance, {});
    mpRegisters->LoadRegisterSet(kSndGlobalRegisterSetInstance);
    // The global event has no instance word: the first is the register id, the second the value.
    // The global set is loaded beforehand because setting a global register fails without it.
    mpService->SendEventData(kSndEventSetGlobalRegister, 0x41, 2, 0, 0);
    EXPECT_EQ(Value(kSndGlobalRegisterSetInstance, 0x41), 2u);
    mpService->SendEventData(kSndEventRemoveGlobalRegister, 0x41, 0, 0, 0);
    EXPECT_FALSE(mpRegisters->HasGlobalRegister(0x41));
    mpService->SendEventData(kSndEventUnloadRegisterSet, 5, 0, 0, 0);
    EXPECT_FALSE(mpRegisters->IsRegisterSetLoaded(5));

    // Posted, the event plays from the update; the sound is held until it has played, not by
    // the handler.
    Posted();
    mpService->PostEventData(1, 13, 0, 0, 0);
    EXPECT_THAT(Posted(), ElementsAre("play 13 1024 0 1"));
    mpService->RemoveEventHandler(handler.get());
}

// Started by its director: the handler joins the event service, and the last step of start-up
// loads the global register set.
TEST_F(SndRegistersTest, TheDirectorRegistersTheHandlerAndLoadsTheGlobalSet)
{
    PutSet(kSndGlobalRegisterSetInstance, {{0x50, 4}});
    cSndEventCOMDirector* director = GetSndEventCOMDirector();
    for (Uint32 classId :
         {kSndRegisterSetManagerClassID, 0xbdf613b4u, kSndStandardEventHandlerClassID, 0x1d07eb4bu})
    {
        void* out = nullptr;
        ASSERT_TRUE(director->GetClassObject(classId, kKWUnknownIID, &out)) << std::hex << classId;
        // The object was asked for as kKWUnknownIID, so the void* may be cast to that interface;
        // Release gives back the reference from GetClassObject.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    ASSERT_TRUE(director->OnStart(&mCOM));
    // The record for the global set was put into the segment at the top of the test, because this
    // step reads it.
    EXPECT_TRUE(director->PostFrameWorkInit());
    EXPECT_TRUE(mpRegisters->IsRegisterSetLoaded(kSndGlobalRegisterSetInstance));
    EXPECT_EQ(Value(kSndGlobalRegisterSetInstance, 0x50), 4u);

    mJournal.clear();
    EXPECT_TRUE(mpService->SendEventData(1, 14, 0, 0, 0)) << "the director's handler plays it";
    EXPECT_THAT(mJournal, ElementsAre("play 14 1024 0 1"));
    // The director is reached through a global accessor and not owned by the test, so it is taken
    // off this test's framework before TearDown.
    mFrameWork.RemoveHook(static_cast<cIKWFrameWorkHook*>(director));
}
