#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWReadStream;
class cIKWWriteStream;

// One trip of a trip source's list: a number of travellers going from the source to a
// destination, with the routes found for it.
struct sVYRTripRequest
{
    std::vector<Uint8> route;
    std::vector<Uint8> returnRoute;
    Uint32 needed = 0;
    Uint8 capacityKind = 0;
    Uint8 subKind = 0;
    Uint8 flags = 0;
    Uint8 state = 0;
    Sint16 destX = 0;
    Sint16 destZ = 0;
    Float32 cost = 0.0f;
    Uint32 travelTypesUsed = 0;
};

// The least bytes a stored trip takes (a record of the oldest version with empty routes).
constexpr Uint32 kVYRTripRequestMinBytes = 28;

bool VYRWriteTripRequest(cIKWWriteStream& stream, const sVYRTripRequest& trip);
// Versions 1 and 2; a later one is refused.
bool VYRReadTripRequest(cIKWReadStream& stream, sVYRTripRequest& trip);
