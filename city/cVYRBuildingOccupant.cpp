/*
 * Implements a placed building on top of the general occupant: its box, orientation, lit state,
 * names and saved record. The record, display name and exemplar name are looked up by building key
 * in the building development simulator, and come back empty when there is no simulator. Changes
 * of the lit state and the custom name are announced by message, while the setters for box,
 * position and orientation only store the new value. Write and Read mirror each other field by
 * field.
 */
#include "city/cVYRBuildingOccupant.h"

#include "city/VYRCityGlobals.h"
#include "city/VYRGeometry.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRLocalizedText.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXString.h"

#include <algorithm>
#include <new>

namespace
{

cIVYRBuildingDevelopmentSimulator* _BuildingTypes()
{
    return VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
        kVYRSubsystemBuildingDevelopmentSimulator);
}

const cPXString& _BuildingNoName()
{
    // Static because callers return it by reference, which has to outlive the call.
    static const cPXString empty;
    return empty;
}

} // namespace

cVYRBuildingOccupant::cVYRBuildingOccupant()
{
    mType = kVYROccupantTypeBuilding;
}

cVYRBuildingOccupant::~cVYRBuildingOccupant() = default;

Uint32 cVYRBuildingOccupant::PoolPageLog2()
{
    return cPXFixedSizePool::SmallestPageLog2(sizeof(cVYRBuildingOccupant), kBlocksPerPage,
                                              kSmallestPageLog2);
}

cPXFixedSizePool& cVYRBuildingOccupant::GetPool()
{
    // Built on first use and shared by all buildings from then on.
    static cPXFixedSizePool pool(sizeof(cVYRBuildingOccupant), PoolPageLog2(), kBlocksPerPage,
                                 kReturnCount);
    return pool;
}

void* cVYRBuildingOccupant::operator new(std::size_t bytes)
{
    if (void* block = GetPool().AllocateSized(bytes))
        return block;
    // A throwing operator new must not return null, so a failed allocation becomes an exception.
    throw std::bad_alloc();
}

void cVYRBuildingOccupant::operator delete(void* block, std::size_t bytes) noexcept
{
    GetPool().FreeSized(block, bytes);
}

cIKWUnknown* cVYRBuildingOccupant::Create()
{
    // The cast chooses which base's cIKWUnknown is handed out, as the building interface and the
    // occupant each bring one.
    return static_cast<cIVYRBuildingOccupant*>(new cVYRBuildingOccupant());
}

bool cVYRBuildingOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRBuildingOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRBuildingOccupant*>(this);
    // This reference belongs to the caller, who has to release it.
    AddRef();
    return true;
}

void cVYRBuildingOccupant::SetBoundingBox(const Float32 (&minimum)[3], const Float32 (&maximum)[3])
{
    std::copy(std::begin(minimum), std::end(minimum), mBoundsMin);
    std::copy(std::begin(maximum), std::end(maximum), mBoundsMax);
}

const sVYRBuildingRecord& cVYRBuildingOccupant::GetBuildingRecord() const
{
    static const sVYRBuildingRecord empty;
    cIVYRBuildingDevelopmentSimulator* types = _BuildingTypes();
    return types ? types->GetBuildingRecord(mBuildingKey) : empty;
}

const cIKWString& cVYRBuildingOccupant::GetBuildingDisplayName() const
{
    cIVYRBuildingDevelopmentSimulator* types = _BuildingTypes();
    return types ? types->GetBuildingDescription(mBuildingKey) : _BuildingNoName();
}

const cIKWString& cVYRBuildingOccupant::GetBuildingExemplarName() const
{
    cIVYRBuildingDevelopmentSimulator* types = _BuildingTypes();
    return types ? types->GetBuildingName(mBuildingKey) : _BuildingNoName();
}

bool cVYRBuildingOccupant::SetOrientation(Sint32 quarterTurns)
{
    // Out-of-range turns are clamped, not wrapped: 5 becomes 3 and -1 becomes 0, and the call
    // still answers true.
    mOrientation = static_cast<Sint8>(std::clamp(quarterTurns, 0, 3));
    return true;
}

void cVYRBuildingOccupant::SetLit(bool lit)
{
    if (lit == IsLit())
        return;
    // The check above guarantees a real change, so toggling gives the wanted state and leaves the
    // other bits alone: flags 6 become 7 when the building is lit.
    mLitFlags ^= kLitBit;
    cIKWMessageServer* server = KWGetCachedMessageServer();
    cKWRefPtr<cKWMessage> message =
        server ? KWCreateMessage(kVYRMessageBuildingVisualStateChange) : nullptr;
    // The flag has already changed here; without a server or a message only the notice is dropped.
    if (!message)
        return;
    message->SetObject2(static_cast<cIVYROccupant*>(this));
    server->Post(message, false);
}

void cVYRBuildingOccupant::SetCustomName(const cIKWString& name)
{
    // Stored before the message is posted, so a listener asking for the name gets the new one.
    SetPropertyString(GetPropertyHolder(), kVYRBuildingCustomNameProperty, name);
    PostOccupantMessage(kVYRMessageChangeOccupant, 0);
}

bool cVYRBuildingOccupant::GetName(cIKWString& out)
{
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    // The first source that yields a text wins: custom name, then localized name, then exemplar
    // name. False means that none did.
    return GetPropertyString(properties, kVYRBuildingCustomNameProperty, out) ||
           VYRLoadLocalizedTextFromProperty(out, properties, kVYRBuildingNameKeyProperty) ||
           GetPropertyString(properties, kVYRExemplarNameProperty, out);
}

void cVYRBuildingOccupant::GetPosition(Float32 (&position)[3]) const
{
    VYRBoxBottomCentre(mBoundsMin, mBoundsMax, position);
}

void cVYRBuildingOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    Float32 minimum[3];
    Float32 maximum[3];
    // Moving a box from (0, 0, 0)-(10, 20, 10) to (100, 5, 100) gives (95, 5, 95)-(105, 25, 105),
    // since the position is the middle of the base.
    VYRBoxMovedToBottomCentre(mBoundsMin, mBoundsMax, x, y, z, minimum, maximum);
    SetBoundingBox(minimum, maximum);
}

void cVYRBuildingOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy(std::begin(mBoundsMin), std::end(mBoundsMin), minimum);
    std::copy(std::begin(mBoundsMax), std::end(mBoundsMax), maximum);
}

void cVYRBuildingOccupant::PostOccupantMessage(Uint32 type, Uint32 data)
{
    // The general message goes first, with the building's own following on the same data. The
    // qualified calls reach the base directly; an unqualified one would re-enter this override.
    cVYROccupant::PostOccupantMessage(type, data);
    if (type == kVYRMessageInsertOccupant)
        cVYROccupant::PostOccupantMessage(kVYRMessageInsertBuildingOccupant, data);
    else if (type == kVYRMessageRemoveOccupant)
        cVYROccupant::PostOccupantMessage(kVYRMessageRemoveBuildingOccupant, data);
}

bool cVYRBuildingOccupant::Write(cIKWWriteStream& stream)
{
    // The building's version comes before the occupant's part, so Read can refuse a record before
    // the base class consumes anything.
    stream.WriteUint16(kVersion);
    if (!cVYROccupant::Write(stream))
        return false;
    stream.WriteUint32(mBuildingKey);
    stream.WriteUint8(mLitFlags);
    for (Float32 value : mBoundsMin)
        stream.WriteFloat32(value);
    for (Float32 value : mBoundsMax)
        stream.WriteFloat32(value);
    stream.WriteSint8(mOrientation);
    stream.WriteFloat32(mCompletion);
    // Single writes are not checked; the stream's failure state covers them all.
    return !stream.IsFailed();
}

bool cVYRBuildingOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRBuildingOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYROccupant::Read(stream))
        return false;
    // The order and widths must match Write, and a change to them needs a new kVersion. After a
    // false result the fields may be partly overwritten.
    stream.ReadUint32(&mBuildingKey);
    stream.ReadUint8(&mLitFlags);
    for (Float32& value : mBoundsMin)
        stream.ReadFloat32(&value);
    for (Float32& value : mBoundsMax)
        stream.ReadFloat32(&value);
    stream.ReadSint8(&mOrientation);
    stream.ReadFloat32(&mCompletion);
    return !stream.IsFailed();
}
