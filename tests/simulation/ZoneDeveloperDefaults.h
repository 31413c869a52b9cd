/*
 * Gives a test double for the zone developer harmless answers, so that it has to override only the
 * operations its test needs. Lookups find nothing, placements fail, areas count as outside and
 * heights are zero. The edge of a rectangle is the exception, since it follows from the arguments
 * alone and is really computed.
 */
#pragma once

#include "simulation/cIVYRZoneDeveloper.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cZoneDeveloperDefaults : public cIVYRZoneDeveloper
{
public:
    Uint32 GetNeighbourLotsOfCell(Sint32, Sint32, Uint32, cVYRLotRefList&) const override
    {
        return 0;
    }
    void GetRectEdge(const KWRect& cells, Uint32 side, KWRect& vertices) const override
    {
        vertices = {cells.left, cells.top, cells.right + 1, cells.bottom + 1};
        if (side == 1)
            vertices.bottom = cells.top;
        else if (side == 2)
            vertices.left = cells.right + 1;
        else if (side == 4)
            vertices.top = cells.bottom + 1;
        else
            vertices.right = cells.left;
    }
    // The flag is written without a check, here and in the next two methods, so the caller has to
    // pass one.
    Float32 GetVertexAltitude(Sint32, Sint32, const cIVYRLot*, bool* onLot) const override
    {
        *onLot = false;
        return 0.0f;
    }
    Float32 GetAltitude(Float32, Float32, bool* onLot) const override
    {
        *onLot = false;
        return 0.0f;
    }
    Float32 GetCellAltitude(Sint32, Sint32, bool* onLot) const override
    {
        *onLot = false;
        return 0.0f;
    }
    Sint32 GetAreaStatus(Sint32, Sint32, Sint32, Sint32, bool, bool,
                         cIVYRLotConfiguration*) override
    {
        return kVYRZoneCellOutside;
    }
    Sint32 CheckLotConfigurationFit(Sint32, Sint32, Sint32, Sint32, Sint32,
                                    cIVYRLotConfiguration*) override
    {
        return kVYRZoneCellOutside;
    }
    // The out pointer is cleared as well, so a caller that looks only at the lot sees the failure
    // too.
    bool PlaceLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** outLot, bool, bool) override
    {
        *outLot = nullptr;
        return false;
    }
    bool CreateLot(Sint32, Sint32, Sint32, Sint32, Sint32, cIVYRLot** outLot) override
    {
        *outLot = nullptr;
        return false;
    }
    // The largest float in both directions means that no change of height is held back.
    void GetVertexChangeLimits(Sint32, Sint32, Float32* up, Float32* down) const override
    {
        *up = *down = FLT_MAX;
    }
    cIVYRLot* GetLotAtPosition(const Float32 (&)[3]) const override { return nullptr; }
    Uint32 GetLotsAroundRect(const KWRect&, Uint32, cVYRLotRefList&) const override { return 0; }
    cIVYRLot* GetRandomLot() override { return nullptr; }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant*) const override { return nullptr; }
    // A double whose test walks the lots must override this, as there is no empty iterator to
    // walk.
    cIVYRLotListIterator* NewLotIterator() override { return nullptr; }
    Uint32 GetLotCount() const override { return 0; }
    void RemoveLot(cIVYRLot*) override {}
    void RemoveLotsInRect(Sint32, Sint32, Sint32, Sint32) override {}
    cIVYRZurGridUint16* GetZoneStatusGrid() const override { return nullptr; }
};
