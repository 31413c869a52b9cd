#pragma once

#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWInheritingPropertyHolder.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <vector>

class cKWPersistResourceKey;

// The base of every occupant kind: type, own property set over the exemplar, usage counters,
// highlight, flags, the occupant manager's bucket rectangle, an attachment made on request and
// the occupant messages. Kinds derive from it and hand the ids they do not answer to it.
class cVYROccupant : public cIVYROccupant, public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 4;

    cVYROccupant() {}
    cVYROccupant(const cVYROccupant&) = delete;
    cVYROccupant& operator=(const cVYROccupant&) = delete;

    // The creation function of the class directors: a plain occupant with a count of 0.
    static cIKWUnknown* Create();

    // Ids 1 and kVYROccupantIID give the occupant, kKWSerializableObjectIID its stored form,
    // every other id goes to the property set.
    bool QueryInterface(Uint32 iid, void** out) override;
    // Inline, so that the kinds' own AddRef and Release take no second call.
    Uint32 AddRef() override
    {
        // At a count of 0 only the maker knows the object: its first reference takes no locked
        // step.
        if (mRefCount.load(std::memory_order_relaxed) == 0)
        {
            mRefCount.store(1, std::memory_order_relaxed);
            return 1;
        }
        return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    Uint32 Release() override
    {
        const Uint32 count = DropReference();
        if (count == 0)
            delete this;
        return count;
    }

    bool Init() override;
    bool Shutdown() override;
    bool IsInitialized() const override { return (_State() & kStateInitialized) != 0; }
    cIKWPropertyHolder* GetPropertyHolder() override { return &_Properties(); }
    // The property GetPropertyHolder()->GetProperty(id) finds, without a virtual call to reach
    // the set, for passes that read one property of every building; null while the set is not
    // made, as a new empty set would answer.
    cIKWProperty* FindProperty(Uint32 id) const
    {
        const cProperties* properties = _PropertiesIfMade();
        return properties ? properties->cKWInheritingPropertyHolder::GetProperty(id) : nullptr;
    }
    Uint32 GetOccupantType() const override { return mType; }
    void GetPosition(Float32 (&position)[3]) const override;
    void SetPosition(Float32, Float32, Float32) override {}
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override;
    void GetCellRect(Sint32 (&rect)[4]) const override;
    Uint8 IncrementCounter(Uint8 mask) override;
    Uint8 DecrementCounter(Uint8 mask) override;
    bool IsCounterZero(Uint8 mask) const override;
    void PostOccupantMessage(Uint32 type, Uint32 data) override;
    Uint8 GetHighlight() const override { return _State() >> 4; }
    void SetHighlight(Uint8 value, bool changeOnly) override;
    void SetFlagAndNotify(bool visible, bool notify) override;
    cIVYROccupantAttachment* GetAttachment() const override { return mpAttachment; }
    cIVYROccupantAttachment* GetOrCreateAttachment() override;
    void SetAttachment(cIVYROccupantAttachment* attachment) override;
    bool IsInGroup(Uint32 group) const override;
    void AddToGroup(Uint32 group) override;
    bool GetGroups(std::set<Uint32>& groups) const override;
    bool GetBucketRect(Uint8 (&rect)[4]) const override;
    void SetBucketRect(const Uint8 (&rect)[4]) override;
    bool GetAuxiliaryID(Uint32&) const override { return false; }
    void SetAuxiliaryID(Uint32) override {}
    void SetFlags(Uint8 bits) override;
    void SetFlagByte(Uint8 value) override { mFlags = value; }
    void ClearFlags(Uint8 bits) override;
    bool TestFlags(Uint8 bits) const override { return (mFlags & bits) == bits; }
    Uint8 GetFlags() const override { return mFlags; }

    bool Write(cIKWWriteStream& stream) override;
    // Another version changes nothing; a restored occupant announces no creation on Init.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantCID; }

protected:
    // Inline up to the parts that a fresh occupant lacks: props are dropped by the thousand.
    ~cVYROccupant() override
    {
        if (mpAttachment || (_State() & kStatePropertiesMade) != 0)
            _ReleaseParts();
    }

    // Whether the occupant was read from a save.
    bool IsRestored() const { return (_State() & kStateRestored) != 0; }
    // Drops a reference and answers the count left. At 0 the count is stored as 0 and the
    // caller destroys the occupant.
    Uint32 DropReference()
    {
        // The only holder takes no locked step: no other thread holds a reference it could
        // add to.
        if (mRefCount.load(std::memory_order_acquire) != 1)
        {
            const Uint32 count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (count != 0)
                return count;
        }
        mRefCount.store(0, std::memory_order_relaxed);
        return 0;
    }

    // Whether the kind reports a property present that its property set does not store.
    virtual bool _ReportsProperty(Uint32) const { return false; }

    Uint32 mType = kVYROccupantTypeDefault;

private:
    // The occupant's own properties; its count is the occupant's.
    class cProperties final : public cKWInheritingPropertyHolder
    {
    public:
        explicit cProperties(cVYROccupant& owner) : mOwner(owner) {}
        // The set is part of its occupant: asked for the occupant or its stored form, it gives
        // the owner, so that a reference to the set is saved and read back as the occupant's.
        bool QueryInterface(Uint32 iid, void** out) override
        {
            if (iid == kVYROccupantIID || iid == kKWSerializableObjectIID)
                return mOwner.QueryInterface(iid, out);
            return cKWInheritingPropertyHolder::QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        bool HasProperty(Uint32 id) const override
        {
            return mOwner._ReportsProperty(id) || cKWInheritingPropertyHolder::HasProperty(id);
        }

    private:
        cVYROccupant& mOwner;
    };

    static constexpr Uint8 kStateInitialized = 1;
    static constexpr Uint8 kStateRestored = 2;
    // The property set is made on first use: most occupants are given an exemplar at once, but
    // one made and dropped without is spared writing and destroying it. The first user claims
    // it, and marks it made once it is built.
    static constexpr Uint8 kStatePropertiesClaimed = 4;
    static constexpr Uint8 kStatePropertiesMade = 8;
    static constexpr Uint8 kUnsetRect = 0xff;

    Uint8 _State() const { return mState.load(std::memory_order_relaxed); }
    // Keeps the bits of the mask and adds those given, in one step: the property bits may be
    // set from another thread.
    void _ChangeState(Uint8 keep, Uint8 add);
    cProperties& _Properties()
    {
        if ((mState.load(std::memory_order_acquire) & kStatePropertiesMade) == 0)
            _MakeProperties();
        return mProperties;
    }
    // Null while no one has asked for the set: it would answer as an empty one.
    const cProperties* _PropertiesIfMade() const
    {
        return (mState.load(std::memory_order_acquire) & kStatePropertiesMade) != 0 ? &mProperties
                                                                                    : nullptr;
    }
    void _MakeProperties();
    // Releases the attachment, then destroys the property set when it was made.
    void _ReleaseParts();

    std::atomic<Uint32> mRefCount{0};
    // Before the property set, so that releasing an occupant whose set was never made reads
    // no memory line of the set's.
    cKWRefPtr<cIVYROccupantAttachment> mpAttachment;
    Uint8 mBucketRect[4] = {kUnsetRect, 0, 0, 0};
    Uint8 mCounter2 = 0;
    Uint8 mCounter1 = 0;
    std::atomic<Uint8> mState{0};
    Uint8 mFlags = kVYROccupantFlagVisible;
    union
    {
        cProperties mProperties;
    };
};

// Whether the exemplar of that key declares the group; false when there is no such exemplar.
bool VYRIsExemplarInOccupantGroup(const cKWPersistResourceKey& key, Uint32 group);
// The exemplar's group list as it stands, zeros included; empty without the exemplar.
void VYRGetExemplarOccupantGroups(const cKWPersistResourceKey& key, std::vector<Uint32>& groups);
