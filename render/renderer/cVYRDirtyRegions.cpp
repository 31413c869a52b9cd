/*
 * Collects rectangles that need redrawing and limits their total area. With merging on, Add joins
 * a new rectangle to the listed region where the union wastes least, or appends it if the waste is
 * too great; with merging off it only appends. After a false result the new rectangle is in no
 * region. Take and Clear end a batch, and the next Add into the empty list restarts the frame
 * count.
 */
#include "render/renderer/cVYRDirtyRegions.h"

#include "render/models/cIVYRModelDrawable.h"

#include <algorithm>

namespace
{

Sint64 DirtyArea(const Sint32 (&r)[4])
{
    return static_cast<Sint64>(r[3] - r[1]) * static_cast<Sint64>(r[2] - r[0]);
}

} // namespace

bool VYRClipToView(Sint32 (&rect)[4], Sint32 width, Sint32 height)
{
    // Right and bottom are exclusive, so a rectangle that only touches an edge of the view is
    // outside.
    if (rect[2] <= 0 || rect[0] >= width || rect[3] <= 0 || rect[1] >= height)
        return false;
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], width);
    rect[3] = std::min(rect[3], height);
    return true;
}

bool cVYRDirtyRegions::Add(Uint32 kind, const Sint32 (&rect)[4], cIVYRModelDrawable* object,
                           Uint32 urgency, Uint32 frame)
{
    if (kind != 0)
        object = nullptr;
    const Sint64 area = DirtyArea(rect);
    if (mRegions.empty())
    {
        mOldestFrame = static_cast<Sint64>(frame) - urgency;
    }
    else if (mbMerging)
    {
        mOldestFrame -= urgency;
        Sint64 bestSaving = -mAreaLimit;
        size_t best = mRegions.size();
        Sint32 bestUnion[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < mRegions.size(); ++i)
        {
            const sRegion& region = mRegions[i];
            const Sint32 u[4] = {
                std::min(rect[0], region.rect[0]), std::min(rect[1], region.rect[1]),
                std::max(rect[2], region.rect[2]), std::max(rect[3], region.rect[3])};
            // Two 100x100 squares side by side give 10000 - 20000 + 10000 = 0 and merge, as 0 is
            // above -2500. If either is kind 0, the smaller area comes off too, and at -10000 they
            // stay apart unless the list is full.
            Sint64 saving = DirtyArea(region.rect) - DirtyArea(u) + area;
            if (kind == 0 || region.kind == 0)
                saving -= std::min(area, DirtyArea(region.rect));
            if (best == mRegions.size() || saving > bestSaving)
            {
                bestSaving = saving;
                best = i;
                std::copy(std::begin(u), std::end(u), bestUnion);
            }
        }
        if (mRegions.size() >= kCountLimit || bestSaving >= kMergeThreshold)
        {
            const Sint64 growth = DirtyArea(bestUnion) - DirtyArea(mRegions[best].rect);
            mAreaSum += growth;
            if (mAreaSum >= mAreaLimit)
                return false;
            // A grown region may now merge with others, so it is taken out and added again. A lone
            // region is changed in place: erasing it would empty the list and make the nested Add
            // reset mOldestFrame.
            if (growth > 0 && mRegions.size() > 1)
            {
                mRegions.erase(mRegions.begin() + static_cast<std::ptrdiff_t>(best));
                return Add(6, bestUnion, nullptr, 0, frame);
            }
            sRegion& merged = mRegions[best];
            std::copy(std::begin(bestUnion), std::end(bestUnion), merged.rect);
            merged.object = nullptr;
            merged.kind = 6;
            return true;
        }
    }
    mAreaSum += area;
    if (mAreaSum >= mAreaLimit)
        return false;
    sRegion region;
    region.kind = kind;
    std::copy(std::begin(rect), std::end(rect), region.rect);
    region.object = object;
    mRegions.push_back(std::move(region));
    return true;
}

void cVYRDirtyRegions::Clear()
{
    mRegions.clear();
    mAreaSum = 0;
}

void cVYRDirtyRegions::Shift(Sint32 dx, Sint32 dy)
{
    for (sRegion& region : mRegions)
    {
        region.rect[0] += dx;
        region.rect[2] += dx;
        region.rect[1] += dy;
        region.rect[3] += dy;
    }
}

std::vector<cVYRDirtyRegions::sRegion> cVYRDirtyRegions::Take()
{
    std::vector<sRegion> out;
    out.swap(mRegions);
    mAreaSum = 0;
    return out;
}
