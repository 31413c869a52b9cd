#pragma once

// Fixed-width names used across every layer; file formats and ids use these widths.
#include <cstddef>
#include <cstdint>

using Uint8 = std::uint8_t;
using Sint8 = std::int8_t;
using Uint16 = std::uint16_t;
using Sint16 = std::int16_t;
using Uint32 = std::uint32_t;
using Sint32 = std::int32_t;
using Uint64 = std::uint64_t;
using Sint64 = std::int64_t;
using Float32 = float;
using Float64 = double;

static_assert(sizeof(Float32) == 4 && sizeof(Float64) == 8);
