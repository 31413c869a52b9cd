/*
 * Plays one effect component on the city: it can ignite, spill, demolish, extinguish, post a
 * message, pause time and add to an effect map. ParseSwitches or Read fills a description, and
 * CreateInstance makes an instance that shares it by reference. Start applies the pauses,
 * SetTransform marks work as pending when the instance enters another cell, and Update then
 * carries out the actions there. Stop undoes the pauses and takes back the map contribution. City
 * services are looked up at each use, and an action whose service is absent is skipped.
 */
#include "effects/cVYRGameEffect.h"

#include "advisors/cIVYR24HourClock.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRSignpostOccupant.h"
#include "city/cIVYRTextDecalOccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "effects/cIVYREffectMapSet.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/models/VYRModelControls.h"
#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"
#include "simulation/cIVYRSimulator.h"
#include "util/KWRect.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr Uint32 kGameEffectFireCause = 4;
// Map numbers in the switches run from 1 to this value; 0 is kept for "no map contribution", which
// is how mapNumber starts.
constexpr Uint32 kGameEffectMapCount = 8;

template <typename T>
T* GameEffectSubsystem(eVYRCitySubsystem which)
{
    return VYRGetCachedCitySubsystemAs<T>(which);
}

cKWRefPtr<cIVYRFireDisasterManager> GameEffectFire()
{
    return VYRGetFireDisasterManager(
        GameEffectSubsystem<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer));
}

// The returned pointer is borrowed from the holder, so the holder has to stay in scope for as long
// as the map set is used.
cIVYREffectMapSet* GameEffectMaps(cKWRefPtr<cIVYREffectMapSet>& holder)
{
    if (auto* manager = GameEffectSubsystem<cIVYREffectsManager>(kVYRSubsystemEffectsManager))
        manager->QueryInterface(kVYREffectMapSetIID, holder.AsPPVoid());
    return holder.get();
}

} // namespace

Uint32 VYREffectSaturatedUint32(Float64 value)
{
    // Written as a negated comparison because a comparison with NaN is false, so NaN leaves here
    // along with zero and the negatives. Casting any of the values caught by these two tests could
    // be undefined behaviour. What remains is truncated: 2.9 gives 2.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<Uint32>(value);
}

Sint32 VYREffectCellOf(Float32 world)
{
    // Floor, not truncation, keeps cells even across zero: world 40 is 2.5 and gives cell 2, while
    // world -8 is -0.5 and gives cell -1 instead of sharing cell 0. Float64 holds both clamp
    // limits below exactly, which Float32 could not do for 2147483647.
    const Float64 cell = std::floor(static_cast<Float64>(world) / 16.0);
    // NaN would pass through the clamp unchanged and make the cast undefined, so it is answered
    // first.
    if (std::isnan(cell))
        return -1;
    return static_cast<Sint32>(std::clamp(cell, -2147483648.0, 2147483647.0));
}

// ---- Description

bool cVYRGameEffectDescription::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYREffectDescription*>(this);
    AddRef();
    return true;
}

cIVYREffectInstance* cVYRGameEffectDescription::CreateInstance()
{
    cVYRGameEffectInstance* instance = new (std::nothrow) cVYRGameEffectInstance(this);
    if (instance)
        instance->AddRef();
    // The caller owns the reference added above and has to release it. Null comes back when the
    // allocation fails.
    return instance;
}

Uint32 cVYRGameEffectDescription::GetRings() const
{
    // A falloff of 2.1 counts as 3 rings. Adding to the map and taking back both use this value,
    // so the description must not change its falloff while a contribution is applied.
    return VYREffectSaturatedUint32(std::ceil(static_cast<Float64>(mapFalloff)));
}

// The field order is the record format and has to stay in step with Read. The two newest fields,
// toxic and extinguishAmount, sit at the end because records of version 0 stop before them.
bool cVYRGameEffectDescription::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(options);
    // Holds the place of the reserved word, which Read consumes and then discards.
    stream.WriteUint32(0);
    stream.WriteUint32(demolishRadius);
    stream.WriteUint32(demolishMode);
    stream.WriteFloat32(minDemolishSize);
    stream.WriteFloat32(maxDemolishSize);
    stream.WriteUint32(burnStrength);
    stream.WriteUint32(messageType);
    stream.WriteUint32(messageData);
    stream.WriteUint32(mapNumber);
    stream.WriteFloat32(mapStrength);
    stream.WriteFloat32(mapSizeX);
    stream.WriteFloat32(mapSizeZ);
    stream.WriteFloat32(mapFalloff);
    stream.WriteFloat32(lifespan);
    stream.WriteUint32(toxic);
    stream.WriteUint32(extinguishAmount);
    return !stream.IsFailed();
}

bool cVYRGameEffectDescription::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    stream.ReadUint16(&version);
    stream.ReadUint32(&options);
    // Bits outside the seven known options are dropped, so a stored 0x81 becomes 0x01.
    options &= kOptionMask;
    stream.ReadUint32(&reserved);
    reserved = 0;
    stream.ReadUint32(&demolishRadius);
    stream.ReadUint32(&demolishMode);
    stream.ReadFloat32(&minDemolishSize);
    stream.ReadFloat32(&maxDemolishSize);
    stream.ReadUint32(&burnStrength);
    stream.ReadUint32(&messageType);
    stream.ReadUint32(&messageData);
    stream.ReadUint32(&mapNumber);
    stream.ReadFloat32(&mapStrength);
    stream.ReadFloat32(&mapSizeX);
    stream.ReadFloat32(&mapSizeZ);
    stream.ReadFloat32(&mapFalloff);
    stream.ReadFloat32(&lifespan);
    // Cleared before the version test so that a version 0 record read into a used description does
    // not keep that object's old values.
    toxic = 0;
    extinguishAmount = 0;
    if (version > 0)
    {
        stream.ReadUint32(&toxic);
        stream.ReadUint32(&extinguishAmount);
    }
    // Failure is looked at once, after all the reads, so a false result can leave the description
    // partly overwritten.
    return !stream.IsFailed();
}

// Tests the switches in a fixed order, whatever their order on the line. Only switches that do
// something set acts; the filter flags, rubble switches and size limits merely adjust a
// demolition. The helpers read the shared args list, so they are valid only right after the
// GetSwitchArguments call that filled it.
void cVYRGameEffectDescription::ParseSwitches(cKWTokenList& tokens)
{
    cKWArgumentList args;
    bool acts = false;
    const auto real = [&](Uint32 i) { return ParseRealArgument(tokens[args[i]]); };
    const auto truncated = [&](Uint32 i) { return VYREffectSaturatedUint32(real(i)); };
    if (GetSwitchArguments(args, tokens, "demolish", 1))
    {
        demolishRadius = truncated(0);
        acts = true;
    }
    if (GetSwitchArguments(args, tokens, "burn", 1))
    {
        burnStrength = truncated(0);
        acts = true;
    }
    if (GetSwitchArguments(args, tokens, "toxic", 1))
    {
        toxic = truncated(0);
        acts = true;
    }
    if (GetSwitchArguments(args, tokens, "extinguishFire", 1))
    {
        extinguishAmount = ParseUnsignedArgument(tokens[args[0]]);
        acts = true;
    }
    const struct
    {
        const char* name;
        Uint32 option;
    } pauses[] = {
        {"pauseZur", kPauseZur}, {"pauseZurHidden", kPauseZurHidden}, {"pauseClock", kPauseClock}};
    for (const auto& pause : pauses)
        if (GetSwitchArguments(args, tokens, pause.name, 0))
        {
            options |= pause.option;
            // All three pauses share one lifespan, and the last one in the table that has an
            // argument decides it: pauseZur with 5 and pauseClock with 3 give 3 in either order on
            // the line.
            if (!args.empty())
                lifespan = static_cast<Float32>(real(0));
            acts = true;
        }
    if (GetSwitchArguments(args, tokens, "message", 1))
    {
        messageType = ParseUnsignedArgument(tokens[args[0]]);
        // The second argument is optional; without it messageData keeps the value it had, 0 in a
        // new description.
        if (args.size() > 1)
            messageData = ParseUnsignedArgument(tokens[args[1]]);
        acts = true;
    }
    // A blob takes map, strength, size and an optional falloff; a rect takes a separate Z size
    // before the falloff, which moves the falloff from index 3 to 4. Sizes are half extents in
    // cells, as SetTransform measures them to both sides of the centre.
    const auto mapArguments = [&](bool blob)
    {
        const Sint32 map = ParseIntegerArgument(tokens[args[0]]);
        // Checked while still signed, so a negative number is reported as typed instead of
        // wrapping to a large unsigned one.
        if (map < 1 || map > static_cast<Sint32>(kGameEffectMapCount))
            throw cParseError("argument out of range: expecting [%d..%d], got %d", 1,
                              static_cast<int>(kGameEffectMapCount), map);
        mapNumber = static_cast<Uint32>(map);
        mapStrength = static_cast<Float32>(real(1));
        mapSizeX = static_cast<Float32>(real(2));
        mapSizeZ = blob ? mapSizeX : static_cast<Float32>(real(3));
        const Uint32 falloff = blob ? 3 : 4;
        if (args.size() > falloff)
            mapFalloff = static_cast<Float32>(real(falloff));
        acts = true;
    };
    if (GetSwitchArguments(args, tokens, "blob", 3))
        mapArguments(true);
    // Read after blob, so if a line has both, the rect's map, strength and sizes replace the
    // blob's.
    if (GetSwitchArguments(args, tokens, "rect", 4))
        mapArguments(false);
    const struct
    {
        const char* name;
        Uint32 option;
    } flags[] = {{"noNetworks", kNoNetworks},
                 {"noFlora", kNoFlora},
                 {"dezone", kDezone},
                 {"single", kSingle}};
    for (const auto& flag : flags)
        if (GetSwitchArguments(args, tokens, flag.name, 0))
            options |= flag.option;
    // The mode word carries the effect ID in its low byte and the rubble bits above it. With
    // explode alone it becomes 0x1302; with explode and demolishEffectID 7 it becomes 0x1307,
    // since the explicit ID is read later and replaces the 2. The 0xff mask keeps a large ID from
    // spilling into the upper bits.
    Uint32 effectId = 1;
    Uint32 bits = 0;
    if (GetSwitchArguments(args, tokens, "explode", 0))
    {
        bits |= 0x1300;
        effectId = 2;
    }
    if (GetSwitchArguments(args, tokens, "createRubble", 0))
        bits |= 0x1300;
    if (GetSwitchArguments(args, tokens, "createBurntRubble", 0))
        bits |= 0x0300;
    if (GetSwitchArguments(args, tokens, "demolishEffectID", 1))
        effectId = ParseUnsignedArgument(tokens[args[0]]) & 0xff;
    demolishMode = bits | effectId;
    if (GetSwitchArguments(args, tokens, "minDemolishSize", 1))
        minDemolishSize = static_cast<Float32>(real(0));
    if (GetSwitchArguments(args, tokens, "maxDemolishSize", 1))
        maxDemolishSize = static_cast<Float32>(real(0));
    // A line with only modifiers, such as noFlora or minDemolishSize, ends here. The fields set so
    // far are not restored when this throws.
    if (!acts)
        throw cParseError("Need some options for anonymous scrubber effect");
}

// ---- Instance

cVYRGameEffectInstance::cVYRGameEffectInstance(cVYRGameEffectDescription* description)
    : mpDescription(description), mMessageData(description ? description->messageData : 0)
{
}

cVYRGameEffectInstance::~cVYRGameEffectInstance() = default;

bool cVYRGameEffectInstance::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYREffectInstanceIID)
        return false;
    *out = static_cast<cIVYREffectInstance*>(this);
    AddRef();
    return true;
}

// Does nothing when already active, so a repeated Start cannot pause the simulator twice against a
// single Unpause in Stop.
void cVYRGameEffectInstance::Start(Uint32)
{
    auto* simulator = GameEffectSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (mbActive || !simulator)
        return;
    mbActive = true;
    mActionCount = 0;
    mbMapApplied = false;
    const Uint32 options = mpDescription->options;
    if (options & cVYRGameEffectDescription::kPauseZur)
        simulator->Pause();
    if (options & cVYRGameEffectDescription::kPauseZurHidden)
        simulator->HiddenPause();
    if (options & cVYRGameEffectDescription::kPauseClock)
        if (auto* clock = GameEffectSubsystem<cIVYR24HourClock>(kVYRSubsystem24HourClock))
            clock->SetPausedB(true);
    mElapsed = 0;
}

// Undoes what Start did, pause by pause, from the same option bits. The activity test keeps an
// Unpause from being sent without its Pause, and makes a second Stop harmless.
void cVYRGameEffectInstance::Stop(Uint32)
{
    auto* simulator = GameEffectSubsystem<cIVYRSimulator>(kVYRSubsystemSimulator);
    if (!mbActive || !simulator)
        return;
    mbActive = false;
    const Uint32 options = mpDescription->options;
    if (options & cVYRGameEffectDescription::kPauseZur)
        simulator->Unpause();
    if (options & cVYRGameEffectDescription::kPauseZurHidden)
        simulator->HiddenUnpause();
    if (options & cVYRGameEffectDescription::kPauseClock)
        if (auto* clock = GameEffectSubsystem<cIVYR24HourClock>(kVYRSubsystem24HourClock))
            clock->SetPausedB(false);
    // Only a contribution really added is subtracted; one skipped for want of a map set leaves
    // this flag false.
    if (mbMapApplied)
        _TakeBackMap();
}

// Follows the effect's placement, but only a change of cell counts. Movement or turning within one
// cell updates mPosition and leaves both the pending flag and the map rectangle as they were.
void cVYRGameEffectInstance::SetTransform(const cVYREffectTransform& local,
                                          const cVYREffectTransform& parent)
{
    cVYREffectTransform placement;
    VYRCombineEffectTransforms(parent, local, placement);
    for (int i = 0; i < 3; ++i)
        mPosition[i] = placement.translation[i];
    const Sint32 cellX = VYREffectCellOf(mPosition[0]);
    const Sint32 cellZ = VYREffectCellOf(mPosition[2]);
    if (cellX == mCellX && cellZ == mCellZ)
        return;
    mCellX = cellX;
    mCellZ = cellZ;
    mbPending = true;
    if (mpDescription->mapNumber == 0)
        return;
    // Two opposite corners only, as the contribution's shape is defined.
    Float32 a[3] = {-16.0f * mpDescription->mapSizeX, 0.0f, -16.0f * mpDescription->mapSizeZ};
    // One cell is 16 units. With mapSizeX 2 and an unturned, unscaled placement at x 100, the
    // corners lie at 68 and 132, so the rectangle spans cells 4 to 8 around cell 6.
    Float32 b[3] = {16.0f * mpDescription->mapSizeX, 0.0f, 16.0f * mpDescription->mapSizeZ};
    VYRTransformModelPoint(placement, a);
    VYRTransformModelPoint(placement, b);
    // A turned placement can swap the two corners, so they are sorted after the transform. The
    // order stored is low X, low Z, high X, high Z.
    mMapRect[0] = VYREffectCellOf(std::min(a[0], b[0]));
    mMapRect[1] = VYREffectCellOf(std::min(a[2], b[2]));
    mMapRect[2] = VYREffectCellOf(std::max(a[0], b[0]));
    mMapRect[3] = VYREffectCellOf(std::max(a[2], b[2]));
}

void cVYRGameEffectInstance::Update(Float32 dt)
{
    if (mpDescription->options & cVYRGameEffectDescription::kSingle)
    {
        _PerformAction();
        // Ends the instance without going through Stop. A later Stop finds it inactive and
        // returns, so the map contribution of a single effect stays on the map.
        mbActive = false;
        return;
    }
    mElapsed += dt;
    // A lifespan of 0 means no limit. The comparison is strict and comes before the pending work:
    // with lifespan 1 and steps of 0.5, the third update stops the effect, and a cell entered just
    // before it gets no action.
    if (mpDescription->lifespan > 0 && mpDescription->lifespan < mElapsed)
    {
        Stop(0);
        return;
    }
    if (mbPending)
    {
        _PerformAction();
        // Counted after the action, so the first one sees 0 and does not look for an earlier map
        // contribution to remove.
        ++mActionCount;
        mbPending = false;
    }
}

bool cVYRGameEffectInstance::SetDynamicParameter(Uint32 id, const void* values, Uint32 count)
{
    if (id != kVYREffectParameterMessageData || !values || count == 0)
        return false;
    // Reads only the first value, which must be a Uint32. It replaces the data for this instance
    // alone, from its next message on; the shared description keeps its own.
    mMessageData = *static_cast<const Uint32*>(values);
    return true;
}

// Runs every action whose setting is not zero, at the current cell. Extinguishing follows ignition
// and demolition, so a description with both burn and extinguishFire ignites first.
void cVYRGameEffectInstance::_PerformAction()
{
    const cVYRGameEffectDescription& d = *mpDescription;
    if (d.burnStrength != 0)
        if (const cKWRefPtr<cIVYRFireDisasterManager> fire = GameEffectFire())
        {
            fire->IgniteAt(mCellX, mCellZ, 0, d.burnStrength);
            fire->SetFireCause(kGameEffectFireCause);
        }
    if (d.toxic != 0)
        if (auto* layer = GameEffectSubsystem<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer))
        {
            cKWRefPtr<cIVYRDisasterManager> toxic;
            toxic.Attach(layer->GetDisasterManager(kVYRDisasterKindToxic));
            if (toxic)
                toxic->SpillAt(mCellX, mCellZ);
        }
    if (d.demolishRadius != 0)
        _Demolish();
    if (d.extinguishAmount != 0)
        if (const cKWRefPtr<cIVYRFireDisasterManager> fire = GameEffectFire())
            fire->ExtinguishAt(mCellX, mCellZ, d.extinguishAmount);
    if (d.messageType != 0)
    {
        cKWRefPtr<cIKWMessageServer> server;
        if (GetMessageServer(server))
        {
            cKWRefPtr<cKWMessage> message = KWCreateMessage(d.messageType);
            message->SetData(1, mMessageData);
            // Cells travel as unsigned words, so cell -1 arrives as 0xffffffff and a receiver has
            // to cast back to signed.
            message->SetData(2, static_cast<Uint32>(mCellX));
            message->SetData(3, static_cast<Uint32>(mCellZ));
            server->Post(message, false);
        }
    }
    if (d.mapNumber != 0)
    {
        // The contribution at the previous cell goes before the new one is added; otherwise a
        // moving effect would leave a trail of them on the map.
        if (mActionCount > 0 && mbMapApplied)
            _TakeBackMap();
        cKWRefPtr<cIVYREffectMapSet> holder;
        if (cIVYREffectMapSet* maps = GameEffectMaps(holder))
        {
            maps->AddToMap(d.mapNumber, mMapRect[0], mMapRect[1], mMapRect[2], mMapRect[3],
                           d.mapStrength, d.GetRings());
            // Kept apart from mMapRect because SetTransform overwrites that on entering a new
            // cell, before the old contribution has been taken back.
            std::copy(std::begin(mMapRect), std::end(mMapRect), std::begin(mAppliedRect));
            mAppliedStrength = d.mapStrength;
            mbMapApplied = true;
        }
    }
}

// Repeats the earlier AddToMap call over the remembered rectangle with the strength negated, so 16
// is answered by -16. The flag is cleared even if no map set can be reached.
void cVYRGameEffectInstance::_TakeBackMap()
{
    cKWRefPtr<cIVYREffectMapSet> holder;
    if (cIVYREffectMapSet* maps = GameEffectMaps(holder))
        maps->AddToMap(mpDescription->mapNumber, mAppliedRect[0], mAppliedRect[1], mAppliedRect[2],
                       mAppliedRect[3], -mAppliedStrength, mpDescription->GetRings());
    mbMapApplied = false;
}

// Demolishes the square of cells around the current one, cut to the city. Both edges are included,
// so radius 1 covers 3 by 3 cells; radius 2 at cell (1, 5), away from the far edges, covers X 0 to
// 3 and Z 3 to 7.
void cVYRGameEffectInstance::_Demolish()
{
    cIVYRCity* city = VYRGetCity();
    auto* demolition = GameEffectSubsystem<cIVYRDemolition>(kVYRSubsystemDemolition);
    if (!city || !demolition)
        return;
    // 64 bits: the radius is unsigned and may be larger than any cell coordinate.
    const Sint64 radius = mpDescription->demolishRadius;
    const Sint64 x1 = std::max<Sint64>(Sint64(mCellX) - radius, 0);
    const Sint64 z1 = std::max<Sint64>(Sint64(mCellZ) - radius, 0);
    const Sint64 x2 = std::min<Sint64>(Sint64(mCellX) + radius, Sint64(city->GetCellCountX()) - 1);
    const Sint64 z2 = std::min<Sint64>(Sint64(mCellZ) + radius, Sint64(city->GetCellCountZ()) - 1);
    // Empty when the square lies wholly outside: cell -5 with radius 2 gives x1 0 and x2 -3.
    if (x1 > x2 || z1 > z2)
        return;
    KWRect cells;
    cells.left = static_cast<Sint32>(x1);
    cells.top = static_cast<Sint32>(z1);
    cells.right = static_cast<Sint32>(x2);
    cells.bottom = static_cast<Sint32>(z2);
    const cPXRectBitGrid selection(cells, true);
    const cKWRefPtr<cVYRGameEffectDemolitionFilter> filter(new cVYRGameEffectDemolitionFilter(
        mpDescription->options, mpDescription->minDemolishSize, mpDescription->maxDemolishSize));
    demolition->DemolishCells(true, &selection, 0, mpDescription->demolishMode,
                              (mpDescription->options & cVYRGameEffectDescription::kDezone) != 0,
                              filter.get(), nullptr, nullptr, nullptr, 0, 0);
}

// ---- Demolition filter

cVYRGameEffectDemolitionFilter::cVYRGameEffectDemolitionFilter(Uint32 options, Float32 minimumSize,
                                                               Float32 maximumSize)
    : mOptions(options), mMinimumSize(minimumSize), mMaximumSize(maximumSize)
{
}

bool cVYRGameEffectDemolitionFilter::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYROccupantFilterIID)
        return false;
    *out = static_cast<cIVYROccupantFilter*>(this);
    AddRef();
    return true;
}

// Answers true for an occupant that may be demolished. Signposts and text decals are refused
// whatever the options say.
bool cVYRGameEffectDemolitionFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    if (!occupant)
        return false;
    // The holder takes the reference a successful query hands out and drops it on return, so a
    // test leaves the occupant's count unchanged.
    const auto answers = [occupant](Uint32 iid)
    {
        cKWRefPtr<cIKWUnknown> held;
        return occupant->QueryInterface(iid, held.AsPPVoid()) && held;
    };
    if (answers(kVYRSignpostOccupantIID) || answers(kVYRTextDecalOccupantIID))
        return false;
    if ((mOptions & cVYRGameEffectDescription::kNoNetworks) && answers(kVYRNetworkOccupantIID))
        return false;
    if ((mOptions & cVYRGameEffectDescription::kNoFlora) &&
        occupant->GetOccupantType() == kVYROccupantTypeFlora)
        return false;
    // A limit of 0 is off. The maximum is held against the longest side and the minimum against
    // the shortest, and reaching either limit already excludes. With minimum 4 and maximum 20, a
    // 10 by 5 by 12 box passes, while 10 by 4 by 12 and 10 by 30 by 12 do not.
    if (mMaximumSize > 0 || mMinimumSize > 0)
    {
        Float32 low[3] = {}, high[3] = {};
        occupant->GetBoundingBox(low, high);
        const Float32 extents[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
        const Float32 largest = std::max({extents[0], extents[1], extents[2]});
        const Float32 smallest = std::min({extents[0], extents[1], extents[2]});
        if (mMaximumSize > 0 && largest >= mMaximumSize)
            return false;
        if (mMinimumSize > 0 && smallest <= mMinimumSize)
            return false;
    }
    return true;
}
