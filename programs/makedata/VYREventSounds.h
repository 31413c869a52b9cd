#pragma once

// The sounds of the sound engine's event player: the event table, whose channel 0 starts a
// vehicle's sound and stops it again, and a vehicle's event bank with that sound, an engine's hum
// that grows louder and higher with level group 0 (the driven vehicle's speed).

#include "util/PXTypes.h"

#include <string>
#include <vector>

// Channel 0 starts event 1 of the bank of that identifier; level groups 0, 1 and 2 are the
// table's three global values, group 0 steering the sound.
std::vector<Uint8> VYRMakeEventTable(Uint16 bankIdentifier);
// A looping hum with its fundamental at hertz (a whole number of cycles a second, so that its
// loop has no seam).
std::vector<Uint8> VYRMakeEngineHumBank(Uint16 bankIdentifier, Uint32 hertz);

// Reads the two back as the game does: an engine without a device takes the table and the bank,
// channel 0 starts a voice that level group 0 steers, and its stop ends the voice. False, with
// the reason, when any step fails.
bool VYRCheckEventSounds(const std::vector<Uint8>& table, const std::vector<Uint8>& bank,
                         std::string& why);
