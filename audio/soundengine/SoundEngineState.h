#pragma once

#include "util/PXTypes.h"
#include "util/cPXCriticalSection.h"

#include <cstddef>

class cISndVoiceOutput;

// The engine is one set of process-wide variables behind free functions. Every time value of
// voice data counts engine ticks of 1/100 s of mixed output.

// One point of a volume envelope, as banks store it (native byte order, possibly unaligned).
struct SoundEnvelopePoint
{
    Sint32 ticks = 0;  // duration; negative holds the point's level for good
    Sint32 target = 0; // level on the 0..127 volume scale
};

// Voice states.
constexpr Uint8 kSndVoiceFree = 0;
constexpr Uint8 kSndVoicePlaying = 1;
// The group-end voice ended while a partner of its play group still plays.
constexpr Uint8 kSndVoiceWaiting = 2;

// The ticks of a held envelope point: long past any realistic run.
constexpr Sint32 kSndEnvelopeHold = 0x7FFFFFFF;

// The first-voice field of a set's first voice.
constexpr Uint16 kSndFirstVoice = 0xFFFF;

// Most voices of one set: one per channel of a sample.
constexpr Uint8 kSndMaxChannels = 4;

// Voice class bits.
constexpr Uint16 kSndClassStatic = 0x01;
constexpr Uint16 kSndClassStreaming = 0x02;
constexpr Uint16 kSndClassSoftware = 0x04;
constexpr Uint16 kSndClassHardware = 0x10;
constexpr Uint16 kSndClassCategory128 = 0x80;

// One voice slot of the voice table. Slot i is voice index i.
struct SndVoice
{
    // The set's handle on its first voice (slot index in the low byte, the allocation's
    // generation above); -1 on the other voices and while the slot has no sound.
    Sint32 handle = -1;
    // On the first voice: every voice of the set, itself first; `channels` of them.
    Sint16 members[kSndMaxChannels] = {-1, -1, -1, -1};
    Uint16 soundIndex = 0;
    Uint16 bankSlot = 0;
    Uint32 length = 0;  // samples
    Sint32 loopEnd = 0; // below 1: not looping
    Uint16 azimuth = 0; // 65536 = full circle
    Sint16 elevation = 0;
    Uint16 sampleRate = 0;
    Uint8 codec = 0;
    Uint8 channels = 0;
    Uint16 voiceClass = 0;
    Uint8 playGroup = 0; // 0 = none
    Uint8 groupEnd = 0;
    Uint16 firstVoice = kSndFirstVoice;
    Uint8 priority = 0;   // 101 and above are never stolen
    Uint32 timeStamp = 0; // engine time of the last allocation or release

    // Fade and envelope levels, steps and rates are 16.16 fixed point; the integer parts of the
    // levels are volume factors (127 = full).

    // Fade: a volume slide towards a target; a step of 0 means no fade runs.
    Sint32 fadeStep = 0;
    Sint32 fadeTarget = 0;
    Sint32 fadeLevel = 0;

    // Envelope: the level moves by the rate each tick until the segment's ticks run out.
    Sint32 envelopeRate = 0;
    Sint32 envelopeLevel = 0;
    Sint32 segmentTicks = 0;

    Uint8 baseVolume = 0;
    Uint8 volume = 0; // effective volume 0..127, computed
    Uint16 panAngle = 0;
    Uint16 channelAngles[kSndMaxChannels] = {};

    // Read as signed bytes: a count of 128 or more ends the envelope at its first change.
    Uint8 segmentCount = 0;
    Uint8 segment = 0;

    Uint8 regionByte = 0;
    Uint8 mixGain = 127;
    Uint8 sendFactor = 0;
    Uint8 send = 0;
    Uint16 sendValue = 0;

    Uint8 bend = 64; // 64 = no bend

    // Modulation tables, one entry per tick: the volume table is the tremolo, the pitch table
    // the vibrato.
    Uint8 volumeTableLength = 0;
    Uint8 pitchTableLength = 0;
    Uint8 volumeTableIndex = 0;
    Uint8 pitchTableIndex = 0;

    Uint8 state = kSndVoiceFree;
    Uint16 speed = 4096; // 4.12

    const SoundEnvelopePoint* envelope = nullptr;
    const Uint8* volumeCurve = nullptr; // 128 entries mapping volume to volume, or null
    const Sint8* bendCurve = nullptr;   // 128 entries mapping the bend, or null
    const Sint8* volumeTable = nullptr; // null = no tremolo
    const Sint8* pitchTable = nullptr;  // null = no vibrato

    Sint16 pitchDepth = 0;  // cents at a full swing of the pitch table
    Uint16 bendRange = 0;   // cents at full bend
    Sint16 pitchOffset = 0; // cents
    Uint16 pitchRatio = 0;  // 4.12 ratio of the pitch; 0 = compute afresh
    Uint16 pitchFactor = 0; // 4.12 multiplier of the request
    Uint16 rateFactor = 0;  // 4.12 factor handed to the output
};

// The configuration record, exchanged whole with the caller. Bytes 0..31 describe the machine
// and are the engine's; 32..183 are settable; 184..207 are the caller's and never read.
struct SndEngineConfig
{
    Uint16 lowestRate;
    Uint16 highestRate;
    Uint8 fewestSpeakers;
    Uint8 mostSpeakers;
    Uint8 mostSoftwareVoices;
    Uint8 reserved7[3];
    Uint8 mostHardwareVoices;
    Uint8 reserved11;
    Uint8 eaxAvailable;
    Uint8 reserved13[6];
    Uint8 supportedClassCount;
    Uint16 supportedClasses[3];
    Uint8 reserved26[10];

    Uint32 randomSeed;
    Uint16 bankSlotCount;
    Uint16 outputRate;
    Uint8 reserved44[2];
    Uint8 softwareVoices;
    Uint8 reserved47[2];
    Uint8 hardwareVoices;
    Uint8 reserved50[2];
    Uint8 sleepMs;
    Uint8 reserved53[7];
    Uint8 allowEqualStealing;
    Uint8 allowSSE;
    Uint8 useEAX;
    Uint8 reserved63;
    Uint8 perSpeakerBuffers;
    Uint8 resamplerQuality;
    Uint8 reserved66[5];
    Uint8 streamRecordCount;
    Uint8 speakers;
    Uint8 reserved73[3];
    Uint8 marker;
    Uint8 classCount;
    Uint8 reserved78[2];
    Uint16 classes[20];
    Uint16 speakerAngles[16];
    Uint16 speakerPositions[16];

    Uint32 callerWords[6];
};
static_assert(sizeof(SndEngineConfig) == 208);
static_assert(offsetof(SndEngineConfig, randomSeed) == 36);
static_assert(offsetof(SndEngineConfig, sleepMs) == 52);
static_assert(offsetof(SndEngineConfig, speakers) == 72);
static_assert(offsetof(SndEngineConfig, classes) == 80);
static_assert(offsetof(SndEngineConfig, callerWords) == 184);

constexpr std::size_t kSndConfigSettableStart = 32;
constexpr std::size_t kSndConfigSettableEnd = 184;

// A registered bank: free while the bank is null; busy while it is registered or unregistered.
struct SndBankSlot
{
    const Uint8* bank = nullptr;
    Uint8 busy = 0;
};

// A sample decoded into a buffer of its own for hardware static voices; free while data is null.
struct SndHardwareSample
{
    const Uint8* data = nullptr;
    Uint32 dataBytes = 0;   // readable from data
    void* buffer = nullptr; // the output's buffer
    Uint32 length = 0;
    Sint32 loopStart = -1;
    Sint32 loopEnd = -1;
    Uint16 sampleRate = 0;
    Uint8 codec = 0;
    Uint8 outputBits = 8; // 16-bit output
};

// A link from a region to the hardware sample made for it.
struct SndHardwareSampleLink
{
    const Uint8* region = nullptr; // null = free entry
    Uint32 sample = 0;
};

constexpr Uint32 kSndHardwareSampleCount = 256;

// Capacity of the tick-callback list.
constexpr Uint8 kSoundEngineTickCallbackCapacity = 12;

using tSoundEngineTickCallback = void (*)();
using tSoundEngineHook = void (*)();
using tSoundEngineBankHook = Sint32 (*)(Sint32 slot);

constexpr Uint8 kSoundEngineShutdownHookCount = 7;

// The engine's global state.
struct SoundEngineState
{
    Uint8 initialised = 0;
    Uint8 masterVolume = 127;
    Uint8 tickCallbackCount = 0;
    Uint8 tickNesting = 0; // ticks running, counted in and out
    Uint8 cpuFlags = 0;    // 1 always, 2 SSE, 4 3DNow!
    Sint16 voiceCount = 0; // 0 or less: no voices
    Sint16 softwareVoices = 0;
    Uint32 engineTime = 0; // ticks since the engine started, wrapping
    tSoundEngineTickCallback tickCallbacks[kSoundEngineTickCallbackCapacity] = {};
    tSoundEngineHook shutdownHooks[kSoundEngineShutdownHookCount] = {};
    tSoundEngineBankHook bankHook = nullptr;
    SndVoice* voices = nullptr;
    SndBankSlot* bankSlots = nullptr;
    Uint16 bankSlotCount = 0;

    // Allocation and play groups.
    Sint32 generation = 0;
    Uint8 lastPlayGroup = 0;

    // The six-word random generator: W0..W4 and the counter.
    Uint32 random[6] = {};

    // What the configured classes ask of the output.
    Uint8 hasHardwareClass = 0;
    Uint8 pollHardware = 0;      // a class with the static bit: hardware voices end by polling
    Uint8 hardwareStreaming = 0; // a class with the streaming bit

    // Default angle offsets of channel i of a c-channel sample, c = 1..4.
    Uint16 channelAngles[kSndMaxChannels + 1][kSndMaxChannels] = {};

    // Environment send levels by voice kind (software, hardware), 0..127.
    Uint8 environmentSend[2] = {};

    SndHardwareSample hardwareSamples[kSndHardwareSampleCount] = {};
    SndHardwareSampleLink* hardwareMap = nullptr; // kSndHardwareSampleCount entries, or null

    // The probe's stored answer; the device is probed once per process.
    Uint8 probed = 0;
    Sint32 probeResult = 0;
    Uint8 emulatedDriver = 0; // the device mixes in software: the output keeps its lead fixed
    Uint8 exitRegistered = 0;
    SndEngineConfig config = {};
    SndEngineConfig backup = {};

    // The caller's block that the heap lays itself over; null while not initialised.
    Uint8* heap = nullptr;

    // Where voice sets start, change and stop, and where the output is opened.
    cISndVoiceOutput* voiceOutput = nullptr;
    // The engine's mutex: recursive for its holder. The mixer thread holds it while it renders,
    // so the tick and its callbacks run under it.
    cPXCriticalSection lock;
};

extern SoundEngineState gSoundEngine;
