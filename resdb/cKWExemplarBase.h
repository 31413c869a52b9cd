#pragma once

#include "resdb/KWExemplarKinds.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPropertyHolder.h"
#include "util/cPXHeapAllocated.h"

// The body of exemplars and cohorts. The local properties live in the property set; the merged
// view holds, for every id visible on the object, the local property or else the parent's, so
// that lookups through the property set see the whole chain of cohorts without walking it. The
// member setters of the property set change local properties only and leave the merged view
// alone until it is rebuilt.
template <typename tInterface>
class cKWExemplarBase : public tInterface, public cKWPersistResourceBase, public cPXHeapAllocated
{
public:
    using cKind = cKWExemplarKind<tInterface>;

    cKWExemplarBase() = default;

    // Exactly the property set, the resource part and the kind's interface; out is cleared
    // first.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    cIKWPropertyHolder* GetPropertySet() override { return &mPropertySet; }
    const cIKWPropertyHolder* GetPropertySet() const override { return &mPropertySet; }
    bool HasLocalProperty(Uint32 id) const override;
    cIKWCohort* GetParentCohort() const override { return mpParent; }
    bool SetParentCohort(cIKWCohort* parent, bool notify) override;
    bool GetResourceKey(cKWPersistResourceKey& out) const override;
    bool SetResourceKey(const cKWPersistResourceKey& key) override;
    // Trims the local and merged vectors, then the parent's, up the chain.
    void CompactStorage() override;
    void GetDescription(cIKWString& out) const override;
    void RebuildMergedProperties(cKWPropertyVector* target) override;

    // Room for that many local properties, for a reader that knows how many are coming.
    void ReserveLocalProperties(Uint32 count) { mPropertySet.ReserveLocalProperties(count); }

    using cKWPersistResourceBase::GetKey;
    using cKWPersistResourceBase::SetKey;

protected:
    ~cKWExemplarBase() override = default;

    // The property set: counting and queries are the object's, lookups go to the merged view,
    // and changes through AddProperty and RemoveProperty keep it up to date.
    class cPropertySet : public cKWPropertyHolder
    {
    public:
        explicit cPropertySet(cKWExemplarBase& owner) : mOwner(owner) {}

        bool QueryInterface(Uint32 iid, void** out) override;
        Uint32 AddRef() override;
        Uint32 Release() override;

        bool HasProperty(Uint32 id) const override;
        bool GetPropertyList(cIKWUnknownList** out) const override;
        cIKWProperty* GetProperty(Uint32 id) const override;
        bool AddProperty(cIKWProperty* property, bool notify) override;
        bool RemoveProperty(Uint32 id, bool notify) override;
        void RemoveAllProperties(bool notify) override;
        void CompactStorage() override;
        // Exemplars and cohorts are stored only through their factories.
        bool Write(cIKWWriteStream&) const override { return false; }
        bool Read(cIKWReadStream&) override { return false; }

        bool HasLocalProperty(Uint32 id) const { return _FindLocal(id) != nullptr; }
        const cKWPropertyVector& GetLocalProperties() const { return mProperties; }
        void CompactLocalProperties() { Compact(mProperties); }
        void ReserveLocalProperties(Uint32 count) { mProperties.reserve(count); }

    private:
        cKWExemplarBase& mOwner;
    };

    // Posts the kind's change message with the key's group and instance and the object.
    void _PostChanged();

    // The parent's property of the id, or null.
    cIKWProperty* _ParentProperty(Uint32 id) const;
    // Writes down a property that a tuning lacked, for the data audit of the test build.
    void _AuditMiss(Uint32 id) const;

    // Declared in this order so that the parent goes first, then the merged view, then the
    // local properties.
    cPropertySet mPropertySet{*this};
    cKWPropertyVector mMerged;
    cKWRefPtr<cIKWCohort> mpParent;
};

extern template class cKWExemplarBase<cIKWExemplar>;
extern template class cKWExemplarBase<cIKWCohort>;
