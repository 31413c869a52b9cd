/*
 * Keeps a map of tunnel links, keyed by the cell of the tunnel end they start from. Inserting an
 * end works out the far cell, the network carried and the travel times; removing it erases the
 * entry. Each call handles one end, so the opposite direction needs a call for the other end.
 */
#include "simulation/traffic/cVYRTrafficSimulator.h"

#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"

#include <cmath>

namespace
{

// The network a tunnel is taken to carry: the first of these that the piece carries.
constexpr Uint32 kTunnelNetworkOrder[] = {2, 6, 0, 1, 10, 12, 9};

bool _TunnelPosition(cIVYRNetworkOccupant* piece, Float32 (&position)[3])
{
    cIVYROccupant* occupant = piece ? piece->AsOccupant() : nullptr;
    if (!occupant)
        return false;
    occupant->GetPosition(position);
    return true;
}

} // namespace

// The answer points into the map, so it must not be held across a call that removes the link.
const sVYRTunnelLink* cVYRTrafficSimulator::FindTunnelLink(Uint16 key) const
{
    const auto it = mTunnelLinks.find(key);
    return it == mTunnelLinks.end() ? nullptr : &it->second;
}

void cVYRTrafficSimulator::OnTunnelChanged(cIVYRNetworkOccupant* tunnel, bool inserted)
{
    Float32 position[3] = {};
    if (!mpCity || !_TunnelPosition(tunnel, position))
        return;
    Sint32 x = 0;
    Sint32 z = 0;
    mpCity->WorldToCell(position[0], position[2], x, z);
    const Uint16 key = VYRTrafficCellKey(x, z);
    // Removal is settled before the far end is looked up, since the key needs nothing but this
    // end's position.
    if (!inserted)
    {
        mTunnelLinks.erase(key);
        return;
    }
    cKWRefPtr<cIVYRNetworkTunnelOccupant> portal;
    if (!tunnel->QueryInterface(kVYRNetworkTunnelOccupantIID, portal.AsPPVoid()) || !portal)
        return;
    cIVYRNetworkOccupant* partner = portal->GetOtherEnd();
    Float32 other[3] = {};
    if (!_TunnelPosition(partner, other))
        return;
    Sint32 otherX = 0;
    Sint32 otherZ = 0;
    mpCity->WorldToCell(other[0], other[2], otherX, otherZ);
    Sint32 network = -1;
    for (Uint32 type : kTunnelNetworkOrder)
        if (tunnel->CarriesNetworkType(type))
        {
            network = static_cast<Sint32>(type);
            break;
        }
    if (network < 0)
        return;
    sVYRTunnelLink link;
    link.otherX = static_cast<Uint8>(otherX);
    link.otherZ = static_cast<Uint8>(otherZ);
    link.networkType = static_cast<Uint16>(network);
    // Type 0 gets no mask bit, though a time is stored for it below. Any other type is admitted
    // when its class is among those of the chosen network.
    for (Uint32 t = 1; t < kVYRTravelTypeCount; ++t)
        if (kVYRNetworkTypeClasses[network] & (1u << kVYRTravelTypeClass[t]))
            link.travelTypeMask = static_cast<Uint16>(link.travelTypeMask | (1u << t));
    const Float32 dx = other[0] - position[0];
    const Float32 dy = other[1] - position[1];
    const Float32 dz = other[2] - position[2];
    // The length is the straight line including the height difference. The factor 0.0625 below is
    // 1/16 and turns metres into 16 metre cells: 160 metres at 0.02 minutes a cell take 0.2
    // minutes.
    const Float32 distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Without a speed on the network the time runs to infinity, which no route affords.
    for (Uint32 t = 0; t < kVYRTravelTypeCount; ++t)
        link.travelTime[t] =
            distance * GetMinutesPerCell(t, static_cast<Uint32>(network)) * 0.0625f;
    GetOrCreateTunnelLink(key) = link;
}
