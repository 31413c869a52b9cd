#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIVYRModelDrawable;

// The screen rectangles of the static image that must be redrawn, merged while merging wastes
// little area or the list is full. Kinds: 0 an object drawn alone into its region, 1 its region
// redrawn, 2 and 3 redrawn, 6 merged.
class cVYRDirtyRegions
{
public:
    struct sRegion
    {
        Uint32 kind = 0;
        // Left, top, right, bottom; right and bottom exclusive.
        Sint32 rect[4] = {0, 0, 0, 0};
        cKWRefPtr<cIVYRModelDrawable> object;
    };

    static constexpr Uint32 kCountLimit = 16;
    static constexpr Sint64 kMergeThreshold = -2500;

    // False when the area sum reached the limit: the caller redraws everything.
    bool Add(Uint32 kind, const Sint32 (&rect)[4], cIVYRModelDrawable* object, Uint32 urgency,
             Uint32 frame);
    void Clear();
    // Moves every region by (dx, dy).
    void Shift(Sint32 dx, Sint32 dy);
    void SetMerging(bool on) { mbMerging = on; }
    void SetAreaLimit(Sint64 limit) { mAreaLimit = limit; }
    const std::vector<sRegion>& GetRegions() const { return mRegions; }
    // Takes the list, leaving it empty.
    std::vector<sRegion> Take();
    bool IsEmpty() const { return mRegions.empty(); }
    // The frame the batch counts from.
    Sint64 GetOldestFrame() const { return mOldestFrame; }
    Sint64 GetAreaSum() const { return mAreaSum; }

private:
    std::vector<sRegion> mRegions;
    Sint64 mAreaSum = 0;
    Sint64 mAreaLimit = 0x7FFFFFFF;
    Sint64 mOldestFrame = 0;
    bool mbMerging = true;
};

// False when the rectangle lies wholly outside {0, 0, width, height}; else clamps it.
bool VYRClipToView(Sint32 (&rect)[4], Sint32 width, Sint32 height);
