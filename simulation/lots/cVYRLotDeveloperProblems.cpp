// Where a lot configuration's objects stand on a lot, and the problem indicators above lots.
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/lots/VYRLotObjectPlacement.h"
#include "simulation/lots/cVYRLotDeveloper.h"
#include "terrain/cITRNTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr Float32 kProblemsCellSize = 16.0f;
constexpr Float32 kProblemsIndicatorRise = 3.0f;
constexpr Uint8 kProblemsBothCounters = 3;
constexpr Uint32 kProblemsNotifyShown = 1;
constexpr Uint32 kProblemsNotifyCleared = 2;

// Returns whether the lot carries the property at all; a lot without one leaves the code at 0.
// Cleared lots hold a stored 0, so true does not mean that a problem is showing.
bool _ProblemsCode(cIVYRLot* lot, Uint32& code)
{
    code = 0;
    return GetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, code);
}

} // namespace

// ---- Objects on lots

cIVYRBuildingOccupant* cVYRLotDeveloper::GetBuildingOnLot(cIVYRLot* lot)
{
    if (!lot || !mpOccupantManager)
        return nullptr;
    const KWRect rect = _LotRect(lot);
    const Sint32 minimum[2] = {rect.left, rect.top};
    const Sint32 maximum[2] = {rect.right, rect.bottom};
    cIVYROccupant* occupant =
        mpOccupantManager->FindOccupantInCellRectOfType(minimum, maximum, kVYROccupantTypeBuilding);
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (!occupant || !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        return nullptr;
    // The reference taken by QueryInterface ends with this scope, so the caller gets a borrowed
    // pointer and must hold its own reference to keep the building.
    return building.get();
}

// The lot's rectangle includes its last cells, hence the + 1 on the far edges: cells 2 to 4 span
// 32 to 80 in world units. The order is left, top, right, bottom.
void cVYRLotDeveloper::_LotWorldExtent(cIVYRLot* lot, Float32 (&extent)[4])
{
    const KWRect rect = _LotRect(lot);
    extent[0] = static_cast<Float32>(rect.left) * kProblemsCellSize;
    extent[1] = static_cast<Float32>(rect.top) * kProblemsCellSize;
    extent[2] = static_cast<Float32>(rect.right + 1) * kProblemsCellSize;
    extent[3] = static_cast<Float32>(rect.bottom + 1) * kProblemsCellSize;
}

// Turns an object of the configuration into a world position and a facing. The placement helper
// gives the point and two footprint corners, and the height is chosen below. Without a lot the
// outputs stay as the caller set them.
void cVYRLotDeveloper::GetLotObjectPosition(cIVYRLot* lot, cIVYRLotConfiguration* configuration,
                                            const cVYRLotObject& object, Float32 (&position)[3],
                                            Sint32& orientation)
{
    if (!lot)
        return;
    Float32 extent[4];
    _LotWorldExtent(lot, extent);
    const Uint32 r = lot->GetFacing();
    const sVYRLotObjectPlacement placed = VYRPlaceLotObject(extent, r, object);
    const Float32 x = placed.x;
    const Float32 z = placed.z;
    const Float32(&a)[2] = placed.cornerA;
    const Float32(&b)[2] = placed.cornerB;

    // The base height comes from the first source that applies: the lot's own elevation if flag
    // bit 0 is set, then the foundation, then the terrain under the point for props, lot textures
    // and flora, and for other types a height taken over the whole footprint.
    Float32 height = 0.0f;
    if ((lot->GetFlags() & 1) != 0)
        height = lot->GetElevation();
    else if (cIVYRFoundationOccupant* foundation = GetLotFoundation(lot))
    {
        Float32 top[3];
        foundation->GetOccupant()->GetPosition(top);
        height = top[1];
    }
    else if (object.type == kVYRLotObjectProp || object.type == kVYRLotObjectLotTexture ||
             object.type == kVYRLotObjectFlora)
        height = mpTerrain ? mpTerrain->GetAltitude(x, z) : 0.0f;
    else
    {
        // The two corners come in no fixed order, so they are sorted into minimum and maximum
        // first.
        const Float32 area[4] = {std::min(a[0], b[0]), std::min(a[1], b[1]),
                                 std::max(a[0], b[0]), std::max(a[1], b[1])};
        height = GetExtremeHeightInArea(area, false,
                                        configuration && configuration->GetOptionFlagA());
    }
    position[0] = x;
    position[1] = height + object.y;
    position[2] = z;
    // Quarter turns add up and wrap: facing 3 with rotation 2 gives 1.
    orientation = static_cast<Sint32>((r + object.rotation) % 4);
}

// Leaves both outputs untouched when the lot, its configuration or the building object is missing,
// so callers must fill in defaults first.
void cVYRLotDeveloper::GetBuildingPlacement(cIVYRLot* lot, Float32 (&position)[3],
                                            Sint32& orientation)
{
    cIVYRLotConfiguration* configuration = lot ? lot->GetLotConfiguration() : nullptr;
    if (const cVYRLotObject* object = configuration ? configuration->GetBuildingObject() : nullptr)
        GetLotObjectPosition(lot, configuration, *object, position, orientation);
}

// ---- Problem indicators

void cVYRLotDeveloper::_SendNotification(cIVYRLot* lot, Uint32 value)
{
    if (!mpMessageServer)
        return;
    cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageType_LotDeveloperNotification));
    message->SetData(1, value);
    message->SetData(2, 0);
    message->SetData(3, 0);
    message->SetData(4, 0);
    message->SetObject(2, lot);
    mpMessageServer->Send(message);
}

// Keeps at most one problem code per lot. With 3 showing, a call with 2 removes the indicators of
// 3 and takes over, while a call with 3 or 5 returns early, so repeating a failed test adds no
// second indicator.
void cVYRLotDeveloper::ShowProblem(cIVYRLot* lot, Uint32 indicatorPropId, Uint32 code)
{
    if (!lot)
        return;
    // Sent before the priority test, so listeners hear of a missing road even when a lower code
    // keeps the indicator.
    if (code == kVYRLotProblemNoRoad)
        _SendNotification(lot, kProblemsNotifyShown);
    Uint32 current = 0;
    _ProblemsCode(lot, current);
    if (current != 0)
    {
        // The lowest code is the one shown.
        if (code >= current)
            return;
        RemoveIndicators(lot, current);
    }
    // The code is stored before the prop is placed and stays if placing fails; later calls with
    // the same code then return early.
    SetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, code);
    Float32 position[3];
    lot->GetCenter(position);
    cIVYRBuildingOccupant* building = GetBuildingOnLot(lot);
    cIVYRLotConfiguration* configuration = lot->GetLotConfiguration();
    if (building && configuration && configuration->GetBuildingObject())
    {
        // The lot's centre, set above, serves as the default. A building moves the indicator over
        // its own position, at the top of its bounding box.
        Sint32 orientation = 0;
        GetBuildingPlacement(lot, position, orientation);
        Float32 minimum[3];
        Float32 maximum[3];
        building->GetOccupant()->GetBoundingBox(minimum, maximum);
        position[1] = maximum[1];
    }
    position[1] += kProblemsIndicatorRise;
    cIVYROccupant* indicator =
        mpPropManager ? mpPropManager->PlaceLotProp(indicatorPropId, position, 0) : nullptr;
    if (!indicator)
        return;
    indicator->IncrementCounter(kProblemsBothCounters);
    // This tag is what RemoveIndicators matches, so an indicator without it would stay on the lot.
    SetPropertyUint32(indicator->GetPropertyHolder(), kVYRLotIndicatorCodeProperty, code);
}

bool cVYRLotDeveloper::RemoveIndicators(cIVYRLot* lot, Uint32 code)
{
    if (!lot || !mpPropManager)
        return false;
    cVYROccupantRefList props;
    mpPropManager->GetLotProps(props, lot);
    bool removed = false;
    // The loop runs over a local list of references, so removing props from the manager does not
    // disturb it.
    for (const cKWRefPtr<cIVYROccupant>& prop : props)
    {
        Uint32 carried = 0;
        if (prop &&
            GetPropertyUint32(prop->GetPropertyHolder(), kVYRLotIndicatorCodeProperty, carried) &&
            carried == code)
        {
            mpPropManager->RemoveProp(prop);
            removed = true;
        }
    }
    return removed;
}

// Clears the given code, or whichever is showing when the code is 0. A lot that never stored a
// code is left alone and sends nothing.
void cVYRLotDeveloper::ClearProblem(cIVYRLot* lot, Uint32 code)
{
    Uint32 current = 0;
    if (!lot || !_ProblemsCode(lot, current))
        return;
    if (code == kVYRLotProblemNoRoad)
        _SendNotification(lot, kProblemsNotifyCleared);
    // The notification above goes out even if another problem is showing; the stored code and the
    // indicator change only on a match.
    if (code != 0 && code != current)
        return;
    if (current != 0)
        RemoveIndicators(lot, current);
    SetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, 0);
}

// Unlike ClearProblem, this takes down whatever is showing without sending a notification.
void cVYRLotDeveloper::ClearProblemIndicator(cIVYRLot* lot)
{
    Uint32 current = 0;
    if (!lot || !_ProblemsCode(lot, current) || current == 0)
        return;
    RemoveIndicators(lot, current);
    SetPropertyUint32(lot->GetPropertyHolder(), kVYRLotProblemCodeProperty, 0);
}
