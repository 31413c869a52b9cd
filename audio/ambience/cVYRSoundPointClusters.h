#pragma once

#include "util/cIKWUnknown.h"

#include <list>
#include <unordered_map>
#include <vector>

// Gathers the positions of many sound sources into a few clusters: keyed points that come and
// go one by one, and anonymous counted ones. A cluster stays where its first point was, so the
// emitters placed at the centres do not wander while sources move inside them.
class cVYRSoundPointClusters final : public cIKWUnknown
{
public:
    struct sCentre
    {
        Float32 position[3];
    };

    explicit cVYRSoundPointClusters(Float32 defaultRadius);
    ~cVYRSoundPointClusters() override;
    cVYRSoundPointClusters(const cVYRSoundPointClusters&) = delete;
    cVYRSoundPointClusters& operator=(const cVYRSoundPointClusters&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Add(Uint32 key, const Float32 (&position)[3], Float32 radius);
    bool Remove(Uint32 key);
    bool Move(Uint32 key, const Float32 (&position)[3], Float32 radius);
    bool AddCount(const Float32 (&position)[3], Float32 radius);
    // The centres, each put in front of the list as the clusters are walked, their number and
    // the sum of their peak counts; rect (min x, min z, max x, max z) limits them when used.
    void Query(const Float32* rect, std::list<sCentre>& centres, Uint32& count, Uint32& total,
               bool useRect) const;
    // Frees every point; a cluster's count becomes its peak and restarts at 0; unless kept the
    // clusters go too.
    void ClearClusters(bool keep);
    bool Clear();
    void PurgeEmpty();
    // This set becomes one cluster for every cluster of x (of y when swapped) that lies near
    // some cluster of the other.
    void Merge(const cVYRSoundPointClusters& x, const cVYRSoundPointClusters& y, bool swap);

    Uint32 GetClusterCount() const { return mClusterCount; }

private:
    struct sCluster;
    struct sPoint
    {
        Uint32 key;
        sCluster* cluster;
        Float32 position[3];
        Float32 radius;
    };
    struct sCluster
    {
        std::list<sPoint*> points;
        Uint32 count = 0;
        Uint32 peakCount = 0;
        Float32 centre[3] = {};
        Float32 radius = 0.0f;
        bool tag = false;
    };

    // The cluster a point of the radius at the position joins: the first from the newest whose
    // centre lies strictly nearer than the two radii; a new one when none does.
    sCluster& _Attach(const Float32 (&position)[3], Float32 radius);
    static void _Join(sCluster& cluster);

    Uint32 mRefCount = 0;
    std::unordered_map<Uint32, sPoint*> mPoints;
    std::list<sCluster*> mClusters;
    Uint32 mClusterCount = 0;
    Float32 mDefaultRadius;
};
