#pragma once

#include "networks/occupants/cVYRNetworkOccupantWithPreBuiltModel.h"

constexpr Uint32 kVYRNetworkTunnelOccupantCID = 0x8a4bd52b;

// The piece at one portal of a tunnel. Each end knows the other, so that one end can demolish
// the tunnel as a whole and other code can go from one end to the other.
class cVYRNetworkTunnelOccupant : public cVYRNetworkOccupantWithPreBuiltModel,
                                  public cIVYRNetworkTunnelOccupant,
                                  public cVYRPooled<cVYRNetworkTunnelOccupant, 15, 68>
{
public:
    static constexpr Uint16 kVersion = 2;

    using cVYRPooled<cVYRNetworkTunnelOccupant, 15, 68>::operator new;
    using cVYRPooled<cVYRNetworkTunnelOccupant, 15, 68>::operator delete;

    static cIKWUnknown* Create();

    // The tunnel's own id answers the link to the other end.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cVYRNetworkOccupantWithPreBuiltModel::AddRef(); }
    Uint32 Release() override { return cVYRNetworkOccupantWithPreBuiltModel::Release(); }

    bool Init() override;
    bool Shutdown() override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRNetworkTunnelOccupantCID; }

    // Holds the other end with a reference.
    void SetOtherEnd(cIVYRNetworkOccupant* other);
    cIVYRNetworkOccupant* GetOtherEnd() const override { return mpOtherEnd.get(); }

protected:
    ~cVYRNetworkTunnelOccupant() override = default;

private:
    cKWRefPtr<cIVYRNetworkOccupant> mpOtherEnd;
};
