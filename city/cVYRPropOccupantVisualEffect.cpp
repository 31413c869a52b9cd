#include "city/cVYRPropOccupantVisualEffect.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

cIKWUnknown* cVYRPropOccupantVisualEffect::Create()
{
    return static_cast<cIVYRPropOccupant*>(new cVYRPropOccupantVisualEffect());
}

bool cVYRPropOccupantVisualEffect::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRPropOccupantVisualEffectIID && iid != kVYRPropOccupantVisualEffectCID)
        return cVYRPropOccupant::QueryInterface(iid, out);
    *out = static_cast<cIVYRPropOccupantVisualEffect*>(this);
    AddRef();
    return true;
}

void cVYRPropOccupantVisualEffect::SetEffectID(Uint32 id)
{
    if (id == mEffectID)
        return;
    mEffectName.Clear();
    mEffectID = id;
    mStateNameCount = mStateIDCount = 0;
    _Restart();
}

void cVYRPropOccupantVisualEffect::SetEffectName(const char* name)
{
    if (mEffectName.view() == name)
        return;
    mEffectID = 0;
    mEffectName = name;
    mStateNameCount = mStateIDCount = 0;
    _Restart();
}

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
    // Waits for effects/: stop (letting it finish) and release the held effect.
    mbChosen = _Choose();
    // Waits for effects/: create the chosen effect by name, or by id in group 0xaa6dec65, place
    // it at the prop turned by -orientation quarter turns, and start it when it was running.
    mbRunning = true;
}

Uint32 cVYRPropOccupantVisualEffect::_CountStates(Uint32 firstProperty)
{
    const cIKWPropertyHolder* properties = GetPropertyHolder();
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
    if (!mEffectName.IsEmpty() || mEffectID != 0)
        _Restart();
    return true;
}

bool cVYRPropOccupantVisualEffect::Shutdown()
{
    if (!IsInitialized())
        return true;
    // Waits for effects/: let the held effect finish and release it.
    return cVYRPropOccupant::Shutdown();
}

void cVYRPropOccupantVisualEffect::SetOrientation(Sint32 quarterTurns)
{
    cVYRPropOccupant::SetOrientation(quarterTurns);
    // Waits for effects/: turn the held effect by -orientation quarter turns.
}

void cVYRPropOccupantVisualEffect::SetFlagByte(Uint8 value)
{
    // Waits for effects/: a held, running effect starts when shown (mode 0 the first time, then
    // 1) and stops at once when hidden.
    cVYROccupant::SetFlagByte(value);
}

void cVYRPropOccupantVisualEffect::SetState(Uint8 state)
{
    if (state == GetState())
        return;
    StoreState(state);
    _Restart();
}

void cVYRPropOccupantVisualEffect::WriteFields(cIKWWriteStream& stream)
{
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
