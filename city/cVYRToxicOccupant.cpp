/*
 * Keeps one contaminated spot in the city as an occupant: a position on the ground, an optional
 * visual effect, and two counters that are saved with it. SetCell turns cell indices into the
 * world position that the effect, GetPosition and the bounding box all use, and it can run before
 * or after Init. Init creates and starts the effect at the position held at that moment; Shutdown
 * stops and releases it.
 */
#include "city/cVYRToxicOccupant.h"

#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>

namespace
{

// The spill's effect stands at its position, unturned, at scale 1.
cVYRModelTransform ToxicEffectPlacement(const Float32 (&position)[3])
{
    cVYRModelTransform placement;
    for (int i = 0; i < 3; ++i)
        placement.translation[i] = position[i];
    placement.kind = cVYRModelTransform::kTranslationSet;
    return placement;
}

} // namespace

Uint32 VYRPackFourBytes(Uint32 a, Uint32 b, Uint32 c, Uint32 d)
{
    // Packing 1, 2, 3, 4 gives 0x01040203: the last argument lands in the second byte.
    return (a << 24) | ((d & 0xFF) << 16) | ((b & 0xFF) << 8) | (c & 0xFF);
}

cVYRToxicOccupant::cVYRToxicOccupant()
{
    mType = kVYROccupantTypeToxic;
}

// Defined here because the header only forward-declares cIVYREffect, and releasing mpEffect needs
// the full type.
cVYRToxicOccupant::~cVYRToxicOccupant() = default;

cIKWUnknown* cVYRToxicOccupant::Create()
{
    return static_cast<cIVYRToxicOccupant*>(new cVYRToxicOccupant());
}

bool cVYRToxicOccupant::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRToxicOccupantIID)
        return cVYROccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRToxicOccupant*>(this);
    AddRef();
    return true;
}

void cVYRToxicOccupant::AdjustResponderWeight(Sint32 delta)
{
    // The weight stops at zero: 3 adjusted by -5 subtracts min(3, 5) and leaves 0. Negating in
    // unsigned arithmetic also holds for the lowest Sint32, whose magnitude has no signed form.
    if (delta >= 0)
        mResponderWeight += static_cast<Uint32>(delta);
    else
        mResponderWeight -= std::min(mResponderWeight, 0u - static_cast<Uint32>(delta));
}

void cVYRToxicOccupant::SetCell(Sint32 cellX, Sint32 cellZ)
{
    // Without a city the spill lands at the world origin, and without terrain its height is 0.
    Float32 x = 0;
    Float32 z = 0;
    if (cIVYRCity* city = VYRGetCity())
        city->CellToWorld(cellX, cellZ, x, z);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    mPosition[0] = x;
    mPosition[1] = terrain ? terrain->GetAltitude(x, z) : 0.0f;
    mPosition[2] = z;
    // An effect that already exists has to be moved along, since it holds its own transform.
    if (mpEffect)
        mpEffect->SetTransform(ToxicEffectPlacement(mPosition));
    mCellX = cellX;
    mCellZ = cellZ;
}

bool cVYRToxicOccupant::Init()
{
    if (IsInitialized())
        return true;
    cVYROccupant::Init();
    AddToGroup(kGroup);
    // Without an effect the spill works unseen.
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    if (effects && effects->CreateEffect("toxic_disaster_fx", mpEffect.AsOutParam()) && mpEffect)
    {
        mpEffect->SetTransform(ToxicEffectPlacement(mPosition));
        mpEffect->Start(0);
        mbEffectActive = true;
    }
    return true;
}

bool cVYRToxicOccupant::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mpEffect)
    {
        mpEffect->Stop(0);
        mpEffect.Reset();
    }
    mbEffectActive = false;
    cVYROccupant::Shutdown();
    return true;
}

void cVYRToxicOccupant::GetPosition(Float32 (&position)[3]) const
{
    std::copy_n(mPosition, 3, position);
}

void cVYRToxicOccupant::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    // The position is the centre of the box's floor: at (100, 20, 200) the box runs from (84, 20,
    // 184) to (116, 28, 216).
    minimum[0] = mPosition[0] - kHalfWidth;
    minimum[1] = mPosition[1];
    minimum[2] = mPosition[2] - kHalfWidth;
    maximum[0] = mPosition[0] + kHalfWidth;
    maximum[1] = mPosition[1] + kHeight;
    maximum[2] = mPosition[2] + kHalfWidth;
}

bool cVYRToxicOccupant::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    if (cVYROccupant::Write(stream))
    {
        stream.WriteUint32(mAmount);
        stream.WriteUint32(mResponderWeight);
    }
    return !stream.IsFailed();
}

bool cVYRToxicOccupant::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    if (version != kVersion)
    {
        KWLogError("Error: cVYRToxicOccupant::Read : Unknown record version (%08x)\n", version);
        return false;
    }
    // The base's record lies between the version and the two counters, in the order Write uses.
    if (cVYROccupant::Read(stream))
    {
        stream.ReadUint32(&mAmount);
        stream.ReadUint32(&mResponderWeight);
    }
    return !stream.IsFailed();
}
