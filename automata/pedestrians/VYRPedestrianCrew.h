#pragma once

#include "util/PXTypes.h"

class cIVYRAutomaton;
class cIVYRNetworkOccupant;

// What the crews on foot (the riot police and the fire crews) share about their vehicle.
constexpr Uint32 kVYRCrewDispatchRouteBlocked = 1;
constexpr Uint32 kVYRCrewDispatchAtEvent = 5;
// The level 3 of a value below every threshold has no table entries of its own.
constexpr Uint8 kVYRCrewLevelBelowAll = 3;

// The vehicle's dispatch state; 0 without a vehicle.
Uint32 VYRCrewDispatchState(const cIVYRAutomaton* vehicle);
// Where the vehicle was sent: an emergency vehicle's event, not the point on the road it
// drives to; the automaton's destination for any other.
void VYRCrewEventPoint(cIVYRAutomaton& vehicle, Float32 (&point)[3]);
// The network piece the vehicle drives on, or null.
cIVYRNetworkOccupant* VYRCrewVehiclePiece(cIVYRAutomaton* vehicle);
// The first index whose threshold the value reaches, else 3; a NaN value reaches none.
Uint8 VYRCrewLevel(Float32 value, const Float32 (&thresholds)[3]);
// The value the crew's arrival and withdrawal carry; level 3 carries the value of 1 and 2.
Uint32 VYRCrewEventValue(Uint8 level);
// x and z inside the city: below 0 gives 0, at or beyond the extent the extent less 1.
void VYRCrewClampToCity(Float32 (&point)[3]);
// Clamped to the city and set on the ground of the traffic network map.
void VYRCrewPlaceOnGround(Float32 (&point)[3]);
// The vehicle's side, its transform applied to (-1, 0, 0).
void VYRCrewVehicleSide(const cIVYRAutomaton& vehicle, Float32 (&side)[3]);
// Whether the point's cell lies in the piece's occupant's cell rectangle.
bool VYRCrewPointOnPiece(cIVYRNetworkOccupant* piece, const Float32 (&point)[3]);
// The negated view direction of the 3D camera; false without a view.
bool VYRCrewCameraFacing(Float32 (&out)[3]);
