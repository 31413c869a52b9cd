/*
 * Matches the optional props standing in one 8 by 8 cell block to how full its lots are.
 * DevelopBlock surveys the cells into kept props per requester and open slots, turns the average
 * occupancy into a wanted number, splits that by requester weight, then trims surplus props and
 * fills open slots at random. _PlaceBlockProp makes each new prop and stamps it with its
 * requester's index in mRequesters. The next survey reads that stamp to credit the prop, so the
 * positions in mRequesters carry meaning from one visit to the next.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYRPropManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRLotObject.h"
#include "networks/lots/cIVYRNetworkLotManager.h"
#include "networks/lots/cVYRNetworkLot.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRWealthRequester.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/props/VYRPropProperties.h"
#include "simulation/props/cVYRPropDeveloper.h"

#include <cmath>
#include <vector>

namespace
{

// One prop slot of a block: a standing prop kept for its requester, or an open slot.
struct sPropBlockSlot
{
    Sint32 x = 0;
    Sint32 z = 0;
    // Borrowed from the lot configuration or network lot. It is used again in the fill step, so
    // the list has to stay in place until the block is done.
    std::vector<cVYRLotObject>* records = nullptr;
    Uint32 index = 0;
    cKWRefPtr<cIVYROccupant> prop;
};

// Props without the optional flag are not counted, removed or filled by the block step.
bool _PropBlockIsManagedSlot(const cVYRLotObject& record)
{
    return record.type == kVYRLotObjectProp && (record.flags & cVYRLotObject::kOptionalFlag) != 0;
}

} // namespace

void cVYRPropDeveloper::DevelopBlock(Sint32 bx, Sint32 bz)
{
    cIVYRCity* city = VYRGetCity();
    if (!city || !mpPropManager)
        return;
    // Blocks outside the city, as a damaged walker may name, hold nothing.
    const Sint64 blocksX = city->GetCellCountX() / 8;
    const Sint64 blocksZ = city->GetCellCountZ() / 8;
    if (bx < 0 || bz < 0 || bx >= blocksX || bz >= blocksZ)
        return;
    // Both corners are inclusive: block 2 covers cells 16 to 23.
    const Sint32 x0 = 8 * bx;
    const Sint32 z0 = 8 * bz;
    const Sint32 x1 = x0 + 7;
    const Sint32 z1 = z0 + 7;
    const size_t n = mRequesters.size();

    // Weights, an empty requester entry weighing nothing.
    std::vector<Uint32> weights(n, 0);
    Uint64 total = 0;
    for (size_t i = 0; i < n; ++i)
        if (mRequesters[i])
        {
            weights[i] = mRequesters[i]->GetRequestWeight(x0, z0, x1, z1);
            total += weights[i];
        }

    // Survey.
    std::vector<std::vector<sPropBlockSlot>> keptOf(n);
    std::vector<sPropBlockSlot> open;
    Uint32 occupiedLots = 0;
    Float32 occupancySum = 0.0f;
    Uint32 capacity = 0;
    for (Sint32 x = x0; x <= x1; ++x)
        for (Sint32 z = z0; z <= z1; ++z)
        {
            cIVYRLot* lot = mpLotManager ? mpLotManager->GetLot(x, z, true) : nullptr;
            std::vector<cVYRLotObject>* records = nullptr;
            cVYROccupantRefList props;
            if (lot)
            {
                if (lot->GetState() != kVYRLotStateOccupied || lot->GetBuildingTypeId(false) == 0)
                    continue;
                // Counted before the configuration is looked at, so a lot without one still weighs
                // in the average occupancy. Network lots add slots but no occupancy.
                ++occupiedLots;
                Float32 ratio = 0.0f;
                lot->GetOccupancyRatio(ratio);
                occupancySum += ratio;
                cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
                if (!configuration)
                    continue;
                records = &configuration->GetObjects();
                mpPropManager->GetLotProps(props, lot);
            }
            else
            {
                cVYRNetworkLot* networkLot =
                    mpNetworkLots ? mpNetworkLots->GetNetworkLotAt(x, z) : nullptr;
                if (!networkLot)
                    continue;
                records = &networkLot->GetLotObjects();
                mpPropManager->GetCellPropsAt(props, x, z);
            }
            std::vector<bool> isOpen(records->size(), false);
            Sint64 missing = 0;
            // kept can fall below zero, since a prop whose object id matches no record takes one
            // off. With three managed slots, one credited prop, one prop without a requester and
            // one unmatched prop, missing ends at 1 and kept at 0, which gives a room of 1.
            Sint64 kept = 0;
            for (size_t j = 0; j < records->size(); ++j)
                if (_PropBlockIsManagedSlot((*records)[j]))
                {
                    isOpen[j] = true;
                    ++missing;
                }
            for (const cKWRefPtr<cIVYROccupant>& occupant : props)
            {
                cKWRefPtr<cIVYRPropOccupant> prop;
                if (occupant)
                    occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid());
                Uint32 objectId = 0;
                if (!prop || !prop->GetLotObjectId(objectId))
                    continue;
                size_t j = 0;
                while (j < records->size() && (*records)[j].objectId != objectId)
                    ++j;
                if (j == records->size())
                {
                    --kept;
                    continue;
                }
                // Either the record is not a managed slot or an earlier prop has already claimed
                // it.
                if (!isOpen[j])
                    continue;
                isOpen[j] = false;
                --missing;
                Uint32 r = 0;
                // A prop without the stamp fills its slot but is credited to no one, so the slot
                // drops out of the capacity.
                if (!GetPropertyUint32(occupant->GetPropertyHolder(),
                                       kVYRPropWealthRequesterIndexProperty, r))
                    continue;
                // A stored index that names no requester: the slot is filled, for no one.
                if (r >= n || !mRequesters[r])
                    continue;
                cIVYRWealthRequester* requester = mRequesters[r];
                if (requester->ChoosesProps())
                {
                    const Uint32 type = prop->GetPropID();
                    // Offering the standing type as the sole candidate asks whether the requester
                    // still wants it. If not, the prop goes and its slot is open again for the
                    // fill step of this visit.
                    if (requester->ChooseProp({type}, x, z) != type)
                    {
                        mpPropManager->RemoveProp(occupant);
                        isOpen[j] = true;
                        ++missing;
                        continue;
                    }
                }
                keptOf[r].push_back({x, z, records, static_cast<Uint32>(j), occupant});
                ++kept;
            }
            const Sint64 room = kept + missing;
            capacity = static_cast<Uint32>(std::max<Sint64>(0, capacity + room));
            for (size_t j = 0; j < records->size(); ++j)
                if (isOpen[j])
                    open.push_back({x, z, records, static_cast<Uint32>(j), nullptr});
        }
    // Also keeps the average below from dividing by zero.
    if (occupiedLots == 0)
        return;

    // Target and quotas. Without any weight no requester has a share.
    const Float32 average = occupancySum / static_cast<Float32>(occupiedLots);
    // Ratios of 0.5 and 1.0 average 0.75; with a capacity of 10 that is 7.5, so 7 props are
    // wanted.
    const Float32 target = std::floor(average * static_cast<Float32>(capacity));
    const Uint32 wanted = target > 0.0f ? static_cast<Uint32>(target) : 0;
    std::vector<Uint64> quota(n, 0);
    if (total > 0)
    {
        // With 7 wanted and weights 2 and 1, the share is 2 with 1 left over: the quotas start at
        // 4 and 2, and the loop below gives the last one to the second requester, making 4 and 3.
        const Uint64 share = wanted / total;
        Uint64 extra = wanted % total;
        std::vector<Uint32> left = weights;
        for (size_t i = 0; i < n; ++i)
            quota[i] = static_cast<Uint64>(weights[i]) * share;
        size_t index = 0;
        while (extra > 0)
        {
            // The leftover is dealt out in turn, at most weight times to each requester. It is
            // smaller than the sum of the weights, so an entry above zero is always found and the
            // search ends.
            do
                index = (index + 1) % n;
            while (left[index] == 0);
            --left[index];
            ++quota[index];
            --extra;
        }
    }

    // Trim: at most one prop per requester a visit.
    for (size_t i = 0; i < n; ++i)
    {
        std::vector<sPropBlockSlot>& kept = keptOf[i];
        // A surplus of 3 takes three visits to clear. Past this test kept holds at least one prop,
        // as a quota is never below 0.
        if (kept.size() <= quota[i])
            continue;
        const Uint32 k = mRandom.Range(0u, static_cast<Uint32>(kept.size()));
        sPropBlockSlot slot = kept[k];
        kept.erase(kept.begin() + k);
        mpPropManager->RemoveProp(slot.prop);
        slot.prop.Reset();
        // The freed slot can be filled for another requester in this same visit.
        open.push_back(slot);
    }

    // Fill.
    for (size_t i = 0; i < n && !open.empty(); ++i)
    {
        if (!mRequesters[i] || quota[i] <= keptOf[i].size())
            continue;
        Uint64 deficit = quota[i] - keptOf[i].size();
        while (deficit > 0 && !open.empty())
        {
            const Uint32 k = mRandom.Range(0u, static_cast<Uint32>(open.size()));
            const sPropBlockSlot slot = open[k];
            // The slot leaves the list whether or not a prop comes of it. This bounds the loop,
            // and a slot that failed is not offered to later requesters until the next visit.
            open.erase(open.begin() + k);
            if (_PlaceBlockProp(static_cast<Uint32>(i), slot.x, slot.z, *slot.records,
                                slot.index))
                --deficit;
        }
    }
}

// requesterIndex has to name a filled entry, and records has to be the list of the lot at (x, z),
// because the creating calls get only the index of the record.
bool cVYRPropDeveloper::_PlaceBlockProp(Uint32 requesterIndex, Sint32 x, Sint32 z,
                                        std::vector<cVYRLotObject>& records, Uint32 index)
{
    cIVYRWealthRequester* requester = mRequesters[requesterIndex];
    const std::vector<Uint32>& slotIds = records[index].ids;
    if (slotIds.empty())
        return false;
    const Uint32 rid = requester->GetRequesterID();
    const auto belongs = [&](Uint32 propID)
    {
        const sVYRPropRecord* record = mpPropManager->FindPropRecord(propID);
        return record && record->value49a1e05a == rid;
    };
    std::vector<Uint32> candidates;
    for (Uint32 id : slotIds)
    {
        // A slot id is either a prop or an id that resolves to several props. Repeats are kept, so
        // a prop listed twice has twice the chance in the uniform draw.
        if (mpPropManager->IsPropID(id))
        {
            if (belongs(id))
                candidates.push_back(id);
            continue;
        }
        std::vector<Uint32> members;
        mpPropManager->ResolvePropIDs(id, members);
        for (Uint32 member : members)
            if (belongs(member))
                candidates.push_back(member);
    }
    if (candidates.empty())
        return false;
    const Uint32 chosen =
        requester->ChoosesProps()
            ? requester->ChooseProp(candidates, x, z)
            : candidates[mRandom.Uniform(static_cast<Uint32>(candidates.size()))];
    // 0 stands for no choice, and the slot stays empty.
    if (chosen == 0)
        return false;
    cIVYROccupant* created = nullptr;
    // A lot takes precedence: if there is one but no prop comes of it, the network lot is not
    // tried.
    if (cIVYRLot* lot = mpLotManager ? mpLotManager->GetLot(x, z, false) : nullptr)
    {
        if (auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper))
            created = lots->CreateLotConfigurationProp(lot, index, chosen);
    }
    else if (cVYRNetworkLot* networkLot =
                 mpNetworkLots ? mpNetworkLots->GetNetworkLotAt(x, z) : nullptr)
        created = mpNetworkLots->CreateLotObjectProp(networkLot, index, chosen);
    if (!created)
        return false;
    // Without this stamp the next survey would take the slot as filled for no one.
    SetPropertyUint32(created->GetPropertyHolder(), kVYRPropWealthRequesterIndexProperty,
                      requesterIndex);
    return true;
}
