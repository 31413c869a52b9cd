#pragma once

#include "advisors/avatars/import/VYRFamilyFiles.h"

#include <functional>
#include <vector>

class cIKWString;

// How the move-in dialog orders and pages the residents it offers. An order holds entry indexes:
// order[i] is the entry shown at display position i.

constexpr Uint32 kVYRMoveInPerPage = 21;
constexpr Uint32 kVYRMoveInPageRows = 6;
constexpr Uint8 kVYRZodiacSigns = 12;

using tVYRMoveInOrder = std::vector<Uint32>;
using tVYRTextCompare = std::function<Sint32(const cIKWString&, const cIKWString&)>;

tVYRMoveInOrder VYRMoveInIdentityOrder(Uint32 count);
// The entries whose gender flag differs from `male` first, then the others, each in entry order.
tVYRMoveInOrder VYRMoveInSortByGender(const std::vector<cVYRMyPellCandidate>& entries, bool male);
// Sign 0 up to 11 in entry order, or 11 down to 0 in reverse entry order. Signs above 11 count
// as one past the last sign, so that every entry keeps a place.
tVYRMoveInOrder VYRMoveInSortByZodiac(const std::vector<cVYRMyPellCandidate>& entries,
                                      bool ascending);
// Bubble sort of the order by the names, with the language's comparison.
void VYRMoveInSortByName(tVYRMoveInOrder& order, const std::vector<cVYRMyPellCandidate>& entries,
                         bool ascending, const tVYRTextCompare& compare);
// The first display position of a page that starts at `start`: a full page whenever there are
// enough entries.
Uint32 VYRMoveInGridStart(Uint32 start, Uint32 count);
// The number of page rows that show for `count` entries (at least one).
Uint32 VYRMoveInVisiblePageRows(Uint32 count);
// Replaces the first '#' by the number as the language writes it; false without a '#'.
bool VYRMoveInReplaceHash(cPXString& text, const cPXString& number);
