#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cIKWCohort;
class cIKWPropertyHolder;
class cIKWString;
struct cKWPropertyEntry;
template <typename T>
class tKWPropertyEntryAllocator;

constexpr Uint32 kKWExemplarIID = 0xa52160f5;
constexpr Uint32 kKWExemplarType = 0x6534284a;
constexpr Uint32 kKWMessageExemplarChanged = 0xc53d10aa;

// An exemplar: the property set that describes one kind of game object. It sees the properties
// of its parent cohort, and through it those of the cohort's ancestors, as its own unless it
// defines them itself.
class cIKWExemplar : public cIKWUnknown
{
public:
    // The property set with the inherited properties, without a new reference.
    virtual cIKWPropertyHolder* GetPropertySet() = 0;
    virtual const cIKWPropertyHolder* GetPropertySet() const = 0;
    virtual bool HasLocalProperty(Uint32 id) const = 0;
    virtual cIKWCohort* GetParentCohort() const = 0;
    // The parent gains a reference and the inherited properties are gathered again; the same
    // parent again changes nothing.
    virtual bool SetParentCohort(cIKWCohort* parent, bool notify) = 0;
    virtual bool GetResourceKey(cKWPersistResourceKey& out) const = 0;
    virtual bool SetResourceKey(const cKWPersistResourceKey& key) = 0;
    virtual void CompactStorage() = 0;
    virtual void GetDescription(cIKWString& out) const = 0;
    // Gathers the parent's properties and the local ones into the target, or into the
    // exemplar's own view of them when the target is null.
    virtual void RebuildMergedProperties(
        std::vector<cKWPropertyEntry, tKWPropertyEntryAllocator<cKWPropertyEntry>>* target) = 0;

    bool GetKey(cKWPersistResourceKey& out) const { return GetResourceKey(out); }
    bool SetKey(const cKWPersistResourceKey& key) { return SetResourceKey(key); }
};
