#pragma once

#include "util/PXTypes.h"

class cIKWDBSegment;

// The version a city save file is written with, and the range a reader accepts.
constexpr Uint32 kVYRSaveVersion = 65;
constexpr Uint32 kVYROldestSaveVersion = 62;

// The save-version record of a city save file. A file without the record counts as the current
// version (older files lack it); one whose record cannot be read counts as 0, which no reader
// accepts.
Uint32 ReadSaveVersion(cIKWDBSegment* segment);
bool WriteSaveVersion(cIKWDBSegment* segment);
bool VYRIsSaveVersionAccepted(Uint32 version);
