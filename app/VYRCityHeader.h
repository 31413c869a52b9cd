#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWDBSegmentSaveFile;
class cIVYRCity;

// The city header record of a city file: it names the city object the file holds.
constexpr Uint32 kVYRCityHeaderType = 0x49dd6f4c;
constexpr Uint32 kVYRCityHeaderGroup = 0x49dd6f4e;
constexpr Uint32 kVYRCityHeaderInstance = 1;
constexpr Uint16 kVYRCityHeaderRecordVersion = 1;
constexpr Sint16 kVYRCityHeaderVersion = 2;

// Reads the header of a loaded file. The city is set once its reference reads; false when the
// header is missing, of another version, or damaged.
bool VYRReadCityHeader(cIKWDBSegmentSaveFile* segment, cKWRefPtr<cIVYRCity>& city);
