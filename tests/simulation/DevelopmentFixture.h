/*
 * Sets up one city per test in which the building development simulator runs against answers the
 * test controls. SetUp puts the fixture's own objects into the city's subsystem slots and then
 * refreshes the cached pointers. The test writes exemplars, calls Simulator() and sends lot
 * messages, then reads what the recording classes kept. Advice subjects come from the class
 * factory, so queued events hold objects whose fields can be inspected. The building catalogue and
 * the cached pointers are shared by the whole program, so TearDown has to put them back before the
 * fixture's members go.
 */
#pragma once

// A test city for the building development simulator and its growth developers: exemplars the
// test writes, an occupant manager, stand-ins of the power, land value, traffic, demand and
// advisor systems, a cheat-code manager that records, and a factory that makes advice subjects.

#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/LandValueSimulatorDefaults.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/ServicesFixture.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Powered at the cells of the set.
class cTestPower : public cPowerStandIn
{
public:
    // A cell missing from the set is dark, so the whole city starts without power until a test
    // inserts pairs such as {3, 4}. Both overloads read the same set and cannot disagree.
    bool IsPoweredAt(Sint32 x, Sint32 z) override { return powered.count({x, z}) > 0; }
    bool IsPoweredAt(Sint32 x, Sint32 z) const override { return powered.count({x, z}) > 0; }
    std::set<std::pair<Sint32, Sint32>> powered;
};

// Gives the same answer for every cell, since the coordinates are ignored. A test changes the two
// fields at any time, and the next question sees the new value.
class cTestLandValue : public cStandIn<cLandValueSimulatorDefaults>
{
public:
    Sint32 GetLandValueLevel(Sint32, Sint32) const override { return wealth; }
    Uint8 GetLandValue(Sint32, Sint32) const override { return value; }
    Sint32 wealth = 1;
    Uint8 value = 0;
};

// Keeps what it is told; codes and targets in the order they came.
class cTestCheatCodes : public cCheatCodeManagerStandIn
{
public:
    // The object is a plain member of the fixture, so the reference counts are constants and
    // releasing it deletes nothing.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 code, const cIKWString& word) override
    {
        // The text is the action, the word and the code in decimal: word "abc" with code 0x10
        // gives "register abc 16". Tests compare these strings exactly, spaces included.
        calls.push_back("register " + std::string(word.ToChar()) + " " + std::to_string(code));
        // A code registered twice leaves two entries in calls but one in codes, so calls shows
        // repeats and codes shows what is registered now.
        codes.insert(code);
        return true;
    }
    bool UnregisterCheatCode(Uint32 code) override
    {
        calls.push_back("unregister " + std::to_string(code));
        // Erasing a code that was not registered changes nothing and still returns true; only
        // calls tells that it was asked.
        codes.erase(code);
        return true;
    }
    bool AddNotificationTarget(cIKWMessageTarget*, Uint32 code) override
    {
        // The target itself is not kept, only the code it asked for, so a test cannot tell two
        // targets of one code apart.
        calls.push_back("target " + std::to_string(code));
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget*, Uint32 code) override
    {
        calls.push_back("untarget " + std::to_string(code));
        return true;
    }
    std::vector<std::string> calls;
    std::set<Uint32> codes;
};

// Unlike the recorders around it, this one lives on the heap and counts its references. It starts
// at zero, so its maker must hold it in a reference pointer before passing it on.
class cTestAdviceSubject : public cIVYRAdviceSubject
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Only its own interface and the unknown one are answered. For another id the out pointer
        // is left as it was and no reference is added.
        if (iid != kVYRAdviceSubjectIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIVYRAdviceSubject*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override
    {
        // With two references this returns 1; with one it deletes the object and returns 0. No
        // member may be touched after the delete, so the zero is a literal.
        if (refs > 1)
            return --refs;
        delete this;
        return 0;
    }
    void SetLocation(Float32 locationX, Float32 locationZ) override
    {
        x = locationX;
        z = locationZ;
    }
    bool SetObject(cIKWUnknown* value) override
    {
        // Held by a reference pointer, so the object is let go together with the subject.
        object = value;
        return true;
    }
    Uint32 SetValue1(Uint32 value) override { return value1 = value; }
    Float32 GetLocationX() const override { return x; }
    Float32 GetLocationZ() const override { return z; }
    // True even before SetLocation, when both coordinates are still 0, so a test that cares about
    // the place has to compare x and z.
    bool HasLocation() const override { return true; }
    cIKWUnknown* GetObject() const override { return object.get(); }
    Uint32 GetValue1() const override { return value1; }
    Uint32 GetValue2() const override { return 0; }
    // The value is handed back but not stored: GetValue2 goes on answering 0.
    Uint32 SetValue2(Uint32 value) override { return value; }
    bool Clone(cIVYRAdviceSubject**) override { return false; }
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    cKWRefPtr<cIKWUnknown> object;
    Uint32 value1 = 0;
    Uint32 refs = 0;
};

// Keeps the events queued on it.
class cTestAdvisor : public cAdvisorDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    // Must equal the id cTestAdvisors::GetAdvisor looks for, or the advisor says one id and is
    // found under another.
    Uint32 GetAdvisorID() override { return 0x17; }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32 id, cIVYRAdviceSubject* subject) override
    {
        // The reference pointer keeps the subject alive after the sender lets go, so a test can
        // read its location and values later.
        events.emplace_back(id, cKWRefPtr<cIVYRAdviceSubject>(subject));
        return true;
    }
    std::vector<std::pair<Uint32, cKWRefPtr<cIVYRAdviceSubject>>> events;
};

// Knows advisor 0x17 alone.
class cTestAdvisors : public cStandIn<cIVYRAdvisorSystem>
{
public:
    // Returns the address of a member, which the caller must not delete. Other ids get null, which
    // lets a test take the path of a missing advisor.
    cIVYRAdvisor* GetAdvisor(Sint32 id) override { return id == 0x17 ? &advisor : nullptr; }
    bool AddAdvisor(cIVYRAdvisor*) override { return true; }
    bool RemoveAdvisor(Sint32) override { return false; }
    // The map stays empty although GetAdvisor finds one, so code that walks the map meets no
    // advisor.
    const cVYRAdvisorMap& GetAdvisors() override { return none; }
    cPXRandom* GetRandom() override { return nullptr; }
    cIKWLuaState* GetLuaState() override { return nullptr; }
    bool RunAdviceLinkScript(const cIKWString&) override { return false; }
    bool SetGameObject(const char*, cIKWUnknown*) override { return true; }
    bool SetGameNumber(const char*, double) override { return true; }
    bool SetGameNumberWithSubject(const char*, double, cIVYRAdviceSubject*) override
    {
        return true;
    }
    bool FireAdviceEvent(Uint32 id, cIVYRAdviceSubject*) override
    {
        // Events fired on the system end up here by id alone, without their subject; those queued
        // on the advisor go to its events list with the subject.
        fired.push_back(id);
        return true;
    }
    bool RegisterEventAdvisor(Uint32, cIVYRAdvisor*) override { return true; }
    bool UnregisterEventAdvisor(Uint32, cIVYRAdvisor*) override { return false; }
    void PushContextAdvice(cIVYRAdvice*) override {}
    cIVYRAdvice* PopContextAdvice() override { return nullptr; }
    cIVYRAdvice* GetContextAdvice() override { return nullptr; }
    Uint32 GetPopupPriority() override { return 100; }
    Sint32 GetLuaTag(Uint32) override { return 0; }
    cVYRAdvisorPanel* GetAdvisorPanel() override { return nullptr; }
    void CreateAdvisorPanel() override {}
    void ShowAdvisorPanel() override {}
    void HideAdvisorPanel() override {}
    bool IsAdvisorPanelShown() override { return false; }
    void DestroyAdvisorPanel() override {}
    cTestAdvisor advisor;
    cVYRAdvisorMap none;
    std::vector<Uint32> fired;
};

// The game's classes, and advice subjects of the test.
class cDevelopmentCOM : public cDirectorCOM
{
public:
    using cDirectorCOM::cDirectorCOM;
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Other classes fall through to the base, so the simulator still gets its real
        // collaborators.
        if (classId != kVYRAdviceSubjectCID)
            return cDirectorCOM::GetClassObject(classId, iid, out);
        // The local pointer brings the count to 1 and QueryInterface to 2; leaving the function
        // takes it back to 1, the caller's own. If the interface is refused, the local reference
        // was the only one and the subject is deleted.
        cKWRefPtr<cTestAdviceSubject> subject(new cTestAdviceSubject());
        return subject->QueryInterface(iid, out);
    }
};

// A text property of an exemplar: the id, the type and the values between the braces; count
// 0 for a single value.
inline std::string ExemplarLine(Uint32 id, const char* type, Uint32 count,
                                const std::string& values)
{
    // The buffer takes only the part before the values, which are appended as a string and may
    // have any length. ExemplarLine(0x10, "Uint32", 0, "2") gives 0x00000010:{"p"}=Uint32:0:{2}. A
    // longer type name than the buffer holds would be cut off by snprintf.
    char head[64];
    std::snprintf(head, sizeof head, "0x%08x:{\"p\"}=%s:%u:{", id, type, count);
    return head + values + "}";
}

// The city's occupant manager, which a test can have refuse construction sites.
class cSiteRefusingOccupants : public cVYROccupantManager
{
public:
    bool InsertOccupant(cIVYROccupant* occupant, Uint32 data) override
    {
        // The refusal comes before the base is called, so the manager keeps no trace of the site.
        // A null occupant and other types go on to the base unchanged.
        if (refuseSites && occupant && occupant->GetOccupantType() == kVYROccupantTypeConstruction)
            return false;
        return cVYROccupantManager::InsertOccupant(occupant, data);
    }
    bool refuseSites = false;
};

// Derive from this to test development code. Exemplars are put through PutExemplar or PutBuilding,
// and Simulator() is called when the city is ready; a test that never calls it runs without a
// simulator.
class cDevelopmentTest : public cSimulatorFrameTest
{
protected:
    void SetUp() override
    {
        // Comes first because the city and framework used below belong to the base fixture.
        cSimulatorFrameTest::SetUp();
        KWSetCOM(&com);
        services = std::make_unique<cExemplarServices>(frameWork);
        // The catalogue outlives a single test, so records left by an earlier one would otherwise
        // be found here.
        cVYRBuildingCatalogue::Get().Clear();
        sites = new cSiteRefusingOccupants();
        occupants = sites;
        // The city is 64 cells of 16 units, 1024 on a side, and the size is given before Init.
        occupants->SetSize(64 * 16.0f, 64 * 16.0f);
        occupants->Init();
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        s[kVYRSubsystemPowerSimulator] = &power;
        s[kVYRSubsystemLandValueSimulator] = &landValue;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemDemandSimulator] = &demands;
        s[kVYRSubsystemAdvisorSystem] = &advisors;
        // Runs after the slots are filled, so that the cached pointers are those of this test's
        // objects.
        CacheCitySubsystems();
        VYRSetCachedCheatCodeManager(&cheats);
    }
    void TearDown() override
    {
        // The simulator is shut down and released first, while the occupants, catalogue and cheat
        // codes it works with still exist.
        if (simulator)
            simulator->Shutdown();
        simulator.Reset();
        // The cheat manager is a member of the fixture; a pointer left in the cache would dangle
        // once the test object is destroyed.
        VYRSetCachedCheatCodeManager(nullptr);
        cVYRBuildingCatalogue::Get().Clear();
        // Clear keeps the tried sites, so they are emptied separately or they would carry over
        // into the next test.
        cVYRBuildingCatalogue::Get().GetTriedSites().clear();
        occupants->Shutdown();
        occupants.Reset();
        services.reset();
        // The factory of this fixture dies with it, so the base's one is made current again before
        // the base tears down.
        KWSetCOM(&director);
        cSimulatorFrameTest::TearDown();
    }
    // An exemplar of the lines, in the resource manager's segment.
    void PutExemplar(const cKWPersistResourceKey& key, const std::vector<std::string>& lines)
    {
        // The count in the header is taken from the list, so it agrees with the lines that follow:
        // four lines give PropCount=4.
        std::string text =
            "EQZT1###\r\nParentCohort=Key:{0,0,0}\r\nPropCount=" + std::to_string(lines.size()) +
            "\r\n";
        for (const std::string& line : lines)
            text += line + "\r\n";
        services->segment->Put(key, TextBytes(text));
    }
    // A building exemplar of the id: its name, purpose, wealth and more lines.
    void PutBuilding(Uint32 id, Uint32 purpose, Uint32 wealth, std::vector<std::string> more = {})
    {
        // The list is a copy, so the caller's own is unchanged. The caller's lines come first and
        // these four after them, which makes the count four more than was passed.
        more.push_back(ExemplarLine(0x10, "Uint32", 0, "2"));
        // The name is made from the decimal id: building 0x100 is called "b256".
        more.push_back(ExemplarLine(0x20, "String", 0, "\"b" + std::to_string(id) + "\""));
        more.push_back(ExemplarLine(0x27812833, "Uint8", 0, std::to_string(purpose)));
        more.push_back(ExemplarLine(0x27812832, "Uint8", 0, std::to_string(wealth)));
        // The id is the last part of the key, so a second building of the same id is written under
        // the same key.
        PutExemplar({kKWExemplarType, 0x1111, id}, more);
    }
    // The simulator of the city, initialised.
    cVYRBuildingDevelopmentSimulator& Simulator()
    {
        // Created on the first call only. The slot and cache are filled before Init, so the city
        // already knows its simulator when that runs.
        if (!simulator)
        {
            simulator = new cVYRBuildingDevelopmentSimulator();
            testCity->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] =
                static_cast<cIVYRBuildingDevelopmentSimulator*>(simulator.get());
            CacheCitySubsystems();
        }
        // Runs on each call, not just the first. Keep the returned reference when a second Init is
        // not wanted.
        simulator->Init();
        return *simulator;
    }
    // A lot-state message for the lot: states old and new, the wealth in data word 4.
    static bool DeliverStateChange(cIKWMessageTarget& target, cIVYRLot* lot, Uint8 before,
                                   Uint8 after, Uint32 wealth)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageStateChanged));
        message->SetObject(2, lot);
        message->SetData(1, before);
        message->SetData(2, after);
        // The building type is read from the lot at this moment, so the lot must not be null and
        // should already have the building the message is about.
        message->SetData(3, lot->GetBuildingTypeId(false));
        message->SetData(4, wealth);
        // Handed straight to the target without the message queue, so its effects are there on
        // return and its answer is the result.
        return target.DoMessage(message);
    }

    cDevelopmentCOM com{log};
    std::unique_ptr<cExemplarServices> services;
    cKWRefPtr<cVYROccupantManager> occupants;
    // The same manager, no reference of its own.
    cSiteRefusingOccupants* sites = nullptr;
    cTestPower power;
    cTestLandValue landValue;
    cTestTraffic traffic;
    cTestDemandSimulator demands;
    cTestAdvisors advisors;
    cTestCheatCodes cheats;
    // Declared last, so it would be destroyed before the objects above if a test ended with it
    // still held.
    cKWRefPtr<cVYRBuildingDevelopmentSimulator> simulator;
};
