#pragma once

#include "util/PXTypes.h"

#include <cstdint>

// Environments: room reverberation for the voices. Software voices feed the mixer's reverb bus
// with their send gains and the engine's own reverb turns the bus into each speaker's echo;
// hardware voices would take the sound card's reverb, which the platform sound layer does not
// offer, so they play dry.

// Selector bits: the software record, the hardware record (either bit); none of bits 3..8 selects
// both. The low three bits give the group, and only group 0 exists.
constexpr Uint32 kSndEnvironmentSoftware = 1u << 4;
constexpr Uint32 kSndEnvironmentHardware = 1u << 7;
constexpr Uint32 kSndEnvironmentHardwareToo = 1u << 8;

// The built-in environment is any number but 0 (off) and 1 (the description at p1).
constexpr Sint32 kSndEnvironmentOff = 0;
constexpr Sint32 kSndEnvironmentCustom = 1;

// Sets the selected records to {environment, p1, p2}, applies them and sets their send to level
// (0 for environment 0). -10 when the engine is not running.
Sint32 SoundEngineSetEnvironment(Uint32 selector, Sint32 level, Sint32 environment,
                                 std::intptr_t p1, std::intptr_t p2);
// Sets the selected records' send levels (0..127) and gives every playing voice its send again.
Sint32 SoundEngineSetEnvironmentSend(Uint32 selector, Sint32 level);

// The mixer's part: once per block of count samples, after every voice has sent, adds the
// reverb into the speaker buses and clears the reverb bus.
void SoundEngineReverbProcess(float* const* buses, Uint8 speakers, Sint32 count);
// Releases the software reverb; the mixer's buffers go too when the mixer is freed.
void SoundEngineReverbRelease();

// What a test may look at: the simple reverb's line lengths of a group (count answered), and the
// graph reverb's node count (0 when none was built).
Sint32 SoundEngineReverbLineLengths(Uint32 group, Sint32* lengths, Sint32 capacity);
Sint32 SoundEngineReverbNodeCount();
