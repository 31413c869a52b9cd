#pragma once

#include "simulation/cIVYRLotDeveloper.h"

// A lot developer that builds nothing and finds flat, bare ground and no lot objects: the base
// of stand-ins that answer only what their test or benchmark looks at.
template <typename tBase>
class tInertLotDeveloper : public tBase
{
public:
    void ReplaceBuilding(cIVYRLot* lot, Uint32 id) override { this->RebuildLot(lot, id); }
    bool GetLotObjectOccupant(cIVYRLot*, Uint32, cIVYROccupant**) override { return false; }
    bool DevelopLot(cIVYRLot*, cIVYRLotConfiguration*, Uint32, bool) override { return false; }
    Sint64 EstimateSiteCost(const Sint32 (&)[4]) override { return 0; }
    Float32 GetSlope(const KWRect&, bool) override { return 0.0f; }
    Float32 GetLotSlope(cIVYRLot*, bool) override { return 0.0f; }
    void GetLotObjectPosition(cIVYRLot*, cIVYRLotConfiguration*, const cVYRLotObject&,
                              Float32 (&)[3], Sint32&) override
    {
    }
    bool GetLotBaseTexture(cIVYRLot*, cIVYRLotBaseTextureOccupant**, bool) override
    {
        return false;
    }
    void RefreshBaseTexture(cIVYRLot*, bool) override {}
};
