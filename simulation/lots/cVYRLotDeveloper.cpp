/*
 * Ties the lot developer to a running city: it gathers the subsystems and tuning, registers for
 * messages, and undoes this when the city is left. Incoming messages are sorted by type and passed
 * on to the daily review, the power and road access refreshes, the repainting of lots or the
 * building lights. Occupant messages keep a list of buildings with a cursor into it, which the
 * lights' walk uses and which is stored in the city's record. Init must succeed before the
 * handlers have their subsystems, and Shutdown must run before those references are dropped.
 */
#include "simulation/lots/cVYRLotDeveloper.h"
#include "util/cPXTime.h"

#include "advisors/cIVYR24HourClock.h"

#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "city/cVYROccupantTypeFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRDemand.h"
#include "simulation/cIVYRDemandSimulator.h"
#include "simulation/cIVYRFloraSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <iterator>

namespace
{

// The tuning exemplar, shared with the building development simulator and the tract developer.
constexpr Uint32 kLotDeveloperTuningGroup = 0xe7e2c2db;
// The side mask of every side of a rectangle.
constexpr Uint32 kLotDeveloperAllSides = 0xf;
constexpr Uint32 kLotDeveloperTuningInstance = 0xe8da7677;
constexpr Uint32 kLotDeveloperConditionDelayProperty = 0x47e2c400;
constexpr Uint32 kLotDeveloperThresholdsProperty = 0x47e2c401;
constexpr Uint32 kLotDeveloperFlatnessProperty = 0xe900ea24;
constexpr Uint32 kLotDeveloperSlopeLimitProperty = 0xe900ea25;
constexpr Uint32 kLotDeveloperLotFoundationProperty = 0xe900ea26;
constexpr Uint32 kLotDeveloperBuildingFoundationProperty = 0x6916516b;
constexpr Uint32 kLotDeveloperLevelBuildingsProperty = 0xe900ea27;
constexpr Uint32 kLotDeveloperLevelLotsProperty = 0xe900ea28;
constexpr Uint32 kLotDeveloperLevellingStepProperty = 0xe900ea29;
constexpr Uint32 kLotDeveloperHeightRangeProperty = 0xe900ea2a;
constexpr Uint32 kLotDeveloperLightsTimeProperty = 0xe900ea2b;
constexpr Uint32 kLotDeveloperLightsBatchProperty = 0xe900ea2c;
constexpr Uint32 kLotDeveloperSlopeCurveProperty = 0x2a2d7824;

// In the order of their registration.
constexpr Uint32 kLotDeveloperMessages[] = {
    kVYRMessageDayNightChange, kVYRMessageInsertOccupant,  kVYRMessageRemoveOccupant,
    kMessageStateChanged,      kMessageConditionChanged,   kMessageTractPowerChanged,
    kVYRMessageCityEstablished, kMsgTrafficMapChanged};
constexpr Uint32 kLotDeveloperEvents[] = {kVYRZurNewDay};
constexpr Uint32 kLotDeveloperTickPriority = 192;
// The demand record that tells whether anyone wants to move in at all.
constexpr Uint32 kLotDeveloperDemandId = 0x2000;
constexpr Uint32 kLotDeveloperDemandGroup = 0x20000;
// Days between the establishing of the city and the day stored as the start of the reviews: a city
// established on day 100 gets 131.
constexpr Uint32 kLotDeveloperReviewDelay = 31;

// The generic base textures by edge pattern: each hexadecimal digit a side (z - 1, x + 1,
// z + 1, x - 1), 0 inside the lot, 1 an edge, 2 the front edge.
constexpr struct
{
    Uint16 key;
    Uint32 texture;
    // Each quarter turn shifts the key's digits one place to the right: 0x2001 with rotation 0
    // becomes 0x1200 with 1, 0x0120 with 2 and 0x0012 with 3, all with texture 0x2400. Mirroring
    // swaps the two x sides, so 0x2100 is the mirrored 0x2001. A new texture needs an entry for
    // each turn it is to be found under.
    Uint8 rotation;
    Uint8 mirror;
} kLotDeveloperBaseTextures[] = {
    {0x0000, 0x3000, 0, 0}, {0x1000, 0x2000, 0, 0}, {0x0100, 0x2000, 1, 0},
    {0x0010, 0x2000, 2, 0}, {0x0001, 0x2000, 3, 0}, {0x2000, 0x2600, 0, 0},
    {0x0200, 0x2600, 1, 0}, {0x0020, 0x2600, 2, 0}, {0x0002, 0x2600, 3, 0},
    {0x1100, 0x2100, 1, 0}, {0x0110, 0x2100, 2, 0}, {0x0011, 0x2100, 3, 0},
    {0x1001, 0x2100, 0, 0}, {0x1200, 0x2400, 1, 0}, {0x0120, 0x2400, 2, 0},
    {0x0012, 0x2400, 3, 0}, {0x2001, 0x2400, 0, 0}, {0x2100, 0x2400, 0, 1},
    {0x0210, 0x2400, 1, 1}, {0x0021, 0x2400, 2, 1}, {0x1002, 0x2400, 3, 1},
    {0x1112, 0x2300, 3, 0}, {0x2111, 0x2300, 0, 0}, {0x1121, 0x2300, 2, 0},
    {0x1010, 0x2500, 0, 0}, {0x0101, 0x2500, 1, 0}, {0x1020, 0x2900, 2, 0},
    {0x0102, 0x2900, 3, 0}, {0x2010, 0x2900, 0, 0}, {0x0201, 0x2900, 1, 0},
    {0x1110, 0x2200, 1, 0}, {0x0111, 0x2200, 2, 0}, {0x1011, 0x2200, 3, 0},
    {0x1101, 0x2200, 0, 0}, {0x1120, 0x2700, 2, 0}, {0x0112, 0x2700, 3, 0},
    {0x2011, 0x2700, 0, 0}, {0x1201, 0x2700, 1, 0}, {0x1210, 0x2800, 1, 0},
    {0x0121, 0x2800, 2, 0}, {0x1012, 0x2800, 3, 0}, {0x2101, 0x2800, 0, 0},
    {0x2110, 0x2700, 0, 1}, {0x0211, 0x2700, 1, 1}, {0x1021, 0x2700, 2, 1},
    {0x1102, 0x2700, 3, 1}, {0x1211, 0x2300, 1, 0},
};

template <typename T>
bool _LotDeveloperTake(cKWRefPtr<T>& member, eVYRCitySubsystem which)
{
    // A reference already held is kept, so a repeated Init looks up only what was missing the time
    // before.
    if (!member)
        member = VYRGetCachedCitySubsystemAs<T>(which);
    return member != nullptr;
}

cIVYRAnimationTickManager* _LotDeveloperTicks(cKWRefPtr<cIVYRAnimationTickManager>& out)
{
    // The caller's reference keeps the manager alive; the returned pointer is for testing and must
    // not outlive it.
    KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID, out);
    return out;
}

} // namespace

cVYRLotDeveloper::cVYRLotDeveloper()
    : mRegistrations(static_cast<cIKWMessageTarget*>(this))
{
}

cPXRandom& cVYRLotDeveloper::GetRandom()
{
    // Its own constant keeps it apart from the other developers' generators of the same second.
    static cPXRandom random(PXGetCurrentTime() ^ kVYRLotDeveloperSeedConstant);
    return random;
}

cVYRLotDeveloper::~cVYRLotDeveloper()
{
    // Shutdown returns at once when Init never finished, but an Init that failed half way may
    // already have registered events. RemoveAll takes those off, so that nothing is delivered to a
    // deleted object.
    Shutdown();
    _DiscardLotIterator();
    mRegistrations.RemoveAll();
}

cIKWUnknown* cVYRLotDeveloper::Create()
{
    // The new object has a count of zero: whoever receives it must add the first reference.
    return static_cast<cIVYRLotDeveloper*>(new cVYRLotDeveloper());
}

bool cVYRLotDeveloper::QueryInterface(Uint32 iid, void** out)
{
    // Each base has its own address within the object, so the cast must match the interface asked
    // for. An unknown id leaves *out untouched and adds no reference.
    if (iid == kVYRLotDeveloperIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRLotDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRLotDeveloper::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Shutting down may let go of references to this object: they only count down now.
    mRefCount = 2;
    Shutdown();
    delete this;
    return 0;
}

// ---- Life

bool cVYRLotDeveloper::Init()
{
    // The flag is set only at the very end. After a failure the references already taken stay,
    // Shutdown does nothing, and Init can be called again to go on from there.
    if (mbInitialised)
        return true;
    _ReadTuningExemplar();
    if (!_TakeSubsystems())
        return false;
    if (!mpFloraFilter)
        mpFloraFilter = new cVYROccupantTypeFilter(kVYROccupantTypeFlora);
    if (!mRegistrations.AddZurEvents(kLotDeveloperEvents, "cVYRLotDeveloper",
                                     kVYRZurModeEstablished))
        return false;
    // Messages are registered only together with taking the server, so a second attempt does not
    // register them twice.
    if (!mpMessageServer)
    {
        if (!GetMessageServer(mpMessageServer))
            return false;
        mRegistrations.AddMessages(kLotDeveloperMessages);
    }
    cKWRefPtr<cIVYRAnimationTickManager> ticks;
    // A missing tick manager is no failure: Init goes on, and mbTickTarget stays false so that
    // Shutdown has nothing to remove.
    if (!mbTickTarget && _LotDeveloperTicks(ticks))
        mbTickTarget = ticks->AddTickTarget(static_cast<cIKWMessageTarget*>(this),
                                            kLotDeveloperTickPriority);
    _FillBaseTextureTable();
    // Seen as a change, so that every lot is brought in line with the setting.
    const bool generic = mbGenericBaseTextures;
    // With a setting of false the member is made true first, so SetGenericBaseTextures(false)
    // finds a difference to act on. mbInitialised is still false during this call.
    mbGenericBaseTextures = !generic;
    SetGenericBaseTextures(generic);
    mbPositiveDemand = false;
    mReviewStartDay = 0;
    mbInitialised = true;
    return true;
}

bool cVYRLotDeveloper::_TakeSubsystems()
{
    if (!mpCity)
        mpCity = VYRGetCity();
    if (!mpCity)
        return false;
    // Read again on every attempt, unlike the terrain sizes below, which are computed only when
    // the terrain is first taken.
    mCitySizeX = static_cast<Uint32>(mpCity->GetCellCountX());
    mCitySizeZ = static_cast<Uint32>(mpCity->GetCellCountZ());
    // The chain stops at the first subsystem that is missing; those before it stay held for the
    // next attempt.
    if (!_LotDeveloperTake(mpLotManager, kVYRSubsystemLotManager) ||
        !_LotDeveloperTake(mpOccupantManager, kVYRSubsystemOccupantManager) ||
        !_LotDeveloperTake(mpPropManager, kVYRSubsystemPropManager) ||
        !_LotDeveloperTake(mpDevelopment, kVYRSubsystemBuildingDevelopmentSimulator) ||
        !_LotDeveloperTake(mpPower, kVYRSubsystemPowerSimulator) ||
        !_LotDeveloperTake(mpPlumbing, kVYRSubsystemPlumbingSimulator) ||
        !_LotDeveloperTake(mpFlora, kVYRSubsystemFloraSimulator))
        return false;
    if (!mpTerrain)
    {
        if (!_LotDeveloperTake(mpTerrain, kVYRSubsystemTerrain))
            return false;
        // Vertices stand at the cell borders, one more than the cells: 64 cells make 65 vertices,
        // and with a cell size of 16 a width of 1024.
        mVertexCountX = static_cast<Sint32>(mpTerrain->GetCellCountX()) + 1;
        mTerrainWidth = static_cast<Float32>(mpTerrain->GetCellCountX()) * mpTerrain->GetCellSize();
        mTerrainDepth = static_cast<Float32>(mpTerrain->GetCellCountZ()) * mpTerrain->GetCellSize();
    }
    if (!_LotDeveloperTake(mpTraffic, kVYRSubsystemTrafficSimulator))
        return false;
    // The only optional subsystem: the result is ignored, so mpDemolition can be null in an
    // initialised developer.
    _LotDeveloperTake(mpDemolition, kVYRSubsystemDemolition);
    return true;
}

bool cVYRLotDeveloper::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared first, so that a nested or second call, such as the one from the destructor, returns
    // at once.
    mbInitialised = false;
    mBuildings.clear();
    mBuildingCursor = 0;
    // Events, ticks and messages come off before _ReleaseSubsystems, so that no handler runs on
    // the null references it leaves. The generic texture setting is not reset here: the next Init
    // applies it again.
    mRegistrations.RemoveZurEvents();
    cKWRefPtr<cIVYRAnimationTickManager> ticks;
    if (mbTickTarget && _LotDeveloperTicks(ticks))
        ticks->RemoveTickTarget(static_cast<cIKWMessageTarget*>(this), kLotDeveloperTickPriority);
    mbTickTarget = false;
    mRegistrations.RemoveMessages();
    mpMessageServer.Reset();
    _ReleaseSubsystems();
    mBaseTextures.clear();
    // The lots walked belong to the city just left: the next start sweeps anew.
    RestartReviewSweep();
    return true;
}

void cVYRLotDeveloper::_ReleaseSubsystems()
{
    mpCity.Reset();
    mpDemolition.Reset();
    mpLotManager.Reset();
    mpOccupantManager.Reset();
    mpPlumbing.Reset();
    mpPropManager.Reset();
    mpPower.Reset();
    mpFlora.Reset();
    mpTerrain.Reset();
    mpTraffic.Reset();
    mpFloraFilter.Reset();
    mpDevelopment.Reset();
}

// ---- Tuning

void cVYRLotDeveloper::_ReadTuningExemplar()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kKWExemplarType, kLotDeveloperTuningGroup,
                                    kLotDeveloperTuningInstance);
    // Without the exemplar mTuning stays as it was, with its defaults or the values of an earlier
    // read.
    if (resources && resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
        ReadTuning(exemplar->GetPropertySet(), mTuning);
    // The lights work on copies of their own. A size given to SetLightsBatchSize leaves mTuning
    // alone and is lost when the exemplar is read again at the next Init.
    mLightsBatchSize = mTuning.lightsBatchSize;
    mLightsElapsedTime = mTuning.lightsElapsedTime;
}

void cVYRLotDeveloper::ReadTuning(const cIKWPropertyHolder* exemplar, sTuning& tuning)
{
    if (!exemplar)
        return;
    // The thresholds come back to their defaults whenever the exemplar is read again.
    tuning.desirabilityThreshold = 0.2f;
    // Only the thresholds are reset; the other fields enter the reads below with whatever the
    // caller's structure already holds.
    tuning.lowOccupancyThreshold = 0.4f;
    tuning.highOccupancyThreshold = 0.6f;
    GetPropertyUint16(exemplar, kLotDeveloperConditionDelayProperty, tuning.conditionDelay);
    std::vector<Float32> thresholds;
    // The array counts only as a whole, in the order desirability, low occupancy, high occupancy.
    // Two values such as {0.3, 0.5} are ignored and 0.2, 0.4 and 0.6 stay; values after the third
    // are not used.
    if (GetPropertyFloat32Array(exemplar, kLotDeveloperThresholdsProperty, thresholds) &&
        thresholds.size() >= 3)
    {
        tuning.desirabilityThreshold = thresholds[0];
        tuning.lowOccupancyThreshold = thresholds[1];
        tuning.highOccupancyThreshold = thresholds[2];
    }
    GetPropertyFloat32(exemplar, kLotDeveloperFlatnessProperty, tuning.flatnessTolerance);
    GetPropertyFloat32(exemplar, kLotDeveloperSlopeLimitProperty, tuning.slopeLimit);
    GetPropertyUint32(exemplar, kLotDeveloperLotFoundationProperty, tuning.lotFoundationId);
    GetPropertyUint32(exemplar, kLotDeveloperBuildingFoundationProperty,
                      tuning.buildingFoundationId);
    GetPropertyBool(exemplar, kLotDeveloperLevelBuildingsProperty, tuning.levelUnderBuildings);
    GetPropertyBool(exemplar, kLotDeveloperLevelLotsProperty, tuning.levelWholeLots);
    GetPropertyFloat32(exemplar, kLotDeveloperLevellingStepProperty, tuning.minimumLevellingStep);
    GetPropertyFloat32(exemplar, kLotDeveloperHeightRangeProperty, tuning.maximumHeightRange);
    GetPropertyUint32(exemplar, kLotDeveloperLightsTimeProperty, tuning.lightsElapsedTime);
    GetPropertyUint32(exemplar, kLotDeveloperLightsBatchProperty, tuning.lightsBatchSize);
    if (const cIKWProperty* curve = exemplar->GetProperty(kLotDeveloperSlopeCurveProperty))
        tuning.slopeCurve.SetFromProperty(curve);
}

void cVYRLotDeveloper::_FillBaseTextureTable()
{
    // Assigning by key replaces an entry already there, so filling the table again changes
    // nothing.
    for (const auto& entry : kLotDeveloperBaseTextures)
        mBaseTextures[entry.key] = {entry.texture, entry.rotation, entry.mirror};
}

// ---- Messages

bool cVYRLotDeveloper::DoMessage(cIKWMessage* message)
{
    // The result matters to the sender for two types: a new day passes on the review's answer, and
    // an animation tick is false while no walk is running. The rest, unknown types included,
    // return true.
    switch (message->GetType())
    {
        case kVYRMessageZurNewDay:
            return ReviewStep();
        case kMessageTractPowerChanged:
            RefreshPower({static_cast<Sint32>(message->GetData(1)),
                          static_cast<Sint32>(message->GetData(2)),
                          static_cast<Sint32>(message->GetData(3)),
                          static_cast<Sint32>(message->GetData(4))});
            break;
        case kMsgTrafficMapChanged:
            _OnTrafficMapChanged();
            break;
        case kVYRMessageCityEstablished:
            // Without a driver the start day keeps its value, which is 0 after Init.
            if (cIVYRSimulator* driver = mRegistrations.GetDriver())
                mReviewStartDay = driver->GetDayNumber() + kLotDeveloperReviewDelay;
            break;
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            _OnOccupantMessage(*message);
            break;
        case kMessageStateChanged:
        case kMessageConditionChanged:
            _OnLotMessage(*message);
            break;
        case kVYRMessageAnimationTick:
            if (mWalkMode == 0)
                return false;
            // StepLights takes milliseconds, so the tick carries microseconds. The division drops
            // the rest: 33400 becomes 33, and a tick below 1000 counts as 0.
            StepLights(message->GetData(2) / 1000);
            break;
        case kVYRMessageDayNightChange:
            OnDayNightChange(message->GetData(2));
            break;
        default:
            break;
    }
    return true;
}

void cVYRLotDeveloper::_OnTrafficMapChanged()
{
    // The demand simulator is looked up on each message and is not among the subsystems Init
    // requires. A missing simulator or record counts as no demand, and so does a value of exactly
    // 0.
    auto* demands = VYRGetCachedCitySubsystemAs<cIVYRDemandSimulator>(kVYRSubsystemDemandSimulator);
    const cIVYRDemand* demand =
        demands ? demands->GetDemand(kLotDeveloperDemandId, kLotDeveloperDemandGroup) : nullptr;
    mbPositiveDemand = demand && demand->GetValue() > 0.0f;
}

void cVYRLotDeveloper::_OnOccupantMessage(cIKWMessage& message)
{
    const Uint32 type = message.GetData(3);
    if (type == kVYROccupantTypeNetwork)
    {
        // Set even when the piece itself cannot be had from the message; only the access refresh
        // below needs its cells.
        mbBusinessUnitReview = true;
        cKWRefPtr<cIVYROccupant> piece;
        if (message.GetObject(2, kVYROccupantIID, piece.AsPPVoid()) && piece)
        {
            Sint32 cells[4] = {};
            piece->GetCellRect(cells);
            _RefreshAccessAround(KWRect{cells[0], cells[1], cells[2], cells[3]});
        }
        return;
    }
    if (type != kVYROccupantTypeBuilding)
        return;
    cKWRefPtr<cIVYROccupant> occupant;
    if (!message.GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
        return;
    // Only the two occupant messages are routed here, so what is not an insertion is a removal.
    if (message.GetType() == kVYRMessageInsertOccupant)
        _RegisterBuilding(occupant);
    else
        _UnregisterBuilding(occupant);
}

void cVYRLotDeveloper::_RegisterBuilding(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building)
        return;
    // Appending leaves the cursor's index on the same building. The list holds a counted
    // reference, which keeps the building alive until it is unregistered or Shutdown clears the
    // list.
    mBuildings.push_back(building);
    // A newcomer takes the state the city's lights have by default, as the walk may already have
    // passed or may not be running.
    building->SetLit(mbDefaultLightsState);
}

void cVYRLotDeveloper::_UnregisterBuilding(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()) || !building)
        return;
    const auto it = std::find(mBuildings.begin(), mBuildings.end(), building);
    if (it == mBuildings.end())
        return;
    // The cursor stays on the building it pointed at, or moves to the one after a removed one.
    const size_t index = static_cast<size_t>(std::distance(mBuildings.begin(), it));
    // With the cursor at 5, removing index 2 moves it to 4, while removing index 5 leaves it at 5,
    // now the next building. If index 5 was the last, the cursor equals the size, so its users
    // must allow for a position past the end.
    mBuildings.erase(it);
    if (index < mBuildingCursor)
        --mBuildingCursor;
}

void cVYRLotDeveloper::_OnLotMessage(cIKWMessage& message)
{
    // The lot carried by the message serves for the place and size it tells of; what gets changed
    // is the lot the manager now has at that anchor.
    cKWRefPtr<cIVYRLot> snapshot;
    if (!mpLotManager || !message.GetObject(2, kVYRLotIID, snapshot.AsPPVoid()) || !snapshot)
        return;
    const bool stateChange = message.GetType() == kMessageStateChanged;
    // Done before any of the tests below, so the neighbours ask again for every change of state,
    // even when no lot is left at the anchor.
    if (stateChange)
    {
        KWRect cells;
        snapshot->GetCellRect(cells.left, cells.top, cells.right, cells.bottom);
        _RefreshAccessAround(cells);
    }
    Sint32 x = 0;
    Sint32 z = 0;
    snapshot->GetAnchor(x, z);
    cIVYRLot* lot = mpLotManager->GetLot(x, z, true);
    if (!lot || !lot->GetLotConfiguration())
        return;
    // A state change carries the old state in data 1 and the new one in data 2. A change of
    // condition has no new state to carry here, so the live lot is asked.
    const Uint8 state = stateChange ? static_cast<Uint8>(message.GetData(2)) : lot->GetState();
    if (state != kVYRLotStateOccupied && state != kVYRLotStateVacant)
        return;
    if (stateChange)
    {
        Uint8 width = 0, depth = 0, liveWidth = 0, liveDepth = 0;
        snapshot->GetSize(width, depth);
        lot->GetSize(liveWidth, liveDepth);
        // A lot resized since the message was made is left alone: a 2 by 3 lot that is now 3 by 3
        // gets neither objects nor textures from this message.
        if (width != liveWidth || depth != liveDepth)
            return;
        // Only a finished construction brings the configuration's objects. A vacant lot that is
        // occupied again just has its textures updated.
        if (message.GetData(1) == kVYRLotStateConstructing && state == kVYRLotStateOccupied)
            _AddConfigurationObjects(lot);
    }
    UpdateBaseTextures(lot, lot->GetLotConfiguration());
}

void cVYRLotDeveloper::_RefreshAccessAround(const KWRect& cells)
{
    // A lot keeps its answers to whether it reaches a road, directly or through the lots of its
    // family beside it, and a city opened from its file asks afresh: a road laid or taken away,
    // and a lot that gets or loses its building, have the lots around them ask again, so that a
    // running city answers as the same city opened again would.
    if (!mpLotManager)
        return;
    cVYRLotRefList around;
    mpLotManager->GetLotsAroundRect(cells, kLotDeveloperAllSides, around);
    for (const cKWRefPtr<cIVYRLot>& lot : around)
        lot->RefreshAccess();
}

void cVYRLotDeveloper::AbandonLot(cIVYRLot* lot, Uint32 reason)
{
    // The reason is cut to a byte, which the vacancy codes 1 to 4 fit; a new code must stay below
    // 256.
    if (lot)
        lot->SetState(kVYRLotStateVacant, 0, static_cast<Uint8>(reason));
}

// ---- Record

bool cVYRLotDeveloper::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in exactly this order and refuses other versions, so a change of the
    // layout needs a new version number.
    stream.WriteUint16(kVYRLotDeveloperVersion);
    stream.WriteSint32(mVertexCountX);
    stream.WriteFloat32(mTerrainWidth);
    stream.WriteFloat32(mTerrainDepth);
    stream.WriteUint32(static_cast<Uint32>(mBuildings.size()));
    for (const cKWRefPtr<cIVYRBuildingOccupant>& building : mBuildings)
        VYRWriteObjectRef(stream, building.get());
    // Clamped to the list's size, as Read does too, so the record never holds a position beyond
    // the end.
    stream.WriteUint32(static_cast<Uint32>(std::min(mBuildingCursor, mBuildings.size())));
    stream.WriteUint8(static_cast<Uint8>(mWalkMode));
    VYRWriteBool(stream, mbDefaultLightsState);
    // The writes are not checked one by one; a failure of any of them is expected to show in the
    // stream's state here.
    return !stream.IsFailed();
}

bool cVYRLotDeveloper::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Everything is read into locals and the members change only after the last field, so a false
    // return leaves the developer as it was.
    if (!stream.ReadUint16(&version) || version != kVYRLotDeveloperVersion)
        return false;
    Sint32 vertexCountX = 0;
    Float32 width = 0.0f;
    Float32 depth = 0.0f;
    Uint32 count = 0;
    if (!stream.ReadSint32(&vertexCountX) || !stream.ReadFloat32(&width) ||
        !stream.ReadFloat32(&depth) || !stream.ReadUint32(&count))
        return false;
    // Each reference takes at least its four-byte id: a count beyond what is left is damage.
    Uint64 left = 0;
    // Dividing what is left avoids an overflow of count * 4: with 39 bytes left, 39 / 4 = 9, so a
    // count of 10 is refused before the loop allocates anything.
    if (count > 0 && (!VYRGetBytesLeft(stream, left) || count > left / 4))
        return false;
    std::deque<cKWRefPtr<cIVYRBuildingOccupant>> buildings;
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cKWRefPtr<cIVYRBuildingOccupant> building;
        VYRReadObjectRef(stream, kVYRBuildingOccupantIID, building.AsPPVoid(), false);
        // The entry is added whatever the reference gave, so that the positions, and with them the
        // stored cursor, still match the written list.
        buildings.push_back(building);
    }
    Uint32 cursor = 0;
    Uint8 walkMode = 0;
    bool defaultState = false;
    stream.ReadUint32(&cursor);
    stream.ReadUint8(&walkMode);
    VYRReadBool(stream, defaultState);
    if (stream.IsFailed())
        return false;
    // These replace the sizes _TakeSubsystems computed if Init ran earlier; an Init that takes the
    // terrain afterwards computes them anew.
    mVertexCountX = vertexCountX;
    mTerrainWidth = width;
    mTerrainDepth = depth;
    mBuildings.swap(buildings);
    // A cursor beyond the list is brought back to its end: 12 with 8 buildings becomes 8.
    mBuildingCursor = std::min<size_t>(cursor, mBuildings.size());
    mWalkMode = walkMode;
    mbDefaultLightsState = defaultState;
    // The elapsed time is not in the record, so a walk that was under way starts its wait from
    // zero.
    mLightsElapsedTime = 0;
    return true;
}
