#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

#include <vector>

class cIKWPropertyHolder;
class cIKWString;
struct cKWPropertyEntry;
template <typename T>
class tKWPropertyEntryAllocator;

constexpr Uint32 kKWCohortIID = 0x452160fb;
constexpr Uint32 kKWCohortType = 0x05342861;
constexpr Uint32 kKWMessageCohortChanged = 0x853d11f1;

// An exemplar cohort: a property set shared by the exemplars and cohorts that name it as their
// parent. A cohort may have a parent cohort of its own; what it lacks it inherits from there.
class cIKWCohort : public cIKWUnknown
{
public:
    virtual cIKWCohort* GetParentCohort() const = 0;
    // The parent gains a reference and the inherited properties are gathered again; the same
    // parent again changes nothing. False, with nothing changed, when the cohort would become
    // its own ancestor.
    virtual bool SetParentCohort(cIKWCohort* parent, bool notify) = 0;
    // The property set with the inherited properties, without a new reference.
    virtual cIKWPropertyHolder* GetPropertySet() = 0;
    virtual const cIKWPropertyHolder* GetPropertySet() const = 0;
    virtual bool HasLocalProperty(Uint32 id) const = 0;
    virtual bool GetResourceKey(cKWPersistResourceKey& out) const = 0;
    virtual bool SetResourceKey(const cKWPersistResourceKey& key) = 0;
    virtual void CompactStorage() = 0;
    virtual void GetDescription(cIKWString& out) const = 0;
    // Gathers the parent's properties and the local ones into the target, or into the
    // cohort's own view of them when the target is null.
    virtual void RebuildMergedProperties(
        std::vector<cKWPropertyEntry, tKWPropertyEntryAllocator<cKWPropertyEntry>>* target) = 0;

    bool GetKey(cKWPersistResourceKey& out) const { return GetResourceKey(out); }
    bool SetKey(const cKWPersistResourceKey& key) { return SetResourceKey(key); }
};
