#pragma once

#include "ui/fonts/scaler/ScalerErrors.h"
#include "util/PXTypes.h"

#include <new>
#include <type_traits>

// Everything the scaler allocates for one opened font is a tracked block of one memory record,
// so that an error anywhere can free the font's whole state at once.
struct ScalerMemory
{
    Uint32 guard1;
    Sint32 blockCount;
    Sint32 slotCapacity;
    // The tracked blocks by slot, each the block's header address; an empty slot is null.
    void** slots;
    // The error frame is the running entry point's catch of ScalerError (ScalerRunGuarded).
    void* scratchBuffer[7];
    Uint32 scratchSize[7];
    // 1: may be lent; 0: lent out.
    Sint32 scratchAvailable[7];
    Sint32 nextSlotHint;
    Uint32 state;
    Uint32 guard2;
};

constexpr Sint32 kScalerMemorySlots = 501;
constexpr Uint32 kScalerMemoryAlive = 0xAA005501;
constexpr Uint32 kScalerMemoryDead = 0x5500AAFF;

// What each scratch buffer is lent to.
enum : int
{
    kScalerScratchOutline = 0,
    kScalerScratchPoints = 1,
    kScalerScratchStream = 2,
    kScalerScratchInstructions = 3,
    kScalerScratchScanConverter = 4,
    kScalerScratchBitmap = 5,
    kScalerScratchCount = 7
};

// The non-local exit: raised by ScalerThrow, caught by the entry point that runs.
struct ScalerError
{
    ScalerMemory* memory;
    int code;
};

// error may be null; otherwise 0 or 10008.
ScalerMemory* ScalerMemoryCreate(int* error);
// The normal end: frees the scratch buffers, the slot table and the record; other blocks must
// have been freed already.
void ScalerMemoryDestroy(ScalerMemory* memory);
// The end after an error: frees every tracked block, the slot table and the record.
void ScalerMemoryAbandon(ScalerMemory* memory);

// The caller's part of a new tracked block; its contents are not cleared.
void* ScalerAlloc(ScalerMemory* memory, Uint32 size);
// Null p returns null; otherwise the block, resized with its contents kept.
void* ScalerRealloc(ScalerMemory* memory, void* p, Uint32 newSize);
void ScalerFree(ScalerMemory* memory, void* p);

// Lends scratch buffer index with its old contents, grown to size when smaller; a buffer lent
// out already gives an ordinary new block instead.
void* ScalerScratchAlloc(ScalerMemory* memory, Uint32 size, int index);
// Gives back what ScalerScratchAlloc lent: the scratch buffer becomes available again, any
// other block is freed.
void ScalerScratchGiveBack(ScalerMemory* memory, void* p, int index);
void ScalerScratchReleaseAll(ScalerMemory* memory);

[[noreturn]] void ScalerThrow(ScalerMemory* memory, int code);

// A value-initialised record in a new tracked block. Records are plain data: abandoning a memory
// record frees them without destructors.
template <class T>
T* ScalerNew(ScalerMemory* memory)
{
    static_assert(std::is_trivially_destructible_v<T>);
    return new (ScalerAlloc(memory, sizeof(T))) T{};
}

// count elements in a new tracked block, not cleared; a size beyond 32 bits raises 10008.
template <class T>
T* ScalerNewArray(ScalerMemory* memory, Uint64 count)
{
    static_assert(std::is_trivial_v<T>);
    if (count * sizeof(T) > 0xFFFF0000u)
        ScalerThrow(memory, kScalerErrorOutOfMemory);
    return static_cast<T*>(ScalerAlloc(memory, Uint32(count * sizeof(T))));
}

// The error frame of an entry point with an error out-parameter. With error null the body runs
// unguarded, so that an error reaches the entry point further out. Otherwise *error becomes 0,
// and when anything below raises, *error takes the code, the memory record is abandoned (every
// pointer into it is gone) and failed is returned.
template <class T, class Body>
T ScalerRunGuarded(ScalerMemory* memory, int* error, T failed, Body&& body)
{
    if (!error)
        return body();
    *error = 0;
    try
    {
        return body();
    }
    catch (const ScalerError& raised)
    {
        *error = raised.code;
        ScalerMemoryAbandon(memory);
        return failed;
    }
}

template <class Body>
void ScalerRunGuarded(ScalerMemory* memory, int* error, Body&& body)
{
    ScalerRunGuarded(memory, error, 0, [&] { return body(), 0; });
}
