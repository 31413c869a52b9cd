/*
 * Carries standing flora through its life: growth, seeding, burning, removal and following the
 * terrain. RunMonthlyPass visits some blocks of cells per call and hands their flora to
 * UpdateFloraOccupant, then tries new plants at random places. Burning only marks a flora and
 * queues it in mBurnt; AdvanceBurntRemoval takes queued flora out at a metered rate, and
 * _OnOccupantRemoved drops the entry of an occupant that left some other way. Seeds and random
 * plants both go through TryPlantFlora, which can merge plants and so remove standing flora while
 * a pass is still running.
 */
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

// Heights closer than this are the same ground.
constexpr Float32 kFloraHeightTolerance = 0.001f;
// Seeds one flora may cast in one seeding: a type's count is tuning from a plug-in.
constexpr Float32 kFloraMostSeeds = 1000.0f;

} // namespace

// The tests run from the oldest threshold down, so the first one reached decides. With matureAge
// 10, oldAge 20 and finalAge 30, age 4 gives stage 0, age 5 gives 1, age 10 gives 2, age 20 gives
// 3 and age 30 gives 4.
Sint32 cVYRFloraSimulator::GetAgeStage(const cVYRFloraType& type, Float32 age)
{
    if (age >= type.finalAge)
        return 4;
    if (age >= type.oldAge)
        return 3;
    if (age >= type.matureAge)
        return 2;
    return age >= type.matureAge / 2 ? 1 : 0;
}

void cVYRFloraSimulator::RunMonthlyPass()
{
    if (!mbSimulationOn)
        return;
    if (mpOccupantManager)
        for (Uint32 i = 0; i < mBlocksPerMonth; ++i)
        {
            Sint32 bx = 0;
            Sint32 bz = 0;
            // The iterator keeps its place between calls, so a round over the city can span
            // several months. When it runs out it is reset and asked once more within the same
            // step.
            if (!mBlocks.Next(bx, bz))
            {
                mBlocks.Reset(true);
                // A city without blocks has nothing to visit.
                if (!mBlocks.Next(bx, bz))
                    break;
            }
            // A block is two cells by two: block (3, 5) covers cells 6 to 7 in x and 10 to 11 in
            // z.
            const Sint32 minimum[2] = {2 * bx, 2 * bz};
            const Sint32 maximum[2] = {2 * bx + 1, 2 * bz + 1};
            cVYROccupantRefList listed;
            mpOccupantManager->GetOccupantsInCellRectOfType(listed, minimum, maximum,
                                                            kVYROccupantTypeFlora, kAllOccupants);
            // Updating one flora can remove another in this list, because its seeds may merge with
            // neighbours. The list's references keep such an occupant alive, and the flag test
            // skips it once it is no longer filed.
            for (const cKWRefPtr<cIVYROccupant>& occupant : listed)
                if (occupant->TestFlags(kVYROccupantFlagFiled))
                    if (const cKWRefPtr<cIVYRFloraOccupant> flora = _FloraOf(occupant.get()))
                        UpdateFloraOccupant(flora.get());
            mpOccupantManager->ReleaseOccupantList(listed);
        }
    if (!mbPropagationActive || !mpTerrain || !mpTerrain->IsInitialized() ||
        mRandomPlantingsPerMonth == 0)
        return;
    std::vector<Uint32> ids;
    GetFloraTypeIDs(ids);
    // Only a type open to the random choice can be drawn; without one no attempt can count.
    const bool anyOpen = std::any_of(ids.begin(), ids.end(),
                                     [this](Uint32 id)
                                     {
                                         const cVYRFloraType* type = GetFloraType(id);
                                         return type && !(type->flags & kFlagNoAutoChoice);
                                     });
    // Without this return the planting loop below would spin forever, since a draw of a closed
    // type does not advance its counter.
    if (!anyOpen)
        return;
    // Uniform needs a range of at least 1, and a float outside the Uint32 range must not be cast.
    // A size that is too small, too large or not a number therefore becomes 1.
    const Uint32 width =
        mCityWidth >= 1.0f && mCityWidth < 4294967296.0f ? static_cast<Uint32>(mCityWidth) : 1u;
    const Uint32 depth =
        mCityDepth >= 1.0f && mCityDepth < 4294967296.0f ? static_cast<Uint32>(mCityDepth) : 1u;
    // Counts attempts, not plants: a place that TryPlantFlora refuses still uses up one of the
    // month's plantings, while a type closed to the random choice is drawn again at no cost.
    for (Uint32 made = 0; made < mRandomPlantingsPerMonth;)
    {
        const Uint32 id = ids[mRandom.Uniform(static_cast<Uint32>(ids.size()))];
        const cVYRFloraType* type = GetFloraType(id);
        if (!type || (type->flags & kFlagNoAutoChoice))
            continue;
        const Float32 x = static_cast<Float32>(mRandom.Uniform(width));
        const Float32 z = static_cast<Float32>(mRandom.Uniform(depth));
        TryPlantFlora(id, x, z);
        ++made;
    }
}

void cVYRFloraSimulator::UpdateFloraOccupant(cIVYRFloraOccupant* flora)
{
    const Float32 age = static_cast<Float32>(mCurrentDay - flora->GetPlantedDay());
    const Uint32 typeId = flora->GetTypeID();
    const Sint32 stage = flora->GetGrowthStage();
    const cVYRFloraType* type = GetFloraType(typeId);
    if (!type)
        return;
    cIVYROccupant* occupant = flora->GetOccupant();
    // Age alone does not remove a flora: reaching stage 3 or 4 resets its planted day and stage.
    // Past this return the age can only give stages 0 to 2, so a 4 further down comes from poor
    // suitability.
    if (stage >= 3 || GetAgeStage(*type, age) >= 3)
    {
        // Old flora starts again where it stands.
        flora->SetPlantedDay(mCurrentDay);
        flora->SetGrowthStage(0);
        occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
        return;
    }
    Sint32 newStage = GetAgeStage(*type, age);
    // Both the removal below and a seed that merges with its parent can drop the manager's hold on
    // this flora, yet its seed day is still read and written afterwards.
    const cKWRefPtr<cIVYRFloraOccupant> hold(flora);
    Float32 position[3];
    occupant->GetPosition(position);
    const Float32 s = GetSuitability(typeId, position[0], position[2]);
    bool maySeed = false;
    // With propagation off, a type flagged kFlagKeptWhileDormant skips the suitability test and so
    // survives on ground that no longer suits it. Other types are still tested and can die, though
    // none seeds.
    if (mbPropagationActive || !(type->flags & kFlagKeptWhileDormant))
    {
        if (s < type->minimumSuitability)
            newStage = 4;
        else if (age >= type->seedingAge)
            maySeed = true;
    }
    if (newStage != stage)
    {
        flora->SetGrowthStage(static_cast<Sint8>(newStage));
        if (newStage == 1 || newStage == 2)
            occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
        else if (mpOccupantManager)
            mpOccupantManager->RemoveOccupant(occupant, true, 0);
    }
    if (!mbPropagationActive || !maySeed)
        return;
    const Uint32 today = _GetToday();
    // The interval must be exceeded, not just reached: last seeded on day 100 with an interval of
    // 30, a flora waits through day 130 and seeds from day 131.
    if (!(static_cast<Float32>(flora->GetLastSeedDay()) + type->seedingInterval <
          static_cast<Float32>(today)))
        return;
    // Rounded to a whole count, then capped before the cast: 2.6 gives 3 seeds, 5000 gives 1000,
    // and a negative or not-a-number count gives none.
    const Float32 seeds = std::nearbyint(type->seedsPerSeeding);
    const Uint32 k = seeds > 0.0f ? static_cast<Uint32>(std::min(seeds, kFloraMostSeeds)) : 0u;
    const Float64 r = type->seedingRadius;
    // Seeds of the chain's first type: a merged flora sows what it grew from.
    const Uint32 root = type->rootTypeId;
    for (Uint32 i = 0; i < k; ++i)
    {
        // Seeds fall in a square around the parent, not a circle. One that lands outside the city
        // is lost rather than drawn again, so flora near an edge sows fewer.
        const Float32 x =
            static_cast<Float32>(mRandom.RangeDouble(position[0] - r, position[0] + r));
        const Float32 z =
            static_cast<Float32>(mRandom.RangeDouble(position[2] - r, position[2] + r));
        if (0.0f <= x && x < mCityWidth && 0.0f <= z && z < mCityDepth)
            TryPlantFlora(root, x, z);
        // Set even when the seed failed, so the interval restarts either way. With a count of 0
        // the loop does not run and the day stays as it was.
        flora->SetLastSeedDay(today);
    }
}

bool cVYRFloraSimulator::BurnFlora(cIVYROccupant* occupant)
{
    const cKWRefPtr<cIVYRFloraOccupant> flora = _FloraOf(occupant);
    if (!flora || !occupant->TestFlags(kVYROccupantFlagFiled))
        return false;
    // Stage 3 counts as burnt already: the call succeeds without adding a second queue entry.
    if (flora->GetGrowthStage() == 3)
        return true;
    flora->SetGrowthStage(3);
    flora->SetTypeID(kBurntTypeID);
    flora->SetTypeRecord(GetFloraType(kBurntTypeID));
    occupant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    mBurnt.emplace_back(occupant);
    return true;
}

// Turns calls into removals through two accumulators. With a clock step of 0.5 and 4 removals per
// step, every second call adds a credit of 4 and removes up to four flora; with a step of 1 and
// 0.25 removals, one goes every fourth call.
void cVYRFloraSimulator::AdvanceBurntRemoval()
{
    mRemovalClock += mRemovalClockStep;
    if (mRemovalClock >= 1.0f)
    {
        mRemovalClock -= 1.0f;
        mRemovalCredit += mRemovalsPerStep;
    }
    if (!(mRemovalCredit >= 1.0f))
        return;
    const Float32 n = std::floor(mRemovalCredit);
    // The whole credit is spent even when the queue is shorter, so an idle stretch does not save
    // up removals for the next fire. Only the fraction carries over.
    mRemovalCredit -= n;
    // No more than the queue holds: a huge credit must not become a huge count.
    const Float32 queued = static_cast<Float32>(mBurnt.size());
    RemoveBurntFlora(static_cast<Uint32>(std::min(n, queued)));
}

void cVYRFloraSimulator::RemoveBurntFlora(Uint32 count)
{
    for (Uint32 i = 0; i < count && !mBurnt.empty(); ++i)
    {
        // The entry leaves the queue before the manager is called, because _OnOccupantRemoved
        // searches the same queue for the removed occupant. The local reference keeps the occupant
        // alive meanwhile.
        const cKWRefPtr<cIVYROccupant> occupant = mBurnt.front();
        mBurnt.pop_front();
        if (mpOccupantManager && occupant)
            mpOccupantManager->RemoveOccupant(occupant.get(), true, 0);
    }
}

void cVYRFloraSimulator::_OnOccupantRemoved(cIVYROccupant* occupant)
{
    if (occupant->GetOccupantType() != kVYROccupantTypeFlora || mBurnt.empty())
        return;
    const auto it = std::find_if(mBurnt.begin(), mBurnt.end(),
                                 [occupant](const auto& held) { return held.get() == occupant; });
    if (it != mBurnt.end())
        mBurnt.erase(it);
}

// Switching off also removes the flora the query lists; switching back on only sets the flag and
// replants nothing.
void cVYRFloraSimulator::SetSimulationOn(bool on)
{
    if (on == mbSimulationOn)
        return;
    mbSimulationOn = on;
    if (on || !mpOccupantManager)
        return;
    cVYROccupantRefList all;
    mpOccupantManager->GetOccupantsInCellRectOfType(all, nullptr, nullptr, kVYROccupantTypeFlora,
                                                    kAllOccupants);
    _RemoveListedFlora(all);
}

void cVYRFloraSimulator::OnTerrainChanged(const Sint32 (&rect)[4])
{
    if (!mpOccupantManager)
        return;
    const Sint32 minimum[2] = {rect[0], rect[1]};
    const Sint32 maximum[2] = {rect[2], rect[3]};
    cVYROccupantRefList listed;
    mpOccupantManager->GetOccupantsInCellRectOfType(listed, minimum, maximum, kVYROccupantTypeFlora,
                                                    kAllOccupants);
    for (const cKWRefPtr<cIVYROccupant>& occupant : listed)
    {
        const cKWRefPtr<cIVYRFloraOccupant> flora = _FloraOf(occupant.get());
        if (!flora)
            continue;
        Float32 position[3];
        occupant->GetPosition(position);
        bool onLot = false;
        const Float32 h = _GetGroundHeight(position[0], position[2], onLot);
        // Without mbPreserve, ground that moved by 0.001 or more costs the flora its place: a rise
        // from 20 to 20.5 removes it. With mbPreserve it is carried along to the new height.
        if (!mbPreserve && std::fabs(h - position[1]) >= kFloraHeightTolerance)
            mpOccupantManager->RemoveOccupant(occupant.get(), true, 0);
        else
            AdjustFloraHeight(occupant.get(), flora.get());
    }
    mpOccupantManager->ReleaseOccupantList(listed);
}

void cVYRFloraSimulator::AdjustFloraHeight(cIVYROccupant* occupant, cIVYRFloraOccupant* flora)
{
    Float32 position[3];
    occupant->GetPosition(position);
    bool onLot = false;
    Float32 h = _GetGroundHeight(position[0], position[2], onLot);
    const cVYRFloraType* type = GetFloraType(flora->GetTypeID());
    const Float32 sea = _GetSeaLevel();
    // Only underwater types may stand below the sea. With the ground at 8 and the sea at 10, a
    // land type, or one no longer registered, is put at 10 and an underwater type at 8.
    if (!(type && type->underwater) && h < sea)
        h = sea;
    if (!(std::fabs(h - position[1]) >= kFloraHeightTolerance))
        return;
    occupant->SetPosition(position[0], h, position[2]);
    if (mpOccupantManager)
        mpOccupantManager->MoveOccupant(occupant, true);
}
