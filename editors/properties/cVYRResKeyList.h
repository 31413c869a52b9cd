#pragma once

#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefCount.h"

#include <vector>

class cIKWProperty;

constexpr Uint32 kVYRResKeyListCID = 0x67336285;
constexpr Uint32 kVYRResKeyListIID = 0x273362a2;
constexpr Uint32 kVYRResKeyEnumeratorIID = 0xa787d86b;

// Walks its own copy of a key list; the pointers it hands out live as long as it does.
class cIVYRResKeyEnumerator : public cIKWUnknown
{
public:
    // True when all count keys were handed out.
    virtual bool Next(Uint32 count, const cKWPersistResourceKey** out, Uint32& fetched) = 0;
    // Moves only when the new place still lies before the end.
    virtual bool Skip(Uint32 count) = 0;
    virtual void Reset() = 0;
    // A copy of this enumerator's keys, at this one's place, with one reference for the caller.
    virtual bool Clone(cIVYRResKeyEnumerator** out) = 0;
};

// A counted list of resource keys that writes itself as a count and three words a key, in the
// key's own order (type, group, instance).
class cIVYRResKeyList : public cIKWSerializableObject
{
public:
    using tKeyCallback = void (*)(const cKWPersistResourceKey& key, void* context);

    // The index must be below the count.
    virtual void GetKey(Uint32 index, cKWPersistResourceKey& out) const = 0;
    // Grows the list with zero keys up to the index when needed.
    virtual void SetKey(Uint32 index, const cKWPersistResourceKey& key) = 0;
    // The value's words, three a key in the order type, group, instance; words left over are
    // ignored.
    virtual void AddKeysFromProperty(const cIKWProperty& property) = 0;
    virtual void AddKey(const cKWPersistResourceKey& key) = 0;
    // The first equal key only.
    virtual void RemoveKey(const cKWPersistResourceKey& key) = 0;
    virtual void RemoveKeyAt(Uint32 index) = 0;
    virtual void ForEachKey(tKeyCallback callback, void* context) const = 0;
    // Over a copy of the keys as they are now, at the first key, with one reference.
    virtual bool CreateEnumerator(cIVYRResKeyEnumerator** out) = 0;
    virtual Uint32 GetKeyCount() const = 0;
    virtual void Resize(Uint32 count) = 0;
    virtual void RemoveAllKeys() = 0;
    virtual bool Reserved() = 0;
};

class cVYRResKeyList final : public cIVYRResKeyList, public cPXRefCounted
{
public:
    // A new empty list with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }

    bool Write(cIKWWriteStream& stream) override;
    // Takes the keys only when every one was read; a damaged count fails without allocating
    // for it.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRResKeyListCID; }

    void GetKey(Uint32 index, cKWPersistResourceKey& out) const override;
    void SetKey(Uint32 index, const cKWPersistResourceKey& key) override;
    void AddKeysFromProperty(const cIKWProperty& property) override;
    void AddKey(const cKWPersistResourceKey& key) override { mKeys.push_back(key); }
    void RemoveKey(const cKWPersistResourceKey& key) override;
    void RemoveKeyAt(Uint32 index) override;
    void ForEachKey(tKeyCallback callback, void* context) const override;
    bool CreateEnumerator(cIVYRResKeyEnumerator** out) override;
    Uint32 GetKeyCount() const override { return static_cast<Uint32>(mKeys.size()); }
    void Resize(Uint32 count) override { mKeys.resize(count); }
    void RemoveAllKeys() override { mKeys.clear(); }
    bool Reserved() override { return true; }

private:
    ~cVYRResKeyList() override = default;

    std::vector<cKWPersistResourceKey> mKeys;
};

class cVYRResKeyEnumerator final : public cIVYRResKeyEnumerator, public cPXRefCounted
{
public:
    explicit cVYRResKeyEnumerator(std::vector<cKWPersistResourceKey> keys, size_t cursor = 0)
        : mKeys(std::move(keys)), mCursor(cursor)
    {
    }

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cPXRefCounted::AddRef(); }
    Uint32 Release() override { return cPXRefCounted::Release(); }

    bool Next(Uint32 count, const cKWPersistResourceKey** out, Uint32& fetched) override;
    bool Skip(Uint32 count) override;
    void Reset() override { mCursor = 0; }
    bool Clone(cIVYRResKeyEnumerator** out) override;

private:
    ~cVYRResKeyEnumerator() override = default;

    std::vector<cKWPersistResourceKey> mKeys;
    size_t mCursor = 0;
};

// A key list's keys as a value, three words a key in the order type, group, instance, and back;
// one or two words left over at the end of a value are ignored.
void VYRKeysFromWords(const Uint32* words, Uint32 count, cIVYRResKeyList& list);
class cKWVariant;
void VYRKeysToValue(const cIVYRResKeyList& list, cKWVariant& out);
