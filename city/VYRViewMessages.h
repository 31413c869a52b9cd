#pragma once

#include "util/PXTypes.h"

// The city view's messages, heard by the signs standing in the city, the model manager and the
// traffic network map.

// The camera's zoom or rotation changed.
constexpr Uint32 kVYRMessageViewZRChange3 = 0xa6b79602;
// Data word 2 points to where the view keeps its new occupant filter; object 1 may carry a lot
// map.
constexpr Uint32 kVYRMessagePostViewFilterChange = 0x06cdb65b;
// Data word 1 points at the old zoom and rotation (two Sint32), word 2 at the new ones.
constexpr Uint32 kVYRMessageViewZRChange2 = 0xa6b79601;
constexpr Uint32 kVYRMessageViewTChange2 = 0xa6b79611;
constexpr Uint32 kVYRMessageViewTChange3 = 0xa6b79612;
constexpr Uint32 kVYRMessagePostViewInit = 0xa6b79620;
constexpr Uint32 kVYRMessageMouseScrollBegin = 0xcad61e00;
constexpr Uint32 kVYRMessageMouseScrollEnd = 0xead61e16;
// Data word 1 points to the control that was current (may be null), word 2 to the new one.
constexpr Uint32 kVYRMessageChangeInputControl = 0x09c8b8ea;
// Data word 2 points to the view level (Uint32) the view is about to show; delivered at once.
constexpr Uint32 kVYRMessagePreViewLevelChange = 0xc6cdbf1a;
