#pragma once

#include "city/cIVYRBusinessUnit.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/cKWPropertyHolder.h"
#include "util/cPXHeapAllocated.h"

// The lots of one business that spreads over several lots. The unit holds its lots and each
// member lot holds the unit; removing a lot clears both of its links.
class cVYRBusinessUnit final : public cIVYRBusinessUnit,
                               public cIKWSerializableObject,
                               public cPXHeapAllocated
{
public:
    static constexpr Uint16 kVersion = 1;

    cVYRBusinessUnit() = default;
    ~cVYRBusinessUnit() override = default;
    cVYRBusinessUnit(const cVYRBusinessUnit&) = delete;
    cVYRBusinessUnit& operator=(const cVYRBusinessUnit&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and the unit's interface give the unit, kKWSerializableObjectIID its record.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    void AddLot(cIVYRLot* lot) override;
    void RemoveLot(cIVYRLot* lot) override;
    const cVYRLotRefList& GetLots() const override { return mLots; }
    cIKWPropertyHolder* GetPropertyHolder() { return &mProperties; }

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version and more lots than the record holds.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRBusinessUnitCID; }

private:
    // The embedded property set counts with the unit.
    class cProperties final : public cKWPropertyHolder
    {
    public:
        explicit cProperties(cVYRBusinessUnit& unit) : mUnit(unit) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mUnit.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mUnit.AddRef(); }
        Uint32 Release() override { return mUnit.Release(); }

    private:
        cVYRBusinessUnit& mUnit;
    };

    Uint32 mRefCount = 0;
    cProperties mProperties{*this};
    cVYRLotRefList mLots;
};
