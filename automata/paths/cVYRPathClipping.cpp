/*
 * Cuts the paths of a set to a rectangle after moving them, and gives the pieces to a new set.
 * CreateClipped walks each polyline with an outcode per point, cuts the segments that cross an
 * edge through VYRClipSegmentToRect, and stores each stretch inside as a path of its own with the
 * sides it enters and leaves by. RemoveDuplicatePaths then thins out lanes that ended up alike.
 * The rectangle is x0, z0, x1, z1, so that an edge's index is also its side number and its outcode
 * bit.
 */
#include "automata/paths/cVYRPathInfo.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

// A point this close to an edge enters or leaves through it.
constexpr Float32 kClipEdgeReach = 0.1f;
// Points this close in every coordinate are one.
constexpr Float32 kClipSamePoint = 0.001f;
// Lanes whose ends lie this close are the same lane.
constexpr Float32 kClipDuplicateLane = 1.0f;

Uint32 _ClipOutcode(const Float32 (&rect)[4], const cVYRPathPoint& p)
{
    // The comparisons are strict, so a point exactly on an edge counts as inside with code 0.
    return (p.x < rect[0] ? 1u : 0u) | (p.z < rect[1] ? 2u : 0u) | (p.x > rect[2] ? 4u : 0u) |
           (p.z > rect[3] ? 8u : 0u);
}

// The coordinate an edge bounds: x for sides 0 and 2, z for 1 and 3.
Float32 _ClipCoordinate(const cVYRPathPoint& p, Uint32 side)
{
    return side % 2 == 0 ? p.x : p.z;
}

Uint8 _ClipNearSide(const Float32 (&rect)[4], const cVYRPathPoint& p)
{
    // The lowest side wins at a corner: a point on both the x0 and the z0 edge gives side 0.
    for (Uint8 side = 0; side < 4; ++side)
        if (std::fabs(_ClipCoordinate(p, side) - rect[side]) <= kClipEdgeReach)
            return side;
    return kVYRPathAnySide;
}

bool _ClipSame(const cVYRPathPoint& a, const cVYRPathPoint& b)
{
    return std::fabs(a.x - b.x) <= kClipSamePoint && std::fabs(a.y - b.y) <= kClipSamePoint &&
           std::fabs(a.z - b.z) <= kClipSamePoint;
}

cVYRPathPoint _ClipLerp(const cVYRPathPoint& a, const cVYRPathPoint& b, Float32 t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

Float32 _ClipDistance(const cVYRPathPoint& a, const cVYRPathPoint& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                     (b.z - a.z) * (b.z - a.z));
}

} // namespace

// Here a is the outside point that the outcode belongs to, and b the inside one. Of the edges a
// lies beyond, the one with the largest t is crossed last on the way in, so that is where the
// segment meets the rectangle. For 0, 0, 16, 16 with a at x -4, z -8 and b at x 12, z 8, side 0
// gives 0.25 and side 1 gives 0.5: the cut is at x 4, z 0 on side 1. If no edge is found, a comes
// back and side stays as it was.
cVYRPathPoint VYRClipSegmentToRect(const Float32 (&rect)[4], Uint32 outcode,
                                   const cVYRPathPoint& a, const cVYRPathPoint& b, Uint8& side)
{
    Float32 best = 0;
    bool found = false;
    for (Uint8 edge = 0; edge < 4; ++edge)
    {
        if (!(outcode & (1u << edge)))
            continue;
        const Float32 span = _ClipCoordinate(b, edge) - _ClipCoordinate(a, edge);
        if (span == 0)
            continue;
        const Float32 t = (rect[edge] - _ClipCoordinate(a, edge)) / span;
        if (t >= best)
        {
            best = t;
            side = edge;
            found = true;
        }
    }
    return found ? _ClipLerp(a, b, best) : a;
}

cIVYRPathInfo* cVYRPathInfo::CreateClipped(Float32 dx, Float32 dy, Float32 dz,
                                           const Float32 (&rect)[4]) const
{
    auto* clipped = new cVYRPathInfo;
    // This is the one reference the caller receives and has to release.
    clipped->AddRef();
    clipped->Set3D(Is3D());
    for (const auto& entryPair : mPaths)
    {
        const Uint32 key = entryPair.first;
        const cVYRPathRecord& record = entryPair.second;
        const Uint32 type = VYRPathKeyType(key);
        const Uint8 number = VYRPathKeyNumber(key);
        // A piece whose key stays taken up to number 26 is dropped rather than overwriting.
        const auto emit = [&](std::vector<cVYRPathPoint>&& points, Uint8 entry, Uint8 exit) {
            // A path that leaves and comes back yields several pieces from one key, so each piece
            // looks for a free number of its own.
            const Uint32 free = clipped->FindFreeKey(type, entry, exit, number);
            cVYRPathRecord* added = clipped->AddPath(free);
            if (!added)
                return;
            added->points = std::move(points);
            added->flags = record.flags;
            VYRComputePathLength(*added);
        };
        std::vector<cVYRPathPoint> piece;
        Uint8 entry = kVYRPathAnySide;
        Uint32 previousCode = 0;
        cVYRPathPoint previous;
        for (std::size_t i = 0; i < record.points.size(); ++i)
        {
            const cVYRPathPoint& source = record.points[i];
            const cVYRPathPoint p{source.x + dx, source.y + dy, source.z + dz};
            const Uint32 code = _ClipOutcode(rect, p);
            if (code == 0)
            {
                if (i == 0)
                    entry = _ClipNearSide(rect, p);
                else if (previousCode != 0)
                    piece.push_back(VYRClipSegmentToRect(rect, previousCode, previous, p, entry));
                // A vertex on the edge coincides with the cut point just added and would give a
                // segment without length.
                if (piece.empty() || !_ClipSame(piece.back(), p))
                    piece.push_back(p);
            }
            else if (i > 0 && previousCode == 0)
            {
                Uint8 exit = kVYRPathAnySide;
                // The ends are passed in reverse because the clip works from the outside point
                // inwards; the side it reports is then the exit.
                const cVYRPathPoint out = VYRClipSegmentToRect(rect, code, p, previous, exit);
                // One point always stays, so with the cut point added the piece has at least two.
                while (piece.size() > 1 && _ClipSame(piece.back(), out))
                    piece.pop_back();
                piece.push_back(out);
                emit(std::move(piece), entry, exit);
                // The vector was moved from; clearing it gives it a known state before the path
                // enters again.
                piece.clear();
            }
            else if (i > 0 && !(code & previousCode))
            {
                // Both ends outside: the segment may still cut across the rectangle.
                const cVYRPathPoint d{p.x - previous.x, p.y - previous.y, p.z - previous.z};
                Float32 tEnter = 0, tExit = 1;
                Uint8 enterSide = kVYRPathAnySide, exitSide = kVYRPathAnySide;
                for (Uint8 edge = 0; edge < 4; ++edge)
                {
                    const Uint32 bit = 1u << edge;
                    // The codes share no bit here, so a differing bit means the two ends lie on
                    // opposite sides of that edge. The divisor below is therefore never zero.
                    if (((code ^ previousCode) & bit) == 0)
                        continue;
                    const Float32 t = (rect[edge] - _ClipCoordinate(previous, edge)) /
                                      _ClipCoordinate(d, edge);
                    if ((previousCode & bit) && t >= tEnter)
                    {
                        tEnter = t;
                        enterSide = edge;
                    }
                    if ((code & bit) && t <= tExit)
                    {
                        tExit = t;
                        exitSide = edge;
                    }
                }
                // The segment is inside only between the last edge entered and the first one left.
                // From x -4, z 12 to x 4, z 28 with the rectangle 0, 0, 16, 16, it enters at 0.5
                // but leaves at 0.25, so it misses. Touching a corner gives equal values and no
                // piece.
                if (tExit > tEnter)
                    emit({_ClipLerp(previous, p, tEnter), _ClipLerp(previous, p, tExit)}, enterSide,
                         exitSide);
            }
            previous = p;
            previousCode = code;
        }
        // The path ended inside, so its exit is the edge its last point lies near, or no
        // particular side.
        if (!record.points.empty() && previousCode == 0)
            emit(std::move(piece), entry, _ClipNearSide(rect, previous));
    }
    clipped->RemoveDuplicatePaths();
    return clipped;
}

void cVYRPathInfo::RemoveDuplicatePaths()
{
    // After an erase the walk starts again: the erased path's iterator is gone.
    bool removed = true;
    while (removed)
    {
        removed = false;
        for (auto a = mPaths.begin(); a != mPaths.end() && !removed;)
        {
            bool duplicate = false;
            // The mask leaves out the number, so only lanes of the same kind, type and sides are
            // compared, by their end points alone. Since a is the first path with a match, the
            // lower number goes: of numbers 0 and 1, 1 stays.
            for (auto b = mPaths.begin(); b != mPaths.end() && !duplicate; ++b)
                duplicate = a != b && ((a->first ^ b->first) & ~0x00ff0000u) == 0 &&
                            !a->second.points.empty() && !b->second.points.empty() &&
                            _ClipDistance(a->second.points.front(), b->second.points.front()) <
                                kClipDuplicateLane &&
                            _ClipDistance(a->second.points.back(), b->second.points.back()) <
                                kClipDuplicateLane;
            if (duplicate)
            {
                mPaths.erase(a);
                removed = true;
            }
            else
                ++a;
        }
    }
}
