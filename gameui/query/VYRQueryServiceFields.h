#pragma once

// The fillers of the query window's fields that the city's service simulators answer for one of
// their buildings: the fire and police stations, the jails, the schools and health buildings,
// the water and garbage buildings, the transit stops, the landmarks and the ports. Each takes
// the building as data and writes nothing back unless it is a funding slider.

#include "util/PXTypes.h"

class cIKWWin;

// Fire: the station's coverage bar and its engines.
bool FillFireCoverage(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillFireEngines(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// Police: the station's coverage bar, its crimes and arrests, and its cars.
bool FillPoliceCoverage(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillPoliceCrimes(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillPoliceArrests(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillPoliceCars(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// A jail: the bar of its room, the prisoners it may hold before it counts as full, those it
// holds and its monthly cost.
bool FillJailBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillJailLimit(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillJailPrisoners(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillJailCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// A school (kSchool) or health building: the bar of its level of service, the funding sliders
// of its two budget items, the residents it can serve at its funding and the staff that takes,
// and the residents it serves.
template <bool kSchool>
bool FillServiceBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <bool kSchool>
bool FillServiceFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <bool kSchool>
bool FillServiceSecondFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <bool kSchool>
bool FillServiceServed(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <bool kSchool>
bool FillServiceStaff(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <bool kSchool>
bool FillServiceCount(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// Garbage: the bar and percent of the building's capacity in use this month.
bool FillGarbageBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillGarbagePercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// Water: the bar of the source's output factor, the share of its output delivered, and its
// output (1), rated output (2) and water delivered (5).
bool FillWaterBar(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillWaterPercent(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
template <int kFigure>
bool FillWaterFigure(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// The transit department's funding in percent.
bool FillTransitFunding(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// A landmark's monthly cost at full funding, and at its department's funding.
bool FillLandmarkCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
bool FillLandmarkFundedCost(cIKWWin* parent, Uint32 id, bool toWindow, void* data);

// A port's field that its zone's dialog shows for a cell, filled for the first cell of the
// building's lot.
bool FillAtFirstCell(cIKWWin* parent, Uint32 id, bool toWindow, void* data);
