#pragma once

#include "util/PXTypes.h"

#include <cstdint>

struct KWWinGridStyle;

// Cell kinds.
constexpr Uint32 kKWWinGridCellEmpty = 0;
constexpr Uint32 kKWWinGridCellWindow = 1;
constexpr Uint32 kKWWinGridCellText = 2;
constexpr Uint32 kKWWinGridCellImage = 4;

// Fit flags of a window cell: the window takes the cell's width, its height.
constexpr Uint32 kKWWinGridFitWidth = 0x1;
constexpr Uint32 kKWWinGridFitHeight = 0x2;

// One cell of a grid. The content is the embedded window (held through the grid's list of
// embedded windows), a cPXString the record owns or an image with a reference, by kind. The
// data word is wide enough for the counted object a grid may keep in it.
struct KWWinGridCell
{
    Uint32 kind = kKWWinGridCellEmpty;
    Sint32 col = 0;
    Sint32 row = 0;
    void* content = nullptr;
    KWWinGridStyle* style = nullptr;
    std::uintptr_t data = 0;
    Uint32 fitFlags = 0;
    // The data word holds a counted object with a reference, released with it.
    Uint8 dataObject = 0;
};
