/*
 * Drives the growth of buildings in a city: messages of the simulated clock go to mCycle, which
 * works on the growth developers, while messages about lots and occupants keep the building grid,
 * the tracked occupants and the highest levels up to date. The building types, the tried sites and
 * the random generator live in the program-wide catalogue; the developers, the construction pool
 * and the failed sites belong to the simulator. Start-up loads the catalogue, the developers and
 * the tuning before it registers for messages, and shutdown clears the cycle before the developers
 * it borrows. Write and Read carry the city's state in one fixed field order, and start-up keeps
 * what Read has already filled in.
 */
#include "simulation/development/cVYRBuildingDevelopmentSimulator.h"

#include "advisors/cIVYRAdviceSubject.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRZurGrid.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cIKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRLandValueSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTractDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/demand/cVYRDemand.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/development/cVYRBuildingCatalogue.h"
#include "simulation/development/cVYRGrowthDeveloper.h"
#include "simulation/frame/VYRSimulatorRecords.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/frame/VYRZurGridRecord.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr Uint32 kDevelopmentCapacityRangeProperty = 0x47e2c380;
constexpr Uint32 kDevelopmentCapacityFactorProperty = 0x47e2c381;
constexpr Uint32 kDevelopmentWeightBiasProperty = 0x47e2c382;
constexpr Uint32 kDevelopmentCityFloatsProperty = 0x47e2c383;
// The supply given to a new construction pool only; a pool taken from a saved record is not reset
// to it.
constexpr Float32 kDevelopmentConstructionSupply = 100.0f;
constexpr Uint32 kDevelopmentDemolitionCostProperty = 0x099afacd;

constexpr Uint32 kDevelopmentExemplarTypeProperty = 0x10;
// An exemplar describes a developer when its type property holds this value and its developer key
// is present and not 0.
constexpr Uint32 kDevelopmentDeveloperExemplar = 4;
constexpr Uint32 kDevelopmentDeveloperKeyProperty = 0x21;

// Occupants carrying this property are no part of the simulation's bookkeeping.
constexpr Uint32 kDevelopmentIgnoredOccupantProperty = 0x029244db;
// An occupant is tracked when it is in at least one of these groups.
constexpr Uint32 kDevelopmentTrackedGroups[] = {0x150a, 0x150b};

constexpr Uint32 kDevelopmentCheatIgnoreRain = 0x491865e1;
constexpr Uint32 kDevelopmentCheatIgnorePower = 0x08dad89a;
constexpr Uint32 kDevelopmentCheatToggle = 0x6ab6a2d7;
// One table serves both registering and unregistering, so an entry added here is also taken back
// at shutdown. It has an effect only once _OnCheatCode has a branch for its code.
constexpr struct
{
    Uint32 code;
    const char* word;
} kDevelopmentCheatCodes[] = {
    {kDevelopmentCheatIgnoreRain, "WhatRainZ"},
    {kDevelopmentCheatIgnorePower, "SingTheRivers"},
    {kDevelopmentCheatToggle, "Tavernly"},
};

// The cheat message is not listed, as the cheat code manager notifies this object for each code
// through AddNotificationTarget.
constexpr Uint32 kDevelopmentMessages[] = {kMessageStateChanged, kVYRMessageTerrainHeightsChanged,
                                           kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
                                           kCommandID_PlaceBuilding};
constexpr Uint32 kDevelopmentEvents[] = {kVYRZurBegin, kVYRZurNewDay, kVYRZurNewMonth, kVYRZurIdle};

constexpr Sint32 kDevelopmentAdvisor = 0x17;
constexpr Uint32 kDevelopmentHighestLevelAdvice = 0x4a64a9cc;

cVYRBuildingCatalogue& _Catalogue()
{
    return cVYRBuildingCatalogue::Get();
}

// On an unknown id the answer is false and out keeps whatever the caller had in it.
bool _DevelopmentFindKey(const std::map<Uint32, cKWPersistResourceKey>& keys, Uint32 id,
                         cKWPersistResourceKey& out)
{
    const auto it = keys.find(id);
    if (it == keys.end())
        return false;
    out = it->second;
    return true;
}

// Appends in ascending id order and answers how many ids were appended, not the size of the list:
// with 3 entries in out and 5 keys, out ends with 8 and the answer is 5.
Uint32 _DevelopmentListIds(const std::map<Uint32, cKWPersistResourceKey>& keys,
                           std::vector<Uint32>& out)
{
    for (const auto& [id, key] : keys)
        out.push_back(id);
    return static_cast<Uint32>(keys.size());
}

} // namespace

// The cycle is given this object's developers and success days, but the tried sites and the
// generator come from the catalogue, which outlasts a city. That is why _OnShutdown has to empty
// the tried sites itself.
cVYRBuildingDevelopmentSimulator::cVYRBuildingDevelopmentSimulator()
    : mCycle(mDevelopers, mLastSuccessDays, _Catalogue().GetTriedSites(),
             cVYRBuildingCatalogue::GetRandom())
{
}

// Shutting down has to happen here, because once the base destructor runs a virtual call no longer
// reaches this class.
cVYRBuildingDevelopmentSimulator::~cVYRBuildingDevelopmentSimulator()
{
    Shutdown();
}

// The class is a message target as well, so the cast names the interface through which cIKWUnknown
// is reached.
cIKWUnknown* cVYRBuildingDevelopmentSimulator::Create()
{
    return static_cast<cIVYRBuildingDevelopmentSimulator*>(new cVYRBuildingDevelopmentSimulator());
}

// The idle target is a member, not an object of its own, so the reference is counted on the
// simulator: whoever holds the target keeps the whole simulator alive.
bool cVYRBuildingDevelopmentSimulator::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRBuildingDevelopmentIdleTargetIID)
        return cVYRSimulatorFrame::QueryInterface(iid, out);
    *out = static_cast<cIKWMessageTarget*>(&mIdleTarget);
    AddRef();
    return true;
}

// ---- Life

void cVYRBuildingDevelopmentSimulator::_OnInit()
{
    // The catalogue, the developers and the tuning have to be in place before the registrations at
    // the end, since a message may start a cycle that uses all three.
    _Catalogue().Load();
    _RegisterDevelopers();
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kVYRBuildingDevelopmentTuningGroup,
                                    kVYRBuildingDevelopmentTuningInstance);
    // A missing tuning exemplar does not stop the start: ReadTuning answers its defaults for a
    // null pointer.
    const bool loaded = resources &&
                        resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
                        exemplar;
    mTuning = ReadTuning(loaded ? exemplar->GetPropertySet() : nullptr);
    mCycle.SetTuning({mTuning.minimumCapacity, mTuning.maximumCapacity, mTuning.capacityFactor,
                      mTuning.weightBias});
    // Developer keys and demand ids share one range of numbers: this fills the map by developer
    // key and _OnStateChanged looks it up by demand id. After Read the saved levels stay, so that
    // advice already given is not given again.
    if (!mbLoaded)
        for (const auto& [developerKey, developer] : mDevelopers)
            mHighestLevels[developerKey] = 0;

    if (!mpCity)
        mpCity = VYRGetCity();
    VYRTakeSubsystem(mpOccupantManager, kVYRSubsystemOccupantManager);
    VYRTakeSubsystem(mpZoneManager, kVYRSubsystemZoneManager);
    VYRTakeSubsystem(mpLotManager, kVYRSubsystemLotManager);
    VYRTakeSubsystem(mpLandValue, kVYRSubsystemLandValueSimulator);
    VYRTakeSubsystem(mpPower, kVYRSubsystemPowerSimulator);
    VYRTakeSubsystem(mpTerrain, kVYRSubsystemTerrain);
    VYRTakeSubsystem(mpTractDeveloper, kVYRSubsystemTractDeveloper);
    VYRTakeSubsystem(mpLotDeveloper, kVYRSubsystemLotDeveloper);
    // Without a terrain the city counts as 0 cells wide and deep. Corners are one more than cells:
    // 64 cells have 65 corners.
    mCellCountX = mpTerrain ? mpTerrain->GetCellCountX() : 0;
    mCornerCountX = mCellCountX + 1;
    mCellCountZ = mpTerrain ? mpTerrain->GetCellCountZ() : 0;

    VYREnsureZurGrid<cVYRZurGridUint8>(mpBuildingGrid, 1, kVYRBuildingGridID);
    // Read may already have supplied a pool with reservations in it, so only a new one has its
    // supply set to 100 and its need to 0.
    if (!mpConstructionPool)
    {
        mpConstructionPool = new cVYRDemand();
        mpConstructionPool->Init();
        mpConstructionPool->SetSupply(kDevelopmentConstructionSupply);
        mpConstructionPool->SetNeed(0.0f);
    }
    else
        mpConstructionPool->Init();

    mRegistrations.AddMessages(kDevelopmentMessages);
    mRegistrations.AddZurEvents(kDevelopmentEvents, "cVYRBuildingDevelopmentSimulator",
                                kVYRZurModeEstablished);
    _RegisterCommandAndCheats();
}

void cVYRBuildingDevelopmentSimulator::_OnShutdown()
{
    // Commands and cheats go first, so that none arrives while the members below are being let go.
    _UnregisterCommandAndCheats();
    cVYRGrowthDeveloperRegistry developers;
    // The cycle's decline schedule holds plain pointers to developers, so it is emptied while they
    // still exist.
    mCycle.Clear();
    // The map is swapped into a local one, so that mDevelopers is already empty while the
    // developers shut down: a call that comes back to GetDeveloper then gets null, not a developer
    // half shut down.
    developers.swap(mDevelopers);
    for (auto& [key, developer] : developers)
        developer->Shutdown();
    developers.clear();
    mTrackedOccupants.clear();
    mHighestLevels.clear();
    mLastSuccessDays.clear();
    // Each failed site holds a counted reference to its developer, which would otherwise live on
    // after the registry is gone.
    mFailedSites.clear();
    VYRReleaseZurGrid(mpBuildingGrid);
    if (mpConstructionPool)
    {
        mpConstructionPool->Shutdown();
        mpConstructionPool.Reset();
    }
    mpTractDeveloper.Reset();
    mpLotDeveloper.Reset();
    mpLandValue.Reset();
    mpTerrain.Reset();
    mpPower.Reset();
    mpZoneManager.Reset();
    mpLotManager.Reset();
    mpCity.Reset();
    mpOccupantManager.Reset();
    // The tried sites belong to the catalogue, and its Clear leaves them alone; without this line
    // the cells tried in one city would be taken as tried in the next.
    _Catalogue().GetTriedSites().clear();
}

// Walks the keys of all exemplars and keeps those that describe a developer, one developer for
// each key. Without a resource manager or a key list, no developer is added.
void cVYRBuildingDevelopmentSimulator::_RegisterDevelopers()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return;
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    const Uint32 today = driver ? driver->GetDayNumber() : 0;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        Uint32 type = 0;
        Uint32 developerKey = 0;
        if (!key || !resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        cIKWPropertyHolder* tuning = exemplar->GetPropertySet();
        // The type is tested before the developer key is read, so the many exemplars of other
        // kinds drop out early. Key 0 is not accepted as a developer.
        if (!GetPropertyUint32(tuning, kDevelopmentExemplarTypeProperty, type) ||
            type != kDevelopmentDeveloperExemplar ||
            !GetPropertyUint32(tuning, kDevelopmentDeveloperKeyProperty, developerKey) ||
            developerKey == 0)
            continue;
        // The lookup adds an empty entry for a new key, which is filled at once. A developer that
        // came from Read stays and is only given its tuning, so its saved state is kept; if two
        // exemplars share a key, the later one's Init runs last on the same developer.
        cKWRefPtr<cIVYRGrowthDeveloper>& developer = mDevelopers[developerKey];
        if (!developer)
            developer = static_cast<cIVYRGrowthDeveloper*>(new cVYRGrowthDeveloper());
        developer->Init(tuning);
        // Success days are not part of the record, so in a loaded city too they count from the day
        // of this start.
        mLastSuccessDays[developerKey] = today;
    }
}

void cVYRBuildingDevelopmentSimulator::_RegisterCommandAndCheats()
{
    // The flag takes the result of the call, so a refused registration is tried again at the next
    // start and a successful one is not repeated.
    if (cIKWCommandServer* commands = KWGetCachedCommandServer(); commands && !mbCommandRegistered)
        mbCommandRegistered = commands->RegisterCommand(kCommandID_PlaceBuilding, "PlaceBuilding",
                                                        "building:uint x:float z:float");
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    if (!cheats || mbCheatCodesRegistered)
        return;
    // Adding and removing use the same cast, so the manager sees the same pointer both times.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    for (const auto& cheat : kDevelopmentCheatCodes)
    {
        cheats->RegisterCheatCode(cheat.code, cPXString(cheat.word));
        cheats->AddNotificationTarget(target, cheat.code);
    }
    mbCheatCodesRegistered = true;
}

void cVYRBuildingDevelopmentSimulator::_UnregisterCommandAndCheats()
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    // The flag, not the manager alone, decides whether there is something to take back. Both flags
    // are reset below even if the manager or the command server is gone, so a later start
    // registers afresh.
    if (cheats && mbCheatCodesRegistered)
    {
        auto* target = static_cast<cIKWMessageTarget*>(this);
        for (const auto& cheat : kDevelopmentCheatCodes)
        {
            // The notification is removed while its code is still registered, the reverse of the
            // order in which the two were set up.
            cheats->RemoveNotificationTarget(target, cheat.code);
            cheats->UnregisterCheatCode(cheat.code);
        }
    }
    mbCheatCodesRegistered = false;
    if (cIKWCommandServer* commands = KWGetCachedCommandServer(); commands && mbCommandRegistered)
        commands->UnregisterCommand(kCommandID_PlaceBuilding);
    mbCommandRegistered = false;
}

// ---- Messages

bool cVYRBuildingDevelopmentSimulator::DoMessage(cIKWMessage* message)
{
    // Every message is answered with true, including the types that have no case here.
    switch (message->GetType())
    {
        case kVYRMessageCheatCode:
            _OnCheatCode(message->GetData(1));
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(*message);
            break;
        case kMessageStateChanged:
            _OnStateChanged(*message);
            break;
        case kCommandID_PlaceBuilding:
            _OnPlaceBuildingCommand(*message);
            break;
        case kVYRMessageTerrainHeightsChanged:
            _OnTerrainHeightsChanged(*message);
            break;
        case kVYRMessageZurBegin:
            // A city saved between cycles goes on with the lists it had; any other draws them
            // as it starts.
            if (std::exchange(mSavedBetweenCycles, -1) == 1)
                break;
            // Reached for a new city (-1), for a city saved in mid-cycle (0) and for any later
            // begin message: the exchange above uses up the 1, so a loaded city skips this only
            // once.
            mCycle.StartMonth(_CycleCity());
            break;
        case kVYRMessageZurNewMonth:
            mCycle.StartMonth(_CycleCity());
            break;
        case kVYRMessageZurIdle:
            mCycle.IdleStep(_CycleCity());
            break;
        case kVYRMessageZurNewDay:
            // The day gives the cycle an idle step of its own before the daily development, so it
            // moves on at least once a day even when no idle message comes.
            mCycle.IdleStep(_CycleCity());
            mCycle.DailyDevelopment(_CycleCity());
            break;
        default:
            break;
    }
    return true;
}

// Built anew for every call to the cycle, so that the day number and the demand simulator are the
// current ones. The pointers are borrowed for that call, and any of them may be null; without a
// simulator the day is 0.
cVYRDevelopmentCycle::sCity cVYRBuildingDevelopmentSimulator::_CycleCity() const
{
    const auto* driver = VYRGetCachedCitySubsystemAs<cIVYRSimulator>(kVYRSubsystemSimulator);
    return {VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator),
            mpConstructionPool.get(), mpTractDeveloper.get(), driver ? driver->GetDayNumber() : 0};
}

// The first two cheats can only be switched on; entering them again changes nothing, and Write
// saves their flags with the city. The third flips its flag each time, and Write does not store
// it.
void cVYRBuildingDevelopmentSimulator::_OnCheatCode(Uint32 code)
{
    if (code == kDevelopmentCheatIgnorePower)
        mbFlagB = true;
    else if (code == kDevelopmentCheatIgnoreRain)
        mbFlagA = true;
    else if (code == kDevelopmentCheatToggle)
        mbFlagE = !mbFlagE;
}

void cVYRBuildingDevelopmentSimulator::_OnOccupantMessage(cIKWMessage& message)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message.GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return;
    // Both filters apply to insertion and removal alike, so an occupant that was never let into
    // the list is not searched for either.
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    if (properties && properties->HasProperty(kDevelopmentIgnoredOccupantProperty))
        return;
    if (std::none_of(std::begin(kDevelopmentTrackedGroups), std::end(kDevelopmentTrackedGroups),
                     [&](Uint32 group) { return occupant->IsInGroup(group); }))
        return;
    if (message.GetType() == kVYRMessageInsertOccupant)
    {
        // The list keeps a counted reference, so a tracked occupant stays alive until its removal
        // message or the shutdown.
        mTrackedOccupants.push_back(occupant);
        return;
    }
    // Removes one entry only, the first that matches; an occupant that is not listed is passed
    // over.
    const auto it = std::find(mTrackedOccupants.begin(), mTrackedOccupants.end(), occupant);
    if (it != mTrackedOccupants.end())
        mTrackedOccupants.erase(it);
}

// Data word 1 is the state before, word 2 the state after and word 4 the wealth. Marks the lot's
// cells in the building grid, then looks for a new highest level.
void cVYRBuildingDevelopmentSimulator::_OnStateChanged(cIKWMessage& message)
{
    cKWRefPtr<cIVYRLot> lot;
    if (!message.GetObject(2, kVYRLotIID, lot.AsPPVoid()) || !lot)
        return;
    const Uint32 buildingId = lot->GetBuildingTypeId(false);
    const bool active = VYRLotStateIsActive(static_cast<Uint8>(message.GetData(2)));
    // Only a step between active and not active counts. A change from one active state to another
    // leaves the grid and the levels as they are, as does a lot with no building type.
    if (buildingId == 0 || active == VYRLotStateIsActive(static_cast<Uint8>(message.GetData(1))))
        return;
    const Uint32 wealth = message.GetData(4);
    // An unknown id gets an empty record here. The reference stays valid through the method, as
    // entries of a std::map do not move when others are added.
    const sVYRBuildingRecord& record = GetBuildingRecord(buildingId);
    if (mpBuildingGrid)
    {
        // The code combines the building's purpose with the wealth from the message, not with the
        // wealth in the record; a lot that is no longer active writes 0, which clears its cells.
        const Uint8 code = active ? MakePurposeWealthCode(record.purpose, wealth) : 0;
        Sint32 x1 = 0;
        Sint32 z1 = 0;
        Sint32 x2 = 0;
        Sint32 z2 = 0;
        lot->GetCellRect(x1, z1, x2, z2);
        // The rectangle includes both its ends and is cut to the grid: in a grid 64 wide, cells 62
        // to 65 are written as 62 and 63, and -1 to 2 as 0 to 2.
        for (Sint32 x = std::max(x1, 0); x <= std::min(x2, mpBuildingGrid->GetWidth() - 1); ++x)
            for (Sint32 z = std::max(z1, 0); z <= std::min(z2, mpBuildingGrid->GetHeight() - 1);
                 ++z)
                mpBuildingGrid->SetCellValue(x, z, code);
    }
    // A level counts only when the lot's wealth is the one the building was made for, so a
    // building used by another wealth sets no record.
    if (!active || record.purpose == 0 || record.wealth != wealth)
        return;
    cIVYRBuildingOccupant* building = lot->GetBuilding();
    if (!building || !building->GetOccupant())
        return;
    const Uint32 demandId = GetDemandId(record.purpose, wealth);
    const Uint8 level = lot->GetLevel();
    // A demand id seen for the first time starts at 0, so level 1 is already a new high and level
    // 0 never is. Levels 3, 3, 2, 4 lead to advice at the first 3 and at the 4.
    Uint8& highest = mHighestLevels[demandId];
    if (level <= highest)
        return;
    // Stored before the advice is sent and saved by Write, so the same level is not announced
    // twice, even if the advice could not be delivered.
    highest = level;
    _AdviseHighestLevel(*building, level, demandId);
}

// Builds a subject for the advisor from the building's place, its occupant and the level. If the
// subject or the advisor cannot be had, nothing is queued and the caller is not told.
void cVYRBuildingDevelopmentSimulator::_AdviseHighestLevel(cIVYRBuildingOccupant& building,
                                                           Uint8 level, Uint32 demandId)
{
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRAdviceSubject> subject;
    if (!com ||
        !com->GetClassObject(kVYRAdviceSubjectCID, kVYRAdviceSubjectIID, subject.AsPPVoid()) ||
        !subject)
        return;
    cIVYROccupant* occupant = building.GetOccupant();
    Float32 position[3] = {};
    occupant->GetPosition(position);
    // The occupant's position is divided by the cell size to give cells, 16 when there is no city:
    // a position of 40 becomes 2.5, the middle of cell 2.
    const Float32 cellX = mpCity ? mpCity->GetCellSizeX() : 16.0f;
    const Float32 cellZ = mpCity ? mpCity->GetCellSizeZ() : 16.0f;
    subject->SetLocation(position[0] / cellX, position[2] / cellZ);
    subject->SetObject(occupant);
    // The level takes the top byte and the demand id the rest: level 5 and id 0x1234 give
    // 0x05001234. The two can be told apart only while demand ids stay below 0x01000000.
    subject->SetValue1(static_cast<Uint32>(level) << 24 | demandId);
    auto* advisors = VYRGetCachedCitySubsystemAs<cIVYRAdvisorSystem>(kVYRSubsystemAdvisorSystem);
    if (cIVYRAdvisor* advisor = advisors ? advisors->GetAdvisor(kDevelopmentAdvisor) : nullptr)
        advisor->QueueEvent(kDevelopmentHighestLevelAdvice, subject);
}

// ---- Record

bool cVYRBuildingDevelopmentSimulator::Write(cIKWWriteStream& stream)
{
    if (stream.IsFailed())
        return false;
    // Read takes the fields in exactly this order. A new field belongs at the end, with a higher
    // version and a test for it in Read, as was done for the part that begins with the cycle's
    // state.
    stream.WriteUint16(kVYRBuildingDevelopmentSimulatorVersion);
    VYRWriteObjectRef(stream, mpBuildingGrid);
    // Written through its interface, as Read asks for that interface and then casts back to the
    // class. A null pool gives a null pointer here too.
    VYRWriteObjectRef(stream, static_cast<cIVYRDemand*>(mpConstructionPool.get()));
    stream.WriteUint32(static_cast<Uint32>(mDevelopers.size()));
    for (const auto& [key, developer] : mDevelopers)
    {
        stream.WriteUint32(key);
        VYRWriteObjectRef(stream, developer);
    }
    // Read expects a count here, followed by that many references.
    VYRWriteList(stream, mTrackedOccupants);
    stream.WriteUint32(static_cast<Uint32>(mHighestLevels.size()));
    for (const auto& [demandId, level] : mHighestLevels)
    {
        stream.WriteUint32(demandId);
        stream.WriteUint8(level);
    }
    // The catalogue owns these cells, but they describe this city and so are saved with it.
    const cVYRTriedSites& tried = _Catalogue().GetTriedSites();
    stream.WriteUint32(static_cast<Uint32>(tried.size()));
    for (const auto& [developerId, cells] : tried)
    {
        stream.WriteUint32(developerId);
        stream.WriteUint32(static_cast<Uint32>(cells.size()));
        for (const auto& [x, z] : cells)
        {
            stream.WriteSint32(x);
            stream.WriteSint32(z);
        }
    }
    stream.WriteUint32(static_cast<Uint32>(mFailedSites.size()));
    for (const auto& [site, day] : mFailedSites)
    {
        VYRWriteObjectRef(stream, site.developer);
        stream.WriteSint32(site.x);
        stream.WriteSint32(site.z);
        stream.WriteUint8(site.maximumStage);
        stream.WriteUint32(day);
    }
    VYRWriteBool(stream, mbFlagA);
    VYRWriteBool(stream, mbFlagB);
    VYRWriteBool(stream, mbFlagC);
    // Whether the month's cycle had finished, and the decline sites it left due.
    const bool between = mSavedBetweenCycles >= 0
                             ? mSavedBetweenCycles == 1
                             : (mCycle.GetIdleStage() == 0 &&
                                std::all_of(mDevelopers.begin(), mDevelopers.end(),
                                            [](const auto& entry) {
                                                // An entry without a developer has nothing left to
                                                // do, so it counts as idle.
                                                return !entry.second || entry.second->IsCycleIdle();
                                            }));
    // A city loaded and saved again before its first begin message writes back the value it was
    // read with, since the cycle has not yet run in this session and cannot tell.
    VYRWriteBool(stream, between);
    const auto& schedule = mCycle.GetDeclineSchedule();
    stream.WriteUint32(static_cast<Uint32>(schedule.size()));
    for (const cVYRDevelopmentCycle::sDeclineEntry& entry : schedule)
    {
        stream.WriteUint32(entry.dueDay);
        stream.WriteSint32(entry.x);
        stream.WriteSint32(entry.z);
        VYRWriteObjectRef(stream, entry.developer);
        stream.WriteUint8(entry.maximumStage);
    }
    // The writes are not checked one by one; the state of the stream at the end answers for them
    // all.
    return !stream.IsFailed();
}

bool cVYRBuildingDevelopmentSimulator::Read(cIKWReadStream& stream)
{
    // A reference is an index of four bytes; the least each entry of a list takes.
    constexpr Uint32 kDeveloperEntryBytes = 8;
    // These sizes follow the writes in Write and have to change with them.
    constexpr Uint32 kOccupantEntryBytes = 4;
    // Four bytes of demand id and one of level.
    constexpr Uint32 kLevelEntryBytes = 5;
    // Four bytes of developer id and four of cell count, so this is the size of a set with no
    // cells.
    constexpr Uint32 kTriedSetBytes = 8;
    constexpr Uint32 kTriedCellBytes = 8;
    // The developer's reference, x and z take four bytes each, the stage one and the day four: 17.
    constexpr Uint32 kFailedSiteBytes = 17;
    constexpr const char* kCaller = "cVYRBuildingDevelopmentSimulator::Read";
    Uint16 version = 0;
    // Versions below 4 and above the current one are refused before any member has been changed.
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version < 4 ||
        version > kVYRBuildingDevelopmentSimulatorVersion)
        return false;
    // Tells _OnInit to leave the highest levels as they were read.
    mbLoaded = true;
    // The decline schedule borrows developers that the record may replace.
    mCycle.Clear();
    VYRReadZurGridRef(stream, mpBuildingGrid);
    cKWRefPtr<cIVYRDemand> pool;
    VYRReadObjectRef(stream, kVYRDemandIID, pool.AsPPVoid(), false);
    // An object of another class behind the reference gives null here, and _OnInit then makes a
    // new pool.
    mpConstructionPool = dynamic_cast<cVYRDemand*>(pool.get());

    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kDeveloperEntryBytes, kCaller))
        return false;
    // A reference that cannot be read ends the record: the count alone would go on reading
    // nothing, up to millions of times.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint32 key = 0;
        cKWRefPtr<cIVYRGrowthDeveloper> developer;
        if (!stream.ReadUint32(&key) ||
            !VYRReadObjectRef(stream, kVYRGrowthDeveloperIID, developer.AsPPVoid(), false))
            return false;
        // A null reference is skipped, so a developer already registered under the key is not
        // replaced by nothing.
        if (developer && !stream.IsFailed())
            mDevelopers[key] = developer;
    }
    if (!VYRReadRecordCount(stream, count, kOccupantEntryBytes, kCaller))
        return false;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        if (!VYRReadObjectRef(stream, kVYROccupantIID, occupant.AsPPVoid(), false))
            return false;
        if (occupant)
            mTrackedOccupants.push_back(occupant);
    }
    if (!VYRReadRecordCount(stream, count, kLevelEntryBytes, kCaller))
        return false;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint32 demandId = 0;
        Uint8 level = 0;
        if (stream.ReadUint32(&demandId) && stream.ReadUint8(&level))
            mHighestLevels[demandId] = level;
    }
    if (!VYRReadRecordCount(stream, count, kTriedSetBytes, kCaller))
        return false;
    // The cells are added to the catalogue's sets, which are not emptied here; they start empty
    // because _OnShutdown cleared them for the city before.
    cVYRTriedSites& tried = _Catalogue().GetTriedSites();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        Uint32 developerId = 0;
        Uint32 cells = 0;
        if (!stream.ReadUint32(&developerId) ||
            !VYRReadRecordCount(stream, cells, kTriedCellBytes, kCaller))
            return false;
        std::set<std::pair<Sint32, Sint32>>& set = tried[developerId];
        for (Uint32 j = 0; j < cells && !stream.IsFailed(); ++j)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            if (stream.ReadSint32(&x) && stream.ReadSint32(&z))
                set.insert({x, z});
        }
    }
    if (!VYRReadRecordCount(stream, count, kFailedSiteBytes, kCaller))
        return false;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        sFailedSite site;
        Uint32 day = 0;
        VYRReadObjectRef(stream, kVYRGrowthDeveloperIID, site.developer.AsPPVoid(), false);
        stream.ReadSint32(&site.x);
        stream.ReadSint32(&site.z);
        stream.ReadUint8(&site.maximumStage);
        // The day is the last field of an entry, and the site goes into the map only if it could
        // be read.
        if (stream.ReadUint32(&day))
            mFailedSites[site] = day;
    }
    VYRReadBool(stream, mbFlagA);
    VYRReadBool(stream, mbFlagB);
    VYRReadBool(stream, mbFlagC);
    // Version 4 says nothing about the cycle, so its cities stay at -1 and draw their lists at the
    // first begin message. The value is replaced only at the very end, once the whole schedule has
    // been accepted.
    mSavedBetweenCycles = -1;
    if (version < 5 || stream.IsFailed())
        return !stream.IsFailed();
    bool between = false;
    VYRReadBool(stream, between);
    // The due day, the tract, the developer's reference and the stage.
    constexpr Uint32 kDeclineEntryBytes = 17;
    if (!VYRReadRecordCount(stream, count, kDeclineEntryBytes, kCaller))
        return false;
    std::vector<cVYRDevelopmentCycle::sDeclineEntry> schedule;
    bool known = true;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cVYRDevelopmentCycle::sDeclineEntry entry;
        cKWRefPtr<cIVYRGrowthDeveloper> developer;
        stream.ReadUint32(&entry.dueDay);
        stream.ReadSint32(&entry.x);
        stream.ReadSint32(&entry.z);
        if (!VYRReadObjectRef(stream, kVYRGrowthDeveloperIID, developer.AsPPVoid(), false))
            return false;
        stream.ReadUint8(&entry.maximumStage);
        // The schedule borrows the developers of the registry: a site of another one is none
        // the cycle chose.
        known = known && developer &&
                std::any_of(mDevelopers.begin(), mDevelopers.end(),
                            [&](const auto& held) { return held.second == developer; });
        // Only a plain pointer is kept, while the counted reference ends with this pass of the
        // loop. It stays good only because the registry holds the same developer; if that failed
        // for a single entry, the whole schedule is dropped below without a pointer being
        // followed.
        entry.developer = developer.get();
        schedule.push_back(entry);
    }
    if (stream.IsFailed())
        return false;
    // An unknown developer costs only the schedule, not the city: the read still succeeds, and
    // mSavedBetweenCycles stays at -1, so the first begin message starts the month's cycle.
    if (!known)
    {
        KWLogError("Warning: %s : A saved decline site names no developer of the city; the city "
                   "draws its cycle anew as it starts\n",
                   kCaller);
        return true;
    }
    // The schedule passes to the cycle before the flag is set. With 1 the first begin message
    // leaves it in place; with 0 that message starts a new month as usual.
    mCycle.RestoreDeclineSchedule(std::move(schedule));
    mSavedBetweenCycles = between ? 1 : 0;
    return true;
}

// ---- Building types

Sint64 cVYRBuildingDevelopmentSimulator::GetBuildingInt64Property(cIVYROccupant* building) const
{
    // No building answers 0.
    Sint64 value = 0;
    if (building)
        GetPropertySint64(building->GetPropertyHolder(), kDevelopmentDemolitionCostProperty, value);
    return value;
}

// Appends to the list, whereas ListPloppableBuildings empties it first.
void cVYRBuildingDevelopmentSimulator::ListBuildingIds(std::vector<Uint32>& out) const
{
    _DevelopmentListIds(_Catalogue().GetBuildingKeys(), out);
}

void cVYRBuildingDevelopmentSimulator::ListPloppableBuildings(std::vector<Uint32>& out) const
{
    // Buildings with a purpose are grown by the developers on zoned lots; the others (civic
    // buildings, landmarks, rewards) are placed whole.
    out.clear();
    for (const auto& [id, key] : _Catalogue().GetBuildingKeys())
    {
        const sVYRBuildingRecord* record = FindBuildingRecord(id);
        // A building without a record is left out, as its purpose is not known.
        if (record && record->purpose == 0)
            out.push_back(id);
    }
}

// On entry count is the room in the array, on return it is cut to the number of known buildings;
// the answer is that whole number. With 500 buildings and room for 100, the 100 lowest ids are
// written, count stays 100 and 500 is returned. A null array with count 0 therefore asks for the
// size needed.
Uint32 cVYRBuildingDevelopmentSimulator::GetBuildingIds(Uint32* array, Uint32& count) const
{
    const std::map<Uint32, cKWPersistResourceKey>& keys = _Catalogue().GetBuildingKeys();
    const Uint32 known = static_cast<Uint32>(keys.size());
    if (array)
    {
        Uint32 i = 0;
        for (auto it = keys.begin(); it != keys.end() && i < count; ++it)
            array[i++] = it->first;
    }
    count = std::min(count, known);
    return known;
}

void cVYRBuildingDevelopmentSimulator::ListFamilyIds(std::vector<Uint32>& out) const
{
    for (const auto& [id, members] : _Catalogue().GetFamilies())
        out.push_back(id);
}

bool cVYRBuildingDevelopmentSimulator::GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const
{
    return _DevelopmentFindKey(_Catalogue().GetBuildingKeys(), id, out);
}

bool cVYRBuildingDevelopmentSimulator::IsBuildingId(Uint32 id) const
{
    return _Catalogue().GetBuildingKeys().count(id) > 0;
}

bool cVYRBuildingDevelopmentSimulator::IsBuildingOrFamilyId(Uint32 id) const
{
    return IsBuildingId(id) || _Catalogue().GetFamilies().count(id) > 0;
}

// A null filter lets every id through. The answer counts only the ids added by this call.
Uint32 cVYRBuildingDevelopmentSimulator::ListBuildingIdsIf(bool (*filter)(Uint32),
                                                           std::vector<Uint32>& out) const
{
    Uint32 appended = 0;
    for (const auto& [id, key] : _Catalogue().GetBuildingKeys())
        if (!filter || filter(id))
        {
            out.push_back(id);
            ++appended;
        }
    return appended;
}

// An unknown id leaves the list as it was, while a known one replaces its contents. A building is
// answered with 0 although it is put in the list, so callers should look at the list, not at the
// answer, to see whether something was found.
Uint32 cVYRBuildingDevelopmentSimulator::GetFamilyMembers(std::vector<Uint32>& out, Uint32 id) const
{
    if (!IsBuildingOrFamilyId(id))
        return 0;
    out.clear();
    return AppendFamilyMembers(out, id);
}

Uint32 cVYRBuildingDevelopmentSimulator::AppendFamilyMembers(std::vector<Uint32>& out,
                                                             Uint32 id) const
{
    return _Catalogue().AppendMembers(out, id);
}

// An id belongs to itself, so equal ids answer true without the families being asked, even for an
// id nobody knows.
bool cVYRBuildingDevelopmentSimulator::IsInFamily(Uint32 buildingId, Uint32 familyId) const
{
    if (buildingId == familyId)
        return true;
    const auto& families = _Catalogue().GetFamilies();
    const auto it = families.find(familyId);
    return it != families.end() &&
           std::find(it->second.begin(), it->second.end(), buildingId) != it->second.end();
}

Uint32 cVYRBuildingDevelopmentSimulator::ListFoundationExemplarIds(std::vector<Uint32>& out) const
{
    return _DevelopmentListIds(_Catalogue().GetFoundationKeys(), out);
}

bool cVYRBuildingDevelopmentSimulator::GetFoundationExemplarKey(Uint32 id,
                                                                cKWPersistResourceKey& out) const
{
    return _DevelopmentFindKey(_Catalogue().GetFoundationKeys(), id, out);
}

Uint32 cVYRBuildingDevelopmentSimulator::ListType21ExemplarIds(std::vector<Uint32>& out) const
{
    return _DevelopmentListIds(_Catalogue().GetType21Keys(), out);
}

bool cVYRBuildingDevelopmentSimulator::GetType21ExemplarKey(Uint32 id,
                                                            cKWPersistResourceKey& out) const
{
    return _DevelopmentFindKey(_Catalogue().GetType21Keys(), id, out);
}

Uint32 cVYRBuildingDevelopmentSimulator::GetDemandId(Uint32 purpose, Uint32 wealth) const
{
    return VYRDemandIdOf(purpose, wealth);
}

Uint32 cVYRBuildingDevelopmentSimulator::GetWealthOfDemandId(Uint32 demandId) const
{
    return VYRWealthOfDemandId(demandId);
}

// The pointer is borrowed from the registry; Read may put another developer under the key, and
// shutdown drops them all.
cIVYRGrowthDeveloper* cVYRBuildingDevelopmentSimulator::GetDeveloper(Uint32 key) const
{
    const auto it = mDevelopers.find(key);
    return it == mDevelopers.end() ? nullptr : it->second.get();
}

cIVYRZurGridSint16* cVYRBuildingDevelopmentSimulator::GetDevelopedAmountGrid(Uint32 type) const
{
    const cIVYRGrowthDeveloper* developer = GetDeveloper(type);
    return developer ? developer->GetPopulationGrid() : nullptr;
}

const cIKWString& cVYRBuildingDevelopmentSimulator::GetBuildingDescription(Uint32 id)
{
    return _Catalogue().GetDisplayName(id);
}

const cIKWString& cVYRBuildingDevelopmentSimulator::GetBuildingName(Uint32 id)
{
    return _Catalogue().GetExemplarName(id);
}

// Not const, because asking for an unknown id adds an entry to the catalogue; FindBuildingRecord
// answers null instead and adds nothing.
const sVYRBuildingRecord& cVYRBuildingDevelopmentSimulator::GetBuildingRecord(Uint32 id)
{
    return _Catalogue().GetRecord(id);
}

const sVYRBuildingRecord* cVYRBuildingDevelopmentSimulator::FindBuildingRecord(Uint32 id) const
{
    return _Catalogue().FindRecord(id);
}

bool cVYRBuildingDevelopmentSimulator::FindBuildingRewardRecord(Uint32 key,
                                                                Uint32 (&record)[3]) const
{
    return _Catalogue().FindReward(key, record);
}

bool cVYRBuildingDevelopmentSimulator::FindRewardRecord(Uint32 guid, Uint32 (&record)[3]) const
{
    return _Catalogue().FindRewardByGUID(guid, record);
}

// An unknown id gets the same code as a building of purpose 0 and wealth 0, so the two cannot be
// told apart by the answer.
Uint8 cVYRBuildingDevelopmentSimulator::GetPurposeWealthCode(Uint32 id) const
{
    const sVYRBuildingRecord* record = FindBuildingRecord(id);
    return record ? VYRPurposeWealthCode(record->purpose, record->wealth)
                  : VYRPurposeWealthCode(0, 0);
}

Float32 cVYRBuildingDevelopmentSimulator::GetMaxDensity(Sint32 zoneType, Uint32 purpose,
                                                        Uint32 wealth) const
{
    return _Catalogue().GetMaxDensity(zoneType, VYRPurposeWealthCode(purpose, wealth));
}

// ---- The lot listener

cIVYROccupant* cVYRBuildingDevelopmentSimulator::GetLotBuildingOccupant(cIVYRLot* lot)
{
    cIVYRBuildingOccupant* building = lot ? lot->GetBuilding() : nullptr;
    return building ? building->GetOccupant() : nullptr;
}

bool cVYRBuildingDevelopmentSimulator::BuildOnLot(cIVYRLot* lot, Uint32 id)
{
    auto* configurations = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    // Id 0 has no special treatment; only a missing lot, lot developer or configuration manager
    // ends the call here. The configuration is asked for before the building, so an id known as
    // both is taken as a configuration.
    if (!lot || !mpLotDeveloper || !configurations)
        return false;
    // A configuration id builds what the configuration's own building object names.
    if (cIVYRLotConfiguration* configuration = configurations->GetLotConfiguration(id))
        return mpLotDeveloper->DevelopLotWithFamilies(lot, configuration, 0, false);
    if (!IsBuildingId(id))
        return false;
    // A building goes on the configuration of lowest id that lists it, the same every time.
    cVYRLotConfigurationSet listing;
    configurations->GetLotConfigurationsByListedId(listing, id);
    // The whole listing is searched for the lowest id, so the choice does not depend on the order
    // in which the set gives its entries.
    cIVYRLotConfiguration* chosen = nullptr;
    for (cIVYRLotConfiguration* configuration : listing)
        if (configuration && (!chosen || configuration->GetID() < chosen->GetID()))
            chosen = configuration;
    const bool built = chosen && mpLotDeveloper->DevelopLot(lot, chosen, id, false);
    // Released only after the lot has been developed, since the chosen configuration is one of
    // those listed. This line is reached also when none was chosen or the building failed.
    configurations->ReleaseLotConfigurations(listing);
    return built;
}

// ---- Sites and construction

bool cVYRBuildingDevelopmentSimulator::CheckDevelopmentSite(
    const sVYRDevelopmentSiteRequest& request, Uint32& reason) const
{
    // The tests run in a fixed order: zone, lot, power, wealth or land value, state of the lot.
    // The first that fails sets the reason, and on success reason is not written. The cast to a
    // signed byte makes a zone of 0xff read as -1, not 255; without a zone manager the zone is 0.
    const Sint32 zone =
        mpZoneManager ? static_cast<Sint8>(mpZoneManager->GetZoneType(request.x, request.z)) : 0;
    if (!VYRZoneAccepts(zone, request.zoneType))
    {
        reason = kVYRSiteWrongZone;
        return false;
    }
    cIVYRLot* lot = mpLotManager ? mpLotManager->GetLot(request.x, request.z, true) : nullptr;
    if (!lot)
    {
        reason = kVYRSiteNoLot;
        return false;
    }
    // A missing power simulator counts as no power. The cheat's flag skips the question
    // altogether.
    if (!mbFlagB && !(mpPower && mpPower->IsPoweredAt(request.x, request.z)))
    {
        reason = kVYRSiteNoPower;
        return false;
    }
    // Two bounds of 0 mean that the request names no range of land value, and the wealth level of
    // the cell is compared instead.
    if (request.landValueMin == 0 && request.landValueMax == 0)
    {
        // Industry grows whatever the wealth around it.
        const bool industrial = request.zoneType >= 7 && request.zoneType <= 9;
        const Sint32 wealth =
            mpLandValue ? mpLandValue->GetLandValueLevel(request.x, request.z) : 0;
        // The cast turns a negative level into a very large number, which matches no ordinary
        // wealth and so refuses the site.
        if (!industrial && static_cast<Uint32>(wealth) != request.wealth)
        {
            reason = kVYRSiteWrongWealth;
            return false;
        }
    }
    else
    {
        // Both bounds belong to the range: 40 to 80 accepts 40 and 80 and refuses 81. Without a
        // land value simulator the value is 0, which passes only if the lower bound is 0.
        const Uint8 value = mpLandValue ? mpLandValue->GetLandValue(request.x, request.z) : 0;
        if (value < request.landValueMin || value > request.landValueMax)
        {
            reason = kVYRSiteLandValueOutOfRange;
            return false;
        }
    }
    if (lot->GetState() != kVYRLotStateEmpty)
    {
        reason = kVYRSiteLotNotReady;
        return false;
    }
    return true;
}

Sint32 cVYRBuildingDevelopmentSimulator::GetAvailableConstructionResources() const
{
    if (!mpConstructionPool)
        return 0;
    // Parts of a unit are dropped: a supply of 100 and a need of 37.5 leave 62. A need above the
    // supply answers 0, not a negative number.
    const Float32 left =
        std::trunc(mpConstructionPool->GetSupply() - mpConstructionPool->GetNeed());
    return left > 0.0f ? static_cast<Sint32>(left) : 0;
}

// The whole supply, whatever part of it is already reserved.
Sint64 cVYRBuildingDevelopmentSimulator::GetConstructionCapacity() const
{
    return mpConstructionPool ? static_cast<Sint64>(mpConstructionPool->GetSupply()) : 0;
}

// Reserves all of the amount or none of it. With a supply of 100 and a need of 60, a request for
// 40 still fits exactly and one for 41 is refused.
bool cVYRBuildingDevelopmentSimulator::ReserveConstructionResources(Uint16 amount)
{
    if (!mpConstructionPool ||
        mpConstructionPool->GetNeed() + amount > mpConstructionPool->GetSupply())
        return false;
    mpConstructionPool->AddToNeed(amount);
    // Committed at once, because the next request is measured against the pool's need.
    mpConstructionPool->CommitPending();
    return true;
}

// The counterpart of ReserveConstructionResources: the caller gives back the amount it reserved,
// which is not compared with the need here.
void cVYRBuildingDevelopmentSimulator::ReleaseConstructionResources(Uint16 amount)
{
    if (!mpConstructionPool)
        return;
    // The amount is unsigned, so it becomes a float before the sign is turned.
    mpConstructionPool->AddToNeed(-static_cast<Float32>(amount));
    mpConstructionPool->CommitPending();
}

// An unknown developer answers 0, the same as one whose last success was on day 0.
Uint32 cVYRBuildingDevelopmentSimulator::GetLastSuccessDay(Uint32 developerId) const
{
    const auto it = mLastSuccessDays.find(developerId);
    return it == mLastSuccessDays.end() ? 0 : it->second;
}

// ---- Tuning

bool cVYRBuildingDevelopmentSimulator::FindGrowthLock(const cIVYRGrowthDeveloper* developer,
                                                      Sint32 x, Sint32 z, Uint8 slot,
                                                      Uint32& day) const
{
    // The map's key holds a counted reference, while the caller has only a const pointer, so the
    // entries are compared one by one rather than looked up. All four parts have to match, and day
    // is written only when a site is found.
    const auto it = std::find_if(mFailedSites.begin(), mFailedSites.end(),
                                 [&](const auto& entry)
                                 {
                                     const sFailedSite& site = entry.first;
                                     return site.developer.get() == developer && site.x == x &&
                                            site.z == z && site.maximumStage == slot;
                                 });
    if (it == mFailedSites.end())
        return false;
    day = it->second;
    return true;
}

// The city's difficulty level picks the entry of the list; without a city the answer is 0.
Float32 cVYRBuildingDevelopmentSimulator::GetCityTuningFloat() const
{
    return mpCity ? GetCityTuningFloatAt(mpCity->GetDifficultyLevel()) : 0.0f;
}

Float32 cVYRBuildingDevelopmentSimulator::GetCityTuningFloatAt(Uint32 index) const
{
    // The list is content: an index past it answers 0.
    return index < mTuning.cityFloats.size() ? mTuning.cityFloats[index] : 0.0f;
}

cVYRBuildingDevelopmentSimulator::sTuning
cVYRBuildingDevelopmentSimulator::ReadTuning(const cIKWPropertyHolder* exemplar)
{
    // Starts from the defaults of sTuning, which are also the whole answer when there is no
    // exemplar.
    sTuning tuning;
    if (!exemplar)
        return tuning;
    std::vector<Uint32> range;
    // A shorter list keeps both defaults.
    if (GetPropertyUint32Array(exemplar, kDevelopmentCapacityRangeProperty, range) &&
        range.size() >= 2)
    {
        // The first value is the minimum and the second the maximum, with further ones ignored: 5,
        // 40, 9 gives 5 and 40. Their order is not checked, so the content has to put the smaller
        // one first.
        tuning.minimumCapacity = range[0];
        tuning.maximumCapacity = range[1];
    }
    GetPropertyFloat32(exemplar, kDevelopmentCapacityFactorProperty, tuning.capacityFactor);
    GetPropertyUint32(exemplar, kDevelopmentWeightBiasProperty, tuning.weightBias);
    GetPropertyFloat32Array(exemplar, kDevelopmentCityFloatsProperty, tuning.cityFloats);
    return tuning;
}
