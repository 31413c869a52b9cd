/*
 * Answers geometric questions about the paths of a set: the next vertex, where a position falls on
 * a path, the middle of a path, and where a line ahead meets another path. The set is only read;
 * answers go out through the caller's references and optional pointers. The projection and the
 * crossing probe look for hits in the x and z plane and settle the height separately.
 * ProjectOntoNearestPath and FindFarthestMidpoint run the single-path methods over mPaths and keep
 * the best answer.
 */
#include "automata/paths/cVYRPathInfo.h"

#include "util/VYRSegments.h"
#include "util/cPXRandom.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// A vertex counts as ahead unless it lies nearly straight behind.
constexpr Float32 kGeometryAheadCosine = -0.2f;
// The probe across a segment reaches this far to either side.
constexpr Float32 kGeometryProbeHalfWidth = 8.0f;
// A projection this close stops the search over paths.
constexpr Float32 kGeometryCloseEnough = 0.001f;
// The crossing probe looks three cells ahead.
constexpr Float32 kGeometryCrossingReach = 48.0f;

Float32 _GeometryLength(const cVYRPathPoint& d)
{
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

cVYRPathPoint _GeometryMinus(const cVYRPathPoint& a, const cVYRPathPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The unit vector from the first to the last point; zero when they meet.
cVYRPathPoint _GeometryDirection(const std::vector<cVYRPathPoint>& points)
{
    if (points.empty())
        return {};
    const cVYRPathPoint d = _GeometryMinus(points.back(), points.front());
    const Float32 length = _GeometryLength(d);
    return length > 0 ? cVYRPathPoint{d.x / length, d.y / length, d.z / length} : cVYRPathPoint{};
}

// The point at distance along the segment from a towards b.
cVYRPathPoint _GeometryAlong(const cVYRPathPoint& a, const cVYRPathPoint& b, Float32 distance)
{
    const cVYRPathPoint d = _GeometryMinus(b, a);
    const Float32 length = _GeometryLength(d);
    // Meeting points would divide by zero. The distance is not clamped, so callers keep it between
    // 0 and the segment's length; beyond that the result would lie past b.
    if (length <= 0)
        return a;
    const Float32 f = distance / length;
    return {a.x + d.x * f, a.y + d.y * f, a.z + d.z * f};
}

} // namespace

bool cVYRPathInfo::FindNextVertex(const std::vector<cVYRPathPoint>& points,
                                  const cVYRPathPoint& position, cVYRPathPoint& out,
                                  Sint32& vertex) const
{
    // The caller's vertex is where the search starts and, on success, where the result goes. An
    // index out of range starts again at 0.
    if (vertex < 0 || std::size_t(vertex) >= points.size())
        vertex = 0;
    if (points.empty())
        return false;
    const cVYRPathPoint direction = _GeometryDirection(points);
    bool ahead = false;
    Float32 best = FLT_MAX;
    for (std::size_t i = std::size_t(vertex); i < points.size(); ++i)
    {
        cVYRPathPoint d = _GeometryMinus(points[i], position);
        if (!Is3D())
            d.y = 0;
        const Float32 r = _GeometryLength(d);
        // A vertex right at the position has no direction, and skipping it lets the search move on
        // along the path.
        if (r == 0)
            continue;
        // Measured against the line from first to last point, not the local segment. A cosine of
        // -0.2 is about 102 degrees, so vertices to the side still count. When the ends meet, the
        // direction is zero and no vertex is ruled out.
        const Float32 cosine = (d.x * direction.x + d.y * direction.y + d.z * direction.z) / r;
        if (cosine <= kGeometryAheadCosine)
            continue;
        ahead = true;
        if (r < best)
        {
            out = points[i];
            vertex = Sint32(i);
            best = r;
        }
    }
    return ahead;
}

Sint32 cVYRPathInfo::ProjectOntoPath(cVYRPathPoint& position,
                                     const std::vector<cVYRPathPoint>* points) const
{
    if (!points || points->empty())
        return -1;
    const std::vector<cVYRPathPoint>& p = *points;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
    {
        const cVYRPathPoint d = _GeometryMinus(p[i + 1], p[i]);
        const Float32 length = _GeometryLength(d);
        if (length == 0)
            continue;
        // (d.z, -d.x) is the segment turned a quarter in the plane. For a level segment from x = 0
        // to 10 at z = 0, a position at x = 4, z = 3 is probed from z = -5 to 11 and lands on x =
        // 4. The first segment crossed wins, even if a later one is nearer.
        const Float32 sx = d.z * kGeometryProbeHalfWidth / length;
        const Float32 sz = -d.x * kGeometryProbeHalfWidth / length;
        const Float32 probeA[2] = {position.x + sx, position.z + sz};
        const Float32 probeB[2] = {position.x - sx, position.z - sz};
        const Float32 start[2] = {p[i].x, p[i].z};
        const Float32 end[2] = {p[i + 1].x, p[i + 1].z};
        Float32 crossing[2] = {};
        if (!VYRIntersectSegments2D(probeA, probeB, start, end, crossing))
            continue;
        const Float32 horizontal = d.x * d.x + d.z * d.z;
        const Float32 cx = crossing[0] - p[i].x, cz = crossing[1] - p[i].z;
        // Squared distances, as the rise is laid on.
        const Float32 t = horizontal < 0.0001f ? 0.0f : (cx * cx + cz * cz) / horizontal;
        position = {crossing[0], p[i].y + d.y * t, crossing[1]};
        return Sint32(i);
    }
    // The probe met no segment, as when the position is beyond an end or too far to the side, so
    // it snaps to the nearer end.
    const cVYRPathPoint toLast = _GeometryMinus(p.back(), position);
    const cVYRPathPoint toFirst = _GeometryMinus(p.front(), position);
    // The last point belongs to segment size - 2. A single point is equally far as first and last,
    // fails this test and answers 0, so -1 still means failure.
    if (_GeometryLength(toLast) < _GeometryLength(toFirst))
    {
        position = p.back();
        return Sint32(p.size()) - 2;
    }
    position = p.front();
    return 0;
}

Sint32 cVYRPathInfo::ProjectOntoNearestPath(cVYRPathPoint& position, Uint32 type,
                                            Uint32* key) const
{
    const cVYRPathPoint start = position;
    Float32 best = FLT_MAX;
    Sint32 result = -1;
    for (const auto& [candidate, record] : mPaths)
    {
        // Type 0 admits every type. The kind is not tested, so the single point of a stop record
        // can be the answer too.
        if (type != 0 && VYRPathKeyType(candidate) != type)
            continue;
        cVYRPathPoint projected = start;
        const Sint32 segment = ProjectOntoPath(projected, &record.points);
        if (segment == -1)
            continue;
        const Float32 d = _GeometryLength(_GeometryMinus(projected, start));
        if (d < best)
        {
            position = projected;
            if (key)
                *key = candidate;
            result = segment;
            best = d;
            if (d <= kGeometryCloseEnough)
                return segment;
        }
    }
    return result;
}

bool cVYRPathInfo::FindFarthestMidpoint(Uint32 type, const cVYRPathPoint& point,
                                        cVYRPathPoint& out, Uint32* key) const
{
    // With 0 as the start and a strict test, a midpoint exactly at the point is not taken. If
    // nothing is farther, the outputs stay as they were.
    Float32 best = 0;
    bool found = false;
    for (const auto& [candidate, record] : mPaths)
    {
        if (type != 0 && VYRPathKeyType(candidate) != type)
            continue;
        cVYRPathPoint middle;
        if (!GetPathMidpoint(record.points, middle))
            continue;
        const Float32 d = _Distance(point, middle);
        if (d > best)
        {
            out = middle;
            if (key)
                *key = candidate;
            best = d;
            found = true;
        }
    }
    return found;
}

bool cVYRPathInfo::GetPathMidpoint(const std::vector<cVYRPathPoint>& points,
                                   cVYRPathPoint& out) const
{
    if (points.size() < 2)
        return false;
    Float32 total = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        total += _GeometryLength(_GeometryMinus(points[i + 1], points[i]));
    // Half the length travelled, not half the vertices. For points at x = 0, 10 and 30, half is
    // 15: the first segment covers 10, so the middle is 5 into the second, at x = 15.
    const Float32 half = total / 2;
    Float32 covered = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const Float32 segment = _GeometryLength(_GeometryMinus(points[i + 1], points[i]));
        // Both loops add the same lengths in the same order, so with finite coordinates the last
        // segment reaches half at the latest. If all points coincide, the first is the answer.
        if (covered + segment >= half)
        {
            out = _GeometryAlong(points[i], points[i + 1], half - covered);
            return true;
        }
        covered += segment;
    }
    return false;
}

bool cVYRPathInfo::GetRandomPointOnPath(Uint32 key, cVYRPathPoint& out) const
{
    Float32 length = 0;
    const cVYRPathRecord* record = FindPath(key, &length);
    if (!record)
        return false;
    cPXRandom random(cPXRandom::kSeedFromClock);
    // A distance along the path, used up segment by segment: with segments of 10 and 20, a draw of
    // 12 lands 2 into the second.
    Float32 r = Float32(random.RangeDouble(0.0, length));
    for (std::size_t i = 0; i + 1 < record->points.size(); ++i)
    {
        const Float32 segment =
            _GeometryLength(_GeometryMinus(record->points[i + 1], record->points[i]));
        if (r < segment)
        {
            out = _GeometryAlong(record->points[i], record->points[i + 1], r);
            return true;
        }
        r -= segment;
    }
    // Reached when the record has no segments or the drawn distance is not below their sum, so a
    // known key can still give false.
    return false;
}

bool cVYRPathInfo::FindCrossing(Uint32 key, const cVYRPathPoint& point,
                                const cVYRPathPoint& direction, Float32 minimumCosine,
                                cVYRPathPoint& out, Uint32* outKey, Sint32* segment) const
{
    const Float32 probeA[2] = {point.x, point.z};
    // The direction is not normalised here, so the reach is 48 only for a unit vector: from x =
    // 100 along (1, 0, 0) it ends at x = 148.
    const Float32 probeB[2] = {point.x + direction.x * kGeometryCrossingReach,
                               point.z + direction.z * kGeometryCrossingReach};
    const auto own = mPaths.find(key);
    if (own == mPaths.end())
        return false;
    const cVYRPathPoint ownDirection = _GeometryDirection(own->second.points);
    bool found = false;
    Float32 best = FLT_MAX;
    for (const auto& [candidate, record] : mPaths)
    {
        if (candidate == key || VYRPathKeyKind(candidate) != VYRPathKeyKind(key) ||
            VYRPathKeyType(candidate) != VYRPathKeyType(key))
            continue;
        // Both directions run from first to last point, so their dot product is the cosine between
        // the paths; a minimum of 0 drops those running against this one.
        const cVYRPathPoint other = _GeometryDirection(record.points);
        if (ownDirection.x * other.x + ownDirection.y * other.y + ownDirection.z * other.z <
            minimumCosine)
            continue;
        for (std::size_t i = 0; i + 1 < record.points.size(); ++i)
        {
            const Float32 start[2] = {record.points[i].x, record.points[i].z};
            const Float32 end[2] = {record.points[i + 1].x, record.points[i + 1].z};
            Float32 crossing[2] = {};
            if (!VYRIntersectSegments2D(probeA, probeB, start, end, crossing))
                continue;
            const Float32 d = std::hypot(crossing[0] - point.x, crossing[1] - point.z);
            if (d < best)
            {
                best = d;
                // The height is the caller's, not that of the path crossed.
                out = {crossing[0], point.y, crossing[1]};
                if (outKey)
                    *outKey = candidate;
                if (segment)
                    *segment = Sint32(i);
                found = true;
            }
        }
    }
    return found;
}
