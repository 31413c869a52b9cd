#pragma once

#include "audio/soundengine/SoundEngineState.h"

// Sample banks: a table of sounds, each a run of regions written as tag streams, and the sample
// data they point into. Banks are used in place as they were loaded.

// A play request, as callers lay it out (24 bytes).
struct SndPlayRequest
{
    Uint8 volume = 127;
    Uint8 bend = 64;
    Uint8 note = 60;
    Uint8 velocity = 127;
    Uint8 mixGain = 127;
    Uint8 send = 127; // send level of environment group 0
    Uint8 unused6[2] = {};
    Uint16 azimuth = 0;
    Sint16 elevation = 0;
    Uint16 pitchFactor = 4096; // 4.12
    Uint16 speed = 4096;       // 4.12
    Uint16 unused16 = 4096;
    Uint16 unused18 = 0;
    Uint16 lowPass = 0xFFFF; // Hz; 65535 = off
    Uint16 highPass = 0;     // Hz; 0 = off
};
static_assert(sizeof(SndPlayRequest) == 24);

// One region of a sound, built from its tags. Addresses point into the bank and have been checked
// against its size.
struct SndPatchRegion
{
    Sint32 randomPitch = 0; // cents range, drawn once per play from the first region
    Uint8 unusedTag128 = 0;
    Uint8 channels = 1;
    Sint16 tuning = 0;      // cents
    Sint16 pitchSpread = 0; // cents
    Uint8 velocityLow = 0;
    Uint8 velocityHigh = 127;
    Uint8 keyLow = 0;
    Uint8 keyHigh = 127;
    Uint8 priority = 0;
    Uint8 rootKey = 60;
    Uint8 regionByte = 0xFF;
    Uint8 segmentCount = 1;
    Uint8 bendRange = 0; // semitones at full bend
    Uint8 pan = 64;      // 0 left, 64 front, 127 right
    Uint8 panSpread = 0;
    Uint8 codec = 10;
    Uint8 volume = 127;
    Uint8 volumeSpread = 0;
    Uint8 sendFactor = 0;
    Uint8 attachmentCount = 0;
    Uint16 classBits = 0;
    Uint8 flags = 0; // tag 161: the class bits when tag 140 is absent
    Uint8 initialLevel = 127;
    Uint8 volumeTableLength = 0;
    Uint8 volumeStartRange = 0;
    Uint8 pitchTableLength = 0;
    Uint8 pitchRandomStart = 0;
    Uint8 unusedTag37 = 1;
    const Uint8* volumeCurve = nullptr;
    const Sint8* bendCurve = nullptr;
    const SoundEnvelopePoint* envelope = nullptr;
    const Sint8* volumeTable = nullptr;
    const Sint8* pitchTable = nullptr;
    const Uint8* attachments[4] = {};
    Uint32 attachmentLengths[4] = {};
    Sint32 pitchDepth = 0; // cents
    Uint16 sampleRate = 22050;
    Uint32 length = 0; // samples
    Sint32 loopStart = -1;
    Sint32 loopEnd = -1;
    const Uint8* decoderTable = nullptr;
    Uint32 channelData[4] = {}; // offsets from the bank's start
    Uint32 channelBytes[4] = {}; // from each channel's data to the bank's end
    Sint32 decoderParameter = -1;
    const Uint8* timeStretch[4] = {};
    Uint16 timeStretchLength[4] = {};
    Uint16 channelAngles[4] = {};
    const Uint8* identifier = nullptr; // the region's tag stream
};

// The built-in envelope of a region without tag 25: hold at full level.
extern const SoundEnvelopePoint kSndHoldEnvelope[1];

// Reads the region whose tag stream starts at offset, leaving offset past it. last answers
// whether no region follows (tag 255, or the bank's end). False when the region does not fit in
// the bank or is refused; it is then skipped.
bool SoundEngineParseRegion(const Uint8* bank, Uint32 bankSize, Uint32& offset,
                            SndPatchRegion& region, bool& last);

// The next configured voice class from cursor on that the region accepts, as the bits both
// share; 0 when the list is exhausted.
Uint16 SoundEngineMatchClass(const SndPatchRegion& region, Uint8& cursor);

// The bank's size: its first part plus its second.
Uint32 SoundEngineBankSize(const Uint8* bank);

// The longest region a bank may hold, in samples: over six minutes at 44,100 Hz.
constexpr Uint32 kSndRegionMaxSamples = 1u << 24;

// Registers the bank in the first free slot, written to slotOut; answers 8, or -9 / -10, or -8
// (logged with the bank's name) for a bank with a region longer than kSndRegionMaxSamples.
Sint32 SoundEngineLoadBank(Sint32* slotOut, const Uint8* bank, const char* name = nullptr);
// -1 unloads every slot.
Sint32 SoundEngineUnloadBank(Sint32 slot);
// Copies the slot's bank to to, which then takes its place.
Sint32 SoundEngineMoveBank(Sint32 slot, Uint8* to);
Sint32 SoundEnginePlaySound(Sint32 slot, Sint32 sound, const SndPlayRequest* request);
// Plays every matching region of the sound; answers the handle of the last started set.
// -8 for a sound without data.
Sint32 SoundEnginePlayPatch(const Uint8* bank, Sint32 slot, Sint32 sound,
                            const SndPlayRequest& request);
