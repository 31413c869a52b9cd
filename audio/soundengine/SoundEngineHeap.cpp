#include "audio/soundengine/SoundEngine.h"

#include <cstdint>
#include <cstring>

namespace
{

// The heap's header at the block's start. The two addresses are pointer-sized; the descriptors
// below the block's end are pairs of 32-bit words {offset from the first usable byte, size}.
struct SndHeapHeader
{
    Uint8* first;       // first usable byte, 16-aligned
    Uint8* descriptors; // 8 bytes below the block's end: descriptor 0, further ones below it
    Uint32 size;
    Uint32 freeCount;
    Uint32 lowestFree;
    Sint32 negatedBlockCount;
};

struct SndHeapDescriptor
{
    Uint32 offset;
    Uint32 size;
};

constexpr Uint32 kSndHeapDescriptorSize = sizeof(SndHeapDescriptor);
static_assert(kSndHeapDescriptorSize == 8);

// The caller's block may sit at any address: the header and descriptors are copied in and out.
SndHeapHeader SndHeapReadHeader()
{
    SndHeapHeader header;
    std::memcpy(&header, gSoundEngine.heap, sizeof(header));
    return header;
}

void SndHeapWriteHeader(const SndHeapHeader& header)
{
    std::memcpy(gSoundEngine.heap, &header, sizeof(header));
}

SndHeapDescriptor SndHeapDescriptorAt(const SndHeapHeader& header, Uint32 index)
{
    SndHeapDescriptor descriptor;
    std::memcpy(&descriptor, header.descriptors - index * kSndHeapDescriptorSize,
                sizeof(descriptor));
    return descriptor;
}

void SndHeapPutDescriptor(const SndHeapHeader& header, Uint32 index,
                          const SndHeapDescriptor& descriptor)
{
    std::memcpy(header.descriptors - index * kSndHeapDescriptorSize, &descriptor,
                sizeof(descriptor));
}

} // namespace

// Lays the heap over a block that the caller has zeroed; used by the engine's start.
void SoundEngineHeapLayOver(void* block, Uint32 size)
{
    Uint8* const start = static_cast<Uint8*>(block);
    SndHeapHeader header{};
    const std::uintptr_t firstAddress =
        (reinterpret_cast<std::uintptr_t>(start) + sizeof(SndHeapHeader) + 15) &
        ~static_cast<std::uintptr_t>(15);
    header.first = reinterpret_cast<Uint8*>(firstAddress);
    header.descriptors = start + size - kSndHeapDescriptorSize;
    header.size = size;
    // The header, the first descriptor and the worst alignment are never handed out.
    constexpr Uint32 kReserved = sizeof(SndHeapHeader) + kSndHeapDescriptorSize + 15;
    header.freeCount = size > kReserved ? size - kReserved : 0;
    header.lowestFree = size > 15 ? size - 15 : 0;
    header.negatedBlockCount = 0;
    gSoundEngine.heap = start;
    if (size >= sizeof(SndHeapHeader))
        SndHeapWriteHeader(header);
    else
        gSoundEngine.heap = nullptr;
}

void* SoundEngineAlloc(Uint32 size)
{
    if (!gSoundEngine.heap || size > 0xFFFFFFF0u)
        return nullptr;
    const Uint32 rounded = (size + 15) & ~15u;
    SndHeapHeader header = SndHeapReadHeader();
    // The new block must leave room for its own descriptor, which moves the table down by one.
    if (header.freeCount < kSndHeapDescriptorSize)
        return nullptr;
    const Uint32 limit = header.freeCount - kSndHeapDescriptorSize;
    const Uint32 count = static_cast<Uint32>(-header.negatedBlockCount);
    Uint32 gapStart = 0;
    for (Uint32 i = 0; i <= count; ++i)
    {
        const SndHeapDescriptor next =
            i < count ? SndHeapDescriptorAt(header, i) : SndHeapDescriptor{limit, 0};
        const Uint32 gapEnd = next.offset < limit ? next.offset : limit;
        if (gapStart <= gapEnd && gapEnd - gapStart >= rounded)
        {
            for (Uint32 later = count; later > i; --later)
                SndHeapPutDescriptor(header, later, SndHeapDescriptorAt(header, later - 1));
            SndHeapPutDescriptor(header, i, SndHeapDescriptor{gapStart, rounded});
            --header.negatedBlockCount;
            header.freeCount -= kSndHeapDescriptorSize;
            const Uint32 above = header.freeCount - gapStart - rounded;
            if (above < header.lowestFree)
                header.lowestFree = above;
            SndHeapWriteHeader(header);
            return header.first + gapStart;
        }
        if (i < count)
            gapStart = next.offset + next.size;
    }
    return nullptr;
}

void SoundEngineFree(void* block)
{
    if (!gSoundEngine.heap || !block)
        return;
    SndHeapHeader header = SndHeapReadHeader();
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(header.first);
    if (address < first || address - first > 0xFFFFFFFFu)
        return;
    const Uint32 offset = static_cast<Uint32>(address - first);
    const Uint32 count = static_cast<Uint32>(-header.negatedBlockCount);
    for (Uint32 i = 0; i < count; ++i)
    {
        if (SndHeapDescriptorAt(header, i).offset != offset)
            continue;
        for (Uint32 later = i + 1; later < count; ++later)
            SndHeapPutDescriptor(header, later - 1, SndHeapDescriptorAt(header, later));
        ++header.negatedBlockCount;
        header.freeCount += kSndHeapDescriptorSize;
        SndHeapWriteHeader(header);
        return;
    }
}

Sint32 SoundEngineGetHeapUsage()
{
    if (!gSoundEngine.heap)
        return 0;
    const SndHeapHeader header = SndHeapReadHeader();
    if (header.size == 0)
        return 0;
    return static_cast<Sint32>(static_cast<Uint64>(header.size - header.lowestFree) * 100 /
                               header.size);
}

void SoundEngineZero(void* block, Uint32 size)
{
    if (block)
        std::memset(block, 0, size);
}

Uint32 SoundEngineHeapFreeCount()
{
    return gSoundEngine.heap ? SndHeapReadHeader().freeCount : 0;
}

Uint32 SoundEngineHeapLowestFree()
{
    return gSoundEngine.heap ? SndHeapReadHeader().lowestFree : 0;
}

Uint32 SoundEngineHeapBlockCount()
{
    return gSoundEngine.heap ? static_cast<Uint32>(-SndHeapReadHeader().negatedBlockCount) : 0;
}
