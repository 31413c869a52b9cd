/*
 * Stateless helpers for crews that leave a vehicle: they read the vehicle's state, target and
 * network piece, grade a value into a level, and fit points to the city. Points are x, y, z in
 * world units, with 16 units to a cell. Functions that need the ground interface ask for it at run
 * time, so other automata take a fallback or give null.
 */
#include "automata/pedestrians/VYRPedestrianCrew.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/textures/VYROrientation.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "simulation/cIVYRTrafficNetworkMap.h"

#include <algorithm>
#include <cmath>

Uint32 VYRCrewDispatchState(const cIVYRAutomaton* vehicle)
{
    return vehicle ? vehicle->GetCategoryCode() : 0;
}

// A ground automaton's own destination point takes precedence; the general destination serves when
// there is no such interface or it has no point.
void VYRCrewEventPoint(cIVYRAutomaton& vehicle, Float32 (&point)[3])
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    const Float32* event = nullptr;
    if (vehicle.QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()) && ground)
        event = ground->GetDestinationPoint();
    if (event)
        std::copy(event, event + 3, point);
    else
        vehicle.GetDestination(point);
}

cIVYRNetworkOccupant* VYRCrewVehiclePiece(cIVYRAutomaton* vehicle)
{
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    if (!vehicle || !vehicle->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()) || !ground)
        return nullptr;
    return ground->GetNetworkOccupant();
}

// The first threshold reached wins, so they must be given from high to low: with 0.8, 0.5 and 0.2,
// a value of 0.6 gives level 1.
Uint8 VYRCrewLevel(Float32 value, const Float32 (&thresholds)[3])
{
    for (Uint8 i = 0; i < 3; ++i)
        if (value >= thresholds[i])
            return i;
    return kVYRCrewLevelBelowAll;
}

Uint32 VYRCrewEventValue(Uint8 level)
{
    return level == 0 ? 0x29de8fd6 : 0xc9de8ee4;
}

void VYRCrewClampToCity(Float32 (&point)[3])
{
    cIVYRCity* city = VYRGetCity();
    if (!city)
        return;
    const Float32 extent[2] = {static_cast<Float32>(city->GetCellCountX()) * 16.0f,
                               static_cast<Float32>(city->GetCellCountZ()) * 16.0f};
    for (int axis = 0; axis < 2; ++axis)
    {
        // Axis 0 and 1 map to x and z, leaving the height untouched. In a city 64 cells wide the
        // extent is 1024, so 1024 becomes 1023.
        Float32& value = point[axis * 2];
        if (value < 0.0f || std::isnan(value))
            value = 0.0f;
        else if (value >= extent[axis])
            value = extent[axis] - 1.0f;
    }
}

void VYRCrewPlaceOnGround(Float32 (&point)[3])
{
    // Clamping comes first so that the height is asked for inside the city.
    VYRCrewClampToCity(point);
    cIVYRCity* city = VYRGetCity();
    cKWRefPtr<cIVYRTrafficNetworkMap> map(
        city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr);
    if (map)
        point[1] = map->GetSurfaceHeight(point[0], point[2]);
}

void VYRCrewVehicleSide(const cIVYRAutomaton& vehicle, Float32 (&side)[3])
{
    Float32 direction[3] = {0.0f, 0.0f, 1.0f};
    vehicle.GetDirection(direction);
    Float32 rotation[9];
    MakeOrientationFromDirection(direction, rotation);
    // Row-major columns: the first column is the vehicle's own x axis.
    for (int i = 0; i < 3; ++i)
        side[i] = -rotation[i * 3];
}

bool VYRCrewPointOnPiece(cIVYRNetworkOccupant* piece, const Float32 (&point)[3])
{
    cIVYROccupant* occupant = piece ? piece->AsOccupant() : nullptr;
    cIVYRCity* city = VYRGetCity();
    if (!occupant || !city)
        return false;
    Sint32 rect[4] = {};
    occupant->GetCellRect(rect);
    Sint32 x = 0;
    Sint32 z = 0;
    city->WorldToCell(point[0], point[2], x, z);
    // Both corners are inclusive, so a rectangle of 4, 4, 4, 4 covers one cell.
    return x >= rect[0] && z >= rect[1] && x <= rect[2] && z <= rect[3];
}

bool VYRCrewCameraFacing(Float32 (&out)[3])
{
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    if (!view)
        return false;
    // Negating the view direction gives a vector pointing back towards the camera.
    out[0] = -view->forward.x;
    out[1] = -view->forward.y;
    out[2] = -view->forward.z;
    return true;
}
