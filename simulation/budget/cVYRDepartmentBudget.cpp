/*
 * Keeps one department's budget: line items with an ideal and an actual cost, and the occupants
 * whose own budget items are charged to those lines. A single funding fraction ties them together.
 * Changing it rescales the plain lines and spreads the money over the occupants, while changing
 * one occupant works back to a new fraction for the whole department. Occupant costs and fractions
 * live on the property holders and are reached through the budget simulator, so line totals are
 * rebuilt from there. After Read, ForgetGoneOccupants drops entries that do not match the city and
 * looks for buildings whose entries were lost.
 */
#include "simulation/budget/cVYRDepartmentBudget.h"

#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/budget/VYRBudgetArithmetic.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/frame/VYRSimulatorRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// A line item and an occupant entry each take at least these many bytes in a save.
constexpr Uint32 kDepartmentLineItemBytes = 4;
constexpr Uint32 kDepartmentOccupantBytes = 8;
// Records older than this version hold the two funding values as percentages; Read turns them into
// fractions.
constexpr Uint16 kDepartmentPercentVersion = 10;

// floor(value + 0.5) as the 32-bit integer the funding works in.
Sint32 DepartmentRound(Float64 value)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. The clamp comes before the
    // cast because converting a value outside the 32-bit range is undefined.
    return static_cast<Sint32>(std::clamp(std::floor(value + 0.5), -2147483648.0, 2147483647.0));
}

// One registered occupant while the funding is spread over them.
struct sDepartmentShare
{
    // Borrowed: the reference held by mOccupants keeps the holder alive while the shares exist.
    cIKWPropertyHolder* holder;
    sVYRBudgetItem item;
    Sint32 cost;
    Sint32 current;
    // The most this occupant may receive, its cost times the department's maximum fraction; done
    // is set when a step would pass this or drop below zero.
    Sint32 upper;
    bool done;
};

} // namespace

cVYRDepartmentBudget::cVYRDepartmentBudget() = default;

cVYRDepartmentBudget::~cVYRDepartmentBudget()
{
    // Has to come first: the line items release this department as they are detached, and without
    // the flag the last of those calls would delete it a second time.
    mbDestroying = true;
    _ReleaseAll();
}

cIKWUnknown* cVYRDepartmentBudget::Create()
{
    return static_cast<cIKWSerializableObject*>(new cVYRDepartmentBudget());
}

// On success the caller owns one new reference. For an unknown id the result is false and out is
// left untouched.
bool cVYRDepartmentBudget::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRDepartmentBudgetCID || iid == kVYRDepartmentBudgetIID)
        *out = this;
    else if (iid == kKWUnknownIID || iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRDepartmentBudget::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRDepartmentBudget::Release()
{
    // The line items let go of their references while the department is destroyed.
    if (mbDestroying)
        return mRefCount > 0 ? --mRefCount : 0;
    if (mRefCount > 1)
        return --mRefCount;
    // The count still reads 1 here, and the destructor's flag makes any later release a mere
    // countdown.
    delete this;
    return 0;
}

void cVYRDepartmentBudget::_ReleaseAll()
{
    // The containers are emptied by swapping before anything is released, so a call that comes
    // back into the department meanwhile finds no half-released entries.
    std::map<Uint32, cKWRefPtr<cVYRLineItem>> items;
    items.swap(mLineItems);
    for (auto& [id, item] : items)
        if (item->IsActive())
        {
            item->SetActive(false);
            item->SetDepartment(nullptr);
        }
    items.clear();
    std::set<cOccupant> occupants;
    occupants.swap(mOccupants);
    for (const cOccupant& occupant : occupants)
        occupant.first->Release();
}

// Line items refer back to their department, so each keeps the other alive until they are detached
// here. The caller needs a reference of its own across this call, as the items may give up the
// others.
bool cVYRDepartmentBudget::Shutdown()
{
    mbActive = false;
    _ReleaseAll();
    return true;
}

// Works in three steps: drop the pairs whose holder is no occupant of the city, search for
// buildings under the purposes Read could not resolve, and rebuild the per-occupant lines if
// either step or Read changed the set. With a null manager no pair passes the test, so all of them
// are dropped.
void cVYRDepartmentBudget::ForgetGoneOccupants(cIVYROccupantManager* occupants)
{
    for (auto it = mOccupants.begin(); it != mOccupants.end();)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        if (occupants && it->first->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) &&
            occupant && occupants->ContainsOccupant(occupant, false, nullptr, nullptr))
        {
            ++it;
            continue;
        }
        KWLogWarning("Warning: cVYRDepartmentBudget::ForgetGoneOccupants : An occupant (%08x) of "
                     "department %08x is not in the city; its item of purpose %08x is dropped\n",
                     occupant ? occupant->GetOccupantType() : 0, mID, it->second);
        it->first->Release();
        it = mOccupants.erase(it);
        mbOccupantsDropped = true;
    }
    if (occupants && !mLostPurposes.empty())
        _TakeBackLostOccupants(*occupants);
    // Cleared even when no search was possible, so the purposes noted by one Read are not looked
    // for again later.
    mLostPurposes.clear();
    if (!mbOccupantsDropped)
        return;
    mbOccupantsDropped = false;
    // Each occupant left brings its own cost to its line item, as when it was added.
    std::map<Uint32, Sint64> ideal;
    // Every per-occupant line starts at 0, so one that lost all its occupants ends at 0 instead of
    // keeping its old cost. If occupants costing 100 and 250 shared a line and the second is gone,
    // the line goes from 350 to 100.
    for (const auto& [id, item] : mLineItems)
        if (item->IsPerOccupant())
            ideal[id] = 0;
    for (const cOccupant& occupant : mOccupants)
    {
        sVYRBudgetItem item;
        if (_FindItem(occupant.first, occupant.second, item) && ideal.count(item.lineItemId))
            ideal[item.lineItemId] = VYRBudgetAdd(ideal[item.lineItemId], item.cost);
    }
    for (const auto& [id, cost] : ideal)
        if (mLineItems[id]->GetIdealCost() != cost)
            mLineItems[id]->SetIdealCost(cost);
    // Runs after the ideal costs are set and derives the actual costs from the items' own
    // fractions, which are not changed by the loss of other occupants.
    for (const auto& [id, cost] : ideal)
        _RecomputeLineItem(id);
}

// Only purposes are known, not how many entries were lost or whose they were. So each building is
// taken that carries an unregistered item of this department with such a purpose and a line item
// that exists here.
void cVYRDepartmentBudget::_TakeBackLostOccupants(cIVYROccupantManager& occupants)
{
    cVYROccupantRefList buildings;
    occupants.GetOccupantsInBoxOfType(buildings, nullptr, nullptr, kVYROccupantTypeBuilding,
                                      std::numeric_limits<Uint32>::max());
    std::vector<sVYRBudgetItem> items;
    for (const cKWRefPtr<cIVYROccupant>& building : buildings)
    {
        cIKWPropertyHolder* holder = building ? building->GetPropertyHolder() : nullptr;
        if (!holder || !mpBudgetSimulator ||
            !mpBudgetSimulator->GetOccupantBudgetItems(holder, items))
            continue;
        for (const sVYRBudgetItem& item : items)
        {
            if (item.departmentId != mID || !mLostPurposes.count(item.purposeId) ||
                HasOccupant(holder, item.purposeId))
                continue;
            // An item that names no line item is charged to the building's own, which the
            // simulator that placed it named by its building key and wrote into the item; the
            // file lost that with the entry.
            Uint32 line = item.lineItemId;
            cKWRefPtr<cIVYRBuildingOccupant> asBuilding;
            if (line == 0 &&
                building->QueryInterface(kVYRBuildingOccupantIID, asBuilding.AsPPVoid()) &&
                asBuilding)
                line = asBuilding->GetBuildingKey();
            if (!GetLineItem(line))
                continue;
            // The line is written into the item before the caller rebuilds the totals, since that
            // rebuild sorts costs by the item's line item id and would pass over an id of 0.
            if (line != item.lineItemId)
                mpBudgetSimulator->SetOccupantBudgetLineItem(holder, item.index, line);
            // mOccupants owns one reference for each pair. HasOccupant was checked above, so the
            // insert cannot meet a duplicate and leave this reference over.
            holder->AddRef();
            mOccupants.insert({holder, item.purposeId});
            const Float32 fraction = mFundingFraction;
            mpBudgetSimulator->SetOccupantBudgetPercent(holder, item.index, &fraction);
            // The flag also stands for additions: it makes ForgetGoneOccupants count the new costs
            // into the lines, which is why no cost is added here.
            mbOccupantsDropped = true;
            KWLogWarning("Warning: cVYRDepartmentBudget::ForgetGoneOccupants : A building (%08x) "
                         "that the file lost is charged to department %08x again for its item "
                         "of purpose %08x\n",
                         building->GetOccupantType(), mID, item.purposeId);
        }
    }
}

// ---- Plain fields

Uint32 cVYRDepartmentBudget::GetID() const
{
    return mID;
}

void cVYRDepartmentBudget::GetName(cIKWString& out) const
{
    out.FromChar(mName.ToChar());
}

void cVYRDepartmentBudget::SetNameKey(Uint32 group, Uint32 instance)
{
    // The key is kept beside the text because it is saved too, and Read uses it to look the name
    // up afresh.
    mNameKeyGroup = group;
    mNameKeyInstance = instance;
    mName = cVYRLocalizedString(group, instance, false);
}

Uint32 cVYRDepartmentBudget::GetGroupID() const
{
    return mGroupID;
}

void cVYRDepartmentBudget::SetGroupID(Uint32 groupId)
{
    mGroupID = groupId;
}

bool cVYRDepartmentBudget::IsFundingLocked() const
{
    return mbFundingLocked;
}

void cVYRDepartmentBudget::SetFundingLocked(bool locked)
{
    mbFundingLocked = locked;
}

const Float32* cVYRDepartmentBudget::GetFundingFraction() const
{
    // Points at the member itself, so the value seen through it changes with the department and
    // the pointer must not outlive it.
    return &mFundingFraction;
}

void cVYRDepartmentBudget::SetFundingFraction(const Float32* fraction, Uint32 messageData)
{
    if (fraction)
        _SetFundingFraction(*fraction, messageData, true);
}

const Float32* cVYRDepartmentBudget::GetMaximumFundingFraction() const
{
    return &mMaximumFundingFraction;
}

// Null keeps the present maximum. The current fraction is not clamped here; the new maximum counts
// from the next funding change on.
void cVYRDepartmentBudget::SetMaximumFundingFraction(const Float32* fraction)
{
    if (fraction)
        mMaximumFundingFraction = *fraction;
}

Sint64 cVYRDepartmentBudget::GetIdealMonthlyCost() const
{
    Sint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum = VYRBudgetAdd(sum, item->GetIdealCost());
    return sum;
}

Sint64 cVYRDepartmentBudget::GetMonthlyExpense() const
{
    Sint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum = VYRBudgetAdd(sum, item->GetActualCost());
    return sum;
}

Sint64 cVYRDepartmentBudget::GetMonthlyIncome() const
{
    Sint64 sum = 0;
    for (const auto& [id, item] : mLineItems)
        sum = VYRBudgetAdd(sum, item->GetIncome());
    return sum;
}

Sint64 cVYRDepartmentBudget::GetYearSpending() const
{
    return mYearSpending;
}

void cVYRDepartmentBudget::SetYearSpending(Sint64 spending)
{
    mYearSpending = spending;
}

// ---- Line items

cVYRLineItem* cVYRDepartmentBudget::CreateLineItem(Uint32 id, bool perOccupant)
{
    // An item of the same id goes as RemoveLineItem lets it go, so that it does not keep this
    // department alive.
    RemoveLineItem(id);
    // The map keeps the reference and the caller gets a plain pointer, valid until the line is
    // removed or replaced.
    cKWRefPtr<cVYRLineItem> item(new cVYRLineItem());
    item->SetActive(true);
    item->SetID(id);
    item->SetDepartment(this);
    item->SetPerOccupant(perOccupant);
    mLineItems[id] = item;
    return item.get();
}

cVYRLineItem* cVYRDepartmentBudget::CreateNamedLineItem(Uint32 id, bool perOccupant)
{
    cVYRLineItem* item = CreateLineItem(id, perOccupant);
    item->SetNameKey(0, id);
    return item;
}

void cVYRDepartmentBudget::RemoveLineItem(Uint32 id)
{
    const auto it = mLineItems.find(id);
    if (it == mLineItems.end())
        return;
    // This reference keeps the item alive after the map entry is erased, so that it can still be
    // detached below.
    cKWRefPtr<cVYRLineItem> item = it->second;
    mLineItems.erase(it);
    if (item->IsActive())
    {
        item->SetActive(false);
        item->SetDepartment(nullptr);
    }
}

cVYRLineItem* cVYRDepartmentBudget::GetLineItem(Uint32 id) const
{
    const auto it = mLineItems.find(id);
    return it == mLineItems.end() ? nullptr : it->second.get();
}

// Each pointer comes with a reference the caller must release, unlike the single one from
// GetLineItem. The vector is cleared first.
void cVYRDepartmentBudget::GetLineItems(std::vector<cVYRLineItem*>& out) const
{
    out.clear();
    for (const auto& [id, item] : mLineItems)
    {
        item->AddRef();
        out.push_back(item.get());
    }
}

// ---- Notifications

void cVYRDepartmentBudget::_Post(Uint32 type, Uint32 word3) const
{
    cKWRefPtr<cIKWMessageServer> server;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (!GetMessageServer(server) || !message)
        return;
    // The message takes a pointer that is not const, so the cast lets const methods announce the
    // department; nothing is changed through it here.
    auto* self = const_cast<cVYRDepartmentBudget*>(this);
    message->SetDataPointer(1, self);
    message->SetObject2(static_cast<cIKWSerializableObject*>(self));
    message->SetData2(mID);
    message->SetData3(word3);
    server->MessagePost(message.get(), false);
}

void cVYRDepartmentBudget::_NotifyFundingChanged(Uint32 messageData)
{
    // The simulator is called directly before the message goes out, so its own update does not
    // depend on the message server being there.
    if (mpBudgetSimulator)
        mpBudgetSimulator->OnDepartmentFundingChanged(this);
    _Post(kMessageTypeFundingPercentageChanged, messageData);
}

void cVYRDepartmentBudget::_NotifyIdealFundingChanged()
{
    if (mpBudgetSimulator)
        mpBudgetSimulator->OnDepartmentIdealFundingChanged(this);
    _Post(kMessageTypeIdealMonthlyFundingChanged, 0);
}

// ---- Funding

void cVYRDepartmentBudget::_SetFundingFraction(Float32 fraction, Uint32 messageData,
                                               bool applyToOccupants)
{
    // Clamps to the range from 0 to the maximum. A NaN passes through both comparisons unchanged,
    // and the test below stops it.
    fraction = std::min(std::max(fraction, 0.0f), mMaximumFundingFraction);
    // A fraction that is no number compares unequal to everything and would stay for good.
    if (std::isnan(fraction) || mbFundingLocked || fraction == mFundingFraction)
        return;
    mFundingFraction = fraction;
    // Only lines without occupants follow the fraction directly, and those in funding mode 1 keep
    // their amount. An ideal cost of 333 at 0.5 gives 166.5, which is rounded to 167.
    for (const auto& [id, item] : mLineItems)
        if (!item->IsPerOccupant() && item->GetFundingMode() != 1)
            item->SetActualCost(std::max<Sint64>(
                0, VYRBudgetTruncate(
                       std::floor(static_cast<Float64>(item->GetIdealCost()) * fraction + 0.5))));
    // Skipped when the change came from a single occupant: spreading the money again would
    // overwrite the fraction just given to it and alter all the others.
    if (applyToOccupants)
        _DistributeFunding();
    _NotifyFundingChanged(messageData);
}

// A true result also proves that mpBudgetSimulator is set, which is why callers use it without
// another test afterwards.
bool cVYRDepartmentBudget::_FindItem(const cIKWPropertyHolder* holder, Uint32 purpose,
                                     sVYRBudgetItem& out) const
{
    return mpBudgetSimulator && mpBudgetSimulator->FindOccupantBudgetItem(holder, purpose, out);
}

// Spreads the department's money so that the occupants' whole amounts add up to the rounded total.
// Three occupants costing 10 each, raised from 0 to a fraction of 0.25, share 8: each wants 2.67,
// rounded up to 3, and the last gets only what is left, giving 3, 3 and 2.
void cVYRDepartmentBudget::_DistributeFunding()
{
    if (mOccupants.empty())
        return;
    std::vector<sDepartmentShare> shares;
    Sint64 total = 0;
    Sint64 sum = 0;
    for (const cOccupant& occupant : mOccupants)
    {
        sDepartmentShare share{occupant.first, {}, 0, 0, 0, false};
        if (!_FindItem(occupant.first, occupant.second, share.item))
            continue;
        share.cost = static_cast<Sint32>(static_cast<Uint32>(static_cast<Uint64>(share.item.cost)));
        share.current = DepartmentRound(static_cast<Float64>(share.cost) * share.item.fraction);
        share.upper = DepartmentRound(static_cast<Float64>(share.cost) * mMaximumFundingFraction);
        total += share.cost;
        sum += share.current;
        shares.push_back(share);
    }
    // The amount still to hand out, negative for a cut. Working from the current amounts keeps
    // earlier differences between occupants as far as the bounds allow.
    Sint64 diff =
        VYRBudgetTruncate(std::floor(static_cast<Float64>(total) * mFundingFraction + 0.5)) - sum;
    Float32 perUnit = total != 0 ? static_cast<Float32>(diff) / static_cast<Float32>(total) : 0.0f;
    bool open = true;
    while (diff != 0 && open)
    {
        open = false;
        // A pass in which no record moves would be repeated for ever.
        bool moved = false;
        for (sDepartmentShare& share : shares)
        {
            if (share.done)
                continue;
            const Float32 want = static_cast<Float32>(share.cost) * perUnit;
            Sint64 step = 0;
            if (diff < 0)
            {
                // Rounding away from zero makes a step of at least one unit for any share with a
                // cost, so small remainders are used up; the limit at diff keeps the last step
                // from overshooting.
                step = std::max<Sint64>(static_cast<Sint64>(std::floor(want)), diff);
                if (share.current + step < 0)
                {
                    step = -share.current;
                    share.done = true;
                    total -= share.cost;
                }
            }
            else
            {
                step = std::min<Sint64>(static_cast<Sint64>(std::ceil(want)), diff);
                if (share.current + step > share.upper)
                {
                    // A share that meets its bound leaves the pool, and its cost leaves total, so
                    // the rest falls on the others. With costs of 100 each, amounts of 110 and 50,
                    // a maximum of 1.2 and a fraction of 1.0, 40 is to be added: the first stops
                    // at 120, the second gets 20 and, in the next pass, the last 10.
                    step = share.upper - share.current;
                    share.done = true;
                    total -= share.cost;
                }
            }
            open = open || !share.done;
            moved = moved || step != 0 || share.done;
            share.current = static_cast<Sint32>(share.current + step);
            diff -= step;
            if (diff == 0)
                break;
        }
        // Ends the loop with some money left undistributed when no share can take it.
        if (!moved)
            break;
        perUnit = total != 0 ? static_cast<Float32>(diff) / static_cast<Float32>(total) : 0.0f;
    }
    // The per-occupant lines are cleared first because the loop below adds up the shares on top of
    // what the line holds.
    for (const auto& [id, item] : mLineItems)
        if (item->IsPerOccupant())
            item->SetActualCost(0);
    for (const sDepartmentShare& share : shares)
    {
        // An occupant that costs nothing takes the department's fraction rather than 0 / 0.
        const Float32 fraction =
            share.cost != 0 ? static_cast<Float32>(share.current) / static_cast<Float32>(share.cost)
                            : mFundingFraction;
        mpBudgetSimulator->SetOccupantBudgetPercent(share.holder, share.item.index, &fraction);
        if (cVYRLineItem* item = GetLineItem(share.item.lineItemId))
            item->SetActualCost(std::max<Sint64>(0, item->GetActualCost() + share.current));
    }
}

// Rebuilds the actual costs from the occupants' items and, if they no longer agree with the
// funding fraction, takes the fraction from the costs. Plain lines and those not in mode 0 keep
// their costs but count in both sums.
void cVYRDepartmentBudget::ReconcileFunding()
{
    Sint64 plain = 0;
    std::map<Uint32, Sint64> accumulators;
    for (const auto& [id, item] : mLineItems)
        if (!item->IsPerOccupant())
            ++plain;
        else if (item->GetFundingMode() == 0)
            accumulators[id] = 0;
    std::vector<sVYRBudgetItem> items;
    for (const cOccupant& occupant : mOccupants)
    {
        if (!mpBudgetSimulator || !mpBudgetSimulator->GetOccupantBudgetItems(occupant.first, items))
            continue;
        for (const sVYRBudgetItem& item : items)
        {
            const auto it = accumulators.find(item.lineItemId);
            if (item.departmentId != mID || it == accumulators.end())
                continue;
            // Summed in hundredths so that the fractions of a unit are not lost for each occupant:
            // three items of 33 at 0.5 give 4950 and thus 49, where cutting each to 16 would give
            // 48.
            it->second = VYRBudgetTruncate(static_cast<Float64>(it->second) +
                                           static_cast<Float64>(item.cost) * item.fraction * 100.0);
            ++plain;
        }
    }
    for (const auto& [id, accumulator] : accumulators)
        mLineItems[id]->SetActualCost(std::max<Sint64>(0, accumulator / 100));
    const Sint64 actual = GetMonthlyExpense();
    const Sint64 ideal = GetIdealMonthlyCost();
    // Without an ideal cost there is no ratio to derive, so the fraction stays as it is.
    if (ideal <= 0)
        return;
    Float32 percent = static_cast<Float32>(actual) * 100.0f / static_cast<Float32>(ideal);
    const Float32 own = mFundingFraction * 100.0f;
    // Both tests must fail before the fraction moves: half a percentage point, and an amount that
    // grows with the number of entries, as each may be off by rounding. With an ideal of 1000, a
    // fraction of 1.0, an actual cost of 800 and 3 entries, the gap of 200 exceeds 5 and the
    // fraction becomes 0.8.
    if (std::fabs(percent - own) > 0.5f &&
        std::fabs(static_cast<Float32>(actual) - mFundingFraction * static_cast<Float32>(ideal)) >
            static_cast<Float32>(plain + 2))
    {
        percent = std::min(std::max(percent, 0.0f), mMaximumFundingFraction * 100.0f);
        _SetFundingFraction(percent * 0.01f, 0, true);
    }
}

// ---- Occupants

bool cVYRDepartmentBudget::AddOccupant(cIKWPropertyHolder* holder, Uint32 purpose)
{
    sVYRBudgetItem item;
    cVYRLineItem* line = nullptr;
    if (holder && _FindItem(holder, purpose, item))
        line = GetLineItem(item.lineItemId);
    if (!line)
    {
        KWLogError("Error: cVYRDepartmentBudget::AddOccupant : No budget item of the purpose "
                   "for this department (%08x)\n",
                   purpose);
        return false;
    }
    // A pair added twice would be charged and referenced twice.
    if (!mOccupants.insert({holder, purpose}).second)
        return true;
    holder->AddRef();
    // The full cost goes to the ideal and the funded part to the actual cost: an item of 150 at a
    // fraction of 0.5 adds 150 and 75.
    line->AddIdealCost(item.cost);
    line->SetActualCost(std::max<Sint64>(
        0, VYRBudgetAdd(line->GetActualCost(),
                        VYRBudgetTruncate(static_cast<Float64>(item.cost) * mFundingFraction))));
    // A new occupant starts at the department's fraction, which keeps its item in agreement with
    // the amount just added to the line.
    const Float32 fraction = mFundingFraction;
    mpBudgetSimulator->SetOccupantBudgetPercent(holder, item.index, &fraction);
    mpBudgetSimulator->OnDepartmentFundingChanged(this);
    return true;
}

void cVYRDepartmentBudget::RemoveOccupant(cIKWPropertyHolder* holder, Uint32 purpose)
{
    const auto it = mOccupants.find({holder, purpose});
    if (it == mOccupants.end())
        return;
    // Must run while the pair is still registered, since SetOccupantCost ignores unknown pairs; it
    // takes the cost out of the line and adjusts the fraction.
    SetOccupantCost(holder, purpose, 0);
    mOccupants.erase(it);
    // The department's reference may be the last one, so the holder is not touched after this.
    holder->Release();
    // With nobody left and no cost, an old cut would otherwise apply to the next occupant that is
    // added. A locked department or a maximum below 1 still limits this.
    if (mOccupants.empty() && GetIdealMonthlyCost() == 0)
    {
        const Float32 full = 1.0f;
        SetFundingFraction(&full, 0);
    }
}

bool cVYRDepartmentBudget::SetOccupantFunding(cIKWPropertyHolder* holder, const Float32* fraction,
                                              Uint32 purpose)
{
    sVYRBudgetItem item;
    // Written as a negated comparison so that a NaN is refused along with negative values.
    if (!fraction || !(*fraction >= 0.0f) || *fraction > mMaximumFundingFraction ||
        !HasOccupant(holder, purpose) || !_FindItem(holder, purpose, item))
        return false;
    const Float32 f = *fraction;
    // The change is measured in hundredths and turned into a new average. With an ideal of 1000 at
    // 1.0, cutting an occupant of cost 200 to 0.5 gives -10000, and (100000 - 10000) / 1000 * 0.01
    // makes the department's fraction 0.9.
    const Sint32 diff = DepartmentRound(static_cast<Float64>(item.cost) * f * 100.0) -
                        DepartmentRound(static_cast<Float64>(item.cost) * item.fraction * 100.0);
    Float32 next = mFundingFraction;
    if (diff != 0)
    {
        const Sint64 ideal = GetIdealMonthlyCost();
        next = ideal != 0
                   ? static_cast<Float32>(
                         (DepartmentRound(static_cast<Float64>(ideal) * mFundingFraction * 100.0) +
                          static_cast<Float64>(diff)) /
                         static_cast<Float64>(ideal) * 0.01)
                   : f;
        cKWRefPtr<cIVYROccupant> occupant;
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageBudgetForOccupantChanged);
        cKWRefPtr<cIKWMessageServer> server;
        if (holder->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()) && occupant && message &&
            GetMessageServer(server))
        {
            message->SetObject2(occupant.get());
            server->MessagePost(message.get(), false);
        }
    }
    mpBudgetSimulator->SetOccupantBudgetPercent(holder, item.index, &f);
    // Follows the write above because the line's total is read back from the items.
    _RecomputeLineItem(item.lineItemId);
    if (next != mFundingFraction)
        _SetFundingFraction(next, 0, false);
    return true;
}

void cVYRDepartmentBudget::SetOccupantCost(cIKWPropertyHolder* holder, Uint32 purpose, Sint64 cost)
{
    sVYRBudgetItem item;
    if (!HasOccupant(holder, purpose) || !_FindItem(holder, purpose, item))
        return;
    mpBudgetSimulator->SetOccupantBudgetCost(holder, item.index, cost);
    // The item is the copy fetched before the write, so its cost is still the old one here.
    const Sint64 diff = VYRBudgetSubtract(cost, item.cost);
    const Sint32 x = DepartmentRound(static_cast<Float64>(diff) * item.fraction * 100.0);
    // Read before the line is changed below; otherwise the difference would be counted twice in
    // the new total.
    const Sint64 ideal = GetIdealMonthlyCost();
    const Sint32 y = DepartmentRound(static_cast<Float64>(ideal) * mFundingFraction * 100.0);
    const Sint64 after = VYRBudgetAdd(ideal, diff);
    // The new average: with an ideal of 1000 at 0.8, raising an occupant funded at 0.5 from 200 to
    // 400 gives (10000 + 80000) / 1200 * 0.01, or 0.75. When no cost is left, the fraction returns
    // to full.
    const Float32 next = after != 0 ? static_cast<Float32>((static_cast<Float64>(x) + y) /
                                                           static_cast<Float64>(after) * 0.01)
                                    : 1.0f;
    if (cVYRLineItem* line = GetLineItem(item.lineItemId))
    {
        line->AddIdealCost(diff);
        line->SetActualCost(std::max<Sint64>(0, line->GetActualCost() + x / 100));
    }
    _NotifyIdealFundingChanged();
    _SetFundingFraction(next, 0, false);
}

// Takes the actual cost of one per-occupant line from the items charged to it, again in hundredths
// until the end. Plain lines, lines in another funding mode and unknown ids are left alone.
void cVYRDepartmentBudget::_RecomputeLineItem(Uint32 lineItemId)
{
    cVYRLineItem* line = GetLineItem(lineItemId);
    if (!line || !line->IsPerOccupant() || line->GetFundingMode() != 0)
        return;
    Sint64 sum = 0;
    std::vector<sVYRBudgetItem> items;
    for (const cOccupant& occupant : mOccupants)
    {
        if (!mpBudgetSimulator->GetOccupantBudgetItems(occupant.first, items))
            continue;
        for (const sVYRBudgetItem& item : items)
            if (item.departmentId == mID && item.lineItemId == lineItemId)
                sum = VYRBudgetTruncate(static_cast<Float64>(sum) +
                                        static_cast<Float64>(item.cost) * item.fraction * 100.0);
    }
    line->SetActualCost(std::max<Sint64>(0, sum / 100));
}

// Returns 0 for an occupant that is not registered as well as for one whose funding is cut to
// nothing; HasOccupant tells the two apart.
Float32 cVYRDepartmentBudget::GetOccupantFundingFraction(cIKWPropertyHolder* holder,
                                                         Uint32 purpose) const
{
    sVYRBudgetItem item;
    return HasOccupant(holder, purpose) && _FindItem(holder, purpose, item) ? item.fraction : 0.0f;
}

Sint64 cVYRDepartmentBudget::GetOccupantCost(cIKWPropertyHolder* holder, Uint32 purpose) const
{
    sVYRBudgetItem item;
    return HasOccupant(holder, purpose) && _FindItem(holder, purpose, item) ? item.cost : 0;
}

bool cVYRDepartmentBudget::HasOccupant(cIKWPropertyHolder* holder, Uint32 purpose) const
{
    return mOccupants.count({holder, purpose}) > 0;
}

// Appends without clearing the list, and adds a reference to each holder that the caller must
// release. The same holder can be registered under other purposes too, but appears here once.
void cVYRDepartmentBudget::GetOccupantsWithPurpose(Uint32 purpose,
                                                   std::list<cIKWPropertyHolder*>& out) const
{
    for (const cOccupant& occupant : mOccupants)
        if (occupant.second == purpose)
        {
            occupant.first->AddRef();
            out.push_back(occupant.first);
        }
}

bool cVYRDepartmentBudget::HasOccupantWithPurpose(Uint32 purpose) const
{
    return std::any_of(mOccupants.begin(), mOccupants.end(),
                       [purpose](const cOccupant& occupant) { return occupant.second == purpose; });
}

// ---- Records

bool cVYRDepartmentBudget::Write(cIKWWriteStream& stream)
{
    if (stream.IsFailed())
        return false;
    // Read takes the fields in exactly this order, so a new field needs a higher version and a
    // matching step there.
    stream.WriteUint16(kVYRDepartmentBudgetVersion);
    VYRWriteBool(stream, mbActive);
    stream.WriteUint32(mID);
    stream.WriteString(mName);
    stream.WriteUint32(mGroupID);
    stream.WriteFloat32(mFundingFraction);
    stream.WriteFloat32(mMaximumFundingFraction);
    stream.WriteSint64(mYearSpending);
    VYRWriteBool(stream, mbFundingLocked);
    stream.WriteUint32(static_cast<Uint32>(mLineItems.size()));
    for (const auto& [id, item] : mLineItems)
        VYRWriteObjectRef(stream, static_cast<cIKWSerializableObject*>(item.get()));
    stream.WriteUint32(static_cast<Uint32>(mOccupants.size()));
    for (const cOccupant& occupant : mOccupants)
    {
        VYRWriteObjectRef(stream, occupant.first);
        stream.WriteUint32(occupant.second);
    }
    stream.WriteUint32(mNameKeyInstance);
    stream.WriteUint32(mNameKeyGroup);
    return !stream.IsFailed();
}

bool cVYRDepartmentBudget::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (stream.IsFailed() || !stream.ReadUint16(&version) || version > kVYRDepartmentBudgetVersion)
        return false;
    // Whatever the department held is let go before the record is read, so old lines and occupants
    // do not mix with the loaded ones.
    _ReleaseAll();
    VYRReadBool(stream, mbActive);
    stream.ReadUint32(&mID);
    stream.ReadString(mName);
    stream.ReadUint32(&mGroupID);
    stream.ReadFloat32(&mFundingFraction);
    stream.ReadFloat32(&mMaximumFundingFraction);
    if (version < kDepartmentPercentVersion)
    {
        // An old record with 80 becomes 0.8, the scale all the funding code works in.
        mFundingFraction *= 0.01f;
        mMaximumFundingFraction *= 0.01f;
    }
    stream.ReadSint64(&mYearSpending);
    VYRReadBool(stream, mbFundingLocked);
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kDepartmentLineItemBytes, "cVYRDepartmentBudget::Read"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        void* raw = nullptr;
        // Read at once: the item is kept under its own id.
        if (!VYRReadObjectRef(stream, kVYRLineItemCID, &raw, true))
            return false;
        if (!raw)
            continue;
        cKWRefPtr<cVYRLineItem> item;
        item.Attach(static_cast<cVYRLineItem*>(raw));
        mLineItems[item->GetID()] = item;
    }
    if (!VYRReadRecordCount(stream, count, kDepartmentOccupantBytes, "cVYRDepartmentBudget::Read"))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        void* raw = nullptr;
        Uint32 purpose = 0;
        // The purpose is read even when the reference turns out empty, which keeps the stream in
        // place for the next entry.
        if (!VYRReadObjectRef(stream, kKWPropertyHolderIID, &raw, false) ||
            !stream.ReadUint32(&purpose))
            return false;
        auto* holder = static_cast<cIKWPropertyHolder*>(raw);
        if (!holder)
        {
            KWLogWarning("Warning: cVYRDepartmentBudget::Read : An occupant of department %08x "
                         "is not in the file; its item of purpose %08x is looked for among the "
                         "city's buildings\n",
                         mID, purpose);
            // The pair cannot be kept without its holder, but the purpose can. The flag makes
            // ForgetGoneOccupants rebuild the line costs, which still include this occupant, even
            // if no building is found for it.
            mbOccupantsDropped = true;
            mLostPurposes.insert(purpose);
            continue;
        }
        // The set holds the one reference the read gave.
        if (!mOccupants.insert({holder, purpose}).second)
            holder->Release();
    }
    stream.ReadUint32(&mNameKeyInstance);
    stream.ReadUint32(&mNameKeyGroup);
    // A complete key replaces the saved text with the string looked up now; a name without one
    // keeps the text from the file.
    if (mNameKeyInstance != 0 && mNameKeyGroup != 0)
        mName = cVYRLocalizedString(mNameKeyGroup, mNameKeyInstance, false);
    return !stream.IsFailed();
}

// Sets up a department with one plain line item. If the department exists already, its line of
// that id is replaced by a new one and the costs on the old one go with it; a null limit leaves
// the maximum fraction as it was.
cVYRDepartmentBudget* VYRMakeDepartment(cIVYRBudgetSimulator& budget,
                                        const sVYRDepartmentNames& names,
                                        const Float32* fundingLimit)
{
    cVYRDepartmentBudget* department = budget.GetOrCreateDepartmentBudget(names.id, names.group);
    if (!department)
        return nullptr;
    department->SetNameKey(names.captionGroup, names.caption);
    department->SetMaximumFundingFraction(fundingLimit);
    if (cVYRLineItem* line = department->CreateLineItem(names.line, false))
        line->SetNameKey(names.captionGroup, names.lineCaption);
    return department;
}
