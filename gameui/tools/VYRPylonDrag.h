#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIVYROccupantFilter;
class cIVYRPylonOccupant;
class cIVYRView3DWin;
class cPXTimer;

// The steps the tools share that pick a pylon up with the mouse, carry it and set it down.

// Two presses this close make a double click.
constexpr Uint32 kVYRPylonDoubleClickTime = 500;

// At a press: true when it follows the last press within the double-click time (the timer
// stops); otherwise the timer starts and the answer is false.
bool VYRPylonTakeDoubleClick(cPXTimer& timer);
// At a move while a pylon is carried: true while a press may still become a double click, when
// the move is to be passed over; a timer that ran longer stops.
bool VYRPylonDoubleClickPending(cPXTimer& timer);
// The ground point under the screen point at the terrain's height; false off the terrain.
bool VYRPylonGroundUnder(cIVYRView3DWin* view, Sint32 x, Sint32 y, Float32 (&point)[3]);
// The pylon under the screen point that the filter takes; false when there is none.
bool VYRPickPylon(cIVYRView3DWin* view, Sint32 x, Sint32 y, cIVYROccupantFilter* filter,
                  cKWRefPtr<cIVYRPylonOccupant>& pylon);
// Where a pylon stands and its kind, kept as it is picked up and given back when the carry ends
// without a drop.
struct sVYRPylonStore
{
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    Uint32 kind = 0;

    void Save(cIVYRPylonOccupant* pylon);
    void Restore(cIVYRPylonOccupant* pylon) const;
};
