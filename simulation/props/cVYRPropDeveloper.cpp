/*
 * Runs the life cycle, message dispatch, block walk and saved record of the prop developer. Init
 * takes the city subsystems, adds a wealth requester and registers for messages, zur events and
 * animation ticks; Shutdown undoes this, and both do nothing when repeated. DoMessage then drives
 * the rest: idle and new-day events move the walker on and hand its block to DevelopBlock, while
 * other messages go to handlers for lights, clock, power, lots and registries. Write and Read
 * share one field order. Init keeps a walk and requesters that Read has restored, since it sets
 * those up only when their stage or flag says they are missing.
 */
#include "simulation/props/cVYRPropDeveloper.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "render/cIVYRLightingManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRPowerSimulator.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRWealthRequester.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/frame/VYRTakeSubsystem.h"
#include "simulation/props/cVYRWealthRequester.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXTime.h"

#include <algorithm>

namespace
{

constexpr Uint32 kPropDeveloperEvents[] = {kVYRZurIdle, kVYRZurNewDay};
// Init and Shutdown both pass this value, so the added and the removed tick target stay matched.
constexpr Uint32 kPropDeveloperAnimationPriority = 0xc0;
// The display flag that shows a sign.
constexpr Uint8 kPropDeveloperSignShown = 2;

// The ids the developer hears, in the order it registers them.
constexpr Uint32 kPropDeveloperMessages[] = {
    kVYRMessageInsertOccupant,         kVYRMessageRemoveOccupant,
    kVYRMessageLightsOff,              kVYRMessageLightsOn,
    kVYRMessageClockTimeChanged,       kVYRMessageDayNightChange,
    kVYRMessagePostCityInit,           kMessageStateChanged,
    kMessageTractPowerChanged,         kVYRMessageViewConditionChanged,
    kVYRMessagePropDeveloperLotCheck,  kVYRMessageTerrainHeightsChanged,
    kVYRMessageWaterHeightsChanged,
};
// Kept out of the list above because ticks come through VYRAddAnimationTickTarget, not through
// AddMessages.
constexpr Uint32 kPropDeveloperAnimationTick = kVYRMessageAnimationTick;

// A stored reference takes four bytes at the least.
constexpr Uint32 kPropDeveloperReferenceBytes = 4;

// A count of references that the record can hold, each taking its four-byte id at the least; a
// stream that cannot tell what it holds carries none.
bool _PropDeveloperReadCount(cIKWReadStream& stream, Uint32& count)
{
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // A count of 0 passes without asking how much is left. A count of 10 needs 40 bytes, so 39
    // left refuses it. The product is taken in 64 bits so that a large count cannot wrap to a
    // small one and pass.
    return count == 0 || (count < kVYRMaxReferenceCount && VYRGetBytesLeft(stream, left) &&
                          static_cast<Uint64>(count) * kPropDeveloperReferenceBytes <= left);
}

// T has to be the interface that iid names: the object comes back as a void pointer and is cast
// without a check. A reference that does not resolve gives an empty pointer.
template <typename T>
cKWRefPtr<T> _PropDeveloperReadRef(cIKWReadStream& stream, Uint32 iid)
{
    void* object = nullptr;
    cKWRefPtr<T> read;
    if (VYRReadObjectRef(stream, iid, &object, false))
        read.Attach(static_cast<T*>(object));
    return read;
}

// A count, then the non-empty props appended to the list.
bool _PropDeveloperReadList(cIKWReadStream& stream, cVYRPropDeveloper::tPropList& list)
{
    // The list is not cleared here; a caller that wants only the record's props empties it first.
    Uint32 count = 0;
    if (!_PropDeveloperReadCount(stream, count))
        return false;
    // An empty reference uses up its turn in the count but adds nothing, so a recorded 5 with one
    // unresolved gives a list of 4.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        if (auto prop = _PropDeveloperReadRef<cIVYRPropOccupant>(stream, kVYRPropOccupantIID))
            list.push_back(prop);
    return !stream.IsFailed();
}

template <typename tList>
void _PropDeveloperWriteList(cIKWWriteStream& stream, const tList& list)
{
    // Empty entries are counted and written too, so the count matches the references that follow
    // it.
    stream.WriteUint32(static_cast<Uint32>(list.size()));
    for (const auto& prop : list)
        VYRWriteObjectRef(stream, prop);
}

} // namespace

// ---- Block walker

bool sVYRPropBlockWalker::Next(Sint32& outX, Sint32& outZ)
{
    // A finished walk stays finished until Reset; outX and outZ are left alone when the result is
    // false.
    if (state == kFinished)
        return false;
    // The first call after Reset hands out the current block without moving, otherwise (0, 0)
    // would be skipped.
    if (state == kFresh)
        state = kRunning;
    else
    {
        // Wide arithmetic: the constructor's bounds reach the ends of the range.
        Sint64 nextX = static_cast<Sint64>(x) + step;
        Sint64 nextZ = z;
        // With bounds 0 to 7 and a step of 1, (7, 0) is followed by (0, 1), and (7, 7) ends the
        // walk with x and z still at 7.
        if (nextX > lastX)
        {
            nextX = firstX;
            nextZ += step;
            if (nextZ > lastZ)
            {
                state = kFinished;
                return false;
            }
        }
        x = static_cast<Sint32>(nextX);
        z = static_cast<Sint32>(nextZ);
    }
    outX = x;
    outZ = z;
    return true;
}

void sVYRPropBlockWalker::Reset()
{
    x = z = 0;
    // Bounds of 2 to 5, for example, leave 0 out, so the following Next returns false.
    const bool inside = firstX <= 0 && 0 <= lastX && firstZ <= 0 && 0 <= lastZ;
    state = inside ? kFresh : kFinished;
}

// ---- Life

cVYRPropDeveloper::cVYRPropDeveloper()
    : mRegistrations(static_cast<cIKWMessageTarget*>(this)), mRandom(28 * PXGetCurrentTime())
{
}

// After Release the object has been shut down already, and this Shutdown returns at once.
cVYRPropDeveloper::~cVYRPropDeveloper()
{
    Shutdown();
    mRegistrations.RemoveAll();
}

// The new object has a count of 0; whoever takes it has to AddRef before any Release.
cIKWUnknown* cVYRPropDeveloper::Create()
{
    return static_cast<cIVYRPropDeveloper*>(new cVYRPropDeveloper());
}

// Each base can have its own address inside the object, so the cast has to match the id asked for.
// The unknown goes through cIVYRPropDeveloper, as in Create, which gives one and the same pointer
// for it. A success adds a reference that the caller must release; on false, out is untouched.
bool cVYRPropDeveloper::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRPropDeveloperIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRPropDeveloper*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRPropDeveloper::Release()
{
    // A count of 0, as Create leaves it, ends the object just as 1 does.
    if (mRefCount > 1)
        return --mRefCount;
    // Shutting down may let go of references to this object: they only count down now.
    mRefCount = 2;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRPropDeveloper::Init()
{
    if (mbInitialised)
        return true;
    // Set before the work, so that a nested call to Init returns at once.
    mbInitialised = true;
    VYRTakeSubsystem(mpLotManager, kVYRSubsystemLotManager);
    VYRTakeSubsystem(mpPropManager, kVYRSubsystemPropManager);
    VYRTakeSubsystem(mpNetworkLots, kVYRSubsystemNetworkLotManager);
    VYRTakeSubsystem(mpPower, kVYRSubsystemPowerSimulator);
    // Read sets this flag from the record. Without the test, Init would add a second requester
    // beside the restored one, with a weight of its own.
    if (!mbRequestersRegistered)
    {
        cKWRefPtr<cIVYRWealthRequester> own(new cVYRWealthRequester());
        AddWealthRequester(own);
        mbRequestersRegistered = true;
    }
    // Only an idle walker is set up, so a walk restored by Read goes on from its saved block with
    // its saved bounds.
    if (mWalkerStage == kWalkerIdle)
    {
        mWalkerStage = kWalkerArmed;
        cIVYRCity* city = VYRGetCity();
        const Sint32 blocksX = city ? city->GetCellCountX() / 8 : 0;
        const Sint32 blocksZ = city ? city->GetCellCountZ() / 8 : 0;
        mWalker.firstX = mWalker.firstZ = 0;
        // A city 64 cells wide gives 8 blocks and lastX 7. Without a city, or with fewer than 8
        // cells, the bounds still hold the one block (0, 0), which DevelopBlock turns down.
        mWalker.lastX = std::max(blocksX - 1, mWalker.firstX);
        mWalker.lastZ = std::max(blocksZ - 1, mWalker.firstZ);
        mWalker.Reset();
    }
    mRegistrations.AddZurEvents(kPropDeveloperEvents, "cVYRPropDeveloper", kVYRZurModeEstablished);
    mRegistrations.AddMessages(kPropDeveloperMessages);
    VYRAddAnimationTickTarget(this, kPropDeveloperAnimationPriority);
    return true;
}

bool cVYRPropDeveloper::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared first, so that a nested Shutdown, such as one set off by a reference let go below,
    // returns at once.
    mbInitialised = false;
    _ReleaseRegistries();
    mRegistrations.RemoveZurEvents();
    mRegistrations.RemoveMessages();
    VYRRemoveAnimationTickTarget(this, kPropDeveloperAnimationPriority);
    // Back to idle, so that the next Init measures the city again and starts from (0, 0).
    mWalkerStage = kWalkerIdle;
    mpLotManager.Reset();
    mpPropManager.Reset();
    mpPower.Reset();
    mpNetworkLots.Reset();
    if (mbRequestersRegistered)
    {
        mRequesters.clear();
        // Lets a later Init add its requester again to the emptied list.
        mbRequestersRegistered = false;
    }
    return true;
}

void cVYRPropDeveloper::_ReleaseRegistries()
{
    mConditionMap.clear();
    mTimedProps.clear();
    mDatedProps.clear();
    mPoweredProps.clear();
    mNightLitProps.clear();
}

// ---- Requesters and signs

void cVYRPropDeveloper::AddWealthRequester(cIVYRWealthRequester* requester)
{
    mRequesters.emplace_back(requester);
}

// Takes out the first matching entry; a requester that is not in the list changes nothing.
void cVYRPropDeveloper::RemoveWealthRequester(cIVYRWealthRequester* requester)
{
    const auto it = std::find(mRequesters.begin(), mRequesters.end(), requester);
    if (it != mRequesters.end())
        mRequesters.erase(it);
}

void cVYRPropDeveloper::SetSignsVisible(bool visible)
{
    if (visible == mbSignsVisible)
        return;
    mbSignsVisible = visible;
    // An entry may be empty or have no occupant; both are passed over.
    for (const tPropRef& sign : mSigns)
        if (cIVYROccupant* occupant = sign ? sign->GetOccupant() : nullptr)
        {
            if (visible)
                occupant->SetFlags(kPropDeveloperSignShown);
            else
                occupant->ClearFlags(kPropDeveloperSignShown);
        }
}

// ---- Messages

bool cVYRPropDeveloper::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kPropDeveloperAnimationTick:
            // Without a lights walk in progress the tick is reported as not handled. This is the
            // one case that returns false; a null message and an unknown type return true.
            if (mLightsWalkMode == 0)
                return false;
            // Whole division drops the rest: 33400 becomes 33, and anything under 1000 counts as
            // 0.
            _StepLights(message->GetData(2) / 1000);
            break;
        case kVYRMessageDayNightChange:
            _OnDayNightChange(message->GetData(2));
            break;
        case kVYRMessagePostCityInit:
            // Without scene lighting mbLightsOn keeps its value, which may come from the record,
            // and is still applied to the props.
            if (const cIVYRLightingManager* lighting = VYRGetSceneLighting())
                mbLightsOn = lighting->IsNight();
            _ApplyLightsToAll(mbLightsOn);
            break;
        case kVYRMessageTerrainHeightsChanged:
        case kVYRMessageWaterHeightsChanged:
            _OnHeightsChanged();
            break;
        case kVYRMessageClockTimeChanged:
            _OnClockTimeChanged();
            break;
        case kVYRMessageZurNewDay:
            // A new day takes a step of the walk as well, so the walk moves on even when no idle
            // event comes between days.
            StepBlockWalker();
            _OnNewDayDated();
            break;
        case kVYRMessageZurIdle:
            StepBlockWalker();
            break;
        case kVYRMessageViewConditionChanged:
            _OnViewConditionChanged(message->GetData(1), message->GetData(2) != 0);
            break;
        case kMessageTractPowerChanged:
        {
            const Sint32 cells[4] = {static_cast<Sint32>(message->GetData(1)),
                                     static_cast<Sint32>(message->GetData(2)),
                                     static_cast<Sint32>(message->GetData(3)),
                                     static_cast<Sint32>(message->GetData(4))};
            _OnTractPowerChanged(cells);
            break;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
        {
            cKWRefPtr<cIVYROccupant> occupant;
            // Object 2 is the occupant and data word 3 its type. A message without the occupant is
            // dropped, yet still counts as handled.
            if (!message->GetObject(2, kVYROccupantIID, occupant.AsPPVoid()) || !occupant)
                break;
            const bool inserted = message->GetType() == kVYRMessageInsertOccupant;
            // Props matter on both messages, networks only when they are removed.
            if (message->GetData(3) == kVYROccupantTypeProp)
            {
                if (inserted)
                    _OnPropInserted(occupant);
                else
                    _OnPropRemoved(occupant);
            }
            else if (!inserted && message->GetData(3) == kVYROccupantTypeNetwork)
                _OnNetworkRemoved(occupant);
            break;
        }
        case kVYRMessagePropDeveloperLotCheck:
            _OnLotCheck(static_cast<Sint32>(message->GetData(1)),
                        static_cast<Sint32>(message->GetData(2)));
            break;
        case kVYRMessageLightsOff:
        case kVYRMessageLightsOn:
            _StartLightsWalk(message->GetType() == kVYRMessageLightsOn);
            break;
        case kMessageStateChanged:
            _OnLotStateChanged(*message);
            break;
        default:
            break;
    }
    return true;
}

void cVYRPropDeveloper::StepBlockWalker()
{
    // The first event after arming only starts the walk and develops nothing; blocks follow from
    // the second event on.
    if (mWalkerStage == kWalkerArmed)
    {
        mWalkerStage = kWalkerRunning;
        return;
    }
    if (mWalkerStage != kWalkerRunning)
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    // At the end of a pass the walk wraps within the same event: with 8 by 8 blocks, the 65th step
    // develops (0, 0) again. A second failure means that the bounds leave out (0, 0).
    if (!mWalker.Next(x, z))
    {
        mWalker.Reset();
        if (!mWalker.Next(x, z))
            return;
    }
    DevelopBlock(x, z);
}

// Goes over the blocks with its own counters, so the walker keeps its place. Cells past the last
// full block are left out: 70 cells give 8 blocks, cells 0 to 63.
void cVYRPropDeveloper::DevelopAllBlocks()
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    const Sint32 blocksX = city->GetCellCountX() / 8;
    const Sint32 blocksZ = city->GetCellCountZ() / 8;
    for (Sint32 bx = 0; bx < blocksX; ++bx)
        for (Sint32 bz = 0; bz < blocksZ; ++bz)
            DevelopBlock(bx, bz);
}

// ---- Record

bool cVYRPropDeveloper::Write(cIKWWriteStream& stream)
{
    // Read takes the fields in this exact order. A change of layout needs a new version number and
    // a branch for it in Read.
    stream.WriteUint16(kVYRPropDeveloperVersion);
    stream.WriteSint8(static_cast<Sint8>(mWalkerStage));
    stream.WriteSint8(static_cast<Sint8>(mWalker.state));
    stream.WriteSint32(mWalker.x);
    stream.WriteSint32(mWalker.z);
    stream.WriteUint32(mWalker.step);
    for (Sint32 bound : {mWalker.firstX, mWalker.firstZ, mWalker.lastX, mWalker.lastZ})
        stream.WriteSint32(bound);
    stream.WriteUint8(mbRequestersRegistered ? 1 : 0);
    _PropDeveloperWriteList(stream, mRequesters);
    VYRWriteObjectRef(stream, mpLotManager);
    VYRWriteObjectRef(stream, mpPropManager);
    VYRWriteObjectRef(stream, mpNetworkLots);
    stream.WriteUint32(mLightsWalkIndex);
    stream.WriteUint32(mLightsWalkMode);
    stream.WriteUint32(mLightsBatchSize);
    stream.WriteUint32(mLightsElapsed);
    stream.WriteUint8(mbLightsOn ? 1 : 0);
    _PropDeveloperWriteList(stream, mNightLitProps);
    stream.WriteUint32(static_cast<Uint32>(mConditionMap.size()));
    for (const auto& [condition, props] : mConditionMap)
    {
        stream.WriteUint32(condition);
        _PropDeveloperWriteList(stream, props);
    }
    _PropDeveloperWriteList(stream, mTimedProps);
    _PropDeveloperWriteList(stream, mDatedProps);
    _PropDeveloperWriteList(stream, mPoweredProps);
    stream.WriteUint8(mbSignsVisible ? 1 : 0);
    _PropDeveloperWriteList(stream, mSigns);
    return !stream.IsFailed();
}

bool cVYRPropDeveloper::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Versions 4 and 5 differ only by the signs at the end, so both share the code down to there.
    if (!stream.ReadUint16(&version) || version < 4 || version > kVYRPropDeveloperVersion)
        return false;
    Sint8 stage = 0;
    Sint8 state = 0;
    // The scalar reads are not tested one by one; the loops and the last line look at the stream's
    // failed state instead.
    stream.ReadSint8(&stage);
    stream.ReadSint8(&state);
    mWalkerStage = static_cast<Uint8>(stage);
    mWalker.state = static_cast<Uint8>(state);
    stream.ReadSint32(&mWalker.x);
    stream.ReadSint32(&mWalker.z);
    stream.ReadUint32(&mWalker.step);
    for (Sint32* bound : {&mWalker.firstX, &mWalker.firstZ, &mWalker.lastX, &mWalker.lastZ})
        stream.ReadSint32(bound);
    Uint8 registered = 0;
    stream.ReadUint8(&registered);
    mbRequestersRegistered = registered != 0;
    Uint32 count = 0;
    if (!_PropDeveloperReadCount(stream, count))
        return false;
    // An entry that does not resolve stays, empty, so that the indexes on props keep their
    // requesters; storage grows only with what is read.
    mRequesters.clear();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        mRequesters.push_back(_PropDeveloperReadRef<cIVYRWealthRequester>(stream,
                                                                          kVYRWealthRequesterIID));
    mpLotManager = _PropDeveloperReadRef<cIVYRZoneDeveloper>(stream, kVYRZoneDeveloperIID);
    mpPropManager = _PropDeveloperReadRef<cIVYRPropManager>(stream, kVYRPropManagerIID);
    mpNetworkLots =
        _PropDeveloperReadRef<cIVYRNetworkLotManager>(stream, kVYRNetworkLotManagerIID);
    stream.ReadUint32(&mLightsWalkIndex);
    stream.ReadUint32(&mLightsWalkMode);
    stream.ReadUint32(&mLightsBatchSize);
    stream.ReadUint32(&mLightsElapsed);
    Uint8 lightsOn = 0;
    stream.ReadUint8(&lightsOn);
    mbLightsOn = lightsOn != 0;
    if (!_PropDeveloperReadCount(stream, count))
        return false;
    mNightLitProps.clear();
    // Empty entries stay here, unlike in the lists read through _PropDeveloperReadList, so each
    // later prop keeps its recorded position.
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
        mNightLitProps.push_back(_PropDeveloperReadRef<cIVYRPropOccupant>(stream,
                                                                         kVYRPropOccupantIID));
    Uint32 entries = 0;
    // Each entry holds an id and a count at the least.
    if (!_PropDeveloperReadCount(stream, entries))
        return false;
    mConditionMap.clear();
    for (Uint32 i = 0; i < entries && !stream.IsFailed(); ++i)
    {
        Uint32 condition = 0;
        stream.ReadUint32(&condition);
        // The index operator makes the list for a new id; an id that comes twice has both lists
        // joined under it.
        if (!_PropDeveloperReadList(stream, mConditionMap[condition]))
            return false;
    }
    mTimedProps.clear();
    mDatedProps.clear();
    mPoweredProps.clear();
    // The order has to follow Write. All three are a plain count with references, so a swap would
    // read without an error and mix up the registries.
    if (!_PropDeveloperReadList(stream, mTimedProps) ||
        !_PropDeveloperReadList(stream, mDatedProps) ||
        !_PropDeveloperReadList(stream, mPoweredProps))
        return false;
    // A version 4 record ends before the signs, so these defaults stand for it: shown, with an
    // empty list.
    mbSignsVisible = true;
    mSigns.clear();
    if (version >= 5)
    {
        Uint8 visible = 1;
        stream.ReadUint8(&visible);
        mbSignsVisible = visible != 0;
        if (!_PropDeveloperReadList(stream, mSigns))
            return false;
    }
    return !stream.IsFailed();
}
