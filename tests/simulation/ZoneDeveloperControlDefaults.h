#pragma once

#include "simulation/cIVYRZoneDeveloperControl.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cZoneDeveloperControlDefaults : public cIVYRZoneDeveloperControl
{
public:
    void PreviewZone(const cPXRectBitGrid&, Sint32, const sVYRZoneCell*,
                     cPXRectBitGrid** outArea) override
    {
        if (outArea)
            *outArea = nullptr;
    }
    void SetLayoutOptions(bool, bool, bool) override {}
    bool HasNetwork(Sint32, Sint32, Uint32) override { return false; }
    bool CellHasWater(Sint32, Sint32) override { return false; }
};
