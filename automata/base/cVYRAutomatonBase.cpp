#include "automata/base/cVYRAutomatonBase.h"

#include <algorithm>

cVYRAutomatonBase::cVYRAutomatonBase(Uint32, const cKWPersistResourceKey& model)
{
    mType = kVYROccupantTypeAutomaton;
    SetFlags(0x10);
    if (model.instance != 0)
        AddModelKey(model);
}

cVYRAutomatonBase::~cVYRAutomatonBase() = default;

bool cVYRAutomatonBase::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
    case kKWUnknownIID:
    case kVYRAutomatonIID:
        *out = static_cast<cIVYRAutomaton*>(this);
        break;
    case kVYROccupantIID:
        *out = static_cast<cIVYROccupant*>(this);
        break;
    case kKWMessageTargetIID:
        *out = static_cast<cIKWMessageTarget*>(this);
        break;
    case kKWSerializableObjectIID:
        *out = static_cast<cIKWSerializableObject*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

void cVYRAutomatonBase::GetPosition(Float32 (&position)[3]) const
{
    std::copy(mPosition, mPosition + 3, position);
}

void cVYRAutomatonBase::GetDestination(Float32 (&destination)[3]) const
{
    std::copy(mDestination, mDestination + 3, destination);
}

bool cVYRAutomatonBase::GetDirection(Float32 (&direction)[3]) const
{
    std::copy(mDirection, mDirection + 3, direction);
    return true;
}

void cVYRAutomatonBase::GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const
{
    std::copy(mBoundsMin, mBoundsMin + 3, minimum);
    std::copy(mBoundsMax, mBoundsMax + 3, maximum);
}

void cVYRAutomatonBase::AddListener(cIKWMessageTarget* target)
{
    if (!target)
        return;
    for (const cKWRefPtr<cIKWMessageTarget>& listener : mListeners)
        if (listener.get() == target)
            return;
    mListeners.emplace_back(target);
}

void cVYRAutomatonBase::RemoveListener(cIKWMessageTarget* target)
{
    const auto it = std::find_if(mListeners.begin(), mListeners.end(),
                                 [target](const cKWRefPtr<cIKWMessageTarget>& listener)
                                 { return listener.get() == target; });
    if (it != mListeners.end())
        mListeners.erase(it);
}
