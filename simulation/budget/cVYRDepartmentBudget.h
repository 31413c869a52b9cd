#pragma once

#include "framework/cIKWSerializableObject.h"
#include "simulation/budget/cVYRLineItem.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <map>
#include <set>
#include <utility>
#include <vector>

class cIKWPropertyHolder;
class cIKWString;
class cIVYRBudgetSimulator;
class cIVYROccupantManager;
struct sVYRBudgetItem;

constexpr Uint32 kVYRDepartmentBudgetCID = 0xe990bffc;
constexpr Uint32 kVYRDepartmentBudgetIID = 0x223e2b67;
constexpr Uint16 kVYRDepartmentBudgetVersion = 10;

// Data word 1 and object 2 the department, data word 2 its id, data word 3 the caller's data.
constexpr Uint32 kMessageTypeFundingPercentageChanged = 0x08dac3e7;
// As above, data word 3 is 0.
constexpr Uint32 kMessageTypeIdealMonthlyFundingChanged = 0x08dac3e8;
// Object 2 the occupant whose own funding changed.
constexpr Uint32 kVYRMessageBudgetForOccupantChanged = 0x6a5fd3fd;

// One row of the city's budget: line items of monthly cost and income, and the occupants whose
// budget items are charged to it, all scaled by the department's funding fraction.
class cVYRDepartmentBudget final : public cIKWSerializableObject
{
public:
    cVYRDepartmentBudget();
    ~cVYRDepartmentBudget() override;
    cVYRDepartmentBudget(const cVYRDepartmentBudget&) = delete;
    cVYRDepartmentBudget& operator=(const cVYRDepartmentBudget&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // At a count of 1 or less destroys the object without Shutdown.
    Uint32 Release() override;

    Uint32 GetID() const;
    void GetName(cIKWString& out) const;
    void SetNameKey(Uint32 group, Uint32 instance);
    Uint32 GetGroupID() const;
    void SetGroupID(Uint32 groupId);
    bool IsFundingLocked() const;
    void SetFundingLocked(bool locked);
    const Float32* GetFundingFraction() const;
    // Clamped to 0 and the maximum, spread over the occupants.
    void SetFundingFraction(const Float32* fraction, Uint32 messageData);
    const Float32* GetMaximumFundingFraction() const;
    void SetMaximumFundingFraction(const Float32* fraction);
    Sint64 GetIdealMonthlyCost() const;
    Sint64 GetMonthlyExpense() const;
    Sint64 GetMonthlyIncome() const;
    cVYRLineItem* CreateLineItem(Uint32 id, bool perOccupant);
    cVYRLineItem* CreateNamedLineItem(Uint32 id, bool perOccupant);
    void RemoveLineItem(Uint32 id);
    cVYRLineItem* GetLineItem(Uint32 id) const;
    // Each with a new reference.
    void GetLineItems(std::vector<cVYRLineItem*>& out) const;
    // False (and logged) when the holder carries no budget item of the purpose whose line item
    // this department has.
    bool AddOccupant(cIKWPropertyHolder* holder, Uint32 purpose);
    void RemoveOccupant(cIKWPropertyHolder* holder, Uint32 purpose);
    // False, changing nothing, for a fraction below 0 or above the maximum or an occupant
    // without the purpose's item: the callers tell their own callers so.
    bool SetOccupantFunding(cIKWPropertyHolder* holder, const Float32* fraction, Uint32 purpose);
    void SetOccupantCost(cIKWPropertyHolder* holder, Uint32 purpose, Sint64 cost);
    Float32 GetOccupantFundingFraction(cIKWPropertyHolder* holder, Uint32 purpose) const;
    Sint64 GetOccupantCost(cIKWPropertyHolder* holder, Uint32 purpose) const;
    bool HasOccupant(cIKWPropertyHolder* holder, Uint32 purpose) const;
    // Once a month, before the costs are booked: follows the occupants' own funding.
    void ReconcileFunding();
    Sint64 GetYearSpending() const;
    void SetYearSpending(Sint64 spending);
    // Each with a new reference, appended.
    void GetOccupantsWithPurpose(Uint32 purpose, std::list<cIKWPropertyHolder*>& out) const;
    bool HasOccupantWithPurpose(Uint32 purpose) const;

    // Releases the line items and the occupants; the budget simulator calls it before it lets
    // the department go.
    bool Shutdown();
    // In a city read from its file: lets go, each logged, of the occupants that the file named
    // but the city does not hold, and takes back those whose entries the file lost (an earlier
    // build saved some as no object at all): each of the city's buildings whose own budget item
    // of a lost purpose names this department and one of its line items is charged to it again,
    // as placing the building charged it, at the department's funding. When any went or came,
    // the costs of the per-occupant line items become those of the occupants held.
    void ForgetGoneOccupants(cIVYROccupantManager* occupants);

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDepartmentBudgetCID; }

    // What the budget simulator keeps in step; the simulator is held without a reference.
    bool IsActive() const { return mbActive; }
    void SetActive(bool active) { mbActive = active; }
    void SetID(Uint32 id) { mID = id; }
    void SetBudgetSimulator(cIVYRBudgetSimulator* simulator) { mpBudgetSimulator = simulator; }
    // The line items tell the department what changed.
    void _NotifyIdealFundingChanged();

private:
    using cOccupant = std::pair<cIKWPropertyHolder*, Uint32>;

    void _NotifyFundingChanged(Uint32 messageData);
    void _SetFundingFraction(Float32 fraction, Uint32 messageData, bool applyToOccupants);
    void _DistributeFunding();
    void _RecomputeLineItem(Uint32 lineItemId);
    bool _FindItem(const cIKWPropertyHolder* holder, Uint32 purpose, sVYRBudgetItem& out) const;
    void _TakeBackLostOccupants(cIVYROccupantManager& occupants);
    void _Post(Uint32 type, Uint32 word3) const;
    void _ReleaseAll();

    bool mbActive = false;
    Uint32 mRefCount = 0;
    Uint32 mID = 0;
    cPXString mName;
    Uint32 mNameKeyInstance = 0;
    Uint32 mNameKeyGroup = 0;
    Uint32 mGroupID = 0;
    Float32 mFundingFraction = 1.0f;
    Float32 mMaximumFundingFraction = 1.0f;
    Sint64 mYearSpending = 0;
    bool mbFundingLocked = false;
    std::map<Uint32, cKWRefPtr<cVYRLineItem>> mLineItems;
    std::set<cOccupant> mOccupants;
    cIVYRBudgetSimulator* mpBudgetSimulator = nullptr;
    bool mbDestroying = false;
    // Read found occupants that the file does not hold; not saved.
    bool mbOccupantsDropped = false;
    // The purposes of the entries that Read found without their occupant; not saved.
    std::set<Uint32> mLostPurposes;
};

// What a department with one line item is called: its id and group, its caption's key and its
// line item's.
struct sVYRDepartmentNames
{
    Uint32 id = 0;
    Uint32 group = 0;
    Uint32 captionGroup = 0;
    Uint32 caption = 0;
    Uint32 line = 0;
    Uint32 lineCaption = 0;
};

// The budget's department of the id, named, held to the funding limit and given its line item;
// null when the budget makes none.
cVYRDepartmentBudget* VYRMakeDepartment(cIVYRBudgetSimulator& budget,
                                        const sVYRDepartmentNames& names,
                                        const Float32* fundingLimit);
