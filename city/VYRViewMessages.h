#pragma once

#include "render/camera/VYRCameraMessages.h"
#include "util/PXTypes.h"

// The city view's messages (the camera's own come from its header), heard by the signs standing in the city, the model manager and the
// traffic network map.

// Data word 2 points to where the view keeps its new occupant filter; object 1 may carry a lot
// map.
constexpr Uint32 kVYRMessagePostViewFilterChange = 0x06cdb65b;
constexpr Uint32 kVYRMessageMouseScrollBegin = 0xcad61e00;
constexpr Uint32 kVYRMessageMouseScrollEnd = 0xead61e16;
// Data word 1 points to the control that was current (may be null), word 2 to the new one.
constexpr Uint32 kVYRMessageChangeInputControl = 0x09c8b8ea;
// Data word 2 points to the view level (Uint32) the view is about to show; delivered at once.
constexpr Uint32 kVYRMessagePreViewLevelChange = 0xc6cdbf1a;
