#pragma once

#include "util/PXTypes.h"

#include <cstdint>

// The plain record that the tick message server hands to record targets: the type first, then
// three words that hold a number or a pointer (a clipboard, a window, an answer to fill in).
struct KWTickMessage
{
    Uint32 type = 0;
    std::uintptr_t data1 = 0;
    std::uintptr_t data2 = 0;
    std::uintptr_t data3 = 0;
};
