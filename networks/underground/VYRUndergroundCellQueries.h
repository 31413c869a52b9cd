#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;
class cVYRUndergroundConnectionOccupant;

// The buried layers keep no grid of their own: their pieces and connections are found among the
// occupants of a cell. Each query clears out first and hands the find with a reference.

// The last occupant of the cell that answers the class id.
bool FindUndergroundOccupantAtCell(Sint32 x, Sint32 z, cIVYROccupant** out, Uint32 classId);
// The last connection of the cell that joins pieces of the class.
bool FindUndergroundConnectionAtCell(Sint32 x, Sint32 z, cVYRUndergroundConnectionOccupant** out,
                                     Uint32 pieceClassId);
// The last building of the cell. No reference: the caller uses it at once.
bool FindBuildingAtCell(Sint32 x, Sint32 z, cIVYROccupant** out);
