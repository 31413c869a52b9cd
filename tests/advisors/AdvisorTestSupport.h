/*
 * Sets up enough of the game around an advisor that its calls work without the game running. The
 * fixture installs its own framework, COM object and application as the process-wide ones, and
 * test classes are then created by class id through that COM object. Test advisors write what they
 * are asked to do into the fixture's log, which the COM object passes to each one it makes.
 * Teardown undoes the installation in reverse and lets go of the advisor system first. Records are
 * saved and loaded through a temporary file.
 */
#pragma once

// A framework with a running message server, a Lua state handed out as the application's game
// state, the game's classes plus a test advisor class, and a recorder of the messages sent.

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cVYRAdvisorBase.h"
#include "advisors/cVYRAdvisorSystem.h"
#include "app/VYRServiceCache.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "script/cKWLuaListReader.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/city/DirectorCOM.h"
#include "tests/city/FakeApp.h"
#include "tests/city/StandIn.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/resdb/SaveFileRecord.h"
#include "tests/script/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

constexpr Uint32 kTestAdvisorCID = 0x7e5a0001;
constexpr Uint32 kTestUnsavedAdviceCID = 0x7e5a0002;

// An advice that a save cannot hold: it is written as a null reference.
class cTestUnsavedAdvice final : public cVYRAdvice
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Refusing just this one interface is what makes the advice impossible to save; every
        // other id gets the answer of the base class.
        return iid != kKWSerializableObjectIID && cVYRAdvice::QueryInterface(iid, out);
    }
};

// An advisor that logs what the system asks of it; Init fails for the id 99.
class cTestAdvisorObject final : public cAdvisorDefaults
{
public:
    explicit cTestAdvisorObject(std::vector<std::string>* log) : mpLog(log) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRAdvisorIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRAdvisor*>(this);
        // The caller gets a reference of its own. Without it the object would be deleted as soon
        // as the smart pointer in GetClassObject goes out of scope.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        // The last reference is not counted down to 0 but deletes the object directly, so a
        // Release at a count of 0 deletes it too.
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    bool Init(Uint32 index) override
    {
        // The index is a place in the Lua list "advisors", not an advisor id. The id is read from
        // that entry, and stays 0 when the entry cannot be opened.
        cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
        cKWLuaListReader entry(system ? system->GetLuaState() : nullptr);
        if (entry.Open("advisors", index))
            id = entry.GetUint("id");
        // Logged before the result is known to the caller, so a failing Init leaves its line as
        // well, such as "init 99 2".
        Note("init " + std::to_string(id) + " " + std::to_string(index));
        return id != 99;
    }
    bool Shutdown() override
    {
        Note("shutdown " + std::to_string(id));
        return true;
    }
    Uint32 GetAdvisorID() override { return id; }
    cIVYRAdvice* FindAdviceBySerial(Uint32 serial) override
    {
        return advice && advice->GetSerial() == serial ? advice.get() : nullptr;
    }
    bool OnAdvisorTick(Uint32 kind) override
    {
        Note("tick " + std::to_string(id) + " " + std::to_string(kind));
        return true;
    }
    bool QueueEvent(Uint32 eventId, cIVYRAdviceSubject*) override
    {
        Note("event " + std::to_string(id) + " " + std::to_string(eventId));
        return true;
    }
    void Note(const std::string& text)
    {
        if (mpLog)
            mpLog->push_back(text);
    }

    Uint32 id = 0;
    Uint32 refs = 0;
    cKWRefPtr<cIVYRAdvice> advice;

private:
    std::vector<std::string>* mpLog;
};

// An advice of the reward class, judged as a plain one.
class cTestRewardAdvice final : public cVYRAdvice
{
public:
    static constexpr Uint32 kClassID = 0xaa371c32;
    Uint32 GetClassID() const override { return kClassID; }
};

// Reward records kept by id, as the civic building simulator keeps them.
class cTestCivic final : public cStandIn<cIVYRCivicBuildingSimulator>
{
public:
    bool HasUniqueTag(Uint32) override { return false; }
    cVYRCivicBuildingRecord* GetBuildingRecord(Uint32 id) override
    {
        // The pointer leads into the map itself, so changes made through it are kept, and adding
        // other ids does not invalidate it.
        const auto found = records.find(id);
        return found == records.end() ? nullptr : &found->second;
    }
    void SetBuildingRecord(Uint32 id, const cVYRCivicBuildingRecord& record) override
    {
        records[id] = record;
    }
    Uint32 GetLandmarkCount() override { return 0; }
    std::map<Uint32, cVYRCivicBuildingRecord> records;
};

// The game's classes, and the test advisor.
class cAdvisorTestCOM : public cVYRDirectorCOM
{
public:
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kTestUnsavedAdviceCID || classId == cTestRewardAdvice::kClassID)
        {
            // Holds the new advice during the query. If the interface is refused, nobody else has
            // a reference and the advice is deleted here.
            cKWRefPtr<cVYRAdvice> advice;
            if (classId == kTestUnsavedAdviceCID)
                advice = new cTestUnsavedAdvice();
            else
                advice = new cTestRewardAdvice();
            return advice->QueryInterface(iid, out);
        }
        // The advisor classes as the game's class registry makes them.
        if (classId == kVYRAdvisorCID || classId == kVYRAdvisorBaseCID)
        {
            cKWRefPtr<cIKWUnknown> made(classId == kVYRAdvisorCID ? cVYRAdvisor::Create()
                                                                  : cVYRAdvisorBase::Create());
            return made->QueryInterface(iid, out);
        }
        if (classId != kTestAdvisorCID)
            return cVYRDirectorCOM::GetClassObject(classId, iid, out);
        cKWRefPtr<cTestAdvisorObject> advisor(new cTestAdvisorObject(log));
        return advisor->QueryInterface(iid, out);
    }
    // Borrowed from the fixture; while it is null, the advisors made here log nothing.
    std::vector<std::string>* log = nullptr;
};

class cAdvisorTestApp : public cFakeApp
{
public:
    bool GetDeveloperFlag() const override { return debug; }
    cIKWLuaState* GetGameLuaState() const override { return state; }
    Uint32 GetCurrentTutorialID() const override { return tutorial; }
    bool GetMyPellFolder(cIKWString& out) override
    {
        // The string is set in either case, but an empty folder counts as failure.
        out.FromChar(pellFolder.c_str());
        return !pellFolder.empty();
    }
    cIVYRRegion* GetCurrentRegion() const override { return region; }
    cIKWLuaState* state = nullptr;
    std::string pellFolder;
    cIVYRRegion* region = nullptr;
    bool debug = false;
    Uint32 tutorial = 0xFFFFFFFFu;
};

// Records go through a scratch save file: a plain byte stream carries no object references.
class cAdvisorRecords
{
public:
    cAdvisorRecords()
        : mPath((std::filesystem::temp_directory_path() /
                 ("vh_advisor_record_" + std::to_string(getpid()) + ".vyr"))
                    .string())
    {
    }
    ~cAdvisorRecords() { std::remove(mPath.c_str()); }
    cAdvisorRecords(const cAdvisorRecords&) = delete;
    cAdvisorRecords& operator=(const cAdvisorRecords&) = delete;

    template <typename T>
    std::vector<Uint8> Of(T& object)
    {
        // The old file goes first, so that the record returned can only come from this save.
        std::remove(mPath.c_str());
        EXPECT_TRUE(VYRTestSaveRecord(mPath, object));
        return VYRTestFileRecord(mPath);
    }
    template <typename T>
    bool Read(T& object, const std::vector<Uint8>& bytes)
    {
        // Writing the bytes must succeed, but the result of the load is handed back, as tests also
        // pass in damaged records that have to be refused.
        EXPECT_TRUE(VYRTestSetFileRecord(mPath, bytes));
        return VYRTestLoadRecord(mPath, object);
    }
    // The leading version word, in whichever byte order the record has.
    static void SetVersion(std::vector<Uint8>& bytes, Uint16 version)
    {
        // Works for versions from 1 to 255, where exactly one of the two bytes is nonzero: 3 is
        // stored as 03 00 or as 00 03. Setting 4 then gives 04 00 or 00 04. The record needs at
        // least two bytes.
        const bool leastFirst = bytes[0] != 0;
        bytes[leastFirst ? 0 : 1] = static_cast<Uint8>(version & 0xFF);
        bytes[leastFirst ? 1 : 0] = static_cast<Uint8>(version >> 8);
    }

private:
    std::string mPath;
};

class cAdvisorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        messages->Init();
        com.log = &log;
        // Kept so that TearDown can put back whatever COM object was installed before the test.
        mpComBefore = KWGetCOM();
        KWSetCOM(&com);
        app.state = lua.operator->();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
    }
    void TearDown() override
    {
        // The system is let go while the message server, COM object, application and Lua state are
        // all still in place.
        system.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
        KWSetCOM(mpComBefore);
        messages->Shutdown();
        frameWork.RemoveSystemService(messages);
        KWSetFrameWork(nullptr);
    }
    // Runs the chunk in the game state; false on an error.
    bool Run(const std::string& chunk) { return lua->DoString(chunk.c_str()) == 0; }
    // A new advisor system, initialised.
    cVYRAdvisorSystem& MakeSystem(bool init = true)
    {
        // A system from an earlier call is released by the assignment. With init false the test
        // can prepare things first and call Init itself.
        system = new cVYRAdvisorSystem();
        if (init)
            system->Init();
        return *system;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cLuaUniverse lua;
    cAdvisorTestApp app;
    cAdvisorTestCOM com;
    std::vector<std::string> log;
    cKWRefPtr<cVYRAdvisorSystem> system;
    cAdvisorRecords records;
    cIKWCOM* mpComBefore = nullptr;
};
