#pragma once

#include "util/PXTypes.h"

#include <functional>
#include <vector>

class cIKWWinGrid;

// The lists both compatibilities dialogs share.
constexpr Uint32 kVYRCompatZoneGrid = 0x49405340;
constexpr Uint32 kVYRCompatWealthGrid = 0x49405342;
// The most rows a list selects and reads back.
constexpr Sint32 kVYRCompatMostRows = 32;

// The whole part of a float shown in a number field; 0 for not a number, the ends of the range
// beyond them.
Sint32 VYRTruncateToWhole(Float32 value);
// A two-column list of rows "value" and name, the values counting from firstValue, with the rows
// of the selected values selected.
void VYRFillCompatibilityGrid(cIKWWinGrid* grid, const char* const* names, Uint32 rows,
                              Uint32 firstValue, const std::function<bool(Uint32)>& selected);
// The rows of at most the most rows a list selects.
std::vector<Sint32> VYRSelectedCompatibilityRows(cIKWWinGrid* grid);
