/*
 * Recycles large byte buffers within one thread. Taking a room passes the caller's old memory on
 * to the keeping function, so both work on the same thread-local list, which needs no lock. Both
 * test the flag before touching that list, as a buffer may be released while the thread's own
 * objects are being destroyed.
 */
#include "resdb/KWSpareRooms.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr std::size_t kSpareRoomCount = 8;
constexpr std::size_t kSpareRoomBytes = 4u << 20;

// Buffers released while the thread ends, after its rooms went, are not kept.
thread_local bool tSpareRoomsGone = false;
struct cSpareRooms
{
    ~cSpareRooms() { tSpareRoomsGone = true; }
    std::vector<std::vector<Uint8>> rooms;
};
thread_local cSpareRooms tSpareRooms;

} // namespace

bool KWTakeSpareRoom(std::vector<Uint8>& buffer, std::size_t used, std::size_t size) noexcept
{
    if (size < kKWSpareRoomFrom || tSpareRoomsGone || used > buffer.size() || used > size)
        return false;
    std::vector<std::vector<Uint8>>& spares = tSpareRooms.rooms;
    auto best = spares.end();
    // The tightest fit wins: for 1 MB wanted, a 1.5 MB room is taken before a 3 MB one.
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity() >= size && (best == spares.end() || it->capacity() < best->capacity()))
            best = it;
    if (best == spares.end())
        return false;
    std::vector<Uint8> room = std::move(*best);
    spares.erase(best);
    // Within its capacity a room grows without allocating, and what it held is cleared.
    room.clear();
    room.resize(size);
    if (used)
        std::memcpy(room.data(), buffer.data(), used);
    buffer.swap(room);
    KWKeepSpareRoom(room);
    return true;
}

void KWKeepSpareRoom(std::vector<Uint8>& buffer) noexcept
{
    const std::size_t bytes = buffer.capacity();
    if (bytes < kKWSpareRoomFrom || bytes > kSpareRoomBytes || tSpareRoomsGone)
        return;
    std::vector<std::vector<Uint8>>& spares = tSpareRooms.rooms;
    // Three rooms of 1 MB and a new one of 3 MB make 6 MB; two are dropped, and at 4 MB the loop
    // ends.
    std::size_t total = bytes;
    for (const std::vector<Uint8>& spare : spares)
        total += spare.capacity();
    // Smaller rooms make way for a larger one.
    while (total > kSpareRoomBytes || spares.size() == kSpareRoomCount)
    {
        const auto smallest =
            std::min_element(spares.begin(), spares.end(), [](const auto& a, const auto& b)
                             { return a.capacity() < b.capacity(); });
        if (smallest == spares.end() || smallest->capacity() >= bytes)
            return;
        total -= smallest->capacity();
        spares.erase(smallest);
    }
    try
    {
        // With space for eight set aside, the push_back below cannot throw out of a noexcept
        // function.
        spares.reserve(kSpareRoomCount);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    spares.push_back(std::move(buffer));
    buffer = {};
}
