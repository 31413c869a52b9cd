#pragma once

#include "util/PXTypes.h"

// The ids of the test plug-ins' classes.
constexpr Uint32 kGoodPlugInDirectorID = 0x7e570100;
constexpr Uint32 kGoodPlugInObjectCID = 0x7e570101;
constexpr Uint32 kGoodPlugInObjectIID = 0x7e570102;
constexpr Uint32 kFailingPlugInDirectorID = 0x7e570200;
constexpr Uint32 kFailingPlugInObjectCID = 0x7e570201;
