#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWPropertyHolder;

// The automaton templates offered in the car and pedestrian choice dialog, and its pages.

constexpr Uint32 kVYRChoiceCarsPerPage = 28;
constexpr Uint32 kVYRChoicePedestriansPerPage = 14;
constexpr Uint32 kVYRChoicePageButtons = 6;
constexpr Uint32 kVYRChoiceCategoryProperty = 0xebfc5e26;
constexpr Uint32 kVYRChoiceSexProperty = 0x2c0c922e;
constexpr Uint32 kVYRChoiceSortKeyProperty = 0xebfc5fba;
constexpr Uint32 kVYRChoicePictureProperty = 0xebfc5e5e;

// The positions of the sets offered, ordered by their sort keys; equal keys keep the given
// order. A set without the category property is never offered; a car's category must be the
// given one; a pedestrian that names its sex (0 for a male figure) must match the resident's.
std::vector<Uint32> VYRChoiceOffered(const std::vector<const cIKWPropertyHolder*>& sets,
                                     bool pedestrian, Uint32 category, bool male);

struct sVYRChoicePage
{
    Uint32 pages = 1;
    Sint32 pageIndex = 0;
    // The position of the page's first item.
    Uint32 start = 0;
    // The page number the first of the page buttons stands for (counted from 0).
    Uint32 firstPageButton = 0;
};

// The page shown for the count of items: at least one page, the index held to the pages there
// are, and the page buttons following the index once it is past the fifth.
sVYRChoicePage VYRChoicePaging(Uint32 itemCount, Uint32 perPage, Sint32 pageIndex);

// The car category a resident of the wealth may pick: the remembered one, lowered to the
// highest the wealth opens (wealth 1 opens the first tab, 3 all three).
Uint32 VYRChoiceCategory(Uint32 remembered, Uint32 wealth);
// Whether the category's tab is open to a resident of the wealth.
bool VYRChoiceTabOpen(Uint32 category, Uint32 wealth);
