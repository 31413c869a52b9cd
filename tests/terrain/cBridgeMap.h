#pragma once

// A traffic network map that knows one network piece at one cell and nothing else.

#include "simulation/cIVYRTrafficNetworkMap.h"
#include "tests/simulation/NeighborStandIns.h"

class cBridgeMap final : public cCountedStandIn<cIVYRTrafficNetworkMap>
{
public:
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cVYRTrafficMapPiece* GetCellRecords(Sint32, Sint32) const override { return nullptr; }
    cVYRTrafficMapPiece* GetCellRecordsChecked(Sint32, Sint32) const override { return nullptr; }
    cIVYRNetworkOccupant* GetNetworkOccupantAtCell(Sint32 x, Sint32 z) const override
    {
        return x == cellX && z == cellZ ? piece : nullptr;
    }
    cIVYRNetworkOccupant* GetNetworkOccupantAtPosition(const Float32*, Uint32, bool) const override
    {
        return nullptr;
    }
    cIVYRNetworkOccupant* GetNetworkOccupant(Sint32 x, Sint32 z, Uint32, bool) const override
    {
        return GetNetworkOccupantAtCell(x, z);
    }
    cIVYRNetworkOccupant* GetNetworkOccupantAtWorld(const Float32*) const override
    {
        return nullptr;
    }
    cVYRTrafficMapPiece* GetRecordOfOccupant(cIVYRNetworkOccupant*) const override
    {
        return nullptr;
    }
    cVYRTrafficMapPiece* GetNeighbourRecord(cIVYRNetworkOccupant*, Uint32, bool,
                                            Uint32) const override
    {
        return nullptr;
    }
    Float32 GetNetworkHeight(Float32, Float32) const override { return 0.0f; }
    bool SnapToNetwork(Float32 (&)[3], Uint32) const override { return false; }
    bool ClampMoveToNetwork(const Float32 (&)[3], Float32 (&)[3], Uint32) const override
    {
        return false;
    }
    Uint8 WeightedRandomOrder(const Float32 (&)[4], Uint8 (&)[4]) override { return 0; }
    Uint16* GetRouteCounter(cIVYRNetworkOccupant*, Uint32, Uint32) override { return nullptr; }
    Uint16* GetRouteCounterByParts(cIVYRNetworkOccupant*, Uint32, Uint32, Uint32, Uint32) override
    {
        return nullptr;
    }
    Uint16* GetDirectionCounter(cIVYRNetworkOccupant*, Sint32) override { return nullptr; }
    Float32* GetDirectionValue(cIVYRNetworkOccupant*, Sint32) override { return nullptr; }
    Uint32 GetDirectionListNext(cIVYRNetworkOccupant*, Uint32) const override { return 0; }
    bool AdvanceDirectionCursors(cIVYRNetworkOccupant*) override { return false; }
    Uint32 CopyDirectionList(cIVYRNetworkOccupant*, Uint32, std::vector<Uint32>&,
                             Uint16&) const override
    {
        return 0;
    }
    Uint32 QuerySignal(cIVYRNetworkOccupant*, cIKWUnknown*, Uint32, Float32&) const override
    {
        return 0;
    }
    void ToggleSignalsAt(cIVYROccupant*) override {}
    void OccupyCrossing(Sint32, Sint32, cIKWUnknown*) override {}
    void LeaveCrossing(Sint32, Sint32, cIKWUnknown*) override {}

    cIVYRNetworkOccupant* piece = nullptr;
    Sint32 cellX = -1;
    Sint32 cellZ = -1;
};
