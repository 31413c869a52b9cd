/*
 * Turns a path set kept in an owner's local space into one placed in the world, and adjusts sets
 * afterwards for one-way roads, neighbours and moves. Sides run 0 to 3 for low x, low z, high x
 * and high z, with 255 for any. Keys and points must agree: wherever a path is turned round, its
 * entry and exit swap and its points reverse. CreatePlaced leaves its source alone and
 * ReportConnections only reads, while the other methods edit the set they are called on.
 */
#include "automata/paths/cVYRPathInfo.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

// A middle point is added where the surface leaves a two-point path by more than this.
constexpr Float32 kPlacementMiddleRise = 0.2f;
constexpr Float32 kPlacementHalfPi = 1.5707964f;
// The road-like network types: Road, Street, Avenue, OneWayRoad and DirtRoad.
constexpr Uint32 kPlacementRoadTypes = 0xC49;
constexpr Uint32 kPlacementOneWayRoad = 10;
constexpr Float32 kPlacementEndpointTolerance = 1.0f;
constexpr Float32 kPlacementNeighbourGap = 1.0f;
constexpr Float32 kPlacementCellHalf = 8.0f;

// Mirroring negates x only, so low x and high x trade places, while sides 1, 3 and 255 stay as
// they are.
Uint8 _PlacementMirrorSide(Uint8 side)
{
    return side == 0 ? 2 : side == 2 ? 0 : side;
}

// Each quarter turn moves a side on by one, as the rotation in CreatePlaced moves the points: with
// r of 1, a point at x -8, z 0 lands at x 0, z -8, taking side 0 to side 1. Side 3 wraps to 0.
Uint8 _PlacementRotateSide(Uint8 side, Uint32 r)
{
    return side == kVYRPathAnySide || r == 0 ? side : Uint8((side + r) % 4);
}

// The entering-blocked and leaving-blocked bits of each side.
constexpr Uint8 kPlacementEnterBlocked[4] = {0x02, 0x08, 0x10, 0x40};
// The leaving bit sits below the entering bit for sides 0 and 1 but above it for sides 2 and 3, so
// neither table can be derived from the other by one shift.
constexpr Uint8 kPlacementLeaveBlocked[4] = {0x01, 0x04, 0x20, 0x80};

// The range test comes first so that a side of 255 never indexes the table; such a side counts as
// open.
bool _PlacementEnterBlocked(Uint8 flags, Uint8 side)
{
    return side < 4 && (flags & kPlacementEnterBlocked[side]);
}

bool _PlacementLeaveBlocked(Uint8 flags, Uint8 side)
{
    return side < 4 && (flags & kPlacementLeaveBlocked[side]);
}

// A side below 4 that the mask leaves out.
bool _PlacementSideMissing(Uint8 side, Uint8 mask)
{
    return side < 4 && !(mask & (1u << side));
}

Float32 _PlacementDistance(const cVYRPathPoint& a, const cVYRPathPoint& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

} // namespace

// Builds a new set and hands it over with one reference, which the caller must release. Each point
// is adjusted by the owner in local space, rotated, mirrored if flipped, then moved to the owner's
// position.
cIVYRPathInfo* cVYRPathInfo::CreatePlaced(cIVYRPathOwner& owner) const
{
    auto* placed = new cVYRPathInfo;
    placed->AddRef();
    const bool flipped = owner.IsFlipped();
    const Uint32 r = owner.GetRotation() & 3;
    Float32 origin[3] = {};
    owner.GetPosition(origin);
    const bool rightHand = VYRIsRightHandTraffic();
    const Float32 angle = Float32(r) * kPlacementHalfPi;
    const Float32 c = std::cos(angle), s = std::sin(angle);
    const bool flat = !Is3D();
    const auto place = [&](cVYRPathPoint point) {
        owner.AdjustPathPoint(point);
        const Float32 x = point.x * c - point.z * s;
        cVYRPathPoint out{(flipped ? -x : x) + origin[0], point.y + origin[1],
                          point.x * s + point.z * c + origin[2]};
        // A flat set has no heights of its own, so the surface is sampled at the final world x and
        // z; this must follow the rotation and the move.
        if (flat)
            out.y = owner.GetHeightAt(out.x, out.z);
        return out;
    };
    const Uint8 highest = GetHighestPathNumber();

    for (const auto& [key, record] : mPaths)
    {
        const Uint32 kind = VYRPathKeyKind(key);
        const Uint32 type = VYRPathKeyType(key);
        Uint8 number = VYRPathKeyNumber(key);
        // Sides are rotated before they are mirrored, the same order the points go through;
        // swapping the two would give keys that disagree with the geometry.
        Uint8 entry = _PlacementRotateSide(VYRPathKeyEntry(key), r);
        Uint8 exit = _PlacementRotateSide(VYRPathKeyExit(key), r);
        if (kind == kVYRPathKindPath)
        {
            bool reverse = false;
            // A mirror image would run the wrong way, so the path is reversed as well. A path from
            // 0 to 2 mirrors to 2 to 0 and reverses back to 0 to 2, while with a highest number of
            // 2 its number 0 becomes 2, because the lanes have changed places.
            if (flipped)
            {
                const Uint8 mirroredEntry = _PlacementMirrorSide(exit);
                exit = _PlacementMirrorSide(entry);
                entry = mirroredEntry;
                number = Uint8(highest - number);
                reverse = true;
            }
            // Types 1 and 5 run the other way under left-hand traffic. On a flipped owner this
            // second reversal cancels the first, so the points keep their stored order.
            if ((type == 1 || type == 5) && !rightHand)
            {
                std::swap(entry, exit);
                reverse = !reverse;
            }
            cVYRPathRecord* added = placed->AddPathByParts(type, entry, exit, number);
            if (!added)
                continue;
            added->flags = record.flags;
            added->points.reserve(record.points.size() + 1);
            if (reverse)
                for (auto it = record.points.rbegin(); it != record.points.rend(); ++it)
                    added->points.push_back(place(*it));
            else
                for (const cVYRPathPoint& point : record.points)
                    added->points.push_back(place(point));
            VYRComputePathLength(*added);
            // Two points make a straight line that may cut through a hump or hang over a dip. With
            // both ends at height 10 and the surface at 10.5 halfway, the gap of 0.5 exceeds 0.2
            // and a third point is added; a surface at 10.1 adds none.
            if (flat && record.points.size() == 2)
            {
                const cVYRPathPoint& a = added->points[0];
                const cVYRPathPoint& b = added->points[1];
                cVYRPathPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
                const Float32 h = owner.GetHeightAt(middle.x, middle.z);
                if (std::fabs(h - middle.y) > kPlacementMiddleRise)
                {
                    middle.y = h;
                    added->points.insert(added->points.begin() + 1, middle);
                    // The length computed earlier covered the straight line only, so it is
                    // replaced by the sum of the two new legs. The ends are read afresh because
                    // the insertion has shifted what a and b referred to.
                    added->length = _PlacementDistance(middle, added->points.front()) +
                                    _PlacementDistance(added->points.back(), middle);
                }
            }
        }
        else if (kind == kVYRPathKindStop && !record.points.empty())
        {
            // The any-number value must survive as it is; subtracting it would tie the stop point
            // to one particular number.
            if (flipped && number != kVYRPathAnyNumber)
                number = Uint8(highest - number);
            placed->AddStopPoint(place(record.points.front()),
                                 VYRMakePathKey(kVYRPathKindStop, type, entry, exit, number));
        }
    }

    // Flipping moves the file flag to the paths running the opposite way, so a flag on 0 to 2 ends
    // up on the paths from 2 to 0, whatever their type or number. All flags are collected and
    // cleared before any is set, otherwise the first loop could clear one just moved.
    if (flipped)
    {
        tVYRPathKeyList flagged;
        for (auto& [key, record] : placed->mPaths)
            if (record.flags & kVYRPathFlagFile)
            {
                record.flags &= ~kVYRPathFlagFile;
                flagged.push_back(key);
            }
        for (const Uint32 key : flagged)
            for (auto& [other, record] : placed->mPaths)
                if (VYRPathKeyKind(other) == kVYRPathKindPath &&
                    VYRPathKeyEntry(other) == VYRPathKeyExit(key) &&
                    VYRPathKeyExit(other) == VYRPathKeyEntry(key))
                    record.flags |= kVYRPathFlagFile;
    }
    placed->Set3D(Is3D());
    return placed;
}

// Removes type 1 entries that go against a one-way road, and puts a reversed copy in place of a
// path where the opposite direction is open. With flags 0x02, entering by side 0 is blocked, so a
// path from 0 to 2 becomes one from 2 to 0 if both sides carry one-way road. Stop points are
// removed without a replacement.
void cVYRPathInfo::ApplyOneWayRules(cIVYRPathOwner& owner)
{
    const Uint8 flags = owner.GetOneWayFlags();
    const Uint8 oneWay = owner.GetOneWaySides(kPlacementOneWayRoad);
    Uint8 road = 0;
    for (Uint32 t = 0; t < 13; ++t)
        if (kPlacementRoadTypes & (1u << t))
            road |= owner.GetRoadSides(t);

    // Reversed copies wait here until the scan ends, so the loop never meets its own additions.
    std::vector<std::pair<Uint32, cVYRPathRecord>> reversed;
    for (auto it = mPaths.begin(); it != mPaths.end();)
    {
        const Uint32 key = it->first;
        const Uint8 e = VYRPathKeyEntry(key), x = VYRPathKeyExit(key);
        const bool wrongWay = _PlacementEnterBlocked(flags, e) || _PlacementLeaveBlocked(flags, x);
        if (VYRPathKeyType(key) != 1 || _PlacementSideMissing(e, road) ||
            _PlacementSideMissing(x, road) || !wrongWay)
        {
            ++it;
            continue;
        }
        if (VYRPathKeyKind(key) == kVYRPathKindPath && !_PlacementEnterBlocked(flags, x) &&
            !_PlacementLeaveBlocked(flags, e) && !_PlacementSideMissing(e, oneWay) &&
            !_PlacementSideMissing(x, oneWay))
        {
            cVYRPathRecord copy;
            copy.points.assign(it->second.points.rbegin(), it->second.points.rend());
            copy.length = it->second.length;
            copy.flags = it->second.flags;
            reversed.emplace_back(key, std::move(copy));
        }
        // Erasing yields the next iterator, which is why the loop header has no increment.
        it = mPaths.erase(it);
    }
    // Paths may already run in the new direction, so a key is requested from FindFreeKey instead
    // of reusing the old number outright.
    for (auto& [key, record] : reversed)
        mPaths[FindFreeKey(1, VYRPathKeyExit(key), VYRPathKeyEntry(key), VYRPathKeyNumber(key))] =
            std::move(record);
}

// The owner is called once per path, so lanes that share a type and sides report the same
// connection repeatedly.
void cVYRPathInfo::ReportConnections(cIVYRPathOwner& owner) const
{
    for (const auto& entry : mPaths)
        if (VYRPathKeyKind(entry.first) == kVYRPathKindPath)
            owner.AddPathConnection(VYRPathKeyType(entry.first), VYRPathKeyEntry(entry.first),
                                    VYRPathKeyExit(entry.first));
}

// Stored lengths stay right, since moving every point equally changes no distance between them.
void cVYRPathInfo::Translate(Float32 dx, Float32 dy, Float32 dz)
{
    for (auto& entry : mPaths)
        for (cVYRPathPoint& point : entry.second.points)
            point = {point.x + dx, point.y + dy, point.z + dz};
}

// Stop points are copied too, keeping their kind. A key already present is left alone and not
// counted, so with a fromType of 0, two types sharing sides and number yield one copy.
Uint32 cVYRPathInfo::CopyPathsToType(Uint8 number, Uint32 fromType, Uint32 toType, bool reverse)
{
    std::vector<std::pair<Uint32, cVYRPathRecord>> copies;
    for (const auto& [key, record] : mPaths)
    {
        if ((fromType != 0 && VYRPathKeyType(key) != fromType) ||
            (number != kVYRPathAnyNumber && VYRPathKeyNumber(key) != number))
            continue;
        const Uint8 e = VYRPathKeyEntry(key), x = VYRPathKeyExit(key);
        const Uint32 copyKey = VYRMakePathKey(VYRPathKeyKind(key), toType, reverse ? x : e,
                                              reverse ? e : x, VYRPathKeyNumber(key));
        cVYRPathRecord copy = record;
        if (reverse)
            copy.points.assign(record.points.rbegin(), record.points.rend());
        copies.emplace_back(copyKey, std::move(copy));
    }
    Uint32 added = 0;
    for (auto& [key, record] : copies)
        added += mPaths.try_emplace(key, std::move(record)).second ? 1 : 0;
    return added;
}

void cVYRPathInfo::ConnectToNeighbour(cIVYRPathOwner& owner, cIVYRPathOwner& neighbour)
{
    Sint32 own[4] = {}, other[4] = {};
    owner.GetCellRect(own);
    neighbour.GetCellRect(other);
    // Compares the low corners of the two cell rectangles, x before z. An owner at 5, 5 with a
    // neighbour at 6, 5 gives side 2.
    const Uint8 side = other[0] > own[0]   ? 2
                       : other[1] > own[1] ? 3
                       : other[0] < own[0] ? 0
                       : other[1] < own[1] ? 1
                                           : 0;
    cIVYRPathInfo* next = neighbour.GetWorldPathInfo();
    if (!next)
        return;
    for (auto& [key, record] : mPaths)
    {
        if (VYRPathKeyExit(key) != side || record.points.empty())
            continue;
        // The neighbour is asked for the same key, meaning the path that carries on with equal
        // type, sides and number. If it starts more than 1 unit from this path's end, its first
        // point is appended to bridge the gap.
        const cVYRPathRecord* found = next->FindPath(key, nullptr);
        if (found && !found->points.empty() &&
            _PlacementDistance(found->points.front(), record.points.back()) >
                kPlacementNeighbourGap)
            record.points.push_back(found->points.front());
    }
}

// Checks that each path starts and ends on the cell edge its key names, and flags every one that
// does not rather than stopping at the first. The flag is only ever set here, never cleared.
bool cVYRPathInfo::ValidateEndpoints(cIVYRPathOwner& owner)
{
    Float32 cx = 0, cz = 0;
    owner.GetCellCentre(cx, cz);
    const Float32 edges[4] = {cx - kPlacementCellHalf, cz - kPlacementCellHalf,
                              cx + kPlacementCellHalf, cz + kPlacementCellHalf};
    const auto off = [&](Uint8 side, const cVYRPathPoint& point) {
        if (side >= 4)
            return false;
        const Float32 coordinate = side % 2 == 0 ? point.x : point.z;
        // Written as a negated less-than so that a NaN coordinate counts as off. With the edge at
        // 32, an end at 31.5 passes and one at 31 fails.
        return !(std::fabs(coordinate - edges[side]) < kPlacementEndpointTolerance);
    };
    bool valid = true;
    for (auto& [key, record] : mPaths)
    {
        if (VYRPathKeyKind(key) != kVYRPathKindPath || record.points.empty())
            continue;
        if (off(VYRPathKeyEntry(key), record.points.front()) ||
            off(VYRPathKeyExit(key), record.points.back()))
        {
            record.flags |= kVYRPathFlagEndpointOff;
            valid = false;
        }
    }
    return valid;
}
