#pragma once

#include "util/cIKWUnknown.h"

#include <vector>

struct sVYRTripRequest;

// What the traffic simulation asks of a lot that sends trips: the lot hands it out, and it
// counts with the lot.
class cIVYRLotTripSource : public cIKWUnknown
{
public:
    // The lot's own list, no copy.
    virtual std::vector<sVYRTripRequest>& GetTripRecords() = 0;
    // Brings the records in line with the lot's population or jobs.
    virtual void UpdateTrips() = 0;
    virtual void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const = 0;
};
