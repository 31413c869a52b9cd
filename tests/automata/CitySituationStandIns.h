/*
 * Builds a small world around one city situation manager and records what that manager does to it.
 * The fixture installs an application, its services and a city, then initialises the manager,
 * which can reach its collaborators through the city's subsystem lookup. Tests set plain public
 * fields on situations and automata, push time and messages straight into the manager, and read
 * the logs that the other classes keep. Setup order matters: the application comes before the
 * cached services, and the city before the manager's Init. Teardown shuts the manager down first,
 * while everything it may still call is in place.
 */
#pragma once

// A city for the situation manager: four stand-in automata managers, a situations advisor that
// holds test situations, a dispatch manager with a marker manager, a budget that records
// deposits, the application's Lua state and a recorder of the situation messages.

#include "advisors/advice/cVYRAdvice.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "automata/base/cVYRAutomatonBase.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "render/markers/cVYRMarkerManager.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/advisors/CitySituationAdviceDefaults.h"
#include "tests/advisors/DispatchManagerStandIn.h"
#include "tests/city/FakeApp.h"
#include "tests/city/StandIn.h"
#include "tests/script/LuaTestSupport.h"
#include "tests/script/ScriptServices.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Kinds (automata groups) the tests use.
constexpr Uint32 kSituationCarKind = 0x4002;
// SetUp assigns this kind to the watercraft manager, while the other three kinds go to the vehicle
// manager.
constexpr Uint32 kSituationBoatKind = 0x4010;
constexpr Uint32 kSituationTargetKind = 0x4020;
constexpr Uint32 kSituationPoliceKind = 0x4030;

// An automaton placed by hand, self controlled, in the groups given.
class cSituationAutomaton : public cVYRAutomatonBase
{
public:
    cSituationAutomaton() : cVYRAutomatonBase(0, {}) { SetFlag(kVYRAutomatonFlagSelfControl, true); }
    // Writes x and z straight into the base's position and leaves the height in element 1 as it
    // was.
    void Place(Float32 x, Float32 z)
    {
        mPosition[0] = x;
        mPosition[2] = z;
    }
    bool PlaySound(Uint32 id) override
    {
        // Logging the id and reporting success lets a test check which sounds were asked for
        // without a sound system.
        sounds.push_back(id);
        return true;
    }
    // A record given by the test stands in for the script system's.
    const cVYROccupantGroup* GetTemplate() const override
    {
        // A null record falls back to the base lookup. The pointer is not owned, so a test must
        // keep its record alive as long as the automaton may be asked.
        return record ? record : cVYRAutomatonBase::GetTemplate();
    }
    const cVYROccupantGroup* record = nullptr;
    void Dismiss(bool now) override
    {
        // The flag only notes that the call came. The base dismissal still runs, so the automaton
        // really goes through its removal.
        dismissed = true;
        cVYRAutomatonBase::Dismiss(now);
    }
    // The offset runs from this automaton to the chased one: at x 100, z 100 and chasing one at x
    // 130, z 140, it is 30 in x and 40 in z. With nothing chased it returns false and leaves the
    // caller's array untouched.
    bool GetOffsetToOther(Float32 (&offset)[3]) const override
    {
        if (!chasing)
            return false;
        Float32 mine[3];
        GetPosition(mine);
        Float32 theirs[3];
        chasing->GetPosition(theirs);
        for (int i = 0; i < 3; ++i)
            offset[i] = theirs[i] - mine[i];
        return true;
    }
    Uint32 GetCurrentStateId() const override { return state; }
    std::vector<Uint32> sounds;
    bool dismissed = false;
    Uint32 state = 0;
    // Held without a reference, so the chased automaton has to outlive the chase or the test must
    // set this back to null.
    cIVYRAutomaton* chasing = nullptr;
};

// Hands out its automata by group and makes new ones where asked.
class cSituationAutomataManager : public cVYRAutomataManager
{
public:
    // Answers from the declared list, not from the automata present. A manager can therefore claim
    // a group while it has none of that kind, and Add does not extend the list.
    bool HasGroup(Uint32 group) const override
    {
        for (Uint32 g : groups)
            if (g == group)
                return true;
        return false;
    }
    // Adds to whatever the set already holds, so one set can be passed to several managers in
    // turn. Every automaton newly put in gains one reference, which ReleaseAutomatonSet gives
    // back.
    bool GetAutomataInGroup(Uint32 group, std::set<cIVYRAutomaton*>& out) override
    {
        // The insert stands last in the condition so that an automaton being removed never enters
        // the set. Its result guards the AddRef: a car already in the set from an earlier call is
        // not counted twice, which matches the single Release it gets later.
        for (const auto& automaton : automata)
            if (automaton->IsInGroup(group) && !automaton->IsRemoving() &&
                out.insert(automaton.get()).second)
                automaton->AddRef();
        return true;
    }
    // Works on any set filled by these managers, since the release goes to the automaton itself.
    // Clearing the set afterwards keeps a second call from releasing again.
    void ReleaseAutomatonSet(std::set<cIVYRAutomaton*>& set) override
    {
        for (cIVYRAutomaton* automaton : set)
            automaton->Release();
        set.clear();
    }
    cIVYRAutomaton* CreateAndAddAutomaton(Uint32 group, const Float32 (&position)[3], Uint32,
                                          const cKWPersistResourceKey&, cIKWMessageTarget*,
                                          Uint8, const Float32*) override
    {
        // Creation is refused unless the test turns it on, so the manager's handling of a null
        // result is what runs by default. When it succeeds, the height is ignored and the pointer
        // carries no extra reference: the automata list owns the object.
        if (!creates)
            return nullptr;
        cSituationAutomaton& made = Add(group, position[0], position[2]);
        return &made;
    }
    // Suspend and resume share one signed counter. Zero means the calls were balanced, and a
    // resume without a suspend shows up as -1.
    void SuspendUpdates() override { ++suspended; }
    void ResumeUpdates() override { --suspended; }
    bool SendAutomataAfter(Uint32 group, cIVYRAutomaton* chased, Float32 radius) override
    {
        // The request is only noted and nothing is sent. Returning true tells the caller that a
        // pursuit is under way.
        sent.push_back({group, chased, radius});
        return true;
    }
    // The list stores counted pointers to heap objects, so a reference returned here stays good
    // when later calls make the vector grow.
    cSituationAutomaton& Add(Uint32 group, Float32 x, Float32 z)
    {
        automata.emplace_back(new cSituationAutomaton());
        automata.back()->AddToGroup(group);
        automata.back()->Place(x, z);
        return *automata.back();
    }
    // The field order is relied on by the braced push in SendAutomataAfter.
    struct sSent
    {
        Uint32 group;
        cIVYRAutomaton* chased;
        Float32 radius;
    };
    std::vector<Uint32> groups;
    std::vector<cKWRefPtr<cSituationAutomaton>> automata;
    std::vector<sSent> sent;
    int suspended = 0;
    bool creates = false;
};

// A situation as the city-situations advisor would hold it; its script table is a registry
// reference of the test's Lua state.
class cTestSituation final : public cVYRAdvice, public cCitySituationAdviceDefaults
{
public:
    // The situation interface is answered here because cVYRAdvice is not the base that provides
    // it. The static_cast matters: with two bases the interface may sit at another address than
    // the object, and storing plain this in a void pointer would lose that adjustment. Success
    // adds a reference, which the caller must release.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRCitySituationAdviceIID)
            return cVYRAdvice::QueryInterface(iid, out);
        *out = static_cast<cIVYRCitySituationAdvice*>(this);
        AddRef();
        return true;
    }
    // AddRef and Release both go to cVYRAdvice, so references taken through either base end up in
    // one count.
    Uint32 AddRef() override { return cVYRAdvice::AddRef(); }
    Uint32 Release() override { return cVYRAdvice::Release(); }
    Sint32 GetPriority() override { return priority; }
    Uint32 GetGUID() override { return id; }
    cIKWString* GetTitle() override { return &title; }
    cIKWString* GetMessage() override { return &message; }

    cIVYRAdvice* GetAdvice() const override
    {
        // Drops the const because the interface returns a mutable advice from a const method. No
        // reference is added.
        return const_cast<cIVYRAdvice*>(static_cast<const cIVYRAdvice*>(this));
    }
    Sint32 GetCondition() const override { return condition; }
    Float32 GetTimeLimit() const override { return timeLimit; }
    Float32 GetSuccessDistance() const override { return successDistance; }
    Float32 GetMinTargetDistance() const override { return minTargetDistance; }
    Float32 GetMaxTargetDistance() const override { return maxTargetDistance; }
    Float32 GetSuccessTimeout() const override { return successTimeout; }
    Float32 GetDelayAfterDisabled() const override { return delayAfterDisabled; }
    const std::vector<Uint32>& GetAutomataList() const override { return sources; }
    const std::vector<Uint32>& GetTargetList() const override { return targets; }
    Uint32 GetMissionFlags() const override { return flags; }
    const std::vector<Uint32>& GetTargetSequence() const override { return sequence; }
    const std::vector<Uint32>& GetEvadeList() const override { return evade; }
    Float32 GetEvadeDistance() const override { return evadeDistance; }
    Float32 GetEvadeTimeout() const override { return evadeTimeout; }
    const cIKWString& GetSuccessText() const override { return successText; }
    const cIKWString& GetFailureText() const override { return failureText; }
    // The same empty text comes back whatever number is asked for. Like the other text getters it
    // returns a reference to a member, valid only as long as the situation lives.
    const cIKWString& GetProgressText(Uint16) const override { return none; }
    Sint32 GetMissionTableRef() const override { return table; }
    Sint32 GetRewardGUID() const override { return 0; }
    const cIKWString& GetRewardProgressText() const override { return none; }
    const cIKWString& GetRewardUnlockedText() const override { return none; }
    Sint32 GetCoverageType() const override { return coverageType; }
    const tCoverageRect& GetCoverageRect() const override { return coverageRect; }
    const std::vector<sVYRCoverageCell>& GetCoverageCells() const override
    {
        return coverageCells;
    }
    Sint32 GetCoverageSuccessCount() const override { return coverageSuccessCount; }
    Sint32 GetCoverageCellsMin() const override { return coverageCellsMin; }
    Sint32 GetCoverageCellsMax() const override { return coverageCellsMax; }
    bool GetSuccessAura(Float32& radius, Float32& magnitude) const override
    {
        // Success and failure effects share the helper below, so both follow the same rule for
        // when there is an effect.
        return Aura(auraRadius, auraMagnitude, radius, magnitude);
    }
    // The amount is written even when the answer is false. Any value other than zero counts, so
    // -500 is reported as money too.
    bool GetSuccessMoney(Sint64& out) const override
    {
        out = successMoney;
        return out != 0;
    }
    bool GetFailureAura(Float32& radius, Float32& magnitude) const override
    {
        return Aura(failureAuraRadius, failureAuraMagnitude, radius, magnitude);
    }
    // Only the radius decides whether there is an effect: radius 0 with magnitude 20 gives false,
    // radius 5 with magnitude -20 gives true. Both outputs are written in either case.
    static bool Aura(Float32 r, Float32 m, Float32& radius, Float32& magnitude)
    {
        radius = r;
        magnitude = m;
        return r > 0.0f;
    }
    bool GetFailureMoney(Sint64& out) const override
    {
        out = failureMoney;
        return out != 0;
    }
    Float32 GetActiveRadius() const override { return activeRadius; }
    // An automaton is listed when its occupant is in at least one of the source kinds. A null
    // automaton, one without an occupant, or an empty source list gives false.
    bool IsListedAutomaton(cIVYRAutomaton* automaton) const override
    {
        cIVYROccupant* occupant = automaton ? automaton->GetOccupant() : nullptr;
        for (Uint32 kind : sources)
            if (occupant && occupant->IsInGroup(kind))
                return true;
        return false;
    }
    // True as soon as the two lists share one kind; if either is empty the answer is false.
    bool HasListedGroup(const std::vector<Uint32>& kinds) const override
    {
        for (Uint32 kind : kinds)
            for (Uint32 source : sources)
                if (kind == source)
                    return true;
        return false;
    }
    // Counts the calls and reads nothing, so the values a test has set on the situation are not
    // overwritten from a script table.
    void ReadMissionTable() override { ++prepared; }

    Uint32 id = 0;
    Sint32 priority = 50;
    Sint32 condition = 1;
    Float32 timeLimit = 0.0f;
    // A car at x 100, z 100 and a target at x 105, z 100 are 5 apart, inside this default.
    Float32 successDistance = 10.0f;
    Float32 minTargetDistance = 0.0f;
    // Corners of the fixture's 1024 by 1024 city can be further apart than this: from x 100, z 100
    // to x 900, z 900 it is about 1131.
    Float32 maxTargetDistance = 1000.0f;
    Float32 successTimeout = 0.0f;
    Float32 delayAfterDisabled = 0.0f;
    Float32 evadeDistance = 0.0f;
    Float32 evadeTimeout = 0.0f;
    Float32 activeRadius = 0.0f;
    Float32 auraRadius = 0.0f;
    Float32 auraMagnitude = 0.0f;
    Float32 failureAuraRadius = 0.0f;
    Float32 failureAuraMagnitude = 0.0f;
    Sint64 successMoney = 0;
    Sint64 failureMoney = 0;
    Uint32 flags = 0;
    // The default source and target kinds are those that the fixture's Car and Target helpers
    // create, so a plain situation already fits them.
    std::vector<Uint32> sources{kSituationCarKind};
    std::vector<Uint32> targets{kSituationTargetKind};
    std::vector<Uint32> sequence;
    std::vector<Uint32> evade;
    Sint32 coverageType = 0;
    Sint16 coverageRect[4] = {};
    std::vector<sVYRCoverageCell> coverageCells;
    Sint32 coverageSuccessCount = 0;
    Sint32 coverageCellsMin = 0;
    Sint32 coverageCellsMax = 0;
    // A test that needs script functions stores the registry reference of its own table here. The
    // default is negative, which luaL_ref does not return for a table.
    Sint32 table = -2;
    int prepared = 0;
    // The four texts differ, so a test that sees one of them can tell which getter it came from.
    cPXString title{"Title"};
    cPXString message{"Message"};
    cPXString successText{"Well done"};
    cPXString failureText{"Too bad"};
    cPXString none;
};

// The city-situations advisor: its shown advice is the situations given.
class cSituationAdvisor final : public cAdvisorDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is constant because the advisor is a plain member of cSituationAdvisors. Its
    // lifetime is that of the owner, and a Release must not delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetAdvisorID() override { return kVYRCitySituationsAdvisorID; }
    // Hands out the live map, the same one the fixture's Situation helper fills and RemoveAdvice
    // shrinks, so a change shows at once to whoever asks next.
    cVYRActiveAdviceMap& GetActiveAdvice() override { return shown; }
    const cVYRActiveAdviceMap& GetActiveAdvice() const override { return shown; }
    // Returns the first entry with this GUID, without adding a reference, or null. Tests should
    // give situations distinct ids, since with duplicates the map's order decides which one is
    // found.
    cIVYRAdvice* FindAdviceByGUID(Uint32 guid) override
    {
        for (const auto& entry : shown)
            if (entry.first->GetGUID() == guid)
                return entry.first.get();
        return nullptr;
    }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32, cIVYRAdviceSubject*) override { return true; }
    bool RemoveAdvice(cIVYRAdvice* advice) override
    {
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (it->first.get() == advice)
            {
                // Erasing drops the map's hold on the advice, and its GUID is read afterwards, so
                // the advice must be held elsewhere too; the fixture's made list does that.
                // Returning right away also means the erased iterator is not advanced.
                shown.erase(it);
                removed.push_back(advice->GetGUID());
                return true;
            }
        return false;
    }
    cVYRActiveAdviceMap shown;
    std::vector<Uint32> removed;
};

// An advisor system that knows a single advisor. Its other methods give fixed answers and keep no
// record.
class cSituationAdvisors final : public cStandIn<cIVYRAdvisorSystem>
{
public:
    cIVYRAdvisor* GetAdvisor(Sint32 id) override
    {
        // The id arrives signed while the constant is compared as unsigned elsewhere, hence the
        // cast. Any other id yields null.
        return id == static_cast<Sint32>(kVYRCitySituationsAdvisorID) ? &advisor : nullptr;
    }
    bool AddAdvisor(cIVYRAdvisor*) override { return true; }
    bool RemoveAdvisor(Sint32) override { return false; }
    // The map stays empty although GetAdvisor finds an advisor, so code that walks all the
    // advisors meets none.
    const cVYRAdvisorMap& GetAdvisors() override { return mNone; }
    cPXRandom* GetRandom() override { return nullptr; }
    // Null here: the tests' Lua state is reached through the application instead.
    cIKWLuaState* GetLuaState() override { return nullptr; }
    bool RunAdviceLinkScript(const cIKWString&) override { return false; }
    bool SetGameObject(const char*, cIKWUnknown*) override { return true; }
    bool SetGameNumber(const char*, double) override { return true; }
    bool SetGameNumberWithSubject(const char*, double, cIVYRAdviceSubject*) override
    {
        return true;
    }
    bool FireAdviceEvent(Uint32, cIVYRAdviceSubject*) override { return true; }
    bool RegisterEventAdvisor(Uint32, cIVYRAdvisor*) override { return true; }
    bool UnregisterEventAdvisor(Uint32, cIVYRAdvisor*) override { return false; }
    void PushContextAdvice(cIVYRAdvice*) override {}
    cIVYRAdvice* PopContextAdvice() override { return nullptr; }
    cIVYRAdvice* GetContextAdvice() override { return nullptr; }
    Uint32 GetPopupPriority() override { return 0; }
    Sint32 GetLuaTag(Uint32) override { return 0; }
    cVYRAdvisorPanel* GetAdvisorPanel() override { return nullptr; }
    void CreateAdvisorPanel() override {}
    void ShowAdvisorPanel() override {}
    void HideAdvisorPanel() override {}
    bool IsAdvisorPanelShown() override { return false; }
    void DestroyAdvisorPanel() override {}
    // Public so that tests and the fixture can fill its shown situations and read which were
    // removed.
    cSituationAdvisor advisor;

private:
    cVYRAdvisorMap mNone;
};

class cSituationDispatch final : public cDispatchManagerStandIn
{
public:
    cVYRMarkerManager* GetMarkerManager() override { return markers.get(); }
    // A real marker manager, so markers put up by the code under test exist and can be inspected.
    cKWRefPtr<cVYRMarkerManager> markers{new cVYRMarkerManager()};
};

// Logs each signed amount in order of arrival and does not pass it on to the base, so a deposit
// never changes a balance.
class cSituationBudget final : public cTestBudgetSimulator
{
public:
    bool AddFunds(Sint64 amount) override
    {
        deposits.push_back(amount);
        return true;
    }
    std::vector<Sint64> deposits;
};

// Records the transient effects: x, z, radius, strength.
class cSituationAura final : public cStandIn<cIVYRAuraSimulator>
{
public:
    Sint8 GetAuraAtCell(Sint32, Sint32) override { return 0; }
    // Effects given by kind leave no entry; only the explicit form below is logged.
    void AddTransientEffectOfKind(Float32, Float32, Uint32) override {}
    void AddTransientEffect(Float32 x, Float32 z, Float32 radius, Float32 strength) override
    {
        // One entry of four numbers for each call: an effect at x 100, z 100 with radius 5 and
        // strength 20 is kept as 100, 100, 5, 20.
        effects.push_back({x, z, radius, strength});
    }
    Sint8 GetCityAura() override { return 0; }
    Sint8 GetHighestAura(Sint32*, Sint32*) override { return 0; }
    Sint8 GetLowestAura(Sint32*, Sint32*) override { return 0; }
    void EndStrike(Uint32) override {}
    cIVYRZurGridSint8* GetAuraGrid() override { return nullptr; }
    cIVYRZurGridSint8* GetTransientGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetParkEffectGrid() override { return nullptr; }
    cIVYRZurGridSint16* GetServiceEffectGrid() override { return nullptr; }
    std::vector<std::vector<Float32>> effects;
};

class cSituationCity final : public cVYRCity
{
public:
    // Looks up collaborators for code that asks the current city. Members held by value need a
    // const_cast because the method is const, while the counted and plain pointers already give
    // mutable objects. A subsystem with no case here comes back null, as if the city lacked it.
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        switch (which)
        {
            case kVYRSubsystemVehicleManager:
                return vehicles.get();
            case kVYRSubsystemCitySituationManager:
                return situations;
            case kVYRSubsystemAircraftManager:
                return aircraft.get();
            case kVYRSubsystemPedestrianManager:
                return pedestrians.get();
            case kVYRSubsystemWatercraftManager:
                return boats.get();
            case kVYRSubsystemAdvisorSystem:
                return const_cast<cSituationAdvisors*>(&advisors);
            case kVYRSubsystemDispatchManager:
                return const_cast<cSituationDispatch*>(&dispatch);
            case kVYRSubsystemBudgetSimulator:
                return const_cast<cSituationBudget*>(&budget);
            case kVYRSubsystemAuraSimulator:
                return const_cast<cSituationAura*>(&aura);
            case kVYRSubsystemOccupantManager:
                return occupants;
            case kVYRSubsystemAutomataScriptSystem:
                return scripts;
            case kVYRSubsystemEffectsManager:
                return effects;
            case kVYRSubsystemLotManager:
                return lots;
            case kVYRSubsystemZoneManager:
                return zones;
            case kVYRSubsystemTrafficSimulator:
                return traffic;
            default:
                return nullptr;
        }
    }
    cKWRefPtr<cSituationAutomataManager> vehicles{new cSituationAutomataManager()};
    // The manager under test, once a test makes it the city's.
    cIVYRCitySubsystem* situations = nullptr;
    cKWRefPtr<cSituationAutomataManager> aircraft{new cSituationAutomataManager()};
    cKWRefPtr<cSituationAutomataManager> pedestrians{new cSituationAutomataManager()};
    cKWRefPtr<cSituationAutomataManager> boats{new cSituationAutomataManager()};
    cSituationAdvisors advisors;
    cSituationDispatch dispatch;
    cSituationBudget budget;
    cSituationAura aura;
    // These stay null until a test plugs in its own object. The city does not own them, so the
    // test must keep such an object alive until the fixture is done with the city.
    cIVYRCitySubsystem* occupants = nullptr;
    cIVYRCitySubsystem* scripts = nullptr;
    cIVYRCitySubsystem* effects = nullptr;
    cIVYRCitySubsystem* lots = nullptr;
    cIVYRCitySubsystem* zones = nullptr;
    cIVYRCitySubsystem* traffic = nullptr;
};

// An application whose developer flag is on unless a test clears it, and which counts requests to
// save preferences without writing anything.
class cSituationApp final : public cFakeApp
{
public:
    bool GetDeveloperFlag() const override { return cheats; }
    cIKWLuaState* GetGameLuaState() const override { return state; }
    bool SavePreferences() override
    {
        ++profileSaves;
        return true;
    }
    cIKWLuaState* state = nullptr;
    bool cheats = true;
    Uint32 profileSaves = 0;
};

// One message the manager sent or posted: its type, data word 1 and object 2.
struct sSituationMessage
{
    Uint32 type;
    Uint32 data1;
    // Kept without a reference after the message is gone, so compare the address, and follow it
    // only if the test itself still holds the object.
    cIKWUnknown* object;
};

class cSituationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Lua state is in place before the application is installed, so nobody can fetch a
        // null state from it.
        app.state = lua.operator->();
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        // Filled only once the application is installed, and cleared in TearDown before the
        // application is withdrawn, so the cache does not outlast what it was filled from.
        CacheAppServices();
        city->SetCitySize(1024.0f, 1024.0f);
        SetVYRCity(city);
        // HasGroup answers from these lists. Aircraft and pedestrians start with none, so a test
        // that uses them has to declare their groups itself.
        city->vehicles->groups = {kSituationCarKind, kSituationTargetKind, kSituationPoliceKind};
        city->boats->groups = {kSituationBoatKind};
        // Only these five types reach the recorder; Count gives 0 for any other, whether or not it
        // was sent.
        for (Uint32 type : {kVYRMessageCitySituationActivationChange,
                            kVYRMessageCitySituationProgressChange, kVYRMessageShowSituationPopup,
                            kVYRMessageCitySituationDismissed, kVYRMessageActivateCitySituation})
            services.messages->AddTarget(recorder, type);
        recorder->onMessage = [this](cIKWMessage* message)
        {
            seen.push_back({message->GetType(), message->GetData1(), message->GetObject2()});
        };
        // Comes last, so that Init finds the city, the declared groups and the message recorder
        // ready.
        manager->Init();
    }
    void TearDown() override
    {
        // The manager is shut down and released while the city and the services are still
        // installed.
        manager->Shutdown();
        manager.Reset();
        // Drive mode is ended through a static call, independent of any manager object, so it
        // could otherwise carry over into the next test.
        cVYRAutomataManager::StopDriveMode();
        // Automata are shut down while the city is still the current one; their lists only release
        // them later, when the city itself goes.
        for (const auto& m : {city->vehicles, city->aircraft, city->pedestrians, city->boats})
            for (const auto& automaton : m->automata)
                automaton->Shutdown();
        ClearVYRCity(city);
        VYRClearServiceCache();
        KWSetApplication(nullptr);
    }

    // A situation the advisor holds.
    cTestSituation& Situation(Uint32 id, Sint32 priority = 50)
    {
        // The made list holds its own reference, so the returned situation stays valid after the
        // advisor drops it and after more situations are added.
        made.emplace_back(new cTestSituation());
        made.back()->id = id;
        made.back()->priority = priority;
        city->advisors.advisor.shown.emplace(made.back().get(), 0);
        return *made.back();
    }
    cSituationAutomaton& Car(Float32 x = 100.0f, Float32 z = 100.0f)
    {
        return city->vehicles->Add(kSituationCarKind, x, z);
    }
    // Targets come from the vehicle manager as well, so they are found there and not among
    // pedestrians or boats.
    cSituationAutomaton& Target(Float32 x, Float32 z)
    {
        return city->vehicles->Add(kSituationTargetKind, x, z);
    }
    void Tick(Float32 ms)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageAnimationTick));
        Uint32 bits = 0;
        // The message word is an integer, so the float's bits are copied unchanged: 16.0 travels
        // as 0x41800000. A plain conversion would store the number 16 and lose any fraction.
        std::memcpy(&bits, &ms, sizeof bits);
        message->SetData3(bits);
        // Goes straight to the manager, so the tick is handled before Tick returns and no other
        // target sees it.
        manager->DoMessage(message);
    }
    // Posted messages wait in the server's queue until this runs, so call it before counting them.
    void Deliver() { services.messages->ProcessQueue(1000); }
    // Posts the message to the manager alone, with word 1 and object 2.
    bool Send(Uint32 type, cIKWUnknown* object = nullptr, Uint32 data1 = 0)
    {
        // Returns the manager's own result, and the handling is complete by then. Without an
        // object, object 2 is left as the new message has it.
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        if (object)
            message->SetObject2(object);
        message->SetData1(data1);
        return manager->DoMessage(message);
    }
    size_t Count(Uint32 type) const
    {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& m : seen)
            n += m.type == type;
        return n;
    }
    // Selects the situation on the car, shows its briefing and accepts it, past the countdown.
    void Start(cTestSituation& situation, cSituationAutomaton& car)
    {
        // A failed ASSERT leaves this helper only, not the test that called it, so the test body
        // goes on unless it checks for a fatal failure. The macro also requires the helper to
        // return void.
        ASSERT_TRUE(manager->SelectSituation(&situation, &car, true));
        // Queued messages from the selection are delivered before the mission is accepted.
        Deliver();
        manager->StartMission();
        // Two separate ticks, 16 and then 4000, bring the manager 4016 milliseconds in all.
        Tick(16.0f);
        Tick(4000.0f);
    }

    // Members are destroyed in reverse order, so the manager goes first and the services last. The
    // Lua universe also outlives the application that points to it.
    cScriptServices services;
    cLuaUniverse lua;
    cSituationApp app;
    cKWRefPtr<cSituationCity> city{new cSituationCity()};
    cKWRefPtr<cTestTarget> recorder{new cTestTarget("situations")};
    std::vector<sSituationMessage> seen;
    std::vector<cKWRefPtr<cTestSituation>> made;
    cKWRefPtr<cVYRCitySituationManager> manager{new cVYRCitySituationManager()};
};
