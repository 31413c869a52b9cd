#include "networks/occupants/cVYRNetworkObjectFilter.h"

#include "city/cIVYROccupant.h"
#include "util/cKWRefPtr.h"

namespace
{
// The network manager's id, which every network object answers.
constexpr Uint32 kNetworkObjectFilterNetworkIID = 0xa9764c8c;
} // namespace

bool cVYRNetworkObjectFilter::IsOccupantIncluded(cIVYROccupant* occupant)
{
    cKWRefPtr<cIKWUnknown> network;
    return occupant && occupant->QueryInterface(kNetworkObjectFilterNetworkIID, network.AsPPVoid());
}
