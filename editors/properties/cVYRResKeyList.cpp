/*
 * Keeps an ordered list of resource keys that can be saved to a stream, turned into a property
 * value of three words a key, and walked by an enumerator. The list allows duplicates and its keys
 * are addressed by position. The enumerator works on its own copy, so the list may change while
 * one is in use. Objects start with a count of 0; QueryInterface, CreateEnumerator and Clone add
 * the caller's reference.
 */
#include "editors/properties/cVYRResKeyList.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWProperty.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <new>

cIKWUnknown* cVYRResKeyList::Create()
{
    return static_cast<cIVYRResKeyList*>(new (std::nothrow) cVYRResKeyList);
}

bool cVYRResKeyList::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRResKeyListIID || iid == kKWSerializableObjectIID)
    {
        *out = static_cast<cIVYRResKeyList*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

// Two keys make 1 + 2 * 3 = 7 words. The single writes aren't checked; the stream's failure state
// is asked once at the end.
bool cVYRResKeyList::Write(cIKWWriteStream& stream)
{
    stream.WriteUint32(static_cast<Uint32>(mKeys.size()));
    for (const cKWPersistResourceKey& key : mKeys)
    {
        stream.WriteUint32(key.type);
        stream.WriteUint32(key.group);
        stream.WriteUint32(key.instance);
    }
    return !stream.IsFailed();
}

bool cVYRResKeyList::Read(cIKWReadStream& stream)
{
    Uint32 count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    // The count is outside input: the list grows only with keys that were really read.
    std::vector<cKWPersistResourceKey> keys;
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWPersistResourceKey key;
        if (!stream.ReadUint32(&key.type) || !stream.ReadUint32(&key.group) ||
            !stream.ReadUint32(&key.instance))
            return false;
        keys.push_back(key);
    }
    if (stream.IsFailed())
        return false;
    // The swap is the last step, so a failed read leaves the old keys in place.
    mKeys.swap(keys);
    return true;
}

// An index past the end leaves out unchanged, so the caller can't tell this from a found key.
void cVYRResKeyList::GetKey(Uint32 index, cKWPersistResourceKey& out) const
{
    if (index < mKeys.size())
        out = mKeys[index];
}

void cVYRResKeyList::SetKey(Uint32 index, const cKWPersistResourceKey& key)
{
    // Setting index 4 in a list of two keys makes its size 5, with zero keys at 2 and 3. The sum
    // is done in size_t so that, where that is wider than 32 bits, the highest index doesn't wrap
    // to 0.
    if (index >= mKeys.size())
        mKeys.resize(static_cast<size_t>(index) + 1);
    mKeys[index] = key;
}

// Appends to the keys already there. A missing value or one of another type adds nothing.
void cVYRResKeyList::AddKeysFromProperty(const cIKWProperty& property)
{
    const cKWVariant* value = property.GetPropertyValue();
    if (value && value->GetType() == 0x8006)
        VYRKeysFromWords(value->GetUint32Array(), value->GetCount(), *this);
}

void cVYRResKeyList::RemoveKey(const cKWPersistResourceKey& key)
{
    const auto found = std::find(mKeys.begin(), mKeys.end(), key);
    if (found != mKeys.end())
        mKeys.erase(found);
}

// Later keys move down by one, so indexes held by a caller shift. An index past the end is
// ignored.
void cVYRResKeyList::RemoveKeyAt(Uint32 index)
{
    if (index < mKeys.size())
        mKeys.erase(mKeys.begin() + index);
}

// The callback must not add or remove keys of this list, as that would invalidate the running
// loop; an enumerator allows it.
void cVYRResKeyList::ForEachKey(tKeyCallback callback, void* context) const
{
    for (const cKWPersistResourceKey& key : mKeys)
        callback(key, context);
}

bool cVYRResKeyList::CreateEnumerator(cIVYRResKeyEnumerator** out)
{
    *out = new (std::nothrow) cVYRResKeyEnumerator(mKeys);
    if (!*out)
        return false;
    (*out)->AddRef();
    return true;
}

bool cVYRResKeyEnumerator::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kVYRResKeyEnumeratorIID)
    {
        *out = static_cast<cIVYRResKeyEnumerator*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

// With two keys left, a request for three fills two slots, sets fetched to 2 and returns false.
// The pointers lead into mKeys, which isn't changed after construction.
bool cVYRResKeyEnumerator::Next(Uint32 count, const cKWPersistResourceKey** out, Uint32& fetched)
{
    fetched = 0;
    while (fetched < count && mCursor < mKeys.size())
        out[fetched++] = &mKeys[mCursor++];
    return fetched == count;
}

bool cVYRResKeyEnumerator::Skip(Uint32 count)
{
    // With five keys and the cursor at 2, three remain: Skip(2) moves to the last key, while
    // Skip(3) fails and stays. The min keeps the unsigned difference from wrapping if the cursor
    // lies past the end.
    if (count >= mKeys.size() - std::min(mCursor, mKeys.size()))
        return false;
    mCursor += count;
    return true;
}

bool cVYRResKeyEnumerator::Clone(cIVYRResKeyEnumerator** out)
{
    // The clone goes on from where its source stands.
    *out = new (std::nothrow) cVYRResKeyEnumerator(mKeys, mCursor);
    if (!*out)
        return false;
    (*out)->AddRef();
    return true;
}

void VYRKeysFromWords(const Uint32* words, Uint32 count, cIVYRResKeyList& list)
{
    if (!words)
        return;
    // Seven words give keys at 0 and 3, and the seventh is dropped. Adding 3 to i, not taking it
    // from count, avoids an unsigned wrap for counts below 3.
    for (Uint32 i = 0; i + 3 <= count; i += 3)
        list.AddKey(cKWPersistResourceKey(words[i], words[i + 1], words[i + 2]));
}

void VYRKeysToValue(const cIVYRResKeyList& list, cKWVariant& out)
{
    std::vector<Uint32> words;
    list.ForEachKey(
        [](const cKWPersistResourceKey& key, void* context)
        {
            auto* into = static_cast<std::vector<Uint32>*>(context);
            into->insert(into->end(), {key.type, key.group, key.instance});
        },
        &words);
    // A null array would be read as no value at all.
    const Uint32 none = 0;
    // An empty list passes the address of a word together with a count of 0.
    out.SetUint32Array(words.empty() ? &none : words.data(), static_cast<Uint32>(words.size()));
}
