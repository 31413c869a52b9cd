/*
 * Hands out heap blocks that a memory record tracks, so that an error can free everything at once.
 * A block is a 16-byte header, the caller's bytes and a two-byte trailer, and its header address
 * sits in the record's slot table. Resizing and freeing check guard, trailer and slot before they
 * touch the heap. Scratch buffers are tracked blocks too, kept between uses and lent by index.
 * Failures after creation leave through ScalerThrow, which marks the record dead and leaves the
 * freeing to whoever catches the error.
 */
#include "ui/fonts/scaler/ScalerMemory.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr Uint32 kMemoryGuard1 = 0xAB1500FF;
constexpr Uint32 kMemoryGuard2 = 0xA5A55A5A;
constexpr Uint32 kMemoryBlockGuard = 0xAA53C5AA;
// The header before the caller's bytes and the two trailer bytes after them.
constexpr Uint32 kMemoryBlockExtra = 18;
constexpr Uint8 kMemoryTrailer[2] = {0x5A, 0xF0};

struct MemoryBlockHeader
{
    Uint32 guard;
    Uint32 size;
    Uint32 slot;
    Uint32 spare;
};
// kMemoryBlockExtra counts on this size: 16 header bytes plus 2 trailer bytes make 18.
static_assert(sizeof(MemoryBlockHeader) == 16);

MemoryBlockHeader* _MemoryHeaderOf(void* p)
{
    return reinterpret_cast<MemoryBlockHeader*>(static_cast<Uint8*>(p) - sizeof(MemoryBlockHeader));
}

void* _MemoryCallerPart(void* header)
{
    return static_cast<Uint8*>(header) + sizeof(MemoryBlockHeader);
}

void _MemoryWriteTrailer(MemoryBlockHeader* header)
{
    std::memcpy(static_cast<Uint8*>(_MemoryCallerPart(header)) + header->size, kMemoryTrailer, 2);
}

// The guard first: a damaged header may hold any size.
void _MemoryCheckBlock(ScalerMemory* memory, MemoryBlockHeader* header)
{
    if (header->guard != kMemoryBlockGuard ||
        std::memcmp(static_cast<Uint8*>(_MemoryCallerPart(header)) + header->size, kMemoryTrailer,
                    2) != 0)
        ScalerThrow(memory, kScalerErrorBlockGuard);
}

// The table entry must point back at this header, so a live block of another record is refused.
// slot is unsigned, so one comparison bounds the index before the table is read.
void _MemoryCheckSlot(ScalerMemory* memory, MemoryBlockHeader* header)
{
    if (header->slot >= Uint32(kScalerMemorySlots) || memory->slots[header->slot] != header)
        ScalerThrow(memory, kScalerErrorBlockSlot);
}

} // namespace

ScalerMemory* ScalerMemoryCreate(int* error)
{
    if (error)
        *error = 0;
    // calloc leaves the counts, the hint and the scratch sizes at zero and the slots empty. free
    // accepts null, so one test covers either allocation failing.
    auto* memory = static_cast<ScalerMemory*>(std::calloc(1, sizeof(ScalerMemory)));
    void** slots = static_cast<void**>(std::calloc(kScalerMemorySlots, sizeof(void*)));
    if (!memory || !slots)
    {
        std::free(memory);
        std::free(slots);
        if (error)
            *error = kScalerErrorOutOfMemory;
        return nullptr;
    }
    memory->guard1 = kMemoryGuard1;
    memory->slotCapacity = kScalerMemorySlots;
    memory->slots = slots;
    for (Sint32& available : memory->scratchAvailable)
        available = 1;
    memory->state = kScalerMemoryAlive;
    memory->guard2 = kMemoryGuard2;
    return memory;
}

void ScalerMemoryDestroy(ScalerMemory* memory)
{
    if (!memory)
        return;
    // Scratch buffers are freed without clearing their slots, since the table itself goes next.
    // Null needs the test, because the header address is computed by subtraction.
    for (void* buffer : memory->scratchBuffer)
    {
        if (buffer)
            std::free(_MemoryHeaderOf(buffer));
    }
    std::free(memory->slots);
    std::free(memory);
}

// Walking the table is enough: scratch buffers have slots as well, and free ignores the empty
// ones. No guard is checked, so nothing can raise here while an error is being handled.
void ScalerMemoryAbandon(ScalerMemory* memory)
{
    if (!memory)
        return;
    for (Sint32 slot = 0; slot < kScalerMemorySlots; ++slot)
        std::free(memory->slots[slot]);
    std::free(memory->slots);
    std::free(memory);
}

// For size 10 this takes 28 bytes: the header at 0, the caller's part at 16 and the trailer at 26.
// Size 0 still gives a non-null block.
void* ScalerAlloc(ScalerMemory* memory, Uint32 size)
{
    if (!memory)
        ScalerThrow(nullptr, kScalerErrorNoMemory);
    auto* header = static_cast<MemoryBlockHeader*>(std::malloc(size_t(size) + kMemoryBlockExtra));
    if (!header)
        ScalerThrow(memory, kScalerErrorOutOfMemory);
    *header = {kMemoryBlockGuard, size, 0, 0};
    _MemoryWriteTrailer(header);
    // A block that cannot be tracked is freed at once, so that nothing outlives the abandon.
    if (memory->blockCount >= memory->slotCapacity)
    {
        std::free(header);
        ScalerThrow(memory, kScalerErrorTooManyBlocks);
    }
    // The search starts at the slot filled last and wraps, so slot 0 follows slot 500. Freed slots
    // are found again when the search comes round.
    Sint32 slot = memory->nextSlotHint;
    for (Sint32 probe = 0; probe < kScalerMemorySlots; ++probe)
    {
        if (!memory->slots[slot])
        {
            memory->slots[slot] = header;
            header->slot = Uint32(slot);
            ++memory->blockCount;
            memory->nextSlotHint = slot;
            return _MemoryCallerPart(header);
        }
        slot = (slot + 1) % kScalerMemorySlots;
    }
    // Reached when blockCount promises room but no slot is empty, that is when count and table
    // disagree.
    memory->nextSlotHint = slot;
    std::free(header);
    ScalerThrow(memory, kScalerErrorNoFreeSlot);
}

void* ScalerRealloc(ScalerMemory* memory, void* p, Uint32 newSize)
{
    if (!p)
        return nullptr;
    if (!memory)
        ScalerThrow(nullptr, kScalerErrorNoMemory);
    MemoryBlockHeader* header = _MemoryHeaderOf(p);
    _MemoryCheckBlock(memory, header);
    if (memory->blockCount < 1 || memory->blockCount > kScalerMemorySlots)
        ScalerThrow(memory, kScalerErrorBlockCount);
    // Checked before the resize, so that a failure never leaves the slot on a freed block.
    _MemoryCheckSlot(memory, header);
    // realloc carries guard and slot along, so size, trailer and table entry are what needs
    // renewing. When it fails, the old block is still valid and in its slot, where an abandon
    // frees it.
    auto* resized =
        static_cast<MemoryBlockHeader*>(std::realloc(header, size_t(newSize) + kMemoryBlockExtra));
    if (!resized)
        ScalerThrow(memory, kScalerErrorResize);
    resized->size = newSize;
    _MemoryWriteTrailer(resized);
    memory->slots[resized->slot] = resized;
    return _MemoryCallerPart(resized);
}

void ScalerFree(ScalerMemory* memory, void* p)
{
    if (!p)
        return;
    if (!memory)
        ScalerThrow(nullptr, kScalerErrorNoMemory);
    MemoryBlockHeader* header = _MemoryHeaderOf(p);
    _MemoryCheckBlock(memory, header);
    _MemoryCheckSlot(memory, header);
    // Cleared before the free, so that a later abandon cannot free the block twice.
    memory->slots[header->slot] = nullptr;
    --memory->blockCount;
    std::free(header);
}

// A loan of size 0 from a buffer never yet allocated returns null, but still marks the buffer as
// lent.
void* ScalerScratchAlloc(ScalerMemory* memory, Uint32 size, int index)
{
    if (!memory)
        ScalerThrow(nullptr, kScalerErrorNoMemory);
    if (!memory->scratchAvailable[index])
        return ScalerAlloc(memory, size);
    if (size > memory->scratchSize[index])
    {
        // Allocated before the old buffer goes, so that a raise here leaves the record's pointer
        // valid. The old contents are not copied into the grown buffer.
        void* grown = ScalerAlloc(memory, size);
        ScalerFree(memory, memory->scratchBuffer[index]);
        memory->scratchBuffer[index] = grown;
        memory->scratchSize[index] = size;
    }
    memory->scratchAvailable[index] = 0;
    return memory->scratchBuffer[index];
}

void ScalerScratchGiveBack(ScalerMemory* memory, void* p, int index)
{
    // A buffer lent at size 0 may be null.
    if (p == memory->scratchBuffer[index])
        memory->scratchAvailable[index] = 1;
    else
        ScalerFree(memory, p);
}

// Frees lent buffers as well, so no pointer from an earlier loan may be used afterwards.
void ScalerScratchReleaseAll(ScalerMemory* memory)
{
    for (int index = 0; index < kScalerScratchCount; ++index)
    {
        ScalerFree(memory, memory->scratchBuffer[index]);
        memory->scratchBuffer[index] = nullptr;
        memory->scratchSize[index] = 0;
        memory->scratchAvailable[index] = 1;
    }
}

void ScalerThrow(ScalerMemory* memory, int code)
{
    if (memory)
        memory->state = kScalerMemoryDead;
    throw ScalerError{memory, code};
}
