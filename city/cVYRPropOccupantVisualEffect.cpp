/*
 * Plays one effect at a prop's place and keeps it in step with the prop's state, turn and
 * visibility. Init reads the effect's names or ids from the exemplar; SetState, SetEffectID and
 * SetEffectName then go through _Restart, which lets the old effect go, chooses the next and has
 * the effects manager make it. mbRunning says that the effect is wanted and the shown flag that it
 * may play, so it is started only when both hold.
 */
#include "city/cVYRPropOccupantVisualEffect.h"

#include "city/VYRCityGlobals.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <cmath>

namespace
{

// The group of the effect descriptions that props name by id.
constexpr Uint32 kPropEffectGroup = 0xaa6dec65;
// The occupant flag of a shown prop.
constexpr Uint8 kPropEffectShown = 2;

} // namespace

cIKWUnknown* cVYRPropOccupantVisualEffect::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantVisualEffect());
}

bool cVYRPropOccupantVisualEffect::QueryInterface(Uint32 iid, void** out)
{
    // The class id is answered with the same interface pointer as the interface id.
    if (iid != kVYRPropOccupantVisualEffectIID && iid != kVYRPropOccupantVisualEffectCID)
        return cVYRPropOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRPropOccupantVisualEffect*>(this);
    AddRef();
    return true;
}

cVYRPropOccupantVisualEffect::cVYRPropOccupantVisualEffect() = default;
cVYRPropOccupantVisualEffect::~cVYRPropOccupantVisualEffect() = default;

bool cVYRPropOccupantVisualEffect::_IsShown() const
{
    return TestFlags(kPropEffectShown);
}

bool cVYRPropOccupantVisualEffect::StartEffect(bool fromStart)
{
    // Recorded even when there is no effect and the answer is false, so that the next _Restart
    // that makes one also starts it.
    mbRunning = true;
    if (!mpEffect)
        return false;
    if (_IsShown())
        mpEffect->Start(fromStart ? 0 : 1);
    return true;
}

bool cVYRPropOccupantVisualEffect::StopEffect(bool letFinish)
{
    if (!mpEffect || !mbRunning)
        return false;
    // A hidden prop's effect was not playing, so only mbRunning changes.
    if (_IsShown())
        mpEffect->Stop(letFinish ? 0 : 1);
    mbRunning = false;
    return true;
}

void cVYRPropOccupantVisualEffect::SetPosition(Float32 x, Float32 y, Float32 z)
{
    cVYRPropOccupant::SetPosition(x, y, z);
    _UpdateTransform();
}

void cVYRPropOccupantVisualEffect::_UpdateTransform()
{
    if (!mpEffect)
        return;
    // The prop turns one way and its effect, seen from above, the other.
    const Float32 angle = -static_cast<Float32>(GetOrientation()) * kVYRQuarterTurn;
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    cVYRModelTransform placement;
    // Only the turn about the vertical axis is written. One quarter turn gives an angle of -90
    // degrees, so c is 0, s is -1, rotation[0][2] is -1 and rotation[2][0] is 1.
    placement.rotation[0][0] = placement.rotation[2][2] = c;
    placement.rotation[0][2] = s;
    placement.rotation[2][0] = -s;
    GetPosition(placement.translation);
    placement.kind = cVYRModelTransform::kRotationSet | cVYRModelTransform::kTranslationSet;
    mpEffect->SetTransform(placement);
}

void cVYRPropOccupantVisualEffect::SetEffectID(Uint32 id)
{
    if (id == mEffectID)
        return;
    mEffectName.Clear();
    mEffectID = id;
    // With both counts at 0 _Choose no longer reads the exemplar, so this id holds in every state;
    // otherwise _Restart would replace it with the state's property.
    mStateNameCount = mStateIDCount = 0;
    _Restart();
}

void cVYRPropOccupantVisualEffect::SetEffectName(const char* name)
{
    if (mEffectName.view() == name)
        return;
    // The id is emptied because name and id exclude each other, just as SetEffectID clears the
    // name.
    mEffectID = 0;
    mEffectName = name;
    mStateNameCount = mStateIDCount = 0;
    _Restart();
}

// Finds the current state's effect and answers whether there is one to play. With three names,
// states 0 to 2 load their own property into mEffectName, while state 3 answers false and leaves
// the last name in place. Names are looked at before ids.
bool cVYRPropOccupantVisualEffect::_Choose()
{
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    const Uint32 state = GetState();
    if (mStateNameCount > 0)
    {
        if (state >= mStateNameCount)
            return false;
        GetPropertyString(properties, kEffectNameProperty + state, mEffectName);
        return !mEffectName.IsEmpty() && mEffectName.view() != kSilentName;
    }
    if (mStateIDCount > 0)
    {
        if (state >= mStateIDCount)
            return false;
        GetPropertyUint32(properties, kEffectIDProperty + state, mEffectID);
        return mEffectID != 0;
    }
    return !mEffectName.IsEmpty() || mEffectID != 0;
}

void cVYRPropOccupantVisualEffect::_Restart()
{
    // Kept before StopEffect, which clears mbRunning.
    const bool wasRunning = mbRunning;
    if (mpEffect)
    {
        StopEffect(true);
        mpEffect.Reset();
    }
    mbChosen = _Choose();
    auto* effects = VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager);
    if (mbChosen && effects)
    {
        if (!mEffectName.IsEmpty() && mEffectName.view() != kSilentName)
            effects->CreateEffect(mEffectName.ToChar(), mpEffect.AsOutParam());
        else
            effects->CreateEffect(kPropEffectGroup, mEffectID, mpEffect.AsOutParam());
    }
    if (mpEffect)
    {
        // Placed before it starts, so that it does not play its first moment elsewhere.
        _UpdateTransform();
        if (wasRunning)
            StartEffect(true);
        return;
    }
    // The effect starts as soon as one can be made and the prop is shown.
    mbRunning = true;
}

Uint32 cVYRPropOccupantVisualEffect::_CountStates(Uint32 firstProperty)
{
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    // Starts at 1 because the caller has already read the first property. The first gap ends the
    // run: properties at +0, +1 and +3 count as 2.
    Uint32 count = 1;
    while (count < kMaxStates && properties->HasProperty(firstProperty + count))
        ++count;
    return count;
}

bool cVYRPropOccupantVisualEffect::Init()
{
    if (IsInitialized())
        return true;
    ResizeFromExemplar(true);
    mStateNameCount = mStateIDCount = 0;
    const cIKWPropertyHolder* properties = GetPropertyHolder();
    if (GetPropertyString(properties, kEffectNameProperty, mEffectName))
    {
        mStateNameCount = _CountStates(kEffectNameProperty);
        mbRunning = true;
    }
    else if (GetPropertyUint32(properties, kEffectIDProperty, mEffectID))
    {
        mStateIDCount = _CountStates(kEffectIDProperty);
        mbRunning = true;
    }
    cVYROccupant::Init();
    // A name or id already in the fields counts too, even when the exemplar has neither property
    // and both counts are 0.
    if (!mEffectName.IsEmpty() || mEffectID != 0)
        _Restart();
    return true;
}

bool cVYRPropOccupantVisualEffect::Shutdown()
{
    if (!IsInitialized())
        return true;
    if (mpEffect)
    {
        // Stopped directly and not through StopEffect, so mbRunning keeps its value.
        mpEffect->Stop(0);
        mpEffect.Reset();
    }
    return cVYRPropOccupant::Shutdown();
}

void cVYRPropOccupantVisualEffect::SetOrientation(Sint32 quarterTurns)
{
    cVYRPropOccupant::SetOrientation(quarterTurns);
    _UpdateTransform();
}

void cVYRPropOccupantVisualEffect::SetFlagByte(Uint8 value)
{
    const bool shown = (value & kPropEffectShown) != 0;
    // Compares the new byte with the old flag, so it must run before the base call below stores
    // the byte.
    if (mpEffect && mbRunning && shown != _IsShown())
    {
        if (shown)
        {
            mpEffect->Start(mbFirstShow ? 0 : 1);
            mbFirstShow = false;
        }
        else
            mpEffect->Stop(1);
    }
    cVYROccupant::SetFlagByte(value);
}

void cVYRPropOccupantVisualEffect::SetState(Uint8 state)
{
    if (state == GetState())
        return;
    // Stored before the restart, because _Choose reads the state back through GetState.
    StoreState(state);
    _Restart();
}

void cVYRPropOccupantVisualEffect::WriteFields(cIKWWriteStream& stream)
{
    // An effect that came from the exemplar is written as an empty name and id 0, since Init reads
    // it from there again; only one set by name or id needs the record.
    const bool plain = mStateNameCount == 0 && mStateIDCount == 0;
    stream.WriteUint8(mbRunning ? 1 : 0);
    stream.WriteUint8(mbFirstShow ? 1 : 0);
    stream.WriteString(plain ? mEffectName : cPXString());
    stream.WriteUint32(plain ? mEffectID : 0);
}

void cVYRPropOccupantVisualEffect::ReadFields(cIKWReadStream& stream)
{
    Uint8 running = 0;
    Uint8 firstShow = 0;
    stream.ReadUint8(&running);
    stream.ReadUint8(&firstShow);
    stream.ReadString(mEffectName);
    stream.ReadUint32(&mEffectID);
    mbRunning = running != 0;
    mbFirstShow = firstShow != 0;
}
