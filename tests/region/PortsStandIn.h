#pragma once

#include "city/cVYRLot.h"
#include "simulation/cIVYRPortDeveloper.h"
#include "tests/simulation/PortDeveloperDefaults.h"
#include "util/cKWRefPtr.h"

#include <vector>

// A developer of airports or seaports that hands out the lots it was given, each of two by two
// cells.
class cPortsStandIn final : public cPortDeveloperDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    Uint32 GetTotalUsage() const override { return static_cast<Uint32>(lots.size()); }
    void GetPortLots(std::vector<cKWRefPtr<cIVYRLot>>& out) override
    {
        out.insert(out.end(), lots.begin(), lots.end());
    }
    // A port whose lot stands at the cell in the state, a working one by default.
    void Add(Uint8 x, Uint8 z, Uint8 state = kVYRLotStateOccupied)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, 2, 2, 0));
        lot->SetState(state, 1, 0);
        lots.emplace_back(lot.get());
    }

    std::vector<cKWRefPtr<cIVYRLot>> lots;
};
