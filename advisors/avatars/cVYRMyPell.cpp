/*
 * Runs the life of one resident avatar: its home, job, commutes, life events and saved record, and
 * the facts that advice scripts read about it. A first home found through SetHomeBuilding leaves
 * the empty state, starts the trip dispatch and begins a search for work. The dispatch then
 * reports trips back as notifications, which _OnNotification turns into changes of mState. Day,
 * month and update messages refresh one Lua table, published as the global "mypell", from the
 * city's simulators. Helpers that write fields expect that table on top of the Lua stack, and the
 * same state gates most public calls, so it must be set before work that depends on it.
 */
#include "advisors/avatars/cVYRMyPell.h"

#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/avatars/cVYRMyPellResidenceFilter.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPellAgentSimulator.h"
#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPylonOccupant.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWMessages.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/panels/mypell/VYRMyPellPictures.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cKWImageIO.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegionCellMap.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cVYRLocalizedString.h"
#include "script/VYRLuaExtensionObjects.h"
#include "script/cIKWLuaState.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRFireProtectionSimulator.h"
#include "simulation/cIVYRGrowthDeveloper.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/cIVYRPollutionSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"
#include "terrain/cITRNTerrain.h"
#include "ui/window/KWWin.h"
#include "ui/winmgr/cIKWWinMgr.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr Uint32 kPellTextGroup = 0xea231e96;
// The walkers whose model stands in for a car model of no instance.
constexpr Uint32 kPellDefaultCarGroup = 0x4149;
// The suffix of generation g is the text kPellGenerationTextBase + g, for g up to 10.
constexpr Uint32 kPellGenerationTextBase = 0x6a56248e;
constexpr Uint16 kPellLastSuffixGeneration = 10;
constexpr Uint32 kPellNameBindingFlags = 2;
constexpr Uint32 kPellUnemployedText = 0xaa665d3e;
constexpr Uint32 kPellRetiredText = 0x0a665d4c;
constexpr Uint32 kPellNeighbourJobText = 0x6a662504;
// The advisor system's script types of the objects the avatar hands its scripts.
constexpr Uint32 kPellScriptTypeSubject = 0;
constexpr Uint32 kPellScriptTypeString = 1;
constexpr Uint32 kPellHealthGroupA = 0xea5524eb;
constexpr Uint32 kPellHealthGroupB = 0x6a231eaa;
constexpr Uint32 kPellHealthPoor = 0x0a5fe2df;
constexpr Uint32 kPellHealthFair = 0xaa317340;
constexpr Uint32 kPellHealthGood = 0x6a5fe294;
// The same id as kPellCommandMoveHome: MoveInto asks it as a condition after a trial move, and
// ApplyAdviceCommand takes it as the order to look for another home.
constexpr Uint32 kPellConditionMoveVeto = 0x6a47e79b;
constexpr Uint32 kPellEventHomeless = 0x6a57dd94;
constexpr Uint32 kPellEventMovedIn = 0xca3e87a8;
constexpr Uint32 kPellEventJobTaken = 0xaa3edbb1;
constexpr Uint32 kPellEventApproaching = 0xec107df9;
// Passed when the tick target is added and again when it is removed, so both calls name the same
// registration.
constexpr Uint32 kPellTickPriority = 255;
// Hours of the 24-hour clock between which _StartCommute works out a stay that lasts until the end
// of the working day.
constexpr Uint32 kPellWorkEndHour = 17;
constexpr Uint32 kPellWorkStartHour = 8;
constexpr Sint32 kPellShortStay = 5;
// The pylon's kind after a player's trip: failed to start or to arrive, accepted and under way, or
// reached. A new pylon starts with kind 0.
constexpr Uint32 kPellPylonKindFailed = 1;
constexpr Uint32 kPellPylonKindRedirected = 3;
constexpr Uint32 kPellPylonKindReached = 4;
constexpr Uint32 kPellMinimumAge = 18;
// The highest state Read accepts. A state added after it makes a save fail to load until this
// constant moves along.
constexpr Uint8 kPellLastState = kMyPellStateElsewhere;
constexpr Uint32 kPellEventHomeDestroyed = 0xaa4d2d64;
constexpr Uint32 kPellEventHomeRemoved = 0xaa48f5c1;
constexpr Uint32 kPellEventJobDestroyed = 0xaa4d2d65;
constexpr Uint32 kPellEventJobRemoved = 0xca48f879;
constexpr Uint32 kPellEventJobLost = 0xca4553b7;
constexpr Uint32 kPellCommandMoveHome = 0x6a47e79b;
constexpr Uint32 kPellCommandRetire = 0xaa4934b4;
constexpr Uint32 kPellCommandDie = 0xea4d269c;
constexpr const char* kPellDiedEvent = "my_pell_died";
constexpr Uint32 kPellCommandMoveOut = 0x0a57de1f;
constexpr Uint32 kPellCommandNextGeneration = 0x6a495f7f;
constexpr Uint32 kPellCommandPromote = 0x6a4a5e9e;
constexpr Uint32 kPellCommandQuitJob = 0x6a5e6860;
constexpr Uint32 kPellHighestWealth = 3;
// Compared with "not more than", so the elapsed count has to pass 2 before a paused city gets
// another look at the balloons.
constexpr Uint64 kPellPausedBalloonSeconds = 2;

// One list serves both registration and removal, so a message added here is also taken off again.
// The animation tick is absent because it is registered separately with its own priority.
constexpr Uint32 kPellMessages[] = {
    kVYRMessageMyPell_DebugPrintMyPellsInfo,
    kVYRMessageMyPell_DebugPrintMyPellChangeJob,
    kVYRMessageMyPell_DebugPrintMyPellChangeHouse,
    kVYRMessageMyPell_DebugPrintMyPellDispatch,
    kMyPellMessageTypeUpdate,
    kVYRMessagePostCityInit,
};

// The travel modes that the trip fields name, in the order they are set.
constexpr std::pair<const char*, Sint32> kPellTripModes[] = {
    {"trip_on_bus", 2},      {"trip_on_foot", 0},  {"trip_on_subway", 6},
    {"trip_in_car", 1},      {"trip_on_train", 3}, {"trip_on_elevated_train", 7},
    {"trip_on_monorail", 8},
};

// Passes a null building on as a null occupant, so callers can hand in mpHome or mpJob without
// testing them first.
cIVYROccupant* _PellOccupantOf(cIVYRBuildingOccupant* building)
{
    return building ? building->GetOccupant() : nullptr;
}

cVYRMyPellPlace _PellPlaceOf(cIVYROccupant* occupant)
{
    cVYRMyPellPlace place;
    place.SetOccupant(occupant);
    return place;
}

// A quotient truncated to an integer; one from a damaged save may be anything a float holds.
Sint32 _PellTruncate(Float32 value)
{
    // The test is written as a negated "inside the range" so that a NaN, which fails both
    // comparisons, also ends at 0. Converting such a value or one out of range to an integer is
    // undefined in C++. For example 73.9 gives 73, -2.5 gives -2 and 3000000000 gives 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<Sint32>(value);
}

// Histories are indexed by the saved index: one past the ring reads as its start.
Uint8 _PellHistoryIndex(Uint8 index)
{
    // An index equal to the ring's length is already outside the array, so it becomes 0 just as a
    // larger one does.
    return index < cVYRMyPell::kHistoryLength ? index : 0;
}

// The picture file inside the avatar picture folder; the bare name while no folder is known.
// The file in the avatars' folder; empty for a name from a save or a family file that is not a
// plain file name, which would reach outside the folder.
cPXString _PellPicturePath(const cPXString& file)
{
    if (!VYRIsPlainFileName(file))
        return cPXString();
    cPXString path;
    cIVYRApp* app = VYRGetCachedApp();
    // A failed folder lookup clears the path again, so that nothing it may have written ends up in
    // front of the file name.
    if (!app || !app->GetMyPellFolder(path))
        path = cPXString();
    path.Append(file);
    return path;
}

} // namespace

// The dispatch exists from here on but is not initialised: SetHomeBuilding does that at the first
// move-in. Init therefore makes a new one only after Shutdown, or after a Read that left none.
cVYRMyPell::cVYRMyPell()
{
    mpDispatch = new cVYRMyPellDispatch(static_cast<cIVYRMyPell*>(this));
    mLifeTimer.Start();
}

cVYRMyPell::~cVYRMyPell()
{
    // Still set when the avatar dies without a Shutdown. Shutdown clears it, so the registrations
    // are not taken off twice.
    if (mbInitialised)
    {
        KWRemoveNotifications(kPellMessages, AsTarget());
        VYRRemoveAnimationTickTarget(AsTarget(), kPellTickPriority);
    }
    if (mpDispatch)
    {
        // A dying owner hears nothing more.
        mpDispatch->AdoptOwner(nullptr);
        mpDispatch->Shutdown();
    }
    // Shutdown sets the reference to 0 after giving it back, which keeps this from releasing the
    // same Lua reference a second time.
    if (mpLua && mScriptTable > 0)
        mpLua->Unref(mScriptTable);
}

cIKWUnknown* cVYRMyPell::Create()
{
    return static_cast<cIVYRMyPell*>(new cVYRMyPell());
}

// The identity interface is answered with the cIVYRMyPellSubject base, while Create hands out the
// cIVYRMyPell base. Code that compares two pointers for identity should therefore ask both for the
// same interface first.
bool cVYRMyPell::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRMyPellIID)
        *out = static_cast<cIVYRMyPell*>(this);
    else if (iid == kVYRMyPellSubjectIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRMyPellSubject*>(this);
    else
        return cVYRAdvisor::QueryInterface(iid, out);
    AddRef();
    return true;
}

// The count is found by raising it and returning what Release reports. The object is changed for a
// moment, hence the const_cast.
Uint32 cVYRMyPell::GetRefCount() const
{
    auto* self = const_cast<cVYRMyPell*>(this);
    self->AddRef();
    return self->Release();
}

// Never gives up the last reference: a count of 3 becomes 2, while a count of 1 is returned
// unchanged. The last holder has to call Release itself.
Uint32 cVYRMyPell::RemoveRef()
{
    const Uint32 count = GetRefCount();
    return count > 1 ? Release() : count;
}

// ---- Start-up and shut-down

bool cVYRMyPell::Init(Uint32 tableIndex)
{
    // Starts the clock by which _OnPausedTick spaces its looks at the balloons.
    mStreetTimer.Start();
    if (!cVYRAdvisor::Init(tableIndex))
        return false;
    // Kept because _ReloadAdviceSubject starts the base class again with the same argument.
    mInitArgument = tableIndex;
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    mpLua = system ? system->GetLuaState() : nullptr;
    if (mUnemployedLabel.IsEmpty())
        cVYRLocalizedString::Load(mUnemployedLabel, kPellTextGroup, kPellUnemployedText, nullptr);
    if (mRetiredLabel.IsEmpty())
        cVYRLocalizedString::Load(mRetiredLabel, kPellTextGroup, kPellRetiredText, nullptr);
    // Only an avatar restored by Read has a state at this point. A new one has no home, job or
    // evaluation to rebuild and goes straight on to the advice list.
    if (mState != kMyPellStateNone)
    {
        const bool created = !mpDispatch;
        if (created)
        {
            mpDispatch = new cVYRMyPellDispatch(static_cast<cIVYRMyPell*>(this));
            mpDispatch->Init();
        }
        if (mpHome)
            mpHomeLot = _PellPlaceOf(_PellOccupantOf(mpHome.get())).GetLot();
        // A job in a neighbour city has no building here and is known by its region coordinates,
        // where 0 and 0 together mean none. The mark set below has the next OnNewDay test whether
        // the commute to it still works.
        if (!mpJob && (mJobRegionX != 0 || mJobRegionZ != 0))
        {
            mpJobLot = cVYRMyPellPlace::RegionalCityAt(mJobRegionX, mJobRegionZ);
            mbJobEvent = 1;
        }
        else
            mpJobLot = nullptr;
        // A dispatch that came with the save is left as it was read. One made just above knows
        // neither home nor workplace and is told both.
        if (created)
        {
            if (mpHome)
                mpDispatch->SetHome(_PellPlaceOf(_PellOccupantOf(mpHome.get())));
            if (mpJob)
                TravelTo(_PellOccupantOf(mpJob.get()));
        }
        _RefreshEvaluation();
        PublishScriptTable();
    }
    _SetupAdviceList();
    ReadTuning();
    return true;
}

// Runs from Init and again from each _ReloadAdviceSubject. The balloons are loaded anew every
// time, since the base class was restarted, while the view, the notifications and the tick are set
// up once under mbInitialised.
void cVYRMyPell::_SetupAdviceList()
{
    _LoadBalloons();
    if (mbInitialised)
        return;
    if (!mpDispatch)
        mpDispatch = new cVYRMyPellDispatch(static_cast<cIVYRMyPell*>(this));
    mpBalloonView = new cVYRMyPellBalloonView(static_cast<cIVYRMyPell*>(this));
    mpBalloonView->Init();
    KWAddNotifications(kPellMessages, AsTarget());
    VYRAddAnimationTickTarget(AsTarget(), kPellTickPriority);
    mbInitialised = 1;
    _PublishScriptExtension();
}

// Makes the age and name reachable from scripts under the avatar simulator's table. It quietly
// does nothing without a registry or a city, or when that table cannot be published. The bindings
// hold the addresses of members, so Shutdown has to hand the object over to the registry before
// those members go away.
void cVYRMyPell::_PublishScriptExtension()
{
    const cKWRefPtr<cIKWLuaExtensionRegistry> registry = VYRGetLuaExtensionRegistry();
    const cIVYRCity* city = VYRGetCity();
    auto* avatars =
        city ? dynamic_cast<cVYRMyPellAgentSimulator*>(city->GetMyPellAgentSimulator()) : nullptr;
    if (!registry || !avatars || !avatars->PublishScriptTable(registry.get()))
        return;
    auto* self = static_cast<cIVYRMyPellSubject*>(this);
    // An avatar the registry already knows is not registered again, which also keeps its two
    // variables from being bound twice.
    if (registry->FindObject(self) ||
        !RegisterLuaExtensionObject(self, "", static_cast<cIVYRMyPellAgentSimulator*>(avatars),
                                    registry.get()))
        return;
    _ScriptBindWithoutFlag(&mAge, "age", &_AccessAge, self, 0, self, registry.get());
    _ScriptBindWithoutFlag(&GetCaption(), "name", &_AccessName, self, kPellNameBindingFlags, self,
                           registry.get());
}

// One function serves reading and writing of the bound variable. A value that does not convert to
// a number is refused and leaves the age as it was.
bool cVYRMyPell::_AccessAge(void* variable, cKWVariant& value, bool write)
{
    auto* age = static_cast<Uint8*>(variable);
    if (!write)
    {
        value.SetSint32(*age);
        return true;
    }
    Sint64 number = 0;
    if (!VYRLuaValueToSint64(value, number))
        return false;
    *age = static_cast<Uint8>(number);
    return true;
}

// The name is bound by the address of its string, so a write from a script changes the avatar's
// own caption in place.
bool cVYRMyPell::_AccessName(void* variable, cKWVariant& value, bool write)
{
    auto* name = static_cast<cIKWString*>(variable);
    if (write)
        return value.GetString(*name);
    value.SetString(*name);
    return true;
}

// The first generation answers with the plain name. Later ones get a suffix: generation 3 loads
// text 0x6a562491, the base plus 3, and puts it after the name, while generation 12 is past the
// last suffix text and is written as the name followed by 12. The number is also used when the
// suffix text is missing.
cIKWString& cVYRMyPell::GetName()
{
    const char* const name = cVYRAdvisor::GetNameText();
    if (mGeneration <= 1)
        return cVYRAdvisor::GetName();
    // Built once and then reused. _NextGeneration drops it because the suffix changes with the
    // generation.
    if (mpGenerationName)
        return *mpGenerationName;
    mpGenerationName = std::make_unique<cPXString>();
    cPXString suffix;
    if (mGeneration <= kPellLastSuffixGeneration)
        cVYRLocalizedString::Load(suffix, kPellTextGroup, kPellGenerationTextBase + mGeneration,
                                  nullptr);
    if (!suffix.IsEmpty())
        mpGenerationName->Sprintf("%s %s", name, suffix.c_str());
    else
        mpGenerationName->Sprintf("%s %d", name, static_cast<int>(mGeneration));
    return *mpGenerationName;
}

// Restarts the base class alone: the calls are qualified, so the avatar's own Shutdown does not
// run and its home, job and dispatch survive. The name is copied beforehand because the base
// restart may replace it.
void cVYRMyPell::_ReloadAdviceSubject()
{
    const cPXString name(cVYRAdvisor::GetName());
    cVYRAdvisor::Shutdown();
    cVYRAdvisor::Init(mInitArgument);
    _SetupAdviceList();
    cVYRAdvisor::GetName().Assign(name);
}

// Brings the script table up to date with the avatar, its home and its job. The table is pushed
// once, stays on top of the stack while the field helpers run, and is popped at the end. An early
// return between the two would leave it on the Lua stack.
void cVYRMyPell::_RefreshEvaluation()
{
    _RefreshScriptProperties();
    if (!mpLua || mScriptTable <= 0)
        return;
    mpLua->GetRef(mScriptTable);
    // Without a home these fields are skipped, so scripts keep seeing the figures of the last one.
    if (mpHome)
        _RefreshHomeEvaluation();
    // The labels are made before the job is looked at, so that the fields exist for an avatar
    // without work too.
    _ScriptLabel(mpJobDetailLabel, "job_title");
    cPXString& jobLabel = _ScriptLabel(mpJobLabel, "job_building");
    cPXString& jobCityLabel = _ScriptLabel(mpJobCityLabel, "job_city");
    _SetNumberField("last_commute_time", static_cast<Sint32>(mLastCommuteTime));
    if (mpJob || mpJobLot)
    {
        _SetNumberField("employed", 1);
        _SetNumberField("unemployed_days", 0);
        _SetNumberField("job_is_neighbor", mpJob ? 0 : 1);
        _UpdateJobDetailLabel();
        if (mpJob)
            mpJob->GetName(jobLabel);
        else
        {
            cVYRLocalizedString::Load(jobLabel, kPellTextGroup, kPellNeighbourJobText, nullptr);
            cIVYRRegionalCity* city = nullptr;
            // A successful query adds a reference to the city, which the Release below gives back.
            if (mpJobLot && KWQuery(mpJobLot.get(), kVYRRegionalCityIID, &city) && city)
            {
                city->GetCityName(jobCityLabel);
                city->Release();
            }
        }
        // A job in a neighbour city reports a sound, supplied workplace.
        cIVYROccupant* work = mpJob ? _PellOccupantOf(mpJob.get()) : nullptr;
        const cIVYRLot* workLot = cVYRMyPellResidenceFilter::LotOf(work);
        const auto* power =
            VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
        const auto* water =
            VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
        _SetNumberField("job_condition", workLot ? workLot->GetCondition() : 0);
        // Whatever cannot be checked counts as supplied, be it a job in a neighbour city or a
        // missing simulator. The home fields take the opposite default and report 0 when they
        // cannot ask.
        const bool powered = !work || !power || power->IsOccupantPowered(work);
        const bool watered = !work || !water || water->IsOccupantWatered(work);
        _SetNumberField("job_has_power", powered ? 1 : 0);
        _SetNumberField("job_has_water", watered ? 1 : 0);
    }
    else
    {
        // An avatar without work gets these two fields alone. The other job fields keep their last
        // values, so scripts have to test "employed" before reading them.
        _SetNumberField("employed", 0);
        _SetNumberField("unemployed_days", mUnemployedDays);
    }
    mpLua->Pop(1);
}

// Expects the script table on top of the stack and a home that is not null. Most figures are read
// at the home's anchor cell, while coverage is averaged over the whole lot and congestion is taken
// from the cells around it.
void cVYRMyPell::_RefreshHomeEvaluation()
{
    Sint32 x1 = static_cast<Sint32>(mHomeCellX);
    Sint32 z1 = static_cast<Sint32>(mHomeCellZ);
    Sint32 x2 = x1;
    Sint32 z2 = z1;
    // Without a lot the rectangle stays the single anchor cell.
    if (mpHomeLot)
        mpHomeLot->GetCellRect(x1, z1, x2, z2);
    const Sint32 cellX = static_cast<Sint32>(mHomeCellX);
    const Sint32 cellZ = static_cast<Sint32>(mHomeCellZ);

    auto* residents =
        VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(kVYRSubsystemResidentialSimulator);
    Uint8 lifeExpectancy = 0;
    if (residents)
    {
        // A cell the simulator has no figure for keeps the last one the avatar knew.
        if (const Float32 eq = residents->GetEQAt(cellX, cellZ, mWealth); eq > 0.0f)
            mEQ = eq;
        if (const Float32 hq = residents->GetHQAt(cellX, cellZ, mWealth); hq > 0.0f)
            mHQ = hq;
        lifeExpectancy = residents->GetLifeExpectancy(cellX, cellZ);
    }
    _SetNumberField("eq", _PellTruncate(mEQ));
    _SetNumberField("hq", _PellTruncate(mHQ));
    _SetNumberField("delta_eq", _PellTruncate(mDeltaEQ));
    _SetNumberField("delta_hq", _PellTruncate(mDeltaHQ));
    _SetNumberField("le", lifeExpectancy);
    cIVYROccupant* home = _PellOccupantOf(mpHome.get());
    const cIVYRLot* homeLot = cVYRMyPellResidenceFilter::LotOf(home);
    _SetNumberField("home_condition", homeLot ? homeLot->GetCondition() : 0);
    mpHome->GetName(_ScriptLabel(mpHomeLabel, "home_building"));
    _SetNumberField("home_has_road", mpHomeLot && mpHomeLot->HasRoadAccess() ? 1 : 0);
    const auto* power =
        VYRGetCachedCitySubsystemAs<cIVYRPowerSimulator>(kVYRSubsystemPowerSimulator);
    const auto* water =
        VYRGetCachedCitySubsystemAs<cIVYRPlumbingSimulator>(kVYRSubsystemPlumbingSimulator);
    _SetNumberField("home_has_power", home && power && power->IsOccupantPowered(home) ? 1 : 0);
    _SetNumberField("home_has_water", home && water && water->IsOccupantWatered(home) ? 1 : 0);

    Uint8 crime = 0;
    if (auto* simulator =
            VYRGetCachedCitySubsystemAs<cIVYRCrimeSimulator>(kVYRSubsystemCrimeSimulator))
        if (const auto* grid = dynamic_cast<const cIVYRZurGridUint8*>(simulator->GetCrimeGrid()))
            crime = grid->GetValue(cellX, cellZ);
    _SetNumberField("local_crime", crime);

    // The corners are both inside the rectangle, hence the added 1: cells 10 to 12 are 3 wide.
    const Sint32 width = x2 - x1 + 1;
    const Sint32 height = z2 - z1 + 1;
    auto* police = VYRGetCachedCitySubsystemAs<cIVYRPoliceSimulator>(kVYRSubsystemPoliceSimulator);
    auto* fire = VYRGetCachedCitySubsystemAs<cIVYRFireProtectionSimulator>(
        kVYRSubsystemFireProtectionSimulator);
    const cIVYRZurGridUint8* policeCoverage = police ? police->GetCoverageGrid() : nullptr;
    const cIVYRZurGridUint8* fireCoverage = fire ? fire->GetCoverageGrid() : nullptr;
    _SetNumberField("home_police_coverage",
                    policeCoverage ? policeCoverage->GetAverageValue(x1, z1, width, height) : 0);
    _SetNumberField("home_fire_coverage",
                    fireCoverage ? fireCoverage->GetAverageValue(x1, z1, width, height) : 0);

    static constexpr const char* kPollutionFields[] = {
        "local_air_pollution", "local_water_pollution", "local_garbage", "local_radiation"};
    auto* pollution =
        VYRGetCachedCitySubsystemAs<cIVYRPollutionSimulator>(kVYRSubsystemPollutionSimulator);
    for (Uint32 kind = 0; kind < 4; ++kind)
    {
        const cIVYRZurGridSint16* grid = pollution ? pollution->GetPollutionGrid(kind) : nullptr;
        _SetNumberField(kPollutionFields[kind], grid ? grid->GetValue(cellX, cellZ) : 0);
    }
    _SetNumberField("last_player_trip_day", mLastPlayerTripDay);

    // Wealth 1, 2 and 3 select the developers 0x1010, 0x1020 and 0x1030. For another wealth, or
    // without a grid, the field keeps its last value.
    if (mWealth >= 1 && mWealth <= 3)
    {
        const auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
        const cIVYRGrowthDeveloper* developer =
            development ? development->GetDeveloper(0x1000 + 0x10 * mWealth) : nullptr;
        if (const cIVYRZurGridSint16* grid = developer ? developer->GetDesirabilityGrid() : nullptr)
            _SetNumberField("desirability", grid->GetValue(cellX, cellZ));
    }
    _SetNumberField("home_occupant_wealth", mpHomeLot ? mpHomeLot->GetLevel() : 0);

    // The nearest station's funding; the first of equally near stations wins.
    const auto nearestFunding = [this](cVYROccupantRefList& stations, auto&& fundingOf)
    {
        Float32 funding = 0.0f;
        // Starts at the largest distance so that the first station that answers can take the lead.
        // A station that gives no funding is passed over without shortening the distance, so a
        // farther one that does answer can still win.
        Uint32 best = 0xFFFFFFFFu;
        for (const cKWRefPtr<cIVYROccupant>& station : stations)
        {
            if (!station)
                continue;
            Float32 at[3];
            station->GetPosition(at);
            const Uint32 distance = _AvatarDistance(at[0], at[2]);
            Float32 answer = 0.0f;
            if (distance < best && fundingOf(station.get(), &answer))
            {
                funding = answer;
                best = distance;
            }
        }
        // The fraction becomes a whole percentage: 0.5 is written as 50. With no station that
        // answers the result is 0.
        return _PellTruncate(funding * 100.0f);
    };
    cVYROccupantRefList stations;
    Sint32 policeFunding = 0;
    if (police)
    {
        police->GetPoliceStations(stations);
        policeFunding = nearestFunding(stations, [police](cIVYROccupant* s, Float32* out)
                                       { return police->GetStationFunding(s, nullptr, out); });
    }
    _SetNumberField("local_police_funding", policeFunding);
    // The list is used again for the fire stations, so the police stations must be out of it
    // before the next nearest search.
    stations.clear();
    Sint32 fireFunding = 0;
    if (fire)
    {
        fire->GetFireStations(stations);
        fireFunding = nearestFunding(stations, [fire](cIVYROccupant* s, Float32* out)
                                     { return fire->GetStationFunding(s, nullptr, out); });
    }
    _SetNumberField("local_fire_funding", fireFunding);

    _SetNumberField("local_traffic_congestion", _HomeCongestion(x1, z1, x2, z2));
}

// Gives the highest congestion on the ring of cells just outside the home's lot, or 0 when there
// is no grid or city. A lot on cells 10 to 11 by 20 gives the ring 9 to 12 by 19 to 21, which is
// 10 cells.
Uint8 cVYRMyPell::_HomeCongestion(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) const
{
    const auto* traffic =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficSimulator>(kVYRSubsystemTrafficSimulator);
    const cIVYRCity* city = VYRGetCity();
    const cIVYRZurGridUint8* congestion = traffic ? traffic->GetCongestionByteGrid() : nullptr;
    if (!congestion || !city)
        return 0;
    // The cell count along X bounds both axes, which takes a map as deep as it is wide. At the
    // map's edge the clamped ring falls on the lot's own cells.
    const Sint32 last = city->GetCellCountX() - 1;
    const auto clamp = [last](Sint32 v) { return std::clamp(v, 0, std::max(last, 0)); };
    x1 = clamp(x1 - 1);
    z1 = clamp(z1 - 1);
    x2 = clamp(x2 + 1);
    z2 = clamp(z2 + 1);
    Uint8 highest = 0;
    const auto visit = [&](Sint32 x, Sint32 z)
    {
        // Cells without capacity for this class are left out, so a figure on a cell that carries
        // no such traffic does not count.
        if (traffic->GetCellClassCapacity(1, x, z) != 0.0f)
            highest = std::max(highest, congestion->GetValue(x, z));
    };
    for (Sint32 x = x1; x <= x2; ++x)
    {
        visit(x, z2);
        visit(x, z1);
    }
    // The corners were visited with the two rows above, so this loop leaves out the first and last
    // row. A lot one cell deep still has one row between them.
    for (Sint32 z = z1 + 1; z <= z2 - 1; ++z)
    {
        visit(x1, z);
        visit(x2, z);
    }
    return highest;
}

// Other buildings are ignored, so this may be called for any change in the city at the cost of two
// comparisons.
void cVYRMyPell::OnBuildingChanged(cIVYRBuildingOccupant* building)
{
    if (mState != kMyPellStateNone && building &&
        (building == mpHome.get() || building == mpJob.get()))
        _RefreshEvaluation();
}

// Sets a mark and leaves the path search to OnNewDay, so several events on one day cost a single
// check. Jobs inside the city are not marked.
void cVYRMyPell::MarkJobEvent(Uint32, Uint32)
{
    if (mState != kMyPellStateNone && mpJobLot)
        mbJobEvent = 1;
}

bool cVYRMyPell::OnNewDay()
{
    // While a modal window runs the whole day is skipped, the count of unemployed days included.
    if (cIKWWinMgr* windows = KWGetCachedWinManager(); windows && windows->IsModalRunning())
        return true;
    if (mState == kMyPellStateNone)
        return true;
    // An avatar looks for work once a day, but only while it sits at home, has no job in this city
    // or a neighbour's, and is not retired. A place with nothing but seekWork set leaves the
    // choice to the dispatch. A day counts as unemployed when the dispatch does not take the
    // request, or when there is no dispatch.
    if (!mpJob && !mpJobLot && !mbRetired && mState == kMyPellStateAtHome)
    {
        cVYRMyPellPlace seek;
        seek.seekWork = 1;
        if (!mpDispatch || !mpDispatch->SetWork(seek, true))
            ++mUnemployedDays;
    }
    if (mbJobEvent)
    {
        // The check may end in _SeekNewJob and so take the job away. The mark is cleared
        // afterwards in either case, which stops the check from repeating daily.
        CheckCommute();
        mbJobEvent = 0;
    }
    PublishScriptTable();
    if (GetToday() > mLastDaySeen)
    {
        mLastDaySeen = GetToday();
        // Equal phases and equal flags tell _UpdateTripProperties that neither changed, so this
        // call leaves those fields alone and refreshes the trip's neighbourhood.
        _UpdateTripProperties(-1, -1, -1, -1, false);
    }
    // A pylon outlives its trip for a while: _OnNotification starts the timer when the trip ends,
    // and the pylon is dropped on the first day on which more than 5 has elapsed. One the player
    // is placing again stops the timer and stays.
    if (mpPylon && mPylonTimer.IsRunning())
    {
        if (mpPylon->IsExcluded())
            mPylonTimer.Stop();
        else if (mPylonTimer.GetElapsedTime() > 5)
        {
            _DropPylon();
            mPylonTimer.Stop();
        }
    }
    return true;
}

// Compares a value with the oldest one in the ring and then stores it in that slot. With 80 in the
// slot at index 0 and a new value of 90, delta becomes 10, the slot holds 90 and the index moves
// to 1. After the last slot the index returns to 0, so delta spans the ring's full length of
// months.
void cVYRMyPell::_AdvanceTrend(Float32 value, Float32 (&history)[kHistoryLength], Uint8& index,
                               Float32& delta)
{
    index = _PellHistoryIndex(index);
    delta = value - history[index];
    history[index] = value;
    index = static_cast<Uint8>((index + 1) % kHistoryLength);
}

bool cVYRMyPell::OnNewMonth()
{
    if (mState == kMyPellStateNone)
        return true;
    // The advice subject keeps no month count, so no birthday comes round.
    if (mpJob || mpJobLot)
        CheckCommute();
    // Has to come before the trends, because it fetches this month's quotients. It also writes the
    // deltas as they stand, so the ones worked out below reach the scripts at the next refresh.
    _RefreshEvaluation();
    _AdvanceTrend(mEQ, mEQHistory, mEQIndex, mDeltaEQ);
    _AdvanceTrend(mHQ, mHQHistory, mHQIndex, mDeltaHQ);
    PublishScriptTable();
    return true;
}

// Searches a path from home to work and stores its cost as the commute time. It returns false and
// changes nothing when the home, the job, the traffic simulator or the finder is missing. When the
// search itself finds no path the job is given up through _SeekNewJob, so a caller must not rely
// on mpJob afterwards.
bool cVYRMyPell::CheckCommute()
{
    const cIVYRCity* city = VYRGetCity();
    auto* traffic =
        city ? static_cast<cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
    cKWRefPtr<cIVYRTrafficPathFinder> finder;
    if ((!mpJob && !mpJobLot) || !mpHome || !traffic ||
        !traffic->CreatePathFinder(finder.AsOutParam()) || !finder)
        return false;
    Sint32 start[4] = {0, 0, 0, 0};
    if (cIVYROccupant* home = _PellOccupantOf(mpHome.get()))
        home->GetCellRect(start);
    // A job in a neighbour city has no building to ask, so the stored job cell serves as a
    // rectangle of one cell. A building in this city replaces it with its own area.
    Sint32 goal[4] = {mJobCellX, mJobCellZ, mJobCellX, mJobCellZ};
    if (cIVYROccupant* job = _PellOccupantOf(mpJob.get()))
        job->GetCellRect(goal);
    finder->SetFlags(kVYRPathIgnoreLimits);
    finder->SetSearchKind(3);
    finder->SetTripCount(1);
    finder->SetOrigin(start[0], start[1], start[2], start[3]);
    finder->SetDestination(goal[0], goal[1], goal[2], goal[3]);
    const bool found = finder->FindPath() == 1;
    if (found)
        mLastCommuteTime = static_cast<Uint32>(std::max(0, _PellTruncate(finder->GetScaledCost())));
    else
        _SeekNewJob();
    return found;
}

// Takes the avatar down so that a later Init can start it again. Script access ends first, then
// the notifications stop, and the references and the Lua table go before the base class is shut
// down.
bool cVYRMyPell::Shutdown()
{
    mpGenerationName.reset();
    _RemoveThought();
    // Must run while the age and name members are still in use, since the registry's bindings
    // point at them.
    VYRHandOverUnknown(static_cast<cIVYRMyPellSubject*>(this), VYRGetLuaExtensionRegistry().get());
    if (mbInitialised)
    {
        VYRRemoveAnimationTickTarget(AsTarget(), kPellTickPriority);
        if (mpDispatch)
        {
            mpDispatch->Shutdown();
            mpDispatch = nullptr;
        }
        if (mpBalloonView)
        {
            mpBalloonView->Shutdown();
            mpBalloonView = nullptr;
        }
        KWRemoveNotifications(kPellMessages, AsTarget());
        mbInitialised = 0;
    }
    mEmptyLabel = "";
    mUnemployedLabel = "";
    mRetiredLabel = "";
    mpHome = nullptr;
    mpHomeLot = nullptr;
    mpJob = nullptr;
    mpJobLot = nullptr;
    mJobRegionX = mJobRegionZ = 0;
    _DropNameLabel();
    mpHomeLabel = nullptr;
    mpJobLabel = nullptr;
    mpJobDetailLabel = nullptr;
    mpJobCityLabel = nullptr;
    // The reference has to be given back while mpLua is still set. The 0 stored after it makes a
    // later _EnsureScriptTable build a new table.
    if (mpLua && mScriptTable > 0)
        mpLua->Unref(mScriptTable);
    mScriptTable = 0;
    mpBuildingMap.reset();
    mpLua = nullptr;
    mpGhostEffect = nullptr;
    mState = kMyPellStateNone;
    _DropPylon();
    mbPylonCheckPending = 0;
    VYRSetCurrentMyPellTool(nullptr);
    return cVYRAdvisor::Shutdown();
}

// ---- Identity

bool cVYRMyPell::SetIdentity(Uint8 status, const cIKWString& name, bool male, Uint32 zodiac,
                             const cIKWString& secondName, Uint32 pictureInstance,
                             const cIKWString& pictureFile)
{
    // Gives a new avatar its person. The generation starts again at 1, so GetName answers with the
    // plain name.
    mStatus = status;
    cVYRAdvisor::GetName().Assign(name);
    mbMale = male ? 1 : 0;
    mZodiac = static_cast<Uint8>(zodiac);
    mPictureInstance = pictureInstance;
    // The file name matters only for a family's own picture. With a picture instance it is never
    // consulted, so an earlier file name may stay.
    if (pictureInstance == 0)
        mPictureFile = pictureFile;
    mSecondName = secondName;
    mGeneration = 1;
    // The advice subject keeps no month count to give the birth month.
    mBirthMonth = 0;
    // The player picks the first home with the move-in tool.
    VYRStartMyPellMoveInTool(static_cast<cIVYRMyPell*>(this));
    mLastPlayerTripDay = 0;
    // Does nothing for an avatar without a home yet, and its answer is not passed on: the identity
    // counts as set either way.
    BeginDispatch();
    return true;
}

// Shows the avatar's marker and opens the balloon queue. The path stays empty when the picture is
// one of the game's own, which is then named by its instance.
bool cVYRMyPell::BeginDispatch()
{
    if (mState == kMyPellStateNone || !mpDispatch)
        return false;
    cPXString label;
    if (mPictureInstance == 0)
    {
        label = _PellPicturePath(mPictureFile);
    }
    mpDispatch->ShowMarker(mPictureInstance, label);
    mbBalloonQueueEnabled = 1;
    return true;
}

// Empties the avatar but keeps the object and its shut-down dispatch, which SetHomeBuilding
// initialises again at the next move-in. The state has to be cleared by then, because that is how
// SetHomeBuilding recognises a first home.
bool cVYRMyPell::ResetAvatar()
{
    if (mpDispatch)
        mpDispatch->Shutdown();
    _DropPylon();
    std::fill(std::begin(mPedestrianModelKey), std::end(mPedestrianModelKey), 0);
    std::fill(std::begin(mCarModelKey), std::end(mCarModelKey), 0);
    _VacateHome();
    mState = kMyPellStateNone;
    ClearMarkerAndBalloons();
    _ReloadAdviceSubject();
    _SendChanged();
    return true;
}

// The throttle holds back the message alone. The refresh and the advice event happen for every
// move-in.
void cVYRMyPell::OnMovedIn()
{
    if (PassBalloonThrottle())
        SendGameMessageNow(kVYRMessageMyPells_MyPellMovedIn, mbMale, mWealth, 0, 0,
                           mpHome ? _PellOccupantOf(mpHome.get()) : nullptr);
    _RefreshEvaluation();
    RaiseAdviceEvent(kPellEventMovedIn, 0);
}

// The second argument is not used, and the event is queued without a subject.
void cVYRMyPell::RaiseAdviceEvent(Uint32 eventId, Uint32)
{
    QueueEvent(eventId, nullptr);
}

void cVYRMyPell::_SendChanged()
{
    SendGameMessageNow(kVYRMessageMyPells_MyPellsChanged);
}

// Names this avatar as the message's object, so that DoMessage of another avatar can tell the
// update is not for it.
void cVYRMyPell::_SendUpdate()
{
    SendGameMessageNow(kMyPellMessageTypeUpdate, 0, 0, 0, 0, static_cast<cIVYRMyPell*>(this));
}

// ---- Homes

bool cVYRMyPell::_VacateHome()
{
    // The state is left as it is. A SetHomeBuilding that follows therefore counts as a change of
    // home and not as a first move-in, and callers that want the avatar gone have to clear the
    // state themselves.
    if (mpHome)
    {
        mpHome = nullptr;
        // The label hides but stays meant to be shown, for the next home.
        if (mpNameLabel)
            mpNameLabel->GetWindow()->Hide();
        _RemoveThought();
    }
    mpHomeLot = nullptr;
    mbBalloonQueueEnabled = 0;
    return true;
}

// Refuses a null building, the present home and a building where an avatar already lives. The
// wealth test is passed over when the building has no lot. The residence filter comes last and
// runs only when asked for.
bool cVYRMyPell::CanMoveInto(cIVYRBuildingOccupant* building, bool applyResidenceFilter,
                             bool requireSameWealth)
{
    if (!building || building == mpHome.get())
        return false;
    if (requireSameWealth)
        if (const cIVYRLot* lot = cVYRMyPellResidenceFilter::LotOf(_PellOccupantOf(building)))
            if (lot->GetLevel() != mWealth)
                return false;
    const cIVYRCity* city = VYRGetCity();
    auto* avatars =
        city ? static_cast<cIVYRMyPellAgentSimulator*>(city->GetMyPellAgentSimulator()) : nullptr;
    if (avatars && avatars->FindByHome(building))
        return false;
    if (!applyResidenceFilter)
        return true;
    // The filter lives on the stack, so one reference is held on it. Without that, a paired AddRef
    // and Release by a user could bring its count to zero and destroy it.
    cVYRMyPellResidenceFilter filter(true);
    filter.AddRef();
    return filter.IsOccupantIncluded(_PellOccupantOf(building));
}

// Moves in on trial, because the veto condition is evaluated by scripts that look at the new home.
// If they object, the old building is set again and the result is false. The local reference keeps
// the old building alive while mpHome is cleared.
bool cVYRMyPell::MoveInto(cIVYRBuildingOccupant* building)
{
    const cKWRefPtr<cIVYRBuildingOccupant> old = mpHome;
    if (!CanMoveInto(building, false, false))
        return false;
    _VacateHome();
    SetHomeBuilding(building);
    if (EvaluateAdviceCondition(kPellConditionMoveVeto))
    {
        _VacateHome();
        SetHomeBuilding(old.get());
    }
    if (mbNameLabelShown)
        ShowNameLabel();
    if (mpDispatch)
        mStoredMarkerId = static_cast<Uint32>(mpDispatch->GetMarkerId());
    if (mpHome.get() == old.get())
        return false;
    // From here on the avatar has the wealth of the building it lives in, whatever it was before.
    if (mpHomeLot)
        mWealth = mpHomeLot->GetLevel();
    mState = kMyPellStateMovedIn;
    return true;
}

// Tries the residences that pass the filter, one after another, until one accepts the avatar. An
// event tells the scripts when it ends up homeless.
bool cVYRMyPell::MoveToRandomHome()
{
    const cKWRefPtr<cIVYRBuildingOccupant> old = mpHome;
    const cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetSubsystem(kVYRSubsystemOccupantManager))
             : nullptr;
    if (occupants)
    {
        cVYRMyPellResidenceFilter filter(true);
        filter.AddRef();
        cVYROccupantRefList list;
        occupants->GetOccupants(list, nullptr, nullptr, &filter, 0xFFFFFFFFu);
        // The candidates are copied with references of their own, so they stay valid after the
        // manager has taken its list back.
        const std::vector<cKWRefPtr<cIVYROccupant>> candidates(list.begin(), list.end());
        occupants->ReleaseOccupantList(list);
        const Uint32 count = static_cast<Uint32>(candidates.size());
        const Uint32 first = count ? mRandom.Uniform(count) : 0;
        // Starts at a random candidate and wraps round, so each is tried once at most. With 5
        // candidates and a start at 3 the order is 3, 4, 0, 1, 2.
        for (Uint32 i = 0; i < count; ++i)
        {
            cKWRefPtr<cIVYRBuildingOccupant> building;
            if (candidates[(first + i) % count]->QueryInterface(kVYRBuildingOccupantIID,
                                                                building.AsPPVoid()) &&
                CanMoveInto(building.get(), false, false) && MoveInto(building.get()))
                break;
        }
    }
    // Remaining in the old home counts as homeless too. OnBuildingLost calls this for a building
    // that is going away, so the old one must not be kept.
    if (!mpHome)
        RaiseAdviceEvent(kPellEventHomeless, 0);
    else if (mpHome.get() == old.get())
    {
        _VacateHome();
        RaiseAdviceEvent(kPellEventHomeless, 0);
    }
    return false;
}

// Null merely clears the home. Otherwise the position, lot and anchor cell follow the building,
// and an avatar in the empty state also gets its models, age, wealth and quotients here and starts
// to look for work. A building without a lot ends the call after its position is taken.
bool cVYRMyPell::SetHomeBuilding(cIVYRBuildingOccupant* building)
{
    mpHome = building;
    if (!building)
        return true;
    cIVYROccupant* occupant = _PellOccupantOf(building);
    if (occupant)
        occupant->GetPosition(mPosition);
    const cVYRMyPellPlace place = _PellPlaceOf(occupant);
    mpHomeLot = place.GetLot();
    if (!mpHomeLot)
        return true;
    Sint32 cellX = 0;
    Sint32 cellZ = 0;
    mpHomeLot->GetAnchor(cellX, cellZ);
    mHomeCellX = static_cast<Uint32>(cellX);
    mHomeCellZ = static_cast<Uint32>(cellZ);
    // Remembered before the state changes below, since several later steps depend on it.
    const bool movingIn = mState == kMyPellStateNone;
    // The dispatch has to be initialised before it is given the models and the home.
    if (movingIn && mpDispatch)
        mpDispatch->Init();
    if (movingIn)
    {
        SetPedestrianModel(nullptr);
        SetCarModel(nullptr);
    }
    if (mpDispatch)
        mpDispatch->SetHome(place);
    if (movingIn)
    {
        // Restarts the base class before the new state is set, so the avatar still counts as empty
        // while its advice is loaded.
        _ReloadAdviceSubject();
        const auto* residents = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator);
        const cIVYRZurGridUint8* ages = residents ? residents->GetAgeGrid() : nullptr;
        if (ages)
            mAge = ages->GetValue(cellX, cellZ);
        // The local age is raised to 18 if needed: 7 becomes 18 and 40 stays. Without an age grid
        // the avatar's present age goes through the same test.
        mAge = static_cast<Uint8>(std::max<Uint32>(mAge, kPellMinimumAge));
        mState = kMyPellStateMovedIn;
        mWealth = mpHomeLot->GetLevel();
        if (residents)
            SetQuotients(residents->GetEQAt(cellX, cellZ, mWealth),
                         residents->GetHQAt(cellX, cellZ, mWealth));
        else
            SetQuotients(mEQ, mHQ);
        _SendChanged();
        if (mpDispatch)
        {
            cVYRMyPellPlace seek;
            seek.seekWork = 1;
            mpDispatch->SetWork(seek, true);
            // In the moved-in state this puts the avatar at its workplace and sends it home, so
            // its first trip ends with its arrival at the new home.
            _StartCommute();
            mpDispatch->SetFollow(true);
        }
    }
    else if (mpHome && mpDispatch)
        mbBalloonQueueEnabled = mpDispatch->HasFlag(kTripMarkerWanted) ? 1 : 0;
    _RefreshEvaluation();
    return true;
}

// Fills the whole history with the present values, so trends start from nothing. With 80
// everywhere, a value of 85 next month gives a change of 5 and not of 85.
void cVYRMyPell::SetQuotients(Float32 eq, Float32 hq)
{
    mEQ = eq;
    mHQ = hq;
    std::fill(std::begin(mEQHistory), std::end(mEQHistory), eq);
    std::fill(std::begin(mHQHistory), std::end(mHQHistory), hq);
}

// Asks the dispatch to take the building as workplace. mpJob is not set here: that happens in
// _OnWorkChanged when the dispatch reports the change.
bool cVYRMyPell::TravelTo(cIVYROccupant* occupant)
{
    if (!mpDispatch)
        return false;
    cVYRMyPellPlace place = _PellPlaceOf(occupant);
    place.seekWork = 1;
    return mpDispatch->SetWork(place, true);
}

// ---- Commutes

bool cVYRMyPell::_StartCommute()
{
    // From home it queues a trip to work, and from work or after moving in a trip home. In the
    // other states nothing is queued, yet the answer is true, so the result tells that a home and
    // a dispatch exist and not that a trip was added.
    if (!mpHome || !mpDispatch)
        return false;
    if (mState == kMyPellStateAtHome)
    {
        cVYRMyPellPlace work = mpDispatch->GetWorkPlace();
        // Without a usable workplace the trip becomes a search: an empty place with seekWork set.
        if (!work.seekWork || !work.IsValid())
        {
            work = cVYRMyPellPlace();
            work.seekWork = 1;
        }
        Sint32 hour = 0;
        cKWRefPtr<cIVYR24HourClock> clock;
        if (const cIVYRCity* city = VYRGetCity();
            city && KWQuery(city->Get24HourClock(), kVYR24HourClockIID, clock.AsPPVoid()))
            hour = static_cast<Sint32>(clock->GetHour());
        // The stay lasts until 17 o'clock, at 60 to the hour. Leaving at 9 gives 480, while
        // leaving at 6 or at 18 gives the short stay of 5. Without a clock the hour counts as 0
        // and the stay is short as well.
        const Sint32 stay = (static_cast<Sint32>(kPellWorkEndHour) - hour) * 60;
        work.stay =
            hour < static_cast<Sint32>(kPellWorkStartHour) || stay < 0 ? kPellShortStay : stay;
        mpDispatch->QueueDestination(work, cVYRMyPellDispatch::kQueueClear);
    }
    else if (mState == kMyPellStateMovedIn || mState == kMyPellStateAtWork)
    {
        // An avatar that has just moved in is nowhere yet, so it is placed at work first to give
        // the trip home a start.
        if (mState == kMyPellStateMovedIn)
            mpDispatch->PutAtWork();
        mpDispatch->QueueDestination(mpDispatch->GetHomePlace(), cVYRMyPellDispatch::kQueueClear);
    }
    return true;
}

// Leaves from home, or turns round while still on the way there. From another state, or without a
// home or dispatch, it shows a thought about the home and reports false.
bool cVYRMyPell::GoToWork()
{
    if ((mState == kMyPellStateAtHome || mState == kMyPellStateMovedIn ||
         mState == kMyPellStateToHome) &&
        _StartCommute())
    {
        mState = kMyPellStateToWork;
        mStoredMarkerId = static_cast<Uint32>(mpDispatch->GetMarkerId());
        return true;
    }
    _ShowHomeThought();
    return false;
}

bool cVYRMyPell::GoHome()
{
    if ((mState == kMyPellStateAtWork || mState == kMyPellStateToWork) && _StartCommute())
    {
        mState = kMyPellStateToHome;
        // The marker's id is kept so that GetMarkerId still has an answer once the dispatch is
        // gone.
        mStoredMarkerId = static_cast<Uint32>(mpDispatch->GetMarkerId());
        return true;
    }
    return false;
}

// Ends the avatar's life in this city. The marker is hidden before the dispatch shuts down, and
// the state is cleared before others are told, so that listeners who ask find an empty avatar.
void cVYRMyPell::_MoveOutCompletely()
{
    if (mState == kMyPellStateNone)
        return;
    _VacateHome();
    ClearMarkerAndBalloons();
    mState = kMyPellStateNone;
    if (mpDispatch)
        mpDispatch->Shutdown();
    std::fill(std::begin(mPedestrianModelKey), std::end(mPedestrianModelKey), 0);
    std::fill(std::begin(mCarModelKey), std::end(mCarModelKey), 0);
    _DropPylon();
    _SendChanged();
}

void cVYRMyPell::ClearMarkerAndBalloons()
{
    if (mpDispatch)
        mpDispatch->HideMarker();
    ClearQueues();
    mbBalloonQueueEnabled = 0;
}

// ---- Life events

void cVYRMyPell::SetJobBuilding(cIVYRBuildingOccupant* building)
{
    mpJob = building;
}

// True means that the command is known and the avatar exists, not that it worked: a search for a
// new home may still leave the avatar homeless.
bool cVYRMyPell::ApplyAdviceCommand(Uint32 command)
{
    if (mState == kMyPellStateNone)
        return false;
    switch (command)
    {
        case kPellCommandMoveHome:
            MoveToRandomHome();
            break;
        case kPellCommandRetire:
            _Retire();
            break;
        case kPellCommandDie:
            _Die();
            break;
        case kPellCommandMoveOut:
            _MoveOutCompletely();
            break;
        case kPellCommandNextGeneration:
            _NextGeneration();
            break;
        case kPellCommandPromote:
            _Promote();
            break;
        case kPellCommandQuitJob:
            _QuitJob();
            break;
        default:
            return false;
    }
    return true;
}

// A kind other than 0 is a disaster, remembered for the scripts. A home lost to one leaves the
// avatar homeless, while a home merely removed sends it looking for another at once. The home is
// tested first, so a building that is both home and job is handled as the home.
void cVYRMyPell::OnBuildingLost(cIVYRBuildingOccupant* building, Uint32 kind)
{
    if (mState == kMyPellStateNone || !building)
        return;
    if (building == mpHome.get())
    {
        if (kind != 0)
        {
            mLastLocalDisaster = kind;
            RaiseAdviceEvent(kPellEventHomeDestroyed, 0);
            _VacateHome();
        }
        else
        {
            RaiseAdviceEvent(kPellEventHomeRemoved, 0);
            MoveToRandomHome();
        }
    }
    else if (building == mpJob.get())
    {
        if (kind != 0)
            mLastLocalDisaster = kind;
        RaiseAdviceEvent(kind != 0 ? kPellEventJobDestroyed : kPellEventJobRemoved, 0);
        _QuitJob();
    }
}

// GoHome comes before mpJob is cleared and acts only when the avatar is at work or on its way
// there. If it set out for home that state is kept, otherwise the avatar is put at home directly.
// A job in a neighbour city ends without a trip.
void cVYRMyPell::_QuitJob()
{
    if (mState == kMyPellStateNone)
        return;
    if (mpJob)
    {
        GoHome();
        mpJob = nullptr;
    }
    else if (mpJobLot)
    {
        mpJobLot = nullptr;
        mJobRegionX = mJobRegionZ = 0;
    }
    if (mState != kMyPellStateToHome)
        mState = kMyPellStateAtHome;
    _RefreshEvaluation();
}

// The job goes first, so the lost-job event is raised for an avatar that is already without work
// and the dispatch can then search for a new one.
void cVYRMyPell::_SeekNewJob()
{
    _QuitJob();
    RaiseAdviceEvent(kPellEventJobLost, 0);
    if (mpDispatch)
    {
        cVYRMyPellPlace seek;
        seek.seekWork = 1;
        mpDispatch->SetWork(seek, true);
    }
}

// Gives up the job and sets the mark that stops OnNewDay from looking for another. _NextGeneration
// clears that mark again.
void cVYRMyPell::_Retire()
{
    if (mState == kMyPellStateNone)
        return;
    _QuitJob();
    mbRetired = 1;
    if (mpDispatch)
        mStoredMarkerId = static_cast<Uint32>(mpDispatch->GetMarkerId());
}

// An heir takes over the home and the name. It gets a newcomer's age for the avatar's wealth,
// starts without a job and may look for one even if its predecessor had retired.
void cVYRMyPell::_NextGeneration()
{
    if (mState == kMyPellStateNone)
        return;
    ++mGeneration;
    mpGenerationName.reset();
    mbRetired = 0;
    if (auto* residents = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
            kVYRSubsystemResidentialSimulator))
        mAge = residents->GetNewcomerAge(mWealth);
    _QuitJob();
    _ShowGhostEffect();
    _SendChanged();
}

// Raises the wealth by one step, up to 3, then drops the old job and looks for another home. A
// successful move sets the wealth once more, from the level of the new home's lot.
void cVYRMyPell::_Promote()
{
    if (mState == kMyPellStateNone || mWealth >= kPellHighestWealth)
        return;
    ++mWealth;
    _QuitJob();
    MoveToRandomHome();
}

// The event and the ghost are placed at mPosition, the place of the last home, before the avatar
// is taken out of the city.
void cVYRMyPell::_Die()
{
    if (mState == kMyPellStateNone)
        return;
    const cIVYRCity* city = VYRGetCity();
    auto* controllers =
        city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
             : nullptr;
    if (controllers)
        controllers->CreateControllerByName(nullptr, kPellDiedEvent, mPosition);
    _ShowGhostEffect();
    _MoveOutCompletely();
}

void cVYRMyPell::_ShowGhostEffect()
{
    // An earlier ghost is let go first, so the avatar holds one effect at most. When the new one
    // cannot be made the pointer is left empty.
    mpGhostEffect.Reset();
    const cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    if (!effects || !effects->CreateEffect("MyPellGhost", mpGhostEffect.AsOutParam()) ||
        !mpGhostEffect)
    {
        mpGhostEffect.Reset();
        return;
    }
    cVYRModelTransform place;
    place.serial = 1;
    place.kind = cVYRModelTransform::kTranslationSet;
    std::copy(mPosition, mPosition + 3, place.translation);
    mpGhostEffect->SetTransform(place);
    mpGhostEffect->Start(0);
}

// ---- Labels and texts

const cIKWString* cVYRMyPell::GetHomeLabel() const
{
    // The returned string belongs to the avatar. Its text changes with later refreshes and the
    // pointer must not be used after Shutdown.
    return mpHomeLabel ? mpHomeLabel.get() : &mEmptyLabel;
}

const cIKWString* cVYRMyPell::GetJobLabel() const
{
    // Tested first, because a retired avatar has no job either and would otherwise read as
    // unemployed.
    if (mbRetired)
        return &mRetiredLabel;
    if (!mpJob && !mpJobLot)
        return &mUnemployedLabel;
    return mpJobLabel ? mpJobLabel.get() : &mEmptyLabel;
}

const cIKWString* cVYRMyPell::GetJobDetailLabel() const
{
    if (mbRetired)
        return &mRetiredLabel;
    if (!mpJob && !mpJobLot)
        return &mUnemployedLabel;
    return mpJobDetailLabel ? mpJobDetailLabel.get() : &mEmptyLabel;
}

bool cVYRMyPell::FormatEducation(cIKWString& text) const
{
    text.Sprintf("%d", _PellTruncate(mEQ));
    return true;
}

bool cVYRMyPell::GetHealthText(cIKWString& text) const
{
    if (mState == kMyPellStateNone)
        return false;
    const auto [group, instance] = GetHealthTextKey(mHQ);
    cVYRLocalizedString::Load(text, group, instance, nullptr);
    return true;
}

// Picks the text by wealth and by a column for the building's purpose. Purpose 7 is column 0,
// purpose 2 is column 1 and purpose 3 is column 2, so at wealth 2 they give 0x8a538a62, 0x8a538a63
// and 0x8a538a64. At wealth 1, purpose 5 has a text of its own. The answer 0 means no text, and
// GetJobKindText then leaves the string unchanged.
Uint32 cVYRMyPell::GetJobKindTextInstance(Uint32 purpose, Uint32 wealth)
{
    // Columns: the purposes 5 to 8, purpose 2, any other.
    const Uint32 column = purpose >= 5 && purpose <= 8 ? 0 : purpose == 2 ? 1 : 2;
    switch (wealth)
    {
        case 1:
            if (column == 0)
                return purpose == 5 ? 0x8a538a5f : 0x8a538a5e;
            return column == 1 ? 0x8a538a60 : 0x8a538a61;
        case 2:
            return 0x8a538a62 + column;
        case 3:
            return 0x8a538a65 + column;
        default:
            return 0;
    }
}

void cVYRMyPell::_UpdateJobDetailLabel()
{
    // A job in a neighbour city is told by the avatar's wealth alone; other wealth keeps the text.
    static constexpr Uint32 kNeighbourJobTexts[] = {0x8a538a68, 0x8a538a69, 0x8a538a70};
    if (!mpJobDetailLabel)
        return;
    if (mpJob)
        GetJobKindText(mpJob.get(), *mpJobDetailLabel);
    else if (mpJobLot && mWealth >= 1 && mWealth <= 3)
        cVYRLocalizedString::Load(*mpJobDetailLabel, kPellTextGroup,
                                  kNeighbourJobTexts[mWealth - 1], nullptr);
}

void cVYRMyPell::GetJobKindText(cIVYRBuildingOccupant* building, cIKWString& text) const
{
    if (!building)
        return;
    const Uint32 purpose = building->GetBuildingRecord().purpose;
    if (const Uint32 instance = GetJobKindTextInstance(purpose, mWealth))
        cVYRLocalizedString::Load(text, kPellTextGroup, instance, nullptr);
}

// Each limit belongs to the better grade: 49.9 is poor, 50 is fair and 100 is good.
std::pair<Uint32, Uint32> cVYRMyPell::GetHealthTextKey(Float32 health)
{
    if (health < 50.0f)
        return {kPellHealthGroupA, kPellHealthPoor};
    if (health < 100.0f)
        return {kPellHealthGroupB, kPellHealthFair};
    return {kPellHealthGroupA, kPellHealthGood};
}

void cVYRMyPell::GetStoredKey(Uint32 (&key)[3]) const
{
    std::copy(std::begin(mStoredKey), std::end(mStoredKey), key);
}

// The answer -1 covers a building that is not in the map, a missing map and an avatar without a
// home in the city.
Sint32 cVYRMyPell::GetBuildingIndex(cIVYRBuildingOccupant* building) const
{
    if (!mpBuildingMap || mState == kMyPellStateNone)
        return -1;
    const auto found = mpBuildingMap->find(building);
    return found == mpBuildingMap->end() ? -1 : found->second;
}

Uint32 cVYRMyPell::GetNearestDistance(Uint32)
{
    // Nothing gives the building list or the value a kind is compared with: none is near.
    return 0xFFFFFFFFu;
}

bool cVYRMyPell::FindNearestFacility1(Float32&, Uint32)
{
    // The residential simulator keeps no facility list, so none is found.
    return false;
}

bool cVYRMyPell::FindNearestFacility2(Float32&, Uint32)
{
    // The residential simulator keeps no facility list, so none is found.
    return false;
}

// Calls the script function game.mypell_get_idle_animation_offset with the avatar's table and
// passes the result on to the dispatch. It stays -1 when there is no Lua state, no such function,
// an error in the call or a result that is not a number.
Sint32 cVYRMyPell::GetIdleAnimationOffset()
{
    Sint32 offset = -1;
    if (mpLua)
    {
        const int top = mpLua->GetTop();
        PublishScriptTable();
        mpLua->GetGlobal("game");
        if (mpLua->IsTable(-1))
        {
            mpLua->PushString("mypell_get_idle_animation_offset");
            mpLua->GetTable(-2);
            if (mpLua->IsFunction(-1) && mScriptTable > 0)
            {
                mpLua->GetRef(mScriptTable);
                if (mpLua->PCall(1, 1, 0, true) == 0 && mpLua->IsNumber(-1))
                    offset = _PellTruncate(static_cast<Float32>(mpLua->ToNumber(-1)));
            }
        }
        // Drops whatever was pushed above, whichever of the tests failed on the way.
        mpLua->SetTop(top);
    }
    if (mpDispatch)
        mpDispatch->SetModelValue(2, static_cast<Uint32>(offset), false);
    return offset;
}

namespace
{

constexpr cKWPersistResourceKey kPellPedestrianModelExemplar(0x6534284a, 0x096e6739, 0x10e70000);
constexpr cKWPersistResourceKey kPellCarModelExemplar(0x6534284a, 0xc96e6806, 0xac0c8dad);
constexpr Uint32 kPellModelKeyProperty = 0x09c80416;
constexpr Uint32 kPellModelValueProperty = 0xebfc5e5e;
constexpr Uint32 kPellPortraitType = 0x856ddbac;
constexpr Uint32 kPellPortraitGroup = 0x46a006b0;

// The model key and value of the exemplar, or of the default one without it; zero for what is
// not there.
void _PellReadModel(cIKWUnknown* given, const cKWPersistResourceKey& fallback, Uint32 (&key)[3],
                    Uint32& value)
{
    cKWRefPtr<cIKWExemplar> exemplar;
    // The default exemplar is used only when nothing is given. An object that is given but is no
    // exemplar leaves the key and the value at zero.
    if (given)
        given->QueryInterface(kKWExemplarIID, exemplar.AsPPVoid());
    else if (cKWPersistResourceManagerPtr resources; resources)
        resources->GetResource(fallback, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
    const cIKWPropertyHolder* properties = exemplar ? exemplar->GetPropertySet() : nullptr;
    cKWPersistResourceKey model;
    Sint32 read = 0;
    if (!properties || !GetPropertyResourceKey(properties, kPellModelKeyProperty, model))
        model = cKWPersistResourceKey();
    if (!properties || !GetPropertySint32(properties, kPellModelValueProperty, read))
        read = 0;
    key[0] = model.type;
    key[1] = model.group;
    key[2] = model.instance;
    value = static_cast<Uint32>(read);
}

} // namespace

// On success the caller owns the reference to the bitmap. On failure the result is false, with a
// null in the output unless the output pointer itself was null.
bool cVYRMyPell::GetPortrait(cIKWUnknown** out)
{
    if (!out)
        return false;
    *out = nullptr;
    cKWRefPtr<cIKWBitmap> image;
    if (mPictureInstance != 0)
    {
        // A picture of the game's own has no file to fall back on.
        cKWRefPtr<cIKWBuffer> buffer;
        const cKWPersistResourceKey key(kPellPortraitType, kPellPortraitGroup, mPictureInstance);
        if (cKWPersistResourceManagerPtr resources;
            resources && resources->GetResource(key, kKWBufferIID, buffer.AsPPVoid(), 0, 0) &&
            buffer)
            buffer->QueryBitmap(kKWBitmapIID, image.AsPPVoid());
    }
    else if (const cPXString path = _PellPicturePath(mPictureFile); !path.IsEmpty())
    {
        // A family's own picture is read from its file in the avatars' folder.
        cKWRefPtr<cKWImageIO> io;
        io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
        if (io)
            io->ReadFromPathNew(path, image.AsOutParam(), kKWPixelFormat_X8R8G8B8);
    }
    if (!image)
        return false;
    *out = image.Detach();
    return true;
}

bool cVYRMyPell::SetPedestrianModel(cIKWUnknown* exemplar)
{
    _PellReadModel(exemplar, kPellPedestrianModelExemplar, mPedestrianModelKey,
                   mPedestrianModelValue);
    if (mpDispatch)
        mpDispatch->SetModel(0, mPedestrianModelKey, 0);
    return true;
}

bool cVYRMyPell::SetCarModel(cIKWUnknown* exemplar)
{
    _PellReadModel(exemplar, kPellCarModelExemplar, mCarModelKey, mCarModelValue);
    // The default car is the model of a walker the pedestrian manager makes out of sight and
    // takes away at once.
    Uint32 defaultKey[3] = {0, 0, 0};
    const cIVYRCity* city = VYRGetCity();
    if (auto* pedestrians =
            city ? static_cast<cIVYRAutomataManager*>(city->GetPedestrianManager()) : nullptr)
    {
        const Float32 hidden[3] = {0.0f, -100.0f, 0.0f};
        if (const cKWRefPtr<cIVYRAutomaton> walker = pedestrians->CreateAndAddAutomaton(
                kPellDefaultCarGroup, hidden, 2, cKWPersistResourceKey(), nullptr, 0xff, nullptr))
        {
            cKWPersistResourceKey key;
            walker->GetModelKey(key, 0);
            defaultKey[0] = key.type;
            defaultKey[1] = key.group;
            defaultKey[2] = key.instance;
            pedestrians->RemoveAutomaton(walker, true);
        }
    }
    if (mCarModelKey[2] == 0)
        std::copy(std::begin(defaultKey), std::end(defaultKey), std::begin(mCarModelKey));
    if (mpDispatch)
    {
        mpDispatch->SetModel(1, mCarModelKey, 0);
        mpDispatch->SetModel(2, defaultKey, 0);
    }
    return true;
}

Uint32 cVYRMyPell::GetModelValue(bool forCar) const
{
    return forCar ? mCarModelValue : mPedestrianModelValue;
}

// ---- Player control

bool cVYRMyPell::CanTakeControl()
{
    return mState != kMyPellStateNone && mpDispatch && mpDispatch->CanTakeControl();
}

bool cVYRMyPell::TakeControl()
{
    return CanTakeControl() && mpDispatch->TakeControl();
}

bool cVYRMyPell::EndControl()
{
    return mState != kMyPellStateNone && mpDispatch && mpDispatch->EndControl();
}

// ---- Pylon

cIVYRPylonOccupant* cVYRMyPell::GetOrCreatePylon()
{
    // The pylon is made on first request and reused until it is dropped. The result is null when
    // the object cannot be created, so callers have to test it.
    if (!mpPylon)
    {
        cIKWCOM* com = KWGetCOM();
        if (com &&
            com->GetClassObject(kVYRPylonOccupantCID, kVYRPylonOccupantIID, mpPylon.AsPPVoid()) &&
            mpPylon)
        {
            mpPylon->Init();
            mpPylon->SetKind(0);
            mpPylon->SetStyle(kVYRPylonStyleComposite);
            mpPylon->SetState(1);
            if (cIVYROccupant* occupant = mpPylon->GetOccupant())
                occupant->SetPosition(0.0f, 0.0f, 0.0f);
            mpPylon->SetIcon(mPictureInstance, _PellPicturePath(mPictureFile));
            mpPylon->SetOwner(static_cast<cIVYRMyPellSubject*>(this));
        }
        mbPylonActive = 0;
    }
    // Has the next CheckPylon look at this pylon and drop it if it was never made active.
    mbPylonCheckPending = 1;
    const cIVYRView3DWin* view = VYRGetCachedView3DWin();
    VYRSetCurrentMyPellTool(view ? view->GetCurrentInputControl() : nullptr);
    return mpPylon.get();
}

bool cVYRMyPell::StartGuideTool()
{
    return VYRStartMyPellGuideTool(static_cast<cIVYRMyPellSubject*>(this));
}

void cVYRMyPell::_DropPylon()
{
    if (mpPylon)
    {
        mpPylon->Shutdown();
        mpPylon = nullptr;
    }
    mbPylonActive = 0;
}

// A trip counts as the pylon's when it leads to the pylon itself or to the building recorded as
// its target. SetPylonActive records the building when the pylon stands on a built lot.
bool cVYRMyPell::_IsPylonDestination(const cVYRMyPellPlace& place) const
{
    if (!mpPylon || !mbPylonActive || !place.occupant)
        return false;
    return place.occupant.get() == mpPylon->GetOccupant() ||
           place.occupant.get() == mpPylon->GetTarget();
}

bool cVYRMyPell::CheckPylon()
{
    // An active pylon is left alone. The pending mark is cleared below in any case, so one request
    // leads to one check.
    if (mbPylonCheckPending && !mbPylonActive && mpDispatch)
    {
        const cVYRMyPellPlace destination = mpDispatch->GetDestination();
        const bool keep = mpPylon && mpDispatch->GetState() == kTripStateInTransit &&
                          _IsPylonDestination(destination) && destination.inCity;
        if (!keep)
            _DropPylon();
    }
    mbPylonCheckPending = 0;
    return true;
}

// Switching on sends the avatar to the pylon, and switching off forgets the target. Without a
// pylon there is nothing to do and the answer is still true.
bool cVYRMyPell::SetPylonActive(bool on)
{
    if (!mpPylon)
        return true;
    if (mpDispatch && on)
    {
        cVYRMyPellPlace place = _PellPlaceOf(mpPylon->GetOccupant());
        if (cIVYRLot* lot = place.GetLot())
            if (cIVYRBuildingOccupant* building = lot->GetBuilding())
            {
                mpPylon->SetTarget(building->GetOccupant());
                place.occupant = building->GetOccupant();
            }
        // A copy, since GoTo below may change the dispatch's own destination.
        const cVYRMyPellPlace destination = mpDispatch->GetDestination();
        const bool sameCell = place.cellX == destination.cellX && place.cellZ == destination.cellZ;
        // A trip is ordered only when it leads somewhere new. A pylon on the cell the avatar is
        // already heading for changes nothing, unless both places name an occupant and these
        // differ. A destination outside the city is not replaced by a place inside it.
        const bool redirect = place.inCity == destination.inCity &&
                              (!sameCell || (place.occupant && destination.occupant &&
                                             place.occupant.get() != destination.occupant.get()));
        if (redirect)
        {
            if (mpDispatch->GoTo(place))
            {
                mpPylon->SetKind(kPellPylonKindRedirected);
                _SendUpdate();
                mState = kMyPellStateElsewhere;
                mLastPlayerTripDay = static_cast<Uint32>(GetToday());
            }
            else
                mpPylon->SetKind(kPellPylonKindFailed);
        }
    }
    // Set after GoTo, so a notification that arrives during that call still sees the old value and
    // is not taken as a step of the pylon's trip.
    mbPylonActive = on ? 1 : 0;
    if (!on)
        mpPylon->SetTarget(nullptr);
    return true;
}

void cVYRMyPell::SetPylonVisible(bool value)
{
    if (mpPylon)
        if (cIVYROccupant* occupant = mpPylon->GetOccupant())
            occupant->SetFlagAndNotify(value, true);
}

void cVYRMyPell::SetDispatchFollow(bool follow)
{
    if (mpDispatch)
        mpDispatch->SetFollow(follow);
}

bool cVYRMyPell::IsLandAt(Float32 x, Float32 z) const
{
    const cIVYRCity* city = VYRGetCity();
    const auto* terrain = city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
    // Ground exactly at sea level counts as water, and so does every point while there is no city
    // or terrain.
    return terrain && terrain->GetAltitude(x, z) > terrain->GetSeaLevel();
}

Sint32 cVYRMyPell::GetMarkerId() const
{
    return mpDispatch ? mpDispatch->GetMarkerId() : static_cast<Sint32>(mStoredMarkerId);
}

// The table is published first because the global "mypell" may still hold another avatar's facts.
// An avatar in the empty state meets no condition.
bool cVYRMyPell::EvaluateAdviceCondition(Uint32 id)
{
    if (mState == kMyPellStateNone)
        return false;
    PublishScriptTable();
    return IsCommandTriggered(id);
}

// ---- Messages

bool cVYRMyPell::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        // Opens the guide tool for an active avatar, whatever the message's name suggests.
        case kVYRMessageMyPell_DebugPrintMyPellDispatch:
            if (IsActive())
                VYRStartMyPellGuideTool(static_cast<cIVYRMyPellSubject*>(this), false);
            return true;
        case kVYRMessageMyPell_DebugPrintMyPellsInfo:
            return true;
        case kVYRMessageMyPell_DebugPrintMyPellChangeHouse:
        case kVYRMessageMyPell_DebugPrintMyPellChangeJob:
            // The value 0 addresses every avatar, another one just the avatar with that advisor
            // id.
            if (message->GetData(1) == 0 || message->GetData(1) == GetAdvisorID())
                VYREndCurrentMyPellTool();
            return true;
        case kVYRMessagePostCityInit:
            ClearMarkerAndBalloons();
            SetPylonVisible(false);
            return true;
        case kMyPellMessageTypeUpdate:
        {
            // The update reaches other avatars too. Both sides of the comparison are the
            // cIVYRMyPell interface, as an object with several bases has a different address for
            // each.
            cKWRefPtr<cIVYRMyPell> pell;
            if (message->GetObject(2, kVYRMyPellIID, pell.AsPPVoid()) &&
                pell.get() == static_cast<cIVYRMyPell*>(this))
            {
                _RefreshEvaluation();
                ScheduleBalloons(true);
            }
            return true;
        }
        case kVYRMessageAnimationTick:
            _OnPausedTick();
            return true;
        case kNotificationMessageTypeID:
            _OnNotification(message->GetData(1), message->GetData(2), message->GetData(3));
            return true;
        default:
            return cVYRAdvisor::DoMessage(message);
    }
}

// While the city is paused the days stand still, so the balloons are looked at by the clock.
void cVYRMyPell::_OnPausedTick()
{
    if (mState == kMyPellStateNone)
        return;
    const auto* simulator = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!simulator || !simulator->IsAnyPaused() ||
        mStreetTimer.GetElapsed() <= kPellPausedBalloonSeconds)
        return;
    ScheduleBalloons(true);
    // Restarted only after a look at the balloons, so the looks stay spaced out however often the
    // tick comes.
    mStreetTimer.Start();
}

// Turns what the dispatch reports into the avatar's state, the pylon's kind and the trip fields.
// The old value comes before the new one here, while _UpdateTripProperties takes the new one
// first.
void cVYRMyPell::_OnNotification(Uint32 id, Uint32 oldValue, Uint32 newValue)
{
    if (!mpDispatch)
        return;
    cVYRMyPellDispatch& dispatch = *mpDispatch;
    const bool pylonStep =
        mpPylon && mbPylonActive && _IsPylonDestination(dispatch.GetDestination());
    // The trip is over in one of three ways, and from now on OnNewDay waits for the time to run
    // out before it drops the pylon.
    if (mpPylon && (id == kDispatchNotifyStoppedShort || id == kDispatchNotifyTripEnded ||
                    id == kDispatchNotifyArrived))
        mPylonTimer.Start();
    switch (id)
    {
        case kDispatchNotifyLegEnded:
            GetIdleAnimationOffset();
            break;
        case kDispatchNotifyFlags:
            _UpdateTripProperties(-1, -1, static_cast<Sint32>(newValue),
                                  static_cast<Sint32>(oldValue), false);
            break;
        case kDispatchNotifyState:
            _UpdateTripProperties(static_cast<Sint32>(newValue), static_cast<Sint32>(oldValue), -1,
                                  -1, false);
            break;
        case kDispatchNotifyStoppedShort:
            if (pylonStep)
            {
                _SendUpdate();
                mpPylon->SetKind(kPellPylonKindFailed);
            }
            break;
        case kDispatchNotifyTripStarted:
        {
            const cVYRMyPellPlace& destination = dispatch.GetDestination();
            // Home is compared before work. During the very first trip the moved-in state is kept,
            // because it is what tells the arrival code to announce the move-in.
            if (destination == dispatch.GetHomePlace())
            {
                if (mState != kMyPellStateMovedIn)
                    mState = kMyPellStateToHome;
            }
            else if (destination == dispatch.GetWorkPlace())
                mState = kMyPellStateToWork;
            else
                mState = kMyPellStateElsewhere;
            _SendUpdate();
            break;
        }
        case kDispatchNotifyTripEnded:
            if (pylonStep)
                mpPylon->SetKind(kPellPylonKindFailed);
            // The trip was a search for work that ended without arriving, so the job is dropped
            // and a new search begins.
            if (dispatch.GetDestination().seekWork)
                _SeekNewJob();
            else if (dispatch.HasFlag(kTripHomeSet) && mState == kMyPellStateMovedIn)
            {
                mState = kMyPellStateAtHome;
                OnMovedIn();
            }
            break;
        case kDispatchNotifyArrived:
            // The state is set before OnMovedIn, because that call refreshes the script table and
            // raises the event, and both should show the avatar at home.
            if (dispatch.GetCurrentPlace() == dispatch.GetHomePlace())
            {
                if (mState == kMyPellStateMovedIn)
                {
                    mState = kMyPellStateAtHome;
                    OnMovedIn();
                }
                mState = kMyPellStateAtHome;
            }
            else if (dispatch.GetCurrentPlace() == dispatch.GetWorkPlace())
                mState = kMyPellStateAtWork;
            if (pylonStep)
            {
                _SendUpdate();
                mpPylon->SetKind(kPellPylonKindReached);
            }
            break;
        case kDispatchNotifyWorkChanged:
            _OnWorkChanged();
            break;
        default:
            break;
    }
}

// Takes over the workplace the dispatch has settled on. One with an occupant is a building in this
// city and clears the neighbour job. Otherwise the region coordinates name a neighbour city, whose
// own cell is kept for the path search in CheckCommute.
void cVYRMyPell::_OnWorkChanged()
{
    const cVYRMyPellPlace work = mpDispatch->GetWorkPlace();
    if (work.occupant)
    {
        cIVYRLot* lot = work.GetLot();
        mpJob = lot ? lot->GetBuilding() : nullptr;
        if (!mpJob)
            return;
        mJobCellX = work.cellX;
        mJobCellZ = work.cellZ;
        mUnemployedDays = 0;
        mpJobLot = nullptr;
        _RefreshEvaluation();
        RaiseAdviceEvent(kPellEventJobTaken, 0);
        return;
    }
    if (cIVYRRegionalCity* city = cVYRMyPellPlace::RegionalCityAt(work.regionX, work.regionZ))
        mpJobLot = city;
    if (!mpJobLot)
        return;
    mJobRegionX = work.regionX;
    mJobRegionZ = work.regionZ;
    mJobCellX = work.cellX;
    mJobCellZ = work.cellZ;
    mUnemployedDays = 0;
    _RefreshEvaluation();
    RaiseAdviceEvent(kPellEventJobTaken, 0);
    mpJob = nullptr;
}

// ---- Script table

bool cVYRMyPell::_EnsureScriptTable()
{
    if (!mpLua)
        return false;
    // The Lua reference keeps the table alive between calls and is positive once it exists. It is
    // stored before the forced update, since _UpdateTripProperties returns at once without it.
    if (mScriptTable <= 0)
    {
        mpLua->NewTable();
        mScriptTable = mpLua->Ref(true);
        _UpdateTripProperties(-1, -1, -1, -1, true);
    }
    return mScriptTable > 0;
}

// The global holds one avatar at a time, so this has to run before any script that should see this
// one. True is returned whenever a Lua state exists.
bool cVYRMyPell::PublishScriptTable()
{
    if (!mpLua)
        return false;
    if (_EnsureScriptTable())
    {
        mpLua->GetRef(mScriptTable);
        mpLua->SetGlobal("mypell");
    }
    return true;
}

// Needs the target table on top of the stack. After the two pushes it lies at -3, and SetTable
// takes the name and the value off again, so the stack ends as it began.
void cVYRMyPell::_SetNumberField(const char* name, double value)
{
    mpLua->PushString(name);
    mpLua->PushNumber(value);
    mpLua->SetTable(-3);
}

void cVYRMyPell::_SetObjectField(const char* name, cIKWUnknown* object, Uint32 scriptType)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    mpLua->PushString(name);
    if (object && system)
    {
        // This reference belongs to the script's value from now on, apart from the ones held on
        // this side.
        object->AddRef();
        mpLua->PushTaggedPointer(object, system->GetLuaTag(scriptType));
    }
    else
    {
        // Holds nothing and carries no tag, so no release runs for it.
        void* block = mpLua->NewUserData(sizeof(void*));
        std::memset(block, 0, sizeof(void*));
    }
    mpLua->SetTable(-3);
}

// Creates the string and hands it to the script table once. Later calls return the same string,
// and changing its text is enough for scripts to see it. The table has to be on top of the stack
// for the first call.
cPXString& cVYRMyPell::_ScriptLabel(cKWRefPtr<cPXString>& label, const char* field)
{
    if (!label)
    {
        label = cPXString::Create();
        _SetObjectField(field, static_cast<cIKWString*>(label.get()), kPellScriptTypeString);
    }
    return *label;
}

// A new advice subject wraps the building at each refresh. Without a building the field still gets
// an empty placeholder, so scripts find it defined.
void cVYRMyPell::_SetLocationField(const char* name, cIVYRBuildingOccupant* building)
{
    cKWRefPtr<cIVYRAdviceSubject> subject;
    cIKWCOM* com = building ? KWGetCOM() : nullptr;
    if (!com ||
        !com->GetClassObject(kVYRAdviceSubjectCID, kVYRAdviceSubjectIID, subject.AsPPVoid()) ||
        !subject)
    {
        _SetObjectField(name, nullptr, kPellScriptTypeSubject);
        return;
    }
    subject->SetObject(building);
    _SetObjectField(name, subject.get(), kPellScriptTypeSubject);
}

// Reuses the subject already stored in the field and points it at another occupant, which may be
// null to clear it. The tag is tested because an empty placeholder is user data as well but holds
// no subject.
void cVYRMyPell::_SetSubjectField(const char* name, cIVYROccupant* occupant)
{
    cIVYRAdvisorSystem* system = VYRGetAdvisorSystem();
    if (!system)
        return;
    mpLua->PushString(name);
    mpLua->GetTable(-2);
    cIVYRAdviceSubject* subject = nullptr;
    if (mpLua->IsUserData(-1) && mpLua->GetTag(-1) == system->GetLuaTag(kPellScriptTypeSubject))
        subject = static_cast<cIVYRAdviceSubject*>(mpLua->ToTaggedPointer(-1));
    // The pointer stays valid after the pop, because the table still holds the value.
    mpLua->Pop(1);
    cKWRefPtr<cIVYRAdviceSubject> made;
    if (!subject)
    {
        cIKWCOM* com = KWGetCOM();
        if (!com ||
            !com->GetClassObject(kVYRAdviceSubjectCID, kVYRAdviceSubjectIID, made.AsPPVoid()) ||
            !made)
            return;
        _SetObjectField(name, made.get(), kPellScriptTypeSubject);
        subject = made.get();
    }
    subject->SetObject(occupant);
}

// Writes the avatar's own facts. It pushes and pops the table itself, so it can be called with or
// without one already on the stack.
void cVYRMyPell::_RefreshScriptProperties()
{
    if (!_EnsureScriptTable())
        return;
    mpLua->GetRef(mScriptTable);
    _SetNumberField("state", mState);
    _SetNumberField("age", mAge);
    _SetNumberField("wealth", mWealth);
    _SetNumberField("generation", mGeneration);
    _SetNumberField("retired", mbRetired);
    _SetNumberField("zodiac", mZodiac);
    _SetNumberField("is_male", mbMale);
    _SetNumberField("last_local_disaster", mLastLocalDisaster);
    _SetLocationField("home_location", mpHome.get());
    _SetLocationField("job_location", mpJob.get());
    const cKWRefPtr<cPXString> name(cPXString::Create());
    *name = cVYRAdvisor::GetName();
    _SetObjectField("name", static_cast<cIKWString*>(name.get()), kPellScriptTypeString);
    mpLua->Pop(1);
}

// Equal values in a pair mean "no change", and callers pass -1 twice for the pair they do not
// report. With force set, both groups are written even so, which fills a new table with starting
// values.
void cVYRMyPell::_UpdateTripProperties(Sint32 phase, Sint32 previousPhase, Sint32 flags,
                                       Sint32 previousFlags, bool force)
{
    if (!mpLua || mScriptTable < 1 || !IsActive() || !mpDispatch)
        return;
    cVYRMyPellDispatch& dispatch = *mpDispatch;
    // Remembered so that the stack can be put back at the end, whatever the calls in between left
    // on it.
    const int top = mpLua->GetTop();
    mpLua->GetRef(mScriptTable);
    const bool phaseChanged = phase != previousPhase || force;
    bool modeWritten = false;
    if (phaseChanged)
    {
        _SetNumberField("trip_in_transit", phase == kTripStateInTransit ? 1 : 0);
        _SetNumberField("trip_at_location", phase == kTripStateAtLocation ? 1 : 0);
        if (phase == kTripStateAtLocation)
        {
            if (dispatch.GetCurrentPlace() == dispatch.GetHomePlace())
            {
                // Read before the state is changed. The first arrival at a new home announces the
                // move-in, a later one shows a thought about the home.
                const bool first = mState == kMyPellStateMovedIn;
                mState = kMyPellStateAtHome;
                if (first)
                    OnMovedIn();
                else
                    _ShowHomeThought();
            }
            else if (dispatch.GetCurrentPlace() == dispatch.GetWorkPlace())
                mState = kMyPellStateAtWork;
            else if (_IsPylonDestination(dispatch.GetDestination()))
            {
                _SendUpdate();
                mpPylon->SetKind(kPellPylonKindReached);
                mPylonTimer.Start();
            }
            _RefreshScriptProperties();
            // Puts the table on top again for the field below. The extra entry goes when the stack
            // is put back at the end.
            mpLua->GetRef(mScriptTable);
            // Home and work are told by the state; any other place by its occupant.
            const cVYRMyPellPlace& here = dispatch.GetCurrentPlace();
            const bool known = here == dispatch.GetWorkPlace() || here == dispatch.GetHomePlace();
            _SetSubjectField("destination_subject", known ? nullptr : here.occupant.get());
        }
        else if (phase == kTripStateInTransit)
            _SetSubjectField("destination_subject", dispatch.GetDestination().occupant.get());
    }
    // The bits that differ: 0x5 against 0x4 gives 0x1, and -1 against -1 gives 0. A change in the
    // marker bit alone does not count as news for the scripts.
    const Uint32 changed = static_cast<Uint32>(flags ^ previousFlags);
    if ((changed & ~kTripMarkerWanted) != 0 || force)
    {
        _SetNumberField("trip_at_transit_switch", dispatch.HasFlag(kTripAtTransitSwitch));
        _SetNumberField("trip_idle", dispatch.HasFlag(kTripIdle));
        // Raised when the bit goes from clear to set, so one approach makes one event even if
        // other flags change meanwhile.
        if ((static_cast<Uint32>(flags) & kTripApproaching) &&
            !(static_cast<Uint32>(previousFlags) & kTripApproaching))
            RaiseAdviceEvent(kPellEventApproaching, 0);
        const Sint32 mode = dispatch.GetTravelMode();
        // At most one mode matches, since the values in the table differ. A mode that the table
        // does not name leaves kTravelModeNone as the last trip type.
        Sint32 matched = kTravelModeNone;
        for (const auto& [name, value] : kPellTripModes)
        {
            _SetNumberField(name, mode == value ? 1 : 0);
            if (mode == value)
                matched = value;
        }
        _SetNumberField("last_trip_type", matched);
        modeWritten = true;
    }
    _UpdateTripNeighbourhood(phase, force);
    mpLua->SetTop(top);
    // A forced call comes from _EnsureScriptTable, possibly in the middle of a refresh. An update
    // sent from there would be answered by DoMessage with yet another refresh.
    if (phase != previousPhase && !modeWritten && !force)
        _SendUpdate();
}

// ---- Record

bool cVYRMyPell::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order, so a new field needs a higher version and a
    // matching test there. An avatar in the empty state saves only the version, the state and the
    // base class's part.
    stream.WriteUint16(kVersion);
    stream.WriteUint8(static_cast<Uint8>(mState));
    if (mState != kMyPellStateNone)
    {
        stream.WriteUint8(mStatus);
        VYRWriteObjectRef(stream, mpHome.get());
        stream.WriteUint32(mHomeCellX);
        stream.WriteUint32(mHomeCellZ);
        VYRWriteObjectRef(stream, mpJob.get());
        const Sint32 job[4] = {mJobRegionX, mJobRegionZ, mJobCellX, mJobCellZ};
        VYRWriteSint32x4(stream, job);
        stream.WriteUint32(mUnemployedDays);
        VYRWriteUint32x3(stream, mStoredKey);
        stream.WriteUint8(static_cast<Uint8>(mWealth));
        stream.WriteUint16(mGeneration);
        stream.WriteUint8(mZodiac);
        VYRWriteBool(stream, mbMale != 0);
        stream.WriteString(mSecondName);
        stream.WriteUint8(mAge);
        stream.WriteUint8(mBirthMonth);
        stream.WriteUint32(mPictureInstance);
        stream.WriteString(mPictureFile);
        stream.WriteUint32(mLastCommuteTime);
        VYRWriteBool(stream, mbRetired != 0);
        stream.WriteUint32(mLastLocalDisaster);
        VYRWriteTriple(stream, mPosition);
        stream.WriteUint8(mEQIndex);
        stream.WriteFloat32(mDeltaEQ);
        VYRWriteFloat6(stream, mEQHistory);
        stream.WriteUint8(mHQIndex);
        stream.WriteFloat32(mDeltaHQ);
        VYRWriteFloat6(stream, mHQHistory);
        VYRWriteUint32x3(stream, mPedestrianModelKey);
        VYRWriteUint32x3(stream, mCarModelKey);
        stream.WriteSint32(static_cast<Sint32>(mCarModelValue));
        stream.WriteSint32(static_cast<Sint32>(mPedestrianModelValue));
        VYRWriteObjectRef(stream, mpDispatch ? static_cast<cIVYRMyPellDispatch*>(mpDispatch.get())
                                             : nullptr);
        VYRWriteTimer(stream, mPylonTimer);
        // A pylon the player is still placing stays out of the save.
        const bool pylon = mpPylon && !mpPylon->IsExcluded();
        VYRWriteBool(stream, pylon);
        if (pylon)
            VYRWriteObjectRef(stream, mpPylon.get());
        VYRWriteBool(stream, mbPylonActive != 0);
        stream.WriteSint32(static_cast<Sint32>(mLastPlayerTripDay));
    }
    return cVYRAdvisor::Write(stream);
}

bool cVYRMyPell::Read(cIKWReadStream& stream)
{
    // A save from a newer version or with an unknown state is refused before anything is changed.
    Uint16 version = 0;
    Uint8 state = 0;
    if (!stream.ReadUint16(&version) || version > kVersion || !stream.ReadUint8(&state) ||
        state > kPellLastState)
        return false;
    if (state != kMyPellStateNone)
    {
        // Fields whose stored type differs from the member's go through locals and are copied once
        // this whole group has been read.
        Uint8 wealth = 0;
        Sint32 job[4] = {};
        bool male = false;
        bool retired = false;
        if (!stream.ReadUint8(&mStatus) ||
            !VYRReadObjectRef(stream, kVYRBuildingOccupantIID, mpHome.AsPPVoid(), false) ||
            !stream.ReadUint32(&mHomeCellX) || !stream.ReadUint32(&mHomeCellZ) ||
            !VYRReadObjectRef(stream, kVYRBuildingOccupantIID, mpJob.AsPPVoid(), false) ||
            !VYRReadSint32x4(stream, job).IsOK() || !stream.ReadUint32(&mUnemployedDays) ||
            !VYRReadUint32x3(stream, mStoredKey).IsOK() || !stream.ReadUint8(&wealth) ||
            !stream.ReadUint16(&mGeneration) || !stream.ReadUint8(&mZodiac) ||
            !VYRReadBool(stream, male).IsOK() || !stream.ReadString(mSecondName) ||
            !stream.ReadUint8(&mAge) || !stream.ReadUint8(&mBirthMonth) ||
            !stream.ReadUint32(&mPictureInstance) || !stream.ReadString(mPictureFile) ||
            !stream.ReadUint32(&mLastCommuteTime) || !VYRReadBool(stream, retired).IsOK() ||
            !stream.ReadUint32(&mLastLocalDisaster) || !VYRReadTriple(stream, mPosition).IsOK() ||
            !stream.ReadUint8(&mEQIndex) || !stream.ReadFloat32(&mDeltaEQ) ||
            !VYRReadFloat6(stream, mEQHistory).IsOK() || !stream.ReadUint8(&mHQIndex) ||
            !stream.ReadFloat32(&mDeltaHQ) || !VYRReadFloat6(stream, mHQHistory).IsOK())
            return false;
        mJobRegionX = job[0];
        mJobRegionZ = job[1];
        mJobCellX = job[2];
        mJobCellZ = job[3];
        mWealth = wealth;
        mbMale = male ? 1 : 0;
        mbRetired = retired ? 1 : 0;
        // Brought into range at once, since the saved byte could hold any number up to 255.
        mEQIndex = _PellHistoryIndex(mEQIndex);
        mHQIndex = _PellHistoryIndex(mHQIndex);
        // Versions 11 to 14 hold five numbers here that are read and thrown away, to keep the
        // following fields in step. From version 15 on the two model keys stand in their place,
        // and older saves have neither.
        if (version >= 11 && version <= 14)
        {
            Sint32 unused[5];
            for (Sint32& value : unused)
                if (!stream.ReadSint32(&value))
                    return false;
        }
        else if (version >= 15 && (!VYRReadUint32x3(stream, mPedestrianModelKey).IsOK() ||
                                   !VYRReadUint32x3(stream, mCarModelKey).IsOK()))
            return false;
        if (version >= 17)
        {
            Sint32 car = 0;
            Sint32 pedestrian = 0;
            if (!stream.ReadSint32(&car) || !stream.ReadSint32(&pedestrian))
                return false;
            mCarModelValue = static_cast<Uint32>(car);
            mPedestrianModelValue = static_cast<Uint32>(pedestrian);
        }
        // Version 12 holds the dispatch's data within the avatar's own record, and later versions
        // refer to it as an object. Before that there was none, so the pointer is left empty and
        // Init makes a new one.
        if (version == 12)
        {
            if (!mpDispatch)
                mpDispatch = new cVYRMyPellDispatch(static_cast<cIVYRMyPell*>(this));
            if (!mpDispatch->Read(stream))
                return false;
        }
        else if (version >= 13)
        {
            if (mpDispatch)
                mpDispatch->Shutdown();
            mpDispatch = nullptr;
            cKWRefPtr<cIVYRMyPellDispatch> read;
            if (!VYRReadObjectRef(stream, kVYRMyPellDispatchIID, read.AsPPVoid(), false))
                return false;
            mpDispatch = static_cast<cVYRMyPellDispatch*>(read.get());
        }
        else
        {
            if (mpDispatch)
                mpDispatch->Shutdown();
            mpDispatch = nullptr;
        }
        // A dispatch restored as an object was not built by this avatar, so it has to be told whom
        // to report to.
        if (mpDispatch)
            mpDispatch->AdoptOwner(static_cast<cIVYRMyPell*>(this));
        if (version >= 12)
        {
            bool hasPylon = false;
            if (!VYRReadTimer(stream, mPylonTimer).IsOK() || !VYRReadBool(stream, hasPylon).IsOK())
                return false;
            if (hasPylon)
            {
                mpPylon = nullptr;
                if (!VYRReadObjectRef(stream, kVYRPylonOccupantIID, mpPylon.AsPPVoid(), false))
                    return false;
            }
        }
        // The values that older versions lack keep these defaults: the pylon is inactive before
        // version 14, and the last player trip is on day 0 before version 16.
        bool pylonActive = false;
        if (version >= 14 && !VYRReadBool(stream, pylonActive).IsOK())
            return false;
        mbPylonActive = pylonActive ? 1 : 0;
        Sint32 tripDay = 0;
        if (version >= 16 && !stream.ReadSint32(&tripDay))
            return false;
        mLastPlayerTripDay = static_cast<Uint32>(tripDay);
    }
    // Set after the avatar's own part has been read, so an early false leaves the former state,
    // though other members may already hold values from the stream.
    mState = state;
    return cVYRAdvisor::Read(stream);
}
