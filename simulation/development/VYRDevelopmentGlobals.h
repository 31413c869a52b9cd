#pragma once

#include "util/PXTypes.h"

// The constants mixed into the clock time that seeds each developer's program-wide generator,
// so that generators started within the same second draw apart.
constexpr Uint32 kVYRBuildingDevelopmentSeedConstant = 0x0c09c0b8;
constexpr Uint32 kVYRGrowthDeveloperSeedConstant = 0xac09c0e8;

// Builds the developers' program-wide objects (the building catalogue's tables and the
// generators) in their start-up order. The program's static initialisation calls it, so they
// exist before any city opens; the run time releases them in reverse order at exit. Further
// calls find them built.
void VYRStartDevelopmentGlobals();
