/*
 * Creates automata at intervals around a controller's place, held back by clock, calendar, chance
 * and counts. Update adds elapsed time to mAccumulated and, once that reaches mInterval, may call
 * Generate before it sets the next interval and clears the accumulator. Generate turns the
 * template's amount into a number of turns; a turn takes a point from _SpawnPoint, a group from
 * PickGroup when the current one is used up, and an automaton from that group's manager. For road
 * or rail followers CollectNetworkCells supplies the candidate cells first. Without a generator
 * template, Update stops after the base call.
 */
#include "automata/controllers/cVYRAutomataGenerator.h"

#include "automata/cIVYRAutomataControllerManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/managers/cVYRAutomataManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "gameui/cIVYRView3DWin.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The type id is tested before the cast, so a null template or an attractor's gives null rather
// than a wrongly typed pointer. Callers test the result or, like _SpawnPoint, rely on their caller
// having done so.
const cVYRAutomataGeneratorTemplate* GeneratorTemplateOf(const cVYRAutomataControllerTemplate* t)
{
    return t && t->mType == kVYRAutomataGeneratorCID
               ? static_cast<const cVYRAutomataGeneratorTemplate*>(t)
               : nullptr;
}

// The hour goes before the day, and GeneratorReadDayTime takes them in that order; changing one
// side alone would shift the fields that follow.
void GeneratorWriteDayTime(cIKWWriteStream& stream, const cVYRDayTime& time)
{
    stream.WriteFloat32(time.mHour);
    stream.WriteUint16(time.mDay);
}

void GeneratorReadDayTime(cIKWReadStream& stream, cVYRDayTime& time)
{
    stream.ReadFloat32(&time.mHour);
    stream.ReadUint16(&time.mDay);
}

} // namespace

cIKWUnknown* cVYRAutomataGenerator::Create()
{
    return static_cast<cIVYRAutomataController*>(new cVYRAutomataGenerator());
}

Uint32 cVYRAutomataGenerator::GetClassID() const
{
    return kVYRAutomataGeneratorCID;
}

Float32 cVYRAutomataGenerator::GetRadius() const
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    return own ? own->mMaxRadius : cVYRAutomataController::GetRadius();
}

void cVYRAutomataGenerator::SetTemplate(cVYRAutomataControllerTemplate* controllerTemplate)
{
    cVYRAutomataController::SetTemplate(controllerTemplate);
    if (!controllerTemplate)
        return;
    // A null template has already returned, keeping the old counts; a template of another type
    // clears them.
    mLifetimeCount = 0;
    mGroupQuota = 0;
    if (const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(controllerTemplate))
    {
        mLifetimeCount = own->mLifetimeCount;
        // This quota already counts in GeneratorLimit before a group is chosen; PickGroup replaces
        // it when it picks one.
        mGroupQuota = mRandom.Range(own->mGroupCount[0], own->mGroupCount[1]);
    }
}

// Replaces the caller's list rather than adding to it; without a generator template the list is
// left as it was.
void cVYRAutomataGenerator::GetAutomataGroups(std::vector<Uint32>& ids) const
{
    if (const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate))
        ids = own->mGroupIds;
}

void cVYRAutomataGenerator::SetActive(bool on)
{
    if (!on && mInitialized && GeneratorTemplateOf(mTemplate) &&
        HasFlag(kVYRControllerDestroyAutomata))
        ReleaseAutomata(true);
    // Taken from the list again whichever way the switch goes, since the limit tests in Update and
    // Generate read this count and not the list.
    mAutomataCount = static_cast<Uint32>(mAutomata.size());
    cVYRAutomataController::SetActive(on);
}

bool cVYRAutomataGenerator::IsExpired() const
{
    // A lifetime count of 0 sets no limit of its own, leaving the decision to the base class.
    return cVYRAutomataController::IsExpired() ||
           (mLifetimeCount != 0 && mGeneratedTotal >= mLifetimeCount);
}

bool cVYRAutomataGenerator::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kOwnVersion);
    cVYRAutomataController::Write(stream);
    GeneratorWriteDayTime(stream, mAccumulated);
    GeneratorWriteDayTime(stream, mInterval);
    stream.WriteUint32(mCurrentGroup);
    stream.WriteUint32(mGeneratedInGroup);
    return !stream.IsFailed();
}

bool cVYRAutomataGenerator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kOwnVersion)
        return false;
    if (!cVYRAutomataController::Read(stream))
        return false;
    GeneratorReadDayTime(stream, mAccumulated);
    GeneratorReadDayTime(stream, mInterval);
    stream.ReadUint32(&mCurrentGroup);
    stream.ReadUint32(&mGeneratedInGroup);
    return !stream.IsFailed();
}

// ---- Generation

namespace
{

constexpr Uint32 kGeneratorRoadMask = 0xc49;
constexpr Uint32 kGeneratorRailMask = 0x2;
constexpr Uint32 kGeneratorSpawnFlags = 0x2000002;
constexpr Uint32 kGeneratorMostPerAttempt = 25;
constexpr Float32 kGeneratorCellSize = 16.0f;

// Game hours of the rate's unit; none for an unknown scale.
Float32 GeneratorRateUnit(Uint32 scale)
{
    switch (scale)
    {
        case 0:
            return 0.016666668f;
        case 1:
            return 1.0f;
        case 2:
            return 24.0f;
        case 3:
            return 168.0f;
        default:
            return 0.0f;
    }
}

cIVYRAutomataControllerManager* GeneratorControllers()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYRAutomataControllerManager*>(city->GetAutomataControllerManager())
                : nullptr;
}

// Floor keeps cells 16 wide on both sides of zero: -1 gives cell -1, where plain truncation would
// give 0 and merge two cells.
Sint32 GeneratorCell(Float32 v)
{
    return static_cast<Sint32>(std::floor(v / kGeneratorCellSize));
}

// The limit of automata owned at once; 0 for none.
Uint32 GeneratorLimit(Uint32 groupQuota, const cVYRAutomataControllerTemplate& t)
{
    // A quota of 2 or more replaces the template's limit even when it is larger: quota 5 with
    // mMaxCount 3 gives 5, quota 1 gives 3.
    return groupQuota > 1 ? groupQuota : t.mMaxCount;
}

} // namespace

// Hours and days are added separately, which also suits a step with a negative hour. Day 1 and
// hour -22 becomes 2 hours and one day less in AddHours, and adding the day cancels the loss,
// leaving 2 hours.
void cVYRAutomataGenerator::OnDayTimeStep(const cVYRDayTime&, const cVYRDayTime& elapsed)
{
    mAccumulated.AddHours(elapsed.mHour);
    mAccumulated.mDay = static_cast<Uint16>(mAccumulated.mDay + elapsed.mDay);
}

void cVYRAutomataGenerator::Update(Float32 elapsedMs, const void* tickData,
                                   const cVYRDayTime& elapsed)
{
    cVYRAutomataController::Update(elapsedMs, tickData, elapsed);
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    // A rate of 0 or below gives no interval: such a generator never generates. One switched
    // off (a service building's bus whose budget line is not funded) makes nothing either.
    if (!own || !(own->mRate > 0.0f) || IsExpired() || HasFlag(kVYRControllerWaiting) ||
        !HasFlag(kVYRControllerVisible) || !HasFlag(kVYRControllerEnabled) || !VYRViewModeAllows(7))
        return;
    OnDayTimeStep(mAccumulated, elapsed);
    // A new generator's interval is zero, so no wait precedes its first attempt.
    if (!cVYRDayTime::AtLeast(mAccumulated, mInterval))
        return;
    const Uint32 limit = GeneratorLimit(mGroupQuota, *own);
    const cIVYRAutomataControllerManager* controllers = GeneratorControllers();
    const cVYRDayTime* now = controllers ? controllers->GetDayTime() : nullptr;
    // The test for 32 must stand before the shift, which is undefined for a 32-bit value from
    // there on. Day 2 tests the calendar bit of value 4.
    if ((limit == 0 || mAutomataCount < limit) && now && now->mDay < 32 &&
        (own->mCalendar & (1u << now->mDay)) != 0)
    {
        const Float32 weight = own->mTimeOfDay.Evaluate(now->mHour);
        // Drawn before the weight is looked at, so the random sequence moves on even at an hour
        // whose weight is zero.
        const Float64 draw = mRandom.NextDouble();
        if (std::fabs(weight) > 0.0f && draw <= own->mRandomChance)
            Generate(*now, weight);
    }
    // Reached whether or not anything was made, so a refused attempt also waits a full interval,
    // and time beyond the interval is dropped. Scale 1 with rate 4 gives 0.25 hours; scale 3 with
    // rate 2 gives 84 hours, which AddHours stores as 3 days and 12 hours.
    mInterval = cVYRDayTime();
    const Float32 unit = GeneratorRateUnit(own->mRateScale);
    if (unit > 0.0f)
        mInterval.AddHours(unit / own->mRate);
    mAccumulated = cVYRDayTime();
}

Uint32 cVYRAutomataGenerator::_Amount(Float32 weight) const
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    if (!own)
        return 0;
    // Halves go to the even neighbour.
    const auto round = [](Float64 v)
    {
        const Float64 n = std::nearbyint(v);
        // Capped before the cast, because converting a larger value to Uint32 is undefined.
        // Negative values and NaN fail the comparison and give 0.
        return n > 0.0 ? static_cast<Uint32>(std::min(n, 4294967295.0)) : 0u;
    };
    switch (own->mAmountMode)
    {
        case 0:
            // At least one automaton, however small the weight: amount 5 at weight 0.5 is 2.5 and
            // rounds to 2, while amount 3 at weight 0.1 rounds to 0 and is lifted to 1.
            return std::max(1u, round(static_cast<Float64>(weight) * own->mAmount));
        case 2:
        {
            const auto* residential = VYRGetCachedCitySubsystemAs<cIVYRResidentialSimulator>(
                kVYRSubsystemResidentialSimulator);
            // The hour's weight has no part here: a population of 20000 with amount 0.0005 gives
            // 10 at whatever hour the attempt runs.
            return residential
                       ? round(static_cast<Float64>(residential->GetPopulation()) * own->mAmount)
                       : 0;
        }
        case 1:
            // Nothing gives a building's occupant count: its records hold none, a lot only a ratio.
            return 0;
        default:
            return 0;
    }
}

bool cVYRAutomataGenerator::PickGroup()
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    if (!own || own->mGroupIds.empty())
        return false;
    const Uint32 count = static_cast<Uint32>(own->mGroupIds.size());
    // The same group may come up twice running. A single group is taken without using up a random
    // number.
    mCurrentGroup = own->mGroupIds[count == 1 ? 0 : mRandom.Uniform(count)];
    mGeneratedInGroup = 0;
    mGroupQuota = mRandom.Range(own->mGroupCount[0], own->mGroupCount[1]);
    return true;
}

void cVYRAutomataGenerator::CollectNetworkCells(std::vector<std::pair<Sint32, Sint32>>& cells,
                                                Uint32 mask) const
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    if (!own || !map)
        return;
    Float32 minimum[3];
    Float32 maximum[3];
    GetArea(minimum, maximum);
    const Float32 outer = own->mMaxRadius;
    // With equal radii the inner rectangle would coincide with the outer one and leave only its
    // border cells, so the inner margin drops to 0 and the band starts at the area itself.
    const Float32 inner = own->mRadius == own->mMaxRadius ? 0.0f : own->mRadius;
    Sint32 out[4] = {GeneratorCell(minimum[0] - outer), GeneratorCell(minimum[2] - outer),
                     GeneratorCell(maximum[0] + outer), GeneratorCell(maximum[2] + outer)};
    Sint32 in[4] = {GeneratorCell(minimum[0] - inner), GeneratorCell(minimum[2] - inner),
                    GeneratorCell(maximum[0] + inner), GeneratorCell(maximum[2] + inner)};
    // Moves one outer side to the opposite inner side, leaving a strip along one side of the area:
    // low z for facing 0, high x for 1, high z for 2, low x for 3. The strip keeps the full outer
    // width in the other direction.
    if (const cIVYRLot* lot = HasFlag(kVYRControllerUseLotFacing) ? FindLot() : nullptr)
        switch (lot->GetFacing())
        {
            case 0:
                out[3] = in[3] = GeneratorCell(minimum[2] - inner);
                break;
            case 1:
                out[0] = in[0] = GeneratorCell(maximum[0] + inner);
                break;
            case 2:
                out[1] = in[1] = GeneratorCell(maximum[2] + inner);
                break;
            case 3:
                out[2] = in[2] = GeneratorCell(minimum[0] - inner);
                break;
            default:
                break;
        }
    // Cells on the inner border count as well. For an area from x 160 to 192 with margins 32 and
    // 64, the outer columns are 6 to 16 and the inner ones 8 to 14, so columns 9 to 13 pass only
    // through their z.
    for (Sint32 z = out[1]; z <= out[3]; ++z)
        for (Sint32 x = out[0]; x <= out[2]; ++x)
            if ((x <= in[0] || x >= in[2] || z <= in[1] || z >= in[3]) &&
                map->FindOccupantAt(x, z, mask, false))
                cells.emplace_back(x, z);
}

bool cVYRAutomataGenerator::_SpawnPoint(const Float32 (&centre)[3],
                                        const std::vector<std::pair<Sint32, Sint32>>& cells,
                                        Uint32 mask, Float32 (&spawn)[3], Float32& distance)
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    Float32 crossing[2];
    // Generate returns early when a network is wanted but has no cells, so an empty list here
    // means free placement.
    if (cells.empty())
    {
        const Float64 angle = mRandom.RangeDouble(0.0, 6.2831854820251465);
        distance = static_cast<Float32>(mRandom.RangeDouble(own->mRadius, own->mMaxRadius));
        const Float32 d[3] = {static_cast<Float32>(std::cos(angle)), 0.0f,
                              static_cast<Float32>(std::sin(angle))};
        const Float32 far[3] = {centre[0] + 10000.0f * d[0], centre[1],
                                centre[2] + 10000.0f * d[2]};
        // The far point lies well outside so that the line can meet the area's edge, and the drawn
        // distance is measured from that crossing. With the crossing at x 120, heading along x, a
        // distance of 30 gives x 150; without a crossing it starts at the centre.
        const bool crossed = CrossesArea(centre, far, crossing);
        spawn[0] = (crossed ? crossing[0] : centre[0]) + d[0] * distance;
        spawn[1] = centre[1];
        spawn[2] = (crossed ? crossing[1] : centre[2]) + d[2] * distance;
        cIVYRCity* city = VYRGetCity();
        const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
        // Outside the city the centre's height is kept.
        if (terrain && city && city->IsPointInCity(spawn[0], spawn[2]))
            spawn[1] = terrain->GetAltitude(spawn[0], spawn[2]);
        return true;
    }
    const auto& [cx, cz] = cells[mRandom.Uniform(static_cast<Uint32>(cells.size()))];
    Float32 point[3] = {static_cast<Float32>(cx) * kGeneratorCellSize +
                            kGeneratorCellSize * static_cast<Float32>(mRandom.NextDouble()),
                        centre[1],
                        static_cast<Float32>(cz) * kGeneratorCellSize +
                            kGeneratorCellSize * static_cast<Float32>(mRandom.NextDouble())};
    if (CrossesArea(centre, point, crossing))
    {
        const Float32 dx = point[0] - crossing[0];
        const Float32 dz = point[2] - crossing[1];
        const Float32 h = std::hypot(dx, dz);
        // Clamps the distance from the area's edge, moving the point along its own line. With the
        // crossing at x 100, the point at x 130 and a radius of 40, the point moves to x 140.
        const Float32 wanted =
            h < own->mRadius ? own->mRadius : (h > own->mMaxRadius ? own->mMaxRadius : h);
        if (h > 0.0f && wanted != h)
        {
            point[0] = crossing[0] + dx / h * wanted;
            point[2] = crossing[1] + dz / h * wanted;
        }
    }
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    // The point may have been moved into another cell, so the network is looked up again; on
    // failure Generate gives up this turn without a new draw.
    if (!map || !map->FindOccupantAt(GeneratorCell(point[0]), GeneratorCell(point[2]), mask, false))
        return false;
    spawn[0] = point[0];
    spawn[1] = map->GetSurfaceHeight(point[0], point[2]);
    spawn[2] = point[2];
    const Float32 dx = centre[0] - spawn[0];
    const Float32 dy = centre[1] - spawn[1];
    const Float32 dz = centre[2] - spawn[2];
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}

void cVYRAutomataGenerator::Generate(const cVYRDayTime&, Float32 weight)
{
    const cVYRAutomataGeneratorTemplate* own = GeneratorTemplateOf(mTemplate);
    const Uint32 amount = std::min(_Amount(weight), kGeneratorMostPerAttempt);
    cIVYRAutomataControllerManager* controllers = GeneratorControllers();
    if (!own || amount == 0 || !controllers)
        return;
    Float32 centre[3];
    if (HasFlag(kVYRControllerUseLotFacing))
        GetLotFrontPoint(centre);
    else
        GetPosition(centre);
    std::vector<std::pair<Sint32, Sint32>> cells;
    Uint32 mask = 0;
    if (HasFlag(kVYRControllerFollowRoads))
        mask = kGeneratorRoadMask;
    else if (HasFlag(kVYRControllerFollowRail))
        mask = kGeneratorRailMask;
    if (mask != 0)
    {
        CollectNetworkCells(cells, mask);
        if (cells.empty())
            return;
    }
    cKWRefPtr<cIKWMessageTarget> listener;
    controllers->QueryInterface(kKWMessageTargetIID, listener.AsPPVoid());
    // Fixed before the loop, so a quota that PickGroup draws during it affects the limit only from
    // the next attempt.
    const Uint32 limit = GeneratorLimit(mGroupQuota, *own);
    for (Uint32 i = 0; i < amount; ++i)
    {
        if (limit != 0 && mAutomataCount >= limit)
            break;
        Float32 spawn[3];
        Float32 distance = 0.0f;
        if (!_SpawnPoint(centre, cells, mask, spawn, distance))
            continue;
        // Comes after the spawn point, so a turn lost to a bad point uses up nothing of the group.
        // Progress within a group carries over between attempts: with quota 3, the fourth
        // automaton picks anew.
        if ((mCurrentGroup == 0 || mGeneratedInGroup >= mGroupQuota) && !PickGroup())
            break;
        cIVYRAutomataManager* manager =
            cVYRAutomataManager::FindAutomataManagerForGroup(mCurrentGroup);
        // Ends the attempt instead of skipping a turn, because the next turn would look up the
        // same group again.
        if (!manager)
            break;
        cIVYRAutomaton* automaton =
            manager->CreateAndAddAutomaton(mCurrentGroup, spawn, kGeneratorSpawnFlags, {0, 0, 0},
                                           nullptr, own->mPriority, nullptr);
        if (!automaton)
            continue;
        AddAutomaton(automaton);
        ++mGeneratedInGroup;
        if (listener)
            automaton->AddListener(listener.get());
        if (const cVYRAutomataStateTemplate* state = ChooseStateTemplate(distance, spawn))
            automaton->PushStateFromTemplate(state, this);
        else
            automaton->PushState(0, this, -1.0f, false, 0, 0, nullptr);
        // The total grows only while a lifetime count is set. With a count of 10 and 8 already
        // made, an amount of 5 stops after two, and IsExpired then keeps Update from trying again.
        if (mLifetimeCount != 0 && ++mGeneratedTotal >= mLifetimeCount)
            break;
    }
}
