// The trail of a vehicle: the segments it left behind, along which the cars that follow it find
// their places.
#include "automata/ground/cVYRVehicle.h"
#include "automata/paths/cIVYRPathInfo.h"
#include "networks/cIVYRNetworkOccupant.h"

#include <cmath>
#include <vector>

namespace
{

using tPoints = std::vector<cVYRPathPoint>;

bool Normalise(Float32 (&v)[3])
{
    const Float32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.00001f))
        return false;
    for (Float32& c : v)
        c /= length;
    return true;
}

// The crossing of the sphere around from with the piece a -> b that lies behind from.
bool PieceBehind(const cVYRPathPoint& a, const cVYRPathPoint& b, const Float32 (&from)[3],
                 Float32 distance, Float32 (&out)[3])
{
    const Float32 d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    if (std::fabs(d[0]) <= 0.0001f && std::fabs(d[1]) <= 0.0001f && std::fabs(d[2]) <= 0.0001f)
        return false;
    Float32 u[3] = {d[0], d[1], d[2]};
    Normalise(u);
    const Float32 f[3] = {a.x - from[0], a.y - from[1], a.z - from[2]};
    // Solves |a + t * d - from| = distance for t. For a piece from z 0 to z 10, from at z 8 and
    // distance 3, the terms are 100, -160 and 55, the root is 60, and t is 1.1 or 0.5. The first
    // lies off the piece; the second gives z 5, which is 3 behind.
    const Float32 qa = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const Float32 qb = 2.0f * (f[0] * d[0] + f[1] * d[1] + f[2] * d[2]);
    const Float32 qc = f[0] * f[0] + f[1] * f[1] + f[2] * f[2] - distance * distance;
    const Float32 discriminant = qb * qb - 4.0f * qa * qc;
    if (discriminant < 0.0f)
        return false;
    const Float32 root = std::sqrt(discriminant);
    // The second root first: the crossing further along the piece.
    for (const Float32 t : {(-qb + root) / (2.0f * qa), (-qb - root) / (2.0f * qa)})
    {
        if (t < 0.0f || t >= 1.0f)
            continue;
        const Float32 c[3] = {a.x + t * d[0], a.y + t * d[1], a.z + t * d[2]};
        // The way from the crossing to from must run along the piece's direction; otherwise the
        // crossing lies ahead or almost square to the side and is refused.
        Float32 back[3] = {from[0] - c[0], from[1] - c[1], from[2] - c[2]};
        if (!Normalise(back) || u[0] * back[0] + u[1] * back[1] + u[2] * back[2] < 0.1f)
            continue;
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
        return true;
    }
    return false;
}

bool PathBehind(const tPoints& points, const Float32 (&from)[3], Float32 distance,
                Float32 (&out)[3])
{
    // Starts at the newest end of the path. Counting down to 2 also keeps the unsigned index from
    // wrapping on paths with fewer than two points.
    for (size_t i = points.size(); i >= 2; --i)
        if (PieceBehind(points[i - 2], points[i - 1], from, distance, out))
            return true;
    return false;
}

} // namespace

void cVYRVehicle::TrimTrailHistory(cVYRTrailHistory& history, Uint8 keep)
{
    if (TestFlag(kVYRGroundFlagIgnorePaths) || !mPiece || keep == 0)
        return;
    // A vehicle still on the newest segment replaces that entry, so a lane change updates the key
    // without adding a duplicate. With keep 3, a history of A, B, C becomes B, C, D on reaching D.
    if (!history.empty() && history.back().segment == mPiece)
        history.pop_back();
    history.push_back({mPiece, mPathKey});
    while (history.size() > keep)
        history.pop_front();
}

// out is filled either way: true means the point lies on a travelled path, false that it was laid
// out in a straight line.
bool cVYRVehicle::GetPointBehind(const Float32 (&from)[3], Float32 (&out)[3], Float32 distance,
                                 const cVYRTrailHistory& history) const
{
    if (mCurrentPath && PathBehind(mCurrentPath->points, from, distance, out))
        return true;
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        cIVYRPathInfo* info = it->segment ? it->segment->GetPathInfo() : nullptr;
        const cVYRPathRecord* path = info ? info->FindPath(it->lane, nullptr) : nullptr;
        // Stops instead of skipping the entry, since going on would leap over a gap in the trail.
        if (!path)
            break;
        if (PathBehind(path->points, from, distance, out))
            return true;
    }
    Float32 direction[3] = {};
    bool found = false;
    if (mCurrentPath && mSegmentIndex + 1 < mCurrentPath->points.size())
    {
        const cVYRPathPoint& a = mCurrentPath->points[mSegmentIndex];
        const cVYRPathPoint& b = mCurrentPath->points[mSegmentIndex + 1];
        direction[0] = b.x - a.x;
        direction[1] = b.y - a.y;
        direction[2] = b.z - a.z;
        found = Normalise(direction);
    }
    if (!found)
        GetDirection(direction);
    for (int i = 0; i < 3; ++i)
        out[i] = from[i] - direction[i] * distance;
    return false;
}
