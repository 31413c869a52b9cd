#pragma once

#include "util/PXTypes.h"

// The underground view's colours of the water service, each blue, green, red, alpha: the tuning
// exemplar's replace the defaults, and unserved cells may be left out.
struct sTRNUndergroundColours
{
    static constexpr Uint32 kExemplarGroup = 0x88cd66e9;
    static constexpr Uint32 kExemplarInstance = 1;

    Uint8 colours[4][4] = {{0x00, 0x2F, 0xB6, 0x66},
                           {0xFF, 0xFF, 0xA7, 0x66},
                           {0xFF, 0x83, 0x7D, 0x66},
                           {0x74, 0x77, 0xB6, 0x66}};
    bool showUnservedCells = true;
};

// Read afresh each time the overlay is drawn.
void TRNReadUndergroundColours(sTRNUndergroundColours& out);

// What lies below one cell: a pipe with its three end flags, or a pipe's building connection.
struct sTRNUndergroundPiece
{
    bool pipe = false;
    bool connection = false;
    bool diagonal = false;
    bool halfA = false;
    bool halfB = false;
};

// How the overlay draws one cell: its colour index, its diagonal and which of its two triangles.
struct sTRNUndergroundCell
{
    bool drawn = false;
    Uint32 colour = 0;
    bool diagonal = false;
    // Only the second or only the first three indices of the cell's six.
    bool secondOnly = false;
    bool firstOnly = false;
};

// The cell's overlay from its water status (bit 0 watered, bit 1 a water user, bit 3 a pipe),
// whether the terrain splits it, what lies below it and whether a building stands on it.
sTRNUndergroundCell TRNUndergroundCell(Uint8 status, bool split, const sTRNUndergroundPiece& below,
                                       bool building, bool showUnservedCells);
