#pragma once

#include "util/PXTypes.h"

// The camera's announcements, sent at once. The view messages carry pointers to the previous and
// the new {zoom level, rotation} pair (two Sint32) in data words 1 and 2; the camera update
// carries the camera control in data word 1.
constexpr Uint32 kVYRMessageViewZRChange1 = 0xa6b79600;
constexpr Uint32 kVYRMessageViewZRChange2 = 0xa6b79601;
constexpr Uint32 kVYRMessageViewZRChange3 = 0xa6b79602;
constexpr Uint32 kVYRMessageViewTChange2 = 0xa6b79611;
constexpr Uint32 kVYRMessageViewTChange3 = 0xa6b79612;
constexpr Uint32 kVYRMessagePostViewInit = 0xa6b79620;
constexpr Uint32 kVYRMessagePostViewRefresh = 0xa6b79621;
constexpr Uint32 kVYRMessageCameraUpdated = 0x4a9f2ffe;
