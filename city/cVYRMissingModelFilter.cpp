/*
 * Decides whether an occupant names a model that the resource manager cannot supply. The selector
 * turns occupant, zoom and rotation into resource keys, and one of those keys is then looked up.
 * An occupant for which no zoom level yields a key counts as having no model, which is different
 * from a missing one and is not accepted.
 */
#include "city/cVYRMissingModelFilter.h"

#include "city/cIVYROccupant.h"
#include "resdb/cIKWPersistResource.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr Uint32 kMissingModelFilterTopZoom = 4;

} // namespace

// The property test comes first, so occupants without a model id never cost a resource lookup.
bool cVYRMissingModelFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    if (!properties || !properties->HasProperty(kModelIdProperty))
        return false;
    return GetModelStatus(occupant) == kModelMissing;
}

cVYRMissingModelFilter::eModelStatus cVYRMissingModelFilter::GetModelStatus(cIVYROccupant* occupant)
{
    const eModelStatus status = _TryModelStatus(occupant, mZoom, mRotation);
    if (status != kNoModel)
        return status;
    // The unsigned counter is tested before it is decremented, so the body sees 4 down to 0 and
    // stops without wrapping. With the filter at zoom 2 the order is 4, 3, 1, 0. The first level
    // that names a model decides, even if that model is missing.
    for (Uint32 zoom = kMissingModelFilterTopZoom + 1; zoom-- > 0;)
    {
        if (zoom == mZoom)
            continue;
        const eModelStatus other = _TryModelStatus(occupant, zoom, 0);
        if (other != kNoModel)
            return other;
    }
    return kNoModel;
}

// Stores the values unchecked; the caller keeps them in range.
void cVYRMissingModelFilter::SetZoomAndRotation(Uint32 zoom, Uint32 rotation)
{
    mZoom = zoom;
    mRotation = rotation;
}

cVYRMissingModelFilter::eModelStatus
cVYRMissingModelFilter::_TryModelStatus(cIVYROccupant* occupant, Uint32 zoom, Uint32 rotation)
{
    std::vector<Uint32> instances;
    Uint32 type = 0;
    Uint32 group = 0;
    if (!mpSelector ||
        !mpSelector->SelectModelKeys(occupant, static_cast<Sint32>(zoom),
                                     static_cast<Sint32>(rotation), instances, type, group))
        return kNoModel;
    // One key stands for the whole set: for instances {0, 0x20, 0x30} only 0x20 is looked up. A
    // list of zeros counts as no model.
    const auto first = std::find_if(instances.begin(), instances.end(),
                                    [](Uint32 instance) { return instance != 0; });
    if (first == instances.end())
        return kNoModel;
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWPersistResource> resource;
    if (manager &&
        manager->GetResource(cKWPersistResourceKey(type, group, *first), kKWPersistResourceIID,
                             resource.AsPPVoid(), 0, 0) &&
        resource)
        return kModelFound;
    // Reached when a key was named but nothing came back for it, which includes having no resource
    // manager.
    return kModelMissing;
}
