#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <vector>

// Byte buffers of this size and more that a thread is done with are kept, a few megabytes in
// all, for the next that needs one: a save fills buffers of much the same sizes each time, and
// memory the process holds already is filled without the page fault per page that a fresh block
// from the system costs.
inline constexpr std::size_t kKWSpareRoomFrom = 65536;

// Gives the buffer a kept room of the size, of at least kKWSpareRoomFrom bytes: the buffer's
// first used bytes are copied into it and zeros follow. False, changing nothing, for a smaller
// size or when no kept room is large enough.
bool KWTakeSpareRoom(std::vector<Uint8>& buffer, std::size_t used, std::size_t size) noexcept;
// Keeps the buffer's memory, leaving the buffer empty, when it is large enough and there is room
// for it; otherwise leaves the buffer as it is.
void KWKeepSpareRoom(std::vector<Uint8>& buffer) noexcept;
