#pragma once

#include "util/PXTypes.h"

#include <vector>

// The formats in which a bitmap factory writes: a stack whose bottom entry, format 2, stays.
class cKWWriteFormatStack
{
public:
    static constexpr Uint32 kDefaultFormat = 2;

    bool Push(Uint32 format);
    // Pops the top when at least two are stacked; false otherwise.
    bool Pop();
    // The top; the default format when the stack is empty.
    Uint32 Get() const { return mFormats.empty() ? kDefaultFormat : mFormats.back(); }

private:
    std::vector<Uint32> mFormats{kDefaultFormat};
};
