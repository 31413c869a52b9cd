#pragma once

#include "util/PXTypes.h"

#include <cstring>

// The module types of the control graph and what an instance of an event graph is made of. The
// records stay in the block as it was loaded; everything an instance changes lives in engine
// memory.

// A copy of a source output into a target input after the source has run.
struct SndLink
{
    const Sint32* from = nullptr;
    Sint32* to = nullptr;
};

// Words beyond any type's runtime record, so that every type keeps its state beside its outputs.
constexpr Uint32 kSndModuleWords = 20;

struct SndModule
{
    const Uint8* record = nullptr;
    Sint32* inputs = nullptr;
    Uint8* storage = nullptr;
    Uint32 storageBytes = 0;
    SndLink* links = nullptr;
    Uint16 linkCount = 0;
    Uint8 type = 0;
    Uint8 inputCount = 0;
    Uint8 outputCount = 0;
    Uint8 scheduled = 0;
    Uint16 fed = 0; // connected inputs while linking
    // Word i is the runtime record's word at byte 16 + 4 i; word 0 is the value a binding writes.
    Sint32 words[kSndModuleWords] = {};
    Sint64 wide[2] = {};
};

// How a type's outputs are found: the constant in its record, its runtime words, or an array of
// its own.
constexpr Uint8 kSndOutConstant = 0;
constexpr Uint8 kSndOutWords = 1;
constexpr Uint8 kSndOutArray = 2;

struct SndModuleType
{
    Uint8 recordBytes = 0; // 0: no such type
    Uint8 runtimeBytes = 0;
    Uint8 outKind = kSndOutWords;
};

constexpr Uint8 kSndModuleTypeCount = 33;
constexpr Uint8 kSndTypePlayer = 4;
constexpr Uint8 kSndTypeRandom = 8;
constexpr Uint8 kSndTypeDemux = 10;
constexpr Uint8 kSndTypeEnvelope = 6;
constexpr Uint8 kSndTypeRangeMap16 = 17;
constexpr Uint8 kSndTypeDelayLine = 19;
constexpr Uint8 kSndTypeConstant = 20;
constexpr Uint8 kSndTypeFeedback = 22;
constexpr Uint8 kSndTypeEdge = 25;
constexpr Uint8 kSndTypeKill = 28;
constexpr Uint8 kSndTypeEventOut = 29;
constexpr Uint8 kSndTypeRangeMap = 30;
constexpr Uint8 kSndTypePulse = 18;
constexpr Uint8 kSndTypeCounter = 7;

// The type's row; a row with recordBytes 0 for types a block must not use.
const SndModuleType& SoundEngineModuleType(Uint8 type);

// What a module's evaluation needs of its instance.
struct SndModuleContext
{
    Sint32 instance = 0;
    Uint8 version = 0;     // the block's
    Sint32 firstBank = -1; // the block's first sample bank slot
    const Uint8* block = nullptr;
    Sint32 tickMs = 10;
};

// Reads of the little-endian data, wherever it lies.
inline Uint16 SndRead16(const Uint8* p)
{
    Uint16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline Sint16 SndReadS16(const Uint8* p)
{
    Sint16 v;
    std::memcpy(&v, p, 2);
    return v;
}
inline Uint32 SndRead32(const Uint8* p)
{
    Uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}
inline Sint32 SndReadS32(const Uint8* p)
{
    Sint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bytes of type storage a module of this record needs; negative when it cannot be had.
Sint64 SoundEngineModuleStorage(const Uint8* record);
// Sets the runtime values an instance starts with.
void SoundEngineModuleInit(SndModule& module, Sint32 instance);
// One run of the module.
void SoundEngineModuleEvaluate(SndModule& module, const SndModuleContext& context);
// Stops the player's voice, if it has one.
void SoundEngineModuleRelease(SndModule& module);

// The handler of sound identifiers whose top two bits are 1; the bank's attach installs it.
using tSndSoundHandler = void (*)(SndModule& module, const SndModuleContext& context, Sint32 mode);
void SoundEngineInstallSampleHandler();

// Starts a bank event from a module; kept beside the graph's own entry so that nesting is counted.
Sint32 SoundEngineStartEventFromGraph(const Sint32* args, Sint32 count);
