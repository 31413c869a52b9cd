/*
 * Keeps typed values under 32-bit ids in an ordered map, cloning each value into storage inside
 * its own map entry. First and Next walk the ids in rising order through one cursor kept in the
 * set, so two walks at once would disturb each other.
 */
#include "audio/engine/cSndRegisterSet.h"

void cSndRegisterSet::cStored::Destroy()
{
    // The value lives inside bytes, so only its destructor runs and no memory is freed.
    if (value)
        value->~cSndAnyValue();
    value = nullptr;
}

cSndRegisterSet::~cSndRegisterSet() = default;

bool cSndRegisterSet::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndRegisterSetIID))
        return false;
    *out = static_cast<cISndRegisterSet*>(this);
    AddRef();
    return true;
}

bool cSndRegisterSet::SetValue(const Uint32& id, const cSndAnyValue& value)
{
    // The value may be one of this set's own: copy it before its storage is reused.
    alignas(std::max_align_t) unsigned char scratch[kSndAnyValueStorage];
    cSndAnyValue* copy = value.CloneInto(scratch);
    // A new id gets an entry with a null value, for which Destroy does nothing.
    cStored& stored = mValues[id];
    stored.Destroy();
    stored.Fill(*copy);
    copy->~cSndAnyValue();
    return true;
}

bool cSndRegisterSet::RemoveValue(const Uint32& id)
{
    return mValues.erase(id) != 0;
}

void cSndRegisterSet::Clear()
{
    mValues.clear();
    mbCursorValid = false;
}

bool cSndRegisterSet::First(Uint32* id, cSndAnyValue** value)
{
    if (!id || !value || mValues.empty())
        return false;
    auto first = mValues.begin();
    mCursorId = first->first;
    mbCursorValid = true;
    *id = first->first;
    *value = first->second.value;
    return true;
}

bool cSndRegisterSet::Next(Uint32* id, cSndAnyValue** value)
{
    if (!id || !value || !mbCursorValid)
        return false;
    // Looks for the next higher id, not for a kept iterator: with ids 3, 7 and 9 and the cursor at
    // 3, removing 3 still leads to 7.
    auto next = mValues.upper_bound(mCursorId);
    if (next == mValues.end())
    {
        mbCursorValid = false;
        return false;
    }
    mCursorId = next->first;
    *id = next->first;
    *value = next->second.value;
    return true;
}

bool cSndRegisterSet::GetValue(const Uint32& id, cSndAnyValue& inout)
{
    auto found = mValues.find(id);
    return found != mValues.end() && inout.CopyFrom(found->second.value);
}

bool cSndRegisterSet::HasValue(const Uint32& id)
{
    return mValues.count(id) != 0;
}

void cSndRegisterSet::CopyValuesFrom(const cSndRegisterSet& other)
{
    for (const auto& [id, stored] : other.mValues)
        SetValue(id, *stored.value);
}
