#pragma once

#include "city/cIVYRModelKeySelector.h"
#include "city/cVYROccupantFilter.h"
#include "util/cKWRefPtr.h"

// Accepts the occupants that name a model id (property kModelIdProperty) whose model resource
// is not loaded, for the filter's zoom and rotation.
class cVYRMissingModelFilter : public cVYROccupantFilter
{
public:
    static constexpr Uint32 kModelIdProperty = 0x6a871b82;

    enum eModelStatus : Uint32
    {
        kModelFound = 0,
        kModelMissing = 1,
        kNoModel = 2,
    };

    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

    // Tries the filter's zoom and rotation, then the zoom levels 4 down to 0 at rotation 0.
    eModelStatus GetModelStatus(cIVYROccupant* occupant);

    void SetZoomAndRotation(Uint32 zoom, Uint32 rotation);
    Uint32 GetZoom() const { return mZoom; }
    Uint32 GetRotation() const { return mRotation; }
    // Without a selector no occupant names a model.
    void SetKeySelector(cIVYRModelKeySelector* selector) { mpSelector = selector; }

private:
    eModelStatus _TryModelStatus(cIVYROccupant* occupant, Uint32 zoom, Uint32 rotation);

    Uint32 mZoom = 0;
    Uint32 mRotation = 0;
    cKWRefPtr<cIVYRModelKeySelector> mpSelector;
};
