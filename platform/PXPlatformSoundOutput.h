#pragma once

// Whether the machine has a sound output the game can play through: opens the system's default
// output once and closes it again. False without a sound device (or with no audio driver at
// all), when the game plays silent.
bool PXSoundOutputAvailable();
