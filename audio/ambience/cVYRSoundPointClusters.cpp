/*
 * Groups sound points by distance and reports one centre per group. A keyed point sits both in
 * mPoints, for lookup by key, and in its cluster's list, and has to leave both before it is freed.
 * Adding runs through _Attach, which finds or makes the cluster, and _Join, which counts the
 * newcomer; Query then reads the centres and peaks. mClusterCount is kept in step with mClusters
 * by hand at each insertion and removal.
 */
#include "audio/ambience/cVYRSoundPointClusters.h"

#include <algorithm>
#include <cmath>

namespace
{
Float32 ClusterDistance(const Float32 (&a)[3], const Float32 (&b)[3])
{
    const Float32 dx = a[0] - b[0];
    const Float32 dy = a[1] - b[1];
    const Float32 dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

cVYRSoundPointClusters::cVYRSoundPointClusters(Float32 defaultRadius)
    : mDefaultRadius(defaultRadius)
{
}

cVYRSoundPointClusters::~cVYRSoundPointClusters()
{
    ClearClusters(false);
}

bool cVYRSoundPointClusters::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != 1)
    {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIKWUnknown*>(this);
    AddRef();
    return true;
}

Uint32 cVYRSoundPointClusters::Release()
{
    // The count starts at 0, so a Release without any AddRef deletes the object just as the last
    // reference does.
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVYRSoundPointClusters::_Join(sCluster& cluster)
{
    ++cluster.count;
    // Remove lowers count but leaves the peak: three joins and one removal give count 2 and peak
    // 3.
    cluster.peakCount = std::max(cluster.peakCount, cluster.count);
}

cVYRSoundPointClusters::sCluster& cVYRSoundPointClusters::_Attach(const Float32 (&position)[3],
                                                                  Float32 radius)
{
    // The first hit wins even when another centre is nearer. With a cluster radius of 10 and a
    // point radius of 5, a distance of 14 joins and 15 does not.
    for (sCluster* cluster : mClusters)
        if (ClusterDistance(cluster->centre, position) < cluster->radius + radius)
            return *cluster;
    auto* made = new sCluster;
    std::copy(position, position + 3, made->centre);
    // The founding point's own radius serves only its search; later points are measured against
    // the default.
    made->radius = mDefaultRadius;
    mClusters.push_front(made);
    ++mClusterCount;
    return *made;
}

bool cVYRSoundPointClusters::Add(Uint32 key, const Float32 (&position)[3], Float32 radius)
{
    if (mPoints.count(key))
        return false;
    auto* point = new sPoint{key, nullptr, {position[0], position[1], position[2]}, radius};
    mPoints[key] = point;
    sCluster& cluster = _Attach(position, radius);
    cluster.points.push_front(point);
    point->cluster = &cluster;
    _Join(cluster);
    return true;
}

bool cVYRSoundPointClusters::Remove(Uint32 key)
{
    const auto found = mPoints.find(key);
    if (found == mPoints.end())
        return false;
    sPoint* point = found->second;
    mPoints.erase(found);
    // The emptied cluster stays where it is until a purge.
    if (sCluster* cluster = point->cluster)
    {
        cluster->points.remove(point);
        --cluster->count;
    }
    delete point;
    return true;
}

bool cVYRSoundPointClusters::Move(Uint32 key, const Float32 (&position)[3], Float32 radius)
{
    // Add refuses a key it already holds, so the old entry goes first; an unknown key is simply
    // added.
    Remove(key);
    return Add(key, position, radius);
}

bool cVYRSoundPointClusters::AddCount(const Float32 (&position)[3], Float32 radius)
{
    // No sPoint is made, so this count cannot be taken back singly and lasts until ClearClusters.
    _Join(_Attach(position, radius));
    return true;
}

void cVYRSoundPointClusters::Query(const Float32* rect, std::list<sCentre>& centres, Uint32& count,
                                   Uint32& total, bool useRect) const
{
    count = 0;
    total = 0;
    for (const sCluster* cluster : mClusters)
    {
        const Float32 x = cluster->centre[0];
        const Float32 z = cluster->centre[2];
        // Edges count as inside, height is ignored, and a null rect sets no limit even with
        // useRect.
        if (useRect && rect && !(rect[0] <= x && x <= rect[2] && rect[1] <= z && z <= rect[3]))
            continue;
        centres.push_front({{cluster->centre[0], cluster->centre[1], cluster->centre[2]}});
        ++count;
        total += cluster->peakCount;
    }
}

void cVYRSoundPointClusters::ClearClusters(bool keep)
{
    for (auto it = mClusters.begin(); it != mClusters.end();)
    {
        sCluster* cluster = *it;
        for (sPoint* point : cluster->points)
        {
            // The key is read from the point itself, so the map entry has to go before the delete.
            mPoints.erase(point->key);
            delete point;
        }
        cluster->points.clear();
        // The peak takes the count before it is zeroed: count 2 and peak 3 become count 0 and peak
        // 2, so Query on kept clusters still reports the finished round.
        cluster->peakCount = cluster->count;
        cluster->count = 0;
        if (keep)
        {
            ++it;
            continue;
        }
        delete cluster;
        it = mClusters.erase(it);
        --mClusterCount;
    }
}

bool cVYRSoundPointClusters::Clear()
{
    ClearClusters(false);
    return true;
}

void cVYRSoundPointClusters::PurgeEmpty()
{
    for (auto it = mClusters.begin(); it != mClusters.end();)
    {
        // Right after ClearClusters(true) every count is 0 and all clusters would go; after a
        // refill only those that gained nothing do.
        if ((*it)->count != 0)
        {
            ++it;
            continue;
        }
        // Keyed points of an empty cluster are gone already; none can still name it.
        delete *it;
        it = mClusters.erase(it);
        --mClusterCount;
    }
}

void cVYRSoundPointClusters::Merge(const cVYRSoundPointClusters& x, const cVYRSoundPointClusters& y,
                                   bool swap)
{
    const cVYRSoundPointClusters& p = swap ? y : x;
    const cVYRSoundPointClusters& q = swap ? x : y;
    // This set must be neither x nor y, because it is emptied before they are read.
    ClearClusters(false);
    for (sCluster* cluster : p.mClusters)
        cluster->tag = false;
    std::size_t untagged = p.mClusters.size();
    for (const sCluster* near : q.mClusters)
    {
        for (sCluster* candidate : p.mClusters)
        {
            if (untagged == 0)
                return;
            // The tag lets a cluster of p be taken only once, however many of q lie near it. It is
            // written through the stored pointers although p is const.
            if (candidate->tag || !(ClusterDistance(candidate->centre, near->centre) <
                                    candidate->radius + near->radius))
                continue;
            auto* made = new sCluster;
            std::copy(candidate->centre, candidate->centre + 3, made->centre);
            made->radius = candidate->radius;
            // A count of 1 without a point keeps PurgeEmpty from dropping the cluster and makes it
            // add 1 to Query's total.
            made->count = made->peakCount = 1;
            mClusters.push_front(made);
            ++mClusterCount;
            candidate->tag = true;
            --untagged;
        }
    }
}
