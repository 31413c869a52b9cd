/*
 * Fills memory with a repeated byte, 16-bit or 32-bit value, through three independent functions
 * that share no state.
 */
#include "util/PXMemFill.h"

#include <cstring>

void PXMemSet(void* destination, Uint8 value, Uint32 count)
{
    // memset needs a valid pointer even for zero bytes, so an empty fill never reaches it.
    if (count != 0)
    {
        std::memset(destination, value, count);
    }
}

void PXMemSet32(Uint32* destination, Uint32 value, Uint32 count)
{
    for (Uint32 i = 0; i < count; ++i)
    {
        destination[i] = value;
    }
}

void PXFill16(Uint16* destination, Uint16 value, Uint32 count)
{
    if (count == 0)
    {
        return;
    }
    if ((reinterpret_cast<std::uintptr_t>(destination) & 3) != 0)
    {
        *destination++ = value;
        --count;
    }
    // 0x1234 becomes 0x12341234, which reads the same in either byte order.
    const Uint32 pair = static_cast<Uint32>(value) * 0x10001u;
    for (; count >= 2; count -= 2, destination += 2)
    {
        std::memcpy(destination, &pair, sizeof(pair));
    }
    if (count != 0)
    {
        *destination = value;
    }
}
