/*
 * Ages the water system in two ways: as a share of pipes in distress, some of which burst, and as
 * a wear figure stored on a source building. UpdatePipeWear turns the funding fraction into a
 * target count of distressed pipes, moves flags and counter toward it in random order, then bursts
 * some of the flagged pipes. _AgeSource handles one source per call and, past a wear limit,
 * changes the condition of the lot under it. Funding feeds both through separate curves.
 */
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/plumbing/VYRPlumbingValues.h"
#include "simulation/plumbing/cVYRPlumbingSimulator.h"

#include <cstdlib>
#include <utility>

namespace
{

constexpr Uint8 kPlumbingWornCondition = 2;
constexpr Uint8 kPlumbingEndOfLifeCondition = 4;

} // namespace

void cVYRPlumbingSimulator::UpdatePipeWear(Float32 funding)
{
    // The curve is read in percent, so funding 1.0 looks up 100. Its value is subtracted: a
    // positive one heals the network, a negative one adds distress.
    mDistressFraction -= mDistressByFunding.Evaluate(funding * 100.0f);
    // NaN from a damaged curve counts as no distress.
    if (mDistressFraction > 1.0f)
        mDistressFraction = 1.0f;
    else if (!(mDistressFraction >= 0.0f) || mPipeCount == 0)
        mDistressFraction = 0.0f;
    const Uint32 target =
        VYRPowerTruncateUnsigned(static_cast<Float64>(mPipeCount) * mDistressFraction);
    // With 200 pipes and a fraction of 0.25 the target is 50; a burst factor of 0.125 then gives 2
    // * 50 * 0.125 = 12.5, cut to a bound of 12. A bound of 0 skips the draw.
    const Sint32 bound =
        VYRPowerTruncate(2.0 * static_cast<Float64>(target) * static_cast<Float64>(mBurstFactor));
    Sint32 bursts = bound > 0 ? mRandom.RangeBell(0, bound) : 0;
    if (target == mDistressedPipes && bursts == 0)
        return;
    std::vector<cIVYRNetworkOccupant*> order;
    order.reserve(mPipes.size());
    for (const auto& pipe : mPipes)
        order.push_back(pipe);
    // Shuffles the copy in place, so that neither distress nor bursts follow the order in which
    // the pipes are stored.
    for (size_t i = 1; i < order.size(); ++i)
        std::swap(order[i], order[static_cast<size_t>(std::rand()) % (i + 1)]);
    for (cIVYRNetworkOccupant* pipe : order)
    {
        if (mDistressedPipes == target)
            break;
        const bool distressed = pipe->HasAllFlags(kPipeDistressed);
        if (mDistressedPipes < target && !distressed)
        {
            pipe->SetFlags(kPipeDistressed);
            ++mDistressedPipes;
        }
        else if (mDistressedPipes > target && distressed)
        {
            pipe->ClearFlags(kPipeDistressed);
            --mDistressedPipes;
        }
    }
    auto* layer = VYRGetCachedCitySubsystemAs<cIVYRDisasterLayer>(kVYRSubsystemDisasterLayer);
    cKWRefPtr<cIVYRDisasterManager> manager;
    if (layer && bursts > 0)
        manager.Attach(layer->GetDisasterManager(kVYRDisasterKindPipeBurst));
    // Walks from the far end, so pipes flagged just now at the front are reached after those
    // already in distress behind them. Draws left over when the list ends are dropped.
    for (auto it = order.rbegin(); it != order.rend() && bursts > 0; ++it)
    {
        cIVYRNetworkOccupant* pipe = *it;
        if (!pipe->HasAllFlags(kPipeDistressed) || pipe->HasAllFlags(kPipeBurst))
            continue;
        // Without a disaster manager the pipe is still flagged and counted as burst.
        if (manager)
        {
            Sint32 x = 0;
            Sint32 z = 0;
            pipe->GetCell(x, z);
            manager->StartDisasterAt(x, z);
        }
        pipe->SetFlags(kPipeBurst);
        ++mBurstPipes;
        --bursts;
    }
}

void cVYRPlumbingSimulator::_AgeSource(const sSource& source)
{
    cIVYROccupant* building = source.occupant;
    const Sint32 delivered = VYRPowerSint32(building, kDeliveredProperty);
    const Float32 usage = source.ratedCapacity > 0 && delivered > 0
                              ? static_cast<Float32>(static_cast<Float64>(delivered) /
                                                     static_cast<Float64>(source.ratedCapacity))
                              : 0.0f;
    const Float32 wear = VYRPowerFloat32(building, kWearProperty) +
                         mAgingByUsage.Evaluate(usage) *
                             mAgingByFunding.Evaluate(_FundingFraction()) *
                             VYRPowerFloat32(building, kWearRateProperty);
    // Stored before the limits are tested, so wear adds up from call to call even while the lot
    // stays unchanged.
    SetPropertyFloat32(building->GetPropertyHolder(), kWearProperty, wear);
    const Float32 worn = VYRPowerFloat32(building, kWornWearProperty, 99.0f);
    const Float32 end = VYRPowerFloat32(building, kEndWearProperty, 99.0f);
    if (wear < end && wear < worn)
        return;
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    if (!lots || !mpCity)
        return;
    Float32 position[3] = {};
    building->GetPosition(position);
    Sint32 x = 0;
    Sint32 z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    // End of life is tested first: with limits of 50 and 90, wear 60 sets condition 2 and wear 95
    // sets condition 4.
    if (cIVYRLot* lot = lots->GetLot(x, z, false))
        lot->SetCondition(wear >= end ? kPlumbingEndOfLifeCondition : kPlumbingWornCondition);
}
