#pragma once

// The pieces a zone's planned lots are drawn with, cell by cell: white, which the zone's colour
// tints, seen through inside the lot, and a dark solid line along its edges, thickest along its
// front.

#include "util/PXTypes.h"

#include <array>
#include <string>
#include <vector>

// What a cell's side borders, for the sides toward -z, +x, +z and -x in that order.
enum class eVYRLotSide : Uint8
{
    kSameLot,
    kEdge,
    kFront,
};

// The side of the texture's first row is the cell's -z side, of its first column the -x side.
std::vector<Uint32> VYRLotPiecePixels(Uint32 side, const std::array<eVYRLotSide, 4>& sides);

// The four sides from their digits ("2011": the front toward -z, edges toward +z and -x); false
// when the text is not four digits of 0, 1 and 2.
bool VYRReadLotSides(const std::string& digits, std::array<eVYRLotSide, 4>& sides);
