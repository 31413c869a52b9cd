/*
 * Lays a textured decal on the terrain for a prop and can fade its opacity over time. The decal is
 * made by SetFlagByte when the prop is first shown with a texture and a positive size; from then
 * on, the setters pass their changes to its layer. StartFade registers for animation ticks, which
 * DoMessage hands to _FadeStep. A fade that ends by removing the prop holds a reference to the
 * prop itself, which Shutdown gives back as its last step.
 */
#include "city/cVYRPropOccupantTerrainDecal.h"

#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRTerrainDecalLayers.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/decals/cIVYRDecalShadowList.h"
#include "render/decals/cVYRDecalGeometry.h"

#include <bit>
#include <cmath>

namespace
{

// Layer 0 holds decals that keep their look, layer 2 those that fade.
constexpr Uint32 kDecalLayerSteady = 0;
// A fade rate of this much opacity a second, up or down, puts a decal in the fading layer.
constexpr Uint32 kDecalLayerFading = 2;
constexpr Float32 kDecalFadingRate = 0.1f;

} // namespace

cVYRPropOccupantTerrainDecal::~cVYRPropOccupantTerrainDecal() = default;

cIKWUnknown* cVYRPropOccupantTerrainDecal::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantTerrainDecal());
}

bool cVYRPropOccupantTerrainDecal::QueryInterface(Uint32 iid, void** out)
{
    // The casts pick the base whose table the caller expects, since the interfaces lie at
    // different addresses within the object.
    if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRPropOccupantTerrainDecalIID || iid == kVYRPropOccupantTerrainDecalCID)
        *out = static_cast<cIVYRPropOccupantTerrainDecal*>(this);
    else
        return cVYRPropOccupant::QueryInterface(iid, out);
    AddRef();
    return true;
}

void cVYRPropOccupantTerrainDecal::SetTexture(const cKWPersistResourceKey& key, Float32 size)
{
    mTextureKey = key;
    mSize = size;
    // The box is laid around the origin, a size of 16 giving -8 to 8 in x and z, so SetPosition
    // has to follow to bring it into place.
    const Float32 half = size / 2;
    SetBoundingBox({-half, -kHalfThickness, -half}, {half, kHalfThickness, half});
}

void cVYRPropOccupantTerrainDecal::SetValue(Float32 alpha)
{
    // Kept even without a decal, so that SetFlagByte can apply it when it adds one. A running fade
    // overwrites it at its next step.
    mAlpha = alpha;
    if (mpDecalLayer)
        mpDecalLayer->SetOpacity(mDecalHandle, alpha);
}

void cVYRPropOccupantTerrainDecal::StartFade(Float32 seconds, Uint8 mode, Float32 from, Float32 to)
{
    mFadeValue = from;
    mFadeTarget = to;
    mFadeMode = static_cast<Sint8>(mode);
    // Opacity per second, with a sign: from 1 to 0 in 4 seconds gives -0.25. The alpha itself
    // changes only at the first step.
    mFadeRate = (to - from) / seconds;
    // The prop must outlive its other owners until the fade is done. mHoldsSelf limits this to one
    // reference however often a fade is started.
    if (mode == kVYRDecalFadeRemoveProp && !mHoldsSelf)
    {
        AddRef();
        mHoldsSelf = 1;
    }
    if (!mTickRegistered)
        _RegisterTick();
}

void cVYRPropOccupantTerrainDecal::SetSize(Float32 size)
{
    mSize = size;
    if (mpDecalLayer)
        _PlaceDecal();
}

void cVYRPropOccupantTerrainDecal::_PlaceDecal()
{
    // Callers check mpDecalLayer first. The placement is read before it is changed, so that the
    // values not set here stay as they are.
    cVYRDecalPlacement placement;
    mpDecalLayer->GetPlacement(mDecalHandle, placement);
    placement.centreX = mDecalPosition[0];
    placement.centreZ = mDecalPosition[1];
    placement.width = mSize;
    mpDecalLayer->SetPlacement(mDecalHandle, placement);
}

void cVYRPropOccupantTerrainDecal::_RemoveDecal()
{
    if (mpDecalLayer)
        mpDecalLayer->Remove(mDecalHandle);
    mpDecalLayer.Reset();
    // Tells _FadeStep that there is no decal, so later ticks do nothing.
    mDecalHandle = kNoDecal;
}

bool cVYRPropOccupantTerrainDecal::DoMessage(cIKWMessage* message)
{
    if (message->GetType() != kVYRMessageAnimationTick)
        return false;
    // The message carries the elapsed milliseconds as the bits of a float, so they are
    // reinterpreted, not converted.
    return _FadeStep(std::bit_cast<Float32>(message->GetData3()));
}

bool cVYRPropOccupantTerrainDecal::_FadeStep(Float32 milliseconds)
{
    // A hidden prop's fade stands still and goes on from the same value once the prop is shown
    // again.
    if (mDecalHandle == kNoDecal || !TestFlags(kVYROccupantFlagShown) || mFadeRate == 0)
        return true;
    mFadeValue += milliseconds * mFadeRate * 0.001f;
    // Multiplying by the rate lets one test serve both directions. At a rate of -0.25, a step of
    // 100 ms takes 1 to 0.975; with a target of 0 the product is negative and the fade goes on.
    // Reaching the target exactly already ends it.
    if ((mFadeValue - mFadeTarget) * mFadeRate < 0)
    {
        mAlpha = mFadeValue;
        if (mpDecalLayer)
            mpDecalLayer->SetOpacity(mDecalHandle, mAlpha);
        return true;
    }
    switch (mFadeMode)
    {
        case kVYRDecalFadeKeep:
            // The last step's alpha stays; the target itself is never applied.
            if (mpDecalLayer)
                mpDecalLayer->SetOpacity(mDecalHandle, mAlpha);
            break;
        case kVYRDecalFadeDrop:
            _RemoveDecal();
            break;
        case kVYRDecalFadeRemoveProp:
            if (IsInitialized())
            {
                RemoveFromOccupantManager();
                // Shutdown may give back the last reference: nothing of this object after it.
                Shutdown();
            }
            break;
        default:
            break;
    }
    return true;
}

void cVYRPropOccupantTerrainDecal::_RegisterTick()
{
    // The flag is set only on success, so the next StartFade tries again after a failure.
    if (VYRAddAnimationTickTarget(this, kTickPriority))
        mTickRegistered = 1;
}

bool cVYRPropOccupantTerrainDecal::Init()
{
    if (IsInitialized())
        return true;
    // A new prop loses its fade rate and box here, so StartFade and SetTexture have to come after
    // Init. A restored prop keeps what was loaded.
    if (!IsRestored())
    {
        SetBoundingBox({-kNewHalfSize, -kNewHalfSize, -kNewHalfSize},
                       {kNewHalfSize, kNewHalfSize, kNewHalfSize});
        mFadeRate = 0;
    }
    cVYROccupant::Init();
    // The saved flag says that the prop was receiving ticks; the registration itself has to be
    // made anew.
    if (IsRestored() && mTickRegistered)
        _RegisterTick();
    return true;
}

bool cVYRPropOccupantTerrainDecal::Shutdown()
{
    if (!IsInitialized())
        return true;
    _RemoveDecal();
    // With no texture instance, a later SetFlagByte cannot add a decal again.
    mTextureKey.instance = 0;
    cVYRPropOccupant::Shutdown();
    if (mTickRegistered)
    {
        VYRRemoveAnimationTickTarget(this, kTickPriority);
        mTickRegistered = 0;
    }
    if (mHoldsSelf)
    {
        // Cleared before the release, which may destroy the prop; no member is touched after it.
        mHoldsSelf = 0;
        Release();
    }
    return true;
}

void cVYRPropOccupantTerrainDecal::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // The decal takes only x and z; the height goes to the box alone.
    mDecalPosition[0] = x;
    mDecalPosition[1] = z;
    cVYRPropOccupant::SetPosition(x, y, z);
    if (mpDecalLayer)
        _PlaceDecal();
}

void cVYRPropOccupantTerrainDecal::SetFlagByte(Uint8 value)
{
    const bool shown = (value & kVYROccupantFlagShown) != 0;
    // Hiding only disables the decal, which keeps its handle and its place in the layer.
    if (mpDecalLayer)
        mpDecalLayer->SetEnabled(mDecalHandle, shown);
    else if (shown && mTextureKey.instance != 0 && mSize > 0)
    {
        // A decal that fades lies where fading decals are drawn, for as long as it lies.
        mpDecalLayer = VYRGetTerrainDecalLayer(std::fabs(mFadeRate) >= kDecalFadingRate
                                             ? kDecalLayerFading
                                             : kDecalLayerSteady);
        if (mpDecalLayer)
        {
            mDecalHandle =
                mpDecalLayer->AddDecalByKey(mTextureKey, mDecalPosition, mSize, 0.0f);
            mpDecalLayer->SetOpacity(mDecalHandle, mAlpha);
        }
    }
    cVYROccupant::SetFlagByte(value);
}

void cVYRPropOccupantTerrainDecal::WriteFields(cIKWWriteStream& stream)
{
    // The values carry no tags, so ReadFields must take them in exactly this order.
    stream.WriteUint32(static_cast<Uint32>(mDecalHandle));
    stream.WriteUint32(mTextureKey.type);
    stream.WriteUint32(mTextureKey.group);
    stream.WriteUint32(mTextureKey.instance);
    stream.WriteFloat32(mSize);
    stream.WriteFloat32(mDecalPosition[0]);
    stream.WriteFloat32(mDecalPosition[1]);
    for (Float32 value : {mAlpha, mFadeValue, mFadeTarget, mFadeRate})
        stream.WriteFloat32(value);
    stream.WriteSint8(mFadeMode);
    stream.WriteUint8(mHoldsSelf);
    stream.WriteUint8(mTickRegistered);
}

void cVYRPropOccupantTerrainDecal::ReadFields(cIKWReadStream& stream)
{
    Uint32 handle = 0;
    stream.ReadUint32(&handle);
    // The layer is not restored, so this handle serves only as a mark until SetFlagByte adds a
    // decal and replaces it.
    mDecalHandle = static_cast<Sint32>(handle);
    stream.ReadUint32(&mTextureKey.type);
    stream.ReadUint32(&mTextureKey.group);
    stream.ReadUint32(&mTextureKey.instance);
    stream.ReadFloat32(&mSize);
    stream.ReadFloat32(&mDecalPosition[0]);
    stream.ReadFloat32(&mDecalPosition[1]);
    for (Float32* value : {&mAlpha, &mFadeValue, &mFadeTarget, &mFadeRate})
        stream.ReadFloat32(value);
    stream.ReadSint8(&mFadeMode);
    const bool wasHolding = mHoldsSelf != 0;
    Uint8 holds = 0;
    stream.ReadUint8(&holds);
    stream.ReadUint8(&mTickRegistered);
    mHoldsSelf = holds ? 1 : 0;
    // The reference count has to match the loaded flag. Comparing with the earlier flag keeps a
    // prop that already holds itself from counting twice.
    if (mHoldsSelf && !wasHolding)
        AddRef();
    else if (!mHoldsSelf && wasHolding)
        Release();
}
