#pragma once

#include "util/PXTypes.h"

// The control graph: the game starts, updates and stops events of an attached control bank and
// sets its global parameters; the bank maps each event to event graphs of loaded control blocks,
// whose instances run on the engine's tick (or at once after each operation) and start and steer
// voices through their player modules.
//
// Offsets inside a bank or block stay offsets: they are checked against the byte count the caller
// read, once, when the bank is attached or the block loaded, and every address and binding result
// the graph needs at run time lives in engine memory beside the data. Both are only read, and
// must stay alive while in use; the record table at block offset 44 and the offset at 52 are
// checked to lie inside the block and left as they are.

constexpr Sint32 kSndControlBlockSlots = 16;
constexpr Uint16 kSndUnresolved = 65535;

// Where a loaded block shall live: given the block, the size to keep and its total size, answers
// the address to keep it at (the block itself, or another of at least the total size).
using tSndPlaceBlock = void* (*)(void* block, Uint32 keep, Uint32 total);

// Keeps the bank, whose first byteCount bytes are readable; -8 for a bank whose tables do not lie
// inside them. The detach becomes a shutdown hook and the control tick a tick callback.
Sint32 SoundEngineAttachControlBank(const void* bank, Uint32 byteCount);
// Unloads every block and forgets the bank; 0 also with no bank attached.
Sint32 SoundEngineDetachControlBank();
// Answers the block's slot: -9 with every slot used or the heap full, -8 for a block that is not
// whole inside byteCount or refers outside itself, or the sample bank's error as it came.
Sint32 SoundEngineLoadControlBlock(void* block, Uint32 byteCount, const char* name,
                                   Uint32 callerWord, tSndPlaceBlock place);
Sint32 SoundEngineUnloadControlBlock(Sint32 slot);

// args[0] is the bank event's index, args[1..count - 1] its argument values. The start answers
// the new instance's number.
Sint32 SoundEngineStartEvent(const Sint32* args, Sint32 count);
Sint32 SoundEngineUpdateEvent(Sint32 instance, const Sint32* args, Sint32 count);
Sint32 SoundEngineStopEvent(Sint32 instance, const Sint32* args, Sint32 count);
Sint32 SoundEngineSetGlobalParam(Sint32 index, Sint32 value);

// The eight operations as the engine hands them to the game, in their order.
struct SndControlOperations
{
    Sint32 (*attachBank)(const void* bank, Uint32 byteCount);
    Sint32 (*detachBank)();
    Sint32 (*unloadBlock)(Sint32 slot);
    Sint32 (*startEvent)(const Sint32* args, Sint32 count);
    Sint32 (*updateEvent)(Sint32 instance, const Sint32* args, Sint32 count);
    Sint32 (*stopEvent)(Sint32 instance, const Sint32* args, Sint32 count);
    Sint32 (*setGlobalParam)(Sint32 index, Sint32 value);
    Sint32 (*loadBlock)(void* block, Uint32 byteCount, const char* name, Uint32 callerWord,
                        tSndPlaceBlock place);
};
const SndControlOperations& SoundEngineControlOperations();

// What a test or the fuzz target may look at: the instances of block event e of slot s, and the
// runtime word at byte offset (16, 20, ...) of module m of one of them.
Sint32 SoundEngineControlInstanceCount(Sint32 slot, Sint32 event);
// The number of the k-th live instance in table order, or -1.
Sint32 SoundEngineControlInstanceNumber(Sint32 slot, Sint32 event, Sint32 k);
// Answers false when there is no such instance or word.
bool SoundEngineControlWord(Sint32 slot, Sint32 event, Sint32 instance, Sint32 module,
                            Uint32 byteOffset, Sint32* value);
// Where argument (or trigger) binding index leads: block identifier (65535 unresolved), event
// index in the block and module index in the event. False past the bank's bindings.
bool SoundEngineControlResolution(bool trigger, Sint32 index, Uint16* block, Uint16* event,
                                  Uint16* module);
// The global parameter's stored value, 0 past the table.
Sint32 SoundEngineControlGlobal(Sint32 index);
