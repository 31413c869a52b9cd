#include "city/cVYRTextDecalOccupant.h"

#include "app/VYRAppMessages.h"
#include "city/cIVYRPropManager.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRPropDeveloper.h"
#include "util/cPXFixedSizePool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{

constexpr Uint32 kTextDecalPageLog2 = 14;
constexpr Uint32 kTextDecalBlocksPerPage = 87;
constexpr Uint32 kTextDecalReturnCount = 65;

constexpr Uint32 kTextDecalMessages[] = {kVYRMessageViewZRChange3, kVYRMessagePostViewFilterChange,
                                         kVYRMessagePostCityInit};

// Indexed by orientation + 4 x camera rotation.
constexpr Float32 kTextDecalTurns[16] = {0.25f, 0.0f, 0.125f, 0.875f, 0.75f, 0.0f, 0.625f, 0.875f,
                                         0.75f, 0.5f, 0.625f, 0.375f, 0.25f, 0.5f, 0.125f, 0.375f};

cPXFixedSizePool& _TextDecalPool()
{
    static cPXFixedSizePool pool(sizeof(cVYRTextDecalOccupant), kTextDecalPageLog2,
                                 kTextDecalBlocksPerPage, kTextDecalReturnCount);
    return pool;
}

void _TextDecalTargets(cIKWMessageTarget* target, bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (Uint32 type : kTextDecalMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

} // namespace

cVYRTextDecalOccupant::cVYRTextDecalOccupant()
{
    const Float32 origin[3] = {0.0f, 0.0f, 0.0f};
    const Float32 corner[3] = {0.1f, 0.1f, 0.1f};
    SetBoundingBox(origin, corner);
}

cVYRTextDecalOccupant::~cVYRTextDecalOccupant() = default;

void* cVYRTextDecalOccupant::operator new(std::size_t bytes)
{
    if (void* block = _TextDecalPool().AllocateSized(bytes))
        return block;
    throw std::bad_alloc();
}

void cVYRTextDecalOccupant::operator delete(void* block, std::size_t bytes) noexcept
{
    _TextDecalPool().FreeSized(block, bytes);
}

cIKWUnknown* cVYRTextDecalOccupant::Create()
{
    return static_cast<cIVYRTextDecalOccupant*>(new cVYRTextDecalOccupant());
}

Float32 cVYRTextDecalOccupant::GetTextureTurn(Uint32 orientation, Uint32 cameraRotation)
{
    // An orientation read from a save may exceed 3: it must not index past the table.
    return kTextDecalTurns[(orientation & 3) + 4 * (cameraRotation & 3)];
}

bool cVYRTextDecalOccupant::QueryInterface(Uint32 iid, void** out)
{
    static constexpr Uint32 kPropIIDs[] = {kVYRPropOccupantIID,  kVYRPropOccupantCID,
                                           kKWMessageTargetIID,  kKWUnknownIID,
                                           kVYROccupantIID,      kKWSerializableObjectIID,
                                           kKWPropertyHolderIID, kKWInheritingPropertyHolderIID};
    if (iid == kVYRTextDecalOccupantIID)
    {
        *out = static_cast<cIVYRTextDecalOccupant*>(this);
        AddRef();
        return true;
    }
    if (std::find(std::begin(kPropIIDs), std::end(kPropIIDs), iid) != std::end(kPropIIDs))
        return cVYRPropOccupant::QueryInterface(iid, out);
    return false;
}

void cVYRTextDecalOccupant::SetText(const cIKWString& text)
{
    mText.Assign(text);
    // Waits for render/: release the old text item and make one of font 0xcc1fd62c from the
    // text in the text texture cache, then lay the decals.
}

void cVYRTextDecalOccupant::GetText(cIKWString& out) const
{
    out.Assign(mText);
}

void cVYRTextDecalOccupant::SetScale(Float32 scale)
{
    if (!(scale > 0.0f && scale < kMaxScale))
        return;
    mScale = scale;
    _PlaceDecals();
}

void cVYRTextDecalOccupant::SetDynamicLayers(bool dynamic)
{
    if (dynamic == mbDynamicLayers)
        return;
    mbDynamicLayers = dynamic;
    // Waits for render/: take decal layers 1 and 0 (3 and 2 when dynamic) and lay the decals.
}

void cVYRTextDecalOccupant::SetColour(Float32 r, Float32 g, Float32 b)
{
    const Float32 colour[3] = {r, g, b};
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        changed = changed || std::fabs(colour[i] - mColour[i]) >= kColourTolerance;
    if (!changed)
        return;
    std::copy(std::begin(colour), std::end(colour), mColour);
    // Waits for render/: in the dynamic layers recolour the placed decals in place.
    if (!mbDynamicLayers)
        _PlaceDecals();
}

void cVYRTextDecalOccupant::GetColour(Float32& r, Float32& g, Float32& b) const
{
    r = mColour[0];
    g = mColour[1];
    b = mColour[2];
}

void cVYRTextDecalOccupant::SetOrientation(Uint32 orientation)
{
    if (orientation == mTextOrientation)
        return;
    mTextOrientation = orientation;
    _PlaceDecals();
}

void cVYRTextDecalOccupant::SetAlpha(Float32 alpha)
{
    if (alpha == mAlpha)
        return;
    mAlpha = alpha;
    // Waits for render/: in the dynamic layers give the placed decals the opacity in place.
    if (!mbDynamicLayers)
        _PlaceDecals();
}

bool cVYRTextDecalOccupant::Init()
{
    if (IsInitialized())
        return true;
    SetPropID(kPropID);
    cVYRPropOccupant::Init();
    // Waits for render/: a decal not restored from a save binds its decal layers here.
    // Waits for gameui/: and is shown when the view's occupant filter accepts it and signs are
    // shown.
    _TextDecalTargets(this, true);
    return true;
}

bool cVYRTextDecalOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    _TextDecalTargets(this, false);
    // Waits for render/: remove each placed decal and release the decal layers.
    // Waits for render/: release the text item.
    return cVYRPropOccupant::Shutdown();
}

void cVYRTextDecalOccupant::SetPosition(Float32 x, Float32 y, Float32 z)
{
    mX = x;
    mZ = z;
    cVYRPropOccupant::SetPosition(x, y, z);
    // Waits for render/: in the dynamic layers move the placed decals to (x, z).
    if (!mbDynamicLayers)
        _PlaceDecals();
}

void cVYRTextDecalOccupant::SetFlagByte(Uint8 value)
{
    if (!VYRAreSignsVisible())
        value = static_cast<Uint8>(value & ~kVYROccupantFlagShown);
    cVYRPropOccupant::SetFlagByte(value);
    // Waits for render/: a change of the shown bit removes the decals or lays them (binding
    // the layers first when needed), rendering the text first when it has no text item yet.
}

bool cVYRTextDecalOccupant::DoMessage(cIKWMessage* message)
{
    // Waits for gameui/: show or hide by the view's occupant filter and the signs switch on
    // kVYRMessagePostViewFilterChange and kVYRMessagePostCityInit (after binding the layers),
    // and lay the decals again on kVYRMessageViewZRChange3.
    return cVYRPropOccupant::DoMessage(message);
}

void cVYRTextDecalOccupant::_PlaceDecals()
{
    // Waits for render/: with a text item and the shown bit, lay the two decals of length
    // aspect x scale x 16 at the terrain's altitude, turned by GetTextureTurn for the camera's
    // rotation, set the box around them and move the occupant in the occupant manager.
}

bool cVYRTextDecalOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (!cVYRPropOccupant::Write(stream))
        return false;
    stream.WriteString(mText);
    stream.WriteFloat32(mX);
    stream.WriteFloat32(mZ);
    stream.WriteFloat32(mScale);
    stream.WriteFloat32(mLength);
    stream.WriteFloat32(mX);
    stream.WriteFloat32(mZ);
    for (Float32 component : mColour)
        stream.WriteFloat32(component);
    stream.WriteFloat32(mAlpha);
    stream.WriteUint8(static_cast<Uint8>(mTextOrientation));
    return !stream.IsFailed();
}

bool cVYRTextDecalOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // A later record's layout is unknown: reading it would misplace every field.
    if (version > kVersion)
    {
        KWLogError("Error: cVYRTextDecalOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    if (!cVYRPropOccupant::Read(stream))
        return false;
    stream.ReadString(mText);
    if (version < kVersionWithoutExtraValue)
    {
        Uint32 dropped = 0;
        stream.ReadUint32(&dropped);
    }
    stream.ReadFloat32(&mX);
    stream.ReadFloat32(&mZ);
    if (version <= kVersionWithIntegerScale)
    {
        Uint32 scale = 0;
        stream.ReadUint32(&scale);
        mScale = static_cast<Float32>(scale);
    }
    else
        stream.ReadFloat32(&mScale);
    stream.ReadFloat32(&mLength);
    stream.ReadFloat32(&mX);
    stream.ReadFloat32(&mZ);
    for (Float32& component : mColour)
        stream.ReadFloat32(&component);
    stream.ReadFloat32(&mAlpha);
    Uint8 orientation = 0;
    stream.ReadUint8(&orientation);
    mTextOrientation = orientation;
    return !stream.IsFailed();
}
