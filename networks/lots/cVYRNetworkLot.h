#pragma once

#include "networks/cIVYRNetworkOccupant.h"
#include "networks/lots/cIVYRNetworkLot.h"
#include "networks/lots/cVYRNetworkLotConfiguration.h"
#include "util/cKWRefPtr.h"

// The network lot of one cell, as the network lot manager keeps it.
class cVYRNetworkLot : public cIVYRNetworkLot
{
public:
    cVYRNetworkLot() = default;
    cVYRNetworkLot(const cVYRNetworkLot&) = delete;
    cVYRNetworkLot& operator=(const cVYRNetworkLot&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    cIVYRNetworkOccupant* GetNetworkPiece() const override { return piece.get(); }
    Uint32 GetLotObjectCount() const override;
    std::vector<cVYRLotObject>& GetLotObjects() override;

    cKWRefPtr<cIVYRNetworkOccupant> piece;
    cKWRefPtr<cVYRNetworkLotConfiguration> configuration;
    // Read from a saved city, to find the configuration again when the manager starts.
    Uint32 configurationId = 0;
    // Made from the manager's next configuration: never replaced by a new evaluation. Not saved.
    bool fixed = false;

private:
    Uint32 mRefCount = 0;
};
