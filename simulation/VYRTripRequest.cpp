/*
 * Saves one trip request to a stream and loads it back. Both functions handle the fields in the
 * same order with no tags between them, so they must change together. The writer puts the newest
 * version number first, and the reader uses it to refuse streams it does not know and to skip what
 * older ones lack.
 */
#include "simulation/VYRTripRequest.h"

#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"

namespace
{

constexpr Uint32 kTripRequestVersion = 2;

} // namespace

bool VYRWriteTripRequest(cIKWWriteStream& stream, const sVYRTripRequest& trip)
{
    stream.WriteUint32(kTripRequestVersion);
    VYRWriteVector(stream, trip.route);
    VYRWriteVector(stream, trip.returnRoute);
    stream.WriteUint32(trip.needed);
    stream.WriteUint8(trip.capacityKind);
    stream.WriteUint8(trip.subKind);
    stream.WriteUint8(trip.flags);
    stream.WriteUint8(trip.state);
    stream.WriteUint16(static_cast<Uint16>(trip.destX));
    stream.WriteUint16(static_cast<Uint16>(trip.destZ));
    stream.WriteFloat32(trip.cost);
    stream.WriteUint32(trip.travelTypesUsed);
    return !stream.IsFailed();
}

bool VYRReadTripRequest(cIKWReadStream& stream, sVYRTripRequest& trip)
{
    Uint32 version = 0;
    // Version 0 is refused like a later one; the trip is still untouched when this returns false.
    if (!stream.ReadUint32(&version) || version == 0 || version > kTripRequestVersion)
        return false;
    VYRReadVector(stream, trip.route);
    VYRReadVector(stream, trip.returnRoute);
    stream.ReadUint32(&trip.needed);
    stream.ReadUint8(&trip.capacityKind);
    stream.ReadUint8(&trip.subKind);
    stream.ReadUint8(&trip.flags);
    stream.ReadUint8(&trip.state);
    Uint16 x = 0;
    Uint16 z = 0;
    stream.ReadUint16(&x);
    stream.ReadUint16(&z);
    trip.destX = static_cast<Sint16>(x);
    trip.destZ = static_cast<Sint16>(z);
    stream.ReadFloat32(&trip.cost);
    // A version 1 record ends at the cost, so the field is cleared for it and keeps no earlier
    // value.
    trip.travelTypesUsed = 0;
    if (version >= 2)
        stream.ReadUint32(&trip.travelTypesUsed);
    return !stream.IsFailed();
}
