// What the manager does while a mission runs: targets, coverage, evasion, the checks of each
// kind of mission and the outcome.
#include "advisors/cIVYRAdvice.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/situations/VYRCitySituationRules.h"
#include "automata/situations/cVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRZoneManager.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupant.h"
#include "city/cVYROccupantFilter.h"
#include "effects/VYREffectCellRect.h"
#include "effects/cIVYREffectInstance.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWMessages.h"
#include "render/markers/cVYRMarkerManager.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/textures/VYROrientation.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/KWRect.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>

namespace
{

constexpr Uint32 kTargetMarkerKind = 5;
// Set by _OnAutomatonLost on an automaton that the mission has lost, whatever the outcome.
constexpr Uint32 kTargetUsedByMission = 0x10000000;
constexpr Uint32 kTargetMissionAutomaton = 0x4000;
constexpr Uint32 kTargetEscapeFlag = 0x2000;
// Used both to look for a point and to create the automaton there. The two calls must agree, or
// the point would be chosen under other conditions than the automaton is placed under.
constexpr Uint32 kTargetPlacementFlags = 0x2010002;
constexpr Uint32 kTargetNextSound = 0x2c22d924;
constexpr Uint32 kTargetAgentPlace = 0x193a;
// The occupant groups of fires and of toxic spills.
constexpr Uint32 kTargetFireGroup = 0x5005;
constexpr Uint32 kTargetSpillGroup = 0x5006;
// World units along one side of a cell. Position 40 lies in cell floor(40 / 16) = 2, whose centre
// is (2 + 0.5) * 16 = 40.
constexpr Float32 kTargetCellSize = 16.0f;
constexpr Float32 kTargetPulseMs = 5000.0f;
// An area search looks this many cells around the automaton when the situation names no
// distance, and collects at most this many cells when it names no largest count.
constexpr Sint32 kCoverageSearchReach = 16;
constexpr Uint32 kCoverageAreaMost = 50;
// The occupant queries' count for no limit.
constexpr Uint32 kSituationAnyCount = 0xffffffff;

// The bare target point of a coverage: an occupant that is only where it was put.
class cSituationTargetPoint final : public cVYROccupant
{
public:
    void GetPosition(Float32 (&position)[3]) const override
    {
        std::copy(std::begin(mAt), std::end(mAt), position);
    }
    void SetPosition(Float32 x, Float32 y, Float32 z) override
    {
        mAt[0] = x;
        mAt[1] = y;
        mAt[2] = z;
    }
    // The box has no extent: both corners are the point itself.
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        GetPosition(minimum);
        GetPosition(maximum);
    }

private:
    Float32 mAt[3] = {};
};

// Occupants of one group.
class cSituationGroupFilter final : public cVYROccupantFilter
{
public:
    explicit cSituationGroupFilter(Uint32 group) : mGroup(group) {}
    bool IsOccupantIncluded(cIVYROccupant* occupant) override
    {
        return occupant && occupant->IsInGroup(mGroup);
    }

private:
    Uint32 mGroup;
};

// Callers compare this with squared limits and so need no root. Height counts too, unlike in
// SituationOccupantsInRing, which measures on the ground plane.
Float32 SituationDistanceSquared(const Float32 (&a)[3], const Float32 (&b)[3])
{
    const Float32 dx = a[0] - b[0];
    const Float32 dy = a[1] - b[1];
    const Float32 dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Null without a city. The pointer is borrowed from the city, so it is fetched anew for each use
// rather than kept.
cIVYROccupantManager* SituationOccupants()
{
    cIVYRCity* city = VYRGetCity();
    return city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
}

// The occupants that pass the filter whose horizontal distance from the centre is at least
// inner and whose square around it, of half side outer, they stand in.
std::vector<cKWRefPtr<cIVYROccupant>> SituationOccupantsInRing(cIVYROccupantManager& occupants,
                                                               cIVYROccupantFilter* filter,
                                                               const Float32 (&centre)[3],
                                                               Float32 inner, Float32 outer)
{
    // The height range is left open, so the query is limited only in x and z. The outer limit is a
    // square: with outer 100, an occupant 90 away along both axes can be returned although it is
    // about 127 away.
    const Float32 low[3] = {centre[0] - outer, -FLT_MAX, centre[2] - outer};
    const Float32 high[3] = {centre[0] + outer, FLT_MAX, centre[2] + outer};
    cVYROccupantRefList list;
    occupants.GetOccupants(list, low, high, filter, kSituationAnyCount);
    std::vector<cKWRefPtr<cIVYROccupant>> ring;
    for (const auto& occupant : list)
    {
        Float32 q[3];
        occupant->GetPosition(q);
        const Float32 dx = q[0] - centre[0];
        const Float32 dz = q[2] - centre[2];
        // The inner limit is round and inclusive. An occupant exactly at that distance stays in
        // the ring.
        if (dx * dx + dz * dz >= inner * inner)
            ring.push_back(occupant);
    }
    // The ring has taken its own references by now, so its occupants outlast the release of the
    // list.
    occupants.ReleaseOccupantList(list);
    return ring;
}

// Null for a null occupant and for one that is no automaton, such as a building. Callers use that
// to tell the two sorts of target apart.
cKWRefPtr<cIVYRAutomaton> SituationAutomatonOf(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (occupant)
        KWQuery(occupant, kVYRAutomatonIID, automaton.AsOutParam());
    return automaton;
}

} // namespace

// ---- Effects

cKWRefPtr<cIVYREffect> cVYRCitySituationManager::_StartEffect(const char* name,
                                                              const Float32 (&position)[3],
                                                              const Float32* heading,
                                                              const std::optional<KWRect>& cells)
{
    cKWRefPtr<cIVYREffect> effect;
    cIVYRCity* city = VYRGetCity();
    auto* effects = city ? static_cast<cIVYREffectsManager*>(city->GetEffectsManager()) : nullptr;
    // A missing city, manager or effect gives null, which callers treat as no effect to show; the
    // mission goes on without it.
    if (!effects || !effects->CreateEffect(name, effect.AsOutParam()) || !effect)
        return nullptr;
    cVYRModelTransform transform;
    transform.serial = 1;
    // The kind flags say which parts of the transform count, so the rotation flag is added only
    // when a heading was given.
    transform.kind = cVYRModelTransform::kTranslationSet;
    std::copy(std::begin(position), std::end(position), transform.translation);
    if (heading)
    {
        // The effect's x axis along the heading: the heading's frame turned by 3/2 pi about
        // the vertical.
        Float32 rotation[9];
        MakeOrientationFromDirectionX(heading, rotation);
        // The orientation comes as nine values in a row; element i * 3 + j goes to row i, column
        // j.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                transform.rotation[i][j] = rotation[i * 3 + j];
        transform.kind |= cVYRModelTransform::kRotationSet;
    }
    effect->SetTransform(transform);
    if (cells)
    {
        cKWRefPtr<cIVYREffectInstance> instance;
        if (effect->QueryInterface(kVYREffectInstanceIID, instance.AsPPVoid()))
            VYRSetEffectCellRect(instance.get(), *cells);
    }
    // Started last, so that the position and the cell rectangle are in place when the effect
    // begins.
    effect->Start(0);
    return effect;
}

// Takes an empty pointer as well, and empties the one it stopped, so a second call does nothing.
void cVYRCitySituationManager::_StopEffect(cKWRefPtr<cIVYREffect>& effect)
{
    if (effect)
        effect->Stop(1);
    effect.Reset();
}

void cVYRCitySituationManager::_StopCellEffects()
{
    // The map also holds the shrink effects that _CoverageCheck put in place of the cell effects,
    // so those end here too.
    for (auto& [cell, effect] : mCellEffects)
        _StopEffect(effect);
    mCellEffects.clear();
}

// Without a city both counts are 0, and _AddCoverageCell then refuses any cell.
void cVYRCitySituationManager::_CityCells(Sint32& width, Sint32& depth) const
{
    cIVYRCity* city = VYRGetCity();
    width = city ? city->GetCellCountX() : 0;
    depth = city ? city->GetCellCountZ() : 0;
}

void cVYRCitySituationManager::_SetMarkerScale(Float32)
{
    // The marker manager has no scale for a marker, so the target marker keeps its size.
}

// ---- Targets

cVYRCitySituationManager::cKindList cVYRCitySituationManager::_TargetKinds()
{
    if (!mpSituation)
        return {};
    // A sequence yields just the kind whose turn it is: index 1 of three kinds gives the second
    // alone. Without a sequence the whole target list is open.
    if (mpSituation->HasTargetSequence())
    {
        const std::vector<Uint32>& list = mpSituation->GetTargetSequence();
        if (list.empty())
            return {};
        // Scripts can write the index through cur_target_index, so it is brought back into range
        // before it is used. This changes the member, not just the result.
        if (mCurTargetIndex >= list.size())
            mCurTargetIndex = 0;
        return {list[mCurTargetIndex]};
    }
    return mpSituation->GetTargetList();
}

bool cVYRCitySituationManager::_DrivesOnRoads(const cIVYRCitySituationAdvice& situation)
{
    cIVYRCity* city = VYRGetCity();
    const auto* vehicles = city ? static_cast<const cIVYRAutomataManager*>(
                                      city->GetSubsystem(kVYRSubsystemVehicleManager))
                                : nullptr;
    // Without a vehicle manager no kind counts as a vehicle, and the road tests are skipped.
    if (!vehicles)
        return false;
    const cKindList& kinds = situation.GetAutomataList();
    // One vehicle kind in the list is enough for the whole situation to count as driving on roads.
    return std::any_of(kinds.begin(), kinds.end(),
                       [vehicles](Uint32 kind) { return vehicles->HasGroup(kind); });
}

bool cVYRCitySituationManager::_RoadReaches(cIVYROccupant& occupant)
{
    cIVYRCity* city = VYRGetCity();
    const auto* traffic =
        city ? static_cast<const cIVYRTrafficSimulator*>(city->GetTrafficSimulator()) : nullptr;
    // A city without traffic has no roads to judge by.
    if (!traffic)
        return true;
    Float32 at[3];
    occupant.GetPosition(at);
    // Rounded down before the cast, because a cast alone rounds towards zero and would put
    // position -1 in cell 0 instead of cell -1.
    return traffic->GetRoadAccessAt(static_cast<Sint32>(std::floor(at[0] / kTargetCellSize)),
                                    static_cast<Sint32>(std::floor(at[2] / kTargetCellSize))) != 0;
}

// True only when targets exist and a road reaches none of them. No target at all gives false, so
// that case is not mistaken for an unreachable one.
bool cVYRCitySituationManager::_SendsOffTheRoads(const cIVYRCitySituationAdvice& situation) const
{
    const Sint32 condition = situation.GetCondition();
    // Other conditions send the player to no occupant, and a made target is put on the
    // automaton's own network.
    if ((condition != 1 && condition != 3) ||
        situation.HasMissionFlags(kVYRMissionCreateTarget | kVYRMissionAlwaysCreateTarget) ||
        !_DrivesOnRoads(situation))
        return false;
    // The first target of a sequence, or any of the list.
    cKindList kinds = situation.GetTargetList();
    if (situation.HasTargetSequence())
    {
        // An empty sequence leaves the kinds empty; then nothing is found and the answer is false.
        const std::vector<Uint32>& sequence = situation.GetTargetSequence();
        kinds.assign(sequence.begin(), sequence.begin() + std::min<size_t>(sequence.size(), 1));
    }
    bool found = false;
    bool reached = false;
    // Returns true to end the search at the first reachable occupant, and keeps what it learned in
    // found and reached. That is why the results of the any_of calls below are dropped.
    auto look = [&](cIVYROccupant* occupant)
    {
        if (!occupant)
            return false;
        found = true;
        reached = _RoadReaches(*occupant);
        return reached;
    };
    cCandidates candidates;
    _Candidates(kinds, candidates);
    std::any_of(candidates.begin(), candidates.end(),
                [&](cIVYRAutomaton* automaton)
                { return _IsEligible(automaton) && look(automaton->GetOccupant()); });
    _ReleaseCandidates(candidates);
    cIVYROccupantManager* occupants = SituationOccupants();
    // Skipped once an automaton was reached, since one reachable target settles the question.
    for (auto kind = kinds.begin(); !reached && occupants && kind != kinds.end(); ++kind)
    {
        cVYROccupantRefList list;
        cKWRefPtr<cSituationGroupFilter> filter(new cSituationGroupFilter(*kind));
        occupants->GetOccupants(list, nullptr, nullptr, filter, kSituationAnyCount);
        std::any_of(list.begin(), list.end(), look);
        occupants->ReleaseOccupantList(list);
    }
    return found && !reached;
}

// Picks one occupant of the group at random from the whole city, or null when the group has none.
cKWRefPtr<cIVYROccupant> cVYRCitySituationManager::_ChooseSourceBuilding(Uint32 kind)
{
    // The agent simulator names no agent's place; the kind is looked up as any other.
    cIVYROccupantManager* occupants = SituationOccupants();
    if (!occupants)
        return nullptr;
    cVYROccupantRefList list;
    cKWRefPtr<cSituationGroupFilter> filter(new cSituationGroupFilter(kind));
    occupants->GetOccupants(list, nullptr, nullptr, filter, kSituationAnyCount);
    cKWRefPtr<cIVYROccupant> chosen;
    // Guards the random pick: an empty list has no valid position to advance to.
    if (!list.empty())
    {
        auto it = list.begin();
        std::advance(it, mRandom.Uniform(static_cast<Uint32>(list.size())));
        // The reference is taken before the list is released, so the chosen occupant remains valid
        // afterwards.
        chosen = *it;
    }
    occupants->ReleaseOccupantList(list);
    return chosen;
}

// Tells whether at least one building of the source group has room beside it for the kind. It
// stops at the first that does and places nothing for the mission itself.
bool cVYRCitySituationManager::_AnySourceBuildingPlaces(Uint32 kind, Uint32 source)
{
    cIVYROccupantManager* occupants = SituationOccupants();
    if (!occupants)
        return false;
    cVYROccupantRefList list;
    cKWRefPtr<cSituationGroupFilter> filter(new cSituationGroupFilter(source));
    occupants->GetOccupants(list, nullptr, nullptr, filter, kSituationAnyCount);
    const bool placed = std::any_of(list.begin(), list.end(),
                                    [&](cIVYROccupant* building)
                                    { return building && _PlacesBeside(kind, *building); });
    occupants->ReleaseOccupantList(list);
    return placed;
}

// With assign the target found also becomes the current one, which starts its marker, effects and
// time limit; without it the search is only a look. Null means that nothing suited.
cKWRefPtr<cIVYROccupant> cVYRCitySituationManager::_FindTarget(bool assign)
{
    cKWRefPtr<cIVYROccupant> target;
    if (!mpSituation || !mpMissionAutomaton)
        return target;
    const cKindList kinds = _TargetKinds();
    Float32 p[3];
    mpMissionAutomaton->GetPosition(p);
    const Sint32 condition = mpSituation->GetCondition();
    const Float32 maxDistance = mpSituation->GetMaxTargetDistance();
    // The least distance holds for the first target only. Later targets of a sequence may lie
    // right beside the automaton, which has just reached the one before.
    const Float32 minDistance = mCurTargetIndex == 0 ? mpSituation->GetMinTargetDistance() : 0.0f;
    const Float32 max2 = maxDistance * maxDistance;
    const Float32 min2 = minDistance * minDistance;
    // A car is sent only where a road reaches.
    const bool byRoad = _DrivesOnRoads(*mpSituation);
    auto reachable = [byRoad](cIVYROccupant* occupant)
    { return occupant && (!byRoad || _RoadReaches(*occupant)); };
    if (condition == 1 || condition == 3)
    {
        cCandidates candidates;
        _Candidates(kinds, candidates);
        // The first automaton that suits is taken, without a random choice. Its distance must be
        // at least the minimum and below the maximum, it must not have been a target before, and
        // the mission automaton cannot become its own target.
        for (cIVYRAutomaton* automaton : candidates)
        {
            if (!_IsEligible(automaton) || automaton == mpMissionAutomaton.get())
                continue;
            Float32 q[3];
            automaton->GetPosition(q);
            const Float32 d2 = SituationDistanceSquared(p, q);
            cIVYROccupant* occupant = automaton->GetOccupant();
            if (d2 >= min2 && d2 < max2 && mUsedTargets.count(occupant) == 0 && reachable(occupant))
            {
                target = occupant;
                break;
            }
        }
        // The target holds its own reference by now, so the candidates can be given back before it
        // is used.
        _ReleaseCandidates(candidates);
        cIVYROccupantManager* occupants = SituationOccupants();
        // Reached only when no automaton suited. Kinds are tried in order, and the first kind with
        // an occupant left decides; a later kind gets a turn only when the earlier ones have none.
        for (auto kind = kinds.begin(); !target && occupants && kind != kinds.end(); ++kind)
        {
            cKWRefPtr<cSituationGroupFilter> filter(new cSituationGroupFilter(*kind));
            std::vector<cIVYROccupant*> left;
            for (const auto& occupant :
                 SituationOccupantsInRing(*occupants, filter, p, minDistance, maxDistance))
                if (mUsedTargets.count(occupant) == 0 &&
                    occupant.get() != mpMissionAutomaton->GetOccupant() &&
                    reachable(occupant.get()))
                    left.push_back(occupant.get());
            // The random pick needs at least one entry. It gives occupants of the kind an even
            // chance instead of favouring those early in the list.
            if (!left.empty())
                target = left[mRandom.Uniform(static_cast<Uint32>(left.size()))];
        }
    }
    else if (condition == 2)
    {
        // A ground automaton reports no object it escapes from, so none becomes the target.
    }
    else if (condition == 4)
        target = _CallTargetFunction(kFindTarget, kinds);
    if (target && assign)
        _SetCurrentTarget(target);
    return target;
}

// The script's create_target has the first say. Only when it gives nothing do the managers look
// for a random point between the two distances and make an automaton there.
cKWRefPtr<cIVYROccupant> cVYRCitySituationManager::_CreateTarget(bool assign)
{
    const cKindList kinds = _TargetKinds();
    cKWRefPtr<cIVYROccupant> target = _CallTargetFunction(kCreateTarget, kinds);
    if (!target && mpSituation && mpMissionAutomaton)
    {
        Float32 p[3];
        mpMissionAutomaton->GetPosition(p);
        const Float32 lo = mpSituation->GetMinTargetDistance();
        const Float32 hi = mpSituation->GetMaxTargetDistance();
        // The break below leaves only the loop over the kinds; the test on the target ends this
        // outer loop. So one automaton is made at most, unless a made one has no occupant.
        for (auto manager = mManagers.begin(); !target && manager != mManagers.end(); ++manager)
            for (const Uint32 kind : kinds)
            {
                Float32 at[3];
                if (*manager && (*manager)->GetRandomPointAround(kind, p, lo, hi, at,
                                                                 kTargetPlacementFlags, 0))
                    if (cIVYRAutomaton* made = (*manager)->CreateAndAddAutomaton(
                            kind, at, kTargetPlacementFlags, cKWPersistResourceKey(), nullptr, 0,
                            nullptr))
                    {
                        target = made->GetOccupant();
                        break;
                    }
            }
    }
    if (target)
    {
        if (assign)
            _SetCurrentTarget(target);
        // Set for a target from the script as well as for one made here, and also when it is not
        // assigned.
        mbTargetCreated = true;
    }
    return target;
}

// Swaps the target and all that hangs on it. The old target's marker, listener and effects go
// first, because their members are then reused for the new one. Null just clears.
void cVYRCitySituationManager::_SetCurrentTarget(cIVYROccupant* target)
{
    // Setting the same target again changes nothing; above all, the clock is not restarted.
    if (target == mpTarget.get())
        return;
    if (mpTarget)
    {
        if (mTargetMarker != 0 && mpMarkers)
            mpMarkers->RemoveMarker(mTargetMarker, false);
        mTargetMarker = 0;
        if (cKWRefPtr<cIVYRAutomaton> old = SituationAutomatonOf(mpTarget))
            old->RemoveListener(this);
        // A target that is no automaton was given no Lua object, so none is removed.
        _StopEffect(mpTargetLotHighlight);
        _StopEffect(mpDirectionArrow);
    }
    // Assigned before the steps below, since _TargetLot and _CallGetTimeLimit read mpTarget. Set
    // later, they would work with the old target's lot and distance.
    mpTarget = target;
    if (!target)
        return;
    if (mpMarkers)
        mTargetMarker = mpMarkers->AddMarker(target, kTargetMarkerKind, 0, nullptr);
    Float32 t[3];
    target->GetPosition(t);
    if (mpMissionAutomaton)
    {
        Float32 p[3];
        mpMissionAutomaton->GetPosition(p);
        // No arrow when target and automaton stand at practically the same point: the heading is
        // divided by the distance, which would then be near zero.
        if (const Float32 d2 = SituationDistanceSquared(p, t); d2 > 0.001f * 0.001f)
        {
            const Float32 raised[3] = {t[0], t[1] + 10.0f, t[2]};
            const Float32 length = std::sqrt(d2);
            const Float32 heading[3] = {(t[0] - p[0]) / length, (t[1] - p[1]) / length,
                                        (t[2] - p[2]) / length};
            mpDirectionArrow = _StartEffect("greenarrow", raised, heading);
        }
    }
    if (cKWRefPtr<cIVYRAutomaton> automaton = SituationAutomatonOf(target))
    {
        automaton->SetFlag(kTargetMissionAutomaton, true);
        // Undone by RemoveListener above when the target changes, so that losses of a former
        // target are no longer reported through this listener.
        automaton->AddListener(this);
        automaton->PublishToScript();
    }
    // The city keeps no lot-record map, so the lot grid's lot is the target's.
    if (const cIVYRLot* lot = _TargetLot())
    {
        Sint32 x1 = 0;
        Sint32 z1 = 0;
        Sint32 x2 = 0;
        Sint32 z2 = 0;
        // The rectangle includes its last cells. With x1 = 4 and x2 = 5 the centre is (4 + 5 + 1)
        // * 0.5 * 16 = 80, the border between the two cells. KWRect gets x2 + 1 and z2 + 1 as its
        // far side.
        lot->GetCellRect(x1, z1, x2, z2);
        const Float32 centre[3] = {(x1 + x2 + 1) * 0.5f * kTargetCellSize, t[1],
                                   (z1 + z2 + 1) * 0.5f * kTargetCellSize};
        mpTargetLotHighlight = _StartEffect("mission_selection_red", centre, nullptr,
                                            KWRect{x1, z1, x2 + 1, z2 + 1});
    }
    // Each new target gets a limit of its own and a clock from zero, so time left over from the
    // one before is not carried on.
    mTimeLimit = _CallGetTimeLimit();
    mElapsed = 0.0f;
    // Keeps _FindTarget from choosing this occupant again. The stored reference also keeps the
    // object alive, so its address cannot pass to another occupant while it is listed.
    mUsedTargets.insert(cKWRefPtr<cIVYROccupant>(target));
}

// False means that the sequence is over: there is none, its end is passed, or no target of the
// next kind was found. _ReachCheck, _OnAutomatonLost and _OnTargetGone then let the mission
// succeed.
bool cVYRCitySituationManager::_NextTarget()
{
    if (!mpSituation || !mpSituation->HasTargetSequence())
        return false;
    // Moved on before the search, since _TargetKinds reads the index. With three kinds the indices
    // 1 and 2 search on, and 3 ends the sequence; the index stays moved even when the search
    // fails.
    ++mCurTargetIndex;
    if (mCurTargetIndex >= mpSituation->GetTargetSequence().size())
        return false;
    if (!_FindTarget(true))
        return false;
    if (mpMissionAutomaton)
        mpMissionAutomaton->PlaySound(kTargetNextSound);
    SendGameMessageNow(kVYRMessageCitySituationProgressChange, 0, 0, 0, 0, mpSituation);
    return true;
}

// ---- Distances

bool cVYRCitySituationManager::_MissionPosition(Float32 (&out)[3]) const
{
    if (!mpSituation || !mpMissionAutomaton)
        return false;
    // The effect's position counts only for a service mission whose effect is running and can tell
    // where it is. In any other case the automaton's own position is written over whatever is in
    // out.
    if (const auto* service = dynamic_cast<const cIVYREffect*>(mpServiceObject.get());
        service && service->IsRunning() && mpSituation->HasMissionFlags(kVYRMissionService) &&
        service->GetPosition(out))
        return true;
    mpMissionAutomaton->GetPosition(out);
    return true;
}

Float32 cVYRCitySituationManager::_DistanceToTarget(bool fromAutomaton) const
{
    // FLT_MAX stands for no distance, so comparisons with a success distance fail by themselves.
    if (!mpMissionAutomaton)
        return FLT_MAX;
    Float32 p[3];
    if (fromAutomaton)
        mpMissionAutomaton->GetPosition(p);
    else if (!_MissionPosition(p))
        return FLT_MAX;
    if (!mpTarget)
    {
        Sint32 width = 0;
        Sint32 depth = 0;
        _CityCells(width, depth);
        const Sint32 condition = mpSituation ? mpSituation->GetCondition() : 0;
        // An escape is measured to the nearest city edge. In a city 64 cells wide and deep, 1024
        // units, the point (100, 900) gives the least of 100, 924, 900 and 124, so 100. Outside
        // the city the value is negative.
        if (condition == 2)
            return std::min({p[0], kTargetCellSize * static_cast<Float32>(width) - p[0], p[2],
                             kTargetCellSize * static_cast<Float32>(depth) - p[2]});
        // Measured to the first cell in the set's order, which need not be the nearest.
        if (condition == 5 && !mCoverage.empty())
        {
            const cCell& cell = *mCoverage.begin();
            const Float32 dx = (cell.first + 0.5f) * kTargetCellSize - p[0];
            const Float32 dz = (cell.second + 0.5f) * kTargetCellSize - p[2];
            return std::sqrt(dx * dx + dz * dz);
        }
        return FLT_MAX;
    }
    Float32 t[3];
    mpTarget->GetPosition(t);
    const Float32 straight = std::sqrt(SituationDistanceSquared(p, t));
    // Only the lot boundary flag makes the lot count. Without it, or for a target without a lot,
    // the straight distance to the target stands.
    const cIVYRLot* lot =
        mpSituation && mpSituation->HasMissionFlags(kVYRMissionUseLotBoundary) ? _TargetLot()
                                                                               : nullptr;
    if (!lot)
        return straight;
    Sint32 x1 = 0;
    Sint32 z1 = 0;
    Sint32 x2 = 0;
    Sint32 z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    const Float32 left = kTargetCellSize * static_cast<Float32>(x1);
    const Float32 right = kTargetCellSize * static_cast<Float32>(x2 + 1);
    const Float32 bottom = kTargetCellSize * static_cast<Float32>(z1);
    const Float32 top = kTargetCellSize * static_cast<Float32>(z2 + 1);
    // Anywhere on the lot, borders included, counts as having arrived.
    if (p[0] >= left && p[0] <= right && p[2] >= bottom && p[2] <= top)
        return 0.0f;
    // The first edge, in the order left, right, bottom, top, that the way to the target crosses.
    const Float32 dx = t[0] - p[0];
    const Float32 dz = t[2] - p[2];
    const struct
    {
        Float32 at;
        bool alongX;
    } edges[] = {{left, true}, {right, true}, {bottom, false}, {top, false}};
    for (const auto& edge : edges)
    {
        const Float32 d = edge.alongX ? dx : dz;
        // The way runs parallel to this edge and cannot cross it; going on would divide by zero.
        if (d == 0.0f)
            continue;
        // The share of the way at which the edge's line is crossed. From x = 200 to a target at x
        // = 100 on a lot from 80 to 112, the left edge gives 1.2 and is skipped; the right gives
        // 0.88, so a straight distance of 100 becomes 88.
        const Float32 s = (edge.at - (edge.alongX ? p[0] : p[2])) / d;
        if (!(s >= 0.0f && s <= 1.0f))
            continue;
        const Float32 other = edge.alongX ? p[2] + s * dz : p[0] + s * dx;
        // The line of an edge is longer than the lot's side, so the crossing must also lie within
        // the lot along the other axis.
        if (edge.alongX ? (other >= bottom && other <= top) : (other >= left && other <= right))
            return s * straight;
    }
    return straight;
}

// Null without a lot grid or a target as well as for a target that stands on no lot.
cIVYRLot* cVYRCitySituationManager::_TargetLot() const
{
    return mpLotGrid && mpTarget ? mpLotGrid->GetLotAtOccupant(mpTarget.get()) : nullptr;
}

// ---- Coverage

void cVYRCitySituationManager::_AddCoverageCell(Sint32 x, Sint32 z)
{
    Sint32 width = 0;
    Sint32 depth = 0;
    _CityCells(width, depth);
    // Cells outside the city are dropped without notice, so callers may pass rectangles and rings
    // that reach past the border. The test against 0xffff protects the cast to 16 bits, which
    // would otherwise wrap to a different cell.
    if (x < 0 || z < 0 || x >= width || z >= depth || x > 0xffff || z > 0xffff)
        return;
    mCoverage.insert({static_cast<Uint16>(x), static_cast<Uint16>(z)});
}

// Spreads from the start cell to side neighbours that pass the test, nearest first, until the
// coverage holds the wanted count. Cells already in mCoverage count towards it. The first
// direction decides which side grows first when the count runs out early.
void cVYRCitySituationManager::_FloodCoverage(Sint32 x, Sint32 z, Uint32 wanted,
                                              Uint32 firstDirection,
                                              const std::function<bool(Sint32, Sint32)>& test)
{
    const Sint32 dx[4] = {1, 0, -1, 0};
    const Sint32 dz[4] = {0, 1, 0, -1};
    std::vector<cCell> queue;
    if (x >= 0 && z >= 0 && x <= 0xffff && z <= 0xffff && test(x, z))
    {
        _AddCoverageCell(x, z);
        queue.push_back({static_cast<Uint16>(x), static_cast<Uint16>(z)});
    }
    // The queue grows inside the loop and may move in memory, so cells are read by index and no
    // reference to an entry is kept.
    for (size_t next = 0; next < queue.size() && mCoverage.size() < wanted; ++next)
        for (Uint32 k = 0; k < 4 && mCoverage.size() < wanted; ++k)
        {
            const Uint32 d = (firstDirection + k) % 4;
            const Sint32 nx = queue[next].first + dx[d];
            const Sint32 nz = queue[next].second + dz[d];
            if (nx < 0 || nz < 0 || nx > 0xffff || nz > 0xffff)
                continue;
            const cCell cell{static_cast<Uint16>(nx), static_cast<Uint16>(nz)};
            // The coverage doubles as the record of visited cells; without this test neighbours
            // would queue one another again.
            if (mCoverage.count(cell) == 0 && test(nx, nz))
            {
                _AddCoverageCell(nx, nz);
                // _AddCoverageCell may have refused the cell, and spreading from a refused cell
                // would carry the fill outside the city.
                if (mCoverage.count(cell) != 0)
                    queue.push_back(cell);
            }
        }
}

void cVYRCitySituationManager::_CoverBuildingLot()
{
    cKWRefPtr<cIVYROccupant> building;
    // The first kind that has a building decides, and among its buildings the choice is random.
    for (const Uint32 kind : _TargetKinds())
        if ((building = _ChooseSourceBuilding(kind)))
            break;
    cIVYRLot* lot = building && mpLotGrid ? mpLotGrid->GetLotAtOccupant(building.get()) : nullptr;
    if (!lot)
        return;
    Sint32 width = 0;
    Sint32 depth = 0;
    _CityCells(width, depth);
    Sint32 x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    lot->GetCellRect(x1, z1, x2, z2);
    const Sint32 most = mpSituation->GetCoverageCellsMax();
    // A largest count of 0 or less means no limit.
    const size_t cap = most > 0 ? static_cast<size_t>(most) : SIZE_MAX;
    for (Sint32 z = z1; z <= z2 && mCoverage.size() < cap; ++z)
        for (Sint32 x = x1; x <= x2 && mCoverage.size() < cap; ++x)
            _AddCoverageCell(x, z);
    // Rings around the lot until the least count, or until a ring takes in the whole city.
    const size_t least = static_cast<size_t>(std::max(mpSituation->GetCoverageCellsMin(), 0));
    // A lot of 2 by 2 cells with a least count of 10 takes 6 of the 12 cells in the first ring, in
    // row order. A lot that already has enough cells gets no ring.
    for (Sint32 ring = 1; mCoverage.size() < least; ++ring)
    {
        const Sint32 left = x1 - ring, top = z1 - ring, right = x2 + ring, bottom = z2 + ring;
        for (Sint32 z = top; z <= bottom && mCoverage.size() < least; ++z)
        {
            // The top and bottom rows are walked cell by cell. The rows between jump from the left
            // edge straight to the right one, as their inner cells belong to the lot or to earlier
            // rings.
            const bool edgeRow = z == top || z == bottom;
            for (Sint32 x = left; x <= right && mCoverage.size() < least;
                 x += edgeRow ? 1 : right - left)
                _AddCoverageCell(x, z);
        }
        // Needed for the loop to end when the least count is larger than the city has cells, since
        // cells off the map add nothing.
        if (left <= 0 && top <= 0 && right >= width - 1 && bottom >= depth - 1)
            break;
    }
}

void cVYRCitySituationManager::_SearchCoverageArea(bool water)
{
    if (!mpMissionAutomaton)
        return;
    Sint32 width = 0;
    Sint32 depth = 0;
    _CityCells(width, depth);
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    const cIVYRCity* city = VYRGetCity();
    const auto* zones =
        city ? static_cast<const cIVYRZoneManager*>(city->GetZoneManager()) : nullptr;
    // Water is judged by the terrain and zones by the zone manager; without the one that is needed
    // the coverage stays empty.
    if (water ? !terrain : !zones)
        return;
    const auto inCity = [&](Sint32 x, Sint32 z)
    { return x >= 0 && z >= 0 && x < width && z < depth; };
    // Water, or a zone: the fill keeps to the zone type of the cell the spiral finds.
    Sint32 zone = kVYRZoneNone;
    // Captures zone by reference, so its meaning changes during the search: any zone passes until
    // the first cell is found, then only that cell's type.
    const auto passes = [&](Sint32 x, Sint32 z)
    {
        if (!inCity(x, z))
            return false;
        if (water)
            return terrain->CellHasWater(static_cast<Uint32>(x), static_cast<Uint32>(z));
        const Sint32 type = zones->GetZoneType(x, z);
        return zone == kVYRZoneNone ? type != kVYRZoneNone : type == zone;
    };
    Float32 p[3];
    mpMissionAutomaton->GetPosition(p);
    // Within the city's reach, not a number or far outside it.
    if (!(std::fabs(p[0]) < 1.0e7f) || !(std::fabs(p[2]) < 1.0e7f))
        return;
    // The position was tested first because casting NaN or a huge value to an integer is
    // undefined; that test is written so that NaN fails it too.
    const Sint32 cx = static_cast<Sint32>(std::floor(p[0] / kTargetCellSize));
    const Sint32 cz = static_cast<Sint32>(std::floor(p[2] / kTargetCellSize));
    const Float32 distance = mpSituation->GetMaxTargetDistance();
    // In whole cells: a distance of 200 gives 200 / 16 = 12 rings. The cap of 256 bounds the
    // search, and a distance below one cell falls back to the default reach.
    const Sint32 reach = distance >= kTargetCellSize && std::isfinite(distance)
                             ? static_cast<Sint32>(std::min(distance / kTargetCellSize, 256.0f))
                             : kCoverageSearchReach;
    // Ring by ring outward from the automaton's cell, each ring's cells in row order.
    for (Sint32 ring = 0; ring <= reach; ++ring)
        for (Sint32 z = cz - ring; z <= cz + ring; ++z)
        {
            const bool edgeRow = z == cz - ring || z == cz + ring;
            // Rows between the edges visit just their two ends. Ring 0 needs a step of 1, because
            // 2 * 0 would leave x where it is and the loop would not end.
            const Sint32 step = edgeRow || ring == 0 ? 1 : 2 * ring;
            for (Sint32 x = cx - ring; x <= cx + ring; x += step)
            {
                if (!passes(x, z))
                    continue;
                // Must be set before the fill, which uses the same test; otherwise the fill would
                // run on into neighbouring zones of other types.
                if (!water)
                    zone = zones->GetZoneType(x, z);
                const Sint32 most = mpSituation->GetCoverageCellsMax();
                _FloodCoverage(x, z, most > 0 ? static_cast<Uint32>(most) : kCoverageAreaMost, 0,
                               passes);
                // Only the area around the first cell found is covered, even if it has fewer cells
                // than wanted.
                return;
            }
        }
}

// Replaces the former coverage, its effects and its counters, then puts the target on it. False
// means that no cell came out.
bool cVYRCitySituationManager::_BuildCoverage()
{
    // Cleared first, since the fills and rings below count the cells already in the set towards
    // their limits.
    mCoverage.clear();
    _StopCellEffects();
    if (!mpSituation)
        return false;
    Sint32 width = 0;
    Sint32 depth = 0;
    _CityCells(width, depth);
    switch (mpSituation->GetCoverageType())
    {
        case 3:
        {
            if (!mpMissionAutomaton)
                break;
            const Sint32 network = mpSituation->GetCoverageNetwork();
            cIVYROccupantManager* occupants = SituationOccupants();
            // The network number becomes a shift for the filter's mask, so it has to be in range
            // before that.
            if (!occupants || network < 0 || network >= 13)
                break;
            cKWRefPtr<cVYRNetworkOccupantFilter> filter(
                new cVYRNetworkOccupantFilter(1u << static_cast<Uint32>(network)));
            Float32 p[3];
            mpMissionAutomaton->GetPosition(p);
            const std::vector<cKWRefPtr<cIVYROccupant>> ring = SituationOccupantsInRing(
                *occupants, filter, p, mpSituation->GetMinTargetDistance(),
                mpSituation->GetMaxTargetDistance());
            // The random pick below needs at least one occupant in the ring.
            if (ring.empty())
                break;
            Float32 start[3];
            ring[mRandom.Uniform(static_cast<Uint32>(ring.size()))]->GetPosition(start);
            const Uint32 wanted = VYRNetworkCoverageCount(mpSituation->GetCoverageCellsMin(),
                                                          mpSituation->GetCoverageCellsMax(),
                                                          mRandom);
            auto onNetwork = [&](Sint32 x, Sint32 z)
            {
                if (x < 0 || z < 0 || x >= width || z >= depth)
                    return false;
                const Sint32 cell[2] = {x, z};
                cVYROccupantRefList found;
                // One occupant is enough for the answer, so the query is limited to 1. The result
                // is read before the list is released.
                occupants->GetOccupantsInCellRect(found, cell, cell, filter, 1);
                const bool any = !found.empty();
                occupants->ReleaseOccupantList(found);
                return any;
            };
            const Sint32 sx = static_cast<Sint32>(start[0] / kTargetCellSize);
            const Sint32 sz = static_cast<Sint32>(start[2] / kTargetCellSize);
            // A random first direction, so that a short stretch from the same start does not grow
            // the same way each time.
            _FloodCoverage(sx, sz, wanted, mRandom.Uniform(4), onNetwork);
            break;
        }
        case 4:
        {
            // In the order x1, z1, x2, z2, with both ends included. A rectangle whose end lies
            // before its start gives no cells.
            const Sint16(&rect)[4] = mpSituation->GetCoverageRect();
            for (Sint32 x = rect[0]; x <= rect[2]; ++x)
                for (Sint32 z = rect[1]; z <= rect[3]; ++z)
                    _AddCoverageCell(x, z);
            break;
        }
        case 7:
            // These cells count from the middle of the city, so one list fits cities of different
            // sizes: in a city 128 cells wide, x = -3 becomes -3 + 64 = 61.
            for (const sVYRCoverageCell& cell : mpSituation->GetCoverageCells())
                _AddCoverageCell(cell.x + width / 2, cell.z + depth / 2);
            break;
        case 1:
        case 5:
        case 6:
            _SearchCoverageArea(mpSituation->GetCoverageType() == 6);
            break;
        case 2:
            _CoverBuildingLot();
            break;
        default:
            break;
    }
    // Counted from the set, after cells off the map and duplicates have dropped out.
    // _CoverageCheck takes this as the goal when the situation names no count.
    mCellsTotal = static_cast<Uint32>(mCoverage.size());
    mCellsCovered = 0;
    if (mCoverage.empty())
        return false;
    // The bounds start reversed, so the first cell sets both ends.
    Uint16 x1 = 0xffff;
    Uint16 z1 = 0xffff;
    Uint16 x2 = 0;
    Uint16 z2 = 0;
    const char* effect =
        mpSituation->GetCoverageType() == 6 ? "mission_selection_water_yellow"
                                            : "mission_selection_yellow";
    for (const cCell& cell : mCoverage)
    {
        x1 = std::min(x1, cell.first);
        z1 = std::min(z1, cell.second);
        x2 = std::max(x2, cell.first);
        z2 = std::max(z2, cell.second);
        const Float32 at[3] = {(cell.first + 0.5f) * kTargetCellSize, 0.0f,
                               (cell.second + 0.5f) * kTargetCellSize};
        // A cell whose effect could not start has no entry in the map but still has to be covered.
        if (cKWRefPtr<cIVYREffect> started = _StartEffect(effect, at))
            mCellEffects[cell] = started;
    }
    // The middle of the bounding box, rounded down: 10 and 13 give 11. It need not be a coverage
    // cell itself, for instance when the cells form a bend.
    mCoverageCentre = {static_cast<Uint16>((x1 + x2) / 2), static_cast<Uint16>((z1 + z2) / 2)};
    _PlaceCoverageTarget();
    return true;
}

void cVYRCitySituationManager::_PlaceCoverageTarget()
{
    if (mCoverage.empty())
        return;
    cCell best = mCoverageCentre;
    // When the centre is not, or no longer, in the coverage, the remaining cell nearest to it is
    // used. Between equal distances the first in the set's order wins.
    if (mCoverage.count(best) == 0)
    {
        Sint64 bestDistance = -1;
        for (const cCell& cell : mCoverage)
        {
            const Sint64 dx = static_cast<Sint64>(cell.first) - mCoverageCentre.first;
            const Sint64 dz = static_cast<Sint64>(cell.second) - mCoverageCentre.second;
            const Sint64 d = dx * dx + dz * dz;
            if (bestDistance < 0 || d < bestDistance)
            {
                bestDistance = d;
                best = cell;
            }
        }
    }
    const Float32 x = (best.first + 0.5f) * kTargetCellSize;
    const Float32 z = (best.second + 0.5f) * kTargetCellSize;
    // On the ground, or on the water of a water cell.
    Float32 y = 0.0f;
    if (const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain))
    {
        y = terrain->GetAltitude(x, z);
        if (terrain->CellHasWater(best.first, best.second))
            y = std::max(y, terrain->GetWaterSurfaceAltitude(x, z));
    }
    // An existing target is moved rather than replaced. Going through _SetCurrentTarget with a new
    // point would ask for a new time limit and restart the clock whenever cells are covered.
    if (mpTarget)
    {
        mpTarget->SetPosition(x, y, z);
        return;
    }
    cKWRefPtr<cIVYROccupant> point(new cSituationTargetPoint());
    point->SetPosition(x, y, z);
    _SetCurrentTarget(point);
}

// ---- Evaluation

Uint32 cVYRCitySituationManager::_Evaluate(Float32 dtMs)
{
    if (!mpSituation || !mpMissionAutomaton)
        return kVYRMissionNone;
    // Works on a copy and returns it; mState is not changed here. Evasion comes first, then the
    // built-in check or the script, and the clock last, so a success in the same pulse goes before
    // running out of time.
    Uint32 state = mState;
    if (mpSituation->HasMissionFlags(kVYRMissionEvade))
        state = _EvadeCheck(state, dtMs);
    // A check_success function takes the place of the built-in checks, but not of evasion or the
    // time limit.
    const bool scripted = mCallbacks[kCheckSuccess] != -2;
    if (state == kVYRMissionRunning && !scripted)
    {
        const Sint32 condition = mpSituation->GetCondition();
        if (condition == 1 && mpTarget)
            state = _ReachCheck(state, dtMs);
        else if (condition == 2)
            state = _EscapeCheck(state);
        else if (condition == 5)
            state = _CoverageCheck(state);
    }
    // Runs even when evasion has already failed the mission, so a number returned by the script
    // replaces that result.
    if (scripted)
        _CallCheckSuccess(state);
    if (state == kVYRMissionRunning)
    {
        mElapsed += dtMs / 1000.0f;
        // A limit below 1 second means none. With a limit of 60 and pulses of 500 ms, the 120th
        // pulse fails the mission.
        if (mTimeLimit >= 1.0f && mTimeLimit <= mElapsed)
            state = kVYRMissionFailed;
    }
    return state;
}

Uint32 cVYRCitySituationManager::_ReachCheck(Uint32 state, Float32 dtMs)
{
    // Measured from the rim of the active radius, so the value is negative when the target lies
    // within it.
    const Float32 d = _DistanceToTarget(false) - mpSituation->GetActiveRadius();
    _SetMarkerScale(d);
    if (d >= mpSituation->GetSuccessDistance())
        mReachMs = 0.0f;
    else
    {
        // The time has to be spent near the target without a break, as leaving resets it. With a
        // timeout of 2 seconds and pulses of 500 ms, the fourth pulse in a row succeeds.
        mReachMs += dtMs;
        if (mReachMs / 1000.0f >= mpSituation->GetSuccessTimeout())
            state = kVYRMissionSucceeded;
    }
    // Reaching one target of a sequence is not yet success. While _NextTarget finds another, the
    // mission runs on with a fresh reach time.
    if (state == kVYRMissionSucceeded && _NextTarget())
    {
        mReachMs = 0.0f;
        state = kVYRMissionRunning;
    }
    return state;
}

// An escape needs three things at once: a place within two cells of the border, a heading that
// leads out, and either the automaton's escape flag or a neighbour connection close by.
Uint32 cVYRCitySituationManager::_EscapeCheck(Uint32 state)
{
    _SetMarkerScale(_DistanceToTarget(false));
    Float32 p[3];
    if (!_MissionPosition(p))
        return state;
    Sint32 width = 0;
    Sint32 depth = 0;
    _CityCells(width, depth);
    const Sint32 cx = static_cast<Sint32>(std::floor(p[0] / kTargetCellSize));
    const Sint32 cz = static_cast<Sint32>(std::floor(p[2] / kTargetCellSize));
    if (!(cx < 2 || cz < 2 || cx >= width - 2 || cz >= depth - 2))
        return state;
    Float32 direction[3] = {0.0f, 0.0f, 0.0f};
    mpMissionAutomaton->GetDirection(direction);
    // Looks 32 units, two cells, ahead. In a city 1024 units wide, an automaton at x = 1010
    // heading along x gets 1042 and is on its way out; driving along the border does not count.
    const Float32 ax = p[0] + 32.0f * direction[0];
    const Float32 az = p[2] + 32.0f * direction[2];
    const Float32 w = kTargetCellSize * static_cast<Float32>(width);
    const Float32 dd = kTargetCellSize * static_cast<Float32>(depth);
    if (ax >= 0.0f && ax <= w && az >= 0.0f && az <= dd)
        return state;
    if (mpMissionAutomaton->TestFlag(kTargetEscapeFlag) || _NearConnection(cx, cz))
        state = kVYRMissionSucceeded;
    return state;
}

bool cVYRCitySituationManager::_NearConnection(Sint32 cx, Sint32 cz) const
{
    auto* neighbours =
        VYRGetCachedCitySubsystemAs<cIVYRNeighborsSimulator>(kVYRSubsystemNeighborsSimulator);
    if (!neighbours)
        return false;
    cVYRNeighborConnectionList connections;
    neighbours->GetConnections(connections);
    for (const cKWRefPtr<cIVYRNeighborConnection>& connection : connections)
    {
        Sint32 x = 0;
        Sint32 z = 0;
        if (!connection)
            continue;
        connection->GetCell(x, z);
        const Sint64 dx = static_cast<Sint64>(x) - cx;
        const Sint64 dz = static_cast<Sint64>(z) - cz;
        // Squared, so up to two cells away: an offset of (1, 1) gives 2 and counts, (2, 1) gives 5
        // and does not.
        if (dx * dx + dz * dz <= 4)
            return true;
    }
    return false;
}

Uint32 cVYRCitySituationManager::_CoverageCheck(Uint32 state)
{
    _SetMarkerScale(_DistanceToTarget(false));
    Float32 p[3];
    mpMissionAutomaton->GetPosition(p);
    const Float32 r = mpSituation->GetActiveRadius();
    // The cells touched by a square around the automaton, not a circle. At 100 with radius 20 they
    // run from floor(80 / 16) = 5 to floor(120 / 16) = 7.
    const Sint32 x1 = static_cast<Sint32>(std::floor((p[0] - r) / kTargetCellSize));
    const Sint32 x2 = static_cast<Sint32>(std::floor((p[0] + r) / kTargetCellSize));
    const Sint32 z1 = static_cast<Sint32>(std::floor((p[2] - r) / kTargetCellSize));
    const Sint32 z2 = static_cast<Sint32>(std::floor((p[2] + r) / kTargetCellSize));
    const char* shrink = mpSituation->GetCoverageType() == 6
                             ? "mission_selection_water_yellow_shrink"
                             : "mission_selection_yellow_shrink";
    // Limited to 0 and 0xffff before the cast to 16 bits, which would otherwise turn a negative
    // index into a cell at the far end.
    for (Sint32 x = std::max(x1, 0); x <= x2 && x <= 0xffff; ++x)
        for (Sint32 z = std::max(z1, 0); z <= z2 && z <= 0xffff; ++z)
        {
            const cCell cell{static_cast<Uint16>(x), static_cast<Uint16>(z)};
            // Erasing is also the test: a cell covered before, or not part of the coverage, gives
            // 0, so no cell is counted twice.
            if (mCoverage.erase(cell) == 0)
                continue;
            ++mCellsCovered;
            const auto effect = mCellEffects.find(cell);
            if (effect != mCellEffects.end())
            {
                _StopEffect(effect->second);
                const Float32 at[3] = {(x + 0.5f) * kTargetCellSize, 0.0f,
                                       (z + 0.5f) * kTargetCellSize};
                // Takes the old effect's place in the map, so that _StopCellEffects can still stop
                // it.
                effect->second = _StartEffect(shrink, at);
            }
        }
    const Sint32 needed = mpSituation->GetCoverageSuccessCount();
    // A count of 0 or less asks for the whole coverage.
    const Uint32 wanted = needed > 0 ? static_cast<Uint32>(needed) : mCellsTotal;
    // An empty coverage succeeds even if the situation asks for more cells than there were;
    // otherwise such a mission could not be completed.
    if (mCellsCovered < wanted && !mCoverage.empty())
        _PlaceCoverageTarget();
    else
        state = kVYRMissionSucceeded;
    return state;
}

Uint32 cVYRCitySituationManager::_EvadeCheck(Uint32 state, Float32 dtMs)
{
    Float32 p[3];
    mpMissionAutomaton->GetPosition(p);
    const Float32 reach = mpSituation->GetEvadeDistance();
    cCandidates pursuers;
    _Candidates(mpSituation->GetEvadeList(), pursuers);
    bool close = false;
    for (cIVYRAutomaton* pursuer : pursuers)
    {
        Float32 q[3];
        Float32 offset[3];
        // Only a pursuer in this state that can also tell the offset to what it chases is looked
        // at.
        if (pursuer->GetCurrentStateId() != 52 || !pursuer->GetOffsetToOther(offset))
            continue;
        pursuer->GetPosition(q);
        // The pursuer's position plus its offset is the point it chases. That point must lie
        // within 1 unit of the mission automaton, so pursuers of something else do not count.
        const Float32 chased[3] = {q[0] + offset[0], q[1] + offset[1], q[2] + offset[2]};
        // The pursuer chases the mission automaton when its chased point is the automaton's.
        if (SituationDistanceSquared(chased, p) > 1.0f)
            continue;
        if (SituationDistanceSquared(p, q) <= reach * reach)
        {
            close = true;
            break;
        }
    }
    _ReleaseCandidates(pursuers);
    // A single pulse without a close pursuer starts the count over, so the timeout asks for an
    // unbroken pursuit.
    if (!close)
    {
        mEvadeMs = 0.0f;
        return state;
    }
    mEvadeMs += dtMs;
    if (mEvadeMs / 1000.0f >= mpSituation->GetEvadeTimeout())
        state = kVYRMissionFailed;
    return state;
}

void cVYRCitySituationManager::_PursuitPulse(Float32 dtMs)
{
    if (!mpSituation || !mpMissionAutomaton || !mpSituation->HasEvadeList())
        return;
    mPursuitMs += dtMs;
    // Pulses arrive more often than pursuers should be sent, so time is gathered up to 5000 ms.
    // What exceeds it is dropped by the reset.
    if (mPursuitMs < kTargetPulseMs)
        return;
    mPursuitMs = 0.0f;
    cKWRefPtr<cIVYRAutomaton> chased = mpMissionAutomaton;
    // In a pursuit mission the target is chased instead of the player's automaton. A target that
    // is no automaton leaves nothing to chase, and nobody is sent.
    if (mpSituation->HasMissionFlags(kVYRMissionPursuit))
        chased = SituationAutomatonOf(mpTarget);
    if (!chased)
        return;
    Float32 radius = mpSituation->GetMaxTargetDistance();
    // Below one cell the distance is taken as not set, and half the city's width is used: 128
    // cells give 8 * 128 = 1024 of 2048 units.
    if (radius < 16.0f)
    {
        Sint32 width = 0;
        Sint32 depth = 0;
        _CityCells(width, depth);
        radius = 8.0f * static_cast<Float32>(width);
    }
    for (const Uint32 kind : mpSituation->GetEvadeList())
        for (const auto& manager : mManagers)
            if (manager && manager->HasGroup(kind))
                manager->SendAutomataAfter(kind, chased, radius);
}

// ---- Losses

void cVYRCitySituationManager::_OnAutomatonLost(cIVYRAutomaton* automaton)
{
    // Held because the calls below may drop the last other reference, while the automaton is still
    // needed at the end.
    cKWRefPtr<cIVYRAutomaton> hold = automaton;
    automaton->SetFlag(kTargetUsedByMission, true);
    if (mpSituation)
    {
        Uint32 state = mState;
        // Losing the mission automaton comes before any look at the target and fails the mission
        // under every condition.
        if (automaton == mpMissionAutomaton.get())
            state = kVYRMissionFailed;
        else if (mpTarget && automaton == SituationAutomatonOf(mpTarget).get())
        {
            const Sint32 condition = mpSituation->GetCondition();
            // Under these conditions losing the target automaton counts as dealing with it: the
            // next target follows, or the mission succeeds. _OnTargetGone differs, as condition 1
            // fails there.
            if (condition == 1 || condition == 3)
            {
                if (!_NextTarget())
                    state = kVYRMissionSucceeded;
            }
            else
                state = kVYRMissionFailed;
        }
        _SetState(state);
    }
    // Comes last, so that the comparisons above and _SetState still work with the assignment as it
    // was.
    _UnassignAutomaton(automaton);
}

void cVYRCitySituationManager::_OnOccupantRemoved(cIVYROccupant* occupant)
{
    if (!occupant)
        return;
    cKWRefPtr<cIVYROccupant> hold = occupant;
    if (mpSituation)
    {
        // Only while the mission runs. _OnTargetGone may end it, so the test on the mission
        // automaton below looks at mState again and does not overwrite an outcome just set.
        if (occupant == mpTarget.get() && mState == kVYRMissionRunning)
            _OnTargetGone();
        // Fail on removal: the mission automaton went while the mission ran.
        if (mpMissionAutomaton && occupant == mpMissionAutomaton->GetOccupant() &&
            mState == kVYRMissionRunning)
            _SetState(kVYRMissionFailed);
    }
    if (cKWRefPtr<cIVYRAutomaton> automaton = SituationAutomatonOf(occupant))
        _UnassignAutomaton(automaton);
}

void cVYRCitySituationManager::_OnTargetGone()
{
    // Without a script, condition 1 fails, because the target vanished before it was reached.
    // Condition 3 goes on to the next target or succeeds, and other conditions are left as they
    // are.
    if (mCallbacks[kCheckSuccess] == -2)
    {
        const Sint32 condition = mpSituation->GetCondition();
        if (condition == 1)
            _SetState(kVYRMissionFailed);
        else if (condition == 3 && !_NextTarget())
            _SetState(kVYRMissionSucceeded);
        return;
    }
    // Only a fire or a spill that went out gives way to another; any other target stays gone.
    if (!mpTarget ||
        !(mpTarget->IsInGroup(kTargetFireGroup) || mpTarget->IsInGroup(kTargetSpillGroup)))
        return;
    // The vanished occupant was entered as used when it became the target, so the search under
    // conditions 1 and 3 does not return it. With nothing else left, the target is cleared and its
    // marker and effects go with it.
    if (!_FindTarget(true))
        _SetCurrentTarget(nullptr);
}

// ---- Outcome

void cVYRCitySituationManager::_ApplyOutcome(bool success, cIVYRCitySituationAdvice* situation)
{
    // The outcome takes place at the mission automaton, else at the target, else at the origin
    // when neither is left.
    Float32 at[3] = {0.0f, 0.0f, 0.0f};
    if (mpMissionAutomaton)
        mpMissionAutomaton->GetPosition(at);
    else if (mpTarget)
        mpTarget->GetPosition(at);
    cPXString effect;
    // The getter's result says whether the situation names an effect for this outcome; the aura
    // and the money below work the same way.
    if (success ? situation->GetSuccessEffect(effect) : situation->GetFailureEffect(effect))
        _StartEffect(effect.c_str(), at);
    cIVYRCity* city = VYRGetCity();
    Float32 radius = 0.0f;
    Float32 magnitude = 0.0f;
    auto* aura = city ? static_cast<cIVYRAuraSimulator*>(city->GetAuraSimulator()) : nullptr;
    if (aura && (success ? situation->GetSuccessAura(radius, magnitude)
                         : situation->GetFailureAura(radius, magnitude)))
        aura->AddTransientEffect(at[0], at[2], radius, magnitude);
    Sint64 money = 0;
    auto* budget = city ? static_cast<cIVYRBudgetSimulator*>(city->GetBudgetSimulator()) : nullptr;
    if (budget && (success ? situation->GetSuccessMoney(money) : situation->GetFailureMoney(money)))
        budget->AddFunds(money);
    // The script runs after the effect, aura and money, so it finds them already applied.
    _CallWithoutResult(success ? kOnSuccess : kOnFailure);
}

void cVYRCitySituationManager::_ApplySuccess(cIVYRCitySituationAdvice* situation)
{
    if (!situation)
        return;
    // A situation without an entry gets one that starts at 0. GetSuccessCount gives this figure to
    // scripts.
    Uint16& count = mSuccessCounts[_SituationId(situation)];
    // Stops at 65535, since a 16-bit count would otherwise return to 0 and look like a situation
    // not yet solved.
    if (count < 0xffff)
        ++count;
    // Preferences are saved only when the profile reports true for the added id, which spares a
    // write when it reports false.
    if (situation->HasMissionFlags(kVYRMissionTraining))
        if (cIVYRApp* app = VYRGetCachedApp())
            if (cVYRPreferences* profile = app->GetPreferences();
                profile && profile->AddCompletedSituation(_SituationId(situation)))
                app->SavePreferences();
    _ApplyOutcome(true, situation);
    // _RemoveAdvice may drop the last other reference to the situation, and _Withdraw still needs
    // it. The outcome is applied before both, while the situation is still in place.
    cKWRefPtr<cIVYRCitySituationAdvice> hold = situation;
    _RemoveAdvice(situation);
    _Withdraw(situation);
}

// Unlike a success, a failure is not counted and does not take the situation's advice away here.
void cVYRCitySituationManager::_ApplyFailure(cIVYRCitySituationAdvice* situation)
{
    if (situation)
        _ApplyOutcome(false, situation);
}
