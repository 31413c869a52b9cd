// What a ground automaton travels next: the planned pieces ahead, the exit drawn from turn
// weights or taken from a cell route, and the path chosen on each planned piece.
#include "automata/VYRAutomataGlobals.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRGroundAutomaton.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

Float32 RouteDistance(const Float32 (&a)[3], const cVYRPathPoint& b)
{
    const Float32 d[3] = {b.x - a[0], b.y - a[1], b.z - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Packs a key with the type in the top byte, the entry in bits 8 to 15 and the exit in the low
// byte; type 2, entry 3, exit 1 gives 0x02000301. Nothing is masked, so entry and exit must each
// fit in a byte. Bits 16 to 23 stay zero until NextPath puts in the key that ChoosePath picked.
Uint32 PlannedKey(Uint32 type, Uint32 entry, Uint32 exit)
{
    return type << 24 | entry << 8 | exit;
}

// The side of the cell from which the next cell lies.
Uint8 SideToward(const cVYRRouteCell& from, const cVYRRouteCell& to)
{
    // Sides run 0 for -x, 1 for -z, 2 for +x and 3 for +z, as in PickCardinalSide. z is tested
    // first, so a diagonal step counts as a z step, and two equal cells give 2.
    if (to.z < from.z)
        return 1;
    if (to.z > from.z)
        return 3;
    return to.x < from.x ? 0 : 2;
}

} // namespace

// Tops up the queue whose front is the piece being driven, so it holds one entry more than the
// look-ahead: a count of 2 means 3 entries. False means that planning ran out before the queue was
// full.
bool cVYRGroundAutomaton::FillPlannedPaths()
{
    if (mPlannedPaths.empty())
        mPlannedPaths.push_back({mPiece, mPathKey, 0});
    while (mPlannedPaths.size() < static_cast<size_t>(GetLookaheadCount()) + 1)
    {
        cVYRPlannedPath& back = mPlannedPaths.back();
        // A last entry ends the trip, so nothing may be planned behind it.
        if (back.last)
            return true;
        cVYRPlannedPath next;
        const bool found =
            HasSpecialRoute() ? ChooseRouteStep(&back, &next) : ChooseWanderStep(&back, &next);
        if (!found)
        {
            // With no way on, the entry already planned becomes the end of the trip; NextPath
            // reads this mark.
            back.last = 1;
            return false;
        }
        mPlannedPaths.push_back(next);
    }
    return true;
}

// Moves on to the next planned piece: plans ahead, drops the finished front entry, chooses a path
// for each entry left and starts on the new front. The result tells whether any entry got a chosen
// path; the start is made even if none did.
bool cVYRGroundAutomaton::NextPath()
{
    if (!GetManager() || !mPiece || TestFlag(kVYRGroundFlagIgnorePaths))
        return false;
    // The answer can be ignored, since a failed step has marked the back entry as last and the
    // checks below act on that.
    FillPlannedPaths();
    if (mPlannedPaths.empty())
    {
        Dismiss(false);
        return false;
    }
    // Read before the pop, which destroys the entry.
    const bool finishedLast = mPlannedPaths.front().last != 0;
    mPlannedPaths.pop_front();
    if (finishedLast || mPlannedPaths.empty())
    {
        Dismiss(false);
        return false;
    }
    // Choosing starts from the end of the path just driven, so that a next path beginning close to
    // it costs least.
    Float32 from[3];
    if (mCurrentPath && !mCurrentPath->points.empty())
    {
        const cVYRPathPoint& end = mCurrentPath->points.back();
        from[0] = end.x;
        from[1] = end.y;
        from[2] = end.z;
    }
    else
        std::copy(GetReferencePoint(), GetReferencePoint() + 3, from);
    bool result = false;
    // Each choice starts where the previous chosen path ends. An entry without a choice keeps its
    // planned key and leaves the start point as it was.
    for (size_t i = 0; i < mPlannedPaths.size(); ++i)
    {
        Uint32 key = 0;
        Float32 cost = 0.0f;
        if (!ChoosePath(i, from, &key, &cost))
            continue;
        cVYRPlannedPath& entry = mPlannedPaths[i];
        entry.key = key;
        result = true;
        cIVYRPathInfo* info = entry.piece ? entry.piece->GetPathInfo() : nullptr;
        if (const cVYRPathRecord* path = info ? info->FindPath(key, nullptr) : nullptr)
            if (!path->points.empty())
            {
                from[0] = path->points.back().x;
                from[1] = path->points.back().y;
                from[2] = path->points.back().z;
            }
    }
    // One piece uses up one unit of lifespan; the test keeps 0 from wrapping to 255.
    if (mLifespan > 0)
        --mLifespan;
    // Copied so that the key and the last mark can still be read below, whatever starting on the
    // path does to the queue.
    const cVYRPlannedPath front = mPlannedPaths.front();
    StartOnPath(front.piece.get(), front.key, true);
    // The mark takes effect as soon as the last piece is started on, not at its end.
    if (front.last)
    {
        if (HasSpecialRoute())
            OnArrived();
        else
            Dismiss(false);
    }
    return result;
}

// Takes one cell off the route and finds a piece in it that leads on to the cell after. The cell
// is used up even when the step fails.
bool cVYRGroundAutomaton::ChooseRouteStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out)
{
    const Uint32 type = VYRPathKeyType(previous->key);
    const Uint8 previousExit = VYRPathKeyExit(previous->key);
    // A piece is entered by the side facing the one left: leaving by 2 means entering by 0.
    const Uint8 entry = static_cast<Uint8>((previousExit + 2) % 4);
    cIVYRTrafficNetworkMap* map = _Map();
    if (mCellRoute.empty() || !map)
        return false;
    // Copied because the pop below removes the cell, while its position is still needed to work
    // out the exit.
    const cVYRRouteCell cell = mCellRoute.front();
    cVYRTrafficMapPiece* pieces = map->GetCellPiecesChecked(cell.x, cell.z);
    mCellRoute.pop_front();
    // The final cell has no successor to give an exit, so the piece is looked up across the
    // previous exit instead of in the cell's own list.
    if (mCellRoute.empty())
    {
        out->last = 1;
        cVYRTrafficMapPiece* beside =
            previousExit <= 3
                ? map->GetNeighbourPiece(previous->piece.get(), previousExit, true, type)
                : nullptr;
        if (!beside || !beside->occupant)
            return false;
        out->piece = beside->occupant;
        // Straight on, then each next side in turn: the U-turn comes third.
        for (Uint32 i = 0; i < 4; ++i)
        {
            // Entering by side 0, the exits are tried in the order 2, 3, 0, 1.
            const Uint8 exit = static_cast<Uint8>((entry + 2 + i) % 4);
            if (_HasPathFor(out->piece.get(), type, entry, exit))
            {
                out->key = PlannedKey(type, entry, exit);
                return true;
            }
        }
        return false;
    }
    const Uint8 exit = SideToward(cell, mCellRoute.front());
    // Several pieces can share a cell; the first with a path for this type, entry and exit is
    // taken.
    for (cVYRTrafficMapPiece* record = pieces; record; record = record->next)
        if (_HasPathFor(record->occupant, type, entry, exit))
        {
            out->piece = record->occupant;
            out->key = PlannedKey(type, entry, exit);
            out->last = 0;
            return true;
        }
    return false;
}

// Picks the neighbour across the previous exit and an exit from it, trying the sides in an order
// drawn by turn weight.
bool cVYRGroundAutomaton::ChooseWanderStep(const cVYRPlannedPath* previous, cVYRPlannedPath* out)
{
    const Uint32 type = VYRPathKeyType(previous->key);
    const Uint8 previousEntry = VYRPathKeyEntry(previous->key);
    const Uint8 previousExit = VYRPathKeyExit(previous->key);
    cIVYRTrafficNetworkMap* map = _Map();
    // An exit of 255 stands for any side and points to no particular neighbour.
    if (!map || previousExit > 3)
        return false;
    cVYRTrafficMapPiece* beside =
        map->GetNeighbourPiece(previous->piece.get(), previousExit, false, type);
    if (!beside || !beside->occupant)
        return false;
    out->piece = beside->occupant;
    const Uint8 entry = static_cast<Uint8>((previousExit + 2) % 4);
    cIVYRPathInfo* info = out->piece->GetPathInfo();
    // This plain order is what gets tried when ComputeExitOrder returns 0 early without touching
    // it.
    Uint8 order[4] = {0, 1, 2, 3};
    const Uint8 n = ComputeExitOrder(out->piece.get(), beside, entry, order);
    for (Uint8 i = 0; i < 4; ++i)
    {
        const Uint8 side = order[i];
        // Keeps rail traffic from reversing: after entering by 0 and leaving by 2 on a straight
        // run, this piece is entered by 0, and side 0 is passed over.
        if (IsRailAutomaton() && side == previousEntry)
            continue;
        if (_HasPathFor(out->piece.get(), type, entry, side))
        {
            out->key = PlannedKey(type, entry, side);
            return true;
        }
        // A weighted exit without a path ends the trip of an automaton that isn't persistent: it
        // gets a random path from the same entry, marked as last. Persistent ones go on to the
        // next side, as do exits from position n on.
        if (i < n && !IsPersistent() && info)
        {
            Uint32 key = 0;
            if (!info->PickRandomPathMatching(type, entry, kVYRPathAnySide, VYRGetAutomataRandom(),
                                              &key, nullptr))
                continue;
            out->key = key;
            out->last = 1;
            return true;
        }
    }
    return false;
}

Uint8 cVYRGroundAutomaton::ComputeExitOrder(cIVYRNetworkOccupant* piece,
                                            cVYRTrafficMapPiece* record, Uint8 entry,
                                            Uint8 (&order)[4])
{
    cVYRGroundAutomataManager* manager = GetManager();
    cIVYRTrafficNetworkMap* map = _Map();
    // The entry indexes a row of the 4 by 4 table, so 255 must not get past here.
    if (!manager || !map || entry > 3)
        return 0;
    Float32 weights[4][4] = {};
    // Rows are entries and columns exits. The bias has to come between building and drawing, or
    // the pull would not affect the order.
    manager->BuildTurnWeights(piece, record, mLayer, manager->GetTimeOfDayFactor(mLayer), weights);
    BiasTurnWeights(piece, weights);
    return map->ShuffleDirections(weights[entry], order);
}

// Shifts turn weight towards the side the attractor pulls to and away from the side opposite. True
// can also mean that there was a pull but no weight changed.
bool cVYRGroundAutomaton::BiasTurnWeights(cIVYRNetworkOccupant* piece, Float32 (&weights)[4][4])
{
    if (!piece)
        return false;
    // An offset to the other sets the strength to 100; otherwise the stored pull and strength
    // count, provided there is a controller and attractors aren't ignored.
    if (GetOffsetToOther(mAttractorPull))
        mAttractorStrength = 100.0f;
    else if (!mController || TestFlag(kVYRAutomatonFlagIgnoreAttractors))
        return false;
    const Float32 len =
        std::sqrt(mAttractorPull[0] * mAttractorPull[0] + mAttractorPull[1] * mAttractorPull[1] +
                  mAttractorPull[2] * mAttractorPull[2]);
    // A zero pull has no direction and would divide by zero; written this way, the test also stops
    // a NaN.
    if (!(len > 0.0f))
        return true;
    const Float32 dir[3] = {mAttractorPull[0] / len, mAttractorPull[1] / len,
                            mAttractorPull[2] / len};
    Uint8 side = kVYRPathAnySide;
    // The answer is ignored on purpose of the side alone: even a pull well off the four axes
    // biases towards the nearest side that has a path.
    PickCardinalSide(piece, dir, &side, true);
    if (side > 3)
        return true;
    const Uint8 opposite = static_cast<Uint8>((side + 2) % 4);
    cIVYRPathInfo* info = piece->GetPathInfo();
    for (Uint8 row = 0; row < 4; ++row)
    {
        // Type 0 matches any type, so a row is skipped when no path at all leads from it to the
        // side.
        if (!info || !VYRGroundHasPath(*info, 0, row, side))
            continue;
        // The floor of 100 gives the pull an effect even where the opposite exit has little
        // weight. With strength 50 and an opposite weight of 40, x is 100 * 50 * 0.01 = 50: the
        // side gains 50 and the opposite drops to 0, not -10.
        const Float32 x =
            std::max(weights[row][opposite], 100.0f) * std::fabs(mAttractorStrength) * 0.01f;
        weights[row][side] += x;
        weights[row][opposite] = std::max(weights[row][opposite] - x, 0.0f);
    }
    return true;
}

// Compares the direction with the four side vectors by dot product. The side is written even when
// the answer is false; true needs a match of at least 0.6, about 53 degrees for a unit vector, so
// callers should pass a normalised direction.
bool cVYRGroundAutomaton::PickCardinalSide(cIVYRNetworkOccupant* piece,
                                           const Float32 (&direction)[3], Uint8* side,
                                           bool needPath) const
{
    static constexpr Float32 kSides[4][3] = {{-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}};
    // Below any dot product of unit vectors, so the first usable side is accepted even if it
    // points the wrong way.
    Float32 best = -2.0f;
    Uint8 chosen = kVYRPathAnySide;
    for (Uint8 i = 0; i < 4; ++i)
    {
        const Float32 d =
            kSides[i][0] * direction[0] + kSides[i][1] * direction[1] + kSides[i][2] * direction[2];
        // Being strict, this gives a tie to the lower side: a direction midway between +x and +z
        // picks 2.
        if (!(d > best))
            continue;
        if (needPath && !_HasPathFor(piece, VYRPathKeyType(mPathKey), kVYRPathAnySide, i))
            continue;
        chosen = i;
        best = d;
    }
    if (side)
        *side = chosen;
    return chosen != kVYRPathAnySide && best >= 0.6f;
}

// Searches depth first for the cheapest path on this entry, counting the best continuation over
// all later entries. The cost adds up the gaps between one path's end and the next one's start
// plus a congestion penalty; path length plays no part.
bool cVYRGroundAutomaton::ChoosePath(size_t position, const Float32 (&from)[3], Uint32* key,
                                     Float32* cost)
{
    if (position >= mPlannedPaths.size())
        return false;
    const cVYRPlannedPath& entry = mPlannedPaths[position];
    cIVYRPathInfo* info = entry.piece ? entry.piece->GetPathInfo() : nullptr;
    if (!info)
        return false;
    const Float32 radius = HasSpecialRoute() ? 32.0f : 4.0f;
    const cVYRPathPoint point{from[0], from[1], from[2]};
    const tVYRPathKeyList candidates =
        info->GetPathsStartingNear(VYRPathKeyType(entry.key), point, VYRPathKeyEntry(entry.key),
                                   VYRPathKeyExit(entry.key), radius);
    if (candidates.empty())
        return false;
    const auto startDistance = [&](Uint32 candidate)
    {
        const cVYRPathRecord* path = info->FindPath(candidate, nullptr);
        return path && !path->points.empty() ? RouteDistance(from, path->points.front()) : 0.0f;
    };
    // With no alternative the path is taken at once, so its cost leaves out congestion and the
    // entries after it.
    if (candidates.size() == 1)
    {
        *key = candidates.front();
        *cost = startDistance(candidates.front());
        return true;
    }
    *cost = std::numeric_limits<Float32>::max();
    *key = 0;
    bool result = false;
    cIVYRTrafficNetworkMap* map = _Map();
    for (const Uint32 candidate : candidates)
    {
        Float32 d = startDistance(candidate);
        // A candidate from which the next entry can't be continued is dropped, however near it
        // starts. With gaps of 0 and 2 and following costs of 6 and 1, the totals are 6 and 3, and
        // the second wins before congestion.
        if (position + 1 < mPlannedPaths.size())
        {
            const cVYRPathRecord* path = info->FindPath(candidate, nullptr);
            if (!path || path->points.empty())
                continue;
            const Float32 end[3] = {path->points.back().x, path->points.back().y,
                                    path->points.back().z};
            Uint32 nextKey = 0;
            Float32 nextCost = 0.0f;
            if (!ChoosePath(position + 1, end, &nextKey, &nextCost))
                continue;
            d += nextCost;
        }
        const Float32 congestion =
            map ? static_cast<Float32>(map->CountAutomataOnPiece(entry.piece.get(), candidate))
                : 0.0f;
        const Float32 c = d + congestion * VYRGetGroundTuning().congestionPenalty;
        // Ties stay with the earlier candidate, and a NaN or negative cost fails the test.
        if (c >= 0.0f && c < *cost)
        {
            *cost = c;
            *key = candidate;
            result = true;
        }
    }
    return result;
}

// An empty route is refused and leaves the old one in place. Otherwise the route is replaced even
// if starting on it then fails; the argument is passed on as the keep flag.
bool cVYRGroundAutomaton::SetCellRoute(const cVYRCellRoute& route, bool start, Uint32 argument)
{
    if (route.empty())
        return false;
    mCellRoute = route;
    if (start && !BeginCellRoute(argument))
        return false;
    ResumeSpeed();
    return true;
}

// Switches to following the cell route, either from the present piece or by placing the automaton
// on a piece in the first cell.
bool cVYRGroundAutomaton::BeginCellRoute(Uint32 keep)
{
    cVYRGroundAutomataManager* manager = GetManager();
    cIVYRTrafficNetworkMap* map = _Map();
    if (!manager || !map)
        return false;
    // Entries planned for the earlier trip must go, so that FillPlannedPaths starts again from the
    // current piece and key.
    _ClearPlannedPaths();
    SetSpecialRoute(true);
    // NextPath does nothing while this flag is set.
    SetFlag(kVYRGroundFlagIgnorePaths, false);
    // Kept where it stands: the route is walked from the next planned piece on.
    if (keep)
        return true;
    if (mCellRoute.empty())
        return false;
    const cVYRRouteCell first = mCellRoute.front();
    // The first cell is where the automaton gets placed, so it is used up here and ChooseRouteStep
    // continues with the second.
    mCellRoute.pop_front();
    const bool single = mCellRoute.empty();
    // The exit must face the second cell; a route of one cell leads nowhere further, so any exit
    // will do.
    const Uint8 exit = single ? kVYRPathAnySide : SideToward(first, mCellRoute.front());
    const Uint32 type = manager->GetTransportType(this);
    for (cVYRTrafficMapPiece* record = map->GetCellPiecesChecked(first.x, first.z); record;
         record = record->next)
    {
        cIVYRPathInfo* info = record->occupant ? record->occupant->GetPathInfo() : nullptr;
        Uint32 key = 0;
        const cVYRPathRecord* path =
            info ? info->PickRandomPathMatching(type, kVYRPathAnySide, exit, VYRGetAutomataRandom(),
                                                &key, nullptr)
                 : nullptr;
        // Pieces without a usable path of the transport type are passed over, and false is
        // returned if the whole cell has none.
        if (!path || path->points.empty())
            continue;
        SetPath(record->occupant, key, path, true);
        const cVYRPathPoint& a = path->points.front();
        const cVYRPathPoint& b = path->points.back();
        const Float32 facing[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        // A route of one cell is already complete: the automaton is put at the middle of the path
        // and marked as arrived.
        if (single)
        {
            cVYRPathPoint middle = a;
            info->GetPathMidpoint(path->points, middle);
            const Float32 at[3] = {middle.x, middle.y, middle.z};
            MoveTo(at, facing);
            SetFlag(kVYRAutomatonFlagReachedDest, true);
        }
        else
        {
            // A longer route begins at the path's first point, facing its last, so that the whole
            // piece is driven.
            const Float32 at[3] = {a.x, a.y, a.z};
            MoveTo(at, facing);
        }
        return true;
    }
    return false;
}
