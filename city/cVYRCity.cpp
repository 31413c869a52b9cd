/*
 * Runs an open city: creates, starts and stops its subsystems, holds its names, size and locks,
 * answers messages, and saves and loads its record. For a saved city Read comes first and fills
 * part of mSubsystems; Init then makes the ones still missing, caches them and starts them, and
 * Shutdown takes them down in an order of its own. The size must be known before Init, because the
 * occupant manager is sized as it is created. Write and Read walk the same fields and the same
 * subsystem table, so the two have to change together.
 */
#include "city/cVYRCity.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRTextHelpers.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRCitySubsystems.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWLog.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "region/VYRCityImages.h"
#include "region/VYRCityRegionImages.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWPropertyHolder.h"
#include "resdb/cKWReadRecordRef.h"
#include "resdb/cKWResourceKeyList.h"
#include "resdb/cKWWriteRecordRef.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/cKWVariant.h"
#include "util/cPXCommandLine.h"
#include "util/cPXRandom.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr Uint32 kCheatRenameCity = 0xea73fcc2;
constexpr Uint32 kCheatRenameMayor = 0xea73fcd8;
// A progress message that only keeps the loading screen moving, sent at most this often while
// the subsystems start.
constexpr Uint32 kInitProgressValue = 1;
constexpr Uint32 kInitProgressIntervalMs = 500;
constexpr Uint32 kCommandResultRefused = 2;
// A cell is 16 m wide, so 1024 m make 64 cells.
constexpr Float32 kCellsPerMetre = 0.0625f;
constexpr Uint32 kPassThroughGroup = 0xab85e27d;
// A larger record of this group is dropped on loading and is therefore absent from the next save.
constexpr Uint32 kMaxPassThroughBytes = 10000000;
constexpr Uint32 kDefaultNameGroup = 0x6a231eaa;
constexpr Uint32 kDefaultNameInstance = 0xaa738c4e;
constexpr Uint32 kCityNameOverrideGroup = 0x6aaee931;
constexpr Uint32 kMayorNameOverrideGroup = 0x6aaee932;
// The cheat-code manager's state, kept with the city.
constexpr Uint32 kCheatStateType = 0x89d9b9ee;
constexpr Uint32 kCheatStateGroup = 0x69d9b9f1;
// _ReadCheatCodeState ignores a record stored under another version, so a change of its layout
// needs a new number here.
constexpr Uint16 kCheatStateVersion = 1;
constexpr Uint32 kLotManagerIID = 0x681905bd;

// Local 0:00 on 31 January 2000 as a daylight-saving time, in UTC, is that day's UTC midnight
// plus the zone's standard offset less an hour; the offset cancels in the city id.
constexpr Sint64 kCityIDEpoch = 949276800 - 3600;

enum eCommand : Uint32
{
    kCommandGetCityName = 0xcbac4b3f,
    kCommandSetCityName = 0x6bac4b40,
    kCommandGetMayorName = 0xebac4b41,
    kCommandSetMayorName = 0xebac4b42,
    kCommandGetCitySize = 0xabac4a22,
    kCommandGetCityEstablished = 0x8bb5eae9,
    kCommandSetCityEstablished = 0xabb5eaeb,
};

// One table drives the command registration, the message targets and the removal of both. A new
// command needs an entry here and a case in _DoCommand; without the entry the city neither
// registers it nor listens for it.
constexpr KWCommandRecord kCommands[] = {
    {kCommandGetCityName, "GetCityName", ""},
    {kCommandSetCityName, "SetCityName", "name:text"},
    {kCommandGetMayorName, "GetMayorName", ""},
    {kCommandSetMayorName, "SetMayorName", "name:text"},
    {kCommandGetCitySize, "GetCitySize", ""},
    {kCommandGetCityEstablished, "GetCityEstablished", ""},
    {kCommandSetCityEstablished, "SetCityEstablished", "established:bool?"},
};

// The subsystems the city record refers to, in the record's order; the last three came with
// record versions 9, 11 and 12.
constexpr eVYRCitySubsystem kSavedSubsystems[] = {
    kVYRSubsystemHistoryWarehouse,
    kVYRSubsystemDemolition,
    kVYRSubsystemDispatchManager,
    kVYRSubsystemOccupantManager,
    kVYRSubsystemPropManager,
    kVYRSubsystemZoneManager,
    kVYRSubsystemZoneDeveloper,
    kVYRSubsystemLotManager,
    kVYRSubsystemLotConfigurationManager,
    kVYRSubsystemPropDeveloper,
    kVYRSubsystemNetworkLotManager,
    kVYRSubsystemLandfillDeveloper,
    kVYRSubsystemAirportDeveloper,
    kVYRSubsystemSeaportDeveloper,
    kVYRSubsystemParkManager,
    kVYRSubsystemLotDeveloper,
    kVYRSubsystemTractDeveloper,
    kVYRSubsystemSimulator,
    kVYRSubsystemAuraSimulator,
    kVYRSubsystemBudgetSimulator,
    kVYRSubsystemBuildingDevelopmentSimulator,
    kVYRSubsystemCommercialSimulator,
    kVYRSubsystemCrimeSimulator,
    kVYRSubsystemDemandSimulator,
    kVYRSubsystemFireProtectionSimulator,
    kVYRSubsystemFlammabilitySimulator,
    kVYRSubsystemFloraSimulator,
    kVYRSubsystemIndustrialSimulator,
    kVYRSubsystemLandValueSimulator,
    kVYRSubsystemNeighborsSimulator,
    kVYRSubsystemOrdinanceSimulator,
    kVYRSubsystemPlumbingSimulator,
    kVYRSubsystemPoliceSimulator,
    kVYRSubsystemPollutionSimulator,
    kVYRSubsystemPowerSimulator,
    kVYRSubsystemResidentialSimulator,
    kVYRSubsystemTrafficSimulator,
    kVYRSubsystemWeatherSimulator,
    kVYRSubsystemCivicBuildingSimulator,
    kVYRSubsystemAutomataScriptSystem,
    kVYRSubsystemAutomataControllerManager,
    kVYRSubsystemTrafficNetworkMap,
    kVYRSubsystemVehicleManager,
    kVYRSubsystemPedestrianManager,
    kVYRSubsystemAircraftManager,
    kVYRSubsystemWatercraftManager,
    kVYRSubsystemAdvisorSystem,
    kVYRSubsystemTutorialSystem,
    kVYRSubsystemTerrain,
    kVYRSubsystem24HourClock,
    kVYRSubsystemCityDetailManager,
    kVYRSubsystemCitySituationManager,
    kVYRSubsystemNetworkManager,
};
// The table's order is part of the saved format, since Write and Read both walk it entry by entry.
// Moving or inserting an entry would shift the references behind it in existing saves; a new one
// goes at the end, with its first version given below.
static_assert(std::size(kSavedSubsystems) == 53);

// Gives the oldest record version that holds a reference to the subsystem. Read passes over the
// entry for older records without taking bytes from the stream: a version 10 record has the city
// detail manager (9) but neither the situation manager (11) nor the network manager (12).
Uint32 _FirstVersionOf(eVYRCitySubsystem which)
{
    switch (which)
    {
        case kVYRSubsystemCityDetailManager:
            return 9;
        case kVYRSubsystemCitySituationManager:
            return 11;
        case kVYRSubsystemNetworkManager:
            return 12;
        default:
            return cVYRCity::kOldestRecordVersion;
    }
}

// The region-view images of a save: the first one decides whether the old file's are taken.
const cKWPersistResourceKey kRegionImageKeys[] = {
    {0x8a2482b9, 0x4a2482bb, 0},
    {0x2026960b, 0x4a2482bb, 1},
    {0x8a2482b9, 0x4a2482bb, 2},
    {0x2026960b, 0x4a2482bb, 3},
};

Uint32 _NewCityID()
{
    cPXRandom random(cPXRandom::kSeedFromClock);
    const Sint64 seconds = PXGetClockSource().GetCalendarSeconds() - kCityIDEpoch;
    // A second owns sixteen ids, and four random bits choose among them: 100 seconds after the
    // epoch the id lies between 1600 and 1615. The cast keeps the low 32 bits, so the range starts
    // over after 2^28 seconds, about eight and a half years.
    return static_cast<Uint32>(seconds * 16) + (random.NextRaw() & 15);
}

// A missing subsystem is named once per run, not at every city.
void _LogMissingSubsystem(eVYRCitySubsystem which)
{
    static bool logged[kVYRCitySubsystemCount] = {};
    if (logged[which])
        return;
    logged[which] = true;
    KWLogError("Error: cVYRCity::_CreateSubsystems : Could not create %s (%08x)\n",
               kVYRCitySubsystems[which].name, kVYRCitySubsystems[which].classId);
}

void _DrainMessageQueue()
{
    cKWRefPtr<cIVYRApp> app;
    if (cIKWUnknown* application = KWGetApplication())
        application->QueryInterface(kVYRAppIID, app.AsPPVoid());
    if (app)
        app->DrainMessageQueue(100, 500, 5000);
}

// Keeps the first non-empty value a text had before it was replaced. Starting from empty texts,
// setting A leaves first empty, setting B then stores A in first, and setting C leaves A there.
// The old value has to be saved before current is overwritten.
void _SetName(cPXString& current, cPXString& first, const cIKWString& value, Uint32 limit)
{
    if (first.IsEmpty())
        first = current;
    current = value;
    // Every cut keeps whole characters, so a name never ends in a broken one.
    VYRTruncateToByteLength(current, limit);
}

// Finds the database segment behind a record stream, for reading and writing alike. The iid must
// name the interface of tRecord, because the pointer is filled through an untyped address. A
// stream that is no record, or a record without a segment, gives an empty reference, which the
// caller has to test.
template <typename tRecord>
cKWRefPtr<cIKWDBSegment> _RecordSegment(cIKWUnknown& stream, Uint32 iid)
{
    cKWRefPtr<tRecord> record;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!stream.QueryInterface(iid, record.AsPPVoid()) || !record || !record->GetSegment())
        return segment;
    segment = record->GetSegment()->GetDBSegment();
    return segment;
}

// NaN and infinity fail as well; a bare comparison with zero would let infinity through to the
// conversion into a cell count.
bool _IsPositive(Float32 value)
{
    return std::isfinite(value) && value > 0;
}

// The simulation driver of the open city: it is a system service exactly while a city is open.
cKWRefPtr<cIVYRSimulator> _CitySimulatorService()
{
    cKWRefPtr<cIVYRSimulator> simulator;
    KWGetSystemService(kVYRSimulatorSysServiceId, kVYRSimulatorIID, simulator);
    return simulator;
}

} // namespace

// A new city takes the present language and country as both founding and current ones; Read
// replaces all four, and the id too. SetVYRCity comes last, when these fields are already filled.
cVYRCity::cVYRCity() : mCityID(_NewCityID()), mpProperties(new cKWPropertyHolder())
{
    if (cIKWLanguageManager* languages = KWGetCachedLanguageManager())
    {
        mFoundingLanguage = mCurrentLanguage = languages->GetCurrentLanguage();
        mFoundingCountry = mCurrentCountry = languages->GetCurrentCountry();
    }
    SetVYRCity(this);
}

// Shutdown goes first, so that subsystems still held are let go before the global city entry is
// cleared. After an earlier explicit Shutdown it merely finds empty references.
cVYRCity::~cVYRCity()
{
    Shutdown();
    ClearVYRCity(this);
}

cIKWUnknown* cVYRCity::Create()
{
    return static_cast<cIVYRCity*>(new (std::nothrow) cVYRCity());
}

// The city's own interfaces are answered here, each through a cast to the matching base, because
// the bases lie at different addresses within the object. Other ids go to the property holder,
// whose answer returns before the AddRef below, so the city's count does not change for them.
bool cVYRCity::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRCityIID || iid == kVYRCityCID)
        *out = static_cast<cIVYRCity*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return mpProperties->QueryInterface(iid, out);
    AddRef();
    return true;
}

Uint32 cVYRCity::AddRef()
{
    return ++mRefCount;
}

// The last release deletes the object while the count still stands at 1. Subsystems that take and
// drop a reference during the destructor's Shutdown move it to 2 and back to 1, and so do not
// start a second delete.
Uint32 cVYRCity::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// ---- Start and stop

bool cVYRCity::Init()
{
    // A repeated call changes nothing, so targets, commands and codes are not registered twice.
    if (mbInitialized)
        return true;
    _RegisterTargets(true);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        for (const KWCommandRecord& command : kCommands)
            commands->RegisterCommand(command.id, command.name, command.help);
    _RegisterCheatCodes(true);

    // Creation is finished and the cache filled before the first Init below, so that a subsystem
    // can look up another one that starts later than itself.
    _CreateSubsystems();
    CacheCitySubsystems();
    const eVYRCitySubsystem* order = VYRCitySubsystemInitOrder();
    cPXTimer sinceProgress(cPXTimer::kMilliseconds);
    sinceProgress.Start();
    for (Uint32 step = 0; step < kVYRCitySubsystemCount; ++step)
    {
        // A subsystem that could not be made is skipped rather than called through null.
        if (cIVYRCitySubsystem* subsystem = mSubsystems[order[step]])
            subsystem->Init();
        // The loading screen moves its tips on with the progress messages; two a second are
        // enough, and each one redraws it.
        if (sinceProgress.GetElapsedTime() >= kInitProgressIntervalMs)
        {
            VYRSendProgressMessage(kInitProgressValue, cPXString());
            sinceProgress.Start();
        }
        // The opening day is read right after the history warehouse's turn, before the remaining
        // subsystems start. The step counts even when the warehouse itself could not be made;
        // without a simulator service mOpeningDay keeps its value.
        if (order[step] == kVYRSubsystemHistoryWarehouse)
            if (const cKWRefPtr<cIVYRSimulator> simulator = _CitySimulatorService())
                mOpeningDay = simulator->GetDayNumber();
    }
    // For a loaded city Read has already handed the saved cheat state to the manager, and clearing
    // it here would lose it. Only a new city starts with an empty list.
    if (!mbReadFromSave)
        if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
            cheats->ClearRecordedEntries();
    // The application keeps no city-creation record, so a new city starts not established.
    mbInitialized = true;
    return true;
}

// Takes down what Init set up. Each subsystem is shut down and the city's reference dropped before
// the next one's turn, so a later one finds null in the place of an earlier one. The city can be
// started again afterwards, since _CreateSubsystems refills empty places.
bool cVYRCity::Shutdown()
{
    if (!mbInitialized)
    {
        // A city read from a save that was then refused never started; its subsystems may
        // hold it in turn, so it lets go of them here or neither is ever freed.
        for (cKWRefPtr<cIVYRCitySubsystem>& subsystem : mSubsystems)
            subsystem.Reset();
        return true;
    }
    // Cleared before the first subsystem goes, so that the cached pointers do not outlast the
    // objects.
    ClearCitySubsystemCache();
    const eVYRCitySubsystem* order = VYRCitySubsystemShutdownOrder();
    for (Uint32 step = 0; step < kVYRCitySubsystemCount; ++step)
    {
        cKWRefPtr<cIVYRCitySubsystem>& subsystem = mSubsystems[order[step]];
        if (!subsystem)
            continue;
        subsystem->Shutdown();
        // What the occupants posted on their way out is delivered while the manager lives.
        if (order[step] == kVYRSubsystemOccupantManager)
            _DrainMessageQueue();
        subsystem.Reset();
    }
    _RegisterCheatCodes(false);
    _RegisterTargets(false);
    if (cIKWCommandServer* commands = KWGetCachedCommandServer())
        for (const KWCommandRecord& command : kCommands)
            commands->UnregisterCommand(command.id);
    // Subsystems that went after the occupant manager may have posted more. This second drain runs
    // when the city's own targets are already removed.
    _DrainMessageQueue();
    mbInitialized = false;
    return true;
}

// Adds or removes the city as a target through one lambda, so both directions cover the same
// message types. Cheat-code messages are absent from the list because they come through the
// cheat-code manager's notification targets. Without a message server nothing happens.
void cVYRCity::_RegisterTargets(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    cIKWMessageTarget* target = this;
    const auto apply = [&](Uint32 type)
    { add ? server->AddTarget(target, type) : server->RemoveTarget(target, type); };
    apply(kVYRMessagePreSave);
    for (const KWCommandRecord& command : kCommands)
        apply(command.id);
}

void cVYRCity::_RegisterCheatCodes(bool add)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats)
        return;
    cIKWMessageTarget* target = this;
    if (add)
    {
        // Code 0 hears every code; the typed code's id picks the rename.
        cheats->AddNotificationTarget(target, 0);
        cheats->RegisterCheatCode(kCheatRenameCity, cPXString("WhyRUAsleep"));
        cheats->RegisterCheatCode(kCheatRenameMayor, cPXString("GreetingsToMe"));
        return;
    }
    cheats->RemoveNotificationTarget(target, 0);
    cheats->UnregisterCheatCode(kCheatRenameCity);
    cheats->UnregisterCheatCode(kCheatRenameMayor);
}

// Fills the empty places of mSubsystems and leaves those alone that Read has filled from a save.
// One that cannot be made is logged and stays null, which Init, Shutdown and the callers of
// GetSubsystem have to allow for.
void cVYRCity::_CreateSubsystems()
{
    cIKWCOM* com = KWGetCOM();
    for (Uint32 i = 0; i < kVYRCitySubsystemCount; ++i)
    {
        const auto which = static_cast<eVYRCitySubsystem>(i);
        const sVYRCitySubsystemEntry& entry = kVYRCitySubsystems[i];
        cKWRefPtr<cIVYRCitySubsystem>& subsystem = mSubsystems[i];
        if (subsystem)
            continue;
        void* raw = nullptr;
        // The zone developer must come earlier in the enumeration than the lot manager: the loop
        // has to have made it by now, or this place stays empty. That case is not logged here.
        if (which == kVYRSubsystemLotManager)
        {
            // The zone developer seen through its second interface, not an object of its own.
            if (cIVYRCitySubsystem* developer = mSubsystems[kVYRSubsystemZoneDeveloper])
                developer->QueryInterface(entry.iid, &raw);
            subsystem.Attach(static_cast<cIVYRCitySubsystem*>(raw));
            continue;
        }
        if (com)
            com->GetClassObject(entry.classId, entry.iid, &raw);
        subsystem.Attach(static_cast<cIVYRCitySubsystem*>(raw));
        // Only a manager made here is given the size; one loaded from a save was passed over at
        // the top of the loop.
        if (!subsystem)
            _LogMissingSubsystem(which);
        else if (which == kVYRSubsystemOccupantManager)
            static_cast<cIVYROccupantManager*>(subsystem.get())->SetSize(mWidth, mDepth);
    }
}

// The pointer is borrowed: the city keeps its reference, and the caller must take its own to hold
// the object past Shutdown. A place not filled and an index past the table both give null.
cIVYRCitySubsystem* cVYRCity::GetSubsystem(eVYRCitySubsystem which) const
{
    return which < kVYRCitySubsystemCount ? mSubsystems[which].get() : nullptr;
}

// ---- Identity

bool cVYRCity::GetFoundingLanguage(Uint32& language, Uint32& country) const
{
    language = mFoundingLanguage;
    country = mFoundingCountry;
    return true;
}

bool cVYRCity::GetCurrentLanguage(Uint32& language, Uint32& country) const
{
    language = mCurrentLanguage;
    country = mCurrentCountry;
    return true;
}

// The command, the cheat code and the name override of a save all come through here, so they share
// the length limit and the record of the first name. The change message is posted even when the
// new name equals the old one.
void cVYRCity::SetCityName(const cIKWString& name)
{
    _SetName(mCityName, mFirstCityName, name, kMaxNameBytes);
    _PostNameChange(kVYRMessageCityNameChanged);
}

void cVYRCity::SetMayorName(const cIKWString& name)
{
    _SetName(mMayorName, mFirstMayorName, name, kMaxNameBytes);
    _PostNameChange(kVYRMessageMayorNameChanged);
}

// Unlike the two names, a change of this text is not announced by a message.
void cVYRCity::SetCityText(const cIKWString& text)
{
    _SetName(mCityText, mFirstCityText, text, kMaxTextBytes);
}

// Tells listeners of a new name, with the city itself as the message's data. The message is posted
// to the queue, whereas SetEstablished sends its own directly. The name is already stored when
// this runs, so a receiver that asks the city gets the new one.
void cVYRCity::_PostNameChange(Uint32 type)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message = server ? KWCreateMessage(type) : nullptr;
    if (!message)
        return;
    message->SetDataPointer(1, static_cast<cIVYRCity*>(this));
    message->SetObject2(static_cast<cIVYRCity*>(this));
    server->Post(message, false);
}

// Returns true also when there is no terrain or no segment, so the result does not show whether
// something was written.
bool cVYRCity::WriteRebuildData(cIKWDBSegmentSaveFile* segment)
{
    // The terrain is the one subsystem known to keep rebuild data.
    if (auto* terrain = static_cast<cITRNTerrain*>(GetTerrain()); terrain && segment)
        if (cIKWDBSegment* target = segment->GetDBSegment())
            terrain->WriteToSegment(target);
    return true;
}

void cVYRCity::SetEstablished(bool established)
{
    if (established == mbEstablished)
        return;
    // Stored before the message goes out, so that a receiver asking the city sees the new state.
    // The simulator is told last, after the listeners.
    mbEstablished = established;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server
            ? KWCreateMessage(established ? kVYRMessageCityEstablished : kVYRMessageCityObliterated)
            : nullptr;
    if (message)
    {
        message->SetDataPointer(1, static_cast<cIVYRCity*>(this));
        message->SetObject2(static_cast<cIVYRCity*>(this));
        server->Send(message);
    }
    if (const cKWRefPtr<cIVYRSimulator> simulator = _CitySimulatorService())
        simulator->SetCityEstablished(established);
}

// Levels run from 0 to 2 and a larger one is cut to 2, so a stored 7 becomes 2. Read relies on
// this for the byte it takes from a save.
void cVYRCity::SetDifficultyLevel(Uint32 level)
{
    mDifficultyLevel = std::min<Uint32>(level, 2);
}

void cVYRCity::GetLocation(Float32& longitude, Float32& latitude) const
{
    longitude = mLongitude;
    latitude = mLatitude;
}

// A value beyond the range is cut at the edge, not wrapped around: longitude 190 becomes 180 and
// not -170.
void cVYRCity::SetLocation(Float32 longitude, Float32 latitude)
{
    mLongitude = std::clamp(longitude, -180.0f, 180.0f);
    mLatitude = std::clamp(latitude, -90.0f, 90.0f);
}

// Returns the locks still standing. A pop without a matching push stays at 0; the unsigned count
// would otherwise wrap to a huge number and the lock would seem held for good.
Uint32 cVYRCity::PopDisasterLock()
{
    if (mDisasterLockCount > 0)
        --mDisasterLockCount;
    return mDisasterLockCount;
}

// Stops at 0 like the disaster lock. This count is not part of the record that Write makes, while
// the disaster count is.
Uint32 cVYRCity::PopModalLock()
{
    if (mModalLockCount > 0)
        --mModalLockCount;
    return mModalLockCount;
}

// ---- Size and cells

Uint32 cVYRCity::GetCitySizeClass() const
{
    // 64 cells along x, or 1024 m, give class 0 and 128 cells give class 1; every other count
    // falls into class 2. Only the x axis is looked at.
    return mCellCountX == 64 ? 0 : mCellCountX == 128 ? 1 : 2;
}

// Refused once the city runs, because the occupant manager got its size during Init. The counts
// are cut to whole cells: 1000 m make 62.5 and so 62 cells. The cell size members are left as they
// are.
bool cVYRCity::SetCitySize(Float32 width, Float32 depth)
{
    if (mbInitialized)
        return false;
    mWidth = width;
    mDepth = depth;
    mCellCountX = static_cast<Sint32>(width * kCellsPerMetre);
    mCellCountZ = static_cast<Sint32>(depth * kCellsPerMetre);
    return true;
}

// Floor rather than a plain cast keeps points just outside the city out of cell 0: x = -1 gives
// -0.0625 and so cell -1, where a cast would give 0. The result is not limited to the city;
// IsCellInCity tests that.
void cVYRCity::WorldToCell(Float32 x, Float32 z, Sint32& cellX, Sint32& cellZ) const
{
    cellX = static_cast<Sint32>(std::floor(x * kCellsPerMetre));
    cellZ = static_cast<Sint32>(std::floor(z * kCellsPerMetre));
}

void cVYRCity::CellToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const
{
    x = cellX * mCellSizeX;
    z = cellZ * mCellSizeZ;
}

// Half a cell is added before scaling: with 16 m cells, cell 3 spans 48 to 64 and its centre lies
// at 56.
void cVYRCity::CellCenterToWorld(Sint32 cellX, Sint32 cellZ, Float32& x, Float32& z) const
{
    x = (cellX + 0.5f) * mCellSizeX;
    z = (cellZ + 0.5f) * mCellSizeZ;
}

// The far edges are outside, which agrees with the cell tests: in a city 1024 m wide, x = 1024
// would fall into cell 64, one past the last. NaN fails the comparisons and counts as outside.
bool cVYRCity::IsPointInCity(Float32 x, Float32 z) const
{
    return 0 <= x && x < mWidth && 0 <= z && z < mDepth;
}

bool cVYRCity::IsCellInCity(Sint32 cellX, Sint32 cellZ) const
{
    return 0 <= cellX && cellX < mCellCountX && 0 <= cellZ && cellZ < mCellCountZ;
}

// Corners number one more than cells on each axis, hence the inclusive upper end: 64 cells have
// corners 0 to 64.
bool cVYRCity::IsCellCornerInCity(Sint32 cellX, Sint32 cellZ) const
{
    return 0 <= cellX && cellX <= mCellCountX && 0 <= cellZ && cellZ <= mCellCountZ;
}

// Any value other than 0 goes to 0, and 0 goes to 1. Without a simulator service the call has no
// effect.
void cVYRCity::ToggleSimulatorFlag()
{
    if (const cKWRefPtr<cIVYRSimulator> simulator = _CitySimulatorService())
        simulator->SetCityValue(simulator->GetCityValue() == 0 ? 1 : 0);
}

// With no simulator service the flag counts as clear.
bool cVYRCity::IsSimulatorFlagClear() const
{
    const cKWRefPtr<cIVYRSimulator> simulator = _CitySimulatorService();
    return !simulator || simulator->GetCityValue() == 0;
}

bool cVYRCity::UpdateTerrainRect(const Sint32 (&rect)[4])
{
    // The terrain has no rectangle update of its own; only the flora hears of it.
    if (auto* flora = static_cast<cIVYRFloraSimulator*>(GetFloraSimulator()))
        flora->OnTerrainChanged(rect);
    return true;
}

// ---- Messages

bool cVYRCity::DoMessage(cIKWMessage* message)
{
    // Three kinds of message arrive here. The pre-save notice carries the target segment in slot
    // 1, the old save's path in slot 3 and the keep flag in slot 4. A type that is neither this
    // notice nor a cheat code is taken as a command id, and _DoCommand ignores ids it does not
    // know.
    const Uint32 type = message->GetType();
    if (type == kVYRMessagePreSave)
    {
        cKWRefPtr<cIKWDBSegment> target;
        if (cIKWUnknown* segment = message->GetDataAs<cIKWUnknown>(1))
            segment->QueryInterface(kKWDBSegmentIID, target.AsPPVoid());
        _PrepareRegionImages(target, message->GetDataAs<cIKWString>(3), message->GetData4() != 0);
    }
    else if (type == kVYRMessageCheatCode)
        _DoCheatCode(message->GetData1(), message->GetDataAs<cIKWString>(2));
    else
        _DoCommand(type, message->GetDataAs<cKWCommandParameters>(1),
                   message->GetDataAs<cKWCommandParameters>(2));
    return true;
}

void cVYRCity::_DoCheatCode(Uint32 code, const cIKWString* text)
{
    if (!text || (code != kCheatRenameCity && code != kCheatRenameMayor))
        return;
    // Argument 0 is the typed code word and argument 1 the new name, so with fewer than two
    // arguments there is no name to set.
    const cPXCommandLine words(text->ToChar());
    if (words.GetArgumentCount() < 2)
        return;
    if (code == kCheatRenameCity)
        SetCityName(words.GetArgument(1));
    else
        SetMayorName(words.GetArgument(1));
}

// Carries out one registered command. Both parameter sets may be null: a query without an output
// does nothing, and a rename without text, or with an empty one, keeps the old name.
void cVYRCity::_DoCommand(Uint32 id, const cKWCommandParameters* input,
                          cKWCommandParameters* output)
{
    cPXString text;
    const bool hasText = input && input->GetParameterString(0, text) && !text.IsEmpty();
    switch (id)
    {
        case kCommandGetCityName:
        case kCommandGetMayorName:
            if (output)
                output->SetValue(0, cKWVariant(id == kCommandGetCityName ? mCityName : mMayorName));
            break;
        case kCommandSetCityName:
            if (hasText)
                SetCityName(text);
            break;
        case kCommandSetMayorName:
            if (hasText)
                SetMayorName(text);
            break;
        case kCommandGetCitySize:
            if (output)
            {
                output->SetValue(0, cKWVariant(mCellCountX));
                output->SetValue(1, cKWVariant(mCellCountZ));
            }
            break;
        case kCommandGetCityEstablished:
            if (output)
                output->SetValue(0, cKWVariant(mbEstablished));
            break;
        case kCommandSetCityEstablished:
        {
            const cKWVariant* value = input ? input->FindValue(0) : nullptr;
            bool wanted = true;
            // A call without a value means true. A value that is false, or that cannot be read as
            // a bool, is refused, so this command can establish a city but not undo it.
            if (value && (!value->GetBool(wanted) || !wanted))
            {
                if (output)
                    output->SetResult(kCommandResultRefused);
                break;
            }
            SetEstablished(true);
            break;
        }
        default:
            break;
    }
}

// ---- Persistence

bool cVYRCity::Write(cIKWWriteStream& stream)
{
    // Writes the city record in exactly the order in which Read takes it back. A field added or
    // moved needs a higher kRecordVersion and a version test in Read, or existing saves would be
    // read out of step.
    if (stream.IsFailed())
        return false;
    stream.WriteUint16(kRecordVersion);
    mpProperties->Write(stream);
    stream.WriteUint32(mCityID);
    stream.WriteUint32(mSerialCounter);
    stream.WriteSint32(static_cast<Sint32>(mFoundingLanguage));
    stream.WriteSint32(static_cast<Sint32>(mFoundingCountry));
    stream.WriteSint32(static_cast<Sint32>(mCurrentLanguage));
    stream.WriteSint32(static_cast<Sint32>(mCurrentCountry));
    stream.WriteUint32(mOpeningDay);
    VYRWriteBool(stream, mbEstablished);
    stream.WriteUint8(static_cast<Uint8>(mDifficultyLevel));
    for (const cPXString* text :
         {&mCityName, &mFirstCityName, &mMayorName, &mFirstMayorName, &mCityText, &mFirstCityText})
        stream.WriteString(*text);
    for (Float32 value : {mLongitude, mLatitude, mLocationExtra})
        stream.WriteFloat32(value);
    stream.WriteUint32(mDisasterLockCount);
    for (Float32 value : {mWidth, mDepth, mCellSizeX, mCellSizeZ, mCellsPerMetreX, mCellsPerMetreZ})
        stream.WriteFloat32(value);
    stream.WriteSint32(mCellCountX);
    stream.WriteSint32(mCellCountZ);
    for (eVYRCitySubsystem which : kSavedSubsystems)
        VYRWriteObjectRef(stream, mSubsystems[which]);
    VYRWriteBool(stream, mbRegionImagesStale);
    // These two write records of their own into the save's segment and not into this stream, and
    // they report no failure; the result below speaks for the stream alone.
    _WriteCheatCodeState(stream);
    _WritePassThroughRecords(stream);
    return !stream.IsFailed();
}

bool cVYRCity::Read(cIKWReadStream& stream)
{
    // Set before the first possible failure. Init uses it to tell a loaded city from a new one.
    mbReadFromSave = true;
    Uint16 version = 0;
    // Records older than the oldest known layout are refused, and so are newer ones, whose fields
    // could not be told apart here.
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version < kOldestRecordVersion ||
        version > kRecordVersion)
        return false;
    mpProperties->Read(stream);
    // Write stores the language and country ids as signed numbers, so they pass through signed
    // temporaries; the casts below give back the same bits.
    Sint32 languages[4] = {};
    stream.ReadUint32(&mCityID);
    stream.ReadUint32(&mSerialCounter);
    for (Sint32& value : languages)
        stream.ReadSint32(&value);
    mFoundingLanguage = static_cast<Uint32>(languages[0]);
    mFoundingCountry = static_cast<Uint32>(languages[1]);
    mCurrentLanguage = static_cast<Uint32>(languages[2]);
    mCurrentCountry = static_cast<Uint32>(languages[3]);
    stream.ReadUint32(&mOpeningDay);
    VYRReadBool(stream, mbEstablished);
    // Records before version 10 hold no level. An established city then gets 2 and another one 0,
    // which is why mbEstablished has to be read first.
    Uint8 level = mbEstablished ? 2 : 0;
    if (version >= 10)
        stream.ReadUint8(&level);
    // The level indexes per-level tables: a damaged one must not reach past them.
    SetDifficultyLevel(level);
    for (cPXString* text :
         {&mCityName, &mFirstCityName, &mMayorName, &mFirstMayorName, &mCityText, &mFirstCityText})
        stream.ReadString(*text);
    for (Float32* value : {&mLongitude, &mLatitude, &mLocationExtra})
        stream.ReadFloat32(value);
    stream.ReadUint32(&mDisasterLockCount);
    // The size is checked before the subsystem references are read, so a record with a damaged
    // size creates no subsystems from them.
    if (!_ReadSizes(stream))
        return false;
    // A city not yet established takes the localised default name; without that text it keeps
    // the stored one rather than none.
    cPXString defaultName;
    if (!mbEstablished &&
        VYRLoadLocalizedText(defaultName, kDefaultNameGroup, kDefaultNameInstance))
        mCityName = defaultName;
    for (eVYRCitySubsystem which : kSavedSubsystems)
    {
        if (version < _FirstVersionOf(which))
            continue;
        // An object of another kind leaves the place empty, for Init to fill.
        void* raw = nullptr;
        // The iid comes from the subsystem table, so the cast below matches the interface that was
        // asked for.
        VYRReadObjectRef(stream, kVYRCitySubsystems[which].iid, &raw, false);
        mSubsystems[which].Attach(static_cast<cIVYRCitySubsystem*>(raw));
    }
    VYRReadBool(stream, mbRegionImagesStale);
    // A record that failed on the way is damaged, whatever it gave before.
    if (stream.IsFailed())
    {
        KWLogError("Error: cVYRCity::Read : The stored city is damaged (%08x)\n", version);
        return false;
    }
    // Done after the stream has been judged, because the cheat state goes to a manager outside the
    // city and a refused save must not alter it.
    _ReadCheatCodeState(stream);
    // Comes after the stored and default names, so that an override wins over both.
    _ReadNameOverrides(stream);
    _ReadPassThroughRecords(stream);
    return true;
}

// Reads the six sizes and two counts into temporaries and copies them to the members only once
// both axes have passed. A refused save thus leaves the city's old size whole.
bool cVYRCity::_ReadSizes(cIKWReadStream& stream)
{
    // The order is width, depth, cell size x and z, then cells per metre x and z. Entries axis, 2
    // + axis and 4 + axis therefore belong to one axis.
    Float32 sizes[6] = {};
    Sint32 counts[2] = {};
    for (Float32& value : sizes)
        stream.ReadFloat32(&value);
    for (Sint32& value : counts)
        stream.ReadSint32(&value);
    // Grids and the occupant index are sized from these: a save whose counts disagree with its
    // size, or that is larger than any city, is damaged.
    bool sound = !stream.IsFailed();
    for (Uint32 axis = 0; axis < 2; ++axis)
    {
        // The chain of && stops at the first failed test, so the size is turned into a count only
        // after it has proved finite and positive. A width of 2048 asks for a count of 128; a
        // stored 127 is refused.
        const Float32 size = sizes[axis];
        sound = sound && _IsPositive(size) && _IsPositive(sizes[2 + axis]) &&
                _IsPositive(sizes[4 + axis]) && counts[axis] > 0 && counts[axis] <= kMaxCellCount &&
                counts[axis] == static_cast<Sint32>(size * kCellsPerMetre);
    }
    if (!sound)
    {
        KWLogError("Error: cVYRCity::Read : The stored city size is damaged (%08x)\n",
                   static_cast<Uint32>(counts[0]));
        return false;
    }
    mWidth = sizes[0];
    mDepth = sizes[1];
    mCellSizeX = sizes[2];
    mCellSizeZ = sizes[3];
    mCellsPerMetreX = sizes[4];
    mCellsPerMetreZ = sizes[5];
    mCellCountX = counts[0];
    mCellCountZ = counts[1];
    return true;
}

void cVYRCity::_ReadNameOverrides(cIKWReadStream& stream)
{
    cKWRefPtr<cIKWDBSegment> segment = _RecordSegment<cIKWReadRecord>(stream, kKWReadRecordIID);
    if (!segment)
        return;
    const cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    // The language id is the record's instance, so a save can hold one override per language.
    // Without a language manager the text under 0 is looked for.
    const Uint32 language = languages ? languages->GetCurrentLanguage() : 0;
    cPXString name;
    // Going through the setter keeps the replaced name as the first name, if none was kept before,
    // and applies the length limit.
    if (VYRReadTextRecord(segment, kCityNameOverrideGroup, language, name))
        SetCityName(name);
    if (VYRReadTextRecord(segment, kMayorNameOverrideGroup, language, name))
        SetMayorName(name);
}

// The cheat-code state record: the state's byte count, then its bytes.
void cVYRCity::_WriteCheatCodeState(cIKWWriteStream& stream) const
{
    // The state is fetched in two calls: the first passes null and learns the size, the second
    // fills a buffer of that size. If the manager, the segment or the state is lacking, no record
    // is written, and the save stays valid without it.
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    cKWRefPtr<cIKWWriteRecord> record;
    Uint32 size = 0;
    if (!cheats || !stream.QueryInterface(kKWWriteRecordIID, record.AsPPVoid()) || !record ||
        !record->GetSegment() || !cheats->GetState(nullptr, size))
        return;
    // The codes typed are kept: they are what the state records.
    std::vector<Uint8> state(size);
    if (!cheats->GetState(state.data(), size))
        return;
    cKWWriteRecordRef out(record->GetSegment(), kCheatStateType, kCheatStateGroup, 0,
                          kCheatStateVersion);
    if (!out.IsValid())
        return;
    out.mpRecord->WriteUint32(size);
    out.mpRecord->WriteBytes(state.data(), size);
}

void cVYRCity::_ReadCheatCodeState(cIKWReadStream& stream)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    cKWRefPtr<cIKWReadRecord> record;
    if (!cheats || !stream.QueryInterface(kKWReadRecordIID, record.AsPPVoid()) || !record ||
        !record->GetSegment())
        return;
    const cKWPersistResourceKey key(kCheatStateType, kCheatStateGroup, 0);
    cIKWDBSegment* segment = record->GetSegment()->GetDBSegment();
    // The record's size bounds the count read below. Two bytes of version and four of count come
    // first, so a record of 16 bytes can hold at most 10 bytes of state. Without a segment the
    // size is -1 and the test rejects it.
    const Sint32 recordSize = segment ? segment->GetRecordSize(key) : -1;
    cKWReadRecordRef in(record->GetSegment(), kCheatStateType, kCheatStateGroup, 0);
    Uint32 size = 0;
    if (!in.IsValid() || in.mVersion != kCheatStateVersion || !in.mpRecord->ReadUint32(&size))
        return;
    // The count comes from the save: no more is read than the record holds after its version
    // and the count.
    if (recordSize < 6 || size > static_cast<Uint32>(recordSize) - 6)
        return;
    std::vector<Uint8> state(size);
    // A count of 0 is valid: nothing is read, but the empty state still goes to the manager.
    if (size > 0 && !in.mpRecord->ReadBytes(state.data(), size))
        return;
    cheats->SetState(state.data(), size);
}

// Holds on to the records of one group whose content this class does not interpret, so that
// _WritePassThroughRecords can put them into the next save byte for byte. The list is emptied
// first, so a second Read does not mix in records of an earlier save.
void cVYRCity::_ReadPassThroughRecords(cIKWReadStream& stream)
{
    mPassThrough.clear();
    cKWRefPtr<cIKWDBSegment> segment = _RecordSegment<cIKWReadRecord>(stream, kKWReadRecordIID);
    if (!segment)
        return;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList());
    segment->GetResourceKeyList(keys);
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey& key = *keys->GetKey(i);
        if (key.group != kPassThroughGroup)
            continue;
        const Sint32 size = segment->GetRecordSize(key);
        // A negative size means the record could not be found. The upper limit keeps a damaged
        // size from asking for a huge buffer.
        if (size < 0 || static_cast<Uint32>(size) > kMaxPassThroughBytes)
            continue;
        sPassThroughRecord record{key, std::vector<Uint8>(static_cast<Uint32>(size))};
        // The count goes in as the buffer's size; the record is kept only if the result equals the
        // full size, so a partly read one is not written back later.
        Uint32 read = static_cast<Uint32>(size);
        if (segment->ReadRecord(key, record.data.data(), read) == size)
            mPassThrough.push_back(std::move(record));
    }
}

void cVYRCity::_WritePassThroughRecords(cIKWWriteStream& stream) const
{
    cKWRefPtr<cIKWDBSegment> segment = _RecordSegment<cIKWWriteRecord>(stream, kKWWriteRecordIID);
    if (!segment)
        return;
    for (const sPassThroughRecord& record : mPassThrough)
        segment->WriteRecord(record.key, record.data.data(),
                             static_cast<Uint32>(record.data.size()));
}

// Puts the region view's pictures into the save being made. While the flag is clear it tries to
// copy them from the old save file; if that fails, or the flag is set, it takes new pictures or
// stores the built-in ones. Asking to keep clears the flag and so leads to the copy.
void cVYRCity::_PrepareRegionImages(cIKWDBSegment* target, const cIKWString* oldPath, bool keep)
{
    if (keep)
        mbRegionImagesStale = false;
    if (!mbRegionImagesStale && target && oldPath && PXFileExists(cPXString(*oldPath)))
    {
        cKWRefPtr<cKWDBSegmentSaveFile> old(new cKWDBSegmentSaveFile());
        old->InitDefault();
        old->SetPath(*oldPath);
        if (old->Open(true, false))
        {
            cIKWDBSegment* source = old->GetDBSegment();
            // Copies one record under the same key and reports success only if it exists, was read
            // in full and was written.
            const auto copy = [&](const cKWPersistResourceKey& key)
            {
                const Sint32 size = source->GetRecordSize(key);
                if (size < 0)
                    return false;
                std::vector<Uint8> data(static_cast<Uint32>(size));
                Uint32 read = static_cast<Uint32>(size);
                return source->ReadRecord(key, data.data(), read) == size &&
                       target->WriteRecord(key, data.data(), read);
            };
            // The other images are taken only along with the first.
            const bool copied = copy(kRegionImageKeys[0]);
            if (copied)
                for (Uint32 i = 1; i < std::size(kRegionImageKeys); ++i)
                    copy(kRegionImageKeys[i]);
            // Closed whether or not the copy worked, before the fallback below begins.
            old->Close();
            if (copied)
            {
                mbRegionImagesStale = true;
                return;
            }
        }
    }
    // The running view takes the city's own pictures, with the built-in ones as the fallback.
    if (cIVYRCityImageCapture* capture = VYRGetCityImageCapture(); target && capture)
        GenerateCityImages(target, *capture);
    else if (target)
    {
        cKWRefPtr<cIVYRApp> app;
        if (cIKWUnknown* application = KWGetApplication())
            application->QueryInterface(kVYRAppIID, app.AsPPVoid());
        // The image service is null when there is no application, so StoreDefaultCityImages has to
        // cope with that.
        StoreDefaultCityImages(target, app ? app->GetImageIO() : nullptr, GetCellCountX());
    }
    // The flag ends up set on every path, also without a target. A later pre-save that does not
    // ask to keep the pictures therefore passes the old file by and makes new ones.
    mbRegionImagesStale = true;
}
