#pragma once

#include "framework/cIKWSerializableObject.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWString;
class cVYRDepartmentBudget;

constexpr Uint32 kVYRLineItemCID = 0xaa313c9f;
constexpr Uint16 kVYRLineItemVersion = 4;

// One monthly cost and income of a department: scaled by the department's funding as a whole, or
// (per occupant) the sum of its occupants' own scaled costs.
class cVYRLineItem final : public cIKWSerializableObject
{
public:
    cVYRLineItem();
    ~cVYRLineItem() override;
    cVYRLineItem(const cVYRLineItem&) = delete;
    cVYRLineItem& operator=(const cVYRLineItem&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    Uint32 GetID() const;
    Uint32 GetFundingMode() const;
    // Mode 1 keeps the actual cost out of the department-wide rescaling.
    void SetFundingMode(Uint32 mode);
    void GetName(cIKWString& out);
    // Group 0 names the building type of the instance id; others the localized text.
    void SetNameKey(Uint32 group, Uint32 instance);
    Sint64 GetOccupantCount() const;
    void SetOccupantCount(Sint64 count);
    Sint64 GetIdealCost() const;
    Sint64 GetActualCost() const;
    void SetIdealCost(Sint64 cost);
    void AddIdealCost(Sint64 delta);
    Sint64 GetIncome() const;
    // A negative income becomes 0.
    void SetIncome(Sint64 income);
    void AddIncome(Sint64 delta);
    Uint32 GetFlags() const;
    void SetFlags(Uint32 mask, bool on);
    bool IsPerOccupant() const;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRLineItemCID; }

    // What the owning department keeps in step.
    bool IsActive() const { return mbActive; }
    void SetActive(bool active) { mbActive = active; }
    void SetID(Uint32 id) { mID = id; }
    void SetPerOccupant(bool perOccupant) { mbPerOccupant = perOccupant; }
    void SetActualCost(Sint64 cost) { mActualCost = cost; }
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment; }
    void SetDepartment(cVYRDepartmentBudget* department);

private:
    bool mbActive = false;
    cPXString mName;
    Uint32 mNameKeyInstance = 0;
    Uint32 mNameKeyGroup = 0;
    bool mbNameStale = false;
    Sint64 mOccupantCount = 0;
    Sint64 mIdealCost = 0;
    Sint64 mActualCost = 0;
    Sint64 mIncome = 0;
    Uint32 mRefCount = 0;
    Uint32 mID = 0;
    Uint32 mFlags = 5;
    bool mbPerOccupant = false;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    Uint32 mFundingMode = 0;
};
