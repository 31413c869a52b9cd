#pragma once

#include "util/PXTypes.h"

class cIVYROccupant;

// A crowd event: object 2 the occupant at its centre, data word 1 the reaction kind, word 2
// the radius in world units. The result carries the same occupant and kind and, in word 2,
// how many pedestrians turned to it. A radius of 0 ends the sender's event.
constexpr Uint32 kVYRMessageCrowdReactionEvent = 0xa9e3b6e2;
constexpr Uint32 kVYRMessageCrowdReactionResult = 0xa9e3b6e3;
// A crew on foot arrived at its vehicle's event, or was taken away outside one: object 2 the
// vehicle's occupant, word 1 the crew's event value.
constexpr Uint32 kVYRMessageCrewDeployed = 0xaa0f3f75;
constexpr Uint32 kVYRMessageCrewWithdrawn = 0x8a0f3f7b;

// Posts a message of the type with the occupant as object 2 and the two data words; nothing
// without a message server.
void VYRPostOccupantMessage(Uint32 type, cIVYROccupant* occupant, Uint32 data1, Uint32 data2);
