#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

constexpr Uint32 kKWResourceKeyListIID = 0x656b8f12;
constexpr Uint32 kKWResourceKeyListCID = 0x656b8f2d;

using KWResourceKeyCallback = void (*)(const cKWPersistResourceKey& key, void* context);

// An ordered list of resource keys, in the order added, duplicates allowed; enumerations of keys
// fill one.
class cIKWResourceKeyList : public cIKWUnknown
{
public:
    virtual bool AddKeys(const cIKWResourceKeyList& other) = 0;
    virtual bool AddKey(const cKWPersistResourceKey& key) = 0;
    // Removes the first equal key.
    virtual bool RemoveKey(const cKWPersistResourceKey& key) = 0;
    virtual bool Clear() = 0;
    virtual void ForEach(KWResourceKeyCallback callback, void* context) const = 0;
    virtual bool HasKey(const cKWPersistResourceKey& key) const = 0;
    virtual Uint32 GetCount() const = 0;
    // The key at an index inside the list, null past the end.
    virtual const cKWPersistResourceKey* GetKey(Uint32 index) const = 0;
};
