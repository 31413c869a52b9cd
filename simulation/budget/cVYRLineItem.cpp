/*
 * Keeps one line item's ideal cost, actual cost and income, and passes changes in them on to the
 * department it belongs to. Setting an ideal cost also derives the actual cost from the
 * department's funding fraction, unless the item is per occupant; then the actual cost comes in
 * through its own setter. The item holds a counted reference to its department, which may be null.
 * Write and Read form a pair with a fixed field order, and after a Read the name is looked up
 * again on first use.
 */
#include "simulation/budget/cVYRLineItem.h"

#include "city/VYRCityGlobals.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"

cVYRLineItem::cVYRLineItem() = default;

cVYRLineItem::~cVYRLineItem() = default;

cIKWUnknown* cVYRLineItem::Create()
{
    return static_cast<cIKWSerializableObject*>(new cVYRLineItem());
}

bool cVYRLineItem::QueryInterface(Uint32 iid, void** out)
{
    // The class id yields the concrete object, the two interface ids its base. An unknown id
    // leaves out untouched and takes no reference.
    if (iid == kVYRLineItemCID)
        *out = this;
    else if (iid == kKWUnknownIID || iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRLineItem::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRLineItem::Release()
{
    // The count starts at 0 and Create adds nothing, so a Release without an earlier AddRef
    // already destroys the object.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint32 cVYRLineItem::GetID() const
{
    return mID;
}

Uint32 cVYRLineItem::GetFundingMode() const
{
    return mFundingMode;
}

void cVYRLineItem::SetFundingMode(Uint32 mode)
{
    mFundingMode = mode;
}

void cVYRLineItem::GetName(cIKWString& out)
{
    // Read only marks the name stale; the lookup by key waits until here, which is why this getter
    // is not const.
    if (mbNameStale)
    {
        SetNameKey(mNameKeyGroup, mNameKeyInstance);
        mbNameStale = false;
    }
    out.FromChar(mName.ToChar());
}

void cVYRLineItem::SetNameKey(Uint32 group, Uint32 instance)
{
    mNameKeyGroup = group;
    mNameKeyInstance = instance;
    if (group != 0)
    {
        mName = cVYRLocalizedString(group, instance, false);
        return;
    }
    // Cleared first, so the name stays empty when the building development simulator is not
    // available.
    mName = "";
    if (auto* development = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator))
        mName = development->GetBuildingName(instance);
}

Sint64 cVYRLineItem::GetOccupantCount() const
{
    return mOccupantCount;
}

void cVYRLineItem::SetOccupantCount(Sint64 count)
{
    mOccupantCount = count;
}

Sint64 cVYRLineItem::GetIdealCost() const
{
    return mIdealCost;
}

Sint64 cVYRLineItem::GetActualCost() const
{
    return mActualCost;
}

void cVYRLineItem::SetIdealCost(Sint64 cost)
{
    mIdealCost = cost;
    // A per-occupant item keeps its actual cost here. Otherwise an ideal cost of 1000 at a
    // fraction of 0.75 gives 750, and without a department the fraction is 1.
    if (!mbPerOccupant)
    {
        const Float32 fraction = mpDepartment ? *mpDepartment->GetFundingFraction() : 1.0f;
        mActualCost = VYRBudgetTruncate(static_cast<Float64>(cost) * fraction);
    }
    // Told last, so the department finds both costs already up to date.
    if (mpDepartment)
        mpDepartment->_NotifyIdealFundingChanged();
}

void cVYRLineItem::AddIdealCost(Sint64 delta)
{
    // Goes through SetIdealCost so that the actual cost and the department follow the change.
    SetIdealCost(VYRBudgetAdd(mIdealCost, delta));
}

Sint64 cVYRLineItem::GetIncome() const
{
    return mIncome;
}

void cVYRLineItem::SetIncome(Sint64 income)
{
    mIncome = std::max<Sint64>(income, 0);
    if (mpDepartment)
        mpDepartment->_NotifyIdealFundingChanged();
}

void cVYRLineItem::AddIncome(Sint64 delta)
{
    mIncome = VYRBudgetAdd(mIncome, delta);
    if (mpDepartment)
        mpDepartment->_NotifyIdealFundingChanged();
}

Uint32 cVYRLineItem::GetFlags() const
{
    return mFlags;
}

void cVYRLineItem::SetFlags(Uint32 mask, bool on)
{
    // Touches only the bits in mask: from the initial 5, clearing 1 leaves 4 and setting 2 gives
    // 7.
    mFlags = on ? mFlags | mask : mFlags & ~mask;
}

bool cVYRLineItem::IsPerOccupant() const
{
    return mbPerOccupant;
}

void cVYRLineItem::SetDepartment(cVYRDepartmentBudget* department)
{
    // Costs are not rescaled here; the actual cost keeps its value until it is next set.
    mpDepartment = department;
}

bool cVYRLineItem::Write(cIKWWriteStream& stream)
{
    if (stream.IsFailed())
        return false;
    // Read takes the fields in exactly this order and accepts only this version, so a change of
    // layout needs a new version number.
    stream.WriteUint16(kVYRLineItemVersion);
    stream.WriteString(mName);
    for (Sint64 value : {mOccupantCount, mIdealCost, mActualCost, mIncome})
        stream.WriteSint64(value);
    stream.WriteUint32(mID);
    stream.WriteUint32(mFlags);
    VYRWriteBool(stream, mbPerOccupant);
    // Stored in 16 bits, so a mode above 65535 would not survive saving.
    stream.WriteUint16(static_cast<Uint16>(mFundingMode));
    VYRWriteObjectRef(stream, mpDepartment.get());
    stream.WriteUint32(mNameKeyInstance);
    stream.WriteUint32(mNameKeyGroup);
    return !stream.IsFailed();
}

bool cVYRLineItem::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version != kVYRLineItemVersion)
        return false;
    stream.ReadString(mName);
    for (Sint64* value : {&mOccupantCount, &mIdealCost, &mActualCost, &mIncome})
        stream.ReadSint64(value);
    stream.ReadUint32(&mID);
    stream.ReadUint32(&mFlags);
    VYRReadBool(stream, mbPerOccupant);
    Uint16 mode = 0;
    stream.ReadUint16(&mode);
    mFundingMode = mode;
    void* raw = nullptr;
    // On failure the item keeps its previous department, though the fields read above are already
    // overwritten.
    if (!VYRReadObjectRef(stream, kVYRDepartmentBudgetCID, &raw, false))
        return false;
    mpDepartment.Reset();
    mpDepartment.Attach(static_cast<cVYRDepartmentBudget*>(raw));
    stream.ReadUint32(&mNameKeyInstance);
    stream.ReadUint32(&mNameKeyGroup);
    mbNameStale = true;
    // Not saved but derived: an item read without a department is inactive.
    mbActive = mpDepartment != nullptr;
    return !stream.IsFailed();
}
